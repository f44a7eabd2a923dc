// The start-up code that clears and copies the data spaces before main, the
// declarations of objects placed by address, floating constants and the
// trailer that ends the assembly file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sym.h"
#include "vector.h"

void emitStartInit();
// Copy and clear code for the spaces of the vector (larger spaces first).
void emitCopySpaces(vec_t *spaces);
void emitClearSpaces(vec_t *spaces);
// One block: the image psect is copied into the data psect; a bit space is
// cleared through its bit label.
void emitCopyBlock(const char *what, const char *image, const char *data, uint32_t size);
// A small block of the access bank stored from its initial bytes instead.
void emitLiteralBlock(const char *what, const char *data, const std::vector<uint8_t> &image);
// The length of the run of 0 or 0xFF bytes at image[at] that the literal
// stores set with a loop, 0 where byte by byte is smaller; and the loop's
// code words.
size_t zep18_literalLoopRun(const std::vector<uint8_t> &image, size_t at);
size_t zep18_literalLoopWords();
void emitClearBlock(const char *what, const char *psect, int32_t bank, uint32_t size, bool bits);

// Equates and debug records of an object placed by address, or the space
// reserved for a non-auto object in its psect.
void emitAbsObject(sym_symbol_t *sym);
// Floating constant number n, its text, size and qualifier bits.
void emitFloatConst(uint32_t n, const char *text, uint32_t size, uint64_t quals);
// The trailer of the file, written once and last.
void emitModuleEnd();
// Address ranges whose bounds the trailer publishes as __Labsbss%d and
// __Habsbss%d (absolute cleared objects) or __Ldata%d and __Hdata%d.
void zep18_addStartupRange(bool data, uint32_t lo, uint32_t hi);

// The instruction that unassigned vectors run, from --undefints=.
const char *undefIntInstruction();

// All of program memory lies below 64K: the table pointer's upper byte is 0
// for every address in it.
bool zep18_romBelow64K();
// A copy block of the start-up code cleared tblptru; nothing after it sets
// the byte again.
bool zep18_startupClearedTblptru();

void zep18_startupReset();
