#include "cg_fixture.h"
#include "cg_interim.h"
#include "cg_pass.h"
#include "cg_settings.h"
#include "cg_target.h"
#include "cmode.h"
#include "trees.h"

namespace {

class InterimTest : public CodegenTest {};

TEST_F(InterimTest, FunctionTests)
{
    EXPECT_TRUE(int_isISR(makeSym("_i", "I(v")));
    EXPECT_FALSE(int_isISR(makeSym("_j", "(v")));
    EXPECT_FALSE(mach_reentrantOK(makeSym("_k", "I(v")));
    EXPECT_STREQ(absFunctionName(0x1A0), "___AbsoluteFunctionAt0x1A0");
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
