// The call-graph record of a function or function-pointer variable, the
// program call graph and the walks over it from every root.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "dag.h"
#include "ptrset.h"
#include "sym.h"
#include "trees.h"
#include "trees_walk.h"
#include "vector.h"

struct cg_callarc_t;

// c_flags.
constexpr uint16_t C_ONPATH = 0x1;   // on the path of the depth walks
constexpr uint16_t C_FUNCPTR = 0x2;  // a function-pointer variable
constexpr uint16_t C_FUNCTION = 0x4;
constexpr uint16_t C_BLOCKOPT = 0x20;
constexpr uint16_t C_NESTED = 0x80;  // a call of it may have its value used

// Arc kinds of the program call graph; arc flag: through a pointer.
constexpr uint32_t ARC_CALL = 1;
constexpr uint32_t ARC_ARGCALL = 2;
constexpr uint32_t ARC_INDIRECT = 0x1;

struct optim_calls_t {
    sym_symbol_t *c_sym;
    dag_node_t *c_node;
    uint16_t c_flags;         // C_*
    uint32_t c_stackwords;
    uint32_t c_refcount;      // local references of the function and its callees
    vec_t *c_usage;           // optim_usage_t* per auto space
    ptrset_t *c_reach;        // level copies reachable through call arcs
    vec_t *c_reachlist;       // c_reach listed, made on first need; dropped when c_reach is refilled
    ptrset_t *c_overlap;      // reachable from the argument-call targets
};

// A walk callback: the function (its copy for the walk's level) and its
// depth below the root.
typedef void (*calls_walkfn_t)(sym_symbol_t *fn, uint32_t depth);

// The calls the command line names (assembly modules' calls), in the
// order of their table.
std::vector<const cg_callarc_t *> callsCommandLineArcs();

// The record of a symbol, made when missing, with its node in the program
// call graph.
optim_calls_t *callsNew(sym_symbol_t *sym);
// The program call graph, none before the first record.
dag_t *callGraph();
// Set for the first callback of each root's walk.
extern bool callWalkFirst;
// Every root in turn (main, then each level's functions), the current
// level being the root's: functions and function pointers, or functions.
void callGraphWalkAll(calls_walkfn_t cb);
// Functions kept in the output that no root calls (the lower optimisation
// level keeps them): walked after main, at its level, as roots of their
// own, so that their callees are generated and their frames laid out.
void callsSetKeptRoots(std::vector<sym_symbol_t *> roots);
const std::vector<sym_symbol_t *> &callsKeptRoots();
void callGraphWalkFuncs(calls_walkfn_t cb);
// The metadata handle's error as message and fatal end, status 3.
[[noreturn]] void metadataError();
// The metadata's level n, named by the target when it has no name yet; fn
// a root of a level with its stack figures of the moment.
struct md_intlevel_t;
md_intlevel_t *callsMetadataLevel(uint32_t n);
void callsMetadataRoot(md_intlevel_t *level, sym_symbol_t *fn);
// Node flag: reported as recursive in this analysis.
constexpr uint32_t CALLS_NODE_REPORTED = 0x2;

// Set once the call arcs of an analysis are all made.
extern bool callArcsComplete;

// A call arc caller -> callee (ARC_CALL, ARC_INDIRECT for a call through a
// pointer); false when the callee has no record or the arc existed.
bool callsAddArc(sym_symbol_t *caller, sym_symbol_t *callee, bool nested, bool indirect);
// Tree visitor over a function's trees (context the function): an arc for
// every call.
trees_node_t *callsVisitCall(void *ctx, trees_node_t *tp, bool conditional, bool tagged, bool valueUsed);
// The arcs of the whole program, reentrancy and recursion.
void callGraphAnalyse();
// The levels (intlevel masks) of the reached functions that call the
// function named, or one of its level copies, in the current call graph.
uint32_t callsCallerLevels(const char *name);
// The calls of the function named, or of one of its level copies, in the
// trees of the reached functions of one level (an intlevel mask).
uint32_t callsSiteCount(const char *name, uint32_t level);
// Visits each call of the routine name (or of a copy of it) in the
// functions of the level, with the function that holds it.
void callsEachSite(const char *name, uint32_t level,
                   const std::function<void(trees_node_t *, const sym_symbol_t *)> &visit);
// While the analysis scans argument calls: visit applied to the function's
// calls and initialisations from calls, in walk order, as a post-order walk
// of its trees would; false (nothing visited) when they were not gathered.
bool callsVisitSites(optim_func_t *fp, trees_walk_fn visit);
// The interrupt-level copies of the list's functions; true when one was made.
bool dupMultiLevelFuncs(vec_t *funcs);
// The parameter areas of the list's functions (the first rebuild step).
void reBuildParamAreas(vec_t *funcs);
// One rebuild of the per-function information of the list.
void reBuild(vec_t *funcs, bool quick);
// The references the assembly code of -B names makes, added to the use
// counts of their symbols.
void countAsmRefs();
// The functions reachable through a declaration's type become reentrant.
void markReentrant(sym_symbol_t *sym, sym_type_t *type);
// The pointer variable is initialised with the function's address.
void addFuncPtrInit(sym_symbol_t *fn, sym_symbol_t *ptr);
// The mask with its low eight bits kept only where the function was
// declared safe.
uint32_t funcDeclaredLevels(sym_symbol_t *fn, uint32_t mask);

// The hardware-stack levels that a call arc takes below its caller, for a
// callee that needs levels with its own (all ones: unknown). A call
// through a pointer goes through a stub whose call and push of the target
// take two levels before the target runs on one; base is what comes on
// top of every level (the interrupt levels).
uint32_t callArcLevels(const dag_arc_t *arc, uint32_t levels, uint32_t base);

// The function a call arc reaches when its caller runs at an interrupt
// level: the callee's copy for that level where there is one; none for an
// argument's call or an arc without a callee.
sym_symbol_t *callArcCallee(const dag_arc_t *arc, uint32_t level);

// The graph and the walk state gone, for a new symbol table.
void optim_calls_reset();
