// What the peephole walk knows of the pointer registers: the value last
// loaded into TBLPTRH, and for each FSR the register (or a copy of it) and
// constant its low byte was computed from, the high byte cleared or set by
// an lfsr of an object, with the post-increments since; W as a RAM byte
// plus a constant, and the product as a RAM byte times a literal. A reload
// of a known value goes, or becomes an adjustment of the low byte; so does
// a multiply the product already holds. Facts cross a label only when
// every way in (the fall-through and jumps of this psect) brings them; the
// facts at the jumps come from rounds of the walk until they settle, so
// that loops keep them too.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "asexpr.h"
#include "asnode.h"
#include "asopt.h"
#include "assfr.h"
#include "encode.h"
#include "astokens.h"
#include "regtrack.h"

namespace {

struct fsr_fact_t {
    bool known;
    as_operand_t src; // plain access-bank RAM
    int64_t k;        // added to src, modulo 256
    int d;            // post-increments since the load, the high byte then clear
    // another register holding what src holds (a copy made since the load)
    bool alt_known;
    as_operand_t alt;
    // loaded by "lfsr i,OBJ; addwf FSRiL,f": the high byte is OBJ's, the
    // low byte OBJ's plus src plus k, and no step since (d is 0)
    bool lfsr;
    as_operand_t obj;
    // The high byte was cleared, hd steps ago; it holds on when the low
    // byte is loaded again at no step, and whatever the register loaded from.
    bool hclear;
    int hd;
    // loaded whole by "lfsr i,at", not stepped nor written since
    bool exact;
    as_operand_t at;
};

// TBLPTRL computed from a RAM byte (plus k), and TABLAT holding the byte
// at TBLPTR: a table read since which no part of the pointer, nor TABLAT,
// changed.
struct tbl_fact_t {
    bool tl_known;
    as_operand_t tl_src;
    as_value_t tl_k;
    bool tab_fresh;
};

struct ptr_facts_t {
    bool th_known;
    as_value_t th;
    fsr_fact_t fsr[3];
    tbl_fact_t tbl;
    // W holds plain RAM byte w_src plus w_k, modulo 256
    bool w_known;
    as_operand_t w_src;
    int64_t w_k;
    // PRODH:PRODL hold plain RAM byte prod_src times the literal prod_k
    bool prod_known;
    as_operand_t prod_src;
    int64_t prod_k;
};

ptr_facts_t cur;
// The load a shortened reload still stands for, set after its nodes' facts.
bool pending;
unsigned pending_fsr;
as_operand_t pending_src;
int64_t pending_k;
bool pending_lfsr;
as_operand_t pending_obj;
// An FSR fact of an lfsr load that a step of instruction node ended, and
// the step: a step back by the instruction directly after brings it back.
struct stepped_t {
    const as_node_t *node;
    int step;
    fsr_fact_t fact;
};
stepped_t stepped[3];
// The facts at each jump this walk passed, by node number.
std::unordered_map<uint32_t, ptr_facts_t> at_jump;

constexpr int MAX_STEPS = 8;

int kind_of(const as_operand_t *op)
{
    return reg_isFile(op) ? sfr_kind(op) : 0;
}

const int FSR_L[3] = {SFR_FSR0L, SFR_FSR1L, SFR_FSR2L};
const int FSR_H[3] = {SFR_FSR0H, SFR_FSR1H, SFR_FSR2H};
const int FSR_INDF[3] = {SFR_INDF0, SFR_INDF1, SFR_INDF2};

void forget_all()
{
    cur = ptr_facts_t{};
}

bool same_value(const as_value_t &a, const as_value_t &b)
{
    as_value_t x = a, y = b;
    return expr_equal(&x, &y);
}

// The psect of the small const model whose page v is the high byte of, or
// null: v is "high S" or "high (S+k)" with byte S+k in a psect of the class
// SMALLCONST, which the linker keeps on one page, and which the code
// generator ends with a byte no object takes. So every address in it has
// the same high byte, and so has the address after a read through one of
// its objects.
const as_symbol_t *smallconst_page(const as_value_t &v)
{
    if (v.v_rtype != OBJ_CMPLX_HI || !v.v_left || v.v_right || v.v_offs)
        return nullptr;
    const as_value_t &a = *v.v_left;
    if (a.v_rtype != OBJ_CMPLX_NAME || !a.v_sym || a.v_offs < 0 || (a.v_sym->s_flags & (AS_SYM_UNDEF | AS_SYM_EXTERN)))
        return nullptr;
    const as_node_t *l = a.v_sym->s_labnode;
    const as_symbol_t *ps = l && l->op_type == TK_NAME ? l->n_psect : nullptr;
    const as_symbol_t *cls = ps ? ps->s_psect.p_class : nullptr;
    if (!cls || !cls->s_name || strcmp(cls->s_name, "SMALLCONST") != 0 || !ps->s_psect.p_list)
        return nullptr;
    // the end byte: the psect's last node is data
    const as_node_t *last = ps->s_psect.p_list->pl_end.n_prev;
    while (last && last->op_type && last->op_type != TK_ORG && last->op_type != TK_ALIGN &&
           ((last->n_flags & AS_NODE_NOASM) || enc_node_size(last, ps) == 0))
        last = last->n_prev;
    if (!last || last->op_type != TK_DB)
        return nullptr;
    // the bytes from the label on, up to the first node of unknown size
    int64_t bytes = 0;
    for (const as_node_t *n = l->n_next; n && n->op_type && bytes <= a.v_offs; n = n->n_next) {
        if (n->n_flags & AS_NODE_NOASM)
            continue;
        if (n->op_type == TK_ORG || n->op_type == TK_ALIGN)
            break;
        const int64_t size = enc_node_size(n, ps);
        if (size < 0)
            break;
        bytes += size;
    }
    return a.v_offs < bytes ? ps : nullptr;
}

// Two values of TBLPTRH that are certainly the same.
bool same_page(const as_value_t &a, const as_value_t &b)
{
    if (same_value(a, b))
        return true;
    const as_symbol_t *p = smallconst_page(a);
    return p && p == smallconst_page(b);
}

// Whether FSR fact f is computed from register op (or a copy of it).
bool holds(const fsr_fact_t &f, const as_operand_t *op)
{
    return f.known && (reg_same(&f.src, op) || (f.alt_known && reg_same(&f.alt, op)));
}

// The same load but perhaps from other registers.
bool same_shape(const fsr_fact_t &a, const fsr_fact_t &b)
{
    return a.known && b.known && a.k == b.k && a.d == b.d && a.lfsr == b.lfsr &&
           (!a.lfsr || same_value(a.obj.o_value, b.obj.o_value));
}

bool same_load(const fsr_fact_t &a, const fsr_fact_t &b)
{
    if (!a.known || !b.known)
        return a.known == b.known;
    return same_shape(a, b) && reg_same(&a.src, &b.src) && a.alt_known == b.alt_known &&
           (!a.alt_known || reg_same(&a.alt, &b.alt));
}

// A fresh load of f from src plus k, by lfsr of obj when obj is given; the
// high byte facts stay.
void set_load(fsr_fact_t *f, const as_operand_t &src, int64_t k, const as_operand_t *obj)
{
    f->known = true;
    f->src = src;
    f->k = k & 0xFF;
    f->d = 0;
    f->alt_known = false;
    f->lfsr = obj != nullptr;
    f->obj = obj ? *obj : as_operand_t{};
}

// Whether an lfsr's operand is a name plus an offset, placed in a psect:
// a byte of an object, no SFR.
bool placed_object(const as_operand_t &op)
{
    const as_value_t &a = op.o_value;
    return a.v_rtype == OBJ_CMPLX_NAME && a.v_sym && !a.v_left && !a.v_right && reg_samePsect(&op, &op);
}

// What both of two FSR facts say: the registers both name.
void meet_fsr(fsr_fact_t *into, const fsr_fact_t &other)
{
    into->exact = into->exact && other.exact && same_value(into->at.o_value, other.at.o_value);
    if (!into->known)
        return;
    if (!same_shape(*into, other)) {
        into->known = false;
        return;
    }
    const bool src = holds(other, &into->src);
    const bool alt = into->alt_known && holds(other, &into->alt);
    if (!src && alt)
        into->src = into->alt;
    into->known = src || alt;
    into->alt_known = src && alt;
}

bool same_fsr(const fsr_fact_t &a, const fsr_fact_t &b)
{
    return same_load(a, b) && a.hclear == b.hclear && (!a.hclear || a.hd == b.hd) && a.exact == b.exact &&
           (!a.exact || same_value(a.at.o_value, b.at.o_value));
}

bool same_tl(const tbl_fact_t &a, const tbl_fact_t &b)
{
    return a.tl_known == b.tl_known &&
           (!a.tl_known || (same_value(a.tl_k, b.tl_k) && reg_same(&a.tl_src, &b.tl_src)));
}

// What a write of register w does to the table facts. An SFR outside the
// table may start a write of program memory.
void table_written(tbl_fact_t *t, const as_operand_t *w)
{
    const int k = sfr_kind(w);
    if (k == SFR_TBLPTRL || (t->tl_known && !reg_apart(w, &t->tl_src)))
        t->tl_known = false;
    if (k == SFR_TBLPTRL || k == SFR_TBLPTRH || k == SFR_TBLPTRU || k == SFR_TABLAT || k < 0 || (k == 0 && sfr_isSfr(w)))
        t->tab_fresh = false;
}

// Whether both know W as the same byte plus the same constant.
bool same_w(const ptr_facts_t &a, const ptr_facts_t &b)
{
    return a.w_known && b.w_known && a.w_k == b.w_k && reg_same(&a.w_src, &b.w_src);
}

// Whether both know the product as the same byte times the same literal.
bool same_prod(const ptr_facts_t &a, const ptr_facts_t &b)
{
    return a.prod_known && b.prod_known && a.prod_k == b.prod_k && reg_same(&a.prod_src, &b.prod_src);
}

// What both of two sets of facts say.
void meet(ptr_facts_t *into, const ptr_facts_t &other)
{
    if (into->th_known && !(other.th_known && same_page(into->th, other.th)))
        into->th_known = false;
    for (unsigned i = 0; i < 3; i++)
        meet_fsr(&into->fsr[i], other.fsr[i]);
    if (into->w_known && !same_w(*into, other))
        into->w_known = false;
    if (into->prod_known && !same_prod(*into, other))
        into->prod_known = false;
    for (unsigned i = 0; i < 3; i++)
        if (into->fsr[i].hclear && !(other.fsr[i].hclear && other.fsr[i].hd == into->fsr[i].hd))
            into->fsr[i].hclear = false;
    if (into->tbl.tl_known && !same_tl(into->tbl, other.tbl))
        into->tbl.tl_known = false;
    into->tbl.tab_fresh = into->tbl.tab_fresh && other.tbl.tab_fresh;
}

// The file register an instruction writes, or null; *unknown when its
// effects are not modelled here.
const as_operand_t *written(const as_node_t *n, bool *unknown)
{
    *unknown = false;
    switch (n->op_type) {
    case TK_BITOP: case TK_MOVWF:
        return &n->n_op1;
    case TK_CLRF: case TK_MOVF: case TK_SWAPF: case TK_ROTATE: case TK_SKIPF: case TK_SUBWF: case TK_LOGWF:
    case TK_INCDEC: case TK_ADDWF:
        return n->n_dest == TK_w ? nullptr : &n->n_op1;
    case TK_MOVFF: case TK_MOVFFL:
        return &n->n_op2;
    case TK_BTFSX: case TK_CPFS: case TK_MOVLW: case TK_LITOP: case TK_MOVLB: case TK_GOTO: case TK_BRA:
    case TK_BCOND: case TK_RETURN: case TK_RETLW: case TK_MULWF: case TK_TBL: case TK_TBLX: case TK_NOOPND:
        return nullptr;
    default:
        *unknown = true;
        return nullptr;
    }
}

// The same, with *unknown also set when an operand may name an SFR
// through the bank: such an access may move a pointer.
const as_operand_t *written_or_banked(const as_node_t *n, bool *unknown)
{
    const as_operand_t *w = written(n, unknown);
    for (const as_operand_t *op : {&n->n_op1, &n->n_op2})
        *unknown |= reg_isFile(op) && !sfr_isSfr(op) && reg_mayBeSfr(op);
    return w;
}

// The step an operand moves FSR i by when the instruction reads or writes it.
int step_of(const as_operand_t *op, unsigned i)
{
    if (!reg_isFile(op) || sfr_fsrIndex(op) != static_cast<int>(i + 1))
        return 0;
    if (sfr_isPostinc(op) || sfr_isPreinc(op))
        return 1;
    return sfr_isPostdec(op) ? -1 : 0;
}

// A register the low byte of an FSR may be computed from: RAM through the
// access bank, or a movff's full address.
bool plain_source(const as_operand_t *op, bool full_address)
{
    return reg_isFile(op) && !(op->o_flags & AS_OPND_INDEXED) && !opt_opIndirect(op) && !reg_mayBeSfr(op) &&
           !sfr_isSfr(op) && (full_address ? op->o_access == 0 : reg_isAccess(nullptr, op));
}

// Whether an indirect operand certainly reaches RAM below 108h: its FSR
// was loaded with a byte and a clear high byte and has not stepped below
// that since (the facts already count the operand's own step).
bool to_ram(const as_operand_t *op)
{
    const int fsr = sfr_fsrIndex(op);
    if (fsr < 1 || fsr > 3 || sfr_isPlusw(op))
        return false;
    const fsr_fact_t &f = cur.fsr[fsr - 1];
    const int own = sfr_isPostinc(op) ? 1 : sfr_isPostdec(op) ? -1 : 0;
    return f.hclear && f.hd - own >= 0;
}

as_node_t *next_of(as_node_t *n)
{
    as_node_t *x = n->n_next;
    while (x && x->op_type && ((x->n_flags & AS_NODE_NOASM) || x->op_type == TK_LINE || x->op_type == TK_CALLSTACK))
        x = x->n_next;
    return x && x->op_type && opt_isInstruction(x) && !opt_isProtected(x) ? x : nullptr;
}

as_node_t *prev_of(as_node_t *n)
{
    as_node_t *x = n->n_prev;
    while (x && x->op_type && ((x->n_flags & AS_NODE_NOASM) || x->op_type == TK_LINE || x->op_type == TK_CALLSTACK))
        x = x->n_prev;
    return x && x->op_type && opt_isInstruction(x) && !opt_isProtected(x) ? x : nullptr;
}

bool is_clrf(const as_node_t *n, int kind)
{
    return n && n->op_type == TK_CLRF && n->n_subop == 0x6A00 && kind_of(&n->n_op1) == kind &&
           !opt_isVolatile(n);
}

// An FSR load from its first node: "movlw K; addwf S,w; movwf FSRnL;
// clrf FSRnH", or "movf S,w; movwf FSRnL; clrf FSRnH" (also with incf or
// decf S,w), or "movff S,FSRnL; clrf FSRnH". The nodes in order, the last
// the clrf.
struct load_t {
    unsigned fsr;
    as_operand_t src;
    int64_t k;
    as_node_t *node[4];
    unsigned count;
    bool sets_w; // leaves S+K in W
};

bool load_at(as_node_t *n, load_t *ld)
{
    as_node_t *a = n, *b = next_of(n);
    ld->k = 0;
    ld->count = 0;
    if (a->op_type == TK_MOVLW && b && b->op_type == TK_ADDWF && b->n_subop == 0x2400 && b->n_dest == TK_w) {
        int64_t k;
        if (!opt_plain(&a->n_op1.o_value, &k))
            return false;
        ld->k = k & 0xFF;
        ld->src = b->n_op1;
        ld->node[ld->count++] = a;
        a = b;
        b = next_of(b);
    }
    if (a->op_type == TK_MOVFF) {
        if (ld->count || opt_isVolatile(a))
            return false;
        const int k = kind_of(&a->n_op2);
        unsigned i = 0;
        while (i < 3 && FSR_L[i] != k)
            i++;
        if (i == 3 || !is_clrf(b, FSR_H[i]))
            return false;
        ld->fsr = i;
        ld->src = a->n_op1;
        ld->node[0] = a;
        ld->node[1] = b;
        ld->count = 2;
        ld->sets_w = false;
        return plain_source(&ld->src, true);
    }
    if (!ld->count) {
        // movf S,w, or incf or decf S,w
        const bool step = a->op_type == TK_INCDEC && (a->n_subop == 0x2800 || a->n_subop == 0x0400);
        if ((a->op_type != TK_MOVF && !step) || a->n_dest != TK_w)
            return false;
        ld->src = a->n_op1;
        ld->k = !step ? 0 : a->n_subop == 0x2800 ? 1 : 0xFF;
    }
    if (opt_isVolatile(a) || !b || b->op_type != TK_MOVWF || opt_isVolatile(b))
        return false;
    ld->node[ld->count++] = a;
    const int k = kind_of(&b->n_op1);
    unsigned i = 0;
    while (i < 3 && FSR_L[i] != k)
        i++;
    as_node_t *c = next_of(b);
    if (i == 3 || !is_clrf(c, FSR_H[i]))
        return false;
    ld->fsr = i;
    ld->node[ld->count++] = b;
    ld->node[ld->count++] = c;
    ld->sets_w = true;
    return plain_source(&ld->src, false);
}

// The load that ends at the clrf n, found from its end.
bool load_ending(as_node_t *n, load_t *ld)
{
    as_node_t *p = n;
    for (unsigned back = 0; back < 3 && (p = prev_of(p)); back++)
        if (load_at(p, ld) && ld->node[ld->count - 1] == n)
            return !opt_afterSkip(p);
    return false;
}

// Whether the flags a shortened reload leaves differently are dead after
// its last node. The reload leaves Z set by its clrf, and the flags of its
// add or load before; the step leaves Z set too when it keeps the clrf.
bool flags_dead(const load_t &ld, unsigned adjust, bool clear_high)
{
    const as_node_t *first = ld.node[0], *last = ld.node[ld.count - 1];
    // what the reload's add or load wrote besides its clrf
    const bool all = first->op_type == TK_MOVLW || first->op_type == TK_INCDEC;
    const bool zn = all || first->op_type == TK_MOVF;
    for (unsigned r : {REG_C, REG_DC, REG_OV, REG_N, REG_Z}) {
        bool differs;
        if (r == REG_Z)
            differs = !clear_high;
        else if (r == REG_N)
            differs = zn || adjust;
        else
            differs = all || adjust;
        if (differs && reg_liveAfter(r, last))
            return false;
    }
    return true;
}

void to_literal(as_node_t *n, int64_t k)
{
    n->op_type = TK_MOVLW;
    n->n_subop = 0x0E00;
    n->n_dest = 0;
    n->n_access = 0;
    n->n_op1 = as_operand_t{};
    n->n_op1.o_kind = AS_OPND_LITERAL;
    n->n_op1.o_value = expr_const(k);
    n->n_op2 = as_operand_t{};
}

void to_file_op(as_node_t *n, uint32_t type, uint16_t subop, const as_operand_t &reg, uint16_t access)
{
    n->op_type = type;
    n->n_subop = subop;
    n->n_dest = TK_f;
    n->n_access = access;
    n->n_op1 = reg;
    n->n_op1.o_access = access;
    n->n_op2 = as_operand_t{};
}

// What the rewritten load ld stands for, for ptr_settle to record.
void settle_later(const load_t &ld)
{
    pending = true;
    pending_fsr = ld.fsr;
    pending_src = ld.src;
    pending_k = ld.k;
    pending_lfsr = false;
}

// The clrf of the high byte of an FSR load at n dropped, that byte being
// clear already.
bool drop_high_clear(const load_t &ld, as_node_t **first, as_node_t **after)
{
    const fsr_fact_t &f = cur.fsr[ld.fsr];
    as_node_t *last = ld.node[ld.count - 1];
    if (!f.hclear || f.hd != 0 || reg_liveAfter(REG_Z, last))
        return false;
    *first = ld.node[0];
    *after = last->n_next;
    opt_delete(last);
    settle_later(ld);
    return true;
}

// The FSR reload at n replaced by a step of its low byte from what the
// register holds. *first is the first node left of it, *after the node
// after it.
bool shorten_load(as_node_t *n, as_node_t **first, as_node_t **after)
{
    load_t ld;
    if (!load_at(n, &ld) || opt_afterSkip(n))
        return false;
    const fsr_fact_t &f = cur.fsr[ld.fsr];
    if (!holds(f, &ld.src) || f.lfsr)
        return drop_high_clear(ld, first, after);
    const int64_t delta = (ld.k - f.k - f.d) & 0xFF;
    const bool clear_high = f.d != 0;
    const unsigned adjust = delta == 0 ? 0 : (delta == 1 || delta == 0xFF) ? 1 : 2;
    const unsigned count = adjust + (clear_high ? 1 : 0);
    const unsigned old_bytes = ld.count == 2 ? 6 : 2 * ld.count;
    as_node_t *last = ld.node[ld.count - 1];
    if (count > ld.count || 2 * count >= old_bytes || ((ld.sets_w || adjust == 2) && reg_liveAfter(REG_W, last)) ||
        !flags_dead(ld, adjust, clear_high))
        return drop_high_clear(ld, first, after);
    // the store to the low byte names the register for the step; the clrf
    // of the high byte stays last when it is needed
    const as_node_t *store = ld.node[ld.count - 2];
    const as_operand_t low = store->op_type == TK_MOVFF ? store->n_op2 : store->n_op1;
    *after = last->n_next;
    as_node_t *use[3];
    unsigned used = 0;
    if (adjust == 2) {
        to_literal(ld.node[0], delta);
        to_file_op(ld.node[1], TK_ADDWF, 0x2400, low, TK_c);
        use[used++] = ld.node[0];
        use[used++] = ld.node[1];
    } else if (adjust == 1) {
        to_file_op(ld.node[0], TK_INCDEC, delta == 1 ? 0x2800 : 0x0400, low, TK_c);
        use[used++] = ld.node[0];
    }
    if (clear_high)
        use[used++] = last;
    for (unsigned i = 0; i < ld.count; i++) {
        bool keep = false;
        for (unsigned j = 0; j < used; j++)
            keep |= use[j] == ld.node[i];
        if (!keep)
            opt_delete(ld.node[i]);
    }
    *first = used ? use[0] : nullptr;
    settle_later(ld);
    return true;
}

// The FSR a movff of plain RAM into its low byte loads, its high byte
// clear at no step: such a load without its clrf, which a reload before
// dropped. -1 when n is none.
int bare_load(const as_node_t *n)
{
    if (n->op_type != TK_MOVFF || opt_isVolatile(n) || !plain_source(&n->n_op1, true))
        return -1;
    const int k = kind_of(&n->n_op2);
    for (unsigned i = 0; i < 3; i++)
        if (k == FSR_L[i])
            return cur.fsr[i].hclear && cur.fsr[i].hd == 0 ? static_cast<int>(i) : -1;
    return -1;
}

// Such a bare load of what the low byte already holds goes; one a step
// away becomes the step, while the flags it writes are dead.
bool bare_reload(as_node_t *n, as_node_t **first, as_node_t **after)
{
    const int i = bare_load(n);
    if (i < 0 || opt_afterSkip(n))
        return false;
    const fsr_fact_t &f = cur.fsr[i];
    if (!holds(f, &n->n_op1) || f.lfsr)
        return false;
    const int64_t delta = (-f.k - f.d) & 0xFF;
    if (delta != 0 && delta != 1 && delta != 0xFF)
        return false;
    if (delta != 0)
        for (unsigned r : {REG_C, REG_DC, REG_OV, REG_N, REG_Z})
            if (reg_liveAfter(r, n))
                return false;
    load_t ld{};
    ld.fsr = static_cast<unsigned>(i);
    ld.src = n->n_op1;
    ld.k = 0;
    *after = n->n_next;
    if (delta == 0) {
        *first = nullptr;
        opt_delete(n);
    } else {
        const as_operand_t low = n->n_op2;
        to_file_op(n, TK_INCDEC, delta == 1 ? 0x2800 : 0x0400, low, TK_c);
        *first = n;
    }
    settle_later(ld);
    return true;
}

// A load of FSR i computed afresh in W: from an instruction that reads no
// W or carry it has not set, through W operations on plain registers (and
// stores to temporaries), to "movwf FSRiL; clrf FSRiH" or "lfsr i,S;
// addwf FSRiL,f".
constexpr unsigned MAX_WINDOW = 12;
struct window_t {
    unsigned fsr;
    as_node_t *node[MAX_WINDOW];
    unsigned count;
    // what two loads must have alike: the nodes but the carry clears and
    // the branches
    const as_node_t *cmp[MAX_WINDOW];
    unsigned cmp_count;
    bool high_clear; // the high byte cleared last, not loaded by lfsr
    bool product;    // a multiply in it sets PRODH:PRODL
    std::vector<as_operand_t> regs;  // the RAM it reads or writes
    std::vector<as_operand_t> fresh; // temporaries it stores before reading
};

bool among(const std::vector<as_operand_t> &v, const as_operand_t *op)
{
    for (const as_operand_t &x : v)
        if (reg_same(&x, op))
            return true;
    return false;
}

bool window_read(const as_operand_t *op, bool product)
{
    if (!reg_isFile(op) || opt_opIndirect(op) || (op->o_flags & AS_OPND_INDEXED))
        return false;
    const int k = kind_of(op);
    if (k == SFR_PRODL || k == SFR_PRODH)
        return product;
    return !sfr_isSfr(op) && !reg_mayBeSfr(op);
}

// A carry is read only where it is known clear: from carry_in, or from a
// clear in the load. A load that stays in place may branch out on the way.
bool window_at(as_node_t *n, window_t *w, bool carry_in, bool branches)
{
    w->count = 0;
    w->cmp_count = 0;
    w->product = false;
    w->regs.clear();
    w->fresh.clear();
    bool w_set = false, c_zero = carry_in;
    int lfsr = -1;
    // FSR i's low byte stored, a column to add to it still to come (a row
    // of a 2-D table, then "addwf FSRiL,f; clrf FSRiH")
    int low = -1;
    for (as_node_t *x = n; x; x = next_of(x)) {
        if (w->count == MAX_WINDOW || opt_isVolatile(x) || opt_isSkip(x))
            return false;
        if (branches && x->op_type == TK_BCOND && lfsr < 0)
            continue;
        w->node[w->count++] = x;
        if (!(x->op_type == TK_BITOP && x->n_subop == 0x9000))
            w->cmp[w->cmp_count++] = x;
        const as_operand_t *op = &x->n_op1;
        const uint16_t sub = x->n_subop;
        const int k = kind_of(op);
        if (low >= 0 && x->op_type == TK_ADDWF && x->n_dest == TK_f) {
            as_node_t *c = next_of(x);
            if (sub != 0x2400 || k != FSR_L[low] || (op->o_flags & AS_OPND_INDEXED) || !w_set ||
                !is_clrf(c, FSR_H[low]) || w->count == MAX_WINDOW)
                return false;
            w->node[w->count++] = c;
            w->cmp[w->cmp_count++] = c;
            w->fsr = static_cast<unsigned>(low);
            w->high_clear = true;
            return true;
        }
        if (lfsr >= 0) {
            // the index added to the object's address ends the load
            w->fsr = static_cast<unsigned>(lfsr);
            w->high_clear = false;
            return x->op_type == TK_ADDWF && sub == 0x2400 && x->n_dest == TK_f && k == FSR_L[lfsr] && w_set;
        }
        switch (x->op_type) {
        case TK_MOVLW:
            w_set = true;
            continue;
        case TK_MOVF: case TK_INCDEC: case TK_SWAPF: case TK_ROTATE: case TK_ADDWF: case TK_SUBWF: {
            if (x->op_type == TK_INCDEC && sub != 0x2800 && sub != 0x0400)
                return false;
            // of the subtractions only subwf (f - W), which reads no carry
            if (x->op_type == TK_SUBWF && sub != 0x5C00)
                return false;
            const bool rotate_c = x->op_type == TK_ROTATE && (sub == 0x3400 || sub == 0x3000);
            const bool add = x->op_type == TK_ADDWF || x->op_type == TK_SUBWF;
            // W itself, once the load has set it, is no register the load
            // depends on (doubling in W)
            const bool own_w = w_set && reg_isFile(op) && k == SFR_WREG && !(op->o_flags & AS_OPND_INDEXED);
            if (x->n_dest != TK_w || (add && !w_set) || (add && sub == 0x2000 && !c_zero) ||
                (rotate_c && !c_zero) || (!own_w && !window_read(op, w->product)))
                return false;
            if (add && sub != 0x2400 && sub != 0x2000 && sub != 0x5C00)
                return false;
            if (!own_w)
                w->regs.push_back(*op);
            w_set = true;
            c_zero = c_zero && !add && !rotate_c && x->op_type != TK_INCDEC;
            continue;
        }
        case TK_BITOP: {
            int64_t bit;
            if (!reg_isFile(op) || !sfr_isStatus(op) || !opt_plain(&x->n_op2.o_value, &bit) || bit != 0 ||
                sub != 0x9000)
                return false;
            c_zero = true;
            continue;
        }
        case TK_LITOP:
            if (!w_set || (sub != 0x0F00 && sub != 0x0800 && sub != 0x0B00 && sub != 0x0900 && sub != 0x0A00 &&
                           sub != 0x0D00))
                return false;
            w->product = w->product || sub == 0x0D00;
            c_zero = c_zero && sub != 0x0F00 && sub != 0x0800;
            continue;
        case TK_MOVWF:
            if (!w_set || low >= 0)
                return false;
            for (unsigned i = 0; i < 3; i++)
                if (k == FSR_L[i]) {
                    as_node_t *c = next_of(x);
                    if (c && !is_clrf(c, FSR_H[i]) && !(op->o_flags & AS_OPND_INDEXED)) {
                        low = static_cast<int>(i);
                        break;
                    }
                    if (!is_clrf(c, FSR_H[i]) || w->count == MAX_WINDOW)
                        return false;
                    w->node[w->count++] = c;
                    w->cmp[w->cmp_count++] = c;
                    w->fsr = i;
                    w->high_clear = true;
                    return true;
                }
            if (low >= 0)
                continue;
            if (!reg_isTemp(op) || !window_read(op, false))
                return false;
            if (!among(w->regs, op))
                w->fresh.push_back(*op);
            w->regs.push_back(*op);
            continue;
        case TK_LFSR: {
            int64_t f;
            if (!w_set || !opt_plain(&x->n_op1.o_value, &f) || f < 0 || f > 2)
                return false;
            lfsr = static_cast<int>(f);
            continue;
        }
        default:
            return false;
        }
    }
    return false;
}

// Two nodes of loads a and b alike but for a temporary each stores before
// reading it, one for one.
bool same_but_temporary(const window_t &a, const window_t &b, const as_node_t *x, const as_node_t *y,
                        std::vector<std::pair<as_operand_t, as_operand_t>> *renamed)
{
    if (x->op_type != y->op_type || x->n_subop != y->n_subop || x->n_dest != y->n_dest ||
        x->n_access != y->n_access || x->n_op2.o_kind || y->n_op2.o_kind)
        return false;
    const as_operand_t *t1 = &x->n_op1, *t2 = &y->n_op1;
    if (!reg_isTemp(t1) || !reg_isTemp(t2) || !among(a.fresh, t1) || !among(b.fresh, t2))
        return false;
    for (const auto &[r1, r2] : *renamed)
        if (reg_same(&r1, t1) || reg_same(&r2, t2))
            return reg_same(&r1, t1) && reg_same(&r2, t2);
    renamed->push_back({*t1, *t2});
    return true;
}

// The position among the compared nodes of a constant added last before
// the store (or lfsr), with the constant, or -1.
int trailing_add(const window_t &w, int64_t *k)
{
    if (w.cmp_count < 3)
        return -1;
    const unsigned at = w.cmp_count - 3;
    const as_node_t *x = w.cmp[at];
    int64_t v;
    if (x->op_type != TK_LITOP || x->n_subop != 0x0F00 || !opt_plain(&x->n_op1.o_value, &v))
        return -1;
    *k = v;
    return static_cast<int>(at);
}

// Two nodes of loads alike but for the FSR each loads, j in x and i in y.
bool same_but_fsr(const as_node_t *x, const as_node_t *y, unsigned j, unsigned i)
{
    // an lfsr's code holds its FSR too
    const uint16_t fsr_bits = x->op_type == TK_LFSR ? 0x30 : 0;
    if (j == i || x->op_type != y->op_type || (x->n_subop & ~fsr_bits) != (y->n_subop & ~fsr_bits) ||
        x->n_dest != y->n_dest || x->n_access != y->n_access)
        return false;
    if (x->op_type == TK_LFSR) {
        int64_t a, b;
        return opt_plain(&x->n_op1.o_value, &a) && opt_plain(&y->n_op1.o_value, &b) && a == j && b == i &&
               x->n_op2.o_kind && y->n_op2.o_kind && opt_operandsEqual(&x->n_op2, &y->n_op2, false);
    }
    const as_operand_t *a = &x->n_op1, *b = &y->n_op1;
    if (x->n_op2.o_kind || y->n_op2.o_kind || ((a->o_flags | b->o_flags) & AS_OPND_INDEXED))
        return false;
    const int ka = kind_of(a), kb = kind_of(b);
    return (ka == FSR_L[j] && kb == FSR_L[i]) || (ka == FSR_H[j] && kb == FSR_H[i]);
}

// The object a load points its FSR into: the lfsr's, or the address a
// "movwf FSRnL" load adds last (but for a constant) before its store, as
// in "addlw low OBJ; movwf FSRnL"; null when it names none.
const as_operand_t *window_object(const window_t &w)
{
    if (!w.high_clear)
        return &w.node[w.count - 2]->n_op2;
    const as_operand_t *named = nullptr;
    for (unsigned j = 0; j < w.count; j++) {
        const as_node_t *x = w.node[j];
        if ((x->op_type != TK_LITOP && x->op_type != TK_MOVLW) || opt_plain(&x->n_op1.o_value))
            continue;
        if (named || x->op_type != TK_LITOP || x->n_subop != 0x0F00 || j + 1 >= w.count)
            return nullptr;
        const as_node_t *y = w.node[j + 1];
        int64_t k;
        if (y->op_type == TK_LITOP && y->n_subop == 0x0F00 && opt_plain(&y->n_op1.o_value, &k) && j + 2 < w.count)
            y = w.node[j + 2];
        if (y->op_type != TK_MOVWF || kind_of(&y->n_op1) != FSR_L[w.fsr])
            return nullptr;
        named = &x->n_op1;
    }
    return named;
}

// The object FSR i points into at n: its last load in the block, FSR i
// only stepped through its indirect registers since; null when unknown.
const as_operand_t *fsr_object_at(as_node_t *n, unsigned i)
{
    as_node_t *p = n;
    for (unsigned back = 0; back < 40 && (p = prev_of(p)); back++) {
        window_t w;
        if (window_at(p, &w, false, false) && w.fsr == i && !opt_afterSkip(p)) {
            for (as_node_t *x = w.node[w.count - 1]->n_next; x != n; x = x->n_next) {
                if (!x || x->op_type == TK_NAME)
                    return nullptr;
                if (x->op_type == 0 || (x->n_flags & AS_NODE_NOASM) || !opt_isInstruction(x))
                    continue;
                int64_t f;
                if (x->op_type == TK_CALL || x->op_type == TK_RCALL || x->op_type == TK_CALLW ||
                    (x->op_type == TK_LFSR && (!opt_plain(&x->n_op1.o_value, &f) || f == i)))
                    return nullptr;
                bool unknown;
                const as_operand_t *wr = written_or_banked(x, &unknown);
                const int k = wr ? kind_of(wr) : 0;
                if (unknown || (wr && (wr->o_flags & AS_OPND_INDEXED)) || k == FSR_L[i] || k == FSR_H[i])
                    return nullptr;
            }
            return window_object(w);
        }
    }
    return nullptr;
}

// A load of FSR i alike to the load of FSR t before it, FSR t back where
// that load left it (not when moved): FSR t's low byte copied, and its high
// byte after an lfsr, the clear of a cleared one kept. W and the flags are
// dead after the load.
bool copied_load(const window_t &again, const window_t &before, bool moved, as_node_t **first, as_node_t **after)
{
    const bool lfsr = !again.high_clear;
    const unsigned t = before.fsr, i = again.fsr;
    // a movff is 4 bytes, a clrf 2; every node of the load 2 but the lfsr 4
    if (moved || lfsr != !before.high_clear || (lfsr ? 8u : 6u) >= 2 * again.count + (lfsr ? 2 : 0) ||
        !sfr_kindAddr(FSR_L[t]) || !sfr_kindAddr(FSR_H[t]) || !sfr_kindAddr(FSR_L[i]) || !sfr_kindAddr(FSR_H[i]))
        return false;
    as_node_t *last = again.node[again.count - 1];
    const auto to_copy = [](as_node_t *x, int from, int to) {
        x->op_type = TK_MOVFF;
        x->n_subop = 0xC000;
        x->n_dest = 0;
        x->n_access = 0;
        for (as_operand_t *op : {&x->n_op1, &x->n_op2}) {
            *op = as_operand_t{};
            op->o_kind = AS_OPND_FILE;
        }
        x->n_op1.o_value = expr_const(static_cast<int64_t>(sfr_kindAddr(from)));
        x->n_op2.o_value = expr_const(static_cast<int64_t>(sfr_kindAddr(to)));
    };
    to_copy(again.node[0], FSR_L[t], FSR_L[i]);
    unsigned keep = 1;
    if (lfsr)
        to_copy(again.node[keep++], FSR_H[t], FSR_H[i]);
    for (unsigned j = keep; j + (lfsr ? 0 : 1) < again.count; j++)
        opt_delete(again.node[j]);
    *first = again.node[0];
    *after = last->n_next;
    return true;
}

// A load of FSR i repeated with nothing between that changes what it reads
// or writes, FSR i only stepped through its indirect registers: the load
// goes, or becomes a step back and the clear of the high byte. W and the
// flags it sets must be dead after it; its temporaries still hold what the
// first load left. A load of another FSR alike, that FSR back where its
// load left it, becomes a copy of its low byte (and its high byte after an
// lfsr).
bool repeated_load(as_node_t *n, as_node_t **first, as_node_t **after)
{
    window_t again;
    if (opt_afterSkip(n) || !window_at(n, &again, opt_carryClear(), false))
        return false;
    as_node_t *last = again.node[again.count - 1];
    // the first load, within a few instructions in the same block
    window_t before;
    std::vector<std::pair<as_operand_t, as_operand_t>> renamed;
    as_node_t *p = n;
    bool found = false;
    int64_t k_again = 0, k_before = 0;
    const int add_again = trailing_add(again, &k_again);
    // first a load of the same FSR, then one of another
    for (unsigned pass = 0; pass < 2 && !found; pass++) {
        p = n;
        for (unsigned back = 0; back < 40 && (p = prev_of(p)) && !found; back++) {
            if (!window_at(p, &before, false, true) || opt_afterSkip(p) || (before.fsr == again.fsr) != (pass == 0))
                continue;
            k_before = 0;
            const int add_before = trailing_add(before, &k_before);
            const unsigned count = again.cmp_count - (add_again >= 0);
            if (before.cmp_count - (add_before >= 0) != count)
                continue;
            found = true;
            renamed.clear();
            for (unsigned j = 0, a = 0, b = 0; j < count && found; j++, a++, b++) {
                a += static_cast<int>(a) == add_again;
                b += static_cast<int>(b) == add_before;
                found = before.cmp[b] != again.cmp[a] &&
                        (opt_sameInstruction(before.cmp[b], again.cmp[a]) ||
                         same_but_fsr(before.cmp[b], again.cmp[a], before.fsr, again.fsr) ||
                         same_but_temporary(before, again, before.cmp[b], again.cmp[a], &renamed));
            }
        }
    }
    if (!found)
        return false;
    // the second load's own temporaries keep what they held
    for (const auto &[t1, t2] : renamed)
        if (reg_tempLiveAfter(&t2, last))
            return false;
    // i: the FSR loaded again; t: the one the first load set, followed
    // from there (another FSR when the load becomes a copy of it)
    const unsigned i = again.fsr, t = before.fsr;
    const bool copy = t != i;
    // d: steps through the indirect registers; moved: what a reload
    // shortened before moved the low byte by alone, no carry out of it
    // (since the high byte was last set again to the object's page: dh,
    // stepped, adjusted)
    int d = 0, dh = 0;
    int64_t moved = 0;
    bool stepped = false, adjusted = false, high_set = false;
    // the positions accessed through FSR i since then and since the low
    // byte was last moved alone, from dh_lo to dh_hi: all in the object,
    // which lies in one page (the load adds to the low byte alone), and so
    // is any position between
    bool accessed = false;
    int dh_lo = 0, dh_hi = 0;
    // the object each FSR was last loaded with by lfsr, an index added to
    // the low byte since: a write through it stays in that object
    const as_operand_t *object[3] = {};
    as_value_t page_before{};
    if (!before.high_clear) {
        object[t] = &before.node[before.count - 2]->n_op2;
        expr_copy(&page_before, &object[t]->o_value);
        expr_unary(EXPR_HIGH, &page_before);
    }
    // FSR i, loaded anew, may still be written through on the way
    if (copy)
        object[i] = fsr_object_at(before.node[0], i);
    bool skipped = false;
    as_node_t *prev = nullptr;
    for (as_node_t *x = before.node[before.count - 1]->n_next; x != n; x = x->n_next) {
        if (!x || (x->op_type == TK_NAME))
            return false;
        if (x->op_type == 0 || (x->n_flags & AS_NODE_NOASM) || !opt_isInstruction(x))
            continue;
        as_node_t *last_one = prev;
        prev = x;
        if (x->n_dest == TK_f && kind_of(&x->n_op1) == FSR_L[t] && !(x->n_op1.o_flags & AS_OPND_INDEXED)) {
            int64_t by = 0;
            if (x->op_type == TK_INCDEC && (x->n_subop == 0x2800 || x->n_subop == 0x0400))
                by = x->n_subop == 0x2800 ? 1 : -1;
            else if (x->op_type == TK_ADDWF && x->n_subop == 0x2400 && last_one && last_one->op_type == TK_MOVLW &&
                     !opt_afterSkip(last_one) && opt_plain(&last_one->n_op1.o_value, &by))
                ;
            else
                return false;
            if (skipped)
                return false;
            moved += by;
            adjusted = true;
            accessed = false;
            skipped = false;
            continue;
        }
        if (x->op_type == TK_MOVWF && kind_of(&x->n_op1) == FSR_H[t] && !(x->n_op1.o_flags & AS_OPND_INDEXED) &&
            !before.high_clear && !skipped && last_one && last_one->op_type == TK_MOVLW && !opt_afterSkip(last_one)) {
            as_value_t v = last_one->n_op1.o_value;
            if (!expr_equal(&v, &page_before))
                return false;
            dh = 0;
            stepped = adjusted = accessed = false;
            high_set = true;
            continue;
        }
        switch (x->op_type) {
        case TK_CALL: case TK_RCALL: case TK_CALLW: case TK_MOVLB: case TK_MULWF:
            return false;
        case TK_LFSR: {
            // another FSR loaded whole: nothing the load reads
            int64_t f;
            if (!opt_plain(&x->n_op1.o_value, &f) || f < 0 || f > 2 || static_cast<unsigned>(f) == t)
                return false;
            object[f] = skipped ? nullptr : &x->n_op2;
            skipped = false;
            continue;
        }
        case TK_LITOP:
            if (x->n_subop == 0x0D00)
                return false;
            break;
        default:
            break;
        }
        bool unknown;
        const as_operand_t *wr = written_or_banked(x, &unknown);
        if (unknown)
            return false;
        const int step = step_of(&x->n_op1, t) + step_of(&x->n_op2, t);
        if (step && skipped)
            return false;
        int at = dh;
        for (const as_operand_t *op : {&x->n_op1, &x->n_op2}) {
            if (!reg_isFile(op) || sfr_fsrIndex(op) != static_cast<int>(t + 1) || sfr_isPlusw(op) ||
                (op->o_flags & AS_OPND_INDEXED))
                continue;
            const int pos = at + (sfr_isPreinc(op) ? 1 : 0);
            if (!skipped) {
                dh_lo = accessed ? std::min(dh_lo, pos) : pos;
                dh_hi = accessed ? std::max(dh_hi, pos) : pos;
                accessed = true;
            }
            at += step_of(op, t);
        }
        d += step;
        dh += step;
        stepped = stepped || step;
        if (wr && reg_isFile(wr)) {
            const int k = kind_of(wr);
            for (unsigned j = 0; j < 3; j++)
                if (j != t && (k == FSR_H[j] || (k == FSR_L[j] && !(x->op_type == TK_ADDWF && x->n_subop == 0x2400))))
                    object[j] = nullptr;
            // a write through an FSR into its object, in a psect of its own
            const int through = sfr_fsrIndex(wr) - 1;
            const as_operand_t *in = through >= 0 && through < 3 && !sfr_isPlusw(wr) &&
                                             !(wr->o_flags & AS_OPND_INDEXED) ? object[through] : nullptr;
            // (an object placed apart from some RAM is in RAM, no SFR)
            const auto apart = [in](const as_operand_t &r) { return reg_otherPsect(in, &r); };
            const bool placed = in && std::any_of(before.regs.begin(), before.regs.end(), apart);
            if (in && std::all_of(before.regs.begin(), before.regs.end(), [&](const as_operand_t &r) {
                    return apart(r) || (placed && sfr_isSfr(&r));
                })) {
                skipped = opt_isSkip(x);
                continue;
            }
            if (opt_opIndirect(wr) || (wr->o_flags & AS_OPND_INDEXED) || k == FSR_L[t] || k == FSR_H[t] ||
                k == SFR_BSR || k == SFR_PRODL || k == SFR_PRODH)
                return false;
            // an SFR other than those is none of the RAM the load reads, and
            // RAM is none of the SFRs it reads (the product)
            for (const as_operand_t &r : before.regs)
                if (!sfr_isSfr(wr) && !sfr_isSfr(&r) && !reg_distinct(wr, &r))
                    return false;
        }
        skipped = opt_isSkip(x);
    }
    if (std::abs(d) > MAX_STEPS || reg_liveAfter(REG_W, last))
        return false;
    for (unsigned r : {REG_C, REG_DC, REG_OV, REG_N, REG_Z})
        if (reg_liveAfter(r, last))
            return false;
    if (copy)
        return copied_load(again, before, d != 0 || moved != 0 || adjusted || high_set || k_again != k_before,
                           first, after);
    // The low byte moved back by the steps and on by the difference of the
    // added constants. After steps the high byte may have taken a carry:
    // cleared again, or after an lfsr set again to the object's page.
    // Steps that cancel leave the high byte as it was, unless a move of the
    // low byte alone came between them.
    const int64_t delta = (k_again - k_before - d - moved) & 0xFF;
    const bool lfsr = !again.high_clear;
    const as_node_t *store = lfsr ? last : again.node[again.count - 2];
    const as_operand_t low = store->n_op1;
    const unsigned adjust = delta == 0 ? 0 : (delta == 1 || delta == 0xFF) ? 1 : 2;
    const bool inside = accessed && dh_lo <= dh && dh <= dh_hi;
    const bool high_moved = (dh != 0 || (stepped && adjusted)) && !inside;
    const unsigned high = !high_moved ? 0 : lfsr ? 2 : 1;
    const unsigned needed = adjust + high;
    // every node of the load is 2 bytes but the lfsr, 4
    if (2 * needed >= 2 * again.count + (lfsr ? 2 : 0))
        return false;
    as_value_t page{};
    as_operand_t high_reg{};
    if (lfsr && high) {
        if (!expr_is_const(&low.o_value))
            return false;
        expr_copy(&page, &again.node[again.count - 2]->n_op2.o_value);
        expr_unary(EXPR_HIGH, &page);
        high_reg = low;
        high_reg.o_value = expr_const(low.o_value.v_offs + 1);
    }
    *after = last->n_next;
    if (!needed) {
        for (unsigned j = 0; j < again.count; j++)
            opt_delete(again.node[j]);
        *first = nullptr;
        return true;
    }
    unsigned keep = 0;
    if (adjust == 1) {
        to_file_op(again.node[keep++], TK_INCDEC, delta == 1 ? 0x2800 : 0x0400, low, TK_c);
    } else if (adjust == 2) {
        to_literal(again.node[keep++], delta);
        to_file_op(again.node[keep++], TK_ADDWF, 0x2400, low, TK_c);
    }
    if (lfsr && high) {
        to_literal(again.node[keep], 0);
        again.node[keep++]->n_op1.o_value = page;
        to_file_op(again.node[keep], TK_MOVWF, 0x6E00, high_reg, TK_c);
        again.node[keep++]->n_dest = 0;
        for (unsigned j = keep; j < again.count; j++)
            opt_delete(again.node[j]);
    } else {
        // the clrf of the high byte, last, stays after steps
        for (unsigned j = keep; j + high < again.count; j++)
            opt_delete(again.node[j]);
    }
    *first = again.node[0];
    return true;
}

// A load of TBLPTRL that ends at its store: "movff S,TBLPTRL", or W
// computed from S ("movf S,w" or incf or decf, "movlw K; addwf S,w",
// "movf S,w; addlw K") then "movwf TBLPTRL". The RAM byte S, the value
// added to it, and the nodes in order.
struct table_load_t {
    as_operand_t src;
    as_value_t k;
    const as_node_t *node[3];
    unsigned count;
};

bool table_source(const as_node_t *n, table_load_t *ld)
{
    if (opt_isVolatile(n))
        return false;
    ld->node[2] = n;
    ld->count = 1;
    if (n->op_type == TK_MOVFF) {
        ld->src = n->n_op1;
        ld->k = expr_const(0);
        return plain_source(&ld->src, true);
    }
    const as_node_t *p = n->op_type == TK_MOVWF ? prev_of(const_cast<as_node_t *>(n)) : nullptr;
    if (!p || opt_afterSkip(const_cast<as_node_t *>(p)) || opt_isVolatile(p))
        return false;
    ld->node[1] = p;
    ld->count = 2;
    const as_node_t *q = nullptr;
    if (p->op_type == TK_MOVF && p->n_dest == TK_w)
        ld->k = expr_const(0);
    else if (p->op_type == TK_INCDEC && p->n_dest == TK_w && (p->n_subop == 0x2800 || p->n_subop == 0x0400))
        ld->k = expr_const(p->n_subop == 0x2800 ? 1 : 0xFF);
    else if ((p->op_type == TK_ADDWF && p->n_subop == 0x2400 && p->n_dest == TK_w) ||
             (p->op_type == TK_LITOP && p->n_subop == 0x0F00)) {
        // the constant loaded before the add, or the byte loaded before
        // the literal add
        q = prev_of(const_cast<as_node_t *>(p));
        const bool lit = p->op_type == TK_LITOP;
        if (!q || opt_afterSkip(const_cast<as_node_t *>(q)) || opt_isVolatile(q) ||
            (lit ? q->op_type != TK_MOVF || q->n_dest != TK_w : q->op_type != TK_MOVLW))
            return false;
        ld->k = (lit ? p : q)->n_op1.o_value;
        ld->node[0] = q;
        ld->count = 3;
    } else
        return false;
    ld->src = (q && p->op_type == TK_LITOP ? q : p)->n_op1;
    return plain_source(&ld->src, false);
}

void table_load(const as_node_t *n, tbl_fact_t *t)
{
    table_load_t ld;
    t->tl_known = table_source(n, &ld);
    if (t->tl_known) {
        t->tl_src = ld.src;
        t->tl_k = ld.k;
    }
}

// A load of TBLPTRL with what it holds already goes (with the computation
// of W before its store, while W and the flags that sets are dead), and so
// does a plain table read while TABLAT holds the byte at the pointer.
bool table_reload(as_node_t *n, as_node_t **first, as_node_t **after)
{
    const tbl_fact_t &t = cur.tbl;
    if (n->op_type == TK_TBL && n->n_subop == 0x08 && t.tab_fresh && !opt_isVolatile(n)) {
        *first = nullptr;
        *after = n->n_next;
        opt_delete(n);
        return true;
    }
    if (!t.tl_known || opt_afterSkip(n))
        return false;
    // the store the load starting at n ends at
    as_node_t *store = n;
    for (unsigned i = 0; i < 2 && store && store->op_type != TK_MOVFF && store->op_type != TK_MOVWF; i++)
        store = next_of(store);
    if (!store || kind_of(store->op_type == TK_MOVFF ? &store->n_op2 : &store->n_op1) != SFR_TBLPTRL)
        return false;
    table_load_t ld;
    if (!table_source(store, &ld) || ld.node[3 - ld.count] != n || !reg_same(&ld.src, &t.tl_src) ||
        !same_value(ld.k, t.tl_k))
        return false;
    if (ld.count > 1) {
        if (reg_liveAfter(REG_W, store))
            return false;
        // movf sets Z and N, the others every flag
        const bool all = ld.count == 3 || ld.node[1]->op_type == TK_INCDEC;
        for (unsigned r : {REG_C, REG_DC, REG_OV, REG_N, REG_Z})
            if ((all || r == REG_N || r == REG_Z) && reg_liveAfter(r, store))
                return false;
    }
    *first = nullptr;
    *after = store->n_next;
    for (unsigned i = 3 - ld.count; i < 3; i++)
        opt_delete(const_cast<as_node_t *>(ld.node[i]));
    return true;
}

// The facts at each jump of the walk, by node number (numbers are not
// reused, so a node made after a deletion never finds stale facts). While
// the analysis runs, the facts of its previous round: a jump not in it yet
// is taken to agree with anything.
std::unordered_map<uint32_t, ptr_facts_t> settled;
bool analysing, first_round;

bool same_facts(const ptr_facts_t &a, const ptr_facts_t &b)
{
    if (a.th_known != b.th_known || (a.th_known && !same_page(a.th, b.th)))
        return false;
    for (unsigned i = 0; i < 3; i++)
        if (!same_fsr(a.fsr[i], b.fsr[i]))
            return false;
    if (a.w_known != b.w_known || (a.w_known && !same_w(a, b)))
        return false;
    if (a.prod_known != b.prod_known || (a.prod_known && !same_prod(a, b)))
        return false;
    return same_tl(a.tbl, b.tbl) && a.tbl.tab_fresh == b.tbl.tab_fresh;
}

void walk_node(as_node_t *n, bool *skip)
{
    if (n->op_type == 0 || (n->n_flags & AS_NODE_NOASM))
        return;
    if (n->op_type == TK_NAME) {
        ptr_label(n);
        return;
    }
    if (n->op_type == TK_INTEGER) {
        forget_all();
        return;
    }
    if (!opt_isInstruction(n))
        return;
    ptr_facts(n, *skip);
    *skip = opt_isSkip(n);
}

// What a called routine may do to the facts, from the code that can run
// from its label on and in the routines that calls: unknown when it may
// jump or fall out of its psect, write through a pointer or to an SFR it
// does not name. Several routines may share a psect, so only the code
// reached from the label counts.
struct effects_t {
    bool unknown;
    bool th;     // may change TBLPTRH
    bool fsr[3]; // may load or step the FSR
    std::vector<as_operand_t> writes;
    bool tbl;  // runs a table instruction
    bool prod; // multiplies
};

constexpr unsigned MAX_CALL_DEPTH = 4;
// Instructions walked for one routine; a longer one may do anything.
constexpr unsigned MAX_ROUTINE_NODES = 4096;
// By callee label, for one peephole pass: the other psects stay as they
// are while one is optimised, and in this one the walk has not yet changed
// what a routine may do.
std::unordered_map<const as_node_t *, effects_t> callee_effects;

const effects_t *effects_of(const as_node_t *entry, unsigned depth, std::vector<const as_node_t *> *open);

// The label a call or jump reaches, or null.
const as_node_t *target_label(const as_node_t *n)
{
    const as_value_t &v = n->n_op1.o_value;
    if (v.v_rtype != OBJ_CMPLX_NAME || !v.v_sym || v.v_offs != 0)
        return nullptr;
    const as_node_t *l = node_branch_target(n);
    return l && l->op_type == TK_NAME && l->n_psect ? l : nullptr;
}

void add_effects(effects_t *e, const as_node_t *n, const as_symbol_t *psect, unsigned depth,
                 std::vector<const as_node_t *> *open)
{
    switch (n->op_type) {
    case TK_CALL: case TK_RCALL: {
        const as_node_t *l = target_label(n);
        const effects_t *c = l ? effects_of(l, depth + 1, open) : nullptr;
        if (!c || c->unknown) {
            e->unknown = true;
            return;
        }
        e->th |= c->th;
        e->tbl |= c->tbl;
        e->prod |= c->prod;
        for (unsigned i = 0; i < 3; i++)
            e->fsr[i] |= c->fsr[i];
        e->writes.insert(e->writes.end(), c->writes.begin(), c->writes.end());
        return;
    }
    case TK_GOTO: case TK_BRA: case TK_BCOND: {
        const as_node_t *l = target_label(n);
        e->unknown |= !l || l->n_psect != psect;
        return;
    }
    case TK_RETURN: case TK_RETLW:
        return;
    case TK_LFSR: {
        int64_t f;
        if (opt_plain(&n->n_op1.o_value, &f) && f >= 0 && f < 3)
            e->fsr[f] = true;
        else
            e->unknown = true;
        return;
    }
    case TK_TBL: case TK_TBLX:
        e->th |= (n->n_subop & 0x3) != 0;
        e->tbl = true;
        return;
    case TK_MULWF:
        e->prod = true;
        break;
    case TK_LITOP:
        e->prod |= n->n_subop == 0x0D00;
        break;
    default:
        break;
    }
    bool unknown;
    const as_operand_t *w = written_or_banked(n, &unknown);
    for (unsigned i = 0; i < 3; i++)
        e->fsr[i] |= step_of(&n->n_op1, i) != 0 || step_of(&n->n_op2, i) != 0;
    if (unknown || (w && (!reg_isFile(w) || opt_opIndirect(w) || (w->o_flags & AS_OPND_INDEXED)))) {
        e->unknown = true;
        return;
    }
    if (!w)
        return;
    const int k = sfr_kind(w);
    // a write of the program counter or the return stack leaves the psect
    if (k == SFR_PCL || k == SFR_TOSL || k == SFR_TOSH || k == SFR_TOSU || k == SFR_STKPTR)
        e->unknown = true;
    e->th |= k == SFR_TBLPTRH;
    for (unsigned i = 0; i < 3; i++)
        e->fsr[i] |= k == FSR_L[i] || k == FSR_H[i];
    e->writes.push_back(*w);
}

bool is_code(const as_node_t *n)
{
    return n->op_type && !(n->n_flags & AS_NODE_NOASM) && opt_isInstruction(n);
}

// Every instruction that can run from the label on: the code falls through
// and follows the jumps, a skip reaches the instruction after the next one
// too, and a return ends the way. Running off the psect's end may reach
// anything.
void walk_routine(effects_t *e, const as_node_t *entry, unsigned depth, std::vector<const as_node_t *> *open)
{
    const as_symbol_t *psect = entry->n_psect;
    std::vector<const as_node_t *> work{entry};
    std::unordered_set<const as_node_t *> seen;
    unsigned budget = MAX_ROUTINE_NODES;
    while (!work.empty() && !e->unknown) {
        const as_node_t *x = work.back();
        work.pop_back();
        for (; !e->unknown; x = x->n_next) {
            if (node_list_end(x)) {
                e->unknown = true;
                break;
            }
            if (!is_code(x))
                continue;
            if (!seen.insert(x).second)
                break;
            if (budget-- == 0) {
                e->unknown = true;
                break;
            }
            add_effects(e, x, psect, depth, open);
            if (opt_isSkip(x)) {
                const as_node_t *y = x->n_next;
                while (!node_list_end(y) && !is_code(y))
                    y = y->n_next;
                if (node_list_end(y)) {
                    e->unknown = true;
                    break;
                }
                work.push_back(y->n_next);
            }
            if (x->op_type == TK_GOTO || x->op_type == TK_BRA || x->op_type == TK_BCOND) {
                if (const as_node_t *l = target_label(x))
                    work.push_back(l);
                if (x->op_type != TK_BCOND)
                    break;
            }
            if (x->op_type == TK_RETURN || x->op_type == TK_RETLW)
                break;
        }
    }
}

const effects_t *effects_of(const as_node_t *entry, unsigned depth, std::vector<const as_node_t *> *open)
{
    if (auto it = callee_effects.find(entry); it != callee_effects.end())
        return &it->second;
    effects_t e{};
    // a routine that calls itself, or one nested too deep, may do anything
    if (depth > MAX_CALL_DEPTH || std::find(open->begin(), open->end(), entry) != open->end())
        e.unknown = true;
    else {
        open->push_back(entry);
        walk_routine(&e, entry, depth, open);
        open->pop_back();
    }
    // an answer cut short by the depth or a cycle is not kept: from another
    // caller it may come out complete
    static const effects_t anything{true, true, {true, true, true}, {}, true, true};
    if (e.unknown && !open->empty())
        return &anything;
    return &(callee_effects[entry] = std::move(e));
}

// The facts after a call: what the callee may change is forgotten.
void after_call(const as_node_t *n)
{
    const as_node_t *l = target_label(n);
    std::vector<const as_node_t *> open;
    const effects_t *e = l ? effects_of(l, 0, &open) : nullptr;
    if (!e || e->unknown) {
        forget_all();
        return;
    }
    if (e->th)
        cur.th_known = false;
    if (e->th || e->tbl)
        cur.tbl.tab_fresh = false;
    for (const as_operand_t &w : e->writes) {
        if (cur.tbl.tl_known && !reg_distinct(&w, &cur.tbl.tl_src))
            cur.tbl.tl_known = false;
        table_written(&cur.tbl, &w);
    }
    // the value may come back in W
    cur.w_known = false;
    if (e->prod)
        cur.prod_known = false;
    for (const as_operand_t &w : e->writes)
        if (cur.prod_known && (!reg_apart(&w, &cur.prod_src) || sfr_kind(&w) == SFR_PRODL ||
                               sfr_kind(&w) == SFR_PRODH))
            cur.prod_known = false;
    for (unsigned i = 0; i < 3; i++) {
        fsr_fact_t &f = cur.fsr[i];
        if (e->fsr[i])
            f = fsr_fact_t{};
        for (const as_operand_t &w : e->writes) {
            if (f.known && !reg_distinct(&w, &f.src))
                f.known = false;
            if (f.alt_known && !reg_distinct(&w, &f.alt))
                f.alt_known = false;
        }
    }
}

// Whether n may write W.
bool writes_w(const as_node_t *n)
{
    switch (n->op_type) {
    case TK_LFSR: case TK_GOTO: case TK_BRA: case TK_BCOND: case TK_BTFSX: case TK_CPFS: case TK_MOVLB:
    case TK_TBL: case TK_TBLX: case TK_MULWF:
        return false;
    case TK_MOVF: case TK_SWAPF: case TK_ROTATE: case TK_SKIPF: case TK_SUBWF: case TK_LOGWF: case TK_INCDEC:
    case TK_ADDWF:
        if (n->n_dest == TK_w)
            return true;
        [[fallthrough]];
    case TK_CLRF: case TK_MOVWF: case TK_MOVFF: case TK_MOVFFL: case TK_BITOP: {
        bool unknown;
        const as_operand_t *w = written_or_banked(n, &unknown);
        return unknown || (w && (!reg_isFile(w) || kind_of(w) == SFR_WREG || opt_opIndirect(w) ||
                                 (w->o_flags & AS_OPND_INDEXED)));
    }
    default:
        return true;
    }
}

// The step "incf R,f" or "decf R,f" moves plain register R by, else 0.
int64_t known_step(const as_node_t *n, bool skipped)
{
    if (skipped || n->op_type != TK_INCDEC || n->n_dest == TK_w || opt_isVolatile(n) ||
        !plain_source(&n->n_op1, false))
        return 0;
    return n->n_subop == 0x2800 ? 1 : n->n_subop == 0x0400 ? -1 : 0;
}

// What a write of plain register w (by n) does to an FSR fact: a step of
// the register it was computed from moves the constant; a write of that
// register or of its copy leaves the other.
void source_written(fsr_fact_t *f, const as_node_t *n, const as_operand_t *w, bool skipped)
{
    const bool on_src = !reg_apart(w, &f->src), on_alt = f->alt_known && !reg_apart(w, &f->alt);
    if (!on_src && !on_alt)
        return;
    const int64_t by = on_src != on_alt ? known_step(n, skipped) : 0;
    if (by && reg_same(w, on_src ? &f->src : &f->alt)) {
        if (on_alt)
            f->src = f->alt;
        f->k = (f->k - by) & 0xFF;
        f->alt_known = false;
    } else if (on_src && !on_alt && f->alt_known) {
        f->src = f->alt;
        f->alt_known = false;
    } else if (on_alt && !on_src) {
        f->alt_known = false;
    } else {
        f->known = false;
    }
}

// The W fact after n: "movf S,w", "incf S,w", "decf S,w", "movlw K; addwf
// S,w" load it, "addlw K" moves it, and any other write of W or of S ends
// it.
void w_facts(const as_node_t *n, const as_operand_t *w, bool skipped)
{
    const as_operand_t *op = &n->n_op1;
    const bool plain = !skipped && !opt_isVolatile(n) && n->n_dest == TK_w && plain_source(op, false);
    int64_t k;
    if (plain && (n->op_type == TK_MOVF || (n->op_type == TK_INCDEC && (n->n_subop == 0x2800 || n->n_subop == 0x0400)))) {
        cur.w_known = true;
        cur.w_src = *op;
        cur.w_k = n->op_type == TK_MOVF ? 0 : n->n_subop == 0x2800 ? 1 : 0xFF;
        return;
    }
    if (plain && n->op_type == TK_ADDWF && n->n_subop == 0x2400) {
        const as_node_t *p = prev_of(const_cast<as_node_t *>(n));
        if (p && p->op_type == TK_MOVLW && !opt_afterSkip(const_cast<as_node_t *>(p)) &&
            opt_plain(&p->n_op1.o_value, &k)) {
            cur.w_known = true;
            cur.w_src = *op;
            cur.w_k = k & 0xFF;
            return;
        }
    }
    if (cur.w_known && !skipped && n->op_type == TK_LITOP && n->n_subop == 0x0F00 && opt_plain(&op->o_value, &k)) {
        cur.w_k = (cur.w_k + k) & 0xFF;
        return;
    }
    if (writes_w(n) || (cur.w_known && w && !reg_apart(w, &cur.w_src)))
        cur.w_known = false;
}

// A copy of a register some FSR was computed from, by "movff S,R" or by
// "movwf R" with W a copy of S: R holds the same.
void copy_facts(const as_node_t *n, const ptr_facts_t &before, bool skipped)
{
    if (skipped || opt_isVolatile(n))
        return;
    const as_operand_t *from = nullptr, *to = nullptr;
    if (n->op_type == TK_MOVFF && plain_source(&n->n_op1, true) && plain_source(&n->n_op2, true)) {
        from = &n->n_op1;
        to = &n->n_op2;
    } else if (n->op_type == TK_MOVWF && before.w_known && before.w_k == 0 && plain_source(&n->n_op1, false)) {
        from = &before.w_src;
        to = &n->n_op1;
    }
    if (!from || reg_same(from, to) || !reg_apart(from, to))
        return;
    for (fsr_fact_t &f : cur.fsr)
        if (holds(f, from) && !f.alt_known && !holds(f, to)) {
            f.alt_known = true;
            f.alt = *to;
        }
}

// "lfsr i,OBJ; addwf FSRiL,f" ending at n with W known before it.
void lfsr_load(const as_node_t *n, const ptr_facts_t &before, bool skipped)
{
    if (skipped || !before.w_known || n->op_type != TK_ADDWF || n->n_subop != 0x2400 || n->n_dest == TK_w ||
        (n->n_op1.o_flags & AS_OPND_INDEXED))
        return;
    const int k = kind_of(&n->n_op1);
    for (unsigned i = 0; i < 3; i++) {
        if (k != FSR_L[i])
            continue;
        const as_node_t *p = prev_of(const_cast<as_node_t *>(n));
        int64_t f;
        if (p && p->op_type == TK_LFSR && !opt_afterSkip(const_cast<as_node_t *>(p)) &&
            opt_plain(&p->n_op1.o_value, &f) && f == i && p->n_op2.o_kind)
            set_load(&cur.fsr[i], before.w_src, before.w_k, &p->n_op2);
    }
}

} // namespace

void ptr_reset(as_symbol_t *psect)
{
    forget_all();
    pending = false;
    at_jump.clear();
    settled.clear();
    callee_effects.clear();
    // rounds of the walk until the facts at the jumps stay the same: the
    // first takes every jump not yet seen to agree, later ones only lose
    // facts, so that what is left holds on every path
    analysing = true;
    bool stable = false;
    for (unsigned round = 0; round < 6 && !stable; round++) {
        first_round = round == 0;
        forget_all();
        at_jump.clear();
        bool skip = false;
        for (as_node_t *n = psect->s_psect.p_list->pl_head.n_next; !node_list_end(n); n = n->n_next)
            walk_node(n, &skip);
        stable = !first_round && at_jump.size() == settled.size();
        for (const auto &[id, f] : at_jump) {
            auto it = settled.find(id);
            stable = stable && it != settled.end() && same_facts(it->second, f);
        }
        settled.swap(at_jump);
    }
    analysing = false;
    if (!stable)
        settled.clear();
    forget_all();
    at_jump.clear();
}

void ptr_forget()
{
    forget_all();
}

void ptr_label(const as_node_t *label)
{
    // the way in by falling through, unless an unconditional transfer ends
    // the code before
    const as_node_t *x = label->n_prev;
    while (x && x->op_type && ((x->n_flags & AS_NODE_NOASM) || x->op_type == TK_LINE || x->op_type == TK_CALLSTACK))
        x = x->n_prev;
    bool falls_in = true;
    if (!x || !x->op_type) {
        forget_all();
        return;
    }
    if (x->op_type != TK_NAME) {
        if (!opt_isInstruction(x)) {
            forget_all();
            return;
        }
        const bool transfer = x->op_type == TK_GOTO || x->op_type == TK_BRA || x->op_type == TK_RETURN ||
                              x->op_type == TK_RETLW;
        falls_in = !transfer || opt_afterSkip(const_cast<as_node_t *>(x));
    }
    const as_symbol_t *s = label->n_sym;
    const std::vector<as_node_t *> *refs = node_refs(label);
    if (!s || (s->s_flags & (AS_SYM_GLOBAL | AS_SYM_REFCOUNTED))) {
        forget_all();
        return;
    }
    ptr_facts_t in = cur;
    bool any = falls_in;
    if (refs)
        for (const as_node_t *r : *refs) {
            if (r->op_type != TK_GOTO && r->op_type != TK_BRA && r->op_type != TK_BCOND) {
                forget_all();
                return;
            }
            // this walk's facts at a jump it passed (in a round of the
            // analysis too), else those of the analysis or its last round
            const ptr_facts_t *f = nullptr;
            if (auto it = at_jump.find(r->n_id); it != at_jump.end())
                f = &it->second;
            else if (auto jt = settled.find(r->n_id); jt != settled.end())
                f = &jt->second;
            else if (analysing && first_round)
                continue;
            if (!f) {
                forget_all();
                return;
            }
            if (any)
                meet(&in, *f);
            else
                in = *f;
            any = true;
        }
    if (!any)
        forget_all();
    else
        cur = in;
}

// Whether n writes nothing that FSR fact f of FSR i is computed from: W
// alone, or a plain register apart from its sources, through no pointer.
bool keeps_source(const as_node_t *n, const fsr_fact_t &f, unsigned i)
{
    bool unknown;
    const as_operand_t *w = written_or_banked(n, &unknown);
    if (unknown)
        return false;
    if (!w || sfr_isWreg(w))
        return true;
    const int k = kind_of(w);
    return reg_isFile(w) && !opt_opIndirect(w) && !(w->o_flags & AS_OPND_INDEXED) && k != FSR_L[i] &&
           k != FSR_H[i] && reg_apart(w, &f.src) && (!f.alt_known || reg_apart(w, &f.alt));
}

void ptr_facts(as_node_t *n, bool skipped)
{
    if (!opt_isInstruction(n))
        return;
    stepped_t off[3];
    for (unsigned i = 0; i < 3; i++) {
        off[i] = stepped[i];
        stepped[i].node = nullptr;
    }
    switch (n->op_type) {
    case TK_GOTO: case TK_BRA: case TK_BCOND:
        at_jump[n->n_id] = cur;
        return;
    case TK_CALL: case TK_RCALL:
        after_call(n);
        return;
    case TK_CALLW:
        forget_all();
        return;
    case TK_LFSR: {
        int64_t f;
        if (opt_plain(&n->n_op1.o_value, &f) && f >= 0 && f < 3) {
            cur.fsr[f] = fsr_fact_t{};
            cur.fsr[f].exact = !skipped && n->n_op2.o_kind;
            cur.fsr[f].at = n->n_op2;
        } else
            forget_all();
        return;
    }
    case TK_TBL: case TK_TBLX:
        // any but the plain read and write moves the whole pointer; a read
        // that steps forward through the small const page stays on it
        if ((n->n_subop & 0x3) && !((n->n_subop == 0x09 || n->n_subop == 0x0B) && cur.th_known &&
                                    smallconst_page(cur.th)))
            cur.th_known = false;
        // a plain read leaves TABLAT holding the byte at the pointer, a
        // skipped one too when it held it already
        if (n->n_subop & 0x3)
            cur.tbl.tl_known = false;
        if (n->n_subop != 0x08)
            cur.tbl.tab_fresh = false;
        else if (!skipped)
            cur.tbl.tab_fresh = true;
        return;
    default:
        break;
    }
    bool unknown;
    const as_operand_t *w = written_or_banked(n, &unknown);
    if (unknown) {
        forget_all();
        return;
    }
    const ptr_facts_t before = cur;
    if (n->op_type == TK_MULWF || (n->op_type == TK_LITOP && n->n_subop == 0x0D00)) {
        int64_t k;
        cur.prod_known = !skipped && n->op_type == TK_LITOP && before.w_known && before.w_k == 0 &&
                         opt_plain(&n->n_op1.o_value, &k);
        if (cur.prod_known) {
            cur.prod_src = before.w_src;
            cur.prod_k = k & 0xFF;
        }
    }
    for (unsigned i = 0; i < 3; i++) {
        fsr_fact_t &f = cur.fsr[i];
        const int step = step_of(&n->n_op1, i) + step_of(&n->n_op2, i);
        // a step there and straight back leaves the FSR as it was
        if (step && !skipped && off[i].node && off[i].step == -step && prev_of(n) == off[i].node) {
            f = off[i].fact;
            continue;
        }
        if (step && f.known && f.lfsr && !skipped && keeps_source(n, f, i))
            stepped[i] = {n, step, f};
        if (step && (skipped || f.lfsr || std::abs(f.d + step) > MAX_STEPS))
            f.known = false;
        else
            f.d += step;
        if (step && (skipped || std::abs(f.hd + step) > MAX_STEPS))
            f.hclear = false;
        else
            f.hd += step;
        if (step)
            f.exact = false;
    }
    if (w && reg_isFile(w)) {
        // through a pointer anything may change, the pointers too; but an
        // FSR known to hold a byte register plus a few steps points below
        // 108h, out of reach of TBLPTRH. The pointer registers FSRs were
        // loaded from may be its target (a pointer to a pointer), so their
        // facts go.
        if (opt_opIndirect(w) || (w->o_flags & AS_OPND_INDEXED)) {
            const bool ram = !(w->o_flags & AS_OPND_INDEXED) && to_ram(w);
            const ptr_facts_t kept = cur;
            // a write through an FSR loaded by lfsr of an object (an index
            // added since) stays in that object, which is RAM
            const int through = sfr_fsrIndex(w) - 1;
            const as_operand_t *in = !(w->o_flags & AS_OPND_INDEXED) && through >= 0 && through < 3 &&
                                             !sfr_isPlusw(w) && kept.fsr[through].known && kept.fsr[through].lfsr
                                         ? &kept.fsr[through].obj
                                         : nullptr;
            // and one at the address an lfsr loaded, straight or by a post-step: a byte of
            // the object named
            if (!in && !(w->o_flags & AS_OPND_INDEXED) && through >= 0 && through < 3 && before.fsr[through].exact &&
                placed_object(before.fsr[through].at) &&
                (sfr_kind(w) == FSR_INDF[through] || sfr_isPostinc(w) || sfr_isPostdec(w)))
                in = &before.fsr[through].at;
            // so does one through PLUSWi after "lfsr i,OBJ" of OBJ's start with W below 0x80: the
            // element code's own, which loads an object's start only for one inside a bank
            if (!in && !skipped && !(w->o_flags & AS_OPND_INDEXED) && through >= 0 && through < 3 &&
                sfr_isPlusw(w) && kept.fsr[through].exact) {
                const as_value_t &a = kept.fsr[through].at.o_value;
                as_node_t *p = prev_of(n);
                int64_t f;
                const bool after_lfsr =
                    p && p->op_type == TK_LFSR && opt_plain(&p->n_op1.o_value, &f) && f == through;
                if (placed_object(kept.fsr[through].at) && a.v_offs == 0 && opt_wBelow0x80(after_lfsr ? p : n))
                    in = &kept.fsr[through].at;
            }
            forget_all();
            if (ram || in) {
                cur.th_known = kept.th_known;
                cur.th = kept.th;
                cur.tbl.tab_fresh = kept.tbl.tab_fresh;
                for (unsigned i = 0; i < 3; i++) {
                    cur.fsr[i].hclear = kept.fsr[i].hclear;
                    cur.fsr[i].hd = kept.fsr[i].hd;
                    cur.fsr[i].exact = kept.fsr[i].exact;
                    cur.fsr[i].at = kept.fsr[i].at;
                }
            }
            if (in) {
                for (unsigned i = 0; i < 3; i++) {
                    const fsr_fact_t &f = kept.fsr[i];
                    if (!f.known || !reg_otherPsect(in, &f.src))
                        continue;
                    set_load(&cur.fsr[i], f.src, f.k, f.lfsr ? &f.obj : nullptr);
                    cur.fsr[i].d = f.d;
                    cur.fsr[i].alt_known = f.alt_known && reg_otherPsect(in, &f.alt);
                    cur.fsr[i].alt = f.alt;
                }
                if (kept.w_known && reg_otherPsect(in, &kept.w_src)) {
                    cur.w_known = true;
                    cur.w_src = kept.w_src;
                    cur.w_k = kept.w_k;
                }
            }
            return;
        }
        const int k = sfr_kind(w);
        if (cur.prod_known && (k == SFR_PRODL || k == SFR_PRODH || !reg_apart(w, &cur.prod_src)))
            cur.prod_known = false;
        table_written(&cur.tbl, w);
        if (k == SFR_TBLPTRL && !skipped)
            table_load(n, &cur.tbl);
        if (k == SFR_TBLPTRH) {
            // the value of a movlw directly before
            const as_node_t *p = prev_of(n);
            cur.th_known = !skipped && n->op_type == TK_MOVWF && p && p->op_type == TK_MOVLW &&
                           !opt_afterSkip(const_cast<as_node_t *>(p));
            if (cur.th_known)
                cur.th = p->n_op1.o_value;
        }
        for (unsigned i = 0; i < 3; i++) {
            fsr_fact_t &f = cur.fsr[i];
            if (k == FSR_L[i] || k == FSR_H[i])
                f.known = f.exact = false;
            else if (f.known)
                source_written(&f, n, w, skipped);
            // the low byte loaded at no step keeps the high byte clear
            if (k == FSR_H[i] || (k == FSR_L[i] && f.hd != 0)) {
                f.hclear = false;
                if (k == FSR_H[i] && is_clrf(n, k) && !skipped) {
                    f.hclear = true;
                    f.hd = 0;
                }
            }
        }
        // a low byte loaded alone, the high byte clear
        if (const int i = skipped ? -1 : bare_load(n); i >= 0)
            set_load(&cur.fsr[i], n->n_op1, 0, nullptr);
        load_t ld;
        if (!skipped && n->op_type == TK_CLRF && load_ending(n, &ld))
            set_load(&cur.fsr[ld.fsr], ld.src, ld.k, nullptr);
        copy_facts(n, before, skipped);
        lfsr_load(n, before, skipped);
    }
    w_facts(n, w && reg_isFile(w) ? w : nullptr, skipped);
}

// An index load of FSR i from its first node n: "movf S,w" (or incf or
// decf S,w, or "movlw K; addwf S,w"), "addlw K" perhaps, then "lfsr
// i,OBJ; addwf FSRiL,f". The W nodes, S and the constant added to it, the
// lfsr and its add.
struct index_load_t {
    as_node_t *wnode[2];
    unsigned wcount;
    as_operand_t src;
    int64_t k;
    unsigned fsr;
    as_node_t *lf, *add;
};

bool index_load_at(as_node_t *n, index_load_t *ld)
{
    if (opt_afterSkip(n) || opt_isVolatile(n))
        return false;
    ld->wcount = 0;
    ld->k = 0;
    int64_t v;
    as_node_t *x = n;
    if (x->op_type == TK_MOVLW && opt_plain(&x->n_op1.o_value, &v)) {
        as_node_t *y = next_of(x);
        if (!y || y->op_type != TK_ADDWF || y->n_subop != 0x2400 || y->n_dest != TK_w || opt_isVolatile(y))
            return false;
        ld->k = v;
        ld->src = y->n_op1;
        ld->wnode[ld->wcount++] = x;
        ld->wnode[ld->wcount++] = y;
        x = next_of(y);
    } else {
        const bool step = x->op_type == TK_INCDEC && (x->n_subop == 0x2800 || x->n_subop == 0x0400);
        if ((x->op_type != TK_MOVF && !step) || x->n_dest != TK_w)
            return false;
        ld->src = x->n_op1;
        ld->k = !step ? 0 : x->n_subop == 0x2800 ? 1 : -1;
        ld->wnode[ld->wcount++] = x;
        x = next_of(x);
        if (x && x->op_type == TK_LITOP && x->n_subop == 0x0F00 && opt_plain(&x->n_op1.o_value, &v)) {
            ld->k += v;
            ld->wnode[ld->wcount++] = x;
            x = next_of(x);
        }
    }
    int64_t i;
    if (!plain_source(&ld->src, false) || !x || x->op_type != TK_LFSR || !opt_plain(&x->n_op1.o_value, &i) || i < 0 ||
        i > 2 || !x->n_op2.o_kind)
        return false;
    as_node_t *add = next_of(x);
    if (!add || add->op_type != TK_ADDWF || add->n_subop != 0x2400 || add->n_dest == TK_w ||
        kind_of(&add->n_op1) != FSR_L[i] || (add->n_op1.o_flags & AS_OPND_INDEXED))
        return false;
    ld->fsr = static_cast<unsigned>(i);
    ld->lf = x;
    ld->add = add;
    return true;
}

// An index reload "movf S,w" (or incf or decf S,w, or "movlw K; addwf
// S,w"), "addlw K" perhaps, then "lfsr i,OBJ; addwf FSRiL,f", while FSR i
// holds OBJ plus S plus a constant: the lfsr and its add become a step of
// the low byte, the W nodes go while W is dead. No carry ever reaches the
// high byte in either, so the two agree modulo 256.
bool lfsr_reload(as_node_t *n, as_node_t **first, as_node_t **after)
{
    index_load_t ld;
    if (!index_load_at(n, &ld))
        return false;
    as_node_t *const *wnode = ld.wnode;
    const unsigned wcount = ld.wcount;
    const as_operand_t &src = ld.src;
    const int64_t k = ld.k;
    const unsigned i = ld.fsr;
    as_node_t *lf = ld.lf, *add = ld.add;
    const fsr_fact_t &f = cur.fsr[i];
    if (!holds(f, &src) || !f.lfsr || f.d != 0 || !same_value(f.obj.o_value, lf->n_op2.o_value))
        return false;
    for (unsigned r : {REG_C, REG_DC, REG_OV, REG_N, REG_Z})
        if (reg_liveAfter(r, add))
            return false;
    const int64_t delta = (k - f.k) & 0xFF;
    const bool w_live = reg_liveAfter(REG_W, add);
    if (w_live && delta != 0 && delta != 1 && delta != 0xFF)
        return false;
    *after = add->n_next;
    *first = w_live ? wnode[0] : nullptr;
    if (!w_live)
        for (unsigned j = 0; j < wcount; j++)
            opt_delete(wnode[j]);
    if (delta == 0) {
        opt_delete(lf);
        opt_delete(add);
    } else if (delta == 1 || delta == 0xFF) {
        opt_delete(lf);
        to_file_op(add, TK_INCDEC, delta == 1 ? 0x2800 : 0x0400, add->n_op1, TK_c);
        *first = *first ? *first : add;
    } else {
        to_literal(lf, delta);
        *first = lf;
    }
    pending = true;
    pending_fsr = i;
    pending_src = src;
    pending_k = k & 0xFF;
    pending_lfsr = true;
    pending_obj = f.obj;
    return true;
}

// A byte copied to its neighbour in one object, "movff INDFt,INDFi" after
// an index load of FSR i (as lfsr_reload takes it) while FSR t holds the
// same object's address one byte below or above, goes through W and FSR t
// alone: "movf POSTINCt,w; movwf POSTDECt" (or the other way), FSR t back
// where it was (a[j] = a[j - 1]). W, the flags and FSR i must be dead
// after it. Both bytes lie in the object, which no page boundary crosses,
// so the step of FSR t carries nothing into its high byte.
bool neighbour_copy(as_node_t *n, as_node_t **first, as_node_t **after)
{
    index_load_t ld;
    if (!index_load_at(n, &ld) || ld.fsr == 1)
        return false;
    const unsigned i = ld.fsr;
    as_node_t *lf = ld.lf, *add = ld.add;
    as_node_t *mv = next_of(add);
    const unsigned t = 2 - i;
    const int indf_t = t == 0 ? SFR_INDF0 : SFR_INDF2, indf_i = i == 0 ? SFR_INDF0 : SFR_INDF2;
    if (!mv || mv->op_type != TK_MOVFF || (mv->n_flags & (AS_NODE_VOLATILE | AS_NODE_INDEXED)) ||
        kind_of(&mv->n_op1) != indf_t || kind_of(&mv->n_op2) != indf_i ||
        ((mv->n_op1.o_flags | mv->n_op2.o_flags) & AS_OPND_INDEXED))
        return false;
    const fsr_fact_t &f = cur.fsr[t];
    if (!f.known || !holds(f, &ld.src) || !f.lfsr || f.d != 0 || !same_value(f.obj.o_value, lf->n_op2.o_value))
        return false;
    const int64_t delta = (ld.k - f.k) & 0xFF;
    if (delta != 1 && delta != 0xFF)
        return false;
    for (unsigned r : {REG_C, REG_DC, REG_OV, REG_N, REG_Z, REG_W})
        if (reg_liveAfter(r, mv))
            return false;
    if (i == 0 ? reg_liveAfter(REG_FSR0, mv) : opt_fsr2ReadOn(mv))
        return false;
    as_operand_t from = add->n_op1, to = add->n_op1;
    from.o_value = expr_const(static_cast<int64_t>(sfr_kindAddr(indf_t + (delta == 1 ? 1 : 2))));
    to.o_value = expr_const(static_cast<int64_t>(sfr_kindAddr(indf_t + (delta == 1 ? 2 : 1))));
    for (unsigned j = 0; j < ld.wcount; j++)
        opt_delete(ld.wnode[j]);
    *after = mv->n_next;
    opt_delete(mv);
    to_file_op(lf, TK_MOVF, 0x5000, from, TK_c);
    lf->n_dest = TK_w;
    to_file_op(add, TK_MOVWF, 0x6E00, to, TK_c);
    add->n_dest = 0;
    *first = lf;
    return true;
}

// A multiply of W by a literal while the product already holds W times it
// (W loaded from the same byte, which nothing wrote since) goes: it writes
// no flag and no W. So does the load of W before it when nothing reads
// that W or its flags. Only in the last pass, once the rules that match
// whole index loads (the multiply in them) have had their turn.
bool repeated_multiply(as_node_t *n, as_node_t **first, as_node_t **after)
{
    if (!opt_state.last_pass || opt_afterSkip(n) || !cur.prod_known)
        return false;
    const auto is_multiply = [](const as_node_t *x) {
        int64_t k;
        return x && x->op_type == TK_LITOP && x->n_subop == 0x0D00 && opt_plain(&x->n_op1.o_value, &k) &&
               (k & 0xFF) == cur.prod_k;
    };
    as_node_t *m = next_of(n);
    if (n->op_type == TK_MOVF && n->n_dest == TK_w && !opt_isVolatile(n) && reg_same(&n->n_op1, &cur.prod_src) &&
        is_multiply(m) && !reg_liveAfter(REG_W, m) && !reg_liveAfter(REG_Z, m) && !reg_liveAfter(REG_N, m)) {
        *after = m->n_next;
        *first = nullptr;
        opt_delete(n);
        opt_delete(m);
        return true;
    }
    if (!is_multiply(n) || !cur.w_known || cur.w_k != 0 || !reg_same(&cur.w_src, &cur.prod_src))
        return false;
    *after = n->n_next;
    *first = nullptr;
    return opt_delete(n);
}

// An lfsr of the address the FSR holds already goes: it writes no flag.
bool lfsr_again(as_node_t *n, as_node_t **first, as_node_t **after)
{
    int64_t i;
    if (n->op_type != TK_LFSR || opt_afterSkip(n) || opt_isVolatile(n) || !opt_plain(&n->n_op1.o_value, &i) ||
        i < 0 || i > 2 || !n->n_op2.o_kind)
        return false;
    const fsr_fact_t &f = cur.fsr[i];
    if (!f.exact || !same_value(f.at.o_value, n->n_op2.o_value))
        return false;
    *first = nullptr;
    *after = n->n_next;
    opt_delete(n);
    return true;
}

bool ptr_rules(as_node_t *n, as_node_t **first, as_node_t **after)
{
    pending = false;
    if (table_reload(n, first, after))
        return true;
    if (n->op_type == TK_MOVLW && cur.th_known && same_page(cur.th, n->n_op1.o_value)) {
        as_node_t *nx = next_of(n);
        if (nx && nx->op_type == TK_MOVWF && kind_of(&nx->n_op1) == SFR_TBLPTRH && !opt_isVolatile(nx) &&
            !opt_afterSkip(n)) {
            // the load of W stays while W is read later
            const bool w_dead = !reg_liveAfter(REG_W, nx);
            *after = nx->n_next;
            *first = n;
            opt_delete(nx);
            if (w_dead) {
                *first = nullptr;
                opt_delete(n);
            }
            return true;
        }
    }
    return shorten_load(n, first, after) || bare_reload(n, first, after) || lfsr_again(n, first, after) ||
           lfsr_reload(n, first, after) || neighbour_copy(n, first, after) || repeated_load(n, first, after) ||
           repeated_multiply(n, first, after);
}

void ptr_settle()
{
    if (!pending)
        return;
    pending = false;
    fsr_fact_t &f = cur.fsr[pending_fsr];
    set_load(&f, pending_src, pending_k, pending_lfsr ? &pending_obj : nullptr);
    if (!pending_lfsr) {
        f.hclear = true;
        f.hd = 0;
    }
}

