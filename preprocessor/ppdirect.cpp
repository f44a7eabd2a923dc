/*
 * Carries out the directive lines of the preprocessor, from reading the name after the # to
 * switching groups on and off, opening included files and writing the lines that pass through to
 * the output. do_directive is the hub: it takes the count of output newlines still owed and
 * returns the new count. Its handlers share pp_processing and the pp_conds stack, which together
 * decide whether text is kept. Opened includes are also recorded in a path set that dependency
 * mode consults. ppdirect_reset returns this state to its start before another run.
 */
#include "ppdirect.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "alert.h"
#include "alloc.h"
#include "cmode.h"
#include "hash.h"
#include "ppexpr.h"
#include "ppmacro.h"
#include "ppread.h"
#include "stringcache.h"

// Nonzero while the current group is kept. Inside a skipped group only conditionals still have an
// effect, so that nesting stays matched.
uint8_t pp_processing = 1;
// One entry per open conditional. PP_COND_OUTER says the text around it was being kept,
// PP_COND_TAKEN that a group's condition already held, PP_COND_ELSE that its #else has been seen.
pp_cond_t pp_conds[PP_COND_MAX];
unsigned pp_ncond;
int pp_rest_is_text;

static const char *incdirs[PP_INCDIR_MAX];
static unsigned nincdirs;

// deps answers membership and dep_order keeps insertion order over the same strings. Both are null
// until the first dep_add and are created and freed together.
static hash_t *deps;
static vec_t *dep_order;
constexpr uint32_t DEP_BUCKETS = 237;

// ---- dependency set ----

// Hashes the path up to a final ".h", so headers of one stem share a bucket.
static uint32_t dep_hash(const void *key)
{
    uint32_t h = 0;
    for (const char *s = static_cast<const char *>(key); *s; s++) {
        // The comparison matches only a ".h" that ends the path, so "ab.h" hashes as "ab": 4 * 97
        // + 98 = 486, bucket 486 % 237 = 12.
        if (strcmp(s, ".h") == 0)
            break;
        // The signed char cast gives bytes above 127 the same value on every platform, which keeps
        // the bucket order, and so the order of dep_paths, the same too.
        h = 4 * h + static_cast<uint32_t>(static_cast<signed char>(*s));
    }
    return h;
}

bool dep_has(const char *path)
{
    return deps && hash_haskey(deps, path);
}

void dep_add(const char *path)
{
    if (!deps) {
        deps = hash_new(DEP_BUCKETS, dep_hash, hash_strcmp);
        dep_order = vec_new();
    }
    const char *key = strcache_dup(path);
    // One cached string serves as key, value and list element; the list grows only when the insert
    // reports success.
    if (hash_insert(deps, key, const_cast<char *>(key)))
        vec_add(dep_order, const_cast<char *>(key));
}

// Lists the paths by bucket and, within a bucket, in the order they were added. The vector is new
// on each call, but its strings are shared with the set.
vec_t *dep_paths()
{
    vec_t *out = vec_new();
    if (!dep_order)
        return out;
    for (uint32_t b = 0; b < DEP_BUCKETS; b++)
        for (uint32_t i = 0; i < vec_size(dep_order); i++) {
            void *p = vec_elementAt(dep_order, i);
            if (dep_hash(p) % DEP_BUCKETS == b)
                vec_add(out, p);
        }
    return out;
}

// ---- include directories ----

void add_include_dir(const char *dir)
{
    if (nincdirs == PP_INCDIR_MAX)
        alert(147);
    incdirs[nincdirs++] = strcache_dup(dir);
}

unsigned include_dir_count()
{
    return nincdirs;
}

const char *include_dir(unsigned i)
{
    return i < nincdirs ? incdirs[i] : nullptr;
}

// ---- helpers ----

enum directive_t {
    // The order matters twice: directive_names is indexed by these values, and D_ERROR to
    // D_ADVISORY index the message numbers in do_directive.
    D_IF, D_IFDEF, D_IFNDEF, D_ELIF, D_ELSE, D_ENDIF, D_DEFINE, D_UNDEF, D_INCLUDE, D_LINE,
    D_ERROR, D_WARNING, D_INFO, D_ADVISORY, D_PRAGMA, D_IDENT, D_ASSERT, D_ASM, D_ENDASM,
    D_UNKNOWN
};

static const char *const directive_names[] = {
    "if", "ifdef", "ifndef", "elif", "else", "endif", "define", "undef", "include", "line",
    "error", "warning", "info", "advisory", "pragma", "ident", "assert", "asm", "endasm",
};

static directive_t lookup_directive(const osd_wchar_t *name)
{
    for (int d = D_IF; d < D_UNKNOWN; d++)
        if (wstr_cmp_bytes(name, directive_names[d]) == 0)
            return static_cast<directive_t>(d);
    if (cmode_test(CMODE_LMASM) && wstr_cmp_bytes(name, "undefine") == 0)
        return D_UNDEF;
    if (cmode_test(CMODE_LMLINK) && wstr_cmp_bytes(name, "fi") == 0)
        return D_ENDIF;
    return D_UNKNOWN;
}

// The newline must come next; other text is reported and dropped.
static void end_directive()
{
    osd_wchar_t c = skip_ws();
    if (c == '\n' || c == 0)
        return;
    alert(163);
    skip_line();
}

// The rest of the line, leading blanks skipped, raw in the line buffer.
static osd_wchar_t *collect_rest()
{
    osd_wchar_t c = skip_ws();
    pp_linepos = 0;
    // pp_string is raised only for the raw read and then put back to its former value, since the
    // caller may already have had it set.
    int saved = pp_string;
    pp_string = 1;
    while (c != '\n' && c != 0) {
        if (!pp_is_marker(c))
            line_put(c);
        c = get_char();
    }
    pp_string = saved;
    // The newline goes back so that the caller's skip_line ends this line rather than swallowing
    // the next one.
    if (c == '\n')
        unget();
    line_put(0);
    return pp_linebuf;
}

static const char *rest_text()
{
    return wstr_text(collect_rest());
}

static void push_cond(uint8_t flags)
{
    if (pp_ncond == PP_COND_MAX)
        alert(144);
    pp_conds[pp_ncond].c_flags = flags;
    pp_conds[pp_ncond].c_line = pp_line;
    pp_ncond++;
}

// Decides a group branch from the expression or name after #if/#ifdef/#ifndef/#elif.
static void decide(directive_t d)
{
    // Needs an open entry on the stack: push_cond has just run, or do_directive has checked
    // pp_ncond for #elif.
    pp_cond_t &top = pp_conds[pp_ncond - 1];
    osd_wchar_t c = skip_ws();
    if (c == '\n' || c == 0) {
        alert(108);
        // A missing condition leaves pp_processing and PP_COND_TAKEN as they were; the newline is
        // returned for the end_directive that follows.
        if (c == '\n')
            unget();
        return;
    }
    bool yes;
    if (d == D_IF || d == D_ELIF) {
        // eval_if reads from the start of the expression, so the unit already taken goes back.
        // lookup_macro below is instead handed its first unit.
        unget();
        yes = eval_if() != 0;
    } else {
        if (char_class(c) != CC_LETTER) {
            alert(108);
            drop_line();
            return;
        }
        bool defined = lookup_macro(c) != nullptr;
        yes = d == D_IFDEF ? defined : !defined;
    }
    if (yes) {
        pp_processing = 1;
        top.c_flags |= PP_COND_TAKEN;
    } else {
        pp_processing = 0;
    }
}

static void do_line()
{
    osd_wchar_t *text = collect_rest();
    const osd_wchar_t *end = text;
    uint32_t n = wstr_atou(text, &end);
    pp_line = n - 1;
    while (*end && pp_is_white(*end))
        end++;
    pp_input_t *in = pp_file_input();
    if (*end && in) {
        osd_wchar_t *name;
        if (*end == '"') {
            const osd_wchar_t *last = wstr_rchr(end, '"');
            if (last > end) {
                // For "x.c" in quotes the last quote is 4 units past the first, giving a length of
                // 3. With no closing quote, the whole rest is taken, opening quote included.
                size_t len = static_cast<size_t>(last - end - 1);
                name = static_cast<osd_wchar_t *>(alloc_array(len + 1, sizeof *name));
                memcpy(name, end + 1, len * sizeof *name);
                name[len] = 0;
            } else {
                name = osd_wcsdup(end);
            }
        } else {
            name = osd_wcsdup(end);
        }
        // The input owns its i_linename, so the old one is freed first. i_name stays untouched,
        // and quoted includes are still looked up beside the real file.
        free(in->i_linename);
        in->i_linename = name;
    }
    skip_line();
    pp_need_marker = 1;
}

// ---- #include ----

static bool is_absolute(const char *name)
{
    return name[0] == '/' || name[0] == '\\' || (isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':');
}

static bool try_candidate(const char *path)
{
    // In dependency mode a path already recorded counts as found without being read again, which
    // also stops a header that includes itself from recursing.
    if (pp_dep_mode && dep_has(path))
        return true;
    if (!open_file_input(path))
        return false;
    dep_add(path);
    return true;
}

bool open_include(const char *name, bool quoted)
{
    if (quoted) {
        const char *cand = name;
        if (!is_absolute(name)) {
            // A quoted name is tried first beside the including file: from "src/x.c", "a.h"
            // becomes "src/a.h". If that path has no separator, or there is no file input, the
            // name is tried as it stands.
            pp_input_t *in = pp_file_input();
            char *path = in ? bytes_from_wstr_dup(in->i_name) : alloc_strdup("");
            char *sep = strrchr(path, '\\');
            if (!sep)
                sep = strrchr(path, '/');
            if (sep) {
                sep[1] = 0;
                cand = strcache_concat(path, name);
            }
            free(path);
        }
        if (try_candidate(cand))
            return true;
    }
    size_t nlen = strlen(name);
    for (unsigned i = 0; i < nincdirs; i++) {
        const char *dir = incdirs[i];
        size_t dlen = strlen(dir);
        if (dlen + nlen >= 32767)
            alert(146);
        const char *cand;
        // A name starting with a separator is tried unchanged; otherwise a "/" is added only if
        // the directory doesn't already end in a separator.
        if (name[0] == '/' || name[0] == '\\')
            cand = name;
        else if (dlen && (dir[dlen - 1] == '\\' || dir[dlen - 1] == '/'))
            cand = strcache_concat(dir, name);
        else
            cand = strcache_printf("%s/%s", dir, name);
        if (try_candidate(cand))
            return true;
    }
    return false;
}

void do_include()
{
    osd_wchar_t c = skip_ws();
    if (char_class(c) == CC_LETTER) {
        // The operand may come from a macro, so the first unit of its expansion decides which
        // delimiter is expected.
        c = expand_if_macro(c);
        while (pp_is_white(c))
            c = get_char();
    }
    if (c != '<' && c != '"') {
        alert(109);
        if (c != '\n' && c != 0)
            drop_line();
        else if (c == '\n')
            unget();
        skip_line();
        return;
    }
    osd_wchar_t close = c == '<' ? '>' : '"';
    pp_linepos = 0;
    int saved = pp_string;
    pp_string = 1;
    for (;;) {
        c = get_char();
        if (c == close)
            break;
        // The newline has already been consumed here, so returning without skip_line leaves the
        // next line intact.
        if (c == '\n' || c == 0) {
            pp_string = saved;
            alert(109);
            return;
        }
        if (!pp_is_marker(c))
            line_put(c);
    }
    pp_string = saved;
    line_put(0);
    const char *name = wstr_text(pp_linebuf);
    // The rest of the line goes before the included text is read.
    skip_line();
    if (cmode_test(CMODE_SCD) && strpbrk(name, "\\/"))
        alert_once(1427);
    bool quoted = close == '"';
    // The message's system text when no candidate could even be tried.
    errno = ENOENT;
    if (!open_include(name, quoted)) {
        // A second attempt turns backslashes into slashes, so "inc\a.h" is also sought as
        // "inc/a.h". The result is cached because the working copy is freed before name is used
        // again.
        char *slashed = alloc_strdup(name);
        for (char *p = slashed; *p; p++)
            if (*p == '\\')
                *p = '/';
        name = strcache_dup(slashed);
        free(slashed);
        if (!open_include(name, quoted))
            alert(141, "include", name);
    }
}

// ---- the directive line ----

static void skipped_directive(directive_t d)
{
    switch (d) {
    case D_IF:
    case D_IFDEF:
    case D_IFNDEF:
        // Flags of 0 lack PP_COND_OUTER, so no #elif or #else of this nested conditional can
        // switch text on; the entry only pairs with its #endif.
        push_cond(0);
        skip_line();
        break;
    case D_UNKNOWN:
        end_directive();
        break;
    default:
        skip_line();
        break;
    }
}

static void do_elif()
{
    pp_cond_t &top = pp_conds[pp_ncond - 1];
    // The condition is evaluated only if the surrounding text is kept and no earlier condition
    // held. Otherwise the group is skipped and its expression is not evaluated.
    if ((top.c_flags & PP_COND_OUTER) && !(top.c_flags & PP_COND_TAKEN)) {
        top.c_line = pp_line;
        decide(D_ELIF);
        end_directive();
    } else {
        pp_processing = 0;
        skip_line();
    }
}

// Returns the newlines owed after this line: normally pending + 1, or 0 when the directive has
// settled the output lines itself.
uint32_t do_directive(uint32_t pending)
{
    pp_rest_is_text = 0;
    osd_wchar_t c = skip_ws();
    if (c == '\n' || c == 0)
        return pending + 1;
    directive_t d;
    osd_wchar_t namebuf[PP_NAME_MAX + 1];
    if (char_class(c) == CC_DIGIT) {
        unget();
        d = D_LINE;
        wstr_from_bytes_n(namebuf, "line", 5);
    } else if (char_class(c) == CC_LETTER) {
        scan_id(c);
        osd_wcscpy(namebuf, pp_name);
        if (cmode_test(CMODE_LMLINK))
            osd_wcslwr(namebuf);
        d = lookup_directive(namebuf);
    } else {
        unget();
        d = D_UNKNOWN;
        namebuf[0] = 0;
    }
    const char *name = wstr_text(namebuf);
    if (pp_top && !pp_top->i_stream)
        alert(161, name);

    // These directives may write output of their own, so one owed newline is written now to end
    // the current line. With pending 3, one is written, 2 remain, and result becomes 3.
    if (pp_processing && !pp_dep_mode && pending >= 1 &&
        (d == D_ENDASM || d == D_PRAGMA || d == D_ASM || d == D_LINE)) {
        fputc('\n', pp_output ? pp_output : stdout);
        pending--;
    }

    uint32_t result = pending + 1;
    // Handled before the skip test below, because these are the directives that can turn
    // processing back on.
    if (d == D_ELIF || d == D_ELSE || d == D_ENDIF) {
        if (pp_ncond == 0) {
            alert(102, name);
            skip_line();
        } else if (d != D_ENDIF && (pp_conds[pp_ncond - 1].c_flags & PP_COND_ELSE)) {
            alert(101, name);
            skip_line();
        } else if (d == D_ELIF) {
            do_elif();
        } else if (d == D_ELSE) {
            pp_cond_t &top = pp_conds[pp_ncond - 1];
            top.c_flags |= PP_COND_ELSE;
            // #else is kept only if no condition held and the group before it was off. The second
            // test matters after an #if with no condition, whose group stays on without
            // PP_COND_TAKEN.
            if (top.c_flags & PP_COND_OUTER)
                pp_processing = !(top.c_flags & PP_COND_TAKEN) && !pp_processing;
            end_directive();
        } else {
            pp_cond_t &top = pp_conds[--pp_ncond];
            // Lines were dropped just before this #endif, so a marker is requested to bring the
            // output's line numbers back in step.
            if (!pp_processing && (top.c_flags & PP_COND_OUTER))
                pp_need_marker = 1;
            // Restores the state from before the matching #if, so a conditional nested in skipped
            // text ends still skipped.
            pp_processing = top.c_flags & PP_COND_OUTER;
            end_directive();
        }
        return result;
    }
    if (!pp_processing) {
        skipped_directive(d);
        return result;
    }

    switch (d) {
    case D_IF:
    case D_IFDEF:
    case D_IFNDEF:
        push_cond(PP_COND_OUTER);
        decide(d);
        end_directive();
        break;
    case D_DEFINE:
        do_define();
        end_directive();
        break;
    case D_UNDEF:
        do_undef();
        end_directive();
        break;
    case D_INCLUDE:
        do_include();
        break;
    case D_LINE:
        do_line();
        break;
    case D_ERROR:
    case D_WARNING:
    case D_INFO:
    case D_ADVISORY: {
        static const unsigned numbers[] = {103, 162, 1446, 1445};
        // The distance from D_ERROR selects the message: #warning is 1 past it and reports 162.
        alert(numbers[d - D_ERROR], rest_text());
        skip_line();
        break;
    }
    case D_ASSERT:
        if (!eval_if())
            alert(104);
        end_directive();
        break;
    case D_IDENT:
        end_directive();
        break;
    case D_PRAGMA:
        result = 0;
        if (pp_dep_mode) {
            skip_line();
            break;
        }
        sync_output_lines(pending);
        fputs("#pragma ", pp_output ? pp_output : stdout);
        pp_rest_is_text = 1;
        break;
    case D_ASM:
        if (pp_in_asm)
            alert(106);
        force_line_marker();
        skip_line();
        if (!pp_dep_mode)
            fputs("#asm\n", pp_output ? pp_output : stdout);
        pp_in_asm = 1;
        result = 0;
        break;
    case D_ENDASM: {
        if (!pp_in_asm)
            alert(105);
        pp_in_asm = 0;
        if (pp_dep_mode) {
            skip_line();
            break;
        }
        FILE *o = pp_output ? pp_output : stdout;
        fputs("#endasm ", o);
        sync_output_lines(pending);
        int saved = pp_string;
        pp_string = 1;
        for (c = get_char(); c != '\n' && c != 0; c = get_char())
            if (!pp_is_marker(c))
                putc(c & 0xFF, o);
        pp_string = saved;
        putc('\n', o);
        result = 0;
        break;
    }
    case D_UNKNOWN:
        alert(107, name);
        end_directive();
        break;
    default:
        break;
    }
    return result;
}

// ---- assembler mode ----

void asm_ifdef_line()
{
    // Reads up to 7 units, stopping after the first that is neither letter nor digit. "ifdef "
    // matches at 6 and "ifndef " at 7, the blank included.
    osd_wchar_t got[8];
    char low[8];
    unsigned n = 0;
    // Enough units to tell "ifdef " or "ifndef " from anything else.
    while (n < 7) {
        osd_wchar_t c = get_char();
        got[n] = c;
        low[n] = static_cast<char>(tolower(c & 0xFF));
        n++;
        int cl = char_class(c);
        if (cl != CC_LETTER && cl != CC_DIGIT)
            break;
    }
    low[n] = 0;
    bool ifdef = n == 6 && strncmp(low, "ifdef", 5) == 0 && char_class(got[5]) == CC_WHITE;
    bool ifndef = n == 7 && strncmp(low, "ifndef", 6) == 0 && char_class(got[6]) == CC_WHITE;
    if (!ifdef && !ifndef) {
        // With no match, everything read goes back so the line is seen unchanged, except a final
        // 0, which marks the end of input.
        for (unsigned k = got[n - 1] == 0 ? n - 1 : n; k > 0; k--)
            unget();
        return;
    }
    osd_wchar_t c = skip_ws();
    bool defined = false;
    if (char_class(c) == CC_LETTER)
        defined = lookup_macro(c) != nullptr;
    else
        unget();
    bool yes = ifdef ? defined : !defined;
    // The test is replaced by its answer: "ifdef X" with X defined is pushed back as "if 1", and
    // "ifndef X" as "if 0".
    osd_wchar_t text[] = {'i', 'f', ' ', static_cast<osd_wchar_t>(yes ? '1' : '0'), 0};
    push_text(text);
}

void ppdirect_reset()
{
    pp_processing = 1;
    pp_ncond = 0;
    pp_rest_is_text = 0;
    nincdirs = 0;
    if (deps)
        hash_free(deps);
    // Nulling both pointers makes dep_has answer false and lets the next dep_add build a fresh
    // set.
    deps = nullptr;
    if (dep_order)
        vec_free(dep_order);
    dep_order = nullptr;
}
