// Small target services: the target pragmas fioflags and sivt, the store
// of pseudo-functions at absolute addresses, the arithmetic-class letters
// and the byte-extraction macros (their declarations are in mach.h,
// cg_target.h and cg_phases.h).
#pragma once
#include <cstdint>

#include "lex.h"

// "#pragma qv fioflags name flag ...": the tokens after "fioflags".
void pragmaFioflags(lex_input_t *in);
// "#pragma qv sivt on|off": the tokens after "sivt".
void pragmaSivt(lex_input_t *in);
// The flags a function got from fioflags pragmas, 0 when none.
uint64_t fioflagsOf(const char *asmName);
// Replaces the feature bits of the metadata's printf and scanf functions
// with the pragmas' flags; the status bits stay.
void fioflagsToMetadata();

// Writes "global" and "set" of every pseudo-function at an absolute
// address, then forgets them.
void absFunctionsEmit();
// The number of pseudo-functions named so far.
uint32_t absFunctionCount();

// The tables and stores back to the start of a run.
void zep1x_pragmaReset();
