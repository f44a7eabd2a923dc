// .debug_loc: one-operation location expressions, location lists and the
// decoder of an expression's first operation; .debug_ranges: range lists.
#pragma once
#include <cstddef>
#include <cstdint>

#include "dwarf_section.h"
#include "sdb.h"

extern dwarf_section_info_t dwarf_loc_section, dwarf_ranges_section;

void dwarf_loc_init(uint8_t address_size);
void dwarf_loc_finalize(uint8_t **start, uint32_t *size);
void dwarf_loc_reset();
// The 2-byte length and the expression; returns the bytes written.
uint32_t dwarf_loc_put_block2_location(dwarf_section_info_t *sec, const sdb_loc_t *loc, uint8_t address_size);
// The list of the variable's locations; its unscaled offset in .debug_loc.
uint32_t dwarf_loc_add_list(const sdb_t *var);
// The first operation of an expression: its name, whether it has an
// operand, the operand's printf format and value. Nothing is read past
// the expression's length.
void dwarf_loc_read_location(const uint8_t *expr, uint16_t length, uint8_t address_size, char *name,
                             size_t name_size, bool *has_operand, char *format, size_t format_size,
                             uint64_t *value);
// Prints "(name" and, when the expression has one, ": value"; the caller
// closes the parenthesis.
void dwarf_loc_print_location(const uint8_t *expr, uint16_t length, uint8_t address_size);
void dwarf_loc_dump(const uint8_t *start, uint32_t size, uint8_t address_size);

void dwarf_ranges_init(uint8_t address_size);
void dwarf_ranges_finalize(uint8_t **start, uint32_t *size);
void dwarf_ranges_reset();
uint32_t dwarf_ranges_add_list(const sdb_range_t *first);
void dwarf_ranges_dump(const uint8_t *start, uint32_t size, uint8_t address_size);
