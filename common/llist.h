// Doubly linked list of data pointers. Callers hold nodes as positions; the
// list owns its nodes, never the data.
#pragma once
#include <cstdint>

#include "vector.h"

struct llist_node_t {
    void *data;
    llist_node_t *prev;               // null at the head
    llist_node_t *next;               // null at the tail
};

struct llist_t {
    uint32_t l_size;
    llist_node_t *head;
    llist_node_t *tail;
};

// Gets the caller's context and a data pointer (or a node where stated); a
// non-zero result ends the walk.
typedef int (*llist_visitfn_t)(void *context, void *item);

// llist_walk flags
#define LLIST_WALK_BACKWARD 1
#define LLIST_WALK_NODES 2

llist_t *llist_new();
void llist_free(llist_t *l);
void llist_clear(llist_t *l);
llist_t *llist_copy(const llist_t *l);
uint32_t llist_size(const llist_t *l);
bool llist_isEmpty(const llist_t *l);
llist_node_t *llist_head(const llist_t *l);
llist_node_t *llist_tail(const llist_t *l);
llist_node_t *llist_next(const llist_node_t *n);
llist_node_t *llist_prev(const llist_node_t *n);
void *llist_data(const llist_node_t *n);
void llist_setData(llist_node_t *n, void *data);

llist_node_t *llist_addHead(llist_t *l, void *data);
void llist_addTail(llist_t *l, void *data);
llist_node_t *llist_insertBefore(llist_t *l, llist_node_t *n, void *data);
void llist_insertAfter(llist_t *l, llist_node_t *n, void *data);
void *llist_remove(llist_t *l, llist_node_t *n);

// Both move the other list's nodes into l and free the other header.
llist_t *llist_appendList(llist_t *l, llist_t *other);
llist_t *llist_prependList(llist_t *l, llist_t *other);
// A new list of the nodes before (after) n; n stays as l's head (tail).
llist_t *llist_splitBefore(llist_t *l, llist_node_t *n);
llist_t *llist_splitAfter(llist_t *l, llist_node_t *n);

int llist_forEach(const llist_t *l, void *context, llist_visitfn_t visit);
int llist_forEachReverse(const llist_t *l, void *context, llist_visitfn_t visit);
int llist_forEachFrom(const llist_t *l, llist_node_t *n, void *context, llist_visitfn_t visit);
int llist_forEachBackFrom(const llist_t *l, llist_node_t *n, void *context, llist_visitfn_t visit);
// Visits from and to inclusive and everything between in the walking
// direction, wrapping around the ends.
int llist_walk(const llist_t *l, llist_node_t *from, llist_node_t *to, void *context,
               llist_visitfn_t visit, unsigned flags);

// Comparators get pointers to two data slots. Sorting moves the data
// between the nodes; equal elements may change order.
void llist_sort(llist_t *l, vec_cmpfn_t cmp);
// Inserts copies of the sorted other list's data into the sorted l; equal
// elements land after l's own. The other list is unchanged.
void llist_mergeSorted(llist_t *l, const llist_t *other, vec_cmpfn_t cmp);
vec_t *llist_toVector(const llist_t *l);
