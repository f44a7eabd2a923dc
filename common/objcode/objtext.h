// Text stores: the bytes of a psect (or of the relocatable listing) by
// offset, and the relocations placed over them. The bytes live in a memory
// image, which keeps sparse text cheap; the placements that cover bytes are
// also kept in offset order, so any byte can be asked what covers it.
// Nothing here leaves records on the image library's error stack.
#pragma once
#include <cstdint>

struct hexdata_t;
struct objcmplx_t;
struct objcode_t;
struct objreloc_t;
struct vec_t;

// One relocation over the bytes [offset, offset + byte count - 1].
struct objtext_reloc_t {
    objreloc_t *reloc;
    uint32_t offset;
};

struct objtext_t {
    hexdata_t *image;
    objcode_t *owner;
    vec_t *placements;  // objtext_reloc_t, in the order of attachment
    vec_t *covering;    // those of them over one byte or more, by offset
    vec_t *rangeChecks; // objreloc_t
    vec_t *conditions;  // objtext_cond_t, by offset, equal offsets in the order added
};

// A condition the linker decides at a text offset: when it is 0 the rest
// of the module, from the bytes at offset on, is passed over.
struct objtext_cond_t {
    objcmplx_t *expr;
    uint32_t offset;
};

objtext_t *objtext_new(objcode_t *model);
// Frees the store with its placed relocations and range-checks.
int objtext_free(objtext_t *text);
void objtext_clear(objtext_t *text);

uint32_t objtext_getByteCount(const objtext_t *text);
// Lowest and highest defined offset; 0 for an empty store.
uint32_t objtext_getLoAddr(const objtext_t *text);
uint32_t objtext_getHiAddr(const objtext_t *text);

// Stores the bytes at offset. A byte already there with the same value is
// accepted; a different one records error 50 with the description and the
// offset and ends the store, keeping the bytes stored before it. A run past
// offset 0xFFFFFFFF records error 10.
bool objtext_put(objtext_t *text, const char *description, uint32_t offset, const uint8_t *bytes, uint32_t count);
// Stores the bytes after the highest defined offset (at 0 when empty).
bool objtext_append(objtext_t *text, const char *description, const uint8_t *bytes, uint32_t count);
bool objtext_hasByte(const objtext_t *text, uint32_t offset);
// The first defined offset at or after from, into *at; false when none is.
bool objtext_findByte(const objtext_t *text, uint32_t from, uint32_t *at);
uint8_t objtext_getByte(const objtext_t *text, uint32_t offset);
// Copies the defined bytes from offset up to the first undefined one, at
// most max; the result is their number.
uint32_t objtext_getRun(const objtext_t *text, uint32_t offset, uint32_t max, uint8_t *out);

// Places the relocation over its bytes from offset; on success the store
// owns it. Refused: a range-check (60), a byte not defined (58), a byte
// already covered (59).
bool objtext_setReloc(objtext_t *text, uint32_t offset, objreloc_t *reloc);
bool objtext_hasReloc(const objtext_t *text, uint32_t offset);
// The placement covering the byte, none when none does.
const objtext_reloc_t *objtext_getReloc(const objtext_t *text, uint32_t offset);
// The same for a walk through rising offsets: *cursor, 0 at the start of
// the walk, keeps the place between calls.
const objtext_reloc_t *objtext_getRelocFrom(const objtext_t *text, uint32_t offset, uint32_t *cursor);
// The offset where the next placement after that walk's place starts;
// false when none follows.
bool objtext_nextRelocStart(const objtext_t *text, uint32_t cursor, uint32_t *offset);
uint32_t objtext_countRelocs(const objtext_t *text);
const objtext_reloc_t *objtext_getRelocAt(const objtext_t *text, uint32_t index);

// Keeps a range-check relocation (error 60 for any other); the store owns it.
bool objtext_addRangeCheck(objtext_t *text, objreloc_t *reloc);
uint32_t objtext_countRangeChecks(const objtext_t *text);
objreloc_t *objtext_getRangeCheck(const objtext_t *text, uint32_t index);

// Keeps a condition (a complex expression closed by END, error 60 for a
// range-check) before the bytes at offset; the store owns it.
bool objtext_addCondition(objtext_t *text, uint32_t offset, objcmplx_t *expr);
uint32_t objtext_countConditions(const objtext_t *text);
const objtext_cond_t *objtext_getCondition(const objtext_t *text, uint32_t index);
