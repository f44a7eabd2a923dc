// The #if expression evaluator.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "alert.h"
#include "pp_fixture.h"
#include "ppexpr.h"
#include "ppmacro.h"

namespace {

// Checks the #if evaluator by giving it one expression as the main input and comparing the 32-bit
// result, the messages issued and the place where reading stops. Nearly every case goes through
// eval(): definitions run through the text loop first, then the reader is reset and the expression
// line is evaluated. An expression in error gives 1 and its message, while one that only draws a
// warning still gives its computed value. Table tests call fresh() before each case, because
// macros and messages would otherwise carry over to the next one.
class ExprTest : public PpTest {
protected:
    // Evaluates one line after the given definitions; the line's newline
    // must be what is read next.
    uint32_t eval(const std::string &expr, const std::string &defines = "")
    {
        if (!defines.empty()) {
            input(defines);
            run_text_loop();
            // The reset drops the used-up definition text, but the macros just defined must
            // survive it, since the expression is evaluated against them.
            ppread_reset();
            pp_output = nullptr;
        }
        input(expr + "\nafter\n");
        uint32_t v = eval_if();
        // Expressions in error come through here too, so a failed evaluation must drop the rest of
        // its own line and nothing more: the newline is still unread and the 'a' of "after"
        // follows it.
        EXPECT_EQ(get_char(), '\n') << expr;
        EXPECT_EQ(get_char(), 'a') << expr;
        return v;
    }
};

// Results are compared as unsigned 32-bit values, so a negative one is written in two's
// complement: -7 / 2 is -3, given as 0xFFFFFFFD.
struct value_case_t {
    const char *expr;
    uint32_t value;
};

TEST_F(ExprTest, ComputesValues)
{
    // The first row is (1 | 2) ^ 3 = 3 ^ 3 = 0; C would compute 1 | (2 ^ 3) = 1. Signed overflow
    // wraps, so 2147483647 + 1 becomes 0x80000000 and is below 0. One unsigned operand makes the
    // operation unsigned: -7 / 2u is 0xFFFFFFF9 / 2 = 0x7FFFFFFC. A shift by 33 acts as a shift by
    // 1. The divisions by zero stand in operands that are not evaluated, so they must give no
    // message.
    const value_case_t cases[] = {
        {"1 | 2 ^ 3", 0},            // | and ^ share a priority, left to right
        {"1 == 1 & 2", 0},           // equality binds tighter than &
        {"2 + 3 * 4", 14},           {"(2 + 3) * 4", 20},
        {"10 - 2 - 3", 5},           {"~0", 0xFFFFFFFFu},
        {"!0", 1},                   {"!!5", 1},
        {"~-1", 0},                  {"- -1", 1},
        {"-1 < 0", 1},               {"-1 < 0u", 0},
        {"0xFFFFFFFF > 0", 1},       {"2147483647 + 1 < 0", 1},
        {"-7 / 2", 0xFFFFFFFDu},     {"-7 % 2", 0xFFFFFFFFu},
        {"-7 / 2u", 0x7FFFFFFCu},    {"(-2147483647 - 1) / -1", 0x80000000u},
        {"(-2147483647 - 1) % -1", 0},
        {"-8 >> 1", 0xFFFFFFFCu},    {"0x80000000 >> 31", 1},
        {"1 << 33", 2},              {"010 + 0x10", 24},
        {"7UL + 1l", 8},             {"3 > 2 && 2 > 1", 1},
        {"0 || 0", 0},               {"1 ? 2 : 3", 2},
        {"0 ? 2 : 3", 3},            {"'a'", 97},
        {"'\\n'", 10},               {"'\\x41'", 65},
        {"'\\101'", 65},             {"'\\''", 39},
        {"UNDEFINED", 0},            {"UNDEFINED + 1", 1},
        {"0 && 1 / 0", 0},           {"1 || 1 % 0", 1},
        {"0 ? 1 / 0 : 2", 2},        {"1 ? 2 : 1 / 0", 2},
        {"1 \\\n + 1", 2},
    };
    for (const value_case_t &c : cases) {
        SCOPED_TRACE(c.expr);
        fresh();
        EXPECT_EQ(eval(c.expr), c.value);
        // The streamed part is evaluated only when the check fails, so messages()[0] is never
        // taken from an empty list.
        EXPECT_TRUE(messages().empty()) << messages()[0];
    }
}

TEST_F(ExprTest, MacrosAreExpandedFirst)
{
    EXPECT_EQ(eval("TWO * 3", "#define TWO 2\n"), 6u);
    fresh();
    // A macro with an empty body must vanish without counting as an operand, which leaves 1 as the
    // first and only one.
    EXPECT_EQ(eval("EMPTY 1", "#define EMPTY\n"), 1u);
    fresh();
    EXPECT_EQ(eval("ADD(1, 2) == 3", "#define ADD(a,b) ((a)+(b))\n"), 1u);
    EXPECT_TRUE(messages().empty());
}

TEST_F(ExprTest, DefinedLooksUpWithoutExpanding)
{
    const std::string defs = "#define X 0\n";
    // X has the body 0, so expanding it after defined would leave "defined 0", which is no name to
    // look up. In the last case the second X stands outside defined and does become 0.
    const value_case_t cases[] = {
        {"defined(X)", 1}, {"defined X", 1}, {"defined ( X )", 1}, {"defined(Y)", 0}, {"!defined Y && X == 0", 1},
    };
    for (const value_case_t &c : cases) {
        SCOPED_TRACE(c.expr);
        fresh();
        EXPECT_EQ(eval(c.expr, defs), c.value);
        EXPECT_TRUE(messages().empty());
    }
}

// Each text is a part of a message, so a row can give the full wording or just the number or macro
// name that matters.
struct warning_case_t {
    const char *expr;
    uint32_t value;
    std::vector<const char *> texts; // each expected in some message
};

TEST_F(ExprTest, WarnsAndGoesOn)
{
    // 'ab' puts the first character in the higher byte: 0x61 * 256 + 0x62 = 0x6162. A pointer type
    // draws two messages, one for the assumed pointer size and one for sizeof itself, and the
    // latter says XXX where no base type was given. In the last row 4 - 5 wraps to 0xFFFFFFFF,
    // which is not below 0.
    const warning_case_t cases[] = {
        {"1 / 0", 0, {"(175) division by zero in #if; zero result assumed"}},
        {"1 % 0", 0, {"(990) modulus by zero in #if; zero result assumed"}},
        {"'ab'", 0x6162, {"(174) multi-byte constant \"b\" isn't portable"}},
        {"sizeof(short long)", 4, {"__SIZEOF_SHORT_LONG__"}},
        {"sizeof(unsigned short long int)", 4, {"__SIZEOF_SHORT_LONG__"}},
        {"sizeof(__uint24)", 4, {"__SIZEOF_SHORT_LONG__"}},
        {"sizeof(int)", 4, {"(2035) use of sizeof() in preprocessor expressions is deprecated; use __SIZEOF_INT__ macro"}},
        {"sizeof(unsigned char)", 1, {"__SIZEOF_CHAR__"}},
        {"sizeof(short int)", 2, {"__SIZEOF_INT__"}},
        {"sizeof(long)", 4, {"__SIZEOF_LONG__"}},
        {"sizeof(double)", 8, {"__SIZEOF_DOUBLE__"}},
        {"sizeof(char *)", 8, {"(1486) size of pointer cannot be determined during preprocessing; using default size 8",
                               "__SIZEOF_CHAR__"}},
        {"sizeof(int (*)())", 8, {"(1486)", "__SIZEOF_INT__"}},
        {"sizeof((*))", 8, {"(1486)", "__SIZEOF_XXX__"}},
        {"sizeof(int) - 5 < 0", 0, {"(2035)"}}, // the size is unsigned
    };
    for (const warning_case_t &c : cases) {
        SCOPED_TRACE(c.expr);
        fresh();
        EXPECT_EQ(eval(c.expr), c.value);
        for (const char *text : c.texts) {
            bool found = false;
            // Some message has to hold the text, in whatever order the messages came.
            for (const std::string &line : messages())
                found |= line.find(text) != std::string::npos;
            EXPECT_TRUE(found) << text;
        }
    }
}

TEST_F(ExprTest, SizesComeFromTheTable)
{
    // With six values PP_T_INT24 gives 4, the same as PP_T_LONG; the seven-value list below has a
    // 3 of its own for it. Commas, blanks and colons all separate values.
    eval_set_sizes("1,2,2,4,4,8", false); // six values: no short long row
    EXPECT_EQ(eval_size(PP_T_INT, false), 2u);
    EXPECT_EQ(eval_size(PP_T_LONG, false), 4u);
    EXPECT_EQ(eval_size(PP_T_INT24, false), 4u);
    EXPECT_EQ(eval_size(PP_T_DOUBLE, false), 8u);
    eval_set_sizes("1 2 2 3 4 4 4", false);
    EXPECT_EQ(eval_size(PP_T_INT24, false), 3u);
    EXPECT_EQ(eval("sizeof(short long)"), 3u);
    fresh();
    // The true flag selects the pointer sizes. The last value, 3, is the one for function
    // pointers, and sizeof(int (*)()) must pick it instead of the 2 used for PP_T_INT24.
    eval_set_sizes("1:1:2:2:2:2:2:3", true);
    EXPECT_EQ(eval_size(PP_T_INT24, true), 2u);
    EXPECT_EQ(eval_size(PP_T_FUNCPTR, true), 3u);
    EXPECT_EQ(eval("sizeof(int (*)())"), 3u);
}

struct error_case_t {
    const char *expr;
    unsigned error;
};

TEST_F(ExprTest, ErrorsGiveOneAndDropTheLine)
{
    // The number depends on what the evaluator was waiting for: a second operand where an operator
    // should stand gives 117, a missing operand 120, an unclosed parenthesis 122. In "(1 ? 2) : 3"
    // the parenthesis closes before the colon, so the colon finds no question mark and gives 123.
    const error_case_t cases[] = {
        {"1 2", 117},           {"1 .5", 119},          {"1 + )", 120},
        {"1 +", 120},           {"* 2", 120},           {"1 ? 2", 120},
        {"(1", 122},            {"(1 + 2", 122},        {"1 : 2", 123},
        {"(1 ? 2) : 3", 123},   {"1, 2", 124},          {"1 # 2", 124},
        {"1 @ 2", 124},         {"\"s\" == 0", 126},    {"defined 1", 127},
        {"defined(X", 127},     {"defined", 127},       {"1 = 2", 128},
        {"1 \\ 2", 129},        {"sizeof(void)", 130},  {"sizeof(long double)", 131},
        {"sizeof(char int)", 131}, {"sizeof(signed unsigned)", 131}, {"sizeof(short char)", 131},
        {"sizeof(unsigned)", 132}, {"sizeof(__int24 long)", 133}, {"sizeof int", 134},
        {"sizeof(int", 134},    {"sizeof(char **)", 134}, {"sizeof((*)", 134},
        {"1)", 135},
    };
    for (const error_case_t &c : cases) {
        SCOPED_TRACE(c.expr);
        fresh();
        EXPECT_EQ(eval(c.expr), 1u);
        EXPECT_TRUE(has_message(c.error)) << (messages().empty() ? "" : messages()[0]);
        // The rest of a bad line must not raise further messages; the first error ends the
        // evaluation.
        EXPECT_EQ(messages().size(), 1u);
    }
}

TEST_F(ExprTest, ErrorTextsNameTheOperator)
{
    eval("1 + )");
    EXPECT_NE(message(120).find("operator \")\" in incorrect context"), std::string::npos);
    fresh();
    eval("(1");
    // The line's end has no operator character to quote, so the message uses a phrase for it.
    EXPECT_NE(message(122).find("unbalanced parenthesis at operator \"end of expression\""), std::string::npos);
    fresh();
    eval("1 : 2");
    EXPECT_NE(message(123).find("previous operator is \"(none)\""), std::string::npos);
    fresh();
    eval("1 \x01 2");
    EXPECT_NE(message(125).find("(1 decimal)"), std::string::npos);
    fresh();
    eval("sizeof(void)");
    EXPECT_NE(message(130).find("unknown type \"void\""), std::string::npos);
}

TEST_F(ExprTest, SkippedOperandsAreQuiet)
{
    // Evaluated, 'ab' draws warning 174; as a skipped operand it must not.
    EXPECT_EQ(eval("0 && 'ab'"), 0u);
    EXPECT_EQ(messages().size(), 0u);
    fresh();
    // an illegal character in a skipped operand ends the evaluation quietly
    EXPECT_EQ(eval("0 && # 1"), 1u);
    EXPECT_TRUE(messages().empty());
    fresh();
    // With 1 on the left the right side is evaluated, so the same text is now reported, and the 1
    // returned is the error result.
    EXPECT_EQ(eval("1 && # 1"), 1u);
    EXPECT_TRUE(has_message(124));
}

TEST_F(ExprTest, DeepNestingIsAnErrorNotACrash)
{
    const struct {
        std::string expr;
        unsigned error;
    } cases[] = {
        {std::string(300, '(') + "1" + std::string(300, ')'), 121},
        {std::string(300, '!') + "1", 121},
        {std::string(300, '-') + "1", 121},
    };
    for (const auto &c : cases) {
        fresh();
        EXPECT_EQ(eval(c.expr), 1u);
        EXPECT_TRUE(has_message(c.error));
    }
    fresh();
    // A long chain is not deep nesting: 2000 additions to 1 give 2001 and must not use up the
    // nesting limit that the cases above exceed.
    std::string sum = "1";
    for (int i = 0; i < 2000; i++)
        sum += "+1";
    EXPECT_EQ(eval(sum), 2001u);
    EXPECT_TRUE(messages().empty());
}

TEST_F(ExprTest, NestingJustInsideTheLimits)
{
    // 126 levels must pass without a message, while 300 give error 121 in the test above.
    std::string expr = std::string(126, '(') + "1" + std::string(126, ')');
    EXPECT_EQ(eval(expr), 1u);
    EXPECT_TRUE(messages().empty());
}

} // namespace
