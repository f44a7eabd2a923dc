// Folding of arithmetic, bitwise, shift and assignment operators, on
// nodes whose operands are already simplified.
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

// Feeds single operators to foldArithCase and compares the prefix text of what comes back. Trees
// made by input() pass through the quick fold first, so a converted constant reaches the code
// under test as a typed constant; the smaller tests read or build their node directly. The
// variables cover a byte, an unsigned and a signed int, a bool and a function, whose call has to
// survive even when its value is not needed. The large table also counts messages, which works
// only because each row empties cg_lines and moves to a new source line.
class FoldArithTest : public CodegenTest {
protected:
    void SetUp() override
    {
        CodegenTest::SetUp();
        rewriteTestStart({{"ch", "uc"}, {"un", "ui"}, {"xa", "i"}, {"yb", "i"}, {"ab", "a"}, {"fn", "(i"}});
    }
    static trees_node_t *input(const char *text) { return nodeQuickFoldTree(readTree(text)); }
    static std::string text(trees_node_t *tp) { return treePrefixText(tp); }
};

TEST_F(FoldArithTest, ArithmeticTable)
{
    // The masks and counts follow from 16-bit arithmetic. 65528 is 65536 - 8, so multiplying by it
    // negates a shift by 3. Shifting un left by 4 and right by 6 leaves 10 bits, hence un >> 2
    // masked with 65535 >> 6 = 1023; the reverse pair is masked with 65535 >> 4 = 4095. A byte
    // divided by 300 is 0, as it can't exceed 255.
    const struct {
        // For the bool ab the outcome is judged on the whole result: ab + 3 is 3 or 4, so 1 is
        // stored; ab * 5 is nonzero exactly when ab is, so ab stays; ab >> 1 is 0 for both values.
        const char *in, *out;
        // Marks the rows with a zero divisor. Their tree comes back unfolded, so the message is
        // the only effect.
        bool divideByZero;
    } rows[] = {
        // multiplies
        {"* xa 8", "<<`i xa`i 3`c", false},
        {"* xa -8", "-U`i <<`i xa`i 3`c", false},
        {"* un -> 65528 `ui", "-U`ui <<`ui un`ui 3`uc", false},
        {"* xa 6", "*`i xa`i 6`i", false},
        // divides and remainders
        {"% un -> 16 `ui", "&`ui un`ui 15`ui", false},
        {"% xa 16", "%`i xa`i 16`i", false}, // a signed remainder keeps its sign
        {"/ xa 1", "->`i xa`i `i`i", false},
        {"/ un -> 4 `ui", ">>`ui un`ui 2`uc", false},
        {"/ xa 0", "/`i xa`i 0`i", true},
        {"% xa 0", "%`i xa`i 0`i", true},
        {"/ ch 300", "0`uc", false},
        {"=/ ch 300", "=`uc ch`uc 0`uc", false},
        {"/ -U xa 3", "/`i xa`i -3`i", false},
        {"/ -U un -> 3 `ui", "/`ui -U`ui un`ui 3`ui", false}, // -un is 65536 - un
        {"=* xa 1", "->`i xa`i `i`i", false},
        // masks
        {"& xa 0", "0`i", false},
        {"& ( fn .. 0", ";`i (`i fn`(i .. 0`i", false},
        {"=& xa 0", "=`i xa`i 0`i", false},
        {"=* xa 0", "=`i xa`i 0`i", false},
        {"& xa -1", "xa`i", false},
        {"& xa -2", "&`i xa`i -2`i", false},
        {"& ch 255", "ch`uc", false},
        {"| xa 0", "xa`i", false},
        {"^ xa 0", "xa`i", false},
        {"=| xa 0", "xa`i", false},
        {"| ch -> 255 `uc", "255`uc", false},
        {"| ( fn .. -> 65535 `i", ";`i (`i fn`(i .. -1`i", false},
        {"^ ch -> 255 `uc", "~`uc ch`uc", false},
        {"=| ch -> 255 `uc", "=`uc ch`uc 255`uc", false},
        // subtraction from all ones
        {"- 255 -> ch `i", "->`i ~`uc ch`uc `i`i", false},
        {"- -1 xa", "~`i xa`i", false},
        {"- -> 255 `ui -> ch `ui", "->`ui ~`uc ch`uc `ui`ui", false},
        // sums
        {"+ xa xa", "*`i xa`i 2`i", false},
        {"+ -U xa -U yb", "-U`i +`i xa`i yb`i", false},
        {"- xa -U yb", "+`i xa`i yb`i", false},
        {"- -U xa yb", "-U`i +`i xa`i yb`i", false},
        {"- xa + yb 3", "+`i -`i xa`i yb`i -3`i", false},
        {"- xa 5", "+`i xa`i -5`i", false},
        // (quotients: a plain variable would be read in place as a byte)
        {"- -> / xa 3 `uc -> / yb 3 `uc", "->`uc -`i /`i xa`i 3`i /`i yb`i 3`i `uc`uc", false},
        // shifts
        {"<< -> ch `i 0", "->`i ->`i ch`uc `i`i `i`i", false},
        {">> << un 4 6", "&`ui >>`ui un`ui 2`i 1023`ui", false},
        {">> << un 6 4", "&`ui <<`ui un`ui 2`i 4095`ui", false},
        {"<< ch 8", "0`uc", false},
        {"=<< ch 8", "=`uc ch`uc 0`uc", false},
        {"<< | xa 3 2", "|`i <<`i xa`i 2`i 12`i", false},
        {">> & un -> 240 `ui 4", "&`ui >>`ui un`ui 4`i 15`ui", false},
        {">> & un -> 65520 `ui 4", "&`ui >>`ui un`ui 4`i 4095`ui", false},
        {">> & xa -16 4", ">>`i xa`i 4`i", false}, // the cleared bits all fall out
        {">> xa 0", "->`i xa`i `i`i", false},
        // bool destinations
        {"=+ ab 3", "=`a ab`a 1`a", false},
        {"=* ab 5", "->`a ab`a `a`a", false},
        {"=>> ab 1", "=`a ab`a 0`a", false},
        {"=<< ab 9", "->`a ab`a `a`a", false},
        {"=| ab 4", "=`a ab`a 1`a", false},
        {"=^ ab 2", "=`a ab`a 1`a", false},
        {"=^ ab 0", "ab`a", false},
        // the truth of the whole result, not a sum of truths
        {"=+ ab xa", "=`a ab`a ->`a !=`b +`i ->`i ab`a `i`i xa`i 0`i `a`a", false},
        {"=% ab un", "=`a ab`a ->`a !=`b %`ui ->`ui ab`a `ui`ui un`ui 0`ui `a`a", false},
        {"=& ab xa", "=`a ab`a ->`a !=`b &`i ->`i ab`a `i`i xa`i 0`i `a`a", false}, // 1 & 2 is false
    };
    for (const auto &r : rows) {
        // Cleared so that the count at the end of the loop belongs to this row alone.
        cg_lines.clear();
        lex_state.curline++; // one report per line
        trees_node_t *res = foldArithCase(input(r.in));
        EXPECT_EQ(text(res), r.out) << r.in;
        // The type operand made of the old constant is still in use, so
        // that freeing the tree returns it.
        if (res->t_op == CONV && res->t_right) {
            EXPECT_TRUE(res->t_right->t_flag & NODEINUSE) << r.in;
        }
        // Comes after the text comparison, since the helper is handed both the result and the fold
        // function and may work on the tree.
        expectFoldSettled(res, foldArithCase, r.in);
        // Checked last, so the single message allowed covers the settling step as well as the fold
        // itself.
        EXPECT_EQ(cg_count("divide by zero"), r.divideByZero ? 1 : 0) << r.in;
    }
}

TEST_F(FoldArithTest, OneBitFieldAddBecomesToggle)
{
    // Bit fields are built by hand: the member symbol carries the width, and the left operand is
    // the object that holds the field.
    trees_node_t *f = nodeAlloc();
    f->t_op = BITFIELD;
    f->t_type = type_uchar;
    f->t_memb = makeSym("fb", "uc");
    f->t_memb->s_bitwidth = 1;
    f->t_left = readTree("ch");
    trees_node_t *tp = foldArithCase(buildtree(ASPLUS, f, nodeNewTypedConst(1, type_uchar)));
    // In one bit, adding 1 turns 0 into 1 and 1 into 2, which is cut to 0. That is the same as an
    // exclusive or with 1.
    EXPECT_EQ(tp->t_op, ASXOR);
    // The field node is reused in the new assignment, not copied.
    EXPECT_EQ(tp->t_left, f);
    EXPECT_EQ(tp->t_right->t_val, 1);
}

TEST_F(FoldArithTest, SizeofAZeroSizedObjectIsReported)
{
    // A variable of type "b" has size 0. The fold still yields a constant, and the message is what
    // tells the user.
    declareVar("bits", "b", 'g');
    trees_node_t *tp = foldArithCase(readTree("# bits"));
    EXPECT_EQ(tp->t_op, CONST);
    EXPECT_EQ(tp->t_val, 0);
    EXPECT_EQ(cg_count("sizeof yields 0"), 1);
    // An ordinary int gives 2, in the type "l".
    EXPECT_EQ(text(foldArithCase(readTree("# xa"))), "2`l");
}

TEST_F(FoldArithTest, LateNegatedMultiplyDoesNotCountAsAChange)
{
    // The call with 0 comes before each fold and the call with 4 reads the count afterwards, so
    // each count covers one fold only.
    treeChangeControl(0);
    optimLoopCount = 1;
    foldArithCase(readTree("* xa -8"));
    const uint32_t early = treeChangeControl(4);
    EXPECT_GT(early, 0u);
    treeChangeControl(0);
    // The same multiplication, rewritten as a negated shift by 3, counts as a change in loop 1 but
    // no longer in loop 6.
    optimLoopCount = 6;
    foldArithCase(readTree("* xa -8"));
    EXPECT_EQ(treeChangeControl(4), 0u);
}

TEST_F(FoldArithTest, StructuralOperators)
{
    EXPECT_EQ(text(foldArithCase(readTree("+U xa"))), "xa`i");
    // Between types of one size the conversion is dropped and the return takes the operand's type.
    // From a byte it has to stay, because the upper half of the int must still be filled.
    EXPECT_EQ(text(foldArithCase(readTree(") -> un `i"))), ")`ui un`ui");
    EXPECT_EQ(text(foldArithCase(readTree(") -> ch `i"))), ")`i ->`i ch`uc `i`i"); // widening stays
    trees_node_t *f = nodeAlloc();
    f->t_op = BITFIELD;
    f->t_type = type_uchar;
    f->t_memb = makeSym("whole", "uc");
    // A field of 8 bits in a "uc" covers the whole byte, so the access reduces to the variable
    // itself.
    f->t_memb->s_bitwidth = 8;
    f->t_left = readTree("ch");
    EXPECT_EQ(text(foldArithCase(f)), "ch`uc");
}

} // namespace
