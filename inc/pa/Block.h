// Blocks of code-section bytes, the sections that own them and the map that
// finds them by VMA.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <ostream>
#include <span>
#include <vector>

#include "pa/BitVector.h"
#include "pa/CodeModel.h"
#include "pa/InstIterator.h"

namespace pa {

class Block {
public:
    Block(const uint8_t *bytes, uint32_t length, CodeModel *model, const Address &address, uint32_t vma);
    virtual ~Block() = default;
    Block(const Block &) = delete;
    Block &operator=(const Block &) = delete;
    virtual bool isBasicBlock() const { return false; }

    // Raises std::out_of_range when idx is not below the length.
    uint8_t operator[](uint32_t idx) const;
    uint32_t size() const { return static_cast<uint32_t>(bytes_.size()); }
    const uint8_t *data() const { return bytes_.data(); }
    std::span<const uint8_t> bytes() const { return bytes_; }
    const Address &address() const { return address_; }
    CodeModel *model() const { return model_; }
    uint32_t vma() const { return vma_; }
    uint32_t endVMA() const { return vma_ + size(); }
    bool containsVMA(uint32_t vma) const { return vma >= vma_ && vma - vma_ < size(); }

    InstIterator instBegin() const { return {data(), data() + size()}; }
    InstIterator instEnd() const { return {data() + size(), data() + size()}; }
    uint32_t instructionCount() const;

    // Keeps the first length bytes, in storage of exactly that size.
    void truncate(uint32_t length);

private:
    std::vector<uint8_t> bytes_;
    Address address_;
    CodeModel *model_;
    uint32_t vma_;
};

// Bytes of a code section that the target calls data.
class DataBlock : public Block {
public:
    using Block::Block;
};

class BasicBlock;

struct Edge {
    static constexpr uint8_t kFallThrough = 1;
    BasicBlock *from;
    BasicBlock *to;
    uint8_t flags;
};

class BasicBlock : public Block {
public:
    static constexpr uint32_t kEntryId = 0;
    static constexpr uint32_t kExitId = 1;

    using Block::Block;
    bool isBasicBlock() const override { return true; }

    std::vector<Edge *> preds;
    std::vector<Edge *> succs;
    uint32_t id = 0;
    // A set bit: that instruction must not be outlined.
    BitVector insnBits;
    bool outliningDisabled = false;
};
std::ostream &operator<<(std::ostream &out, const BasicBlock &b);

// The blocks of one code section, in VMA order.
class Section {
public:
    explicit Section(CodeModel *model) : model_(model) {}

    CodeModel *model() const { return model_; }
    Block *add(std::unique_ptr<Block> block);
    const std::vector<std::unique_ptr<Block>> &blocks() const { return blocks_; }

private:
    friend BasicBlock *SplitBlock(Section &section, Block *block, uint32_t offset);
    std::vector<std::unique_ptr<Block>> blocks_;
    CodeModel *model_;
};

// Cuts block at offset; the second half is returned and placed behind it in
// the section. Edges, ids and the VMemMap are the caller's to update.
BasicBlock *SplitBlock(Section &section, Block *block, uint32_t offset);

// Blocks by the VMA of their first byte; does not own them.
class VMemMap {
public:
    using Map = std::map<uint32_t, Block *>;

    // False when the VMA is taken already.
    bool add(Block *block) { return map_.emplace(block->vma(), block).second; }
    // The block with the greatest VMA not above vma; null when none.
    Block *floor(uint32_t vma) const;
    bool empty() const { return map_.empty(); }
    size_t size() const { return map_.size(); }
    const Map &map() const { return map_; }
    Map::const_iterator begin() const { return map_.begin(); }
    Map::const_iterator end() const { return map_.end(); }

private:
    Map map_;
};

} // namespace pa
