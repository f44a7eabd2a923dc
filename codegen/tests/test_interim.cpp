/*
 * Checks that the interrupt qualifier makes a function an interrupt function and rules out
 * reentrancy, and that an absolute function's name carries its address.
 */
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

} // namespace
