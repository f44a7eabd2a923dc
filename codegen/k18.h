// The section model of the older K18 compiler's source: sections named by
// its pragmas and the data spaces that -P sub-options map them to.
#pragma once
#include <cstddef>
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

// Longest word the keyword lookup folds; a longer one is no keyword.
constexpr size_t K18_KEYWORD_MAX = 775;
// The assembler's token of a keyword or mnemonic in any case, -1 when the
// word is none; value receives the entry's value (an instruction's opcode),
// so token and value tell one instruction from another.
int16_t kwToken(const char *word, uint64_t *value = nullptr);
