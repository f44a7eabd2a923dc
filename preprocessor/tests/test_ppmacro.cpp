// The macro table, #define and #undef, and expansion.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "alert.h"
#include "cmode.h"
#include "pp_fixture.h"
#include "ppmacro.h"

namespace {

// Checks macro definition, removal, expansion and dumping, partly by running small sources and
// partly by calling the table functions directly. Most cases use expand(), which runs definitions
// and text through the text loop, takes off the first line marker and returns the rest for an
// exact comparison. The table and the messages are shared module state, so a new case begins with
// fresh(), and predefined macros are put in again after it. Direct calls are used where the state
// in the middle of an expansion matters, such as the in-use count. Limits that end the program run
// in a child process.
const char FIRST_MARKER[] = "\n# 1 \"t.c\"\n";

class MacroTest : public PpTest {
protected:
    // Runs text that starts with its first output line; gives the output
    // after the first line marker.
    std::string expand(const std::string &defines, const std::string &text)
    {
        std::string out = run(defines + text);
        // Definition lines write nothing, so the first marker carries the number of the first text
        // line: after two definitions it is "# 3".
        std::string marker = "\n# " + std::to_string(1 + count_lines(defines)) + " \"t.c\"\n";
        // rfind() with position 0 can match only at the start, so this is a test for a prefix.
        EXPECT_EQ(out.rfind(marker, 0), 0u) << out;
        // The check above does not stop the function. Without min(), output shorter than the
        // marker would make substr() throw.
        return out.substr(std::min(out.size(), marker.size()));
    }
    static int count_lines(const std::string &s)
    {
        return static_cast<int>(std::count(s.begin(), s.end(), '\n'));
    }
    // Reads the name in text and expands it; the macro, or null.
    pp_macro_t *start_expansion(const std::u16string &text)
    {
        text_input(text);
        // lookup_macro() takes the first unit of the name, already read, and reads the rest
        // itself.
        pp_macro_t *m = lookup_macro(get_char());
        return m && expand_macro(m) ? m : nullptr;
    }
    std::string dump()
    {
        char *buf = nullptr;
        size_t len = 0;
        // The stream allocates the buffer, and buf and len are final only after fclose(). The
        // string is therefore built after closing, and the buffer is freed here.
        FILE *f = open_memstream(&buf, &len);
        dump_macros(f);
        fclose(f);
        std::string s(buf, len);
        free(buf);
        return s;
    }
};

struct expand_case_t {
    const char *name;
    const char *defines;
    const char *text;
    const char *out;
    unsigned message; // 0: no message at all
};

TEST_F(MacroTest, ExpandsStringizesPastesAndRescans)
{
    // In "mutual reference stops", a gives b and b gives a, which is still in use and so is
    // written as it stands. With x as 1 and y as 2, g(x,y) must give xy and not 12, because
    // operands of ## are joined before expansion; in g(ONE,) the joined name is ONE itself and
    // becomes 1 when rescanned. An uncalled f looks for "(" past the newline, which must not be
    // lost. Renaming a parameter, f(a) a to f(b) b, is no change of the body.
    const expand_case_t cases[] = {
        {"object-like", "#define X 1\n", "X\n", "1\n", 0},
        {"stringize escapes quotes and backslashes", "#define s(a) #a\n", "s(a \"b\" \\c)\n",
         "\"a \\\"b\\\" \\\\c\"\n", 0},
        {"stringized argument is not expanded", "#define ONE 1\n#define s(a) #a\n", "s(ONE)\n", "\"ONE\"\n", 0},
        {"missing argument stringizes empty", "#define s(a,b) #b\n", "s(1)\n", "\"\"\n", 171},
        {"paste", "#define g(a,b) a##b\n", "g(x,y)\n", "xy\n", 0},
        {"pasted name is rescanned", "#define xy 7\n#define g(a,b) a##b\n", "g(x,y)\n", "7\n", 0},
        {"pasted operands are not expanded first", "#define x 1\n#define y 2\n#define g(a,b) a##b\n",
         "g(x,y)\n", "xy\n", 0},
        {"paste with an empty right argument", "#define ONE 1\n#define g(a,b) a##b\n", "g(ONE,)\n", "1\n", 0},
        {"pasted digits", "#define c(a) a##12\n", "c(x)\n", "x12\n", 0},
        {"pasted digits and letters", "#define c(a) a##1b\n", "c(x)\n", "x1b\n", 0},
        {"object-like paste", "#define AB a ## b\n", "AB\n", "ab\n", 0},
        {"self-reference is painted", "#define m m+1\n", "m\n", "m+1\n", 0},
        {"mutual reference stops", "#define a b\n#define b a\n", "a\n", "a\n", 0},
        {"argument calls the same macro", "#define f(a) a\n", "f(f(1))\n", "1\n", 0},
        {"own name in the body", "#define f(a) a f\n", "f(1)\n", "1 f\n", 0},
        {"name alone is written unchanged", "#define f(a) a\n", "f + 1\n", "f + 1\n", 0},
        {"newline after an uncalled name stays", "#define f(a) a\n", "f\nx\n", "f\nx\n", 0},
        {"commas inside parentheses", "#define f(a,b) b a\n", "f((1,2),3)\n", "3 (1,2)\n", 0},
        {"commas inside literals", "#define f(a) a\n", "f(\",\" ',')\n", "\",\" ','\n", 0},
        {"arguments are expanded where used", "#define ONE 1\n#define f(a) a\n", "f(ONE)\n", "1\n", 0},
        {"argument white space collapses", "#define f(a) [a]\n", "f(  1 \t +  2  )\n", "[1 + 2]\n", 0},
        {"body white space collapses", "#define W a \t  b  \n", "W\n", "a b\n", 0},
        {"call over two lines", "#define f(a,b) a+b\n", "f(1,\n2)\n", "1+2\n", 0},
        {"result followed by a call", "#define g f\n#define f(a) <a>\n", "g(1)\n", "<1>\n", 0},
        {"empty macro", "#define E\n", "[E]\n", "[]\n", 0},
        {"empty argument", "#define f(a) [a]\n", "f( )\n", "[]\n", 0},
        {"no arguments at all", "#define f(a) [a]\n", "f()\n", "[]\n", 171},
        {"too many arguments", "#define f(a) (a)\n", "f(1,2)\n", "(1)\n", 171},
        {"hash in an object-like body", "#define H #x\n", "H\n", "#x\n", 172},
        {"literals in bodies are copied", "#define f(a) \"a\" 'a' a\n", "f(1)\n", "\"a\" 'a' 1\n", 0},
        {"redefinition with the same body", "#define f(a) a\n#define f(b) b\n", "f(2)\n", "2\n", 0},
    };
    for (const expand_case_t &c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        EXPECT_EQ(expand(c.defines, c.text), c.out);
        if (c.message)
            EXPECT_TRUE(has_message(c.message));
        else
            EXPECT_TRUE(messages().empty()) << messages()[0];
    }
}

TEST_F(MacroTest, RedefinitionNamesTheFirstDefinition)
{
    run("#define X 1\n\n#define X 2\n#define X 3\nX\n");
    std::vector<std::string> m = messages();
    ASSERT_EQ(m.size(), 2u);
    for (const std::string &line : m)
        EXPECT_NE(line.find("(111) redefining preprocessor macro \"X\" (t.c: 1)"), std::string::npos) << line;
    EXPECT_NE(output().find("3"), std::string::npos);
}

TEST_F(MacroTest, WrongArgumentCountIsQuietInScdModeAndForInterrupt)
{
    // The message gives the count found before the count defined. Below, scd mode and the macro
    // name __interrupt each silence the same mismatch.
    run("#define f(a) a\nf(1,2)\n");
    EXPECT_NE(message(171).find("\"f\" (2 instead of 1)"), std::string::npos);
    fresh();
    cmode_set("scd");
    run("#define f(a) a\nf(1,2)\n");
    EXPECT_TRUE(messages().empty());
    fresh();
    run("#define __interrupt(a) a\n__interrupt(1,2)\n");
    EXPECT_TRUE(messages().empty());
}

TEST_F(MacroTest, LineAndFileAreDynamic)
{
    predefine_macros();
    // The two blank lines write nothing, so the marker and __LINE__ must both say 3.
    EXPECT_EQ(run("\n\n__LINE__\n"), "\n# 3 \"t.c\"\n3\n");
    fresh();
    predefine_macros();
    // The backslash is doubled in the string that __FILE__ gives, but the marker shows the name as
    // it is.
    EXPECT_EQ(run("__FILE__\n", "a\\b.c"), "\n# 1 \"a\\b.c\"\n\"a\\\\b.c\"\n");
}

TEST_F(MacroTest, PredefinedMacros)
{
    predefine_macros();
    std::string out = expand("", "__STDC__ __DATE__ __TIME__\n");
    // digits as 9, letters as A or a; a one-digit day has a blank before it
    std::string shape;
    for (char ch : out)
        shape += isdigit(static_cast<unsigned char>(ch)) ? '9' : isupper(static_cast<unsigned char>(ch)) ? 'A'
                 : islower(static_cast<unsigned char>(ch))                                         ? 'a'
                                                                                                    : ch;
    // The day is at offset 7: one digit, a blank, a quote, three letters and a blank come before
    // it. Replacing " 9" by "99" lets one comparison serve every day of the month.
    if (shape.compare(7, 2, " 9") == 0)
        shape.replace(7, 2, "99");
    EXPECT_EQ(shape, "9 \"Aaa 99 9999\" \"99:99:99\"\n") << out;
    bool defined = false;
    // With true the call removes the entry and returns null; defined tells whether there was one.
    // The second removal below therefore reports false.
    EXPECT_EQ(replace_macro_entry(u"__STDC__", true, &defined), nullptr);
    EXPECT_TRUE(defined);
    replace_macro_entry(u"__STDC__", true, &defined);
    EXPECT_FALSE(defined);
    EXPECT_EQ(dump().find("__STDC__"), std::string::npos);
}

TEST_F(MacroTest, UndefRemovesTheMacro)
{
    // Removing a name that was never defined is quiet.
    EXPECT_EQ(expand("#define X 1\n#undef X\n#undef NEVER\n", "X\n"), "X\n");
    EXPECT_TRUE(messages().empty());
    fresh();
    run("#undef 1\n");
    EXPECT_TRUE(has_message(114));
}

struct syntax_case_t {
    const char *define;
    unsigned error;
};

TEST_F(MacroTest, MalformedDefinitionsLeaveTheTableAlone)
{
    const syntax_case_t cases[] = {
        {"#define 1x 2\n", 112},     {"#define\n", 112},          {"#define f(1) x\n", 112},
        {"#define f(a b) x\n", 112}, {"#define f(a\n", 112},      {"#define f(,a) x\n", 112},
    };
    for (const syntax_case_t &c : cases) {
        SCOPED_TRACE(c.define);
        fresh();
        // The good definition of f comes first, so "[2]" proves that the bad line did not replace
        // it, even where that line also names f.
        EXPECT_EQ(expand(std::string("#define f(a) [a]\n") + c.define, "f(2)\n"), "[2]\n");
        EXPECT_TRUE(has_message(c.error));
        // A bad definition of f must not be reported as a redefinition as well.
        EXPECT_EQ(messages().size(), 1u);
    }
}

TEST_F(MacroTest, TrailingCommaAndEmptyListAreAccepted)
{
    // The trailing comma adds no parameter, so f(1) has the right count. g() with an empty list is
    // still a macro that needs a call, so the last g stays as it is.
    EXPECT_EQ(expand("#define f(a,) [a]\n#define g() <>\n", "f(1) g() g\n"), "[1] <> g\n");
    EXPECT_TRUE(messages().empty());
}

TEST_F(MacroTest, UnterminatedLiteralInABody)
{
    // The body keeps the open quote and ends at the newline, so the following line is read
    // normally.
    EXPECT_EQ(expand("#define S \"abc\n", "S\n"), "\"abc\n");
    EXPECT_TRUE(has_message(113));
}

TEST_F(MacroTest, EndOfInputInsideArguments)
{
    set_maxerrors(100);
    run("#define f(a,b) [a|b]\nf(1,\n");
    // The message names the line where the call began, not the one where the input ran out.
    EXPECT_NE(message(116).find("from line 2"), std::string::npos);
    // The call is still expanded with what was read: a is 1 and b is empty.
    EXPECT_NE(output().find("[1|]"), std::string::npos);
}

TEST_F(MacroTest, StrangeCharacterAfterPaste)
{
    run("#define P(a) a ## +\n#define Q(a) a ##\n");
    // The first message quotes the character found after ##. In the second definition that is the
    // newline, which is given by its code, 10.
    EXPECT_NE(message(137).find("\"+\""), std::string::npos);
    EXPECT_NE(message(138).find("(10)"), std::string::npos);
}

TEST_F(MacroTest, DumpsDefinitionsInTableOrder)
{
    run("#define g(a,b) a##b\n#define ba 1\n#define ab 2\n#define E\n#define s(x) #x\n"
        "#define f() x\n#define T a\tb\n");
    std::string d = dump();
    // Parameters are held by position, so the dump invents the names val0 and val1, and ## stands
    // directly before its right operand.
    EXPECT_NE(d.find("#define g(val0,val1) val0 ##val1\n"), std::string::npos) << d;
    EXPECT_NE(d.find("#define E \n"), std::string::npos);
    EXPECT_NE(d.find("#define s(val0) val0\n"), std::string::npos);
    EXPECT_NE(d.find("#define f x\n"), std::string::npos);
    EXPECT_NE(d.find("#define T a b\n"), std::string::npos);
    // ab and ba share a hash: ascending names within it
    EXPECT_LT(d.find("#define ab 2"), d.find("#define ba 1"));
}

TEST_F(MacroTest, DumpShowsControlCharacters)
{
    pp_macro_t *m = replace_macro_entry(u"C", false);
    m->m_kind = PP_OBJECT_LIKE;
    // The literal is split after 7F1E because b is a hex digit and would be taken into the escape.
    // Unit 1 is shown as ^A, since 1 + 64 is the code of A, and the 0xE9 leaves nothing in the
    // dump.
    m->m_body = osd_wcsdup(u"a\x01\x7F1C\x7F1E" u"b\xe9");
    EXPECT_EQ(dump(), "#define C a^A ##b\n");
}

TEST_F(MacroTest, SignificantLengthMakesLongNamesEqual)
{
    // The names differ only in their 32nd character, and only 31 count, so the second one finds
    // the macro of the first.
    std::string a = std::string(31, 'n') + "A";
    std::string b = std::string(31, 'n') + "B";
    EXPECT_EQ(expand("#define " + a + " 1\n", b + "\n"), "1\n");
}

TEST_F(MacroTest, ChainOfThousandExpansionsIsRecursion)
{
    // Each macro names the next one. m0 to m998 are 999 expansions; the one of m999 would be the
    // thousandth, so it is refused and its name is written. The rest of the line and the next line
    // must come through unchanged.
    std::string defines;
    for (int i = 0; i < 1001; i++)
        defines += "#define m" + std::to_string(i) + " m" + std::to_string(i + 1) + "\n";
    std::string out = expand(defines, "m0 rest\nnext\n");
    EXPECT_NE(message(115).find("\"m999\" defined by \"m0\""), std::string::npos) << message(115);
    EXPECT_EQ(messages().size(), 1u);
    EXPECT_EQ(out, "m999 rest\nnext\n");
}

TEST_F(MacroTest, DeeplyNestedCallsStopWithOneError)
{
    std::string text;
    for (int i = 0; i < 1100; i++)
        text += "f(";
    text += "1";
    for (int i = 0; i < 1100; i++)
        text += ")";
    std::string out = expand("#define f(a) a\n", text + "\nnext\n");
    EXPECT_TRUE(has_message(115));
    // Every level past the limit could complain again; only one message may come out, and the text
    // after the call must still be written.
    EXPECT_EQ(messages().size(), 1u);
    EXPECT_NE(out.find("next"), std::string::npos);
}

TEST_F(MacroTest, SelfFeedingCallIsPainted)
{
    // The call gives f(f) again. Both names must be barred from expansion, or the result would
    // call itself without end.
    EXPECT_EQ(expand("#define f(x) x(x)\n", "f(f)\nnext\n"), "f(f)\nnext\n");
    EXPECT_TRUE(messages().empty());
}

TEST_F(MacroTest, ManyUncalledNamesInOneExpansionAreNoRecursion)
{
    std::string body;
    // There are twice as many names as the chain above may have expansions, but they stand side by
    // side and none is called, so the depth must not grow with them.
    for (int i = 0; i < 2000; i++)
        body += " f";
    std::string out = expand("#define f(a) a\n#define L" + body + "\n", "L\n");
    EXPECT_TRUE(messages().empty()) << messages()[0];
    // The blank at the start of the body is not written, hence substr(1).
    EXPECT_EQ(out, body.substr(1) + "\n");
}

TEST_F(MacroTest, UndefiningAMacroWhileItExpandsLeavesNoDanglingInput)
{
    run("#define X 1\n");
    ASSERT_NE(start_expansion(u"X"), nullptr);
    // The entry goes while its body is being read. The input must still deliver the 1 and its end
    // marker, shown as @.
    replace_macro_entry(u"X", true);
    EXPECT_EQ(read_all(), "1@");
    EXPECT_TRUE(messages().empty());
}

TEST_F(MacroTest, LimitsAreFatal)
{
    std::string params, args;
    // This makes 32 parameters, p0 to p31. Cutting at the last comma leaves the 31 that are
    // accepted.
    for (int i = 0; i < 32; i++) {
        params += (i ? ",p" : "p") + std::to_string(i);
        args += i ? ",1" : "1";
    }
    // 31 parameters are fine
    run("#define f(" + params.substr(0, params.rfind(",")) + ") p30\n");
    EXPECT_TRUE(messages().empty());
    const struct {
        std::string text;
        const char *message;
    } cases[] = {
        {"#define f(" + params + ") x\n", "\\(148\\) too many arguments for preprocessor macro"},
        {"#define f(a) a\nf(" + args + ")\n", "\\(151\\) too many arguments in preprocessor macro expansion"},
        {"#define s(a) #a #a\ns(" + std::string(6000, 'a') + ")\n",
         "\\(153\\) out of space in preprocessor macro \"s\""},
    };
    for (const auto &c : cases) {
        fresh();
        // The statement runs in a child process, since these errors end the program. The pattern
        // is matched against the child's error stream and is a regular expression, so the
        // parentheses are escaped.
        EXPECT_EXIT(
            {
                set_alert_output(nullptr);
                run(c.text);
            },
            ::testing::ExitedWithCode(1), c.message);
    }
}

TEST_F(MacroTest, LookupSkipsMacrosBeingExpanded)
{
    run("#define a b\n#define b a\n");
    pp_macro_t *a = start_expansion(u"a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->m_inuse, 1);
    pp_macro_t *b = lookup_macro(get_char());
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(expand_macro(b));
    // Reading b's body gives a, whose expansion is still open, so the lookup returns null. The
    // name has been read all the same and is left in pp_name for the caller to write.
    EXPECT_EQ(lookup_macro(get_char()), nullptr);
    EXPECT_EQ(narrow(pp_name), "a");
    // One end marker comes for each body, first b's and then a's. Passing them brings both in-use
    // counts back to 0.
    EXPECT_EQ(read_all(), "@@");
    EXPECT_EQ(a->m_inuse, 0);
    EXPECT_EQ(b->m_inuse, 0);
}

} // namespace
