// A vector of bits that holds up to 64 of them without touching the heap,
// so the marks of a block of up to 64 instructions cost no allocation.
#pragma once
#include <cstdint>
#include <memory>
#include <ostream>

namespace pa {

class BitVector {
public:
    BitVector() = default;
    BitVector(const BitVector &o);
    BitVector &operator=(const BitVector &o);
    BitVector(BitVector &&o) noexcept;
    BitVector &operator=(BitVector &&o) noexcept;

    uint32_t size() const { return size_; }
    uint32_t capacity() const { return capacity_; }

    // Growing past the capacity rounds it up to a power of two; new bits
    // are clear either way.
    void resize(uint32_t bits);
    void clear() { resize(0); }

    bool test(uint32_t bit) const;
    void set(uint32_t bit, bool value = true);
    void reset(uint32_t bit) { set(bit, false); }

private:
    bool isInline() const { return !heap_; }
    uint32_t word(uint32_t index) const;
    void setWord(uint32_t index, uint32_t value);

    uint32_t size_ = 0;
    uint32_t capacity_ = 64;
    uint64_t inline_ = 0;
    std::unique_ptr<uint32_t[]> heap_;
};

// "BitVector(" size ")=" and one digit per bit, bit 0 first.
std::ostream &operator<<(std::ostream &out, const BitVector &v);

} // namespace pa
