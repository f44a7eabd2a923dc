/*
 * Converts 16-, 24- and 32-bit values to and from record bytes through small permutation tables.
 * The setters admit only permutations, and the field functions pass the table to one encode and
 * decode pair that work for any width. The 24-bit table is derived from the 32-bit one at each
 * call. Public functions test their pointers and report failure by their result, leaving outputs
 * untouched.
 */
#include "objbyteorder.h"

#include <cstdlib>
#include <cstring>

#include "alloc.h"

namespace {

const objbyteorder_t little_endian = {{0, 1}, {0, 1, 2, 3}};

// Built on first use and never freed, so records may point at it freely.
objbyteorder_t *shared_default;

} // namespace

objbyteorder_t *objbyteorder_new()
{
    objbyteorder_t *bo = static_cast<objbyteorder_t *>(alloc_zeroed(sizeof *bo));
    *bo = little_endian;
    return bo;
}

// Callers share one writable descriptor, so a set call on it would change the order for all of
// them; copy the struct to vary it.
objbyteorder_t *objbyteorder_default()
{
    if (!shared_default)
        shared_default = objbyteorder_new();
    return shared_default;
}

int objbyteorder_free(objbyteorder_t *bo)
{
    if (bo && bo != shared_default)
        free(bo);
    return 0;
}

int objbyteorder_set16(objbyteorder_t *bo, uint8_t b0, uint8_t b1)
{
    // Two different values, both at most 1, can only be 0 and 1 in some order.
    if (!bo || b0 > 1 || b1 > 1 || b0 == b1)
        return 0;
    bo->order16[0] = b0;
    bo->order16[1] = b1;
    return 1;
}

int objbyteorder_set32(objbyteorder_t *bo, uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3)
{
    if (!bo)
        return 0;
    // The order is checked in full before the copy, so a refused one changes nothing.
    const uint8_t o[4] = {b0, b1, b2, b3};
    unsigned seen = 0;
    for (uint8_t b : o) {
        // seen has one bit per value used: 3 2 1 0 takes it through 8, 12, 14 and 15, while 0 1 1
        // 3 stops at the second 1. The range test comes first, which also keeps the shift valid.
        if (b > 3 || (seen & (1u << b)))
            return 0;
        seen |= 1u << b;
    }
    memcpy(bo->order32, o, sizeof o);
    return 1;
}

int objbyteorder_get16Order(const objbyteorder_t *bo, uint8_t out[2])
{
    if (!bo || !out)
        return 0;
    memcpy(out, bo->order16, 2);
    return 1;
}

int objbyteorder_get32Order(const objbyteorder_t *bo, uint8_t out[4])
{
    if (!bo || !out)
        return 0;
    memcpy(out, bo->order32, 4);
    return 1;
}

namespace {

// File byte k of an n-byte field holds byte order[k] of the value.
void encode(const uint8_t *order, unsigned n, uint8_t *buf, uint32_t value)
{
    // With order 3 2 1 0, 0x11223344 is stored as 11 22 33 44; value bytes that the order doesn't
    // name are dropped.
    for (unsigned k = 0; k < n; k++)
        buf[k] = static_cast<uint8_t>(value >> (8 * order[k]));
}

// The inverse of encode. Distinct order entries put each byte in its own place, so OR is enough.
// The cast comes before the shift because a byte of 0x80 or more moved up by 24 would not fit an
// int.
uint32_t decode(const uint8_t *order, unsigned n, const uint8_t *buf)
{
    uint32_t v = 0;
    for (unsigned k = 0; k < n; k++)
        v |= static_cast<uint32_t>(buf[k]) << (8 * order[k]);
    return v;
}

} // namespace

int objbyteorder_put16(const objbyteorder_t *bo, uint8_t buf[2], uint16_t value)
{
    if (!bo || !buf)
        return 0;
    encode(bo->order16, 2, buf, value);
    return 1;
}

int objbyteorder_put32(const objbyteorder_t *bo, uint8_t buf[4], uint32_t value)
{
    if (!bo || !buf)
        return 0;
    encode(bo->order32, 4, buf, value);
    return 1;
}

int objbyteorder_get16(const objbyteorder_t *bo, uint16_t *result, const uint8_t buf[2])
{
    if (!bo || !result || !buf)
        return 0;
    *result = static_cast<uint16_t>(decode(bo->order16, 2, buf));
    return 1;
}

int objbyteorder_get32(const objbyteorder_t *bo, uint32_t *result, const uint8_t buf[4])
{
    if (!bo || !result || !buf)
        return 0;
    *result = decode(bo->order32, 4, buf);
    return 1;
}

namespace {

// Keeps the other entries in sequence, so 2 3 0 1 gives 2 0 1. The bound on n protects out if the
// order has no 3 in it.
void order24(const objbyteorder_t *bo, uint8_t out[3])
{
    unsigned n = 0;
    for (uint8_t b : bo->order32)
        if (b != 3 && n < 3)
            out[n++] = b;
}

} // namespace

// The top byte of value is not stored: 0x12345678 is written as 0x345678.
int objbyteorder_put24(const objbyteorder_t *bo, uint8_t buf[3], uint32_t value)
{
    if (!bo || !buf)
        return 0;
    uint8_t o[3];
    order24(bo, o);
    encode(o, 3, buf, value);
    return 1;
}

int objbyteorder_get24(const objbyteorder_t *bo, uint32_t *result, const uint8_t buf[3])
{
    if (!bo || !result || !buf)
        return 0;
    uint8_t o[3];
    order24(bo, o);
    *result = decode(o, 3, buf);
    return 1;
}

// For value 0x1234 in order 1 0, offset 0 gives 0x12. Real bytes are 0 to 255, so -1 stays
// distinct.
int objbyteorder_byte16(const objbyteorder_t *bo, uint16_t value, unsigned k)
{
    if (!bo || k > 1)
        return -1;
    return (value >> (8 * bo->order16[k])) & 0xFF;
}

int objbyteorder_byte32(const objbyteorder_t *bo, uint32_t value, unsigned k)
{
    if (!bo || k > 3)
        return -1;
    return static_cast<int>((value >> (8 * bo->order32[k])) & 0xFF);
}

// Compares contents, so a separate little-endian descriptor counts as default too.
bool objbyteorder_isDefault(const objbyteorder_t *bo)
{
    return bo && objbyteorder_equal(bo, &little_endian);
}

// A null equals nothing, not even another null.
bool objbyteorder_equal(const objbyteorder_t *a, const objbyteorder_t *b)
{
    if (!a || !b)
        return false;
    return a == b || (memcmp(a->order16, b->order16, 2) == 0 && memcmp(a->order32, b->order32, 4) == 0);
}
