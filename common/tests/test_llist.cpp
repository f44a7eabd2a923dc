/*
 * Checks the doubly linked list of llist.h: inserting, splicing, splitting, walking, sorting,
 * merging and copying. Items are plain numbers carried in the data pointers, so no test has to own
 * what a list holds. Most results go through items(), which reads the list in both directions and
 * so checks the links and the size along with the contents. Walks call record(), which notes each
 * visit and can ask for an early stop.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "llist.h"
#include "test_values.h"

namespace {

llist_t *make(std::initializer_list<uintptr_t> items)
{
    llist_t *l = llist_new();
    for (uintptr_t i : items)
        llist_addTail(l, P(i));
    return l;
}

// The data forwards and backwards, checking the links and the size agree.
std::vector<uintptr_t> items(const llist_t *l)
{
    std::vector<uintptr_t> fwd, back;
    for (llist_node_t *n = llist_head(l); n; n = llist_next(n))
        fwd.push_back(reinterpret_cast<uintptr_t>(llist_data(n)));
    // Walking from the tail and inserting in front restores forward order, so a wrong prev link or
    // tail makes the two vectors differ.
    for (llist_node_t *n = llist_tail(l); n; n = llist_prev(n))
        back.insert(back.begin(), reinterpret_cast<uintptr_t>(llist_data(n)));
    EXPECT_EQ(fwd, back);
    EXPECT_EQ(fwd.size(), llist_size(l));
    EXPECT_EQ(llist_isEmpty(l), fwd.empty());
    return fwd;
}

// Counts from 0, so 0 is the head. The index must lie within the list, as the loop does not look
// for its end.
llist_node_t *nth(const llist_t *l, int i)
{
    llist_node_t *n = llist_head(l);
    while (i-- > 0)
        n = llist_next(n);
    return n;
}

using Items = std::vector<uintptr_t>;

struct Visits {
    std::vector<uintptr_t> seen;
    int stop_at = 0;   // visit number that returns stop_with
    int stop_with = 0;
};

// The item is noted before the count is compared, so the visit that stops a walk is part of seen.
// The count is at least 1 by then, so the default stop_at of 0 lets the walk run to its end.
int record(void *ctx, void *item)
{
    auto *v = static_cast<Visits *>(ctx);
    v->seen.push_back(reinterpret_cast<uintptr_t>(item));
    return static_cast<int>(v->seen.size()) == v->stop_at ? v->stop_with : 0;
}

TEST(LlistTest, InsertAndRemoveKeepEnds)
{
    llist_t *l = llist_new();
    EXPECT_EQ(llist_head(l), nullptr);
    llist_node_t *b = llist_addHead(l, P(2));
    llist_node_t *a = llist_insertBefore(l, b, P(1));
    EXPECT_EQ(llist_head(l), a);
    llist_insertAfter(l, b, P(4));
    // The second insert after the same node lands between it and the first one, so 4 and then 3
    // gives 2, 3, 4.
    llist_insertAfter(l, b, P(3));
    EXPECT_EQ(items(l), (Items{1, 2, 3, 4}));
    EXPECT_EQ(llist_data(llist_tail(l)), P(4));
    EXPECT_EQ(llist_remove(l, llist_tail(l)), P(4));
    EXPECT_EQ(llist_remove(l, llist_head(l)), P(1));
    llist_setData(b, P(9));
    EXPECT_EQ(items(l), (Items{9, 3}));
    llist_clear(l);
    EXPECT_EQ(items(l), Items{});
    llist_node_t *only = llist_addHead(l, P(5));
    // Removing the only node must reset both the head and the tail.
    EXPECT_EQ(llist_remove(l, only), P(5));
    EXPECT_EQ(llist_head(l), nullptr);
    EXPECT_EQ(llist_tail(l), nullptr);
    llist_free(l);
}

TEST(LlistTest, Splicing)
{
    struct {
        Items a, b;
        bool append;
        Items want;
    } cases[] = {
        {{1, 2}, {}, true, {1, 2}},   {{}, {3}, true, {3}},      {{1, 2}, {3, 4}, true, {1, 2, 3, 4}},
        {{1, 2}, {}, false, {1, 2}},  {{}, {3}, false, {3}},     {{1, 2}, {3, 4}, false, {3, 4, 1, 2}},
    };
    for (const auto &c : cases) {
        llist_t *a = llist_new(), *b = llist_new();
        for (uintptr_t i : c.a)
            llist_addTail(a, P(i));
        for (uintptr_t i : c.b)
            llist_addTail(b, P(i));
        // The call returns a, which takes over the items of b. Only a is freed afterwards; b is
        // used up by the call.
        EXPECT_EQ(c.append ? llist_appendList(a, b) : llist_prependList(a, b), a);
        EXPECT_EQ(items(a), c.want);
        // Splicing into an empty list, or in front of one, must leave the right tail as well.
        EXPECT_EQ(llist_data(llist_tail(a)), P(c.want.back()));
        llist_free(a);
    }
}

TEST(LlistTest, Splitting)
{
    llist_t *l = make({1, 2, 3, 4});
    // The returned list gets the nodes in front of the given one, and l keeps that node and the
    // rest. llist_splitAfter returns the nodes behind it instead.
    llist_t *front = llist_splitBefore(l, nth(l, 2));
    EXPECT_EQ(items(front), (Items{1, 2}));
    EXPECT_EQ(items(l), (Items{3, 4}));
    // Splitting at the very end gives an empty list, not null, and it has to be freed like the
    // others.
    llist_t *none = llist_splitAfter(l, llist_tail(l));
    EXPECT_EQ(items(none), Items{});
    EXPECT_EQ(items(l), (Items{3, 4}));
    llist_t *none2 = llist_splitBefore(l, llist_head(l));
    EXPECT_EQ(items(none2), Items{});
    llist_t *back = llist_splitAfter(front, llist_head(front));
    EXPECT_EQ(items(front), Items{1});
    EXPECT_EQ(items(back), Items{2});
    for (llist_t *x : {l, front, none, none2, back})
        llist_free(x);
}

TEST(LlistTest, Walks)
{
    llist_t *l = make({1, 2, 3, 4}); // a, b, c, d
    // A walk runs from one node to the other inclusive and wraps at the ends: from index 2 to 0 it
    // sees 3, 4, 1, and backwards from 1 to 2 it sees 2, 1, 4, 3. Equal ends mean one visit.
    struct {
        int from, to;
        unsigned flags;
        int stop_at;
        int result;
        Items seen;
    } cases[] = {
        {2, 0, 0, 0, 0, {3, 4, 1}},
        {1, 2, LLIST_WALK_BACKWARD, 0, 0, {2, 1, 4, 3}},
        {0, 3, 0, 2, 5, {1, 2}},
        {1, 1, 0, 0, 0, {2}},
    };
    for (const auto &c : cases) {
        Visits v;
        v.stop_at = c.stop_at;
        v.stop_with = 5;
        EXPECT_EQ(llist_walk(l, nth(l, c.from), nth(l, c.to), &v, record, c.flags), c.result);
        EXPECT_EQ(v.seen, c.seen);
    }
    Visits nodes;
    // With this flag the callback gets the nodes themselves, not their data.
    llist_walk(l, nth(l, 3), nth(l, 0), &nodes, record, LLIST_WALK_NODES);
    EXPECT_EQ(nodes.seen, (Items{reinterpret_cast<uintptr_t>(nth(l, 3)), reinterpret_cast<uintptr_t>(nth(l, 0))}));

    Visits all, rev, from, back;
    EXPECT_EQ(llist_forEach(l, &all, record), 0);
    EXPECT_EQ(llist_forEachReverse(l, &rev, record), 0);
    // Unlike llist_walk with two nodes, these stop at the end of the list and do not wrap.
    llist_forEachFrom(l, nth(l, 2), &from, record);
    llist_forEachBackFrom(l, nth(l, 1), &back, record);
    EXPECT_EQ(all.seen, (Items{1, 2, 3, 4}));
    EXPECT_EQ(rev.seen, (Items{4, 3, 2, 1}));
    EXPECT_EQ(from.seen, (Items{3, 4}));
    EXPECT_EQ(back.seen, (Items{2, 1}));
    Visits stop;
    stop.stop_at = 3;
    stop.stop_with = -1;
    // Any callback result other than 0 ends the walk and is returned; here -1 comes on the third
    // of four visits.
    EXPECT_EQ(llist_forEach(l, &stop, record), -1);
    EXPECT_EQ(stop.seen.size(), 3u);

    llist_t *empty = llist_new();
    Visits none;
    EXPECT_EQ(llist_forEach(empty, &none, record), 0);
    EXPECT_EQ(llist_forEachReverse(empty, &none, record), 0);
    EXPECT_TRUE(none.seen.empty());
    llist_free(empty);
    llist_free(l);
}

// Items compare by their number; the tag in the high bits tells equal ones apart.
int by_number(const void *a, const void *b)
{
    // As with qsort, the arguments point at the slots that hold the items, hence the dereference.
    // The mask drops the tag, so 0x10003 and 3 compare equal.
    uintptr_t x = *static_cast<const uintptr_t *>(a) & 0xFFFF, y = *static_cast<const uintptr_t *>(b) & 0xFFFF;
    return x < y ? -1 : x > y ? 1 : 0;
}

TEST(LlistTest, SortMovesDataNotNodes)
{
    llist_t *l = make({3, 1, 2});
    llist_node_t *first = llist_head(l);
    llist_sort(l, by_number);
    EXPECT_EQ(items(l), (Items{1, 2, 3}));
    // The first node is still the head but now holds 1 instead of 3, so a node pointer kept across
    // a sort sees different data.
    EXPECT_EQ(llist_head(l), first);
    llist_t *one = make({7});
    llist_sort(one, by_number);
    EXPECT_EQ(items(one), Items{7});
    llist_free(l);
    llist_free(one);
}

TEST(LlistTest, MergeSortedPutsEqualsAfter)
{
    const uintptr_t tagged3 = 0x10000 | 3;
    llist_t *l = make({1, 3, 5});
    llist_t *other = make({2, tagged3, 6});
    llist_mergeSorted(l, other, by_number);
    EXPECT_EQ(items(l), (Items{1, 2, 3, tagged3, 5, 6}));
    EXPECT_EQ(items(other), (Items{2, tagged3, 6}));
    llist_t *empty = llist_new();
    llist_mergeSorted(empty, other, by_number);
    EXPECT_EQ(items(empty), (Items{2, tagged3, 6}));
    // Merging a list with itself must not chase the nodes it is adding; each item ends up there
    // twice.
    llist_mergeSorted(other, other, by_number);
    EXPECT_EQ(items(other), (Items{2, 2, tagged3, tagged3, 6, 6}));
    for (llist_t *x : {l, other, empty})
        llist_free(x);
}

TEST(LlistTest, CopyAndVector)
{
    llist_t *l = make({4, 5});
    llist_t *c = llist_copy(l);
    // The original is freed before the copy is read, so the copy needs nodes of its own.
    llist_free(l);
    EXPECT_EQ(items(c), (Items{4, 5}));
    vec_t *v = llist_toVector(c);
    ASSERT_EQ(vec_size(v), 2u);
    EXPECT_EQ(vec_elementAt(v, 1), P(5));
    vec_free(v);
    llist_free(c);
}

} // namespace
