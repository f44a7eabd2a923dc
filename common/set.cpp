// Built once per word count: set_wide.cpp compiles this file again with
// QV8_BITSET_WORDS set to 2.
#include "set.h"

#include <cassert>
#include <cstddef>

#include "freecache.h"

inline namespace QV8_BITSET_NS {

namespace {

// One cache serves every set made here. The first set_new creates it, and set_free puts records
// back into it.
freecache_t *free_sets = nullptr;
// The id of the next set. Copies draw a fresh one too, so an id marks a record and not its
// contents.
uint32_t next_id = 0;

uint64_t as_number(const void *v)
{
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(v));
}

void *as_member(uint64_t m)
{
    return reinterpret_cast<void *>(static_cast<uintptr_t>(m));
}

// Leaves both operands alone: the change runs on a fresh copy of so, which takes over the
// comparison function of so and belongs to the caller.
set_t *changed_copy(const set_t *so, const set_t *ss, void (*change)(set_t *, const set_t *))
{
    set_t *sp = set_copy(so);
    change(sp, ss);
    return sp;
}

} // namespace

// The comparison function concerns the pointer part alone; the bit part orders its members by
// number.
set_t *set_new(vec_cmpfn_t cmp)
{
    if (!free_sets)
        free_sets = freecache_new(sizeof(set_t), 8192);
    auto *sp = static_cast<set_t *>(freecache_alloc(free_sets));
    sp->bits = bitset_new();
    sp->ptrs = ptrset_new(cmp);
    sp->id = next_id++;
    return sp;
}

// Null is accepted. The two parts go first, because their addresses are held in the record that is
// released last.
void set_free(set_t *sp)
{
    if (!sp)
        return;
    bitset_free(sp->bits);
    ptrset_free(sp->ptrs);
    freecache_release(free_sets, sp);
}

set_t *set_copy(const set_t *so)
{
    assert(so != NULL);
    set_t *sp = set_new(ptrset_getCmp(so->ptrs));
    set_assign(sp, so);
    return sp;
}

// Replaces the contents but not the id of dest. The bit part is passed by address, so the call can
// put another bit set into the field.
void set_assign(set_t *dest, const set_t *src)
{
    assert(src != NULL);
    assert(dest != NULL);
    bitset_assign(&dest->bits, src->bits);
    ptrset_assign(dest->ptrs, src->ptrs);
}

// bitset_canContain alone decides which part takes a value. Adding, removing and looking up must
// use this same test, so that a value sits in one part only and is found there again.
void set_add(set_t *sp, void *v)
{
    assert(sp != NULL);
    if (bitset_canContain(as_number(v)))
        bitset_add(&sp->bits, as_number(v));
    else
        ptrset_add(sp->ptrs, v);
}

int set_remove(set_t *sp, const void *v)
{
    assert(sp != NULL);
    if (bitset_canContain(as_number(v)))
        return bitset_remove(&sp->bits, as_number(v));
    return ptrset_remove(sp->ptrs, v);
}

bool set_contains(const set_t *sp, const void *v)
{
    assert(sp != NULL);
    if (bitset_canContain(as_number(v)))
        return bitset_contains(sp->bits, as_number(v));
    return ptrset_contains(sp->ptrs, v);
}

// Working part by part is enough, since a value both sets hold lies in the same part of each. The
// other set operations rest on this too.
void set_union(set_t *sd, const set_t *ss)
{
    assert(sd != NULL);
    assert(ss != NULL);
    bitset_union(&sd->bits, ss->bits);
    ptrset_union(sd->ptrs, ss->ptrs);
}

void set_intersect(set_t *sd, const set_t *ss)
{
    assert(sd != NULL);
    assert(ss != NULL);
    bitset_intersect(&sd->bits, ss->bits);
    ptrset_intersect(sd->ptrs, ss->ptrs);
}

void set_subtract(set_t *sd, const set_t *ss)
{
    assert(sd != NULL);
    assert(ss != NULL);
    bitset_subtract(&sd->bits, ss->bits);
    ptrset_subtract(sd->ptrs, ss->ptrs);
}

void set_symDiff(set_t *sd, const set_t *ss)
{
    assert(sd != NULL);
    assert(ss != NULL);
    bitset_symDiff(&sd->bits, ss->bits);
    ptrset_symDiff(sd->ptrs, ss->ptrs);
}

set_t *set_unionNew(const set_t *so, const set_t *ss)
{
    return changed_copy(so, ss, set_union);
}

set_t *set_intersectNew(const set_t *so, const set_t *ss)
{
    return changed_copy(so, ss, set_intersect);
}

set_t *set_subtractNew(const set_t *so, const set_t *ss)
{
    return changed_copy(so, ss, set_subtract);
}

// One member missing from s2 in either part settles it, hence the "or"; equality and containsAll
// need both parts to agree.
bool set_notSubsetOf(const set_t *s1, const set_t *s2)
{
    assert(s1 != NULL);
    assert(s2 != NULL);
    return bitset_notSubsetOf(s1->bits, s2->bits) || ptrset_notSubsetOf(s1->ptrs, s2->ptrs);
}

bool set_equals(const set_t *s1, const set_t *s2)
{
    assert(s1 != NULL);
    assert(s2 != NULL);
    return bitset_equals(s1->bits, s2->bits) && ptrset_equals(s1->ptrs, s2->ptrs);
}

bool set_intersects(const set_t *sp1, const set_t *sp2)
{
    assert(sp1 != NULL);
    assert(sp2 != NULL);
    return bitset_intersects(sp1->bits, sp2->bits) || ptrset_intersects(sp1->ptrs, sp2->ptrs);
}

bool set_containsAll(const set_t *sp1, const set_t *sp2)
{
    assert(sp1 != NULL);
    assert(sp2 != NULL);
    return bitset_containsAll(sp1->bits, sp2->bits) && ptrset_containsAll(sp1->ptrs, sp2->ptrs);
}

// The sum may wrap around. The id is left out, so it cannot make sets with equal members hash
// differently.
uint32_t set_hash(const set_t *s)
{
    assert(s != NULL);
    return bitset_hash(s->bits) + ptrset_hash(s->ptrs);
}

// No value is in both parts, so nothing is counted twice.
uint32_t set_size(const set_t *sp)
{
    assert(sp != NULL);
    return bitset_size(sp->bits) + ptrset_size(sp->ptrs);
}

// Null counts as an empty set here, while the other queries assert against it.
bool set_isEmpty(const set_t *sp)
{
    return !sp || (bitset_isEmpty(sp->bits) && ptrset_isEmpty(sp->ptrs));
}

void set_clear(set_t *sp)
{
    assert(sp != NULL);
    bitset_clear(&sp->bits);
    ptrset_clear(sp->ptrs);
}

// Bit members come first, then the pointer members. The second vector is only a carrier and is
// freed; the caller owns the first.
vec_t *set_toVector(const set_t *sp)
{
    assert(sp != NULL);
    vec_t *v = bitset_toVector(sp->bits);
    vec_t *p = ptrset_toVector(sp->ptrs);
    vec_addAll(v, p);
    vec_free(p);
    return v;
}

void *set_first(const set_t *sp)
{
    assert(sp != NULL);
    uint64_t m = bitset_first(sp->bits);
    // BITSET_N means that the bit part has no member. Zero could not serve as that mark, being a
    // valid member.
    return m != BITSET_N ? as_member(m) : ptrset_first(sp->ptrs);
}

uint32_t set_getId(const set_t *sp)
{
    assert(sp != NULL);
    return sp->id;
}

// The position is kept in the parts themselves, which is why iterating needs a non-const set. Both
// parts start together, so moving from one to the other needs no further step.
void set_iterBegin(set_t *sp)
{
    assert(sp != NULL);
    bitset_iterBegin(sp->bits);
    ptrset_iterBegin(sp->ptrs);
}

bool set_iterHasNext(set_t *sp)
{
    assert(sp != NULL);
    return bitset_iterHasNext(sp->bits) || ptrset_iterHasNext(sp->ptrs);
}

// Hands out the bit part until it is used up, then the pointer part; set_iterPeek follows the same
// order.
void *set_iterNext(set_t *sp)
{
    assert(sp != NULL);
    if (bitset_iterHasNext(sp->bits))
        return as_member(bitset_iterNext(sp->bits));
    return ptrset_iterNext(sp->ptrs);
}

void *set_iterPeek(set_t *sp)
{
    assert(sp != NULL);
    if (bitset_iterHasNext(sp->bits))
        return as_member(bitset_iterPeek(sp->bits));
    return ptrset_iterPeek(sp->ptrs);
}

// Ends the iteration in both parts, even if the pointer part was never reached, and gives more
// back unchanged.
int set_iterEnd(set_t *sp, int more)
{
    assert(sp != NULL);
    bitset_iterEnd(sp->bits, more);
    ptrset_iterEnd(sp->ptrs, more);
    return more;
}

void *set_iterFirst(set_t *sp)
{
    set_iterBegin(sp);
    return set_iterNext(sp);
}

// The record cache stays as it is. Sets made afterwards can carry the same id as older ones still
// in use.
void set_reset()
{
    next_id = 0;
}

} // inline namespace
