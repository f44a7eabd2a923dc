// The ZEP18 target code that instruction selection calls: template actions,
// the expander's target hooks, the target predicates, the register-state
// tracker around calls and the few facts of other passes it reads. Until
// each part is written its stand-in lives in cg_interim.cpp.
#pragma once
#include <cstdint>

#include "bitset.h"
#include "interrupts.h"
#include "sym.h"
#include "trees.h"

// Template action n on the node at the part offset; answers the new part
// offset (0 also resets the part base).
int32_t mach_extraspecial(trees_node_t *node, uint32_t n, int32_t value, uint32_t slot);
// The mnemonic fragment of the Q escape; null lets the expander print the
// operator stem.
const char *mach_opMnemonic(uint32_t op, trees_node_t *node, uint32_t n);
// "v", "b", "w", "t", "l" or "o" for sizes 0 to 4 and 8; internal error 685
// for any other.
const char *mach_widthLetter(uint32_t size);
// "wreg" for W, "0", "1", "2" for the FSR pairs, else the register's name.
const char *mach_regShortName(uint32_t reg);
// The byte-select prefix of the H escape for a part of a value of a size.
const char *mach_bytePrefix(trees_node_t *node, uint32_t part, uint32_t size);
// The frame offset of a stacked auto or parameter (0 for others).
int64_t mach_stackAutoOffset(sym_symbol_t *sym);
// Checks a stack-relative offset against the addressing range.
void mach_checkStackOffset(int64_t offset, bool strict);
// The byte of a single-bit constant that holds its bit.
uint32_t mach_bitByte(trees_node_t *node);

// The target predicates: every number the numbered predicates leave.
bool mach_predicate(trees_node_t *node, uint32_t n);

// The register-state tracker's picture of machine state.
struct known_state_t {
    uint64_t known, values;
};
extern known_state_t known_current;
// Call rules before and after the level-0 code of a call node.
void known_atCall(trees_node_t *tree);
void known_afterCall(trees_node_t *tree);
// out = a merged with b: a bit stays known where both agree.
void known_merge(known_state_t *out, const known_state_t *a, const known_state_t *b);
// A state kept along the code, to go back to or to join later: the
// regeneration memo follows each.
struct known_kept_t {
    known_state_t state;
    uint32_t id;
};
known_kept_t known_keep();
void known_backTo(const known_kept_t &k);
// The current state joined with a kept one; keptFirst: the kept one's
// values stand where both know a bit.
void known_joinWith(const known_kept_t &k, bool keptFirst);
// Nothing known, as a call's entry that passes nothing.
void known_forgetKnown();
// The state read or set around the tracker's steps: the regeneration memo
// cannot work out from its steps what such a run leaves.
void known_noteDirect();

// The letter of the node's arithmetic class in run-time routine names.
const char *arithName(trees_node_t *node);
// The cycle count of a delay call (the call node); 0 without a constant.
uint64_t delayCycles(trees_node_t *call);
// The longest delay three nested loops can make.
constexpr uint64_t DELAY_MAX_CYCLES = 50463240;
// Set while the tree-rewriting pass runs.
extern bool inRewrite;


// The usable register set of the stack model, made by mach_regSetup, and
// its copy for the register allocator.
extern regset_t *mach_usableRegs;
extern regset_t *mach_allocRegs;
// Prepares the register classes and the usable set for the stack model.
void mach_regSetup();

// ------------------------------------------------- bank selection

// The bank-selection state, saved with a label and put back at a jump.
struct bank_state_t {
    uint8_t bytes[16];
};
// The bank an operand needs, -1 when it is reached through the access bank.
int32_t operandBank(trees_node_t *node, uint32_t slot);
// Writes a movlb when the tracked bank differs; true when it wrote one.
bool selectBank(int32_t bank, trees_node_t *node, uint32_t slot);
// Writes the operand's access suffix.
void emitAccessSuffix(trees_node_t *node, uint32_t slot);
// The tracked bank, -3 while it is not known.
int32_t currentBank();
void bankReset();
// The bank-select bits and the tracked bank both unknown.
void forgetBank();
void bankSaveState(bank_state_t *into);
void bankInstallState(const bank_state_t *from);
// The bank of the code generator's temporary area, -1 for the access bank.
int32_t tempBank();
// The bank number of access RAM on the device.
uint32_t accessRamBank();

// Machine-state tracker: mask bits of the tracked registers.
void known_clobber(uint64_t mask);
bool known_test(uint64_t mask);
uint64_t known_value(uint64_t mask);

// ------------------------------------------------- frames and stacks

// Moves the software-stack pointer by bytes (code written).
void stackAdjust(int32_t bytes);
// Bytes of a function's return value that come back on the software
// stack, 0 when it comes back otherwise.
uint32_t retStackSize(sym_symbol_t *fn);

// ------------------------------------------------- const data models

bool smallconstFits();
bool mediumconstFits();
// The table-pointer bytes that program-memory addresses can reach.
uint32_t activeTblptrBytes();

// ------------------------------------------------- interrupts and built-ins

// The delay built-in of a call on its first argument; clrwdt: the
// watchdog-clearing form.
void delayBuiltin(trees_node_t *call, trees_node_t *arg, bool clrwdt);
// The source position of the interrupt function whose vector psect was
// just opened.
void int_emitSourcePosition();

// ------------------------------------------------- head and level flags

// The byte and word extraction macros of the macro header.
void emitByteMacros();
// The interrupt-level flags are kept in software, and their clearing at
// the end of the initialisation code.
bool int_flagsInUse();
void int_clearAllFlags();

// ------------------------------------------------- helpers of the actions

// The read-after-table-read workaround is in force.
bool errataNopNeeded();
// The temporary area of the current function lies in a numbered bank.
bool tempBankUsable();

// ------------------------------------------------- function entry and exit

// The bank of a function's parameters, -1 for a stack frame.
void mach_setParamBank(sym_symbol_t *fn, int32_t bank);
// The entry code of the current function; its exit code.
void startfun(sym_symbol_t *fn);
void endfun(sym_symbol_t *fn);
// Everything the tracker knows is forgotten (in-line assembly).
void forgetAll();
// A run-time routine whose body selects the bank of its parameters once
// and reaches every byte of its own through it.
bool mach_routineOneBank(const sym_symbol_t *fn);
// The in-line text of a run-time routine, its bank selection left out and
// its own bytes addressed in the access bank when its area lies there.
const char *mach_routineText(const char *text);
// The interrupt function that code coverage instruments.
bool isCoverageISR(sym_symbol_t *fn);
