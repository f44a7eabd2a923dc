// The installed source listing tool run over small scratch files.
#include <string>

#include "run_fixture.h"

namespace {

class Tavro : public ProgramTest {
protected:
    run_result_t tv(const std::string &args) { return run("tavro", args); }
    void merge_inputs()
    {
        write("main.i", "\n# 1 \"main.c\"\nint x;\n\nint y;\n# 1 \"h\\\\\\\\a.h\"\nint h;\n");
        write("main.p1", "hdr\n\"1 main.c\nfoo\n\"3\n\"1 h\\\\a.h\n\"9\n");
    }
};

const char *const merged =
    "hdr\n\"1 main.c\n[; ;main.c: 1: int x;\nfoo\n\"3\n[; ;main.c: 3: int y;\n"
    "\"1 h\\\\a.h\n[; ;h\\\\a.h: 1: int h;\n\"9\n";

TEST_F(Tavro, ListingNumbersEveryLine)
{
    write("main.c", "a\nb\nc\nd\ne\nf\ntext\n");
    run_result_t r = tv("main.c -omain.lst");
    EXPECT_EQ(r.status, 0) << r.err;
    std::string l = read("main.lst");
    EXPECT_EQ(l.substr(l.find("     7:")), "     7: text\n");
    EXPECT_EQ(l.substr(0, 11), "     1: a\n ");
}

TEST_F(Tavro, ListingOverItsOwnInput)
{
    // The source is read whole before it is replaced.
    write("main.c", "a\nb\n");
    run_result_t r = tv("main.c -omain.c");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read("main.c"), "     1: a\n     2: b\n");
    write("x.lst", "old\n");
    write("y.c", "one\n");
    EXPECT_EQ(tv("y.c x.lst").status, 0);
    EXPECT_EQ(read("x.lst"), "     1: one\n");
}

TEST_F(Tavro, MergeInPlace)
{
    merge_inputs();
    run_result_t r = tv("main.i main.p1");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read("main.p1"), merged);
    EXPECT_FALSE(exists("main.p1.out"));
}

TEST_F(Tavro, MergeToOtherFile)
{
    merge_inputs();
    run_result_t r = tv("main.i main.p1 -oout.p1");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read("out.p1"), merged);
    EXPECT_EQ(read("main.p1"), "hdr\n\"1 main.c\nfoo\n\"3\n\"1 h\\\\a.h\n\"9\n");
}

TEST_F(Tavro, UsageErrors)
{
    write("main.c", "x\n");
    write("a.p1", "p\n");
    struct {
        const char *args;
        const char *message;
    } cases[] = {
        {"", "tavro: fatal error: no input files."},
        {"a.p1 b.p1", "More than one p1 file was provided; \"a.p1\", \"b.p1\"\n"},
        {"a.i b.pre", "More than one source file was provided; \"a.i\", \"b.pre\"\n"},
        {"a.lst b.LST", "More than one lst file was provided; \"a.lst\", \"b.LST\"\n"},
        {"main.c", "Missing p1 file or output lst file"},
        {"a.i", "Missing p1 file or output lst file"},
        {"a.p1", "Missing source file"},
        {"-q main.c", "invalid option"},
        {"nope.c -ox.lst", "could not open source file \"nope.c\""},
        {"main.c -onodir/x.lst", "could not open lst file \"nodir/x.lst\""},
    };
    for (const auto &c : cases) {
        run_result_t r = tv(c.args);
        EXPECT_EQ(r.status, 1) << c.args;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << ": " << r.err;
    }
    EXPECT_EQ(read("a.p1"), "p\n");
}

} // namespace
