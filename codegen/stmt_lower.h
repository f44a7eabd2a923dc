// Lowering of a function's statement trees into the simple statements that
// instruction selection matches one by one: branches instead of "&&", "||"
// and "?", separate increments, labels, and nothing for parts without
// effect.
#pragma once
#include <cstdint>

#include "trees.h"
#include "vector.h"

// One statement of a function: its comment goes to the first statement it
// made. Returns nodeLowerStmt's result. simplified: the tree is the
// simplifier's result already.
uint32_t nodeExpandStmt(trees_node_t *tree, vec_t *vec, bool simplified = false);
// Appends the lowered statements of a tree (which it takes over); 1 when a
// part was dropped for having no effect or nothing is left in vec.
uint32_t nodeLowerStmt(trees_node_t *tree, vec_t *vec);
// The assignments inside the argument values of the calls a statement
// always makes (f(i = 400), not under && or ?:) move into taken, in the
// order they stand, as statements of their own; each argument then reads
// the destination, or a temporary where that cannot be read back.
void nodeTakeArgAssigns(trees_node_t **stmt, vec_t *taken);
// Pre-order walk callback, ctx the statement vector: "?", "&&" and "||"
// values become branches appended to it.
trees_node_t *nodeLowerCondExpr(void *ctx, trees_node_t *node, bool conditional, bool tagged, bool valueUsed);
// Whether nodeLowerCondExpr may change node tp, or the effects it notes on it.
bool nodeLowerCondExprActs(const trees_node_t *tp);
// target op (cond ? thenValue : elseValue), or with FORCE the return of it
// (target then is the FORCE node); the node that replaces the statement.
trees_node_t *nodeLowerCondAssign(uint32_t op, trees_node_t *target, trees_node_t *cond, trees_node_t *thenValue,
                                  trees_node_t *elseValue, vec_t *vec);
// Post-order walk callback over an emitted statement, ctx a stmt_lower_ctx_t:
// post-increments split off, argument vectors ordered.
struct stmt_lower_ctx_t {
    vec_t *vec;
    uint32_t index;    // the statement's index before any insertion
    uint32_t inserted; // statements inserted before it
};
trees_node_t *nodeLowerPostOps(void *ctx, trees_node_t *node, bool conditional, bool tagged, bool valueUsed);
// Whether nodeLowerPostOps may change node tp: it leaves every other node as it is.
bool nodeLowerPostOpsActs(const trees_node_t *tp);
// An assigned ("=", a compound assignment) or returned (FORCE) "&&" or "||"
// value as branches appended to vec; d is the destination or the FORCE node.
trees_node_t *stmtLowerLogicalValue(uint32_t op, trees_node_t *d, trees_node_t *cond, vec_t *vec);

// The t_flag bit of a node whose argument vector is in its final order.
constexpr uint32_t NODE_ARGSORDERED = 0x40000;
