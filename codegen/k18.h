// The section model of the older K18 compiler's source: sections named by
// its pragmas and the data spaces that -P sub-options map them to, and the
// C names its in-line assembly uses.
#pragma once
#include <cstddef>
#include <cstdint>

#include "sym.h"
#include "vector.h"

struct lex_input_t;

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

// The four current sections at a source position, udata, idata, romdata and
// code; none is the default psect of that kind. Equal sets are one record.
struct k18_secset_t {
    k18_section_t *sec[4];
};

// Parser events.
constexpr int K18_FILESTART = 0;
constexpr int K18_SYMBOL = 1;
constexpr int K18_DEFINED = 2;

// A pragma record whose letter the reader does not handle: 1 when taken
// (the record read to its end), 0 outside the K18 modes and for other
// letters.
int k18SectionPragma(int letter, lex_input_t *in);
void k18ParseEvent(int event, sym_symbol_t *sym);
// The name of a section, or of a space that sections are mapped to.
bool k18IsSection(const char *name);
// The section of a symbol where its kind of section exists and fits it,
// and the kind letter, space, name and mapped space name of that section.
int k18SymSectionKind(sym_symbol_t *sym);
const k18_section_t *k18SymSection(sym_symbol_t *sym);
sym_varspace_t *k18SymSectionSpace(sym_symbol_t *sym);
const char *k18SymSectionName(sym_symbol_t *sym);
const char *k18SymSectionSpaceName(sym_symbol_t *sym);
int k18SectionKindByName(const char *name);
// Bytes of a section's members; the first call fixes the member lists.
uint32_t k18SectionSize(const char *name);
int32_t k18SectionBank(const char *name);
// The order of two objects of the older compiler's sections: by section
// name; within an absolute section by file, name and line, within another
// by name and line; objects outside sections are equal.
int cmpBySection(const sym_symbol_t *a, const sym_symbol_t *b);
// A space of sections made by the device set-up: each mapped section gets it.
void k18SpaceMade(sym_varspace_t *space);
// One object per absolute udata or idata section reserving its memory.
vec_t *k18AbsSections();

// The assembler names of the C names an in-line line uses; the caller
// frees the vector.
vec_t *k18MapAsmNames(const char *line);
// The C name behind an assembler name of in-line text, none when the name
// stands for no symbol.
const char *k18AsmCName(const char *asmName);
// The assembler names mapped so far, first mapping first.
vec_t *k18AsmNames();

// Between the module's files: a new section under its name, the objects and
// functions given a section, and each file's state back to none.
void k18EnterSection(k18_section_t *sec);
void k18NoteSectioned(sym_symbol_t *sym);
vec_t *k18Sectioned();
void k18_sectionsReset();
void k18_asmNamesReset();

// Longest word the keyword lookup folds; a longer one is no keyword.
constexpr size_t K18_KEYWORD_MAX = 775;
// The assembler's token of a keyword or mnemonic in any case, -1 when the
// word is none; value receives the entry's value (an instruction's opcode),
// so token and value tell one instruction from another.
int16_t kwToken(const char *word, uint64_t *value = nullptr);
