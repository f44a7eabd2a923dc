// The code model of one outlining run: the accepted symbols and the
// relocations of every input object, indexed by where they lie, over the
// run's own linear code address space (VMA).
#pragma once
#include <compare>
#include <cstdint>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "pa/Elf.h"

namespace pa {

// A byte of one section of one object of one input file.
struct Address {
    uint32_t file = 0;
    uint32_t obj = 0;
    uint32_t sec = 0;
    uint32_t off = 0;
    auto operator<=>(const Address &) const = default;

    bool sameSection(const Address &o) const { return file == o.file && obj == o.obj && sec == o.sec; }
    Address at(uint32_t offset) const { return {file, obj, sec, offset}; }
};
std::ostream &operator<<(std::ostream &out, const Address &a);

// One entry of one symbol table.
struct SymbolKey {
    uint32_t file = 0;
    uint32_t obj = 0;
    uint32_t symtab = 0;
    uint32_t index = 0;
    auto operator<=>(const SymbolKey &) const = default;
};

struct FuncSymbol {
    SymbolKey key;
    const char *name = nullptr; // in the model's name pool
    uint32_t size = 0;
    uint32_t section = 0;
    uint32_t value = 0; // bit 0 cleared
    uint8_t dataKind = 0;
    bool isFunction = false;
    uint32_t sectionVMA = 0;
    bool ignored = false;
    bool vmaKnown = false;
    bool sizeAdjustable = true;
    bool callsStayInBlocks = false;

    Address address() const { return {key.file, key.obj, section, value}; }
    // Whether a lies in [address, address + size).
    bool covers(const Address &a) const;
};

class Relocation {
public:
    Relocation(uint8_t type, const RelocRef &ref, const Address &location, FuncSymbol *symbol,
               const SymbolKey &symbolKey)
        : type(type), ref(ref), location(location), symbol(symbol), symbolKey(symbolKey)
    {
    }
    virtual ~Relocation() = default;
    virtual bool isRela() const { return false; }
    virtual int32_t addend() const { return 0; }

    uint32_t locationVMA() const { return location.off + sectionVMA; }
    // {symbol file, obj, section, value + addend}; needs a symbol.
    Address target() const;

    uint8_t type;
    RelocRef ref;
    Address location;
    FuncSymbol *symbol;
    SymbolKey symbolKey;
    uint32_t sectionVMA = 0;
    bool vmaKnown = false;
};

class RelaRelocation : public Relocation {
public:
    RelaRelocation(uint8_t type, const RelocRef &ref, const Address &location, FuncSymbol *symbol,
                   const SymbolKey &symbolKey, int32_t addend)
        : Relocation(type, ref, location, symbol, symbolKey), addend_(addend)
    {
    }
    bool isRela() const override { return true; }
    int32_t addend() const override { return addend_; }

private:
    int32_t addend_;
};

// The symbol's section VMA + its value + the addend.
uint32_t TargetVMA(const Relocation &reloc);
std::ostream &operator<<(std::ostream &out, const Relocation &r);

class CodeModel {
public:
    using SymbolIndex = std::multimap<Address, std::unique_ptr<FuncSymbol>>;
    using RelocationIndex = std::multimap<Address, std::unique_ptr<Relocation>>;

    CodeModel();
    CodeModel(const CodeModel &) = delete;
    CodeModel &operator=(const CodeModel &) = delete;

    // Verbose lines and warnings go to out (standard output by default).
    void setVerbose(bool verbose) { verbose_ = verbose; }
    bool verbose() const { return verbose_; }
    void setOutput(std::ostream &out) { out_ = &out; }
    std::ostream &out() const { return *out_; }

    // Names whose functions are never outlined, for the objects added next.
    void setIgnoredFunctions(std::vector<std::string> names) { ignoredFunctions_ = std::move(names); }

    // Returns the new symbol, or null when the entry is not accepted.
    FuncSymbol *addFuncSymbol(const ElfObject &object, const SymbolEntry &entry);
    // Returns the new relocation, or null when the entry is dropped.
    Relocation *addRelocation(const ElfObject &object, const RelocationEntry &entry);
    void assignSectionVMA(const Address &section, uint32_t vma);

    bool sectionHasFunctions(const Address &section) const;
    FuncSymbol *functionContaining(const Address &a) const;
    uint8_t regionKind(const Address &a) const;
    Address nextKindChange(const Address &a) const;
    // Function symbols: the one at or before a, and the first after it.
    FuncSymbol *functionAtOrBefore(const Address &a) const;
    FuncSymbol *functionAfter(const Address &a) const;

    std::vector<Relocation *> relocationsAt(const Address &a) const;
    size_t countRelocationsAt(const Address &a) const { return relocsByLocation_.count(a); }
    std::vector<Relocation *> relocationsIn(const Address &from, const Address &to) const;
    std::vector<Relocation *> referencesTo(const Address &a) const;
    std::vector<FuncSymbol *> symbolsAt(const Address &a) const;
    size_t countSymbolsAt(const Address &a) const { return symbols_.count(a); }
    FuncSymbol *symbolByKey(const SymbolKey &key) const;

    const SymbolIndex &symbols() const { return symbols_; }
    const RelocationIndex &relocations() const { return relocsByLocation_; }

    // The pool's copy of name (added when missing); null gives null.
    const char *internName(const char *name);

private:
    bool isIgnoredFunction(const char *name, const GElf_Sym &sym) const;
    const FuncSymbol *kindReference(const Address &a) const;

    bool verbose_ = false;
    std::ostream *out_;
    std::vector<std::string> ignoredFunctions_;
    SymbolIndex symbols_;
    std::map<Address, FuncSymbol *> functions_;
    std::map<SymbolKey, FuncSymbol *> symbolsByKey_;
    RelocationIndex relocsByLocation_;
    std::multimap<Address, Relocation *> relocsByTarget_;
    std::set<std::string> names_;
};

// The walk of forwardCodeBlock over one code section, and the region it
// found last.
struct CodeRegionWalker {
    CodeRegionWalker(const uint8_t *bytes, uint32_t size, CodeModel &model, const Address &section);

    uint32_t offset = 0;
    const uint8_t *bytes;
    uint32_t size;
    Address section;
    CodeModel *model;
    // The region: start (null once the section is done), length, Address.
    const uint8_t *start = nullptr;
    uint32_t length = 0;
    Address address;
    bool isData = false;
    bool skip = false;
    // The function symbol the region belongs to, when there is one.
    FuncSymbol *function = nullptr;
};

// Moves the walker to the next region of its section; returns its length.
uint32_t forwardCodeBlock(CodeRegionWalker &walker);

} // namespace pa
