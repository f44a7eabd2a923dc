// Pasted tokens under stringizing, warning 172 once per definition, and
// lines too long to read whole.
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

TEST_F(MacrionText, ALineTooLongToReadWholeEndsTheRun)
{
    write("old.i", "old\n");
    struct {
        std::string text;
        int status;
    } cases[] = {
        {"int " + std::string(10240, 'x') + ";\n", 1},
        {"char *s = \"" + std::string(20000, 'y') + "\";\n", 1},
        {std::string(10239, 'z') + "\nw\n", 0},
        {std::string(10239, 'z') + "\r\nw\n", 0},
        {std::string(10239, 'z'), 0},
    };
    for (const auto &c : cases) {
        write("long.c", c.text);
        run_result_t r = run("macrion", "long.c old.i");
        EXPECT_EQ(r.status, c.status) << c.text.size() << ": " << r.err;
        if (c.status) {
            EXPECT_NE(r.err.find("(2341) line too long"), std::string::npos) << r.err;
            EXPECT_EQ(read("old.i"), "old\n");
        }
    }
}

} // namespace
