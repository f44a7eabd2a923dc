// What the ELF writer and dumper ask of the DWARF output: the sections to
// store, in order, and the dump of the DWARF sections of an ELF file.
#pragma once
#include <cstdint>
#include <cstdio>
#include <vector>

struct dwarf_out_section_t {
    const char *name;
    const uint8_t *data;      // owned by the DWARF encoders until the next write
    uint32_t size;
};

// Always 0; appends the sections (none while no encoder is built).
int dwarf_write(std::vector<dwarf_out_section_t> *sections);

struct dwarf_dump_context_t {
    FILE *in;
    uint32_t shnum;
    const uint8_t *shdrs;     // raw section headers, shnum entries of shentsize bytes
    uint32_t shentsize;
    const char *shstrtab;
    uint32_t shstrtab_size;
};
// Dumps the DWARF sections found by name (none yet).
void dwarf_dump(const dwarf_dump_context_t *ctx);
