// The target's completion of interrupt functions: the priority qualifiers
// reconciled with the interrupt specifier, a default specifier and vector
// base, and the qualifiers that do not apply dropped.
#pragma once
#include "sym.h"

// For every declared function; the messages carry the reader's position.
void mach_int_checkQualifiers(sym_symbol_t *fn);
// The low- and high-priority qualifiers and specifier priorities removed,
// each with its warning.
void mach_int_dropLoPriority(sym_symbol_t *fn);
void mach_int_dropHiPriority(sym_symbol_t *fn);
// An interrupt function whose specifier has low (high) priority.
bool mach_int_isLoPriorityISR(const sym_symbol_t *fn);
bool mach_int_isHiPriorityISR(const sym_symbol_t *fn);
// Forgets the specifiers made here (tests; isp_reset restarts their serials).
void mach_int_qualifiersReset();
