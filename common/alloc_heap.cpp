#include "alloc_bulk.h"
#include "sanitizer.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

void alloc_heap_huge_pages([[maybe_unused]] size_t reserve)
{
#if defined(__GLIBC__) && defined(MADV_HUGEPAGE) && !defined(QV8_ADDRESS_SANITIZER)
    constexpr uintptr_t huge = uintptr_t{2} << 20;
    constexpr int usual_pad = 128 << 10; // the C library's own top pad and trim threshold
    constexpr size_t probe = 64 << 10;   // below the size at which blocks are mapped on their own
    if (reserve > (size_t{1} << 30))
        reserve = size_t{1} << 30;
    auto *before = static_cast<char *>(sbrk(0));
    if (before == reinterpret_cast<char *>(-1))
        return;
    // One growth by the whole reserve; freeing must not give it back.
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(2 * reserve));
    mallopt(M_TOP_PAD, static_cast<int>(reserve));
    void *blocks[4] = {};
    for (void *&b : blocks) {
        if (static_cast<size_t>(static_cast<char *>(sbrk(0)) - before) >= reserve)
            break;
        b = malloc(probe);
    }
    auto *end = static_cast<char *>(sbrk(0));
    // Later growth asks for the usual steps again, so that a limit on the
    // address space is met as before.
    mallopt(M_TOP_PAD, usual_pad);
    if (static_cast<size_t>(end - before) >= reserve) {
        const uintptr_t lo = (reinterpret_cast<uintptr_t>(before) + huge - 1) & ~(huge - 1);
        const uintptr_t hi = reinterpret_cast<uintptr_t>(end) & ~(huge - 1);
        if (hi > lo)
            madvise(reinterpret_cast<void *>(lo), hi - lo, MADV_HUGEPAGE);
    } else {
        mallopt(M_TRIM_THRESHOLD, usual_pad);
    }
    for (void *b : blocks)
        free(b);
#endif
}
