/*
 * Checks symbols, segments and memory spaces: their defaults, the values their setters refuse and
 * the answers given for null. One fixture serves the three groups under different names; a refused
 * call returns null or false and leaves its error in the model, where last() and errors() find it.
 * The tests on null and on the text forms need no model.
 */
#include <gtest/gtest.h>

#include "objcode.h"
#include "objseg.h"
#include "objspace.h"
#include "objsym.h"

namespace {

struct ObjModel : ::testing::Test {
    objcode_t *model = objcode_new();
    ~ObjModel() override { objcode_free(model); }
    uint32_t last() { return objcode_getLastError(model); }
    // Errors add up over a test until objcode_clearErrors is called.
    uint32_t errors() { return objerr_count(objcode_getErrors(model)); }
};

using ObjSym = ObjModel;

TEST_F(ObjSym, NewSymbolDefaults)
{
    objsym_t *s = objsym_new("main", OBJ_SYM_EXTERN, model);
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(objsym_getName(s), "main");
    EXPECT_EQ(objsym_getType(s), 6u);
    EXPECT_EQ(objsym_getValue(s), 0u);
    EXPECT_EQ(objsym_getFlags(s), 0u);
    // A symbol belongs to the absolute psect until objsym_setPsect names another.
    EXPECT_STREQ(objsym_getPsect(s), "(abs)");
    EXPECT_FALSE(objsym_hasSelector(s));
    objsym_setSelector(s, 7);
    EXPECT_TRUE(objsym_hasSelector(s));
    EXPECT_EQ(objsym_getSelector(s), 7);
    objsym_free(s);
}

TEST_F(ObjSym, RefusedSymbols)
{
    EXPECT_EQ(objsym_new("", 0, model), nullptr);
    EXPECT_EQ(last(), 1u);
    EXPECT_EQ(objsym_new(nullptr, 0, model), nullptr);
    EXPECT_EQ(objsym_new("x", 16, model), nullptr);
    EXPECT_EQ(last(), 12u);
    // The null name in the middle is counted too, though its error number is not looked at.
    EXPECT_EQ(errors(), 3u);
}

struct FlagCase {
    uint32_t type;
    uint32_t flags;
    bool accepted;
};

TEST_F(ObjSym, FlagsSuitTheType)
{
    // 0x10 is the GLOBAL flag. It is refused for REGNAM, STACK, LINENO and FILNAM and accepted for
    // EXTERN and NULTY. 0x20 passes alone or with GLOBAL, while the cases with a low bit set
    // (0x11, 0x18, 0x04) are refused.
    const FlagCase cases[] = {
        {OBJ_SYM_REGNAM, 0x10, false}, {OBJ_SYM_STACK, 0x10, false},  {OBJ_SYM_LINENO, 0x10, false},
        {OBJ_SYM_FILNAM, 0x10, false}, {OBJ_SYM_EXTERN, 0x10, true},  {OBJ_SYM_NULTY, 0x10, true},
        {OBJ_SYM_REGNAM, 0x20, true},  {OBJ_SYM_EXTERN, 0x30, true},  {OBJ_SYM_EXTERN, 0x11, false},
        {OBJ_SYM_REDIRECT, 0x18, false}, {OBJ_SYM_LOCSYM, 0x04, false},
    };
    for (const FlagCase &c : cases) {
        // The model outlives the loop's symbols, so an error of the case before would still be
        // there when an accepted case expects 0.
        objcode_clearErrors(model);
        objsym_t *s = objsym_new("s", c.type, model);
        // Gives the symbol a known earlier value. A refused call must leave 0x100 standing, and an
        // accepted one must replace it, not add to it.
        objsym_setFlags(s, 0x100);
        EXPECT_EQ(objsym_setFlags(s, c.flags), c.accepted) << c.type << " " << c.flags;
        EXPECT_EQ(objsym_getFlags(s), c.accepted ? c.flags : 0x100u);
        EXPECT_EQ(last(), c.accepted ? 0u : 13u);
        objsym_free(s);
    }
}

TEST_F(ObjSym, PsectMustBeNamed)
{
    objsym_t *s = objsym_new("s", 0, model);
    EXPECT_TRUE(objsym_setPsect(s, "text"));
    EXPECT_FALSE(objsym_setPsect(s, ""));
    EXPECT_EQ(last(), 1u);
    EXPECT_STREQ(objsym_getPsect(s), "text");
    objsym_free(s);
}

TEST(ObjSymText, TypesAndFlags)
{
    EXPECT_STREQ(objsym_typeToString(3), "REGNAM");
    EXPECT_STREQ(objsym_typeToString(8), "REDIRECT");
    // A type without a name is given as its decimal number.
    EXPECT_STREQ(objsym_typeToString(12), "12");
    // The named flag comes first and the bits left over follow in hex: 0x30 is GLOBAL and 0x20.
    EXPECT_STREQ(objsym_flagsToString(0x30), "GLOBAL|0x20");
    EXPECT_STREQ(objsym_flagsToString(0x10), "GLOBAL");
    EXPECT_STREQ(objsym_flagsToString(0x20), "0x20");
    EXPECT_STREQ(objsym_flagsToString(0), "0x0");
}

TEST(ObjSymMissing, AnswersNothing)
{
    EXPECT_EQ(objsym_getName(nullptr), nullptr);
    EXPECT_FALSE(objsym_setValue(nullptr, 1));
    EXPECT_FALSE(objsym_setFlags(nullptr, 0));
    EXPECT_EQ(objseg_getSize(nullptr), 0u);
    EXPECT_FALSE(objseg_setBase(nullptr, 1));
    // 0 is a real space number, so null has to answer with something else.
    EXPECT_EQ(objspace_getNumber(nullptr), UINT32_MAX);
    EXPECT_EQ(objspace_countDabs(nullptr), 0u);
}

using ObjSeg = ObjModel;

TEST_F(ObjSeg, FieldsAndName)
{
    EXPECT_EQ(objseg_new("", model), nullptr);
    EXPECT_EQ(last(), 1u);
    objseg_t *s = objseg_new("bank0", model);
    EXPECT_EQ(objseg_getBase(s), 0u);
    // Four different values, so that a setter writing the wrong field would show.
    objseg_setSize(s, 0x80);
    objseg_setBase(s, 0x100);
    objseg_setOrigin(s, 0x200);
    objseg_setSelector(s, 3);
    EXPECT_STREQ(objseg_getName(s), "bank0");
    EXPECT_EQ(objseg_getSize(s), 0x80u);
    EXPECT_EQ(objseg_getBase(s), 0x100u);
    EXPECT_EQ(objseg_getOrigin(s), 0x200u);
    EXPECT_EQ(objseg_getSelector(s), 3);
    objseg_free(s);
}

using ObjSpace = ObjModel;

TEST_F(ObjSpace, Names)
{
    EXPECT_STREQ(objspace_nameOf(0), "Program Memory");
    EXPECT_STREQ(objspace_nameOf(5), "User-id Memory");
    // Numbers up to 255 without a name of their own get "space" and the number; 256 is out of
    // range and has no name at all.
    EXPECT_STREQ(objspace_nameOf(8), "space8");
    EXPECT_EQ(objspace_nameOf(256), nullptr);

    objspace_t *heap = objspace_new(7, model);
    EXPECT_STREQ(objspace_getName(heap), "Software Heap");
    objspace_t *top = objspace_new(255, model);
    EXPECT_STREQ(objspace_getName(top), "space255");
    EXPECT_EQ(objspace_getNumber(top), 255u);
    EXPECT_EQ(objspace_new(256, model), nullptr);
    EXPECT_EQ(last(), 53u);
    objspace_free(heap);
    objspace_free(top);
}

TEST_F(ObjSpace, SmallestLimitWins)
{
    objspace_t *s = objspace_new(0, model);
    EXPECT_FALSE(objspace_hasLimit(s));
    // A limit can only shrink: 0x400 is taken, 0x800 changes nothing, 0x200 replaces it.
    objspace_setLimit(s, 0x400);
    objspace_setLimit(s, 0x800);
    objspace_setLimit(s, 0x200);
    EXPECT_TRUE(objspace_hasLimit(s));
    EXPECT_EQ(objspace_getLimit(s), 0x200u);
    objspace_free(s);
}

TEST_F(ObjSpace, Reservations)
{
    objspace_t *s = objspace_new(1, model);
    EXPECT_TRUE(objspace_addNamedDabs(s, 0x20, 4, "buf"));
    EXPECT_TRUE(objspace_addDabs(s, 0x40, 2));
    // An empty name is an error, unlike no name at all, and the refused reservation is not added:
    // four more calls succeed or fail here, but only three entries remain.
    EXPECT_FALSE(objspace_addNamedDabs(s, 0x60, 1, ""));
    EXPECT_EQ(last(), 1u);
    // A name may occur twice; the second "buf" is an entry of its own.
    EXPECT_TRUE(objspace_addNamedDabs(s, 0x80, 1, "buf"));
    ASSERT_EQ(objspace_countDabs(s), 3u);
    EXPECT_EQ(objspace_getDabsAddress(s, 0), 0x20u);
    EXPECT_EQ(objspace_getDabsSize(s, 0), 4u);
    EXPECT_STREQ(objspace_getDabsName(s, 0), "buf");
    EXPECT_FALSE(objspace_hasDabsName(s, 1));
    EXPECT_EQ(objspace_getDabsName(s, 1), nullptr);
    EXPECT_EQ(objspace_getDabsAddress(s, 2), 0x80u);

    objcode_clearErrors(model);
    // 0 is also a possible address, so only the error tells that index 3 is past the end.
    EXPECT_EQ(objspace_getDabsAddress(s, 3), 0u);
    EXPECT_EQ(last(), 10u);
    objspace_free(s);
}

} // namespace
