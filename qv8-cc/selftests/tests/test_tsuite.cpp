/*
 * Checks the test suite runner: its console progress, its records and timers, and its text and
 * JUnit reports, along with the helpers for file text and command lines. Small suites are built
 * from callbacks that pass or record a failure, then run with their output collected in one shared
 * string. The results are compared with exact text, with what a terminal would show, with a golden
 * file, or with the XML read back through the parser. The fixture clears the string before each
 * test, and afterwards frees the suites and resets the progress mode, which outlives a suite.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "scratch.h"
#include "selftest.h"
#include "tsuite.h"
#include "uxml2.h"
#include "vector.h"

namespace {

// Global because the runner takes a plain function pointer, which leaves capture no other place to
// put the text. The output arrives in pieces, so they are appended.
std::string console;

void capture(const char *text)
{
    console += text;
}

void pass_fn(tsuite_test_t *) {}

// A test has no return value; it fails by recording a failure on its own record.
void fail_fn(tsuite_test_t *t)
{
    tsuite_addTestFail(t, "kind", "went wrong", "some output");
}

// Two groups of two tests; the last one fails.
tsuite_t *two_groups()
{
    // Tests of one group are added next to each other, because the runner starts a new group line
    // whenever the group name changes.
    tsuite_t *s = tsuite_new("S");
    tsuite_addtest(s, tsuite_newtest("g1", "a", pass_fn, nullptr));
    tsuite_addtest(s, tsuite_newtest("g1", "b", pass_fn, nullptr));
    tsuite_addtest(s, tsuite_newtest("g2", "c", pass_fn, nullptr));
    tsuite_addtest(s, tsuite_newtest("g2", "d", fail_fn, nullptr));
    return s;
}

// What a terminal shows for text with backspaces.
std::vector<std::string> rendered_lines(const std::string &text)
{
    // Starting with one empty line keeps back() valid from the first character on.
    std::vector<std::string> lines(1);
    for (char c : text) {
        if (c == '\n')
            lines.emplace_back();
        else if (c == '\b') {
            // A backspace drops the last character, which suits the runner's "\b \b" sequence:
            // "ab" becomes "a", then "a " and "a" again. At the start of a line it does nothing.
            if (!lines.back().empty())
                lines.back().pop_back();
        } else
            lines.back() += c;
    }
    for (std::string &l : lines)
        while (!l.empty() && l.back() == ' ')
            l.pop_back();
    // Text that ends in a newline leaves an empty last entry, which is not a line of its own.
    if (lines.back().empty())
        lines.pop_back();
    return lines;
}

tsuite_test_t *test_of(tsuite_t *s, uint32_t i)
{
    return static_cast<tsuite_test_t *>(vec_elementAt(s->s_list, i));
}

// A stopped timer of exactly the given milliseconds.
osd_timer_t *fixed_timer(int ms)
{
    osd_timer_t *t = osd_timer_new();
    // Marked as started and stopped, so the reading does not depend on the clock. For 1250 ms the
    // start is 100 s and the stop is 101 s and 250000 us.
    t->started = t->stopped = 1;
    t->wall_start_sec = 100;
    t->wall_stop_sec = 100 + ms / 1000;
    t->wall_stop_usec = (ms % 1000) * 1000;
    return t;
}

const char *attr(const uxml_node_t *n, const char *name)
{
    const uxml_attr_t *a = uxml_find_attribute(n, name);
    // Null for a missing attribute keeps it apart from one that is present but empty.
    return a ? uxml_attribute_value(a) : nullptr;
}

class Tsuite : public testing::Test {
protected:
    void SetUp() override { console.clear(); }
    void TearDown() override
    {
        tsuite_setProgressMode(0);
        for (tsuite_t *s : suites)
            tsuite_free(s);
    }
    // Registers a suite for TearDown to free and hands it back, so that the call can wrap the
    // expression that creates it.
    tsuite_t *kept(tsuite_t *s)
    {
        suites.push_back(s);
        return s;
    }
    // A timer of a test replaced by one of exactly the given milliseconds.
    static void set_time(tsuite_test_t *t, int ms)
    {
        // To be used after tsuite_run, which gives every test it runs a new timer and would
        // replace this one.
        free(t->t_timer);
        t->t_timer = fixed_timer(ms);
    }
    ScratchDir dir;
    std::vector<tsuite_t *> suites;
};

TEST_F(Tsuite, EmptySuiteRunsNothingAndWritesNothing)
{
    tsuite_setProgressMode(4);
    tsuite_t *s = kept(tsuite_new("S"));
    EXPECT_EQ(tsuite_run(s, capture), -1);
    EXPECT_EQ(tsuite_run(nullptr, capture), -1);
    EXPECT_EQ(console, "");
    EXPECT_EQ(tsuite_writeJUnit(s, (dir / "r.xml").c_str()), -1);
    EXPECT_FALSE(osd_exists((dir / "r.xml").c_str()));
    tsuite_test_t *loose = tsuite_newtest("g", "n", pass_fn, nullptr);
    EXPECT_EQ(tsuite_addtest(nullptr, loose), -1);
    // A refused test stays with the caller. Its strings come from the string cache and it has no
    // timer yet, so the record is all there is to free.
    free(loose);
    EXPECT_EQ(tsuite_addtest(s, nullptr), -1);
}

TEST_F(Tsuite, ProgressInPlaceShowsOneLinePerGroup)
{
    tsuite_setProgressMode(4);
    tsuite_t *s = kept(two_groups());
    EXPECT_EQ(tsuite_run(s, capture), 1);
    const std::vector<std::string> want = {"Starting test suite: S, 4 test(s):", "[             g1] pass",
                                           "[             g2] fail", "Complete. Total tests: 4; 1 failed"};
    EXPECT_EQ(rendered_lines(console), want) << console;
    // The running test's name and estimate are shown, then erased.
    EXPECT_TRUE(std::regex_search(console, std::regex("b - 25\\.00% complete, ETA \\d+hrs \\d+mins \\d+secs")))
        << console;
}

TEST_F(Tsuite, ProgressForLogsGivesEachTestALine)
{
    tsuite_setProgressMode(1);
    tsuite_t *s = kept(two_groups());
    // A test without a function is skipped: it counts in the total of 5, but its name is not
    // printed here, as it does not open a group.
    tsuite_addtest(s, tsuite_newtest("g2", "skipped", nullptr, nullptr));
    EXPECT_EQ(tsuite_run(s, capture), 1);
    EXPECT_EQ(console, "Starting test suite: S, 5 test(s):\n"
                       "[             g1] a\nb\npass\n"
                       "[             g2] c\nd\nfail\n"
                       "Complete. Total tests: 5; 1 failed\n");
    EXPECT_EQ(s->s_skipped, 1);

    // Silent: only the framing lines.
    console.clear();
    tsuite_setProgressMode(0);
    EXPECT_EQ(tsuite_run(kept(two_groups()), capture), 1);
    EXPECT_EQ(console, "Starting test suite: S, 4 test(s):\nComplete. Total tests: 4; 1 failed\n");
}

TEST_F(Tsuite, RecordsAndTimes)
{
    tsuite_t *s = kept(tsuite_new("S"));
    tsuite_test_t *t = tsuite_newtest("g", "n", pass_fn, nullptr);
    EXPECT_EQ(tsuite_addtest(s, t), 1);
    EXPECT_EQ(tsuite_addtest(s, t), 1); // the same test case once
    EXPECT_EQ(vec_size(s->s_list), 1u);
    tsuite_addTestFailFL("f1.c", 1, t, "t1", "m1", "o1");
    // The second record replaces the first as a whole; the null output must also clear "o1".
    tsuite_addTestFailFL("f2.c", 2, t, "t2", "m2", nullptr);
    EXPECT_STREQ(t->t_file, "f2.c");
    EXPECT_EQ(t->t_line, 2);
    EXPECT_STREQ(t->t_failType, "t2");
    EXPECT_STREQ(t->t_failMessage, "m2");
    EXPECT_EQ(t->t_failOutput, nullptr);
    tsuite_addTestFailFL("f", 3, nullptr, "t", "m", "o"); // ignored

    tsuite_t *quick = kept(tsuite_new("Q"));
    tsuite_test_t *q = tsuite_newtest("g", "quick", pass_fn, nullptr);
    tsuite_addtest(quick, q);
    // With no output function the suite still runs and is timed.
    EXPECT_EQ(tsuite_run(quick, nullptr), 0);
    EXPECT_GE(osd_timer_elapsed(q->t_timer), 0);
    EXPECT_TRUE(std::regex_match(osd_timer_elapsedString(q->t_timer), std::regex("\\d+\\.\\d\\d")));
    EXPECT_GE(std::stod(osd_timer_elapsedString(q->t_timer)), 0.0);
}

TEST_F(Tsuite, TextReportMatchesGoldenFile)
{
    tsuite_t *s = kept(tsuite_new("QV8-CC self test"));
    tsuite_addtest(s, tsuite_newtest("docs", "check if readme file exists", pass_fn, nullptr));
    tsuite_test_t *t = tsuite_newtest("integrity", "SHA256 check", fail_fn, nullptr);
    tsuite_addtest(s, t);
    tsuite_test_t *u = tsuite_newtest("integrity", "extraneous installation files", nullptr, nullptr);
    tsuite_addtest(s, u);
    EXPECT_EQ(tsuite_run(s, nullptr), 1);
    // A second detail replaces the first, so only the command line can appear in the report.
    tsuite_addTestDetail(t, "first");
    tsuite_addTestDetail(t, "command line: tallyvet -c");
    // This test has no function, so its failure is recorded by hand after the run. The run has
    // already set s_failed, which is why the count is then raised to 2 by hand too.
    tsuite_addTestFailFL("x.c", 1, u, "integrity test", nullptr, nullptr);
    s->s_failed = 2;
    // Fixed times make the report the same on each run, as a comparison with a golden file
    // requires.
    set_time(test_of(s, 0), 1250);
    set_time(test_of(s, 1), 30);
    const std::string path = dir / "test_report.txt";
    EXPECT_EQ(tsuite_failDetails(s, path.c_str()), 2);
    EXPECT_EQ(read_file(path), read_file(QV8_TEST_DATA "/tests/golden/test_report.txt"));
}

TEST_F(Tsuite, JUnitEscapesWhatXmlCannotHold)
{
    const std::string message = "a < b & \"c\"";
    // Holds the end mark of a CDATA section, a control character that XML 1.0 does not allow and a
    // byte that is not valid UTF-8.
    const std::string output = "x ]]> y\x1b z \xff end";
    tsuite_t *s = kept(tsuite_new("S & <T>"));
    tsuite_test_t *bad = tsuite_newtest("g", "a<b & c", pass_fn, nullptr);
    tsuite_addtest(s, bad);
    tsuite_addtest(s, tsuite_newtest("g", "x &amp; y", pass_fn, nullptr));
    tsuite_addtest(s, tsuite_newtest("g", "plain", pass_fn, nullptr));
    EXPECT_EQ(tsuite_run(s, nullptr), 0);
    tsuite_addTestFail(bad, "type \"q\"", message.c_str(), output.c_str());
    s->s_failed = 1;
    const std::string path = dir / "test_report.xml";
    EXPECT_EQ(tsuite_writeJUnit(s, path.c_str()), 3);
    const std::string text = read_file(path);
    EXPECT_NE(text.find("name=\"a&lt;b &amp; c\""), std::string::npos) << text;
    EXPECT_NE(text.find("name=\"x &amp; y\""), std::string::npos) << text;
    EXPECT_TRUE(std::regex_search(text, std::regex("timestamp=\"\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ\"")));
    // The check with xmllint is made only where that tool is installed; the parse below always
    // takes place.
    if (system("command -v xmllint >/dev/null 2>&1") == 0) {
        EXPECT_EQ(system(("xmllint --noout " + path).c_str()), 0) << text;
    }

    FILE *f = fopen(path.c_str(), "r");
    ASSERT_NE(f, nullptr);
    uxml_node_t *root = uxml_read(f);
    fclose(f);
    ASSERT_NE(root, nullptr) << text;
    EXPECT_STREQ(attr(root, "name"), "S & <T>");
    EXPECT_STREQ(attr(root, "errors"), "0");
    EXPECT_STREQ(attr(root, "tests"), "3");
    EXPECT_STREQ(attr(root, "failures"), "1");
    ASSERT_EQ(vec_size(root->children), 3u);
    const uxml_node_t *tc = static_cast<uxml_node_t *>(vec_elementAt(root->children, 0));
    EXPECT_STREQ(attr(tc, "name"), "a<b & c");
    ASSERT_EQ(vec_size(tc->children), 1u);
    const uxml_node_t *failure = static_cast<uxml_node_t *>(vec_elementAt(tc->children, 0));
    EXPECT_STREQ(attr(failure, "type"), "type \"q\"");
    EXPECT_EQ(std::string(attr(failure, "message")), message);
    // The split "]]>" must come back whole, and each of the two bad bytes as U+FFFD, whose UTF-8
    // form is EF BF BD.
    EXPECT_EQ(std::string(uxml_text(failure)), "x ]]> y\xEF\xBF\xBD z \xEF\xBF\xBD end");
    EXPECT_STREQ(attr(static_cast<uxml_node_t *>(vec_elementAt(root->children, 1)), "name"), "x & y");
    uxml_free(root);
}

TEST(SelftestText, FileAndCommandHelpers)
{
    ScratchDir dir;
    write_file(dir / "src.c", "int\nmain(void) {\n}\n");
    EXPECT_STREQ(fileString((dir / "src.c").c_str(), true), "1: int\n2: main(void) {\n3: }\n");
    EXPECT_STREQ(fileString((dir / "src.c").c_str(), false), "int\nmain(void) {\n}\n");
    EXPECT_EQ(fileString((dir / "none.c").c_str(), false), nullptr);
    vec_t *v = vecCommand("prog", "-v", "a b", nullptr);
    // The terminating null is stored as an element, so three strings make four entries.
    ASSERT_EQ(vec_size(v), 4u);
    EXPECT_EQ(vec_elementAt(v, 3), nullptr);
    // The text is for reading only: "a b" is one argument, but it is joined without quotes, and a
    // space follows each argument, the last one included.
    EXPECT_STREQ(vecString(v), "prog -v a b ");
    vec_free(v);
}

} // namespace
