// Chained hash table with a fixed bucket count chosen by its creator, and the
// same creation-site tracking ("adt") as the vector.
#pragma once
#include <cstdint>

#include "vector.h"

// The bucket array is sized in 32-bit bytes: fewer than 2^29 buckets.
constexpr uint32_t HASH_MAX_SIZE = (1u << 29) - 1;

typedef uint32_t (*hash_hashfn_t)(const void *key);
// 0 when equal; the searched key comes first, the stored key second.
typedef int (*hash_cmpfn_t)(const void *key, const void *stored);
typedef int (*hash_visitfn_t)(void *context, const void *key, void *value);

struct hash_entry_t {
    void *value;
    const void *key;
    hash_entry_t *next; // next of the bucket, or of the free-entry list
};

struct hash_debug_t {
    struct hash_t *table;
    uint32_t flags; // HASH_DEBUG_*
    const char *file;
    int line;
    uint32_t capacity;
    uint32_t max_usage; // largest entry count
    uint32_t max_util;  // largest number of occupied buckets
    uint32_t util;      // occupied buckets now
    uint32_t clashes;   // chain lengths met by inserts into occupied buckets
};
constexpr uint32_t HASH_DEBUG_ALIVE = 1;
constexpr uint32_t HASH_DEBUG_VOIDCMP = 2;
constexpr uint32_t HASH_DEBUG_VOIDHASH = 4;

struct hash_t {
    uint32_t size;  // buckets, fixed
    uint32_t count; // entries
    hash_hashfn_t hashfn;
    hash_cmpfn_t cmpfn;
    hash_entry_t **buckets;
    hash_debug_t *debug; // null when untracked
};

// A null hash function is hash_voidhash, a null compare function hash_voidcmp.
hash_t *hash_new(uint32_t size, hash_hashfn_t hashfn, hash_cmpfn_t cmpfn,
                 const char *file = QV8_SITE_FILE, int line = QV8_SITE_LINE);
void hash_free(hash_t *h);
hash_t *hash_copy(const hash_t *h, const char *file = QV8_SITE_FILE, int line = QV8_SITE_LINE);
// Makes dest hold src's entries and returns it; frees dest for a null src,
// copies src for a null dest.
hash_t *hash_assign(hash_t *dest, const hash_t *src, const char *file = QV8_SITE_FILE,
                    int line = QV8_SITE_LINE);
void hash_clear(hash_t *h);
// 1 when added; 0, and the old value kept, when the key is present.
int hash_insert(hash_t *h, const void *key, void *value, const char *file = QV8_SITE_FILE,
                int line = QV8_SITE_LINE);
int hash_replace(hash_t *h, const void *key, void *value);
void *hash_remove(hash_t *h, const void *key);
void *hash_lookup(const hash_t *h, const void *key);
bool hash_haskey(const hash_t *h, const void *key);
uint32_t hash_count(const hash_t *h);
// New vectors in bucket order, each chain from its head.
vec_t *hash_keys(const hash_t *h);
vec_t *hash_values(const hash_t *h);
// Stops at the first non-zero visitor result and returns it.
int hash_forEach(const hash_t *h, void *context, hash_visitfn_t visit);

uint32_t hash_voidhash(const void *key);
int hash_voidcmp(const void *key, const void *stored);
uint32_t hash_strhash(const void *key);
uint32_t hash_strcasehash(const void *key);
int hash_strcmp(const void *key, const void *stored);
int hash_strcasecmp(const void *key, const void *stored);

void hash_setTracking(bool on);
void hash_dumpMasterList();
// Drops the tracking state and the free entries, for tests.
void hash_reset();
