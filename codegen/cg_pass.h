// What the symbol and tree code asks of the whole-program pass and the
// driver: C modes, the call graph and interrupts, space and pointer-flag
// helpers and the symbolic-debug output. The settings are in cg_settings.h.
#pragma once
#include <cstdint>

#include "cg_sdb.h"
#include "cmode.h"
#include "interrupts.h"
#include "intspec.h"
#include "optim_calls.h"
#include "optim_func.h"
#include "sym.h"
#include "trees.h"

struct chip_info_t;

bool shortNameEqual(const char *a, const char *b);

// Functions, call graph and interrupts.
uint32_t funcHasLibnum(sym_symbol_t *fn, uint32_t mask);
void markReentrant(sym_symbol_t *fn);
// Records a call's argument bytes on the function it reaches; calls through
// a pointer may also lower the recorded argument size.
void symSetParsize(sym_symbol_t *fn, uint32_t bytes, int incompassign, int from_pointer);
// symSetParsize for every function an indirect call can reach.
void pointSetParsize(trees_node_t *call);
int int_hwStackDepth(); // the device's hardware stack depth

// Memory and pointers.
bool spaceChainFits(const sym_varspace_t *space, uint32_t n);

enum ptrflag_id_t : uint32_t {
    PF_ANYBANK = 1,
    PF_CODEM = 2,
    PF_EEPROM = 3,
    PF_WARNED = 4,
    PF_NULL = 5,
    PF_ABSCONST = 6,
    PF_SECCONST = 7,
    PF_STACKVAR = 8,
    PF_INSTRINVAR = 9,
    PF_FUNC = 10,
    PF_FAR = 11,
    PF_VARARG = 12,
    PF_COMMON = 13,
    PF_ACCESS = 14,
    PF_LINEAR = 15,
    PF_NOSMALLCONST = 16,
    PF_NOMEDIUMCONST = 17,
    PF_ROMTARGET = 18,
    PF_RAMTARGET = 19,
};

// Passes that function emission runs around each function's code.
void regsAtEntry(optim_func_t *fp);
void entryMoves(optim_func_t *fp);
// mode: 0 emission, 1 regeneration of a block, 2 the sizing run.
void regsAtStatement(optim_block_t *bp, uint32_t stmt, uint32_t mode = 0);
void blocksDryRun(optim_func_t *fp);
// Register-state tracking was used in the program; the tracked bits the
// program uses.
bool knownTrackingUsed();
uint64_t knownBitsUsed();
