// Memory spaces made from the driver's class descriptions: names, psects,
// the hierarchy, cuts around absolute objects, user sections and order.
#include <string>
#include <vector>

#include "cg_fixture.h"
#include "cg_interim.h"
#include "cg_main.h"
#include "cg_settings.h"
#include "code_psect.h"
#include "lex.h"
#include "lists.h"
#include "space_fixture.h"
#include "stringcache.h"
#include "sym.h"

namespace {

using VarspaceTest = SpaceTest;

TEST_F(VarspaceTest, SpacesAndPsectsOfTheClasses)
{
    // Each description gives the kind, the class type, the qualifiers in hexadecimal, the name and
    // one or more ranges. For BANK0 that means kind 1, qualifiers 0x8000, start 0x60 and size
    // 0x100 - 0x60 = 0xA0, as the end address is included.
    spaces({"1:DATA:8@COMRAM=0h-5Fh", "1:DATA:8000@BANK0=060h-0FFh", "1:DATA:0@GPR=200h-2FFh,400h-4FFh",
            "0:CODE:0@CODE=0-7FFFh"});
    sym_varspace_t *bank0 = varspaceFind("BANK0");
    ASSERT_NE(bank0, nullptr);
    EXPECT_EQ(bank0->v_bank, 0);
    EXPECT_EQ(bank0->v_start, 0x60u);
    EXPECT_EQ(bank0->v_size, 0xA0u);
    EXPECT_EQ(bank0->v_quals, 0x8000u);
    EXPECT_EQ(bank0->v_kind, 1u);
    EXPECT_EQ(varspaceFind("COMRAM")->v_bank, BANK_ACCESS);
    // A class with two ranges becomes two spaces, and the second takes the suffix _1.
    ASSERT_NE(varspaceFind("GPR_1"), nullptr);
    EXPECT_EQ(varspaceFind("GPR_1")->v_start, 0x400u);
    EXPECT_EQ(varspaceFind("CODE")->v_class, nullptr); // program memory gets no class space

    EXPECT_STREQ(bank0->v_cstack->name, "cstackBANK0");
    EXPECT_STREQ(bank0->v_bss->name, "bssBANK0");
    EXPECT_STREQ(bank0->v_nv->name, "nvBANK0");
    EXPECT_STREQ(bank0->v_bss->flags, "class=BANK0,space=1,noexec,lowdata");
    // The initial values belong to program memory, hence class CODE and space 0, although the
    // variables themselves live in BANK0.
    EXPECT_STREQ(bank0->v_idata->flags, "class=CODE,space=0,delta=1,noexec");
    EXPECT_EQ(bank0->v_data->kind, PSECT_DATA);
    EXPECT_TRUE(bank0->v_flags & VS_AUTO);

    // BANK0 also gets a twin for bit variables. It counts in units of one bit, has its own psects
    // and points back to the byte space as its parent.
    sym_varspace_t *bits = varspaceFind("BITBANK0");
    ASSERT_NE(bits, nullptr);
    EXPECT_EQ(bits->v_bits, 1u);
    EXPECT_EQ(bits->v_flags & VS_BIT, VS_BIT);
    EXPECT_EQ(bits->v_parent, bank0);
    EXPECT_STREQ(bits->v_bss->name, "bitbssBANK0");
    EXPECT_STREQ(bits->v_bss->flags, "class=BANK0,bit,space=1,noexec,lowdata");
    EXPECT_STREQ(bits->v_idata->flags, "class=CODE,space=0,noexec");
    EXPECT_EQ(bits->v_nv->kind, PSECT_BIT + PSECT_NV);
    // The bit psect directly follows its byte counterpart in the list.
    EXPECT_EQ(bank0->v_bss->next, bits->v_bss);
    EXPECT_TRUE(vec_contains(varspace_bits, bits));
}

TEST_F(VarspaceTest, DeclinedSpacesAreDropped)
{
    // The target declines the whole-RAM class and absolute ranges.
    spaces({"1:DATA:8000@BANK0=060h-0FFh", "1:DATA:0@RAM=060h-1FFh", "1:DATA:0@ABS1=100h-1FFh"});
    EXPECT_NE(varspaceFind("BANK0"), nullptr);
    EXPECT_EQ(varspaceFind("RAM"), nullptr);
    EXPECT_EQ(varspaceFind("ABS1"), nullptr);
    // Dropping the other classes does not cost the accepted one its bit twin.
    EXPECT_NE(varspaceFind("BITBANK0"), nullptr);
}

TEST_F(VarspaceTest, Hierarchy)
{
    spaces({"1:DATA:8000@BANK0=000h-0FFh", "1:DATA:0@TWIN=000h-0FFh", "1:DATA:0@ABSX=200h-2FFh"});
    // The spaces start without their final nesting, so parents are checked only after this call.
    varspacesParentize();
    sym_varspace_t *bank0 = varspaceFind("BANK0"), *twin = varspaceFind("TWIN");
    // Equal ranges and units do not nest.
    EXPECT_EQ(bank0->v_parent, sym_dataspace);
    EXPECT_EQ(twin->v_parent, sym_dataspace);
    // A bit space with its byte space's range becomes its child.
    sym_varspace_t *bits = varspaceFind("BITBANK0");
    // BANK0 and TWIN cover the same range, so either one is a valid parent. The message prints the
    // one that was chosen.
    EXPECT_TRUE(bits->v_parent == bank0 || bits->v_parent == twin) << bits->v_parent->v_name;
    EXPECT_EQ(varspaceFind("BITABSX"), nullptr); // no bit twin for ABS classes

    spaces({"1:DATA:0@GPR=000h-1FFh", "1:DATA:8000@BANK0=000h-0FFh"});
    varspacesParentize();
    // 0-0FFh lies inside 0-1FFh, so BANK0 goes below GPR. GPR fits in no other class and goes
    // directly below the data space.
    EXPECT_EQ(varspaceFind("BANK0")->v_parent, varspaceFind("GPR"));
    EXPECT_EQ(varspaceFind("GPR")->v_parent, sym_dataspace);
}

TEST_F(VarspaceTest, AbsoluteObjectInTheMiddleCutsTheSpace)
{
    spaces({"1:DATA:10000@BANK1=100h-1FFh"});
    // Two bytes at 0x180 occupy 0x180 and 0x181. The low part keeps 0x100-0x17F, 0x80 bytes, and
    // the high part 0x182-0x1FF, 0x200 - 0x182 = 0x7E bytes.
    sym_symbol_t *a = absolute("_port", bytesType(2), 0x180);
    prepare();
    sym_varspace_t *lo = varspaceFind("BANK1l"), *hi = varspaceFind("BANK1h");
    ASSERT_NE(lo, nullptr);
    ASSERT_NE(hi, nullptr);
    EXPECT_EQ(varspaceFind("BANK1"), nullptr);
    EXPECT_EQ(lo->v_start, 0x100u);
    EXPECT_EQ(lo->v_size, 0x80u);
    EXPECT_EQ(hi->v_start, 0x182u);
    EXPECT_EQ(hi->v_size, 0x7Eu);
    EXPECT_TRUE(lo->v_flags & VS_SPLIT);
    EXPECT_TRUE(hi->v_flags & VS_SPLIT);
    EXPECT_STREQ(lo->v_bss->name, "bssBANK1l");
    EXPECT_STREQ(hi->v_bss->name, "bssBANK1h");
    EXPECT_NE(hi->v_serial, lo->v_serial);
    EXPECT_EQ(a->s_space, sym_absspace);
    EXPECT_EQ(sym_dataspace->v_size, 0u);
}

TEST_F(VarspaceTest, CoveredSpacesGoAndTheirObjectsMove)
{
    spaces({"1:DATA:8000@BANK0=060h-0FFh", "1:DATA:10000@BANK1=100h-1FFh"});
    sym_varspace_t *bank0 = varspaceFind("BANK0");
    sym_symbol_t *g = global("_g", type_uchar);
    // The link is made in both directions, on the symbol and in the space's list, so that there is
    // an object to move when the space disappears.
    g->s_space = bank0;
    bank0->v_objects = vec_new();
    vec_add(bank0->v_objects, g);
    // 0xA0 bytes from 0x60 reach to 0xFF, exactly the whole of BANK0, so nothing is left on either
    // side.
    absolute("_all", bytesType(0xA0), 0x60);
    prepare();
    EXPECT_EQ(bank0->v_size, 0u);
    EXPECT_FALSE(vec_contains(varspace_all, bank0));
    // The test does not fix the new home. It only demands that g has one and that it is not the
    // removed space.
    EXPECT_NE(g->s_space, bank0);
    EXPECT_NE(g->s_space, nullptr);
}

TEST_F(VarspaceTest, ConstAbsolutesAndThePreScanCutNothing)
{
    spaces({"1:DATA:10000@BANK1=100h-1FFh"});
    // A const object is placed in program memory, so its address 0x180 does not collide with the
    // same number in data memory.
    sym_symbol_t *c = absolute("_table", typeAddQuals(bytesType(2), Q_CONST), 0x180);
    prepare();
    EXPECT_EQ(c->s_space, sym_codespace);
    EXPECT_NE(varspaceFind("BANK1"), nullptr);

    resetAll();
    spaces({"1:DATA:10000@BANK1=100h-1FFh"});
    // During the pre-scan the object still gets its absolute space, but BANK1 keeps its full 0x100
    // bytes.
    featureScan = true;
    sym_symbol_t *a = absolute("_port", bytesType(2), 0x180);
    prepare();
    EXPECT_NE(varspaceFind("BANK1"), nullptr);
    EXPECT_EQ(varspaceFind("BANK1")->v_size, 0x100u);
    EXPECT_EQ(a->s_space, sym_absspace);
}

TEST_F(VarspaceTest, UserSections)
{
    lex_section_t sec{"mysec", nullptr, 0};
    sym_symbol_t *a = global("_a", type_int);
    sym_symbol_t *b = global("_b", type_int);
    // Both objects name the same section but differ in kind: a is to be cleared, b has an initial
    // value. The first one asked for decides what the section holds.
    a->s_section = b->s_section = &sec;
    a->s_initlist = lex_state.clearlist;
    b->s_initlist = lex_state.initlist;
    sym_varspace_t *v = varspaceOfSection(a);
    ASSERT_NE(v, nullptr);
    EXPECT_STREQ(v->v_name, "mysec");
    EXPECT_EQ(v->v_flags, VS_SECTION);
    EXPECT_TRUE(vec_contains(varspace_sections, v));
    EXPECT_FALSE(vec_contains(varspace_all, v));
    ASSERT_NE(v->v_bss, nullptr);
    EXPECT_STREQ(v->v_bss->flags, "space=1");
    // Asking again returns the space already made, not a second one.
    EXPECT_EQ(varspaceOfSection(a), v);
    // b gets no space, and the error names it without its leading underscore.
    EXPECT_EQ(varspaceOfSection(b), nullptr);
    EXPECT_EQ(cg_count("variable \"b\" is incompatible with other objects in section \"mysec\""), 1);
}

TEST_F(VarspaceTest, TiesSortLaterCreatedFirst)
{
    // The two spaces are alike except for their names, so only the order of creation can decide
    // between them.
    sym_varspace_t *first = varspaceNew("ONE", 8, nullptr, 1, 0);
    sym_varspace_t *second = varspaceNew("TWO", 8, nullptr, 1, 0);
    varspacesSort();
    const uint32_t i1 = vec_indexOf(varspace_all, first), i2 = vec_indexOf(varspace_all, second);
    EXPECT_LT(i2, i1);
    // Ordinary spaces before the fixed ones.
    EXPECT_LT(i1, vec_indexOf(varspace_all, sym_dataspace));
}

} // namespace
