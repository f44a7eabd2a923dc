/*
 * Builds each result in one scratch buffer and hands it to intern, which returns the cached string
 * of equal text or makes a heap copy and enters it in a hash table. Results that are already heap
 * strings go through strcache_adopt and are entered without copying. The next operation overwrites
 * the scratch buffer, so it must never be returned; nested calls work because the inner result is
 * already a copy. Table, settings and buffer share one unlocked global, so calls must not overlap.
 * read_line_reuse and the readers built on it bypass the cache.
 */
#include "stringcache.h"

#include <strings.h>

#include <algorithm>
#include <cassert>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "alert.h"
#include "alloc.h"
#include "hash.h"
#include "osdep_path.h"
#include "qvdebug.h"

// The table is null until the first string is entered. Zero buckets switch the cache off, and a
// zero limit means no limit.
struct strcache_t {
    hash_t *table;
    uint32_t buckets;
    unsigned limit;
    unsigned count;
    char *scratch;
    size_t scratch_size;
};

namespace {

const uint32_t default_buckets = 5077;

strcache_t cache = {nullptr, default_buckets, 0, 0, nullptr, 0};

// Tables abandoned by strcache_reset: kept so their strings stay valid.
vec_t *retired;

// A sum that would wrap is treated as out of memory, since it would otherwise yield a buffer far
// too small for the copies that follow.
size_t add_len(size_t a, size_t b)
{
    if (a > SIZE_MAX - b)
        alloc_out_of_memory();
    return a + b;
}

// The scratch buffer, at least n bytes; a smaller one is replaced (contents lost).
char *scratch(size_t n)
{
    if (cache.scratch_size < n) {
        free(cache.scratch);
        if (n < 2048) {
            cache.scratch = static_cast<char *>(alloc_zeroed(4096));
            cache.scratch_size = 4096;
        } else {
            cache.scratch = static_cast<char *>(alloc_array(n, 2));
            cache.scratch_size = 2 * n;
        }
    }
    return cache.scratch;
}

char *scratch_for(size_t len)
{
    return scratch(add_len(len, 1));
}

// The string is key and value at once and is not copied here, so it must stay allocated and
// unchanged while it is in the table.
void enter(char *s)
{
    if (!cache.table)
        cache.table = hash_new(cache.buckets, hash_strhash, hash_strcmp, __FILE__, __LINE__);
    hash_insert(cache.table, s, s, __FILE__, __LINE__);
    cache.count++;
}

const char *lookup(const char *s)
{
    return cache.table ? static_cast<const char *>(hash_lookup(cache.table, s)) : nullptr;
}

bool may_enter()
{
    return cache.buckets != 0 && (cache.limit == 0 || cache.count <= cache.limit);
}

// The end of every cached operation.
const char *intern(const char *s)
{
    if (!s)
        return nullptr;
    if (cache.buckets == 0)
        return alloc_strdup(s);
    if (const char *hit = lookup(s))
        return hit;
    char *copy = alloc_strdup(s);
    if (may_enter())
        enter(copy);
    return copy;
}

// Interns the first n bytes of s, which need not be terminated there. s must not point into the
// scratch buffer, because scratch_for may free it before the copy.
const char *intern_n(const char *s, size_t n)
{
    char *buf = scratch_for(n);
    memcpy(buf, s, n);
    buf[n] = '\0';
    return intern(buf);
}

// Extension text without its leading dot.
const char *bare_ext(const char *ext)
{
    return ext && *ext == '.' ? ext + 1 : ext ? ext : "";
}

// Length of name without its extension: up to a last dot that no separator follows.
size_t stem_len(const char *name)
{
    const char *dot = strrchr(name, '.');
    if (!dot)
        return strlen(name);
    for (const char *p = dot; *p; p++)
        if (osd_is_sep(*p))
            return strlen(name);
    // A leading dot counts too: ".profile" has stem length 0, "foo.c" has 3.
    return dot - name;
}

// Joins the first stem bytes of name, a dot and ext: "foo.c" with stem 3 and ".obj" gives
// "foo.obj". An empty ext still leaves the dot.
const char *name_ext(const char *name, size_t stem, const char *ext)
{
    ext = bare_ext(ext);
    size_t le = strlen(ext);
    char *buf = scratch_for(add_len(add_len(stem, 1), le));
    memcpy(buf, name, stem);
    buf[stem] = '.';
    memcpy(buf + stem + 1, ext, le + 1);
    return intern(buf);
}

// Hands a heap string to the cache; when an equal string was already there
// the cache keeps its own copy and ours is released.
const char *adopt_result(char *s)
{
    if (!s)
        return nullptr;
    const char *cached = strcache_adopt(s);
    if (cached != s)
        free(s);
    return cached;
}

[[noreturn]] void format_failed()
{
    fputs("vsnprintf failed in a mysterious way\n", stderr);
    abort();
}

// strchr also finds the terminator of set, so a zero c is ruled out first; scanning loops rely on
// this to stop at the end of a string.
bool in_set(char c, const char *set)
{
    return c && strchr(set, c);
}

} // namespace

const char *strcache_dup(const char *s)
{
    return intern(s);
}

// Enters s itself, not a copy, so once entered it must not be freed. When another pointer comes
// back, s still belongs to the caller.
const char *strcache_adopt(char *s)
{
    if (!s || cache.buckets == 0)
        return s;
    if (const char *hit = lookup(s))
        return hit;
    if (may_enter())
        enter(s);
    return s;
}

// A nonzero size counts when the table is first created; an existing table is not resized. Zero
// takes effect at once.
void strcache_set_size(uint32_t buckets)
{
    cache.buckets = buckets;
}

void strcache_set_limit(unsigned limit)
{
    cache.limit = limit;
}

void strcache_reset()
{
    if (cache.table) {
        if (!retired)
            retired = vec_new(__FILE__, __LINE__);
        vec_add(retired, cache.table);
    }
    free(cache.scratch);
    cache = {nullptr, default_buckets, 0, 0, nullptr, 0};
}

const char *strcache_vprintf(const char *format, va_list args)
{
    size_t flen = strlen(format);
    // The first guess is ten times the format length and scratch may double it, so this bound
    // keeps both products from overflowing.
    if (flen > SIZE_MAX / 20)
        alloc_out_of_memory();
    char *buf = scratch(flen ? 10 * flen : 1);
    // vsnprintf uses up its argument list, so the first pass gets a copy and args stays fresh for
    // a second one.
    va_list again;
    va_copy(again, args);
    int n = vsnprintf(buf, cache.scratch_size, format, again);
    va_end(again);
    if (n < 0)
        format_failed();
    // n leaves out the terminator, so n equal to the buffer size is already truncated. If 5000
    // characters meet a 4096 byte buffer, the second pass asks for 5001 bytes and gets 10002.
    if (static_cast<size_t>(n) >= cache.scratch_size) {
        buf = scratch(add_len(static_cast<size_t>(n), 1));
        int m = vsnprintf(buf, cache.scratch_size, format, args);
        if (m < 0 || static_cast<size_t>(m) >= cache.scratch_size)
            format_failed();
    }
    return intern(buf);
}

const char *strcache_printf(const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    const char *s = strcache_vprintf(format, ap);
    va_end(ap);
    return s;
}

const char *strcache_vprintf_tabs(const char *format, va_list args)
{
    return strcache_expand_tabs(strcache_vprintf(format, args));
}

const char *strcache_printf_tabs(const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    const char *s = strcache_vprintf_tabs(format, ap);
    va_end(ap);
    return s;
}

const char *strcache_concat(const char *a, const char *b)
{
    if (!a)
        return intern(b);
    if (!b)
        return intern(a);
    return strcache_concat_raw(a, b);
}

const char *strcache_concat_raw(const char *a, const char *b)
{
    assert(a != NULL && b != NULL);
    size_t la = strlen(a), lb = strlen(b);
    char *buf = scratch_for(add_len(la, lb));
    memcpy(buf, a, la);
    memcpy(buf + la, b, lb + 1);
    return intern(buf);
}

const char *strcache_ndup(const char *s, size_t n)
{
    return s ? intern_n(s, strnlen(s, n)) : nullptr;
}

// Each element holds a character value in the pointer itself, not the address of one. A zero
// element ends the result, because intern reads a terminated string.
const char *strcache_from_vector(vec_t *v)
{
    if (!v)
        return nullptr;
    uint32_t n = vec_size(v);
    char *buf = scratch_for(n);
    for (uint32_t i = 0; i < n; i++)
        buf[i] = static_cast<char>(reinterpret_cast<intptr_t>(vec_elementAt(v, i)));
    buf[n] = '\0';
    return intern(buf);
}

namespace {

const char *map_chars(const char *s, int (*fn)(int))
{
    if (!s)
        return nullptr;
    size_t len = strlen(s);
    char *buf = scratch_for(len);
    // The terminator goes through fn as well, so fn must map 0 to 0. The cast matters because
    // tolower and toupper are undefined for negative values other than EOF.
    for (size_t i = 0; i <= len; i++)
        buf[i] = static_cast<char>(fn(static_cast<unsigned char>(s[i])));
    return intern(buf);
}

int native_char(int c)
{
    return c == '\\' ? '/' : c;
}

} // namespace

const char *strcache_lower(const char *s)
{
    return map_chars(s, tolower);
}

const char *strcache_upper(const char *s)
{
    return map_chars(s, toupper);
}

// A tab becomes four spaces whatever its column: "a\tb" has length 3 and one tab, so room is made
// for 3 + 3 characters.
const char *strcache_expand_tabs(const char *s)
{
    if (!s)
        return nullptr;
    size_t len = strlen(s), tabs = 0;
    for (const char *p = s; *p; p++)
        tabs += *p == '\t';
    char *buf = scratch_for(add_len(len, 3 * tabs));
    char *out = buf;
    for (const char *p = s; *p; p++) {
        if (*p == '\t') {
            memcpy(out, "    ", 4);
            out += 4;
        } else {
            *out++ = *p;
        }
    }
    *out = '\0';
    return intern(buf);
}

const char *strcache_translate(const char *s, const char *from, const char *to)
{
    if (!s)
        return nullptr;
    size_t pairs = from && to ? std::min(strlen(from), strlen(to)) : 0;
    size_t len = strlen(s);
    char *buf = scratch_for(len);
    for (size_t i = 0; i <= len; i++) {
        char c = s[i];
        for (size_t k = 0; c && k < pairs; k++) {
            if (from[k] == c) {
                c = to[k];
                // Stopping at the first match keeps replacements from chaining: with "ab" to "bc",
                // an 'a' becomes 'b' and not 'c'.
                break;
            }
        }
        buf[i] = c;
    }
    return intern(buf);
}

// The extension is the one of the base name: a dot in a directory name
// would otherwise lose the file name ("dir.x/file" must not become "dir.obj").
const char *strcache_replace_ext(const char *name, const char *ext)
{
    if (!name)
        return nullptr;
    if (!ext)
        return strcache_strip_ext(name);
    return name_ext(name, stem_len(name), ext);
}

const char *strcache_strip_ext(const char *name)
{
    return name ? intern_n(name, stem_len(name)) : nullptr;
}

const char *strcache_add_ext(const char *name, const char *ext)
{
    return name ? name_ext(name, strlen(name), ext) : nullptr;
}

// Drops one leading separator of name and adds one only when dir does not end in one, so with '/'
// as separator "a" and "a/" joined to "/b" both give "a/b". If one side is null or empty, the
// other is returned.
const char *strcache_path_join(const char *dir, const char *name)
{
    if (!dir || !*dir)
        return intern(name);
    if (!name || !*name)
        return intern(dir);
    if (osd_is_sep(*name))
        name++;
    size_t ld = strlen(dir), ln = strlen(name);
    bool sep = !osd_is_sep(dir[ld - 1]);
    char *buf = scratch_for(add_len(add_len(ld, ln), 1));
    memcpy(buf, dir, ld);
    if (sep)
        buf[ld] = OSD_SEP;
    memcpy(buf + ld + sep, name, ln + 1);
    return intern(buf);
}

const char *strcache_native_path(const char *p)
{
    return map_chars(p, native_char);
}

const char *strcache_native_path_join(const char *dir, const char *name)
{
    return strcache_path_join(strcache_native_path(dir), strcache_native_path(name));
}

const char *strcache_fullpath(const char *p)
{
    return adopt_result(osd_fullpath(p));
}

const char *strcache_basename(const char *p)
{
    return intern(osd_basename(p));
}

const char *strcache_dirname(const char *p)
{
    return adopt_result(osd_dirname(p));
}

const char *strcache_trim_chars(const char *s, const char *set)
{
    if (!s)
        return nullptr;
    if (!set)
        return intern(s);
    const char *end = s + strlen(s);
    while (in_set(*s, set))
        s++;
    // When s consists entirely of set characters, the first loop has already reached end; the
    // bound then stops this one and the result is empty.
    while (end > s && in_set(end[-1], set))
        end--;
    return intern_n(s, end - s);
}

const char *strcache_trim(const char *s)
{
    return strcache_trim_chars(s, " \t\n\v\f\r");
}

const char *strcache_chomp(const char *s)
{
    if (!s)
        return nullptr;
    size_t len = strlen(s);
    while (len && (s[len - 1] == '\r' || s[len - 1] == '\n'))
        len--;
    return intern_n(s, len);
}

const char *strcache_first_line(const char *s)
{
    return s ? intern_n(s, strcspn(s, "\r\n")) : nullptr;
}

// Takes the text between the first c1 and the next c2 after it: "x(y)z" gives "y", with *p1 at
// index 1 and *p2 at index 3 of s itself, not of the result. Without a match both are null.
const char *strcache_between(const char *s, char c1, char c2, const char **p1, const char **p2)
{
    if (p1)
        *p1 = nullptr;
    if (p2)
        *p2 = nullptr;
    const char *a = s ? strchr(s, c1) : nullptr;
    // A zero c1 matches the terminator of s; testing *a keeps the second search from starting
    // beyond it.
    const char *b = a && *a ? strchr(a + 1, c2) : nullptr;
    if (!a || !b)
        return nullptr;
    if (p1)
        *p1 = a;
    if (p2)
        *p2 = b;
    return intern_n(a + 1, b - a - 1);
}

const char *strcache_escape(const char *s, const char *set, char esc)
{
    if (!s)
        return nullptr;
    if (!esc)
        esc = '\\';
    auto wants_escape = [&](const char *p) {
        if (!in_set(*p, set))
            return false;
        // An escape that already guards a quote is left alone.
        return !(*p == esc && (p[1] == '"' || p[1] == '\''));
    };
    // Counts with the same test as the copying loop, so the buffer fits exactly: a"b with the
    // quote in set counts 1 + 2 + 1 = 4.
    size_t cnt = 0;
    for (const char *p = s; *p; p++)
        cnt += 1 + wants_escape(p);
    char *buf = scratch_for(cnt);
    char *xp = buf;
    for (const char *p = s; *p; p++) {
        if (wants_escape(p))
            *xp++ = esc;
        *xp++ = *p;
    }
    DB_ASSERT(xp == buf+cnt);
    *xp = '\0';
    return intern(buf);
}

const char *strcache_quote(const char *s, char q)
{
    if (!s)
        return nullptr;
    size_t len = strlen(s);
    char *buf = scratch_for(add_len(len, 2));
    buf[0] = q;
    memcpy(buf + 1, s, len);
    buf[len + 1] = q;
    buf[len + 2] = '\0';
    return intern(buf);
}

namespace {

// Returns a pointer into s, so a match that ignores case keeps the spelling of s: "Foo.C" with
// ".c" gives ".C" at offset 5 - 2 = 3. An empty suffix matches with an empty tail, which differs
// from null for no match.
const char *suffix_tail(const char *s, const char *suffix, int (*cmp)(const char *, const char *))
{
    if (!s || !suffix)
        return nullptr;
    size_t ls = strlen(s), lx = strlen(suffix);
    if (lx > ls || cmp(s + ls - lx, suffix) != 0)
        return nullptr;
    return s + ls - lx;
}

// Returns what follows the prefix, as a pointer into s. The comparison stops at the terminator of
// s, so a string shorter than the prefix fails without being read past its end.
const char *prefix_rest(const char *s, const char *prefix, int (*cmp)(const char *, const char *, size_t))
{
    if (!s || !prefix)
        return nullptr;
    size_t lp = strlen(prefix);
    return cmp(s, prefix, lp) == 0 ? s + lp : nullptr;
}

} // namespace

const char *strcache_match_suffix(const char *s, const char *suffix)
{
    return intern(suffix_tail(s, suffix, strcmp));
}

const char *strcache_match_suffix_nocase(const char *s, const char *suffix)
{
    return intern(suffix_tail(s, suffix, strcasecmp));
}

const char *strcache_skip_prefix(const char *s, const char *prefix)
{
    return intern(prefix_rest(s, prefix, strncmp));
}

const char *strcache_skip_prefix_nocase(const char *s, const char *prefix)
{
    return intern(prefix_rest(s, prefix, strncasecmp));
}

int strcache_hex_digit(long c)
{
    if (c >= '0' && c <= '9')
        return int(c - '0');
    if (c >= 'a' && c <= 'f')
        return int(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return int(c - 'A' + 10);
    return -1;
}

// The yes or no tests share the matchers above but skip intern, so they add nothing to the cache.
bool strcache_has_suffix(const char *s, const char *suffix)
{
    return suffix_tail(s, suffix, strcmp) != nullptr;
}

bool strcache_has_suffix_nocase(const char *s, const char *suffix)
{
    return suffix_tail(s, suffix, strcasecmp) != nullptr;
}

bool strcache_has_prefix(const char *s, const char *prefix)
{
    return prefix_rest(s, prefix, strncmp) != nullptr;
}

bool strcache_has_prefix_nocase(const char *s, const char *prefix)
{
    return prefix_rest(s, prefix, strncasecmp) != nullptr;
}

// Empty fields are dropped: "a,,b" split at "," gives "a" and "b". A null s gives an empty vector,
// and null delims leave a nonempty s as one element.
vec_t *strcache_split(const char *s, const char *delims)
{
    vec_t *v = vec_new(__FILE__, __LINE__);
    if (!s)
        return v;
    if (!delims)
        delims = "";
    while (*s) {
        size_t n = strcspn(s, delims);
        if (n)
            vec_add(v, const_cast<char *>(intern_n(s, n)));
        // Steps over one delimiter, but never over the terminator.
        s += n;
        if (*s)
            s++;
    }
    return v;
}

const char *strcache_read_line(FILE *stream)
{
    char piece[1024];
    std::string line;
    while (fgets(piece, sizeof piece, stream)) {
        size_t n = strlen(piece);
        line.append(piece, n);
        if (n && (piece[n - 1] == '\n' || piece[n - 1] == '\r'))
            break;
    }
    return line.empty() ? nullptr : intern(line.c_str());
}

// Read in steps of 150 bytes; the buffer doubles when full, so that a long
// line costs linear time. The steps are those of a buffer that starts at
// 150 bytes for every line, whatever the room of the kept one: where a NUL
// byte cuts a step the rest of the step is lost, so the steps show.
size_t read_line_reuse(FILE *stream, char **buf, size_t *capacity, size_t *size_out)
{
    const size_t step = 150;
    size_t size = step, len = 0;
    auto room_for = [&](size_t n) {
        if (*capacity < n) {
            // The block is zeroed, so the copied bytes stay terminated even if the next fgets
            // meets the end of the file and writes nothing.
            char *bigger = static_cast<char *>(alloc_zeroed(n));
            if (len)
                memcpy(bigger, *buf, len);
            free(*buf);
            *buf = bigger;
            *capacity = n;
        }
    };
    room_for(size);
    for (;;) {
        // fgets needs room for a character and the terminator. The first read takes up to 149
        // characters; a longer line makes size 300, then 600, while each later read takes at most
        // 150.
        if (size - len < 2) {
            if (size > SIZE_MAX / 2)
                alloc_out_of_memory();
            size *= 2;
            room_for(size);
        }
        size_t room = std::min(size - len, step + 1);
        if (!fgets(*buf + len, static_cast<int>(room), stream))
            break;
        len += strlen(*buf + len);
        if (len && (*buf)[len - 1] == '\n')
            break;
    }
    if (size_out)
        *size_out = size;
    // When this is 0, a kept buffer may still hold the preceding line, so callers must go by the
    // length.
    return len;
}

char *read_line_ex(FILE *stream, size_t *len_out, size_t *size_out)
{
    char *buf = nullptr;
    size_t capacity = 0, size = 0;
    const size_t len = read_line_reuse(stream, &buf, &capacity, &size);
    if (len == 0) {
        free(buf);
        return nullptr;
    }
    if (len_out)
        *len_out = len;
    if (size_out)
        *size_out = size;
    return buf;
}

char *read_line(FILE *stream)
{
    return read_line_ex(stream, nullptr, nullptr);
}

char *read_line_len(FILE *stream, size_t *len_out)
{
    return read_line_ex(stream, len_out, nullptr);
}
