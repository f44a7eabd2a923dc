// Set of non-null pointer-sized values. Listings and iterations come in the
// set's comparator order when it has one, else in the stored order: by the
// low 32 bits, then by the whole value. Iterations walk a snapshot of the
// members, so the set may change while it is being iterated.
#pragma once
#include <cstdint>

#include "vector.h"

struct ptrset_table_t;                // the members, private to ptrset.cpp

struct ptrset_iter_t {
    vec_t *members;                   // snapshot, with a vector iteration begun on it
    ptrset_iter_t *next;
};

struct ptrset_t {
    ptrset_table_t *table;            // null until the first add, and after a clear
    ptrset_iter_t *iterator;          // top of the stack of live iterations
    uint32_t id;
    vec_cmpfn_t cmp;
};

ptrset_t *ptrset_new(vec_cmpfn_t cmp);
void ptrset_free(ptrset_t *sp);
ptrset_t *ptrset_copy(const ptrset_t *so);
void ptrset_assign(ptrset_t *dest, const ptrset_t *src);

void ptrset_add(ptrset_t *sp, void *member);
int ptrset_remove(ptrset_t *sp, const void *member);
bool ptrset_contains(const ptrset_t *sp, const void *member);

void ptrset_union(ptrset_t *sd, const ptrset_t *ss);
void ptrset_intersect(ptrset_t *sd, const ptrset_t *ss);
void ptrset_subtract(ptrset_t *sd, const ptrset_t *ss);
void ptrset_symDiff(ptrset_t *sd, const ptrset_t *ss);
ptrset_t *ptrset_unionNew(const ptrset_t *so, const ptrset_t *ss);
ptrset_t *ptrset_intersectNew(const ptrset_t *so, const ptrset_t *ss);
ptrset_t *ptrset_subtractNew(const ptrset_t *so, const ptrset_t *ss);

bool ptrset_notSubsetOf(const ptrset_t *s1, const ptrset_t *s2);
bool ptrset_equals(const ptrset_t *s1, const ptrset_t *s2);
bool ptrset_intersects(const ptrset_t *sp1, const ptrset_t *sp2);
bool ptrset_containsAll(const ptrset_t *sp1, const ptrset_t *sp2);

uint32_t ptrset_hash(const ptrset_t *sp);
vec_t *ptrset_toVector(const ptrset_t *sp);
// Each member in the stored order (not the comparator's), no listing made.
void ptrset_forEach(const ptrset_t *sp, void *ctx, void (*visit)(void *ctx, void *member));
void ptrset_clear(ptrset_t *sp);
bool ptrset_isEmpty(const ptrset_t *sp);
uint32_t ptrset_size(const ptrset_t *sp);
void *ptrset_first(const ptrset_t *sp);
vec_cmpfn_t ptrset_getCmp(const ptrset_t *sp);
uint32_t ptrset_getId(const ptrset_t *sp);

// Loop protocol: ptrset_iterBegin; while (ptrset_iterEnd(s, ptrset_iterHasNext(s)))
// { m = ptrset_iterNext(s); ... }
void ptrset_iterBegin(ptrset_t *sp);
bool ptrset_iterHasNext(const ptrset_t *sp);
void *ptrset_iterNext(ptrset_t *sp);
void *ptrset_iterPeek(const ptrset_t *sp);
int ptrset_iterEnd(ptrset_t *sp, int more);
void *ptrset_iterFirst(ptrset_t *sp);

// Restarts the id counter (records already handed out stay valid).
void ptrset_reset();
