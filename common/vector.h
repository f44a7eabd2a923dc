// Growable array of untyped pointers, with stacked iterators that survive
// insertion and removal, and optional creation-site tracking ("adt").
#pragma once

#include <cassert>
#include <cstdint>
#include <source_location>

// Creation calls take the caller's source position for tracking; left out,
// it is the position of the call.
#define QV8_SITE_FILE std::source_location::current().file_name()
#define QV8_SITE_LINE static_cast<int>(std::source_location::current().line())

// Storage is sized in 32-bit bytes: fewer than 2^29 slots.
constexpr uint32_t VEC_MAX_CAPACITY = (1u << 29) - 1;
constexpr uint32_t VEC_NOT_FOUND = 0xFFFFFFFFu;

struct vec_iter_t {
    uint32_t index;   // element returned next
    vec_iter_t *next; // iterator pushed before this one
};

struct vec_debug_t {
    struct vec_t *vector; // kept after the vector is freed, for the report
    uint32_t flags;       // VEC_DEBUG_ALIVE
    const char *file;
    int line;
    uint32_t capacity;
    uint32_t max_count;
};
constexpr uint32_t VEC_DEBUG_ALIVE = 1;

struct vec_t {
    uint32_t size;
    uint32_t capacity; // 0 while there is no storage
    uint32_t initial_capacity;
    vec_iter_t *iterator; // top of the iterator stack
    void **data;          // null until the first growth
    uint32_t id;
    vec_debug_t *debug;   // null when untracked
};

typedef int (*vec_cmpfn_t)(const void *, const void *);

vec_t *vec_new(const char *file = QV8_SITE_FILE, int line = QV8_SITE_LINE);
vec_t *vec_newSized(uint32_t initial_capacity, const char *file = QV8_SITE_FILE,
                    int line = QV8_SITE_LINE);
vec_t *vec_copy(const vec_t *p, const char *file = QV8_SITE_FILE, int line = QV8_SITE_LINE);
void vec_free(vec_t *p);

// In line: the code generator asks for sizes and elements in its every walk.
inline uint32_t vec_size(const vec_t *p)
{
    return p ? p->size : 0;
}
uint32_t vec_add(vec_t *p, void *element);
uint32_t vec_addUnique(vec_t *p, void *element);
uint32_t vec_insertAt(vec_t *p, void *element, uint32_t index);
void vec_setAt(vec_t *p, void *element, uint32_t index);
void vec_move(vec_t *p, uint32_t from, uint32_t to);
int vec_removeAt(vec_t *p, uint32_t index);
int vec_remove(vec_t *p, void *element);
void vec_clear(vec_t *p);
void *vec_top(const vec_t *p);
void *vec_pop(vec_t *p);
inline void *vec_elementAt(const vec_t *p, uint32_t index)
{
    assert(p != nullptr);
    if (index >= p->size)
        return nullptr;
    assert(p->data != nullptr);
    return p->data[index];
}
uint32_t vec_indexOf(const vec_t *p, const void *element);
inline bool vec_contains(const vec_t *p, const void *element)
{
    return vec_indexOf(p, element) != VEC_NOT_FOUND;
}
uint32_t vec_addAll(vec_t *p, vec_t *n);
uint32_t vec_addAllUnique(vec_t *p, vec_t *n);
void vec_sort(vec_t *p, vec_cmpfn_t compare);

// Iteration: vec_iterBegin(v); while (vec_iterEnd(v, vec_iterHasNext(v))) {
// x = vec_iterNext(v); ... }. A loop left early calls vec_iterEnd(v, 0).
void vec_iterBegin(vec_t *p);
bool vec_iterHasNext(const vec_t *p);
void *vec_iterNext(vec_t *p);
void *vec_iterPeek(const vec_t *p);
int vec_iterEnd(vec_t *p, int more);
void *vec_iterFirst(vec_t *p);

void vec_setTracking(bool on);
void vec_dumpMasterList();
// Drops the tracking state and the serial counter, for tests.
void vec_reset();
