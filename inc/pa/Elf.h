// Reading and writing of 32-bit ELF relocatable objects, alone or as
// members of ar archives, over libelf. Every libelf failure is raised as
// pa::ElfErrorExn naming the call.
#pragma once
#include <fcntl.h>
#include <gelf.h>
#include <libelf.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace pa {

// An open file descriptor; a failed open raises std::system_error with errno.
class FileHandle {
public:
    FileHandle(const std::string &path, int flags);
    ~FileHandle();
    FileHandle(const FileHandle &) = delete;
    FileHandle &operator=(const FileHandle &) = delete;

    int fd() const { return fd_; }
    const std::string &path() const { return path_; }

private:
    int fd_ = -1;
    std::string path_;
};

// Ends a libelf handle when it goes.
class ElfHandle {
public:
    ElfHandle() = default;
    explicit ElfHandle(Elf *elf) : elf_(elf) {}
    ~ElfHandle() { reset(); }
    ElfHandle(const ElfHandle &) = delete;
    ElfHandle &operator=(const ElfHandle &) = delete;

    Elf *get() const { return elf_; }
    void reset(Elf *elf = nullptr);

private:
    Elf *elf_ = nullptr;
};

// The 32-bit objects of one input file: the file itself, or the members of
// an archive; other objects are passed over.
class ElfFile {
public:
    ElfFile(const std::string &path, int flags = O_RDONLY, uint32_t fileNumber = 1);

    const std::string &path() const { return fh_.path(); }
    uint32_t fileNumber() const { return fileNumber_; }
    bool isArchive() const { return isArchive_; }

    // The current object; its name is null once the objects are exhausted.
    Elf *currentObject() const { return hasCurrent_ ? current_ : nullptr; }
    const char *currentName() const { return hasCurrent_ ? currentName_.c_str() : nullptr; }
    // Where the current archive member lies in the file.
    uint32_t currentObjectOffset() const;
    uint32_t currentObjectSize() const;

    // Moves to the next 32-bit object.
    void next();

private:
    void nextMember();
    void FillObject(Elf *member);

    FileHandle fh_;
    uint32_t fileNumber_;
    ElfHandle top_;
    ElfHandle member_;
    Elf *current_ = nullptr;
    bool isArchive_ = false;
    bool hasCurrent_ = false;
    std::string currentName_;
    uint32_t memberOffset_ = 0;
    uint32_t memberSize_ = 0;
    // End of the archive's members read so far: the archive must end there.
    uint64_t membersEnd_ = 8; // behind the archive magic
};

class ElfObject;

struct ElfSection {
    uint32_t index = 0;
    const ElfObject *object = nullptr;
    Elf_Scn *scn = nullptr;
    Elf32_Shdr *shdr = nullptr;
};

// The name at nameOffset in the section-header string table, walking its
// data buffers; null when the offset lies beyond them or the name is not
// terminated inside its buffer.
const char *GetSectionNameInternal(Elf *elf, uint32_t nameOffset);

// One object of an ElfFile, taken when the file stands at it.
class ElfObject {
public:
    ElfObject(const ElfFile &file, uint32_t objectNumber);

    const ElfFile &file() const { return *file_; }
    Elf *elf() const { return elf_; }
    uint32_t fileNumber() const { return file_->fileNumber(); }
    uint32_t objectNumber() const { return objectNumber_; }
    const std::string &name() const { return name_; }

    size_t NumSections() const;
    ElfSection GetSection(uint32_t index) const;
    // Bytes of the section's first data buffer.
    std::span<const uint8_t> GetData(const ElfSection &section) const;
    const char *GetSectionName(const ElfSection &section) const;
    // The string at nameOffset in the first data buffer of the string
    // section; null when it lies outside or is not terminated there.
    const char *GetSymbolName(uint32_t stringSection, uint32_t nameOffset) const;

private:
    const ElfFile *file_;
    Elf *elf_;
    uint32_t objectNumber_;
    std::string name_;
};

// Sections from a start index to the last.
class SectionIterator {
public:
    SectionIterator(const ElfObject &object, uint32_t start);

    bool atEnd() const { return index_ >= count_; }
    const ElfSection &operator*() const { return section_; }
    const ElfSection *operator->() const { return &section_; }
    SectionIterator &operator++();
    bool operator==(std::default_sentinel_t) const { return atEnd(); }
    SectionIterator begin() const { return *this; }
    std::default_sentinel_t end() const { return {}; }

private:
    void load();

    const ElfObject *object_;
    uint32_t index_;
    uint32_t count_;
    ElfSection section_;
};

struct SymbolEntry {
    GElf_Sym sym{};
    Elf32_Shdr *symtab = nullptr;
    uint32_t index = 0;
    uint32_t symtabIndex = 0;
};

// Entries of the first symbol table, in index order.
class SymbolIterator {
public:
    explicit SymbolIterator(const ElfObject &object);

    bool atEnd() const { return index_ >= count_; }
    const SymbolEntry &operator*() const { return entry_; }
    const SymbolEntry *operator->() const { return &entry_; }
    SymbolIterator &operator++();
    bool operator==(std::default_sentinel_t) const { return atEnd(); }
    SymbolIterator begin() const { return *this; }
    std::default_sentinel_t end() const { return {}; }

private:
    void load();

    Elf_Data *data_ = nullptr;
    Elf32_Shdr *shdr_ = nullptr;
    uint32_t symtabIndex_ = 0;
    uint32_t index_ = 0;
    uint32_t count_ = 0;
    SymbolEntry entry_;
};

struct RelocationEntry {
    uint32_t kind = 0;          // SHT_REL or SHT_RELA
    uint32_t targetSection = 0; // sh_info
    uint32_t index = 0;
    uint32_t offset = 0;
    uint32_t type = 0;
    uint32_t symbol = 0;
    int32_t addend = 0;
    uint32_t section = 0; // the relocation section
    uint32_t symtab = 0;  // sh_link
    bool operator==(const RelocationEntry &) const = default;
};

// Entries of the relocation sections whose target is allocated or is
// ".stack.descriptors", in section order.
class RelocationIterator {
public:
    explicit RelocationIterator(const ElfObject &object);

    bool atEnd() const { return section_ == 0; }
    const RelocationEntry &operator*() const { return entry_; }
    const RelocationEntry *operator->() const { return &entry_; }
    RelocationIterator &operator++();
    bool operator==(std::default_sentinel_t) const { return atEnd(); }
    RelocationIterator begin() const { return *this; }
    std::default_sentinel_t end() const { return {}; }

private:
    void GetNextRelocationSection();
    bool targetsRelevantSection(const Elf32_Shdr *shdr) const;
    void GetCurrentRelocation();

    const ElfObject *object_;
    uint32_t section_ = 0;
    Elf32_Shdr *shdr_ = nullptr;
    Elf_Data *data_ = nullptr;
    uint32_t count_ = 0;
    uint32_t index_ = 0;
    RelocationEntry entry_;
};

// One relocation entry, addressed like a code address.
struct RelocRef {
    uint32_t file = 0;
    uint32_t obj = 0;
    uint32_t sec = 0;
    uint32_t entry = 0;
};

struct RelocTarget {
    uint32_t section = 0;
    uint32_t offset = 0;
};

// Rewrites one object. Nothing reaches the file before Save. The writer
// keeps its own copy of every buffer and name it hands to libelf, so callers
// need not keep theirs alive.
class ElfWriter {
public:
    explicit ElfWriter(const std::string &path, int flags = O_RDWR);
    ElfWriter(const ElfWriter &) = delete;
    ElfWriter &operator=(const ElfWriter &) = delete;

    Elf *elf() const { return elf_.get(); }

    // The first section from index 1 on for which pred holds; null when none.
    std::pair<Elf32_Shdr *, uint32_t> FindFirstSection(const std::function<bool(const Elf32_Shdr &)> &pred);
    bool SectionMatch(const Elf32_Shdr &shdr, const char *name, uint32_t type, uint32_t flags) const;
    const char *SectionName(const Elf32_Shdr &shdr) const;

    // Appends a data buffer; returns its offset within the section.
    uint32_t AppendData(uint32_t section, const void *buffer, uint32_t size);
    void InitData(uint32_t section, const void *buffer, uint32_t size, uint32_t alignment, Elf_Type type);
    // Replaces oldLength bytes at offset by the newLength bytes of
    // replacement, moving the rest of the section down.
    void ReplaceData(uint32_t section, uint32_t offset, uint32_t oldLength, const void *replacement,
                     uint32_t newLength);

    uint32_t CreateSection(const char *name, uint32_t type, uint32_t flags, uint32_t size, uint32_t entsize,
                           uint32_t alignment, uint32_t info, uint32_t link, const void *buffer, Elf_Type dataType);
    uint32_t FindOrCreateSection(const char *name, uint32_t type, uint32_t flags, uint32_t size, uint32_t entsize,
                                 uint32_t alignment, uint32_t info, uint32_t link, const void *buffer,
                                 Elf_Type dataType);
    // (offset of the new bytes, section index).
    std::pair<uint32_t, uint32_t> AppendToSection(const char *name, uint32_t type, uint32_t flags, uint32_t size,
                                                  uint32_t entsize, uint32_t alignment, uint32_t info,
                                                  uint32_t link, const void *buffer, Elf_Type dataType);

    uint32_t CreateSymbol(const char *name, uint32_t section, uint32_t value, uint32_t size, uint8_t info,
                          uint8_t other);
    uint32_t CreateSectionSymbol(uint32_t section);
    void UpdateSymbol(uint32_t symbol, const std::function<void(GElf_Sym &)> &change);
    void SetSymbolSize(uint32_t symbol, uint32_t size);
    void SetSymbolValue(uint32_t symbol, uint32_t value);

    // Adds a relocation; the relocation section is created when missing.
    // Returns (relocation section, entry index).
    std::pair<uint32_t, uint32_t> CreateRelocInternal(uint32_t type, RelocTarget target, uint32_t symbol);
    std::pair<uint32_t, uint32_t> CreateRelocInternal(uint32_t type, RelocTarget target, uint32_t symbol,
                                                      int32_t addend);
    void SetRelocOffset(const RelocRef &ref, uint32_t offset);
    void SetRelocType(const RelocRef &ref, uint32_t type);
    void SetRelocAddend(const RelocRef &ref, int32_t addend);
    void DeleteReloc(const RelocRef &ref);

    void Save();

private:
    void *keep(const void *buffer, uint32_t size, const char *function);
    std::pair<Elf32_Shdr *, uint32_t> symtab(const char *function);
    std::pair<uint32_t, uint32_t> addReloc(uint32_t kind, uint32_t target, const void *record, uint32_t size);
    void SetRelocOffsetInternal(const RelocRef &ref, uint32_t offset);
    void SetRelocTypeInternal(const RelocRef &ref, uint32_t type);

    FileHandle fh_;
    // Stable storage for what libelf points at; it outlives the handle.
    std::deque<std::vector<uint8_t>> buffers_;
    ElfHandle elf_;
};

} // namespace pa
