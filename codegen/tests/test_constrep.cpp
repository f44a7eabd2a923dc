// The block optimiser on bodies built directly with the test rule set:
// constants carried into reads, reads of unset autos, branches and blocks
// that go, and a function whose code changes run in the simulator.
#include <cstdio>
#include <string>
#include <vector>

#include "alert.h"
#include "cg_emit.h"
#include "cg_fixture.h"
#include "cg_interim.h"
#include "cg_phases.h"
#include "cg_settings.h"
#include "cg_target.h"
#include "cgen.h"
#include "lex.h"
#include "mach.h"
#include "matrix.h"
#include "mtoy_tables.h"
#include "optim_blocks.h"
#include "optim_calls.h"
#include "optim_const.h"
#include "optim_func.h"
#include "regs.h"
#include "scratch.h"
#include "space_fixture.h"
#include "trace_capture.h"
#include "trees.h"
#include "vector.h"
#include "zsim_harness.h"

namespace {

// A reference and not a copy, so text emitted later shows up here as well.
std::string &crOut = toyOut;

// Runs the block optimiser at level 9 on function bodies given as trees. Tests build a body from
// the cr helpers, call func_constReplace, then search dump() for tree text and said() for
// messages.
class ConstRepTest : public ToyFunctionTest {
protected:
    int8_t savedOpt = 0;
    ConstRepTest()
    {
        // Set in the constructor, so the name is in place before SetUp runs. The test for message
        // 748 looks for it in the position.
        file = "c.c";
    }
    void SetUp() override
    {
        ToyFunctionTest::SetUp();
        // Saved after the base class has set itself up and before the level is raised, so TearDown
        // restores the value the base class left.
        savedOpt = optLevel;
        optLevel = 9;
    }
    void TearDown() override
    {
        // SetUp and TearDown must stay balanced and repeatable, since one test calls the pair
        // itself inside a loop.
        optLevel = savedOpt;
        minzorFlags = 0;
        ToyFunctionTest::TearDown();
    }
    // Makes an unsigned char auto that belongs to fn. It has to be entered in s_autolist as well
    // as given its owner, because declaring it here does neither.
    sym_symbol_t *autoVar(const char *name)
    {
        sym_symbol_t *a = declareVar(name, "uc", 'a');
        a->s_owner = fn;
        vec_add(fn->s_autolist, a);
        return a;
    }
    // Writes one line per block: its index, its label, its trees in prefix form and the label of
    // the block it goes on to, as in "B0 l9: =`uc _x`uc 6`uc ->l101". Tests search for tree text
    // and not for whole lines, so block and label numbers can change freely.
    std::string dump() const
    {
        std::string out;
        for (uint32_t i = 0; i < blocks(); i++) {
            optim_block_t *b = blockAt(i);
            out += "B" + std::to_string(i) + " l" + std::to_string(b->b_label) + ":";
            for (uint32_t j = 0; j < vec_size(b->b_trees); j++)
                out += std::string(" ") + treePrefixText(static_cast<trees_node_t *>(vec_elementAt(b->b_trees, j)));
            out += b->b_next ? " ->l" + std::to_string(b->b_next->b_label) : std::string(" ->none");
            out += "\n";
        }
        return out;
    }
    uint32_t said(unsigned number) const
    {
        uint32_t n = 0;
        const std::string key = std::to_string(number);
        // Counts lines and not occurrences: a line that holds the digits twice still adds one.
        for (const std::string &l : cg_lines)
            n += l.find(key) != std::string::npos;
        return n;
    }
};

trees_node_t *crConst(int64_t v, const char *type = "uc")
{
    trees_node_t *n = cgNode(CONST, type);
    n->t_val = v;
    return n;
}

// Builds dest = src + c, with dest and src given by name so that they may be the same variable.
trees_node_t *crAddTo(const char *dest, const char *src, int64_t c)
{
    return cgNode(ASSIGN, "uc", cgId(dest), cgNode(PLUS, "uc", cgId(src), crConst(c)));
}

trees_node_t *crSet(const char *dest, int64_t c)
{
    return cgNode(ASSIGN, "uc", cgId(dest), crConst(c));
}

// Serves LABEL, LABELE and JUMP alike, since each takes the label number as its one operand.
trees_node_t *crLabel(uint32_t op, int64_t label)
{
    return cgNode(op, nullptr, crConst(label, "ui"));
}

// The branch is taken when cond is zero: in the if/else bodies below, label 101 starts the else
// arm.
trees_node_t *crBranch(trees_node_t *cond, int64_t label)
{
    return cgNode(CBRANCH, nullptr, cond, crConst(label, "ui"));
}

TEST(ConstRepLimits, RecordsTakingPartShrinkWithTheBlockCount)
{
    struct {
        // keep is how many of the records may take part. Where blocks times records is at most
        // 2000, as in 10 by 5 or 100 by 20, the whole number stays. 100 by 40 is cut to 20, while
        // 2000 by 2 drops to 0 and not to 1.
        uint32_t blocks, records, keep;
    } cases[] = {{10, 5, 5}, {100, 20, 20}, {100, 40, 20}, {1999, 3, 1}, {2000, 1, 1}, {2000, 2, 0}, {3000, 1, 0}};
    for (const auto &c : cases)
        EXPECT_EQ(constrepRecordLimit(c.blocks, c.records), c.keep) << c.blocks << " blocks, " << c.records;
}

TEST_F(ConstRepTest, AConstantReachesTheReadsAfterIt)
{
    autoVar("_a");
    body({crSet("_a", 5), crAddTo("_x", "_a", 1), cgNode(ASSIGN, "uc", cgId("_y"), cgId("_a")),
          crLabel(LABELE, 9)});
    func_constReplace(fn);
    const std::string d = dump();
    // Once both reads have become constants, nothing uses _a, so its assignment has to go too. The
    // sum is folded as well: 5 + 1 is stored as 6.
    EXPECT_EQ(d.find("_a"), std::string::npos) << d;
    EXPECT_NE(d.find("=`uc _x`uc 6`uc"), std::string::npos) << d;
    EXPECT_NE(d.find("=`uc _y`uc 5`uc"), std::string::npos) << d;
    EXPECT_EQ(said(748), 0u);
}


// if (y) a = 5; else a = other; x = a + 1;
TEST_F(ConstRepTest, AConstantOfBothBranchesReachesTheJoin)
{
    for (int64_t other : {5, 6}) {
        SCOPED_TRACE(other);
        // The fixture's own SetUp has already run, so it is undone first; each pass then starts
        // with a fresh function, symbol table and output.
        TearDown();
        SetUp();
        autoVar("_a");
        body({crBranch(cgId("_y"), 101), crSet("_a", 5), crLabel(JUMP, 102), crLabel(LABEL, 101), crSet("_a", other),
              crLabel(LABEL, 102), crAddTo("_x", "_a", 1), crLabel(LABELE, 103)});
        func_constReplace(fn);
        const std::string d = dump();
        // With 5 on both paths the sum after the join folds to 6. With 5 and 6 there is no single
        // value, so the read of _a and the addition must both stay.
        EXPECT_EQ(d.find("=`uc _x`uc 6`uc") != std::string::npos, other == 5) << d;
        EXPECT_EQ(d.find("+`uc _a`uc 1`uc") != std::string::npos, other != 5) << d;
    }
}

TEST_F(ConstRepTest, AnAddressTakenVariableKeepsItsReads)
{
    // A variable whose address is taken can change through a pointer, so an earlier assignment
    // does not settle what a later read yields.
    autoVar("_a")->s_flags2 |= S2_ADDRTAKEN;
    body({crSet("_a", 5), cgNode(ASSIGN, "uc", cgId("_y"), cgId("_a")), crLabel(LABELE, 9)});
    // The capture has to exist before the optimiser runs, because the skip shows up in its trace
    // and not in the messages.
    TraceCapture tc;
    func_constReplace(fn);
    bool traced = false;
    for (const std::string &l : tc.lines())
        traced = traced || l.find("\t\tskipped: T_ADDR") != std::string::npos;
    EXPECT_TRUE(traced);
    EXPECT_NE(dump().find("=`uc _y`uc _a`uc"), std::string::npos) << dump();
}

TEST_F(ConstRepTest, AMinzorFunctionKeepsItsReads)
{
    // The qualifier goes on the type of this one function; the global minzorFlags stay as they
    // are.
    fn->s_type = typeAddQuals(fn->s_type, Q_MINZOR);
    autoVar("_a");
    body({crSet("_a", 5), cgNode(ASSIGN, "uc", cgId("_y"), cgId("_a")), crLabel(LABELE, 9)});
    func_constReplace(fn);
    EXPECT_NE(dump().find("=`uc _y`uc _a`uc"), std::string::npos) << dump();
}

TEST_F(ConstRepTest, AnAutoReadBeforeItIsSetIsReportedOnce)
{
    autoVar("_a");
    body({crAddTo("_x", "_a", 1), crAddTo("_y", "_a", 2), crLabel(LABELE, 9)});
    func_constReplace(fn);
    // Both statements read _a unset, but one message is wanted for the variable, placed at the
    // first read.
    EXPECT_EQ(said(748), 1u);
    bool atFirstRead = false;
    for (const std::string &l : cg_lines)
        atFirstRead = atFirstRead || (l.find("(748)") != std::string::npos && l.find("c.c: 10:") != std::string::npos);
    EXPECT_TRUE(atFirstRead);
}

TEST_F(ConstRepTest, ABranchToTheNextBlockGoesItsConditionStays)
{
    // The condition is itself an assignment. Dropping the branch must keep y = y + 1 as a
    // statement of its own, while the $ that marks a branch in the prefix text disappears.
    body({crBranch(crAddTo("_y", "_y", 1), 101), crLabel(LABEL, 101), crSet("_x", 1), crLabel(LABELE, 9)});
    func_constReplace(fn);
    const std::string d = dump();
    EXPECT_EQ(d.find("$"), std::string::npos) << d;
    EXPECT_NE(d.find("=`uc _y`uc +`uc _y`uc 1`uc"), std::string::npos) << d;
}

TEST_F(ConstRepTest, AReplacedFunctionRuns)
{
    for (const char *name : {"_x", "_y"}) {
        sym_symbol_t *v = symLookup(name);
        v->s_usedby = vec_new();
        vec_add(v->s_usedby, fn);
    }
    // _x is a global and not an auto: its value reaches the next statement, but the store must
    // stay, as the check for 5 in RAM shows.
    body({crSet("_x", 5), crAddTo("_y", "_x", 1), crLabel(LABELE, 9)});
    func_constReplace(fn);
    // Stops here if nothing was replaced, since the run would give the same 5 and 6 without the
    // optimisation.
    ASSERT_NE(dump().find("=`uc _y`uc 6`uc"), std::string::npos) << dump();
    emitFunction(fn, 0);
    emit_reset();
    // The two equ lines place _x at 0x20 and _y at 0x21, where the results are read back. The
    // sleep after the call ends the run before control can fall into the function text that
    // follows.
    const std::string source = "\tpsect text\n_x\tequ\t020h\n_y\tequ\t021h\n\tcall\t_f\n\tsleep\n" + crOut;
    ScratchDir dir;
    zsim_runopts_t opts;
    // Bounds the run, so a function that does not return makes the test fail and not hang.
    opts.max_steps = 1000;
    const zsim_result_t r = zsim_runSource(dir.path(), "p", source, opts);
    ASSERT_TRUE(r.built) << r.messages << source;
    EXPECT_EQ(r.stop, ZSIM_SLEEP) << source;
    EXPECT_EQ(r.ram[0x20], 5) << source;
    EXPECT_EQ(r.ram[0x21], 6) << source;
}

TEST_F(ConstRepTest, ADeadAssignmentLeavesItsSideEffects)
{
    autoVar("_a");
    // The value assigned to _a is not read, so the outer assignment can go, but the inner one
    // changes _y and has to survive.
    body({cgNode(ASSIGN, "uc", cgId("_a"), crAddTo("_y", "_y", 1)), crLabel(LABELE, 9)});
    func_constReplace(fn);
    const std::string d = dump();
    EXPECT_EQ(d.find("_a"), std::string::npos) << d;
    EXPECT_NE(d.find("=`uc _y`uc +`uc _y`uc 1`uc"), std::string::npos) << d;
}

TEST_F(ConstRepTest, EveryBlockOfAHugeFunctionIsSkipped)
{
    autoVar("_a");
    body({crSet("_a", 5)});
    // With more than 3000 blocks not even one record may take part: the limit test above expects 0
    // for 3000 blocks and 1 record. The constant in _a therefore reaches none of these reads.
    for (int64_t l = 1; l <= 3000; l++)
        body({crLabel(LABEL, 1000 + l), cgNode(ASSIGN, "uc", cgId("_y"), cgId("_a"))});
    body({crLabel(LABELE, 9)});
    TraceCapture tc;
    func_constReplace(fn);
    uint32_t skipped = 0;
    for (const std::string &l : tc.lines())
        skipped += l.find("\tskipped: B_SKIP") != std::string::npos;
    // A lower bound, because blocks besides the 3000 labelled ones may be skipped too.
    EXPECT_GE(skipped, 3000u);
    EXPECT_EQ(dump().find("=`uc _y`uc 5`uc"), std::string::npos);
}

} // namespace

namespace {

// if (y) x += 1; else x += 1; the arms are equal and go on to the same
// block: the later arm leads to the earlier, and only one copy stays.
TEST_F(ConstRepTest, TheLaterOfTwoEqualBlocksLeadsToTheEarlier)
{
    // The first arm jumps to 102 and the second falls into it, so the arms agree in their
    // successor as well as in their trees.
    body({crBranch(cgId("_y"), 101), crAddTo("_x", "_x", 1), crLabel(JUMP, 102), crLabel(LABEL, 101),
          crAddTo("_x", "_x", 1), crLabel(LABEL, 102), crSet("_y", 2), crLabel(LABELE, 103)});
    func_constReplace(fn);
    const std::string d = dump();
    const std::string arm = "=`uc _x`uc +`uc _x`uc 1`uc";
    const size_t first = d.find(arm);
    ASSERT_NE(first, std::string::npos) << d;
    // Searching on from just past the first match shows that no second copy is left.
    EXPECT_EQ(d.find(arm, first + 1), std::string::npos) << d;
    EXPECT_NE(d.find("=`uc _y`uc 2`uc"), std::string::npos) << d;
}

} // namespace
