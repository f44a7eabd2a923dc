#include "alloc.h"
#include "sanitizer.h"
#include "alloc_bulk.h"

#include <sys/mman.h>

#include <cassert>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <new>

#include "alert.h"

namespace {

// Memory given back when an allocation fails, so that the message system
// (which reads its catalogue on first use) can still tell it.
void *reserve = malloc(1 << 20);

[[noreturn]] void out_of_memory()
{
    free(reserve);
    reserve = nullptr;
    alert(296);
    abort(); // message 296 is fatal: not reached
}

// A failed operator new ends the run like a failed malloc: with message
// 296, not a stray exception that aborts the program.
struct new_handler_setter {
    new_handler_setter() { std::set_new_handler(out_of_memory); }
} set_on_start;

// Objects hold pointers, not wider types: a grain of 8 wastes at most 7
// bytes of each instead of 15.
constexpr size_t bulk_grain = 8;
constexpr size_t bulk_max = 512;
[[maybe_unused]] constexpr size_t bulk_slab = size_t{4} << 20;
[[maybe_unused]] constexpr size_t bulk_align = size_t{2} << 20;

[[maybe_unused]] struct bulk_t {
    char *next;
    char *end;
    void *free_lists[bulk_max / bulk_grain + 1]; // each links on through its first word
} bulk;

} // namespace

void alloc_out_of_memory()
{
    out_of_memory();
}

void *alloc_zeroed(size_t n)
{
    void *p = calloc(n ? n : 1, 1);
    if (!p)
        out_of_memory();
    return p;
}

void *alloc_array(size_t n, size_t size)
{
    if (size && n > SIZE_MAX / size)
        out_of_memory();
    return alloc_zeroed(n * size);
}

void *alloc_bulk(size_t n)
{
#ifdef QV8_ADDRESS_SANITIZER
    // The leak checker looks for pointers in heap blocks, not in mapped slabs.
    return alloc_zeroed(n);
#else
    if (n > bulk_max)
        return alloc_zeroed(n);
    const size_t cls = n ? (n + bulk_grain - 1) / bulk_grain : 1;
    const size_t size = cls * bulk_grain;
    if (void *p = bulk.free_lists[cls]) {
        bulk.free_lists[cls] = *static_cast<void **>(p);
        memset(p, 0, size);
        return p;
    }
    if (static_cast<size_t>(bulk.end - bulk.next) < size) {
        // Mapped pages come zeroed; the slab is aligned for huge pages.
        void *m = mmap(nullptr, bulk_slab + bulk_align, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (m == MAP_FAILED)
            out_of_memory();
        auto *raw = static_cast<char *>(m);
        auto *base = reinterpret_cast<char *>((reinterpret_cast<uintptr_t>(raw) + bulk_align - 1) & ~(bulk_align - 1));
        if (base > raw)
            munmap(raw, static_cast<size_t>(base - raw));
        if (raw + bulk_slab + bulk_align > base + bulk_slab)
            munmap(base + bulk_slab, static_cast<size_t>(raw + bulk_slab + bulk_align - (base + bulk_slab)));
#ifdef MADV_HUGEPAGE
        madvise(base, bulk_slab, MADV_HUGEPAGE);
#endif
        bulk.next = base;
        bulk.end = base + bulk_slab;
    }
    void *p = bulk.next;
    bulk.next += size;
    return p;
#endif
}

void alloc_bulk_free(void *p, size_t n)
{
#ifdef QV8_ADDRESS_SANITIZER
    (void)n;
    free(p);
#else
    if (!p)
        return;
    if (n > bulk_max) {
        free(p);
        return;
    }
    const size_t cls = n ? (n + bulk_grain - 1) / bulk_grain : 1;
    *static_cast<void **>(p) = bulk.free_lists[cls];
    bulk.free_lists[cls] = p;
#endif
}

char *alloc_strdup(const char *s)
{
    size_t len = strlen(s);
    char *p = static_cast<char *>(alloc_zeroed(len + 1));
    memcpy(p, s, len);
    return p;
}

char *alloc_concat(const char *a, const char *b)
{
    size_t la = strlen(a), lb = strlen(b);
    if (la > SIZE_MAX - lb - 1)
        out_of_memory();
    char *p = static_cast<char *>(alloc_zeroed(la + lb + 1));
    memcpy(p, a, la);
    memcpy(p + la, b, lb);
    return p;
}

char *alloc_concat_free(char *a, const char *b)
{
    char *p = alloc_concat(a, b);
    free(a);
    return p;
}

char *alloc_vprintf(const char *format, va_list args)
{
    char buf[4096];
    int n = vsnprintf(buf, sizeof buf, format, args);
    if (n >= static_cast<int>(sizeof buf))
        fputs("buffer overflow in vsnprintf", stderr);
    if (n < 0)
        buf[0] = '\0';
    return alloc_strdup(buf);
}

char *alloc_printf(const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    char *p = alloc_vprintf(format, ap);
    va_end(ap);
    return p;
}

namespace {

void swap_bytes(char *a, char *b, size_t size)
{
    while (size--) {
        char t = *a;
        *a++ = *b;
        *b++ = t;
    }
}

} // namespace

// Quicksort with an explicit stack; the smaller part is worked on first so
// the stack stays logarithmic. Not stable.
void osd_qsort(void *vbase, size_t count, size_t size, osd_cmpfn_t compare)
{
    if (count < 2)
        return;
    assert(vbase);
    char *base = static_cast<char *>(vbase);
    char local[800];
    char *pivot = size <= 799 ? local : static_cast<char *>(alloc_zeroed(size + 1));
    struct range { ptrdiff_t lo, hi; };
    range stack[2 * 64];
    int top = 0;
    ptrdiff_t lo = 0, hi = static_cast<ptrdiff_t>(count) - 1;
    for (;;) {
        memcpy(pivot, base + ((lo + hi) / 2) * size, size);
        ptrdiff_t i = lo, j = hi;
        while (i <= j) {
            while (compare(base + i * size, pivot) < 0)
                i++;
            while (compare(pivot, base + j * size) < 0)
                j--;
            if (i <= j) {
                if (i != j)
                    swap_bytes(base + i * size, base + j * size, size);
                i++;
                j--;
            }
        }
        range left{lo, j}, right{i, hi};
        range small = (left.hi - left.lo) < (right.hi - right.lo) ? left : right;
        range large = (left.hi - left.lo) < (right.hi - right.lo) ? right : left;
        if (large.hi - large.lo >= 1)
            stack[top++] = large;
        if (small.hi - small.lo >= 1) {
            lo = small.lo;
            hi = small.hi;
        } else if (top > 0) {
            --top;
            lo = stack[top].lo;
            hi = stack[top].hi;
        } else {
            break;
        }
    }
    if (pivot != local)
        free(pivot);
}

void *osd_bsearch(const void *key, const void *vbase, size_t count, size_t size, osd_cmpfn_t compare)
{
    const char *base = static_cast<const char *>(vbase);
    size_t lo = 0, hi = count;
    while (lo < hi) {
        size_t mid = lo + (hi - lo) / 2;
        int c = compare(key, base + mid * size);
        if (c == 0)
            return const_cast<char *>(base + mid * size);
        if (c > 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return nullptr;
}
