// The assembly output buffer: text through emit is collected a line at a
// time and written whole, after any pending psect switch. emit itself and
// suppress_output are declared in cg_target.h.
#pragma once
#include <cstdarg>
#include <cstddef>
#include <cstdint>

void emitChar(int c);
// The characters as emitChar would take them one by one.
void emitText(const char *text, size_t n);
// vsnprintf, quicker for the plain conversions (%d %i %u %c %s %%, with l
// or ll) that templates and their actions format.
int emit_vformat(char *out, size_t size, const char *format, va_list args);
void emitEndLine();
// Writes the pending psect directive straight to the output (psect table).
void emitPsectDirective(bool force);
// printf-style text straight to the writer, ahead of any partly built line;
// nothing while output is suppressed.
void emitDirect(const char *format, ...) __attribute__((format(printf, 1, 2)));
// While on, emit and emitChar write straight to the writer as emitDirect
// does (the psect writer's lines go out ahead of the line being ended);
// answers the setting before.
bool emit_setDirect(bool on);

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
