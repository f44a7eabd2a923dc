// Macros and repetition blocks, driven the way the grammar drives them:
// the statement's keyword is read, then the macro reader takes over.
#include <algorithm>
#include <string>

#include "asexpr.h"
#include "asm_fixture.h"

namespace {

class MacroTest : public AsmTest {
protected:
    void SetUp() override
    {
        AsmTest::SetUp();
        macro_init();
        sym_init();
        started = true;
    }
    // Lexes the source; a NAME followed by "macro" defines it, "rept n",
    // "irp" and "irpc" start their blocks. The words of all other lines.
    std::vector<std::string> run(const std::string &text)
    {
        src_add_input(file("t.s", text).c_str());
        std::vector<std::string> words;
        for (int t; (t = lex_token()) >= 0;) {
            if (t == TK_NAME) {
                as_symbol_t *s = lex_value.v_sym;
                int next = lex_token();
                if (next == TK_MACRO) {
                    macro_define(s);
                    continue;
                }
                lex_unget_token(next);
                words.push_back(s->s_name);
            } else if (t == TK_REPT) {
                lex.mode = LEX_MODE_NOFLOAT;
                int k = lex_token();
                lex.mode = 0;
                as_value_t v = expr_const(static_cast<int64_t>(lex_value.v_int));
                if (k == TK_MINUS) {
                    lex_token();
                    v = expr_const(-static_cast<int64_t>(lex_value.v_int));
                }
                macro_rept(&v);
            } else if (t == TK_IRP) {
                macro_irp();
            } else if (t == TK_IRPC) {
                macro_irpc();
            } else if (t == TK_INTEGER) {
                words.push_back(std::to_string(lex_value.v_int));
            } else if (t == TK_EOL) {
                words.push_back("|");
            }
        }
        return words;
    }
    static std::string join(const std::vector<std::string> &w)
    {
        std::string s;
        for (const std::string &x : w)
            s += (s.empty() ? "" : " ") + x;
        return s;
    }
};

} // namespace

TEST_F(MacroTest, ParametersAndArguments)
{
    auto w = run("m macro p1, p2\n\tp1 p2 q@2 ;; dropped\nendm\nm x1\nm y1, y2, yz\nm <z1, z2>, !,\n");
    EXPECT_EQ(join(w), "| x1 q | y1 y2 qyz | z1 z2 q |"); // commas are not listed
    as_symbol_t *m = sym_find("m");
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->s_flags & AS_SYM_MACRO);
    EXPECT_EQ(m->s_macro->m_params, 3u); // @2 is the third
    EXPECT_EQ(std::string(m->s_macro->m_body), std::string("\t\x7f\x01 \x7f\x02 q\x7f\x03\n"));
    EXPECT_TRUE(asm_messages.empty()) << all_messages();
}

TEST_F(MacroTest, LocalNames)
{
    auto w = run("m macro\n\tlocal x\nx: x\nendm\nm\nm\n");
    EXPECT_EQ(join(w), "| ??0000 ??0000 | ??0001 ??0001 |");
    EXPECT_EQ(sym_find("m")->s_macro->m_locals, 1u);
    EXPECT_EQ(sym_find("x"), nullptr); // the LOCAL record is gone
}

TEST_F(MacroTest, RepetitionBlocks)
{
    EXPECT_EQ(join(run("rept 3\nr1\nendm\n")), "| r1 | r1 | r1 |");
    EXPECT_EQ(join(run("rept 0\nr2\nendm\n")), "|");
    EXPECT_EQ(join(run("rept -1\nr3\nendm\n")), "| r3 |");
    EXPECT_EQ(count(799), 1);
    EXPECT_EQ(join(run("irpc c, abc\nv&c\nendm\n")), "| va | vb | vc |");
    EXPECT_EQ(join(run("irp v, 1, <2, 3>, 4\nd v\nendm\n")), "| d 1 | d 2 3 | d 4 |");
}

TEST_F(MacroTest, ParameterShadowsASymbolOnlyInTheBody)
{
    as_symbol_t *g = sym_lookup("g");
    g->s_flags = AS_SYM_GLOBAL;
    g->s_value = expr_const(5);
    auto w = run("m macro g\nw1 g\nendm\nm arg\ng\n");
    EXPECT_EQ(join(w), "| w1 arg | g |");
    EXPECT_EQ(sym_find("g"), g);
    EXPECT_EQ(g->s_flags, AS_SYM_GLOBAL);
}

TEST_F(MacroTest, NestedDefinitionsKeepTheirText)
{
    run("outer macro a\ninner macro b\n\tb a @0 &x\nendm\nendm\nouter 1\n");
    as_symbol_t *inner = sym_find("inner");
    ASSERT_NE(inner, nullptr);
    // Defined when outer runs: its "@0" and "&" are its own at depth 1.
    EXPECT_STREQ(inner->s_macro->m_body, "\t\x7f\x01 1 \x7f\x01 x\n");
    EXPECT_STREQ(sym_find("outer")->s_macro->m_body, "inner macro b\n\tb \x7f\x01 @0 &x\nendm\n");
}

TEST_F(MacroTest, SelfInvocationStopsAtTheDepthLimit)
{
    auto w = run("m macro\nm\nendm\nm\nafter\n");
    EXPECT_EQ(count(2220), 1);
    EXPECT_EQ(macro_depth(), 0u);
    EXPECT_EQ(w.back(), "|");
    EXPECT_EQ(w[w.size() - 2], "after");
}

// Two self-invocations per body double the work at every level: the
// expansion budget ends it with one message and no expansion after it.
TEST_F(MacroTest, ExpansionWorkIsBounded)
{
    macro_set_budget(100000);
    // a REPT after the limit is not expanded either
    auto w = run("m macro\nm\nm\nendm\nm\nrept 3\nx\nendm\nafter\n");
    EXPECT_EQ(count(2106), 1);
    EXPECT_EQ(macro_depth(), 0u);
    ASSERT_GE(w.size(), 2u);
    EXPECT_EQ(w[w.size() - 2], "after");
    EXPECT_EQ(std::count(w.begin(), w.end(), "x"), 0);
}

TEST_F(MacroTest, DefinitionFaults)
{
    auto w = run("m macro 1\nbody\nendm\nnext\n");
    EXPECT_EQ(count(109), 1);
    EXPECT_EQ(join(w), "| next |");
    asm_messages.clear();
    run("n macro\nbody\nendm\n");
    // The lexer expands a macro name; a redefinition comes from the grammar.
    sym_find("n")->s_flags &= ~AS_SYM_MACRO;
    run("n macro\nother\nendm\n");
    EXPECT_EQ(count(1260), 1);
    asm_messages.clear();
    run("o macro\nnever closed\n");
    EXPECT_EQ(count(791), 1);
    asm_messages.clear();
    run("p macro a\nendm\np <open\n");
    EXPECT_EQ(count(793), 1);
}

TEST_F(MacroTest, BodyOfAMebibyteAtMost)
{
    std::string big(MACRO_MAX_BODY + 100, 'k');
    run("m macro\n" + big + "\nendm\nafter\n");
    EXPECT_EQ(count(306), 1);
    EXPECT_EQ(strlen(sym_find("m")->s_macro->m_body), MACRO_MAX_BODY);
}

TEST_F(MacroTest, ADefinitionInsideABodyEndsWithTheBody)
{
    // The inner IRPC lacks its ENDM: it ends with each expansion of the
    // REPT body instead of capturing the expansions that follow.
    auto w = run("rept 2\nirpc ch, ab\nv&ch\n");
    EXPECT_EQ(count(791), 3); // at the end of the file, then in both expansions
    EXPECT_EQ(std::count(w.begin(), w.end(), "va"), 2) << join(w);
    EXPECT_EQ(std::count(w.begin(), w.end(), "vb"), 2) << join(w);
}
