// The assembly output buffer: text through emit is collected a line at a
// time and written whole, after any pending psect switch. emit itself and
// suppress_output are declared in cg_target.h.
#pragma once
#include <cstddef>
#include <cstdint>

void emitChar(int c);
void emitEndLine();
// Writes the pending psect directive straight to the output (psect table).
void emitPsectDirective(bool force);

// What the buffer holds, for tests.
const char *emit_buffer();
uint32_t emit_fill();
uint32_t emit_capacity();

// Where finished lines go (standard output unless set) and what is called
// before each one is written (emitPsectDirective unless set); null restores
// the default.
typedef void (*emit_writer_fn)(const char *text, size_t n);
typedef void (*emit_psect_fn)(bool force);
void emit_setWriter(emit_writer_fn fn);
void emit_setPsectCheck(emit_psect_fn fn);
// Runs the psect check that the buffer runs before each line (for writers
// that switch psects themselves).
void emit_psectSwitch(bool force);
// Empties the buffer and restores the defaults.
void emit_reset();
