/*
 * Checks how object code is read into a hex image. The tests join records from the fx helpers into
 * a byte string, pass it through the fixture's read() with the shared readspec, then inspect the
 * image and the error stack. That stack lives outside ih, so it is cleared in SetUp and again
 * before each new fault.
 */
#include <gtest/gtest.h>

#include "../../objcode/tests/objfixtures.h"
#include "ihex.h"

namespace {

using fx::bytes_t;

struct IhexOcode : ::testing::Test {
    ihex_t *ih = nullptr;
    ihex_readspec_t *spec = nullptr;
    void SetUp() override
    {
        hex_clearErrno();
        ih = ihex_new();
        spec = ihex_readspec_new();
        ihex_readspec_setFileType(spec, 2);
    }
    void TearDown() override
    {
        ihex_readspec_free(spec);
        ihex_free(ih);
    }
    bool read(const bytes_t &bytes)
    {
        FILE *f = stream_of(bytes);
        bool ok = ihex_readSpecd(ih, f, spec);
        fclose(f);
        return ok;
    }
    hexdata_t *img() { return ihex_getHexData(ih); }
};

TEST_F(IhexOcode, TextLandsAtItsAddresses)
{
    // The byte at 0x40 belongs to a psect flagged OBJ_PSECT_NOTE and must stay out of the image,
    // hence a count of 3 and not 4.
    bytes_t obj = concat({fx::ident(), fx::psect("code", 0), fx::text("code", 0x10, "\x01\x02"),
                          fx::psect("notes", OBJ_PSECT_NOTE), fx::text("notes", 0x40, "\x09"),
                          fx::text("code", 0x20, "\x03"), fx::end()});
    ASSERT_TRUE(read(obj));
    EXPECT_EQ(hex_getByteCount(img()), 3u);
    EXPECT_EQ(hex_getByte(img(), 0x10), 1);
    EXPECT_EQ(hex_getByte(img(), 0x11), 2);
    EXPECT_EQ(hex_getByte(img(), 0x20), 3);

    // Start is compared with the address in the file, before the offset: 0x10 is dropped, 0x11
    // moves to 0 and 0x20 to 0xF. A count of 2 also proves that a second read replaces the old
    // image.
    ihex_readspec_setStart(spec, 0x11);
    ihex_readspec_setOffset(spec, -0x11);
    ASSERT_TRUE(read(obj));
    EXPECT_EQ(hex_getByteCount(img()), 2u);
    EXPECT_EQ(hex_getByte(img(), 0x0), 2);
    EXPECT_EQ(hex_getByte(img(), 0xF), 3);
}

TEST_F(IhexOcode, ClashesRelocationsAndBadFiles)
{
    bytes_t clash = concat({fx::ident(), fx::psect("a", 0), fx::psect("b", 0), fx::text("a", 0x10, "\x01"),
                            fx::text("b", 0x10, "\x02"), fx::end()});
    // A clash does not fail the read: the later psect's byte wins, and the error names both
    // psects.
    ASSERT_TRUE(read(clash));
    EXPECT_EQ(hex_getByte(img(), 0x10), 2);
    ASSERT_EQ(hex_errno(), HEX_EOCODE_TEXT_CLASH);
    hex_error_t e = hex_getErrnoAt(0);
    EXPECT_STREQ(e.err_args.ea_clash.earlier, "a");
    EXPECT_STREQ(e.err_args.ea_clash.later, "b");

    hex_clearErrno();
    bytes_t reloc = concat({fx::ident(), fx::psect("a", 0), fx::text("a", 0, "\x01\x02"),
                            RecBytes().append(fx::named(0, OBJ_RELOC_NAME, 1, "x")).record(OBJ_REC_RELOC),
                            fx::end()});
    EXPECT_FALSE(read(reloc));
    EXPECT_EQ(hex_errno(), HEX_EOCODE_RELOC);

    hex_clearErrno();
    EXPECT_FALSE(read({0x01, 0x02, OBJ_REC_TEXT}));
    EXPECT_EQ(hex_errno(), HEX_EOCODE_READ);
    EXPECT_NE(hex_getErrnoAt(0).err_args.ea_text, nullptr);
}

} // namespace
