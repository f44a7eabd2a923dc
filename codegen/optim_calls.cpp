// Call-graph records and the walks over the program call graph from its
// roots: main, then the functions of each interrupt level.
#include "optim_calls.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "alert.h"
#include "alloc.h"
#include "bitset.h"
#include "ccov.h"
#include "cg_main.h"
#include "cg_pass.h"
#include "cg_phases.h"
#include "cg_settings.h"
#include "cg_target.h"
#include "hash.h"
#include "lex.h"
#include "mach.h"
#include "metadata.h"
#include "optim_func.h"
#include "optim_order.h"
#include "optim_stack.h"
#include "qvdebug.h"
#include "stringcache.h"
#include "trees_call.h"
#include "trees_walk.h"
#include "zep18_data.h"
#include "zep18_spaces.h"
#include "zep1x.h"

// True from the start of each root's walk until the callback has taken that root's first
// qualifying record, so a callback can tell where a new root begins.
bool callWalkFirst;
// Set by callGraphAnalyse once the call arcs are in and the reallocVisit walk is done. A later
// analysis does not lower it while it rebuilds the arcs; optim_calls_reset does.
bool callArcsComplete;

namespace {

// Made on first need by callsNew or emptyGraph, so callGraph() returns null before either has run.
dag_t *graph;
std::vector<sym_symbol_t *> keptRoots; // generated although no root reaches them
// The vectors belong to this table and are freed with it in optim_calls_reset; the pointer
// variables in them do not.
hash_t *funcPtrInits;      // function name -> vector of pointer variables
// A function with several level copies is in here once, so the message comes once however many
// copies makeCopy makes.
ptrset_t *reportedDups;    // functions told about with 1510

// A comparator for arrays of symbol pointers, hence the extra indirection. It compares rather than
// subtracts, so serials 1 and 3 give -1 and no difference can wrap.
int bySerial(const void *a, const void *b)
{
    const auto *x = *static_cast<const sym_symbol_t *const *>(a), *y = *static_cast<const sym_symbol_t *const *>(b);
    return x->s_serial < y->s_serial ? -1 : x->s_serial > y->s_serial ? 1 : 0;
}

// A symbol without a type is no function, and qualifiers on the type make no difference.
bool isFunctionType(const sym_symbol_t *sym)
{
    const sym_type_t *t = sym->s_type ? typeUnqual(sym->s_type) : nullptr;
    return t && t->t_item == T_FTN;
}

// The walk of one root at its level; kinds: the c_flags bits that qualify.
void walkRoot(sym_symbol_t *root, uint32_t mask, calls_walkfn_t cb, uint16_t kinds)
{
    // A root without a call record is skipped before any global state is touched.
    if (!root || !root->s_calls)
        return;
    // Callbacks read the level from the global intlevel. It is left at 1 after the walk, not at
    // its value on entry, so a caller that works at another level has to save its own.
    intlevel = mask;
    callWalkFirst = true;
    vec_t *order = dag_walk(root->s_calls->c_node, 1, ARC_CALL);
    for (uint32_t i = 0; i < vec_size(order); i++) {
        auto *node = static_cast<dag_node_t *>(vec_elementAt(order, i));
        auto *rec = static_cast<optim_calls_t *>(node->data);
        // The kind test holds back the callback alone; the node has already been walked through,
        // so functions behind a pointer node are still reached.
        if (!rec || !(rec->c_flags & kinds))
            continue;
        // The callback gets the symbol for this level rather than the one in the node. Depths are
        // handed on from zero: a node depth of 1 becomes 0 and 3 becomes 2, while a depth of 0
        // stays 0 instead of wrapping.
        cb(symLevelCopy(rec->c_sym, mask), node->depth ? node->depth - 1 : 0);
        callWalkFirst = false;
    }
    vec_free(order);
    intlevel = 1;
}

constexpr uint32_t ALL_ONES = 0xffffffffu;

// All ones is sticky: once either term has that value the sum has it too. A sum that wraps is
// caught by being smaller than a term: 0xfffffff0 + 0x20 would give 0x10, so all ones is returned
// instead.
uint32_t saturatingAdd(uint32_t a, uint32_t b)
{
    return a == ALL_ONES || b == ALL_ONES || a + b < a ? ALL_ONES : a + b;
}

template <typename T> T *mdChecked(T *result)
{
    if (!result)
        metadataError();
    return result;
}

// The roots in the metadata with the figures of the moment; functions of
// a level that are no interrupt routines are its external entries.
void recordLevel(uint32_t level, vec_t *fns)
{
    md_intlevel_t *l = callsMetadataLevel(level);
    for (uint32_t i = 0; i < vec_size(fns); i++) {
        auto *fn = static_cast<sym_symbol_t *>(vec_elementAt(fns, i));
        if (int_isISR(fn)) {
            callsMetadataRoot(l, fn);
        } else if (!md_setFunctionExtern(mdChecked(md_addFunction(cg_metadata, symName(fn))), true)) {
            metadataError();
        }
    }
}

// The main line comes first with mask 1, then the kept roots with the same mask, then each
// interrupt level with its own bit, so level 2 walks with mask 4. A function that several roots
// reach is handed to the callback once for each of them.
void walkAll(calls_walkfn_t cb, uint16_t kinds)
{
    // The feature scan leaves no trace in the metadata, though it runs the same walks.
    const bool record = !featureScan && cg_metadata;
    sym_symbol_t *main = symLookup("_main");
    if (main && !(main->s_flags & S_DECLONLY)) {
        if (record) {
            md_intlevel_t *l = callsMetadataLevel(0);
            if (!md_setIntLevelName(l, mach_int_levelName(0)))
                metadataError();
            callsMetadataRoot(l, main);
        }
        walkRoot(main, 1, cb, kinds);
    }
    for (sym_symbol_t *fn : keptRoots)
        walkRoot(fn, 1, cb, kinds);
    for (uint32_t level = 1; level <= mach_int_numLevels(); level++) {
        vec_t *fns = int_levelFunctions(level);
        // The level is recorded before its functions are walked, so the figures are those from
        // before this callback has seen them. A level without functions gets no entry.
        if (record && vec_size(fns))
            recordLevel(level, fns);
        for (uint32_t i = 0; i < vec_size(fns); i++) {
            auto *fn = static_cast<sym_symbol_t *>(vec_elementAt(fns, i));
            // A function that is merely declared has no body to start from, yet recordLevel has
            // still listed it.
            if (!(fn->s_flags & S_DECLONLY))
                walkRoot(fn, 1u << level, cb, kinds);
        }
    }
}

} // namespace

dag_t *callGraph()
{
    return graph;
}

// Safe to repeat: a symbol that has a record gets the same one back. The first call for any symbol
// also makes the graph.
optim_calls_t *callsNew(sym_symbol_t *sym)
{
    const uint16_t kind = isFunctionType(sym) ? C_FUNCTION : C_FUNCPTR;
    if (sym->s_calls) {
        DB_ASSERT(!sym->s_func || (sym->s_calls->c_flags & kind));
        return sym->s_calls;
    }
    if (!graph)
        graph = dag_new(callNameOrder);
    auto *rec = static_cast<optim_calls_t *>(alloc_zeroed(sizeof(optim_calls_t)));
    rec->c_sym = sym;
    rec->c_flags = kind;
    // Record and node point at each other: node->data leads to the record and c_node back to the
    // node. The walks in this file depend on both links.
    rec->c_node = dag_addNode(graph, rec);
    rec->c_usage = vec_new();
    // Both sets are ordered by serial number, so their order does not vary with memory addresses
    // from run to run.
    rec->c_reach = ptrset_new(bySerial);
    rec->c_overlap = ptrset_new(bySerial);
    sym->s_calls = rec;
    return rec;
}

// Replaces the earlier list as a whole; walkAll reads it on its next run.
void callsSetKeptRoots(std::vector<sym_symbol_t *> roots)
{
    keptRoots = std::move(roots);
}

const std::vector<sym_symbol_t *> &callsKeptRoots()
{
    return keptRoots;
}

void callGraphWalkAll(calls_walkfn_t cb)
{
    walkAll(cb, C_FUNCTION | C_FUNCPTR);
}

// Function pointers are left out of the callbacks but not out of the paths, so the functions
// reached are the same as in callGraphWalkAll.
void callGraphWalkFuncs(calls_walkfn_t cb)
{
    walkAll(cb, C_FUNCTION);
}

// Takes a level number, not a mask: level 3 is looked up under mask 8. An existing level is reused
// and its name filled in only when it has none, so repeated walks do not add levels twice.
md_intlevel_t *callsMetadataLevel(uint32_t n)
{
    const uint32_t mask = 1u << n;
    md_intlevel_t *l = md_findIntLevel(cg_metadata, mask);
    if (!l)
        l = mdChecked(md_addIntLevel(cg_metadata, mask));
    if (!md_getIntLevelName(l) && !md_setIntLevelName(l, mach_int_levelName(n)))
        metadataError();
    return l;
}

void callsMetadataRoot(md_intlevel_t *level, sym_symbol_t *fn)
{
    md_function_t *f = mdChecked(md_addFunction(cg_metadata, symName(fn)));
    md_root_t *r = mdChecked(md_addRoot(level, f));
    // Each figure is the function's own use plus that of what it calls. An all-ones term makes the
    // whole figure all ones rather than a small wrapped number.
    md_setRootHwStackUsed(r, saturatingAdd(fn->s_hwused, fn->s_hwbelow));
    md_setRootSwStackUsed(r, saturatingAdd(fn->s_swown, fn->s_swcallees));
}

void metadataError()
{
    // The text is fetched before the error is cleared, since clearing first would lose it.
    alert_text("E", "Metadata error: %s", md_getErrorString(md_getError(cg_metadata)));
    md_clearError(cg_metadata);
    alert_fatal(3);
}

namespace {

template <typename T> T *at(const vec_t *v, uint32_t i)
{
    return static_cast<T *>(vec_elementAt(v, i));
}

// Either of the two models is enough. The answer decides whether recursion is permitted everywhere
// or has to be declared function by function.
bool reentrancyAllowed()
{
    return (data_stack_model & (STACK_REENTRANT | STACK_AUTOHYBRID)) != 0;
}

bool isReentrant(const sym_symbol_t *s)
{
    return (s->s_flags2 & S2_REENTRANT) != 0;
}

bool isRecursive(const sym_symbol_t *s)
{
    return (s->s_flags2 & S2_RECURSIVE) != 0;
}

// The level of a function's own copy: its record's, else the main line.
uint32_t ownLevel(const sym_symbol_t *fn)
{
    return fn->s_func && fn->s_func->f_intlevel ? fn->s_func->f_intlevel : 1;
}

template <typename T> T *mdCheck(T *result)
{
    if (!result)
        metadataError();
    return result;
}

void mdCheckInt(int ok)
{
    if (!ok)
        metadataError();
}

// A recursive function the qualifier permits: the recursion-seen flag,
// which stops the pass under a model without reentrancy, stays as it was.
void markRecursivePermitted(sym_symbol_t *fn)
{
    // symMarkRecursive may raise the global flag, so its old value is taken first and put back
    // afterwards. Under a reentrant model the raised flag is kept.
    const bool seen = recursionSeen;
    symMarkRecursive(fn);
    if (!reentrancyAllowed())
        recursionSeen = seen;
}

// The function-pointer points, in the point set's order.
vec_t *functionPointerPoints()
{
    vec_t *out = vec_new();
    if (!sym_allpoints)
        return out;
    vec_t *all = ptrset_toVector(sym_allpoints);
    for (uint32_t i = 0; i < vec_size(all); i++) {
        auto *p = at<sym_point_t>(all, i);
        if (p->p_sym && pointIsFuncPtr(p))
            vec_add(out, p);
    }
    vec_free(all);
    return out;
}

// Gives a fresh vector even for a null pointer or one without targets, so callers can loop over it
// and free it without a test.
vec_t *targetsOf(const sym_point_t *p)
{
    return p && p->p_targets ? ptrset_toVector(p->p_targets) : vec_new();
}

// Whatever the pointer's parameters point to flows into the callee's.
void linkParams(sym_symbol_t *callee, vec_t *ptrParams)
{
    const uint32_t n = callee->s_paramlist ? vec_size(callee->s_paramlist) : 0;
    for (uint32_t i = 0; i < n && ptrParams && i < vec_size(ptrParams); i++)
        pointArc(symPoint(at<sym_symbol_t>(callee->s_paramlist, i)), 1, symPoint(at<sym_symbol_t>(ptrParams, i)), 1);
}

// A function known here only by calls: on the called-only list once.
void noteCalledOnly(sym_symbol_t *fn)
{
    if (!lex_state.extfuncs)
        lex_state.extfuncs = vec_new();
    vec_t *list = lex_state.extfuncs;
    // The stored position alone proves nothing, because a symbol that was never listed may hold
    // any index. The slot has to hold this very function; this spares a search of the list on
    // every call.
    if (fn->s_extpos < vec_size(list) && vec_elementAt(list, fn->s_extpos) == fn)
        return;
    fn->s_extpos = vec_size(list);
    vec_add(list, fn);
}

// Several targets of one pointer: all of them flagged; their functions all
// reentrant when any one is.
void pointersWithSeveralTargets(vec_t *points)
{
    for (uint32_t i = 0; i < vec_size(points); i++) {
        auto *p = at<sym_point_t>(points, i);
        // A pointer with a single target is left to pointersAndTargets, which ties pointer and
        // target together directly.
        if (!p->p_targets || ptrset_size(p->p_targets) < 2)
            continue;
        vec_t *targets = targetsOf(p);
        bool someReentrant = false, someNot = false;
        for (uint32_t k = 0; k < vec_size(targets); k++) {
            sym_symbol_t *t = at<sym_point_t>(targets, k)->p_sym;
            if (!t)
                continue;
            // Data objects among the targets get this flag as well; the reentrancy vote that
            // follows counts functions alone.
            t->s_flags2 |= S2_ADDRTAKEN;
            if (isFunctionType(t))
                (isReentrant(t) ? someReentrant : someNot) = true;
        }
        // Nothing has to change when the functions already agree. With one reentrant and two not,
        // all three end up reentrant, so one indirect call fits whichever it reaches.
        if (someReentrant && someNot)
            for (uint32_t k = 0; k < vec_size(targets); k++) {
                sym_symbol_t *t = at<sym_point_t>(targets, k)->p_sym;
                if (t && isFunctionType(t))
                    symMarkReentrant(t);
            }
        vec_free(targets);
    }
}

// The arcs go but the nodes stay, because each record keeps its c_node from one analysis to the
// next. The flags left on those nodes are cleared by hand, otherwise old cycles would still count
// and cyclicFunctions would skip them as already handled.
void emptyGraph()
{
    if (!graph)
        graph = dag_new(callNameOrder);
    dag_clear(graph);
    argCallPairsClear();
    vec_t *nodes = dag_nodes(graph);
    for (uint32_t i = 0; i < vec_size(nodes); i++)
        at<dag_node_t>(nodes, i)->flags &= ~(DAG_ON_CYCLE | CALLS_NODE_REPORTED);
}

// The calls given on the command line, made again in every new graph:
// assembly code's calls would be lost at the first analysis otherwise.
void commandLineArcs()
{
    for (const cg_callarc_t *arc : callsCommandLineArcs()) {
        sym_symbol_t *caller = symLookup(arc->caller);
        sym_symbol_t *callee = symLookup(arc->callee);
        // The callee is taken at the caller's level, so a caller copied for an interrupt leads to
        // that level's copy. A caller without a record or a name that is not declared makes no
        // arc.
        if (caller && caller->s_calls && callee)
            callsAddArc(caller, symLevelCopy(callee, ownLevel(caller)), false, false);
    }
}

// The nodes the argument-call scan acts on (calls, and initialisations
// from a call), in walk order, gathered by the arc walk of each function:
// the scan later in the same analysis visits them instead of walking the
// trees again. Nothing changes the trees in between; the sets are dropped
// when the analysis ends.
struct call_sites_t {
    // Keyed by body record, so a function and its level copies each have their own list.
    std::unordered_map<const optim_func_t *, std::vector<trees_node_t *>> byFunc; // looked up, never iterated
    // True only while callGraphAnalyse runs the argument-call walk; at other times callsVisitSites
    // refuses the lists, which may point at nodes since replaced.
    bool valid = false;
};
call_sites_t callSites;

struct arc_walk_t {
    sym_symbol_t *fn;
    std::vector<trees_node_t *> *sites;
};

trees_node_t *arcWalkVisit(void *ctx, trees_node_t *tp, bool conditional, bool tagged, bool valueUsed)
{
    auto *w = static_cast<arc_walk_t *>(ctx);
    // The arc is made first and the node kept is the one that comes back, so the list holds what
    // stays in the tree.
    tp = callsVisitCall(w->fn, tp, conditional, tagged, valueUsed);
    if (tp->t_op == CALL || (tp->t_op == INIT && tp->t_left && tp->t_right && tp->t_right->t_op == CALL))
        w->sites->push_back(tp);
    return tp;
}

// The arcs of one function's trees, at its own level.
void functionArcs(sym_symbol_t *fn)
{
    optim_func_t *fp = fn->s_func;
    sym_symbol_t *savedFunc = cg_curfunc;
    // callsVisitCall resolves callees through the global level and the passes look at the current
    // function, so both are set here and put back at the end.
    const uint32_t savedLevel = intlevel;
    cg_curfunc = fn;
    intlevel = ownLevel(fn);
    // The entry is made even when no call is found. An empty list tells callsVisitSites that there
    // is nothing to do, while a missing one would make it report failure.
    std::vector<trees_node_t *> &sites = callSites.byFunc[fp];
    sites.clear();
    arc_walk_t w{fn, &sites};
    for (uint32_t i = 0; fp->f_trees && i < vec_size(fp->f_trees); i++) {
        auto *t = at<trees_node_t>(fp->f_trees, i);
        // The visit acts on calls and assembly alone: a tree without them is not walked.
        if (!nodeFindIf(t, [](const trees_node_t *n) { return n->t_op == CALL || n->t_op == ASMNODE; }))
            continue;
        trees_node_t *r = nodeWalk(266, &w, t, arcWalkVisit, false, false, false);
        // A walk may hand back a new root; without storing it the function would keep the old
        // tree.
        if (r != t)
            vec_setAt(fp->f_trees, r, i);
    }
    intlevel = savedLevel;
    cg_curfunc = savedFunc;
}

// A function called from several levels, and what it calls directly.
void reentrantAcrossLevels(sym_symbol_t *fn)
{
    if (std::popcount(static_cast<uint32_t>(fn->s_levels)) < 2)
        return;
    symMarkReentrant(fn);
    vec_t *arcs = fn->s_calls->c_node->arcs;
    for (uint32_t i = 0; i < vec_size(arcs); i++) {
        auto *a = at<dag_arc_t>(arcs, i);
        auto *rec = static_cast<optim_calls_t *>(a->target->data);
        // Function pointers called from here are passed over; pointersAndTargets deals with those.
        if (a->kind == ARC_CALL && rec && (rec->c_flags & C_FUNCTION))
            symMarkReentrant(rec->c_sym);
    }
}

// Stamping with the search number means the array need not be cleared between searches, which
// matters as each function starts at least one.
std::vector<uint32_t> searchStamps; // by node serial: the search that saw it
uint32_t searchEpoch;

// True the first time the current search meets the node.
bool firstVisit(const dag_node_t *n)
{
    // Grows by half as much again to avoid a resize per node: serial 100 makes room for 151
    // entries. New entries are 0, a number fillSet never uses for a search.
    if (n->serial >= searchStamps.size())
        searchStamps.resize(n->serial + 1 + n->serial / 2, 0);
    if (searchStamps[n->serial] == searchEpoch)
        return false;
    searchStamps[n->serial] = searchEpoch;
    return true;
}

// The level copies of everything reachable from a node over call arcs. A
// plain search: the set needs no order of the nodes, and this runs for
// every function in every analysis.
void fillSet(ptrset_t *set, dag_node_t *from, uint32_t level)
{
    // When the counter wraps to 0, old stamps could match new searches, so the array is wiped once
    // and counting restarts at 1.
    if (++searchEpoch == 0) {
        std::fill(searchStamps.begin(), searchStamps.end(), 0);
        searchEpoch = 1;
    }
    std::vector<dag_node_t *> todo{from};
    // The start node is stamped before the loop, so a cycle leading back to it does not queue it
    // again. It is still added to the set, which means a function's reach contains the function
    // itself.
    firstVisit(from);
    while (!todo.empty()) {
        dag_node_t *n = todo.back();
        todo.pop_back();
        // A node without a record adds nothing, but its arcs are followed all the same.
        if (auto *rec = static_cast<optim_calls_t *>(n->data))
            ptrset_add(set, symLevelCopy(rec->c_sym, level));
        for (uint32_t i = 0; i < vec_size(n->arcs); i++) {
            auto *a = at<dag_arc_t>(n->arcs, i);
            if ((a->kind & ARC_CALL) && firstVisit(a->target))
                todo.push_back(a->target);
        }
    }
}

// c_reach holds what call arcs reach from fn; c_overlap is the union of what each ARC_ARGCALL
// successor reaches, the successor included. Both are rebuilt from nothing, and c_reachlist is
// dropped so that no list from the previous analysis survives.
void reachAndOverlap(sym_symbol_t *fn)
{
    optim_calls_t *rec = fn->s_calls;
    ptrset_clear(rec->c_reach);
    vec_free(rec->c_reachlist);
    rec->c_reachlist = nullptr;
    ptrset_clear(rec->c_overlap);
    fillSet(rec->c_reach, rec->c_node, ownLevel(fn));
    vec_t *argcallees = dag_successors(rec->c_node, ARC_ARGCALL);
    for (uint32_t i = 0; i < vec_size(argcallees); i++)
        fillSet(rec->c_overlap, at<dag_node_t>(argcallees, i), ownLevel(fn));
    vec_free(argcallees);
}

struct isr_t {
    sym_symbol_t *fn;
    uint32_t level;
};

// Leaves out the external entries of a level and routines without a body. The level is stored as a
// mask, ready for symLevelCopy.
std::vector<isr_t> interruptFunctions()
{
    std::vector<isr_t> out;
    for (uint32_t level = 1; level <= mach_int_numLevels(); level++) {
        vec_t *fns = int_levelFunctions(level);
        for (uint32_t i = 0; i < vec_size(fns); i++) {
            auto *f = at<sym_symbol_t>(fns, i);
            if (int_isISR(f) && !(f->s_flags & S_DECLONLY))
                out.push_back({f, 1u << level});
        }
    }
    return out;
}

// The cyclic functions a walk reached: recursive when permitted, else 1089.
void cyclicFunctions(vec_t *order, uint32_t level)
{
    for (uint32_t i = 0; i < vec_size(order); i++) {
        dag_node_t *n = at<dag_node_t>(order, i);
        auto *rec = static_cast<optim_calls_t *>(n->data);
        // A node is dealt with once per analysis even if main and an interrupt both reach it, so
        // the error is not repeated.
        if (!rec || !(n->flags & DAG_ON_CYCLE) || (n->flags & CALLS_NODE_REPORTED))
            continue;
        n->flags |= CALLS_NODE_REPORTED;
        sym_symbol_t *fn = symLevelCopy(rec->c_sym, level);
        // Recursion is accepted under a reentrant model, or for one function whose type carries
        // the reentrant qualifier. Otherwise the flag that records recursion is raised along with
        // the error.
        if (reentrancyAllowed() || (typeQuals(fn->s_type) & Q_REENTRANT)) {
            markRecursivePermitted(fn);
        } else {
            symAlert(1089, fn, symName(fn));
            recursionSeen = true;
        }
    }
}

// Cycles reachable from main and from the interrupt functions; the cyclic
// functions reached from main recursive, or error 1089. Without reentrancy
// an interrupt's compiled frames cannot hold recursion either: its cycles
// are errors too.
void recursionFromMain(const std::vector<isr_t> &isrs, ptrset_t *reached)
{
    sym_symbol_t *mainfn = symLookup("_main");
    dag_node_t *mainNode = mainfn && mainfn->s_calls ? mainfn->s_calls->c_node : nullptr;
    // The order is kept for cyclicFunctions below. Without a main or its record the vector is
    // empty and the same code runs over nothing.
    vec_t *order = mainNode ? dag_walk(mainNode, 1, ARC_CALL) : vec_new();
    for (uint32_t i = 0; i < vec_size(order); i++)
        if (auto *rec = static_cast<optim_calls_t *>(at<dag_node_t>(order, i)->data))
            ptrset_add(reached, rec->c_sym);
    // dag_findCycles sets DAG_ON_CYCLE on the nodes, so it has to run from main and from every
    // interrupt before cyclicFunctions reads the flag.
    if (mainNode)
        dag_findCycles(mainNode, ARC_CALL, nullptr);
    for (const isr_t &r : isrs) {
        if (!r.fn->s_calls) {
            alert(4);
            continue;
        }
        dag_findCycles(r.fn->s_calls->c_node, ARC_CALL, nullptr);
    }
    cyclicFunctions(order, 1);
    vec_free(order);
    // Under a reentrant model interrupt cycles are no error; reentrantAcrossRoots marks them
    // recursive from the same flags.
    if (reentrancyAllowed())
        return;
    for (const isr_t &r : isrs) {
        if (!r.fn->s_calls)
            continue;
        vec_t *walk = dag_walk(r.fn->s_calls->c_node, 1, ARC_CALL);
        cyclicFunctions(walk, r.level);
        vec_free(walk);
    }
}

// What several roots reach is reentrant; what lies on a cycle recursive.
void reentrantAcrossRoots(const std::vector<isr_t> &isrs, ptrset_t *reached)
{
    for (const isr_t &r : isrs) {
        if (!r.fn->s_calls)
            continue;
        vec_t *order = dag_walk(r.fn->s_calls->c_node, 1, ARC_CALL);
        for (uint32_t i = 0; i < vec_size(order); i++) {
            dag_node_t *n = at<dag_node_t>(order, i);
            auto *rec = static_cast<optim_calls_t *>(n->data);
            if (!rec)
                continue;
            // Where the level has its own copy of the function, that copy is a different symbol
            // and is not found in the set, so it is not taken for shared.
            sym_symbol_t *fn = symLevelCopy(rec->c_sym, r.level);
            // Recursion is tested first, since a function on a cycle needs the stronger mark
            // whether or not another root reaches it.
            if (n->flags & DAG_ON_CYCLE)
                symMarkRecursive(fn);
            else if (ptrset_contains(reached, fn))
                symMarkReentrant(fn);
            ptrset_add(reached, fn);
        }
        vec_free(order);
    }
}

// A pointer and each function it may call share reentrancy and recursion.
void pointersAndTargets(vec_t *points)
{
    for (uint32_t i = 0; i < vec_size(points); i++) {
        auto *p = at<sym_point_t>(points, i);
        sym_symbol_t *pv = p->p_sym;
        vec_t *targets = targetsOf(p);
        for (uint32_t k = 0; k < vec_size(targets); k++) {
            sym_symbol_t *t = at<sym_point_t>(targets, k)->p_sym;
            if (!t || !isFunctionType(t))
                continue;
            if (isRecursive(pv) || isRecursive(t)) {
                pv->s_flags2 |= S2_RECURSIVE | S2_REENTRANT;
                markRecursivePermitted(t);
            } else if (isReentrant(pv) || isReentrant(t)) {
                pv->s_flags2 |= S2_REENTRANT;
                symMarkReentrant(t);
            }
            // Parameters are linked only when both lists have the same length; a mismatched pair
            // is left without arcs rather than joined at wrong positions.
            if (pv->s_paramlist && t->s_paramlist && vec_size(pv->s_paramlist) == vec_size(t->s_paramlist))
                linkParams(t, pv->s_paramlist);
        }
        vec_free(targets);
    }
}

} // namespace

sym_symbol_t *callArcCallee(const dag_arc_t *arc, uint32_t level)
{
    // Argument-call arcs record that calls overlap, not that one is made, so they have no callee.
    // Null is also the answer for a target without a record.
    if (arc->kind == ARC_ARGCALL || !arc->target || !arc->target->data)
        return nullptr;
    return symLevelCopy(static_cast<optim_calls_t *>(arc->target->data)->c_sym, level);
}

uint32_t callArcLevels(const dag_arc_t *arc, uint32_t levels, uint32_t base)
{
    constexpr uint32_t STUB_LEVELS = 2;
    if (!arc || !(arc->flags & ARC_INDIRECT))
        return levels;
    // An indirect call needs at least two levels above base: with base 3 and levels 4 the result
    // is 5, and with levels 7 it stays 7. Near the top of the range the sum is held at the maximum
    // instead of wrapping.
    const uint32_t stub = base > UINT32_MAX - STUB_LEVELS ? UINT32_MAX : base + STUB_LEVELS;
    return std::max(levels, stub);
}

// Returns false when the callee has no call record, as none is made for it here, or when the graph
// takes no arc. The caller's record is made if missing.
bool callsAddArc(sym_symbol_t *caller, sym_symbol_t *callee, bool nested, bool indirect)
{
    if (!callee || !callee->s_calls)
        return false;
    if (nested || (typeQuals(callee->s_type) & Q_MINZOR)) {
        // C_NESTED outlives the call: reBuildParamAreas reads it to decide whether the parameter
        // area must also have room for a return value.
        callee->s_calls->c_flags |= C_NESTED;
        callee->s_flags |= S_CALLINEXPR;
    }
    if (isFunctionType(callee) && !callee->s_func)
        noteCalledOnly(callee);
    // Counted before the arc is tried, so a further call between the same two functions counts as
    // a use even if the graph adds no second arc.
    callee->s_uses++;
    optim_calls_t *from = callsNew(caller);
    if (!dag_addArc(from->c_node, callee->s_calls->c_node, 0, ARC_CALL, indirect ? ARC_INDIRECT : 0))
        return false;
    // When the caller is a function pointer, the parameters known for calls through it feed those
    // of the callee, so pointer targets flow across the indirect call.
    if (from->c_flags & C_FUNCPTR)
        linkParams(callee, symIndirectParams(caller));
    return true;
}

// The callee of an in-line "fncall caller,callee" directive, or none.
sym_symbol_t *fncallCallee(const trees_node_t *tp)
{
    const char *p = tp->t_text;
    while (p && (*p == ' ' || *p == '\t'))
        p++;
    // The keyword must be followed by a blank, so a longer word beginning with the same letters
    // does not match. A node without text ends here too.
    if (!p || strncmp(p, "fncall", 6) != 0 || (p[6] != ' ' && p[6] != '\t'))
        return nullptr;
    const char *comma = strchr(p, ',');
    if (!comma)
        return nullptr;
    const char *end = comma + 1;
    // The name is what follows the comma directly, up to the first character that is no letter,
    // digit or underscore: "fncall _a,_b ;x" gives _b. The caller named there is not read. The
    // cast keeps isalnum defined for negative characters.
    while (isalnum(static_cast<unsigned char>(*end)) || *end == '_')
        end++;
    sym_symbol_t *fn = symLookup(std::string(comma + 1, end).c_str());
    return fn && isFunctionType(fn) ? fn : nullptr;
}

// ctx is the calling function's symbol, and intlevel must hold its level because callees are
// resolved through it. The node is changed in place and the same node is returned.
trees_node_t *callsVisitCall(void *ctx, trees_node_t *tp, bool, bool, bool nested)
{
    // Assembly that declares its call is a call like any other.
    if (tp->t_op == ASMNODE) {
        if (sym_symbol_t *fn = fncallCallee(tp))
            callsAddArc(static_cast<sym_symbol_t *>(ctx), symLevelCopy(fn, intlevel), false, false);
        return tp;
    }
    if (tp->t_op != CALL)
        return tp;
    auto *caller = static_cast<sym_symbol_t *>(ctx);
    DB_ASSERT(tp->t_callsym);
    DB_ASSERT((tp->t_right && tp->t_right->t_op == CALLARGS) || nodeInlineBuiltinCall(tp));
    // A call marked NODE_AREAREAD counts as nested even when the walk says its value is unused.
    // The flag below is set or cleared on every visit, so a call whose value is no longer used
    // loses it.
    nested = nested || (tp->t_flag & NODE_AREAREAD);
    if (nested)
        tp->t_flag |= NODE_VALUEUSED;
    else
        tp->t_flag &= ~NODE_VALUEUSED;
    trees_node_t *callee = tp->t_left;
    if (callee && callee->t_op == STAR) {
        const trees_node_t *ptr = callee->t_left;
        // A call through a pointer gets one arc per known target, each marked indirect. With no
        // known targets it gets none.
        vec_t *targets = targetsOf(ptr ? ptr->t_point : nullptr);
        for (uint32_t i = 0; i < vec_size(targets); i++)
            if (sym_symbol_t *t = at<sym_point_t>(targets, i)->p_sym)
                callsAddArc(caller, symLevelCopy(t, intlevel), nested, true);
        vec_free(targets);
    } else {
        // A callee given by name wins, as that name may have been switched to a level copy;
        // t_callsym serves when the callee is no plain name.
        sym_symbol_t *fn = callee && callee->t_op == ID && callee->t_sym ? callee->t_sym : tp->t_callsym;
        if (fn)
            callsAddArc(caller, symLevelCopy(fn, intlevel), nested, false);
    }
    return tp;
}

// False means there is no list to use and the caller must walk the trees itself. What visit
// returns is not stored, so it has to change nodes in place.
bool callsVisitSites(optim_func_t *fp, trees_walk_fn visit)
{
    if (!callSites.valid)
        return false;
    const auto it = callSites.byFunc.find(fp);
    if (it == callSites.byFunc.end())
        return false;
    sym_symbol_t *saved = cg_curfunc;
    cg_curfunc = fp->f_funcsym;
    for (trees_node_t *tp : it->second)
        visit(fp->f_funcsym, tp, false, false, true);
    cg_curfunc = saved;
    return true;
}

void callGraphAnalyse()
{
    const bool reent = reentrancyAllowed();
    DB_ASSERT(data_stack_model & (STACK_COMPILED | STACK_HYBRID | STACK_REENTRANT | STACK_AUTOHYBRID));
    DB_ASSERT(!reent || typeQualBit('R'));
    // Reentrancy is settled among the targets of each pointer before the arcs are rebuilt; the
    // later steps then start from that state.
    vec_t *points = functionPointerPoints();
    pointersWithSeveralTargets(points);
    emptyGraph();
    commandLineArcs();
    callSites.byFunc.clear();

    vec_t *funcs = lex_state.funclist;
    for (uint32_t i = 0; funcs && i < vec_size(funcs); i++) {
        sym_symbol_t *f = at<sym_symbol_t>(funcs, i);
        f = symLevelCopy(f, ownLevel(f));
        callsNew(f);
        if (f->s_func)
            functionArcs(f);
        // Comes after functionArcs because it marks the direct callees through the arcs just made.
        if (reent)
            reentrantAcrossLevels(f);
    }

    callGraphWalkAll(reallocVisit);
    callArcsComplete = true;
    // The site lists are open for this one walk and closed straight after it, before anything can
    // change the trees they point into.
    callSites.valid = true;
    callGraphWalkAll(funcScanCallArgs);
    callSites.valid = false;
    callSites.byFunc.clear();

    // Reach and overlap come after both walks, since they follow whatever arcs stand in the graph
    // at that moment.
    for (uint32_t i = 0; funcs && i < vec_size(funcs); i++) {
        sym_symbol_t *f = at<sym_symbol_t>(funcs, i);
        if (f->s_func && f->s_calls)
            reachAndOverlap(f);
    }

    const std::vector<isr_t> isrs = interruptFunctions();
    // The one set is filled from main by recursionFromMain and read and extended by
    // reentrantAcrossRoots, so the two must run in this order.
    ptrset_t *reached = ptrset_new(nullptr);
    recursionFromMain(isrs, reached);
    if (reent)
        reentrantAcrossRoots(isrs, reached);
    ptrset_free(reached);
    pointersAndTargets(points);
    vec_free(points);
}

namespace {

struct site_visit_t {
    const sym_symbol_t *callee;
    // Held by reference, so the record must not outlive the callsEachSite call that made it.
    const std::function<void(trees_node_t *, const sym_symbol_t *)> &visit;
    const sym_symbol_t *caller;
};

trees_node_t *siteVisit(void *ctx, trees_node_t *tp, bool, bool, bool)
{
    auto *c = static_cast<site_visit_t *>(ctx);
    if (tp->t_op != CALL)
        return tp;
    const trees_node_t *l = tp->t_left;
    const sym_symbol_t *fn = l && l->t_op == ID && l->t_sym ? l->t_sym : tp->t_callsym;
    // A call to any level copy counts as a call to the named function, so the result does not
    // depend on whether the callee has been duplicated.
    if (fn == c->callee || (fn && c->callee->s_levelcopies && vec_contains(c->callee->s_levelcopies, fn)))
        c->visit(tp, c->caller);
    return tp;
}

} // namespace

// The level is a mask compared with the caller's own level, so 4 selects callers running at
// interrupt level 2. Unreachable callers are skipped, and an unknown name visits nothing.
void callsEachSite(const char *name, uint32_t level,
                   const std::function<void(trees_node_t *, const sym_symbol_t *)> &visit)
{
    site_visit_t c{symLookup(name), visit, nullptr};
    vec_t *funcs = lex_state.funclist;
    for (uint32_t i = 0; c.callee && funcs && i < vec_size(funcs); i++) {
        auto *f = at<sym_symbol_t>(funcs, i);
        if (!f->s_func || (f->s_flags2 & S2_UNREACHABLE) || ownLevel(f) != level)
            continue;
        optim_func_t *fp = f->s_func;
        c.caller = f;
        for (uint32_t k = 0; fp->f_trees && k < vec_size(fp->f_trees); k++)
            nodeWalk(266, &c, at<trees_node_t>(fp->f_trees, k), siteVisit, false, false, false);
    }
}

uint32_t callsSiteCount(const char *name, uint32_t level)
{
    uint32_t count = 0;
    callsEachSite(name, level, [&](trees_node_t *, const sym_symbol_t *) { count++; });
    return count;
}

// Reads the graph, not the trees, so it counts indirect and assembly-declared calls too and is as
// current as the last analysis. The masks are combined: callers on the main line and at level 2
// give 1 | 4 = 5.
uint32_t callsCallerLevels(const char *name)
{
    sym_symbol_t *callee = symLookup(name);
    if (!callee)
        return 0;
    const auto isCallee = [&](const sym_symbol_t *s) {
        return s == callee || (callee->s_levelcopies && vec_contains(callee->s_levelcopies, s));
    };
    uint32_t levels = 0;
    vec_t *funcs = lex_state.funclist;
    for (uint32_t i = 0; funcs && i < vec_size(funcs); i++) {
        auto *f = at<sym_symbol_t>(funcs, i);
        if (!f->s_func || !f->s_calls || !f->s_calls->c_node || (f->s_flags2 & S2_UNREACHABLE))
            continue;
        vec_t *arcs = f->s_calls->c_node->arcs;
        for (uint32_t k = 0; k < vec_size(arcs); k++) {
            auto *a = at<dag_arc_t>(arcs, k);
            auto *rec = a->kind == ARC_CALL ? static_cast<optim_calls_t *>(a->target->data) : nullptr;
            if (rec && isCallee(rec->c_sym))
                levels |= ownLevel(f);
        }
    }
    return levels;
}

namespace {

// Parameters and autos of f copied for c at the same positions.
sym_symbol_t *copyLocal(sym_symbol_t *src, sym_symbol_t *copy, const char *suffix, bool isAuto)
{
    sym_symbol_t *d = symAlloc();
    // The level's suffix goes in front of the old name, which keeps the copy apart from the local
    // it came from and from those of other levels.
    d->s_basename = d->s_lexname = d->s_callname = strcache_printf("%s%s", suffix, symName(src));
    d->s_realname = src->s_realname;
    d->s_type = typeCopy(src->s_type);
    d->s_class = src->s_class;
    d->s_level = src->s_level;
    d->s_storage = src->s_storage;
    d->s_parnum = src->s_parnum;
    d->s_flags = src->s_flags & 0x12019b8d98ull;
    d->s_flags2 = src->s_flags2;
    if (isAuto) {
        // Autos drop some marks of the original and take the copy's level mask; parameters keep
        // the marks as they are.
        d->s_flags2 &= ~0x1000003ull;
        d->s_levels = copy->s_levels;
    }
    d->s_reg = src->s_reg;
    d->s_regclass = src->s_regclass;
    d->s_parmreg = src->s_parmreg;
    d->s_space = src->s_space;
    d->s_filename = src->s_filename;
    d->s_line = src->s_line;
    d->s_owner = copy;
    // A local that only the body's assembly names (the scratch bytes of a
    // run-time routine) is named there for the copy too: the copy's
    // assembly is written with the copy's names.
    if (asmRefNames && src->s_basename) {
        const auto *ref = static_cast<const cg_asmref_t *>(hash_lookup(asmRefNames, src->s_basename));
        // The existing entry test lets a name be entered once. The cached string serves both as
        // name and as key.
        if (ref && !hash_haskey(asmRefNames, d->s_basename)) {
            auto *r = static_cast<cg_asmref_t *>(alloc_zeroed(sizeof(cg_asmref_t)));
            r->name = d->s_basename;
            r->count = ref->count;
            hash_insert(asmRefNames, r->name, r);
        }
    }
    // The copy starts with the targets its original has; otherwise a copied pointer would seem to
    // point nowhere until new arcs are made.
    if (src->s_point) {
        sym_point_t *p = symPoint(d);
        if (src->s_point->p_targets)
            pointMergeTargets(p, src->s_point->p_targets);
    }
    return d;
}

// Output positions match input positions, which makeCopy needs to map dropped autos. A null list
// gives an empty one.
vec_t *copyLocals(const vec_t *list, sym_symbol_t *copy, const char *suffix, bool isAuto)
{
    vec_t *out = vec_new();
    for (uint32_t i = 0; list && i < vec_size(list); i++)
        vec_add(out, copyLocal(at<sym_symbol_t>(list, i), copy, suffix, isAuto));
    return out;
}

// The body record of the copy: the statements of f, so that its trees
// are rebuilt from them; until then the trees of f.
optim_func_t *copyRecord(sym_symbol_t *f, sym_symbol_t *c, uint32_t mask)
{
    optim_func_t *src = f->s_func;
    optim_func_t *fp = funcRecordNew(c);
    vec_free(fp->f_stmts);
    // The copy gets its own vector in place of the one funcRecordNew made, so changes to one list
    // leave the other alone. The trees below are copied node by node for the same reason.
    fp->f_stmts = vec_copy(src->f_stmts);
    fp->f_levels = src->f_levels;
    fp->f_intlevel = static_cast<uint16_t>(mask);
    fp->f_entrylabel = src->f_entrylabel ? nodeCopyTree(src->f_entrylabel) : nullptr;
    for (uint32_t i = 0; src->f_trees && i < vec_size(src->f_trees); i++)
        vec_add(fp->f_trees, nodeCopyTree(at<trees_node_t>(src->f_trees, i)));
    return fp;
}

// n is a level number and not a mask. f must already have its s_levelcopies vector, and
// reportedDups must exist; dupMultiLevelFuncs sees to both.
sym_symbol_t *makeCopy(sym_symbol_t *f, uint32_t n)
{
    const uint32_t mask = 1u << n;
    const char *suffix = int_levelSuffix(mask);
    sym_symbol_t *c = symAlloc();
    c->s_basename = c->s_lexname = c->s_callname = strcache_printf("%s%s", suffix, symName(f));
    c->s_levels = static_cast<uint16_t>(mask);
    c->s_deflevels = static_cast<uint16_t>(intlevel);
    c->s_type = typeRebuild(f->s_type);
    c->s_class = f->s_class;
    c->s_storage = f->s_storage;
    c->s_level = f->s_level;
    c->s_filename = f->s_filename;
    c->s_line = f->s_line;
    c->s_deffile = f->s_deffile;
    c->s_defline = f->s_defline;
    c->s_psect = f->s_psect;
    c->s_libnum = f->s_libnum;
    c->s_parmin = f->s_parmin;
    vec_setAt(f->s_levelcopies, c, n);
    // The original and all its copies share this one vector, indexed by level number, so a copy
    // made later is visible from each of them.
    c->s_levelcopies = f->s_levelcopies;

    if (!featureScan) {
        if (!ptrset_contains(reportedDups, f)) {
            ptrset_add(reportedDups, f);
            symAlert(1510, f, symName(f));
        }
        md_function_t *mf = mdCheck(md_addFunction(cg_metadata, symName(f)));
        md_function_t *mc = mdCheck(md_addFunction(cg_metadata, symName(c)));
        mdCheckInt(md_setFunctionDuplicate(mc, mf));
    }

    c->s_space = symChooseSpace(c, false);
    c->s_regs = bitset_new();
    c->s_flags2 |= f->s_flags2 & 0x20100ull;
    c->s_parsize = f->s_parsize;
    c->s_flags |= S_LEVELDUP | (f->s_flags & 0x100ull);
    c->s_autosize = f->s_autosize;
    // A copy is the same code: kept out of coverage like the function.
    if (auto *spec = static_cast<sym_spec_t *>(symGetSpecifier(f, CCOV_EXCLUDE)))
        symAddSpecifier(c, spec);

    c->s_paramlist = copyLocals(f->s_paramlist, c, suffix, false);
    c->s_autolist = copyLocals(f->s_autolist, c, suffix, true);
    if (f->s_dropautos) {
        c->s_dropautos = vec_new();
        for (uint32_t i = 0; i < vec_size(f->s_dropautos); i++) {
            // Dropped autos are carried over by position: if f drops its auto at index 2, the copy
            // drops its own at index 2, not the symbol belonging to f.
            const uint32_t idx = vec_indexOf(f->s_autolist, vec_elementAt(f->s_dropautos, i));
            DB_ASSERT(idx != VEC_NOT_FOUND);
            if (idx != VEC_NOT_FOUND)
                vec_add(c->s_dropautos, vec_elementAt(c->s_autolist, idx));
        }
    }

    c->s_func = copyRecord(f, c, mask);
    // The record is made after s_func is set, so the copy is a node of the graph before anything
    // adds arcs to it.
    callsNew(c);
    symMakeFrameSyms(c);
    if (f->s_indirect && f->s_indirect->s_point && f->s_indirect->s_point->p_targets)
        pointMergeTargets(symPoint(symIndirectFunc(c)), f->s_indirect->s_point->p_targets);
    // Pointers initialised with the address of f may now have to reach the copy as well, so each
    // gets an arc to the copy's address.
    if (vec_t *ptrs = funcPtrInits ? static_cast<vec_t *>(hash_lookup(funcPtrInits, symName(f))) : nullptr)
        for (uint32_t i = 0; i < vec_size(ptrs); i++)
            pointArc(symPoint(at<sym_symbol_t>(ptrs, i)), 1, symAddrPoint(c), 0);
    return c;
}

// A reentrant function can be shared between levels and needs no copy. One that assembly names is
// not copied either, because that assembly would go on using the old name.
bool duplicable(const sym_symbol_t *f)
{
    if (!f->s_func || isReentrant(f) || (f->s_flags2 & S2_INLINE) || (f->s_flags & S_DECLONLY))
        return false;
    if (std::popcount(static_cast<uint32_t>(f->s_levels)) < 2)
        return false;
    if (f->s_levelcopies && !vec_contains(f->s_levelcopies, f))
        return false;
    return !(asmRefNames && f->s_basename && hash_haskey(asmRefNames, f->s_basename));
}

} // namespace

// Adds the copies to funcs, so the list may be longer on return. True means that a copy was made
// in this call, not that copies exist.
bool dupMultiLevelFuncs(vec_t *funcs)
{
    // The masks are cleared everywhere before they are gathered again, so a level that no longer
    // reaches a function does not linger.
    callGraphWalkAll(levelClear);
    callGraphWalkAll(levelAdd);
    if (!reportedDups)
        reportedDups = ptrset_new(nullptr);
    bool any = false;
    for (uint32_t i = 0; funcs && i < vec_size(funcs); i++) {
        sym_symbol_t *f = at<sym_symbol_t>(funcs, i);
        if (!duplicable(f))
            continue;
        duplicatesAllowed = true;
        const uint32_t mask = f->s_levels;
        // Isolates the lowest set bit: for mask 20, binary 10100, the result is 4. The original
        // keeps that level, and the loop below starts at 3 and makes a copy for level 4.
        const uint32_t lowest = mask & (~mask + 1);
        f->s_func->f_intlevel = static_cast<uint16_t>(lowest);
        // The full mask is saved, as s_levels is about to be narrowed to the one level the
        // original keeps.
        f->s_prevlevels = static_cast<uint16_t>(mask);
        f->s_levels = static_cast<uint16_t>(lowest);
        f->s_deflevels = static_cast<uint16_t>(intlevel);
        const uint32_t declared = f->s_func->f_levels;
        for (uint32_t n = static_cast<uint32_t>(std::countr_zero(lowest)) + 1; n < 16; n++) {
            if (!(mask & (1u << n)))
                continue;
            // Levels that were declared for the function, two or more of them, get no copy: with
            // declared mask 6, level 2 is skipped but level 3 is not.
            if (std::popcount(declared) >= 2 && (declared & (1u << n)))
                continue;
            if (!f->s_levelcopies) {
                f->s_levelcopies = vec_new();
                vec_setAt(f->s_levelcopies, f, static_cast<uint32_t>(std::countr_zero(lowest)));
            }
            // A copy from an earlier run is kept, which makes the function fit to run before every
            // rebuild.
            if (n < vec_size(f->s_levelcopies) && vec_elementAt(f->s_levelcopies, n))
                continue;
            sym_symbol_t *c = makeCopy(f, n);
            any = true;
            // The outer loop goes on to reach the new copy, but duplicable turns it away because
            // it has one level.
            vec_add(funcs, c);
            if (lex_state.funclist && funcs != lex_state.funclist && !vec_contains(lex_state.funclist, c))
                vec_add(lex_state.funclist, c);
        }
    }
    return any;
}

void reBuildParamAreas(vec_t *funcs)
{
    for (uint32_t i = 0; funcs && i < vec_size(funcs); i++) {
        sym_symbol_t *f = at<sym_symbol_t>(funcs, i);
        // Each function starts with the full set of usable registers, so what one allocation takes
        // does not limit the next.
        if (mach_usableRegs)
            bitset_assign(&cg_freeRegs, mach_usableRegs);
        f->s_arggap = 0;
        f->s_argsize = paramAlloc(f);
        f->s_parsize = f->s_argsize;
        const bool nested = f->s_calls && (f->s_calls->c_flags & C_NESTED);
        const sym_type_t *ft = typeUnqual(f->s_type);
        const uint32_t retSize = ft && ft->t_sub ? typeSize(ft->t_sub) : 0;
        if (nested && retSize && retNeedsArea(ft->t_sub, f)) {
            if (isReentrant(f)) {
                // A negative s_parmin means not yet set. It takes the plain argument size the
                // first time and keeps it, so later rebuilds measure the gap from the same base.
                if (f->s_parmin < 0) {
                    f->s_parmin = static_cast<int32_t>(f->s_argsize);
                    TRACEF("reBuild(%s)PGC(%u): s_parmin = %d", symName(f), pointGraphCompleted, f->s_parmin);
                }
                if (static_cast<uint32_t>(f->s_parmin) < retSize) {
                    // The return value needs more room than the arguments: with s_parmin 2 and a
                    // 4-byte result the gap is 2 and s_argsize becomes 4. paramAlloc runs again
                    // with the gap set, and its result is not taken because the size is already
                    // fixed.
                    f->s_arggap = retSize - static_cast<uint32_t>(f->s_parmin);
                    f->s_argsize = retSize;
                    paramAlloc(f);
                    TRACEF("reBuild(%s)PGC(%u): s_parmin = %d, s_parsize = %d", symName(f), pointGraphCompleted,
                           f->s_parmin, f->s_parsize);
                }
            }
            // Arguments and return value share the area, so the larger size counts: 2 bytes of
            // arguments and a 4-byte result give 4, of which 2 are extra.
            f->s_parsize = std::max(f->s_parsize, retSize);
            if (sym_symbol_t *arg = symArgBase(f)) {
                const sym_type_t *at = typeUnqual(arg->s_type);
                if (at && at->t_item == T_PTR) {
                    // When the argument base is a pointer, the area must also hold what pointSize
                    // gives for it.
                    f->s_parsize = std::max(f->s_parsize, pointSize(symPoint(arg)));
                    f->s_argextra = f->s_parsize - f->s_argsize;
                    continue;
                }
            }
        }
        f->s_argextra = nested ? f->s_parsize - f->s_argsize : 0;
    }
}

void reBuild(vec_t *funcs, bool quick)
{
    // Copies wait until the pointer graph is complete. They are made before the loops below so
    // that their trees are rebuilt along with all the others.
    if (pointGraphCompleted)
        dupMultiLevelFuncs(funcs);
    alert_state_op(0, ALERT_OP_PUSH);
    // The whole rebuild runs silently, since it repeats work on the same statements; the matching
    // pop at the end restores the alerts.
    alert_state_op(0, ALERT_OP_OFF_ALL);
    reBuildParamAreas(funcs);
    callGraphAnalyse();
    const uint32_t savedLevel = intlevel;
    for (uint32_t i = 0; funcs && i < vec_size(funcs); i++) {
        sym_symbol_t *f = at<sym_symbol_t>(funcs, i);
        if (!f->s_func)
            continue;
        intlevel = ownLevel(f);
        // Dropped autos leave the list before the trees are rebuilt, and the drop list is emptied
        // so that they are not looked for again.
        for (uint32_t k = 0; f->s_dropautos && k < vec_size(f->s_dropautos); k++)
            vec_remove(f->s_autolist, vec_elementAt(f->s_dropautos, k));
        if (f->s_dropautos)
            vec_clear(f->s_dropautos);
        f->s_tempcount = 0;
        funcRebuildTrees(f);
        funcPassReturns(f, quick);
        funcPassExpand(f);
    }
    intlevel = savedLevel;
    // The trees have just been replaced, so the arcs and level marks are worked out again.
    // Hoisting is a second loop because it needs this graph complete for all functions, not just
    // those done so far.
    callGraphAnalyse();
    for (uint32_t i = 0; funcs && i < vec_size(funcs); i++) {
        sym_symbol_t *f = at<sym_symbol_t>(funcs, i);
        if (!f->s_func)
            continue;
        intlevel = ownLevel(f);
        funcHoistCallArgs(f);
        if (!quick)
            funcAssignWalk(f);
    }
    intlevel = savedLevel;
    countLocalRefs(funcs);
    // Adds to the use counts, so it follows the count over the finished trees.
    countAsmRefs();
    alert_state_op(0, ALERT_OP_POP);
}

// Each run adds the counts again, so it should run once per fresh count. A name without a symbol
// is passed over.
void countAsmRefs()
{
    if (!asmRefNames)
        return;
    vec_t *keys = hash_keys(asmRefNames);
    for (uint32_t i = 0; i < vec_size(keys); i++) {
        auto *ref = static_cast<cg_asmref_t *>(hash_lookup(asmRefNames, vec_elementAt(keys, i)));
        if (sym_symbol_t *s = ref ? symLookup(ref->name) : nullptr)
            s->s_uses += ref->count;
    }
    vec_free(keys);
}

namespace {

// sym is the object or member that carries the mark, and type the part of its type being looked
// at. Pointers and arrays step down the type with the same symbol; structs switch to their
// members.
void markWalk(sym_symbol_t *sym, sym_type_t *type, std::set<const sym_type_t *> &seen)
{
    if (!sym || !mach_reentrantOK(sym))
        return;
    if ((typeQuals(sym->s_type) & Q_MINZOR) || (sym->s_owner && (typeQuals(sym->s_owner->s_type) & Q_MINZOR)))
        anyMinzor = true;
    sym_type_t *t = typeUnqual(type);
    // Each unqualified type is taken once, which ends the walk for a struct that holds a pointer
    // to its own type.
    if (!t || !seen.insert(t).second)
        return;
    switch (t->t_item) {
    case T_FTN:
        if ((typeQuals(type) & Q_INLINE) || (sym->s_flags2 & S2_INLINE))
            return;
        // Besides its other uses, this flag turns automatic constant caching off in
        // cacheconst_enabled.
        anyReent = true;
        if (isFunctionType(sym))
            symMarkReentrant(sym);
        else
            sym->s_flags2 |= S2_REENTRANT;
        // A return value of a plain type reaches no function.
        if (const sym_type_t *r = typeUnqual(t->t_sub); r && (r->t_item == T_PTR || r->t_item == T_STRUCT))
            markWalk(symIndirectFunc(sym), t->t_sub, seen);
        return;
    case T_PTR:
    case T_ARRAY:
        markWalk(sym, t->t_sub, seen);
        return;
    case T_STRUCT:
        for (uint32_t i = 0; i < typeMembCount(t); i++)
            if (sym_symbol_t *m = typeMembAt(t, i))
                markWalk(m, m->s_type, seen);
        return;
    default:
        return;
    }
}

} // namespace

void markReentrant(sym_symbol_t *sym, sym_type_t *type)
{
    // Visited types are per walk: another declaration of one type is
    // walked again.
    std::set<const sym_type_t *> seen;
    markWalk(sym, type, seen);
}

void markReentrant(sym_symbol_t *sym)
{
    if (!sym)
        return;
    // An object declared reentrant lives on the stack itself.
    if (!isFunctionType(sym) && mach_reentrantOK(sym))
        sym->s_flags2 |= S2_REENTRANT;
    markReentrant(sym, sym->s_type);
}

// Remembers by name which pointers start with this function's address, for makeCopy to link them
// to a later copy. A pointer is listed once per function.
void addFuncPtrInit(sym_symbol_t *fn, sym_symbol_t *ptr)
{
    DB_ASSERT(fn && isFunctionType(fn));
    DB_ASSERT(ptr && ptr->s_type && pointIsFuncPtr(symPoint(ptr)));
    if (!fn || !ptr)
        return;
    if (!funcPtrInits)
        funcPtrInits = hash_new(13, hash_strhash, hash_strcmp);
    auto *ptrs = static_cast<vec_t *>(hash_lookup(funcPtrInits, symName(fn)));
    if (!ptrs) {
        ptrs = vec_new();
        hash_insert(funcPtrInits, symName(fn), ptrs);
    }
    if (!vec_contains(ptrs, ptr))
        vec_add(ptrs, ptr);
}

uint32_t funcDeclaredLevels(sym_symbol_t *fn, uint32_t mask)
{
    const uint32_t declared = fn && fn->s_func ? fn->s_func->f_levels : 1;
    // The low eight bits are cut down to the declared levels and the higher ones pass untouched:
    // mask 0x105 with declared 1 gives 0x101. A function without a body counts as declared for the
    // main line alone.
    return (mask & ~0xffu) | (mask & declared & 0xffu);
}

// Gives the same mask as funcDeclaredLevels and not a yes or no.
uint32_t funcHasLibnum(sym_symbol_t *fn, uint32_t mask)
{
    return funcDeclaredLevels(fn, mask);
}

void optim_calls_reset()
{
    if (graph)
        dag_free(graph);
    graph = nullptr;
    keptRoots.clear();
    if (funcPtrInits) {
        // The vectors are freed before the table, which holds the only pointers to them.
        vec_t *lists = hash_values(funcPtrInits);
        for (uint32_t i = 0; i < vec_size(lists); i++)
            vec_free(at<vec_t>(lists, i));
        vec_free(lists);
        hash_free(funcPtrInits);
    }
    funcPtrInits = nullptr;
    if (reportedDups)
        ptrset_free(reportedDups);
    reportedDups = nullptr;
    callWalkFirst = false;
    callArcsComplete = false;
    // Node serials may start again in the next run's graph, so old stamps must not remain; array
    // and counter are reset together.
    searchStamps.clear();
    searchEpoch = 0;
}

// The entries still belong to asmCallArcs, so the pointers are good as long as that table keeps
// them. Their order is that of the table's keys.
std::vector<const cg_callarc_t *> callsCommandLineArcs()
{
    std::vector<const cg_callarc_t *> arcs;
    if (!asmCallArcs)
        return arcs;
    vec_t *keys = hash_keys(asmCallArcs);
    for (uint32_t i = 0; i < vec_size(keys); i++)
        if (auto *arc = static_cast<const cg_callarc_t *>(hash_lookup(asmCallArcs, vec_elementAt(keys, i))))
            arcs.push_back(arc);
    vec_free(keys);
    return arcs;
}
