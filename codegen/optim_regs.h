// Register choices of a function's statements.
#pragma once

#include "optim_func.h"
#include "trees.h"
#include "vector.h"

// A region of blocks in which a variable may be kept in one register.
struct optim_cand_t {
    sym_symbol_t *c_sym;
    ptrset_t *c_blocks;         // by b_index
    regset_t *c_free;           // free in every block of the region
    uint16_t c_uses;
    uint16_t c_gain;
    int16_t c_net;
    uint16_t c_cost;
    uint32_t c_reg;             // chosen, 0 none
    uint32_t c_pref;
    uint32_t c_flags;           // CAND_*
    optim_func_t *c_func;
    uint32_t c_serial;
};

constexpr uint32_t CAND_CHANGED = 0x1;

// Functions whose code must be generated again in the next allocation
// iteration, each once.
extern vec_t *regs_redoList;

// Code for one statement with the output suppressed, freeing registers that
// vars or the block hold when it needs them; the statement's registers are
// left on it (t_used).
void genStmtRegs(optim_func_t *fp, trees_node_t *stmt, vec_t *vars, optim_block_t *bp);
// Recomputes the free registers and the use total of the candidate.
void candRefresh(optim_cand_t *c);
// Frees the candidate, its register taken from its blocks.
void candFree(optim_cand_t *c);
// Sort order: larger net value, more uses, a passing register first.
int candCompare(const optim_cand_t *a, const optim_cand_t *b);
// The redo list and the candidate serial counter cleared.
void regs_reset();
