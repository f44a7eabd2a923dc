// Frames of the ZEP18 target that depend on the stack model: the software-
// stack pointer, the frame-size hook of the compiled stack, and the save and
// restore of registers in a function's auto area around interrupt code.
#pragma once
#include <cstdint>

#include "bitset.h"
#include "sym.h"

// stackAdjust (mach.h), mach_autosize and mach_frameValueOffset
// (cg_target.h) are defined with these.

// FSR1 is the stack pointer (hybrid or reentrant model).
bool zep18_softwareStack();

// One register of the save table and its byte count.
struct zep18_savePair_t {
    uint32_t reg;
    uint32_t count;
};
// The save table of the stack model, in save order; *n gets its length.
const zep18_savePair_t *zep18_saveTable(uint32_t *n);

// The register numbers that stand for the bytes of a save-table register.
regset_t *zep18_saveRegSet(uint32_t reg);

// What the entry code saved in the function's auto area: the bytes so far
// (the next free slot), the slot the next restore reads, and the registers
// the entry saves and the exit restores.
struct zep18_saves_t {
    uint32_t size;
    uint32_t slot;
    regset_t *set;
};
extern zep18_saves_t zep18_saves;

// The saves of the save table for an interrupt function.
void mach_saveRegs(sym_symbol_t *fn);
// One register of count bytes saved to, or restored from, the auto area.
void mach_saveReg(uint32_t reg, sym_symbol_t *fn, uint32_t count);
void mach_restoreReg(uint32_t reg, sym_symbol_t *fn, uint32_t count);
// prodh saved (0) or restored (1) around the profiling calls of a
// low-priority interrupt function.
void mach_transferProdh(sym_symbol_t *fn, int direction);
// The profiling call at function entry or exit.
void mach_profileCall(sym_symbol_t *fn, bool entry);

// The auto area's name and the offset of save slot 0 in it.
const char *zep18_saveAreaName(sym_symbol_t *fn);
uint32_t zep18_saveAreaBase(sym_symbol_t *fn);

void zep18_frameReset();
