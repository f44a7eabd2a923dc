// Psects of the object model: the attributes that PSECT, XPSECT, PSECTLIM
// and PSECTBOUND records give a psect, and its text with the relocations
// over it (objtext.h).
#pragma once
#include <cstdint>

#include "objtext.h"

struct objcode_t;
struct objreloc_t;
struct objspace_t;

struct objpsect_t {
    const char *name;        // interned
    const char *description; // "psect \"name\"", names the psect in clash errors
    uint32_t flags;
    uint8_t hasFlags;
    uint32_t maxSize;        // 0 for none
    uint16_t reloc;          // 1 until set, never 0
    uint8_t hasReloc;
    uint16_t selector;       // 0 for none
    objspace_t *space;       // none until set
    uint8_t delta;           // 1 until set, never 0
    uint8_t hasDelta;
    uint8_t type;
    uint8_t hasType;
    uint32_t boundsLow;      // [low, high), low below high
    uint32_t boundsHigh;
    uint8_t hasBounds;
    uint32_t limit;
    uint8_t hasLimit;
    uint32_t extent;    // an empty TEXT record at this offset gives the full size
    uint8_t hasExtent;  // (text ending in reserved space)
    objtext_t *text;
    const char *cls;         // none until set; never empty nor "(abs)"
    const char *with;        // likewise
    objcode_t *owner;
};

// A missing name records error 1.
objpsect_t *objpsect_new(const char *name, objcode_t *model);
int objpsect_free(objpsect_t *psect);

const char *objpsect_getName(const objpsect_t *psect);
uint32_t objpsect_getFlags(const objpsect_t *psect);
bool objpsect_setFlags(objpsect_t *psect, uint32_t flags);
bool objpsect_hasFlags(const objpsect_t *psect);
uint32_t objpsect_getMaxSize(const objpsect_t *psect);
bool objpsect_setMaxSize(objpsect_t *psect, uint32_t size);
uint16_t objpsect_getReloc(const objpsect_t *psect);
bool objpsect_setReloc(objpsect_t *psect, uint16_t reloc); // 0: error 14
bool objpsect_hasReloc(const objpsect_t *psect);
uint16_t objpsect_getSelector(const objpsect_t *psect);
bool objpsect_setSelector(objpsect_t *psect, uint16_t selector);
objspace_t *objpsect_getSpace(const objpsect_t *psect);
bool objpsect_setSpace(objpsect_t *psect, objspace_t *space); // none: error 1
bool objpsect_hasSpace(const objpsect_t *psect);
uint8_t objpsect_getDelta(const objpsect_t *psect);
bool objpsect_setDelta(objpsect_t *psect, uint8_t delta); // 0: error 15
bool objpsect_hasDelta(const objpsect_t *psect);
uint8_t objpsect_getType(const objpsect_t *psect);
bool objpsect_setType(objpsect_t *psect, uint8_t type);
bool objpsect_hasType(const objpsect_t *psect);
bool objpsect_setBounds(objpsect_t *psect, uint32_t low, uint32_t high); // low >= high: error 17
bool objpsect_clearBounds(objpsect_t *psect);
bool objpsect_hasBounds(const objpsect_t *psect);
uint32_t objpsect_getBoundsLow(const objpsect_t *psect);
uint32_t objpsect_getBoundsHigh(const objpsect_t *psect);
uint32_t objpsect_getLimit(const objpsect_t *psect);
bool objpsect_setLimit(objpsect_t *psect, uint32_t limit);
bool objpsect_hasLimit(const objpsect_t *psect);
// The full size, given by an empty TEXT record after the psect's text.
uint32_t objpsect_getExtent(const objpsect_t *psect);
bool objpsect_setExtent(objpsect_t *psect, uint32_t size);
bool objpsect_hasExtent(const objpsect_t *psect);
// None clears; empty or "(abs)" records error 16 (class) or 18 (with).
const char *objpsect_getClass(const objpsect_t *psect);
bool objpsect_setClass(objpsect_t *psect, const char *cls);
const char *objpsect_getWith(const objpsect_t *psect);
bool objpsect_setWith(objpsect_t *psect, const char *with);

// "GLOBAL|PURE", unnamed bits as "0x%X", from the lowest bit up; interned.
const char *objpsect_flagsToString(uint32_t flags);

// The psect's text (objtext.h), named by the psect's description in errors.
objtext_t *objpsect_getText(const objpsect_t *psect);
uint32_t objpsect_countTextBytes(const objpsect_t *psect);
uint32_t objpsect_getTextStart(const objpsect_t *psect);
bool objpsect_putText(objpsect_t *psect, uint32_t offset, const uint8_t *bytes, uint32_t count);
bool objpsect_appendText(objpsect_t *psect, const uint8_t *bytes, uint32_t count);
bool objpsect_hasTextByte(const objpsect_t *psect, uint32_t offset);
uint8_t objpsect_getTextByte(const objpsect_t *psect, uint32_t offset);
bool objpsect_setTextReloc(objpsect_t *psect, uint32_t offset, objreloc_t *reloc);
bool objpsect_hasTextReloc(const objpsect_t *psect, uint32_t offset);
const objtext_reloc_t *objpsect_getTextReloc(const objpsect_t *psect, uint32_t offset);
uint32_t objpsect_countRelocs(const objpsect_t *psect);
const objtext_reloc_t *objpsect_getRelocAt(const objpsect_t *psect, uint32_t index);
bool objpsect_addRangeCheck(objpsect_t *psect, objreloc_t *reloc);
uint32_t objpsect_countRangeChecks(const objpsect_t *psect);
objreloc_t *objpsect_getRangeCheck(const objpsect_t *psect, uint32_t index);
