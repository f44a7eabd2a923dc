// Folding of comparisons and logical operators: comparisons move into the
// narrowest type that decides them, ordered comparisons settle on "<" and
// ">=" with the constant on the right, and comparisons whose result the
// types already decide become constants with a warning.
#include <utility>

#include "alert.h"
#include "cg_settings.h"
#include "cg_target.h"
#include "fold.h"
#include "qvdebug.h"
#include "sym.h"
#include "trees.h"
#include "trees_fold.h"
#include "trees_walk.h"

namespace {

// The warning the simplifier reports when it returns.
void foldDefer(uint32_t msg)
{
    foldPendingMsg = msg;
}

bool isLeafOp(const trees_node_t *tp)
{
    return lexArity(tp->t_op) == NULLARY;
}

uint32_t arith(const trees_node_t *tp)
{
    return typeArithClass(tp->t_type);
}

bool isConst(const trees_node_t *tp)
{
    return tp && tp->t_op == CONST;
}

bool isOneBitField(const trees_node_t *tp)
{
    return tp && tp->t_op == BITFIELD && tp->t_memb && tp->t_memb->s_bitwidth == 1;
}

int64_t largestOf(trees_node_t *tp)
{
    return static_cast<int64_t>(nodeValueMask(tp) >> 1);
}

int64_t smallestOf(trees_node_t *tp)
{
    return ~largestOf(tp);
}

bool isMaskOf(const trees_node_t *c, trees_node_t *of)
{
    const uint64_t m = nodeValueMask(of);
    return (static_cast<uint64_t>(c->t_val) & m) == m;
}

int64_t plusOne(int64_t v)
{
    return static_cast<int64_t>(static_cast<uint64_t>(v) + 1);
}

trees_node_t *quickFold(trees_node_t *tp)
{
    return nodeWalk(266, nullptr, tp, nodeQuickFold, false, false, true);
}

// x in type t; a widened value of that very type is unwrapped rather than
// wrapped a second time.
trees_node_t *convertToType(trees_node_t *x, sym_type_t *t)
{
    if (x->t_op == CONV && x->t_left && nodeSize(x->t_left) == typeSize(t) && arith(x->t_left) == typeArithClass(t) &&
        !isptr(x->t_left)) {
        trees_node_t *in = x->t_left;
        nodeDropConv(x);
        if (in->t_op == CONST)
            in->t_type = t;
        return in;
    }
    trees_node_t *tn = nodeNewType(t);
    trees_node_t *r = nodeConvertTo(x, tn);
    nodeFree(tn);
    return r;
}

bool warnsSilenced(const trees_node_t *node, const trees_node_t *c)
{
    return (node->t_flag & NODE_NOWARN) || (c->t_flag & NODE_NOWARN) ||
           (cg_curfunc && (cg_curfunc->s_flags & S_LIBSYM));
}

bool isEnumType(sym_type_t *t)
{
    sym_type_t *u = typeUnqual(t);
    return u && u->t_item == T_ENUM;
}

void swapOperands(trees_node_t *tp)
{
    trees_node_t *l = tp->t_left;
    tp->t_left = tp->t_right;
    tp->t_right = l;
}

// ---------------------------------------------------------------- stage

// A comparison of a widened x with a constant, c on the left when
// constLeft. Returns the replacement or null when no rule applied.
trees_node_t *widenedAgainstConst(trees_node_t *tp)
{
    const bool constLeft = isConst(tp->t_left);
    trees_node_t *conv = constLeft ? tp->t_right : tp->t_left;
    trees_node_t *c = constLeft ? tp->t_left : tp->t_right;
    if (!isConst(c) || conv->t_op != CONV || !conv->t_left)
        return nullptr;
    trees_node_t *x = conv->t_left;
    if (nodeSize(x) >= nodeSize(conv))
        return nullptr;
    const uint32_t xc = arith(x), vc = arith(conv);
    if (!(xc == ARITH_SIGNED && vc == ARITH_UNSIGNED) && !nodeConstFits(c, x)) {
        foldDefer(764);
        int64_t v;
        switch (tp->t_op) {
        case EQ: v = 0; break;
        case NE: v = 1; break;
        case LT:
        case LE: v = c->t_val > 0; break;
        default: v = c->t_val < 0; break;
        }
        if (constLeft && tp->t_op != EQ && tp->t_op != NE)
            v = !v;
        alert_once(arith(tp->t_left) == ARITH_UNSIGNED ? 765 : 766);
        trees_node_t *r = nodeNewTypedConst(v, typeUnqual(tp->t_type));
        nodeFreeTree(tp);
        return r;
    }
    if (xc == vc || (xc == ARITH_UNSIGNED && vc != ARITH_FLOAT)) {
        c->t_type = x->t_type;
        const uint32_t op = tp->t_op;
        nodeDropConv(conv);
        nodeDrop(tp);
        return constLeft ? buildtree(op, c, x) : buildtree(op, x, c);
    }
    return nullptr;
}

} // namespace

trees_node_t *foldCompareStage(trees_node_t *tp)
{
    if (!tp || !nodeIsCompareOp(tp->t_op) || !tp->t_left || !tp->t_right)
        return tp;
    trees_node_t *l = tp->t_left;
    // a floating value widened only to be compared with zero.
    if (l->t_op == CONV && l->t_left && arith(l) == ARITH_FLOAT && arith(l->t_left) == ARITH_FLOAT &&
        nodeIsZero(tp->t_right)) {
        tp->t_left = l->t_left;
        nodeDropConv(l);
        tp->t_right->t_type = tp->t_left->t_type;
        treeChangeNote();
    }
    // two values that are really bytes of one class.
    if (foldOptimising()) {
        uint32_t a = nodeByteValueClass(tp->t_left);
        if (a && a == nodeByteValueClass(tp->t_right)) {
            // signed bytes widened to an unsigned type compare as unsigned bytes
            if (a == ARITH_SIGNED && arith(tp->t_left) == ARITH_UNSIGNED && tp->t_op != EQ && tp->t_op != NE)
                a = ARITH_UNSIGNED;
            if (sym_type_t *t1 = typeFindBasic(1, a)) {
                tp->t_left = convertToType(tp->t_left, t1);
                tp->t_right = convertToType(tp->t_right, t1);
                tp->t_right->t_flag |= NODE_PROPAGATED;
                treeChangeNote();
            }
        }
        // a widened value against a constant it may not reach
        if (trees_node_t *r = widenedAgainstConst(tp))
            return r;
    }
    // an unsigned view of a widened signed value, against a small constant.
    l = tp->t_left;
    trees_node_t *r = tp->t_right;
    if (arith(l) == ARITH_UNSIGNED && nodeSize(l) >= 2 && l->t_op == CONV && l->t_left && isConst(r)) {
        trees_node_t *y = l->t_left;
        if (arith(y) == ARITH_SIGNED && nodeSize(y) == nodeSize(l) && y->t_op == CONV && y->t_left) {
            trees_node_t *z = y->t_left;
            sym_type_t *ut = typeFindBasic(nodeSize(z), ARITH_UNSIGNED);
            if (arith(z) == ARITH_SIGNED && nodeSize(z) < nodeSize(y) && ut && r->t_val >= 0 &&
                r->t_val <= largestOf(z)) {
                nodeDropConv(l);
                nodeDropConv(y);
                tp->t_left = convertToType(z, ut);
                tp->t_right = convertToType(r, ut);
                treeChangeNote();
            }
        }
    }
    // a floating constant against a narrower floating value.
    l = tp->t_left;
    r = tp->t_right;
    bool inexactGreater = false;
    if (l->t_op == CONV && l->t_left && arith(l) == ARITH_FLOAT && nodeSize(l) <= 4 && arith(l->t_left) == ARITH_FLOAT &&
        nodeSize(l->t_left) < nodeSize(l) && r->t_op == FCONST) {
        trees_node_t *x = l->t_left;
        const uint32_t sl = nodeSize(l), sx = nodeSize(x);
        const uint64_t narrow = floatToBits(r->t_fval, sx, 0) << (8 * (sl - sx));
        if (narrow != floatToBits(r->t_fval, sl, 0)) {
            if (tp->t_op == EQ || tp->t_op == NE) {
                foldDefer(764);
                trees_node_t *k = nodeNewTypedConst(tp->t_op == NE, typeUnqual(tp->t_type));
                nodeFreeTree(tp);
                return k;
            }
            inexactGreater = tp->t_op == GT;
            if (!inexactGreater)
                return tp;
        } else {
            r->t_type = x->t_type;
            tp->t_left = x;
            nodeDropConv(l);
            treeChangeNote();
        }
    }
    // unsigned "> 0" is "!= 0"
    l = tp->t_left;
    if (tp->t_op == GT && arith(l) == ARITH_UNSIGNED && nodeIsZero(tp->t_right)) {
        tp->t_op = NE;
        treeChangeNote();
    }
    if (inexactGreater)
        return tp;
    // the increment happens before the comparison.
    if ((tp->t_op == NE || tp->t_op == EQ) && (l->t_op == POSTINC || l->t_op == POSTDEC) && l->t_left && l->t_right) {
        const bool inc = l->t_op == POSTINC;
        l->t_op = inc ? ASPLUS : ASMINUS;
        trees_node_t *sum = buildtree(inc ? PLUS : MINUS, tp->t_right, nodeCopyTree(l->t_right));
        if (nodeIsConstExpr(sum->t_left) && nodeIsConstExpr(sum->t_right))
            sum = quickFold(sum);
        tp->t_right = nodeConvertTo(sum, l->t_left);
        treeChangeNote();
    }
    // a small operand against a constant it may or may not reach.
    l = tp->t_left;
    if (l->t_op == CONV && l->t_left) {
        trees_node_t *x = l->t_left;
        if ((arith(x) == ARITH_BIT || nodeSize(x) != 0) && nodeSize(x) < nodeSize(l)) {
            if (!isConst(tp->t_right) && nodeIsConstExpr(tp->t_right))
                tp->t_right = quickFold(tp->t_right);
            trees_node_t *c = tp->t_right;
            if (isConst(c) && (arith(l) == ARITH_SIGNED || arith(x) == ARITH_UNSIGNED || arith(x) == ARITH_BIT)) {
                if (!relopConstInRange(x, c, tp->t_op)) {
                    foldDefer(764);
                    // Decided by the side of x's real range the constant lies
                    // on: that range can be narrower than x's type (a truth
                    // value narrowed to a byte is 0 or 1, not -128..127).
                    const bool above = relopConstAbove(x, c);
                    int64_t v;
                    switch (tp->t_op) {
                    case NE: v = 1; break;
                    case EQ: v = 0; break;
                    case LT:
                    case LE: v = above; break;
                    default: v = !above; break;
                    }
                    nodeFree(c);
                    tp->t_left = tp->t_right = nullptr;
                    tp->t_op = CONST;
                    tp->t_val = v;
                    return buildtree(SEQ, l, tp);
                }
                tp->t_left = x;
                nodeDropConv(l);
                tp->t_right = nodeConvertTo(quickFold(tp->t_right), x);
                treeChangeNote();
            }
        }
    }
    // a bit compared with a constant is the bit or its negation. A
    // one-bit field that is not of class 4 is left to the dispatch, which
    // checks the constant against the field.
    l = tp->t_left;
    if ((tp->t_op == EQ || tp->t_op == NE) && arith(l) == ARITH_BIT && (!isBoolType(l->t_type) || isOneBitField(l)) &&
        tp->t_right->t_op != CONV && nodeIsConstExpr(tp->t_right)) {
        trees_node_t *c = quickFold(tp->t_right);
        tp->t_right = c;
        if (isConst(c)) {
            const bool eq = tp->t_op == EQ;
            const uint64_t cv = static_cast<uint64_t>(c->t_val);
            if (cv == (eq ? 0u : 1u)) {
                nodeFree(c);
                tp->t_right = nullptr;
                tp->t_op = NOT;
                treeChangeNote();
                return tp;
            }
            if (cv == (eq ? 1u : 0u)) {
                nodeFree(c);
                nodeDrop(tp);
                return l;
            }
            trees_node_t *k = nodeNewTypedConst(eq ? 0 : 1, type_int);
            nodeFreeTree(tp);
            return k;
        }
    }
    // both sides widened further than their common type needs.
    l = tp->t_left;
    r = tp->t_right;
    if (l->t_op == CONV && r->t_op == CONV && l->t_left && r->t_left && typeIsIntegral(l->t_type) &&
        typeIsIntegral(l->t_left->t_type) && typeIsIntegral(r->t_left->t_type)) {
        sym_type_t *common = typeCommonIntegral(l->t_left->t_type, r->t_left->t_type);
        // Only operands of one class: a signed and an unsigned one widened
        // compare their values, which their common type does not keep
        // ((long)-1 < (long)5u). Signed ones widened to an unsigned type
        // keep the order of the unsigned narrow type ((u32)-5 > (u32)16).
        const uint32_t xc = arith(l->t_left), yc = arith(r->t_left);
        if (xc != yc)
            common = nullptr;
        else if (common && xc == ARITH_SIGNED && arith(l) == ARITH_UNSIGNED && tp->t_op != EQ && tp->t_op != NE)
            common = typeFindBasic(typeSize(common), ARITH_UNSIGNED);
        if (common && typeSize(common) < nodeSize(l)) {
            l->t_type = r->t_type = common;
            if (l->t_right)
                l->t_right->t_type = common;
            if (r->t_right)
                r->t_right->t_type = common;
            treeChangeNote();
        }
    }
    return tp;
}

namespace {

// ---------------------------------------------------------------- dispatch

trees_node_t *foldEquality(trees_node_t *tp)
{
    trees_node_t *l = tp->t_left, *r = tp->t_right;
    const bool eq = tp->t_op == EQ;
    // The address of an object is never null, except an absolute one at 0.
    if (nodeIsZero(r) && l->t_op == ADDROF && l->t_left && l->t_left->t_op == ID && l->t_left->t_sym) {
        const sym_symbol_t *s = l->t_left->t_sym;
        const bool atZero = (s->s_flags & ABSADDR) && s->s_addr == 0;
        nodeFreeTree(l);
        nodeFreeTree(r);
        tp->t_left = tp->t_right = nullptr;
        tp->t_op = CONST;
        tp->t_val = (eq ? 0 : 1) ^ (atZero ? 1 : 0);
        return tp;
    }
    if (isptr(r) && nodeIsZero(l)) {
        swapOperands(tp);
        l = tp->t_left;
        r = tp->t_right;
        treeChangeNote();
    } else if (isptr(l) && nodeIsZero(r) && nodeSize(r) != nodeSize(l)) {
        r->t_type = l->t_type;
        r->t_point = l->t_point;
        r->t_ptlevel = l->t_ptlevel;
        treeChangeNote();
    }
    if (l->t_op == COMPL && l->t_left && isConst(r)) {
        tp->t_left = l->t_left;
        nodeDrop(l);
        tp->t_right = quickFold(buildtree(COMPL, r, nullptr));
        l = tp->t_left;
        r = tp->t_right;
        treeChangeNote();
    }
    if (arith(l) == ARITH_BIT && !isBoolType(l->t_type) && isConst(r)) {
        uint64_t c = static_cast<uint64_t>(r->t_val);
        if (c > 1) {
            foldDefer(765);
            return nodeReplaceByConst(tp, eq ? 0 : 1);
        }
        if (!eq)
            c = 1 - c;
        nodeFree(r);
        tp->t_right = nullptr;
        if (c == 1) {
            nodeDrop(tp);
            return l;
        }
        tp->t_op = NOT;
        treeChangeNote();
        return tp;
    }
    if (isOneBitField(l) && isConst(r)) {
        uint64_t c = static_cast<uint64_t>(r->t_val);
        // A signed one-bit field holds 0 or -1: its set bit is -1.
        if (nodeSignedField(l))
            c = r->t_val == 0 ? 0 : r->t_val == -1 ? 1 : 2;
        if (c > 1) {
            alert_once(754);
            nodeFreeTree(l);
            nodeFreeTree(r);
            tp->t_left = tp->t_right = nullptr;
            tp->t_op = CONST;
            tp->t_val = eq ? 0 : 1;
            return tp;
        }
        if (c == 1) {
            tp->t_op = eq ? NE : EQ;
            r->t_val = 0;
            treeChangeNote();
            return tp;
        }
    }
    // (x & b) == b with a single bit b is a test of that bit.
    if (l->t_op == AND && l->t_right && isConst(r) && nodeBitNumber(static_cast<uint64_t>(r->t_val), r) &&
        nodeEqual(l->t_right, r)) {
        tp->t_op = eq ? NE : EQ;
        r->t_val = 0;
        treeChangeNote();
    }
    return tp;
}

// An ordered comparison known true or false.
trees_node_t *decided(trees_node_t *tp, int64_t v, uint32_t msg)
{
    if (msg)
        foldDefer(msg);
    return nodeReplaceByConst(tp, v);
}

// The constant moves to the right: c op x as x op' (c + delta).
void constToRight(trees_node_t *tp, uint32_t op, int64_t delta)
{
    swapOperands(tp);
    tp->t_op = op;
    tp->t_right->t_val = static_cast<int64_t>(static_cast<uint64_t>(tp->t_right->t_val) + static_cast<uint64_t>(delta));
    nodeConstConvert(tp->t_left, tp->t_right);
}

trees_node_t *foldLessEqualGreater(trees_node_t *tp)
{
    trees_node_t *l = tp->t_left, *r = tp->t_right;
    const bool le = tp->t_op == LE;
    if (isConst(l) && !isConst(r)) {
        swapOperands(tp);
        tp->t_op = le ? GE : LT;
        treeChangeNote();
        return tp;
    }
    const uint32_t lc = arith(l);
    const bool uns = lc == ARITH_UNSIGNED || lc == ARITH_BIT;
    if (isConst(r) && !uns) {
        if (r->t_val == largestOf(r))
            return decided(tp, le ? 1 : 0, 766);
        if (r->t_val == smallestOf(r)) {
            tp->t_op = le ? EQ : NE;
            return tp;
        }
        r->t_val = plusOne(r->t_val);
        tp->t_op = le ? LT : GE;
        return tp;
    }
    if (uns && nodeIsZero(r)) {
        tp->t_op = le ? EQ : NE;
        return tp;
    }
    if (isConst(r) && uns) {
        if (isMaskOf(r, r))
            return decided(tp, le ? 1 : 0, 765);
        r->t_val = plusOne(r->t_val);
        tp->t_op = le ? LT : GE;
        return tp;
    }
    swapOperands(tp);
    tp->t_op = le ? GE : LT;
    return tp;
}

namespace {

// The signed value of an integer constant of size bytes.
int64_t signedValue(int64_t v, uint32_t size)
{
    if (size == 0 || size >= 8)
        return v;
    const unsigned shift = 64 - 8 * size;
    return static_cast<int64_t>(static_cast<uint64_t>(v) << shift) >> shift;
}

// "(T)x + k1 < k2" (or ">=") of a signed T, x an unsigned narrower value:
// the sum cannot wrap, so x is compared with k2 - k1 alone, which the
// comparison of a widened value then narrows ("i + 1 < n" with n known).
trees_node_t *narrowSumAgainstConst(trees_node_t *tp)
{
    trees_node_t *l = tp->t_left, *r = tp->t_right;
    if (l->t_op != PLUS || !l->t_left || !isConst(l->t_right) || l->t_left->t_op != CONV || !l->t_left->t_left ||
        arith(l) != ARITH_SIGNED || arith(l->t_left) != ARITH_SIGNED)
        return tp;
    trees_node_t *x = l->t_left->t_left;
    const uint32_t size = nodeSize(l);
    if (arith(x) != ARITH_UNSIGNED || nodeSize(x) >= nodeSize(l->t_left) || nodeSize(l->t_left) != size ||
        size > 4 || nodeSize(r) != size)
        return tp;
    const int64_t hi = static_cast<int64_t>(nodeValueMask(x));
    const int64_t k1 = signedValue(l->t_right->t_val, size), k2 = signedValue(r->t_val, size);
    const int64_t top = largestOf(l);
    // a difference outside x's own range would decide the test, which the
    // narrowing reports as a warning the source never earned
    if (hi + k1 > top || k2 - k1 < 1 || k2 - k1 > hi)
        return tp;
    r->t_val = k2 - k1;
    nodeConstConvert(l->t_left, r);
    tp->t_left = l->t_left;
    nodeFree(l->t_right);
    nodeDrop(l);
    treeChangeNote();
    return tp;
}

} // namespace

trees_node_t *foldLessGreaterEqual(trees_node_t *tp)
{
    trees_node_t *l = tp->t_left, *r = tp->t_right;
    const bool ge = tp->t_op == GE;
    // (a bit is 0 or 1, as for "<=" and ">" above)
    const bool uns = arith(l) == ARITH_UNSIGNED || arith(l) == ARITH_BIT;
    if (uns && nodeIsZero(r) && !isConst(l)) {
        if (!isEnumType(l->t_type) && !(r->t_flag & NODE_PROPAGATED) && typeUnqual(l->t_type) == typeUnqual(r->t_type))
            foldDefer(765);
        trees_node_t *k = nodeReplaceByConst(tp, ge ? 1 : 0);
        k->t_flag |= NODE_NOWARN;
        if (k->t_op == SEQ && k->t_right)
            k->t_right->t_flag |= NODE_NOWARN;
        return k;
    }
    const bool rc = isConst(r), lk = isConst(l) && !rc;
    if (uns) {
        if (lk && nodeIsZero(l)) {
            swapOperands(tp);
            tp->t_op = ge ? EQ : NE;
            treeChangeNote();
            return tp;
        }
        if (rc && isMaskOf(r, l)) {
            tp->t_op = ge ? EQ : NE;
            treeChangeNote();
            return tp;
        }
        if (rc && r->t_val == 1) {
            tp->t_op = ge ? NE : EQ;
            r->t_val = 0;
            treeChangeNote();
            return tp;
        }
        if (lk && isMaskOf(l, r))
            return decided(tp, ge ? 1 : 0, 765);
        if (lk && static_cast<uint64_t>(l->t_val) == nodeValueMask(r) - 1) {
            constToRight(tp, ge ? NE : EQ, 1);
            treeChangeNote();
            return tp;
        }
    } else {
        if (rc && r->t_val == smallestOf(r))
            return decided(tp, ge ? 1 : 0, 766);
        if (rc && r->t_val == largestOf(l)) {
            tp->t_op = ge ? EQ : NE;
            treeChangeNote();
            return tp;
        }
        if (lk && l->t_val == largestOf(r))
            return decided(tp, ge ? 1 : 0, 765);
        if (lk && l->t_val == largestOf(r) - 1) {
            constToRight(tp, ge ? NE : EQ, 1);
            treeChangeNote();
            return tp;
        }
    }
    if (lk) {
        constToRight(tp, ge ? LT : GE, 1);
        treeChangeNote();
    }
    if (rc && !uns)
        return narrowSumAgainstConst(tp);
    return tp;
}

// The operand that decides a "&&" or "||", as the operator's value: of the
// operator's type, which a conversion of that value may have widened in
// place. A truth value standing for an int "&&" is widened to it.
trees_node_t *logicalResult(trees_node_t *v, trees_node_t *tp)
{
    if (isConst(v)) {
        v->t_val = v->t_val != 0;
        return nodeConvertTo(v, tp);
    }
    if (arith(tp) == ARITH_BIT || (arith(v) != ARITH_BIT && !isBoolType(v->t_type)))
        return v;
    return nodeConvertTo(v, tp);
}

// "x >= a && x < b" as one unsigned "(x - a) < b - a", and "x < a || x >= b"
// as its negation: x - a maps [a, b) onto [0, b - a) and every other value
// of x's type above it. x is read once instead of twice, so it must be an
// integer without effects. The two tests come in either order: free of
// effects, they need not run in the written one. Null when the form does
// not apply.
trees_node_t *rangeCompare(trees_node_t *tp)
{
    trees_node_t *lo = tp->t_left, *hi = tp->t_right;
    const bool orop = tp->t_op == OROR;
    if (lo->t_op == (orop ? GE : LT) && hi->t_op == (orop ? LT : GE))
        std::swap(lo, hi);
    if (lo->t_op != (orop ? LT : GE) || hi->t_op != (orop ? GE : LT) || !lo->t_left || !hi->t_left ||
        !isConst(lo->t_right) || !isConst(hi->t_right))
        return nullptr;
    trees_node_t *x = lo->t_left;
    const uint32_t size = nodeSize(x), xc = arith(x);
    if ((xc != ARITH_SIGNED && xc != ARITH_UNSIGNED) || (size != 1 && size != 2) || isptr(x) ||
        !nodeEqual(x, hi->t_left) || nodeSideEffects(x) || nodeHasVolatile(x) || nodeHasVolatile(hi->t_left))
        return nullptr;
    const int64_t a = lo->t_right->t_val, b = hi->t_right->t_val;
    const int64_t least = xc == ARITH_SIGNED ? smallestOf(x) : 0;
    const int64_t most = xc == ARITH_SIGNED ? largestOf(x) : static_cast<int64_t>(nodeValueMask(x));
    if (a >= b || a < least || b - 1 > most)
        return nullptr;
    sym_type_t *ut = typeFindBasic(size, ARITH_UNSIGNED);
    const uint64_t mask = nodeValueMask(x);
    trees_node_t *lc = lo->t_right, *hc = hi->t_right;
    nodeFreeTree(hi->t_left);
    nodeFree(hc);
    nodeFree(hi);
    nodeDrop(lo);
    trees_node_t *diff = buildtree(MINUS, convertToType(x, ut), nodeNewTypedConst(static_cast<int64_t>(static_cast<uint64_t>(a) & mask), ut));
    nodeFree(lc);
    trees_node_t *r = buildtree(orop ? GE : LT, diff, nodeNewTypedConst(b - a, ut));
    treeChangeNote();
    r = logicalResult(r, tp);
    nodeDrop(tp);
    return r;
}

trees_node_t *foldAndOr(trees_node_t *tp)
{
    trees_node_t *l = tp->t_left, *r = tp->t_right;
    const bool orop = tp->t_op == OROR;
    if (isConst(l)) {
        if (!warnsSilenced(tp, l))
            alert_once(750);
        if ((l->t_val != 0) == orop) {
            nodeFreeTree(r);
            l = logicalResult(l, tp);
            nodeDrop(tp);
            return l;
        }
        nodeFree(l);
        r = logicalResult(r, tp);
        nodeDrop(tp);
        return r;
    }
    if (isConst(r)) {
        if (!warnsSilenced(tp, r))
            alert_once(750);
        if ((r->t_val != 0) != orop) {
            nodeFree(r);
            l = logicalResult(l, tp);
            nodeDrop(tp);
            return l;
        }
        r = logicalResult(r, tp);
        nodeDrop(tp);
        return buildtree(SEQ, l, r);
    }
    if (trees_node_t *range = rangeCompare(tp))
        return range;
    return tp;
}

// A value 0 or 1 under conversions.
bool constValueIs(trees_node_t *tp, int64_t v)
{
    while (tp && tp->t_op == CONV)
        tp = tp->t_left;
    return isConst(tp) && tp->t_val == v;
}

trees_node_t *foldQuest(trees_node_t *tp)
{
    trees_node_t *cond = tp->t_left, *colon = tp->t_right;
    DB_ASSERT(colon && colon->t_op == COLON);
    if (!colon || colon->t_op != COLON || !colon->t_left || !colon->t_right)
        return tp;
    trees_node_t *tv = colon->t_left, *ev = colon->t_right;
    if (isConst(cond)) {
        if (warnLevel < 0 && !(cond->t_flag & NODE_NOWARN))
            foldDefer(763);
        trees_node_t *keep = cond->t_val ? tv : ev;
        nodeFreeTree(cond->t_val ? ev : tv);
        keep->t_partner = nullptr;
        nodeFree(cond);
        nodeDrop(colon);
        nodeDrop(tp);
        return keep;
    }
    if (nodeIsConstExpr(tv) && nodeIsConstExpr(ev)) {
        // Only a condition that is already 0 or 1 can stand for its value.
        const bool asIs = constValueIs(tv, 1) && constValueIs(ev, 0) && arith(cond) == ARITH_BIT;
        const bool negated = constValueIs(tv, 0) && constValueIs(ev, 1);
        if (asIs || negated) {
            nodeFreeTree(tv);
            nodeFreeTree(ev);
            colon->t_left = colon->t_right = nullptr;
            colon->t_op = TYPE;
            tp->t_op = CONV;
            if (negated)
                cond = nodeNotRewrite(buildtree(NOT, cond, nullptr));
            tp->t_left = cond;
            treeChangeNote();
            return tp;
        }
        return tp;
    }
    if (tv->t_op == STAR && ev->t_op == STAR && tv->t_left && ev->t_left && nodeSize(tv) == nodeSize(ev)) {
        sym_type_t *pa = typeUnqual(tv->t_left->t_type), *pb = typeUnqual(ev->t_left->t_type);
        if (pa && pb && pa->t_item == T_PTR && pb->t_item == T_PTR && typeSamePointeeQual(pa, pb)) {
            trees_node_t *a = tv->t_left, *b = ev->t_left;
            nodeDrop(tv);
            nodeDrop(ev);
            nodeDrop(colon);
            nodeDrop(tp);
            return buildtree(STAR, buildtree(QUEST, cond, buildtree(COLON, a, b)), nullptr);
        }
    }
    return tp;
}

// The part of a sequence before its value: what has no effect goes.
trees_node_t *foldSequence(trees_node_t *tp)
{
    for (;;) {
        trees_node_t *l = tp->t_left;
        if (!l || !tp->t_right)
            return tp;
        if ((dopetab[l->t_op] & DOP_SIDEEFFECT) || (typeQuals(l->t_type) & Q_VOLATILE))
            break;
        const uint32_t a = lexArity(l->t_op);
        if (a == UNARY && l->t_left) {
            tp->t_left = l->t_left;
            nodeDrop(l);
            continue;
        }
        if (a == NULLARY) {
            trees_node_t *r = tp->t_right;
            nodeFreeTree(l);
            nodeDrop(tp);
            if (r->t_op != SEQ && r->t_op != ARGSEQ)
                return r;
            tp = r;
            continue;
        }
        if (a != BINARY || !l->t_left || !l->t_right)
            break;
        // "&&", "||" and "?" evaluate their right part only sometimes:
        // it may go when it does nothing, but never stays on its own.
        if ((dopetab[l->t_op] & DOP_COND) || (!isLeafOp(l->t_left) && !isLeafOp(l->t_right))) {
            if (!(dopetab[l->t_op] & DOP_SEQ)) {
                l->t_op = SEQ;
                l->t_type = l->t_right->t_type;
                treeChangeNote();
                break;
            }
            if (nodeSideEffects(l->t_right))
                break;
            nodeFreeTree(l->t_right);
            tp->t_left = l->t_left;
            nodeDrop(l);
            continue;
        }
        // One operand is a leaf: it goes unless reading it is an access
        // that must happen.
        trees_node_t *gone = isLeafOp(l->t_left) ? l->t_left : l->t_right;
        if (nodeSideEffects(gone))
            break;
        tp->t_left = gone == l->t_left ? l->t_right : l->t_left;
        nodeFreeTree(gone);
        nodeDrop(l);
    }
    trees_node_t *l = tp->t_left;
    if (l->t_op == POSTINC || l->t_op == POSTDEC) {
        l->t_op = l->t_op == POSTINC ? ASPLUS : ASMINUS;
        treeChangeNote();
    }
    return tp;
}

// Both operands widened bits: the logical operator on the bits, widened.
trees_node_t *widenedBits(trees_node_t *tp, uint32_t op)
{
    trees_node_t *l = tp->t_left, *r = tp->t_right;
    if (nodeSize(tp) == 0 || l->t_op != CONV || r->t_op != CONV || !l->t_left || !r->t_left ||
        !isBitType(l->t_left->t_type) || !isBitType(r->t_left->t_type))
        return nullptr;
    tp->t_op = op;
    tp->t_left = l->t_left;
    tp->t_right = r->t_left;
    tp->t_type = type_bit;
    nodeDropConv(r);
    l->t_left = tp;
    treeChangeNote();
    return l;
}

// "&" and "|" of truth values may become "&&" and "||".
bool logicalFoldAllowed()
{
    foldLoweredAsked++;
    return !foldStatementsLowered;
}

} // namespace

bool foldStatementsLowered;
uint32_t foldLoweredAsked;

trees_node_t *foldLogicalCase(trees_node_t *tp)
{
    if (!tp)
        return tp;
    trees_node_t *l = tp->t_left;
    switch (tp->t_op) {
    case NOT:
        return nodeNotRewrite(tp);
    case CBRANCH:
    case JUMP:
        if (l && l->t_op == SEQ && l->t_right) {
            tp->t_left = l->t_right;
            l->t_right = tp;
            l->t_type = tp->t_type;
            treeChangeNote();
            return l;
        }
        return tp;
    case NE:
    case EQ:
        return l && tp->t_right ? foldEquality(tp) : tp;
    case LE:
    case GT:
        return l && tp->t_right ? foldLessEqualGreater(tp) : tp;
    case LT:
    case GE:
        return l && tp->t_right ? foldLessGreaterEqual(tp) : tp;
    case ANDAND:
    case OROR:
        return l && tp->t_right ? foldAndOr(tp) : tp;
    case QUEST:
        return l && tp->t_right ? foldQuest(tp) : tp;
    case SEQ:
    case ARGSEQ:
        return foldSequence(tp);
    case COMPL:
        if (l && arith(l) == ARITH_BIT) {
            tp->t_op = NOT;
            treeChangeNote();
            return nodeNotRewrite(tp);
        }
        return tp;
    case XOR:
        if (l && (arith(tp) == ARITH_BIT || isOneBitField(l))) {
            const bool boolLeft = isBoolType(l->t_type);
            tp->t_op = NE;
            tp->t_type = typeFindBasic(0, ARITH_BIT);
            treeChangeNote();
            return boolLeft ? nodeConvertTo(tp, l) : tp;
        }
        return tp;
    case OR:
        if (!l || !tp->t_right || nodeSideEffects(tp->t_right) || !logicalFoldAllowed())
            return tp;
        if (nodeSize(tp) == 0) {
            tp->t_op = OROR;
            tp->t_flag |= NODE_NOWARN;
            treeChangeNote();
            return tp;
        }
        if (trees_node_t *w = widenedBits(tp, OROR))
            return w;
        return tp;
    case AND:
        if (!l || !tp->t_right || nodeSideEffects(tp->t_right) || !logicalFoldAllowed())
            return tp;
        if (nodeSize(tp) == 0) {
            trees_node_t *r = tp->t_right;
            if (isConst(r) && (r->t_val & 1)) {
                nodeFree(r);
                nodeDrop(tp);
                return l;
            }
            if (isConst(r))
                r->t_val = 0; // an even constant is a clear bit
            tp->t_op = ANDAND;
            treeChangeNote();
            return tp;
        }
        if (trees_node_t *w = widenedBits(tp, ANDAND))
            return w;
        return tp;
    default:
        return tp;
    }
}
