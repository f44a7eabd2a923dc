// The whole-program pass: everything that needs every function read, from
// the call graph and the pointer graph through the allocation loop to the
// output of the data, the reports and the code of every function.
#pragma once
#include <cstdint>

#include "sym.h"
#include "vector.h"

// Runs once after the inputs were read without error.
void emitsuper();

// A function pointer whose value is used marks every function it can point
// to the same way.
void propagateIsrFlag(sym_symbol_t *sym);
// Adds sym and what its allocation affects to list (no duplicates).
void collectChanged(vec_t *list, sym_symbol_t *sym);
// A function whose call-graph node has no outgoing arc.
bool funcIsLeaf(sym_symbol_t *sym);
// The cached call walks of main and of every level's functions again.
void refreshCallWalks();
// Places the local objects of the compiled stacks.
void localDump(vec_t *locals);

// The pass number the block emission reads: 1, 2, 3, 5, then 6 for output.
extern uint32_t super_pass;
// The current allocation iteration, 0 outside the loop; parameter sizes
// raised while it is non-zero are recorded in super_parsizeChanged.
extern uint32_t super_allocIteration;
extern ptrset_t *super_parsizeChanged;
// Set by the block routines when bank selection changed code.
extern bool super_bankChanged;
// The Stack figure of the data-size summary.
extern uint32_t super_stackFigure;
// The levels (intlevel masks) whose code calls ___lmul for a product no
// narrower routine takes, or whose widening products of ints are too few
// to pay for their own routines: there the widening products call it,
// and ___awlmul/___lwlmul are not linked for them. Decided once, before the
// functions to generate are built; 0 until then.
extern uint32_t super_lmulLevels;
// ___lmul's callers at the main line store ints widened to longs as they
// are, and call the routine's entries that widen them: set where the calls
// save more than the entries take. Decided with super_lmulLevels.
extern bool super_lmulEntries;
// The levels whose products of ints take fewer bytes in line than ___wmul's
// calls and its routine: there they are byte products of the hardware
// multiply, and ___wmul is not linked for them. Decided with
// super_lmulLevels; 0 until then.
extern uint32_t super_wmulLevels;

// Seams of the pass: one propagation round of the pointer graph (true when
// something changed) and the symbols whose pointer size changed.
struct super_seams_t {
    bool (*pointGraphRound)();
    vec_t *(*ptrSizesChanged)();
};
extern super_seams_t super_seams;
void super_reset();
