// Assignment rewrites under the optimisation gates.
#include <string>

#include "cg_fixture.h"
#include "cg_settings.h"
#include "lex.h"
#include "sym.h"
#include "trees.h"
#include "trees_fold.h"
#include "trees_walk.h"

namespace {

class AssignTest : public CodegenTest {
protected:
    void SetUp() override
    {
        CodegenTest::SetUp();
        rewriteTestStart({{"x", "i"}, {"y", "i"}, {"u", "uc"}, {"p", "*i"}});
    }
    // Takes a tree in prefix text through the rewrite and prints it back in prefix form with a
    // type after each node, so a row checks operators, operands and types at once.
    std::string rewrite(const char *text) { return treePrefixText(nodeAssignOptimize(readTree(text))); }
};

// Gate settings of a row.
struct gates_t {
    int8_t opt;
    uint32_t modes;
    uint32_t stack;
};
// optOnly raises just the level, speed and space add one mode bit to that, and reentrant keeps
// level 1 and changes just the stack model. A row that differs between two of these shows which
// gate it depends on.
constexpr gates_t closed{1, 0, STACK_COMPILED}, optOnly{9, 0, STACK_COMPILED},
    speed{9, MODE_SPEEDOPT, STACK_COMPILED}, space{9, MODE_SPACEOPT, STACK_COMPILED},
    reentrant{1, 0, STACK_REENTRANT};

TEST_F(AssignTest, RewritesByGate)
{
    // Two shifts of the 8-bit u become a rotate when their counts add up to 8, as 3 + 5 does and 3
    // + 4 does not. The shorter way round is taken: left 5 with right 3 turns into a rotate right
    // by 3.
    const struct {
        gates_t g;
        const char *in, *out;
    } cases[] = {
        {closed, "= x x", "x`i"},
        {closed, "= *U p *U p", "*U`i p`*i"},
        {speed, "= x + x y", "=+`i x`i y`i"},
        {space, "= x * y x", "=*`i x`i y`i"},
        {reentrant, "= x + x y", "=+`i x`i y`i"},
        {closed, "= x + x y", "=`i x`i +`i x`i y`i"},
        {optOnly, "= x * y x", "=`i x`i *`i y`i x`i"},
        {speed, "= x - y x", "=`i x`i -`i y`i x`i"}, // not commutative
        {speed, "= x ~ x", "=^`i x`i -1`i"},
        {closed, "= x ~ x", "=`i x`i ~`i x`i"},
        {optOnly, "= u | << u 3 >> u 5", "<<>=`uc u`uc 3`i"},
        {optOnly, "= u | >> u 6 << u 2", "<<>=`uc u`uc 2`i"},
        {optOnly, "= u | << u 5 >> u 3", ">><=`uc u`uc 3`i"},
        {optOnly, "= u | << u 3 >> u 4", "=`uc u`uc |`uc <<`uc u`uc 3`i >>`uc u`uc 4`i"},
        {closed, "= u | << u 3 >> u 5", "=`uc u`uc |`uc <<`uc u`uc 3`i >>`uc u`uc 5`i"},
    };
    for (const auto &c : cases) {
        optLevel = c.g.opt;
        modeFlags = c.g.modes;
        data_stack_model = c.g.stack;
        EXPECT_EQ(rewrite(c.in), c.out) << c.in;
    }
}

// A plain *p = *p collapses to the target, but here that would drop one of the two increments of
// q.
TEST_F(AssignTest, PointerTargetWithSideEffectsStays)
{
    declareVar("q", "*i", 'g');
    EXPECT_EQ(rewrite("= *U ++ q 1 *U ++ q 1"), "=`i *U`i ++`*i q`*i 1`i *U`i ++`*i q`*i 1`i");
}

TEST_F(AssignTest, ConstantTrimmedToTheBitField)
{
    for (int8_t level : {0, 1}) {
        // The pending number is global, so without this the 762 of the first pass would still be
        // there in the second.
        foldPendingMsg = 0;
        warnLevel = level;
        trees_node_t *f = nodeAlloc();
        f->t_op = BITFIELD;
        f->t_type = type_uchar;
        f->t_memb = makeSym("f", "uc");
        f->t_memb->s_bitwidth = 3;
        f->t_left = readTree("u");
        trees_node_t *tp = buildtree(ASSIGN, f, nodeNewTypedConst(9, type_uchar));
        tp = nodeAssignOptimize(tp);
        ASSERT_EQ(tp->t_right->t_op, CONST);
        // Three bits keep 9 & 7 = 1.
        EXPECT_EQ(tp->t_right->t_val, 1);
        EXPECT_EQ(foldPendingMsg, level == 0 ? 762u : 0u);
    }
    EXPECT_EQ(cg_count("762"), 0); // left pending, not issued
}

} // namespace
