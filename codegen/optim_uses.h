// Use counting in the blocks of a function, and the scan of the
// straight-line start of main for objects the start-up code need not clear.
#pragma once

#include "optim_func.h"
#include "trees.h"

// Walk callback (ctx the block, at its statement b_curstmt): counts reads of
// variables with a record in the block and notes writes; answers none at a
// write so that its destination is not counted as a read.
trees_node_t *funcCountUses(void *block, trees_node_t *tp, bool conditional, bool tagged, bool valueUsed);

// Scans main's body (and the bodies it calls) up to the first jump; true
// when every statement could be scanned. Objects of the cleared list that
// are assigned before main's first label without being read first move to
// the not-cleared list.
bool mainInitScan(optim_func_t *fp);
// One statement; beforeLabel clear, it moves nothing. Objects of the
// cleared list that it reads (or reads in part) get S2_RMW and are never
// moved afterwards.
trees_node_t *mainInitScanTree(trees_node_t *tp, bool beforeLabel);
