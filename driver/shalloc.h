// Software stacks and the heap, sized from the --stack and --heap options
// and the banked RAM that the pre-link left free.
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

enum shalloc_type_t : uint32_t { SHALLOC_SPECIFIED = 0, SHALLOC_NOT_USED = 1, SHALLOC_AUTO_SIZE = 2 };

struct shalloc_range_t {
    uint32_t lo, hi; // inclusive
};

// Computes the allocation once, on first use of any query. The free RAM
// comes from the pre-link's TMF map, less what class RAM uses.
void shalloc_init();
// The same over the given free ranges, for a fresh computation.
void shalloc_compute(const std::vector<shalloc_range_t> &free);
bool shalloc_stacksUsed();
bool shalloc_heapUsed();
shalloc_range_t shalloc_region();
// end 0: at the bottom of the chunk, 1: at its top; 0..0 without any.
shalloc_range_t shalloc_stackRange(int end);
shalloc_range_t shalloc_heapRange(int end);
uint32_t shalloc_stackSize(int level);
shalloc_type_t shalloc_stackType(int level);
uint32_t shalloc_heapSize();
shalloc_type_t shalloc_heapType();
void shalloc_recordStack(int level);
// The RAM the class RAM already uses, subtracted from the free ranges;
// set by the memory classes.
void shalloc_setRamUsed(const std::vector<shalloc_range_t> &used);

void shalloc_reset();
