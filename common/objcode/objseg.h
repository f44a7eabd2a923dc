// Segments of SEGMENT records.
#pragma once
#include <cstdint>

struct objcode_t;

struct objseg_t {
    const char *name; // interned, not empty
    uint32_t size;
    uint32_t base;
    uint16_t selector;
    uint32_t origin;
    objcode_t *owner;
};

// An empty name records error 1 and gives none.
objseg_t *objseg_new(const char *name, objcode_t *model);
int objseg_free(objseg_t *seg);

const char *objseg_getName(const objseg_t *seg);
uint32_t objseg_getSize(const objseg_t *seg);
bool objseg_setSize(objseg_t *seg, uint32_t size);
uint32_t objseg_getBase(const objseg_t *seg);
bool objseg_setBase(objseg_t *seg, uint32_t base);
uint32_t objseg_getOrigin(const objseg_t *seg);
bool objseg_setOrigin(objseg_t *seg, uint32_t origin);
uint16_t objseg_getSelector(const objseg_t *seg);
bool objseg_setSelector(objseg_t *seg, uint16_t selector);
