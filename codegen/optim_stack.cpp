// The compiled stack. Every root (each interrupt level's functions from the
// highest level down, then main) is worked out in three walks of its call
// graph, deepest function first: reset, frame sizes and stack depths, then
// the frames' places. A frame lies above every frame below it in the call
// graph, above the frames its argument calls order below it and above every
// root placed before; anything else may share its bytes.
#include "optim_stack.h"
#include "optim_stmt.h"

#include <algorithm>
#include <vector>

#include "alert.h"
#include "alloc.h"
#include "cg_main.h"
#include "cg_pass.h"
#include "cg_phases.h"
#include "cg_settings.h"
#include "cg_target.h"
#include "interrupts.h"
#include "lex.h"
#include "mach.h"
#include "matrix.h"
#include "metadata.h"
#include "optim_calls.h"
#include "optim_super.h"
#include "qvdebug.h"
#include "zep18_spaces.h"
#include "zep1x.h"

// Gives functions their frames in the compiled stack and works out their stack depths.
// stackCalcAll drives it: for each root, stackInitFunc clears the figures, update_autosize adds up
// sizes and depths from the callees, and stackCalc places frames by way of stackFrameBase,
// findSpace and stkPlaceLocals. The places are kept in c_usage, whose records follow the order of
// varspace_auto, and stk.floor hands the last root's records to the next. stackPlaceFrames must be
// on for the placing step, and the arcs of argCallArc must exist before the walks to have an
// effect.
isreached_record_t isreached_record;

namespace {

// stkAdd and stkMax both pass this value on, so one unknown callee makes the total unknown.
constexpr uint32_t STK_UNKNOWN = 0xffffffffu;
// Taken over from the interrupt-level copies by the frame-size hook.
constexpr uint64_t S2_COPYFRAME = 0x8000000;

// State carried from root to root. The floor points into a function's record and is not owned
// here; the matrix is.
struct stk_state_t {
    vec_t *floor;        // c_usage of the last root placed, none before
    uint32_t accSw, accHw; // depths of the levels done so far
    // When off, stackCalcRoot stops after sizes and depths and places no frames.
    bool placeFrames;
    matrix_t *argPairs;  // (a, b): the argument call of b in a call of a is ordered
};
stk_state_t stk;

// A wrapped sum shows by being smaller than an operand: 0xfffffff0 + 0x20 comes out as 0x10 and is
// returned as unknown. A sum of exactly all ones is unknown too.
uint32_t stkAdd(uint32_t a, uint32_t b)
{
    return a == STK_UNKNOWN || b == STK_UNKNOWN || a + b < a || a + b == STK_UNKNOWN ? STK_UNKNOWN : a + b;
}

// Unknown wins.
uint32_t stkMax(uint32_t a, uint32_t b)
{
    return a == STK_UNKNOWN || b == STK_UNKNOWN ? STK_UNKNOWN : std::max(a, b);
}

// Being declared only is enough here, whether or not the function has an absolute address.
bool stkExternal(const sym_symbol_t *f)
{
    return (f->s_flags & S_DECLONLY) != 0;
}

bool stkReentrant(const sym_symbol_t *f)
{
    return (f->s_flags2 & S2_REENTRANT) != 0;
}

// stkFrameSize and reallocVisit clear this bit; until then the function is left out as a callee
// and as a sharer of parameters.
bool stkPending(const sym_symbol_t *f)
{
    return (f->s_flags2 & S2_UNREACHABLE) != 0;
}

bool stkPointerRecord(const sym_symbol_t *f)
{
    return f->s_calls && (f->s_calls->c_flags & C_FUNCPTR);
}

uint32_t stkDepthOf(const sym_symbol_t *f)
{
    return f && f->s_calls && f->s_calls->c_node ? f->s_calls->c_node->depth : 0;
}

// In lists made by stkEnsureUsage the same index means the same space, which is what lets frames
// be compared slot by slot. A list that does not reach i gives null.
optim_usage_t *stkSlot(const sym_symbol_t *f, uint32_t i)
{
    if (!f->s_calls || !f->s_calls->c_usage || i >= vec_size(f->s_calls->c_usage))
        return nullptr;
    return static_cast<optim_usage_t *>(vec_elementAt(f->s_calls->c_usage, i));
}

// A missing slot ends at 0 and so has no effect on a maximum.
uint32_t stkSlotEnd(const sym_symbol_t *f, uint32_t i)
{
    const optim_usage_t *u = stkSlot(f, i);
    return u ? usageEnd(u) : 0;
}

uint32_t stkAutoSpaces()
{
    return varspace_auto ? vec_size(varspace_auto) : 0;
}

// One record per auto space, in the list's order; spaces added to the list
// later get theirs on the next call.
void stkEnsureUsage(sym_symbol_t *f)
{
    optim_calls_t *rec = callsNew(f);
    if (!rec->c_usage)
        rec->c_usage = vec_new();
    // Appending keeps the records already there and their indexes; a new one is zeroed, that is,
    // base 0 and no bytes.
    for (uint32_t i = vec_size(rec->c_usage); i < stkAutoSpaces(); i++) {
        auto *u = static_cast<optim_usage_t *>(alloc_zeroed(sizeof(optim_usage_t)));
        u->u_space = static_cast<sym_varspace_t *>(vec_elementAt(varspace_auto, i));
        vec_add(rec->c_usage, u);
    }
}

void stkMoved(sym_symbol_t *s)
{
    // Without a movedSyms list nothing is recorded; with one, a symbol is entered once however
    // often it moves.
    if (movedSyms && !vec_contains(movedSyms, s))
        vec_add(movedSyms, s);
}

// A bit object takes one unit of its space; anything else takes its size.
uint32_t stkObjSize(sym_symbol_t *s)
{
    return isBitType(s->s_type) ? 1 : symSize(s);
}

uint32_t stkHighestBit(uint32_t mask)
{
    // Mask 6 has 29 leading zeros and gives 1u << 2, that is 4. Zero is tested first because
    // __builtin_clz is undefined for it.
    return mask ? 1u << (31 - __builtin_clz(mask)) : 0;
}

// Null during a feature scan, which makes update_autosize skip its metadata calls.
md_metadata_t *stkMd()
{
    return featureScan ? nullptr : cg_metadata;
}

template <typename T> T *stkMdCheck(T *result)
{
    if (!result)
        metadataError();
    return result;
}

void stkMdOk(int result)
{
    if (!result)
        metadataError();
}

md_function_t *stkMdFunction(md_metadata_t *md, sym_symbol_t *f)
{
    return stkMdCheck(md_addFunction(md, symName(f)));
}

// The walk of a root from its node, with the depths of this walk: a cached
// walk keeps the depths of whichever walk ran last.
vec_t *stkWalk(sym_symbol_t *root, uint32_t mask)
{
    dag_node_t *n = callsNew(root)->c_node;
    // The old vector is freed and its pointer cleared, so dag_walk has no cached order to return
    // and must set the depths again. The caller frees the new one.
    vec_free(n->order);
    n->order = nullptr;
    return dag_walk(n, 1, mask);
}

// Greater depth sorts first, so that callees come before their callers; equal depths go by serial
// to keep the order fixed.
int stkDeepestFirst(const void *a, const void *b)
{
    const auto *x = *static_cast<const dag_node_t *const *>(a), *y = *static_cast<const dag_node_t *const *>(b);
    if (x->depth != y->depth)
        return x->depth > y->depth ? -1 : 1;
    return x->serial < y->serial ? -1 : x->serial > y->serial ? 1 : 0;
}

// The symbols of the walk's function and pointer nodes, deepest first, as
// the copies of the current level.
std::vector<sym_symbol_t *> stkDeepest(vec_t *walk)
{
    // Sorts the caller's vector in place. The symbols are copied out, so the walk may be freed
    // while the result is in use.
    vec_sort(walk, stkDeepestFirst);
    std::vector<sym_symbol_t *> out;
    for (uint32_t i = 0; i < vec_size(walk); i++) {
        auto *rec = static_cast<optim_calls_t *>(static_cast<dag_node_t *>(vec_elementAt(walk, i))->data);
        if (rec && rec->c_sym && (rec->c_flags & (C_FUNCTION | C_FUNCPTR)))
            out.push_back(symLevelCopy(rec->c_sym, intlevel));
    }
    return out;
}

uint32_t stkLocalRefs(const sym_symbol_t *f)
{
    uint32_t n = 0;
    for (vec_t *l : {f->s_paramlist, f->s_autolist})
        for (uint32_t i = 0; l && i < vec_size(l); i++)
            n += static_cast<sym_symbol_t *>(vec_elementAt(l, i))->s_uses;
    return n;
}

// An auto named in assembly gets memory even when its use count is 0.
bool stkAsmNamed(const sym_symbol_t *s)
{
    return asmRefNames && s->s_basename && hash_haskey(asmRefNames, s->s_basename);
}

// The frame sizes of a body: which autos and parameters need memory, and
// their bytes.
void stkFrameSize(sym_symbol_t *f)
{
    // Cleared first: callers come later in the walk and leave out a callee that still carries this
    // bit.
    f->s_flags2 &= ~S2_UNREACHABLE;
    if (mach_usableRegs)
        bitset_assign(&cg_freeRegs, mach_usableRegs);
    paramAlloc(f);
    vec_t *autos = f->s_autolist;
    // Marks of an earlier pass must go, since the code below only sets them and would otherwise
    // keep memory for autos that no longer need it.
    for (uint32_t i = 0; autos && i < vec_size(autos); i++)
        static_cast<sym_symbol_t *>(vec_elementAt(autos, i))->s_flags2 &= ~(S2_NEEDMEM | S2_TRACKED);
    vec_t *blocks = f->s_func->f_blocks;
    for (uint32_t b = 0; blocks && b < vec_size(blocks); b++) {
        auto *bp = static_cast<optim_block_t *>(vec_elementAt(blocks, b));
        for (uint32_t k = 0; bp->b_regvars && k < vec_size(bp->b_regvars); k++) {
            auto *v = static_cast<optim_varuse_t *>(vec_elementAt(bp->b_regvars, k));
            sym_symbol_t *s = v->v_sym;
            if (!s)
                continue;
            // Once a variable appears in a block's records, these decide about memory and the
            // fallback on plain use counts further down no longer applies.
            s->s_flags2 |= S2_TRACKED;
            // Memory is needed when a block uses the variable without a register, or loads or
            // stores it at the block's edge. In the first block, a parameter that arrives in a
            // register and is held in one is exempt from the edge test; a later block can still
            // demand memory.
            if (v->v_uses && !v->v_reg)
                s->s_flags2 |= S2_NEEDMEM;
            else if (b == 0 && v->v_reg && s->s_storage == STOR_PARAM && s->s_parmreg)
                ;
            else if ((v->v_entry & VE_LOAD) || (v->v_exit & VX_STORE))
                s->s_flags2 |= S2_NEEDMEM;
        }
    }
    // Autos without a block record fall back on their use count or a mention in assembly.
    for (uint32_t i = 0; autos && i < vec_size(autos); i++) {
        auto *a = static_cast<sym_symbol_t *>(vec_elementAt(autos, i));
        if (!(a->s_flags2 & S2_TRACKED) && (a->s_uses || stkAsmNamed(a)))
            a->s_flags2 |= S2_NEEDMEM;
    }
    const bool reent = stkReentrant(f);
    std::vector<sym_symbol_t *> mem;
    for (uint32_t i = 0; f->s_paramlist && i < vec_size(f->s_paramlist); i++) {
        auto *p = static_cast<sym_symbol_t *>(vec_elementAt(f->s_paramlist, i));
        // A parameter adds to the auto size only if it needs memory and is also marked as held in
        // a register.
        if ((p->s_flags2 & S2_NEEDMEM) && (p->s_flags2 & S2_HELDINREG))
            mem.push_back(p);
    }
    // A parameter stored from its register is in the auto list too.
    for (uint32_t i = 0; autos && i < vec_size(autos); i++) {
        auto *a = static_cast<sym_symbol_t *>(vec_elementAt(autos, i));
        if ((a->s_flags2 & S2_NEEDMEM) && std::find(mem.begin(), mem.end(), a) == mem.end())
            mem.push_back(a);
    }
    // A reentrant frame gets its offsets now. For the compiled stack the sum is enough, as
    // stkPlaceLocals picks spaces and offsets later.
    uint32_t offset = 0;
    if (reent)
        offset = stkLayReentrant(mem);
    else
        for (sym_symbol_t *s : mem)
            offset += symSize(s);
    f->s_autosize = offset;
}

// A placement that found no space: the fatal message.
[[noreturn]] void stkNoSpace(unsigned n, sym_symbol_t *at, const char *name, uint32_t size = 0)
{
    // Message 1358 takes the byte count as a further argument; the others get the name alone.
    if (n == 1358)
        symAlert(n, at, name, size);
    else
        symAlert(n, at, name);
    // A message file may have made the message a lesser kind.
    alert_exit_checked(1);
}

sym_varspace_t *stkFind(sym_symbol_t *f, uint32_t n, sym_type_t *t, bool temps, sym_varspace_t *preferred)
{
    // Looks for room as things stand first; a space from which globals would have to give way is
    // accepted only in the second search.
    sym_varspace_t *s = findSpace(f, n, t, temps, preferred, false);
    return s ? s : findSpace(f, n, t, temps, preferred, true);
}

sym_varspace_t *stkPreferred(sym_varspace_t *s)
{
    // Below iteration 6 the search has no preference and begins at the first space; from 6 on it
    // begins at the space passed in.
    return super_allocIteration >= 6 ? s : nullptr;
}

// The autos and the register parameters that need memory, in list order.
std::vector<sym_symbol_t *> stkFrameObjects(const sym_symbol_t *f)
{
    std::vector<sym_symbol_t *> out;
    for (uint32_t i = 0; f->s_autolist && i < vec_size(f->s_autolist); i++) {
        auto *a = static_cast<sym_symbol_t *>(vec_elementAt(f->s_autolist, i));
        if (a->s_flags2 & S2_NEEDMEM)
            out.push_back(a);
    }
    for (uint32_t i = 0; f->s_paramlist && i < vec_size(f->s_paramlist); i++) {
        auto *p = static_cast<sym_symbol_t *>(vec_elementAt(f->s_paramlist, i));
        // Needing memory is enough: an assembly routine's register parameter
        // has no counted uses, yet its body stores and reads it.
        // One stored from its register is in the auto list already.
        if (p->s_parmreg && (p->s_flags2 & S2_NEEDMEM) && std::find(out.begin(), out.end(), p) == out.end())
            out.push_back(p);
    }
    return out;
}

// The bytes of the temporaries, saves and byte autos of a frame.
uint32_t stkLocalBytes(const sym_symbol_t *f)
{
    uint32_t n = f->s_tempsize + f->s_savesize;
    for (sym_symbol_t *o : stkFrameObjects(f))
        if (!isBitType(o->s_type))
            n += symSize(o);
    return n;
}

// Temporaries, then the autos and the register parameters that need memory.
void stkPlaceLocals(sym_symbol_t *f)
{
    // Temporaries and saves go into one space, so room for both is asked for together and before
    // any auto takes bytes.
    const uint32_t temps = f->s_tempsize + f->s_savesize;
    TRACEF("allocate space for %u bytes of temps", temps);
    sym_symbol_t *area = symAutoBase(f);
    // A run-time routine's parameters were placed where all its bytes fit.
    const bool oneSpace = mach_routineOneBank(f) && f->s_space;
    sym_varspace_t *ts = stkFind(f, temps, nullptr, true, oneSpace ? f->s_space : stkPreferred(area->s_space));
    if (!ts) {
        TRACEF("no space could be allocated for %u bytes of temps", temps);
        stkNoSpace(1358, f, symSourceName(f), temps);
    }
    // u_temps gets the temporaries alone. The saves are counted through held below, so that they
    // can end up past the autos.
    optim_usage_t *tu = usageOfSpace(f, ts);
    if (tu)
        tu->u_temps = f->s_tempsize;
    if (area->s_space != ts)
        stkMoved(area);
    area->s_space = ts;
    // Parameters lie at the bottom of the frame, so the temporaries begin at the base plus the
    // parameter bytes.
    area->s_offset = tu ? tu->u_base + tu->u_params : 0;

    // An interrupt function's register saves follow the autos that share
    // the temporaries' space: their bytes stay taken while the autos find
    // their places, so that an auto which would leave no room for them goes
    // to another space.
    const uint32_t held = tu ? f->s_savesize : 0;
    if (tu)
        tu->u_vars += held;
    vec_t *objs = vec_new();
    for (sym_symbol_t *o : stkFrameObjects(f))
        vec_add(objs, o);
    vec_sort(objs, autoWeightOrder);
    uint32_t sum = 0;
    // Adds up the sorted objects as far as the first bit object: the room one space must have to
    // keep them together.
    for (uint32_t i = 0; i < vec_size(objs); i++) {
        auto *o = static_cast<sym_symbol_t *>(vec_elementAt(objs, i));
        if (isBitType(o->s_type))
            break;
        sum += symSize(o);
    }
    sym_varspace_t *last = vec_size(objs) ? static_cast<sym_symbol_t *>(vec_elementAt(objs, vec_size(objs) - 1))->s_space
                                          : nullptr;
    // If one space can take the whole sum, the byte objects all prefer it; if none can, each
    // prefers the space it had before.
    sym_varspace_t *common = oneSpace               ? f->s_space
                             : vec_size(objs) ? findSpace(f, sum, nullptr, false, stkPreferred(last), false)
                                              : nullptr;
    for (uint32_t i = 0; i < vec_size(objs); i++) {
        auto *o = static_cast<sym_symbol_t *>(vec_elementAt(objs, i));
        sym_varspace_t *pref = (common && !isBitType(o->s_type)) ? common : o->s_space;
        sym_varspace_t *s = stkFind(f, 0, o->s_type, false, pref);
        if (!s)
            stkNoSpace(1360, o, symSourceName(o));
        if (o->s_space != s)
            stkMoved(o);
        o->s_space = s;
        optim_usage_t *u = usageOfSpace(f, s);
        // The object starts where the part now ends, less the held bytes in the temporaries'
        // space. With base 10, 2 parameter bytes, 3 temporaries and 4 held, a first auto of 2
        // bytes lies at 19 - 4 = 15 and the next at 21 - 4 = 17.
        o->s_offset = u ? usageEnd(u) - (u == tu ? held : 0) : 0;
        // Adding the size at once moves the next object, and its fit test, past this one.
        if (u)
            u->u_vars += stkObjSize(o);
    }
    vec_free(objs);
    // The saves lie past the temporaries and the autos beside them, where
    // the held bytes now end the part. Autos in other spaces take no room
    // here.
    if (tu)
        DB_ASSERT(usageEnd(tu) == tu->u_base + tu->u_params + f->s_tempsize + frameAutosBesideTemps(f) + held);
}

} // namespace

uint32_t stkLayReentrant(const std::vector<sym_symbol_t *> &mem)
{
    // Lays ordinary objects one after another, then the temporaries tied to a statement, which may
    // share bytes with those of other statements.
    uint32_t offset = 0;
    const auto lay = [&](sym_symbol_t *s) {
        // typeAlign serves as a mask, one less than the alignment: with m 1, offset 3 becomes (3 +
        // 1) & ~1 = 4.
        const uint32_t m = typeAlign(s->s_type);
        offset = (offset + m) & ~m;
        s->s_offset = offset;
        offset += symSize(s);
    };
    std::vector<sym_symbol_t *> temps;
    for (sym_symbol_t *s : mem)
        if (s->s_tempstmt && s->s_storage == STOR_AUTO)
            temps.push_back(s);
        else
            lay(s);
    // Brings the temporaries of one statement together; being stable, the sort keeps their list
    // order within the group.
    std::stable_sort(temps.begin(), temps.end(),
                     [](const sym_symbol_t *a, const sym_symbol_t *b) { return a->s_tempstmt < b->s_tempstmt; });
    const uint32_t base = offset;
    uint32_t end = offset;
    for (size_t i = 0; i < temps.size(); i++) {
        // Another statement starts again at base. From base 6, a group of 4 bytes and one of 2
        // both begin at 6, and without padding the frame ends at 10, not 12.
        if (i && temps[i]->s_tempstmt != temps[i - 1]->s_tempstmt)
            offset = base;
        lay(temps[i]);
        end = std::max(end, offset);
    }
    return end;
}

uint32_t frameAutosBesideTemps(sym_symbol_t *f)
{
    // Counts the objects in the temporaries' own space; the closing assertion of stkPlaceLocals
    // uses it to check where the saves come to lie.
    const sym_varspace_t *ts = symAutoBase(f)->s_space;
    uint32_t n = 0;
    for (sym_symbol_t *o : stkFrameObjects(f))
        if (o->s_space == ts)
            n += stkObjSize(o);
    return n;
}

uint32_t usageEnd(const optim_usage_t *u)
{
    // The first free place past the part: base 10, parameters 2, temporaries 3 and variables 4
    // give 19.
    return u->u_base + u->u_params + u->u_temps + u->u_vars;
}

void stackPlaceFrames(bool on)
{
    // Read by stackCalcRoot ahead of its placing walk; optim_stack_reset turns it off.
    stk.placeFrames = on;
}

// ---------------------------------------------------------------- spaces

namespace {

// Used bytes of a space for the fit tests, SFR spaces counting nothing.
uint32_t stkUsed(sym_varspace_t *s)
{
    return varspaceUsedSize(s);
}

// Every enclosing space with a size has n bytes more.
bool stkParentsFit(sym_varspace_t *s, uint32_t n)
{
    // A parent of size 0 sets no limit. The 64-bit sum keeps a large n from wrapping and passing
    // the test.
    for (sym_varspace_t *p = s->v_parent; p; p = p->v_parent)
        if (p->v_size && static_cast<uint64_t>(p->v_size) < static_cast<uint64_t>(stkUsed(p)) + n)
            return false;
    return true;
}

} // namespace

namespace {

uint64_t stkAllocatedIn(const vec_t *objs)
{
    uint64_t n = 0;
    for (uint32_t i = 0; objs && i < vec_size(objs); i++) {
        const sym_symbol_t *o = static_cast<const sym_symbol_t *>(vec_elementAt(objs, i));
        // An object without a space has not been placed and takes no bytes yet.
        if (o && o->s_space)
            n += o->s_allocsize;
    }
    return n;
}

// Bytes in use: compiled stacks, the reserved area, child spaces, byte
// objects and the bit objects rounded up to bytes; SFR spaces count 0.
uint64_t stkChainUsed(const sym_varspace_t *s)
{
    if (s->v_flags & VS_SFR)
        return 0;
    // The two bit lists are rounded up separately, so 9 bits in one and 1 in the other count as 2
    // + 1 bytes.
    return static_cast<uint64_t>(s->v_stack) + s->v_reserved + s->v_subsize + stkAllocatedIn(s->v_objects) +
           (stkAllocatedIn(s->v_bitobjs) + 7) / 8 + (stkAllocatedIn(s->v_nvbitobjs) + 7) / 8;
}

} // namespace

bool spaceChainFits(const sym_varspace_t *space, uint32_t n)
{
    // The space and all its parents must have room; an exact fit passes, and a size of 0 sets no
    // limit.
    for (const sym_varspace_t *s = space; s; s = s->v_parent)
        if (s->v_size && stkChainUsed(s) + n > s->v_size)
            return false;
    return true;
}

sym_varspace_t *findSpace(sym_symbol_t *f, uint32_t n, sym_type_t *t, bool temps, sym_varspace_t *preferred,
                          bool overflow)
{
    DB_ENTER("%s, %u bytes", symName(f), n);
    const bool bit = t && isBitType(t);
    // A type decides the size and n is overwritten, which is why callers with an object in hand
    // pass 0.
    if (t)
        n = bit ? 1 : typeSize(t);
    // A space that f may not use has to be dropped here: the loop would pass over it and skip all
    // others while still waiting for it.
    if (preferred && !spaceAllowsSym(preferred, f))
        preferred = nullptr;
    if (!f->s_calls || !f->s_calls->c_usage) {
        alert(4);
        DB_EXIT("no usage");
        return nullptr;
    }
    // While last is set, the loop skips forward to that space. If it turns out not to fit, last is
    // cleared and the search goes on with the spaces after it.
    sym_varspace_t *last = preferred && varspace_auto && vec_contains(varspace_auto, preferred) ? preferred : nullptr;
    vec_t *usage = f->s_calls->c_usage;
    for (uint32_t i = 0; i < vec_size(usage); i++) {
        auto *e = static_cast<optim_usage_t *>(vec_elementAt(usage, i));
        sym_varspace_t *s = e->u_space;
        if (!s)
            continue;
        if (!spaceAllowsSym(s, f)) {
            TRACEF("autospace \"%s\" is not suitable", s->v_name);
            continue;
        }
        if (last && s != last) {
            TRACEF("skipping \"%s\" to get to last space: \"%s\"", s->v_name, last->v_name);
            continue;
        }
        // Bits and bytes do not mix: a bit object needs a VS_BIT space and anything else must stay
        // out of one.
        if (bit && !(s->v_flags & VS_BIT)) {
            TRACEF("skipping \"%s\", bit are not able to be allocated to it", s->v_name);
            last = nullptr;
            continue;
        }
        if (!bit && (s->v_flags & VS_BIT)) {
            TRACEF("skipping \"%s\", only bits may be allocated to it", s->v_name);
            last = nullptr;
            continue;
        }
        if (temps && !(s->v_flags & 0x1)) {
            TRACEF("skipping \"%s\", its flags (0x%X) don't match te requirement (0x%X)", s->v_name,
                   static_cast<unsigned>(s->v_flags), 1u);
            last = nullptr;
            continue;
        }
        // The compiled stack of the roots placed before is part of the used
        // size and lies below this frame's base: counted once.
        const uint64_t frameEnd = static_cast<uint64_t>(usageEnd(e)) + n;
        const uint64_t used = stkUsed(s);
        // The old stack share is taken out and the higher of it and this frame's end put in. With
        // 50 used, 20 of them stack, an end at 26 needs 56 and an end at 12 still needs 50. The
        // min keeps the subtraction from wrapping when the used size is smaller than v_stack.
        const uint64_t needed = used - std::min<uint64_t>(s->v_stack, used) + std::max<uint64_t>(frameEnd, s->v_stack);
        if (s->v_size >= needed && stkParentsFit(s, n)) {
            DB_EXIT("yes - \"%s\" will be suitable", s->v_name);
            return s;
        }
        if (overflow) {
            // The size of the allocations that may give way counts as room here, but the parents
            // must still fit as they stand.
            const uint64_t loose = varspaceAllocSize(s, NO_ADDRQUAL_ALLOC);
            if (s->v_size + loose >= needed && stkParentsFit(s, n)) {
                DB_EXIT("yes - \"%s\" will be suitable, but it will cause an overflow and require globals to be "
                        "reallocated",
                        s->v_name);
                return s;
            }
        }
        TRACEF("no - could not fit in \"%s\"", s->v_name);
        last = nullptr;
    }
    DB_EXIT("none");
    return nullptr;
}

optim_usage_t *usageOfSpace(sym_symbol_t *f, sym_varspace_t *space)
{
    // External or absolute: any two of declared only, own psect, address.
    const uint64_t fl = f->s_flags;
    for (uint64_t both : {S_DECLONLY | S_FAKE, S_DECLONLY | ABSADDR, S_FAKE | ABSADDR})
        if ((fl & both) == both)
            return nullptr;
    DB_ASSERT(f->s_calls && f->s_calls->c_usage);
    if (!f->s_calls || !f->s_calls->c_usage)
        return nullptr;
    // Searched by space, since callers hold a space and not an index. Null means that f has no
    // part there, and the placing code then takes offset 0.
    for (uint32_t i = 0; i < vec_size(f->s_calls->c_usage); i++) {
        auto *u = static_cast<optim_usage_t *>(vec_elementAt(f->s_calls->c_usage, i));
        if (u->u_space == space)
            return u;
    }
    return nullptr;
}

void funcSetArgSpace(sym_symbol_t *f, sym_varspace_t *space, uint32_t n)
{
    if (space != f->s_space) {
        stkMoved(f);
        // The old space's parameter bytes are given back, or they would be counted in both.
        if (optim_usage_t *old = f->s_space ? usageOfSpace(f, f->s_space) : nullptr)
            old->u_params = 0;
    }
    f->s_space = space;
    optim_usage_t *u = usageOfSpace(f, space);
    if (u)
        u->u_params = n;
    // Parameters sit at the very base of the frame, and the argument symbol below is given the
    // same place.
    f->s_offset = u ? u->u_base : 0;
    if (sym_symbol_t *a = f->s_argsym) {
        a->s_space = space;
        a->s_offset = f->s_offset;
    }
    paramAlloc(f);
}

void reallocVisit(sym_symbol_t *f, uint32_t)
{
    // Acts once for a function: the bit is cleared, so a later visit returns here.
    if (!f || !(f->s_flags2 & S2_UNREACHABLE))
        return;
    f->s_flags2 &= ~S2_UNREACHABLE;
    stkMoved(f);
}

uint32_t autoWeight(sym_symbol_t *p)
{
    // Weighs uses times element size per byte of the object, scaled by 256 so that the division
    // keeps fractions. Without the factors of 5, a 2-byte variable with 30 uses gives (60 + 5) *
    // 256 / 2 = 8320, and a 20-byte array of such elements (60 + 5) * 256 / 20 = 832.
    sym_type_t *e = typeUnqual(p->s_type);
    while (e && e->t_item == T_ARRAY)
        e = typeUnqual(e->t_sub);
    uint32_t w = p->s_uses * (e ? typeSize(e) : 0);
    if (typeQuals(p->s_type) & Q_NEAR)
        w *= 5;
    if (p->s_flags2 & 0x10)
        w *= 5;
    if (!(p->s_initlist && p->s_initlist == lex_state.keptlist))
        w += 5;
    const uint32_t size = typeSize(p->s_type);
    // An object of size 0 weighs nothing, which avoids a division by zero.
    return size ? (w * 256u) / size : 0;
}

int autoWeightOrder(const void *a, const void *b)
{
    // Plain objects go by rising weight, so the heaviest come last; equal weights go by serial.
    // One that is not plain goes before a plain one, unless the plain one weighs 0 and serial
    // decides.
    sym_symbol_t *x = *static_cast<sym_symbol_t *const *>(a), *y = *static_cast<sym_symbol_t *const *>(b);
    auto serial = [&] { return x->s_serial < y->s_serial ? -1 : x->s_serial > y->s_serial ? 1 : 0; };
    auto plain = [](sym_symbol_t *s) { return s->s_flags < 0x80 && typeSize(s->s_type) != 0; };
    const bool px = plain(x), py = plain(y);
    if (px && py) {
        const uint32_t wx = autoWeight(x), wy = autoWeight(y);
        if (wx != wy)
            return wx < wy ? -1 : 1;
        return serial();
    }
    if (!px && !py)
        return serial();
    if (autoWeight(px ? x : y) == 0)
        return serial();
    return px ? 1 : -1;
}

// ------------------------------------------------------------ argument calls

namespace {

bool stkPaired(sym_symbol_t *a, sym_symbol_t *b)
{
    return stk.argPairs && matrix_get(stk.argPairs, a, b);
}

void stkPair(sym_symbol_t *a, sym_symbol_t *b)
{
    // Made on the first pair; argCallPairsClear empties the matrix but keeps it for the next
    // round.
    if (!stk.argPairs)
        stk.argPairs = matrix_new(2);
    matrix_set(stk.argPairs, a, a, b);
}

// An argument-call arc a -> c, or c -> a when a -> c would close a cycle
// through a; the pair recorded in the order made. True when it went a -> c.
bool stkOrderArc(sym_symbol_t *a, sym_symbol_t *c, bool indirect)
{
    dag_node_t *na = callsNew(a)->c_node, *nc = callsNew(c)->c_node;
    const uint32_t flags = indirect ? ARC_INDIRECT : 0;
    if (!dag_reaches(nc, na, 0)) {
        dag_addArc(na, nc, 0, ARC_ARGCALL, flags);
        stkPair(a, c);
        return true;
    }
    dag_addArc(nc, na, 0, ARC_ARGCALL, flags);
    stkPair(c, a);
    return false;
}

} // namespace

void argCallPairsClear()
{
    if (stk.argPairs)
        matrix_clear(stk.argPairs);
}

void argCallArc(sym_symbol_t *a, sym_symbol_t *b, bool indirect)
{
    // There is nothing to order between a function and itself, nor for a declared-only a unless it
    // has an absolute address.
    if (!a || !b || a == b || (stkExternal(a) && !(a->s_flags & ABSADDR)))
        return;
    optim_calls_t *ra = callsNew(a), *rb = callsNew(b);
    // When both have bodies and one already reaches the other, the call graph itself keeps the
    // frames apart; the pair is noted and no arc is made.
    if (a->s_func && b->s_func &&
        ((rb->c_reach && ptrset_contains(rb->c_reach, a)) || (ra->c_reach && ptrset_contains(ra->c_reach, b)))) {
        isreached_record = {a, b};
        return;
    }
    if (stkPaired(a, b))
        return;
    // With the arc a -> b, a lies above b and so above what b reaches, and nothing more is needed.
    if (!stkPaired(b, a) && stkOrderArc(a, b, indirect))
        return;
    // b's frame lies above a's: what b reaches is kept apart from a one by one.
    if (!rb->c_reach)
        return;
    // What b calls lies below b just as a does, so without an arc between them the two could be
    // given the same bytes.
    vec_t *reach = ptrset_toVector(rb->c_reach);
    for (uint32_t i = 0; i < vec_size(reach); i++) {
        auto *c = static_cast<sym_symbol_t *>(vec_elementAt(reach, i));
        if (c == a || c == b || stkPaired(a, c) || stkPaired(c, a))
            continue;
        stkOrderArc(a, c, indirect);
    }
    vec_free(reach);
}

trees_node_t *argCallArcVisit(void *outerCallee, trees_node_t *node, bool, bool, bool)
{
    // The node is returned unchanged in every case; a node that is not a call has no effect.
    auto *outer = static_cast<sym_symbol_t *>(outerCallee);
    if (!node || node->t_op != CALL || !node->t_left)
        return node;
    trees_node_t *l = node->t_left;
    if (l->t_op == ID) {
        if (l->t_sym)
            argCallArc(outer, symLevelCopy(l->t_sym, intlevel), false);
        return node;
    }
    DB_ASSERT(l->t_op == STAR);
    sym_point_t *p = l->t_op == STAR && l->t_left ? l->t_left->t_point : nullptr;
    if (!p || !p->p_targets)
        return node;
    // A call through a pointer may reach any of its targets, so each gets its own arc, marked
    // indirect. A pointer without a target set adds none.
    vec_t *targets = ptrset_toVector(p->p_targets);
    for (uint32_t i = 0; i < vec_size(targets); i++) {
        auto *pt = static_cast<sym_point_t *>(vec_elementAt(targets, i));
        DB_ASSERT(pt->p_sym);
        if (pt->p_sym)
            argCallArc(outer, symLevelCopy(pt->p_sym, intlevel), true);
    }
    vec_free(targets);
    return node;
}

void funcScanCallArgs(sym_symbol_t *f, uint32_t)
{
    if (!f || !f->s_func)
        return;
    cg_curfunc = f;
    // Visits the recorded call sites if it can; a false result makes the trees be walked with the
    // same callback.
    if (!callsVisitSites(f->s_func, argCallVisit))
        funcWalkTrees(f->s_func, 266, argCallVisit);
}

// ------------------------------------------------------------ the frames

void stackInitFunc(sym_symbol_t *f, uint32_t)
{
    // Comes first because the lines below read s_calls and its usage list without a test.
    stkEnsureUsage(f);
    optim_calls_t *rec = f->s_calls;
    for (uint32_t i = 0; i < vec_size(rec->c_usage); i++) {
        auto *u = static_cast<optim_usage_t *>(vec_elementAt(rec->c_usage, i));
        u->u_base = u->u_temps = u->u_params = u->u_vars = 0;
    }
    rec->c_stackwords = 0;
    rec->c_refcount = stkLocalRefs(f);
    // A placed mark left from an earlier run would make stackCalc and stackFrameBase take the
    // frame as done.
    f->s_flags2 &= ~(S2_STACKCALC | S2_COPYFRAME);
    // Depths start from what the levels before have used, not from 0, so a root's figures include
    // it.
    f->s_swcallees = stk.accSw;
    f->s_hwbelow = f->s_hwneeded = stk.accHw;
}

void update_autosize(sym_symbol_t *f, uint32_t)
{
    DB_ENTER("%s", symName(f));
    if (f->s_func)
        stkFrameSize(f);
    f->s_swcallees = stk.accSw;
    f->s_hwbelow = f->s_hwneeded = stk.accHw;
    const bool reent = stkReentrant(f), recursive = (f->s_flags2 & S2_RECURSIVE) != 0;
    md_metadata_t *md = stkMd();
    md_function_t *mf = nullptr;
    if (md) {
        mf = stkMdFunction(md, f);
        if (const char *name = symSourceName(f); name && *name)
            stkMdOk(md_setFunctionName(mf, name));
        // File and line each fall back on their own from the definition to the symbol; nothing is
        // written unless both are known.
        const char *file = f->s_deffile ? f->s_deffile : f->s_filename;
        const uint32_t line = f->s_defline ? f->s_defline : f->s_line;
        if (file && *file && line)
            stkMdOk(md_setFunctionSource(mf, file, line));
        stkMdOk(md_setFunctionUsesCstack(mf, !reent && !recursive));
        stkMdOk(md_setFunctionRecursive(mf, recursive));
        stkMdOk(md_setFunctionIntLevels(mf, f->s_levels));
    }
    optim_calls_t *rec = callsNew(f);
    bool entered = false, external = false;
    for (uint32_t i = 0; rec->c_node->arcs && i < vec_size(rec->c_node->arcs); i++) {
        auto *arc = static_cast<dag_arc_t *>(vec_elementAt(rec->c_node->arcs, i));
        auto *trec = static_cast<optim_calls_t *>(arc->target->data);
        if (!trec || !trec->c_sym)
            continue;
        sym_symbol_t *g = symLevelCopy(trec->c_sym, intlevel);
        const bool usable = !(g->s_flags2 & S2_INLINE) && !stkPending(g);
        // The metadata also lists argument calls and external callees, which the depth figures
        // below leave out.
        if (md && usable && (trec->c_flags & C_FUNCTION) && (arc->kind == ARC_CALL || arc->kind == ARC_ARGCALL)) {
            md_callee_t *c = stkMdCheck(md_addCallee(mf, stkMdFunction(md, g)));
            stkMdOk(md_setCalleeArgCall(c, arc->kind == ARC_ARGCALL));
            stkMdOk(md_setCalleeIndirect(c, (arc->flags & ARC_INDIRECT) != 0));
            entered = true;
            external = external || stkExternal(g);
        }
        if (arc->kind != ARC_CALL || !usable || stkExternal(g) || stkPointerRecord(g) || !g->s_calls)
            continue;
        // Relies on the deepest-first order: a callee's count must be finished before its caller
        // adds it. With 5 uses of its own and a callee counting 7, f gets 12; a callee with two
        // call arcs is added twice.
        rec->c_refcount += g->s_calls->c_refcount;
        uint32_t sw = stkAdd(g->s_swown, g->s_swcallees);
        if (g->s_flags2 & S2_RECURSIVE)
            sw = STK_UNKNOWN;
        f->s_swcallees = stkMax(f->s_swcallees, sw);
        // The arc itself can cost levels, which callArcLevels takes into account. s_hwneeded is
        // kept equal to s_hwbelow in this pass.
        const uint32_t hw = stkMax(f->s_hwbelow, callArcLevels(arc, stkAdd(g->s_hwused, g->s_hwbelow), 0));
        f->s_hwbelow = f->s_hwneeded = hw;
    }
    // Any external callee counts, not only the last one entered.
    if (entered)
        stkMdOk(md_setFunctionHasExternCall(mf, external));
    // Runs once the callee depths are known; s_incstack and s_framesize are read after it.
    mach_autosize(f);
    f->s_swown = f->s_incstack;
    if (reent) {
        // A reentrant function's frame lies on the software stack, so it adds to the function's
        // own share there.
        f->s_swown = stkAdd(f->s_swown, f->s_framesize);
        if (md)
            stkMdOk(md_setFunctionSwStackUsed(mf, f->s_swown));
    }
    if (md)
        stkMdOk(md_setFunctionHwStackUsed(mf, f->s_hwused));
    DB_EXIT("%s", symName(f));
}

void stackFrameBase(sym_symbol_t *f)
{
    // In each space the base is the highest end among the floor, the functions called and the
    // overlapping ones already placed. A floor ending at 8 and callees ending at 12 and 10 give
    // base 12.
    stkEnsureUsage(f);
    optim_calls_t *rec = f->s_calls;
    const uint32_t depth = stkDepthOf(f);
    vec_t *overlap = !stkReentrant(f) && rec->c_overlap ? ptrset_toVector(rec->c_overlap) : nullptr;
    for (uint32_t i = 0; i < vec_size(rec->c_usage); i++) {
        auto *u = static_cast<optim_usage_t *>(vec_elementAt(rec->c_usage, i));
        uint32_t base = 0;
        if (stk.floor && i < vec_size(stk.floor))
            base = usageEnd(static_cast<optim_usage_t *>(vec_elementAt(stk.floor, i)));
        for (uint32_t k = 0; rec->c_node->arcs && k < vec_size(rec->c_node->arcs); k++) {
            auto *arc = static_cast<dag_arc_t *>(vec_elementAt(rec->c_node->arcs, k));
            auto *trec = static_cast<optim_calls_t *>(arc->target->data);
            if (arc->kind != ARC_CALL || !trec || !trec->c_sym)
                continue;
            sym_symbol_t *g = symLevelCopy(trec->c_sym, intlevel);
            // A function that calls itself is not counted, as its own end would lift the frame
            // every time it is placed.
            if (g != f && !stkPointerRecord(g))
                base = std::max(base, stkSlotEnd(g, i));
        }
        for (uint32_t k = 0; overlap && k < vec_size(overlap); k++) {
            auto *g = static_cast<sym_symbol_t *>(vec_elementAt(overlap, k));
            // An overlapping function counts if it is placed and lies at least as deep; a
            // shallower one has its turn later.
            if (g != f && stkDepthOf(g) >= depth && (g->s_flags2 & S2_STACKCALC))
                base = std::max(base, stkSlotEnd(g, i));
        }
        u->u_base = base;
    }
    vec_free(overlap);
}

void stackCalc(sym_symbol_t *f, uint32_t depth)
{
    DB_ENTER("%s", symName(f));
    optim_calls_t *rec = callsNew(f);
    // Set first: overlap sets that hold each other end here.
    f->s_flags2 |= S2_STACKCALC;
    if (rec->c_overlap) {
        // Overlapping functions of the same depth go first, so that stackFrameBase sees their
        // ends: the deepest-first order alone says nothing about equals.
        vec_t *overlap = ptrset_toVector(rec->c_overlap);
        for (uint32_t i = 0; i < vec_size(overlap); i++) {
            auto *g = static_cast<sym_symbol_t *>(vec_elementAt(overlap, i));
            if (!(g->s_flags2 & S2_STACKCALC) && stkDepthOf(g) == stkDepthOf(f))
                stackCalc(g, depth);
        }
        vec_free(overlap);
    }
    if (f->s_func) {
        // A function shared by several levels is placed in the walk of its highest one. Mask 6 has
        // 4 as its highest bit, so the walk with intlevel 2 returns here and the one with 4 goes
        // on.
        const uint32_t levels = f->s_func->f_levels & f->s_deflevels;
        if (levels > 1 && stkHighestBit(levels) != intlevel) {
            DB_EXIT("at its own level");
            return;
        }
    }
    f->s_levels = static_cast<uint16_t>(f->s_levels | intlevel);
    if (f->s_func)
        flagMemoryVars(f->s_func);
    // In-line and external functions get no frame, and under a reentrant model no function does
    // unless call records are wanted.
    if ((f->s_flags2 & S2_INLINE) || stkExternal(f) ||
        ((data_stack_model & STACK_REENTRANT) && !callRecordsWanted())) {
        DB_EXIT("not placed");
        return;
    }
    stackFrameBase(f);
    const bool reent = stkReentrant(f);
    if (reent && !f->s_parshare) {
        DB_EXIT("reentrant");
        return;
    }
    vec_t *sharing = f->s_parshare ? ptrset_toVector(f->s_parshare) : nullptr;
    for (uint32_t i = 0; sharing && i < vec_size(sharing); i++) {
        auto *g = static_cast<sym_symbol_t *>(vec_elementAt(sharing, i));
        if (g == f || stkReentrant(g) || stkPending(g))
            continue;
        stkEnsureUsage(g);
        // A sharer not yet placed gets its base now and can widen f's parameter area to the larger
        // of the two; one already placed has settled the space, which f takes over.
        if (!(g->s_flags2 & S2_STACKCALC)) {
            stackFrameBase(g);
            if (!reent) {
                f->s_parsize = std::max(f->s_parsize, g->s_parsize);
                f->s_parsavesize = std::max(f->s_parsavesize, g->s_parsavesize);
            }
        } else if (!reent) {
            f->s_space = g->s_space;
        }
        // Shared parameters need one address, so f's base rises to the highest of the group in
        // each space: bases 4 and 9 give 9.
        for (uint32_t k = 0; k < vec_size(rec->c_usage); k++)
            if (optim_usage_t *gu = stkSlot(g, k))
                stkSlot(f, k)->u_base = std::max(stkSlot(f, k)->u_base, gu->u_base);
    }
    if (reent) {
        vec_free(sharing);
        DB_EXIT("reentrant");
        return;
    }
    // A function met twice in a root's walk is placed again from its
    // parameters up, not past its first placement.
    for (uint32_t i = 0; i < vec_size(rec->c_usage); i++) {
        auto *u = static_cast<optim_usage_t *>(vec_elementAt(rec->c_usage, i));
        u->u_temps = u->u_vars = 0;
    }
    const uint32_t area = f->s_parsize + f->s_parsavesize;
    if (!(f->s_flags & S_PARAMSPLACED)) {
        // The body of a run-time routine reaches all its bytes through one
        // bank: its parameters go where its temporaries and autos fit too.
        const uint32_t whole = mach_routineOneBank(f) ? area + stkLocalBytes(f) : area;
        sym_varspace_t *s = stkFind(f, whole, nullptr, false, f->s_space);
        if (!s)
            stkNoSpace(1359, f, symSourceName(f));
        funcSetArgSpace(f, s, area);
    }
    // A function at an absolute address goes no further than its parameters; no locals are placed
    // for it.
    if (f->s_flags & ABSADDR) {
        vec_free(sharing);
        DB_EXIT("absolute");
        return;
    }
    if (area && sharing) {
        optim_usage_t *op = usageOfSpace(f, f->s_space);
        for (uint32_t i = 0; op && i < vec_size(sharing); i++) {
            auto *pp = static_cast<sym_symbol_t *>(vec_elementAt(sharing, i));
            if (pp == f || !(pp->s_flags2 & S2_STACKCALC) || stkExternal(pp) || (pp->s_flags & ABSADDR))
                continue;
            optim_usage_t *up = usageOfSpace(pp, f->s_space);
            if (!up)
                continue;
            // Sharers placed earlier are now lifted to f's base and given f's space, so that one
            // area serves the group. The base cannot fall, as f's was made the maximum above.
            DB_ASSERT(op->u_base >= up->u_base);
            up->u_base = op->u_base;
            funcSetArgSpace(pp, f->s_space, pp->s_parsize + pp->s_parsavesize);
            sym_symbol_t *fpp = f;
            DB_ASSERT(pp->s_space == fpp->s_space);
            DB_ASSERT(pp->s_offset == fpp->s_offset);
        }
    }
    vec_free(sharing);
    stkPlaceLocals(f);
    // The frame must end inside its space in each slot, even where globals have to give way for
    // it.
    for (uint32_t i = 0; i < vec_size(rec->c_usage); i++) {
        auto *op = static_cast<optim_usage_t *>(vec_elementAt(rec->c_usage, i));
        DB_ASSERT(op->u_space->v_size >= op->u_base + op->u_temps + op->u_vars + op->u_params);
    }
    DB_EXIT("%s", symName(f));
}

void stackCalcRoot(sym_symbol_t *r)
{
    if (!r || stkExternal(r))
        return;
    vec_t *walk = stkWalk(r, ARC_CALL);
    const std::vector<sym_symbol_t *> funcs = stkDeepest(walk);
    vec_free(walk);
    // This loop and the next stay apart: the figures of all functions must be cleared before
    // update_autosize starts adding up those of callees.
    for (sym_symbol_t *f : funcs)
        stackInitFunc(f, stkDepthOf(f));
    for (sym_symbol_t *f : funcs)
        update_autosize(f, stkDepthOf(f));
    if (stk.placeFrames) {
        // Walked again with mask 0 in place of ARC_CALL, which also sets the depths anew for the
        // placing order.
        walk = stkWalk(r, 0);
        for (uint32_t i = 0; i < vec_size(walk); i++) {
            auto *n = static_cast<dag_node_t *>(vec_elementAt(walk, i));
            auto *rec = static_cast<optim_calls_t *>(n->data);
            sym_symbol_t *s = rec ? rec->c_sym : nullptr;
            if (!s || !s->s_parshare)
                continue;
            vec_t *sharing = ptrset_toVector(s->s_parshare);
            for (uint32_t k = 0; k < vec_size(sharing); k++) {
                auto *g = static_cast<sym_symbol_t *>(vec_elementAt(sharing, k));
                dag_node_t *m = callsNew(g)->c_node;
                // Functions sharing parameters take the greater depth, so 3 and 5 become 5 and 5.
                // This has to happen before stkDeepest sorts by depth.
                n->depth = m->depth = std::max(n->depth, m->depth);
            }
            vec_free(sharing);
        }
        const std::vector<sym_symbol_t *> order = stkDeepest(walk);
        vec_free(walk);
        for (sym_symbol_t *f : order)
            stackCalc(f, stkDepthOf(f));
    }
    stkEnsureUsage(r);
    for (uint32_t i = 0; i < vec_size(r->s_calls->c_usage); i++) {
        auto *u = static_cast<optim_usage_t *>(vec_elementAt(r->s_calls->c_usage, i));
        // The root lies on top of its tree, so its end is the height reached; v_stack keeps the
        // greatest over the roots and is not lowered here.
        if (u->u_space)
            u->u_space->v_stack = std::max(u->u_space->v_stack, usageEnd(u));
    }
}

void stackCalcAll()
{
    stk.accSw = stk.accHw = 0;
    // Each run places from nothing: the floor of the last run is not kept.
    stk.floor = nullptr;
    for (uint32_t i = mach_int_numLevels(); i >= 1; i--) {
        int_level_t *ip = int_getLevel(i);
        if (!ip)
            continue;
        DB_ASSERT(ip->i_level == i);
        intlevel = 1u << i;
        uint32_t sw = stk.accSw, hw = stk.accHw;
        for (uint32_t k = 0; k < vec_size(ip->i_functions); k++) {
            auto *f = static_cast<sym_symbol_t *>(vec_elementAt(ip->i_functions, k));
            if (stkExternal(f))
                continue;
            stackCalcRoot(f);
            // The next root starts above this one in each space, even within the same level.
            stk.floor = f->s_calls->c_usage;
            sw = stkMax(sw, stkAdd(f->s_swown, f->s_swcallees));
            hw = stkMax(hw, stkAdd(f->s_hwused, f->s_hwbelow));
        }
        // A root's callee depth starts from the levels done before, so the
        // level's own share is what it adds to them.
        ip->i_swdepth = sw == STK_UNKNOWN || stk.accSw == STK_UNKNOWN ? STK_UNKNOWN : sw - stk.accSw;
        ip->i_hwdepth = hw == STK_UNKNOWN || stk.accHw == STK_UNKNOWN ? STK_UNKNOWN : hw - stk.accHw;
        // Set after the inner loop, so that functions of one level all start from the same depth.
        stk.accSw = sw;
        stk.accHw = hw;
    }
    // Main comes after the interrupt levels, so its frame lies above theirs and its depth includes
    // their needs.
    intlevel = 1;
    sym_symbol_t *mainfn = symLookup("_main");
    if (mainfn)
        stackCalcRoot(mainfn);
    // A kept function without a caller goes above all placed before it: a
    // callee it shares with main moves clear of main's tree.
    if (mainfn && !stkExternal(mainfn))
        stk.floor = mainfn->s_calls->c_usage;
    for (sym_symbol_t *f : callsKeptRoots()) {
        if (stkExternal(f))
            continue;
        stackCalcRoot(f);
        stk.floor = f->s_calls->c_usage;
    }
    if (sym_varspace_t *st = sym_stackspace) {
        // main's callee depth already holds the levels' depths.
        const uint32_t need = mainfn && !stkExternal(mainfn) ? stkAdd(mainfn->s_swown, mainfn->s_swcallees) : stk.accSw;
        // An unknown need reserves the whole space.
        st->v_reserved = need == STK_UNKNOWN ? st->v_size : need;
    }
}

void optim_stack_reset()
{
    // The floor is dropped and not freed, as it belongs to a function's record; the matrix is
    // owned here and is freed.
    stk.floor = nullptr;
    stk.accSw = stk.accHw = 0;
    stk.placeFrames = false;
    if (stk.argPairs)
        matrix_free(stk.argPairs);
    stk.argPairs = nullptr;
    isreached_record = {};
}
