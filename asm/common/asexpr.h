// Expression values of the assembler: constants are folded at once; a value
// that still depends on a relocatable symbol or psect is a tree of operator
// nodes of the object format's complex kinds, simplified again as more
// symbols become defined. Also the numeric temporary labels.
#pragma once
#include <cstdint>

#include "asmodel.h"

// Operator codes of the grammar (the lexical values of operator tokens).
enum expr_op_t : unsigned {
    EXPR_AND = 1,
    EXPR_DIV = 2,
    EXPR_EQ = 3,
    EXPR_GE = 5,
    EXPR_GT = 6,
    EXPR_LE = 7,
    EXPR_LT = 8,
    EXPR_MINUS = 9, // also unary negate
    EXPR_MOD = 10,
    EXPR_MUL = 11,
    EXPR_NE = 12,
    EXPR_PLUS = 13,
    EXPR_SEG = 14,
    EXPR_SHL = 15,
    EXPR_SHR = 16,
    EXPR_XOR = 18,
    EXPR_NOT = 19,
    EXPR_LOW = 20,
    EXPR_HIGH = 21,
    EXPR_HIGHWORD = 22,
    EXPR_ROR = 23,
    EXPR_ROL = 24,
    EXPR_OR = 25,
    EXPR_FLOAT24 = 26,
    EXPR_NORMALIZE32 = 27,
    EXPR_ABS = 28,
};

// Value constructors.
as_value_t expr_const(int64_t value);
as_value_t expr_name(as_symbol_t *sym);
as_value_t expr_psect(as_symbol_t *psect, int64_t offset);
// A value of its own that lives to the end of the run (operands of nodes).
as_value_t *expr_new();

void expr_unary(unsigned op, as_value_t *v);
// The result replaces l.
void expr_binary(unsigned op, as_value_t *l, const as_value_t *r);
void expr_simplify(as_value_t *v);
void expr_copy(as_value_t *d, const as_value_t *s);
bool expr_equal(as_value_t *a, as_value_t *b);
// Whether the value is a constant (kind 0).
inline bool expr_is_const(const as_value_t *v)
{
    return v->v_rtype == OBJ_CMPLX_END;
}
// The float24 and normalize32 folds of a constant.
uint64_t expr_float24(uint64_t x);
uint64_t expr_normalize32(uint64_t x);

// Numeric temporary labels, in definition order with a current index.
void tlab_init();
void tlab_define(uint16_t number, as_node_t *node);
void tlab_reset();
// dir: TK_TLABF (428) forward or TK_TLABB (429) backward.
as_value_t tlab_lookup(uint16_t number, unsigned dir);

// Frees every value made by expr_new and copies, for tests.
void expr_reset();
