// Zeroed objects of one size, for models that hold them by the hundred
// thousand: carved from large mapped slabs (in huge pages where the system
// gives them, which keeps page faults few) and kept by size for reuse when
// released. Release with alloc_bulk_free and the size given at allocation.
#pragma once
#include <cstddef>

void *alloc_bulk(size_t n);
void alloc_bulk_free(void *p, size_t n);
