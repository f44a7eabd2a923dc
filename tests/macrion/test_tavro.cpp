// The installed source listing tool run over small scratch files.
#include <string>
#include <sys/stat.h>

#include "run_fixture.h"

namespace {

class Tavro : public ProgramTest {
protected:
    run_result_t tv(const std::string &args) { return run("tavro", args); }
    // The two inputs of a merge: main.i holds the source text with its markers, and main.p1 has
    // lines starting with a quote that name a line, and sometimes a file. In main.i the
    // backslashes of a name are doubled once more, so four there match two in main.p1.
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
    // The listing can be named without -o, since the suffix .lst marks the argument as the output.
    EXPECT_EQ(tv("y.c x.lst").status, 0);
    EXPECT_EQ(read("x.lst"), "     1: one\n");
}

TEST_F(Tavro, MergeInPlace)
{
    merge_inputs();
    run_result_t r = tv("main.i main.p1");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read("main.p1"), merged);
    // No work file may stay beside the result.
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

TEST_F(Tavro, MergeOverThePreprocessedSource)
{
    merge_inputs();
    // The mode is set apart from the usual one to show that replacing main.i keeps it.
    chmod((dir + "/main.i").c_str(), 0640);
    run_result_t r = tv("main.i main.p1 -omain.i");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read("main.i"), merged);
    struct stat st;
    ASSERT_EQ(stat((dir + "/main.i").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(Tavro, DirectiveLinesKeepTheNumbering)
{
    // Lines that start with '#' but carry no number are text the
    // preprocessor passed through; the lines after them keep their numbers.
    write("m.i", "\n# 1 \"m.c\"\nint a;\n#pragma x \"q.c\"\nint b;\n\n# 5\n#asm\n nop\n#endasm \nint c;\n");
    // After "# 5" the #asm line is 5, nop 6, #endasm 7 and int c; 8. If #asm or #endasm were taken
    // for markers and not counted, the references "6 and "8 would get the wrong text.
    write("m.p1", "\"1 m.c\n\"2\n\"3\n\"6\n\"8\n");
    run_result_t r = tv("m.i m.p1");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read("m.p1"), "\"1 m.c\n[; ;m.c: 1: int a;\n\"2\n[; ;m.c: 2: #pragma x \"q.c\"\n\"3\n[; ;m.c: 3: int b;\n"
                            "\"6\n[; ;m.c: 6:  nop\n\"8\n[; ;m.c: 8: int c;\n");
}

TEST_F(Tavro, UsageErrors)
{
    write("main.c", "x\n");
    write("a.p1", "p\n");
    // A "#" without a number in the source and a quote without a number in the p1 file are the
    // smallest inputs that make each reader fail.
    write("bad.i", "# \n");
    write("bad.p1", "\"x\n");
    write("main.i", "x\n");
    // Files are sorted by suffix, whatever its case, as b.LST shows. Names such as b.pre are never
    // created, so the complaint about two files of one kind has to come before either is opened.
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
        {"bad.i a.p1", "error reading input source file"},
        {"main.i bad.p1", "error processing input P1"},
        {"nope.i a.p1", "could not open source file \"nope.i\""},
    };
    for (const auto &c : cases) {
        run_result_t r = tv(c.args);
        EXPECT_EQ(r.status, 1) << c.args;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << ": " << r.err;
    }
    // The failed merges must not have touched their p1 files, which would have been the output.
    EXPECT_EQ(read("a.p1"), "p\n");
    EXPECT_EQ(read("bad.p1"), "\"x\n");
    EXPECT_FALSE(exists("a.p1.out"));
}

TEST_F(Tavro, BinaryInputsEndCleanly)
{
    const std::string bytes = not_text(4096);
    write("b.i", bytes);
    write("b.p1", bytes);
    write("b.c", bytes);
    for (const char *args : {"b.i b.p1", "b.c -ob.lst"}) {
        run_result_t r = tv(args);
        // Either 0 or 1 will do, as the bytes may or may not be accepted. A crash gives 128 or
        // more and fails the check.
        EXPECT_LT(r.status, 2) << args << r.err;
    }
}

} // namespace
