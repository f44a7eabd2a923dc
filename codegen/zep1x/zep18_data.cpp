// The macro header, the end of the initialisation code, enumeration sizes,
// the costs constant caching weighs, symbol and data directives, and the
// interrupt-level names.
#include "zep18_data.h"

#include "alert.h"
#include "cg_emit.h"
#include "cg_main.h"
#include "cg_settings.h"
#include "cg_target.h"
#include "chipinfo.h"
#include "lex.h"
#include "mach.h"
#include "metadata.h"
#include "optim_calls.h"
#include "qvdebug.h"
#include "stringcache.h"
#include "zep18_psect.h"
#include "zep18_spaces.h"
#include "zep18_startup.h"

namespace {

// The templates rely on these names.
const char *const macroTexts[] = {
    "clrc   macro\n\tbcf\tstatus,0\nendm\n",
    "setc   macro\n\tbsf\tstatus,0\nendm\n",
    "clrz   macro\n\tbcf\tstatus,2\nendm\n",
    "setz   macro\n\tbsf\tstatus,2\nendm\n",
    "skipnz macro\n\tbtfsc\tstatus,2\nendm\n",
    "skipz  macro\n\tbtfss\tstatus,2\nendm\n",
    "skipnc macro\n\tbtfsc\tstatus,0\nendm\n",
    "skipc  macro\n\tbtfss\tstatus,0\nendm\n",
    "pushw macro\n\tmovwf postinc1\nendm\n",
    "pushf macro arg1\n\tmovff arg1, postinc1\nendm\n",
    "popw macro\n\tmovf postdec1,f\n\tmovf indf1,w\nendm\n",
    "popf macro arg1\n\tmovf postdec1,f\n\tmovff indf1,arg1\nendm\n",
    "popfc macro arg1\n\tmovff plusw1,arg1\n\tdecfsz fsr1,f\nendm\n",
    "\tglobal\t__ramtop\n",
    "\tglobal\t__accesstop\n",
};

// The upper table-pointer byte for the const data: 0 wherever that lies when
// all of program memory is below 64K, and then already 0 after a copy block.
void tblptruPreset()
{
    if (!zep18_romBelow64K()) {
        emitDirect("\tmovlw\tlow highword(__L%sconst)\n", activeTblptrBytes() == 1 ? "small" : "medium");
        emitDirect("\tmovwf\ttblptru\n");
    } else if (!zep18_startupClearedTblptru()) {
        emitDirect("\tclrf\ttblptru\n");
    }
}

} // namespace

void emitAsmMacros()
{
    modeFlags |= MODE_AUTOSTATIC;
    emitByteMacros();
    for (const char *text : macroTexts)
        emit("%s", text);
}

void emitCinitEnd()
{
    emitDirect("psect cinit,class=CODE,delta=1\n");
    emitDirect("global end_of_initialization,__end_of__initialization\n\n");
    emitDirect(";End of C runtime variable initialization code\n\nend_of_initialization:\n__end_of__initialization:\n");
    int_clearAllFlags();
    const uint32_t t = activeTblptrBytes();
    switch (t) {
    case 0:
    case 3:
        break;
    case 1:
        emitDirect("\tGLOBAL\t__Lsmallconst\n");
        tblptruPreset();
        // once for all the reads of small const data, when there are any
        if (zep18_tblptr.smallReadSeen) {
            emitDirect("\tmovlw\thigh(__Lsmallconst)\n");
            emitDirect("\tmovwf\ttblptrh\n");
            zep18_tblptr.tblptrhPreset = true;
        }
        break;
    case 2:
        emitDirect("\tGLOBAL\t__Lmediumconst\n");
        tblptruPreset();
        break;
    default:
        alert(1283, static_cast<unsigned long>(t));
        break;
    }
    // No movlb: main, like every function, selects each bank before it
    // uses it and assumes nothing of BSR at its entry. A main of this file
    // comes next in cinit, so the jump is needed only for one elsewhere.
    if (!psectMainIntoCinit())
        emitDirect("goto _main\t;jump to C main() function\n");
}

void enumRangeType(sym_type_t *t, int64_t min, int64_t max)
{
    if (min < 0) {
        t->t_arith = ARITH_SIGNED;
        t->t_size = (min >= -128 && max < 128) ? 1 : 2;
        if (min < -32768 || max > 32767)
            alert(700, min, max);
    } else {
        t->t_arith = ARITH_UNSIGNED;
        t->t_size = max < 256 ? 1 : 2;
        if (max > 65535)
            alert(700, min, max);
    }
}

uint32_t mach_constInitCost(sym_symbol_t *sym)
{
    return sym && sym->s_type ? 14 + symSize(sym) : 14;
}

uint32_t mach_constAccessCost(sym_symbol_t *)
{
    return 6 + activeTblptrBytes();
}

const char *mach_int_levelName(uint32_t level)
{
    static const char *const names[] = {"main", "low-priority", "high-priority"};
    if (level < 3)
        return names[level];
    DB_ASSERT(level < 3);
    return strcache_printf("interrupt-level %u", level);
}

namespace {

// S_DECLONLY doubles as the "address given by the user" bit of a symbol
// placed with an equate.
constexpr uint64_t S_SETADDR = 0x10000;

// The code space has no memory class: its class number is 0.
bool inCodeClass(const sym_symbol_t *sym)
{
    const sym_varspace_t *v = sym->s_space;
    return v && (v->v_class ? v->v_class->number == 0 : v == sym_codespace);
}

bool hasInitializer(const sym_symbol_t *sym)
{
    if (!sym->s_init)
        return false;
    return !initIsList(sym->s_init) || vec_size(sym->s_init->t_args) > 0;
}

} // namespace

void emitSymbolDecl(sym_symbol_t *sym)
{
    if (!sym || !symIsVolatile(sym))
        return;
    const char *name = symName(sym);
    emitDirect("\tglobal\t%s\n", name);
    const unsigned long long addr = sym->s_addr;
    if ((sym->s_flags & ABSADDR) && (sym->s_flags & S_SETADDR))
        emitDirect("%s\tset\t0x%llX\n", name, addr);
    if (!(sym->s_flags & S_ABSOLUTE) || !inCodeClass(sym) || !hasInitializer(sym))
        return;
    const sym_type_t *t = typeUnqual(sym->s_type);
    const bool isFunction = t && t->t_item == T_FTN;
    if (!(isFunction && sym->s_uses == 0)) {
        md_symbol_t *m = md_newSymbol(sym->s_serial, sym->s_lexname, sym->s_basename, symSize(sym), sym->s_addr, 2,
                                      sym->s_filename, sym->s_line);
        if (!m || !md_addSymbol(cg_metadata, m)) {
            TRACEF("There was a problem adding metadata");
            metadataError();
        }
    }
    emitDirect("\tglobal\t%s_absaddr\n", name);
    emitDirect("%s_absaddr\tset\t0x%llX\n", name, addr);
}

void emitSymbolLabel(sym_symbol_t *sym)
{
    if (sym->s_storage == GLOBVAR && !(sym->s_flags & S_OBJFLAG2))
        emitDirect("\tglobal\t%s\n", symName(sym));
    sym->s_flags |= S_DEFINED;
    emit("%s:\n", symName(sym));
}

void emitReserve(uint32_t n)
{
    if (n == 0)
        return;
    const code_psect_t *p = psectCurrent();
    switch (p ? p->kind : 0) {
    case 10: case 11: case 15: case 16: case 17: case 18: case 28: case 29: case 38:
        for (uint32_t i = 0; i < n; i++)
            emit("\tdb   %u\n", 0u);
        return;
    default:
        emit("\tds   %u\n", n);
    }
}

void emitByteList(const uint8_t *bytes, uint32_t n)
{
    for (uint32_t i = 0; i < n; i++) {
        const int c = static_cast<signed char>(bytes[i]);
        emit("\tdb\t%d", c);
        if (bytes[i] >= 48 && bytes[i] <= 122)
            emit("\t;'%c'", bytes[i]);
        emit("\n");
    }
}
