// The target's checks of declared variables and the interrupt functions
// of devices without a hardware vector table.
#pragma once
#include <cstdint>

#include "sym.h"

// The high- and low-priority interrupt functions of a device without a
// hardware vector table, none until one is declared.
sym_symbol_t *qual_hiPriorityISR();
sym_symbol_t *qual_loPriorityISR();
void qual_reset();

// The errata-name table: the pragma "errata=" finds rows by short name.
struct errata_name_t {
    const char *name;
    const char *shortName;
    uint64_t bit;
};
const errata_name_t *qual_errataNames(uint32_t *count);
// The bits the pragma "errata=" named (they only reach the metadata).
uint64_t qual_pragmaErrata();
