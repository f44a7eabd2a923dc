// Occurrence counter with a list of the N most frequent keys. Keys are
// compared as pointers, so text keys must be unique copies (cached strings).
#pragma once
#include <cstdint>

#include "hash.h"
#include "vector.h"

struct tally_entry_t {
    void *key;
    uint32_t count;
    uint8_t in_top;                   // 1 while on the top list
};

struct tally_table_t {
    hash_t *table;                    // key -> tally_entry_t
    uint32_t top_list_size;
    vec_t *top;                       // highest count first
    vec_cmpfn_t tie;                  // order among equal counts, or null
};

// The tie comparator gets pointers to two top-list slots (tally_entry_t **).
tally_table_t *tally_new(uint32_t size, uint32_t top_list_size, hash_hashfn_t hash, vec_cmpfn_t tie);
uint32_t tally_add(tally_table_t *t, void *key);
void *tally_top(const tally_table_t *t);
vec_t *tally_topList(const tally_table_t *t);
void tally_clear(tally_table_t *t);
void tally_free(tally_table_t *t);
uint32_t tally_entryCount(const tally_entry_t *te);
void *tally_entryKey(const tally_entry_t *te);
