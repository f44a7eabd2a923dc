// Read-only access to the 32-bit objects of an input file.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "ElfSupport.h"
#include "pa/Elf.h"

namespace pa {

// Opens an input file and walks the 32-bit ELF objects in it, either the file itself or the
// matching members of an archive, and then their sections, symbols and relocations. ElfFile owns
// the file and the libelf handles and keeps one object current; next() moves on until none is
// left. ElfObject and the iterators only borrow the current handle. On an archive next() ends that
// handle, so whatever was made from it must be dropped first.
FileHandle::FileHandle(const std::string &path, int flags) : path_(path)
{
    // The mode 0644 matters only when the flags ask for the file to be created.
    fd_ = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
    if (fd_ < 0)
        throw std::system_error(errno, std::system_category(), path);
}

FileHandle::~FileHandle()
{
    if (fd_ >= 0)
        ::close(fd_);
}

// Takes over elf and ends the descriptor held before; a null elf just empties the handle.
void ElfHandle::reset(Elf *elf)
{
    if (elf_)
        elf_end(elf_);
    elf_ = elf;
}

namespace {
// Archive members that are no ELF objects at all (the symbol index, the
// long-name table, anything else) are passed over like 64-bit ones.
bool is32BitElf(Elf *elf)
{
    if (elf_kind(elf) != ELF_K_ELF)
        return false;
    const char *ident = elf_getident(elf, nullptr);
    if (!ident)
        PA_ELF_THROW("elf_getident");
    return ident[EI_CLASS] == ELFCLASS32;
}

// libelf takes an object whose section headers lie past its end for one
// without sections: a cut-short object must not pass for an empty one.
void checkWhole(Elf *elf, const char *name)
{
    const Elf32_Ehdr *header = elf32_getehdr(elf);
    if (!header)
        PA_ELF_THROW_IN("checkWhole", "elf32_getehdr");
    size_t count;
    if (elf_getshdrnum(elf, &count) != 0)
        PA_ELF_THROW_IN("checkWhole", "elf_getshdrnum");
    // An e_shoff of 0 says that the object has no section headers by its own account, so a count
    // of 0 is accepted there.
    if (header->e_shoff != 0 && count == 0)
        PA_THROW_IN("checkWhole", std::string(name) + ": section headers beyond the end of the object");
}

// Where a string at offset of a buffer is terminated inside it.
const char *terminatedString(const Elf_Data *data, size_t offset)
{
    // Checking the offset first keeps the length below from wrapping: with 10 bytes and offset 7,
    // memchr looks at the last 3.
    if (!data->d_buf || offset >= data->d_size)
        return nullptr;
    const char *s = static_cast<const char *>(data->d_buf) + offset;
    return memchr(s, 0, data->d_size - offset) ? s : nullptr;
}
} // namespace

ElfFile::ElfFile(const std::string &path, int flags, uint32_t fileNumber)
    : fh_(path, flags), fileNumber_(fileNumber)
{
    initLibelf("ElfFile");
    top_.reset(elf_begin(fh_.fd(), ELF_C_READ, nullptr));
    if (!top_.get())
        PA_ELF_THROW("elf_begin");
    switch (elf_kind(top_.get())) {
    case ELF_K_NONE:
        PA_ELF_THROW("Not an ELF file");
    case ELF_K_ELF:
        current_ = top_.get();
        // A single 64-bit file raises no error: it leaves hasCurrent_ false, as an archive without
        // 32-bit members does.
        hasCurrent_ = is32BitElf(current_);
        if (hasCurrent_) {
            checkWhole(current_, path.c_str());
            currentName_ = path;
        }
        break;
    default:
        isArchive_ = true;
        nextMember();
        break;
    }
}

// Opens members one after another until one is a 32-bit object, which FillObject makes current.
// The flag is dropped first, so the end of the archive and an exception both leave no object
// current.
void ElfFile::nextMember()
{
    hasCurrent_ = false;
    current_ = nullptr;
    for (;;) {
        Elf *member = elf_begin(fh_.fd(), ELF_C_READ, top_.get());
        if (!member) {
            // End of the archive, or a member header or body libelf could
            // not read: only the first may pass silently.
            elf_errno();
            struct stat st;
            if (fstat(fh_.fd(), &st) != 0 || uint64_t(st.st_size) > membersEnd_)
                PA_THROW_IN("nextMember", fh_.path() + ": archive member cut short or unreadable at offset " +
                                              std::to_string(membersEnd_));
            return;
        }
        member_.reset(member);
        if (const Elf_Arhdr *header = elf_getarhdr(member)) {
            const int64_t base = elf_getbase(member);
            // Archive members start at even offsets, so the end is rounded up: base 68 with 101
            // bytes gives 170, with 100 bytes 168. A file lacking the last pad byte is then
            // shorter than membersEnd_ and passes the size check above.
            if (base >= 0)
                membersEnd_ = (uint64_t(base) + header->ar_size + 1) & ~uint64_t(1);
        }
        if (is32BitElf(member)) {
            FillObject(member);
            return;
        }
        // elf_next needs the member still open to move the archive past it, so the member is ended
        // only afterwards.
        elf_next(member);
        member_.reset();
    }
}

// Sets hasCurrent_ last, so a member that fails one of the checks never becomes current.
void ElfFile::FillObject(Elf *member)
{
    Elf_Arhdr *header = elf_getarhdr(member);
    if (!header)
        PA_ELF_THROW("elf_getarhdr");
    int64_t base = elf_getbase(member);
    if (base < 0)
        throw std::out_of_range("elf_getbase offset was negative");
    checkWhole(member, header->ar_name ? header->ar_name : "");
    current_ = member;
    currentName_ = header->ar_name ? header->ar_name : "";
    memberOffset_ = static_cast<uint32_t>(base);
    memberSize_ = static_cast<uint32_t>(header->ar_size);
    hasCurrent_ = true;
}

uint32_t ElfFile::currentObjectOffset() const
{
    if (!isArchive_)
        PA_ELF_THROW("Not an archive file");
    return memberOffset_;
}

uint32_t ElfFile::currentObjectSize() const
{
    if (!isArchive_)
        PA_ELF_THROW("Not an archive file");
    return memberSize_;
}

// A plain file holds one object, so moving on only drops the flag. In an archive the current
// member is stepped over and ended before the search resumes.
void ElfFile::next()
{
    if (!hasCurrent_)
        return;
    if (!isArchive_) {
        hasCurrent_ = false;
        return;
    }
    elf_next(member_.get());
    member_.reset();
    nextMember();
}

const char *GetSectionNameInternal(Elf *elf, uint32_t nameOffset)
{
    size_t strndx;
    if (elf_getshdrstrndx(elf, &strndx) != 0)
        PA_ELF_THROW("elf_getshdrstrndx");
    Elf_Scn *scn = getScn(elf, strndx, __func__);
    Elf_Data *data = firstData(scn, __func__);
    size_t offset = nameOffset;
    // Names added by ElfWriter::AppendData sit in further buffers, while sh_name counts through
    // all of them. With a first buffer of 100 bytes, offset 105 becomes offset 5 of the second. An
    // offset past the last buffer gives null.
    while (offset >= data->d_size) {
        offset -= data->d_size;
        data = elf_getdata(scn, data);
        if (!data)
            return nullptr;
    }
    return terminatedString(data, offset);
}

ElfObject::ElfObject(const ElfFile &file, uint32_t objectNumber)
    : file_(&file), elf_(file.currentObject()), objectNumber_(objectNumber),
      name_(file.currentName() ? file.currentName() : "")
{
}

size_t ElfObject::NumSections() const
{
    size_t count;
    if (elf_getshdrnum(elf_, &count) != 0)
        PA_ELF_THROW("elf_getshdrnum");
    return count;
}

// The section points back at this object and must not outlive it. An index out of range throws.
ElfSection ElfObject::GetSection(uint32_t index) const
{
    Elf_Scn *scn = getScn(elf_, index, __func__);
    return ElfSection{index, this, scn, getShdr(scn, __func__)};
}

std::span<const uint8_t> ElfObject::GetData(const ElfSection &section) const
{
    Elf_Data *data = firstData(section.scn, __func__);
    // SHT_NOBITS sections have a size but no bytes.
    if (!data->d_buf)
        return {};
    return {static_cast<const uint8_t *>(data->d_buf), data->d_size};
}

const char *ElfObject::GetSectionName(const ElfSection &section) const
{
    return GetSectionNameInternal(elf_, section.shdr->sh_name);
}

const char *ElfObject::GetSymbolName(uint32_t stringSection, uint32_t nameOffset) const
{
    Elf_Scn *scn = getScn(elf_, stringSection, __func__);
    return terminatedString(firstData(scn, __func__), nameOffset);
}

SectionIterator::SectionIterator(const ElfObject &object, uint32_t start)
    : object_(&object), index_(start), count_(static_cast<uint32_t>(object.NumSections()))
{
    // Section 0 is the reserved null entry, so a start of 0 is free to stand for the end position.
    if (start == 0)
        index_ = count_;
    load();
}

void SectionIterator::load()
{
    section_ = atEnd() ? ElfSection{} : object_->GetSection(index_);
}

SectionIterator &SectionIterator::operator++()
{
    if (!atEnd()) {
        ++index_;
        load();
    }
    return *this;
}

// Uses the first symbol table and ignores later ones. Without one the table fields keep their
// initial values and load() leaves an empty entry.
SymbolIterator::SymbolIterator(const ElfObject &object)
{
    Elf_Scn *scn = nullptr;
    while ((scn = elf_nextscn(object.elf(), scn)) != nullptr) {
        Elf32_Shdr *shdr = getShdr(scn, __func__);
        if (shdr->sh_type != SHT_SYMTAB)
            continue;
        // A symbol table whose bytes cannot be had is an error, not a table
        // of empty entries.
        data_ = firstData(scn, __func__);
        shdr_ = shdr;
        symtabIndex_ = static_cast<uint32_t>(elf_ndxscn(scn));
        // With sh_entsize 0 the 16 bytes of Elf32_Sym count: a table of 64 bytes has 4 symbols.
        count_ = shdr->sh_size / entrySize(*shdr, sizeof(Elf32_Sym));
        break;
    }
    load();
}

void SymbolIterator::load()
{
    entry_ = SymbolEntry{};
    if (atEnd())
        return;
    // An unreadable symbol becomes a zeroed one, whereas GetCurrentRelocation throws for an
    // unreadable relocation.
    if (!gelf_getsym(data_, static_cast<int>(index_), &entry_.sym))
        entry_.sym = GElf_Sym{};
    entry_.symtab = shdr_;
    entry_.index = index_;
    entry_.symtabIndex = symtabIndex_;
}

SymbolIterator &SymbolIterator::operator++()
{
    if (!atEnd()) {
        ++index_;
        load();
    }
    return *this;
}

RelocationIterator::RelocationIterator(const ElfObject &object) : object_(&object)
{
    GetNextRelocationSection();
}

// Searches from the section after section_, so the same loop serves the first call and every later
// one. When the sections run out, section_ goes back to 0 and the entry is cleared.
void RelocationIterator::GetNextRelocationSection()
{
    for (uint32_t index = section_ + 1;; ++index) {
        Elf_Scn *scn = elf_getscn(object_->elf(), index);
        if (!scn) {
            // Running past the last section is the normal end here; reading the error clears it,
            // so that a later failure is not reported with it.
            elf_errno();
            section_ = 0;
            entry_ = RelocationEntry{};
            return;
        }
        Elf32_Shdr *shdr = getShdr(scn, __func__);
        // The type is tested first because sh_info is sure to name a target section only for
        // relocation sections.
        if ((shdr->sh_type != SHT_REL && shdr->sh_type != SHT_RELA) || !targetsRelevantSection(shdr))
            continue;
        Elf_Data *data = firstData(scn, __func__);
        // An Elf32_Rel takes 8 bytes and an Elf32_Rela 12, so 36 bytes of SHT_RELA hold 3 entries.
        uint32_t count = shdr->sh_size / entrySize(*shdr, shdr->sh_type == SHT_REL ? 8 : 12);
        // An empty relocation section is valid (deleting relocations can
        // leave one); it has nothing to visit.
        if (count == 0)
            continue;
        section_ = index;
        shdr_ = shdr;
        data_ = data;
        count_ = count;
        index_ = 0;
        GetCurrentRelocation();
        return;
    }
}

bool RelocationIterator::targetsRelevantSection(const Elf32_Shdr *shdr) const
{
    Elf32_Shdr *target = getShdr(getScn(object_->elf(), shdr->sh_info, __func__), __func__);
    if (target->sh_flags & SHF_ALLOC)
        return true;
    const char *name = GetSectionNameInternal(object_->elf(), target->sh_name);
    return name && strcmp(name, ".stack.descriptors") == 0;
}

void RelocationIterator::GetCurrentRelocation()
{
    RelocationEntry e;
    e.kind = shdr_->sh_type;
    e.targetSection = shdr_->sh_info;
    e.index = index_;
    e.section = section_;
    e.symtab = shdr_->sh_link;
    GElf_Xword info;
    // A REL record has no addend field, so e.addend stays as constructed.
    if (e.kind == SHT_REL) {
        GElf_Rel rel;
        if (!gelf_getrel(data_, static_cast<int>(index_), &rel))
            PA_ELF_THROW("gelf_getrel");
        e.offset = static_cast<uint32_t>(rel.r_offset);
        info = rel.r_info;
    } else {
        GElf_Rela rela;
        if (!gelf_getrela(data_, static_cast<int>(index_), &rela))
            PA_ELF_THROW("gelf_getrela");
        e.offset = static_cast<uint32_t>(rela.r_offset);
        e.addend = static_cast<int32_t>(rela.r_addend);
        info = rela.r_info;
    }
    // The gelf calls widen r_info to the 64-bit layout, symbol above and type below bit 32, even
    // for 32-bit files; the ELF32_R_ macros would split it wrongly.
    e.type = static_cast<uint32_t>(GELF_R_TYPE(info));
    e.symbol = static_cast<uint32_t>(GELF_R_SYM(info));
    entry_ = e;
}

RelocationIterator &RelocationIterator::operator++()
{
    if (atEnd())
        return *this;
    if (++index_ < count_)
        GetCurrentRelocation();
    else
        GetNextRelocationSection();
    return *this;
}

} // namespace pa
