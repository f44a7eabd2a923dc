// The .debug_abbrev section: declarations requested by entity kind and
// variant, with codes handed out in order of first request, its dump, and
// the lookup of a declaration by code for the .debug_info dump.
#pragma once
#include <cstdint>

#include "dwarf_section.h"

enum dwarf_abbrev_kind_t : uint32_t {
    DWARF_ABBREV_COMPILE_UNIT = 1,
    DWARF_ABBREV_SUBPROGRAM = 2,
    DWARF_ABBREV_SUBROUTINE_TYPE = 3,
    DWARF_ABBREV_BASE_TYPE = 4,
    DWARF_ABBREV_CONST_TYPE = 5,
    DWARF_ABBREV_VOLATILE_TYPE = 6,
    DWARF_ABBREV_POINTER_TYPE = 7,
    DWARF_ABBREV_ARRAY_TYPE = 8,
    DWARF_ABBREV_SUBRANGE = 9,
    DWARF_ABBREV_STRUCTURE = 10,
    DWARF_ABBREV_UNION = 11,
    DWARF_ABBREV_MEMBER = 12,
    DWARF_ABBREV_TYPEDEF = 13,
    DWARF_ABBREV_VARIABLE = 14,
    DWARF_ABBREV_PARAMETER = 15,
    DWARF_ABBREV_ENUMERATION = 16,
    DWARF_ABBREV_ENUMERATOR = 17,
    DWARF_ABBREV_LEXICAL_BLOCK = 18,
    DWARF_ABBREV_UNSPECIFIED_TYPE = 19,
};

constexpr uint32_t DWARF_ABBREV_INVALID_ENTRY_INDEX = 0xFFFFFFFFu;

extern dwarf_section_info_t dwarf_abbrev_section;

void dwarf_abbrev_init();
// 1 when the code is new (the caller appends the declaration now), else 0.
int dwarf_abbrev_check_entry_existance_and_create(uint32_t kind, uint32_t variant, uint32_t *code);

// Location kinds: 0 none, 1 one location, 2 and above a location list.
uint32_t dwarf_abbrev_get_compile_unit_entry(uint32_t has_children, bool has_comp_dir, uint32_t num_ranges);
uint32_t dwarf_abbrev_get_subprogram_entry(uint32_t has_children, bool has_type, bool has_frame_base,
                                           bool is_external, bool no_pc, uint32_t num_ranges);
uint32_t dwarf_abbrev_get_subroutine_type_entry(uint32_t has_children, bool has_type);
uint32_t dwarf_abbrev_get_basic_type_entry(bool is_bit_type);
uint32_t dwarf_abbrev_get_const_type_entry(bool has_type);
uint32_t dwarf_abbrev_get_volatile_type_entry(bool has_type);
uint32_t dwarf_abbrev_get_pointer_type_entry(bool has_type);
uint32_t dwarf_abbrev_get_array_type_entry();
uint32_t dwarf_abbrev_get_subrange_entry();
uint32_t dwarf_abbrev_get_structure_type_entry(uint32_t has_children, bool is_named, uint32_t byte_size);
uint32_t dwarf_abbrev_get_union_type_entry(uint32_t has_children, bool is_named, uint32_t byte_size);
uint32_t dwarf_abbrev_get_member_entry(bool is_bitfield, bool is_union_member);
uint32_t dwarf_abbrev_get_typedef_entry(bool has_type);
uint32_t dwarf_abbrev_get_variable_entry(bool is_external, bool is_declaration, uint32_t location_kind);
uint32_t dwarf_abbrev_get_parameter_entry(uint32_t location_kind);
uint32_t dwarf_abbrev_get_enum_type_entry(bool is_named, bool is_sized);
uint32_t dwarf_abbrev_get_enumerator_entry();
uint32_t dwarf_abbrev_get_lexical_block_entry(uint32_t has_children, bool no_pc, uint32_t num_ranges);
// The entry that answers references no type of the unit defined.
uint32_t dwarf_abbrev_get_unspecified_type_entry();

// Appends the ending code 0 and hands out the section's data.
void dwarf_abbrev_finalize(uint8_t **start, uint32_t *size);
// Forgets the table and frees the buffer (tests, and before a new write).
void dwarf_abbrev_reset();

void dwarf_abbrev_dump(const uint8_t *start, uint32_t size);

struct dwarf_abbrev_entry_t {
    int32_t ae_tag;
    uint8_t ae_has_children;
    const uint8_t *ae_next_attr; // null once the ending pair was read
    const uint8_t *ae_end;       // end of the section: nothing is read past it
};
// Null for code 0, an undeclared code or a damaged section; freed by the caller.
dwarf_abbrev_entry_t *dwarf_abbrev_locate_entry(const uint8_t *start, uint32_t size, uint32_t code);
int32_t dwarf_abbrev_entry_get_tag(const dwarf_abbrev_entry_t *e);
bool dwarf_abbrev_entry_has_children(const dwarf_abbrev_entry_t *e);
// The pairs in order, then (0, 0); (0, 0) for a null entry.
void dwarf_abbrev_entry_next_attribute(dwarf_abbrev_entry_t *e, uint32_t *attribute, uint32_t *form);
void dwarf_abbrev_entry_free(dwarf_abbrev_entry_t *e);
