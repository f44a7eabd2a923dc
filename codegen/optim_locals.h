// Locals after allocation: the sweep that reports and drops unused
// objects, the order of a function's autos, and the dump of their layout.
#pragma once
#include <cstdint>

#include "sym.h"
#include "vector.h"

// Reports (1090) and flags unused objects of the list; with remove they
// leave the list. Also numbers the variables defined in this program.
void dropUnusedVars(vec_t *objects, bool remove);
// The order of a function's autos in the dump and the debug records.
int autoOrder(const void *a, const void *b);
// Call-graph walk callback: which autos need memory, and the frame offsets
// of a reentrant function's autos as comments of the assembly output.
void dumpauto(sym_symbol_t *fn, uint32_t depth);
// The variables numbered so far, in number order.
vec_t *definedVars();
// Module state back to the start of a run.
void optim_locals_reset();
