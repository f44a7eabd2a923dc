// Folding of arithmetic, bitwise, shift and assignment operators. The
// target has an 8-bit multiply and no divide, so multiplies, divides and
// remainders by powers of two become shifts and masks, whole-byte work
// becomes byte work, and operations the constant decides are dropped.
#include <initializer_list>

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

bool isConst(const trees_node_t *tp)
{
    return tp && tp->t_op == CONST;
}

uint32_t arith(const trees_node_t *tp)
{
    return typeArithClass(tp->t_type);
}

bool isFloatNode(const trees_node_t *tp)
{
    return arith(tp) == ARITH_FLOAT;
}

bool isBoolNode(const trees_node_t *tp)
{
    return isBoolType(tp->t_type);
}

// The node as a conversion of its left operand to its own unqualified
// type; the right operand, a constant, becomes the TYPE node.
trees_node_t *keepLeftAsConv(trees_node_t *tp)
{
    trees_node_t *r = tp->t_right;
    if (!r || lexArity(r->t_op) != NULLARY) {
        nodeFreeTree(r);
        r = nodeAlloc();
    }
    r->t_op = TYPE;
    r->t_val = 0;
    r->t_fval = 0;
    r->t_sym = nullptr;
    r->t_flag &= NODEINUSE; // still a node in use: freeing it must return it
    r->t_type = typeUnqual(tp->t_type);
    tp->t_op = CONV;
    tp->t_right = r;
    tp->t_type = r->t_type;
    treeChangeNote();
    return tp;
}

// Assignment of a constant in the node's type.
trees_node_t *assignConst(trees_node_t *tp, int64_t v)
{
    nodeFreeTree(tp->t_right);
    trees_node_t *c = nodeNewTypedConst(v, typeUnqual(tp->t_type));
    nodeConstConvert(tp, c);
    tp->t_right = c;
    tp->t_op = ASSIGN;
    treeChangeNote();
    return tp;
}

trees_node_t *convertLikeAndDrop(trees_node_t *tree, trees_node_t *tp);

// The left operand for the whole node (x | 0, x ^ 0). An operand of another
// size or signedness than the node (a narrowed operand of ^`uc that reads a
// signed char) takes the node's type, or it would widen with its own sign.
trees_node_t *takeLeft(trees_node_t *tp)
{
    trees_node_t *l = tp->t_left;
    nodeFreeTree(tp->t_right);
    tp->t_right = nullptr;
    if (l && !isptr(tp) && !isptr(l) && !isBoolNode(tp) && !isBoolNode(l) && typeIsIntegral(tp->t_type) &&
        typeIsIntegral(l->t_type) && (nodeSize(l) != nodeSize(tp) || arith(l) != arith(tp)))
        return convertLikeAndDrop(l, tp);
    nodeDrop(tp);
    return l;
}

// x in type t; a widened value of that very type is unwrapped rather than
// wrapped a second time.
trees_node_t *convertToType(trees_node_t *x, sym_type_t *t)
{
    if (x->t_op == CONV && x->t_left && nodeSize(x->t_left) == typeSize(t) && arith(x->t_left) == typeArithClass(t) &&
        !isptr(x->t_left)) {
        trees_node_t *in = x->t_left;
        nodeDropConv(x);
        return in;
    }
    trees_node_t *tn = nodeNewType(t);
    trees_node_t *r = nodeConvertTo(x, tn);
    nodeFree(tn);
    return r;
}

// A rebuilt tree converted like the node it replaces; the node goes.
trees_node_t *convertLikeAndDrop(trees_node_t *tree, trees_node_t *tp)
{
    tp->t_left = tp->t_right = nullptr;
    trees_node_t *r = nodeConvertTo(tree, tp);
    nodeFree(tp);
    return r;
}

int64_t negate(int64_t v)
{
    return static_cast<int64_t>(0 - static_cast<uint64_t>(v));
}

trees_node_t *quickFold(trees_node_t *tp)
{
    return nodeWalk(266, nullptr, tp, nodeQuickFold, false, false, true);
}

// The constant masked to m, kept in the canonical form of its own type; a
// change is reported only when the value moved.
uint64_t maskConst(trees_node_t *c, uint64_t m)
{
    const int64_t before = c->t_val;
    const uint64_t v = static_cast<uint64_t>(before) & m;
    c->t_val = static_cast<int64_t>(v);
    nodeConstConvert(c, c);
    if (c->t_val != before)
        treeChangeNote();
    return v;
}

bool isPowerOfTwo(trees_node_t *c, trees_node_t *in)
{
    return c->t_val >= 1 && nodeBitNumber(static_cast<uint64_t>(c->t_val), in) != 0;
}

// ---------------------------------------------------------------- cases

trees_node_t *foldSizeof(trees_node_t *tp)
{
    trees_node_t *l = tp->t_left;
    sym_type_t *t = typeUnqual(l->t_type);
    while (t && (t->t_item == T_ARRAY || t->t_item == T_FTN))
        t = typeUnqual(t->t_sub);
    if (!t || t->t_item != T_BASIC)
        return tp;
    const uint32_t size = nodeSize(l);
    if (size == 0)
        alert_once(761);
    trees_node_t *c = nodeNewTypedConst(size, typeUnqual(tp->t_type));
    nodeFreeTree(tp);
    return c;
}

trees_node_t *foldMul(trees_node_t *tp)
{
    trees_node_t *l = tp->t_left, *r = tp->t_right;
    if (arith(tp) == ARITH_UNSIGNED && nodeSize(tp) > 2) {
        trees_node_t *a = nodeNarrowSourceZ(l), *b = nodeNarrowSourceZ(r);
        sym_type_t *u2 = typeFindBasic(2, ARITH_UNSIGNED);
        if (a && b && nodeSize(a) == 1 && nodeSize(b) == 1 && u2) {
            trees_node_t *nl = convertToType(l, u2);
            trees_node_t *nr = nodeConvertTo(r, nl);
            return convertLikeAndDrop(buildtree(MUL, nl, nr), tp);
        }
    }
    if (!isConst(r))
        return tp;
    int64_t c = r->t_val;
    const uint32_t cs = nodeSize(r);
    if (arith(r) == ARITH_UNSIGNED && cs && cs < 8 && ((static_cast<uint64_t>(c) >> (8 * cs - 1)) & 1))
        c = static_cast<int64_t>(static_cast<uint64_t>(c) | ~sizeMask(cs));
    if (c < 0 && c != INT64_MIN && nodeBitNumber(static_cast<uint64_t>(-c), tp)) {
        r->t_val = -c;
        const bool late = optimLoopCount > 3;
        if (late) {
            treeChangePush();
            treeChangeControl(2);
        }
        trees_node_t *m = nodeStrengthReduce(tp);
        if (late)
            treeChangeControl(6);
        return buildtree(NEG, m, nullptr);
    }
    if (isPowerOfTwo(r, tp))
        return nodeStrengthReduce(tp);
    return tp;
}

trees_node_t *foldPlus(trees_node_t *tp)
{
    trees_node_t *l = tp->t_left, *r = tp->t_right;
    if (isBitType(tp->t_type)) {
        tp->t_op = XOR;
        treeChangeNote();
        return tp;
    }
    // A 1-byte pointer plus a wider offset: the pointer must reach as far
    // as the offset does.
    if (isptr(tp) && tp->t_point && nodeSize(tp) == 1 && nodeSize(r) > 1) {
        const uint32_t size = nodeSize(r);
        tp->t_point->p_size = static_cast<uint32_t>(size >= 4 ? 0xffffffffull : sizeMask(size));
        foldPointResizes++;
        tp->t_type = typeForPoint(tp->t_type, tp->t_point);
        DB_ASSERT(!pointGraphCompleted || nodeSize(tp) != 1);
    }
    // x + x is x * 2, unless x is volatile: each read then counts.
    if (!isFloatNode(tp) && l->t_op == ID && r->t_op == ID && l->t_sym && l->t_sym == r->t_sym && nodeEqual(l, r) &&
        !nodeSideEffects(l) && !nodeHasVolatile(l)) {
        r->t_op = CONST;
        r->t_sym = nullptr;
        r->t_val = 2;
        r->t_point = nullptr;
        tp->t_op = MUL;
        treeChangeNote();
        return tp;
    }
    // An offset from a taken address in the type the target gives for it.
    for (trees_node_t **side : {&tp->t_right, &tp->t_left}) {
        trees_node_t *a = *side, **other = side == &tp->t_right ? &tp->t_left : &tp->t_right;
        if (a->t_op == ADDROF && a->t_left && a->t_left->t_op == ID && a->t_left->t_sym)
            if (sym_type_t *t = local_addrNarrowType(a->t_left->t_sym); t && typeSize(t) < nodeSize(*other)) {
                trees_node_t *tn = nodeNewType(t);
                *other = nodeConvertTo(*other, tn);
                nodeFree(tn);
                break;
            }
    }
    l = tp->t_left;
    r = tp->t_right;
    if (l->t_op == NEG && r->t_op == NEG && l->t_left && r->t_left) {
        tp->t_left = l->t_left;
        tp->t_right = r->t_left;
        nodeDrop(l);
        r->t_left = tp;
        r->t_type = tp->t_type;
        treeChangeNote();
        return r;
    }
    return tp;
}

// A zero right operand leaves the left one.
bool zeroRight(trees_node_t *tp)
{
    return isConst(tp->t_right) && tp->t_right->t_val == 0;
}

// Signed subtraction of a constant is addition of its negation.
void subtractAsAdd(trees_node_t *tp)
{
    trees_node_t *r = tp->t_right;
    if (arith(tp) != ARITH_SIGNED || !isConst(r) || r->t_val == 0)
        return;
    tp->t_op = tp->t_op == MINUS ? PLUS : ASPLUS;
    r->t_val = negate(r->t_val);
    nodeConstConvert(tp, r);
    treeChangeNote();
}

// The object whose address is "&x" or "&x + k", k given back; null for
// other trees.
sym_symbol_t *addressBase(trees_node_t *n, int64_t &k)
{
    k = 0;
    if (n && n->t_op == PLUS && n->t_right && n->t_right->t_op == CONST) {
        k = n->t_right->t_val;
        n = n->t_left;
    }
    return n && n->t_op == ADDROF && n->t_left && n->t_left->t_op == ID ? n->t_left->t_sym : nullptr;
}

trees_node_t *foldMinus(trees_node_t *tp)
{
    trees_node_t *l = tp->t_left, *r = tp->t_right;
    // (T)a - (T)b is (T)(a - b) when T does not widen a.
    if (l->t_op == CONV && r->t_op == CONV && l->t_left && r->t_left && !isptr(l->t_left) && !isptr(r->t_left) &&
        typeIsIntegral(tp->t_type) && typeIsIntegral(l->t_left->t_type) && typeIsIntegral(r->t_left->t_type) &&
        typeCompatibleStrict(l->t_type, r->t_type) && nodeSize(l->t_left) >= nodeSize(tp)) {
        trees_node_t *a = l->t_left, *b = r->t_left;
        if (nodeSize(a) < nodeSize(b))
            a = nodeConvertTo(a, b);
        else if (nodeSize(b) < nodeSize(a))
            b = nodeConvertTo(b, a);
        nodeDropConv(r);
        nodeDrop(tp);
        l->t_left = buildtree(MINUS, a, b);
        return l;
    }
    // Pointers into the same object: the common base cancels.
    if (l->t_op == CONV && r->t_op == CONV && l->t_left && r->t_left && isptr(l->t_left) &&
        typeCompatibleStrict(l->t_left->t_type, r->t_left->t_type)) {
        trees_node_t *p = l->t_left, *q = r->t_left;
        trees_node_t *pp = p->t_op == PLUS && p->t_left ? p->t_left : p;
        trees_node_t *qq = q->t_op == PLUS && q->t_left ? q->t_left : q;
        if (pp->t_op != CONST && nodeEqual(pp, qq)) {
            for (trees_node_t *n : {pp, qq}) {
                if (lexArity(n->t_op) != NULLARY) {
                    nodeFreeTree(n->t_left);
                    if (lexArity(n->t_op) == BINARY)
                        nodeFreeTree(n->t_right);
                }
                n->t_left = n->t_right = nullptr;
                n->t_op = CONST;
                n->t_val = 0;
                n->t_sym = nullptr;
                n->t_point = nullptr;
            }
            treeChangeNote();
            return tp;
        }
    }
    // Two addresses of one object read as integers: their distance is known.
    if (!isptr(tp) && typeIsIntegral(tp->t_type)) {
        int64_t kl = 0, kr = 0;
        const sym_symbol_t *bl = addressBase(l, kl), *br = addressBase(r, kr);
        if (bl && bl == br) {
            treeChangeNote();
            return nodeReplaceByConst(tp, static_cast<int64_t>(static_cast<uint64_t>(kl) - static_cast<uint64_t>(kr)));
        }
    }
    if (isBitType(tp->t_type)) {
        tp->t_op = XOR;
        treeChangeNote();
        return tp;
    }
    if (r->t_op == PLUS && r->t_left && r->t_right && !(isFloatNode(tp) && nodeSize(tp) == 4)) {
        // a - (b + c) is (a - b) - c
        trees_node_t *b = r->t_left, *c = r->t_right;
        r->t_op = MINUS;
        r->t_left = l;
        r->t_right = b;
        r->t_type = tp->t_type;
        tp->t_left = r;
        tp->t_right = c;
        treeChangeNote();
        l = tp->t_left;
        r = tp->t_right;
    }
    if (l->t_op == NEG && l->t_left) {
        tp->t_op = PLUS;
        tp->t_left = l->t_left;
        l->t_left = tp;
        l->t_type = tp->t_type;
        if (optimLoopCount <= 3)
            treeChangeNote();
        return l;
    }
    if (r->t_op == NEG && r->t_left) {
        tp->t_op = PLUS;
        tp->t_right = r->t_left;
        nodeDrop(r);
        treeChangeNote();
        return tp;
    }
    if (isConst(l) && !isFloatNode(tp)) {
        const uint64_t v = static_cast<uint64_t>(l->t_val);
        const uint64_t all = typeMask(tp->t_type);
        if ((v & all) == all && all) {
            nodeFree(l);
            tp->t_op = COMPL;
            tp->t_left = r;
            tp->t_right = nullptr;
            treeChangeNote();
            return tp;
        }
        if (r->t_op == CONV && r->t_left && arith(r) == ARITH_UNSIGNED) {
            const uint64_t xm = typeMask(r->t_left->t_type);
            if (xm && v == xm) {
                nodeFree(l);
                r->t_left = buildtree(COMPL, r->t_left, nullptr);
                nodeDrop(tp);
                return r;
            }
        }
        sym_type_t *uc = typeFindBasic(1, ARITH_UNSIGNED);
        if (l->t_val == 255 && uc && nodeByteValueClass(r) == 2) {
            nodeFree(l);
            return convertLikeAndDrop(buildtree(COMPL, convertToType(r, uc), nullptr), tp);
        }
    }
    subtractAsAdd(tp);
    if (zeroRight(tp))
        return keepLeftAsConv(tp);
    return tp;
}

// A constant mask or divisor against what the left operand holds.
trees_node_t *maskRules(trees_node_t *tp)
{
    trees_node_t *l = tp->t_left, *r = tp->t_right;
    if (!isConst(r))
        return tp;
    const uint32_t op = tp->t_op;
    const bool isAnd = op == AND || op == ASAND;
    const uint64_t m = nodeValueMask(l);
    uint64_t c = static_cast<uint64_t>(r->t_val);
    if (c != 0 && (c & ~m) && isAnd) {
        c = maskConst(r, m);
        if (c == m)
            return takeLeft(tp);
        if (op == ASAND)
            return tp;
    }
    if (c == 0) {
        switch (op) {
        case MOD:
        case DIV:
        case ASMOD:
        case ASDIV:
            alert_once(755);
            return tp;
        case AND:
            return nodeReplaceByConst(tp, 0);
        case ASAND:
        case ASMUL:
            tp->t_op = ASSIGN;
            treeChangeNote();
            return tp;
        default:
            return tp;
        }
    }
    if (isAnd && (c & m) == m)
        return takeLeft(tp);
    if (op == AND && !(c & 1) && l->t_op == CONV && l->t_left && isBitType(l->t_left->t_type))
        return nodeZeroOf(tp);
    // "=%" on a bool destination is left to the bool assignment lowering.
    return tp;
}

trees_node_t *foldDivide(trees_node_t *tp)
{
    trees_node_t *l = tp->t_left, *r = tp->t_right;
    const uint32_t op = tp->t_op;
    // (-a) / c is a / -c only for signed values: unsigned, -a is 2^n - a.
    if (op == DIV && l->t_op == NEG && l->t_left && isConst(r) && arith(tp) != ARITH_UNSIGNED) {
        tp->t_left = l->t_left;
        nodeDrop(l);
        r->t_val = negate(r->t_val);
        treeChangeNote();
        return tp;
    }
    if (!isConst(r))
        return tp;
    if (op != ASMUL && r->t_val != 0 && !nodeConstFits(r, tp)) {
        if (op == DIV)
            return nodeReplaceByConst(tp, 0);
        return assignConst(tp, 0);
    }
    if (isBoolNode(tp)) {
        if (op == ASMUL && r->t_val != 0 && r->t_val != 1) {
            r->t_val = 1;
            treeChangeNote();
        }
        if (r->t_val == 1 && (op == DIV || op == ASMUL))
            return keepLeftAsConv(tp);
        if (op != DIV)
            return tp; // left to the bool assignment lowering
    }
    if (r->t_val == 1)
        return keepLeftAsConv(tp);
    if (isPowerOfTwo(r, tp)) {
        const uint32_t before = tp->t_op;
        tp = nodeStrengthReduce(tp);
        if (tp->t_op != before)
            return tp;
    }
    return maskRules(tp);
}

trees_node_t *foldRemainder(trees_node_t *tp)
{
    trees_node_t *r = tp->t_right;
    // A signed remainder keeps the sign of the dividend: no mask for it.
    if (isConst(r) && isPowerOfTwo(r, tp) && (arith(tp) == ARITH_UNSIGNED || nodeKnownNonNegative(tp->t_left)))
        return nodeStrengthReduce(tp);
    return maskRules(tp);
}

trees_node_t *foldOr(trees_node_t *tp)
{
    trees_node_t *l = tp->t_left, *r = tp->t_right;
    if (!isConst(r))
        return tp;
    const bool assign = tp->t_op == ASOR;
    if (assign && isBoolNode(tp) && r->t_val != 0)
        return assignConst(tp, 1);
    const uint64_t m = nodeValueMask(assign ? l : tp);
    const uint64_t c = maskConst(r, m);
    if (c == 0)
        return takeLeft(tp);
    if (c == m) {
        if (assign) {
            tp->t_op = ASSIGN;
            treeChangeNote();
            return tp;
        }
        // The ones stand for the whole node: in its type, not the
        // constant's (a signed -1 in an unsigned word widens to ones).
        nodeConstConvert(tp, r);
        if (!nodeSideEffects(l)) {
            nodeFreeTree(l);
            nodeDrop(tp);
            return r;
        }
        tp->t_op = SEQ;
        tp->t_type = r->t_type;
        treeChangeNote();
    }
    return tp;
}

trees_node_t *foldXor(trees_node_t *tp)
{
    trees_node_t *l = tp->t_left, *r = tp->t_right;
    if (!isConst(r))
        return tp;
    const bool assign = tp->t_op == ASXOR;
    if (assign && isBoolNode(tp)) {
        if (r->t_val == 0)
            return takeLeft(tp);
        if (r->t_val != 1)
            return assignConst(tp, 1);
        return tp;
    }
    if (isBoolNode(tp))
        return tp;
    const uint64_t m = nodeValueMask(assign ? l : tp);
    const uint64_t c = maskConst(r, m);
    if (!assign && c == m && m) {
        nodeFree(r);
        tp->t_op = COMPL;
        tp->t_right = nullptr;
        treeChangeNote();
        return tp;
    }
    if (c == 0)
        return takeLeft(tp);
    return tp;
}

trees_node_t *foldShift(trees_node_t *tp)
{
    trees_node_t *l = tp->t_left, *r = tp->t_right;
    const uint32_t op = tp->t_op;
    const bool uns = arith(tp) == ARITH_UNSIGNED;
    const uint64_t bits = 8ull * nodeSize(tp);
    if (op == ASSHL || op == ASSHR) {
        if (!isConst(r))
            return tp;
        const uint64_t c = static_cast<uint64_t>(r->t_val);
        if (isBoolNode(tp)) {
            // A bool keeps its value shifted left (any non-zero result is
            // true) and loses it shifted right.
            if (op == ASSHR && c != 0)
                return assignConst(tp, 0);
            if (op == ASSHL && c != 0) {
                r->t_val = 0;
                treeChangeNote();
            }
            return keepLeftAsConv(tp);
        }
        if (op == ASSHL || uns) {
            if (c >= bits)
                return assignConst(tp, 0);
        }
        if (c == 0)
            return keepLeftAsConv(tp);
        return tp;
    }
    if (!isConst(r))
        return tp;
    const uint64_t c = static_cast<uint64_t>(r->t_val);
    if ((op == SHL || uns) && c >= bits)
        return nodeReplaceByConst(tp, 0);
    // A zero-extended value shifted right past its own bits leaves nothing.
    if (op == SHR && l->t_op == CONV && l->t_left && arith(l->t_left) == ARITH_UNSIGNED &&
        nodeSize(l->t_left) < nodeSize(tp) && c >= 8ull * nodeSize(l->t_left))
        return nodeReplaceByConst(tp, 0);
    // A sign-extended one leaves its sign: the narrow value shifted by all
    // but its top bit, widened.
    if (op == SHR && !uns && l->t_op == CONV && l->t_left && arith(l->t_left) == ARITH_SIGNED &&
        nodeSize(l->t_left) < nodeSize(tp) && c >= 8ull * nodeSize(l->t_left)) {
        trees_node_t *x = l->t_left;
        r->t_val = static_cast<int64_t>(8ull * nodeSize(x) - 1);
        l->t_left = buildtree(SHR, x, r);
        l->t_left->t_type = x->t_type;
        l->t_type = tp->t_type;
        nodeDrop(tp);
        treeChangeNote();
        return l;
    }
    if (op == SHL) {
        if (l->t_op == CONV && l->t_left && arith(l->t_left) == ARITH_SIGNED && nodeSize(l->t_left) < nodeSize(tp) &&
            c >= 8ull * (nodeSize(tp) - nodeSize(l->t_left))) {
            // every sign bit is shifted out: a zero extension does as well
            if (sym_type_t *ut = typeFindBasic(nodeSize(l->t_left), ARITH_UNSIGNED)) {
                l->t_left = convertToType(l->t_left, ut);
                treeChangeNote();
            }
        }
        if ((l->t_op == XOR || l->t_op == OR || l->t_op == PLUS) && l->t_left && isConst(l->t_right)) {
            trees_node_t *x = l->t_left, *k = l->t_right;
            l->t_left = buildtree(SHL, x, nodeCopy(r));
            l->t_right = quickFold(buildtree(SHL, k, r));
            l->t_type = tp->t_type;
            nodeDrop(tp);
            treeChangeNote();
            return l;
        }
    }
    if (c == 0)
        return keepLeftAsConv(tp);
    if (op == SHR && uns && l->t_op == SHL && l->t_left && isConst(l->t_right)) {
        const uint64_t d = static_cast<uint64_t>(l->t_right->t_val);
        DB_ASSERT(c <= 0xffffffffu && d <= 0xffffffffu);
        if (c < 64 && d < 64) {
            trees_node_t *x = l->t_left;
            const uint64_t all = typeMask(x->t_type);
            l->t_op = c >= d ? SHR : SHL;
            l->t_right->t_val = static_cast<int64_t>(c >= d ? c - d : d - c);
            l->t_type = tp->t_type;
            tp->t_op = AND;
            r->t_val = static_cast<int64_t>(all >> c);
            r->t_type = typeUnqual(tp->t_type);
            treeChangeNote();
            return tp;
        }
    }
    if (op == SHR && l->t_op == AND && l->t_left && isConst(l->t_right) && c < 64) {
        const int64_t k = l->t_right->t_val;
        if (k >= 0) {
            // (x & k) >> c is (x >> c) & (k >> c)
            tp->t_left = l->t_left;
            l->t_right->t_val = k >> c;
            l->t_left = tp;
            l->t_type = tp->t_type;
            treeChangeNote();
            return l;
        }
        if (((static_cast<uint64_t>(~k) >> c) & nodeValueMask(tp)) == 0) {
            tp->t_left = l->t_left;
            nodeFree(l->t_right);
            nodeDrop(l);
            treeChangeNote();
            return tp;
        }
    }
    return tp;
}

trees_node_t *foldAddAssign(trees_node_t *tp)
{
    trees_node_t *l = tp->t_left, *r = tp->t_right;
    if (tp->t_op == ASMINUS)
        subtractAsAdd(tp);
    if (zeroRight(tp))
        return keepLeftAsConv(tp);
    if (l->t_op == BITFIELD && l->t_memb && l->t_memb->s_bitwidth == 1 && !isBoolNode(l) && !isFloatNode(r)) {
        tp->t_op = ASXOR;
        treeChangeNote();
        return tp;
    }
    if (isBoolNode(tp) && tp->t_op == ASPLUS) {
        const bool other = (r->t_op == CONST && r->t_val != 0 && r->t_val != -1) ||
                           (r->t_op == FCONST && !(r->t_fval == 0.0 || r->t_fval == -1.0));
        if (other)
            return assignConst(tp, 1);
    }
    return tp;
}

// What the rules of a compound assignment to a bool leave goes to the bool
// assignment lowering, but for an address with an effect: the statement
// lowering takes that one, with the address in a statement of its own.
trees_node_t *boolAssignRest(trees_node_t *tp)
{
    return tp->t_left && (nodeSideEffects(tp->t_left) & 1) ? tp : foldBoolAssign(tp);
}

} // namespace

bool foldBoolAssignWanted(trees_node_t *tp)
{
    if (!tp || !tp->t_type || !isBoolNode(tp) || !tp->t_left || !tp->t_right)
        return false;
    switch (tp->t_op) {
    case ASPLUS: case ASMINUS: case ASMUL: case ASDIV: case ASMOD: case ASSHL:
        return true;
    case ASAND: case ASOR: case ASXOR:
        return !nodeHoldsTruth(tp->t_right);
    default:
        return false;
    }
}

namespace {

// z &= y, z |= (v >= 3): an operand that holds a truth comes widened to int;
// back in the bool's byte, the byte operation gives the truth itself, which
// the byte rules take.
trees_node_t *narrowTruthOperand(trees_node_t *tp)
{
    if (!tp || !tp->t_type || !isBoolNode(tp) || !tp->t_left || !tp->t_right ||
        (tp->t_op != ASAND && tp->t_op != ASOR && tp->t_op != ASXOR))
        return tp;
    trees_node_t *r = tp->t_right;
    if (!nodeHoldsTruth(r) || nodeSize(r) == nodeSize(tp->t_left))
        return tp;
    while (r->t_op == CONV && r->t_left && !isFloatNode(r) && !isptr(r) &&
           nodeSize(r) >= nodeSize(r->t_left) && nodeHoldsTruth(r->t_left))
        r = nodeDropConv(r);
    tp->t_right = nodeConvertTo(r, tp->t_left);
    treeChangeNote();
    return tp;
}

} // namespace

trees_node_t *foldBoolAssign(trees_node_t *tp)
{
    if (!foldBoolAssignWanted(tp))
        return narrowTruthOperand(tp);
    trees_node_t *r = nodeBoolAssignOp(tp);
    trees_node_t *a = r && r->t_op == SEQ ? r->t_right : r;
    if (a && a->t_op == ASSIGN && a->t_left && a->t_right)
        a->t_right = nodeConvertTo(a->t_right, a->t_left);
    return r;
}

trees_node_t *foldArithCase(trees_node_t *tp)
{
    if (!tp)
        return tp;
    trees_node_t *l = tp->t_left;
    const uint32_t a = lexArity(tp->t_op);
    if ((a == UNARY || a == BINARY) && !l)
        return tp;
    if (a == BINARY && !tp->t_right)
        return tp;
    switch (tp->t_op) {
    case SIZEOF:
        return foldSizeof(tp);
    case FORCE:
        if (l->t_op == CONV && l->t_left && !nodeTruthConv(l)) {
            trees_node_t *x = l->t_left;
            if (nodeSize(x) == nodeSize(tp) && !isFloatNode(tp) && !isFloatNode(x) && !isptr(tp) && !isptr(l)) {
                tp->t_left = x;
                tp->t_type = x->t_type;
                nodeDropConv(l);
                treeChangeNote();
            }
        } else if (pointerSizesFixed && !isptr(tp) && !isFloatNode(tp) && nodeSize(l) < nodeSize(tp) &&
                   nodeIsPtrDistance(l)) {
            // A distance of pointers that narrowed after its conversion
            // went: widened at their size it would lose its sign, so each
            // address widens first.
            trees_node_t *c = convertToType(l, tp->t_type);
            tp->t_left = c->t_op == CONV ? nodeConvSimplify(c) : c;
            treeChangeNote();
        }
        return tp;
    case ARG1:
    case ARG2:
    case ARG3:
    case ARG4:
        if (l && l->t_op == EMPTY) {
            nodeDrop(tp);
            return l;
        }
        return tp;
    case ID:
        if (tp->t_sym)
            noteSetjmp(tp->t_sym);
        return tp;
    case BITFIELD:
        if (tp->t_memb && tp->t_memb->s_bitwidth == 8 && tp->t_memb->s_bitoffs == 0) {
            nodeDrop(tp);
            return l;
        }
        return tp;
    case UPLUS:
        nodeDrop(tp);
        return l;
    case ASSIGN:
        return nodeAssignOptimize(tp);
    case MUL:
        return foldMul(tp);
    case PLUS:
        return foldPlus(tp);
    case MINUS:
        return foldMinus(tp);
    case DIV:
    case ASDIV:
    case ASMUL:
        return boolAssignRest(foldDivide(tp));
    case MOD:
    case ASMOD:
        return boolAssignRest(foldRemainder(tp));
    case AND:
    case ASAND: {
        if (tp->t_op == AND) {
            trees_node_t *b = foldLogicalCase(tp);
            if (b != tp || tp->t_op != AND)
                return b;
        }
        return boolAssignRest(maskRules(tp));
    }
    case OR:
    case ASOR:
        if (tp->t_op == OR) {
            trees_node_t *b = foldLogicalCase(tp);
            if (b != tp || tp->t_op != OR)
                return b;
        }
        return boolAssignRest(foldOr(tp));
    case XOR:
    case ASXOR:
        if (tp->t_op == XOR) {
            trees_node_t *b = foldLogicalCase(tp);
            if (b != tp || tp->t_op != XOR)
                return b;
        }
        return boolAssignRest(foldXor(tp));
    case SHL:
    case SHR:
    case ASSHL:
    case ASSHR:
        return boolAssignRest(foldShift(tp));
    case ASPLUS:
    case ASMINUS:
        return boolAssignRest(foldAddAssign(tp));
    default:
        return tp;
    }
}
