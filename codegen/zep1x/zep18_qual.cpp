#include "zep18_qual.h"

#include <strings.h>

#include <cstdlib>
#include <string>

#include "alert.h"
#include "cg_target.h"
#include "chip.h"
#include "cmode.h"
#include "interrupts.h"
#include "k18.h"
#include "lex.h"
#include "osdep_path.h"
#include "registry.h"
#include "zep18_spaces.h"
#include "zep1x_intspec.h"

namespace {

sym_symbol_t *hiISR, *loISR;

bool isFunction(const sym_symbol_t *sym)
{
    const sym_type_t *t = typeUnqual(sym->s_type);
    return t && t->t_item == T_FTN;
}

bool isQualified(const sym_symbol_t *sym)
{
    return sym->s_type && sym->s_type->t_item == T_QUAL;
}

void dropQualifier(sym_symbol_t *sym, uint64_t bits, const char *word)
{
    if (!(typeQuals(sym->s_type) & bits))
        return;
    alert_once(1324, word);
    sym->s_type = typeRemoveQuals(sym->s_type, bits);
}

bool k18Mode()
{
    return cmode_test(CMODE_K18 | CMODE_K18E) != 0;
}

// Declared in a header of the installation's include directory.
bool fromInstallation(const sym_symbol_t *sym)
{
    const char *file = sym->s_filename ? sym->s_filename : lex_state.curfile;
    const char *inc = reg_instdir(REG_INCLUDE);
    if (!file || !*file || !inc)
        return false;
    char *dir = osd_dirname(file);
    std::string a = dir ? dir : "", b = inc;
    free(dir);
    while (a.size() > 1 && (a.back() == '/' || a.back() == '\\'))
        a.pop_back();
    while (b.size() > 1 && (b.back() == '/' || b.back() == '\\'))
        b.pop_back();
    return strcasecmp(a.c_str(), b.c_str()) == 0;
}

// An object at a fixed address: it stays in a space whose range holds it,
// else it is data; addresses the compiler uses itself are warned of.
void absoluteObject(sym_symbol_t *sym)
{
    const uint64_t a = isBitType(sym->s_type) ? sym->s_addr / 8 : sym->s_addr;
    sym_varspace_t *sp = sym->s_space;
    if (sp && sp != sym_absspace && a >= sp->v_start && a < static_cast<uint64_t>(sp->v_start) + sp->v_size)
        return;
    if (typeQuals(sym->s_type) & Q_FAR)
        return;
    const bool inAbs = sp == sym_absspace;
    if (sym_dataspace)
        sym->s_space = sym_dataspace;
    // No device yet: nothing to measure against.
    const uint64_t ramTop = zep18_spacestate.ramTop;
    if (!ramTop)
        return;
    if (a > ramTop) {
        if (!fromInstallation(sym))
            alert_once(1262, symSourceName(sym), "data");
        return;
    }
    if (!inAbs)
        return;
    const zep18_spacestate_t &st = zep18_spacestate;
    const bool inTemps = st.btempSize && a >= st.btempStart && a < static_cast<uint64_t>(st.btempStart) + st.btempSize;
    if (a == 0 || inTemps)
        alert_once(2084, symSourceName(sym));
}

void objectQualifiers(sym_symbol_t *sym)
{
    const uint64_t q = typeQuals(sym->s_type);
    if (k18Mode() && (q & Q_ROM)) {
        sym->s_type = typeAddQuals(sym->s_type, Q_CONST);
        if (sym->s_storage >= GLOBVAR) {
            if (!sym->s_space || !k18IsMappedSpace(sym->s_space->v_name))
                sym->s_space = sym_codespace;
        } else {
            alert_text("E", "Only global or static variables may have the \"rom\" storage class");
        }
    }
    if ((typeQuals(sym->s_type) & Q_CONST) && (sym->s_flags & ABSADDR)) {
        zep18_tblptr.absConstSeen = true;
        if (sym->s_addr > zep18_tblptr.absConstTop)
            zep18_tblptr.absConstTop = sym->s_addr;
        return;
    }
    if (sym->s_storage == STOR_AUTO && isBitType(sym->s_type))
        alert(698);
    if (sym->s_flags & ABSADDR)
        absoluteObject(sym);
}

} // namespace

sym_symbol_t *qual_hiPriorityISR()
{
    return hiISR;
}

sym_symbol_t *qual_loPriorityISR()
{
    return loISR;
}

void qual_reset()
{
    hiISR = loISR = nullptr;
}

void mach_varQualifiers(sym_symbol_t *sym)
{
    if (!sym)
        return;
    mach_int_checkQualifiers(sym);
    const bool staticLocal = symIsStaticLocal(sym);
    if (staticLocal && isQualified(sym)) {
        dropQualifier(sym, Q_FAR, "far");
        dropQualifier(sym, Q_NEAR, "near");
    }
    if ((staticLocal || sym->s_storage == STOR_AUTO) && symHasSpecifier(sym, "__address__"))
        alert(1457, symSourceName(sym));
    if (isQualified(sym)) {
        dropQualifier(sym, Q_OVERLAY, "overlay");
        // The bits that name eeprom alone: its volatile stays.
        if (typeQuals(sym->s_type) & (Q_EEPROM & ~Q_VOLATILE)) {
            alert_once(2026, "eeprom");
            sym->s_type = typeRemoveQuals(sym->s_type, Q_EEPROM & ~Q_VOLATILE);
        }
        const uint64_t q = typeQuals(sym->s_type);
        if (sym->s_storage >= GLOBVAR && (q & Q_CONST) && !isFunction(sym) && (!k18Mode() || !(q & Q_ROM)))
            sym->s_space = sym_codespace;
    }
    if (sym->s_flags & ABSADDR)
        sym->s_flags2 |= S2_VOLACCESS;
    if (!isFunction(sym)) {
        objectQualifiers(sym);
        return;
    }
    if (int_isISR(sym) && cg_chip && !chip_supportsHIVT(cg_chip)) {
        if (typeQuals(sym->s_type) & Q_LOWPRI)
            loISR = sym;
        else
            hiISR = sym;
    }
}
