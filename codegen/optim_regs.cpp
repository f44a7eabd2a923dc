// Register choices of a function's statements: statements generated under
// register pressure, parameters arriving in registers, register candidates.
#include "optim_regs.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "alert.h"
#include "bitset.h"
#include "cg_pass.h"
#include "cg_sdb.h"
#include "cg_settings.h"
#include "cg_target.h"
#include "cgen.h"
#include "cgen_format.h"
#include "fold.h"
#include "mach.h"
#include "matrix.h"
#include "optim_blocks.h"
#include "optim_super.h"
#include "ptrset.h"
#include "qvdebug.h"
#include "regs.h"
#include "sym.h"
#include "trees_walk.h"

// Functions to be generated again because a statement got no code. The list is null until
// queueRedo needs it, holds a function at most once, and is released by regs_reset.
vec_t *regs_redoList;

namespace {

// The masks of hardware registers tried in turn; the last is not applied.
constexpr uint64_t stmtMasks[] = {0x16fffffffffffffull};
// With one mask the count is 1, so in genStmtRegs the test 0 + 1 < 1 fails at once and the first
// attempt already runs with the full available set. A mask added in front of the last would be
// applied.
constexpr uint32_t stmtMaskCount = sizeof stmtMasks / sizeof stmtMasks[0];

// The last serial handed out. It is incremented before use, so the first candidate after
// regs_reset gets 1.
uint32_t candSerial;

// The cast is unchecked: the caller must name the type the vector really holds.
template <typename T> T *at(vec_t *v, uint32_t i)
{
    return static_cast<T *>(vec_elementAt(v, i));
}

optim_block_t *firstBlock(optim_func_t *fp)
{
    return fp && vec_size(fp->f_blocks) ? at<optim_block_t>(fp->f_blocks, 0) : nullptr;
}

// A null set counts as empty here and meets nothing, so callers need not test for it.
bool meets(const regset_t *a, const regset_t *b)
{
    return a && b && bitset_intersects(a, b);
}

// The usable registers that are still free.
regset_t *availableSet()
{
    // Without a free set the usable registers stand in, and without either the result is empty.
    // The intersection keeps out registers that were marked free but are not usable. The caller
    // frees the returned copy.
    regset_t *avail = cg_freeRegs ? bitset_copy(cg_freeRegs) : mach_usableRegs ? bitset_copy(mach_usableRegs) : bitset_new();
    if (mach_usableRegs)
        bitset_intersect(&avail, mach_usableRegs);
    return avail;
}

// A variable of vars held in a register that meets need, or an evicted
// candidate of the block; none when nothing can be freed.
sym_symbol_t *freeable(optim_func_t *fp, vec_t *vars, optim_block_t *bp, const regset_t *need)
{
    // Variables of the list come before candidates. A variable is returned still holding its
    // register: the caller reads s_reg, gives the register back and only then clears it.
    for (uint32_t i = 0; i < vec_size(vars); i++) {
        auto *v = at<sym_symbol_t>(vars, i);
        if (v && (v->s_flags2 & 0x2) && v->s_reg && regOverlaps(need, v->s_reg))
            return v;
    }
    // Without a block or a function there is no candidate to evict, so only the list could have
    // helped.
    if (!bp || !fp)
        return nullptr;
    for (uint32_t i = 0; i < vec_size(fp->f_cands); i++) {
        auto *c = at<optim_cand_t>(fp->f_cands, i);
        if (!c || !c->c_reg || !c->c_blocks || !ptrset_contains(c->c_blocks, bp) || !regOverlaps(need, c->c_reg))
            continue;
        // The candidate's register is withdrawn in all of its blocks, not just in bp, so that no
        // usage record goes on naming a register the candidate has lost.
        for (uint32_t k = 0; k < vec_size(fp->f_blocks); k++) {
            auto *b = at<optim_block_t>(fp->f_blocks, k);
            if (!ptrset_contains(c->c_blocks, b))
                continue;
            if (optim_varuse_t *u = usageLookup(b, c->c_sym))
                u->v_reg = 0;
        }
        // With c_reg at 0 the candidate fails the test above on the next call, so a retry cannot
        // pick it again.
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
        // The vector carries register numbers in its pointer slots. They are converted back, never
        // dereferenced.
        const auto r = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(vec_elementAt(members, i)));
        if (!out.empty())
            out += ", ";
        out += regName(r);
    }
    vec_free(members);
    return out;
}

// Several statements of one function may fail in a pass, so the list is searched before adding.
// Unreachable functions are not queued.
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

// Up to iteration 3 a failure only queues the function for another try; from iteration 4 on it is
// reported, with the register names if any were needed. At iteration 3 nothing is reported, at 4
// nothing is queued.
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

uint32_t candNextSerial()
{
    return ++candSerial;
}

// Setting the pointer to null after the release matters: queueRedo creates a list only when it
// finds null, and would otherwise add to freed memory.
void regs_reset()
{
    if (regs_redoList)
        vec_free(regs_redoList);
    regs_redoList = nullptr;
    candSerial = 0;
}

namespace {

// An element address at a folded index, (a - x) + k or (a + y) + k, as
// the base plus one offset computed first: (a + (k - x)) or (a + (y + k)).
// Only reads through such a sum have rules of their own; as a value (an
// argument, a stored pointer) the sum has none. True when a sum changed.

bool offsetFirst(trees_node_t *tp)
{
    if (!tp)
        return false;
    // Children are rewritten before the node itself. In each step the recursive call stands left
    // of the ||, so it runs even when an earlier child has already changed.
    bool changed = false;
    if (tp->t_op == CALLARGS && tp->t_args)
        for (uint32_t k = 0; k < vec_size(tp->t_args); k++)
            changed = offsetFirst(static_cast<trees_node_t *>(vec_elementAt(tp->t_args, k))) || changed;
    const uint32_t arity = lexArity(tp->t_op);
    if (arity == UNARY || arity == BINARY)
        changed = offsetFirst(tp->t_left) || changed;
    if (arity == BINARY)
        changed = offsetFirst(tp->t_right) || changed;
    trees_node_t *l = tp->t_left, *k = tp->t_right;
    // Only a pointer sum with a constant on the right and another sum or difference on the left
    // qualifies. A change made further down is still reported to the caller.
    if (tp->t_op != PLUS || !isptr(tp) || !l || !k || k->t_op != CONST || (l->t_op != MINUS && l->t_op != PLUS))
        return changed;
    // The inner left side must be the pointer and x a variable integer.
    trees_node_t *a = l->t_left, *x = l->t_right;
    if (!a || !x || !isptr(a) || isptr(x) || nodeIsConstExpr(x) || !typeIsIntegral(x->t_type))
        return changed;
    // The offset is computed in at most two bytes. For a 3-byte pointer the size is 2: a 1-byte x
    // is converted up, while a 4-byte x or constant ends the rewrite instead of being cut.
    const uint32_t size = std::min<uint32_t>(nodeSize(tp), 2);
    sym_type_t *ot = typeFindBasic(size, ARITH_SIGNED);
    if (!ot || nodeSize(x) > size || nodeSize(k) > size)
        return changed;
    // The temporary node only carries the target type into the conversion and is freed right after
    // it.
    trees_node_t *tn = nodeNewType(ot);
    x = nodeConvertTo(x, tn);
    nodeFree(tn);
    k->t_type = ot;
    // l becomes the offset: k - x, or x + k
    if (l->t_op == MINUS) {
        // The operand order matters for a difference. With x = 3 and k = 10, (a - 3) + 10 becomes
        // a + (10 - 3), which is a + 7 both ways.
        l->t_left = k;
        l->t_right = x;
    } else {
        l->t_left = x;
        l->t_right = k;
    }
    l->t_type = ot;
    // The node was a pointer sum and is now an integer offset, so what was attached to it as a
    // pointer no longer applies.
    l->t_point = nullptr;
    tp->t_left = a;
    tp->t_right = l;
    return true;
}

// x *= y made of x = x * y after the rewrite into calls had run (an arm of
// ?: that stores into its own destination, at --opt=space): the rules make
// a product in line only as x = x * y. True when the statement changed.
bool productPlain(trees_node_t *tp)
{
    // The left side will appear twice, as destination and as factor, so it must have no side
    // effects. Only the root of the statement is looked at, and floating-point products are left
    // alone.
    if (!tp || tp->t_op != ASMUL || !tp->t_left || !tp->t_right || nodeSideEffects(tp->t_left) != 0 ||
        typeArithClass(tp->t_type) == ARITH_FLOAT)
        return false;
    // The left side is copied so that the assignment and the product do not share a subtree, while
    // the right side moves into the product without a copy.
    trees_node_t *product = buildtree(MUL, nodeCopyTree(tp->t_left), tp->t_right);
    product->t_type = tp->t_type;
    tp->t_op = ASSIGN;
    tp->t_right = product;
    return true;
}

} // namespace

namespace {

// The statements' matches kept while a function's blocks are built and
// generated again: most statements are matched again on the same tree
// under the same registers. Looked up only; the records are reused.
struct KeptMatches {
    // While this is off, keptMatch returns null and genStmtRegs matches each statement afresh.
    bool on = false;
    // Keyed by the statement's address, not by its contents.
    std::unordered_map<const trees_node_t *, match_kept_t *> byStmt;
    // Emptied records waiting to be handed out again by keptMatch.
    std::vector<match_kept_t *> spare;
};
KeptMatches keptMatches;

match_kept_t *keptMatch(const trees_node_t *stmt)
{
    if (!keptMatches.on)
        return nullptr;
    // Indexing inserts a null entry for a new statement, and the reference lets the record found
    // or made below be stored straight into the map.
    match_kept_t *&k = keptMatches.byStmt[stmt];
    if (!k) {
        if (keptMatches.spare.empty()) {
            k = matchKeptNew();
        } else {
            k = keptMatches.spare.back();
            keptMatches.spare.pop_back();
        }
    }
    return k;
}

} // namespace

// Switching in either direction forgets all matches. Each record is emptied and moved to the
// spares before the map is cleared, so an entry cannot be met later by another tree that happens
// to sit at the same address.
void regs_keepMatches(bool on)
{
    for (auto &e : keptMatches.byStmt) {
        matchKeep(e.second, nullptr, 0, nullptr);
        keptMatches.spare.push_back(e.second);
    }
    keptMatches.byStmt.clear();
    keptMatches.on = on;
}

// Matches one statement against the free registers. When that fails, a register is taken from a
// variable or candidate and the match repeated; when nothing can be freed, the tree is rewritten
// and tried once more from the start. A final failure sets NODE_NOCODE and goes to failed().
void genStmtRegs(optim_func_t *fp, trees_node_t *stmt, vec_t *vars, optim_block_t *bp, bool expand)
{
    if (!stmt || stmt->t_op == EMPTY)
        return;
    // The flag may be left from an earlier run over the same tree; it must tell only how this run
    // ended.
    stmt->t_flag &= ~NODE_NOCODE;
    regset_t *avail = availableSet();
    regset_t *need = bitset_new();
    uint32_t mask = 0;
    bool done = false;
    for (;;) {
        // Each attempt works on its own copy, because narrowing by a mask must not shrink avail
        // for the attempts after it.
        regset_t *allowed = bitset_copy(avail);
        if (mask + 1 < stmtMaskCount)
            bitset_intersect(&allowed, regSetFromMask(stmtMasks[mask]));
        match_kept_t *kept = keptMatch(stmt);
        // A kept match that can be put back for this statement and this register set replaces the
        // matcher run and counts as success, the same as a result of 0.
        const bool putBack = kept && matchPutBack(kept, stmt, CGEN_STMT, allowed);
        const int r = putBack ? 0 : genMatch(stmt, CGEN_STMT, allowed);
        if (putBack)
            matchKeepAgain(kept, stmt);
        else if (r == 0 && kept)
            matchKeep(kept, stmt, CGEN_STMT, allowed);
        bitset_free(allowed);
        if (r == 0) {
            // The silent expansion is skipped only when the caller passed expand as false and the
            // statement is known to leave no trace. The old suppress_output is restored rather
            // than set to false, since the caller may itself be running silently.
            if (expand || !expand_silentLeavesNoTrace(stmt)) {
                const bool was = suppress_output;
                suppress_output = true;
                genStatement(stmt);
                suppress_output = was;
            }
            if (fp && stmt->t_used)
                bitset_union(&fp->f_usedregs, stmt->t_used);
            done = true;
            break;
        }
        // A copy is taken because regNeeded is shared and the next match attempt may replace its
        // contents.
        bitset_assign(&need, regNeeded);
        const regset_t *own = regSetFromMask(stmtMasks[mask]);
        bool later = false;
        for (uint32_t k = mask + 1; k < stmtMaskCount; k++)
            later = later || meets(regSetFromMask(stmtMasks[k]), need);
        // A register is taken from a variable only when no later mask offers a needed register and
        // the current mask does, so the cheaper choices go first.
        if (!later && meets(own, need)) {
            if (sym_symbol_t *v = freeable(fp, vars, bp, need)) {
                // The register is read before the symbol is cleared and returned to both sets:
                // avail was copied at the start and feeds the retry, cg_freeRegs serves the
                // statements that follow. An evicted candidate may have no s_reg; then the retry
                // runs with the same set.
                if (v->s_reg) {
                    bitset_add(&avail, v->s_reg);
                    bitset_add(&cg_freeRegs, v->s_reg);
                }
                symClearRegister(v);
                continue;
            }
        }
        // Masks that contain none of the needed registers are passed over, since trying them could
        // not cure this failure.
        uint32_t next = mask + 1;
        while (next < stmtMaskCount && !meets(regSetFromMask(stmtMasks[next]), need))
            next++;
        if (next >= stmtMaskCount)
            break;
        mask = next;
    }
    // The recursion comes to an end: a rewritten sum no longer has a constant on its right, and a
    // rewritten product is an ASSIGN instead of an ASMUL. Both sets are freed first because the
    // inner call builds its own and also settles the final result.
    if (!done && (offsetFirst(stmt) || productPlain(stmt))) {
        TRACEF("offset computed first or product made plain: %s", treePrefixText(stmt));
        bitset_free(need);
        bitset_free(avail);
        genStmtRegs(fp, stmt, vars, bp, expand);
        return;
    }
    if (!done) {
        TRACEF("no code for: %s", treePrefixText(stmt));
        stmt->t_flag |= NODE_NOCODE;
        failed(fp, need);
    }
    bitset_free(need);
    bitset_free(avail);
}

// Puts each parameter into the register it arrives in and takes that register out of the free set.
// Parameters that must be in memory get flag 0x10000, which entryMoves turns into a store, so this
// has to run before entryMoves.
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
        // A parameter that arrives in no register, or that is never referenced, holds none.
        if (!reg || p->s_refs == 0) {
            symClearRegister(p);
            continue;
        }
        optim_varuse_t *u = first ? usageLookup(first, p) : nullptr;
        // VE_PLAINSET in the first block means the incoming value need not be kept, so the arrival
        // register stays free.
        if (u && (u->v_entry & VE_PLAINSET)) {
            symClearRegister(p);
            continue;
        }
        symSetRegister(p, reg);
        if (cg_freeRegs)
            bitset_remove(&cg_freeRegs, reg);
        // The value goes to memory when flag 0x10 asks for it or when the first block assigns the
        // parameter no register.
        bool store = (p->s_flags2 & 0x10) || !u || !u->v_reg;
        // The first block can also be entered again from a loop. If such a predecessor leaves the
        // value in memory, the function entry must do the same, so that both ways in find it in
        // the same place.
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

// Brings parameters from their arrival registers to the ones the first block wants. Pending stores
// go first, then the moves are ordered so that none overwrites a register still holding another
// parameter; a cycle is broken through memory.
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
    // Registers that hold a parameter still needed. A move may go ahead only when its target meets
    // none of them.
    regset_t *occupied = bitset_new();
    for (uint32_t i = 0; i < vec_size(fn->s_paramlist); i++) {
        auto *p = at<sym_symbol_t>(fn->s_paramlist, i);
        if (!p || !(p->s_flags2 & 0x2) || !p->s_reg)
            continue;
        const uint32_t reg = p->s_reg;
        symSetRegister(p, reg);
        // The register is detached from the symbol before the store is built, so that the symbol
        // then stands for its memory place. Clearing the flag afterwards keeps the store from
        // being made twice.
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
        // A parameter already in the wanted register needs no move, and its VE_LOAD is dropped so
        // that the block does not load it again.
        optim_varuse_t *u = first ? usageLookup(first, p) : nullptr;
        if (u && u->v_reg && u->v_reg != reg)
            moves.push_back({p, u->v_reg});
        else if (u && u->v_reg == reg)
            u->v_entry &= ~VE_LOAD;
    }
    // The free set is rebuilt from scratch once the stores are out, as the usable registers less
    // the occupied ones.
    if (mach_usableRegs) {
        bitset_assign(&cg_freeRegs, mach_usableRegs);
        bitset_subtract(&cg_freeRegs, occupied);
    }
    // Each finished move frees its old register and may unblock another. With p in r1 going to r2
    // and q in r2 going to r3, the first pass skips p and moves q, and the second pass moves p.
    while (!moves.empty()) {
        bool moved = false;
        for (size_t k = 0; k < moves.size();) {
            Move m = moves[k];
            if (meets(regSetOf(m.to), occupied)) {
                k++;
                continue;
            }
            // This is 0 for a parameter that was stored to break a cycle; its value then comes
            // from memory.
            const uint32_t old = m.p->s_reg;
            if (old)
                bitset_remove(&occupied, old);
            // The target leaves the free set before the code is generated, so it is not used as a
            // scratch register. The old register joins the set only afterwards, because the move
            // still reads it.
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
            // After the erase, index k already names the next move, so it is not advanced.
            moves.erase(moves.begin() + static_cast<std::ptrdiff_t>(k));
            moved = true;
        }
        if (moved || moves.empty())
            continue;
        // No move could go ahead. With p in r1 going to r2 and q in r2 going to r1, p is stored
        // and r1 falls free; the next passes move q to r1 and then load p into r2.
        regset_t *targets = bitset_new();
        for (const Move &m : moves)
            bitset_union(&targets, regSetOf(m.to));
        bool broken = false;
        for (const Move &m : moves) {
            // Storing helps only if the parameter sits in a register that some move is waiting
            // for.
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

// Recomputes the registers free across all blocks of the candidate and the sum of its uses there.
// A candidate without blocks keeps its old figures.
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
        // b_regs is what blockRegen recorded for the block; a register used in any one of the
        // blocks is lost to the whole candidate.
        if (b->b_regs)
            bitset_subtract(&free, b->b_regs);
        if (optim_varuse_t *u = usageLookup(b, c->c_sym))
            uses += u->v_uses;
    }
    c->c_uses = static_cast<uint16_t>(uses);
    // The new set either becomes c_free or is freed here. CAND_CHANGED is raised only when the
    // registers differ, not when the use count alone does.
    if (!c->c_free || !bitset_equals(free, c->c_free)) {
        if (c->c_free)
            bitset_free(c->c_free);
        c->c_free = free;
        c->c_flags |= CAND_CHANGED;
    } else {
        bitset_free(free);
    }
}

// Deletes the candidate along with its sets, after withdrawing its marks from the usage records of
// its blocks.
void candFree(optim_cand_t *c)
{
    if (!c)
        return;
    if (c->c_blocks && c->c_func) {
        for (uint32_t k = 0; k < vec_size(c->c_func->f_blocks); k++) {
            auto *b = at<optim_block_t>(c->c_func->f_blocks, k);
            // The removal doubles as the membership test: it fails for blocks that are not part of
            // the candidate.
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

// The larger net comes first, then more uses, then the symbol that arrives in a register. Net 5
// with 2 uses precedes net 3 with 9 uses. The result may be 0, so a caller that needs a total
// order must break the tie itself.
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

// Runs before statement i is generated and brings the block's register variables into the state
// that statement expects. Mode 0 also updates the debug information; blockRegen passes 1.
// Statements must be visited in rising order, as each call builds on the registers taken or
// released before.
void regsAtStatement(optim_block_t *bp, uint32_t i, uint32_t mode)
{
    if (!bp)
        return;
    // The test for an empty block keeps the unsigned subtraction from wrapping.
    const uint32_t last = vec_size(bp->b_trees) ? vec_size(bp->b_trees) - 1 : 0;
    for (uint32_t k = 0; k < vec_size(bp->b_regvars); k++) {
        auto *u = at<optim_varuse_t>(bp->b_regvars, k);
        sym_symbol_t *v = u ? u->v_sym : nullptr;
        if (!v || !u->v_reg)
            continue;
        const uint32_t r = u->v_reg;
        if (i == u->v_first) {
            // Where the variable is now; if that is already r, there is no change to tell the
            // debugger about.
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
        // The value in the register is no longer read and a later set replaces it, so the register
        // is given up early and the set goes to memory. With the last use at 3 and the last set at
        // 5 this happens at statement 4. With v_reg at 0, blockRegen makes no store at the block's
        // end.
        if ((v->s_flags2 & 0x2) && u->v_lastuse < i && u->v_lastset != V_NONE && u->v_lastset >= i && stores) {
            symClearRegister(v);
            bitset_add(&cg_freeRegs, r);
            u->v_reg = 0;
            if (mode == 0)
                sdb_update(v);
        } else if (i == last && u->v_lastuse == i && ptrset_size(bp->b_succ) >= 2 && stores) {
            // With two or more successors the last statement may leave the block, so the store
            // must go out ahead of it.
            symClearRegister(v);
            trees_node_t *t = dostore(v, r);
            genExpr(t);
            nodeFreeTree(t);
            u->v_exit |= VX_STORED;
            // If the last statement also sets the variable, the store above comes too early for
            // that value; the variable stays in memory so that the set reaches it there. Otherwise
            // the register is put back for the use in the statement.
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
        // The statement only copies the variable and the value ends there, so its register is
        // released beforehand and the result may land in the same one. v_reg is tested again
        // because the cases above may have cleared it.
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

// Returns 0 when local_symInRegs refuses or the set is empty, and otherwise the first register. It
// works on a copy, so the caller's set stays as it was.
uint32_t defaultRegChoice(sym_symbol_t *v, const regset_t *cands)
{
    regset_t *c = bitset_copy(cands);
    const uint32_t r = local_symInRegs(v, c) && !bitset_isEmpty(c) ? static_cast<uint32_t>(bitset_first(c)) : 0;
    bitset_free(c);
    return r;
}

// A replacement must return a register out of the given set, or 0 to end the search in
// candTryBlock.
uint32_t (*regs_choiceHook)(sym_symbol_t *, const regset_t *) = defaultRegChoice;

namespace {

bool trialAllowed(const optim_func_t *fp)
{
    if (optLevel >= 2)
        return true;
    const sym_symbol_t *fn = fp ? fp->f_funcsym : nullptr;
    return data_stack_model == STACK_REENTRANT || (fn && (fn->s_flags2 & S2_REENTRANT));
}

// Registers the calls of a statement may change.
void callRegs(trees_node_t *t, regset_t **out)
{
    if (!t)
        return;
    if (t->t_op == CALL) {
        // For a call through a pointer the registers come from the pointer's known targets. If
        // nothing is known, all usable registers count as changed.
        trees_node_t *l = t->t_left;
        if (l && l->t_op == STAR) {
            sym_point_t *p = l->t_left && l->t_left->t_op == ID && l->t_left->t_sym ? l->t_left->t_sym->s_point : nullptr;
            if (regset_t *targets = p ? pointTargetRegs(p) : nullptr) {
                bitset_union(out, targets);
                bitset_free(targets);
            } else if (mach_usableRegs) {
                bitset_union(out, mach_usableRegs);
            }
        } else if (sym_symbol_t *fn = nodeCallee(t)) {
            // A direct callee without a register set adds nothing.
            if (fn->s_regs)
                bitset_union(out, fn->s_regs);
        }
    }
    const uint32_t arity = lexArity(t->t_op);
    for (uint32_t i = 0; t->t_args && i < vec_size(t->t_args); i++)
        callRegs(at<trees_node_t>(t->t_args, i), out);
    if (arity == UNARY || arity == BINARY)
        callRegs(t->t_left, out);
    if (arity == BINARY)
        callRegs(t->t_right, out);
}

// t_used must be collected before the tree is freed.
void freeTree(trees_node_t *t, optim_func_t *fp, optim_block_t *bp, vec_t *vars, regset_t **used)
{
    genStmtRegs(fp, t, vars, bp);
    if (t->t_used)
        bitset_union(used, t->t_used);
    nodeFreeTree(t);
}

optim_block_t *blockAt(optim_func_t *fp, uint32_t k)
{
    return at<optim_block_t>(fp->f_blocks, k);
}

} // namespace

// Counts in v->s_uses: 1 for a plain copy of v into a register, 2 for any other mention, including
// a register that overlaps v's own. Counting stops above 1, since callers only ask whether the sum
// is exactly 1.
trees_node_t *countVarRefs(void *ctx, trees_node_t *tp, bool, bool, bool)
{
    auto *v = static_cast<sym_symbol_t *>(ctx);
    if (!tp || !v || v->s_uses > 1)
        return nullptr;
    if (tp->t_op == ASSIGN && tp->t_left && tp->t_left->t_op == REG && tp->t_right && tp->t_right->t_op == ID &&
        tp->t_right->t_sym == v) {
        // The children must not be counted as well: the ID on the right would add 2 and turn the
        // weight of 1 into 3.
        v->s_uses += 1;
        return nullptr;
    }
    if (tp->t_op == ID && tp->t_sym == v)
        v->s_uses += 2;
    else if (tp->t_op == REG && v->s_reg && regOverlaps(regSetOf(static_cast<uint32_t>(tp->t_val)), v->s_reg))
        v->s_uses += 2;
    return v->s_uses > 1 ? nullptr : tp;
}

// Gives 0 for no mention, exactly 1 for a single plain copy into a register, and more for anything
// else. s_uses is borrowed as the counter and restored afterwards.
uint32_t varRefWeight(sym_symbol_t *v, trees_node_t *t)
{
    const uint32_t saved = v->s_uses;
    v->s_uses = 0;
    nodeWalk(0124, v, t, countVarRefs, false, false, true);
    const uint32_t w = v->s_uses;
    v->s_uses = saved;
    return w;
}

// Generates the block's statements with the registers now in its usage records and leaves the
// registers used in b_regs. The result is flag 0x2 of v after the run, which candTryBlock takes as
// a successful trial; with v null it is false.
bool blockRegen(optim_block_t *bp, sym_symbol_t *v)
{
    optim_func_t *fp = bp ? bp->b_func : nullptr;
    if (!fp)
        return false;
    bitset_clear(&cg_usedRegs);
    regset_t *used = bitset_new();
    vec_t *loaded = vec_new();
    // These are the variables genStmtRegs may evict. In a trial that is v alone, so a shortage
    // counts against the newcomer; otherwise all loaded variables are listed.
    if (v)
        vec_add(loaded, v);
    for (uint32_t k = 0; k < vec_size(bp->b_regvars); k++) {
        auto *u = at<optim_varuse_t>(bp->b_regvars, k);
        if (!u || !u->v_sym || !u->v_reg)
            continue;
        const uint32_t r = u->v_reg;
        // When two variables claim overlapping registers, the first in the list keeps its own and
        // the later one goes back to memory.
        if (regOverlaps(cg_usedRegs, r) || regOverlaps(used, r)) {
            symClearRegister(u->v_sym);
            u->v_reg = 0;
            continue;
        }
        freeTree(doload(u->v_sym, r), fp, bp, nullptr, &used);
        symSetRegister(u->v_sym, r);
        bitset_union(&cg_usedRegs, regSetOf(r));
        if (!v)
            vec_add(loaded, u->v_sym);
    }
    const bool trial = trialAllowed(fp);
    for (uint32_t i = 0; i < vec_size(bp->b_trees); i++) {
        bp->b_curstmt = static_cast<uint16_t>(i);
        regsAtStatement(bp, i, 1);
        auto *t = at<trees_node_t>(bp->b_trees, i);
        if (!t)
            continue;
        nodeSetMsgPos(t);
        // A simplified statement takes the old one's place in the block, so later runs start from
        // the new tree.
        if (trees_node_t *s = nodeSimplify(t); s && s != t) {
            vec_setAt(bp->b_trees, s, i);
            t = s;
        }
        for (uint32_t k = 0; trial && k < vec_size(bp->b_regvars); k++) {
            auto *u = at<optim_varuse_t>(bp->b_regvars, k);
            // Only a value that ends with this statement and needs no store qualifies.
            // regsAtStatement has already run for statement i, so it acts on VX_COPY the next time
            // the block is walked.
            if (!u->v_reg || !(u->v_exit & VX_UNDEF) || (u->v_exit & VX_STORE) || u->v_lastuse != i)
                continue;
            if (varRefWeight(u->v_sym, t) == 1)
                u->v_exit |= VX_COPY;
            if (u->v_exit & VX_COPY)
                bitset_subtract(&cg_usedRegs, regSetOf(u->v_reg));
        }
        // Every regeneration of a block is followed by the sizing run of
        // its function, which expands the statement again as matched here.
        genStmtRegs(fp, t, loaded, bp, false);
        if (t->t_used)
            bitset_union(&used, t->t_used);
    }
    // Variables still in a register and marked for storing are written back after the last
    // statement, and those stores count towards the block's registers too.
    for (uint32_t k = 0; k < vec_size(bp->b_regvars); k++) {
        auto *u = at<optim_varuse_t>(bp->b_regvars, k);
        if (!u->v_reg || !(u->v_exit & VX_STORE))
            continue;
        const uint32_t r = u->v_reg;
        symClearRegister(u->v_sym);
        freeTree(dostore(u->v_sym, r), fp, bp, nullptr, &used);
        vec_remove(loaded, u->v_sym);
        bitset_subtract(&cg_usedRegs, regSetOf(r));
    }
    if (!bp->b_regs)
        bp->b_regs = bitset_new();
    if (!bitset_equals(bp->b_regs, used))
        bitset_assign(&bp->b_regs, used);
    bitset_free(used);
    vec_free(loaded);
    return v && (v->s_flags2 & 0x2);
}

// Looks for a register of S that v can hold throughout the block, returning it or 0. A success
// leaves v_reg, s_prefreg and b_regs as the trial set them; failures are remembered, so the same
// question is not tried twice.
uint32_t candTryBlock(optim_block_t *bp, sym_symbol_t *v, const regset_t *S)
{
    optim_func_t *fp = bp ? bp->b_func : nullptr;
    if (!fp || !v || !S || !trialAllowed(fp))
        return 0;
    // The set is interned so that equal sets give the same key in the map of failed trials.
    const regset_t *key = regSetIntern(S);
    if (!fp->f_map3)
        fp->f_map3 = matrix_new(3);
    if (matrix_get(fp->f_map3, bp, key, v))
        return 0;
    // Registers changed by calls in the block, or held by its other variables, are ruled out
    // before any trial.
    regset_t *cands = bitset_copy(S);
    regset_t *calls = bitset_new();
    for (uint32_t i = 0; i < vec_size(bp->b_trees); i++)
        callRegs(at<trees_node_t>(bp->b_trees, i), &calls);
    bitset_subtract(&cands, calls);
    bitset_free(calls);
    optim_varuse_t *mine = usageLookup(bp, v);
    for (uint32_t k = 0; k < vec_size(bp->b_regvars); k++) {
        auto *u = at<optim_varuse_t>(bp->b_regvars, k);
        if (u != mine && u->v_reg)
            bitset_subtract(&cands, regSetOf(u->v_reg));
    }
    uint32_t result = 0;
    regset_t *saved = bp->b_regs ? bitset_copy(bp->b_regs) : nullptr;
    // At most three registers are tried, as each trial generates the whole block again.
    for (int attempt = 0; attempt < 3 && mine && !bitset_isEmpty(cands); attempt++) {
        const uint32_t r = regs_choiceHook(v, cands);
        if (!r)
            break;
        // blockRegen reads the choice from the usage record, so it must be in place before the
        // call.
        mine->v_reg = r;
        if (blockRegen(bp, v)) {
            v->s_prefreg = r;
            result = r;
            break;
        }
        bitset_subtract(&cands, regSetOf(r));
        mine->v_reg = 0;
        // The trial's register set does not stay.
        if (saved)
            bitset_assign(&bp->b_regs, saved);
    }
    if (saved)
        bitset_free(saved);
    bitset_free(cands);
    if (!result)
        matrix_set(fp->f_map3, reinterpret_cast<void *>(uintptr_t{1}), bp, key, v);
    return result;
}

namespace {

// Any one of these flags means the block has a value of the variable.
constexpr uint32_t VE_DEFINED = VE_PARTIAL | VE_SET | VE_VALID;

bool inCand(const optim_cand_t *c, optim_block_t *b)
{
    return c->c_blocks && ptrset_contains(c->c_blocks, b);
}

// The block's successors or predecessors in block order.
std::vector<optim_block_t *> blocksOf(optim_func_t *fp, ptrset_t *set)
{
    // Walking f_blocks instead of the set makes the order independent of how the set stores its
    // members.
    std::vector<optim_block_t *> out;
    for (uint32_t k = 0; set && k < vec_size(fp->f_blocks); k++)
        if (ptrset_contains(set, blockAt(fp, k)))
            out.push_back(blockAt(fp, k));
    return out;
}

// Takes one block out of the candidate and clears its marks. The candidate survives its last
// block, with its figures at zero; candFree deletes it.
void candDrop(optim_cand_t *c, optim_block_t *b, optim_varuse_t *u)
{
    ptrset_remove(c->c_blocks, b);
    if (u) {
        u->v_exit &= ~(VX_CAND | VX_STORE);
        u->v_reg = 0;
        u->v_entry &= ~(VE_LOAD | VE_VALID);
    }
    c->c_flags |= CAND_CHANGED;
    if (ptrset_size(c->c_blocks) == 0)
        c->c_uses = c->c_gain = 0, c->c_net = 0;
}

} // namespace

// Decides where the candidate's variable is loaded on entry and stored on exit, then drops a block
// in which a register does not pay. Since that changes what the neighbours need, the whole is
// computed again until each remaining block has a positive benefit.
void candPlaceLoads(optim_cand_t *c)
{
    optim_func_t *fp = c ? c->c_func : nullptr;
    sym_symbol_t *v = c ? c->c_sym : nullptr;
    if (!fp || !v || !c->c_blocks)
        return;
    candRefresh(c);
    optim_block_t *E = firstBlock(fp);
    const bool outside = (v->s_flags2 & 0x40) != 0;
    bool dropped = false;
    // Each round but the last removes one block, so one more round than there are blocks is
    // enough.
    for (uint32_t guard = 0; guard <= vec_size(fp->f_blocks); guard++) {
        const std::vector<optim_block_t *> mine = blocksOf(fp, c->c_blocks);
        if (mine.empty())
            break;
        bool defined = false;
        for (optim_block_t *b : mine)
            if (optim_varuse_t *u = usageLookup(b, v)) {
                // VE_VALID follows from the neighbours and is worked out anew each round, because
                // a dropped block may have been its source.
                u->v_entry &= ~VE_VALID;
                defined = defined || (u->v_entry & (VE_PARTIAL | VE_SET));
            }
        optim_varuse_t *ue = E && inCand(c, E) ? usageLookup(E, v) : nullptr;
        if (ue && outside && !(ue->v_entry & VE_PLAINSET)) {
            // On function entry a parameter that arrives in a register is already there; anything
            // else has to be loaded.
            ue->v_entry |= v->s_parmreg ? VE_VALID : VE_LOAD;
            defined = true;
        }
        // Loads depend on stores in predecessors and stores on loads in successors, so the blocks
        // are passed over until no flag changes.
        for (bool changed = true; changed;) {
            changed = false;
            for (optim_block_t *b : mine) {
                optim_varuse_t *u = usageLookup(b, v);
                if (!u)
                    continue;
                const uint32_t entry = u->v_entry, exit = u->v_exit;
                const std::vector<optim_block_t *> preds = blocksOf(fp, b->b_pred);
                if (defined && !(u->v_entry & VE_VALID)) {
                    bool valid = b == E && outside;
                    for (optim_block_t *p : preds)
                        if (p != b)
                            if (optim_varuse_t *pu = usageLookup(p, v); pu && (pu->v_entry & VE_DEFINED))
                                valid = true;
                    if (valid)
                        u->v_entry |= VE_VALID;
                }
                if (!(u->v_entry & (VE_PLAINSET | VE_LOAD))) {
                    for (optim_block_t *p : preds) {
                        if (p == b)
                            continue;
                        optim_varuse_t *pu = usageLookup(p, v);
                        // A predecessor outside the candidate, or one that stores on exit, leaves
                        // the value in memory, so this block must load it.
                        if (!inCand(c, p) || (pu && (pu->v_exit & VX_STORE))) {
                            u->v_entry = (u->v_entry | VE_LOAD) & ~VE_VALID;
                            break;
                        }
                    }
                }
                if (u->v_exit & VX_UNDEF) {
                    u->v_exit &= ~VX_STORE;
                } else {
                    // A non-automatic variable must be back in memory when the function leaves,
                    // unless it is const or the block has no value of it.
                    const bool need = u->v_storage != STOR_AUTO && ptrset_size(b->b_succ) == 0 &&
                                      !(typeQuals(v->s_type) & Q_CONST) && (u->v_entry & VE_DEFINED);
                    bool store = false;
                    const bool look = b == E ? (v->s_parmreg || (u->v_entry & VE_DEFINED)) : (u->v_entry & VE_DEFINED);
                    if (look)
                        for (optim_block_t *s : blocksOf(fp, b->b_succ)) {
                            if (s == b)
                                continue;
                            optim_varuse_t *su = usageLookup(s, v);
                            // A successor that overwrites the variable first does not need the old
                            // value and forces no store.
                            if (su && (su->v_entry & VE_PLAINSET))
                                continue;
                            if (!inCand(c, s) || (su && (su->v_entry & VE_LOAD)))
                                store = true;
                        }
                    u->v_exit = (store || need) ? (u->v_exit | VX_STORE) : (u->v_exit & ~VX_STORE);
                }
                changed = changed || entry != u->v_entry || exit != u->v_exit;
            }
        }
        optim_block_t *worst = nullptr;
        for (optim_block_t *b : mine) {
            optim_varuse_t *u = usageLookup(b, v);
            if (!u)
                continue;
            // Uses and edges that keep the value in a register count for the block, a load and a
            // store against it. A block with 2 uses, a load and a store, and no neighbour adding
            // anything, comes to 2 - 1 - 1 = 0 and is dropped.
            int32_t benefit = u->v_uses;
            for (optim_block_t *s : blocksOf(fp, b->b_succ)) {
                if (s == b)
                    continue;
                optim_varuse_t *su = usageLookup(s, v);
                if (su && (su->v_entry & (VE_PLAINSET | VE_LOAD)))
                    continue;
                if (ptrset_size(s->b_pred) != 1)
                    for (optim_block_t *p : blocksOf(fp, s->b_pred))
                        if (p != b)
                            if (optim_varuse_t *pu = usageLookup(p, v); pu && (pu->v_entry & VE_DEFINED))
                                benefit++;
                benefit++;
            }
            for (optim_block_t *p : blocksOf(fp, b->b_pred)) {
                optim_varuse_t *pu = usageLookup(p, v);
                if (pu && !(pu->v_exit & VX_STORE) && (pu->v_entry & VE_DEFINED))
                    benefit++;
            }
            if (u->v_entry & VE_LOAD)
                benefit--;
            if (u->v_exit & VX_STORE)
                benefit--;
            if (b == E && !(v->s_flags2 & 0x8) && (v->s_flags2 & 0x2))
                benefit++;
            u->v_benefit = benefit;
            // The scan takes the first block in block order without a positive benefit, not the
            // one with the lowest.
            if (benefit <= 0) {
                worst = b;
                break;
            }
        }
        if (!worst)
            break;
        candDrop(c, worst, usageLookup(worst, v));
        dropped = true;
    }
    // With fewer blocks the free registers and the use count differ from those computed at the
    // start.
    if (dropped)
        candRefresh(c);
}
