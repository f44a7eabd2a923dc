/*
 * Keeps key and value pointers in a skip list sorted by hash and then by comparison. Insertion,
 * removal and the lookups by key start with search, which records the nodes before the key's
 * position in the list's own update array; insertion and removal relink through that array, and
 * the floor and next lookups read its slot 0. Even a plain lookup therefore writes to the list, so
 * concurrent readers need a lock. Traversals follow forward[0] alone. The list frees its nodes but
 * not the keys or values.
 */
#include "skiplist.h"

#include <cassert>
#include <cstddef>
#include <cstdlib>

#include "alloc.h"
#include "stringcache.h"

namespace {

// Node heights come from a generator of our own with the behaviour of the
// classic C runtime rand() seeded with 0, so runs are reproducible and no
// other rand() user in the process shifts the sequence.
bool height_seeded = false;
uint32_t height_state = 0;

// The state is shared by all lists, so insertions into one list change the heights drawn for
// another. From state 0 the first step gives 2531011, and 2531011 >> 16 makes 38 the first result.
int height_rand()
{
    if (!height_seeded) {
        height_state = 0;
        height_seeded = true;
    }
    height_state = height_state * 214013u + 2531011u;
    return static_cast<int>((height_state >> 16) & 0x7fff);
}

uint32_t default_hash(const void *key)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(key));
}

int default_cmp(const void *a, const void *b)
{
    uintptr_t x = reinterpret_cast<uintptr_t>(a), y = reinterpret_cast<uintptr_t>(b);
    return x < y ? -1 : x > y ? 1 : 0;
}

skiplist_node_t *node_new(uint32_t level)
{
    // The forward slots lie directly behind the node in the same block, so one free releases both.
    void *p = alloc_array(1, sizeof(skiplist_node_t) + level * sizeof(skiplist_node_t *));
    auto *n = static_cast<skiplist_node_t *>(p);
    n->level = level;
    return n;
}

// Walks down from the top level, leaving in sl->update the last node before
// the key's position at every level in use. Returns the entry of an equal
// key, or null.
skiplist_node_t *search(skiplist_t *sl, const void *key)
{
    uint32_t h = sl->hash(key);
    skiplist_node_t *x = sl->header;
    int last_cmp = 1;
    for (int i = static_cast<int>(sl->header->level) - 1; i >= 0; i--) {
        for (;;) {
            skiplist_node_t *next = x->forward[i];
            if (!next || next->hash > h) {
                last_cmp = 1;
                break;
            }
            if (next->hash < h) {
                x = next;
                continue;
            }
            int c = sl->cmp(key, next->key);
            if (c > 0) {
                x = next;
                continue;
            }
            // The comparison left over from the lowest level decides the result: 0 means that
            // x->forward[0] holds an equal key.
            last_cmp = c;
            break;
        }
        sl->update[i] = x;
    }
    return last_cmp == 0 ? x->forward[0] : nullptr;
}

uint32_t draw_level(const skiplist_t *sl)
{
    uint32_t level = 1;
    // Each further level has a chance of about one in four. The level test lets a node rise at
    // most one above the list: at list level 1 the highest draw is 2.
    while ((height_rand() & 3) == 0 && level <= sl->header->level && level < SKIPLIST_MAX_LEVEL)
        level++;
    return level;
}

void free_nodes(skiplist_t *sl)
{
    skiplist_node_t *n = sl->header->forward[0];
    while (n) {
        skiplist_node_t *next = n->forward[0];
        free(n);
        n = next;
    }
    // The header survives with its links cleared, so the list can be filled again after
    // skiplist_clear.
    for (uint32_t i = 0; i < SKIPLIST_MAX_LEVEL; i++) {
        sl->header->forward[i] = nullptr;
        sl->update[i] = nullptr;
    }
    sl->header->level = 1;
    sl->count = 0;
}

} // namespace

skiplist_t *skiplist_new(hash_hashfn_t hash, skiplist_cmpfn_t cmp, skiplist_keytextfn_t,
                         const char *, int)
{
    auto *sl = static_cast<skiplist_t *>(alloc_zeroed(sizeof(skiplist_t)));
    sl->header = node_new(SKIPLIST_MAX_LEVEL);
    sl->header->level = 1;
    sl->hash = hash ? hash : default_hash;
    sl->cmp = cmp ? cmp : default_cmp;
    return sl;
}

void skiplist_free(skiplist_t *sl)
{
    if (!sl)
        return;
    free_nodes(sl);
    free(sl->header);
    free(sl);
}

skiplist_t *skiplist_copy(const skiplist_t *sl)
{
    skiplist_t *c = skiplist_new(sl->hash, sl->cmp, nullptr, __FILE__, __LINE__);
    // Only the pointers are copied. Heights are drawn anew, which advances the shared generator.
    for (skiplist_node_t *n = sl->header->forward[0]; n; n = n->forward[0])
        skiplist_insert(c, n->key, n->value, __FILE__, __LINE__);
    return c;
}

void skiplist_clear(skiplist_t *sl)
{
    free_nodes(sl);
}

int skiplist_insert(skiplist_t *sl, void *key, void *value, const char *, int)
{
    // An equal key keeps its old value, and 0 tells the caller that nothing was stored.
    if (search(sl, key))
        return 0;
    uint32_t level = draw_level(sl);
    // The search filled update only for the levels in use. As a draw adds at most one level, this
    // single slot is all that is lacking, and the header is the node before it.
    if (level > sl->header->level) {
        sl->header->level = level;
        sl->header->forward[level - 1] = nullptr;
        sl->update[level - 1] = sl->header;
    }
    skiplist_node_t *n = node_new(level);
    n->key = key;
    n->value = value;
    n->hash = sl->hash(key);
    for (int i = static_cast<int>(level) - 1; i >= 0; i--) {
        skiplist_node_t *op = sl->update[i];
        assert(op);
        n->forward[i] = op->forward[i];
        op->forward[i] = n;
    }
    sl->count++;
    return 1;
}

void *skiplist_remove(skiplist_t *sl, const void *key)
{
    skiplist_node_t *n = search(sl, key);
    if (!n)
        return nullptr;
    // After a hit, update[i] is the node right before n on each of n's levels. The list's level is
    // not lowered; a level left empty costs the search just one null test.
    for (uint32_t i = 0; i < n->level; i++) {
        skiplist_node_t *op = sl->update[i];
        assert(op);
        op->forward[i] = n->forward[i];
    }
    sl->count--;
    void *value = n->value;
    free(n);
    return value;
}

void *skiplist_lookup(skiplist_t *sl, const void *key)
{
    skiplist_node_t *n = search(sl, key);
    return n ? n->value : nullptr;
}

bool skiplist_haskey(skiplist_t *sl, const void *key)
{
    return sl && search(sl, key);
}

void *skiplist_lookupFloor(skiplist_t *sl, const void *key)
{
    skiplist_node_t *n = search(sl, key);
    // Without an equal key this is the last entry before the position in list order, that is by
    // hash first, not by the key's own order.
    return n ? n->value : sl->update[0]->value;
}

void *skiplist_lookupNext(skiplist_t *sl, const void *key)
{
    skiplist_node_t *n = search(sl, key);
    skiplist_node_t *next = n ? n->forward[0] : sl->update[0]->forward[0];
    return next ? next->value : nullptr;
}

void *skiplist_first(const skiplist_t *sl)
{
    skiplist_node_t *n = sl->header->forward[0];
    return n ? n->value : nullptr;
}

uint32_t skiplist_count(const skiplist_t *sl)
{
    return sl->count;
}

int skiplist_forEach(const skiplist_t *sl, void *context, hash_visitfn_t visit)
{
    // The link is read after the visit, so the callback must not remove the entry it is given.
    for (skiplist_node_t *n = sl->header->forward[0]; n; n = n->forward[0])
        visit(context, n->key, n->value);
    return 0;
}

vec_t *skiplist_keys(const skiplist_t *sl)
{
    vec_t *v = vec_new(__FILE__, __LINE__);
    for (skiplist_node_t *n = sl->header->forward[0]; n; n = n->forward[0])
        vec_add(v, n->key);
    return v;
}

vec_t *skiplist_values(const skiplist_t *sl)
{
    vec_t *v = vec_new(__FILE__, __LINE__);
    for (skiplist_node_t *n = sl->header->forward[0]; n; n = n->forward[0])
        vec_add(v, n->value);
    return v;
}

uint32_t skiplist_strhash(const void *text)
{
    const char *s = static_cast<const char *>(text);
    uint32_t h = 0;
    // The terminating zero is hashed too and doubles the sum once more: "a" gives 97, then 194,
    // and an empty text gives 0. The signed cast keeps results the same where plain char is
    // unsigned.
    do
        h = 2 * h + static_cast<uint32_t>(static_cast<int>(static_cast<signed char>(*s)));
    while (*s++);
    return h;
}

const char *skiplist_keyToString(const void *key)
{
    if (!key)
        return "NULL";
    return strcache_printf("%p", key);
}

void skiplist_reset()
{
    height_seeded = false;
    height_state = 0;
}
