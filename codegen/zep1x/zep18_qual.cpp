#include "zep18_qual.h"

#include "alert.h"
#include "cg_target.h"
#include "chip.h"
#include "interrupts.h"
#include "zep1x_intspec.h"

namespace {

sym_symbol_t *hiISR, *loISR;

bool isFunction(const sym_symbol_t *sym)
{
    const sym_type_t *t = typeUnqual(sym->s_type);
    return t && t->t_item == T_FTN;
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
    if (isFunction(sym) && int_isISR(sym) && cg_chip && !chip_supportsHIVT(cg_chip)) {
        if (typeQuals(sym->s_type) & Q_LOWPRI)
            loISR = sym;
        else
            hiISR = sym;
    }
}
