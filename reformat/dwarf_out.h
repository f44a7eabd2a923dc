// The DWARF output driver: the address size, the order in which the
// section encoders run and the sections handed to the ELF writer, and the
// dump of the DWARF sections of an ELF file.
#pragma once
#include <cstdint>
#include <cstdio>
#include <vector>

struct dwarf_out_section_t {
    const char *name;
    const uint8_t *data;      // owned by the DWARF encoders until the next write
    uint32_t size;
};

enum dwarf_section_id_t : int {
    DWARF_SEC_STR = 0,
    DWARF_SEC_ABBREV,
    DWARF_SEC_INFO,
    DWARF_SEC_LINE,
    DWARF_SEC_FRAME,
    DWARF_SEC_PUBNAMES,
    DWARF_SEC_PUBTYPES,
    DWARF_SEC_ARANGES,
    DWARF_SEC_MACINFO,
    DWARF_SEC_LOC,
    DWARF_SEC_RANGES,
    DWARF_SEC_COUNT
};

struct dwarf_secinfo_t {
    const char *name;
    uint32_t size;
    uint32_t offset;          // file offset of the data (dump only)
    uint8_t *data;            // null until loaded or finished
};

// The address size the output uses: 3 becomes 4, 5 to 7 become 8; 0 and
// above 8 end the run with message 632. Only asked while SDB input exists.
uint8_t dwarf_output_address_size();

// Always 0; appends the sections to store, in order. Nothing without SDB input.
int dwarf_write(std::vector<dwarf_out_section_t> *sections);
// Frees what the last write or dump kept.
void dwarf_out_reset();

struct dwarf_dump_context_t {
    FILE *in;
    uint32_t shnum;
    const uint8_t *shdrs;     // raw section headers, shnum entries of shentsize bytes
    uint32_t shentsize;
    const char *shstrtab;
    uint32_t shstrtab_size;
};
// False when a section could not be dumped to its end.
bool dwarf_dump(const dwarf_dump_context_t *ctx);
