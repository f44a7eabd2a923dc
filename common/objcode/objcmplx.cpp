/*
 * Builds, decodes, inspects and prints expressions kept as a postfix list of operations. Adding,
 * copying and decoding all go through append, which checks the operation, grows the array and
 * keeps count and length in step. The closing END or RNG is not in the list: rangeCheck stands for
 * it, and the accessors present it as one more index after the stored ones. printer_t walks the
 * list backwards from its end, handing one shared index down the recursion. Errors go to the list
 * of the owning object, while the caller sees 0, null or another failure value.
 */
#include "objcmplx.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "alloc.h"
#include "alloc_bulk.h"
#include "objcode.h"
#include "objerr.h"
#include "qvdebug.h"
#include "stringcache.h"
#include "vector.h"

namespace {

struct op_info_t {
    uint32_t code;
    const char *name;
    const char *symbol;
};

// A code that is not listed here has no info: objcmplx_opName answers with a fixed text for it and
// objcmplx_opSymbol with null.
const op_info_t op_table[] = {
    {OBJ_CMPLX_END, "END", "end"},          {OBJ_CMPLX_LOW, "LOW", "low"},
    {OBJ_CMPLX_HI, "HI", "hi"},             {OBJ_CMPLX_VAL, "VAL", "val"},
    {OBJ_CMPLX_ADD, "ADD", "+"},            {OBJ_CMPLX_SUB, "SUB", "-"},
    {OBJ_CMPLX_MUL, "MUL", "*"},            {OBJ_CMPLX_DIV, "DIV", "/"},
    {OBJ_CMPLX_SHL, "SHL", "<<"},           {OBJ_CMPLX_SHR, "SHR", "+>>"},
    {OBJ_CMPLX_AND, "AND", "&"},            {OBJ_CMPLX_OR, "OR", "|"},
    {OBJ_CMPLX_XOR, "XOR", "^"},            {OBJ_CMPLX_CPL, "CPL", "~"},
    {OBJ_CMPLX_NEG, "NEG", "-"},            {OBJ_CMPLX_BITF, "BITF", "bitf"},
    {OBJ_CMPLX_PSECT, "PSECT", "psect"},    {OBJ_CMPLX_MOD, "MOD", "%"},
    {OBJ_CMPLX_RNG, "RNG", "range"},        {OBJ_CMPLX_KEY, "KEY", "key"},
    {OBJ_CMPLX_DEFD, "DEFD", "defined"},    {OBJ_CMPLX_ARM8R, "ARM8R", "const2imm8r"},
    {OBJ_CMPLX_ASHR, "ASHR", "->>"},        {OBJ_CMPLX_ABS, "ABS", "abs"},
    {OBJ_CMPLX_NAME, "NAME", "name"},       {OBJ_CMPLX_DOUBLE, "DOUBLE", "double"},
    {OBJ_CMPLX_STRING, "STRING", "string"}, {OBJ_CMPLX_TFWD, "TFWD", "tfwd"},
    {OBJ_CMPLX_TBACK, "TBACK", "tback"},    {OBJ_CMPLX_LOCCTR, "LOCCTR", "$"},
    {OBJ_CMPLX_RPSECT, "RPSECT", "rel"},    {OBJ_CMPLX_RNAME, "RNAME", "rel"},
    {OBJ_CMPLX_RSPSECT, "RSPSECT", "seg"},  {OBJ_CMPLX_RSNAME, "RSNAME", "seg"},
};

const op_info_t *op_info(uint32_t code)
{
    for (const op_info_t &o : op_table)
        if (o.code == code)
            return &o;
    return nullptr;
}

// Expressions read from records hold at most a few hundred operations; the
// guard keeps a hand-built chain of unary operations from exhausting the
// stack of the recursive printer.
const unsigned max_print_depth = 4096;

objerr_t *errors_of(const objcmplx_t *expr)
{
    return objcode_getErrors(expr->owner);
}

uint32_t stored(const objcmplx_t *expr)
{
    return expr->count;
}

const objcmplx_op_t *op_at(const objcmplx_t *expr, uint32_t index)
{
    return &expr->ops[index];
}

// The operand of each kind, or none.
uint32_t op_value(const objcmplx_op_t *op)
{
    // The code tells which member of the union was written, so it is tested before value is read.
    return objcmplx_codeHasValue(op->code) ? op->value : 0;
}

const char *op_string(const objcmplx_op_t *op)
{
    return objcmplx_codeHasString(op->code) ? op->string : nullptr;
}

// Index checks shared by the accessors: the closing index is valid, past it
// is error 10.
bool past_closing(const objcmplx_t *expr, uint32_t index)
{
    // With three stored operations, indexes 0 to 2 are those, 3 is the closing one and 4 is the
    // first to fail.
    if (index <= stored(expr))
        return false;
    objerr_add(errors_of(expr), OBJERR_BAD_INDEX);
    return true;
}

// A failing call returns before count, length or ops change, so the expression stays as it was.
// With interned set the string pointer is kept as given; otherwise strcache_dup supplies one,
// which decoding needs because its strings lie in the caller's bytes.
uint32_t append(objcmplx_t *expr, uint32_t code, uint32_t value, const char *string, bool interned = false)
{
    if (code == OBJ_CMPLX_END || code == OBJ_CMPLX_RNG) {
        // The last closing code wins: RNG followed by END leaves a plain expression.
        expr->rangeCheck = code == OBJ_CMPLX_RNG;
        return 0;
    }
    if (code > OBJ_CMPLX__MAX) {
        objerr_add(errors_of(expr), OBJERR_CMPLX_OP, code);
        return 0;
    }
    objcmplx_op_t op = {};
    op.code = static_cast<uint8_t>(code);
    uint32_t size = 1;
    if (objcmplx_codeHasValue(code)) {
        op.value = value;
        // One code byte and four bytes of value.
        size = 5;
    } else if (objcmplx_codeHasString(code)) {
        // An empty string is refused like a null one, so a stored string operand has at least one
        // character.
        if (!string || !*string) {
            objerr_add(errors_of(expr), OBJERR_NULL);
            return 0;
        }
        op.string = interned ? string : strcache_dup(string);
        // Code byte, characters and terminator: a three-letter name takes 3 + 2 = 5 bytes.
        size = static_cast<uint32_t>(strlen(string)) + 2;
    }
    // Doubling starts from the inline capacity, so room for 7 becomes 14, then 28.
    if (expr->count == expr->capacity) {
        const uint32_t capacity = expr->capacity * 2;
        auto *ops = static_cast<objcmplx_op_t *>(alloc_array(capacity, sizeof(objcmplx_op_t)));
        memcpy(ops, expr->ops, expr->count * sizeof *ops);
        // The first array is part of the expression itself and must not be passed to free.
        if (expr->ops != expr->inline_ops)
            free(expr->ops);
        expr->ops = ops;
        expr->capacity = capacity;
    }
    expr->ops[expr->count++] = op;
    // length already counts the closing byte, so a VAL added to an empty expression takes it from
    // 1 to 6.
    expr->length += size;
    return size;
}

void step_down(uint32_t *idx)
{
    // Stays at 0, since an unsigned index would otherwise wrap to a huge value.
    if (*idx)
        --*idx;
}

// Lives for one objcmplx_toString call. print and binary_operands call each other, and depth
// counts the print calls that are open.
struct printer_t {
    objcmplx_t *expr;
    unsigned depth;
    const char *print(uint32_t *idx);
    const char *binary_operands(uint32_t *idx, const char **b);
};

// A, then B, of an operator at *idx (which the caller checked is >= 2).
const char *printer_t::binary_operands(uint32_t *idx, const char **b)
{
    // A is the operand next to the operator, so it was added last. For the list VAL 16, PSECT
    // text, ADD, the index moves from 2 to 1 for A (text) and to 0 for B (0x10), which prints as
    // (text + 0x10).
    step_down(idx);
    const char *a = print(idx);
    *b = a ? print(idx) : nullptr;
    // Null when either operand failed, so callers need to test only the returned pointer.
    return *b ? a : nullptr;
}

// The text of the subexpression that ends at *idx, moving *idx below what
// it used; reads the postfix list backwards.
const char *printer_t::print(uint32_t *idx)
{
    const uint32_t n = stored(expr);
    if (*idx > n) {
        objerr_add(errors_of(expr), OBJERR_BAD_INDEX);
        return nullptr;
    }
    // The null makes each enclosing print return null as well, so a chain that is too deep gives
    // no text rather than a partial one.
    if (++depth > max_print_depth)
        return nullptr;
    // Lowers depth on every return below this point, so depth follows the nesting and operands
    // side by side do not add up.
    struct leave_t {
        unsigned &d;
        ~leave_t() { --d; }
    } leave{depth};

    // The index only moves down, so this holds only for the outermost call, when objcmplx_toString
    // starts at n.
    if (*idx == n) {
        // The closing operation: only a range-check has a text form.
        if (!expr->rangeCheck)
            return nullptr;
        DB_ASSERT(*idx >= 2);
        if (*idx < 2)
            return nullptr;
        const char *b;
        const char *a = binary_operands(idx, &b);
        return a ? strcache_printf("%s(sext(%s) > sext(%s))", "range", a, b) : nullptr;
    }
    const objcmplx_op_t *op = op_at(expr, *idx);
    DB_ASSERT(op != NULL);
    if (!op)
        return nullptr;
    // Null for a code outside op_table, so a code that gains a text form below needs an entry
    // there too.
    const op_info_t *info = op_info(op->code);
    switch (op->code) {
    case OBJ_CMPLX_VAL:
        step_down(idx);
        return strcache_printf("0x%X", op->value);
    case OBJ_CMPLX_LOCCTR:
        step_down(idx);
        return "$";
    case OBJ_CMPLX_PSECT:
    case OBJ_CMPLX_NAME:
        step_down(idx);
        return op->string;
    case OBJ_CMPLX_DEFD:
    case OBJ_CMPLX_RPSECT:
    case OBJ_CMPLX_RNAME:
    case OBJ_CMPLX_RSPSECT:
    case OBJ_CMPLX_RSNAME:
        step_down(idx);
        return strcache_printf("%s(%s)", info->symbol, op->string);
    case OBJ_CMPLX_STRING:
        step_down(idx);
        return strcache_printf("%s(\"%s\")", info->symbol, op->string);
    case OBJ_CMPLX_KEY: {
        // The key's subject, when there is one, is its second argument.
        if (*idx == 0)
            return strcache_printf("%s(\"%s\"%s)", info->symbol, op->string, "");
        // Whatever ends just below the key is taken as its subject: VAL 1 followed by KEY k prints
        // as key("k",0x1).
        step_down(idx);
        const char *a = print(idx);
        return a ? strcache_printf("%s(\"%s\"%s)", info->symbol, op->string, strcache_concat(",", a)) : nullptr;
    }
    case OBJ_CMPLX_BITF: {
        DB_ASSERT(*idx >= 2);
        if (*idx < 2)
            return nullptr;
        step_down(idx);
        const char *a = print(idx);
        if (!a)
            return nullptr;
        // The index now stands on what A left over. A VAL here packs two numbers, low half first:
        // 0x00080003 prints as 3,8. Any other operation is printed as an ordinary second operand.
        const objcmplx_op_t *next = op_at(expr, *idx);
        if (next && next->code == OBJ_CMPLX_VAL) {
            step_down(idx);
            return strcache_printf("%s(%s,%u,%u)", info->symbol, a, next->value & 0xFFFF, next->value >> 16);
        }
        const char *b = print(idx);
        return b ? strcache_printf("%s(%s,%s)", info->symbol, a, b) : nullptr;
    }
    default:
        break;
    }
    if (objcmplx_codeIsUnary(op->code)) {
        // The operand ends directly below the operator, so at index 0 there is none.
        DB_ASSERT(*idx != 0);
        if (*idx == 0)
            return nullptr;
        step_down(idx);
        const char *a = print(idx);
        return a ? strcache_printf("%s(%s)", info->symbol, a) : nullptr;
    }
    if (objcmplx_codeIsBinary(op->code)) {
        DB_ASSERT(*idx >= 2);
        if (*idx < 2)
            return nullptr;
        const char *b;
        const char *a = binary_operands(idx, &b);
        // Brackets go round every binary result, which keeps the grouping without any precedence
        // rules.
        return a ? strcache_printf("(%s %s %s)", a, info->symbol, b) : nullptr;
    }
    // DOUBLE, TFWD, TBACK and unnamed codes have no text form.
    return nullptr;
}

} // namespace

objcmplx_t *objcmplx_new(objcode_t *model)
{
    // count and rangeCheck are not set below, so this relies on alloc_bulk handing out zeroed
    // memory.
    objcmplx_t *expr = static_cast<objcmplx_t *>(alloc_bulk(sizeof *expr));
    expr->owner = model;
    // ops points into the object itself, so a bytewise copy of the struct would still use the
    // source's array; objcmplx_copy exists for that.
    expr->ops = expr->inline_ops;
    expr->capacity = OBJCMPLX_INLINE_OPS;
    expr->length = 1;
    return expr;
}

int objcmplx_free(objcmplx_t *expr)
{
    if (expr) {
        objcmplx_clear(expr);
        if (expr->ops != expr->inline_ops)
            free(expr->ops);
        // The size must match the one given to alloc_bulk, and ops is dealt with first because the
        // test reads the expression.
        alloc_bulk_free(expr, sizeof *expr);
    }
    return 0;
}

// Keeps an array that has grown, along with its capacity, so an expression can be refilled without
// allocating again.
void objcmplx_clear(objcmplx_t *expr)
{
    if (!expr)
        return;
    expr->count = 0;
    expr->length = 1;
    expr->rangeCheck = 0;
}

uint32_t objcmplx_addOp(objcmplx_t *expr, uint32_t code, ...)
{
    if (!expr)
        return 0;
    uint32_t value = 0;
    const char *string = nullptr;
    va_list ap;
    va_start(ap, code);
    // An operand is fetched only for codes that take one, as va_arg without a matching argument is
    // undefined. The caller's argument must have exactly the type read here.
    if (objcmplx_codeHasValue(code))
        value = va_arg(ap, uint32_t);
    else if (objcmplx_codeHasString(code))
        string = va_arg(ap, const char *);
    va_end(ap);
    return append(expr, code, value, string);
}

uint32_t objcmplx_addValue(objcmplx_t *expr, uint32_t value)
{
    return expr ? append(expr, OBJ_CMPLX_VAL, value, nullptr) : 0;
}

uint32_t objcmplx_addInterned(objcmplx_t *expr, uint32_t code, const char *string)
{
    // The string is stored without a copy, so it must outlive the expression. A code without a
    // string operand is added as if by objcmplx_addOp.
    return expr ? append(expr, code, 0, string, objcmplx_codeHasString(code)) : 0;
}

objcmplx_t *objcmplx_copy(const objcmplx_t *expr)
{
    if (!expr)
        return nullptr;
    objcmplx_t *copy = objcmplx_new(expr->owner);
    for (uint32_t i = 0; i < stored(expr); i++) {
        const objcmplx_op_t *op = op_at(expr, i);
        // Stored operations are never END or RNG, so 0 can only mean failure here. The strings are
        // already interned and are shared with the source.
        if (!append(copy, op->code, op_value(op), op_string(op), true)) {
            objcmplx_free(copy);
            return nullptr;
        }
    }
    // The result is not tested, since append returns 0 for RNG even when it succeeds.
    if (expr->rangeCheck)
        append(copy, OBJ_CMPLX_RNG, 0, nullptr);
    return copy;
}

uint32_t objcmplx_decode(objcmplx_t *expr, const uint8_t *bytes, uint32_t max, const objbyteorder_t *order)
{
    if (!expr)
        return 0;
    objcmplx_clear(expr);
    // Null bytes pass when max is 0; the loop is then skipped and the short data error is
    // reported.
    if (!order || (!bytes && max)) {
        objerr_add(errors_of(expr), OBJERR_NULL);
        return 0;
    }
    uint32_t pos = 0;
    while (pos < max) {
        const uint32_t code = bytes[pos];
        if (code == OBJ_CMPLX_END || code == OBJ_CMPLX_RNG) {
            append(expr, code, 0, nullptr);
            // Counts the closing byte, so the caller can step straight to what follows: a VAL and
            // END return 5 + 1 = 6.
            return pos + 1;
        }
        if (code > OBJ_CMPLX__MAX) {
            append(expr, code, 0, nullptr); // error 54
            objcmplx_clear(expr);
            return 0;
        }
        uint32_t value = 0;
        const char *string = nullptr;
        uint32_t size = 1;
        if (objcmplx_codeHasValue(code)) {
            size = 5;
            // Leaves a byte for the closing code: a VAL at position 0 needs max to be at least 6,
            // as 5 would hold the operation alone.
            if (pos + size >= max)
                break;
            objbyteorder_get32(order, &value, bytes + pos + 1);
        } else if (objcmplx_codeHasString(code)) {
            // The terminator must lie before the byte kept for the closing code.
            const uint8_t *s = bytes + pos + 1;
            // The first test keeps the unsigned length from wrapping. With pos 0 and max 6, bytes
            // 1 to 4 are searched and byte 5 is left for the closing code.
            const void *nul = max > pos + 2 ? memchr(s, 0, max - pos - 2) : nullptr;
            if (!nul)
                break;
            string = reinterpret_cast<const char *>(s);
            size = static_cast<uint32_t>(static_cast<const uint8_t *>(nul) - s) + 2;
        }
        if (pos + size >= max)
            break;
        // Fails for an empty string, which gets past memchr but not past append.
        if (!append(expr, code, value, string)) {
            objcmplx_clear(expr);
            return 0;
        }
        pos += size;
    }
    // Runs into the end of the data without a closing code.
    objerr_add(errors_of(expr), OBJERR_SHORT_DATA);
    // Drops the operations decoded so far, so a failure does not leave half an expression behind.
    objcmplx_clear(expr);
    return 0;
}

uint32_t objcmplx_getLength(const objcmplx_t *expr)
{
    return expr ? expr->length : 0;
}

bool objcmplx_isRangeCheck(const objcmplx_t *expr)
{
    return expr && expr->rangeCheck;
}

uint32_t objcmplx_countOps(const objcmplx_t *expr)
{
    // An empty expression still counts 1, for its closing operation.
    return expr ? stored(expr) + 1 : 0;
}

uint32_t objcmplx_getOp(const objcmplx_t *expr, uint32_t index)
{
    // UINT32_MAX cannot be mistaken for an operation, as stored codes fit in one byte.
    if (!expr || past_closing(expr, index))
        return UINT32_MAX;
    if (index == stored(expr))
        return expr->rangeCheck ? OBJ_CMPLX_RNG : OBJ_CMPLX_END;
    return op_at(expr, index)->code;
}

bool objcmplx_hasStringOperand(const objcmplx_t *expr, uint32_t index)
{
    if (!expr || past_closing(expr, index) || index == stored(expr))
        return false;
    return op_string(op_at(expr, index)) != nullptr;
}

const char *objcmplx_getStringOperand(const objcmplx_t *expr, uint32_t index)
{
    if (!expr || past_closing(expr, index) || index == stored(expr))
        return nullptr;
    return op_string(op_at(expr, index));
}

bool objcmplx_hasValueOperand(const objcmplx_t *expr, uint32_t index)
{
    if (!expr || past_closing(expr, index) || index == stored(expr))
        return false;
    return op_at(expr, index)->code == OBJ_CMPLX_VAL;
}

// A VAL of 0 and an operation without a value both give 0; objcmplx_hasValueOperand tells them
// apart.
uint32_t objcmplx_getValueOperand(const objcmplx_t *expr, uint32_t index)
{
    if (!expr || past_closing(expr, index) || index == stored(expr))
        return 0;
    return op_value(op_at(expr, index));
}

// Uses the same sizes as append, so the sum over all indexes, closing one included, equals length.
uint32_t objcmplx_getOpSize(const objcmplx_t *expr, uint32_t index)
{
    if (!expr || past_closing(expr, index))
        return 0;
    if (index == stored(expr))
        return 1;
    const objcmplx_op_t *op = op_at(expr, index);
    if (objcmplx_codeHasValue(op->code))
        return 5;
    return op_string(op) ? static_cast<uint32_t>(strlen(op_string(op))) + 2 : 1;
}

bool objcmplx_codeNamesSymbol(uint32_t code)
{
    // KEY and STRING carry text of their own rather than the name of a psect or symbol.
    return objcmplx_codeHasString(code) && code != OBJ_CMPLX_KEY && code != OBJ_CMPLX_STRING;
}

bool objcmplx_codeIsBinary(uint32_t code)
{
    // Depends on the codes from ADD to XOR lying together; a code inserted between them would
    // count as binary.
    return (code >= OBJ_CMPLX_ADD && code <= OBJ_CMPLX_XOR) || code == OBJ_CMPLX_MOD || code == OBJ_CMPLX_ASHR;
}

bool objcmplx_codeIsUnary(uint32_t code)
{
    switch (code) {
    case OBJ_CMPLX_LOW: case OBJ_CMPLX_HI: case OBJ_CMPLX_CPL: case OBJ_CMPLX_NEG:
    case OBJ_CMPLX_ARM8R: case OBJ_CMPLX_ABS:
        return true;
    default:
        return false;
    }
}

const char *objcmplx_opName(uint32_t code)
{
    const op_info_t *info = op_info(code);
    return info ? info->name : "unknown";
}

const char *objcmplx_opSymbol(uint32_t code)
{
    const op_info_t *info = op_info(code);
    return info ? info->symbol : nullptr;
}

const char *objcmplx_toString(objcmplx_t *expr)
{
    if (!expr)
        return nullptr;
    const uint32_t n = stored(expr);
    // A range check needs both of its operands, other expressions one operation. The test also
    // keeps n - 1 below from wrapping on an empty list.
    if (n < (expr->rangeCheck ? 2u : 1u))
        return nullptr;
    uint32_t idx = expr->rangeCheck ? n : n - 1;
    printer_t printer{expr, 0};
    return printer.print(&idx);
}
