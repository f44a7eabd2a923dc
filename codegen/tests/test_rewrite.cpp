// Tree rewriting with the toy rewrite rules: replacement text read back
// through the p1 reader, right operands first, the loop limit and the
// escapes of the rule text.
#include <sys/wait.h>

#include <string>
#include <vector>

#include "alert.h"
#include "cg_fixture.h"
#include "cg_settings.h"
#include "cgen.h"
#include "cgen_rewrite.h"
#include "lex.h"
#include "mach.h"
#include "regs.h"
#include "rtoy_tables.h"
#include "trees.h"

namespace {

// Runs each test against the toy rule set, with trees put together by hand from the two uc globals
// _x and _y. The installed table set is global state, so SetUp keeps the one it displaces and
// TearDown puts it back before the base class cleans up.
class RewriteTest : public CodegenTest {
protected:
    const cgen_tables_t *previous = nullptr;
    void SetUp() override
    {
        CodegenTest::SetUp();
        trees_nodes_reset();
        previous = cgen_install(&rtoy_tableSet);
        data_stack_model = STACK_COMPILED;
        regReset();
        mach_regSetup();
        declareVar("_x", "uc", 'g');
        declareVar("_y", "uc", 'g');
    }
    void TearDown() override
    {
        cgen_install(previous);
        regReset();
        CodegenTest::TearDown();
    }
};

// Leaves symbol, arguments and comment as nodeAlloc delivers them; a one-operand operator simply
// omits r.
trees_node_t *op(uint32_t code, const char *type, trees_node_t *l, trees_node_t *r = nullptr)
{
    trees_node_t *n = nodeAlloc();
    n->t_op = code;
    n->t_type = typeParse(type);
    n->t_left = l;
    n->t_right = r;
    return n;
}

// Visits the node, then left, right and finally the arguments. The tests index the result by that
// order, so changing the walk breaks checks such as ids[0] being the called routine. A null child
// ends the recursion.
void collectIds(trees_node_t *n, std::vector<trees_node_t *> &out)
{
    if (!n)
        return;
    if (n->t_op == ID)
        out.push_back(n);
    collectIds(n->t_left, out);
    collectIds(n->t_right, out);
    for (uint32_t i = 0; n->t_args && i < vec_size(n->t_args); i++)
        collectIds(static_cast<trees_node_t *>(vec_elementAt(n->t_args, i)), out);
}

std::string idName(trees_node_t *n)
{
    const sym_symbol_t *s = n->t_sym;
    return s ? (s->s_lexname ? s->s_lexname : s->s_basename) : "";
}

TEST_F(RewriteTest, NothingMatchingStaysAsItIs)
{
    trees_node_t *x = readTree("_x");
    trees_node_t *y = readTree("_y");
    trees_node_t *t = op(PLUS, "uc", x, y);
    // rewriteOnce answers null when no rule applied, while nodeRewrite still has to hand back a
    // usable tree.
    EXPECT_EQ(rewriteOnce(t), nullptr);
    trees_node_t *r = nodeRewrite(t);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->t_op, PLUS);
    EXPECT_FALSE(inRewrite);
    std::vector<trees_node_t *> ids;
    collectIds(r, ids);
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(idName(ids[0]), "_x");
    EXPECT_EQ(idName(ids[1]), "_y");
}

TEST_F(RewriteTest, MultiplyBecomesARoutineCall)
{
    trees_node_t *x = readTree("_x");
    trees_node_t *y = readTree("_y");
    trees_node_t *t = op(MUL, "i", x, y);
    // Set on the old root to see that the node replacing it takes the comment over.
    t->t_comment = "; x * y";
    trees_node_t *r = rewriteOnce(t);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->t_op, CALL);
    EXPECT_STREQ(r->t_comment, "; x * y");
    std::vector<trees_node_t *> ids;
    collectIds(r, ids);
    ASSERT_EQ(ids.size(), 3u);
    EXPECT_EQ(idName(ids[0]), "___wmul");
    EXPECT_EQ(idName(ids[1]), "_x");
    EXPECT_EQ(idName(ids[2]), "_y");
}

TEST_F(RewriteTest, CodeAndPostTextsAreExtraStreams)
{
    trees_node_t *t = op(AND, "uc", readTree("_x"), readTree("_y"));
    // Looked up beforehand, so that finding the names later proves that this rewrite declared
    // them.
    EXPECT_EQ(symLookup("_before"), nullptr);
    EXPECT_EQ(symLookup("_after"), nullptr);
    trees_node_t *r = rewriteOnce(t);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->t_op, OR);
    std::vector<trees_node_t *> ids;
    collectIds(r, ids);
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(idName(ids[0]), "_x");
    EXPECT_EQ(idName(ids[1]), "_y");
    // both texts went through the reader as declarations of their own
    sym_symbol_t *before = symLookup("_before"), *after = symLookup("_after");
    ASSERT_NE(before, nullptr);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(typeSize(before->s_type), 2u);
    EXPECT_EQ(typeSize(after->s_type), 1u);
    for (const std::string &l : cg_lines)
        ADD_FAILURE() << l;
}

TEST_F(RewriteTest, RightOperandFirst)
{
    // Both operands match the same rule, so only the search order decides which changes first.
    // Each call makes one replacement: the right NEG becomes COMPL, then the left one, and the
    // third call finds nothing. The root itself stays the same node throughout.
    trees_node_t *t = op(PLUS, "uc", op(NEG, "uc", readTree("_x")), op(NEG, "uc", readTree("_y")));
    trees_node_t *r = rewriteOnce(t);
    ASSERT_EQ(r, t);
    EXPECT_EQ(t->t_right->t_op, COMPL);
    EXPECT_EQ(t->t_left->t_op, NEG);
    ASSERT_EQ(rewriteOnce(t), t);
    EXPECT_EQ(t->t_left->t_op, COMPL);
    EXPECT_EQ(rewriteOnce(t), nullptr);
}

TEST_F(RewriteTest, EndlessRewritingStops)
{
    set_alert_output(nullptr);
    // EXPECT_EXIT runs the rewrite in a child process and searches its stderr for the message. A
    // non-zero exit is accepted, death by a signal is not.
    auto failed = [](int status) { return WIFEXITED(status) && WEXITSTATUS(status) != 0; };
    EXPECT_EXIT(nodeRewrite(op(DIV, "uc", readTree("_x"), readTree("_y"))), failed, "fatal error 1059");
}

TEST_F(RewriteTest, EscapesOfTheRuleText)
{
    // The selectors read this node: ZN gives 2, the size of its type i, and ZL gives 1 for the uc
    // operand on the left. W3N expands to nothing, which leaves the two blanks in a row before the
    // uc from W9L.
    trees_node_t *t = op(MUL, "i", readTree("_x"), readTree("_y"));
    struct {
        const char *in, *out;
    } cases[] = {
        {"&u L", "&U L"},
        {"-> L `&u", "-> L `&u"},            // a type word keeps its letters
        {"`&u &u", "`&u &U"},                // the word ends at white space
        {"$u *u :u -u", "$U *U :U -U"},
        {"a,,b", "a;b"},
        {"ZN ZL W3N W9L", "2 1  uc"},
        {"___WNON", "___wmul"},
        {"O9N", "*"},
        {"W", "W"},                          // no selector: the letter itself
        {"L R N", "L R N"},
    };
    for (const auto &c : cases)
        EXPECT_STREQ(expandRewrite(t, c.in), c.out) << c.in;
    EXPECT_EQ(cg_count("(712)"), 0);
    // A selector that cannot be expanded empties the whole text, including the plain a and b
    // around it, and raises the alert once.
    EXPECT_STREQ(expandRewrite(t, "a C9N b"), "");
    EXPECT_EQ(cg_count("(712)"), 1);
}

TEST_F(RewriteTest, AnEmptiedReplacementRewritesNothing)
{
    trees_node_t *t = op(MOD, "uc", readTree("_x"), readTree("_y"));
    // An empty replacement looks to the caller like no match at all; only the alert tells the two
    // apart.
    EXPECT_EQ(rewriteOnce(t), nullptr);
    EXPECT_EQ(cg_count("(712)"), 1);
}

} // namespace
