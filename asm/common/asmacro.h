// Text macros and the repetition blocks REPT, IRP and IRPC: a definition
// captures the body once, with parameter and LOCAL references turned into
// argument codes; an expansion pushes the body into the input, where the
// character reader inserts the argument texts.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "asmodel.h"

// Kind bits of a macro record (in its symbol's flags).
constexpr uint64_t MACRO_IRP = 1;
constexpr uint64_t MACRO_IRPC = 2;
constexpr uint64_t MACRO_BLOCK = 4;

constexpr unsigned MACRO_MAX_DEPTH = 30;
constexpr size_t MACRO_MAX_BODY = 0x100000;
// The characters all expansions of a run may push; a body that invokes
// itself more than once would otherwise grow exponentially within the
// depth limit.
constexpr uint64_t MACRO_DEFAULT_BUDGET = uint64_t{1} << 28;

struct as_macro_t {
    const char *m_body; // interned; argument codes are 0x7F and a code byte
    uint32_t m_locals;
    uint16_t m_params;
    uint32_t m_count; // REPT's remaining count, IRP's and IRPC's index
    const char *m_irpc;
    std::vector<const char *> m_irp;
};

// Installs the macro reader's hooks in the input and the lexer.
void macro_init();
// Reads the rest of a MACRO, REPT, IRP or IRPC statement and the body to
// the matching ENDM; the grammar then reads an end of line.
void macro_define(as_symbol_t *record);
void macro_rept(const as_value_t *count);
void macro_irp();
void macro_irpc();
void macro_invoke(as_symbol_t *record);
void macro_end();
const char *macro_arg(int code);
// One argument of an invocation or list; false when there is none.
bool macro_read_arg(std::string &out);
// The macro of the innermost running expansion, or null.
as_symbol_t *macro_current();
unsigned macro_depth();
// The expansion budget of the run; macro_reset restores the default.
void macro_set_budget(uint64_t characters);

// Forgets every expansion and record, for tests.
void macro_reset();
