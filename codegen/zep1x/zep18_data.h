// Fixed pieces of ZEP18 assembly that no template writes: the macro
// header and the end of the run-time initialisation; and the cost hooks of
// constant caching.
#pragma once
#include <cstdint>

#include "sym.h"

void emitAsmMacros();
void emitCinitEnd();
uint32_t mach_constInitCost(sym_symbol_t *sym);
uint32_t mach_constAccessCost(sym_symbol_t *sym);
