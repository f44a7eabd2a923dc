// The call-graph reports of the assembly output (critical paths, the
// call-graph tables with the stack figures, the indented drawing), the
// FNCALL records for the linker, the function information of the HTML
// report, and the two stack-depth walks whose figures the tables print.
#pragma once
#include <cstdint>

#include "optim_calls.h"
#include "ptrset.h"
#include "sym.h"
#include "vector.h"

// Every function (and function pointer) reachable from the record's node
// along call arcs, as its copy for the current level; callWalkFirst is
// cleared after each node.
void walkFuncs(optim_calls_t *rec, calls_walkfn_t cb);
void walkFuncsAndPtrs(optim_calls_t *rec, calls_walkfn_t cb);

// Walk callbacks of the reports.
void critPathReport(sym_symbol_t *fn, uint32_t depth);
void callTableReport(sym_symbol_t *fn, uint32_t depth);
void callGraphRootReport(sym_symbol_t *fn, uint32_t depth);
void funcInfoHtml(sym_symbol_t *fn, uint32_t depth);
// One drawing below fn; printed holds the arcs already drawn.
void callGraphReport(sym_symbol_t *fn, uint32_t depth, bool argument, bool pointer, ptrset_t *printed);

// The FNCALL lines under a root; the locals to place go on locals, once
// each. True when the root's graph had a function to record.
bool fncallRecords(sym_symbol_t *root, vec_t *locals);

// Hardware and software depth below fn (false when fn is on the walk
// path), and the absolute depth of fn and its callees from a base; seen
// holds the recursive arcs met.
bool depthBelow(sym_symbol_t *fn, uint32_t depth, ptrset_t *seen);
void depthAbsolute(sym_symbol_t *fn, uint32_t base, ptrset_t *seen);
// The running base of the hardware-stack depths, all ones unknown.
extern uint32_t report_depthBase;

// The phases of the whole-program pass. The FNCALL records of a root's
// call graph, collecting the locals to place; true when the graph had a
// function to record.
bool callGraphRecords(sym_symbol_t *root, vec_t *locals);
// The critical paths in auto space index; true when the last root printed
// one (the caller closes an empty space with "None.").
bool criticalPathReport(uint32_t index);
// The call-graph tables; the estimated stack depth, all ones unknown.
uint32_t callGraphTables();
void callGraphGraphs();
// Stack depths of every root, figures written to the functions.
void stackDepthWalks();
// The function-information table of the HTML report.
void htmlFunctionInfo();

// Module state back to the start of a run.
void optim_report_reset();
