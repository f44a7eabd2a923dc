/*
 * Checks the sums, CRCs and digests that hex_checksum computes over an address range of an image,
 * and the form in which it stores them. A test fills the image, gives a ckspec_t an algorithm
 * code, an inclusive range and options, runs it and frees it. The result is read from the returned
 * byte array, often through value(), or from the image at the destination address. Errors and
 * warnings share one stack whose last code stays set, so several tests clear it just before the
 * call they examine.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ckspec.h"
#include "image_test.h"

namespace {

struct Checksum : ImageTest {
    void put(uint64_t addr, const char *text)
    {
        // strlen leaves out the terminating zero, so "123456789" takes up exactly the addresses 0
        // to 8.
        hex_putBytes(img, addr, reinterpret_cast<const uint8_t *>(text), strlen(text));
    }
    // The bare result, read as a little-endian number.
    uint64_t value(ckspec_t *s)
    {
        bytearray_t *r = nullptr;
        // ASSERT_TRUE returns without a value and cannot be used in a function that returns one.
        // If the call fails and leaves r null, the loop below runs zero times and the value is 0.
        EXPECT_TRUE(hex_checksum(img, s, &r));
        uint64_t v = 0;
        // Going from the highest index down leaves the byte at index 0 lowest: {0x01, 0x02} gives
        // 0x0201.
        for (uint32_t i = r ? bytearray_count(r) : 0; i-- > 0;)
            v = v << 8 | bytearray_get(r, i);
        bytearray_free(r);
        return v;
    }
};

TEST_F(Checksum, UnknownCodesAndWidths)
{
    for (int32_t code : {0, 6, 9, -6, 12}) {
        // Without this, the code left by the previous turn would satisfy the second check.
        hex_clearErrno();
        EXPECT_EQ(ckspec_new(code), nullptr) << code;
        EXPECT_EQ(hex_errno(), HEX_EUNKNOWNTYPE);
    }
    ckspec_t *s = ckspec_new(7);
    EXPECT_EQ(ckspec_getResultWidth(s), 2u);
    EXPECT_EQ(ckspec_setResultWidth(s, 4), 0);
    EXPECT_EQ(ckspec_setResultWidth(s, 2), 1);
    EXPECT_EQ(ckspec_setSkipWordWidth(s, 1), 0);
    EXPECT_EQ(ckspec_setSkipBytes(s, 0), 0);
    EXPECT_EQ(hex_errno(), HEX_EARG);
    ckspec_free(s);
}

TEST_F(Checksum, Sums)
{
    uint8_t b[] = {1, 2};
    hex_putBytes(img, 0x1000, b, 2);
    // Read as one little-endian word, the bytes 1 and 2 give 0x0201; the negative code gives its
    // two's complement in 16 bits, 0x10000 - 0x0201 = 0xFDFF; added byte by byte they give 3.
    struct { int32_t code; uint64_t expect; } cases[] = {{2, 0x0201}, {-2, 0xFDFF}, {1, 3}};
    for (auto &c : cases) {
        ckspec_t *s = ckspec_new(c.code);
        ckspec_setRange(s, 0x1000, 0x1001);
        ckspec_setResultWidth(s, 2);
        EXPECT_EQ(value(s), c.expect) << c.code;
        ckspec_free(s);
    }
    // Only the top byte of the four-byte word is defined. The other three count as zero, so the
    // word is 0x80 << 24.
    hex_putByte(img, 0x2003, 0x80);
    ckspec_t *s = ckspec_new(4);
    ckspec_setRange(s, 0x2000, 0x2003);
    EXPECT_EQ(value(s), 0x80000000u);
    ckspec_free(s);
}

TEST_F(Checksum, CrcCheckValues)
{
    put(0, "123456789");
    ckspec_t *s = ckspec_new(5);
    ckspec_setRange(s, 0, 8);
    ckspec_setResultWidth(s, 2);
    ckspec_setPoly(s, 0x1021);
    ckspec_setOffset(s, 0xFFFF);
    EXPECT_EQ(value(s), 0x29B1u);
    ckspec_free(s);

    s = ckspec_new(-5);
    ckspec_setRange(s, 0, 8);
    ckspec_setResultWidth(s, 4);
    // The polynomial is passed unreflected for the reflected CRC too; mirroring it is left to the
    // calculation.
    ckspec_setPoly(s, 0x04C11DB7);
    ckspec_setOffset(s, 0xFFFFFFFF);
    ckspec_setXor(s, 0xFFFFFFFF);
    EXPECT_EQ(value(s), 0xCBF43926u);
    // The published CRC-64/XZ check value exercises the full register.
    ckspec_setResultWidth(s, 8);
    ckspec_setPoly(s, 0x42F0E1EBA9EA3693ull);
    ckspec_setOffset(s, ~0ull);
    ckspec_setXor(s, ~0ull);
    EXPECT_EQ(value(s), 0x995DC9BBDF1939FAull);
    // The setter's result is not looked at: a zero polynomial is refused when the checksum is
    // computed.
    ckspec_setPoly(s, 0);
    bytearray_t *r = nullptr;
    EXPECT_FALSE(hex_checksum(img, s, &r));
    EXPECT_EQ(hex_errno(), HEX_EBADPOLY);
    ckspec_free(s);
}

TEST_F(Checksum, WideCrcShiftsByteIntoTop)
{
    hex_putByte(img, 0, 0x80);
    ckspec_t *s = ckspec_new(5);
    ckspec_setRange(s, 0, 0);
    ckspec_setPoly(s, 1);
    // 0x80 << 56, shifted once out of the top: the polynomial once, then
    // shifted seven more times.
    EXPECT_EQ(value(s), 0x80ull);
    ckspec_free(s);
}

TEST_F(Checksum, FletcherSums)
{
    // The published check values of the byte-wise and word-wise sums.
    struct { int32_t code; const char *text; uint64_t expect; } cases[] = {
        {7, "abcde", 0xC8F0},
        {7, "abcdef", 0x2057},
        {8, "abcdef", 0x56502D2A},
        {8, "abcdefgh", 0xEBE19591},
    };
    // For "abcde" the plain sum is 495, which is 240 or 0xF0 modulo 255. The running sums 97, 195,
    // 294, 394 and 495 add up to 1475, which is 200 or 0xC8, and this forms the high byte.
    for (auto &c : cases) {
        hex_clear(img);
        put(0, c.text);
        ckspec_t *s = ckspec_new(c.code);
        ckspec_setRange(s, 0, strlen(c.text) - 1);
        EXPECT_EQ(value(s), c.expect) << c.code << " " << c.text;
        ckspec_free(s);
    }
}

TEST_F(Checksum, Digests)
{
    put(0x100, "abc");
    struct { int32_t code; const char *first4; const char *last4; } cases[] = {
        {10, "\xba\x78\x16\xbf", "\xf2\x00\x15\xad"},
        {11, "\xa9\x99\x3e\x36", "\x9c\xd0\xd8\x9d"},
    };
    for (auto &c : cases) {
        ckspec_t *s = ckspec_new(c.code);
        ckspec_setRange(s, 0x100, 0x102);
        for (bool big : {false, true}) {
            ckspec_setBigEndianResult(s, big);
            // The two byte orders need separate places, or the second result would clash with the
            // first. Code 10 stores at 0xA000 and 0xA040, and 0x40 bytes are more than either
            // digest takes.
            ckspec_setResultDest(s, 0x1000 * c.code + 0x40 * big);
            bytearray_t *r = nullptr;
            ASSERT_TRUE(hex_checksum(img, s, &r)) << c.code;
            uint32_t n = bytearray_count(r);
            ASSERT_EQ(n, ckspec_getResultWidth(s));
            for (uint32_t i = 0; i < 4; i++) {
                // The big-endian setting reverses the whole digest. With n = 20 its first byte
                // then sits at index 19, and its last four bytes at indexes 3 down to 0.
                uint8_t head = bytearray_get(r, big ? n - 1 - i : i);
                uint8_t tail = bytearray_get(r, big ? 3 - i : n - 4 + i);
                // Plain char may be signed, so "\xba" could compare as a negative number without
                // the cast.
                EXPECT_EQ(head, uint8_t(c.first4[i])) << c.code << big;
                EXPECT_EQ(tail, uint8_t(c.last4[i])) << c.code << big;
            }
            // The stored form at the destination is the result in that order.
            for (uint32_t i = 0; i < n; i++)
                EXPECT_EQ(hex_getByte(img, 0x1000 * c.code + 0x40 * big + i), bytearray_get(r, i)) << c.code << big;
            bytearray_free(r);
        }
        ckspec_free(s);
    }
}

TEST_F(Checksum, ReverseWordsAndSkips)
{
    uint8_t b[] = {1, 2, 3, 4};
    hex_putBytes(img, 0x1000, b, 4);
    // The MSB-first CRC is not symmetric: the order shows in the result.
    ckspec_t *rev = ckspec_new(5), *plain = ckspec_new(5);
    for (ckspec_t *s : {rev, plain}) {
        ckspec_setRange(s, 0x1000, 0x1003);
        ckspec_setResultWidth(s, 2);
        ckspec_setPoly(s, 0x1021);
    }
    ckspec_setRevWordWidth(rev, 2);
    // Must be taken before the image is cleared below, as rev has to see the bytes in their
    // original order.
    uint64_t r = value(rev);
    uint8_t swapped[] = {2, 1, 4, 3};
    hex_clear(img);
    hex_putBytes(img, 0x1000, swapped, 4);
    EXPECT_EQ(value(plain), r);
    ckspec_free(rev);
    ckspec_free(plain);

    ckspec_t *s = ckspec_new(1);
    ckspec_setRange(s, 0x1000, 0x1003);
    ckspec_setSkipWordWidth(s, 2);
    // The image still holds the swapped bytes 2, 1, 4, 3. The first byte of each two-byte word is
    // summed and the second skipped, hence 2 + 4.
    EXPECT_EQ(value(s), 2u + 4u);
    ckspec_free(s);
}

TEST_F(Checksum, StoredFormWithCodeBytesAndUndefinedRange)
{
    hex_putByte(img, 0x1000, 0x12);
    ckspec_t *s = ckspec_new(2);
    ckspec_setRange(s, 0x1000, 0x1001);
    ckspec_setResultWidth(s, 2);
    ckspec_setResultDest(s, 0x2000);
    ckspec_addCodeByte(s, 0x34);
    // Each of the two result bytes is followed by the one code byte: 2 * (1 + 1) = 4.
    EXPECT_EQ(ckspec_getResultSize(s), 4u);
    EXPECT_TRUE(hex_checksum(img, s, nullptr));
    EXPECT_EQ(hex_errno(), HEX_EUNDEFADDR);
    // The undefined 0x1001 counts as zero and only warns, so the word is 0x0012, stored low byte
    // first with 0x34 after each byte.
    uint8_t want[] = {0x12, 0x34, 0x00, 0x34};
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(hex_getByte(img, 0x2000 + i), want[i]) << i;
    EXPECT_TRUE(ckspec_isCodeByteAddress(s, 0x2001));
    EXPECT_FALSE(ckspec_isCodeByteAddress(s, 0x2002));
    EXPECT_FALSE(ckspec_isCodeByteAddress(s, 0x2004));
    ckspec_free(s);
}

TEST_F(Checksum, OverlapWarnsAndClashRefuses)
{
    hex_putByte(img, 0x10, 7);
    ckspec_t *s = ckspec_new(1);
    ckspec_setRange(s, 0x10, 0x11);
    hex_clearErrno();
    // An overlap is a warning only: the setter returns 1 and the destination is kept.
    EXPECT_EQ(ckspec_setResultDest(s, 0x11), 1);
    EXPECT_EQ(hex_errno(), HEX_EOVERLAPS);
    ckspec_setResultWidth(s, 1);
    hex_clearErrno();
    // 0x11 is undefined: the sum is 7 and lands there.
    EXPECT_TRUE(hex_checksum(img, s, nullptr));
    EXPECT_EQ(hex_getByte(img, 0x11), 7);
    // Both addresses now hold 7, so the sum is 14, which differs from the 7 stored at 0x10 and is
    // refused as a clash.
    ckspec_setResultDest(s, 0x10);
    hex_clearErrno();
    EXPECT_FALSE(hex_checksum(img, s, nullptr));
    EXPECT_EQ(hex_errno(), HEX_ECLASH);
    // A warning left on the stack does not stop a stored form with code bytes.
    hex_clearErrno();
    ckspec_setResultDest(s, 0x20);
    ckspec_setRange(s, 0x10, 0x20);
    ckspec_addCodeByte(s, 0x34);
    ASSERT_EQ(hex_errno(), HEX_EOVERLAPS);
    EXPECT_TRUE(hex_checksum(img, s, nullptr));
    EXPECT_EQ(bytes(0x20, 0x21), (std::vector<int>{0x0E, 0x34}));
    ckspec_free(s);
}

// The stored form is tested after every change; it overlaps the range when
// any of its bytes lies inside, also when it spans the range whole.
TEST_F(Checksum, OverlapOfTheStoredFormWithTheRange)
{
    // The stored length is width * (1 + codes). Width 1 with two codes at 0x0E covers 0x0E to 0x10
    // and touches the range, while at 0x0C it ends at 0x0E.
    struct { uint64_t dest; uint32_t width; uint32_t codes; bool overlaps; } cases[] = {
        {0x0E, 2, 0, false}, {0x0F, 2, 0, true}, {0x11, 8, 0, true}, {0x12, 8, 0, false},
        {0x0C, 8, 0, true},  {0x0E, 1, 2, true}, {0x0C, 1, 2, false},
        {UINT64_MAX, 8, 0, false},
    };
    for (auto &c : cases) {
        ckspec_t *s = ckspec_new(1);
        ckspec_setResultWidth(s, c.width);
        for (uint32_t k = 0; k < c.codes; k++)
            ckspec_addCodeByte(s, 0);
        ckspec_setResultDest(s, c.dest);
        // Setting the destination may have warned against the range the spec had before; only the
        // warning from setRange counts here.
        hex_clearErrno();
        EXPECT_EQ(ckspec_setRange(s, 0x10, 0x11), 1);
        EXPECT_EQ(hex_errno() == HEX_EOVERLAPS, c.overlaps) << c.dest << " " << c.width;
        ckspec_free(s);
    }
}

// A result that may clobber overwrites what is there, yet on free memory it
// is a plain byte: forcing over it later is no clobbering.
TEST_F(Checksum, ClobberingResultOnFreeMemoryIsPlain)
{
    hex_putByte(img, 0x10, 5);
    hex_putByteForced(img, 0x21, 9);
    ckspec_t *s = ckspec_new(1);
    ckspec_setRange(s, 0x10, 0x10);
    ckspec_setResultWidth(s, 2);
    ckspec_setResultDest(s, 0x20);
    ckspec_setCanClobber(s, true);
    hex_clearErrno();
    // The result bytes are 5 and 0. The first falls on the empty 0x20, the second on the forced
    // 0x21, and that one causes the warning.
    EXPECT_TRUE(hex_checksum(img, s, nullptr));
    EXPECT_EQ(bytes(0x20, 0x21), (std::vector<int>{5, 0}));
    EXPECT_EQ(hex_errno(), HEX_ECLOBBERED);
    hex_clearErrno();
    EXPECT_EQ(hex_putByteForced(img, 0x20, 1), 1);
    EXPECT_EQ(hex_errno(), HEX_EOK);
    ckspec_free(s);
}

// A range over a large hole leaves one warning per address, which the
// stack holds without storage per record.
TEST_F(Checksum, LargeHoleWarnsForEveryAddress)
{
    hex_putByte(img, 0xFFFFFF, 0x31);
    ckspec_t *s = ckspec_new(1);
    ckspec_setRange(s, 0, 0xFFFFFF);
    hex_clearErrno();
    EXPECT_EQ(value(s), 0x31u);
    // Addresses 0 to 0xFFFFFE are undefined, which makes 0xFFFFFF records, and the index of a
    // record equals its address.
    ASSERT_EQ(hex_countErrno(), 0xFFFFFFu);
    hex_error_t last = hex_getErrnoAt(0xFFFFFE);
    EXPECT_EQ(last.err_code, HEX_EUNDEFADDR);
    EXPECT_EQ(last.err_args.ea_undef.address, 0xFFFFFEu);
    EXPECT_TRUE(last.err_args.ea_undef.skipped);
    ckspec_free(s);
}

} // namespace
