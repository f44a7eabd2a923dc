/*
 * Keeps directed graphs, cycles allowed, and answers questions about order, reachability and
 * cycles. A node owns its outgoing arcs while the target only counts them, so removing a node
 * means searching the others for arcs into it. Walks and reachability rest on one ordering routine
 * that writes depths and counters into the nodes; its result is cached on the start node. A change
 * to the arcs only marks the graph, and the next walk or reachability query then drops all its
 * caches. The cycle search works apart from this, directly on the arcs.
 */
#include "dag.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_map>
#include <vector>

#include "alert.h"
#include "alloc.h"
#include "alloc_bulk.h"
#include "ptrset.h"
#include "qvdebug.h"

namespace {

// Shared by all graphs. Serials follow the order of creation, so ties are broken the same way in
// each run, which comparing addresses would not ensure.
uint32_t serial_counter;

// A consistency check reported with the given text.
#define DAG_CHECK(cond, text) \
    do { \
        if (db_get_assert_level() && !(cond)) \
            db_assert(text, __FILE__, __LINE__); \
    } while (0)

// All bits of the mask must be present: mask 3 accepts kind 7 but not kind 1, and mask 0 accepts
// every arc.
bool matches(const dag_arc_t *a, uint32_t mask)
{
    return (a->kind & mask) == mask;
}

dag_arc_t *arc_at(const dag_node_t *n, uint32_t i)
{
    return static_cast<dag_arc_t *>(vec_elementAt(n->arcs, i));
}

// Arc order: the graph's comparison of the targets, then target serial,
// order and kind.
int arc_order(const void *l, const void *r)
{
    const dag_arc_t *left = *static_cast<dag_arc_t *const *>(l);
    const dag_arc_t *rght = *static_cast<dag_arc_t *const *>(r);
    DAG_CHECK(left->source == rght->source, "(*left.arc)->source == (*rght.arc)->source");
    int diff = 0;
    if (dag_cmpfn_t cmp = left->source->graph->arc_cmp)
        diff = cmp(left->target, rght->target);
    if (!diff && left->target->serial != rght->target->serial)
        diff = left->target->serial < rght->target->serial ? -1 : 1;
    if (!diff && left->order != rght->order)
        diff = left->order < rght->order ? -1 : 1;
    if (!diff && left->kind != rght->kind)
        diff = left->kind < rght->kind ? -1 : 1;
    // Two different arcs of one source cannot compare equal, because dag_addArc merges arcs with
    // the same target, order and kind, and serials tell targets apart.
    DAG_CHECK(diff || left == rght, "diff || *left.arc == *rght.arc");
    return diff;
}

// Node order for breaking cycles: depth, larger first; then serial, larger first.
int node_order(const void *l, const void *r)
{
    const dag_node_t *a = *static_cast<dag_node_t *const *>(l);
    const dag_node_t *b = *static_cast<dag_node_t *const *>(r);
    // Larger comes first because forward_walk takes nodes from the end of the sorted vector, where
    // the shallowest and oldest then stand.
    if (a->depth != b->depth)
        return a->depth > b->depth ? -1 : 1;
    if (a->serial != b->serial)
        return a->serial > b->serial ? -1 : 1;
    return 0;
}

// Sorts in place, once; dag_addArc and dag_removeArc clear DAG_SORTED so that the next walk sorts
// again.
void sort_arcs(dag_node_t *n)
{
    if (n->state & DAG_SORTED)
        return;
    vec_sort(n->arcs, arc_order);
    n->state |= DAG_SORTED;
}

// Drops the caches of all nodes, since one arc can change what is reachable from any node that
// leads to its source.
void drop_caches(dag_t *g)
{
    for (uint32_t i = 0; i < vec_size(g->nodes); i++) {
        dag_node_t *n = static_cast<dag_node_t *>(vec_elementAt(g->nodes, i));
        set_free(n->reach);
        n->reach = nullptr;
        vec_free(n->order);
        n->order = nullptr;
    }
    g->changed = 0;
}

// Called before a cache is read. Leaving the work until then lets a long run of arc changes cost a
// single pass over the nodes.
void drop_caches_if_changed(dag_t *g)
{
    if (g->changed)
        drop_caches(g);
}

// Reads the targets to lower their counts, so the targets must still be allocated.
void free_arcs(dag_node_t *n)
{
    for (uint32_t i = 0; i < vec_size(n->arcs); i++) {
        dag_arc_t *a = arc_at(n, i);
        if (a->target->in_degree)
            a->target->in_degree--;
        alloc_bulk_free(a, sizeof *a);
    }
    vec_clear(n->arcs);
}

// The data pointer is left alone; it remains the caller's.
void free_node(dag_node_t *n)
{
    free_arcs(n);
    vec_free(n->arcs);
    set_free(n->reach);
    vec_free(n->order);
    free(n);
}

void mix_check(const dag_node_t *a, const dag_node_t *b)
{
    if (a->graph != b->graph)
        alert_print_raw("attempt to mix DAG universes");
}

// State of one forward_walk that propagate needs. cycle_mode starts false and stays true once the
// walk has run out of nodes without open arcs.
struct walk_t {
    uint32_t mask;
    bool cycle_mode;
    ptrset_t *arcset; // arcs that cycle mode has propagated over
};

// Depth over the arc s -> t. In cycle mode a source at least as deep as
// the target pushes its depth on through every arc not yet passed, depth
// first; the frames are kept here rather than on the call stack, since a
// long cycle would nest as deep as it is long.
void propagate(walk_t *w, dag_node_t *s, dag_node_t *t)
{
    // Without cycles a node is taken after all its sources, so one step per arc gives the longest
    // path: sources at depths 1 and 3 leave the target at 4, whichever comes first.
    if (!w->cycle_mode) {
        if (s->depth >= t->depth)
            t->depth = s->depth + 1;
        return;
    }
    struct frame_t {
        dag_node_t *source, *target;
        uint32_t next_arc;
    };
    std::vector<frame_t> frames;
    auto begin = [&](dag_node_t *from, dag_node_t *to) {
        // A source already on the current path is not entered again; this stops the depth from
        // running round a cycle.
        if (from->state & DAG_PROPAGATING)
            return;
        if (from->depth < to->depth)
            return;
        from->state |= DAG_PROPAGATING;
        to->depth = from->depth + 1;
        frames.push_back({from, to, 0});
    };
    begin(s, t);
    while (!frames.empty()) {
        dag_node_t *to = frames.back().target;
        uint32_t i = frames.back().next_arc;
        if (i < vec_size(to->arcs)) {
            // The index moves on before begin is called, because begin may push a frame and
            // frames.back() is then a different one.
            frames.back().next_arc++;
            dag_arc_t *b = arc_at(to, i);
            if (ptrset_contains(w->arcset, b))
                continue;
            // Marked even if the mask rejects it. As no marked arc is followed from here again,
            // the work of one walk stays bounded by the number of arcs.
            ptrset_add(w->arcset, b);
            if (matches(b, w->mask))
                begin(to, b->target);
            continue;
        }
        frames.back().source->state &= uint8_t(~DAG_PROPAGATING);
        frames.pop_back();
    }
}

// Every node reachable from s, each after the nodes with arcs into it;
// when only cycles are left, the shallowest, oldest node is taken next.
vec_t *forward_walk(dag_node_t *s, uint32_t mask)
{
    // First pass: collects what is reachable from s and clears the counters left in those nodes by
    // earlier walks. The order of visits does not matter here.
    set_t *todo = set_new(nullptr), *seen = set_new(nullptr);
    set_add(todo, s);
    while (!set_isEmpty(todo)) {
        dag_node_t *n = static_cast<dag_node_t *>(set_first(todo));
        n->pending = 0;
        n->depth = 1;
        n->path_flags = 0;
        set_remove(todo, n);
        set_add(seen, n);
        sort_arcs(n);
        for (uint32_t i = 0; i < vec_size(n->arcs); i++) {
            dag_arc_t *a = arc_at(n, i);
            if (matches(a, mask) && !set_contains(seen, a->target))
                set_add(todo, a->target);
        }
    }
    // Counting needs a pass of its own: a node reset on its first visit after some counting would
    // lose the arcs already counted. Only arcs from reached nodes count, so sources outside the
    // walk hold nothing back.
    vec_t *reached = set_toVector(seen);
    for (uint32_t k = 0; k < vec_size(reached); k++) {
        dag_node_t *n = static_cast<dag_node_t *>(vec_elementAt(reached, k));
        for (uint32_t i = 0; i < vec_size(n->arcs); i++)
            if (matches(arc_at(n, i), mask))
                arc_at(n, i)->target->pending++;
    }
    vec_free(reached);

    walk_t w = {mask, false, ptrset_new(nullptr)};
    vec_t *stack = vec_new(), *result = vec_new(), *leftover = nullptr;
    // s goes first even if a cycle leads back to it. With arcs A to B, A to C, B to D and C to D,
    // D starts with 2 pending arcs and joins the stack only after both B and C are listed.
    vec_add(stack, s);
    for (;;) {
        if (!vec_size(stack)) {
            if (set_isEmpty(seen))
                break;
            // Nodes remain, but each waits for another. They are sorted once, by the depths
            // reached so far, and from here on depths are pushed through cycles.
            if (!leftover) {
                leftover = set_toVector(seen);
                vec_sort(leftover, node_order);
                w.cycle_mode = true;
            }
            while (vec_size(leftover) && !vec_size(stack)) {
                void *next = vec_pop(leftover);
                // The list is not updated as nodes are taken, so those listed since it was made
                // are passed over.
                if (set_contains(seen, next))
                    vec_add(stack, next);
            }
            if (!vec_size(stack))
                break;
        }
        dag_node_t *n = static_cast<dag_node_t *>(vec_pop(stack));
        // A node forced out of a cycle comes up again when its last arc is
        // consumed; it is listed once.
        if (!set_contains(seen, n))
            continue;
        set_remove(seen, n);
        vec_add(result, n);
        for (uint32_t i = 0; i < vec_size(n->arcs); i++) {
            dag_arc_t *a = arc_at(n, i);
            dag_node_t *t = a->target;
            if (!t->pending || !matches(a, mask))
                continue;
            t->pending--;
            propagate(&w, n, t);
            if (!t->pending)
                vec_add(stack, t);
        }
    }
    vec_free(leftover);
    vec_free(stack);
    ptrset_free(w.arcset);
    set_free(todo);
    set_free(seen);
    return result;
}

} // namespace

dag_t *dag_new(dag_cmpfn_t arc_cmp)
{
    dag_t *g = static_cast<dag_t *>(alloc_zeroed(sizeof *g));
    g->nodes = vec_new();
    g->arc_cmp = arc_cmp;
    return g;
}

void dag_free(dag_t *g)
{
    if (!g)
        return;
    // Clearing all arcs first matters: free_node would otherwise lower the in-degree of targets
    // that are already freed.
    dag_clear(g);
    for (uint32_t i = 0; i < vec_size(g->nodes); i++)
        free_node(static_cast<dag_node_t *>(vec_elementAt(g->nodes, i)));
    vec_free(g->nodes);
    free(g);
}

vec_t *dag_nodes(dag_t *g)
{
    return g->nodes;
}

// The graph is not marked as changed: a node without arcs alters no cached walk or reachability
// set.
dag_node_t *dag_addNode(dag_t *g, void *data)
{
    dag_node_t *n = static_cast<dag_node_t *>(alloc_zeroed(sizeof *n));
    n->data = data;
    n->arcs = vec_new();
    n->graph = g;
    n->serial = ++serial_counter;
    vec_add(g->nodes, n);
    return n;
}

void dag_removeNode(dag_node_t *n)
{
    vec_remove(n->graph->nodes, n);
    // Arcs into the node go with it: nothing may lead to a freed node. Its
    // in-degree counts them, so the search ends once all are found (at once
    // when a whole graph goes node by node in the arcs' direction).
    uint32_t left = n->in_degree;
    for (uint32_t i = 0; left && i < vec_size(n->graph->nodes); i++) {
        auto *m = static_cast<dag_node_t *>(vec_elementAt(n->graph->nodes, i));
        // Runs backwards so that removing arc k does not make the loop skip the one behind it.
        for (uint32_t k = vec_size(m->arcs); k-- > 0;) {
            dag_arc_t *a = arc_at(m, k);
            if (a->target != n)
                continue;
            vec_removeAt(m->arcs, k);
            alloc_bulk_free(a, sizeof *a);
            left--;
        }
    }
    // Cached walks and sets of other nodes may still hold n, so they have to be dropped before the
    // next query. n->graph is read here, before n is freed.
    n->graph->changed = 1;
    free_node(n);
}

int dag_addArc(dag_node_t *source, dag_node_t *target, uint32_t order, uint32_t kind, uint32_t flags)
{
    mix_check(source, target);
    for (uint32_t i = vec_size(source->arcs); i-- > 0;) {
        dag_arc_t *a = arc_at(source, i);
        // Kinds are compared whole, not merged: kinds 1 and 2 to one target stay two arcs, and
        // mask 3 matches neither. A repeated arc only gains flags, which no cache depends on.
        if (a->target == target && a->order == order && a->kind == kind) {
            a->flags |= flags;
            return 0;
        }
    }
    // Arcs are made and dropped each time a function's graph is rebuilt.
    dag_arc_t *a = static_cast<dag_arc_t *>(alloc_bulk(sizeof *a));
    a->target = target;
    a->source = source;
    a->order = order;
    a->kind = kind;
    a->flags = flags;
    vec_add(source->arcs, a);
    target->in_degree++;
    source->graph->changed = 1;
    source->state &= uint8_t(~DAG_SORTED);
    return 1;
}

// Returns 1 if the arc was found. The match is exact and dag_addArc admits no second such arc, so
// the search can stop at the first.
int dag_removeArc(dag_node_t *source, dag_node_t *target, uint32_t order, uint32_t kind)
{
    mix_check(source, target);
    for (uint32_t i = vec_size(source->arcs); i-- > 0;) {
        dag_arc_t *a = arc_at(source, i);
        if (a->target == target && a->order == order && a->kind == kind) {
            vec_removeAt(source->arcs, i);
            alloc_bulk_free(a, sizeof *a);
            if (target->in_degree)
                target->in_degree--;
            source->graph->changed = 1;
            source->state &= uint8_t(~DAG_SORTED);
            return 1;
        }
    }
    return 0;
}

// The nodes and their data stay; only the arcs go. Cached results remain in place until the next
// query sees the changed mark.
void dag_clear(dag_t *g)
{
    for (uint32_t i = 0; i < vec_size(g->nodes); i++) {
        dag_node_t *n = static_cast<dag_node_t *>(vec_elementAt(g->nodes, i));
        free_arcs(n);
        n->state = 0;
    }
    for (uint32_t i = 0; i < vec_size(g->nodes); i++)
        static_cast<dag_node_t *>(vec_elementAt(g->nodes, i))->in_degree = 0;
    g->changed = 1;
}

// Gives a new vector with one entry per matching arc, so a target reached by two arcs appears
// twice. The order is that in which the arcs now stand, which a walk alters by sorting them.
vec_t *dag_successors(dag_node_t *n, uint32_t mask)
{
    vec_t *out = vec_new();
    for (uint32_t i = 0; i < vec_size(n->arcs); i++)
        if (matches(arc_at(n, i), mask))
            vec_add(out, arc_at(n, i)->target);
    return out;
}

vec_t *dag_walk(dag_node_t *n, int direction, uint32_t mask)
{
    drop_caches_if_changed(n->graph);
    // One walk is kept per node, so asking with another mask or direction replaces it. It is
    // stored in forward order for both directions.
    if (!n->order || n->order_mask != mask || n->order_dir != uint32_t(direction)) {
        vec_free(n->order);
        n->order = forward_walk(n, mask);
        n->order_mask = mask;
        n->order_dir = uint32_t(direction);
    }
    // Callers get a copy that they own; the cached vector stays with the node. Any direction other
    // than 1 gives the reversed order.
    if (direction == 1)
        return vec_copy(n->order);
    uint32_t size = vec_size(n->order);
    vec_t *out = vec_newSized(size);
    for (uint32_t i = size; i-- > 0;)
        vec_add(out, vec_elementAt(n->order, i));
    return out;
}

// Strongly connected components of the part reachable from n (Tarjan's
// method, without recursion): a component lies on a cycle when it has two
// nodes or more, or an arc from its node to itself.
uint32_t dag_findCycles(dag_node_t *n, uint32_t mask, vec_t *out)
{
    // index is the order of the first visit, and low the smallest index of a stacked node found to
    // be reachable. component stays -1 until the component is complete.
    struct info_t {
        uint32_t index, low;
        bool on_stack;
        int component;
    };
    struct frame_t {
        dag_node_t *node;
        uint32_t next_arc;
    };
    std::unordered_map<dag_node_t *, info_t> info;
    std::vector<dag_node_t *> stack, preorder;
    std::vector<frame_t> calls;
    std::vector<bool> cyclic;
    uint32_t next_index = 0;
    auto enter = [&](dag_node_t *v) {
        info[v] = {next_index, next_index, true, -1};
        next_index++;
        stack.push_back(v);
        preorder.push_back(v);
        calls.push_back({v, 0});
    };
    enter(n);
    while (!calls.empty()) {
        dag_node_t *v = calls.back().node;
        uint32_t i = calls.back().next_arc;
        if (i < vec_size(v->arcs)) {
            calls.back().next_arc++;
            dag_arc_t *a = arc_at(v, i);
            if (!matches(a, mask))
                continue;
            // An unvisited target is entered next. A visited one lowers low only while it is on
            // the stack; off it, its component is complete and cannot lead back to v.
            auto it = info.find(a->target);
            if (it == info.end())
                enter(a->target);
            else if (it->second.on_stack)
                info[v].low = std::min(info[v].low, it->second.index);
            continue;
        }
        calls.pop_back();
        info_t &vi = info[v];
        // The finished node hands its low to the node it was entered from. If it heads a component
        // of its own, its low is its index, which is above the parent's, and nothing changes.
        if (!calls.empty()) {
            info_t &pi = info[calls.back().node];
            pi.low = std::min(pi.low, vi.low);
        }
        // Only the first visited node of a component keeps low equal to index. With arcs a to b, b
        // to c and c to b the indices are 0, 1 and 2; c gets low 1, so b closes a component of two
        // and a one of its own.
        if (vi.low != vi.index)
            continue;
        int component = int(cyclic.size());
        size_t members = 0;
        dag_node_t *w;
        do {
            w = stack.back();
            stack.pop_back();
            info[w].on_stack = false;
            info[w].component = component;
            members++;
        } while (w != v);
        cyclic.push_back(members > 1);
    }
    // A lone node is on a cycle through an arc to itself.
    for (dag_node_t *v : preorder)
        for (uint32_t i = 0; i < vec_size(v->arcs); i++)
            if (arc_at(v, i)->target == v && matches(arc_at(v, i), mask))
                cyclic[size_t(info[v].component)] = true;

    uint32_t count = 0;
    for (dag_node_t *v : preorder) {
        int c = info[v].component;
        if (!cyclic[size_t(c)])
            continue;
        // The mark is only set in this function; marks from an earlier call are not cleared first.
        v->flags |= DAG_ON_CYCLE;
        for (uint32_t i = 0; i < vec_size(v->arcs); i++) {
            dag_arc_t *a = arc_at(v, i);
            // Both ends must lie in the same component: an arc from one cycle into another is on
            // neither. In the example above b to c and c to b are counted, a to b is not.
            if (matches(a, mask) && info[a->target].component == c) {
                count++;
                if (out)
                    vec_add(out, a);
            }
        }
    }
    return count;
}

bool dag_reaches(dag_node_t *n, dag_node_t *other, uint32_t mask)
{
    dag_t *g = n->graph;
    drop_caches_if_changed(g);
    // The walk includes its start, so a node always reaches itself.
    if (n->reach && n->reach_mask == mask)
        return set_contains(n->reach, other);
    set_free(n->reach);
    n->reach = nullptr;
    // A fresh computation resets every node of the graph, not just the reachable ones, and clears
    // DAG_ON_CYCLE. Marks from dag_findCycles have to be read before this.
    for (uint32_t i = 0; i < vec_size(g->nodes); i++) {
        dag_node_t *v = static_cast<dag_node_t *>(vec_elementAt(g->nodes, i));
        v->flags &= ~DAG_ON_CYCLE;
        v->depth = 1;
        v->path_flags = 0;
        v->pending = 0;
    }
    vec_t *walk = forward_walk(n, mask);
    n->reach = set_new(nullptr);
    for (uint32_t i = 0; i < vec_size(walk); i++)
        set_add(n->reach, vec_elementAt(walk, i));
    n->reach_mask = mask;
    vec_free(walk);
    return set_contains(n->reach, other);
}

// Serials start at 1 again. Within one graph they must stay distinct, as arc_order and node_order
// settle ties by them, so call this between graphs and not while one is being built.
void dag_reset()
{
    serial_counter = 0;
}
