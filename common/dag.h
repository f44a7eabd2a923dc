// Directed graph of nodes that carry a caller's data pointer, joined by arcs
// with a kind mask, an order number and flags. Despite the name it may hold
// cycles. The main service is the ordered walk: the nodes reachable from a
// start node along arcs of a kind, each after the nodes that lead to it,
// with cycles broken by depth and creation order; walks are cached per node
// until the graph changes.
//
// An arc matches a walk's mask M when (kind & M) == M; mask 0 matches all.
#pragma once
#include <cstdint>

#include "set.h"
#include "vector.h"

struct dag_node_t;

// First criterion of the arc order, called with the two arcs' targets.
typedef int (*dag_cmpfn_t)(const dag_node_t *left, const dag_node_t *right);

struct dag_t {
    vec_t *nodes;          // every node, in creation order
    uint8_t changed;       // arcs or nodes changed since the caches were made
    dag_cmpfn_t arc_cmp;
};

constexpr uint32_t DAG_ON_CYCLE = 0x8000; // flags: found on a cycle by dag_findCycles
constexpr uint32_t DAG_ON_PATH = 0x8000;  // path_flags: on the cycle search's path
constexpr uint8_t DAG_SORTED = 1;         // state: arcs are in arc order
constexpr uint8_t DAG_PROPAGATING = 2;    // state: depth propagation in progress

struct dag_node_t {
    void *data;
    vec_t *arcs;           // outgoing dag_arc_t
    uint32_t depth;
    uint32_t flags;        // DAG_ON_CYCLE; other bits are the caller's
    uint32_t in_degree;
    dag_t *graph;
    uint32_t path_flags;
    set_t *reach;          // cached answer of dag_reaches, or null
    uint32_t reach_mask;
    vec_t *order;          // cached forward walk, or null
    uint32_t order_mask;
    uint32_t order_dir;
    uint32_t serial;       // creation number, from 1, process-wide
    uint32_t pending;      // walk scratch
    uint8_t state;
};

struct dag_arc_t {
    dag_node_t *target;
    dag_node_t *source;
    uint32_t kind;
    uint32_t order;
    uint32_t flags;
};

dag_t *dag_new(dag_cmpfn_t arc_cmp);
// Frees the graph with its nodes and arcs; the data pointers stay the caller's.
void dag_free(dag_t *g);
vec_t *dag_nodes(dag_t *g);
dag_node_t *dag_addNode(dag_t *g, void *data);
// The arcs of other nodes that end at the node must be gone first.
void dag_removeNode(dag_node_t *n);
int dag_addArc(dag_node_t *source, dag_node_t *target, uint32_t order, uint32_t kind, uint32_t flags);
int dag_removeArc(dag_node_t *source, dag_node_t *target, uint32_t order, uint32_t kind);
void dag_clear(dag_t *g);
vec_t *dag_successors(dag_node_t *n, uint32_t mask);
// Direction 1: the forward order; any other value the reversed one. Every
// reachable node is listed once, cycles or not. A new vector.
vec_t *dag_walk(dag_node_t *n, int direction, uint32_t mask);
// Flags the nodes that lie on cycles reachable from n and counts the arcs
// that lie on those cycles; they are appended to out (when given) in the
// order a depth-first search from n meets them.
uint32_t dag_findCycles(dag_node_t *n, uint32_t mask, vec_t *out);
bool dag_reaches(dag_node_t *n, dag_node_t *other, uint32_t mask);

// Tests only: the serial numbers start again from 1.
void dag_reset();
