// The ZEP18 head and tail of function bodies: interrupt entry with its
// register saves and stack pointer, the exit with restores and the return
// instruction, and the small writers of the interrupt vector tables.
#pragma once
#include <cstdint>

#include "sym.h"

struct chip_sfrfld_t;

// endfun (mach.h) is defined with these.

// The rest of a function's entry after startfun's part.
void mach_funcEntry(sym_symbol_t *fn, bool isr, uint32_t frame);

// The interrupt functions of the fixed vectors, noted as each interrupt
// function is entered at its level on a device without a hardware vector
// table.
extern sym_symbol_t *zep18_intFuncHigh;
extern sym_symbol_t *zep18_intFuncLow;
void zep18_noteInterruptFunction(sym_symbol_t *fn);

// The level of the code being written has a software vector table.
bool zep18_levelHasSIVT();
// The function of an SIVT level in whose auto area its dispatcher saves the
// context: the level's first interrupt function.
sym_symbol_t *zep18_sivtFirstFunction(uint32_t level);
// The save slots of that context (-1 for a register not saved) and the
// first slot after it; prodh is the slot kept for the profiling save.
struct zep18_context_t {
    sym_symbol_t *fn;
    int32_t bsr, prodh, fsr1l, fsr1h;
    uint32_t end;
};
zep18_context_t zep18_contextSlots(uint32_t level);
// The slot of prodh's profiling save in the function's save area.
uint32_t zep18_prodhSlot(sym_symbol_t *fn);

// Vector-table writers.
void mach_setVectorPsect(const char *name);
void mach_emitIvtBaseSetup(const char *symbol);
void mach_emitIsrJump(sym_symbol_t *fn);
// The dispatch test of an interrupt flag bit of the device; the bank
// selected afterwards (-1 the access bank).
int32_t mach_emitFlagTest(const chip_sfrfld_t *flag, const char *target, int32_t bank);
void mach_emitRetfie(uint32_t level, sym_symbol_t *fn);
void mach_int_saveContext(uint32_t level);
void mach_int_restoreContext(uint32_t level);
// A routine is entered with the bank (0 or more) selected.
void mach_setLabelBank(sym_symbol_t *fn, int32_t bank);

void zep18_exitReset();
