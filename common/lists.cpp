/*
 * Keeps address space as chains of inclusive 32-bit ranges: a space holds classes, and a class
 * holds three range lists (ranges, used, reserved) plus a chain of psects. Specification text is
 * parsed into class ranges, and range_insert keeps the lists ascending, which the subtraction
 * relies on. Free memory isn't stored: it is worked out on demand as ranges less used, and for
 * allocation also less reserved. An allocation is recorded in every class of its space, and
 * reservations wait there until lists_commitReserved turns them into used ranges or
 * lists_clearReserved drops them. Range lists handed back to callers are mostly fresh copies that
 * the caller frees.
 */
#include "lists.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "alert.h"
#include "alloc.h"
#include "qvdebug.h"
#include "stringcache.h"
#include "vector.h"

// The row with bit 0 ends the table for both conversion functions. The order of the rows is the
// order of the letters in lists_psectFlagsToString, whose buffer and mask must grow with any new
// flag.
const lists_psect_flag_t lists_psectFlags[] = {
    {1, 'w', "write"},
    {2, 'x', "exec"},
    {4, 's', "noprog"},
    {8, 'f', "fake"},
    {0, 0, nullptr},
};

namespace {

constexpr uint32_t ALL_SPACES = 0xFFFFFFFFu;
// More copies than this in one class specification is taken as a typing
// error rather than a memory layout.
constexpr uint64_t MAX_REPEAT = 0x10000;

lists_range_t *new_range(uint32_t lo, uint32_t hi, lists_range_t *next)
{
    lists_range_t *r = static_cast<lists_range_t *>(alloc_zeroed(sizeof *r));
    r->lo = lo;
    r->hi = hi;
    r->next = next;
    return r;
}

// 64 bits are needed because the range 0 to 0xFFFFFFFF has 0x100000000 addresses, which would read
// as 0 in 32 bits.
uint64_t range_size(const lists_range_t *r)
{
    return uint64_t(r->hi) + 1 - r->lo;
}

// Inserts [lo, hi] walking from *from, and returns the link that points at
// the element holding the new range. Elements before that element lie wholly
// below any later range that starts above lo, so an ascending series of
// inserts may start each walk from the previous result.
lists_range_t **range_insert(lists_range_t **from, uint32_t lo, uint32_t hi, int merge)
{
    lists_range_t **pp = from;
    lists_range_t *p;
    // The list must be ascending and free of overlaps. The loop finds the first element that the
    // new range meets, or the link where it fits between two elements.
    for (;;) {
        lists_range_t *e = *pp;
        if (!e) {
            *pp = new_range(lo, hi, nullptr);
            return pp;
        }
        // merge joins ranges that merely touch: 0-F and 10-1F become 0-1F with it and stay two
        // elements without it. The sums wrap to 0 at 0xFFFFFFFF, but the flags matter only when
        // the element lies wholly below or above the new range, which is impossible at that bound.
        bool touch_below = merge && e->hi + 1 == lo;
        bool touch_above = merge && hi + 1 == e->lo;
        if (e->hi < lo && !touch_below) {
            pp = &e->next;
            continue;
        }
        if (e->lo > hi && !touch_above) {
            *pp = new_range(lo, hi, e);
            return pp;
        }
        if (e->lo <= lo && hi <= e->hi)
            return pp;
        // A wholly covered element is freed if another follows, and the walk goes on at the same
        // link, as the next may be covered too. The last element is reused instead: adding 0-4F to
        // 10-1F, 30-3F frees the first and turns the second into 0-4F.
        if (lo <= e->lo && e->hi <= hi) {
            if (!e->next) {
                e->lo = lo;
                e->hi = hi;
                return pp;
            }
            *pp = e->next;
            free(e);
            continue;
        }
        // A partial overlap is joined whatever merge says, so one address doesn't end up in two
        // elements: 10-1F with 18-2F becomes 10-2F.
        e->lo = std::min(e->lo, lo);
        e->hi = std::max(e->hi, hi);
        p = e;
        break;
    }
    // Phase two: swallow what the grown element now covers.
    while (lists_range_t *e = p->next) {
        // Testing against hi rather than p->hi is enough: the elements are disjoint, so at most
        // one reaches past hi, and its successor starts above hi. Adding 18-37 to 10-1F, 30-3F,
        // 50-5F gives 10-3F and leaves 50-5F alone.
        if (e->lo > hi)
            break;
        if (e->hi > hi)
            p->hi = e->hi;
        p->next = e->next;
        free(e);
    }
    return pp;
}

// Inserts [lo, hi] cut at every multiple of page (0: whole), walking from
// *from; returns the link of the element that holds the first piece.
lists_range_t **insert_paged(lists_range_t **from, uint32_t lo, uint32_t hi, uint32_t page, int merge)
{
    if (hi < lo) {
        alert(1314);
        return from;
    }
    // Page 0 must be handled before the loop, which divides by page.
    if (!page)
        return range_insert(from, lo, hi, merge);
    lists_range_t **first = nullptr, **at = from;
    uint64_t cur = lo;
    // With page 100h, 80h-2FFh becomes 80h-FFh, 100h-1FFh and 200h-2FFh. The 64-bit cursor lets
    // the loop end when hi is 0xFFFFFFFF, where a 32-bit one would wrap to 0 and start over.
    while (cur <= hi) {
        uint64_t end = std::min<uint64_t>((cur / page + 1) * page - 1, hi);
        // The pieces ascend, so each walk may start at the link of the piece before instead of the
        // head of the list.
        at = range_insert(at, uint32_t(cur), uint32_t(end), merge);
        if (!first)
            first = at;
        cur = end + 1;
    }
    return first;
}

void appendf(std::string &text, const char *format, ...) __attribute__((format(printf, 2, 3)));
void appendf(std::string &text, const char *format, ...)
{
    // A piece longer than 63 characters is cut, so format only numbers here and add text of
    // unknown length to the string directly. The clamp also turns a negative vsnprintf result into
    // an empty piece.
    char piece[64];
    va_list ap;
    va_start(ap, format);
    int n = vsnprintf(piece, sizeof piece, format, ap);
    va_end(ap);
    text.append(piece, size_t(std::clamp(n, 0, int(sizeof piece - 1))));
}

// Returns the address of the list head, so that an insert can replace the first element. An
// unknown kind asserts and gives null, which the callers take as nothing to do.
lists_range_t **class_list(lists_class_t *cp, uint32_t kind)
{
    switch (kind) {
    case LISTS_RANGES:
        return &cp->ranges;
    case LISTS_USED:
        return &cp->used;
    case LISTS_RESERVED:
        return &cp->reserved;
    }
    DB_ASSERT(kind <= LISTS_RESERVED);
    return nullptr;
}

// Returns a new list that the caller frees. Reserved ranges still count as free here;
// unreserved_free_list leaves them out.
lists_range_t *free_list(const lists_class_t *cls)
{
    return lists_subtractRanges(cls->ranges, cls->used);
}

lists_range_t *unreserved_free_list(const lists_class_t *cls)
{
    lists_range_t *f = free_list(cls);
    // The subtraction builds a new list and leaves its inputs alone, so the intermediate list has
    // to be freed here.
    lists_range_t *g = lists_subtractRanges(f, cls->reserved);
    lists_freeRanges(f);
    return g;
}

template <class T>
void free_chain(T *p)
{
    while (p) {
        // The link is read before the element is freed, as it lies inside that element.
        T *next = p->next;
        free(p);
        p = next;
    }
}

// The class must already be off its space's chain. Strings obtained from strcache_dup are not
// freed here.
void free_class(lists_class_t *c)
{
    lists_clearClassRanges(c);
    free_chain(c->psects);
    free(c);
}

// Detaches the chosen element from its list and frees the rest.
lists_range_t *take_element(lists_range_t *list, lists_range_t *chosen)
{
    // chosen must be an element of list: the walk has no end test. Clearing its link before the
    // rest is freed leaves the caller a list of one element to free.
    lists_range_t **pp = &list;
    while (*pp != chosen)
        pp = &(*pp)->next;
    *pp = chosen->next;
    chosen->next = nullptr;
    lists_freeRanges(list);
    return chosen;
}

lists_range_t *alloc_block(lists_space_t *space, lists_class_t *cls, uint32_t size, uint32_t mode,
                           bool from_top)
{
    lists_range_t *f = unreserved_free_list(cls);
    lists_range_t *chosen = nullptr;
    // An exact fit anywhere is preferred, which keeps larger blocks whole; failing that, the
    // lowest larger block is taken. For size 20h with 0-FFh and 200h-21Fh free, the choice is
    // 200h-21Fh.
    for (lists_range_t *e = f; e && !chosen; e = e->next)
        if (range_size(e) == size)
            chosen = e;
    for (lists_range_t *e = f; e && !chosen; e = e->next)
        if (range_size(e) > size)
            chosen = e;
    if (!chosen) {
        lists_freeRanges(f);
        return nullptr;
    }
    // A query returns the whole block found, not trimmed to size, and records nothing. Size 0 is
    // accepted here and yields the first free block.
    if (mode == LISTS_ALLOC_QUERY)
        return take_element(f, chosen);
    if (mode != LISTS_ALLOC_USE && mode != LISTS_ALLOC_RESERVE) {
        lists_freeRanges(f);
        alert(1314);
        return nullptr;
    }
    if (!size) {
        lists_freeRanges(f);
        alert(1314);
        return nullptr;
    }
    // Trims the block to size at the wanted end: 20h out of 100h-1FFh is 1E0h-1FFh from the top
    // and 100h-11Fh otherwise.
    if (range_size(chosen) > size) {
        if (from_top)
            chosen->lo = chosen->hi - size + 1;
        else
            chosen->hi = chosen->lo + size - 1;
    }
    // The block is entered in every class of the space, because classes may cover the same
    // addresses and none of them may hand it out again. With a null space the block is returned
    // but nothing is recorded.
    if (space)
        for (lists_class_t *c = space->classes; c; c = c->next)
            lists_addRange(mode == LISTS_ALLOC_USE ? &c->used : &c->reserved, chosen->lo, chosen->hi, 1);
    return take_element(f, chosen);
}

// The error of a malformed class specification; the text is the whole one.
int spec_error(unsigned number, const char *text)
{
    alert(number, text);
    return 0;
}

// Accepts hexadecimal digits whatever the base in force, leaving the caller to compare the value
// with its base. *v keeps its old value when c is no digit.
bool digit_value(int c, unsigned *v)
{
    const int d = strcache_hex_digit(c);
    if (d < 0)
        return false;
    *v = unsigned(d);
    return true;
}

} // namespace

// Range lists.

void lists_addRange(lists_range_t **mrp, uint32_t lo, uint32_t hi, int merge)
{
    DB_ASSERT(mrp);
    if (!mrp)
        return;
    if (hi < lo) {
        alert(1314);
        return;
    }
    range_insert(mrp, lo, hi, merge);
}

void lists_addRangePaged(lists_range_t **mrp, uint32_t lo, uint32_t hi, uint32_t page, int merge)
{
    DB_ASSERT(mrp);
    if (mrp)
        insert_paged(mrp, lo, hi, page, merge);
}

// Both bounds belong to the range. The whole list is searched, so it needs no particular order.
int lists_rangeContains(const lists_range_t *list, uint32_t addr)
{
    for (; list; list = list->next)
        if (list->lo <= addr && addr <= list->hi)
            return 1;
    return 0;
}

lists_range_t *lists_copyRanges(const lists_range_t *list)
{
    // tail points at the link to fill next, which keeps the order without a special case for the
    // first element. Touching elements stay separate, so page cuts survive the copy.
    lists_range_t *head = nullptr, **tail = &head;
    for (; list; list = list->next) {
        *tail = new_range(list->lo, list->hi, nullptr);
        tail = &(*tail)->next;
    }
    return head;
}

void lists_freeRanges(lists_range_t *list)
{
    free_chain(list);
}

// The list is consumed. The total is kept modulo 2^32, so a list covering all 32-bit addresses
// gives 0.
uint32_t lists_sizeAndFreeRanges(lists_range_t *list)
{
    uint32_t total = 0;
    for (const lists_range_t *r = list; r; r = r->next)
        total += r->hi + 1 - r->lo;
    lists_freeRanges(list);
    return total;
}

lists_range_t *lists_subtractRanges(const lists_range_t *a, const lists_range_t *b)
{
    if (!a)
        return nullptr;
    // Both lists must be ascending: the inner loop stops at the first element of b above the
    // current one of a, and each insert starts from the last result. Inserting without merging
    // keeps the boundaries between elements of a.
    lists_range_t *out = nullptr, **at = &out;
    for (; a; a = a->next) {
        // cur is the first address of this element not yet dealt with. For 0-FFh less 10h-1Fh,
        // 0-Fh is put out, cur becomes 20h, and 20h-FFh follows after the loop. Being 64 bits
        // wide, cur can step past a range that ends at 0xFFFFFFFF.
        uint64_t cur = a->lo;
        for (const lists_range_t *r = b; r && cur <= a->hi; r = r->next) {
            if (r->hi < cur)
                continue;
            if (r->lo > a->hi)
                break;
            if (r->lo > cur)
                at = range_insert(at, uint32_t(cur), r->lo - 1, 0);
            cur = uint64_t(r->hi) + 1;
        }
        if (cur <= a->hi)
            at = range_insert(at, uint32_t(cur), a->hi, 0);
    }
    return out;
}

// Compares every pair, so neither list has to be in order; range_insert sorts the results.
// Disjoint lists give null.
lists_range_t *lists_intersectRanges(const lists_range_t *a, const lists_range_t *b)
{
    lists_range_t *out = nullptr;
    for (; a; a = a->next)
        for (const lists_range_t *r = b; r; r = r->next) {
            uint32_t lo = std::max(a->lo, r->lo), hi = std::min(a->hi, r->hi);
            if (lo <= hi)
                range_insert(&out, lo, hi, 0);
        }
    return out;
}

// Writes a GLOBAL and an EQU line for each end of each range, numbered from 0. The high symbol is
// one past the last address: 100h-1FFh under the name CODE gives __LCODE0 as 256 and __HCODE0 as
// 512. One buffer serves all lines, so a sink that keeps a line must copy it.
void lists_writeRangeSymbols(const lists_range_t *list, const char *name, void (*sink)(const char *line))
{
    int i = 0;
    char line[256];
    for (; list; list = list->next, i++) {
        snprintf(line, sizeof line, "\tGLOBAL\t__L%s%d\n", name, i);
        sink(line);
        snprintf(line, sizeof line, "__L%s%d\tEQU\t%u\n", name, i, list->lo);
        sink(line);
        snprintf(line, sizeof line, "\tGLOBAL\t__H%s%d\n", name, i);
        sink(line);
        snprintf(line, sizeof line, "__H%s%d\tEQU\t%u\n", name, i, list->hi + 1);
        sink(line);
    }
}

void lists_emitRangeSymbols(const lists_range_t *list, const char *name)
{
    lists_writeRangeSymbols(list, name, [](const char *line) { fputs(line, stdout); });
}

// Classes.

lists_class_t *lists_addClass(lists_space_t *ms, const char *name, uint32_t kind, uint32_t load,
                              uint32_t overrun, uint32_t number)
{
    DB_ASSERT(ms);
    if (!ms || !name)
        return nullptr;
    lists_class_t **pp = &ms->classes;
    // A class of that name is returned unchanged, and the other arguments are then ignored.
    // Otherwise pp ends at the last link, so new classes go to the end and the chain keeps the
    // order of creation.
    for (; *pp; pp = &(*pp)->next)
        if (!strcmp((*pp)->name, name))
            return *pp;
    lists_class_t *c = static_cast<lists_class_t *>(alloc_zeroed(sizeof *c));
    c->name = strcache_dup(name);
    c->kind = kind;
    c->load = load;
    c->overrun = overrun;
    c->number = number;
    c->space = ms;
    *pp = c;
    return c;
}

lists_class_t *lists_findClass(const lists_space_t *space, const char *name)
{
    if (!space || !name)
        return nullptr;
    for (lists_class_t *c = space->classes; c; c = c->next)
        if (!strcmp(c->name, name))
            return c;
    return nullptr;
}

// The first match in chain order wins when several spaces have a class of this name.
lists_class_t *lists_findClassInSpaces(const lists_space_t *spaces, const char *name)
{
    for (; spaces; spaces = spaces->next)
        if (lists_class_t *c = lists_findClass(spaces, name))
            return c;
    return nullptr;
}

void lists_collectSpaceClasses(const lists_space_t *space, const char *prefix, vec_t *list)
{
    DB_ASSERT(list != NULL);
    if (!list || !space)
        return;
    // A null or empty prefix selects every class. The vector receives the class pointers
    // themselves, which remain owned by their space.
    size_t n = prefix ? strlen(prefix) : 0;
    for (lists_class_t *c = space->classes; c; c = c->next)
        if (!n || !strncmp(c->name, prefix, n))
            vec_add(list, c);
}

void lists_collectClasses(const lists_space_t *spaces, const char *prefix, vec_t *list)
{
    for (; spaces; spaces = spaces->next)
        lists_collectSpaceClasses(spaces, prefix, list);
}

// The class is taken off the chain but not freed, and it keeps its ranges and its pointer to the
// space. A class not on the chain is left untouched.
void lists_unlinkClass(lists_space_t *space, lists_class_t *cls)
{
    if (!space)
        return;
    for (lists_class_t **pp = &space->classes; *pp; pp = &(*pp)->next)
        if (*pp == cls) {
            *pp = cls->next;
            cls->next = nullptr;
            return;
        }
}

void lists_addClassRange(lists_class_t *cp, uint32_t list_kind, uint32_t lo, uint32_t hi, uint32_t page)
{
    DB_ASSERT(cp);
    if (!cp)
        return;
    // Merging is switched off when there is a page size, as it would rejoin the touching pieces
    // just cut at the page boundaries.
    if (lists_range_t **list = class_list(cp, list_kind))
        insert_paged(list, lo, hi, page, page == 0);
}

void lists_addClassRangeUnmerged(lists_class_t *cp, uint32_t list_kind, uint32_t lo, uint32_t hi)
{
    DB_ASSERT(cp);
    if (!cp)
        return;
    if (lists_range_t **list = class_list(cp, list_kind))
        lists_addRange(list, lo, hi, 0);
}

void lists_addRangeToClasses(lists_space_t *space, uint32_t list_kind, uint32_t lo, uint32_t hi,
                             uint32_t page)
{
    if (!space)
        return;
    for (lists_class_t *c = space->classes; c; c = c->next)
        lists_addClassRange(c, list_kind, lo, hi, page);
}

// Repeats lo-hi every step addresses as far as the class's ranges reach: 20h-2Fh with step 100h in
// a class ending at 2FFh gives 20h, 120h and 220h as starts. A class without ranges has no limit
// to stop at and gets nothing.
void lists_addRepeatedRange(lists_class_t *cp, uint32_t list_kind, uint32_t lo, uint32_t hi,
                            uint32_t step)
{
    DB_ASSERT(cp);
    if (!cp || !cp->ranges)
        return;
    lists_range_t **list = class_list(cp, list_kind);
    if (!list)
        return;
    if (hi < lo || !step) {
        alert(1314);
        return;
    }
    // Taken once before the loop, because with the ranges list as target the copies themselves
    // could raise the top.
    uint64_t top = lists_classTop(cp);
    // Each copy starts above the one before, so its walk may start where
    // that one's first piece went.
    lists_range_t **at = list;
    // 64-bit counters keep the last steps from wrapping below top. The step is also passed as page
    // size, so a copy that crosses a multiple of step is cut there.
    for (uint64_t l = lo, h = hi; l < top; l += step, h += step)
        at = insert_paged(at, uint32_t(l), uint32_t(std::min<uint64_t>(h, 0xFFFFFFFFu)), step, 0);
}

// Finds the range by its exact first address and changes it in place, without sorting or merging
// again. The new bounds must therefore stay clear of the neighbours for the list to remain
// ascending.
lists_range_t *lists_adjustRange(lists_class_t *cp, uint32_t old_lo, uint32_t new_lo, uint32_t new_hi)
{
    DB_ASSERT(cp);
    if (!cp)
        return nullptr;
    for (lists_range_t *r = cp->ranges; r; r = r->next)
        if (r->lo == old_lo) {
            r->lo = new_lo;
            // With new_hi 0 the range moves and keeps its length. Unsigned wrap makes this work
            // downwards too: 100h-1FFh moved to 80h ends at 17Fh.
            r->hi = new_hi ? new_hi : r->hi + (new_lo - old_lo);
            return r;
        }
    return nullptr;
}

void lists_commitReserved(lists_space_t *space)
{
    DB_ASSERT(space);
    if (!space)
        return;
    // What one class reserved becomes used in all classes of the space, as for a direct
    // allocation. The reserved lists are emptied only afterwards, since the loops read them.
    for (lists_class_t *c = space->classes; c; c = c->next)
        for (const lists_range_t *r = c->reserved; r; r = r->next)
            for (lists_class_t *d = space->classes; d; d = d->next)
                lists_addRange(&d->used, r->lo, r->hi, 1);
    lists_clearReserved(space);
}

void lists_clearReserved(lists_space_t *space)
{
    if (!space)
        return;
    for (lists_class_t *c = space->classes; c; c = c->next) {
        lists_freeRanges(c->reserved);
        // The head must be cleared, or later calls would read and free the list again.
        c->reserved = nullptr;
    }
}

void lists_clearClassRanges(lists_class_t *cls)
{
    if (!cls)
        return;
    lists_freeRanges(cls->ranges);
    lists_freeRanges(cls->used);
    lists_freeRanges(cls->reserved);
    cls->ranges = cls->used = cls->reserved = nullptr;
}

// The classes themselves stay, with their names and psects, ready for new ranges; lists_clearSpace
// frees them as well. Both set the space's cleared mark.
void lists_clearSpaceRanges(lists_space_t *space)
{
    if (!space)
        return;
    for (lists_class_t *c = space->classes; c; c = c->next)
        lists_clearClassRanges(c);
    space->cleared = 1;
}

void lists_clearSpace(lists_space_t *space)
{
    if (!space)
        return;
    // Each class is taken off the chain before it is freed, so the space's head does not point at
    // freed memory.
    while (lists_class_t *c = space->classes) {
        space->classes = c->next;
        free_class(c);
    }
    space->cleared = 1;
}

// With take_used set the class also takes over the other class's used list
// (moved, not shared).
lists_class_t *lists_intersectClassRanges(lists_class_t *cls, lists_class_t *other, int take_used)
{
    // Null means that one side had no ranges, and then nothing was changed. Ranges that don't meet
    // still return cls, now with an empty range list.
    if (!cls || !other || !cls->ranges || !other->ranges)
        return nullptr;
    lists_range_t *both = lists_intersectRanges(cls->ranges, other->ranges);
    lists_freeRanges(cls->ranges);
    cls->ranges = both;
    // With the same class on both sides the list would be freed and then read back from the freed
    // class, so this case is skipped.
    if (take_used && cls != other) {
        lists_freeRanges(cls->used);
        cls->used = other->used;
        other->used = nullptr;
    }
    return cls;
}

// Queries.

int lists_classContains(uint32_t addr, const lists_class_t *cls)
{
    return cls && lists_rangeContains(cls->ranges, addr);
}

int lists_spaceContains(uint32_t addr, const lists_space_t *space)
{
    if (!space)
        return 0;
    for (const lists_class_t *c = space->classes; c; c = c->next)
        if (lists_classContains(addr, c))
            return 1;
    return 0;
}

// number picks the spaces to search by their number field; ALL_SPACES searches the whole chain.
int lists_spacesContain(uint32_t addr, const lists_space_t *spaces, uint32_t number)
{
    for (; spaces; spaces = spaces->next)
        if ((number == ALL_SPACES || spaces->number == number) && lists_spaceContains(addr, spaces))
            return 1;
    return 0;
}

int lists_rangeIsFree(const lists_range_t *range, const lists_class_t *cls)
{
    if (!range || !cls)
        return 0;
    lists_range_t *f = free_list(cls);
    int found = 0;
    // The range must fit inside a single free element. With 0-FFh and 100h-1FFh as separate
    // elements, F0h-10Fh is reported as not free. Reservations are not considered.
    for (const lists_range_t *e = f; e && !found; e = e->next)
        found = e->lo <= range->lo && range->hi <= e->hi;
    lists_freeRanges(f);
    return found;
}

uint32_t lists_classFreeSize(const lists_class_t *cls)
{
    return cls ? lists_sizeAndFreeRanges(free_list(cls)) : 0;
}

uint32_t lists_spaceFreeSize(const lists_space_t *space)
{
    uint32_t total = 0;
    // Adds up the classes one by one, so an address that is free in two classes counts twice.
    if (space)
        for (const lists_class_t *c = space->classes; c; c = c->next)
            total += lists_classFreeSize(c);
    return total;
}

// The highest last address, itself part of the class. A class without ranges gives 0, the same as
// one that holds just address 0.
uint32_t lists_classTop(const lists_class_t *cls)
{
    uint32_t top = 0;
    if (cls)
        for (const lists_range_t *r = cls->ranges; r; r = r->next)
            top = std::max(top, r->hi);
    return top;
}

uint32_t lists_classFreeTop(const lists_class_t *cls)
{
    if (!cls)
        return 0;
    lists_range_t *f = free_list(cls);
    uint32_t top = 0;
    for (const lists_range_t *e = f; e; e = e->next)
        top = std::max(top, e->hi);
    lists_freeRanges(f);
    return top;
}

// With nothing free this gives 0xFFFFFFFF and lists_classFreeTop gives 0, so a bottom above the
// top tells that there is no free block.
uint32_t lists_classFreeBottom(const lists_class_t *cls)
{
    if (!cls)
        return 0xFFFFFFFFu;
    lists_range_t *f = free_list(cls);
    uint32_t bottom = 0xFFFFFFFFu;
    for (const lists_range_t *e = f; e; e = e->next)
        bottom = std::min(bottom, e->lo);
    lists_freeRanges(f);
    return bottom;
}

// Allocation.

lists_range_t *lists_allocBlock(lists_space_t *space, lists_class_t *cls, uint32_t size, uint32_t mode)
{
    return cls ? alloc_block(space, cls, size, mode, false) : nullptr;
}

lists_range_t *lists_allocBlockEnd(lists_space_t *space, lists_class_t *cls, uint32_t size,
                                   uint32_t mode, int from_top)
{
    return cls ? alloc_block(space, cls, size, mode, from_top != 0) : nullptr;
}

const lists_range_t *lists_largestFreeBlock(const lists_class_t *cls)
{
    // The result lives in static storage: the next call overwrites it, and it must not be freed.
    // Without a class or a free block it reads 0 to 0xFFFFFFFF.
    static lists_range_t largest;
    largest = {0, 0xFFFFFFFFu, nullptr};
    if (!cls)
        return &largest;
    lists_range_t *f = unreserved_free_list(cls);
    const lists_range_t *best = nullptr;
    for (const lists_range_t *e = f; e; e = e->next)
        if (!best || range_size(e) > range_size(best))
            best = e;
    if (best)
        largest = {best->lo, best->hi, nullptr};
    lists_freeRanges(f);
    return &largest;
}

// Unlike lists_largestFreeBlock this returns an element the caller has to free, or null when
// nothing is free. Among equal sizes the lowest block wins.
lists_range_t *lists_smallestFreeBlock(const lists_class_t *cls)
{
    if (!cls)
        return nullptr;
    lists_range_t *f = unreserved_free_list(cls);
    lists_range_t *best = nullptr;
    for (lists_range_t *e = f; e; e = e->next)
        if (!best || range_size(e) < range_size(best))
            best = e;
    if (!best)
        return nullptr;
    return take_element(f, best);
}

// Option text and specifications.

const char *lists_classOptionText(const lists_class_t *cls, const char *p1, const char *p2)
{
    lists_range_t *f = cls ? free_list(cls) : nullptr;
    if (!f)
        return strcache_dup("");
    std::string text = p1 ? p1 : "";
    text += p2 ? p2 : "";
    // The start of a block is written ahead of the loop body that completes it: here for the first
    // block, and after the comma for each later one.
    appendf(text, "=0%Xh-", f->lo);
    for (const lists_range_t *e = f; e;) {
        uint32_t base = e->lo;
        uint64_t size = range_size(e);
        int n = 0;
        // Gathers blocks of equal size that follow each other without a gap into one entry with a
        // count: 0-FFh, 100h-1FFh and 200h-2FFh become "=00h-0FFhx3". The test for 0xFFFFFFFF
        // keeps e->hi + 1 from wrapping. A class with an overrun gets an entry for each block.
        if (!cls->overrun)
            while (e->next && range_size(e->next) == size && e->hi != 0xFFFFFFFFu &&
                   e->next->lo == e->hi + 1) {
                e = e->next;
                n++;
            }
        if (n == 0) {
            if (!cls->overrun)
                appendf(text, "0%Xh", e->hi);
            else
                appendf(text, "0%Xh-0%Xh", base + cls->overrun - 1, e->hi);
            if (cls->load)
                appendf(text, "/0%Xh", cls->load + base);
        } else if (cls->load) {
            // e now stands at the last block of the run, so the end is worked out from base and
            // size, which still describe the first.
            appendf(text, "0%Xh/0%Xhx%d", uint32_t(base + size - 1), cls->load + base, n + 1);
        } else {
            appendf(text, "0%Xhx%d", uint32_t(base + size - 1), n + 1);
        }
        e = e->next;
        if (e)
            appendf(text, ",0%Xh-", e->lo);
    }
    lists_freeRanges(f);
    return strcache_dup(text.c_str());
}

// Hexadecimal digits with an optional 0x prefix or a base suffix (H, O, Q;
// a last D of a plain number is the decimal suffix). A value that does not
// fit in 32 bits is an error like a bad digit.
int lists_parseNumber(const char **text, uint32_t *value)
{
    const char *p = *text;
    unsigned v = 0;
    unsigned base = 10;
    bool prefix = false;
    // The prefix counts only if a digit follows it. Otherwise the number is a plain 0 and the x is
    // left for the caller, who may read it as a repeat sign.
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && digit_value(static_cast<unsigned char>(p[2]), &v)) {
        p += 2;
        base = 16;
        prefix = true;
    }
    const char *digits = p;
    // All hexadecimal digits are collected first because the base may be known only from the
    // suffix: 1FFh is read as 1, F, F and then h.
    while (digit_value(static_cast<unsigned char>(*p), &v))
        p++;
    const char *end = p;
    switch (*p) {
    case 'H':
    case 'h':
        base = 16;
        p++;
        break;
    case 'O':
    case 'o':
    case 'Q':
    case 'q':
        base = 8;
        p++;
        break;
    default:
        // D is a hexadecimal digit too, so the scan has already taken it. For "10D" the digits end
        // before the D and give 10, while p stays behind it; after 0x it remains a digit.
        if (!prefix && end > digits && (end[-1] == 'D' || end[-1] == 'd'))
            end--;
        break;
    }
    if (end == digits)
        return 1;
    uint64_t acc = 0;
    for (const char *d = digits; d < end; d++) {
        // A digit too large for the base is an error, so 12A without a suffix fails. The limit is
        // checked after every digit, which keeps acc far from overflowing its 64 bits.
        digit_value(static_cast<unsigned char>(*d), &v);
        if (v >= base)
            return 1;
        acc = acc * base + v;
        if (acc > 0xFFFFFFFFu)
            return 1;
    }
    *value = uint32_t(acc);
    *text = p;
    return 0;
}

// Reads "name=lo-hi[-overrun][x count]", further ranges after commas, and at the end "/load".
// "CODE=0-0FFhx3/4000h" adds 0-FFh, 100h-1FFh and 200h-2FFh and sets load to 4000h. Returns 1 on
// success. Ranges are added as they are read, so those ahead of an error stay in the class.
int lists_parseClassSpec(lists_class_t *cls, const char *text)
{
    DB_ASSERT(cls);
    if (!cls || !text)
        return 0;
    const char *p = strchr(text, '=');
    if (!p)
        return spec_error(442, text);
    do {
        p++;
        if (!*p)
            return spec_error(442, text);
        uint32_t lo, hi, overrun = 0, count = 1;
        if (lists_parseNumber(&p, &lo))
            return spec_error(443, text);
        if (*p != '-')
            return spec_error(444, text);
        p++;
        if (lists_parseNumber(&p, &hi) || hi < lo)
            return spec_error(445, text);
        if (*p == '-') {
            p++;
            if (lists_parseNumber(&p, &overrun))
                return spec_error(446, text);
        }
        // The class has one overrun for all its ranges: each range sets it, to 0 when the third
        // number is absent, and the last one read stays.
        cls->overrun = overrun;
        if (*p == 'x' || *p == 'X' || *p == '*') {
            p++;
            if (lists_parseNumber(&p, &count))
                return spec_error(448, text);
        }
        uint64_t size = uint64_t(hi) + 1 - lo;
        // Checks the end of the last copy before any is added. Three copies of 0-FFh end at FFh +
        // 2 * 100h = 2FFh. A count of 0 adds nothing, and its own case keeps count - 1 from
        // wrapping.
        if (count > MAX_REPEAT || uint64_t(hi) + (count ? count - 1 : 0) * size > 0xFFFFFFFFu)
            return spec_error(448, text);
        lists_range_t **at = &cls->ranges;
        // The copies touch each other but are not merged, so each remains a block of its own for
        // allocation and for the option text.
        for (uint64_t k = 0; k < count; k++)
            at = range_insert(at, uint32_t(lo + k * size), uint32_t(hi + k * size), 0);
    } while (*p == ',');
    if (*p == '/') {
        p++;
        if (lists_parseNumber(&p, &cls->load))
            return spec_error(447, text);
    }
    if (*p) {
        alert(449, p);
        return 0;
    }
    return 1;
}

// "<number><sep><space>:<class number>@<class>=<ranges>"
int lists_parseSpaceSpec(const char *text, lists_space_t **mspp)
{
    DB_ASSERT(mspp);
    if (!mspp || !text)
        return 0;
    const char *p = text;
    uint64_t number = 0;
    while (isdigit(static_cast<unsigned char>(*p))) {
        number = number * 10 + unsigned(*p++ - '0');
        if (number > 0xFFFFFFFFu)
            return spec_error(449, text);
    }
    if (!*p)
        return spec_error(449, text);
    const char *name = p + 1;
    const char *colon = strchr(name, ':');
    if (!colon)
        return spec_error(449, text);
    const char *at = strchr(colon + 1, '@');
    if (!at)
        return spec_error(449, text);
    uint64_t class_number = 0;
    for (const char *d = colon + 1; d < at; d++) {
        unsigned v;
        if (!digit_value(static_cast<unsigned char>(*d), &v))
            return spec_error(449, text);
        class_number = class_number * 16 + v;
        if (class_number > 0xFFFFFFFFu)
            return spec_error(449, text);
    }
    // The frame is checked up to the equals sign before anything is created; after that point an
    // error in the ranges leaves the space and the class in place.
    const char *eq = strchr(at + 1, '=');
    if (!eq)
        return spec_error(442, text);
    lists_space_t templ = {};
    templ.name = strcache_ndup(name, size_t(colon - name));
    templ.number = uint32_t(number);
    templ.kind = 2;
    // The local template may go out of scope, as lists_addSpace copies it. A space already known
    // by this name is returned with its own number.
    lists_space_t *space = lists_addSpace(mspp, &templ);
    lists_class_t *cls = lists_addClass(space, strcache_ndup(at + 1, size_t(eq - at - 1)), 2, 0, 0,
                                        uint32_t(class_number));
    return lists_parseClassSpec(cls, at + 1);
}

// Spaces.

lists_space_t *lists_addSpace(lists_space_t **mspp, const lists_space_t *templ)
{
    DB_ASSERT(mspp);
    if (!mspp || !templ)
        return nullptr;
    lists_space_t **pp = mspp;
    // Names are compared with regard to case here but without it in lists_findSpace. A template
    // without a name matches nothing and is always added.
    for (; *pp; pp = &(*pp)->next)
        if ((*pp)->name && templ->name && !strcmp((*pp)->name, templ->name))
            return *pp;
    lists_space_t *s = static_cast<lists_space_t *>(alloc_zeroed(sizeof *s));
    *s = *templ;
    // The copy must not share the template's classes, or both would free them. The name pointer is
    // copied as it is, so the string must outlive the space.
    s->classes = nullptr;
    s->next = nullptr;
    *pp = s;
    return s;
}

lists_space_t *lists_findSpace(const lists_space_t *spaces, const char *name)
{
    if (!name)
        return nullptr;
    for (; spaces; spaces = spaces->next)
        if (spaces->name && !strcasecmp(spaces->name, name))
            return const_cast<lists_space_t *>(spaces);
    return nullptr;
}

// The new space takes the old one's place in the chain. Only the old record is freed, so its
// classes have to be moved or cleared beforehand. If the old space isn't in the chain, nothing
// changes and both remain the caller's.
void lists_replaceSpace(lists_space_t **mspp, lists_space_t *old_space, lists_space_t *new_space)
{
    DB_ASSERT(mspp);
    if (!mspp || !old_space || !new_space)
        return;
    for (lists_space_t **pp = mspp; *pp; pp = &(*pp)->next)
        if (*pp == old_space) {
            new_space->next = old_space->next;
            *pp = new_space;
            free(old_space);
            return;
        }
}

// Frees the record alone, like lists_replaceSpace; the classes must have been dealt with before.
void lists_removeSpace(lists_space_t **mspp, lists_space_t *space)
{
    DB_ASSERT(mspp);
    if (!mspp || !space)
        return;
    for (lists_space_t **pp = mspp; *pp; pp = &(*pp)->next)
        if (*pp == space) {
            *pp = space->next;
            free(space);
            return;
        }
}

lists_class_t *lists_copyClasses(const lists_class_t *classes, lists_space_t *owner)
{
    lists_class_t *head = nullptr, **tail = &head;
    for (; classes; classes = classes->next) {
        lists_class_t *c = static_cast<lists_class_t *>(alloc_zeroed(sizeof *c));
        *c = *classes;
        // After the plain copy every list pointer is still shared with the source and has to be
        // replaced, or two classes would free the same elements. Ranges and used are duplicated;
        // psects and reservations are not carried over.
        c->psects = nullptr;
        c->reserved = nullptr;
        c->ranges = lists_copyRanges(classes->ranges);
        c->used = lists_copyRanges(classes->used);
        c->space = owner;
        c->next = nullptr;
        *tail = c;
        tail = &c->next;
    }
    return head;
}

lists_space_t *lists_copySpaces(const lists_space_t *spaces)
{
    lists_space_t *head = nullptr, **tail = &head;
    for (; spaces; spaces = spaces->next) {
        lists_space_t *s = static_cast<lists_space_t *>(alloc_zeroed(sizeof *s));
        *s = *spaces;
        s->next = nullptr;
        // The classes are copied with the new space as owner, so their space pointers don't lead
        // back to the source.
        s->classes = lists_copyClasses(spaces->classes, s);
        *tail = s;
        tail = &s->next;
    }
    return head;
}

void lists_freeSpaces(lists_space_t *spaces)
{
    while (spaces) {
        lists_space_t *next = spaces->next;
        lists_clearSpace(spaces);
        free(spaces);
        spaces = next;
    }
}

// Psects.

namespace {

lists_psect_t *new_psect(const char *name, uint32_t kind, const char *description, uint32_t link,
                         uint32_t load, uint32_t length)
{
    lists_psect_t *p = static_cast<lists_psect_t *>(alloc_zeroed(sizeof *p));
    p->name = name ? strcache_dup(name) : nullptr;
    p->kind = kind;
    p->description = description ? strcache_dup(description) : nullptr;
    p->link = link;
    p->load = load;
    p->length = length;
    return p;
}

// A numbered psect (text12) shares the description of its family (text);
// a name such as bss_1 stands for itself.
const char *alias_description(const lists_class_t *cls, const char *name)
{
    if (!name)
        return nullptr;
    // For "text12" the digits are dropped and len is 4. For "bss_1" the stem ends in an
    // underscore, so the full length of 5 stays.
    size_t len = strlen(name), stem = len;
    while (stem && isdigit(static_cast<unsigned char>(name[stem - 1])))
        stem--;
    if (stem < len && (stem == 0 || name[stem - 1] != '_'))
        len = stem;
    // Compares only the first len characters, so the first psect in the chain whose name starts
    // with them supplies the description, which may be null.
    for (const lists_psect_t *p = cls->psects; p; p = p->next)
        if (p->name && !strncmp(p->name, name, len))
            return p->description;
    return nullptr;
}

} // namespace

// Adds a psect or completes one already listed under its name. A record without a length is filled
// in, and an addition without a length updates just the kind, if unset, and the description. When
// both have a length, they are separate pieces and both are kept.
void lists_addPsect(lists_class_t *cls, const char *name, uint32_t kind, const char *description,
                    uint32_t link, uint32_t load, uint32_t length)
{
    DB_ASSERT(cls);
    if (!cls)
        return;
    if (!cls->psects) {
        cls->psects = new_psect(name, kind, description, link, load, length);
        return;
    }
    lists_psect_t *found = nullptr, *last = nullptr;
    for (lists_psect_t *p = cls->psects; p; p = p->next) {
        last = p;
        if (!found && name && p->name && !strcmp(p->name, name))
            found = p;
    }
    if (found && (!length || !found->length)) {
        found->name = name ? strcache_dup(name) : nullptr;
        if (!found->kind)
            found->kind = kind;
        if (description)
            found->description = strcache_dup(description);
        if (length) {
            found->length = length;
            found->link = link;
            found->load = load;
        }
        return;
    }
    const char *desc = description ? description : alias_description(cls, name);
    lists_psect_t *p = new_psect(name, kind, desc, link, load, length);
    // A further piece of a known psect goes directly behind the first of that name, keeping the
    // pieces together; other psects go to the end.
    lists_psect_t *after = found ? found : last;
    p->next = after->next;
    after->next = p;
}

// Needs an existing head, since a new one could not be passed back: with a null chain the psect is
// not attached.
void lists_appendPsect(lists_psect_t *chain, lists_psect_t *psect)
{
    if (!chain)
        return;
    while (chain->next)
        chain = chain->next;
    chain->next = psect;
}

lists_psect_t *lists_findPsect(const lists_class_t *cp, const char *psect_name)
{
    DB_ASSERT(cp);
    DB_ASSERT(psect_name);
    return lists_lookupPsect(cp, psect_name);
}

// Takes null arguments as not found, where lists_findPsect asserts on them. With several pieces of
// one name the first is returned.
lists_psect_t *lists_lookupPsect(const lists_class_t *cls, const char *name)
{
    if (!cls || !name)
        return nullptr;
    for (lists_psect_t *p = cls->psects; p; p = p->next)
        if (p->name && !strcmp(p->name, name))
            return p;
    return nullptr;
}

uint32_t lists_psectKindByPrefix(const lists_class_t *cls, const char *name)
{
    if (!cls || !name)
        return 0;
    // Here the listed name must be the beginning of the given one: "text" supplies the kind for
    // "text12". The first match in the chain decides, not the longest.
    for (const lists_psect_t *p = cls->psects; p; p = p->next)
        if (p->name && !strncmp(p->name, name, strlen(p->name)))
            return p->kind;
    return 0;
}

// Relinks the existing records in ascending order of the chosen field. A key outside the range
// changes nothing, and the sort is stable, so psects with equal values keep their order.
void lists_sortPsects(lists_class_t *cls, int key)
{
    if (!cls || key < LISTS_SORT_LINK || key > LISTS_SORT_LENGTH)
        return;
    std::vector<lists_psect_t *> all;
    for (lists_psect_t *p = cls->psects; p; p = p->next)
        all.push_back(p);
    auto field = [key](const lists_psect_t *p) {
        return key == LISTS_SORT_LINK ? p->link : key == LISTS_SORT_LOAD ? p->load : p->length;
    };
    std::stable_sort(all.begin(), all.end(),
                     [&](const lists_psect_t *a, const lists_psect_t *b) { return field(a) < field(b); });
    lists_psect_t **tail = &cls->psects;
    for (lists_psect_t *p : all) {
        *tail = p;
        tail = &p->next;
    }
    *tail = nullptr;
}

// Lengths by kind, less the overlap of each psect with the one before it.
uint32_t lists_psectUsage(lists_class_t *cls, const lists_kindname_t *kinds)
{
    if (!cls || !kinds)
        return 0;
    // The table ends with a null name, and a psect's kind is its index there. Psects with a kind
    // beyond the table are left out of the sum.
    size_t n = 0;
    while (kinds[n].name)
        n++;
    std::vector<uint32_t> total(n);
    // The overlap is measured against the psect before, so the chain must be in link order. The
    // sort is permanent and changes the order the caller sees.
    lists_sortPsects(cls, LISTS_SORT_LINK);
    const lists_psect_t *prev = nullptr;
    for (const lists_psect_t *p = cls->psects; p; p = p->next) {
        DB_ASSERT(p->kind < n);
        if (p->kind >= n)
            continue;
        total[p->kind] += p->length;
        if (!p->length)
            continue;
        if (prev) {
            // For lengths of 20h at 0 and at 10h the overlap is 20h + 0 - 10h = 10h, so the two
            // count as 30h. A gap gives a negative value, which the signed 64-bit type can hold,
            // and takes nothing off.
            int64_t overlap = int64_t(prev->length) + prev->link - p->link;
            if (overlap > 0)
                total[p->kind] -= uint32_t(overlap);
        }
        prev = p;
    }
    uint32_t sum = 0;
    for (uint32_t t : total)
        sum += t;
    return sum;
}

// Numbers.

double lists_percent(double part, double whole)
{
    return whole == 0 ? 0.0 : part / whole * 100.0;
}

uint32_t lists_convertUnits(uint32_t value, uint32_t from, uint32_t to)
{
    // LISTS_UNIT_NONE on either side means that there is nothing to convert, so the value passes
    // through.
    if (from == to || from == LISTS_UNIT_NONE || to == LISTS_UNIT_NONE)
        return value;
    bool known = from <= LISTS_UNIT_WORDS && to <= LISTS_UNIT_WORDS;
    DB_ASSERT(known);
    if (!known)
        return value;
    // Packs both units into one case label, which works while the unit values stay below 4.
    // Conversions to a larger unit round up: 3 bytes are 2 words, 9 bits are 2 bytes and 17 bits
    // are 2 words. Adding in 64 bits keeps the rounding from wrapping near 0xFFFFFFFF.
    switch (from * 4 + to) {
    case LISTS_UNIT_BYTES * 4 + LISTS_UNIT_BITS:
        return value * 8;
    case LISTS_UNIT_BYTES * 4 + LISTS_UNIT_WORDS:
        return uint32_t((uint64_t(value) + 1) >> 1);
    case LISTS_UNIT_WORDS * 4 + LISTS_UNIT_BITS:
        return value * 16;
    case LISTS_UNIT_WORDS * 4 + LISTS_UNIT_BYTES:
        return value * 2;
    case LISTS_UNIT_BITS * 4 + LISTS_UNIT_BYTES:
        return uint32_t((uint64_t(value) + 7) >> 3);
    default: // bits to words
        return uint32_t((uint64_t(value) + 15) >> 4);
    }
}

const char *lists_psectFlagsToString(uint32_t flags)
{
    bool known = (flags & ~0xFu) == 0;
    DB_ASSERT(known);
    // The array needs no terminator, as the length is passed along. Flags 3 give "wx", and bits
    // without a row in the table add no letter.
    char letters[5];
    size_t n = 0;
    for (const lists_psect_flag_t *f = lists_psectFlags; f->bit; f++)
        if (flags & f->bit)
            letters[n++] = f->letter;
    return strcache_ndup(letters, n);
}

uint32_t lists_psectFlagsFromString(const char *str)
{
    DB_ASSERT(str != NULL);
    uint32_t bits = 0;
    // The order and repetition of letters don't matter, so "xw" gives 3, and unknown letters are
    // ignored. Stopping at the row with bit 0 matters here, since strchr finds the letter 0 in
    // every string.
    if (str)
        for (const lists_psect_flag_t *f = lists_psectFlags; f->bit; f++)
            if (strchr(str, f->letter))
                bits |= f->bit;
    return bits;
}
