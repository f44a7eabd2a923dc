// Quick folding of constants and the small rewrites: conversions, strength
// reduction, sums of terms, logical not, and the 64-bit corner cases.
#include <string>

#include "cg_fixture.h"
#include "cg_settings.h"
#include "fold.h"
#include "lex.h"
#include "sym.h"
#include "trees.h"
#include "trees_fold.h"
#include "trees_walk.h"

namespace {

// Reads small trees from prefix text, passes them to one folding or rewriting function and
// compares the result, mostly as prefix text again, with what is expected. In that text an
// operator stands before its operands and a backquote starts a node's type. The setup declares the
// ints x, y, a and b and the byte c; tests that need a long, a pointer or a bool declare it before
// reading a tree that names it. Messages gather in cg_lines, where two reports on one source line
// can collapse into one, so a test counting them per row advances lex_state.curline.
class FoldTest : public CodegenTest {
protected:
    void SetUp() override
    {
        CodegenTest::SetUp();
        rewriteTestStart({{"x", "i"}, {"y", "i"}, {"a", "i"}, {"b", "i"}, {"c", "uc"}});
    }
    static std::string text(trees_node_t *tp) { return treePrefixText(tp); }
    // Prefix text without the type suffixes.
    static std::string stripTypes(const std::string &t)
    {
        // A backquote skips ahead to the last character before the next space, and the loop's own
        // step then lands on that space, which is copied. So "+`i x`i 7`i" becomes "+ x 7" with
        // its separators intact.
        std::string out;
        for (size_t i = 0; i < t.size(); i++) {
            if (t[i] == '`')
                while (i + 1 < t.size() && t[i + 1] != ' ')
                    i++;
            else
                out += t[i];
        }
        return out;
    }
};

TEST_F(FoldTest, ConstantOperands)
{
    // The int is 16 bits wide here: 65535 is the top of "ui", so it must not compare as -1 and
    // fall below 1. A sum with one negated term turns into a subtraction, with the operands
    // swapped if the negated one came first.
    const struct {
        const char *in, *out;
    } cases[] = {
        {"-U 5", "-5`i"},
        {"+ 3 4", "7`i"},
        {"~ 0", "-1`i"},
        {"! 0", "1`b"},
        {"&& 2 0", "0`b"},
        {"<< 1 70", "0`i"},  // counts outside 0..63 give 0
        {">> -8 99", "-1`i"}, // or the sign
        {"+ x -U y", "-`i x`i y`i"},
        {"+ -U x y", "-`i y`i x`i"},
        {"< -> 1 `ui -> 2 `ui", "1`b"},
        {"< -> 65535 `ui -> 1 `ui", "0`b"}, // compared unsigned
        {"+ .1.5 .2.25", ".3.75`d"},
    };
    for (const auto &c : cases) {
        trees_node_t *tp = nodeQuickFoldTree(readTree(c.in));
        EXPECT_EQ(text(tp), c.out) << c.in;
    }
    // None of the rows may report anything, not even those with a shift count out of range.
    EXPECT_EQ(cg_lines.size(), 0u);
}

TEST_F(FoldTest, NegatedConstantConvertsWithoutOverflowWarning)
{
    trees_node_t *n = nodeQuickFoldTree(readTree("-U 5"));
    ASSERT_EQ(n->t_op, CONST);
    EXPECT_EQ(n->t_val, -5);
    // The fold marks its negative result NODE_NOWARN. Converted to "uc", -5 becomes 256 - 5 = 251,
    // and that change of value must not raise message 751.
    EXPECT_TRUE(n->t_flag & NODE_NOWARN);
    EXPECT_EQ(text(nodeQuickFoldTree(readTree("-> -U 5 `uc"))), "251`uc");
    EXPECT_EQ(cg_count("751"), 0);
}

TEST_F(FoldTest, DivisionByZeroLeavesTheValueAndReportsOnce)
{
    EXPECT_EQ(text(nodeQuickFoldTree(readTree("/ 7 0"))), "7`i");
    EXPECT_EQ(text(nodeQuickFoldTree(readTree("% 7 0"))), "7`i");
    // Both folds ran on the same source line, as lex_state.curline was not moved between them, so
    // the division and the remainder share one message.
    EXPECT_EQ(cg_count("divide by zero"), 1);
}

TEST_F(FoldTest, UnsignedShiftInASignedNodeCopiesTheByteSign)
{
    // The node is put together by hand: the left side is folded to the byte constant 128 first,
    // and only then does the shift get the signed type. The sign bit is copied within the byte, so
    // 0x80 >> 1 gives 0xC0 = 192 and not -64. The same text folded as a plain unsigned shift gives
    // 64.
    trees_node_t *tp = readTree(">> -> 128 `uc 1");
    tp->t_left = nodeQuickFoldTree(tp->t_left);
    tp->t_type = type_int;
    EXPECT_EQ(text(nodeQuickFold(nullptr, tp, false, false, true)), "192`i");
    EXPECT_EQ(text(nodeQuickFoldTree(readTree(">> -> 128 `uc 1"))), "64`uc");
}

TEST_F(FoldTest, ConversionsNarrowedIntoTheirOperands)
{
    declareVar("w", "l", 'g');
    // The symbol is declared as an int and then given the type "ux", as the array below is
    // declared as a long and then given its array type.
    declareVar("n", "i", 'g')->s_type = type_ux;
    sym_type_t *arr = typeDerive(type_long, T_ARRAY);
    typeSetDim(arr, 2);
    declareVar("arr", "l", 'g')->s_type = arr;
    const struct {
        const char *in;
        // A std::string, since the last row builds its expected text at run time from the array's
        // own type name.
        std::string out;
    } cases[] = {
        {"-> x `uc", "x`uc"},                                 // read in place
        {"-> c `i", "->`i c`uc `i`i"},                        // widening stays
        {"-> ? a : x w `uc", "?`uc a`i :`uc x`uc w`uc"},      // into both values
        {"-> << w 3 `uc", "<<`uc w`uc 3`i"},                  // onto the shifted operand
        {"-> -> c `ui `l", "->`l c`uc `l`l"},                 // a zero extension is dropped
        {"-> -> c `l `uc", "c`uc"},
        {"-> -> x `l `i", "->`i ->`l x`i `l`l `i`i"},         // a sign extension stays
        {"-> ? a : -> c `l -> n `l `uc", "?`uc a`i :`uc c`uc n`uc"},
        {"-> + x w `uc", "+`uc x`uc w`uc"},                   // onto both operands
        {"-> ~ w `i", "~`i w`i"},
        {"-> << x w `uc", "<<`uc x`uc w`l"},                  // not onto a shift count
        {"-> + ++ x 1 y `uc", "->`uc +`i ++`i x`i 1`i y`i `uc`uc"}, // side effects stay
        {"-> + x y `*i", "->`*i +`i x`i y`i `*i`*i"},         // nor to a pointer
        {"-> # w `uc", "#`uc w`l"},
        {"-> arr `l", "->`l arr`" + std::string(typeToP1(arr)) + " `l`l"},
    };
    for (const auto &c : cases) {
        trees_node_t *tp = nodeQuickFoldTree(readTree(c.in));
        EXPECT_EQ(text(tp), c.out) << c.in;
    }
    EXPECT_EQ(cg_lines.size(), 0u); // not from a version 3.2 stream
    // a constant address points at what lies there
    trees_node_t *conv = nodeAlloc();
    // Built by hand as a conversion of the constant 0x100 to a pointer to a function, with the
    // target type repeated in the right operand as a type node.
    conv->t_op = CONV;
    conv->t_type = typeParse("*(i");
    conv->t_left = nodeNewConst(0x100);
    conv->t_right = nodeNewType(conv->t_type);
    trees_node_t *k = nodeConvSimplify(conv);
    ASSERT_EQ(k->t_op, CONST);
    ASSERT_TRUE(k->t_point && k->t_point->p_sym);
    // The comparison is by address, so symAbsFunction has to return the same symbol again for the
    // same address and function type. The function type is reached through t_sub of the pointer
    // type.
    EXPECT_EQ(k->t_point->p_sym, symAbsFunction(0x100, typeUnqual(k->t_type)->t_sub));
    EXPECT_EQ(k->t_ptlevel, 0u);
    // a truth value is not a truncation: nothing moves onto the operands
    for (const char *in : {"+ x w", "<< w 3"}) {
        // The bool is one byte wide, but its value depends on all bits of the operand. With x =
        // 256 and w = 0 the sum is true, while the sum of the low bytes would be 0; likewise w =
        // 32 shifted by 3 gives 256. So the conversion must remain on top.
        trees_node_t *t = buildtree(CONV, readTree(in), nodeNewType(typeFindBasic(1, ARITH_BIT)));
        EXPECT_EQ(nodeQuickFoldTree(t)->t_op, CONV) << in;
    }
}

TEST_F(FoldTest, NarrowingInOldP1CodeWarns)
{
    declareVar("w", "l", 'g');
    declareVar("n", "i", 'g')->s_type = type_ux;
    // The warning depends on this stream version: the test before folds several of the same trees
    // without setting it and expects no messages.
    lex_state.vmajor = 3;
    lex_state.vminor = 2;
    lexSetFile("old.p1");
    const struct {
        const char *in;
        bool library;
        // One message is expected even for the sum, where the narrowing reaches both operands.
        int warnings;
    } cases[] = {
        {"-> w `uc", false, 1},
        {"-> + x w `uc", false, 1},
        {"-> ~ -> c `ui `uc", false, 1},
        {"-> ~ -> c `ux `uc", false, 0}, // an operand of type "ux"
        {"-> # w `uc", false, 0},
        {"-> x `ui", false, 0}, // no narrowing
        {"-> w `uc", true, 0},
    };
    for (const auto &c : cases) {
        cg_lines.clear();
        // Each row gets a source line of its own, so that a report from an earlier row can't
        // suppress this one.
        lex_state.curline++;
        // The first and last rows hold the same tree and differ only in this flag, which silences
        // the warning.
        lex_state.libsource = c.library;
        nodeQuickFoldTree(readTree(c.in));
        EXPECT_EQ(cg_count("conversion to shorter data type"), c.warnings) << c.in;
    }
}

TEST_F(FoldTest, SixtyFourBitCornersWrap)
{
    // Set before any tree is read, since all operands below are of the 64-bit type "o".
    longLongLevel = LONGLONG_ENABLED | LONGLONG_USED;
    // The smallest value can't be written as a negated literal, because 9223372036854775808
    // doesn't fit in the signed type. It is built as -9223372036854775807 - 1, which makes every
    // row using it depend on the negation and subtraction folding correctly too.
    const std::string minv = "- -U -> 9223372036854775807 `o -> 1 `o", maxv = "-> 9223372036854775807 `o";
    // In C++ itself the signed overflows among these rows are undefined, so the folder can't
    // simply apply the host's signed operators. Results are taken modulo 2^64: the square of 2^63
    // - 1 is 2^126 - 2^64 + 1, which leaves 1.
    const struct {
        std::string in;
        int64_t value;
    } cases[] = {
        {"/ " + minv + " -> -1 `o", INT64_MIN},
        {"% " + minv + " -> -1 `o", 0},
        {"+ " + maxv + " -> 1 `o", INT64_MIN},
        {"* " + maxv + " " + maxv, 1},
        {"-U " + minv, INT64_MIN},
        {"<< -> 1 `o -> 64 `o", 0},
        {">> " + minv + " -> 64 `o", -1},
    };
    for (const auto &c : cases) {
        trees_node_t *tp = nodeQuickFoldTree(readTree(c.in.c_str()));
        // Stops before t_val is read if the tree did not fold down to a constant, and shows what
        // was left of it.
        ASSERT_EQ(tp->t_op, CONST) << c.in << " " << text(tp);
        EXPECT_EQ(tp->t_val, c.value) << c.in;
    }
}

TEST_F(FoldTest, SumsOfTermsInCanonicalOrder)
{
    // The coefficients of x are 4 and -4, so the term disappears and y stands alone, without an
    // addition of 0.
    EXPECT_EQ(text(nodeLinearCanon(readTree("+ - * x 4 * x 4 y"))), "y`i");
    EXPECT_EQ(text(nodeLinearCanon(readTree("+ + x 3 4"))), "+`i x`i 7`i");
    EXPECT_EQ(text(nodeLinearCanon(readTree("- x x"))), "0`i");
    // Several constants folded into one, after the other terms by falling
    // coefficient; a term that cancels in the middle goes.
    EXPECT_EQ(text(nodeLinearCanon(readTree("+ + + + + * y 2 3 x 5 -U x 1"))), "+`i <<`i y`i 1`c 9`i");
}

TEST_F(FoldTest, LogicalNotInvertsComparisons)
{
    EXPECT_EQ(text(nodeNotRewrite(readTree("! < a b"))), ">=`b a`i b`i");
    EXPECT_EQ(text(nodeNotRewrite(readTree("! && a b"))), "||`b !`b a`i !`b b`i");
    // The result is a itself and not 0 or 1: for a = 5 it is 5. The rewrite therefore fits only
    // where the value is tested for truth.
    EXPECT_EQ(text(nodeNotRewrite(readTree("! ! a"))), "a`i");
}

TEST_F(FoldTest, MultiplicationOfAByteBecomesAShiftOnlyByWholeBytes)
{
    // For the byte c, 256 is a shift by 8 and is rewritten, while 4 would be a shift by 2 and
    // stays a multiplication; the int x has no such limit. Signed division can't become a shift
    // because the rounding differs: -1 / 4 is 0, but -1 >> 2 is -1.
    const struct {
        const char *in, *out;
    } cases[] = {
        {"* c 256", "<<`uc c`uc 8`c"},
        {"* c 4", "*`uc c`uc 4`i"},
        {"* x 4", "<<`i x`i 2`c"},
        {"/ x 4", "/`i x`i 4`i"}, // signed division stays
        {"% x 8", "&`i x`i 7`i"},
    };
    for (const auto &c : cases) {
        trees_node_t *tp = readTree(c.in);
        EXPECT_EQ(text(nodeStrengthReduce(tp)), c.out) << c.in;
    }
}

TEST_F(FoldTest, PreparationForTheSimplifier)
{
    declareVar("f", "d", 'g');
    // Subtraction is turned into the addition of a negated operand, so that later steps meet one
    // form of sum. An assignment that combines x with itself shrinks to x, or to storing 0 for the
    // exclusive or.
    const struct {
        const char *in, *out;
    } cases[] = {
        {"- x y", "+`i x`i -U`i y`i"},
        {"-U -U x", "x`i"},
        {"=& x x", "x`i"},
        {"=| x x", "x`i"},
        {"=^ x x", "=`i x`i 0`i"},
        {"=^ x 0", "x`i"},
        {"=^ x y", "=^`i x`i y`i"},
        {"<< x -> 3 `l", "<<`i x`i 3`c"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(text(nodePrepare(nullptr, readTree(c.in))), c.out) << c.in;
    trees_node_t *m = nodePrepare(nullptr, readTree("- x 5"));
    // The right operand is the negation and its left operand the constant 5, so the mark sits on
    // the constant below the minus.
    EXPECT_TRUE(m->t_right->t_left->t_flag & NODE_NOWARN);
}

TEST_F(FoldTest, CompoundAssignmentToABool)
{
    sym_type_t *boolType = typeFindBasic(1, ARITH_BIT); // "a", named like a variable of the fixture
    ASSERT_TRUE(boolType && isBoolType(boolType));
    declareVar("flag", "i", 'g')->s_type = boolType;
    // A pointer to the bool, for the case at the end whose destination address has a side effect.
    declareVar("pb", "i", 'g')->s_type = typeDerive(boolType, T_PTR);
    cg_curfunc = declareVar("_fn", "(i", 'g');
    // The sum is computed in int and compared with 0 before it is stored. With flag = 1 and x =
    // 255 it is 256, whose low byte is 0 although the result is true.
    const struct {
        const char *in, *out;
    } cases[] = {
        {"=+ flag x", "=`a flag`a !=`b +`i ->`i flag`a `i`i x`i 0`i"},
        {"=<< flag x", "=`a flag`a !=`b <<`i ->`i flag`a `i`i x`i 0`i"},
        {"=* flag flag", "=`a flag`a !=`b *`i ->`i flag`a `i`i ->`i flag`a `i`i 0`i"}, // a bool operand computes in int
    };
    for (const auto &c : cases)
        EXPECT_EQ(text(nodeBoolAssignOp(readTree(c.in))), c.out) << c.in;
    // the address with a side effect is taken once, into a temporary
    trees_node_t *tp = nodeBoolAssignOp(readTree("=- *U ++ pb 1 x"));
    ASSERT_EQ(tp->t_op, SEQ);
    // The temporary's name is taken from the result, as the test can't know it beforehand.
    const std::string tmp = text(tp->t_left->t_left);
    EXPECT_EQ(text(tp->t_left), "=`*a " + tmp + " ++`*a pb`*a 1`i");
    EXPECT_EQ(text(tp->t_right), "=`a *U`a " + tmp + " !=`b -`i ->`i *U`a " + tmp + " `i`i x`i 0`i");
}

TEST_F(FoldTest, ABoolsBitwiseAssignmentTakesATruthInItsByte)
{
    sym_type_t *boolType = typeFindBasic(1, ARITH_BIT);
    declareVar("flag", "i", 'g')->s_type = boolType;
    declareVar("other", "i", 'g')->s_type = boolType;
    // Combining two values that are each 0 or 1 by and, or, or exclusive or gives 0 or 1 again, so
    // the operator can stay on the byte. A plain int can't be cut down this way: x = 256 has a low
    // byte of 0, and the truth would be lost.
    const struct {
        const char *in, *out;
    } cases[] = {
        {"=& flag -> other `i", "=&`a flag`a other`a"},
        {"=^ flag -> other `i", "=^`a flag`a other`a"},
        {"=| flag -> >= x 3 `i", "=|`a flag`a ->`a >=`b x`i 3`i `a`a"},
        {"=| flag -> x `i", "=`a flag`a ->`a !=`b |`i ->`i flag`a `i`i ->`i x`i `i`i 0`i `a`a"}, // no truth: the whole value tested
    };
    for (const auto &c : cases)
        EXPECT_EQ(text(foldBoolAssign(readTree(c.in))), c.out) << c.in;
}

TEST_F(FoldTest, AConversionToABoolComparesTheWholeValueWithZero)
{
    sym_type_t *boolType = typeFindBasic(1, ARITH_BIT);
    declareVar("flag", "i", 'g')->s_type = boolType;
    declareVar("w", "l", 'g');
    declareVar("p", "*i", 'g');
    // Each input is only the operand; the loop wraps the conversion to bool around it.
    const struct {
        const char *in, *out;
    } cases[] = {
        {"w", "->`a !=`b w`l 0`l `a`a"},       // no low byte of it
        {"c", "->`a !=`b c`uc 0`uc `a`a"},     // nor a byte taken as it is
        {"p", "->`a !=`b p`*i 0`*i `a`a"},
        {"+ x y", "->`a !=`b +`i x`i y`i 0`i `a`a"},
        {"-> flag `i", "flag`a"},               // a truth value stays one
        {"< x y", "->`a <`b x`i y`i `a`a"},
        {"256", "1`a"},
    };
    for (const auto &c : cases) {
        trees_node_t *t = buildtree(CONV, readTree(c.in), nodeNewType(boolType));
        EXPECT_EQ(text(nodeConvSimplify(t)), c.out) << c.in;
    }
    // A constant made directly with the bool type follows the same rule: 0x100 becomes 1, not its
    // low byte 0.
    EXPECT_EQ(nodeNewTypedConst(0x100, boolType)->t_val, 1);
    // a byte converted to a bool is no conversion of one size to drop
    EXPECT_TRUE(nodeTruthConv(buildtree(CONV, readTree("c"), nodeNewType(boolType))));
    // An operand that is already a bool needs no test against zero, so this conversion does not
    // count as one.
    EXPECT_FALSE(nodeTruthConv(buildtree(CONV, readTree("flag"), nodeNewType(boolType))));
}

TEST_F(FoldTest, LogicalValuesBecomeBranches)
{
    cg_curfunc = declareVar("_fn", "(i", 'g');
    declareVar("v", "Vi", 'g');
    // Runs the lowering and joins the statements it appended to the list with " | ", so that a
    // whole sequence compares as one string. The node the lowering returns is not part of that
    // string and is handed back separately.
    const auto lower = [](uint32_t op, trees_node_t *d, trees_node_t *c, std::string &out) {
        vec_t *list = vec_new();
        trees_node_t *r = nodeLowerLogicalValue(op, d, c, list);
        out.clear();
        for (uint32_t i = 0; i < vec_size(list); i++)
            out += std::string(i ? " | " : "") + treePrefixText(static_cast<trees_node_t *>(vec_elementAt(list, i)));
        vec_free(list);
        return r;
    };
    // The short form stores one outcome first, then jumps past the second store as soon as an
    // operand decides. It can store twice, which a volatile destination must not see, and the
    // early store would spoil a condition such as y < 3 that still has to read y. Those cases
    // branch first and store once on each path, at the price of a second label.
    const struct {
        const char *dest, *cond;
        const char *out; // labels as L1, L2
    } cases[] = {
        {"y", "&& a b", "= y 0 | $ ! a L1 | $ ! b L1 | = y 1 | :U L1"},
        {"y", "|| a b", "= y 1 | $ a L1 | $ b L1 | = y 0 | :U L1"},
        // the condition reads the destination, or it is volatile: set last
        {"y", "&& a < y 3", "$ ! a L1 | $ ! < y 3 L1 | = y 1 | $U L2 | :U L1 | = y 0 | :U L2"},
        {"v", "|| a b", "$ a L1 | $ b L1 | = v 0 | $U L2 | :U L1 | = v 1 | :U L2"},
    };
    // labels are handed out at a fixed step
    const uint32_t probe = symNewLabel(), step = symNewLabel() - probe;
    for (const auto &c : cases) {
        std::string out;
        // Uses up one label to learn where the numbering stands; the next one handed out, by the
        // lowering, is one step further. Nothing that takes a label may come between this and the
        // call.
        const uint32_t first = symNewLabel() + step;
        trees_node_t *d = readTree(c.dest);
        // For an assignment the lowering returns the destination node itself, not a copy.
        EXPECT_EQ(lower(ASSIGN, d, readTree(c.cond), out), d);
        std::string want = c.out;
        // Replaces each placeholder by the real label number wherever it occurs. The inner loop
        // ends because the digits put in never contain an "L".
        for (const auto &[from, to] : {std::pair<std::string, uint32_t>{"L1", first}, {"L2", first + step}})
            for (size_t at; (at = want.find(from)) != std::string::npos;)
                want.replace(at, from.size(), std::to_string(to));
        EXPECT_EQ(stripTypes(out), want) << c.cond;
    }
    // a returned value: the final label takes the statement's place
    std::string out;
    const uint32_t first = symNewLabel() + step;
    trees_node_t *ret = readTree(") && a b");
    // With FORCE the statement itself is passed as the destination and its operand as the
    // condition. Each path returns its own constant, and the closing label comes back as the
    // result instead of being appended to the list.
    trees_node_t *end = lower(FORCE, ret, ret->t_left, out);
    const std::string l1 = std::to_string(first), l2 = std::to_string(first + step);
    EXPECT_EQ(stripTypes(out), "$ ! a " + l1 + " | $ ! b " + l1 + " | ) 1 | $U " + l2 + " | :U " + l1 + " | ) 0");
    EXPECT_EQ(stripTypes(treePrefixText(end)), ":U " + l2);
}

} // namespace
