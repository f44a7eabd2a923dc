/*
 * Drives a debug-trace module through its option string and checks what it leaves behind. A test
 * typically hands an option to parse, calls the tracing, assertion, packaging or spawning
 * functions, then compares the files in the working directory and the text captured from stderr
 * with exact expectations. The module keeps its state for the whole process and ignores a second
 * option, so tests that loop over a table call db_reset before parsing each row. The helpers above
 * the fixture rebuild expected text, such as a padded location prefix or a warning line, and read
 * packaged archives back with libzip.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <zip.h>

#include "alert.h"
#include "hash.h"
#include "qvdebug.h"
#include "run_scope.h"
#include "vector.h"

namespace {

// CMDLINE_PROBE must be defined by the build as a string. The spawn tests at the end run this
// program, once in the role of the debugger and later as the child itself.
const char *const probe = CMDLINE_PROBE;

// Newlines are dropped, and a final newline adds no empty element: "a\n\nb\n" gives "a", "" and
// "b". Blank lines inside the trace therefore still show up in comparisons.
std::vector<std::string> lines_of(const std::string &text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// Includes the prefix and the newline, so an equality check on captured stderr also proves that
// nothing else was printed.
std::string warning(const std::string &text)
{
    return "QVDEBUG (warning): " + text + "\n";
}

// The trace-line prefix of file:line.
std::string at(const char *where)
{
    char buf[64];
    // Pads to 20 columns, the default that db_get_trace_width reports: "a.c:10" has 6 characters,
    // so 14 blanks come before "> ". A longer location is not cut to 20, but the buffer limits the
    // result to 63 characters.
    snprintf(buf, sizeof buf, "%-20s> ", where);
    return buf;
}

// Addresses differ from run to run and the text of %p is up to the C library, so expected dumps
// are built with the same conversion at run time.
std::string ptr(const void *p)
{
    char buf[32];
    snprintf(buf, sizeof buf, "%p", p);
    return buf;
}

// The failure message quotes the asserted expression, so a named function gives the fatal test a
// fixed text to look for.
bool argv_is_null()
{
    return false;
}

struct ZipEntry {
    std::string name, comment, data;
};

// Entries come back in archive order. An archive that cannot be opened gives an empty vector, so
// callers can check with one size comparison that no package was made.
std::vector<ZipEntry> zip_entries(const std::string &path)
{
    std::vector<ZipEntry> out;
    int err = 0;
    zip_t *za = zip_open(path.c_str(), ZIP_RDONLY, &err);
    if (!za)
        return out;
    for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); i++) {
        ZipEntry e;
        e.name = zip_get_name(za, i, 0);
        zip_uint32_t clen = 0;
        // libzip hands back a pointer and a length, so the copy uses the count instead of looking
        // for a terminator. An entry without a comment keeps the empty string.
        if (const char *c = zip_file_get_comment(za, i, &clen, 0))
            e.comment.assign(c, clen);
        zip_stat_t zs;
        zip_stat_index(za, i, 0, &zs);
        // The uncompressed size from the stat call sets the length of the buffer before the read,
        // so binary contents with zero bytes are kept whole.
        if (zip_file_t *zf = zip_fopen_index(za, i, 0)) {
            e.data.resize(zs.size);
            zip_fread(zf, e.data.data(), zs.size);
            zip_fclose(zf);
        }
        out.push_back(e);
    }
    // Discarding closes the archive without writing it. The names, comments and data must have
    // been copied by now, because libzip's pointers belong to the open archive.
    zip_discard(za);
    return out;
}

class Trace : public RunScope {
protected:
    // Parses option and returns the warnings it printed.
    std::string parse(const char *option)
    {
        testing::internal::CaptureStderr();
        db_parse_options(option);
        return testing::internal::GetCapturedStderr();
    }
    // The default name is made of the tool name "driver" and run number 1. Tests read the file
    // without closing the trace first, so they also depend on written lines having reached the
    // file.
    std::vector<std::string> trace_lines(const char *name = "driver-1.out") { return lines_of(read_file(name)); }
};

TEST_F(Trace, OptionItems)
{
    struct {
        const char *option;
        qvdebug_flags_t flags;
        const char *trace_file; // the default trace file made, or null
        std::string warnings;
    } cases[] = {
        {"--qvdebug=on", QVDEBUG_TRACE, "driver-1.out", ""},
        {"--qvdebug=ON,ALERTS", QVDEBUG_TRACE | QVDEBUG_ALERTS, "driver-1.out", ""},
        {"--qvdebug=default,sdb,dwarf", QVDEBUG_TRACE | QVDEBUG_SDB | QVDEBUG_DWARF, "driver-1.out", ""},
        {"--qvdebug=bogus", 0, nullptr, warning("unknown option \"bogus\"")},
        {"--qvdebug=on,num:3", QVDEBUG_TRACE, "driver-3.out", ""},
        {"--qvdebug=on,num:0", QVDEBUG_TRACE, "driver-1.out",
         warning("\"num\" option must be a decimal integer > 0, using \"1\"")},
        {"--qvdebug=num", 0, nullptr, warning("option \"num\", must have an argument")},
        {"--qvdebug=assert", 0, nullptr, warning("option \"assert\", must have an argument")},
        {"--qvdebug=assert:loud", 0, nullptr, warning("unknown argument (loud) given to assert option")},
        {"--qvdebug=debug", 0, nullptr, warning("option \"debug\", must have at least one argument")},
        {"--qvdebug=out", 0, nullptr, warning("option \"out\", must have a filename argument")},
        {"on", QVDEBUG_TRACE, "driver-1.out", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.option);
        // The reset has to come first, since a second parse in one process is ignored. The tool
        // name has to be set before the parse, because the parse already creates the file that
        // carries it.
        db_reset();
        db_set_tool("driver");
        EXPECT_EQ(parse(c.option), c.warnings);
        EXPECT_EQ(db_get_flags(), c.flags);
        for (const char *name : {"driver-1.out", "driver-3.out"}) {
            // With "num:3" driver-3.out must exist and driver-1.out must not. A null trace_file
            // stops before strcmp and requires both to be absent.
            bool expected = c.trace_file && strcmp(c.trace_file, name) == 0;
            EXPECT_EQ(access(name, F_OK) == 0, expected) << name;
            // A file left by one row would mislead the next: driver-1.out from an "on" row would
            // make the "bogus" row fail.
            remove(name);
        }
    }
}

TEST_F(Trace, OptionIsParsedOncePerProcess)
{
    parse("--qvdebug=on");
    // The second option is dropped as a whole, not merged: besides the warning, the flags below
    // stay at QVDEBUG_TRACE without anything for "adt".
    EXPECT_EQ(parse("--qvdebug=adt"), warning("Ignoring extra --qvdebug options"));
    EXPECT_EQ(db_get_flags(), QVDEBUG_TRACE);
}

TEST_F(Trace, EnterExitAndTraceLines)
{
    parse("--qvdebug=on");
    db_enter("/src/lib/a.c", 10, "f", "%d, \"%s\"", 1, "x");
    // Only the first line is formatted.
    const char *lines = "value %d\nsecond %d\n\nthird";
    tracef("/src/lib/a.c", 11, lines, 7);
    // A null format leaves the parentheses empty on entry and drops the "-> value" part on exit.
    // The trace call that follows takes its text literally, so "%d" survives.
    db_enter("b.c", 20, "g", nullptr);
    trace("b.c", 21, "raw %d");
    db_exit("b.c", 22, "g", nullptr);
    db_exit("a.c", 12, "f", "%d", 0);
    // Directories are cut from the location, so "/src/lib/a.c" shows as "a.c". One open function
    // indents by four blanks: lines inside f get 4, and the line inside g gets 8. An EXIT line
    // returns to the column of its ENTER. The empty line in the middle of the text produces no
    // output, so four pieces give three lines.
    std::vector<std::string> expect = {
        at("a.c:10") + "ENTER f(1, \"x\")",     at("a.c:11") + "    value 7", at("a.c:11") + "    second %d",
        at("a.c:11") + "    third",             at("b.c:20") + "    ENTER g()", at("b.c:21") + "        raw %d",
        at("b.c:22") + "    EXIT g()",          at("a.c:12") + "EXIT f() -> 0",
    };
    EXPECT_EQ(trace_lines(), expect);
}

TEST_F(Trace, FormatsWithoutLinesWarn)
{
    parse("--qvdebug=on");
    // A text made of newlines alone counts as having no lines, just like an empty one. The warning
    // is searched for here, not compared whole, so other text around it is tolerated.
    for (const char *format : {"", "\n\n"}) {
        testing::internal::CaptureStderr();
        tracef("x.c", 5, format, 0);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(warning("tracef (at x.c:5) contains no lines")), std::string::npos) << err;
    }
    testing::internal::CaptureStderr();
    trace("y.c", 6, "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), warning("trace (at y.c:6) contains no lines"));
}

// Without a parsed option the trace calls must create no file, and the matched enter and exit must
// leave the indent at zero.
TEST_F(Trace, NothingIsWrittenWithoutTraceFile)
{
    tracef("a.c", 1, "x");
    db_enter("a.c", 2, "f", nullptr);
    db_exit("a.c", 3, "f", nullptr);
    db_printf("y");
    EXPECT_EQ(access("driver-1.out", F_OK), -1);
    EXPECT_EQ(db_get_indent_level(), 0u);
}

TEST_F(Trace, OutItem)
{
    // Both targets start with old text, so that appending can be told apart from replacing.
    ASSERT_EQ(mkdir("logs", 0755), 0);
    write_file("logs/driver-1.out", "old\n");
    write_file("given.out", "old\n");
    // A leading "+" keeps what the file holds. A directory as target gets the default file name
    // inside it, with the number from "num": "num:4,out:logs" gives logs/driver-4.out. Rows
    // without "on" show that "out" alone opens the trace.
    struct {
        const char *option, *file;
        bool keeps_old;
    } cases[] = {
        {"--qvdebug=on,out:+logs", "logs/driver-1.out", true},
        {"--qvdebug=out:+given.out", "given.out", true},
        {"--qvdebug=out:given.out", "given.out", false},
        {"--qvdebug=num:4,out:logs", "logs/driver-4.out", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.option);
        db_reset();
        db_set_tool("driver");
        EXPECT_EQ(parse(c.option), "");
        tracef("t.c", 1, "new");
        EXPECT_STREQ(db_get_out_path(), c.file);
        EXPECT_EQ(read_file(c.file), std::string(c.keeps_old ? "old\n" : "") + at("t.c:1") + "new\n");
        EXPECT_EQ(access("driver-1.out", F_OK), -1);
        // Puts the old text back for the next row, because given.out is used twice, first to
        // append and then to replace.
        write_file(c.file, "old\n");
    }
    // With two "out" items in one option the later one wins and the change is reported, whereas a
    // second "zip" item is ignored.
    db_reset();
    EXPECT_EQ(parse("--qvdebug=out:a.out,out:b.out"),
              warning("debug-out file was set to \"a.out\", resetting to \"b.out\""));
    EXPECT_STREQ(db_get_out_path(), "b.out");
}

// No option is made for children until this process has one itself. Afterwards the run number is
// counted per child name, ignoring case: tavro gets 1 and 2, macrion starts at 1, and TAVRO
// continues with 3.
TEST_F(Trace, OptionForChildren)
{
    EXPECT_EQ(db_make_option(DBC_DRIVER, "tavro"), nullptr);
    parse("--qvdebug=on");
    // Both records of flag 1 are passed on; each child run gets its number.
    EXPECT_STREQ(db_make_option(DBC_DRIVER, "tavro"), "--qvdebug=default,on,num:1");
    EXPECT_STREQ(db_make_option(DBC_DRIVER, "tavro"), "--qvdebug=default,on,num:2");
    EXPECT_STREQ(db_make_option(DBC_DRIVER, "macrion"), "--qvdebug=default,on,num:1");
    EXPECT_STREQ(db_make_option(DBC_DRIVER, "TAVRO"), "--qvdebug=default,on,num:3");
    // The cast passes a caller number for which no option is made, and the result is null instead
    // of a default string.
    EXPECT_EQ(db_make_option(static_cast<qvdebug_caller_t>(3), "tavro"), nullptr);
}

TEST_F(Trace, OptionForChildrenCarriesEveryItem)
{
    parse("--qvdebug=on,out:t.out,zip:p.zip,alerts,assert:error,debug:qv8:qv8-cc:qv8x:zepc18:tavro,adt");
    // Names after "debug" are filtered by caller. Five are given; DBC_QV8CC passes on three,
    // DBC_QV8 four and DBC_DRIVER all five.
    struct {
        qvdebug_caller_t caller;
        std::set<std::string> debug;
    } cases[] = {
        {DBC_QV8CC, {"qv8-cc", "zepc18", "tavro"}},
        {DBC_QV8, {"qv8", "qv8-cc", "qv8x", "tavro"}},
        {DBC_DRIVER, {"qv8", "qv8-cc", "qv8x", "zepc18", "tavro"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.caller);
        std::string option = db_make_option(c.caller, "child");
        std::vector<std::string> items;
        std::istringstream in(option.substr(strlen("--qvdebug=")));
        for (std::string item; std::getline(in, item, ',');)
            items.push_back(item);
        // Six fixed items, then debug, adt and num make nine. The assertion guards the indexing up
        // to items[8].
        ASSERT_EQ(items.size(), 9u) << option;
        // File items gain a "+" on the way to the child: "out:t.out" becomes "out:+t.out". Without
        // it the child would replace what its parent has already written.
        std::vector<std::string> fixed = {"default", "on", "out:+t.out", "zip:+p.zip", "alerts", "assert:error"};
        EXPECT_EQ(std::vector<std::string>(items.begin(), items.begin() + 6), fixed);
        // A set is used because the order of the debug names is not part of what is checked.
        std::set<std::string> names;
        std::istringstream debug(items[6]);
        std::string word;
        std::getline(debug, word, ':');
        EXPECT_EQ(word, "debug");
        while (std::getline(debug, word, ':'))
            names.insert(word);
        EXPECT_EQ(names, c.debug);
        EXPECT_EQ(items[7], "adt");
        // The number itself is not compared, since the same child name is used in each row and its
        // count goes up with each option made.
        EXPECT_EQ(items[8].substr(0, 4), "num:");
    }
    // Tracking in the hash and vector modules is a setting outside this fixture, so it is switched
    // off here to keep it from carrying over into later tests.
    hash_setTracking(false);
    vec_setTracking(false);
}

// Counts calls of counted_false, which reveals whether DB_ASSERT evaluated its expression, even
// when nothing was printed.
int evaluations;

bool counted_false()
{
    evaluations++;
    return false;
}

TEST_F(Trace, AssertionLevels)
{
    struct {
        const char *option;
        qvdebug_assert_level_t level;
        std::string printed;
        bool error;
    } cases[] = {
        {nullptr, DBA_IGNORE, "", false},
        {"--qvdebug=assert:ignore", DBA_IGNORE, "", false},
        {"--qvdebug=assert:Warning", DBA_WARNING, "(1501) assertion failure: counted_false() (", false},
        {"--qvdebug=assert:error", DBA_ERROR, "(1502) assertion failure: counted_false() (", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.option ? c.option : "none");
        // Both resets are needed: one allows another option to be parsed, the other clears the
        // error state that the last check of the loop reads.
        db_reset();
        alert_reset();
        evaluations = 0;
        if (c.option)
            parse(c.option);
        EXPECT_EQ(db_get_assert_level(), c.level);
        EXPECT_EQ(db_get_flags(), 0u);
        testing::internal::CaptureStderr();
        DB_ASSERT(counted_false());
        // The message carries the line of the macro, so DB_ASSERT must stay directly above this
        // statement.
        int line = __LINE__ - 1;
        std::string err = testing::internal::GetCapturedStderr();
        // Checks cost nothing while ignored.
        EXPECT_EQ(evaluations, c.level ? 1 : 0);
        if (c.printed.empty()) {
            EXPECT_EQ(err, "");
        } else {
            EXPECT_NE(err.find(c.printed + __FILE__ + ":" + std::to_string(line) + ") "), std::string::npos)
                << err;
        }
        // A failed assertion at warning level prints message 1501 but does not count as an error;
        // at error level it prints 1502 and does.
        EXPECT_EQ(alert_has_errors() != 0, c.error);
    }
}

TEST_F(Trace, FatalAssertionEndsTheProgram)
{
    parse("--qvdebug=assert:fatal");
    // EXPECT_EXIT runs the assertion in a child process, so exit status 1 does not end the test
    // program. The pattern is a regular expression, hence the escaped parentheses.
    EXPECT_EXIT(DB_ASSERT(argv_is_null()), testing::ExitedWithCode(1),
                "\\(1503\\) assertion failure: argv_is_null\\(\\)");
}

TEST_F(Trace, TraceFileThatCannotBeMadeIsFatal)
{
    EXPECT_EXIT(db_parse_options("--qvdebug=out:no/such/dir/x.out"), testing::ExitedWithCode(1),
                "\\(141\\) can't open debug-out file \"no/such/dir/x.out\": No such file");
    // No file can be created in /proc, even by root, so the default trace file fails there too.
    // The directory change happens in the child process and does not affect later tests.
    EXPECT_EXIT(
        {
            chdir("/proc");
            db_parse_options("--qvdebug=on");
        },
        testing::ExitedWithCode(1), "\\(141\\) can't open debug-out file \"driver-1.out\"");
}

TEST_F(Trace, Hexdump)
{
    parse("--qvdebug=on");
    const unsigned char bytes[] = {'A', 'B', 0, 'D', 'E', 'F'};
    const void *p = bytes;
    db_hexdump("none", p, 0, 4, true, "h.c", 1);
    db_hexdump("row", p, 3, 4, false, "h.c", 2);
    db_hexdump("ascii", p, 3, 4, true, "h.c", 3);
    db_hexdump("rows", p, 6, 4, true, "h.c", 4);
    std::string a = ptr(p);
    // Data that fits one row follows the header on the same line. Before the text column, a
    // missing byte is padded with three blanks to keep the bar aligned: two bytes in a row of four
    // leave six. Six bytes at width 4 split into rows of 4 and 2, the second labelled with the
    // address plus 4. A zero byte shows as a dot.
    std::vector<std::string> expect = {
        at("h.c:1") + "Hexdump: none (" + a + ") zero bytes",
        at("h.c:2") + "Hexdump: row (" + a + ") | 41 42 00",
        at("h.c:3") + "Hexdump: ascii (" + a + ") | 41 42 00    | A B .",
        at("h.c:4") + "Hexdump: rows (" + a + ")",
        at("h.c:4") + a + " | 41 42 00 44 | A B . D",
        at("h.c:4") + ptr(bytes + 4) + " | 45 46       | E F",
    };
    EXPECT_EQ(trace_lines(), expect);
}

TEST_F(Trace, IndentAndWidth)
{
    testing::internal::CaptureStderr();
    // Leaving the lowest level must warn and stay at 0; the unsigned level would otherwise wrap to
    // UINT_MAX.
    db_unindent();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), warning("min debug-out indent level reached"));
    EXPECT_EQ(db_get_indent_level(), 0u);
    db_set_indent_step(2);
    db_set_indent_level(3);
    // The indent in columns is step times level: 2 * 3 = 6.
    EXPECT_EQ(db_get_indent(), 6u);
    // At the top of the range one more level would wrap to 0, so the call has to warn and keep the
    // level.
    db_set_indent_level(UINT_MAX);
    testing::internal::CaptureStderr();
    db_indent();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), warning("max debug-out indent level reached"));
    EXPECT_EQ(db_get_indent_level(), UINT_MAX);

    // Zero selects the default width of 20. A smaller width such as 3 draws a warning but is still
    // applied.
    db_set_trace_width(0);
    EXPECT_EQ(db_get_trace_width(), 20u);
    testing::internal::CaptureStderr();
    db_set_trace_width(3);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), warning("desired trace width (3) is < default (20)"));
    EXPECT_EQ(db_get_trace_width(), 3u);
}

TEST_F(Trace, ArgumentLines)
{
    parse("--qvdebug=on");
    const char *argv[] = {"a", "b c"};
    db_print_argv(2, argv);
    vec_t *none = vec_new();
    db_print_args(none);
    vec_free(none);
    // These lines carry no location prefix. The header with the capitalised tool name comes from
    // db_print_argv alone, and arguments are joined with single blanks without quoting, so "b c"
    // cannot be told from two arguments.
    std::vector<std::string> expect = {"", "APP: DRIVER", "ARGS: a b c", "ARGS: None"};
    EXPECT_EQ(trace_lines(), expect);
}

// Plays the message printer that db_alert calls: it formats a line from the number, echoes it, and
// returns the 1 that db_alert must hand back. The argument list is not used.
int echo_as_message(unsigned number, va_list)
{
    char line[32];
    snprintf(line, sizeof line, "(%u) text\n", number);
    db_alert_echo(line);
    return 1;
}

TEST_F(Trace, MessageEcho)
{
    parse("--qvdebug=on,alerts");
    db_alert_echo("x.c: 3: (140) text\n");
    EXPECT_EQ(db_alert(echo_as_message, "/src/sym.c", 99, 140u), 1);
    db_alert_echo("after");
    // Text echoed while db_alert is running gets the location given to db_alert, here sym.c:99.
    // Before and after that call the prefix is "ALERT> ", so the location must be dropped when the
    // callback returns.
    std::vector<std::string> expect = {"ALERT> x.c: 3: (140) text", at("sym.c:99") + "(140) text",
                                       "ALERT> after"};
    EXPECT_EQ(trace_lines(), expect);
}

TEST_F(Trace, WarningsAreTracedToo)
{
    parse("--qvdebug=on");
    testing::internal::CaptureStderr();
    db_warning("about %d", 5);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), warning("about 5"));
    std::vector<std::string> lines = trace_lines();
    ASSERT_EQ(lines.size(), 1u);
    // The location in front of "> " is left unchecked; the test pins just the text and the single
    // line.
    EXPECT_NE(lines[0].find("> QVDEBUG (warning): about 5"), std::string::npos) << lines[0];
}

TEST_F(Trace, PackageZip)
{
    // Plain "zip" uses the default package name and starts afresh. The old file is gone right
    // after the parse, before anything has been added.
    write_file("qv8_package.zip", "not a zip");
    EXPECT_EQ(parse("--qvdebug=zip"),
              warning("Package zip \"qv8_package.zip\" already exists and will be over-written"));
    EXPECT_EQ(access("qv8_package.zip", F_OK), -1);

    ASSERT_EQ(mkdir("src", 0755), 0);
    write_file("src/a.c", "int a;\n");
    write_file(dir / "abs.c", "int b;\n");
    write_file("up.c", "int c;\n");
    db_zip_add("src/a.c", "input");
    db_zip_add("./src//a.c", nullptr); // the same name: replaced
    db_zip_add_file((dir / "abs.c").c_str());
    db_zip_add_file("src/../up.c");
    db_zip_add_file("missing.c");
    db_zip_add_file("src");

    // Paths that are absolute or climb with ".." are stored under SYSTEM_ROOT followed by their
    // absolute path, so src/../up.c ends up as up.c below the test directory.
    std::string root = "SYSTEM_ROOT" + dir.path();
    std::vector<ZipEntry> entries = zip_entries("qv8_package.zip");
    // Six calls give three entries: src/a.c is added twice under one normalised name, and the
    // missing file and the directory add nothing.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].name, "src/a.c");
    EXPECT_EQ(entries[0].data, "int a;\n");
    EXPECT_EQ(entries[1].name, root + "/abs.c");
    EXPECT_EQ(entries[2].name, root + "/up.c");
    // Without ".." or a leading slash in the names, unpacking stays below the directory it is
    // started in.
    for (const ZipEntry &e : entries) {
        EXPECT_EQ(e.name.find(".."), std::string::npos);
        EXPECT_NE(e.name[0], '/');
    }
}

TEST_F(Trace, PackageZipUpdatedAndCommented)
{
    write_file("one.c", "1");
    write_file("two.c", "2");
    parse("--qvdebug=zip:pkg.zip");
    db_zip_add("one.c", "first");
    db_reset();
    // After the reset, "+" reopens the package and keeps one.c in it. The second zip item in the
    // same option is ignored with a warning.
    EXPECT_EQ(parse("--qvdebug=zip:+pkg.zip,zip:other.zip"),
              warning("Zip file already set to \"pkg.zip\", ignoring addtional zip options"));
    db_zip_add("two.c", nullptr);
    std::vector<ZipEntry> entries = zip_entries("pkg.zip");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, "one.c");
    EXPECT_EQ(entries[0].comment, "first");
    EXPECT_EQ(entries[1].name, "two.c");

    // A file that is no archive is reported when the first entry is added, and its contents must
    // stay as they were.
    write_file("bad.zip", "not a zip");
    db_reset();
    parse("--qvdebug=zip:+bad.zip");
    testing::internal::CaptureStderr();
    db_zip_add("one.c", nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              warning("Unable to open package zip file (bad.zip) for reading to append \"one.c\""));
    EXPECT_EQ(read_file("bad.zip"), "not a zip");
}

TEST_F(Trace, EndOfRun)
{
    // The trace is packaged if an application name is set or the option names the output file.
    // With neither, as in the first row, no package is expected.
    struct {
        const char *option, *app;
        bool packaged;
    } cases[] = {
        {"--qvdebug=on,zip", nullptr, false}, // a child of qv8
        {"--qvdebug=on,zip", "driver", true}, // the outermost program
        {"--qvdebug=on,zip,out:mine.out", nullptr, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.option);
        db_reset();
        db_set_tool("driver");
        // Removes the package of the row before, which could otherwise be counted as the result of
        // this one.
        remove("qv8_package.zip");
        parse(c.option);
        db_set_app(c.app);
        tracef("e.c", 1, "done");
        db_at_exit();
        // The second call must be harmless: the package still has one entry, and the trace text in
        // it is unchanged.
        db_at_exit();
        std::vector<ZipEntry> entries = zip_entries("qv8_package.zip");
        ASSERT_EQ(entries.size(), c.packaged ? 1u : 0u);
        if (c.packaged) {
            EXPECT_EQ(entries[0].name, db_get_out_path());
            EXPECT_EQ(entries[0].data, at("e.c:1") + "done\n");
        }
    }
}

TEST_F(Trace, EndOfRunListsContainers)
{
    parse("--qvdebug=adt,zip");
    db_set_app("driver");
    // Created after the parse, which turns tracking on, and freed after db_at_exit, because the
    // list shows vectors that are still alive. The file and line given here reappear in it as
    // "keep.c:3".
    vec_t *v = vec_new("keep.c", 3);
    db_at_exit();
    vec_free(v);
    std::string text = read_file("driver-1.out");
    size_t hashes = text.find("# Hash Table Master List:");
    size_t vectors = text.find("# Living Vector Master List:");
    EXPECT_NE(hashes, std::string::npos);
    EXPECT_NE(vectors, std::string::npos);
    EXPECT_LT(hashes, vectors);
    EXPECT_NE(text.find("keep.c:3"), std::string::npos);
    std::vector<ZipEntry> entries = zip_entries("qv8_package.zip");
    ASSERT_EQ(entries.size(), 1u);
    // Equal contents prove the order at the end of the run: the container lists are written to the
    // trace before it is packaged.
    EXPECT_EQ(entries[0].data, text);
    hash_reset();
    vec_reset();
}

TEST_F(Trace, ChildUnderDebugger)
{
    // Tells the probe where to write its report, which is how the test sees the arguments and the
    // script it was given.
    env.set("CMDLINE_PROBE_OUT", (dir / "report").c_str());
    db_set_debugger(probe); // stands in for the debugger: records its arguments and script
    parse("--qvdebug=debug:Tool:other"); // base names, without extension
    vec_t *options = vec_new();
    vec_add(options, const_cast<char *>("/opt/x/bin/tool.exe"));
    vec_add(options, const_cast<char *>("a b"));
    EXPECT_EQ(db_spawn("/opt/x/bin/tool.exe", options, 0), 0);
    vec_free(options);

    ProbeReport report = read_probe_report(dir / "report");
    ASSERT_EQ(report.raw.size(), 1u);
    std::vector<std::string> &raw = report.raw[0];
    // The debugger receives "-s", the script path, "--", then the program and its arguments. "a b"
    // arrives as one argument, so no shell has split it.
    ASSERT_EQ(raw.size(), 5u);
    EXPECT_EQ(raw[0], "-s");
    EXPECT_EQ(raw[2], "--");
    EXPECT_EQ(raw[3], "/opt/x/bin/tool.exe");
    EXPECT_EQ(raw[4], "a b");
    ASSERT_EQ(report.script.size(), 1u);
    // Breakpoint 2 is the one on main, being the second one set, so the attached command sets
    // gInDebugger as soon as the program starts.
    EXPECT_EQ(report.script[0][0], "break set --name db_assert\nbreak set --name main\nbreak command add 2\n"
                                   "expr gInDebugger=1\nDONE\nrun");
    // The script is temporary and must be gone once db_spawn returns, so its text is taken from
    // the probe's report.
    EXPECT_EQ(access(raw[1].c_str(), F_OK), -1) << "script left behind";
}

TEST_F(Trace, ChildWithoutDebugger)
{
    env.set("CMDLINE_PROBE_OUT", (dir / "report").c_str());
    // Makes the probe exit with 4, a value that shows db_spawn returns the child's own status.
    env.set("CMDLINE_PROBE_EXIT", "4");
    db_set_debugger("/nonexistent/lldb");
    vec_t *options = vec_new();
    vec_add(options, const_cast<char *>(probe));
    vec_add(options, const_cast<char *>("x"));
    testing::internal::CaptureStderr();
    // The last argument asks for the debugger although no option names this child. As the debugger
    // does not exist, a warning is printed and the child runs directly.
    EXPECT_EQ(db_spawn(probe, options, 1), 4);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), warning("Debugger \"/nonexistent/lldb\" is not available"));
    // Not named by the option: run as it is, without a warning.
    testing::internal::CaptureStderr();
    EXPECT_EQ(db_spawn(probe, options, 0), 4);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    vec_free(options);
    ProbeReport report = read_probe_report(dir / "report");
    // Both runs are recorded in one report. The first element of options is the program itself, so
    // the child sees "x" as its single argument.
    ASSERT_EQ(report.raw.size(), 2u);
    EXPECT_EQ(report.raw[0], std::vector<std::string>{"x"});
}

} // namespace
