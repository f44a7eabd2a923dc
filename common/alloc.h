// Allocation helpers and the array sort/search used across the library.
// Allocation never returns null: exhaustion is the fatal message 296.
#pragma once
#include <cstdarg>
#include <cstddef>
#include <cstdint>

// Ends the program with message 296, after giving back a reserve so that
// the message can still be told.
[[noreturn]] void alloc_out_of_memory();
void *alloc_zeroed(size_t n);
// n * size bytes, zeroed; an overflowing product is treated as exhaustion.
void *alloc_array(size_t n, size_t size);
char *alloc_strdup(const char *s);
char *alloc_concat(const char *a, const char *b);
char *alloc_concat_free(char *a, const char *b);
char *alloc_printf(const char *format, ...) __attribute__((format(printf, 1, 2)));
char *alloc_vprintf(const char *format, va_list args);

typedef int (*osd_cmpfn_t)(const void *, const void *);
void osd_qsort(void *base, size_t count, size_t size, osd_cmpfn_t compare);
void *osd_bsearch(const void *key, const void *base, size_t count, size_t size, osd_cmpfn_t compare);
