// The software-stack pointer, frame sizes and the register saves of
// interrupt code. Saved bytes go to the function's auto area after its autos
// and temporaries; slot n is at autosize + tempsize + n.
#include "zep18_frame.h"

#include <cstdlib>

#include "alert.h"
#include "cg_pass.h"
#include "cg_settings.h"
#include "cg_target.h"
#include "chip.h"
#include "interrupts.h"
#include "lex.h"
#include "mach.h"
#include "optim_func.h"
#include "optim_stack.h"
#include "qvdebug.h"
#include "regs.h"
#include "stringcache.h"
#include "sym.h"
#include "trees_call.h"
#include "zep18_exit.h"

// Works out each function's frame size, moves the software-stack pointer and writes the moves that
// save and restore registers around interrupt code. The variable here is the state the save and
// restore code shares: the set of registers in use decides what mach_saveRegs stores, the size
// counter hands out slots going up, and the slot counter walks back down over them in
// mach_restoreReg. Slots lie after the autos and temporaries, so those sizes must be settled
// before a save is written. zep18_frameReset must clear the state before another function uses it.
zep18_saves_t zep18_saves;

namespace {

// The 32 btemp bytes take numbers 16 to 47, so R_BTEMP + 31 stays below tblptrl at 50.
constexpr uint32_t R_WREG = 1, R_FSR0L = 2, R_FSR0H = 3, R_FSR1L = 4, R_FSR1H = 5, R_FSR2L = 8, R_FSR2H = 9,
                   R_BSR = 10, R_PCLATH = 14, R_PCLATU = 15, R_BTEMP = 16, R_TBLPTRL = 50, R_TBLPTRH = 51,
                   R_TBLPTRU = 52, R_TABLAT = 53, R_PRODL = 54, R_PRODH = 55, R_STATUS = 58;
constexpr uint64_t S2_DUPFLAG = 0x8000000;

// The compiled model saves the first 17; the software-stack models the
// btemp bytes too.
const zep18_savePair_t saveTable[49] = {
    {R_STATUS, 1},    {R_WREG, 1},      {R_BSR, 1},       {R_PCLATH, 1},    {R_PCLATU, 1},    {R_FSR0L, 1},
    {R_FSR0H, 1},     {R_FSR1L, 1},     {R_FSR1H, 1},     {R_FSR2L, 1},     {R_FSR2H, 1},     {R_PRODL, 1},
    {R_PRODH, 1},     {R_TBLPTRL, 1},   {R_TBLPTRH, 1},   {R_TBLPTRU, 1},   {R_TABLAT, 1},    {R_BTEMP, 1},
    {R_BTEMP + 1, 1}, {R_BTEMP + 2, 1}, {R_BTEMP + 3, 1}, {R_BTEMP + 4, 1}, {R_BTEMP + 5, 1}, {R_BTEMP + 6, 1},
    {R_BTEMP + 7, 1}, {R_BTEMP + 8, 1}, {R_BTEMP + 9, 1}, {R_BTEMP + 10, 1}, {R_BTEMP + 11, 1},
    {R_BTEMP + 12, 1}, {R_BTEMP + 13, 1}, {R_BTEMP + 14, 1}, {R_BTEMP + 15, 1}, {R_BTEMP + 16, 1},
    {R_BTEMP + 17, 1}, {R_BTEMP + 18, 1}, {R_BTEMP + 19, 1}, {R_BTEMP + 20, 1}, {R_BTEMP + 21, 1},
    {R_BTEMP + 22, 1}, {R_BTEMP + 23, 1}, {R_BTEMP + 24, 1}, {R_BTEMP + 25, 1}, {R_BTEMP + 26, 1},
    {R_BTEMP + 27, 1}, {R_BTEMP + 28, 1}, {R_BTEMP + 29, 1}, {R_BTEMP + 30, 1}, {R_BTEMP + 31, 1},
};

bool hasQual(sym_symbol_t *fn, uint64_t q)
{
    return fn && (typeQuals(fn->s_type) & q) != 0;
}

bool hardwareVectors()
{
    return cg_chip && chip_supportsHIVT(cg_chip);
}

bool profiling()
{
    return (runtimeFlags & RUNTIME_FLP) != 0;
}

// W, BSR and STATUS of the high-priority level come back from the fast-
// return shadow registers.
bool shadowed(uint32_t reg, sym_symbol_t *fn)
{
    // A function without Q_LOWPRI counts as shadowed, and so does a null one. Save and restore
    // both ask this, so the skipped registers take no slot on either side and the numbering stays
    // matched.
    return (reg == R_WREG || reg == R_BSR || reg == R_STATUS) && !hasQual(fn, Q_LOWPRI);
}

bool used(uint32_t reg)
{
    // With no set recorded nothing counts as used, and mach_saveRegs then stores only what it
    // forces.
    return zep18_saves.set && regSetsIntersect(zep18_saveRegSet(reg), zep18_saves.set);
}

// Bytes of the parameters passed in W. They are part of s_parsize but arrive in no stack slot, so
// mach_autosize takes them off the frame.
uint32_t paramBytesInW(sym_symbol_t *fn)
{
    uint32_t w = 0;
    for (uint32_t i = 0; fn->s_paramlist && i < vec_size(fn->s_paramlist); i++) {
        auto *p = static_cast<sym_symbol_t *>(vec_elementAt(fn->s_paramlist, i));
        if (p && local_paramInW(p, i))
            w += typeSize(p->s_type);
    }
    return w;
}

} // namespace

bool zep18_softwareStack()
{
    return (data_stack_model & (STACK_HYBRID | STACK_REENTRANT)) != 0;
}

// The fsr1 sets are built once and handed out again on later calls, so callers must not change or
// free them. Each holds both numbers of its register, 4 and 6 for fsr1l and 5 and 7 for fsr1h, so
// a use recorded under either number is found.
regset_t *zep18_saveRegSet(uint32_t reg)
{
    // The register numbers 6 and 7 are fsr1l and fsr1h again.
    static regset_t *fsr1l, *fsr1h;
    if (reg == R_FSR1L || reg == R_FSR1H) {
        regset_t *&set = reg == R_FSR1L ? fsr1l : fsr1h;
        if (!set) {
            set = bitset_new();
            bitset_add(&set, reg);
            bitset_add(&set, reg + 2);
        }
        return set;
    }
    return regSetOf(reg);
}

// The 17 entries are a prefix of the 49, so both models save the common registers in the same
// order.
const zep18_savePair_t *zep18_saveTable(uint32_t *n)
{
    *n = zep18_softwareStack() ? 49 : 17;
    return saveTable;
}

// ------------------------------------------------- the software stack

void stackAdjust(int32_t n)
{
    // The alert does not end the function: an adjustment out of range is still written by the long
    // form below.
    if (n < -128 || n > 127) {
        sym_symbol_t *fn = cg_curfunc;
        const long long bytes = std::llabs(static_cast<long long>(n));
        alert_once(1465, fn && fn->s_basename ? symSourceName(fn) : "", bytes, n < 0 ? 128 : 127);
    } else if (n == 0) {
        // Up to four bytes, one movf per byte is no longer than the four-instruction addition, and
        // it leaves W alone. For n = -3 three postdec1 accesses are written.
        return;
    } else if (n >= -4 && n <= 4) {
        for (int32_t i = 0; i < std::abs(n); i++)
            emit("movf post%s1,f\n", n > 0 ? "inc" : "dec");
        return;
    }
    // This form destroys W. The movlw between the additions leaves the carry intact, so addwfc
    // completes a 16-bit sum. With n = -10 and fsr1 at 0x0105, 0x05 + 0xF6 gives 0xFB without
    // carry and 0x01 + 0xFF gives 0x00, so fsr1 becomes 0x00FB.
    emit("movlw low(%d)\naddwf fsr1l,f\nmovlw high(%d)\naddwfc fsr1h,f\n", n, n);
}

// Computes and stores the frame size, and returns it; a null function gives 0. An unreachable
// function keeps the size it already had.
uint32_t mach_autosize(sym_symbol_t *fn)
{
    if (!fn)
        return 0;
    // Cleared first because the padding found below is added here and is also part of the total; a
    // repeated call would otherwise count its old padding again.
    fn->s_parsavesize = 0;
    fn->s_dupcount = 0;
    const bool toStartup = (fn->s_flags & S_EXEMPT) != 0;
    int64_t total = 0;
    if (toStartup) {
        if (fn->s_flags2 & S2_UNREACHABLE)
            return fn->s_framesize;
        total = static_cast<int64_t>(fn->s_parsize) + fn->s_autosize + fn->s_tempsize + fn->s_savesize;
        fn->s_framesize = static_cast<uint32_t>(total < 0 ? 0 : total);
        return fn->s_framesize;
    }
    // Flags are first gathered from the duplicates into fn and, after the sizing, spread back by
    // the last loop, so that a flag set on one of them reaches them all.
    for (uint32_t i = 0; fn->s_dups && i < vec_size(fn->s_dups); i++) {
        auto *d = static_cast<sym_symbol_t *>(vec_elementAt(fn->s_dups, i));
        fn->s_flags2 |= d->s_flags2 & S2_DUPFLAG;
        fn->s_dupcount = 1;
    }
    // Its call (or the interrupt) pushes the return address: one level of
    // the hardware stack. main is reached by a jump.
    fn->s_hwused = int_isMain(fn) ? 0 : 1;
    if (!(fn->s_flags2 & S2_UNREACHABLE)) {
        const int64_t r = retStackSize(fn), w = paramBytesInW(fn);
        // A value returned on the software stack is copied through fsr1
        // offsets, which reach 127 bytes.
        if ((fn->s_flags2 & S2_REENTRANT) && r > 127) {
            funcPrepFirstTree(fn);
            alert_once(1465, fn->s_basename ? symSourceName(fn) : "", static_cast<long long>(r), 127);
        }
        // Kept signed and 64 bits wide, since taking off the W bytes may bring the sum below zero;
        // the stored size is then 0.
        total = static_cast<int64_t>(fn->s_parsize) + fn->s_autosize + fn->s_tempsize + fn->s_savesize +
                fn->s_parsavesize - w;
        // A value returned on the stack needs a frame at least its size.
        if (!(fn->s_flags2 & S2_REENTRANT) && !local_retInW(fn) && (total < 0 ? 0 : total) < r) {
            // The padding is measured from the unclamped total, so that total plus padding is
            // exactly r. A total of 3 with r = 8 pads 5 and gives a frame of 8; a total of -1 with
            // r = 4 also pads 5 and gives 4.
            fn->s_parsavesize += static_cast<uint32_t>(r - total);
            fn->s_framesize = static_cast<uint32_t>(r);
        } else {
            fn->s_framesize = static_cast<uint32_t>(total < 0 ? 0 : total);
        }
    }
    for (uint32_t i = 0; fn->s_dups && i < vec_size(fn->s_dups); i++) {
        auto *d = static_cast<sym_symbol_t *>(vec_elementAt(fn->s_dups, i));
        d->s_flags2 |= fn->s_flags2 & S2_DUPFLAG;
        d->s_parsavesize = fn->s_parsavesize;
        d->s_dupcount = fn->s_dupcount;
    }
    return fn->s_framesize;
}

uint64_t mach_frameValueOffset(sym_symbol_t *fn)
{
    // All ones: -1 once the caller takes it as a signed offset.
    if (fn && (fn->s_flags2 & S2_REENTRANT) && variadic(fn) && retStackSize(fn) == 0)
        return ~0ull;
    return 0;
}

// ------------------------------------------------- saves in the auto area

const char *zep18_saveAreaName(sym_symbol_t *fn)
{
    sym_symbol_t *area = symAutoBase(fn);
    return area ? symName(area) : "";
}

// A compiled-stack frame's autos may lie in other spaces than its
// temporaries: only those beside them come before the saves.
uint32_t zep18_saveAreaBase(sym_symbol_t *fn)
{
    if (fn->s_flags2 & S2_REENTRANT)
        return fn->s_autosize + fn->s_tempsize;
    return frameAutosBesideTemps(fn) + fn->s_tempsize;
}

// Each byte stored takes the next slot. With 6 bytes of autos, 2 of temporaries and 3 slots taken,
// the next byte goes to offset 11. movff needs neither W nor the selected bank and changes no
// status flags, so saving one register does not disturb those still to be saved.
void mach_saveReg(uint32_t reg, sym_symbol_t *fn, uint32_t count)
{
    if (shadowed(reg, fn))
        return;
    const char *area = zep18_saveAreaName(fn);
    for (uint32_t i = 0; i < count; i++) {
        emit("\tmovff\t%s+%d,%s+%d\n", regName(reg), static_cast<int>(i), area,
             static_cast<int>(zep18_saveAreaBase(fn) + zep18_saves.size));
        zep18_saves.size++;
    }
}

// The slot counter must first stand one past the last saved slot, and registers must come back in
// the reverse of their save order. Bytes are also taken from the highest down, because the counter
// is lowered before each move.
void mach_restoreReg(uint32_t reg, sym_symbol_t *fn, uint32_t count)
{
    if (shadowed(reg, fn))
        return;
    const char *area = zep18_saveAreaName(fn);
    for (uint32_t i = count; i-- > 0;) {
        zep18_saves.slot--;
        zep18_saves.size++;
        emit("\tmovff\t%s+%d,%s+%d\n", area, static_cast<int>(zep18_saveAreaBase(fn) + zep18_saves.slot),
             regName(reg), static_cast<int>(i));
    }
}

void mach_saveRegs(sym_symbol_t *fn)
{
    uint32_t n;
    const zep18_savePair_t *table = zep18_saveTable(&n);
    // Decides by vector scheme and stack model which table entries get a slot. prodh is left out
    // where the profiling code keeps it in a slot of its own, through mach_transferProdh; saving
    // it here as well would take a second slot.
    const bool softLevel = zep18_levelHasSIVT();
    for (uint32_t i = 0; i < n; i++) {
        const uint32_t reg = table[i].reg;
        bool save = used(reg);
        if (hardwareVectors() || softLevel) {
            if (reg == R_PRODH && softLevel && profiling() && hasQual(fn, Q_LOWPRI))
                save = false;
        } else if (!zep18_softwareStack()) {
            if (reg == R_PRODH && profiling() && hasQual(fn, Q_LOWPRI))
                save = false;
        } else if (reg == R_FSR1L || reg == R_FSR1H) {
            // fsr1 is the software-stack pointer, so it is saved even when the set does not list
            // it.
            save = true;
        } else if (reg == R_PRODH && profiling()) {
            save = save && hasQual(fn, Q_HIGHPRI);
        }
        if (save)
            mach_saveReg(reg, fn, table[i].count);
    }
}

// Moves prodh to its profiling slot for direction 0 and back for any other value. The slot comes
// from zep18_prodhSlot, not from the running counters, so this call leaves them as they were.
void mach_transferProdh(sym_symbol_t *fn, int direction)
{
    if (hardwareVectors() || !hasQual(fn, Q_LOWPRI) || !symCanProfile(fn, false) || suppress_output)
        return;
    const char *slot = strcache_printf("%s+%u", zep18_saveAreaName(fn), zep18_saveAreaBase(fn) + zep18_prodhSlot(fn));
    if (direction == 0)
        emit("movff\t%s,%s\n", "prodh", slot);
    else
        emit("movff\t%s,%s\n", slot, "prodh");
}

void mach_profileCall(sym_symbol_t *fn, bool entry)
{
    if (!fn || !symCanProfile(fn, entry) || suppress_output)
        return;
    if (debugFlp)
        lexEmitFileLine(fn->s_defline ? fn->s_defline : fn->s_line, fn->s_deffile ? fn->s_deffile : fn->s_filename,
                        false);
    emit("asmopt push\n");
    emit("asmopt off\n");
    // intcon is copied to this register before its bits are cleared and written back after the
    // call, so the earlier interrupt enables return whatever they were. The called routine must
    // therefore leave the register alone. Level 2 uses prodh and clears only bit 7; level 4 leaves
    // intcon untouched.
    const char *keep = intlevel == 2 ? "prodh" : "prodl";
    if (intlevel != 4) {
        emit("movff\tintcon, %s\n", keep);
        emit("bcf\tintcon & 0xff, 7, c\n");
        if (intlevel != 2)
            emit("bcf\tintcon & 0xff, 6, c\n");
    }
    const char *what = entry ? "entry" : "exit";
    emit("global ___flp_send_%s\ncall ___flp_send_%s\n", what, what);
    if (intlevel != 4)
        emit("movff\t%s, intcon\n", keep);
    emit("asmopt pop\n");
    if (debugFlp) {
        if (entry)
            funcPrepFirstTree(fn);
        else
            lexEmitFileLine(fn->s_endline, fn->s_deffile ? fn->s_deffile : fn->s_filename, false);
    }
}

void zep18_frameReset()
{
    // Without the reset, the next function's saves would be numbered from where the last one
    // stopped, and registers used there would be saved again.
    zep18_saves.size = zep18_saves.slot = 0;
    if (zep18_saves.set)
        bitset_clear(&zep18_saves.set);
}
