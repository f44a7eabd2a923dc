// The edits of one outlining pass and the rewriting of the objects: one new
// code section per outlined function, a call in place of each occurrence,
// moved relocations and symbols, and stack descriptors on request.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "pa/CodeModel.h"
#include "pa/Elf.h"

namespace pa {

struct ReplacementEdit;

struct InsertionEdit {
    uint32_t index = 0;
    uint32_t file = 0, obj = 0, sec = 0;
    std::vector<uint8_t> body; // the sequence followed by the return
    std::vector<ReplacementEdit *> replacements;
};

struct ReplacementEdit {
    InsertionEdit *insertion = nullptr;
    uint32_t vma = 0;
    uint32_t length = 0;
    uint32_t file = 0, obj = 0, sec = 0, off = 0;
    uint32_t shift = 0;
    std::vector<uint8_t> callBytes;
    std::vector<const Relocation *> relocations;
};

// One occurrence of a chosen sequence.
struct OccurrenceRecord {
    uint32_t pc = 0;
    Address address;
    std::vector<const Relocation *> relocations;
};

class OutlineCollector {
public:
    OutlineCollector(std::span<const uint8_t> returnBytes, std::span<const uint8_t> callBytes);

    // Occurrences in PC order; a second edit at one VMA is refused.
    void AddOutlinedFunction(const uint8_t *body, uint32_t length, const std::vector<OccurrenceRecord> &occurrences);

    const std::vector<std::unique_ptr<InsertionEdit>> &insertions() const { return insertions_; }
    // Every replacement by VMA.
    const std::map<uint32_t, std::unique_ptr<ReplacementEdit>> &edits() const { return edits_; }
    std::span<const uint8_t> callBytes() const { return callBytes_; }

private:
    std::vector<std::unique_ptr<InsertionEdit>> insertions_;
    std::map<uint32_t, std::unique_ptr<ReplacementEdit>> edits_;
    std::vector<uint8_t> returnBytes_;
    std::vector<uint8_t> callBytes_;
};

enum FixupKind : uint32_t {
    kFixupRelocOffset = 0,
    kFixupRelocAddend = 1,
    kFixupSymbolValue = 2,
    kFixupSymbolSize = 3,
};

struct Fixup {
    uint32_t kind = 0;
    int32_t delta = 0;
    const Relocation *reloc = nullptr;
    const FuncSymbol *symbol = nullptr;
    bool active = true;
};

// file -> object -> fixups in table order.
using FixupTable = std::map<uint32_t, std::map<uint32_t, std::vector<Fixup>>>;

struct OutlineWriter {
    uint32_t callRelocType = 0;
    bool rela = true;
    FixupTable fixups;
    // file -> object -> section -> edits in VMA order.
    std::map<uint32_t, std::map<uint32_t, std::map<uint32_t, std::vector<const ReplacementEdit *>>>> replacements;
    // file -> object -> insertions in creation order.
    std::map<uint32_t, std::map<uint32_t, std::vector<const InsertionEdit *>>> insertions;
    std::vector<std::string> paths;
    uint32_t sectionType = 0, sectionFlags = 0, sectionAlign = 0;
    std::map<const InsertionEdit *, std::string> names;
};

// Insertion -> symbol index in one file; creation order for the descriptors.
struct SymbolMap {
    std::map<const InsertionEdit *, uint32_t> index;
    std::vector<const InsertionEdit *> defined;
};

SymbolMap ApplyInsertionEdits(const OutlineWriter &writer, ElfWriter &elf, uint32_t file);
void ApplyReplacementEdit(const OutlineWriter &writer, ElfWriter &elf, const ReplacementEdit &edit, SymbolMap &map);
void ApplyFixups(const OutlineWriter &writer, ElfWriter &elf, uint32_t file);
// Rewrites every file with replacements; returns their paths in file order.
std::vector<std::string> WriteFiles(const OutlineWriter &writer, bool writeDescriptors);

class StackDescriptorBuilder {
public:
    StackDescriptorBuilder();
    void AddDescriptor(uint32_t symbol, const std::string &name);
    void WriteSections(ElfWriter &elf) const;

    const std::vector<uint8_t> &header() const { return header_; }
    const std::vector<uint8_t> &descriptors() const { return descriptors_; }

private:
    struct AddressReloc {
        uint32_t offset;
        uint32_t symbol;
    };
    std::vector<uint8_t> header_;
    std::vector<uint8_t> descriptors_;
    std::vector<AddressReloc> addressRelocs_;
};

} // namespace pa
