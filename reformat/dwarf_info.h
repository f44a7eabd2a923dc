// .debug_info: entries written in one pass in the order and forms of their
// abbreviations, per-unit type ids with patched forward references, and
// the dump of the section.
#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "dwarf_section.h"
#include "sdb.h"

// Declares the calls that build .debug_info and keep track of types within each compile unit. A
// unit is started first, then its compile-unit entry, and the other entries are opened and closed
// by start and finish pairs while that entry is still open. The handles carry what a later call
// needs: the unit holds the maps that tie type ids to offsets, and each entry points back to its
// unit. A type may be named before its entry exists, because the waiting field is remembered in
// the unit and filled in later.
extern dwarf_section_info_t dwarf_info_section;

// All bits set, a value far beyond a usable offset inside a unit, so it can stand in
// sibling_field_unit_offset for an entry without that field. Test for it before patching.
constexpr uint32_t DWARF_INFO_INVALID_SIBLING_FIELD_OFFSET = 0xFFFFFFFFu;

// Two kinds of offset live side by side here and must not be mixed. Known types are kept relative
// to the unit, waiting fields relative to the section. With cu_offset 0x100, unit offset 0x2B is
// section offset 0x12B.
struct dwarf_compile_unit_info_t {
    uint32_t cu_offset;        // section offset of unit_length
    // Kept per unit because every DWARF unit header states its own address size.
    uint8_t cu_address_size;
    // Type id to the unit offset of its entry; lookups only.
    std::unordered_map<std::string, uint32_t> cu_type_offsets;
    // Type id to the section offsets of 4-byte fields that wait for it.
    std::unordered_map<std::string, std::vector<uint32_t>> cu_missing_type_refs;
};

// Handle passed from a start call to its finish call. The finish calls take no unit, so ie_unit is
// their way back to it.
struct dwarf_info_entry_t {
    dwarf_compile_unit_info_t *ie_unit;
    // Counted from the start of the unit, the same base that cu_type_offsets uses, so it can serve
    // directly as the target of a type reference.
    uint32_t ie_unit_offset;
    // The position of the next sibling is known only after all children are written, so the place
    // of the field is kept here until then.
    uint32_t sibling_field_unit_offset;
};

void dwarf_info_init();
void dwarf_info_reset();
void dwarf_info_finalize(uint8_t **start, uint32_t *size);

// In DWARF 2 to 4 these three values follow unit_length in the unit header. The length itself
// depends on entries still to come, so it cannot be given here.
dwarf_compile_unit_info_t *dwarf_info_start_compile_unit(uint16_t version, uint32_t abbrev_offset,
                                                         uint8_t address_size);
// Call it after the compile-unit entry is finished: closing that entry can still add bytes, and
// they belong to the length of the unit.
uint32_t dwarf_info_finish_compile_unit(dwarf_compile_unit_info_t *unit);
uint32_t dwarf_info_get_compile_unit_offset(const dwarf_compile_unit_info_t *unit);
uint32_t dwarf_info_get_entry_offset(const dwarf_info_entry_t *entry);

// stmt_list is the offset of this unit's line program in .debug_line, so it must match the
// position at which that program starts. In all start calls, code selects the abbreviation a
// reader decodes by; a wrong one shifts every byte that follows.
dwarf_info_entry_t *dwarf_info_start_compile_unit_entry(dwarf_compile_unit_info_t *unit, uint32_t code,
                                                        uint32_t stmt_list, const char *producer, uint16_t language,
                                                        const char *name, const sdb_rangelist_t *ranges);
// Before the closing null entry, an entry for the references no type answered.
void dwarf_info_finish_compile_unit_entry(dwarf_info_entry_t *entry, bool has_children);

// Pass the same has_children here and to the finish call. An entry whose abbreviation announces
// children needs a null entry after the last one, and a reader would otherwise lose the nesting.
dwarf_info_entry_t *dwarf_info_start_subprogram_entry(dwarf_compile_unit_info_t *unit, uint32_t code,
                                                      const char *name, const char *type_id, bool is_extern,
                                                      uint32_t file, uint32_t line, bool has_frame_base,
                                                      uint8_t inline_value, const sdb_range_t *first,
                                                      uint32_t range_count, bool has_children);
uint32_t dwarf_info_finish_subprogram_entry(dwarf_info_entry_t *entry, bool has_children);

dwarf_info_entry_t *dwarf_info_start_basic_type_entry(dwarf_compile_unit_info_t *unit, uint32_t code,
                                                      const char *name, const char *type_id, uint8_t byte_size,
                                                      uint8_t encoding, uint8_t is_bit, uint8_t bit_offset);
uint32_t dwarf_info_finish_basic_type_entry(dwarf_info_entry_t *entry);

// DWARF has a separate tag for each qualifier, so a type that is both const and volatile takes two
// entries. That is why this call takes a list of abbreviation codes where the others take one.
dwarf_info_entry_t *dwarf_info_start_qualified_type_entry(dwarf_compile_unit_info_t *unit,
                                                          const std::vector<uint32_t> &codes, const char *type_id,
                                                          const char *child_type_id);
uint32_t dwarf_info_finish_qualified_type_entry(dwarf_info_entry_t *entry);

// target_id may name a type not yet written. A struct that holds a pointer to itself is the usual
// case: one of the two entries has to come first.
dwarf_info_entry_t *dwarf_info_start_pointer_type_entry(dwarf_compile_unit_info_t *unit, uint32_t code,
                                                        const char *type_id, const char *target_id,
                                                        uint8_t byte_size, uint8_t address_class);
uint32_t dwarf_info_finish_pointer_type_entry(dwarf_info_entry_t *entry);

dwarf_info_entry_t *dwarf_info_start_array_type_entry(dwarf_compile_unit_info_t *unit, uint32_t code,
                                                      const char *type_id, const char *element_id);
uint32_t dwarf_info_finish_array_type_entry(dwarf_info_entry_t *entry);
// Subranges are children of the array entry, so they go between its start and finish calls.
// DWARF's upper bound is the last valid index, not the count: 10 elements give 9.
dwarf_info_entry_t *dwarf_info_start_subrange_entry(dwarf_compile_unit_info_t *unit, uint32_t code,
                                                    uint32_t upper_bound);
void dwarf_info_finish_subrange_entry(dwarf_info_entry_t *entry);

dwarf_info_entry_t *dwarf_info_start_typedef_entry(dwarf_compile_unit_info_t *unit, uint32_t code, const char *name,
                                                   uint32_t file, uint32_t line, const char *type_id);
void dwarf_info_finish_typedef_entry(dwarf_info_entry_t *entry);

dwarf_info_entry_t *dwarf_info_start_subroutine_entry(dwarf_compile_unit_info_t *unit, uint32_t code,
                                                      const char *type_id, const char *return_id,
                                                      bool has_children);
uint32_t dwarf_info_finish_subroutine_entry(dwarf_info_entry_t *entry, bool has_children);

dwarf_info_entry_t *dwarf_info_start_lexical_block(dwarf_compile_unit_info_t *unit, uint32_t code,
                                                   const sdb_t *scope, bool has_children, bool no_pc);
void dwarf_info_finish_lexical_block(dwarf_info_entry_t *entry, bool has_children);

// The three variable starts differ in how the location is given: none, one location, or the offset
// of a list. All of them are closed by dwarf_info_finish_variable_entry.
dwarf_info_entry_t *dwarf_info_start_variable_entry_no_location(dwarf_compile_unit_info_t *unit, uint32_t code,
                                                                const char *name, uint32_t file, uint32_t line,
                                                                const char *type_id, bool is_extern,
                                                                bool is_declaration);
dwarf_info_entry_t *dwarf_info_start_variable_entry_single_location(dwarf_compile_unit_info_t *unit, uint32_t code,
                                                                    const char *name, uint32_t file, uint32_t line,
                                                                    const char *type_id, bool is_extern,
                                                                    const sdb_loc_t *loc);
dwarf_info_entry_t *dwarf_info_start_variable_entry_multiple_locations(dwarf_compile_unit_info_t *unit,
                                                                       uint32_t code, const char *name,
                                                                       uint32_t file, uint32_t line,
                                                                       const char *type_id, bool is_extern,
                                                                       uint32_t list_offset);
uint32_t dwarf_info_finish_variable_entry(dwarf_info_entry_t *entry);

dwarf_info_entry_t *dwarf_info_start_member_entry(dwarf_compile_unit_info_t *unit, uint32_t code, const char *name,
                                                  const char *type_id, uint32_t byte_size, uint32_t bit_size,
                                                  uint32_t bit_offset, uint32_t member_offset,
                                                  uint8_t is_union_member);
void dwarf_info_finish_member_entry(dwarf_info_entry_t *entry);

// Takes no struct or union flag, because in DWARF the tag is part of the abbreviation that code
// selects.
dwarf_info_entry_t *dwarf_info_start_compound_type(dwarf_compile_unit_info_t *unit, uint32_t code,
                                                   bool has_children, const char *name, const char *type_id,
                                                   uint32_t byte_size, uint32_t file, uint32_t line);
void dwarf_info_finish_compound_type_entry(dwarf_info_entry_t *entry, bool has_children);

dwarf_info_entry_t *dwarf_info_start_enum_type_entry(dwarf_compile_unit_info_t *unit, uint32_t code,
                                                     const char *name, const char *type_id, uint32_t byte_size,
                                                     uint32_t file, uint32_t line);
uint32_t dwarf_info_finish_enum_type_entry(dwarf_info_entry_t *entry);
// Enumerators are children of the enum entry and belong between its two calls. value is unsigned,
// so an enumerator of -1 arrives as 0xFFFFFFFF.
dwarf_info_entry_t *dwarf_info_start_enumerator_entry(dwarf_compile_unit_info_t *unit, uint32_t code,
                                                      const char *name, uint32_t value);
void dwarf_info_finish_enumerator_entry(dwarf_info_entry_t *entry);

// Type references of a unit.
void dwarf_info_type_entry_hash_insert(dwarf_compile_unit_info_t *unit, const char *type_id, uint32_t unit_offset);
// Answers the fields recorded under type_id in cu_missing_type_refs. If section offsets 0x140 and
// 0x1A0 wait for a type whose entry is at unit offset 0x60, both fields get 0x60.
void dwarf_info_resolve_references_to_type(dwarf_compile_unit_info_t *unit, const char *type_id,
                                           uint32_t unit_offset);
// No field position is passed in, so the call belongs right where the reference is being written;
// a recorded position would otherwise point at other bytes.
uint32_t dwarf_info_find_type_offset_or_record_reference(dwarf_compile_unit_info_t *unit, const char *type_id);
// Defines type_id at the entry of another type (a qualifier without an entry of its own).
void dwarf_info_define_type_alias(dwarf_compile_unit_info_t *unit, const char *type_id, uint32_t unit_offset);

// The pointer size of the last unit read; 0 when none.
uint8_t dwarf_info_dump(const uint8_t *info, uint32_t info_size, const uint8_t *abbrev, uint32_t abbrev_size,
                        const uint8_t *str, uint32_t str_size);
