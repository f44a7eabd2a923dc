// .debug_line: one line-number program per compile unit, written through a
// small state machine that refuses calls out of order, and its dump.
#pragma once
#include <cstdint>

#include "dwarf_section.h"

extern dwarf_section_info_t dwarf_line_section;

struct dwarf_line_unit_t {
    uint32_t lu_offset;               // section offset of unit_length
    uint32_t lu_header_length_offset; // section offset of header_length
    uint8_t minimum_instruction_length;
    int8_t line_base;
    uint8_t line_range;
    uint8_t opcode_base;
};

void dwarf_line_init(uint8_t address_size);
void dwarf_line_reset();
uint32_t dwarf_line_get_offset();
dwarf_line_unit_t *dwarf_line_start_compile_unit_information(uint16_t version, uint8_t minimum_instruction_length);
void dwarf_line_start_include_directories_record();
void dwarf_line_add_include_directory(const char *dir);
void dwarf_line_finish_include_directories_record();
void dwarf_line_start_file_names_record();
void dwarf_line_add_file_name(const char *name, uint64_t dir, uint64_t time, uint64_t length);
void dwarf_line_finish_file_names_record();
void dwarf_line_start_statement_program(dwarf_line_unit_t *unit);
void dwarf_line_set_file(uint32_t file);
void dwarf_line_start_sequence(dwarf_line_unit_t *unit, int32_t line_delta, uint32_t address);
void dwarf_line_advance_line_and_pc(dwarf_line_unit_t *unit, int32_t line_delta, uint32_t address_delta);
void dwarf_line_end_sequence(dwarf_line_unit_t *unit);
void dwarf_line_finish_statement_program();
// Frees the unit; its unscaled offset.
uint32_t dwarf_line_finish_compile_unit_information(dwarf_line_unit_t *unit);
void dwarf_line_finalize(uint8_t **start, uint32_t *size);

// False when a statement program's prolog could not be read.
bool dwarf_line_dump(const uint8_t *start, uint32_t size);
