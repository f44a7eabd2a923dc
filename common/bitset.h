// Set of small numbers as a bit mask: 0 to 63 in one word, or 0 to 127 in
// two words where QV8_BITSET_WORDS is 2 (the code generator's register sets).
// The two forms live in separate inline namespaces, so a program that mixes
// them by mistake fails to link instead of misreading records.
//
// Operations that may create the set take the address of the caller's
// pointer; read operations take the pointer, and null reads as empty.
#pragma once
#include <cstdint>

#include "vector.h"

#ifndef QV8_BITSET_WORDS
#define QV8_BITSET_WORDS 1
#endif

#if QV8_BITSET_WORDS == 1
#define QV8_BITSET_NS bitset_w1
#elif QV8_BITSET_WORDS == 2
#define QV8_BITSET_NS bitset_w2
#else
#error "QV8_BITSET_WORDS must be 1 or 2"
#endif

// The member count N; also the answer of member-returning operations when
// there is no member.
#define BITSET_N (64u * QV8_BITSET_WORDS)

inline namespace QV8_BITSET_NS {

struct bitset_iter_t {
    uint64_t position;                // next member number to examine; N at the end
    bitset_iter_t *next;
};

struct bitset_t {
    uint64_t bits[QV8_BITSET_WORDS];  // member m is bit m % 64 of word m / 64
    uint32_t id;
    bitset_iter_t *iterator;
};

#if QV8_BITSET_WORDS == 2
typedef bitset_t regset_t;
#endif

bitset_t *bitset_new();
void bitset_free(bitset_t *sp);
bitset_t *bitset_copy(const bitset_t *sp);
void bitset_assign(bitset_t **dest, const bitset_t *src);

void bitset_add(bitset_t **sp, uint64_t mp);
void bitset_addMask(bitset_t **sp, uint64_t mask);
int bitset_remove(bitset_t **sp, uint64_t m);

void bitset_union(bitset_t **sd, const bitset_t *ss);
void bitset_intersect(bitset_t **sd, const bitset_t *ss);
void bitset_subtract(bitset_t **sd, const bitset_t *ss);
void bitset_symDiff(bitset_t **s1, const bitset_t *s2);
bitset_t *bitset_unionNew(const bitset_t *s1, const bitset_t *s2);
bitset_t *bitset_intersectNew(const bitset_t *s1, const bitset_t *s2);
bitset_t *bitset_subtractNew(const bitset_t *s1, const bitset_t *s2);

bool bitset_notSubsetOf(const bitset_t *s1, const bitset_t *s2);
bool bitset_equals(const bitset_t *s1, const bitset_t *s2);
bool bitset_intersects(const bitset_t *s1, const bitset_t *s2);
bool bitset_containsAll(const bitset_t *s1, const bitset_t *s2);
bool bitset_contains(const bitset_t *sp, uint64_t m);
bool bitset_canContain(uint64_t m);

uint32_t bitset_hash(const bitset_t *sp);
vec_t *bitset_toVector(const bitset_t *sp);
void bitset_clear(bitset_t **sp);
bool bitset_isEmpty(const bitset_t *sp);
uint32_t bitset_size(const bitset_t *sp);
uint64_t bitset_first(const bitset_t *sp);
uint32_t bitset_getId(const bitset_t *sp);
const char *bitset_toString(const bitset_t *sp);

// Loop protocol as for vectors; the member functions answer N at the end.
void bitset_iterBegin(bitset_t *sp);
bool bitset_iterHasNext(bitset_t *sp);
uint64_t bitset_iterNext(bitset_t *sp);
uint64_t bitset_iterPeek(bitset_t *sp);
int bitset_iterEnd(bitset_t *sp, int more);
uint64_t bitset_iterFirst(bitset_t *sp);

// Restarts the id counter (records already handed out stay valid).
void bitset_reset();

} // inline namespace
