// Statements read from p1 prefix text, lowered and printed one a line.
#include <cstring>
#include <string>

#include "cg_fixture.h"
#include "cg_settings.h"
#include "fold.h"
#include "lex.h"
#include "space_fixture.h"
#include "stmt_lower.h"
#include "stringcache.h"
#include "sym.h"
#include "trees.h"
#include "trees_walk.h"

namespace {

// Each test hands a statement tree to the lowering and compares the statements that come out, as
// prefix text, with an expected string. slLower expands one tree into a fresh vector; slPrint then
// gives labels and temporaries stable numbers, prints the vector and frees it. The texts name
// symbols that SetUp declares, so the records must be parsed before a tree is read. Some tests
// change a node flag, a node's operator or a symbol's space by hand before lowering, to reach
// forms that plain text does not give.
class StmtLowerTest : public SpaceTest {
protected:
    void SetUp() override
    {
        SpaceTest::SetUp();
        spaces({"1:DATA:0@BANK0=060h-0FFh", "1:CODE:0@ROM=0h-7FFFh"});
        rewriteTestStart();
        // _pv points to volatile data, which is why a bare read through it is kept below while one
        // through _pi vanishes.
        slRecords("[v _x `i 1 e ]\n[v _y `i 1 e ]\n[v _a `i 1 e ]\n[v _b `i 1 e ]\n[v _c `i 1 e ]\n"
                  "[v _fx `d 1 e ]\n[v _fy `d 1 e ]\n[v _pd `*d 1 e ]\n[v _pv `*Vuc 1 e ]\n[v _pi `*i 1 e ]\n"
                  "[v _f `(i 1 e ]\n");
        // The lookup has to follow the records above, which declare _f.
        cg_curfunc = symLookup("_f");
    }
    void TearDown() override
    {
        cg_curfunc = nullptr;
        SpaceTest::TearDown();
    }
    static void slRecords(const char *text)
    {
        lex_input_t in{};
        in.text = text;
        in.remaining = LEX_UNLIMITED;
        lexParse(&in);
    }
};

// Labels made while lowering print as 101, 102, ... and temporaries as T1,
// T2, ... in the order they first occur.
void slRename(vec_t *v, uint32_t firstLabel)
{
    // Maps each label value to the order of its first occurrence, so a branch and the label it
    // targets print the same number. If 52 is met first and 51 next, they print as 101 and 102
    // wherever they stand.
    int64_t labels[32];
    uint32_t nlabels = 0, ntemps = 0;
    for (uint32_t i = 0; i < vec_size(v); i++) {
        auto *s = static_cast<trees_node_t *>(vec_elementAt(v, i));
        // A conditional branch holds its target on the right, a label or a jump on the left; other
        // statements have none to rename.
        trees_node_t *l = s->t_op == CBRANCH ? s->t_right : (s->t_op == LABEL || s->t_op == JUMP) ? s->t_left : nullptr;
        // Labels below firstLabel came with the input and keep their number, as the 7 in "$ && _a
        // _b 7" does.
        if (l && l->t_op == CONST && l->t_val >= firstLabel) {
            uint32_t k = 0;
            while (k < nlabels && labels[k] != l->t_val)
                k++;
            if (k == nlabels && nlabels < 32)
                labels[nlabels++] = l->t_val;
            l->t_val = 101 + k;
        }
        // The search serves as a walk: the callback returns false, so it goes on through the whole
        // statement. Renaming changes the symbol itself, so its later occurrences no longer match
        // "Fake" and print the same T number. The count runs on from one statement to the next.
        nodeFind(s, &ntemps, [](trees_node_t *n, void *arg) {
            if (n->t_op == ID && n->t_sym && n->t_sym->s_lexname && !strcmp(n->t_sym->s_lexname, "Fake"))
                n->t_sym->s_lexname = strcache_printf("T%u", ++*static_cast<uint32_t *>(arg));
            return false;
        });
    }
}

// Takes over v: the statements and the vector are freed here, so a caller must be done with both.
// Each text is appended to the result before its tree goes.
std::string slPrint(vec_t *v, uint32_t firstLabel)
{
    slRename(v, firstLabel);
    std::string out;
    for (uint32_t i = 0; i < vec_size(v); i++) {
        auto *s = static_cast<trees_node_t *>(vec_elementAt(v, i));
        out += treePrefixText(s);
        out += "\n";
        nodeFreeTree(s);
    }
    vec_free(v);
    return out;
}

// Through flag comes the result of nodeExpandStmt. In the cases it is 1 where a value without
// effect was dropped, as b in "+ = _x 1 _b", and 0 where nothing was lost.
std::string slLower(trees_node_t *tp, uint32_t *flag)
{
    vec_t *v = vec_new();
    // Drawing one label before the lowering marks the border: those the lowering makes lie above
    // it, and slRename tells them from the input's by that.
    const uint32_t firstLabel = symNewLabel() + 1;
    *flag = nodeExpandStmt(tp, v);
    return slPrint(v, firstLabel);
}

// In the first case a false a jumps to 101, around the test of b; only when both hold is 7
// reached. With an assigned constant the comparison is worked out at once: x = 1 makes "1 != 0"
// true and leaves a plain jump, while "1 == 0" leaves just the store. A conditional value puts its
// false arm first: c jumps to 101 for a, otherwise b is stored and 102 is the common end.
TEST_F(StmtLowerTest, StatementsLowerToSimpleStatements)
{
    const struct {
        const char *in, *out;
        uint32_t flag;
    } cases[] = {
        // Branches on "&&" and "||" jump around and through.
        {"$ && _a _b 7", "$`b !`b _a`i 101`i\n$`i _b`i 7`i\n:U`i 101`i\n", 0},
        {"$ || _a _b 7", "$`i _a`i 7`i\n$`i _b`i 7`i\n", 0},
        {"$ ; = _x 1 _a 7", "=`i _x`i 1`i\n$`i _a`i 7`i\n", 0},
        // An assigned constant decides the branch.
        {"$ != = _x 1 0 7", "=`i _x`i 1`i\n$U`i 7`i\n", 0},
        {"$ == = _x 0 0 7", "=`i _x`i 0`i\n$U`i 7`i\n", 0},
        {"$ == = _x 1 0 7", "=`i _x`i 1`i\n", 0},
        // Post-increments split off.
        {"= _y ++ _x 1", "=`i _y`i _x`i\n=+`i _x`i 1`i\n", 0},
        {"= _y -- _x 1", "=`i _y`i _x`i\n=+`i _x`i -1`i\n", 0},
        {"++ _x 1", "=+`i _x`i 1`i\n", 0},
        {"= _y ++ *U _pi 1", "=`i _y`i ++`i *U`i _pi`*i 1`i\n", 0},
        {"= _fy ++ _fx .1.0", "=`d _fy`d _fx`d\n=+`d _fx`d .1`d\n", 0},
        {"= _fy ++ *U _pd .1.0",
         "=`*d T1`*d _pd`*d\n=`d T2`d *U`d T1`*d\n=+`d *U`d T1`*d .1`d\n=`d _fy`d T2`d\n", 0},
        // Conditional values: the general form, and temporaries below the root.
        {"= _y ? _c : _a _b", "$`i _c`i 101`i\n=`i _y`i _b`i\n$U`i 102`i\n:U`i 101`i\n=`i _y`i _a`i\n:U`i 102`i\n", 0},
        {"= _y ? _c : ? _a : 1 2 _b",
         "$`i _c`i 101`i\n=`i _y`i _b`i\n$U`i 102`i\n:U`i 101`i\n$`i _a`i 103`i\n=`i _y`i 2`i\n$U`i 104`i\n"
         ":U`i 103`i\n=`i _y`i 1`i\n:U`i 104`i\n:U`i 102`i\n",
         0},
        {") ? _c : 1 2", "$`i _c`i 101`i\n)`i 2`i\n$U`i 102`i\n:U`i 101`i\n)`i 1`i\n:U`i 102`i\n", 0},
        {"= _y + _x ? _c : _a _b",
         "$`i _c`i 101`i\n=`i T1`i _b`i\n$U`i 102`i\n:U`i 101`i\n=`i T1`i _a`i\n:U`i 102`i\n=`i _y`i +`i T1`i _x`i\n",
         0},
        {"= _x && _a _b", "=`i _x`i 0`i\n$`b !`b _a`i 101`i\n$`b !`b _b`i 101`i\n=`i _x`i 1`i\n:U`i 101`i\n", 0},
        {"= _x || _x _b",
         "$`i _x`i 101`i\n$`i _b`i 101`i\n=`i _x`i 0`i\n$U`i 102`i\n:U`i 101`i\n=`i _x`i 1`i\n:U`i 102`i\n", 0},
        // A returned truth value: branches returning 0 and 1.
        {") && _a _b",
         "$`b !`b _a`i 101`i\n$`i _b`i 102`i\n:U`i 101`i\n)`i 0`b\n$U`i 103`i\n:U`i 102`i\n)`i 1`b\n:U`i 103`i\n", 0},
        {") < _a _b", "$`b <`b _a`i _b`i 101`i\n)`i 0`b\n$U`i 102`i\n:U`i 101`i\n)`i 1`b\n:U`i 102`i\n", 0},
        // Statements whose value is unused.
        {"&& _a = _x 1", "$`b !`b _a`i 101`i\n=`i _x`i 1`i\n:U`i 101`i\n", 0},
        {"|| _a = _x 1", "$`i _a`i 101`i\n=`i _x`i 1`i\n:U`i 101`i\n", 0},
        {"? _c : = _x 1 = _y 2",
         "$`b !`b _c`i 101`i\n=`i _x`i 1`i\n$U`i 102`i\n:U`i 101`i\n=`i _y`i 2`i\n:U`i 102`i\n", 0},
        {", = _x 1 = _y 2", "=`i _x`i 1`i\n=`i _y`i 2`i\n", 0},
        {"+ = _x 1 _b", "=`i _x`i 1`i\n", 1},
        // Nothing of effect.
        {"+ _a _b", "", 1},
        {"*U _pi", "", 1},
        {"_a", "", 1},
        // A volatile read is copied: no rule takes a bare value.
        {"*U _pv", "=`Vuc T1`Vuc *U`Vuc _pv`*Vuc\n", 0},
    };
    for (const auto &c : cases) {
        // 9 is neither of the expected results, so it cannot pass for one.
        uint32_t flag = 9;
        EXPECT_EQ(slLower(readTree(c.in), &flag), c.out) << c.in;
        EXPECT_EQ(flag, c.flag) << c.in;
    }
    // Three cases let an assigned constant decide the branch, yet one message is expected for the
    // whole table.
    EXPECT_EQ(cg_count("constant conditional branch"), 1) << (cg_lines.empty() ? "" : cg_lines[0]);
}

TEST_F(StmtLowerTest, FormsThatDependOnTheOperands)
{
    uint32_t flag = 9;
    // A tagged statement (a return's store, whose area may hold the
    // variable stepped) keeps the old value in a temporary, floating or
    // integer, at its top or in an index.
    trees_node_t *tp = readTree("= _fy ++ _fx .1.0");
    // Untagged, the same text gives two statements with the store to fy first. The tag moves that
    // store behind the step, so the old value must wait in T1.
    tp->t_flag |= NODE_TAGGED;
    EXPECT_EQ(slLower(tp, &flag), "=`d T1`d _fx`d\n=+`d _fx`d .1`d\n=`d _fy`d T1`d\n");
    tp = readTree("= _y ++ _x 1");
    tp->t_flag |= NODE_TAGGED;
    EXPECT_EQ(slLower(tp, &flag), "=`i T1`i _x`i\n=+`i _x`i 1`i\n=`i _y`i T1`i\n");

    // The short form assigns b before the test: only where that is unseen.
    const char *shortForm = "=`i _y`i _b`i\n$`b !`b _c`i 101`i\n=`i _y`i _a`i\n:U`i 101`i\n";
    // This space is what selects the short form, and it stays set for the next check too. There b
    // is stored first; a zero c jumps to 101 and leaves it, any other c lets a overwrite it. One
    // label does instead of two.
    symLookup("_y")->s_space = sym_nullspace;
    EXPECT_EQ(slLower(readTree("= _y ? _c : _a _b"), &flag), shortForm);
    // ... and not when the condition reads y, which b would already have overwritten.
    EXPECT_EQ(slLower(readTree("= _y ? _y : _a _b"), &flag),
              "$`i _y`i 101`i\n=`i _y`i _b`i\n$U`i 102`i\n:U`i 101`i\n=`i _y`i _a`i\n:U`i 102`i\n");
    EXPECT_TRUE(cg_lines.empty()) << cg_lines[0];
}

TEST_F(StmtLowerTest, ReturnedLogicalValueEndsAtItsLabel)
{
    // Reached below a return whose value is no truth value of its own.
    vec_t *v = vec_new();
    // Taken by hand because this test calls the lowering directly and not through slLower.
    const uint32_t firstLabel = symNewLabel() + 1;
    trees_node_t *ret = readTree(") || _a _b");
    // The closing label is returned and not appended, so the caller has to add it, or the jump to
    // 102 would have no target in v. The returned constants print as `i here, where the table's
    // returned truth values print as `b.
    trees_node_t *last = nodeLowerCondExpr(v, ret, false, false, true);
    ASSERT_EQ(last->t_op, LABEL);
    vec_add(v, last);
    EXPECT_EQ(slPrint(v, firstLabel),
              "$`i _a`i 101`i\n$`i _b`i 101`i\n)`i 0`i\n$U`i 102`i\n:U`i 101`i\n)`i 1`i\n:U`i 102`i\n");
}

TEST_F(StmtLowerTest, ConstantConditionWarnsUnlessPropagated)
{
    uint32_t flag = 9;
    trees_node_t *tp = readTree("$ != = _x 0 0 7");
    // The path runs from the branch to "!=", to the assignment, to its constant 0. The flag on
    // that constant is what keeps the message away; 0 != 0 is false either way, so the branch goes
    // and the store stays.
    tp->t_left->t_left->t_right->t_flag |= NODE_PROPAGATED;
    EXPECT_EQ(slLower(tp, &flag), "=`i _x`i 0`i\n");
    EXPECT_TRUE(cg_lines.empty()) << cg_lines[0];
    // The same text without the flag gives the same code, now with one message.
    EXPECT_EQ(slLower(readTree("$ != = _x 0 0 7"), &flag), "=`i _x`i 0`i\n");
    ASSERT_EQ(cg_lines.size(), 1u);
    // The catalogue text ends with a blank.
    EXPECT_NE(cg_lines[0].find("possible use of \"=\" instead of \"==\" "), std::string::npos) << cg_lines[0];
}

TEST_F(StmtLowerTest, VolatileReadsStayAndSwitchesJump)
{
    uint32_t flag = 9;
    slRecords("[v _vr `Vi 0 e ]\n");
    EXPECT_EQ(slLower(readTree("_vr"), &flag), "=`Vi T1`Vi _vr`Vi\n");
    EXPECT_EQ(flag, 0u);
    // The volatile read survives in a temporary, while the sum and b are dropped, hence the flag
    // of 1 where the bare read gave 0.
    EXPECT_EQ(slLower(readTree("+ _vr _b"), &flag), "=`Vi T1`Vi _vr`Vi\n");
    EXPECT_EQ(flag, 1u);
    // The store becomes a statement of its own and a plain jump to 7 takes the place of the switch
    // operator.
    EXPECT_EQ(slLower(readTree("[\\ = _x 1 7"), &flag), "=`i _x`i 1`i\n$U`i 7`i\n");
}

TEST_F(StmtLowerTest, CommentGoesToTheFirstNewStatement)
{
    vec_t *v = vec_new();
    trees_node_t *tp = readTree("= _y ++ _x 1");
    tp->t_comment = "y = x++;";
    nodeExpandStmt(tp, v);
    ASSERT_EQ(vec_size(v), 2u);
    EXPECT_STREQ(static_cast<trees_node_t *>(vec_elementAt(v, 0))->t_comment, "y = x++;");
    EXPECT_EQ(static_cast<trees_node_t *>(vec_elementAt(v, 1))->t_comment, nullptr);
    // Nothing made: the comment stays with the last statement there is.
    tp = readTree("+ _a _b");
    tp->t_comment = "a + b;";
    EXPECT_EQ(nodeExpandStmt(tp, v), 1u);
    // The size is still 2, so the comment checked next landed on x's step from the first
    // expansion, which had none until now.
    ASSERT_EQ(vec_size(v), 2u);
    EXPECT_STREQ(static_cast<trees_node_t *>(vec_elementAt(v, 1))->t_comment, "a + b;");
    // Called for its cleanup; the text is not used.
    slPrint(v, 0);
}

TEST_F(StmtLowerTest, ArgumentAssignmentsGoLastInRegisterOrder)
{
    trees_node_t *call = readTree("_f");
    call->t_args = vec_new();
    trees_node_t *r2 = readTree("= _x _a"), *r1 = readTree("= _y _b"), *plain = readTree("= _c 1");
    // Registers 2 and 1 are added to the arguments in that order, so finding 1 before 2 afterwards
    // shows they were sorted.
    r2->t_left->t_op = REG;
    r2->t_left->t_val = 2;
    r1->t_left->t_op = REG;
    r1->t_left->t_val = 1;
    trees_node_t *keep = readTree("+ _a _b");
    for (trees_node_t *a : {readTree("_a"), r2, keep, r1, plain})
        vec_add(call->t_args, a);
    stmt_lower_ctx_t ctx{nullptr, 0, 0};
    // Five arguments become four: the bare _a has no effect and goes. The sum keeps its place at
    // the front, and the plain assignment, though added last, comes before both register
    // assignments.
    EXPECT_EQ(nodeLowerPostOps(&ctx, call, false, false, true), call);
    ASSERT_EQ(vec_size(call->t_args), 4u);
    EXPECT_EQ(vec_elementAt(call->t_args, 0), keep);
    EXPECT_EQ(vec_elementAt(call->t_args, 1), plain);
    EXPECT_EQ(vec_elementAt(call->t_args, 2), r1);
    EXPECT_EQ(vec_elementAt(call->t_args, 3), r2);
    EXPECT_TRUE(call->t_flag & NODE_ARGSORDERED);
    // Once ordered, a later walk leaves the vector alone.
    vec_add(call->t_args, readTree("_b"));
    // The added _b is as bare as the _a removed before, but NODE_ARGSORDERED is set now, so it
    // stays and the count is 5.
    nodeLowerPostOps(&ctx, call, false, false, true);
    EXPECT_EQ(vec_size(call->t_args), 5u);
    nodeFreeTree(call);
}

} // namespace
