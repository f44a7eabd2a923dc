// The optimiser of one code psect: its steps, the peephole pass with its
// fact updates, reachability, node helpers, and the driver's rounds.
#include "asopt.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <set>
#include <utility>
#include <vector>

#include "asexpr.h"
#include "asnode.h"
#include "asops.h"
#include "assfr.h"
#include "assym.h"
#include "astokens.h"
#include "chip.h"
#include "encode.h"
#include "regtrack.h"
#include "stringcache.h"

opt_state_t opt_state;

namespace {

// The root labels of every psect, found once: walking the whole symbol
// table for every psect would cost more than the optimisation itself.
std::map<const as_symbol_t *, std::vector<as_node_t *>> root_labels;
bool roots_known = false;

bool is_root(const as_symbol_t *s)
{
    return s->s_labnode && ((s->s_flags & AS_SYM_GLOBAL) || s->s_uses >= 2);
}

void find_roots()
{
    root_labels.clear();
    for (uint32_t b = 0; b < SYM_BUCKETS; b++)
        for (as_symbol_t *s = sym_chain(b); s; s = s->s_next)
            if (is_root(s))
                root_labels[s->s_labnode->n_psect].push_back(s->s_labnode);
    roots_known = true;
}

constexpr uint32_t REACHABLE = 0x0008;
const uint32_t ACC_ACCESS = TK_c;

// The BSR value and the carry of the peephole walk, and the RAM bytes known
// to hold 0 (access-bank or full addresses).
struct peep_t {
    bool skip;
    bool carry_clear;
    bool bsr_known;
    as_value_t bsr;
    std::vector<as_operand_t> zero;
} pp;

bool only_reads(const as_node_t *x);

// The file operand an instruction writes; null when it writes none.
const as_operand_t *written_file(const as_node_t *n)
{
    if (n->op_type == TK_MOVFF || n->op_type == TK_MOVFFL)
        return &n->n_op2;
    return reg_isFile(&n->n_op1) && !only_reads(n) ? &n->n_op1 : nullptr;
}

// A write to PCL is a computed jump into the instructions after it.
bool writes_pcl(const as_node_t *n)
{
    if (!opt_isInstruction(n))
        return false;
    const as_operand_t *w = written_file(n);
    return w && reg_isFile(w) && sfr_kind(w) == SFR_PCL;
}

as_node_t *first_of(as_symbol_t *psect)
{
    return psect->s_psect.p_list->pl_head.n_next;
}

// The table of a computed jump ends at the next label.
bool table_end(const as_node_t *x)
{
    return node_list_end(x) || x->op_type == TK_NAME || x->op_type == TK_INTEGER;
}

// Each instruction between a computed jump and the next label may be
// jumped to, and their sizes and order are what the jump counts on: the
// optimiser keeps them as they are, as under "asmopt off".
void protect_tables(as_symbol_t *psect)
{
    for (as_node_t *n = first_of(psect); !node_list_end(n); n = n->n_next) {
        if (n->op_type == 0 || (n->n_flags & AS_NODE_NOASM) || !writes_pcl(n))
            continue;
        n->n_flags |= AS_NODE_NOOPT;
        for (as_node_t *x = n->n_next; !table_end(x); x = x->n_next)
            x->n_flags |= AS_NODE_NOOPT;
    }
}

bool plain_is(const as_value_t *v, int64_t k)
{
    int64_t x;
    return opt_plain(v, &x) && x == k;
}

bool plain_or_symbol(const as_value_t *v)
{
    return expr_is_const(v) || (v->v_rtype == OBJ_CMPLX_NAME && v->v_sym);
}

// Whether a file operand reaches the register its value names, whatever
// BSR holds, so that a movff may take it: a number below 0x100 is an offset
// into the bank, or into the access bank's SFR half, unless it is access RAM
// reached through the access bank.
bool names_register(const as_operand_t *op)
{
    if (!plain_or_symbol(&op->o_value))
        return false;
    as_value_t v = op->o_value;
    if (v.v_rtype == OBJ_CMPLX_NAME && !(v.v_sym->s_flags & AS_SYM_UNDEF) && expr_is_const(&v.v_sym->s_value)) {
        const int64_t offs = v.v_offs;
        v = v.v_sym->s_value;
        v.v_offs += offs;
    }
    int64_t a;
    if (!opt_plain(&v, &a))
        return true; // a relocatable symbol: its address
    const chip_info_t *dev = as_device();
    if (op->o_access == ACC_ACCESS)
        return dev && a >= 0 && chip_isAccessBankAddr(dev, static_cast<uint32_t>(a));
    return a >= 0x100;
}

// The node directly after n, unassembled nodes passed over; null at a
// label, a directive or the end, where another path may join.
as_node_t *direct_next(as_node_t *n)
{
    as_node_t *x = n->n_next;
    while (x && x->op_type && (x->n_flags & AS_NODE_NOASM))
        x = x->n_next;
    return x && opt_isInstruction(x) ? x : nullptr;
}

as_node_t *direct_prev(as_node_t *n)
{
    as_node_t *x = n->n_prev;
    while (x && x->op_type && (x->n_flags & AS_NODE_NOASM))
        x = x->n_prev;
    return x && opt_isInstruction(x) ? x : nullptr;
}

bool free_node(const as_node_t *n)
{
    return n && !opt_isProtected(n);
}

bool dead(unsigned reg, const as_node_t *n)
{
    return !reg_liveAfter(reg, n);
}

bool dead_zn(const as_node_t *n)
{
    return dead(REG_Z, n) && dead(REG_N, n);
}

// C with the two flags that are written with it.
bool dead_carry(const as_node_t *n)
{
    return dead(REG_C, n) && dead(REG_OV, n) && dead(REG_DC, n);
}

bool is_status_bit(const as_node_t *n, int bit)
{
    return reg_isFile(&n->n_op1) && sfr_isStatus(&n->n_op1) && plain_is(&n->n_op2.o_value, bit);
}

// Whether the bit test n of bit 7 reads what N already holds: the
// instruction directly before it, never skipped, set N from the value it
// left in n's register (W, or a plain byte that is not volatile).
bool tests_sign_just_set(as_node_t *n)
{
    int64_t b;
    if (!opt_plain(&n->n_op2.o_value, &b) || b != 7 || opt_isVolatile(n))
        return false;
    as_node_t *p = direct_prev(n);
    if (!p || opt_afterSkip(p) || opt_isVolatile(p) || !(ops_statusWritten(p) & OPS_ST_N))
        return false;
    const as_operand_t *r = &n->n_op1;
    const bool to_w = reg_isFile(r) && sfr_isWreg(r);
    switch (p->op_type) {
    case TK_LITOP:
        return to_w;
    case TK_ADDWF: case TK_LOGWF: case TK_INCDEC: case TK_MOVF: case TK_ROTATE: case TK_SUBWF:
        if (p->n_dest == TK_w)
            return to_w;
        break;
    case TK_CLRF: // negf: the only one of the class that sets N
        break;
    default:
        return false;
    }
    const as_operand_t *d = &p->n_op1;
    if (to_w)
        return reg_isFile(d) && sfr_isWreg(d);
    return opt_bitTrackable(r) && opt_operandsEqual(d, r, true);
}

bool w_is(int64_t k)
{
    return reg_wIsConst() && reg_wConst() == (k & 0xFF);
}

void set_class(as_node_t *n, uint32_t type, uint16_t subop)
{
    n->op_type = type;
    n->n_subop = subop;
}

void forget_all()
{
    reg_forgetAll();
    pp.bsr_known = false;
    pp.carry_clear = false;
    pp.zero.clear();
}

// A RAM byte whose value the walk may follow: no SFR, pointer or index,
// and no operand whose register BSR picks.
bool zero_trackable(const as_operand_t *op)
{
    return reg_isFile(op) && !opt_opIndirect(op) && !(op->o_flags & AS_OPND_INDEXED) && !reg_mayBeSfr(op) &&
           (op->o_access == ACC_ACCESS || op->o_access == 0);
}

bool known_zero(const as_operand_t *op)
{
    for (const as_operand_t &z : pp.zero)
        if (reg_same(&z, op))
            return true;
    return false;
}

// A known-zero byte named in the access bank and sharing a psect with op,
// so that op is in the access bank too; null when there is none.
const as_operand_t *zero_beside(const as_operand_t *known, const as_operand_t *op)
{
    for (const as_operand_t &z : pp.zero)
        if (reg_same(&z, known) && z.o_access == ACC_ACCESS && reg_samePsect(&z, op))
            return &z;
    return nullptr;
}

// The known-zero bytes after n: a write may change what it may reach, a
// clrf (not skipped) and a movff of a known zero add their byte.
void zero_facts(const as_node_t *n, bool sk)
{
    if (!opt_isInstruction(n))
        return;
    const bool ff = n->op_type == TK_MOVFF || n->op_type == TK_MOVFFL;
    const as_operand_t *w = written_file(n);
    const bool copy = ff && !sk && known_zero(&n->n_op1);
    if (w && (opt_opIndirect(w) || (w->o_flags & AS_OPND_INDEXED))) {
        pp.zero.clear();
    } else if (w) {
        std::vector<as_operand_t> kept;
        for (const as_operand_t &z : pp.zero)
            if (reg_apart(&z, w))
                kept.push_back(z);
        pp.zero.swap(kept);
    }
    if (!w || sk || !zero_trackable(w))
        return;
    if (copy || (n->op_type == TK_CLRF && n->n_subop == 0x6A00))
        pp.zero.push_back(*w);
}

// A file register was written by the current instruction.
void wrote_file(const as_operand_t *op)
{
    reg_written(op);
    if (!reg_isFile(op))
        return;
    if (sfr_isWreg(op))
        reg_forgetW(true);
    if (reg_mayBeStatus(op))
        pp.carry_clear = false;
    if (sfr_isBsr(op)) {
        pp.bsr_known = false;
        reg_bankChanged();
    }
}

// W now copies op, unless op may read differently next time.
void w_copies(const as_operand_t *op, const as_node_t *n)
{
    if ((n->n_flags & AS_NODE_VOLATILE) || opt_opIndirect(op) || sfr_isWreg(op) || sfr_isSfr(op))
        return;
    reg_setW(op, false);
}

bool carry_after(const as_node_t *n, bool before)
{
    switch (n->n_subop & 0xFC00) {
    case 0x2000: // addwfc
        if (!before)
            return false;
        [[fallthrough]];
    case 0x2400: // addwf
        return w_is(0) && !sfr_isStatus(&n->n_op1);
    case 0x1400: case 0x1000: case 0x1800: case 0x1C00: // logic and comf
        return before;
    default:
        return false;
    }
}

// The fact updates of an instruction no rule changed.
void facts(as_node_t *n)
{
    const bool sk = pp.skip;
    const as_operand_t *o1 = &n->n_op1;
    ptr_facts(n, sk);
    zero_facts(n, sk);
    pp.skip = false;
    switch (n->op_type) {
    case TK_BITOP:
        if (is_status_bit(n, 0))
            pp.carry_clear = n->n_subop == 0x9000 ? (sk ? pp.carry_clear : true) : false;
        else
            wrote_file(o1);
        reg_written(o1);
        break;
    case TK_DB: case TK_DS: case TK_RETLW: case TK_RETURN: case TK_GOTO: case TK_BRA:
        break;
    case TK_BCOND:
        // bc falls through only with the carry clear
        if (n->n_subop == 0xE200 && !sk)
            pp.carry_clear = true;
        break;
    case TK_MOVF:
        if (n->n_dest == TK_w) {
            reg_forgetW(true);
            if (!sk)
                w_copies(o1, n);
        }
        break;
    case TK_SWAPF: case TK_CLRF: case TK_ROTATE:
        if (n->op_type == TK_ROTATE || n->n_subop == 0x6C00)
            pp.carry_clear = false;
        if (n->n_dest == TK_w)
            reg_forgetW(true);
        else
            wrote_file(o1);
        break;
    case TK_MOVFF: case TK_MOVFFL: {
        const as_operand_t *d = &n->n_op2;
        if (reg_isFile(d) && sfr_isWreg(d)) {
            reg_forgetW(true);
            if (!sk)
                w_copies(o1, n);
        } else {
            wrote_file(d);
        }
        break;
    }
    case TK_LFSR:
        // it moves a pointer only: W and the plain register W copies stay
        if (reg_wCopy() && opt_opIndirect(reg_wCopy()))
            reg_forgetW(false);
        break;
    case TK_BTFSX:
        pp.carry_clear = false;
        pp.skip = true;
        break;
    case TK_SKIPF:
        pp.carry_clear = false;
        pp.skip = true;
        if (n->n_dest == TK_w)
            reg_forgetW(true);
        else
            wrote_file(o1);
        break;
    case TK_CPFS:
        pp.skip = true;
        break;
    case TK_SUBWF: case TK_LOGWF: case TK_INCDEC: case TK_ADDWF: {
        const bool after = carry_after(n, pp.carry_clear);
        pp.carry_clear = sk ? pp.carry_clear && after : after;
        if (n->n_dest == TK_w)
            reg_forgetW(true);
        else
            wrote_file(o1);
        break;
    }
    case TK_LITOP:
        if (n->n_subop == 0x0F00)
            pp.carry_clear = !sk && w_is(0);
        else if (n->n_subop == 0x0800)
            pp.carry_clear = false;
        if (!sk && n->n_subop == 0x0B00 && plain_is(&o1->o_value, 0)) {
            as_operand_t zero{};
            zero.o_kind = AS_OPND_LITERAL;
            zero.o_value = expr_const(0);
            reg_setW(&zero, true);
        } else if (n->n_subop != 0x0D00) {
            reg_forgetW(true);
        }
        break;
    case TK_CALL: case TK_RCALL: case TK_CALLW:
        forget_all();
        break;
    case TK_MOVLW:
        if (sk)
            reg_forgetW(true);
        else
            reg_setW(o1, true);
        break;
    case TK_NOOPND:
        if (n->n_subop == 0x6AF3) {
            as_operand_t zero{};
            zero.o_kind = AS_OPND_LITERAL;
            zero.o_value = expr_const(0);
            reg_forgetW(true);
            if (!sk)
                reg_setW(&zero, true);
        } else if (n->n_subop == 0x0007) {
            // daw adjusts W
            pp.carry_clear = false;
            reg_forgetW(true);
        }
        break;
    case TK_MOVLB:
        pp.bsr_known = !sk;
        pp.bsr = o1->o_value;
        reg_bankChanged();
        break;
    case TK_MOVWF:
        wrote_file(o1);
        if (!sk && !sfr_isWreg(o1)) {
            const int fsr = sfr_fsrIndex(o1);
            if (fsr)
                reg_fsrStore(static_cast<unsigned>(fsr - 1));
            w_copies(o1, n);
        }
        break;
    case TK_TBL: case TK_TBLX: case TK_MULWF:
        if (reg_wCopy() && sfr_isSfr(reg_wCopy()))
            reg_forgetW(false);
        break;
    default:
        // classes whose effects are not tracked forget what they may change
        if (opt_isInstruction(n))
            forget_all();
        break;
    }
}

// Removes n for a rule; its comment lines go to the next node.
void drop(as_node_t *n)
{
    node_delete(n);
}

// Every flag an add or a subtract writes besides C.
bool dead_arith_flags(const as_node_t *n)
{
    return dead_zn(n) && dead(REG_OV, n) && dead(REG_DC, n);
}

// A register whose write does no more than store the value: plain RAM,
// or STATUS. Other SFRs move pointers, banks or the program counter, or
// are hardware that sees each write.
bool plain_store(const as_operand_t *op)
{
    return reg_isFile(op) && !opt_opIndirect(op) && !(op->o_flags & AS_OPND_INDEXED) &&
           (!reg_mayBeSfr(op) || sfr_isStatus(op));
}

// The two arms of a test: S; goto L1; T; join L2; code nothing reaches;
// L1: E; L2: ... The goto is the only way to L1.
struct arms_t {
    as_node_t *jump; // the goto to L1
    as_node_t *t;
    as_node_t *join;
    as_node_t *label; // L1
    as_node_t *e;
};

bool only_jump_in(as_node_t *label, const as_node_t *jump)
{
    const as_symbol_t *s = label->n_sym;
    // a name in an expression other than a jump's operand marks it counted
    if (!s || (s->s_flags & (AS_SYM_GLOBAL | AS_SYM_REFCOUNTED)))
        return false;
    const std::vector<as_node_t *> *refs = node_refs(label);
    return !refs || refs->empty() || (refs->size() == 1 && refs->front() == jump);
}

bool arms_of(as_node_t *s, uint32_t join_type, arms_t *a)
{
    a->jump = direct_next(s);
    if (!free_node(a->jump) || a->jump->op_type != TK_GOTO || a->jump->n_subop != 0xEF00)
        return false;
    a->t = direct_next(a->jump);
    a->join = a->t ? direct_next(a->t) : nullptr;
    if (!free_node(a->t) || !free_node(a->join) || a->join->op_type != join_type)
        return false;
    if (join_type == TK_GOTO && a->join->n_subop != 0xEF00)
        return false;
    a->label = opt_target(a->jump);
    as_node_t *l2 = opt_target(a->join);
    if (!a->label || a->label->op_type != TK_NAME || !l2 || l2->op_type != TK_NAME)
        return false;
    a->e = direct_next(a->label);
    if (!free_node(a->e) || a->e->n_prev != a->label || !only_jump_in(a->label, a->jump))
        return false;
    as_node_t *after = opt_nextInstr(a->e);
    if (!after || opt_nextInstr(l2) != after)
        return false;
    // nothing else falls or jumps into the code between the join and L1
    for (as_node_t *x = a->join->n_next; x != a->label; x = x->n_next) {
        if (node_list_end(x) || (x->n_flags & REACHABLE))
            return false;
        if (x->op_type == TK_NAME && ((node_refs(x) && !node_refs(x)->empty()) ||
                                      (x->n_sym && (x->n_sym->s_flags & (AS_SYM_GLOBAL | AS_SYM_REFCOUNTED)))))
            return false;
    }
    return true;
}

// T goes before S, E directly after it (with L1 when asked); the goto
// goes. The walk goes on at T, whose facts now hold on both paths.
void merge_arms(as_node_t *s, const arms_t &a, bool with_label, as_node_t **resume, as_node_t **survivor)
{
    node_unlink(a.t);
    node_link_after(s->n_prev, a.t);
    drop(a.jump);
    node_unlink(a.e);
    if (with_label) {
        node_unlink(a.label);
        node_link_after(s, a.label);
        node_link_after(a.label, a.e);
    } else {
        node_link_after(s, a.e);
    }
    *resume = a.t;
    *survivor = nullptr;
}

// n's first operand becomes the SFR of kind k, reached in the access bank.
void to_access_sfr(as_node_t *n, uint32_t k)
{
    n->n_op1.o_value = expr_const(static_cast<int64_t>(sfr_kindAddr(k)));
    n->n_op1.o_access = ACC_ACCESS;
    n->n_op1.o_flags &= ~AS_OPND_INDEXED;
    n->n_access = ACC_ACCESS;
    n->n_flags &= ~AS_NODE_INDEXED;
}

// n becomes a one-operand form (movwf, clrf) of register d, reached in the
// access bank.
void to_access_reg(as_node_t *n, uint32_t type, uint16_t subop, const as_operand_t &d)
{
    set_class(n, type, subop);
    n->n_dest = 0;
    n->n_access = ACC_ACCESS;
    n->n_flags &= ~AS_NODE_INDEXED;
    n->n_op1 = d;
    n->n_op1.o_access = ACC_ACCESS;
    n->n_op2 = as_operand_t{};
}

// n becomes bcf or bsf STATUS,0 in the access form.
void to_carry_op(as_node_t *n, uint16_t subop)
{
    set_class(n, TK_BITOP, subop);
    opt_toCarryBit(n);
}

bool bit_plain(const as_node_t *n, int64_t *b)
{
    return opt_plain(&n->n_op2.o_value, b);
}

// P12 to P15 at the test s.
bool arm_rules(as_node_t *s, as_node_t **resume, as_node_t **survivor)
{
    const as_operand_t *f = &s->n_op1;
    // an SFR reached through a bank may be W, a pointer or indirect
    if (reg_mayBeSfr(f) && !sfr_isSfr(f))
        return false;
    arms_t a{};
    // P12: a bit set on one arm and cleared on the other
    if (arms_of(s, TK_BRA, &a) && a.t->op_type == TK_BITOP && a.e->op_type == TK_BITOP &&
        (a.t->n_subop == 0x9000 || a.t->n_subop == 0x8000) && a.e->n_subop == (a.t->n_subop ^ 0x1000) &&
        opt_operandsEqual(&a.t->n_op1, &a.e->n_op1, true) && opt_operandsEqual(&a.t->n_op2, &a.e->n_op2, false) &&
        !opt_isVolatile(a.t) && !opt_isVolatile(a.e) && plain_store(&a.t->n_op1)) {
        int64_t y, b;
        if ((bit_plain(a.t, &y) && bit_plain(s, &b) && y != b) || reg_distinct(&a.t->n_op1, f)) {
            merge_arms(s, a, false, resume, survivor);
            return true;
        }
    }
    if (!arms_of(s, TK_GOTO, &a))
        return false;
    // P13: two W loads; the test must not read W
    if (a.t->op_type == TK_MOVLW && a.e->op_type == TK_MOVLW && !(reg_isFile(f) && (sfr_isWreg(f) || sfr_isPlusw(f)))) {
        merge_arms(s, a, false, resume, survivor);
        return true;
    }
    // P14: two stores to one register the test does not read
    const bool t_store = a.t->op_type == TK_MOVWF || (a.t->op_type == TK_SWAPF && a.t->n_dest == TK_f);
    const bool e_store = opt_isPureStore(a.e);
    if (t_store && e_store && opt_operandsEqual(&a.t->n_op1, &a.e->n_op1, true) && !opt_isVolatile(a.t) &&
        !opt_isVolatile(a.e) && plain_store(&a.t->n_op1) && reg_distinct(&a.t->n_op1, f)) {
        merge_arms(s, a, false, resume, survivor);
        return true;
    }
    // P15: two loads of one FSR the test does not use
    int64_t k1, k2;
    if (a.t->op_type == TK_LFSR && a.e->op_type == TK_LFSR && a.t->n_subop == a.e->n_subop &&
        opt_plain(&a.t->n_op1.o_value, &k1) && opt_plain(&a.e->n_op1.o_value, &k2) && k1 == k2 &&
        !opt_isVolatile(s) && (!sfr_isSfr(f) || sfr_isStatus(f) || sfr_isWreg(f))) {
        merge_arms(s, a, true, resume, survivor);
        return true;
    }
    return false;
}

// P52: movlw 0; btfsc f,7; movlw 255; movwf g, the sign of f stored in g
// with W read no more, as clrf g; btfsc f,7; setf g: one word less. g is
// another plain byte, written twice now, and the Z of the clrf is dead.
bool sign_byte_store(as_node_t *n, as_node_t *test)
{
    if (!plain_is(&n->n_op1.o_value, 0) || !free_node(test) || test->op_type != TK_BTFSX ||
        test->n_subop != 0xB000 || !plain_is(&test->n_op2.o_value, 7) || opt_isVolatile(test))
        return false;
    as_node_t *ones = direct_next(test);
    as_node_t *st = ones ? direct_next(ones) : nullptr;
    if (!free_node(ones) || !free_node(st) || ones->op_type != TK_MOVLW ||
        !(plain_is(&ones->n_op1.o_value, 255) || plain_is(&ones->n_op1.o_value, -1)) || st->op_type != TK_MOVWF ||
        opt_isVolatile(st) || !plain_store(&st->n_op1) || reg_mayBeSfr(&st->n_op1) ||
        !reg_distinct(&st->n_op1, &test->n_op1) || !dead(REG_W, st) || !dead(REG_Z, st))
        return false;
    for (as_node_t *x : {n, ones}) {
        set_class(x, TK_CLRF, x == n ? 0x6A00 : 0x6800);
        x->n_dest = 0;
        x->n_op1 = st->n_op1;
        x->n_access = st->n_access;
        x->n_flags = (x->n_flags & ~AS_NODE_INDEXED) | (st->n_flags & AS_NODE_INDEXED);
    }
    drop(st);
    return true;
}

// Whether the straight-line code after n sets C by its arithmetic before
// anything may read it. STATUS reached through an operand in any way stops
// the walk: a write to STATUS keeps the flags an instruction sets.
bool carry_overwritten(as_node_t *n)
{
    for (as_node_t *x = direct_next(n); x; x = direct_next(x)) {
        if (opt_isSkip(x) || opt_isVolatile(x))
            return false;
        for (const as_operand_t *op : {&x->n_op1, &x->n_op2})
            if (reg_isFile(op) && (reg_mayBeStatus(op) || opt_opIndirect(op) || sfr_isBsr(op)))
                return false;
        const uint16_t op = x->n_subop & 0xFC00;
        switch (x->op_type) {
        case TK_ADDWF:
            if (op == 0x2400)
                return true;
            return false;
        case TK_SUBWF:
            if (op == 0x5C00)
                return true;
            return false;
        case TK_INCDEC:
            if (x->n_subop == 0x2800 || x->n_subop == 0x0400)
                return true;
            if (x->n_subop == 0x1C00) // comf
                continue;
            return false;
        case TK_LITOP:
            if (x->n_subop == 0x0F00 || x->n_subop == 0x0800)
                return true;
            if (x->n_subop == 0x0B00 || x->n_subop == 0x0900 || x->n_subop == 0x0A00 || x->n_subop == 0x0D00)
                continue;
            return false;
        case TK_MOVLW: case TK_MOVF: case TK_MOVWF: case TK_MOVFF: case TK_CLRF: case TK_LOGWF: case TK_SWAPF:
        case TK_MULWF: case TK_LFSR: case TK_MOVLB:
            continue;
        default:
            return false;
        }
    }
    return false;
}

// The classes whose register effects the forward walks of the store and
// copy rules follow: data operations, bit tests and compares, table reads;
// no change of flow, FSR or bank.
bool walked_class(const as_node_t *x)
{
    switch (x->op_type) {
    case TK_MOVLW: case TK_MOVF: case TK_MOVWF: case TK_MOVFF: case TK_CLRF: case TK_LOGWF: case TK_ADDWF:
    case TK_SUBWF: case TK_INCDEC: case TK_ROTATE: case TK_SWAPF: case TK_BITOP: case TK_LITOP: case TK_MULWF:
    case TK_BTFSX: case TK_CPFS: case TK_TBL: case TK_TBLX:
        return true;
    default:
        return false;
    }
}

// Whether the straight-line code after the store s writes its register
// again before anything may read it: every instruction between names other
// registers only, none is a skip or a jump, and BSR stays.
bool store_overwritten(as_node_t *s)
{
    const as_operand_t *f = &s->n_op1;
    unsigned budget = 16;
    for (as_node_t *x = direct_next(s); x && budget--; x = direct_next(x)) {
        if (opt_isSkip(x) || opt_isProtected(x))
            return false;
        if (!walked_class(x))
            return false;
        const bool ff = x->op_type == TK_MOVFF;
        const as_operand_t *src = &x->n_op1, *dst = ff ? &x->n_op2 : &x->n_op1;
        for (const as_operand_t *op : {src, dst})
            if (reg_isFile(op) && sfr_isBsr(op))
                return false;
        const bool pure_write = opt_isPureStore(x) || ff;
        if (reg_isFile(src) && src != dst && !reg_distinct(src, f))
            return false; // movff reads its source
        if (reg_isFile(dst) && !reg_distinct(dst, f)) {
            if (pure_write && !opt_isVolatile(x) && (ff ? reg_same(dst, f) : opt_operandsEqual(dst, f, true)))
                return true;
            return false;
        }
    }
    return false;
}

// A store to plain RAM that the code after it overwrites unread, or to a
// temporary that nothing reads any more.
bool dead_store(as_node_t *s)
{
    const as_operand_t *f = s->op_type == TK_MOVFF ? &s->n_op2 : &s->n_op1;
    if (opt_isVolatile(s) || !plain_store(f) || reg_mayBeSfr(f))
        return false;
    // a read of a peripheral register may do more than give a value
    if (s->op_type == TK_MOVFF && reg_mayBeSfr(&s->n_op1)) {
        const int k = sfr_kind(&s->n_op1);
        if (k != SFR_PRODL && k != SFR_PRODH && k != SFR_TABLAT && k != SFR_WREG)
            return false;
    }
    if (reg_isTemp(f) && !reg_tempLiveAfter(f, s))
        return true;
    return s->op_type != TK_MOVFF && store_overwritten(s);
}

// Whether x reads its file operand and writes no register through it.
bool only_reads(const as_node_t *x)
{
    switch (x->op_type) {
    case TK_BTFSX: case TK_CPFS: case TK_MULWF:
        return true;
    case TK_MOVF: case TK_LOGWF: case TK_ADDWF: case TK_SUBWF: case TK_INCDEC: case TK_ROTATE: case TK_SWAPF:
        return x->n_dest == TK_w;
    default:
        return false;
    }
}

// movff a,t with the temporary t read once after it, straight on, while a
// keeps its value, and not after that: the reader takes a itself and the
// copy goes. A reader other than movff names a in the access bank, so a
// must lie in t's psect, which the access-bank t shows to be there.
bool copy_forward(as_node_t *n)
{
    const as_operand_t *a = &n->n_op1, *t = &n->n_op2;
    // the table latch and the product read without side effects; table
    // reads and multiplies write them. A plain INDF reads so too, but any
    // store may reach its byte: only a reader directly after the copy.
    const int sfr = reg_mayBeSfr(a) ? sfr_kind(a) : 0;
    const bool latch = sfr == SFR_TABLAT, product = sfr == SFR_PRODL || sfr == SFR_PRODH;
    const bool indirect = sfr == SFR_INDF0 || sfr == SFR_INDF1 || sfr == SFR_INDF2;
    // the reads through a pointer count as volatile; the one read stays one
    const bool marked = indirect ? (n->n_flags & (AS_NODE_VOLATILE | AS_NODE_INDEXED)) != 0 : opt_isVolatile(n);
    if (marked || !reg_isTemp(t) || !reg_isFile(a) || (sfr && !latch && !product && !indirect) ||
        (a->o_flags & AS_OPND_INDEXED) || (!sfr && !reg_apart(a, t)))
        return false;
    // whether an operand certainly names another register than a
    auto apart_a = [&](const as_operand_t *op) {
        if (!sfr)
            return reg_apart(op, a);
        return !opt_opIndirect(op) && (!reg_mayBeSfr(op) || (sfr_isSfr(op) && sfr_kind(op) != sfr));
    };
    unsigned budget = indirect ? 1 : 12;
    for (as_node_t *x = direct_next(n); x && budget--; x = direct_next(x)) {
        if (opt_isProtected(x) || (latch && (x->op_type == TK_TBL || x->op_type == TK_TBLX)) ||
            (product && (x->op_type == TK_MULWF || (x->op_type == TK_LITOP && x->n_subop == 0x0D00))))
            return false;
        if (!walked_class(x))
            return false;
        const bool ff = x->op_type == TK_MOVFF;
        const as_operand_t *src = &x->n_op1, *dst = ff ? &x->n_op2 : nullptr;
        if (!ff && !only_reads(x))
            dst = src;
        for (const as_operand_t *op : {src, dst})
            if (op && reg_isFile(op) && (opt_opIndirect(op) || sfr_isBsr(op)))
                return false;
        const bool reads_t = reg_isFile(src) && !reg_apart(src, t) && (!dst || dst != src || ff);
        if (dst && reg_isFile(dst) && (!reg_apart(dst, t) || !apart_a(dst)))
            return false; // t or a written (or read and written)
        if (!reads_t)
            continue;
        if (!reg_same(src, t))
            return false;
        if (opt_isVolatile(x) || reg_tempLiveAfter(t, x))
            return false;
        as_operand_t from = *a;
        if (!ff) {
            if (x->n_access != ACC_ACCESS || (!reg_samePsect(a, t) && !(sfr && reg_isAccess(x, a))))
                return false;
            from.o_access = ACC_ACCESS;
        }
        x->n_op1 = from;
        drop(n);
        return true;
    }
    return false;
}

// A byte of the code generator's scratch: its temporaries and btemp, which
// it names directly and never through a pointer.
bool scratch_byte(const as_operand_t *op)
{
    if (!reg_isFile(op) || reg_mayBeSfr(op) || (op->o_flags & AS_OPND_INDEXED))
        return false;
    const as_value_t *v = &op->o_value;
    return reg_isTemp(op) ||
           (v->v_rtype == OBJ_CMPLX_NAME && v->v_sym && v->v_sym->s_name && strcmp(v->v_sym->s_name, "btemp") == 0);
}

// movff plusw1,t that reloads a byte of the software stack's frame which
// "movlw k; movff u,plusw1" stored from the scratch byte u a few lines
// before: u still holds it, so the load goes when u is t, and else takes u
// (and W's literal may go). Between them only literals into W and frame
// copies: stores at other offsets, and loads into other scratch bytes. No
// pointer reaches scratch, so neither u nor the frame byte changes. Only
// fsr1, the stack pointer: the code generator marks the offsets of a
// volatile auto, while fsr0 and fsr2 may point at any volatile object.
enum reload_t { RELOAD_KEPT, RELOAD_GONE, RELOAD_FROM_SCRATCH };

reload_t frame_reload(as_node_t *n)
{
    const as_operand_t *src = &n->n_op1, *t = &n->n_op2;
    const int fsr = SFR_PLUSW1;
    if ((n->n_flags & (AS_NODE_VOLATILE | AS_NODE_INDEXED)) || !reg_isFile(src) || sfr_kind(src) != fsr ||
        !scratch_byte(t))
        return RELOAD_KEPT;
    // the copies walked back over whose offset, the literal before them, is
    // not met yet, the load itself first; and the scratch bytes loaded
    struct access_t {
        const as_node_t *node;
        bool store;
    };
    std::vector<access_t> open{{n, false}};
    std::vector<const as_operand_t *> loaded;
    int64_t offset = -1;
    as_node_t *x = n;
    for (unsigned budget = 16; budget--;) {
        x = direct_prev(x);
        if (!x || opt_isProtected(x) || (x->n_flags & (AS_NODE_VOLATILE | AS_NODE_INDEXED)))
            return RELOAD_KEPT;
        if (x->op_type == TK_MOVLW) {
            int64_t k;
            if (!opt_plain(&x->n_op1.o_value, &k))
                return RELOAD_KEPT;
            k &= 0xFF;
            // nearest to the load first
            for (const access_t &a : open) {
                if (a.node == n) {
                    offset = k;
                    continue;
                }
                if (!a.store || k != offset)
                    continue;
                // the byte's last store, from u
                const as_operand_t *u = &a.node->n_op1;
                if (opt_afterSkip(x) || !scratch_byte(u))
                    return RELOAD_KEPT;
                for (const as_operand_t *y : loaded)
                    if (!reg_apart(y, u))
                        return RELOAD_KEPT;
                if (reg_same(u, t))
                    return RELOAD_GONE;
                n->n_op1 = *u;
                return RELOAD_FROM_SCRATCH;
            }
            open.clear();
            continue;
        }
        if (x->op_type != TK_MOVFF)
            return RELOAD_KEPT;
        const as_operand_t *a = &x->n_op1, *b = &x->n_op2;
        if (reg_isFile(b) && sfr_kind(b) == fsr) {
            // a frame store from plain RAM
            if (!reg_isFile(a) || reg_mayBeSfr(a) || (a->o_flags & AS_OPND_INDEXED))
                return RELOAD_KEPT;
            open.push_back({x, true});
        } else if (reg_isFile(a) && sfr_kind(a) == fsr) {
            // a frame load into other scratch
            if (!scratch_byte(b) || !reg_apart(b, t))
                return RELOAD_KEPT;
            open.push_back({x, false});
            loaded.push_back(b);
        } else {
            return RELOAD_KEPT;
        }
    }
    return RELOAD_KEPT;
}

// movff x,... made movf x,w of an x in the access bank.
void movff_as_load_w(as_node_t *n)
{
    set_class(n, TK_MOVF, 0x5000);
    n->n_dest = TK_w;
    n->n_access = ACC_ACCESS;
    n->n_op1.o_access = ACC_ACCESS;
    n->n_op2 = as_operand_t{};
}

// movff a,t; then copies and table reads that leave W, the flags and t
// alone; movf t,w with the temporary t read no more: movf a,w in place of
// the copy, and the load goes. a is still read where it was, so a pointer
// moved or a table read between changes nothing; only W is set sooner.
// A clear between writes Z, so the flags of the load must then be dead.
bool copy_early_to_w(as_node_t *n, as_node_t **resume, as_node_t **survivor)
{
    const as_operand_t *a = &n->n_op1, *t = &n->n_op2;
    if ((n->n_flags & (AS_NODE_VOLATILE | AS_NODE_INDEXED)) || !reg_isTemp(t) || !reg_isFile(a) ||
        (a->o_flags & AS_OPND_INDEXED) || !reg_isAccess(n, a) || sfr_isWreg(a) || sfr_isPlusw(a) ||
        sfr_isBsr(a))
        return false;
    // an operand between that may touch W, the flags, the bank or t
    auto spoils = [&](const as_operand_t *op) {
        return reg_isFile(op) && (sfr_isWreg(op) || sfr_isPlusw(op) || reg_mayBeStatus(op) || sfr_isBsr(op) ||
                                  sfr_isPcl(op) || (op->o_flags & AS_OPND_INDEXED) || !reg_apart(op, t));
    };
    bool z_written = false;
    unsigned budget = 6;
    for (as_node_t *x = direct_next(n); x && budget--; x = direct_next(x)) {
        if (opt_isProtected(x) || opt_isSkip(x))
            return false;
        if (x->op_type == TK_MOVF && x->n_dest == TK_w && reg_same(&x->n_op1, t)) {
            if (opt_isVolatile(x) || (z_written && !dead_zn(x)) || reg_tempLiveAfter(t, x))
                return false;
            movff_as_load_w(n);
            drop(x);
            *resume = n->n_next;
            *survivor = n;
            return true;
        }
        switch (x->op_type) {
        case TK_MOVFF:
            if (spoils(&x->n_op1) || spoils(&x->n_op2))
                return false;
            continue;
        case TK_CLRF:
            if (x->n_subop != 0x6A00 || spoils(&x->n_op1))
                return false;
            z_written = true;
            continue;
        case TK_TBL: case TK_LFSR:
            continue;
        default:
            return false;
        }
    }
    return false;
}

as_node_t *copy_after(as_node_t *pos, const as_node_t *n, bool swap);

// A plain RAM byte that movwf reaches in the access bank.
bool access_byte(const as_node_t *n, const as_operand_t *op)
{
    return plain_store(op) && !reg_mayBeSfr(op) && (reg_isAccess(n, op) || reg_inComram(op));
}

// With a a byte of the access bank, a word less: movff x,a; movf a,w as
// movf x,w; movwf a. And movff x,a; copies and clears that name neither a
// nor b; movff a,b (or movff x,b with x plain RAM that nothing between
// names) with W, Z and N dead after it and b in the access bank too:
// movf x,w; movwf a; movwf b, then the code between. x is still read
// where it was; b is written sooner, so nothing between may reach it.
bool copy_chain_through_w(as_node_t *n, as_node_t **resume, as_node_t **survivor)
{
    const as_operand_t *x = &n->n_op1, *a = &n->n_op2;
    if ((n->n_flags & (AS_NODE_VOLATILE | AS_NODE_INDEXED)) || !reg_isFile(x) || (x->o_flags & AS_OPND_INDEXED) ||
        !(reg_isAccess(n, x) || reg_inComram(x)) || sfr_isWreg(x) || sfr_isPlusw(x) || sfr_isBsr(x) ||
        !access_byte(n, a) || !reg_apart(x, a))
        return false;
    as_node_t *nx = direct_next(n);
    // movff x,a; movf a,w: movf x,w; movwf a, with the same W and flags
    if (nx && !opt_isProtected(nx) && nx->op_type == TK_MOVF && nx->n_dest == TK_w && !opt_isVolatile(nx) &&
        nx->n_access == ACC_ACCESS && reg_same(&nx->n_op1, a)) {
        as_operand_t to_a = *a;
        expr_copy(&to_a.o_value, &a->o_value);
        movff_as_load_w(n);
        to_access_reg(nx, TK_MOVWF, 0x6E00, to_a);
        *resume = n->n_next;
        *survivor = n;
        return true;
    }
    // an operand between that may touch W, the flags, the bank, a or b
    auto spoils = [&](const as_operand_t *op, const as_operand_t *b) {
        return !reg_isFile(op) || opt_opIndirect(op) || (op->o_flags & AS_OPND_INDEXED) || reg_mayBeSfr(op) ||
               !reg_apart(op, a) || (b && !reg_apart(op, b));
    };
    unsigned budget = 6;
    for (as_node_t *y = direct_next(n); y && budget--; y = direct_next(y)) {
        if (opt_isProtected(y) || opt_isSkip(y) || opt_isVolatile(y))
            return false;
        const bool again = y->op_type == TK_MOVFF && reg_same(&y->n_op1, x) && access_byte(n, x);
        if (y->op_type == TK_MOVFF && (reg_same(&y->n_op1, a) || again)) {
            const as_operand_t *b = &y->n_op2;
            if ((y->n_flags & AS_NODE_INDEXED) || !access_byte(y, b) || !reg_apart(b, a) || !reg_apart(b, x) ||
                !dead(REG_W, y) || !dead_zn(y))
                return false;
            for (as_node_t *z = direct_next(n); z != y; z = direct_next(z))
                if (spoils(&z->n_op1, b) || (z->op_type == TK_MOVFF && spoils(&z->n_op2, b)) ||
                    (again && (!reg_apart(&z->n_op1, x) || (z->op_type == TK_MOVFF && !reg_apart(&z->n_op2, x)))))
                    return false;
            as_operand_t to_a = *a;
            expr_copy(&to_a.o_value, &a->o_value);
            movff_as_load_w(n);
            to_access_reg(y, TK_MOVWF, 0x6E00, *b);
            node_unlink(y);
            node_link_after(n, y);
            to_access_reg(copy_after(n, y, false), TK_MOVWF, 0x6E00, to_a);
            *resume = n->n_next;
            *survivor = n;
            return true;
        }
        switch (y->op_type) {
        case TK_MOVFF:
            if (spoils(&y->n_op1, nullptr) || spoils(&y->n_op2, nullptr))
                return false;
            continue;
        case TK_CLRF:
            if (y->n_subop != 0x6A00 || spoils(&y->n_op1, nullptr))
                return false;
            continue;
        default:
            return false;
        }
    }
    return false;
}

// op t,f; movf t,w with the temporary t read no more: op t,w. The flags of
// the load come from the same value as those of op.
bool result_to_w(as_node_t *n, as_node_t *load)
{
    const as_operand_t *t = &n->n_op1;
    if (n->n_dest != TK_f || !free_node(load) || load->op_type != TK_MOVF || load->n_dest != TK_w ||
        opt_isVolatile(n) || opt_isVolatile(load) || !reg_isTemp(t) || !opt_operandsEqual(&load->n_op1, t, true))
        return false;
    const uint32_t zn = OPS_ST_Z | OPS_ST_N;
    if ((ops_statusWritten(n) & zn) != zn && !dead_zn(load))
        return false;
    if (reg_tempLiveAfter(t, load))
        return false;
    n->n_dest = TK_w;
    drop(load);
    return true;
}

// movwf t; movf y,w; op t,w with op commutative and the temporary t read no
// more: op y,w. Both orders give the same result and flags.
bool operand_direct(as_node_t *n, as_node_t **resume, as_node_t **survivor)
{
    const as_operand_t *t = &n->n_op1;
    as_node_t *load = direct_next(n);
    as_node_t *op = load ? direct_next(load) : nullptr;
    if (!free_node(load) || !free_node(op) || load->op_type != TK_MOVF || load->n_dest != TK_w || !reg_isTemp(t) ||
        opt_isVolatile(n))
        return false;
    const as_operand_t *y = &load->n_op1;
    if (!reg_isFile(y) || sfr_isWreg(y) || sfr_isPlusw(y) || !reg_distinct(y, t))
        return false;
    const uint16_t k = op->n_subop & 0xFC00;
    const bool commutes = (op->op_type == TK_ADDWF && k == 0x2400) ||
                          (op->op_type == TK_LOGWF && (k == 0x1000 || k == 0x1400 || k == 0x1800));
    if (!commutes || op->n_dest != TK_w || opt_isVolatile(op) || !opt_operandsEqual(&op->n_op1, t, true) ||
        reg_tempLiveAfter(t, op))
        return false;
    op->n_op1 = *y;
    op->n_access = load->n_access;
    op->n_flags |= load->n_flags & AS_NODE_VOLATILE;
    *resume = op;
    *survivor = nullptr;
    drop(load);
    drop(n);
    return true;
}

// The literal form (addlw, andlw, iorlw, xorlw) of addwf, andwf, iorwf or
// xorwf; 0 for any other operation.
uint16_t literal_form(const as_node_t *op)
{
    const uint16_t k = op->n_subop & 0xFC00;
    if (op->op_type == TK_ADDWF && k == 0x2400)
        return 0x0F00;
    if (op->op_type == TK_LOGWF && k == 0x1400)
        return 0x0B00;
    if (op->op_type == TK_LOGWF && k == 0x1000)
        return 0x0900;
    if (op->op_type == TK_LOGWF && k == 0x1800)
        return 0x0A00;
    return 0;
}

// addlw a; addlw b as addlw low(a + b) when C, DC and OV are dead after
// the second (Z and N come from the same sum); andlw, iorlw or xorlw twice
// with plain literals as one. The offset of an element before or after an
// indexed one comes this way.
bool literal_pair(as_node_t *n, as_node_t *nx)
{
    const uint16_t op = n->n_subop;
    if (!free_node(nx) || nx->op_type != TK_LITOP || nx->n_subop != op)
        return false;
    as_value_t *a = &n->n_op1.o_value;
    const as_value_t *b = &nx->n_op1.o_value;
    if (op == 0x0F00) {
        if (!dead_carry(nx))
            return false;
        as_value_t v;
        expr_copy(&v, a);
        expr_binary(EXPR_PLUS, &v, b);
        expr_unary(EXPR_LOW, &v);
        *a = v;
    } else {
        int64_t x, y;
        if ((op != 0x0B00 && op != 0x0900 && op != 0x0A00) || !opt_plain(a, &x) || !opt_plain(b, &y))
            return false;
        *a = expr_const((op == 0x0B00 ? x & y : op == 0x0900 ? x | y : x ^ y) & 0xFF);
    }
    drop(nx);
    return true;
}

// X; addlw a; movwf t; X; addlw b with X the same short computation of W
// from plain RAM bytes other than t: W still holds X + a after the store,
// so the second X goes and the add takes b - a. The flags X writes are
// the add's to overwrite; C, DC and OV after it must be dead. Two
// neighbouring elements' addresses from one index come this way.
bool recompute_after_store(as_node_t *n)
{
    const as_operand_t *t = &n->n_op1;
    as_node_t *p = direct_prev(n);
    if (!free_node(p) || p->op_type != TK_LITOP || p->n_subop != 0x0F00 || !reg_isFile(t) || sfr_isWreg(t) ||
        reg_mayBeStatus(t) || opt_opIndirect(t) || sfr_isBsr(t) || writes_pcl(n))
        return false;
    // the second X and its add
    std::vector<as_node_t *> again;
    as_node_t *q = direct_next(n);
    while (q && free_node(q) && !(q->op_type == TK_LITOP && q->n_subop == 0x0F00) && again.size() < 4) {
        again.push_back(q);
        q = direct_next(q);
    }
    if (again.empty() || !free_node(q) || q->op_type != TK_LITOP || q->n_subop != 0x0F00 || !dead_carry(q))
        return false;
    // the first X, straight before the first add
    std::vector<as_node_t *> first(again.size());
    as_node_t *x = p;
    for (size_t i = again.size(); i-- > 0;) {
        x = direct_prev(x);
        if (!free_node(x) || !opt_sameInstruction(x, again[i]))
            return false;
        first[i] = x;
    }
    if (opt_afterSkip(first[0]))
        return false;
    // X computes W from its operands alone: W and C are read only after X
    // wrote them, and it writes nothing but W and the flags
    bool w_set = false, c_set = false;
    for (as_node_t *y : first) {
        const as_operand_t *op = &y->n_op1;
        const uint16_t code = y->n_subop & 0xFC00;
        bool reads_w = false, reads_c = false;
        switch (y->op_type) {
        case TK_MOVLW:
            break;
        case TK_LITOP:
            if (y->n_subop != 0x0F00 && y->n_subop != 0x0B00 && y->n_subop != 0x0900 && y->n_subop != 0x0A00)
                return false;
            reads_w = true;
            break;
        case TK_BITOP:
            if (!is_status_bit(y, 0) || (y->n_subop != 0x8000 && y->n_subop != 0x9000))
                return false;
            c_set = true;
            continue;
        case TK_MOVF: case TK_SWAPF: case TK_ROTATE:
            if (y->n_dest != TK_w)
                return false;
            reads_c = y->op_type == TK_ROTATE && (code == 0x3000 || code == 0x3400);
            break;
        default:
            return false;
        }
        if (y->op_type != TK_MOVLW && y->op_type != TK_LITOP) {
            if (opt_isVolatile(y))
                return false;
            if (sfr_isWreg(op))
                reads_w = true;
            else if (!zero_trackable(op) || !reg_apart(op, t))
                return false;
        }
        if ((reads_w && !w_set) || (reads_c && !c_set))
            return false;
        w_set = true;
        if (y->op_type == TK_LITOP && y->n_subop == 0x0F00)
            c_set = true;
    }
    as_value_t k;
    expr_copy(&k, &q->n_op1.o_value);
    expr_binary(EXPR_MINUS, &k, &p->n_op1.o_value);
    expr_unary(EXPR_LOW, &k);
    q->n_op1.o_value = k;
    for (as_node_t *y : again)
        drop(y);
    return true;
}

// movwf t; movlw k; op t,w with op and, ior, xor or add and the temporary
// t read no more: op k into W itself (a masked ring index). With op t,f
// and W dead after it: opk; movwf t. Both give the same result and flags.
bool operand_literal(as_node_t *n, as_node_t **resume, as_node_t **survivor)
{
    const as_operand_t *t = &n->n_op1;
    as_node_t *lit = direct_next(n);
    as_node_t *op = lit ? direct_next(lit) : nullptr;
    if (!free_node(lit) || !free_node(op) || lit->op_type != TK_MOVLW || !reg_isTemp(t) || opt_isVolatile(n) ||
        opt_isVolatile(op) || !opt_operandsEqual(&op->n_op1, t, true))
        return false;
    const uint16_t with_literal = literal_form(op);
    if (!with_literal)
        return false;
    if (op->n_dest == TK_w) {
        if (reg_tempLiveAfter(t, op))
            return false;
        set_class(lit, TK_LITOP, with_literal);
        drop(op);
    } else {
        if (!dead(REG_W, op))
            return false;
        set_class(lit, TK_LITOP, with_literal);
        set_class(op, TK_MOVWF, 0x6E00);
        op->n_dest = 0;
    }
    *resume = lit;
    *survivor = nullptr;
    drop(n);
    return true;
}

// V; movwf t; movf i,w; lfsr 0,a; addwf fsr0l,f; movff t,indf0 with V a
// load of W from a literal or plain RAM, optionally combined with one more
// (add, and, ior, xor: no carry read), W and the flags dead after: the
// element's address first, then V; [movwf t;] movwf indf0. V reads
// nothing the address writes, and the address nothing V writes but W,
// which movf i,w loads anew. A digit stored into a buffer comes this way.
bool value_after_address(as_node_t *n, as_node_t **resume, as_node_t **survivor)
{
    // plain RAM, not STATUS: no SFR that the address steps could touch
    auto plain_ram = [](const as_operand_t *op) { return plain_store(op) && !reg_mayBeSfr(op); };
    const as_operand_t *t = &n->n_op1;
    as_node_t *load = direct_next(n);
    as_node_t *lfsr = load ? direct_next(load) : nullptr;
    as_node_t *add = lfsr ? direct_next(lfsr) : nullptr;
    as_node_t *st = add ? direct_next(add) : nullptr;
    if (!free_node(load) || !free_node(lfsr) || !free_node(add) || !free_node(st) || !reg_isTemp(t) ||
        opt_isVolatile(n))
        return false;
    if (load->op_type != TK_MOVF || load->n_dest != TK_w || !plain_ram(&load->n_op1) || !reg_distinct(&load->n_op1, t) ||
        opt_isVolatile(load))
        return false;
    if (lfsr->op_type != TK_LFSR || !plain_is(&lfsr->n_op1.o_value, 0))
        return false;
    if (add->op_type != TK_ADDWF || (add->n_subop & 0xFC00) != 0x2400 || add->n_dest != TK_f ||
        !reg_isFile(&add->n_op1) || !reg_mayBeSfr(&add->n_op1) || sfr_kind(&add->n_op1) != SFR_FSR0L)
        return false;
    if (st->op_type != TK_MOVFF || !reg_same(&st->n_op1, t) || !reg_mayBeSfr(&st->n_op2) ||
        sfr_kind(&st->n_op2) != SFR_INDF0)
        return false;
    if (!dead(REG_W, st) || !dead_arith_flags(st) || !dead(REG_C, st))
        return false;
    // the value: one or two instructions straight before the store to t
    as_node_t *last = direct_prev(n);
    if (!free_node(last) || opt_isVolatile(last))
        return false;
    auto loads_w = [&](const as_node_t *x) {
        return x->op_type == TK_MOVLW || (x->op_type == TK_MOVF && x->n_dest == TK_w && plain_ram(&x->n_op1));
    };
    as_node_t *first = last;
    if (!loads_w(last)) {
        const uint16_t k = last->n_subop & 0xFC00;
        const bool op = (last->op_type == TK_ADDWF && k == 0x2400) ||
                        (last->op_type == TK_LOGWF && (k == 0x1000 || k == 0x1400 || k == 0x1800));
        if (!op || last->n_dest != TK_w || !plain_ram(&last->n_op1))
            return false;
        first = direct_prev(last);
        if (!free_node(first) || opt_isVolatile(first) || !loads_w(first))
            return false;
    }
    if (opt_afterSkip(first))
        return false;
    as_node_t *value[2] = {first, first == last ? nullptr : last};
    for (as_node_t *x : value)
        if (x) {
            node_unlink(x);
            node_link_after(add, x);
            add = x;
        }
    // the store through FSR0 takes W; t, when read later, is stored anew
    const as_operand_t indf = st->n_op2;
    const bool keep_t = reg_tempLiveAfter(t, st);
    set_class(st, TK_MOVWF, 0x6E00);
    st->n_op1 = indf;
    st->n_op2 = as_operand_t{};
    st->n_dest = 0;
    to_access_sfr(st, SFR_INDF0);
    node_unlink(n);
    node_link_after(add, n);
    if (!keep_t)
        drop(n);
    *resume = load;
    *survivor = nullptr;
    return true;
}


// lfsr 0,a; addwf fsr0l,f; X with X reaching the element through indf0,
// W below 0x80 and fsr0 and the flags dead after X: X reaches it through
// plusw0, the add goes. a is an object's own start, which the element code
// loads only for an object inside one bank, where a plus an index below
// 0x80 is the same sum with or without the carry into fsr0h.
bool index_through_plusw(as_node_t *n, as_node_t **survivor)
{
    const as_value_t &a = n->n_op2.o_value;
    if (!plain_is(&n->n_op1.o_value, 0) || a.v_rtype != OBJ_CMPLX_NAME || !a.v_sym || a.v_offs != 0)
        return false;
    as_node_t *add = direct_next(n);
    as_node_t *x = add ? direct_next(add) : nullptr;
    if (!free_node(add) || !free_node(x) || add->op_type != TK_ADDWF || (add->n_subop & 0xFC00) != 0x2400 ||
        add->n_dest != TK_f || !reg_isFile(&add->n_op1) || !reg_mayBeSfr(&add->n_op1) ||
        sfr_kind(&add->n_op1) != SFR_FSR0L)
        return false;
    auto is_indf0 = [](const as_operand_t *op) { return reg_isFile(op) && sfr_kind(op) == SFR_INDF0; };
    // an operand that is no register of fsr0
    auto apart = [](const as_operand_t *op) {
        if (!reg_isFile(op) || !reg_mayBeSfr(op))
            return true;
        const int k = sfr_kind(op);
        return k != 0 && (k < static_cast<int>(SFR_INDF0) || k > static_cast<int>(SFR_FSR0L));
    };
    as_operand_t *through = nullptr;
    // the flags the add wrote and X does not write are X's to keep
    bool flags_kept = false, zn_kept = false;
    switch (x->op_type) {
    case TK_MOVFF:
        if (is_indf0(&x->n_op1) && apart(&x->n_op2))
            through = &x->n_op1;
        else if (is_indf0(&x->n_op2) && apart(&x->n_op1))
            through = &x->n_op2;
        break;
    case TK_MOVF: case TK_LOGWF:
        zn_kept = true;
        [[fallthrough]];
    case TK_MOVWF: case TK_CLRF: case TK_BTFSX:
        through = is_indf0(&x->n_op1) ? &x->n_op1 : nullptr;
        break;
    case TK_INCDEC:
        flags_kept = x->n_subop == 0x2800 || x->n_subop == 0x0400;
        through = is_indf0(&x->n_op1) ? &x->n_op1 : nullptr;
        break;
    case TK_ADDWF:
        flags_kept = true;
        through = (x->n_subop & 0xFC00) == 0x2400 && is_indf0(&x->n_op1) ? &x->n_op1 : nullptr;
        break;
    default:
        break;
    }
    if (!through || (x->n_flags & AS_NODE_INDEXED) || !dead(REG_FSR0, x) || !opt_wBelow0x80(n))
        return false;
    if (!flags_kept && (!dead_carry(x) || (!zn_kept && !dead_zn(x))))
        return false;
    if (through == &x->n_op1) {
        to_access_sfr(x, SFR_PLUSW0);
    } else {
        through->o_value = expr_const(static_cast<int64_t>(sfr_kindAddr(SFR_PLUSW0)));
        through->o_flags &= ~AS_OPND_INDEXED;
    }
    drop(add);
    *survivor = n;
    return true;
}

// The rotate of a register into itself after n, with a bcf or bsf of the
// carry between them (*carry, else none); none when there is no such rotate.
as_node_t *rotate_after(as_node_t *n, as_node_t **carry)
{
    as_node_t *c = direct_next(n), *rot = c;
    if (free_node(c) && c->op_type == TK_BITOP && is_status_bit(c, 0) && !opt_isVolatile(c) &&
        (c->n_subop == 0x8000 || c->n_subop == 0x9000))
        rot = direct_next(c);
    else
        c = nullptr;
    *carry = c;
    if (!free_node(rot) || rot->op_type != TK_ROTATE || rot->n_dest != TK_f || opt_isVolatile(rot))
        return nullptr;
    return rot;
}

// movf a,w; movwf t; [bcf/bsf STATUS,0;] rotate t,f with W dead after the
// rotate: the rotate reads a into W and the store follows it, one
// instruction less. The rotate sets the same flags from the same value.
bool copy_rotated(as_node_t *n, as_node_t *store, as_node_t **resume, as_node_t **survivor)
{
    const as_operand_t *a = &n->n_op1;
    if (!free_node(store) || store->op_type != TK_MOVWF || opt_isVolatile(n) || opt_isVolatile(store) ||
        reg_mayBeSfr(a) || !reg_isFile(a) || (a->o_flags & AS_OPND_INDEXED))
        return false;
    const as_operand_t *t = &store->n_op1;
    if (!plain_store(t) || reg_mayBeSfr(t) || !reg_distinct(a, t))
        return false;
    as_node_t *carry, *rot = rotate_after(store, &carry);
    if (!rot || !opt_operandsEqual(&rot->n_op1, t, true) || !dead(REG_W, rot))
        return false;
    rot->n_op1 = *a;
    rot->n_access = n->n_access;
    rot->n_dest = TK_w;
    node_unlink(store);
    node_link_after(rot, store);
    *resume = carry ? carry : rot;
    *survivor = nullptr;
    drop(n);
    return true;
}

// movff a,t; [bcf/bsf STATUS,0;] rotate t,f with the rotate reaching t in
// the access bank, a plain RAM byte of t's psect, W dead after the rotate:
// the rotate reads a into W and movwf t follows it, a word less.
bool copy_ff_rotated(as_node_t *n, as_node_t **resume, as_node_t **survivor)
{
    const as_operand_t *a = &n->n_op1, *t = &n->n_op2;
    if (n->op_type != TK_MOVFF || (n->n_flags & (AS_NODE_VOLATILE | AS_NODE_INDEXED)) || !reg_isFile(a) ||
        reg_mayBeSfr(a) || (a->o_flags & AS_OPND_INDEXED) || opt_opIndirect(a) || !plain_store(t) ||
        reg_mayBeSfr(t) || opt_opIndirect(t) || !reg_distinct(a, t))
        return false;
    as_node_t *carry, *rot = rotate_after(n, &carry);
    if (!rot || rot->n_access != ACC_ACCESS || !reg_same(&rot->n_op1, t) || !reg_samePsect(a, &rot->n_op1) ||
        !dead(REG_W, rot))
        return false;
    const as_operand_t target = rot->n_op1;
    rot->n_op1 = *a;
    rot->n_op1.o_access = ACC_ACCESS;
    rot->n_dest = TK_w;
    to_access_reg(n, TK_MOVWF, 0x6E00, target);
    node_unlink(n);
    node_link_after(rot, n);
    *resume = carry ? carry : rot;
    *survivor = nullptr;
    return true;
}

// Whether the temporary t and the byte v may trade places: t a plain
// temporary, v a plain byte apart from it, of t's psect or of access RAM.
bool may_build_in(const as_operand_t *t, const as_operand_t *v)
{
    return reg_isTemp(t) && !(t->o_flags & AS_OPND_INDEXED) && !opt_opIndirect(t) && !reg_mayBeSfr(t) &&
           plain_store(v) && !reg_mayBeSfr(v) && (reg_samePsect(t, v) || reg_inComram(v)) && reg_apart(t, v);
}

// Straight-line code before n that builds the temporary t from a whole
// write of it, with v a byte (may_build_in) that the code between neither
// names nor may reach through a pointer: the code is made to build v
// instead. The writes of v come before n, which only moves the value
// sooner where no one reads it. False, with nothing changed, when there
// is no such code.
bool build_in_place(as_node_t *n, const as_operand_t *t, const as_operand_t *v)
{
    // the operands naming t, renamed once the whole write is found; a
    // movff names it by full address, the others in the access bank
    std::vector<std::pair<as_operand_t *, bool>> uses;
    unsigned budget = 24;
    for (as_node_t *x = direct_prev(n); x && budget--; x = direct_prev(x)) {
        if (opt_isProtected(x) || !walked_class(x) || opt_isVolatile(x))
            return false;
        const bool ff = x->op_type == TK_MOVFF;
        bool named = false, ff_read = false, ff_written = false;
        for (as_operand_t *op : {&x->n_op1, ff ? &x->n_op2 : nullptr}) {
            if (!op || !reg_isFile(op))
                continue;
            if ((op->o_flags & AS_OPND_INDEXED) || sfr_isBsr(op) || !reg_apart(op, v))
                return false;
            if (reg_apart(op, t))
                continue;
            if (!reg_same(op, t) || (!ff && x->n_access != ACC_ACCESS))
                return false;
            uses.emplace_back(op, ff);
            named = true;
            (op == &x->n_op2 ? ff_written : ff_read) = ff;
        }
        // a whole write that runs on every way here starts t's value
        const bool whole = ff ? ff_written && !ff_read : named && opt_isPureStore(x);
        if (!whole || opt_afterSkip(x))
            continue;
        for (auto [op, by_address] : uses) {
            *op = *v;
            if (!by_address)
                op->o_access = ACC_ACCESS;
        }
        // the facts of the walk named t where v now stands
        forget_all();
        ptr_forget();
        return true;
    }
    return false;
}

// The straight-line build of the temporary t, then movff t,v with t dead
// after: the code builds v itself and the copy goes.
bool copy_built_in_place(as_node_t *n, as_node_t **resume, as_node_t **survivor)
{
    const as_operand_t *t = &n->n_op1, *v = &n->n_op2;
    if (n->op_type != TK_MOVFF || (n->n_flags & (AS_NODE_VOLATILE | AS_NODE_INDEXED)) || !may_build_in(t, v) ||
        opt_afterSkip(n) || reg_tempLiveAfter(t, n) || !build_in_place(n, t, v))
        return false;
    *resume = n->n_next;
    *survivor = nullptr;
    drop(n);
    return true;
}

// btfsc/btfss f,b over movwf, clrf or setf of a temporary that nothing
// reads after: the store does nothing, and the test of a RAM byte, STATUS
// or W, which writes nothing, goes with it. A clear may set Z, so Z must
// be dead after it.
bool test_over_dead_store(as_node_t *n, as_node_t *store, as_node_t **resume, as_node_t **survivor)
{
    const as_operand_t *f = &n->n_op1, *t = &store->n_op1;
    if (opt_isVolatile(n) || !reg_isFile(f) || (f->o_flags & AS_OPND_INDEXED) ||
        (reg_mayBeSfr(f) && !sfr_isStatus(f) && !sfr_isWreg(f)))
        return false;
    const bool clear = store->op_type == TK_CLRF && store->n_subop == 0x6A00;
    if (!opt_isPureStore(store) || opt_isVolatile(store) || !plain_store(t) || reg_mayBeSfr(t) || !reg_isTemp(t) ||
        (clear && !dead(REG_Z, store)) || reg_tempLiveAfter(t, store))
        return false;
    *resume = store->n_next;
    *survivor = nullptr;
    drop(store);
    drop(n);
    return true;
}

// movf a,w; op b,w; conditional jumps; movf a,w; op b,w with op an add,
// subtract or logical operation reading no carry, a and b plain RAM: the
// jumps change neither W, the flags nor a and b, so the second pair
// computes what both already hold and goes (a test of j - gap, then the
// index j - gap itself).
bool repeated_w_pair(as_node_t *n, as_node_t *op, as_node_t **resume, as_node_t **survivor)
{
    auto plain = [](const as_operand_t *x) {
        return reg_isFile(x) && !(x->o_flags & AS_OPND_INDEXED) && !reg_mayBeSfr(x) && !opt_opIndirect(x);
    };
    auto reads_no_carry = [](const as_node_t *x) {
        const uint16_t k = x->n_subop & 0xFC00;
        return (x->op_type == TK_ADDWF && k == 0x2400) || (x->op_type == TK_SUBWF && k == 0x5C00) ||
               (x->op_type == TK_LOGWF && (k == 0x1000 || k == 0x1400 || k == 0x1800));
    };
    if (!free_node(op) || opt_isVolatile(n) || opt_isVolatile(op) || op->n_dest != TK_w || !reads_no_carry(op) ||
        !plain(&n->n_op1) || !plain(&op->n_op1))
        return false;
    as_node_t *p = direct_prev(n);
    unsigned jumps = 0;
    while (p && p->op_type == TK_BCOND && jumps < 3) {
        p = direct_prev(p);
        jumps++;
    }
    if (!jumps || !p || !opt_sameInstruction(p, op) || p->n_access != op->n_access)
        return false;
    as_node_t *first = direct_prev(p);
    if (!first || !opt_sameInstruction(first, n) || first->n_access != n->n_access || opt_afterSkip(first))
        return false;
    *resume = op->n_next;
    *survivor = nullptr;
    drop(op);
    drop(n);
    return true;
}

// movf a,w; xorwf b,w; bz/bnz L; movf a,w; subwf b,w (or a and b the
// other way round in both second lines): the test of equality, then the
// difference (a compare that returns *p - *q). The difference tests
// equality as well: movf a,w; subwf b,w; bz/bnz L. Where bz jumps, W is 0
// and N clear either way; C, DC and OV differ, so they must be dead at L,
// and after bnz also W and N. a and b read the same twice: plain RAM or a
// plain INDF, none of it volatile.
bool xor_test_then_difference(as_node_t *n, as_node_t *op, as_node_t **resume, as_node_t **survivor)
{
    auto marked = [](const as_node_t *x) { return (x->n_flags & (AS_NODE_VOLATILE | AS_NODE_INDEXED)) != 0; };
    auto same_read = [](const as_operand_t *x) {
        if (!reg_isFile(x) || (x->o_flags & AS_OPND_INDEXED))
            return false;
        const int k = sfr_isSfr(x) ? sfr_kind(x) : 0;
        if (k == SFR_INDF0 || k == SFR_INDF1 || k == SFR_INDF2)
            return true;
        return !reg_mayBeSfr(x) && !opt_opIndirect(x);
    };
    if (!free_node(op) || op->op_type != TK_SUBWF || (op->n_subop & 0xFC00) != 0x5C00 || op->n_dest != TK_w ||
        marked(n) || marked(op) || !same_read(&n->n_op1) || !same_read(&op->n_op1))
        return false;
    as_node_t *j = direct_prev(n);
    if (!j || j->op_type != TK_BCOND || (j->n_subop != 0xE000 && j->n_subop != 0xE100) || !free_node(j))
        return false;
    as_node_t *xr = direct_prev(j);
    as_node_t *first = xr ? direct_prev(xr) : nullptr;
    if (!first || !free_node(xr) || !free_node(first) || xr->op_type != TK_LOGWF || (xr->n_subop & 0xFC00) != 0x1800 ||
        xr->n_dest != TK_w || first->op_type != TK_MOVF || first->n_dest != TK_w || opt_afterSkip(first) ||
        marked(first) || marked(xr))
        return false;
    auto same = [](const as_node_t *a, const as_node_t *b) {
        return a->n_access == b->n_access && opt_operandsEqual(&a->n_op1, &b->n_op1, true);
    };
    const bool straight = same(first, n) && same(xr, op), crossed = same(first, op) && same(xr, n);
    if (!straight && !crossed)
        return false;
    const as_node_t *to = opt_target(j);
    if (!to || to->op_type != TK_NAME)
        return false;
    for (unsigned r : {REG_C, REG_DC, REG_OV})
        if (reg_liveAfter(r, to))
            return false;
    if (j->n_subop == 0xE100 && (reg_liveAfter(REG_W, to) || reg_liveAfter(REG_N, to)))
        return false;
    first->n_op1 = n->n_op1;
    expr_copy(&first->n_op1.o_value, &n->n_op1.o_value);
    first->n_access = n->n_access;
    set_class(xr, op->op_type, op->n_subop);
    xr->n_op1 = op->n_op1;
    expr_copy(&xr->n_op1.o_value, &op->n_op1.o_value);
    xr->n_access = op->n_access;
    *resume = op->n_next;
    *survivor = nullptr;
    drop(op);
    drop(n);
    return true;
}

// "xorwf f,w; btfss STATUS,Z" tests f against W: "cpfseq f" skips alike,
// one instruction less, where neither the sum in W nor Z and N is read on
// either way after. It reads f once, as the xorwf did. Only in the last
// pass: before it, a skipped jump still becomes a branch on Z.
bool equal_skip(as_node_t *n, as_node_t *nx)
{
    if (!opt_state.last_pass || n->op_type != TK_LOGWF || (n->n_subop & 0xFC00) != 0x1800 || n->n_dest != TK_w ||
        (n->n_flags & AS_NODE_INDEXED) || !free_node(nx) || nx->op_type != TK_BTFSX || nx->n_subop != 0xA000 ||
        !is_status_bit(nx, 2))
        return false;
    if (as_node_t *p = opt_prevInstr(n); p && opt_isSkip(p))
        return false;
    // both ways after the skip: through the instruction it skips, and past it
    as_node_t *x = direct_next(nx);
    if (!x || !opt_isInstruction(x))
        return false;
    for (unsigned reg : {REG_W, REG_Z, REG_N})
        if (nxtuse(reg, x, n) || nxtuse(reg, x->n_next, n))
            return false;
    set_class(n, TK_CPFS, 0x6200);
    n->n_dest = 0;
    drop(nx);
    return true;
}

// The rules of the peephole pass at n. On a change, *resume is where the
// walk goes on and *survivor the node whose facts are still to be made.
bool peep_rules(as_node_t *n, as_node_t **resume, as_node_t **survivor)
{
    const bool sk = pp.skip;
    const as_operand_t *o1 = &n->n_op1;
    as_node_t *nx = direct_next(n);
    const bool nx_free = free_node(nx);
    *survivor = n;
    auto delete_self = [&]() {
        *resume = n->n_next;
        *survivor = nullptr;
        drop(n);
        return true;
    };
    switch (n->op_type) {
    case TK_MOVF:
        if (sk || n->n_dest != TK_w)
            return false;
        // P1
        if (nx_free && nx->op_type == TK_MOVFF && reg_isFile(&nx->n_op1) && sfr_isWreg(&nx->n_op1) &&
            names_register(o1) && !opt_isVolatile(n) && dead_zn(n) && dead(REG_W, nx)) {
            nx->n_op1 = *o1;
            nx->n_op1.o_access = 0;
            return delete_self();
        }
        // P3: W already holds g, so the logical operation can read f itself
        if (nx_free && nx->op_type == TK_LOGWF && nx->n_dest == TK_w && reg_wCopy() &&
            opt_operandsEqual(reg_wCopy(), &nx->n_op1, true) && !opt_isVolatile(n) && !opt_isVolatile(nx)) {
            nx->n_op1 = *o1;
            nx->n_access = n->n_access;
            return delete_self();
        }
        // P51: W already holds f and the flags of the load are not read
        if (reg_wCopy() && opt_operandsEqual(reg_wCopy(), o1, true) && !opt_isVolatile(n) && dead_zn(n))
            return delete_self();
        if (copy_rotated(n, nx, resume, survivor))
            return true;
        if (repeated_w_pair(n, nx, resume, survivor))
            return true;
        if (xor_test_then_difference(n, nx, resume, survivor))
            return true;
        // a load of a byte known to hold 0 whose flags nothing reads
        if (!opt_isVolatile(n) && known_zero(o1) && dead_zn(n)) {
            set_class(n, TK_MOVLW, 0x0E00);
            n->n_dest = 0;
            n->n_access = 0;
            n->n_flags &= ~AS_NODE_INDEXED;
            n->n_op1 = as_operand_t{};
            n->n_op1.o_kind = AS_OPND_LITERAL;
            n->n_op1.o_value = expr_const(0);
            return true;
        }
        // P2
        if (nx_free && nx->op_type == TK_LITOP && nx->n_subop == 0x0A00 && plain_is(&nx->n_op1.o_value, 255)) {
            set_class(n, TK_INCDEC, 0x1C00);
            drop(nx);
            return true;
        }
        return false;
    case TK_MOVFF: {
        if (sk)
            return false;
        const as_operand_t *d = &n->n_op2;
        const bool to_w = reg_isFile(d) && sfr_isWreg(d);
        // P4
        if ((opt_operandsEqual(o1, d, true) || reg_same(o1, d)) && !opt_isVolatile(n))
            return delete_self();
        if (!to_w) {
            const reload_t r = frame_reload(n);
            if (r == RELOAD_GONE)
                return delete_self();
            if (r == RELOAD_FROM_SCRATCH)
                return true;
        }
        if (!to_w && dead_store(n))
            return delete_self();
        // a copy of a known-zero byte into its access-bank psect: a clear
        if (!to_w && !opt_isVolatile(n) && zero_trackable(d) && zero_beside(o1, d) && dead(REG_Z, n)) {
            to_access_reg(n, TK_CLRF, 0x6A00, *d);
            return true;
        }
        if (!to_w) {
            as_node_t *after = n->n_next;
            if (copy_forward(n)) {
                *resume = after;
                *survivor = nullptr;
                return true;
            }
        }
        if (!to_w && copy_early_to_w(n, resume, survivor))
            return true;
        // W holds a copy of the source: the store takes W, a word less. The
        // destination is reached through the access bank: an SFR or access
        // RAM, or a byte of the psect of the copied one, which W's load
        // named in the access bank.
        if (!to_w && !(n->n_flags & (AS_NODE_VOLATILE | AS_NODE_INDEXED)) && reg_wCopy() &&
            reg_same(reg_wCopy(), o1) && reg_isFile(d) && !(d->o_flags & AS_OPND_INDEXED) &&
            (reg_isAccess(n, d) || (reg_wCopy()->o_access == ACC_ACCESS && !reg_mayBeSfr(d) &&
                                    reg_samePsect(reg_wCopy(), d))) &&
            !sfr_isPlusw(d) && !reg_mayBeStatus(d) && !sfr_isBsr(d) && !sfr_isPcl(d)) {
            to_access_reg(n, TK_MOVWF, 0x6E00, *d);
            return true;
        }
        // W itself into a byte of the access bank: movwf, a word less.
        if (!to_w && !(n->n_flags & (AS_NODE_VOLATILE | AS_NODE_INDEXED)) && reg_isFile(o1) && sfr_isWreg(o1) &&
            reg_isFile(d) && !(d->o_flags & AS_OPND_INDEXED) && reg_isAccess(n, d) && !sfr_isPlusw(d) &&
            !reg_mayBeStatus(d) && !sfr_isBsr(d) && !sfr_isPcl(d)) {
            to_access_reg(n, TK_MOVWF, 0x6E00, *d);
            return true;
        }
        if (!to_w && copy_ff_rotated(n, resume, survivor))
            return true;
        if (!to_w && copy_built_in_place(n, resume, survivor))
            return true;
        // P8: repeated copies
        if (!to_w && !opt_isVolatile(n) && !sfr_isSfr(o1) && !sfr_isSfr(d) && nx_free && opt_sameInstruction(n, nx)) {
            drop(nx);
            return true;
        }
        // last, as the rounds' rules may yet build x in a itself
        if (!to_w && opt_state.last_pass && copy_chain_through_w(n, resume, survivor))
            return true;
        if (!to_w)
            return false;
        // P7
        if (!opt_isVolatile(n) && reg_wCopy() && opt_operandsEqual(reg_wCopy(), o1, true))
            return delete_self();
        // P5
        if (nx_free && nx->op_type == TK_MOVWF && names_register(&nx->n_op1) &&
            !sfr_isWreg(&nx->n_op1) && dead(REG_W, nx)) {
            n->n_op2 = nx->n_op1;
            n->n_op2.o_access = 0;
            drop(nx);
            return true;
        }
        // P6
        if (nx_free && nx->op_type == TK_MOVFF && reg_isFile(&nx->n_op1) && sfr_isWreg(&nx->n_op1) &&
            dead(REG_W, nx)) {
            n->n_op2 = nx->n_op2;
            drop(nx);
            return true;
        }
        // P9
        if (reg_isAccess(n, o1) && !opt_isVolatile(n) && dead_zn(n)) {
            movff_as_load_w(n);
            return true;
        }
        return false;
    }
    case TK_BTFSX: {
        if (sk || !nx_free)
            return false;
        if (test_over_dead_store(n, nx, resume, survivor))
            return true;
        // P10: the goto only jumps over a retlw
        if (nx->op_type == TK_GOTO && nx->n_subop == 0xEF00) {
            as_node_t *r = direct_next(nx);
            as_node_t *l = opt_target(nx);
            as_node_t *after = r ? opt_nextInstr(r) : nullptr;
            if (r && r->op_type == TK_RETLW && l && l->op_type == TK_NAME && after && opt_nextInstr(l) == after) {
                n->n_subop ^= 0x1000;
                drop(nx);
                return true;
            }
        }
        if (arm_rules(n, resume, survivor))
            return true;
        // P16
        if (opt_state.stage_two && nx->op_type == TK_GOTO && nx->n_subop == 0xEF00 &&
            nx->n_op1.o_value.v_rtype == OBJ_CMPLX_NAME) {
            // Status bits Z, C, OV and N, each with its branch if set; bit 7
            // of a result just formed is N too.
            static const struct { int bit; uint32_t ifSet; } BRANCH[] = {
                {2, 0xE000}, {0, 0xE200}, {3, 0xE400}, {4, 0xE600}};
            for (const auto &b : BRANCH) {
                if (!is_status_bit(n, b.bit) && !(b.bit == 4 && tests_sign_just_set(n)))
                    continue;
                const bool clear = n->n_subop == 0xB000;
                set_class(nx, TK_BCOND, clear ? b.ifSet : b.ifSet | 0x100);
                return delete_self();
            }
        }
        // P11
        if (nx->op_type == TK_GOTO && !opt_isVolatile(n)) {
            as_node_t *t = opt_target(nx);
            as_node_t *after = opt_nextInstr(nx);
            if (t && after && opt_nextInstr(t) == after && t->n_next && opt_nextInstr(t->n_prev) == after) {
                *resume = nx->n_next;
                *survivor = nullptr;
                drop(nx);
                drop(n);
                return true;
            }
        }
        // P17
        if (nx->op_type == TK_GOTO || nx->op_type == TK_RETURN || nx->op_type == TK_RETLW) {
            as_node_t *y = direct_next(nx);
            as_node_t *x2 = y ? direct_next(y) : nullptr;
            if (y && x2 && opt_sameInstruction(nx, x2)) {
                n->n_subop ^= 0x1000;
                drop(nx);
                return true;
            }
        }
        return false;
    }
    case TK_ROTATE: case TK_SWAPF:
        return !sk && result_to_w(n, nx);
    case TK_INCDEC: {
        if (!sk && result_to_w(n, nx))
            return true;
        // P18
        const uint16_t op = n->n_subop;
        if (sk || (op != 0x0400 && op != 0x2800) || !nx_free || nx->op_type != TK_BTFSX || !is_status_bit(nx, 2))
            return false;
        as_node_t *p = opt_prevInstr(n);
        if (p && opt_isSkip(p))
            return false;
        for (unsigned reg : {REG_C, REG_N, REG_Z, REG_OV, REG_DC})
            if (nxtuse(reg, nx->n_next, n, nullptr, true))
                return false;
        const bool skip_set = nx->n_subop == 0xA000; // btfss: skip when the result is zero
        set_class(n, TK_SKIPF, op == 0x0400 ? (skip_set ? 0x2C00 : 0x4C00) : (skip_set ? 0x3C00 : 0x4800));
        drop(nx);
        return true;
    }
    case TK_LOGWF: case TK_ADDWF: case TK_SUBWF: {
        if (!sk && result_to_w(n, nx))
            return true;
        if (!sk && equal_skip(n, nx))
            return true;
        const uint16_t op = n->n_subop & 0xFC00;
        const bool to_f = n->n_dest == TK_f;
        const bool vol = opt_isVolatile(n);
        if (!sk && to_f && !vol) {
            // P19, P20
            if (op == 0x1400 && w_is(255) && dead_zn(n))
                return delete_self();
            if (op == 0x1400 && w_is(0) && dead_zn(n)) {
                set_class(n, TK_CLRF, 0x6A00);
                n->n_dest = 0;
                return true;
            }
            // P21
            if ((op == 0x1000 || op == 0x1800) && w_is(0) && dead_zn(n))
                return delete_self();
            // P22
            if (op == 0x1800 && w_is(255)) {
                set_class(n, TK_INCDEC, 0x1C00);
                return true;
            }
        }
        if (!sk && to_f && op == 0x2000 && pp.carry_clear) {
            // P23: adds nothing; the flags it would write must not be read
            if (!vol && w_is(0) && plain_store(o1) && !reg_mayBeStatus(o1) && dead_arith_flags(n))
                return delete_self();
            // P24: with no carry in, the same as addwf
            set_class(n, TK_ADDWF, 0x2400);
            return true;
        }
        if (!sk && to_f && (op == 0x2400 || op == 0x5C00) && reg_wIsConst()) {
            // P25, P26
            const bool add = op == 0x2400;
            if (w_is(1) || w_is(255)) {
                const bool inc = add == w_is(1);
                set_class(n, TK_INCDEC, inc ? 0x2800 : 0x0400);
                return true;
            }
            // P27: f keeps its value; what is left is the carry, clear after the
            // add and set after the subtract
            if (w_is(0) && !vol && plain_store(o1) && !reg_mayBeStatus(o1) && sfr_kindAddr(SFR_STATUS) &&
                dead_arith_flags(n)) {
                to_carry_op(n, add ? 0x9000 : 0x8000);
                return true;
            }
        }
        if (to_f || vol)
            return false;
        // P28 (also after a skip)
        if (op == 0x1400 && w_is(255)) {
            set_class(n, TK_MOVF, 0x5000);
            return true;
        }
        // P29
        if (!sk && op == 0x1400 && w_is(0) && dead_zn(n))
            return delete_self();
        // P54: ior or xor of a known-zero byte into W leaves W as it is, and
        // its flags are the ones a load of W just before set
        if (!sk && (op == 0x1000 || op == 0x1800) && known_zero(o1)) {
            as_node_t *p = direct_prev(n);
            if (dead_zn(n) || (p && p->op_type == TK_MOVF && p->n_dest == TK_w && !opt_afterSkip(p)))
                return delete_self();
        }
        const bool writes_c = op == 0x2400 || op == 0x2000 || op == 0x5C00 || op == 0x5800 || op == 0x5400;
        // P30 (also after a skip)
        if (w_is(0) && dead(REG_W, n) &&
            (op == 0x1000 || op == 0x1800 || ((op == 0x2400 || op == 0x5C00 || (op == 0x2000 && pp.carry_clear)) &&
                                             dead_carry(n)))) {
            set_class(n, TK_MOVF, 0x5000);
            return true;
        }
        // P31 (also after a skip)
        if (dead_zn(n) && dead(REG_W, n) && (!writes_c || dead_carry(n))) {
            as_node_t *p = direct_prev(n);
            as_node_t *pl = opt_prevInstr(n);
            if (p && p->op_type == TK_BTFSX) {
                if (!free_node(p) || opt_isVolatile(p) || opt_afterSkip(p))
                    return false;
                *resume = n->n_next;
                *survivor = nullptr;
                drop(n);
                drop(p);
                return true;
            }
            if (pl && opt_isSkip(pl))
                return false;
            return delete_self();
        }
        return false;
    }
    case TK_LITOP: {
        if (sk)
            return false;
        const uint16_t op = n->n_subop;
        // P32
        if (op == 0x0B00 || op == 0x0900) {
            as_node_t *x = opt_nextInstr(n);
            if (x && opt_sameInstruction(n, x) && free_node(x))
                return delete_self();
        }
        // P33
        if (op == 0x0B00 && plain_is(&o1->o_value, 0) && w_is(0) && dead_zn(n))
            return delete_self();
        // P34
        if ((op == 0x0900 || op == 0x0A00 || op == 0x0F00) && plain_is(&o1->o_value, 0) &&
            (op != 0x0F00 || dead_carry(n)) && (reg_flagsFromW(n) || dead_zn(n)))
            return delete_self();
        if (literal_pair(n, nx))
            return true;
        // a literal operation on a known W whose flags nothing reads: a load
        // of the result
        int64_t k;
        const bool arith = op == 0x0F00 || op == 0x0800;
        if (reg_wIsConst() && opt_plain(&o1->o_value, &k) && dead_zn(n) &&
            (op == 0x0900 || op == 0x0A00 || op == 0x0B00 || (arith && dead_arith_flags(n) && dead_carry(n)))) {
            const int64_t w = reg_wConst();
            const int64_t r = op == 0x0900 ? w | k : op == 0x0A00 ? w ^ k : op == 0x0B00 ? w & k : op == 0x0F00 ? w + k : k - w;
            set_class(n, TK_MOVLW, 0x0E00);
            n->n_op1.o_value = expr_const(r & 0xFF);
            return true;
        }
        return false;
    }
    case TK_RETURN:
        // P35 (also after a skip); not where the caller takes no value
        // in W: there it gains nothing, and plain returns merge as tails
        if (n->n_subop == 0x12 && reg_wIsConst() && reg_wConstValue() && !reg_returnFreesW(n)) {
            set_class(n, TK_RETLW, 0x0C00);
            n->n_op1 = as_operand_t{};
            n->n_op1.o_kind = AS_OPND_LITERAL;
            n->n_op1.o_value = expr_const(reg_wConst());
            return true;
        }
        return false;
    case TK_CALL: {
        // P36: a call directly followed by its return becomes a jump
        if (sk || n->n_subop != 0xEC00 || !nx_free || nx->op_type != TK_RETURN || nx->n_subop != 0x12)
            return false;
        as_node_t *t = opt_target(n);
        if (!t || !t->n_psect || !n->n_psect)
            return false;
        const as_psect_t &a = n->n_psect->s_psect, &b = t->n_psect->s_psect;
        if (((a.p_optim ^ b.p_optim) & AS_POPT_MINZOR) || ((a.p_optim & AS_POPT_MINZOR) && a.p_group != b.p_group))
            return false;
        set_class(n, TK_GOTO, 0xEF00);
        drop(nx);
        return true;
    }
    case TK_MOVLW: {
        if (sk)
            return false;
        // P37
        if (reg_wConstValue() && expr_equal(const_cast<as_value_t *>(reg_wConstValue()), &n->n_op1.o_value))
            return delete_self();
        // movlw k; addwf x,w (andwf, iorwf, xorwf) with W a copy of x: the
        // literal operation on W itself, the same result and flags.
        if (nx_free && nx->n_dest == TK_w && !opt_isVolatile(nx) && reg_wCopy() && !reg_mayBeSfr(&nx->n_op1) &&
            opt_operandsEqual(reg_wCopy(), &nx->n_op1, true)) {
            if (const uint16_t with_literal = literal_form(nx)) {
                set_class(n, TK_LITOP, with_literal);
                drop(nx);
                return true;
            }
        }
        // P38
        if (plain_is(&o1->o_value, 1) && nx_free && nx->op_type == TK_ADDWF && nx->n_subop == 0x2400) {
            set_class(nx, TK_INCDEC, 0x2800);
            opt_state.changed = true;
        }
        // P39
        if (dead(REG_W, n))
            return delete_self();
        if (sign_byte_store(n, nx))
            return true;
        return false;
    }
    case TK_MOVLB:
        if (sk)
            return false;
        // P40
        if (pp.bsr_known && expr_equal(&pp.bsr, &n->n_op1.o_value))
            return delete_self();
        // P41
        if (dead(REG_BSR, n)) {
            pp.bsr_known = false;
            return delete_self();
        }
        return false;
    case TK_CLRF:
        if (sk || n->n_subop == 0x6C00 || (n->n_subop == 0x6A00 && !dead(REG_Z, n)))
            return false;
        // a byte cleared again, or stored for nothing
        if ((n->n_subop == 0x6A00 && !opt_isVolatile(n) && known_zero(o1)) || dead_store(n))
            return delete_self();
        return false;
    case TK_MOVWF: {
        if (sk)
            return false;
        // P42
        if (!opt_isVolatile(n) && reg_wCopy() && opt_operandsEqual(reg_wCopy(), o1, true))
            return delete_self();
        if (dead_store(n))
            return delete_self();
        if (operand_direct(n, resume, survivor))
            return true;
        if (operand_literal(n, resume, survivor))
            return true;
        if (recompute_after_store(n))
            return true;
        if (value_after_address(n, resume, survivor))
            return true;
        // P53: movwf t; btfsc/btfss t,b with the temporary t read no more:
        // the test reads W itself. So does an operation of t into W (a
        // rotate, a swap, a step), W holding the same byte.
        const bool into_w = nx_free && nx->n_dest == TK_w &&
                            (nx->op_type == TK_ROTATE || nx->op_type == TK_SWAPF || nx->op_type == TK_INCDEC);
        if (nx_free && (nx->op_type == TK_BTFSX || into_w) && !opt_isVolatile(n) && !opt_isVolatile(nx) &&
            reg_isTemp(o1) && opt_operandsEqual(&nx->n_op1, o1, true) && !reg_tempLiveAfter(o1, nx)) {
            to_access_sfr(nx, SFR_WREG);
            return delete_self();
        }
        // movwf t; movff t,y with the temporary t read no more: W goes to y
        // itself, by movwf when y is plain RAM in t's access-bank psect.
        if (nx_free && nx->op_type == TK_MOVFF && !opt_isVolatile(n) && !opt_isVolatile(nx) && reg_isTemp(o1) &&
            reg_same(&nx->n_op1, o1) && !reg_tempLiveAfter(o1, nx)) {
            const as_operand_t y = nx->n_op2;
            if (n->n_access == ACC_ACCESS && reg_isFile(&y) && !reg_mayBeSfr(&y) && !(y.o_flags & AS_OPND_INDEXED) &&
                reg_samePsect(&y, o1)) {
                to_access_reg(nx, TK_MOVWF, 0x6E00, y);
            } else {
                to_access_sfr(nx, SFR_WREG);
            }
            return delete_self();
        }
        // P43
        as_node_t *p = direct_prev(n);
        if (p && free_node(p) && p->n_dest == TK_w && !opt_afterSkip(p) &&
            (p->op_type == TK_LOGWF || p->op_type == TK_ADDWF ||
             (p->op_type == TK_INCDEC)) &&
            opt_operandsEqual(&p->n_op1, o1, true) && dead(REG_W, n)) {
            p->n_dest = TK_f;
            return delete_self();
        }
        // P44
        if (w_is(0) && dead(REG_Z, n)) {
            set_class(n, TK_CLRF, 0x6A00);
            n->n_dest = 0;
            return true;
        }
        // P45
        if (w_is(255)) {
            set_class(n, TK_CLRF, 0x6800);
            n->n_dest = 0;
            return true;
        }
        return false;
    }
    case TK_BITOP: {
        if (sk || !is_status_bit(n, 0) || opt_isVolatile(n) || (n->n_subop != 0x8000 && n->n_subop != 0x9000))
            return false;
        // P49: a carry set for the first subtract with borrow, a W load at
        // most between them: subwf borrows nothing either
        if (n->n_subop == 0x8000 && nx_free) {
            as_node_t *x = nx;
            if ((x->op_type == TK_MOVLW || (x->op_type == TK_MOVF && x->n_dest == TK_w && !sfr_isStatus(&x->n_op1))))
                x = direct_next(x);
            if (free_node(x) && x->op_type == TK_SUBWF && x->n_subop == 0x5800 && !reg_mayBeStatus(&x->n_op1)) {
                set_class(x, TK_SUBWF, 0x5C00);
                opt_state.changed = true;
            }
        }
        // a clear of the carry the walk knows to be clear
        if (n->n_subop == 0x9000 && pp.carry_clear)
            return delete_self();
        // P50: a carry nothing reads
        if (carry_overwritten(n)) {
            pp.carry_clear = false;
            return delete_self();
        }
        return false;
    }
    case TK_LFSR:
        return !sk && index_through_plusw(n, survivor);
    case TK_TBL: case TK_TBLX:
        if (sk || !nx_free)
            return false;
        // P46, P47
        if (n->n_subop == 0x08 && nx->n_subop == 0x09 && (nx->op_type == TK_TBL || nx->op_type == TK_TBLX)) {
            set_class(n, TK_TBLX, 0x09);
            drop(nx);
            return true;
        }
        if (n->n_subop == 0x09 && nx->n_subop == 0x08 && nx->op_type == TK_TBL) {
            set_class(n, TK_TBLX, 0x0B);
            drop(nx);
            return true;
        }
        // P48
        if (n->n_subop == 0x08 && nx->op_type == TK_CLRF && (nx->n_subop == 0x6A00 || nx->n_subop == 0x6800) &&
            plain_is(&nx->n_op1.o_value, 4085))
            return delete_self();
        return false;
    default:
        return false;
    }
}

bool want(const as_symbol_t *psect, uint32_t bit)
{
    const uint32_t o = psect->s_psect.p_optim;
    return !(o & AS_POPT_GIVEN) || (o & bit);
}

void hoist_sets(as_symbol_t *psect)
{
    as_node_t *first = first_of(psect);
    if (node_list_end(first))
        return;
    for (as_node_t *n = first->n_next->n_next ? first->n_next->n_next : nullptr, *next; n && !node_list_end(n); n = next) {
        next = n->n_next;
        if (n->op_type == TK_SET) {
            node_unlink(n);
            node_link_after(first, n);
        }
    }
}

// Whether every jump to a loop's head comes where each copy dst = src
// already holds: after a movff between the two (the routine's result read
// back) that nothing behind it on the straight way to the jump undoes.
bool copies_hold_at(const as_node_t *jump, const std::vector<as_node_t *> &copies)
{
    std::vector<bool> held(copies.size(), false);
    size_t left = copies.size();
    unsigned budget = 32;
    for (const as_node_t *x = direct_prev(const_cast<as_node_t *>(jump)); x && budget--;
         x = direct_prev(const_cast<as_node_t *>(x))) {
        if (opt_isProtected(x) || opt_isVolatile(x))
            return false;
        const bool ff = x->op_type == TK_MOVFF;
        bool establishes = false;
        for (size_t i = 0; i < copies.size() && ff && !opt_afterSkip(const_cast<as_node_t *>(x)); i++) {
            const as_operand_t *s = &copies[i]->n_op1, *d = &copies[i]->n_op2;
            if (!held[i] && ((reg_same(&x->n_op1, s) && reg_same(&x->n_op2, d)) ||
                             (reg_same(&x->n_op1, d) && reg_same(&x->n_op2, s)))) {
                held[i] = true;
                establishes = true;
                left--;
            }
        }
        if (left == 0)
            return true;
        if (establishes)
            continue;
        if (!walked_class(x) && x->op_type != TK_BCOND)
            return false;
        // what x writes must lie apart from the pairs still to be found
        const as_operand_t *w = written_file(x);
        if (!w)
            continue;
        for (size_t i = 0; i < copies.size(); i++)
            if (!held[i] && (!reg_apart(w, &copies[i]->n_op1) || !reg_apart(w, &copies[i]->n_op2)))
                return false;
    }
    return false;
}

// A loop head that copies bytes into the parameters of a routine it calls,
// where each way back into the loop comes with the copies already made
// (the routine's result read back into the bytes it was given): the copies
// go before the head, made once on the way in. Code between the head and
// the copies may leave the function, which no longer reads the routine's
// parameters, but touches neither side.
bool loop_copies(as_symbol_t *psect)
{
    bool any = false;
    for (as_node_t *label = first_of(psect); !node_list_end(label); label = label->n_next) {
        if (label->op_type != TK_NAME || !label->n_sym || label->n_sym->s_labnode != label ||
            (label->n_sym->s_flags & (AS_SYM_GLOBAL | AS_SYM_REFCOUNTED)))
            continue;
        const std::vector<as_node_t *> *refs = node_refs(label);
        if (!refs || refs->empty())
            continue;
        // the way in: straight on from an instruction that is no skip
        const as_node_t *in = opt_prevInstr(label);
        if (!in || opt_isSkip(in) || opt_isProtected(in))
            continue;
        switch (in->op_type) {
        case TK_GOTO: case TK_BRA: case TK_RETURN: case TK_RETLW:
            continue;
        default:
            break;
        }
        // the head up to the copies: no label, no call, nothing reaching
        // either side of a copy, a return at most
        std::vector<as_node_t *> head, copies;
        as_node_t *x = direct_next(label);
        bool ok = label->n_next == x;
        unsigned budget = 8;
        for (; ok && x && x->op_type != TK_MOVFF && budget--; x = direct_next(x)) {
            if (opt_isVolatile(x) ||
                (!walked_class(x) && !(x->op_type == TK_RETURN && x->n_subop != 0x0010) && x->op_type != TK_RETLW) ||
                x->op_type == TK_TBLX)
                ok = false;
            head.push_back(x);
        }
        for (; ok && x && x->op_type == TK_MOVFF && !opt_isProtected(x) && !opt_isVolatile(x); x = direct_next(x)) {
            const as_operand_t *s = &x->n_op1, *d = &x->n_op2;
            if (!reg_isFile(s) || !reg_isFile(d) || reg_mayBeSfr(s) || reg_mayBeSfr(d) || !reg_apart(s, d))
                break;
            copies.push_back(x);
        }
        if (!ok || copies.empty() || opt_afterSkip(copies.front()))
            continue;
        // the routine called straight after them, whose parameters they fill
        const as_node_t *call = x;
        for (unsigned n = 0; call && call->op_type != TK_CALL && call->op_type != TK_RCALL && n < 8; n++)
            call = direct_next(const_cast<as_node_t *>(call));
        if (!call || (call->op_type != TK_CALL && call->op_type != TK_RCALL) ||
            call->n_op1.o_value.v_rtype != OBJ_CMPLX_NAME || !call->n_op1.o_value.v_sym)
            continue;
        const as_symbol_t *routine = call->n_op1.o_value.v_sym;
        for (size_t i = 0; ok && i < copies.size(); i++) {
            const as_operand_t *d = &copies[i]->n_op2;
            ok = reg_frameOf(d, routine) && !reg_frameOf(&copies[i]->n_op1, routine);
            for (size_t j = 0; ok && j < copies.size(); j++)
                ok = (i == j || reg_apart(d, &copies[j]->n_op2)) && reg_apart(d, &copies[j]->n_op1);
            for (const as_node_t *h : head) {
                const bool ff = h->op_type == TK_MOVFF;
                for (const as_operand_t *op : {&h->n_op1, ff ? &h->n_op2 : &h->n_op1})
                    if (ok && reg_isFile(op) && (!reg_apart(op, d) || !reg_apart(op, &copies[i]->n_op1)))
                        ok = false;
            }
        }
        if (!ok)
            continue;
        for (const as_node_t *jump : *refs)
            if (ok && (!jump || (jump->op_type != TK_GOTO && jump->op_type != TK_BRA && jump->op_type != TK_BCOND) ||
                       !copies_hold_at(jump, copies)))
                ok = false;
        if (!ok)
            continue;
        for (as_node_t *c : copies) {
            node_unlink(c);
            node_link_after(label->n_prev, c);
        }
        any = true;
    }
    return any;
}

// A pointer that a loop walks: loaded into FSR n from the private bytes P
// at each use ("movff P,FSRnL; clrf FSRnH", or two movffs from a two-byte
// P) and stepped in P ("incf P,f", or "infsnz P,f; incf P+1,f"). The FSR
// can hold the pointer over the whole loop instead: loaded once before the
// head, the step made by the last access before it (a post-increment) or
// on the FSR itself, and P written back only on the ways out that read it.
// A one-byte P walked down ("decf P,f" straight before each load, the one
// access after it) keeps P - 1 in the FSR: each access post-decrements it,
// and P is written back as the FSR plus one.
struct walk_t {
    unsigned fsr;             // 0 or 2
    as_node_t *load[2];       // the first load found
    bool wide;                // P has two bytes
    std::vector<std::pair<as_node_t *, as_node_t *>> loads; // the first and last node of each load in the loop
    std::vector<std::pair<as_node_t *, as_node_t *>> steps; // first node, the access that takes it or null
    std::vector<std::pair<as_node_t *, as_node_t *>> downs; // a decf of P before a load, the access that takes it
    std::vector<as_node_t *> stores; // where P is written back: after an exit's label, or after the last jump
    std::set<const as_node_t *> region; // the nodes after the head labels up to the last jump back
    int gain = 0;                       // the bytes it saves
    bool fsr_private = false;           // nothing past the loop reads FSR n: the function keeps it to itself
};

// The register kinds of FSR 0 or 2: each group runs INDF, POSTINC,
// POSTDEC, PREINC, PLUSW, FSRH, FSRL.
constexpr int WALK_INDF = 0, WALK_POSTINC = 1, WALK_FSRH = 5, WALK_FSRL = 6;
int fsr_kind(unsigned fsr, int which)
{
    return static_cast<int>(fsr == 0 ? SFR_INDF0 : SFR_INDF2) + which;
}

int walk_kind(const as_operand_t *op)
{
    return reg_isFile(op) ? sfr_kind(op) : 0;
}

// Whether the operand reaches FSR n or its pointer registers.
bool names_fsr(const as_operand_t *op, unsigned fsr)
{
    if (!reg_isFile(op))
        return false;
    const int k = walk_kind(op);
    return sfr_fsrIndex(op) == static_cast<int>(fsr + 1) || k == fsr_kind(fsr, WALK_FSRL) || k == fsr_kind(fsr, WALK_FSRH);
}

// b names the byte after a: the same name one further on.
bool byte_after(const as_operand_t *a, const as_operand_t *b)
{
    const as_value_t &x = a->o_value, &y = b->o_value;
    return x.v_rtype == OBJ_CMPLX_NAME && y.v_rtype == OBJ_CMPLX_NAME && x.v_sym && x.v_sym == y.v_sym &&
           !x.v_left && !x.v_right && !y.v_left && !y.v_right && y.v_offs == x.v_offs + 1 && a->o_access == 0 &&
           b->o_access == 0;
}

bool plain_node(const as_node_t *n)
{
    return free_node(n) && !(n->n_flags & AS_NODE_VOLATILE) && !opt_afterSkip(const_cast<as_node_t *>(n));
}

// The load of FSR n from the bytes of the walk starting at x (w->load
// empty: any private P, which it then takes); its last node, or null. A
// one-byte pointer's load may lack its clear of the high byte, which the
// FSR keeps from a load before.
as_node_t *walk_load(as_node_t *x, walk_t *w)
{
    if (x->op_type != TK_MOVFF || !plain_node(x) || walk_kind(&x->n_op2) != fsr_kind(w->fsr, WALK_FSRL))
        return nullptr;
    as_node_t *h = direct_next(x);
    bool wide;
    if (h && plain_node(h) && h->op_type == TK_CLRF && h->n_subop == 0x6A00 &&
        walk_kind(&h->n_op1) == fsr_kind(w->fsr, WALK_FSRH))
        wide = false;
    else if (h && plain_node(h) && h->op_type == TK_MOVFF && walk_kind(&h->n_op2) == fsr_kind(w->fsr, WALK_FSRH) &&
             byte_after(&x->n_op1, &h->n_op1))
        wide = true;
    else
        return w->load[0] && !w->wide && reg_same(&x->n_op1, &w->load[0]->n_op1) ? x : nullptr;
    if (!w->load[0]) {
        if (!plain_store(&x->n_op1) || !reg_isTemp(&x->n_op1) || (wide && !reg_isTemp(&h->n_op1)))
            return nullptr;
        w->load[0] = x;
        w->load[1] = h;
        w->wide = wide;
        return h;
    }
    if (wide != w->wide || !reg_same(&x->n_op1, &w->load[0]->n_op1) || (wide && !reg_same(&h->n_op1, &w->load[1]->n_op1)))
        return nullptr;
    return h;
}

bool is_incf(const as_node_t *x, const as_operand_t *p)
{
    return x && x->op_type == TK_INCDEC && x->n_subop == 0x2800 && x->n_dest == TK_f && x->n_access == ACC_ACCESS &&
           plain_node(x) && reg_same(&x->n_op1, p);
}

bool is_decf(const as_node_t *x, const as_operand_t *p)
{
    return x && x->op_type == TK_INCDEC && x->n_subop == 0x0400 && x->n_dest == TK_f && x->n_access == ACC_ACCESS &&
           plain_node(x) && reg_same(&x->n_op1, p);
}

// The step of P starting at x; its last node, or null.
as_node_t *walk_step(as_node_t *x, const walk_t &w)
{
    if (!w.wide)
        return is_incf(x, &w.load[0]->n_op1) ? x : nullptr;
    if (x->op_type != TK_SKIPF || x->n_subop != 0x4800 || x->n_dest != TK_f || x->n_access != ACC_ACCESS ||
        !plain_node(x) || !reg_same(&x->n_op1, &w.load[0]->n_op1))
        return nullptr;
    as_node_t *h = direct_next(x);
    return h && h->op_type == TK_INCDEC && h->n_subop == 0x2800 && h->n_dest == TK_f && h->n_access == ACC_ACCESS &&
                   free_node(h) && !(h->n_flags & AS_NODE_VOLATILE) && reg_same(&h->n_op1, &w.load[1]->n_op1)
               ? h
               : nullptr;
}

// Whether the operand may name a byte of P; no pointer reaches a private
// byte.
bool names_p(const as_operand_t *op, const walk_t &w)
{
    for (unsigned b = 0; b < (w.wide ? 2u : 1u); b++)
        if (reg_isFile(op) && !opt_opIndirect(op) && !reg_apart(op, &w.load[b]->n_op1))
            return true;
    return false;
}

bool mentions_p(const as_node_t *x, const walk_t &w)
{
    return names_p(&x->n_op1, w) || names_p(&x->n_op2, w);
}

// Whether x, naming a byte of P, only stores into it, and so does every
// instruction that names P on the straight way on to a compiled
// function's return: the function's value, laid on its parameters,
// written as it leaves. P is dead there.
bool leaving_store(as_node_t *x, const walk_t &w)
{
    for (as_node_t *y = x; y; y = direct_next(y)) {
        if (opt_afterSkip(y))
            return false;
        if (y->op_type == TK_RETURN || y->op_type == TK_RETLW)
            return y != x && reg_compiledReturn(y);
        if (node_is_jump(y) || opt_isSkip(y) || !walked_class(y))
            return false;
        if (!mentions_p(y, w))
            continue;
        const bool store = opt_isPureStore(y) || (y->op_type == TK_MOVFF && !names_p(&y->n_op1, w));
        if (!store || (y->n_flags & AS_NODE_VOLATILE))
            return false;
    }
    return false;
}

// A copy of the instruction n, placed after pos; with swap its two
// operands change places (a movff the other way).
as_node_t *copy_after(as_node_t *pos, const as_node_t *n, bool swap)
{
    as_node_t *c = node_new();
    c->op_type = n->op_type;
    c->n_flags = n->n_flags & ~AS_NODE_NOASM;
    c->n_size = n->n_size;
    c->n_psect = n->n_psect;
    c->n_subop = n->n_subop;
    c->n_dest = n->n_dest;
    c->n_access = n->n_access;
    c->n_dbgsrc = n->n_dbgsrc;
    c->n_callstack = n->n_callstack;
    c->n_file = n->n_file;
    c->n_line = n->n_line;
    c->n_cfile = n->n_cfile;
    c->n_cline = n->n_cline;
    const as_operand_t &a = swap ? n->n_op2 : n->n_op1, &b = swap ? n->n_op1 : n->n_op2;
    c->n_op1 = a;
    c->n_op2 = b;
    expr_copy(&c->n_op1.o_value, &a.o_value);
    expr_copy(&c->n_op2.o_value, &b.o_value);
    node_link_after(pos, c);
    return c;
}

bool unconditional_end(as_node_t *x)
{
    return x && (x->op_type == TK_GOTO || x->op_type == TK_BRA || x->op_type == TK_RETURN || x->op_type == TK_RETLW) &&
           !opt_afterSkip(x);
}

// The loop whose head is the label cluster ending at last_label, closed by
// its last jump back, walked through FSR fsr: the walk's nodes, or false.
// The loop whose head is the label cluster first_label..last_label: its
// head labels, and the nodes after them up to the last jump back, which
// it returns (null when there is none near).
as_node_t *loop_region(as_node_t *first_label, as_node_t *last_label, std::set<const as_node_t *> *heads,
                       std::set<const as_node_t *> *region)
{
    for (as_node_t *x = first_label;; x = x->n_next) {
        if (x->op_type == TK_NAME)
            heads->insert(x);
        if (x == last_label)
            break;
    }
    as_node_t *end = nullptr;
    unsigned budget = 160;
    for (as_node_t *x = last_label->n_next; !node_list_end(x) && budget--; x = x->n_next) {
        region->insert(x);
        if (node_is_jump(x) && heads->count(opt_target(x)))
            end = x;
    }
    if (!end)
        return nullptr;
    for (as_node_t *x = end->n_next; !node_list_end(x); x = x->n_next)
        region->erase(x);
    return end;
}

// Whether the callers may read a byte of the walk's P as the function's
// value after the return ret: P may share its bytes with the value, and
// the straight way to ret (none when ret may be skipped), from the last
// load of the walk on it, leaves it unwritten.
bool value_at_return(const walk_t &w, as_node_t *ret)
{
    const unsigned bytes = w.wide ? 2 : 1;
    bool value = false;
    for (unsigned b = 0; b < bytes; b++)
        value |= reg_isValueName(&w.load[b]->n_op1);
    if (!value)
        return false;
    as_node_t *from = nullptr;
    for (as_node_t *f = ret; !from; f = direct_prev(f)) {
        if (opt_afterSkip(f))
            return true;
        as_node_t *p = direct_prev(f);
        if (!p || node_is_jump(p) || p->op_type == TK_RETURN || p->op_type == TK_RETLW)
            from = f->n_prev;
        for (const auto &l : w.loads)
            if (l.second == p)
                from = p;
    }
    for (unsigned b = 0; b < bytes; b++)
        if (reg_tempLiveAfter(&w.load[b]->n_op1, from))
            return true;
    return false;
}

bool walk_loop(as_node_t *first_label, as_node_t *last_label, unsigned fsr, walk_t *w)
{
    std::set<const as_node_t *> heads;
    std::set<const as_node_t *> &region = w->region;
    as_node_t *end = loop_region(first_label, last_label, &heads, &region);
    if (!end)
        return false;
    w->fsr = fsr;
    w->load[0] = w->load[1] = nullptr;
    // the pointer: the bytes of the first load in the loop
    for (as_node_t *x = last_label->n_next; !w->load[0]; x = x->n_next) {
        if (opt_isInstruction(x) && !(x->n_flags & AS_NODE_NOASM))
            walk_load(x, w);
        if (x == end)
            break;
    }
    if (!w->load[0])
        return false;
    // a pointer that any access takes as volatile stays in memory; a
    // function's value read into a volatile object, named by its own label
    // on P's bytes, is not such an access
    const as_node_t *start = first_label;
    while (start->n_prev && start->n_prev->op_type)
        start = start->n_prev;
    auto volatile_p = [w](const as_operand_t *op) { return names_p(op, *w) && !reg_isValueLabel(op); };
    for (const as_node_t *x = start; !node_list_end(x); x = x->n_next)
        if ((x->n_flags & AS_NODE_VOLATILE) && opt_isInstruction(x) && (volatile_p(&x->n_op1) || volatile_p(&x->n_op2)))
            return false;
    bool loaded = false;
    as_node_t *last = nullptr; // the access of FSR n since the load, straight before here
    as_node_t *dec = nullptr;  // a decf of P straight before here
    as_node_t *down = nullptr; // the decf straight before the load, the way since straight and no access yet
    unsigned decs = 0, accesses = 0;
    struct exit_t {
        as_node_t *from;
        as_node_t *label; // null for a return or the way on after the last jump
        bool loaded;
    };
    std::vector<exit_t> exits;
    for (as_node_t *x = last_label->n_next;; x = x->n_next) {
        if (x->op_type == TK_NAME) {
            const std::vector<as_node_t *> *refs = node_refs(x);
            if (x->n_sym && (x->n_sym->s_flags & (AS_SYM_GLOBAL | AS_SYM_REFCOUNTED)))
                return false;
            for (size_t i = 0; refs && i < refs->size(); i++)
                if (!region.count((*refs)[i]))
                    return false;
            loaded = false;
            last = dec = down = nullptr;
        } else if (opt_isInstruction(x) && !(x->n_flags & AS_NODE_NOASM)) {
            if (opt_isProtected(x))
                return false;
            if (as_node_t *e = walk_load(x, w)) {
                w->loads.push_back({x, e});
                loaded = true;
                last = nullptr;
                down = dec && direct_next(dec) == x ? dec : nullptr;
                dec = nullptr;
                x = e;
            } else if (!w->wide && is_decf(x, &w->load[0]->n_op1)) {
                decs++;
                loaded = false;
                last = down = nullptr;
                dec = opt_afterSkip(x) ? nullptr : x;
            } else if (as_node_t *e = walk_step(x, *w)) {
                w->steps.push_back({x, last});
                loaded = false;
                last = nullptr;
                x = e;
            } else {
                switch (x->op_type) {
                case TK_GOTO: case TK_BRA: case TK_BCOND: {
                    as_node_t *t = opt_target(x);
                    if (!t || t->op_type != TK_NAME)
                        return false;
                    if (!heads.count(t) && !region.count(t))
                        exits.push_back({x, t, loaded});
                    break;
                }
                case TK_RETURN: case TK_RETLW:
                    if (!reg_compiledReturn(x))
                        return false;
                    exits.push_back({x, nullptr, loaded});
                    break;
                case TK_MOVLB: case TK_SKIPF:
                    break;
                default:
                    if (!walked_class(x))
                        return false;
                    break;
                }
                if (mentions_p(x, *w) && !leaving_store(x, *w))
                    return false;
                bool access = false;
                for (const as_operand_t *op : {&x->n_op1, &x->n_op2}) {
                    if (!names_fsr(op, fsr)) {
                        if (reg_isFile(op) && !sfr_isSfr(op) && reg_mayBeSfr(op))
                            return false;
                        continue;
                    }
                    if (access || walk_kind(op) != fsr_kind(fsr, WALK_INDF) || (op->o_flags & AS_OPND_INDEXED) ||
                        !loaded || (x->n_flags & AS_NODE_VOLATILE))
                        return false;
                    access = true;
                }
                dec = nullptr;
                if (access) {
                    accesses++;
                    if (down && !opt_afterSkip(x))
                        w->downs.push_back({down, x});
                    down = nullptr;
                    last = opt_afterSkip(x) ? nullptr : x;
                } else if (node_is_jump(x) || opt_isSkip(x) || x->op_type == TK_RETURN || x->op_type == TK_RETLW)
                    last = down = nullptr;
                if (unconditional_end(x)) {
                    loaded = false;
                    last = down = nullptr;
                }
            }
        }
        if (x == end)
            break;
    }
    if (w->loads.empty())
        return false;
    if (!unconditional_end(end))
        exits.push_back({end, nullptr, loaded});
    // a walk down: every load after its decf, and every access the one after such a load
    const bool walk_down = decs > 0;
    static const unsigned flags[] = {REG_C, REG_DC, REG_Z, REG_OV, REG_N};
    if (walk_down) {
        if (!w->steps.empty() || w->downs.size() != decs || w->downs.size() != w->loads.size() ||
            accesses != w->downs.size())
            return false;
        for (const auto &d : w->downs)
            for (unsigned r : flags)
                if (reg_liveAfter(r, d.first))
                    return false;
    }
    // the flags a load or a step that goes leaves unread
    for (const auto &l : w->loads)
        if (l.second != l.first && !w->wide && reg_liveAfter(REG_Z, l.second))
            return false;
    for (auto &s : w->steps) {
        if (!s.second)
            continue;
        as_node_t *e = w->wide ? direct_next(s.first) : s.first;
        for (unsigned r : {REG_C, REG_DC, REG_Z, REG_OV, REG_N})
            if (reg_liveAfter(r, e))
                s.second = nullptr;
    }
    // the ways out: P written back where it is read, FSR n read only where
    // it holds what it held before
    const unsigned fsr_reg = fsr == 0 ? REG_FSR0 : REG_FSR2;
    for (const exit_t &e : exits) {
        if (!e.label && e.from != end) {
            // a compiled function's return: no caller reads the FSR, nor P
            // but where P may hold the function's value
            if (value_at_return(*w, e.from))
                return false;
            continue;
        }
        const as_node_t *at = e.label ? e.label : e.from;
        bool live = reg_tempLiveAfter(&w->load[0]->n_op1, at) || (w->wide && reg_tempLiveAfter(&w->load[1]->n_op1, at));
        if ((!e.loaded || walk_down) && !w->fsr_private && reg_liveAfter(fsr_reg, at))
            return false;
        if (!live)
            continue;
        // the write back adds one
        for (unsigned r : flags)
            if (walk_down && reg_liveAfter(r, at))
                return false;
        if (e.label) {
            // written back after the exit's own label, which nothing else reaches
            const std::vector<as_node_t *> *refs = node_refs(e.label);
            if ((e.label->n_sym->s_flags & (AS_SYM_GLOBAL | AS_SYM_REFCOUNTED)) || !refs || refs->size() != 1 ||
                !unconditional_end(opt_prevInstr(e.label)))
                return false;
        }
        w->stores.push_back(const_cast<as_node_t *>(at));
    }
    for (size_t i = 0; i < w->stores.size(); i++)
        for (size_t j = 0; j < i; j++)
            if (w->stores[i] == w->stores[j])
                return false;
    // what it saves: every load but the one before the head, and the steps
    // the accesses take, against the stores
    const int load_bytes = w->wide ? 8 : 6, step_bytes = w->wide ? 4 : 2, store_bytes = w->wide ? 8 : 4;
    int gain = -load_bytes - static_cast<int>(w->stores.size()) * (store_bytes + (walk_down ? 2 : 0));
    for (const auto &l : w->loads)
        gain += l.second == l.first ? 4 : load_bytes;
    for (const auto &s : w->steps)
        if (s.second)
            gain += step_bytes;
    gain += static_cast<int>(w->downs.size()) * step_bytes;
    w->gain = gain;
    return gain > 0;
}

// The walk w of the loop headed by label..last_label kept in its FSR: the
// load hoisted before the head, the steps on the FSR or taken by the
// accesses, P written back where it is read. The loop's first head label
// after, or null when it may not be done.
as_node_t *hoist_walk(as_node_t *label, as_node_t *last_label, const walk_t &w)
{
    const unsigned fsr = w.fsr;
    as_node_t *head = opt_nextInstr(last_label);
    // the way in: straight on from an instruction, or else through a new head label
    bool outside = false;
    for (as_node_t *x = label;; x = x->n_next) {
        if (x->op_type == TK_NAME) {
            if (!x->n_sym || (x->n_sym->s_flags & (AS_SYM_GLOBAL | AS_SYM_REFCOUNTED)))
                outside = true;
            const std::vector<as_node_t *> *refs = node_refs(x);
            for (size_t i = 0; refs && i < refs->size(); i++)
                outside |= !w.region.count((*refs)[i]);
        }
        if (x == last_label)
            break;
    }
    as_node_t *in = opt_prevInstr(label);
    if (!outside && (!in || opt_isSkip(in) || unconditional_end(in) || in->n_next != label))
        outside = true;
    // the hoisted load writes Z when it clears the high byte; walking down,
    // it is "decf P,w; movwf FSRnL; clrf FSRnH", which writes W and the flags
    if (!head || (!w.wide && nxtuse(REG_Z, head, nullptr)))
        return nullptr;
    const bool walk_down = !w.downs.empty();
    for (unsigned r : {REG_W, REG_C, REG_DC, REG_OV, REG_N})
        if (walk_down && nxtuse(r, head, nullptr))
            return nullptr;
    as_node_t *pos = outside ? last_label : label->n_prev;
    as_node_t *lo;
    if (walk_down) {
        as_node_t *d = copy_after(pos, w.downs.front().first, false);
        d->n_dest = TK_w;
        lo = copy_after(d, w.load[0], false);
        as_operand_t fsrl = w.load[0]->n_op2;
        expr_copy(&fsrl.o_value, &w.load[0]->n_op2.o_value);
        to_access_reg(lo, TK_MOVWF, 0x6E00, fsrl);
    } else {
        lo = copy_after(pos, w.load[0], false);
    }
    as_node_t *hi = copy_after(lo, w.load[1], false);
    as_node_t *first = label;
    if (outside) {
        as_node_t *inner = opt_newLabel();
        node_link_after(hi, inner);
        std::vector<as_node_t *> back;
        for (as_node_t *x = label;; x = x->n_next) {
            const std::vector<as_node_t *> *refs = x->op_type == TK_NAME ? node_refs(x) : nullptr;
            for (size_t i = 0; refs && i < refs->size(); i++)
                back.push_back((*refs)[i]);
            if (x == last_label)
                break;
        }
        for (as_node_t *j : back)
            if (w.region.count(j))
                opt_retarget(j, inner);
        first = inner;
    }
    for (as_node_t *s : w.stores) {
        as_node_t *a = copy_after(s, w.load[0], true);
        if (w.wide)
            copy_after(a, w.load[1], true);
        if (walk_down)
            set_class(copy_after(a, w.downs.front().first, false), TK_INCDEC, 0x2800);
    }
    for (const auto &d : w.downs) {
        for (as_operand_t *op : {&d.second->n_op1, &d.second->n_op2})
            if (names_fsr(op, fsr))
                op->o_value = expr_const(static_cast<int64_t>(sfr_kindAddr(fsr_kind(fsr, WALK_POSTINC + 1))));
        drop(d.first);
    }
    for (const auto &s : w.steps) {
        as_node_t *second = w.wide ? direct_next(s.first) : nullptr;
        if (s.second) {
            for (as_operand_t *op : {&s.second->n_op1, &s.second->n_op2})
                if (names_fsr(op, fsr))
                    op->o_value = expr_const(static_cast<int64_t>(sfr_kindAddr(fsr_kind(fsr, WALK_POSTINC))));
            drop(s.first);
            if (second)
                drop(second);
        } else {
            to_access_sfr(s.first, fsr_kind(fsr, WALK_FSRL));
            if (second)
                to_access_sfr(second, fsr_kind(fsr, WALK_FSRH));
        }
    }
    for (const auto &l : w.loads) {
        if (l.second != l.first)
            drop(l.second);
        drop(l.first);
    }
    return first;
}

// Whether interrupt code may run the function f: it lies on a call path
// from an interrupt level, by the call records. With none, a program that
// returns from an interrupt anywhere may run any.
bool interrupt_runs(const as_symbol_t *f)
{
    std::vector<const as_symbol_t *> work;
    for (unsigned level = 0; level < 8; level++) {
        const std::string name = "intlevel" + std::to_string(level);
        if (const as_symbol_t *r = sym_find(name.c_str()); r && r->s_fninfo)
            work.push_back(r);
    }
    if (work.empty()) {
        for (as_psectlist_t *pl : as_model.psects)
            for (as_node_t *n = first_of(pl->pl_psect); !node_list_end(n); n = n->n_next)
                if (opt_isRetfie(n))
                    return true;
        return false;
    }
    std::set<const as_symbol_t *> seen;
    while (!work.empty()) {
        const as_symbol_t *s = work.back();
        work.pop_back();
        if (s == f)
            return true;
        if (!seen.insert(s).second || !s->s_fninfo)
            continue;
        for (const as_symbol_t *c : s->s_fninfo->fi_calls)
            work.push_back(c);
    }
    return false;
}

// The entry label of the function whose code holds n: the nearest global
// label before it, or null.
as_node_t *function_entry(as_node_t *n)
{
    for (; n && n->op_type; n = n->n_prev)
        if (n->op_type == TK_NAME && n->n_sym && (n->n_sym->s_flags & AS_SYM_GLOBAL))
            return n;
    return nullptr;
}

enum way_t { WAY_ON, WAY_END, WAY_FAIL };

// Follows every way from start through the instructions, each instruction
// once: visit tells how the way goes on after x (it pushes the jump targets
// it follows). False where a visit fails, a way runs off the list, or the
// budget of instructions runs out.
template <typename Visit> bool walk_ways(as_node_t *start, unsigned budget, Visit visit)
{
    std::vector<as_node_t *> work{start};
    std::set<const as_node_t *> seen;
    while (!work.empty()) {
        as_node_t *x = work.back();
        work.pop_back();
        for (;; x = x->n_next) {
            if (node_list_end(x))
                return false;
            if (x->op_type == TK_NAME || (x->n_flags & AS_NODE_NOASM) || !opt_isInstruction(x))
                continue;
            if (!seen.insert(x).second)
                break;
            if (budget-- == 0)
                return false;
            const way_t way = visit(x, work);
            if (way == WAY_FAIL)
                return false;
            if (way == WAY_END)
                break;
        }
    }
    return true;
}

bool callers_leave_fsr2(as_node_t *entry, unsigned depth);

// Whether a way on from n may read FSR2: an instruction that names it, a
// call of other than a compiled function, a jump the walk cannot follow,
// or a return to a caller that may read it.
bool fsr2_read_on(as_node_t *n, unsigned depth)
{
    return !walk_ways(n->n_next, 400, [depth](as_node_t *x, std::vector<as_node_t *> &work) {
        // a whole new pointer ends the way: lfsr, or both bytes stored in turn
        int64_t which = -1;
        if (x->op_type == TK_LFSR && opt_plain(&x->n_op1.o_value, &which) && which == 2 && !opt_afterSkip(x))
            return WAY_END;
        if (x->op_type == TK_MOVFF && walk_kind(&x->n_op2) == fsr_kind(2, WALK_FSRL) && !names_fsr(&x->n_op1, 2) &&
            !opt_afterSkip(x))
            if (const as_node_t *h = direct_next(x);
                h && walk_kind(h->op_type == TK_CLRF ? &h->n_op1 : &h->n_op2) == fsr_kind(2, WALK_FSRH) &&
                (h->op_type == TK_CLRF || (h->op_type == TK_MOVFF && !names_fsr(&h->n_op1, 2))))
                return WAY_END;
        for (const as_operand_t *op : {&x->n_op1, &x->n_op2})
            if (names_fsr(op, 2) || (reg_isFile(op) && sfr_isPcl(op)))
                return WAY_FAIL;
        switch (x->op_type) {
        case TK_CALL: case TK_RCALL: {
            const as_node_t *t = opt_target(x);
            return !t || !t->n_sym || !t->n_sym->s_fninfo ? WAY_FAIL : WAY_ON;
        }
        case TK_CALLW:
            return WAY_FAIL;
        case TK_RETURN: case TK_RETLW:
            if (!reg_compiledReturn(x) || depth >= 3 || !callers_leave_fsr2(function_entry(x), depth + 1))
                return WAY_FAIL;
            return opt_afterSkip(x) ? WAY_ON : WAY_END;
        case TK_GOTO: case TK_BRA: case TK_BCOND: {
            // the way back to the start reads nothing
            const as_value_t &v = x->n_op1.o_value;
            as_node_t *t = opt_target(x);
            if (v.v_rtype == OBJ_CMPLX_NAME && v.v_sym && strcmp(v.v_sym->s_name, "start") == 0)
                t = nullptr;
            else if (!t || t->op_type != TK_NAME)
                return WAY_FAIL;
            if (t)
                work.push_back(t);
            return x->op_type == TK_BCOND || opt_afterSkip(x) ? WAY_ON : WAY_END;
        }
        default:
            return WAY_ON;
        }
    });
}

// Whether no caller of the function at entry reads FSR2 after the call:
// the function is known by its call records, no interrupt runs it, its
// address is not taken, it is reached only by calls (or, a root, from the
// start, which reads nothing of it), and no way on from a call reads it.
bool callers_leave_fsr2(as_node_t *entry, unsigned depth)
{
    const as_symbol_t *f = entry ? entry->n_sym : nullptr;
    if (!f || !f->s_fninfo || (f->s_flags & AS_SYM_FNADDR) || f->s_labnode != entry || interrupt_runs(f))
        return false;
    if (!(f->s_flags & AS_SYM_FNROOT))
        if (as_node_t *in = opt_prevInstr(entry); !in || !unconditional_end(in))
            return false;
    const std::vector<as_node_t *> *refs = node_refs(entry);
    if (!refs || refs->empty())
        return (f->s_flags & AS_SYM_FNROOT) != 0;
    for (as_node_t *r : *refs)
        if ((r->op_type != TK_CALL && r->op_type != TK_RCALL) || fsr2_read_on(r, depth))
            return false;
    return true;
}

// Whether the function at entry may take FSR2 for its own: it names FSR2
// nowhere, and no caller reads it after calling it.
bool fsr2_unread(as_node_t *entry)
{
    const as_symbol_t *f = entry ? entry->n_sym : nullptr;
    if (!f)
        return false;
    const std::string end_name = std::string("__end_of") + f->s_name;
    const as_symbol_t *end = sym_find(end_name.c_str());
    if (!end || !end->s_labnode)
        return false;
    for (as_node_t *x = entry->n_next; x != end->s_labnode; x = x->n_next) {
        if (node_list_end(x))
            return false;
        if (opt_isInstruction(x) && (names_fsr(&x->n_op1, 2) || names_fsr(&x->n_op2, 2)))
            return false;
    }
    return callers_leave_fsr2(entry, 0);
}

// A loop that walks two pointers through FSR0, loading each in turn before
// its accesses, where FSR2 is free: the second pointer goes through FSR2,
// so that each FSR keeps one pointer over the loop. Made only where both
// walks then hold their FSRs and save more than the split adds.
as_node_t *split_walks(as_node_t *label, as_node_t *last_label)
{
    std::set<const as_node_t *> heads, region;
    as_node_t *end = loop_region(label, last_label, &heads, &region);
    if (!end)
        return nullptr;
    struct load_t {
        as_node_t *lo, *hi; // hi: the high byte's clear or copy, or null
        int group;
    };
    std::vector<load_t> loads;
    std::vector<std::pair<as_operand_t *, int>> uses; // the other operands that name FSR0, by pointer
    std::vector<const as_operand_t *> groups;
    bool any_wide = false, any_narrow = false;
    int cur = -1;
    for (as_node_t *x = last_label->n_next;; x = x->n_next) {
        if (x->op_type == TK_NAME)
            cur = -1;
        else if (opt_isInstruction(x) && !(x->n_flags & AS_NODE_NOASM)) {
            for (const as_operand_t *op : {&x->n_op1, &x->n_op2})
                if (names_fsr(op, 2))
                    return nullptr;
            if (x->op_type == TK_MOVFF && walk_kind(&x->n_op2) == fsr_kind(0, WALK_FSRL)) {
                // a load from private bytes: the pointer it takes, with its
                // high byte (a one-byte pointer's may lack the clear, which
                // FSR0 kept from a load before)
                if (!plain_node(x) || !plain_store(&x->n_op1) || !reg_isTemp(&x->n_op1))
                    return nullptr;
                walk_t probe{};
                probe.fsr = 0;
                as_node_t *e = walk_load(x, &probe);
                as_node_t *h = direct_next(x);
                if (!e && h &&
                    (walk_kind(&h->n_op1) == fsr_kind(0, WALK_FSRH) || walk_kind(&h->n_op2) == fsr_kind(0, WALK_FSRH)))
                    return nullptr;
                (e && probe.wide ? any_wide : any_narrow) = true;
                cur = -1;
                for (size_t g = 0; g < groups.size(); g++)
                    if (reg_same(&x->n_op1, groups[g]))
                        cur = static_cast<int>(g);
                if (cur < 0) {
                    if (groups.size() == 2)
                        return nullptr;
                    groups.push_back(&x->n_op1);
                    cur = static_cast<int>(groups.size()) - 1;
                }
                loads.push_back({x, e, cur});
                if (e)
                    x = e;
            } else {
                for (as_operand_t *op : {&x->n_op1, &x->n_op2})
                    if (names_fsr(op, 0)) {
                        if (cur < 0)
                            return nullptr;
                        uses.push_back({op, cur});
                    }
                if (unconditional_end(x))
                    cur = -1;
            }
        }
        if (x == end)
            break;
    }
    const bool wide = any_wide;
    if (groups.size() != 2 || (any_wide && any_narrow) || !fsr2_unread(function_entry(last_label)))
        return nullptr;
    // the ways out: FSR0 read after nowhere, where it holds the other pointer now
    for (const as_node_t *x : region) {
        if (!node_is_jump(x))
            continue;
        const as_node_t *t = opt_target(x);
        if (t && !heads.count(t) && !region.count(t) && reg_liveAfter(REG_FSR0, t))
            return nullptr;
    }
    if (!unconditional_end(end) && reg_liveAfter(REG_FSR0, end))
        return nullptr;
    // the split, kept as it was to be undone: each load with its high byte
    // (a one-byte pointer's clear, which FSR0 kept from the other's load)
    const as_node_t *clear = nullptr;
    for (const load_t &l : loads)
        if (l.hi && l.hi->op_type == TK_CLRF)
            clear = l.hi;
    if (!wide && !clear)
        return nullptr;
    std::vector<std::pair<as_operand_t *, as_value_t>> renamed;
    std::vector<as_node_t *> added;
    auto rename = [&renamed](as_operand_t *op, int which) {
        renamed.push_back({op, op->o_value});
        op->o_value = expr_const(static_cast<int64_t>(sfr_kindAddr(fsr_kind(2, which))));
    };
    for (load_t &l : loads) {
        if (!l.hi) {
            l.hi = copy_after(l.lo, clear, false);
            added.push_back(l.hi);
        }
        if (l.group == 1) {
            rename(&l.lo->n_op2, WALK_FSRL);
            rename(l.hi->op_type == TK_CLRF ? &l.hi->n_op1 : &l.hi->n_op2, WALK_FSRH);
        }
    }
    for (auto &u : uses)
        if (u.second == 1)
            rename(u.first, sfr_kind(u.first) - fsr_kind(0, WALK_INDF));
    walk_t w0, w2;
    w2.fsr_private = true;
    const bool both = walk_loop(label, last_label, 0, &w0) && walk_loop(label, last_label, 2, &w2) &&
                      w0.gain + w2.gain > 2 * static_cast<int>(added.size());
    as_node_t *first = both ? hoist_walk(label, last_label, w0) : nullptr;
    if (!first) {
        for (auto it = renamed.rbegin(); it != renamed.rend(); ++it)
            it->first->o_value = it->second;
        for (as_node_t *a : added)
            drop(a);
        return nullptr;
    }
    as_node_t *last = first == label ? last_label : first;
    walk_t again;
    again.fsr_private = true;
    if (walk_loop(first, last, 2, &again))
        if (as_node_t *f2 = hoist_walk(first, last, again))
            first = f2;
    return first;
}

bool loop_pointers(as_symbol_t *psect)
{
    bool any = false;
    for (as_node_t *label = first_of(psect); !node_list_end(label); label = label->n_next) {
        if (label->op_type != TK_NAME || !label->n_sym)
            continue;
        // the cluster of labels the head is: from label to the last before an instruction
        as_node_t *last_label = label;
        for (as_node_t *x = label->n_next; !node_list_end(x) && (x->op_type == TK_NAME || (x->n_flags & AS_NODE_NOASM));
             x = x->n_next)
            if (x->op_type == TK_NAME)
                last_label = x;
        if (!opt_nextInstr(last_label)) {
            label = last_label;
            continue;
        }
        bool done = false;
        for (unsigned fsr : {0u, 2u}) {
            walk_t w;
            if (walk_loop(label, last_label, fsr, &w) && hoist_walk(label, last_label, w)) {
                done = true;
                break;
            }
        }
        if (!done)
            done = split_walks(label, last_label) != nullptr;
        if (done) {
            opt_state.changed = true;
            any = true;
        }
        label = last_label;
    }
    return any;
}

// How an instruction uses the byte x: 1 reads it, 2 stores it without
// reading it, 3 both; -1 when an operand may name it, or a byte that
// stands for another, only in part or through a pointer.
int use_of(const as_node_t *n, const as_operand_t *x, const as_operand_t *y)
{
    const bool ff = n->op_type == TK_MOVFF;
    int use = 0;
    for (const as_operand_t *op : {&n->n_op1, &n->n_op2}) {
        if (!reg_isFile(op))
            continue;
        if (opt_opIndirect(op) || (op->o_flags & AS_OPND_INDEXED) || !reg_apart(op, y))
            return -1;
        if (reg_apart(op, x))
            continue;
        if (!reg_same(op, x))
            return -1;
        const bool store = ff ? op == &n->n_op2
                              : n->op_type == TK_MOVWF ||
                                    (n->op_type == TK_CLRF && (n->n_subop == 0x6A00 || n->n_subop == 0x6800));
        use |= store ? 2 : ff || only_reads(n) ? 1 : 3;
    }
    return use;
}

// Whether every way from top to the copy c stores x before it reads it,
// none leaving [top, c], returning or calling.
bool stored_before_copy(as_node_t *top, as_node_t *c, const std::set<const as_node_t *> &inside)
{
    const as_operand_t *x = &c->n_op1, *y = &c->n_op2;
    std::vector<std::pair<as_node_t *, bool>> work{{top->n_next, false}};
    std::set<std::pair<const as_node_t *, bool>> seen;
    while (!work.empty()) {
        auto [n, stored] = work.back();
        work.pop_back();
        for (;; n = n->n_next) {
            if (node_list_end(n) || !inside.count(n))
                return false;
            if (!seen.insert({n, stored}).second)
                break;
            if (n->op_type == TK_NAME || n->op_type == TK_LINE || n->op_type == TK_CALLSTACK ||
                (n->n_flags & AS_NODE_NOASM))
                continue;
            if (!opt_isInstruction(n) || opt_isProtected(n))
                return false;
            if (n == c) {
                if (!stored)
                    return false;
                break;
            }
            const int use = use_of(n, x, y);
            if (use < 0 || ((use & 1) && !stored))
                return false;
            stored |= (use & 2) != 0;
            if (n->op_type == TK_GOTO || n->op_type == TK_BRA || n->op_type == TK_BCOND) {
                as_node_t *l = node_branch_target(n);
                if (!l || !inside.count(l))
                    return false;
                work.push_back({l, stored});
                if (n->op_type != TK_BCOND)
                    break;
                continue;
            }
            if (!walked_class(n))
                return false;
            for (const as_operand_t *op : {&n->n_op1, &n->n_op2})
                if (reg_isFile(op) && sfr_isPcl(op))
                    return false;
            if (opt_isSkip(n)) {
                as_node_t *skipped = direct_next(n);
                if (!skipped)
                    return false;
                work.push_back({skipped->n_next, stored});
            }
        }
    }
    return true;
}

// movff x,y where x is a temporary or private variable that nothing reads
// after and y a byte of the compiled stack, x made from the function's
// entry on: every way there stores x before reading it, names y nowhere,
// calls nothing and does not leave, and the labels between are reached
// only from there. The code works in y in place of x, and the copy goes (a
// value made only to be handed to a routine's parameters). No one sees y
// early: no callee, no caller, no interrupt, which has a frame of its own.
bool copy_made_in_place(as_node_t *c)
{
    const as_operand_t *x = &c->n_op1, *y = &c->n_op2;
    if (opt_isProtected(c) || opt_isVolatile(c) || opt_afterSkip(c) || !reg_isTemp(x) || !reg_isFile(y) ||
        (x->o_flags & AS_OPND_INDEXED) || !plain_store(y) || reg_mayBeSfr(y) || reg_mayBeSfr(x) || !reg_apart(x, y) ||
        !reg_inCompiledStack(y) ||
        reg_tempLiveAfter(x, c))
        return false;
    // the entry: the nearest label before that something other than a jump
    // of the code up to the copy may reach
    std::set<const as_node_t *> inside{c};
    as_node_t *top = nullptr;
    unsigned budget = 160;
    for (as_node_t *n = c->n_prev; n && n->op_type && budget--; n = n->n_prev) {
        inside.insert(n);
        if (n->op_type == TK_NAME && n->n_sym && n->n_sym->s_labnode == n &&
            ((n->n_sym->s_flags & (AS_SYM_GLOBAL | AS_SYM_REFCOUNTED)) || !node_refs(n) ||
             std::any_of(node_refs(n)->begin(), node_refs(n)->end(), [](const as_node_t *r) {
                 return r->op_type != TK_GOTO && r->op_type != TK_BRA && r->op_type != TK_BCOND;
             }))) {
            top = n;
            break;
        }
    }
    if (!top)
        return false;
    // no way into the code between but at the top
    for (const as_node_t *n : inside)
        if (n != top && n->op_type == TK_NAME && node_refs(n))
            for (const as_node_t *r : *node_refs(n))
                if (!inside.count(r))
                    return false;
    if (!stored_before_copy(top, c, inside))
        return false;
    // y in x's place: a file operand other than movff's names y in the
    // access bank, so y must lie in x's psect
    std::vector<as_operand_t *> uses;
    for (as_node_t *n = top->n_next; n != c; n = n->n_next) {
        if (!n->op_type || (n->n_flags & AS_NODE_NOASM) || !opt_isInstruction(n))
            continue;
        for (as_operand_t *op : {&n->n_op1, &n->n_op2}) {
            if (!reg_isFile(op) || !reg_same(op, x))
                continue;
            if (n->op_type != TK_MOVFF && (n->n_access != ACC_ACCESS || !reg_samePsect(y, x)))
                return false;
            uses.push_back(op);
        }
    }
    for (as_operand_t *op : uses) {
        as_operand_t to = *y;
        to.o_access = op->o_access;
        *op = to;
    }
    drop(c);
    return true;
}

// The straight-line build of the temporary t, then op t,w; movwf v with t
// dead after op and W dead after the store: the code builds v itself and
// op v,f leaves the same value and flags there, a word less. op is one of
// the add, subtract and logical operations on a file and W. Run once the
// peephole rules are done, which may keep the value in W or read t's
// source itself instead.
bool op_made_in_place(as_node_t *n)
{
    as_node_t *st = direct_next(n);
    const as_operand_t *t = &n->n_op1;
    if ((n->op_type != TK_ADDWF && n->op_type != TK_SUBWF && n->op_type != TK_LOGWF) || n->n_dest != TK_w ||
        n->n_access != ACC_ACCESS || opt_isProtected(n) || opt_isVolatile(n) || opt_afterSkip(n) ||
        !free_node(st) || st->op_type != TK_MOVWF || opt_isVolatile(st) || (st->n_flags & AS_NODE_INDEXED) ||
        !dead(REG_W, st))
        return false;
    const as_operand_t v = st->n_op1;
    if (!may_build_in(t, &v) || reg_tempLiveAfter(t, n) || !build_in_place(n, t, &v))
        return false;
    n->n_op1 = v;
    n->n_access = st->n_access;
    n->n_dest = TK_f;
    drop(st);
    return true;
}

// copy_made_in_place over the psect's copies, op_made_in_place over its
// operations into W.
bool copies_in_place(as_symbol_t *psect)
{
    bool any = false;
    for (as_node_t *n = first_of(psect), *next; !node_list_end(n); n = next) {
        next = n->n_next;
        if (n->op_type == TK_MOVFF && copy_made_in_place(n))
            any = true;
        else if (op_made_in_place(n)) {
            any = true;
            next = n->n_next;
        }
    }
    return any;
}

bool names_label(const as_value_t *v)
{
    if (!v)
        return false;
    if (v->v_sym && v->v_sym->s_labnode)
        return true;
    return names_label(v->v_left) || names_label(v->v_right);
}

// Labels stay symbolic: their offsets change while the psect shrinks, and
// the flow rules find targets by them.
void simplify_operands(as_symbol_t *psect)
{
    for (as_node_t *n = first_of(psect); !node_list_end(n); n = n->n_next)
        for (as_operand_t *o : {&n->n_op1, &n->n_op2})
            if (o->o_kind && (o->o_kind & 0xFF) != AS_OPND_CODE && !names_label(&o->o_value))
                expr_simplify(&o->o_value);
}

as_node_t *new_jump(uint32_t type, uint16_t subop, as_node_t *label)
{
    as_node_t *n = node_new();
    n->op_type = type;
    n->n_subop = subop;
    n->n_flags |= REACHABLE;
    if (label && label->n_sym) {
        n->n_op1.o_kind = AS_OPND_CODE;
        n->n_op1.o_value = expr_name(label->n_sym);
        if (label->n_sym->s_uses < 0xFFFF)
            label->n_sym->s_uses++;
        node_add_ref(n, label);
    }
    return n;
}

// Labels named by an expression other than a jump's operand (a table
// address, a data word) stay when the rounds remove unreferenced labels.
void mark_value(const as_value_t *v)
{
    if (!v)
        return;
    if (v->v_sym && v->v_rtype != OBJ_CMPLX_END && v->v_sym->s_labnode)
        v->v_sym->s_flags |= AS_SYM_REFCOUNTED;
    mark_value(v->v_left);
    mark_value(v->v_right);
}

void mark_expression_labels()
{
    for (as_psectlist_t *pl : as_model.psects)
        for (as_node_t *n = pl->pl_head.n_next; !node_list_end(n); n = n->n_next) {
            const bool jump = n->op_type == TK_GOTO || n->op_type == TK_BRA || n->op_type == TK_BCOND ||
                              n->op_type == TK_CALL || n->op_type == TK_RCALL;
            if (!jump || n->n_op1.o_value.v_rtype != OBJ_CMPLX_NAME)
                mark_value(&n->n_op1.o_value);
            mark_value(&n->n_op2.o_value);
            for (const as_dataitem_t *d = n->n_data; d; d = d->d_next)
                mark_value(&d->d_value);
            if (n->n_sym && n->op_type != TK_NAME)
                mark_value(&n->n_sym->s_value);
        }
    for (uint32_t b = 0; b < SYM_BUCKETS; b++)
        for (as_symbol_t *s = sym_chain(b); s; s = s->s_next)
            if (!s->s_labnode)
                mark_value(&s->s_value);
}

} // namespace

// W below 0x80 straight before n, as the instruction before it leaves W:
// an and with such a literal, such a literal itself, or an and of a file
// with W loaded with one just before.
bool opt_wBelow0x80(as_node_t *n)
{
    auto small_literal = [](const as_node_t *x) {
        int64_t k;
        return opt_plain(&x->n_op1.o_value, &k) && (k & 0x80) == 0;
    };
    as_node_t *p = direct_prev(n);
    if (!p || opt_afterSkip(p))
        return false;
    if ((p->op_type == TK_LITOP && p->n_subop == 0x0B00) || p->op_type == TK_MOVLW)
        return small_literal(p);
    if (p->op_type != TK_LOGWF || (p->n_subop & 0xFC00) != 0x1400 || p->n_dest != TK_w)
        return false;
    as_node_t *q = direct_prev(p);
    return q && !opt_afterSkip(q) && q->op_type == TK_MOVLW && small_literal(q);
}

void opt_toCarryBit(as_node_t *n)
{
    n->n_dest = 0;
    n->n_access = ACC_ACCESS;
    n->n_flags &= ~AS_NODE_INDEXED;
    n->n_op1 = as_operand_t{};
    n->n_op1.o_kind = AS_OPND_FILE;
    n->n_op1.o_value = expr_const(static_cast<int64_t>(sfr_kindAddr(SFR_STATUS)));
    n->n_op1.o_access = ACC_ACCESS;
    n->n_op2 = as_operand_t{};
    n->n_op2.o_kind = AS_OPND_BIT;
    n->n_op2.o_value = expr_const(0);
}

bool opt_fsr2ReadOn(as_node_t *n)
{
    return fsr2_read_on(n, 0);
}

bool opt_walkedClass(const as_node_t *x)
{
    return walked_class(x);
}

bool opt_isRetfie(const as_node_t *n)
{
    return n->op_type == TK_RETURN && (n->n_subop & ~1u) == 0x0010;
}

bool opt_onlyReads(const as_node_t *x)
{
    return only_reads(x);
}

bool opt_wantsPeep(const as_symbol_t *psect)
{
    return want(psect, AS_POPT_PEEP);
}

bool opt_wantsJump(const as_symbol_t *psect)
{
    return want(psect, AS_POPT_JUMP);
}

as_node_t *opt_prevInstr(as_node_t *n)
{
    as_node_t *x = n->n_prev;
    while (x && x->op_type && (x->op_type == TK_NAME || (x->n_flags & AS_NODE_NOASM) || !opt_isInstruction(x)))
        x = x->n_prev;
    return x && x->op_type ? x : nullptr;
}

as_node_t *opt_nextInstr(as_node_t *n)
{
    as_node_t *x = n->n_next;
    while (x && x->op_type && (x->op_type == TK_NAME || (x->n_flags & AS_NODE_NOASM)))
        x = x->n_next;
    return x && x->op_type && opt_isInstruction(x) ? x : nullptr;
}

bool opt_carryClear()
{
    return pp.carry_clear;
}

bool opt_afterSkip(as_node_t *n)
{
    as_node_t *p = opt_prevInstr(n);
    return p && opt_isSkip(p);
}

void opt_retarget(as_node_t *jump, as_node_t *label)
{
    if (as_node_t *old = opt_target(jump)) {
        node_drop_ref(jump, old);
        as_symbol_t *s = old->n_sym;
        if (s && s->s_uses > 0 && s->s_uses < 32767)
            s->s_uses--;
    }
    jump->n_op1.o_kind = AS_OPND_CODE;
    jump->n_op1.o_value = expr_name(label->n_sym);
    if (label->n_sym->s_uses < 0xFFFF)
        label->n_sym->s_uses++;
    node_add_ref(jump, label);
}

bool opt_delete(as_node_t *n)
{
    if (!n || opt_isProtected(n))
        return false;
    opt_state.changed = true;
    return node_delete(n);
}

as_node_t *opt_target(const as_node_t *n)
{
    switch (n->op_type) {
    case TK_GOTO: case TK_BRA: case TK_BCOND: case TK_CALL: case TK_RCALL:
        return node_branch_target(n);
    default:
        break;
    }
    if (!opt_isSkip(n))
        return nullptr;
    as_node_t *skipped = opt_nextInstr(const_cast<as_node_t *>(n));
    if (!skipped)
        return nullptr;
    as_node_t *x = skipped->n_next;
    while (x && x->op_type && (x->op_type == TK_NAME || (x->n_flags & AS_NODE_NOASM)))
        x = x->n_next;
    return x;
}

as_node_t *opt_newGoto(as_node_t *label)
{
    return new_jump(TK_GOTO, 0xEF00, label);
}

as_node_t *opt_newCall(as_node_t *label)
{
    return new_jump(TK_CALL, 0xEC00, label);
}

as_node_t *opt_newReturn()
{
    return new_jump(TK_RETURN, 0x12, nullptr);
}

as_node_t *opt_newLabel()
{
    // a name the program already has (its own, or an earlier label's once
    // the 16-bit numbers run out) would take over that symbol
    uint32_t k;
    const char *name;
    do {
        k = ++opt_state.label_counter;
        name = strcache_printf("PL%u", k > 0xFFFF ? k : k & 0xFFFF);
    } while (sym_find(name));
    as_symbol_t *s = sym_lookup(name);
    s->s_flags = (s->s_flags & ~(AS_SYM_UNDEF | AS_SYM_EXTERN)) | AS_SYM_GLOBAL;
    s->s_anon = static_cast<uint16_t>(k);
    return opt_labelNode(s);
}

as_node_t *opt_labelNode(as_symbol_t *s)
{
    s->s_uses = 32767;
    as_node_t *n = node_new();
    n->op_type = TK_NAME;
    n->n_sym = s;
    n->n_flags |= REACHABLE;
    s->s_labnode = n;
    return n;
}

bool opt_sameInstruction(const as_node_t *a, const as_node_t *b)
{
    if (!a || !b || a->op_type != b->op_type || a->n_subop != b->n_subop || a->n_dest != b->n_dest)
        return false;
    switch (a->op_type) {
    case TK_NAME: case TK_DB: case TK_INCLUDE: case TK_ORG: case TK_TITLE: case 0: case TK_INTEGER:
        return false;
    default:
        break;
    }
    if (!opt_isInstruction(a))
        return false;
    if (a->n_op1.o_kind != b->n_op1.o_kind || a->n_op2.o_kind != b->n_op2.o_kind)
        return false;
    if (a->n_op1.o_kind && !opt_operandsEqual(&a->n_op1, &b->n_op1, false))
        return false;
    if (a->n_op2.o_kind && !opt_operandsEqual(&a->n_op2, &b->n_op2, false))
        return false;
    return true;
}

bool opt_sameJump(const as_node_t *a, const as_node_t *b)
{
    if (a->op_type == TK_GOTO && b->op_type == TK_GOTO)
        return a->n_subop == b->n_subop;
    if (a->op_type == TK_BTFSX && b->op_type == TK_BTFSX)
        return opt_operandsEqual(&a->n_op1, &b->n_op1, false) && opt_operandsEqual(&a->n_op2, &b->n_op2, false);
    return false;
}

void opt_walkReachable(as_node_t *start)
{
    std::vector<as_node_t *> work{start};
    while (!work.empty()) {
        as_node_t *n = work.back();
        work.pop_back();
        while (n && !node_list_end(n) && !(n->n_flags & REACHABLE)) {
            if (n->op_type == 0) {
                n = n->n_next;
                continue;
            }
            n->n_flags |= REACHABLE;
            if (writes_pcl(n))
                for (as_node_t *x = n->n_next; !table_end(x); x = x->n_next)
                    work.push_back(x);
            if (n->op_type == TK_GOTO) {
                as_node_t *t = opt_target(n);
                n = t;
                continue;
            }
            if (opt_isSkip(n)) {
                if (as_node_t *t = opt_target(n))
                    work.push_back(t);
            } else if (n->op_type == TK_CALL || n->op_type == TK_RCALL || n->op_type == TK_BRA ||
                       n->op_type == TK_BCOND) {
                // branch targets too: a label with one reference is no root
                if (as_node_t *t = opt_target(n))
                    work.push_back(t);
                if (n->op_type == TK_BRA) {
                    n = nullptr;
                    continue;
                }
            } else if (n->op_type == TK_RETURN || n->op_type == TK_RETLW) {
                n = nullptr;
                continue;
            }
            n = n->n_next;
        }
    }
}

void opt_walkRoots()
{
    for (uint32_t b = 0; b < SYM_BUCKETS; b++)
        for (as_symbol_t *s = sym_chain(b); s; s = s->s_next)
            if (is_root(s))
                opt_walkReachable(s->s_labnode);
}

void opt_peephole(as_symbol_t *psect)
{
    forget_all();
    ptr_reset(psect);
    pp.skip = false;
    for (as_node_t *n = first_of(psect), *resume; !node_list_end(n); n = resume) {
        resume = n->n_next;
        if (n->op_type == 0 || (n->n_flags & AS_NODE_NOASM))
            continue;
        if (n->op_type == TK_NAME || n->op_type == TK_INTEGER) {
            if (n->op_type == TK_NAME)
                ptr_label(n);
            else
                ptr_forget();
            forget_all();
            continue;
        }
        as_node_t *first = nullptr;
        if (opt_state.enabled && !opt_isProtected(n) && !pp.skip && opt_isInstruction(n) &&
            ptr_rules(n, &first, &resume)) {
            opt_state.changed = true;
            pp.zero.clear();
            for (as_node_t *x = first; x && x != resume; x = x->n_next)
                if (x->op_type && opt_isInstruction(x) && !(x->n_flags & AS_NODE_NOASM))
                    facts(x);
            ptr_settle();
            continue;
        }
        as_node_t *survivor = nullptr;
        if (opt_state.enabled && !opt_isProtected(n) && peep_rules(n, &resume, &survivor)) {
            opt_state.changed = true;
            // a rule may have changed what an instruction behind wrote
            pp.zero.clear();
            if (survivor) {
                resume = survivor->n_next;
                // a rule made the node a skip or a jump: its facts still hold
                facts(survivor);
            }
            continue;
        }
        facts(n);
    }
}

bool opt_psect(as_symbol_t *psect)
{
    if (!opt_state.enabled || !psect->s_psect.p_list)
        return false;
    loopguard_t iterations = loopguard_create(10);
    loopguard_t passes = loopguard_create(50000);
    hoist_sets(psect);
    // the tables are found by the values of their PCL writes
    simplify_operands(psect);
    protect_tables(psect);
    for (as_node_t *n = first_of(psect); !node_list_end(n); n = n->n_next)
        n->n_flags &= ~REACHABLE;
    if (!roots_known)
        find_roots();
    // the roots of this psect: the walks of the others cannot reach it but by jumps
    for (as_node_t *label : root_labels[psect])
        if (label->n_id && label->n_sym && label->n_sym->s_labnode == label)
            opt_walkReachable(label);
    opt_walkReachable(first_of(psect));
    bool more = false;
    for (bool first = true;; first = false) {
        if (!first && !loopguard_step(&iterations))
            break;
        bool any = false;
        loopguard_reset(&passes);
        if (opt_wantsPeep(psect)) {
            do {
                opt_state.changed = false;
                opt_peephole(psect);
                any |= opt_state.changed;
            } while (opt_state.changed && loopguard_step(&passes));
            any |= loop_copies(psect);
            any |= loop_pointers(psect);
            any |= copies_in_place(psect);
        }
        loopguard_reset(&passes);
        if (opt_wantsJump(psect)) {
            do {
                opt_state.changed = false;
                opt_flow(psect);
                any |= opt_state.changed;
                if (opt_state.changed && !loopguard_step(&passes)) {
                    any = true;
                    break;
                }
            } while (opt_state.changed);
        }
        if (!any)
            break;
        more = true;
    }
    if (opt_wantsJump(psect)) {
        // what the hoist leaves behind may serve the flow rules again
        opt_state.changed = false;
        opt_hoist(psect);
        more |= opt_state.changed;
    }
    return more;
}

// The carry returned as W at the end of a function: btfsc STATUS,0;
// retlw 1; retlw 0, or btfss; retlw 0; retlw 1, with no label between and
// compiled returns. Its test, or null.
as_node_t *carry_tail(as_node_t *test)
{
    as_node_t *a = direct_next(test), *b = a ? direct_next(a) : nullptr;
    if (!b || test->op_type != TK_BTFSX || !is_status_bit(test, 0) || opt_afterSkip(test) || !free_node(test) ||
        !free_node(a) || !free_node(b) || a->op_type != TK_RETLW || b->op_type != TK_RETLW || !reg_compiledReturn(a) ||
        !reg_compiledReturn(b))
        return nullptr;
    const int64_t first = test->n_subop == 0xB000 ? 1 : 0;
    return plain_is(&a->n_op1.o_value, first) && plain_is(&b->n_op1.o_value, 1 - first) ? test : nullptr;
}

// Whether the return r leaves Z telling whether W is 0: the flags come from
// W, or a btfss of such a Z skips a load of a literal other than 0 (a
// value made 1 when it is not 0).
bool return_tells_z(as_node_t *r)
{
    if (r->op_type != TK_RETURN || r->n_subop != 0x12 || !reg_compiledReturn(r) || opt_afterSkip(r))
        return false;
    if (reg_flagsFromW(r))
        return true;
    as_node_t *k = direct_prev(r), *t = k ? direct_prev(k) : nullptr;
    int64_t v = 0;
    return t && k->op_type == TK_MOVLW && opt_plain(&k->n_op1.o_value, &v) && (v & 0xFF) != 0 &&
           t->op_type == TK_BTFSX && t->n_subop == 0xA000 && is_status_bit(t, 2) && !opt_afterSkip(t) &&
           reg_flagsFromW(t);
}

// Whether every return that the compiled function at entry may reach
// leaves Z telling whether W is 0, the carry tails on the way (*tails)
// counted as ones that will: its code, followed through its jumps (a tail
// it shares with another function too), leaves only by such returns.
bool returns_tell_z(as_node_t *entry, std::vector<as_node_t *> *tails)
{
    const as_symbol_t *f = entry ? entry->n_sym : nullptr;
    if (!f || !f->s_fninfo || f->s_labnode != entry)
        return false;
    return walk_ways(entry, 2000, [tails](as_node_t *x, std::vector<as_node_t *> &work) {
        if (opt_isProtected(x) || writes_pcl(x) || !opt_wantsPeep(x->n_psect))
            return WAY_FAIL;
        if (carry_tail(x)) {
            tails->push_back(x);
            return WAY_END;
        }
        switch (x->op_type) {
        case TK_RETLW: case TK_CALLW: case TK_PUSHPOP:
            return WAY_FAIL;
        case TK_RETURN:
            return return_tells_z(x) ? WAY_END : WAY_FAIL;
        case TK_GOTO: case TK_BRA: case TK_BCOND: {
            as_node_t *t = opt_target(x);
            if (!t)
                return WAY_FAIL;
            work.push_back(t);
            return x->op_type == TK_BCOND || opt_afterSkip(x) ? WAY_ON : WAY_END;
        }
        default:
            return WAY_ON;
        }
    });
}

// movlw 0; rlcf WREG,f; return in place of the carry tail at test: the
// same W in as many words, and Z telling it. C is left clear, which a
// compiled caller does not read.
void carry_to_w(as_node_t *test)
{
    as_node_t *one = direct_next(test), *last = direct_next(one);
    const as_operand_t status = test->n_op1;
    set_class(test, TK_MOVLW, 0x0E00);
    test->n_dest = 0;
    test->n_op1 = as_operand_t{};
    test->n_op1.o_kind = AS_OPND_LITERAL;
    test->n_op1.o_value = expr_const(0);
    test->n_op2 = as_operand_t{};
    set_class(one, TK_ROTATE, 0x3400);
    one->n_op1 = status;
    one->n_op2 = as_operand_t{};
    to_access_sfr(one, SFR_WREG);
    one->n_dest = TK_f;
    node_set_comment(one, nullptr);
    set_class(last, TK_RETURN, 0x12);
    last->n_op1 = as_operand_t{};
}

// call f; iorlw 0 with N dead after it, where every return of f leaves Z
// telling whether W, its value, is 0: the iorlw goes. A function that
// returns its carry as 0 or 1 is made to so leave Z when a caller gains.
// Last of all, when no rule changes a callee any more.
void calls_tell_z(const std::vector<as_symbol_t *> &code)
{
    for (as_psectlist_t *pl : as_model.psects)
        psect_drop_refs(pl->pl_psect);
    for (as_psectlist_t *pl : as_model.psects)
        psect_build_refs(pl->pl_psect);
    std::map<const as_node_t *, bool> answers;
    for (as_symbol_t *ps : code) {
        if (!opt_wantsPeep(ps))
            continue;
        for (as_node_t *n = first_of(ps), *next; !node_list_end(n); n = next) {
            next = n->n_next;
            if (n->op_type != TK_LITOP || n->n_subop != 0x0900 || !plain_is(&n->n_op1.o_value, 0) || !free_node(n) ||
                (n->n_flags & AS_NODE_NOASM))
                continue;
            as_node_t *call = direct_prev(n);
            if (!call || (call->op_type != TK_CALL && call->op_type != TK_RCALL) ||
                (call->op_type == TK_CALL && call->n_subop != 0xEC00) || opt_afterSkip(call) || opt_afterSkip(n) ||
                !dead(REG_N, n))
                continue;
            as_node_t *entry = opt_target(call);
            if (!entry)
                continue;
            auto known = answers.find(entry);
            if (known == answers.end()) {
                std::vector<as_node_t *> tails;
                const bool tells = returns_tell_z(entry, &tails);
                if (tells)
                    for (as_node_t *t : tails)
                        carry_to_w(t);
                known = answers.emplace(entry, tells).first;
            }
            if (known->second)
                drop(n);
        }
    }
}

void opt_run(std::vector<as_symbol_t *> code, void (*before_final)(std::vector<as_symbol_t *> &code))
{
    opt_state.enabled = true;
    loopguard_t local = loopguard_create(500000000);
    if (!opt_state.guard)
        opt_state.guard = &local;
    mark_expression_labels();
    find_roots();
    for (as_psectlist_t *pl : as_model.psects) {
        psect_drop_refs(pl->pl_psect);
        enc_size_psect(pl->pl_psect);
    }
    reg_findPrivate(); // the labels hold their psect places now
    for (as_psectlist_t *pl : as_model.psects)
        psect_build_refs(pl->pl_psect);
    for (as_symbol_t *ps : code) {
        psect_drop_refs(ps);
        psect_build_refs(ps);
        opt_psect(ps);
    }
    for (as_psectlist_t *pl : as_model.psects) {
        psect_drop_refs(pl->pl_psect);
        psect_build_refs(pl->pl_psect);
    }
    opt_state.stage_two = true;
    for (bool changed = true; changed && loopguard_step(opt_state.guard);) {
        changed = false;
        // references cross psects: all are rebuilt before any label goes
        for (as_psectlist_t *pl : as_model.psects)
            psect_drop_refs(pl->pl_psect);
        for (as_psectlist_t *pl : as_model.psects)
            psect_build_refs(pl->pl_psect);
        for (as_symbol_t *ps : code)
            changed |= psect_remove_unused_labels(ps) != 0;
        for (as_symbol_t *ps : code)
            changed |= opt_psect(ps);
    }
    if (before_final) {
        before_final(code);
        find_roots(); // the new code brings labels of its own
        reg_findPrivate(); // and may name variables apart from their function
    }
    opt_state.last_pass = true;
    for (as_symbol_t *ps : code)
        opt_psect(ps);
    calls_tell_z(code);
    if (opt_state.guard == &local)
        opt_state.guard = nullptr;
}

void opt_reset()
{
    opt_state = opt_state_t{};
    pp = peep_t{};
    root_labels.clear();
    roots_known = false;
    reg_forgetAll();
    reg_forgetPrivate();
}
