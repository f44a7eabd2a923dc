// The macro header, the end of the initialisation code, enumeration sizes,
// the costs constant caching weighs, and the interrupt-level names.
#include "zep18_data.h"

#include "alert.h"
#include "cg_emit.h"
#include "cg_settings.h"
#include "cg_target.h"
#include "mach.h"
#include "qvdebug.h"
#include "stringcache.h"
#include "zep18_spaces.h"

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

} // namespace

void emitAsmMacros()
{
    modeFlags |= MODE_AUTOSTATIC;
    emitByteAccessMacros();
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
        emitDirect("\tmovlw\tlow highword(__Lsmallconst)\n");
        emitDirect("\tmovwf\ttblptru\n");
        emitDirect("\tmovlw\thigh(__Lsmallconst)\n");
        emitDirect("\tmovwf\ttblptrh\n");
        break;
    case 2:
        emitDirect("\tGLOBAL\t__Lmediumconst\n");
        emitDirect("\tmovlw\tlow highword(__Lmediumconst)\n");
        emitDirect("\tmovwf\ttblptru\n");
        break;
    default:
        alert(1283, static_cast<unsigned long>(t));
        break;
    }
    emitDirect("movlb 0\n");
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

