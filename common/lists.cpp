// Stand-in for the address-range module (see lists.h).
#include "lists.h"

#include <cstdlib>

#include "alert.h"
#include "alloc.h"

namespace {

lists_range_t *range_new(uint32_t lo, uint32_t hi, lists_range_t *next)
{
    auto *r = static_cast<lists_range_t *>(alloc_zeroed(sizeof(lists_range_t)));
    r->lo = lo;
    r->hi = hi;
    r->next = next;
    return r;
}

} // namespace

void lists_addRange(lists_range_t **mrp, uint32_t lo, uint32_t hi, int merge)
{
    if (hi < lo)
        alert(1314);
    uint64_t l = lo, h = hi;
    lists_range_t **pp = mrp;
    while (*pp && uint64_t((*pp)->hi) + (merge ? 1 : 0) < l)
        pp = &(*pp)->next;
    while (*pp && (*pp)->lo <= h + (merge ? 1 : 0)) {
        lists_range_t *e = *pp;
        if (e->lo < l)
            l = e->lo;
        if (e->hi > h)
            h = e->hi;
        *pp = e->next;
        free(e);
    }
    *pp = range_new(uint32_t(l), uint32_t(h), *pp);
}

void lists_addRangePaged(lists_range_t **mrp, uint32_t lo, uint32_t hi, uint32_t page, int merge)
{
    if (!page) {
        lists_addRange(mrp, lo, hi, merge);
        return;
    }
    uint64_t a = lo;
    while (a <= hi) {
        uint64_t end = (a / page + 1) * page - 1;
        if (end > hi)
            end = hi;
        lists_addRange(mrp, uint32_t(a), uint32_t(end), merge);
        a = end + 1;
    }
}

int lists_rangeContains(const lists_range_t *list, uint32_t address)
{
    for (; list; list = list->next)
        if (list->lo <= address && address <= list->hi)
            return 1;
    return 0;
}

void lists_freeRanges(lists_range_t *list)
{
    while (list) {
        lists_range_t *n = list->next;
        free(list);
        list = n;
    }
}

lists_range_t *lists_subtractRanges(const lists_range_t *a, const lists_range_t *b)
{
    lists_range_t *out = nullptr;
    for (; a; a = a->next) {
        uint64_t lo = a->lo;
        for (const lists_range_t *r = b; r && lo <= a->hi; r = r->next) {
            if (r->hi < lo || r->lo > a->hi)
                continue;
            if (r->lo > lo)
                lists_addRange(&out, uint32_t(lo), r->lo - 1, 0);
            lo = uint64_t(r->hi) + 1;
        }
        if (lo <= a->hi)
            lists_addRange(&out, uint32_t(lo), a->hi, 0);
    }
    return out;
}
