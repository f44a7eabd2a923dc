#include "options.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <vector>

#include "alert.h"
#include "app.h"
#include "main.h"
#include "state.h"

options_values_t ov;

namespace {

qgopt_subopt_t opt_subs[] = {
    {0x101, "1", "Optimize level 1", nullptr, 0},
    {0x10201, "2", "Optimize level 2", nullptr, QGOPT_DEFAULT},
    {0x10001, "4", nullptr, nullptr, 0},
    {0x10001, "5", nullptr, nullptr, 0},
    {0x10001, "6", nullptr, nullptr, 0},
    {0x10001, "7", nullptr, nullptr, 0},
    {0x10001, "8", nullptr, nullptr, 0},
    {0x10001, "9", nullptr, nullptr, 0},
    {0x30001, "3;speed", "Favor speed over space", nullptr, 0},
    {0x50001, "s;space", "Favor space over speed", nullptr, 0},
    {0x80000, "g;debug", "Optimize favoring accurate debug", nullptr, 0},
    {0x200000, "local", "Localized optimizations", nullptr, 0},
    {0x100000, "stable;invariant", nullptr, nullptr, 0},
    {0x1, "asm", nullptr, nullptr, 0},
    {0x2, "asmfile", "Optimize assembler files", &ov.asmfileArg, 0},
    {0, nullptr, nullptr, nullptr, 0},
};

qgopt_subopt_t output_subs[] = {
    {0x1, "intel;inhx32", "Intel Hex", nullptr, 0},
    {0x8, "mot;motorola;s19", "Motorola Hex", nullptr, 0},
    {0x20, "bin;binary", "Binary", nullptr, 0},
    {0x4000, "elf", "ELF/DWARF", &ov.elfArg, 0},
    {0x1000, "vcof;vcoff;lucoff", "Veltrona ZEP COFF", nullptr, 0},
    {0x200000, "lib", "library file", nullptr, 0},
    {0x400000, "lpp", "p-code library file", nullptr, 0},
    {0x2000000, "a", "library file", nullptr, 0},
    {0x800000, "inhx032", "Intel Hex, extend address zero", nullptr, 0},
    {0, nullptr, nullptr, nullptr, 0},
};

qgopt_subopt_t dep_subs[] = {
    {0x1, "stop", "Stop the compilation process after dependency files are generated", nullptr, QGOPT_DEFAULT},
    {0x2, "list", "Create a dependency file as a list (*.dep)", nullptr, QGOPT_DEFAULT},
    {0x4, "gcc", "Create a GCC style dependency file (*.d)", nullptr, QGOPT_DEFAULT},
    {0x8, "sys", "Include system headers in dependency files", nullptr, QGOPT_DEFAULT},
    {0, nullptr, nullptr, nullptr, 0},
};

qgopt_subopt_t std_subs[] = {
    {1, "c89;c90", "Support ISO C90 programs", nullptr, QGOPT_DEFAULT},
    {2, "c99", "Support ISO C99 programs", nullptr, 0},
    {0, nullptr, nullptr, nullptr, 0},
};

qgopt_subopt_t warn_subs[] = {
#define W(n) {static_cast<uint32_t>(n), #n, "Level " #n, nullptr, (n) == 0 ? QGOPT_DEFAULT : 0u}
    W(-9), W(-8), W(-7), W(-6), W(-5), W(-4), W(-3), W(-2), W(-1), W(0),
    W(1),  W(2),  W(3),  W(4),  W(5),  W(6),  W(7),  W(8),  W(9),
#undef W
    {0, nullptr, nullptr, nullptr, 0},
};

qgopt_subopt_t ccmode_subs[] = {
    {2, "k18", "Lumora K18 Traditional", nullptr, 0},
    {4, "k18e", "Lumora K18 Exteneded", nullptr, 0},
    {1, "ovc", "OR-VANE C", nullptr, QGOPT_DEFAULT},
    {0x40, "scd", "Shared C Dialect", nullptr, 0},
    {0x80, "iar", "IAR ARM Compiler", nullptr, 0},
    {0, nullptr, nullptr, nullptr, 0},
};
qgopt_subopt_t float_subs[] = {
    {0x400, "double", "Float type the same as double", nullptr, 0},
    {1, "24", "Float type is 24-bits", nullptr, 0},
    {2, "32", "Float type is 32-bits", nullptr, 0},
    {0, nullptr, nullptr, nullptr, 0},
};
qgopt_subopt_t double_subs[] = {
    {1, "24", "Double type is 24-bits", nullptr, 0},
    {2, "32", "Double type is 32-bits", nullptr, 0},
    {0, nullptr, nullptr, nullptr, 0},
};

qgopt_subopt_t summary_subs[] = {
    {0x1, "psect", "Displays memory psect usage", nullptr, 0},
    {0x10, "class", "Displays memory class usage", nullptr, 0},
    {0x2, "mem", "Displays overall memory usage", nullptr, QGOPT_DEFAULT},
    {0x4, "hex", "Displays HEX file usage", nullptr, 0},
    {0x8, "file", "Summary information is put into a text file as well as on screen", nullptr, 0},
    {0x20, "xml", "A summary of program and data memory spaces is put into an XML file", nullptr, 0},
    {0x40, "xmlfull", "A summary of all memory spaces is put into an XML file", nullptr, 0},
    {0x80, "sha1", "A SHA1 hash of the generated HEX file", nullptr, 0},
    {0x100, "sha256", "A SHA256 hash of the generated HEX file", nullptr, 0},
    {0x200, "stack", "Display stack usage guidance", nullptr, 0},
    {0x400, "stackfull", "Include a detailed stack usage report in the map file", nullptr, 0},
    {0, nullptr, nullptr, nullptr, 0},
};
qgopt_subopt_t stack_subs[] = {
    {1, "compiled;nonreentrant",
     "All functions will use a statically allocated compiled stack unless otherwise specified", &ov.stackSizes, 0},
    {2, "hybrid",
     "Functions requiring reentrancy will use a conventional software stack; all other functions will use a "
     "compiled stack, unless otherwise specified",
     &ov.stackSizes, 0},
    {4, "software;reentrant", "All functions will use a conventional software stack unless otherwise specified",
     &ov.stackSizes, 0},
    {0, nullptr, nullptr, nullptr, 0},
};

const qgopt_help_t help_summary = {"Summary options",
                                   "Selects the memory summaries that are printed or written after the link.\n"};
const qgopt_help_t help_scandep = {
    "Scan for dependencies",
    "Writes the dependency files of the sources and stops; equivalent to --dep=list,+gcc,+sys,+stop.\n"};
const qgopt_help_t help_stack = {
    "Specify default stack model and size",
    "Selects the stack model functions use unless they say otherwise. After the model a colon may\n"
    "follow with a colon-separated list of up to three decimal sizes, for the main-line code, the\n"
    "low-priority interrupt and the high-priority interrupt stacks; \"auto\" in place of a size means\n"
    "a size computed from the free memory.\n"};
#define FORMAT_TEXT(what)                                                                                          \
    "Sets the layout of " what " with a template. In it %f stands for the file name, %l for the\n"                \
    "line, %n for the message number, %c for the column and %s for the message text.\n"
const qgopt_help_t help_errformat = {"Error format", FORMAT_TEXT("error messages")};
const qgopt_help_t help_warnformat = {"Warning format", FORMAT_TEXT("warnings")};
const qgopt_help_t help_msgformat = {"Message format", FORMAT_TEXT("other messages")};
#undef FORMAT_TEXT
const qgopt_help_t help_pass1 = {"Produce Veltrona intermediate P-code", "Stops after the p1 files are made.\n"};
const qgopt_help_t help_pre = {"Preprocess only", "Only preprocesses the C sources.\n"};

void cb_format(qgopt_t *rec, const char *arg)
{
    (rec->id == 6 ? ov.errformat : rec->id == 7 ? ov.warnformat : ov.msgformat) = arg ? arg : "";
}

void cb_stopEarly(qgopt_t *rec, const char *)
{
    (rec->id == 22 ? cf.f_pass1 : cf.f_pre) = true;
    ov.compile = 1;
}

qgopt_subopt_t runtime_subs[] = {
    {0x1, "init", "Initialization of data psects", nullptr, QGOPT_DEFAULT},
    {0x2, "clear", "Clearing of bss psects", nullptr, QGOPT_DEFAULT},
    {0x4, "clib", "Link in Standard C Libraries", nullptr, QGOPT_DEFAULT},
    {0x400, "c90lib", "Link in Standard C90 Libraries", nullptr, 0},
    {0x200, "cinc", "Search the standard C library include directories for headers", nullptr, QGOPT_DEFAULT},
    {0x800, "clink", "Generate and use linker options needed for C programs", nullptr, QGOPT_DEFAULT},
    {0x1000, "cmacros", "Predefine macros for C programs", nullptr, QGOPT_DEFAULT},
    {0x80, "config", "Program the device with default config bytes", nullptr, QGOPT_DEFAULT},
    {0x100, "flp", "Enable function-level profiling", nullptr, 0},
    {0x10, "keep", "Keep generated assembly runtime startup and program code", nullptr, QGOPT_DEFAULT},
    {0x20, "no_startup", "Do not link in default startup module", nullptr, 0},
    {0x10000, "osccal", "Initialize the oscillator with the oscillator constant", nullptr, 0},
    {0x20000, "resetbits", "Preserve Power-down & Time-out status bits at start up", nullptr, 0},
    {0x40000, "download", "Compile a program that will be installed via a bootloader", nullptr, 0},
    {0x100000, "stackcall", "Use non-stack calls where call depth exceeds hardware limitation", nullptr, 0},
    {0x200000, "oscval", "Set the internal clock oscillator calibration value.", &ov.oscvalArg, 0},
    {0x400000, "plib", "Link in Peripheral Libraries (18xxxx devices only)", nullptr, 0},
    {0x80000, "stackwarn", nullptr, nullptr, 0},
    {0x1000000, "ivt", "Select the initial IVT.", &ov.ivtArg, 0},
    {0x800000, "ramtest", nullptr, nullptr, 0},
    {0, nullptr, nullptr, nullptr, 0},
};
const qgopt_help_t help_runtime = {"Run-time options",
                                   "Selects what the run-time start-up code does and which libraries are linked.\n"};
const qgopt_help_t help_preasm = {"Preprocess assembler", "Runs the assembly sources through the preprocessor.\n"};
const qgopt_help_t help_asmlist = {"Generate assembler listing", "Writes an assembler listing per compilation.\n"};
const qgopt_help_t help_tavro = {"Generate C listing", "Writes a C listing per compilation.\n"};
const qgopt_help_t help_shroud = {"Shroud (obfuscate) generated p1 files",
                                  "Hides line numbers and local names in the p1 files.\n"};

const qgopt_help_t help_idlen = {"Identifier length",
                                 "Sets the number of significant characters of identifiers, 31 to 255.\n"};
const qgopt_help_t help_lkrmac = {"Define a linker script macro",
                                  "Defines a macro for the preprocessing of the linker script, in the forms\n"
                                  "\"--lkrmac=macro\" (defined as 0) and \"--lkrmac=macro=text\".\n"};
const qgopt_help_t help_linker = {"Set linker option",
                                  "A text beginning with '-' is passed to the linker as an option; any other\n"
                                  "text names a library for the linker and the code generator.\n"};
const qgopt_help_t help_define = {"Define preprocessor symbol",
                                  "Defines a preprocessor macro, in the forms \"-Dmacro\" (defined as 1) and\n"
                                  "\"-Dmacro=text\".\n"};
const qgopt_help_t help_include = {"Specify include path", "Adds a directory to the include search path.\n"};
const qgopt_help_t help_undef = {"Undefine preprocessor symbol", "Undefines a predefined macro.\n"};
const qgopt_help_t help_getopt = {"Get advanced options",
                                  "Reads extra options of one pass from a file: --getoption=pass,file.\n"};
const qgopt_help_t help_setopt = {"Set advanced options",
                                  "Writes the options of one pass to a file: --setoption=pass,file.\n"};
const qgopt_help_t help_float = {"Size of float type", "Selects the size of the float type.\n"};
const qgopt_help_t help_double = {"Size of double type", "Selects the size of the double type.\n"};

void cb_idlen(qgopt_t *, const char *arg)
{
    const char *p = arg && *arg == '=' ? arg + 1 : arg;
    if (!p || !*p) {
        alert_noloc(2041, "-N");
        return;
    }
    long n = strtol(p, nullptr, 10);
    if (n < 31 || n > 255) {
        alert_noloc(2046, 31u, 255u, 255u);
        n = 255;
    }
    cf.f_idlen = static_cast<unsigned>(n);
}

void cb_lkrmac(qgopt_t *, const char *arg)
{
    ov.lkrmacs.push_back(std::string("-D") + arg + (strchr(arg, '=') ? "" : "=0"));
}

void cb_linker(qgopt_t *, const char *arg)
{
    if (arg && *arg == '-')
        co.linkerOptions.push_back(arg);
    else
        ov.libraries.push_back(arg ? arg : "");
}

void cb_preprocessor(qgopt_t *rec, const char *arg)
{
    co.ppArgs.push_back(std::string("-") + rec->name + arg);
}

// --getoption / --setoption: "pass,file".
void cb_passfile(qgopt_t *rec, const char *arg)
{
    const char *comma = strchr(arg, ',');
    if (!comma) {
        alert_noloc(904, rec->name);
        return;
    }
    const bool get = rec->id == 15;
    int app = app_find(std::string(arg, comma).c_str());
    if (app < 0 || (!get && app >= 10)) {
        alert_noloc(905, rec->name);
        return;
    }
    co.optionFiles[app] = comma + 1;
    if (get) {
        cf.f_getoption = true;
        ov.quiet = 1;
    } else {
        cf.f_setoption = true;
    }
}

const qgopt_help_t help_opt = {
    "Optimization options",
    "Selects the optimizations the code generator and the assembler perform. A level\n"
    "and the words below may be combined in a comma-separated list; a list without a\n"
    "leading sign replaces the default, \"+word\" adds to it and \"-word\" removes.\n",
};
const qgopt_help_t help_output = {
    "Output formats",
    "Selects the formats of the output files: a comma-separated list of the formats\n"
    "below. A list without a leading sign replaces the default formats.\n",
};
const qgopt_help_t help_dep = {
    "Dependency file options",
    "Writes dependency files of the compiled sources, as a list, in the GCC style, or\n"
    "both, optionally with the system headers.\n",
};
const qgopt_help_t help_std = {
    "C standard support",
    "Selects the C language standard the compiler accepts.\n",
};
const qgopt_help_t help_warn = {
    "Warning level",
    "Sets the warning level: warnings of a level below it are not shown. Level 9\n"
    "shows the fewest warnings, level -9 the most.\n",
};
const qgopt_help_t help_help = {"Help", "Shows the list of options, or the help of one option.\n"};
const qgopt_help_t help_quiet = {"Quiet mode", "Suppresses the banner and the summaries.\n"};
const qgopt_help_t help_verbose = {"Verbose mode", "Shows the command line of every pass that is run.\n"};
const qgopt_help_t help_compile = {"Compile to object file", "Stops after the object files are made.\n"};
const qgopt_help_t help_asmonly = {"Compile to assembler", "Stops after the assembly files are made.\n"};
const qgopt_help_t help_nodel = {"Do not remove temporary files", "Keeps the temporary files of the run.\n"};
const qgopt_help_t help_time = {"Report compilation times", "Reports the time each compilation stage took.\n"};
const qgopt_help_t help_echo = {"Echo command line", "Echoes the full command line before processing.\n"};
const qgopt_help_t help_errors = {"Maximum number of errors",
                                  "Sets the number of errors after which the compilation stops.\n"};
const qgopt_help_t help_maxizep = {"Maximize device",
                                   "Widens the selected device to the largest memories of its architecture.\n"};
const qgopt_help_t help_chip = {"Select processor", "Selects the device the program is compiled for.\n"};

void cb_help(qgopt_t *rec, const char *arg)
{
    options_help(rec, arg);
}

std::string chosen_chip;
void cb_chip(qgopt_t *, const char *arg)
{
    chosen_chip = arg ? arg : "";
}

qgopt_t build(uint32_t id, const char *name, int32_t rank, uint32_t flags, uint32_t kind, uint32_t *var,
              qgopt_subopt_t *subs, const qgopt_help_t *help, qgopt_callback_t call = nullptr)
{
    qgopt_t r{};
    r.id = id;
    r.name = name;
    r.rank = static_cast<uint32_t>(rank);
    r.flags = flags;
    r.kind = kind;
    r.var = var;
    r.subopts = subs;
    r.help = help;
    r.call = call;
    return r;
}

std::vector<qgopt_t> make_table()
{
    return {
        build(53, "opt", -1, QGOPT_OPTARG, QGOPT_BITS, &ov.opt, opt_subs, &help_opt),
        build(103, "std", -3, QGOPT_OPTARG | QGOPT_ONCE, QGOPT_CHOICE, &ov.std, std_subs, &help_std),
        build(4, "Q", -4, 0, QGOPT_FLAG, &ov.quiet, nullptr, &help_quiet),
        build(9, "help", 9973, QGOPT_OPTARG | QGOPT_STOP, QGOPT_CALLBACK, nullptr, nullptr, &help_help, cb_help),
        build(50, "V", 9955, 0, QGOPT_COUNTER, &ov.verbose, nullptr, &help_verbose),
        build(52, "warn", 2010, QGOPT_OPTARG, QGOPT_CHOICE, &ov.warn, warn_subs, &help_warn),
        build(93, "maxizep", 1991, 0, QGOPT_FLAG, &ov.maxizep, nullptr, &help_maxizep),
        build(17, "chip", 1990, QGOPT_ARG, QGOPT_CALLBACK, nullptr, nullptr, &help_chip, cb_chip),
        build(74, "errors", 1980, QGOPT_ARG, QGOPT_INTEGER, &ov.errors, nullptr, &help_errors),
        build(19, "C", 1010, 0, QGOPT_FLAG, &ov.compile, nullptr, &help_compile),
        build(48, "S", 1010, 0, QGOPT_FLAG, &ov.asmonly, nullptr, &help_asmonly),
        build(81, "echo", 1000, 0, QGOPT_FLAG, &ov.echo, nullptr, &help_echo),
        build(33, "nodel", 1000, 0, QGOPT_FLAG, &ov.nodel, nullptr, &help_nodel),
        build(39, "time", 1000, 0, QGOPT_FLAG, &ov.time, nullptr, &help_time),
        build(61, "exefailmsg", 1000, 0, QGOPT_FLAG, &ov.exefailmsg, nullptr, nullptr),
        build(56, "output", 1000, QGOPT_OPTARG, QGOPT_BITS, &ov.output, output_subs, &help_output),
        build(55, "dep", 1000, QGOPT_OPTARG, QGOPT_BITS, &ov.dep, dep_subs, &help_dep),
        build(40, "ccmode", -12, QGOPT_OPTARG, QGOPT_CHOICE, &ov.ccmode, ccmode_subs, nullptr),
        build(15, "getoption", 2000, QGOPT_ARG, QGOPT_CALLBACK, nullptr, nullptr, &help_getopt, cb_passfile),
        build(16, "setoption", 2000, QGOPT_ARG, QGOPT_CALLBACK, nullptr, nullptr, &help_setopt, cb_passfile),
        build(43, "N", 1000, QGOPT_ARG, QGOPT_CALLBACK, nullptr, nullptr, &help_idlen, cb_idlen),
        build(59, "double", 1000, QGOPT_OPTARG | QGOPT_ONCE, QGOPT_CHOICE, &ov.dbl, double_subs, &help_double),
        build(60, "float", 1000, QGOPT_OPTARG | QGOPT_ONCE, QGOPT_CHOICE, &ov.flt, float_subs, &help_float),
        build(25, "L", 1000, QGOPT_OPTARG, QGOPT_CALLBACK, nullptr, nullptr, &help_linker, cb_linker),
        build(23, "D", 1000, QGOPT_ARG, QGOPT_CALLBACK, nullptr, nullptr, &help_define, cb_preprocessor),
        build(24, "I", 1000, QGOPT_ARG, QGOPT_CALLBACK, nullptr, nullptr, &help_include, cb_preprocessor),
        build(49, "U", 1000, QGOPT_ARG, QGOPT_CALLBACK, nullptr, nullptr, &help_undef, cb_preprocessor),
        build(1025, "forcebank", 1000, QGOPT_DEFUNCT, QGOPT_FLAG, &ov.forcebank, nullptr, nullptr),
        build(1026, "lkrmac", 1000, QGOPT_ARG, QGOPT_CALLBACK, nullptr, nullptr, &help_lkrmac, cb_lkrmac),
        build(57, "summary", 2005, QGOPT_OPTARG, QGOPT_BITS, &ov.summary, summary_subs, &help_summary),
        build(42, "scandep", 1000, 0, QGOPT_FLAG, &ov.scandep, nullptr, &help_scandep),
        build(80, "stack", 1000, QGOPT_OPTARG | QGOPT_ONCE, QGOPT_CHOICE, &ov.stack, stack_subs, &help_stack),
        build(6, "errformat", 9970, QGOPT_OPTARG, QGOPT_CALLBACK, nullptr, nullptr, &help_errformat, cb_format),
        build(7, "warnformat", 9960, QGOPT_OPTARG, QGOPT_CALLBACK, nullptr, nullptr, &help_warnformat, cb_format),
        build(8, "msgformat", 9960, QGOPT_OPTARG, QGOPT_CALLBACK, nullptr, nullptr, &help_msgformat, cb_format),
        build(22, "pass1", 1010, 0, QGOPT_CALLBACK, nullptr, nullptr, &help_pass1, cb_stopEarly),
        build(21, "pre", 1010, 0, QGOPT_CALLBACK, nullptr, nullptr, &help_pre, cb_stopEarly),
        build(54, "runtime", 1000, QGOPT_OPTARG, QGOPT_BITS, &ov.runtime, runtime_subs, &help_runtime),
        build(46, "P", 1000, 0, QGOPT_FLAG, &ov.preasm, nullptr, &help_preasm),
        build(34, "asmlist", 1000, 0, QGOPT_FLAG, &ov.asmlist, nullptr, &help_asmlist),
        build(36, "tavro", 1000, 0, QGOPT_FLAG, &ov.tavro, nullptr, &help_tavro),
        build(38, "shroud", 1000, 0, QGOPT_FLAG, &ov.shroud, nullptr, &help_shroud),
        build(41, "proto", 1000, 0, QGOPT_FLAG, &ov.proto, nullptr, nullptr),
        build(90, "ptr", 1000, 0, QGOPT_FLAG, &ov.ptr, nullptr, nullptr),
        build(92, "debugflp", 1000, 0, QGOPT_FLAG, &ov.debugflp, nullptr, nullptr),
        build(89, "leanp1", 1000, 0, QGOPT_FLAG, &ov.leanp1, nullptr, nullptr),
        build(0, nullptr, 0, 0, 0, nullptr, nullptr, nullptr),
    };
}

// The sub-option flags as built; the start-up defaults move them.
std::vector<std::pair<qgopt_subopt_t *, uint32_t>> &built_flags()
{
    static std::vector<std::pair<qgopt_subopt_t *, uint32_t>> flags;
    return flags;
}

std::vector<qgopt_t> &table()
{
    static std::vector<qgopt_t> t = [] {
        std::vector<qgopt_t> made = make_table();
        for (const qgopt_t &r : made)
            for (qgopt_subopt_t *s = r.subopts; s && s->names; s++)
                built_flags().push_back({s, s->flags});
        return made;
    }();
    return t;
}

// "name", "<", "=", the argument word and ">" as the listing shows them.
std::string option_form(const qgopt_t &r)
{
    std::string s = r.name;
    const bool opt = (r.flags & QGOPT_OPTARG) != 0;
    if (opt)
        s += '<';
    if (r.flags & (QGOPT_ARG | QGOPT_OPTARG)) {
        if (strlen(r.name) > 1)
            s += '=';
        switch (r.kind) {
        case QGOPT_INTEGER: s += "number"; break;
        case QGOPT_HEX: s += "value"; break;
        case QGOPT_RANGES: s += "lo-hi<,lo-hi,...>"; break;
        case QGOPT_MEMSPEC: s += "<+|->lo-hi<,...>"; break;
        default: s += "argument"; break;
        }
    }
    if (opt)
        s += '>';
    return s;
}

void print_list()
{
    std::vector<qgopt_t> copy;
    for (qgopt_t *r = options_table(); r->rank != 0; r++)
        copy.push_back(*r);
    std::stable_sort(copy.begin(), copy.end(), [](const qgopt_t &a, const qgopt_t &b) {
        if (!a.name || !b.name)
            return !a.name && b.name;
        return strcmp(a.name, b.name) < 0;
    });
    printf("\nCompiler Options:\n\n\n");
    for (const qgopt_t &r : copy) {
        if (!r.name || !r.help || !r.help->brief)
            continue;
        printf(" %-2s  ", (r.flags & QGOPT_STOP) ? "!" : "");
        printf(" %-30s %s\n", option_form(r).c_str(), r.help->brief);
    }
    printf("\n ! Compilation stops after processing this option\n\n"
           "Help for a specific option can be obtained by specifying an argument to %s.\n\n",
           "help");
}

void print_one(const qgopt_t &r)
{
    printf("%s", r.name);
    if (r.help && r.help->brief)
        printf(": %s", r.help->brief);
    printf("\n\n%s", r.help && r.help->text ? r.help->text : "");
    if (r.kind < QGOPT_BITS || r.kind > QGOPT_KEYWORD)
        return;
    static const char *const heads[] = {
        nullptr,
        "This option may have any of the following arguments:",
        "This option may have one of the following arguments:",
        "This option may have any of the following arguments:",
        "The argument to this option must be one of the following:",
    };
    printf("%s\n\n", heads[r.kind]);
    for (const qgopt_subopt_t *s = r.subopts; s && s->names; s++) {
        if (!s->help)
            continue;
        std::string names = s->names;
        if (s->argbuf)
            names += ":argument";
        printf(" %c  %-20s %s\n", (s->flags & QGOPT_DEFAULT) ? '*' : ' ', names.c_str(), s->help);
    }
    if (r.kind == QGOPT_BITS) {
        printf("\n    %-20s %s\n", "all", "All of the above");
        printf("    %-20s %s\n", "none", "None of the above");
        printf("    %-20s %s\n", "default", "Default values (*)");
    } else if (r.kind == QGOPT_CHOICE) {
        printf("\n    %-20s %s\n", "default", "Default value (*)");
    } else if (r.kind == QGOPT_BITLIST) {
        printf("    %-20s %s\n", "default", "Default value (*)");
    }
    printf("\n");
}

} // namespace

qgopt_t *options_table()
{
    return table().data();
}

void options_setDefaults(bool rawStdC99)
{
    for (qgopt_t *r = options_table(); r->rank != 0; r++)
        qgopt_reset(r);
    // The target's elf comes last and wins over the pipeline's intel.
    qgopt_setValue(qgopt_findById(options_table(), 56), 0x4000);
    qgopt_setValue(qgopt_findById(options_table(), 55), 0x4);
    qgopt_setValue(qgopt_findById(options_table(), 54), 0xFF08FA5F);
    ov.errors = 0;
    ov.elfWord = 1;
    cf.f_idlen = 255;
    qgopt_setValue(qgopt_findById(options_table(), 103), rawStdC99 ? 2 : 1);
    ov.flt = ov.dbl = rawStdC99 ? 2 : 1;
}

void options_afterHook(uint32_t id)
{
    qgopt_t *t = options_table();
    if (id == 40) {
        qgopt_setValue(qgopt_findById(t, 60), 2);
        qgopt_setValue(qgopt_findById(t, 59), 2);
    } else if (id == 56 && (ov.output & 0x4000) && !ov.elfArg.empty()) {
        ov.elfWord = 0;
        std::string rest = ov.elfArg;
        for (size_t start = 0; start <= rest.size();) {
            size_t colon = rest.find(':', start);
            std::string word = rest.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
            if (strcasecmp(word.c_str(), "multilocs") == 0)
                ov.elfWord |= 1;
            else
                alert_noloc(1468, word.c_str());
            if (colon == std::string::npos)
                break;
            start = colon + 1;
        }
    }
}

void options_help(qgopt_t *, const char *option)
{
    main_banner(nullptr, nullptr);
    printf("\n");
    if (option) {
        const char *p = option;
        while (*p && !isalpha(static_cast<unsigned char>(*p)) && *p != '_')
            p++;
        const char *e = p;
        while (*e && (isalpha(static_cast<unsigned char>(*e)) || *e == '_' || *e == '1'))
            e++;
        std::string name(p, e);
        if (qgopt_t *r = name.empty() ? nullptr : qgopt_findByName(options_table(), name.c_str())) {
            print_one(*r);
            fflush(stdout);
            return;
        }
        printf("Bad option: %s\n", p);
    }
    print_list();
    fflush(stdout);
}

void options_reset()
{
    table();
    table() = make_table();
    ov = options_values_t{};
    chosen_chip.clear();
    for (auto &f : built_flags())
        f.first->flags = f.second;
}
