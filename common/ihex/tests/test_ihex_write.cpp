#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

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
    ihex_clearStartLinear(ih);
    ihex_setStartSegment(ih, 0x1234, 0x5678);
    EXPECT_EQ(write(IHEX_INHX16), ":0400000312345678E5\n:00000001FF\n");
}

TEST_F(IhexWrite, ExtendedRecordsAndBoundaries)
{
    fill(0, 3);
    EXPECT_EQ(write(IHEX_INHX032), ":020000040000FA\n:0400000000010203F6\n:00000001FF\n");
    EXPECT_EQ(write(IHEX_INHX32), ":0400000000010203F6\n:00000001FF\n");

    hex_clear(ihex_getHexData(ih));
    fill(0xFFFE, 0x10001);
    EXPECT_EQ(write(IHEX_INHX32),
              ":02FFFE00FEFF04\n:020000040001F9\n:020000000001FD\n:00000001FF\n");

    hex_clear(ihex_getHexData(ih));
    hex_putByte(ihex_getHexData(ih), 0x12345, 0x55);
    EXPECT_EQ(write(IHEX_INHX16), ":020000021000EC\n:012345005542\n:00000001FF\n");
}

TEST_F(IhexWrite, RecordLengthAndBreaks)
{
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

} // namespace
