// The layer the ZEP1x targets share; here the target's interrupt-level
// rules.
#pragma once
#include <cstdint>

#include "sym.h"

// The number of interrupt levels (low and high priority).
uint32_t mach_int_numLevels();
// The level an interrupt function read at the main level belongs to: 2 for
// low priority (and for anything else), 4 for high priority.
uint32_t mach_int_funcLevelMask(const sym_symbol_t *fn);
// Reports every other plain interrupt function at the level (2211) unless
// the device has a hardware vector table or the level a software one.
void mach_int_checkLevel(sym_symbol_t *fn, uint32_t level);
