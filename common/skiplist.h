// Ordered map: entries ascend by a 32-bit key hash, then by a three-way key
// comparison among equal hashes. With the default callbacks the keys are
// pointer-sized numbers ordered by their low 32 bits, then by whole value.
#pragma once
#include <cstdint>

#include "hash.h"
#include "vector.h"

#define SKIPLIST_MAX_LEVEL 16

typedef int (*skiplist_cmpfn_t)(const void *a, const void *b);
typedef const char *(*skiplist_keytextfn_t)(const void *key);

struct skiplist_node_t {
    void *value;
    void *key;
    uint32_t hash;
    uint32_t level;                   // forward slots in use, 1 to 16
    skiplist_node_t *forward[];       // forward[0] links every entry in order
};

struct skiplist_t {
    skiplist_node_t *header;          // 16 slots; its level = levels in use
    skiplist_node_t *update[SKIPLIST_MAX_LEVEL];
    uint32_t count;
    hash_hashfn_t hash;
    skiplist_cmpfn_t cmp;
};

// The key-text function and the site are accepted for the tracked
// containers' calling convention only.
skiplist_t *skiplist_new(hash_hashfn_t hash, skiplist_cmpfn_t cmp, skiplist_keytextfn_t keytext,
                         const char *file, int line);
void skiplist_free(skiplist_t *sl);
skiplist_t *skiplist_copy(const skiplist_t *sl);
void skiplist_clear(skiplist_t *sl);

int skiplist_insert(skiplist_t *sl, void *key, void *value, const char *file, int line);
void *skiplist_remove(skiplist_t *sl, const void *key);
void *skiplist_lookup(skiplist_t *sl, const void *key);
bool skiplist_haskey(skiplist_t *sl, const void *key);
void *skiplist_lookupFloor(skiplist_t *sl, const void *key);
void *skiplist_lookupNext(skiplist_t *sl, const void *key);
void *skiplist_first(const skiplist_t *sl);
uint32_t skiplist_count(const skiplist_t *sl);

int skiplist_forEach(const skiplist_t *sl, void *context, hash_visitfn_t visit);
vec_t *skiplist_keys(const skiplist_t *sl);
vec_t *skiplist_values(const skiplist_t *sl);

uint32_t skiplist_strhash(const void *text);
const char *skiplist_keyToString(const void *key);

// Restarts the node-height generator as if no insertion had happened yet.
void skiplist_reset();
