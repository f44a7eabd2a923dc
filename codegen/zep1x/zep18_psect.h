// The ZEP18 psect table and psect selection: code names the kind of psect it
// wants; the directive is written lazily before the next line of text.
#pragma once
#include <cstdint>

#include "code_psect.h"
#include "sym.h"

// Kinds of the fixed table (the row numbers).
constexpr uint32_t PSECT_TEXT = 1;
constexpr uint32_t PSECT_TEXT_INLINE = 2;
constexpr uint32_t PSECT_TEXT_KEEP = 3;
constexpr uint32_t PSECT_ABSTEXT = 4;
constexpr uint32_t PSECT_K18_UDATA = 5;
constexpr uint32_t PSECT_K18_IDATA = 6;
constexpr uint32_t PSECT_K18_ABSUDATA = 7;
constexpr uint32_t PSECT_K18_ABSIDATA = 8;
constexpr uint32_t PSECT_K18_IMAGE = 9;
constexpr uint32_t PSECT_K18_ROMDATA = 10;
constexpr uint32_t PSECT_K18_ABSROMDATA = 11;
constexpr uint32_t PSECT_CODESEC = 12;
constexpr uint32_t PSECT_ABSCODESEC = 13;
constexpr uint32_t PSECT_CINIT = 14;
constexpr uint32_t PSECT_STRINGS = 15;
constexpr uint32_t PSECT_SMALLCONST = 16;
constexpr uint32_t PSECT_MEDIUMCONST = 17;
constexpr uint32_t PSECT_CONST = 18;
constexpr uint32_t PSECT_SWITCHTABLE = 19;
constexpr uint32_t PSECT_RBIT = 20;
constexpr uint32_t PSECT_INTCODE = 21;
constexpr uint32_t PSECT_INTCODE_BODY = 22;
constexpr uint32_t PSECT_INTCODELO = 23;
constexpr uint32_t PSECT_INTCODELO_BODY = 24;
constexpr uint32_t PSECT_INTENTRY = 25;
constexpr uint32_t PSECT_INTSAVE_REGS = 26;
constexpr uint32_t PSECT_INTRET = 27;
constexpr uint32_t PSECT_ABSCONST = 28;
constexpr uint32_t PSECT_SECCONST = 29;
constexpr uint32_t PSECT_HWVECTORS = 30;
constexpr uint32_t PSECT_SWVECTORS = 31;
constexpr uint32_t PSECT_VECTORED_TEXT = 32;
constexpr uint32_t PSECT_CODECOV_HDR = 33;
constexpr uint32_t PSECT_CODECOV = 34;
constexpr uint32_t PSECT_ROWS = 35;
// A run-time descriptor of code.
constexpr uint32_t PSECT_RUNTIME_CODE = 99;

// Whether main, defined here in a plain text psect, goes into cinit after
// the start-up code, which then falls into it; records the answer for the
// psect of main's code.
bool psectMainIntoCinit();
// The row of the fixed table for a kind 1..34.
code_psect_t *psectRow(uint32_t kind);
// Makes the descriptor the current request, refined for the symbol (may be
// null); writes nothing. The third argument is ignored.
void setPsect(sym_symbol_t *sym, code_psect_t *psect, int unused = 0);
// Whether this output file opened a small or medium const psect (its
// leading byte written).
bool psectConstOpened();
// The current descriptor, none before the first request.
const code_psect_t *psectCurrent();
uint32_t psectTextNumber();
// The psect half of the end of a function: after a real pass the next code
// request moves to the next text number.
void psectFunctionDone();
// No current request: what the silent passes chose last writes no psect line
// for the output that follows them.
void psectDropRequest();
// The device's vector table is switched on by its configuration setting.
bool psectVectoredInterrupts();
// Program-memory data sections exist (read when pointers are sized).
extern bool psect_romDataSeen;
// Back to the start of an output file.
void psect_reset();
