// The installation self test of qv8-cc (--selftest, --selfinit): the
// selection table, the documentation and integrity tests, and the build
// tests that run the installed drivers for every supported device.
#pragma once
#include <cstdint>
#include <cstdio>

struct vec_t;
struct tsuite_test_t;

// Each gives a new list of tsuite_test_t *.
typedef vec_t *(*selftest_listfn_t)();
typedef void (*selftest_actionfn_t)();

struct selftest_opt_t {
    const char *o_name;
    const char *o_description;
    bool o_group;
    bool o_default;
    selftest_listfn_t o_tests;
    selftest_actionfn_t o_action;
};
extern const selftest_opt_t selftest_options[]; // ended by a null name

int selftest(const char *list);
int selftest_init(const char *dir);

// Console output of the self test, shown only while verbose is selected.
void selftest_print(const char *text);
void selftest_printf(FILE *stream, const char *format, ...) __attribute__((format(printf, 2, 3)));

// Text helpers: the remaining lines of an open file or of a path joined
// (each prefixed "%d: " when numbered; fileString gives null when the file
// cannot be opened or closed), the elements of an argument vector each
// followed by a blank, and a vector of program and arguments (ended by a
// null argument) with its closing null element.
const char *fpString(FILE *f, bool numbered);
const char *fileString(const char *path, bool numbered);
const char *vecString(vec_t *v);
vec_t *vecCommand(const char *program, ...);

// Documentation and integrity tests.
vec_t *stDocsReadme_tests();
vec_t *stDocsUG_tests();
vec_t *stDocs_tests();
vec_t *stIntegrityManifest_tests();
vec_t *stIntegritySHA_tests();
vec_t *stIntegritySHAdetailed_tests();
vec_t *stIntegrityExtra_tests();
vec_t *stIntegrity_tests();

// Build tests.
vec_t *stBuildDeviceSupport_tests();
vec_t *stBuildAssemble_tests();
vec_t *stBuildC90_tests();
vec_t *stBuildC99_tests();
vec_t *stBuildMACRION_tests();
vec_t *stBuildLib_tests();
vec_t *stBuildQEL_tests();
vec_t *stBuild_tests();

// Forgets the cached build-test sources and the run state (for tests).
void selftest_reset();
void selftest_build_reset();
