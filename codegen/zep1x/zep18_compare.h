// ZEP18 code for the operations whose instruction sequence depends on the
// operands' sizes, signedness, constant values and access forms: multi-byte
// comparisons, in-place byte shifts and pointer conversions. Template
// actions call these; each expands its texts for the node at once.
#pragma once
#include <cstdint>

#include "alert.h"
#include "cgen.h"
#include "trees.h"

// How an operand is reached, from the pattern recorded last for it.
constexpr uint32_t ACCESS_DIRECT = 1;  // by address, bank selected
constexpr uint32_t ACCESS_FRAME = 2;   // on the software-stack frame
constexpr uint32_t ACCESS_POINTER = 3; // through an FSR
constexpr uint32_t ACCESS_PROGRAM = 4; // through the loaded table pointer

// The access form of an operand node: the nonterminal its last pattern
// chains to. Any other is internal error 26.
inline uint32_t operandAccessForm(const trees_node_t *node)
{
    const uint32_t op = node && node->t_npat ? cgen_pattern(node->t_pat[node->t_npat - 1])->op : 0;
    switch (op) {
    case 108:
    case 131:
    case 174:
    case 209:
        return ACCESS_DIRECT;
    case 114:
        return ACCESS_FRAME;
    case 154:
        return ACCESS_POINTER;
    case 133:
        return ACCESS_PROGRAM;
    default:
        alert_fatal(26);
    }
}

// ==/!= of two n-byte operands.
void genEqCompare(trees_node_t *node, uint32_t n, uint32_t formL, uint32_t formR);
// ==/!= of an operand with a CONST or FCONST.
void genEqConstCompare(trees_node_t *node);
// ==/!= of an operand with an address expression.
void genEqAddrCompare(trees_node_t *node);
// </>= of the n-byte left operand with a constant.
void genRelConstCompare(trees_node_t *node, uint32_t n, uint32_t form);
// </>= of two operands.
void genRelCompare(trees_node_t *node, uint32_t n, uint32_t formL, uint32_t formR);
// The operand text X of genByteShift ("(L)E2L" or "indf~GL"), set by the
// template action that runs it.
inline const char *byteShiftOperand = "(L)E2L";
// Shift of one byte in place by a constant.
void genByteShift(trees_node_t *node);

// The pointer kind of an expression, 0..14.
uint32_t ptrConvKind(trees_node_t *node);
bool isFuncPtrNode(trees_node_t *node);
// A pointer-typed node whose flags show no real target.
bool isTargetlessPtr(trees_node_t *node);

// Pointer assignment or initializer to a memory pointer; fromConst: the
// source is an address constant.
void genPtrConvert(trees_node_t *node, bool fromConst);
// The same for a pointer on the software-stack frame (= or FORCE).
void genPtrAssign(trees_node_t *node, bool fromConst);
