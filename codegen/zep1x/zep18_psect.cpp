// The ZEP18 psect table and psect selection. setPsect refines the kind of a
// request, emitPsectDirective names the psect and writes its line the first
// time text goes out in it, so a psect selected and never used costs nothing.
#include "zep18_psect.h"

#include <cstring>
#include <set>
#include <string>

#include "alert.h"
#include "ccov.h"
#include "cfgdata.h"
#include "cg_emit.h"
#include "cg_pass.h"
#include "cg_settings.h"
#include "cg_target.h"
#include "chip.h"
#include "chipinfo.h"
#include "cmode.h"
#include "hash.h"
#include "k18.h"
#include "lex.h"
#include "lex_pragma.h"
#include "mach.h"
#include "qvdebug.h"
#include "stringcache.h"
#include "sym.h"

bool psect_romDataSeen;

namespace {

struct Row {
    const char *name;
    const char *flags;
};

// Indexed by kind; row 0 is empty.
const Row table[PSECT_ROWS] = {
    {nullptr, nullptr},
    {"text%u", "class=CODE,space=0,reloc=2"},
    {"text%u", "class=CODE,space=0,reloc=2,inline"},
    {"text%u", "class=CODE,space=0,reloc=2,inline,keep"},
    {"abstext", "class=CODE,space=0,ovrld,reloc=2"},
    {"%s", "class=%s,space=1,delta=1,noexec"},
    {"%s", "class=%s,space=1,delta=1,noexec"},
    {"%s", "class=ABS1,space=1,delta=1,noexec"},
    {"%s", "class=ABS1,space=1,delta=1,noexec"},
    {"%s_i", "class=CODE,space=0,delta=1,noexec"},
    {"%s", "class=%s,space=0,delta=1,reloc=2,noexec"},
    {"%s", "class=CONST,space=0,delta=1,reloc=2,noexec"},
    {"%s", "class=%s,space=0,delta=1,reloc=2"},
    {"%s", "class=CODE,space=0,delta=1,reloc=2"},
    {"cinit", "class=CODE,delta=1,reloc=2"},
    {"strings", "class=CODE,reloc=2,noexec"},
    {"smallconst", "class=SMALLCONST,space=0,reloc=2,noexec"},
    {"mediumconst", "class=MEDIUMCONST,space=0,reloc=2,noexec"},
    {"const", "class=CONST,space=0,reloc=2,noexec"},
    {"switchtable", "class=CODE,space=0"},
    {"rbit", "class=COMRAM,bit,space=1,common,noexec"},
    {"intcode", "class=CODE,space=0,reloc=2"},
    {"intcode_body", "class=CODE,space=0,reloc=2"},
    {"intcodelo", "class=CODE,space=0,reloc=2"},
    {"intcodelo_body", "class=CODE,space=0,reloc=2"},
    {"intentry", "class=CODE,space=0,reloc=2"},
    {"intsave_regs", "class=BIGRAM,space=1,noexec"},
    {"intret", "class=CODE,space=0,reloc=2,noexec"},
    {"absconst", "class=CODE,space=0,ovrld,reloc=2,noexec"},
    {"secconst", "class=CODE,space=0,reloc=2,noexec"},
    {"%s", "class=CODE,space=0,reloc=2,delta=1,noexec,optim="},
    {"%s", "class=CODE,space=0,reloc=2,delta=1"},
    {"text%u", "class=CODE,space=0,reloc=4"},
    {"codecov_info_hdr", nullptr},
    {"codecov_info", nullptr},
};

code_psect_t rows[PSECT_ROWS];

struct State {
    code_psect_t *current = nullptr;
    sym_symbol_t *sym = nullptr;     // of the last request
    uint32_t text = 0;               // text number
    bool newFunction = false;
    const code_psect_t *lastDesc = nullptr;
    std::string lastName;
    uint32_t lastText = 0;
    std::set<std::string> defined;   // names with a full psect line
    uint32_t switchTables = 0;
    std::string savedBase;           // for the _text names of kinds 4 and 28
    int vectored = -1;               // cached: -1 not asked yet
    const sym_symbol_t *mainInCinit = nullptr; // main's code follows the start-up
    bool mainWritten = false;                  // main's code went out before that was asked
    bool mainDone = false;                     // main's code in cinit is complete
    bool constOpened = false;                  // a small or medium const psect went out
};
State st;

void fillRows()
{
    for (uint32_t k = 0; k < PSECT_ROWS; k++) {
        rows[k] = code_psect_t{};
        rows[k].name = table[k].name;
        rows[k].flags = table[k].flags;
        rows[k].kind = k;
        rows[k].unit = 2;
        rows[k].delta = 1;
    }
}

bool k18Mode()
{
    return cmode_test(CMODE_K18 | CMODE_K18E) != 0;
}

bool codePsect(uint32_t kind)
{
    return (kind >= PSECT_TEXT && kind <= PSECT_ABSTEXT) || kind == PSECT_CODESEC || kind == PSECT_RUNTIME_CODE;
}

// The device enables its vector table through a configuration setting;
// asked once, after the configuration pragmas of the program were read.
bool vectoredInterrupts()
{
    if (st.vectored < 0) {
        st.vectored = 0;
        if (cg_chip && chip_supportsHIVT(cg_chip) && cg_chip->c_ivtenable.defined && cg_chip->c_ivtenable.name) {
            const cfg_setting_t *s = cfg_find_setting(cg_chip->c_ivtenable.name);
            // Configuration data that lacks the device's own setting is broken.
            DB_ASSERT(s || !cfg_load());
            if (s)
                st.vectored = cfg_get_setting_value(s) == static_cast<uint32_t>(cg_chip->c_ivtenable.value);
        }
    }
    return st.vectored == 1;
}

// The level of the code being written has a software vector table.
bool levelSoftVectors()
{
    const uint32_t level = intlevel & ~1u;
    return level && int_levelMaskHasSIVT(level & (~level + 1));
}

bool hardwareVectors()
{
    return cg_chip && cg_chip->c_ivtbase.defined;
}

const char *sectionClass(const lex_section_t *sec)
{
    if (sec->space && sec->space->v_class && sec->space->v_class->name)
        return sec->space->v_class->name;
    return sec->name;
}

struct section_name_t {
    const char *name;
    const char *cls;
};

// The section rows name the psect after the symbol's section of the older
// compiler, or its user section.
section_name_t needSection(sym_symbol_t *sym)
{
    if (const k18_section_t *k = sym ? k18SymSection(sym) : nullptr)
        return {k->name, k->sec_varspace && k->sec_varspace->v_class ? k->sec_varspace->v_class->name : k->name};
    if (!sym || !sym->s_section)
        alert_fatal(5);
    return {sym->s_section->name, sectionClass(sym->s_section)};
}

bool fnQual(sym_symbol_t *fn, uint64_t q)
{
    return (typeQuals(fn->s_type) & q) != 0;
}

// Whether the psects opened while fn is compiled carry the minzor flag.
bool minzorPsect(sym_symbol_t *fn)
{
    return (minzorFlags & MINZOR_ALL) || (fn && fnQual(fn, Q_MINZOR));
}

// A plain function written after main follows it in cinit, so that the
// assembler, which lays the psect out, can make the calls between them
// short. A function that names a psect of its own, or whose psect carries
// the minzor flag (its group then matters), keeps its text psect.
bool joinsCinit(sym_symbol_t *fn)
{
    // an interrupt function keeps a psect of its own even where the device's
    // vector table leaves it a text psect
    if (int_isISR(fn) || fn->s_section || (fn->s_textpsect && strcmp(fn->s_textpsect, "text") != 0))
        return false;
    return !minzorPsect(fn);
}

void refineCode(sym_symbol_t *sym)
{
    if (st.newFunction) {
        st.text++;
        st.newFunction = false;
    }
    st.current = &rows[PSECT_TEXT];
    sym_symbol_t *fn = cg_curfunc;
    if (!fn)
        return;
    if (fnQual(fn, Q_INLINE) && !(fn->s_flags & S_NOINLINE)) {
        if (codecovRam) {
            alert(2058, fn->s_basename ? fn->s_basename : symName(fn));
            fn->s_flags |= S_NOINLINE;
        } else {
            const bool keep = fn->s_specs && hash_haskey(fn->s_specs, "__keep");
            st.current = &rows[keep ? PSECT_TEXT_KEEP : PSECT_TEXT_INLINE];
        }
    }
    if (sym) {
        if (const k18_section_t *sec = k18SymSection(sym)) {
            code_psect_t *r = &rows[sec->absolute ? PSECT_ABSCODESEC : PSECT_CODESEC];
            r->name = sec->name;
            if (!sec->absolute) {
                const char *cls = sec->sec_varspace && sec->sec_varspace->v_class ? sec->sec_varspace->v_class->name
                                                                                   : sec->name;
                r->flags = strcache_printf(table[PSECT_CODESEC].flags, cls);
            }
            st.current = r;
        }
    }
    if (int_isISR(fn)) {
        if (vectoredInterrupts() || levelSoftVectors()) {
            st.current = &rows[PSECT_VECTORED_TEXT];
        } else if (!hardwareVectors()) {
            const bool low = fnQual(fn, Q_LOWPRI);
            if (!fn->s_alias)
                st.current = &rows[low ? PSECT_INTCODELO : PSECT_INTCODE];
            else
                st.current = &rows[low ? PSECT_INTCODELO_BODY : PSECT_INTCODE_BODY];
        }
    } else if (fn->s_flags & S_ABSOLUTE) {
        st.current = &rows[PSECT_ABSTEXT];
        st.savedBase = fn->s_basename ? fn->s_basename : symName(fn);
    }
    if (fn == st.mainInCinit) {
        DB_ASSERT(st.current == &rows[PSECT_TEXT]);
        st.current = &rows[PSECT_CINIT];
    } else if (st.current == &rows[PSECT_TEXT] && st.mainDone && joinsCinit(fn)) {
        st.current = &rows[PSECT_CINIT];
    } else if (!suppress_output && !featureScan && int_isMain(fn)) {
        st.mainWritten = true;
    }
}

void refineConst(sym_symbol_t *sym)
{
    if (sym && (sym->s_flags & S_ABSOLUTE) && (!sym->s_space || sym->s_space->v_ram == 0)) {
        st.current = &rows[PSECT_ABSCONST];
        st.savedBase = sym->s_basename ? sym->s_basename : symName(sym);
        return;
    }
    if (sym && sym->s_section) {
        st.current = &rows[PSECT_SECCONST];
        st.current->name = sym->s_section->name;
        return;
    }
    st.current = &rows[smallconstFits()    ? PSECT_SMALLCONST
                       : mediumconstFits() ? PSECT_MEDIUMCONST
                                           : PSECT_CONST];
}

// The pattern with %u replaced by the number; other text stays literal.
std::string withNumber(const char *pattern, uint32_t n)
{
    std::string out;
    for (const char *p = pattern; *p; p++) {
        if (p[0] == '%' && p[1] == 'u') {
            out += std::to_string(n);
            p++;
        } else {
            out += *p;
        }
    }
    return out;
}

// The file's renaming of a name pattern, or none. A text pattern of a
// function takes the name recorded at its definition (a renaming made after
// it does not apply); the new name is itself a pattern, so "%u" in it keeps
// one psect per function.
const char *renamedPattern(const char *pattern)
{
    const char *whole = lexPsectName(pattern);
    if (strcmp(whole, pattern) != 0)
        return whole;
    if (strcmp(pattern, "text%u") != 0)
        return nullptr;
    const char *text = cg_curfunc ? cg_curfunc->s_textpsect : lexPsectName("text");
    return text && strcmp(text, "text") != 0 ? text : nullptr;
}

} // namespace

code_psect_t *psectRow(uint32_t kind)
{
    if (!rows[1].name)
        fillRows();
    return kind > 0 && kind < PSECT_ROWS ? &rows[kind] : nullptr;
}

void setPsect(sym_symbol_t *sym, code_psect_t *psect, int)
{
    if (!rows[1].name)
        fillRows();
    if (!psect)
        return;
    st.current = psect;
    st.sym = sym;
    switch (psect->kind) {
    case PSECT_TEXT:
        refineCode(sym);
        break;
    case PSECT_K18_UDATA:
    case PSECT_K18_IDATA:
    case PSECT_K18_ROMDATA: {
        const section_name_t sec = needSection(sym);
        psect->name = sec.name;
        psect->flags = strcache_printf(table[psect->kind].flags, sec.cls);
        break;
    }
    case PSECT_K18_ABSUDATA:
    case PSECT_K18_ABSIDATA:
    case PSECT_K18_ABSROMDATA:
        psect->name = needSection(sym).name;
        break;
    case PSECT_K18_IMAGE:
        psect->name = strcache_printf("%s_i", needSection(sym).name);
        break;
    case PSECT_STRINGS:
    case PSECT_SMALLCONST:
    case PSECT_MEDIUMCONST:
    case PSECT_CONST:
        refineConst(sym);
        break;
    case PSECT_CODECOV_HDR:
    case PSECT_CODECOV:
        if (!psect->flags)
            psect->flags = strcache_printf("note,delta=1,reloc=1,abs,space=%u", 6u);
        break;
    default:
        break;
    }
}

bool psectConstOpened()
{
    return st.constOpened;
}

const code_psect_t *psectCurrent()
{
    return st.current;
}

uint32_t psectTextNumber()
{
    return st.text;
}

void emitPsectDirective(bool force)
{
    if (suppress_output || featureScan || !st.current)
        return;
    code_psect_t *d = st.current;
    const uint32_t kind = d->kind;
    std::string name;
    bool keepsLocal = true; // a renamed or fixed name drops a leading "local"
    switch (kind) {
    case PSECT_SWITCHTABLE:
        if (!force && d == st.lastDesc)
            return;
        name = withNumber(lexPsectName(d->name), ++st.switchTables);
        keepsLocal = false;
        break;
    case PSECT_K18_UDATA:
    case PSECT_K18_IDATA:
    case PSECT_K18_ABSUDATA:
    case PSECT_K18_ABSIDATA:
    case PSECT_K18_IMAGE:
    case PSECT_K18_ROMDATA:
    case PSECT_K18_ABSROMDATA:
    case PSECT_CODESEC:
    case PSECT_ABSCODESEC:
    case PSECT_HWVECTORS:
    case PSECT_SWVECTORS:
    case PSECT_CODECOV_HDR:
    case PSECT_CODECOV:
        name = d->name ? d->name : "";
        keepsLocal = false;
        break;
    case PSECT_ABSTEXT:
    case PSECT_ABSCONST:
        name = st.savedBase + "_text";
        keepsLocal = false;
        break;
    default: {
        const char *pattern = d->name ? d->name : "";
        const char *renamed = renamedPattern(pattern);
        name = withNumber(renamed ? renamed : pattern, st.text);
        keepsLocal = !renamed && strstr(pattern, "%u") != nullptr;
        break;
    }
    }
    if (!k18Mode() && st.sym && st.sym->s_section && st.sym->s_section->name && kind != PSECT_INTCODE &&
        kind != PSECT_INTCODELO && kind != PSECT_SECCONST && kind != PSECT_IDATA) {
        name = st.sym->s_section->name;
        keepsLocal = false;
    }
    if (!force && d == st.lastDesc && name == st.lastName && st.text == st.lastText)
        return;
    st.lastDesc = d;
    st.lastName = name;
    st.lastText = st.text;

    const bool wasDirect = emit_setDirect(true);
    if (st.defined.count(name)) {
        emit("psect\t%s\n", name.c_str());
        emit_setDirect(wasDirect);
        return;
    }
    if (kind == PSECT_K18_ABSROMDATA || kind == PSECT_ABSCODESEC) {
        const k18_section_t *sec = k18FindSection(d->name);
        const std::string sym = "k18abssec_" + name;
        emit("global %s\n%s equ %u\n", sym.c_str(), sym.c_str(), sec ? sec->address : 0u);
    }
    st.defined.insert(name);
    emit("psect\t%s", name.c_str());
    if (d->flags) {
        const char *flags = d->flags;
        if (!keepsLocal && strncmp(flags, "local", 5) == 0 && (flags[5] == ',' || !flags[5]))
            flags += flags[5] ? 6 : 5;
        if (*flags)
            emit(",%s", flags);
    }
    sym_symbol_t *fn = cg_curfunc;
    if (fn && codePsect(kind))
        emit(",group=%u", static_cast<unsigned>(fn->s_libnum));
    if (minzorPsect(fn))
        emit(",minzor");
    if (codecovRam && fn && codePsect(kind) && !ccovExcluded(fn))
        emit(",codecov");
    emit("\n");
    // A new psect starts its own line records: the next one names its file.
    lexForgetFileLine();
    if (fn && codePsect(kind))
        lexEmitFileLine(lex_state.curline, lex_state.curfile, true);
    if (kind == PSECT_INTCODE || kind == PSECT_INTCODELO)
        int_emitSourcePosition();
    emit("global __p%s\n__p%s:\n", name.c_str(), name.c_str());
    if (kind == PSECT_SMALLCONST || kind == PSECT_MEDIUMCONST) {
        emit("\tdb\t0\n");
        st.constOpened = true;
    }
    emit_setDirect(wasDirect);
}

bool psectMainIntoCinit()
{
    st.mainInCinit = nullptr;
    sym_symbol_t *fn = symLookup("_main");
    if (!fn || !int_isMain(fn) || !fn->s_func || int_isISR(fn) || (fn->s_flags & S_ABSOLUTE) || codecovRam ||
        st.mainWritten)
        return false;
    // the older compiler's sections place code by their own rules
    if (k18Mode() || fnQual(fn, Q_INLINE) || k18SymSection(fn) || fn->s_section)
        return false;
    // a psect pragma names main's own psect
    if (strcmp(lexPsectName("text%u"), "text%u") != 0 || (fn->s_textpsect && strcmp(fn->s_textpsect, "text") != 0) ||
        strcmp(lexPsectName("text"), "text") != 0)
        return false;
    st.mainInCinit = fn;
    return true;
}

bool psectVectoredInterrupts()
{
    return vectoredInterrupts();
}

void psectFunctionDone()
{
    if (suppress_output)
        return;
    st.newFunction = true;
    if (cg_curfunc && cg_curfunc == st.mainInCinit)
        st.mainDone = true;
    st.savedBase.clear();
    rows[PSECT_TEXT].name = table[PSECT_TEXT].name;
    rows[PSECT_ABSTEXT].name = table[PSECT_ABSTEXT].name;
}

void psectDropRequest()
{
    st.current = nullptr;
    st.sym = nullptr;
}

void mach_sectionPsectFlags(lex_section_t *sec)
{
    sym_varspace_t *space = sec ? sec->space : nullptr;
    if (!space)
        return;
    const uint32_t flags = sec->kind;
    if ((flags & 0x20) && !(flags & 0x200) && space->v_idata) {
        space->v_idata->flags = strcache_printf("class=CODE,space=%d,delta=%d,noexec", 0, 1);
        space->v_idata->image = 1;
    }
    if (!(flags & 0x200))
        return;
    space->v_flags |= VS_SFR;
    space->v_kind = static_cast<uint32_t>(-4);
    psect_romDataSeen = true;
    code_psect_t *d = flags == 0x220 ? space->v_data : flags == 0x240 ? space->v_nv : flags == 0x201 ? space->v_bss
                                                                                                     : nullptr;
    if (d)
        d->flags = strcache_printf("%s,reloc=2,delta=1,noexec", d->flags ? d->flags : "");
}

void psect_reset()
{
    fillRows();
    st = State{};
    psect_romDataSeen = false;
}
