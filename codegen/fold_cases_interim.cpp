// Stand-ins for the comparison stage and the per-operator rule groups of
// the folding step, until those rules are built: each leaves the node as
// it is.
#include "fold.h"

trees_node_t *foldCompareStage(trees_node_t *tp)
{
    return tp;
}

trees_node_t *foldLogicalCase(trees_node_t *tp)
{
    return tp;
}

trees_node_t *foldArithCase(trees_node_t *tp)
{
    return tp;
}
