#include "zep1x.h"

#include "alert.h"
#include "cg_target.h"
#include "chip.h"
#include "interrupts.h"
#include "qvdebug.h"

uint32_t mach_int_numLevels()
{
    return 2;
}

uint32_t mach_int_funcLevelMask(const sym_symbol_t *fn)
{
    if (mach_int_numLevels() < 2 || !int_isISR(fn))
        return 2;
    DB_ASSERT(mach_int_numLevels() == 2);
    return (typeQuals(fn->s_type) & Q_LOWPRI) ? 2 : 4;
}

void mach_int_checkLevel(sym_symbol_t *fn, uint32_t level)
{
    if (!int_isISR(fn) || (cg_chip && chip_supportsHIVT(cg_chip)) || int_levelHasSIVT(level))
        return;
    vec_t *fns = int_levelFunctions(level);
    for (uint32_t i = 0; i < vec_size(fns); i++) {
        auto *other = static_cast<sym_symbol_t *>(vec_elementAt(fns, i));
        // Every pair is named: once per position would keep only the first.
        if (other != fn && int_isISR(other))
            alert(2211, fn->s_basename, other->s_basename, static_cast<int>(level));
    }
}
