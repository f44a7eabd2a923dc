// Reflected CRCs over ranges of whole and partial rows, with holes, against
// the register stepped bit by bit.
#include <gtest/gtest.h>

#include "ckspec.h"
#include "image_test.h"

namespace {

uint64_t bitwise_crc(const std::vector<int> &bytes, uint32_t width, uint64_t poly, uint64_t offset)
{
    uint64_t reflected = 0;
    for (uint32_t i = 0; i < 8 * width; i++)
        if (poly >> i & 1)
            reflected |= 1ull << (8 * width - 1 - i);
    uint64_t reg = offset;
    for (int b : bytes) {
        reg ^= static_cast<uint64_t>(b < 0 ? 0 : b);
        for (int k = 0; k < 8; k++)
            reg = (reg & 1) ? (reg >> 1) ^ reflected : reg >> 1;
    }
    return reg;
}

using CrcRows = ImageTest;

TEST_F(CrcRows, SlicedRowsAgreeWithTheBitwiseRegister)
{
    for (uint64_t a = 0x0F3; a < 0x480; a++)
        hex_putByte(img, a, static_cast<uint8_t>(a * 37 + (a >> 3)));
    hex_delete(img, 0x2FD, 1);
    const struct {
        uint64_t first, last;
        uint32_t width;
        uint64_t poly, offset;
    } cases[] = {
        {0x100, 0x2FF, 4, 0x04C11DB7, 0xFFFFFFFF},      // whole rows, a hole in the second
        {0x0F3, 0x47F, 4, 0x04C11DB7, 0},               // partial rows at both ends
        {0x101, 0x109, 2, 0x1021, 0xFFFF0000FFFFull},   // offset bits above the width
        {0x0F0, 0x0F7, 8, 0x42F0E1EBA9EA3693ull, ~0ull}, // undefined bytes before the data
    };
    for (const auto &c : cases) {
        hex_clearErrno();
        ckspec_t *s = ckspec_new(-5);
        ckspec_setRange(s, c.first, c.last);
        ckspec_setResultWidth(s, c.width);
        ckspec_setPoly(s, c.poly);
        ckspec_setOffset(s, c.offset);
        bytearray_t *r = nullptr;
        ASSERT_TRUE(hex_checksum(img, s, &r));
        uint64_t got = 0;
        for (uint32_t i = bytearray_count(r); i-- > 0;)
            got = got << 8 | bytearray_get(r, i);
        uint64_t mask = c.width == 8 ? ~0ull : (1ull << (8 * c.width)) - 1;
        EXPECT_EQ(got, bitwise_crc(bytes(c.first, c.last), c.width, c.poly, c.offset) & mask) << std::hex << c.first;
        bytearray_free(r);
        ckspec_free(s);
    }
}

} // namespace
