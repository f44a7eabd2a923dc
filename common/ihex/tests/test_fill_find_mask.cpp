/*
 * Checks filling, searching and masking of an image. Each operation is described by a spec object
 * that is set up through its setters, passed to hex_fill, hex_find or hex_mask, and freed by the
 * test. Fill and mask change the image in place, which is then compared through bytes(), where -1
 * stands for an undefined address. A search returns a list of matches that the test must free
 * separately from the spec. Several tests run one spec more than once with changed settings, so
 * later steps build on the image and settings left by earlier ones.
 */
#include <gtest/gtest.h>

#include <vector>

#include "fill_spec.h"
#include "image_test.h"

namespace {

using Edit = ImageTest;

TEST_F(Edit, FillPatternSitsAtItsWordPosition)
{
    fillspec_t *f = fillspec_new();
    fillspec_addValue(f, 0x1234);
    fillspec_setStart(f, 0x1001);
    fillspec_setEnd(f, 0x1004);
    EXPECT_TRUE(hex_fill(img, f));
    // The pattern starts at the start address with its high byte, even though 0x1001 is odd.
    EXPECT_EQ(bytes(0x1001, 0x1004), (std::vector<int>{0x12, 0x34, 0x12, 0x34}));
    EXPECT_EQ(fillspec_addValue(f, 0x10000), 0);
    EXPECT_EQ(hex_errno(), HEX_EWIDEVALUE);
    fillspec_free(f);
}

TEST_F(Edit, FillCountsUpOverPassedAddresses)
{
    hex_putByte(img, 0x11, 0xEE);
    fillspec_t *f = fillspec_new();
    fillspec_setWidth(f, 1);
    fillspec_addValue(f, 0);
    fillspec_setIncrement(f, 1);
    // A counting fill takes a single value, so a second one is refused while an increment is set.
    EXPECT_EQ(fillspec_addValue(f, 5), 0);
    EXPECT_EQ(hex_errno(), HEX_EINC);
    fillspec_setStart(f, 0x10);
    fillspec_setEnd(f, 0x13);
    EXPECT_TRUE(hex_fill(img, f));
    // The counter also advances over the address that is passed by: 0x11 keeps 0xEE, yet 0x12 gets
    // 2 and not 1.
    EXPECT_EQ(bytes(0x10, 0x13), (std::vector<int>{0x00, 0xEE, 0x02, 0x03}));
    // Counting leaves the start value in the spec unchanged, so the spec can be used again.
    EXPECT_EQ(fillspec_getValue(f, 0), 0u);
    fillspec_free(f);
}

TEST_F(Edit, FillBlocksWithData)
{
    hex_putByte(img, 0x10A, 0x55);
    fillspec_t *f = fillspec_new();
    fillspec_setWidth(f, 1);
    fillspec_addValue(f, 0xFF);
    fillspec_setMode(f, FILL_BLOCKS);
    fillspec_setStart(f, 0x105);
    fillspec_setEnd(f, 0x118);
    EXPECT_TRUE(hex_fill(img, f));
    // The block 0x100 to 0x10F holds data and is completed whole, even below the start 0x105. The
    // block at 0x110 holds none and stays empty, although the range reaches into it.
    EXPECT_EQ(hex_getByteCount(img), 16u);
    EXPECT_EQ(hex_getLoAddr(img), 0x100u);
    EXPECT_EQ(hex_getHiAddr(img), 0x10Fu);
    EXPECT_EQ(hex_getByte(img, 0x10A), 0x55);
    EXPECT_EQ(fillspec_setMode(f, 4), 0);
    fillspec_free(f);
}

TEST_F(Edit, FindMaskedAlignedAndOverlapping)
{
    uint8_t b[] = {0x12, 0xF4};
    hex_putBytes(img, 0x200, b, 2);
    hex_putByte(img, 0x100, 0);
    findspec_t *s = findspec_new();
    findspec_addMaskedCode(s, 0x12, 0xFF);
    // Only the low four bits are compared, so 0xF4 matches 0x34.
    findspec_addMaskedCode(s, 0x34, 0x0F);
    findspec_setAlignment(s, 4);
    findspec_setStart(s, 0x1FD);
    vec_t *m = hex_find(img, s);
    ASSERT_EQ(hex_countMatches(m), 1u);
    // Alignment refers to the address itself and not to the distance from the start: 0x200 is a
    // multiple of 4 but lies 3 above 0x1FD.
    EXPECT_EQ(hex_getMatch(m, 0)->fr_addr, 0x200u);
    // A match carries the bytes found in the image, not those of the pattern.
    EXPECT_EQ(bytearray_get(hex_getMatch(m, 0)->fr_bytes, 1), 0xF4);
    hex_freeMatches(m);
    findspec_free(s);

    uint8_t aa[] = {0xAA, 0xAA, 0xAA};
    hex_putBytes(img, 0x300, aa, 3);
    s = findspec_new();
    findspec_addCode(s, 0xAA);
    findspec_addCode(s, 0xAA);
    for (bool overlap : {true, false}) {
        findspec_setOverlapping(s, overlap);
        m = hex_find(img, s);
        // Three 0xAA bytes hold the pair at 0x300 and at 0x301. Without overlapping, the second is
        // dropped because it shares 0x301 with the first.
        EXPECT_EQ(hex_countMatches(m), overlap ? 2u : 1u);
        EXPECT_EQ(hex_getMatch(m, 0)->fr_addr, 0x300u);
        hex_freeMatches(m);
    }
    // A pattern ending at the highest address is found.
    findspec_setEnd(s, 0x302);
    findspec_setStart(s, 0x301);
    m = hex_find(img, s);
    ASSERT_EQ(hex_countMatches(m), 1u);
    EXPECT_EQ(hex_getMatch(m, 0)->fr_addr, 0x301u);
    hex_freeMatches(m);
    findspec_free(s);
}

// Matches across a sparse 32-bit image, at their alignment on both sides of
// a gap of gigabytes.
TEST_F(Edit, FindAcrossLargeGaps)
{
    uint8_t pat[] = {0xA5, 0x5A, 0xA5, 0x5A};
    hex_putBytes(img, 0x0, pat, 4);
    hex_putBytes(img, 0xFFFFFF01, pat, 4);
    hex_putBytes(img, 0xFFFFFFF8, pat, 4);
    // The four stored bytes contain the pair at offsets 0 and 2. Of the high matches only
    // 0xFFFFFFF8 is a multiple of 4 and of 8, and none is a multiple of 16.
    struct { uint32_t alignment; std::vector<uint64_t> at; } cases[] = {
        {1, {0x0, 0x2, 0xFFFFFF01, 0xFFFFFF03, 0xFFFFFFF8, 0xFFFFFFFA}},
        {4, {0x0, 0xFFFFFFF8}},
        {8, {0x0, 0xFFFFFFF8}},
        {16, {0x0}},
    };
    findspec_t *s = findspec_new();
    findspec_addCode(s, 0xA5);
    findspec_addCode(s, 0x5A);
    for (auto &c : cases) {
        findspec_setAlignment(s, c.alignment);
        vec_t *m = hex_find(img, s);
        std::vector<uint64_t> at;
        for (uint32_t i = 0; i < hex_countMatches(m); i++)
            at.push_back(hex_getMatch(m, i)->fr_addr);
        EXPECT_EQ(at, c.at) << c.alignment;
        hex_freeMatches(m);
    }
    findspec_free(s);
}

TEST_F(Edit, MaskRepeatsAtAddressPositions)
{
    uint8_t b[] = {0x12, 0x34};
    hex_putBytes(img, 0x10, b, 2);
    hex_putBytes(img, 0x21, b, 2);
    maskspec_t *m = maskspec_new();
    maskspec_addMask(m, 0xFF);
    maskspec_addMask(m, 0x0F);
    EXPECT_TRUE(hex_mask(img, m));
    EXPECT_EQ(bytes(0x10, 0x11), (std::vector<int>{0x12, 0x04}));
    // Even addresses take 0xFF and odd ones 0x0F, wherever a run begins. At 0x21 the first byte
    // therefore becomes 0x12 & 0x0F = 0x02, and 0x34 at 0x22 stays.
    EXPECT_EQ(bytes(0x21, 0x22), (std::vector<int>{0x02, 0x34}));
    hex_setPreservedRange(img, 0x21, 0x21, true);
    // Masking 0x02 with 0x0F again would not alter it, but the preserved byte is refused all the
    // same.
    EXPECT_FALSE(hex_mask(img, m));
    EXPECT_EQ(hex_errno(), HEX_EPRESERVED);
    maskspec_free(m);
}

// Each mode over one plain byte in the range; run again over a preserved
// byte, only the mode that stores there again is stopped by it.
TEST_F(Edit, FillModes)
{
    struct { uint32_t mode; std::vector<int> want; } cases[] = {
        {FILL_UNDEFINED, {0xAA, 0xEE, 0xAA, 0xAA}},
        {FILL_DEFINED, {-1, 0xAA, -1, -1}},
        {FILL_ALL, {0xAA, 0xAA, 0xAA, 0xAA}},
        {FILL_BLOCKS, {0xAA, 0xEE, 0xAA, 0xAA}},
    };
    for (auto &c : cases) {
        hex_clear(img);
        hex_putByte(img, 0x11, 0xEE);
        fillspec_t *f = fillspec_new();
        fillspec_setWidth(f, 1);
        fillspec_addValue(f, 0xAA);
        fillspec_setMode(f, c.mode);
        fillspec_setStart(f, 0x10);
        fillspec_setEnd(f, 0x13);
        EXPECT_TRUE(hex_fill(img, f)) << c.mode;
        EXPECT_EQ(bytes(0x10, 0x13), c.want) << c.mode;
        hex_clearErrno();
        // After the first fill 0x12 is defined in every mode but FILL_DEFINED, so the modes that
        // fill gaps have nothing left to store there.
        hex_setPreservedRange(img, 0x12, 0x12, true);
        EXPECT_EQ(hex_fill(img, f), c.mode != FILL_ALL) << c.mode;
        if (c.mode == FILL_ALL) {
            EXPECT_EQ(hex_errno(), HEX_EPRESERVED);
            EXPECT_EQ(hex_getErrnoAt(hex_countErrno() - 1).err_args.ea_addr.address, 0x12u);
        }
        fillspec_free(f);
    }
}

} // namespace
