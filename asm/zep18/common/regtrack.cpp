// Register facts of the optimiser's forward walk and the liveness query.
#include "regtrack.h"

#include <cstring>
#include <map>
#include <set>
#include <tuple>
#include <string>
#include <utility>
#include <vector>

#include "asexpr.h"
#include "asgram.h"
#include "asnode.h"
#include "asops.h"
#include "aspa.h"
#include "assym.h"
#include "assfr.h"
#include "astokens.h"
#include "chip.h"

namespace {

struct facts_t {
    bool has_const;
    as_value_t wconst;
    bool has_copy;
    as_operand_t wcopy;
    bool has_fsr[3];
    as_value_t fsr[3];
    uint32_t status[2];
} rf;

constexpr unsigned BUDGET = 40;
// Few instructions name an FSR and few queries ask for one: a longer look
// lets them cross a called routine of long straight code.
constexpr unsigned FSR_BUDGET = 120;
constexpr unsigned DEPTH = 4;
unsigned jump_depth, call_depth;

const uint32_t ACC_BANKED = TK_b, ACC_ACCESS = TK_c;

// The constant offset of a value, stripped of "& 0xFF".
const as_value_t *strip_low(const as_value_t *v)
{
    if (v->v_rtype == OBJ_CMPLX_AND && v->v_left && v->v_right) {
        int64_t k;
        if (opt_plain(v->v_right, &k) && k == 0xFF)
            return v->v_left;
        if (opt_plain(v->v_left, &k) && k == 0xFF)
            return v->v_right;
    }
    return v;
}

bool status_bit_of(unsigned reg, uint32_t *bit)
{
    switch (reg) {
    case REG_C: *bit = OPS_ST_C; return true;
    case REG_Z: *bit = OPS_ST_Z; return true;
    case REG_N: *bit = OPS_ST_N; return true;
    case REG_OV: *bit = OPS_ST_OV; return true;
    case REG_DC: *bit = OPS_ST_DC; return true;
    default: return false;
    }
}

int bit_of(const as_node_t *n)
{
    int64_t b;
    return opt_plain(&n->n_op2.o_value, &b) ? static_cast<int>(b) : -1;
}

int status_bitno(unsigned reg)
{
    switch (reg) {
    case REG_C: return 0;
    case REG_DC: return 1;
    case REG_Z: return 2;
    case REG_OV: return 3;
    default: return 4;
    }
}

bool accesses_fsr(const as_operand_t *op, unsigned reg)
{
    if (!reg_isFile(op))
        return false;
    if (sfr_fsrIndex(op) == static_cast<int>(reg))
        return true;
    // the pointer registers themselves
    const int k = sfr_kind(op);
    switch (reg) {
    case REG_FSR0: return k == SFR_FSR0H || k == SFR_FSR0L;
    case REG_FSR1: return k == SFR_FSR1H || k == SFR_FSR1L;
    case REG_FSR2: return k == SFR_FSR2H || k == SFR_FSR2L;
    }
    return false;
}

bool reads_bsr(const as_node_t *n, const as_operand_t *op)
{
    if (!reg_isFile(op))
        return false;
    if (sfr_isBsr(op))
        return true;
    return !reg_isAccess(n, op);
}

bool names_w(const as_operand_t *op)
{
    return reg_isFile(op) && (sfr_isWreg(op) || sfr_isPlusw(op));
}

enum outcome_t { GO_ON, GO_ON_KEEP, LIVE, DEAD };

bool walk(unsigned reg, const as_node_t *n, const as_node_t *stop, const as_node_t *stop2, bool skipped);

// The keyword table's STATUS sets; directives have none.
uint32_t st_read(const as_node_t *n)
{
    return opt_isInstruction(n) ? ops_statusRead(n) : 0;
}

uint32_t st_written(const as_node_t *n)
{
    return opt_isInstruction(n) ? ops_statusWritten(n) : 0;
}

// One nested query along another path.
bool nested(unsigned reg, const as_node_t *from, const as_node_t *stop, const as_node_t *stop2, unsigned *depth)
{
    if (*depth >= DEPTH)
        return true;
    ++*depth;
    const bool r = walk(reg, from, stop, stop2, false);
    --*depth;
    return r;
}

const as_node_t *label_of(const as_node_t *n)
{
    const as_value_t &v = n->n_op1.o_value;
    if (v.v_rtype != OBJ_CMPLX_NAME || !v.v_sym)
        return nullptr;
    return v.v_sym->s_labnode;
}

// Whether the jump n lands on itself: from its target label only labels
// and unassembled nodes lie before it.
bool self_loop(const as_node_t *n, const as_node_t *target)
{
    for (const as_node_t *x = target; x; x = x->n_next) {
        if (x == n)
            return true;
        if (x->op_type && x->op_type != TK_NAME && !(x->n_flags & AS_NODE_NOASM))
            return false;
    }
    return false;
}

bool has_symbol(const as_node_t *n)
{
    return n->n_op1.o_value.v_rtype == OBJ_CMPLX_NAME && n->n_op1.o_value.v_sym;
}

// The STATUS bit rule of every instruction: the keyword table's read and
// write sets, and STATUS named as a file operand.
outcome_t status_rule(unsigned reg, const as_node_t *n, bool skipped)
{
    uint32_t bit = 0;
    status_bit_of(reg, &bit);
    const as_operand_t *o1 = &n->n_op1;
    // STATUS through a bank: maybe read, never known to be written
    if (n->op_type != TK_MOVFF && n->op_type != TK_MOVFFL && !sfr_isStatus(o1) && reg_mayBeStatus(o1))
        return LIVE;
    switch (n->op_type) {
    case TK_BITOP: case TK_BTFSX:
        if (reg_isFile(o1) && sfr_isStatus(o1) && bit_of(n) == status_bitno(reg)) {
            // btg and the tests read the bit; bcf and bsf only write it
            if (n->op_type == TK_BTFSX || n->n_subop == 0x7000 || bit_of(n) < 0)
                return LIVE;
            return skipped ? GO_ON : DEAD;
        }
        if (reg_isFile(o1) && sfr_isStatus(o1) && bit_of(n) < 0)
            return LIVE;
        return GO_ON;
    case TK_MOVFF: case TK_MOVFFL:
        if (reg_isFile(o1) && sfr_isStatus(o1))
            return LIVE;
        if (reg_isFile(&n->n_op2) && sfr_isStatus(&n->n_op2))
            return skipped ? GO_ON : DEAD;
        return GO_ON;
    default:
        break;
    }
    if (st_read(n) & bit)
        return LIVE;
    if (reg_isFile(o1) && sfr_isStatus(o1)) {
        if (n->op_type == TK_MOVWF || n->op_type == TK_CLRF) {
            // negf reads its operand
            if (n->n_subop == 0x6C00)
                return LIVE;
            return skipped ? GO_ON : DEAD;
        }
        return LIVE;
    }
    if (st_written(n) & bit)
        return skipped ? GO_ON : DEAD;
    return GO_ON;
}

bool is_return(const as_node_t *n)
{
    return n->op_type == TK_RETURN || n->op_type == TK_RETLW;
}

bool walk(unsigned reg, const as_node_t *n, const as_node_t *stop, const as_node_t *stop2, bool skipped)
{
    uint32_t unused_bit = 0;
    const bool is_status = status_bit_of(reg, &unused_bit);
    const bool is_fsr = reg >= REG_FSR0 && reg <= REG_FSR2;
    for (unsigned budget = is_fsr ? FSR_BUDGET : BUDGET;; n = n->n_next) {
        if (!n || (n->op_type == 0 && !n->n_next))
            return true; // the end of the list
        if (n == stop || n == stop2)
            return false;
        if (n->op_type == 0 || (n->n_flags & AS_NODE_NOASM))
            continue;
        if (n->op_type == TK_NAME)
            continue;
        if (budget-- == 0)
            return true;
        outcome_t out = GO_ON;
        const as_operand_t *o1 = &n->n_op1;
        const bool next_skipped = opt_isSkip(n);
        switch (n->op_type) {
        case TK_GOTO: case TK_BRA: {
            if (reg == REG_PCLATH && !skipped)
                return false;
            if (!has_symbol(n))
                return true; // a numeric target: nothing known
            const as_node_t *target = label_of(n);
            if (skipped) {
                if (nested(reg, n->n_next, stop, stop2, &jump_depth))
                    return true;
                if (jump_depth >= DEPTH || !target)
                    return true;
                // the target with this jump as a further stop
                ++jump_depth;
                const bool r = walk(reg, target, stop, n, false);
                --jump_depth;
                return r;
            }
            if (strcmp(n->n_op1.o_value.v_sym->s_name, "start") == 0)
                return false;
            if (!target)
                return true;
            // a jump to itself (the end of a program) reads nothing ever
            if (self_loop(n, target))
                return false;
            n = target; // the loop goes on after the label
            skipped = false;
            continue;
        }
        case TK_BCOND: {
            uint32_t bit = 0;
            if (status_bit_of(reg, &bit) && (st_read(n) & bit))
                return true;
            if (reg == REG_PCLATH && !skipped)
                return false;
            const as_node_t *target = label_of(n);
            if (!target)
                return true;
            if (nested(reg, n->n_next, stop, stop2, &jump_depth))
                return true;
            return nested(reg, target, stop, stop2, &jump_depth);
        }
        case TK_CALL: case TK_RCALL: {
            if (reg == REG_BSR)
                return true;
            // a fast call saves W, STATUS and BSR for the fast return to restore
            if (n->op_type == TK_CALL && (n->n_subop & 0x100) && (reg == REG_W || is_status))
                return true;
            const as_node_t *target = label_of(n);
            if (!target || !n->n_psect || !target->n_psect)
                return true;
            const as_psect_t &a = n->n_psect->s_psect, &b = target->n_psect->s_psect;
            if (((a.p_optim ^ b.p_optim) & AS_POPT_MINZOR) ||
                ((a.p_optim & AS_POPT_MINZOR) && a.p_group != b.p_group))
                return true;
            if (skipped)
                return true;
            return nested(reg, target, nullptr, nullptr, &call_depth);
        }
        case TK_CALLW:
            return true;
        case TK_NOOPND:
            // sleep, halt and reset: whatever wakes or inspects the core sees every register
            if (n->n_subop == 0x0003 || n->n_subop == 0x0001 || n->n_subop == 0x00FF)
                return true;
            break;
        case TK_RETURN: case TK_RETLW:
            if (skipped)
                return true;
            if (n->op_type == TK_RETLW && reg == REG_W)
                return false;
            if (node_comment(n) && strcmp(node_comment(n), PA_RETURN_COMMENT) == 0)
                return true;
            if (reg == REG_PCLATH)
                return false;
            // only a compiled function's own return promises that its
            // caller reads no flag (its value comes back in W or memory and
            // every call site takes STATUS as clobbered); hand-written
            // callers may test any
            if (is_status)
                return !reg_compiledReturn(n);
            if (reg == REG_W)
                return !reg_returnFreesW(n);
            // every call site of a compiled function takes fsr0 as
            // clobbered: no caller reads what it holds on return
            if (reg == REG_FSR0)
                return !reg_compiledReturn(n);
            return true;
        default:
            break;
        }
        if (is_status) {
            out = status_rule(reg, n, skipped);
            if (out == GO_ON && n->op_type == TK_MOVLW && !skipped && reg == REG_Z) {
                const as_node_t *x = n->n_next;
                while (x && x->op_type == TK_NAME)
                    x = x->n_next;
                if (x && is_return(x))
                    out = LIVE;
            }
        } else if (is_fsr) {
            if (accesses_fsr(o1, reg) || accesses_fsr(&n->n_op2, reg))
                out = LIVE;
            else if (n->op_type == TK_LFSR) {
                int64_t k;
                if (!opt_plain(&o1->o_value, &k))
                    out = LIVE;
                else if (static_cast<unsigned>(k) + 1 == reg)
                    out = skipped ? GO_ON : DEAD;
            } else if (n->op_type == TK_ADDFSR || n->op_type == TK_ADDULNK || n->op_type == TK_MOVSF ||
                       n->op_type == TK_MOVSFL || n->op_type == TK_MOVSS || n->op_type == TK_PUSHL) {
                out = LIVE;
            }
        } else if (reg == REG_BSR) {
            if (n->op_type == TK_MOVLB || n->op_type == TK_BANKSEL)
                out = skipped ? GO_ON : DEAD;
            else if (n->op_type == TK_MOVFF || n->op_type == TK_MOVFFL)
                out = (reg_isFile(o1) && sfr_isBsr(o1)) ? LIVE : GO_ON;
            else if (reads_bsr(n, o1))
                out = LIVE;
            else if (n->op_type == TK_ADDULNK || n->op_type == TK_PUSHPOP || n->op_type == TK_TRAP ||
                     n->op_type == TK_TRET)
                out = LIVE;
        } else if (reg == REG_PCLATH) {
            if (n->op_type == TK_PAGESEL)
                out = skipped ? GO_ON_KEEP : DEAD;
            else if ((reg_isFile(o1) && sfr_kind(o1) == SFR_PCLATH) ||
                     (n->op_type == TK_MOVFF && reg_isFile(o1) && sfr_kind(o1) == SFR_PCLATH))
                out = n->op_type == TK_MOVWF || n->op_type == TK_CLRF ? (skipped ? GO_ON : DEAD) : LIVE;
            else if (n->op_type == TK_MOVWF && reg_isFile(o1) && sfr_isPcl(o1))
                out = skipped ? GO_ON : DEAD;
            else if (reg_isFile(o1) && sfr_isPcl(o1))
                out = LIVE;
        } else if (reg == REG_W) {
            const bool kills = !skipped;
            switch (n->op_type) {
            case TK_MOVLW:
                out = kills ? DEAD : GO_ON;
                break;
            case TK_NOOPND:
                if (n->n_subop == 0x6AF3) // clrw
                    out = kills ? DEAD : GO_ON;
                else if (n->n_subop == 0x0007) // daw
                    out = LIVE;
                break;
            case TK_MOVFF: case TK_MOVFFL:
                if (names_w(o1) || (reg_isFile(&n->n_op2) && sfr_isPlusw(&n->n_op2)))
                    out = LIVE;
                else if (reg_isFile(&n->n_op2) && sfr_isWreg(&n->n_op2))
                    out = kills ? DEAD : GO_ON;
                break;
            case TK_MOVF: case TK_SWAPF: case TK_ROTATE: case TK_INCDEC: case TK_SKIPF:
                if (names_w(o1))
                    out = LIVE;
                else if (n->n_dest == TK_w)
                    out = kills ? DEAD : GO_ON;
                break;
            case TK_CLRF:
                if (reg_isFile(o1) && sfr_isPlusw(o1))
                    out = LIVE;
                else if (reg_isFile(o1) && sfr_isWreg(o1))
                    out = n->n_subop == 0x6C00 ? LIVE : (kills ? DEAD : GO_ON);
                break;
            case TK_BITOP: case TK_BTFSX:
                if (names_w(o1))
                    out = LIVE;
                break;
            case TK_MOVLB: case TK_LFSR: case TK_TBL: case TK_TBLX: case TK_DB: case TK_DS: case TK_SET:
            case TK_EQU: case TK_SETCNT: case TK_DBOP: case TK_BANKSEL: case TK_PAGESEL: case TK_IF:
            case TK_ELSE: case TK_ELSIF: case TK_ENDIF: case TK_ORG: case TK_ALIGN:
                break;
            case TK_CPFS:
                // tstfsz tests its register alone; the compares read W
                if (n->n_subop != 0x6600 || names_w(o1))
                    out = LIVE;
                break;
            case TK_ADDWF: case TK_LOGWF: case TK_SUBWF: case TK_MOVWF: case TK_MULWF:
            case TK_LITOP: case TK_PUSHPOP: case TK_PUSHL: case TK_TRAP: case TK_TRET: case TK_ADDFSR:
            case TK_ADDULNK: case TK_MOVSF: case TK_MOVSFL: case TK_MOVSS:
                out = LIVE;
                break;
            default:
                if (opt_isInstruction(n))
                    out = LIVE;
                break;
            }
        }
        if (out == LIVE)
            return true;
        if (out == DEAD)
            return false;
        if (out == GO_ON_KEEP)
            continue;
        skipped = next_skipped;
    }
}

} // namespace

void reg_forgetAll()
{
    rf = facts_t{};
}

void reg_forgetW(bool constant_too)
{
    rf.has_copy = false;
    if (constant_too)
        rf.has_const = false;
}

void reg_setW(const as_operand_t *op, bool clear)
{
    if ((op->o_kind & 0xFF) == AS_OPND_LITERAL) {
        rf.has_copy = false;
        rf.has_const = true;
        rf.wconst = op->o_value;
    } else if (reg_isFile(op)) {
        if (clear)
            rf.has_copy = false;
        rf.has_copy = true;
        rf.wcopy = *op;
    } else {
        rf.has_copy = rf.has_const = false;
    }
}

namespace {

// The value of an address operand without a "^ 0" or "& 0xFF" around it,
// which keep its low byte.
const as_value_t *address_of(const as_value_t *v)
{
    for (;;) {
        int64_t k;
        if (v->v_rtype == OBJ_CMPLX_XOR && v->v_left && v->v_right && opt_plain(v->v_right, &k) && k == 0) {
            v = v->v_left;
            continue;
        }
        const as_value_t *s = strip_low(v);
        if (s == v)
            return v;
        v = s;
    }
}

// The operand of "low X", which keeps the low byte of X, so that a banked
// operand written so compares by its low byte with other names.
const as_value_t *low_operand(const as_value_t *v)
{
    return v->v_rtype == OBJ_CMPLX_LOW && v->v_left && !v->v_right && v->v_offs == 0 ? v->v_left : v;
}

// A name defined in a psect of this module: the psect and the offset in it.
bool psect_place(const as_value_t *v, const as_symbol_t **psect, int64_t *offset)
{
    if (v->v_rtype != OBJ_CMPLX_NAME || !v->v_sym || (v->v_sym->s_flags & (AS_SYM_UNDEF | AS_SYM_EXTERN)))
        return false;
    const as_value_t &d = v->v_sym->s_value;
    if (d.v_rtype != OBJ_CMPLX_PSECT || !d.v_sym || d.v_left || d.v_right)
        return false;
    *psect = d.v_sym;
    *offset = d.v_offs + v->v_offs;
    return true;
}

// Two file operands that can never name the same register: different low
// address bytes (every addressing form keeps them), two names at different
// low bytes of one psect, or two different symbols.
bool distinct(const as_operand_t *a, const as_operand_t *b)
{
    int64_t x, y;
    if (opt_plain(&a->o_value, &x) && opt_plain(&b->o_value, &y))
        return (x & 0xFF) != (y & 0xFF);
    const as_value_t *p = low_operand(address_of(&a->o_value)), *q = low_operand(address_of(&b->o_value));
    const as_symbol_t *ps, *qs;
    if (psect_place(p, &ps, &x) && psect_place(q, &qs, &y) && ps == qs)
        return ((x - y) & 0xFF) != 0;
    const as_value_t &u = a->o_value, &v = b->o_value;
    return u.v_rtype == OBJ_CMPLX_NAME && v.v_rtype == OBJ_CMPLX_NAME && u.v_sym && v.v_sym && u.v_sym != v.v_sym &&
           u.v_offs == 0 && v.v_offs == 0;
}

} // namespace

void reg_written(const as_operand_t *op)
{
    // a byte of another psect the linker places apart leaves W's copy too
    if (rf.has_copy && (opt_operandsEqual(&rf.wcopy, op, true) || !reg_isFile(op) ||
                        (!distinct(&rf.wcopy, op) && !reg_apart(&rf.wcopy, op))))
        rf.has_copy = false;
    if (!reg_isFile(op))
        return;
    if (sfr_isStatus(op)) {
        rf.status[0] = rf.status[1] = 0;
        rf.has_copy = false;
    }
    const int fsr = sfr_fsrIndex(op);
    if (fsr) {
        // the pointer may reach the register W copies
        rf.has_copy = false;
        rf.has_fsr[fsr - 1] = false;
    }
    // a pointer register itself: the recorded address is gone
    const int k = sfr_kind(op);
    if (k == SFR_FSR0H || k == SFR_FSR0L)
        rf.has_fsr[0] = false;
    if (k == SFR_FSR1H || k == SFR_FSR1L)
        rf.has_fsr[1] = false;
    if (k == SFR_FSR2H || k == SFR_FSR2L)
        rf.has_fsr[2] = false;
}

void reg_bankChanged()
{
    if (rf.has_copy && !reg_isAccess(nullptr, &rf.wcopy) && rf.wcopy.o_access == TK_b)
        rf.has_copy = false;
}

bool reg_wIsConst()
{
    return rf.has_const && opt_plain(&rf.wconst);
}

int64_t reg_wConst()
{
    int64_t k = 0;
    opt_plain(&rf.wconst, &k);
    return k & 0xFF;
}

const as_value_t *reg_wConstValue()
{
    return rf.has_const ? &rf.wconst : nullptr;
}

const as_operand_t *reg_wCopy()
{
    return rf.has_copy ? &rf.wcopy : nullptr;
}

bool reg_isAccess(const as_node_t *n, const as_operand_t *op)
{
    (void)n;
    if (!reg_isFile(op))
        return false;
    if (op->o_access == ACC_ACCESS)
        return true;
    if (op->o_access == ACC_BANKED)
        return false;
    int64_t a;
    const chip_info_t *dev = as_device();
    return opt_plain(&op->o_value, &a) && dev && chip_isAccessBankAddr(dev, static_cast<uint32_t>(a));
}

void reg_fsrStore(unsigned fsr)
{
    if (fsr < 3) {
        rf.has_fsr[fsr] = rf.has_const;
        if (rf.has_const)
            rf.fsr[fsr] = rf.wconst;
    }
}

bool reg_flagsFromW(const as_node_t *n)
{
    for (const as_node_t *p = n->n_prev; p && p->op_type; p = p->n_prev) {
        if (p->n_flags & AS_NODE_NOASM)
            continue;
        bool answer;
        switch (p->op_type) {
        case TK_MOVLB: case TK_MOVWF: case TK_TRAP: case TK_DBOP: case TK_SETCNT:
            continue;
        case TK_NOOPND:
            if (p->n_subop != 0x6AF3)
                continue;
            answer = true; // clrw
            break;
        case TK_SWAPF: case TK_SKIPF:
            // into a file other than WREG: neither W nor a flag changes
            if (p->n_dest == TK_f && !sfr_isWreg(&p->n_op1))
                continue;
            return false;
        case TK_ROTATE:
            // a rotate sets Z and N from what it writes
            if (p->n_dest != TK_w && !sfr_isWreg(&p->n_op1))
                return false;
            answer = true;
            break;
        case TK_SUBWF: case TK_MOVF: case TK_LOGWF: case TK_INCDEC: case TK_ADDWF:
            if (p->n_dest != TK_w)
                return false;
            answer = true;
            break;
        case TK_LITOP:
            // mullw leaves the flags alone
            if (p->n_subop == 0x0D00)
                return false;
            answer = true;
            break;
        default:
            // movlw changes W but not Z or N
            return false;
        }
        for (const as_node_t *q = p->n_prev; q && q->op_type; q = q->n_prev) {
            if (q->n_flags & AS_NODE_NOASM)
                continue;
            return !opt_isSkip(q) && answer;
        }
        return answer;
    }
    return false;
}

bool nxtuse(unsigned reg, const as_node_t *start, const as_node_t *stop, const as_node_t *stop2,
            bool start_skipped)
{
    return walk(reg, start, stop, stop2, start_skipped);
}

bool reg_liveAfter(unsigned reg, const as_node_t *n)
{
    return nxtuse(reg, n->n_next, n, nullptr, opt_isSkip(n));
}

bool reg_compiledReturn(const as_node_t *n)
{
    const char *c = node_comment(n);
    return c && strncmp(c, ";funcret", 8) == 0;
}

bool reg_returnFreesW(const as_node_t *n)
{
    const char *c = node_comment(n);
    return c && strcmp(c, ";funcret nw") == 0;
}

bool opt_isSkip(const as_node_t *n)
{
    return n->op_type == TK_BTFSX || n->op_type == TK_SKIPF || n->op_type == TK_CPFS;
}

uint16_t opt_countingInverse(uint16_t subop)
{
    switch (subop) {
    case 0x2C00: return 0x4C00; // decfsz, dcfsnz
    case 0x4C00: return 0x2C00;
    case 0x3C00: return 0x4800; // incfsz, infsnz
    case 0x4800: return 0x3C00;
    default: return 0;
    }
}

bool opt_isInstruction(const as_node_t *n)
{
    return gram_is_instruction(static_cast<int>(n->op_type));
}

bool opt_isPureStore(const as_node_t *n)
{
    // negf reads its operand
    return n->op_type == TK_MOVWF || (n->op_type == TK_CLRF && n->n_subop != 0x6C00);
}

bool opt_opIndirect(const as_operand_t *op)
{
    return reg_isFile(op) && sfr_isIndirect(op);
}

bool opt_isVolatile(const as_node_t *n)
{
    return (n->n_flags & (AS_NODE_VOLATILE | AS_NODE_INDEXED)) || opt_opIndirect(&n->n_op1) ||
           opt_opIndirect(&n->n_op2);
}

bool opt_isProtected(const as_node_t *n)
{
    return (n->n_flags & (AS_NODE_CANNOTATED | AS_NODE_NOOPT)) != 0;
}

bool opt_plain(const as_value_t *v, int64_t *value)
{
    if (!expr_is_const(v))
        return false;
    if (value)
        *value = v->v_offs;
    return true;
}

bool opt_operandsEqual(const as_operand_t *a, const as_operand_t *b, bool strict)
{
    if ((a->o_kind & 0xFF) != (b->o_kind & 0xFF))
        return false;
    if ((a->o_flags & AS_OPND_INDEXED) != (b->o_flags & AS_OPND_INDEXED))
        return false;
    // strict: the same addressing, so that the same BSR means the same register
    if (strict && (a->o_kind & 0xFF) == AS_OPND_FILE && a->o_access != b->o_access)
        return false;
    // "x ^ 0" is x: an access-bank name made so by one rule and written
    // plainly by another is one register
    return expr_equal(const_cast<as_value_t *>(address_of(&a->o_value)),
                      const_cast<as_value_t *>(address_of(&b->o_value)));
}

bool reg_distinct(const as_operand_t *a, const as_operand_t *b)
{
    // an indexed or indirect operand may reach any register
    if (!reg_isFile(a) || !reg_isFile(b) || ((a->o_flags | b->o_flags) & AS_OPND_INDEXED) || opt_opIndirect(a) ||
        opt_opIndirect(b))
        return false;
    return distinct(a, b);
}

namespace {

std::set<const as_symbol_t *> private_names;
// private names that hold their function's value at its return
std::set<const as_symbol_t *> value_names;

// The name an operand names directly, as a file register, or null.
const as_symbol_t *file_name(const as_operand_t *op)
{
    if (!reg_isFile(op) || (op->o_flags & AS_OPND_INDEXED) || opt_opIndirect(op))
        return nullptr;
    const as_value_t *v = low_operand(address_of(&op->o_value));
    return v->v_rtype == OBJ_CMPLX_NAME && v->v_sym && v->v_sym->s_name ? v->v_sym : nullptr;
}

// Whether function's code is the home of the "f@x" name: the function
// label is f or _f.
bool owns(const char *function, const char *name)
{
    const char *at = strchr(name, '@');
    const size_t n = static_cast<size_t>(at - name);
    if (strncmp(function, name, n) == 0 && function[n] == 0)
        return true;
    return function[0] == '_' && strncmp(function + 1, name, n) == 0 && function[n + 1] == 0;
}

bool label_place(const as_symbol_t *s, const as_symbol_t **psect, int64_t *offset)
{
    as_value_t v{};
    v.v_rtype = OBJ_CMPLX_NAME;
    v.v_sym = const_cast<as_symbol_t *>(s);
    return psect_place(&v, psect, offset);
}

bool compiled_stack_label(const as_symbol_t *s)
{
    const as_symbol_t *psect;
    int64_t offset;
    return label_place(s, &psect, &offset) && psect->s_name &&
           strncmp(psect->s_name, "cstack", 6) == 0 && !(psect->s_flags & (AS_SYM_OVRLD | AS_SYM_ABS));
}

// Whether two labels stand at one place of one psect.
bool same_place(const as_symbol_t *a, const as_symbol_t *b)
{
    const as_symbol_t *pa, *pb;
    int64_t x, y;
    return label_place(a, &pa, &x) && label_place(b, &pb, &y) && pa == pb && x == y;
}

// The symbols a value names: those with '@' into out, the others into
// others when it is given.
void named_in(const as_value_t *v, std::vector<const as_symbol_t *> *out,
              std::set<const as_symbol_t *> *others = nullptr)
{
    if (!v)
        return;
    if (v->v_sym && v->v_sym->s_name && strchr(v->v_sym->s_name, '@'))
        out->push_back(v->v_sym);
    else if (v->v_sym && others)
        others->insert(v->v_sym);
    named_in(v->v_left, out, others);
    named_in(v->v_right, out, others);
}

} // namespace

bool reg_frameOf(const as_operand_t *op, const as_symbol_t *function)
{
    const as_symbol_t *s = file_name(op);
    return s && function && function->s_name && strchr(s->s_name, '@') && compiled_stack_label(s) &&
           owns(function->s_name, s->s_name);
}

bool reg_inCompiledStack(const as_operand_t *op)
{
    const as_symbol_t *s = file_name(op);
    return s && compiled_stack_label(s);
}

void reg_forgetPrivate()
{
    private_names.clear();
    value_names.clear();
}

void reg_findPrivate()
{
    private_names.clear();
    value_names.clear();
    std::set<const as_symbol_t *> named, spoilt;
    std::vector<const as_symbol_t *> names;
    // a function called through a pointer shares its frame with the other
    // targets of the pointer in ways no name shows: its variables stay
    // apart from this
    std::set<const as_symbol_t *> addressed;
    std::map<const as_symbol_t *, const as_symbol_t *> home; // variable -> function label
    // parameters that other functions only store into, before their call
    std::set<const as_symbol_t *> passed;
    for (as_psectlist_t *pl : as_model.psects) {
        const as_symbol_t *function = nullptr;
        for (const as_node_t *n = pl->pl_head.n_next; n && n->op_type; n = n->n_next) {
            if (n->op_type == TK_NAME && n->n_sym && n->n_sym->s_name) {
                const char *label = n->n_sym->s_name;
                if (strncmp(label, "__end_of", 8) == 0) {
                    function = nullptr;
                } else {
                    const std::string end = std::string("__end_of") + label;
                    const as_symbol_t *e = sym_find(end.c_str());
                    if (e && !(e->s_flags & AS_SYM_UNDEF))
                        function = n->n_sym;
                }
                continue;
            }
            const bool code = opt_isInstruction(n);
            for (const as_operand_t *op : {&n->n_op1, &n->n_op2}) {
                names.clear();
                named_in(&op->o_value, &names, node_is_jump(n) ? nullptr : &addressed);
                const as_symbol_t *direct = code ? file_name(op) : nullptr;
                const bool stored = n->op_type == TK_MOVFF ? op == &n->n_op2 : opt_isPureStore(n);
                for (const as_symbol_t *s : names) {
                    if (s == direct && function && owns(function->s_name, s->s_name)) {
                        named.insert(s);
                        home[s] = function;
                    } else if (s == direct && stored && !opt_isVolatile(n)) {
                        passed.insert(s);
                    } else {
                        spoilt.insert(s);
                    }
                }
            }
            for (const as_dataitem_t *d = n->n_data; d; d = d->d_next) {
                names.clear();
                named_in(&d->d_value, &names, &addressed);
                spoilt.insert(names.begin(), names.end());
            }
        }
    }
    for (const as_symbol_t *s : named) {
        if (spoilt.count(s) || addressed.count(home[s]) || (s->s_flags & AS_SYM_UNDEF) || !compiled_stack_label(s))
            continue;
        // the function's return value ("?f"), which may share the bytes
        const as_symbol_t *r = sym_find((std::string("?") + home[s]->s_name).c_str());
        const bool value_read = r && addressed.count(r);
        // a parameter that others store into is private too when that
        // value has a label; where code names the value, which may lie on
        // any parameter, the callers read it at each return
        if (passed.count(s) && !r)
            continue;
        private_names.insert(s);
        // the return value's label laid on it, and the value read
        if (value_read && (same_place(r, s) || passed.count(s)))
            value_names.insert(s);
    }
}

bool reg_isValueLabel(const as_operand_t *op)
{
    const as_symbol_t *s = file_name(op);
    return s && s->s_name[0] == '?' && s->s_name[1] != '?';
}

bool reg_isValueName(const as_operand_t *op)
{
    const as_symbol_t *s = file_name(op);
    return s && value_names.count(s);
}

bool reg_isTemp(const as_operand_t *op)
{
    const as_symbol_t *s = file_name(op);
    if (!s || (s->s_flags & AS_SYM_UNDEF))
        return false;
    return strncmp(s->s_name, "??", 2) == 0 || private_names.count(s);
}

namespace {

enum temp_step_t { TEMP_ON, TEMP_READ, TEMP_WRITTEN };

bool other_psect(const as_operand_t *a, const as_operand_t *b)
{
    if (((a->o_flags | b->o_flags) & AS_OPND_INDEXED) || opt_opIndirect(a) || opt_opIndirect(b))
        return false;
    const as_symbol_t *pa, *pb;
    int64_t x, y;
    if (!psect_place(low_operand(address_of(&a->o_value)), &pa, &x) ||
        !psect_place(low_operand(address_of(&b->o_value)), &pb, &y) || pa == pb)
        return false;
    const uint64_t fixed = AS_SYM_OVRLD | AS_SYM_ABS;
    return !(pa->s_flags & fixed) && !(pb->s_flags & fixed);
}

// What x does to the temporary t: reads it (or may), writes all of it, or
// neither. A skipped instruction may not run, so its write does not count.
temp_step_t temp_effect(const as_operand_t *t, const as_node_t *x, bool skipped)
{
    const bool ff = x->op_type == TK_MOVFF || x->op_type == TK_MOVFFL;
    const as_operand_t *src = &x->n_op1, *dst = ff ? &x->n_op2 : &x->n_op1;
    // an SFR is no RAM byte, and no pointer reaches a temporary; an index
    // or another bank may
    auto may_be = [&](const as_operand_t *op) {
        return reg_isFile(op) && !(sfr_isSfr(op) && op->o_access != ACC_BANKED) && !reg_apart(op, t);
    };
    if (ff) {
        if (may_be(src))
            return TEMP_READ;
        if (may_be(dst))
            return reg_same(dst, t) && !skipped ? TEMP_WRITTEN : TEMP_READ;
        return TEMP_ON;
    }
    if (!may_be(src))
        return TEMP_ON;
    if (opt_isPureStore(x) && reg_same(src, t))
        return skipped ? TEMP_ON : TEMP_WRITTEN;
    return TEMP_READ;
}

} // namespace

bool reg_apart(const as_operand_t *a, const as_operand_t *b)
{
    // an SFR named in the access bank or by its address is no RAM byte
    auto sfr = [](const as_operand_t *op) {
        return reg_isFile(op) && sfr_isSfr(op) && !opt_opIndirect(op) && op->o_access != ACC_BANKED;
    };
    auto ram = [](const as_operand_t *op) { return reg_isFile(op) && !reg_mayBeSfr(op); };
    return reg_distinct(a, b) || other_psect(a, b) || (sfr(a) && ram(b)) || (ram(a) && sfr(b));
}

bool reg_otherPsect(const as_operand_t *a, const as_operand_t *b)
{
    return other_psect(a, b);
}

bool reg_samePsect(const as_operand_t *a, const as_operand_t *b)
{
    const as_symbol_t *pa, *pb;
    int64_t x, y;
    return psect_place(low_operand(address_of(&a->o_value)), &pa, &x) &&
           psect_place(low_operand(address_of(&b->o_value)), &pb, &y) && pa == pb;
}

bool reg_inComram(const as_operand_t *op)
{
    const as_symbol_t *ps;
    int64_t x;
    if (!reg_isFile(op) || !psect_place(low_operand(address_of(&op->o_value)), &ps, &x))
        return false;
    const as_symbol_t *cls = ps->s_psect.p_class;
    return cls && cls->s_name && strcmp(cls->s_name, "COMRAM") == 0;
}

bool reg_tempLiveAfter(const as_operand_t *t, const as_node_t *n)
{
    // paths by their first node, whether it may be skipped and whether it
    // is in code the function calls; each node once per state, and a
    // bounded walk in all
    struct path_t {
        const as_node_t *n;
        bool skipped;
        bool called;
    };
    std::vector<path_t> work{{n->n_next, opt_isSkip(n), false}};
    std::set<std::tuple<const as_node_t *, bool, bool>> seen;
    const as_symbol_t *name = file_name(t);
    const bool value = name && value_names.count(name);
    unsigned budget = 400;
    while (!work.empty()) {
        path_t p = work.back();
        work.pop_back();
        for (const as_node_t *x = p.n; ; x = x->n_next) {
            if (!x || (x->op_type == 0 && !x->n_next))
                return true;
            if (x->op_type == 0 || (x->n_flags & AS_NODE_NOASM) || x->op_type == TK_NAME)
                continue;
            if (!opt_isInstruction(x) || budget-- == 0)
                return true;
            const bool skipped = p.skipped;
            p.skipped = opt_isSkip(x);
            if (!seen.insert({x, skipped, p.called}).second)
                break;
            bool ends = false;
            switch (x->op_type) {
            case TK_GOTO: case TK_BRA: case TK_BCOND: {
                const as_value_t &v = x->n_op1.o_value;
                if (v.v_rtype != OBJ_CMPLX_NAME || !v.v_sym || !v.v_sym->s_labnode)
                    return true;
                work.push_back({v.v_sym->s_labnode, false, p.called});
                ends = x->op_type != TK_BCOND && !skipped;
                break;
            }
            case TK_CALL: case TK_RCALL: {
                // a compiled callee leaves its caller's temporaries alone,
                // but code called from the function (an abstracted
                // procedure) may read them: the callee is walked too
                const as_value_t &v = x->n_op1.o_value;
                if (v.v_rtype != OBJ_CMPLX_NAME || !v.v_sym)
                    return true;
                if (v.v_sym->s_labnode)
                    work.push_back({v.v_sym->s_labnode, false, true});
                break;
            }
            case TK_RETURN: case TK_RETLW:
                // the function's own return: its callers read the value
                if (value && !p.called)
                    return true;
                ends = !skipped;
                break;
            case TK_PUSHPOP:
                // the return stack only: a pointer call's stub pushes and
                // jumps to a compiled function, which leaves them alone too
                break;
            case TK_MOVLW: case TK_MOVF: case TK_MOVWF: case TK_MOVFF: case TK_CLRF: case TK_LOGWF: case TK_ADDWF:
            case TK_SUBWF: case TK_INCDEC: case TK_ROTATE: case TK_SWAPF: case TK_BITOP: case TK_BTFSX: case TK_SKIPF:
            case TK_CPFS: case TK_LITOP: case TK_MULWF: case TK_TBL: case TK_TBLX: case TK_LFSR: case TK_MOVLB:
            case TK_NOOPND: {
                for (const as_operand_t *op : {&x->n_op1, &x->n_op2})
                    if (reg_isFile(op) && (sfr_isPcl(op) || sfr_isBsr(op)))
                        return true;
                // a bank change makes a banked name another register
                if (x->op_type == TK_MOVLB && !reg_isAccess(nullptr, t))
                    return true;
                const temp_step_t e = temp_effect(t, x, skipped);
                if (e == TEMP_READ)
                    return true;
                ends = e == TEMP_WRITTEN;
                break;
            }
            default:
                return true;
            }
            if (ends)
                break;
        }
    }
    return false;
}

bool reg_same(const as_operand_t *a, const as_operand_t *b)
{
    if (!reg_isFile(a) || !reg_isFile(b) || ((a->o_flags | b->o_flags) & AS_OPND_INDEXED) || opt_opIndirect(a) ||
        opt_opIndirect(b))
        return false;
    if (opt_operandsEqual(a, b, true))
        return true;
    // two names at one place of a psect of this module, spelled alike: a
    // function's return value shares its bytes with its first parameter
    const as_symbol_t *pa, *pb;
    int64_t x0, y0;
    if (a->o_access == b->o_access && psect_place(address_of(&a->o_value), &pa, &x0) &&
        psect_place(address_of(&b->o_value), &pb, &y0) && pa == pb)
        return x0 == y0;
    // a movff's full address and an access-bank operand: the same RAM when
    // the full address lies in the access bank's RAM half; a name used
    // through the access bank is placed there, or that use reaches another
    // register already
    const as_operand_t *acc = a->o_access == ACC_ACCESS ? a : b->o_access == ACC_ACCESS ? b : nullptr;
    const as_operand_t *full = acc == a ? b : a;
    if (!acc || full->o_access != 0 || sfr_isSfr(acc) || sfr_isSfr(full))
        return false;
    const as_value_t *x = address_of(&full->o_value), *y = address_of(&acc->o_value);
    int64_t f, k;
    if (opt_plain(x, &f) && opt_plain(y, &k)) {
        const chip_info_t *dev = as_device();
        return f >= 0 && f < 0x100 && dev && chip_isAccessRamAddr(dev, static_cast<uint32_t>(f)) && (k & 0xFF) == f;
    }
    // or two names at one place of a psect of access RAM (a function's
    // value stored on its parameters)
    const as_symbol_t *px, *py;
    int64_t ox, oy;
    if (reg_inComram(full) && psect_place(x, &px, &ox) && psect_place(y, &py, &oy) && px == py)
        return ox == oy;
    return !expr_is_const(x) && !expr_is_const(y) && expr_equal(const_cast<as_value_t *>(x), const_cast<as_value_t *>(y));
}

bool reg_mayBeSfr(const as_operand_t *op)
{
    if (!reg_isFile(op))
        return false;
    if (sfr_isSfr(op))
        return true;
    // a banked offset reaches the SFRs through bank 15
    int64_t a;
    const chip_info_t *dev = as_device();
    return !(op->o_flags & AS_OPND_INDEXED) && !reg_isAccess(nullptr, op) && opt_plain(&op->o_value, &a) && dev &&
           chip_isAccessSfrOffset(dev, static_cast<uint32_t>(a & 0xFF));
}

bool reg_mayBeStatus(const as_operand_t *op)
{
    if (!reg_isFile(op))
        return false;
    if (sfr_isStatus(op))
        return true;
    int64_t a;
    const uint64_t st = sfr_kindAddr(SFR_STATUS);
    return st && reg_mayBeSfr(op) && opt_plain(&op->o_value, &a) && (a & 0xFF) == static_cast<int64_t>(st & 0xFF);
}
