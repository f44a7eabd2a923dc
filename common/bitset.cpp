// Built once per word count: bitset_wide.cpp compiles this file again with
// QV8_BITSET_WORDS set to 2.
#include "bitset.h"

#include <cassert>
#include <cstddef>
#include <cstdio>

#include "freecache.h"
#include "stringcache.h"

inline namespace QV8_BITSET_NS {

namespace {

const uint32_t kCacheMax = 8192;
const unsigned W = QV8_BITSET_WORDS;
const uint64_t N = BITSET_N;

// Both caches are made together by the first record_new, so a non-null set implies that the
// iterator cache exists too.
freecache_t *free_sets = nullptr;
freecache_t *free_iterators = nullptr;
uint32_t last_id = 0;

// Sets only the id. bitset_add ORs into a fresh record and bitset_copy leaves the iterator field
// alone, so both rely on freecache_alloc handing out cleared memory.
bitset_t *record_new()
{
    if (!free_sets) {
        free_sets = freecache_new(sizeof(bitset_t), kCacheMax);
        free_iterators = freecache_new(sizeof(bitset_iter_t), kCacheMax);
    }
    auto *sp = static_cast<bitset_t *>(freecache_alloc(free_sets));
    // Incremented before use, so ids start at 1 and 0 is left for bitset_getId to answer for null.
    sp->id = ++last_id;
    return sp;
}

// Lets a null set read as all zeros in the word loops below.
uint64_t word(const bitset_t *sp, unsigned i)
{
    return sp ? sp->bits[i] : 0;
}

uint64_t bit(uint64_t m)
{
    return uint64_t(1) << (m % 64);
}

// Makes the record on first need and stores it through the caller's pointer.
bitset_t *created(bitset_t **sp)
{
    if (!*sp)
        *sp = record_new();
    return *sp;
}

// The first member at or after position p, N when there is none.
uint64_t member_from(const bitset_t *sp, uint64_t p)
{
    for (; p < N; p++)
        if (sp->bits[p / 64] & bit(p))
            return p;
    return N;
}

// Iterators form a stack on the set, the innermost loop on top. The list must not be empty here.
void iter_pop(bitset_t *sp)
{
    bitset_iter_t *it = sp->iterator;
    sp->iterator = it->next;
    freecache_release(free_iterators, it);
}

} // namespace

bitset_t *bitset_new()
{
    return record_new();
}

void bitset_free(bitset_t *sp)
{
    if (!sp)
        return;
    assert(free_sets != NULL);
    assert(free_iterators != NULL);
    // Loops left open still hold iterator records, which go back to their own cache before the set
    // does.
    while (sp->iterator)
        iter_pop(sp);
    freecache_release(free_sets, sp);
}

bitset_t *bitset_copy(const bitset_t *sp)
{
    // An empty source gives null, not an empty record, and the copy has its own id and no open
    // iterators.
    if (bitset_isEmpty(sp))
        return nullptr;
    bitset_t *c = record_new();
    for (unsigned i = 0; i < W; i++)
        c->bits[i] = sp->bits[i];
    return c;
}

void bitset_assign(bitset_t **dest, const bitset_t *src)
{
    assert(dest != NULL);
    // An empty source clears an existing record and keeps it for reuse, while a null destination
    // stays null.
    if (bitset_isEmpty(src)) {
        if (*dest)
            bitset_clear(dest);
        return;
    }
    created(dest);
    // Replacing the members under a running loop is not allowed.
    assert((*dest)->iterator == NULL);
    for (unsigned i = 0; i < W; i++)
        (*dest)->bits[i] = src->bits[i];
}

void bitset_add(bitset_t **sp, uint64_t mp)
{
    assert(sp != NULL);
    assert(bitset_canContain(mp));
    created(sp)->bits[mp / 64] |= bit(mp);
}

// Reaches word 0 only, so members 64 and up need bitset_add. A record is made even for a mask of
// 0.
void bitset_addMask(bitset_t **sp, uint64_t mask)
{
    assert(sp != NULL);
    created(sp)->bits[0] |= mask;
}

// Returns 1 only if m was a member; it never creates a record.
int bitset_remove(bitset_t **sp, uint64_t m)
{
    if (m >= N)
        return 0;
    assert(sp != NULL);
    if (!bitset_contains(*sp, m))
        return 0;
    (*sp)->bits[m / 64] &= ~bit(m);
    return 1;
}

void bitset_union(bitset_t **sd, const bitset_t *ss)
{
    if (bitset_isEmpty(ss))
        return;
    assert(sd != NULL);
    created(sd);
    for (unsigned i = 0; i < W; i++)
        (*sd)->bits[i] |= ss->bits[i];
}

void bitset_intersect(bitset_t **sd, const bitset_t *ss)
{
    assert(sd != NULL);
    if (!*sd)
        return;
    // A null ss reads as zeros, which empties the destination but keeps its record.
    for (unsigned i = 0; i < W; i++)
        (*sd)->bits[i] &= word(ss, i);
}

void bitset_subtract(bitset_t **sd, const bitset_t *ss)
{
    assert(sd != NULL);
    if (!*sd)
        return;
    for (unsigned i = 0; i < W; i++)
        (*sd)->bits[i] &= ~word(ss, i);
}

void bitset_symDiff(bitset_t **s1, const bitset_t *s2)
{
    assert(s1 != NULL);
    if (bitset_isEmpty(s2))
        return;
    created(s1);
    // With s1 = {1, 2} and s2 = {2, 3}, 0x6 ^ 0xC = 0xA, which is {1, 3}.
    for (unsigned i = 0; i < W; i++)
        (*s1)->bits[i] ^= s2->bits[i];
}

bitset_t *bitset_unionNew(const bitset_t *s1, const bitset_t *s2)
{
    if (bitset_isEmpty(s1) && bitset_isEmpty(s2))
        return nullptr;
    bitset_t *r = record_new();
    for (unsigned i = 0; i < W; i++)
        r->bits[i] = word(s1, i) | word(s2, i);
    return r;
}

// Null comes back only for an empty s1. Disjoint sets give a record without members, so test the
// result with bitset_isEmpty, not against null.
bitset_t *bitset_intersectNew(const bitset_t *s1, const bitset_t *s2)
{
    if (bitset_isEmpty(s1))
        return nullptr;
    bitset_t *r = record_new();
    for (unsigned i = 0; i < W; i++)
        r->bits[i] = s1->bits[i] & word(s2, i);
    return r;
}

bitset_t *bitset_subtractNew(const bitset_t *s1, const bitset_t *s2)
{
    if (bitset_isEmpty(s1))
        return nullptr;
    bitset_t *r = record_new();
    for (unsigned i = 0; i < W; i++)
        r->bits[i] = s1->bits[i] & ~word(s2, i);
    return r;
}

// True when s1 has a member that s2 lacks; an empty s1 is a subset of anything.
bool bitset_notSubsetOf(const bitset_t *s1, const bitset_t *s2)
{
    for (unsigned i = 0; i < W; i++)
        if (word(s1, i) & ~word(s2, i))
            return true;
    return false;
}

bool bitset_equals(const bitset_t *s1, const bitset_t *s2)
{
    for (unsigned i = 0; i < W; i++)
        if (word(s1, i) != word(s2, i))
            return false;
    return true;
}

bool bitset_intersects(const bitset_t *s1, const bitset_t *s2)
{
    for (unsigned i = 0; i < W; i++)
        if (word(s1, i) & word(s2, i))
            return true;
    return false;
}

bool bitset_containsAll(const bitset_t *s1, const bitset_t *s2)
{
    return !bitset_notSubsetOf(s2, s1);
}

bool bitset_contains(const bitset_t *sp, uint64_t m)
{
    return sp && m < N && (sp->bits[m / 64] & bit(m));
}

bool bitset_canContain(uint64_t m)
{
    return m < N;
}

// Null and an empty record both hash to 0, in line with bitset_equals. Different sets may share a
// hash: in the one-word form members 32 to 63 do not count.
uint32_t bitset_hash(const bitset_t *sp)
{
    if (!sp)
        return 0;
#if QV8_BITSET_WORDS == 1
    return static_cast<uint32_t>(sp->bits[0]);
#else
    return static_cast<uint32_t>((sp->bits[1] << 1) ^ sp->bits[0]);
#endif
}

vec_t *bitset_toVector(const bitset_t *sp)
{
    vec_t *v = vec_new(__FILE__, __LINE__);
    // Members go in ascending order as pointer-sized numbers, so member 0 is stored as a null
    // pointer.
    for (uint64_t m = 0; m < N; m++)
        if (bitset_contains(sp, m))
            vec_add(v, reinterpret_cast<void *>(static_cast<uintptr_t>(m)));
    return v;
}

// The record, its id and any open iterators stay.
void bitset_clear(bitset_t **sp)
{
    assert(sp != NULL);
    if (!*sp)
        return;
    for (unsigned i = 0; i < W; i++)
        (*sp)->bits[i] = 0;
}

bool bitset_isEmpty(const bitset_t *sp)
{
    for (unsigned i = 0; i < W; i++)
        if (word(sp, i))
            return false;
    return true;
}

uint32_t bitset_size(const bitset_t *sp)
{
    uint32_t n = 0;
    for (unsigned i = 0; i < W; i++)
        n += static_cast<uint32_t>(__builtin_popcountll(word(sp, i)));
    return n;
}

uint64_t bitset_first(const bitset_t *sp)
{
    return sp ? member_from(sp, 0) : N;
}

uint32_t bitset_getId(const bitset_t *sp)
{
    return sp ? sp->id : 0;
}

const char *bitset_toString(const bitset_t *sp)
{
    if (!sp)
        return strcache_dup(" empty NULL set");
    char text[32 + 12 * W];
    int len = snprintf(text, sizeof text, "%p:", static_cast<const void *>(sp));
    for (unsigned i = 0; i < W; i++)
        len += snprintf(text + len, sizeof text - len, " [%08llX]",
                        static_cast<unsigned long long>(sp->bits[i]));
    return strcache_dup(text);
}

// Pushes a new iterator, so loops over one set can nest. The position is not set here and relies
// on cleared memory to start at 0.
void bitset_iterBegin(bitset_t *sp)
{
    if (!sp)
        return;
    auto *it = static_cast<bitset_iter_t *>(freecache_alloc(free_iterators));
    it->next = sp->iterator;
    sp->iterator = it;
}

bool bitset_iterHasNext(bitset_t *sp)
{
    if (!sp)
        return false;
    assert(sp->iterator != NULL);
    if (member_from(sp, sp->iterator->position) < N)
        return true;
    // Parks the iterator at the end, so a member added later does not revive the loop.
    sp->iterator->position = N;
    return false;
}

uint64_t bitset_iterNext(bitset_t *sp)
{
    if (!sp)
        return N;
    assert(sp->iterator != NULL);
    uint64_t m = member_from(sp, sp->iterator->position);
    // For {3, 9} the position goes 0, 4, 10 while 3, 9 and then N are returned.
    sp->iterator->position = m < N ? m + 1 : N;
    return m;
}

uint64_t bitset_iterPeek(bitset_t *sp)
{
    if (!sp)
        return N;
    assert(sp->iterator != NULL);
    return member_from(sp, sp->iterator->position);
}

// Passes more through and pops the iterator once it is 0. A loop left early must call this with 0,
// or its iterator stays on the set and trips the assertion in bitset_assign.
int bitset_iterEnd(bitset_t *sp, int more)
{
    if (!more && sp) {
        assert(sp->iterator!= NULL);
        iter_pop(sp);
    }
    return more;
}

// Leaves its iterator open, so it needs a matching bitset_iterEnd.
uint64_t bitset_iterFirst(bitset_t *sp)
{
    if (!sp)
        return N;
    bitset_iterBegin(sp);
    return bitset_iterNext(sp);
}

void bitset_reset()
{
    last_id = 0;
}

} // inline namespace
