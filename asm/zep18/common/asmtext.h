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
    bool listing;          // the listing's source column: no file and line directives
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
// Its parts: the processor, page and psect directives with the DABS lines;
// the equates of the fixed SFRs.
std::string asmtext_program_header();
std::string asmtext_sfr_equates();
void asmtext_write_psect(FILE *out, as_symbol_t *psect, int mode);

// instr_at, when given, receives where the text of the node itself starts
// (after the file, line and comment lines in front of it).
std::string asmtext_node(const as_node_t *n, int mode, size_t *instr_at = nullptr);
std::string asmtext_operand(const as_operand_t *o);
std::string asmtext_value(const as_value_t *v);

// The name of the fixed SFR at an address of the selected device, or null.
const char *asmtext_sfr_name(uint64_t address);

void asmtext_reset();
