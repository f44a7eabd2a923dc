// Basic blocks of a function body and the usage records of its tracked
// variables: the record table of a block and the note of one use.
#pragma once
#include <cstdint>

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
