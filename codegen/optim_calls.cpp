// Call-graph records and the walks over the program call graph from its
// roots: main, then the functions of each interrupt level.
#include "optim_calls.h"

#include "alert.h"
#include "alloc.h"
#include "cg_main.h"
#include "cg_pass.h"
#include "cg_settings.h"
#include "metadata.h"
#include "optim_order.h"
#include "qvdebug.h"
#include "zep18_data.h"
#include "zep1x.h"

bool callWalkFirst;

namespace {

dag_t *graph;

int bySerial(const void *a, const void *b)
{
    const auto *x = *static_cast<const sym_symbol_t *const *>(a), *y = *static_cast<const sym_symbol_t *const *>(b);
    return x->s_serial < y->s_serial ? -1 : x->s_serial > y->s_serial ? 1 : 0;
}

bool isFunctionType(const sym_symbol_t *sym)
{
    const sym_type_t *t = sym->s_type ? typeUnqual(sym->s_type) : nullptr;
    return t && t->t_item == T_FTN;
}

// The walk of one root at its level; kinds: the c_flags bits that qualify.
void walkRoot(sym_symbol_t *root, uint32_t mask, calls_walkfn_t cb, uint16_t kinds)
{
    if (!root || !root->s_calls)
        return;
    intlevel = mask;
    callWalkFirst = true;
    vec_t *order = dag_walk(root->s_calls->c_node, 1, ARC_CALL);
    for (uint32_t i = 0; i < vec_size(order); i++) {
        auto *node = static_cast<dag_node_t *>(vec_elementAt(order, i));
        auto *rec = static_cast<optim_calls_t *>(node->data);
        if (!rec || !(rec->c_flags & kinds))
            continue;
        cb(symLevelCopy(rec->c_sym, mask), node->depth ? node->depth - 1 : 0);
        callWalkFirst = false;
    }
    vec_free(order);
    intlevel = 1;
}

void walkAll(calls_walkfn_t cb, uint16_t kinds)
{
    sym_symbol_t *main = symLookup("_main");
    if (main && !(main->s_flags & S_DECLONLY))
        walkRoot(main, 1, cb, kinds);
    for (uint32_t level = 1; level <= mach_int_numLevels(); level++) {
        vec_t *fns = int_levelFunctions(level);
        for (uint32_t i = 0; i < vec_size(fns); i++) {
            auto *fn = static_cast<sym_symbol_t *>(vec_elementAt(fns, i));
            if (!(fn->s_flags & S_DECLONLY))
                walkRoot(fn, 1u << level, cb, kinds);
        }
    }
}

} // namespace

dag_t *callGraph()
{
    return graph;
}

optim_calls_t *callsNew(sym_symbol_t *sym)
{
    const uint16_t kind = isFunctionType(sym) ? C_FUNCTION : C_FUNCPTR;
    if (sym->s_calls) {
        DB_ASSERT(!sym->s_func || (sym->s_calls->c_flags & kind));
        return sym->s_calls;
    }
    if (!graph)
        graph = dag_new(callNameOrder);
    auto *rec = static_cast<optim_calls_t *>(alloc_zeroed(sizeof(optim_calls_t)));
    rec->c_sym = sym;
    rec->c_flags = kind;
    rec->c_node = dag_addNode(graph, rec);
    rec->c_usage = vec_new();
    rec->c_reach = ptrset_new(bySerial);
    rec->c_overlap = ptrset_new(bySerial);
    sym->s_calls = rec;
    return rec;
}

void callGraphWalkAll(calls_walkfn_t cb)
{
    walkAll(cb, C_FUNCTION | C_FUNCPTR);
}

void callGraphWalkFuncs(calls_walkfn_t cb)
{
    walkAll(cb, C_FUNCTION);
}

void metadataError()
{
    alert_text("E", "Metadata error: %s", md_getErrorString(md_getError(cg_metadata)));
    md_clearError(cg_metadata);
    alert_fatal(3);
}

void optim_calls_reset()
{
    if (graph)
        dag_free(graph);
    graph = nullptr;
    callWalkFirst = false;
}
