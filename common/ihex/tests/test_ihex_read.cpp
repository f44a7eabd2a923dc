/*
 * Checks the Intel HEX reader: address modes, the faults it reports, the readspec's window, offset
 * and marks, and the merging of two objects. Text goes in through the fixture's read(), and
 * results come back from the image, from write() for round trips, or from errors(), which flattens
 * the error stack into one comparable string. The error stack is separate from ih and is emptied
 * by SetUp, so a test that provokes several faults in turn has to clear it between them.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>

#include "ihex.h"

namespace {

struct IhexRead : ::testing::Test {
    ihex_t *ih = nullptr;
    void SetUp() override
    {
        hex_clearErrno();
        ih = ihex_new();
    }
    void TearDown() override { ihex_free(ih); }
    hexdata_t *img() { return ihex_getHexData(ih); }
    // With no spec given, the reader receives a null pointer and must take the whole file at its
    // own addresses.
    bool read(const std::string &text, const ihex_readspec_t *spec = nullptr)
    {
        // A private copy of exactly the text's size, so that reading past
        // its end shows under the sanitizer.
        char *buf = static_cast<char *>(malloc(text.size() + 1));
        memcpy(buf, text.data(), text.size());
        FILE *f = fmemopen(buf, text.size(), "r");
        bool ok = ihex_readSpecd(ih, f, spec);
        // The stream reads straight out of buf, so it must be closed before buf is freed.
        fclose(f);
        free(buf);
        return ok;
    }
    std::string write(uint32_t format)
    {
        char *buf = nullptr;
        size_t len = 0;
        FILE *f = open_memstream(&buf, &len);
        ihex_write(ih, f, format);
        // open_memstream only guarantees buf and len after a flush or close, so the string is
        // built after fclose. The buffer then belongs to the caller, who frees it.
        fclose(f);
        std::string text(buf, len);
        free(buf);
        return text;
    }
    // The codes and lines of the error stack, oldest first.
    std::string errors()
    {
        std::string s;
        for (uint32_t i = 0; i < hex_countErrno(); i++) {
            hex_error_t e = hex_getErrnoAt(i);
            // The line member is read whatever the error code, so for an error that carries
            // something else the number has another meaning, such as the address in EPRESERVED.
            s += std::string(e.err_name) + "(" + std::to_string(e.err_args.ea_line.line) + ") ";
        }
        return s;
    }
};

TEST_F(IhexRead, RoundTripThroughInhx32)
{
    // The type 04 record supplies the upper 16 address bits: 0001 puts the data byte at 0x10000.
    // Writing must give back the identical text.
    const std::string text = ":020000040001F9\n:0100000055AA\n:00000001FF\n";
    ASSERT_TRUE(read(text));
    EXPECT_EQ(hex_getByte(img(), 0x10000), 0x55);
    EXPECT_EQ(write(IHEX_INHX32), text);
    // The same address through a type 02 record, whose value counts in 16-byte paragraphs: 0x1000
    // * 16 = 0x10000. The text also has CRLF, trailing blanks, an empty line and no final newline,
    // none of which may fail the read.
    ASSERT_TRUE(read(":020000021000EC\r\n:0100000055AA  \n\n:00000001FF"));
    EXPECT_EQ(hex_getByte(img(), 0x10000), 0x55);
}

TEST_F(IhexRead, AddressModes)
{
    // Without a segment record a data record runs on past 64K, so its second byte lands at
    // 0x10000. Under segment 0x1000 the offset wraps instead: the first byte is at 0x1FFFF and the
    // second goes back to 0x10000, not on to 0x20000.
    ASSERT_TRUE(read(":02FFFF001122CD\n:00000001FF\n"));
    EXPECT_EQ(hex_getByte(img(), 0x10000), 0x22);
    ASSERT_TRUE(read(":020000021000EC\n:02FFFF001122CD\n:00000001FF\n"));
    EXPECT_EQ(hex_getByte(img(), 0x1FFFF), 0x11);
    EXPECT_EQ(hex_getByte(img(), 0x10000), 0x22);
    // Data after the end-of-file record is still taken.
    ASSERT_TRUE(read(":00000001FF\n:0100000055AA\n"));
    EXPECT_EQ(hex_getByte(img(), 0), 0x55);
}

TEST_F(IhexRead, FaultsCarryTheirLine)
{
    // The number in brackets is the line, counted from 1 with empty lines included; a missing end
    // record belongs to no line and gives 0. The last case has a valid checksum but three data
    // bytes in a type 04 record, which needs two.
    struct { const char *text; bool ok; const char *errors; } cases[] = {
        {":0100000055AA\n", false, "ENOEOF(0) "},
        {":0100000055AB\n:00000001FF\n", false, "ECHECKSUM(1) "},
        {":0100000055\n:00000001FF\n", false, "EREADHEX(1) "},
        {"\n:0200000055AA\n:00000001FF\n", false, "EREADHEX(2) "},
        {":01000000G5AA\n:00000001FF\n", false, "EBADCHAR(1) "},
        {":01000000 5AA\n:00000001FF\n", false, "EBADCHAR(1) "},
        {"xyz:0000\nxyz:00000001FF\n", true, ""},
        {":0000\n:00000001FF\n", false, "EREADHEX(1) "},
        {":00000006FA\n:00000001FF\n", false, "EUNKNOWNREC(1) "},
        {":0400000300001234B3\n:0400000300001235B2\n:00000001FF\n", false, "EIPCONFLICT(2) "},
        {":03000004000100F8\n:00000001FF\n", false, "EREADHEX(1) "},
    };
    for (auto &c : cases) {
        hex_clearErrno();
        EXPECT_EQ(read(c.text), c.ok) << c.text;
        EXPECT_EQ(errors(), c.errors) << c.text;
    }
    EXPECT_EQ(ihex_getStartSegment(ih), 0u);
}

TEST_F(IhexRead, ReadSpecWindowAndOffset)
{
    // Both window ends are inclusive and apply to file addresses. AA at 0xFF and DD at 0x200 fall
    // outside; BB at 0x100 and CC at 0x1FF are kept and moved down to 0x00 and 0xFF.
    std::string text = ":0200FF00AABB9A\n:0101FF00CC33\n:01020000DD20\n:00000001FF\n";
    ihex_readspec_t *s = ihex_readspec_new();
    ihex_readspec_setStart(s, 0x100);
    ihex_readspec_setEnd(s, 0x1FF);
    ihex_readspec_setOffset(s, -0x100);
    ASSERT_TRUE(read(text, s)) << errors();
    EXPECT_EQ(hex_getByteCount(img()), 2u);
    EXPECT_EQ(hex_getByte(img(), 0x00), 0xBB);
    EXPECT_EQ(hex_getByte(img(), 0xFF), 0xCC);
    // With the window starting at 0x100, an offset of -0x200 would push addresses below zero, so
    // the setter itself refuses it.
    EXPECT_EQ(ihex_readspec_setOffset(s, -0x200), 0);
    EXPECT_EQ(hex_errno(), HEX_EBELOWZERO);
    ihex_readspec_free(s);
}

TEST_F(IhexRead, ReadSpecMarksOnlyStoredBytes)
{
    // A record cut by the window, one refused byte (a different value at an
    // address read before), and bytes moved by the offset.
    std::string text = ":0400FE001122334454\n:01010100FFFE\n:00000001FF\n";
    int note = 0;
    ihex_readspec_t *s = ihex_readspec_new();
    ihex_readspec_setStart(s, 0xFF);
    ihex_readspec_setOffset(s, 0x10);
    ihex_readspec_setWillPreserveData(s, true);
    ihex_readspec_setNote(s, true, &note);
    read(text, s);
    EXPECT_EQ(errors(), "EPRESERVED(273) ");
    EXPECT_EQ(hex_getByteCount(img()), 3u);
    for (uint64_t a = 0x10F; a <= 0x111; a++) {
        EXPECT_TRUE(hex_isPreserved(img(), a)) << a;
        EXPECT_EQ(hex_getNote(img(), a), &note) << a;
    }
    EXPECT_EQ(hex_getNote(img(), 0x10E), nullptr);
    EXPECT_EQ(hex_getByte(img(), 0x111), 0x44);
    ihex_readspec_free(s);
}

TEST_F(IhexRead, MergeStartAddresses)
{
    ihex_t *src = ihex_new();
    ihex_setStartLinear(src, 0x100);
    ihex_setStartLinear(ih, 0x200);
    hex_putByte(ihex_getHexData(src), 5, 1);
    // Without overwrite the target keeps its own start address and the merge returns false, yet
    // the data bytes are still taken over.
    EXPECT_FALSE(ihex_merge(ih, src, false));
    EXPECT_EQ(hex_errno(), HEX_EEIPCONFLICT);
    EXPECT_EQ(ihex_getStartLinear(ih), 0x200u);
    EXPECT_EQ(hex_getByte(img(), 5), 1);
    EXPECT_TRUE(ihex_merge(ih, src, true));
    EXPECT_EQ(ihex_getStartLinear(ih), 0x100u);
    ihex_free(src);
}

// Mangled input never crashes or reads past a line; every record error
// names a line of the input.
TEST_F(IhexRead, MangledInputIsReportedByLine)
{
    const std::string good = ":020000040001F9\n:10000000000102030405060708090A0B0C0D0E0F78\n"
                             ":0400000300001234B3\n:0400000512345678E3\n:00000001FF\n";
    const char alphabet[] = ":0123456789ABCDEFaf \r\nxG\x00\xff";
    // The fixed seed makes every run produce the same edits, so a failing round can be reproduced.
    std::mt19937 rng(12345);
    for (int round = 0; round < 2000; round++) {
        std::string text = good;
        int edits = 1 + static_cast<int>(rng() % 4);
        // An erase may leave the text empty, and the modulo by its size below would then divide by
        // zero.
        for (int e = 0; e < edits && !text.empty(); e++) {
            size_t at = rng() % text.size();
            switch (rng() % 3) {
            // The alphabet holds an embedded NUL, so its length comes from sizeof; the minus one
            // leaves out only the terminator.
            case 0: text[at] = alphabet[rng() % (sizeof alphabet - 1)]; break;
            case 1: text.erase(at, 1 + rng() % 3); break;
            default: text.insert(at, 1, alphabet[rng() % (sizeof alphabet - 1)]); break;
            }
        }
        if (rng() % 4 == 0)
            text.resize(rng() % (text.size() + 1));
        // Starts at 1 because the last line may lack its newline, so this is an upper bound for
        // any line reported.
        size_t lines = 1;
        for (char c : text)
            lines += c == '\n';
        hex_clearErrno();
        bool ok = read(text);
        for (uint32_t i = 0; i < hex_countErrno(); i++) {
            hex_error_t e = hex_getErrnoAt(i);
            switch (e.err_code) {
            case HEX_ECHECKSUM: case HEX_EBADCHAR: case HEX_EREADHEX: case HEX_EUNKNOWNREC:
            case HEX_EIPCONFLICT: case HEX_ECSCONFLICT: case HEX_EEIPCONFLICT:
                EXPECT_GE(e.err_args.ea_line.line, 1u);
                EXPECT_LE(e.err_args.ea_line.line, lines);
                break;
            default:
                break;
            }
        }
        // Checked one way only: a successful read must leave no errors behind.
        if (ok) {
            EXPECT_EQ(hex_countErrno(), 0u) << text;
        }
    }
}

} // namespace
