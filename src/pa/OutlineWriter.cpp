/*
 * Collects outlining decisions as edits and later writes them into the ELF files. OutlineCollector
 * stores each outlined body as an insertion, with one replacement per occurrence, and keeps the
 * running shift of the replacements in each section current. WriteFiles then handles one file at a
 * time: it creates the outlined sections, overwrites the occurrences with calls, applies the
 * fixups for everything that moved and saves. A SymbolMap passes the symbol indexes from the first
 * of these steps to the later ones, so their order matters.
 */
#include "pa/OutlineWriter.h"

#include <cstring>

#include "pa/Arch.h"
#include "pa/PAException.h"

namespace pa {

OutlineCollector::OutlineCollector(std::span<const uint8_t> returnBytes, std::span<const uint8_t> callBytes)
    : returnBytes_(returnBytes.begin(), returnBytes.end()), callBytes_(callBytes.begin(), callBytes.end())
{
}

// Stores the body followed by the return instruction and makes one replacement for each
// occurrence. The first occurrence decides which file, object and section the insertion belongs
// to, so the order of the list matters.
void OutlineCollector::AddOutlinedFunction(const uint8_t *body, uint32_t length,
                                           const std::vector<OccurrenceRecord> &occurrences)
{
    if (occurrences.empty())
        PA_THROW("Insertion without replacements.");
    // Refused before anything is recorded, so the collector stays whole.
    std::set<uint32_t> seen;
    // edits_ reveals a VMA taken by an earlier call, seen one that is repeated within this list.
    for (const OccurrenceRecord &o : occurrences) {
        if (edits_.count(o.pc) || !seen.insert(o.pc).second)
            PA_THROW("Second ReplacementEdit at one VMA");
    }
    auto insertion = std::make_unique<InsertionEdit>();
    insertion->index = static_cast<uint32_t>(insertions_.size());
    const Address &first = occurrences.front().address;
    insertion->file = first.file;
    insertion->obj = first.obj;
    insertion->sec = first.sec;
    insertion->body.assign(body, body + length);
    insertion->body.insert(insertion->body.end(), returnBytes_.begin(), returnBytes_.end());

    const uint32_t removed = length - static_cast<uint32_t>(callBytes_.size());
    for (const OccurrenceRecord &o : occurrences) {
        auto edit = std::make_unique<ReplacementEdit>();
        edit->insertion = insertion.get();
        edit->vma = o.pc;
        edit->length = length;
        edit->file = o.address.file;
        edit->obj = o.address.obj;
        edit->sec = o.address.sec;
        edit->off = o.address.off;
        edit->callBytes = callBytes_;
        edit->relocations = o.relocations;
        auto sameSection = [&](const ReplacementEdit &e) {
            return e.file == edit->file && e.obj == edit->obj && e.sec == edit->sec;
        };
        // shift is the number of bytes removed before an edit in its section. With 10-byte bodies
        // and 4-byte calls at 0x10 and 0x30, the shifts are 0 and 6; adding an edit at 0x20 gives
        // it 6 and raises the one at 0x30 to 12.
        auto at = edits_.lower_bound(o.pc);
        if (at != edits_.begin()) {
            const ReplacementEdit &prev = *std::prev(at)->second;
            if (sameSection(prev))
                edit->shift = prev.length + prev.shift - static_cast<uint32_t>(prev.callBytes.size());
        }
        // The map is ordered by VMA, so the later edits of this section follow directly and the
        // loop can stop at the first edit elsewhere.
        for (auto it = at; it != edits_.end() && sameSection(*it->second); ++it)
            it->second->shift += removed;
        // The insertion only refers to its edits, which edits_ owns; insertions_ owns the
        // insertion. Both hold heap objects, so the pointers in either direction survive growth of
        // the containers.
        insertion->replacements.push_back(edit.get());
        edits_.emplace(o.pc, std::move(edit));
    }
    insertions_.push_back(std::move(insertion));
}

namespace {
// Addends are 32-bit fields: they wrap as the field does.
int32_t minus(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

std::string symbolName(const OutlineWriter &writer, const InsertionEdit *insertion)
{
    auto it = writer.names.find(insertion);
    if (it == writer.names.end() || it->second.size() < 2)
        PA_THROW_IN("WriteFiles", "Outlined function without a name");
    // The stored name is the section's, with a leading dot; the symbol has the same name without
    // it.
    return it->second.substr(1);
}
} // namespace

SymbolMap ApplyInsertionEdits(const OutlineWriter &writer, ElfWriter &elf, uint32_t file)
{
    static const char *const function = "ApplyInsertionEdits";
    SymbolMap map;
    auto byObject = writer.insertions.find(file);
    if (byObject == writer.insertions.end())
        return map;
    const Arch &arch = Arch::instance();
    for (const auto &[obj, list] : byObject->second) {
        // Addend corrections of this object's relocations, first entry wins.
        std::map<const Relocation *, int32_t> addendDelta;
        // The copied relocations need the same addend correction as the originals. Fixups marked
        // inactive count here too, since that mark only keeps ApplyFixups from touching the
        // original entry.
        if (auto f = writer.fixups.find(file); f != writer.fixups.end()) {
            if (auto o = f->second.find(obj); o != f->second.end())
                for (const Fixup &fx : o->second)
                    if (fx.kind == kFixupRelocAddend && fx.reloc)
                        addendDelta.try_emplace(fx.reloc, fx.delta);
        }
        for (const InsertionEdit *insertion : list) {
            auto named = writer.names.find(insertion);
            if (named == writer.names.end())
                PA_THROW_IN(function, "Outlined function without a name");
            const std::string &sectionName = named->second;
            uint32_t size = static_cast<uint32_t>(insertion->body.size());
            uint32_t section = elf.CreateSection(sectionName.c_str(), writer.sectionType, writer.sectionFlags, size,
                                                 1, writer.sectionAlign, 0, 0, insertion->body.data(), ELF_T_BYTE);
            uint32_t symbol = elf.CreateSymbol(sectionName.c_str() + 1, section, 0, size,
                                               GELF_ST_INFO(STB_GLOBAL, STT_FUNC), arch.outlinedSymbolFlags());
            map.index[insertion] = symbol;
            map.defined.push_back(insertion);
            if (insertion->replacements.empty())
                PA_THROW_IN(function, "Insertion without replacements.");
            const ReplacementEdit *edit = nullptr;
            // Symbol indexes in relocations are valid only within their own file, so the
            // relocations to copy must come from an occurrence in this file.
            for (const ReplacementEdit *r : insertion->replacements) {
                if (r->file == file) {
                    edit = r;
                    break;
                }
            }
            if (!edit)
                PA_THROW_IN(function, "No ReplacementEdit found in file containing InsertionEdit");
            for (const Relocation *reloc : edit->relocations) {
                // Both offsets are those before any edit, so their difference is the place in the
                // body: a relocation at 0x24 in an occurrence at 0x20 lands at 4.
                RelocTarget at{section, reloc->location.off - edit->off};
                // A REL entry keeps its addend in the copied bytes: it stays REL.
                if (writer.rela && reloc->isRela()) {
                    int32_t addend = reloc->addend();
                    if (auto d = addendDelta.find(reloc); d != addendDelta.end())
                        addend = minus(addend, d->second);
                    elf.CreateRelocInternal(reloc->type, at, reloc->symbolKey.index, addend);
                } else {
                    elf.CreateRelocInternal(reloc->type, at, reloc->symbolKey.index);
                }
            }
        }
    }
    return map;
}

void ApplyReplacementEdit(const OutlineWriter &writer, ElfWriter &elf, const ReplacementEdit &edit, SymbolMap &map)
{
    const Arch &arch = Arch::instance();
    // Earlier replacements have already shortened the section, so the original offset is reduced
    // by what they removed: 0x30 with shift 6 is now at 0x2A. This holds only if the edits of a
    // section are applied in ascending order.
    uint32_t at = edit.off - edit.shift;
    elf.ReplaceData(edit.sec, at, edit.length, edit.callBytes.data(), static_cast<uint32_t>(edit.callBytes.size()));
    auto found = map.index.find(edit.insertion);
    uint32_t symbol;
    if (found != map.index.end()) {
        symbol = found->second;
    } else {
        // The function is defined in another file. An undefined global symbol lets the linker bind
        // the call, and storing its index means one such symbol per file is enough. It is not
        // added to map.defined, so it gets no descriptor here.
        std::string name = symbolName(writer, edit.insertion);
        symbol = elf.CreateSymbol(name.c_str(), 0, 0, 0, GELF_ST_INFO(STB_GLOBAL, STT_NOTYPE), 0);
        map.index.emplace(edit.insertion, symbol);
    }
    if (writer.rela)
        elf.CreateRelocInternal(writer.callRelocType, {edit.sec, at}, symbol, 0);
    else
        elf.CreateRelocInternal(writer.callRelocType, {edit.sec, at}, symbol);
    // The relocated bytes are gone from this place. The entries stay in the table but are turned
    // into ones without effect; their working copies belong to the outlined section.
    for (const Relocation *reloc : edit.relocations) {
        elf.SetRelocOffset(reloc->ref, 0);
        elf.SetRelocType(reloc->ref, arch.noneRelocType());
    }
}

void ApplyFixups(const OutlineWriter &writer, ElfWriter &elf, uint32_t file)
{
    auto byObject = writer.fixups.find(file);
    if (byObject == writer.fixups.end())
        return;
    for (const auto &[obj, list] : byObject->second) {
        // Relocation fixups are computed from the values recorded at reading time, while symbol
        // fixups subtract from what the file holds now. A symbol fixup applied twice would
        // therefore move the symbol twice.
        for (const Fixup &fx : list) {
            if (!fx.active)
                continue;
            uint32_t delta = static_cast<uint32_t>(fx.delta);
            switch (fx.kind) {
            case kFixupRelocOffset:
                elf.SetRelocOffset(fx.reloc->ref, fx.reloc->location.off - delta);
                break;
            case kFixupRelocAddend:
                elf.SetRelocAddend(fx.reloc->ref, minus(fx.reloc->addend(), fx.delta));
                break;
            case kFixupSymbolValue:
                elf.UpdateSymbol(fx.symbol->key.index, [delta](GElf_Sym &s) { s.st_value -= delta; });
                break;
            case kFixupSymbolSize:
                elf.UpdateSymbol(fx.symbol->key.index, [delta](GElf_Sym &s) { s.st_size -= delta; });
                break;
            default:
                PA_THROW("Unknown Fixup type");
            }
        }
    }
}

std::vector<std::string> WriteFiles(const OutlineWriter &writer, bool writeDescriptors)
{
    std::vector<std::string> written;
    // File numbers start at 1, hence the index i - 1 below. Skipping files without replacements
    // loses no insertion, because an insertion lives in the file of its first occurrence.
    for (uint32_t i = 1; i <= writer.paths.size(); ++i) {
        auto edits = writer.replacements.find(i);
        if (edits == writer.replacements.end())
            continue;
        const std::string &path = writer.paths[i - 1];
        ElfWriter elf(path, O_RDWR);
        // Insertions come first so that calls within the same file find the defined symbol in the
        // map instead of creating an undefined one.
        SymbolMap map = ApplyInsertionEdits(writer, elf, i);
        for (const auto &[obj, sections] : edits->second)
            for (const auto &[sec, list] : sections)
                for (const ReplacementEdit *edit : list)
                    ApplyReplacementEdit(writer, elf, *edit, map);
        ApplyFixups(writer, elf, i);
        if (writeDescriptors) {
            StackDescriptorBuilder descriptors;
            for (const InsertionEdit *insertion : map.defined)
                descriptors.AddDescriptor(map.index.at(insertion), symbolName(writer, insertion));
            descriptors.WriteSections(elf);
        }
        // Files are saved one by one: an exception in a later file leaves the earlier ones already
        // changed.
        elf.Save();
        written.push_back(path);
    }
    return written;
}

StackDescriptorBuilder::StackDescriptorBuilder() : header_(14, 0)
{
    header_[0] = 0x0E;
    header_[1] = 0x01;
}

void StackDescriptorBuilder::AddDescriptor(uint32_t symbol, const std::string &name)
{
    // The relocation is noted at the record's start, before the four zero bytes for the address
    // are added. The name and ten more zero bytes follow, so a 9-character name makes a record of
    // 23 bytes.
    addressRelocs_.push_back({static_cast<uint32_t>(descriptors_.size()), symbol});
    descriptors_.insert(descriptors_.end(), 4, 0);
    descriptors_.insert(descriptors_.end(), name.begin(), name.end());
    descriptors_.insert(descriptors_.end(), 10, 0);
}

void StackDescriptorBuilder::WriteSections(ElfWriter &elf) const
{
    if (descriptors_.empty())
        return;
    const Arch &arch = Arch::instance();
    elf.FindOrCreateSection(".stack.descriptors.hdr", SHT_PROGBITS, 0, static_cast<uint32_t>(header_.size()), 1, 1,
                            0, 0, header_.data(), ELF_T_BYTE);
    auto [offset, section] = elf.AppendToSection(".stack.descriptors", SHT_PROGBITS, 0,
                                                 static_cast<uint32_t>(descriptors_.size()), 1, 1, 0, 0,
                                                 descriptors_.data(), ELF_T_BYTE);
    for (const AddressReloc &r : addressRelocs_) {
        // The section may already hold data. Record offsets count from the start of this batch and
        // have to be moved by the place where it was appended.
        uint32_t position = offset + r.offset;
        if (arch.usesRelaRelocations(position))
            elf.CreateRelocInternal(arch.dataRelocType(), {section, position}, r.symbol, 0);
        else
            elf.CreateRelocInternal(arch.dataRelocType(), {section, position}, r.symbol);
    }
}

} // namespace pa
