// The character reader, the scanners and the output primitives.
#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

#include "alert.h"
#include "cmode.h"
#include "pp_fixture.h"
#include "ppmacro.h"

namespace {

// Checks the lowest layer of the preprocessor: get_char() and unget() over stacked inputs, the
// scanners built on them, the output of text and line markers, and the string helpers. The input
// pushed last is read first, and when it ends reading goes on in the one below, so several tests
// watch what happens at that border. read_all() shows what the reader delivers, while run() and
// output() show what is written. The pp_ variables are shared module state that tests set by hand,
// and table cases start from fresh().
class ReaderTest : public PpTest {};

struct read_case_t {
    const char *name;
    // A std::string, because one case holds a zero byte at which a plain C string would end.
    std::string in;
    const char *out;       // units read, markers as '@'
    unsigned message;      // 0 for none expected
    uint32_t last_line;    // line counter at the end of the main file
};

TEST_F(ReaderTest, ReadsSplicesTrigraphsAndComments)
{
    // The line counter starts at 1 and counts source newlines, also those inside comments and
    // splices: "ab\", newline, "cd", newline reads as one line but ends at 3. A missing last
    // newline is supplied and counted. Trigraphs are spelled with an escaped question mark so that
    // the compiler does not replace them in this source.
    const read_case_t cases[] = {
        {"empty comment is one blank", "x/**/y\n", "x y\n", 0, 2},
        {"comment before newline leaves the newline", "x/* c */\n", "x\n", 0, 2},
        {"comment before blank leaves the blank", "x/* c */ y\n", "x y\n", 0, 2},
        {"line comment", "a//c\nb\n", "a\nb\n", 0, 3},
        {"backslash continues a line comment", "a // c \\\n more\nb\n", "a \nb\n", 0, 4},
        {"block comment over lines", "a/*\n\n*/b\n", "a b\n", 0, 4},
        {"nested comment start", "/* a /* b */\n", "\n", 179, 2},
        {"slash alone", "a/b\n", "a/b\n", 0, 2},
        {"trigraph", "a ?\?= b\n", "a # b\n", 1470, 2},
        {"trigraph in a literal", "\"?\?(\"\n", "\"[\"\n", 1470, 2},
        {"no trigraph", "a ??? b ?? c\n", "a ??? b ?? c\n", 0, 2},
        {"trigraph backslash splices", "a?\?/\nb\n", "ab\n", 1470, 3},
        {"splice", "ab\\\ncd\n", "abcd\n", 0, 3},
        {"blanks before the spliced newline", "ab\\  \ncd\n", "abcd\n", 1342, 3},
        {"lone backslash", "a\\b\n", "a\\b\n", 0, 2},
        {"CR LF", "a\r\nb\r\n", "a\nb\n", 0, 3},
        {"lone CR dropped", "a\rb\n", "ab\n", 0, 2},
        {"vertical tab and form feed", "x\vy\fz\n", "x y z\n", 0, 2},
        {"no newline at the end", "end", "end\n", 0, 2},
        {"zero byte ends the line", std::string("ab\0cd\nef\n", 9), "ab\nef\n", 0, 3},
    };
    for (const read_case_t &c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        set_warnlevel(-9);
        input(c.in);
        EXPECT_EQ(read_all(), c.out);
        if (c.message)
            EXPECT_TRUE(has_message(c.message));
        else
            EXPECT_TRUE(messages().empty()) << messages()[0];
        EXPECT_EQ(pp_line, c.last_line);
    }
}

TEST_F(ReaderTest, TrigraphWarningTextNamesTheThirdCharacter)
{
    set_warnlevel(-9);
    input("a ?\?= b\n");
    read_all();
    EXPECT_NE(message(1470).find("trigraph sequence \"?\?=\" replaced"), std::string::npos);
}

TEST_F(ReaderTest, UngetRereadsAReplacedTrigraph)
{
    input("?\?=x\n");
    EXPECT_EQ(get_char(), '#');
    // Three source characters became one unit, so one step back has to cover all three; a shorter
    // step would deliver the "=".
    unget();
    EXPECT_EQ(get_char(), '#');
    EXPECT_EQ(get_char(), 'x');
}

TEST_F(ReaderTest, UngetOverANewlineLowersTheLineCounter)
{
    input("a\nb\n");
    EXPECT_EQ(get_char(), 'a');
    EXPECT_EQ(get_char(), '\n');
    EXPECT_EQ(pp_line, 2u);
    // The newline was counted when it was read. If the step back did not undo that, reading it
    // again would count it twice.
    unget();
    EXPECT_EQ(pp_line, 1u);
    EXPECT_EQ(get_char(), '\n');
    EXPECT_EQ(get_char(), 'b');
}

TEST_F(ReaderTest, CommentStandsForABlankThatCanBeReadAgain)
{
    input("x/**/y\n");
    EXPECT_EQ(get_char(), 'x');
    EXPECT_EQ(get_char(), ' ');
    // The four characters of the comment gave one blank, and stepping back must give that blank
    // again, not a slash.
    unget();
    EXPECT_EQ(get_char(), ' ');
    EXPECT_EQ(get_char(), 'y');
}

TEST_F(ReaderTest, UnterminatedCommentIsAnErrorAtTheEnd)
{
    input("a /* open\nstill\n");
    EXPECT_EQ(read_all(), "a ");
    EXPECT_TRUE(has_message(139));
    // The end of the input can be read again and keeps giving 0.
    EXPECT_EQ(get_char(), 0);
}

TEST_F(ReaderTest, LineCommentAtTheEndOfInputGivesANewline)
{
    input("a // open");
    EXPECT_EQ(read_all(), "a \n");
    EXPECT_TRUE(messages().empty());
}

TEST_F(ReaderTest, KeptCommentsAreWrittenAsRead)
{
    pp_keep_comments = 1;
    input("a/* c */b // d\n");
    EXPECT_EQ(read_all(), "a b \n");
    // Kept comments go straight to the output while they are skipped. The a and b were only read
    // and not written, so the two comments stand side by side.
    EXPECT_EQ(output(), "/* c */// d");
}

TEST_F(ReaderTest, AssemblerModeSemicolonStartsAComment)
{
    cmode_set("lmasm");
    // The text loop drops the blank before the comment; the reader itself still delivers it, as
    // the next test shows.
    EXPECT_EQ(run("movlw 5 ; load\n"), "\n# 1 \"t.c\"\nmovlw 5\n");
    fresh();
    cmode_set("lmasm");
    // A semicolon inside a string is not the start of a comment.
    EXPECT_EQ(run("db \";\" ; c\n"), "\n# 1 \"t.c\"\ndb \";\"\n");
}

TEST_F(ReaderTest, AssemblerModeReadsTheCommentBlankAndNewline)
{
    cmode_set("lmasm");
    input("movlw 5 ; load\nnext\n");
    EXPECT_EQ(read_all(), "movlw 5 \nnext\n");
}

// A line is never cut in two (that changed the meaning of a name or a
// string in it): the buffer grows to hold it, also across several doublings,
// and a zero byte still ends the line there.
TEST_F(ReaderTest, LongLineIsReadWhole)
{
    // The first four lengths move the newline across 10240 one place at a time, where an error by
    // one would show. 50000 is more than four times that size and needs several growth steps.
    for (size_t n : {10238u, 10239u, 10240u, 10241u, 50000u}) {
        fresh();
        input(std::string(n, 'a') + "\nb\n");
        EXPECT_EQ(read_all(), std::string(n, 'a') + "\nb\n") << n;
    }
    fresh();
    // Everything between the zero byte and the newline is lost, also in a buffer that has grown.
    input(std::string(30000, 'a') + std::string(1, '\0') + "lost\nb");
    EXPECT_EQ(read_all(), std::string(30000, 'a') + "\nb\n");
}

TEST_F(ReaderTest, TextInputEndsWithOneEndMarker)
{
    input("z\n");
    pp_input_t *in = push_input(PP_FILE_BUFSIZE, u"m");
    in->i_buf[0] = 'q';
    pp_macro_t fake = {};
    in->i_macro = &fake;
    // This stands for an expansion in progress; passing the end of the input must lower the count
    // to 0.
    fake.m_inuse = 1;
    EXPECT_EQ(get_char(), 'q');
    EXPECT_EQ(get_char(), PP_ENDEXP);
    // The end marker can be put back and read again, so the input has to stay usable until the
    // unit after it is asked for.
    unget();
    EXPECT_EQ(get_char(), PP_ENDEXP);
    EXPECT_EQ(get_char(), 'z');
    EXPECT_EQ(fake.m_inuse, 0);
}

TEST_F(ReaderTest, UngetBeforeTheStartIsFatal)
{
    EXPECT_EXIT(
        {
            set_alert_output(nullptr);
            text_input(u"a");
            unget();
        },
        ::testing::ExitedWithCode(1), "\\(159\\) too many calls to unget");
}

TEST_F(ReaderTest, PreincludeTextIsReadFirstAndCanBeSteppedBack)
{
    add_preinclude("first.h");
    input("x\n");
    std::string s;
    // The text has 19 units: 9 up to the blank, 9 for <first.h> and the newline.
    for (int i = 0; i < 19; i++)
        s += static_cast<char>(get_char());
    EXPECT_EQ(s, "#include <first.h>\n");
    EXPECT_EQ(get_char(), 'x');
    // Two steps back lead from the x of the main input into the text before it, to that text's
    // newline.
    unget();
    unget();
    EXPECT_EQ(get_char(), '\n');
    EXPECT_EQ(get_char(), 'x');
}

struct scan_case_t {
    const char *in;
    const char *number;
    osd_wchar_t next; // unit after the number
};

// The scanners hand each unit to a plain function with no other argument, so the result gathers in
// this variable. It must be cleared before each scan.
std::string scanned;
void collect(osd_wchar_t c)
{
    scanned += static_cast<char>(c);
}

TEST_F(ReaderTest, ScansNumbersWhole)
{
    // At most one u and one l are taken, so "12ull" leaves an l. In "0x1e+1" the e is a hex digit,
    // so the sign ends the number, while after a decimal exponent the sign is taken, even behind
    // its digits. Digits are not checked against the base: 0b102 and 089 are read whole.
    const scan_case_t cases[] = {
        {"0x1Fu;", "0x1Fu", ';'},   {"1.5e+3L;", "1.5e+3L", ';'}, {"12ull;", "12ul", 'l'},
        {"1e5+3;", "1e5+3", ';'},   {"1+2;", "1", '+'},           {".5f;", ".5", 'f'},
        {".x;", ".", 'x'},          {"0b102;", "0b102", ';'},     {"089;", "089", ';'},
        {"1..2;", "1.", '.'},       {"0x1e+1;", "0x1e", '+'},     {"7LU;", "7LU", ';'},
        {"1e2e3;", "1e2", 'e'},     {"3.0l;", "3.0l", ';'},
    };
    for (const scan_case_t &c : cases) {
        SCOPED_TRACE(c.in);
        fresh();
        input(std::string(c.in) + "\n");
        scanned.clear();
        scan_number(get_char(), collect);
        EXPECT_EQ(scanned, c.number);
        // The unit that ended the number must still be unread.
        EXPECT_EQ(get_char(), c.next);
    }
}

TEST_F(ReaderTest, CopiesLiteralsToTheirQuote)
{
    input("\"a\\\"b\" rest\n");
    scanned.clear();
    // The result is 1 because the closing quote was found; the escaped quote inside does not end
    // the literal.
    EXPECT_EQ(copy_literal(get_char(), collect), 1);
    EXPECT_EQ(scanned, "\"a\\\"b\"");
    EXPECT_EQ(pp_string, 0);
    EXPECT_EQ(get_char(), ' ');
}

TEST_F(ReaderTest, UnterminatedLiteralEndsAtTheNewline)
{
    input("'abc\nx\n");
    scanned.clear();
    // The result 0 is the only sign of the missing quote. No message is given here, so reporting
    // is left to the caller, and the newline stays unread for it.
    EXPECT_EQ(copy_literal(get_char(), collect), 0);
    EXPECT_EQ(scanned, "'abc");
    EXPECT_EQ(get_char(), '\n');
    EXPECT_TRUE(messages().empty());
}

TEST_F(ReaderTest, IdentifiersAreCutToTheSignificantLength)
{
    std::string id(40, 'k');
    input(id + "+\n");
    scan_id(get_char());
    EXPECT_EQ(narrow(pp_name), std::string(31, 'k'));
    // All 40 letters are read although only 31 are kept; otherwise the rest would come out as a
    // second name.
    EXPECT_EQ(get_char(), '+');
}

TEST_F(ReaderTest, WhiteSpaceSkippingPassesMarkersButNotTheNoExpandMark)
{
    // The x can follow the last escape directly because it is not a hex digit.
    text_input(u" \t\x7F1E\x7F1F\x7F1Dx");
    EXPECT_EQ(skip_ws(), PP_NOEXPAND);
    EXPECT_EQ(get_nonmarker(), 'x');
}

TEST_F(ReaderTest, LineMarkersNameTheFileWhenItChanges)
{
    input("a\nb\n");
    emit_line_marker();
    emit_line_marker();
    // The second marker leaves out the name, since the file is the same as in the first.
    EXPECT_EQ(output(), "\n# 1 \"t.c\"\n\n# 1\n");
    EXPECT_EQ(pp_need_marker, 0);
}

TEST_F(ReaderTest, LineMarkersInsideAnAsmBlock)
{
    input("a\n");
    pp_in_asm = 1;
    emit_line_marker();
    EXPECT_EQ(output(), "\n#endasm\n# 0 \"t.c\"\n#asm\n");
    EXPECT_EQ(pp_line, 1u);
}

TEST_F(ReaderTest, FewConsumedLinesBecomeNewlinesManyAMarker)
{
    input("a\n");
    // A marker still due would be written whatever the count, as the third step below shows, so it
    // is cleared to test the count alone.
    pp_need_marker = 0;
    sync_output_lines(4);
    EXPECT_EQ(output(), "\n\n\n\n");
    clear_output();
    sync_output_lines(5);
    EXPECT_EQ(output(), "\n# 1 \"t.c\"\n");
    clear_output();
    pp_need_marker = 1;
    sync_output_lines(0);
    EXPECT_EQ(output(), "\n# 1\n");
    clear_output();
    pp_dep_mode = 1;
    pp_need_marker = 1;
    sync_output_lines(7);
    force_line_marker();
    EXPECT_EQ(output(), "");
    // Nothing is written in this mode, but the request for a marker is still taken as done.
    EXPECT_EQ(pp_need_marker, 0);
}

TEST_F(ReaderTest, TextLoopWritesBlankLinesAndMarkers)
{
    EXPECT_EQ(run("a\n\n\n\n\nb\n\n\n\n\n\nc\n"), "\n# 1 \"t.c\"\na\n\n\n\n\nb\n\n# 12\nc\n");
}

TEST_F(ReaderTest, MarkerAfterAnIncludedFileNamesTheIncluder)
{
    std::string header = file("inc.h", "h1\n");
    input("one\ntwo\n", "main.c");
    EXPECT_EQ(get_char(), 'o');
    skip_line();
    ASSERT_TRUE(open_file_input(header.c_str()));
    EXPECT_EQ(pp_line, 1u);
    EXPECT_EQ(get_char(), 'h');
    skip_line();
    // Cleared here so that the 1 found after the next read can only come from the return to the
    // including file.
    pp_need_marker = 0;
    EXPECT_EQ(get_char(), 't');
    EXPECT_EQ(pp_need_marker, 1);
    EXPECT_EQ(pp_line, 2u);
    emit_line_marker();
    EXPECT_EQ(output(), "\n# 2 \"main.c\"\n");
}

TEST_F(ReaderTest, CommentRunningOutOfAnIncludedFileGoesOnInTheIncluder)
{
    std::string header = file("open.h", "x /* open\n");
    input("rest */ y\n");
    ASSERT_TRUE(open_file_input(header.c_str()));
    // The two blanks are the one before the comment and the one after its end; the comment adds
    // none. The header's newline lies inside the comment and is lost with it.
    EXPECT_EQ(read_all(), "x  y\n");
    EXPECT_TRUE(has_message(180));
}

TEST_F(ReaderTest, OpenFileInputTriesTheLowerCaseName)
{
    set_warnlevel(-9);
    file("lower.h", "q\n");
    // relative names, so that only the file name has upper-case letters
    char *cwd = getcwd(nullptr, 0);
    ASSERT_EQ(chdir(dir().c_str()), 0);
    bool opened = open_file_input("LOWER.H");
    bool missing = open_file_input("MISSING.H");
    // The working directory belongs to the whole process. It is restored before the ASSERT below,
    // which would leave the function on failure and keep later tests in the wrong place.
    EXPECT_EQ(chdir(cwd), 0);
    free(cwd);
    ASSERT_TRUE(opened);
    EXPECT_FALSE(missing);
    EXPECT_TRUE(has_message(164));
    EXPECT_TRUE(has_message(165));
    // The input carries the name that was really opened, not the one asked for.
    EXPECT_EQ(narrow(pp_top->i_name), "lower.h");
}

TEST_F(ReaderTest, DirectoriesAreNotOpenedAsSources)
{
    std::string f = file("d/x.h", "");
    // Cutting the four characters of "/x.h" leaves the directory d. On Linux, fopen() can open a
    // directory for reading, so a successful open alone does not prove that the name is a file.
    EXPECT_FALSE(open_file_input(f.substr(0, f.size() - 4).c_str()));
}

TEST_F(ReaderTest, HeadersArePrintedOnceWithH)
{
    std::string header = file("once.h", "");
    pp_show_headers = 1;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(open_file_input(header.c_str()));
    read_all();
    // The same header is opened again after it was read to its end, and must not be printed a
    // second time.
    ASSERT_TRUE(open_file_input(header.c_str()));
    read_all();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), header + "\n");
}

TEST_F(ReaderTest, OutputDropsMarkersAndKeepsLowBytes)
{
    put_text_char('a');
    put_text_char(PP_NOEXPAND);
    put_text_char(PP_PARAM + 3);
    // Only the low byte is written: 0x141 becomes 0x41, the letter A.
    put_text_char(0x141);
    EXPECT_EQ(output(), "aA");
    clear_output();
    pp_dep_mode = 1;
    put_text_char('b');
    EXPECT_EQ(output(), "");
}

TEST_F(ReaderTest, WideStringHelpers)
{
    osd_wchar_t *w = wstr_from_bytes("a\xe9z");
    // The byte must be widened as unsigned; with its sign it would become 0xFFE9.
    EXPECT_EQ(w[1], 0xE9);
    char b[8];
    // The size counts the ending zero, so 3 leaves room for two characters.
    EXPECT_STREQ(bytes_from_wstr(b, w, 3), "a\xe9");
    free(w);
    osd_wchar_t padded[4];
    // The count is that of the target: the places after the two letters are all filled with zeros.
    wstr_from_bytes_n(padded, "ab", 4);
    EXPECT_EQ(padded[2], 0);
    EXPECT_EQ(padded[3], 0);
    const osd_wchar_t *end;
    EXPECT_EQ(wstr_atou(u"123x", &end), 123u);
    EXPECT_EQ(*end, 'x');
    const osd_wchar_t *s = u"a/b/c";
    EXPECT_EQ(wstr_chr(s, '/') - s, 1);
    EXPECT_EQ(wstr_rchr(s, '/') - s, 3);
    EXPECT_EQ(wstr_chr(s, 'q'), nullptr);
    EXPECT_EQ(wstr_cmp_bytes(u"abc", "abc"), 0);
    EXPECT_LT(wstr_cmp_bytes(u"ab", "abc"), 0);
    // bytes compare as signed: a high byte sorts before every unit
    EXPECT_GT(wstr_cmp_bytes(u"a", "\xe9"), 0);
    char *dup = bytes_from_wstr_dup(u"x\x7F1Dy");
    EXPECT_STREQ(dup, "xy");
    free(dup);
}

TEST_F(ReaderTest, LineBufferOverflowIsFatal)
{
    EXPECT_EXIT(
        {
            set_alert_output(nullptr);
            for (uint32_t i = 0; i < PP_LINEBUF_SIZE; i++)
                line_put('x');
        },
        ::testing::ExitedWithCode(1), "\\(156\\) work buffer \"x+");
}

TEST_F(ReaderTest, CharacterClasses)
{
    // The newline is not white space, so skipping blanks cannot run over the end of a line.
    EXPECT_EQ(char_class('\n'), CC_OTHER);
    EXPECT_EQ(char_class('$'), CC_LETTER);
    EXPECT_EQ(char_class(','), CC_OTHER);
    EXPECT_EQ(char_class('#'), CC_OTHER);
    EXPECT_EQ(char_class('\t'), CC_WHITE);
    EXPECT_EQ(char_class(0), CC_END);
    EXPECT_EQ(char_class(PP_NOEXPAND), CC_LETTER);
    EXPECT_EQ(char_class(PP_PASTE), CC_WHITE);
    EXPECT_EQ(char_class(PP_ENDEXP), CC_OTHER);
    EXPECT_EQ(char_class(0x100), CC_OTHER);
    // The operators and codes are matched by position, so a new operator needs its code at the
    // same place; the loop ends at the string's zero.
    const char *ops = "+-*/%&|^=<>?:~!()";
    const int codes[] = {3, 4, 5, 6, 7, 10, 11, 12, 13, 15, 18, 21, 22, 26, 27, 28, 29};
    for (int i = 0; ops[i]; i++)
        EXPECT_EQ(char_class(ops[i]), codes[i]) << ops[i];
}

} // namespace
