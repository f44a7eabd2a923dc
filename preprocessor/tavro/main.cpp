// tavro: merges C source lines into a p1 file as comment records, or writes
// a numbered listing of a C source.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <unordered_map>

#include "alert.h"
#include "alloc.h"
#include "cmdline.h"
#include "hash.h"
#include "osdep_path.h"
#include "qvdebug.h"
#include "stringcache.h"
#include "vector.h"

namespace {

const char *p1_name;
const char *pre_name; // preprocessed source
const char *c_name;
const char *lst_name;
const char *out_name; // -o
bool verbose;
hash_t *sources; // file name -> (line -> vector of texts)
vec_t *args;     // kept until the exit, as every name points into it
// Outputs replace their targets only when complete.
osd_output_t output;

[[noreturn]] void fail(const char *format, const char *a = nullptr, const char *b = nullptr)
{
    alert_print_raw(format, a, b);
    cleanup(1);
}

bool ends_with(const char *s, const char *tail)
{
    size_t n = strlen(s), t = strlen(tail);
    return n >= t && strcasecmp(s + n - t, tail) == 0;
}

void classify_input(const char *name)
{
    const char **slot = nullptr;
    const char *what = nullptr;
    if (ends_with(name, ".p1") || ends_with(name, ".bc")) {
        slot = &p1_name;
        what = "More than one p1 file was provided; \"%s\", \"%s\"\n";
    } else if (ends_with(name, ".i") || ends_with(name, ".pre")) {
        slot = &pre_name;
        what = "More than one source file was provided; \"%s\", \"%s\"\n";
    } else if (ends_with(name, ".c")) {
        slot = &c_name;
        what = "More than one source file was provided; \"%s\", \"%s\"\n";
    } else if (ends_with(name, ".lst")) {
        slot = &lst_name;
        what = "More than one lst file was provided; \"%s\", \"%s\"\n";
    } else {
        return;
    }
    if (*slot)
        fail(what, *slot, name);
    *slot = name;
}

// The texts of one file by line number. Only looked up, never walked, so
// its order does not reach the listing; a fixed small table made a long
// file's merge quadratic.
using line_table_t = std::unordered_map<uint32_t, vec_t *>;

// The next line with its newline, as the library's line reader gives it,
// but not entered in the string cache: a million distinct lines made the
// cache's fixed table the bulk of a merge's time.
bool read_line(FILE *f, std::string &line)
{
    char piece[1024];
    line.clear();
    while (fgets(piece, sizeof piece, f)) {
        size_t n = strlen(piece);
        line.append(piece, n);
        if (n && (piece[n - 1] == '\n' || piece[n - 1] == '\r'))
            break;
    }
    return !line.empty();
}

void add_source_line(const char *file, unsigned long line, const std::string &text)
{
    line_table_t *lines = static_cast<line_table_t *>(hash_lookup(sources, file));
    if (!lines) {
        lines = new line_table_t;
        hash_insert(sources, strcache_dup(file), lines);
    }
    vec_t *&v = (*lines)[static_cast<uint32_t>(line)];
    if (!v)
        v = vec_new();
    vec_add(v, alloc_strdup(text.c_str())); // kept until the exit
}

vec_t *source_lines(const char *file, unsigned long line)
{
    const line_table_t *lines = static_cast<const line_table_t *>(hash_lookup(sources, file));
    if (!lines)
        return nullptr;
    auto it = lines->find(static_cast<uint32_t>(line));
    return it == lines->end() ? nullptr : it->second;
}

// The file name of a marker line: between the first and the last quote,
// doubled backslashes halved.
const char *marker_file(const char *line)
{
    const char *first = strchr(line, '"');
    if (!first)
        return "";
    first++;
    const char *last = strrchr(first, '"');
    size_t n = last ? static_cast<size_t>(last - first) : strlen(first);
    char *name = static_cast<char *>(malloc(n + 1));
    size_t k = 0;
    for (size_t i = 0; i < n; i++) {
        name[k++] = first[i];
        if (first[i] == '\\' && i + 1 < n && first[i + 1] == '\\')
            i++;
    }
    name[k] = 0;
    const char *cached = strcache_dup(name);
    free(name);
    return cached;
}

void process_source_file()
{
    TRACEF("process_source_file");
    FILE *f = osd_fopen_input(strcache_native_path(pre_name), "r");
    if (!f)
        fail("could not open source file \"%s\"", pre_name);
    const char *file = pre_name;
    unsigned long line = 0;
    std::string text;
    while (read_line(f, text)) {
        const char *s = text.c_str();
        if (verbose)
            TRACEF("line = \"%s\"", s);
        if (s[0] == '#') {
            long n;
            int got = sscanf(s, "# %ld", &n);
            if (got == EOF)
                fail("error reading input source file");
            // Without a number the line is a directive passed through
            // (#pragma, #asm, #endasm): a source line like any other.
            if (got == 1) {
                line = static_cast<unsigned long>(n);
                const char *name = marker_file(s);
                if (*name)
                    file = name;
                if (verbose)
                    TRACEF("current_line = %lu", line);
                continue;
            }
        }
        size_t len = strlen(s);
        while (len && (s[len - 1] == '\n' || s[len - 1] == '\r'))
            len--;
        text.resize(len);
        add_source_line(file, line, text);
        line++;
    }
    fclose(f);
    TRACEF("process_source_file done");
}

void process_p1_file(FILE *out)
{
    TRACEF("process_p1_file");
    FILE *f = osd_fopen_input(strcache_native_path(p1_name), "r");
    if (!f)
        fail("could not open source file \"%s\"", p1_name);
    const char *file = "";
    long line = -1;
    std::string text;
    while (read_line(f, text)) {
        const char *s = text.c_str();
        fputs(s, out);
        if (!strchr(s, '\n'))
            fputc('\n', out);
        const char *p = s;
        while (*p == ' ' || *p == '\t')
            p++;
        if (*p != '"')
            continue;
        if (sscanf(p, "\"%ld", &line) != 1)
            fail("error processing input P1");
        while (*p == ' ' || *p == '"' || (*p >= '0' && *p <= '9'))
            p++;
        size_t len = strlen(p);
        while (len && (p[len - 1] == ' ' || p[len - 1] == '\n' || p[len - 1] == '\r' || p[len - 1] == '\t'))
            len--;
        if (len)
            file = strcache_ndup(p, len);
        if (verbose)
            TRACEF("current_file = \"%s\"", file);
        vec_t *v = source_lines(file, static_cast<unsigned long>(line));
        if (!v)
            continue;
        if (verbose)
            TRACEF("found %u lines", vec_size(v));
        for (uint32_t i = 0; i < vec_size(v); i++)
            fprintf(out, "[; ;%s: %ld: %s\n", file, line,
                    static_cast<const char *>(vec_elementAt(v, i)));
    }
    fclose(f);
    TRACEF("process_p1_file done");
}

void merge()
{
    // Without a distinct -o the p1 file itself is rewritten.
    const char *target = out_name && strcmp(out_name, p1_name) != 0 ? out_name : p1_name;
    process_source_file();
    FILE *out = osd_output_open(&output, target, "w");
    if (!out)
        fail("could not open lst file \"%s\"", target);
    process_p1_file(out);
    if (!osd_output_commit(&output))
        fail("could not write lst file \"%s\"", target);
}

void write_listing()
{
    FILE *in = osd_fopen_input(strcache_native_path(c_name), "r");
    if (!in)
        fail("could not open source file \"%s\"", c_name);
    FILE *out = osd_output_open(&output, lst_name, "w");
    if (!out)
        fail("could not open lst file \"%s\"", lst_name);
    long n = 1;
    for (std::string text; read_line(in, text); n++)
        fprintf(out, "%6ld: %s", n, text.c_str());
    fclose(in);
    if (!osd_output_commit(&output))
        fail("could not write lst file \"%s\"", lst_name);
}

} // namespace

void cleanup(int status)
{
    osd_output_abandon(&output);
    db_at_exit();
    // Only the list: the names stay where they are.
    vec_free(args);
    args = nullptr;
    exit(status);
}

const char *osd_tool_name()
{
    return "tavro";
}

int main(int argc, char **argv)
{
    args = cmdline_args(argc, argv);
    if (vec_size(args) == 0) {
        alert_print_raw("%s: fatal error: no input files.", cmdline_progname());
        cleanup(1);
    }
    for (uint32_t i = 0; i < vec_size(args); i++) {
        const char *a = static_cast<const char *>(vec_elementAt(args, i));
        if (a[0] == '-' && a[1] == 'o') {
            out_name = a[2] ? a + 2 : nullptr;
        } else if (strcmp(a, "-v") == 0) {
            verbose = true;
        } else if (a[0] == '-' && a[1] == '-') {
            if (werr_isOption(a))
                werr_option(a, 0);
        } else if (a[0] == '-') {
            fail("invalid option");
        } else {
            classify_input(a);
        }
    }
    if (out_name && !lst_name)
        lst_name = out_name;
    sources = hash_new(127, hash_strhash, hash_strcmp);
    if (pre_name) {
        if (c_name && lst_name) {
            write_listing();
        } else if (p1_name) {
            merge();
        } else {
            fail("Missing p1 file or output lst file");
        }
    } else if (c_name) {
        if (!lst_name)
            fail("Missing p1 file or output lst file");
        write_listing();
    } else {
        fail("Missing source file");
    }
    cleanup(0);
}
