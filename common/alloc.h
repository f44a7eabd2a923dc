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
// Zeroed objects of one size, for models that hold them by the hundred
// thousand: carved from large mapped slabs (in huge pages where the system
// gives them, which keeps page faults few) and kept by size for reuse when
// released. Release with alloc_bulk_free and the size given at allocation.
void *alloc_bulk(size_t n);
void alloc_bulk_free(void *p, size_t n);
char *alloc_strdup(const char *s);
char *alloc_concat(const char *a, const char *b);
char *alloc_concat_free(char *a, const char *b);
char *alloc_printf(const char *format, ...) __attribute__((format(printf, 1, 2)));
char *alloc_vprintf(const char *format, va_list args);

typedef int (*osd_cmpfn_t)(const void *, const void *);
void osd_qsort(void *base, size_t count, size_t size, osd_cmpfn_t compare);
void *osd_bsearch(const void *key, const void *base, size_t count, size_t size, osd_cmpfn_t compare);
