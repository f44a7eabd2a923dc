/*
 * Checks the pointer sets of ptrset and the number sets of numset, which offer much the same
 * calls. pset and nset build a set from a list and hand it to the test, which frees it; listed,
 * iterated and numbers_of turn a set back into a plain vector for comparison. Members are ordered
 * by their low 32 bits first, and by their whole value where those agree, so expected lists follow
 * that order unless a comparator is given. Pointer members are made from integers and are not
 * dereferenced.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "algebra_case.h"
#include "numset.h"
#include "ptrset.h"
#include "test_values.h"

namespace {

ptrset_t *pset(std::initializer_list<uintptr_t> members, vec_cmpfn_t cmp = nullptr)
{
    ptrset_t *s = ptrset_new(cmp);
    for (uintptr_t m : members)
        ptrset_add(s, P(m));
    return s;
}

std::vector<uintptr_t> listed(const ptrset_t *s)
{
    vec_t *v = ptrset_toVector(s);
    std::vector<uintptr_t> out;
    for (uint32_t i = 0; i < vec_size(v); i++)
        out.push_back(reinterpret_cast<uintptr_t>(vec_elementAt(v, i)));
    vec_free(v);
    return out;
}

// Members through the loop protocol.
std::vector<uintptr_t> iterated(ptrset_t *s)
{
    std::vector<uintptr_t> out;
    // iterEnd passes on the flag from iterHasNext and closes the iteration when it is 0, so a loop
    // that runs to its end needs no further call.
    ptrset_iterBegin(s);
    while (ptrset_iterEnd(s, ptrset_iterHasNext(s)))
        out.push_back(reinterpret_cast<uintptr_t>(ptrset_iterNext(s)));
    return out;
}

// a and b point at the stored pointers, not at what those point to. The values are compared rather
// than subtracted, since a difference could overflow the int result.
int descending(const void *a, const void *b)
{
    uintptr_t x = *static_cast<const uintptr_t *>(a), y = *static_cast<const uintptr_t *>(b);
    return x > y ? -1 : x < y ? 1 : 0;
}

using Members = std::vector<uintptr_t>;

TEST(PtrsetTest, EmptySetsAndTheTable)
{
    EXPECT_TRUE(ptrset_isEmpty(nullptr));
    EXPECT_EQ(ptrset_first(nullptr), nullptr);
    ptrset_free(nullptr);
    ptrset_t *s = ptrset_new(nullptr);
    EXPECT_EQ(ptrset_size(s), 0u);
    // The table is made by the first add and dropped again by ptrset_clear, so a null table is a
    // normal empty set.
    EXPECT_EQ(s->table, nullptr);
    EXPECT_FALSE(ptrset_contains(s, P(1)));
    EXPECT_EQ(iterated(s), Members{});
    ptrset_add(s, P(8));
    ptrset_add(s, P(8));
    EXPECT_NE(s->table, nullptr);
    EXPECT_EQ(ptrset_size(s), 1u);
    EXPECT_EQ(ptrset_remove(s, P(9)), 0);
    EXPECT_EQ(ptrset_remove(s, P(8)), 1);
    EXPECT_TRUE(ptrset_isEmpty(s));
    ptrset_add(s, P(8));
    ptrset_clear(s);
    EXPECT_EQ(s->table, nullptr);
    EXPECT_TRUE(ptrset_isEmpty(s));
    ptrset_free(s);
}

TEST(PtrsetTest, IdsCountEveryNewSet)
{
    // One counter gives ids to the sets of the whole program, so it is set back first; otherwise
    // the ids would depend on tests run before.
    ptrset_reset();
    ptrset_t *a = pset({1});
    ptrset_t *b = ptrset_copy(a);
    ptrset_t *c = ptrset_unionNew(a, b);
    EXPECT_EQ(ptrset_getId(a), 0u);
    EXPECT_EQ(ptrset_getId(b), 1u);
    EXPECT_EQ(ptrset_getId(c), 2u);
    for (ptrset_t *s : {a, b, c})
        ptrset_free(s);
}

TEST(PtrsetTest, Algebra)
{
    // After the name come a, b, their union, intersection, difference a - b and symmetric
    // difference, then the answers for not_subset, contains_all, intersects and equal.
    const AlgebraCase<uintptr_t> cases[] = {
        {"overlap", {1, 2, 3}, {2, 3, 4}, {1, 2, 3, 4}, {2, 3}, {1}, {1, 4}, true, false, true, false},
        {"subset", {2}, {1, 2}, {1, 2}, {2}, {}, {1}, false, false, true, false},
        {"superset", {1, 2}, {2}, {1, 2}, {2}, {1}, {1}, true, true, true, false},
        {"disjoint", {1}, {2}, {1, 2}, {}, {1}, {1, 2}, true, false, false, false},
        {"same", {5, 6}, {5, 6}, {5, 6}, {5, 6}, {}, {}, false, true, true, true},
        {"left empty", {}, {1}, {1}, {}, {}, {1}, false, false, false, false},
        {"right empty", {1}, {}, {1}, {}, {1}, {1}, true, true, false, false},
        {"both empty", {}, {}, {}, {}, {}, {}, false, true, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ptrset_t *a = ptrset_new(nullptr), *b = ptrset_new(nullptr);
        for (uintptr_t m : c.a)
            ptrset_add(a, P(m));
        for (uintptr_t m : c.b)
            ptrset_add(b, P(m));

        ptrset_t *u = ptrset_unionNew(a, b), *i = ptrset_intersectNew(a, b), *d = ptrset_subtractNew(a, b);
        EXPECT_EQ(listed(u), c.uni);
        EXPECT_EQ(listed(i), c.inter);
        EXPECT_EQ(listed(d), c.diff);
        ptrset_t *x = ptrset_copy(a);
        ptrset_symDiff(x, b);
        EXPECT_EQ(listed(x), c.sym);
        EXPECT_EQ(listed(a), c.a) << "operands stay unchanged";

        EXPECT_EQ(ptrset_notSubsetOf(a, b), c.not_subset);
        EXPECT_EQ(ptrset_containsAll(a, b), c.contains_all);
        EXPECT_EQ(ptrset_intersects(a, b), c.intersects);
        EXPECT_EQ(ptrset_intersects(b, a), c.intersects);
        EXPECT_EQ(ptrset_equals(a, b), c.equal);
        EXPECT_EQ(ptrset_equals(b, a), c.equal);
        for (ptrset_t *s : {a, b, u, i, d, x})
            ptrset_free(s);
    }
}

TEST(PtrsetTest, InPlaceAlgebraWithItself)
{
    ptrset_t *s = pset({1, 2, 3});
    ptrset_union(s, s);
    EXPECT_EQ(listed(s), (Members{1, 2, 3}));
    ptrset_intersect(s, s);
    EXPECT_EQ(listed(s), (Members{1, 2, 3}));
    // Assigning must not empty the target before reading the source, as both are the same set
    // here.
    ptrset_assign(s, s);
    EXPECT_EQ(listed(s), (Members{1, 2, 3}));
    ptrset_symDiff(s, s);
    EXPECT_TRUE(ptrset_isEmpty(s));
    ptrset_add(s, P(4));
    ptrset_subtract(s, s);
    EXPECT_TRUE(ptrset_isEmpty(s));
    ptrset_free(s);
}

TEST(PtrsetTest, IntersectWithNeverFilledSetEmpties)
{
    ptrset_t *s = pset({1, 2});
    // A set that was never added to has no table, and the intersection must read that as empty,
    // not as nothing to do.
    ptrset_t *never = ptrset_new(nullptr);
    ptrset_intersect(s, never);
    EXPECT_TRUE(ptrset_isEmpty(s));
    EXPECT_EQ(s->table, nullptr);
    ptrset_free(s);
    ptrset_free(never);
}

TEST(PtrsetTest, AssignReplacesMembersKeepsComparator)
{
    ptrset_t *dest = pset({9}, descending);
    ptrset_t *src = pset({1, 2});
    ptrset_assign(dest, src);
    // dest keeps its own comparator, so 1 and 2 list in falling order although src has none.
    EXPECT_EQ(listed(dest), (Members{2, 1}));
    ptrset_t *empty = ptrset_new(nullptr);
    ptrset_assign(dest, empty);
    EXPECT_TRUE(ptrset_isEmpty(dest));
    EXPECT_EQ(ptrset_getCmp(dest), &descending);
    for (ptrset_t *s : {dest, src, empty})
        ptrset_free(s);
}

TEST(PtrsetTest, ComparatorOrdersListingsButNotFirst)
{
    ptrset_t *s = pset({2, 3, 1}, descending);
    EXPECT_EQ(listed(s), (Members{3, 2, 1}));
    EXPECT_EQ(iterated(s), (Members{3, 2, 1}));
    // ptrset_first also reads the stored order: 1 comes back, while the listing starts with 3.
    EXPECT_EQ(ptrset_first(s), P(1));
    // The visit walks the table as it is stored: the comparator is not applied.
    Members visited;
    ptrset_forEach(s, &visited, [](void *ctx, void *m) {
        static_cast<Members *>(ctx)->push_back(reinterpret_cast<uintptr_t>(m));
    });
    EXPECT_EQ(visited, (Members{1, 2, 3}));
    ptrset_t *none = ptrset_new(descending);
    ptrset_forEach(none, &visited, [](void *, void *) { ADD_FAILURE() << "visited a member of an empty set"; });
    ptrset_free(none);
    // Same members, different order: not equal.
    ptrset_t *plain = pset({1, 2, 3});
    EXPECT_FALSE(ptrset_equals(s, plain));
    ptrset_t *c = ptrset_copy(s);
    EXPECT_EQ(ptrset_getCmp(c), &descending);
    EXPECT_TRUE(ptrset_equals(s, c));
    for (ptrset_t *x : {s, plain, c})
        ptrset_free(x);
}

TEST(PtrsetTest, HashSumsLow32Bits)
{
    // Only the low halves count: 3 + 0xFFFFFFFF is 2^32 + 2, which wraps to 2 in 32 bits.
    ptrset_t *s = pset({(uintptr_t(1) << 32) + 3, 0xFFFFFFFFu});
    EXPECT_EQ(ptrset_hash(s), 2u);
    ptrset_t *e = ptrset_new(nullptr);
    EXPECT_EQ(ptrset_hash(e), 0u);
    ptrset_free(s);
    ptrset_free(e);
}

TEST(PtrsetTest, ChangesDuringIterationDoNotDisturbIt)
{
    ptrset_t *s = pset({1, 2, 3, 4});
    Members seen;
    // The loop goes over the members as they were at iterBegin. In the first round 1 and 2 are
    // removed and 11 is added, yet 2, 3 and 4 still come up and 11 does not.
    ptrset_iterBegin(s);
    while (ptrset_iterEnd(s, ptrset_iterHasNext(s))) {
        EXPECT_EQ(ptrset_iterPeek(s), P(seen.size() + 1));
        auto m = reinterpret_cast<uintptr_t>(ptrset_iterNext(s));
        seen.push_back(m);
        ptrset_remove(s, P(m));
        ptrset_remove(s, P(m + 1));
        ptrset_add(s, P(m + 10));
    }
    EXPECT_EQ(seen, (Members{1, 2, 3, 4}));
    EXPECT_EQ(s->iterator, nullptr);
    EXPECT_EQ(listed(s), (Members{11, 12, 13, 14}));
    ptrset_free(s);
}

TEST(PtrsetTest, NestedIterationsAndEarlyExit)
{
    ptrset_t *s = pset({1, 2});
    Members pairs;
    ptrset_iterBegin(s);
    while (ptrset_iterEnd(s, ptrset_iterHasNext(s))) {
        auto outer = reinterpret_cast<uintptr_t>(ptrset_iterNext(s));
        // A second iteration on the same set is put on top of the first, and closing it brings the
        // outer one back, so each outer member meets both inner ones: 11, 12, 21, 22.
        ptrset_iterBegin(s);
        while (ptrset_iterEnd(s, ptrset_iterHasNext(s)))
            pairs.push_back(outer * 10 + reinterpret_cast<uintptr_t>(ptrset_iterNext(s)));
    }
    EXPECT_EQ(pairs, (Members{11, 12, 21, 22}));
    EXPECT_EQ(ptrset_iterFirst(s), P(1));
    // A nonzero flag keeps the iteration that ptrset_iterFirst opened; a loop left early has to
    // call iterEnd with 0 itself to close it.
    EXPECT_EQ(ptrset_iterEnd(s, 1), 1);
    EXPECT_NE(s->iterator, nullptr);
    EXPECT_EQ(ptrset_iterEnd(s, 0), 0);
    EXPECT_EQ(s->iterator, nullptr);
    // An iteration left open is released with the set.
    ptrset_iterBegin(s);
    ptrset_free(s);
}

TEST(PtrsetTest, NullSetsAreRefused)
{
    ptrset_t *s = pset({1});
    EXPECT_DEATH(ptrset_copy(nullptr), "so != NULL");
    EXPECT_DEATH(ptrset_union(s, nullptr), "ss != NULL");
    EXPECT_DEATH(ptrset_equals(nullptr, s), "s1 != NULL");
    // With an iteration open even assigning a set to itself is refused. The death happens in a
    // child process, so s is still whole here and its iteration has to be closed.
    ptrset_iterBegin(s);
    EXPECT_DEATH(ptrset_assign(s, s), "dest->iterator == NULL");
    ptrset_iterEnd(s, 0);
    ptrset_free(s);
}

// The stored order (low 32 bits, then the whole value) with duplicates and
// removals, for sizes on both sides of every growth of the small table and of
// the move to the big one, checked against a model after every change.
TEST(PtrsetTest, StoredOrderThroughGrowthAndRemoval)
{
    // The same rule as the table's: 2^32 + 1 comes before 2 because its low half is 1, and 2 comes
    // before 2^32 + 2 because the low halves agree.
    auto before = [](uintptr_t a, uintptr_t b) {
        return uint32_t(a) != uint32_t(b) ? uint32_t(a) < uint32_t(b) : a < b;
    };
    for (uint32_t n : {1u, 2u, 3u, 6u, 7u, 30u, 62u, 63u, 64u, 300u}) {
        SCOPED_TRACE(n);
        ptrset_t *s = ptrset_new(nullptr);
        std::vector<uintptr_t> model;
        auto add = [&](uintptr_t m) {
            ptrset_add(s, P(m));
            auto at = std::lower_bound(model.begin(), model.end(), m, before);
            if (at == model.end() || *at != m)
                model.insert(at, m);
        };
        uint32_t x = 12345;
        for (uint32_t i = 0; i < n; i++) {
            x = x * 1103515245u + 12345u;
            // Every member has a twin sharing its low 32 bits; some come twice.
            const uintptr_t low = (x >> 8) % 1000 + 1;
            // low lies between 1 and 1000, so no null pointer is added. The high half cycles
            // through 0, 1 and 2: at i = 4 it is 1, and the add below brings a second value with
            // the same low half; at i = 12 it is 0 and the same value comes twice.
            add((uintptr_t(i % 3) << 32) + low);
            if (i % 4 == 0)
                add(low);
        }
        ASSERT_EQ(listed(s), model);
        ASSERT_EQ(ptrset_size(s), model.size());
        ASSERT_EQ(ptrset_first(s), P(model.front()));
        // Removals are made on the copy, which shows that the two share no table: s must still
        // match the model afterwards and then refills c through the union.
        ptrset_t *c = ptrset_copy(s);
        EXPECT_TRUE(ptrset_equals(s, c));
        for (size_t i = 0; i < model.size(); i += 2) {
            EXPECT_TRUE(ptrset_contains(c, P(model[i])));
            EXPECT_EQ(ptrset_remove(c, P(model[i])), 1);
            EXPECT_FALSE(ptrset_contains(c, P(model[i])));
            EXPECT_EQ(ptrset_remove(c, P(model[i])), 0);
        }
        std::vector<uintptr_t> odd;
        for (size_t i = 1; i < model.size(); i += 2)
            odd.push_back(model[i]);
        EXPECT_EQ(listed(c), odd);
        EXPECT_EQ(listed(s), model);
        ptrset_union(c, s);
        EXPECT_EQ(listed(c), model);
        ptrset_free(c);
        ptrset_free(s);
    }
}

std::vector<uint64_t> numbers_of(numset_t *s)
{
    std::vector<uint64_t> out;
    numset_iterBegin(s);
    while (numset_iterEnd(s, numset_iterHasNext(s)))
        out.push_back(numset_iterNext(s));
    return out;
}

numset_t *nset(std::initializer_list<uint64_t> members)
{
    numset_t *s = numset_new();
    for (uint64_t n : members)
        numset_add(s, n);
    return s;
}

using Numbers = std::vector<uint64_t>;
const uint64_t k32 = 0xFFFFFFFFu;

TEST(NumsetTest, OrderOfStoredValues)
{
    // 2^32 - 1 is kept as 2^32, whose low half is 0, so it comes first.
    numset_t *s = nset({5, 0, k32});
    EXPECT_EQ(numbers_of(s), (Numbers{k32, 0, 5}));
    EXPECT_EQ(numset_first(s), k32);
    EXPECT_EQ(numset_size(s), 3u);
    // Above 2^32 the low half decides first, then the whole value.
    const uint64_t k40 = uint64_t(1) << 40, hi4 = (uint64_t(1) << 32) + 4;
    // Each number is kept one higher. k40 then has the low half 1 and comes first; 4 and hi4 both
    // have 5, so the smaller whole value goes ahead, and 7 has 8.
    numset_t *big = nset({hi4, 4, k40, 7});
    EXPECT_EQ(numbers_of(big), (Numbers{k40, 4, hi4, 7}));
    numset_free(s);
    numset_free(big);
}

TEST(NumsetTest, Limits)
{
    numset_t *s = numset_new();
    // UINT64_MAX means that there is no number: an empty set returns it here, and iterNext does so
    // at the end. One higher it would wrap to 0, so it cannot be a member; contains and remove
    // answer 0 for it, while add aborts.
    EXPECT_EQ(numset_first(s), UINT64_MAX);
    EXPECT_FALSE(numset_canContain(UINT64_MAX));
    EXPECT_TRUE(numset_canContain(UINT64_MAX - 1));
    EXPECT_FALSE(numset_contains(s, UINT64_MAX));
    EXPECT_EQ(numset_remove(s, UINT64_MAX), 0);
    numset_add(s, 0);
    numset_add(s, UINT64_MAX - 1);
    EXPECT_TRUE(numset_contains(s, 0));
    EXPECT_TRUE(numset_contains(s, UINT64_MAX - 1));
    EXPECT_FALSE(numset_contains(s, UINT64_MAX));
    EXPECT_EQ(numset_remove(s, 0), 1);
    EXPECT_FALSE(numset_contains(s, 0));
    EXPECT_DEATH(numset_add(s, UINT64_MAX), "numset_canContain\\(n\\)");
    numset_iterBegin(s);
    EXPECT_EQ(numset_iterNext(s), UINT64_MAX - 1);
    EXPECT_EQ(numset_iterNext(s), UINT64_MAX) << "nothing left";
    numset_iterEnd(s, 0);
    numset_free(s);
}

TEST(NumsetTest, Algebra)
{
    numset_t *a = nset({0, 1, 2, k32});
    numset_t *b = nset({2, k32, 9});
    numset_t *u = numset_copy(a);
    numset_union(u, b);
    EXPECT_EQ(numbers_of(u), (Numbers{k32, 0, 1, 2, 9}));
    numset_t *i = numset_copy(a);
    numset_intersect(i, b);
    EXPECT_EQ(numbers_of(i), (Numbers{k32, 2}));
    numset_t *d = numset_copy(a);
    numset_subtract(d, b);
    EXPECT_EQ(numbers_of(d), (Numbers{0, 1}));
    EXPECT_TRUE(numset_containsAll(u, a));
    EXPECT_TRUE(numset_containsAll(a, i));
    EXPECT_FALSE(numset_containsAll(a, b));
    EXPECT_TRUE(numset_intersects(a, b));
    EXPECT_FALSE(numset_intersects(d, b));
    numset_t *again = nset({k32, 2});
    EXPECT_TRUE(numset_equals(i, again));
    EXPECT_FALSE(numset_equals(a, b));
    numset_clear(a);
    EXPECT_TRUE(numset_isEmpty(a));
    for (numset_t *s : {a, b, u, i, d, again})
        numset_free(s);
}

} // namespace
