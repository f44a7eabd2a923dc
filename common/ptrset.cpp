#include "ptrset.h"

#include <cassert>
#include <cstddef>

#include "freecache.h"

namespace {

const uint32_t kCacheMax = 8192;

freecache_t *free_sets = nullptr;
freecache_t *free_iterators = nullptr;
uint32_t next_id = 0;

ptrset_t *record_new(vec_cmpfn_t cmp)
{
    if (!free_sets)
        free_sets = freecache_new(sizeof(ptrset_t), kCacheMax);
    auto *sp = static_cast<ptrset_t *>(freecache_alloc(free_sets));
    sp->id = next_id++;
    sp->cmp = cmp;
    return sp;
}

skiplist_t *table_of(ptrset_t *sp)
{
    if (!sp->table)
        sp->table = skiplist_new(nullptr, nullptr, nullptr, __FILE__, __LINE__);
    return sp->table;
}

bool has_members(const ptrset_t *sp)
{
    return sp && sp->table && skiplist_count(sp->table) != 0;
}

bool member_of(const ptrset_t *sp, const void *m)
{
    return sp->table && skiplist_lookup(sp->table, m) == m;
}

// The operations below walk a listing taken before they change anything, so
// either operand may be the set being changed.
vec_t *listing(const ptrset_t *sp)
{
    return skiplist_values(sp->table);
}

void iter_pop(ptrset_t *sp)
{
    ptrset_iter_t *it = sp->iterator;
    sp->iterator = it->next;
    vec_iterEnd(it->members, 0);
    vec_free(it->members);
    freecache_release(free_iterators, it);
}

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
    skiplist_free(sp->table);
    while (sp->iterator)
        iter_pop(sp);
    freecache_release(free_sets, sp);
}

ptrset_t *ptrset_copy(const ptrset_t *so)
{
    assert(so != NULL);
    ptrset_t *sp = record_new(so->cmp);
    if (so->table)
        sp->table = skiplist_copy(so->table);
    return sp;
}

void ptrset_assign(ptrset_t *dest, const ptrset_t *src)
{
    assert(src != NULL);
    assert(dest != NULL);
    assert(dest->iterator == NULL);
    if (dest == src)
        return;
    skiplist_free(dest->table);
    dest->table = src->table ? skiplist_copy(src->table) : nullptr;
}

void ptrset_add(ptrset_t *sp, void *member)
{
    assert(sp != NULL);
    skiplist_insert(table_of(sp), member, member, __FILE__, __LINE__);
}

int ptrset_remove(ptrset_t *sp, const void *member)
{
    assert(sp != NULL);
    if (!member_of(sp, member))
        return 0;
    skiplist_remove(sp->table, member);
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
    if (!ss->table)
        return;
    vec_t *v = listing(ss);
    for (uint32_t i = 0; i < vec_size(v); i++)
        ptrset_add(sd, vec_elementAt(v, i));
    vec_free(v);
}

void ptrset_intersect(ptrset_t *sd, const ptrset_t *ss)
{
    assert(sd != NULL);
    if (!has_members(sd))
        return;
    assert(ss != NULL);
    if (!ss->table) {
        skiplist_free(sd->table);
        sd->table = nullptr;
        return;
    }
    vec_t *v = listing(sd);
    for (uint32_t i = 0; i < vec_size(v); i++) {
        void *m = vec_elementAt(v, i);
        if (!member_of(ss, m))
            skiplist_remove(sd->table, m);
    }
    vec_free(v);
}

void ptrset_subtract(ptrset_t *sd, const ptrset_t *ss)
{
    if (!sd || !ss || !sd->table || !ss->table)
        return;
    vec_t *v = listing(ss);
    for (uint32_t i = 0; i < vec_size(v); i++)
        skiplist_remove(sd->table, vec_elementAt(v, i));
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
    vec_t *v = listing(s1);
    bool outside = false;
    for (uint32_t i = 0; i < vec_size(v) && !outside; i++)
        outside = !member_of(s2, vec_elementAt(v, i));
    vec_free(v);
    return outside;
}

bool ptrset_equals(const ptrset_t *s1, const ptrset_t *s2)
{
    assert(s1 != NULL);
    assert(s2 != NULL);
    bool e1 = !has_members(s1), e2 = !has_members(s2);
    if (e1 || e2)
        return e1 && e2;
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
    vec_t *v = listing(sp2);
    bool common = false;
    for (uint32_t i = 0; i < vec_size(v) && !common; i++)
        common = member_of(sp1, vec_elementAt(v, i));
    vec_free(v);
    return common;
}

bool ptrset_containsAll(const ptrset_t *sp1, const ptrset_t *sp2)
{
    assert(sp1 != NULL);
    assert(sp2 != NULL);
    if (!has_members(sp2))
        return true;
    if (!has_members(sp1))
        return false;
    vec_t *v = listing(sp2);
    bool all = true;
    for (uint32_t i = 0; i < vec_size(v) && all; i++)
        all = member_of(sp1, vec_elementAt(v, i));
    vec_free(v);
    return all;
}

uint32_t ptrset_hash(const ptrset_t *sp)
{
    assert(sp != NULL);
    if (!has_members(sp))
        return 0;
    vec_t *v = listing(sp);
    uint32_t h = 0;
    for (uint32_t i = 0; i < vec_size(v); i++)
        h += static_cast<uint32_t>(reinterpret_cast<uintptr_t>(vec_elementAt(v, i)));
    vec_free(v);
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
    for (skiplist_node_t *n = sp->table ? sp->table->header->forward[0] : nullptr; n; n = n->forward[0])
        visit(ctx, n->value);
}

void ptrset_clear(ptrset_t *sp)
{
    assert(sp != NULL);
    skiplist_free(sp->table);
    sp->table = nullptr;
}

bool ptrset_isEmpty(const ptrset_t *sp)
{
    return !has_members(sp);
}

uint32_t ptrset_size(const ptrset_t *sp)
{
    assert(sp != NULL);
    return sp->table ? skiplist_count(sp->table) : 0;
}

void *ptrset_first(const ptrset_t *sp)
{
    return sp && sp->table ? skiplist_first(sp->table) : nullptr;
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
    if (!more && sp->iterator)
        iter_pop(sp);
    return more;
}

void *ptrset_iterFirst(ptrset_t *sp)
{
    ptrset_iterBegin(sp);
    return ptrset_iterNext(sp);
}

void ptrset_reset()
{
    next_id = 0;
}
