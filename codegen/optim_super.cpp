// The whole-program pass. The reader only parses; here the call graph, the
// pointer graph, the call counts, the choice of the functions to generate
// and the global allocation loop are settled before anything is written,
// then the data, the placement of the compiled-stack objects, the reports
// and the code of every function follow.
#include "optim_super.h"
#include "optim_regs.h"
#include "optim_known.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "alert.h"
#include "ccov.h"
#include "cg_emit.h"
#include "cg_interim.h"
#include "cg_main.h"
#include "cg_pass.h"
#include "cg_phases.h"
#include "cg_settings.h"
#include "cg_target.h"
#include "lex.h"
#include "lex_pragma.h"
#include "metadata.h"
#include "optim_blocks.h"
#include "optim_cache.h"
#include "optim_calls.h"
#include "optim_func.h"
#include "optim_order.h"
#include "optim_locals.h"
#include "optim_report.h"
#include "optim_stack.h"
#include "optim_stmt.h"
#include "optim_uses.h"
#include "ptrset.h"
#include "qvdebug.h"
#include "stringcache.h"
#include "sym.h"
#include "trees_call.h"
#include "trees_walk.h"
#include "zep18_data.h"
#include "zep1x.h"
#include "zep18_psect.h"
#include "zep18_vectors.h"

// Drives the whole program from parsed trees to written output, in stages that each rely on the
// one before. emitsuper builds the call graph and iterates the pointer graph to a fixed point. It
// then counts references, picks the functions to generate and hands them to allocationLoop, which
// repeats lowering, bank selection and placement until a round queues no function again. Output
// starts in earnest after that, since addresses and frame sizes are settled by then. The stages
// communicate through globals such as intlevel, super_pass and pointGraphCompleted and through
// flags on the symbols, so their order matters.
uint32_t super_pass;
uint32_t super_allocIteration;
ptrset_t *super_parsizeChanged;
bool super_bankChanged;
// Taken from the data space's stack count in each allocation round; the last round's value is what
// dataSizes prints as Stack.
uint32_t super_stackFigure;
// One bit per level, bit n for interrupt level n and bit 0 for the main line. A set bit sends that
// level's widening int products to ___lmul.
uint32_t super_lmulLevels;
bool super_lmulEntries;
// Same bit layout as super_lmulLevels: at the levels set here products of ints are made in line
// instead of through ___wmul.
uint32_t super_wmulLevels;

namespace {

// Bounds both the pointer graph loop and the allocation loop, so a program whose state keeps
// changing ends in a fatal alert rather than running forever.
constexpr uint32_t MAX_ROUNDS = 99;
constexpr uint32_t ALL_ONES = 0xffffffffu;
// A change in one of these bits across an allocation round puts the function back on the work
// list.
constexpr uint64_t S2_TRACKEDBITS = 0x18040000ull;
constexpr uint64_t S2_NOMEMBITS = 0x1000000ull; // placed without own storage
constexpr uint64_t S2_NOFOOTPRINT = 0x2;
constexpr uint64_t S2_FOOTPRINTKEEP = 0x100000000ull;
constexpr uint64_t S_MAINRETURNS = 0x40000;

bool defaultPointGraphRound()
{
    return pointGraphComplete();
}

vec_t *defaultPtrSizes()
{
    return pointUpdatePtrSizes();
}

// A null list gives an empty result. The result is a copy, so a loop over it may add to, sort or
// empty the original list without upsetting the iteration.
std::vector<sym_symbol_t *> listOf(const vec_t *list)
{
    std::vector<sym_symbol_t *> out;
    for (uint32_t i = 0; list && i < vec_size(list); i++)
        out.push_back(static_cast<sym_symbol_t *>(vec_elementAt(list, i)));
    return out;
}

bool isFunction(const sym_symbol_t *s)
{
    const sym_type_t *t = s ? typeUnqual(s->s_type) : nullptr;
    return t && t->t_item == T_FTN;
}

bool external(const sym_symbol_t *s)
{
    return (s->s_flags & S_DECLONLY) != 0;
}

md_metadata_t *md()
{
    return cg_metadata;
}

template <typename T> T *mdCheck(T *result)
{
    if (!result)
        metadataError();
    return result;
}

md_intlevel_t *metadataLevel(uint32_t n)
{
    return callsMetadataLevel(n);
}

void metadataRoot(md_intlevel_t *level, sym_symbol_t *fn)
{
    callsMetadataRoot(level, fn);
}

vec_t *levelFunctions(uint32_t n)
{
    return int_levelFunctions(n);
}

// Propagation of the value-used flag over main's (or a root's) call graph.
void propagateFrom(sym_symbol_t *root)
{
    if (!root || !root->s_calls || !root->s_calls->c_node)
        return;
    vec_t *order = dag_walk(root->s_calls->c_node, 1, ARC_CALL);
    for (uint32_t i = 0; i < vec_size(order); i++) {
        auto *n = static_cast<dag_node_t *>(vec_elementAt(order, i));
        auto *rec = static_cast<optim_calls_t *>(n->data);
        sym_symbol_t *s = rec ? rec->c_sym : nullptr;
        if (!s)
            continue;
        sym_symbol_t *copy = symLevelCopy(s, intlevel);
        if (copy && copy->s_calls && (copy->s_calls->c_flags & C_FUNCPTR))
            propagateIsrFlag(copy);
    }
    vec_free(order);
}

// Marks every function as unreached with no uses; countReached then undoes this for the ones a
// walk visits. Running the walk without this step would add to the counts of an earlier walk.
void zeroCallCounts(const std::vector<sym_symbol_t *> &funcs)
{
    for (sym_symbol_t *f : funcs) {
        f->s_flags2 |= S2_UNREACHABLE;
        f->s_uses = 0;
    }
}

void countReached(sym_symbol_t *fn, uint32_t)
{
    if (!fn)
        return;
    fn->s_uses++;
    fn->s_flags2 &= ~S2_UNREACHABLE;
}

// The levels where the 32-bit multiplication loop and the widening of the
// operands at each call take fewer bytes than the widening products' own
// routines (bytes in the access bank: ___lmul 54, ___awlmul 92, ___lwlmul
// 68; a sign extension of both operands 20, a zero extension 8): a single
// call of either, or one of each. Optimised for speed, the byte products
// stay.
uint32_t loopProductLevels()
{
    if (modeFlags & MODE_SPEEDOPT)
        return 0;
    uint32_t levels = 0;
    for (uint32_t n = 0; n <= mach_int_numLevels(); n++) {
        const uint32_t level = 1u << n;
        const uint32_t sgn = callsSiteCount("___awlmul", level), uns = callsSiteCount("___lwlmul", level);
        // One signed call gives 54 + 20 = 74 against 92, so the loop wins; two give 94 and lose.
        // One unsigned call gives 62 against 68, two give 70. With both kinds present both
        // routines are saved, so two of each still qualify: 54 + 40 + 16 = 110 against 160.
        if (sgn + uns && 54 + 20 * sgn + 8 * uns < (sgn ? 92u : 0u) + (uns ? 68u : 0u))
            levels |= level;
    }
    return levels;
}

// Whether ___lmul's entries that widen ints pay at the main line: each
// operand widened at a call takes 10 bytes there (in the access bank), and
// the entries 12 for a alone, 22 for a and b. The products of ints that
// super_lmulLevels sends to ___lmul count too (a constant operand stays a
// long constant).
bool lmulEntriesPay()
{
    uint32_t both = 0, one = 0;
    if (super_lmulLevels & 1)
        callsEachSite("___awlmul", 1, [&](trees_node_t *call, const sym_symbol_t *) {
            const trees_node_t *ca = call->t_right;
            bool constant = false;
            for (uint32_t i = 0; ca && ca->t_op == CALLARGS && ca->t_args && i < vec_size(ca->t_args); i++) {
                const auto *s = static_cast<const trees_node_t *>(vec_elementAt(ca->t_args, i));
                // Arguments are assignments to the parameters, so a constant operand shows as a
                // CONST on the right of an ASSIGN.
                constant |= s->t_op == ASSIGN && s->t_right && s->t_right->t_op == CONST;
            }
            (constant ? one : both)++;
        });
    callsEachSite("___lmul", 1, [&](trees_node_t *call, const sym_symbol_t *) {
        const uint32_t w = lmulWidenedInts(call);
        both += w == 3;
        one += w == 1 || w == 2;
    });
    // A single call with both operands widened saves 20 and does not reach 22; adding one with a
    // single operand gives 30 and does. With single-operand calls alone, one saves 10 against 12
    // and two save 20. With no calls at all the result is false.
    return 20 * both + 10 * one > (both ? 22u : 12u);
}

// An operand of ___wmul that the in-line products read where it lies: a
// direct int that is not volatile, through conversions between ints.
bool directInt(const trees_node_t *n)
{
    // Conversions are skipped while both sides are two bytes wide, as between signed and unsigned
    // int. A widened char stops the loop and is refused below, because its own node is not the int
    // the product would read.
    while (n && n->t_op == CONV && n->t_left && n->t_type && n->t_left->t_type &&
           typeSize(n->t_type) == 2 && typeSize(n->t_left->t_type) == 2)
        n = n->t_left;
    if (!n || !n->t_type || typeSize(n->t_type) != 2 || (typeQuals(n->t_type) & Q_VOLATILE))
        return false;
    // A member or element at a fixed place is a STAR over an address, perhaps plus a constant. It
    // counts as direct when that address is an ADDROF of a named object; a pointer's value leaves
    // n null and fails.
    if (n->t_op == STAR) {
        const trees_node_t *a = n->t_left;
        if (a && a->t_op == PLUS && a->t_right && a->t_right->t_op == CONST)
            a = a->t_left;
        n = a && a->t_op == ADDROF ? a->t_left : nullptr;
    }
    return n && n->t_op == ID && n->t_sym && !n->t_sym->s_func;
}

// The levels where each call of ___wmul of the first build can be a product
// in line, and those products take fewer bytes than the calls and the
// routine (32 bytes in the access bank). In line, a product of a direct int
// and a constant byte takes 2 bytes more than its call, of one and another
// constant 8, of two direct ints 10. A caller that is reentrant, or another
// operand, keeps its call, and the level its routine: there all stay calls.
uint32_t wmulInlineLevels()
{
    uint32_t levels = 0;
    for (uint32_t n = 0; n <= mach_int_numLevels(); n++) {
        const uint32_t level = 1u << n;
        uint32_t extra = 0, sites = 0;
        bool inLine = true;
        callsEachSite("___wmul", level, [&](trees_node_t *call, const sym_symbol_t *caller) {
            sites++;
            const trees_node_t *ca = call->t_right;
            if ((caller->s_flags2 & S2_REENTRANT) || !ca || ca->t_op != CALLARGS || !ca->t_args ||
                vec_size(ca->t_args) != 2) {
                // The walk goes on to the remaining sites, but inLine is never set back to true,
                // so one refusal decides the level.
                inLine = false;
                return;
            }
            uint32_t constants = 0, small = 0;
            for (uint32_t i = 0; i < 2; i++) {
                const auto *a = static_cast<const trees_node_t *>(vec_elementAt(ca->t_args, i));
                const trees_node_t *v = a && a->t_op == ASSIGN ? a->t_right : nullptr;
                while (v && v->t_op == CONV && v->t_left && v->t_left->t_op == CONST)
                    v = v->t_left;
                if (v && v->t_op == CONST) {
                    constants++;
                    // Masking to 16 bits makes a negative constant large: -1 becomes 65535 and
                    // costs 8, while 200 costs 2.
                    small += (static_cast<uint64_t>(v->t_val) & 0xffff) < 256;
                } else if (!directInt(v)) {
                    inLine = false;
                }
            }
            extra += constants == 0 ? 10 : small ? 2 : 8;
            // Two constant operands also refuse the level; the in-line forms counted here need at
            // least one operand in memory.
            inLine &= constants < 2;
        });
        // Three products of two variables add 30 bytes, less than the 32 of the routine, and go in
        // line; a fourth makes 40 and the level keeps its calls. A level without calls is left
        // unset.
        if (sites && inLine && extra < 32)
            levels |= level;
    }
    return levels;
}

void countCalls(const std::vector<sym_symbol_t *> &funcs)
{
    zeroCallCounts(funcs);
    callGraphWalkAll(countReached);
}

// Each round rebuilds the trees first, so the graph step sees them with the targets found so far.
// It ends when a round reports no further change, and is fatal when round 99 still reports one.
void pointerGraphLoop(vec_t *funcs)
{
    for (uint32_t round = 1;; round++) {
        reBuild(funcs, true);
        TRACEF("Looping around pointGraphComplete()");
        if (!super_seams.pointGraphRound())
            return;
        if (round >= MAX_ROUNDS)
            alert_fatal(5);
    }
}

// Works on a list taken before the first call, so points that fn adds are not visited in the same
// walk. Nothing happens while no point exists.
void eachPoint(void (*fn)(sym_point_t *))
{
    if (!sym_allpoints)
        return;
    vec_t *points = ptrset_toVector(sym_allpoints);
    for (uint32_t i = 0; i < vec_size(points); i++)
        fn(static_cast<sym_point_t *>(vec_elementAt(points, i)));
    vec_free(points);
}

void atPointSymbol(sym_point_t *p)
{
    if (p->p_sym)
        set_alert_location(p->p_sym->s_filename, &p->p_sym->s_line, nullptr, nullptr);
}

// Function targets are sorted out before the size is computed, since the size follows from the
// targets that remain. The alert location is set in between so that a message from pointSize names
// the pointer's own declaration.
void classifyPoint(sym_point_t *p)
{
    pointRemoveFuncTargets(p, false);
    atPointSymbol(p);
    pointSize(p);
}

// Whether t is an array of arithmetic data (a scalar's known value is
// used in its place anyway).
bool plainData(sym_type_t *t)
{
    t = typeUnqual(t);
    if (!t || t->t_item != T_ARRAY)
        return false;
    t = typeArrayBase(t);
    return t && t->t_item != T_PTR && t->t_item != T_STRUCT && t->t_item != T_FTN && typeArithClass(t) != 0;
}

// nodeFind predicate, arg the set of objects written: notes what each
// assignment stores to; an unknown place is noted as null.
bool noteWritten(trees_node_t *tp, void *arg)
{
    auto *written = static_cast<std::set<sym_symbol_t *> *>(arg);
    trees_node_t *l = assignedPlace(tp);
    if (!l || l->t_op == REG)
        return false;
    if (l->t_op == ID) {
        written->insert(l->t_sym);
    } else if (l->t_op == STAR) {
        // Before the graph is complete an address stands for its object's
        // own point: the object is what is written.
        const sym_point_t *p = l->t_left ? l->t_left->t_point : nullptr;
        const sym_type_t *t = p && p->p_sym ? typeUnqual(p->p_sym->s_type) : nullptr;
        if (t && t->t_item != T_PTR)
            written->insert(p->p_sym);
        else if (!p || !p->p_targets || ptrset_isEmpty(p->p_targets))
            written->insert(nullptr);
        if (!p || !p->p_targets)
            return false;
        vec_t *targets = ptrset_toVector(p->p_targets);
        for (uint32_t i = 0; i < vec_size(targets); i++)
            written->insert(static_cast<sym_point_t *>(vec_elementAt(targets, i))->p_sym);
        vec_free(targets);
    } else {
        written->insert(nullptr);
    }
    return false;
}

// Initialised tables that nothing writes stay in program memory and are
// read from there: no RAM and no start-up copy. Only file-local arithmetic
// data (another module's assembly may write a global), never volatile,
// placed by hand or used where the pointer graph cannot follow; and only
// where every pointer that reaches one reaches program memory alone and a
// named one reads const data, so that no pointer grows to both spaces and
// none hands the object to code that is not seen here.
void keepUnwrittenInCode(vec_t *funcs)
{
    std::set<sym_symbol_t *> candidates;
    for (sym_symbol_t *o : listOf(lex_state.initlist))
        if (o->s_storage == STOR_STATIC && !o->s_section && !o->s_allocvec && o->s_init &&
            !hasSpaceQualifier(o) && !isFarQualified(o) && plainData(o->s_type) &&
            !(typeQuals(o->s_type) & (Q_VOLATILE | Q_PERSISTENT)) &&
            !(o->s_flags & (S_ABSOLUTE | S_DECLONLY | S_MEMBOBJ | S_SUBMEMB)) &&
            !(o->s_flags2 & (S2_SHAREDACCESS | S2_VOLACCESS)))
            candidates.insert(o);
    if (candidates.empty())
        return;
    std::set<sym_symbol_t *> written;
    for (sym_symbol_t *f : listOf(funcs)) {
        optim_func_t *fp = f->s_func;
        for (uint32_t i = 0; fp && i < vec_size(fp->f_trees); i++)
            nodeFind(static_cast<trees_node_t *>(vec_elementAt(fp->f_trees, i)), &written, noteWritten);
    }
    if (written.count(nullptr))
        return;
    for (sym_symbol_t *w : written)
        candidates.erase(w);
    const sym_symbol_t *null = nullTargetSym();
    std::vector<sym_point_t *> points;
    if (sym_allpoints) {
        vec_t *all = ptrset_toVector(sym_allpoints);
        for (uint32_t i = 0; i < vec_size(all); i++)
            points.push_back(static_cast<sym_point_t *>(vec_elementAt(all, i)));
        vec_free(all);
    }
    // Repeats because a struck table becomes an ordinary RAM object for the pointers that hold it.
    // Say p may point to a or b, and q to b or a RAM variable. q strikes b; when p is looked at
    // again b counts as another target, and a goes too.
    for (bool changed = true; changed && !candidates.empty();) {
        changed = false;
        for (sym_point_t *p : points) {
            if (!p->p_targets)
                continue;
            std::vector<sym_symbol_t *> held;
            bool others = false;
            vec_t *targets = ptrset_toVector(p->p_targets);
            for (uint32_t i = 0; i < vec_size(targets); i++) {
                sym_symbol_t *t = static_cast<sym_point_t *>(vec_elementAt(targets, i))->p_sym;
                if (t && candidates.count(t))
                    held.push_back(t);
                else if (!t || (t != null && t->s_initlist != lex_state.constlist))
                    others = true;
            }
            vec_free(targets);
            if (held.empty())
                continue;
            bool readsConst = true;
            // The point of a table that holds just that table is the object itself and not a
            // pointer variable, so it needs no const target type.
            if (p->p_sym && !(held.size() == 1 && held[0] == p->p_sym)) {
                sym_type_t *t = typeArrayBase(p->p_sym->s_type);
                readsConst = t && t->t_item == T_PTR && (typeQuals(t->t_sub) & Q_CONST);
            }
            if (others || !readsConst) {
                for (sym_symbol_t *h : held)
                    candidates.erase(h);
                changed = true;
            }
        }
    }
    // Read from program memory a table costs more than through the FSRs:
    // it pays only where the start-up copy goes with it.
    for (sym_symbol_t *o : listOf(lex_state.initlist))
        if (!candidates.count(o))
            return;
    // The move takes objects off initlist, so the loop needs the copy that listOf makes.
    for (sym_symbol_t *o : listOf(lex_state.initlist))
        if (candidates.count(o)) {
            TRACEF("%s is never written: kept in program memory", symName(o));
            lexMoveObject(o, lex_state.constlist);
            o->s_space = sym_codespace;
        }
}

void checkPoint(sym_point_t *p)
{
    atPointSymbol(p);
    checkRomRamTargets(p);
}

// Finds the state each function is entered with by repeating a dry pass and a state pass over the
// call graph. Entry states are cleared in every round, so a round rests on what the passes derive
// and not on leftovers. It stops once nothing changed, or when known_roundsEnd, which keeps its
// notes in last, calls a halt.
void bankSelectionLoop(vec_t *funcs)
{
    if (!super_bankChanged && !knownTrackingUsed())
        return;
    std::vector<uint64_t> last;
    for (uint32_t round = 0;; round++) {
        super_bankChanged = false;
        known_tracker.changedState = false;
        known_tracker.entryNarrowed = false;
        for (sym_symbol_t *f : listOf(funcs))
            funcClearEntryState(f);
        callGraphWalkFuncs(funcDryPass);
        callGraphWalkFuncs(funcStatePass);
        if (!known_tracker.changedState || known_roundsEnd(funcs, round, last))
            return;
    }
}

void addOnce(vec_t *list, sym_symbol_t *s)
{
    if (!vec_contains(list, s))
        vec_add(list, s);
}

// One allocation loop; work is the first iteration's list.
void allocationLoop(vec_t *funclist, vec_t *work, vec_t *globalWork)
{
    // Remembers the flags of every function as of its last round, so that the end of a round can
    // tell which have changed.
    std::map<uint32_t, std::pair<sym_symbol_t *, uint64_t>> tracks; // by serial
    for (sym_symbol_t *f : listOf(funclist))
        tracks[f->s_serial] = {f, f->s_flags2};
    super_parsizeChanged = ptrset_new(nullptr);
    vec_t *changed = nullptr;
    for (;;) {
        // The allocation moved what the records read; within the round the
        // blocks each function rebuilds touch its own records.
        known_memoNewEpoch();
        // Up to 99 rounds may run; entering the hundredth is fatal.
        if (++super_allocIteration > MAX_ROUNDS) {
            TRACEF("Looping around allocGlobal()");
            alert_fatal(6);
        }
        ptrset_clear(super_parsizeChanged);
        if (pointGraphCompleted)
            dupMultiLevelFuncs(work);
        // Copied after the duplication for levels, so functions that step adds to work are
        // processed in this same round.
        const std::vector<sym_symbol_t *> funcs = listOf(work);
        reBuildParamAreas(work);
        callGraphAnalyse();
        for (sym_symbol_t *f : funcs) {
            if (!f->s_func)
                continue;
            // The passes read the global intlevel, so it must match the function being processed;
            // a function with no level of its own is treated as main-line code.
            intlevel = f->s_func->f_intlevel ? f->s_func->f_intlevel : 1;
            f->s_tempcount = 0;
            funcRebuildTrees(f);
            funcPassReturns(f, false);
            funcPassExpand(f);
            funcSplitAssignChains(f);
        }
        // Lowering can introduce new calls. The graph is analysed again before the next loop
        // because hoisting asks whether a call in an argument reaches the function, which needs
        // the arcs of every lowered function and not just of those done so far. This is why there
        // are two loops.
        callGraphAnalyse();
        for (sym_symbol_t *f : funcs) {
            if (!f->s_func)
                continue;
            intlevel = f->s_func->f_intlevel ? f->s_func->f_intlevel : 1;
            funcHoistCallArgs(f);
            funcAssignWalk(f);
        }
        intlevel = 1;
        countLocalRefs(work);
        countAsmRefs();
        refreshCallWalks();
        // The depth order decides the order of func_constReplace below and of the checks at the
        // end of the round.
        vec_sort(work, funcDepthOrder);
        for (sym_symbol_t *f : listOf(work))
            func_constReplace(f);
        if (alert_has_errors())
            return;
        super_pass = 5;
        bankSelectionLoop(funclist);

        vec_t *next = vec_new();
        ptrConvWarn = false;
        callGraphWalkAll(levelClear);
        callGraphWalkAll(levelAdd);
        lexFlushAllocList();
        allocGlobalVars(globalWork, true);
        addrqualDone = true;
        // Each round places all frames from nothing; without the reset the space used by the
        // previous round would be counted again.
        for (uint32_t i = 0; varspace_auto && i < vec_size(varspace_auto); i++)
            static_cast<sym_varspace_t *>(vec_elementAt(varspace_auto, i))->v_stack = 0;
        // Frames are placed between the two allocations of globals, so the second one meets the
        // stack sizes this round has just produced.
        stackPlaceFrames(true);
        stackCalcAll();
        super_stackFigure = sym_dataspace ? sym_dataspace->v_stack : 0;
        allocGlobalVars(globalWork, false);
        if (!minzorFlags)
            cacheconst_objects = cacheconst_alloc(cg_metadata, funclist, cacheconst_objects);
        vec_t *sizes = super_seams.ptrSizesChanged();
        for (sym_symbol_t *f : listOf(work)) {
            if ((f->s_flags & (S_FAKE | S_DECLONLY)) || (f->s_flags2 & S2_INLINE))
                continue;
            // By serial rather than by address, which keeps the lookup independent of where
            // symbols lie in memory. A function not seen at the start has no earlier flags to
            // compare, so its present ones become the base for the next round.
            auto t = tracks.find(f->s_serial);
            DB_ASSERT(t != tracks.end());
            if (t == tracks.end()) {
                tracks[f->s_serial] = {f, f->s_flags2};
                continue;
            }
            if ((t->second.second ^ f->s_flags2) & S2_TRACKEDBITS)
                collectChanged(next, f);
            t->second.second = f->s_flags2;
        }
        for (sym_symbol_t *s : listOf(sizes))
            collectChanged(next, s);
        vec_free(sizes);
        // Objects whose placement changed this round: the functions that use them contain code for
        // the old place and must be redone. The list is emptied below so that the next round
        // starts with its own changes.
        for (sym_symbol_t *s : listOf(globalWork))
            collectChanged(next, s);
        vec_t *raised = ptrset_toVector(super_parsizeChanged);
        for (sym_symbol_t *s : listOf(raised))
            collectChanged(next, s);
        vec_free(raised);
        // Functions with a statement short of registers are generated again.
        for (sym_symbol_t *s : listOf(regs_redoList))
            addOnce(next, s);
        if (regs_redoList)
            vec_clear(regs_redoList);
        vec_clear(globalWork);
        if (vec_size(next) == 0) {
            vec_free(next);
            TRACEF("no more changed detected, global alloc loop finished");
            break;
        }
        // The list of the round just finished is freed only now, because work still pointed at it.
        // The very first list belongs to the caller and is not freed here.
        if (changed)
            vec_free(changed);
        changed = next;
        work = changed;
    }
    if (changed)
        vec_free(changed);
    ptrset_free(super_parsizeChanged);
    super_parsizeChanged = nullptr;
}

// Only parameters and autos can answer true; statics and globals outlive their function and stay
// in the report.
bool inUnreachedFunction(const sym_symbol_t *s)
{
    if (s->s_storage != STOR_PARAM && s->s_storage != STOR_AUTO)
        return false;
    return s->s_owner && (s->s_owner->s_flags2 & S2_UNREACHABLE);
}

// Strips arrays and function types in any nesting: an array of char pointers gives the char
// pointer, and so does a function returning one. That is how both get into the pointer list.
sym_type_t *baseType(sym_type_t *t)
{
    for (;;) {
        t = typeUnqual(t);
        if (t && (t->t_item == T_ARRAY || t->t_item == T_FTN))
            t = t->t_sub;
        else
            return t;
    }
}

void pointerList()
{
    emit("\n;!\n;!Pointer List with Targets:\n;!\n");
    bool any = false;
    if (sym_allpoints) {
        vec_t *points = ptrset_toVector(sym_allpoints);
        vec_sort(points, pointerNodeOrder);
        for (uint32_t i = 0; i < vec_size(points); i++) {
            auto *p = static_cast<sym_point_t *>(vec_elementAt(points, i));
            sym_symbol_t *s = p->p_sym;
            sym_type_t *bt = s ? baseType(s->s_type) : nullptr;
            if (!s || !bt || bt->t_item != T_PTR || (s->s_flags & S_FRAME) || inUnreachedFunction(s))
                continue;
            any = true;
            emit(";!    %s\t", symName(s));
            emit("%s ", typeString(s->s_type));
            uint32_t largest = 0;
            // An empty list stands in for missing targets, so sorting, printing and freeing need
            // no special case.
            vec_t *targets = p->p_targets ? ptrset_toVector(p->p_targets) : vec_new();
            vec_sort(targets, pointerNodeOrder);
            for (uint32_t j = 0; j < vec_size(targets); j++) {
                auto *tp = static_cast<sym_point_t *>(vec_elementAt(targets, j));
                // Functions are left out of the largest size, as it describes data that can be
                // reached through the pointer.
                if (tp->p_sym && !isFunction(tp->p_sym))
                    largest = std::max(largest, symSize(tp->p_sym));
            }
            emit("size(%u)", pointSize(p));
            emit(" Largest target is %u", largest);
            for (uint32_t j = 0; j < vec_size(targets); j++) {
                if (j % 4 == 0)
                    emit("\n;!\t\t -> ");
                auto *tp = static_cast<sym_point_t *>(vec_elementAt(targets, j));
                sym_symbol_t *t = tp->p_sym;
                const char *name = t ? symName(t) : "";
                if (t && isFunction(t))
                    emit("%s(), ", name);
                else if (t && t->s_space && t->s_type)
                    emit("%s(%s[%u]), ", name, t->s_space->v_name, symSize(t));
                else
                    emit("%s(UNKNOWN), ", name);
            }
            vec_free(targets);
            emit("\n;!\n");
        }
        vec_free(points);
    }
    if (!any)
        emit(";!    None.\n");
    emit("\n\n");
}

void autoSpaces()
{
    emit(";!\n;!Auto Spaces:\n");
    emit(";!    Space          Size  Autos    Used\n");
    for (uint32_t i = 0; varspace_auto && i < vec_size(varspace_auto); i++) {
        auto *sp = static_cast<sym_varspace_t *>(vec_elementAt(varspace_auto, i));
        emit(";!    %-14.14s%5u  %5u   %5u\n", sp->v_name, sp->v_size, sp->v_stack, sp->v_stack + sp->v_reserved);
    }
}

void addressSpaces()
{
    emit("\n;!Address spaces:\n\n");
    emit(";!Name               Size   Autos  Total    Usage\n");
    for (uint32_t i = 0; varspace_all && i < vec_size(varspace_all); i++) {
        auto *sp = static_cast<sym_varspace_t *>(vec_elementAt(varspace_all, i));
        if (!sp->v_name || !strcmp(sp->v_name, "NULL") || !strcmp(sp->v_name, "ABS") || sp->v_kind != 1 ||
            (sp->v_flags & VS_SFR))
            continue;
        const uint32_t used = sp->v_stack + sp->v_reserved + sp->v_subsize;
        // A space of size 0 reports 0.0 instead of dividing by zero. With 64 bytes of stack, none
        // reserved and 64 of other data in a space of 256, the usage is 50.0%.
        const double pct = sp->v_size ? 100.0 * used / sp->v_size : 0.0;
        emit(";!%-15.15s %6u  %5u  %6u    %5.1f%%\n", sp->v_name, sp->v_size, sp->v_stack, used, pct);
    }
    emit("\n");
}

void dataSizes()
{
    const uint32_t strings = lexStringBytes();
    lexPrepareGlobals();
    emit(";!\n;!Data Sizes:\n;!    Strings     %u\n;!    Constant    %u\n;!    Data        %u\n;!    BSS         %u\n"
         ";!    Persistent  %u\n;!    Stack       %u\n",
         strings, lex_totals.constsize, lex_totals.initsize, lex_totals.clearsize, lex_totals.keptsize,
         super_stackFigure);
}

// FNCALL and FNROOT records of every root; the locals to place.
void callRecords(sym_symbol_t *mainfn, vec_t *locals)
{
    if (!callRecordsWanted())
        return;
    if (mainfn && callGraphRecords(mainfn, locals))
        emit("\tFNROOT\t%s\n", symName(mainfn));
    for (sym_symbol_t *f : callsKeptRoots())
        if (!external(f) && callGraphRecords(f, locals))
            emit("\tFNROOT\t%s\n", symName(f));
    for (uint32_t n = 1; n <= mach_int_numLevels(); n++) {
        vec_t *fns = levelFunctions(n);
        bool any = false;
        for (sym_symbol_t *f : listOf(fns)) {
            if (external(f))
                continue;
            if (callGraphRecords(f, locals)) {
                // An interrupt level has no function of its own to act as root, so the name
                // intlevel1, intlevel2 and so on stands for it, calling each handler of the level.
                emit("\tFNCALL\tintlevel%u,%s\n", n, f->s_callname ? f->s_callname : symName(f));
                any = true;
            }
        }
        if (any)
            emit("\tglobal\tintlevel%u\n\tFNROOT\tintlevel%u\n", n, n);
    }
}

void stackBase()
{
    sym_varspace_t *st = sym_stackspace;
    // Without a stack space, its psect or any bytes used, no stackbase label is written.
    if (!st || !st->v_cstack)
        return;
    const uint32_t used = st->v_stack + st->v_reserved;
    if (!used)
        return;
    setPsect(nullptr, st->v_cstack);
    emitPsectDirective(false);
    emit("\tglobal\tstackbase\nstackbase:\n");
    emitReserve(used);
}

} // namespace

super_seams_t super_seams = {defaultPointGraphRound, defaultPtrSizes};

void super_reset()
{
    super_seams = {defaultPointGraphRound, defaultPtrSizes};
    super_pass = 0;
    super_allocIteration = 0;
    super_parsizeChanged = nullptr;
    super_bankChanged = false;
    super_stackFigure = 0;
    super_lmulLevels = 0;
    super_lmulEntries = false;
    super_wmulLevels = 0;
    cacheconst_reset();
}

// Goes one step along the pointer graph: if the symbol standing for an indirect call is marked
// C_NESTED, each function it may reach receives the same mark. Fake and merely declared functions
// are passed over, since no body is generated for them here.
void propagateIsrFlag(sym_symbol_t *sym)
{
    if (!sym || !sym->s_calls || !(sym->s_calls->c_flags & C_NESTED))
        return;
    sym_point_t *p = sym->s_point;
    if (!p || !p->p_targets)
        return;
    vec_t *targets = ptrset_toVector(p->p_targets);
    for (uint32_t i = 0; i < vec_size(targets); i++) {
        sym_symbol_t *t = static_cast<sym_point_t *>(vec_elementAt(targets, i))->p_sym;
        if (!t || (t->s_flags & (S_FAKE | S_DECLONLY)))
            continue;
        DB_ASSERT(t->s_calls);
        if (!t->s_calls)
            continue;
        t->s_flags |= S_CALLINEXPR;
        t->s_calls->c_flags |= C_NESTED;
    }
    vec_free(targets);
}

// Adds what must be generated again when sym changes: sym itself if it is a function in use, the
// function that owns it, and everything recorded as using it, followed transitively. A user is
// added before the recursion into it, so users that refer to each other do not recurse without
// end.
void collectChanged(vec_t *list, sym_symbol_t *sym)
{
    if (!sym)
        return;
    if (isFunction(sym) && sym->s_uses && !vec_contains(list, sym))
        vec_add(list, sym);
    // Only the nearest enclosing function matters; the walk up the owners stops there, whether or
    // not it was already listed.
    for (sym_symbol_t *o = sym->s_owner; o; o = o->s_owner)
        if (isFunction(o)) {
            if (!vec_contains(list, o))
                collectChanged(list, o);
            break;
        }
    for (vec_t *refs : {sym->s_usedbyall, sym->s_usedby})
        for (sym_symbol_t *r : listOf(refs))
            if (!vec_contains(list, r)) {
                vec_add(list, r);
                collectChanged(list, r);
            }
}

// Answers false when there is no call record to judge by, so a caller cannot mistake missing
// knowledge for a function without calls.
bool funcIsLeaf(sym_symbol_t *sym)
{
    if (!sym || !isFunction(sym) || sym->s_class == TYPEDEF)
        return false;
    DB_ASSERT(sym->s_calls && sym->s_calls->c_node && sym->s_calls->c_node->arcs);
    if (!sym->s_calls || !sym->s_calls->c_node)
        return false;
    const vec_t *arcs = sym->s_calls->c_node->arcs;
    return !arcs || vec_size(arcs) == 0;
}

// The walk order kept in a root's node dates from earlier arcs, and lowering may have changed
// them. Dropping it first forces a new walk for main and for each handler; the list returned is
// not needed and is freed at once.
void refreshCallWalks()
{
    auto refresh = [](sym_symbol_t *f) {
        if (!f || (f->s_flags & S_DECLONLY) || !f->s_calls || !f->s_calls->c_node)
            return;
        dag_node_t *n = f->s_calls->c_node;
        vec_free(n->order);
        n->order = nullptr;
        // The mask of the call walks: a mask of both kinds matches no arc.
        vec_free(dag_walk(n, 1, ARC_CALL));
    };
    refresh(symLookup("_main"));
    for (uint32_t n = 1; n <= mach_int_numLevels(); n++)
        for (sym_symbol_t *f : listOf(levelFunctions(n)))
            refresh(f);
}

namespace {

// The bytes of a function's frame part above its parameters in one space
// (an interrupt function's save area included): its autos may lie in
// other spaces, and counting them here would reserve more than the
// compiled stack placed, past the end of the common RAM.
uint32_t autoAreaFootprint(sym_symbol_t *f, const sym_varspace_t *space)
{
    if (f->s_calls && f->s_calls->c_usage)
        for (uint32_t i = 0; i < vec_size(f->s_calls->c_usage); i++) {
            const auto *u = static_cast<const optim_usage_t *>(vec_elementAt(f->s_calls->c_usage, i));
            if (u && u->u_space == space)
                return u->u_temps + u->u_vars;
        }
    // Used when no usage record exists for the space; it then takes the function's totals over all
    // spaces.
    return f->s_autosize + f->s_tempsize + f->s_savesize;
}

} // namespace

// Lays labels over shared storage. cursor is the offset reached in the psect and blk the bytes
// still to be reserved from there. With an auto area of 3 bytes at offset 0 and a variable of 2
// bytes at offset 1, blk becomes 3, one byte is reserved before the variable's label leaving 2,
// and the end reserves those 2: 3 bytes in all. The list must be sorted so that objects of one
// block follow each other.
void localDump(vec_t *locals)
{
    if (!locals)
        return;
    vec_sort(locals, localObjectOrder);
    uint32_t cursor = 0, blk = 0;
    const code_psect_t *current = nullptr;
    for (sym_symbol_t *s : listOf(locals)) {
        const bool inMemory = (s->s_flags2 & 0x1) || (s->s_flags & S_FRAME);
        if (!inMemory && !(s->s_flags2 & S2_NOMEMBITS))
            continue;
        if (s->s_owner && (s->s_owner->s_flags & 0x10080) == 0x10080)
            continue;
        code_psect_t *psect = s->s_space ? s->s_space->v_cstack : nullptr;
        if (!psect) {
            // Closes the block in hand. Forgetting the current psect makes the next object that
            // has one write its directive again, even if it is the same psect.
            if (s->s_flags & S_FAKE) {
                emitReserve(blk);
                cursor = blk = 0;
                current = nullptr;
            }
        } else if (psect != current) {
            // The bytes owed to the old block go out before the switch; afterwards they would land
            // in the new psect.
            emitReserve(blk);
            setPsect(s, psect);
            emitPsectDirective(false);
            current = psect;
            cursor = blk = 0;
        }
        const uint32_t at = static_cast<uint32_t>(static_cast<int16_t>(s->s_offset));
        if (at != cursor) {
            if (at > cursor) {
                const uint32_t gap = at - cursor;
                emitReserve(gap);
                // The gap uses up bytes that the block already owed. A gap larger than that leaves
                // nothing owed, never a wrapped negative count.
                blk = blk < gap ? 0 : blk - gap;
            }
            cursor = at;
        }
        sym_symbol_t *o = s->s_owner;
        // An area whose function leaves its value in an auto is labelled
        // there; its bytes are still reserved here.
        if (!(o && o->s_argsym == s && o->s_retplace)) {
            emitSymbolDecl(s);
            if (inMemory) {
                if (isBitType(s->s_type))
                    emit("%s:\t; 1 bit \n", symName(s));
                else
                    emit("%s:\t; %u bytes @ 0x%X\n", symName(s), symSize(s), cursor);
            } else {
                emit("%s: ;@ 0x%X\n", symName(s), cursor);
            }
        }
        // The other half of the test above: the area's label is written at the auto, so both names
        // have one address and the caller finds the value where the body left it.
        if (o && o->s_retplace == s && o->s_argsym) {
            emitSymbolDecl(o->s_argsym);
            emit("%s:\t; %u bytes @ 0x%X\n", symName(o->s_argsym), symSize(o->s_argsym), cursor);
        }
        uint32_t footprint;
        if (o && o->s_argsym == s)
            footprint = o->s_parsize + o->s_incstack;
        else if (o && o->s_autosym == s)
            footprint = autoAreaFootprint(o, s->s_space);
        else if ((s->s_flags2 & S2_NOFOOTPRINT) && !(s->s_flags2 & S2_FOOTPRINTKEEP))
            footprint = 0;
        else
            footprint = symSize(s);
        // Objects at the same or overlapping offsets share bytes, so the largest remaining need
        // counts and not the sum.
        blk = std::max(blk, footprint);
    }
    emitReserve(blk);
}

void emitsuper()
{
    if (addrqualPolicy & (ADDRQUAL_IGNORE | ADDRQUAL_REJECT))
        addrqualDone = true;
    buildVectorTables();
    // The same list as movedSyms, not a copy, so symbols recorded there by other code are what the
    // allocation loop reads and clears.
    vec_t *globalWork = movedSyms ? movedSyms : (movedSyms = vec_new());
    sym_symbol_t *mainfn = symLookup("_main");
    // Guarantees at least one space for autos where a data space exists.
    if (varspace_auto && vec_size(varspace_auto) == 0 && sym_dataspace) {
        vec_add(varspace_auto, sym_dataspace);
        sym_dataspace->v_flags |= 1;
    }
    if (!mainfn || !mainfn->s_func) {
        TRACEF("no main() function detected");
        if (featureScan) {
            TRACEF("exiting early due to being printf_report");
            return;
        }
        // About the program, not the last position read.
        set_alert_location(nullptr, nullptr, nullptr, nullptr);
        alert(1091, "_main");
        return;
    }
    if (lex_pragma_state.mainexit) {
        mainfn->s_flags |= S_MAINRETURNS;
        mainfn->s_uses = 1;
    }
    // Calls that assembly code declares enter the graph before the first analysis, so that
    // reachability and recursion take them into account. A name not seen before is created as a
    // symbol.
    if (asmCallArcs) {
        vec_t *keys = hash_keys(asmCallArcs);
        for (uint32_t i = 0; i < vec_size(keys); i++) {
            auto *arc = static_cast<cg_callarc_t *>(hash_lookup(asmCallArcs, vec_elementAt(keys, i)));
            if (!arc)
                continue;
            sym_symbol_t *ends[2] = {symFindOrCreate(arc->caller), symFindOrCreate(arc->callee)};
            for (sym_symbol_t *e : ends) {
                callsNew(e);
                if (!e->s_func && !isFunction(e))
                    e->s_type = typeDerive(type_int, 2);
            }
            callsAddArc(ends[0], ends[1], false, false);
        }
        vec_free(keys);
    }
    if (asmFuncSizes) {
        vec_t *keys = hash_keys(asmFuncSizes);
        for (uint32_t i = 0; i < vec_size(keys); i++) {
            auto *fs = static_cast<cg_funcsize_t *>(hash_lookup(asmFuncSizes, vec_elementAt(keys, i)));
            if (sym_symbol_t *s = fs ? symLookup(fs->name) : nullptr) {
                // Sizes stated by assembly can only raise those already known. Names without a
                // symbol are skipped here rather than created.
                s->s_autosize = std::max(s->s_autosize, fs->autosize);
                s->s_parsize = std::max(s->s_parsize, fs->argsize);
            }
        }
        vec_free(keys);
    }
    vec_t *funclist = lex_state.funclist ? lex_state.funclist : (lex_state.funclist = vec_new());
    // The first build must contain the plain helper calls, because the choices made further down
    // count exactly those.
    super_lmulLevels = 0;
    super_lmulEntries = false;
    super_wmulLevels = 0;
    super_pass = 1;
    reBuild(funclist, true);
    callGraphAnalyse();
    // Recursion needs a stack model that can hold several frames of one function; without one the
    // pass ends before any code is chosen.
    if (!(data_stack_model & (STACK_REENTRANT | STACK_AUTOHYBRID)) && recursionSeen) {
        TRACEF("reentrancy not permitted with this stack model, but recursion was detected");
        return;
    }
    DB_ASSERT(data_stack_model & (STACK_COMPILED | STACK_HYBRID | STACK_REENTRANT | STACK_AUTOHYBRID));

    // The pointer graph.
    for (sym_symbol_t *f : listOf(lex_state.extfuncs)) {
        const sym_type_t *ft = typeUnqual(f->s_type);
        const sym_type_t *rt = ft ? typeUnqual(ft->t_sub) : nullptr;
        if (!rt || rt->t_item != T_PTR)
            continue;
        const uint64_t q = typeQuals(rt->t_sub);
        // The return type is all there is to go by: const or rom data that is not also marked ram
        // is taken to lie in program memory, so a const char pointer gets a constant target and a
        // plain char pointer an ordinary one.
        const bool rom = (q & (Q_CONST | Q_ROM)) && !(q & Q_RAM);
        sym_symbol_t *target = constPtrTarget(nullptr, rt->t_sub, rom ? Q_CONST : 0, 0);
        sym_symbol_t *indirect = symIndirectFunc(f);
        if (target && indirect)
            pointArc(symPoint(indirect), 1, symAddrPoint(target), 0);
    }
    mainInitScan(mainfn->s_func);
    for (sym_symbol_t *o : listOf(lex_state.clearlist)) {
        const sym_type_t *t = typeUnqual(o->s_type);
        if (!t || t->t_item != T_PTR || (o->s_flags & (S_MEMBOBJ | S_SUBMEMB)) || !o->s_point ||
            (o->s_point->p_targets && !ptrset_isEmpty(o->s_point->p_targets)))
            continue;
        // Stands for the clearing at start-up: a global pointer with no other source still holds
        // null. The assignment is built for what that records in the pointer graph, and the tree
        // is freed at once.
        trees_node_t *a = buildtree(ASSIGN, nodeNewSym(o), nodeNewTypedConst(0, o->s_type));
        nodeFreeTree(a);
    }
    pointerGraphLoop(funclist);
    keepUnwrittenInCode(funclist);
    eachPoint(classifyPoint);
    // Set after all points have been sized, so that the checks and the rebuild below see a
    // finished graph.
    pointGraphCompleted = true;
    eachPoint(checkPoint);
    reBuild(funclist, true);

    // Interrupt-context flags, roots and call counts.
    lex_pragma_state.intlevels = 1;
    callWalkFirst = true;
    pointerSizesFixed = true;
    intlevel = 1;
    if (!external(mainfn))
        propagateFrom(mainfn);
    if (!featureScan) {
        md_intlevel_t *l = metadataLevel(0);
        md_setIntLevelName(l, mach_int_levelName(0));
        metadataRoot(l, mainfn);
    }
    for (uint32_t n = 1; n <= mach_int_numLevels(); n++) {
        vec_t *fns = levelFunctions(n);
        if (!fns || vec_size(fns) == 0)
            continue;
        intlevel = 1u << n;
        md_intlevel_t *l = featureScan ? nullptr : metadataLevel(n);
        for (sym_symbol_t *f : listOf(fns)) {
            if (!external(f))
                propagateFrom(f);
            if (featureScan)
                continue;
            if (int_isISR(f)) {
                metadataRoot(l, f);
            } else {
                // A function listed for the level that is not a handler itself is recorded as
                // external instead of as a root.
                md_function_t *mf = mdCheck(md_addFunction(md(), symName(f)));
                md_setFunctionExtern(mf, true);
            }
        }
    }
    intlevel = 1;
    callGraphWalkAll(paramShareCheck);
    const std::vector<sym_symbol_t *> funcs = listOf(funclist);
    countCalls(funcs);
    for (sym_symbol_t *f : funcs) {
        sym_symbol_t *c = symLevelCopy(f, intlevel);
        if (c->s_uses) {
            funcAssignWalk(c);
        } else if (!featureScan && !(c->s_flags & S_LIBSYM)) {
            // Moves the reading position to the definition, so that the warning points there and
            // not at the last line read.
            if (c->s_deffile || c->s_filename)
                lexSetFile(c->s_deffile ? c->s_deffile : c->s_filename);
            lex_state.curline = c->s_defline ? c->s_defline : c->s_line;
            lexTellMessagePosition();
            alert((typeQuals(c->s_type) & Q_INLINE) ? 2053 : 520, symName(c));
        }
    }
    if (featureScan) {
        TRACEF("exiting due to being printf_report");
        return;
    }

    // The functions to generate. Where the 32-bit multiplication routine is
    // linked anyway, the products of two ints widened take it as well: one
    // routine instead of two; where they are too few to pay for their own
    // routines, they take it instead.
    super_lmulLevels = callsCallerLevels("___lmul") | loopProductLevels();
    // Depends on the mask set just above. The rebuild that follows turns all three choices into
    // trees, and the calls are then counted again because routines may have gained or lost
    // callers.
    super_lmulEntries = lmulEntriesPay();
    super_wmulLevels = wmulInlineLevels();
    reBuild(funclist, true);
    countCalls(funcs);
    const bool reentrantModel = (data_stack_model & STACK_REENTRANT) != 0;
    const auto keptAnyway = [&](const sym_symbol_t *f) {
        return optLevel <= 1 && !reentrantModel && !(f->s_flags2 & S2_REENTRANT) && !(f->s_flags & S_LIBSYM);
    };
    // What is kept without a caller is a root of its own: its callees are
    // counted (a library routine it calls is generated) and its frame laid out.
    // One that another such function calls is reached from it; of those that
    // call each other, the first is the root.
    std::vector<sym_symbol_t *> uncalled, kept;
    for (sym_symbol_t *f : funcs)
        if (f->s_uses == 0 && f->s_func && f->s_calls && keptAnyway(f) && !(f->s_flags2 & S2_INLINE) &&
            !(f->s_flags & S_DECLONLY))
            uncalled.push_back(f);
    const auto reaches = [](const sym_symbol_t *a, const sym_symbol_t *b) {
        return dag_reaches(a->s_calls->c_node, b->s_calls->c_node, ARC_CALL);
    };
    for (size_t i = 0; i < uncalled.size(); i++) {
        bool reached = false;
        // Another uncalled function reaches this one and either comes earlier or is not reached
        // back. If a and b call each other, a sees b as later and mutual and stays a root; b sees
        // a as earlier and is covered by it.
        for (size_t k = 0; k < uncalled.size() && !reached; k++)
            reached = k != i && reaches(uncalled[k], uncalled[i]) && (k < i || !reaches(uncalled[i], uncalled[k]));
        if (!reached)
            kept.push_back(uncalled[i]);
    }
    if (!kept.empty()) {
        // The new roots join the walk over the call graph, so the counts are taken again to
        // include what they reach.
        callsSetKeptRoots(kept);
        countCalls(funcs);
    }
    for (sym_symbol_t *f : funcs)
        if (f->s_uses == 0 && (f->s_flags2 & S2_ADDRTAKEN))
            emit(";; Function %s is unused but had its address taken\nglobal %s\n%s equ 0\n", symName(f), symName(f),
                 symName(f));
    vec_t *objLists[4] = {lex_state.initlist, lex_state.constlist, lex_state.keptlist, lex_state.clearlist};
    // Cleared before countInitRefs below adds the references found in initialisers; the other way
    // round those would be lost.
    for (vec_t *l : objLists)
        for (sym_symbol_t *o : listOf(l))
            o->s_uses = 0;
    for (sym_symbol_t *o : listOf(lex_state.keptlist))
        if (o->s_flags2 & S2_VOLACCESS)
            o->s_flags |= 0x44;
    for (sym_symbol_t *o : listOf(lex_state.clearlist)) {
        o->s_flags |= 0x40;
        if ((o->s_flags & 0x10080) || (o->s_flags2 & S2_VOLACCESS))
            o->s_flags |= 0x44;
    }
    cg_curfunc = nullptr;
    for (vec_t *l : {lex_state.constlist, lex_state.initlist})
        for (sym_symbol_t *o : listOf(l)) {
            o->s_flags |= 0x40;
            countInitRefs(o);
        }
    vec_t *generate = vec_new();
    for (sym_symbol_t *f : funcs)
        if (f->s_uses != 0 || keptAnyway(f))
            addOnce(generate, f);
    super_pass = 2;
    // Only functions to be generated are rebuilt, so a variable used solely by discarded ones has
    // no uses left and can be dropped.
    reBuild(generate, false);
    for (vec_t *l : objLists)
        dropUnusedVars(l, true);
    for (sym_symbol_t *f : listOf(generate)) {
        dropUnusedVars(f->s_paramlist, false);
        dropUnusedVars(f->s_autolist, false);
    }
    super_pass = 3;
    // The values must be known before the rebuild, which replaces the reads. Since replaced reads
    // no longer count as uses, the references are then reset and counted anew and more variables
    // may fall away.
    knownParamAddresses(generate);
    knownValues = true;
    reBuild(generate, false);
    for (vec_t *l : objLists)
        for (sym_symbol_t *o : listOf(l))
            o->s_uses = 0;
    for (sym_symbol_t *f : listOf(generate)) {
        sym_symbol_t *c = symLevelCopy(f, intlevel);
        funcAssignWalk(c);
    }
    for (vec_t *l : {lex_state.initlist, lex_state.keptlist, lex_state.clearlist})
        dropUnusedVars(l, true);
    for (vec_t *l : {lex_state.clearlist, lex_state.keptlist, lex_state.initlist})
        for (sym_symbol_t *o : listOf(l))
            o->s_refs = static_cast<int32_t>(o->s_uses);
    countLocalRefs(generate);
    ptrConvWarn = true;
    vec_clear(globalWork);
    lexFlushAllocList();
    // Fetched only to be thrown away: the first round handles every function anyway, and size
    // changes from before the loop would otherwise show up as changes made by it.
    vec_free(super_seams.ptrSizesChanged());
    stackCalcAll();

    // The global allocation loop.
    super_allocIteration = 0;
    allocationLoop(funclist, generate, globalWork);
    super_allocIteration = 0;
    if (alert_has_errors())
        return;
    vec_t *coverage = nullptr;
    if (codecovRam) {
        // The tool chooses among blocks: a body the block optimiser did not
        // cut into blocks is cut here.
        for (sym_symbol_t *f : funcs) {
            optim_func_t *fp = f->s_func;
            if (!fp || vec_size(fp->f_blocks) || (f->s_flags2 & (S2_UNREACHABLE | S2_INLINE)) || !f->s_calls ||
                !(f->s_calls->c_flags & C_FUNCTION))
                continue;
            intlevel = fp->f_intlevel ? fp->f_intlevel : 1;
            cg_curfunc = f;
            funcBuildBlocks(fp);
        }
        intlevel = 1;
        cg_curfunc = nullptr;
        coverage = ccovInstrument(funclist);
        // Instrumentation altered the bodies after the last bank selection, so remembered records
        // are dropped and the states worked out again.
        known_memoNewEpoch();
        bankSelectionLoop(funclist);
    }
    nodeFreeListRelease();
    super_pass = 6;
    ptrConvWarn = true;
    lex_pragma_state.mainexit = false;

    // Needs the final addresses of the autos, and has to come before the output because localDump
    // places labels by s_retplace.
    funcReturnPlaces(generate);

    // The output.
    vec_t *outSyms = vec_new();
    for (sym_symbol_t *f : funcs) {
        f->s_flags2 |= S2_UNREACHABLE;
        vec_add(outSyms, f);
    }
    for (vec_t *l : {lex_state.initlist, lex_state.constlist, lex_state.keptlist, lex_state.clearlist})
        for (sym_symbol_t *o : listOf(l))
            vec_add(outSyms, o);
    vec_sort(outSyms, sdbSymbolOrder);
    // The silent runs left the last function's code psect chosen; written
    // now, it would get that function's flags (its coverage, its group).
    psectDropRequest();
    emitK18AsmExterns();
    for (sym_symbol_t *s : listOf(outSyms)) {
        // Copies of a function for higher levels share its statics and globals, so these are
        // described once; their parameters are likewise left to the first copy.
        if (s->s_level > 1 && (s->s_storage == STOR_PARAM || s->s_storage == GLOBVAR || s->s_storage == STOR_STATIC))
            continue;
        if (isFunction(s))
            cg_curfunc = s;
        sdb_update(s);
    }
    callGraphWalkAll(dumpauto);
    intlevel = 1;
    if (alert_has_errors()) {
        ccovFreeRecords(coverage);
        vec_free(outSyms);
        vec_free(generate);
        return;
    }
    // callRecords fills this list and localDump writes it out, in that order.
    vec_t *locals = vec_new();
    callRecords(mainfn, locals);
    cg_curfunc = nullptr;
    lexEmitGlobalData();
    localDump(locals);
    stackBase();
    dataSizes();
    autoSpaces();
    pointerList();
    for (uint32_t i = 0; varspace_auto && i < vec_size(varspace_auto); i++) {
        if (!criticalPathReport(i))
            emit(";!    None.\n");
        emit("\n");
    }
    stackDepthWalks();
    emit(";;\n;;Main: autosize = %u, tempsize = %u, incstack = %u, save=%u\n;;\n\n", mainfn->s_autosize,
         mainfn->s_tempsize, mainfn->s_incstack, mainfn->s_savesize);
    emit(";!\n;!Call Graph Tables:\n;!\n");
    const uint32_t depth = callGraphTables();
    emit(";! ---------------------------------------------------------------------------------\n");
    // All ones is the mark for a depth that recursion makes impossible to bound.
    if (depth == ALL_ONES)
        emit(";! Estimated maximum stack depth %s\n", "unknown (due to recursion)");
    else
        emit(";! Estimated maximum stack depth %s\n", strcache_printf("%u", depth));
    emit(";! ---------------------------------------------------------------------------------\n");
    emit(";!\n;! Call Graph Graphs:\n;!\n");
    callGraphGraphs();
    addressSpaces();
    callGraphWalkAll(emitFunction);
    // What no root reaches is still generated where it was kept (optLevel 1).
    for (sym_symbol_t *f : listOf(generate))
        if (f->s_uses == 0 && f->s_func)
            emitFunction(f, 0);
    if (cg_htmlOpen)
        htmlFunctionInfo();
    intlevel = 1;
    if (codecovRam)
        ccovEmitInfo(coverage);
    ccovFreeRecords(coverage);
    vec_free(locals);
    vec_free(outSyms);
    vec_free(generate);
}
