/*
 * Keeps a set of numbers by handing each operation to the pointer set, shifting values by one only
 * where a single number goes in or comes out. Operations on whole sets pass straight through,
 * because both operands carry the same shift and so compare and combine correctly.
 */
#include "numset.h"

#include <cassert>
#include <cstddef>

static_assert(sizeof(void *) == sizeof(uint64_t), "numbers are kept in pointer-sized members");

namespace {

void *stored(uint64_t n)
{
    return reinterpret_cast<void *>(static_cast<uintptr_t>(n + 1));
}

// Undoes stored: member 8 gives 7. A null member wraps round to 2^64 - 1, which is how
// numset_first reports an empty set without a test of its own.
uint64_t number(void *member)
{
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(member)) - 1;
}

} // namespace

numset_t *numset_new()
{
    return ptrset_new(nullptr);
}

void numset_free(numset_t *sp)
{
    ptrset_free(sp);
}

numset_t *numset_copy(const numset_t *so)
{
    return ptrset_copy(so);
}

void numset_clear(numset_t *sp)
{
    ptrset_clear(sp);
}

bool numset_isEmpty(const numset_t *sp)
{
    return ptrset_isEmpty(sp);
}

uint32_t numset_size(const numset_t *sp)
{
    return ptrset_size(sp);
}

bool numset_canContain(uint64_t n)
{
    return n != UINT64_MAX;
}

void numset_add(numset_t *sp, uint64_t n)
{
    // The largest number would wrap to a null member. With NDEBUG this check vanishes, so callers
    // must keep that number out themselves.
    assert(numset_canContain(n));
    ptrset_add(sp, stored(n));
}

int numset_remove(numset_t *sp, uint64_t n)
{
    // Such a number cannot be a member, so the answer is 0 and no null reaches the pointer set.
    if (!numset_canContain(n))
        return 0;
    return ptrset_remove(sp, stored(n));
}

bool numset_contains(const numset_t *sp, uint64_t n)
{
    return numset_canContain(n) && ptrset_contains(sp, stored(n));
}

uint64_t numset_first(const numset_t *sp)
{
    return number(ptrset_first(sp));
}

void numset_union(numset_t *sd, const numset_t *ss)
{
    ptrset_union(sd, ss);
}

void numset_intersect(numset_t *sd, const numset_t *ss)
{
    ptrset_intersect(sd, ss);
}

void numset_subtract(numset_t *sd, const numset_t *ss)
{
    ptrset_subtract(sd, ss);
}

bool numset_equals(const numset_t *s1, const numset_t *s2)
{
    return ptrset_equals(s1, s2);
}

bool numset_intersects(const numset_t *sp1, const numset_t *sp2)
{
    return ptrset_intersects(sp1, sp2);
}

bool numset_containsAll(const numset_t *sp1, const numset_t *sp2)
{
    return ptrset_containsAll(sp1, sp2);
}

void numset_iterBegin(numset_t *sp)
{
    ptrset_iterBegin(sp);
}

bool numset_iterHasNext(const numset_t *sp)
{
    return ptrset_iterHasNext(sp);
}

uint64_t numset_iterNext(numset_t *sp)
{
    if (!ptrset_iterHasNext(sp))
        return UINT64_MAX;
    return number(ptrset_iterNext(sp));
}

int numset_iterEnd(numset_t *sp, int more)
{
    return ptrset_iterEnd(sp, more);
}
