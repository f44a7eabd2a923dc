// Phases of the back end and of the whole-program pass that its driver and
// the data writer call before their own modules exist. Each is a stand-in
// in cg_interim.cpp doing nothing (or answering "nothing done"); the module
// that builds a phase takes its declaration into its own header.
#pragma once
#include <cstdint>

#include "cg_sdb.h" // the debug file, written by several phases
#include "optim_stmt.h" // the statement passes
#include "sym.h"
#include "vector.h"

struct optim_func_t;

// ------------------------------------------------- start-up and trailer

// An absolute object in RAM or EEPROM that has an initial value.
void absInitError(sym_symbol_t *sym);

// ------------------------------------------------- target memory hooks

void emitK18AsmExterns();
// Message 1513 for a pointer that mixes program and data memory.
void checkRomRamTargets(sym_point_t *point);

// ------------------------------------------------- optimisers and allocation

void func_constReplace(sym_symbol_t *fn);
// func_constReplace asked for the call-graph records of the linker.
bool callRecordsWanted();
// The register-state pass, a call-graph walk callback; the entry-state
// flag of a function cleared before a round.
void funcStatePass(sym_symbol_t *fn, uint32_t depth);
void funcClearEntryState(sym_symbol_t *fn);

