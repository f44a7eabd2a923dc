// The flow pass over jumps, skips and returns of one code psect, and the
// common-code hoist in front of conditional branches.
#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "asexpr.h"
#include "asnode.h"
#include "asopt.h"
#include "asops.h"
#include "assfr.h"
#include "astokens.h"
#include "encode.h"
#include "regtrack.h"

namespace {

constexpr uint32_t REACHABLE = 0x0008;

bool is_return(const as_node_t *n)
{
    return n && (n->op_type == TK_RETURN || n->op_type == TK_RETLW);
}

bool symbol_operand(const as_node_t *n)
{
    return n->n_op1.o_value.v_rtype == OBJ_CMPLX_NAME && n->n_op1.o_value.v_sym;
}

bool global_target(const as_node_t *n)
{
    return symbol_operand(n) && (n->n_op1.o_value.v_sym->s_flags & AS_SYM_GLOBAL);
}

// The defined label of a jump, not global, or null.
as_node_t *local_target(const as_node_t *n)
{
    if (!symbol_operand(n) || global_target(n))
        return nullptr;
    return opt_target(n);
}

// The first instruction at a label, labels passed over.
as_node_t *first_at(as_node_t *label)
{
    if (!label)
        return nullptr;
    as_node_t *x = label;
    while (x && x->op_type && (x->op_type == TK_NAME || (x->n_flags & AS_NODE_NOASM)))
        x = x->n_next;
    return x && x->op_type && opt_isInstruction(x) ? x : nullptr;
}

bool free_node(const as_node_t *n)
{
    return n && !opt_isProtected(n);
}

// The node directly after n (unassembled ones passed over).
as_node_t *direct(as_node_t *n)
{
    as_node_t *x = n->n_next;
    while (x && x->op_type && (x->n_flags & AS_NODE_NOASM))
        x = x->n_next;
    return x && x->op_type ? x : nullptr;
}

void flip(as_node_t *skip)
{
    skip->n_subop ^= 0x1000;
    opt_state.changed = true;
}

// F1: code behind an unconditional transfer up to the next label.
void dead_code_after(as_node_t *n)
{
    for (as_node_t *x = n->n_next, *next; !node_list_end(x); x = next) {
        next = x->n_next;
        if (x->op_type == 0)
            continue;
        if (!opt_isInstruction(x) || x->op_type == TK_NAME)
            break;
        if (opt_isProtected(x) || (x->n_flags & AS_NODE_NOASM))
            continue;
        opt_delete(x);
    }
}

// The F15 shape for a counting skip: s; goto L; X; L: becomes s'; X; L:,
// the opposite skip over X. The count and where it goes stay the same.
bool counting_skip_over(as_node_t *s, as_node_t *g)
{
    const uint16_t flipped = opt_countingInverse(s->n_subop);
    as_node_t *after = opt_nextInstr(g);
    as_node_t *ll = local_target(g);
    if (!flipped || !ll || !after)
        return false;
    as_node_t *y = opt_nextInstr(after);
    if (!y || first_at(ll) != y)
        return false;
    s->n_subop = flipped;
    opt_state.changed = true;
    return opt_delete(g);
}

bool skip_rules(as_symbol_t *psect, as_node_t *s)
{
    (void)psect;
    if (opt_afterSkip(s))
        return false;
    as_node_t *g = direct(s);
    if (!g || !free_node(g))
        return false;
    // F2
    if (is_return(g) && s->op_type == TK_BTFSX) {
        as_node_t *t = opt_nextInstr(g);
        const uint16_t want = s->n_subop == 0xB000 ? 0x9000 : 0x8000;
        if (t && t->op_type == TK_BITOP && t->n_subop == want && !opt_isVolatile(t) &&
            opt_sameJump(s, s) && opt_operandsEqual(&t->n_op1, &s->n_op1, false) &&
            opt_operandsEqual(&t->n_op2, &s->n_op2, false)) {
            as_node_t *r2 = opt_nextInstr(t);
            if (r2 && opt_sameInstruction(g, r2))
                return opt_delete(s);
        }
    }
    if (g->op_type == TK_GOTO && s->op_type == TK_SKIPF && !global_target(g))
        return counting_skip_over(s, g);
    if (g->op_type != TK_GOTO || s->op_type != TK_BTFSX || global_target(g))
        return false;
    // F3
    as_node_t *after = opt_nextInstr(g);
    as_node_t *l = opt_target(g);
    if (!opt_isVolatile(s) && symbol_operand(g) && l && after && first_at(l) == after) {
        opt_delete(g);
        return opt_delete(s);
    }
    as_node_t *ll = local_target(g);
    // F15
    if (ll && after) {
        as_node_t *y = opt_nextInstr(after);
        if (y && first_at(ll) == y) {
            flip(s);
            return opt_delete(g);
        }
    }
    // F16
    if (symbol_operand(g)) {
        as_node_t *s2 = direct(g);
        as_node_t *g2 = s2 ? direct(s2) : nullptr;
        if (s2 && s2->op_type == TK_BTFSX && g2 && g2->op_type == TK_GOTO && g2->n_subop == g->n_subop &&
            opt_operandsEqual(&g->n_op1, &g2->n_op1, false)) {
            flip(s);
            return opt_delete(g);
        }
    }
    // F17
    as_node_t *r = direct(g);
    if (is_return(r) && free_node(r)) {
        flip(s);
        node_unlink(r);
        node_link_after(s, r);
        return true;
    }
    // F18
    if (ll) {
        as_node_t *b = first_at(ll);
        const uint16_t want = s->n_subop == 0xB000 ? 0x8000 : 0x9000;
        if (b && b->op_type == TK_BITOP && b->n_subop == want && !opt_isVolatile(b) &&
            opt_operandsEqual(&b->n_op1, &s->n_op1, false) && opt_operandsEqual(&b->n_op2, &s->n_op2, false)) {
            as_node_t *beyond = direct(b);
            if (beyond) {
                as_node_t *label = beyond->op_type == TK_NAME ? beyond : nullptr;
                if (!label) {
                    label = opt_newLabel();
                    node_link_after(b, label);
                }
                opt_retarget(g, label);
                opt_state.changed = true;
                return true;
            }
        }
    }
    return false;
}

// F4 asks for the distance that a layout of the whole psect gives. One
// layout per candidate costs a walk over the psect each, so the pass lays
// out once and then bounds the distance by the sizes of the nodes between:
// after that layout only branches, gotos, calls and aligns can change size
// (the pass turns gotos into returns and makes gotos, calls, returns and
// labels, nothing else). A layout is made again only when the bounds leave
// the answer open.
bool laid_out;

constexpr unsigned REACH_NODES = 1024; // nodes walked each way

struct span_t {
    uint64_t lo = 0, hi = 0;
};

// Adds the bounds of n's size; false at an ORG, where offsets start anew.
bool add_size(span_t *s, const as_node_t *n)
{
    if (n->n_flags & AS_NODE_NOASM)
        return true;
    switch (n->op_type) {
    case TK_ORG:
        return false;
    case TK_NAME: case TK_INTEGER:
        return true;
    case TK_ALIGN:
        s->hi += n->n_arg ? n->n_arg - 1 : 0;
        return true;
    case TK_BCOND:
        s->lo += 2;
        s->hi += 6;
        return true;
    case TK_GOTO: case TK_CALL:
        s->lo += 2;
        s->hi += 4;
        return true;
    case TK_RETURN: case TK_RETLW:
        s->lo += 2;
        s->hi += 2;
        return true;
    default:
        s->lo += n->n_size;
        s->hi += n->n_size;
        return true;
    }
}

enum reach_t { IN_REACH, OUT_OF_REACH, OPEN };

// Whether m lies in reach of b whatever sizes a layout now gives the nodes
// between: b + 2 - 256 <= m <= b + 2 + 254.
reach_t reach_bounds(const as_node_t *b, const as_node_t *m)
{
    span_t ahead;
    unsigned walked = 0;
    // a node without a class ends a layout: only the list's ends may have none
    for (const as_node_t *x = b; ahead.lo <= 256; x = x->n_next) {
        if (!x || !x->op_type) {
            if (node_list_end(x))
                break;
            return OPEN;
        }
        if (x == m)
            return ahead.hi <= 256 ? IN_REACH : OPEN;
        if (++walked > REACH_NODES || !add_size(&ahead, x))
            return OPEN;
    }
    span_t behind;
    walked = 0;
    for (const as_node_t *x = b->n_prev; behind.lo <= 254; x = x->n_prev) {
        if (!x || !x->op_type) {
            if (!x || !x->n_prev)
                break;
            return OPEN;
        }
        if (++walked > REACH_NODES || !add_size(&behind, x))
            return OPEN;
        if (x == m)
            return behind.hi <= 254 ? IN_REACH : behind.lo > 254 ? OUT_OF_REACH : OPEN;
    }
    return OUT_OF_REACH;
}

// Whether a conditional branch at b reaches m: by the bounds of the sizes
// between, else by a layout of the psect.
bool branch_reaches(as_symbol_t *psect, as_node_t *b, as_node_t *m)
{
    const reach_t r = laid_out ? reach_bounds(b, m) : OPEN;
    if (r == OUT_OF_REACH)
        return false;
    if (r == OPEN) {
        enc_size_psect(psect);
        laid_out = true;
        const uint32_t d = 254u - b->n_addr + m->n_addr;
        if (d >= 511u)
            return false;
    }
    return true;
}

// F4: a conditional branch to a goto takes the goto's target when it is
// in reach.
bool branch_rule(as_symbol_t *psect, as_node_t *b)
{
    as_node_t *l = opt_target(b);
    as_node_t *g = first_at(l);
    if (!g || g->op_type != TK_GOTO || !symbol_operand(g))
        return false;
    as_node_t *m = opt_target(g);
    if (!m || m == l || g->n_op1.o_value.v_sym == b->n_op1.o_value.v_sym)
        return false;
    if (m->n_psect != b->n_psect || !branch_reaches(psect, b, m))
        return false;
    opt_retarget(b, m);
    opt_state.changed = true;
    return true;
}

// F19: a conditional branch over a goto alone: the opposite branch to the
// goto's target, when it is in reach, and the goto goes.
bool branch_over_goto(as_symbol_t *psect, as_node_t *b)
{
    as_node_t *g = direct(b);
    if (opt_afterSkip(b) || !g || g->op_type != TK_GOTO || !free_node(g))
        return false;
    as_node_t *l = opt_target(b), *after = opt_nextInstr(g), *m = local_target(g);
    if (!l || !after || first_at(l) != after || !m || m == l || m->n_psect != b->n_psect ||
        !branch_reaches(psect, b, m))
        return false;
    b->n_subop ^= 0x100;
    opt_retarget(b, m);
    return opt_delete(g);
}

// Where the walk of the flow pass goes on after a rule that replaced or
// moved the current node; null for the node after it.
as_node_t *flow_resume;

bool is_label(const as_node_t *n)
{
    return n && (n->op_type == TK_NAME || n->op_type == TK_INTEGER);
}

bool label_named(const as_node_t *n, const char *prefix)
{
    return n && n->op_type == TK_NAME && n->n_sym && n->n_sym->s_name &&
           strncmp(n->n_sym->s_name, prefix, strlen(prefix)) == 0;
}

// The node directly before n (unassembled ones passed over); null at the
// list's head.
as_node_t *direct_before(as_node_t *n)
{
    as_node_t *x = n->n_prev;
    while (x && x->op_type && (x->n_flags & AS_NODE_NOASM))
        x = x->n_prev;
    return x && x->op_type ? x : nullptr;
}

// An unconditional transfer: nothing falls through it.
bool is_transfer(const as_node_t *n)
{
    return n && (n->op_type == TK_GOTO || n->op_type == TK_BRA || is_return(n));
}

// The label directly before n, or a new one put there.
as_node_t *label_at(as_node_t *n)
{
    as_node_t *p = direct_before(n);
    if (p && p->op_type == TK_NAME && p->n_sym)
        return p;
    as_node_t *label = opt_newLabel();
    node_link_after(n->n_prev, label);
    return label;
}

// Gotos of the psect by target symbol, so that equal gotos are found
// without a walk over the psect for each: those of the start of the pass in
// list order with their positions, and those the pass made or retargeted.
// An entry is stale once its node was freed (a reused node has a new id) or
// retargeted. A goto looks at a bounded number of entries.
struct goto_entry_t {
    as_node_t *node;
    uint32_t id;
    uint32_t pos;
};
struct goto_list_t {
    std::vector<goto_entry_t> built, added;
};
std::map<const as_symbol_t *, goto_list_t> goto_index;
std::map<const as_node_t *, goto_entry_t> goto_pos; // the built entries by node
constexpr unsigned INDEX_LOOKS = 32;

void index_add(as_node_t *g, uint32_t pos = 0)
{
    if (g->op_type != TK_GOTO || !symbol_operand(g))
        return;
    goto_list_t &l = goto_index[g->n_op1.o_value.v_sym];
    (pos ? l.built : l.added).push_back({g, g->n_id, pos});
    if (pos)
        goto_pos[g] = l.built.back();
}

void index_build(as_psectlist_t *pl)
{
    goto_index.clear();
    goto_pos.clear();
    uint32_t pos = 0;
    for (as_node_t *n = pl->pl_head.n_next; !node_list_end(n); n = n->n_next)
        index_add(n, ++pos);
}

bool entry_live(const goto_entry_t &e, const as_node_t *g)
{
    return e.node != g && e.node->n_id == e.id && opt_sameInstruction(e.node, g);
}

bool position_dependent(const as_value_t *v)
{
    if (!v)
        return false;
    if (v->v_rtype == OBJ_CMPLX_LOCCTR || v->v_rtype == OBJ_CMPLX_TFWD || v->v_rtype == OBJ_CMPLX_TBACK)
        return true;
    return position_dependent(v->v_left) || position_dependent(v->v_right);
}

// Whether an instruction may stand in a merged tail: none that makes a
// return address or reads or writes the program counter, and none whose
// operand depends on where it stands.
bool mergeable(const as_node_t *n)
{
    switch (n->op_type) {
    case TK_CALL: case TK_RCALL: case TK_CALLW: case TK_PUSHPOP:
        return false;
    default:
        break;
    }
    if (opt_isProtected(n) || !opt_isInstruction(n))
        return false;
    for (const as_operand_t *o : {&n->n_op1, &n->n_op2}) {
        if (!o->o_kind)
            continue;
        if (position_dependent(&o->o_value))
            return false;
        if ((o->o_kind & 0xFF) == AS_OPND_FILE && (sfr_isPcl(o) || sfr_isTos(o)))
            return false;
    }
    return true;
}

// Two runs of equal instructions ending before the nodes a and b, walked
// backwards; labels are passed over on a side whose flag is set, else they
// end the run. first_a and first_b are the earliest matched nodes.
struct tail_t {
    unsigned count = 0;
    as_node_t *first_a = nullptr, *first_b = nullptr;
};

as_node_t *back(as_node_t *n, bool labels)
{
    as_node_t *x = direct_before(n);
    while (labels && is_label(x))
        x = direct_before(x);
    return x;
}

// Longer equal runs join piece by piece over the passes. A run also ends
// after an unconditional transfer: nothing falls through it into the rest,
// and the code before it is a tail of its own; runs of equal jumps would
// else be walked once for each of them.
constexpr unsigned MAX_TAIL = 32;

bool ends_run(as_node_t *n)
{
    return is_transfer(n) && !opt_afterSkip(n);
}

tail_t equal_tails(as_node_t *a, bool labels_a, as_node_t *b, bool labels_b)
{
    tail_t t;
    as_node_t *x = back(a, labels_a), *y = back(b, labels_b);
    // neither run may reach the other's jump, so the two never overlap
    while (t.count < MAX_TAIL && x && y && x != b && y != a && x != y && opt_sameInstruction(x, y) && mergeable(x) &&
           mergeable(y) && !ends_run(x) && !ends_run(y)) {
        t.count++;
        t.first_a = x;
        t.first_b = y;
        x = back(x, labels_a);
        y = back(y, labels_b);
    }
    return t;
}

// Replaces the code from first to the old jump last by a jump to label: it
// is deleted up to the first label on the way, and when that is none, what
// follows up to the next label too. The walk goes on after the new goto.
as_node_t *jump_instead(as_node_t *first, as_node_t *last, as_node_t *label)
{
    as_node_t *g = opt_newGoto(label);
    node_link_after(first->n_prev, g);
    for (as_node_t *x = first, *next; !node_list_end(x); x = next) {
        next = x->n_next;
        const bool end = x == last;
        if (is_label(x))
            break;
        if (!opt_isProtected(x) && !(x->n_flags & AS_NODE_NOASM))
            opt_delete(x);
        if (end) {
            dead_code_after(g);
            break;
        }
    }
    index_add(g);
    opt_state.changed = true;
    return g->n_next;
}

// The known-bit jump: a jump to "btfss r,k; goto M" (or btfsc) on a way
// that already knows bit k of r goes past the test, to M when the test
// would not skip, else to what follows the goto. A chain of signed compares
// of one variable (x > a ... else if (x < b)) tests the sign again where the
// first compare branched on it. The straight-line code before the jump
// tells: a branch on N after movf r (bit 7), or a bit test of r that skips
// a goto, with nothing between that writes r, BSR, STATUS or PCL. A branch
// on the sign of r where the way already knows it is decided.
constexpr unsigned KNOWN_BIT_NODES = 16; // nodes walked back from a jump

// Whether the way through x keeps r and the flags' meaning: a data
// operation or test writing none of r, BSR, STATUS and PCL, a conditional
// branch, or a goto or return after a skip (the way comes from the skip).
bool keeps(as_node_t *x, const as_operand_t *r)
{
    if (x->op_type == TK_BCOND)
        return true;
    if (is_transfer(x))
        return opt_afterSkip(x);
    if (opt_isProtected(x) || !opt_walkedClass(x))
        return false;
    const bool ff = x->op_type == TK_MOVFF;
    const as_operand_t *dst = ff ? &x->n_op2 : &x->n_op1;
    if (!reg_isFile(dst) || (!ff && opt_onlyReads(x)))
        return true;
    return !sfr_isBsr(dst) && !sfr_isPcl(dst) && !reg_mayBeStatus(dst) && reg_distinct(dst, r);
}

bool tests_bit(const as_node_t *s, const as_operand_t *r, int64_t k)
{
    int64_t b;
    return s && s->op_type == TK_BTFSX && !opt_isVolatile(s) && opt_plain(&s->n_op2.o_value, &b) && b == k &&
           opt_operandsEqual(&s->n_op1, r, true);
}

// The movf whose operand's bit 7 the N flag holds before n: the nearest
// instruction before it that writes N, no skip passing over it, and its
// operand kept from there to n; null when there is none.
as_node_t *sign_load(as_node_t *n)
{
    unsigned walked = 0;
    as_node_t *x = direct_before(n);
    for (;; x = direct_before(x)) {
        if (!x || is_label(x) || ++walked > KNOWN_BIT_NODES)
            return nullptr;
        // the classes keeps passes, the others end the way
        if (x->op_type != TK_BCOND && !is_transfer(x) && !opt_walkedClass(x))
            return nullptr;
        if (ops_statusWritten(x) & OPS_ST_N)
            break;
    }
    if (x->op_type != TK_MOVF || opt_afterSkip(x) || opt_isVolatile(x))
        return nullptr;
    for (as_node_t *y = direct_before(n); y != x; y = direct_before(y))
        if (!keeps(y, &x->n_op1))
            return nullptr;
    return x;
}

bool n_is_sign(as_node_t *n, const as_operand_t *r)
{
    const as_node_t *m = sign_load(n);
    return m && opt_operandsEqual(&m->n_op1, r, true);
}

bool branch_on_n(const as_node_t *b)
{
    return b->op_type == TK_BCOND && (b->n_subop == 0xE600 || b->n_subop == 0xE700);
}

// Bit k of r on the way into n: 0 or 1, or -1 when the straight-line code
// before n does not tell.
int bit_on_way(as_node_t *n, const as_operand_t *r, int64_t k)
{
    unsigned walked = 0;
    for (as_node_t *x = direct_before(n); x && walked++ < KNOWN_BIT_NODES; x = direct_before(x)) {
        if (is_label(x) || !keeps(x, r))
            return -1;
        // the way falls through a branch on the sign
        if (k == 7 && branch_on_n(x) && !opt_afterSkip(x) && n_is_sign(x, r))
            return x->n_subop == 0xE600 ? 0 : 1;
        // or comes from a test that skipped a goto or a return
        if (is_transfer(x)) {
            as_node_t *s = direct_before(x);
            if (tests_bit(s, r, k))
                return s->n_subop == 0xA000 ? 1 : 0;
        }
    }
    return -1;
}

// Bit k of r where the jump j goes: j's own condition, else the way into j.
int bit_at_jump(as_node_t *j, const as_operand_t *r, int64_t k)
{
    if (k == 7 && branch_on_n(j) && n_is_sign(j, r))
        return j->n_subop == 0xE600 ? 1 : 0;
    if (j->op_type == TK_GOTO && opt_afterSkip(j) && tests_bit(direct_before(j), r, k))
        return direct_before(j)->n_subop == 0xB000 ? 1 : 0;
    return bit_on_way(j, r, k);
}

// The test at the target may skip a goto or a return.
bool known_bit_jump(as_symbol_t *psect, as_node_t *j)
{
    as_node_t *l = local_target(j);
    as_node_t *t = first_at(l);
    if (!t || l->n_psect != psect || t->op_type != TK_BTFSX || !free_node(t) || opt_isVolatile(t))
        return false;
    const as_operand_t *r = &t->n_op1;
    int64_t k;
    if (!opt_bitTrackable(r) || !opt_plain(&t->n_op2.o_value, &k))
        return false;
    as_node_t *g = direct(t);
    const bool ret = is_return(g);
    if (!g || !free_node(g) || !(ret || (g->op_type == TK_GOTO && symbol_operand(g))))
        return false;
    const int bit = bit_at_jump(j, r, k);
    if (bit < 0)
        return false;
    // btfss skips on a set bit, btfsc on a clear one
    const bool skips = (t->n_subop == 0xA000) == (bit == 1);
    as_node_t *to = skips ? direct(g) : ret ? g : opt_target(g);
    if (!to || to == l || to->n_psect != psect || (j->op_type == TK_BCOND && !branch_reaches(psect, j, to)))
        return false;
    if (to->op_type != TK_NAME)
        to = label_at(to);
    opt_retarget(j, to);
    index_add(j);
    opt_state.changed = true;
    return true;
}

// A branch on the sign of r that the way to its movf already knows: one
// never taken goes, one always taken becomes a goto.
bool known_sign_branch(as_node_t *b)
{
    if (!branch_on_n(b) || !free_node(b) || opt_afterSkip(b))
        return false;
    as_node_t *m = sign_load(b);
    if (!m || !opt_bitTrackable(&m->n_op1))
        return false;
    const int bit = bit_on_way(m, &m->n_op1, 7);
    if (bit < 0)
        return false;
    if ((b->n_subop == 0xE600) != (bit == 1))
        return opt_delete(b);
    b->op_type = TK_GOTO;
    b->n_subop = 0xEF00;
    index_add(b);
    opt_state.changed = true;
    return true;
}

// F10: a skip and a goto that reach, both ways, what a complementary skip
// and goto elsewhere reach: the goto goes to that skip instead.
bool complementary_skip(as_symbol_t *psect, as_node_t *g, as_node_t *l)
{
    as_node_t *p = direct_before(g);
    as_node_t *gm = direct(g);
    if (!p || p->op_type != TK_BTFSX || !free_node(p) || opt_isVolatile(p) || opt_afterSkip(p) || !gm ||
        gm->op_type != TK_GOTO || !l || l->n_psect != psect)
        return false;
    as_node_t *m = symbol_operand(gm) ? opt_target(gm) : nullptr;
    as_node_t *gm2 = direct_before(l);
    if (!m || !gm2 || gm2->op_type != TK_GOTO || !symbol_operand(gm2) || gm2 == gm)
        return false;
    as_node_t *m2 = opt_target(gm2);
    // both lead to the very same instruction
    if (!m2 || !first_at(m) || first_at(m) != first_at(m2))
        return false;
    as_node_t *q = direct_before(gm2);
    if (!q || q->op_type != TK_BTFSX || (p->n_subop ^ q->n_subop) != 0x1000 || p->n_dest != q->n_dest ||
        opt_isVolatile(q) || opt_afterSkip(q) || !opt_operandsEqual(&p->n_op1, &q->n_op1, true) ||
        !opt_operandsEqual(&p->n_op2, &q->n_op2, false))
        return false;
    opt_retarget(g, label_at(q));
    index_add(g);
    opt_delete(p);
    opt_state.changed = true;
    return true;
}

// F11: the body of an interrupt function moves to the goto that leads to it.
bool interrupt_body(as_symbol_t *psect, as_node_t *g, as_node_t *l)
{
    if (!l || l->n_psect != psect)
        return false;
    as_node_t *b = back(l, true);
    if (!is_transfer(b) || b == g || opt_afterSkip(b))
        return false;
    as_node_t *first = direct(b);
    as_node_t *fun = label_named(first, "int_fun") ? first : (first ? direct(first) : nullptr);
    if (!is_label(first) || !label_named(fun, "int_fun"))
        return false;
    as_node_t *s = nullptr;
    for (as_node_t *x = fun->n_next; !node_list_end(x); x = x->n_next) {
        if (x == g || opt_isProtected(x) || x->op_type == TK_ORG)
            return false;
        as_node_t *p = direct_before(x);
        if (label_named(x, "save") && p && (p->op_type == TK_GOTO || is_return(p)) && !opt_afterSkip(p)) {
            s = x;
            break;
        }
    }
    if (!s || direct_before(s) == g)
        return false;
    as_node_t *last = s->n_prev;
    // unlink first..last, and link the run in after the goto
    first->n_prev->n_next = s;
    s->n_prev = first->n_prev;
    last->n_next = g->n_next;
    g->n_next->n_prev = last;
    g->n_next = first;
    first->n_prev = g;
    flow_resume = first;
    opt_delete(g);
    return true;
}

// F12: the code before a goto equals the code before its target: the goto
// jumps to the start of that code instead.
bool tail_before_target(as_symbol_t *psect, as_node_t *g, as_node_t *l)
{
    if (opt_state.codecov || !l || l->n_psect != psect)
        return false;
    const tail_t t = equal_tails(g, false, l, true);
    if (!t.count || opt_afterSkip(t.first_a))
        return false;
    as_node_t *label = label_at(t.first_b);
    flow_resume = jump_instead(t.first_a, g, label);
    return true;
}

// F13 and F14: two equal gotos with equal code before them; the code before
// one of them becomes a jump to the other's.
bool enterable(as_node_t *first)
{
    for (as_node_t *x = direct_before(first); x; x = direct_before(x)) {
        if (is_label(x))
            return true;
        if (is_transfer(x))
            return opt_afterSkip(x);
    }
    return true;
}

// Whether the code from first that a new goto would replace (up to a label,
// or through the old goto last) holds more than one instruction.
bool saves_code(as_node_t *first, as_node_t *last)
{
    unsigned n = 0;
    for (as_node_t *x = first; !node_list_end(x) && !is_label(x) && n < 2; x = x->n_next) {
        if (opt_isInstruction(x) && !(x->n_flags & AS_NODE_NOASM))
            n++;
        if (x == last)
            break;
    }
    return n >= 2;
}

bool equal_goto_tails(as_node_t *g)
{
    if (opt_state.codecov || !symbol_operand(g))
        return false;
    auto it = goto_index.find(g->n_op1.o_value.v_sym);
    if (it == goto_index.end())
        return false;
    // the rules return as soon as they add to the index
    const std::vector<goto_entry_t> &built = it->second.built, &added = it->second.added;
    // F13: labels passed over on both sides
    unsigned looks = 0;
    for (const std::vector<goto_entry_t> *v : {&built, &added})
        for (size_t i = 0; i < v->size() && looks < 2 * INDEX_LOOKS; i++, looks++) {
            const goto_entry_t &e = (*v)[i];
            if (!entry_live(e, g))
                continue;
            const tail_t t = equal_tails(g, true, e.node, true);
            if (!t.count || t.first_b->op_type == TK_GOTO || opt_afterSkip(t.first_a) || !saves_code(t.first_a, g))
                continue;
            as_node_t *before = direct_before(t.first_a);
            if (before && before->op_type == TK_GOTO && opt_target(before) &&
                first_at(opt_target(before)) == t.first_b)
                continue;
            if (t.first_a->op_type == TK_RETURN ||
                (t.first_a->op_type == TK_RETLW && !t.first_a->n_op1.o_value.v_sym))
                continue;
            flow_resume = jump_instead(t.first_a, g, label_at(t.first_b));
            return true;
        }
    // F14: labels end the runs; only a later goto, and both runs reachable
    auto own = goto_pos.find(g);
    if (own == goto_pos.end() || own->second.id != g->n_id)
        return false;
    const uint32_t pos = own->second.pos;
    auto later = std::upper_bound(built.begin(), built.end(), pos,
                                  [](uint32_t p, const goto_entry_t &e) { return p < e.pos; });
    for (unsigned n = 0; later != built.end() && n < INDEX_LOOKS; ++later, n++) {
        const goto_entry_t &e = *later;
        if (!entry_live(e, g))
            continue;
        const tail_t t = equal_tails(g, false, e.node, false);
        if (!t.count || opt_afterSkip(t.first_a) || !enterable(t.first_a) || !enterable(t.first_b))
            continue;
        flow_resume = jump_instead(t.first_a, g, label_at(t.first_b));
        return true;
    }
    return false;
}

// Two equal returns, the same note on W too, with equal code before them:
// the code before the earlier one becomes a jump to the later one's. Both
// runs reachable and labels end them, as for equal gotos. One instruction
// saves a word only when the jump is a branch: then the two must be near.
constexpr unsigned RETURN_NODES = 4096; // nodes walked for a later return

bool same_return_note(const as_node_t *a, const as_node_t *b)
{
    const char *x = node_comment(a), *y = node_comment(b);
    return (!x && !y) || (x && y && strcmp(x, y) == 0);
}

bool equal_return_tails(as_symbol_t *psect, as_node_t *r)
{
    if (opt_state.codecov || opt_afterSkip(r))
        return false;
    unsigned walked = 0, looks = 0;
    for (as_node_t *x = r->n_next; !node_list_end(x) && walked < RETURN_NODES && looks < INDEX_LOOKS;
         x = x->n_next, walked++) {
        if (!is_return(x) || opt_isProtected(x) || (x->n_flags & AS_NODE_NOASM))
            continue;
        looks++;
        if (opt_afterSkip(x) || !opt_sameInstruction(r, x) || !same_return_note(r, x))
            continue;
        const tail_t t = equal_tails(r, false, x, false);
        if (!t.count || opt_afterSkip(t.first_a) || !enterable(t.first_a) || !enterable(t.first_b))
            continue;
        // a layout may size the instruction at 4 bytes after all
        if (t.count == 1 && t.first_a->n_size < 4 &&
            (!branch_reaches(psect, t.first_a, t.first_b) || t.first_a->n_size >= 4))
            continue;
        flow_resume = jump_instead(t.first_a, r, label_at(t.first_b));
        return true;
    }
    return false;
}

bool goto_rules(as_symbol_t *psect, as_node_t *g)
{
    const bool after_skip = opt_afterSkip(g);
    as_node_t *l = opt_target(g);
    // F5
    as_node_t *next = opt_nextInstr(g);
    if (!after_skip && next && opt_sameInstruction(g, next))
        return opt_delete(g);
    // F9
    if (!after_skip && l)
        for (as_node_t *x = g->n_next; x && x->op_type == TK_NAME; x = x->n_next)
            if (x == l)
                return opt_delete(g);
    // F6: the first label of a run serves for all, so the others can go
    if (l && l->n_sym && !(l->n_sym->s_flags & AS_SYM_REFCOUNTED)) {
        as_node_t *head = l;
        while (head->n_prev && head->n_prev->op_type == TK_NAME && head->n_prev->n_sym)
            head = head->n_prev;
        if (head != l && g->n_prev != head) {
            opt_retarget(g, head);
            index_add(g);
            opt_state.changed = true;
            return true;
        }
    }
    as_node_t *at = first_at(l);
    // F7
    if (is_return(at) && !(opt_state.errata & 0x4001) && at->n_psect == g->n_psect) {
        if (l)
            node_drop_ref(g, l);
        g->op_type = at->op_type;
        g->n_subop = at->n_subop;
        g->n_access = at->n_access;
        g->n_op1 = at->n_op1;
        // the copy serves the same callers
        if (reg_compiledReturn(at))
            node_set_comment(g, node_comment(at));
        opt_state.changed = true;
        return true;
    }
    // F8
    if (at && at->op_type == TK_GOTO && symbol_operand(at) && at != g && at->n_psect == g->n_psect &&
        at->n_op1.o_value.v_sym != g->n_op1.o_value.v_sym) {
        as_node_t *m = opt_target(at);
        // a ring of jumps would trade targets for ever; a goto to itself at
        // M (the idle loop at the end of main) is no ring: the goto stays
        // at M after one step
        as_node_t *hop = m;
        as_node_t *self = first_at(m);
        if (self && self->op_type == TK_GOTO && opt_target(self) == m)
            hop = nullptr;
        for (unsigned i = 0; hop && i < 16; i++) {
            as_node_t *j = first_at(hop);
            if (!j || j->op_type != TK_GOTO)
                break;
            hop = opt_target(j);
            if (hop == l || hop == m)
                return false;
        }
        if (m) {
            opt_retarget(g, m);
        } else {
            if (l)
                node_drop_ref(g, l);
            g->n_op1.o_value = at->n_op1.o_value;
        }
        opt_state.changed = true;
        index_add(g);
        return true;
    }
    if (complementary_skip(psect, g, l))
        return true;
    if (after_skip)
        return false;
    return interrupt_body(psect, g, l) || tail_before_target(psect, g, l) || equal_goto_tails(g);
}

} // namespace

bool opt_bitTrackable(const as_operand_t *r)
{
    return reg_isFile(r) && !reg_mayBeSfr(r) && !opt_opIndirect(r) && !(r->o_flags & AS_OPND_INDEXED);
}

void opt_flow(as_symbol_t *psect)
{
    if (!opt_wantsJump(psect) || !opt_state.enabled)
        return;
    as_psectlist_t *pl = psect->s_psect.p_list;
    // leading code nobody reaches
    for (as_node_t *n = pl->pl_head.n_next; !node_list_end(n) && !(n->n_flags & REACHABLE);) {
        if (n->op_type == TK_ORG) {
            opt_walkReachable(n);
            break;
        }
        if (opt_isProtected(n) || !opt_isInstruction(n))
            break;
        as_node_t *next = n->n_next;
        opt_delete(n);
        n = next;
    }
    psect_drop_refs(psect);
    psect_build_refs(psect);
    loopguard_t local = loopguard_create(500000000);
    loopguard_t *guard = opt_state.guard ? opt_state.guard : &local;
    index_build(pl);
    laid_out = false;
    // a rule that deletes the current node leaves the one before it
    as_node_t *prev = nullptr;
    for (as_node_t *n = pl->pl_head.n_next; !node_list_end(n);
         n = flow_resume ? flow_resume : n->n_id ? n->n_next : prev->n_next) {
        flow_resume = nullptr;
        prev = n->n_prev;
        if (!loopguard_step(guard))
            break;
        if (n->op_type == 0 || (n->n_flags & AS_NODE_NOASM) || opt_isProtected(n))
            continue;
        switch (n->op_type) {
        case TK_RETURN: case TK_RETLW:
            if (!opt_afterSkip(n))
                dead_code_after(n);
            equal_return_tails(psect, n);
            break;
        case TK_BTFSX: case TK_SKIPF: case TK_CPFS:
            skip_rules(psect, n);
            break;
        case TK_BCOND:
            if (!known_sign_branch(n) && !branch_rule(psect, n) && !branch_over_goto(psect, n))
                known_bit_jump(psect, n);
            break;
        case TK_GOTO:
            if (!opt_afterSkip(n))
                dead_code_after(n);
            if (!goto_rules(psect, n))
                known_bit_jump(psect, n);
            break;
        default:
            break;
        }
    }
}

namespace {

bool barrier(const as_node_t *n)
{
    if (!n || node_list_end(n))
        return true;
    switch (n->op_type) {
    case TK_CALLW: case TK_PUSHPOP: case TK_BCOND: case TK_GOTO: case TK_RETURN: case TK_CALL: case TK_RETLW:
    case TK_MOVLB: case TK_NAME: case TK_BTFSX: case TK_SKIPF: case TK_CPFS: case TK_INTEGER:
        return true;
    default:
        break;
    }
    if (!opt_isInstruction(n) || opt_isVolatile(n) || opt_isProtected(n))
        return true;
    const as_operand_t *o = &n->n_op1;
    return (o->o_kind & 0xFF) == AS_OPND_FILE && sfr_isPcl(o) && n->n_dest != TK_w;
}

bool writes_status(const as_node_t *n, uint32_t read)
{
    if (ops_statusWritten(n) & read)
        return true;
    const as_operand_t *o = &n->n_op1;
    const bool file = (o->o_kind & 0xFF) == AS_OPND_FILE;
    if (file && sfr_isStatus(o))
        return true;
    if ((n->op_type == TK_MOVFF || n->op_type == TK_MOVFFL) && sfr_isStatus(&n->n_op2))
        return true;
    return file && sfr_isIndirect(o) && (n->n_dest == TK_f || n->op_type == TK_MOVWF || n->op_type == TK_CLRF ||
                                         n->op_type == TK_BITOP || n->op_type == TK_MOVFF);
}

bool names_symbol(const as_value_t *v, const as_symbol_t *sym)
{
    return v && (v->v_sym == sym || names_symbol(v->v_left, sym) || names_symbol(v->v_right, sym));
}

// Whether anything but the branch names the label, in any psect: an
// operand, a data item, or an expression the optimiser found at its start.
bool other_references(const as_node_t *label, const as_node_t *branch)
{
    const as_symbol_t *sym = label->n_sym;
    if (sym && (sym->s_flags & AS_SYM_REFCOUNTED))
        return true;
    for (as_psectlist_t *pl : as_model.psects)
        for (as_node_t *n = pl->pl_head.n_next; !node_list_end(n); n = n->n_next) {
            if (n == branch || n->op_type == TK_NAME)
                continue;
            if (names_symbol(&n->n_op1.o_value, sym) || names_symbol(&n->n_op2.o_value, sym))
                return true;
            for (const as_dataitem_t *d = n->n_data; d; d = d->d_next)
                if (names_symbol(&d->d_value, sym))
                    return true;
        }
    return false;
}

} // namespace

namespace {

// Whether an instruction may run before a bit test instead of after it:
// it writes W or the status bits only, and reads nothing through an FSR.
bool hoists_over_bit_test(const as_node_t *n)
{
    switch (n->op_type) {
    case TK_MOVLW:
        return true;
    case TK_LITOP:
        return n->n_subop != 0x0D00; // mullw writes PROD
    case TK_BITOP:
        return sfr_isStatus(&n->n_op1);
    case TK_SUBWF: case TK_MOVF: case TK_SWAPF: case TK_ROTATE: case TK_LOGWF: case TK_INCDEC: case TK_ADDWF:
        // through BSR 15 a banked operand may be an FSR's moving target
        return n->n_dest == TK_w && !sfr_isIndirect(&n->n_op1) && !opt_isVolatile(n) &&
               (sfr_isSfr(&n->n_op1) || !reg_mayBeSfr(&n->n_op1));
    default:
        return false;
    }
}

// Whether an instruction may run before a compare with W (cpfseq, cpfsgt,
// cpfslt) instead of after it: it leaves W alone and names plain RAM bytes
// only, none of them the compared one, and nothing through an FSR.
bool hoists_over_compare(const as_node_t *n, const as_node_t *s)
{
    const as_operand_t *d = n->op_type == TK_MOVFF ? &n->n_op2 : &n->n_op1;
    switch (n->op_type) {
    case TK_CLRF: case TK_MOVWF: case TK_BITOP:
        break;
    case TK_MOVFF:
        if (!opt_bitTrackable(&n->n_op1))
            return false;
        break;
    case TK_SUBWF: case TK_MOVF: case TK_SWAPF: case TK_ROTATE: case TK_LOGWF: case TK_INCDEC: case TK_ADDWF:
        if (n->n_dest != TK_f)
            return false;
        break;
    default:
        return false;
    }
    return !opt_isVolatile(n) && opt_bitTrackable(d) && reg_distinct(d, &s->n_op1);
}

// The register test of a skip over a goto (a bit test, or a compare of a
// byte with W) reads one register; W and the status bits must not be it.
bool bit_test_jump(as_node_t *s)
{
    const bool compare = s->op_type == TK_CPFS && s->n_subop != 0x6600; // tstfsz reads no W
    if ((s->op_type != TK_BTFSX && !compare) || opt_isVolatile(s))
        return false;
    const as_operand_t *o = &s->n_op1;
    // through BSR 15 a banked operand may be W or STATUS
    return (o->o_kind & 0xFF) == AS_OPND_FILE && !sfr_isStatus(o) && !sfr_isWreg(o) && !sfr_isIndirect(o) &&
           (sfr_isSfr(o) || !reg_mayBeSfr(o));
}

// Whether the first instructions of both arms of the bit test s, f and t,
// are one rotate through the carry of the tested byte, plain RAM, that
// shifts the tested bit out: run first, it leaves that bit in C for the
// test to read.
bool rotates_tested_bit_out(const as_node_t *s, const as_node_t *f, const as_node_t *t)
{
    int64_t k;
    if (!opt_bitTrackable(&s->n_op1) || barrier(f) || barrier(t) || !free_node(f) || !free_node(t) ||
        !opt_sameInstruction(f, t) ||
        f->op_type != TK_ROTATE || f->n_dest != TK_f || !opt_plain(&s->n_op2.o_value, &k) ||
        !opt_operandsEqual(&f->n_op1, &s->n_op1, true))
        return false;
    return (f->n_subop == 0x3400 && k == 7) || (f->n_subop == 0x3000 && k == 0); // rlcf, rrcf
}

} // namespace

void opt_hoist(as_symbol_t *psect)
{
    if (!opt_state.enabled)
        return;
    as_psectlist_t *pl = psect->s_psect.p_list;
    for (as_node_t *b = pl->pl_head.n_next; !node_list_end(b); b = b->n_next) {
        if (opt_isProtected(b) || opt_afterSkip(b))
            continue;
        // a conditional branch, or a bit test skipping a goto: j jumps
        as_node_t *j = b;
        if (b->op_type == TK_BTFSX || b->op_type == TK_CPFS) {
            j = direct(b);
            if (!bit_test_jump(b) || !j || j->op_type != TK_GOTO || !free_node(j) || !symbol_operand(j))
                continue;
        } else if (b->op_type != TK_BCOND) {
            continue;
        }
        as_node_t *l = opt_target(j);
        if (!l || l->n_psect != psect)
            continue;
        // other paths into the target would lose the moved instructions
        if (!node_refs(l) || node_refs(l)->size() != 1 || (*node_refs(l))[0] != j ||
            (l->n_sym && (l->n_sym->s_flags & AS_SYM_GLOBAL)) || l->n_prev->op_type == TK_NAME ||
            (l->n_next && l->n_next->op_type == TK_NAME))
            continue;
        as_node_t *e = first_at(l);
        as_node_t *t = direct(j);
        if (!e || !t || t == e)
            continue;
        // the fall-through arm must end in a jump or a return just before
        // the target
        as_node_t *x = t;
        while (!barrier(x))
            x = x->n_next;
        if (node_list_end(x) || !x ||
            (x->op_type != TK_GOTO && x->op_type != TK_BRA && !is_return(x)) || first_at(x->n_next) != e)
            continue;
        const bool bit_test = j != b;
        const uint32_t read = bit_test ? 0 : ops_statusRead(b);
        as_node_t *ft = t, *tt = e;
        unsigned matched = 0;
        // a rotate that shifts the tested bit out goes alone: the test then
        // reads C, which nothing after it may change
        const bool carry_test = b->op_type == TK_BTFSX && rotates_tested_bit_out(b, ft, tt);
        if (carry_test) {
            matched = 1;
            ft = direct(ft);
            tt = direct(tt);
        }
        while (!carry_test && !barrier(ft) && !barrier(tt) && opt_sameInstruction(ft, tt) && free_node(tt) &&
               free_node(ft)) {
            if (b->op_type == TK_CPFS ? !hoists_over_compare(ft, b)
                : bit_test              ? !hoists_over_bit_test(ft)
                         : writes_status(ft, read) || (ft->op_type == TK_BITOP && sfr_isStatus(&ft->n_op1)))
                break;
            matched++;
            ft = direct(ft);
            tt = direct(tt);
            if (!ft || !tt)
                break;
        }
        if (!matched || !ft || !tt || other_references(l, j))
            continue;
        // the matched instructions run before the branch on both arms
        node_unlink(b);
        node_link_after(ft->n_prev, b);
        if (bit_test) {
            node_unlink(j);
            node_link_after(b, j);
        }
        if (carry_test)
            opt_toCarryBit(b);
        for (as_node_t *y = first_at(l); y && y != tt;) {
            as_node_t *next = y->n_next;
            opt_delete(y);
            y = next;
        }
        opt_state.changed = true;
        b = ft;
    }
}
