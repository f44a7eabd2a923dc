// To be deleted: empty function emission, orders and call-graph walks
// until the real ones are linked in.
#include "alert.h"
#include "optim_calls.h"
#include "optim_func.h"
#include "optim_order.h"

// A weak definition gives way at link time to an ordinary one of the same name, so these bodies
// and full ones can share a link without duplicate-symbol errors. Where no other definition
// exists, nothing is emitted and the call graph is null.
#define WEAK __attribute__((weak))

WEAK void funcPrepFirstTree(sym_symbol_t *) {}
WEAK void funcWalkTrees(optim_func_t *, uint32_t, trees_walk_fn) {}
WEAK void funcDryPass(sym_symbol_t *, uint32_t) {}
WEAK void emitFunction(sym_symbol_t *, uint32_t) {}
WEAK void funcInfoPrintf(const char *, ...) {}
WEAK const char *depthText(uint32_t, bool)
{
    return "";
}
WEAK bool blockOnlyReachedFrom(optim_block_t *, uint32_t, optim_block_t *, ptrset_t *)
{
    return false;
}

// Returning 0 ranks every pair as equal, so a sort using it gets no order from it.
WEAK int nodeDepthOrder(const void *, const void *)
{
    return 0;
}
WEAK int funcDepthOrder(const void *, const void *)
{
    return 0;
}
WEAK int callNameOrder(const dag_node_t *, const dag_node_t *)
{
    return 0;
}
WEAK int localObjectOrder(const void *, const void *)
{
    return 0;
}
WEAK int pointerNodeOrder(const void *, const void *)
{
    return 0;
}
WEAK void levelClear(sym_symbol_t *, uint32_t) {}
WEAK void levelAdd(sym_symbol_t *, uint32_t) {}
WEAK void countCallee(sym_symbol_t *, uint32_t) {}

WEAK bool callWalkFirst;
WEAK dag_t *callGraph()
{
    return nullptr;
}
WEAK void callGraphWalkAll(calls_walkfn_t) {}
WEAK void callGraphWalkFuncs(calls_walkfn_t) {}
WEAK void metadataError()
{
    // The one body here that isn't silent: reaching it raises fatal alert 3.
    alert_fatal(3);
}
