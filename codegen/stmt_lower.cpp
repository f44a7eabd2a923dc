// Statement lowering: every statement tree of a function becomes a run of
// simple statements in a vector the caller owns.
#include "stmt_lower.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "alert.h"
#include "cgen.h"
#include "cgen_rewrite.h"
#include "cg_settings.h"
#include "cg_target.h"
#include "fold.h"
#include "qvdebug.h"
#include "sym.h"
#include "trees_fold.h"
#include "trees_walk.h"

namespace {

// Walk orders: node, arguments and right operand, left operand; and
// arguments and right, left, node.
constexpr uint32_t SL_PREORDER = 0124;
constexpr uint32_t SL_POSTORDER = 0412;

trees_node_t *slLabel(uint32_t label)
{
    return nodeNewTypedConst(label, type_int);
}

trees_node_t *slNewLabelNode()
{
    return slLabel(symNewLabel());
}

// Unary statements whose operand is a label: "$U" and ":U".
trees_node_t *slUnary(uint32_t op, trees_node_t *operand)
{
    return buildtree(op, operand, nullptr);
}

trees_node_t *slBranch(trees_node_t *cond, trees_node_t *label)
{
    return buildtree(CBRANCH, cond, label);
}

trees_node_t *slNot(trees_node_t *cond)
{
    return buildtree(NOT, cond, nullptr);
}

bool slVolatile(const trees_node_t *tp)
{
    return tp && (typeQuals(tp->t_type) & Q_VOLATILE);
}

bool slIsLabelConst(const trees_node_t *tp)
{
    return tp && tp->t_op == CONST;
}

// A switch on a byte widened to a larger integer, every case within the
// byte's range: the switch is on the byte, the widened bytes that only
// ever hold zeros or the sign are neither formed nor tested. A signed byte
// widened to an unsigned type takes the values 0..127 and, as its negative
// ones, the top 128 of the wider type: only cases in 0..127 keep their
// meaning on the byte.
void slNarrowSwitch(trees_node_t *s)
{
    trees_node_t *v = s->t_left;
    if (!v || v->t_op != CONV || !v->t_left || nodeSize(v) <= 1 || nodeSize(v->t_left) != 1 || isptr(v) ||
        isptr(v->t_left) || !typeIsIntegral(v->t_type) || !typeIsIntegral(v->t_left->t_type) ||
        isBoolType(v->t_left->t_type))
        return;
    const uint32_t inner = typeArithClass(v->t_left->t_type), outer = typeArithClass(v->t_type);
    if (inner != ARITH_UNSIGNED && inner != ARITH_SIGNED)
        return;
    const int64_t lo = inner == ARITH_SIGNED && outer == ARITH_SIGNED ? -128 : 0,
                  hi = inner == ARITH_SIGNED ? 127 : 255;
    const trees_node_t *e = s->t_right;
    for (; e && e->t_op == COMMA; e = e->t_right) {
        const trees_node_t *b = e->t_left;
        if (!b || b->t_op != CBRANCH || !b->t_left || b->t_left->t_op != CONST || b->t_left->t_val < lo ||
            b->t_left->t_val > hi)
            return;
    }
    if (!e || e->t_op != CONST)
        return;
    s->t_left = nodeDropConv(v);
}

// The label a switch on a constant goes to: its case of that value (both
// taken in the switch value's width), else the default; null when the case
// list has another form.
trees_node_t *slConstSwitchTarget(const trees_node_t *s)
{
    const trees_node_t *v = s->t_left;
    if (!v || v->t_op != CONST || !v->t_type)
        return nullptr;
    const uint64_t mask = typeMask(v->t_type);
    const trees_node_t *e = s->t_right;
    for (; e && e->t_op == COMMA; e = e->t_right) {
        const trees_node_t *b = e->t_left;
        if (!b || b->t_op != CBRANCH || !b->t_left || b->t_left->t_op != CONST || !slIsLabelConst(b->t_right))
            return nullptr;
        if (((static_cast<uint64_t>(b->t_left->t_val) ^ static_cast<uint64_t>(v->t_val)) & mask) == 0)
            return b->t_right;
    }
    return slIsLabelConst(e) ? const_cast<trees_node_t *>(e) : nullptr;
}

// The symbol's temporary in the function being lowered, for the node's value.
trees_node_t *slTemp(trees_node_t *forNode)
{
    DB_ASSERT(cg_curfunc != NULL);
    sym_symbol_t *t = symTempVarFor(cg_curfunc, forNode);
    return nodeNewSym(t);
}

// Whether the destination's symbol occurs in the tree (for a frame-area
// symbol also a member stored inside that area).
bool slNamesDest(trees_node_t *dest, trees_node_t *tree)
{
    if (!dest || dest->t_op != ID || !dest->t_sym)
        return false;
    return nodeFind(tree, dest->t_sym, nodeRefersToSym) != nullptr;
}

// The copy of a FORCE node returning a different value.
trees_node_t *slForce(trees_node_t *force, trees_node_t *value)
{
    trees_node_t *n = nodeCopy(force);
    n->t_left = value;
    n->t_comment = nullptr;
    return n;
}

// dest op value; for FORCE the return of value.
trees_node_t *slAssign(uint32_t op, trees_node_t *dest, trees_node_t *value)
{
    if (op == FORCE)
        return slForce(dest, value);
    return buildtree(op, nodeCopyTree(dest), value);
}

// A "?" whose right operand holds the two branches; any other is left as
// it came.
bool slIsQuest(const trees_node_t *tp)
{
    return tp && tp->t_op == QUEST && tp->t_left && tp->t_right && tp->t_right->t_op == COLON;
}

// Splits "?" into its condition and branches; the "?" and ":" go.
void slTakeQuest(trees_node_t *q, trees_node_t **c, trees_node_t **t, trees_node_t **e)
{
    trees_node_t *colon = q->t_right;
    DB_ASSERT(colon && colon->t_op == COLON);
    *c = q->t_left;
    *t = colon->t_left;
    *e = colon->t_right;
    colon->t_partner = nullptr;
    if (*t)
        (*t)->t_partner = nullptr;
    if (*e)
        (*e)->t_partner = nullptr;
    nodeFree(colon);
    nodeFree(q);
}

trees_node_t *slStripConv(trees_node_t *tp)
{
    if (tp && tp->t_op == CONV) {
        trees_node_t *inner = tp->t_left;
        nodeFreeTree(tp->t_right);
        nodeFree(tp);
        return inner;
    }
    return tp;
}

trees_node_t *slCondWalk(trees_node_t *tp, vec_t *vec)
{
    // Most statements hold no node the walk changes: they are not walked.
    if (!nodeFindIf(tp, [](const trees_node_t *n) { return nodeLowerCondExprActs(n); }))
        return tp;
    return nodeWalk(SL_PREORDER, vec, tp, nodeLowerCondExpr, false, false, true);
}

// The increment of a "++" or "--" as a statement on its own destination.
trees_node_t *slIncrement(uint32_t op, trees_node_t *x, trees_node_t *k)
{
    if (isBoolType(x->t_type)) {
        if (k)
            nodeFreeTree(k);
        if (op == POSTDEC)
            return buildtree(ASSIGN, x, slNot(nodeCopyTree(x)));
        return buildtree(ASSIGN, x, nodeNewTypedConst(1, x->t_type));
    }
    return buildtree(op == POSTINC ? ASPLUS : ASMINUS, x, k);
}

void slInsert(stmt_lower_ctx_t *ctx, trees_node_t *stmt)
{
    vec_insertAt(ctx->vec, stmt, ctx->index + ctx->inserted);
    ctx->inserted++;
}

// Assignment entries of an argument vector go last, in the order code for
// them is best made; bare names are dropped.
void slOrderArgs(trees_node_t *node)
{
    std::vector<trees_node_t *> keep, assigns;
    for (uint32_t i = 0; i < vec_size(node->t_args); i++) {
        auto *a = static_cast<trees_node_t *>(vec_elementAt(node->t_args, i));
        if (!a)
            continue;
        if (a->t_op == ID) {
            nodeFree(a);
            continue;
        }
        const uint32_t dope = dopetab[a->t_op];
        if (lexArity(a->t_op) == BINARY && (dope & DOP_SIDEEFFECT) && a->t_op != Push && a->t_op != Pushsp)
            assigns.push_back(a);
        else
            keep.push_back(a);
    }
    std::stable_sort(assigns.begin(), assigns.end(),
                     [](trees_node_t *a, trees_node_t *b) { return argAssignCompare(&a, &b) < 0; });
    vec_clear(node->t_args);
    for (trees_node_t *a : keep)
        vec_add(node->t_args, a);
    for (trees_node_t *a : assigns)
        vec_add(node->t_args, a);
    node->t_flag |= NODE_ARGSORDERED;
}

// Operators whose operands run conditionally or in a fixed order: an
// assignment below one stays where it is.
bool slOrderedOp(uint32_t op)
{
    switch (op) {
    case QUEST:
    case COLON:
    case ANDAND:
    case OROR:
    case SEQ:
    case COMMA:
        return true;
    default:
        return false;
    }
}

bool slIsAssignOp(uint32_t op)
{
    switch (op) {
    case ASSIGN:
    case ASMOD:
    case ASAND:
    case ASMUL:
    case ASPLUS:
    case ASMINUS:
    case ASDIV:
    case ASSHL:
    case ASSHR:
    case ASXOR:
    case ASOR:
        return true;
    default:
        return false;
    }
}

void slHoistInner(trees_node_t **slot, vec_t *vec);
void slHoistArgAssigns(trees_node_t *call, vec_t *vec);
void slTakeArgAssigns(trees_node_t **slot, vec_t *taken, bool inArgument, bool signFields);
trees_node_t *slFieldAssignOp(trees_node_t *s, vec_t *vec, bool always = false);
bool slSignedField(const trees_node_t *n);
trees_node_t *slSignedFieldValue(trees_node_t *f);

// An assignment whose value an expression uses: the assignment goes first,
// as a statement of its own, and the expression reads what it stored. A
// destination that cannot be read again (volatile, or with effects of its
// own such as *p++) gets the value through a temporary; a bit-field there
// stays as it is. Compound assignments inside expressions (++x, *--p) stay
// for the rules, which have forms of their own for them.
void slHoistAssign(trees_node_t **slot, vec_t *vec)
{
    trees_node_t *a = *slot, *dest = a->t_left;
    if (!dest || !a->t_right || !cg_curfunc)
        return;
    slHoistInner(&a->t_right, vec);
    if (nodeSideEffects(dest) == 0) {
        *slot = nodeCopyTree(dest);
        // The statement's signed fields took their sign before this read
        // of the destination was made.
        if (slSignedField(*slot))
            *slot = slSignedFieldValue(*slot);
        nodeLowerStmt(a, vec);
        return;
    }
    if (dest->t_op == BITFIELD)
        return;
    trees_node_t *t = slTemp(a);
    nodeLowerStmt(buildtree(ASSIGN, nodeCopyTree(t), a->t_right), vec);
    a->t_right = nodeCopyTree(t);
    nodeLowerStmt(a, vec);
    *slot = t;
}

// The operands below *slot, where they are evaluated every time: not the
// branches of a conditional value, not past a sequence point or into a
// call's arguments.
void slHoistInner(trees_node_t **slot, vec_t *vec)
{
    trees_node_t *n = *slot;
    if (!n)
        return;
    if (n->t_op == ASSIGN) {
        slHoistAssign(slot, vec);
        return;
    }
    // The rules update a field in place but give no value: its value used,
    // the compound assignment is x.f = x.f op v, which reads back the field.
    if (n->t_left && n->t_left->t_op == BITFIELD && slIsAssignOp(n->t_op)) {
        *slot = slFieldAssignOp(n, vec, true);
        if ((*slot)->t_op == ASSIGN)
            slHoistAssign(slot, vec);
        return;
    }
    if (slOrderedOp(n->t_op))
        return;
    switch (n->t_op) {
    case CALL:
        slHoistArgAssigns(n, vec);
        return;
    default:
        break;
    }
    if (n->t_args)
        return;
    const uint32_t arity = lexArity(n->t_op);
    if (arity == UNARY || arity == BINARY)
        slHoistInner(&n->t_left, vec);
    if (arity == BINARY)
        slHoistInner(&n->t_right, vec);
}

// Counts the argument assignments taken out while a statement is lowered.
uint32_t slArgAssignsTaken = 0;

// The assignments inside a call's argument values (f(i = 400)): each goes
// first as a statement of its own.
void slHoistArgAssigns(trees_node_t *call, vec_t *vec)
{
    // The statement's signed fields took their sign already: a read made
    // now takes it itself.
    vec_t *taken = vec_new();
    slTakeArgAssigns(&call, taken, false, true);
    slArgAssignsTaken += vec_size(taken);
    for (uint32_t i = 0; i < vec_size(taken); i++)
        nodeLowerStmt(static_cast<trees_node_t *>(vec_elementAt(taken, i)), vec);
    vec_free(taken);
}

void slTakeArgAssigns(trees_node_t **slot, vec_t *taken, bool inArgument, bool signFields)
{
    trees_node_t *n = *slot;
    if (!n)
        return;
    if (slOrderedOp(n->t_op))
        return;
    switch (n->t_op) {
    case CALL:
        if (n->t_right && n->t_right->t_op == CALLARGS && n->t_right->t_args) {
            vec_t *args = n->t_right->t_args;
            for (uint32_t i = 0; i < vec_size(args); i++) {
                auto *a = static_cast<trees_node_t *>(vec_elementAt(args, i));
                // An argument's stores are statements: a value left behind
                // them (x = a; x <<= 0 folded to x = a; x) is read by none.
                while (a && a->t_op == SEQ && a->t_left && a->t_right && nodeSideEffects(a->t_right) == 0 &&
                       !nodeFind(a->t_right, nullptr, [](trees_node_t *v, void *) { return slVolatile(v); })) {
                    trees_node_t *keep = a->t_left;
                    nodeFreeTree(a->t_right);
                    nodeFree(a);
                    a = keep;
                    vec_setAt(args, a, i);
                    treeChangeNote();
                }
                if (a && a->t_op == ASSIGN)
                    slTakeArgAssigns(&a->t_right, taken, true, signFields);
                else if (a && a->t_op == Push)
                    slTakeArgAssigns(&a->t_left, taken, true, signFields);
            }
        }
        return;
    default:
        break;
    }
    trees_node_t *dest = n->t_left;
    // A compound one too (f(n += 5)), but for a bit-field's, which rules
    // of its own update.
    const bool compound = n->t_op != ASSIGN && slIsAssignOp(n->t_op);
    if (inArgument && (n->t_op == ASSIGN || (compound && dest && dest->t_op != BITFIELD)) && dest && n->t_right &&
        cg_curfunc) {
        if (nodeSideEffects(dest) == 0 && !slVolatile(dest)) {
            *slot = nodeCopyTree(dest);
            if (signFields && slSignedField(*slot))
                *slot = slSignedFieldValue(*slot);
            vec_add(taken, n);
            return;
        }
        if (dest->t_op == BITFIELD || compound)
            return;
        // Not to be read back (volatile, or *p++): the value waits in a
        // temporary.
        trees_node_t *t = slTemp(n);
        vec_add(taken, buildtree(ASSIGN, nodeCopyTree(t), n->t_right));
        n->t_right = nodeCopyTree(t);
        vec_add(taken, n);
        *slot = t;
        return;
    }
    if (n->t_args)
        return;
    const uint32_t arity = lexArity(n->t_op);
    if (arity == UNARY || arity == BINARY)
        slTakeArgAssigns(&n->t_left, taken, inArgument, signFields);
    if (arity == BINARY)
        slTakeArgAssigns(&n->t_right, taken, inArgument, signFields);
}

// A call's result stored and tested against zero at once has rules of its
// own.
bool slStoredCallTest(const trees_node_t *c)
{
    return c && (c->t_op == EQ || c->t_op == NE) && c->t_right && c->t_right->t_op == CONST &&
           c->t_right->t_val == 0 && c->t_left && c->t_left->t_op == ASSIGN && c->t_left->t_left &&
           c->t_left->t_left->t_op == ID && c->t_left->t_right && c->t_left->t_right->t_op == CALL;
}

// The assignments inside the value a statement computes, tests, returns or
// switches on.
void slHoistAssigns(trees_node_t *s, vec_t *vec)
{
    if (slIsAssignOp(s->t_op))
        slHoistInner(&s->t_right, vec);
    else if ((s->t_op == CBRANCH && !slStoredCallTest(s->t_left)) || s->t_op == FORCE || s->t_op == SWITCH)
        slHoistInner(&s->t_left, vec);
    else if (s->t_op == CALL)
        slHoistArgAssigns(s, vec);
}

uint32_t slEmit(trees_node_t *s, vec_t *vec, bool keep = false);
uint32_t lowerSimplified(trees_node_t *s, vec_t *vec);

// The binary operator of a compound assignment, 0 for anything else.
uint32_t slPlainOp(uint32_t op)
{
    for (uint32_t b : {PLUS, MINUS, MUL, DIV, MOD, AND, OR, XOR, SHL, SHR})
        if (op != ASSIGN && treesAssignOp(b) == op)
            return b;
    return 0;
}

// A product, quotient or remainder stored into a bit-field: computed into a
// temporary first, as the run-time routines' calls leave their result in
// memory of its own; a returns its store into the field.
trees_node_t *slFieldValueTemp(trees_node_t *a, vec_t *vec)
{
    trees_node_t *v = a->t_right;
    if (a->t_op != ASSIGN || !a->t_left || a->t_left->t_op != BITFIELD || !v || !cg_curfunc ||
        (v->t_op != MUL && v->t_op != DIV && v->t_op != MOD))
        return a;
    trees_node_t *t = slTemp(v);
    t->t_type = v->t_type;
    trees_node_t *first = buildtree(ASSIGN, nodeCopyTree(t), v);
    first->t_type = v->t_type;
    // Lowering comes after the rewrite into calls: this one is new.
    lowerSimplified(nodeRewrite(first), vec);
    a->t_right = t;
    return a;
}

// A compound assignment to a bit-field that the rules have no form for
// (they update a field in place by a constant with + - & | ^) becomes
// x.f = x.f op v, a pointer to the field's unit evaluated once; s itself
// when it is none. With always, the in-place forms are rewritten too.
trees_node_t *slFieldAssignOp(trees_node_t *s, vec_t *vec, bool always)
{
    trees_node_t *d = s->t_left, *r = s->t_right;
    const uint32_t op = slPlainOp(s->t_op);
    if (!op || !d || !r || d->t_op != BITFIELD || !d->t_memb)
        return s;
    const bool inPlace = s->t_op == ASPLUS || s->t_op == ASMINUS || s->t_op == ASAND || s->t_op == ASOR ||
                         s->t_op == ASXOR;
    if (inPlace && r->t_op == CONST && !always)
        return s;
    if (nodeSideEffects(d) & 1)
        if (trees_node_t *pre = nodeHoistAddress(d))
            nodeLowerStmt(pre, vec);
    trees_node_t *value = buildtree(op, nodeCopyTree(d), r);
    value->t_type = s->t_type;
    nodeDrop(s);
    trees_node_t *a = buildtree(ASSIGN, d, value);
    a->t_type = d->t_type;
    return a;
}

// A signed field read as an integer: the rules read its bits zero-extended.
bool slSignedField(const trees_node_t *n)
{
    return nodeSignedField(n) && !(n->t_flag & NODE_SIGNEDREAD) && n->t_type &&
           typeArithClass(n->t_type) != ARITH_FLOAT;
}

// The value of a signed field: its bits as a byte with the top one carried
// up ((bits ^ m) - m, m the field's top bit), converted to the type the
// field is read as.
trees_node_t *slSignedFieldValue(trees_node_t *f)
{
    sym_type_t *use = f->t_type, *schar = typeFindBasic(1, ARITH_SIGNED);
    if (!schar)
        return f;
    const int64_t m = int64_t(1) << (f->t_memb->s_bitwidth - 1);
    f->t_type = type_uchar;
    f->t_flag |= NODE_SIGNEDREAD;
    trees_node_t *d;
    if (m == 1) {
        // 0 or -1: the folding would make a truth value of (f ^ 1) - 1.
        d = buildtree(NEG, f, nullptr);
    } else {
        trees_node_t *x = buildtree(XOR, f, nodeNewTypedConst(m, type_uchar));
        x->t_type = type_uchar;
        d = buildtree(MINUS, x, nodeNewTypedConst(m, type_uchar));
    }
    d->t_type = type_uchar;
    trees_node_t *tn = nodeNewType(schar);
    trees_node_t *v = nodeConvertTo(d, tn);
    nodeFree(tn);
    if (typeSize(use) != 1 || typeArithClass(use) != ARITH_SIGNED) {
        tn = nodeNewType(use);
        v = nodeConvertTo(v, tn);
        nodeFree(tn);
    }
    return v;
}

// Whether n under parent only needs to be zero or not: a branch on it, its
// logical not, == and != against 0.
bool slZeroTest(const trees_node_t *parent, const trees_node_t *n)
{
    if (!parent)
        return false;
    const trees_node_t *other = parent->t_left == n ? parent->t_right : parent->t_left;
    return parent->t_op == CBRANCH || parent->t_op == NOT ||
           ((parent->t_op == EQ || parent->t_op == NE) && other && other->t_op == CONST && other->t_val == 0);
}

// The reads of signed fields in a statement take their sign; destinations
// keep the plain field.
void slSignFields(trees_node_t **slot, trees_node_t *parent, bool dest)
{
    trees_node_t *n = *slot;
    if (!n || lexArity(n->t_op) == NULLARY)
        return;
    if (n->t_op == BITFIELD) {
        slSignFields(&n->t_left, n, false);
        if (!dest && slSignedField(n) && !slZeroTest(parent, n))
            *slot = slSignedFieldValue(n);
        return;
    }
    for (uint32_t i = 0; n->t_args && i < vec_size(n->t_args); i++) {
        auto *a = static_cast<trees_node_t *>(vec_elementAt(n->t_args, i));
        slSignFields(&a, n, false);
        vec_setAt(n->t_args, a, i);
    }
    slSignFields(&n->t_left, n, slIsAssignOp(n->t_op) || n->t_op == POSTINC || n->t_op == POSTDEC);
    if (lexArity(n->t_op) == BINARY)
        slSignFields(&n->t_right, n, false);
}

// Appends s as it is, after its conditional values became branches; when it
// does nothing it goes again, but with keep an assignment stays.
// A volatile signed integer widened by sign: the rules take the sign from
// the operand's top byte, which would read that byte a second time (and
// might see another value). The operand is read once into a temporary of
// its own and widened from there. Conditional parts are left: they are
// lowered into statements of their own.
void slVolatileSignReads(trees_node_t **tp, vec_t *vec)
{
    trees_node_t *n = *tp;
    if (!n || !cg_curfunc)
        return;
    switch (n->t_op) {
    case QUEST:
    case COLON:
    case ANDAND:
    case OROR:
        return;
    default:
        break;
    }
    trees_node_t *v = n->t_op == CONV ? n->t_left : nullptr;
    if (v && (v->t_op == ID || v->t_op == STAR) && slVolatile(v) && typeIsIntegral(v->t_type) &&
        !isBitType(v->t_type) && typeArithClass(v->t_type) == ARITH_SIGNED && nodeSize(v) < nodeSize(n) &&
        typeIsIntegral(n->t_type)) {
        trees_node_t *t = slTemp(v);
        t->t_sym->s_type = t->t_type = typeRemoveQuals(v->t_type, Q_VOLATILE);
        // The copy stands for the read: never folded back into its use.
        t->t_sym->s_flags2 |= S2_VOLACCESS;
        vec_add(vec, buildtree(ASSIGN, nodeCopyTree(t), v));
        n->t_left = t;
        return;
    }
    const uint32_t arity = lexArity(n->t_op);
    if (arity == UNARY || arity == BINARY)
        slVolatileSignReads(&n->t_left, vec);
    if (arity == BINARY)
        slVolatileSignReads(&n->t_right, vec);
    // A call's arguments, stored into its parameters.
    for (uint32_t i = 0; n->t_args && i < vec_size(n->t_args); i++) {
        auto *a = static_cast<trees_node_t *>(vec_elementAt(n->t_args, i));
        if (a && a->t_op == ASSIGN)
            slVolatileSignReads(&a->t_right, vec);
    }
}

// A compound assignment to a bool through an address with an effect: the
// address goes into a temporary in a statement of its own first, so that
// the effect happens once, then the truth of the whole result is stored.
trees_node_t *slBoolAssignOp(trees_node_t *s, vec_t *vec)
{
    trees_node_t *d = s->t_left;
    if (!foldBoolAssignWanted(s) || !(nodeSideEffects(d) & 1) ||
        (d->t_op != STAR && d->t_op != MEMBER && d->t_op != BITFIELD))
        return s;
    // (no temporary while the body is read in: the post-operations go out
    // below, and the simplifier takes what is left)
    trees_node_t *pre = nodeHoistAddress(d);
    if (!pre)
        return s;
    nodeLowerStmt(pre, vec);
    return foldBoolAssign(s);
}

uint32_t slEmit(trees_node_t *s, vec_t *vec, bool keep)
{
    const uint32_t before = vec_size(vec);
    s = slCondWalk(s, vec);
    if (!s)
        return vec_size(vec) == 0;
    // A conditional value gone into a temporary leaves an operation on it
    // that the rewrite into calls has not seen (l *= t of bytes).
    if (vec_size(vec) != before)
        s = nodeRewrite(s);
    s = slFieldValueTemp(slFieldAssignOp(slBoolAssignOp(s, vec), vec), vec);
    slVolatileSignReads(&s, vec);
    slSignFields(&s, nullptr, false);
    const uint32_t argAssigns = slArgAssignsTaken;
    slHoistAssigns(s, vec);
    // A call whose arguments held assignments matched no operand of the
    // operations around it (a product of it found no routine call): it
    // does now.
    if (slArgAssignsTaken != argAssigns)
        s = nodeRewrite(s);
    nodePrimeLvalueEffectsTree(s);
    stmt_lower_ctx_t ctx{vec, vec_size(vec), 0};
    vec_add(vec, s);
    // Most statements hold no node the walk changes: they are not walked.
    trees_node_t *after = s;
    if (nodeFindIf(s, [](const trees_node_t *n) { return nodeLowerPostOpsActs(n); }))
        after = nodeWalk(SL_POSTORDER, &ctx, s, nodeLowerPostOps, false, false, false);
    if (after != s) {
        vec_setAt(vec, after, ctx.index + ctx.inserted);
        s = after;
    }
    if (!(keep && (dopetab[s->t_op] & DOP_SIDEEFFECT)) && nodeSideEffects(s) == 0) {
        vec_removeAt(vec, ctx.index + ctx.inserted);
        nodeFreeTree(s);
        return vec_size(vec) == 0;
    }
    return 0;
}

// A volatile object read for its own sake: no rule takes a bare value, so
// a scalar of up to 4 bytes is copied into a temporary, which reads every
// byte in address order. A plain volatile variable counts as no effect
// elsewhere: marked, the read stays until a function's temporaries can be
// made (not while the body is read in), and the copy is no unused store.
uint32_t slEmitRead(trees_node_t *s, vec_t *vec)
{
    const uint32_t size = nodeSize(s);
    if (size < 1 || size > 4 || isstruct(s) || isBitType(s->t_type))
        return slEmit(s, vec);
    s->t_flag |= NODE_VOLATILE;
    if (!cg_curfunc)
        return slEmit(s, vec);
    // Never read, the copy would count as dead and share its place in the
    // frame with live variables: it is kept out of the tracking.
    trees_node_t *t = slTemp(s);
    t->t_sym->s_flags2 |= S2_VOLACCESS;
    return slEmit(buildtree(ASSIGN, t, s), vec, true);
}

// A conditional branch "$" c L.
uint32_t slLowerBranch(trees_node_t *s, vec_t *vec)
{
    uint32_t flag = 0;
    trees_node_t *c = s->t_left;
    trees_node_t *label = s->t_right;
    while (c && c->t_op == SEQ) {
        flag |= nodeLowerStmt(c->t_left, vec);
        trees_node_t *next = c->t_right;
        nodeFree(c);
        c = next;
    }
    s->t_left = c;
    if (c && (c->t_op == EQ || c->t_op == NE) && c->t_left && c->t_left->t_op == ASSIGN && c->t_left->t_right &&
        c->t_left->t_right->t_op == CONST && c->t_right && c->t_right->t_op == CONST && c->t_right->t_val == 0) {
        trees_node_t *asg = c->t_left;
        const bool nonzero = asg->t_right->t_val != 0;
        if (!(asg->t_right->t_flag & NODE_PROPAGATED))
            alert_once(758);
        const bool taken = nonzero != (c->t_op == EQ);
        nodeFreeTree(c->t_right);
        nodeFree(c);
        flag |= nodeLowerStmt(asg, vec);
        if (!taken) {
            nodeFreeTree(label);
            nodeFree(s);
            return flag;
        }
        nodeFree(s);
        return slEmit(slUnary(JUMP, label), vec) | flag;
    }
    if (c && c->t_op == ANDAND) {
        trees_node_t *m = slNewLabelNode();
        trees_node_t *a = c->t_left, *b = c->t_right;
        nodeFree(c);
        nodeFree(s);
        nodeLowerStmt(slBranch(slNot(a), nodeCopyTree(m)), vec);
        nodeLowerStmt(slBranch(b, label), vec);
        nodeLowerStmt(slUnary(LABEL, m), vec);
        return flag;
    }
    if (c && c->t_op == OROR) {
        trees_node_t *a = c->t_left, *b = c->t_right;
        nodeFree(c);
        nodeFree(s);
        nodeLowerStmt(slBranch(a, nodeCopyTree(label)), vec);
        nodeLowerStmt(slBranch(b, label), vec);
        return flag;
    }
    return slEmit(s, vec) | flag;
}

// "&&" or "||" whose value is unused: b only runs when a allows.
uint32_t slLowerLogicalStmt(trees_node_t *s, vec_t *vec)
{
    trees_node_t *m = slNewLabelNode();
    trees_node_t *a = s->t_left, *b = s->t_right;
    const bool isAnd = s->t_op == ANDAND;
    nodeFree(s);
    uint32_t flag = nodeLowerStmt(slBranch(isAnd ? slNot(a) : a, nodeCopyTree(m)), vec);
    flag |= nodeLowerStmt(b, vec);
    vec_add(vec, slUnary(LABEL, m));
    return flag;
}

uint32_t slLowerQuestStmt(trees_node_t *s, vec_t *vec)
{
    trees_node_t *c, *t, *e;
    slTakeQuest(s, &c, &t, &e);
    trees_node_t *m = slNewLabelNode(), *n = slNewLabelNode();
    uint32_t flag = nodeLowerStmt(slBranch(slNot(c), nodeCopyTree(m)), vec);
    flag |= nodeLowerStmt(slStripConv(t), vec);
    vec_add(vec, slUnary(JUMP, nodeCopyTree(n)));
    vec_add(vec, slUnary(LABEL, m));
    flag |= nodeLowerStmt(slStripConv(e), vec);
    vec_add(vec, slUnary(LABEL, n));
    return flag;
}

// The return of a truth value: branches returning 0 and 1.
uint32_t slLowerForceBit(trees_node_t *s, vec_t *vec)
{
    trees_node_t *v = s->t_left;
    s->t_left = nullptr;
    sym_type_t *vt = v->t_type;
    v = nodeWalk(SL_POSTORDER, nullptr, v, nodeQuickFold, false, false, true);
    v = nodeSimplify(v);
    trees_node_t *m = slNewLabelNode(), *n = slNewLabelNode();
    uint32_t flag = nodeLowerStmt(slBranch(v, nodeCopyTree(m)), vec);
    vec_add(vec, slForce(s, nodeNewTypedConst(0, vt)));
    vec_add(vec, slUnary(JUMP, nodeCopyTree(n)));
    vec_add(vec, slUnary(LABEL, m));
    vec_add(vec, slForce(s, nodeNewTypedConst(1, vt)));
    vec_add(vec, slUnary(LABEL, n));
    nodeFree(s);
    return flag;
}

// A node without effect of its own: only its operands may matter.
uint32_t slDrop(trees_node_t *s, vec_t *vec)
{
    trees_node_t *l = nullptr, *r = nullptr;
    const uint32_t arity = lexArity(s->t_op);
    if (arity == UNARY || arity == BINARY)
        l = s->t_left;
    if (arity == BINARY)
        r = s->t_right;
    s->t_left = s->t_right = nullptr;
    nodeFree(s);
    if (l)
        nodeLowerStmt(l, vec);
    if (r)
        nodeLowerStmt(r, vec);
    return 1;
}

} // namespace

namespace {
uint32_t lowerSimplified(trees_node_t *s, vec_t *vec);
} // namespace

uint32_t nodeExpandStmt(trees_node_t *tree, vec_t *vec, bool simplified)
{
    if (!tree)
        return vec_size(vec) == 0;
    nodeSetMsgPos(tree);
    const char *comment = tree->t_comment;
    tree->t_comment = nullptr;
    const uint32_t before = vec_size(vec);
    const uint32_t r = simplified ? lowerSimplified(tree, vec) : nodeLowerStmt(tree, vec);
    if (comment && vec_size(vec) > 0) {
        const uint32_t at = vec_size(vec) > before ? before : vec_size(vec) - 1;
        static_cast<trees_node_t *>(vec_elementAt(vec, at))->t_comment = comment;
    }
    return r;
}

uint32_t nodeLowerStmt(trees_node_t *s, vec_t *vec)
{
    return lowerSimplified(nodeSimplify(s), vec);
}

void nodeTakeArgAssigns(trees_node_t **stmt, vec_t *taken)
{
    slTakeArgAssigns(stmt, taken, false, false);
}

namespace {

// A variable whose bytes no other symbol shares and that changes only when
// stored: not volatile, not at an absolute address, and not a function's
// value, whose bytes are those of its parameters.
bool slOwnStorage(const trees_node_t *tp)
{
    const sym_symbol_t *s = tp->t_sym;
    return s && !slVolatile(tp) && !(s->s_flags2 & S2_VOLACCESS) && !(s->s_flags & (S_FAKE | S_ABSOLUTE));
}

// A plain read of a variable or a constant, through conversions: no store
// into another variable changes it.
bool slPlainOperand(trees_node_t *tp, const trees_node_t *dest)
{
    while (tp && tp->t_op == CONV)
        tp = tp->t_left;
    if (!tp)
        return false;
    if (tp->t_op == CONST)
        return true;
    return tp->t_op == ID && slOwnStorage(tp) && tp->t_sym != dest->t_sym;
}

bool slIntegerOfSize(sym_type_t *t, uint32_t size)
{
    return typeIsIntegral(t) && !isBitType(t) && !isBoolType(t) && typeSize(t) >= size;
}

// The plain integer variable of up to 4 bytes that an assignment stores
// into, or null.
trees_node_t *slInPlaceDest(trees_node_t *s)
{
    trees_node_t *d = s->t_left;
    if (s->t_op != ASSIGN || !d || d->t_op != ID || !slOwnStorage(d) || !cg_curfunc || nodeIsArgumentStore(d) ||
        !slIntegerOfSize(d->t_type, 1) || typeSize(d->t_type) > 4)
        return nullptr;
    return d;
}

// The value below conversions that keep its low size bytes.
trees_node_t *slLowBytes(trees_node_t *v, uint32_t size)
{
    while (v && v->t_op == CONV && slIntegerOfSize(v->t_type, size))
        v = v->t_left;
    return v;
}

// Lowers x = y in x's type, unless y is x itself.
void slLowerStart(trees_node_t *d, trees_node_t *y, vec_t *vec)
{
    trees_node_t *tn = nodeNewType(d->t_type);
    trees_node_t *start = nodeConvertTo(nodeCopyTree(y), tn);
    nodeFree(tn);
    if (start->t_op == ID && start->t_sym == d->t_sym && typeSize(start->t_type) == typeSize(d->t_type)) {
        nodeFreeTree(start);
        return;
    }
    nodeLowerStmt(buildtree(ASSIGN, nodeCopyTree(d), start), vec);
}

// The destination of an in-place split, its size, and the operation that
// gives its low bytes; false when s is no such assignment.
bool slInPlaceParts(trees_node_t *s, trees_node_t *&d, uint32_t &size, trees_node_t *&v)
{
    d = slInPlaceDest(s);
    if (!d)
        return false;
    size = typeSize(d->t_type);
    v = slLowBytes(s->t_right, size);
    return v && v->t_left && slIntegerOfSize(v->t_type, size);
}

// x = y << k, x = y >> k, x = ~y and x = -y, x a plain variable: x = y
// first, then x shifted, complemented or negated in place. The rules do
// that in x's own bytes, but form the value in a temporary and copy it when
// it lands elsewhere. Conversions of at least x's size pass the value's low
// bytes; those of a left shift, a complement and a negation come from the
// operand's low bytes alone, while a right shift must have x's size and
// signedness. The count, read after x is stored, is a constant or another
// variable, and a constant when y may call.
bool slSplitInPlace(trees_node_t *s, vec_t *vec)
{
    trees_node_t *d, *v;
    uint32_t size;
    if (!slInPlaceParts(s, d, size, v))
        return false;
    const uint32_t op = v->t_op;
    const bool shift = op == SHL || op == SHR;
    if (!shift && op != COMPL && op != NEG)
        return false;
    if (op == SHR && (typeSize(v->t_type) != size || typeArithClass(v->t_type) != typeArithClass(d->t_type)))
        return false;
    trees_node_t *y = v->t_left;
    while (op != SHR && y->t_op == CONV && y->t_left && slIntegerOfSize(y->t_left->t_type, size))
        y = y->t_left;
    if (!slIntegerOfSize(y->t_type, size) ||
        (op == SHR && (typeSize(y->t_type) != size || typeArithClass(y->t_type) != typeArithClass(d->t_type))))
        return false;
    trees_node_t *inner = y;
    while (inner->t_op == CONV && inner->t_left)
        inner = inner->t_left;
    const bool plain = inner->t_op == ID || inner->t_op == CONST;
    trees_node_t *k = shift ? v->t_right : nullptr;
    if (shift) {
        if (!k || !slPlainOperand(k, d) || (k->t_op != CONST && nodeSideEffects(y) != 0))
            return false;
        // A constant count past x's bits shifts all of a wider value's low
        // bytes out, while x's own shift that far is taken for x itself.
        if (k->t_op == CONST && (k->t_val < 0 || k->t_val >= int64_t(8) * size))
            return false;
        // A byte variable shifted left, or right unsigned, by 2 to 7 is
        // rotated in W from where it lies and stored once: no copy first;
        // so is a signed one from 3 on, its sign tested where it lies (a
        // second read, so not of a volatile one). The shift is taken in x's
        // type straight from y, whose low byte is all a left shift needs,
        // so that those forms find it. (y is a byte by then unless its low
        // byte cannot be read in place, as of a call's value area: the
        // forms take no wider operand.)
        if (k->t_op == CONST && size == 1 && k->t_val >= 2 && y->t_op == ID && typeSize(y->t_type) == size &&
            !predStackVar(y) && !predStackVar(d) &&
            (op == SHL || typeArithClass(d->t_type) != ARITH_SIGNED || (k->t_val >= 3 && !nodeHasVolatile(y)))) {
            trees_node_t *w = buildtree(op, nodeCopyTree(y), nodeCopyTree(k));
            w->t_type = d->t_type;
            nodeFreeTree(s->t_right);
            s->t_right = w;
            return false;
        }
        // Wider variables shifted by a constant have forms of their own that
        // move whole bytes; so has a signed byte shifted right by 2 or 3.
        if (k->t_op == CONST && ((size > 1 && plain) || (op == SHR && typeArithClass(d->t_type) == ARITH_SIGNED &&
                                                         k->t_val >= 2 && k->t_val <= 3)))
            return false;
    } else if (plain) {
        // ~y and -y of a variable or a constant are formed where they go.
        return false;
    }
    trees_node_t *then = shift ? buildtree(op == SHL ? ASSHL : ASSHR, nodeCopyTree(d), nodeCopyTree(k))
                               : buildtree(ASSIGN, nodeCopyTree(d), buildtree(op, nodeCopyTree(d), nullptr));
    slLowerStart(d, y, vec);
    nodeFreeTree(s);
    nodeLowerStmt(then, vec);
    return true;
}

// Whether a value reads neither x nor anything x may alias, and has no
// effects: constants and other variables under arithmetic.
bool slIndependentOf(const trees_node_t *tp, const trees_node_t *x)
{
    if (!tp)
        return false;
    switch (tp->t_op) {
    case CONST:
        return true;
    case ID:
        return slOwnStorage(tp) && tp->t_sym != x->t_sym;
    case CONV:
    case COMPL:
    case NEG:
        return slIndependentOf(tp->t_left, x);
    case PLUS:
    case MINUS:
    case AND:
    case OR:
    case XOR:
    case SHL:
    case SHR:
        return slIndependentOf(tp->t_left, x) && slIndependentOf(tp->t_right, x);
    default:
        return false;
    }
}

// x = (y << k) op z and x = (y >> k) op z for + - & | ^, and z op the
// shift where op commutes: the shift formed in x, then x op= z. z reads
// nothing x holds, and, when the shift may call, nothing but constants;
// the low bytes of x need only the low bytes of both operands.
bool slSplitCombine(trees_node_t *s, vec_t *vec)
{
    trees_node_t *d, *v;
    uint32_t size;
    if (!slInPlaceParts(s, d, size, v) || !v->t_right)
        return false;
    const uint32_t op = v->t_op;
    if (op != PLUS && op != MINUS && op != AND && op != OR && op != XOR)
        return false;
    const auto isShift = [size](trees_node_t *n) {
        n = slLowBytes(n, size);
        return n && (n->t_op == SHL || n->t_op == SHR) && slIntegerOfSize(n->t_type, size);
    };
    trees_node_t *a = v->t_left, *z = v->t_right;
    if (!isShift(a) && op != MINUS && isShift(z))
        std::swap(a, z);
    if (!isShift(a) || !slIndependentOf(z, d) || !slIntegerOfSize(z->t_type, size))
        return false;
    if (nodeSideEffects(a) != 0 && slLowBytes(z, size)->t_op != CONST)
        return false;
    // The shift of x itself, in x's size and class, goes in place at once.
    trees_node_t *sh = slLowBytes(a, size), *first = nullptr;
    if (sh->t_left->t_op == ID && sh->t_left->t_sym == d->t_sym && typeSize(sh->t_type) == size &&
        typeSize(sh->t_left->t_type) == size && typeArithClass(sh->t_type) == typeArithClass(d->t_type))
        first = buildtree(sh->t_op == SHL ? ASSHL : ASSHR, nodeCopyTree(d), nodeCopyTree(sh->t_right));
    trees_node_t *tn = nodeNewType(d->t_type);
    trees_node_t *then = buildtree(treesAssignOp(op), nodeCopyTree(d), nodeConvertTo(nodeCopyTree(z), tn));
    nodeFree(tn);
    if (first)
        nodeLowerStmt(first, vec);
    else
        slLowerStart(d, a, vec);
    nodeFreeTree(s);
    nodeLowerStmt(then, vec);
    return true;
}

// x = y << n and x = y >> n of 64 bits, where the rules have no form of
// their own (a count in a variable, or y on the software stack and x not):
// x = y, then x shifted in place. Where x cannot hold the steps (volatile,
// no plain variable, read by the count, of the other signedness for a
// right shift) they go in a temporary, copied to x at the end.
bool slSplitWideShift(trees_node_t *s, vec_t *vec)
{
    trees_node_t *d = s->t_left, *v = s->t_right;
    if (s->t_op != ASSIGN || !d || !cg_curfunc || !v || (v->t_op != SHL && v->t_op != SHR) ||
        !slIntegerOfSize(d->t_type, 8) || typeSize(d->t_type) != 8 || !slIntegerOfSize(v->t_type, 8) ||
        typeSize(v->t_type) != 8 || !v->t_left || typeSize(v->t_left->t_type) != 8)
        return false;
    trees_node_t *y = v->t_left, *k = v->t_right;
    if (!k || nodeSideEffects(y) != 0 || nodeSideEffects(k) != 0)
        return false;
    if (k->t_op == CONST && (k->t_val < 1 || k->t_val > 63 || !predStackVar(y) || predStackVar(d)))
        return false;
    // A volatile count is still read once, after x is stored.
    const trees_node_t *kv = k;
    while (kv && kv->t_op == CONV)
        kv = kv->t_left;
    const bool countApart = slPlainOperand(k, d) || (kv && kv->t_op == ID && kv->t_sym && kv->t_sym != d->t_sym &&
                                                      !(kv->t_sym->s_flags & (S_FAKE | S_ABSOLUTE)));
    const bool inPlace = d->t_op == ID && slOwnStorage(d) && !nodeIsArgumentStore(d) && countApart &&
                         (v->t_op == SHL || typeArithClass(v->t_type) == typeArithClass(d->t_type));
    trees_node_t *x = inPlace ? nodeCopyTree(d) : slTemp(v);
    trees_node_t *then = buildtree(v->t_op == SHL ? ASSHL : ASSHR, nodeCopyTree(x), nodeCopyTree(k));
    slLowerStart(x, y, vec);
    nodeLowerStmt(then, vec);
    if (inPlace) {
        nodeFreeTree(x);
        nodeFreeTree(s);
        return true;
    }
    s->t_right = x;
    nodeFreeTree(v);
    nodeLowerStmt(s, vec);
    return true;
}

uint32_t lowerSimplified(trees_node_t *s, vec_t *vec)
{
    if (!s)
        return vec_size(vec) == 0;
    if (slSplitInPlace(s, vec) || slSplitCombine(s, vec) || slSplitWideShift(s, vec))
        return 0;
    nodeSetMsgPos(s);
    const uint32_t dope = dopetab[s->t_op];
    switch (s->t_op) {
    case CBRANCH:
        return slLowerBranch(s, vec);
    case ANDAND:
    case OROR:
        return slLowerLogicalStmt(s, vec);
    case QUEST:
        if (!slIsQuest(s))
            return slEmit(s, vec);
        return slLowerQuestStmt(s, vec);
    case FORCE: {
        trees_node_t *v = s->t_left;
        if (v && typeArithClass(v->t_type) == ARITH_BIT && !isBoolType(v->t_type) && !nodeIsConstExpr(v) &&
            v->t_op != CONV)
            return slLowerForceBit(s, vec);
        return slEmit(s, vec);
    }
    case COMMA:
    case SEQ: {
        trees_node_t *l = s->t_left, *r = s->t_right;
        nodeFree(s);
        uint32_t flag = nodeLowerStmt(l, vec);
        return nodeLowerStmt(r, vec) | flag;
    }
    case POSTINC:
    case POSTDEC:
        if (!isBoolType(s->t_type))
            s->t_op = s->t_op == POSTINC ? ASPLUS : ASMINUS;
        return slEmit(s, vec);
    case STAR:
        if (slVolatile(s))
            return slEmitRead(s, vec);
        return slDrop(s, vec);
    case ID:
        if (slVolatile(s))
            return slEmitRead(s, vec);
        if (s->t_sym && (s->t_sym->s_flags2 & S2_VOLACCESS))
            return slEmit(s, vec);
        return slDrop(s, vec);
    case MEMBER: {
        // A member of a volatile structure is volatile itself.
        const trees_node_t *m = s;
        while (m->t_op == MEMBER && m->t_left && !slVolatile(m))
            m = m->t_left;
        if (slVolatile(m))
            return slEmitRead(s, vec);
        return slDrop(s, vec);
    }
    case SWITCH:
        if (s->t_left && s->t_left->t_op != COMMA && slIsLabelConst(s->t_right)) {
            trees_node_t *l = s->t_left, *label = s->t_right;
            nodeFree(s);
            const uint32_t flag = nodeLowerStmt(l, vec);
            return slEmit(slUnary(JUMP, label), vec) | flag;
        }
        if (trees_node_t *to = slConstSwitchTarget(s)) {
            trees_node_t *label = nodeCopyTree(to);
            nodeFreeTree(s);
            return slEmit(slUnary(JUMP, label), vec);
        }
        slNarrowSwitch(s);
        return slEmit(s, vec);
    default:
        if (!(dope & (DOP_SIDEEFFECT | DOP_CTRL)))
            return slDrop(s, vec);
        return slEmit(s, vec);
    }
}

bool slIsCondValue(const trees_node_t *tp)
{
    return slIsQuest(tp) || (tp && (tp->t_op == ANDAND || tp->t_op == OROR));
}

// The value of a "?", "&&" or "||" computed into a temporary of its own
// by statements before the call.
trees_node_t *slCondValueTemp(trees_node_t *v, vec_t *vec)
{
    if (v->t_op != QUEST)
        return stmtLowerLogicalValue(ASSIGN, slTemp(v), v, vec);
    trees_node_t *c, *t, *e;
    trees_node_t *x = slTemp(v);
    slTakeQuest(v, &c, &t, &e);
    return nodeLowerCondAssign(ASSIGN, x, c, t, e, vec);
}

// An argument store of a conditional value stays in the call: split into
// stores of its own, the parameter would be set by statements the call does
// not name, and those go as stores never read.
void slCondArgs(trees_node_t *call, vec_t *vec)
{
    for (uint32_t i = 0; i < vec_size(call->t_args); i++) {
        auto *a = static_cast<trees_node_t *>(vec_elementAt(call->t_args, i));
        if (!a || lexArity(a->t_op) != BINARY || !(dopetab[a->t_op] & DOP_SIDEEFFECT))
            continue;
        if (slIsCondValue(a->t_right))
            a->t_right = slCondValueTemp(a->t_right, vec);
    }
}

} // namespace

bool nodeLowerCondExprActs(const trees_node_t *tp)
{
    switch (tp->t_op) {
    case QUEST:
    case ANDAND:
    case OROR:
        return true;
    case ASSIGN:
    case ASAND:
    case ASPLUS:
    case ASMINUS:
    case ASXOR:
    case ASOR: {
        // Asked for its effects, a destination not asked before keeps them.
        const trees_node_t *d = tp->t_left;
        return d && d->t_op == ID && !(d->t_flag & (NODE_SIDEEFFECT | NODE_VOLATILE | NODE_PURE));
    }
    default:
        // The arguments and a returned value change only where they hold
        // one of the operators above.
        return false;
    }
}

trees_node_t *nodeLowerCondExpr(void *ctx, trees_node_t *node, bool, bool, bool)
{
    auto *vec = static_cast<vec_t *>(ctx);
    trees_node_t *r = nullptr;
    if (node->t_args && cg_curfunc)
        slCondArgs(node, vec);
    switch (node->t_op) {
    case ASSIGN:
    case ASAND:
    case ASPLUS:
    case ASMINUS:
    case ASXOR:
    case ASOR:
        r = node->t_right;
        // An argument's value is computed in the argument's own place: a
        // lowered ?:, && or || assigned straight into it would run before
        // the other arguments, whose calls may reuse the parameter's bytes.
        if (!r || !node->t_left || node->t_left->t_op != ID || nodeSideEffects(node->t_left) != 0 ||
            nodeIsArgumentStore(node->t_left))
            return node;
        if (slIsQuest(r)) {
            trees_node_t *c, *t, *e, *x = node->t_left;
            const uint32_t op = node->t_op;
            slTakeQuest(r, &c, &t, &e);
            nodeFree(node);
            return nodeLowerCondAssign(op, x, c, t, e, vec);
        }
        if (r->t_op == ANDAND || r->t_op == OROR) {
            trees_node_t *x = node->t_left;
            const uint32_t op = node->t_op;
            nodeFree(node);
            return stmtLowerLogicalValue(op, x, r, vec);
        }
        return node;
    case FORCE:
        r = node->t_left;
        if (slIsQuest(r)) {
            trees_node_t *c, *t, *e;
            node->t_left = nullptr;
            slTakeQuest(r, &c, &t, &e);
            return nodeLowerCondAssign(FORCE, node, c, t, e, vec);
        }
        if (r && (r->t_op == ANDAND || r->t_op == OROR)) {
            node->t_left = nullptr;
            return stmtLowerLogicalValue(FORCE, node, r, vec);
        }
        return node;
    case QUEST: {
        if (!cg_curfunc || !slIsQuest(node))
            return node;
        trees_node_t *c, *t, *e;
        trees_node_t *x = slTemp(node);
        slTakeQuest(node, &c, &t, &e);
        return nodeLowerCondAssign(ASSIGN, x, c, t, e, vec);
    }
    case ANDAND:
    case OROR:
        if (!cg_curfunc)
            return node;
        return stmtLowerLogicalValue(ASSIGN, slTemp(node), node, vec);
    default:
        return node;
    }
}

namespace {

// The constant operand of a compound assignment that leaves its
// destination as it was.
bool slIdentityOperand(uint32_t op, const trees_node_t *v)
{
    while (v && v->t_op == CONV)
        v = v->t_left;
    if (!v || v->t_op != CONST || v->t_val != 0)
        return false;
    return op == ASOR || op == ASXOR || op == ASPLUS || op == ASMINUS || op == ASSHL || op == ASSHR;
}

// x shifted by one: the shift's direction, or 0.
uint32_t slShiftByOne(const trees_node_t *n, const trees_node_t *x)
{
    if (!n || (n->t_op != SHL && n->t_op != SHR) || !n->t_right || n->t_right->t_op != CONST || n->t_right->t_val != 1 ||
        !n->t_left || typeSize(n->t_type) != typeSize(x->t_type))
        return 0;
    return nodeEqual(const_cast<trees_node_t *>(n->t_left), const_cast<trees_node_t *>(x)) ? n->t_op : 0;
}

// x = (x & 1) ? (x >> 1) ^ k : x >> 1, and x = (x & top) ? (x << 1) ^ k :
// x << 1, the step of a bitwise CRC: the constant goes in first, moved
// the other way by one so that it lands where it must (it leaves the bit
// tested alone), and the shift is made once, after the join. Where k has
// the bit the shift brings in, the shift is a rotation: the bit tested
// comes round into that place, set exactly when k went in. Also with |.
bool slLowerShiftStep(trees_node_t *x, trees_node_t *c, trees_node_t *t, trees_node_t *e, vec_t *vec)
{
    if (!x || x->t_op != ID || !x->t_sym || slVolatile(x) || typeArithClass(x->t_type) != ARITH_UNSIGNED || !c || !t ||
        !e)
        return false;
    const uint32_t size = typeSize(x->t_type);
    if (size != 2 && size != 4)
        return false;
    bool swapped = false;
    const trees_node_t *test = c;
    if ((test->t_op == NE || test->t_op == EQ) && test->t_right && test->t_right->t_op == CONST &&
        test->t_right->t_val == 0) {
        swapped = test->t_op == EQ;
        test = test->t_left;
    }
    // A test narrowed to the bytes that hold the bit.
    uint32_t kept = size;
    while (test && test->t_op == CONV && test->t_left) {
        kept = std::min(kept, typeSize(test->t_type));
        test = test->t_left;
    }
    if (!test || test->t_op != AND || !test->t_right || test->t_right->t_op != CONST || !test->t_left)
        return false;
    // The test of bit 0 may read x's low byte alone.
    const trees_node_t *tested = test->t_left;
    const bool whole = nodeEqual(const_cast<trees_node_t *>(tested), x);
    const bool lowPart = tested->t_op == ID && tested->t_sym == x->t_sym && typeSize(tested->t_type) < size;
    if (!whole && !lowPart)
        return false;
    trees_node_t *set = swapped ? e : t, *clear = swapped ? t : e;
    const uint32_t dir = slShiftByOne(clear, x);
    if (!dir || (set->t_op != XOR && set->t_op != OR) || !set->t_right || set->t_right->t_op != CONST ||
        !nodeEqual(set->t_left, clear))
        return false;
    const uint64_t mask = size == 4 ? 0xFFFFFFFFull : 0xFFFFull, top = (mask >> 1) + 1;
    const uint64_t bit = static_cast<uint64_t>(test->t_right->t_val) & mask;
    if (bit != (dir == SHR ? 1 : top) || (lowPart && dir != SHR) || kept == 0 || (kept < 8 && (bit >> (8 * kept)) != 0))
        return false;
    const uint64_t k = static_cast<uint64_t>(set->t_right->t_val) & mask;
    const bool rotate = (k & (dir == SHR ? top : 1)) != 0;
    // The rotations have rules for objects of this module and the frame;
    // an object defined elsewhere is reached through fsr0.
    if (rotate && x->t_sym->s_storage >= GLOBVAR && !(x->t_sym->s_flags & S_DEFINED))
        return false;
    const uint64_t first = dir == SHR ? (k << 1) & mask : k >> 1;
    trees_node_t *m = slNewLabelNode();
    // Past the constant when the bit is clear: c says so itself when the arms
    // came the other way round.
    nodeLowerStmt(slBranch(swapped ? c : slNot(c), nodeCopyTree(m)), vec);
    slEmit(buildtree(set->t_op == XOR ? ASXOR : ASOR, nodeCopyTree(x),
                     nodeNewTypedConst(static_cast<int64_t>(first), x->t_type)),
           vec, true);
    vec_add(vec, slUnary(LABEL, m));
    const uint32_t shift = rotate ? (dir == SHR ? ASRROTATE : ROTATE) : (dir == SHR ? ASSHR : ASSHL);
    slEmit(buildtree(shift, nodeCopyTree(x), nodeCopyTree(clear->t_right)), vec, true);
    nodeFreeTree(t);
    nodeFreeTree(e);
    return true;
}

} // namespace

trees_node_t *nodeLowerCondAssign(uint32_t op, trees_node_t *x, trees_node_t *c, trees_node_t *t, trees_node_t *e,
                                  vec_t *vec)
{
    if (op == ASSIGN && slLowerShiftStep(x, c, t, e, vec))
        return x;
    bool general = op != ASSIGN || slNamesDest(x, c) || slVolatile(x);
    if (!general && x->t_op == ID && x->t_sym && (x->t_sym->s_flags & S_FRAME) && nodeFindCall(t))
        general = true;
    if (!general) {
        // e is assigned whatever c gives: only right when that is unseen.
        trees_node_t probe{};
        probe.t_op = ASSIGN;
        probe.t_flag = NODEINUSE;
        probe.t_type = x->t_type;
        probe.t_left = x;
        probe.t_right = e;
        general = nodeSideEffects(&probe) != 0;
    }
    trees_node_t *m = slNewLabelNode();
    if (!general) {
        slEmit(buildtree(ASSIGN, nodeCopyTree(x), e), vec, true);
        nodeLowerStmt(slBranch(slNot(c), nodeCopyTree(m)), vec);
        slEmit(buildtree(ASSIGN, nodeCopyTree(x), t), vec, true);
        vec_add(vec, slUnary(LABEL, m));
        return x;
    }
    // An arm that changes nothing (x |= 0, x += 0) is left out: only the
    // other arm is made, and the empty one warns of no lost code.
    if (slIdentityOperand(op, e) && !slVolatile(x)) {
        nodeFreeTree(e);
        nodeLowerStmt(slBranch(slNot(c), nodeCopyTree(m)), vec);
        slEmit(slAssign(op, x, t), vec, true);
        vec_add(vec, slUnary(LABEL, m));
        return x;
    }
    if (slIdentityOperand(op, t) && !slVolatile(x)) {
        nodeFreeTree(t);
        nodeLowerStmt(slBranch(c, nodeCopyTree(m)), vec);
        slEmit(slAssign(op, x, e), vec, true);
        vec_add(vec, slUnary(LABEL, m));
        return x;
    }
    trees_node_t *n = slNewLabelNode();
    nodeLowerStmt(slBranch(c, nodeCopyTree(m)), vec);
    slEmit(slAssign(op, x, e), vec, true);
    vec_add(vec, slUnary(JUMP, nodeCopyTree(n)));
    vec_add(vec, slUnary(LABEL, m));
    slEmit(slAssign(op, x, t), vec, true);
    if (op == FORCE) {
        nodeFree(x);
        return slUnary(LABEL, n);
    }
    vec_add(vec, slUnary(LABEL, n));
    return x;
}

trees_node_t *stmtLowerLogicalValue(uint32_t op, trees_node_t *d, trees_node_t *c, vec_t *vec)
{
    // The branches may test conditions of their own: lowered further.
    vec_t *made = vec_new();
    trees_node_t *r = nodeLowerLogicalValue(op, d, c, made);
    for (uint32_t k = 0; k < vec_size(made); ++k) {
        auto *stmt = static_cast<trees_node_t *>(vec_elementAt(made, k));
        if (stmt->t_op == CBRANCH)
            nodeLowerStmt(stmt, vec);
        else
            vec_add(vec, stmt);
    }
    vec_free(made);
    return r;
}

namespace {

// n is what a "*" of tree t reads through.
bool slIsDerefOf(const trees_node_t *t, const trees_node_t *n)
{
    if (!t)
        return false;
    if (t->t_op == STAR && t->t_left == n)
        return true;
    for (uint32_t i = 0; t->t_args && i < vec_size(t->t_args); i++)
        if (slIsDerefOf(static_cast<const trees_node_t *>(vec_elementAt(t->t_args, i)), n))
            return true;
    const uint32_t arity = lexArity(t->t_op);
    return ((arity == UNARY || arity == BINARY) && slIsDerefOf(t->t_left, n)) ||
           (arity == BINARY && slIsDerefOf(t->t_right, n));
}

} // namespace

bool nodeLowerPostOpsActs(const trees_node_t *tp)
{
    return tp->t_op == POSTINC || tp->t_op == POSTDEC || (tp->t_args && !(tp->t_flag & NODE_ARGSORDERED));
}

trees_node_t *nodeLowerPostOps(void *pctx, trees_node_t *node, bool, bool tagged, bool)
{
    auto *ctx = static_cast<stmt_lower_ctx_t *>(pctx);
    if ((node->t_op == POSTINC || node->t_op == POSTDEC) && local_rewriteIncDec(node)) {
        const uint32_t op = node->t_op;
        trees_node_t *x = node->t_left, *k = node->t_right;
        if (x->t_op != STAR && !tagged) {
            trees_node_t *old = nodeCopyTree(x);
            nodeFree(node);
            nodeLowerStmt(slIncrement(op, x, k), ctx->vec);
            return old;
        }
        // In a return's store the step cannot follow: the result area may
        // hold the variable stepped (a parameter), so the old value goes
        // into a temporary first; in a condition only *p++ of a pointer
        // reached directly has rules (not of one on the software stack).
        const auto *stmt = static_cast<trees_node_t *>(vec_elementAt(ctx->vec, ctx->index + ctx->inserted));
        const bool viaTemp = tagged && stmt &&
                             ((stmt->t_flag & NODE_TAGGED) || !slIsDerefOf(stmt, node) || predStackVar(x));
        if ((!local_incDecNeedsTemp(node) && !viaTemp) || !cg_curfunc)
            return node;
        trees_node_t *t;
        if (x->t_op != STAR) {
            t = slTemp(x);
            slInsert(ctx, buildtree(ASSIGN, nodeCopyTree(t), nodeCopyTree(x)));
            slInsert(ctx, slIncrement(op, x, k));
        } else {
            trees_node_t *p = x->t_left;
            sym_symbol_t *tempptr = symTempVarFor(cg_curfunc, p);
            DB_ASSERT(tempptr != NULL);
            trees_node_t *q = nodeNewSym(tempptr);
            t = slTemp(x);
            slInsert(ctx, buildtree(ASSIGN, nodeCopyTree(q), p));
            x->t_left = q;
            slInsert(ctx, buildtree(ASSIGN, nodeCopyTree(t), nodeCopyTree(x)));
            slInsert(ctx, slIncrement(op, x, k));
        }
        nodeFree(node);
        return t;
    }
    if (node->t_args && !(node->t_flag & NODE_ARGSORDERED))
        slOrderArgs(node);
    return node;
}
