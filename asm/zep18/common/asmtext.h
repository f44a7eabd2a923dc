// The program written back as assembly text of the assembler's own
// dialect (-A), one line per node, so that it assembles again.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "asmodel.h"

struct asmtext_options_t {
    bool hex;              // -H: constants in hexadecimal
    uint64_t form_length;  // written as pagelength
    uint32_t page_width;   // written as pagewidth
};
extern asmtext_options_t asmtext_opts;

// Writer modes.
constexpr int ASMTEXT_OUTPUT = 0; // assembly output and listing
constexpr int ASMTEXT_TRACE = 1;  // labels carry their reference counts
constexpr int ASMTEXT_BARE = 2;   // instruction text only

// Symbol declarations and function information; sorts the symbol table,
// which cannot be searched afterwards.
void asmtext_write_function_info(FILE *out);
// The header directives, every psect with its nodes, the SFR equates.
void asmtext_write_program(FILE *out);
void asmtext_write_psect(FILE *out, as_symbol_t *psect, int mode);

std::string asmtext_node(const as_node_t *n, int mode);
std::string asmtext_operand(const as_operand_t *o);
std::string asmtext_value(const as_value_t *v);

// The name of the fixed SFR at an address of the selected device, or null.
const char *asmtext_sfr_name(uint64_t address);

void asmtext_reset();
