// The assembler optimiser of -O: per code psect the peephole pass over W,
// carry and BSR facts, the flow pass over jumps and skips, and the
// common-code hoist; and the driver's rounds over all code psects.
#pragma once
#include <cstdint>
#include <vector>

#include "asmodel.h"
#include "loopguard.h"

struct opt_state_t {
    bool enabled;      // -O
    bool stage_two;    // set by the driver's repeated rounds
    bool last_pass;    // set by the driver's pass after them
    bool changed;
    bool codecov;      // code-coverage mode: no tail merging
    uint32_t errata;   // --errata= mask
    loopguard_t *guard; // the driver's guard, shared by the flow passes
    uint32_t label_counter;
};
extern opt_state_t opt_state;

bool opt_psect(as_symbol_t *psect);
void opt_peephole(as_symbol_t *psect);
void opt_flow(as_symbol_t *psect);
void opt_hoist(as_symbol_t *psect);
void opt_walkReachable(as_node_t *n);
void opt_walkRoots();
as_node_t *opt_target(const as_node_t *n);
as_node_t *opt_newGoto(as_node_t *label);
as_node_t *opt_newCall(as_node_t *label);
as_node_t *opt_newReturn();
as_node_t *opt_newLabel();
// A reachable label node defining s, which the optimiser never removes.
as_node_t *opt_labelNode(as_symbol_t *s);
bool opt_sameInstruction(const as_node_t *a, const as_node_t *b);
bool opt_sameJump(const as_node_t *a, const as_node_t *b);

// Whether the psect's optim list (when it has one) allows the pass.
bool opt_wantsPeep(const as_symbol_t *psect);
bool opt_wantsJump(const as_symbol_t *psect);

// Node walking shared by the passes: the instruction before or after n,
// labels and unassembled nodes passed over (null at the list's ends).
as_node_t *opt_prevInstr(as_node_t *n);
as_node_t *opt_nextInstr(as_node_t *n);
bool opt_afterSkip(as_node_t *n);
// Whether bit tests of r may stand for each other: a plain RAM byte.
bool opt_bitTrackable(const as_operand_t *r);
// The bit operands of n (a bit operation or test) become STATUS,0, the
// carry, in the access form.
void opt_toCarryBit(as_node_t *n);
// Whether the peephole walk knows the carry clear before its current node.
bool opt_carryClear();
// The data operations, tests and table reads whose register effects the
// straight-line walks follow (no change of flow, FSR or bank), and those of
// them that write no register through their file operand.
bool opt_walkedClass(const as_node_t *x);
bool opt_onlyReads(const as_node_t *x);
// A return from an interrupt (retfie, fast or not).
bool opt_isRetfie(const as_node_t *n);
// Points a jump at another label, moving its reference.
void opt_retarget(as_node_t *jump, as_node_t *label);
// Deletes a node unless it is protected; true when it went.
bool opt_delete(as_node_t *n);
// W below 0x80 straight before n, as the instruction before leaves it.
bool opt_wBelow0x80(as_node_t *n);
// Whether a way on from n may read FSR2 (callers after a compiled return too).
bool opt_fsr2ReadOn(as_node_t *n);

// The -O steps of the driver over its code psects: the first optimisation,
// the rounds with label removal until nothing changes, and the final one.
// before_final runs between the rounds and the final pass and may add
// code psects.
void opt_run(std::vector<as_symbol_t *> code_psects,
             void (*before_final)(std::vector<as_symbol_t *> &code) = nullptr);

void opt_reset();

// The pointer facts of the peephole walk (TBLPTRH, the FSRs, W and the
// product as the FSR loads use them): worked
// out for the psect's labels at the start of a pass, carried into a label
// when every way in agrees,
// updated by each instruction before its W facts are, and the rules that
// drop or shorten a reload. ptr_rules gives the first node left of what it
// rewrote (null when nothing) and the node after it; ptr_settle, after the
// facts of those nodes, records what the rewritten reload stands for.
void ptr_reset(as_symbol_t *psect);
void ptr_forget();
void ptr_label(const as_node_t *label);
void ptr_facts(as_node_t *n, bool skipped);
bool ptr_rules(as_node_t *n, as_node_t **first, as_node_t **after);
void ptr_settle();
