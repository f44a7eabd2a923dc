// Basic blocks of a function body and the usage records of its tracked
// variables: the blocks built from the statements, the record table of a
// block, the notes of uses, and jumps over merged blocks.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "optim_func.h"
#include "sym.h"
#include "trees.h"

// The key of a block's record table: the variable's serial number.
uint32_t usageHash(const void *sym);
// The block's record of the variable, or none.
optim_varuse_t *usageLookup(optim_block_t *bp, sym_symbol_t *v);
// The block's record of the variable, made (zero, with its storage kind)
// when missing; the table itself is made on first use.
optim_varuse_t *usageCreate(optim_block_t *bp, sym_symbol_t *v);
// One use of v at the block's current statement (b_curstmt), on an
// existing record only: a read without s, a write by statement s, partial
// when ambiguous or when s writes fewer bytes than v has.
void usageNoteAt(optim_block_t *bp, sym_symbol_t *v, trees_node_t *s, bool ambiguous);

// A new empty block, the function's current one, with its graph node.
optim_block_t *blockNew(optim_func_t *fp);
// The current block joins the function's blocks; a new one opens.
void blockClose(optim_func_t *fp);
// The block, its statements, records and graph node.
void blockFree(optim_block_t *bp);
// Block sets order by index.
int blockCompareIndex(const void *a, const void *b);
// Every block's predecessors in block order, by block position: read once
// by a pass that leaves the block graph as it is.
// All lists in one array, list i from start[i] to start[i + 1].
struct optim_predlists_t {
    std::vector<optim_block_t *> preds;
    std::vector<uint32_t> start;
    std::span<optim_block_t *const> operator[](size_t i) const
    {
        return {preds.data() + start[i], start[i + 1] - start[i]};
    }
    size_t size() const { return start.empty() ? 0 : start.size() - 1; }
};
optim_predlists_t blockPredLists(optim_func_t *fp);
// The function's statements cut into blocks of one register set, with the
// usage records of the variables that only it uses.
void funcBuildBlocks(optim_func_t *fp);
// The first call, comma, branch or switch reached through the operands,
// marking the nodes on the way.
trees_node_t *findEmbeddedCall(trees_node_t *tp);
// Walk callback, ctx the block: the uses of the statement's variables.
trees_node_t *usageVisit(void *ctx, trees_node_t *tp, bool conditional, bool tagged, bool valueUsed);
// One use of v in the block's last statement: a read without s, a write by
// statement s, partial when ambiguous.
void usageNote(optim_block_t *bp, sym_symbol_t *v, trees_node_t *s, bool ambiguous);
// Jumps and switch cases aimed at merged blocks go to where they lead.
void retargetJumps(optim_func_t *fp);
// Every successor comes at or before the block.
bool isAllSuccessorsBefore(optim_block_t *bp);
// Module state back to the start of a run.
void optim_blocks_reset();
