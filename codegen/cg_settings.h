// The code generator's settings, filled from its command line and constant
// afterwards, and the pass state that the whole-program pass shares with
// the symbol and tree code. Defaults are those of a run without options.
#pragma once
#include <cstdint>

#include "hash.h"
#include "lists.h"
#include "sym.h"
#include "vector.h"

// modeFlags: bit n is the n-th name of the -M table.
constexpr uint32_t MODE_AVOCET = 0x8;
constexpr uint32_t MODE_NOTREGPAR = 0x10;
constexpr uint32_t MODE_HARDFLOAT = 0x20;
constexpr uint32_t MODE_GLOBOPT = 0x40;
constexpr uint32_t MODE_AUTOSTATIC = 0x80;
constexpr uint32_t MODE_FAST_DBL = 0x100;
constexpr uint32_t MODE_IEEE_FLT = 0x200;
constexpr uint32_t MODE_IEEE_DBL = 0x400;
constexpr uint32_t MODE_LFSROK = 0x800;
constexpr uint32_t MODE_ERRATA_FXX2_B3 = 0x1000;
constexpr uint32_t MODE_ERRATA_FXX8_B4 = 0x2000;
constexpr uint32_t MODE_ERRATA_4000_BOUNDARY = 0x4000;
constexpr uint32_t MODE_FAST_INTS = 0x8000;
constexpr uint32_t MODE_FORCEBANK = 0x10000;
constexpr uint32_t MODE_SPEEDOPT = 0x20000;
constexpr uint32_t MODE_SPACEOPT = 0x40000;
constexpr uint32_t MODE_EMI_BYTE = 0x80000;
constexpr uint32_t MODE_EMI_WORD = 0x100000;

struct cg_modename_t {
    const char *name;
    uint32_t bit;
};
// The -M names in bit order, ended by a null name.
extern const cg_modename_t cg_modenames[];

// data_stack_model.
constexpr uint32_t STACK_COMPILED = 1;
constexpr uint32_t STACK_HYBRID = 2;
constexpr uint32_t STACK_REENTRANT = 4;
constexpr uint32_t STACK_AUTOHYBRID = 8;
constexpr uint32_t STACK_AUTO = STACK_AUTOHYBRID | STACK_HYBRID;

// runtimeFlags (--runtime=).
constexpr uint32_t RUNTIME_KEEP = 1;
constexpr uint32_t RUNTIME_INIT = 2;
constexpr uint32_t RUNTIME_CLEAR = 4;
constexpr uint32_t RUNTIME_FLP = 8;     // profiling
constexpr uint32_t RUNTIME_CONFIG = 16;

// addrqualPolicy.
constexpr uint32_t ADDRQUAL_IGNORE = 1;
constexpr uint32_t ADDRQUAL_REQUEST = 2;
constexpr uint32_t ADDRQUAL_REQUIRE = 4;
constexpr uint32_t ADDRQUAL_REJECT = 8;

// pragmaconfigFlags.
constexpr uint32_t PRAGMACONFIG_DRIVER = 1;
constexpr uint32_t PRAGMACONFIG_AS = 2;

// minzorFlags.
constexpr uint32_t MINZOR_ON = 1;
constexpr uint32_t MINZOR_ALL = 2;

// longLongLevel: bit 1 enables 64-bit integers, bit 2 records their use.
constexpr int LONGLONG_ENABLED = 1;
constexpr int LONGLONG_USED = 2;

// Records of the name tables (128 buckets, string keys, first record kept).
struct cg_asmref_t {
    const char *name;
    uint32_t count;
};
struct cg_funcsize_t {
    const char *name;
    uint32_t autosize;
    uint32_t argsize;
};
struct cg_callarc_t {
    const char *caller;
    const char *callee;
};
struct cg_nameaddr_t {
    const char *name;
    uint64_t address;
};

// Settings of the command line.
extern uint32_t modeFlags;
extern int8_t optLevel;            // normalised to 1 or 9
extern int treeOptMask;            // 15
extern uint32_t data_stack_model;
extern uint32_t runtimeFlags;
extern uint32_t pragmaconfigFlags;
extern uint32_t addrqualPolicy;    // ADDRQUAL_REQUIRE
extern uint32_t addrqualMax;
extern uint32_t cacheconstMode;
extern bool codecovRam;
extern bool sivtEnabled;           // true
extern int longLongLevel;
extern bool legacyConfig;
extern const char *cfgPrefix;
extern uint32_t minzorFlags;
extern bool asmComments;           // -S; also set by every comment record read outside the pre-scan
extern bool featureScan;           // -F
extern bool sdbEnabled;            // -D
extern bool debugFlp;
extern bool duplicatesAllowed;
extern const char *asmOutputName;  // -A
extern hash_t *asmRefNames;        // -B: cg_asmref_t
extern hash_t *asmFuncSizes;       // -N: cg_funcsize_t
extern hash_t *asmCallArcs;        // -Q: cg_callarc_t
extern hash_t *sfr_tab;            // --sfrs=: cg_nameaddr_t
extern hash_t *intfunc_tab;        // --intfuncs=: cg_nameaddr_t
extern lists_range_t *volsfrRanges;
extern int8_t warnLevel;           // -W
extern bool c90Mode;               // cleared by --std=c99
extern bool c90Library;            // cleared by --stdlib=c99
extern bool decimalConsts;         // -RD
extern bool callSignatures;        // option letter A of the older command line
extern bool optLetterK;            // -O letter K: "k" in the optimisation string
extern const char *cgenIncDir;     // --cgen_inc=; none: the default directory
extern const char *mdFileName;     // --md=
extern const char *chipinfoFile;   // -C
extern const char *deviceName;     // -P item after "ZEP"
extern vec_t *deviceSubopts;       // -P items that are not devices, in order
extern const char *cfgdataFile;    // --cfgdata=; "disabled" switches it off
extern bool maxizep;               // --maxizep

// Pass state of the whole-program pass.
extern bool pointerSizesFixed;     // pointer classes and sizes are final
extern bool knownValues;           // the written state of global data is known
extern bool ptrConvWarn;           // the pointer-conversion warning is enabled
extern bool useChecking;           // drives message 1257 during emission
extern bool addrqualDone;          // the address-qualified pass has run
extern sym_symbol_t *cg_curfunc;   // the function being worked on
extern uint32_t intlevel;          // current interrupt-level mask
extern vec_t *movedSyms;           // moved-symbol list
extern bool anyReent;              // "any_reent___"
extern bool anyMinzor;             // "any_minzor___"
extern bool anyHeap;               // "any_heap___"
extern bool recursionSeen;

// Creates the name tables and sets every value back to its default.
void cg_settings_reset();
