// Register choices of a function's statements: statements generated under
// register pressure, parameters arriving in registers, register candidates.
#include "optim_regs.h"

#include <string>
#include <vector>

#include "alert.h"
#include "bitset.h"
#include "cg_pass.h"
#include "cg_sdb.h"
#include "cg_settings.h"
#include "cg_target.h"
#include "cgen.h"
#include "cgen_format.h"
#include "mach.h"
#include "optim_blocks.h"
#include "optim_super.h"
#include "ptrset.h"
#include "regs.h"
#include "sym.h"

vec_t *regs_redoList;

namespace {

// The masks of hardware registers tried in turn; the last is not applied.
constexpr uint64_t stmtMasks[] = {0x16fffffffffffffull};
constexpr uint32_t stmtMaskCount = sizeof stmtMasks / sizeof stmtMasks[0];

uint32_t candSerial;

template <typename T> T *at(vec_t *v, uint32_t i)
{
    return static_cast<T *>(vec_elementAt(v, i));
}

optim_block_t *firstBlock(optim_func_t *fp)
{
    return fp && vec_size(fp->f_blocks) ? at<optim_block_t>(fp->f_blocks, 0) : nullptr;
}

bool meets(const regset_t *a, const regset_t *b)
{
    return a && b && bitset_intersects(a, b);
}

// The usable registers that are still free.
regset_t *availableSet()
{
    regset_t *avail = cg_freeRegs ? bitset_copy(cg_freeRegs) : mach_usableRegs ? bitset_copy(mach_usableRegs) : bitset_new();
    if (mach_usableRegs)
        bitset_intersect(&avail, mach_usableRegs);
    return avail;
}

// A variable of vars held in a register that meets need, or an evicted
// candidate of the block; none when nothing can be freed.
sym_symbol_t *freeable(optim_func_t *fp, vec_t *vars, optim_block_t *bp, const regset_t *need)
{
    for (uint32_t i = 0; i < vec_size(vars); i++) {
        auto *v = at<sym_symbol_t>(vars, i);
        if (v && (v->s_flags2 & 0x2) && v->s_reg && regOverlaps(need, v->s_reg))
            return v;
    }
    if (!bp || !fp)
        return nullptr;
    for (uint32_t i = 0; i < vec_size(fp->f_cands); i++) {
        auto *c = at<optim_cand_t>(fp->f_cands, i);
        if (!c || !c->c_reg || !c->c_blocks || !ptrset_contains(c->c_blocks, bp) || !regOverlaps(need, c->c_reg))
            continue;
        for (uint32_t k = 0; k < vec_size(fp->f_blocks); k++) {
            auto *b = at<optim_block_t>(fp->f_blocks, k);
            if (!ptrset_contains(c->c_blocks, b))
                continue;
            if (optim_varuse_t *u = usageLookup(b, c->c_sym))
                u->v_reg = 0;
        }
        c->c_reg = 0;
        return c->c_sym;
    }
    return nullptr;
}

// The needed registers by name: "r1, r2".
std::string neededNames(const regset_t *need)
{
    std::string out;
    vec_t *members = need ? bitset_toVector(need) : nullptr;
    for (uint32_t i = 0; i < vec_size(members); i++) {
        const auto r = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(vec_elementAt(members, i)));
        if (!out.empty())
            out += ", ";
        out += regName(r);
    }
    vec_free(members);
    return out;
}

void queueRedo(optim_func_t *fp)
{
    sym_symbol_t *fn = fp ? fp->f_funcsym : nullptr;
    if (!fn || (fn->s_flags2 & S2_UNREACHABLE))
        return;
    if (!regs_redoList)
        regs_redoList = vec_new();
    for (uint32_t i = 0; i < vec_size(regs_redoList); i++)
        if (vec_elementAt(regs_redoList, i) == fn)
            return;
    vec_add(regs_redoList, fn);
}

void failed(optim_func_t *fp, const regset_t *need)
{
    if (super_allocIteration > 3) {
        if (!need || regSetIsEmpty(need))
            alert_once(712);
        else
            alert_once(1466, neededNames(need).c_str());
        return;
    }
    queueRedo(fp);
}

} // namespace

void regs_reset()
{
    if (regs_redoList)
        vec_free(regs_redoList);
    regs_redoList = nullptr;
    candSerial = 0;
}

void genStmtRegs(optim_func_t *fp, trees_node_t *stmt, vec_t *vars, optim_block_t *bp)
{
    if (!stmt || stmt->t_op == EMPTY)
        return;
    regset_t *avail = availableSet();
    regset_t *need = bitset_new();
    uint32_t mask = 0;
    bool done = false;
    for (;;) {
        regset_t *allowed = bitset_copy(avail);
        if (mask + 1 < stmtMaskCount)
            bitset_intersect(&allowed, regSetFromMask(stmtMasks[mask]));
        const int r = genMatch(stmt, CGEN_STMT, allowed);
        bitset_free(allowed);
        if (r == 0) {
            const bool was = suppress_output;
            suppress_output = true;
            genStatement(stmt);
            suppress_output = was;
            if (fp && stmt->t_used)
                bitset_union(&fp->f_usedregs, stmt->t_used);
            done = true;
            break;
        }
        bitset_assign(&need, regNeeded);
        const regset_t *own = regSetFromMask(stmtMasks[mask]);
        bool later = false;
        for (uint32_t k = mask + 1; k < stmtMaskCount; k++)
            later = later || meets(regSetFromMask(stmtMasks[k]), need);
        if (!later && meets(own, need)) {
            if (sym_symbol_t *v = freeable(fp, vars, bp, need)) {
                if (v->s_reg) {
                    bitset_add(&avail, v->s_reg);
                    bitset_add(&cg_freeRegs, v->s_reg);
                }
                symClearRegister(v);
                continue;
            }
        }
        uint32_t next = mask + 1;
        while (next < stmtMaskCount && !meets(regSetFromMask(stmtMasks[next]), need))
            next++;
        if (next >= stmtMaskCount)
            break;
        mask = next;
    }
    if (!done)
        failed(fp, need);
    bitset_free(need);
    bitset_free(avail);
}

void regsAtEntry(optim_func_t *fp)
{
    sym_symbol_t *fn = fp ? fp->f_funcsym : nullptr;
    if (!fn)
        return;
    optim_block_t *first = firstBlock(fp);
    for (uint32_t i = 0; i < vec_size(fn->s_paramlist); i++) {
        auto *p = at<sym_symbol_t>(fn->s_paramlist, i);
        if (!p)
            continue;
        const uint32_t reg = p->s_parmreg;
        if (!reg || !(p->s_flags2 & S2_REFERENCED)) {
            symClearRegister(p);
            continue;
        }
        optim_varuse_t *u = first ? usageLookup(first, p) : nullptr;
        if (u && (u->v_entry & VE_PLAINSET)) {
            symClearRegister(p);
            continue;
        }
        symSetRegister(p, reg);
        if (cg_freeRegs)
            bitset_remove(&cg_freeRegs, reg);
        bool store = (p->s_flags2 & 0x10) || !u || !u->v_reg;
        if (!store && first && first->b_pred) {
            for (uint32_t k = 0; k < vec_size(fp->f_blocks) && !store; k++) {
                auto *b = at<optim_block_t>(fp->f_blocks, k);
                if (!ptrset_contains(first->b_pred, b))
                    continue;
                optim_varuse_t *pu = usageLookup(b, p);
                store = pu && (pu->v_exit & VX_STORE);
            }
        }
        if (store)
            p->s_flags2 |= 0x10000;
    }
}

void entryMoves(optim_func_t *fp)
{
    sym_symbol_t *fn = fp ? fp->f_funcsym : nullptr;
    if (!fn)
        return;
    optim_block_t *first = firstBlock(fp);
    struct Move {
        sym_symbol_t *p;
        uint32_t to;
    };
    std::vector<Move> moves;
    regset_t *occupied = bitset_new();
    for (uint32_t i = 0; i < vec_size(fn->s_paramlist); i++) {
        auto *p = at<sym_symbol_t>(fn->s_paramlist, i);
        if (!p || !(p->s_flags2 & 0x2) || !p->s_reg)
            continue;
        const uint32_t reg = p->s_reg;
        symSetRegister(p, reg);
        if (p->s_flags2 & 0x10000) {
            symClearRegister(p);
            // The store reads the register: it is the matcher's to use.
            if (cg_freeRegs)
                bitset_add(&cg_freeRegs, reg);
            trees_node_t *t = dostore(p, reg);
            genExpr(t);
            nodeFreeTree(t);
            p->s_flags2 &= ~static_cast<uint64_t>(0x10000);
            continue;
        }
        bitset_add(&occupied, reg);
        optim_varuse_t *u = first ? usageLookup(first, p) : nullptr;
        if (u && u->v_reg && u->v_reg != reg)
            moves.push_back({p, u->v_reg});
        else if (u && u->v_reg == reg)
            u->v_entry &= ~VE_LOAD;
    }
    if (mach_usableRegs) {
        bitset_assign(&cg_freeRegs, mach_usableRegs);
        bitset_subtract(&cg_freeRegs, occupied);
    }
    while (!moves.empty()) {
        bool moved = false;
        for (size_t k = 0; k < moves.size();) {
            Move m = moves[k];
            if (meets(regSetOf(m.to), occupied)) {
                k++;
                continue;
            }
            const uint32_t old = m.p->s_reg;
            if (old)
                bitset_remove(&occupied, old);
            if (cg_freeRegs)
                bitset_remove(&cg_freeRegs, m.to);
            trees_node_t *t = doload(m.p, m.to);
            genExpr(t);
            nodeFreeTree(t);
            if (old && cg_freeRegs)
                bitset_add(&cg_freeRegs, old);
            bitset_add(&occupied, m.to);
            symSetRegister(m.p, m.to);
            if (optim_varuse_t *u = usageLookup(first, m.p))
                u->v_entry &= ~VE_LOAD;
            moves.erase(moves.begin() + static_cast<std::ptrdiff_t>(k));
            moved = true;
        }
        if (moved || moves.empty())
            continue;
        regset_t *targets = bitset_new();
        for (const Move &m : moves)
            bitset_union(&targets, regSetOf(m.to));
        bool broken = false;
        for (const Move &m : moves) {
            if (!m.p->s_reg || !regOverlaps(targets, m.p->s_reg))
                continue;
            const uint32_t reg = m.p->s_reg;
            symClearRegister(m.p);
            if (cg_freeRegs)
                bitset_add(&cg_freeRegs, reg);
            trees_node_t *t = dostore(m.p, reg);
            genExpr(t);
            nodeFreeTree(t);
            m.p->s_flags2 |= 0x1000000;
            bitset_remove(&occupied, reg);
            broken = true;
            break;
        }
        bitset_free(targets);
        // A target held by something without a move of its own never
        // clears: give up rather than loop.
        if (!broken)
            break;
    }
    bitset_free(occupied);
}

void candRefresh(optim_cand_t *c)
{
    if (!c || !c->c_blocks || ptrset_size(c->c_blocks) == 0 || !c->c_func)
        return;
    regset_t *free = bitset_new();
    if (cg_freeRegs)
        bitset_assign(&free, cg_freeRegs);
    if (mach_usableRegs)
        bitset_intersect(&free, mach_usableRegs);
    uint32_t uses = 0;
    for (uint32_t k = 0; k < vec_size(c->c_func->f_blocks); k++) {
        auto *b = at<optim_block_t>(c->c_func->f_blocks, k);
        if (!ptrset_contains(c->c_blocks, b))
            continue;
        if (b->b_regs)
            bitset_subtract(&free, b->b_regs);
        if (optim_varuse_t *u = usageLookup(b, c->c_sym))
            uses += u->v_uses;
    }
    c->c_uses = static_cast<uint16_t>(uses);
    if (!c->c_free || !bitset_equals(free, c->c_free)) {
        if (c->c_free)
            bitset_free(c->c_free);
        c->c_free = free;
        c->c_flags |= CAND_CHANGED;
    } else {
        bitset_free(free);
    }
}

void candFree(optim_cand_t *c)
{
    if (!c)
        return;
    if (c->c_blocks && c->c_func) {
        for (uint32_t k = 0; k < vec_size(c->c_func->f_blocks); k++) {
            auto *b = at<optim_block_t>(c->c_func->f_blocks, k);
            if (!ptrset_remove(c->c_blocks, b))
                continue;
            if (optim_varuse_t *u = usageLookup(b, c->c_sym)) {
                u->v_exit &= ~VX_CAND;
                u->v_reg = 0;
            }
            c->c_flags |= CAND_CHANGED;
        }
    }
    c->c_uses = c->c_gain = 0;
    c->c_net = 0;
    if (c->c_free)
        bitset_free(c->c_free);
    if (c->c_blocks)
        ptrset_free(c->c_blocks);
    delete c;
}

int candCompare(const optim_cand_t *a, const optim_cand_t *b)
{
    if (a->c_net != b->c_net)
        return a->c_net > b->c_net ? -1 : 1;
    if (a->c_uses != b->c_uses)
        return a->c_uses > b->c_uses ? -1 : 1;
    const bool pa = a->c_sym && a->c_sym->s_parmreg, pb = b->c_sym && b->c_sym->s_parmreg;
    if (pa != pb)
        return pa ? -1 : 1;
    return 0;
}

void regsAtStatement(optim_block_t *bp, uint32_t i, uint32_t mode)
{
    if (!bp)
        return;
    const uint32_t last = vec_size(bp->b_trees) ? vec_size(bp->b_trees) - 1 : 0;
    for (uint32_t k = 0; k < vec_size(bp->b_regvars); k++) {
        auto *u = at<optim_varuse_t>(bp->b_regvars, k);
        sym_symbol_t *v = u ? u->v_sym : nullptr;
        if (!v || !u->v_reg)
            continue;
        const uint32_t r = u->v_reg;
        if (i == u->v_first) {
            const uint32_t before = (v->s_flags2 & 0x2) ? v->s_reg : 0;
            if (u->v_entry & VE_LOAD) {
                trees_node_t *t = doload(v, r);
                genExpr(t);
                nodeFreeTree(t);
                symSetRegister(v, r);
                if (mode == 0 && before != r)
                    sdb_update(v);
            } else if (before != r && mode == 0) {
                if (asmComments)
                    emit(";; %s allocated to %s\n", symName(v), regName(r));
                sdb_update(v);
                symSetRegister(v, r);
            } else {
                symSetRegister(v, r);
            }
            bitset_remove(&cg_freeRegs, r);
        }
        const bool stores = u->v_exit & VX_STORE;
        if ((v->s_flags2 & 0x2) && u->v_lastuse < i && u->v_lastset != V_NONE && u->v_lastset >= i && stores) {
            symClearRegister(v);
            bitset_add(&cg_freeRegs, r);
            u->v_reg = 0;
            if (mode == 0)
                sdb_update(v);
        } else if (i == last && u->v_lastuse == i && ptrset_size(bp->b_succ) >= 2 && stores) {
            symClearRegister(v);
            trees_node_t *t = dostore(v, r);
            genExpr(t);
            nodeFreeTree(t);
            u->v_exit |= VX_STORED;
            if (u->v_lastset == i) {
                bitset_add(&cg_freeRegs, r);
                if (mode == 0)
                    u->v_reg = 0;
            } else {
                symSetRegister(v, r);
                if (mode == 0)
                    sdb_update(v);
            }
        }
        if (u->v_reg && i == u->v_lastuse && (u->v_exit & VX_COPY))
            bitset_add(&cg_freeRegs, u->v_reg);
    }
}

void blocksDryRun(optim_func_t *fp)
{
    // The emission walk itself, silent: block state words and the
    // function's register figures come out as the real emission makes them.
    if (fp && fp->f_funcsym)
        funcRegenerate(fp->f_funcsym);
}
