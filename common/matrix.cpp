/*
 * Keeps a sparse array of pointers, addressed by a fixed number of 64-bit indexes. Each element
 * set is one heap entry holding its indexes and value, stored in a skip list as both key and
 * value. Lookups copy the indexes into one scratch key per matrix, so even reading writes to
 * shared state. The matrix owns its entries, not the values.
 */
#include "matrix.h"

#include <cstdlib>
#include <cstring>

#include "alloc.h"

namespace {

matrix_key_t *key_new(matrix_t *m)
{
    // The indexes follow the struct in the same block.
    size_t size = sizeof(matrix_key_t) + sizeof(uint64_t) * static_cast<size_t>(m->ndims);
    auto *k = static_cast<matrix_key_t *>(alloc_zeroed(size));
    k->owner = m;
    return k;
}

matrix_key_t *entry_of(matrix_t *m, const uint64_t *index)
{
    memcpy(m->scratch->index, index, sizeof(uint64_t) * m->ndims);
    return static_cast<matrix_key_t *>(skiplist_lookup(m->table, m->scratch));
}

int free_entry(void *, const void *key, void *)
{
    free(const_cast<void *>(key));
    return 0;
}

} // namespace

matrix_t *matrix_new(uint32_t ndims)
{
    auto *m = static_cast<matrix_t *>(alloc_zeroed(sizeof(matrix_t)));
    m->ndims = ndims;
    m->table = skiplist_new(matrix_keyHash, matrix_keyCmp, nullptr, __FILE__, __LINE__);
    // Comes after ndims is set, since key_new sizes the key by it.
    m->scratch = key_new(m);
    return m;
}

void matrix_free(matrix_t *m)
{
    matrix_clear(m);
    skiplist_free(m->table);
    free(m->scratch);
    free(m);
}

void matrix_clear(matrix_t *m)
{
    skiplist_forEach(m->table, nullptr, free_entry);
    skiplist_clear(m->table);
}

vec_t *matrix_values(matrix_t *m)
{
    vec_t *v = skiplist_values(m->table);
    // Replaces each entry by its value in place.
    for (uint32_t i = 0; i < vec_size(v); i++)
        vec_setAt(v, static_cast<matrix_key_t *>(vec_elementAt(v, i))->value, i);
    return v;
}

uint32_t matrix_keyHash(const void *key)
{
    auto *k = static_cast<const matrix_key_t *>(key);
    uint32_t h = 0;
    // Indexes (1,2) and (2,1) both give 3; matrix_keyCmp tells them apart.
    for (uint32_t i = 0; i < k->owner->ndims; i++)
        h += static_cast<uint32_t>(k->index[i]);
    return h;
}

int matrix_keyCmp(const void *a, const void *b)
{
    auto *x = static_cast<const matrix_key_t *>(a);
    auto *y = static_cast<const matrix_key_t *>(b);
    // The last index weighs most in the order.
    for (uint32_t i = x->owner->ndims; i-- > 0;)
        if (x->index[i] != y->index[i])
            return x->index[i] < y->index[i] ? -1 : 1;
    return 0;
}

void *matrix_getIndex(matrix_t *m, const uint64_t *index)
{
    matrix_key_t *k = entry_of(m, index);
    return k ? k->value : nullptr;
}

void *matrix_setIndex(matrix_t *m, void *value, const uint64_t *index)
{
    matrix_key_t *k = entry_of(m, index);
    if (k) {
        void *old = k->value;
        k->value = value;
        return old;
    }
    k = key_new(m);
    k->value = value;
    memcpy(k->index, index, sizeof(uint64_t) * m->ndims);
    skiplist_insert(m->table, k, k, __FILE__, __LINE__);
    return nullptr;
}
