// Expression values: folding of constants, operator nodes of relocatable
// values, simplification, copies and comparisons, temporary labels.
#include "asexpr.h"
#include "asm_fixture.h"

namespace {

// Builds expression values, folds or simplifies them, and checks the root's v_rtype together with
// v_offs, v_sym or its child nodes. OBJ_CMPLX_END marks a value that is wholly constant and held
// in v_offs; other types keep a symbol or an operator tree. SetUp clears the expression state
// before the symbol table is set up and x is entered without a value, so expr_name(x) stays
// relocatable until a test gives x one. The temporary label test works differently, replaying a
// recorded sequence of definitions.
class ExprTest : public AsmTest {
protected:
    void SetUp() override
    {
        AsmTest::SetUp();
        expr_reset();
        sym_init();
        x = sym_lookup("x");
    }
    // Takes the state down in reverse order, with the expression state going while the base
    // fixture is still up.
    void TearDown() override
    {
        expr_reset();
        AsmTest::TearDown();
    }
    // expr_unary rewrites its operand in place; v is a by-value copy, so the caller's root value
    // stays as it was.
    as_value_t unary(unsigned op, as_value_t v)
    {
        expr_unary(op, &v);
        return v;
    }
    // The result is left in the left operand, which is why l is returned and r is dropped.
    as_value_t binary(unsigned op, as_value_t l, as_value_t r)
    {
        expr_binary(op, &l, &r);
        return l;
    }
    as_symbol_t *x = nullptr;
};

} // namespace

TEST_F(ExprTest, ConstantsFold)
{
    // The initialisers do all the folding before the loop starts, so the message check at the end
    // covers every row. Float24 rounds before dropping the low byte: 0x3F7FFFC0 + 0x80 =
    // 0x3F800040, which gives 0x3F8000. Shift counts wrap at 64 (1 shl 65 is 2), while rotates
    // work on 32 bits, so rol 33 equals rol 1. Division truncates towards zero, and min / -1 must
    // not reach the plain C++ division, which overflows.
    struct {
        const char *what;
        as_value_t v;
        int64_t want;
    } cases[] = {
        {"high 0x1234", unary(EXPR_HIGH, expr_const(0x1234)), 0x12},
        {"low 0x1234", unary(EXPR_LOW, expr_const(0x1234)), 0x34},
        {"highword 0x12345678", unary(EXPR_HIGHWORD, expr_const(0x12345678)), 0x1234},
        {"-5", unary(EXPR_MINUS, expr_const(5)), -5},
        {"~0", unary(EXPR_NOT, expr_const(0)), -1},
        {"abs -7", unary(EXPR_ABS, expr_const(-7)), 7},
        {"abs of the most negative", unary(EXPR_ABS, expr_const(INT64_MIN)), INT64_MIN},
        {"float24 1.0", unary(EXPR_FLOAT24, expr_const(0x3F800000)), 0x3F8000},
        {"float24 carrying into the exponent", unary(EXPR_FLOAT24, expr_const(0x3F7FFFC0)), 0x3F8000},
        {"float24 -1.0", unary(EXPR_FLOAT24, expr_const(0xBF800000)), 0xBF8000},
        {"float24 0", unary(EXPR_FLOAT24, expr_const(0x7F)), 0},
        {"normalize32 1", unary(EXPR_NORMALIZE32, expr_const(1)), 0},
        {"normalize32 -0.0", unary(EXPR_NORMALIZE32, expr_const(0x80000000)), 0},
        {"normalize32 1.0", unary(EXPR_NORMALIZE32, expr_const(0x3F800000)), 0x3F800000},
        {"3 lt 5", binary(EXPR_LT, expr_const(3), expr_const(5)), 1},
        {"3 ge 5", binary(EXPR_GE, expr_const(3), expr_const(5)), 0},
        {"-7 / 2", binary(EXPR_DIV, expr_const(-7), expr_const(2)), -3},
        {"-7 mod 2", binary(EXPR_MOD, expr_const(-7), expr_const(2)), -1},
        {"-8 shr 1", binary(EXPR_SHR, expr_const(-8), expr_const(1)), -4},
        {"1 shl 65", binary(EXPR_SHL, expr_const(1), expr_const(65)), 2},
        {"6 ^ 3", binary(EXPR_XOR, expr_const(6), expr_const(3)), 5},
        {"0x80000001 rol 1", binary(EXPR_ROL, expr_const(0x80000001), expr_const(1)), 3},
        {"0x80000001 rol 33", binary(EXPR_ROL, expr_const(0x80000001), expr_const(33)), 3},
        {"1 ror 1", binary(EXPR_ROR, expr_const(1), expr_const(1)), 0x80000000},
        {"0x12345678 ror 0", binary(EXPR_ROR, expr_const(0x12345678), expr_const(0)), 0x12345678},
        {"min / -1", binary(EXPR_DIV, expr_const(INT64_MIN), expr_const(-1)), INT64_MIN},
    };
    for (const auto &c : cases) {
        // The type is checked as well because a relocatable value also carries a v_offs, so a
        // matching number alone would not prove folding.
        EXPECT_EQ(c.v.v_rtype, OBJ_CMPLX_END) << c.what;
        EXPECT_EQ(c.v.v_offs, c.want) << c.what;
    }
    EXPECT_TRUE(asm_messages.empty()) << all_messages();
}

TEST_F(ExprTest, DivisionByZero)
{
    // A zero divisor leaves the left operand as the result, for both division and modulo, along
    // with message 743.
    EXPECT_EQ(binary(EXPR_DIV, expr_const(5), expr_const(0)).v_offs, 5);
    EXPECT_EQ(count(743), 1);
    asm_messages.clear();
    alert_reset(); // once per line and file
    // The capture is installed again after alert_reset so that the second 743 is recorded in
    // asm_messages.
    set_alert_output(asm_capture);
    EXPECT_EQ(binary(EXPR_MOD, expr_const(5), expr_const(0)).v_offs, 5);
    EXPECT_EQ(count(743), 1);
}

TEST_F(ExprTest, RelocatableValues)
{
    as_value_t v = unary(EXPR_HIGH, expr_name(x));
    EXPECT_EQ(v.v_rtype, OBJ_CMPLX_HI);
    ASSERT_NE(v.v_left, nullptr);
    EXPECT_EQ(v.v_left->v_rtype, OBJ_CMPLX_NAME);
    EXPECT_EQ(v.v_left->v_sym, x);

    // The same symbol on both sides cancels out, leaving the difference of the offsets, here 0.
    v = binary(EXPR_MINUS, expr_name(x), expr_name(x));
    EXPECT_EQ(v.v_rtype, OBJ_CMPLX_END);
    EXPECT_EQ(v.v_offs, 0);
    v = binary(EXPR_MINUS, expr_name(x), expr_const(1));
    EXPECT_EQ(v.v_rtype, OBJ_CMPLX_NAME);
    EXPECT_EQ(v.v_offs, -1);
    // A constant can be absorbed into a name's offset, but a negated name cannot be written as
    // name plus offset, so this order needs a real SUB node.
    v = binary(EXPR_MINUS, expr_const(1), expr_name(x));
    EXPECT_EQ(v.v_rtype, OBJ_CMPLX_SUB);
    EXPECT_EQ(v.v_left->v_offs, 1);
    EXPECT_EQ(v.v_right->v_sym, x);

    v = binary(EXPR_PLUS, expr_const(3), expr_name(x));
    EXPECT_EQ(v.v_rtype, OBJ_CMPLX_NAME);
    EXPECT_EQ(v.v_offs, 3);
    v = binary(EXPR_MUL, expr_name(x), expr_const(2));
    EXPECT_EQ(v.v_rtype, OBJ_CMPLX_MUL);
    // There is no separate node type expected for the high word: it becomes a shift right by 16.
    v = unary(EXPR_HIGHWORD, expr_name(x));
    EXPECT_EQ(v.v_rtype, OBJ_CMPLX_SHR);
    EXPECT_EQ(v.v_right->v_offs, 16);
    v = unary(EXPR_SEG, expr_name(x));
    EXPECT_EQ(v.v_rtype, OBJ_CMPLX_RSNAME);
    EXPECT_TRUE(asm_messages.empty());

    // Comparisons and rotates need constant operands. Clearing the messages on each pass makes the
    // count apply to one operator.
    for (unsigned op : {EXPR_LT, EXPR_EQ, EXPR_ROL}) {
        asm_messages.clear();
        v = binary(op, expr_name(x), expr_const(5));
        EXPECT_EQ(count(846), 1) << op;
    }
    asm_messages.clear();
    v = unary(EXPR_FLOAT24, expr_name(x));
    EXPECT_EQ(count(786), 1);
    v = unary(EXPR_NORMALIZE32, expr_name(x));
    EXPECT_EQ(count(1494), 1);
    EXPECT_EQ(v.v_rtype, OBJ_CMPLX_NAME);
}

TEST_F(ExprTest, SimplifyOnceSymbolsAreDefined)
{
    // A label in a psect, and an EQU symbol of the label plus 2.
    as_symbol_t *text = sym_lookup("text", AS_SYM_PSECT);
    as_symbol_t *lab = sym_lookup("lab");
    // Giving the label a psect-relative value and clearing AS_SYM_UNDEF stands in for what meeting
    // it in the source would do.
    lab->s_value = expr_psect(text, 0x10);
    lab->s_flags &= ~AS_SYM_UNDEF;
    as_symbol_t *equ = sym_lookup("two");
    equ->s_value = binary(EXPR_PLUS, expr_name(lab), expr_const(2));
    equ->s_flags = AS_SYM_EQU;
    as_value_t v = expr_name(equ);
    expr_simplify(&v);
    // The EQU symbol is replaced by its own value, lab + 2, but the walk stops at lab because a
    // label's address is not a constant.
    EXPECT_EQ(v.v_rtype, OBJ_CMPLX_NAME);
    EXPECT_EQ(v.v_sym, lab);
    EXPECT_EQ(v.v_offs, 2);
    expr_simplify(&v); // the label stays a reference by name
    EXPECT_EQ(v.v_sym, lab);

    // Once x is a constant, trees over it fold.
    as_value_t t = binary(EXPR_MUL, expr_name(x), expr_const(3));
    t = binary(EXPR_PLUS, t, expr_const(1));
    as_value_t hi = unary(EXPR_HIGH, expr_name(x));
    as_value_t sub = binary(EXPR_MINUS, expr_const(0x100), expr_name(x));
    // All these trees are built while x has no value, so any folding after this point is the work
    // of expr_simplify.
    as_value_t undefined = expr_name(x);
    expr_simplify(&undefined);
    EXPECT_EQ(undefined.v_rtype, OBJ_CMPLX_NAME);
    x->s_value = expr_const(0x1234);
    x->s_flags = AS_SYM_EQU;
    expr_simplify(&t);
    EXPECT_EQ(t.v_rtype, OBJ_CMPLX_END);
    // 0x1234 * 3 + 1 is 0x369D, which needs both the inner MUL and the outer offset to be folded.
    EXPECT_EQ(t.v_offs, 0x1234 * 3 + 1);
    expr_simplify(&hi);
    EXPECT_EQ(hi.v_offs, 0x12);
    expr_simplify(&sub);
    EXPECT_EQ(sub.v_rtype, OBJ_CMPLX_END);
    EXPECT_EQ(sub.v_offs, 0x100 - 0x1234);

    // defined(name) is known once the name is.
    as_value_t d{};
    d.v_rtype = OBJ_CMPLX_DEFD;
    d.v_string = "nosuch";
    expr_simplify(&d);
    // An unknown name leaves the node as it is instead of folding to 0.
    EXPECT_EQ(d.v_rtype, OBJ_CMPLX_DEFD);
    d.v_string = "lab";
    expr_simplify(&d);
    EXPECT_EQ(d.v_rtype, OBJ_CMPLX_END);
    EXPECT_EQ(d.v_offs, 1);
}

TEST_F(ExprTest, CopiesAndComparisons)
{
    as_symbol_t *y = sym_lookup("y");
    as_value_t a = binary(EXPR_MUL, binary(EXPR_MINUS, expr_const(1), expr_name(x)), expr_name(y));
    as_value_t b{};
    expr_copy(&b, &a);
    // The copy must own its child nodes, otherwise the change to b further down would alter a as
    // well.
    EXPECT_NE(b.v_left, a.v_left);
    EXPECT_NE(b.v_right, a.v_right);
    EXPECT_TRUE(expr_equal(&a, &b));
    // Turns b from (1 - x) * y into (1 - y) * y, a difference two levels down, so the comparison
    // has to descend the whole tree.
    b.v_left->v_right->v_sym = y;
    EXPECT_FALSE(expr_equal(&a, &b));
    as_value_t c1 = expr_const(4), c2 = binary(EXPR_PLUS, expr_const(1), expr_const(3));
    EXPECT_TRUE(expr_equal(&c1, &c2));
    as_value_t p1 = expr_psect(x, 0), p2 = expr_psect(x, 0);
    EXPECT_FALSE(expr_equal(&p1, &p2)); // psect-relative values never compare equal

    as_value_t bad{};
    bad.v_rtype = 99;
    as_value_t out{};
    expr_copy(&out, &bad);
    EXPECT_EQ(count(787), 1);
    EXPECT_NE(all_messages().find("of 99 in copyexpr"), std::string::npos);
}

TEST_F(ExprTest, TemporaryLabels)
{
    as_symbol_t *text = sym_lookup("text", AS_SYM_PSECT);
    // Label values are n_addr divided by p_delta, so address 0x30 gives offset 0x18.
    text->s_psect.p_delta = 2;
    as_node_t n1{}, n2{}, n3{};
    for (as_node_t *n : {&n1, &n2, &n3})
        n->n_psect = text;
    n1.n_addr = 0x10;
    n2.n_addr = 0x20;
    n3.n_addr = 0x30;
    tlab_init();
    tlab_define(1, &n1);
    tlab_define(2, &n2);
    tlab_define(1, &n3);
    // The first pass has recorded 1, 2, 1 in order; this rewinds to the start so that a second
    // pass can replay the same sequence.
    tlab_reset();
    // Between the first 1 and the 2.
    tlab_define(1, &n1);
    as_value_t f = tlab_lookup(1, TK_TLABF), b = tlab_lookup(1, TK_TLABB);
    EXPECT_EQ(f.v_rtype, OBJ_CMPLX_PSECT);
    EXPECT_EQ(f.v_sym, text);
    EXPECT_EQ(f.v_offs, 0x30 / 2);
    EXPECT_EQ(b.v_offs, 0x10 / 2);
    EXPECT_TRUE(asm_messages.empty());
    // Label 2 is recorded but not yet passed in the replay, so looking backward fails with 803 and
    // gives the constant 0xFFFF.
    as_value_t miss = tlab_lookup(2, TK_TLABB);
    EXPECT_EQ(count(803), 1);
    EXPECT_EQ(miss.v_rtype, OBJ_CMPLX_END);
    EXPECT_EQ(miss.v_offs, 0xFFFF);
    // The replay expects label 2 next, so defining 3 here is reported as a mismatch.
    tlab_define(3, &n2); // another pass meets something else here
    EXPECT_EQ(count(840), 1);
}
