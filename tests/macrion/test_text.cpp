// Pasted tokens under stringizing, warning 172 once per definition, and
// long lines.
#include <string>

#include "run_fixture.h"

namespace {

class MacrionText : public ProgramTest {};

size_t count(const std::string &s, const std::string &part)
{
    size_t n = 0;
    for (size_t at = s.find(part); at != std::string::npos; at = s.find(part, at + 1))
        n++;
    return n;
}

TEST_F(MacrionText, APastedTokenStaysOneToken)
{
    const std::string defs = "#define str(s) # s\n#define xstr(s) str(s)\n#define glue(a, b) a ## b\n"
                             "#define INCFILE(n) vers ## n\n#define ab 7\n";
    struct {
        const char *line, *expected;
    } cases[] = {
        {"xstr(glue(a,b))", "\"ab\""},
        {"xstr(INCFILE(2).h)", "\"vers2.h\""},
        {"xstr(glue(a , b) c)", "\"ab c\""},
        {"glue(x, y) glue(1,2)", "xy 12"},
        {"glue(a,b) str(glue(a,b))", "7 \"glue(a,b)\""},
    };
    for (const auto &c : cases) {
        write("p.c", defs + c.line + "\n");
        run_result_t r = run("macrion", "p.c");
        EXPECT_EQ(r.status, 0) << c.line << ": " << r.err;
        EXPECT_NE(r.out.find(std::string("\n") + c.expected + "\n"), std::string::npos) << c.line << ": " << r.out;
    }
}

TEST_F(MacrionText, Warning172OncePerDefinition)
{
    write("p.c", "#define H a # b\nH H\nH\n#define H x # y\nH H\n#define G c # d\nG\n");
    run_result_t r = run("macrion", "p.c");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(count(r.err, "(172)"), 3u) << r.err;
    EXPECT_EQ(count(r.out, "a #b"), 3u) << r.out;
}

// Long lines are read whole: a name or a string is never cut in two, and the
// lines after it keep their numbers. A name is written as its significant
// characters (-N), like any other name.
TEST_F(MacrionText, LongLinesAreReadWhole)
{
    const std::string name(10240, 'x');
    const std::string text(20000, 'y');
    struct {
        std::string source, options, expected;
    } cases[] = {
        {"int " + name + ";\nw\n", "", "int " + name.substr(0, 31) + ";\nw\n"},
        {"int " + name + ";\nw\n", "-N255 ", "int " + name.substr(0, 255) + ";\nw\n"},
        {"#define " + name + "1 one\n#define " + name + "2 two\n" + name + "3\n", "-N255 ", "two\n"},
        {"char *s = \"" + text + "\";\nw\n", "", "char *s = \"" + text + "\";\nw\n"},
        {"char *s = \"" + text + "\";\r\nw\n", "", "char *s = \"" + text + "\";\nw\n"},
        {std::string(10239, 'z') + "\nw\n", "", std::string(31, 'z') + "\nw\n"},
        {"\"" + text + "\"", "", "\"" + text + "\"\n"},
    };
    for (const auto &c : cases) {
        write("long.c", c.source);
        run_result_t r = run("macrion", c.options + "long.c out.i");
        ASSERT_EQ(r.status, 0) << c.source.size() << ": " << r.err;
        std::string out = read("out.i");
        EXPECT_NE(out.find(c.expected), std::string::npos) << c.source.size() << ": " << out.substr(0, 200);
        // No line marker: the line count did not change.
        EXPECT_EQ(out.find("\n# 3"), std::string::npos) << out.substr(0, 200);
    }
}

} // namespace
