// Mixed set: values a bit set can hold go into a bit set, every other value
// (large numbers, pointers) into a pointer set. Follows the word count of
// bitset.h.
#pragma once
#include <cstdint>

#include "bitset.h"
#include "ptrset.h"

inline namespace QV8_BITSET_NS {

struct set_t {
    bitset_t *bits;                   // the members below N
    ptrset_t *ptrs;                   // all others
    uint32_t id;
};

set_t *set_new(vec_cmpfn_t cmp);
void set_free(set_t *sp);
set_t *set_copy(const set_t *so);
void set_assign(set_t *dest, const set_t *src);

void set_add(set_t *sp, void *v);
int set_remove(set_t *sp, const void *v);
bool set_contains(const set_t *sp, const void *v);

void set_union(set_t *sd, const set_t *ss);
void set_intersect(set_t *sd, const set_t *ss);
void set_subtract(set_t *sd, const set_t *ss);
void set_symDiff(set_t *sd, const set_t *ss);
set_t *set_unionNew(const set_t *so, const set_t *ss);
set_t *set_intersectNew(const set_t *so, const set_t *ss);
set_t *set_subtractNew(const set_t *so, const set_t *ss);

bool set_notSubsetOf(const set_t *s1, const set_t *s2);
bool set_equals(const set_t *s1, const set_t *s2);
bool set_intersects(const set_t *sp1, const set_t *sp2);
bool set_containsAll(const set_t *sp1, const set_t *sp2);

uint32_t set_hash(const set_t *s);
uint32_t set_size(const set_t *sp);
bool set_isEmpty(const set_t *sp);
void set_clear(set_t *sp);
vec_t *set_toVector(const set_t *sp);
// The smallest bit-part member, else the pointer part's first; null (0)
// both for an empty set and for a set whose smallest member is 0.
void *set_first(const set_t *sp);
uint32_t set_getId(const set_t *sp);

void set_iterBegin(set_t *sp);
bool set_iterHasNext(set_t *sp);
void *set_iterNext(set_t *sp);
void *set_iterPeek(set_t *sp);
int set_iterEnd(set_t *sp, int more);
void *set_iterFirst(set_t *sp);

// Restarts the id counter (records already handed out stay valid).
void set_reset();

} // inline namespace
