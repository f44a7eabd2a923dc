// Lowering of calls and sizeof for instruction selection: each argument
// becomes an assignment to the callee's parameter, a slot of its argument
// area, a register, or a push, collected in a CALLARGS node.
#include <cstring>
#include <utility>
#include <vector>

#include "alert.h"
#include "cg_pass.h"
#include "cg_settings.h"
#include "cg_target.h"
#include "optim_super.h"
#include "ptrflags.h"
#include "qvdebug.h"
#include "sym.h"
#include "trees.h"
#include "trees_call.h"
#include "trees_fold.h"
#include "trees_walk.h"

// Rewrites calls, sizeof and several address, pointer and member operators into forms with
// explicit addresses and stores. sub_call handles one node at a time and returns its replacement,
// so the caller must use the returned node, as the old one may be gone. For a call, lowerCall
// hangs a CALLARGS node under it, splitArgs takes the argument list apart from left to right, and
// nodeAssign turns each value into a store or push. The callee's parcur is the running byte count:
// lowerCall clears it, nodeAssign advances it, and symSetParsize then receives the total.
bool variadic(sym_symbol_t *f)
{
    sym_type_t *ft = typeUnqual(f->s_type);
    // Either mark is enough. The symbol's flag matters on its own, because lowerVaStart sets it on
    // a function whose type may not carry TF_VARARGS.
    return (f->s_flags2 & S2_VARIADIC) || (ft && (ft->t_flags & TF_VARARGS));
}

namespace {

// Flags of the first flag word that decide the prototype message.
constexpr uint64_t PROTO_CHECKED = 0x100000;
constexpr uint64_t PROTO_SOFT = 0x10000;

bool isFloatType(sym_type_t *t)
{
    return t && typeArithClass(t) == ARITH_FLOAT;
}

bool isPtrType(sym_type_t *t)
{
    sym_type_t *u = typeUnqual(t);
    return u && u->t_item == T_PTR;
}

// A conversion that changes nothing the operator can see.
bool uselessConv(trees_node_t *c)
{
    if (!c || c->t_op != CONV || !c->t_left || nodeTruthConv(c))
        return false;
    trees_node_t *e = c->t_left;
    // For two pointers just the qualifiers of the pointed-to types are compared; a differing
    // pointed-to type does not make the conversion count.
    if (isPtrType(c->t_type) && isPtrType(e->t_type)) {
        sym_type_t *a = typeUnqual(c->t_type)->t_sub, *b = typeUnqual(e->t_type)->t_sub;
        return a && b && (a->t_quals == b->t_quals);
    }
    // Signedness is ignored: a 2-byte signed to 2-byte unsigned conversion is useless here, while
    // 2 to 4 bytes is not. Floats are excluded, since their conversion changes the bits, and so is
    // any mix of pointer and integer.
    return !isFloatType(c->t_type) && !isFloatType(e->t_type) && !isPtrType(c->t_type) && !isPtrType(e->t_type) &&
           nodeSize(c) == nodeSize(e);
}

trees_node_t *lowerSizeof(trees_node_t *tp)
{
    trees_node_t *e = tp->t_left;
    // The size of a pointer depends on its targets, so sizeof of a pointer stays in the tree until
    // pointGraphCompleted is set.
    if (!e || (isptr(e) && !pointGraphCompleted))
        return tp;
    const uint32_t n = nodeSize(e);
    if (n == 0)
        alert_once(761);
    trees_node_t *c = nodeNewTypedConst(n, tp->t_type);
    nodeFreeTree(tp);
    return c;
}

trees_node_t *lowerAddrOf(trees_node_t *tp)
{
    trees_node_t *e = tp->t_left;
    if (!e)
        return tp;
    // &*p becomes p, retyped as the address was. Both wrapper nodes are unlinked from their
    // operands before they are freed, so that p survives on its own.
    if (e->t_op == STAR && e->t_left) {
        trees_node_t *in = e->t_left;
        in->t_type = typeForPoint(tp->t_type, in->t_point);
        e->t_left = nullptr;
        nodeFree(e);
        tp->t_left = nullptr;
        nodeFree(tp);
        return in;
    }
    if (e->t_op == ID && e->t_sym) {
        sym_type_t *et = typeUnqual(e->t_sym->s_type);
        if (et && et->t_item == T_FTN)
            e->t_sym->s_flags2 |= S2_ADDRTAKEN;
        // With a non-pointer result type, the address of an ABSADDR symbol is already a number:
        // s_addr 0x20 gives the constant 0x20 in the type of the address node.
        if (!isPtrType(tp->t_type) && (e->t_sym->s_flags & ABSADDR)) {
            trees_node_t *c = nodeNewTypedConst(static_cast<int64_t>(e->t_sym->s_addr), tp->t_type);
            nodeFreeTree(tp);
            return c;
        }
    }
    return tp;
}

// "*U" over "&U" e: a plain access of e where that is the same thing.
trees_node_t *lowerDerefOfAddr(trees_node_t *tp)
{
    trees_node_t *a = tp->t_left, *e = a->t_left;
    if (!e)
        return tp;
    // Lets e stand in for the whole "*&e". It must carry the type and points-to data of the
    // dereference, because the parent asked for that view and not for e's own.
    const auto takeOver = [&]() {
        e->t_type = tp->t_type;
        e->t_point = tp->t_point;
        e->t_ptlevel = tp->t_ptlevel;
        a->t_left = nullptr;
        nodeFree(a);
        tp->t_left = nullptr;
        nodeFree(tp);
        return e;
    };
    sym_type_t *et = typeUnqual(e->t_type);
    // Arrays are peeled down to their element, so an array of structures is treated as structured
    // too.
    while (et && et->t_item == T_ARRAY)
        et = typeUnqual(et->t_sub);
    const bool structured = et && et->t_item == T_STRUCT;
    if (e->t_op == CALL && structured && typeSize(et) == nodeSize(tp))
        return takeOver();
    // These operators yield a structure without being a plain ID or STAR access, so "*&" stays
    // around them instead of becoming a conversion.
    if (structured && (e->t_op == CALL || e->t_op == CALLZAP || e->t_op == SEQ || e->t_op == ARGSEQ ||
                       e->t_op == QUEST || e->t_op == ASSIGN))
        return tp;
    // Any other value has no object to access at a different width, so the dereference turns into
    // a conversion of the value. Both existing nodes are reused: tp becomes the CONV and a its
    // TYPE operand.
    if (e->t_op != ID && e->t_op != STAR) {
        // the address node becomes the type of the conversion
        a->t_op = TYPE;
        a->t_left = nullptr;
        a->t_type = tp->t_type;
        a->t_point = nullptr;
        tp->t_op = CONV;
        tp->t_left = e;
        tp->t_right = a;
        treeChangeNote();
        return tp;
    }
    // An ID or STAR can be accessed directly, provided nodeCanNarrowAccess accepts the width of
    // the dereference; otherwise the pair stays as it is.
    if (nodeCanNarrowAccess(e, nodeSize(tp)))
        return takeOver();
    return tp;
}

sym_type_t *basicOrSame(uint32_t size, uint32_t cls, sym_type_t *fallback)
{
    sym_type_t *t = typeFindBasic(size, cls);
    return t ? t : fallback;
}

trees_node_t *convertTo(trees_node_t *e, sym_type_t *t)
{
    trees_node_t *tn = nodeNewType(t);
    // The type node is on loan for this call and is freed right after it; the result may be a
    // different node from e.
    e = nodeConvertTo(e, tn);
    nodeFree(tn);
    return e;
}

trees_node_t *stripConvs(trees_node_t *tp)
{
    while (tp && tp->t_op == CONV && tp->t_left)
        tp = tp->t_left;
    return tp;
}

trees_node_t *lowerMinus(trees_node_t *tp)
{
    // The bare operands serve for the tests alone. The conversions stay in the tree, and the
    // rewrites below work on tp's own operands.
    trees_node_t *l = stripConvs(tp->t_left), *r = stripConvs(tp->t_right);
    if (!l || !r)
        return tp;
    const bool lp = isptr(l), rp = isptr(r);
    if (pointGraphCompleted && lp && rp && !pointsMayShareTargets(l->t_point, l->t_ptlevel, r->t_point, r->t_ptlevel))
        alert_once(1350);
    if (lp && rp) {
        sym_type_t *t = ptrDiffType(l, ARITH_SIGNED);
        // Two pointers are subtracted at the width their targets require when that is narrower
        // than the node. A 4-byte difference with a 2-byte ptrDiffType is computed in 2 bytes and
        // then converted back, so the parent still sees the former type.
        if (t && typeSize(t) < nodeSize(tp)) {
            sym_type_t *former = tp->t_type;
            tp->t_left = convertTo(tp->t_left, t);
            tp->t_right = convertTo(tp->t_right, t);
            tp->t_type = t;
            tp->t_point = nullptr;
            tp->t_ptlevel = 1;
            if (typeSize(t) < typeSize(former))
                return convertTo(tp, former);
        }
    } else if (isptr(tp->t_left) && !rp && nodeSize(tp->t_right) > nodeSize(tp->t_left)) {
        // Bytes of the integer beyond the pointer's width cannot affect the result. Before the
        // point graph is complete, a 2-byte pointer minus a 4-byte integer has its right side
        // converted to 2 bytes, keeping the integer's arithmetic class.
        if (sym_type_t *t = ptrDiffType(tp->t_left, typeArithClass(tp->t_right->t_type)))
            tp->t_right = convertTo(tp->t_right, t);
    }
    return tp;
}

// s.m as a dereference of the structure's address plus the member offset.
trees_node_t *lowerMember(trees_node_t *tp)
{
    trees_node_t *sn = tp->t_left;
    sym_symbol_t *m = tp->t_sym;
    if (!sn || !m)
        return tp;
    // The member takes on the qualifiers of the structure it is reached through, so a member of a
    // volatile structure is accessed as volatile.
    sym_type_t *mt = typeAddQuals(m->s_type, typeQuals(sn->t_type));
    // Read before sn goes into buildtree, which need not hand back the node shape it was asked
    // for.
    sym_point_t *sp = sn->t_point;
    const uint32_t slevel = sn->t_ptlevel;
    trees_node_t *addr = buildtree(ADDROF, sn, nullptr);
    addr->t_type = typeForPoint(typeDerive(mt, T_PTR), addr->t_point);
    trees_node_t *off = nodeNewTypedConst(m->s_offset, type_ux);
    trees_node_t *sum = buildtree(PLUS, addr, off);
    trees_node_t *d = buildtree(STAR, sum, nullptr);
    d->t_type = tp->t_type;
    if (sp) {
        // The member's own points-to data replaces that of the node, and targets already recorded
        // on tp are merged in so that none are lost.
        d->t_point = pointMember(m, sp, slevel);
        if (tp->t_point && tp->t_point->p_targets && d->t_point)
            pointMergeTargets(d->t_point, tp->t_point->p_targets);
        d->t_ptlevel = 1;
    }
    if (tp->t_right)
        nodeFreeTree(tp->t_right);
    // The left operand now belongs to the new tree, so the links are cleared before tp is freed.
    tp->t_left = tp->t_right = nullptr;
    nodeFree(tp);
    if (!m->s_isbitfield)
        return d;
    trees_node_t *bf = nodeAlloc();
    bf->t_op = BITFIELD;
    bf->t_type = d->t_type;
    bf->t_memb = m;
    bf->t_left = d;
    bf->t_height = d->t_height + 1;
    bf->t_point = d->t_point;
    bf->t_ptlevel = d->t_ptlevel;
    const uint32_t bits = 8 * nodeSize(d);
    // A field that runs past its unit needs a double-width access: offset 6 and width 4 in a
    // 1-byte unit reach bit 10, beyond 8, so d is read as 2 bytes. The BITFIELD node took its type
    // earlier and keeps the declared one.
    if (m->s_bitwidth >= 2 && m->s_bitoffs + m->s_bitwidth > bits)
        if (sym_type_t *wide = typeFindBasic(2 * nodeSize(d), ARITH_UNSIGNED))
            d->t_type = wide;
    return bf;
}

// State of one argument split. Statements found in front of an argument value gather in pre, and
// whoever started the split has to put them back into the tree.
struct lowering_t {
    trees_node_t *call;
    trees_node_t *callargs;
    sym_symbol_t *func;
    std::vector<trees_node_t *> pre;
};

void splitArgs(lowering_t &lw, trees_node_t *e)
{
    if (!e)
        return;
    switch (e->t_op) {
    case COMMA:
    case ARGSEQ:
        // Left goes before right because nodeAssign takes the number of entries already collected
        // as the parameter number.
        splitArgs(lw, e->t_left);
        splitArgs(lw, e->t_right);
        e->t_left = e->t_right = nullptr;
        nodeFree(e);
        return;
    case ARGRV:
    case ARG1:
    case ARG2:
    case ARG3:
    case ARG4:
        splitArgs(lw, e->t_left);
        e->t_left = nullptr;
        nodeFree(e);
        return;
    case SEQ:
        // The left side of a sequence is lifted out, so what reaches nodeAssign is the value alone
        // and not a statement inside a store.
        lw.pre.push_back(e->t_left);
        splitArgs(lw, e->t_right);
        e->t_left = e->t_right = nullptr;
        nodeFree(e);
        return;
    case EMPTY:
        nodeFree(e);
        return;
    default:
        nodeAssign(lw.callargs, lw.func, e);
        return;
    }
}

bool reentrantFunc()
{
    return cg_curfunc && (cg_curfunc->s_flags2 & S2_REENTRANT);
}

// va_start: the address of the first variable argument in the current
// function's argument area, past the declared parameters.
trees_node_t *lowerVaStart(trees_node_t *tp)
{
    TRACEF("found va_start");
    sym_symbol_t *fn = cg_curfunc;
    if (!fn)
        return tp;
    // Set here as well, so that variadic() answers true from now on whatever the function's type
    // says.
    fn->s_flags2 |= S2_VARIADIC;
    const int64_t own = int64_t(fn->s_parsize) - int64_t(fn->s_argextra);
    // In the compiled stack the variable arguments follow the named
    // parameters in the argument area; the callers' arguments widen the
    // area, so its size is no measure of the named ones.
    int64_t k = own;
    // Summing the declared parameters gives the offset of the first variable one: parameters of 2
    // and 4 bytes give k = 6. Without a parameter list the area's own size is used.
    if (fn->s_paramlist && vec_size(fn->s_paramlist)) {
        k = 0;
        for (uint32_t i = 0; i < vec_size(fn->s_paramlist); i++)
            k += typeSize(static_cast<sym_symbol_t *>(vec_elementAt(fn->s_paramlist, i))->s_type);
    }
    // On the software stack the offset counts the other way and replaces the sum above: a 2-byte
    // return value and 6 own bytes give k = 2 - 6 = -4.
    if (fn->s_flags2 & S2_REENTRANT) {
        sym_type_t *ft = typeUnqual(fn->s_type);
        k = int64_t(ft && ft->t_sub ? typeSize(ft->t_sub) : 0) - own;
    }
    trees_node_t *addr = buildtree(ADDROF, nodeNewSym(symArgBase(fn)), nullptr);
    addr->t_flag |= NODE_VAARG;
    trees_node_t *sum = buildtree(PLUS, addr, nodeNewConst(k));
    sum->t_flag |= NODE_VAARG;
    if (isPtrType(tp->t_type))
        sum->t_type = typeForPoint(tp->t_type, sum->t_point);
    nodeFreeTree(tp);
    return sum;
}

bool isArgWrapper(trees_node_t *e)
{
    return e && (e->t_op == ARGRV || e->t_op == ARG1 || e->t_op == ARG2 || e->t_op == ARG3 || e->t_op == ARG4);
}

// va_arg: the argument pointer steps over one argument of the named type
// (down the stack for a reentrant function); the value is its address.
trees_node_t *lowerVaArg(trees_node_t *tp)
{
    TRACEF("found va_arg");
    trees_node_t *list = tp->t_right;
    DB_ASSERT(list && list->t_op == COMMA && list->t_left && list->t_left->t_op == ARGRV);
    if (!list || list->t_op != COMMA || !list->t_left || list->t_left->t_op != ARGRV || !list->t_right)
        return tp;
    // The step below modifies the pointer itself, so conversions around it are looked through to
    // reach the object.
    trees_node_t *r = stripConvs(list->t_left->t_left);
    DB_ASSERT(r && isPtrType(r->t_type));
    if (!r || !isPtrType(r->t_type))
        return tp;
    // The second operand is used for its type and points-to data; it is never evaluated, and it is
    // freed together with the call.
    trees_node_t *what = list->t_right;
    while (isArgWrapper(what) && what->t_left)
        what = what->t_left;
    uint32_t size = typeSize(what->t_type);
    if (isPtrType(what->t_type) && r->t_point) {
        sym_point_t *d = pointDeref(r->t_point, r->t_ptlevel, false);
        // The flag goes on before pointSize is asked, so the step uses the size the pointer has as
        // a variable argument.
        ptrflags_add(d, PF_VARARG);
        size = pointSize(d);
    }
    // The pointer itself walks the argument list: on the software stack
    // it needs every byte of a stack address.
    if (r->t_point && reentrantFunc())
        ptrflags_add(r->t_point, PF_VARARG);
    // r lies inside tp, so it must be copied before the tree is freed.
    trees_node_t *ap = nodeCopyTree(r);
    nodeFreeTree(tp);
    // Both forms yield the argument's address. With size 2, ASMINUS lowers the pointer by 2 and
    // gives the new value, while POSTINC gives the old value and then adds 2.
    trees_node_t *step = buildtree(reentrantFunc() ? ASMINUS : POSTINC, ap, nodeNewTypedConst(size, type_x));
    step->t_flag |= NODE_VAARG;
    return step;
}

// The object and byte offset a store of the argument area writes.
sym_symbol_t *storedParam(trees_node_t *store, uint64_t *offset)
{
    // Recognises the store shapes nodeAssign builds, *(&object + constant), and the simpler
    // *&object and plain object. A push or a store to a register gives null, as does an offset
    // that is not constant.
    trees_node_t *d = store->t_op == ASSIGN ? store->t_left : nullptr;
    *offset = 0;
    if (d && d->t_op == STAR) {
        d = d->t_left;
        if (d && d->t_op == PLUS) {
            if (!d->t_right || d->t_right->t_op != CONST)
                return nullptr;
            *offset = static_cast<uint64_t>(d->t_right->t_val);
            d = d->t_left;
        }
        d = d && d->t_op == ADDROF ? d->t_left : nullptr;
    }
    return d && d->t_op == ID ? d->t_sym : nullptr;
}

// The int a value widens to a long, or null. Widened to either signedness
// of long, the int's sign fills the top bytes.
trees_node_t *widenedInt(trees_node_t *value)
{
    if (!value || value->t_op != CONV || typeSize(value->t_type) != 4 || !typeIsIntegral(value->t_type))
        return nullptr;
    trees_node_t *x = value->t_left;
    // An unsigned int is refused, because widening it fills the top bytes with zeros and not with
    // its sign.
    if (!x || typeSize(x->t_type) != 2 || !typeIsIntegral(x->t_type) ||
        (typeArithClass(x->t_type) & 0xff) != ARITH_SIGNED)
        return nullptr;
    return x;
}

// The stores of a lowered ___lmul call into its a and b (in *sa, *sb).
bool lmulStores(trees_node_t *call, trees_node_t **sa, trees_node_t **sb)
{
    sym_symbol_t *f = call && call->t_op == CALL && call->t_left && call->t_left->t_op == ID ? nodeCallee(call)
                                                                                          : nullptr;
    // A reentrant callee has its arguments pushed, so there are no stores to match.
    if (!f || f != symLookup("___lmul") || (f->s_flags2 & S2_REENTRANT))
        return false;
    trees_node_t *ca = call->t_right;
    if (!ca || ca->t_op != CALLARGS || !ca->t_args || vec_size(ca->t_args) != 2)
        return false;
    // Named parameters, or the argument area at the offsets of a and b.
    sym_symbol_t *a = symParam(f, 0), *b = symParam(f, 1), *area = symArgBase(f);
    *sa = *sb = nullptr;
    // The stores are told apart by destination, not by position, since nodeAssign puts later
    // arguments in front. In the argument area the 4-byte a lies at offset 0 and b at offset 4.
    for (uint32_t i = 0; i < 2; i++) {
        auto *s = static_cast<trees_node_t *>(vec_elementAt(ca->t_args, i));
        uint64_t off;
        sym_symbol_t *p = storedParam(s, &off);
        if (p && ((p == a && off == 0) || (p == area && off == 0)))
            *sa = s;
        else if (p && ((p == b && off == 0) || (p == area && off == 4)))
            *sb = s;
    }
    return *sa && *sb;
}

// The int alone goes into the parameter: its low two bytes.
void storeIntOnly(trees_node_t *store)
{
    // The store's right side must have passed widenedInt. The int is detached before its
    // conversion is freed, and both the store and its destination are retyped so that 2 bytes are
    // written instead of 4.
    trees_node_t *conv = store->t_right, *x = conv->t_left;
    conv->t_left = nullptr;
    nodeFreeTree(conv);
    store->t_right = x;
    store->t_type = x->t_type;
    store->t_left->t_type = x->t_type;
}

// The operands of a product widened from ints: the routine's entries widen
// them, in one place for every call.
void lmulEntryArgs(trees_node_t *call)
{
    trees_node_t *sa, *sb;
    if (!super_lmulEntries || !lmulStores(call, &sa, &sb))
        return;
    // Both answers are taken first, because storeIntOnly removes the conversion that widenedInt
    // looks for.
    const bool wa = widenedInt(sa->t_right) != nullptr, wb = widenedInt(sb->t_right) != nullptr;
    if (!wa && !wb)
        return;
    // Only b widened: the operands change places, a product either way.
    if (!wa) {
        // The destinations move, not the values: a = x, b = (long)i becomes b = x, a = (long)i.
        // Swapping the two names afterwards makes sa the store into a again.
        std::swap(sa->t_left, sb->t_left);
        std::swap(sa->t_point, sb->t_point);
        std::swap(sa->t_ptlevel, sb->t_ptlevel);
        std::swap(sa, sb);
    }
    storeIntOnly(sa);
    if (wa && wb)
        storeIntOnly(sb);
    // The flag must agree with the stores just narrowed, as it says which operands still need
    // their top bytes: both, or a alone.
    call->t_flag |= wa && wb ? NODE_LMULSXAB : NODE_LMULSXA;
}

} // namespace

// Answers as a bit set without changing the tree: 1 for a, 2 for b, 3 for both. An operand already
// narrowed by lmulEntryArgs has lost its conversion and no longer counts.
uint32_t lmulWidenedInts(trees_node_t *call)
{
    trees_node_t *sa, *sb;
    if (!lmulStores(call, &sa, &sb))
        return 0;
    return (widenedInt(sa->t_right) ? 1u : 0u) | (widenedInt(sb->t_right) ? 2u : 0u);
}

namespace {

trees_node_t *lowerCall(trees_node_t *tp)
{
    trees_node_t *l = tp->t_left;
    if (l->t_op == ID && l->t_sym) {
        DB_ASSERT(typeUnqual(l->t_type) && typeUnqual(l->t_type)->t_item == T_FTN);
        l->t_sym->s_flags2 |= S2_CALLED;
        if (l->t_sym->s_flags2 & S2_BUILTIN) {
            const char *name = l->t_sym->s_lexname ? l->t_sym->s_lexname : "";
            if (strcmp(name, "___va_start") == 0)
                return lowerVaStart(tp);
            if (strcmp(name, "___va_arg") == 0)
                return lowerVaArg(tp);
        }
    }
    // A CALLARGS node on the right means the call has been lowered already; splitting it again
    // would store the stores.
    if (tp->t_right && tp->t_right->t_op == CALLARGS)
        return tp;
    // Written in line: the template reads the arguments as they are.
    if (nodeInlineBuiltinCall(tp))
        return tp;
    sym_symbol_t *f = nodeCallee(tp);
    if (!f)
        return tp;
    trees_node_t *empty = nodeAlloc();
    empty->t_op = EMPTY;
    empty->t_type = type_void;
    trees_node_t *ca = buildtree(CALLARGS, empty, nullptr);
    ca->t_type = type_void;
    ca->t_callsym = f;
    ca->t_flag |= tp->t_flag & NODE_NOPROTO;
    tp->t_callsym = f;
    // Must be cleared before splitArgs, since nodeAssign uses it both as the offset in the
    // argument area and as the running total.
    f->parcur = 0;
    lowering_t lw{tp, ca, f, {}};
    trees_node_t *list = tp->t_right;
    tp->t_right = ca;
    splitArgs(lw, list);
    // Empty entries kept the parameter numbers right during the split and can go now. After a
    // removal the next entry slides into place i, so i stays put.
    for (uint32_t i = 0; i < vec_size(ca->t_args);) {
        auto *s = static_cast<trees_node_t *>(vec_elementAt(ca->t_args, i));
        if (s->t_op == EMPTY) {
            nodeFree(s);
            vec_removeAt(ca->t_args, i);
        } else {
            i++;
        }
    }
    // Comes after the empties are removed, because lmulStores expects exactly two entries.
    lmulEntryArgs(tp);
    TRACEF("calling symSetParsize...");
    symSetParsize(f, f->parcur, (tp->t_flag & NODE_CALLINIT) != 0, 0);
    // A call through a pointer passes the size on to the points-to side as well, as the symbol
    // from nodeCallee is not the named function here.
    if (l->t_op == STAR)
        pointSetParsize(tp);
    // the prototype says no parameters, but some were passed
    if (!(f->s_flags & PROTO_CHECKED) && (!f->s_paramlist || vec_size(f->s_paramlist) == 0) &&
        vec_size(ca->t_args) != 0) {
        const unsigned number = (f->s_flags & PROTO_SOFT) ? 1464 : 2093;
        if (l->t_op == ID && !variadic(f))
            alert_once(number, symSourceName(f));
        else if (l->t_op == STAR)
            alert_once(number, "INDIRECT");
    }
    const uint32_t bytes = callArgBytes(tp);
    // The stack adjustment goes ahead of all stores. It is added after the prototype test above,
    // which would otherwise count it as an argument.
    if (bytes > 0) {
        trees_node_t *sp = nodeAlloc();
        sp->t_op = Pushsp;
        sp->t_type = type_void;
        sp->t_val = bytes;
        vec_insertAt(ca->t_args, sp, 0);
    }
    trees_node_t *result = tp;
    for (trees_node_t *p : lw.pre)
        result = buildtree(SEQ, p, result);
    return result;
}

} // namespace

// Splits more arguments into an existing CALLARGS node, whose t_callsym must be set. It does not
// clear parcur, so offsets continue from where the callee's count stands.
void nodeSplitArgs(trees_node_t *call, trees_node_t *callargs, trees_node_t *list)
{
    lowering_t lw{call, callargs, callargs->t_callsym, {}};
    splitArgs(lw, list);
    // statements sequenced before an argument are the call's to place
    for (trees_node_t *p : lw.pre) {
        if (!call->t_args)
            call->t_args = vec_new();
        vec_add(call->t_args, p);
    }
}

void nodeAssign(trees_node_t *callargs, sym_symbol_t *f, trees_node_t *arg)
{
    // The entries present so far number the argument at hand, so whatever is passed must leave one
    // entry behind, even if it is an empty one.
    const uint32_t n = vec_size(callargs->t_args);
    TRACEF("%s:%u %s, This IS%s a variable argument function", callargs->t_file ? callargs->t_file : "",
           callargs->t_line, symName(f), variadic(f) ? "" : " NOT");
    sym_symbol_t *dest = nullptr;
    sym_type_t *dtype = nullptr;
    bool isParam = false;
    const uint32_t listed = f->s_paramlist ? vec_size(f->s_paramlist) : 0;
    // With one declared parameter, the first argument (n = 0) goes to it by name, and the second
    // (n = 1) goes to the argument area.
    if (listed > n) {
        dest = symParam(f, n);
        if (!dest) {
            TRACEF("Could not get parameter number %u from function %s", n, symName(f));
            nodeFreeTree(arg);
            return;
        }
        TRACEF("Using paramater names. Got parameter %u (%s) for function %s (passed arg list size is %u)", n,
               symName(dest), symName(f), n);
        isParam = true;
        dtype = typeUnqual(dest->s_type);
        // Records that the parameter may point wherever the argument does, so the body's accesses
        // see the caller's targets.
        if (arg->t_point)
            pointArc(symPoint(dest), 1, arg->t_point, arg->t_ptlevel);
    } else {
        dest = symArgBase(f);
        TRACEF("Cannot use parameter names, using %s instead. Paramlist size is %u, passed argument list size is %u",
               symName(dest), listed, n);
        dtype = typeUnqual(arg->t_type);
        if (arg->t_point) {
            sym_point_t *ap = symPoint(dest);
            pointArc(ap, 1, arg->t_point, arg->t_ptlevel);
            pointArc(ap, 0, ap, 0);
        }
        if (variadic(f) && dest->s_point)
            ptrflags_add(dest->s_point, PF_VARARG);
    }
    // A register argument takes no room in the argument area, so parcur is left alone. Like the
    // other entries it is inserted in front, which leaves the last argument first.
    if (dest->s_reg) {
        trees_node_t *reg = nodeNewReg(dest, dest->s_reg);
        reg->t_type = dtype;
        trees_node_t *s = buildtree(ASSIGN, reg, arg);
        s->t_point = symPoint(dest);
        s->t_ptlevel = 1;
        vec_insertAt(callargs->t_args, s, 0);
        return;
    }
    // An argument with side effects still has to be evaluated and takes the normal path. A dropped
    // one advances parcur all the same, so the arguments after it keep their offsets.
    if (isParam && dest->s_knownonly && !(f->s_flags2 & S2_REENTRANT) && !nodeSideEffects(arg)) {
        // The body reaches the object by its address: nothing to pass. The
        // place holder keeps the count of the arguments before the next.
        nodeFreeTree(arg);
        trees_node_t *none = nodeAlloc();
        none->t_op = EMPTY;
        none->t_type = type_void;
        f->parcur += typeSize(dest->s_type);
        vec_insertAt(callargs->t_args, none, 0);
        return;
    }
    trees_node_t *s;
    if (f->s_flags2 & S2_REENTRANT) {
        s = buildtree(Push, arg, nullptr);
        s->t_type = dtype;
        // The bytes pushed are the parameter's: a pointer argument whose
        // own targets make it wider or narrower takes the parameter's size.
        if (isParam) {
            s->t_point = symPoint(dest);
            s->t_ptlevel = 1;
        }
    } else {
        // The store built below refers to the parameter, so it can no longer count as unused.
        if (isParam)
            dest->s_flags2 &= ~S2_NOTUSED;
        trees_node_t *id = nodeNewSym(dest);
        id->t_type = dtype;
        trees_node_t *addr = buildtree(ADDROF, id, nullptr);
        // A named parameter is its own object, hence offset 0. In the shared area the offset is
        // what earlier arguments took: after 2 and 4 bytes the next one lands at 6.
        trees_node_t *off = nodeNewTypedConst(isParam ? 0 : f->parcur, type_ux);
        trees_node_t *at = buildtree(STAR, buildtree(PLUS, addr, off), nullptr);
        at->t_type = dtype;
        s = buildtree(ASSIGN, at, arg);
        // buildtree may return something other than the assignment; its type and points-to data
        // are then left as they are.
        if (s->t_op == ASSIGN) {
            s->t_type = dtype;
            s->t_point = at->t_point = symPoint(dest);
            s->t_ptlevel = at->t_ptlevel = 1;
        }
    }
    // Advances by the stored type's size, and not before the offset above has been used: a 2-byte
    // argument at 6 leaves parcur at 8.
    f->parcur += typeSize(s->t_type);
    vec_insertAt(callargs->t_args, s, 0);
}

bool nodeInlineBuiltinCall(const trees_node_t *call)
{
    const trees_node_t *l = call ? call->t_left : nullptr;
    return l && l->t_op == ID && l->t_sym && mach_inlineBuiltin(l->t_sym);
}

// Tells whether sub_call could change anything in the tree. The list has to stay in step with the
// switch in sub_call, or a newly handled operator would be missed here.
bool subCallActsOn(trees_node_t *tree)
{
    // An operator of the truncating kind changes only through a conversion
    // below it, which is one of these.
    return nodeFindIf(tree, [](const trees_node_t *n) {
        switch (n->t_op) {
        case SIZEOF:
        case CONV:
        case ADDROF:
        case STAR:
        case CALL:
        case MINUS:
        case MEMBER:
            return true;
        default:
            return false;
        }
    });
}

trees_node_t *sub_call(void *, trees_node_t *tp, bool, bool, bool)
{
    if (!tp)
        return tp;
    // These operators do not depend on conversions that keep the width, so such conversions are
    // dropped from the operands. The right one is examined just for binary operators.
    if (dopetab[tp->t_op] & DOP_TRUNCOK) {
        if (uselessConv(tp->t_left))
            tp->t_left = nodeDropConv(tp->t_left);
        if (lexArity(tp->t_op) == BINARY && uselessConv(tp->t_right))
            tp->t_right = nodeDropConv(tp->t_right);
    }
    switch (tp->t_op) {
    case SIZEOF:
        return lowerSizeof(tp);
    case CONV:
        return nodeConvSimplify(tp);
    case ADDROF:
        return lowerAddrOf(tp);
    case STAR:
        // lowerDerefOfAddr reads the address node's operand without checking its operator, so this
        // test is its precondition.
        return tp->t_left && tp->t_left->t_op == ADDROF ? lowerDerefOfAddr(tp) : tp;
    case CALL: {
        DB_ENTER("%s", lex_opspell[tp->t_op]);
        trees_node_t *r = lowerCall(tp);
        DB_EXIT("%s", lex_opspell[r->t_op]);
        return r;
    }
    case MINUS:
        return lowerMinus(tp);
    case MEMBER:
        return lowerMember(tp);
    default:
        return tp;
    }
}

// Packs the calling properties of a function into one number, from the return value in the low
// bits to the argument byte at bit 12. A 2-byte signed return with t_dim 4 and no other property
// gives 2 | 4 << 12 = 0x4002.
uint32_t symSignat(sym_symbol_t *f)
{
    sym_type_t *tp = typeUnqual(f->s_type);
    DB_ASSERT(tp && tp->t_item == T_FTN);
    if (!tp || tp->t_item != T_FTN)
        return 0;
    const uint64_t quals = typeQuals(f->s_type);
    sym_type_t *ret = tp->t_sub;
    const uint32_t size = ret ? typeSize(ret) : 0;
    const uint32_t arith = ret ? typeArithClass(ret) : ARITH_NONE;
    const uint32_t cls = arith == ARITH_SIGNED ? 0 : arith == ARITH_UNSIGNED ? 1 : arith == ARITH_FLOAT ? 2 : 3;
    const uint32_t argbyte = tp->t_dim & 0xFF;
    // Three bits hold the size, so 7 stands for 7 bytes and for anything larger. The class sits
    // above it: a 4-byte unsigned return gives 4 | 1 << 3 = 12.
    uint32_t sig = (size >= 8 ? 7u : size) | cls << 3;
    if ((tp->t_flags & TF_FLAGF) && argbyte)
        sig |= 1u << 5;
    const bool letterA = (modeFlags & MODE_AUTOSTATIC) != 0;
    if (letterA)
        sig |= 1u << 6;
    if (quals & Q_NEAR)
        sig |= 1u << 7;
    if (quals & Q_FAR)
        sig |= 1u << 8;
    if (letterA && variadic(f))
        sig |= 1u << 9;
    // Any qualifier bit from Q_BANK0 upward sets this one bit; which bank it was is not recorded.
    if (quals >= Q_BANK0 && (quals & ~(Q_BANK0 - 1)))
        sig |= 1u << 10;
    return sig | argbyte << 12;
}

// Picks the integer type in which differences of this pointer fit. The targets are consulted once
// the point graph is complete; until then the node's own size decides.
sym_type_t *ptrDiffType(trees_node_t *tp, uint32_t cls)
{
    uint32_t size = nodeSize(tp);
    if (pointGraphCompleted && isptr(tp) && tp->t_point) {
        // Becomes the size of the largest target object, as a difference cannot be assumed smaller
        // than what that one allows. Targets without a symbol are skipped.
        uint32_t m = 0;
        if (tp->t_point->p_targets) {
            vec_t *targets = ptrset_toVector(tp->t_point->p_targets);
            for (uint32_t i = 0; i < vec_size(targets); i++) {
                auto *t = static_cast<sym_point_t *>(vec_elementAt(targets, i));
                if (!t->p_sym)
                    continue;
                uint32_t n = symSize(t->p_sym);
                // A size of 0 would wrongly suggest a tiny object, so with this flag the target
                // counts as 65535 bytes.
                if (n == 0 && (t->p_sym->s_flags & 0x10000))
                    n = 65535;
                m = n > m ? n : m;
            }
            vec_free(targets);
        }
        if (m) {
            // A signed difference can go either way and needs twice the range: a 200-byte object
            // asks for room for 399, an unsigned one for 199.
            const uint32_t need = typeSizeForValue(cls == ARITH_SIGNED ? 2 * m - 1 : m - 1);
            // If the pointer is narrower than the range needs, its own width is kept and the
            // difference is taken as unsigned.
            if (nodeSize(tp) < need) {
                cls = ARITH_UNSIGNED;
                m = nodeSize(tp);
            } else {
                m = need;
            }
        }
        // The result is never narrower than the pointer itself, or the operands would lose address
        // bytes when converted.
        const uint32_t ps = pointSize(tp->t_point);
        size = m > ps ? m : ps;
    }
    // A size of 0 is raised to 1, and if no basic type fits, the pointer's own type comes back.
    return basicOrSame(size ? size : 1, cls, tp->t_type);
}
