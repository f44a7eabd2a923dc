/*
 * Performs one outlining pass over a set of object files. Pass::run reads each object into the
 * code model and places its accepted sections one after another in a single VMA space, so that a
 * position in any file is one number. Runs of eligible instructions go to the CodeOutliner, which
 * calls back to price and trim a candidate and to record an accepted one. When all edits are
 * known, EditSpans tells how far each symbol and relocation moves, and these distances become the
 * fixups that WriteFiles applies with the edits.
 */
#include "pa/PAPass.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>

#include "pa/Arch.h"
#include "pa/Block.h"
#include "pa/CodeModel.h"
#include "pa/CodeOutliner.h"
#include "pa/Elf.h"
#include "pa/Function.h"
#include "pa/InstSequence.h"
#include "pa/OutlineWriter.h"
#include "pa/PAException.h"

namespace pa {

// Part of each outlined name. The number behind it restarts at 0 with each pass, so this value
// must differ between passes whose results end up in one link.
int paRun = 0;

std::string makeOutlinedName(uint32_t n)
{
    // Both numbers are in hexadecimal: run 1 and index 10 give __pa__1_a.
    char text[48];
    std::snprintf(text, sizeof text, "__pa__%x_%x", static_cast<unsigned>(paRun), static_cast<unsigned>(n));
    return text;
}

std::string makeOutlinedSectionName(uint32_t n)
{
    // The writer relies on the leading dot: it drops the first character to get the symbol's name.
    return "." + makeOutlinedName(n);
}

namespace {

struct ObjectRecord {
    uint32_t file = 0;
    uint32_t obj = 0;
    bool inArchive = false;
    std::vector<Section *> sections; // accepted, in index order
};

// The removed bytes of every replacement, by VMA, with prefix sums.
class EditSpans {
public:
    // before_[i] holds the bytes removed by the edits ahead of edit i, and one last element holds
    // the total, so it is one longer than starts_. Edits at 100 and 200 with 10 bytes each and
    // 4-byte calls give 0, 6, 12.
    explicit EditSpans(const OutlineCollector &collector)
    {
        uint64_t sum = 0;
        for (const auto &[vma, edit] : collector.edits()) {
            uint32_t removed = edit->length - static_cast<uint32_t>(edit->callBytes.size());
            starts_.push_back(vma);
            lengths_.push_back(edit->length);
            calls_.push_back(static_cast<uint32_t>(edit->callBytes.size()));
            before_.push_back(static_cast<uint32_t>(sum));
            sum += removed;
        }
        before_.push_back(static_cast<uint32_t>(sum));
    }

    // Bytes removed by the edits that start before x.
    uint32_t removedBefore(uint32_t x) const
    {
        // An edit that starts exactly at x does not count. In the example above, 100 gives 0, 101
        // and 200 give 6, and 201 gives 12, where the search runs off the end and reads the total.
        return before_[static_cast<size_t>(std::lower_bound(starts_.begin(), starts_.end(), x) - starts_.begin())];
    }
    // The edit that holds x strictly after its first byte; -1 when none.
    ptrdiff_t inside(uint32_t x) const
    {
        auto it = std::lower_bound(starts_.begin(), starts_.end(), x);
        if (it == starts_.begin())
            return -1;
        // The edit before the one found is the last to start below x. Neither its first byte nor
        // the byte behind it counts as inside: for an edit at 100 of length 10, only 101 to 109
        // do.
        size_t i = static_cast<size_t>(it - starts_.begin()) - 1;
        return x - starts_[i] < lengths_[i] ? static_cast<ptrdiff_t>(i) : -1;
    }
    // Where x lies after the edits; a point inside an occurrence goes to its
    // call, or behind the call when it ends a span.
    uint32_t moved(uint32_t x, bool spanEnd) const
    {
        ptrdiff_t i = inside(x);
        if (i < 0)
            return x - removedBefore(x);
        // For the edit at 100 with a 4-byte call, the point 105 becomes 100, or 104 as the end of
        // a span, so a symbol that ends there still covers the call.
        uint32_t s = starts_[static_cast<size_t>(i)];
        return s - removedBefore(s) + (spanEnd ? calls_[static_cast<size_t>(i)] : 0);
    }

private:
    std::vector<uint32_t> starts_, lengths_, calls_, before_;
};

// A value to be corrected, expressed as a VMA range: whatever the edits remove within the range is
// what the value loses. Offsets and symbol values are measured from the section's start, sizes and
// addends from a symbol.
struct Entry {
    uint32_t kind;
    uint32_t start, end;
    int32_t shrink = 0;
    const Relocation *reloc = nullptr;
    const FuncSymbol *symbol = nullptr;
    Address address;
    // False for the addend of a relocation inside an occurrence: the original entry is left alone,
    // but the copy in the outlined section still uses the shrink.
    bool active = true;
    bool exact = false; // shrink already known

    Entry(uint32_t kind, uint32_t start, uint32_t end) : kind(kind), start(start), end(end) {}
};

// Shrink of every entry: the bytes removed by the edits in [start, end).
void AdjustEntries(std::vector<Entry> &entries, const EditSpans &spans)
{
    for (Entry &e : entries) {
        if (e.exact)
            continue;
        // A range that ends inside an occurrence has no definite new length. The start is tested
        // only for sizes and addends, because the other two kinds begin at a section's first byte.
        if (spans.inside(e.end) >= 0 || (e.kind != kFixupRelocOffset && e.kind != kFixupSymbolValue &&
                                         spans.inside(e.start) >= 0))
            PA_THROW("Outlined VMA range spans fixup");
        e.shrink = static_cast<int32_t>(spans.removedBefore(e.end) - spans.removedBefore(e.start));
    }
}

// The state for a single pass. VMAs, objects and edits pile up in its members, and the edits point
// to relocations owned by model_, so an object serves one run and must stay alive until the files
// are written.
class Pass {
public:
    Pass(const std::vector<WorkFile> &files, const PASettings &settings, std::ostream &out)
        : files_(files), settings_(settings), out_(out), arch_(Arch::instance())
    {
        model_.setOutput(out);
        model_.setVerbose(settings.verbose);
    }

    std::vector<std::string> run();

private:
    void readObject(const ElfObject &object, const WorkFile &work, ObjectRecord &record);
    void acceptSection(const ElfObject &object, const ElfSection &s, ObjectRecord &record);
    void feed(CodeOutliner &outliner);
    void feedRun(CodeOutliner &outliner, const BasicBlock &b, uint32_t from, uint32_t to);
    int outlineInfo(OutlineInfo &info, uint32_t &seqLen, std::vector<uint32_t> &pcs, uint32_t &numOccs,
                    uint32_t &trim);
    int processSequence(int32_t seqLen, const std::vector<uint32_t> &pcs);
    std::vector<Entry> fixupEntries() const;

    const std::vector<WorkFile> &files_;
    const PASettings &settings_;
    std::ostream &out_;
    Arch &arch_;
    CodeModel model_;
    VMemMap vmem_;
    // Must stay below model_ and vmem_: members are initialised in order of declaration, and this
    // one is built from both.
    FunctionMap functions_{model_, vmem_};
    std::vector<std::unique_ptr<Section>> sections_;
    std::vector<ObjectRecord> objects_;
    // Symbols the code model passed over; they move with the code all the same.
    std::vector<std::unique_ptr<FuncSymbol>> others_;
    std::map<SymbolKey, FuncSymbol *> othersByKey_;
    uint32_t vma_ = 0;
    bool haveAttributes_ = false;
    uint32_t secType_ = 0, secFlags_ = 0, secAlign_ = 0;
    std::unique_ptr<OutlineCollector> collector_;
    // Relocations that lie inside accepted occurrences. Their entries lose their effect at the old
    // place, so they get no offset fixup, and their addend fixups are inactive.
    std::set<const Relocation *> replaced_;
};

void Pass::readObject(const ElfObject &object, const WorkFile &work, ObjectRecord &record)
{
    model_.setIgnoredFunctions(settings_.ignoredFunctions);
    for (const SymbolEntry &entry : SymbolIterator(object)) {
        // Symbols go in before the sections are judged below, since sectionHasFunctions asks the
        // model for them.
        if (model_.addFuncSymbol(object, entry))
            continue;
        const GElf_Sym &sym = entry.sym;
        uint32_t type = GELF_ST_TYPE(sym.st_info);
        // Undefined symbols and those with reserved section indexes have no place in a section
        // that could move. The others are kept so that labels and data in code follow the edits.
        if (sym.st_shndx == SHN_UNDEF || sym.st_shndx >= SHN_LORESERVE || type == STT_SECTION || type == STT_FILE)
            continue;
        auto other = std::make_unique<FuncSymbol>();
        other->key = {object.fileNumber(), object.objectNumber(), entry.symtabIndex, entry.index};
        other->section = sym.st_shndx;
        other->value = static_cast<uint32_t>(sym.st_value);
        other->size = static_cast<uint32_t>(sym.st_size);
        othersByKey_[other->key] = other.get();
        others_.push_back(std::move(other));
    }
    for (const RelocationEntry &entry : RelocationIterator(object))
        model_.addRelocation(object, entry);

    for (const ElfSection &s : SectionIterator(object, 1)) {
        const char *name = object.GetSectionName(s);
        std::string sectionName = name ? name : "";
        Address at{object.fileNumber(), object.objectNumber(), s.index, 0};
        const char *reason = nullptr;
        // Each reason starts with the bracket that closes the one opened in the message below. A
        // section skipped here gets no VMA, so the passed-over symbols in it keep vmaKnown false
        // and are left as they are.
        if (work.discardedSections.count(sectionName))
            reason = ") - section discarded by linker";
        else if (s.shdr->sh_type != SHT_PROGBITS || !(s.shdr->sh_flags & SHF_EXECINSTR) || s.shdr->sh_size == 0)
            reason = ") - not an instruction section";
        else if (!model_.sectionHasFunctions(at))
            reason = ") - does not have any function symbols";
        if (reason) {
            if (settings_.verbose)
                out_ << "Skipping " << object.name() << "(" << sectionName << reason << "\n";
            continue;
        }
        acceptSection(object, s, record);
    }
}

void Pass::acceptSection(const ElfObject &object, const ElfSection &s, ObjectRecord &record)
{
    Address at{object.fileNumber(), object.objectNumber(), s.index, 0};
    // The base must be handed out before vma_ advances: symbols and relocations of this section
    // measure their positions from it.
    model_.assignSectionVMA(at, vma_);
    for (auto &other : others_) {
        if (other->key.file == at.file && other->key.obj == at.obj && other->section == at.sec) {
            other->sectionVMA = vma_;
            other->vmaKnown = true;
        }
    }
    // The outlined sections of all files take their type, flags and alignment from the first
    // accepted section.
    if (!haveAttributes_) {
        haveAttributes_ = true;
        secType_ = s.shdr->sh_type;
        secFlags_ = s.shdr->sh_flags;
        secAlign_ = s.shdr->sh_addralign;
    }
    std::span<const uint8_t> bytes = object.GetData(s);
    auto section = std::make_unique<Section>(&model_);
    for (CodeRegionWalker w(bytes.data(), static_cast<uint32_t>(bytes.size()), model_, at); w.start;
         forwardCodeBlock(w)) {
        std::unique_ptr<Block> block;
        if (w.isData)
            block = std::make_unique<DataBlock>(w.start, w.length, &model_, w.address, vma_);
        else if (!w.skip)
            block = std::make_unique<BasicBlock>(w.start, w.length, &model_, w.address, vma_);
        if (block)
            vmem_.add(section->add(std::move(block)));
        // VMAs advance over skipped regions too, although these get no block. This keeps the
        // section's base plus an offset equal to the VMA, which the fixup ranges rely on.
        vma_ += w.length;
    }
    // Building functions splits blocks: walk a snapshot.
    std::vector<Block *> blocks;
    for (const auto &b : section->blocks())
        blocks.push_back(b.get());
    for (Block *b : blocks)
        if (b->isBasicBlock())
            functions_.LookupCreate(*section, b->vma());
    record.sections.push_back(section.get());
    sections_.push_back(std::move(section));
}

void Pass::feedRun(CodeOutliner &outliner, const BasicBlock &b, uint32_t from, uint32_t to)
{
    // from and to are byte offsets within the block, not instruction numbers.
    Address start = b.address().at(b.address().off + from);
    Address end = start.at(start.off + (to - from));
    std::vector<const Relocation *> relocs;
    for (Relocation *r : model_.relocationsIn(start, end.at(end.off + 1)))
        relocs.push_back(r);
    outliner.addInsnSequence(b.vma() + from, b.data() + from, b.data() + to, relocs);
}

// Cuts each basic block into the longest runs of eligible instructions, so that an excluded one is
// never offered. With five instructions and bit 2 set, the runs are instructions 0 to 1 and 3 to
// 4.
void Pass::feed(CodeOutliner &outliner)
{
    for (const ObjectRecord &object : objects_) {
        // Archive members cannot be rewritten in place.
        if (object.inArchive)
            continue;
        for (const Section *section : object.sections) {
            for (const auto &block : section->blocks()) {
                if (block->size() == 0 || !block->isBasicBlock())
                    continue;
                const auto &b = static_cast<const BasicBlock &>(*block);
                if (b.outliningDisabled || b.instructionCount() == 0)
                    continue;
                uint32_t index = 0, runStart = 0;
                bool open = false;
                for (InstIterator it = b.instBegin(); !it.atEnd(); ++it, ++index) {
                    uint32_t off = static_cast<uint32_t>(it.position() - b.data());
                    // A set bit excludes an instruction, and so does an index beyond the bitset.
                    bool eligible = index < b.insnBits.size() && !b.insnBits.test(index);
                    if (eligible) {
                        // The type of an unknown relocation is lost: such an
                        // instruction could not be copied faithfully.
                        Address a = b.address().at(b.address().off + off);
                        for (Relocation *r : model_.relocationsIn(a, a.at(a.off + it.length())))
                            if (r->type == R_QEL_ME_TOO)
                                eligible = false;
                    }
                    if (eligible && !open) {
                        open = true;
                        runStart = off;
                    } else if (!eligible && open) {
                        open = false;
                        feedRun(outliner, b, runStart, off);
                    }
                }
                // A run that reaches the block's end meets no excluded instruction to close it, so
                // it is handed over here.
                if (open)
                    feedRun(outliner, b, runStart, b.size());
            }
        }
    }
}

// Called for a candidate to fill in the costs of calling and returning, and to shorten it so that
// no occurrence cuts a conditional block in two. A length of 0 means that nothing usable is left.
// Entries of 0xFFFFFFFF in pcs stand for no occurrence and are passed over.
int Pass::outlineInfo(OutlineInfo &info, uint32_t &seqLen, std::vector<uint32_t> &pcs, uint32_t &numOccs,
                      uint32_t &trim)
{
    if (!arch_.usesReturnVariants()) {
        info.seqType = 4;
        info.callCost = arch_.callCost(false, false);
        info.returnOverhead = arch_.returnOverhead(false, false);
    } else {
        std::vector<uint32_t> live;
        for (uint32_t pc : pcs)
            if (pc != 0xFFFFFFFFu)
                live.push_back(pc);
        // One body serves all occurrences, so the way it returns must suit the registers of all of
        // them together.
        auto [registers, simple] = functions_.registerUnion(live);
        if (simple) {
            info.seqType = 2;
            bool test = arch_.returnVariantRegisterTest(registers);
            info.callCost = arch_.callCost(true, test);
            info.returnOverhead = arch_.returnOverhead(true, test);
        } else {
            info.seqType = 1;
            if (arch_.returnVariantRegisterTest(registers)) {
                info.callCost = arch_.callCost(false, true);
                info.returnOverhead = arch_.returnOverhead(false, true);
            } else if (arch_.returnVariantFallback()) {
                info.callCost = arch_.callCost(false, false);
                info.returnOverhead = arch_.returnOverhead(false, false);
            } else {
                // No way of returning fits these registers and there is no fallback, so the
                // candidate is reduced to nothing.
                seqLen = 0;
                return 0;
            }
        }
    }
    // With no occurrences there is nothing to trim, and the call only delivers costs.
    if (numOccs == 0)
        return 0;
    for (uint32_t pc : pcs) {
        // InstSequence throws on a count of zero, so the loop must end as soon as nothing remains.
        if (seqLen == 0)
            break;
        if (pc == 0xFFFFFFFFu)
            continue;
        InstSequence sequence(pc, seqLen, vmem_);
        auto [offset, length] = OfsLenWOPartialITBlocks(sequence);
        // The occurrences may sit differently within conditional blocks, so the strictest result
        // holds for all: the largest part dropped in front and the smallest length. If the first
        // yields offset 2 and length 5 from 8 instructions, the next one is measured with 5.
        trim = std::max(trim, offset);
        seqLen = std::min(seqLen, length);
    }
    return 0;
}

int Pass::processSequence(int32_t seqLenIn, const std::vector<uint32_t> &pcsIn)
{
    uint32_t seqLen = static_cast<uint32_t>(seqLenIn);
    std::vector<uint32_t> pcs = pcsIn;
    // After sorting, the occurrence with the lowest VMA supplies the body and, by coming first in
    // the list, decides which file receives the outlined function.
    std::sort(pcs.begin(), pcs.end());
    std::vector<OccurrenceRecord> occurrences;
    std::vector<uint8_t> body;
    uint32_t length = 0;
    for (uint32_t pc : pcs) {
        // Building the sequence also checks that pc is an instruction boundary and that all its
        // instructions lie within one basic block; otherwise it throws.
        InstSequence sequence(pc, seqLen, vmem_);
        const BasicBlock &b = *sequence.block();
        uint32_t off = pc - b.vma();
        // Instructions differ in size, so the byte length comes from the positions and not from
        // the count.
        uint32_t len = static_cast<uint32_t>(sequence.end().position() - sequence.begin().position());
        if (occurrences.empty()) {
            body.assign(b.data() + off, b.data() + off + len);
            length = len;
        } else if (len != length) {
            PA_THROW("Occurrences of one sequence differ in length");
        }
        OccurrenceRecord record;
        record.pc = pc;
        record.address = b.address().at(b.address().off + off);
        for (Relocation *r : model_.relocationsIn(record.address, record.address.at(record.address.off + len))) {
            record.relocations.push_back(r);
            replaced_.insert(r);
        }
        occurrences.push_back(std::move(record));
    }
    // Handed over in one call after all occurrences are gathered, because the collector checks the
    // whole list before it records anything.
    collector_->AddOutlinedFunction(body.data(), length, occurrences);
    if (settings_.verbose) {
        const Function &f = functions_.Lookup(pcs.front());
        out_ << "In function: \"" << (f.symbol().name ? f.symbol().name : "") << "\", ofs from func beginning: 0x"
             << std::hex << pcs.front() - f.start() << std::dec << ", seqLen: " << seqLen
             << ", numOccs: " << pcs.size() << std::endl
             << "\n";
        InstSequence first(pcs.front(), seqLen, vmem_);
        for (InstIterator it = first.begin(); it != first.end(); ++it)
            arch_.traceInstruction(*it);
    }
    return 0;
}

// Builds the ranges for symbols and relocations that the code model knows. run adds entries for
// the passed-over symbols later, with their shrink already worked out.
std::vector<Entry> Pass::fixupEntries() const
{
    std::vector<Entry> entries;
    for (const auto &[address, s] : model_.symbols()) {
        // A symbol at offset 0 without a size has nothing before it and nothing in it that could
        // shrink. Without a known VMA its section was not accepted, so no edit lies there.
        if ((s->value == 0 && s->size == 0) || !s->vmaKnown)
            continue;
        Entry value(kFixupSymbolValue, s->sectionVMA, s->sectionVMA + s->value);
        value.symbol = s.get();
        value.address = address;
        entries.push_back(value);
        if (s->sizeAdjustable) {
            // Only bytes removed between the symbol's start and its end reduce its size.
            Entry size(kFixupSymbolSize, s->sectionVMA + s->value, s->sectionVMA + s->value + s->size);
            size.symbol = s.get();
            size.address = address;
            entries.push_back(size);
        }
    }
    for (const auto &[address, r] : model_.relocations()) {
        bool inside = replaced_.count(r.get()) != 0;
        if (!inside && r->vmaKnown) {
            Entry offset(kFixupRelocOffset, r->sectionVMA, r->sectionVMA + r->location.off);
            offset.reloc = r.get();
            offset.address = address;
            entries.push_back(offset);
        }
        // Only an explicit addend can be corrected.
        if (!r->isRela())
            continue;
        if (r->symbol && r->symbol->vmaKnown) {
            // From the symbol itself: its value moves by the edits before it.
            uint32_t base = r->symbol->sectionVMA + r->symbol->value;
            // With the symbol at 0x100, the target at 0x140 and 6 bytes removed between them, the
            // addend 0x40 must become 0x3A.
            Entry addend(kFixupRelocAddend, base, TargetVMA(*r));
            addend.reloc = r.get();
            addend.address = address;
            addend.active = !inside;
            // The target lies before the symbol. The ends are swapped so that the range runs
            // upwards, and exact keeps AdjustEntries from storing a shrink with the wrong sign;
            // run computes the negative one.
            if (addend.end < addend.start) {
                std::swap(addend.start, addend.end);
                addend.exact = true; // negative: computed below
            }
            entries.push_back(addend);
        }
    }
    return entries;
}

std::vector<std::string> Pass::run()
{
    arch_.Init(settings_.archOptions);
    arch_.setVerbose(settings_.verbose, &out_);
    CodeOutliner outliner(arch_.minSequenceLength());
    outliner.setVerbose(settings_.verbose);
    outliner.setOutput(out_);

    for (uint32_t i = 0; i < files_.size(); ++i) {
        // Files are numbered from 1, as WriteFiles expects when it looks up the path. Within a
        // file, n numbers the objects, of which an archive can have several.
        ElfFile file(files_[i].path, O_RDONLY, i + 1);
        for (uint32_t n = 0; file.currentName(); file.next(), ++n) {
            ElfObject object(file, n);
            ObjectRecord record{i + 1, n, file.isArchive(), {}};
            readObject(object, files_[i], record);
            objects_.push_back(std::move(record));
        }
    }

    // Needs all objects to be read, since sequences may repeat across files.
    feed(outliner);
    collector_ = std::make_unique<OutlineCollector>(arch_.returnInstructionBytes(), arch_.callInstructionBytes());
    // The first callback prices and shortens candidates, the second records a chosen one in the
    // collector, which must therefore exist before the search starts.
    outliner.findRepeatedSequences(
        [this](OutlineInfo &info, uint32_t &seqLen, std::vector<uint32_t> &pcs, uint32_t &numOccs, uint32_t &trim) {
            return outlineInfo(info, seqLen, pcs, numOccs, trim);
        },
        [this](int32_t, int32_t seqLen, const std::vector<uint32_t> &pcs, uint32_t) {
            return processSequence(seqLen, pcs);
        });

    const OutlinerStats &st = outliner.stats();
    if (settings_.verbose) {
        double percent = st.bytes ? st.gain * 100.0 / st.bytes : 0.0;
        out_ << "insns: " << st.insns << " (considered: " << st.considered << ", unique: " << st.uniqueInsns
             << "), seqs: " << st.seqs << ", occs: " << st.occs << ", gain: " << st.gain << " of " << st.bytes
             << "bytes (" << percent << " %), elapsed time: " << st.elapsed << "\n";
    }
    // Nothing was outlined: no file is opened for writing, and the empty list reports that none
    // changed.
    if (collector_->edits().empty())
        return {};

    EditSpans spans(*collector_);
    std::vector<Entry> entries = fixupEntries();
    // Negative addends: the shrink between target and symbol, counted back.
    for (Entry &e : entries) {
        if (e.exact) {
            // The sign is turned because the distance counts backwards. With 6 bytes removed, the
            // shrink is -6, and subtracting it takes an addend of -0x40 to -0x3A.
            e.shrink = -static_cast<int32_t>(spans.removedBefore(e.end) - spans.removedBefore(e.start));
            if (spans.inside(e.start) >= 0 || spans.inside(e.end) >= 0)
                PA_THROW_IN("AdjustEntries", "Outlined VMA range spans fixup");
        }
    }
    try {
        AdjustEntries(entries, spans);
    } catch (const PAException &e) {
        throw PAException(e.what(), e.file().c_str(), e.line(), "AdjustEntries");
    }
    // Symbols the model passed over move as the code moves; one inside an
    // occurrence moves to the call.
    for (const auto &other : others_) {
        if (!other->vmaKnown)
            continue;
        // These symbols may point into an occurrence, so moved places them instead of
        // AdjustEntries, which would throw.
        uint32_t from = other->sectionVMA + other->value;
        uint32_t to = from + other->size;
        Entry value(kFixupSymbolValue, 0, 0);
        value.shrink = static_cast<int32_t>(from - spans.moved(from, false));
        value.symbol = other.get();
        value.address = {other->key.file, other->key.obj, other->section, other->value};
        value.exact = true;
        entries.push_back(value);
        if (other->size) {
            Entry size = value;
            size.kind = kFixupSymbolSize;
            // Both ends are moved and the new distance is compared with the old size. An edit at
            // 100 that replaces 10 bytes by 4 takes a symbol from 90 to 120 down to 90 to 114, a
            // shrink of 6.
            size.shrink = static_cast<int32_t>(other->size - (spans.moved(to, true) - spans.moved(from, false)));
            entries.push_back(size);
        }
    }
    for (const auto &[address, r] : model_.relocations()) {
        // Relocations with a symbol from the code model already have their entry from
        // fixupEntries.
        if (r->symbol || !r->isRela())
            continue;
        auto found = othersByKey_.find(r->symbolKey);
        if (found == othersByKey_.end() || !found->second->vmaKnown)
            continue;
        const FuncSymbol &s = *found->second;
        // The sum wraps, so a negative addend gives the right target, and no swap is needed
        // because moved handles each point by itself. With the same edit, a symbol at 90 and
        // addend 20 end up 14 apart, a shrink of 6.
        uint32_t from = s.sectionVMA + s.value, target = from + static_cast<uint32_t>(r->addend());
        int32_t moved = static_cast<int32_t>(spans.moved(target, false) - spans.moved(from, false));
        Entry addend(kFixupRelocAddend, 0, 0);
        addend.shrink = static_cast<int32_t>(static_cast<uint32_t>(r->addend()) - static_cast<uint32_t>(moved));
        addend.reloc = r.get();
        addend.address = address;
        addend.active = !replaced_.count(r.get());
        addend.exact = true;
        entries.push_back(addend);
    }

    OutlineWriter writer;
    writer.callRelocType = arch_.callRelocType();
    writer.rela = arch_.usesRelaRelocations();
    writer.sectionType = secType_;
    writer.sectionFlags = secFlags_;
    writer.sectionAlign = secAlign_;
    for (const WorkFile &f : files_)
        writer.paths.push_back(f.path);
    // The collector's edits come in VMA order, so each section's list ascends;
    // ApplyReplacementEdit depends on that order for its shifts.
    for (const auto &[vma, edit] : collector_->edits())
        writer.replacements[edit->file][edit->obj][edit->sec].push_back(edit.get());
    for (const auto &insertion : collector_->insertions()) {
        // The writer only borrows edits and insertions; collector_ owns them and outlives the
        // writing.
        writer.insertions[insertion->file][insertion->obj].push_back(insertion.get());
        writer.names[insertion.get()] = makeOutlinedSectionName(insertion->index);
    }
    // A stable sort keeps entries with the same end in the order they were made, so the list of
    // fixups does not vary between equal runs.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) { return a.end < b.end; });
    for (const Entry &e : entries) {
        // Whatever did not move needs no fixup.
        if (e.shrink == 0)
            continue;
        Fixup fx;
        fx.kind = e.kind;
        fx.delta = e.shrink;
        fx.reloc = e.reloc;
        fx.symbol = e.symbol;
        fx.active = e.active;
        writer.fixups[e.address.file][e.address.obj].push_back(fx);
    }
    return WriteFiles(writer, settings_.descriptors);
}

} // namespace

std::vector<std::string> runPAPass(const std::vector<WorkFile> &files, const PASettings &settings, std::ostream &out)
{
    Pass pass(files, settings, out);
    return pass.run();
}

} // namespace pa
