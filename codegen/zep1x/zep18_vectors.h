// Interrupt vector tables: the hardware tables of the bases that interrupt
// specifiers name and the software dispatchers of levels whose functions
// test flag bits, written after the whole-program pass with the trailer.
#pragma once
#include <cstdint>

#include "sym.h"

// Collects and checks the tables of every level's interrupt functions.
void buildVectorTables();
// The IVTBASE set-up of the start-up code for the table --hivtinit= chose.
void emitIvtSelect();
// The tables, then the trailer.
void processSIVT();
// The device's vector table is on in its configuration.
bool mach_int_vectoredMode();
// The function in whose auto area the dispatcher of a software-table
// level (one-bit mask) saves the context.
sym_symbol_t *sivtContextISR(uint32_t levelMask);
// The base of the lowest table, all ones without one.
uint32_t zep18_lowestVectorBase();

void zep18_vectorsReset();
