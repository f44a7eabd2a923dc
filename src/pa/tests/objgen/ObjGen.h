// Test-object generator: builds QEL ELF relocatable objects and ar archives
// of them with libelf from a short text description.
//
// Description, one directive a line ('#' starts a comment):
//   archive                    write an ar archive even for one object
//   object NAME [class64] [machine N] [nosymtab]
//                              start an object (the first one is implied,
//                              named "a.o"); class64 makes a 64-bit one;
//                              nosymtab leaves out ".symtab" and ".strtab"
//   section NAME [code|data|debug|progbits|bss] [rel] [align N] [flags N]
//              [type N] [size N]
//                              select (creating on first use) a section;
//                              code = PROGBITS+ALLOC+EXECINSTR, align 2;
//                              data = PROGBITS+ALLOC+WRITE; debug and
//                              progbits = PROGBITS without flags; bss =
//                              NOBITS+ALLOC+WRITE of the given size;
//                              rel = its relocations go to ".rel" + NAME
//                              instead of ".rela" + NAME
//   insn ROW [OPERAND...]      an instruction: ROW is a table row name in
//                              double quotes (blanks compared loosely), a
//                              bare name without operands (NOP, RET), or
//                              @N for row N; operands are the raw field
//                              values in the row's operand-mask order;
//                              negative values are two's complement
//   word N...  /  byte N...    raw 16-bit little-endian words / bytes
//   func NAME [local] [other N] [size N]
//                              STT_FUNC symbol at the current offset; its
//                              size runs to the matching 'end' unless given
//   end                        close the innermost open func
//   label NAME [local] [other N]
//                              STT_NOTYPE symbol at the current offset
//   extern NAME                undefined global STT_NOTYPE symbol
//   symbol NAME SECTION|UND VALUE SIZE INFO OTHER
//                              any symbol, every field given
//   reloc TYPE SYMBOL [ADDEND] [at OFFSET]
//                              relocation in the current section at the
//                              current offset (or OFFSET); TYPE is an
//                              R_QEL_ name or a number; SYMBOL a symbol of
//                              the object or a section name (its section
//                              symbol)
//   descriptor NAME            a stack descriptor of function NAME with its
//                              R_QEL_32 relocation
//
// Layout of a built object: section 0, the described sections in order of
// first use, their relocation sections in the same order, ".symtab",
// ".strtab", ".shstrtab". Symbols: 0, one local section symbol per described
// section, the local symbols, then the global ones, each in order of
// appearance.
#pragma once
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pa/QELInstruction.h"

namespace qelgen {

struct SectionDesc {
    std::string name;
    uint32_t type = 0;
    uint32_t flags = 0;
    uint32_t align = 1;
    uint32_t nobitsSize = 0;
    bool rel = false;
    std::vector<uint8_t> bytes;
};

struct SymbolDesc {
    std::string name;
    std::string section; // empty: undefined
    uint32_t value = 0;
    uint32_t size = 0;
    uint8_t info = 0;
    uint8_t other = 0;
};

struct RelocDesc {
    std::string section;
    uint32_t offset = 0;
    uint32_t type = 0;
    std::string symbol;
    int32_t addend = 0;
};

struct ObjectDesc {
    std::string name = "a.o";
    int elfClass = 1; // ELFCLASS32
    uint16_t machine;
    bool symtab = true;
    std::vector<SectionDesc> sections;
    std::vector<SymbolDesc> symbols;
    std::vector<RelocDesc> relocs;

    ObjectDesc();
    // Index of a described section in the built object.
    uint32_t sectionIndex(std::string_view name) const;
    // Index of the relocation section of a described section (0 if none).
    uint32_t relocSectionIndex(std::string_view name) const;
    // Index of a symbol (or a section's symbol) in the built symbol table.
    uint32_t symbolIndex(std::string_view name) const;
};

struct Description {
    bool archive = false;
    std::vector<ObjectDesc> objects;
};

// Parse errors name the line: "line N: ...".
struct DescriptionError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

Description parse(std::string_view text);

// Encoding: the row's match with each operand value spread over its mask.
uint32_t encodeCode(const pa::QELOpcode &row, std::span<const uint32_t> operands);
// The code as little-endian words (two for a 32-bit row, first word first).
std::vector<uint8_t> encodeBytes(const pa::QELOpcode &row, std::span<const uint32_t> operands);
// The first row of that name (blanks compared loosely); null when none.
const pa::QELOpcode *findRow(std::string_view name);
// A relocation type by name; -1 when unknown.
int relocTypeByName(std::string_view name);

std::vector<uint8_t> buildObject(const ObjectDesc &object);
struct ArchiveMember {
    std::string name;
    std::vector<uint8_t> bytes;
    std::vector<std::string> symbols; // listed in the archive's symbol index
};
// A GNU-style archive: the symbol index "/" when any member lists symbols,
// the long-name table "//" when a name needs it, then the members.
std::vector<uint8_t> buildArchive(const std::vector<ArchiveMember> &members);
// An archive when the description asks for one or holds several objects.
std::vector<uint8_t> build(const Description &description);
std::vector<uint8_t> build(std::string_view text);

void writeFile(const std::string &path, std::span<const uint8_t> bytes);
std::vector<uint8_t> readFile(const std::string &path);

} // namespace qelgen
