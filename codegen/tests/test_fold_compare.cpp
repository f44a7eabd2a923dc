// Folding of comparisons and logical operators: the comparison stage and
// the dispatch cases, on nodes whose operands are already simplified.
#include <cmath>
#include <string>
#include <vector>

#include "cg_fixture.h"
#include "cg_settings.h"
#include "cg_target.h"
#include "fold.h"
#include "lex.h"
#include "sym.h"
#include "trees.h"
#include "trees_fold.h"
#include "trees_walk.h"

namespace {

constexpr int8_t CMP_PLAIN = 1, CMP_OPT = 9;

class FoldCompareTest : public CodegenTest {
protected:
    void SetUp() override
    {
        CodegenTest::SetUp();
        rewriteTestStart({{"ch", "uc"}, {"sc", "c"}, {"un", "ui"}, {"xa", "i"}, {"yb", "i"}, {"bt", "b"}, {"vo", "Vi"},
                          {"pt", "*i"}, {"fn", "(i"}});
    }
    // The stage, then the dispatch when the stage left the node in place.
    static trees_node_t *fold(trees_node_t *tp)
    {
        trees_node_t *r = foldCompareStage(tp);
        return r == tp ? foldLogicalCase(r) : r;
    }
    static trees_node_t *input(const char *text) { return nodeQuickFoldTree(readTree(text)); }
    static std::string text(trees_node_t *tp) { return treePrefixText(tp); }
};

struct CompareRow {
    int8_t opt;
    const char *in, *out;
    const char *immediate; // message numbers reported at once, "" for none
    uint32_t deferred;
};

void expectCompareMessages(const char *in, const char *immediate)
{
    std::string got;
    for (const char *n : {"750", "754", "765", "766"})
        if (cg_count(n))
            got += got.empty() ? n : std::string(" ") + n;
    EXPECT_EQ(got, immediate) << in;
}

const CompareRow compareRows[] = {
    // a byte widened to int
    {CMP_OPT, "== -> ch `i 300", "0`b", "766", 764},
    {CMP_OPT, "< -> ch `i 300", "1`b", "766", 764},
    {CMP_OPT, "> 300 -> ch `i", "1`b", "766", 764},
    {CMP_OPT, "== -> ch `i 200", "==`b ch`uc 200`uc", "", 0},
    {CMP_PLAIN, "== -> ch `i 200", "==`b ch`uc 200`uc", "", 0},
    {CMP_PLAIN, "== -> ch `i 300", ";`b ->`i ch`uc `i`i 0`b", "", 764},
    // unsigned
    {CMP_PLAIN, ">= un -> 0 `ui", "1`b", "", 765},
    {CMP_PLAIN, "< un -> 0 `ui", "0`b", "", 765},
    {CMP_PLAIN, ">= un 0", "1`b", "", 0}, // operand types differ
    {CMP_PLAIN, "> un -> 0 `ui", "!=`b un`ui 0`ui", "", 0},
    {CMP_PLAIN, "<= un -> 0 `ui", "==`b un`ui 0`ui", "", 0},
    {CMP_PLAIN, "< un -> 1 `ui", "==`b un`ui 0`ui", "", 0},
    {CMP_PLAIN, ">= -> 65535 `ui un", "1`b", "", 765},
    {CMP_PLAIN, ">= -> 65534 `ui un", "!=`b un`ui 65535`ui", "", 0},
    {CMP_PLAIN, "< un -> 65535 `ui", "!=`b un`ui 65535`ui", "", 0},
    {CMP_PLAIN, "<= un -> 65535 `ui", "1`b", "", 765},
    {CMP_PLAIN, "<= un -> 7 `ui", "<`b un`ui 8`ui", "", 0},
    // a signed char compared in one byte
    {CMP_PLAIN, "> sc -> 127 `c", "0`b", "", 766},
    {CMP_PLAIN, "<= sc -> -128 `c", "==`b sc`c -128`c", "", 0},
    {CMP_PLAIN, "< -> 126 `c sc", "==`b sc`c 127`c", "", 0},
    {CMP_PLAIN, "< -> 127 `c sc", "0`b", "", 765},
    {CMP_PLAIN, "< -> 5 `c sc", ">=`b sc`c 6`c", "", 0},
    {CMP_PLAIN, "> sc -> 5 `c", ">=`b sc`c 6`c", "", 0},
    {CMP_PLAIN, ">= sc -> -128 `c", "1`b", "", 766},
    {CMP_PLAIN, ">= -> 5 `c sc", "<`b sc`c 6`c", "", 0},
    // widened further than either side needs
    {CMP_PLAIN, "< -> ch `i -> ch `i", "<`b ->`uc ch`uc `uc`uc ->`uc ch`uc `uc`uc", "", 0},
    {CMP_PLAIN, "< -> -> sc `i `ui -> 5 `ui", "<`b ->`uc sc`c `uc`uc 5`uc", "", 0},
    // two variables: only "<" and ">=" remain
    {CMP_PLAIN, "> xa yb", "<`b yb`i xa`i", "", 0},
    {CMP_PLAIN, "<= xa yb", ">=`b yb`i xa`i", "", 0},
    {CMP_PLAIN, "< xa yb", "<`b xa`i yb`i", "", 0},
    // bits
    {CMP_PLAIN, "== bt -> 1 `b", "bt`b", "", 0},
    {CMP_PLAIN, "!= bt -> 1 `b", "!`b bt`b", "", 0},
    {CMP_PLAIN, "== bt -> 0 `b", "!`b bt`b", "", 0},
    {CMP_PLAIN, "== -> bt `i 2", ";`b ->`i bt`b `i`i 0`b", "", 764},
    {CMP_PLAIN, "< bt -> 1 `b", "!=`b bt`b 1`b", "", 0}, // a bit ordered is 0 or 1
    {CMP_PLAIN, ">= bt -> 1 `b", "==`b bt`b 1`b", "", 0},
    {CMP_PLAIN, ">= bt -> 0 `b", "1`b", "", 765},
    {CMP_PLAIN, "< -> bt `c -> 1 `c", "!=`b bt`b 1`b", "", 0},
    {CMP_PLAIN, "== & xa 8 8", "!=`b &`i xa`i 8`i 0`i", "", 0},
    {CMP_PLAIN, "== & xa 6 6", "==`b &`i xa`i 6`i 6`i", "", 0},
    {CMP_PLAIN, "== ~ xa 5", "==`b xa`i -6`i", "", 0},
    {CMP_PLAIN, "== &U xa 0", "0`b", "", 0},
    {CMP_PLAIN, "!= &U xa 0", "1`b", "", 0},
    {CMP_PLAIN, "!= ++ xa 1 3", "!=`b =+`i xa`i 1`i 4`i", "", 0},
    // a widened byte plus a constant against a constant: the widened byte
    // alone, which the stage then narrows; not where the difference lies
    // outside the byte (the narrowing would decide the test), for a signed
    // byte, an unsigned sum, or a sum that may pass the int's top
    {CMP_PLAIN, "< + -> ch `i 1 7", "<`b ->`i ch`uc `i`i 6`i", "", 0},
    {CMP_PLAIN, ">= + -> ch `i 2 7", ">=`b ->`i ch`uc `i`i 5`i", "", 0},
    {CMP_PLAIN, "< + -> ch `i -3 15", "<`b ->`i ch`uc `i`i 18`i", "", 0},
    {CMP_PLAIN, "< + -> ch `i 1 256", "<`b ->`i ch`uc `i`i 255`i", "", 0},
    {CMP_PLAIN, "< + -> ch `i 1 257", "<`b +`i ->`i ch`uc `i`i 1`i 257`i", "", 0},
    {CMP_PLAIN, "< + -> ch `i 1 1", "<`b +`i ->`i ch`uc `i`i 1`i 1`i", "", 0},
    {CMP_PLAIN, "< + -> sc `i 1 7", "<`b +`i ->`i sc`c `i`i 1`i 7`i", "", 0},
    {CMP_PLAIN, "< + -> ch `ui -> 1 `ui -> 7 `ui", "<`b +`ui ->`ui ch`uc `ui`ui 1`ui 7`ui", "", 0},
    {CMP_PLAIN, "< + -> un `l -> 1 `l -> 7 `l", "<`b ->`l un`ui `l`l 6`l", "", 0},
    {CMP_PLAIN, "< + -> ch `i 32767 -> 7 `i", "<`b +`i ->`i ch`uc `i`i 32767`i 7`i", "", 0},
};

TEST_F(FoldCompareTest, ComparisonTable)
{
    for (const CompareRow &r : compareRows) {
        cg_lines.clear();
        lex_state.curline++; // one report per line
        foldPendingMsg = 0;
        optLevel = r.opt;
        trees_node_t *res = fold(input(r.in));
        EXPECT_EQ(text(res), r.out) << r.in;
        const uint32_t deferred = foldPendingMsg;
        expectFoldSettled(res, fold, r.in);
        foldPendingMsg = deferred;
        expectCompareMessages(r.in, r.immediate);
        EXPECT_EQ(foldPendingMsg, r.deferred) << r.in;
    }
}

// What the comparison rules aim at, through the whole simplifier: no "<="
// or ">" is left in an integer comparison and a constant stands on the right.
void expectCanonicalComparisons(trees_node_t *tp, const char *in)
{
    if (!tp)
        return;
    const uint32_t op = tp->t_op;
    if ((op == LT || op == LE || op == GT || op == GE) && tp->t_left && tp->t_right &&
        typeArithClass(tp->t_left->t_type) != ARITH_FLOAT) {
        EXPECT_TRUE(op != LE && op != GT) << in << " gives " << treePrefixText(tp);
        EXPECT_FALSE(nodeIsConstExpr(tp->t_left) && !nodeIsConstExpr(tp->t_right))
            << in << " gives " << treePrefixText(tp);
    }
    if (op != CONST && op != FCONST && op != ID) {
        expectCanonicalComparisons(tp->t_left, in);
        expectCanonicalComparisons(tp->t_right, in);
    }
}

TEST_F(FoldCompareTest, SimplifiedComparisonsAreCanonical)
{
    for (const CompareRow &r : compareRows) {
        optLevel = r.opt;
        expectCanonicalComparisons(nodeSimplify(readTree(r.in)), r.in);
    }
    for (const char *in : {"> xa -> 5 `i", "<= xa -> 5 `i", "> -> 5 `i xa", "<= -> 5 `i xa", "> un ch"}) {
        optLevel = CMP_PLAIN;
        expectCanonicalComparisons(nodeSimplify(readTree(in)), in);
    }
}

TEST_F(FoldCompareTest, AnUnsignedEnumerationComparedWithZeroIsNotReported)
{
    sym_type_t *e = typeNew(T_ENUM);
    e->t_size = 1;
    e->t_arith = ARITH_UNSIGNED;
    e->t_list = vec_new();
    sym_symbol_t *k = declareVar("k", "uc", 'g');
    k->s_type = e;
    trees_node_t *zero = nodeNewTypedConst(0, e);
    EXPECT_EQ(text(fold(buildtree(GE, readTree("k"), zero))).substr(0, 3), "1`b");
    EXPECT_EQ(foldPendingMsg, 0u);
}

// A field of one bit of an unsigned char.
trees_node_t *oneBitFieldOfCh()
{
    trees_node_t *f = nodeAlloc();
    f->t_op = BITFIELD;
    f->t_type = type_uchar;
    f->t_memb = makeSym("fb", "uc");
    f->t_memb->s_bitwidth = 1;
    f->t_left = readTree("ch");
    return f;
}

TEST_F(FoldCompareTest, OneBitFieldAgainstConstants)
{
    trees_node_t *eq1 = fold(buildtree(EQ, oneBitFieldOfCh(), nodeNewTypedConst(1, type_uchar)));
    EXPECT_EQ(eq1->t_op, NE);
    ASSERT_EQ(eq1->t_right->t_op, CONST);
    EXPECT_EQ(eq1->t_right->t_val, 0);
    EXPECT_EQ(eq1->t_left->t_op, BITFIELD);

    trees_node_t *eq2 = fold(buildtree(EQ, oneBitFieldOfCh(), nodeNewTypedConst(2, type_uchar)));
    EXPECT_EQ(text(eq2), "0`b");
    EXPECT_EQ(cg_count("bitfield comparison out of range"), 1);
    EXPECT_EQ(foldPendingMsg, 0u);
}

TEST_F(FoldCompareTest, LogicalOperatorsWithConstants)
{
    const struct {
        const char *in, *out;
        bool warned;
    } rows[] = {
        {"|| 1 ( fn ..", "1`b", true},
        {"&& 0 ( fn ..", "0`b", true},
        {"&& 1 ( fn ..", "(`i fn`(i ..", true},
        {"&& ( fn .. 0", ";`b (`i fn`(i .. 0`b", true},
        {"|| ( fn .. 0", "(`i fn`(i ..", true},
        {"&& xa yb", "&&`b xa`i yb`i", false},
    };
    for (const auto &r : rows) {
        cg_lines.clear();
        lex_state.curline++; // one report per line
        EXPECT_EQ(text(foldLogicalCase(readTree(r.in))), r.out) << r.in;
        EXPECT_EQ(cg_count("constant operand to || or &&"), r.warned ? 1 : 0) << r.in;
    }
    // Widened in place by a conversion of its value, an "&&" or "||" keeps
    // its width when one operand decides it: no bit is left as the operand
    // of an int operation.
    const struct {
        const char *in, *type, *out;
    } widened[] = {
        {"&& < xa yb 1", "i", "->`i <`b xa`i yb`i `i`i"},
        {"|| 0 bt", "ul", "->`ul bt`b `ul`ul"},
        {"|| 7 < xa yb", "i", "1`i"},
        {"&& < xa yb 0", "ui", ";`ui <`b xa`i yb`i 0`ui"},
        {"&& 0 < xa yb", "c", "0`c"},
    };
    for (const auto &r : widened) {
        trees_node_t *tp = readTree(r.in);
        tp->t_type = typeParse(r.type);
        EXPECT_EQ(text(foldLogicalCase(tp)), r.out) << r.in << " as " << r.type;
    }
    cg_lines.clear();
    alert_reset();
    trees_node_t *quiet = readTree("|| 1 ( fn ..");
    quiet->t_flag |= NODE_NOWARN;
    foldLogicalCase(quiet);
    EXPECT_EQ(cg_count("750"), 0);
}

TEST_F(FoldCompareTest, ConditionalOperator)
{
    const struct {
        const char *in, *out;
    } rows[] = {
        {"? < xa yb : 1 0", "->`i <`b xa`i yb`i `i`i"},
        {"? < xa yb : 0 1", "->`i >=`b xa`i yb`i `i`i"},
        {"? < xa yb : 2 0", "?`i <`b xa`i yb`i :`i 2`i 0`i"},
        {"? xa : 1 0", "?`i xa`i :`i 1`i 0`i"}, // xa itself may be 5
        {"? xa : 0 1", "->`i !`b xa`i `i`i"},
        {"? < xa yb : *U pt *U pt", "*U`i ?`*i <`b xa`i yb`i :`*i pt`*i pt`*i"},
    };
    for (const auto &r : rows)
        EXPECT_EQ(text(foldLogicalCase(readTree(r.in))), r.out) << r.in;
    // A condition that became constant only in this pass.
    for (int8_t warn : {0, -1}) {
        for (int64_t cond : {0, 1}) {
            foldPendingMsg = 0;
            warnLevel = warn;
            trees_node_t *tp = readTree("? xa : xa yb");
            nodeFree(tp->t_left);
            tp->t_left = nodeNewConst(cond);
            EXPECT_EQ(text(foldLogicalCase(tp)), cond ? "xa`i" : "yb`i");
            EXPECT_EQ(foldPendingMsg, warn < 0 ? 763u : 0u);
        }
    }
}

TEST_F(FoldCompareTest, SequencesKeepOnlyWhatHasAnEffect)
{
    const struct {
        const char *in, *out;
    } rows[] = {
        {"; + xa 1 yb", "yb`i"},
        {"; vo yb", ";`i vo`Vi yb`i"},
        {"; + vo 1 yb", ";`i +`Vi vo`Vi 1`i yb`i"},
        {"; ++ xa 1 yb", ";`i =+`i xa`i 1`i yb`i"},
        {"; -U xa ; xa yb", "yb`i"},
        {"; * ( fn .. ( fn .. yb", ";`i ;`i (`i fn`(i .. (`i fn`(i .. yb`i"},
        {"; && xa ( fn .. yb", ";`i &&`b xa`i (`i fn`(i .. yb`i"}, // the call stays conditional
        {"; && xa + yb 1 yb", "yb`i"},
    };
    for (const auto &r : rows)
        EXPECT_EQ(text(foldLogicalCase(readTree(r.in))), r.out) << r.in;
}

TEST_F(FoldCompareTest, BranchesAndBitOperators)
{
    const struct {
        const char *in, *out;
    } rows[] = {
        {"$ ; ( fn .. xa 7", ";`i (`i fn`(i .. $`i xa`i 7`i"},
        {"^ bt bt", "!=`b bt`b bt`b"},
        {"| bt bt", "||`b bt`b bt`b"},
        {"& bt bt", "&&`b bt`b bt`b"},
        {"& bt 3", "bt`b"},
        {"~ bt", "!`b bt`b"},
        {"| xa yb", "|`i xa`i yb`i"},
    };
    for (const auto &r : rows)
        EXPECT_EQ(text(foldLogicalCase(readTree(r.in))), r.out) << r.in;
}

} // namespace

// The patterns the narrow-constant rule compares.
TEST(FloatBits, TargetPatterns)
{
    const struct {
        double value;
        uint32_t size;
        int exact;
        uint64_t bits;
    } rows[] = {
        {1.0, 3, 0, 0x3F8000},
        {1.0, 4, 0, 0x3F800000},
        {-0.0, 4, 1, 0x80000000},
        {-0.0, 4, 0, 0},
        {-0.0, 3, 0, 0},
        {1e-40, 4, 1, 0},                   // exponent field 0
        {1e-40, 3, 0, 0},                   // no denormals in either format
        {-1e-40, 3, 0, 0},
        {-1e-40, 4, 0, 0},
        {std::ldexp(1.0, -126), 3, 0, 0x008000}, // the smallest normal stays
        {std::ldexp(0x7FFFC0, -149), 3, 0, 0x008000}, // a full mantissa rounds up into it
        {1.0 + 0x7F / 8388608.0, 3, 0, 0x3F8000}, // low bits round away
        {1.0 + 0x80 / 8388608.0, 3, 0, 0x3F8001}, // and up
        {2.0 - 0x80 / 8388608.0, 3, 0, 0x400000}, // a carry into the exponent
        {-2.5, 3, 0, 0xC02000},
        {3.4028234663852886e38, 3, 0, 0x7F8000}, // the largest single rounds up
        {1.0, 2, 0, 0x3F800000},
    };
    for (const auto &r : rows)
        EXPECT_EQ(floatToBits(r.value, r.size, r.exact), r.bits) << r.value << " in " << r.size;
}

// Constants below the smallest normal are a zero of their own sign.
TEST(FloatBits, FlushedBelowTheSmallestNormal)
{
    const struct {
        double value;
        uint32_t size;
        double want;
    } rows[] = {
        {1e-40, 3, 0.0},          {-1e-40, 3, -0.0},         {1e-40, 4, 0.0},
        {-1e-45, 4, -0.0},        {-0.0, 3, -0.0},           {1.17549435e-38, 4, 1.17549435e-38},
        {-2.5, 3, -2.5},          {1e-300, 4, 0.0},          {std::ldexp(0x7FFFC0, -149), 3, std::ldexp(0x7FFFC0, -149)},
        {std::ldexp(0x7FFFC0, -149), 4, 0.0},
    };
    for (const auto &r : rows) {
        const double got = floatFlushed(r.value, r.size);
        EXPECT_EQ(got, r.want) << r.value << " in " << r.size;
        EXPECT_EQ(std::signbit(got), std::signbit(r.want)) << r.value << " in " << r.size;
    }
}
