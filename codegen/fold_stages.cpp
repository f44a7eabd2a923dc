// The folding step applied to every node in every simplifier pass: the
// stages that run before the per-operator rules, in their fixed order, the
// dispatch to the rule groups, and the pointer-size fix-up of the result.
// The order matters: the first stage that rewrites a node decides, so the
// list below must not be merged or reordered.
#include "alert.h"
#include "cg_settings.h"
#include "cg_target.h"
#include "fold.h"
#include "qvdebug.h"
#include "sym.h"
#include "trees.h"
#include "trees_call.h"
#include "trees_fold.h"
#include "trees_walk.h"

namespace {

// s_flags bit of a symbol used as a pointer offset.
constexpr uint64_t S_OFFSETUSE = 0x20;

uint32_t classOf(trees_node_t *tp)
{
    return tp && tp->t_type ? typeArithClass(tp->t_type) : ARITH_NONE;
}

bool isFloating(trees_node_t *tp)
{
    return classOf(tp) == ARITH_FLOAT;
}

bool isShift(uint32_t op)
{
    return op == SHL || op == SHR || op == ASSHL || op == ASSHR;
}

bool hasOperands(trees_node_t *tp, uint32_t arity)
{
    return tp->t_left && (arity != BINARY || tp->t_right);
}

// nodeConvertTo with a type and pointer-graph node that outlive the node
// they were read from.
trees_node_t *convertToType(trees_node_t *tp, sym_type_t *type, sym_point_t *point, uint32_t level)
{
    trees_node_t *tn = nodeNewType(type);
    tn->t_point = point;
    tn->t_ptlevel = level;
    trees_node_t *r = nodeConvertTo(tp, tn);
    nodeFree(tn);
    return r;
}

// A CONV that is always kept: nodeConvertTo would fold a narrowing and a
// widening of the same class into nothing.
trees_node_t *explicitConv(trees_node_t *tp, sym_type_t *type)
{
    return buildtree(CONV, tp, nodeNewType(type));
}

// The type an operation narrowed to the narrow source a is done in: a's
// own, but a byte for a bool, whose conversion is a truth and no truncation.
sym_type_t *narrowType(trees_node_t *a)
{
    sym_type_t *t = typeUnqual(a->t_type) ? typeUnqual(a->t_type) : a->t_type;
    return isBoolType(t) ? type_uchar : t;
}

// Narrows x to the type of its narrow source a: integer conversions that
// keep at least a's bytes go first, since the truncation undoes them.
trees_node_t *narrowTo(trees_node_t *x, trees_node_t *a)
{
    const uint32_t n = nodeSize(a);
    while (x->t_op == CONV && x->t_left && typeIsIntegral(x->t_type) && typeIsIntegral(x->t_left->t_type) &&
           nodeSize(x->t_left) >= n)
        x = nodeDropConv(x);
    return convertToType(x, narrowType(a), a->t_point, a->t_ptlevel);
}

bool isFunctionPointer(sym_type_t *t)
{
    sym_type_t *u = typeUnqual(t);
    if (!u || u->t_item != T_PTR)
        return false;
    sym_type_t *sub = typeUnqual(u->t_sub);
    return (u->t_flags & TF_FTNPTR) || (sub && sub->t_item == T_FTN);
}

// Stage 1: "*U" of a non-zero constant address becomes an absolute object.
trees_node_t *stageConstAddress(trees_node_t *tp)
{
    if (tp->t_op != STAR || !tp->t_left)
        return nullptr;
    // The address may still carry its cast to the pointer type.
    trees_node_t *addr = tp->t_left, *c = addr;
    while (c && c->t_op == CONV)
        c = c->t_left;
    if (!c || c->t_op != CONST || c->t_val == 0 || !ptrIsDataOnly(addr))
        return nullptr;
    sym_symbol_t *s = symNewFake(); // one per fold: equal addresses are not shared
    s->s_flags |= ABSADDR;
    s->s_addr = static_cast<uint64_t>(c->t_val);
    s->s_storage = STOR_STATIC;
    s->s_type = tp->t_type;
    symDeclare(s);
    applyCodeTarget(s, addr);
    tp->t_op = ID;
    tp->t_sym = s;
    tp->t_left = nullptr;
    nodeFreeTree(addr);
    treeChangeNote();
    return tp;
}

// Stage 8: a ";" operand moves out so that its side effects come first.
trees_node_t *stageHoistSequence(trees_node_t *tp, uint32_t arity)
{
    const uint32_t op = tp->t_op, dope = dopetab[op];
    const bool statement = (dope & DOP_STMT) == DOP_STMT && op != CALL;
    if ((arity == UNARY || arity == BINARY) && op != SEQ && op != COLON && op != ARGSEQ && op != COMMA &&
        !statement && tp->t_left && tp->t_left->t_op == SEQ) {
        trees_node_t *s = tp->t_left, *a = s->t_left;
        tp->t_left = s->t_right;
        nodeDrop(s);
        treeChangeNote();
        return buildtree(SEQ, a, tp);
    }
    if (arity == BINARY && !(dope & DOP_SEQ) && op != COLON && op != COMMA && tp->t_right &&
        tp->t_right->t_op == SEQ) {
        trees_node_t *s = tp->t_right, *a = s->t_left;
        tp->t_right = s->t_right;
        nodeDrop(s);
        treeChangeNote();
        return buildtree(SEQ, a, tp);
    }
    return nullptr;
}

// Stage 10: counts that no value of the node survives.
trees_node_t *stageShiftRange(trees_node_t *tp)
{
    trees_node_t *c = tp->t_right;
    if (!isShift(tp->t_op) || !c || c->t_op != CONST)
        return nullptr;
    const int64_t count = c->t_val;
    const uint32_t size = nodeSize(tp);
    if (count >= 0 && (size <= 1 || count < int64_t(8) * size))
        return nullptr;
    trees_node_t *l = tp->t_left;
    // A narrowed wide shift whose count is known only now: the wide shift
    // was defined and left none of the low bits.
    if (tp->t_op == SHL && (tp->t_flag & NODE_NARROWEDSHL) && count > 0) {
        trees_node_t *zero = nodeNewTypedConst(0, tp->t_type);
        treeChangeNote();
        if (nodeSideEffects(l) == 0) {
            nodeFreeTree(tp);
            return zero;
        }
        // The operand's effects stay, its value does not.
        nodeFreeTree(c);
        tp->t_right = zero;
        tp->t_op = SEQ;
        return tp;
    }
    alert_once(753, static_cast<long>(count));
    nodeFreeTree(c);
    nodeDrop(tp);
    treeChangeNote();
    return l;
}

// The bytes of an unsigned variable from byte k up, read in place; null
// where no type has that size.
trees_node_t *upperBytes(trees_node_t *id, trees_node_t *k)
{
    sym_type_t *narrow = typeFindBasic(nodeSize(id) - static_cast<uint32_t>(k->t_val), ARITH_UNSIGNED);
    return narrow ? nodeBytesAt(id, k, narrow) : nullptr;
}

// Stage 11: a right shift by whole bytes of an unsigned variable reads the
// upper bytes.
trees_node_t *stageByteExtract(trees_node_t *tp)
{
    if ((tp->t_op != SHR && tp->t_op != ASSHR) || !foldOptimising())
        return nullptr;
    trees_node_t *id = tp->t_left, *c = tp->t_right;
    if (!id || id->t_op != ID || classOf(id) != ARITH_UNSIGNED || !c || c->t_op != CONST || c->t_val <= 0 ||
        c->t_val % 8)
        return nullptr;
    const uint32_t size = nodeSize(id);
    const int64_t k = c->t_val / 8;
    if (k >= int64_t(size))
        return nullptr;
    if (!typeFindBasic(size - static_cast<uint32_t>(k), ARITH_UNSIGNED))
        return nullptr;
    trees_node_t *dest = tp->t_op == ASSHR ? nodeCopyTree(id) : nullptr;
    sym_type_t *type = tp->t_type;
    c->t_val = k;
    trees_node_t *r = explicitConv(upperBytes(id, c), type);
    if (dest)
        r = buildtree(ASSIGN, dest, r);
    nodeDrop(tp);
    treeChangeNote();
    return r;
}

// Stage 11 also: the bytes that stage reads in place, of a variable whose
// value is known once the written state of the data is, are those bytes of
// the value (stage 11 took them before that was known).
trees_node_t *stageKnownBytes(trees_node_t *tp)
{
    if (tp->t_op != STAR || !knownValues || !tp->t_left || !foldOptimising())
        return nullptr;
    trees_node_t *addr = tp->t_left, *k = nullptr;
    if (addr->t_op == PLUS) {
        k = addr->t_right;
        addr = addr->t_left;
    }
    if (!addr || addr->t_op != ADDROF || !addr->t_left || addr->t_left->t_op != ID || (k && k->t_op != CONST))
        return nullptr;
    trees_node_t *id = addr->t_left;
    const auto integer = [](trees_node_t *n) {
        const uint32_t c = classOf(n);
        return (c == ARITH_UNSIGNED || c == ARITH_SIGNED) && !isptr(n);
    };
    const uint32_t size = nodeSize(id), n = nodeSize(tp);
    const int64_t at = k ? k->t_val : 0;
    if (!integer(id) || !integer(tp) || size == 0 || size > 8 || n == 0 || at < 0 || at + int64_t(n) > int64_t(size))
        return nullptr;
    trees_node_t *v = nodeSubstituteKnown(nodeCopyTree(id));
    const bool known = v && v->t_op == CONST;
    const uint64_t value = known ? static_cast<uint64_t>(v->t_val) : 0;
    nodeFreeTree(v);
    if (!known)
        return nullptr;
    treeChangeNote();
    return nodeReplaceByConst(tp, at >= 8 ? 0 : static_cast<int64_t>(value >> (8 * at)));
}

// Stage 13: an operation on two widened operands of one class is done in
// the wider of their types and widened afterwards.
trees_node_t *stageNarrowZextOperands(trees_node_t *tp, uint32_t arity)
{
    const uint32_t op = tp->t_op;
    if (!(dopetab[op] & DOP_ZEXTFIT) || !tp->t_left || tp->t_left->t_op != CONV)
        return nullptr;
    const bool single = arity == UNARY || isShift(op);
    trees_node_t *lc = tp->t_left, *oc = single ? lc : tp->t_right;
    if (!oc || oc->t_op != CONV || !lc->t_left || !oc->t_left)
        return nullptr;
    trees_node_t *li = lc->t_left, *oi = oc->t_left;
    const uint32_t size = nodeSize(tp), ls = nodeSize(li), os = nodeSize(oi);
    if (!ls || !os || isFloating(tp) || classOf(li) != classOf(oi) || (single && isFloating(li)) || isptr(li) ||
        ls >= size || os >= size || li->t_op == NEG)
        return nullptr;
    // A signed quotient may not fit the narrow type (-128 / -1).
    if (op == DIV && classOf(li) == ARITH_SIGNED)
        return nullptr;
    // A sign extension read as unsigned is a large number: its remainder
    // and its logical shift are not those of the narrow signed value
    // ((unsigned)(signed char)-51 >> 2 is 0x3FF3, not 0xFFF3).
    if ((op == MOD || op == SHR) && classOf(li) == ARITH_SIGNED && classOf(tp) != ARITH_SIGNED)
        return nullptr;
    // A shift done narrow keeps its value only for a known count inside the
    // narrow type: (long)(int)x >> 17 is the sign, not x.
    if (isShift(op) && arity == BINARY &&
        (!tp->t_right || tp->t_right->t_op != CONST || tp->t_right->t_val < 0 ||
         tp->t_right->t_val >= int64_t(8) * ls))
        return nullptr;
    sym_type_t *type = tp->t_type;
    sym_point_t *point = tp->t_point;
    const uint32_t level = tp->t_ptlevel;
    trees_node_t *wide = os > ls ? oi : li;
    trees_node_t *newLeft = nodeDropConv(lc), *newRight = nullptr;
    if (!single) {
        trees_node_t *ri = nodeDropConv(oc);
        if (wide == li)
            newRight = nodeConvertTo(ri, li);
        else {
            newRight = ri;
            newLeft = nodeConvertTo(li, ri);
        }
    } else if (arity == BINARY) {
        newRight = tp->t_right; // a shift count stays as it is
    }
    nodeDrop(tp);
    treeChangeNote();
    return convertToType(buildtree(op, newLeft, newRight), type, point, level);
}

// Stage 14: "=/" and "=%" by a widened divisor divide in the node's type.
trees_node_t *stageDivAssignDivisor(trees_node_t *tp)
{
    if (tp->t_op != ASDIV && tp->t_op != ASMOD)
        return nullptr;
    trees_node_t *rc = tp->t_right;
    if (!rc || rc->t_op != CONV || !rc->t_left)
        return nullptr;
    trees_node_t *x = rc->t_left;
    if (nodeSize(x) > nodeSize(tp) || nodeSize(tp) >= nodeSize(rc) || classOf(x) != classOf(tp))
        return nullptr;
    tp->t_right = nodeConvertTo(nodeDropConv(rc), tp);
    treeChangeNote();
    return tp;
}

// Stage 15: two shifts by constants in the same direction become one.
void stageShiftOfShift(trees_node_t *tp)
{
    const uint32_t op = tp->t_op;
    // The compound forms are left alone: the inner assignment would be lost.
    if ((op != SHL && op != SHR) || !foldSpeedOrSpace())
        return;
    trees_node_t *in = tp->t_left, *c = tp->t_right;
    if (!in || in->t_op != op || !c || c->t_op != CONST || !in->t_right || in->t_right->t_op != CONST)
        return;
    if (op != SHL && classOf(tp) != classOf(in))
        return;
    const int64_t sum = c->t_val + in->t_right->t_val;
    if (c->t_val < 0 || in->t_right->t_val < 0 || sum >= int64_t(8) * nodeSize(tp))
        return;
    c->t_val = sum;
    tp->t_left = in->t_left;
    nodeFree(in->t_right);
    nodeDrop(in);
    treeChangeNote();
}

// Stage 16: "&" with an operand narrower than the node is done narrow.
trees_node_t *stageNarrowAnd(trees_node_t *tp)
{
    if (tp->t_op != AND || !tp->t_left || !tp->t_right)
        return nullptr;
    sym_type_t *type = tp->t_type;
    sym_point_t *point = tp->t_point;
    const uint32_t level = tp->t_ptlevel;
    trees_node_t *a = nodeNarrowSourceZ(tp->t_left);
    if (a && nodeSize(a)) {
        // a lies inside the left operand: a copy of it outlives the narrowing
        trees_node_t *copy = nodeNewType(narrowType(a));
        copy->t_point = a->t_point;
        copy->t_ptlevel = a->t_ptlevel;
        tp->t_left = narrowTo(tp->t_left, copy);
        tp->t_right = narrowTo(tp->t_right, copy);
        tp->t_type = copy->t_type;
        nodeFree(copy);
        treeChangeNote();
        return convertToType(tp, type, point, level);
    }
    trees_node_t *c = tp->t_right;
    if (c->t_op != CONST)
        return nullptr;
    trees_node_t *b = nodeNarrowSourceT(tp->t_left);
    if (!b || !nodeSize(b) || nodeSize(b) >= nodeSize(tp) || !relopConstInRange(b, c, AND))
        return nullptr;
    trees_node_t *copy = nodeNewType(narrowType(b));
    copy->t_point = b->t_point;
    copy->t_ptlevel = b->t_ptlevel;
    trees_node_t *l = narrowTo(tp->t_left, copy);
    trees_node_t *r = narrowTo(c, copy);
    nodeFree(copy);
    nodeDrop(tp);
    treeChangeNote();
    return convertToType(buildtree(AND, l, r), type, point, level);
}

// Stage 17: a mask that keeps only bits inside the narrowed type lets the
// shift itself be done narrow.
trees_node_t *stageAndOfNarrowedShift(trees_node_t *tp)
{
    if (tp->t_op != AND || !foldOptimising())
        return nullptr;
    trees_node_t *m = tp->t_right, *conv = tp->t_left;
    if (!m || m->t_op != CONST || !conv || conv->t_op != CONV || !conv->t_left)
        return nullptr;
    trees_node_t *sh = conv->t_left;
    if (sh->t_op != SHR || !sh->t_right || sh->t_right->t_op != CONST || nodeSize(tp) >= nodeSize(sh))
        return nullptr;
    int64_t s = sh->t_right->t_val;
    const uint32_t bits = 8 * nodeSize(tp);
    // A count of a byte or more on an unsigned variable: its upper bytes
    // are read and shifted by what is left.
    trees_node_t *x = sh->t_left;
    const bool upper = s >= 8 && x && x->t_op == ID && classOf(x) == ARITH_UNSIGNED &&
                       s / 8 < int64_t(nodeSize(x)) && typeFindBasic(nodeSize(x) - uint32_t(s / 8), ARITH_UNSIGNED);
    if (upper)
        s %= 8;
    if (s < 0 || s >= int64_t(bits))
        return nullptr;
    const uint64_t mv = static_cast<uint64_t>(m->t_val);
    if (static_cast<int64_t>(mv) < 0 || (bits - s < 64 && mv >= (uint64_t(1) << (bits - s))))
        return nullptr;
    trees_node_t *count = sh->t_right, *typeNode = conv->t_right;
    if (upper) {
        trees_node_t *k = nodeNewTypedConst(count->t_val / 8, typeUnqual(count->t_type));
        count->t_val = s;
        x = upperBytes(x, k);
    }
    nodeDrop(sh);
    nodeDrop(conv);
    // The mask drops the bits a shift moves in: a logical shift, which
    // needs no copy of the sign, does as well as an arithmetic one.
    sym_type_t *type = typeNode->t_type;
    sym_type_t *u = classOf(typeNode) == ARITH_SIGNED ? typeFindBasic(nodeSize(tp), ARITH_UNSIGNED) : nullptr;
    if (u) {
        typeNode->t_type = u;
        tp->t_left = explicitConv(buildtree(SHR, buildtree(CONV, x, typeNode), count), type);
    } else {
        tp->t_left = buildtree(SHR, buildtree(CONV, x, typeNode), count);
    }
    treeChangeNote();
    return tp;
}

// Stage 18: operators whose result fits the narrow unsigned operands.
trees_node_t *stageNarrowZextSecond(trees_node_t *tp, uint32_t arity)
{
    const uint32_t op = tp->t_op;
    if (!(dopetab[op] & DOP_ZEXTFIT) || op == OR || isFloating(tp) || !foldOptimising() || !tp->t_left)
        return nullptr;
    trees_node_t *a = nodeNarrowSourceZ(tp->t_left);
    // Only a real narrowing: the same size again would rebuild the node every pass.
    if (!a || !nodeSize(a) || nodeSize(a) >= nodeSize(tp))
        return nullptr;
    const bool binary = arity == BINARY;
    if (binary) {
        trees_node_t *r = tp->t_right;
        if (!r)
            return nullptr;
        // A shift count must also stay inside the narrow type.
        if (isShift(op) && (r->t_op != CONST || r->t_val < 0 || r->t_val >= int64_t(8) * nodeSize(a)))
            return nullptr;
        bool ok = r->t_op == CONST && nodeConstFits(r, a);
        if (!ok) {
            trees_node_t *b = nodeNarrowSourceZ(r);
            ok = b && nodeSize(b) <= nodeSize(a) && classOf(b) == classOf(a);
        }
        if (!ok)
            return nullptr;
    }
    sym_type_t *type = tp->t_type;
    sym_point_t *point = tp->t_point;
    const uint32_t level = tp->t_ptlevel;
    trees_node_t *copy = nodeNewType(narrowType(a));
    copy->t_point = a->t_point;
    copy->t_ptlevel = a->t_ptlevel;
    if (binary && !isShift(op))
        tp->t_right = narrowTo(tp->t_right, copy);
    tp->t_left = narrowTo(tp->t_left, copy);
    tp->t_type = copy->t_type;
    nodeFree(copy);
    treeChangeNote();
    return convertToType(tp, type, point, level);
}

// Constants and the operators over them, nothing else.
bool onlyNumbers(const trees_node_t *tp)
{
    if (!tp)
        return false;
    if (tp->t_op == CONST)
        return true;
    if (tp->t_op != NEG && tp->t_op != PLUS && tp->t_op != MINUS && tp->t_op != MUL)
        return false;
    return onlyNumbers(tp->t_left) && (tp->t_op == NEG || onlyNumbers(tp->t_right));
}

// Such a tree at the widest signed integer size, its values kept.
void widenNumbers(trees_node_t *tp)
{
    tp->t_type = type_long;
    tp->t_point = nullptr;
    if (tp->t_op == CONST)
        return;
    widenNumbers(tp->t_left);
    if (tp->t_op != NEG)
        widenNumbers(tp->t_right);
}

// Stage 20: sums in canonical order, in the node's type.
trees_node_t *stageLinearCanon(trees_node_t *tp)
{
    if ((tp->t_op != PLUS && tp->t_op != MINUS) || !foldAtLevel1() || !tp->t_left || !tp->t_right)
        return tp;
    sym_type_t *type = tp->t_type;
    // A distance of two addresses is canonical only where the addresses
    // cancel, leaving a number, which is folded wide: at the pointers' size
    // a negative distance would widen to a large positive one. Otherwise
    // its conversion to an integer widens each address first.
    if (nodeIsPtrDistance(tp)) {
        trees_node_t *r = nodeLinearCanon(nodeCopyTree(tp));
        if (!onlyNumbers(r)) {
            nodeFreeTree(r);
            return tp;
        }
        nodeFreeTree(tp);
        widenNumbers(r);
        r = nodeQuickFoldTree(r);
        r->t_type = typeForPoint(type, r->t_point);
        return r;
    }
    trees_node_t *r = nodeLinearCanon(tp);
    r->t_type = typeForPoint(type, r->t_point);
    return r;
}

// Stage 21: an offset added to a pointer needs no more bytes than the
// objects the pointer can reach.
void stagePointerOffset(trees_node_t *tp)
{
    const uint32_t op = tp->t_op;
    if (op != PLUS && op != MINUS && op != ASPLUS && op != ASMINUS)
        return;
    trees_node_t *p = tp->t_left, *r = tp->t_right;
    if (!p || !r || !isptr(p) || isptr(r))
        return;
    sym_type_t *offset;
    if (r->t_op == CALL) {
        offset = typeFindBasic(nodeSize(p), ARITH_SIGNED);
    } else if (r->t_op == CONST && nodeSize(r) == nodeSize(p)) {
        return;
    } else {
        uint32_t cls = classOf(r);
        if (r->t_op == ID && r->t_sym)
            r->t_sym->s_flags |= S_OFFSETUSE;
        else if (r->t_op == CONST)
            cls = ARITH_SIGNED;
        offset = ptrDiffType(p, cls);
    }
    if (!offset || typeSize(offset) >= nodeSize(r))
        return;
    tp->t_right = convertToType(r, offset, nullptr, 0);
    treeChangeNote();
}

bool isBitForm(uint32_t op)
{
    return op == COMPL || op == XOR || op == AND || op == OR;
}

bool isLogicalCase(uint32_t op)
{
    switch (op) {
    case NOT: case NE: case EQ: case LT: case LE: case GT: case GE: case ANDAND: case OROR: case QUEST:
    case SEQ: case ARGSEQ: case CBRANCH: case JUMP:
        return true;
    default:
        return false;
    }
}

// Stage 22.
trees_node_t *dispatch(trees_node_t *tp)
{
    const uint32_t op = tp->t_op;
    if (isLogicalCase(op))
        return foldLogicalCase(tp);
    if (isBitForm(op)) {
        // The forms on bits are logical operators; the others are arithmetic.
        trees_node_t *r = foldLogicalCase(tp);
        if (r != tp || tp->t_op != op)
            return r;
    }
    return foldArithCase(tp);
}

// Stage 23: once pointer sizes are fixed, a pointer result and its point
// must agree on the size.
void fixPointerSize(trees_node_t *r)
{
    if (!pointerSizesFixed || !pointGraphCompleted || !r->t_point || r->t_op == TYPE || r->t_op == CONV ||
        !isptr(r) || isFunctionPointer(r->t_type) || (r->t_op == CONST && r->t_val == 0))
        return;
    sym_point_t *pt = r->t_point;
    const uint32_t size = nodeSize(r);
    if (pointSize(pt) != size) {
        const uint64_t range = size >= 4 ? 0xffffffffull : sizeMask(size);
        const uint32_t want = static_cast<uint32_t>(range);
        if (size > pointSize(pt) || want < pt->p_size) {
            pt->p_size = want;
            foldPointResizes++;
        }
        pointSize(pt);
    }
    DB_ASSERT(nodeSize(r) == pointSize(pt));
}

// Stages 22 and 23; "." and ID come back from their cases without the fix-up.
trees_node_t *finish(trees_node_t *tp)
{
    const uint32_t op = tp->t_op;
    trees_node_t *r = dispatch(tp);
    if (op != ID && op != MEMBER)
        fixPointerSize(r);
    return r;
}

} // namespace

trees_node_t *nodeFold(void *, trees_node_t *tp, bool, bool, bool)
{
    DB_ASSERT(tp && (tp->t_flag & NODEINUSE));
    if (!tp)
        return tp;
    if (trees_node_t *r = stageConstAddress(tp)) // 1
        return r;
    if ((tp->t_op == PLUS || tp->t_op == MINUS) && tp->t_left && tp->t_right && nodeIsZero(tp->t_right)) { // 2
        trees_node_t *l = tp->t_left;
        // The value keeps the sum's type: (unsigned)(i % 3) - 0u, whose
        // operand the front end left signed, still compares unsigned.
        if (tp->t_type && l->t_type &&
            (typeArithClass(l->t_type) != typeArithClass(tp->t_type) || nodeSize(l) != nodeSize(tp))) {
            l = buildtree(CONV, l, nodeNewType(tp->t_type));
            l->t_point = tp->t_point;
        }
        nodeFreeTree(tp->t_right);
        nodeDrop(tp);
        treeChangeNote();
        return l;
    }
    if (pointGraphCompleted) // 3
        nodeWarnVoidArith(tp);
    trees_node_t *bare = tp;
    while (bare && bare->t_op == CONV)
        bare = bare->t_left;
    if (bare && ((dopetab[bare->t_op] & DOPTYPE_CONST) || local_isConstAddr(bare))) { // 4
        // A leaf is the whole walk: folded at once, without one.
        const uint32_t a = lexArity(tp->t_op);
        if ((a == NULLARY || a == RESW) && !tp->t_args) {
            if (trees_node_t *r = nodeQuickFold(nullptr, tp, false, false, true))
                tp = r;
        } else {
            tp = nodeWalk(266, nullptr, tp, nodeQuickFold, false, false, true);
        }
    }
    const uint32_t arity = lexArity(tp->t_op); // 5
    DB_ASSERT(arity != RESW);
    if (tp->t_op == PLUS && tp->t_left && tp->t_left->t_op == COMPL && tp->t_right && tp->t_right->t_op == CONST &&
        tp->t_right->t_val == 1) { // 6
        trees_node_t *l = tp->t_left;
        nodeFree(tp->t_right);
        nodeDrop(tp);
        l->t_op = NEG;
        treeChangeNote();
        return l;
    }
    tp->t_state = 0; // 7
    if (arity == NULLARY || arity == RESW || !hasOperands(tp, arity))
        return finish(tp);
    if (trees_node_t *r = stageHoistSequence(tp, arity)) // 8
        return r;
    if (dopetab[tp->t_op] & DOP_COMMUTE) // 9
        tp = nodeReassociate(tp);
    if (trees_node_t *r = stageShiftRange(tp)) // 10
        return r;
    if (trees_node_t *r = stageByteExtract(tp)) // 11
        return r;
    if (trees_node_t *r = stageKnownBytes(tp))
        return r;
    switch (tp->t_op) { // 12
    case ASAND: case ASMUL: case ASPLUS: case ASMINUS: case ASXOR: case ASOR: {
        trees_node_t *f = tp->t_left, *c = tp->t_right;
        if (f->t_op == BITFIELD && !isBoolType(f->t_type) && c->t_op == CONST) {
            const uint64_t mask = nodeValueMask(f);
            if (static_cast<uint64_t>(c->t_val) > mask) {
                c->t_val = static_cast<int64_t>(static_cast<uint64_t>(c->t_val) & mask);
                treeChangeNote();
            }
        }
        break;
    }
    default:
        break;
    }
    if (trees_node_t *r = stageNarrowZextOperands(tp, arity)) // 13
        return r;
    if (trees_node_t *r = stageDivAssignDivisor(tp)) // 14
        return r;
    stageShiftOfShift(tp); // 15
    if (trees_node_t *r = stageNarrowAnd(tp)) // 16
        return r;
    if (trees_node_t *r = stageAndOfNarrowedShift(tp)) // 17
        return r;
    if (trees_node_t *r = stageNarrowZextSecond(tp, arity)) // 18
        tp = r;
    tp = foldCompareStage(tp); // 19
    tp = stageLinearCanon(tp); // 20
    stagePointerOffset(tp);    // 21
    return finish(tp);
}
