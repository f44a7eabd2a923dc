// Name tables of the ELF writer and dumper: (value, text) rows searched in
// order, first match wins, each list ended by a row without text.
#pragma once
#include <cstdint>

struct elf_name_t {
    uint32_t value;
    const char *text;
};

extern const elf_name_t elf_class_names[];
extern const elf_name_t elf_data_names[];
extern const elf_name_t elf_osabi_names[];   // also the table of the -p items
extern const elf_name_t elf_type_names[];
extern const elf_name_t elf_machine_names[];
extern const elf_name_t elf_section_type_names[];
extern const elf_name_t elf_symbol_type_names[];
extern const elf_name_t elf_binding_names[];
extern const elf_name_t elf_phdr_type_names[];
extern const elf_name_t elf_special_index_names[];

struct elf_note_section_t {
    const char *note;         // null ends the table
    const char *section;
    uint32_t type;
};
extern const elf_note_section_t elf_note_sections[];

// The row's text or null.
const char *elf_name_lookup(const elf_name_t *table, uint32_t value);
// The dump's text of a value: "0x%X" when unknown, "%s (0x%X)" at verbosity
// 3 and above. In a static buffer that the next call overwrites.
const char *elf_name_text(const elf_name_t *table, uint32_t value);
