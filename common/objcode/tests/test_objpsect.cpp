/*
 * Checks how a psect takes attributes, text bytes, relocations and range checks, and which error
 * number a refused call leaves in the model. The fixture gives a test its own model and psect, so
 * error counts and indexes start from zero. Bytes go in first, because a relocation is refused
 * where its bytes are missing. An accepted relocation passes to the store, while a refused one
 * stays with the test, which frees it or tries it elsewhere. Some tests go straight to the objtext
 * store beneath the psect.
 */
#include <gtest/gtest.h>

#include "hex_errno.h"
#include "objcmplx.h"
#include "objcode.h"
#include "objpsect.h"
#include "objreloc.h"
#include "objtext.h"

namespace {

// Members are initialised in the order declared, so model must stay above psect, whose initializer
// uses it. The destructor frees them the other way round, the psect while its model still exists.
struct ObjPsect : ::testing::Test {
    objcode_t *model = objcode_new();
    objpsect_t *psect = objpsect_new("text", model);
    ~ObjPsect() override
    {
        objpsect_free(psect);
        objcode_free(model);
    }
    uint32_t last() { return objcode_getLastError(model); }
    uint32_t errors() { return objerr_count(objcode_getErrors(model)); }
    const char *error_text(uint32_t i)
    {
        objerr_entry_t e = objerr_get(objcode_getErrors(model), i);
        return objerr_toString(&e);
    }
    bool put(uint32_t offset, uint8_t byte) { return objpsect_putText(psect, offset, &byte, 1); }
    objreloc_t *name_reloc(uint32_t size) { return objreloc_new(model, OBJ_RELOC_NAME, size, "x"); }
    // The RNG operation makes this COMPLEX relocation a range check, which belongs in
    // objpsect_addRangeCheck and is refused by objpsect_setTextReloc.
    objreloc_t *range_check()
    {
        objcmplx_t *e = objcmplx_new(model);
        objcmplx_addOp(e, OBJ_CMPLX_NAME, "a");
        objcmplx_addOp(e, OBJ_CMPLX_RNG);
        return objreloc_new(model, OBJ_RELOC_COMPLEX, 1, e);
    }
};

TEST_F(ObjPsect, NewPsectDefaults)
{
    ASSERT_NE(psect, nullptr);
    EXPECT_STREQ(objpsect_getName(psect), "text");
    EXPECT_EQ(objpsect_getReloc(psect), 1);
    EXPECT_EQ(objpsect_getDelta(psect), 1);
    // A reloc or delta of 1 stands for "none set": the getters give 1 while the has functions
    // answer false.
    EXPECT_FALSE(objpsect_hasReloc(psect));
    EXPECT_FALSE(objpsect_hasDelta(psect));
    EXPECT_FALSE(objpsect_hasFlags(psect));
    EXPECT_FALSE(objpsect_hasSpace(psect));
    EXPECT_FALSE(objpsect_hasBounds(psect));
    EXPECT_FALSE(objpsect_hasLimit(psect));
    EXPECT_EQ(objpsect_getClass(psect), nullptr);
    EXPECT_EQ(objpsect_countTextBytes(psect), 0u);
    // 0 is also a valid start offset, so it takes the byte count to tell that a psect is empty.
    EXPECT_EQ(objpsect_getTextStart(psect), 0u);
    EXPECT_EQ(objpsect_new(nullptr, model), nullptr);
    EXPECT_EQ(last(), 1u);
}

TEST_F(ObjPsect, RefusedAttributes)
{
    // The calls run while the array is built, in the order listed, so nine errors are already in
    // the model when the loop starts.
    struct {
        const char *what;
        bool ok;
        uint32_t error;
    } cases[] = {
        {"reloc 0", objpsect_setReloc(psect, 0), 14},
        {"delta 0", objpsect_setDelta(psect, 0), 15},
        {"bounds low = high", objpsect_setBounds(psect, 0x10, 0x10), 17},
        {"bounds low > high", objpsect_setBounds(psect, 0x11, 0x10), 17},
        {"empty class", objpsect_setClass(psect, ""), 16},
        {"absolute class", objpsect_setClass(psect, "(abs)"), 16},
        {"empty with", objpsect_setWith(psect, ""), 18},
        {"absolute with", objpsect_setWith(psect, "(abs)"), 18},
        {"no space", objpsect_setSpace(psect, nullptr), 1},
    };
    // Works as an index into the error list because nothing has failed on this model before the
    // array; a refused call added above it would shift the entries.
    uint32_t i = 0;
    for (const auto &c : cases) {
        EXPECT_FALSE(c.ok) << c.what;
        EXPECT_EQ(objerr_get(objcode_getErrors(model), i++).code, c.error) << c.what;
    }
    EXPECT_EQ(objpsect_getReloc(psect), 1);
    EXPECT_FALSE(objpsect_hasBounds(psect));
    EXPECT_EQ(objpsect_getClass(psect), nullptr);
    EXPECT_TRUE(objpsect_setClass(psect, "CODE"));
    // Null takes the class away and succeeds, whereas the empty string above is refused with error
    // 16.
    EXPECT_TRUE(objpsect_setClass(psect, nullptr));
    EXPECT_EQ(objpsect_getClass(psect), nullptr);
}

TEST_F(ObjPsect, FlagsToString)
{
    // Bits come out from the lowest up, and one without a name is printed in hex at its place:
    // 0x31 gives 0x1, then 0x10 GLOBAL and 0x20 PURE.
    EXPECT_STREQ(objpsect_flagsToString(0x31), "0x1|GLOBAL|PURE");
    EXPECT_STREQ(objpsect_flagsToString(0), "");
    EXPECT_STREQ(objpsect_flagsToString(0x1000), "NOTE");
    EXPECT_STREQ(objpsect_flagsToString(0x8090), "GLOBAL|ABS|0x8000");
}

TEST_F(ObjPsect, SameByteTwiceThenAClash)
{
    // What the hex engine has on the image library's error stack stays.
    hex_clearErrno();
    hex_pushErrno(HEX_ENODATA);
    EXPECT_TRUE(put(5, 0x12));
    // Storing a byte again with the same value succeeds and is not counted twice; a different
    // value at the offset is what makes a clash.
    EXPECT_TRUE(put(5, 0x12));
    EXPECT_EQ(errors(), 0u);
    EXPECT_EQ(objpsect_countTextBytes(psect), 1u);
    EXPECT_FALSE(put(5, 0x34));
    EXPECT_EQ(last(), 50u);
    EXPECT_STREQ(error_text(0), "Clash in psect text data: psect \"text\" @ 0x5");
    EXPECT_EQ(objpsect_getTextByte(psect, 5), 0x12);
    EXPECT_EQ(hex_countErrno(), 1u);
    EXPECT_EQ(hex_errno(), uint32_t(HEX_ENODATA));
    // The stack is not part of the fixture, so it is emptied here for tests that run later in the
    // same process.
    hex_clearErrno();
}

TEST_F(ObjPsect, ClashEndsARunAndKeepsTheBytesBefore)
{
    const uint8_t first[] = {1, 2, 3};
    const uint8_t second[] = {9, 9, 2, 7};
    ASSERT_TRUE(objpsect_putText(psect, 2, first, 3));
    // The run stores 9 at offsets 0 and 1, then stops at offset 2. The 7 is not tried against the
    // 2 at offset 3, hence a single error. Bytes before the clash stay stored, so a failed put can
    // still have changed the psect.
    EXPECT_FALSE(objpsect_putText(psect, 0, second, 4)); // 2 clashes with 1 at offset 2
    EXPECT_EQ(last(), 50u);
    EXPECT_EQ(errors(), 1u);
    EXPECT_TRUE(objpsect_hasTextByte(psect, 1));
    EXPECT_EQ(objpsect_getTextByte(psect, 2), 1);
    EXPECT_EQ(objpsect_getTextByte(psect, 3), 2);
}

TEST_F(ObjPsect, PutRefusesMissingArguments)
{
    objtext_t *text = objpsect_getText(psect);
    const uint8_t b = 0;
    EXPECT_FALSE(objtext_put(text, "psect \"text\"", 0, nullptr, 1));
    EXPECT_FALSE(objtext_put(text, "", 0, &b, 1));
    EXPECT_EQ(last(), 1u);
    // A length of zero succeeds and stores nothing.
    EXPECT_TRUE(objtext_put(text, "d", 0, &b, 0));
    // The second byte would fall past the last 32-bit offset. Unlike a clash, this is refused
    // before the first byte is stored, so the count below stays 0.
    EXPECT_FALSE(objtext_put(text, "d", 0xFFFFFFFF, (const uint8_t *)"ab", 2));
    EXPECT_EQ(last(), 10u);
    EXPECT_EQ(objtext_getByteCount(text), 0u);
}

TEST_F(ObjPsect, AppendFollowsTheHighestByte)
{
    const uint8_t b[] = {0xAA, 0xBB, 0xCC, 0xDD};
    ASSERT_TRUE(objpsect_appendText(psect, b, 1));
    EXPECT_EQ(objpsect_getTextByte(psect, 0), 0xAA);
    objpsect_t *other = objpsect_new("data", model);
    ASSERT_TRUE(objpsect_putText(other, 0x10, b, 4));
    ASSERT_TRUE(objpsect_appendText(other, b, 1));
    // The run covers 0x10 to 0x13, so the next free offset is 0x14. An empty psect, as above,
    // starts at 0.
    EXPECT_EQ(objpsect_getTextByte(other, 0x14), 0xAA);
    EXPECT_EQ(objpsect_getTextStart(other), 0x10u);
    EXPECT_EQ(objtext_getHiAddr(objpsect_getText(other)), 0x14u);
    objpsect_free(other);
}

TEST_F(ObjPsect, RelocationNeedsItsBytesAndNoOtherRelocation)
{
    ASSERT_TRUE(put(4, 0x01));
    objreloc_t *r = name_reloc(2);
    // Two bytes from offset 4 need offset 5 as well, which has no byte yet. The refusal leaves r
    // with the test, so the same pointer can be placed once the byte is there.
    EXPECT_FALSE(objpsect_setTextReloc(psect, 4, r));
    EXPECT_EQ(last(), 58u);
    EXPECT_EQ(objpsect_countRelocs(psect), 0u);
    EXPECT_FALSE(objpsect_hasTextReloc(psect, 4));

    ASSERT_TRUE(put(5, 0x02));
    ASSERT_TRUE(objpsect_setTextReloc(psect, 4, r));
    // Either covered offset leads to the same entry, whose offset is the start of the relocation
    // and not the one asked for.
    for (uint32_t offset : {4u, 5u}) {
        const objtext_reloc_t *p = objpsect_getTextReloc(psect, offset);
        ASSERT_NE(p, nullptr) << offset;
        EXPECT_EQ(p->reloc, r);
        EXPECT_EQ(p->offset, 4u);
    }
    EXPECT_EQ(objpsect_getTextReloc(psect, 6), nullptr);

    objreloc_t *second = name_reloc(1);
    EXPECT_FALSE(objpsect_setTextReloc(psect, 5, second));
    EXPECT_EQ(last(), 59u);
    EXPECT_EQ(objpsect_countRelocs(psect), 1u);
    objreloc_free(second);
}

TEST_F(ObjPsect, RangeChecksAreKeptApart)
{
    ASSERT_TRUE(put(0, 0));
    objreloc_t *rng = range_check();
    EXPECT_FALSE(objpsect_setTextReloc(psect, 0, rng));
    EXPECT_EQ(last(), 60u);
    ASSERT_TRUE(objpsect_addRangeCheck(psect, rng));
    EXPECT_EQ(objpsect_countRangeChecks(psect), 1u);
    // Range checks and placed relocations have separate lists: rng is number 0 here, and plain
    // becomes number 0 of the other list below.
    EXPECT_EQ(objpsect_getRangeCheck(psect, 0), rng);
    EXPECT_EQ(objpsect_getRangeCheck(psect, 1), nullptr);
    EXPECT_EQ(last(), 10u);

    objreloc_t *plain = name_reloc(1);
    EXPECT_FALSE(objpsect_addRangeCheck(psect, plain));
    EXPECT_EQ(last(), 60u);
    ASSERT_TRUE(objpsect_setTextReloc(psect, 0, plain));
    EXPECT_EQ(objpsect_getRelocAt(psect, 0)->reloc, plain);
    EXPECT_EQ(objpsect_getRelocAt(psect, 1), nullptr);
}

// Placed out of offset order, relocations still cover exactly their own
// bytes and refuse any overlap on either side.
TEST_F(ObjPsect, RelocationsPlacedOutOfOrder)
{
    // Fills offsets 0 to 11 first, so that a refusal below comes from an overlap (59) and not from
    // missing bytes (58).
    for (uint32_t a = 0; a < 12; a++)
        ASSERT_TRUE(put(a, static_cast<uint8_t>(a)));
    const struct {
        uint32_t offset, size;
        bool placed;
    } steps[] = {
        {8, 2, true}, {0, 2, true}, {4, 4, true},
        {9, 1, false},  // inside one
        {7, 2, false},  // over the start of one
        {3, 2, false},  // over the start of one placed earlier
        {1, 2, false},  // over the end of one
        {2, 2, true},   // in the gap between two
    };
    for (const auto &st : steps) {
        objreloc_t *r = name_reloc(st.size);
        EXPECT_EQ(objpsect_setTextReloc(psect, st.offset, r), st.placed) << st.offset;
        if (!st.placed) {
            EXPECT_EQ(last(), 59u) << st.offset;
            // The refused relocation was not taken over, so it is freed here; the placed ones are
            // left to the psect.
            objreloc_free(r);
        }
    }
    // UINT32_MAX marks an offset without a relocation. The four placed ones cover 0-1, 2-3, 4-7
    // and 8-9, so 10 and 11 stay free.
    const uint32_t starts[12] = {0, 0, 2, 2, 4, 4, 4, 4, 8, 8, UINT32_MAX, UINT32_MAX};
    for (uint32_t a = 0; a < 12; a++) {
        const objtext_reloc_t *p = objpsect_getTextReloc(psect, a);
        if (starts[a] == UINT32_MAX) {
            EXPECT_EQ(p, nullptr) << a;
            continue;
        }
        ASSERT_NE(p, nullptr) << a;
        EXPECT_EQ(p->offset, starts[a]) << a;
    }
    EXPECT_EQ(objpsect_countRelocs(psect), 4u);
    // By offset, number 1 would be the relocation at 2; by placement it is the second step, at 0.
    EXPECT_EQ(objpsect_getRelocAt(psect, 1)->offset, 0u) << "still in the order placed";
}

TEST_F(ObjPsect, ClearedStoreForgetsItsRelocations)
{
    objtext_t *text = objtext_new(model);
    const uint8_t b[] = {1, 2};
    ASSERT_TRUE(objtext_put(text, "t", 0, b, 2));
    ASSERT_TRUE(objtext_setReloc(text, 0, name_reloc(2)));
    objtext_clear(text);
    EXPECT_EQ(objtext_getByteCount(text), 0u);
    EXPECT_EQ(objtext_countRelocs(text), 0u);
    EXPECT_FALSE(objtext_hasReloc(text, 0));
    ASSERT_TRUE(objtext_put(text, "t", 0, b, 2));
    // Succeeds only if the clear also dropped the old cover of offsets 0 and 1; otherwise this
    // would be refused as an overlap.
    EXPECT_TRUE(objtext_setReloc(text, 0, name_reloc(1)));
    objtext_free(text);
}

} // namespace
