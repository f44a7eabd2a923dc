/*
 * Checks how serial numbers and strings are written into a hex image: where the copies land, which
 * requests are refused and what the image holds afterwards. The tests fill a spec, hand it to
 * hex_serial or hex_string, then read back bytes or hex_errno.
 */
#include <gtest/gtest.h>

#include <vector>

#include "image_test.h"
#include "serial_spec.h"

namespace {

struct Serial : ImageTest {
    serialspec_t *serial(std::initializer_list<uint8_t> codes, uint64_t start)
    {
        serialspec_t *s = serialspec_new();
        for (uint8_t c : codes)
            serialspec_addCode(s, c);
        serialspec_setStart(s, start);
        return s;
    }
};

TEST_F(Serial, CountsUpAtSteppedAddresses)
{
    serialspec_t *s = serial({0x00, 0x01}, 0x100);
    serialspec_setRepts(s, 3);
    serialspec_setCodeInc(s, 1);
    EXPECT_TRUE(hex_serial(img, s));
    EXPECT_EQ(bytes(0x100, 0x105), (std::vector<int>{0, 1, 0, 2, 0, 3}));
    EXPECT_EQ(serialspec_getCode(s, 1), 1);
    serialspec_free(s);

    // The code counts as one number with its last byte lowest: 00 FF plus 1 carries to 01 00 in
    // the second copy at 0x202.
    s = serial({0x00, 0xFF}, 0x200);
    serialspec_setRepts(s, 2);
    serialspec_setCodeInc(s, 1);
    EXPECT_TRUE(hex_serial(img, s));
    EXPECT_EQ(bytes(0x202, 0x203), (std::vector<int>{1, 0}));
    serialspec_free(s);
}

TEST_F(Serial, WholeRequestCheckedFirst)
{
    serialspec_t *s = serial({1, 2}, 2);
    // With a step of 1, two-byte copies would run into each other.
    serialspec_setAddrInc(s, 1);
    EXPECT_FALSE(hex_serial(img, s));
    EXPECT_EQ(hex_errno(), HEX_EOVERLAPS);
    serialspec_setAddrInc(s, -2);
    // The copies would start at 2, 0 and -2. The byte count of 0 shows that the first two were not
    // written either; from 4 they start at 4, 2 and 0.
    serialspec_setRepts(s, 3);
    EXPECT_FALSE(hex_serial(img, s));
    EXPECT_EQ(hex_errno(), HEX_EBELOWZERO);
    EXPECT_EQ(hex_getByteCount(img), 0u);
    serialspec_setStart(s, 4);
    EXPECT_TRUE(hex_serial(img, s));
    EXPECT_EQ(bytes(0, 5), (std::vector<int>{1, 2, 1, 2, 1, 2}));
    EXPECT_EQ(serialspec_setRepts(s, 0), 0);
    serialspec_free(s);
}

TEST_F(Serial, ExistingBytes)
{
    hex_putByte(img, 0x11, 0x22);
    // Writing 0x22 over an equal 0x22 is no clash; 0x99 at the same address is.
    serialspec_t *s = serial({0x11, 0x22}, 0x10);
    EXPECT_TRUE(hex_serial(img, s));
    serialspec_clearCodes(s);
    serialspec_addCode(s, 0x99);
    serialspec_setStart(s, 0x11);
    hex_clearErrno();
    EXPECT_FALSE(hex_serial(img, s));
    ASSERT_EQ(hex_errno(), HEX_ECLASH);
    EXPECT_EQ(hex_getErrnoAt(0).err_args.ea_addr.address, 0x11u);
    serialspec_setCanClobber(s, true);
    EXPECT_TRUE(hex_serial(img, s));
    EXPECT_EQ(hex_getByte(img, 0x11), 0x99);
    serialspec_free(s);
}

TEST_F(Serial, Strings)
{
    stringspec_t *t = stringspec_new();
    stringspec_setString(t, "AB");
    stringspec_setStart(t, 0x10);
    stringspec_addCode(t, 0x34);
    EXPECT_EQ(stringspec_getSize(t), 6u);
    EXPECT_EQ(stringspec_setPacked(t, true), 0);
    EXPECT_EQ(hex_errno(), HEX_ENOCODE);
    hex_clearErrno();
    EXPECT_TRUE(hex_string(img, t));
    EXPECT_EQ(bytes(0x10, 0x15), (std::vector<int>{0x41, 0x34, 0x42, 0x34, 0x00, 0x34}));
    for (uint64_t a = 0x10; a <= 0x16; a++)
        EXPECT_EQ(stringspec_isCodeByteAddress(t, a), a == 0x11 || a == 0x13 || a == 0x15) << a;
    stringspec_free(t);

    // Two 7-bit characters share a word, low byte first: 0x41 * 128 + 0x42 = 0x20C2, stored as C2
    // 20. AB needs a second zero to fill its last word.
    struct { const char *text; std::vector<int> want; } packed[] = {
        {"AB", {0xC2, 0x20, 0x00, 0x00}},
        {"ABC", {0xC2, 0x20, 0x80, 0x21}},
    };
    for (auto &p : packed) {
        hex_clear(img);
        hex_clearErrno();
        t = stringspec_new();
        stringspec_setPacked(t, true);
        EXPECT_EQ(stringspec_addCode(t, 1), 0);
        hex_clearErrno();
        stringspec_setString(t, p.text);
        stringspec_setStart(t, 0);
        EXPECT_EQ(stringspec_getSize(t), 4u);
        EXPECT_TRUE(hex_string(img, t)) << p.text;
        EXPECT_EQ(bytes(0, 3), p.want) << p.text;
        stringspec_free(t);
    }
}

} // namespace
