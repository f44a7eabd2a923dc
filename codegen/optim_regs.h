// Register choices of a function's statements.
#pragma once

#include "optim_func.h"
#include "trees.h"
#include "vector.h"

// Code for one statement with the output suppressed, freeing registers that
// vars or the block hold when it needs them; the statement's registers are
// left on it (t_used).
void genStmtRegs(optim_func_t *fp, trees_node_t *stmt, vec_t *vars, optim_block_t *bp);
