/*
 * Indexes symbols and relocations by address, then cuts a section's bytes into code blocks, data
 * and skipped stretches. Symbols go in first, because a relocation looks up its symbol once, when
 * it is added, and keeps the result. The address maps own the records and the other maps hold
 * plain pointers to them. Section addresses are stamped later onto the records already present.
 * The walker asks the model for the kind and the function at its current offset, and each step
 * moves that offset past the block it describes.
 */
#include "pa/CodeModel.h"

#include <cassert>
#include <iostream>
#include <memory>

#include "pa/Arch.h"
#include "pa/InstIterator.h"
#include "pa/PAException.h"

namespace pa {

std::ostream &operator<<(std::ostream &out, const Address &a)
{
    return out << "Address(file: " << a.file << ", obj: " << a.obj << ", sec: " << a.sec << ", off: " << a.off
               << ")";
}

// Half-open range: value 0x100 with size 8 covers 0x100 to 0x107, and size 0 covers nothing.
// Testing a.off >= value first keeps the subtraction from wrapping, and subtracting avoids
// computing value + size, which could overflow.
bool FuncSymbol::covers(const Address &a) const
{
    return address().sameSection(a) && a.off >= value && a.off - value < size;
}

Address Relocation::target() const
{
    assert(symbol);
    // The addend is added modulo 2^32, so a negative one moves backwards: value 0x100 with addend
    // -4 gives offset 0xFC. The result keeps the symbol's section even if the offset lies outside
    // that symbol.
    return {symbol->key.file, symbol->key.obj, symbol->section, symbol->value + static_cast<uint32_t>(addend())};
}

uint32_t TargetVMA(const Relocation &reloc)
{
    if (!reloc.symbol)
        PA_THROW("Cannot compute target VMA for reloc without symbol");
    return reloc.symbol->sectionVMA + reloc.symbol->value + static_cast<uint32_t>(reloc.addend());
}

std::ostream &operator<<(std::ostream &out, const Relocation &r)
{
    out << "Reloc(" << (r.isRela() ? "RELA" : "REL") << ", " << relocTypeName(r.type) << ", ";
    if (r.isRela())
        out << r.addend() << ", ";
    return out << r.locationVMA() << ", " << r.location << ")";
}

CodeModel::CodeModel() : out_(&std::cout) {}

// Equal names share one stored copy, so a symbol's name does not point into the object's string
// table. Null stays null, distinct from an empty name.
const char *CodeModel::internName(const char *name)
{
    if (!name)
        return nullptr;
    return names_.insert(name).first->c_str();
}

bool CodeModel::isIgnoredFunction(const char *name, const GElf_Sym &sym) const
{
    if (name) {
        for (const std::string &ignored : ignoredFunctions_) {
            if (ignored == name)
                return true;
        }
    }
    return Arch::instance().isNoOutlineSymbol(sym);
}

FuncSymbol *CodeModel::addFuncSymbol(const ElfObject &object, const SymbolEntry &entry)
{
    const Arch &arch = Arch::instance();
    const GElf_Sym &sym = entry.sym;
    const char *name = entry.symtab ? object.GetSymbolName(entry.symtab->sh_link, sym.st_name) : nullptr;

    bool codeSection = false;
    // Reserved and out-of-range indices name no section to look at.
    if (GELF_ST_TYPE(sym.st_info) == STT_SECTION && sym.st_shndx != 0 && sym.st_shndx < object.NumSections()) {
        ElfSection section = object.GetSection(sym.st_shndx);
        // A section symbol counts as code when its section is executable, has contents in the file
        // and is not empty. If it has no name of its own, it takes the section's.
        codeSection = section.shdr->sh_type == SHT_PROGBITS && (section.shdr->sh_flags & SHF_EXECINSTR) &&
                      section.shdr->sh_size != 0;
        if (!name || !*name)
            name = object.GetSectionName(section);
    }
    bool isFunction = GELF_ST_TYPE(sym.st_info) == STT_FUNC;
    if (!isFunction && !codeSection && !arch.acceptsSymbol(sym, name))
        return nullptr;

    auto symbol = std::make_unique<FuncSymbol>();
    symbol->key = {object.fileNumber(), object.objectNumber(), entry.symtabIndex, entry.index};
    symbol->name = internName(name);
    symbol->size = static_cast<uint32_t>(sym.st_size);
    symbol->section = sym.st_shndx;
    // The low bit is dropped to give an even start address: 0x101 becomes 0x100. Lookups and
    // covers() compare against this cleared value.
    symbol->value = static_cast<uint32_t>(sym.st_value) & ~1u;
    symbol->dataKind = arch.symbolDataKind(sym, name);
    symbol->isFunction = isFunction;
    symbol->ignored = isIgnoredFunction(name, sym);
    symbol->callsStayInBlocks = arch.callsStayInBlocks(sym);

    // Taken before ownership moves into symbols_ below; the other two indexes and the caller keep
    // this plain pointer.
    FuncSymbol *result = symbol.get();
    if (isFunction)
        functions_.emplace(result->address(), result);
    symbolsByKey_[result->key] = result;
    symbols_.emplace(result->address(), std::move(symbol));
    return result;
}

Relocation *CodeModel::addRelocation(const ElfObject &object, const RelocationEntry &entry)
{
    const Arch &arch = Arch::instance();
    uint32_t type = entry.type;
    if (!arch.isKnownRelocType(type)) {
        *out_ << "Warning: unrecognized relocation type: " << type << " in object " << object.name() << "\n";
        // The substitute type is what the ignorable test below sees and what the record stores,
        // not the number read from the object.
        type = R_QEL_ME_TOO;
    }
    if (arch.isIgnorableRelocType(type))
        return nullptr;

    uint32_t file = object.fileNumber(), obj = object.objectNumber();
    SymbolKey key{file, obj, entry.symtab, entry.symbol};
    // An unknown key leaves a null entry behind. A symbol added later overwrites that entry, but
    // this relocation keeps its null pointer, so symbols have to be added first.
    FuncSymbol *symbol = symbolsByKey_.try_emplace(key, nullptr).first->second;
    RelocRef ref{file, obj, entry.section, entry.index};
    Address location{file, obj, entry.targetSection, entry.offset};
    auto t = static_cast<uint8_t>(type);
    std::unique_ptr<Relocation> reloc;
    if (entry.kind == SHT_RELA)
        reloc = std::make_unique<RelaRelocation>(t, ref, location, symbol, key, entry.addend);
    else
        reloc = std::make_unique<Relocation>(t, ref, location, symbol, key);

    Relocation *result = reloc.get();
    // target() needs a symbol. A relocation without one can be found by location but not through
    // referencesTo().
    if (symbol)
        relocsByTarget_.emplace(result->target(), result);
    relocsByLocation_.emplace(location, std::move(reloc));
    return result;
}

// Reaches just the records present now, so call it after the section's symbols and relocations are
// added. Relocations are matched by where they are located, not by the section they refer to.
void CodeModel::assignSectionVMA(const Address &section, uint32_t vma)
{
    Address first = section.at(0);
    for (auto it = symbols_.lower_bound(first); it != symbols_.end() && it->first.sameSection(first); ++it) {
        it->second->sectionVMA = vma;
        it->second->vmaKnown = true;
    }
    for (auto it = relocsByLocation_.lower_bound(first);
         it != relocsByLocation_.end() && it->first.sameSection(first); ++it) {
        it->second->sectionVMA = vma;
        it->second->vmaKnown = true;
    }
}

bool CodeModel::sectionHasFunctions(const Address &section) const
{
    // Functions are looked up from the section's start, so an address with any other offset is
    // answered with false.
    if (section.off != 0)
        return false;
    auto it = functions_.lower_bound(section);
    return it != functions_.end() && it->first.sameSection(section);
}

// The result may lie in an earlier section or object, so callers must check the section or use
// covers(). With functions at 0x10 and 0x20, 0x1C yields the first and 0x20 the second.
FuncSymbol *CodeModel::functionAtOrBefore(const Address &a) const
{
    auto it = functions_.upper_bound(a);
    return it == functions_.begin() ? nullptr : std::prev(it)->second;
}

FuncSymbol *CodeModel::functionAfter(const Address &a) const
{
    auto it = functions_.upper_bound(a);
    return it == functions_.end() ? nullptr : it->second;
}

FuncSymbol *CodeModel::functionContaining(const Address &a) const
{
    FuncSymbol *f = functionAtOrBefore(a);
    return f && f->covers(a) ? f : nullptr;
}

// The nearest symbol at or before the address decides its kind; an address ahead of all symbols
// borrows the first one's. Null means the model has no symbols.
const FuncSymbol *CodeModel::kindReference(const Address &a) const
{
    auto it = symbols_.upper_bound(a);
    if (it != symbols_.begin())
        return std::prev(it)->second.get();
    return symbols_.empty() ? nullptr : it->second.get();
}

uint8_t CodeModel::regionKind(const Address &a) const
{
    const FuncSymbol *reference = kindReference(a);
    return reference ? reference->dataKind : 0;
}

// Symbols of the same kind are passed over: with kinds 1, 1, 2 at 0x0, 0x10, 0x20, a query at 0x4
// gives 0x20. The answer may be in another section, and an empty Address means no change follows.
Address CodeModel::nextKindChange(const Address &a) const
{
    auto it = symbols_.upper_bound(a);
    if (it == symbols_.begin())
        return symbols_.empty() ? Address{} : it->first;
    uint8_t kind = std::prev(it)->second->dataKind;
    for (; it != symbols_.end(); ++it) {
        if (it->second->dataKind != kind)
            return it->first;
    }
    return {};
}

namespace {
// The records of an index range, as plain pointers in index order.
template <typename It> auto pointers(It from, It to)
{
    // std::to_address accepts both owning and plain pointers, so one helper serves the maps that
    // own records and those that refer to them.
    std::vector<decltype(std::to_address(from->second))> result;
    for (; from != to; ++from)
        result.push_back(std::to_address(from->second));
    return result;
}
} // namespace

std::vector<Relocation *> CodeModel::relocationsAt(const Address &a) const
{
    auto [from, to] = relocsByLocation_.equal_range(a);
    return pointers(from, to);
}

std::vector<Relocation *> CodeModel::relocationsIn(const Address &from, const Address &to) const
{
    // A reversed range would put the first iterator behind the second, and the copying loop would
    // run off the end of the map.
    if (!(from < to))
        return {};
    return pointers(relocsByLocation_.lower_bound(from), relocsByLocation_.lower_bound(to));
}

std::vector<Relocation *> CodeModel::referencesTo(const Address &a) const
{
    auto [from, to] = relocsByTarget_.equal_range(a);
    return pointers(from, to);
}

std::vector<FuncSymbol *> CodeModel::symbolsAt(const Address &a) const
{
    auto [from, to] = symbols_.equal_range(a);
    return pointers(from, to);
}

FuncSymbol *CodeModel::symbolByKey(const SymbolKey &key) const
{
    auto it = symbolsByKey_.find(key);
    return it == symbolsByKey_.end() ? nullptr : it->second;
}

CodeRegionWalker::CodeRegionWalker(const uint8_t *bytes, uint32_t size, CodeModel &model, const Address &section)
    : bytes(bytes), size(size), section(section.at(0)), model(&model)
{
    // The first block is ready once construction ends; later calls fetch the following ones until
    // the length is 0.
    forwardCodeBlock(*this);
}

namespace {
// End offset of a code region that becomes a block: after its first control
// transfer (calls stay inside when the function says so), else at end.
uint32_t walkInstructions(const CodeRegionWalker &w, uint32_t end, const FuncSymbol *function)
{
    const Arch &arch = Arch::instance();
    const CodeModel &model = *w.model;
    InstIterator it(w.bytes + w.offset, w.bytes + w.size);
    uint32_t offset = w.offset;
    while (offset < end && arch.isCodeKind(model.regionKind(w.section.at(offset)))) {
        // The limit checked is the section's size, not end, so an instruction that starts before
        // end may finish after it.
        if (w.size - offset < 2 || it.length() > w.size - offset)
            PA_THROW_IN("forwardCodeBlock", "Instruction extends beyond end of region");
        // Advanced before the transfer test, so the instruction that ends the block belongs to it.
        offset += it.length();
        const QELInstruction &insn = *it;
        if (insn.isControlTransfer() &&
            !((insn.GetBranchType() & 0xFF) == kBranchCall && function && function->callsStayInBlocks))
            break;
        ++it;
    }
    return offset;
}
} // namespace

// Returns the block's length, and 0 once the section is used up. A function with several control
// transfers comes out as several blocks, one per call.
uint32_t forwardCodeBlock(CodeRegionWalker &w)
{
    w.isData = w.skip = false;
    w.function = nullptr;
    if (w.offset >= w.size) {
        w.start = nullptr;
        w.length = 0;
        return 0;
    }
    w.start = w.bytes + w.offset;
    w.address = w.section.at(w.offset);
    CodeModel &model = *w.model;
    uint32_t end;
    if (Arch::instance().isCodeKind(model.regionKind(w.address))) {
        FuncSymbol *f = model.functionAtOrBefore(w.address);
        uint64_t regionEnd;
        if (f && f->size != 0 && f->covers(w.address)) {
            // Summed in 64 bits: 0xFFFFFFF0 + 0x20 would wrap to 0x10 and slip past the size check
            // below.
            regionEnd = uint64_t{f->value} + f->size;
            w.skip = f->ignored;
            w.function = f;
        } else {
            // Code outside any sized function is skipped up to the next function or the section's
            // end. If a function ends at 0x40 and the next starts at 0x60, 0x40 to 0x60 is one
            // skipped stretch.
            regionEnd = w.size;
            w.skip = true;
            if (f && f->size == 0 && f->address().sameSection(w.section))
                w.function = f;
            FuncSymbol *next = model.functionAfter(w.address);
            if (next && next->address() < w.section.at(w.size))
                regionEnd = next->value;
        }
        // Reached just from the covered case, since a gap ends at w.size at the latest; f is
        // therefore not null here.
        if (regionEnd > w.size) {
            w.skip = true;
            f->sizeAdjustable = false;
            if (model.verbose()) {
                model.out() << "Block (and remaining section contents) @ " << w.address << "in func "
                            << (f->name ? f->name : "(none)") << " ending at "
                            << w.section.at(static_cast<uint32_t>(regionEnd))
                            << " ignored as it extends past section: " << w.section << "\n\n";
            }
            end = w.size;
        } else if (w.skip) {
            // Skipped code never becomes a block, so it is not decoded: it
            // may hold bytes that are no instructions.
            end = static_cast<uint32_t>(regionEnd);
        } else {
            end = walkInstructions(w, static_cast<uint32_t>(regionEnd), w.function);
        }
    } else {
        w.isData = true;
        Address change = model.nextKindChange(w.address);
        // A change in another section, or the empty Address, fails these tests and the data runs
        // to the section's end.
        end = change.sameSection(w.section) && change.off > w.offset && change.off < w.size ? change.off : w.size;
    }
    w.length = end - w.offset;
    w.offset = end;
    return w.length;
}

} // namespace pa
