// The block optimiser run for each function of the allocation loop.
#include "optim_const.h"

#include <algorithm>
#include <cinttypes>
#include <initializer_list>
#include <map>
#include <vector>

#include "alert.h"
#include "bitset.h"
#include "cgen.h"
#include "cg_interim.h"
#include "cg_pass.h"
#include "cg_phases.h"
#include "cg_settings.h"
#include "dag.h"
#include "fold.h"
#include "matrix.h"
#include "optim_blocks.h"
#include "optim_calls.h"
#include "optim_known.h"
#include "optim_regs.h"
#include "optim_stmt.h"
#include "optim_super.h"
#include "optim_uses.h"
#include "ptrset.h"
#include "qvdebug.h"
#include "regs.h"
#include "stmt_lower.h"
#include "trees_walk.h"
#include "vector.h"

bool constrep_reentrantSeen;
bool constrep_plainSeen;

bool callRecordsWanted()
{
    return constrep_plainSeen;
}

void constrep_reset()
{
    constrep_reentrantSeen = false;
    constrep_plainSeen = false;
}

uint32_t constrepRecordLimit(uint32_t blocks, uint32_t records)
{
    if (static_cast<uint64_t>(blocks) * records <= 2000)
        return records;
    if (blocks <= 1999)
        return 2000 / blocks;
    return 0;
}

namespace {

// Bounds every loop that follows forwarding or repeats to a fixed point:
// the structures only shrink, so a sound run never comes near it.
constexpr uint32_t CR_MAX_PASSES = 64;
// The register class the candidates are tried in.
constexpr uint32_t CR_REGCLASS = 92;

optim_block_t *crBlock(vec_t *v, uint32_t i)
{
    return static_cast<optim_block_t *>(vec_elementAt(v, i));
}

trees_node_t *crTree(optim_block_t *bp, uint32_t i)
{
    return static_cast<trees_node_t *>(vec_elementAt(bp->b_trees, i));
}

trees_node_t *crLast(optim_block_t *bp)
{
    const uint32_t n = vec_size(bp->b_trees);
    return n ? crTree(bp, n - 1) : nullptr;
}

optim_block_t *crForwardOf(optim_func_t *fp, optim_block_t *bp)
{
    return fp->f_labelfwd ? static_cast<optim_block_t *>(matrix_get(fp->f_labelfwd, bp)) : nullptr;
}

// The block that stands for bp once forwarding is followed to its end.
optim_block_t *crForwarded(optim_func_t *fp, optim_block_t *bp)
{
    for (uint32_t steps = 0; bp && steps <= vec_size(fp->f_blocks); steps++) {
        optim_block_t *next = crForwardOf(fp, bp);
        if (!next || next == bp)
            break;
        bp = next;
    }
    return bp;
}

optim_block_t *crLabelBlock(optim_func_t *fp, const trees_node_t *label)
{
    if (!label || label->t_op != CONST || label->t_val < 0 || !fp->f_labelblk)
        return nullptr;
    auto *bp = static_cast<optim_block_t *>(matrix_get(fp->f_labelblk, static_cast<uint64_t>(label->t_val)));
    return crForwarded(fp, bp);
}

void crForward(optim_func_t *fp, optim_block_t *from, optim_block_t *to)
{
    if (!fp->f_labelfwd)
        fp->f_labelfwd = matrix_new(1);
    matrix_set(fp->f_labelfwd, to, from);
}

bool crIsJump(const trees_node_t *t)
{
    return t && (t->t_op == JUMP || t->t_op == JUMPE);
}

void crArc(optim_block_t *from, optim_block_t *to)
{
    if (from && to && from->b_node && to->b_node)
        dag_addArc(from->b_node, to->b_node, 0, 0, 0);
}

// Each block's successor from its last statement; a jump gives way to it.
void crFallThrough(optim_func_t *fp)
{
    const uint32_t n = vec_size(fp->f_blocks);
    for (uint32_t i = 0; i < n; i++) {
        optim_block_t *bp = crBlock(fp->f_blocks, i);
        optim_block_t *next = i + 1 < n ? crBlock(fp->f_blocks, i + 1) : nullptr;
        trees_node_t *last = crLast(bp);
        if (!last) {
            bp->b_next = next;
        } else if (last->t_op == SWITCH) {
            bp->b_next = nullptr;
        } else if (crIsJump(last)) {
            DB_ASSERT(last->t_left && last->t_left->t_op == CONST);
            optim_block_t *to = crLabelBlock(fp, last->t_left);
            if (to) {
                bp->b_next = to;
                vec_removeAt(bp->b_trees, vec_size(bp->b_trees) - 1);
                nodeFreeTree(last);
            } else {
                // A jump out of the known labels stays a statement.
                bp->b_next = nullptr;
            }
        } else {
            // A body without an end label ends with its last statement.
            bp->b_next = next;
        }
    }
}

// What is left of a statement dropped here: a volatile read goes into a
// temporary made now, after the autos' uses were counted; stored, the
// copy needs its byte all the same (no block tracks it).
void crKeepReadCopies(const vec_t *work)
{
    for (uint32_t k = 0; k < vec_size(work); k++) {
        const auto *t = static_cast<const trees_node_t *>(vec_elementAt(work, k));
        sym_symbol_t *s = t && t->t_op == ASSIGN && t->t_left && t->t_left->t_op == ID ? t->t_left->t_sym : nullptr;
        if (s && (s->s_flags2 & S2_VOLACCESS) && s->s_storage == STOR_AUTO && s->s_uses == 0)
            s->s_uses = 1;
    }
}

// Step 1 of the normalisation: the graph from successors and branches.
bool crBuildGraph(optim_func_t *fp)
{
    bool changed = false;
    dag_clear(fp->f_cfg);
    vec_t *work = vec_new();
    for (uint32_t i = 0; i < vec_size(fp->f_blocks); i++) {
        optim_block_t *bp = crBlock(fp->f_blocks, i);
        ptrset_clear(bp->b_succ);
        ptrset_clear(bp->b_pred);
        if (bp->b_next) {
            optim_block_t *to = crForwarded(fp, bp->b_next);
            if (to != bp->b_next) {
                bp->b_next = to;
                changed = true;
            }
            crArc(bp, to);
        }
        trees_node_t *last = crLast(bp);
        if (last && last->t_op == CBRANCH) {
            optim_block_t *to = crLabelBlock(fp, last->t_right);
            if (to && to == bp->b_next) {
                // Both ways lead to the same block: only the condition's
                // side effects remain.
                vec_removeAt(bp->b_trees, vec_size(bp->b_trees) - 1);
                vec_clear(work);
                trees_node_t *cond = last->t_left;
                last->t_left = nullptr;
                nodeFreeTree(last);
                if (cond)
                    nodeExpandStmt(cond, work);
                crKeepReadCopies(work);
                for (uint32_t k = 0; k < vec_size(work); k++)
                    vec_add(bp->b_trees, vec_elementAt(work, k));
                changed = true;
            } else {
                crArc(bp, to);
            }
        } else if (last && last->t_op == SWITCH) {
            trees_node_t *e = last->t_right;
            while (e && e->t_op == COMMA) {
                if (e->t_left && e->t_left->t_op == CBRANCH)
                    crArc(bp, crLabelBlock(fp, e->t_left->t_right));
                e = e->t_right;
            }
            crArc(bp, crLabelBlock(fp, e));
        }
    }
    vec_free(work);
    return changed;
}

// Step 2: empty blocks in the middle lead straight on.
bool crForwardEmpty(optim_func_t *fp)
{
    bool changed = false;
    const uint32_t n = vec_size(fp->f_blocks);
    for (uint32_t i = 1; i + 1 < n; i++) {
        optim_block_t *bp = crBlock(fp->f_blocks, i);
        optim_block_t *next = bp->b_next;
        if (vec_size(bp->b_trees) || !next)
            continue;
        if (!vec_size(next->b_trees) && next->b_next == bp)
            continue;
        optim_block_t *to = crForwarded(fp, next);
        if (!to || to == bp || crForwardOf(fp, bp) == to)
            continue;
        crForward(fp, bp, to);
        changed = true;
    }
    return changed;
}

// Step 3: the block sets from the arcs.
void crFillSets(optim_func_t *fp)
{
    for (uint32_t i = 0; i < vec_size(fp->f_blocks); i++) {
        optim_block_t *bp = crBlock(fp->f_blocks, i);
        vec_t *arcs = bp->b_node ? bp->b_node->arcs : nullptr;
        for (uint32_t k = 0; arcs && k < vec_size(arcs); k++) {
            auto *a = static_cast<dag_arc_t *>(vec_elementAt(arcs, k));
            auto *to = a->target ? static_cast<optim_block_t *>(a->target->data) : nullptr;
            if (!to)
                continue;
            ptrset_add(bp->b_succ, to);
            ptrset_add(to->b_pred, bp);
        }
    }
}

// Step 4: blocks that no path from the entry reaches.
bool crRemoveUnreachable(optim_func_t *fp)
{
    ptrset_t *gone = ptrset_new(blockCompareIndex);
    for (uint32_t i = 0; i < vec_size(fp->f_blocks); i++) {
        optim_block_t *bp = crBlock(fp->f_blocks, i);
        if (bp->b_flags & B_SKIP)
            continue;
        DB_ASSERT(!(bp->b_flags & B_REMOVED));
        ptrset_t *seen = ptrset_new(blockCompareIndex);
        const bool dead = blockOnlyReachedFrom(bp, 0, bp, seen);
        ptrset_free(seen);
        if (!dead)
            continue;
        DB_ASSERT(!ptrset_contains(gone, bp));
        ptrset_add(gone, bp);
        bp->b_flags |= B_REMOVED;
    }
    const bool changed = !ptrset_isEmpty(gone);
    if (changed) {
        vec_t *kept = vec_new();
        for (uint32_t i = 0; i < vec_size(fp->f_blocks); i++) {
            optim_block_t *bp = crBlock(fp->f_blocks, i);
            if (!(bp->b_flags & B_REMOVED))
                vec_add(kept, bp);
        }
        // Removed blocks stay allocated: forwarding entries may still name
        // them, and nothing reaches them any more.
        vec_clear(fp->f_blocks);
        for (uint32_t i = 0; i < vec_size(kept); i++) {
            optim_block_t *bp = crBlock(kept, i);
            bp->b_index = i;
            vec_add(fp->f_blocks, bp);
        }
        vec_free(kept);
        for (uint32_t i = 0; i < vec_size(fp->f_blocks); i++) {
            optim_block_t *bp = crBlock(fp->f_blocks, i);
            if (bp->b_next && (bp->b_next->b_flags & B_REMOVED))
                bp->b_next = nullptr;
        }
    }
    ptrset_free(gone);
    return changed;
}

uint32_t crReplaceRange(optim_block_t *bp, sym_symbol_t *v, uint32_t from, uint32_t to, int64_t value)
{
    uint32_t total = 0;
    for (uint32_t k = from; k < to && k < vec_size(bp->b_trees); k++) {
        trees_node_t *t = crTree(bp, k);
        const uint32_t n = constSubstitute(t, v, value) ? 1 : 0;
        tracef(__FILE__, __LINE__, "\t\trepltree() => %u", n);
        if (n) {
            t->t_flag |= 0x40;
            total += n;
        }
    }
    return total;
}

bool crParameter(const sym_symbol_t *fn, const sym_symbol_t *v)
{
    for (uint32_t i = 0; fn->s_paramlist && i < vec_size(fn->s_paramlist); i++)
        if (vec_elementAt(fn->s_paramlist, i) == v)
            return true;
    return false;
}

optim_varuse_t *crRecord(optim_block_t *bp, uint32_t i)
{
    return static_cast<optim_varuse_t *>(vec_elementAt(bp->b_regvars, i));
}

// Size limits and the per-block counts.
void crCount(optim_func_t *fp)
{
    const uint32_t n = vec_size(fp->f_blocks);
    for (uint32_t b = 0; b < n; b++) {
        optim_block_t *bp = crBlock(fp->f_blocks, b);
        bp->b_flags &= ~(B_SKIP | B_REMOVED);
        const uint32_t v = vec_size(bp->b_regvars);
        const uint32_t keep = constrepRecordLimit(n, v);
        if (v && !keep)
            bp->b_flags |= B_SKIP;
        for (uint32_t i = 0; i < v; i++) {
            optim_varuse_t *u = crRecord(bp, i);
            if (i < keep)
                u->v_flags &= ~V_SKIP;
            else
                u->v_flags |= V_SKIP;
        }
    }
    for (uint32_t b = 0; b < n; b++) {
        optim_block_t *bp = crBlock(fp->f_blocks, b);
        if (bp->b_flags & B_SKIP)
            continue;
        for (uint32_t i = 0; i < vec_size(bp->b_regvars); i++) {
            optim_varuse_t *u = crRecord(bp, i);
            if (u->v_flags & V_SKIP)
                continue;
            u->v_entry = 0;
            u->v_uses = 0;
            u->v_first = u->v_lastuse = u->v_firstset = u->v_lastset = V_NONE;
            u->v_exit = u->v_storage == STOR_AUTO ? VX_UNDEF : 0;
        }
        for (uint32_t k = 0; k < vec_size(bp->b_trees); k++) {
            bp->b_curstmt = static_cast<uint16_t>(k);
            trees_node_t *t = crTree(bp, k);
            trees_node_t *r = nodeWalk(98, bp, t, funcCountUses, false, false, true);
            if (r && r != t)
                vec_setAt(bp->b_trees, r, k);
        }
    }
}

// A block or record left out of the data flow: whatever it needs counts
// as needed, and nothing is known about what it holds.
bool crOpaque(const optim_block_t *bp, const optim_varuse_t *u)
{
    return (bp->b_flags & B_SKIP) || !u || (u->v_flags & V_SKIP);
}

bool crFlowOnce(optim_func_t *fp, const optim_predlists_t &predsOf)
{
    bool changed = false;
    for (uint32_t b = 0; b < vec_size(fp->f_blocks); b++) {
        optim_block_t *bp = crBlock(fp->f_blocks, b);
        const std::span<optim_block_t *const> preds = predsOf[b];
        for (uint32_t i = 0; i < vec_size(bp->b_regvars); i++) {
            optim_varuse_t *u = crRecord(bp, i);
            if (crOpaque(bp, u)) {
                for (optim_block_t *pb : preds) {
                    optim_varuse_t *pu = usageLookup(pb, u->v_sym);
                    if (pu && !crOpaque(pb, pu) && (pu->v_exit & VX_UNDEF)) {
                        pu->v_exit &= ~VX_UNDEF;
                        if (!(pu->v_entry & VE_SET))
                            pu->v_entry &= ~VE_PLAINSET;
                        changed = true;
                    }
                }
                continue;
            }
            if (!(u->v_entry & (VE_READ | VE_PLAINSET)) && (u->v_exit & VX_UNDEF)) {
                u->v_entry |= VE_PLAINSET;
                changed = true;
            }
            if ((u->v_entry & VE_CONST) && !(u->v_entry & (VE_SET | VE_PARTIAL)) && !(u->v_exit & VX_CONST)) {
                u->v_exit |= VX_CONST;
                u->v_exitconst = u->v_entryconst;
                changed = true;
            }
        }
        if (bp->b_flags & B_SKIP)
            continue;
        for (uint32_t i = 0; i < vec_size(bp->b_regvars); i++) {
            optim_varuse_t *u = crRecord(bp, i);
            if (u->v_flags & V_SKIP)
                continue;
            bool first = true, have = false;
            int64_t cand = 0;
            for (optim_block_t *pb : preds) {
                optim_varuse_t *pu = usageLookup(pb, u->v_sym);
                if (crOpaque(pb, pu)) {
                    // Nothing is known of what a skipped block leaves.
                    first = false;
                    have = false;
                    continue;
                }
                if ((pu->v_exit & VX_UNDEF) && !(u->v_entry & VE_PLAINSET)) {
                    pu->v_exit &= ~VX_UNDEF;
                    if (!(pu->v_entry & VE_SET))
                        pu->v_entry &= ~VE_PLAINSET;
                    changed = true;
                }
                if (pb == bp && !(u->v_entry & (VE_SET | VE_PARTIAL)))
                    continue;
                if (first) {
                    first = false;
                    have = (pu->v_exit & VX_CONST) != 0;
                    cand = pu->v_exitconst;
                } else if (have && (!(pu->v_exit & VX_CONST) || pu->v_exitconst != cand)) {
                    have = false;
                }
            }
            if (have && !first && !(u->v_entry & VE_CONST)) {
                u->v_entry |= VE_CONST;
                u->v_entryconst = cand;
                changed = true;
            }
        }
    }
    return changed;
}

bool crReplace(optim_func_t *fp)
{
    bool replaced = false;
    for (uint32_t b = 0; b < vec_size(fp->f_blocks); b++) {
        optim_block_t *bp = crBlock(fp->f_blocks, b);
        tracef(__FILE__, __LINE__, "Block:%u (%s:%" PRIu64 ")", bp->b_index, bp->b_file ? bp->b_file : "",
               bp->b_lineno);
        if (bp->b_flags & B_SKIP) {
            tracef(__FILE__, __LINE__, "\tskipped: B_SKIP");
            continue;
        }
        if (!vec_size(bp->b_trees)) {
            tracef(__FILE__, __LINE__, "\tskipped: no trees");
            continue;
        }
        const uint32_t len = vec_size(bp->b_trees);
        for (uint32_t i = 0; i < vec_size(bp->b_regvars); i++) {
            optim_varuse_t *u = crRecord(bp, i);
            tracef(__FILE__, __LINE__, "\tvariable: %s", u->v_sym->s_basename ? u->v_sym->s_basename : "");
            if (u->v_sym->s_flags2 & S2_ADDRTAKEN) {
                tracef(__FILE__, __LINE__, "\t\tskipped: T_ADDR");
                continue;
            }
            if (u->v_flags & V_SKIP) {
                tracef(__FILE__, __LINE__, "\t\tskipped: V_SKIP");
                continue;
            }
            if ((u->v_exit & VX_CONST) && (u->v_entry & VE_SET) && !(u->v_entry & VE_PARTIAL) &&
                u->v_lastuse != V_NONE && u->v_lastset != V_NONE && u->v_lastuse > u->v_lastset) {
                if (crReplaceRange(bp, u->v_sym, u->v_lastset + 1u, u->v_lastuse + 1u, u->v_exitconst))
                    replaced = true;
                u->v_lastuse = u->v_lastset;
            }
            // After a partial write the constant no longer holds, and where
            // that write stands is not recorded.
            if ((u->v_entry & VE_CONST) && (u->v_entry & VE_READ) && !(u->v_entry & (VE_PLAINSET | VE_PARTIAL)) &&
                u->v_first != V_NONE) {
                uint32_t end = u->v_firstset;
                if (!(u->v_entry & VE_SET)) {
                    end = len;
                    u->v_firstset = static_cast<uint16_t>(len);
                }
                if (crReplaceRange(bp, u->v_sym, u->v_first, end, u->v_entryconst))
                    replaced = true;
            }
        }
    }
    return replaced;
}

bool crConstants(optim_func_t *fp)
{
    for (uint32_t i = 0; fp->f_tracked && i < vec_size(fp->f_tracked); i++)
        symClearRegister(static_cast<sym_symbol_t *>(vec_elementAt(fp->f_tracked, i)));
    crCount(fp);
    // The flow passes change records only, never the block graph.
    const optim_predlists_t preds = blockPredLists(fp);
    for (uint32_t pass = 0; pass < CR_MAX_PASSES * 4 && crFlowOnce(fp, preds); pass++) {
    }
    return crReplace(fp);
}

// Step 6: a later block equal to an earlier one gives way to it.
bool crMergeEqual(optim_func_t *fp)
{
    bool changed = false;
    const uint32_t n = vec_size(fp->f_blocks);
    if (n < 3)
        return false;
    for (uint32_t i = 0; i < n; i++) {
        optim_block_t *a = crBlock(fp->f_blocks, i);
        // Only later blocks gain forwarding here: a's stays as it is.
        optim_block_t *aForward = crForwardOf(fp, a);
        for (uint32_t j = i + 1; j < n; j++) {
            optim_block_t *b = crBlock(fp->f_blocks, j);
            // The cheap tests first: most pairs differ in successor or length.
            if (a->b_next != b->b_next || vec_size(a->b_trees) != vec_size(b->b_trees) || aForward == b ||
                crForwardOf(fp, b))
                continue;
            bool same = true;
            for (uint32_t k = 0; same && k < vec_size(a->b_trees); k++)
                same = nodeEqual(crTree(a, k), crTree(b, k));
            if (!same)
                continue;
            crForward(fp, b, a);
            changed = true;
        }
    }
    return changed;
}

// Step 7: the statements simplified again.
void crResimplify(optim_func_t *fp)
{
    for (uint32_t b = 0; b < vec_size(fp->f_blocks); b++) {
        optim_block_t *bp = crBlock(fp->f_blocks, b);
        if ((bp->b_flags & B_SKIP) || !vec_size(bp->b_trees))
            continue;
        vec_t *fresh = vec_new();
        for (uint32_t k = 0; k < vec_size(bp->b_trees); k++) {
            trees_node_t *t = nodeSimplify(crTree(bp, k));
            if (t)
                t = nodeOptimize(t);
            if (!t)
                continue;
            if (crIsJump(t) && t->t_left && t->t_left->t_op == CONST) {
                if (optim_block_t *to = crLabelBlock(fp, t->t_left)) {
                    bp->b_next = to;
                    nodeFreeTree(t);
                    continue;
                }
            }
            vec_add(fresh, t);
        }
        vec_free(bp->b_trees);
        bp->b_trees = fresh;
    }
}

bool crMinzor(const sym_symbol_t *fn)
{
    return (fn->s_type && (typeQuals(fn->s_type) & Q_MINZOR)) || (minzorFlags & MINZOR_ALL);
}

void crAfterLoop(optim_func_t *fp)
{
    sym_symbol_t *fn = fp->f_funcsym;
    for (uint32_t b = 0; b < vec_size(fp->f_blocks); b++) {
        optim_block_t *bp = crBlock(fp->f_blocks, b);
        if (bp->b_flags & B_SKIP)
            continue;
        const uint32_t len = vec_size(bp->b_trees);
        for (uint32_t i = 0; i < vec_size(bp->b_regvars); i++) {
            optim_varuse_t *u = crRecord(bp, i);
            if (u->v_flags & V_SKIP)
                continue;
            const uint32_t e = u->v_entry;
            // Whatever holds an auto's address (a callee, an outside
            // pointer) may set it where no tree shows.
            const bool reachable = (u->v_sym->s_flags2 & S2_ADDRTAKEN) != 0;
            const bool unassigned = (e & VE_READ) && (e & VE_PLAINSET) && !(e & (VE_SET | VE_PARTIAL));
            // An auto of its own (not a parameter) read first thing in the
            // entry block holds nothing yet.
            const bool earlyRead = b == 0 && ptrset_isEmpty(bp->b_pred) && (e & VE_READ) && !(e & VE_PLAINSET) &&
                                   u->v_storage == STOR_AUTO && !crParameter(fn, u->v_sym) &&
                                   u->v_first != V_NONE && (u->v_firstset == V_NONE || u->v_first < u->v_firstset);
            if ((unassigned || earlyRead) && !reachable && u->v_first < len) {
                nodeSetMsgPos(crTree(bp, u->v_first));
                alert_once(748, u->v_sym->s_basename ? u->v_sym->s_basename : "");
            }
            if (len && u->v_lastuse != V_NONE && u->v_lastuse >= len)
                u->v_lastuse = static_cast<uint16_t>(len - 1);
        }
    }
    vec_t *work = vec_new();
    for (uint32_t b = 0; b < vec_size(fp->f_blocks); b++) {
        optim_block_t *bp = crBlock(fp->f_blocks, b);
        if (bp->b_flags & B_SKIP)
            continue;
        for (uint32_t i = 0; i < vec_size(bp->b_regvars); i++) {
            optim_varuse_t *u = crRecord(bp, i);
            if ((u->v_flags & V_SKIP) || (u->v_entry & (VE_SET | VE_PLAINSET)) != (VE_SET | VE_PLAINSET) ||
                !(u->v_exit & VX_UNDEF) || u->v_uses != 1 || u->v_firstset >= vec_size(bp->b_trees) ||
                (u->v_sym->s_flags2 & S2_ADDRTAKEN))
                continue;
            DB_ASSERT(u->v_firstset == u->v_first);
            trees_node_t *t = crTree(bp, u->v_firstset);
            if (t->t_op != ASSIGN || !t->t_left || t->t_left->t_op != ID || t->t_left->t_sym != u->v_sym)
                continue;
            vec_clear(work);
            trees_node_t *rhs = t->t_right;
            t->t_right = nullptr;
            nodeFreeTree(t);
            if (rhs)
                nodeExpandStmt(rhs, work);
            crKeepReadCopies(work);
            vec_removeAt(bp->b_trees, u->v_firstset);
            for (uint32_t k = 0; k < vec_size(work); k++)
                vec_insertAt(bp->b_trees, vec_elementAt(work, k), u->v_firstset + k);
            // The indices of the block's other records move with it.
            const int32_t shift = static_cast<int32_t>(vec_size(work)) - 1;
            const uint16_t at = u->v_firstset;
            for (uint32_t r = 0; shift && r < vec_size(bp->b_regvars); r++) {
                optim_varuse_t *o = crRecord(bp, r);
                for (uint16_t *f : {&o->v_first, &o->v_lastuse, &o->v_firstset, &o->v_lastset})
                    if (*f != V_NONE && *f > at)
                        *f = static_cast<uint16_t>(*f + shift);
            }
            u->v_uses = 0;
        }
    }
    vec_free(work);
}


// ------------------------------------------------ counters within a byte
// A 2-byte auto that holds only values 0..255 wherever a "<" or ">=" with
// a constant reads it is compared in its low byte: its high byte is 0; an
// increment that cannot carry out of the low byte steps that byte alone.
// Each block's entry gets the largest value the variable may hold there
// (CR_TOP: anything), from its predecessors' exits and the branches that
// lead from them; a constant store in 0..255 sets it, "+=" a small constant
// raises it, any other write makes it CR_TOP. A signed counter at CR_TOP
// may be negative and learns nothing from "v < K".
constexpr int32_t CR_TOP = 0x10000;
constexpr int32_t CR_UNREACHED = -1;

bool crIsWriteOp(uint32_t op)
{
    return op == ASSIGN || (op >= ASMOD && op <= ASOR && op != EQ) || op == POSTINC || op == POSTDEC ||
           op == ROTATE || op == ASRROTATE || op == ADDROF;
}

bool crRefersTo(const trees_node_t *t, const sym_symbol_t *v)
{
    while (t && (t->t_op == CONV || t->t_op == MEMBER))
        t = t->t_left;
    return t && (t->t_op == ID || t->t_op == REG || t->t_op == INAREG) && t->t_sym == v;
}

// True when the tree writes v (or may: inline assembly).
bool crWrites(const trees_node_t *t, const sym_symbol_t *v)
{
    if (!t)
        return false;
    if (t->t_op == ASMNODE)
        return true;
    if (crIsWriteOp(t->t_op) && crRefersTo(t->t_left, v))
        return true;
    for (uint32_t i = 0; t->t_args && i < vec_size(t->t_args); i++)
        if (crWrites(static_cast<const trees_node_t *>(vec_elementAt(t->t_args, i)), v))
            return true;
    if (lexArity(t->t_op) == NULLARY)
        return false;
    return crWrites(t->t_left, v) || (lexArity(t->t_op) == BINARY && crWrites(t->t_right, v));
}

bool crIsId(const trees_node_t *t, const sym_symbol_t *v)
{
    return t && t->t_op == ID && t->t_sym == v;
}

// The largest value after one statement, from the largest before it.
int32_t crNarrowStep(const trees_node_t *t, const sym_symbol_t *v, int32_t hi)
{
    if (!crWrites(t, v))
        return hi;
    const trees_node_t *r = t->t_right;
    // A store to the low byte alone (the ID read as one byte) keeps the
    // high byte, which is 0 only while the largest value is known.
    if (t->t_op == ASSIGN && crIsId(t->t_left, v) && r && r->t_op == CONST &&
        (nodeSize(t->t_left) == 2 || (nodeSize(t->t_left) == 1 && hi != CR_TOP)))
        return r->t_val >= 0 && r->t_val <= 255 ? static_cast<int32_t>(r->t_val) : CR_TOP;
    // An increment that does not carry out of the low byte, of the whole
    // value or of the low byte alone.
    if ((t->t_op == ASPLUS || t->t_op == POSTINC) && crIsId(t->t_left, v) && r && r->t_op == CONST &&
        r->t_val >= 0 && r->t_val <= 255 && hi != CR_TOP && !crWrites(r, v)) {
        const int32_t up = hi + static_cast<int32_t>(r->t_val);
        return up <= 255 ? up : CR_TOP;
    }
    return CR_TOP;
}

// A condition "v < K" or "v >= K" (possibly under "!"): K, and whether
// it holds when it is true. The test reads v whole or its low byte
// unsigned: a low byte read signed (a (signed char) of v) puts 128..255
// below 0. anywhere: the test bounds v whatever v held. Only an unsigned
// read of the whole of an unsigned v does: a low byte says nothing of the
// high one, and a signed read lets the values from 0x8000 by.
bool crCounterTest(const trees_node_t *c, const sym_symbol_t *v, int64_t &k, bool &below, bool &anywhere)
{
    bool negated = false;
    while (c && c->t_op == NOT) {
        negated = !negated;
        c = c->t_left;
    }
    if (!c || (c->t_op != LT && c->t_op != GE) || !crIsId(c->t_left, v) || !c->t_right || c->t_right->t_op != CONST)
        return false;
    const bool whole = typeSize(c->t_left->t_type) == typeSize(v->s_type);
    const bool readUnsigned = typeArithClass(c->t_left->t_type) == ARITH_UNSIGNED;
    if (!whole && !readUnsigned)
        return false;
    anywhere = whole && readUnsigned && typeArithClass(v->s_type) == ARITH_UNSIGNED;
    k = c->t_right->t_val;
    below = (c->t_op == LT) != negated;
    return true;
}

// What an edge from the end of pred into bp leaves of the largest value.
int32_t crNarrowEdge(optim_func_t *fp, optim_block_t *pred, optim_block_t *bp, int32_t hi, const sym_symbol_t *v)
{
    const trees_node_t *last = crLast(pred);
    if (hi == CR_UNREACHED || !last || last->t_op != CBRANCH)
        return hi;
    const bool taken = crLabelBlock(fp, last->t_right) == bp;
    const bool falls = pred->b_next == bp;
    int64_t k = 0;
    bool below = false, anywhere = false;
    if (taken == falls || !crCounterTest(last->t_left, v, k, below, anywhere) || below != taken || k < 1 || k > 256)
        return hi;
    if (hi == CR_TOP && !anywhere)
        return hi;
    return std::min<int32_t>(hi, static_cast<int32_t>(k - 1));
}

bool crNarrowCandidate(const sym_symbol_t *v)
{
    // An auto or parameter of this function: another function's or a
    // static one may change between the function's statements.
    sym_type_t *t = v ? v->s_type : nullptr;
    if (!t || typeSize(t) != 2 || (typeQuals(t) & Q_VOLATILE) || (v->s_flags2 & S2_ADDRTAKEN))
        return false;
    const uint32_t a = typeArithClass(t);
    return (a == ARITH_SIGNED || a == ARITH_UNSIGNED) && (v->s_storage == STOR_AUTO || v->s_storage == STOR_PARAM);
}

void crNarrowCounter(optim_func_t *fp, const optim_predlists_t &preds, sym_symbol_t *v)
{
    const uint32_t n = vec_size(fp->f_blocks);
    std::vector<int32_t> entry(n, CR_UNREACHED), exit(n, CR_UNREACHED);
    std::map<const optim_block_t *, uint32_t> position;
    for (uint32_t b = 0; b < n; b++)
        position[crBlock(fp->f_blocks, b)] = b;
    // The largest values only grow, by a step at least each pass that
    // changes one: a counter's bound is reached within 257 passes, after
    // which anything still growing is given up.
    bool changed = true;
    for (uint32_t pass = 0; changed && pass < 300; pass++) {
        changed = false;
        for (uint32_t b = 0; b < n; b++) {
            optim_block_t *bp = crBlock(fp->f_blocks, b);
            int32_t hi = b == 0 ? CR_TOP : CR_UNREACHED;
            for (optim_block_t *pb : preds[b]) {
                auto at = position.find(pb);
                hi = std::max(hi, at == position.end()
                                      ? CR_TOP
                                      : crNarrowEdge(fp, pb, bp, exit[at->second], v));
            }
            int32_t out = hi;
            for (uint32_t k = 0; out != CR_UNREACHED && k < vec_size(bp->b_trees); k++)
                out = crNarrowStep(crTree(bp, k), v, out);
            if (hi != entry[b] || out != exit[b]) {
                entry[b] = hi;
                exit[b] = out;
                changed = true;
            }
        }
    }
    if (changed)
        return;
    for (uint32_t b = 0; b < n; b++) {
        optim_block_t *bp = crBlock(fp->f_blocks, b);
        // An increment that cannot carry out of the low byte steps it alone.
        int32_t hi = entry[b];
        for (uint32_t i = 0; hi != CR_UNREACHED && i < vec_size(bp->b_trees); i++) {
            trees_node_t *t = crTree(bp, i);
            const int32_t after = crNarrowStep(t, v, hi);
            if (t->t_op == ASPLUS && hi != CR_TOP && after <= 255 && crIsId(t->t_left, v) && t->t_right &&
                t->t_right->t_op == CONST && !t->t_args) {
                t->t_type = t->t_left->t_type = t->t_right->t_type = type_uchar;
            }
            hi = after;
        }
        trees_node_t *last = crLast(bp);
        int64_t k = 0;
        bool below = false, anywhere = false;
        if (exit[b] < 0 || exit[b] > 255 || !last || last->t_op != CBRANCH)
            continue;
        trees_node_t *c = last->t_left;
        while (c && c->t_op == NOT)
            c = c->t_left;
        if (!crCounterTest(c, v, k, below, anywhere) || k < 1 || k > 255)
            continue;
        trees_node_t *tn = nodeNewType(type_uchar);
        c->t_left = nodeConvertTo(c->t_left, tn);
        nodeFree(tn);
        c->t_right->t_type = type_uchar;
        // The simplifier gives the narrowed read the form the rules match.
        trees_node_t *t = nodeSimplify(last);
        if (t)
            t = nodeOptimize(t);
        if (t)
            vec_setAt(bp->b_trees, t, vec_size(bp->b_trees) - 1);
        else
            vec_removeAt(bp->b_trees, vec_size(bp->b_trees) - 1);
    }
}

// The occurrences of v in t that read or write more than its low byte, but
// for the constant stores in 0..255 that stand as statements themselves.
uint32_t crWideUses(const trees_node_t *t, const sym_symbol_t *v, bool statement)
{
    if (!t)
        return 0;
    if (statement && t->t_op == ASSIGN && crIsId(t->t_left, v) && t->t_right && t->t_right->t_op == CONST &&
        t->t_right->t_val >= 0 && t->t_right->t_val <= 255 && !t->t_args)
        return 0;
    if (t->t_op == ID)
        return t->t_sym == v && nodeSize(const_cast<trees_node_t *>(t)) != 1 ? 1 : 0;
    if (t->t_op == REG || t->t_op == INAREG || t->t_op == ASMNODE)
        return t->t_sym == v || t->t_op == ASMNODE ? 1 : 0;
    uint32_t n = 0;
    for (uint32_t i = 0; t->t_args && i < vec_size(t->t_args); i++)
        n += crWideUses(static_cast<const trees_node_t *>(vec_elementAt(t->t_args, i)), v, false);
    if (lexArity(t->t_op) != NULLARY)
        n += crWideUses(t->t_left, v, false);
    if (lexArity(t->t_op) == BINARY)
        n += crWideUses(t->t_right, v, false);
    return n;
}

// A counter read and stepped in its low byte only needs no high byte: its
// constant stores write the low byte alone.
void crNarrowStores(optim_func_t *fp, const sym_symbol_t *v)
{
    const uint32_t n = vec_size(fp->f_blocks);
    for (uint32_t b = 0; b < n; b++) {
        optim_block_t *bp = crBlock(fp->f_blocks, b);
        for (uint32_t i = 0; i < vec_size(bp->b_trees); i++)
            if (crWideUses(crTree(bp, i), v, true))
                return;
    }
    for (uint32_t b = 0; b < n; b++) {
        optim_block_t *bp = crBlock(fp->f_blocks, b);
        for (uint32_t i = 0; i < vec_size(bp->b_trees); i++) {
            trees_node_t *t = crTree(bp, i);
            if (t->t_op == ASSIGN && crIsId(t->t_left, v) && nodeSize(t->t_left) == 2)
                t->t_type = t->t_left->t_type = t->t_right->t_type = type_uchar;
        }
    }
}

// Every candidate of the function's autos and parameters.
void crNarrowCounters(optim_func_t *fp)
{
    sym_symbol_t *fn = fp->f_funcsym;
    if (!fn || !vec_size(fp->f_blocks))
        return;
    // Only the variables some branch tests against a byte constant, and
    // not in a function so large that the passes would cost much.
    const uint32_t n = vec_size(fp->f_blocks);
    if (n > 400)
        return;
    std::vector<sym_symbol_t *> tested;
    for (uint32_t b = 0; b < n; b++) {
        const trees_node_t *last = crLast(crBlock(fp->f_blocks, b));
        const trees_node_t *c = last && last->t_op == CBRANCH ? last->t_left : nullptr;
        while (c && c->t_op == NOT)
            c = c->t_left;
        if (c && (c->t_op == LT || c->t_op == GE) && c->t_left && c->t_left->t_op == ID && c->t_right &&
            c->t_right->t_op == CONST && c->t_right->t_val >= 1 && c->t_right->t_val <= 255 &&
            crNarrowCandidate(c->t_left->t_sym) &&
            std::find(tested.begin(), tested.end(), c->t_left->t_sym) == tested.end())
            tested.push_back(c->t_left->t_sym);
    }
    if (tested.empty())
        return;
    // The block graph as the statements now stand.
    crBuildGraph(fp);
    crFillSets(fp);
    const optim_predlists_t preds = blockPredLists(fp);
    for (sym_symbol_t *v : tested) {
        crNarrowCounter(fp, preds, v);
        crNarrowStores(fp, v);
    }
}

// ------------------------------------------------ loops counted down
// for (v = 0; v < K; v++) whose body never names v: v counts K down to 0
// instead, tested by the decrement at the loop's end (a decfsz), and the
// test at the top goes. The first pass always runs (0 < K), so the loop
// runs K times either way; v must be named nowhere else, so no other
// statement sees the changed values, and only in its low byte.
uint32_t cdRefs(const trees_node_t *t, const sym_symbol_t *v)
{
    if (!t)
        return 0;
    if (t->t_op == ASMNODE)
        return 1000;
    uint32_t n = 0;
    if ((t->t_op == ID || t->t_op == REG || t->t_op == INAREG) && t->t_sym == v)
        n = t->t_op == ID && nodeSize(const_cast<trees_node_t *>(t)) == 1 ? 1 : 1000;
    for (uint32_t i = 0; t->t_args && i < vec_size(t->t_args); i++)
        n += cdRefs(static_cast<const trees_node_t *>(vec_elementAt(t->t_args, i)), v);
    if (lexArity(t->t_op) != NULLARY)
        n += cdRefs(t->t_left, v);
    if (lexArity(t->t_op) == BINARY)
        n += cdRefs(t->t_right, v);
    return n;
}

bool cdCandidate(const sym_symbol_t *v)
{
    // A word counter qualifies once every reference reads its low byte
    // alone (the counters within a byte above): cdRefs checks.
    sym_type_t *t = v ? v->s_type : nullptr;
    if (!t)
        return false;
    const uint32_t a = typeArithClass(t);
    const bool sized = (typeSize(t) == 1 && a == ARITH_UNSIGNED) ||
                       (typeSize(t) == 2 && (a == ARITH_UNSIGNED || a == ARITH_SIGNED));
    return sized && !(typeQuals(t) & Q_VOLATILE) && !(v->s_flags2 & S2_ADDRTAKEN) && v->s_storage == STOR_AUTO;
}

// The step "v++" or "v += 1" as a statement.
bool cdStep(const trees_node_t *t, const sym_symbol_t *v)
{
    return t && (t->t_op == ASPLUS || t->t_op == POSTINC) && crIsId(t->t_left, v) && !t->t_args && t->t_right &&
           t->t_right->t_op == CONST && t->t_right->t_val == 1;
}

// The header bp: its one statement tests its counter against K; the
// counter, the blocks in and out of the loop.
bool cdHeader(optim_func_t *fp, optim_block_t *bp, sym_symbol_t *&v, int64_t &k, optim_block_t *&body,
              optim_block_t *&out)
{
    if (vec_size(bp->b_trees) != 1)
        return false;
    const trees_node_t *last = crLast(bp);
    if (!last || last->t_op != CBRANCH || !bp->b_next)
        return false;
    const trees_node_t *c = last->t_left;
    while (c && c->t_op == NOT)
        c = c->t_left;
    if (!c || !c->t_left || c->t_left->t_op != ID || !cdCandidate(c->t_left->t_sym))
        return false;
    v = c->t_left->t_sym;
    bool below = false, anywhere = false;
    if (!crCounterTest(last->t_left, v, k, below, anywhere) || k < 1 || k > 255)
        return false;
    optim_block_t *taken = crLabelBlock(fp, last->t_right);
    if (!taken || taken == bp->b_next)
        return false;
    body = below ? taken : bp->b_next;
    out = below ? bp->b_next : taken;
    return body != bp && out != bp;
}

// The loop's blocks (those that reach latch without passing hb) are
// entered through hb alone: no jump into the body from elsewhere sees v.
// A path from the function's entry (or from a block nothing reaches) to
// latch that avoids hb would bring such a block into the set, so hb must
// be the only way in from outside it; and the loop's exit must not lead
// back to latch (a jump into the body after the loop), where the count
// would go on from 0.
bool cdOnlyEntry(const optim_predlists_t &preds, const std::map<const optim_block_t *, uint32_t> &position,
                 uint32_t h, uint32_t latch, uint32_t out)
{
    std::vector<bool> in(preds.size(), false);
    std::vector<uint32_t> work{latch};
    in[h] = in[latch] = true;
    while (!work.empty()) {
        const uint32_t b = work.back();
        work.pop_back();
        if (b == 0 || b == out || preds[b].empty())
            return false;
        for (optim_block_t *pb : preds[b]) {
            auto at = position.find(pb);
            if (at == position.end())
                return false;
            if (!in[at->second]) {
                in[at->second] = true;
                work.push_back(at->second);
            }
        }
    }
    // Every block of the set but hb has its predecessors inside it.
    for (uint32_t b = 0; b < preds.size(); b++) {
        if (!in[b] || b == h)
            continue;
        for (optim_block_t *pb : preds[b]) {
            auto at = position.find(pb);
            if (at == position.end() || !in[at->second])
                return false;
        }
    }
    return true;
}

// One loop turned; false when none is left.
bool cdCountDownOne(optim_func_t *fp)
{
    const uint32_t n = vec_size(fp->f_blocks);
    const optim_predlists_t preds = blockPredLists(fp);
    std::map<const optim_block_t *, uint32_t> position;
    for (uint32_t b = 0; b < n; b++)
        position[crBlock(fp->f_blocks, b)] = b;
    for (uint32_t h = 0; h < n; h++) {
        optim_block_t *hb = crBlock(fp->f_blocks, h);
        sym_symbol_t *v = nullptr;
        int64_t k = 0;
        optim_block_t *body = nullptr, *out = nullptr;
        if (!cdHeader(fp, hb, v, k, body, out) || preds[h].size() != 2)
            continue;
        // One predecessor sets v to 0, the other steps it last.
        optim_block_t *init = nullptr, *latch = nullptr;
        trees_node_t *store = nullptr;
        for (optim_block_t *pb : preds[h]) {
            trees_node_t *last = crLast(pb);
            if (pb->b_next != hb || (last && last->t_op == CBRANCH))
                continue;
            if (cdStep(last, v)) {
                latch = pb;
                continue;
            }
            for (uint32_t i = 0; i < vec_size(pb->b_trees); i++) {
                trees_node_t *t = crTree(pb, i);
                if (t->t_op == ASSIGN && crIsId(t->t_left, v) && !t->t_args && t->t_right &&
                    t->t_right->t_op == CONST && t->t_right->t_val == 0) {
                    store = t;
                    init = pb;
                }
            }
        }
        if (!init || !latch || init == latch || latch == hb)
            continue;
        auto latchAt = position.find(latch), outAt = position.find(out);
        if (latchAt == position.end() || outAt == position.end() ||
            !cdOnlyEntry(preds, position, h, latchAt->second, outAt->second))
            continue;
        // v named by the store, the test and the step alone.
        uint32_t refs = 0;
        for (uint32_t b = 0; b < n && refs <= 3; b++) {
            optim_block_t *bp = crBlock(fp->f_blocks, b);
            for (uint32_t i = 0; i < vec_size(bp->b_trees); i++)
                refs += cdRefs(crTree(bp, i), v);
        }
        if (refs != 3)
            continue;
        store->t_right->t_val = k;
        // The test at the top goes; the step becomes "if (--v != 0) goto
        // top", top now leading straight into the body.
        trees_node_t *branch = crLast(hb);
        vec_removeAt(hb->b_trees, 0);
        nodeFreeTree(branch->t_left);
        hb->b_next = body;
        trees_node_t *step = crLast(latch);
        vec_removeAt(latch->b_trees, vec_size(latch->b_trees) - 1);
        step->t_op = ASMINUS;
        branch->t_left = buildtree(NE, step, nodeNewTypedConst(0, step->t_type));
        branch->t_right->t_val = static_cast<int64_t>(hb->b_label);
        vec_add(latch->b_trees, branch);
        latch->b_next = out;
        return true;
    }
    return false;
}

void cdCountDown(optim_func_t *fp)
{
    sym_symbol_t *fn = fp->f_funcsym;
    const uint32_t n = vec_size(fp->f_blocks);
    if (!fn || (fn->s_flags2 & S2_REENTRANT) || n < 3 || n > 400)
        return;
    crBuildGraph(fp);
    crFillSets(fp);
    // Each turn takes one loop out of the candidates for good.
    for (uint32_t round = 0; round < n && cdCountDownOne(fp); round++) {
        crBuildGraph(fp);
        crFillSets(fp);
    }
}

// The tracked variables that may live in registers: those holding one, and
// those the target's register choice accepts.
void crRegisterVars(optim_func_t *fp)
{
    if (!fp->f_tracked)
        return;
    for (uint32_t i = vec_size(fp->f_tracked); i-- > 0;) {
        auto *v = static_cast<sym_symbol_t *>(vec_elementAt(fp->f_tracked, i));
        if (v->s_reg)
            continue;
        if (v->s_uses && !(v->s_flags2 & 0x10) && regs_choiceHook(v, regSetOf(CR_REGCLASS)))
            continue;
        vec_removeAt(fp->f_tracked, i);
    }
}

optim_cand_t *crNewCand(optim_func_t *fp, sym_symbol_t *v)
{
    auto *c = new optim_cand_t{};
    c->c_sym = v;
    c->c_blocks = ptrset_new(blockCompareIndex);
    c->c_free = mach_usableRegs ? bitset_copy(mach_usableRegs) : bitset_new();
    c->c_serial = candNextSerial();
    c->c_func = fp;
    return c;
}

uint32_t crTryBoth(optim_block_t *bp, sym_symbol_t *v)
{
    if (uint32_t r = candTryBlock(bp, v, regSetOf(CR_REGCLASS)))
        return r;
    return v->s_regclass ? candTryBlock(bp, v, regSetOf(v->s_regclass)) : 0;
}

// Regions of blocks in which each variable may keep one register.
void crBuildCandidates(optim_func_t *fp)
{
    if (!fp->f_cands)
        fp->f_cands = vec_new();
    for (uint32_t i = 0; fp->f_tracked && i < vec_size(fp->f_tracked); i++) {
        auto *v = static_cast<sym_symbol_t *>(vec_elementAt(fp->f_tracked, i));
        for (uint32_t from = 0; from < vec_size(fp->f_blocks);) {
            optim_block_t *start = nullptr;
            uint32_t k = from;
            for (; k < vec_size(fp->f_blocks) && !start; k++) {
                optim_block_t *bp = crBlock(fp->f_blocks, k);
                optim_varuse_t *u = usageLookup(bp, v);
                if (!u || (u->v_exit & VX_CAND) ||
                    (u->v_uses == 0 && (u->v_entry & VE_PLAINSET) && (u->v_exit & VX_UNDEF)))
                    continue;
                if (crTryBoth(bp, v))
                    start = bp;
            }
            if (!start)
                break;
            from = k;
            optim_cand_t *c = crNewCand(fp, v);
            ptrset_add(c->c_blocks, start);
            usageLookup(start, v)->v_exit |= VX_CAND;
            for (bool added = true; added;) {
                added = false;
                for (uint32_t b = 0; b < vec_size(fp->f_blocks); b++) {
                    optim_block_t *bp = crBlock(fp->f_blocks, b);
                    if (!ptrset_contains(c->c_blocks, bp))
                        continue;
                    for (uint32_t n = 0; n < vec_size(fp->f_blocks); n++) {
                        optim_block_t *o = crBlock(fp->f_blocks, n);
                        if (ptrset_contains(c->c_blocks, o))
                            continue;
                        optim_varuse_t *u = usageLookup(o, v);
                        if (!u || (u->v_exit & VX_CAND))
                            continue;
                        const bool succ = ptrset_contains(bp->b_succ, o) && !(u->v_exit & VX_UNDEF);
                        const bool pred = ptrset_contains(bp->b_pred, o) && !(u->v_entry & VE_PLAINSET);
                        if ((succ || pred) && candTryBlock(o, v, regSetOf(CR_REGCLASS))) {
                            ptrset_add(c->c_blocks, o);
                            u->v_exit |= VX_CAND;
                            added = true;
                        }
                    }
                }
            }
            vec_add(fp->f_cands, c);
        }
    }
}

// Bit 0x1 of flag word 2: the variable needs memory.
void crFlagMemory(optim_func_t *fp)
{
    for (uint32_t i = 0; fp->f_tracked && i < vec_size(fp->f_tracked); i++) {
        auto *v = static_cast<sym_symbol_t *>(vec_elementAt(fp->f_tracked, i));
        if (v->s_storage == STOR_AUTO)
            v->s_flags &= ~1ull;
    }
    for (uint32_t b = 0; b < vec_size(fp->f_blocks); b++) {
        optim_block_t *bp = crBlock(fp->f_blocks, b);
        for (uint32_t i = 0; i < vec_size(bp->b_regvars); i++) {
            optim_varuse_t *u = crRecord(bp, i);
            if (u->v_uses && !u->v_reg) {
                u->v_sym->s_flags2 |= 1;
                break;
            }
        }
    }
}

void crCandBlocks(optim_func_t *fp, optim_cand_t *c, std::vector<optim_block_t *> &out)
{
    out.clear();
    for (uint32_t b = 0; b < vec_size(fp->f_blocks); b++)
        if (ptrset_contains(c->c_blocks, crBlock(fp->f_blocks, b)))
            out.push_back(crBlock(fp->f_blocks, b));
}

void crLeave(optim_cand_t *c, optim_block_t *bp)
{
    ptrset_remove(c->c_blocks, bp);
    if (optim_varuse_t *u = usageLookup(bp, c->c_sym)) {
        u->v_exit &= ~VX_CAND;
        u->v_reg = 0;
    }
    if (!ptrset_size(c->c_blocks))
        c->c_uses = c->c_gain = 0, c->c_net = 0;
}

// A refused candidate loses a block that takes a register on its own, with
// its neighbours that take the same; false when none does.
bool crSplit(optim_func_t *fp, optim_cand_t *c, vec_t *open)
{
    std::vector<optim_block_t *> blocks;
    crCandBlocks(fp, c, blocks);
    if (blocks.size() < 2)
        return false;
    for (optim_block_t *bp : blocks) {
        optim_varuse_t *u = usageLookup(bp, c->c_sym);
        if (!u || !u->v_uses)
            continue;
        const uint32_t r = candTryBlock(bp, c->c_sym, regSetOf(CR_REGCLASS));
        if (!r)
            continue;
        u->v_entry &= ~(VE_LOAD | VE_VALID);
        u->v_exit &= ~(VX_STORE | 0x8u);
        crLeave(c, bp);
        optim_cand_t *n = crNewCand(fp, c->c_sym);
        n->c_pref = r;
        ptrset_add(n->c_blocks, bp);
        u->v_exit |= VX_CAND;
        for (bool took = true; took;) {
            took = false;
            crCandBlocks(fp, c, blocks);
            for (optim_block_t *o : blocks) {
                bool near = false;
                for (uint32_t b = 0; b < vec_size(fp->f_blocks) && !near; b++) {
                    optim_block_t *m = crBlock(fp->f_blocks, b);
                    near = ptrset_contains(n->c_blocks, m) && (ptrset_contains(m->b_succ, o) || ptrset_contains(m->b_pred, o));
                }
                if (!near || candTryBlock(o, c->c_sym, regSetOf(r)) != r)
                    continue;
                crLeave(c, o);
                ptrset_add(n->c_blocks, o);
                if (optim_varuse_t *ou = usageLookup(o, c->c_sym))
                    ou->v_exit |= VX_CAND;
                took = true;
            }
        }
        vec_add(open, n);
        vec_add(fp->f_cands, n);
        candPlaceLoads(c);
        candPlaceLoads(n);
        return true;
    }
    return false;
}

int crCandOrder(const void *a, const void *b)
{
    return candCompare(*static_cast<optim_cand_t *const *>(a), *static_cast<optim_cand_t *const *>(b));
}

// The candidates in order of worth get their registers, block by block.
void crChooseCandidates(optim_func_t *fp)
{
    if (!fp->f_cands || !vec_size(fp->f_cands))
        return;
    vec_t *open = vec_new();
    for (uint32_t i = 0; i < vec_size(fp->f_cands); i++) {
        auto *c = static_cast<optim_cand_t *>(vec_elementAt(fp->f_cands, i));
        candPlaceLoads(c);
        vec_add(open, c);
    }
    if (!fp->f_candmoves)
        fp->f_candmoves = vec_new();
    std::vector<optim_block_t *> blocks;
    bool flag = true;
    for (uint32_t round = 0; vec_size(open) && round < CR_MAX_PASSES * 4; round++) {
        if (flag)
            crFlagMemory(fp);
        flag = true;
        for (uint32_t i = vec_size(open); i-- > 0;) {
            auto *c = static_cast<optim_cand_t *>(vec_elementAt(open, i));
            if (!ptrset_size(c->c_blocks)) {
                vec_removeAt(open, i);
                continue;
            }
            const uint32_t s = symSize(c->c_sym);
            crCandBlocks(fp, c, blocks);
            uint32_t cost = 0;
            for (optim_block_t *bp : blocks)
                if (optim_varuse_t *u = usageLookup(bp, c->c_sym))
                    cost += ((u->v_entry & VE_LOAD) ? s : 0) + ((u->v_exit & VX_STORE) ? s : 0);
            c->c_gain = static_cast<uint16_t>(s * c->c_uses);
            c->c_cost = static_cast<uint16_t>(cost);
            c->c_net = static_cast<int16_t>(c->c_gain - cost - ((c->c_sym->s_flags2 & (1ull << 24)) ? s : 0));
        }
        vec_sort(open, crCandOrder);
        bool restart = false;
        while (vec_size(open) && !restart) {
            auto *c = static_cast<optim_cand_t *>(vec_elementAt(open, 0));
            crCandBlocks(fp, c, blocks);
            if (blocks.empty() || c->c_net < 1) {
                for (optim_block_t *bp : blocks)
                    crLeave(c, bp);
                vec_removeAt(open, 0);
                continue;
            }
            regset_t *S = bitset_copy(regSetOf(CR_REGCLASS));
            const uint32_t pref = c->c_pref ? c->c_pref : c->c_sym->s_prefreg;
            if (pref && regOverlaps(S, pref))
                if (uint32_t r = regSelect(S, pref))
                    bitset_assign(&S, regSetOf(r));
            uint32_t reg = 0;
            bool all = true;
            for (optim_block_t *bp : blocks) {
                reg = candTryBlock(bp, c->c_sym, S);
                if (!reg) {
                    all = false;
                    break;
                }
                bitset_assign(&S, regSetOf(reg));
            }
            bitset_free(S);
            if (all) {
                c->c_reg = reg;
                for (optim_block_t *bp : blocks)
                    if (optim_varuse_t *u = usageLookup(bp, c->c_sym))
                        u->v_reg = reg;
                bitset_subtract(&c->c_free, regSetOf(reg));
                for (optim_block_t *bp : blocks)
                    if (vec_size(bp->b_trees))
                        blockRegen(bp, nullptr);
                for (uint32_t i = 0; i < vec_size(open); i++) {
                    auto *o = static_cast<optim_cand_t *>(vec_elementAt(open, i));
                    for (optim_block_t *bp : blocks)
                        if (o != c && ptrset_contains(o->c_blocks, bp)) {
                            candRefresh(o);
                            break;
                        }
                }
                vec_removeAt(open, 0);
                vec_add(fp->f_candmoves, c);
                continue;
            }
            if (crSplit(fp, c, open)) {
                restart = true;
                flag = false;
                continue;
            }
            c->c_sym->s_flags2 |= 1ull << 24;
            vec_removeAt(open, 0);
            vec_remove(fp->f_cands, c);
            candFree(c);
        }
    }
    vec_free(open);
}

// Every block's code again under the final register choices: the
// function's registers, temporaries and stack figures.
void crRegenerate(optim_func_t *fp)
{
    sym_symbol_t *fn = fp->f_funcsym;
    if (fp->f_usedregs)
        bitset_assign(&fn->s_regs, fp->f_usedregs);
    else
        bitset_clear(&fn->s_regs);
    expand_beginFunction();
    for (uint32_t b = 0; b < vec_size(fp->f_blocks); b++) {
        optim_block_t *bp = crBlock(fp->f_blocks, b);
        if (!vec_size(bp->b_trees))
            continue;
        blockRegen(bp, nullptr);
        if (bp->b_regs)
            bitset_union(&fn->s_regs, bp->b_regs);
    }
    for (uint32_t i = 0; fn->s_paramlist && i < vec_size(fn->s_paramlist); i++) {
        auto *p = static_cast<sym_symbol_t *>(vec_elementAt(fn->s_paramlist, i));
        if (p && p->s_reg && (p->s_flags2 & 0x2)) {
            if (!p->s_regs)
                p->s_regs = bitset_new();
            bitset_union(&p->s_regs, regSetOf(p->s_reg));
        }
    }
}

} // namespace

void func_constReplace(sym_symbol_t *fn)
{
    if (!fn)
        return;
    db_enter(__FILE__, __LINE__, "func_constReplace", "%s", fn->s_basename ? fn->s_basename : "");
    optim_func_t *fp = fn->s_func;
    intlevel = fp && fp->f_intlevel ? fp->f_intlevel : 1;
    if (!fn->s_calls || !(fn->s_calls->c_flags & C_FUNCTION)) {
        // A function-pointer record still gathers its targets' registers.
        if (fp && fn->s_calls && (fn->s_calls->c_flags & C_FUNCPTR))
            funcBuildBlocks(fp);
        db_exit(__FILE__, __LINE__, "func_constReplace", "%s", "");
        return;
    }
    if (fn->s_flags2 & S2_REENTRANT)
        constrep_reentrantSeen = true;
    else
        constrep_plainSeen = true;
    if (!fp) {
        db_exit(__FILE__, __LINE__, "func_constReplace", "%s", "");
        return;
    }
    sym_symbol_t *savedFunc = cg_curfunc;
    cg_curfunc = fn;
    // Every statement is lowered by now: a fold into "&&" or "||" would
    // leave a truth value no rule computes.
    struct LoweredScope {
        bool saved = foldStatementsLowered;
        LoweredScope() { foldStatementsLowered = true; }
        ~LoweredScope() { foldStatementsLowered = saved; }
    } lowered;
    // The function's own trees and symbols are all a kept match reads
    // beside its registers; the records end with the function.
    struct KeptScope {
        KeptScope() { regs_keepMatches(true); }
        ~KeptScope() { regs_keepMatches(false); }
    } kept;
    funcBuildBlocks(fp);
    for (uint32_t i = 0; fn->s_autolist && i < vec_size(fn->s_autolist); i++) {
        auto *a = static_cast<sym_symbol_t *>(vec_elementAt(fn->s_autolist, i));
        if (a && a->s_uses)
            a->s_flags2 |= 1;
    }
    if (!fp->f_blocks || !vec_size(fp->f_blocks)) {
        cg_curfunc = savedFunc;
        db_exit(__FILE__, __LINE__, "func_constReplace", "%s", "");
        return;
    }
    if (!fp->f_cfg)
        fp->f_cfg = dag_new(nullptr);
    crFallThrough(fp);
    const bool constants = optLevel != 0 && !crMinzor(fn);
    for (uint32_t pass = 0; pass < CR_MAX_PASSES; pass++) {
        bool changed = crBuildGraph(fp);
        changed = crForwardEmpty(fp) || changed;
        crFillSets(fp);
        if (optLevel >= 1)
            changed = crRemoveUnreachable(fp) || changed;
        const bool replaced = constants && crConstants(fp);
        changed = crMergeEqual(fp) || changed;
        if (!replaced && !changed)
            break;
        crResimplify(fp);
    }
    if (constants) {
        crAfterLoop(fp);
        crNarrowCounters(fp);
        cdCountDown(fp);
    }
    crRegisterVars(fp);
    crBuildCandidates(fp);
    crChooseCandidates(fp);
    crRegenerate(fp);
    retargetJumps(fp);

    // The sizing run settles the register states of the function.
    super_bankChanged = true;
    fn->s_calls->c_flags |= 0x20;
    for (uint32_t b = 0; b < vec_size(fp->f_blocks); b++) {
        optim_block_t *bp = crBlock(fp->f_blocks, b);
        bp->b_entrystate[0] = bp->b_entrystate[1] = 0;
        bp->b_genstate[0] = bp->b_genstate[1] = 0;
        bp->b_exitstate[0] = bp->b_exitstate[1] = 0;
        bp->b_unchanged = 0;
    }
    known_memoTouch(fp);
    known_beginSizing();
    blocksDryRun(fp);
    if (super_bankChanged && vec_size(fp->f_blocks))
        funcStateFixpoint(fp);
    fn->s_incstack = (fn->s_flags2 & S2_REENTRANT) ? 0 : static_cast<uint32_t>(std::max(expand_state.pushMax, 0));
    fn->s_tempsize = expand_state.tempMax;
    // A reentrant function's temporaries are btemp bytes: they join its
    // registers, so that its callers and an interrupt's context save see
    // them changed.
    if ((fn->s_flags2 & S2_REENTRANT) && expand_state.tempMax) {
        if (!fn->s_regs)
            fn->s_regs = bitset_new();
        for (uint32_t k = regReentTempBase(); k < regReentTempBase() + expand_state.tempMax && k < 32; k++)
            bitset_add(&fn->s_regs, REG_BTEMP0 + k);
    }
    cg_curfunc = savedFunc;
    db_exit(__FILE__, __LINE__, "func_constReplace", "%s", "");
}
