/*
 * Implements code blocks that own a copy of their bytes, the section that holds them in address
 * order, and the text form of basic blocks. Section::add() sets up the ascending order, and
 * SplitBlock() depends on it to find a block and keeps it when inserting the second half. Sections
 * own their blocks; the pointers handed out are only borrowed.
 */
#include "pa/Block.h"

#include <algorithm>
#include <cassert>
#include <sstream>
#include <stdexcept>

#include "pa/PAException.h"

namespace pa {

Block::Block(const uint8_t *bytes, uint32_t length, CodeModel *model, const Address &address, uint32_t vma)
    : address_(address), model_(model), vma_(vma)
{
    // Null is refused even when the length is 0.
    if (!bytes)
        PA_THROW_IN("Block", "nullptr passed to Block ctor");
    bytes_.assign(bytes, bytes + length);
}

uint8_t Block::operator[](uint32_t idx) const
{
    if (idx >= size())
        throw std::out_of_range("block idx too large");
    return bytes_[idx];
}

uint32_t Block::instructionCount() const
{
    // Walks the instructions anew on each call, so the cost grows with the block.
    uint32_t count = 0;
    for (InstIterator it = instBegin(); !it.atEnd(); ++it)
        ++count;
    return count;
}

void Block::truncate(uint32_t length)
{
    bytes_.resize(length);
    // May reallocate, so pointers taken earlier from data() must not be used afterwards.
    bytes_.shrink_to_fit();
}

namespace {
const char *const kEntryName = "ENTRY";
const char *const kExitName = "EXIT";

void printEdges(std::ostream &out, const std::vector<Edge *> &edges, bool successors)
{
    for (const Edge *e : edges) {
        uint32_t id = successors ? e->to->id : e->from->id;
        out << ' ';
        // The entry id is shown by direction: as a predecessor it prints ENTRY, as a successor
        // EXIT. Fall-through edges get the suffix _f, as in 3_f.
        if (id == BasicBlock::kEntryId)
            out << (successors ? kExitName : kEntryName);
        else if (successors && id == BasicBlock::kExitId)
            out << kExitName;
        else
            out << id;
        if (e->flags & Edge::kFallThrough)
            out << "_f";
    }
}
} // namespace

std::ostream &operator<<(std::ostream &stream, const BasicBlock &b)
{
    // Built apart, so the caller's number base neither shows nor changes.
    std::ostringstream out;
    if (b.id == BasicBlock::kEntryId)
        out << kEntryName;
    else if (b.id == BasicBlock::kExitId)
        out << kExitName;
    else
        out << "BB #" << b.id;
    out << "; VMA: " << std::hex << b.vma() << std::dec << ", size: " << b.size() << ", insnBits: " << b.insnBits
        << ", preds: {";
    printEdges(out, b.preds, false);
    out << " }, succs: {";
    printEdges(out, b.succs, true);
    out << " }";
    return stream << out.str();
}

Block *Section::add(std::unique_ptr<Block> block)
{
    // Addresses must strictly increase, so two blocks of a section cannot share one.
    assert(blocks_.empty() || blocks_.back()->vma() < block->vma());
    blocks_.push_back(std::move(block));
    return blocks_.back().get();
}

BasicBlock *SplitBlock(Section &section, Block *block, uint32_t offset)
{
    if (!block || !block->isBasicBlock())
        PA_THROW("NULL or data block");
    auto &blocks = section.blocks_;
    auto at = std::lower_bound(blocks.begin(), blocks.end(), block->vma(),
                               [](const std::unique_ptr<Block> &b, uint32_t vma) { return b->vma() < vma; });
    // The search finds the first block at or above this address, which may belong to another block
    // if the caller passed the wrong section.
    if (at == blocks.end() || at->get() != block)
        PA_THROW("Block not found in Section");
    // Both halves must keep at least one byte.
    if (offset == 0 || offset >= block->size())
        PA_THROW("Invalid split offset");
    Address address = block->address();
    address.off += offset;
    // Copies the tail before truncate() discards it. Splitting 12 bytes at 0x100 with offset 4
    // leaves 4 bytes there and puts 8 at 0x104. The edge lists of the old block are not changed
    // here.
    auto half = std::make_unique<BasicBlock>(block->data() + offset, block->size() - offset, block->model(), address,
                                             block->vma() + offset);
    block->truncate(offset);
    BasicBlock *result = half.get();
    blocks.insert(at + 1, std::move(half));
    return result;
}

Block *VMemMap::floor(uint32_t vma) const
{
    // Finds the first key above the address and steps back one. With keys 0x100 and 0x200, 0x1ff
    // gives the block at 0x100, 0x200 its own, and 0xff null. Whether the address lies inside the
    // block found is left to the caller.
    auto it = map_.upper_bound(vma);
    return it == map_.begin() ? nullptr : std::prev(it)->second;
}

} // namespace pa
