// Hardware interrupt vector tables, one per base address. The store is a
// hash table of seven buckets keyed by the base, and its bucket order is the
// order the tables are written in.
#include "zep18_vectors.h"
#include "zep1x_pragma.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "alert.h"
#include "cg_emit.h"
#include "cg_settings.h"
#include "cg_target.h"
#include "chip.h"
#include "chipinfo.h"
#include "hash.h"
#include "interrupts.h"
#include "intspec.h"
#include "mach.h"
#include "qvdebug.h"
#include "stringcache.h"
#include "zep18_exit.h"
#include "zep18_psect.h"
#include "zep18_startup.h"
#include "zep1x.h"

namespace {

// Collects the interrupt functions into vector tables and later writes the tables as assembly.
// buildVectorTables files the functions by base where the chip has hardware vectors, and otherwise
// into a dispatch list per level that is sorted, given shared flag tests and tracked for banks.
// emitIvtSelect, sivtContextISR and processSIVT read that result, so they must run after it. Of
// two functions competing for one place the first keeps it and the later one is reported. The
// state is file-wide and lives until zep18_vectorsReset deletes it.
struct ivt_table_t {
    uint32_t base;
    const char *name, *baseLabel;
    sym_symbol_t *lowISR, *highISR;
    uint32_t lowOffset;
    sym_symbol_t *defaultISR;
    std::vector<sym_symbol_t *> vector; // by IRQ
    const char *undefLabel;
    uint32_t shift;
};

// Created by the first tableOf call, so null means that no base has been named. It refers to the
// tables, while owned is the list they are deleted through.
hash_t *tables;
std::vector<ivt_table_t *> owned;
uint32_t lowestBase = UINT32_MAX;

uint32_t baseHash(const void *key)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(key));
}

int baseCompare(const void *a, const void *b)
{
    return a == b ? 0 : 1;
}

// The base number itself travels as the pointer value. baseHash and baseCompare work on that value
// and do not follow the pointer.
const void *keyOf(uint32_t base)
{
    return reinterpret_cast<const void *>(static_cast<uintptr_t>(base));
}

// Returns the table of a base, making it on first use. vectored matters at that moment alone, so
// it must be the same for every call between two resets.
ivt_table_t *tableOf(uint32_t base, bool vectored)
{
    if (!tables)
        tables = hash_new(7, baseHash, baseCompare);
    if (auto *t = static_cast<ivt_table_t *>(hash_lookup(tables, keyOf(base))))
        return t;
    auto *t = new ivt_table_t{};
    owned.push_back(t);
    t->base = base;
    t->name = strcache_printf("ivt0x%X", base);
    t->baseLabel = strcache_printf("%s_base", t->name);
    if (vectored) {
        t->undefLabel = strcache_printf("%s_undefint", t->name);
        const uint32_t h = cg_chip ? chip_getUndefIntHandling(cg_chip, 0) : 0;
        // A vector word holds the handler address shifted right by this count: with a shift of 2,
        // a handler at 0x1008 is stored as 0x402.
        t->shift = h == 2 ? 2 : h == 3 ? 1 : 0;
        DB_ASSERT(t->shift != 0);
    } else {
        t->lowOffset = mach_sivtDefault();
    }
    hash_insert(tables, keyOf(base), t);
    if (base < lowestBase)
        lowestBase = base;
    return t;
}

bool lowPriorityType(const sym_symbol_t *fn)
{
    return (typeQuals(fn->s_type) & Q_LOWPRI) != 0;
}

bool namedByAssembly(const sym_symbol_t *fn)
{
    return asmRefNames && fn->s_basename && hash_haskey(asmRefNames, fn->s_basename);
}

void vectoredEntry(ivt_table_t *t, sym_symbol_t *fn, isp_t *isp)
{
    if (isp_isDefault(isp)) {
        if (t->defaultISR)
            symAlert(2014, fn, t->base, symSourceName(t->defaultISR));
        else
            t->defaultISR = fn;
    } else if (!isp_hasIRQs(isp)) {
        // Such a function lands in no vector, since the loop below finds no number to file it
        // under.
        symAlert(2016, fn, symSourceName(fn));
    }
    for (isp_irqIterBegin(isp); isp_irqIterHasNext(isp);) {
        const uint32_t irq = isp_irqIterNext(isp);
        DB_ASSERT(irq != UINT32_MAX);
        // Bounds the vector at 4096 entries, however large a number the specifier holds.
        if (irq >= 4096)
            continue;
        // The gap is filled with nulls, which the writer later gives to the default function. IRQ
        // 5 in an empty table makes six entries, 0 to 4 of them null.
        if (t->vector.size() <= irq)
            t->vector.resize(irq + 1, nullptr);
        if (sym_symbol_t *had = t->vector[irq]) {
            const char *src = cg_chip ? chip_getIntSrcName(cg_chip, irq) : nullptr;
            symAlert(2015, fn, t->base, symSourceName(had), irq, src ? src : "");
        } else {
            t->vector[irq] = fn;
        }
    }
}

void classicEntry(ivt_table_t *t, sym_symbol_t *fn, isp_t *isp)
{
    if (isp_isDefault(isp) || isp_hasIRQs(isp)) {
        // A table without per-source vectors has no use for these parts. They are removed from the
        // specifier itself, so a function naming several bases is reported at the first one and
        // not again at the others.
        isp_setDefault(isp, false);
        isp_clearIRQs(isp);
        symAlert(2017, fn);
    }
    // A reference, so that the assignment below fills the table's own field.
    sym_symbol_t *&slot = lowPriorityType(fn) ? t->lowISR : t->highISR;
    if (slot)
        symAlert(2018, fn, t->base, symSourceName(fn), symSourceName(slot), int_functionLevel(fn));
    else
        slot = fn;
}

std::vector<ivt_table_t *> storeOrder()
{
    std::vector<ivt_table_t *> out;
    if (!tables)
        return out;
    vec_t *v = hash_values(tables);
    for (uint32_t i = 0; i < vec_size(v); i++)
        out.push_back(static_cast<ivt_table_t *>(vec_elementAt(v, i)));
    // Frees the list that hash_values made; the tables it pointed to stay alive.
    vec_free(v);
    return out;
}

void writeHardwareTable(ivt_table_t *t, bool vectored, bool ignore)
{
    emitDirect(";\n; H/W Interrupt Vector Table @ 0x%X\n;\n", t->base);
    mach_setVectorPsect(t->name);
    // The table's lines below bypass the buffer: its psect goes out first.
    emitPsectDirective(false);
    // The undefined-interrupt label is written at the end of the table just when unassigned
    // vectors are not ignored, so it is declared under the same condition.
    if (vectored && !ignore)
        emitDirect("global\t%s\n", t->undefLabel);
    emitDirect("global\t%s\n%s:\n", t->baseLabel, t->baseLabel);
    if (vectored) {
        // Without a chip this is -1: the loop does not run and the length computed below is 0.
        const int32_t top = cg_chip ? chip_getMaxIntSrc(cg_chip) : -1;
        for (int32_t irq = 0; irq <= top; irq++) {
            const uint32_t n = static_cast<uint32_t>(irq);
            if (cg_chip && chip_hasIntSrc(cg_chip, n)) {
                const char *src = chip_getIntSrcName(cg_chip, n);
                emitDirect("; Vector %d : %s\n", irq, src);
                // A number past the end of the vector and a null inside it both mean unassigned,
                // and both fall back to the default function.
                sym_symbol_t *fn = n < t->vector.size() && t->vector[n] ? t->vector[n] : t->defaultISR;
                if (fn) {
                    emitDirect("\tdw %s >> %u\n", symCallName(fn), t->shift);
                } else if (ignore) {
                    // Even an ignored vector takes up its space, because the hardware finds a
                    // vector by its position and the later ones must not move.
                    emitDirect("\tds %u\n", t->shift);
                } else {
                    alert_noline(2020, n, src, t->base, int_getUndefDescription());
                    emitDirect("\tdw %s >> %u\n", t->undefLabel, t->shift);
                }
            } else {
                emitDirect("; Vector %d : Undefined\n", irq);
                if (ignore)
                    emitDirect("\tds %u\n", t->shift);
                else
                    emitDirect("\tdw %s >> %u\n", t->undefLabel, t->shift);
            }
        }
        if (!ignore) {
            // Vector words hold the address shifted right: the handler
            // must start on that boundary, whatever the table's length.
            const uint32_t bytes = 2u * static_cast<uint32_t>(top + 1), align = 1u << t->shift;
            // 81 vectors take 162 bytes. With a shift of 2 the boundary is 4, 162 % 4 is 2, and 2
            // more are reserved. With a shift of 1 the length is already even.
            if (bytes % align)
                emitDirect("\tds %u\n", align - bytes % align);
            emitDirect("%s:\n\t%s\n", t->undefLabel, undefIntInstruction());
        }
        return;
    }
    const bool two = mach_int_numLevels() >= 2;
    // Fills one vector with a jump to its function. An empty one gets a warning and the
    // undefined-interrupt instruction, or nothing at all when such interrupts are ignored.
    auto slot = [&](sym_symbol_t *fn, const char *prefix) {
        if (fn) {
            mach_emitIsrJump(fn);
        } else if (!ignore) {
            alert_noline(2019, prefix, t->base, int_getUndefDescription());
            emit("\t%s\n", undefIntInstruction());
        }
    };
    emit("; high-priority vector\n");
    slot(t->highISR, two ? "high-priority " : "");
    if (two) {
        // The low vector is placed by its offset, so whatever the high slot wrote, or left out,
        // does not shift it.
        emit("org 0x%x\n", t->lowOffset);
        emit("; low-priority vector\n");
        slot(t->lowISR, "low-priority ");
    }
}


// ------------------------------------------------- software vector tables

struct sivt_entry_t {
    bool isr;                  // an ISR entry; else a common bit test
    int32_t bank = BANK_NONE;  // selected when the entry is reached
    // Tells an entry that no path has reported to yet from one whose paths disagree; bank is
    // BANK_NONE in both.
    bool bankKnown = false;
    ispf_t *group = nullptr;   // ISR entry
    sym_symbol_t *fn = nullptr;
    const chip_sfrfld_t *bit = nullptr; // common entry
    sivt_entry_t *target = nullptr;     // common entry: where a clear bit goes
    int32_t exitBank = BANK_NONE;
    // Bits that a common entry in front has already found set. The entry itself leaves out their
    // tests.
    std::vector<const chip_sfrfld_t *> tested;
};

struct sivt_table_t {
    sym_symbol_t *defaultISR = nullptr;
    std::vector<sivt_entry_t *> entries;
    // The function of the first entry after sorting, or the default function when there are no
    // entries.
    sym_symbol_t *contextISR = nullptr;
};

// Indexed by level, 1 or 2; slot 0 stays null.
sivt_table_t *sivtTables[3];
std::vector<sivt_entry_t *> ownedEntries;

sivt_table_t *sivtTable(uint32_t level)
{
    DB_ASSERT(level >= 1 && level <= 2);
    if (level < 1 || level > 2)
        level = 2;
    if (!sivtTables[level])
        sivtTables[level] = new sivt_table_t;
    return sivtTables[level];
}

sivt_entry_t *newEntry(bool isr)
{
    auto *e = new sivt_entry_t;
    e->isr = isr;
    ownedEntries.push_back(e);
    return e;
}

const char *levelPrefix(uint32_t level)
{
    if (mach_int_numLevels() < 2)
        return "";
    return level == 1 ? "low-priority " : "high-priority ";
}

const char *baseName(const sym_symbol_t *fn)
{
    return fn->s_basename ? fn->s_basename : symName(fn);
}

void takeDefault(sivt_table_t *tab, sym_symbol_t *fn, uint32_t level)
{
    if (tab->defaultISR)
        symAlert(2214, fn, levelPrefix(level), baseName(tab->defaultISR));
    else
        tab->defaultISR = fn;
}

// Compares descriptors by address, so one flag bit must be represented by one descriptor
// throughout.
bool tested(const sivt_entry_t *e, const chip_sfrfld_t *bit)
{
    for (const chip_sfrfld_t *b : e->tested)
        if (b == bit)
            return true;
    return false;
}

void noteTested(sivt_entry_t *e, const chip_sfrfld_t *bit)
{
    if (!tested(e, bit))
        e->tested.push_back(bit);
}

void softwareEntries(uint32_t level, sym_symbol_t *fn, isp_t *isp)
{
    sivt_table_t *tab = sivtTable(level);
    if (!isp_hasFlags(isp) && !isp_isDefault(isp)) {
        // A function with neither flags nor a default mark would never be dispatched. It is made
        // the level's default, with a warning, and the specifier is changed to match.
        isp_setDefault(isp, true);
        symAlert(2212, fn, baseName(fn), levelPrefix(level));
        takeDefault(tab, fn, level);
        return;
    }
    // A default function may name flags as well. It then takes the default place and also gets
    // entries of its own.
    if (isp_isDefault(isp)) {
        takeDefault(tab, fn, level);
        if (!isp_hasFlags(isp))
            return;
    }
    for (isp_flagsIterBegin(isp); isp_flagsIterHasNext(isp);) {
        ispf_t *g = isp_flagsIterNext(isp);
        bool conflict = false;
        for (sivt_entry_t *e : tab->entries) {
            // Two groups clash when neither has a priority and their flags are equal, or when both
            // have one and the numbers are equal. A group with a priority never clashes with one
            // without.
            const bool a = ispf_hasPriority(g), b = ispf_hasPriority(e->group);
            if ((!a && !b && ispf_equal(g, e->group)) ||
                (a && b && ispf_getPriority(g) == ispf_getPriority(e->group))) {
                symAlert(2213, fn, baseName(fn), ispf_toString(g), ispf_toString(e->group), baseName(e->fn));
                conflict = true;
            }
        }
        // The inner loop runs to its end, so each clash is reported before the group is dropped.
        if (conflict)
            continue;
        sivt_entry_t *e = newEntry(true);
        e->group = g;
        e->fn = fn;
        tab->entries.push_back(e);
    }
}

// The bank selected after a test of this bit. An access bank register needs no selection and
// leaves cur as it was; address 0xE34 gives 0xE34 / 256 = 14.
int32_t bitBank(const chip_sfrfld_t *bit, int32_t cur)
{
    if (!cg_chip || chip_isAccessBankAddr(cg_chip, bit->fld_address))
        return cur;
    return static_cast<int32_t>(bit->fld_address / 256);
}

// Joins the banks of the paths that lead to an entry. The first report is taken as it is, and a
// different one turns it into BANK_NONE for good: 14, then 15, then 14 again still ends as
// BANK_NONE.
void mergeBank(sivt_entry_t *e, int32_t bank)
{
    if (!e)
        return;
    if (!e->bankKnown) {
        e->bank = bank;
        e->bankKnown = true;
    } else if (e->bank != bank) {
        e->bank = BANK_NONE;
    }
}

// Entries sharing a leading bit test it once in front of them; a clear bit
// skips the whole run.
void prepareSoftwareTable(sivt_table_t *tab)
{
    std::vector<sivt_entry_t *> &seq = tab->entries;
    // A stable sort, so that groups comparing equal stay in the order their functions were
    // collected.
    std::stable_sort(seq.begin(), seq.end(),
                     [](const sivt_entry_t *a, const sivt_entry_t *b) { return ispf_compare(a->group, b->group) < 0; });
    // Must be read before the common entries go in, as those have no function.
    tab->contextISR = seq.empty() ? tab->defaultISR : seq.front()->fn;
    std::vector<sivt_entry_t *> next;
    for (size_t i = 0; i < seq.size(); i++) {
        sivt_entry_t *e = seq[i];
        // An entry that already has a tested bit belongs to an earlier run and does not start
        // another.
        if (e->tested.empty()) {
            for (uint32_t k = 0; k < ispf_countBits(e->group); k++) {
                const chip_sfrfld_t *bit = ispf_getBit(e->group, k);
                // j ends one past the run of neighbours that share the bit. For groups {X,Y},
                // {X,Z}, {W}, bit X gives j = 2: one test of X goes in front and a clear X leads
                // to {W}. Once a run is marked, its second entry has a tested bit, so the leader's
                // other bits find no run.
                size_t j = i + 1;
                while (j < seq.size() && seq[j]->tested.empty() && ispf_hasBit(seq[j]->group, bit))
                    j++;
                if (j == i + 1)
                    continue;
                noteTested(e, bit);
                for (size_t r = i + 1; r < j; r++)
                    noteTested(seq[r], bit);
                sivt_entry_t *c = newEntry(false);
                c->bit = bit;
                // Null when the run reaches the end of the list; a clear bit then leads to the
                // default handling.
                c->target = j < seq.size() ? seq[j] : nullptr;
                next.push_back(c);
            }
        }
        next.push_back(e);
    }
    // The skipped-to entry may itself have gained a common test in front. The jump must land on
    // that test, otherwise the entry would count a bit as tested that this path never looked at.
    // In cX, A, B, cY, C, D the target of cX moves from C to cY.
    for (size_t i = 0; i < next.size(); i++) {
        sivt_entry_t *c = next[i];
        if (c->isr || !c->target)
            continue;
        size_t t = i + 1;
        while (t < next.size() && next[t] != c->target)
            t++;
        DB_ASSERT(t < next.size());
        size_t k = t;
        while (k > i + 1 && !next[k - 1]->isr)
            k--;
        c->target = next[k];
    }
    seq = next;
    // Bank tracking through the dispatch sequence.
    for (size_t i = 0; i < seq.size(); i++) {
        sivt_entry_t *e = seq[i];
        // Jumps go forward, so one pass is enough: the paths into an entry have reported before it
        // is reached. The first entry has no report and starts with BANK_NONE.
        int32_t cur = e->bankKnown ? e->bank : BANK_NONE;
        sivt_entry_t *following = i + 1 < seq.size() ? seq[i + 1] : nullptr;
        if (!e->isr) {
            cur = bitBank(e->bit, cur);
            // The bank is selected before the bit is tested, so both outcomes leave with the same
            // one.
            mergeBank(following, cur);
            mergeBank(e->target, cur);
            continue;
        }
        std::vector<int32_t> banks;
        for (uint32_t k = 0; k < ispf_countBits(e->group); k++) {
            const chip_sfrfld_t *bit = ispf_getBit(e->group, k);
            if (tested(e, bit))
                continue;
            cur = bitBank(bit, cur);
            if (cur != BANK_NONE && std::find(banks.begin(), banks.end(), cur) == banks.end())
                banks.push_back(cur);
        }
        e->exitBank = cur;
        // The routine is entered with the bank its tests selected.
        if (cur >= 0)
            mach_setLabelBank(e->fn, cur);
        mergeBank(following, banks.size() == 1 ? banks.front() : banks.empty() ? cur : BANK_NONE);
    }
}

// Asked before the context is saved and again after it is restored. The answer must not change in
// between, or the flag would be set without being cleared.
bool softwareFlagNeeded()
{
    return data_stack_model == STACK_COMPILED && int_usedLevels() != 0 && mach_int_trackLevel() &&
           !mach_int_hasIntstat() && !suppress_output;
}

void writeSoftwareTable(uint32_t level)
{
    sivt_table_t *tab = sivtTable(level);
    const bool two = mach_int_numLevels() >= 2;
    const char *name = !two ? "sivt" : level == 1 ? "sivt_lo" : "sivt_hi";
    const char *title = !two ? "" : level == 1 ? "Low-priority " : "High-priority ";
    const uint32_t mask = 1u << level;
    // The level's one-bit mask, 2 for level 1 and 4 for level 2. The global is left changed here,
    // and processSIVT puts it back.
    intlevel = mask;
    emit(";\n; %sSIVT\n;\n", title);
    mach_setVectorPsect(name);
    // The flag goes up before the save and comes down after the restore, so it covers the whole
    // time the context is held.
    if (softwareFlagNeeded())
        int_setFlag(mask, true);
    mach_int_saveContext(level);
    const std::vector<sivt_entry_t *> &seq = tab->entries;
    auto indexOf = [&seq](const sivt_entry_t *e) {
        for (size_t i = 0; i < seq.size(); i++)
            if (seq[i] == e)
                return static_cast<uint32_t>(i);
        return static_cast<uint32_t>(seq.size());
    };
    for (uint32_t i = 0; i < seq.size(); i++) {
        const sivt_entry_t *e = seq[i];
        const char *end = strcache_printf("%s_entry_end_%u", name, i);
        int32_t cur = e->bankKnown ? e->bank : BANK_NONE;
        if (!e->isr) {
            emit("; entry %u : common bit-test (%s)\n", i, e->bit->fld_name ? e->bit->fld_name : "");
            const uint32_t t = e->target ? indexOf(e->target) : static_cast<uint32_t>(seq.size());
            // An entry has no label at its start, so the jump uses the end label of the one
            // before. Target 4 is reached through entry_end_3, and no target means the end of the
            // last entry.
            mach_emitFlagTest(e->bit, strcache_printf("%s_entry_end_%u", name, t - 1), cur);
            emit("%s:\n", end);
            continue;
        }
        emit("; entry %u : %s => %s \n", i, ispf_toString(e->group), baseName(e->fn));
        // Each clear bit jumps to the end label, so the function is reached when all bits of the
        // group are set. cur hands the bank from one test to the next.
        for (uint32_t k = 0; k < ispf_countBits(e->group); k++) {
            const chip_sfrfld_t *bit = ispf_getBit(e->group, k);
            if (tested(e, bit))
                emit("\t; %s already tested\n", bit->fld_name ? bit->fld_name : "");
            else
                cur = mach_emitFlagTest(bit, end, cur);
        }
        mach_emitIsrJump(e->fn);
        emit("%s:\n", end);
    }
    emit("\t; Default interrupt handling\n");
    emit("global %s_end\n%s_end:\n", name, name);
    // The jump leaves with the context still saved. The restore below belongs to a level without a
    // default function.
    if (tab->defaultISR) {
        mach_emitIsrJump(tab->defaultISR);
        return;
    }
    const uint32_t h = int_getUndefHandling();
    auto restore = [&] {
        mach_int_restoreContext(level);
        if (softwareFlagNeeded())
            int_setFlag(mask, false);
        mach_emitRetfie(level, nullptr);
    };
    std::string lower = title;
    if (!lower.empty())
        lower[0] = static_cast<char>(tolower(static_cast<unsigned char>(lower[0])));
    switch (h) {
    case UNDEFINTS_IGNORE:
        restore();
        break;
    // No restore follows these instructions, as control does not come back from them.
    case UNDEFINTS_RESET:
    case UNDEFINTS_SELFJMP:
        emitDirect("\t%s\n", undefIntInstruction());
        alert_noloc(2215, lower.c_str(), int_getUndefDescription());
        break;
    // Execution can go on after this instruction, so the context is restored and the interrupt
    // returned from.
    case UNDEFINTS_SWBP:
        emitDirect("\t%s\n", undefIntInstruction());
        restore();
        alert_noloc(2215, lower.c_str(), int_getUndefDescription());
        break;
    default:
        // No handling chosen (the code generator run on its own): the
        // default end is left to whoever links the program.
        break;
    }
}

} // namespace

bool mach_int_vectoredMode()
{
    return psectVectoredInterrupts();
}

uint32_t zep18_lowestVectorBase()
{
    return lowestBase;
}

void buildVectorTables()
{
    if (featureScan || !cg_chip)
        return;
    // Gives three cases: hardware tables by IRQ number, hardware tables with one vector per
    // priority, and software dispatch.
    const bool hardware = chip_supportsHIVT(cg_chip), vectored = hardware && mach_int_vectoredMode();
    for (uint32_t level = mach_int_numLevels(); level >= 1; level--) {
        if (!hardware && !int_levelHasSIVT(level))
            continue;
        vec_t *fns = int_levelFunctions(level);
        for (uint32_t i = 0; fns && i < vec_size(fns); i++) {
            auto *fn = static_cast<sym_symbol_t *>(vec_elementAt(fns, i));
            // Functions without a body here, and those whose names assembly code uses, get no
            // entry.
            if (!fn || (fn->s_flags & S_DECLONLY) || namedByAssembly(fn))
                continue;
            isp_t *isp = fn->s_intspec;
            DB_ASSERT(isp != NULL);
            if (!isp)
                continue;
            if (!hardware) {
                softwareEntries(level, fn, isp);
                continue;
            }
            DB_ASSERT(isp_hasBases(isp));
            // One function can serve several bases and is filed in the table of each.
            for (isp_baseIterBegin(isp); isp_baseIterHasNext(isp);) {
                ivt_table_t *t = tableOf(isp_baseIterNext(isp), vectored);
                if (vectored)
                    vectoredEntry(t, fn, isp);
                else
                    classicEntry(t, fn, isp);
            }
        }
        // Sorting and sharing need the complete list, so this waits for the level's last function.
        if (!hardware)
            prepareSoftwareTable(sivtTable(level));
    }
}

sym_symbol_t *sivtContextISR(uint32_t levelMask)
{
    // The context function is set by prepareSoftwareTable; a call before that, or for a level
    // without functions, fails the check.
    sivt_table_t *tab = sivtTable(int_maskToLevel(levelMask));
    DB_ASSERT(tab->contextISR != NULL);
    return tab->contextISR;
}

void emitIvtSelect()
{
    if (!tables || hash_count(tables) == 0)
        return;
    int32_t ivtbase = int_getIvtbaseInit();
    DB_ASSERT(ivtbase != HIVTBASE_UNKNOWN);
    if (ivtbase == HIVTBASE_NONE)
        return;
    uint32_t base;
    if (ivtbase == HIVTBASE_DEFAULT) {
        // With several tables the lowest base is a guess, hence the warning that names it.
        base = lowestBase;
        if (hash_count(tables) > 1)
            alert_noline(2023, base);
    } else {
        base = static_cast<uint32_t>(ivtbase);
    }
    // A base that no function named has no label to point at, so it is reported and no set-up is
    // written.
    if (auto *t = static_cast<ivt_table_t *>(hash_lookup(tables, keyOf(base))))
        mach_emitIvtBaseSetup(t->baseLabel);
    else
        alert_noline(2024, base);
}

void processSIVT()
{
    const bool hardware = cg_chip && chip_supportsHIVT(cg_chip);
    if (hardware && tables && hash_count(tables)) {
        const bool vectored = mach_int_vectoredMode(), ignore = int_getUndefHandling() == UNDEFINTS_IGNORE;
        for (ivt_table_t *t : storeOrder())
            writeHardwareTable(t, vectored, ignore);
    } else {
        // writeSoftwareTable overwrites intlevel for each level it writes.
        const uint32_t saved = intlevel;
        for (uint32_t level = 1; level <= mach_int_numLevels(); level++)
            if (int_levelHasSIVT(level))
                writeSoftwareTable(level);
        intlevel = saved;
    }
    absFunctionsEmit();
    // The trailer closes the assembly file, so nothing may be written after it.
    emitModuleEnd();
}

void zep18_vectorsReset()
{
    if (tables)
        hash_free(tables);
    tables = nullptr;
    for (ivt_table_t *t : owned)
        delete t;
    owned.clear();
    lowestBase = UINT32_MAX;
    // Taken by reference, so that the slots become null and sivtTable makes new tables for the
    // next program.
    for (sivt_table_t *&t : sivtTables) {
        delete t;
        t = nullptr;
    }
    // Covers the common entries too, as newEntry lists both kinds.
    for (sivt_entry_t *e : ownedEntries)
        delete e;
    ownedEntries.clear();
}
