// The simplifier: the folding step applied bottom-up, pass after pass,
// until a pass changes nothing; then the deferred message and the rules
// that only the root of a statement takes.
#include "alert.h"
#include "cg_settings.h"
#include "cg_target.h"
#include "fold.h"
#include "optim_stmt.h"
#include "qvdebug.h"
#include "sym.h"
#include "trees.h"
#include "trees_call.h"
#include "trees_fold.h"
#include "trees_walk.h"

uint32_t foldDepth;
uint32_t foldPointResizes;

namespace {

trees_node_t *prepare(void *ctx, trees_node_t *tp, bool, bool, bool)
{
    return nodePrepare(ctx, tp);
}

bool libraryFunction()
{
    return cg_curfunc && (cg_curfunc->s_flags & S_LIBSYM);
}

// The pass state of a nodeSimplify that a rule re-enters from inside a
// pass; the inner call must hand it back as it found it.
struct pass_state_t {
    uint32_t pass;
    uint32_t changes;
};

pass_state_t passStateSave()
{
    pass_state_t s{optimLoopCount, treeChangeControl(4)};
    treeChangePush();
    return s;
}

// The counter has no setter: the count is rebuilt from 0 with counting on,
// then the outer counting state comes back. The inner call's work is one
// change of the outer pass, counted only if the outer pass counts.
void passStateRestore(const pass_state_t &s, bool innerChanged)
{
    treeChangeControl(0);
    for (uint32_t i = 0; i < s.changes; i++)
        treeChangeNote();
    treeChangeControl(6);
    optimLoopCount = s.pass;
    if (innerChanged)
        treeChangeNote();
}

// "$" on a constant: a jump or nothing.
trees_node_t *constantBranch(trees_node_t *tp)
{
    trees_node_t *c = tp->t_left;
    if (tp->t_op != CBRANCH || !c || c->t_op != CONST)
        return tp;
    if (!(tp->t_flag & NODE_NOWARN) && !libraryFunction() && !funcReadsKnownConstants(cg_curfunc))
        alert_once(757);
    if (c->t_val == 0) {
        nodeFreeTree(tp->t_right);
        tp->t_left = tp->t_right = nullptr;
        nodeFree(tp);
        return c;
    }
    tp->t_op = JUMP;
    tp->t_left = tp->t_right;
    tp->t_right = nullptr;
    nodeFree(c);
    return tp;
}

// Clearing or setting a whole bit-field needs no value.
void bitfieldAssign(trees_node_t *tp)
{
    trees_node_t *f = tp->t_left, *c = tp->t_right;
    if (tp->t_op != ASSIGN || !f || f->t_op != BITFIELD || !f->t_memb || !c || c->t_op != CONST)
        return;
    const uint64_t width = f->t_memb->s_bitwidth;
    const uint64_t limit = longLongEnabled() ? 64 : 32;
    const uint64_t ones = width >= limit || width >= 64 ? ~0ull : (1ull << width) - 1;
    const uint64_t v = static_cast<uint64_t>(c->t_val);
    if (v == 0)
        tp->t_op = ASAND;
    else if (v == ones)
        tp->t_op = ASOR;
}

} // namespace

trees_node_t *nodeSimplify(trees_node_t *tree)
{
    if (foldDepth == 0)
        foldPendingMsg = 0;
    if (!tree)
        return nullptr;
    const char *comment = tree->t_comment;
    const bool nested = foldDepth > 0;
    pass_state_t outer{};
    if (nested)
        outer = passStateSave();
    foldDepth++;
    // Most trees hold no node the preparation changes: they are not walked for it.
    if (nodePrepareActsOn(tree))
        tree = nodeWalk(266, nullptr, tree, prepare, false, false, true);
    optimLoopCount = 0;
    nodeSetMsgPos(tree);
    bool changed = false;
    for (;;) {
        treeChangeControl(0);
        optimLoopCount++;
        if (optimLoopCount == FOLD_PASS_LIMIT) {
            if (db_get_flags() & QVDEBUG_TRACE)
                TRACEF("optim loop has reached %d, exiting with treechange %u", int(optimLoopCount),
                       treeChangeControl(4));
            break;
        }
        tree = nodeWalk(266, nullptr, tree, nodeFold, false, false, true);
        if (treeChangeControl(4) == 0)
            break;
        changed = true;
        nodeSetMsgPos(tree);
    }
    if (nested) {
        passStateRestore(outer, changed);
    } else {
        treeChangeControl(2); // counting is on only inside a pass
    }
    nodeSetMsgPos(tree);
    if (foldPendingMsg && !libraryFunction())
        alert_once(foldPendingMsg);
    if (tree) {
        tree = constantBranch(tree);
        bitfieldAssign(tree);
        tree->t_comment = comment;
    }
    foldDepth--;
    return tree;
}

trees_node_t *nodeOptimize(trees_node_t *tree)
{
    if (!tree)
        return nullptr;
    nodeTagInitCalls(tree);
    if (subCallActsOn(tree))
        tree = nodeWalk(266, nullptr, tree, sub_call, false, false, true);
    if (nodeQuickFoldActsOn(tree))
        tree = nodeWalk(266, nullptr, tree, nodeQuickFold, false, false, true);
    return nodeSimplify(tree);
}
