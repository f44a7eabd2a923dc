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
#include "trees_walk.h"
#include "vector.h"

struct optim_block_t;
struct known_memo_t;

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
    known_memo_t *f_memo;       // what the last silent regeneration read and left; optim_known.h
    uint64_t f_memoTouched;     // memo clock when the blocks were last rebuilt; optim_known.h
};

// b_flags.
constexpr uint32_t B_SKIP = 1;
constexpr uint32_t B_ONPATH = 2;
constexpr uint32_t B_REMOVED = 4;
constexpr uint32_t B_JUMPED = 8;

// One basic block, owned by its function's record.
struct optim_block_t {
    vec_t *b_trees;             // statements; a label opens a block and is kept in b_label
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
    uint32_t b_covstate;        // CCOV_*, ccov.h
    vec_t *b_covattached;       // optim_block_t*: blocks the coverage tool proved through this one
};

// An empty record for fn's body.
optim_func_t *funcRecordNew(sym_symbol_t *fn);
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

// One variable's use in one block. Made by the block builder, worked on by
// the register candidates and the block optimiser, read by emission.
struct optim_varuse_t {
    sym_symbol_t *v_sym;
    int64_t v_entryconst;       // valid with VE_CONST
    int64_t v_exitconst;        // valid with VX_CONST
    int32_t v_benefit;
    uint32_t v_reg;             // register held in this block, 0 none
    uint16_t v_uses;
    uint16_t v_first;           // statement of the first occurrence
    uint16_t v_lastuse;
    uint16_t v_firstset;        // first assignment, all ones before one
    uint16_t v_lastset;
    uint32_t v_storage;         // storage class, parameters counted as autos
    uint32_t v_entry;           // VE_*
    uint32_t v_exit;            // VX_*
    uint8_t v_flags;            // V_SKIP
};

// v_entry.
constexpr uint32_t VE_PLAINSET = 0x1;   // the first occurrence is a plain assignment
constexpr uint32_t VE_CONST = 0x2;      // a constant is known at entry
constexpr uint32_t VE_LOAD = 0x4;       // load into the register at entry
constexpr uint32_t VE_VALID = 0x8;      // the register is valid at entry
constexpr uint32_t VE_READ = 0x10;
constexpr uint32_t VE_SET = 0x20;
constexpr uint32_t VE_WORK1 = 0x40;
constexpr uint32_t VE_PARTIAL = 0x80;
constexpr uint32_t VE_WORK2 = 0x100;
// v_exit.
constexpr uint32_t VX_UNDEF = 0x1;      // undefined at entry, never stored
constexpr uint32_t VX_CONST = 0x2;
constexpr uint32_t VX_STORE = 0x4;      // store from the register at exit
constexpr uint32_t VX_CAND = 0x10;
constexpr uint32_t VX_SDB = 0x20;       // a debug record is pending
constexpr uint32_t VX_STORED = 0x40;
constexpr uint32_t VX_COPY = 0x80;
// v_flags.
constexpr uint8_t V_SKIP = 1;
constexpr uint16_t V_NONE = 0xFFFF;

// The first statement of the first block becomes the message position.
void funcPrepFirstTree(sym_symbol_t *fn);
// The walker over every tree of the body, a tree replaced by the answer.
void funcWalkTrees(optim_func_t *fp, uint32_t order, trees_walk_fn visit);
// Call-graph walk callbacks: a sizing run, and the real emission at the
// current interrupt level.
void funcDryPass(sym_symbol_t *fn, uint32_t depth);
void emitFunction(sym_symbol_t *fn, uint32_t depth);
// The whole function again with output suppressed, as the register-state
// fixed point needs it: entry code, every block, exit code.
void funcRegenerate(sym_symbol_t *fn);
// Whether the function gives no value (void, or no type at all).
bool funcReturnsVoid(sym_symbol_t *fn);
// A line of the function information block: the assembly output and the
// --funcdat= file.
void funcInfoPrintf(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
// The decimal depth; all ones: "unknown (due to recursion)" with the flag,
// else empty.
const char *depthText(uint32_t depth, bool recursion);
// True when the block is reached only from start or blocks after it.
bool blockOnlyReachedFrom(optim_block_t *bp, uint32_t depth, optim_block_t *start, ptrset_t *seen);
