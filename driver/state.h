// The driver's process-wide settings: `cf` holds flags and choices, `co`
// option texts, file names and lists. The option table fills both; the
// pipeline reads them afterwards.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct chip_info_t;
struct lkr_script_t;

constexpr unsigned APP_COUNT = 13;

// --runtime bits
constexpr uint32_t RT_INIT = 0x1, RT_CLEAR = 0x2, RT_CLIB = 0x4, RT_KEEP = 0x10, RT_NO_STARTUP = 0x20,
                   RT_CONFIG = 0x80, RT_FLP = 0x100, RT_CINC = 0x200, RT_C90LIB = 0x400, RT_CLINK = 0x800,
                   RT_CMACROS = 0x1000, RT_DOWNLOAD = 0x40000, RT_PLIB = 0x400000;
// --output bits
constexpr uint32_t OUT_INTEL = 0x1, OUT_MOT = 0x8, OUT_BIN = 0x20, OUT_COFF = 0x1000, OUT_ELF = 0x4000,
                   OUT_LIB = 0x200000, OUT_LPP = 0x400000, OUT_INHX032 = 0x800000, OUT_A = 0x2000000;
// --summary bits
constexpr uint32_t SUM_PSECT = 0x1, SUM_MEM = 0x2, SUM_HEX = 0x4, SUM_FILE = 0x8, SUM_CLASS = 0x10,
                   SUM_XML = 0x20, SUM_XMLFULL = 0x40, SUM_SHA1 = 0x80, SUM_SHA256 = 0x100, SUM_STACK = 0x200,
                   SUM_STACKFULL = 0x400;
// --dep bits
constexpr uint32_t DEP_STOP = 0x1, DEP_LIST = 0x2, DEP_GCC = 0x4, DEP_SYS = 0x8;
// --opt bits
constexpr uint32_t OPT_ASM = 0x1, OPT_ASMFILE = 0x2, OPT_LEVEL1 = 0x100, OPT_LEVEL2 = 0x200, OPT_HIGH = 0x10000,
                   OPT_SPEED = 0x20000, OPT_SPACE = 0x40000, OPT_DEBUG = 0x80000, OPT_STABLE = 0x100000,
                   OPT_LOCAL = 0x200000, OPT_LEVEL_DEFAULTED = 0x400000;
// --ccmode values
constexpr uint32_t CC_OVC = 1, CC_K18 = 2, CC_K18E = 4, CC_SCD = 0x40, CC_IAR = 0x80;

struct cf_t {
    int f_verbose;        // -V count
    bool f_nodel;         // --nodel
    bool f_exefailmsg;    // --exefailmsg
    bool f_time;          // --time
    bool f_quiet;         // -Q
    bool f_compile;       // -C
    bool f_asmonly;       // -S
    bool f_pass1;         // --pass1
    bool f_pre;           // --pre
    bool f_echo;          // --echo
    bool f_getoption;     // --getoption given
    bool f_setoption;     // --setoption given
    bool f_showonly;      // only echo passes (around the in-process hex engine)
    bool f_qv8cc;         // --qv8cc
    bool f_formats;       // message formats from the environment
    bool f_legacy;        // legacy intermediate names (obj, as, pre)
    bool f_immediate;     // an immediate option did its work
    bool f_linkerScript;  // a .lkr argument was seen
    bool f_cref;          // a cross-reference listing was asked for
    int f_std;            // 1 C90, 2 C99
    uint32_t f_longlong;  // long-long setting: 3 with 64-bit integers, an even value the analysis's bits
    uint32_t f_output;    // --output bits
    uint32_t f_runtime;   // --runtime bits
    uint32_t f_dep;       // --dep bits
    uint32_t f_summary;   // --summary bits
    long f_warn;          // --warn level
    int f_errors;         // --errors limit, 0 when not set
    unsigned f_idlen;     // identifier length
    uint32_t f_opt;       // --opt bits
    uint32_t f_float;     // --float: 1 24-bit, 2 32-bit, 0x400 as double
    uint32_t f_double;    // --double: 1 24-bit, 2 32-bit
    uint32_t f_ccmode;    // --ccmode
    uint32_t f_stack;     // --stack model
};

struct co_t {
    std::string warnArg;       // "-W<level>" when a level is set
    std::string msgdisable;    // --msgdisable list
    std::string errfile;       // -E file
    FILE *errfp = nullptr;     // the -E file, open; messages go there from the pipeline on
    chip_info_t *device = nullptr; // the selected device (--chip)
    uint32_t programUsed = 0;      // "Program space" in use, from the memory summary
    std::string outname;       // output name (with extension)
    std::string outdirGiven;   // the output directory as the user spelt it
    std::string outdir;        // output directory (full path)
    std::string intdir;        // intermediate directory
    std::string crefFile;      // the parsers' cross-reference data (a temporary file)
    std::string crefOutput;    // the cross-reference listing's name; empty: none asked for
    std::string optionFiles[APP_COUNT]; // --getoption / --setoption files by pass
    std::vector<std::string> ppExtras;      // user options for the preprocessor
    std::vector<std::string> parserExtras;  // user options for the parser
    std::vector<std::string> linkerOptions; // user linker options (-L-...)
    std::vector<std::string> ppArgs;        // -D/-U/-I given to every preprocessor run
    std::string includeSlots[5];
    std::vector<std::string> pending;       // non-option arguments in order
    std::vector<std::string> csrc, asmsrc, p1files, objects, p1libs, hexinputs, scripts, customLines;
    std::vector<std::string> cmdline;       // the expanded command line
    std::vector<lkr_script_t *> lkrModels;  // the linker scripts as read
};

extern cf_t cf;
extern co_t co;

// Back to the state before any option was applied.
void state_reset();
