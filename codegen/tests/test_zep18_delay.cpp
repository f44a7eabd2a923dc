// The delay built-ins: the text written for each class, and on the test
// core the exact cycle count of that text.
#include <string>
#include <vector>

#include "cg_emit.h"
#include "cg_fixture.h"
#include "cg_interim.h"
#include "cg_main.h"
#include "cg_settings.h"
#include "cg_target.h"
#include "cgen.h"
#include "mach.h"
#include "regs.h"
#include "scratch.h"
#include "sym.h"
#include "trees.h"
#include "zep18_bank.h"
#include "zsim_harness.h"

namespace {

constexpr uint32_t DL_BTEMP = 16;

std::string dlOut;

void dlCapture(const char *text, size_t n)
{
    dlOut.append(text, n);
}

class DelayTest : public CodegenTest {
protected:
    void SetUp() override
    {
        CodegenTest::SetUp();
        trees_nodes_reset();
        emit_reset();
        dlOut.clear();
        emit_setWriter(dlCapture);
        emit_setPsectCheck([](bool) {});
        regReset();
        mach_regSetup();
        expand_reset();
        errataWord = 0;
    }
    void TearDown() override
    {
        suppress_output = false;
        cg_curfunc = nullptr;
        errataWord = 0;
        emit_reset();
        CodegenTest::TearDown();
    }
};

trees_node_t *dlNode(uint32_t op)
{
    trees_node_t *n = nodeAlloc();
    n->t_op = op;
    n->t_type = typeParse("ul");
    return n;
}

// The delay text of a call with that cycle count, its counter in btemp.
std::string dlText(uint64_t cycles, bool wdt, bool constant = true)
{
    trees_node_t *arg = dlNode(constant ? CONST : ID);
    arg->t_val = static_cast<int64_t>(cycles);
    trees_node_t *call = dlNode(CALL);
    call->t_right = arg;
    call->t_reg[0] = DL_BTEMP;
    call->t_label = 0;
    dlOut.clear();
    delayBuiltin(call, arg, wdt);
    return dlOut;
}

size_t dlCount(const std::string &text, const std::string &what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        n++;
    return n;
}

const char *const DL_PUSH = "\tasmopt push\n\tasmopt off\n";
const char *const DL_POP = "\tasmopt pop\n";

TEST_F(DelayTest, ShortDelaysAreFiller)
{
    EXPECT_EQ(dlText(0, false), std::string(DL_PUSH) + DL_POP);
    EXPECT_EQ(dlText(1, false), std::string(DL_PUSH) + "\tnop\n" + DL_POP);
    EXPECT_EQ(dlText(8, false), std::string(DL_PUSH) + "\tnop2\t;2 cycle nop\n\tnop2\t;2 cycle nop\n"
                                       "\tnop2\t;2 cycle nop\n\tnop2\t;2 cycle nop\n" + DL_POP);
    EXPECT_EQ(dlText(3, true), std::string(DL_PUSH) + "\tclrwdt\n\tnop\t;2 cycle nop\n\tclrwdt\n" + DL_POP);
}

TEST_F(DelayTest, LoopClassesAndCounts)
{
    const std::string nine = dlText(9, false);
    EXPECT_NE(nine.find("movlw\t3\n"), std::string::npos) << nine;
    EXPECT_EQ(dlCount(nine, "decfsz"), 1u) << nine;
    EXPECT_EQ(dlCount(nine, "nop"), 0u) << nine;

    const std::string full = dlText(1792, false);
    EXPECT_NE(full.find("movlw\t0\n"), std::string::npos) << full;
    EXPECT_EQ(dlCount(full, "decfsz"), 1u) << full;
    EXPECT_EQ(dlCount(full, "nop2"), 2u) << full; // 4 cycles of body filler: 7 per iteration

    EXPECT_EQ(dlCount(dlText(1793, false), "decfsz"), 2u);
    EXPECT_EQ(dlCount(dlText(197126, false), "decfsz"), 2u);
    EXPECT_EQ(dlCount(dlText(197127, false), "decfsz"), 3u);
    EXPECT_EQ(dlCount(dlText(DELAY_MAX_CYCLES, false), "decfsz"), 3u);
    EXPECT_EQ(cg_count("(1274)"), 0);

    EXPECT_EQ(dlText(DELAY_MAX_CYCLES + 1, false), "");
    EXPECT_EQ(cg_count("(1274)"), 1);
    EXPECT_EQ(cg_count("50463240 cycles"), 1);
}

TEST_F(DelayTest, ErrataNopInEveryIteration)
{
    // ERRATA_4000 and ERRATA_FETCH alike.
    for (uint64_t bit : {0x1ull, 0x4000ull}) {
        errataWord = bit;
        for (uint64_t v : {9ull, 2000ull, 300000ull}) {
            const std::string text = dlText(v, false);
            EXPECT_EQ(dlCount(text, "\tdw\t0FFFFh; errata NOP\n"), 1u) << bit << text;
            const size_t label = text.find(":\n"), nop = text.find("errata NOP"), loop = text.find("decfsz");
            EXPECT_TRUE(label < nop && nop < loop) << text;
        }
    }
    // One cycle more per iteration: nine cycles are two of four and one over.
    EXPECT_NE(dlText(9, false).find("movlw\t2\n"), std::string::npos);
}

TEST_F(DelayTest, NonConstantArgumentGivesAnEmptyDelay)
{
    EXPECT_EQ(dlText(5, false, false), std::string(DL_PUSH) + DL_POP);
    EXPECT_EQ(cg_count("(1387)"), 1);
    suppress_output = true;
    EXPECT_EQ(dlText(5000, false), "");
}

// The delay runs between two marks: the cycles of the run less those of the
// same program with an empty delay.
uint64_t dlRunCycles(const std::string &dir, const std::string &name, const std::string &body, std::string *why)
{
    const std::string source = "\tpsect text\nwreg\tequ\t0FE8h\nbtemp\tequ\t030h\n" + body + "\tsleep\n";
    zsim_runopts_t opts;
    opts.max_steps = 2000000;
    const zsim_result_t r = zsim_runSource(dir, name, source, opts);
    if (!r.built || r.stop != ZSIM_SLEEP)
        *why = r.messages + "\n" + source;
    return r.cycles;
}

TEST_F(DelayTest, TakesExactlyTheCyclesOnTheCore)
{
    ScratchDir dir;
    std::string why;
    const uint64_t base = dlRunCycles(dir.path(), "base", "", &why);
    ASSERT_EQ(why, "");
    const std::vector<uint64_t> counts = {1,    2,    3,    8,     9,      10,     100,    770,    771,   1000,
                                          1279, 1280, 1792, 1793, 50000, 197126, 197127, 300000, 500000};
    // Where the plain form borrows an iteration from an outer loop: the
    // inner or middle remainder too small, a middle count of 256.
    std::vector<uint64_t> plainCounts = counts;
    plainCounts.insert(plainCounts.end(), {2314, 2316, 196354, 197130, 393367, 393376, 393480});
    int k = 0;
    for (bool banked : {false, true}) {
        if (banked) {
            // The counter lies in a numbered bank: its selection is one
            // cycle more.
            bank_setParamBank(0);
            cg_curfunc = makeSym("_f", "(uc");
        }
        // Either errata bit asks for the errata NOP: one of them each time.
        for (uint32_t errata : {0u, banked ? 0x4000u : 0x1u}) {
            errataWord = errata;
            for (bool wdt : {false, true})
                for (uint64_t v : banked || errata || wdt ? counts : plainCounts) {
                    const std::string text = dlText(v, wdt);
                    why.clear();
                    const uint64_t took = dlRunCycles(dir.path(), "d" + std::to_string(k++), text, &why);
                    ASSERT_EQ(why, "");
                    EXPECT_EQ(took - base, v)
                        << "banked " << banked << " errata " << errata << " wdt " << wdt << "\n" << text;
                }
        }
    }
}

} // namespace
