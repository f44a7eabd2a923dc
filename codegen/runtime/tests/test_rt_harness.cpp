// The harness itself: a program it builds runs a routine per case, passes a
// one-byte first parameter in W, reads results back, and notices a routine
// that writes outside its area or breaks the registers it must keep.
#include <gtest/gtest.h>

#include "rt_harness.h"
#include "scratch.h"

namespace {

class RtHarness : public testing::Test {
protected:
    ScratchDir dir_;
};

TEST_F(RtHarness, CallsAndCycles)
{
    const rt_run_t r = rt_run(dir_.path(), "___wmul", {{{300, 300}, {}}, {{2, 3}, {}}});
    ASSERT_TRUE(r.ok) << r.messages;
    ASSERT_EQ(r.outcomes.size(), 2u);
    EXPECT_EQ(r.outcomes[0].result, 0x5F90u);
    EXPECT_EQ(r.outcomes[1].result, 6u);
    EXPECT_GT(r.outcomes[0].cycles, 4u);
}

// ___bmul's prototype over bodies of the test's own.
TEST_F(RtHarness, FaultsOfARoutine)
{
    const struct {
        const char *what, *body, *message;
    } cases[] = {
        {"W first parameter stored, one-byte result in W",
         "; scratch: none\n; calls: none\n\tmovlb\thigh(?___bmul)\n\tmovwf\tlow(___bmul@a),b\n"
         "\tmulwf\tlow(___bmul@b),b\n\tmovf\t0xFF3,w,c\n\treturn\n",
         ""},
        {"a write outside the area",
         "; scratch: none\n; calls: none\n\tmovwf\t0x20,c\n\treturn\n", "outside the routines' areas"},
        {"FSR2 changed", "; scratch: none\n; calls: none\n\tlfsr\t2,0\n\treturn\n", "FSR1 or FSR2"},
        {"no return", "; scratch: none\n; calls: none\n\tsleep\n", "after 0 of 1 calls"},
        {"no header", "\treturn\n", "no \"; scratch:\" line"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        write_file(dir_ / "___bmul.as", c.body);
        const rt_run_t r = rt_run(dir_.path(), "___bmul", {{{7, 9}, {}}}, dir_.path());
        if (!*c.message) {
            ASSERT_TRUE(r.ok) << r.messages;
            EXPECT_EQ(r.outcomes[0].result, 63u);
        } else {
            EXPECT_FALSE(r.ok);
            EXPECT_NE(r.messages.find(c.message), std::string::npos) << r.messages;
        }
    }
}

// A routine that calls another: the callee's area lies in a bank of its
// own, so the caller must select its bank again after the call.
TEST_F(RtHarness, ACalleeInABankOfItsOwn)
{
    write_file(dir_ / "___bmul.as", "; scratch: none\n; calls: none\n\tmovlb\thigh(?___bmul)\n"
                                    "\tmovwf\tlow(___bmul@a),b\n\tmulwf\tlow(___bmul@b),b\n\tmovf\t0xFF3,w,c\n"
                                    "\treturn\n");
    for (const bool again : {true, false}) {
        SCOPED_TRACE(again ? "selected again" : "not selected again");
        write_file(dir_ / "___wmul.as", std::string("; scratch: none\n; calls: ___bmul\n\tmovlb\thigh(?___wmul)\n"
                                                    "\tmovf\tlow(___wmul@b),w,b\n\tmovff\t0xFE8,___bmul@b\n"
                                                    "\tmovf\tlow(___wmul@a),w,b\n\tcall\t___bmul\n") +
                                            (again ? "\tmovlb\thigh(?___wmul)\n" : "") +
                                            "\tmovwf\tlow(?___wmul),b\n\tclrf\tlow(?___wmul+1),b\n\treturn\n");
        const rt_run_t r = rt_run(dir_.path(), "___wmul", {{{7, 9}, {}}}, dir_.path());
        ASSERT_TRUE(r.ok) << r.messages;
        if (again)
            EXPECT_EQ(r.outcomes[0].result, 63u);
        else
            EXPECT_NE(r.outcomes[0].result, 63u);
    }
}

} // namespace
