/*
 * Implements a growable array of untyped pointers with iterations that survive insertion and
 * removal, plus optional usage tracking. The element array is allocated on first use, and grow()
 * enlarges it before a write that needs room. Open iterations form a stack on the vector itself,
 * with the innermost at the head, and each must be closed through vec_iterEnd(). While tracking is
 * on, new vectors get a debug record in master_list that outlives them, and vec_dumpMasterList()
 * totals these records by creation site. The vectors do not own their elements, and the file's
 * state is shared without locking.
 */
#include "vector.h"

#include <cassert>
#include <cstdlib>
#include <cstring>

#include "alert.h"
#include "alloc.h"
#include "alloc_bulk.h"
#include "freecache.h"
#include "qvdebug.h"

namespace {

struct vec_summary_t {
    const char *file;
    int line;
    uint64_t living, dead, total;
    uint64_t living_capacity, dead_capacity, total_capacity;
};

// Numbers vectors in order of creation; a copy made by vec_copy() carries the number of its
// source.
uint32_t next_id;
// Made by the first create() and kept by vec_reset(), since vectors that outlive the reset may
// still have iterations open.
freecache_t *iter_cache;
bool tracking;
vec_t *master_list;   // vec_debug_t records of tracked vectors, living and dead
vec_t *abandoned;     // master lists replaced by a later switch-on
vec_t *summary_list;  // vec_summary_t, newest site first, "Total Summary" last

bool is_alive(const vec_t *p)
{
    // An untracked vector has no record to consult and counts as alive, so the assertions built on
    // this can fail for tracked vectors only.
    return !p->debug || (p->debug->flags & VEC_DEBUG_ALIVE);
}

// Needs master_list to exist, which vec_setTracking(true) sees to before it raises the flag. The
// file name is stored as a pointer and must outlive the record.
vec_debug_t *add_record(vec_t *p, const char *file, int line)
{
    vec_debug_t *d = static_cast<vec_debug_t *>(alloc_zeroed(sizeof *d));
    d->vector = p;
    d->flags = VEC_DEBUG_ALIVE;
    d->file = file ? file : "?";
    d->line = line;
    p->debug = d;
    vec_add(master_list, d);
    return d;
}

// Records and element arrays come from the bulk allocator: vectors are made
// and dropped by the hundred thousand, most of them short.
vec_t *record_new()
{
    // Neither this nor create() sets data, size, capacity or iterator, so the code depends on
    // alloc_bulk() returning zeroed memory.
    return static_cast<vec_t *>(alloc_bulk(sizeof(vec_t)));
}

void **elements_new(uint64_t capacity)
{
    return static_cast<void **>(alloc_bulk(capacity * sizeof(void *)));
}

void elements_free(void **data, uint32_t capacity)
{
    // The size is passed back along with the block, so the capacity given here must be the one the
    // array was allocated with.
    alloc_bulk_free(data, capacity * sizeof(void *));
}

vec_t *create(uint32_t initial_capacity, const char *file, int line, bool track)
{
    if (!iter_cache)
        iter_cache = freecache_new(sizeof(vec_iter_t), 8192);
    vec_t *p = record_new();
    // The growth rule needs at least one slot to double.
    p->initial_capacity = initial_capacity ? initial_capacity : 1;
    p->id = next_id++;
    if (track)
        add_record(p, file, line);
    return p;
}

// Keeps the high-water mark for the report; removals do not lower it.
void note_size(vec_t *p)
{
    if (p->debug && p->size > p->debug->max_count)
        p->debug->max_count = p->size;
}

// Afterwards the capacity exceeds n.
void grow(vec_t *p, uint32_t n)
{
    assert(is_alive(p));
    // Callers pass the highest index they are about to write, and an append passes the current
    // size.
    if (p->data && n < p->capacity)
        return;
    // An 11th append to a default vector has n = 10 and doubles 10 to 20. Setting index 45 at
    // capacity 10 goes 20, 40, 80. The 64-bit type keeps the doubling from wrapping.
    uint64_t capacity = p->data ? uint64_t{p->capacity} * 2 : p->initial_capacity;
    while (capacity <= n)
        capacity *= 2;
    // Capping is enough as long as n still fits below the limit; beyond that the program reports
    // out of memory and ends.
    if (capacity > VEC_MAX_CAPACITY) {
        if (n >= VEC_MAX_CAPACITY) {
            alloc_out_of_memory();
            cleanup(1);
        }
        capacity = VEC_MAX_CAPACITY;
    }
    void **data = elements_new(capacity);
    if (p->size)
        memcpy(data, p->data, p->size * sizeof(void *));
    // On the first growth there is no old array, and the pointer is null with a capacity of 0.
    elements_free(p->data, p->capacity);
    p->data = data;
    p->capacity = static_cast<uint32_t>(capacity);
    if (p->debug)
        p->debug->capacity = p->capacity;
}

// Needed when a vector is freed in the middle of a loop, as its iteration records come from the
// shared cache and not from the vector.
void release_iterators(vec_t *p)
{
    while (vec_iter_t *it = p->iterator) {
        p->iterator = it->next;
        freecache_release(iter_cache, it);
    }
}

} // namespace

vec_t *vec_new(const char *file, int line)
{
    return create(10, file, line, tracking);
}

vec_t *vec_newSized(uint32_t initial_capacity, const char *file, int line)
{
    return create(initial_capacity, file, line, tracking);
}

// Copies the pointers, not what they point to, and leaves open iterations behind. The copy is
// tracked if its source is, even when tracking has since been switched off.
vec_t *vec_copy(const vec_t *p, const char *file, int line)
{
    if (!p)
        return nullptr;
    vec_t *c = record_new();
    c->size = p->size;
    c->capacity = p->capacity;
    c->initial_capacity = p->initial_capacity;
    c->id = p->id;
    if (p->data) {
        c->data = elements_new(p->capacity);
        if (p->size)
            memcpy(c->data, p->data, p->size * sizeof(void *));
    }
    if (p->debug) {
        vec_debug_t *d = add_record(c, file, line);
        d->capacity = p->capacity;
        d->max_count = p->size;
    }
    return c;
}

void vec_free(vec_t *p)
{
    if (!p)
        return;
    assert(is_alive(p));
    elements_free(p->data, p->capacity);
    release_iterators(p);
    // The record stays in the master list, marked dead, so that the report can count it. Its
    // vector pointer must not be followed from here on.
    if (p->debug)
        p->debug->flags &= ~VEC_DEBUG_ALIVE;
    alloc_bulk_free(p, sizeof *p);
}

uint32_t vec_add(vec_t *p, void *element)
{
    assert(p != NULL);
    grow(p, p->size);
    uint32_t index = p->size++;
    p->data[index] = element;
    note_size(p);
    return index;
}

// Compares pointers in a linear search, so filling a large vector this way takes quadratic time.
uint32_t vec_addUnique(vec_t *p, void *element)
{
    assert(p != NULL);
    uint32_t index = vec_indexOf(p, element);
    return index != VEC_NOT_FOUND ? index : vec_add(p, element);
}

// An index past the end appends; the index actually used is returned. An iteration that has
// returned slots 0 and 1 stands at 2; after an insertion at 2 it moves to 3 and goes on with the
// old element, skipping the new one.
uint32_t vec_insertAt(vec_t *p, void *element, uint32_t index)
{
    assert(p != NULL);
    if (index > p->size)
        index = p->size;
    grow(p, p->size);
    // Iterations at or past the insertion point keep returning what they
    // would have returned.
    for (vec_iter_t *it = p->iterator; it; it = it->next)
        if (it->index >= index)
            it->index++;
    memmove(p->data + index + 1, p->data + index, (p->size - index) * sizeof(void *));
    p->data[index] = element;
    p->size++;
    note_size(p);
    return index;
}

// May write past the end: with size 3, setting index 6 nulls slots 3 to 5 and makes the size 7.
void vec_setAt(vec_t *p, void *element, uint32_t index)
{
    assert(p != NULL);
    grow(p, index > p->size ? index : p->size);
    if (index >= p->size) {
        // Slots past a cleared size may still hold old elements.
        memset(p->data + p->size, 0, (index - p->size) * sizeof(void *));
        p->size = index + 1;
        note_size(p);
    }
    p->data[index] = element;
}

// The elements in between close up by one: moving 0 to 2 in a, b, c, d gives b, c, a, d. Open
// iterations keep their numeric position, so they may repeat or miss an element. A source index
// past the end does nothing.
void vec_move(vec_t *p, uint32_t from, uint32_t to)
{
    assert(p != NULL);
    if (from >= p->size || from == to)
        return;
    // Callers keep both below the size; a later target means the end.
    if (to >= p->size)
        to = p->size - 1;
    if (from == to)
        return;
    grow(p, p->size);
    void *element = p->data[from];
    if (from < to)
        memmove(p->data + from, p->data + from + 1, (to - from) * sizeof(void *));
    else
        memmove(p->data + to + 1, p->data + to, (from - to) * sizeof(void *));
    p->data[to] = element;
}

// Returns 1 if an element was removed and 0 if the index is out of range. The element itself is
// left to the caller.
int vec_removeAt(vec_t *p, uint32_t index)
{
    assert(p != NULL);
    if (index >= p->size)
        return 0;
    assert(p->data != NULL);
    assert(is_alive(p));
    p->size--;
    // An iteration that has just returned this element goes on with its successor.
    for (vec_iter_t *it = p->iterator; it; it = it->next)
        if (it->index > index)
            it->index--;
    memmove(p->data + index, p->data + index + 1, (p->size - index) * sizeof(void *));
    p->data[p->size] = nullptr;
    return 1;
}

int vec_remove(vec_t *p, void *element)
{
    assert(p != NULL);
    uint32_t index = vec_indexOf(p, element);
    return index == VEC_NOT_FOUND ? 0 : vec_removeAt(p, index);
}

void vec_clear(vec_t *p)
{
    assert(p != NULL);
    // The array and its capacity are kept for reuse, and the elements are not freed.
    p->size = 0;
}

void *vec_top(const vec_t *p)
{
    assert(p != NULL);
    return p->size ? vec_elementAt(p, p->size - 1) : nullptr;
}

// Null means an empty vector or a stored null; check the size where that matters.
void *vec_pop(vec_t *p)
{
    assert(p != NULL);
    if (!p->size)
        return nullptr;
    void *element = p->data[p->size - 1];
    vec_removeAt(p, p->size - 1);
    return element;
}

uint32_t vec_indexOf(const vec_t *p, const void *element)
{
    assert(p != NULL);
    for (uint32_t i = 0; i < p->size; i++)
        if (p->data[i] == element)
            return i;
    return VEC_NOT_FOUND;
}

namespace {

// Bounded by the starting size, so a vector can be appended to itself.
uint32_t append_all(vec_t *p, vec_t *n, uint32_t (*append)(vec_t *, void *))
{
    assert(p != NULL);
    assert(n != NULL);
    uint32_t count = n->size;
    vec_iterBegin(n);
    // When the condition turns false, vec_iterEnd() also closes the iteration, so the loop needs
    // no cleanup. The iteration holds an index and not an address, so it survives a reallocation
    // when p and n are the same vector.
    for (uint32_t k = 0; vec_iterEnd(n, k < count && vec_iterHasNext(n)); k++)
        append(p, vec_iterNext(n));
    return count;
}

} // namespace

uint32_t vec_addAll(vec_t *p, vec_t *n)
{
    return append_all(p, n, vec_add);
}

// Returns the size n had at the start, not how many elements were really added.
uint32_t vec_addAllUnique(vec_t *p, vec_t *n)
{
    return append_all(p, n, vec_addUnique);
}

// The comparison function receives the addresses of two slots and must dereference them to reach
// the elements, as compare_records() does.
void vec_sort(vec_t *p, vec_cmpfn_t compare)
{
    assert(p != NULL);
    if (!p->size)
        return;
    assert(p->data != NULL);
    osd_qsort(p->data, p->size, sizeof(void *), compare);
}

// Loops over the same vector can be nested, since each begin puts a new record in front. The index
// is not set here, so starting at slot 0 depends on freecache_alloc() returning cleared records. A
// null vector is accepted and behaves as an empty one in the loop.
void vec_iterBegin(vec_t *p)
{
    if (!p)
        return;
    vec_iter_t *it = static_cast<vec_iter_t *>(freecache_alloc(iter_cache));
    it->next = p->iterator;
    p->iterator = it;
}

bool vec_iterHasNext(const vec_t *p)
{
    if (!p)
        return false;
    assert(p->iterator != NULL);
    return p->iterator->index < p->size;
}

void *vec_iterNext(vec_t *p)
{
    if (!p)
        return nullptr;
    assert(p->iterator != NULL);
    if (p->iterator->index >= p->size)
        return nullptr;
    return p->data[p->iterator->index++];
}

void *vec_iterPeek(const vec_t *p)
{
    if (!p)
        return nullptr;
    assert(p->iterator != NULL);
    if (p->iterator->index >= p->size)
        return nullptr;
    return p->data[p->iterator->index];
}

// Wraps the loop condition: it passes the value through and, once that is 0, closes the innermost
// iteration. A loop left early by break or return has to call it with 0 itself, or the next loop
// outside would continue on the wrong record.
int vec_iterEnd(vec_t *p, int more)
{
    if (!p) {
        assert(more == 0);
        return more;
    }
    assert(p->iterator != NULL);
    if (more == 0) {
        vec_iter_t *it = p->iterator;
        p->iterator = it->next;
        freecache_release(iter_cache, it);
    }
    return more;
}

// Leaves the iteration open, even when it returns null, so the caller still has to close it.
void *vec_iterFirst(vec_t *p)
{
    vec_iterBegin(p);
    return vec_iterNext(p);
}

void vec_setTracking(bool on)
{
    if (on) {
        // Vectors still alive point to records in the old list, so it is set aside for vec_reset()
        // instead of being freed. Switching off keeps the current list, which can still be dumped.
        if (master_list) {
            if (!abandoned)
                abandoned = create(10, __FILE__, __LINE__, false);
            vec_add(abandoned, master_list);
        }
        // The bookkeeping lists are created untracked, which keeps them out of their own report.
        master_list = create(10, __FILE__, __LINE__, false);
    }
    tracking = on;
}

namespace {

int compare_records(const void *a, const void *b)
{
    const vec_debug_t *x = *static_cast<vec_debug_t *const *>(a);
    const vec_debug_t *y = *static_cast<vec_debug_t *const *>(b);
    // Largest capacity first, then the smallest peak count, which brings the most wasteful vectors
    // to the top: 80 slots with a peak of 5 come before 80 with 70, and both before 40 with 1.
    if (x->capacity != y->capacity)
        return x->capacity > y->capacity ? -1 : 1;
    if (x->max_count != y->max_count)
        return x->max_count < y->max_count ? -1 : 1;
    if (int c = strcmp(x->file, y->file))
        return c;
    if (x->line != y->line)
        return x->line < y->line ? -1 : 1;
    if (x == y)
        return 0;
    // The address settles remaining ties, so two different records do not compare equal.
    return reinterpret_cast<uintptr_t>(x) > reinterpret_cast<uintptr_t>(y) ? -1 : 1;
}

vec_summary_t *new_summary(const char *file, int line)
{
    vec_summary_t *s = static_cast<vec_summary_t *>(alloc_zeroed(sizeof *s));
    s->file = file;
    s->line = line;
    return s;
}

// The site's record, made and put in front when first met.
vec_summary_t *site_summary(const vec_debug_t *d)
{
    vec_summary_t *found = nullptr;
    vec_iterBegin(summary_list);
    while (vec_iterEnd(summary_list, vec_iterHasNext(summary_list))) {
        vec_summary_t *s = static_cast<vec_summary_t *>(vec_iterNext(summary_list));
        // File names are compared by pointer, so the same name stored at two addresses counts as
        // two sites.
        if (s->file == d->file && s->line == d->line) {
            found = s;
            // Leaving by break skips the loop condition that would have closed the iteration, so
            // it is closed by hand.
            vec_iterEnd(summary_list, 0);
            break;
        }
    }
    if (!found) {
        found = new_summary(d->file, d->line);
        // Inserting in front keeps the total record last, where vec_dumpMasterList() fetches it
        // with vec_top().
        vec_insertAt(summary_list, found, 0);
    }
    return found;
}

void count_record(vec_summary_t *s, const vec_debug_t *d)
{
    bool alive = d->flags & VEC_DEBUG_ALIVE;
    (alive ? s->living : s->dead)++;
    (alive ? s->living_capacity : s->dead_capacity) += d->capacity;
    s->total++;
    s->total_capacity += d->capacity;
}

} // namespace

void vec_dumpMasterList()
{
    if (!master_list)
        return;
    if (!summary_list) {
        summary_list = create(10, __FILE__, __LINE__, false);
        vec_add(summary_list, new_summary("Total Summary", 0));
    }
    vec_summary_t *total = static_cast<vec_summary_t *>(vec_top(summary_list));
    vec_sort(master_list, compare_records);
    db_printf("# Living Vector Master List:");
    db_printf("# ptr    file:line    max_count/capacity    alive");
    vec_iterBegin(master_list);
    while (vec_iterEnd(master_list, vec_iterHasNext(master_list))) {
        const vec_debug_t *d = static_cast<const vec_debug_t *>(vec_iterNext(master_list));
        count_record(site_summary(d), d);
        count_record(total, d);
        if (d->flags & VEC_DEBUG_ALIVE)
            db_printf("# %p    %s:%d    %u/%u    %c", static_cast<void *>(d->vector), d->file,
                      d->line, d->max_count, d->capacity, 'Y');
    }
    db_printf("# Vector Master List Summary:");
    db_printf("#%66sLiving%14sDead%16sTotal", "", "", "");
    db_printf("#%32sfile:line%25svectors/capacity    vectors/capacity    vectors/capacity", "", "");
    vec_iterBegin(summary_list);
    while (vec_iterEnd(summary_list, vec_iterHasNext(summary_list))) {
        const vec_summary_t *s = static_cast<const vec_summary_t *>(vec_iterNext(summary_list));
        db_printf("# %35s:%-5d                        %ju/%ju    %ju/%ju    %ju/%ju", s->file,
                  s->line, uintmax_t{s->living}, uintmax_t{s->living_capacity},
                  uintmax_t{s->dead}, uintmax_t{s->dead_capacity}, uintmax_t{s->total},
                  uintmax_t{s->total_capacity});
    }
}

namespace {

void drop_records(vec_t *list)
{
    for (uint32_t i = 0; i < vec_size(list); i++) {
        vec_debug_t *d = static_cast<vec_debug_t *>(list->data[i]);
        // A living vector loses its record and continues untracked; otherwise its next growth
        // would write to freed memory. A dead one must not be touched, as its memory has already
        // been given back.
        if (d->flags & VEC_DEBUG_ALIVE)
            d->vector->debug = nullptr;
        free(d);
    }
    vec_free(list);
}

} // namespace

void vec_reset()
{
    drop_records(master_list);
    for (uint32_t i = 0; i < vec_size(abandoned); i++)
        drop_records(static_cast<vec_t *>(abandoned->data[i]));
    vec_free(abandoned);
    // The summaries are freed without their file names, which they merely borrow from the records.
    for (uint32_t i = 0; i < vec_size(summary_list); i++)
        free(summary_list->data[i]);
    vec_free(summary_list);
    master_list = abandoned = summary_list = nullptr;
    tracking = false;
    next_id = 0;
}
