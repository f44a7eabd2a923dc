// Bank selection: which bank a template operand lives in, the movlb that
// selects it when the tracked bank differs, and the operand's address
// suffix. The rest of the interface is in mach.h.
#pragma once
#include <cstdint>

#include "mach.h"
#include "zep18_pred.h"

// The bank last selected and what caused it; bank BANK_UNSELECTED when
// nothing is selected yet.
struct zep18_bankstate_t {
    int32_t bank;
    sym_symbol_t *owner;
    uint32_t tag; // zep18_owner_t; OWNER_NONE without an owner
};
constexpr int32_t BANK_UNSELECTED = -5;
constexpr uint32_t OWNER_NONE = 99;
extern zep18_bankstate_t zep18_bank;

// The bank of an operand; with asIs the node itself is looked at rather
// than the register its slot was given.
int32_t operandBankAsIs(trees_node_t *node, uint32_t slot, bool asIs);
// The bank of the parameter area and the temporaries, -1 in the access bank.
void bank_setParamBank(int32_t bank);
// Owners decide (inside minzor functions, unless oldbanking is given).
bool bank_ownerTracking();
// Seam for tests: sees every selection asked for, before it is made.
extern void (*bank_selectSeen)(int32_t bank, trees_node_t *node);
// Back to the state at start (tests, a new run).
void bank_resetAll();
