// The "elf" row of the format table: ELF32 executable images written from
// the debug model (a section per segment, the symbols, the DWARF sections
// and the map's note psects), identification and a readable dump.
#pragma once
#include <cstdint>
#include <cstdio>

struct elf_extension_t;

bool elf_identify(FILE *in);
// ELF is identified and dumped, never read into the model.
bool elf_read(FILE *in, const char *path);
bool elf_write(FILE *out, const char *path);
bool elf_dump(FILE *in);

// The sub-machine code of the -p items (the OS ABI byte), 0 when none matches.
uint8_t elf_submachine_code();
// Selects the ELF extension for the run and installs its data-access
// operations; false after message 1302.
bool elf_select_machine();
// The extension selected, null before the first selection.
const elf_extension_t *elf_selected_extension();
void elf_reset();

// Rows of 16 bytes of the file at offset, on out.
void elf_hexdump(FILE *in, long offset, uint32_t count, FILE *out);
int cmp_u32(uint32_t a, uint32_t b);

// The note psect's section name (interned) and type.
const char *elf_note_section_name(const char *note, uint32_t *type);
