// Read-write access to one 32-bit object.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "ElfSupport.h"
#include "pa/Elf.h"

namespace pa {

// Edits one ELF object through libelf: it adds sections, symbols and relocations, changes or
// deletes entries, and writes the result back to the same file. Changes gather in libelf's data
// buffers and reach the file only through Save(), which must come last. New bytes are copied into
// buffers_, because libelf keeps just a pointer to them. Most additions end in AppendData, whose
// byte offset becomes a name offset or, divided by the record size, an entry index. The flags must
// open the file for both reading and writing.
ElfWriter::ElfWriter(const std::string &path, int flags) : fh_(path, flags)
{
    initLibelf("ElfWriter");
    elf_.reset(elf_begin(fh_.fd(), ELF_C_RDWR, nullptr));
    if (!elf_.get())
        PA_ELF_THROW("elf_begin");
    // Archives are taken apart before they are written to.
    if (elf_kind(elf_.get()) != ELF_K_ELF)
        PA_ELF_THROW("Not an ELF file");
    // libelf reads the section headers on first use, counting the sections
    // made by then; read them before any is made.
    for (Elf_Scn *scn = nullptr; (scn = elf_nextscn(elf_.get(), scn)) != nullptr;)
        getShdr(scn, __func__);
}

// Copies the caller's bytes into buffers_ and returns the copy, so the caller may free its own at
// once. The copy has to live until Save() has written it. A size of 0 needs no buffer and gives
// null; a null buffer with any other size throws.
void *ElfWriter::keep(const void *buffer, uint32_t size, const char *function)
{
    if (size == 0)
        return nullptr;
    if (!buffer)
        PA_THROW_IN(function, "No data given for " + std::to_string(size) + " bytes");
    const uint8_t *bytes = static_cast<const uint8_t *>(buffer);
    return buffers_.emplace_back(bytes, bytes + size).data();
}

// elf_nextscn starts at section 1, so the index 0 returned with a null header cannot be mistaken
// for a match.
std::pair<Elf32_Shdr *, uint32_t> ElfWriter::FindFirstSection(const std::function<bool(const Elf32_Shdr &)> &pred)
{
    Elf_Scn *scn = nullptr;
    while ((scn = elf_nextscn(elf_.get(), scn)) != nullptr) {
        Elf32_Shdr *shdr = getShdr(scn, __func__);
        if (pred(*shdr))
            return {shdr, static_cast<uint32_t>(elf_ndxscn(scn))};
    }
    return {nullptr, 0};
}

const char *ElfWriter::SectionName(const Elf32_Shdr &shdr) const
{
    return GetSectionNameInternal(elf_.get(), shdr.sh_name);
}

// The flags must be equal, not just contain the wanted ones: a writable .data is no match for a
// request with SHF_ALLOC alone. A section whose name cannot be read does not match.
bool ElfWriter::SectionMatch(const Elf32_Shdr &shdr, const char *name, uint32_t type, uint32_t flags) const
{
    if (shdr.sh_type != type || shdr.sh_flags != flags)
        return false;
    const char *have = SectionName(shdr);
    return have && strcmp(have, name) == 0;
}

// Adds the bytes as a further buffer and leaves the existing ones untouched. The result is where
// the new bytes start, the sum of the sizes before them: after buffers of 100 and 12 bytes it is
// 112.
uint32_t ElfWriter::AppendData(uint32_t section, const void *buffer, uint32_t size)
{
    Elf_Scn *scn = getScn(elf_.get(), section, __func__);
    Elf_Data *first = firstData(scn, __func__);
    uint64_t offset = 0;
    for (Elf_Data *d = first; d; d = elf_getdata(scn, d))
        offset += d->d_size;
    void *kept = keep(buffer, size, __func__);
    Elf_Data *data = elf_newdata(scn);
    if (!data)
        PA_ELF_THROW("elf_newdata");
    data->d_align = first->d_align;
    data->d_off = first->d_off;
    // libelf converts each buffer by its type when writing, so the new one must have the type of
    // the data it continues.
    data->d_type = first->d_type;
    data->d_version = first->d_version;
    data->d_buf = kept;
    data->d_size = size;
    return static_cast<uint32_t>(offset);
}

// Gives a section made by CreateSection its first buffer. AppendData cannot do this, since it
// takes alignment and type from a buffer already there.
void ElfWriter::InitData(uint32_t section, const void *buffer, uint32_t size, uint32_t alignment, Elf_Type type)
{
    Elf_Scn *scn = getScn(elf_.get(), section, __func__);
    void *kept = keep(buffer, size, __func__);
    Elf_Data *data = elf_newdata(scn);
    if (!data)
        PA_ELF_THROW("elf_newdata");
    data->d_align = alignment;
    data->d_off = 0;
    data->d_type = type;
    data->d_version = EV_CURRENT;
    data->d_buf = kept;
    data->d_size = size;
}

// Overwrites oldLength bytes with newLength bytes and closes the gap, working in the first buffer
// of the section. With 40 bytes, offset 16, oldLength 8 and newLength 0, the 16 bytes from 24 on
// move down to 16 and 32 bytes remain.
void ElfWriter::ReplaceData(uint32_t section, uint32_t offset, uint32_t oldLength, const void *replacement,
                            uint32_t newLength)
{
    if (newLength > oldLength)
        PA_THROW("Replacement cannot be longer than original sequence");
    Elf_Data *data = firstData(getScn(elf_.get(), section, __func__), __func__);
    // Summed in 64 bits, so that a large offset cannot wrap around and pass the check.
    uint64_t end = uint64_t(offset) + oldLength;
    if (end > data->d_size)
        PA_THROW("Cannot replace contents past section length");
    uint8_t *bytes = static_cast<uint8_t *>(data->d_buf);
    // With a null replacement the first newLength bytes keep their old contents and only the rest
    // is cut out.
    if (replacement && newLength)
        memcpy(bytes + offset, replacement, newLength);
    size_t tail = data->d_size - end;
    // Source and destination may overlap, which memmove allows and memcpy does not.
    if (tail && oldLength != newLength)
        memmove(bytes + offset + newLength, bytes + end, tail);
    data->d_size -= oldLength - newLength;
    // libelf does not see writes made straight into d_buf; the flag tells it that this data has to
    // be written out.
    if (elf_flagdata(data, ELF_C_SET, ELF_F_DIRTY) == 0)
        PA_ELF_THROW("elf_flagdata");
}

// Adds the section at the end of the section table, so existing indices stay valid. Its name goes
// into the section name table first, and the offset there becomes sh_name. The result is the index
// of the new section.
uint32_t ElfWriter::CreateSection(const char *name, uint32_t type, uint32_t flags, uint32_t size, uint32_t entsize,
                                  uint32_t alignment, uint32_t info, uint32_t link, const void *buffer,
                                  Elf_Type dataType)
{
    Elf_Scn *scn = elf_newscn(elf_.get());
    if (!scn)
        PA_ELF_THROW("elf_newscn");
    Elf32_Shdr *shdr = getShdr(scn, __func__);
    shdr->sh_type = type;
    shdr->sh_flags = flags;
    shdr->sh_size = size;
    shdr->sh_addralign = alignment;
    shdr->sh_entsize = entsize;
    shdr->sh_info = info;
    shdr->sh_link = link;

    size_t strndx;
    if (elf_getshdrstrndx(elf_.get(), &strndx) != 0)
        PA_ELF_THROW("elf_getshdrstrndx");
    // Names appended to anything but a string table would leave a file
    // that no longer reads back (its data is converted by type).
    if (getShdr(getScn(elf_.get(), strndx, __func__), __func__)->sh_type != SHT_STRTAB)
        PA_THROW("Section name table is not a string table");
    shdr->sh_name = AppendData(static_cast<uint32_t>(strndx), name, static_cast<uint32_t>(strlen(name) + 1));

    uint32_t index = static_cast<uint32_t>(elf_ndxscn(scn));
    // Index 0 is the reserved null section, which a new section can never be, so 0 means failure.
    if (index == 0)
        PA_ELF_THROW("elf_ndxscn");
    InitData(index, buffer, size, alignment, dataType);
    return index;
}

// A section that matches in name, type and flags is returned as it is; size, alignment, links and
// buffer then go unused.
uint32_t ElfWriter::FindOrCreateSection(const char *name, uint32_t type, uint32_t flags, uint32_t size,
                                        uint32_t entsize, uint32_t alignment, uint32_t info, uint32_t link,
                                        const void *buffer, Elf_Type dataType)
{
    auto found = FindFirstSection([&](const Elf32_Shdr &s) { return SectionMatch(s, name, type, flags); });
    if (found.first)
        return found.second;
    return CreateSection(name, type, flags, size, entsize, alignment, info, link, buffer, dataType);
}

// Returns the offset of the new bytes and the section index, in that order. A section created here
// holds nothing else, so its offset is 0. For an existing section entsize, alignment, info, link
// and dataType are not applied.
std::pair<uint32_t, uint32_t> ElfWriter::AppendToSection(const char *name, uint32_t type, uint32_t flags,
                                                         uint32_t size, uint32_t entsize, uint32_t alignment,
                                                         uint32_t info, uint32_t link, const void *buffer,
                                                         Elf_Type dataType)
{
    auto found = FindFirstSection([&](const Elf32_Shdr &s) { return SectionMatch(s, name, type, flags); });
    if (found.first)
        return {AppendData(found.second, buffer, size), found.second};
    return {0, CreateSection(name, type, flags, size, entsize, alignment, info, link, buffer, dataType)};
}

// Finds the first symbol table; function is the operation named in the exception if there is none.
std::pair<Elf32_Shdr *, uint32_t> ElfWriter::symtab(const char *function)
{
    auto found = FindFirstSection([](const Elf32_Shdr &s) { return s.sh_type == SHT_SYMTAB; });
    if (!found.first)
        PA_THROW_IN(function, "Unable to find symtab section");
    return found;
}

uint32_t ElfWriter::CreateSymbol(const char *name, uint32_t section, uint32_t value, uint32_t size, uint8_t info,
                                 uint8_t other)
{
    auto [shdr, index] = symtab(__func__);
    // The sh_link of a symbol table is the index of the string table with its names.
    uint32_t strtab = shdr->sh_link;
    if (getShdr(getScn(elf_.get(), strtab, __func__), __func__)->sh_type != SHT_STRTAB)
        PA_THROW("Symbol name table is not a string table");
    Elf32_Sym sym{};
    // The name is stored before the record, which needs its offset; the extra byte is the
    // terminator that name lookups rely on.
    sym.st_name = AppendData(strtab, name, static_cast<uint32_t>(strlen(name) + 1));
    sym.st_value = value;
    sym.st_size = size;
    sym.st_info = info;
    sym.st_other = other;
    sym.st_shndx = static_cast<Elf32_Half>(section);
    // Offset over record size is the symbol index: after 160 bytes, or 10 symbols of 16 bytes, the
    // new one has index 10.
    return AppendData(index, &sym, sizeof sym) / sizeof sym;
}

uint32_t ElfWriter::CreateSectionSymbol(uint32_t section)
{
    auto found = symtab(__func__);
    Elf32_Sym sym{};
    // ELF wants local symbols ahead of all others in the table, so a symbol appended at the end
    // fits only with a binding such as global. It has no name, as st_name stays 0.
    sym.st_info = ELF32_ST_INFO(STB_GLOBAL, STT_SECTION);
    sym.st_shndx = static_cast<Elf32_Half>(section);
    return AppendData(found.second, &sym, sizeof sym) / sizeof sym;
}

// Reads the symbol, lets change edit the copy and writes it back. The index counts within the
// first buffer of the table, and one past it throws.
void ElfWriter::UpdateSymbol(uint32_t symbol, const std::function<void(GElf_Sym &)> &change)
{
    auto found = symtab(__func__);
    Elf_Data *data = firstData(getScn(elf_.get(), found.second, __func__), __func__);
    GElf_Sym sym;
    if (!gelf_getsym(data, static_cast<int>(symbol), &sym))
        PA_ELF_THROW("gelf_getsym");
    change(sym);
    if (!gelf_update_sym(data, static_cast<int>(symbol), &sym))
        PA_ELF_THROW("gelf_update_sym");
}

void ElfWriter::SetSymbolSize(uint32_t symbol, uint32_t size)
{
    UpdateSymbol(symbol, [size](GElf_Sym &sym) { sym.st_size = size; });
}

void ElfWriter::SetSymbolValue(uint32_t symbol, uint32_t value)
{
    UpdateSymbol(symbol, [value](GElf_Sym &sym) { sym.st_value = value; });
}

// Keeps one relocation section per kind and target: later records are appended to the one found by
// type and sh_info, whatever its name. Returns the section index and the entry index, so a 12-byte
// RELA record added after 24 bytes is entry 2.
std::pair<uint32_t, uint32_t> ElfWriter::addReloc(uint32_t kind, uint32_t target, const void *record,
                                                  uint32_t size)
{
    // Both CreateRelocInternal overloads come through here, and errors are reported under their
    // name.
    static const char *const function = "CreateRelocInternal";
    auto found = FindFirstSection([&](const Elf32_Shdr &s) { return s.sh_type == kind && s.sh_info == target; });
    if (found.first)
        return {found.second, AppendData(found.second, record, size) / size};
    Elf32_Shdr *targetShdr = getShdr(getScn(elf_.get(), target, function), function);
    const char *targetName = SectionName(*targetShdr);
    // Follows the usual naming, such as .rel.text or .rela.text for relocations of .text.
    std::string name = std::string(kind == SHT_REL ? ".rel" : ".rela") + (targetName ? targetName : "");
    uint32_t link = symtab(function).second;
    // SHF_INFO_LINK marks sh_info as a section index, here the target, while sh_link names the
    // symbol table. The record size doubles as the entry size.
    uint32_t index = CreateSection(name.c_str(), kind, SHF_INFO_LINK, size, size, 4, target, link, record,
                                   kind == SHT_REL ? ELF_T_REL : ELF_T_RELA);
    return {index, 0};
}

std::pair<uint32_t, uint32_t> ElfWriter::CreateRelocInternal(uint32_t type, RelocTarget target, uint32_t symbol)
{
    Elf32_Rel rel{};
    rel.r_offset = target.offset;
    // In 32-bit r_info the type has the low 8 bits and the symbol the rest: symbol 5 with type 2
    // gives 0x502. The mask keeps a larger type from spilling into the symbol.
    rel.r_info = ELF32_R_INFO(symbol, type & 0xFF);
    return addReloc(SHT_REL, target.section, &rel, sizeof rel);
}

// Stores the addend in the record. These go to a SHT_RELA section of their own, apart from REL
// records for the same target.
std::pair<uint32_t, uint32_t> ElfWriter::CreateRelocInternal(uint32_t type, RelocTarget target, uint32_t symbol,
                                                             int32_t addend)
{
    Elf32_Rela rela{};
    rela.r_offset = target.offset;
    rela.r_info = ELF32_R_INFO(symbol, type & 0xFF);
    rela.r_addend = addend;
    return addReloc(SHT_RELA, target.section, &rela, sizeof rela);
}

namespace {
// The relocation section of a reference and its first buffer.
struct RelocSection {
    Elf32_Shdr *shdr;
    Elf_Data *data;
};

// Checks that ref.sec is a relocation section before its data is read as entries; relaOnly admits
// just the kind with addends.
RelocSection relocSection(Elf *elf, const RelocRef &ref, bool relaOnly, const char *function)
{
    Elf32_Shdr *shdr = getShdr(getScn(elf, ref.sec, function), function);
    if (relaOnly ? shdr->sh_type != SHT_RELA : shdr->sh_type != SHT_REL && shdr->sh_type != SHT_RELA)
        PA_THROW_IN(function, relaOnly ? "address is not in a reloca section" : "address is not in a reloc section");
    return {shdr, firstData(elf_getscn(elf, ref.sec), function)};
}

// Reads, changes and writes back one entry, whichever its kind.
template <typename Change>
void changeReloc(Elf *elf, const RelocRef &ref, const char *function, Change change)
{
    RelocSection rs = relocSection(elf, ref, false, function);
    int i = static_cast<int>(ref.entry);
    if (rs.shdr->sh_type == SHT_REL) {
        GElf_Rel rel;
        if (!gelf_getrel(rs.data, i, &rel))
            PA_ELF_THROW_IN(function, "elf_getrel/elf_getrela");
        // The callback gets references into the local record, so its edits are what the update
        // call stores. In the RELA branch the addend is written back unchanged.
        change(rel.r_offset, rel.r_info);
        if (!gelf_update_rel(rs.data, i, &rel))
            PA_ELF_THROW_IN(function, "elf_updaterel/elf_updaterela");
    } else {
        GElf_Rela rela;
        if (!gelf_getrela(rs.data, i, &rela))
            PA_ELF_THROW_IN(function, "elf_getrel/elf_getrela");
        change(rela.r_offset, rela.r_info);
        if (!gelf_update_rela(rs.data, i, &rela))
            PA_ELF_THROW_IN(function, "elf_updaterel/elf_updaterela");
    }
}
} // namespace

void ElfWriter::SetRelocOffsetInternal(const RelocRef &ref, uint32_t offset)
{
    changeReloc(elf_.get(), ref, __func__, [offset](GElf_Addr &r_offset, GElf_Xword &) { r_offset = offset; });
}

void ElfWriter::SetRelocTypeInternal(const RelocRef &ref, uint32_t type)
{
    changeReloc(elf_.get(), ref, __func__,
                [type](GElf_Addr &, GElf_Xword &info) { info = GELF_R_INFO(GELF_R_SYM(info), type); });
}

void ElfWriter::SetRelocOffset(const RelocRef &ref, uint32_t offset)
{
    SetRelocOffsetInternal(ref, offset);
}

void ElfWriter::SetRelocType(const RelocRef &ref, uint32_t type)
{
    SetRelocTypeInternal(ref, type);
}

void ElfWriter::SetRelocAddend(const RelocRef &ref, int32_t addend)
{
    // REL entries have no addend field to set, so they are refused.
    RelocSection rs = relocSection(elf_.get(), ref, true, __func__);
    GElf_Rela rela;
    if (!gelf_getrela(rs.data, static_cast<int>(ref.entry), &rela))
        PA_ELF_THROW("elf_getrela");
    rela.r_addend = addend;
    if (!gelf_update_rela(rs.data, static_cast<int>(ref.entry), &rela))
        PA_ELF_THROW("elf_updaterela");
}

// Cuts the entry out of its section. The entries after it move down by one, so references to them
// go stale: after deleting entry 2, the former entry 3 is entry 2. Deleting from the highest entry
// down avoids this. A section may end up empty, which RelocationIterator skips.
void ElfWriter::DeleteReloc(const RelocRef &ref)
{
    Elf32_Shdr *shdr = getShdr(getScn(elf_.get(), ref.sec, __func__), __func__);
    uint32_t size;
    if (shdr->sh_type == SHT_REL)
        size = sizeof(Elf32_Rel);
    else if (shdr->sh_type == SHT_RELA)
        size = sizeof(Elf32_Rela);
    else
        PA_THROW("address is not in a reloc section");
    // Multiplied in 64 bits so that a huge entry number is caught below rather than wrapping to
    // the offset of another entry.
    uint64_t offset = uint64_t(size) * ref.entry;
    if (offset > UINT32_MAX)
        PA_THROW("Cannot replace contents past section length");
    ReplaceData(ref.sec, static_cast<uint32_t>(offset), size, nullptr, 0);
}

void ElfWriter::Save()
{
    // Lays out the object and writes it; the result is the new file size, or negative on failure.
    // The copies in buffers_ are read here.
    off_t size = elf_update(elf_.get(), ELF_C_WRITE);
    if (size < 0)
        PA_ELF_THROW("elf_update");
    // A file that shrank must not keep its old tail.
    struct stat st;
    // If 5000 bytes become 4800, the last 200 are cut off; a file that grew or kept its size is
    // left alone.
    if (fstat(fh_.fd(), &st) == 0 && st.st_size > size && ftruncate(fh_.fd(), size) != 0)
        PA_THROW("Could not truncate " + fh_.path());
}

} // namespace pa
