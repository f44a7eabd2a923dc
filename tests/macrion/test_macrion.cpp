// The installed preprocessor run over small scratch files.
#include <string>

#include "run_fixture.h"

namespace {

class Macrion : public ProgramTest {
protected:
    run_result_t pp(const std::string &args) { return run("macrion", args); }
};

bool contains(const std::string &s, const std::string &part)
{
    return s.find(part) != std::string::npos;
}

std::string repeat(const std::string &s, int n)
{
    std::string r;
    for (int i = 0; i < n; i++)
        r += s;
    return r;
}

TEST_F(Macrion, MakeDependencyRule)
{
    write("t.c", "#include \"h.h\"\nint x;\n");
    write("h.h", "#include \"h.h\"\n");
    // h.h includes itself once more through a guardless include: listed once
    write("h.h", "#ifndef H\n#define H\n#include \"h.h\"\n#endif\n");
    run_result_t r = pp("-Lgcc t.c t.d");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read("t.d"), " t.d  t.p1:  t.c h.h");
    EXPECT_EQ(r.out, "");
}

TEST_F(Macrion, DependencyTargetExtensionFollowsModeAndSource)
{
    write("t.c", "#include \"h.h\"\n");
    write("t.s", "#include \"h.h\"\n");
    write("h.h", "");
    EXPECT_EQ(pp("-Lgcc --cmode=k18 t.c t.d").status, 0);
    EXPECT_EQ(read("t.d"), " t.d  t.o:  t.c h.h");
    EXPECT_EQ(pp("-Lgcc t.s t.d").status, 0);
    EXPECT_EQ(read("t.d"), " t.d  t.obj:  t.s h.h");
    EXPECT_EQ(pp("-Lgcc -Fsrc.c t.s t.d").status, 0);
    EXPECT_EQ(read("t.d"), " t.d  t.p1:  src.c h.h");
}

TEST_F(Macrion, DependencyListEscapesBlanks)
{
    write("t.c", "#include \"a b/h.h\"\n#include <g.h>\n");
    write("a b/h.h", "");
    write("inc/g.h", "");
    run_result_t r = pp("-Llist -Iinc t.c t.d");
    EXPECT_EQ(r.status, 0) << r.err;
    std::string d = read("t.d");
    EXPECT_TRUE(contains(d, " a\\ b/h.h\n")) << d;
    EXPECT_TRUE(contains(d, " inc/g.h\n")) << d;
}

TEST_F(Macrion, IncludeSearchOrder)
{
    write("sub/t.c", "#include \"q.h\"\n#include <a.h>\n");
    write("sub/q.h", "beside\n");
    write("one/q.h", "one\n");
    write("sub/a.h", "angle beside\n");
    write("one/a.h", "angle one\n");
    write("two/a.h", "angle two\n");
    run_result_t r = pp("-Ione -Itwo sub/t.c");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(contains(r.out, "beside\n"));
    EXPECT_TRUE(contains(r.out, "angle one\n"));
    EXPECT_FALSE(contains(r.out, "angle beside"));
    r = pp("-Itwo -Ione sub/t.c");
    EXPECT_TRUE(contains(r.out, "angle two\n"));
    // a backslash name is tried again with slashes
    write("b.c", "#include \"sub\\q.h\"\n");
    r = pp("b.c");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(contains(r.out, "beside\n"));
}

TEST_F(Macrion, MissingIncludeIsFatal)
{
    write("t.c", "#include \"nope.h\"\nint x;\n");
    run_result_t r = pp("t.c");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.err, "(141) can't open include file \"nope.h\"")) << r.err;
}

TEST_F(Macrion, LineMarkersAndLineDirective)
{
    // four blank lines are written as such, five become a marker
    write("t.c", "a\n#line 20 \"z.c\"\nb\n# 7\nc\n\n\n\n\nd\n\n\n\n\n\ne\n");
    run_result_t r = pp("t.c");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "\n# 1 \"t.c\"\na\n\n# 20 \"z.c\"\nb\n\n# 7\nc\n\n\n\n\nd\n\n# 18\ne\n");
}

TEST_F(Macrion, DiagnosticDirectives)
{
    write("e.c", "#error bad thing\n");
    run_result_t r = pp("e.c");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.err, "(103) #error: bad thing")) << r.err;
    write("w.c", "#warning take care\nx\n");
    r = pp("w.c");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(contains(r.err, "(162) #warning: take care (warning)")) << r.err;
    EXPECT_EQ(pp("-W! w.c").status, 1);
}

TEST_F(Macrion, PragmaAndAsmPassThrough)
{
    write("t.c", "#define F(x) x+1\n#pragma keep F(2)\n#asm\n  mov a,b\n#endasm\nend\n");
    run_result_t r = pp("t.c");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(contains(r.out, "#pragma keep 2+1\n")) << r.out;
    EXPECT_TRUE(contains(r.out, "#asm\n  mov a,b\n#endasm \nend\n")) << r.out;
}

TEST_F(Macrion, NestingLimit)
{
    write("ok.c", repeat("#if 1\n", 31) + "deep\n" + repeat("#endif\n", 31));
    run_result_t r = pp("ok.c");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(contains(r.out, "deep\n"));
    write("bad.c", repeat("#if 1\n", 32) + "deep\n" + repeat("#endif\n", 32));
    r = pp("bad.c");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.err, "(144) too many nested #if blocks")) << r.err;
}

TEST_F(Macrion, ConditionalErrors)
{
    struct {
        const char *text;
        const char *message;
    } cases[] = {
        {"#if 1\n#else\n#elif 1\n#endif\n", "(101) #elif cannot follow #else"},
        {"#endif\n", "(102) #endif must be in an #if"},
        {"#ifdef 3\n#endif\n", "(108) #if[n][def] without an argument"},
        {"#if 1\nx\n", "(100) unterminated #if[n][def] block from line 1"},
    };
    for (const auto &c : cases) {
        write("t.c", c.text);
        run_result_t r = pp("t.c");
        EXPECT_EQ(r.status, 1) << c.text;
        EXPECT_TRUE(contains(r.err, c.message)) << c.text << r.err;
    }
    write("t.c", "#if 0\n#bogus text\n#endif\n");
    EXPECT_TRUE(contains(pp("-W-1 t.c").err, "(163)"));
}

TEST_F(Macrion, AssemblerModeIfdef)
{
    write("a.s", "#define DEBUG\n  ifdef DEBUG\nifndef DEBUG\nIFDEF NOPE\nifdefx y\n");
    run_result_t r = pp("--cmode=lmasm a.s");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(contains(r.out, "if 1\nif 0\nif 0\nifdefx y\n")) << r.out;
}

TEST_F(Macrion, LinkerScriptDirectivesIgnoreCase)
{
    write("t.lkr", "#IFDEF A\nno\n#FI\nyes\n");
    run_result_t r = pp("--cmode=lmlink t.lkr");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(contains(r.out, "no"));
    EXPECT_TRUE(contains(r.out, "yes"));
}

TEST_F(Macrion, DefinesAndPredefinedMacros)
{
    write("t.c", "A B __STDC__ __LINE__ __FILE__\n");
    run_result_t r = pp("-DA -DB=7 t.c");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(contains(r.out, "1 7 1 1 \"t.c\"\n")) << r.out;
    r = pp("-DA -UA -U__STDC__ t.c");
    EXPECT_TRUE(contains(r.out, "A B __STDC__ 1")) << r.out;
    r = pp("-W-1 -UNEVER t.c");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(contains(r.err, "(177) symbol \"NEVER\" in -U option was never defined")) << r.err;
}

TEST_F(Macrion, MacroDumpGoesToOutputFile)
{
    write("t.c", "#define ONE 1\ntext\n");
    run_result_t r = pp("-dM t.c out.txt");
    EXPECT_EQ(r.status, 0) << r.err;
    std::string d = read("out.txt");
    EXPECT_TRUE(contains(d, "#define ONE 1")) << d;
    EXPECT_FALSE(contains(d, "text"));
}

TEST_F(Macrion, HtmlMacroReport)
{
    write("t.c", "#define F(a,b) a<b\t\n#define E() x\nF(1,2)\n");
    run_result_t r = pp("--udf=r.html t.c");
    EXPECT_EQ(r.status, 0) << r.err;
    std::string h = read("r.html");
    EXPECT_TRUE(contains(h, "<title>MACRION information for t.c</title>"));
    EXPECT_TRUE(contains(h, "<td><b>Macro name</b></td><td><b>Arguments</b></td><td><b>Value</b></td>"));
    EXPECT_TRUE(contains(h, "<tr><td><code>__LINE__</code></td><td>none</td><td><i>dynamic replacement</i></td></tr>"));
    EXPECT_TRUE(contains(h, "<tr><td><code>F</code></td><td>2</td><td><0><<1></td></tr>")) << h;
    EXPECT_TRUE(contains(h, "<tr><td><code>E</code></td><td>empty</td><td>x</td></tr>")) << h;
    EXPECT_TRUE(contains(h, "</html>"));
}

TEST_F(Macrion, BadInputEndsCleanly)
{
    write("c.c", "int a; /* open\n");
    run_result_t r = pp("c.c");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.err, "(139) end of file in comment")) << r.err;
    write("b.c", std::string("\x7f" "ELF\x01\x00\x02\xff\xfe\n\x00\x00#if\n", 16));
    r = pp("b.c");
    EXPECT_LT(r.status, 2) << r.err;
    r = pp("nofile.c");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.err, "(141) can't open input file \"nofile.c\"")) << r.err;
}

TEST_F(Macrion, CommandLineErrors)
{
    write("t.c", "x\n");
    run_result_t r = pp("t.c a b");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.err, "(110) too many file arguments")) << r.err;
    r = pp("-Q t.c");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.err, "(168) unknown option \"-Q\"")) << r.err;
    r = pp("-Lmake t.c");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.err, "(1449) unknown dependency file type (make)")) << r.err;
}

TEST_F(Macrion, ArgumentsFromCommandFile)
{
    write("t.c", "A\n");
    write("opts", "-DA=5 t.c\n");
    run_result_t r = pp("@opts");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(contains(r.out, "5\n")) << r.out;
}

} // namespace
