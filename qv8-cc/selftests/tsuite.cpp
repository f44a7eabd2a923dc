/*
 * Runs a list of test cases in order and reports on them as console progress, as a JUnit XML file
 * and as plain text. A suite owns its test records and their timers, while the names and messages
 * live in the string cache and are not freed here. A test fails by recording a failure type on its
 * own record, which the run looks at after each call. Both reports read the counts and times that
 * the run leaves behind, so they belong after it. The progress mode and the output function are
 * shared by all suites, so only one run can be under way at a time.
 */
#include "tsuite.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "alloc.h"
#include "qvdebug.h"
#include "stringcache.h"
#include "uxml2.h"
#include "vector.h"

namespace {

// 0 prints only the opening and closing lines, 1 puts each test on a line of its own for logs, and
// 4 redraws one line per group in place.
int progress_mode = 0;
tsuite_outfn_t out_fn = nullptr;
// Seconds a test is allowed in the estimate; measured once per process,
// and only when the estimate is shown.
long double allowance = -1;

long double test_allowance()
{
    // A negative value means not measured yet, so a measured zero is kept as well.
    if (allowance >= 0)
        return allowance;
    osd_timer_t t{};
    osd_timer_start(&t);
    // volatile keeps the compiler from removing the loop, whose running time is the thing
    // measured.
    volatile uint32_t counter = 0;
    while (counter < 268435455u)
        counter = counter + 1;
    osd_timer_stop(&t);
    allowance = osd_timer_elapsed(&t) / 0.41L * 0.7L;
    return allowance;
}

void out_always(const char *text)
{
    // Without an output function the text is dropped, which lets a suite run silently.
    if (out_fn && text)
        out_fn(strcache_expand_tabs(text));
}

void out_progress(const char *text)
{
    if (progress_mode != 0)
        out_always(text);
}

void erase_line(const char *line)
{
    if (!line || !out_fn)
        return;
    if (progress_mode == 4) {
        // The length is taken after tab expansion, because that is how out_always wrote the text;
        // a count of the raw characters would leave some on the screen.
        size_t n = strlen(strcache_expand_tabs(line));
        std::string s;
        // Each round steps back, overwrites one character with a blank and steps back again, since
        // a backspace alone moves the cursor and erases nothing.
        for (size_t i = 0; i < n; i++)
            s += "\b \b";
        out_fn(s.c_str());
    } else if (progress_mode == 1) {
        out_fn("\n");
    }
}

tsuite_test_t *test_at(const tsuite_t *suite, uint32_t i)
{
    return static_cast<tsuite_test_t *>(vec_elementAt(suite->s_list, i));
}

// A CDATA section's contents: "]]>" would end it early, so each one is split
// over two sections.
std::string cdata_text(const char *text)
{
    std::string clean, out;
    // The text is cleaned before the search, so the search sees exactly the characters that will
    // be written.
    uxml_append_chars(clean, text);
    for (size_t at = 0;;) {
        size_t end = clean.find("]]>", at);
        if (end == std::string::npos) {
            out.append(clean, at, std::string::npos);
            return out;
        }
        // Copies up to and including "]]" and leaves the ">" for the next section. "x ]]> y" is
        // written as "x ]]", then the close and reopen marks, then "> y", and a parser joins the
        // two parts again.
        out.append(clean, at, end + 2 - at);
        out += "]]><![CDATA[";
        at = end + 2;
    }
}

const char *elapsed_text(const tsuite_test_t *t)
{
    return osd_timer_elapsedString(t->t_timer);
}

} // namespace

// Makes text fit for a double-quoted XML attribute. Null stays null. The result comes from the
// string cache, so the caller does not free it and one fprintf can use several results.
const char *makeTokenType(const char *text)
{
    if (!text)
        return nullptr;
    std::string clean, out;
    uxml_append_chars(clean, text);
    for (size_t i = 0; i < clean.size(); i++) {
        const char c = clean[i];
        if (c == '<') {
            out += "&lt;";
        } else if (c == '"') {
            out += "&quot;";
        } else if (c == '&') {
            // Text already escaped once stays as it is.
            bool escaped = false;
            // Looks for a known entity starting at this very "&". "x &amp; y" is left alone, while
            // the "&" of "b & c" becomes "&amp;".
            for (const char *e : {"&amp;", "&lt;", "&quot;"})
                escaped = escaped || clean.compare(i, strlen(e), e) == 0;
            out += escaped ? "&" : "&amp;";
        } else {
            out += c;
        }
    }
    return strcache_dup(out.c_str());
}

tsuite_t *tsuite_new(const char *name)
{
    tsuite_t *s = static_cast<tsuite_t *>(alloc_zeroed(sizeof *s));
    s->s_name = strcache_dup(name ? name : "");
    char *host = osd_hostname();
    s->s_host = strcache_dup(host);
    // osd_hostname hands over a heap string; it can go once the cache has its text.
    free(host);
    s->s_list = vec_new(__FILE__, __LINE__);
    return s;
}

void tsuite_free(tsuite_t *suite)
{
    if (!suite)
        return;
    for (uint32_t i = 0; i < vec_size(suite->s_list); i++) {
        tsuite_test_t *t = test_at(suite, i);
        // The timer is null for a test that never ran, which free accepts. t_data is left alone,
        // as it stays with whoever passed it in.
        free(t->t_timer);
        free(t);
    }
    vec_free(suite->s_list);
    free(suite);
}

tsuite_test_t *tsuite_newtest(const char *group, const char *name, tsuite_testfn_t fn, void *data)
{
    // Zeroed memory matters here: a null t_failType is what marks a test as not failed.
    tsuite_test_t *t = static_cast<tsuite_test_t *>(alloc_zeroed(sizeof *t));
    t->t_group = strcache_dup(group ? group : "");
    t->t_name = strcache_dup(name ? name : "");
    t->t_fn = fn;
    t->t_data = data;
    return t;
}

int tsuite_addtest(tsuite_t *suite, tsuite_test_t *test)
{
    if (!suite || !test) {
        TRACEF("could not add test");
        return -1;
    }
    // The search is by pointer. A record is stored only once, so tsuite_free cannot free it twice.
    uint32_t at = vec_indexOf(suite->s_list, test);
    if (at == VEC_NOT_FOUND)
        at = vec_add(suite->s_list, test);
    suite->s_tests = static_cast<int32_t>(at + 1);
    return suite->s_tests;
}

void tsuite_addTestFailFL(const char *file, int line, tsuite_test_t *test, const char *type, const char *message,
                          const char *output)
{
    if (!test)
        return;
    test->t_file = strcache_dup(file);
    test->t_line = line;
    // A missing type becomes an empty string, not null, because a non-null type is what marks the
    // failure. Message and output may stay null, and the text report then leaves them out.
    test->t_failType = strcache_dup(type ? type : "");
    test->t_failMessage = strcache_dup(message);
    test->t_failOutput = strcache_dup(output);
}

void tsuite_addTestDetail(tsuite_test_t *test, const char *text)
{
    if (test)
        test->t_detail = strcache_dup(text);
}

void tsuite_setProgressMode(int mode)
{
    progress_mode = mode == 1 || mode == 4 ? mode : 0;
}

// Runs the tests in list order and returns the number that failed, or -1 if there is nothing to
// run. The last state of the console line is kept in line, so that it can be erased before the
// next text.
int tsuite_run(tsuite_t *suite, tsuite_outfn_t out)
{
    if (!suite || !vec_size(suite->s_list)) {
        TRACEF("could not run test suite");
        return -1;
    }
    // Measured only for the in-place display, as it takes time, and before the first line is
    // printed.
    const long double a = progress_mode == 4 ? test_allowance() : 0;
    out_fn = out;
    const int32_t total = static_cast<int32_t>(vec_size(suite->s_list));
    out_always(strcache_printf("Starting test suite: %s, %d test(s):\n", suite->s_name, total));
    suite->s_failed = suite->s_skipped = 0;
    suite->s_time = 0;
    const char *group = nullptr, *line = nullptr;
    bool groupPassed = true;
    int32_t done = 0;
    double percent = 0;
    int hours = 0, mins = 0, secs = 0;
    for (uint32_t i = 0; i < vec_size(suite->s_list); i++) {
        tsuite_test_t *t = test_at(suite, i);
        // Groups are told apart by neighbouring names only, so a group that comes back later gets
        // a second line and a result of its own.
        if (!group || strcmp(group, t->t_group) != 0) {
            if (group) {
                // The name of the last test goes first, so that pass or fail takes its place
                // behind the group.
                erase_line(line);
                out_progress(strcache_printf("%s\n", groupPassed ? "pass" : "fail"));
            }
            out_progress(strcache_printf("[%15s] %s", t->t_group, t->t_name));
            group = t->t_group;
            line = t->t_name;
            groupPassed = true;
        }
        if (!t->t_fn) {
            // Skipped before done is raised, so it adds nothing to the percentage shown.
            suite->s_skipped++;
            continue;
        }
        // The first test of a group was already printed with the group's header, so only the later
        // ones need a new line.
        if (strcmp(line, t->t_name) != 0) {
            erase_line(line);
            line = progress_mode == 4 ? strcache_printf("%s - %.2f%% complete, ETA %dhrs %dmins %dsecs", t->t_name,
                                                        percent, hours, mins, secs)
                                      : t->t_name;
            out_progress(line);
        }
        done++;
        t->t_timer = osd_timer_new();
        osd_timer_start(t->t_timer);
        t->t_fn(t);
        osd_timer_stop(t->t_timer);
        suite->s_time += osd_timer_elapsed(t->t_timer);
        percent = static_cast<double>(done) / total * 100;
        // Mean time so far plus a share of the allowance that shrinks as tests finish, times the
        // tests left. With 1 of 4 done in 2 s and an allowance of 0.4 s: (2 + 0.75 * 0.4) * 3 =
        // 6.9 s.
        const long double eta = (suite->s_time / done + (100 - percent) / 100 * a) * (total - done);
        // Splits the seconds, dropping fractions: 3725 gives 1 hour, 2 minutes and 5 seconds.
        hours = static_cast<int>(eta / 3600);
        mins = static_cast<int>((eta - hours * 3600.0L) / 60);
        secs = static_cast<int>(eta - hours * 3600.0L - mins * 60.0L);
        if (t->t_failType) {
            suite->s_failed++;
            groupPassed = false;
        }
    }
    // The loop closes a group only when the next one begins, so the last group is closed here.
    erase_line(line);
    out_progress(strcache_printf("%s\n", groupPassed ? "pass" : "fail"));
    out_always(strcache_printf("Complete. Total tests: %d; %d failed\n", total, suite->s_failed));
    out_fn = nullptr;
    return suite->s_failed;
}

int tsuite_writeJUnit(tsuite_t *suite, const char *path)
{
    if (!suite || !path || !vec_size(suite->s_list)) {
        TRACEF("could not write JUnit xml");
        return -1;
    }
    FILE *f = fopen(path, "w");
    if (!f) {
        TRACEF("could not write to output file \"%s\"", path);
        return -1;
    }
    char stamp[32];
    time_t now = time(nullptr);
    struct tm utc;
    // UTC, to agree with the Z at the end of the timestamp.
    gmtime_r(&now, &utc);
    strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
    fprintf(f, "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n");
    fprintf(f, "<testsuite name=\"%s\" timestamp=\"%s\" hostname=\"%s\" errors=\"0\" tests=\"%d\" failures=\"%d\" "
               "time=\"%.2Lf\">\n",
            makeTokenType(suite->s_name), stamp, makeTokenType(suite->s_host), suite->s_tests, suite->s_failed,
            suite->s_time);
    for (uint32_t i = 0; i < vec_size(suite->s_list); i++) {
        const tsuite_test_t *t = test_at(suite, i);
        fprintf(f, "\t<testcase time=\"%s\" name=\"%s\">\n", elapsed_text(t), makeTokenType(t->t_name));
        if (t->t_failType)
            fprintf(f, "\t\t<failure type=\"%s\" message=\"%s\"><![CDATA[\n%s]]></failure>\n",
                    makeTokenType(t->t_failType), makeTokenType(t->t_failMessage ? t->t_failMessage : ""),
                    cdata_text(t->t_failOutput).c_str());
        fprintf(f, "\t</testcase>\n");
    }
    fprintf(f, "</testsuite>\n");
    // The error flag has to be read before fclose, after which the stream is gone. fclose is
    // checked as well, because buffered text may fail to reach the disk only then.
    bool ok = !ferror(f);
    if (fclose(f) != 0 || !ok) {
        TRACEF("could not write to output file \"%s\"", path);
        return -1;
    }
    return static_cast<int>(vec_size(suite->s_list));
}

int tsuite_failDetails(tsuite_t *suite, const char *path)
{
    if (!suite || !path)
        return -1;
    FILE *f = fopen(path, "w");
    if (!f) {
        TRACEF("could not write to output file \"%s\"", path);
        // The report is not lost if the file cannot be opened: it goes to stderr, which must then
        // stay open at the end.
        f = stderr;
    }
    fprintf(f, "Test suite %s results. Total tests: %d; %d failed\n\n", suite->s_name, suite->s_tests,
            suite->s_failed);
    fprintf(f, "%-15s %-70s %-7s %s\n", "GROUP", "TEST NAME", "RESULT", "TIME");
    for (uint32_t i = 0; i < vec_size(suite->s_list); i++) {
        const tsuite_test_t *t = test_at(suite, i);
        fprintf(f, "%-15s %-70s %-7s (%s)\n", t->t_group, t->t_name, t->t_failType ? "fail" : "pass",
                elapsed_text(t));
        // Passed tests get only their table row; the block below is for failures.
        if (!t->t_failType)
            continue;
        fprintf(f, "----------%s:%s----------\n", t->t_group, t->t_name);
        fprintf(f, "==> type: %s\n", t->t_failType);
        if (t->t_failMessage)
            fprintf(f, "==> message: %s\n", t->t_failMessage);
        if (t->t_detail)
            fprintf(f, "==> details: %s\n", t->t_detail);
        if (t->t_failOutput)
            fprintf(f, "<------Output-Start------>\n%s\n<------Output-End-------->\n", t->t_failOutput);
        fprintf(f, "\n");
    }
    if (f != stderr)
        fclose(f);
    return suite->s_failed;
}
