// The per-function block optimiser of the whole-program pass: the blocks'
// control flow normalised, constants carried into later reads, reads
// before any assignment reported, dead single assignments dropped, and the
// sizing run that settles the function's register states.
#pragma once

#include "optim_func.h"
#include "sym.h"

// Whether a reentrant, respectively a non-reentrant, function has been
// through the optimiser since the last reset.
extern bool constrep_reentrantSeen;
extern bool constrep_plainSeen;

// Blocks of the given count with records of the given count: how many of
// the records take part (all, the first few, or 0 when the block is
// skipped altogether).
uint32_t constrepRecordLimit(uint32_t blocks, uint32_t records);
// Module state back to the start of a run.
void constrep_reset();
