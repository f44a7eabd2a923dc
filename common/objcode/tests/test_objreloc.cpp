/*
 * Checks how a relocation answers about its kind, size, operand, covered bytes and listing data,
 * and which arguments objreloc_new refuses. The fixture gives a test its own model; a refused call
 * returns null or false and leaves an error number there, which last() reads back. Relocations are
 * freed before the fixture frees the model. The kind functions at the end work on bare numbers and
 * need no model.
 */
#include <gtest/gtest.h>

#include "objcmplx.h"
#include "objcode.h"
#include "objreloc.h"

namespace {

struct ObjReloc : ::testing::Test {
    objcode_t *model = objcode_new();
    ~ObjReloc() override { objcode_free(model); }
    uint32_t last() { return objcode_getLastError(model); }

    // Operators follow their operands, so a and b go in before OBJ_CMPLX_RNG. The test that uses
    // it frees only the relocation built on it.
    objcmplx_t *range_check()
    {
        objcmplx_t *e = objcmplx_new(model);
        objcmplx_addOp(e, OBJ_CMPLX_NAME, "a");
        objcmplx_addOp(e, OBJ_CMPLX_NAME, "b");
        objcmplx_addOp(e, OBJ_CMPLX_RNG);
        return e;
    }
};

struct CoverCase {
    uint32_t kind;
    uint32_t size;
    uint32_t bytes;
    bool bit;
};

TEST_F(ObjReloc, BytesCovered)
{
    // For a bit field the size counts bits and is rounded up to whole bytes: 12 bits cover 2
    // bytes, 8 cover 1, 9 cover 2. For the other kinds here the size is the byte count itself.
    const CoverCase cases[] = {
        {OBJ_RELOC_BIT_NAME, 12, 2, true}, {OBJ_RELOC_BIT_ABS, 8, 1, true},   {OBJ_RELOC_BIT_ABS, 1, 1, true},
        {OBJ_RELOC_BIT_PSECT, 9, 2, true}, {OBJ_RELOC_NAME, 2, 2, false},     {OBJ_RELOC_ABS, 15, 15, false},
        {OBJ_RELOC_SEG_NAME, 1, 1, false}, {OBJ_RELOC_REL_PSECT, 4, 4, false},
    };
    for (const CoverCase &c : cases) {
        objreloc_t *r = objreloc_kindHasName(c.kind) ? objreloc_new(model, c.kind, c.size, "s")
                                                     : objreloc_new(model, c.kind, c.size);
        ASSERT_NE(r, nullptr) << c.kind;
        EXPECT_EQ(objreloc_getByteCount(r), c.bytes) << c.kind << "/" << c.size;
        EXPECT_EQ(objreloc_isBitField(r), c.bit);
        EXPECT_EQ(objreloc_getType(r), c.kind);
        EXPECT_EQ(objreloc_getSize(r), c.size);
        objreloc_free(r);
    }
}

TEST_F(ObjReloc, RefusedRelocations)
{
    EXPECT_EQ(objreloc_new(model, OBJ_RELOC_INVALID, 0), nullptr);
    EXPECT_EQ(last(), 56u); // size is judged before kind
    EXPECT_EQ(objreloc_new(model, OBJ_RELOC_INVALID, 1), nullptr);
    EXPECT_EQ(last(), 55u);
    EXPECT_EQ(objreloc_new(model, 16, 1), nullptr);
    EXPECT_EQ(last(), 55u);
    EXPECT_EQ(objreloc_new(model, OBJ_RELOC_NAME, 2, ""), nullptr);
    EXPECT_EQ(last(), 1u);
    // The cast picks the form that takes an expression; a bare nullptr would fit the name form as
    // well.
    EXPECT_EQ(objreloc_new(model, OBJ_RELOC_COMPLEX, 2, static_cast<objcmplx_t *>(nullptr)), nullptr);
    // One error for each of the five refusals, the null expression included.
    EXPECT_EQ(objerr_count(objcode_getErrors(model)), 5u);
}

TEST_F(ObjReloc, Operands)
{
    objreloc_t *n = objreloc_new(model, OBJ_RELOC_PSECT, 2, "text");
    EXPECT_TRUE(objreloc_hasNameOperand(n));
    EXPECT_FALSE(objreloc_hasComplexOperand(n));
    EXPECT_STREQ(objreloc_getName(n), "text");
    EXPECT_STREQ(objreloc_operandText(n), "text");
    EXPECT_EQ(objreloc_getComplex(n), nullptr);

    // Without an operand the text still reads "n/a", while the name is null.
    objreloc_t *a = objreloc_new(model, OBJ_RELOC_ABS, 1);
    EXPECT_STREQ(objreloc_operandText(a), "n/a");
    EXPECT_EQ(objreloc_getName(a), nullptr);

    objcmplx_t *e = objcmplx_new(model);
    objcmplx_addOp(e, OBJ_CMPLX_NAME, "x");
    objcmplx_addOp(e, OBJ_CMPLX_HI);
    objreloc_t *c = objreloc_new(model, OBJ_RELOC_COMPLEX, 1, e);
    // The relocation holds the very expression it was given, not a copy, so e is not freed on its
    // own below.
    EXPECT_EQ(objreloc_getComplex(c), e);
    EXPECT_STREQ(objreloc_operandText(c), "hi(x)");
    EXPECT_FALSE(objreloc_isRangeCheck(c));
    EXPECT_EQ(objreloc_getByteCount(c), 1u);

    objreloc_free(n);
    objreloc_free(a);
    objreloc_free(c);
}

TEST_F(ObjReloc, RangeCheckCoversNothing)
{
    objreloc_t *r = objreloc_new(model, OBJ_RELOC_COMPLEX, 2, range_check());
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(objreloc_isRangeCheck(r));
    // The size is 2, yet a range-check stands for no bytes in the text.
    EXPECT_EQ(objreloc_getByteCount(r), 0u);
    EXPECT_FALSE(objreloc_setListing(r, 4, 0));
    EXPECT_EQ(last(), 60u);
    EXPECT_FALSE(objreloc_hasListing(r));
    objreloc_free(r);
}

TEST_F(ObjReloc, ListingRelocation)
{
    objreloc_t *r = objreloc_new(model, OBJ_RELOC_NAME, 2, "x");
    EXPECT_FALSE(objreloc_setListing(r, 0, 1));
    EXPECT_EQ(last(), 57u);
    // Listing data takes over the byte count: it becomes the 6 digits given here and no longer the
    // size 2.
    EXPECT_TRUE(objreloc_setListing(r, 6, 0xBEEF));
    EXPECT_TRUE(objreloc_hasListing(r));
    EXPECT_EQ(objreloc_getByteCount(r), 6u);
    EXPECT_EQ(objreloc_getDigits(r), 6u);
    EXPECT_EQ(objreloc_getData(r), 0xBEEFu);

    EXPECT_FALSE(objreloc_hasPosition(r));
    EXPECT_EQ(objreloc_getLine(r), 0u);
    objreloc_setPosition(r, 2, 5);
    EXPECT_TRUE(objreloc_hasPosition(r));
    EXPECT_EQ(objreloc_getLine(r), 2u);
    EXPECT_EQ(objreloc_getColumn(r), 5u);
    objreloc_free(r);
}

TEST(ObjRelocKinds, NamesAndClasses)
{
    EXPECT_STREQ(objreloc_kindName(OBJ_RELOC_REL_COMPLEX), "REL_COMPLEX");
    EXPECT_STREQ(objreloc_kindName(OBJ_RELOC_BIT_NAME), "NAME");
    // 11 is a gap in the numbering: 12 is a bit kind again, but 11 has no name and no operand.
    EXPECT_STREQ(objreloc_kindName(11), "unknown");
    EXPECT_STREQ(objreloc_kindName(16), "unknown");
    EXPECT_TRUE(objreloc_kindHasName(OBJ_RELOC_SEG_PSECT));
    EXPECT_FALSE(objreloc_kindHasName(OBJ_RELOC_SEG_ABS));
    EXPECT_TRUE(objreloc_kindHasComplex(OBJ_RELOC_BIT_COMPLEX));
    EXPECT_FALSE(objreloc_kindHasComplex(11));
    EXPECT_TRUE(objreloc_kindIsBit(12));
    EXPECT_FALSE(objreloc_kindIsBit(16));
    EXPECT_EQ(objreloc_getType(nullptr), UINT32_MAX);
    EXPECT_EQ(objreloc_operandText(nullptr), nullptr);
}

} // namespace
