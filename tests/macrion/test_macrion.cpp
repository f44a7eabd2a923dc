// The installed preprocessor run over small scratch files.
#include <string>
#include <sys/stat.h>
#include <vector>

#include "run_fixture.h"

namespace {

struct file_t {
    const char *name;
    std::string text;
};

// write_all goes through write, so a name with a slash gets its directories made. pp hands its
// arguments to the shell unquoted, so they are split at blanks, and a blank inside an argument has
// to be escaped.
class Macrion : public ProgramTest {
protected:
    run_result_t pp(const std::string &args, const std::string &input = "") { return run("macrion", args, input); }
    void write_all(const std::vector<file_t> &files)
    {
        for (const file_t &f : files)
            write(f.name, f.text);
    }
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

const std::string sysdir = QV8_VERSION_DIR "/zep/dat";

TEST_F(Macrion, DependencyForms)
{
    write_all({{"t.c", "#include \"h.h\"\nint x;\n"},
               {"t.s", "#include \"h.h\"\n"},
               // a guarded header that includes itself is listed once
               {"h.h", "#ifndef H\n#define H\n#include \"h.h\"\n#endif\n"},
               {"sys.c", "#include <zepc.ini>\n#include \"h.h\"\n"},
               {"only.c", "#include <zepc.ini>\n"},
               {"none.c", "int x;\n"}});
    // Whole lists, compared exactly. With -Lgcc and an output ending in .d the list is a rule: t.c
    // gives the target t.p1, t.c under --cmode=k18 gives t.o, and t.s gives t.obj. An output
    // called plain t gets the header names alone. none.c includes nothing and leaves t.d empty,
    // unless --dep_target asks for a rule. -Llist writes the same list with or without
    // --dep_target.
    struct {
        std::string args;
        const char *file; // where the list goes; null for standard output
        std::string list;
    } cases[] = {
        {"-Lgcc t.c t.d", "t.d", " t.d  t.p1:  t.c h.h"},
        {"-LGCC --cmode=k18 t.c t.d", "t.d", " t.d  t.o:  t.c h.h"},
        {"-Lgcc t.s t.d", "t.d", " t.d  t.obj:  t.s h.h"},
        {"-Lgcc -Fsrc.c t.s t.d", "t.d", " t.d  t.p1:  src.c h.h"},
        {"-Lgcc t.c t", "t", " h.h"},
        {"-Lgcc none.c t.d", "t.d", ""},
        {"-Llist t.c t.d", "t.d", " h.h\n"},
        {"-Llist t.c", nullptr, " h.h\n"},
        {"-Llist -Lgcc t.c", nullptr, " h.h\n"},
        {"-Lgcc -I" + sysdir + " sys.c t.d", "t.d",
         " t.d  t.p1:  sys.c h.h " + sysdir + "/zepc.ini"},
        {"-Lgcc --dep_nosys -I" + sysdir + " sys.c t.d", "t.d", " t.d  t.p1:  sys.c h.h"},
        {"-Lgcc --dep_nosys -I" + sysdir + " only.c t.d", "t.d", " t.d  t.p1:  only.c"},
        // A named target: the rule make reads, also without headers.
        {"-Lgcc --dep_target=sub/t.o t.s t.d", "t.d", "sub/t.o: t.s h.h\n"},
        {"-Lgcc --dep_target=t.o none.c t.d", "t.d", "t.o: none.c\n"},
        {"-Lgcc --dep_target=a\\ b.o --dep_nosys -I" + sysdir + " only.c t.d", "t.d", "a\\ b.o: only.c\n"},
        {"-Llist --dep_target=t.o t.c t.d", "t.d", " h.h\n"},
    };
    for (const auto &c : cases) {
        run_result_t r = pp(c.args);
        EXPECT_EQ(r.status, 0) << c.args << ": " << r.err;
        EXPECT_EQ(c.file ? read(c.file) : r.out, c.list) << c.args;
        if (c.file) {
            EXPECT_EQ(r.out, "") << c.args;
        }
    }
}

TEST_F(Macrion, DependencyListEscapesBlanks)
{
    write("t.c", "#include \"a b/h.h\"\n#include <g.h>\n");
    write("a b/h.h", "");
    write("inc/g.h", "");
    // Both ways of finding a header are covered: the quoted name lies under the current directory
    // and the angle name is found through -Iinc. The listed path is the one the header was opened
    // by, so g.h appears as inc/g.h, and the blank in "a b" gets a backslash.
    run_result_t r = pp("-Llist -Iinc t.c t.d");
    EXPECT_EQ(r.status, 0) << r.err;
    std::string d = read("t.d");
    EXPECT_TRUE(contains(d, " a\\ b/h.h\n")) << d;
    EXPECT_TRUE(contains(d, " inc/g.h\n")) << d;
}

TEST_F(Macrion, DependencyModeReadsAHeaderOnce)
{
    // Read a second time, the header would include a file that is missing.
    write("t.c", "#include \"h.h\"\n#include \"h.h\"\n");
    write("h.h", "#ifdef SEEN\n#include \"second.h\"\n#endif\n#define SEEN\n");
    run_result_t r = pp("-Lgcc t.c t.d");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read("t.d"), " t.d  t.p1:  t.c h.h");
    // An ordinary run does read the header twice. The second time SEEN is defined, so second.h is
    // asked for and the run fails, which shows that the success above comes from the dependency
    // mode and not from the header.
    r = pp("t.c");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.err, "(141) can't open include file \"second.h\"")) << r.err;
}

TEST_F(Macrion, IncludeSearchOrder)
{
    // q.h and a.h both exist beside the source and in one. The quoted name must be taken from
    // beside the source, the angle name only from the -I directories, and a.h also lies in two so
    // that the order of the options can be told.
    write("sub/t.c", "#include \"q.h\"\n#include <a.h>\n");
    write("sub/q.h", "beside\n");
    write("one/q.h", "one\n");
    write("sub/a.h", "angle beside\n");
    write("one/a.h", "angle one\n");
    write("two/a.h", "angle two\n");
    run_result_t r = pp("-Ione -Itwo sub/t.c");
    EXPECT_EQ(r.status, 0) << r.err;
    // The text "angle beside" would match here too; the check below that it is absent makes this
    // one mean q.h.
    EXPECT_TRUE(contains(r.out, "beside\n"));
    EXPECT_TRUE(contains(r.out, "\n# 1 \"one/a.h\"\nangle one\n")) << r.out;
    EXPECT_FALSE(contains(r.out, "angle beside"));
    // With the options swapped, two wins, so their order on the command line decides. The slash at
    // the end of -Itwo/ must not be doubled: the marker says two/a.h.
    r = pp("-Itwo/ -Ione sub/t.c");
    EXPECT_TRUE(contains(r.out, "\n# 1 \"two/a.h\"\nangle two\n")) << r.out;
    // a backslash name is tried again with slashes
    write("b.c", "#include \"sub\\q.h\"\n");
    r = pp("b.c");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(contains(r.out, "beside\n"));
}

// Output text of whole runs, markers included.
TEST_F(Macrion, PreprocessedText)
{
    write_all({{"h.h", "int h;\n"}, {"inc/g.h", "int g;\n"}});
    struct {
        const char *args;
        file_t source;
        const char *out;
    } cases[] = {
        {"t.c", {"t.c", "#include \"h.h\"\nx\n"}, "\n# 1 \"t.c\"\n\n# 1 \"h.h\"\nint h;\n\n# 2 \"t.c\"\nx\n"},
        // the name may come from a macro
        {"-Iinc t.c", {"t.c", "#define H <g.h>\n#include H\n"}, "\n# 1 \"t.c\"\n\n# 1 \"inc/g.h\"\nint g;\n"},
        {"-I. --include=h.h t.c", {"t.c", "x\n"}, "\n# 1 \"t.c\"\n\n# 1 \"./h.h\"\nint h;\n\n# 1 \"t.c\"\nx\n"},
        // four blank lines are written as such, five become a marker
        {"t.c", {"t.c", "a\n#line 20 \"z.c\"\nb\n# 7\nc\n\n\n\n\nd\n\n\n\n\n\ne\n"},
         "\n# 1 \"t.c\"\na\n\n# 20 \"z.c\"\nb\n\n# 7\nc\n\n\n\n\nd\n\n# 18\ne\n"},
        {"t.c", {"t.c", "#define F(x) x+1\na\n#pragma keep F(2)\nb\n"}, "\n# 1 \"t.c\"\n\na\n#pragma keep 2+1\nb\n"},
        {"t.c", {"t.c", "a\n#asm\n  mov a,b\n\tnop\n#endasm x\nend\n"},
         "\n# 1 \"t.c\"\na\n\n# 2\n#asm\n  mov a,b\n nop\n#endasm  x\nend\n"},
        // a group that ends skipped lines is followed by a marker
        {"t.c", {"t.c", "#if 0\nno\n#elif 1\nyes\n#else\nno\n#endif\nend\n"},
         "\n# 1 \"t.c\"\n\n\n\nyes\n\n# 8\nend\n"},
        {"-DA -DB=7 t.c", {"t.c", "A B __STDC__ __LINE__ __FILE__\n"}, "\n# 1 \"t.c\"\n1 7 1 1 \"t.c\"\n"},
        {"-DA=2 -DA=3 -D__STDC__=0 t.c", {"t.c", "A __STDC__\n"}, "\n# 1 \"t.c\"\n3 0\n"},
        {"-DA -UA -U__STDC__ t.c", {"t.c", "A __STDC__\n"}, "\n# 1 \"t.c\"\nA __STDC__\n"},
        // the significant length is 31 unless -N gives more, at most 255
        {"t.c", {"t.c", repeat("a", 31) + "b\n"}, "\n# 1 \"t.c\"\naaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\n"},
        {"-N10 t.c", {"t.c", repeat("a", 31) + "b\n"}, "\n# 1 \"t.c\"\naaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\n"},
        {"-N40 t.c", {"t.c", repeat("a", 31) + "b\n"}, "\n# 1 \"t.c\"\naaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab\n"},
        {"--cmode=lmasm a.s", {"a.s", "#define DEBUG\n  ifdef DEBUG\nifndef DEBUG\nIFDEF NOPE\nifdefx y\n"},
         "\n# 1 \"a.s\"\n\nif 1\nif 0\nif 0\nifdefx y\n"},
        {"--cmode=lmlink t.lkr", {"t.lkr", "#IFDEF A\nno\n#FI\nyes\n"}, "\n# 1 \"t.lkr\"\n\n# 4\nyes\n"},
        // a '/' at the end of an argument or a body is given back as it is
        {"t.c", {"t.c", "#define C(a) a\n#define D(x) x/\nC(d/) D(e) C(/)\n"}, "\n# 1 \"t.c\"\n\n\nd/ e/ /\n"},
    };
    // In the cases on name length, 31 letters and a "b" make a name of 32 characters. It loses the
    // "b" by default and also under -N10, since -N does not go below 31, and keeps it under -N40.
    for (const auto &c : cases) {
        write(c.source.name, c.source.text);
        run_result_t r = pp(c.args);
        EXPECT_EQ(r.status, 0) << c.args << ": " << r.err;
        // None of these sources may cause even a warning, which the exit status alone would not
        // show.
        EXPECT_EQ(r.err, "") << c.args;
        EXPECT_EQ(r.out, c.out) << c.args << " over " << c.source.text;
    }
}

// Messages, with the exit status they leave.
TEST_F(Macrion, Diagnostics)
{
    write_all({{"open.h", "/* open\n"}, {"cond.h", "#if 1\n"}, {"sub/h.h", ""}});
    mkdir((dir + "/adir").c_str(), 0755);
    // The message is a part of the error text, and the status tells how grave it is: a warning
    // leaves 0 and an error 1, while -W! makes the same #warning an error. An unterminated block
    // is told at the line after the last one, so a source of two lines gives "t.c: 3", followed by
    // the line the #if stood on. A file that includes itself ends when no more files can be
    // opened.
    struct {
        const char *source;
        const char *args;
        int status;
        const char *message;
    } cases[] = {
        {"#error bad thing\n", "", 1, "(103) #error: bad thing"},
        {"#warning take care\nx\n", "", 0, "(162) #warning: take care (warning)"},
        {"#warning take care\nx\n", "-W!", 1, "(162) #warning: take care"},
        {"#info hello\n", "", 0, "t.c: 1: #info: hello"},
        {"#advisory careful\n", "", 0, "t.c: 1: #advisory: careful"},
        {"#assert 1 == 2\n", "", 1, "(104) preprocessor #assert failure"},
        {"#endasm\n", "", 1, "(105) no #asm before #endasm"},
        {"#asm\n#asm\n#endasm\n", "", 1, "(106) nested #asm directives"},
        {"#bogus\n", "", 0, "(107) illegal # directive \"bogus\""},
        {"#include h.h\n", "", 1, "(109) #include syntax error"},
        {"#include \"h.h\nx\n", "", 1, "(109) #include syntax error"},
        {"#undef 3\n", "", 1, "(114) illegal #undef argument"},
        {"#ident \"v1\"\n", "-W-1", 0, "(163) unexpected text in control line ignored"},
        {"#if 0\n#bogus text\n#endif\n", "-W-1", 0, "(163) unexpected text in control line ignored"},
        {"#endif junk\n", "", 1, "(102) #endif must be in an #if"},
        {"#if 1\n#else\n#elif 1\n#endif\n", "", 1, "(101) #elif cannot follow #else"},
        {"#if 1\n#else\n#else\n#endif\n", "", 1, "(101) #else cannot follow #else"},
        {"#ifdef 3\n#endif\n", "", 1, "(108) #if[n][def] without an argument"},
        {"#if\n#endif\n", "", 1, "(108) #if[n][def] without an argument"},
        {"#if 1\nx\n", "", 1, "t.c: 3: (100) unterminated #if[n][def] block from line 1"},
        {"\n#include \"cond.h\"\n", "", 1, "t.c: 3: (100) unterminated #if[n][def] block from line 1"},
        {"#include \"nope.h\"\nint x;\n", "", 1, "(141) can't open include file \"nope.h\": No such file or directory"},
        {"#include <nope.h>\n", "-Iinc", 1, "(141) can't open include file \"nope.h\": No such file or directory"},
        {"#include \"adir\"\n", "", 1, "(141) can't open include file \"adir\": Is a directory"},
        {"#include \"t.c\"\n", "", 1, "(141) can't open include file \"t.c\": Too many open files"},
        {"int a; /* open\n", "", 1, "(139) end of file in comment"},
        {"#include \"open.h\"\n*/ x\n", "", 0, "(180) unterminated comment in included file"},
        {"#define S \"abc\n", "", 1, "(113) unterminated string in preprocessor macro body"},
        {"#include \"sub/h.h\"\n", "--cmode=scd", 0,
         "(1427) machine-dependent path specified in name of included file; use -I instead"},
        {"x\n", "-W-1 -UNEVER", 0, "(177) symbol \"NEVER\" in -U option was never defined"},
        // in dependency mode the first error ends the run, warnings are off
        {"#error one\n#error two\n#include \"h.h\"\n", "-Llist", 1, "(103) #error: one"},
    };
    // Each source is written over the same t.c, the name that the expected messages carry and that
    // the self-including case relies on.
    for (const auto &c : cases) {
        write("t.c", c.source);
        run_result_t r = pp(std::string(c.args) + " t.c");
        EXPECT_EQ(r.status, c.status) << c.source;
        EXPECT_TRUE(contains(r.err, c.message)) << c.source << r.err;
    }
    // Without -L both errors would be told, as MessagesShowTheSourceLine shows for a run that goes
    // on after its first error. With -L the run ends at "#error one", so neither the second error
    // nor the warning may appear.
    write("t.c", "#error one\n#error two\n#warning w\n");
    run_result_t r = pp("-Llist t.c");
    EXPECT_FALSE(contains(r.err, "two")) << r.err;
    EXPECT_FALSE(contains(r.err, "(162)")) << r.err;
}

TEST_F(Macrion, MessagesShowTheSourceLine)
{
    // The caret stands under the message's column, or after the text when
    // the text is shorter than the line up to there.
    write("d.c", "#warning w\n#error e\n\t\t\t\t\t\t\t#error deep\n");
    run_result_t r = pp("d.c");
    EXPECT_EQ(r.status, 1);
    // Tabs count to stops of eight. Seven of them fill 56 columns and "#error deep" adds 11, so
    // the caret belongs in column 67. The 47 blanks, the 18 characters of the message and one more
    // blank make up the 66 columns before it. On the short lines the message would not fit to the
    // left, so it follows the caret.
    EXPECT_EQ(r.err, "d.c:\n     1:\t#warning w\n\t         ^ (162) #warning: w (warning)\n"
                     "     2:\t#error e\n\t       ^ (103) #error: e\n"
                     "     3:\t\t\t\t\t\t\t\t#error deep\n\t" + std::string(47, ' ') + "(103) #error: deep ^\n");
    // With -E1 a message is a single line that begins with file and line number, and the source
    // line is left out.
    r = pp("-E1 d.c");
    EXPECT_TRUE(contains(r.err, "d.c: 2: (103) #error: e (error)\n")) << r.err;
}

TEST_F(Macrion, NestingLimit)
{
    // Exactly 31 open blocks are accepted and the 32nd is refused. The "#if 0" round shows that
    // blocks inside skipped text count as well, since they too must be matched with their #endif.
    for (const char *kind : {"#if 1\n", "#if 0\n"}) {
        write("ok.c", repeat(kind, 31) + "deep\n" + repeat("#endif\n", 31));
        run_result_t r = pp("ok.c");
        EXPECT_EQ(r.status, 0) << kind << r.err;
        write("bad.c", repeat(kind, 32) + "deep\n" + repeat("#endif\n", 32));
        r = pp("bad.c");
        EXPECT_EQ(r.status, 1) << kind;
        EXPECT_TRUE(contains(r.err, "(144) too many nested #if blocks")) << r.err;
    }
}

TEST_F(Macrion, MacroDumpGoesToOutputFile)
{
    write("t.c", "#define ONE 1\ntext\n");
    // The second file argument receives the list of definitions in place of the preprocessed text,
    // so the source's own line must be missing from it.
    run_result_t r = pp("-dM t.c out.txt");
    EXPECT_EQ(r.status, 0) << r.err;
    std::string d = read("out.txt");
    EXPECT_TRUE(contains(d, "#define ONE 1")) << d;
    EXPECT_FALSE(contains(d, "text"));
}

TEST_F(Macrion, HtmlMacroReport)
{
    // F has two parameters and E an empty parameter list, which the report must tell apart from a
    // macro without any list: it says "2" and "empty" here, and "none" for __LINE__.
    write("t.c", "#define F(a,b) a<b\n#define E() x\nF(1,2)\n");
    run_result_t r = pp("--udf=r.html t.c");
    EXPECT_EQ(r.status, 0) << r.err;
    // A page of frames: the table of contents and the report itself.
    std::string frame = read("r.html");
    EXPECT_TRUE(contains(frame, "<TITLE>MACRION information for t.c</TITLE>")) << frame;
    // The report is spread over three files whose names come from the option: r.html holds the
    // frames, and the prefixes main_ and toc_ give the other two.
    EXPECT_TRUE(contains(frame, "src=\"main_r.html\"")) << frame;
    EXPECT_TRUE(contains(read("toc_r.html"), "MACRION symbol table"));
    std::string h = read("main_r.html");
    EXPECT_TRUE(contains(h, "udf_styles.css"));
    EXPECT_TRUE(contains(h, "<a name=\"MACRION\">"));
    EXPECT_TRUE(contains(h, "<code>--udf=r.html</code>"));
    EXPECT_TRUE(contains(h, "<a name=\"symbol_table\">"));
    EXPECT_TRUE(contains(h, "<tr><td><b>Macro name</b></td><td><b>Arguments</b></td><td><b>Value</b></td></tr>"));
    EXPECT_TRUE(contains(h, "<tr><td><code>__LINE__</code></td><td>none</td><td><i>dynamic replacement</i></td></tr>"));
    // The body's own text is escaped; parameters show as <n>.
    const std::string f = "<tr><td><code>F</code></td><td>2</td><td><0>&lt;<1></td>";
    EXPECT_TRUE(contains(h, f)) << h;
    EXPECT_TRUE(contains(h, "<tr><td><code>E</code></td><td>empty</td><td>x</td></tr>")) << h;
    // The definition and the expansion each add a row.
    EXPECT_NE(h.find(f, h.find(f) + 1), std::string::npos) << h;
    // The closing tags come last, so finding them shows that the report was written to its end.
    EXPECT_TRUE(contains(h, "</table>\n</BODY>\n</HTML>\n")) << h;
}

TEST_F(Macrion, OutputReplacesItsTargetWhenComplete)
{
    // The input named as the output is refused; an output replaced keeps
    // the old file's permissions.
    write("t.c", "#define A 5\nA\n");
    struct stat st;
    // The refusal has to come before anything is written, for otherwise the source would be lost;
    // the read below checks that it is unchanged.
    run_result_t r = pp("t.c t.c");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(contains(r.err, "(398) output file can't be also an input file")) << r.err;
    EXPECT_EQ(read("t.c"), "#define A 5\nA\n");
    write("t.i", "old\n");
    // 0640 differs from the mode a new file usually gets, so finding it again after the run shows
    // that it was carried over.
    chmod((dir + "/t.i").c_str(), 0640);
    r = pp("t.c t.i");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read("t.i"), "\n# 1 \"t.c\"\n\n5\n");
    ASSERT_EQ(stat((dir + "/t.i").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // A failed run leaves the old output, and nothing beside it.
    write("e.c", "#error x\n");
    write("e.i", "old\n");
    r = pp("e.c e.i");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(read("e.i"), "old\n");
    // The semicolon ends the macrion command, so the fixture's redirections apply to ls alone and
    // r.out is the directory listing. ls leaves out the fixture's own files because their names
    // start with a dot. The failed run must have left neither e.d nor any partly written file.
    r = run("macrion", "-Lgcc e.c e.d; ls");
    EXPECT_EQ(r.out, "e.c\ne.i\nt.c\nt.i\n");
}

TEST_F(Macrion, BadInputEndsCleanly)
{
    // Not text at all: read as lines that zero bytes cut short.
    write("b.c", not_text(4096) + "\n#if\n\"open '\n/*");
    run_result_t r = pp("b.c");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(contains(r.err, "(139) end of file in comment")) << r.err;
    mkdir((dir + "/adir").c_str(), 0755);
    // One case for each kind of file that can fail to open: the input, the output and the command
    // file. A directory given as input is refused with a reason of its own.
    struct {
        const char *args;
        const char *message;
    } cases[] = {
        {"nofile.c", "(141) can't open input file \"nofile.c\""},
        {"adir", "(141) can't open input file \"adir\": Is a directory"},
        {"b.c nodir/out.i", "(141) can't open output file \"nodir/out.i\""},
        {"@nofile", "(141) can't open command file \"nofile\""},
    };
    for (const auto &c : cases) {
        r = pp(c.args);
        EXPECT_EQ(r.status, 1) << c.args;
        EXPECT_TRUE(contains(r.err, c.message)) << c.args << ": " << r.err;
    }
}

TEST_F(Macrion, CommandLine)
{
    write("t.c", "A\n");
    // Read through @opts, the file supplies both the option and the input name.
    write("opts", "-DA=5 t.c\n");
    // The input text plays two parts: with no arguments at all it is read as the command line, and
    // with "-" it is the source, whose marker then has an empty name. A null out or err is not
    // checked.
    struct {
        const char *args;
        const char *input;
        int status;
        const char *out;
        const char *err;
    } cases[] = {
        {"@opts", "", 0, "\n# 1 \"t.c\"\n5\n", ""},
        {"", "-DA=6 t.c\n", 0, "\n# 1 \"t.c\"\n6\n", ""},
        {"-DA=7 -", "A\n", 0, "\n# 1 \"\"\n7\n", ""},
        {"-V -Ione -Itwo t.c", "", 0, nullptr,
         "#include \"...\" search starts here:\n#include <...> search starts here:\none\ntwo\nEnd of search list.\n"},
        {"--ver", "", 0, "Component:\tpreprocessor", nullptr},
        {"t.c a b", "", 1, nullptr, "(110) too many file arguments; usage: macrion [input [output]]"},
        {"-Q t.c", "", 1, nullptr, "(168) unknown option \"-Q\""},
        {"--nosuch t.c", "", 1, nullptr, "(168) unknown option \"--nosuch\""},
        {"-L t.c", "", 1, nullptr, "(1448) no dependency file type specified with -L option"},
        {"-Lmake t.c", "", 1, nullptr, "(1449) unknown dependency file type (make)"},
        {"-Llist -Lgcc t.c", "", 0, nullptr, "(1447) extra -L option (-Lgcc) ignored"},
    };
    for (const auto &c : cases) {
        run_result_t r = pp(c.args, c.input);
        EXPECT_EQ(r.status, c.status) << c.args << ": " << r.err;
        if (c.out) {
            EXPECT_TRUE(contains(r.out, c.out)) << c.args << ": " << r.out;
        }
        if (c.err) {
            // An empty string is part of every text, so contains would accept any message; an
            // empty err therefore asks for no error text at all.
            EXPECT_TRUE(*c.err ? contains(r.err, c.err) : r.err.empty()) << c.args << ": " << r.err;
        }
    }
    // -H names each header once; -E appends the messages to a file.
    write("h.c", "#include \"h.h\"\n#include \"h.h\"\n#warning w\n");
    write("h.h", "");
    run_result_t r = pp("-H h.c");
    // The name must be the very first thing written, and the search from position 1 finds a second
    // one if the header is listed again.
    EXPECT_EQ(r.err.substr(0, 4), "h.h\n") << r.err;
    EXPECT_EQ(r.err.find("h.h\n", 1), std::string::npos) << r.err;
    write("log", "before\n");
    // The messages go to the log instead of standard error. The line written beforehand must still
    // be there, which tells appending from replacing.
    r = pp("-Elog h.c");
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(contains(read("log"), "before\n")) << read("log");
    EXPECT_TRUE(contains(read("log"), "(162) #warning: w")) << read("log");
}

} // namespace
