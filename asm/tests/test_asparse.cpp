// The expression syntax: precedence, floating constants, primaries,
// access prefixes, syntax errors and the nesting bound.
#include <string>

#include "asexpr.h"
#include "asm_fixture.h"
#include "asparse.h"

namespace {

// Feeds one-line sources to the expression parser and checks the value tree, the messages and the
// token at which parsing stopped. Each source goes through parse, which writes it to a file of its
// own, calls parse_expression once and then reads the input to its end. The symbol table is set up
// once per test, so a symbol defined between two parse calls is seen by the later one.
class ParseTest : public AsmTest {
protected:
    void SetUp() override
    {
        AsmTest::SetUp();
        expr_reset();
        sym_init();
        started = true;
    }
    // The expression of a one-line source, and the token after it.
    int parse(const std::string &text, as_value_t *v, int *after = nullptr)
    {
        src_add_input(file("e" + std::to_string(n++) + ".s", text + "\n").c_str());
        *v = as_value_t{};
        int r = parse_expression(v);
        int t = lex_token();
        if (after)
            *after = t;
        // A negative token ends the input. Reading up to it also uses what a syntax error left on
        // the line, which the next call would otherwise get as its first tokens.
        while (t >= 0)
            t = lex_token();
        return r;
    }
    int n = 0;
};

} // namespace

TEST_F(ParseTest, ConstantExpressions)
{
    // Some rows tell two readings apart: 10-2-3 is 5 grouped from the left but 11 from the right.
    // A float stands for its 32-bit pattern, so 1.5+2 is 0x3FC00000 + 2, while -1.5 sets the sign
    // bit instead of negating the integer. The rotate works on 32 bits: the top bit of 0x80000001
    // comes round to bit 0, giving 2 + 1 = 3.
    struct {
        const char *text;
        int64_t value;
    } cases[] = {
        {"1+2*3", 9}, {"2*(1+3)", 8}, {"10-2-3", 5}, {"-5+1", -4}, {"~0 & 0xFF", 0xFF}, {"high 0x1234", 0x12},
        {"low 0x1234 + 1", 0x35}, {"1 << 4 | 1", 0x11}, {"7 mod 4 = 3", 1}, {"+3", 3}, {"'A'", 65},
        {"1.5+2", 0x3FC00002}, {"-1.5", static_cast<int64_t>(0xBFC00000u)}, {"3 lt 5", 1},
        {"0x80000001 rol 1", 3},
    };
    for (const auto &c : cases) {
        as_value_t v;
        int after = 0;
        EXPECT_EQ(parse(c.text, &v, &after), PARSE_OK) << c.text;
        EXPECT_EQ(v.v_rtype, OBJ_CMPLX_END) << c.text;
        EXPECT_EQ(v.v_offs, c.value) << c.text;
        EXPECT_EQ(after, TK_EOL) << c.text;
    }
    EXPECT_TRUE(asm_messages.empty()) << all_messages();
}

TEST_F(ParseTest, RelocatableExpressions)
{
    as_value_t v;
    ASSERT_EQ(parse("a1-b1-c1", &v), PARSE_OK);
    // (a1-b1)-c1: the left operand is the first subtraction.
    ASSERT_EQ(v.v_rtype, OBJ_CMPLX_SUB);
    EXPECT_EQ(v.v_right->v_sym, sym_find("c1"));
    ASSERT_EQ(v.v_left->v_rtype, OBJ_CMPLX_SUB);
    EXPECT_EQ(v.v_left->v_left->v_sym, sym_find("a1"));
    EXPECT_EQ(sym_find("a1")->s_uses, 1u);

    // A symbol equated to a constant is replaced by its value, so k+2 folds to 42 instead of
    // staying a sum in a tree.
    as_symbol_t *k = sym_lookup("k");
    k->s_flags = AS_SYM_EQU;
    k->s_value = expr_const(40);
    ASSERT_EQ(parse("k+2", &v), PARSE_OK);
    EXPECT_EQ(v.v_rtype, OBJ_CMPLX_END);
    EXPECT_EQ(v.v_offs, 42);

    ASSERT_EQ(parse("$", &v), PARSE_OK);
    EXPECT_EQ(v.v_rtype, OBJ_CMPLX_LOCCTR);
    EXPECT_EQ(v.v_sym, as_model.current_psect);
    // A number followed by f is a forward reference to a numeric label, and v_offs holds the
    // label's number.
    ASSERT_EQ(parse("3f", &v), PARSE_OK);
    EXPECT_EQ(v.v_rtype, OBJ_CMPLX_TFWD);
    EXPECT_EQ(v.v_offs, 3);
    ASSERT_EQ(parse("defined \"x\"", &v), PARSE_OK);
    EXPECT_EQ(v.v_rtype, OBJ_CMPLX_DEFD);
    EXPECT_STREQ(v.v_string, "x");
    EXPECT_TRUE(asm_messages.empty()) << all_messages();
}

TEST_F(ParseTest, AccessFlags)
{
    as_value_t v;
    ASSERT_EQ(parse("c:0x20", &v), PARSE_OK);
    EXPECT_EQ(v.v_flags, VALUE_ACCESS);
    ASSERT_EQ(parse("b:0x20", &v), PARSE_OK);
    EXPECT_EQ(v.v_flags, 0);
    ASSERT_EQ(parse("r1 + c:r2", &v), PARSE_OK); // joined by "+"
    EXPECT_EQ(v.v_flags, VALUE_ACCESS);
    ASSERT_EQ(parse("r1 - c:r2", &v), PARSE_OK); // dropped by "-"
    EXPECT_EQ(v.v_flags, 0);
    ASSERT_EQ(parse("r1 + c:2", &v), PARSE_OK); // a constant's flag is not joined
    EXPECT_EQ(v.v_flags, 0);
}

TEST_F(ParseTest, SyntaxErrors)
{
    struct {
        const char *text;
        int next; // the token left for the recovery
    } cases[] = {
        {"2+1.5", TK_FLOAT}, {"defined x", TK_NAME}, {"(1+2", TK_EOL}, {"1+", TK_EOL}, {"c 5", TK_INTEGER},
        {"'AB'", -2},
    };
    for (const auto &c : cases) {
        asm_messages.clear();
        as_value_t v;
        int after = 0;
        const int r = parse(c.text, &v, &after);
        // The row marked -2 is no syntax error: 'AB' parses, gives message 875 once and takes the
        // value of its first character.
        if (c.next == -2) {
            EXPECT_EQ(r, PARSE_OK);
            EXPECT_EQ(count(875), 1) << c.text;
            EXPECT_EQ(v.v_offs, 'A');
            continue;
        }
        EXPECT_EQ(r, PARSE_SYNTAX) << c.text;
        EXPECT_EQ(count(876), 1) << c.text;
        EXPECT_EQ(after, c.next) << c.text;
    }
}

TEST_F(ParseTest, NestingIsBounded)
{
    as_value_t v;
    // 5000 levels must still parse and 20000 unary minuses must not, so a change of the depth
    // limit is checked from both sides.
    EXPECT_EQ(parse(std::string(5000, '(') + "1" + std::string(5000, ')'), &v), PARSE_OK);
    EXPECT_EQ(v.v_offs, 1);
    EXPECT_EQ(parse(std::string(20000, '-') + "1", &v), PARSE_EXHAUSTED);
    EXPECT_EQ(parse(std::string(PARSE_MAX_DEPTH + 5, '(') + "1", &v), PARSE_EXHAUSTED);
    // Running out of depth is not also reported as a syntax error, even though the last source
    // never closes its parentheses.
    EXPECT_EQ(count(876), 0);
    EXPECT_NE(all_messages().find("memory exhausted"), std::string::npos);
    // The next expression is parsed afresh.
    EXPECT_EQ(parse("1", &v), PARSE_OK);
}
