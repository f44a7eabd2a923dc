// The generic tree walker and the read-only questions the passes ask of a
// tree: finding nodes, side effects, overlapping operands, constants and
// their ranges, narrow sources and sort orders.
#include <cmath>
#include <utility>
#include <vector>

#include "alert.h"
#include "cg_settings.h"
#include "cg_target.h"
#include "lex.h"
#include "qvdebug.h"
#include "sym.h"
#include "trees.h"
#include "trees_fold.h"
#include "trees_walk.h"

namespace {

bool isLeaf(const trees_node_t *tp)
{
    return lexArity(tp->t_op) == NULLARY || lexArity(tp->t_op) == RESW;
}

bool isBinary(const trees_node_t *tp)
{
    return lexArity(tp->t_op) == BINARY;
}

constexpr uint32_t seqOrder(uint32_t order)
{
    switch (order) {
    case 84:
        return 140;
    case 98:
        return 161;
    case 266:
        return 273;
    default:
        return order;
    }
}

bool isUnsigned(sym_type_t *t)
{
    const uint32_t c = typeArithClass(t);
    return c == ARITH_UNSIGNED || c == ARITH_BIT;
}

bool isSigned(sym_type_t *t)
{
    return typeArithClass(t) == ARITH_SIGNED;
}

uint32_t longWidth()
{
    return (longLongLevel & LONGLONG_ENABLED) ? 8 : 4;
}

trees_node_t *stripConv(trees_node_t *tp)
{
    while (tp && tp->t_op == CONV)
        tp = tp->t_left;
    return tp;
}

// Symbols an operand names, the points it dereferences and what else it
// touches; gathered without recursion.
struct touch_t {
    std::vector<sym_symbol_t *> syms;
    unsigned bits = 0; // 1 unknown, 2 call, 4 foreign
    bool has(sym_symbol_t *s) const
    {
        for (sym_symbol_t *x : syms)
            if (x == s)
                return true;
        return false;
    }
    void add(sym_symbol_t *s)
    {
        if (s && !has(s))
            syms.push_back(s);
    }
};

bool isAreaSym(const sym_symbol_t *s)
{
    const sym_symbol_t *o = s ? s->s_owner : nullptr;
    return o && (o->s_argsym == s || o->s_autosym == s);
}

void gather(trees_node_t *root, touch_t &t)
{
    std::vector<trees_node_t *> todo{root};
    std::vector<sym_point_t *> points;
    while (!todo.empty()) {
        trees_node_t *n = todo.back();
        todo.pop_back();
        if (!n)
            continue;
        if (n->t_op == ID && n->t_sym) {
            sym_symbol_t *s = n->t_sym;
            t.add(s);
            if (s->s_storage == STOR_PARAM || isAreaSym(s) || (s->s_owner && isAreaSym(s->s_owner))) {
                sym_symbol_t *owner = symOwnerFunc(s);
                if (owner && owner != cg_curfunc)
                    t.bits |= 4;
            }
        } else if (n->t_op == STAR) {
            if (!pointGraphCompleted)
                t.bits |= 1;
            else if (n->t_left && n->t_left->t_point)
                points.push_back(n->t_left->t_point);
        } else if (n->t_op == CALL) {
            t.bits |= 2;
        }
        if (n->t_args)
            for (uint32_t i = 0; i < vec_size(n->t_args); i++)
                todo.push_back(static_cast<trees_node_t *>(vec_elementAt(n->t_args, i)));
        if (!isLeaf(n))
            todo.push_back(n->t_left);
        if (isBinary(n))
            todo.push_back(n->t_right);
    }
    for (sym_point_t *p : points) {
        if (!p->p_targets)
            continue;
        vec_t *v = ptrset_toVector(p->p_targets);
        for (uint32_t i = 0; i < vec_size(v); i++) {
            auto *targ = static_cast<sym_point_t *>(vec_elementAt(v, i));
            DB_ASSERT(targ->p_sym);
            t.add(targ->p_sym);
        }
        vec_free(v);
    }
}

} // namespace

bool isptr(trees_node_t *tp)
{
    if (!tp)
        return false;
    sym_type_t *t = typeUnqual(tp->t_type);
    return t && t->t_item == T_PTR;
}

bool isstruct(trees_node_t *tp)
{
    if (!tp || !tp->t_type)
        return false;
    sym_type_t *t = typeUnqual(tp->t_type);
    while (t && t->t_item == T_ARRAY)
        t = typeUnqual(t->t_sub);
    return t && t->t_item == T_STRUCT;
}

namespace {

// What stays the same over one walk, passed down as one argument; the
// check level is read once per walk, not at every node.
struct walker_t {
    uint32_t order;
    void *ctx;
    trees_walk_fn cb;
    bool check;
};

template <uint32_t ORDER>
trees_node_t *walkNode(const walker_t &w, trees_node_t *tp, bool conditional, bool tagged, bool valueUsed);

template <uint32_t CODE, uint32_t ORDER>
void walkSteps(const walker_t &w, trees_node_t *&tp, uint32_t dope, bool conditional, bool tagHere, bool valueUsed);

// The steps of a walk of fixed order that follow the callback.
constexpr uint32_t stepsAfterCallback(uint32_t order)
{
    for (; order; order >>= 3)
        if ((order & 7) == 4)
            return order >> 3;
    return 0;
}

// An operand's walk. A leaf without arguments is about half the nodes: in
// a walk of fixed order it is its callback and the steps after it on what
// the callback put in its place, taken here without a call of its own.
template <uint32_t ORDER>
[[gnu::always_inline]] inline trees_node_t *walkOperand(const walker_t &w, trees_node_t *tp, bool conditional,
                                                        bool tagged, bool valueUsed)
{
    if constexpr (ORDER != 0) {
        if (tp && !tp->t_args && isLeaf(tp)) {
            const bool tagHere = tagged || (tp->t_flag & NODE_TAGGED);
            [[maybe_unused]] const uint32_t dope = dopetab[tp->t_op]; // the leaf's, before the callback
            trees_node_t *r = w.cb(w.ctx, tp, conditional, tagHere, valueUsed);
            if (!r)
                return tp;
            constexpr uint32_t after = stepsAfterCallback(ORDER);
            if constexpr (after != 0) {
                if (r->t_args || !isLeaf(r))
                    walkSteps<after, ORDER>(w, r, dope, conditional, tagHere, valueUsed);
            }
            return r;
        }
    }
    return walkNode<ORDER>(w, tp, conditional, tagged, valueUsed);
}

// One step of a node's walk: the callback (4), the arguments and the right
// operand (2), or the left operand (1). False when the callback ended the
// node's walk. Inlined with a constant digit into the walks of fixed order.
template <uint32_t ORDER>
[[gnu::always_inline]] inline bool walkStep(uint32_t digit, const walker_t &w, trees_node_t *&tp, uint32_t dope,
                                            bool conditional, bool tagHere, bool valueUsed)
{
    if (digit & 4) {
        trees_node_t *r = w.cb(w.ctx, tp, conditional, tagHere, valueUsed);
        if (!r)
            return false;
        tp = r;
    } else if (digit & 2) {
        if (tp->t_args) {
            for (uint32_t i = 0; i < vec_size(tp->t_args); i++) {
                auto *a = static_cast<trees_node_t *>(vec_elementAt(tp->t_args, i));
                trees_node_t *r = walkOperand<ORDER>(w, a, conditional, tagHere, true);
                if (r != a)
                    vec_setAt(tp->t_args, r, i);
            }
        }
        if (isBinary(tp)) {
            const bool cond = conditional || ((dope & DOP_SEQ) && (dope & DOP_COND));
            tp->t_right = walkOperand<ORDER>(w, tp->t_right, cond, tagHere, true);
        }
    } else if (digit & 1) {
        if (!isLeaf(tp))
            tp->t_left = walkOperand<ORDER>(w, tp->t_left, conditional, tagHere || (dope & DOP_CTRL), tp->t_op != SEQ);
    }
    return true;
}

// The steps CODE of a node in a walk of an order known when compiling,
// laid out in line instead of read digit by digit at every node.
template <uint32_t CODE, uint32_t ORDER>
inline void walkSteps(const walker_t &w, trees_node_t *&tp, uint32_t dope, bool conditional, bool tagHere,
                      bool valueUsed)
{
    if constexpr (CODE != 0) {
        if (walkStep<ORDER>(CODE & 7, w, tp, dope, conditional, tagHere, valueUsed))
            walkSteps<(CODE >> 3), ORDER>(w, tp, dope, conditional, tagHere, valueUsed);
    }
}

// ORDER 0: the walker's own order, read at every node; the only walk that
// checks its nodes, taken for every order while checks are on.
template <uint32_t ORDER>
trees_node_t *walkNode(const walker_t &w, trees_node_t *tp, bool conditional, bool tagged, bool valueUsed)
{
    if (!tp)
        return tp;
    if constexpr (ORDER == 0) {
        if (w.check && !(tp->t_flag & NODEINUSE))
            db_assert("tp->t_flag & NODEINUSE", __FILE__, __LINE__);
    }
    const bool tagHere = tagged || (tp->t_flag & NODE_TAGGED);
    const uint32_t dope = dopetab[tp->t_op];
    // The walk is bound by the wait for each node: the operands are asked
    // for now, to arrive while the other side and the callback run (a
    // stale pointer of a leaf only loads a line to no use).
    __builtin_prefetch(tp->t_left);
    __builtin_prefetch(tp->t_right);
    if constexpr (ORDER == 0) {
        for (uint32_t code = tp->t_op == SEQ ? seqOrder(w.order) : w.order; code; code >>= 3)
            if (!walkStep<0>(code & 7, w, tp, dope, conditional, tagHere, valueUsed))
                break;
    } else if (tp->t_op == SEQ) {
        walkSteps<seqOrder(ORDER), ORDER>(w, tp, dope, conditional, tagHere, valueUsed);
    } else {
        walkSteps<ORDER, ORDER>(w, tp, dope, conditional, tagHere, valueUsed);
    }
    return tp;
}

} // namespace

trees_node_t *nodeWalk(uint32_t order, void *ctx, trees_node_t *tp, trees_walk_fn cb, bool conditional, bool tagged,
                       bool valueUsed)
{
    if (!tp || order == 0)
        return tp;
    const walker_t w{order, ctx, cb, db_get_assert_level() != 0};
    if (w.check)
        return walkNode<0>(w, tp, conditional, tagged, valueUsed);
    // The orders the passes use (each step first once) have walks of their own.
    switch (order) {
    case 0412:
        return walkNode<0412>(w, tp, conditional, tagged, valueUsed);
    case 0142:
        return walkNode<0142>(w, tp, conditional, tagged, valueUsed);
    case 0124:
        return walkNode<0124>(w, tp, conditional, tagged, valueUsed);
    case 0214:
        return walkNode<0214>(w, tp, conditional, tagged, valueUsed);
    case 0421:
        return walkNode<0421>(w, tp, conditional, tagged, valueUsed);
    case 0241:
        return walkNode<0241>(w, tp, conditional, tagged, valueUsed);
    default:
        return walkNode<0>(w, tp, conditional, tagged, valueUsed);
    }
}

trees_node_t *nodeFind(trees_node_t *tp, void *arg, trees_find_fn pred)
{
    return nodeFindIf(tp, [arg, pred](trees_node_t *n) { return pred(n, arg); });
}

trees_node_t *nodeFindCall(trees_node_t *tp)
{
    return nodeFind(tp, nullptr, [](trees_node_t *n, void *) {
        if (n->t_op != CALL)
            return false;
        sym_symbol_t *c = n->t_callsym;
        return !(c && (c->s_flags2 & S2_REENTRANT));
    });
}

bool nodeHasVolatile(const trees_node_t *tp)
{
    if (!tp)
        return false;
    if (typeQuals(tp->t_type) & Q_VOLATILE)
        return true;
    const uint32_t a = lexArity(tp->t_op);
    return (a != NULLARY && nodeHasVolatile(tp->t_left)) || (a == BINARY && nodeHasVolatile(tp->t_right));
}

uint32_t nodeSideEffects(trees_node_t *tp)
{
    if (!tp)
        return 0;
    if (tp->t_op == LABEL)
        return 4;
    if (tp->t_flag & (NODE_SIDEEFFECT | NODE_VOLATILE | NODE_PURE))
        return tp->t_flag & (NODE_SIDEEFFECT | NODE_VOLATILE);
    uint32_t v = 0;
    const uint32_t volbit = (typeQuals(tp->t_type) & Q_VOLATILE) ? 2 : 0;
    if (tp->t_op == ID && tp->t_sym) {
        const sym_symbol_t *s = tp->t_sym;
        if (s->s_flags & (ABSADDR | 0x10000))
            v = (s->s_flags2 & S2_SHAREDACCESS) ? 2 : volbit;
    } else if (tp->t_op == STAR) {
        v = volbit;
    }
    uint32_t operands = 0;
    if (tp->t_args)
        for (uint32_t i = 0; i < vec_size(tp->t_args); i++)
            operands |= nodeSideEffects(static_cast<trees_node_t *>(vec_elementAt(tp->t_args, i))) & 3;
    if (!isLeaf(tp))
        operands |= nodeSideEffects(tp->t_left) & 3;
    if (isBinary(tp))
        operands |= nodeSideEffects(tp->t_right) & 3;
    const uint32_t dope = dopetab[tp->t_op];
    uint32_t cls;
    if (!(dope & DOP_SIDEEFFECT)) {
        cls = v | operands;
    } else if (dope & (DOP_CTRL | DOPTYPE)) {
        cls = v | 1 | operands;
    } else {
        trees_node_t *d = tp->t_left;
        cls = v | 1 | operands;
        if (d && d->t_op == STAR && pointGraphCompleted) {
            sym_point_t *pp = d->t_left ? d->t_left->t_point : nullptr;
            if (!pp || !pp->p_targets || ptrset_isEmpty(pp->p_targets))
                alert_once(1498, pp && pp->p_sym ? symName(pp->p_sym) : "unknown");
        } else if (d && d->t_op == ID && d->t_sym && sym_nullspace && d->t_sym->s_space == sym_nullspace) {
            cls = v | operands;
        }
    }
    tp->t_flag |= cls & (NODE_SIDEEFFECT | NODE_VOLATILE);
    if (cls == 0)
        tp->t_flag |= NODE_PURE;
    return cls;
}

trees_node_t *nodePrimeLvalueEffects(void *, trees_node_t *tp, bool, bool, bool)
{
    switch (tp->t_op) {
    case POSTINC:
    case POSTDEC:
    case ASMOD:
    case ASMUL:
    case ASPLUS:
    case ASMINUS:
    case ASDIV:
        if (tp->t_left && tp->t_left->t_op != ID && tp->t_left->t_op != MEMBER && tp->t_left->t_op != BITFIELD)
            nodeSideEffects(tp->t_left);
        break;
    default:
        break;
    }
    return tp;
}

void nodePrimeLvalueEffectsTree(trees_node_t *tp)
{
    // Only flags are set: the nodes in the order the pre-order walk takes
    // them (a ";" its left first), since the first to warn names its object.
    while (tp) {
        nodePrimeLvalueEffects(nullptr, tp, false, false, false);
        const bool seq = tp->t_op == SEQ;
        if (seq)
            nodePrimeLvalueEffectsTree(tp->t_left);
        for (uint32_t i = 0; tp->t_args && i < vec_size(tp->t_args); i++)
            nodePrimeLvalueEffectsTree(static_cast<trees_node_t *>(vec_elementAt(tp->t_args, i)));
        if (seq) {
            tp = tp->t_right;
            continue;
        }
        if (isBinary(tp))
            nodePrimeLvalueEffectsTree(tp->t_right);
        tp = isLeaf(tp) ? nullptr : tp->t_left;
    }
}

bool nodeHasObjFlag(trees_node_t *tp, uint64_t mask, bool strict)
{
    if (!tp)
        return false;
    if (tp->t_sym && (tp->t_sym->s_flags & mask))
        return true;
    if (tp->t_op == CALL) {
        sym_symbol_t *c = tp->t_callsym;
        if (c && ((c->s_flags & mask) || (c->s_argsym && (c->s_argsym->s_flags & mask))))
            return true;
    }
    if (!isLeaf(tp) && tp->t_left && tp->t_left->t_op == STAR) {
        trees_node_t *ptr = tp->t_left->t_left;
        if (ptr && ptr->t_point && pointTargetsHaveFlag(ptr->t_point, mask, strict))
            return true;
    }
    return false;
}

bool nodeOperandsOverlap(trees_node_t *tp)
{
    if (!tp)
        return false;
    if (tp->t_flag & NODE_OVERLAP)
        return true;
    if (tp->t_flag & NODE_NOOVERLAP)
        return false;
    if (!isBinary(tp))
        return false;
    touch_t l, r;
    gather(tp->t_left, l);
    gather(tp->t_right, r);
    bool overlap = false;
    if (l.syms.empty() || r.syms.empty()) {
        overlap = false;
    } else if ((l.bits & 1) || (r.bits & 1) || ((l.bits & 4) && (r.bits & 2))) {
        overlap = true;
    } else {
        for (sym_symbol_t *s : l.syms) {
            sym_symbol_t *owner = s->s_owner;
            if (r.has(s) || ((s->s_flags & S_PARAMINMEM) && owner && owner->s_argsym && r.has(owner->s_argsym))) {
                overlap = true;
                break;
            }
        }
        for (sym_symbol_t *s : r.syms) {
            if (overlap)
                break;
            sym_symbol_t *owner = s->s_storage == STOR_PARAM ? symOwnerFunc(s) : nullptr;
            if (owner && owner->s_argsym && isAreaSym(owner->s_argsym) && l.has(owner->s_argsym))
                overlap = true;
        }
    }
    tp->t_flag |= overlap ? NODE_OVERLAP : NODE_NOOVERLAP;
    return overlap;
}

namespace {

// The point of the object that a point stands for: a structure member's
// point stands for its containing object.
sym_point_t *containingPoint(sym_point_t *p)
{
    sym_symbol_t *s = p->p_sym;
    if (!s || !(s->s_flags & S_MEMBOBJ) || !s->s_owner)
        return p;
    while ((s->s_flags & S_MEMBOBJ) && s->s_owner)
        s = s->s_owner;
    return symPoint(s);
}

void containingPoints(sym_point_t *p, std::vector<sym_point_t *> &out)
{
    if (!p->p_aliases)
        return;
    vec_t *aliases = ptrset_toVector(p->p_aliases);
    for (uint32_t i = 0; i < vec_size(aliases); i++)
        out.push_back(containingPoint(static_cast<sym_point_t *>(vec_elementAt(aliases, i))));
    vec_free(aliases);
}

} // namespace

bool pointsMayShareTargets(sym_point_t *p1, uint32_t level1, sym_point_t *p2, uint32_t level2)
{
    sym_point_t *a = p1 ? pointDerefComplete(p1, level1, false) : nullptr;
    sym_point_t *b = p2 ? pointDerefComplete(p2, level2, false) : nullptr;
    const bool ta = a && a->p_targets && !ptrset_isEmpty(a->p_targets);
    const bool tb = b && b->p_targets && !ptrset_isEmpty(b->p_targets);
    if (!ta && !tb)
        return true; // nothing known of either
    if (!a || !b)
        return false;
    std::vector<sym_point_t *> x, y;
    containingPoints(a, x);
    containingPoints(b, y);
    for (sym_point_t *u : x)
        for (sym_point_t *v : y)
            if (u == v)
                return true;
    return false;
}

bool nodeIsConstExpr(trees_node_t *tp)
{
    tp = stripConv(tp);
    if (!tp)
        return false;
    return (dopetab[tp->t_op] & DOPTYPE) == DOPTYPE_CONST && isLeaf(tp) ? true : local_isConstAddr(tp);
}

bool nodeIsZero(trees_node_t *tp)
{
    tp = stripConv(tp);
    if (!tp)
        return false;
    if (tp->t_op == CONST)
        return tp->t_val == 0;
    return tp->t_op == FCONST && tp->t_fval == 0.0; // a NaN compares unequal
}

bool nodeIsNull(trees_node_t *tp)
{
    DB_ASSERT(tp != NULL);
    if (!tp || !isptr(tp))
        return false;
    if (tp->t_op == CONST)
        return tp->t_val == 0;
    // A constant 0 converted to a pointer points at the target's NULL object.
    const sym_point_t *p = tp->t_point;
    if (!p)
        return true;
    const sym_symbol_t *null = nullTargetSym();
    if (p->p_sym)
        return p->p_sym == null;
    if (!p->p_targets || ptrset_size(p->p_targets) != 1)
        return false;
    const auto *only = static_cast<const sym_point_t *>(ptrset_first(p->p_targets));
    return only && only->p_sym == null;
}

bool nodeConstFits(trees_node_t *c, trees_node_t *tp)
{
    if (!c || c->t_op != CONST || !tp)
        return false;
    const int64_t v = c->t_val;
    const bool sgn = isSigned(tp->t_type);
    if (nodeSize(tp) >= longWidth())
        return v >= 0 || sgn;
    if (v < 0 && !sgn)
        return false;
    int64_t m = static_cast<int64_t>(nodeValueMask(tp));
    if (sgn) {
        m >>= 1;
        return -m - 1 <= v && v <= m;
    }
    return v <= m;
}

namespace {

// The constant of a comparison and the range [lo, hi) that var can really
// take; false when the range is not known (the constant is then accepted).
bool relopRange(trees_node_t *var, trees_node_t *c, int64_t &cv, int64_t &lo, int64_t &hi)
{
    // The constant, narrowed along its conversions.
    uint32_t csize = nodeSize(c);
    bool allSigned = isSigned(c->t_type);
    trees_node_t *k = c;
    while (k->t_op == CONV && k->t_left) {
        k = k->t_left;
        if (nodeSize(k) && nodeSize(k) < csize)
            csize = nodeSize(k);
        allSigned = allSigned && isSigned(k->t_type);
    }
    if (k->t_op != CONST)
        return false;
    cv = k->t_val;
    if (csize && csize < 8) {
        const uint64_t mask = sizeMask(csize);
        uint64_t u = static_cast<uint64_t>(cv) & mask;
        if (allSigned && (u & (1ull << (8 * csize - 1))))
            u |= ~mask;
        cv = static_cast<int64_t>(u);
    }
    // The range of the variable below its conversions, then of each
    // conversion out to var: one that cannot hold the range so far (a
    // narrowing, or a change of sign) can take any value of its type.
    std::vector<trees_node_t *> convs;
    trees_node_t *inner = var;
    while (inner->t_op == CONV && inner->t_left) {
        convs.push_back(inner);
        inner = inner->t_left;
    }
    const auto typeRange = [](trees_node_t *n, int64_t &l, int64_t &h) {
        const uint32_t s = nodeSize(n);
        if (isBitType(n->t_type)) {
            l = 0;
            h = 2;
        } else if (s >= longWidth() || s == 0) {
            return false;
        } else if (isSigned(n->t_type)) {
            l = -(int64_t(1) << (8 * s - 1));
            h = int64_t(1) << (8 * s - 1);
        } else {
            l = 0;
            h = int64_t(1) << (8 * s);
        }
        return true;
    };
    bool known = typeRange(inner, lo, hi);
    while (!convs.empty()) {
        trees_node_t *conv = convs.back();
        convs.pop_back();
        int64_t l, h;
        if (typeRange(conv, l, h)) {
            if (!known || lo < l || hi > h) {
                lo = l;
                hi = h;
            }
            known = true;
        } else if (known && (!nodeSize(conv) || (lo < 0 && !isSigned(conv->t_type)))) {
            // Past the widths kept here only a signed range, or one of no
            // negative values, stays what it was.
            known = false;
        }
    }
    return known;
}

} // namespace

bool relopConstInRange(trees_node_t *var, trees_node_t *c, uint32_t op)
{
    int64_t cv, lo, hi;
    if (!relopRange(var, c, cv, lo, hi))
        return true;
    if (op == LT)
        return lo + 1 <= cv && cv < hi;
    if (op == GT)
        return lo <= cv && cv < hi - 1;
    return lo <= cv && cv < hi;
}

bool relopConstAbove(trees_node_t *var, trees_node_t *c)
{
    int64_t cv, lo, hi;
    return relopRange(var, c, cv, lo, hi) && cv >= hi - 1;
}

namespace {

trees_node_t *narrowSource(trees_node_t *tp, uint32_t bit)
{
    trees_node_t *best = nullptr;
    // The bits that "|" and "^" constants on the way set: the value fits a
    // narrow operand only when they do too (x | 0x100 is no byte).
    uint64_t setBits = 0;
    for (;;) {
        while (tp && tp->t_op != CONV) {
            const uint32_t a = lexArity(tp->t_op);
            if (!(dopetab[tp->t_op] & bit))
                return best;
            if (a == UNARY || (a == BINARY && tp->t_right && tp->t_right->t_op == CONST)) {
                if (bit == DOP_ZEXTFIT && (tp->t_op == OR || tp->t_op == XOR))
                    setBits |= static_cast<uint64_t>(tp->t_right->t_val);
                // A signed quotient by a negative constant is negative: no
                // narrow unsigned value (5 / -1 is -5, not 0xFB). The 8-byte
                // constants hold their sign in full.
                if (bit == DOP_ZEXTFIT && tp->t_op == DIV && isSigned(tp->t_type) &&
                    (nodeSize(tp->t_right) > 4 ? tp->t_right->t_val < 0 : !nodeKnownNonNegative(tp->t_right)))
                    return best;
                tp = tp->t_left;
            } else {
                return best;
            }
        }
        if (!tp)
            return best;
        trees_node_t *o = tp->t_left;
        const uint32_t os = o ? nodeSize(o) : 0;
        if (!o || os == 0 || os >= nodeSize(tp) || (isptr(o) && os < romPtrSize()) ||
            typeArithClass(tp->t_type) == ARITH_FLOAT || !isUnsigned(o->t_type) ||
            (os < 8 && (setBits >> (8 * os)) != 0))
            return best;
        best = o;
        tp = o;
    }
}

} // namespace

trees_node_t *nodeNarrowSourceZ(trees_node_t *tp)
{
    return narrowSource(tp, DOP_ZEXTFIT);
}

trees_node_t *nodeNarrowSourceT(trees_node_t *tp)
{
    return narrowSource(tp, DOP_TRUNCOK);
}

uint32_t nodeByteValueClass(trees_node_t *tp)
{
    if (!tp || nodeSize(tp) <= 1)
        return 0;
    switch (tp->t_op) {
    case SHR:
        if (tp->t_right && tp->t_right->t_op == CONST && tp->t_right->t_val >= int64_t(8 * nodeSize(tp) - 8))
            return typeArithClass(tp->t_type);
        return 0;
    case AND: {
        const uint32_t a = nodeByteValueClass(tp->t_left), b = nodeByteValueClass(tp->t_right);
        if (a == 2 || b == 2)
            return 2;
        // A widened signed byte masked by a wider value is no byte.
        return a == b ? a : 0;
    }
    case OR: {
        const uint32_t a = nodeByteValueClass(tp->t_left);
        return a == nodeByteValueClass(tp->t_right) ? a : 0;
    }
    case CONV: {
        trees_node_t *o = tp->t_left;
        const uint32_t s = o ? nodeSize(o) : 0;
        if (s == 0)
            return 0;
        if (s == 1) {
            const uint32_t c = typeArithClass(o->t_type);
            return c == ARITH_BIT ? 2 : c;
        }
        return nodeByteValueClass(o);
    }
    case CONST:
        if (tp->t_val >= 0 && tp->t_val < 256)
            return 2;
        if (isSigned(tp->t_type) && tp->t_val >= -128 && tp->t_val < 0)
            return 1;
        return 0;
    default:
        return 0;
    }
}

bool nodeCanNarrowAccess(trees_node_t *tp, uint32_t n)
{
    while (tp && tp->t_op == SEQ)
        tp = tp->t_right;
    if (!tp)
        return false;
    switch (tp->t_op) {
    case ANDAND:
    case OROR:
    case SIZEOF:
    case SIZEOFT:
    case CONST:
        return true;
    default:
        break;
    }
    sym_type_t *t = typeUnqual(tp->t_type);
    while (t && t->t_item == T_ARRAY)
        t = typeUnqual(t->t_sub);
    if (n < 1 || !t || n > typeSize(t))
        return false;
    switch (tp->t_op) {
    case CALL:
        return nodeSize(tp) == n;
    case ADDROF:
    case STAR:
    case BITFIELD:
    case ID:
        return true;
    default:
        return false;
    }
}

bool nodeRefersToSym(trees_node_t *tp, void *arg)
{
    auto *sym = static_cast<sym_symbol_t *>(arg);
    if (tp->t_op != ID || !tp->t_sym)
        return false;
    if (tp->t_sym == sym)
        return true;
    sym_symbol_t *s = tp->t_sym;
    return isAreaSym(sym) && s->s_owner == sym->s_owner && s != sym && s->s_offset >= 0 &&
           s->s_offset < int64_t(symSize(sym)) && (s->s_flags & S_PARAMINMEM);
}

trees_node_t *nodeStripSameConv(trees_node_t *tp)
{
    trees_node_t *inner = stripConv(tp);
    if (inner && inner != tp && inner->t_op == ID && nodeSize(inner) == nodeSize(tp) &&
        typeArithClass(inner->t_type) == typeArithClass(tp->t_type))
        return inner;
    return tp;
}

void nodeWarnVoidArith(trees_node_t *tp)
{
    switch (tp->t_op) {
    case NOT: case AND: case MUL: case PLUS: case POSTINC: case MINUS: case POSTDEC: case NEG: case DIV:
    case SHL: case ASMOD: case ASAND: case ASMUL: case ASPLUS: case ASMINUS: case ASDIV: case ASSHL:
    case ASSHR: case ASXOR: case ASOR: case SHR: case XOR: case OR: case COMPL:
        break;
    default:
        return;
    }
    if (lex_state.libsource || (tp->t_flag & NODE_VAARG) || !isptr(tp))
        return;
    if (tp->t_left && tp->t_left->t_op == STAR && (tp->t_left->t_flag & NODE_VAARG))
        return;
    sym_type_t *pointee = typeUnqual(typeUnqual(tp->t_type)->t_sub);
    if (pointee && pointee->t_item == T_BASIC && pointee->t_arith == ARITH_NONE)
        alert_once(1496);
}

void nodeTagInitCalls(trees_node_t *tp)
{
    // Only flags are set: the nodes the walker would reach, in any order
    // (the sub_call walk after it checks them).
    while (tp) {
        if (tp->t_op == INIT && tp->t_right && tp->t_right->t_op == CALL)
            tp->t_right->t_flag |= NODE_CALLINIT;
        for (uint32_t i = 0; tp->t_args && i < vec_size(tp->t_args); i++)
            nodeTagInitCalls(static_cast<trees_node_t *>(vec_elementAt(tp->t_args, i)));
        if (isBinary(tp))
            nodeTagInitCalls(tp->t_right);
        tp = isLeaf(tp) ? nullptr : tp->t_left;
    }
}

int argAssignCompare(const void *pa, const void *pb)
{
    auto *a = *static_cast<trees_node_t *const *>(pa);
    auto *b = *static_cast<trees_node_t *const *>(pb);
    const bool ra = a->t_left && a->t_left->t_op == REG, rb = b->t_left && b->t_left->t_op == REG;
    if (ra != rb)
        return ra ? 1 : -1;
    if (!ra)
        return a->t_serial < b->t_serial ? -1 : a->t_serial > b->t_serial;
    const bool ca = nodeFindCall(a->t_right) != nullptr, cb = nodeFindCall(b->t_right) != nullptr;
    if (ca != cb)
        return ca ? 1 : -1;
    return a->t_left->t_val < b->t_left->t_val ? -1 : a->t_left->t_val > b->t_left->t_val;
}

int termCompare(const void *pa, const void *pb)
{
    auto *a = *static_cast<const trees_term_t *const *>(pa);
    auto *b = *static_cast<const trees_term_t *const *>(pb);
    const bool pa1 = isptr(a->node), pb1 = isptr(b->node);
    if (pa1 != pb1)
        return pa1 ? -1 : 1;
    const bool ka = nodeIsConstExpr(a->node), kb = nodeIsConstExpr(b->node);
    if (ka != kb)
        return ka ? 1 : -1;
    if (a->coef != b->coef)
        return a->coef > b->coef ? -1 : 1;
    return a->seq < b->seq ? -1 : a->seq > b->seq;
}
