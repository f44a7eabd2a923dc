#include "zep18_qual.h"

#include <strings.h>

#include <cctype>
#include <cstring>

#include <cstdlib>
#include <string>

#include "alert.h"
#include "cg_main.h"
#include "hash.h"
#include "metadata.h"
#include "qvdebug.h"
#include "stringcache.h"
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
#include "zep1x_pragma.h"

namespace {

// A later declaration of the same priority replaces the earlier one without an alert here.
sym_symbol_t *hiISR, *loISR;
// The second flag is set when one of the two routines is more than a declaration; it then
// suppresses the metadata attribute that the first one would raise.
bool setjmpUsed, setjmpLocal;
uint64_t pragmaErrata;
hash_t *errataMap;

const errata_name_t errataNames[] = {
    {"ERRATA_4000", "4000", 0x1},           {"ERRATA_FASTINTS", "fastints", 0x2},
    {"ERRATA_LFSR", "lfsr", 0x4},           {"ERRATA_MINUS40", "minus40", 0x8},
    {"ERRATA_RESET", "reset", 0x10},        {"ERRATA_BSR15", "bsr15", 0x20},
    {"ERRATA_DAW", "daw", 0x40},            {"ERRATA_EEDATARD", "eedatard", 0x80},
    {"ERRATA_EEADR", "eeadr", 0x100},       {"ERRATA_EE_LVD", "ee_lvd", 0x200},
    {"ERRATA_FL_LVD", "fl_lvd", 0x400},     {"ERRATA_TBLWTINT", "tblwtint", 0x800},
    {"ERRATA_FW4000", "fw4000", 0x1000},    {"ERRATA_RESETRAM", "resetram", 0x2000},
    {"ERRATA_FETCH", "fetch", 0x4000},      {"ERRATA_BRKNOP2", "brknop2", 0x20000},
    {"ERRATA_NVMREG", "nvmreg", 0x40000},   {"ERRATA_BSR63", "bsr63", 0x80000},
    {"ERRATA_CLOCKSW", "clocksw", 0x8000},  {"ERRATA_BRANCH", "branch", 0x10000},
};

// Names accumulate: "LFSR" is lowered to "lfsr" and sets 0x4, and a following "bsr15" makes the
// mask 0x24. A repeated name changes nothing.
void pragmaErrataName(const char *name)
{
    if (!errataMap) {
        errataMap = hash_new(71, hash_strhash, hash_strcmp);
        for (const errata_name_t &e : errataNames)
            hash_insert(errataMap, strcache_dup(e.shortName), const_cast<errata_name_t *>(&e));
    }
    std::string lower = name;
    // The cast matters: tolower is undefined for a negative char other than EOF.
    for (char &c : lower)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    const auto *e = static_cast<const errata_name_t *>(hash_lookup(errataMap, strcache_dup(lower.c_str())));
    DB_ASSERT(e != NULL);
    if (e)
        pragmaErrata |= e->bit;
}

// The rest of the record up to its "]", which the caller reads.
void skipToEnd(lex_input_t *in)
{
    for (const char *t = lexGetToken(in); t != LEX_EOF; t = lexGetToken(in))
        if (strcmp(t, "]") == 0) {
            // The caller expects to read the "]" itself; without the push-back it would run on
            // past the end of the record.
            lexPushBack(t);
            return;
        }
}

bool isFunction(const sym_symbol_t *sym)
{
    const sym_type_t *t = typeUnqual(sym->s_type);
    return t && t->t_item == T_FTN;
}

bool isQualified(const sym_symbol_t *sym)
{
    return sym->s_type && sym->s_type->t_item == T_QUAL;
}

// Any overlap with the given bits triggers the alert, and then all of those bits are removed
// together.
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
    // A symbol without a file name of its own is taken to come from the file being read now.
    const char *file = sym->s_filename ? sym->s_filename : lex_state.curfile;
    const char *inc = reg_instdir(REG_INCLUDE);
    if (!file || !*file || !inc)
        return false;
    char *dir = osd_dirname(file);
    std::string a = dir ? dir : "", b = inc;
    free(dir);
    // Trailing separators would make equal directories compare unequal; the size test keeps a lone
    // "/" intact. The match is on the whole directory, so a header in a subdirectory does not
    // count.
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
    // Bit objects are addressed in bits: bit address 803 lies in byte 100, and the ranges below
    // are in bytes.
    const uint64_t a = isBitType(sym->s_type) ? sym->s_addr / 8 : sym->s_addr;
    sym_varspace_t *sp = sym->s_space;
    if (sp && sp != sym_absspace && a >= sp->v_start && a < static_cast<uint64_t>(sp->v_start) + sp->v_size)
        return;
    if (typeQuals(sym->s_type) & Q_FAR)
        return;
    // Has to be read before s_space is overwritten, since the last check applies just to objects
    // that came in through sym_absspace.
    const bool inAbs = sp == sym_absspace;
    if (sym_dataspace)
        sym->s_space = sym_dataspace;
    // No device yet: nothing to measure against.
    const uint64_t ramTop = zep18_spacestate.ramTop;
    if (!ramTop)
        return;
    // ramTop is the last valid address, so an object exactly there passes. Installation headers
    // are exempt from the alert.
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

// The memory of an absolute RAM section is reserved by a volatile object
// at its address: what lies in it is reached as volatile too.
bool inVolatileSection(sym_symbol_t *sym)
{
    const k18_section_t *sec = k18SymSection(sym);
    return sec && sec->absolute && (sec->kind == 'u' || sec->kind == 'i');
}

void objectQualifiers(sym_symbol_t *sym)
{
    if (inVolatileSection(sym) && !(typeQuals(sym->s_type) & Q_VOLATILE)) {
        sym->s_type = typeAddQuals(sym->s_type, Q_VOLATILE);
        sym->s_flags2 |= S2_VOLACCESS;
    }
    const uint64_t q = typeQuals(sym->s_type);
    if (k18Mode() && (q & Q_ROM)) {
        sym->s_type = typeAddQuals(sym->s_type, Q_CONST);
        // Reads a section's space first and falls back to the code space. The const added above
        // also sends an absolute rom object into the const branch further down.
        if (sym->s_storage >= GLOBVAR) {
            sym_varspace_t *sec = k18SymSectionSpace(sym);
            sym->s_space = sec ? sec : sym_codespace;
        } else {
            alert_text("E", "Only global or static variables may have the \"rom\" storage class");
        }
    }
    // The null target (a pseudo object at 0) is never read through, so it
    // does not widen the table pointer the way a real absolute const does.
    const bool nullTarget = (sym->s_flags & S_ABSPSEUDO) && sym->s_addr == 0;
    if ((typeQuals(sym->s_type) & Q_CONST) && (sym->s_flags & ABSADDR) && !nullTarget) {
        // tblptrCount reads these two: a const at 0x12000 raises the top above 0xFFFF and forces a
        // three-byte table pointer. The return skips absoluteObject, whose limits concern RAM.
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
    setjmpUsed = setjmpLocal = false;
    pragmaErrata = 0;
    if (errataMap)
        hash_free(errataMap);
    errataMap = nullptr;
    zep1x_pragmaReset();
}

const errata_name_t *qual_errataNames(uint32_t *count)
{
    *count = sizeof errataNames / sizeof errataNames[0];
    return errataNames;
}

uint64_t qual_pragmaErrata()
{
    return pragmaErrata;
}

void mach_pragma(lex_input_t *in)
{
    const char *tok = lexGetToken(in);
    if (tok == LEX_EOF)
        return;
    if (strcmp(tok, "]") == 0) {
        lexPushBack(tok);
        return;
    }
    if (strcasecmp(tok, "fioflags") == 0) {
        pragmaFioflags(in);
        return;
    }
    if (strcasecmp(tok, "sivt") == 0) {
        pragmaSivt(in);
        return;
    }
    if (strncasecmp(tok, "errata=", 7) == 0) {
        // The name follows the "=" or is the next token.
        const char *name = tok + 7;
        // "errata=lfsr" carries the name in its own tail; with an empty tail the next token is the
        // name, unless that is already the closing bracket.
        if (!*name) {
            name = lexGetToken(in);
            if (name == LEX_EOF)
                return;
            if (strcmp(name, "]") == 0) {
                lexPushBack(name);
                return;
            }
        }
        pragmaErrataName(name);
    }
    // Arguments of other target pragmas go with the rest.
    skipToEnd(in);
}

void noteSetjmp(sym_symbol_t *sym)
{
    if (!sym || !isFunction(sym) || !sym->s_basename)
        return;
    if (strcmp(sym->s_basename, "_setjmp") != 0 && strcmp(sym->s_basename, "_longjmp") != 0)
        return;
    setjmpUsed = true;
    if (!(sym->s_flags & S_DECLONLY))
        setjmpLocal = true;
}

void mach_pfDump()
{
    if (!cg_metadata)
        return;
    md_setAttribute(cg_metadata, "any_setjmp___", setjmpUsed && !setjmpLocal ? 1 : 0);
    md_setAttribute(cg_metadata, "any_errata___", pragmaErrata);
    fioflagsToMetadata();
}

// The order matters: qualifiers are dropped first, so the space choice and objectQualifiers see
// just those that remain.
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
    // Asked again because the drops above may have changed the type.
    if (isQualified(sym)) {
        dropQualifier(sym, Q_OVERLAY, "overlay");
        // The bits that name eeprom alone: its volatile stays.
        if (typeQuals(sym->s_type) & (Q_EEPROM & ~Q_VOLATILE)) {
            alert_once(2026, "eeprom");
            sym->s_type = typeRemoveQuals(sym->s_type, Q_EEPROM & ~Q_VOLATILE);
        }
        const uint64_t q = typeQuals(sym->s_type);
        // In the K18 modes rom objects are left out here, as objectQualifiers may give them a
        // section's space instead.
        if (sym->s_storage >= GLOBVAR && (q & Q_CONST) && !isFunction(sym) && (!k18Mode() || !(q & Q_ROM)))
            sym->s_space = sym_codespace;
    }
    if (sym->s_flags & ABSADDR)
        sym->s_flags2 |= S2_VOLACCESS;
    if (!isFunction(sym)) {
        objectQualifiers(sym);
        return;
    }
    // Devices with a hardware vector table record nothing, so both getters stay null for them.
    if (int_isISR(sym) && cg_chip && !chip_supportsHIVT(cg_chip)) {
        if (typeQuals(sym->s_type) & Q_LOWPRI)
            loISR = sym;
        else
            hiISR = sym;
    }
}
