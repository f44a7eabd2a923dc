// Free cache: keeps released fixed-size objects for reuse, so containers that
// create and drop records constantly rarely reach the allocator.
#pragma once
#include <cstdint>

struct freecache_t {
    uint64_t obj_size; // bytes per object, at least a pointer
    uint32_t num_free; // objects on the free list
    uint32_t max_free; // most objects the free list keeps
    void *free_list;   // first free object; each links on through its first word
};

freecache_t *freecache_new(uint64_t obj_size, uint32_t max_objs);
// A zero-filled object, reused when one is free; null for a null cache.
void *freecache_alloc(freecache_t *fc);
// Keeps the object and returns the new free count, or frees it and returns 0
// when the free list is full.
uint32_t freecache_release(freecache_t *fc, void *obj);
// Frees the free objects and the cache; objects handed out stay with their owners.
int freecache_free(freecache_t *fc);
uint32_t freecache_numFree(const freecache_t *fc);
uint32_t freecache_maxFree(const freecache_t *fc);
bool freecache_isFull(const freecache_t *fc);
bool freecache_isEmpty(const freecache_t *fc);
void freecache_dump(const freecache_t *fc);
