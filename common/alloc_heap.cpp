#include "alloc_bulk.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#define QV8_OWN_MALLOC 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QV8_OWN_MALLOC 1
#endif
#endif

void alloc_heap_huge_pages([[maybe_unused]] size_t reserve)
{
#if defined(__GLIBC__) && defined(MADV_HUGEPAGE) && !defined(QV8_OWN_MALLOC)
    constexpr uintptr_t huge = uintptr_t{2} << 20;
    constexpr size_t probe = 64 << 10; // below the threshold at which blocks are mapped on their own
    // The heap keeps this much above its top: it grows in one step, and
    // freeing never gives back the range asked for below.
    if (!mallopt(M_TOP_PAD, static_cast<int>(reserve)))
        return;
    auto *before = static_cast<char *>(sbrk(0));
    if (before == reinterpret_cast<char *>(-1))
        return;
    void *blocks[4] = {};
    for (void *&b : blocks) {
        if (static_cast<char *>(sbrk(0)) - before >= static_cast<ptrdiff_t>(reserve))
            break;
        b = malloc(probe);
    }
    auto *end = static_cast<char *>(sbrk(0));
    const uintptr_t lo = (reinterpret_cast<uintptr_t>(before) + huge - 1) & ~(huge - 1);
    const uintptr_t hi = reinterpret_cast<uintptr_t>(end) & ~(huge - 1);
    if (hi > lo)
        madvise(reinterpret_cast<void *>(lo), hi - lo, MADV_HUGEPAGE);
    for (void *b : blocks)
        free(b);
#endif
}
