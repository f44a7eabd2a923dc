// Fixed pieces of ZEP18 assembly that no template writes: the macro
// header and the end of the run-time initialisation; the cost hooks of
// constant caching; symbol and data directives; the interrupt-level names.
#pragma once
#include <cstdint>

#include "sym.h"

void emitAsmMacros();
void emitCinitEnd();
uint32_t mach_constInitCost(sym_symbol_t *sym);
uint32_t mach_constAccessCost(sym_symbol_t *sym);

// The declaration lines of a data symbol; its label line.
void emitSymbolDecl(sym_symbol_t *sym);
void emitSymbolLabel(sym_symbol_t *sym);
// n bytes reserved in the current psect; n initialised bytes written.
void emitReserve(uint32_t n);
void emitByteList(const uint8_t *bytes, uint32_t n);

// "main", "low-priority", "high-priority"; others "interrupt-level %u".
const char *mach_int_levelName(uint32_t level);
// mach_int_numLevels is in zep1x.h.
