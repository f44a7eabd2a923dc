// Empty compare, shift and pointer-conversion code until the real routines
// are linked in; the real ones replace these weak definitions.
#include "zep18_compare.h"

#define WEAK __attribute__((weak))

WEAK void genEqCompare(trees_node_t *, uint32_t, uint32_t, uint32_t) {}
WEAK void genEqConstCompare(trees_node_t *) {}
WEAK void genEqAddrCompare(trees_node_t *) {}
WEAK void genRelConstCompare(trees_node_t *, uint32_t, uint32_t) {}
WEAK void genRelCompare(trees_node_t *, uint32_t, uint32_t, uint32_t) {}
WEAK void genByteShift(trees_node_t *) {}
WEAK uint32_t ptrConvKind(trees_node_t *)
{
    return 0;
}
WEAK bool isFuncPtrNode(trees_node_t *)
{
    return false;
}
WEAK bool isTargetlessPtr(trees_node_t *)
{
    return false;
}
WEAK void genPtrConvert(trees_node_t *, bool) {}
WEAK void genPtrAssign(trees_node_t *, bool) {}
