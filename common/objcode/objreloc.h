// Relocation objects: one entry of a RELOC or LR_RELOC record, with what it
// patches and what it refers to.
#pragma once
#include <cstdint>

#include "objformat.h"

struct objcode_t;
struct objcmplx_t;

enum objreloc_operand_t : uint32_t {
    OBJRELOC_OPERAND_NONE = 0,
    OBJRELOC_OPERAND_COMPLEX = 1,
    OBJRELOC_OPERAND_NAME = 2,
};

// The narrow fields sit together, and the operand is the one the kind
// has: an object holds one of these for every relocated field.
struct objreloc_t {
    union {
        const char *name;     // OBJRELOC_OPERAND_NAME; interned
        objcmplx_t *complex;  // OBJRELOC_OPERAND_COMPLEX; owned
    };
    objcode_t *owner;
    uint32_t bytes;  // text bytes covered; 0 for a range-check
    uint32_t data;
    uint32_t line;
    uint32_t column;
    uint8_t kind;    // objreloc_kind_t
    uint8_t operandKind;
    uint8_t size;    // bytes, or bits for the bit-field kinds
    uint8_t bit;
    uint8_t digits;       // listing relocations
    uint8_t hasListing;
    uint8_t hasPosition;
};
static_assert(OBJ_RELOC__LAST <= UINT8_MAX);

// A new relocation. The operand follows the kind: a const char * name for
// the name kinds, an objcmplx_t * for the complex kinds (which the
// relocation then owns; on failure it stays the caller's), nothing
// otherwise. Size 0 records error 56, then kind 11 or above 15 error 55.
objreloc_t *objreloc_new(objcode_t *model, uint32_t kind, uint32_t size, ...);
int objreloc_free(objreloc_t *reloc);

uint32_t objreloc_getType(const objreloc_t *reloc); // all ones for none
uint32_t objreloc_getSize(const objreloc_t *reloc);
uint32_t objreloc_getByteCount(const objreloc_t *reloc);
bool objreloc_isBitField(const objreloc_t *reloc);
bool objreloc_hasNameOperand(const objreloc_t *reloc);
const char *objreloc_getName(const objreloc_t *reloc);
bool objreloc_hasComplexOperand(const objreloc_t *reloc);
objcmplx_t *objreloc_getComplex(const objreloc_t *reloc);
bool objreloc_isRangeCheck(const objreloc_t *reloc);

// The listing character count and data value; refused for a range-check
// (error 60) and for 0 digits (error 57).
bool objreloc_setListing(objreloc_t *reloc, uint32_t digits, uint32_t data);
bool objreloc_hasListing(const objreloc_t *reloc);
uint32_t objreloc_getDigits(const objreloc_t *reloc);
uint32_t objreloc_getData(const objreloc_t *reloc);
bool objreloc_setPosition(objreloc_t *reloc, uint32_t line, uint32_t column);
bool objreloc_hasPosition(const objreloc_t *reloc);
uint32_t objreloc_getLine(const objreloc_t *reloc);
uint32_t objreloc_getColumn(const objreloc_t *reloc);

const char *objreloc_kindName(uint32_t kind);
bool objreloc_kindHasName(uint32_t kind);
bool objreloc_kindHasComplex(uint32_t kind);
bool objreloc_kindIsBit(uint32_t kind);
// The name, the infix expression, or "n/a" for kinds without operand.
const char *objreloc_operandText(const objreloc_t *reloc);
