/*
 * Exercises a directed graph library through its C interface: arcs and nodes coming and going,
 * ordered walks, reachability and cycle search. In the small tests a node's data pointer holds a
 * letter code rather than an address, so a walk can be checked as a plain string such as "ACBD".
 * Such a test builds the graph from strings, calls the library and turns the returned vector back
 * into letters, which also frees it. The letter map holds bare pointers, so a test that removes a
 * node has to erase its letter as well. The random, diamond and ring graphs keep their own
 * pointers instead.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "dag.h"

namespace {

class Dag : public testing::Test {
protected:
    dag_t *g = dag_new(nullptr);
    std::map<std::string, dag_node_t *> nodes;

    void TearDown() override
    {
        dag_free(g);
        dag_reset();
    }
    // Nodes named by the letters of names, made in that order.
    void make(const std::string &names)
    {
        for (char c : names)
            nodes[std::string(1, c)] = dag_addNode(g, reinterpret_cast<void *>(uintptr_t(c)));
    }
    // Arcs "AB AC" of kind 1.
    void arcs(const std::string &pairs, uint32_t kind = 1)
    {
        // A pair takes two letters and a separator, hence the step of 3. "AB AC" has 5 characters,
        // so i is 0 and 3, and the last pair needs no blank after it. An empty string makes no
        // arc.
        for (size_t i = 0; i + 1 < pairs.size(); i += 3)
            dag_addArc(n(pairs[i]), n(pairs[i + 1]), 0, kind, 0);
    }
    // at() throws for a letter that was never made or was erased, so a mistyped arc string fails
    // the test instead of passing a null node on.
    dag_node_t *n(char c) { return nodes.at(std::string(1, c)); }
    // Takes over v and frees it, so the vector must not be used after the call. Only fits nodes
    // whose data holds a character code.
    static std::string names(vec_t *v)
    {
        std::string s;
        for (uint32_t i = 0; i < vec_size(v); i++)
            s += char(uintptr_t(static_cast<dag_node_t *>(vec_elementAt(v, i))->data));
        vec_free(v);
        return s;
    }
    std::string walk(char from, int direction = 1, uint32_t mask = 1)
    {
        return names(dag_walk(n(from), direction, mask));
    }
};

TEST_F(Dag, EqualArcsAreKeptOnceWithFlagsOred)
{
    make("AB");
    // The return value tells a new arc (1) from one merged into an equal arc (0). Flags play no
    // part in equality: 0x10 and 0x02 end up as 0x12 on one arc. The third call differs in its
    // third argument, 4 instead of 3, and so makes a second arc.
    EXPECT_EQ(dag_addArc(n('A'), n('B'), 3, 1, 0x10), 1);
    EXPECT_EQ(dag_addArc(n('A'), n('B'), 3, 1, 0x02), 0);
    EXPECT_EQ(dag_addArc(n('A'), n('B'), 4, 1, 0), 1);
    ASSERT_EQ(vec_size(n('A')->arcs), 2u);
    auto *arc = static_cast<dag_arc_t *>(vec_elementAt(n('A')->arcs, 0));
    EXPECT_EQ(arc->flags, 0x12u);
    EXPECT_EQ(arc->source, n('A'));
    // in_degree counts arcs, not distinct sources: both come from A. The failed second removal
    // below must leave it at 1.
    EXPECT_EQ(n('B')->in_degree, 2u);
    EXPECT_EQ(dag_removeArc(n('A'), n('B'), 3, 1), 1);
    EXPECT_EQ(dag_removeArc(n('A'), n('B'), 3, 1), 0);
    EXPECT_EQ(n('B')->in_degree, 1u);
    EXPECT_EQ(n('A')->serial, 1u);
    EXPECT_EQ(n('B')->serial, 2u);
}

TEST_F(Dag, WalkListsEveryNodeAfterThoseLeadingToIt)
{
    make("ABCD");
    arcs("AB AC BD CD");
    // "ABCD" would also respect the arcs, but the exact order is fixed here. Direction 2 gives the
    // same list reversed. Mask 2 shares no bit with kind 1, so A stands alone, while mask 0
    // follows these arcs just as mask 1 does.
    EXPECT_EQ(walk('A'), "ACBD");
    EXPECT_EQ(walk('A', 2), "DBCA");
    EXPECT_EQ(walk('B'), "BD");
    EXPECT_EQ(walk('A', 1, 2), "A");
    EXPECT_EQ(walk('A', 1, 0), "ACBD");
}

TEST_F(Dag, ArcComparisonOrdersTheWalk)
{
    // The ordering is given when a graph is made, so the fixture's graph has to be replaced. This
    // must come before make(), or the map would point at freed nodes.
    dag_free(g);
    // Later letters first.
    g = dag_new([](const dag_node_t *l, const dag_node_t *r) {
        // For l = B and r = C this gives 67 - 66 = 1, placing C ahead of B among the arcs of A.
        // The walk then lists B before C, the opposite of the default order above.
        return int(uintptr_t(r->data)) - int(uintptr_t(l->data));
    });
    make("ABCD");
    arcs("AB AC BD CD");
    EXPECT_EQ(walk('A'), "ABCD");
}

TEST_F(Dag, CyclesAreBrokenAtTheShallowestOldestNode)
{
    make("ABCD");
    arcs("AB BC CB CD");
    // B and C lead to each other, so one arc has to be ignored. Only B to C is out of order in
    // "ACDB"; A to B, C to B and C to D still hold.
    EXPECT_EQ(walk('A'), "ACDB");
    make("E");
    arcs("EE");
    EXPECT_EQ(walk('E'), "E");
}

TEST_F(Dag, RandomGraphsListEachReachableNodeOnceInDependencyOrder)
{
    // The fixed seed makes a failing round repeatable.
    std::mt19937 gen(7);
    for (int round = 0; round < 50; round++) {
        dag_free(g);
        g = dag_new(nullptr);
        std::vector<dag_node_t *> all;
        for (int i = 0; i < 30; i++)
            all.push_back(dag_addNode(g, reinterpret_cast<void *>(uintptr_t(i + 1))));
        // Even rounds accept only arcs from a lower to a higher index, which cannot form a cycle.
        // Odd rounds also take backward arcs and loops.
        bool acyclic = round % 2 == 0;
        for (int k = 0; k < 60; k++) {
            size_t a = gen() % all.size(), b = gen() % all.size();
            if (acyclic && a >= b)
                continue;
            dag_addArc(all[a], all[b], 0, 1, 0);
        }
        vec_t *order = dag_walk(all[0], 1, 1);
        std::map<dag_node_t *, uint32_t> position;
        // emplace reports false for a node already in the map, which catches one listed twice.
        for (uint32_t i = 0; i < vec_size(order); i++)
            EXPECT_TRUE(position.emplace(static_cast<dag_node_t *>(vec_elementAt(order, i)), i).second);
        for (dag_node_t *v : all)
            EXPECT_EQ(position.count(v) == 1, dag_reaches(all[0], v, 1)) << round;
        // A graph with cycles may have no such order, so only the even rounds are checked.
        // position.at() also throws if an arc's target is absent from the walk.
        if (acyclic) {
            for (auto [v, at] : position)
                for (uint32_t i = 0; i < vec_size(v->arcs); i++)
                    EXPECT_LT(at, position.at(static_cast<dag_arc_t *>(vec_elementAt(v->arcs, i))->target));
        }
        vec_free(order);
    }
}

TEST_F(Dag, WalksAreCachedUntilTheGraphChanges)
{
    make("ABC");
    arcs("AB");
    EXPECT_EQ(walk('A'), "AB");
    // walk() frees the vector it was handed, so the cached one has to outlive that. The same
    // pointer after the second walk shows that the cache was not replaced.
    vec_t *cached = n('A')->order;
    EXPECT_EQ(walk('A'), "AB");
    EXPECT_EQ(n('A')->order, cached);
    // The new arc leaves B, not A, yet the order cached at A has to be dropped too.
    arcs("BC");
    EXPECT_EQ(walk('A'), "ABC");
    // Clearing removes the arcs and keeps the nodes, so the pointers in the map stay usable.
    dag_clear(g);
    EXPECT_EQ(walk('A'), "A");
    EXPECT_EQ(n('C')->in_degree, 0u);
}

TEST_F(Dag, Reaches)
{
    make("ABC");
    arcs("AB");
    // A node reaches itself even without an arc.
    EXPECT_TRUE(dag_reaches(n('A'), n('A'), 1));
    EXPECT_TRUE(dag_reaches(n('A'), n('B'), 1));
    EXPECT_FALSE(dag_reaches(n('A'), n('C'), 1));
    arcs("BC");
    EXPECT_TRUE(dag_reaches(n('A'), n('C'), 1));
    EXPECT_FALSE(dag_reaches(n('A'), n('C'), 2));
    EXPECT_FALSE(dag_reaches(n('C'), n('A'), 1));
}

TEST_F(Dag, FindCycles)
{
    make("ABCDEFG");
    arcs("AB BC CA");
    vec_t *out = vec_new();
    EXPECT_EQ(dag_findCycles(n('A'), 1, out), 3u);
    ASSERT_EQ(vec_size(out), 3u);
    std::string found;
    for (uint32_t i = 0; i < 3; i++) {
        auto *a = static_cast<dag_arc_t *>(vec_elementAt(out, i));
        found += char(uintptr_t(a->source->data));
        found += char(uintptr_t(a->target->data));
        found += ' ';
    }
    EXPECT_EQ(found, "AB BC CA ");
    vec_free(out);
    for (char c : std::string("ABC"))
        EXPECT_EQ(n(c)->flags & DAG_ON_CYCLE, DAG_ON_CYCLE) << c;

    // Two cycles joined by an arc that lies on neither; a loop on one node.
    arcs("CD DE ED EF FF FG");
    // The six are AB, BC, CA, DE, ED and the loop FF. CD, EF and FG lie on no cycle and are not
    // counted. With a null vector the arcs are only counted.
    EXPECT_EQ(dag_findCycles(n('A'), 1, nullptr), 6u);
    for (char c : std::string("DEF"))
        EXPECT_EQ(n(c)->flags & DAG_ON_CYCLE, DAG_ON_CYCLE) << c;
    EXPECT_EQ(n('G')->flags & DAG_ON_CYCLE, 0u);
    EXPECT_EQ(dag_findCycles(n('G'), 1, nullptr), 0u);
    EXPECT_EQ(dag_findCycles(n('A'), 2, nullptr), 0u);
}

TEST_F(Dag, CycleSearchDoesNotFollowEveryPath)
{
    // 60 diamonds in a row: 2^60 paths from the first node to the last.
    dag_node_t *top = dag_addNode(g, nullptr), *first = top;
    for (int i = 0; i < 60; i++) {
        dag_node_t *l = dag_addNode(g, nullptr), *r = dag_addNode(g, nullptr), *bottom = dag_addNode(g, nullptr);
        dag_addArc(top, l, 0, 1, 0);
        dag_addArc(top, r, 0, 1, 0);
        dag_addArc(l, bottom, 0, 1, 0);
        dag_addArc(r, bottom, 0, 1, 0);
        top = bottom;
    }
    dag_addArc(top, first, 0, 1, 0);
    // 60 diamonds of 4 arcs make 240, and the arc back to the first node is the 241st and puts all
    // of them on a cycle.
    EXPECT_EQ(dag_findCycles(first, 1, nullptr), 241u);
}

TEST_F(Dag, LongCyclesNeedNoDeepRecursion)
{
    std::vector<dag_node_t *> ring;
    for (int i = 0; i < 200000; i++)
        ring.push_back(dag_addNode(g, nullptr));
    for (size_t i = 0; i < ring.size(); i++)
        dag_addArc(ring[i], ring[(i + 1) % ring.size()], 0, 1, 0);
    // Walked from a node on a second way into the ring, the walk breaks the
    // ring in cycle mode, pushing depths once round it.
    dag_node_t *entry = dag_addNode(g, nullptr);
    dag_addArc(entry, ring[1000], 0, 1, 0);
    dag_addArc(ring[5], entry, 0, 1, 0);
    vec_t *order = dag_walk(entry, 1, 1);
    EXPECT_EQ(vec_size(order), ring.size() + 1);
    vec_free(order);
    // Both extra arcs count, as entry leads to node 1000, round to node 5 and back to entry.
    EXPECT_EQ(dag_findCycles(ring[0], 1, nullptr), ring.size() + 2);
}

TEST_F(Dag, NodesAndSuccessors)
{
    make("ABC");
    dag_addArc(n('A'), n('B'), 0, 3, 0);
    dag_addArc(n('A'), n('C'), 0, 1, 0);
    EXPECT_EQ(names(dag_successors(n('A'), 1)), "BC");
    // Kind 3 has bits 1 and 2 set, so the arc to B answers to either mask; the arc to C has only
    // bit 1.
    EXPECT_EQ(names(dag_successors(n('A'), 2)), "B");
    dag_removeArc(n('A'), n('C'), 0, 1);
    dag_removeNode(n('C'));
    nodes.erase("C");
    EXPECT_EQ(vec_size(dag_nodes(g)), 2u);
    EXPECT_EQ(walk('A', 1, 0), "AB");
    // A removed node takes the arcs into it along, whichever goes first.
    dag_addArc(n('B'), n('A'), 0, 1, 0);
    dag_removeNode(n('A'));
    nodes.erase("A");
    EXPECT_EQ(names(dag_successors(n('B'), 1)), "");
    dag_removeNode(n('B'));
    nodes.erase("B");
}

// Arcs into a removed node go from nodes on both sides of it, two of them
// from one node, after other arcs came and went; the rest stay.
TEST_F(Dag, RemovedNodeTakesEveryArcIntoIt)
{
    make("ABCDE");
    arcs("AC BD DC DA EC CE");
    // The 7 keeps this arc apart from the D to C arc made above, so D has two arcs into C.
    dag_addArc(n('D'), n('C'), 7, 1, 0);
    dag_removeArc(n('E'), n('C'), 0, 1);
    dag_addArc(n('E'), n('C'), 0, 1, 0);
    dag_removeNode(n('C'));
    nodes.erase("C");
    EXPECT_EQ(names(dag_successors(n('A'), 1)), "");
    EXPECT_EQ(names(dag_successors(n('B'), 1)), "D");
    EXPECT_EQ(names(dag_successors(n('D'), 1)), "A");
    EXPECT_EQ(names(dag_successors(n('E'), 1)), "");
    EXPECT_EQ(n('A')->in_degree, 1u);
    // The whole graph node by node, first to last.
    for (char c : std::string("ABDE")) {
        dag_removeNode(n(c));
        nodes.erase(std::string(1, c));
    }
    EXPECT_EQ(vec_size(dag_nodes(g)), 0u);
}

TEST_F(Dag, ArcsBetweenGraphsAreReportedAndMade)
{
    make("A");
    dag_t *other = dag_new(nullptr);
    dag_node_t *b = dag_addNode(other, nullptr);
    testing::internal::CaptureStderr();
    EXPECT_EQ(dag_addArc(n('A'), b, 0, 1, 0), 1);
    // The raw print ends its line.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "attempt to mix DAG universes\n");
    EXPECT_EQ(b->in_degree, 1u);
    // The arc from A points at a node of the other graph. It is dropped while that node still
    // exists, since TearDown frees g only after other is gone.
    dag_clear(g);
    dag_free(other);
}

} // namespace
