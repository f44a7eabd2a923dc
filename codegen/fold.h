// Constant folding and the expression simplifier: the rewrite step applied
// to every node (nodeFold), its rule groups, and the passes that run it.
#pragma once
#include <cstdint>

#include "trees.h"
#include "trees_fold.h"

// The switches that turn rule groups on, read from the settings and the
// function being compiled.
bool foldOptimising();    // level above 1, or a reentrant stack or function
bool foldSpeedOrSpace();  // reentrant stack or function, or level above 1 with speed/space
bool foldAtLevel1();      // level at least 1

// One node, operands already simplified in this pass; never NULL.
trees_node_t *nodeFold(void *ctx, trees_node_t *tp, bool conditional, bool tagged, bool valueUsed);

// Rule groups nodeFold calls in its order. Each returns the node (maybe
// edited in place, with treeChangeNote) or the tree that replaces it.
trees_node_t *foldCompareStage(trees_node_t *tp);  // the comparison stage before the dispatch
trees_node_t *foldLogicalCase(trees_node_t *tp);   // dispatch: comparisons, "&&", "||", "!", "?", ";"
trees_node_t *foldArithCase(trees_node_t *tp);     // dispatch: arithmetic, bitwise, shifts, assignments
// A compound assignment to a bool that the operator's rules leave, as
// d = (d op r) != 0 converted to d's type (a bitwise one of a truth stays);
// any other node as it is. Wanted: the node is one it lowers.
bool foldBoolAssignWanted(trees_node_t *tp);
trees_node_t *foldBoolAssign(trees_node_t *tp);

// The simplifier passes. Both give NULL for NULL; the caller stores the
// result in place of its argument. optimLoopCount (trees.h) holds the pass
// number, foldPendingMsg (trees_fold.h) the deferred message.
trees_node_t *nodeSimplify(trees_node_t *tp);
trees_node_t *nodeOptimize(trees_node_t *tp);
extern uint32_t foldDepth; // nesting of nodeSimplify
// Counts the folds that set a point's size: the one state outside the
// tree that a fold both writes and reads.
extern uint32_t foldPointResizes;
// Set while lowered statements are simplified again: "&" and "|" of truth
// values stay, as "&&" or "||" would need branches.
extern bool foldStatementsLowered;
// Counts the folds whose outcome the flag above decided: a run that asked
// none did the same whatever the flag.
extern uint32_t foldLoweredAsked;
constexpr uint32_t FOLD_PASS_LIMIT = 10; // the pass of this number does not run
