// Stand-ins for the back end and the whole-program pass until they exist.
// Answers that need no back-end state are the real ones; the others are
// neutral (nothing done, false, none). Each back-end module takes its
// functions out of this file when it is written.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>

#include "alert.h"
#include "cg_interim.h"
#include "cg_pass.h"
#include "cg_phases.h"
#include "cg_settings.h"
#include "cg_target.h"
#include "chip.h"
#include "chipinfo.h"
#include "cmode.h"
#include "fold.h"
#include "lex.h"
#include "mach.h"
#include "optim_regs.h"
#include "qvdebug.h"
#include "regs.h"
#include "stringcache.h"
#include "sym.h"
#include "trees.h"
#include "zep18_psect.h"
#include "zep1x_code.h"
#include "zep18_spaces.h"
#include "zep18_switch.h"

chip_info_t *cg_chip;
bool suppress_output;

namespace {

// Expressions of records are brought to a fixed point of the folding rules.
trees_node_t *reduced(trees_node_t *tree)
{
    return nodeOptimize(tree);
}

regset_t *noRegList(const char *)
{
    return nullptr;
}

// The library position of the module being read, and the library inputs.
int32_t readerLibrary()
{
    return lex_state.curlibnum;
}

uint32_t readerLibraryCount()
{
    return lex_state.libcount;
}

void noAddrqual(const char *) {}

// Everything in the access bank; the tracked bank is never known.
int32_t accessOnly(trees_node_t *, uint32_t)
{
    return -1;
}

bool noBankSwitch(int32_t, trees_node_t *, uint32_t)
{
    return false;
}

void accessSuffix(trees_node_t *, uint32_t)
{
    emit("^0%xh,c", 0u);
}

int32_t unknownBank()
{
    return -3;
}

void noBankReset() {}

bank_state_t savedBanks;

void saveBanks(bank_state_t *into)
{
    *into = savedBanks;
}

void installBanks(const bank_state_t *from)
{
    savedBanks = *from;
}

int32_t accessTemps()
{
    return -1;
}

bool neverKnown(uint64_t)
{
    return false;
}

uint64_t knownBits(uint64_t mask)
{
    return known_current.values & mask;
}

void noSourcePosition() {}

int unsetConfig(const char *)
{
    return -1;
}

cg_interim_t interimDefaults()
{
    cg_interim_t d{};
    d.reduceExpr = reduced;
    d.regParseList = noRegList;
    d.libraryNumber = readerLibrary;
    d.libraryCount = readerLibraryCount;
    d.setAddrqual = noAddrqual;
    d.operandBank = accessOnly;
    d.selectBank = noBankSwitch;
    d.emitAccessSuffix = accessSuffix;
    d.currentBank = unknownBank;
    d.bankReset = noBankReset;
    d.bankSaveState = saveBanks;
    d.bankInstallState = installBanks;
    d.tempBank = accessTemps;
    d.knownTest = neverKnown;
    d.knownValue = knownBits;
    d.intSourcePosition = noSourcePosition;
    d.configValue = unsetConfig;
    return d;
}

} // namespace

cg_interim_t cg_interim = interimDefaults();

void cg_interim_reset()
{
    cg_interim = interimDefaults();
    savedBanks = {};
    cg_chip = nullptr;
    suppress_output = false;
    inRewrite = false;
    known_current = {};
    zep18_spacesReset();
    zep1x_codeReset();
}

// ---------------------------------------------------------- pointer sizes

const char *absFunctionName(uint64_t address)
{
    return strcache_printf("___AbsoluteFunctionAt0x%llX", static_cast<unsigned long long>(address));
}

// ---------------------------------------------------- types and qualifiers

bool longLongEnabled()
{
    return (longLongLevel & LONGLONG_ENABLED) && (featureScan || (longLongLevel & LONGLONG_USED));
}

// ------------------------------------------------------------ target code

known_state_t known_current;

void known_atCall(trees_node_t *) {}

void known_afterCall(trees_node_t *) {}

void known_merge(known_state_t *out, const known_state_t *a, const known_state_t *b)
{
    const known_state_t r = {a->known & b->known & ~(a->values ^ b->values), a->values};
    *out = r;
}

const char *arithName(trees_node_t *node)
{
    static const char *const letters[5] = {"", "a", "l", "f", "l"};
    const uint32_t c = node && node->t_type ? typeArithClass(node->t_type) : 0;
    if (c > 4)
        alert_fatal(5);
    DB_ASSERT(c != ARITH_BIT || isBoolType(node->t_type));
    return letters[c];
}

uint64_t delayCycles(trees_node_t *call)
{
    for (trees_node_t *n : {call, call ? call->t_right : nullptr, call ? call->t_left : nullptr})
        if (n && n->t_op == CONST)
            return static_cast<uint64_t>(n->t_val);
    return 0;
}



// ------------------------------------------------------- bank selection

int32_t operandBank(trees_node_t *node, uint32_t slot)
{
    return cg_interim.operandBank(node, slot);
}

bool selectBank(int32_t bank, trees_node_t *node, uint32_t slot)
{
    return cg_interim.selectBank(bank, node, slot);
}

void emitAccessSuffix(trees_node_t *node, uint32_t slot)
{
    cg_interim.emitAccessSuffix(node, slot);
}

int32_t currentBank()
{
    return cg_interim.currentBank();
}

void bankReset()
{
    cg_interim.bankReset();
}

void forgetBank()
{
    known_clobber(63);
    bankReset();
}

void bankSaveState(bank_state_t *into)
{
    cg_interim.bankSaveState(into);
}

void bankInstallState(const bank_state_t *from)
{
    cg_interim.bankInstallState(from);
}

int32_t tempBank()
{
    return cg_interim.tempBank();
}

uint32_t accessRamBank()
{
    return 0;
}

void known_clobber(uint64_t mask)
{
    known_current.known &= ~mask;
}

bool known_test(uint64_t mask)
{
    return cg_interim.knownTest(mask);
}

uint64_t known_value(uint64_t mask)
{
    return cg_interim.knownValue(mask);
}

// ------------------------------------------------------ frames and models

void int_emitSourcePosition()
{
    cg_interim.intSourcePosition();
}

// ------------------------------------------- phases of the whole-program pass

void emitAbsObject(sym_symbol_t *) {}
void emitFloatConst(uint32_t, const char *, uint32_t, uint64_t) {}
void emitStartInit() {}
void emitCopySpaces() {}
void emitClearSpaces() {}
void absInitError(sym_symbol_t *) {}
void buildVectorTables() {}
void emitVectorSelect() {}
void processSIVT() {}

bool retNeedsArea(sym_symbol_t *)
{
    return false;
}

void paramShareCheck(sym_symbol_t *, uint32_t) {}
void funcAssignWalk(sym_symbol_t *) {}
void countInitRefs(sym_symbol_t *) {}
void countLocalRefs(vec_t *) {}
void funcHoistCallArgs(sym_symbol_t *) {}
void funcRebuildTrees(sym_symbol_t *) {}
void funcPassReturns(sym_symbol_t *, bool) {}
void funcPassExpand(sym_symbol_t *) {}
void funcSplitAssignChains(sym_symbol_t *) {}
void func_constReplace(sym_symbol_t *) {}

bool callRecordsWanted()
{
    return false;
}

void funcStatePass(sym_symbol_t *, uint32_t) {}
void funcClearEntryState(sym_symbol_t *) {}

// ------------------------------------------------- function emission

void regsAtEntry(optim_func_t *) {}

// Until register candidates exist nothing is held in a register: the
// statement is generated silently with the available registers.
void genStmtRegs(optim_func_t *, trees_node_t *stmt, vec_t *, optim_block_t *)
{
    const bool was = suppress_output;
    suppress_output = true;
    genExpr(stmt);
    suppress_output = was;
}

void entryMoves(optim_func_t *) {}

void regsAtStatement(optim_block_t *, uint32_t) {}

void blocksDryRun(optim_func_t *) {}


bool knownTrackingUsed()
{
    return false;
}

uint64_t knownBitsUsed()
{
    return ~0ull;
}

void forgetAll()
{
    known_clobber(~0ull);
}

// ------------------------------------------ macros and the parameter bank

void emitByteAccessMacros() {}

void mach_setParamBank(sym_symbol_t *, int32_t) {}

