/*
 * Completes the interrupt qualifiers of a function so that its type and its interrupt specifier
 * agree on the priority. mach_int_checkQualifiers does the main work: it rewrites the type,
 * removes priorities that have no meaning or contradict each other, and creates a specifier when
 * there is none. Because it can run several times on one function, the set made remembers the
 * specifiers it created, so later runs do not treat them as written in the source.
 */
#include "zep1x_intspec.h"

#include "alert.h"
#include "cg_settings.h"
#include "cg_target.h"
#include "chip.h"
#include "interrupts.h"
#include "intspec.h"
#include "zep1x.h"

namespace {

// Specifiers this completion made: a function declared without one keeps
// neither priority when it is completed again.
numset_t *made;

bool isFunction(const sym_symbol_t *fn)
{
    const sym_type_t *t = fn ? typeUnqual(fn->s_type) : nullptr;
    return t && t->t_item == T_FTN;
}

// The qualifier and the S2_REENTRANT flag go together: startfun reserves a software-stack frame by
// the flag alone.
void dropReentrant(sym_symbol_t *fn)
{
    if (!(typeQuals(fn->s_type) & Q_REENTRANT))
        return;
    alert_once(1469, "reentrant/software", fn->s_basename);
    fn->s_type = typeRemoveQuals(fn->s_type, Q_REENTRANT);
    fn->s_flags2 &= ~S2_REENTRANT;
}

void dropPriority(sym_symbol_t *fn, uint64_t qual, const char *word, bool (*has)(const isp_t *),
                  void (*set)(isp_t *, bool))
{
    if (typeQuals(fn->s_type) & qual) {
        alert_once(1324, word);
        fn->s_type = typeRemoveQuals(fn->s_type, qual);
    }
    if (has(fn->s_intspec)) {
        set(fn->s_intspec, false);
        alert_once(1421, word, "__interrupt");
    }
}

void dropPriorities(sym_symbol_t *fn)
{
    mach_int_dropLoPriority(fn);
    mach_int_dropHiPriority(fn);
}

} // namespace

void mach_int_dropLoPriority(sym_symbol_t *fn)
{
    dropPriority(fn, Q_LOWPRI, "low_priority", isp_isLoPriority, isp_setLoPriority);
}

void mach_int_dropHiPriority(sym_symbol_t *fn)
{
    dropPriority(fn, Q_HIGHPRI, "high_priority", isp_isHiPriority, isp_setHiPriority);
}

bool mach_int_isLoPriorityISR(const sym_symbol_t *fn)
{
    return int_isISR(fn) && isp_isLoPriority(fn->s_intspec);
}

bool mach_int_isHiPriorityISR(const sym_symbol_t *fn)
{
    return int_isISR(fn) && isp_isHiPriority(fn->s_intspec);
}

// A declaration is completed again for each of its parameters and on a
// second declaration: what a first pass has written must read back the same.
void mach_int_checkQualifiers(sym_symbol_t *fn)
{
    if (!isFunction(fn))
        return;
    // Comes before the return for bare declarations, so even a declaration raises minzorFlags,
    // which startfun reads at every function entry.
    if (typeQuals(fn->s_type) & Q_MINZOR)
        minzorFlags |= 1;
    if (fn->s_flags & S_DECLONLY)
        return;
    const uint32_t levels = mach_int_numLevels();
    if (typeQuals(fn->s_type) & Q_FIQ) {
        fn->s_type = typeRemoveQuals(fn->s_type, Q_FIQ);
        fn->s_type = typeAddQuals(fn->s_type, Q_INTERRUPT | (levels == 2 ? Q_HIGHPRI : 0));
    }
    if (int_isMain(fn)) {
        dropReentrant(fn);
        return;
    }
    if (!int_isISR(fn)) {
        dropPriorities(fn);
        return;
    }
    if (levels == 0) {
        dropPriorities(fn);
        alert(1505);
        fn->s_type = typeRemoveQuals(fn->s_type, Q_INTERRUPT | Q_LOWPRI | Q_HIGHPRI);
        isp_free(fn->s_intspec);
        fn->s_intspec = nullptr;
        return;
    }
    if (levels == 1) {
        dropPriorities(fn);
    } else {
        // One priority in the type against the other anywhere; the
        // specifier's own copy of the type's is what a first pass wrote.
        const uint64_t q = typeQuals(fn->s_type);
        const bool lo = q & Q_LOWPRI, hi = q & Q_HIGHPRI;
        // On a conflict both priorities are dropped from type and specifier, and q is read again
        // below. A specifier written in the source then ends up high, while one created here has
        // neither.
        if ((lo && (hi || isp_isHiPriority(fn->s_intspec))) || (hi && isp_isLoPriority(fn->s_intspec))) {
            alert_once(1206, fn->s_basename);
            dropPriorities(fn);
        }
    }
    const uint64_t q = typeQuals(fn->s_type);
    isp_t *is = fn->s_intspec;
    if (is) {
        // A specifier from the source without a priority becomes high. One listed in made was
        // declared without any, and must not turn high on the second pass.
        if (q & Q_LOWPRI)
            isp_setLoPriority(is, true);
        else if (levels == 2 && !isp_isLoPriority(is) && !(made && numset_contains(made, is->isp_unique)))
            isp_setHiPriority(is, true);
    } else {
        is = isp_new(cg_chip);
        isp_setFlagsEnabled(is, sivtEnabled);
        isp_finish(is);
        isp_setLoPriority(is, (q & Q_LOWPRI) != 0);
        isp_setHiPriority(is, (q & Q_HIGHPRI) != 0 && !(q & Q_LOWPRI));
        fn->s_intspec = is;
        if (!made)
            made = numset_new();
        numset_add(made, is->isp_unique);
    }
    if (!isp_hasBases(is) && cg_chip)
        isp_addBase(is, chip_getIntVector(cg_chip));
    // The specifier's priority is written back to the type, where mach_int_funcLevelMask reads it.
    // The next pass then finds both copies equal and reports no conflict.
    uint64_t add = Q_INTERRUPT;
    if (isp_isLoPriority(is))
        add |= Q_LOWPRI;
    if (isp_isHiPriority(is))
        add |= Q_HIGHPRI;
    fn->s_type = typeAddQuals(fn->s_type, add);
    dropReentrant(fn);
    isp_dump(is, __FILE__, __LINE__);
}

void mach_int_qualifiersReset()
{
    // The set is created again on demand, so specifier numbers from one run cannot match those of
    // the next.
    if (made)
        numset_free(made);
    made = nullptr;
}
