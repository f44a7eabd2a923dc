// The section model of the older K18 compiler's source: sections named by
// its pragmas and the data spaces that -P sub-options map them to.
#pragma once
#include <cstdint>

#include "sym.h"
#include "vector.h"

struct k18_section_t {
    uint32_t kind;                 // 'u', 'i', 'r' or 'c'
    const char *name;
    uint8_t access;
    uint8_t overlay;
    uint8_t absolute;
    uint32_t address;
    sym_varspace_t *sec_varspace;
    vec_t *members;
};

// The maps, the section table and the two lists, each when missing.
void k18Init();
// Back to no tables, for tests.
void k18_reset();
void k18MapSectionSpace(const char *section, const char *space);
bool k18IsMappedSpace(const char *space);
vec_t *k18SpaceSections(const char *space);
// The space name a section name is mapped to, or none.
const char *k18SectionSpaceName(const char *section);
k18_section_t *k18FindSection(const char *name);
void k18AddSpace(sym_varspace_t *space);
void k18AllSpaces(vec_t *into);
