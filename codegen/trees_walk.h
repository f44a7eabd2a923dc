// Walking, querying and building expression trees, and trees from prefix
// text or prefix node lists.
#pragma once
#include <cstdint>

#include "trees.h"

// The walker: order is read as octal digits from the lowest up (4 the
// node, 2 arguments then right operand, 1 left operand). A callback's
// result replaces the node; null stops the walk of that subtree.
typedef trees_node_t *(*trees_walk_fn)(void *ctx, trees_node_t *tp, bool conditional, bool tagged, bool valueUsed);
typedef bool (*trees_find_fn)(trees_node_t *tp, void *arg);
trees_node_t *nodeWalk(uint32_t order, void *ctx, trees_node_t *tp, trees_walk_fn cb, bool conditional, bool tagged,
                       bool valueUsed);
trees_node_t *nodeFind(trees_node_t *tp, void *arg, trees_find_fn pred);

// The first node of the tree for which pred holds, taken in the order node,
// arguments, right operand, left operand; null when there is none. The
// nodes asked are those a walk visits.
template <typename Pred> trees_node_t *nodeFindIf(trees_node_t *tp, const Pred &pred)
{
    for (; tp; tp = lexArity(tp->t_op) == UNARY || lexArity(tp->t_op) == BINARY ? tp->t_left : nullptr) {
        if (pred(tp))
            return tp;
        for (uint32_t i = 0; tp->t_args && i < vec_size(tp->t_args); i++)
            if (trees_node_t *r = nodeFindIf(static_cast<trees_node_t *>(vec_elementAt(tp->t_args, i)), pred))
                return r;
        if (lexArity(tp->t_op) == BINARY)
            if (trees_node_t *r = nodeFindIf(tp->t_right, pred))
                return r;
    }
    return nullptr;
}
trees_node_t *nodeFindCall(trees_node_t *tp);

// Side-effect class: 1 side effect, 2 volatile access, 3 both, 4 a label.
uint32_t nodeSideEffects(trees_node_t *tp);
// Whether any node of the tree has a volatile type: each read of it counts.
bool nodeHasVolatile(const trees_node_t *tp);
trees_node_t *nodePrimeLvalueEffects(void *ctx, trees_node_t *tp, bool conditional, bool tagged, bool valueUsed);
// The same at every node of the tree, in the order of a pre-order walk.
void nodePrimeLvalueEffectsTree(trees_node_t *tp);
bool nodeHasObjFlag(trees_node_t *tp, uint64_t mask, bool strict);
bool nodeOperandsOverlap(trees_node_t *tp);
bool pointsMayShareTargets(sym_point_t *p1, uint32_t level1, sym_point_t *p2, uint32_t level2);
bool nodeIsConstExpr(trees_node_t *tp);
bool nodeIsZero(trees_node_t *tp);
bool nodeIsNull(trees_node_t *tp);
bool nodeConstFits(trees_node_t *c, trees_node_t *tp);
bool relopConstInRange(trees_node_t *var, trees_node_t *c, uint32_t op);
// Out of that range: whether the constant lies above the values (at or past the last).
bool relopConstAbove(trees_node_t *var, trees_node_t *c);
trees_node_t *nodeNarrowSourceZ(trees_node_t *tp);
trees_node_t *nodeNarrowSourceT(trees_node_t *tp);
uint32_t nodeByteValueClass(trees_node_t *tp);
bool nodeCanNarrowAccess(trees_node_t *tp, uint32_t n);
bool nodeRefersToSym(trees_node_t *tp, void *sym);
trees_node_t *nodeStripSameConv(trees_node_t *tp);
void nodeWarnVoidArith(trees_node_t *tp);
bool isptr(trees_node_t *tp);
bool isstruct(trees_node_t *tp);
// Marks every call that initialises an object (NODE_CALLINIT).
void nodeTagInitCalls(trees_node_t *tp);
// Sort orders over vectors of statement nodes and of terms.
int argAssignCompare(const void *a, const void *b);
struct trees_term_t {
    trees_node_t *node;
    int64_t coef;
    uint32_t seq;
};
int termCompare(const void *a, const void *b);

// Building.
trees_node_t *buildtree(uint32_t op, trees_node_t *l, trees_node_t *r);
trees_node_t *nodeSubstituteKnown(trees_node_t *tp);
// x = v stores the value x is known to hold: x is written nowhere else.
bool nodeStoresKnownValue(const trees_node_t *x, const trees_node_t *v);
trees_node_t *nodeConvertTo(trees_node_t *tp, trees_node_t *typeNode);
// Member points for every structure member reachable from sym.
void pointLinkMembers(sym_symbol_t *sym, sym_point_t *p, uint32_t level, ptrset_t *visited);

// Prefix forms: the next expression of a token stream (with path tokens
// into the stream's path tree), and trees from prefix node lists.
trees_node_t *getexpr(lex_input_t *in);
trees_node_t *nodeBuildFromList(vec_t *list);
trees_node_t *nodeBuildNext(vec_t *list);
