// Parameter-area sizes: every call that reaches a function, directly or
// through a pointer, must fit its parameter area.
#include "cg_pass.h"
#include "optim_super.h"
#include "ptrset.h"
#include "qvdebug.h"
#include "sym.h"
#include "trees.h"
#include "trees_call.h"

// Keeps the size of each function's parameter area large enough for the calls that reach it.
// symSetParsize raises s_parsize to the largest size seen, keeps a second figure in s_parmin, and
// inside the allocation loop queues functions whose s_parmin changed. pointSetParsize applies it
// to calls through pointers: it hands the size from the call's symbol to every target function
// whose parameter count suits the call. It does nothing until the pointer graph is complete,
// because the targets are not settled before.
void symSetParsize(sym_symbol_t *fp, uint32_t parcur, int in_compassign, int from_pointer)
{
    const bool vararg = variadic(fp);
    DB_ASSERT(!(in_compassign && vararg));
    // A compound assignment counts its area twice: parcur 3 asks for 6.
    const uint32_t v = in_compassign ? 2 * parcur : parcur;
    if (fp->s_parsize < v) {
        TRACEF("s_parsize updated from %u to %u", fp->s_parsize, v);
        fp->s_parsize = v;
    }
    // s_parmin starts all ones: a direct call of a function that is neither
    // reentrant nor reached through a pointer never records it.
    const uint32_t old = static_cast<uint32_t>(fp->s_parmin);
    const bool mayLower = from_pointer || (fp->s_flags2 & S2_REENTRANT);
    if (!vararg) {
        // For a function without variable arguments s_parmin follows larger sizes freely and
        // smaller ones only with mayLower: from 4, a call with 6 records 6, and a direct call with
        // 2 is ignored.
        if ((in_compassign && v == 0) || v == old)
            return;
        if (v < old && !mayLower) {
            TRACEF("parcur is less than s_parmin, but we previously recorded %u, ignoring %u and keeping existing...",
                   old, v);
            return;
        }
    } else {
        // With variable arguments s_parmin can only go down.
        if (v >= old)
            return;
        if (!mayLower) {
            TRACEF("parcur is less than s_parmin, but we previously recorded %u, ignoring %u and keeping existing...",
                   old, v);
            return;
        }
    }
    fp->s_parmin = static_cast<int32_t>(v);
    TRACEF("Updated from %u to %u", old, v);
    // Only the allocation loop reprocesses the functions whose size rose.
    if (super_allocIteration == 0 || !super_parsizeChanged || (fp->s_flags & S_FAKE))
        return;
    if (fp->s_flags & S_DECLONLY) {
        const sym_type_t *ft = typeUnqual(fp->s_type);
        if ((ft && (ft->t_flags & TF_QUERY)) || !fp->s_paramlist || vec_size(fp->s_paramlist) == 0)
            return;
    }
    TRACEF("%s added to the parsize_changed list", symName(fp));
    ptrset_add(super_parsizeChanged, fp);
}

void pointSetParsize(trees_node_t *tp)
{
    DB_ASSERT(tp && tp->t_op == CALL && tp->t_left && tp->t_left->t_op == STAR);
    if (!pointGraphCompleted) {
        TRACEF("not pointGraphComplete");
        return;
    }
    const trees_node_t *args = tp->t_right;
    const uint32_t n = args && args->t_op == CALLARGS && args->t_args ? vec_size(args->t_args) : 0;
    sym_symbol_t *pseudo = tp->t_callsym ? tp->t_callsym : (args ? args->t_callsym : nullptr);
    const trees_node_t *ptr = tp->t_left->t_left;
    if (!pseudo || !ptr || !ptr->t_point || !ptr->t_point->p_targets)
        return;
    const int in_compassign = (tp->t_flag & NODE_CALLINIT) != 0;
    vec_t *targets = ptrset_toVector(ptr->t_point->p_targets);
    for (uint32_t i = 0; i < vec_size(targets); i++) {
        sym_symbol_t *f = static_cast<sym_point_t *>(vec_elementAt(targets, i))->p_sym;
        const sym_type_t *ft = f ? typeUnqual(f->s_type) : nullptr;
        if (!ft || ft->t_item != T_FTN)
            continue;
        const uint32_t m = f->s_paramlist ? vec_size(f->s_paramlist) : 0;
        // A variadic function with 2 named parameters accepts calls with 2 or more arguments; any
        // other function needs the exact count, so targets that this call cannot mean are left
        // alone.
        if (variadic(f) ? n < m : n != m)
            continue;
        TRACEF("calling symSetParsize...");
        symSetParsize(f, pseudo->parcur, in_compassign, 1);
    }
    // The vector is this function's own copy; the target set keeps its points.
    vec_free(targets);
}
