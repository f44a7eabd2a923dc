// Call lowering: arguments bound to parameters, the argument area,
// registers or pushes in a CALLARGS node.
#pragma once

#include "trees.h"

// Walker callback applied in post-order to every node of a statement.
trees_node_t *sub_call(void *ctx, trees_node_t *tp, bool conditional, bool tagged, bool valueUsed);
// Whether sub_call may change a node of the tree: it leaves every other node as it is.
bool subCallActsOn(trees_node_t *tree);
// Binds the arguments of a p1 list; statements sequenced before an
// argument (";" in the list) go to the call's argument vector, in order.
void nodeSplitArgs(trees_node_t *call, trees_node_t *callargs, trees_node_t *list);
void nodeAssign(trees_node_t *callargs, sym_symbol_t *func, trees_node_t *arg);
// The function takes a variable argument list.
bool variadic(sym_symbol_t *f);
// A call of a built-in written in line: it keeps its arguments as the
// p1 list gave them, with no CALLARGS node.
bool nodeInlineBuiltinCall(const trees_node_t *call);
// The 16-bit call signature of a function.
uint32_t symSignat(sym_symbol_t *func);
// The integer type for offsets within the objects a pointer can reach.
sym_type_t *ptrDiffType(trees_node_t *tp, uint32_t cls);
// For a lowered call of ___lmul: bit 0 set when the value stored into its
// a is an int widened to a long, bit 1 the same for b; 0 for any other call.
uint32_t lmulWidenedInts(trees_node_t *call);
