// Zeroed objects of one size, for models that hold them by the hundred
// thousand: carved from large mapped slabs (in huge pages where the system
// gives them, which keeps page faults few) and kept by size for reuse when
// released. Release with alloc_bulk_free and the size given at allocation.
#pragma once
#include <cstddef>

void *alloc_bulk(size_t n);
void alloc_bulk_free(void *p, size_t n);

// Grows the heap once by about reserve bytes (address space only) and asks
// the system for huge pages over it, for a program about to make tens of
// megabytes of small blocks: on small pages their first touches can cost
// more than the program's own work. Does nothing where that cannot be done.
void alloc_heap_huge_pages(size_t reserve);
