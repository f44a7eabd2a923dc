/*
 * A growable bit array that keeps its bits in one 64-bit integer while they fit and in a heap
 * array of 32-bit words after that. word() and setWord() hide which storage is in use, and test(),
 * set() and resize() go through them. Bits past the size stay zero, which resize() relies on when
 * it grows.
 */
#include "pa/BitVector.h"

#include <bit>
#include <cassert>
#include <cstring>

namespace pa {

BitVector::BitVector(const BitVector &o) : size_(o.size_), capacity_(o.capacity_), inline_(o.inline_)
{
    if (o.heap_) {
        // Capacity counts bits, so 128 means 4 words here and 16 bytes in the copy below.
        heap_ = std::make_unique<uint32_t[]>(capacity_ / 32);
        std::memcpy(heap_.get(), o.heap_.get(), capacity_ / 8);
    }
}

BitVector &BitVector::operator=(const BitVector &o)
{
    if (this != &o) {
        // The copy is made first, so a failed allocation leaves this object as it was.
        BitVector copy(o);
        *this = std::move(copy);
    }
    return *this;
}

BitVector::BitVector(BitVector &&o) noexcept
    : size_(o.size_), capacity_(o.capacity_), inline_(o.inline_), heap_(std::move(o.heap_))
{
    // The source becomes an empty inline vector again and can be reused; its heap pointer is
    // already null after the move.
    o.size_ = 0;
    o.capacity_ = 64;
    o.inline_ = 0;
}

BitVector &BitVector::operator=(BitVector &&o) noexcept
{
    if (this != &o) {
        size_ = o.size_;
        capacity_ = o.capacity_;
        inline_ = o.inline_;
        heap_ = std::move(o.heap_);
        o.size_ = 0;
        o.capacity_ = 64;
        o.inline_ = 0;
    }
    return *this;
}

uint32_t BitVector::word(uint32_t index) const
{
    if (isInline())
        return static_cast<uint32_t>(inline_ >> (32 * index));
    return heap_[index];
}

void BitVector::setWord(uint32_t index, uint32_t value)
{
    if (isInline()) {
        // Word 1 sits in the upper half, at shift 32. The value is widened to 64 bits before
        // shifting so that its bits are not lost.
        uint64_t shift = 32 * index;
        inline_ = (inline_ & ~(uint64_t{0xFFFFFFFF} << shift)) | (uint64_t{value} << shift);
    } else {
        heap_[index] = value;
    }
}

void BitVector::resize(uint32_t bits)
{
    // Bits beyond the size are kept clear, so growing within the capacity
    // shows only zeros.
    for (uint32_t bit = bits; bit < size_; ++bit)
        set(bit, false);
    if (bits > capacity_) {
        // Rounds up to a power of two: 65 bits give a capacity of 128. Shrinking never lowers the
        // capacity.
        uint64_t rounded = std::bit_ceil(uint64_t{bits});
        assert(rounded <= UINT32_MAX);
        auto capacity = static_cast<uint32_t>(rounded);
        // make_unique value-initialises: the added words are zero.
        auto heap = std::make_unique<uint32_t[]>(capacity / 32);
        for (uint32_t i = 0; i < capacity_ / 32; ++i)
            heap[i] = word(i);
        // Only after the copy loop, since word() still reads the old storage there.
        heap_ = std::move(heap);
        inline_ = 0;
        capacity_ = capacity;
    }
    size_ = bits;
}

bool BitVector::test(uint32_t bit) const
{
    assert(bit < size_);
    return (word(bit / 32) >> (bit % 32)) & 1;
}

void BitVector::set(uint32_t bit, bool value)
{
    assert(bit < size_);
    uint32_t w = word(bit / 32);
    // Bit 37 is bit 5 of word 1, so the mask is 0x20.
    uint32_t m = 1u << (bit % 32);
    setWord(bit / 32, value ? w | m : w & ~m);
}

std::ostream &operator<<(std::ostream &out, const BitVector &v)
{
    out << "BitVector(" << v.size() << ")=";
    // Bit 0 is printed first: three bits with only bit 0 set give 100.
    for (uint32_t bit = 0; bit < v.size(); ++bit)
        out << (v.test(bit) ? '1' : '0');
    return out;
}

} // namespace pa
