// A run of whole instructions inside one basic block, found by VMA.
#pragma once
#include <cstdint>
#include <ostream>
#include <utility>

#include "pa/Block.h"
#include "pa/InstIterator.h"

namespace pa {

class InstSequence {
public:
    // Raises pa::PAException unless count instructions start exactly at vma
    // inside one basic block of the map.
    InstSequence(uint32_t vma, uint32_t count, const VMemMap &map);

    uint32_t vma() const { return vma_; }
    uint32_t count() const { return count_; }
    BasicBlock *block() const { return block_; }
    const InstIterator &begin() const { return begin_; }
    const InstIterator &end() const { return end_; }

private:
    uint32_t vma_;
    uint32_t count_;
    BasicBlock *block_;
    InstIterator begin_;
    InstIterator end_;
};

// (instructions dropped at the front, remaining length): the sequence
// trimmed so that it neither starts nor ends inside a conditional block.
std::pair<uint32_t, uint32_t> OfsLenWOPartialITBlocks(const InstSequence &sequence);

// "0x" and the VMA in 8 digits, ": ", then each instruction in hexadecimal.
std::ostream &operator<<(std::ostream &out, const InstSequence &s);

} // namespace pa
