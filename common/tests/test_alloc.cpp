/*
 * Tests the string, array and bulk allocators and the library's own sort and binary search. The
 * allocator tests check contents, cut-off lengths and overlap directly, and the out-of-memory case
 * in a child process. The sorting tests share one comparison function and fill their arrays so
 * that the sorted result is known in advance.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "alloc.h"
#include "alloc_bulk.h"

namespace {

int cmp_int(const void *a, const void *b)
{
    int x = *static_cast<const int *>(a), y = *static_cast<const int *>(b);
    // Gives -1, 0 or 1 without subtracting the values, which could overflow.
    return (x > y) - (x < y);
}

TEST(Alloc, ConcatAndPrintf)
{
    char *a = alloc_concat("ab", "cd");
    EXPECT_STREQ(a, "abcd");
    // The old string is handed over and the variable replaced, so only the result is freed here.
    a = alloc_concat_free(a, "ef");
    EXPECT_STREQ(a, "abcdef");
    free(a);
    char *p = alloc_printf("%d-%s", 7, "x");
    EXPECT_STREQ(p, "7-x");
    free(p);
}

TEST(Alloc, PrintfCutsLongText)
{
    std::string big(5000, 'q');
    testing::internal::CaptureStderr();
    char *p = alloc_printf("%s", big.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "buffer overflow in vsnprintf");
    EXPECT_EQ(strlen(p), 4095u);
    free(p);
}

// Objects come back zeroed after reuse, of every size class and past the
// largest, and never overlap.
TEST(Alloc, BulkObjectsAreZeroedAndApart)
{
    for (size_t n : {size_t{1}, size_t{16}, size_t{24}, size_t{512}, size_t{513}, size_t{4000}}) {
        std::vector<unsigned char *> live;
        for (int i = 0; i < 3; i++) {
            auto *p = static_cast<unsigned char *>(alloc_bulk(n));
            for (size_t k = 0; k < n; k++)
                EXPECT_EQ(p[k], 0) << n;
            // Leaves the block dirty, so that a later allocation which reuses it uncleared fails
            // the zero check.
            memset(p, 0xA5, n);
            for (unsigned char *q : live)
                EXPECT_TRUE(p + n <= q || q + n <= p) << n;
            live.push_back(p);
        }
        for (unsigned char *p : live)
            alloc_bulk_free(p, n);
    }
}

TEST(AllocDeath, OverflowingArrayIsOutOfMemory)
{
    // The product doesn't fit in size_t; unchecked, it would wrap around to a different size.
    EXPECT_EXIT(alloc_array(SIZE_MAX / 2, 4), testing::ExitedWithCode(1), "out of memory");
}

TEST(Sort, SortsAndSearches)
{
    std::vector<int> v;
    // 7919 shares no factor with 1000, so the values 0, 919, 838 and so on hit each number below
    // 1000 once. After sorting, each value equals its index.
    for (int i = 0; i < 1000; i++)
        v.push_back((i * 7919) % 1000);
    osd_qsort(v.data(), v.size(), sizeof(int), cmp_int);
    for (int i = 0; i < 1000; i++)
        ASSERT_EQ(v[i], i);
    int key = 417;
    EXPECT_EQ(osd_bsearch(&key, v.data(), v.size(), sizeof(int), cmp_int), &v[417]);
    key = 5000;
    EXPECT_EQ(osd_bsearch(&key, v.data(), v.size(), sizeof(int), cmp_int), nullptr);
    EXPECT_EQ(osd_bsearch(&key, v.data(), 0, sizeof(int), cmp_int), nullptr);
}

TEST(Sort, ManyEqualElementsTerminate)
{
    std::vector<int> v(100000, 3);
    osd_qsort(v.data(), v.size(), sizeof(int), cmp_int);
    for (int x : v)
        ASSERT_EQ(x, 3);
}

TEST(Sort, LargeElementsUseHeapPivot)
{
    // key comes first because cmp_int reads an int at the start of the element.
    struct big { int key; char pad[1000]; };
    std::vector<big> v(50);
    for (int i = 0; i < 50; i++)
        v[i].key = 49 - i;
    osd_qsort(v.data(), v.size(), sizeof(big), cmp_int);
    for (int i = 0; i < 50; i++)
        ASSERT_EQ(v[i].key, i);
}

} // namespace
