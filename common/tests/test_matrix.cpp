/*
 * Checks a matrix addressed by tuples of 64-bit indices and a tally table that counts keys and
 * lists the most frequent ones. Stored matrix values are the addresses of four globals, so a
 * comparison tests identity and the integers themselves are not used. Two helpers flatten the
 * containers' vectors into standard ones, so that a whole ordering is compared at once. Letters
 * cast to pointers serve as most tally keys, which keeps expected counts readable from the strings
 * fed in.
 */
#include <gtest/gtest.h>

#include <vector>

#include "matrix.h"
#include "tally_table.h"

namespace {

int x, y, z, w;

// The vector from matrix_values belongs to the caller, so it is freed here once its elements are
// copied.
std::vector<void *> values_of(matrix_t *m)
{
    vec_t *v = matrix_values(m);
    std::vector<void *> out;
    for (uint32_t i = 0; i < vec_size(v); i++)
        out.push_back(vec_elementAt(v, i));
    vec_free(v);
    return out;
}

TEST(MatrixTest, TuplesAreOrdered)
{
    matrix_t *m = matrix_new(2);
    EXPECT_EQ(matrix_set(m, &x, 1, 2), nullptr);
    EXPECT_EQ(matrix_get(m, 2, 1), nullptr);
    EXPECT_EQ(matrix_get(m, 1, 2), &x);
    EXPECT_EQ(matrix_set(m, &y, 1, 2), &x);
    EXPECT_EQ(matrix_get(m, 1, 2), &y);
    matrix_free(m);
}

TEST(MatrixTest, ValuesBySumThenLastIndex)
{
    matrix_t *m = matrix_new(2);
    matrix_set(m, &x, 1, 2);
    matrix_set(m, &y, 0, 1);
    EXPECT_EQ(values_of(m), (std::vector<void *>{&y, &x}));
    // Within one index sum the last index decides, then the one before.
    matrix_set(m, &z, 3, 0);
    matrix_set(m, &w, 2, 1);
    // Sums are 1 for (0,1) and 3 for the rest, whose last indices 0, 1 and 2 give the order z, w,
    // x.
    EXPECT_EQ(values_of(m), (std::vector<void *>{&y, &z, &w, &x}));
    // Only the low 32 bits enter the sum: (2^32, 0) sums to 0.
    matrix_set(m, nullptr, uint64_t(1) << 32, 0);
    EXPECT_EQ(values_of(m), (std::vector<void *>{nullptr, &y, &z, &w, &x}));
    EXPECT_EQ(matrix_get(m, 0, 0), nullptr);
    matrix_clear(m);
    EXPECT_EQ(values_of(m), std::vector<void *>{});
    EXPECT_EQ(matrix_get(m, 1, 2), nullptr);
    matrix_set(m, &x, 1, 2);
    EXPECT_EQ(matrix_get(m, 1, 2), &x);
    matrix_free(m);
}

TEST(MatrixTest, IndicesMayBePointersAndWide)
{
    matrix_t *m = matrix_new(3);
    // The low 32 bits of this index are 1, so both tuples below have equal sums; only the full
    // 64-bit comparison keeps them apart and puts z, with last index 1, first.
    const uint64_t big = (uint64_t(1) << 32) + 1;
    matrix_set(m, &x, &y, 1, big);
    matrix_set(m, &z, &y, 1, 1);
    EXPECT_EQ(matrix_get(m, &y, 1, big), &x);
    EXPECT_EQ(matrix_get(m, &y, 1, 1), &z);
    EXPECT_EQ(matrix_get(m, &y, 1, 2), nullptr);
    EXPECT_EQ(values_of(m), (std::vector<void *>{&z, &x}));
    // Two indices on a three-dimensional matrix must abort. The pattern is a regular expression,
    // hence the escaped parentheses.
    EXPECT_DEATH(matrix_get(m, 1, 2), "sizeof...\\(I\\) == m->ndims");
    matrix_free(m);
}

uint32_t by_value(const void *key)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(key));
}

// Among equal counts, the larger key first.
int larger_key(const void *a, const void *b)
{
    // Arguments point at list slots that hold entry pointers, as with qsort, so one dereference is
    // needed.
    auto *x = *static_cast<tally_entry_t *const *>(a);
    auto *y = *static_cast<tally_entry_t *const *>(b);
    auto kx = reinterpret_cast<uintptr_t>(x->key), ky = reinterpret_cast<uintptr_t>(y->key);
    return kx > ky ? -1 : kx < ky ? 1 : 0;
}

// Unlike values_of, this does not free the vector: the list stays with the table.
std::vector<uintptr_t> top_keys(tally_table_t *t)
{
    std::vector<uintptr_t> out;
    vec_t *v = tally_topList(t);
    for (uint32_t i = 0; i < vec_size(v); i++)
        out.push_back(reinterpret_cast<uintptr_t>(
            tally_entryKey(static_cast<tally_entry_t *>(vec_elementAt(v, i)))));
    return out;
}

void feed(tally_table_t *t, const char *keys)
{
    for (const char *k = keys; *k; k++)
        tally_add(t, reinterpret_cast<void *>(static_cast<uintptr_t>(*k)));
}

TEST(TallyTest, TopListKeepsTheMostFrequent)
{
    tally_table_t *t = tally_new(7, 2, by_value, nullptr);
    EXPECT_EQ(tally_top(t), nullptr);
    feed(t, "abccc");
    std::vector<uintptr_t> top = top_keys(t);
    ASSERT_EQ(top.size(), 2u);
    EXPECT_EQ(top[0], uintptr_t('c'));
    // With no comparator, the tie between a and b at one each may fall either way.
    EXPECT_TRUE(top[1] == 'a' || top[1] == 'b');
    EXPECT_EQ(reinterpret_cast<uintptr_t>(tally_top(t)), uintptr_t('c'));
    EXPECT_EQ(tally_add(t, reinterpret_cast<void *>(uintptr_t('b'))), 2u);
    EXPECT_EQ(top_keys(t), (std::vector<uintptr_t>{'c', 'b'}));
    tally_free(t);
}

TEST(TallyTest, NewLeaderDisplacesTheLastAtOnce)
{
    tally_table_t *t = tally_new(7, 2, by_value, larger_key);
    feed(t, "ababab");
    EXPECT_EQ(top_keys(t), (std::vector<uintptr_t>{'b', 'a'})) << "ties by the comparator";
    feed(t, "ccc");
    // The larger key 'c' would win a tie inside the list, but an unlisted key needs a strictly
    // higher count to enter.
    EXPECT_EQ(top_keys(t), (std::vector<uintptr_t>{'b', 'a'})) << "a count of 3 does not beat 3";
    feed(t, "c");
    EXPECT_EQ(top_keys(t), (std::vector<uintptr_t>{'c', 'b'}));
    auto *lead = static_cast<tally_entry_t *>(vec_elementAt(tally_topList(t), 0));
    EXPECT_EQ(tally_entryCount(lead), 4u);
    EXPECT_EQ(tally_entryCount(nullptr), 0u);
    EXPECT_EQ(tally_entryKey(nullptr), nullptr);
    tally_clear(t);
    EXPECT_EQ(tally_top(t), nullptr);
    // Clearing drops the old count of 4, so 'c' starts again at 1.
    EXPECT_EQ(tally_add(t, reinterpret_cast<void *>(uintptr_t('c'))), 1u);
    tally_free(t);
}

TEST(TallyTest, NullTablesAndEmptyTopList)
{
    EXPECT_EQ(tally_topList(nullptr), nullptr);
    tally_clear(nullptr);
    tally_free(nullptr);
    EXPECT_EQ(tally_add(nullptr, &x), 0u);
    EXPECT_EQ(tally_top(nullptr), nullptr);
    // A top list of length 0 counts without listing anything.
    tally_table_t *t = tally_new(3, 0, by_value, nullptr);
    EXPECT_EQ(tally_add(t, &x), 1u);
    EXPECT_EQ(tally_add(t, &x), 2u);
    EXPECT_EQ(tally_top(t), nullptr);
    tally_free(t);
}

} // namespace
