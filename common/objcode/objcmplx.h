// Complex relocation expressions in memory: the postfix operations of a
// relocation or condition (encoding in objformat.h), without the closing
// END or RNG, which rangeCheck stands for.
#pragma once
#include <cstdint>

#include "objbyteorder.h"
#include "objformat.h"

struct objcode_t;
struct vec_t;

// Its encoded size (5 for VAL, length + 2 for strings, else 1) is worked
// out when asked: every relocation of an object holds several of these, so
// they are packed, and the operand is the value or the string as the code
// says (objcmplx_codeHasValue, objcmplx_codeHasString).
struct __attribute__((packed)) objcmplx_op_t {
    uint8_t code; // at most OBJ_CMPLX__MAX
    union {
        uint32_t value;     // VAL
        const char *string; // string-operand codes; interned
    };
};
static_assert(OBJ_CMPLX__MAX <= UINT8_MAX);

// Operations an expression holds without an allocation of their own: a
// relocation of an instruction field rarely needs more (the low byte of a
// long jump to psect + offset takes seven), and with seven the whole
// expression takes 96 bytes rather than 104.
constexpr uint32_t OBJCMPLX_INLINE_OPS = 7;

struct objcmplx_t {
    objcode_t *owner;    // receives the expression's errors
    objcmplx_op_t *ops;  // postfix order; inline_ops until they are too few
    uint32_t count;
    uint32_t capacity;
    uint32_t length;     // encoded bytes including the closing operation
    uint8_t rangeCheck;
    objcmplx_op_t inline_ops[OBJCMPLX_INLINE_OPS];
};

objcmplx_t *objcmplx_new(objcode_t *model);
int objcmplx_free(objcmplx_t *expr);
void objcmplx_clear(objcmplx_t *expr);
// Appends an operation: VAL takes a uint32_t value, the string codes a
// const char *, the others nothing. END and RNG only choose the closing
// operation. Returns the encoded size, 0 for END, RNG and on failure.
uint32_t objcmplx_addOp(objcmplx_t *expr, uint32_t code, ...);
// The same for one VAL, and for a string code whose string is already
// interned (strcache_dup): for writers that build many expressions.
uint32_t objcmplx_addValue(objcmplx_t *expr, uint32_t value);
uint32_t objcmplx_addInterned(objcmplx_t *expr, uint32_t code, const char *string);
objcmplx_t *objcmplx_copy(const objcmplx_t *expr);

// Decodes one expression from at most max bytes, each operation ending
// before the last byte so that the closing code fits. Returns the bytes
// used, closing code included, or 0 on failure (the expression is cleared
// first).
uint32_t objcmplx_decode(objcmplx_t *expr, const uint8_t *bytes, uint32_t max, const objbyteorder_t *order);

uint32_t objcmplx_getLength(const objcmplx_t *expr);
bool objcmplx_isRangeCheck(const objcmplx_t *expr);
// Operations including the closing one.
uint32_t objcmplx_countOps(const objcmplx_t *expr);
// Index countOps-1 is the closing operation (RNG or END); past it, error 10.
uint32_t objcmplx_getOp(const objcmplx_t *expr, uint32_t index);
bool objcmplx_hasStringOperand(const objcmplx_t *expr, uint32_t index);
const char *objcmplx_getStringOperand(const objcmplx_t *expr, uint32_t index);
bool objcmplx_hasValueOperand(const objcmplx_t *expr, uint32_t index);
uint32_t objcmplx_getValueOperand(const objcmplx_t *expr, uint32_t index);
uint32_t objcmplx_getOpSize(const objcmplx_t *expr, uint32_t index);

// Inline: asked for every operation built, read or written.
inline bool objcmplx_codeHasString(uint32_t code)
{
    switch (code) {
    case OBJ_CMPLX_PSECT: case OBJ_CMPLX_KEY: case OBJ_CMPLX_DEFD: case OBJ_CMPLX_NAME:
    case OBJ_CMPLX_STRING: case OBJ_CMPLX_RPSECT: case OBJ_CMPLX_RNAME: case OBJ_CMPLX_RSPSECT:
    case OBJ_CMPLX_RSNAME:
        return true;
    default:
        return false;
    }
}
inline bool objcmplx_codeHasValue(uint32_t code)
{
    return code == OBJ_CMPLX_VAL;
}
bool objcmplx_codeNamesSymbol(uint32_t code); // names a psect or a symbol
bool objcmplx_codeIsBinary(uint32_t code);
bool objcmplx_codeIsUnary(uint32_t code);
const char *objcmplx_opName(uint32_t code);
const char *objcmplx_opSymbol(uint32_t code);

// Infix text (interned), or none when the expression has no text form.
const char *objcmplx_toString(objcmplx_t *expr);
