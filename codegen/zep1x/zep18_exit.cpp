// Interrupt entry and function exit of the ZEP18 target. An interrupt
// function saves what it uses in its own auto area and restores exactly
// those bytes; at an SIVT level the dispatcher saves BSR and FSR1 into the
// auto area of the level's first function, and every function of the level
// restores them from the slots the dispatcher wrote.
#include "zep18_exit.h"
#include "optim_known.h"
#include "optim_calls.h"
#include "optim_func.h"
#include "optim_stack.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "alert.h"
#include "bitset.h"
#include "cg_emit.h"
#include "cg_main.h"
#include "cg_settings.h"
#include "cg_target.h"
#include "chip.h"
#include "interrupts.h"
#include "lex.h"
#include "mach.h"
#include "qvdebug.h"
#include "regs.h"
#include "stringcache.h"
#include "sym.h"
#include "trees_call.h"
#include "zep18_frame.h"
#include "zep18_psect.h"
#include "zep1x.h"

// The interrupt functions of the two fixed vectors. mach_funcEntry and endfun test the low one to
// decide where the high-priority body goes, so both must be noted before code for either is
// written.
sym_symbol_t *zep18_intFuncHigh;
sym_symbol_t *zep18_intFuncLow;

namespace {

// Register numbers as the save table uses them. The halves of a pointer or product have separate
// numbers, so a pair must be added or dropped by both.
constexpr uint32_t R_WREG = 1, R_FSR0L = 2, R_FSR0H = 3, R_FSR1L = 4, R_FSR1H = 5, R_FSR2L = 8, R_FSR2H = 9,
                   R_BSR = 10, R_TBLPTRL = 50, R_TBLPTRH = 51, R_TBLPTRU = 52, R_TABLAT = 53, R_PRODL = 54,
                   R_PRODH = 55, R_STATUS = 58, R_TBLPTR = 63, R_PC = 66;
// Bits of errataWord. Either of ERRATA_4000 and ERRATA_FETCH asks for the extra NOP word;
// ERRATA_FASTINTS makes the vector reach its function by a call instead of a goto.
constexpr uint64_t ERRATA_4000 = 0x1, ERRATA_FASTINTS = 0x2, ERRATA_FETCH = 0x4000;

// The call that refreshes the shadow registers also pushes a return address. Without this pop,
// retfie would return to just after that call and not to the interrupted code.
const char *const POP_LINE = "\n\tpop\t; remove dummy address from shadow register refresh\n";

// A null function has no qualifiers, so lowPriority is false for it and highPrioritySpec true.
bool hasQual(sym_symbol_t *fn, uint64_t q)
{
    return fn && (typeQuals(fn->s_type) & q) != 0;
}

bool lowPriority(sym_symbol_t *fn)
{
    return hasQual(fn, Q_LOWPRI);
}

bool hardwareVectors()
{
    return cg_chip && chip_supportsHIVT(cg_chip);
}

bool fastints()
{
    return (errataWord & ERRATA_FASTINTS) != 0;
}

bool profiling()
{
    return (runtimeFlags & RUNTIME_FLP) != 0;
}

void errataNop()
{
    if (errataWord & (ERRATA_4000 | ERRATA_FETCH))
        emit("\tdw\t0FFFFh; errata NOP\n");
}

void select(sym_symbol_t *fn, uint32_t kind)
{
    setPsect(fn, psectRow(kind));
}

// Changes the save set of the function being written. endfun still reads the set that
// mach_funcEntry built, so the entry and exit of one function must not have another function's
// entry between them.
void addSaved(uint32_t reg)
{
    bitset_union(&zep18_saves.set, zep18_saveRegSet(reg));
}

void dropSaved(uint32_t reg)
{
    bitset_subtract(&zep18_saves.set, zep18_saveRegSet(reg));
}

// An overlap with part of the register is enough. Before the first entry the set is null and
// nothing counts as saved.
bool isSaved(uint32_t reg)
{
    return zep18_saves.set && regSetsIntersect(zep18_saveRegSet(reg), zep18_saves.set);
}

// The registers that fn and everything it calls may change. The functions'
// own sets are rebuilt by the frame passes and may be empty by the time an
// interrupt function is written, so the statements' registers are gathered
// again. A body of assembly text (the run-time routines) or a callee without
// a body may change any register of the save table.
void addChanged(sym_symbol_t *fn, regset_t **set, std::vector<sym_symbol_t *> &seen)
{
    // The seen list ends recursion in the call graph and keeps a callee reached by several paths
    // from being walked twice.
    if (!fn || std::find(seen.begin(), seen.end(), fn) != seen.end())
        return;
    seen.push_back(fn);
    // The interrupt function's own set may hold the profiling register,
    // which is no product.
    if (seen.size() > 1 && fn->s_regs)
        bitset_union(set, fn->s_regs);
    optim_func_t *fp = fn->s_func;
    // A callee with no body is taken to change everything. A function-pointer node has no body
    // either, but is no code itself: its possible targets are reached through the arcs below.
    bool any = seen.size() > 1 && !fp && !(fn->s_calls && (fn->s_calls->c_flags & C_FUNCPTR));
    if (fp && fp->f_usedregs)
        bitset_union(set, fp->f_usedregs);
    for (uint32_t b = 0; fp && fp->f_blocks && b < vec_size(fp->f_blocks); b++) {
        auto *bp = static_cast<optim_block_t *>(vec_elementAt(fp->f_blocks, b));
        if (bp->b_regs)
            bitset_union(set, bp->b_regs);
        for (uint32_t i = 0; bp->b_trees && i < vec_size(bp->b_trees); i++) {
            auto *t = static_cast<trees_node_t *>(vec_elementAt(bp->b_trees, i));
            if (t->t_op == ASMNODE)
                any = true;
            else if (t->t_used)
                bitset_union(set, t->t_used);
        }
    }
    // Adding each register of the save table is the widest assumption possible, since nothing
    // outside the table can be saved.
    if (any) {
        uint32_t n;
        const zep18_savePair_t *table = zep18_saveTable(&n);
        for (uint32_t i = 0; i < n; i++)
            bitset_union(set, zep18_saveRegSet(table[i].reg));
    }
    // callArcCallee is given intlevel because a function may have a separate copy for interrupt
    // code, and the registers wanted are those of the copy this interrupt runs.
    vec_t *arcs = fn->s_calls && fn->s_calls->c_node ? fn->s_calls->c_node->arcs : nullptr;
    for (uint32_t i = 0; arcs && i < vec_size(arcs); i++) {
        addChanged(callArcCallee(static_cast<dag_arc_t *>(vec_elementAt(arcs, i)), intlevel), set, seen);
    }
}

// The fixed frames that interrupt code reaches through a reentrant
// function. Its one body serves the main line too and calls the main
// line's copies of what cannot be reentrant (the run-time routines, whose
// assembly names their bytes): the interrupt keeps those frames as it
// keeps btemp, or a main line inside the same routine loses its bytes.
struct shared_walk_t {
    // The flag is part of the key: a function met first directly and later through shared code
    // must be walked again, as only the second walk records frames.
    std::vector<std::pair<sym_symbol_t *, bool>> seen; // function, reached through shared code
    std::vector<sym_symbol_t *> frames;                // in the walk's order
};

// For an interrupt function calling a reentrant f that calls a fixed-frame g, f is not recorded
// but turns shared on for its callees, so g's frame is. Once on, shared stays on down that path.
void sharedFrames(sym_symbol_t *fn, bool shared, shared_walk_t &w)
{
    if (!fn || std::find(w.seen.begin(), w.seen.end(), std::make_pair(fn, shared)) != w.seen.end())
        return;
    w.seen.emplace_back(fn, shared);
    vec_t *arcs = fn->s_calls && fn->s_calls->c_node ? fn->s_calls->c_node->arcs : nullptr;
    for (uint32_t i = 0; arcs && i < vec_size(arcs); i++) {
        auto *arc = static_cast<dag_arc_t *>(vec_elementAt(arcs, i));
        sym_symbol_t *callee = callArcCallee(arc, intlevel);
        // Shared code names the main line's copy: the node's own symbol.
        if (callee && shared)
            callee = static_cast<optim_calls_t *>(arc->target->data)->c_sym;
        // Callees that are not functions, or have no call node, have no frame to keep. frameParts
        // relies on this when it reads s_calls without a test.
        if (!callee || !callee->s_calls || !(callee->s_calls->c_flags & C_FUNCTION))
            continue;
        const bool reentrant = (callee->s_flags2 & S2_REENTRANT) != 0;
        if (shared && !reentrant && !(callee->s_flags & S_DECLONLY) &&
            std::find(w.frames.begin(), w.frames.end(), callee) == w.frames.end())
            w.frames.push_back(callee);
        sharedFrames(callee, shared || reentrant, w);
    }
}

std::vector<sym_symbol_t *> interruptSharedFrames(sym_symbol_t *isr)
{
    shared_walk_t w;
    sharedFrames(isr, false, w);
    return w.frames;
}

// An instruction that changes one byte of these pairs may change the
// other: a product writes both bytes, a post-increment carries into the
// high byte of its pointer, a table read changes the pointer and tablat.
void widenChanged(regset_t **set)
{
    // Unused places hold 0 and are skipped in both loops. Overlap with one member of a group adds
    // the whole group.
    static const uint32_t groups[][4] = {
        {R_PRODL, R_PRODH, 0, 0},
        {R_FSR0L, R_FSR0H, 0, 0},
        {R_FSR2L, R_FSR2H, 0, 0},
        {R_TBLPTRL, R_TBLPTRH, R_TBLPTRU, R_TABLAT}};
    for (const auto &g : groups) {
        bool hit = false;
        for (uint32_t r : g)
            hit = hit || (r && regSetsIntersect(*set, zep18_saveRegSet(r)));
        if (hit)
            for (uint32_t r : g)
                if (r)
                    bitset_union(set, zep18_saveRegSet(r));
    }
}

// The specifier of a function on a fixed-vector device says high priority
// unless the function is qualified low-priority.
bool highPrioritySpec(sym_symbol_t *fn)
{
    return !lowPriority(fn);
}

// intlevel is a mask of levels whose bit 0 is the main line. That bit is dropped and the lowest
// one left is turned into a level: a mask of 6 gives int_maskToLevel(2), and a mask of 1 gives 0,
// no interrupt level.
uint32_t levelOf(uint32_t mask)
{
    const uint32_t m = mask & ~1u;
    return m ? int_maskToLevel(m & (~m + 1)) : 0;
}

// Gives interrupt code its own software stack. The form without lfsr goes through W, so in
// mach_funcEntry this has to follow the register saves.
void loadStackPointer(const char *name)
{
    if (!zep18_softwareStack())
        return;
    emit("global %s\n", name);
    if (modeFlags & MODE_LFSROK)
        emit("\tlfsr\t1,%s\n", name);
    else
        emit("\tmovlw low(%s)\n\tmovwf fsr1l\n\tmovlw high(%s)\n\tmovwf fsr1h\n", name, name);
}

// Step one of entry and exit: the profiling register joins the used set
// and a low-priority function keeps slot 0 for it. The first function of an
// SIVT level starts after the dispatcher's context.
uint32_t saveBase(sym_symbol_t *fn)
{
    // Entry and exit both start counting here, so the result must be the same both times or the
    // exit would read other slots than the entry wrote.
    uint32_t size = 0;
    if (!hardwareVectors() && symCanProfile(fn, false)) {
        const uint32_t reg = intlevel == 2 ? R_PRODH : intlevel == 4 ? 0 : R_PRODL;
        if (reg) {
            if (!fn->s_regs)
                fn->s_regs = bitset_new();
            bitset_add(&fn->s_regs, reg);
        }
        if (lowPriority(fn))
            size++;
    }
    if (int_isISR(fn) && zep18_levelHasSIVT()) {
        // The larger of the two starts is taken, not their sum, as both reserve from slot 0. With
        // a context of bsr 0, fsr1l 1 and fsr1h 2, the first function's own saves begin at slot 3.
        const zep18_context_t ctx = zep18_contextSlots(levelOf(intlevel));
        if (ctx.fn == fn && size < ctx.end)
            size = ctx.end;
    }
    return size;
}

// The dispatcher's slots, read back by every function of the level and by
// the dispatcher's own exit.
void restoreFromContext(uint32_t level)
{
    // A slot of -1 was never written by the dispatcher and is skipped. The order is the reverse of
    // the saves in mach_int_saveContext.
    const zep18_context_t ctx = zep18_contextSlots(level);
    if (!ctx.fn)
        return;
    const char *area = zep18_saveAreaName(ctx.fn);
    const int base = static_cast<int>(zep18_saveAreaBase(ctx.fn));
    if (ctx.fsr1h >= 0)
        emit("\tmovff\t%s+%d,%s+%d\n", area, base + ctx.fsr1h, "fsr1h", 0);
    if (ctx.fsr1l >= 0)
        emit("\tmovff\t%s+%d,%s+%d\n", area, base + ctx.fsr1l, "fsr1l", 0);
    if (ctx.bsr >= 0)
        emit("\tmovff\t%s+%d,%s+%d\n", area, base + ctx.bsr, "bsr", 0);
}

// The bytes of those frames as the compiled stack placed them: per auto
// space, from each frame part's base to its end. Frames that are never
// active together share bytes, so the parts are merged.
struct frame_part_t {
    const char *base; // the space's stack psect
    // Offset of the part's first byte from base; size counts the bytes from there.
    uint32_t from;
    uint32_t size;
};

std::vector<frame_part_t> frameParts(const std::vector<sym_symbol_t *> &frames)
{
    std::vector<frame_part_t> out;
    const uint32_t spaces = varspace_auto ? vec_size(varspace_auto) : 0;
    for (uint32_t k = 0; k < spaces; k++) {
        auto *space = static_cast<sym_varspace_t *>(vec_elementAt(varspace_auto, k));
        std::vector<std::pair<uint32_t, uint32_t>> spans;
        for (sym_symbol_t *f : frames)
            for (uint32_t i = 0; f->s_calls->c_usage && i < vec_size(f->s_calls->c_usage); i++) {
                const auto *u = static_cast<const optim_usage_t *>(vec_elementAt(f->s_calls->c_usage, i));
                // A usage whose end is not above its base takes no bytes and would only add an
                // empty span.
                if (u && u->u_space == space && usageEnd(u) > u->u_base)
                    spans.emplace_back(u->u_base, usageEnd(u));
            }
        if (spans.empty() || !space->v_cstack)
            continue;
        // The merge below looks only at the current end, so the spans must come in order of their
        // start.
        std::sort(spans.begin(), spans.end());
        const char *base = strcache_printf("__p%s", space->v_cstack->name);
        uint32_t lo = spans[0].first, hi = spans[0].second;
        for (const auto &sp : spans) {
            // Spans that overlap or just touch become one part: 0-4, 2-6 and 8-9 give 0 with size
            // 6 and 8 with size 1. Without the merge, a shared byte would be saved and restored
            // twice.
            if (sp.first > hi) {
                out.push_back({base, lo, hi - lo});
                lo = sp.first;
            }
            // A span may lie wholly inside the one before it, so the end must not move back.
            hi = std::max(hi, sp.second);
        }
        out.push_back({base, lo, hi - lo});
    }
    return out;
}

void saveSharedFrames(sym_symbol_t *fn)
{
    const char *area = zep18_saveAreaName(fn);
    for (const frame_part_t &p : frameParts(interruptSharedFrames(fn)))
        for (uint32_t i = 0; i < p.size; i++) {
            // Each byte takes the next slot after the registers, so size must already include
            // them. movff is used because it changes neither W nor the bank.
            emit("\tmovff\t%s+%u,%s+%u\n", p.base, p.from + i, area, zep18_saveAreaBase(fn) + zep18_saves.size);
            zep18_saves.size++;
        }
}

// In the reverse order of the saves, before the registers.
void restoreSharedFrames(sym_symbol_t *fn)
{
    const char *area = zep18_saveAreaName(fn);
    const std::vector<frame_part_t> parts = frameParts(interruptSharedFrames(fn));
    for (auto p = parts.rbegin(); p != parts.rend(); ++p)
        for (uint32_t i = p->size; i-- > 0;) {
            // The slot counts down from the saved total while size counts up again from saveBase;
            // endfun compares the final size with the total.
            zep18_saves.slot--;
            zep18_saves.size++;
            emit("\tmovff\t%s+%u,%s+%u\n", area, zep18_saveAreaBase(fn) + zep18_saves.slot, p->base, p->from + i);
        }
}

void restoreRegisters(sym_symbol_t *fn)
{
    // The frames were saved last and hold the highest slots, so they must be taken back first, or
    // every register would be read from a wrong slot.
    restoreSharedFrames(fn);
    uint32_t n;
    const zep18_savePair_t *table = zep18_saveTable(&n);
    const bool fixed = !hardwareVectors() && !zep18_levelHasSIVT();
    // The table is walked backwards for the same reason: slots are given back in the reverse order
    // of the saves.
    for (uint32_t i = n; i-- > 0;) {
        const uint32_t reg = table[i].reg;
        bool restore = isSaved(reg);
        if (fixed) {
            // With a software stack the entry of a fixed-vector function replaces FSR1 through
            // loadStackPointer, so it is restored even if the set does not name it.
            if (zep18_softwareStack() && (reg == R_FSR1L || reg == R_FSR1H))
                restore = true;
            else if (reg == R_PRODH && profiling())
                restore = restore && (zep18_softwareStack() ? hasQual(fn, Q_HIGHPRI) : !lowPriority(fn));
        } else if (reg == R_PRODH && profiling() && zep18_levelHasSIVT() && lowPriority(fn)) {
            // At such a level, prodh of a low-priority function is left to mach_transferProdh,
            // called with 0 at entry and with 1 at exit.
            restore = false;
        }
        if (restore)
            mach_restoreReg(reg, fn, table[i].count);
    }
}

} // namespace

void zep18_noteInterruptFunction(sym_symbol_t *fn)
{
    // Functions reached through a hardware vector table have no fixed vector to share and are not
    // noted.
    if (!int_isISR(fn) || hardwareVectors())
        return;
    (lowPriority(fn) ? zep18_intFuncLow : zep18_intFuncHigh) = fn;
}

// Code coverage restates the high-priority fixed-vector routine's position
// when its body is reached through a jump or a call from the vector.
bool isCoverageISR(sym_symbol_t *fn)
{
    // The last test matches the one mach_funcEntry uses before restating the position; a function
    // with s_alias takes another path there and is left out.
    if (!codecovRam || !fn || !int_isISR(fn) || hardwareVectors() || lowPriority(fn) || fn->s_alias)
        return false;
    return zep18_intFuncLow || fastints();
}

bool zep18_levelHasSIVT()
{
    // Main-line code gives level 0, for which int_levelHasSIVT is not asked.
    const uint32_t level = levelOf(intlevel);
    return level && int_levelHasSIVT(level);
}

// The function whose auto area holds the dispatcher's context. The dispatcher and the functions of
// the level must agree on it, so both find it here; null means that the level has no interrupt
// function and no context.
sym_symbol_t *zep18_sivtFirstFunction(uint32_t level)
{
    vec_t *fns = int_levelFunctions(level);
    for (uint32_t i = 0; fns && i < vec_size(fns); i++) {
        auto *fn = static_cast<sym_symbol_t *>(vec_elementAt(fns, i));
        if (int_isISR(fn))
            return fn;
    }
    return nullptr;
}

zep18_context_t zep18_contextSlots(uint32_t level)
{
    zep18_context_t c{};
    // -1 marks a register without a slot; readers must test it before adding it to the area's
    // base.
    c.bsr = c.prodh = c.fsr1l = c.fsr1h = -1;
    c.fn = level ? zep18_sivtFirstFunction(level) : nullptr;
    if (!c.fn)
        return c;
    int32_t next = 0;
    // Only a low-priority level needs a slot for BSR: the other levels leave with retfie f, which
    // brings BSR back from the shadow registers. With profiling and a software stack too, the
    // slots are bsr 0, prodh 1, fsr1l 2, fsr1h 3 and end 4.
    if (level == 1 && lowPriority(c.fn))
        c.bsr = next++;
    // The dispatcher leaves a slot for the profiling save of prodh.
    if (profiling())
        c.prodh = next++;
    if (zep18_softwareStack()) {
        c.fsr1l = next++;
        c.fsr1h = next++;
    }
    c.end = static_cast<uint32_t>(next);
    return c;
}

// Slot 0 is the answer outside the dispatcher's context, the slot saveBase keeps for a profiled
// low-priority function. The level's first function must use the context's slot instead, as slot 0
// may hold BSR there.
uint32_t zep18_prodhSlot(sym_symbol_t *fn)
{
    if (int_isISR(fn) && zep18_levelHasSIVT()) {
        const zep18_context_t ctx = zep18_contextSlots(levelOf(intlevel));
        if (ctx.fn == fn && ctx.prodh >= 0)
            return static_cast<uint32_t>(ctx.prodh);
    }
    return 0;
}

// ------------------------------------------------- entry

void mach_funcEntry(sym_symbol_t *fn, bool isr, uint32_t frame)
{
    // saveBase may add the profiling register to fn->s_regs, so it has to run before those
    // registers are copied into the save set.
    zep18_saves.size = saveBase(fn);
    if (!zep18_saves.set)
        zep18_saves.set = bitset_new();
    bitset_assign(&zep18_saves.set, fn->s_regs);
    if (isr) {
        std::vector<sym_symbol_t *> seen;
        regset_t *changed = bitset_new();
        // The registers are gathered afresh and widened before they join the set; the dropSaved
        // calls below come later so that this union cannot bring a dropped register back.
        addChanged(fn, &changed, seen);
        widenChanged(&changed);
        bitset_union(&zep18_saves.set, changed);
        bitset_free(changed);
    }
    // A table read through the pointer also overwrites tablat, which the function's own set need
    // not name.
    if (regSetsIntersect(zep18_saves.set, regSetOf(R_TBLPTR)))
        addSaved(R_TABLAT);
    // 63 is the entry mach_setLabelBank uses for the bank: main starts with no bank assumed.
    if (int_isMain(fn)) {
        known_clobber(63);
        fn->s_entryset = 0;
    } else {
        fn->s_entryset = 1;
    }

    if (!isr) {
        if ((fn->s_flags2 & S2_REENTRANT) && frame)
            stackAdjust(static_cast<int32_t>(frame));
        mach_profileCall(fn, true);
    } else if (hardwareVectors()) {
        addSaved(R_BSR);
        // The hardware keeps these registers itself on a vectored interrupt, so saving them by
        // code would only cost time and slots.
        for (uint32_t reg : {R_STATUS, R_WREG, R_BSR, R_PC, R_FSR0L, R_FSR0H, R_FSR1L, R_FSR1H, R_FSR2L, R_FSR2H,
                             R_PRODL, R_PRODH})
            dropSaved(reg);
        if (fastints() && highPrioritySpec(fn) && !psectVectoredInterrupts())
            emit("%s", POP_LINE);
        mach_transferProdh(fn, 0);
        mach_profileCall(fn, true);
        mach_saveRegs(fn);
        // The stack pointer is changed only after the saves are written, so they see the
        // interrupted code's registers.
        loadStackPointer(highPrioritySpec(fn) ? "___inthi_sp" : "___intlo_sp");
    } else if (zep18_levelHasSIVT()) {
        // A function of a dispatched level does not sit at the fixed vector, so its note is
        // cleared; otherwise the high-priority function would make room for it as for a fixed
        // low-priority one.
        sym_symbol_t *&fixed = lowPriority(fn) ? zep18_intFuncLow : zep18_intFuncHigh;
        if (fixed == fn)
            fixed = nullptr;
        // BSR and FSR1 belong to the dispatcher, which has already changed them when this function
        // starts. Saving them here would keep its values instead of the interrupted code's.
        dropSaved(R_BSR);
        if (zep18_softwareStack()) {
            dropSaved(R_FSR1L);
            dropSaved(R_FSR1H);
        }
        if (fastints() && highPrioritySpec(fn) && !psectVectoredInterrupts())
            emit("%s", POP_LINE);
        mach_transferProdh(fn, 0);
        mach_profileCall(fn, true);
        mach_saveRegs(fn);
    } else {
        // Added whatever the gathered sets say, since bank selects can change BSR in any body.
        addSaved(R_BSR);
        const bool high = !lowPriority(fn);
        const char *call = symCallName(fn);
        // With s_alias the saves are written first, in the psect current at entry. The vector
        // psect then gets just the jump to the function's call name, and the rest continues in the
        // body psect.
        if (fn->s_alias) {
            if (!(fastints() && high)) {
                mach_transferProdh(fn, 0);
                mach_profileCall(fn, true);
                mach_saveRegs(fn);
            } else {
                // The dummy address must leave the return stack before anything else is done, as
                // in the other paths with the fast-interrupt erratum.
                if (!psectVectoredInterrupts())
                    emit("%s", POP_LINE);
                mach_transferProdh(fn, 0);
                mach_profileCall(fn, true);
                mach_saveRegs(fn);
            }
            if (high) {
                loadStackPointer("___inthi_sp");
                select(fn, PSECT_INTCODE);
                errataNop();
                emit("\tglobal\t%s\n", call);
                if (fastints())
                    emit("\tcall\t%s,f\t;refresh shadow registers\n", call);
                else
                    emit("\tgoto\t%s\n", call);
                select(fn, PSECT_INTCODE_BODY);
            } else {
                loadStackPointer("___intlo_sp");
                select(fn, PSECT_INTCODELO);
                errataNop();
                emit("\tglobal\t%s\n", call);
                emit("\tgoto\t%s\n", call);
                select(fn, PSECT_INTCODELO_BODY);
            }
        } else if (high) {
            // The high-priority body cannot stay at its vector when low-priority code has the next
            // vector, or when the erratum needs a call there. The vector then gets only a jump to
            // int_func. endfun repeats this test to pick the psect, so the two must be changed
            // together.
            if (zep18_intFuncLow || int_levelHasSIVT(1) || fastints()) {
                // The new call name replaces the old one on the symbol, so that later uses of
                // symCallName also reach this label.
                fn->s_callname = strcache_dup("int_func");
                call = fn->s_callname;
                emit("\tglobal\t%s\n", call);
                if (fastints())
                    emit("\tcall\t%s,f\t;refresh shadow registers\n", call);
                else
                    emit("\tgoto\t%s\n", call);
                select(fn, PSECT_INTCODE_BODY);
                if (codecovRam && (zep18_intFuncLow || fastints()))
                    lexEmitFileLine(fn->s_defline ? fn->s_defline : fn->s_line,
                                    fn->s_deffile ? fn->s_deffile : fn->s_filename, true);
                emit("%s:\n", call);
                errataNop();
                if (fastints() && !psectVectoredInterrupts())
                    emit("%s", POP_LINE);
            }
            mach_profileCall(fn, true);
            mach_saveRegs(fn);
            loadStackPointer("___inthi_sp");
        } else {
            mach_transferProdh(fn, 0);
            mach_profileCall(fn, true);
            mach_saveRegs(fn);
            loadStackPointer("___intlo_sp");
        }
    }
    // The frames follow the registers, and all of them must be saved before the body can call the
    // shared code that overwrites them.
    if (isr)
        saveSharedFrames(fn);
    // The total is kept twice: slot is where restoring starts, and s_savesize carries the count
    // over to endfun.
    zep18_saves.slot = zep18_saves.size;
    fn->s_savesize = zep18_saves.size;
}

// ------------------------------------------------- exit

void endfun(sym_symbol_t *fn)
{
    // Counting starts again from the base used at entry, so that the restores can be checked
    // against s_savesize.
    zep18_saves.size = saveBase(fn);
    select(fn, PSECT_TEXT);
    if (int_isISR(fn)) {
        const bool soft = zep18_levelHasSIVT();
        if (!hardwareVectors() && !soft) {
            // The exit has to follow the body into the psect chosen by mach_funcEntry; if it
            // stayed in the text psect, the body would run on into whatever is placed after it.
            if (!lowPriority(fn)) {
                if (zep18_intFuncLow || int_levelHasSIVT(1) || fastints() || fn->s_alias)
                    select(fn, PSECT_INTCODE_BODY);
            } else if (fn->s_alias) {
                select(fn, PSECT_INTCODELO_BODY);
            }
        }
        zep18_saves.slot = fn->s_savesize;
        restoreRegisters(fn);
        if (soft)
            restoreFromContext(levelOf(intlevel));
        DB_ASSERT(zep18_softwareStack() || fn->s_savesize == zep18_saves.size);
        // A trial pass writes no code and must not change the size that the real pass starts from.
        if (!suppress_output)
            fn->s_savesize = zep18_saves.size;
        // prodh serves the profiling code, so it is given back only after the profiling exit.
        mach_profileCall(fn, false);
        mach_transferProdh(fn, 1);
        int_flagLeaveISR(fn);
        // Without f nothing is taken from the shadow registers, which a high-priority interrupt
        // may have overwritten while low-priority code was running.
        if ((!hardwareVectors() && lowPriority(fn)) || intlevel == 1)
            emit("\tretfie\n");
        else
            emit("\tretfie f\n");
        errataNop();
    } else if (int_isMain(fn)) {
        // main has no caller to return to; when it ends, the program goes back to start.
        mach_profileCall(fn, false);
        emit("\tglobal\tstart\n\tgoto\tstart\n");
    } else {
        if (fn->s_flags2 & S2_REENTRANT) {
            emit("; %s: autosize = %d, savesize = %d, parsavesize = %d, tempsize = %d parsize = %d, argsize = %d, "
                 "vargsize = %d\n",
                 symName(fn), static_cast<int>(fn->s_autosize), static_cast<int>(fn->s_savesize),
                 static_cast<int>(fn->s_parsavesize), static_cast<int>(fn->s_tempsize),
                 static_cast<int>(fn->s_parsize), static_cast<int>(fn->s_argsize), static_cast<int>(fn->s_vargsize));
            // Takes back the whole frame. The amount is negative because the stack grows upward,
            // and after it FSR1 is where the caller's call left it.
            stackAdjust(-static_cast<int32_t>(frameSize(fn, true)));
            // Here only the caller knows how many argument bytes it pushed. popw takes that count
            // off the stack and FSR1 is lowered by it; movlw leaves the carry alone, so the borrow
            // reaches the high byte.
            if (variadic(fn) && retStackSize(fn) == 0)
                emit("\tpopw\n\tsubwf fsr1l,f\n\tmovlw 0\n\tsubwfb fsr1h,f\n");
        }
        mach_profileCall(fn, false);
        // "nw": no caller reads W after this return, so the assembler's
        // optimiser may drop a W load before it
        const bool value_in_w = !funcReturnsVoid(fn) && local_retInW(fn);
        emit(value_in_w ? "\treturn\t;funcret\n" : "\treturn\t;funcret nw\n");
        errataNop();
    }
    emit("\tcallstack 0\n");
    psectFunctionDone();
}

// ------------------------------------------------- vector-table writers

void mach_setVectorPsect(const char *name)
{
    // The table row itself is renamed and keeps the pointer, so the name must outlive its use and
    // stays in force until the next call.
    code_psect_t *row = psectRow(hardwareVectors() ? PSECT_HWVECTORS : PSECT_SWVECTORS);
    row->name = name;
    setPsect(nullptr, row);
}

void mach_emitIvtBaseSetup(const char *symbol)
{
    DB_ASSERT(cg_chip && cg_chip->c_ivtbase.defined);
    if (!cg_chip || !cg_chip->c_ivtbase.defined)
        return;
    static const char letters[3] = {'L', 'H', 'U'};
    emit(";\n; Setup IVTBASE\n;\n");
    select(nullptr, PSECT_CINIT);
    emit("global ");
    for (int i = 0; i < 3; i++)
        emit("%s IVTBASE%c", i ? "," : "", letters[i]);
    emit("\n");
    for (int i = 0; i < 3; i++)
        emit("IVTBASE%c equ 0x%X\n", letters[i], cg_chip->c_ivtbase.address[i]);
    // No bank is numbered -1, so the first register outside the access bank always gets its movlb.
    // Later ones in the same bank share it: an address of 0x45D needs bank 4.
    int64_t bank = -1;
    for (uint32_t i = 0; i < 3; i++) {
        const uint32_t address = cg_chip->c_ivtbase.address[i];
        const bool access = chip_isAccessBankAddr(cg_chip, address);
        if (!access && static_cast<int64_t>(address / 256) != bank) {
            bank = address / 256;
            emit("\tmovlb\t%u\n", static_cast<unsigned>(bank));
        }
        // Byte i of the table's address, by shifts of 0, 8 and 16.
        emit("\tmovlw\t(%s >> %u) & 0xff\n", symbol, 8 * i);
        emit("\tmovwf\t(IVTBASE%c & 0xff)%s\n", letters[i], access ? ",c" : "");
    }
}

void mach_emitIsrJump(sym_symbol_t *fn)
{
    const char *call = symCallName(fn);
    emit("\tglobal\t%s\n", call);
    if (highPrioritySpec(fn) && fastints())
        emit("\tcall\t%s,f\t;refresh shadow registers\n", call);
    else
        emit("\tgoto\t%s\n", call);
}

// btfss steps over the goto when the flag is set, so target is where control goes when it is
// clear. The returned bank is meant for the next call, which then leaves out a repeated movlb;
// after an access-bank flag it is -1, and the next banked flag selects its bank again.
int32_t mach_emitFlagTest(const chip_sfrfld_t *flag, const char *target, int32_t bank)
{
    const bool access = cg_chip && chip_isAccessBankAddr(cg_chip, flag->fld_address);
    const int32_t flagBank = access ? -1 : static_cast<int32_t>(flag->fld_address / 256);
    if (!access && flagBank != bank)
        emit("\tmovlb\t%d\n", flagBank);
    emit("\tbtfss\t(0%Xh & 0ffh),%u,%c ; %s\n", flag->fld_address, flag->fld_bitpos, access ? 'c' : 'b',
         flag->fld_name ? flag->fld_name : "");
    emit("\tgoto\t%s\n", target);
    return flagBank;
}

void mach_emitRetfie(uint32_t level, sym_symbol_t *fn)
{
    // The same choice as in endfun: low priority returns without the shadow registers.
    if (level == 1 || (fn && lowPriority(fn) && !hardwareVectors()))
        emit("\tretfie\n");
    else
        emit("\tretfie f\n");
    errataNop();
}

void mach_int_saveContext(uint32_t level)
{
    DB_ASSERT(level == 1 || level == 2);
    // The slots come from the function that saveBase also asks, so the context and that function's
    // own saves do not overlap.
    const zep18_context_t ctx = zep18_contextSlots(level);
    if (!ctx.fn)
        return;
    const char *area = zep18_saveAreaName(ctx.fn);
    const int base = static_cast<int>(zep18_saveAreaBase(ctx.fn));
    if (ctx.bsr >= 0)
        emit("\tmovff\t%s+%d,%s+%d\n", "bsr", 0, area, base + ctx.bsr);
    if (!zep18_softwareStack())
        return;
    // Both slots are valid here because zep18_contextSlots gives them out under the same
    // software-stack test.
    emit("\tmovff\t%s+%d,%s+%d\n", "fsr1l", 0, area, base + ctx.fsr1l);
    emit("\tmovff\t%s+%d,%s+%d\n", "fsr1h", 0, area, base + ctx.fsr1h);
    // Only now may FSR1 be replaced, with the interrupted code's value stored.
    loadStackPointer(level == 2 ? "___inthi_sp" : "___intlo_sp");
}

void mach_int_restoreContext(uint32_t level)
{
    DB_ASSERT(level == 1 || level == 2);
    restoreFromContext(level);
}

void zep18_exitReset()
{
    // Notes left from an earlier run would make mach_funcEntry place a high-priority body as if a
    // low-priority function existed.
    zep18_intFuncHigh = zep18_intFuncLow = nullptr;
    zep18_frameReset();
}

void mach_setLabelBank(sym_symbol_t *fn, int32_t bank)
{
    // A negative bank, as mach_emitFlagTest returns for an access-bank flag, says nothing about
    // BSR and is not recorded.
    if (fn && bank >= 0)
        known_setEntry(fn, 63, static_cast<uint64_t>(bank));
}
