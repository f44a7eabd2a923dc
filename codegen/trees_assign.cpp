// Rewrites of an assignment during simplification: self-assignments and
// useless conversions go, operations on the destination become compound
// assignments, rotations are recognised, bit-field constants are trimmed.
#include "cg_settings.h"
#include "cg_target.h"
#include "qvdebug.h"
#include "sym.h"
#include "trees.h"
#include "trees_fold.h"
#include "trees_walk.h"

namespace {

bool reentrantHere()
{
    return data_stack_model == STACK_REENTRANT || (cg_curfunc && (cg_curfunc->s_flags2 & S2_REENTRANT));
}

bool gateA()
{
    return optLevel > 1 || reentrantHere();
}

bool gateB()
{
    return (optLevel > 1 && (modeFlags & (MODE_SPEEDOPT | MODE_SPACEOPT))) || reentrantHere();
}

bool isFloatNode(trees_node_t *tp)
{
    return typeArithClass(tp->t_type) == ARITH_FLOAT;
}

bool isIntClass(trees_node_t *tp)
{
    const uint32_t c = typeArithClass(tp->t_type);
    return c == ARITH_SIGNED || c == ARITH_UNSIGNED;
}

trees_node_t *skipConv(trees_node_t *tp)
{
    while (tp && tp->t_op == CONV)
        tp = tp->t_left;
    return tp;
}

// The variable a destination at a fixed place names, or null: the
// variable itself or bytes of it at constant offsets.
trees_node_t *fixedDestVar(trees_node_t *x)
{
    if (x->t_op == ID)
        return x;
    if (x->t_op != STAR)
        return nullptr;
    trees_node_t *a = skipConv(x->t_left);
    while (a && (a->t_op == PLUS || a->t_op == MINUS)) {
        if (!local_isConstAddr(skipConv(a->t_right)) && skipConv(a->t_right)->t_op != CONST)
            return nullptr;
        a = skipConv(a->t_left);
    }
    return a && a->t_op == ADDROF && a->t_left && a->t_left->t_op == ID ? a->t_left : nullptr;
}

bool isFixedDest(trees_node_t *x)
{
    return fixedDestVar(x) != nullptr;
}

bool hasSideEffects(trees_node_t *tp)
{
    return nodeSideEffects(tp) != 0;
}

bool isUnsignedNode(trees_node_t *tp)
{
    return typeArithClass(tp->t_type) == ARITH_UNSIGNED;
}

// A right shift whose signedness differs from the destination's.
bool mismatchedShift(trees_node_t *v, trees_node_t *x)
{
    return v->t_op == SHR && isUnsignedNode(v) != isUnsignedNode(x);
}

trees_node_t *toCompound(trees_node_t *tp, trees_node_t *v, trees_node_t *operand, trees_node_t *other)
{
    tp->t_op = treesAssignOp(v->t_op);
    tp->t_right = operand;
    tp->t_height = operand->t_height + 1;
    nodeFreeTree(other);
    nodeDrop(v);
    treeChangeNote();
    return tp;
}

trees_node_t *rotation(trees_node_t *tp, trees_node_t *x, trees_node_t *v)
{
    trees_node_t *l = v->t_left, *r = v->t_right;
    if (!l || !r || l->t_op == r->t_op || (l->t_op != SHL && l->t_op != SHR) || (r->t_op != SHL && r->t_op != SHR))
        return nullptr;
    if (l->t_right->t_op != CONST || r->t_right->t_op != CONST)
        return nullptr;
    const int64_t bits = 8 * int64_t(nodeSize(x));
    if (l->t_right->t_val < 0 || r->t_right->t_val < 0 || l->t_right->t_val + r->t_right->t_val != bits)
        return nullptr;
    if (!nodeEqual(nodeStripSameConv(l->t_left), x) || !nodeEqual(nodeStripSameConv(r->t_left), x))
        return nullptr;
    trees_node_t *small = l->t_right->t_val <= r->t_right->t_val ? l : r;
    tp->t_op = small->t_op == SHL ? ROTATE : ASRROTATE;
    tp->t_right = small->t_right;
    small->t_right = nullptr;
    tp->t_height = 2 > x->t_height + 1 ? 2 : x->t_height + 1;
    nodeFreeTree(v);
    treeChangeNote();
    return tp;
}

// (&a - x) + k or (&a + y) + k: an element address at a folded index. Its
// steps as compound assignments to a pointer have no rules; whole, the
// code generator forms it with the offset computed first.
bool foldedElementAddress(trees_node_t *v)
{
    if (v->t_op != PLUS || !isptr(v) || !v->t_right || v->t_right->t_op != CONST || !v->t_left)
        return false;
    trees_node_t *l = v->t_left;
    return (l->t_op == MINUS || l->t_op == PLUS) && l->t_left && l->t_left->t_op == ADDROF && l->t_right &&
           !isptr(l->t_right) && !nodeIsConstExpr(l->t_right);
}

// A pointer stepped by an offset narrower than itself (an index narrowed
// to a byte): the rules step pointers by offsets of their own width, but
// form the whole sum.
bool narrowPointerStep(trees_node_t *x, trees_node_t *v)
{
    return isptr(x) && v->t_right && nodeSize(v->t_right) < nodeSize(x);
}

// Whether t is at least depth operators deep, a leaf none. Counted here,
// not read from t_height: that holds what the last build or match left
// (the match counts a leaf as 1, the builder as 0), so a tree the rewrite
// had matched split where the same tree fresh from the builder did not.
bool atLeastDeep(const trees_node_t *t, uint32_t depth)
{
    if (depth == 0)
        return true;
    if (!t)
        return false;
    const uint32_t arity = lexArity(t->t_op);
    if (arity == UNARY)
        return atLeastDeep(t->t_left, depth - 1);
    if (arity == BINARY)
        return atLeastDeep(t->t_left, depth - 1) || atLeastDeep(t->t_right, depth - 1);
    return false;
}

// Whether x op= b may call a routine: b calls, or the operation is one of
// the multiply, divide and remainder routines or of the floating ones.
bool compoundMayCall(trees_node_t *v)
{
    return v->t_op == MUL || v->t_op == DIV || v->t_op == MOD || isFloatNode(v) || nodeFindCall(v->t_right);
}

} // namespace

bool nodeIsArgumentStore(const trees_node_t *x)
{
    const sym_symbol_t *s = x && x->t_op == ID ? x->t_sym : nullptr;
    return s && s->s_storage == STOR_PARAM && symOwnerFunc(const_cast<sym_symbol_t *>(s)) != cg_curfunc;
}

trees_node_t *nodeAssignOptimize(trees_node_t *tp)
{
    DB_ASSERT(tp && tp->t_op == ASSIGN);
    trees_node_t *x = tp->t_left, *v = tp->t_right;
    if (!x || !v)
        return tp;
    // 1. x = x
    if (nodeEqual(v, x) && !hasSideEffects(x)) {
        nodeFreeTree(v);
        nodeDrop(tp);
        treeChangeNote();
        return x;
    }
    // x = the value x holds: x = x once x's reads take their known value
    // (the arms of x = c ? x : x). Kept, it would be a write the earlier
    // builds did not see, with x's definition swept.
    if (nodeStoresKnownValue(x, v)) {
        nodeFreeTree(x);
        nodeDrop(tp);
        treeChangeNote();
        return v;
    }
    // 2. a conversion that keeps the size does nothing here (but one of a
    // pointer stays: the pointer may still become narrower, and the
    // conversion then widens it, a distance of two pointers with its sign)
    if (v->t_op == CONV && v->t_left) {
        trees_node_t *e = v->t_left;
        if (nodeSize(e) == nodeSize(tp) && !isFloatNode(tp) && !isFloatNode(e) && !isBoolType(v->t_type) &&
            !isptr(tp) && !isptr(v) && !isptr(e)) {
            // The conversion's type operand goes with it.
            tp->t_right = nodeDropConv(v);
            treeChangeNote();
            return tp;
        }
    }
    // 3. two conversions of one size and integer class
    if (gateA() && v->t_op == CONV && v->t_left && v->t_left->t_op == CONV && nodeSize(v) == nodeSize(v->t_left) &&
        isIntClass(v) && isIntClass(v->t_left)) {
        tp->t_right = nodeDropConv(v);
        treeChangeNote();
        return tp;
    }
    // 3b. an integer narrowed after a conversion at least as wide: the low
    // bytes are the source's own either way (a ?: of char values widened
    // to int and stored in a char)
    if (v->t_op == CONV && v->t_left && v->t_left->t_op == CONV && v->t_left->t_left &&
        nodeSize(v) < nodeSize(v->t_left) && isIntClass(v) && isIntClass(v->t_left) &&
        isIntClass(v->t_left->t_left) && !isBoolType(v->t_type) && !isBoolType(v->t_left->t_type) &&
        !isptr(v) && !isptr(v->t_left) && !isptr(v->t_left->t_left)) {
        v->t_left = nodeDropConv(v->t_left);
        treeChangeNote();
        return tp;
    }
    // 4. an operation on the destination becomes a compound assignment
    if (gateB() && isFixedDest(x) && (dopetab[v->t_op] & DOP_HASASSIGN) && lexArity(v->t_op) == BINARY &&
        !nodeOperandsOverlap(v)) {
        if (nodeEqual(v->t_left, x) && !mismatchedShift(v, x))
            return toCompound(tp, v, v->t_right, v->t_left);
        if ((dopetab[v->t_op] & DOP_COMMUTE) && nodeEqual(v->t_right, x))
            return toCompound(tp, v, v->t_left, v->t_right);
        const bool byteShift = (dopetab[v->t_op] & DOP_SHIFT) && v->t_right->t_op == CONST && v->t_right->t_val % 8 == 0;
        if (!nodeIsConstExpr(v) && local_narrowOK(tp) && atLeastDeep(v, 2) && !hasSideEffects(x) &&
            !nodeOperandsOverlap(tp) && !byteShift && !mismatchedShift(v, x) && !foldedElementAddress(v) &&
            !(nodeIsArgumentStore(fixedDestVar(x)) && compoundMayCall(v)) && !narrowPointerStep(x, v)) {
            // x = a op b  ->  x = a; x op= b, where a or b is an operation
            // itself. Not into an argument when x op= b may call: the
            // routine's own arguments, or those of a call in b, may be x
            // itself (a nested call of the same routine), and x holds a
            // while they are formed.
            trees_node_t *a = v->t_left, *b = v->t_right;
            trees_node_t *first = buildtree(ASSIGN, x, a);
            trees_node_t *second = buildtree(treesAssignOp(v->t_op), nodeCopyTree(x), b);
            nodeDrop(v);
            nodeDrop(tp);
            trees_node_t *seq = buildtree(SEQ, first, second);
            seq->t_height = second->t_height + 1;
            treeChangeNote();
            return seq;
        }
    }
    // 5. a constant with bits beyond the field
    if (x->t_op == BITFIELD && x->t_memb && v->t_op == CONST) {
        const uint64_t w = x->t_memb->s_bitwidth, limit = longLongEnabled() ? 64 : 32;
        if (w < limit) {
            const uint64_t mask = (1ull << w) - 1;
            if (static_cast<uint64_t>(v->t_val) & ~mask) {
                // A signed field holds -2^(w-1) .. 2^(w-1)-1 in the same bits.
                const int64_t half = int64_t(1) << (w - 1);
                const bool fits = nodeSignedField(x) && v->t_val >= -half && v->t_val < half;
                v->t_val = static_cast<int64_t>(static_cast<uint64_t>(v->t_val) & mask);
                if (warnLevel <= 0 && !fits)
                    foldPendingMsg = 762;
                return tp;
            }
        }
    }
    // 6. x = ~x
    if (gateB() && v->t_op == COMPL && v->t_left && nodeEqual(v->t_left, x) && !hasSideEffects(x)) {
        tp->t_op = ASXOR;
        trees_node_t *m = nodeNewConst(-1);
        nodeConstConvert(tp, m);
        tp->t_right = m;
        nodeFreeTree(v);
        tp->t_height = x->t_height + 1;
        treeChangeNote();
        return tp;
    }
    // 7. rotations of an unsigned destination
    if (gateA() && isUnsignedNode(x) && !hasSideEffects(x) && (v->t_op == OR || v->t_op == XOR || v->t_op == PLUS))
        if (trees_node_t *r = rotation(tp, x, v))
            return r;
    return tp;
}
