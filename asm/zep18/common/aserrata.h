// The errata work-around of --errata= bits 0x0001 and 0x4000: a no-operation
// word (dw 0xFFFF) after every return, at every goto or call target and at
// every global entry label of the code psects, with the skips in front of
// such words rewritten so that they still pass over the instruction.
#pragma once
#include <cstdint>
#include <vector>

#include "asmodel.h"

// Whether the mask asks for the errata NOPs.
bool errata_wanted(uint32_t mask);
// Whether the node is an errata NOP: a dw whose first item is the plain
// number 0xFFFF, inserted or written in the source.
bool errata_isNop(const as_node_t *n);

// Inserts the errata NOPs of one code psect and repairs the skips in
// front of them (targets may lie in other psects).
void opt_errataNops(as_symbol_t *psect);
// Every code psect, then the count of the errata NOPs they hold, which
// becomes the process-wide counter.
uint64_t errata_run(const std::vector<as_symbol_t *> &code_psects);
uint64_t errata_count();

void errata_reset();
