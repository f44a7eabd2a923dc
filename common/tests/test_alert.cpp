// The message system: catalogue, issuing, counters, limits and layouts.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "alert.h"
#include "alert_fixture.h"

namespace {

// Checks the message system by issuing alerts and comparing the exact lines that collect in
// captured. Most tests set a location, a template or a threshold, call one of the alert functions,
// and then look at both the return value (1 for issued, 0 for dropped) and the text. Tests of
// messages that end the program run in a child process instead and send the output to stderr,
// where EXPECT_EXIT can match it. Catalogue files made along the way are removed in TearDown.
class AlertTest : public AlertFixture {
protected:
    void TearDown() override
    {
        AlertFixture::TearDown();
        for (const std::string &f : files_)
            unlink(f.c_str());
    }

    // A catalogue file with the given lines.
    std::string catalogue_file(const std::vector<std::string> &lines)
    {
        char name[] = "/tmp/alert_catalogue_XXXXXX";
        int fd = mkstemp(name);
        // EXPECT rather than ASSERT, because a fatal assertion needs a function returning void and
        // this one returns the name.
        EXPECT_GE(fd, 0);
        // mkstemp is used to reserve a unique name; the contents are then written by name, so the
        // descriptor isn't needed.
        close(fd);
        write_lines(name, lines);
        files_.push_back(name);
        return name;
    }

    // Tests pass the address of this field as the location's line, so assigning to it moves the
    // current line without another set_alert_location call.
    uint32_t line_ = 12;

private:
    std::vector<std::string> files_;
};

// Messages quoted in the design documents of each part of the tool chain:
// the catalogue must hold them with these kinds and texts, typos included.
struct quoted_t {
    unsigned number;
    alert_kind_t kind;
    int level;
    const char *text;
};
// The texts are compared byte for byte, so trailing blanks count, as in 1501 and 758. The level
// has a meaning for warnings only; the other rows hold 0 there.
const quoted_t QUOTED[] = {
    // runtime library, device model, code generator front end
    {1, ALERT_MESSAGE, 0, "too many errors (%u)"},
    {3, ALERT_MESSAGE, 0, "malformed error information on line * in file *"},
    {296, ALERT_FATAL, 0, "out of memory"},
    {922, ALERT_FATAL, 0, "chip \"%s\" not present in chipinfo file \"%s\""},
    {1501, ALERT_WARNING, 0, "assertion failure: %s (%s:%d) "},
    {1606, ALERT_ERROR, 0, "w[no-]error option has been passed an invalid or missing message identifier"},
    {750, ALERT_WARNING, 2, "constant operand to || or &&"},
    {758, ALERT_WARNING, 1, "constant conditional branch: possible use of \"=\" instead of \"==\" "},
    // code generator back end and whole-program pass
    {714, ALERT_ERROR, 0, "bad intermediate code"},
    {1413, ALERT_WARNING, 5, "pointer comparisons involving address of \"%s\", positioned at address 0x0, may be invalid"},
    {2019, ALERT_WARNING, 0, "%sinterrupt vector in table @ 0x%X is unassigned, will be programmed with a %s "},
    {2216, ALERT_MESSAGE, 0, "targets of the pointer \"%s\" that are not qualified __eeprom, will be ignored"},
    // assembler and linker
    {454, ALERT_FATAL, 0, "link and load address can't both be set to \".\" in -P option"},
    {505, ALERT_ERROR, 0, "no end record found inobject file"},
    {865, ALERT_WARNING, 6, "psect flag \"size\" redefined"},
    {1347, ALERT_ERROR, 0,
     "can't find 0x%X words (0x%x withtotal) for psect \"%s\" in class \"%s\" (largest unused contiguous range 0x%lX)"},
    // hex engine, preprocessor, drivers
    {123, ALERT_ERROR, 0, "misplaced \"?\" or \":\"; previous operator is \"%s\""},
    {129, ALERT_ERROR, 0, "unexpected \"\\\" in #if"},
    {155, ALERT_FATAL, 0, "work buffer overflow conatenating \"%s\""},
    {1233, ALERT_MESSAGE, 0, "Employing %s errata work-arounds:"},
    {2047, ALERT_FATAL, 0, "24-bit floating point types are not supported when compiling in C99"},
    // reformatter and utilities
    {1049, ALERT_ERROR, 0, "wrong CRC on 0x%lX bytes; should be %04X"},
    {1521, ALERT_FATAL, 0, "internal error encountered creating DWARF information; contact Veltrona support with details"},
    {2072, ALERT_WARNING, 0, "only SHA256 is currently supported (set width control to 256)"},
};

TEST_F(AlertTest, QuotedMessagesAreCatalogued)
{
    for (const quoted_t &q : QUOTED) {
        // Adds the message number to each failure, which would otherwise not say which row it came
        // from.
        SCOPED_TRACE(q.number);
        alert_msg_t m = alert_lookup(q.number);
        EXPECT_EQ(m.kind, q.kind);
        EXPECT_STREQ(m.text, q.text);
        if (q.kind == ALERT_WARNING) {
            EXPECT_EQ(m.level, q.level);
        }
    }
}

TEST_F(AlertTest, BuiltinCatalogueLoadsCleanlyInOrder)
{
    alert_init();
    // The streamed captured[0] is evaluated only when the check fails, and then there is at least
    // one element.
    EXPECT_TRUE(captured.empty()) << captured[0];
    EXPECT_STREQ(alert_msgfile(), "20240725155939_en.msgs");
    EXPECT_STREQ(alert_builtin_name(), "20240725155939_en.msgs");
    long last = -1;
    // Steps from line start to line start. The increment relies on a newline being found, which
    // the assertion at the end of the body checks first, so the last line needs its newline too.
    for (const char *p = alert_builtin_catalogue; *p; p = strchr(p, '\n') + 1) {
        if (*p != '#') {
            long n = strtol(p, nullptr, 10);
            // Strictly greater, so a duplicate number fails as well as a misplaced one. Starting
            // from -1 lets the first entry be 0.
            EXPECT_GT(n, last) << "entries out of order at " << n;
            last = n;
        }
        ASSERT_NE(strchr(p, '\n'), nullptr);
    }
    // The highest number in the catalogue is the end of the valid range: the one after it must be
    // refused.
    EXPECT_TRUE(alert_valid_number(static_cast<unsigned>(last)));
    EXPECT_FALSE(alert_valid_number(static_cast<unsigned>(last) + 1));
}

TEST_F(AlertTest, FixedLayout)
{
    set_alert_location("a.c", &line_, nullptr, nullptr);
    EXPECT_EQ(alert(876), 1);
    EXPECT_EQ(alert(759), 1);
    EXPECT_EQ(alert(1492), 1);
    // The text of 140 ends in %m, so errno has to be set right before the call to make the
    // expected line predictable.
    errno = ENOENT;
    alert(140, "include", "x.h");
    ASSERT_EQ(captured.size(), 4u);
    EXPECT_EQ(captured[0], "a.c: 12: (876) syntax error\n");
    // In the fixed layout a warning gets a number and the ending "(warning)", an error gets the
    // number alone, and a message such as 1492 gets neither.
    EXPECT_EQ(captured[1], "a.c: 12: (759) expression generates no code (warning)\n");
    EXPECT_EQ(captured[2], "a.c: 12: using updated 32-bit floating-point libraries; "
                           "improved accuracy might increase code size\n");
    EXPECT_EQ(captured[3], "a.c: 12: (140) can't open include file \"x.h\": " + std::string(strerror(ENOENT)) + "\n");
}

TEST_F(AlertTest, FixedLayoutWithoutLineOrLocation)
{
    set_alert_location("a.c", &line_, nullptr, nullptr);
    // Both variants override a location that is set: alert_noline puts a fixed phrase in its
    // place, alert_noloc prints nothing before the number.
    alert_noline(876);
    alert_noloc(876);
    set_alert_location(nullptr, nullptr, nullptr, nullptr);
    alert(876);
    set_alert_location("", &line_, nullptr, nullptr);
    alert(876);
    ASSERT_EQ(captured.size(), 4u);
    EXPECT_EQ(captured[0], "Non line specific message: (876) syntax error\n");
    EXPECT_EQ(captured[1], "(876) syntax error\n");
    EXPECT_EQ(captured[2], "(876) syntax error\n");
    EXPECT_EQ(captured[3], "12: (876) syntax error\n"); // an empty name is no name
}

TEST_F(AlertTest, UnknownNumberIsAnErrorWithTheDefaultText)
{
    // A number without a catalogue entry is still issued, and it counts as an error, so
    // alert_has_errors() turns 1.
    EXPECT_EQ(alert(3000), 1);
    ASSERT_EQ(captured.size(), 1u);
    EXPECT_EQ(captured[0], "(3000) An error, warning or message was generated, but no description is available\n");
    EXPECT_EQ(alert_has_errors(), 1);
}

TEST_F(AlertTest, TemplatesFromTheEnvironment)
{
    // Goes through the placeholders one by one. At the end, %% gives a single percent sign, the
    // unknown %q loses its percent sign and leaves q, and a lone % at the end of the template
    // vanishes.
    setenv("OVC_ERR_FORMAT", "%a|%f|%l|%c|%n|%s|%m|%%|%q|%", 1);
    setenv("OVC_WARN_FORMAT", "%f:%l:%c: warning: (%n) %s", 1);
    setenv("OVC_MSG_FORMAT", "%f:%l:%c: advisory: %s", 1);
    set_use_formats(1);
    const char text[] = "x = 1;";
    // The column is the distance from the line's start to the position, here 5.
    const char *start = text, *pos = text + 5;
    uint32_t line = 3;
    set_alert_location("x.c", &line, &start, &pos);
    // With errno 0, %m in a template still gives strerror(0). In a message text it gives nothing,
    // as ErrnoTextInMessageTexts shows.
    errno = 0;
    alert(876);
    alert(759);
    alert(1492);
    ASSERT_EQ(captured.size(), 3u);
    EXPECT_EQ(captured[0], "tester|x.c|3|5|876|syntax error|" + std::string(strerror(0)) + "|%|q|\n");
    EXPECT_EQ(captured[1], "x.c:3:5: warning: (759) expression generates no code\n");
    EXPECT_EQ(captured[2], "x.c:3:5: advisory: using updated 32-bit floating-point libraries; "
                           "improved accuracy might increase code size\n");
    // The getter returns the template as it was given, with nothing expanded.
    EXPECT_STREQ(get_err_format(), "%a|%f|%l|%c|%n|%s|%m|%%|%q|%");
}

TEST_F(AlertTest, DefaultTemplatesAndLocationModes)
{
    // Without templates from the environment or a caller the built-in ones apply. They end an
    // error in "(error)", which the fixed layout doesn't.
    set_use_formats(1);
    set_alert_location("a.c", &line_, nullptr, nullptr);
    alert(876);
    alert_noline(876);
    alert_noloc(876);
    alert_noloc(759);
    ASSERT_EQ(captured.size(), 4u);
    EXPECT_EQ(captured[0], "a.c: 12: (876) syntax error (error)\n");
    EXPECT_EQ(captured[1], "Non line specific message: (876) syntax error (error)\n");
    EXPECT_EQ(captured[2], "(876) syntax error (error)\n");
    EXPECT_EQ(captured[3], "(759) expression generates no code (warning)\n");
}

// Editors read "file:line:column:" as far as it is known; an unknown part
// goes with one separator instead of leaving "a.c:3::" or ":::".
TEST_F(AlertTest, UnknownLocationFieldsAreLeftOutWithTheirSeparator)
{
    struct row_t {
        const char *tpl;
        const char *file;
        bool line, column;
        const char *expected;
    };
    // Dropping a field takes its separator along: without a column, "%f:%l:%c: error" becomes
    // "x.as:12: error". Without a file name, null or empty, the line and column go too, even if
    // they are known. The brackets in "[%c]" are not separators, so they stay as "[]".
    const row_t rows[] = {
        {"%f:%l:%c: error: (%n) %s", "x.as", true, true, "x.as:12:3: error: (876) syntax error"},
        {"%f:%l:%c: error: (%n) %s", "x.as", true, false, "x.as:12: error: (876) syntax error"},
        {"%f:%l:%c: error: (%n) %s", "x.as", false, false, "x.as: error: (876) syntax error"},
        {"%f:%l:%c: error: (%n) %s", nullptr, false, false, "error: (876) syntax error"},
        {"%f:%l:%c: error: (%n) %s", "", true, true, "error: (876) syntax error"},
        {"%f: %l: (%n) %s (error)", "x.as", false, false, "x.as: (876) syntax error (error)"},
        {"%f: %l: (%n) %s (error)", nullptr, false, false, "(876) syntax error (error)"},
        {"%a: %f:%l: %s", nullptr, false, false, "tester: syntax error"},
        {"[%c] %s", "x.as", true, false, "[] syntax error"},
    };
    const char text[] = "abcdef";
    const char *start = text, *pos = text + 3;
    for (const row_t &r : rows) {
        captured.clear();
        // The same template goes in for all three kinds, although only the error 876 is issued
        // here.
        set_alert_formats(r.tpl, r.tpl, r.tpl);
        set_use_formats(1);
        set_alert_location(r.file, r.line ? &line_ : nullptr, r.column ? &start : nullptr,
                           r.column ? &pos : nullptr);
        alert(876);
        ASSERT_EQ(captured.size(), 1u) << r.tpl;
        EXPECT_EQ(captured[0], std::string(r.expected) + "\n") << r.tpl << " file " << (r.file ? r.file : "-");
    }
}

TEST_F(AlertTest, TemplatePrecedence)
{
    // The environment beats set_default_formats, so the error template stays "env %s". For
    // warnings the given default applies, and for messages, where both are absent, the built-in
    // one.
    setenv("OVC_ERR_FORMAT", "env %s", 1);
    set_default_formats("given %s", "given %s", nullptr);
    EXPECT_STREQ(get_err_format(), "env %s");
    EXPECT_STREQ(get_warn_format(), "given %s");
    EXPECT_STREQ(get_msg_format(), "%f: %l: %s");
    // set_alert_formats beats the environment. Its null arguments bring back the built-in
    // templates: the warning template loses the "given %s" set before.
    set_alert_formats("given %s", nullptr, nullptr);
    EXPECT_STREQ(get_err_format(), "given %s");
    EXPECT_STREQ(get_warn_format(), "%f: %l: (%n) %s (warning)");
}

TEST_F(AlertTest, ErrnoTextInMessageTexts)
{
    errno = 0;
    alert_numbered_text(7, "E", "failed: %m.");
    errno = EACCES;
    // %m takes no argument, so %d still receives the 5. %%m is an escaped percent sign followed by
    // m and comes out as "%m".
    alert_numbered_text(7, "E", "failed: %m%%m %d", 5);
    ASSERT_EQ(captured.size(), 2u);
    EXPECT_EQ(captured[0], "(7) failed: .\n");
    EXPECT_EQ(captured[1], "(7) failed: " + std::string(strerror(EACCES)) + "%m 5\n");
}

TEST_F(AlertTest, LongBodiesAndLinesAreCut)
{
    std::string long_text(600, 'x');
    alert_numbered_text(9, "E", "%s", long_text.c_str());
    ASSERT_EQ(captured.size(), 1u);
    // The limit of 511 characters includes the number: "(9) " takes 4, which leaves 507 of the
    // 600. The newline is added after the cut.
    EXPECT_EQ(captured[0], "(9) " + std::string(507, 'x') + "\n");

    std::string huge(9000, 'y');
    alert_print_raw("%s", huge.c_str());
    ASSERT_EQ(captured.size(), 2u);
    // The whole line is held to 8191 characters, and the newline is kept: 8190 of the 9000 letters
    // and then the line end.
    EXPECT_EQ(captured[1].size(), 8191u);
    EXPECT_EQ(captured[1][8190], '\n');
}

TEST_F(AlertTest, RawAndContinuedLines)
{
    // A raw line gets its own newline even if the text already ends in one, hence two in the
    // expected result.
    alert_print_raw("Could not open message file %s\n", "x");
    // A first argument of 0 holds the text back, and 1 completes the line. The two calls therefore
    // produce a single captured line, with a tab in front.
    alert_continue(0, "a");
    alert_continue(1, "%s", "b");
    ASSERT_EQ(captured.size(), 2u);
    EXPECT_EQ(captured[0], "Could not open message file x\n\n");
    EXPECT_EQ(captured[1], "\tab\n");
}

TEST_F(AlertTest, TheTwentyFirstErrorEndsTheProgram)
{
    set_alert_location("a.c", &line_, nullptr, nullptr);
    // The child process keeps this test's error count away from the others. Twenty errors are
    // printed; the 21st is replaced by the "too many errors" line and exit status 1, so the last
    // four rounds of the loop never run.
    EXPECT_EXIT(
        {
            set_alert_output(alert_to_stderr);
            for (int i = 0; i < 25; i++)
                alert(876);
        },
        ::testing::ExitedWithCode(1), "^(a.c: 12: \\(876\\) syntax error\n){20}a.c: 12: too many errors \\(21\\)\n$");
}

TEST_F(AlertTest, ErrorLimitCanBeChanged)
{
    // set_maxerrors returns the previous limit: 20 at first, then the 2 just set.
    EXPECT_EQ(set_maxerrors(2), 20u);
    EXPECT_EQ(set_maxerrors(2), 2u);
    // An error with the caller's own text counts towards the limit like a catalogued one. It is
    // the third, so its text gives way to "too many errors (3)".
    EXPECT_EXIT(
        {
            set_alert_output(alert_to_stderr);
            alert(876);
            alert(876);
            alert_numbered_text(8, "E", "caller's error");
        },
        ::testing::ExitedWithCode(1), "^(\\(876\\) syntax error\n){2}too many errors \\(3\\)\n$");
}

TEST_F(AlertTest, FatalMessagesEndTheProgram)
{
    EXPECT_EXIT(
        {
            set_alert_output(alert_to_stderr);
            alert(296);
        },
        ::testing::ExitedWithCode(1), "^\\(296\\) out of memory\n$");
    // A caller's text of kind "F" ends the program just as a catalogued fatal message does. It has
    // no number of its own and prints as 0.
    EXPECT_EXIT(
        {
            set_alert_output(alert_to_stderr);
            alert_text("F", "gone");
        },
        ::testing::ExitedWithCode(1), "^\\(0\\) gone\n$");
}

TEST_F(AlertTest, InternalErrorNamesTheProgram)
{
    // This is part of a regular expression, so the parentheses are escaped. The name in it is that
    // of the test program, not the "tester" which %a prints.
    const char details[] = "\\(5\\) QV8 has encountered an internal error and must quit; provide Veltrona "
                           "support with the following details: common_tests fatal error ";
    EXPECT_EXIT(
        {
            set_alert_output(alert_to_stderr);
            alert_fatal(3);
        },
        ::testing::ExitedWithCode(3), std::string("^") + details + "3\n$");
    // Status 0 is shown as 0 in the text, but the program still exits with 1.
    EXPECT_EXIT(
        {
            set_alert_output(alert_to_stderr);
            alert_fatal(0);
        },
        ::testing::ExitedWithCode(1), std::string("^") + details + "0\n$");
}

TEST_F(AlertTest, OncePerNumberLineAndFile)
{
    set_alert_location("a.c", &line_, nullptr, nullptr);
    EXPECT_EQ(alert_once(876), 1);
    EXPECT_EQ(alert_once(876), 0);
    EXPECT_EQ(alert_once(759), 1);
    // Changes the current line through the registered pointer. The same number on a new line
    // counts as new, and so does the same line number in another file below.
    line_ = 13;
    EXPECT_EQ(alert_once(876), 1);
    set_alert_location("b.c", &line_, nullptr, nullptr);
    EXPECT_EQ(alert_once(876), 1);
    EXPECT_EQ(alert_once_noline(876), 0);
    alert_once_noloc(876);
    EXPECT_EQ(captured.size(), 4u);
}

TEST_F(AlertTest, SuppressedOnceMessageShowsWhenEnabled)
{
    set_alert_location("a.c", &line_, nullptr, nullptr);
    set_warnlevel(1);
    // A warning dropped by the threshold isn't remembered as issued. If it were, the call after
    // the threshold is lowered would return 0.
    EXPECT_EQ(alert_once(759), 0);
    set_warnlevel(0);
    EXPECT_EQ(alert_once(759), 1);
    EXPECT_EQ(alert_once(759), 0);
}

TEST_F(AlertTest, WarningsBelowTheThresholdAreDropped)
{
    // The default threshold is 0, as the return value of the next call shows, so level -1 is
    // already dropped.
    EXPECT_EQ(alert(163), 0); // level -1
    EXPECT_EQ(set_warnlevel(1), 0);
    EXPECT_EQ(alert(759), 0); // level 0
    EXPECT_EQ(alert(758), 1); // level 1
    // A digit as the kind means a warning of that level, so "0" falls below the threshold of 1. A
    // message, kind "M", is not subject to the threshold.
    EXPECT_EQ(alert_numbered_text(9, "0", "low"), 0);
    EXPECT_EQ(alert_numbered_text(9, "M", "message"), 1);
    EXPECT_EQ(set_warnlevel(-5), 1);
    EXPECT_EQ(alert(163), 1);
    // The lines that got through are 758, the "M" text and, after the threshold went down to -5,
    // 163.
    EXPECT_EQ(captured.size(), 3u);
}

TEST_F(AlertTest, HasErrorsFollowsTheWarningsFailFlag)
{
    alert(759);
    alert_text("W", "a caller's warning");
    EXPECT_EQ(alert_has_errors(), 0);
    // The flag is applied when the question is asked, so it also covers warnings issued before it
    // was set. The 1 comes from 759 alone, since warnings with a caller's text don't count.
    set_warnings_fail(1);
    EXPECT_EQ(alert_has_errors(), 1);
    set_warnings_fail(0);
    alert_text("E", "a caller's error");
    // An error counts with the flag off as well.
    EXPECT_EQ(alert_has_errors(), 1);
    EXPECT_EQ(captured[1], "(0) a caller's warning (warning)\n");
}

TEST_F(AlertTest, CallersWarningsAreNotCounted)
{
    set_warnings_fail(1);
    alert_text("W", "not counted");
    alert_numbered_text(12, "3", "not counted either");
    EXPECT_EQ(alert_has_errors(), 0);
}

TEST_F(AlertTest, KindQueries)
{
    EXPECT_TRUE(alert_is_warning(759));
    EXPECT_FALSE(alert_is_warning(876));
    EXPECT_TRUE(alert_is_message(1492));
    // An unknown number counts as an error, so it is not a message either.
    EXPECT_FALSE(alert_is_message(3000));
}

TEST_F(AlertTest, BadCatalogueLinesAreReportedAndSkipped)
{
    std::string name = catalogue_file({
        "# a comment",
        "10001 E number out of range",
        "x12 E no number",
        "876 Q unknown kind",
        "876",
        "876 E",
        "876 2 replaced syntax error",
        "3000 E not in the built-in catalogue",
        std::string(300, '9'),
    });
    // Loads the built-in catalogue first, so that the file is read as a replacement for entries
    // which already have a kind.
    alert_init();
    vec_t *table = read_msg_file(name.c_str());
    ASSERT_NE(table, nullptr);
    std::vector<std::string> expected;
    for (unsigned line : {2, 3, 4, 5, 6, 9, 10})
        expected.push_back("Malformed error information on line " + std::to_string(line) + ", in file " + name +
                           "\n\n");
    EXPECT_EQ(captured, expected);

    // The table holds the file's entry; the run keeps the kinds of the
    // first load and takes the text.
    const alert_msg_t *e = static_cast<const alert_msg_t *>(vec_elementAt(table, 876));
    EXPECT_EQ(e->kind, ALERT_WARNING);
    EXPECT_EQ(e->level, 2);
    EXPECT_EQ(vec_elementAt(table, 3000), nullptr);
    alert_msg_t m = alert_lookup(876);
    EXPECT_EQ(m.kind, ALERT_ERROR);
    EXPECT_STREQ(m.text, "replaced syntax error");
    EXPECT_STREQ(alert_lookup(3000).text,
                 "An error, warning or message was generated, but no description is available");
    // The name reported is now that of the file read, although most of its lines were refused.
    EXPECT_STREQ(alert_msgfile(), name.c_str());
}

TEST_F(AlertTest, ReplacementTextMustTakeTheSameArguments)
{
    // The first entry asks for %d where the original takes two strings, and the last has %n, so
    // both are refused and keep the old text. The middle one takes the same two strings; its %m
    // needs no argument.
    std::string name = catalogue_file({"140 E can't open %d", "141 F open %s at %s: %m failed", "922 F %n"});
    ASSERT_NE(read_msg_file(name.c_str()), nullptr);
    EXPECT_STREQ(alert_lookup(140).text, "can't open %s file \"%s\": %m");
    EXPECT_STREQ(alert_lookup(141).text, "open %s at %s: %m failed");
    EXPECT_STREQ(alert_lookup(922).text, "chip \"%s\" not present in chipinfo file \"%s\"");
    ASSERT_EQ(captured.size(), 2u);
    EXPECT_NE(captured[0].find("on line 1,"), std::string::npos);
    EXPECT_NE(captured[1].find("on line 3,"), std::string::npos);
}

TEST_F(AlertTest, MissingCatalogueFileChangesNothing)
{
    alert_init();
    // A file that can't be opened gives null without a message, and the built-in name stays in
    // force.
    EXPECT_EQ(read_msg_file("/nonexistent/x_en.msgs"), nullptr);
    EXPECT_STREQ(alert_msgfile(), "20240725155939_en.msgs");
    EXPECT_TRUE(captured.empty());
}

TEST_F(AlertTest, HookReestablishesTheLocation)
{
    // Static, so that the lambda can use it without a capture and the registered pointer stays
    // valid after the test returns.
    static uint32_t hook_line = 40;
    set_alert_hook([] { set_alert_location("hooked.c", &hook_line, nullptr, nullptr); });
    // No location is set here: the one in the output exists only because the hook runs before the
    // line is put together.
    alert(876);
    EXPECT_EQ(captured.at(0), "hooked.c: 40: (876) syntax error\n");
    EXPECT_NE(get_alert_hook(), nullptr);
}

TEST_F(AlertTest, LocationStack)
{
    uint32_t other = 7;
    set_alert_location("a.c", &line_, nullptr, nullptr);
    push_alert_location();
    set_alert_location("b.c", &other, nullptr, nullptr);
    alert(876);
    pop_alert_location();
    alert(876);
    pop_alert_location(); // empty: nothing changes
    alert(876);
    ASSERT_EQ(captured.size(), 3u);
    EXPECT_EQ(captured[0], "b.c: 7: (876) syntax error\n");
    EXPECT_EQ(captured[1], "a.c: 12: (876) syntax error\n");
    EXPECT_EQ(captured[2], "a.c: 12: (876) syntax error\n");
}

// Outside the test because show_line is a plain function with no way to reach a test's own
// variables. The test clears it before use.
std::vector<std::string> shown;

void show_line(const char *start, const char *file)
{
    // The start pointer leads into the whole source text, so the copy has to stop at the newline.
    shown.push_back(std::string(file) + ":" + std::string(start, strcspn(start, "\n")));
}

TEST_F(AlertTest, PreprocessorShowsErrorsUnderTheSourceLine)
{
    shown.clear();
    set_alert_show_line(show_line);
    const char source[] = "\tint x = @;\nnext";
    // The address of pos is registered, so each case moves the position just by assigning to it.
    const char *start = source, *pos;
    set_alert_location("p.c", &line_, &start, &pos);
    // The caret goes under the character before the position, the tab
    // counting to column 8.
    struct {
        int offset;
        const char *body;
        std::string expected;
    } cases[] = {
        {1, "(876) syntax error", "\t^ (876) syntax error\n"},
        {11, "(876) syntax error", "\t" + std::string(17, ' ') + "^ (876) syntax error\n"},
        {11, "x", "\t" + std::string(11, ' ') + "(0) x ^\n"}, // a short text ends before the caret
    };
    for (const auto &c : cases) {
        captured.clear();
        pos = source + c.offset;
        // A body that starts with a parenthesis stands for the catalogued error, any other for a
        // caller's text with number 0.
        if (c.body[0] == '(')
            alert(876);
        else
            alert_numbered_text(0, "E", "%s", c.body);
        ASSERT_EQ(captured.size(), 1u);
        EXPECT_EQ(captured[0], c.expected) << c.offset;
    }
    // A position outside the current line: the plain layout.
    pos = source + 13;
    captured.clear();
    alert(876);
    EXPECT_EQ(captured.at(0), "p.c: 12: (876) syntax error\n");
    // Still three: the plain layout doesn't call the show function.
    EXPECT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown.at(0), "p.c:\tint x = @;");
}

} // namespace
