// Hardware interrupt vector tables, one per base address. The store is a
// hash table of seven buckets keyed by the base, and its bucket order is the
// order the tables are written in.
#include "zep18_vectors.h"

#include <cstdint>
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

const void *keyOf(uint32_t base)
{
    return reinterpret_cast<const void *>(static_cast<uintptr_t>(base));
}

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
        symAlert(2016, fn, symSourceName(fn));
    }
    for (isp_irqIterBegin(isp); isp_irqIterHasNext(isp);) {
        const uint32_t irq = isp_irqIterNext(isp);
        DB_ASSERT(irq != UINT32_MAX);
        if (irq >= 4096)
            continue;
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
        isp_setDefault(isp, false);
        isp_clearIRQs(isp);
        symAlert(2017, fn);
    }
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
    vec_free(v);
    return out;
}

void writeHardwareTable(ivt_table_t *t, bool vectored, bool ignore)
{
    emitDirect(";\n; H/W Interrupt Vector Table @ 0x%X\n;\n", t->base);
    mach_setVectorPsect(t->name);
    // The table's lines below bypass the buffer: its psect goes out first.
    emitPsectDirective(false);
    if (vectored && !ignore)
        emitDirect("global\t%s\n", t->undefLabel);
    emitDirect("global\t%s\n%s:\n", t->baseLabel, t->baseLabel);
    if (vectored) {
        const int32_t top = cg_chip ? chip_getMaxIntSrc(cg_chip) : -1;
        for (int32_t irq = 0; irq <= top; irq++) {
            const uint32_t n = static_cast<uint32_t>(irq);
            if (cg_chip && chip_hasIntSrc(cg_chip, n)) {
                const char *src = chip_getIntSrcName(cg_chip, n);
                emitDirect("; Vector %d : %s\n", irq, src);
                sym_symbol_t *fn = n < t->vector.size() && t->vector[n] ? t->vector[n] : t->defaultISR;
                if (fn) {
                    emitDirect("\tdw %s >> %u\n", symCallName(fn), t->shift);
                } else if (ignore) {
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
        if (!ignore)
            emitDirect("%s:\n\t%s\n", t->undefLabel, undefIntInstruction());
        return;
    }
    const bool two = mach_int_numLevels() >= 2;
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
        emit("org 0x%x\n", t->lowOffset);
        emit("; low-priority vector\n");
        slot(t->lowISR, "low-priority ");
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
    const bool hardware = chip_supportsHIVT(cg_chip), vectored = hardware && mach_int_vectoredMode();
    if (!hardware)
        return;
    for (uint32_t level = mach_int_numLevels(); level >= 1; level--) {
        vec_t *fns = int_levelFunctions(level);
        for (uint32_t i = 0; fns && i < vec_size(fns); i++) {
            auto *fn = static_cast<sym_symbol_t *>(vec_elementAt(fns, i));
            if (!fn || (fn->s_flags & S_DECLONLY) || namedByAssembly(fn))
                continue;
            isp_t *isp = fn->s_intspec;
            DB_ASSERT(isp != NULL);
            if (!isp)
                continue;
            DB_ASSERT(isp_hasBases(isp));
            for (isp_baseIterBegin(isp); isp_baseIterHasNext(isp);) {
                ivt_table_t *t = tableOf(isp_baseIterNext(isp), vectored);
                if (vectored)
                    vectoredEntry(t, fn, isp);
                else
                    classicEntry(t, fn, isp);
            }
        }
    }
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
        base = lowestBase;
        if (hash_count(tables) > 1)
            alert_noline(2023, base);
    } else {
        base = static_cast<uint32_t>(ivtbase);
    }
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
    }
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
}
