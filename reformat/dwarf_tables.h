// .debug_pubnames and .debug_aranges, written per compile unit, and the
// dumps of those and of .debug_str, .debug_macinfo and .debug_frame.
#pragma once
#include <cstdint>

#include "dwarf_section.h"

extern dwarf_section_info_t dwarf_pubnames_section, dwarf_aranges_section;

struct dwarf_pubnames_unit_t {
    uint32_t pu_offset;       // section offset of the unit
    uint32_t pu_info_offset;  // the compile unit's offset in .debug_info
    bool created_header;
};

void dwarf_pubnames_init();
void dwarf_pubnames_finalize(uint8_t **start, uint32_t *size);
void dwarf_pubnames_reset();
dwarf_pubnames_unit_t *dwarf_pubnames_start_unit(uint32_t info_offset);
void dwarf_pubnames_add_name(dwarf_pubnames_unit_t *unit, uint32_t entry_offset, const char *name);
// Frees the unit; a unit without names leaves nothing in the section.
void dwarf_pubnames_finish_unit(dwarf_pubnames_unit_t *unit, uint32_t info_size);

// The unit's start offset in .debug_aranges.
typedef uint32_t dwarf_aranges_unit_t;
void dwarf_aranges_init();
void dwarf_aranges_finalize(uint8_t **start, uint32_t *size);
void dwarf_aranges_reset();
dwarf_aranges_unit_t *dwarf_aranges_start_unit(uint32_t info_offset);
void dwarf_aranges_add_range(uint32_t start, uint32_t end);
void dwarf_aranges_finish_unit(dwarf_aranges_unit_t *unit);

// The dumps read nothing past the size given and stop at malformed input.
void dwarf_str_dump(const uint8_t *start, uint32_t size);
void dwarf_macinfo_dump(const uint8_t *start, uint32_t size);
void dwarf_pubnames_dump(const uint8_t *start, uint32_t size);
void dwarf_aranges_dump(const uint8_t *start, uint32_t size);
void dwarf_frame_dump(const uint8_t *start, uint32_t size, uint8_t address_size);
