#include "cg_fixture.h"
#include "cg_interim.h"
#include "cg_pass.h"
#include "cg_settings.h"
#include "cg_target.h"
#include "cmode.h"
#include "trees.h"

namespace {

class InterimTest : public CodegenTest {};

TEST_F(InterimTest, PointerSizesFromTheCpSettingAndTheProgramMemory)
{
    struct {
        uint32_t cp, romtop;
        const char *mode;
        uint32_t rom, cnst, fun;
    } cases[] = {
        {0, 0x7fff, nullptr, 2, 2, 2},  {0, 0xffff, nullptr, 2, 2, 2}, {0, 0x10000, nullptr, 3, 3, 3},
        {2, 0x1ffff, nullptr, 2, 2, 2}, {3, 0x7fff, nullptr, 3, 3, 3}, {3, 0x7fff, "ovc", 3, 2, 2},
        {2, 0x1ffff, "iar", 2, 3, 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.cp) + " " + std::to_string(c.romtop) + " " + (c.mode ? c.mode : "-"));
        cmode_reset();
        if (c.mode)
            cmode_set(c.mode);
        cpSize = c.cp;
        static uint32_t top;
        top = c.romtop;
        cg_interim.romTop = [] { return top; };
        EXPECT_EQ(romPtrSize(), c.rom);
        EXPECT_EQ(constPtrSize(), c.cnst);
        EXPECT_EQ(funPtrSize(nullptr), c.fun);
    }
}

TEST_F(InterimTest, FarAndNearFunctionPointers)
{
    cpSize = 2;
    sym_symbol_t *nearp = makeSym("_np", "*N(v");
    EXPECT_EQ(funPtrSize(nearp), 2u);
    EXPECT_EQ(funPtrSize(nullptr), 2u);
    sym_symbol_t *farp = makeSym("_fp", "*F(v");
    EXPECT_EQ(funPtrSize(farp), 3u);
    // Once a far function pointer exists every unnamed one is far.
    EXPECT_EQ(funPtrSize(nullptr), 3u);
}

TEST_F(InterimTest, EnumerationRanges)
{
    struct {
        int64_t min, max;
        uint32_t arith, size;
        int msg;
    } cases[] = {
        {-128, 127, 1, 1, 0}, {-129, 0, 1, 2, 0},   {-1, 128, 1, 2, 0}, {0, 255, 2, 1, 0},
        {0, 256, 2, 2, 0},    {0, 65536, 2, 2, 1}, {-40000, 0, 1, 2, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.min) + ".." + std::to_string(c.max));
        cg_lines.clear();
        sym_type_t *t = typeNew(T_ENUM);
        enumRangeType(t, c.min, c.max);
        EXPECT_EQ(t->t_arith, c.arith);
        EXPECT_EQ(t->t_size, c.size);
        EXPECT_EQ(cg_count("(700)"), c.msg);
    }
}

TEST_F(InterimTest, QualifierAndSizeTests)
{
    EXPECT_EQ(smallSize(makeSym("_a", "m")), 3u);
    EXPECT_EQ(smallSize(makeSym("_b", "l")), 0u);
    EXPECT_TRUE(hasSpaceQualifier(makeSym("_c", "Wuc")));
    EXPECT_TRUE(hasSpaceQualifier(makeSym("_d", "Euc")));
    EXPECT_FALSE(hasSpaceQualifier(makeSym("_e", "Cuc")));
    EXPECT_TRUE(isFarQualified(makeSym("_f", "Fuc")));
    EXPECT_TRUE(isFarQualified(makeSym("_g", "Nuc"))); // the policy requires by default
    addrqualPolicy = ADDRQUAL_IGNORE;
    EXPECT_FALSE(isFarQualified(makeSym("_h", "Nuc")));
    EXPECT_TRUE(int_isISR(makeSym("_i", "I(v")));
    EXPECT_FALSE(int_isISR(makeSym("_j", "(v")));
    EXPECT_FALSE(mach_reentrantOK(makeSym("_k", "I(v")));
    EXPECT_STREQ(absFunctionName(0x1A0), "___AbsoluteFunctionAt0x1A0");
}

TEST_F(InterimTest, SpaceClasses)
{
    lists_class_t ram{}, comram{}, abs{}, big{}, code{}, far{};
    ram.name = "RAM";
    ram.kind = 1;
    comram.name = "COMRAM";
    comram.kind = 1;
    abs.name = "ABS1";
    abs.kind = 1;
    big.name = "BIGRAM";
    big.kind = 1;
    code.name = "CODE";
    code.kind = 0;
    far.name = "FARRAM";
    far.kind = 2;
    EXPECT_FALSE(isFarramSpace(&ram));
    EXPECT_TRUE(isFarramSpace(&comram));
    EXPECT_FALSE(isFarramSpace(&code));
    EXPECT_TRUE(isFarramSpace(&far));
    EXPECT_TRUE(isBigramSpace(&comram));
    EXPECT_FALSE(isBigramSpace(&ram));
    EXPECT_FALSE(isBigramSpace(&abs));
    EXPECT_FALSE(isBigramSpace(&big));
    EXPECT_FALSE(isBigramSpace(&far));
    sym_varspace_t a{}, b{};
    a.v_name = "BIGRAM_2";
    b.v_name = "BANK1";
    EXPECT_FALSE(spacesNestable(&a, &b));
    EXPECT_TRUE(spacesNestable(&b, &b));
}

TEST_F(InterimTest, SpaceChainFits)
{
    sym_varspace_t outer{}, inner{}, sfr{};
    outer.v_size = 16;
    outer.v_subsize = 10;
    inner.v_parent = &outer;
    inner.v_size = 8;
    inner.v_stack = 2;
    EXPECT_TRUE(spaceChainFits(&inner, 6));
    EXPECT_FALSE(spaceChainFits(&inner, 7)); // the outer space has 6 left
    inner.v_size = 0; // a space without a size does not limit
    EXPECT_TRUE(spaceChainFits(&inner, 6));
    inner.v_bitobjs = vec_new();
    sym_symbol_t bitobj{};
    bitobj.s_space = &inner;
    bitobj.s_allocsize = 9; // bits: two bytes
    vec_add(inner.v_bitobjs, &bitobj);
    outer.v_subsize = 0;
    inner.v_size = 4;
    EXPECT_TRUE(spaceChainFits(&inner, 0));
    EXPECT_FALSE(spaceChainFits(&inner, 1));
    sfr.v_flags = VS_SFR;
    sfr.v_size = 1;
    sfr.v_reserved = 5;
    EXPECT_TRUE(spaceChainFits(&sfr, 1));
    EXPECT_TRUE(spaceChainFits(nullptr, 1000));
}

} // namespace
