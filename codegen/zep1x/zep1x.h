// The layer the ZEP1x targets share; here the target's interrupt-level
// rules.
#pragma once
#include <cstdint>

#include "sym.h"

// The number of interrupt levels (low and high priority).
uint32_t mach_int_numLevels();
// The level an interrupt function read at the main level belongs to: 2 for
// low priority (and for anything else), 4 for high priority.
uint32_t mach_int_funcLevelMask(const sym_symbol_t *fn);
// Notes an interrupt function as its priority's fixed-vector function and
// reports every other plain interrupt function at the level (2211) unless
// the device has a hardware vector table or the level a software one.
void mach_int_checkLevel(sym_symbol_t *fn, uint32_t level);

// ------------------------------------------------- function entry and frames
// startfun, retStackSize (mach.h), mach_reentrantOK (cg_target.h),
// int_hwStackDepth (cg_pass.h), int_flagsInUse and int_clearAllFlags
// (mach.h) are defined with these.

// The stack increment pending from the statement code, reported and reset
// at every function entry.
extern int16_t incstack;

// How far the software-stack pointer moves for the function's frame; with
// the argument bytes at the exit.
uint32_t frameSize(sym_symbol_t *fn, bool withArgs);
// The data address of FSR1L, 0 on a device without it.
int32_t fsr1Address();

// ------------------------------------------------- compiler interrupt flags

// "int$flags", or the INTSTAT name.
const char *int_flagsSymbol();
// The flag bit of a one-bit level mask above 1.
uint32_t int_flagBit(uint32_t intlevel_mask);
// "btfss" (0), "btfsc" (1), "bcf" (2), "bsf" (3) on the flag bit, with the
// access-bank operand.
const char *int_flagInstruction(uint32_t op, uint32_t bit);
void int_setFlag(uint32_t intlevel_mask, bool set);
void int_flagEnterISR(sym_symbol_t *fn);
void int_flagLeaveISR(sym_symbol_t *fn);

// ------------------------------------------------- the target's level hooks

// The target keeps the active level in software.
bool mach_int_trackLevel();
// The device has an INTSTAT register in the access bank.
bool mach_int_hasIntstat();
// "INTSTAT_ADDR" with such a register (its equate written once per
// output), else null.
const char *mach_int_intstatSymbol();
// The INTSTAT bit of level mask 2 or 4; 0 without the register.
uint32_t mach_int_intstatBit(uint32_t intlevel_mask);
// The bit instruction text in its access-bank form (interned).
const char *mach_int_accessForm(const char *text);
// Called at the entry of a function whose address is taken.
void mach_funcEntryHook(sym_symbol_t *fn);
// The low-vector offset of the classic two-vector layout.
uint32_t mach_sivtDefault();

// The entry and exit state back to the start of a run.
void zep1x_entryReset();
