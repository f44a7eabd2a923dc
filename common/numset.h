// Set of unsigned 64-bit numbers over the pointer set: n is kept as n + 1 so
// that no member is null, which leaves 2^64 - 1 as the one number that
// cannot be stored. Numbers come in the skip-list order of n + 1: ascending
// below 2^32 - 1, with 2^32 - 1 itself first (its stored value has low 32
// bits 0).
#pragma once
#include <cstdint>

#include "ptrset.h"

typedef ptrset_t numset_t;

numset_t *numset_new();
void numset_free(numset_t *sp);
numset_t *numset_copy(const numset_t *so);
void numset_clear(numset_t *sp);
bool numset_isEmpty(const numset_t *sp);
uint32_t numset_size(const numset_t *sp);

bool numset_canContain(uint64_t n);
void numset_add(numset_t *sp, uint64_t n);
int numset_remove(numset_t *sp, uint64_t n);
bool numset_contains(const numset_t *sp, uint64_t n);
// The first number in set order; 2^64 - 1 for an empty set.
uint64_t numset_first(const numset_t *sp);

void numset_union(numset_t *sd, const numset_t *ss);
void numset_intersect(numset_t *sd, const numset_t *ss);
void numset_subtract(numset_t *sd, const numset_t *ss);
bool numset_equals(const numset_t *s1, const numset_t *s2);
bool numset_intersects(const numset_t *sp1, const numset_t *sp2);
bool numset_containsAll(const numset_t *sp1, const numset_t *sp2);

void numset_iterBegin(numset_t *sp);
bool numset_iterHasNext(const numset_t *sp);
// The next number; 2^64 - 1 when nothing is left.
uint64_t numset_iterNext(numset_t *sp);
int numset_iterEnd(numset_t *sp, int more);
