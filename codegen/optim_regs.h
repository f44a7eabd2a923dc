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
// left on it (t_used). With expand false the silent expansion is left out
// where it would leave nothing behind (expand_silentLeavesNoTrace): for
// callers whose statements are expanded again before the temporary and
// push figures are read.
void genStmtRegs(optim_func_t *fp, trees_node_t *stmt, vec_t *vars, optim_block_t *bp, bool expand = true);
// On: the statements' successful matches in genStmtRegs are kept, and put
// back where a statement is matched again as it was (matchPutBack); off:
// none. Either way the kept ones are dropped.
void regs_keepMatches(bool on);
// Recomputes the free registers and the use total of the candidate.
void candRefresh(optim_cand_t *c);
// Frees the candidate, its register taken from its blocks.
void candFree(optim_cand_t *c);
// Sort order: larger net value, more uses, a passing register first.
int candCompare(const optim_cand_t *a, const optim_cand_t *b);
// The next candidate serial number (a process-wide counter).
uint32_t candNextSerial();
// The redo list and the candidate serial counter cleared.
void regs_reset();

// The register-choice hook of the block trials: a register of cands for v,
// 0 for none. The target's answer by default; tests install others.
uint32_t defaultRegChoice(sym_symbol_t *v, const regset_t *cands);
extern uint32_t (*regs_choiceHook)(sym_symbol_t *v, const regset_t *cands);
// Walk callback, ctx the variable: weighs its uses in one statement in its
// use count (2 a read or an overlapping register, 1 a copy into a register).
trees_node_t *countVarRefs(void *ctx, trees_node_t *tp, bool conditional, bool tagged, bool valueUsed);
// The weight of v's uses in t, its use count left as it was.
uint32_t varRefWeight(sym_symbol_t *v, trees_node_t *t);
// The block's code generated again with the output suppressed under the
// register choices of its records; true when v (if given) ends in a register.
bool blockRegen(optim_block_t *bp, sym_symbol_t *v);
// The register kept for v in the block, from S, or 0; a failure is
// remembered for the block, set and variable.
uint32_t candTryBlock(optim_block_t *bp, sym_symbol_t *v, const regset_t *S);
// Loads and stores of the candidate's blocks placed; blocks that do not pay
// for them leave it.
void candPlaceLoads(optim_cand_t *c);
