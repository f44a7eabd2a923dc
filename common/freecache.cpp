/*
 * Hands out fixed-size objects and takes them back onto a singly linked list threaded through the
 * free objects themselves, so the list needs no memory of its own. The object released last is the
 * next one given out. Only free objects are counted; those handed out leave no trace here.
 */
#include "freecache.h"

#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "alloc.h"

freecache_t *freecache_new(uint64_t obj_size, uint32_t max_objs)
{
    assert(obj_size != 0);
    assert(max_objs != 0);
    // A free object stores the link to the next in its first bytes, so it needs room for a
    // pointer.
    assert(obj_size >= sizeof (void*));
    assert(obj_size <= SIZE_MAX);
    freecache_t *fc = static_cast<freecache_t *>(alloc_zeroed(sizeof *fc));
    fc->obj_size = obj_size;
    fc->max_free = max_objs;
    return fc;
}

void *freecache_alloc(freecache_t *fc)
{
    if (!fc)
        return nullptr;
    void *obj = fc->free_list;
    if (!obj)
        return alloc_zeroed(static_cast<size_t>(fc->obj_size));
    // The link must be read before the memset below wipes it.
    memcpy(&fc->free_list, obj, sizeof(void *));
    fc->num_free--;
    memset(obj, 0, static_cast<size_t>(fc->obj_size));
    return obj;
}

uint32_t freecache_release(freecache_t *fc, void *obj)
{
    assert(fc != NULL);
    assert(obj != NULL);
    // With a limit of 2, the third object released in a row is freed and the list keeps two.
    if (fc->num_free >= fc->max_free) {
        free(obj);
        return 0;
    }
    memcpy(obj, &fc->free_list, sizeof(void *));
    fc->free_list = obj;
    return ++fc->num_free;
}

int freecache_free(freecache_t *fc)
{
    if (!fc)
        return 0;
    void *obj = fc->free_list;
    while (obj) {
        void *next;
        // The link is copied out first, because free ends the object's life.
        memcpy(&next, obj, sizeof next);
        free(obj);
        obj = next;
    }
    free(fc);
    return 0;
}

uint32_t freecache_numFree(const freecache_t *fc)
{
    return fc ? fc->num_free : 0;
}

uint32_t freecache_maxFree(const freecache_t *fc)
{
    return fc ? fc->max_free : 0;
}

bool freecache_isFull(const freecache_t *fc)
{
    return !fc || fc->num_free == fc->max_free;
}

bool freecache_isEmpty(const freecache_t *fc)
{
    return !fc || fc->num_free == 0;
}

void freecache_dump(const freecache_t *fc)
{
    fprintf(stderr, "Freecache: %p\n", static_cast<const void *>(fc));
    if (!fc)
        return;
    fprintf(stderr, "\tobj_size: %llu\n", static_cast<unsigned long long>(fc->obj_size));
    fprintf(stderr, "\tnum_free: %u\n", fc->num_free);
    fprintf(stderr, "\tmax_free: %u\n", fc->max_free);
    fprintf(stderr, "\tfree_list:\n");
    for (void *obj = fc->free_list; obj;) {
        fprintf(stderr, "\t\t[%p]\n", obj);
        memcpy(&obj, obj, sizeof obj);
    }
}
