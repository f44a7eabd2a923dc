// Stand-in: the range-list subset that the device model uses, until the
// address-range module lands.
#pragma once
#include <cstdint>

struct lists_range_t {
    uint32_t lo;
    uint32_t hi;
    lists_range_t *next;
};

void lists_addRange(lists_range_t **mrp, uint32_t lo, uint32_t hi, int merge);
void lists_addRangePaged(lists_range_t **mrp, uint32_t lo, uint32_t hi, uint32_t page, int merge);
int lists_rangeContains(const lists_range_t *list, uint32_t address);
void lists_freeRanges(lists_range_t *list);
lists_range_t *lists_subtractRanges(const lists_range_t *a, const lists_range_t *b);
