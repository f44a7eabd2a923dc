// The statement passes of every iteration of the whole-program pass: the
// trees rebuilt from the saved node lists, returns nobody reads dropped,
// statements lowered, long assignment chains cut, call arguments that call
// back into the callee moved to temporaries, and the reference counts and
// written-flags that the allocation and the sweep read.
#pragma once
#include <cstdint>

#include "optim_func.h"
#include "sym.h"
#include "trees.h"
#include "vector.h"

void funcRebuildTrees(sym_symbol_t *fn);
// resultUsed: the returned value counts as read by some caller.
void funcPassReturns(sym_symbol_t *fn, bool resultUsed);
void funcPassExpand(sym_symbol_t *fn);
// The lowering does not rewrite a statement that the rebuild's rewrite left
// as it found it. With this on (and with assertions on) it does, and counts
// the statements that then changed; the changed tree is kept.
extern bool stmt_checkSettled;
extern uint32_t stmt_settledChecked;
extern uint32_t stmt_settledChanged;
// The rebuild does not simplify again before its rewrite a statement that
// the simplifier left as it found it. With the check on it does, and counts
// the statements that then changed.
extern uint32_t stmt_fixedChecked;
extern uint32_t stmt_fixedChanged;
void funcSplitAssignChains(sym_symbol_t *fn);
void funcHoistCallArgs(sym_symbol_t *fn);
// The assignment walk over the function's trees: counts references and
// flags assigned objects.
void funcAssignWalk(sym_symbol_t *fn);
void countInitRefs(sym_symbol_t *obj);
void countLocalRefs(vec_t *funcs);
// After the allocation: a compiled function whose every return gives one
// auto (or a constant) leaves its value there. The auto becomes its
// s_retplace, the area's label is laid on it, and the copies go.
void funcReturnPlaces(vec_t *funcs);
// Warning 1481, a call-graph walk callback.
void paramShareCheck(sym_symbol_t *fn, uint32_t depth);

// Walk callbacks and predicates of the passes (context: the function
// symbol, or none).
trees_node_t *hoistCallArgsVisit(void *fn, trees_node_t *tp, bool conditional, bool tagged, bool valueUsed);
void hoistConflictingArgs(sym_symbol_t *fn, sym_symbol_t *callee, vec_t *args);
trees_node_t *argTempAssign(sym_symbol_t *fn, trees_node_t *expr);
// nodeFind predicate, arg the function: a call that reaches it or that it
// reaches; sets isreached_record.
bool callReachesFunc(trees_node_t *tp, void *fn);
// What an assignment node stores to, past a selected bit-field or member:
// an ID, a STAR or a REG; null for a node that assigns nothing.
trees_node_t *assignedPlace(trees_node_t *tp);
trees_node_t *noteAssignments(void *fn, trees_node_t *tp, bool conditional, bool tagged, bool valueUsed);
void symNoteUser(sym_symbol_t *var, sym_symbol_t *fn);

// Reads of v in t become the constant c; true when any did.
bool constSubstitute(trees_node_t *t, sym_symbol_t *v, int64_t c);

// Post-order walk callback over a body (context the function): calls made
// inside the arguments of calls, recorded through argCallArcVisit.
trees_node_t *argCallVisit(void *fn, trees_node_t *tp, bool conditional, bool tagged, bool valueUsed);
void argCallCheck(trees_node_t *call, sym_symbol_t *callee);
// After the register choices: the variables that still need memory.
void flagMemoryVars(optim_func_t *fp);

// Pointer parameters that every call of their function, all of which the
// program shows, gives the address of one and the same object, and that the
// body never changes: s_knownaddr names the object (null elsewhere), and
// reads of them become its address. Integer parameters that every call
// gives one constant: s_knownconst, and reads of them become s_knownval.
void knownParamAddresses(vec_t *funcs);
// Whether f reads a parameter as the constant every call gives: a test or
// statement it makes constant is the program's, not the source's, and
// earns no warning.
bool funcReadsKnownConstants(const sym_symbol_t *f);

// The temporary table and isreached_record back to the start of a run.
void optim_stmt_reset();
