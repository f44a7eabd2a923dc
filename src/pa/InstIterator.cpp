/*
 * Walks the instructions in a byte range and carries the architecture's skip state along, so that
 * each one is decoded in the context of the conditional block around it. InstSequence turns a VMA
 * and an instruction count into two such iterators that stay within one basic block.
 * OfsLenWOPartialITBlocks then walks a sequence and reports which part is left once conditional
 * blocks cut off at either end are dropped. All knowledge of instruction lengths and skip states
 * comes from the Arch singleton.
 */
#include "pa/InstIterator.h"

#include <algorithm>
#include <cstdio>

#include "pa/InstSequence.h"
#include "pa/PAException.h"

namespace pa {

namespace {
std::span<const uint8_t> remaining(const uint8_t *pos, const uint8_t *end)
{
    return {pos, static_cast<size_t>(end - pos)};
}
} // namespace

InstIterator::InstIterator(const uint8_t *begin, const uint8_t *end) : pos_(begin), end_(end)
{
    UpdateInstructionBlockState();
}

const QELInstruction &InstIterator::operator*() const
{
    // The decoded instruction is kept until the iterator moves. operator++ clears it, or the old
    // instruction would be returned for the new position.
    if (!insn_)
        insn_ = Arch::instance().decodeInstruction(remaining(pos_, end_), skipState_);
    return *insn_;
}

uint32_t InstIterator::length() const
{
    return Arch::instance().instructionLength(remaining(pos_, end_));
}

bool InstIterator::inConditionalBlock() const
{
    return Arch::instance().inConditionalBlock(skipState_);
}

InstIterator &InstIterator::operator++()
{
    insn_.reset();
    if (pos_ < end_)
        pos_ += length();
    UpdateInstructionBlockState();
    return *this;
}

void InstIterator::UpdateInstructionBlockState()
{
    // The new state is derived from the previous one, so this must run exactly once per position.
    // At the exact end the last state stays.
    if (pos_ < end_)
        skipState_ = Arch::instance().updateSkipState(remaining(pos_, end_), skipState_);
    else if (pos_ > end_)
        PA_THROW("Iterator address past the end of buffer");
}

InstSequence::InstSequence(uint32_t vma, uint32_t count, const VMemMap &map) : vma_(vma), count_(count)
{
    if (count == 0 || map.empty())
        PA_THROW("Empty sequence and/or VMemMap");
    Block *found = map.floor(vma);
    if (!found)
        found = map.begin()->second;
    if (!found->containsVMA(vma))
        PA_THROW("VMA not found in VMemMap");
    if (!found->isBasicBlock())
        PA_THROW("The found Block is not a BasicBlock");
    block_ = static_cast<BasicBlock *>(found);

    InstIterator it = block_->instBegin();
    uint32_t at = block_->vma();
    // Instruction boundaries are only known by walking from the block's start. A VMA in the middle
    // of an instruction is stepped over: with a 4-byte instruction at 0x100 and vma 0x102, at
    // becomes 0x104 and the check below throws.
    while (at < vma && !it.atEnd()) {
        at += it.length();
        ++it;
    }
    if (at != vma || it.atEnd())
        PA_THROW("VMA doesn't match an instruction address");
    begin_ = it;
    for (uint32_t i = 0; i < count; ++i) {
        if (it.atEnd())
            PA_THROW("Insn sequence isn't confined to the BasicBlock");
        ++it;
    }
    end_ = it;
}

std::pair<uint32_t, uint32_t> OfsLenWOPartialITBlocks(const InstSequence &sequence)
{
    const Arch &arch = Arch::instance();
    uint32_t n = sequence.count();
    InstIterator it = sequence.begin();
    uint32_t dropped = 0;
    if (it.inConditionalBlock()) {
        // The sequence starts inside a conditional block whose skip instruction lies before it, so
        // the rest of that block cannot be kept.
        while (dropped < n && it.inConditionalBlock()) {
            ++dropped;
            ++it;
        }
        n -= dropped;
    }
    // seen: instructions of the open conditional block met so far; span: its
    // whole length in instructions, 0 when none is open.
    uint32_t seen = 0, span = 0;
    for (uint32_t i = 0; i < n; ++i, ++it) {
        uint16_t w = it.word();
        if (arch.isSkipInstruction(w)) {
            if (span != 0) {
                if (!arch.conditionalBlocksMayNest())
                    PA_THROW("Overlapping IT blocks found inside sequence");
                // The open block now reaches at least to this skip's shadow
                // (seen is this skip's index in it).
                uint32_t t = std::max(span, seen + arch.conditionalBlockLength(w));
                uint32_t oldSeen = seen;
                if (t != 0)
                    ++seen;
                span = t == oldSeen + 1 ? 0 : t;
            } else {
                uint32_t t = arch.conditionalBlockLength(w);
                seen = t != 0 ? 1 : 0;
                span = t == 1 ? 0 : t;
            }
        } else if (span != 0) {
            uint32_t oldSeen = seen++;
            if (span == oldSeen + 1)
                span = 0;
        }
    }
    // The second value counts from behind the dropped instructions. With n = 5 and a skip of block
    // length 4 at index 3, the block is still open at the end with seen = 2, which leaves 3.
    return {dropped, span != 0 ? n - seen : n};
}

std::ostream &operator<<(std::ostream &out, const InstSequence &s)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x: ", static_cast<unsigned>(s.vma()));
    out << text;
    const char *sep = "";
    for (InstIterator it = s.begin(); it != s.end(); ++it) {
        const uint8_t *p = it.position();
        // The second halfword is printed first: 0x1234 followed by 0x5678 gives 56781234.
        if (it.length() == 4)
            std::snprintf(text, sizeof text, "%08x",
                          static_cast<unsigned>(codeWord(p) | (static_cast<uint32_t>(codeWord(p + 2)) << 16)));
        else
            std::snprintf(text, sizeof text, "%04x", static_cast<unsigned>(codeWord(p)));
        out << sep << text;
        sep = " ";
    }
    return out;
}

} // namespace pa
