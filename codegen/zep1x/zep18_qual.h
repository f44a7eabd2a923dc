// The target's checks of declared variables and the interrupt functions
// of devices without a hardware vector table.
#pragma once
#include "sym.h"

// The high- and low-priority interrupt functions of a device without a
// hardware vector table, none until one is declared.
sym_symbol_t *qual_hiPriorityISR();
sym_symbol_t *qual_loPriorityISR();
void qual_reset();
