// Minimal stand-ins of the suite engine and the self-test text helpers, so
// that the build tests compile and run on their own until the real ones are
// merged; then this file goes.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "selftest.h"
#include "stringcache.h"
#include "tsuite.h"
#include "vector.h"

// Provides a bare test record and the text helpers that the self tests call, with no code to
// select or run tests. A test is created zeroed, so it has no failure until one is added, and the
// functions that add results write straight into its fields. The helpers turn streams, files and
// argument vectors into cached strings, and vecCommand builds the null-ended vectors that the
// tools are started with.
tsuite_test_t *tsuite_newtest(const char *group, const char *name, tsuite_testfn_t fn, void *data)
{
    auto *t = static_cast<tsuite_test_t *>(calloc(1, sizeof(tsuite_test_t)));
    t->t_group = strcache_dup(group);
    t->t_name = strcache_dup(name);
    t->t_fn = fn;
    t->t_data = data;
    return t;
}

// A test holds one failure: a later call overwrites the earlier one, place and message included.
void tsuite_addTestFailFL(const char *file, int line, tsuite_test_t *test, const char *type, const char *message,
                          const char *output)
{
    if (!test)
        return;
    test->t_file = strcache_dup(file);
    test->t_line = line;
    test->t_failType = type ? strcache_dup(type) : nullptr;
    test->t_failMessage = message ? strcache_dup(message) : nullptr;
    test->t_failOutput = output ? strcache_dup(output) : nullptr;
}

// The text replaces any earlier detail and is not added to it.
void tsuite_addTestDetail(tsuite_test_t *test, const char *text)
{
    if (test)
        test->t_detail = text ? strcache_dup(text) : nullptr;
}

const char *fpString(FILE *f, bool numbered)
{
    std::string all, line;
    int n = 0, c;
    // c is an int so that EOF stays distinct from every byte value. Numbered, "a\nb" becomes "1:
    // a\n2: b": the last line counts even without a newline.
    while ((c = fgetc(f)) != EOF) {
        line += static_cast<char>(c);
        if (c == '\n') {
            all += numbered ? std::to_string(++n) + ": " + line : line;
            line.clear();
        }
    }
    if (!line.empty())
        all += numbered ? std::to_string(++n) + ": " + line : line;
    return strcache_dup(all.c_str());
}

const char *fileString(const char *path, bool numbered)
{
    FILE *f = fopen(path, "r");
    if (!f)
        return nullptr;
    const char *s = fpString(f, numbered);
    return fclose(f) == 0 ? s : nullptr;
}

const char *vecString(vec_t *v)
{
    std::string s;
    // Null elements are skipped, so the closing null of a command adds nothing: "ar", "-x", null
    // gives "ar -x ".
    for (uint32_t i = 0; i < vec_size(v); i++)
        if (const char *a = static_cast<const char *>(vec_elementAt(v, i)))
            s += std::string(a) + " ";
    return strcache_dup(s.c_str());
}

vec_t *vecCommand(const char *program, ...)
{
    vec_t *v = vec_new(__FILE__, __LINE__);
    vec_add(v, const_cast<char *>(program));
    va_list ap;
    va_start(ap, program);
    // The caller's null ends the reading and is not stored, so the vector gets its own closing
    // null below. Without a null argument the loop would read past the arguments.
    while (const char *a = va_arg(ap, const char *))
        vec_add(v, const_cast<char *>(a));
    va_end(ap);
    vec_add(v, nullptr);
    return v;
}
