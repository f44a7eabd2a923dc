// Code coverage into RAM: the outside coverage tool picks the blocks of
// each function that get a bit, the bits are set by a statement at the
// start of each picked block, and a table in the output maps every bit to
// the code ranges its block proves were run.
#pragma once
#include <cstdint>
#include <cstdio>

#include "optim_func.h"
#include "sym.h"
#include "uxml2.h"
#include "vector.h"

// b_covstate.
constexpr uint32_t CCOV_NONE = 0;
constexpr uint32_t CCOV_CHOSEN = 1;
constexpr uint32_t CCOV_DONE = 2;

// One instrumentation point.
struct ccov_record_t {
    sym_symbol_t *c_fn;
    sym_symbol_t *c_bit;
    vec_t *c_blocks; // optim_block_t*: the chosen block, then those attached to it
};

// Labels every block of the functions, asks the tool, and sets a bit at
// the start of each chosen block; the records of the points.
vec_t *ccovInstrument(vec_t *functions);
// The coverage information table of the records.
void ccovEmitInfo(vec_t *records);

// The records and their vector (none: nothing).
void ccovFreeRecords(vec_t *records);

// The specifier of a function that its source keeps out of coverage (the
// nocodecov attribute): no bits, labels or ",codecov" psect for its code.
constexpr const char *CCOV_EXCLUDE = "__nocodecov__";
bool ccovExcluded(sym_symbol_t *fn);

// Pieces of ccovInstrument, for its tests. The functions that take part.
bool ccovIncluded(sym_symbol_t *fn);
// The control-flow document of the functions (owned by the caller).
uxml_node_t *ccovDocument(vec_t *functions);
// The tool's answer applied to the functions' blocks; false when the
// document is not readable.
bool ccovReadAnswer(FILE *f, vec_t *functions);
// The bit of (function, block), made on first use.
sym_symbol_t *ccovBitFor(sym_symbol_t *fn, optim_block_t *bp);
// Module state back to the start of a run.
void ccov_reset();
