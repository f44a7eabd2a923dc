// Sparse array of any number of dimensions, indexed by pointer-sized
// numbers (small integers or object pointers). Entries are kept in a skip
// list ordered by the sum of the indices' low 32 bits, then by the last
// index, the one before, and so on.
#pragma once
#include <cassert>
#include <cstdint>
#include <type_traits>

#include "skiplist.h"
#include "vector.h"

struct matrix_t;

struct matrix_key_t {
    matrix_t *owner;                  // gives the key's dimension count
    void *value;
    uint64_t index[];
};

struct matrix_t {
    uint32_t ndims;
    skiplist_t *table;                // each entry's key record is key and value
    matrix_key_t *scratch;            // reused by every lookup
};

matrix_t *matrix_new(uint32_t ndims);
void matrix_free(matrix_t *m);
void matrix_clear(matrix_t *m);
vec_t *matrix_values(matrix_t *m);
uint32_t matrix_keyHash(const void *key);
int matrix_keyCmp(const void *a, const void *b);

// Index tuples as arrays of ndims numbers, first dimension first.
void *matrix_getIndex(matrix_t *m, const uint64_t *index);
void *matrix_setIndex(matrix_t *m, void *value, const uint64_t *index);

// matrix_get(m, i, j, ...) and matrix_set(m, value, i, j, ...): every index
// is widened to 64 bits here, so callers may pass ints or pointers, and the
// count must match the matrix's dimensions.
template <typename T>
uint64_t matrix_indexValue(T i)
{
    if constexpr (std::is_pointer_v<T>)
        return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(i));
    else
        return static_cast<uint64_t>(i);
}

template <typename... I>
void *matrix_get(matrix_t *m, I... index)
{
    const uint64_t tuple[sizeof...(I) + 1] = {matrix_indexValue(index)...};
    assert(sizeof...(I) == m->ndims);
    return matrix_getIndex(m, tuple);
}

template <typename... I>
void *matrix_set(matrix_t *m, void *value, I... index)
{
    const uint64_t tuple[sizeof...(I) + 1] = {matrix_indexValue(index)...};
    assert(sizeof...(I) == m->ndims);
    return matrix_setIndex(m, value, tuple);
}
