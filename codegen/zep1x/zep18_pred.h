// The ZEP18 target predicates, the bank of an operand and the bit helpers
// the predicates and the data-space set-up share.
#pragma once
#include <cstdint>

#include "sym.h"
#include "trees.h"

// Who caused a bank selection: a symbol, or one of the register classes.
enum zep18_owner_t : uint32_t {
    OWNER_SYMBOL = 0,
    OWNER_BTEMP = 1,
    OWNER_SFR = 2,
    OWNER_CSTACK = 3,
    OWNER_TEMP = 4,
};

struct zep18_bank_t {
    int32_t bank;        // a bank number, or BANK_ACCESS, BANK_BIG, BANK_NONE
    sym_symbol_t *owner; // the symbol, with OWNER_SYMBOL
    uint32_t tag;        // zep18_owner_t
};

// Some function a pointer may reach passes the test; false when its
// targets are unknown.
bool zep18_someTarget(const trees_node_t *ptr, bool (*test)(sym_symbol_t *));

// The bank of the object an operand designates.
zep18_bank_t bankOf(trees_node_t *node);
// The bank of size bytes at the address: BANK_BIG across a bank boundary,
// BANK_ACCESS in the access RAM or from an access SFR, else address / 256.
int32_t rangeBank(uint64_t address, uint64_t size);

// Set bits among the low 32 bits (64 with long long) and the lowest one's
// position; the sign-bit value counts 1, values below 1 the full width.
void mach_bitCount(uint64_t value, uint32_t *count, uint32_t *position);
// The address lies in the access RAM or the access SFRs.
bool mach_isAccessAddr(uint64_t address);
