// Quick rewrites of expression trees: folding of constant operands,
// conversions, strength reduction, re-association, logical not, sums of
// terms; assignment rewrites.
#pragma once
#include <cstdint>

#include "trees.h"

// The six comparison operators.
inline bool nodeIsCompareOp(uint32_t op)
{
    return op == EQ || op == NE || op == LT || op == LE || op == GT || op == GE;
}

// A warning the simplifier issues when it returns (0 for none).
extern uint32_t foldPendingMsg;

trees_node_t *nodeQuickFold(void *ctx, trees_node_t *tp, bool conditional, bool tagged, bool valueUsed);
// Whether nodeQuickFold may change a node of the tree: it leaves every other node as it is.
bool nodeQuickFoldActsOn(trees_node_t *tree);
trees_node_t *nodeQuickFoldTree(trees_node_t *tp);
trees_node_t *nodeConvSimplify(trees_node_t *tp);
// A value that is 0 or 1 already, widened or not: a bool, a bit, a
// comparison or a logical operator.
bool nodeHoldsTruth(trees_node_t *e);
// A conversion to _Bool that must compare its operand with zero: no
// dropping it for the operand's low byte.
bool nodeTruthConv(trees_node_t *c);
// A narrowing conversion of a variable shifted right by a constant byte
// or more, which reads the variable's bytes in place: width bytes of it.
bool nodeConvReadsShiftedBytes(trees_node_t *c, uint32_t *width = nullptr);
// A distance of two addresses, "-"(p, q) or "+"(p, "-U" q) in either
// order; p and q given back when asked for.
bool nodeIsPtrDistance(trees_node_t *e, trees_node_t **plus = nullptr, trees_node_t **minus = nullptr);
trees_node_t *nodeStrengthReduce(trees_node_t *tp);
// A value at least 0 whatever its operands hold (see trees_fold.cpp).
bool nodeKnownNonNegative(const trees_node_t *n);
trees_node_t *nodeReassociate(trees_node_t *tp);
trees_node_t *nodeNotRewrite(trees_node_t *tp);
trees_node_t *nodeLinearCanon(trees_node_t *tp);
void termsCollect(trees_node_t *tp, int64_t coefficient);
struct trees_term_t;
trees_node_t *termToNode(trees_term_t *term);
// The bytes of variable id from constant offset k up, read in place as type
// (the target is little-endian); id and k become part of the read.
trees_node_t *nodeBytesAt(trees_node_t *id, trees_node_t *k, sym_type_t *type);
trees_node_t *nodeReplaceByConst(trees_node_t *tp, int64_t v);
trees_node_t *nodeZeroOf(trees_node_t *tp);
// Preparation of a node for the simplifier.
trees_node_t *nodePrepare(void *ctx, trees_node_t *tp);
// Whether nodePrepare may change a node of the tree: it leaves every other node as it is.
bool nodePrepareActsOn(trees_node_t *tree);

// The dereference inside an assignment's destination: its address goes to
// a temporary, so that it is evaluated once; the assignment to the
// temporary is returned, null when there is none to hoist.
trees_node_t *nodeHoistAddress(trees_node_t *dest);
// A compound assignment ("=%", "=*", "=+", "=-", "=/", "=<<") to a bool
// destination, computed in the right operand's type and tested against 0.
trees_node_t *nodeBoolAssignOp(trees_node_t *tp);
// The value of c ("&&" or "||") assigned to dest (op "=") or returned (op
// FORCE, dest the FORCE node, which is consumed) as branches appended to
// list; the node that takes the statement's place is returned.
trees_node_t *nodeLowerLogicalValue(uint32_t op, trees_node_t *dest, trees_node_t *cond, vec_t *list);

// Assignments ("=") rewritten during simplification.
// A store into another function's parameter: an argument being formed.
bool nodeIsArgumentStore(const trees_node_t *x);
trees_node_t *nodeAssignOptimize(trees_node_t *tp);
