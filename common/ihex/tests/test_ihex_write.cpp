/*
 * Checks the Intel HEX writer by comparing its text, record by record, with what each format
 * should produce. The tests fill the image and set start addresses, then call the fixture's
 * write(), which also checks the returned success flag. A start address that a format cannot carry
 * is dropped with an error left on the stack while the write succeeds, whereas image data out of
 * the format's range fails the write and yields no text at all.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ihex.h"

namespace {

struct IhexWrite : ::testing::Test {
    ihex_t *ih = nullptr;
    void SetUp() override
    {
        hex_clearErrno();
        ih = ihex_new();
    }
    void TearDown() override { ihex_free(ih); }
    // Both ends are inclusive, and each byte is the low eight bits of its address, so expected
    // records can be worked out by hand: 0x10001 holds 01.
    void fill(uint64_t first, uint64_t last)
    {
        for (uint64_t a = first; a <= last; a++)
            hex_putByte(ihex_getHexData(ih), a, static_cast<uint8_t>(a));
    }
    std::string write(uint32_t format, bool expectOk = true)
    {
        char *buf = nullptr;
        size_t len = 0;
        FILE *f = open_memstream(&buf, &len);
        EXPECT_EQ(ihex_write(ih, f, format), expectOk);
        // Closing the stream brings buf and len up to date; reading them earlier could miss
        // buffered text.
        fclose(f);
        std::string text(buf, len);
        free(buf);
        return text;
    }
};

TEST_F(IhexWrite, EmptyImageAndStartAddresses)
{
    EXPECT_EQ(write(IHEX_INHX32), ":00000001FF\n");
    ihex_setStartLinear(ih, 0x12345678);
    EXPECT_EQ(write(IHEX_INHX32), ":0400000512345678E3\n:00000001FF\n");
    // INHX8M cannot carry it: dropped with a warning.
    EXPECT_EQ(write(IHEX_INHX8M), ":00000001FF\n");
    EXPECT_EQ(hex_getErrnoAt(hex_countErrno() - 1).err_args.ea_line.line, 4u);
    // The linear address has to go first, since INHX16 would drop it with an error of its own.
    ihex_clearStartLinear(ih);
    ihex_setStartSegment(ih, 0x1234, 0x5678);
    EXPECT_EQ(write(IHEX_INHX16), ":0400000312345678E5\n:00000001FF\n");
}

TEST_F(IhexWrite, ExtendedRecordsAndBoundaries)
{
    fill(0, 3);
    // INHX032 opens with an extended address record even when the upper half is zero; INHX32
    // writes one only once the upper half changes.
    EXPECT_EQ(write(IHEX_INHX032), ":020000040000FA\n:0400000000010203F6\n:00000001FF\n");
    EXPECT_EQ(write(IHEX_INHX32), ":0400000000010203F6\n:00000001FF\n");

    hex_clear(ihex_getHexData(ih));
    // The four bytes straddle 64K, so they are split into two data records with the new upper
    // address between them.
    fill(0xFFFE, 0x10001);
    EXPECT_EQ(write(IHEX_INHX32),
              ":02FFFE00FEFF04\n:020000040001F9\n:020000000001FD\n:00000001FF\n");

    hex_clear(ihex_getHexData(ih));
    // INHX16 expresses 0x12345 as segment 0x1000, base 0x10000, plus offset 0x2345.
    hex_putByte(ihex_getHexData(ih), 0x12345, 0x55);
    EXPECT_EQ(write(IHEX_INHX16), ":020000021000EC\n:012345005542\n:00000001FF\n");
}

TEST_F(IhexWrite, RecordLengthAndBreaks)
{
    // Twenty bytes from 8 give a record of 16 at 0x0008 and one of 4 at 0x0018. A break at 0x0C
    // ends the first record after 4 bytes, and the other 16 start afresh at 0x000C.
    fill(8, 27);
    std::string text = write(IHEX_INHX32);
    EXPECT_EQ(text.substr(0, 9), ":10000800");
    EXPECT_NE(text.find("\n:04001800"), std::string::npos) << text;
    ihex_addBreak(ih, 0x0C);
    text = write(IHEX_INHX32);
    EXPECT_EQ(text.substr(0, 9), ":04000800");
    EXPECT_NE(text.find("\n:10000C00"), std::string::npos) << text;
}

TEST_F(IhexWrite, ImageBeyondFormatWritesNothing)
{
    hex_putByte(ihex_getHexData(ih), 0x10000, 1);
    EXPECT_EQ(write(IHEX_INHX8M, false), "");
    EXPECT_EQ(hex_errno(), HEX_EHEX);
    EXPECT_EQ(hex_getErrnoAt(0).err_args.ea_line.line, 0u);
    hex_clearErrno();
    EXPECT_EQ(write(4, false), "");
    EXPECT_EQ(hex_errno(), HEX_EARG);
}

// Each format against images and start addresses it can and cannot carry:
// the text written and the EHEX reasons left on the stack.
TEST_F(IhexWrite, FormatsAndWhatTheyRefuse)
{
    const char *eof = ":00000001FF\n";
    // In this table eip sets the linear start address and segment the segmented one. An ok of true
    // may still come with reasons: 3 and 4 go with a dropped start address, while 0, 1 and 2 go
    // with an image beyond the format's range and a failed write.
    struct {
        uint32_t format;
        uint64_t first, last;
        bool eip, segment;
        bool ok;
        std::string text;
        std::vector<uint32_t> reasons;
    } cases[] = {
        {IHEX_INHX16, 0xFFFF, 0x10000, false, true, true,
         std::string(":01FFFF00FF02\n:020000021000EC\n:0100000000FF\n:0400000312345678E5\n") + eof, {}},
        {IHEX_INHX16, 0x10, 0x10, true, false, true, std::string(":0100100010DF\n") + eof, {4}},
        {IHEX_INHX16, 0x100000, 0x100000, false, false, false, "", {1}},
        {IHEX_INHX032, 0x23456, 0x23456, true, false, true,
         std::string(":020000040002F8\n:01345600561F\n:0400000512345678E3\n") + eof, {}},
        {IHEX_INHX32, 0x10, 0x10, false, true, true, std::string(":0100100010DF\n") + eof, {3}},
        {IHEX_INHX32, 0x100000000ull, 0x100000000ull, false, false, false, "", {2}},
        {IHEX_INHX8M, 0xFFFF, 0xFFFF, true, true, true, std::string(":01FFFF00FF02\n") + eof, {4, 3}},
        {IHEX_INHX8M, 0x10000, 0x10000, false, false, false, "", {0}},
    };
    for (auto &c : cases) {
        // All cases share one ih, so the image, both start addresses and the error stack must be
        // reset or one case would leak into the next.
        hex_clear(ihex_getHexData(ih));
        ihex_clearStartLinear(ih);
        ihex_clearStartSegment(ih);
        hex_clearErrno();
        fill(c.first, c.last);
        if (c.eip)
            ihex_setStartLinear(ih, 0x12345678);
        if (c.segment)
            ihex_setStartSegment(ih, 0x1234, 0x5678);
        EXPECT_EQ(write(c.format, c.ok), c.text) << c.format << " " << c.first;
        std::vector<uint32_t> reasons;
        // Reasons are collected in stack order, so {4, 3} also fixes that the linear address is
        // reported before the segmented one.
        for (uint32_t i = 0; i < hex_countErrno(); i++)
            if (hex_getErrnoAt(i).err_code == HEX_EHEX)
                reasons.push_back(hex_getErrnoAt(i).err_args.ea_line.line);
        EXPECT_EQ(reasons, c.reasons) << c.format << " " << c.first;
        // The equal count rules out errors other than EHEX, which the loop above skips.
        EXPECT_EQ(hex_countErrno(), c.reasons.size());
    }
}

} // namespace
