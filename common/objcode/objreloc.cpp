/*
 * Builds, queries and frees single relocations. objreloc_new checks size, kind and operand in that
 * order, then fills in an object whose kind decides which union member is live; the accessors test
 * operandKind before they read the union. Listing data and position come later through their own
 * setters, and each setter raises a flag. Refused values are recorded in the owning model's error
 * list. The byte count settled here is what the text store uses to tell which bytes a relocation
 * covers.
 */
#include "objreloc.h"

#include <cstdarg>
#include <cstdlib>

#include "alloc.h"
#include "alloc_bulk.h"
#include "objcmplx.h"
#include "objcode.h"
#include "objerr.h"
#include "stringcache.h"

namespace {

// Indexed by kind, so the order must follow the enumeration. Slot 11 is the invalid kind, and
// slots 12 to 15 repeat the plain names for bit fields: kinds 3 and 15 both read "COMPLEX", and
// objreloc_kindIsBit tells them apart.
const char *const kind_names[] = {
    "ABS", "PSECT", "NAME", "COMPLEX", "REL_ABS", "REL_PSECT", "REL_NAME", "REL_COMPLEX",
    "SEG_ABS", "SEG_PSECT", "SEG_NAME", "unknown", "ABS", "PSECT", "NAME", "COMPLEX",
};

bool valid_kind(uint32_t kind)
{
    return kind <= OBJ_RELOC__LAST && kind != OBJ_RELOC_INVALID;
}

} // namespace

objreloc_t *objreloc_new(objcode_t *model, uint32_t kind, uint32_t size, ...)
{
    objerr_t *errors = objcode_getErrors(model);
    if (size == 0) {
        objerr_add(errors, OBJERR_RELOC_SIZE);
        return nullptr;
    }
    if (!valid_kind(kind)) {
        objerr_add(errors, OBJERR_RELOC_TYPE);
        return nullptr;
    }
    const char *name = nullptr;
    objcmplx_t *complex = nullptr;
    va_list ap;
    va_start(ap, size);
    // The variadic argument is read only for kinds that have one and with the type the kind
    // implies, so the kind must be validated before this point. An argument of another type would
    // be undefined behaviour.
    if (objreloc_kindHasName(kind))
        name = va_arg(ap, const char *);
    else if (objreloc_kindHasComplex(kind))
        complex = va_arg(ap, objcmplx_t *);
    va_end(ap);
    // Last check before the allocation: a refusal here leaves nothing to undo and the expression
    // not yet taken over.
    if ((objreloc_kindHasName(kind) && (!name || !*name)) || (objreloc_kindHasComplex(kind) && !complex)) {
        objerr_add(errors, OBJERR_NULL);
        return nullptr;
    }

    objreloc_t *r = static_cast<objreloc_t *>(alloc_bulk(sizeof *r));
    r->kind = static_cast<uint8_t>(kind);
    r->size = static_cast<uint8_t>(size);
    r->bit = objreloc_kindIsBit(kind);
    r->owner = model;
    if (name) {
        r->operandKind = OBJRELOC_OPERAND_NAME;
        r->name = strcache_dup(name);
    } else if (complex) {
        r->operandKind = OBJRELOC_OPERAND_COMPLEX;
        r->complex = complex;
    }
    // A bit-field size counts bits and rounds up to whole bytes: 12 bits give (12 + 7) / 8 = 2,
    // while a plain size of 4 stays 4.
    if (objcmplx_isRangeCheck(complex))
        r->bytes = 0;
    else
        r->bytes = r->bit ? (size + 7) / 8 : size;
    return r;
}

// The expression is freed with its relocation; a name belongs to the string cache and is left
// alone.
int objreloc_free(objreloc_t *reloc)
{
    if (reloc) {
        if (reloc->operandKind == OBJRELOC_OPERAND_COMPLEX)
            objcmplx_free(reloc->complex);
        alloc_bulk_free(reloc, sizeof *reloc);
    }
    return 0;
}

// Zero cannot mean "none" here, since kind 0 is ABS.
uint32_t objreloc_getType(const objreloc_t *reloc)
{
    return reloc ? reloc->kind : UINT32_MAX;
}

uint32_t objreloc_getSize(const objreloc_t *reloc)
{
    return reloc ? reloc->size : 0;
}

uint32_t objreloc_getByteCount(const objreloc_t *reloc)
{
    return reloc ? reloc->bytes : 0;
}

bool objreloc_isBitField(const objreloc_t *reloc)
{
    return reloc && reloc->bit;
}

bool objreloc_hasNameOperand(const objreloc_t *reloc)
{
    return reloc && reloc->operandKind == OBJRELOC_OPERAND_NAME;
}

const char *objreloc_getName(const objreloc_t *reloc)
{
    return objreloc_hasNameOperand(reloc) ? reloc->name : nullptr;
}

bool objreloc_hasComplexOperand(const objreloc_t *reloc)
{
    return reloc && reloc->operandKind == OBJRELOC_OPERAND_COMPLEX;
}

// Without the operandKind test behind this, a name pointer in the union would be handed out as an
// expression.
objcmplx_t *objreloc_getComplex(const objreloc_t *reloc)
{
    return objreloc_hasComplexOperand(reloc) ? reloc->complex : nullptr;
}

bool objreloc_isRangeCheck(const objreloc_t *reloc)
{
    return objreloc_hasComplexOperand(reloc) && objcmplx_isRangeCheck(reloc->complex);
}

// The digit count replaces the byte count from objreloc_new: size 4 with 8 digits covers 8 bytes
// from then on. The text store reads that count live but checks overlap only in objtext_setReloc,
// so call this before placing the relocation.
bool objreloc_setListing(objreloc_t *reloc, uint32_t digits, uint32_t data)
{
    if (!reloc)
        return false;
    if (objreloc_isRangeCheck(reloc)) {
        objerr_add(objcode_getErrors(reloc->owner), OBJERR_RELOC_SPEC);
        return false;
    }
    // The upper bound exists because the count is kept in a single byte.
    if (digits == 0 || digits > UINT8_MAX) {
        objerr_add(objcode_getErrors(reloc->owner), OBJERR_LISTING_DIGITS);
        return false;
    }
    reloc->digits = static_cast<uint8_t>(digits);
    reloc->data = data;
    reloc->bytes = digits;
    reloc->hasListing = 1;
    return true;
}

bool objreloc_hasListing(const objreloc_t *reloc)
{
    return reloc && reloc->hasListing;
}

uint32_t objreloc_getDigits(const objreloc_t *reloc)
{
    return reloc ? reloc->digits : 0;
}

uint32_t objreloc_getData(const objreloc_t *reloc)
{
    return reloc ? reloc->data : 0;
}

bool objreloc_setPosition(objreloc_t *reloc, uint32_t line, uint32_t column)
{
    if (!reloc)
        return false;
    reloc->line = line;
    reloc->column = column;
    reloc->hasPosition = 1;
    return true;
}

bool objreloc_hasPosition(const objreloc_t *reloc)
{
    return reloc && reloc->hasPosition;
}

// Gives 0 when no position was set; objreloc_hasPosition tells that from a stored 0.
uint32_t objreloc_getLine(const objreloc_t *reloc)
{
    return objreloc_hasPosition(reloc) ? reloc->line : 0;
}

uint32_t objreloc_getColumn(const objreloc_t *reloc)
{
    return objreloc_hasPosition(reloc) ? reloc->column : 0;
}

const char *objreloc_kindName(uint32_t kind)
{
    return kind <= OBJ_RELOC__LAST ? kind_names[kind] : "unknown";
}

bool objreloc_kindHasName(uint32_t kind)
{
    switch (kind) {
    case OBJ_RELOC_PSECT: case OBJ_RELOC_NAME: case OBJ_RELOC_REL_PSECT: case OBJ_RELOC_REL_NAME:
    case OBJ_RELOC_SEG_PSECT: case OBJ_RELOC_SEG_NAME: case OBJ_RELOC_BIT_PSECT: case OBJ_RELOC_BIT_NAME:
        return true;
    default:
        return false;
    }
}

bool objreloc_kindHasComplex(uint32_t kind)
{
    return kind == OBJ_RELOC_COMPLEX || kind == OBJ_RELOC_REL_COMPLEX || kind == OBJ_RELOC_BIT_COMPLEX;
}

bool objreloc_kindIsBit(uint32_t kind)
{
    return kind >= OBJ_RELOC_BIT_ABS && kind <= OBJ_RELOC_BIT_COMPLEX;
}

const char *objreloc_operandText(const objreloc_t *reloc)
{
    if (!reloc)
        return nullptr;
    if (objreloc_hasNameOperand(reloc))
        return reloc->name;
    if (objreloc_hasComplexOperand(reloc))
        return objcmplx_toString(reloc->complex);
    return "n/a";
}
