// Memory spaces: where psects are placed, with the absolute-data
// reservations of DABS records and the code limit of CODELIMIT records.
#pragma once
#include <cstdint>

struct objcode_t;
struct skiplist_t;
struct vec_t;

struct objdabs_t {
    const char *name; // interned; none for an unnamed reservation
    uint32_t address;
    uint32_t size;
};

struct objspace_t {
    uint32_t number; // 0 to 255
    const char *name;
    uint32_t limit;
    uint8_t hasLimit;
    skiplist_t *dabsByName; // name -> objdabs_t of the named reservations
    vec_t *dabs;            // objdabs_t, in record order
    objcode_t *owner;
};

// A number of 256 or more records error 53 and gives none.
objspace_t *objspace_new(uint32_t number, objcode_t *model);
int objspace_free(objspace_t *space);

uint32_t objspace_getNumber(const objspace_t *space); // all ones for none
const char *objspace_getName(const objspace_t *space);
// The name a space of that number has; none above 255.
const char *objspace_nameOf(uint32_t number);

uint32_t objspace_getLimit(const objspace_t *space);
bool objspace_hasLimit(const objspace_t *space);
// Keeps the smallest limit given.
bool objspace_setLimit(objspace_t *space, uint32_t limit);

bool objspace_addDabs(objspace_t *space, uint32_t address, uint32_t size);
// An empty name records error 1.
bool objspace_addNamedDabs(objspace_t *space, uint32_t address, uint32_t size, const char *name);
uint32_t objspace_countDabs(const objspace_t *space);
// Past the end: error 10 and 0 or none.
uint32_t objspace_getDabsAddress(const objspace_t *space, uint32_t index);
uint32_t objspace_getDabsSize(const objspace_t *space, uint32_t index);
bool objspace_hasDabsName(const objspace_t *space, uint32_t index);
const char *objspace_getDabsName(const objspace_t *space, uint32_t index);
