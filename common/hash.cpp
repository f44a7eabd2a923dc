/*
 * Maps keys to values through chains that hang from an array of buckets; inserting never adds
 * buckets, so chains lengthen as a table fills. Only pointers are stored, so a key must outlive
 * its entry and must not change its hash meanwhile. Entries dropped by a table go onto one
 * process-wide free list that inserts draw from first. While tracking is on, a table made by
 * hash_new also gets a usage record on the master list, which outlives the table for the dump.
 */
#include "hash.h"

#include <cassert>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "alert.h"
#include "alloc.h"
#include "qvdebug.h"

namespace {

// Shared by all tables and changed without a lock, so even unrelated tables must not be altered on
// two threads at once.
hash_entry_t *free_entries;
bool tracking;
vec_t *master_list; // hash_debug_t records of tracked tables

bool is_alive(const hash_t *h)
{
    return !h->debug || (h->debug->flags & HASH_DEBUG_ALIVE);
}

hash_entry_t *new_entry(const void *key, void *value)
{
    hash_entry_t *e = free_entries;
    if (e)
        free_entries = e->next;
    else
        e = static_cast<hash_entry_t *>(alloc_zeroed(sizeof *e));
    e->key = key;
    e->value = value;
    e->next = nullptr;
    return e;
}

hash_entry_t **new_buckets(uint32_t size)
{
    // With 8-byte pointers the largest accepted size takes 536870911 * 8 = 4294967288 bytes, which
    // still fits 32 bits.
    if (size > HASH_MAX_SIZE) {
        alloc_out_of_memory();
        cleanup(1);
    }
    return static_cast<hash_entry_t **>(alloc_array(size, sizeof(hash_entry_t *)));
}

uint32_t bucket_of(const hash_t *h, const void *key)
{
    return h->hashfn(key) % h->size;
}

// Moves every chain onto the free-entry list.
void release_entries(hash_t *h)
{
    // Stops once the count reaches zero, so empty buckets past the last chain are not scanned;
    // count must match the chains exactly.
    for (uint32_t b = 0; b < h->size && h->count; b++) {
        hash_entry_t *head = h->buckets[b];
        if (!head)
            continue;
        hash_entry_t *tail = head;
        h->count--;
        while (tail->next) {
            tail = tail->next;
            h->count--;
        }
        tail->next = free_entries;
        free_entries = head;
        h->buckets[b] = nullptr;
    }
    h->count = 0;
    if (h->debug)
        h->debug->util = 0;
}

// Copies src's chains into h's empty buckets, each in order.
void copy_entries(hash_t *h, const hash_t *src)
{
    // A table with another hash function puts each key where it will look for it.
    bool same_buckets = h->hashfn == src->hashfn && h->size == src->size;
    for (uint32_t b = 0; b < src->size; b++) {
        for (const hash_entry_t *e = src->buckets[b]; e; e = e->next) {
            hash_entry_t **link = &h->buckets[same_buckets ? b : bucket_of(h, e->key)];
            while (*link)
                link = &(*link)->next;
            *link = new_entry(e->key, e->value);
        }
    }
    h->count = src->count;
}

// The source's counters fit the copy, which starts with the same entries in the same buckets. The
// new record is not put on the master list.
hash_debug_t *copy_record(const hash_debug_t *d, hash_t *table, const char *file, int line)
{
    hash_debug_t *c = static_cast<hash_debug_t *>(alloc_zeroed(sizeof *c));
    *c = *d;
    c->table = table;
    c->file = file ? file : "?";
    c->line = line;
    return c;
}

} // namespace

hash_t *hash_new(uint32_t size, hash_hashfn_t hashfn, hash_cmpfn_t cmpfn, const char *file,
                 int line)
{
    assert(size != 0);
    hash_t *h = static_cast<hash_t *>(alloc_zeroed(sizeof *h));
    h->size = size;
    h->hashfn = hashfn ? hashfn : hash_voidhash;
    h->cmpfn = cmpfn ? cmpfn : hash_voidcmp;
    h->buckets = new_buckets(size);
    if (tracking) {
        hash_debug_t *d = static_cast<hash_debug_t *>(alloc_zeroed(sizeof *d));
        d->table = h;
        d->flags = HASH_DEBUG_ALIVE | (cmpfn ? 0 : HASH_DEBUG_VOIDCMP) |
                   (hashfn ? 0 : HASH_DEBUG_VOIDHASH);
        d->file = file ? file : "?";
        d->line = line;
        d->capacity = size;
        if (!master_list)
            master_list = vec_new(__FILE__, __LINE__);
        vec_add(master_list, d);
        h->debug = d;
    }
    return h;
}

// Keys and values are left to the caller. A record on the master list only loses its alive flag,
// so the dump can still show the table after its memory is gone.
void hash_free(hash_t *h)
{
    if (!h)
        return;
    assert(is_alive(h));
    release_entries(h);
    free(h->buckets);
    if (hash_debug_t *d = h->debug) {
        d->flags &= ~HASH_DEBUG_ALIVE;
        // A copy's record is not on the report; nothing else refers to it.
        if (!master_list || !vec_contains(master_list, d))
            free(d);
    }
    free(h);
}

hash_t *hash_copy(const hash_t *h, const char *file, int line)
{
    hash_t *c = static_cast<hash_t *>(alloc_zeroed(sizeof *c));
    c->size = h->size;
    c->hashfn = h->hashfn;
    c->cmpfn = h->cmpfn;
    c->buckets = new_buckets(h->size);
    copy_entries(c, h);
    if (h->debug)
        c->debug = copy_record(h->debug, c, file, line);
    return c;
}

// dest keeps its own hash and compare functions and takes over only the size and entries of src.
hash_t *hash_assign(hash_t *dest, const hash_t *src, const char *file, int line)
{
    if (!src) {
        hash_free(dest);
        return nullptr;
    }
    if (!dest)
        return hash_copy(src, file, line);
    // Without this, release_entries would empty the table before it is copied from.
    if (dest == src)
        return dest;
    assert(is_alive(dest));
    release_entries(dest);
    if (dest->size != src->size) {
        free(dest->buckets);
        dest->buckets = new_buckets(src->size);
        dest->size = src->size;
    }
    copy_entries(dest, src);
    // release_entries set util to 0, so it is counted afresh from the new buckets; the two maxima
    // can only rise, and clashes stays as it was.
    if (hash_debug_t *d = dest->debug) {
        d->capacity = dest->size;
        for (uint32_t b = 0; b < dest->size; b++)
            d->util += dest->buckets[b] != nullptr;
        if (d->util > d->max_util)
            d->max_util = d->util;
        if (dest->count > d->max_usage)
            d->max_usage = dest->count;
    }
    return dest;
}

void hash_clear(hash_t *h)
{
    assert(is_alive(h));
    release_entries(h);
}

// One walk both looks for an equal key and finds the end of the chain, where the new entry is
// linked. Landing behind three others adds 3 to clashes; landing in an empty bucket adds 1 to util
// instead.
int hash_insert(hash_t *h, const void *key, void *value, const char *file, int line)
{
    assert(is_alive(h));
    uint32_t b = bucket_of(h, key);
    hash_entry_t **link = &h->buckets[b];
    uint32_t chain = 0;
    for (; *link; link = &(*link)->next, chain++)
        if (h->cmpfn(key, (*link)->key) == 0)
            return 0;
    *link = new_entry(key, value);
    h->count++;
    if (hash_debug_t *d = h->debug) {
        if (chain) {
            tracef(file, line, "HASH @ %s:%d (%u/%u) clashed %d times inserting (%p,%p)", d->file, d->line,
                   h->count, h->size, static_cast<int>(chain), key, value);
            d->clashes += chain;
        } else if (++d->util > d->max_util) {
            d->max_util = d->util;
        }
        if (h->count > d->max_usage)
            d->max_usage = h->count;
    }
    return 1;
}

// Removing first also swaps the stored key pointer for the new one and moves the entry to the end
// of its chain. The old value is not returned, so a caller that must free it has to look it up
// before.
int hash_replace(hash_t *h, const void *key, void *value)
{
    hash_remove(h, key);
    hash_insert(h, key, value, __FILE__, __LINE__);
    return 1;
}

// Returns the stored value, or null when the key is absent. A stored null looks the same, so ask
// hash_haskey first when that matters.
void *hash_remove(hash_t *h, const void *key)
{
    assert(is_alive(h));
    uint32_t b = bucket_of(h, key);
    for (hash_entry_t **link = &h->buckets[b]; *link; link = &(*link)->next) {
        hash_entry_t *e = *link;
        if (h->cmpfn(key, e->key) != 0)
            continue;
        *link = e->next;
        e->next = free_entries;
        free_entries = e;
        h->count--;
        if (h->debug && !h->buckets[b])
            h->debug->util--;
        return e->value;
    }
    return nullptr;
}

void *hash_lookup(const hash_t *h, const void *key)
{
    for (const hash_entry_t *e = h->buckets[bucket_of(h, key)]; e; e = e->next)
        if (h->cmpfn(key, e->key) == 0)
            return e->value;
    return nullptr;
}

bool hash_haskey(const hash_t *h, const void *key)
{
    for (const hash_entry_t *e = h->buckets[bucket_of(h, key)]; e; e = e->next)
        if (h->cmpfn(key, e->key) == 0)
            return true;
    return false;
}

uint32_t hash_count(const hash_t *h)
{
    return h->count;
}

vec_t *hash_keys(const hash_t *h)
{
    vec_t *v = vec_new(__FILE__, __LINE__);
    for (uint32_t b = 0; b < h->size; b++)
        for (const hash_entry_t *e = h->buckets[b]; e; e = e->next)
            vec_add(v, const_cast<void *>(e->key));
    return v;
}

// The order matches hash_keys, so the same index in both vectors belongs to one entry as long as
// the table is unchanged between the calls.
vec_t *hash_values(const hash_t *h)
{
    vec_t *v = vec_new(__FILE__, __LINE__);
    for (uint32_t b = 0; b < h->size; b++)
        for (const hash_entry_t *e = h->buckets[b]; e; e = e->next)
            vec_add(v, e->value);
    return v;
}

// A visitor must not remove the entry after its own: the saved successor would then be on the free
// list and the walk would go on there.
int hash_forEach(const hash_t *h, void *context, hash_visitfn_t visit)
{
    for (uint32_t b = 0; b < h->size; b++) {
        // The successor is taken first, so a visitor may remove its own entry.
        for (const hash_entry_t *e = h->buckets[b], *next; e; e = next) {
            next = e->next;
            if (int r = visit(context, e->key, e->value))
                return r;
        }
    }
    return 0;
}

// Keeps the low 32 bits of the address. Aligned pointers end in zero bits, so multiples of 16
// reach only 4 of 64 buckets; an odd size avoids that.
uint32_t hash_voidhash(const void *key)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(key));
}

int hash_voidcmp(const void *key, const void *stored)
{
    return key != stored;
}

// Each step multiplies by 33 and adds the byte, wrapping at 32 bits: "a" gives 5381 * 33 + 97 =
// 177670. The signed cast gives bytes from 128 up the same negative value whether plain char is
// signed or not.
uint32_t hash_strhash(const void *key)
{
    uint32_t h = 5381;
    for (const char *s = static_cast<const char *>(key); *s; s++)
        h = h * 33 + static_cast<uint32_t>(static_cast<signed char>(*s));
    return h;
}

// Belongs with hash_strcasecmp, as keys that compare equal must share a bucket: "AB" and "ab" both
// give 5863208. Negative values skip tolower and are hashed unchanged.
uint32_t hash_strcasehash(const void *key)
{
    uint32_t h = 5381;
    for (const char *s = static_cast<const char *>(key);; s++) {
        int c = static_cast<signed char>(*s);
        // tolower is only defined for EOF and unsigned-char values.
        if (c > 0)
            c = tolower(c);
        if (c == 0)
            break;
        h = h * 33 + static_cast<uint32_t>(c);
    }
    return h;
}

int hash_strcmp(const void *key, const void *stored)
{
    return strcmp(static_cast<const char *>(key), static_cast<const char *>(stored));
}

int hash_strcasecmp(const void *key, const void *stored)
{
    return strcasecmp(static_cast<const char *>(key), static_cast<const char *>(stored));
}

void hash_setTracking(bool on)
{
    tracking = on;
}

namespace {

int compare_records(const void *a, const void *b)
{
    const hash_debug_t *x = *static_cast<hash_debug_t *const *>(a);
    const hash_debug_t *y = *static_cast<hash_debug_t *const *>(b);
    if (x->clashes != y->clashes)
        return x->clashes > y->clashes ? -1 : 1;
    if (x == y)
        return 0;
    return reinterpret_cast<uintptr_t>(x) > reinterpret_cast<uintptr_t>(y) ? -1 : 1;
}

char yes_no(uint32_t flags, uint32_t bit)
{
    return flags & bit ? 'Y' : 'n';
}

} // namespace

void hash_dumpMasterList()
{
    db_printf("# Hash Table Master List:");
    db_printf("# ptr    file:line    max_util/capacity    max_usage/capacity    clashes    voidcmp"
              "    voidhash    alive");
    if (!vec_size(master_list)) {
        db_printf("# No hash tables were used");
        return;
    }
    vec_sort(master_list, compare_records);
    vec_iterBegin(master_list);
    while (vec_iterEnd(master_list, vec_iterHasNext(master_list))) {
        const hash_debug_t *d = static_cast<const hash_debug_t *>(vec_iterNext(master_list));
        // The table pointer is only printed, not followed, since the table may already be freed.
        db_printf("# %p    %s:%d    %u/%u    %u/%u    %u    %c    %c    %c",
                  static_cast<void *>(d->table), d->file, d->line, d->max_util, d->capacity,
                  d->max_usage, d->capacity, d->clashes, yes_no(d->flags, HASH_DEBUG_VOIDCMP),
                  yes_no(d->flags, HASH_DEBUG_VOIDHASH), yes_no(d->flags, HASH_DEBUG_ALIVE));
    }
}

namespace {

void drop_records(vec_t *list)
{
    for (uint32_t i = 0; i < vec_size(list); i++) {
        hash_debug_t *d = static_cast<hash_debug_t *>(vec_elementAt(list, i));
        // A live table must let go of its record before the record is freed, or its next insert
        // would write to it. A dead table's memory is gone and must not be touched.
        if (d->flags & HASH_DEBUG_ALIVE)
            d->table->debug = nullptr;
        free(d);
    }
    vec_free(list);
}

} // namespace

void hash_reset()
{
    drop_records(master_list);
    master_list = nullptr;
    tracking = false;
    while (hash_entry_t *e = free_entries) {
        free_entries = e->next;
        free(e);
    }
}
