// Quick folding of constant operands and the small algebraic rewrites the
// simplifier, the lowering passes and the p1 reader share. Integer folding
// runs in unsigned 64-bit arithmetic so that no overflow is undefined.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

#include "alert.h"
#include "cg_settings.h"
#include "cg_target.h"
#include "fold.h"
#include "lex.h"
#include "qvdebug.h"
#include "sym.h"
#include "trees.h"
#include "trees_fold.h"
#include "trees_walk.h"

uint32_t foldPendingMsg;

namespace {

// The terms being collected; a sum nested in a term's fold collects after
// them and leaves the list as it found it.
std::vector<trees_term_t> termList;
uint32_t termSeq;

bool isFloatType(sym_type_t *t)
{
    return t && typeArithClass(t) == ARITH_FLOAT;
}

bool isPtrNode(trees_node_t *tp)
{
    return tp && isptr(tp);
}

bool isConstLeaf(trees_node_t *tp)
{
    return tp && (tp->t_op == CONST || tp->t_op == FCONST);
}

void noteRelWarning(trees_node_t *tp)
{
    if (warnLevel < 0 && !(tp->t_flag & NODE_NOWARN))
        foldPendingMsg = 768;
}

// An address constant reached through the value parts of sequences and
// assignments.
bool isAddrConst(trees_node_t *tp)
{
    while (tp && (tp->t_op == SEQ || tp->t_op == ASSIGN || tp->t_op == ARGSEQ))
        tp = tp->t_right;
    if (!tp)
        return false;
    if (tp->t_op == CONST)
        return true;
    if (tp->t_op == ADDROF)
        return tp->t_left && tp->t_left->t_op == ID;
    return tp->t_op == PLUS && tp->t_right && tp->t_right->t_op == CONST;
}

int64_t shiftLeft(uint64_t a, int64_t n)
{
    return n < 0 || n > 63 ? 0 : static_cast<int64_t>(a << n);
}

int64_t shiftRightArith(int64_t a, int64_t n)
{
    if (n < 0 || n > 63)
        return a < 0 ? -1 : 0;
    return a >> n; // arithmetic in C++20
}

uint64_t shiftRightLogical(uint64_t a, int64_t n)
{
    return n < 0 || n > 63 ? 0 : a >> n;
}

// Integer folding; false when the operator is not folded here (the value
// is left as it was).
bool foldSigned(uint32_t op, int64_t a, int64_t b, int64_t &out, trees_node_t *tp)
{
    const uint64_t ua = static_cast<uint64_t>(a), ub = static_cast<uint64_t>(b);
    switch (op) {
    case PLUS: out = static_cast<int64_t>(ua + ub); return true;
    case MINUS: out = static_cast<int64_t>(ua - ub); return true;
    case MUL: out = static_cast<int64_t>(ua * ub); return true;
    case DIV:
    case MOD:
        if (b == 0) {
            alert_once(743);
            out = a;
            return true;
        }
        if (b == -1) // the most negative value over -1 must not trap
            out = op == DIV ? static_cast<int64_t>(0 - ua) : 0;
        else
            out = op == DIV ? a / b : a % b;
        return true;
    case AND: out = a & b; return true;
    case OR: out = a | b; return true;
    case XOR: out = a ^ b; return true;
    case ANDAND: out = a != 0 && b != 0; return true;
    case OROR: out = a != 0 || b != 0; return true;
    case SHL: out = shiftLeft(ua, b); return true;
    case SHR: out = shiftRightArith(a, b); return true;
    case EQ: out = a == b; return true;
    case NE: out = a != b; noteRelWarning(tp); return true;
    case LT: out = a < b; noteRelWarning(tp); return true;
    case LE: out = a <= b; noteRelWarning(tp); return true;
    case GT: out = a > b; noteRelWarning(tp); return true;
    case GE: out = a >= b; noteRelWarning(tp); return true;
    case NOT: out = a == 0; return true;
    case COMPL: out = ~a; return true;
    case NEG: out = static_cast<int64_t>(0 - ua); return true;
    default: return false;
    }
}

bool foldUnsigned(uint32_t op, trees_node_t *l, trees_node_t *r, int64_t &out, trees_node_t *tp)
{
    const uint64_t m = nodeValueMask(l);
    const uint64_t a = static_cast<uint64_t>(l->t_val) & m;
    const uint64_t b = r ? static_cast<uint64_t>(r->t_val) & nodeValueMask(r) : 0;
    switch (op) {
    case DIV:
    case MOD:
        if (b == 0) {
            alert_once(743);
            out = l->t_val;
            return true;
        }
        out = static_cast<int64_t>(op == DIV ? a / b : a % b);
        return true;
    case LT: out = a < b; noteRelWarning(tp); return true;
    case LE: out = a <= b; noteRelWarning(tp); return true;
    case GT: out = a > b; noteRelWarning(tp); return true;
    case GE: out = a >= b; noteRelWarning(tp); return true;
    case SHR: {
        const int64_t n = r->t_val;
        uint64_t v = shiftRightLogical(a, n);
        const uint32_t width = m == ~0ull ? 64 : static_cast<uint32_t>(std::popcount(m));
        if (typeArithClass(tp->t_type) == ARITH_SIGNED && width && ((a >> (width - 1)) & 1)) {
            // copy the operand width's sign bit into the vacated bits
            const uint64_t fill = n < 0 || n >= int64_t(width) ? m : m & ~(m >> n);
            v |= fill;
        }
        out = static_cast<int64_t>(v);
        return true;
    }
    default:
        return foldSigned(op, l->t_val, r ? r->t_val : 0, out, tp);
    }
}

// Floating folding: comparisons give a CONST, arithmetic an FCONST.
bool foldFloat(uint32_t op, trees_node_t *l, trees_node_t *r, trees_node_t *tp)
{
    const double a = l->t_op == FCONST ? l->t_fval : static_cast<double>(l->t_val);
    const double b = !r ? 0.0 : r->t_op == FCONST ? r->t_fval : static_cast<double>(r->t_val);
    int64_t rel = -1;
    switch (op) {
    case EQ: rel = a == b; break;
    case NE: rel = !(a == b); break;
    case LT: rel = a < b; break;
    case LE: rel = a <= b; break;
    case GT: rel = a > b; break;
    case GE: rel = a >= b; break;
    case PLUS: l->t_fval = a + b; break;
    case MINUS: l->t_fval = a - b; break;
    case MUL: l->t_fval = a * b; break;
    case DIV:
        if (b == 0.0) {
            alert_once(743);
            l->t_fval = a;
        } else {
            l->t_fval = a / b;
        }
        break;
    case NEG: l->t_fval = -a; break;
    default: return false;
    }
    if (rel >= 0) {
        if (op != EQ)
            noteRelWarning(tp);
        l->t_op = CONST;
        l->t_val = rel;
        l->t_fval = 0;
    } else {
        l->t_op = FCONST;
        l->t_val = 0;
        l->t_fval = floatFlushed(l->t_fval, nodeSize(isFloatType(tp->t_type) ? tp : l));
    }
    return true;
}

trees_node_t *foldConstants(trees_node_t *tp)
{
    const bool binary = lexArity(tp->t_op) == BINARY;
    trees_node_t *l = tp->t_left, *r = binary ? tp->t_right : nullptr;
    if (!isConstLeaf(l) || (binary && !isConstLeaf(r)) || lexArity(tp->t_op) == NULLARY)
        return tp;
    const uint32_t cls = typeArithClass(l->t_type);
    const bool lp = isPtrNode(l), rp = isPtrNode(r);
    if (cls == ARITH_FLOAT || l->t_op == FCONST || (r && r->t_op == FCONST)) {
        if (!foldFloat(tp->t_op, l, r, tp))
            return tp;
    } else {
        int64_t v = 0;
        bool done;
        if (cls == ARITH_UNSIGNED)
            done = foldUnsigned(tp->t_op, l, r, v, tp);
        else if (cls == ARITH_SIGNED || cls == ARITH_BIT || isBoolType(l->t_type) || lp)
            done = foldSigned(tp->t_op, l->t_val, r ? r->t_val : 0, v, tp);
        else
            done = false;
        if (!done)
            return tp;
        l->t_val = v;
        if (tp->t_op == NEG)
            l->t_flag |= NODE_NOWARN;
    }
    if (l->t_op != FCONST) {
        if (!binary || lp == rp)
            nodeConstConvert(tp, l);
        else if (rp)
            l->t_type = r->t_type;
    } else if (nodeIsCompareOp(tp->t_op)) {
        nodeConstConvert(tp, l);
    }
    if (r && (r->t_flag & NODE_NOWARN))
        l->t_flag |= NODE_NOWARN;
    if (!l->t_point) {
        l->t_point = tp->t_point;
        l->t_ptlevel = tp->t_ptlevel;
    }
    if (r)
        nodeFree(r);
    tp->t_left = tp->t_right = nullptr;
    nodeFree(tp);
    return l;
}

trees_node_t *newConstOfType(int64_t v, sym_type_t *type)
{
    return nodeNewTypedConst(v, typeUnqual(type) ? typeUnqual(type) : type);
}

trees_node_t *quickFoldWalk(trees_node_t *tp)
{
    return nodeWalk(266, nullptr, tp, nodeQuickFold, false, false, true);
}

sym_type_t *ptrBelowArrays(sym_type_t *t)
{
    sym_type_t *u = typeUnqual(t);
    while (u && u->t_item == T_ARRAY)
        u = typeUnqual(u->t_sub);
    return u && u->t_item == T_PTR ? u : nullptr;
}

bool samePointeeQuals(sym_type_t *a, sym_type_t *b)
{
    sym_type_t *x = typeUnqual(a), *y = typeUnqual(b);
    return x && y && x->t_item == T_PTR && y->t_item == T_PTR && x->t_sub && y->t_sub &&
           typeQuals(x->t_sub) == typeQuals(y->t_sub);
}

// A conversion that only adds const to the pointee of a const table's
// address (&t, or &t plus or minus an offset): a table the whole-program
// pass keeps in program memory was not declared const, so its address
// still has the plain type. The address takes the converted type, as a
// declared-const table's has, and the conversion goes: the rules know the
// address of a const object only bare.
bool addsPointeeConst(const trees_node_t *c)
{
    sym_type_t *to = typeUnqual(c->t_type), *from = typeUnqual(c->t_left->t_type);
    return to && from && to->t_item == T_PTR && from->t_item == T_PTR && to->t_sub && from->t_sub &&
           (typeQuals(to->t_sub) & Q_CONST) && typeUnqual(to->t_sub) == typeUnqual(from->t_sub) &&
           (typeQuals(to->t_sub) & ~Q_CONST) == typeQuals(from->t_sub);
}

// The pointer sums (p + n, p - n, nested) under a conversion's operand.
std::vector<trees_node_t *> pointerSumChain(trees_node_t *a)
{
    std::vector<trees_node_t *> chain;
    while ((a->t_op == PLUS || a->t_op == MINUS) && isPtrNode(a) && isPtrNode(a->t_left)) {
        chain.push_back(a);
        a = a->t_left;
    }
    return chain;
}

bool constTableAddress(trees_node_t *c)
{
    if (!addsPointeeConst(c))
        return false;
    std::vector<trees_node_t *> chain = pointerSumChain(c->t_left);
    trees_node_t *a = chain.empty() ? c->t_left : chain.back()->t_left;
    if (a->t_op != ADDROF || !a->t_left || a->t_left->t_op != ID || !a->t_left->t_sym ||
        a->t_left->t_sym->s_initlist != lex_state.constlist)
        return false;
    chain.push_back(a);
    for (trees_node_t *n : chain)
        n->t_type = c->t_type;
    return true;
}

// The same for a sum on any other pointer (rp + 1 given to a const char *
// parameter): the sum keeps its pointer's class and size, so it takes the
// converted type and the conversion goes; the rules take a pointer sum
// stored or passed at a wider pointer's size, not one under a conversion.
bool constPointerSum(trees_node_t *c)
{
    if (!addsPointeeConst(c) || nodeSize(c) != nodeSize(c->t_left))
        return false;
    std::vector<trees_node_t *> chain = pointerSumChain(c->t_left);
    if (chain.empty())
        return false;
    for (trees_node_t *n : chain)
        n->t_type = typeForPoint(c->t_type, n->t_point);
    return true;
}

// Warning 752 for a narrowing in code of a version 3.2 p1 stream outside
// the library sources; an operand of type "x" or "ux" narrows silently.
void warnNarrowing(trees_node_t *c, trees_node_t *narrowed = nullptr)
{
    if (lex_state.libsource || !nodeFromOldP1(c))
        return;
    if (narrowed) {
        sym_type_t *t = typeUnqual(narrowed->t_type);
        if (t == type_x || t == type_ux)
            return;
    }
    alert_once(752);
}

// The operand converted to the type, simplified at once.
trees_node_t *convertOperand(trees_node_t *e, sym_type_t *type)
{
    trees_node_t *c = buildtree(CONV, e, nodeNewType(type));
    return nodeConvSimplify(c);
}

// A value of a "?" that a narrowing conversion moved into gets smaller:
// a conversion, or (not for a truth value) a narrow read in place or an
// operator done narrow.
bool branchNarrows(trees_node_t *x, uint32_t tsize, bool truth)
{
    if (!x || !x->t_type)
        return false;
    if (x->t_op == CONV)
        return true;
    if (truth || isPtrNode(x) || isFloatType(x->t_type))
        return false;
    return nodeCanNarrowAccess(x, tsize) || ((dopetab[x->t_op] & DOP_TRUNCOK) && nodeSideEffects(x) == 0);
}

// Whether the operands' side effects, if any, are calls or volatile reads
// no wider than the narrow type, whose whole values are taken: narrowing
// their use changes no access, and the order stays. A wider volatile read
// or an assignment keeps its width.
bool effectsKeepAccesses(trees_node_t *e, uint32_t tsize)
{
    if (nodeSideEffects(e) == 0)
        return true;
    for (trees_node_t *x : {e->t_left, lexArity(e->t_op) == BINARY ? e->t_right : nullptr}) {
        if (!x || nodeSideEffects(x) == 0)
            continue;
        while (x->t_op == CONV && x->t_left)
            x = x->t_left;
        const bool wholeRead = (x->t_op == ID || (x->t_op == STAR && nodeSideEffects(x->t_left) == 0)) &&
                               nodeSize(x) && nodeSize(x) <= tsize && !isPtrNode(x);
        if (x->t_op != CALL && !wholeRead && !((dopetab[x->t_op] & DOP_TRUNCOK) && effectsKeepAccesses(x, tsize)))
            return false;
    }
    return true;
}

// c = CONV of a "?": the conversion moves into both values.
trees_node_t *convIntoBranches(trees_node_t *c, bool narrowing)
{
    trees_node_t *q = c->t_left, *colon = q->t_right;
    sym_type_t *T = c->t_type;
    if (narrowing)
        warnNarrowing(c, q);
    trees_node_t *a = convertOperand(colon->t_left, T), *b = convertOperand(colon->t_right, T);
    trees_node_t *cond = q->t_left;
    nodeDrop(colon);
    nodeDrop(q);
    nodeDropConv(c);
    trees_node_t *n = buildtree(QUEST, cond, buildtree(COLON, a, b));
    treeChangeNote();
    return n;
}

} // namespace

namespace {

bool quickFoldActs(const trees_node_t *tp)
{
    switch (tp->t_op) {
    case CONV:
    case PLUS:
    case EQ:
    case NE:
        return true;
    default:
        // The constant folding takes operators with a constant left operand.
        return lexArity(tp->t_op) != NULLARY && isConstLeaf(tp->t_left);
    }
}

} // namespace

bool nodeQuickFoldActsOn(trees_node_t *tree)
{
    return nodeFindIf(tree, [](const trees_node_t *n) { return quickFoldActs(n); });
}

trees_node_t *nodeQuickFold(void *, trees_node_t *tp, bool, bool, bool)
{
    if (!tp)
        return tp;
    if (tp->t_op == CONV && tp->t_left && !isPtrNode(tp) && !isPtrNode(tp->t_left)) {
        tp = nodeConvSimplify(tp);
        if (tp->t_op == CONV && tp->t_left && tp->t_left->t_op == FCONST && isFloatType(tp->t_type)) {
            trees_node_t *f = tp->t_left;
            f->t_type = tp->t_type;
            f->t_fval = floatFlushed(f->t_fval, nodeSize(f));
            nodeDrop(tp);
            return f;
        }
    }
    if (tp->t_op == PLUS && tp->t_right && tp->t_right->t_op == NEG) {
        trees_node_t *n = tp->t_right;
        tp->t_op = MINUS;
        tp->t_right = n->t_left;
        nodeDrop(n);
        treeChangeNote();
    } else if (tp->t_op == PLUS && tp->t_left && tp->t_left->t_op == NEG) {
        trees_node_t *n = tp->t_left;
        tp->t_op = MINUS;
        tp->t_left = tp->t_right;
        tp->t_right = n->t_left;
        nodeDrop(n);
        treeChangeNote();
    }
    if (warnLevel < 0 && (tp->t_op == EQ || tp->t_op == NE) && tp->t_left && tp->t_right &&
        !(tp->t_left->t_flag & NODE_NOWARN) && isConstLeaf(tp->t_right) && nodeIsZero(tp->t_right) &&
        !(tp->t_right->t_flag & NODE_PROPAGATED) && isAddrConst(tp->t_left))
        foldPendingMsg = 768;
    return foldConstants(tp);
}

trees_node_t *nodeQuickFoldTree(trees_node_t *tp)
{
    if (!tp)
        return tp;
    return nodeWalk(tp->t_op == SEQ ? 273 : 266, nullptr, tp, nodeQuickFold, false, false, true);
}

namespace {

// A shift count that may take all bits out of a value of size bytes: a
// constant at least the width (or negative), or a constant expression not
// yet folded. Done narrow, such a shift is undefined and folds to its operand.
bool onlyConstants(trees_node_t *tp)
{
    if (!tp)
        return false;
    if (tp->t_op == CONST)
        return true;
    if (tp->t_op == CONV)
        return onlyConstants(tp->t_left);
    // (an assignment or increment has an object below it, never only constants)
    const uint32_t a = lexArity(tp->t_op);
    if (a == UNARY)
        return onlyConstants(tp->t_left);
    if (a == BINARY)
        return onlyConstants(tp->t_left) && onlyConstants(tp->t_right);
    return false;
}

bool boundOf(const trees_node_t *n, uint64_t *bound);

bool shiftPastNarrow(trees_node_t *count, uint32_t size)
{
    if (count->t_op != CONST)
        return onlyConstants(count);
    return count->t_val < 0 || count->t_val >= int64_t(8) * size;
}

} // namespace

bool nodeIsPtrDistance(trees_node_t *e, trees_node_t **plus, trees_node_t **minus)
{
    if (!e || (e->t_op != PLUS && e->t_op != MINUS) || !isPtrNode(e) || !e->t_left || !e->t_right)
        return false;
    trees_node_t *p = e->t_left, *q = e->t_right;
    if (e->t_op == PLUS) {
        // the negated address comes first once the operands are reordered
        if (p->t_op == NEG && q->t_op != NEG)
            std::swap(p, q);
        if (q->t_op != NEG)
            return false;
        q = q->t_left;
    }
    if (!isPtrNode(p) || !isPtrNode(q))
        return false;
    if (plus)
        *plus = p;
    if (minus)
        *minus = q;
    return true;
}

bool nodeConvReadsShiftedBytes(trees_node_t *c, uint32_t *width)
{
    trees_node_t *e = c ? c->t_left : nullptr;
    if (!e || e->t_op != SHR || !e->t_left || e->t_left->t_op != ID || !e->t_right || e->t_right->t_op != CONST ||
        e->t_right->t_val < 8 || isPtrNode(c) || isPtrNode(e->t_left) || !typeIsIntegral(e->t_left->t_type) ||
        isFloatType(c->t_type) || isBoolType(c->t_type) || (typeArithClass(c->t_type) & 0xff) == ARITH_BIT ||
        !foldOptimising())
        return false;
    const uint32_t tsize = typeSize(c->t_type), size = nodeSize(e->t_left);
    const int64_t bits = e->t_right->t_val % 8, at = e->t_right->t_val / 8;
    if (tsize >= nodeSize(e))
        return false;
    // bits left over need one byte more, shifted by them; not past the top,
    // where the shift at the narrow size fills as the wide one does
    const uint32_t n = tsize + (bits && at + tsize < int64_t(size) ? 1 : 0);
    if (at + n > size || (bits && !typeFindBasic(n, typeArithClass(e->t_left->t_type))))
        return false;
    if (width)
        *width = n;
    return true;
}

bool nodeHoldsTruth(trees_node_t *e)
{
    while (e->t_op == CONV && e->t_left && !isFloatType(e->t_type) && !isPtrNode(e) &&
           nodeSize(e) >= nodeSize(e->t_left))
        e = e->t_left;
    // (arithmetic done in a bool's byte, as a narrowed sum, may pass 1)
    switch (e->t_op) {
    case PLUS: case MINUS: case MUL: case SHL: case NEG: case COMPL:
        return false;
    default:
        break;
    }
    if (isBoolType(e->t_type) || isBitType(e->t_type))
        return true;
    return nodeIsCompareOp(e->t_op) || e->t_op == NOT || e->t_op == ANDAND || e->t_op == OROR;
}

bool nodeTruthConv(trees_node_t *c)
{
    return c && c->t_op == CONV && c->t_left && isBoolType(c->t_type) && !nodeHoldsTruth(c->t_left);
}

namespace {

// The zero a value of e's type is compared with (0.0 for a float).
trees_node_t *zeroLike(trees_node_t *e)
{
    sym_type_t *t = typeUnqual(e->t_type) ? typeUnqual(e->t_type) : e->t_type;
    if (!isFloatType(t))
        return newConstOfType(0, t);
    return nodeConvSimplify(buildtree(CONV, nodeNewConst(0), nodeNewType(t)));
}

} // namespace

trees_node_t *nodeConvSimplify(trees_node_t *c)
{
    DB_ASSERT(c && c->t_op == CONV);
    trees_node_t *e = c->t_left;
    if (!e)
        return c;
    sym_type_t *T = c->t_type;
    const uint32_t cls = typeArithClass(T);
    if (cls == ARITH_FLOAT && e->t_op == CONST) {
        const uint64_t u = static_cast<uint64_t>(e->t_val);
        e->t_fval = nodeSize(e) >= 8 && typeArithClass(e->t_type) == ARITH_UNSIGNED ? static_cast<double>(u)
                                                                                 : static_cast<double>(e->t_val);
        e->t_op = FCONST;
        e->t_val = 0;
        e->t_type = T;
        e->t_height = 1;
        nodeDropConv(c);
        return e;
    }
    if (e->t_op == FCONST) {
        if (cls == ARITH_FLOAT) {
            e->t_type = T;
            e->t_fval = floatFlushed(e->t_fval, nodeSize(e));
        } else if (isBoolType(T)) {
            e->t_op = CONST;
            e->t_val = e->t_fval != 0.0 || std::isnan(e->t_fval);
            e->t_type = T;
        } else {
            const double d = std::trunc(e->t_fval);
            int64_t v = 0;
            if (std::isfinite(d)) // out-of-range values saturate instead of being undefined
                v = d >= 9.2233720368547758e18 ? INT64_MAX : d < -9.2233720368547758e18 ? INT64_MIN : int64_t(d);
            e->t_op = CONST;
            e->t_val = v;
            e->t_fval = 0;
            nodeConstConvert(c, e);
        }
        nodeDropConv(c);
        return e;
    }
    if (e->t_op == CONST) {
        // (a _Bool is a truth value, a bit the low bit)
        if (isBoolType(T)) {
            e->t_val = e->t_val != 0, e->t_type = T;
        } else if (cls == ARITH_BIT) {
            e->t_val &= 1, e->t_type = T;
        } else if (cls == ARITH_SIGNED || cls == ARITH_UNSIGNED) {
            nodeConstConvert(c, e);
            if (sym_type_t *pt = ptrBelowArrays(T)) {
                // a constant address points at what the target keeps there
                if (sym_symbol_t *target = symConstFuncTarget(static_cast<uint64_t>(e->t_val), pt->t_sub, T, 1)) {
                    e->t_point = symAddrPoint(target);
                    e->t_ptlevel = 0;
                }
            }
        } else {
            return c;
        }
        nodeDropConv(c);
        return e;
    }
    const uint32_t tsize = typeSize(T);
    // the conversion distributes over both values of a "?"
    if (e->t_op == QUEST && e->t_right && e->t_right->t_op == COLON && e->t_right->t_left && e->t_right->t_right &&
        nodeCanNarrowAccess(e->t_right->t_left, tsize) && nodeCanNarrowAccess(e->t_right->t_right, tsize))
        return convIntoBranches(c, false);
    const bool eFloat = isFloatType(e->t_type);
    // (an array object is never reread as a number or pointer)
    sym_type_t *et = typeUnqual(e->t_type);
    if ((nodeCanNarrowAccess(e, tsize) || (e->t_op == REG && nodeSize(e) == tsize)) && cls != ARITH_FLOAT && !eFloat &&
        !isBoolType(T) && !(et && et->t_item == T_ARRAY)) {
        // read in place at the narrower size
        if (tsize < nodeSize(e) && e->t_op != SIZEOF)
            warnNarrowing(c);
        sym_type_t *u = typeUnqual(T) ? typeUnqual(T) : T;
        if (const uint64_t q = typeQuals(e->t_type))
            u = typeAddQuals(u, q);
        e->t_type = isptr(c) ? typeForPoint(u, e->t_point) : u;
        nodeDropConv(c);
        treeChangeNote();
        return e;
    }
    if (!isFloatType(T) && !eFloat && typeCompatibleStrict(T, e->t_type)) {
        nodeDropConv(c);
        return e;
    }
    if (!isPtrNode(c) && !isPtrNode(e) && nodeSize(c) == nodeSize(e) && cls == typeArithClass(e->t_type) &&
        cls != ARITH_FLOAT) {
        nodeDropConv(c);
        return e;
    }
    if (isPtrNode(c) && isPtrNode(e) && (samePointeeQuals(T, e->t_type) || constTableAddress(c) || constPointerSum(c))) {
        nodeDropConv(c);
        return e;
    }
    if (e->t_op == SEQ && e->t_right) {
        c->t_left = e->t_right;
        e->t_right = nodeConvSimplify(c);
        e->t_type = e->t_right->t_type;
        e->t_point = e->t_right->t_point;
        e->t_ptlevel = e->t_right->t_ptlevel;
        treeChangeNote();
        return e;
    }
    // A _Bool is the whole value compared with zero, never its low byte
    // (the rules compare a float with 0.0 themselves).
    if (!eFloat && nodeTruthConv(c)) {
        c->t_left = buildtree(NE, e, zeroLike(e));
        treeChangeNote();
        return c;
    }
    if (cls == ARITH_FLOAT || eFloat)
        return c;
    // a truth value is no truncation: (bool)(a + b) is not computed from (bool)a
    const bool truth = (cls & 0xff) == ARITH_BIT || isBoolType(T);
    const bool toPtr = isPtrNode(c);
    const bool narrowing = tsize < nodeSize(e);
    // a pointer of another size than "x" is no plain truncation of a number
    const bool ptrOk = !toPtr || tsize == typeSize(type_x);
    // The distance of two pointers narrower than the integer it widens to:
    // each address widens first, so that a negative distance stays negative
    // (done at the pointers' size and then widened, it would lose its sign).
    trees_node_t *plusSide = nullptr, *minusSide = nullptr;
    if (!toPtr && !truth && tsize > nodeSize(e) && nodeIsPtrDistance(e, &plusSide, &minusSide) &&
        nodeSideEffects(e) == 0) {
        if (e->t_op == PLUS)
            nodeDrop(e->t_left == plusSide ? e->t_right : e->t_left);
        nodeDrop(e);
        trees_node_t *a = convertOperand(plusSide, T);
        trees_node_t *b = convertOperand(minusSide, T);
        nodeDropConv(c);
        trees_node_t *n = buildtree(PLUS, a, buildtree(NEG, b, nullptr));
        n->t_type = T;
        n->t_right->t_type = T;
        treeChangeNote();
        return n;
    }
    // (not for a constant count past the narrow type: all of it shifts out,
    // and a narrow shift that far is undefined, folded to the operand)
    const bool shlPast = e->t_op == SHL && e->t_right && shiftPastNarrow(e->t_right, tsize);
    // a known count that moves every bit out of the narrow type leaves zero
    // (only the operand's effects stay)
    if (shlPast && !truth && !toPtr && e->t_left && e->t_right->t_op == CONST && e->t_right->t_val > 0 &&
        nodeSize(e) >= tsize) {
        c->t_left = nodeReplaceByConst(e, 0);
        treeChangeNote();
        return nodeConvSimplify(c);
    }
    if (e->t_op == SHL && e->t_left && nodeSize(e) >= tsize && ptrOk && !truth && !shlPast) {
        // the low bits of a left shift come from the low bits of its operand
        if (narrowing)
            warnNarrowing(c, e);
        e->t_left = convertOperand(e->t_left, T);
        e->t_type = T;
        e->t_flag |= NODE_NARROWEDSHL;
        e->t_point = c->t_point;
        e->t_ptlevel = c->t_ptlevel;
        nodeDropConv(c);
        treeChangeNote();
        return e;
    }
    // The low bytes of a variable shifted right by a byte or more come from
    // bytes of the variable, whatever fills the top: read them in place.
    if (uint32_t n = 0; nodeConvReadsShiftedBytes(c, &n)) {
        trees_node_t *x = e->t_left, *k = e->t_right;
        const int64_t bits = k->t_val % 8, at = k->t_val / 8;
        sym_type_t *rt = bits ? typeFindBasic(n, typeArithClass(x->t_type)) : nullptr;
        k->t_val = at;
        nodeDrop(e);
        trees_node_t *star = nodeBytesAt(x, k, bits ? rt : typeUnqual(T) ? typeUnqual(T) : T);
        if (!bits) {
            nodeDropConv(c);
            treeChangeNote();
            return star;
        }
        trees_node_t *sh = buildtree(SHR, star, nodeNewTypedConst(bits, type_int));
        sh->t_type = rt;
        c->t_left = sh;
        treeChangeNote();
        return nodeConvSimplify(c);
    }
    // The low bytes of a right shift of a widened value are the value shifted
    // at the narrow size: the bits moved in are those the extension put
    // there. A signed operand needs the shift to fill with its sign, which a
    // logical shift of its extension does only for the first bits.
    if (e->t_op == SHR && narrowing && !toPtr && !truth && e->t_left && e->t_right && e->t_left->t_op == CONV &&
        nodeSideEffects(e->t_right) == 0) {
        trees_node_t *w = e->t_left, *x = w->t_left, *count = e->t_right;
        const uint32_t xcls = x ? typeArithClass(x->t_type) : ARITH_NONE;
        // The count must be known to stay inside the narrow type: a narrow
        // shift by a constant past it is taken for the operand.
        uint64_t bound = 0;
        const bool okCount = count->t_op == CONST ? count->t_val >= 0 && count->t_val < int64_t(8) * tsize
                                                  : boundOf(count, &bound) && bound < uint64_t(8) * tsize;
        const bool okSign = xcls == ARITH_UNSIGNED ||
                            (xcls == ARITH_SIGNED && typeArithClass(e->t_type) == ARITH_SIGNED &&
                             typeArithClass(w->t_type) == ARITH_SIGNED);
        sym_type_t *nt = okSign ? typeFindBasic(tsize, xcls) : nullptr;
        if (okCount && nt && !isPtrNode(x) && nodeSize(x) && nodeSize(x) <= tsize && nodeSize(w) > nodeSize(x) &&
            nodeSize(w) <= nodeSize(e)) {
            trees_node_t *in = convertOperand(nodeDropConv(w), nt);
            nodeDrop(e);
            trees_node_t *n = buildtree(SHR, in, count);
            n->t_type = nt;
            c->t_left = n;
            treeChangeNote();
            return nodeConvSimplify(c);
        }
    }
    if (e->t_op == CONV && e->t_left && !toPtr && !isFloatType(e->t_left->t_type) &&
        nodeSize(e->t_left) < nodeSize(e)) {
        const uint32_t icls = typeArithClass(e->t_left->t_type);
        if (icls == ARITH_UNSIGNED || icls == ARITH_BIT) {
            // a zero extension followed by another conversion
            c->t_left = e->t_left;
            nodeDropConv(e);
            treeChangeNote();
            return nodeConvSimplify(c);
        }
    }
    if (e->t_op == QUEST && narrowing && ptrOk && e->t_right && e->t_right->t_op == COLON &&
        branchNarrows(e->t_right->t_left, tsize, truth) && branchNarrows(e->t_right->t_right, tsize, truth))
        return convIntoBranches(c, true);
    if ((dopetab[e->t_op] & DOP_TRUNCOK) && !toPtr && !truth && e->t_op != CONV && effectsKeepAccesses(e, tsize)) {
        const bool binary = lexArity(e->t_op) == BINARY;
        const bool shift = (dopetab[e->t_op] & DOP_SHIFT) != 0;
        // A constant count past the narrow type shifts everything out: done
        // narrow it would be an undefined shift, folded to the operand.
        const bool pastNarrow = shift && binary && e->t_right && shiftPastNarrow(e->t_right, tsize);
        if (e->t_left && nodeSize(e->t_left) >= tsize && !pastNarrow &&
            (!binary || (e->t_right && (shift || nodeSize(e->t_right) >= tsize)))) {
            if (narrowing)
                warnNarrowing(c, e);
            trees_node_t *l = convertOperand(e->t_left, T);
            trees_node_t *r = binary ? (shift ? e->t_right : convertOperand(e->t_right, T)) : nullptr;
            const uint32_t op = e->t_op;
            nodeDrop(e);
            nodeDropConv(c);
            trees_node_t *n = buildtree(op, l, r);
            n->t_type = T;
            if (op == SHL)
                n->t_flag |= NODE_NARROWEDSHL;
            treeChangeNote();
            return n;
        }
    }
    return c;
}

// Whether a value is known to be at least 0 and at most the largest
// positive value of its own type: unsigned values widened, non-negative
// constants, and sums and masks of them that cannot reach the sign bit. A
// signed division or remainder by a power of two of such a value is a shift
// or a mask, as for an unsigned one.
namespace {

bool boundOf(const trees_node_t *n, uint64_t *bound)
{
    if (!n || !n->t_type || typeArithClass(n->t_type) == ARITH_FLOAT || nodeSideEffects(const_cast<trees_node_t *>(n)))
        return false;
    const uint32_t size = nodeSize(const_cast<trees_node_t *>(n));
    if (size == 0 || size > 4)
        return false;
    switch (n->t_op) {
    case CONST:
        if (n->t_val < 0 || n->t_val > 0x7FFFFFFF)
            return false;
        *bound = static_cast<uint64_t>(n->t_val);
        return true;
    case CONV: {
        const trees_node_t *l = n->t_left;
        if (!l || !l->t_type || typeArithClass(l->t_type) != ARITH_UNSIGNED)
            return false;
        const uint32_t ls = nodeSize(const_cast<trees_node_t *>(l));
        if (ls == 0 || ls >= size)
            return false;
        *bound = (1ull << (8 * ls)) - 1;
        return true;
    }
    case PLUS: {
        uint64_t a = 0, b = 0;
        if (!boundOf(n->t_left, &a) || !boundOf(n->t_right, &b))
            return false;
        *bound = a + b;
        return true;
    }
    case AND: {
        uint64_t a = 0, b = 0;
        const bool la = boundOf(n->t_left, &a), rb = boundOf(n->t_right, &b);
        if (la && rb)
            *bound = a < b ? a : b;
        else if (la || rb)
            *bound = la ? a : b;
        else
            return false;
        return true;
    }
    default:
        return false;
    }
}

} // namespace

bool nodeKnownNonNegative(const trees_node_t *n)
{
    uint64_t bound = 0;
    const uint32_t size = n ? nodeSize(const_cast<trees_node_t *>(n)) : 0;
    return size && size <= 4 && boundOf(n, &bound) && bound < (1ull << (8 * size - 1));
}

trees_node_t *nodeStrengthReduce(trees_node_t *tp)
{
    trees_node_t *c = tp->t_right;
    DB_ASSERT(c && c->t_op == CONST);
    const uint64_t v = static_cast<uint64_t>(c->t_val);
    const bool isMul = tp->t_op == MUL || tp->t_op == ASMUL;
    const trees_node_t *l = tp->t_left;
    const bool narrow = nodeSize(tp) == 1 ||
                        (nodeSize(tp) == 2 && l && l->t_op == CONV && l->t_left && nodeSize(l->t_left) == 1);
    if (isMul && narrow && v != 256 && v != 65536)
        return tp;
    const bool uns = typeArithClass(tp->t_type) == ARITH_UNSIGNED || typeUnqual(tp->t_type) == type_x;
    bool shift = false;
    switch (tp->t_op) {
    case MOD: tp->t_op = AND; c->t_val = static_cast<int64_t>(v - 1); break;
    case ASMOD: tp->t_op = ASAND; c->t_val = static_cast<int64_t>(v - 1); break;
    case MUL: tp->t_op = SHL; shift = true; break;
    case ASMUL: tp->t_op = ASSHL; shift = true; break;
    case DIV:
        if (!uns && !nodeKnownNonNegative(l))
            return tp;
        tp->t_op = SHR;
        shift = true;
        break;
    case ASDIV:
        if (typeArithClass(tp->t_type) != ARITH_UNSIGNED)
            return tp;
        tp->t_op = ASSHR;
        shift = true;
        break;
    default:
        return tp;
    }
    if (shift) {
        const uint32_t bit = nodeBitNumber(v, c);
        c->t_val = bit ? bit - 1 : 0;
        const uint32_t ccls = typeArithClass(c->t_type);
        if (sym_type_t *t1 = typeFindBasic(1, ccls == ARITH_SIGNED ? ARITH_SIGNED : ARITH_UNSIGNED))
            c->t_type = t1;
    }
    treeChangeNote();
    return tp;
}

trees_node_t *nodeReassociate(trees_node_t *tp)
{
    trees_node_t *l = tp->t_left, *r = tp->t_right;
    if (!l || !r)
        return tp;
    if (nodeSize(l) == nodeSize(r)) {
        const bool lp = isPtrNode(l), rp = isPtrNode(r);
        if ((rp && !lp) || (!lp && !rp && local_operandKind(l) < local_operandKind(r))) {
            tp->t_left = r;
            tp->t_right = l;
            l = tp->t_left;
            r = tp->t_right;
            treeChangeNote();
        }
    }
    if (isFloatType(tp->t_type) && nodeSize(tp) == 4)
        return tp;
    if (!(dopetab[tp->t_op] & DOP_ASSOC) || l->t_op != tp->t_op || !l->t_right)
        return tp;
    trees_node_t *a = l->t_left, *c1 = l->t_right;
    // A member's offset added to an element's at a taken address (the two
    // sums have different pointer types, so nothing else joins them).
    const bool twoOffsets = tp->t_op == PLUS && isPtrNode(tp) && isPtrNode(l) && a->t_op == ADDROF &&
                            c1->t_op == CONST && r->t_op == CONST && !isPtrNode(c1) && !isPtrNode(r);
    if (nodeIsConstExpr(c1) && nodeIsConstExpr(r) && (!nodeIsConstExpr(a) || twoOffsets)) {
        // (a op c1) op c2 -> a op (c1 op c2)
        l->t_left = c1;
        l->t_right = r;
        if (!isPtrNode(c1) && !isPtrNode(r))
            l->t_type = c1->t_type;
        tp->t_left = a;
        tp->t_right = quickFoldWalk(l);
        treeChangeNote();
        return tp;
    }
    if (!nodeIsConstExpr(a) && local_operandKind(c1) < local_operandKind(r)) {
        // (a op b) op c -> (a op c) op b
        l->t_right = r;
        tp->t_right = c1;
        tp->t_left = nodeReassociate(l);
        treeChangeNote();
    }
    return tp;
}

trees_node_t *nodeNotRewrite(trees_node_t *t)
{
    if (!t || t->t_op != NOT || !t->t_left)
        return t;
    trees_node_t *x = t->t_left;
    if (nodeIsCompareOp(x->t_op)) {
        x->t_op = treesInvertRel(x->t_op);
        nodeDrop(t);
        return x;
    }
    if (x->t_op == NOT) {
        trees_node_t *in = x->t_left;
        nodeDrop(x);
        nodeDrop(t);
        return in;
    }
    if (x->t_op == ANDAND || x->t_op == OROR) {
        x->t_left = nodeNotRewrite(buildtree(NOT, x->t_left, nullptr));
        x->t_right = nodeNotRewrite(buildtree(NOT, x->t_right, nullptr));
        x->t_op = x->t_op == ANDAND ? OROR : ANDAND;
        x->t_height++;
        nodeDrop(t);
        return x;
    }
    if (x->t_op == SEQ) {
        t->t_left = x->t_right;
        x->t_right = nodeNotRewrite(t);
        return x;
    }
    if (isBoolType(x->t_type)) {
        t->t_op = EQ;
        t->t_right = newConstOfType(0, x->t_type);
        return t;
    }
    return t;
}

void termsCollect(trees_node_t *tp, int64_t coef)
{
    const auto wrapMul = [](int64_t a, int64_t b) {
        return static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b));
    };
    const bool binary = lexArity(tp->t_op) == BINARY;
    const bool isTerm = isFloatType(tp->t_type) || (binary && tp->t_right && nodeSize(tp->t_left) != nodeSize(tp->t_right));
    if (!isTerm) {
        switch (tp->t_op) {
        case PLUS:
            termsCollect(tp->t_left, coef);
            termsCollect(tp->t_right, coef);
            nodeDrop(tp);
            return;
        case MINUS:
            termsCollect(tp->t_left, coef);
            termsCollect(tp->t_right, wrapMul(coef, -1));
            nodeDrop(tp);
            return;
        case NEG:
            termsCollect(tp->t_left, wrapMul(coef, -1));
            nodeDrop(tp);
            return;
        case MUL: {
            trees_node_t *k = tp->t_right;
            if (k->t_op == CONV && k->t_left && k->t_left->t_op == CONST)
                k = tp->t_right = nodeConvSimplify(k);
            if (k->t_op == CONST) {
                termsCollect(tp->t_left, wrapMul(coef, k->t_val));
                nodeFree(k);
                nodeDrop(tp);
                return;
            }
            break;
        }
        case SHL:
            if (tp->t_right->t_op == CONST && tp->t_right->t_val >= 0 && tp->t_right->t_val < 63) {
                termsCollect(tp->t_left, wrapMul(coef, int64_t(1) << tp->t_right->t_val));
                nodeFree(tp->t_right);
                nodeDrop(tp);
                return;
            }
            break;
        default:
            break;
        }
    }
    termList.push_back({tp, coef, termSeq++});
}

trees_node_t *termToNode(trees_term_t *term)
{
    trees_node_t *n = term->node;
    if (term->coef == -1)
        return buildtree(NEG, n, nullptr);
    if (term->coef == 1)
        return n;
    trees_node_t *m = buildtree(MUL, n, newConstOfType(term->coef, n->t_type));
    const uint64_t c = static_cast<uint64_t>(term->coef);
    if (c && !(c & (c - 1)) && (c & nodeValueMask(n)) == c)
        m = nodeStrengthReduce(m);
    return m;
}

trees_node_t *nodeLinearCanon(trees_node_t *tp)
{
    treeChangePush();
    treeChangeControl(2);
    sym_type_t *type = tp->t_type;
    const size_t base = termList.size();
    termsCollect(tp, 1);
    // The terms of this sum are the tail of the list.
    std::vector<trees_term_t> terms(termList.begin() + static_cast<std::ptrdiff_t>(base), termList.end());
    termList.resize(base);
    std::sort(terms.begin(), terms.end(), [](const trees_term_t &a, const trees_term_t &b) {
        const trees_term_t *pa = &a, *pb = &b;
        return termCompare(&pa, &pb) < 0;
    });
    const auto drop = [&terms](size_t i) { terms.erase(terms.begin() + static_cast<std::ptrdiff_t>(i)); };
    for (size_t i = 0; i < terms.size(); i++) {
        trees_term_t &a = terms[i];
        // Equal terms merge into one read: not those with effects, nor
        // volatile ones, whose every read counts.
        if (nodeSideEffects(a.node) || nodeHasVolatile(a.node))
            continue;
        for (size_t j = i + 1; j < terms.size();) {
            if (nodeEqual(a.node, terms[j].node)) {
                a.coef = static_cast<int64_t>(static_cast<uint64_t>(a.coef) + static_cast<uint64_t>(terms[j].coef));
                nodeFreeTree(terms[j].node);
                drop(j);
            } else {
                j++;
            }
        }
    }
    for (size_t i = 0; i < terms.size();) {
        if (terms[i].coef == 0) {
            nodeFreeTree(terms[i].node);
            drop(i);
        } else {
            i++;
        }
    }
    // k*x - k*y as k*(x - y): one scaling instead of two, and no negative
    // factor to multiply by.
    for (size_t i = 0; i < terms.size(); i++) {
        trees_term_t &a = terms[i];
        if (a.coef <= 1 || a.coef == INT64_MAX || nodeIsConstExpr(a.node) || isptr(a.node) ||
            isFloatType(a.node->t_type) || nodeSideEffects(a.node))
            continue;
        for (size_t j = 0; j < terms.size(); j++) {
            const trees_term_t &b = terms[j];
            if (j == i || b.coef != -a.coef || nodeIsConstExpr(b.node) || isptr(b.node) ||
                isFloatType(b.node->t_type) || nodeSideEffects(b.node) || b.node->t_type != a.node->t_type)
                continue;
            a.node = buildtree(MINUS, a.node, b.node);
            drop(j);
            break;
        }
    }
    trees_node_t *result = nullptr;
    if (terms.empty()) {
        result = newConstOfType(0, type);
    } else {
        // the constant terms summed and folded into one
        size_t first = terms.size();
        for (size_t i = 0; i < terms.size(); i++)
            if (nodeIsConstExpr(terms[i].node)) {
                first = i;
                break;
            }
        if (first + 1 < terms.size()) {
            trees_term_t &k = terms[first];
            trees_node_t *sum = termToNode(&k);
            while (terms.size() > first + 1) {
                sum = buildtree(PLUS, sum, termToNode(&terms[first + 1]));
                drop(first + 1);
            }
            k.node = quickFoldWalk(sum);
            k.coef = 1;
        }
        for (trees_term_t &t : terms) {
            trees_node_t *n = termToNode(&t);
            result = result ? nodeReassociate(buildtree(PLUS, result, n)) : n;
        }
    }
    treeChangeControl(6);
    return result;
}

trees_node_t *nodeBytesAt(trees_node_t *id, trees_node_t *k, sym_type_t *type)
{
    trees_node_t *star = buildtree(STAR, buildtree(PLUS, buildtree(ADDROF, id, nullptr), k), nullptr);
    star->t_type = type;
    return star;
}

trees_node_t *nodeReplaceByConst(trees_node_t *tp, int64_t v)
{
    trees_node_t *c = newConstOfType(v, tp->t_type);
    c->t_point = tp->t_point;
    c->t_ptlevel = tp->t_ptlevel;
    trees_node_t *keep = nullptr;
    for (trees_node_t *op : {tp->t_left, tp->t_right}) {
        if (!op)
            continue;
        if (nodeSideEffects(op) & 1)
            keep = keep ? buildtree(SEQ, keep, op) : op;
        else
            nodeFreeTree(op);
    }
    nodeDrop(tp);
    return keep ? buildtree(SEQ, keep, c) : c;
}

trees_node_t *nodeZeroOf(trees_node_t *tp)
{
    sym_type_t *t = tp->t_type;
    trees_node_t *c = newConstOfType(0, t);
    nodeFreeTree(tp);
    return c;
}

bool nodePrepareActsOn(trees_node_t *tree)
{
    return nodeFindIf(tree, [](const trees_node_t *n) {
        const uint32_t op = n->t_op;
        return ((dopetab[op] & DOP_SHIFT) && lexArity(op) == BINARY) || op == MINUS || op == NEG || op == ASAND ||
               op == ASOR || op == ASXOR;
    });
}

trees_node_t *nodePrepare(void *, trees_node_t *tp)
{
    if (!tp)
        return tp;
    if ((dopetab[tp->t_op] & DOP_SHIFT) && lexArity(tp->t_op) == BINARY && tp->t_right && nodeSize(tp->t_right) > 1) {
        const uint32_t cls = typeArithClass(tp->t_right->t_type);
        if (sym_type_t *t1 = typeFindBasic(1, cls == ARITH_SIGNED ? ARITH_SIGNED : ARITH_UNSIGNED)) {
            trees_node_t *tn = nodeNewType(t1);
            tp->t_right = nodeConvertTo(tp->t_right, tn);
            nodeFree(tn);
        }
    }
    if (tp->t_op == MINUS && tp->t_left && tp->t_right) {
        trees_node_t *r = tp->t_right;
        if (isPtrNode(tp->t_left) && !isPtrNode(r) && nodeSize(r) < nodeSize(tp->t_left)) {
            uint32_t cls = typeArithClass(r->t_type);
            if (cls == ARITH_BIT || isBoolType(r->t_type))
                cls = ARITH_SIGNED;
            if (sym_type_t *t = typeFindBasic(nodeSize(tp->t_left), cls)) {
                trees_node_t *tn = nodeNewType(t);
                r = nodeConvertTo(r, tn);
                nodeFree(tn);
            }
        }
        if (r->t_op == CONST)
            r->t_flag |= NODE_NOWARN;
        tp->t_op = PLUS;
        tp->t_right = buildtree(NEG, r, nullptr);
        return tp;
    }
    if (tp->t_op == NEG && tp->t_left) {
        trees_node_t *x = tp->t_left;
        if (x->t_op == NEG) {
            trees_node_t *in = x->t_left;
            nodeDrop(x);
            nodeDrop(tp);
            return in;
        }
        if (x->t_op == FCONST) {
            x->t_fval = -x->t_fval;
            nodeDrop(tp);
            return x;
        }
        if (typeArithClass(x->t_type) == ARITH_BIT || isBoolType(x->t_type)) {
            nodeDrop(tp);
            return x;
        }
        return tp;
    }
    if ((tp->t_op == ASAND || tp->t_op == ASOR || tp->t_op == ASXOR) && tp->t_left && tp->t_right) {
        trees_node_t *x = tp->t_left, *v = tp->t_right;
        if (x->t_op == ID && nodeEqual(x, v)) {
            if (tp->t_op == ASXOR) {
                tp->t_op = ASSIGN;
                tp->t_right = newConstOfType(0, x->t_type);
                nodeFreeTree(v);
                return tp;
            }
            nodeFreeTree(v);
            nodeDrop(tp);
            return x;
        }
        if (tp->t_op == ASXOR && x->t_op == ID && v->t_op == CONST && v->t_val == 0) {
            nodeFree(v);
            nodeDrop(tp);
            return x;
        }
        if (x->t_op == BITFIELD && x->t_memb && v->t_op == CONST) {
            const uint64_t mask = nodeValueMask(x);
            if (static_cast<uint64_t>(v->t_val) & ~mask) {
                v->t_val = static_cast<int64_t>(static_cast<uint64_t>(v->t_val) & mask);
                if (warnLevel < 0)
                    foldPendingMsg = 767;
            }
        }
    }
    return tp;
}

namespace {

uint32_t plainOpOf(uint32_t op)
{
    switch (op) {
    case ASMOD: return MOD;
    case ASMUL: return MUL;
    case ASPLUS: return PLUS;
    case ASMINUS: return MINUS;
    case ASDIV: return DIV;
    case ASSHL: return SHL;
    case ASAND: return AND;
    case ASOR: return OR;
    case ASXOR: return XOR;
    default: return 0;
    }
}

// Label numbers are constants of the default int type.
trees_node_t *labelConst(uint32_t label)
{
    return nodeNewTypedConst(label, type_int);
}

trees_node_t *labelNode(uint32_t op, uint32_t label)
{
    return buildtree(op, labelConst(label), nullptr);
}

trees_node_t *branchWhen(trees_node_t *cond, bool taken, uint32_t label)
{
    if (!taken)
        cond = buildtree(NOT, cond, nullptr);
    return buildtree(CBRANCH, cond, labelConst(label));
}

// d op value, or the returned value for FORCE.
trees_node_t *logicalStore(uint32_t op, trees_node_t *d, int64_t value)
{
    if (op == FORCE) {
        trees_node_t *f = buildtree(FORCE, newConstOfType(value, d->t_type), nullptr);
        f->t_type = d->t_type;
        return f;
    }
    return buildtree(op, nodeCopyTree(d), newConstOfType(value, d->t_type));
}

// c names d's symbol along its left spine, or in the arguments and right
// operands met on the way.
bool namesDest(trees_node_t *c, sym_symbol_t *sym)
{
    for (trees_node_t *n = c; n; n = lexArity(n->t_op) == NULLARY ? nullptr : n->t_left) {
        if (n->t_op == ID && n->t_sym == sym)
            return true;
        for (uint32_t i = 0; n->t_args && i < vec_size(n->t_args); i++)
            if (nodeFind(static_cast<trees_node_t *>(vec_elementAt(n->t_args, i)), sym, nodeRefersToSym))
                return true;
        if (lexArity(n->t_op) == BINARY && n->t_right && nodeFind(n->t_right, sym, nodeRefersToSym))
            return true;
    }
    return false;
}

} // namespace

trees_node_t *nodeHoistAddress(trees_node_t *dest)
{
    trees_node_t *d = dest;
    while (d && (d->t_op == MEMBER || d->t_op == BITFIELD))
        d = d->t_left;
    if (!d || d->t_op != STAR || !d->t_left || !cg_curfunc)
        return nullptr;
    // the cached side effect was the address's
    for (trees_node_t *n = dest; n != d->t_left; n = n->t_left)
        n->t_flag &= ~NODE_SIDEEFFECT;
    trees_node_t *addr = d->t_left;
    sym_symbol_t *tmp = symTempVarFor(cg_curfunc, addr);
    trees_node_t *id = nodeNewSym(tmp);
    id->t_type = addr->t_type;
    id->t_point = addr->t_point;
    id->t_ptlevel = addr->t_ptlevel;
    d->t_left = nodeCopy(id);
    return buildtree(ASSIGN, id, addr);
}

trees_node_t *nodeBoolAssignOp(trees_node_t *tp)
{
    DB_ASSERT(tp != NULL && isBoolType(tp->t_type));
    const uint32_t op = tp ? plainOpOf(tp->t_op) : 0;
    if (!op)
        DB_ASSERT(0);
    if (!tp || !op || !tp->t_left || !tp->t_right)
        return tp;
    trees_node_t *d = tp->t_left, *r = tp->t_right;
    trees_node_t *pre = nullptr;
    if (nodeSideEffects(d) & 1) {
        DB_ASSERT(tp->t_left->t_op == STAR || tp->t_left->t_op == MEMBER || tp->t_left->t_op == BITFIELD);
        // without a temporary the destination's effect would happen twice
        if (!(pre = nodeHoistAddress(d)))
            return tp;
    }
    sym_type_t *w = typeUnqual(r->t_type) ? typeUnqual(r->t_type) : r->t_type;
    if (isBoolType(w)) {
        w = type_int;
        trees_node_t *tn = nodeNewType(w);
        r = nodeConvertTo(r, tn);
        nodeFree(tn);
    }
    trees_node_t *tn = nodeNewType(w);
    trees_node_t *dv = nodeConvertTo(nodeCopyTree(d), tn);
    nodeFree(tn);
    trees_node_t *value = buildtree(op, dv, r);
    value->t_type = w;
    trees_node_t *test = buildtree(NE, value, zeroLike(value));
    nodeDrop(tp);
    trees_node_t *a = buildtree(ASSIGN, d, test);
    a->t_type = d->t_type;
    treeChangeNote();
    return pre ? buildtree(SEQ, pre, a) : a;
}

namespace {

bool readsParamOf(trees_node_t *tp, void *arg)
{
    const auto *owner = static_cast<const sym_symbol_t *>(arg);
    return tp->t_op == ID && tp->t_sym && tp->t_sym->s_owner == owner && (tp->t_sym->s_flags & S_PARAMINMEM);
}

// A store to the argument area (a returned value) overlays the parameters
// kept there, whatever their offsets.
bool storeHitsParams(trees_node_t *d, trees_node_t *c)
{
    sym_symbol_t *owner = d->t_op == ID && d->t_sym ? d->t_sym->s_owner : nullptr;
    return owner && owner->s_argsym == d->t_sym && nodeFind(c, owner, readsParamOf);
}

} // namespace

trees_node_t *nodeLowerLogicalValue(uint32_t op, trees_node_t *d, trees_node_t *c, vec_t *list)
{
    DB_ASSERT(c && (c->t_op == ANDAND || c->t_op == OROR));
    const bool isAnd = c->t_op == ANDAND;
    trees_node_t *a = c->t_left, *b = c->t_right;
    if (d->t_left == c) // a FORCE of the condition
        d->t_left = nullptr;
    nodeDrop(c);
    // Only a variable that the condition does not read can be set first.
    const bool direct = op == ASSIGN && d->t_op == ID && !(typeQuals(d->t_type) & Q_VOLATILE) &&
                        !(nodeSideEffects(d) & NODE_VOLATILE) && !namesDest(a, d->t_sym) &&
                        !namesDest(b, d->t_sym) && !storeHitsParams(d, a) && !storeHitsParams(d, b);
    if (direct) {
        const uint32_t l = symNewLabel();
        vec_add(list, logicalStore(op, d, isAnd ? 0 : 1));
        vec_add(list, branchWhen(a, !isAnd, l));
        vec_add(list, branchWhen(b, !isAnd, l));
        vec_add(list, logicalStore(op, d, isAnd ? 1 : 0));
        vec_add(list, labelNode(LABEL, l));
        return d;
    }
    const uint32_t l1 = symNewLabel(), l2 = symNewLabel();
    vec_add(list, branchWhen(a, !isAnd, l1));
    vec_add(list, branchWhen(b, !isAnd, l1));
    vec_add(list, logicalStore(op, d, isAnd ? 1 : 0));
    vec_add(list, labelNode(JUMP, l2));
    vec_add(list, labelNode(LABEL, l1));
    vec_add(list, logicalStore(op, d, isAnd ? 0 : 1));
    trees_node_t *end = labelNode(LABEL, l2);
    if (op == FORCE) {
        nodeFreeTree(d); // the returned values took its place
        return end;
    }
    vec_add(list, end);
    return d;
}
