// Symbols of SYM and XSYM records.
#pragma once
#include <cstdint>

#include "objformat.h"

struct objcode_t;

struct objsym_t {
    const char *name;  // interned, not empty
    uint32_t value;
    uint32_t type;     // 0 to 15
    uint32_t flags;    // the low four (type) bits are always 0
    const char *psect; // interned; OBJ_ABS_PSECT for an absolute symbol
    objcode_t *owner;
    uint16_t selector; // from XSYM records only
    uint8_t hasSelector;
};

// An empty name records error 1, a type above 15 error 12; none then.
objsym_t *objsym_new(const char *name, uint32_t type, objcode_t *model);
int objsym_free(objsym_t *sym);

const char *objsym_getName(const objsym_t *sym);
uint32_t objsym_getType(const objsym_t *sym);
uint32_t objsym_getValue(const objsym_t *sym);
bool objsym_setValue(objsym_t *sym, uint32_t value);
uint32_t objsym_getFlags(const objsym_t *sym);
// Refuses (error 13) type bits and GLOBAL on STACK, REGNAM, LINENO, FILNAM.
bool objsym_setFlags(objsym_t *sym, uint32_t flags);
const char *objsym_getPsect(const objsym_t *sym);
bool objsym_setPsect(objsym_t *sym, const char *psect);
uint16_t objsym_getSelector(const objsym_t *sym);
bool objsym_setSelector(objsym_t *sym, uint16_t selector);
bool objsym_hasSelector(const objsym_t *sym);

const char *objsym_typeToString(uint32_t type);
const char *objsym_flagsToString(uint32_t flags);
