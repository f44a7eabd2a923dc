// Phases of the back end and of the whole-program pass that its driver and
// the data writer call before their own modules exist. Each is a stand-in
// in cg_interim.cpp doing nothing (or answering "nothing done"); the module
// that builds a phase takes its declaration into its own header.
#pragma once
#include <cstdint>

#include "cg_sdb.h" // the debug file, written by several phases
#include "sym.h"
#include "vector.h"

struct optim_func_t;

// ------------------------------------------------- start-up and trailer

// Equates and debug records of an object placed by address.
void emitAbsObject(sym_symbol_t *sym);
// Floating constant number n, its text, size and qualifier bits.
void emitFloatConst(uint32_t n, const char *text, uint32_t size, uint64_t quals);
void emitStartInit();
// The copy loops of initialised spaces, the clearing loops of cleared ones.
void emitCopySpaces();
void emitClearSpaces();
// An absolute object in RAM or EEPROM that has an initial value.
void absInitError(sym_symbol_t *sym);

// ------------------------------------------------- vector tables

void buildVectorTables();
// The vector-table selection of the start-up code.
void emitVectorSelect();
// The software interrupt vector tables, after the whole-program pass.
void processSIVT();

// ------------------------------------------------- target memory hooks

void emitK18AsmExterns();
// Message 1513 for a pointer that mixes program and data memory.
void checkRomRamTargets(sym_point_t *point);
// The return value of the function needs the argument area.
bool retNeedsArea(sym_symbol_t *fn);

// ------------------------------------------------- statement passes

// Warning 1481, a call-graph walk callback.
void paramShareCheck(sym_symbol_t *fn, uint32_t depth);
// The assignment walk over the function's trees: counts references and
// flags assigned objects.
void funcAssignWalk(sym_symbol_t *fn);
void countInitRefs(sym_symbol_t *obj);
void countLocalRefs(vec_t *funcs);
void funcHoistCallArgs(sym_symbol_t *fn);
void funcRebuildTrees(sym_symbol_t *fn);
void funcPassReturns(sym_symbol_t *fn, bool flag);
void funcPassExpand(sym_symbol_t *fn);
void funcSplitAssignChains(sym_symbol_t *fn);

// ------------------------------------------------- optimisers and allocation

void func_constReplace(sym_symbol_t *fn);
// func_constReplace asked for the call-graph records of the linker.
bool callRecordsWanted();
// The register-state pass, a call-graph walk callback; the entry-state
// flag of a function cleared before a round.
void funcStatePass(sym_symbol_t *fn, uint32_t depth);
void funcClearEntryState(sym_symbol_t *fn);

