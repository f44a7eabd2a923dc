// A small test-suite engine for the installation self test: test cases run
// in the order added, each timed; progress goes to the caller's output
// function, results to a JUnit-style XML file and a fixed-column text report.
#pragma once
#include <cstdint>

#include "osdep.h"

struct vec_t;
struct tsuite_test_t;

typedef void (*tsuite_testfn_t)(tsuite_test_t *test);
typedef void (*tsuite_outfn_t)(const char *text);

struct tsuite_test_t {
    const char *t_file;      // source position of the recorded failure
    int t_line;
    const char *t_group;
    const char *t_name;
    const char *t_failType;  // non-null: the test failed
    const char *t_failMessage;
    const char *t_failOutput;
    const char *t_detail;
    osd_timer_t *t_timer;
    tsuite_testfn_t t_fn;    // null: skipped
    void *t_data;            // owned by the code that made the test
};

struct tsuite_t {
    const char *s_name;
    int32_t s_tests;
    int32_t s_failed;
    int32_t s_skipped;
    long double s_time;      // sum of the test times, seconds
    const char *s_host;
    vec_t *s_list;           // tsuite_test_t *, in the order added
};

tsuite_t *tsuite_new(const char *name);
// Frees the suite with its test cases and their timers; the tests' private
// data stays with the code that made it.
void tsuite_free(tsuite_t *suite);
tsuite_test_t *tsuite_newtest(const char *group, const char *name, tsuite_testfn_t fn, void *data);
int tsuite_addtest(tsuite_t *suite, tsuite_test_t *test);
void tsuite_addTestFailFL(const char *file, int line, tsuite_test_t *test, const char *type,
                          const char *message, const char *output);
#define tsuite_addTestFail(test, type, message, output) \
    tsuite_addTestFailFL(__FILE__, __LINE__, (test), (type), (message), (output))
void tsuite_addTestDetail(tsuite_test_t *test, const char *text);
// 0 silent, 1 a line per test, 4 one line rewritten in place.
void tsuite_setProgressMode(int mode);
int tsuite_run(tsuite_t *suite, tsuite_outfn_t out);
int tsuite_writeJUnit(tsuite_t *suite, const char *path);
int tsuite_failDetails(tsuite_t *suite, const char *path);
// A copy safe inside an XML attribute.
const char *makeTokenType(const char *text);
