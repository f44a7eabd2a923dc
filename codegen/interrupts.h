// Interrupt levels: masks (bit n for level n, mask 1 the main line), the
// functions entered at each level, the levels in use, whether calls through
// pointers exist, the level suffixes of per-level copies, and the handling
// chosen for unused vectors and the start-up vector-table base.
#pragma once
#include <cstdint>

#include "sym.h"
#include "vector.h"

// One level that has at least one function.
struct int_level_t {
    vec_t *i_functions;  // sym_symbol_t *, in order of entry
    uint32_t i_level;    // the level number (its index)
    const char *i_suffix; // interned
    uint32_t i_swdepth;  // software-stack depth, all ones unknown
    uint32_t i_hwdepth;  // largest hardware-stack need, all ones unknown
    uint32_t i_hwdepth2; // the whole-program pass's second hardware figure
    bool i_hasSIVT;      // a software-vector-table routine is entered here
};

// Handling of unassigned vectors (--undefints=): ids are row indexes.
constexpr uint32_t UNDEFINTS_UNKNOWN = 0, UNDEFINTS_IGNORE = 1, UNDEFINTS_RESET = 2, UNDEFINTS_SWBP = 3,
                   UNDEFINTS_SELFJMP = 4;
struct undefint_t {
    uint32_t id;
    const char *keyword;
    const char *description;
};

// Start-up vector-table base (--hivtinit=); other values are an address.
constexpr int32_t HIVTBASE_UNKNOWN = -3, HIVTBASE_NONE = -2, HIVTBASE_DEFAULT = -1;

// Masks and suffixes.
bool int_isMultiBit(uint32_t mask);
uint32_t int_maskToLevel(uint32_t mask);
// "" for the main level, else "i<level>"; equal suffixes are one pointer.
const char *int_levelSuffix(uint32_t mask);
// The suffix of intlevel; "" where levels share one copy (a reentrant
// function, one named by assembly code, the main level).
const char *int_curLevelSuffix();
// The lowest and highest levels a function is called from (s_ointlevel).
uint32_t int_lowestLevel(const sym_symbol_t *fn);
uint32_t int_highestLevel(const sym_symbol_t *fn);

// Flags and masks.
void int_noteIndirectCall();
bool int_anyIndirectCalls();
// ORs levels into the levels in use; the main level is never one.
void int_addLevelMask(uint32_t mask);
uint32_t int_usedLevels();

// Functions and levels.
bool int_isISR(const sym_symbol_t *sym);
bool int_isMain(const sym_symbol_t *sym);
// Enters a function at its level (intlevel, or the target's choice at the
// main level) and counts it as used.
void int_addFunction(sym_symbol_t *fn);
int_level_t *int_getLevel(uint32_t level);
vec_t *int_levelFunctions(uint32_t level);
bool int_levelHasSIVT(uint32_t level);
bool int_levelMaskHasSIVT(uint32_t mask);
// The highest level whose functions hold fn, 0 when none does.
uint32_t int_functionLevel(const sym_symbol_t *fn);
// The functions of levels 1 up, in level order; the caller frees it.
vec_t *int_allISRFunctions();

// Option values.
uint32_t int_setUndefHandling(const char *word);
// True when the word names a row (what the command line checks first).
bool int_isUndefKeyword(const char *word);
uint32_t int_getUndefHandling();
const char *int_getUndefKeyword();
const char *int_getUndefDescription();
void int_setIvtbaseInit(const char *arg);
// True when the argument is "none", "default" or a whole hexadecimal
// number that fits 31 bits.
bool int_isIvtbaseArg(const char *arg);
int32_t int_getIvtbaseInit();

// Everything back to the start of a run (tests).
void int_reset();
