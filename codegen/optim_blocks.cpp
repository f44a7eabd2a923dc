// The basic blocks of a function body and the usage records of their
// variables: one record per block and tracked variable, found by the
// variable in the block's table.
#include "optim_blocks.h"

#include <algorithm>
#include <cstdlib>
#include <initializer_list>

#include "alert.h"
#include "alloc.h"
#include "bitset.h"
#include "cg_settings.h"
#include "fold.h"
#include "hash.h"
#include "mach.h"
#include "optim_calls.h"
#include "optim_known.h"
#include "optim_regs.h"
#include "optim_stmt.h"
#include "qvdebug.h"
#include "regs.h"
#include "regs_table.h"
#include "stmt_lower.h"
#include "trees_walk.h"

namespace {

constexpr uint32_t USES_BUCKETS = 71;

// Zero means equal. Keys are compared by address, so two symbols with the same serial number share
// a bucket but keep separate records.
int usageKeyCompare(const void *key, const void *stored)
{
    return key != stored;
}

bool isStructVar(const sym_symbol_t *v)
{
    const sym_type_t *t = v->s_type ? typeUnqual(v->s_type) : nullptr;
    return t && t->t_item == T_STRUCT;
}

// Steps shared by both notes of a use, k the statement index. fresh: the
// first use clears what an earlier build left in the record.
void blkRecordUse(optim_varuse_t *u, sym_symbol_t *v, uint16_t k, trees_node_t *s, bool ambiguous, bool fresh)
{
    // s tells the kind of use: null is a read, an ASSIGN node a plain store, any other node a read
    // and a write together. For x = 5 at statement 0, a read at 1 and x += 1 at 2, the record ends
    // with v_first 0, v_firstset 0, v_lastset 2 and v_lastuse 2; VX_CONST, set with the value 5 at
    // statement 0, is gone again after 2.
    const bool plain = s && s->t_op == ASSIGN;
    const bool first = u->v_uses == 0;
    u->v_uses++;
    if (first) {
        // Without fresh the entry and exit facts stay even though the count was zero; only
        // usageNote asks for the clearing.
        if (fresh) {
            u->v_entry = 0;
            u->v_exit = 0;
            u->v_firstset = V_NONE;
            u->v_lastset = V_NONE;
        }
        u->v_first = k;
    }
    if (first && s && !ambiguous) {
        if (plain)
            u->v_entry |= VE_PLAINSET;
        u->v_lastuse = k;
        u->v_lastset = k;
    } else {
        u->v_lastuse = k;
        // A read does not change the value the variable leaves the block with, so v_exit is
        // untouched.
        if (!s) {
            u->v_entry |= VE_READ;
            return;
        }
        u->v_lastset = k;
        if (ambiguous) {
            // The first uncertain write takes over v_firstset and withdraws VE_SET, so the next
            // certain write counts as a first one again. A full write at 0, a partial one at 2 and
            // a full one at 5 move v_firstset from 0 to 2 to 5; further partial writes leave it
            // alone.
            if (!(u->v_entry & VE_PARTIAL)) {
                u->v_firstset = k;
                u->v_entry = (u->v_entry | VE_PARTIAL) & ~VE_SET;
            }
            u->v_exit &= ~VX_CONST;
            if (!plain)
                u->v_entry |= VE_READ;
            return;
        }
    }
    if (!(u->v_entry & VE_SET)) {
        u->v_firstset = k;
        u->v_entry |= VE_SET;
    }
    if (!plain) {
        u->v_exit &= ~VX_CONST;
        u->v_entry |= VE_READ;
    } else if (s->t_right && s->t_right->t_op == CONST && s->t_left && s->t_left->t_op == ID) {
        // v_exitconst holds one integer, which cannot stand for the contents of a structure, so a
        // constant assigned to one is not kept.
        if (isStructVar(v)) {
            u->v_exit &= ~VX_CONST;
        } else {
            u->v_exit |= VX_CONST;
            u->v_exitconst = s->t_right->t_val;
        }
    } else {
        u->v_exit &= ~VX_CONST;
    }
}

} // namespace

uint32_t usageHash(const void *sym)
{
    return static_cast<const sym_symbol_t *>(sym)->s_serial;
}

optim_varuse_t *usageLookup(optim_block_t *bp, sym_symbol_t *v)
{
    if (!bp || !bp->b_uses || !v)
        return nullptr;
    return static_cast<optim_varuse_t *>(hash_lookup(bp->b_uses, v));
}

optim_varuse_t *usageCreate(optim_block_t *bp, sym_symbol_t *v)
{
    if (optim_varuse_t *u = usageLookup(bp, v))
        return u;
    if (!bp->b_uses)
        bp->b_uses = hash_new(USES_BUCKETS, usageHash, usageKeyCompare);
    auto *u = static_cast<optim_varuse_t *>(alloc_zeroed(sizeof(optim_varuse_t)));
    u->v_sym = v;
    // A parameter is kept like an auto.
    u->v_storage = v->s_storage == STOR_PARAM ? STOR_AUTO : v->s_storage;
    hash_insert(bp->b_uses, v, u);
    return u;
}


void usageNoteAt(optim_block_t *bp, sym_symbol_t *v, trees_node_t *s, bool ambiguous)
{
    // Updates a record that is already there and otherwise does nothing. Unlike usageNote it
    // leaves the symbol's use count and the tracked list alone, and it takes the statement index
    // from b_curstmt, which the caller must have set.
    optim_varuse_t *u = usageLookup(bp, v);
    if (!u)
        return;
    // Fewer (or more) bytes written than the variable has: only part of it
    // is known afterwards.
    if (s && v->s_type && nodeSize(s) != typeSize(v->s_type))
        ambiguous = true;
    blkRecordUse(u, v, bp->b_curstmt, s, ambiguous, false);
}

// ------------------------------------------------------------------ blocks

namespace {

// Which function's tracked-variable vector holds a variable, so that a use
// is added to it without a search of the vector.
hash_t *blkTrackedBy;

bool blkNoteTracked(optim_func_t *fp, sym_symbol_t *v)
{
    if (!blkTrackedBy)
        blkTrackedBy = hash_new(211, hash_voidhash, hash_voidcmp);
    // The table remembers one function per variable. True means that v was not yet listed under
    // fp, and the caller must then add it to f_tracked, or table and vector would disagree.
    if (hash_lookup(blkTrackedBy, v) == fp)
        return false;
    hash_replace(blkTrackedBy, v, fp);
    return true;
}

// Must run before f_tracked is emptied. An entry left behind would make blkNoteTracked answer
// false in the next build, and the variable would be missing from the new list. Entries that
// meanwhile name another function are kept.
void blkForgetTracked(optim_func_t *fp)
{
    for (uint32_t i = 0; blkTrackedBy && fp->f_tracked && i < vec_size(fp->f_tracked); i++) {
        void *v = vec_elementAt(fp->f_tracked, i);
        if (hash_lookup(blkTrackedBy, v) == fp)
            hash_remove(blkTrackedBy, v);
    }
}

bool blkIsArrayOrFunction(const sym_symbol_t *v)
{
    const sym_type_t *t = v->s_type ? typeUnqual(v->s_type) : nullptr;
    return t && (t->t_item == T_ARRAY || t->t_item == T_FTN);
}

// Parameters and autos always; externals and statics only while the one
// function that uses them is this one.
bool blkTracked(const sym_symbol_t *v, const sym_symbol_t *fn)
{
    if (blkIsArrayOrFunction(v) || (v->s_flags2 & 0x10) || (v->s_flags & 0x18080))
        return false;
    if (v->s_storage == STOR_PARAM || v->s_storage == STOR_AUTO)
        return true;
    if (v->s_storage == GLOBVAR || v->s_storage == STOR_STATIC)
        return fn && vec_size(v->s_usedby) == 1 && vec_elementAt(v->s_usedby, 0) == fn;
    return false;
}

// The pointer whose targets a dereference reaches: the operand, or its
// left operand when the operand is binary.
trees_node_t *blkPointerOf(trees_node_t *star)
{
    trees_node_t *op = star->t_left;
    if (op && lexArity(op->t_op) == BINARY)
        return op->t_left;
    return op;
}

// One note per target of the pointer; ambiguous unless exactly one.
void blkNoteTargets(optim_block_t *bp, trees_node_t *ptr, trees_node_t *s, bool conditional)
{
    if (!ptr || !ptr->t_point || !ptr->t_point->p_targets)
        return;
    ptrset_t *targets = ptr->t_point->p_targets;
    // A single target is written for certain unless the access itself is conditional; with two or
    // more, none of them is certain. Targets without a symbol get no note below but still count
    // here, so one such target beside a variable makes the variable's note ambiguous.
    const bool ambiguous = ptrset_size(targets) == 1 ? conditional : true;
    vec_t *list = ptrset_toVector(targets);
    for (uint32_t i = 0; i < vec_size(list); i++) {
        auto *pt = static_cast<sym_point_t *>(vec_elementAt(list, i));
        if (pt->p_sym)
            usageNote(bp, pt->p_sym, s, ambiguous);
    }
    vec_free(list);
}

int blkFreeVisit(void *, const void *, void *value)
{
    free(value);
    return 0;
}

optim_block_t *blkAt(vec_t *v, uint32_t i)
{
    return static_cast<optim_block_t *>(vec_elementAt(v, i));
}

// The block a label leads to once merged blocks are followed; the chain is
// at most as long as the function has blocks.
optim_block_t *blkFinalTarget(optim_func_t *fp, uint64_t label)
{
    // If label 7 belongs to block B and B was merged into C, the answer is C. A label without a
    // block gives null, and a block that forwards to itself ends the walk.
    auto *bp = static_cast<optim_block_t *>(matrix_get(fp->f_labelblk, label));
    for (uint32_t steps = 0; bp && steps <= vec_size(fp->f_blocks); steps++) {
        auto *next = static_cast<optim_block_t *>(matrix_get(fp->f_labelfwd, bp));
        if (!next || next == bp)
            break;
        bp = next;
    }
    return bp;
}

void blkRetarget(optim_func_t *fp, trees_node_t *label)
{
    // Operands that are no label number are left as they are, so callers can pass whatever stands
    // in the label's place.
    if (!label || label->t_op != CONST || label->t_val < 0)
        return;
    if (optim_block_t *to = blkFinalTarget(fp, static_cast<uint64_t>(label->t_val)))
        label->t_val = static_cast<int64_t>(to->b_label);
}

} // namespace

void optim_blocks_reset()
{
    if (blkTrackedBy)
        hash_free(blkTrackedBy);
    // With the pointer null, the next blkNoteTracked makes a fresh table and blkForgetTracked has
    // nothing to do.
    blkTrackedBy = nullptr;
}

int blockCompareIndex(const void *a, const void *b)
{
    // The arguments point at elements that are themselves block pointers, hence the double
    // indirection.
    const auto *x = *static_cast<const optim_block_t *const *>(a), *y = *static_cast<const optim_block_t *const *>(b);
    return x->b_index < y->b_index ? -1 : x->b_index > y->b_index ? 1 : 0;
}

optim_block_t *blockNew(optim_func_t *fp)
{
    auto *bp = static_cast<optim_block_t *>(alloc_zeroed(sizeof(optim_block_t)));
    bp->b_trees = vec_new();
    bp->b_regvars = vec_new();
    bp->b_succ = ptrset_new(blockCompareIndex);
    bp->b_pred = ptrset_new(blockCompareIndex);
    // b_uses: made by the first record, many blocks have none.
    bp->b_func = fp;
    if (!fp->f_cfg)
        fp->f_cfg = dag_new(nullptr);
    bp->b_node = dag_addNode(fp->f_cfg, bp);
    // The new block is reachable only as f_curblk until blockClose lists it. A block still open
    // here must have been closed or released first, or it is lost from the function.
    fp->f_curblk = bp;
    return bp;
}

void blockClose(optim_func_t *fp)
{
    optim_block_t *bp = fp->f_curblk;
    // Statements read from a module without line records (the run-time
    // routines) carry no source position.
    DB_ASSERT(bp && ((bp->b_lineno && bp->b_lastline) || !bp->b_file || !*bp->b_file));
    if (!fp->f_blocks)
        fp->f_blocks = vec_new();
    // The index is the position in f_blocks, so it is taken before the block is added: the first
    // block gets 0.
    bp->b_index = vec_size(fp->f_blocks);
    bp->b_regs = bitset_copy(fp->f_blkregs);
    vec_add(fp->f_blocks, bp);
    // A block that no source label starts gets a label of its own, so that f_labelblk can find it
    // and a jump can be pointed at it.
    if (!bp->b_label)
        bp->b_label = symNewLabel();
    if (!fp->f_labelblk)
        fp->f_labelblk = matrix_new(1);
    matrix_set(fp->f_labelblk, bp, bp->b_label);
    // The closed block has its own copy of the register set, so the pending one can be emptied for
    // the next block. A new block is opened at once; after the last statement funcBuildBlocks has
    // to throw that empty one away.
    bitset_clear(&fp->f_blkregs);
    fp->f_flags = 0;
    blockNew(fp);
}

optim_predlists_t blockPredLists(optim_func_t *fp)
{
    const uint32_t n = vec_size(fp->f_blocks);
    optim_predlists_t out;
    // The predecessors of block i lie in preds from start[i] up to, not including, start[i + 1].
    // Blocks with 0, 2 and 1 predecessors give start 0, 0, 2, 3; the extra entry at the end closes
    // the last range.
    out.start.reserve(n + 1);
    for (uint32_t i = 0; i < n; i++) {
        const ptrset_t *set = static_cast<optim_block_t *>(vec_elementAt(fp->f_blocks, i))->b_pred;
        out.start.push_back(static_cast<uint32_t>(out.preds.size()));
        ptrset_forEach(set, &out.preds, [](void *ctx, void *m) {
            static_cast<std::vector<optim_block_t *> *>(ctx)->push_back(static_cast<optim_block_t *>(m));
        });
        // Taken only after the set has been copied: growing the vector would invalidate an earlier
        // iterator.
        const auto first = out.preds.begin() + out.start.back();
        std::sort(first, out.preds.end(),
                  [](const optim_block_t *a, const optim_block_t *b) { return a->b_index < b->b_index; });
        // Blocks of one index (one taken out of the function) keep the
        // order the set's own sort gives them.
        if (std::adjacent_find(first, out.preds.end(), [](const optim_block_t *a, const optim_block_t *b) {
                return a->b_index == b->b_index;
            }) != out.preds.end()) {
            out.preds.erase(first, out.preds.end());
            vec_t *v = ptrset_toVector(set);
            for (uint32_t j = 0; j < vec_size(v); j++)
                out.preds.push_back(static_cast<optim_block_t *>(vec_elementAt(v, j)));
            vec_free(v);
        }
    }
    out.start.push_back(static_cast<uint32_t>(out.preds.size()));
    return out;
}

void blockFree(optim_block_t *bp)
{
    if (!bp)
        return;
    // The graph node was made with a pointer to this block, so it goes before the block's memory
    // does.
    if (bp->b_node)
        dag_removeNode(bp->b_node);
    for (uint32_t i = 0; bp->b_trees && i < vec_size(bp->b_trees); i++)
        nodeFreeTree(static_cast<trees_node_t *>(vec_elementAt(bp->b_trees, i)));
    vec_free(bp->b_trees);
    // The table owns the usage records. b_regvars lists the same records, so they are freed here
    // once and only the vector itself goes below.
    if (bp->b_uses) {
        hash_forEach(bp->b_uses, nullptr, blkFreeVisit);
        hash_free(bp->b_uses);
    }
    vec_free(bp->b_regvars);
    ptrset_free(bp->b_succ);
    ptrset_free(bp->b_pred);
    bitset_free(bp->b_regs);
    free(bp);
}

void usageNote(optim_block_t *bp, sym_symbol_t *v, trees_node_t *s, bool ambiguous)
{
    if (!bp || !v)
        return;
    // Counted for untracked variables too, and before the test below can return.
    v->s_uses++;
    optim_func_t *fp = bp->b_func;
    sym_symbol_t *fn = fp ? fp->f_funcsym : nullptr;
    if (fn)
        symNoteUser(v, fn);
    if (!blkTracked(v, fn))
        return;
    if (fp) {
        if (!fp->f_tracked)
            fp->f_tracked = vec_new();
        if (blkNoteTracked(fp, v))
            vec_add(fp->f_tracked, v);
    }
    if (v->s_storage == GLOBVAR || v->s_storage == STOR_STATIC)
        v->s_flags2 |= 0x40;
    optim_varuse_t *u = usageCreate(bp, v);
    // The statement being walked is not yet in b_trees, so the present size is the index it will
    // get: with three statements stored, its uses are noted at 3.
    blkRecordUse(u, v, static_cast<uint16_t>(vec_size(bp->b_trees)), s, ambiguous, true);
}

trees_node_t *usageVisit(void *ctx, trees_node_t *tp, bool conditional, bool, bool)
{
    auto *bp = static_cast<optim_block_t *>(ctx);
    if (!tp)
        return tp;
    if (tp->t_op == ID) {
        usageNote(bp, tp->t_sym, nullptr, conditional);
        return tp;
    }
    if (tp->t_op == STAR) {
        trees_node_t *op = tp->t_left;
        if (op && op->t_op == ID && op->t_sym)
            op->t_sym->s_flags2 |= 0x400;
        else if (op && lexArity(op->t_op) == BINARY && op->t_left && op->t_left->t_op == ID && op->t_left->t_sym)
            op->t_left->t_sym->s_flags2 |= 0x400;
        blkNoteTargets(bp, blkPointerOf(tp), nullptr, conditional);
    }
    // The note gets the whole operator node, since blkRecordUse needs it to tell a plain
    // assignment from a compound one and to find a constant on its right side.
    if (lexArity(tp->t_op) != NULLARY && (dopetab[tp->t_op] & DOP_SIDEEFFECT) && tp->t_left) {
        trees_node_t *l = tp->t_left;
        if (l->t_op == ID) {
            usageNote(bp, l->t_sym, tp, conditional);
            return nullptr;
        }
        // A bit-field store passes the ID node instead of the assignment. It is neither null nor
        // ASSIGN, so blkRecordUse counts it as a write that also reads and keeps no constant for
        // it.
        if (l->t_op == BITFIELD && l->t_left && l->t_left->t_op == ID) {
            // Written in part: a read and a write.
            usageNote(bp, l->t_left->t_sym, l->t_left, conditional);
            return nullptr;
        }
        if (l->t_op == STAR)
            blkNoteTargets(bp, blkPointerOf(l), tp, conditional);
    }
    return tp;
}

trees_node_t *findEmbeddedCall(trees_node_t *tp)
{
    // Unary operators are passed through without a mark; the search matters only at binary nodes.
    while (tp && lexArity(tp->t_op) == UNARY)
        tp = tp->t_left;
    if (!tp || lexArity(tp->t_op) != BINARY)
        return nullptr;
    if ((dopetab[tp->t_op] & DOP_STMT) == DOP_STMT)
        return tp;
    const bool conv = tp->t_op == CONV;
    // The right side is searched first, and a find there ends the search, so the left side is then
    // neither visited nor marked. On the way back the binary nodes above the find are marked,
    // 0x100 for the right side and 0x80 for the left. CONV has only its left side searched and
    // gets no mark.
    if (!(tp->t_flag & 0x80000) && !conv) {
        if (trees_node_t *r = findEmbeddedCall(tp->t_right)) {
            tp->t_flag |= 0x100;
            return r;
        }
    }
    trees_node_t *l = findEmbeddedCall(tp->t_left);
    if (l && !conv)
        tp->t_flag |= 0x80;
    return l;
}

bool isAllSuccessorsBefore(optim_block_t *bp)
{
    vec_t *succ = ptrset_toVector(bp->b_succ);
    bool before = true;
    // A block that leads to itself counts as before, and a block without successors answers true.
    for (uint32_t i = 0; before && i < vec_size(succ); i++)
        before = blkAt(succ, i)->b_index <= bp->b_index;
    vec_free(succ);
    return before;
}

void retargetJumps(optim_func_t *fp)
{
    for (uint32_t i = 0; fp && fp->f_blocks && i < vec_size(fp->f_blocks); i++) {
        optim_block_t *bp = blkAt(fp->f_blocks, i);
        const uint32_t n = vec_size(bp->b_trees);
        // Looking at the last statement is enough, because blkStatement closes the block after a
        // branch or a switch.
        auto *last = n ? static_cast<trees_node_t *>(vec_elementAt(bp->b_trees, n - 1)) : nullptr;
        if (!last)
            continue;
        if (last->t_op == CBRANCH) {
            blkRetarget(fp, last->t_right);
        } else if (last->t_op == SWITCH) {
            trees_node_t *e = last->t_right;
            // The cases form a chain of COMMA nodes leaning to the right: each left side may be a
            // CBRANCH with its label, and what remains at the end of the chain is treated as a
            // label too.
            while (e && e->t_op == COMMA) {
                if (e->t_left && e->t_left->t_op == CBRANCH)
                    blkRetarget(fp, e->t_left->t_right);
                e = e->t_right;
            }
            blkRetarget(fp, e);
        }
    }
}

namespace {

// The function's blocks and candidates from an earlier build go.
void blkStartAgain(optim_func_t *fp)
{
    for (matrix_t *m : {fp->f_labelblk, fp->f_labelfwd, fp->f_map3})
        if (m)
            matrix_clear(m);
    if (fp->f_tracked) {
        blkForgetTracked(fp);
        vec_clear(fp->f_tracked);
    }
    for (vec_t *c : {fp->f_cands, fp->f_candmoves})
        if (c)
            vec_clear(c);
    // The current block may or may not be in the list. The flag keeps it from being freed twice,
    // or not at all when it is unlisted.
    bool curListed = false;
    for (uint32_t i = 0; fp->f_blocks && i < vec_size(fp->f_blocks); i++) {
        optim_block_t *bp = blkAt(fp->f_blocks, i);
        curListed = curListed || bp == fp->f_curblk;
        blockFree(bp);
    }
    if (fp->f_curblk && !curListed)
        blockFree(fp->f_curblk);
    fp->f_curblk = nullptr;
    if (fp->f_blocks)
        vec_clear(fp->f_blocks);
    else
        fp->f_blocks = vec_new();
    bitset_clear(&fp->f_blkregs);
    fp->f_flags = 0;
}

// A function-pointer record uses what its targets use.
void blkPointerRegs(sym_symbol_t *f, uint16_t level)
{
    // Emptied first, so that registers of targets from an earlier pass do not linger.
    bitset_clear(&f->s_regs);
    vec_t *arcs = f->s_calls->c_node ? f->s_calls->c_node->arcs : nullptr;
    for (uint32_t i = 0; arcs && i < vec_size(arcs); i++) {
        sym_symbol_t *copy = callArcCallee(static_cast<dag_arc_t *>(vec_elementAt(arcs, i)), level);
        if (copy && copy->s_regs)
            bitset_union(&f->s_regs, copy->s_regs);
    }
}

// Whether statement registers r start a new block after the pending set.
bool blkRegsSplit(optim_func_t *fp, trees_node_t *t, const regset_t *r)
{
    const regset_t *all = regSetOf(REG_ALLREG);
    const regset_t *p = fp->f_blkregs;
    // A label alone does not count: its block takes the statements after it
    // whatever their registers, or every label would stand in a block of
    // its own.
    const bool open = (fp->f_flags & 1) && fp->f_curblk && vec_size(fp->f_curblk->b_trees);
    if (!open)
        return false;
    if (treeOptMask & 8) {
        // The difference decides; the pending set still takes the
        // statement's own registers, so that equal statements stay together.
        regset_t *d = bitset_copy(r);
        bitset_symDiff(&d, p);
        // With A and B tracked by REG_ALLREG, a pending set {A, C} and a statement set {B, C}
        // differ in A and B, so a new block starts. A difference made only of registers outside
        // that set, or an in-line assembly statement, does not split.
        const bool split = !bitset_isEmpty(d) && bitset_intersects(d, all) && t->t_op != ASMNODE;
        bitset_free(d);
        return split;
    }
    // In this mode one of the two sets must lie wholly inside REG_ALLREG. With C outside it, {A,
    // C} against {B, C} stays in one block, while {A} against {A, C} splits.
    return !bitset_equals(r, p) && !bitset_isEmpty(all) && (bitset_containsAll(all, p) || bitset_containsAll(all, r));
}

uint64_t blkLabelOf(trees_node_t *t)
{
    // Zero stands for no label, and blockClose then makes one up.
    return t->t_left && t->t_left->t_op == CONST ? static_cast<uint64_t>(t->t_left->t_val) : 0;
}

void blkStatement(optim_func_t *fp, sym_symbol_t *f, trees_node_t *t)
{
    t = nodeOptimize(t);
    if (!(treeOptMask & 2)) {
        genStmtRegs(fp, t, nullptr, nullptr);
        // Called for the marks it leaves in the tree; the node it finds is not used here.
        findEmbeddedCall(t);
    }
    if (!fp->f_curblk)
        blockNew(fp);
    // Matched for its registers: the figures and the tracking a silent
    // expansion leaves start afresh before the blocks are generated again.
    genStmtRegs(fp, t, f->s_paramlist, nullptr, false);
    regset_t *r = t->t_used ? bitset_copy(t->t_used) : bitset_new();
    if (t->t_used)
        bitset_union(&f->s_regs, t->t_used);
    // The split comes before this statement's registers join the pending set, so the closed block
    // keeps only its own. A JUMP does not split, so it stays with the block it ends. bp is fetched
    // afterwards because blockClose replaces f_curblk.
    if (t->t_op != JUMP && blkRegsSplit(fp, t, r))
        blockClose(fp);
    optim_block_t *bp = fp->f_curblk;
    bitset_union(&fp->f_blkregs, r);
    bitset_free(r);
    // Bit 1 of f_flags says that the current block already holds a label or a statement; while it
    // is clear, this statement gives the block its first line and file.
    if (!(fp->f_flags & 1)) {
        bp->b_lineno = t->t_line;
        bp->b_file = t->t_file;
    }
    nodeWalk(0142, bp, t, usageVisit, false, false, false);
    switch (t->t_op) {
    case LABELE:
        // The end label gets a block of its own: what is pending is closed, then the label's empty
        // block is closed at once. No tree list takes the node, so it is freed here.
        if (fp->f_flags & 1)
            blockClose(fp);
        bp = fp->f_curblk;
        bp->b_file = t->t_file;
        bp->b_lineno = bp->b_lastline = t->t_line;
        bp->b_label = blkLabelOf(t);
        blockClose(fp);
        f->s_endline = t->t_line;
        nodeFreeTree(t);
        break;
    case LABEL:
        // Two labels in a row give two blocks: the first label sets bit 1, so the second closes an
        // empty block before naming the next. The labelled block stays open for the statements
        // that follow.
        if (fp->f_flags & 1)
            blockClose(fp);
        bp = fp->f_curblk;
        bp->b_label = blkLabelOf(t);
        bp->b_lineno = bp->b_lastline = t->t_line;
        bp->b_file = t->t_file;
        bp->b_labelrecs = t->t_args;
        // The block has taken over the records; clearing the field keeps nodeFreeTree from
        // reaching them.
        t->t_args = nullptr;
        fp->f_flags |= 1;
        nodeFreeTree(t);
        break;
    case CBRANCH:
    case JUMP:
    case JUMPE:
    case SWITCH:
        vec_add(bp->b_trees, t);
        bp->b_lastline = t->t_line;
        blockClose(fp);
        break;
    default:
        vec_add(bp->b_trees, t);
        bp->b_lastline = t->t_line;
        fp->f_flags |= 1;
        break;
    }
}

} // namespace

void funcBuildBlocks(optim_func_t *fp)
{
    if (!fp)
        return;
    known_memoTouch(fp);
    sym_symbol_t *f = fp->f_funcsym;
    blkStartAgain(fp);
    if (!f || !f->s_calls)
        return;
    if (f->s_calls->c_flags & C_FUNCPTR)
        blkPointerRegs(f, fp->f_intlevel);
    // A function-pointer record has its registers by now and no body to divide; a function without
    // statements stops here as well, with its old blocks already gone.
    if (!(f->s_calls->c_flags & C_FUNCTION) || !fp->f_trees || vec_size(fp->f_trees) == 0)
        return;
    // The starting set; blkStatement adds the registers of each statement to it.
    if (fp->f_usedregs)
        bitset_assign(&f->s_regs, fp->f_usedregs);
    else
        bitset_clear(&f->s_regs);
    if (mach_usableRegs)
        bitset_assign(&cg_freeRegs, mach_usableRegs);
    paramAlloc(f);
    if (f->s_regs)
        bitset_assign(&cg_usedRegs, f->s_regs);
    else
        bitset_clear(&cg_usedRegs);
    for (uint32_t i = 0; f->s_paramlist && i < vec_size(f->s_paramlist); i++) {
        auto *p = static_cast<sym_symbol_t *>(vec_elementAt(f->s_paramlist, i));
        // A parameter starts again in the register it arrives in, whatever an earlier build gave
        // it, and the two flag bits follow whether there is such a register.
        p->s_reg = p->s_parmreg;
        if (p->s_parmreg)
            p->s_flags2 |= 0x6;
        else
            p->s_flags2 &= ~0x6ull;
    }
    vec_t *work = vec_new();
    for (uint32_t i = 0; i < vec_size(fp->f_trees); i++) {
        auto *tree = static_cast<trees_node_t *>(vec_elementAt(fp->f_trees, i));
        if (!tree)
            continue;
        // Only the list is emptied: blkStatement has already put the earlier statements into
        // blocks or freed them.
        vec_clear(work);
        nodeSetMsgPos(tree);
        // The copy is expanded, so f_trees stays whole for another build. One tree can become
        // several statements or none, and the alert number depends on which: 760 when something is
        // left, 759 when nothing is.
        if (nodeExpandStmt(nodeCopyTree(tree), work) && !funcReadsKnownConstants(f))
            alert_once(vec_size(work) ? 760 : 759);
        for (uint32_t j = 0; j < vec_size(work); j++)
            blkStatement(fp, f, static_cast<trees_node_t *>(vec_elementAt(work, j)));
    }
    vec_free(work);
    // A body that does not end in an end-of-function label keeps its last
    // statements all the same.
    if (fp->f_curblk && (fp->f_flags & 1)) {
        if (!fp->f_curblk->b_lastline)
            fp->f_curblk->b_lastline = fp->f_curblk->b_lineno;
        blockClose(fp);
    }
    // The empty block that the last blockClose opened is not in f_blocks, so nothing else would
    // free it.
    if (fp->f_curblk) {
        blockFree(fp->f_curblk);
        fp->f_curblk = nullptr;
    }
    // Done after the last statement, since f_tracked can grow until then. Blocks that do not use a
    // variable get a record with no uses, so position i of b_regvars means the same variable in
    // every block.
    for (uint32_t b = 0; b < vec_size(fp->f_blocks); b++) {
        optim_block_t *bp = blkAt(fp->f_blocks, b);
        vec_clear(bp->b_regvars);
        for (uint32_t i = 0; fp->f_tracked && i < vec_size(fp->f_tracked); i++)
            vec_add(bp->b_regvars, usageCreate(bp, static_cast<sym_symbol_t *>(vec_elementAt(fp->f_tracked, i))));
    }
}
