/*
 * Counts how often each key is added and keeps a bounded list of the highest counts, sorted in
 * descending order. tally_add finds or creates the entry in the hash table, then updates the list,
 * which holds pointers to those same entries. The table owns the entries but not the keys, so
 * entries are freed through it before either container is emptied.
 */
#include "tally_table.h"

#include <cstddef>
#include <cstdlib>

#include "alloc.h"
#include "qvdebug.h"

namespace {

// vec_sort passes no context, so the table being sorted lends its tie
// comparator for the duration of the sort.
vec_cmpfn_t sorting_tie = nullptr;

// The arguments are addresses of entry pointers, and the tie comparator receives them in that same
// form, not as keys.
int by_count(const void *a, const void *b)
{
    auto *x = *static_cast<tally_entry_t *const *>(a);
    auto *y = *static_cast<tally_entry_t *const *>(b);
    if (x->count != y->count)
        return x->count > y->count ? -1 : 1;
    return sorting_tie ? sorting_tie(a, b) : 0;
}

void sort_top(tally_table_t *t)
{
    sorting_tie = t->tie;
    vec_sort(t->top, by_count);
    sorting_tie = nullptr;
}

int free_entry(void *, const void *, void *value)
{
    free(value);
    return 0;
}

void free_entries(tally_table_t *t)
{
    DB_ASSERT(t != NULL);
    hash_forEach(t->table, nullptr, free_entry);
}

} // namespace

tally_table_t *tally_new(uint32_t size, uint32_t top_list_size, hash_hashfn_t hash, vec_cmpfn_t tie)
{
    DB_ASSERT(size);
    DB_ASSERT(top_list_size);
    auto *tab = static_cast<tally_table_t *>(alloc_zeroed(sizeof(tally_table_t)));
    DB_ASSERT(tab != NULL);
    tab->table = hash_new(size, hash, nullptr, __FILE__, __LINE__);
    DB_ASSERT(tab->table);
    tab->top_list_size = top_list_size;
    tab->top = vec_new(__FILE__, __LINE__);
    tab->tie = tie;
    return tab;
}

uint32_t tally_add(tally_table_t *t, void *key)
{
    DB_ASSERT(t != NULL);
    if (!t)
        return 0;
    auto *te = static_cast<tally_entry_t *>(hash_lookup(t->table, key));
    if (te) {
        te->count++;
        DB_ASSERT(te->count != 0);
    } else {
        te = static_cast<tally_entry_t *>(alloc_zeroed(sizeof(tally_entry_t)));
        DB_ASSERT(te);
        // The key pointer is stored as it is, so whatever it refers to must outlive the entry.
        te->key = key;
        te->count = 1;
        hash_insert(t->table, key, te, __FILE__, __LINE__);
    }
    if (te->in_top) {
        sort_top(t);
    } else if (vec_size(t->top) < t->top_list_size) {
        vec_add(t->top, te);
        te->in_top = 1;
        // Sorting after each change keeps the lowest count last, where the replacement below looks
        // for it.
        sort_top(t);
    } else if (vec_size(t->top) != 0) {
        uint32_t last = vec_size(t->top) - 1;
        auto *low = static_cast<tally_entry_t *>(vec_elementAt(t->top, last));
        // An equal count does not displace the last entry. In a list of two holding A:3 and B:1, C
        // enters at its second add; B leaves the list but keeps its count in the table.
        if (low->count < te->count) {
            low->in_top = 0;
            vec_setAt(t->top, te, last);
            te->in_top = 1;
            sort_top(t);
        }
    }
    return te->count;
}

void *tally_top(const tally_table_t *t)
{
    DB_ASSERT(t != NULL);
    if (!t || vec_size(t->top) == 0)
        return nullptr;
    return tally_entryKey(static_cast<tally_entry_t *>(vec_elementAt(t->top, 0)));
}

// This is the table's own vector, which later adds reorder, not a copy.
vec_t *tally_topList(const tally_table_t *t)
{
    return t ? t->top : nullptr;
}

void tally_clear(tally_table_t *t)
{
    if (!t)
        return;
    free_entries(t);
    hash_clear(t->table);
    vec_clear(t->top);
}

void tally_free(tally_table_t *t)
{
    if (!t)
        return;
    free_entries(t);
    hash_free(t->table);
    vec_free(t->top);
    free(t);
}

uint32_t tally_entryCount(const tally_entry_t *te)
{
    return te ? te->count : 0;
}

void *tally_entryKey(const tally_entry_t *te)
{
    return te ? te->key : nullptr;
}
