// The compiled stack: frame sizes and stack depths along the call graphs,
// and the fixed places of the parameters, temporaries and autos of every
// non-reentrant function, frames that are never active together sharing
// bytes. Also the choice of an auto space for a block of bytes.
#pragma once
#include <cstdint>
#include <vector>

#include "optim_func.h"
#include "sym.h"
#include "trees_walk.h"
#include "vector.h"

// One function's frame part in one auto space: from u_base up, the
// parameters, the temporaries, then the autos. Owned by c_usage, one per
// space of varspace_auto in its order.
struct optim_usage_t {
    sym_varspace_t *u_space;
    uint32_t u_base;
    uint32_t u_temps;
    uint32_t u_params;
    uint32_t u_vars;
};

// The last pair of functions found calling each other inside an argument:
// that argument is computed into a temporary of the calling function.
struct isreached_record_t {
    sym_symbol_t *caller;
    sym_symbol_t *callee;
};
extern isreached_record_t isreached_record;

// Every run of stackCalcAll from now on places the frames (the allocation
// loop's runs); before that only sizes and depths are worked out.
void stackPlaceFrames(bool on);

// The offsets in a software-stack frame of the parameters and autos that
// need memory, in their order; the statement temporaries come last, those
// of different statements sharing bytes. The bytes they take.
uint32_t stkLayReentrant(const std::vector<sym_symbol_t *> &mem);

// Frame placement.
void stackCalcAll();
void stackCalcRoot(sym_symbol_t *root);
void stackInitFunc(sym_symbol_t *fn, uint32_t depth);
void update_autosize(sym_symbol_t *fn, uint32_t depth);
void stackFrameBase(sym_symbol_t *fn);
void stackCalc(sym_symbol_t *fn, uint32_t depth);
// The bytes of fn's autos that lie in the space of its temporaries, right
// after them: an interrupt function's register saves follow these.
uint32_t frameAutosBesideTemps(sym_symbol_t *fn);
// The end of a frame part: base, parameters, temporaries and autos.
uint32_t usageEnd(const optim_usage_t *u);

// Argument calls: a call made while an argument of a call of a is computed
// keeps a's parameter area apart from the frames of b and its callees.
void funcScanCallArgs(sym_symbol_t *fn, uint32_t depth);
trees_node_t *argCallArcVisit(void *outerCallee, trees_node_t *node, bool conditional, bool tagged, bool valueUsed);
void argCallArc(sym_symbol_t *a, sym_symbol_t *b, bool indirect);
// The argument-call pairs recorded, emptied with the call graph.
void argCallPairsClear();

// Auto spaces: the space for n bytes (or an object of type t) in fn's
// frame, temps asking for a space that takes temporaries, preferred tried
// alone first, overflow accepting a fit that moves globals out.
sym_varspace_t *findSpace(sym_symbol_t *fn, uint32_t n, sym_type_t *t, bool temps, sym_varspace_t *preferred,
                          bool overflow);
optim_usage_t *usageOfSpace(sym_symbol_t *fn, sym_varspace_t *space);
void funcSetArgSpace(sym_symbol_t *fn, sym_varspace_t *space, uint32_t n);
// Walk callback: a function waiting for its allocation goes on movedSyms.
void reallocVisit(sym_symbol_t *fn, uint32_t depth);
uint32_t autoWeight(sym_symbol_t *p);
int autoWeightOrder(const void *a, const void *b);

// Module state back to the start of a run.
void optim_stack_reset();
