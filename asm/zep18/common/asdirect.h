// The directives of the assembly language: data and space, symbol
// definition and scope, psects and their flags, listing and message
// controls, source positions and function information. The grammar hands
// each directive statement here once its keyword is read.
#pragma once
#include <cstdint>
#include <vector>

#include "asmodel.h"

struct direct_fnconf_t {
    const char *fc_psect; // data psect
    const char *fc_local; // local prefix
    const char *fc_arg;   // argument prefix
    uint16_t fc_depth;
};

// The assembler state the directives set, for the listing and the writers.
struct direct_state_t {
    const char *title;
    const char *subtitle;
    uint32_t page_width;  // 0 until set
    uint32_t page_length; // 0 until set
    std::vector<uint32_t> asmopt_stack;
    std::vector<uint32_t> dbgsrc_stack;
    direct_fnconf_t fnconf;
    std::vector<std::vector<as_symbol_t *>> fnalign; // groups in directive order
};
extern direct_state_t direct;

// One directive statement: token is its keyword (EQU and SET with the
// defined name); it reads up to, not including, the line end.
void direct_statement(int token, as_symbol_t *name);

// Forgets the state, for tests.
void direct_reset();
