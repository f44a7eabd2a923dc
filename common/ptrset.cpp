/*
 * Implements a set of pointers whose members sit in a table made on the first add and replaced by
 * a larger table, then by a skip list, as the set grows. The public functions check their
 * arguments and pass the work to table helpers that handle a missing, small or big table alike.
 * Operations that may remove members while walking them first take a vector listing. Each
 * iteration pushes such a snapshot on the set's own stack and ptrset_iterEnd pops the top one, so
 * nested loops must end innermost first. Set records and iterators are recycled through two
 * file-wide caches.
 */
#include "ptrset.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstring>

#include "alloc_bulk.h"
#include "freecache.h"
#include "skiplist.h"

// Most sets hold a handful of members and are cleared and refilled often, so
// the members live in a sorted array from the bulk allocator; past kSmallMax
// they move to a skip list, which keeps inserts cheap in big sets. Both keep
// the skip list's default order: low 32 bits first, then the whole value.
struct ptrset_table_t {
    uint32_t count;                   // members in m (unused once big is set)
    uint32_t cap;                     // slots in m
    skiplist_t *big;                  // the members, once there are many
    // Holds cap slots allocated together with the header; a table with big set is made with cap 0
    // and has none.
    void *m[];
};

namespace {

const uint32_t kCacheMax = 8192;
// Table sizes double from 32 bytes up to the bulk allocator's largest.
const uint32_t kFirstCap = 2;
// Capacities run 2, 6, 14, 30, 62; with a 16-byte header and 8-byte pointers the last is 16 + 62 *
// 8 = 512 bytes.
const uint32_t kSmallMax = 62;

freecache_t *free_sets = nullptr;
freecache_t *free_iterators = nullptr;
uint32_t next_id = 0;

// The table and iterator fields are not set here: the code relies on freecache_alloc handing them
// out as null.
ptrset_t *record_new(vec_cmpfn_t cmp)
{
    if (!free_sets)
        free_sets = freecache_new(sizeof(ptrset_t), kCacheMax);
    auto *sp = static_cast<ptrset_t *>(freecache_alloc(free_sets));
    sp->id = next_id++;
    sp->cmp = cmp;
    return sp;
}

// The stored order as one unsigned comparison.
uint64_t order_key(const void *m)
{
    // Rotating by 32 bits puts the low half on top: 0x100000002 becomes 0x200000001, and
    // 0x200000001 becomes 0x100000002, so the second value sorts first.
    return std::rotl(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(m)), 32);
}

size_t table_bytes(uint32_t cap)
{
    // Used for both allocating and freeing, so a table's cap must not change after table_new or
    // the sizes would disagree.
    return sizeof(ptrset_table_t) + cap * sizeof(void *);
}

ptrset_table_t *table_new(uint32_t cap)
{
    // Only cap is set; count and big are expected to come back zero from alloc_bulk.
    auto *t = static_cast<ptrset_table_t *>(alloc_bulk(table_bytes(cap)));
    t->cap = cap;
    return t;
}

void table_free(ptrset_table_t *t)
{
    if (!t)
        return;
    skiplist_free(t->big);
    alloc_bulk_free(t, table_bytes(t->cap));
}

// A small table of cap slots holding t's members.
ptrset_table_t *table_resized(const ptrset_table_t *t, uint32_t cap)
{
    // cap must be at least t->count, and t must be a small table. The old table is left for the
    // caller to free.
    ptrset_table_t *c = table_new(cap);
    c->count = t->count;
    memcpy(c->m, t->m, t->count * sizeof(void *));
    return c;
}

ptrset_table_t *table_copy(const ptrset_table_t *t)
{
    if (t->big) {
        // A set that has moved to a skip list stays on one, copies included, however few members
        // remain, until its table is dropped.
        ptrset_table_t *c = table_new(0);
        c->big = skiplist_copy(t->big);
        return c;
    }
    // Picks the first capacity in the growth sequence that fits: 7 members pass 2 and 6 and get 14
    // slots.
    uint32_t cap = kFirstCap;
    while (cap < t->count)
        cap = cap * 2 + 2;
    return table_resized(t, cap);
}

uint32_t table_count(const ptrset_table_t *t)
{
    return !t ? 0 : t->big ? skiplist_count(t->big) : t->count;
}

// Index of the first member not before m in the stored order.
uint32_t position(const ptrset_table_t *t, const void *m)
{
    const uint64_t k = order_key(m);
    // The result equals count when all members come before m, so callers test it before reading
    // that slot.
    void *const *at = std::lower_bound(t->m, t->m + t->count, k,
                                       [](const void *x, uint64_t key) { return order_key(x) < key; });
    return static_cast<uint32_t>(at - t->m);
}

void table_add(ptrset_t *sp, void *m)
{
    ptrset_table_t *t = sp->table;
    if (!t)
        t = sp->table = table_new(kFirstCap);
    if (t->big) {
        // The member is both key and value, which lets member_of recognise a hit by comparing the
        // value found with m.
        skiplist_insert(t->big, m, m, __FILE__, __LINE__);
        return;
    }
    // The duplicate test comes before the growth test, so adding a member again to a full table
    // does not enlarge it.
    const uint32_t at = position(t, m);
    if (at < t->count && t->m[at] == m)
        return;
    if (t->count == t->cap) {
        // Reached by the 63rd member: the 62 stored ones and the new one go into a skip list
        // before the old table is freed.
        if (t->cap >= kSmallMax) {
            ptrset_table_t *b = table_new(0);
            b->big = skiplist_new(nullptr, nullptr, nullptr, __FILE__, __LINE__);
            for (uint32_t i = 0; i < t->count; i++)
                skiplist_insert(b->big, t->m[i], t->m[i], __FILE__, __LINE__);
            skiplist_insert(b->big, m, m, __FILE__, __LINE__);
            table_free(t);
            sp->table = b;
            return;
        }
        // Members keep their positions in the larger table, so the index found above still holds.
        ptrset_table_t *g = table_resized(t, t->cap * 2 + 2);
        table_free(t);
        sp->table = t = g;
    }
    // The ranges overlap, hence memmove. Inserting at 1 among 3 members shifts 2; inserting at the
    // end shifts none.
    memmove(t->m + at + 1, t->m + at, (t->count - at) * sizeof(void *));
    t->m[at] = m;
    t->count++;
}

// Removing the last member keeps the table, so a non-null table can be empty; has_members
// therefore looks at the count.
void table_remove(ptrset_table_t *t, const void *m)
{
    if (!t)
        return;
    if (t->big) {
        skiplist_remove(t->big, m);
        return;
    }
    const uint32_t at = position(t, m);
    if (at == t->count || t->m[at] != m)
        return;
    // With the count lowered first, count - at is the number of members behind the gap: removing
    // index 1 of 4 moves 2.
    t->count--;
    memmove(t->m + at, t->m + at + 1, (t->count - at) * sizeof(void *));
}

bool has_members(const ptrset_t *sp)
{
    return sp && table_count(sp->table) != 0;
}

bool member_of(const ptrset_t *sp, const void *m)
{
    const ptrset_table_t *t = sp->table;
    if (!t)
        return false;
    if (t->big)
        return skiplist_lookup(t->big, m) == m;
    const uint32_t at = position(t, m);
    return at < t->count && t->m[at] == m;
}

// Calls visit on each member in the stored order while it returns true;
// the set must not change meanwhile.
template <typename Visit>
void each_member(const ptrset_table_t *t, Visit visit)
{
    if (!t)
        return;
    if (t->big) {
        // Level 0 of a skip list links all its nodes in order, so following forward[0] visits the
        // whole set.
        for (skiplist_node_t *n = t->big->header->forward[0]; n; n = n->forward[0])
            if (!visit(n->value))
                return;
        return;
    }
    for (uint32_t i = 0; i < t->count; i++)
        if (!visit(t->m[i]))
            return;
}

// The operations below walk a listing taken before they change anything, so
// either operand may be the set being changed.
vec_t *listing(const ptrset_t *sp)
{
    vec_t *v = vec_newSized(table_count(sp->table), __FILE__, __LINE__);
    each_member(sp->table, [v](void *m) {
        vec_add(v, m);
        return true;
    });
    return v;
}

// Needs a live iteration. The vector's own iteration, begun in ptrset_iterBegin, is ended before
// the vector is freed.
void iter_pop(ptrset_t *sp)
{
    ptrset_iter_t *it = sp->iterator;
    sp->iterator = it->next;
    vec_iterEnd(it->members, 0);
    vec_free(it->members);
    freecache_release(free_iterators, it);
}

// Leaves both operands as they were; the caller frees the returned set.
ptrset_t *changed_copy(const ptrset_t *so, const ptrset_t *ss,
                       void (*change)(ptrset_t *, const ptrset_t *))
{
    ptrset_t *sp = ptrset_copy(so);
    change(sp, ss);
    return sp;
}

} // namespace

ptrset_t *ptrset_new(vec_cmpfn_t cmp)
{
    return record_new(cmp);
}

void ptrset_free(ptrset_t *sp)
{
    if (!sp)
        return;
    table_free(sp->table);
    // Iterations still open own snapshots and cache records, so they are popped before the set
    // record goes back.
    while (sp->iterator)
        iter_pop(sp);
    freecache_release(free_sets, sp);
}

ptrset_t *ptrset_copy(const ptrset_t *so)
{
    assert(so != NULL);
    // The copy shares the comparator but gets its own id and no iterations.
    ptrset_t *sp = record_new(so->cmp);
    if (so->table)
        sp->table = table_copy(so->table);
    return sp;
}

void ptrset_assign(ptrset_t *dest, const ptrset_t *src)
{
    assert(src != NULL);
    assert(dest != NULL);
    assert(dest->iterator == NULL);
    // Freeing the table of a set assigned to itself would destroy the source. For other sets only
    // the members are replaced; dest keeps its id and comparator.
    if (dest == src)
        return;
    table_free(dest->table);
    dest->table = src->table ? table_copy(src->table) : nullptr;
}

void ptrset_add(ptrset_t *sp, void *member)
{
    assert(sp != NULL);
    table_add(sp, member);
}

int ptrset_remove(ptrset_t *sp, const void *member)
{
    assert(sp != NULL);
    if (!member_of(sp, member))
        return 0;
    table_remove(sp->table, member);
    return 1;
}

bool ptrset_contains(const ptrset_t *sp, const void *member)
{
    assert(sp != NULL);
    return member_of(sp, member);
}

void ptrset_union(ptrset_t *sd, const ptrset_t *ss)
{
    assert(sd != NULL);
    assert(ss != NULL);
    // each_member must not walk a set that is being added to, and a union with itself changes
    // nothing.
    if (!ss->table || sd == ss)
        return;
    each_member(ss->table, [sd](void *m) {
        table_add(sd, m);
        return true;
    });
}

void ptrset_intersect(ptrset_t *sd, const ptrset_t *ss)
{
    assert(sd != NULL);
    if (!has_members(sd))
        return;
    assert(ss != NULL);
    if (!ss->table) {
        table_free(sd->table);
        sd->table = nullptr;
        return;
    }
    // The listing lets table_remove shift the array without upsetting the walk.
    vec_t *v = listing(sd);
    for (uint32_t i = 0; i < vec_size(v); i++) {
        void *m = vec_elementAt(v, i);
        if (!member_of(ss, m))
            table_remove(sd->table, m);
    }
    vec_free(v);
}

void ptrset_subtract(ptrset_t *sd, const ptrset_t *ss)
{
    if (!sd || !ss || !sd->table || !ss->table)
        return;
    // Listing ss first makes subtracting a set from itself work: it ends up empty.
    vec_t *v = listing(ss);
    for (uint32_t i = 0; i < vec_size(v); i++)
        table_remove(sd->table, vec_elementAt(v, i));
    vec_free(v);
}

void ptrset_symDiff(ptrset_t *sd, const ptrset_t *ss)
{
    assert(sd != NULL);
    if (!ss || !ss->table)
        return;
    vec_t *v = listing(ss);
    for (uint32_t i = 0; i < vec_size(v); i++) {
        void *m = vec_elementAt(v, i);
        // ptrset_remove reports whether m was there, so {a, b} with {b, c} drops b, adds c and
        // gives {a, c}.
        if (!ptrset_remove(sd, m))
            ptrset_add(sd, m);
    }
    vec_free(v);
}

ptrset_t *ptrset_unionNew(const ptrset_t *so, const ptrset_t *ss)
{
    return changed_copy(so, ss, ptrset_union);
}

ptrset_t *ptrset_intersectNew(const ptrset_t *so, const ptrset_t *ss)
{
    return changed_copy(so, ss, ptrset_intersect);
}

ptrset_t *ptrset_subtractNew(const ptrset_t *so, const ptrset_t *ss)
{
    return changed_copy(so, ss, ptrset_subtract);
}

bool ptrset_notSubsetOf(const ptrset_t *s1, const ptrset_t *s2)
{
    assert(s1 != NULL);
    assert(s2 != NULL);
    if (!has_members(s1))
        return false;
    bool outside = false;
    // The visitor returns false at the first member missing from s2, which stops the walk with
    // outside set.
    each_member(s1->table, [&](void *m) { return !(outside = !member_of(s2, m)); });
    return outside;
}

bool ptrset_equals(const ptrset_t *s1, const ptrset_t *s2)
{
    assert(s1 != NULL);
    assert(s2 != NULL);
    bool e1 = !has_members(s1), e2 = !has_members(s2);
    // Two empty sets are equal even when one has no table and the other has an emptied one.
    if (e1 || e2)
        return e1 && e2;
    // The listings are compared position by position, which presumes that both sets order their
    // members alike.
    vec_t *v1 = ptrset_toVector(s1);
    vec_t *v2 = ptrset_toVector(s2);
    bool same = vec_size(v1) == vec_size(v2);
    for (uint32_t i = 0; same && i < vec_size(v1); i++)
        same = vec_elementAt(v1, i) == vec_elementAt(v2, i);
    vec_free(v1);
    vec_free(v2);
    return same;
}

bool ptrset_intersects(const ptrset_t *sp1, const ptrset_t *sp2)
{
    assert(sp1 != NULL);
    assert(sp2 != NULL);
    if (!has_members(sp1) || !has_members(sp2))
        return false;
    bool common = false;
    each_member(sp2->table, [&](void *m) { return !(common = member_of(sp1, m)); });
    return common;
}

bool ptrset_containsAll(const ptrset_t *sp1, const ptrset_t *sp2)
{
    assert(sp1 != NULL);
    assert(sp2 != NULL);
    // Tested before sp1, so an empty sp2 is contained in any set, an empty one included.
    if (!has_members(sp2))
        return true;
    if (!has_members(sp1))
        return false;
    bool all = true;
    each_member(sp2->table, [&](void *m) { return all = member_of(sp1, m); });
    return all;
}

uint32_t ptrset_hash(const ptrset_t *sp)
{
    assert(sp != NULL);
    if (!has_members(sp))
        return 0;
    uint32_t h = 0;
    each_member(sp->table, [&h](void *m) {
        // A wrapping sum does not depend on order, so small and big tables with the same members
        // hash alike.
        h += static_cast<uint32_t>(reinterpret_cast<uintptr_t>(m));
        return true;
    });
    return h;
}

vec_t *ptrset_toVector(const ptrset_t *sp)
{
    assert(sp != NULL);
    if (!sp->table)
        return vec_new(__FILE__, __LINE__);
    vec_t *v = listing(sp);
    if (sp->cmp)
        vec_sort(v, sp->cmp);
    return v;
}

void ptrset_forEach(const ptrset_t *sp, void *ctx, void (*visit)(void *ctx, void *member))
{
    assert(sp != NULL);
    each_member(sp->table, [ctx, visit](void *m) {
        visit(ctx, m);
        return true;
    });
}

// Open iterations keep their snapshots, but ptrset_iterHasNext then answers false.
void ptrset_clear(ptrset_t *sp)
{
    assert(sp != NULL);
    table_free(sp->table);
    sp->table = nullptr;
}

bool ptrset_isEmpty(const ptrset_t *sp)
{
    return !has_members(sp);
}

uint32_t ptrset_size(const ptrset_t *sp)
{
    assert(sp != NULL);
    return table_count(sp->table);
}

void *ptrset_first(const ptrset_t *sp)
{
    if (!has_members(sp))
        return nullptr;
    const ptrset_table_t *t = sp->table;
    // Gives the first member in the stored order, not the comparator's.
    return t->big ? skiplist_first(t->big) : t->m[0];
}

vec_cmpfn_t ptrset_getCmp(const ptrset_t *sp)
{
    assert(sp != NULL);
    return sp->cmp;
}

uint32_t ptrset_getId(const ptrset_t *sp)
{
    assert(sp != NULL);
    return sp->id;
}

// Without a table nothing is pushed, and ptrset_iterHasNext answers false straight away.
void ptrset_iterBegin(ptrset_t *sp)
{
    assert(sp != NULL);
    if (!sp->table)
        return;
    if (!free_iterators)
        free_iterators = freecache_new(sizeof(ptrset_iter_t), kCacheMax);
    auto *it = static_cast<ptrset_iter_t *>(freecache_alloc(free_iterators));
    it->members = ptrset_toVector(sp);
    vec_iterBegin(it->members);
    it->next = sp->iterator;
    sp->iterator = it;
}

bool ptrset_iterHasNext(const ptrset_t *sp)
{
    assert(sp != NULL);
    if (!sp->table)
        return false;
    assert(sp->table == NULL || sp->iterator != NULL);
    return vec_iterHasNext(sp->iterator->members);
}

void *ptrset_iterNext(ptrset_t *sp)
{
    assert(sp != NULL);
    return sp->iterator ? vec_iterNext(sp->iterator->members) : nullptr;
}

void *ptrset_iterPeek(const ptrset_t *sp)
{
    assert(sp != NULL);
    return sp->iterator ? vec_iterPeek(sp->iterator->members) : nullptr;
}

int ptrset_iterEnd(ptrset_t *sp, int more)
{
    assert(sp != NULL);
    // Pops once no more members are left, and returns more so that it can be the loop condition. A
    // loop left early must call it with 0.
    if (!more && sp->iterator)
        iter_pop(sp);
    return more;
}

// The iteration stays open; the caller ends it with ptrset_iterEnd.
void *ptrset_iterFirst(ptrset_t *sp)
{
    ptrset_iterBegin(sp);
    return ptrset_iterNext(sp);
}

// Sets made afterwards may get the same ids as sets that still exist.
void ptrset_reset()
{
    next_id = 0;
}
