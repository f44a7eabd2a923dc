/*
 * Checks vec_t through its functions and, where those do not show enough, through its fields data,
 * capacity, iterator and debug. Elements are addresses inside one static array, so contents can be
 * written as small indices: make builds a vector from them, elements reads one back and items_of
 * gives the list to compare with. Tests on the fixture may leave tracking switched on, because
 * vec_reset runs after each of them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "trace_capture.h"
#include "vector.h"

namespace {

// Distinct element pointers for the tests.
char items[64];
// Valid for 0 to 63. All addresses lie in one array, so a higher index is also a higher address,
// which the sort test relies on.
void *item(int i)
{
    return &items[i];
}

// Reads by index and so leaves any open iteration of the vector untouched.
std::vector<void *> elements(const vec_t *v)
{
    std::vector<void *> out;
    for (uint32_t i = 0; i < vec_size(v); i++)
        out.push_back(vec_elementAt(v, i));
    return out;
}

// The caller frees the vector. It starts unsized, so its capacity follows the default growth.
vec_t *make(std::initializer_list<int> ids)
{
    vec_t *v = vec_new();
    for (int i : ids)
        vec_add(v, item(i));
    return v;
}

std::vector<void *> items_of(std::initializer_list<int> ids)
{
    std::vector<void *> out;
    for (int i : ids)
        out.push_back(item(i));
    return out;
}

class Vector : public testing::Test {
protected:
    // Without this, tracking left on by one test would reach the next, and NoReportWithoutTracking
    // could find a list to print.
    void TearDown() override { vec_reset(); }
};

TEST_F(Vector, GrowthDoublesFromInitialCapacity)
{
    vec_t *v = vec_new();
    EXPECT_EQ(vec_size(v), 0u);
    // Storage comes with the first element, not with the vector.
    EXPECT_EQ(v->data, nullptr);
    std::vector<uint32_t> capacities;
    for (int i = 0; i < 21; i++) {
        // The result is the index of the new element.
        EXPECT_EQ(vec_add(v, item(i)), uint32_t(i));
        capacities.push_back(v->capacity);
    }
    // The first ten adds fit in 10 slots; the eleventh (index 10) doubles them to 20, and the
    // twenty-first (index 20) to 40.
    EXPECT_EQ(capacities[0], 10u);
    EXPECT_EQ(capacities[9], 10u);
    EXPECT_EQ(capacities[10], 20u);
    EXPECT_EQ(capacities[20], 40u);
    vec_free(v);

    v = vec_newSized(3);
    for (int i = 0; i < 4; i++)
        vec_add(v, item(i));
    // A sized vector doubles from its own start: the fourth element takes 3 to 6.
    EXPECT_EQ(v->capacity, 6u);
    vec_free(v);
}

TEST_F(Vector, SetAtPastTheEndFillsWithNull)
{
    vec_t *v = vec_new();
    // Index 25 needs 26 slots, so the capacity is 40, the first of 10, 20, 40 that is large
    // enough.
    vec_setAt(v, item(1), 25);
    EXPECT_EQ(v->capacity, 40u);
    EXPECT_EQ(vec_size(v), 26u);
    for (uint32_t i = 0; i < 25; i++)
        ASSERT_EQ(vec_elementAt(v, i), nullptr) << i;
    EXPECT_EQ(vec_elementAt(v, 25), item(1));
    vec_free(v);
}

TEST_F(Vector, SetAtAfterClearDoesNotRevealOldElements)
{
    vec_t *v = make({1, 2, 3, 4, 5});
    vec_clear(v);
    // Slots 0 to 2 held items 1 to 3 before the clear. Growing the size over them again must null
    // them first.
    vec_setAt(v, item(9), 3);
    EXPECT_EQ(elements(v), std::vector<void *>({nullptr, nullptr, nullptr, item(9)}));
    vec_free(v);
}

TEST_F(Vector, ReadsPastTheEnd)
{
    vec_t *v = make({0, 1, 2});
    // Index 3 equals the size, which makes it the first invalid one.
    EXPECT_EQ(vec_elementAt(v, 3), nullptr);
    // Not found is the largest uint32_t, since 0 is a real index.
    EXPECT_EQ(vec_indexOf(v, item(7)), 0xFFFFFFFFu);
    EXPECT_FALSE(vec_contains(v, item(7)));
    EXPECT_TRUE(vec_contains(v, item(2)));
    EXPECT_EQ(vec_removeAt(v, 3), 0);
    EXPECT_EQ(elements(v), items_of({0, 1, 2}));
    EXPECT_EQ(vec_size(nullptr), 0u);
    vec_free(v);

    v = vec_new();
    EXPECT_EQ(vec_remove(v, item(1)), 0);
    EXPECT_EQ(vec_top(v), nullptr);
    EXPECT_EQ(vec_pop(v), nullptr);
    // With nothing to compare, a null comparison function is accepted.
    vec_sort(v, nullptr);
    vec_free(v);
}

TEST_F(Vector, InsertRemoveTopPop)
{
    vec_t *v = make({0, 1, 2});
    EXPECT_EQ(vec_insertAt(v, item(5), 1), 1u);
    // An index beyond the end appends: the vector holds four elements by now, so 99 becomes 4.
    EXPECT_EQ(vec_insertAt(v, item(6), 99), 4u);
    EXPECT_EQ(elements(v), items_of({0, 5, 1, 2, 6}));
    // Removing by value leaves 0, 5, 2, 6; removing index 0 then leaves 5, 2, 6. Both return 1 for
    // success.
    EXPECT_EQ(vec_remove(v, item(1)), 1);
    EXPECT_EQ(vec_removeAt(v, 0), 1);
    EXPECT_EQ(elements(v), items_of({5, 2, 6}));
    // Removal nulls the slot it vacates behind the last element.
    EXPECT_EQ(v->data[3], nullptr);
    EXPECT_EQ(vec_top(v), item(6));
    EXPECT_EQ(vec_pop(v), item(6));
    EXPECT_EQ(elements(v), items_of({5, 2}));
    uint32_t capacity = v->capacity;
    vec_clear(v);
    EXPECT_EQ(vec_size(v), 0u);
    EXPECT_EQ(v->capacity, capacity);
    vec_free(v);
}

TEST_F(Vector, Move)
{
    // Size is 3 in each case. A source index out of range changes nothing, while a target beyond
    // the end means the last place, so 0->9 gives the same as 0->2.
    struct {
        uint32_t from, to;
        std::vector<void *> expect;
    } cases[] = {
        {3, 3, items_of({0, 1, 2})},
        {0, 2, items_of({1, 2, 0})},
        {2, 0, items_of({2, 0, 1})},
        {1, 1, items_of({0, 1, 2})},
        {5, 0, items_of({0, 1, 2})},
        {0, 9, items_of({1, 2, 0})},
    };
    for (const auto &c : cases) {
        vec_t *v = make({0, 1, 2});
        vec_move(v, c.from, c.to);
        EXPECT_EQ(elements(v), c.expect) << c.from << "->" << c.to;
        vec_free(v);
    }
}

TEST_F(Vector, AddUniqueAndAddAll)
{
    vec_t *v = make({0, 1, 2, 3, 4});
    uint32_t capacity = v->capacity;
    // An element already present gives its index back, with no growth.
    EXPECT_EQ(vec_addUnique(v, item(4)), 4u);
    EXPECT_EQ(vec_size(v), 5u);
    EXPECT_EQ(v->capacity, capacity);
    EXPECT_EQ(vec_addUnique(v, item(5)), 5u);

    vec_t *other = make({1, 7, 7, 8});
    // The result counts the elements offered, not those added: 1 and the second 7 are found
    // already, 7 and 8 are new, and the call still returns 4.
    EXPECT_EQ(vec_addAllUnique(v, other), 4u);
    EXPECT_EQ(elements(v), items_of({0, 1, 2, 3, 4, 5, 7, 8}));
    EXPECT_EQ(vec_addAll(other, v), 8u);
    EXPECT_EQ(elements(other), items_of({1, 7, 7, 8, 0, 1, 2, 3, 4, 5, 7, 8}));
    // It has been source and target by now, and neither role may leave an iterator open on it.
    EXPECT_EQ(other->iterator, nullptr);
    vec_free(other);

    // Appending a vector to itself doubles it instead of running forever.
    vec_t *w = make({1, 2});
    EXPECT_EQ(vec_addAll(w, w), 2u);
    EXPECT_EQ(elements(w), items_of({1, 2, 1, 2}));
    // All four are present already, so the size stays at 4 though 4 is returned.
    EXPECT_EQ(vec_addAllUnique(w, w), 4u);
    EXPECT_EQ(vec_size(w), 4u);
    vec_free(w);
    vec_free(v);
}

// As with qsort, the arguments point to the slots, not to the elements, hence the extra
// dereference. The two comparisons give -1, 0 or 1 without squeezing a pointer difference into an
// int.
int compare_addresses(const void *a, const void *b)
{
    const char *x = *static_cast<char *const *>(a), *y = *static_cast<char *const *>(b);
    return (x > y) - (x < y);
}

TEST_F(Vector, SortAndCopy)
{
    vec_t *v = make({4, 1, 3, 0, 2});
    // Copied before the sort, so the old order in c shows that it has storage of its own.
    vec_t *c = vec_copy(v);
    vec_sort(v, compare_addresses);
    EXPECT_EQ(elements(v), items_of({0, 1, 2, 3, 4}));
    EXPECT_EQ(elements(c), items_of({4, 1, 3, 0, 2}));
    EXPECT_EQ(c->capacity, v->capacity);
    EXPECT_EQ(c->id, v->id);
    EXPECT_NE(c->data, v->data);
    EXPECT_EQ(vec_copy(nullptr), nullptr);
    vec_free(c);
    vec_free(v);
}

// Runs a whole iteration. vec_iterEnd hands back the flag it is given and closes the iterator when
// that is 0, so the loop condition also does the cleaning up.
std::vector<void *> walk(vec_t *v)
{
    std::vector<void *> out;
    vec_iterBegin(v);
    while (vec_iterEnd(v, vec_iterHasNext(v)))
        out.push_back(vec_iterNext(v));
    return out;
}

TEST_F(Vector, IterationProtocol)
{
    vec_t *v = make({0, 1, 2});
    EXPECT_EQ(walk(v), items_of({0, 1, 2}));
    EXPECT_EQ(v->iterator, nullptr);

    // Opens an iteration and takes the first element in one call, so the peek already sees the
    // second.
    EXPECT_EQ(vec_iterFirst(v), item(0));
    EXPECT_EQ(vec_iterPeek(v), item(1));
    EXPECT_EQ(vec_iterEnd(v, 1), 1);
    EXPECT_NE(v->iterator, nullptr);
    // An inner walk has its own position.
    EXPECT_EQ(walk(v), items_of({0, 1, 2}));
    EXPECT_EQ(vec_iterNext(v), item(1));
    EXPECT_EQ(vec_iterNext(v), item(2));
    // Running off the end gives null but does not close the iterator; only vec_iterEnd with 0
    // does.
    EXPECT_EQ(vec_iterNext(v), nullptr);
    EXPECT_EQ(vec_iterPeek(v), nullptr);
    EXPECT_EQ(vec_iterEnd(v, 0), 0);
    EXPECT_EQ(v->iterator, nullptr);

    // A loop left early keeps its iterator until the vector goes.
    vec_iterBegin(v);
    // A second begin nests inside the first, so vec_free meets two open iterators.
    vec_iterBegin(v);
    vec_free(v);

    // A null vector iterates like an empty one.
    vec_iterBegin(nullptr);
    EXPECT_FALSE(vec_iterHasNext(nullptr));
    EXPECT_EQ(vec_iterNext(nullptr), nullptr);
    EXPECT_EQ(vec_iterPeek(nullptr), nullptr);
    EXPECT_EQ(vec_iterFirst(nullptr), nullptr);
    EXPECT_EQ(vec_iterEnd(nullptr, 0), 0);
}

TEST_F(Vector, IterationSurvivesRemovalOfReturnedElement)
{
    // After item 1 is returned, item 2 is next, at index 2. The removal shifts it to index 1, and
    // the iteration must follow or it would skip it.
    vec_t *v = make({0, 1, 2, 3});
    std::vector<void *> seen;
    vec_iterBegin(v);
    while (vec_iterEnd(v, vec_iterHasNext(v))) {
        void *x = vec_iterNext(v);
        seen.push_back(x);
        if (x == item(1))
            vec_removeAt(v, vec_indexOf(v, x));
    }
    EXPECT_EQ(seen, items_of({0, 1, 2, 3}));
    EXPECT_EQ(elements(v), items_of({0, 2, 3}));
    vec_free(v);
}

TEST_F(Vector, IterationSurvivesInsertionBeforeItsPosition)
{
    vec_t *v = make({0, 1, 2, 3});
    vec_iterBegin(v);
    EXPECT_EQ(vec_iterNext(v), item(0));
    EXPECT_EQ(vec_iterNext(v), item(1));
    // Item 2 is next at index 2; the two insertions push it to 3 and then 4, and it must still be
    // the one returned.
    vec_insertAt(v, item(9), 1);
    vec_insertAt(v, item(8), 0);
    EXPECT_EQ(vec_iterNext(v), item(2));
    // Removal after the position changes nothing for the iteration.
    vec_removeAt(v, 5);
    // Item 3 stood at index 5 and was all that remained, so the iteration is over.
    EXPECT_EQ(vec_iterNext(v), nullptr);
    vec_iterEnd(v, 0);
    EXPECT_EQ(elements(v), items_of({8, 0, 9, 1, 2}));
    vec_free(v);
}

TEST_F(Vector, CreationSiteDefaultsToTheCall)
{
    vec_setTracking(true);
    // Both statements share a line because the default arguments record the line of the call.
    vec_t *v = vec_new(); int line = __LINE__;
    ASSERT_NE(v->debug, nullptr);
    EXPECT_STREQ(v->debug->file, __FILE__);
    EXPECT_EQ(v->debug->line, line);
    vec_setTracking(false);
    vec_t *u = vec_new();
    EXPECT_EQ(u->debug, nullptr);
    vec_free(u);
    vec_free(v);
}

TEST_F(Vector, CopyOfTrackedVectorIsTrackedAtCopySite)
{
    vec_setTracking(true);
    // Capacity 4 doubles to 8 at the fifth element. After the pop the size is 5, but max_count
    // keeps the peak of 6.
    vec_t *v = vec_newSized(4, "src.c", 3);
    for (int i = 0; i < 6; i++)
        vec_add(v, item(i));
    vec_pop(v);
    EXPECT_EQ(v->debug->max_count, 6u);
    // Tracking is off when the copy is made, so its record can only come from v being tracked.
    vec_setTracking(false);
    vec_t *c = vec_copy(v, "copy.c", 9);
    ASSERT_NE(c->debug, nullptr);
    EXPECT_STREQ(c->debug->file, "copy.c");
    EXPECT_EQ(c->debug->line, 9);
    // The copy's peak starts at its own size of 5, not at the 6 that v once reached.
    EXPECT_EQ(c->debug->max_count, 5u);
    EXPECT_EQ(c->debug->capacity, 8u);
    EXPECT_EQ(c->debug->flags, VEC_DEBUG_ALIVE);
    vec_free(c);
    vec_free(v);
}

TEST_F(Vector, MasterListSummarisesSites)
{
    TraceCapture trace;
    vec_setTracking(true);
    static const char site[] = "util.c";
    vec_t *a = vec_new(site, 12);
    vec_t *b = vec_new(site, 12);
    vec_t *c = vec_newSized(2, "main.c", 5);
    vec_add(a, item(0));
    vec_add(b, item(0));
    vec_add(c, item(0));
    // A freed vector leaves the living list but stays in the summary as dead.
    vec_free(b);
    vec_dumpMasterList();
    char line_a[128], line_c[128];
    snprintf(line_a, sizeof line_a, "# %p    util.c:12    1/10    Y", static_cast<void *>(a));
    snprintf(line_c, sizeof line_c, "# %p    main.c:5    1/2    Y", static_cast<void *>(c));
    // The summary groups by creation site: util.c:12 has one living and one dead vector of
    // capacity 10, so 2/20 in total. Adding main.c:5 with 1/2 gives 3/22.
    std::vector<std::string> expect = {
        "# Living Vector Master List:",
        "# ptr    file:line    max_count/capacity    alive",
        line_a,
        line_c,
        "# Vector Master List Summary:",
        "#                                                                  Living              Dead"
        "                Total",
        "#                                file:line                         vectors/capacity    "
        "vectors/capacity    vectors/capacity",
        "#                              main.c:5                            1/2    0/0    1/2",
        "#                              util.c:12                           1/10    1/10    2/20",
        "#                       Total Summary:0                            2/12    1/10    3/22",
    };
    EXPECT_EQ(trace.lines(), expect);
    vec_free(a);
    vec_free(c);
}

TEST_F(Vector, SwitchingTrackingOnAgainStartsAnEmptyList)
{
    vec_setTracking(true);
    vec_t *before = vec_new("old.c", 1);
    // Drops the list that holds the first vector, which must still be freeable afterwards.
    vec_setTracking(true);
    vec_t *after = vec_new("new.c", 2);
    vec_free(before);
    TraceCapture trace;
    vec_dumpMasterList();
    std::vector<std::string> lines = trace.lines();
    // One living vector and one site: three lines for the living list, then three summary
    // headings, the site and the total.
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_NE(lines[2].find("new.c:2    0/0    Y"), std::string::npos) << lines[2];
    EXPECT_NE(lines[6].find("new.c:2"), std::string::npos) << lines[6];
    vec_free(after);
}

TEST_F(Vector, NoReportWithoutTracking)
{
    TraceCapture trace;
    vec_dumpMasterList();
    EXPECT_TRUE(trace.lines().empty());
}

// Each statement runs in a child process, so the vector here survives the failures.
TEST(VectorDeath, Preconditions)
{
    EXPECT_DEATH(vec_add(nullptr, nullptr), "p != NULL");
    vec_t *v = vec_new();
    EXPECT_DEATH(vec_addAll(v, nullptr), "n != NULL");
    EXPECT_DEATH(vec_iterNext(v), "p->iterator != NULL");
    // Ending an iteration on a null vector is allowed only with 0.
    EXPECT_DEATH(vec_iterEnd(nullptr, 1), "more == 0");
    vec_free(v);
}

TEST(VectorDeath, OversizedStorageIsOutOfMemory)
{
    vec_t *v = vec_new();
    // Index 0xFFFFFFFF would need a size that wraps to 0 in 32 bits; the second case needs just
    // one slot more than the maximum.
    EXPECT_EXIT(vec_setAt(v, nullptr, 0xFFFFFFFFu), testing::ExitedWithCode(1), "out of memory");
    EXPECT_EXIT(vec_setAt(v, nullptr, VEC_MAX_CAPACITY), testing::ExitedWithCode(1),
                "out of memory");
    vec_free(v);
}

} // namespace
