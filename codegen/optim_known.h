// The register-state tracker: which bits of machine state (here the six
// bank-select bits) are known along the code, merged at joins, carried
// into callees and back, and iterated over a function's blocks to a fixed
// point before the real emission.
#pragma once
#include <cstdint>
#include <vector>

#include "mach.h"
#include "optim_func.h"
#include "sym.h"

struct known_tracker_t {
    uint64_t changed;    // bits set or clobbered since the block (or entry code) began
    uint64_t used;       // every bit any operation named in this run
    bool trackingUsed;
    bool changedState;   // the fixed point changed some block's exit state
    bool entryNarrowed;  // a call narrowed the entry state of a function already settled this round
};
extern known_tracker_t known_tracker;

// The six bank-select bits, and the bits above them that name the object
// whose bank a symbolic movlb selected (its serial number plus one): they
// are known only while the bank-select bits were not touched since.
constexpr uint64_t KNOWN_BSR = 63;
constexpr uint64_t KNOWN_SYMBANK = ~KNOWN_BSR;

// The regenerations of one function's fixed point, and the program rounds.
constexpr uint32_t KNOWN_MAX_ROUNDS = 5;

void known_set(uint64_t mask, uint64_t values);
// A run's start from the function's entry state (nothing known when it is
// called from assembly), and the end of its entry code.
void known_startFunction(const sym_symbol_t *fn, bool fromAsm);
void known_entryDone(sym_symbol_t *fn);
void known_setEntry(sym_symbol_t *fn, uint64_t mask, uint64_t values);
// Before a function's sizing run: tracking on, every bit counted as used
// and changed, nothing known.
void known_beginSizing();
// Tracker and counters back to their state at start.
void known_reset();

// Block bookkeeping of the block loop: the state at a block's start (the
// first block keeps the state after the entry code), and its end.
void known_blockStart(optim_block_t *bp, bool first);
void known_blockEnd(optim_block_t *bp);

// The fixed point over the blocks of one function.
void funcStateFixpoint(optim_func_t *fp);
// The rounds did not settle: nothing known anywhere.
void known_forgetEntries(vec_t *funcs);
// Every state word a program round reads and leaves, of the functions and
// their blocks in list order: a round that ends on the words it began with
// repeats itself.
void known_roundState(const vec_t *funcs, std::vector<uint64_t> &out);
// After a program round that reported a change (last: the words of the
// round before): true when the rounds are over. Every fixed point starts
// its blocks afresh, so each round reports a change; one that ends on the
// words the round before ended on is settled, as each caller read its
// callees' final states. Unless a call narrowed the entry of a function
// after its blocks settled (they claim more than its callers give): then,
// as after the last round, nothing known is kept.
bool known_roundsEnd(vec_t *funcs, uint32_t round, std::vector<uint64_t> &last);

// The silent regeneration of a function the fixed point runs; tests put
// their own in.
extern void (*known_regenerate)(sym_symbol_t *fn);

// A silent regeneration leaves nothing but state words (the function's
// after-entry state, its blocks' words, its callees' entry states): one that
// reads the same words as the last one of the same function leaves the same
// words, and is replayed from the record instead of run. The record holds
// the words read (the function's entry state, its blocks' entry states, its
// callees' exit states) and left; anything else a regeneration reads (the
// blocks, the trees, the allocation) only changes between memo epochs: a
// record from an earlier epoch is never used. Rebuilding one function's blocks
// touches that function alone: the records of it and of its callers made
// before are not used (a caller reads its callees' registers and frames).
// A record also serves a run whose words read differ while nothing else
// does: the record keeps the run's steps on the tracker in order, and while
// each answer the tracker gives along them (whether bits are known, their
// values) is the one recorded, the run takes the same way, and the words it
// leaves are worked out from the steps.
void known_memoNewEpoch();
void known_memoTouch(optim_func_t *fp);
// Before a silent regeneration of fp: true when it was replayed.
bool known_memoReplay(optim_func_t *fp);
// Around a silent regeneration of fp that runs: the record is made anew.
void known_memoBegin(optim_func_t *fp);
void known_memoEnd(optim_func_t *fp);
