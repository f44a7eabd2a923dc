/*
 * Tests a chained hash table with pluggable hash and compare functions, from the bare hash values
 * up to its usage tracking. Most tests fill a small table with chosen keys so that the bucket of
 * each entry is known, then check the order in which entries come out. Keys are either strings or
 * small integers dressed up as pointers. The tracking tests also capture the trace output, and
 * there the order of calls matters, since clashes are reported as they happen and the summary only
 * on request.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hash.h"
#include "trace_capture.h"

namespace {

class Hash : public testing::Test {
protected:
    void TearDown() override
    {
        // Clears the hash module first, then the vector module, whose vectors the key and value
        // lists are made of.
        hash_reset();
        vec_reset();
    }
};

void *num(uintptr_t n)
{
    return reinterpret_cast<void *>(n);
}

// Copies the keys in the table's own order and frees the vector. Only fits tables whose keys are C
// strings.
std::vector<std::string> string_keys(const hash_t *h)
{
    vec_t *keys = hash_keys(h);
    std::vector<std::string> out;
    for (uint32_t i = 0; i < vec_size(keys); i++)
        out.push_back(static_cast<const char *>(vec_elementAt(keys, i)));
    vec_free(keys);
    return out;
}

TEST_F(Hash, StringHashes)
{
    // The hash starts at 5381 and for each byte multiplies by 33 and adds it. For "a" that is 5381
    // * 33 + 97 = 177670, and for "\xff" it is 177573 - 1 = 177572. The folding version treats "A"
    // as "a".
    struct {
        const char *text;
        uint32_t strhash, strcasehash;
    } cases[] = {
        {"", 5381, 5381},
        {"a", 177670, 177670},
        {"A", 177638, 177670},
        // Bytes from 0x80 count as negative.
        {"\xff", 177572, 177572},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(hash_strhash(c.text), c.strhash) << c.text;
        EXPECT_EQ(hash_strcasehash(c.text), c.strcasehash) << c.text;
    }
    EXPECT_EQ(hash_strcasehash("Hello"), hash_strhash("hello"));
    EXPECT_EQ(hash_strcasecmp("Hello", "hELLO"), 0);
    EXPECT_NE(hash_strcmp("Hello", "hELLO"), 0);
    // Only the low 32 bits of the pointer are kept, so the leading 1 is lost.
    EXPECT_EQ(hash_voidhash(num(0x123456789)), 0x23456789u);
    EXPECT_EQ(hash_voidcmp(num(5), num(5)), 0);
    EXPECT_EQ(hash_voidcmp(num(5), num(6)), 1);
}

TEST_F(Hash, InsertNeverOverwritesReplaceDoes)
{
    hash_t *h = hash_new(7, hash_strhash, hash_strcmp);
    std::string key = "k";
    EXPECT_EQ(hash_insert(h, "k", nullptr), 1);
    // The key is equal in text but lies at another address, so the compare function decides, not
    // the pointer. The stored null stays, and only hash_haskey can tell it from a missing key.
    EXPECT_EQ(hash_insert(h, key.c_str(), num(1)), 0);
    EXPECT_EQ(hash_lookup(h, "k"), nullptr);
    EXPECT_TRUE(hash_haskey(h, "k"));
    EXPECT_EQ(hash_replace(h, key.c_str(), num(2)), 1);
    EXPECT_EQ(hash_lookup(h, "k"), num(2));
    EXPECT_EQ(hash_count(h), 1u);
    EXPECT_EQ(hash_remove(h, "absent"), nullptr);
    EXPECT_EQ(hash_count(h), 1u);
    EXPECT_EQ(hash_remove(h, "k"), num(2));
    EXPECT_EQ(hash_count(h), 0u);
    EXPECT_FALSE(hash_haskey(h, "k"));
    hash_free(h);
    hash_free(nullptr);
}

TEST_F(Hash, BucketOrderAndChainsInInsertionOrder)
{
    // With one-letter keys in 3 buckets: a, d, g share a bucket.
    hash_t *h = hash_new(3, hash_strhash, hash_strcmp);
    // The hashes of a, d and g leave 1 when divided by 3, that of c leaves 0 and that of b leaves
    // 2. The expected order is therefore c, then g, a, d, then b.
    for (const char *k : {"g", "b", "a", "d", "c"})
        hash_insert(h, k, const_cast<char *>(k));
    std::vector<std::string> expect;
    for (uint32_t b = 0; b < 3; b++)
        for (const char *k : {"g", "b", "a", "d", "c"})
            if (hash_strhash(k) % 3 == b)
                expect.push_back(k);
    EXPECT_EQ(string_keys(h), expect);
    vec_t *values = hash_values(h);
    ASSERT_EQ(vec_size(values), 5u);
    for (uint32_t i = 0; i < 5; i++)
        EXPECT_EQ(static_cast<const char *>(vec_elementAt(values, i)), expect[i]);
    vec_free(values);
    hash_free(h);
}

TEST_F(Hash, ForEachStopsAtFirstNonZero)
{
    hash_t *h = hash_new(5, nullptr, nullptr);
    for (uintptr_t k = 1; k <= 5; k++)
        hash_insert(h, num(k), num(k * 10));
    struct walk {
        int visits = 0;
    } w;
    auto visitor = [](void *context, const void *, void *) {
        // The third visit returns 7, which has to come back from hash_forEach unchanged and end
        // the pass.
        return ++static_cast<walk *>(context)->visits == 3 ? 7 : 0;
    };
    EXPECT_EQ(hash_forEach(h, &w, visitor), 7);
    EXPECT_EQ(w.visits, 3);
    w.visits = 0;
    EXPECT_EQ(hash_forEach(h, &w, [](void *context, const void *, void *) {
                  ++static_cast<walk *>(context)->visits;
                  return 0;
              }),
              0);
    EXPECT_EQ(w.visits, 5);
    hash_free(h);
}

TEST_F(Hash, VisitorMayRemoveItsOwnEntry)
{
    // One bucket puts all four entries on the same chain, where removing the current entry would
    // lose the rest if the pass read its link afterwards.
    hash_t *h = hash_new(1, nullptr, nullptr);
    for (uintptr_t k = 1; k <= 4; k++)
        hash_insert(h, num(k), num(k));
    EXPECT_EQ(hash_forEach(h, h, [](void *context, const void *key, void *) {
                  hash_remove(static_cast<hash_t *>(context), key);
                  return 0;
              }),
              0);
    EXPECT_EQ(hash_count(h), 0u);
    hash_free(h);
}

TEST_F(Hash, ClearCopyAssign)
{
    hash_t *h = hash_new(4, hash_strhash, hash_strcmp);
    for (const char *k : {"x", "y", "z", "w", "v"})
        hash_insert(h, k, const_cast<char *>(k));
    // The copy has to have entries of its own, as the source is cleared next and "z" is still
    // looked up in the copy.
    hash_t *c = hash_copy(h);
    EXPECT_EQ(string_keys(c), string_keys(h));
    EXPECT_EQ(hash_count(c), 5u);

    hash_clear(h);
    EXPECT_EQ(hash_count(h), 0u);
    EXPECT_TRUE(string_keys(h).empty());
    EXPECT_STREQ(static_cast<const char *>(hash_lookup(c, "z")), "z");

    // Into a table of another size: the source's buckets are taken over.
    hash_t *small = hash_new(2, hash_strhash, hash_strcmp);
    hash_insert(small, "old", nullptr);
    EXPECT_EQ(hash_assign(small, c), small);
    // The size goes from 2 to 4 along with the contents, which keeps the order of the keys equal
    // to that of the source.
    EXPECT_EQ(small->size, 4u);
    EXPECT_EQ(string_keys(small), string_keys(c));
    EXPECT_FALSE(hash_haskey(small, "old"));

    // A table hashing differently still finds every key it was given.
    hash_t *folded = hash_new(3, hash_strcasehash, hash_strcasecmp);
    hash_assign(folded, c);
    for (const char *k : {"X", "y", "Z", "w", "V"})
        EXPECT_TRUE(hash_haskey(folded, k)) << k;

    // A null target makes a new table, and a null source gives null back.
    hash_t *fresh = hash_assign(nullptr, c);
    EXPECT_NE(fresh, c);
    EXPECT_EQ(string_keys(fresh), string_keys(c));
    EXPECT_EQ(hash_assign(fresh, nullptr), nullptr);

    for (hash_t *t : {h, c, small, folded})
        hash_free(t);
}

TEST_F(Hash, TrackedTableReportsClashes)
{
    TraceCapture trace;
    // Has to come before hash_new, so that the table is made with a debug record.
    hash_setTracking(true);
    hash_t *h = hash_new(4, nullptr, nullptr, "sym.c", 40);
    // 1, 5 and 9 share bucket 1; 2 has its own.
    for (uintptr_t k : {1, 5, 9, 2})
        hash_insert(h, num(k), num(k * 100), "use.c", 12);
    ASSERT_NE(h->debug, nullptr);
    // 5 meets one entry in bucket 1 and 9 meets two, which makes 3 clashes. util counts buckets in
    // use, here 1 and 2, while usage counts entries.
    EXPECT_EQ(h->debug->clashes, 3u);
    EXPECT_EQ(h->debug->util, 2u);
    EXPECT_EQ(h->debug->max_util, 2u);
    EXPECT_EQ(h->debug->max_usage, 4u);
    vec_t *keys = hash_keys(h);
    EXPECT_EQ(vec_elementAt(keys, 0), num(1));
    EXPECT_EQ(vec_elementAt(keys, 1), num(5));
    EXPECT_EQ(vec_elementAt(keys, 2), num(9));
    EXPECT_EQ(vec_elementAt(keys, 3), num(2));
    vec_free(keys);

    hash_t *other = hash_new(8, hash_strhash, hash_strcmp, "tab.c", 7);
    // 2 was alone in its bucket, so util falls to 1. The report still shows 2/4, because it prints
    // the highest value reached.
    hash_remove(h, num(2));
    EXPECT_EQ(h->debug->util, 1u);
    // Freed before the report on purpose: the table is still listed, with n in the alive column.
    hash_free(other);
    hash_dumpMasterList();

    char clash1[160], clash2[160], line_h[160], line_other[160];
    // At the inserting caller's site.
    snprintf(clash1, sizeof clash1, "use.c:12            > HASH @ sym.c:40 (2/4) clashed 1 times inserting (%p,%p)",
             num(5), num(500));
    snprintf(clash2, sizeof clash2, "use.c:12            > HASH @ sym.c:40 (3/4) clashed 2 times inserting (%p,%p)",
             num(9), num(900));
    snprintf(line_h, sizeof line_h, "# %p    sym.c:40    2/4    4/4    3    Y    Y    Y",
             static_cast<void *>(h));
    snprintf(line_other, sizeof line_other, "# %p    tab.c:7    0/8    0/8    0    n    n    n",
             static_cast<void *>(other));
    std::vector<std::string> expect = {
        clash1,
        clash2,
        "# Hash Table Master List:",
        "# ptr    file:line    max_util/capacity    max_usage/capacity    clashes    voidcmp    "
        "voidhash    alive",
        line_h,
        line_other,
    };
    EXPECT_EQ(trace.lines(), expect);
    hash_free(h);
}

TEST_F(Hash, ReportWithoutTables)
{
    TraceCapture trace;
    hash_setTracking(true);
    hash_dumpMasterList();
    std::vector<std::string> expect = {
        "# Hash Table Master List:",
        "# ptr    file:line    max_util/capacity    max_usage/capacity    clashes    voidcmp    "
        "voidhash    alive",
        "# No hash tables were used",
    };
    EXPECT_EQ(trace.lines(), expect);
}

TEST_F(Hash, CopyOfTrackedTableIsTrackedButNotReported)
{
    hash_setTracking(true);
    hash_t *h = hash_new(2, nullptr, nullptr, "a.c", 1);
    hash_insert(h, num(2), nullptr);
    hash_insert(h, num(4), nullptr);
    // Tracking is off when the copy is made, so its debug record can come only from the source
    // being tracked.
    hash_setTracking(false);
    hash_t *c = hash_copy(h, "b.c", 2);
    ASSERT_NE(c->debug, nullptr);
    EXPECT_STREQ(c->debug->file, "b.c");
    // 2 and 4 both fall into bucket 0 of 2, which is one clash.
    EXPECT_EQ(c->debug->clashes, 1u);
    EXPECT_EQ(c->debug->table, c);
    hash_free(c);
    TraceCapture trace;
    hash_dumpMasterList();
    // Two heading lines and one for h. The clash message went out before the capture began, and
    // the copy is not listed.
    EXPECT_EQ(trace.lines().size(), 3u);
    hash_free(h);
}

TEST(HashDeath, BadSizes)
{
    // The macros run the statement in a child process, so the test itself goes on. A size of 0
    // breaks an assertion, while one too large to allocate ends with exit code 1.
    EXPECT_DEATH(hash_new(0, nullptr, nullptr), "size != 0");
    EXPECT_EXIT(hash_new(0xFFFFFFFFu, nullptr, nullptr), testing::ExitedWithCode(1),
                "out of memory");
}

} // namespace
