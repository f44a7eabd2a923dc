/*
 * Tests a skip list whose nodes are sorted by a 32-bit hash and then by a key comparison. Most
 * tests build a list with the default callbacks, where the pointer value itself is the key, then
 * turn its keys or values into integer vectors and compare those. Structure checks walk the
 * header's forward pointers directly, so they depend on the node fields as well as on the public
 * calls. The fixture resets the module's state before a test starts, because node heights are
 * drawn from that state. The last test runs random operations on a list and an ordered map side by
 * side.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <utility>
#include <vector>

#include "skiplist.h"
#include "test_values.h"

namespace {

uintptr_t U(const void *p)
{
    return reinterpret_cast<uintptr_t>(p);
}

// Takes over the vector and frees it, so callers pass the result of skiplist_keys or
// skiplist_values straight in and must not use it again. The elements are pointer values read as
// numbers; nothing is dereferenced.
std::vector<uintptr_t> numbers(vec_t *v)
{
    std::vector<uintptr_t> out;
    for (uint32_t i = 0; i < vec_size(v); i++)
        out.push_back(U(vec_elementAt(v, i)));
    vec_free(v);
    return out;
}

// The null hash and comparison select the defaults: the hash is the low 32 bits of the pointer and
// ties are settled by the whole value, as the ordering test below shows.
skiplist_t *numeric_list()
{
    return skiplist_new(nullptr, nullptr, nullptr, __FILE__, __LINE__);
}

// Every level is a sorted sublist of level 0, and level 0 holds count nodes.
void expect_well_formed(const skiplist_t *sl)
{
    // Even an empty list has level 1, so forward[0] can be read without a check. A failed ASSERT
    // leaves this helper only; the calling test goes on.
    ASSERT_GE(sl->header->level, 1u);
    ASSERT_LE(sl->header->level, uint32_t(SKIPLIST_MAX_LEVEL));
    uint32_t n = 0;
    for (skiplist_node_t *x = sl->header->forward[0]; x; x = x->forward[0]) {
        n++;
        ASSERT_LE(x->level, sl->header->level);
        // The order check below trusts the stored hashes, so they are first compared with freshly
        // computed ones.
        ASSERT_EQ(x->hash, sl->hash(x->key));
    }
    EXPECT_EQ(n, skiplist_count(sl));
    for (uint32_t i = 0; i < sl->header->level; i++) {
        skiplist_node_t *prev = nullptr;
        for (skiplist_node_t *x = sl->header->forward[i]; x; x = x->forward[i]) {
            // A node's level is a count of its forward pointers, not an index: a node of level 1
            // is linked at level 0 alone.
            ASSERT_GT(x->level, i);
            if (prev) {
                // The order is strict. Two neighbours with equal hashes and a comparison of 0
                // would be the same key stored twice.
                ASSERT_TRUE(prev->hash < x->hash ||
                            (prev->hash == x->hash && sl->cmp(prev->key, x->key) < 0));
            }
            prev = x;
        }
    }
}

class SkiplistTest : public ::testing::Test {
protected:
    void SetUp() override { skiplist_reset(); }
};

TEST_F(SkiplistTest, DefaultKeysAscendAndStayUnique)
{
    skiplist_t *sl = numeric_list();
    EXPECT_EQ(skiplist_insert(sl, P(3), P(30), __FILE__, __LINE__), 1);
    EXPECT_EQ(skiplist_insert(sl, P(1), P(10), __FILE__, __LINE__), 1);
    EXPECT_EQ(skiplist_insert(sl, P(2), P(20), __FILE__, __LINE__), 1);
    // A second insert of key 1 returns 0 and leaves the first value, 10, in place; 99 is dropped,
    // as the values and the lookup below confirm.
    EXPECT_EQ(skiplist_insert(sl, P(1), P(99), __FILE__, __LINE__), 0);
    EXPECT_EQ(numbers(skiplist_keys(sl)), (std::vector<uintptr_t>{1, 2, 3}));
    EXPECT_EQ(numbers(skiplist_values(sl)), (std::vector<uintptr_t>{10, 20, 30}));
    EXPECT_EQ(skiplist_lookup(sl, P(1)), P(10));
    EXPECT_EQ(skiplist_count(sl), 3u);
    skiplist_free(sl);
}

TEST_F(SkiplistTest, OrderIsLow32BitsThenWholeValue)
{
    // 2^32 + 1 and 1 share the hash 1: two entries, the smaller first, and
    // both before 2, whose hash is larger.
    const uintptr_t big = (uintptr_t(1) << 32) + 1;
    skiplist_t *sl = numeric_list();
    skiplist_insert(sl, P(2), P(2), __FILE__, __LINE__);
    skiplist_insert(sl, P(big), P(big), __FILE__, __LINE__);
    skiplist_insert(sl, P(1), P(1), __FILE__, __LINE__);
    // The low half of 2^32 is 0, so this key hashes to 0 and sorts ahead of 1 although it is
    // numerically larger.
    skiplist_insert(sl, P(uintptr_t(1) << 32), P(7), __FILE__, __LINE__);
    EXPECT_EQ(numbers(skiplist_keys(sl)),
              (std::vector<uintptr_t>{uintptr_t(1) << 32, 1, big, 2}));
    EXPECT_EQ(skiplist_lookup(sl, P(big)), P(big));
    EXPECT_EQ(skiplist_lookup(sl, P(1)), P(1));
    // skiplist_first gives the value of the first entry, 7, not its key.
    EXPECT_EQ(U(skiplist_first(sl)), 7u);
    skiplist_free(sl);
}

TEST_F(SkiplistTest, TextKeysOrderByHashThenCompare)
{
    // "ab" and "c^" both hash to 584; "b" hashes to 196.
    auto cmp = [](const void *a, const void *b) {
        return strcmp(static_cast<const char *>(a), static_cast<const char *>(b));
    };
    ASSERT_EQ(skiplist_strhash("c^"), 584u);
    skiplist_t *sl = skiplist_new(skiplist_strhash, cmp, nullptr, __FILE__, __LINE__);
    // Separate arrays give the keys distinct addresses. The later lookup through other_ab, which
    // has the same text at another address, succeeds only if keys are compared by content, and it
    // returns the stored pointer.
    char c[] = "c^", b[] = "b", ab[] = "ab";
    for (char *k : {c, b, ab})
        skiplist_insert(sl, k, k, __FILE__, __LINE__);
    vec_t *keys = skiplist_keys(sl);
    ASSERT_EQ(vec_size(keys), 3u);
    EXPECT_STREQ(static_cast<char *>(vec_elementAt(keys, 0)), "b");
    EXPECT_STREQ(static_cast<char *>(vec_elementAt(keys, 1)), "ab");
    EXPECT_STREQ(static_cast<char *>(vec_elementAt(keys, 2)), "c^");
    vec_free(keys);
    char other_ab[] = "ab";
    EXPECT_EQ(skiplist_lookup(sl, other_ab), ab);
    EXPECT_EQ(skiplist_insert(sl, other_ab, other_ab, __FILE__, __LINE__), 0);
    skiplist_free(sl);
}

TEST_F(SkiplistTest, StrhashDoublesAndAddsSignedBytes)
{
    // The running sum takes in a character and is then doubled: 'a' gives 97 * 2 = 194, then (194
    // + 98) * 2 = 584. A byte of 0xff counts as -1 and so gives -2.
    EXPECT_EQ(skiplist_strhash("ab"), 584u);
    EXPECT_EQ(skiplist_strhash(""), 0u);
    // Bytes above 0x7F count as negative.
    EXPECT_EQ(skiplist_strhash("\xff"), uint32_t(-2));
}

TEST_F(SkiplistTest, RemoveKeepsHeaderLevel)
{
    skiplist_t *sl = numeric_list();
    for (uintptr_t k = 1; k <= 200; k++)
        skiplist_insert(sl, P(k), P(k), __FILE__, __LINE__);
    uint32_t level = sl->header->level;
    EXPECT_GT(level, 1u);
    EXPECT_EQ(skiplist_remove(sl, P(500)), nullptr);
    EXPECT_EQ(skiplist_count(sl), 200u);
    // k is unsigned. Starting from the even 200 it reaches 0 and stops; from an odd start it would
    // step from 1 past zero to a huge value and the loop would go on.
    for (uintptr_t k = 200; k >= 1; k -= 2)
        EXPECT_EQ(skiplist_remove(sl, P(k)), P(k));
    expect_well_formed(sl);
    for (uintptr_t k = 1; k <= 199; k += 2)
        EXPECT_EQ(skiplist_remove(sl, P(k)), P(k));
    EXPECT_EQ(skiplist_count(sl), 0u);
    EXPECT_EQ(skiplist_first(sl), nullptr);
    // Removing nodes does not lower the header's level, even when the list is empty.
    // skiplist_clear is what brings it back to 1.
    EXPECT_EQ(sl->header->level, level);
    skiplist_clear(sl);
    EXPECT_EQ(sl->header->level, 1u);
    skiplist_free(sl);
}

TEST_F(SkiplistTest, FloorAndNext)
{
    skiplist_t *sl = numeric_list();
    for (uintptr_t k : {10, 20, 30})
        skiplist_insert(sl, P(k), P(k * 10), __FILE__, __LINE__);
    // Floor is the value at the largest key not above the given one, next the value at the
    // smallest key strictly above it. For 20 that is 200 and 300, for 15 it is 100 and 200; 0
    // stands for a null result.
    struct {
        uintptr_t key, floor, next;
    } cases[] = {
        {5, 0, 100}, {10, 100, 200}, {15, 100, 200}, {20, 200, 300}, {30, 300, 0}, {35, 300, 0},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(U(skiplist_lookupFloor(sl, P(c.key))), c.floor) << c.key;
        EXPECT_EQ(U(skiplist_lookupNext(sl, P(c.key))), c.next) << c.key;
    }
    skiplist_free(sl);
}

TEST_F(SkiplistTest, NullAndEmptyLists)
{
    EXPECT_FALSE(skiplist_haskey(nullptr, P(1)));
    skiplist_free(nullptr);
    skiplist_t *sl = numeric_list();
    EXPECT_FALSE(skiplist_haskey(sl, P(1)));
    EXPECT_EQ(skiplist_lookupFloor(sl, P(1)), nullptr);
    EXPECT_EQ(skiplist_lookupNext(sl, P(1)), nullptr);
    EXPECT_EQ(numbers(skiplist_keys(sl)), std::vector<uintptr_t>{});
    skiplist_free(sl);
}

TEST_F(SkiplistTest, ForEachVisitsInOrderAndIgnoresResults)
{
    skiplist_t *sl = numeric_list();
    for (uintptr_t k : {3, 1, 2})
        skiplist_insert(sl, P(k), P(k), __FILE__, __LINE__);
    std::vector<uintptr_t> seen;
    // The visitor returns 1, yet all three keys are seen and the call itself returns 0, so a
    // visitor cannot stop the walk by its result.
    auto visit = [](void *ctx, const void *key, void *) {
        static_cast<std::vector<uintptr_t> *>(ctx)->push_back(U(key));
        return 1;
    };
    EXPECT_EQ(skiplist_forEach(sl, &seen, visit), 0);
    EXPECT_EQ(seen, (std::vector<uintptr_t>{1, 2, 3}));
    skiplist_free(sl);
}

TEST_F(SkiplistTest, CopyKeepsCallbacksAndOrder)
{
    skiplist_t *sl = numeric_list();
    for (uintptr_t k : {uintptr_t(5), (uintptr_t(1) << 32) + 5, uintptr_t(4)})
        skiplist_insert(sl, P(k), P(k + 1), __FILE__, __LINE__);
    skiplist_t *c = skiplist_copy(sl);
    // Freeing the original first makes the checks below depend on the copy having nodes of its
    // own. The keys 5 and 2^32 + 5 share a hash, so the copy needs the comparison too.
    skiplist_free(sl);
    EXPECT_EQ(numbers(skiplist_keys(c)), (std::vector<uintptr_t>{4, 5, (uintptr_t(1) << 32) + 5}));
    EXPECT_EQ(skiplist_lookup(c, P(5)), P(6));
    expect_well_formed(c);
    skiplist_free(c);
}

TEST_F(SkiplistTest, KeyText)
{
    EXPECT_STREQ(skiplist_keyToString(nullptr), "NULL");
    char expect[32];
    snprintf(expect, sizeof expect, "%p", P(0x1234));
    EXPECT_STREQ(skiplist_keyToString(P(0x1234)), expect);
}

// Keys go in ascending, so the heights read along level 0 are also in order of insertion, which
// the growth check below relies on.
std::vector<uint32_t> node_levels(uint32_t n)
{
    skiplist_t *sl = numeric_list();
    for (uintptr_t k = 1; k <= n; k++)
        skiplist_insert(sl, P(k), P(k), __FILE__, __LINE__);
    std::vector<uint32_t> levels;
    for (skiplist_node_t *x = sl->header->forward[0]; x; x = x->forward[0])
        levels.push_back(x->level);
    skiplist_free(sl);
    return levels;
}

TEST_F(SkiplistTest, HeightsAreReproducibleAndPrivate)
{
    std::vector<uint32_t> first = node_levels(300);
    skiplist_reset();
    // Reseeding and drawing from the C library's generator in between would change the heights if
    // the list took them from rand().
    srand(12345);
    for (int i = 0; i < 17; i++)
        (void)rand();
    std::vector<uint32_t> again = node_levels(300);
    EXPECT_EQ(first, again);
    // A level grows by at most one over the levels already in use.
    uint32_t in_use = 1;
    for (uint32_t level : first) {
        EXPECT_LE(level, in_use + 1);
        in_use = std::max(in_use, level);
    }
}

// Random inserts and removals against an ordered reference model.
TEST_F(SkiplistTest, AgreesWithReferenceModel)
{
    // The map sorts by the same rule as the list's default callbacks, so upper_bound and the final
    // key order can be compared directly.
    auto order = [](uintptr_t a, uintptr_t b) {
        return std::make_pair(uint32_t(a), a) < std::make_pair(uint32_t(b), b);
    };
    std::map<uintptr_t, uintptr_t, decltype(order)> model(order);
    std::mt19937_64 rng(7);
    skiplist_t *sl = numeric_list();
    for (int step = 0; step < 20000; step++) {
        // Few distinct low halves, so equal hashes are common.
        uintptr_t key = (rng() % 64) | (uintptr_t(rng() % 4) << 32);
        // Key 0 would be a null pointer, so it is skipped. That leaves 255 keys with nonzero
        // values, and a result of 0 can stand for an absent entry.
        if (!key)
            continue;
        switch (rng() % 4) {
        case 0:
        case 1: {
            // emplace keeps the old value when the key exists, which matches an insert that
            // returns 0.
            bool fresh = model.emplace(key, key * 3).second;
            ASSERT_EQ(skiplist_insert(sl, P(key), P(key * 3), __FILE__, __LINE__), fresh ? 1 : 0);
            break;
        }
        case 2: {
            auto it = model.find(key);
            uintptr_t want = it == model.end() ? 0 : it->second;
            if (it != model.end())
                model.erase(it);
            ASSERT_EQ(U(skiplist_remove(sl, P(key))), want);
            break;
        }
        default: {
            auto next = model.upper_bound(key);
            ASSERT_EQ(U(skiplist_lookupNext(sl, P(key))), next == model.end() ? 0 : next->second);
            auto floor = model.upper_bound(key);
            // The entry just before the upper bound is the key itself if present, otherwise the
            // nearest smaller one; at begin() there is none.
            uintptr_t want = floor == model.begin() ? 0 : std::prev(floor)->second;
            ASSERT_EQ(U(skiplist_lookupFloor(sl, P(key))), want);
        }
        }
    }
    expect_well_formed(sl);
    std::vector<uintptr_t> want;
    for (const auto &kv : model)
        want.push_back(kv.first);
    EXPECT_EQ(numbers(skiplist_keys(sl)), want);
    skiplist_free(sl);
}

} // namespace
