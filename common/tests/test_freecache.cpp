/*
 * Checks a cache that keeps released objects of one size on a bounded free list for reuse. Objects
 * go out through alloc and come back through release, until the list is full and further ones are
 * freed. Null arguments are tolerated by some calls and fatal to others, and both sides are fixed
 * here.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "freecache.h"

namespace {

TEST(Freecache, FullListFreesFurtherReleasesAndReusesNewestZeroed)
{
    freecache_t *fc = freecache_new(32, 2);
    void *a = freecache_alloc(fc), *b = freecache_alloc(fc), *c = freecache_alloc(fc);
    EXPECT_TRUE(freecache_isEmpty(fc));
    // Release returns the new length of the list, and 0 when the object was freed instead of kept.
    EXPECT_EQ(freecache_release(fc, a), 1u);
    // Dirties b so that the check for zeroed memory below can fail.
    memset(b, 0xAB, 32);
    EXPECT_EQ(freecache_release(fc, b), 2u);
    EXPECT_TRUE(freecache_isFull(fc));
    EXPECT_EQ(freecache_release(fc, c), 0u);
    EXPECT_EQ(freecache_numFree(fc), 2u);

    char *again = static_cast<char *>(freecache_alloc(fc));
    EXPECT_EQ(again, b);
    for (int i = 0; i < 32; i++)
        ASSERT_EQ(again[i], 0) << i;
    EXPECT_EQ(freecache_numFree(fc), 1u);
    // An object taken from the cache is ordinary heap memory and may go to free().
    free(again);
    EXPECT_EQ(freecache_free(fc), 0);
}

TEST(Freecache, NullCache)
{
    EXPECT_TRUE(freecache_isFull(nullptr));
    EXPECT_TRUE(freecache_isEmpty(nullptr));
    EXPECT_EQ(freecache_alloc(nullptr), nullptr);
    EXPECT_EQ(freecache_numFree(nullptr), 0u);
    EXPECT_EQ(freecache_maxFree(nullptr), 0u);
    EXPECT_EQ(freecache_free(nullptr), 0);
}

TEST(Freecache, DumpListsFreeObjects)
{
    freecache_t *fc = freecache_new(sizeof(void *), 4);
    void *obj = freecache_alloc(fc);
    freecache_release(fc, obj);
    testing::internal::CaptureStderr();
    freecache_dump(fc);
    char expect[256];
    snprintf(expect, sizeof expect,
             "Freecache: %p\n\tobj_size: 8\n\tnum_free: 1\n\tmax_free: 4\n\tfree_list:\n\t\t[%p]\n",
             static_cast<void *>(fc), obj);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), expect);
    freecache_free(fc);
}

TEST(FreecacheDeath, Preconditions)
{
    EXPECT_DEATH(freecache_new(0, 1), "obj_size != 0");
    EXPECT_DEATH(freecache_new(8, 0), "max_objs != 0");
    EXPECT_DEATH(freecache_new(2, 1), "obj_size >= sizeof \\(void\\*\\)");
    // Only its address matters, as a pointer that is not null.
    int obj;
    EXPECT_DEATH(freecache_release(nullptr, &obj), "fc != NULL");
    freecache_t *fc = freecache_new(8, 1);
    EXPECT_DEATH(freecache_release(fc, nullptr), "obj != NULL");
    freecache_free(fc);
}

} // namespace
