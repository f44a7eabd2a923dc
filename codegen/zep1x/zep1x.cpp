/*
 * Writes the assembly that opens a function on a two-priority target and answers what the
 * interrupt and frame code asks about that target. startfun drives it: in a fixed order it writes
 * the jumps to per-level copies, the frame adjustment, the call-stack and address directives and,
 * for interrupt functions, the level flag. The active level is read either from int$flags or from
 * the device's INTSTAT register; mach_int_hasIntstat decides which, and the symbol and bit helpers
 * follow it. incstack and intstatWritten carry state between calls, so zep1x_entryReset has to run
 * before a new output.
 */
#include "zep1x.h"

#include <climits>

#include "alert.h"
#include "cg_emit.h"
#include "cg_main.h"
#include "cg_pass.h"
#include "cg_settings.h"
#include "cg_target.h"
#include "chip.h"
#include "chipinfo.h"
#include "interrupts.h"
#include "mach.h"
#include "metadata.h"
#include "optim_calls.h"
#include "optim_func.h"
#include "qvdebug.h"
#include "stringcache.h"
#include "trees.h"
#include "trees_call.h"
#include "zep18_exit.h"
#include "zep18_frame.h"

uint32_t mach_int_numLevels()
{
    return 2;
}

// Level masks have one bit per level, 2 for low and 4 for high priority. An interrupt function
// without Q_LOWPRI counts as high, so one with no priority at all gets 4.
uint32_t mach_int_funcLevelMask(const sym_symbol_t *fn)
{
    if (mach_int_numLevels() < 2 || !int_isISR(fn))
        return 2;
    DB_ASSERT(mach_int_numLevels() == 2);
    return (typeQuals(fn->s_type) & Q_LOWPRI) ? 2 : 4;
}

void mach_int_checkLevel(sym_symbol_t *fn, uint32_t level)
{
    // The exit code asks which priorities have a fixed-vector function.
    zep18_noteInterruptFunction(fn);
    // The note above has to come before this return: functions on a device with a vector table, or
    // at a level with a software one, must still be recorded for the exit code.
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

// ------------------------------------------------- function entry and frames

int16_t incstack;

namespace {

constexpr uint64_t S2_STRTABLEVEL = 1ull << 28;
bool intstatWritten;

bool fnReentrant(const sym_symbol_t *fn)
{
    return (fn->s_flags2 & S2_REENTRANT) != 0;
}

// The copy's level: an interrupt function's own, else the level emitted.
uint32_t copyLevelMask(const sym_symbol_t *fn)
{
    // A mask of 4 is returned as it is. 0, or a mask with several bits such as 6, names no single
    // level, so the level being emitted is used.
    return fn->s_levels && !int_isMultiBit(fn->s_levels) ? fn->s_levels : intlevel;
}

// Writes a chain of flag tests in front of the lowest-level copy, highest level first, so that a
// call through the function's address reaches the copy for the active level. With s_ointlevel 6,
// the pass for mask 4 writes btfss on that level's flag; the pass for mask 2 adds a goto to its
// own label, an ljmp to the level 2 copy, and the label. A set flag skips the goto and takes the
// ljmp; a clear one goes to the label and the body after it.
void trampolines(sym_symbol_t *pp)
{
    const uint32_t low = int_lowestLevel(pp), high = int_highestLevel(pp);
    DB_ASSERT(high > low);
    const char *call = symCallName(pp);
    uint32_t prev = 0;
    for (uint32_t m = high; m; m >>= 1) {
        if (!(pp->s_ointlevel & m))
            continue;
        if (prev) {
            const char *label = strcache_printf("%s$intlevel%u", call, int_maskToLevel(m));
            emit("global %s\n", label);
            emit("\tgoto %s\n", label);
            emit("\tljmp %s%s\n", int_levelSuffix(prev), call);
            emit("%s:\n", label);
        }
        // The lowest level gets no test: its body follows the last label and runs when no higher
        // flag was set.
        if (m != low) {
            emit(";Skip over the trampoline to the duplicate function for level %u\n", int_maskToLevel(m));
            emit("\t%s\n", int_flagInstruction(0, int_flagBit(m)));
            prev = m;
        }
    }
}

void frameReport(sym_symbol_t *pp)
{
    const int autosize = static_cast<int>(pp->s_autosize), savesize = static_cast<int>(pp->s_savesize),
              parsave = static_cast<int>(pp->s_parsavesize), tempsize = static_cast<int>(pp->s_tempsize),
              parsize = static_cast<int>(pp->s_parsize), argsize = static_cast<int>(pp->s_argsize),
              vargsize = static_cast<int>(pp->s_vargsize), retsize = static_cast<int>(retStackSize(pp)),
              fudge = static_cast<int>(pp->s_argfudge);
    TRACEF("startfun(%s)PGC(%u): autosize = %d, savesize = %d, parsavesize = %d, tempsize = %d parsize = %d, "
           "argsize = %d vargsize = %d, retsize = %d argfudge = %d\n",
           pp->s_basename ? pp->s_basename : "", pointGraphCompleted ? 1u : 0u, autosize, savesize, parsave, tempsize,
           parsize, argsize, vargsize, retsize, fudge);
    emit("; autosize = %d, savesize = %d, parsavesize = %d, tempsize = %d parsize = %d, argsize = %d vargsize = %d, "
         "retsize = %d argfudge = %d\n",
         autosize, savesize, parsave, tempsize, parsize, argsize, vargsize, retsize, fudge);
}

// Writes the hardware stack levels left once s_depth and s_hwbelow are taken from the device's
// depth. With 31 levels, s_depth 2 and s_hwbelow 4 the directive says 25. UINT32_MAX in either
// field is not a usable number and gives 0.
void callstackDirective(sym_symbol_t *pp)
{
    const int64_t device = int_hwStackDepth();
    const uint32_t needed = pp->s_hwbelow;
    if (needed != UINT32_MAX ? device < static_cast<int64_t>(needed) : true)
        alert_once(1393, depthText(needed, true));
    int64_t levels;
    if (pp->s_depth == UINT32_MAX || needed == UINT32_MAX) {
        emit(";; hardware stack exceeded\n");
        levels = 0;
    } else {
        // Computed in 64 bits so that the sum cannot wrap and a shortfall shows as a negative
        // number instead of a huge one.
        levels = device - (static_cast<int64_t>(pp->s_depth) + needed);
        if (levels < 0) {
            emit(";; hardware stack exceeded\n");
            levels = 0;
        } else if (levels == 0 && (pp->s_flags2 & S2_STRTABLEVEL)) {
            emit(";; using string table level\n");
            levels = 1;
        }
    }
    emit("\tcallstack %d\n", static_cast<int>(levels));
}

void absoluteAddress(sym_symbol_t *pp)
{
    // The low bit is cleared, so 0x1235 is reported as 0x1234; the metadata and the equate both
    // use this even address.
    const unsigned long long a = pp->s_addr & ~1ull;
    // Only a function with uses gets a metadata entry; the equate is written either way.
    if (pp->s_uses) {
        md_symbol_t *m = md_newSymbol(pp->s_serial, pp->s_lexname, pp->s_basename, 0, a, 2, pp->s_filename,
                                      pp->s_line);
        if (!m || !md_addSymbol(cg_metadata, m)) {
            TRACEF("There was a problem adding metadata");
            metadataError();
        }
    }
    const char *call = symCallName(pp);
    emit("\tglobal %s_absaddr\n\t%s_absaddr equ 0x%llX\n", call, call, a);
}

} // namespace

uint32_t retStackSize(sym_symbol_t *fn)
{
    if (!fn || !(fn->s_flags & S_CALLINEXPR))
        return 0;
    sym_symbol_t *sp = symIndirectFunc(fn);
    const uint32_t size = sp && sp->s_type ? typeSize(sp->s_type) : 0;
    // A value below five bytes takes no stack space, so 4 gives 0 and 8 gives 8. frameSize relies
    // on a nonzero result being at least 5.
    return size >= 5 ? size : 0;
}

uint32_t frameSize(sym_symbol_t *fn, bool withArgs)
{
    uint32_t size = fn->s_autosize + fn->s_tempsize;
    const uint32_t r = retStackSize(fn);
    // A variadic function's argument bytes are left out even when withArgs is set.
    if (variadic(fn))
        return size;
    if (r >= 5) {
        // With autosize 4, tempsize 2, argfudge 3, s_parmin 5 and an 8-byte value, the frame is 9.
        // With arguments, 5 - 8 is added in wrapping unsigned arithmetic, which brings it to 6.
        size += fn->s_argfudge;
        // The bytes past the arguments are given back with the value:
        // reserved by the callee (argfudge), or pushed by the caller
        // before the arguments, which the callee then leaves alone.
        if (withArgs && fn->s_argfudge && fn->s_parmin >= 0 && r >= static_cast<uint32_t>(fn->s_parmin))
            size += static_cast<uint32_t>(fn->s_parmin) - r;
        return size;
    }
    return withArgs ? size + fn->s_argsize : size;
}

int32_t fsr1Address()
{
    chip_sfr_t *fsr1 = cg_chip ? chip_getSFR(cg_chip, "FSR1L") : nullptr;
    if (!fsr1) {
        DB_ASSERT(data_stack_model & STACK_COMPILED);
        return 0;
    }
    DB_ASSERT(fsr1->sfr_address <= INT_MAX);
    return fsr1->sfr_address <= INT_MAX ? static_cast<int32_t>(fsr1->sfr_address) : 0;
}

bool mach_reentrantOK(sym_symbol_t *fn)
{
    // Assembly that names the frame's bytes needs them at fixed addresses:
    // such a function is copied per level instead.
    return !int_isISR(fn) && !asmNamesOwnFrame(fn);
}

int int_hwStackDepth()
{
    return cg_chip ? static_cast<int>(cg_chip->c_stackdepth) : 0;
}

// The order of the steps matters. Bank knowledge is dropped first, and the trampolines come before
// the frame adjustment, so a jump to another copy leaves with the stack pointer unmoved and that
// copy can reserve its own frame.
void startfun(sym_symbol_t *pp)
{
    DB_ASSERT(pp != NULL);
    if (!pp)
        return;
    DB_ASSERT(typeUnqual(pp->s_type) && typeUnqual(pp->s_type)->t_item == T_FTN);
    bankReset();
    if (minzorFlags || (typeQuals(pp->s_type) & Q_MINZOR))
        known_clobber(~0ull);
    // Only the lowest-level copy carries the trampolines, because its body is what they fall into
    // when no higher level is active.
    if (!suppress_output && mach_int_trackLevel() && (pp->s_flags2 & S2_ADDRTAKEN) &&
        int_isMultiBit(pp->s_ointlevel) && vec_size(pp->s_levelcopies) > 0 && int_lowestLevel(pp) == intlevel)
        trampolines(pp);
    if (fnReentrant(pp)) {
        known_clobber(~0ull);
        frameReport(pp);
        stackAdjust(static_cast<int32_t>(frameSize(pp, false)));
    }
    // Reported before the reset further down, so a value still pending from earlier statement code
    // can be seen in the output.
    emit(";incstack = %d\n", static_cast<int>(incstack));
    if ((pp->s_flags & S_EXEMPT) && !suppress_output)
        callstackDirective(pp);
    const bool isr = int_isISR(pp);
    if ((pp->s_flags & ABSADDR) && !isr && !suppress_output)
        absoluteAddress(pp);
    sym_symbol_t *area = symAutoBase(pp);
    mach_setParamBank(pp, area && area->s_space ? area->s_space->v_bank : -3);
    if ((pp->s_flags2 & S2_ADDRTAKEN) && !suppress_output)
        mach_funcEntryHook(pp);
    if (!isr) {
        incstack = 0;
        mach_funcEntry(pp, false, 0);
        return;
    }
    // The dispatcher of an SIVT level tells the bank it leaves; the state
    // after any other entry is unknown.
    known_clobber(~0ull);
    // The flag is set before mach_funcEntry writes the rest of the entry. At a level with a
    // software vector table no flag instruction is written here.
    if (!int_levelMaskHasSIVT(intlevel))
        int_flagEnterISR(pp);
    incstack = 0;
    mach_funcEntry(pp, true, 0);
}

// ------------------------------------------------- compiler interrupt flags

bool int_flagsInUse()
{
    // The software flags are needed only with a compiled stack and at least one interrupt level in
    // use. With INTSTAT the tests read that register instead, so the set and clear functions that
    // ask here write nothing.
    return data_stack_model == STACK_COMPILED && int_usedLevels() != 0 && mach_int_trackLevel() &&
           !mach_int_hasIntstat();
}

const char *int_flagsSymbol()
{
    const char *intstat = mach_int_intstatSymbol();
    return intstat ? intstat : "int$flags";
}

uint32_t int_flagBit(uint32_t intlevel_mask)
{
    DB_ASSERT(intlevel_mask > 1);
    DB_ASSERT(!int_isMultiBit(intlevel_mask));
    if (mach_int_hasIntstat())
        return mach_int_intstatBit(intlevel_mask);
    // Mask 2 is level 1 and takes bit 0; mask 4 is level 2 and takes bit 1.
    return int_maskToLevel(intlevel_mask) - 1;
}

// op indexes the mnemonic table, so op 3 with bit 1 gives "bsf int$flags,1,c". Fetching the symbol
// may itself write the INTSTAT equate, so the definition comes out ahead of the first instruction
// that int_setFlag or trampolines prints.
const char *int_flagInstruction(uint32_t op, uint32_t bit)
{
    static const char *const mnemonics[4] = {"btfss", "btfsc", "bcf", "bsf"};
    DB_ASSERT(bit < 8);
    if (op > 3)
        alert_fatal(5);
    const char *sym = int_flagsSymbol();
    DB_ASSERT(sym != NULL && *sym != '\0');
    return mach_int_accessForm(strcache_printf("%s %s,%u", mnemonics[op], sym, bit));
}

void int_setFlag(uint32_t intlevel_mask, bool set)
{
    const uint32_t level = int_maskToLevel(intlevel_mask);
    emitDirect("\t%s ;%s compiler interrupt flag (level %u)\n", int_flagInstruction(set ? 3 : 2, int_flagBit(intlevel_mask)),
               set ? "set" : "clear", level);
}

void int_flagEnterISR(sym_symbol_t *fn)
{
    DB_ASSERT(int_isISR(fn));
    if (int_flagsInUse() && !suppress_output)
        int_setFlag(copyLevelMask(fn), true);
}

void int_flagLeaveISR(sym_symbol_t *fn)
{
    DB_ASSERT(int_isISR(fn));
    if (int_flagsInUse() && !suppress_output)
        int_setFlag(copyLevelMask(fn), false);
}

void int_clearAllFlags()
{
    if (!int_flagsInUse() || suppress_output)
        return;
    // Levels 1 and 2 become masks 2 and 4; mask 1 has no flag bit.
    for (uint32_t level = 1; level <= mach_int_numLevels(); level++)
        int_setFlag(1u << level, false);
}

// ------------------------------------------------- the target's level hooks

bool mach_int_trackLevel()
{
    return true;
}

bool mach_int_hasIntstat()
{
    return cg_chip && cg_chip->c_intstat.defined && chip_isAccessBankAddr(cg_chip, cg_chip->c_intstat.address);
}

const char *mach_int_intstatSymbol()
{
    if (!mach_int_hasIntstat())
        return nullptr;
    const char *name = "INTSTAT_ADDR";
    // Marked as written only when the equate really goes out. A request made while output is
    // suppressed must not use up the one definition, or later instructions would name an undefined
    // symbol.
    if (!intstatWritten && !suppress_output) {
        intstatWritten = true;
        // The equate keeps the low eight bits, which is what an access-bank operand holds: an
        // address of 0xF12 gives 0x12.
        emitDirect("global %s\n%s equ (0x%x & 0xff)\n", name, name, cg_chip->c_intstat.address);
    }
    return name;
}

uint32_t mach_int_intstatBit(uint32_t intlevel_mask)
{
    if (!cg_chip || !cg_chip->c_intstat.defined)
        return 0;
    // The device gives the high-priority bit first.
    if (intlevel_mask == 4)
        return cg_chip->c_intstat.first;
    if (intlevel_mask == 2)
        return cg_chip->c_intstat.second;
    DB_ASSERT(intlevel_mask == 2 || intlevel_mask == 4);
    return 0;
}

const char *mach_int_accessForm(const char *text)
{
    return strcache_printf("%s,c", text);
}

void mach_funcEntryHook(sym_symbol_t *) {}

uint32_t mach_sivtDefault()
{
    return 16;
}

void zep1x_entryReset()
{
    incstack = 0;
    // Left set, this would make the next output use INTSTAT_ADDR without its equate.
    intstatWritten = false;
    zep18_exitReset();
}
