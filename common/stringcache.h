// The string cache: one shared copy of each distinct string for the life of
// the process, so that cached strings can be passed around freely and
// compared by pointer. Every strcache_ operation returns a cached string
// (never to be changed or freed) unless caching is off (strcache_set_size(0))
// or past its limit, when results are fresh heap copies.
//
// read_line_ex and its short forms return heap strings owned by the caller.
#pragma once
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "vector.h"

struct strcache_t;

// Cache control.
const char *strcache_dup(const char *s);
const char *strcache_adopt(char *s);
void strcache_set_size(uint32_t buckets);
void strcache_set_limit(unsigned limit);
// Tests only: forget the cache and its settings. Strings handed out stay valid.
void strcache_reset();

// Formatting.
const char *strcache_printf(const char *format, ...) __attribute__((format(printf, 1, 2)));
const char *strcache_vprintf(const char *format, va_list args);
const char *strcache_printf_tabs(const char *format, ...) __attribute__((format(printf, 1, 2)));
const char *strcache_vprintf_tabs(const char *format, va_list args);

// Cached string operations.
const char *strcache_concat(const char *a, const char *b);
const char *strcache_concat_raw(const char *a, const char *b);
const char *strcache_ndup(const char *s, size_t n);
const char *strcache_from_vector(vec_t *v);
const char *strcache_lower(const char *s);
const char *strcache_upper(const char *s);
const char *strcache_expand_tabs(const char *s);
const char *strcache_translate(const char *s, const char *from, const char *to);
const char *strcache_replace_ext(const char *name, const char *ext);
const char *strcache_strip_ext(const char *name);
const char *strcache_add_ext(const char *name, const char *ext);
const char *strcache_path_join(const char *dir, const char *name);
const char *strcache_native_path(const char *p);
const char *strcache_native_path_join(const char *dir, const char *name);
const char *strcache_fullpath(const char *p);
const char *strcache_basename(const char *p);
const char *strcache_dirname(const char *p);
const char *strcache_trim_chars(const char *s, const char *set);
const char *strcache_trim(const char *s);
const char *strcache_chomp(const char *s);
const char *strcache_first_line(const char *s);
const char *strcache_between(const char *s, char c1, char c2, const char **p1, const char **p2);
const char *strcache_escape(const char *s, const char *set, char esc);
const char *strcache_quote(const char *s, char q);
const char *strcache_match_suffix(const char *s, const char *suffix);
const char *strcache_match_suffix_nocase(const char *s, const char *suffix);
const char *strcache_skip_prefix(const char *s, const char *prefix);
const char *strcache_skip_prefix_nocase(const char *s, const char *prefix);
vec_t *strcache_split(const char *s, const char *delims);
const char *strcache_read_line(FILE *stream);

bool strcache_has_suffix(const char *s, const char *suffix);
bool strcache_has_suffix_nocase(const char *s, const char *suffix);
bool strcache_has_prefix(const char *s, const char *prefix);
bool strcache_has_prefix_nocase(const char *s, const char *prefix);

// The value of a hexadecimal digit, -1 for any other character.
int strcache_hex_digit(long c);

// Whole lines as heap strings, line end kept; null at end of file.
char *read_line_ex(FILE *stream, size_t *len_out, size_t *size_out);
// The same line into a buffer the caller keeps from line to line (*buf
// null and *capacity 0 at first; free *buf at the end): its length, 0 at
// end of file.
size_t read_line_reuse(FILE *stream, char **buf, size_t *capacity, size_t *size_out = nullptr);
char *read_line(FILE *stream);
char *read_line_len(FILE *stream, size_t *len_out);
