// The code-generation record of a function body and its basic blocks. The
// reader fills the record while it parses the body; the whole-program pass
// rebuilds trees from it, cuts them into blocks and emits them.
#pragma once
#include <cstdint>

#include "bitset.h"
#include "dag.h"
#include "hash.h"
#include "matrix.h"
#include "ptrset.h"
#include "sym.h"
#include "trees.h"
#include "vector.h"

struct optim_block_t;

// One per function body, and one per interrupt-level duplicate. Zero when
// made; lives to the end of the run.
struct optim_func_t {
    vec_t *f_cands;             // register candidates of the variables
    vec_t *f_candmoves;         // the second candidate vector
    vec_t *f_tracked;           // variables with a usage record in every block
    matrix_t *f_labelfwd;       // block to the block its label leads on to
    matrix_t *f_labelblk;       // label number to block
    matrix_t *f_map3;           // trial memo of the register choice
    dag_t *f_cfg;               // control-flow graph, one node per block
    vec_t *f_blocks;            // optim_block_t*, in emission order
    optim_block_t *f_curblk;    // the block being built
    regset_t *f_usedregs;       // registers the function's code uses
    regset_t *f_blkregs;        // registers the current block uses
    sym_symbol_t *f_funcsym;
    uint16_t f_intlevel;        // interrupt levels of this copy (bit 0 main line)
    uint16_t f_levels;          // levels the source declared the function safe for
    vec_t *f_trees;             // statement trees of the body
    trees_node_t *f_entrylabel; // the entry LABEL tree
    vec_t *f_stmts;             // vec_t* per simple statement: its nodes in prefix order
    uint8_t f_flags;            // statement-pass flags, cleared when a block closes
};

// b_flags.
constexpr uint32_t B_SKIP = 1;
constexpr uint32_t B_ONPATH = 2;
constexpr uint32_t B_REMOVED = 4;
constexpr uint32_t B_JUMPED = 8;

// One basic block, owned by its function's record.
struct optim_block_t {
    vec_t *b_trees;             // statements; element 0 normally the LABEL
    ptrset_t *b_succ;           // by b_index
    ptrset_t *b_pred;
    optim_block_t *b_next;      // where control goes at the end; none for the exit block
    vec_t *b_regvars;           // usage records, in tracked-variable order
    hash_t *b_uses;             // variable to its usage record
    uint16_t b_curstmt;         // statement the block walkers are at
    dag_node_t *b_node;
    uint64_t b_entrystate[2];   // known mask, values
    uint64_t b_genstate[2];
    uint64_t b_exitstate[2];
    uint64_t b_unchanged;
    regset_t *b_regs;
    optim_func_t *b_func;
    uint32_t b_index;
    uint64_t b_label;
    uint64_t b_lineno;
    const char *b_file;
    vec_t *b_labelrecs;
    vec_t *b_jumprecs;
    uint64_t b_lastline;
    uint32_t b_flags;           // B_*
    const char *b_covstart;     // coverage labels; none without coverage
    const char *b_covend;
};

// The record of a body that opens now; the function is entered at its
// interrupt level.
optim_func_t *beginFunction(sym_symbol_t *fn);
// One expression line of the body, as read (prefix node list, freed here):
// lowered into simple statements, each kept as its own node list.
void funcAddExpr(optim_func_t *fp, vec_t *nodes);
// A tree made for the body; the first, a LABEL, is the entry label.
void funcAddTree(optim_func_t *fp, trees_node_t *tree);
// Walk callback, ctx a node vector: the statement's nodes in prefix order.
trees_node_t *saveStmtNode(void *ctx, trees_node_t *tp, bool conditional, bool tagged, bool valueUsed);
