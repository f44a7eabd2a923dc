// Use counting for the constant replacement, and the start-up assignment
// scan: a cleared object whose first access at the start of main is an
// assignment of something other than 0 needs no clearing.
#include "optim_uses.h"

#include <map>
#include <utility>
#include <vector>

#include "fold.h"
#include "lex.h"
#include "optim_blocks.h"
#include "ptrset.h"
#include "qvdebug.h"
#include "sym.h"
#include "trees_walk.h"

namespace {

// Right operand and arguments, the node, then the left operand.
constexpr uint32_t COUNT_ORDER = 98;

bool writesLeft(const trees_node_t *tp)
{
    const uint32_t dope = dopetab[tp->t_op];
    return (dope & ARITY) == BINARY && (dope & (DOP_SIDEEFFECT | DOP_CTRL)) == DOP_SIDEEFFECT;
}

// The objects a dereference may reach: the targets of its operand's point,
// or of the operand's left when the operand computes an address. With
// known, whether they are all named; without, every target must be.
std::vector<sym_symbol_t *> derefTargets(const trees_node_t *star, bool *known)
{
    std::vector<sym_symbol_t *> out;
    const trees_node_t *p = star->t_left;
    if (p && lexArity(p->t_op) == BINARY)
        p = p->t_left;
    const sym_point_t *pt = p ? p->t_point : nullptr;
    if (known)
        *known = pt && pt->p_targets && !ptrset_isEmpty(pt->p_targets);
    if (!pt || !pt->p_targets)
        return out;
    vec_t *v = ptrset_toVector(pt->p_targets);
    for (uint32_t i = 0; i < vec_size(v); i++) {
        auto *t = static_cast<sym_point_t *>(vec_elementAt(v, i));
        DB_ASSERT(known || t->p_sym);
        if (t->p_sym)
            out.push_back(t->p_sym);
        else if (known)
            *known = false;
    }
    vec_free(v);
    return out;
}

void countRead(optim_block_t *bp, sym_symbol_t *v)
{
    optim_varuse_t *u = usageLookup(bp, v);
    if (!u)
        return;
    if (u->v_uses++ == 0)
        u->v_first = bp->b_curstmt;
    u->v_entry |= VE_READ;
    u->v_lastuse = bp->b_curstmt;
}

// ------------------------------------------------------ start-up scan

bool onClearList(const sym_symbol_t *s)
{
    return s && lex_state.clearlist && s->s_initlist == lex_state.clearlist;
}

// Read before it was assigned: the program relies on its clearing.
void protectCleared(sym_symbol_t *s)
{
    if (onClearList(s))
        s->s_flags2 |= S2_RMW;
}

bool flagReads(trees_node_t *tp);

// The destination of a plain assignment: what it reads to find it, and the
// rest of an object written in part.
bool flagDestination(trees_node_t *l)
{
    switch (l->t_op) {
    case ID:
        return true;
    case STAR:
        return flagReads(l->t_left);
    default:
        return flagReads(l);
    }
}

// Protects the cleared objects the tree reads, through pointers too, and
// those whose address it takes (what reads through that address is not
// always seen). False when it reads through a pointer of unknown targets.
bool flagReads(trees_node_t *tp)
{
    if (!tp)
        return true;
    bool known = true;
    if (tp->t_op == ID) {
        protectCleared(tp->t_sym);
        return true;
    }
    if (tp->t_op == STAR) {
        for (sym_symbol_t *s : derefTargets(tp, &known))
            protectCleared(s);
    } else if (writesLeft(tp) && tp->t_left) {
        known = tp->t_op == ASSIGN ? flagDestination(tp->t_left) : flagReads(tp->t_left);
        return flagReads(tp->t_right) && known;
    }
    if (tp->t_args)
        for (uint32_t i = 0; i < vec_size(tp->t_args); i++)
            known = flagReads(static_cast<trees_node_t *>(vec_elementAt(tp->t_args, i))) && known;
    const uint32_t arity = lexArity(tp->t_op);
    if (arity == UNARY || arity == BINARY)
        known = flagReads(tp->t_left) && known;
    if (arity == BINARY)
        known = flagReads(tp->t_right) && known;
    return known;
}

// Writes of cleared objects below the value of an assignment chain.
void flagWrites(trees_node_t *tp)
{
    if (!tp)
        return;
    if (writesLeft(tp) && tp->t_left && tp->t_left->t_op == ID)
        protectCleared(tp->t_left->t_sym);
    if (tp->t_args)
        for (uint32_t i = 0; i < vec_size(tp->t_args); i++)
            flagWrites(static_cast<trees_node_t *>(vec_elementAt(tp->t_args, i)));
    const uint32_t arity = lexArity(tp->t_op);
    if (arity == UNARY || arity == BINARY)
        flagWrites(tp->t_left);
    if (arity == BINARY)
        flagWrites(tp->t_right);
}

struct scan_call_t {
    trees_node_t *node;
    bool conditional; // may not be made at all
};

// The calls of a tree in the order they are made.
void collectCalls(trees_node_t *tp, bool conditional, std::vector<scan_call_t> &out)
{
    if (!tp)
        return;
    const uint32_t dope = dopetab[tp->t_op];
    const uint32_t arity = dope & ARITY;
    if (arity == UNARY || arity == BINARY)
        collectCalls(tp->t_left, conditional, out);
    if (tp->t_args)
        for (uint32_t i = 0; i < vec_size(tp->t_args); i++)
            collectCalls(static_cast<trees_node_t *>(vec_elementAt(tp->t_args, i)), conditional, out);
    if (arity == BINARY)
        collectCalls(tp->t_right, conditional || ((dope & DOP_SEQ) && (dope & DOP_COND)), out);
    if (tp->t_op == CALL || tp->t_op == CALLZAP)
        out.push_back({tp, conditional});
}

bool clearingMovable(const sym_symbol_t *x)
{
    if (!onClearList(x) || (x->s_flags2 & (S2_RMW | S2_SHAREDACCESS)) || x->s_section)
        return false;
    const sym_type_t *t = x->s_type ? typeUnqual(x->s_type) : nullptr;
    if (!t || t->t_item == T_STRUCT || t->t_item == T_ARRAY)
        return false;
    return !(typeQuals(x->s_type) & Q_VOLATILE);
}

void moveToKept(sym_symbol_t *x)
{
    lexMoveObject(x, lex_state.keptlist);
}

struct init_scan_t {
    // Bodies scanned, with their answer; false while one is being scanned.
    std::map<const optim_func_t *, bool> done;
};

bool scanBody(init_scan_t &sc, optim_func_t *fp, bool beforeLabel);

bool scanCall(init_scan_t &sc, const scan_call_t &c, bool beforeLabel)
{
    const trees_node_t *callee = c.node->t_left;
    if (!callee || callee->t_op != ID || !callee->t_sym)
        return false;
    sym_symbol_t *fn = callee->t_sym;
    if ((fn->s_flags2 & (S2_RECURSIVE | S2_INLINE)) || (typeQuals(fn->s_type) & Q_INLINE))
        return false;
    if (!fn->s_func)
        return true;
    // A body met again answers as before; one still being scanned calls
    // itself.
    const auto seen = sc.done.find(fn->s_func);
    if (seen != sc.done.end())
        return seen->second;
    return scanBody(sc, fn->s_func, beforeLabel && !c.conditional);
}

bool endsStraightLine(uint32_t op)
{
    switch (op) {
    case CBRANCH:
    case JUMP:
    case JUMPE:
    case SWITCH:
    case FORCE:   // a return
    case ASMNODE: // may jump, or read what no tree shows
        return true;
    default:
        return false;
    }
}

bool scanBody(init_scan_t &sc, optim_func_t *fp, bool beforeLabel)
{
    sc.done[fp] = false;
    bool ok = true;
    for (uint32_t i = 0; ok && fp->f_trees && i < vec_size(fp->f_trees); i++) {
        auto *t = static_cast<trees_node_t *>(vec_elementAt(fp->f_trees, i));
        if (!t)
            continue;
        if (t->t_op == LABEL || t->t_op == LABELE) {
            beforeLabel = false;
            continue;
        }
        if (endsStraightLine(t->t_op)) {
            ok = false;
            break;
        }
        if (t->t_op != CALL && t->t_op != CALLZAP) {
            trees_node_t *s = nodeSimplify(t);
            if (s && s != t) {
                vec_setAt(fp->f_trees, s, i);
                t = s;
            }
            if (endsStraightLine(t->t_op)) {
                ok = false;
                break;
            }
        }
        // What the statement reads is read before any callee runs and
        // before its own assignments.
        if (!flagReads(t)) {
            ok = false;
            break;
        }
        std::vector<scan_call_t> calls;
        collectCalls(t, false, calls);
        for (const scan_call_t &c : calls)
            if (!scanCall(sc, c, beforeLabel)) {
                ok = false;
                break;
            }
        if (!ok)
            break;
        trees_node_t *r = mainInitScanTree(t, beforeLabel);
        if (r && r != t)
            vec_setAt(fp->f_trees, r, i);
    }
    sc.done[fp] = ok;
    return ok;
}

} // namespace

trees_node_t *funcCountUses(void *block, trees_node_t *tp, bool conditional, bool tagged, bool)
{
    auto *bp = static_cast<optim_block_t *>(block);
    if (tp->t_op == ID) {
        if (tp->t_sym)
            countRead(bp, tp->t_sym);
        return tp;
    }
    if (tp->t_op == STAR) {
        for (sym_symbol_t *s : derefTargets(tp, nullptr))
            countRead(bp, s);
        return tp;
    }
    trees_node_t *l = tp->t_left;
    if (!writesLeft(tp) || !l)
        return tp;
    if (l->t_op == ID) {
        usageNoteAt(bp, l->t_sym, tp, conditional);
        return nullptr;
    }
    if (l->t_op == BITFIELD && l->t_left && l->t_left->t_op == ID) {
        usageNoteAt(bp, l->t_left->t_sym, tp, tp->t_op == ASSIGN || conditional);
        return nullptr;
    }
    if (l->t_op == STAR) {
        const std::vector<sym_symbol_t *> targets = derefTargets(l, nullptr);
        for (sym_symbol_t *s : targets)
            usageNoteAt(bp, s, tp, targets.size() == 1 ? conditional : true);
        // The pointer itself is read.
        l->t_left = nodeWalk(COUNT_ORDER, block, l->t_left, funcCountUses, conditional, tagged, true);
        return nullptr;
    }
    return tp;
}

trees_node_t *mainInitScanTree(trees_node_t *tp, bool beforeLabel)
{
    if (!tp)
        return tp;
    flagReads(tp);
    if (tp->t_op != ASSIGN)
        return tp;
    std::vector<sym_symbol_t *> chain;
    trees_node_t *v = tp;
    for (; v && v->t_op == ASSIGN; v = v->t_right)
        if (v->t_left && v->t_left->t_op == ID && v->t_left->t_sym)
            chain.push_back(v->t_left->t_sym);
    flagWrites(v);
    // After the first label the statement may run again later: it settles
    // nothing about the first access.
    if (!beforeLabel)
        return tp;
    const bool zero = v && v->t_op == CONST && v->t_val == 0;
    for (sym_symbol_t *x : chain)
        if (!zero && clearingMovable(x))
            moveToKept(x);
    return tp;
}

bool mainInitScan(optim_func_t *fp)
{
    if (!fp)
        return true;
    init_scan_t sc;
    return scanBody(sc, fp, true);
}
