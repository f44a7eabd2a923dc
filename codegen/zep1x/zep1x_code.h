// Pointer classification: a pointer node's target flags rebuilt from the
// objects it may point to, and the size and kind derived from them; with
// the symbol predicates the size computation shares.
#pragma once
#include <cstdint>

#include "cg_target.h"
#include "sym.h"
#include "zep18_spaces.h"

// Rebuilds p_flags from the targets, gives every target point its target
// kind and raises the node's reach to its largest target.
void pointClassify(sym_point_t *point);
// pointSize (cg_target.h) classifies, stores the size in the pointer
// variable and returns it; this is the same computation, giving the kind.
uint32_t pointPtrId(sym_point_t *point);
// No flags, or only EEPROM, NULL, WARNED and VARARG.
bool pointIsEepromOnly(sym_point_t *point);
// A record without a kind takes the size and kind; a generic one only grows.
void ptrSizeKindSet(zep18_ptrclass_t *rec, uint32_t size, uint32_t kind);
// The type, or the type of the object the symbol is part of, has any of bits.
bool symHasQual(sym_symbol_t *sym, uint64_t bits);
// The symbol is part of an object placed at a non-zero absolute address.
bool symInAbsOwner(sym_symbol_t *sym);

// Whether the call graph has been built; until it is, reachability is only
// trusted in the relaxed mode. Tests set it.
extern bool (*zep1x_callGraphBuilt)();
// Tests that need a fixed pointer size without the back end set this.
extern uint32_t (*zep1x_pointSizeOverride)(sym_point_t *point);
// Back to the start of a run.
void zep1x_codeReset();
