/*
 * Doubly linked list operations that keep three facts true together: head and tail are both null
 * or both set, the outer links of the chain are null, and l_size equals the number of nodes.
 * Insertions allocate a node and patch its neighbours, or head and tail where a neighbour is
 * absent; removal undoes this. Joining and splitting relink existing nodes, so positions held by
 * callers stay valid but may belong to another header afterwards. Sorting passes the data through
 * a temporary vector.
 */
#include "llist.h"

#include <cassert>
#include <cstddef>
#include <cstdlib>

#include "alloc.h"

namespace {

// The links stay null from the zeroed allocation. llist_addHead and llist_addTail rely on that, as
// each sets just the inner link of the new node.
llist_node_t *node_new(void *data)
{
    auto *n = static_cast<llist_node_t *>(alloc_zeroed(sizeof(llist_node_t)));
    n->data = data;
    return n;
}

// Counts up to a null next, so the splits must cut the chain before calling it.
uint32_t chain_length(const llist_node_t *n)
{
    uint32_t count = 0;
    for (; n; n = n->next)
        count++;
    return count;
}

} // namespace

llist_t *llist_new()
{
    return static_cast<llist_t *>(alloc_zeroed(sizeof(llist_t)));
}

void llist_free(llist_t *l)
{
    llist_clear(l);
    free(l);
}

void llist_clear(llist_t *l)
{
    llist_node_t *n = l->head;
    while (n) {
        // The link has to be read before its node is freed.
        llist_node_t *next = n->next;
        free(n);
        n = next;
    }
    l->head = l->tail = nullptr;
    l->l_size = 0;
}

llist_t *llist_copy(const llist_t *l)
{
    llist_t *c = llist_new();
    for (llist_node_t *n = l->head; n; n = n->next)
        llist_addTail(c, n->data);
    return c;
}

uint32_t llist_size(const llist_t *l)
{
    return l->l_size;
}

bool llist_isEmpty(const llist_t *l)
{
    return l->l_size == 0;
}

llist_node_t *llist_head(const llist_t *l)
{
    return l->head;
}

llist_node_t *llist_tail(const llist_t *l)
{
    return l->tail;
}

llist_node_t *llist_next(const llist_node_t *n)
{
    return n->next;
}

llist_node_t *llist_prev(const llist_node_t *n)
{
    return n->prev;
}

void *llist_data(const llist_node_t *n)
{
    return n->data;
}

void llist_setData(llist_node_t *n, void *data)
{
    n->data = data;
}

llist_node_t *llist_addHead(llist_t *l, void *data)
{
    llist_node_t *n = node_new(data);
    n->next = l->head;
    if (l->head)
        l->head->prev = n;
    else
        l->tail = n;
    l->head = n;
    l->l_size++;
    return n;
}

void llist_addTail(llist_t *l, void *data)
{
    llist_node_t *n = node_new(data);
    n->prev = l->tail;
    if (l->tail)
        l->tail->next = n;
    else
        l->head = n;
    l->tail = n;
    l->l_size++;
}

// The position must be a node of l, not null; llist_mergeSorted switches to llist_addTail when it
// runs past the end.
llist_node_t *llist_insertBefore(llist_t *l, llist_node_t *at, void *data)
{
    llist_node_t *n = node_new(data);
    n->next = at;
    n->prev = at->prev;
    if (at->prev)
        at->prev->next = n;
    else
        l->head = n;
    at->prev = n;
    l->l_size++;
    return n;
}

void llist_insertAfter(llist_t *l, llist_node_t *at, void *data)
{
    llist_node_t *n = node_new(data);
    n->prev = at;
    n->next = at->next;
    if (at->next)
        at->next->prev = n;
    else
        l->tail = n;
    at->next = n;
    l->l_size++;
}

// Unlinks and frees the node, so a caller walking the list must fetch the next node first. The
// data goes back to the caller.
void *llist_remove(llist_t *l, llist_node_t *n)
{
    if (n->prev)
        n->prev->next = n->next;
    else
        l->head = n->next;
    if (n->next)
        n->next->prev = n->prev;
    else
        l->tail = n->prev;
    l->l_size--;
    void *data = n->data;
    free(n);
    return data;
}

llist_t *llist_appendList(llist_t *l, llist_t *other)
{
    // Joining a list to itself would tie its tail to its own head and then free the header being
    // returned.
    assert(other != l);
    if (other->head) {
        if (l->tail) {
            l->tail->next = other->head;
            other->head->prev = l->tail;
        } else {
            l->head = other->head;
        }
        l->tail = other->tail;
        l->l_size += other->l_size;
    }
    free(other);
    return l;
}

llist_t *llist_prependList(llist_t *l, llist_t *other)
{
    assert(other != l);
    if (other->head) {
        if (l->head) {
            other->tail->next = l->head;
            l->head->prev = other->tail;
        } else {
            l->tail = other->tail;
        }
        l->head = other->head;
        l->l_size += other->l_size;
    }
    free(other);
    return l;
}

// When n is already the head, the result is an empty list and l is unchanged. Splitting five nodes
// before the third gives a front of 2 and leaves 3 in l.
llist_t *llist_splitBefore(llist_t *l, llist_node_t *n)
{
    llist_t *front = llist_new();
    if (n->prev) {
        front->head = l->head;
        front->tail = n->prev;
        front->tail->next = nullptr;
        n->prev = nullptr;
        l->head = n;
        front->l_size = chain_length(front->head);
        l->l_size -= front->l_size;
    }
    return front;
}

// The old tail must be handed to the new list before n takes its place in l.
llist_t *llist_splitAfter(llist_t *l, llist_node_t *n)
{
    llist_t *back = llist_new();
    if (n->next) {
        back->head = n->next;
        back->tail = l->tail;
        back->head->prev = nullptr;
        n->next = nullptr;
        l->tail = n;
        back->l_size = chain_length(back->head);
        l->l_size -= back->l_size;
    }
    return back;
}

int llist_forEach(const llist_t *l, void *context, llist_visitfn_t visit)
{
    return l->head ? llist_forEachFrom(l, l->head, context, visit) : 0;
}

int llist_forEachReverse(const llist_t *l, void *context, llist_visitfn_t visit)
{
    return l->tail ? llist_forEachBackFrom(l, l->tail, context, visit) : 0;
}

// The next link is read after the visit, so the callback must not remove the node being visited.
int llist_forEachFrom(const llist_t *, llist_node_t *n, void *context, llist_visitfn_t visit)
{
    for (; n; n = n->next)
        if (int r = visit(context, n->data))
            return r;
    return 0;
}

int llist_forEachBackFrom(const llist_t *, llist_node_t *n, void *context, llist_visitfn_t visit)
{
    for (; n; n = n->prev)
        if (int r = visit(context, n->data))
            return r;
    return 0;
}

// The end test follows the visit, so from equal to to visits one node. In a list A, B, C, walking
// forward from C to A visits C, then A. Both nodes must be in l, or the walk circles until a
// callback returns non-zero.
int llist_walk(const llist_t *l, llist_node_t *from, llist_node_t *to, void *context,
               llist_visitfn_t visit, unsigned flags)
{
    bool backward = flags & LLIST_WALK_BACKWARD;
    bool nodes = flags & LLIST_WALK_NODES;
    llist_node_t *n = from;
    for (;;) {
        if (int r = visit(context, nodes ? static_cast<void *>(n) : n->data))
            return r;
        if (n == to)
            return 0;
        if (backward)
            n = n->prev ? n->prev : l->tail;
        else
            n = n->next ? n->next : l->head;
    }
}

// Nodes keep their places and receive new data, so a position held across the sort may then show a
// different element.
void llist_sort(llist_t *l, vec_cmpfn_t cmp)
{
    if (l->l_size < 2)
        return;
    vec_t *v = llist_toVector(l);
    vec_sort(v, cmp);
    assert(vec_size(v) == l->l_size);
    uint32_t i = 0;
    for (llist_node_t *n = l->head; n; n = n->next)
        n->data = vec_elementAt(v, i++);
    vec_free(v);
}

void llist_mergeSorted(llist_t *l, const llist_t *other, vec_cmpfn_t cmp)
{
    if (other == l) {
        // Walking the list while inserting into it would never end.
        llist_t *copy = llist_copy(other);
        llist_mergeSorted(l, copy, cmp);
        llist_free(copy);
        return;
    }
    llist_node_t *pos = l->head;
    for (llist_node_t *o = other->head; o; o = o->next) {
        // The position never moves back, which is enough because both lists are sorted. Merging 3,
        // 4 into 1, 3, 5 stops at 5 and inserts both before it, giving 1, 3, 3, 4, 5.
        while (pos && cmp(&o->data, &pos->data) >= 0)
            pos = pos->next;
        if (pos)
            llist_insertBefore(l, pos, o->data);
        else
            llist_addTail(l, o->data);
    }
}

vec_t *llist_toVector(const llist_t *l)
{
    vec_t *v = vec_new(__FILE__, __LINE__);
    for (llist_node_t *n = l->head; n; n = n->next)
        vec_add(v, n->data);
    return v;
}
