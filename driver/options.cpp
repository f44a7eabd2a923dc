/*
 * Defines the driver's command-line options as one ranked table and carries out those that do more
 * than store a value. A record ties a name to an argument kind, a field of ov and, where needed, a
 * callback; nameless records are steps between them, such as checking that a device was chosen or
 * setting up its memory. Later steps build on earlier ones, so the device has to be known before
 * its errata, its memory and the --rom and --ram changes. Values gather in ov and reach the rest
 * of the driver through cf when options_publish copies them. options_setDefaults gives the
 * start-up values, and options_reset returns the table, ov and the sub-option flags to their
 * initial state. The latter part prints help and writes the device lists and HTML pages.
 */
#include "options.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <vector>

#include "alert.h"
#include "chip.h"
#include "chipinfo.h"
#include "cfgdata.h"
#include "compiler_info.h"
#include "html.h"
#include "interrupts.h"
#include "mapinfo.h"
#include "driver.h"
#include "stringcache.h"
#include "osdep_path.h"
#include "qvdebug.h"
#include "registry.h"
#include "app.h"
#include "main.h"
#include "state.h"
#include "lists.h"
#include "zep18_memory.h"

// The records built by make_table hold pointers to this object's fields, so it must stay at one
// address. options_reset therefore assigns a fresh value to it instead of replacing the object.
options_values_t ov;

namespace {

// A semicolon separates alternative spellings of one entry, and a null name ends the array. The
// numbered levels, speed and space all contain bit 0x1, which is also the value of "asm": 0x10201
// for level 2 is 0x10000 + 0x200 + 0x1. Entries without a help text are accepted but left out by
// print_one.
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

// Each format is one bit of ov.output, so several can be asked for at once. The text after "elf:"
// is collected in ov.elfArg and taken apart later by options_afterHook, which tests the same
// 0x4000.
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

// The default marks here are only the built-in ones: options_setDefaults sets the option to 0x4,
// which is "gcc" alone.
qgopt_subopt_t dep_subs[] = {
    {0x1, "stop", "Stop the compilation process after dependency files are generated", nullptr, QGOPT_DEFAULT},
    {0x2, "list", "Create a dependency file as a list (*.dep)", nullptr, QGOPT_DEFAULT},
    {0x4, "gcc", "Create a GCC style dependency file (*.d)", nullptr, QGOPT_DEFAULT},
    {0x8, "sys", "Include system headers in dependency files", nullptr, QGOPT_DEFAULT},
    {0, nullptr, nullptr, nullptr, 0},
};

// Value 2 is tested by number in options_general, for the warning options and for --smartioformat,
// so the two must change together.
qgopt_subopt_t std_subs[] = {
    {1, "c89;c90", "Support ISO C90 programs", nullptr, QGOPT_DEFAULT},
    {2, "c99", "Support ISO C99 programs", nullptr, 0},
    {0, nullptr, nullptr, nullptr, 0},
};

// Levels are stored unsigned, so -9 becomes 0xFFFFFFF7 and phase_warnlevel casts it back. Level 0
// has the value 0 and is the default, which is why a table ends at a null name and not at a zero
// value.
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
// Value 2 means 32 bits here and in double_subs, which lets options_setDefaults and
// options_afterHook use one number for both types.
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

// Bit 0x20, "xml", is also switched on by --memorysummary in options_general, on top of whatever
// this list selected.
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


qgopt_subopt_t debugger_subs[] = {
    {1, "none", "No debugger", nullptr, 0},
    {4, "kdx2", "Lumora KDX2", nullptr, 0},
    {8, "kdx3", "Lumora KDX3", nullptr, 0},
    {0x10, "kdx4", "Lumora KDX4", nullptr, 0},
    {0x800, "kdx5", "Lumora KDX5", nullptr, 0},
    {0x20, "pranix2", "Lumora Pranix 2", nullptr, 0},
    {0x40, "pranix3", "Lumora Pranix 3", nullptr, 0},
    {0x80, "pranix4", "Lumora Pranix 4", nullptr, 0},
    {0x1000, "pranix5", "Lumora Pranix 5", nullptr, 0},
    {0x100, "plimo", "Lumora PLIMO", nullptr, 0},
    {0x200, "vornisk", "Lumora VORN ISK", nullptr, 0},
    {0x400, "kmx4", "Lumora KMX4", nullptr, 0},
    {0, nullptr, nullptr, nullptr, 0},
};
// No entry is marked as the default. ov.undefints stays 0 while nothing was chosen, and
// symbol_file takes that 0 as leave to pick 4 or 1 itself.
qgopt_subopt_t undefints_subs[] = {
    {1, "ignore", "Leave the unassigned interrupt vectors unprogrammed", nullptr, 0},
    {2, "reset", "Program unassigned interrupt vectors to reset", nullptr, 0},
    {4, "swbp", "Program unassigned interrupts vectors with a software breakpoint", nullptr, 0},
    {0, nullptr, nullptr, nullptr, 0},
};
qgopt_subopt_t addrqual_subs[] = {
    {1, "ignore", "address space qualifiers are ignored", nullptr, QGOPT_DEFAULT},
    {2, "request", "address space qualifiers treated as hints", nullptr, 0},
    {4, "require", "address space qualifiers treated as requirement", nullptr, 0},
    {8, "reject", "address space qualifiers are not permitted", nullptr, 0},
    {0, nullptr, nullptr, nullptr, 0},
};
qgopt_subopt_t parser_subs[] = {
    {1, "lean", "Do not include unused symbols in intermediate files", nullptr, QGOPT_DEFAULT},
    {2, "rich", "Include unused symbols in intermediate files", nullptr, 0},
    {0, nullptr, nullptr, nullptr, 0},
};
qgopt_subopt_t pragmaconfig_subs[] = {
    {1, "driver", "The driver writes assembly code to program conifg & idloc registers", nullptr, QGOPT_DEFAULT},
    {2, "as", "The cgen uses the config assembler directive to program conifg & idloc registers", nullptr,
     QGOPT_DEFAULT},
    {0, nullptr, nullptr, nullptr, 0},
};
qgopt_subopt_t romforge_subs[] = {
    {2, "driver", "Driver performs all ROMFORGE opertions", nullptr, 0},
    {4, "utility", "ROMFORGE utility performs all operations", nullptr, QGOPT_DEFAULT},
    {0, nullptr, nullptr, nullptr, 0},
};
qgopt_subopt_t char_subs[] = {
    {1, "unsigned", "char type is unsigned", nullptr, 0},
    {2, "signed", "char type is signed", nullptr, 0},
    {0, nullptr, nullptr, nullptr, 0},
};
// "std" has the value 0, so a zero in ov.callgraph is a real choice and not a sign that nothing
// was selected.
qgopt_subopt_t callgraph_subs[] = {
    {0, "std", "Short form", nullptr, 0},
    {2, "crit", "Critical paths only", nullptr, 0},
    {3, "full", "Fully expanded", nullptr, 0},
    {1, "none", "None", nullptr, QGOPT_DEFAULT},
    {0, nullptr, nullptr, nullptr, 0},
};
qgopt_subopt_t codecov_subs[] = {
    {0, "none", "No code coverage", nullptr, 0},
    {1, "ram", "Record coverage data in RAM", nullptr, 0},
    {0, nullptr, nullptr, nullptr, 0},
};
qgopt_subopt_t isa_subs[] = {
    {0, "std", "Standard instruction set", nullptr, 0},
    {1, "xinst", "Extended instruction set", nullptr, 0},
    {0, nullptr, nullptr, nullptr, 0},
};
qgopt_subopt_t sivt_subs[] = {
    {1, "on", "Enable SIVT feature", nullptr, 0},
    {0, "off", "Disable SIVT feature", nullptr, QGOPT_DEFAULT},
    {0, nullptr, nullptr, nullptr, 0},
};
qgopt_subopt_t emi_subs[] = {
    {1, "bytewrite", "byte write mode", nullptr, 0},
    {2, "byteselect", "byte select mode", nullptr, 0},
    {4, "wordwrite", "word write mode", nullptr, 0},
    {0, nullptr, nullptr, nullptr, 0},
};
qgopt_subopt_t cacheconst_subs[] = {
    {0, "auto", "cache constants if RAM is available and code size will be smaller", nullptr, QGOPT_DEFAULT},
    {1, "off", "do not cache constants", nullptr, 0},
    {2, "on", "cache constants if RAM is available", nullptr, 0},
    {0, nullptr, nullptr, nullptr, 0},
};
qgopt_subopt_t memmodel_subs[] = {
    {1, "s;small", "Small memory model", nullptr, 0},
    {2, "l;large", "Large memory model", nullptr, 0},
    {0, nullptr, nullptr, nullptr, 0},
};
qgopt_subopt_t cp_subs[] = {
    {1, "16", "16 bit", nullptr, 0},
    {2, "24", "24 bit", nullptr, 0},
    {4, "auto", "Choose based on the target device", nullptr, QGOPT_DEFAULT},
    {0, nullptr, nullptr, nullptr, 0},
};
// options_errataDefaults compares each whole name with the words of the device's errata text, so a
// name here must be a single spelling; one with a semicolon in it would never match.
// options_printErrata prints the help text of each active entry, so an entry needs one.
qgopt_subopt_t errata_subs[] = {
    {0x1, "4000", "Address 4000h boundary", nullptr, 0},
    {0x2, "fastints", "Corrupted fast interrupt shadow registers", nullptr, 0},
    {0x4, "lfsr", "LFSR instruction memory corruption", nullptr, 0},
    {0x8, "minus40", "Faulty table reads at -40 degrees C", nullptr, 0},
    {0x10, "reset", "GOTO instruction at reset vector must be preceded by NOP", nullptr, 0},
    {0x20, "bsr15", "Peripherals can misbehave if BSR = 15", nullptr, 0},
    {0x40, "daw", "DAW instruction may improperly clear CARRY bit", nullptr, 0},
    {0x80, "eedat", "Read EEDAT immediately after setting RD bit", nullptr, 0},
    {0x100, "eeadr", "Don't set RD immediately after loading EEADR", nullptr, 0},
    {0x200, "eelvd", "Internal VRef must be enabled to write EEPROM", nullptr, 0},
    {0x400, "fllvd", "Internal VRef must be enabled to write flash", nullptr, 0},
    {0x800, "tblwtint", "Specifically disable interrupt sources during tblwt instruction", nullptr, 0},
    {0x1000, "FW4000", "Writes to flash must target opposite side of 4000h boundary", nullptr, 0},
    {0x2000, "resetram", "Data in RAM location can be corrupted if async. reset occurs during write", nullptr, 0},
    {0x4000, "fetch", "Corruptable instruction fetch. Applying FFFFh at specific locations", nullptr, 0},
    {0x8000, "clocksw", "Clock switching can cause a single corrupted instruction", nullptr, 0},
    {0x10000, "branch", "PC becomes invalid when restoring from an interrupt during a BRA or BRW instruction",
     nullptr, 0},
    {0x20000, "brknop2", "No stopping on H/W breakpoints after NOP2", nullptr, 0},
    {0x40000, "nvmreg", "Setup NVMREG to enable PFM table reads", nullptr, 0},
    {0x80000, "bsr63", "MOVFF corruption when BSR = 63", nullptr, 0},
    {0, nullptr, nullptr, nullptr, 0},
};
// With a bit set here the run may do without a device: options_errataDefaults then prints the
// information and ends.
qgopt_subopt_t info_subs[] = {
    {0x1, "builtins", "List built in functions", nullptr, 0},
    {0x2, "defines", "List defined macros", nullptr, 0},
    {0x4, "defvals", "List defined macros with values", nullptr, 0},
    {0x8, "devices;chips", "List supported devices", nullptr, 0},
    {0x10, "headers", "List included header files", nullptr, 0},
    {0x20, "conf", "List built in functions and defined macros in predefined.conf style", nullptr, 0},
    {0, nullptr, nullptr, nullptr, 0},
};
qgopt_subopt_t ptrstyle_subs[] = {
    {0x1, "v2", "Version 2.xx style pointers", nullptr, QGOPT_DEFAULT},
    {0x2, "v3", "Version 3.xx style pointers", nullptr, 0},
    {0, nullptr, nullptr, nullptr, 0},
};

// The texts are named constants with static lifetime because the records keep plain pointers to
// them, and those must stay good when options_reset builds a new table.
#define HELP(var, brief, text) const qgopt_help_t var = {brief, text}
HELP(help_debugger, "Set debugger environment",
     "Selects the debugger the program is built for; the start-up code and the\n"
     "memory reserved for the debugger follow it.\n");
HELP(help_errfile, "Redirect compile errors",
     "Switches the message templates on. With a file name the messages go to that\n"
     "file, which is created; \"+file\" appends to it.\n");
HELP(help_msgdisable, "Disable warning messages",
     "Disables warnings by number: a comma-separated list of message numbers, each\n"
     "optionally followed by \":off\".\n");
HELP(help_chipinfo, "Chip information", "Lists the supported devices with their program and data memory sizes.\n");
HELP(help_ver, "Version information", "Shows the version of the compiler and stops.\n");
HELP(help_memmap, "Display memory map",
     "Prints the memory summaries from an existing map file and stops; no file is\n"
     "compiled.\n");
HELP(help_errata, "Specify errata work-arounds",
     "Selects the errata work-arounds the compiler applies. The device selects the\n"
     "default work-arounds; a list without a leading sign replaces them.\n");
HELP(help_rom, "Specify ROM ranges",
     "Sets the program memory the program may use. \"default\" keeps the device's\n"
     "memory; a list of hexadecimal ranges replaces it, as in --rom=0-7FFF, and ranges\n"
     "with a sign adjust it, as in --rom=default,-7F00-7FFF (remove) or +8000-9FFF\n"
     "(add). \"none\" leaves no program memory.\n");
HELP(help_ram, "Specify RAM ranges",
     "Sets the data memory the program may use, in the forms of --rom: for example\n"
     "--ram=default,-100-1FF removes a bank and --ram=0-FF,200-2FF replaces it.\n");
HELP(help_undefints, "Program Unassigned Interrupt Vectors",
     "Selects what the unused interrupt vectors hold.\n");
HELP(help_outfile, "Output file", "Sets the base name of the output files; a directory in it becomes the output\n"
                                  "directory.\n");
HELP(help_outdir, "Output directory", "Sets the directory the output files are written to.\n");
HELP(help_heap, "Specify maximum heap size",
     "Sets the largest size of the heap: a number of bytes, or the keyword \"auto\"\n"
     "for a size computed from the free memory.\n");
HELP(help_objdir, "Object files directory",
     "Sets the directory the intermediate files are written to; it must exist.\n");
HELP(help_strict, "Strict ANSI keywords", "Accepts only the keywords of the C standard.\n");
HELP(help_codecov, "Set code coverage", "Selects the code-coverage instrumentation.\n");
HELP(help_addrqual, "Specify address space qualifier handling",
     "Selects how address-space qualifiers are treated.\n");
HELP(help_parser, "Specify parser options", "Selects which symbols the parser keeps in the intermediate files.\n");
HELP(help_char, "Default character type (defunct)", "Selected the signedness of plain char; has no effect.\n");
HELP(help_mapfile, "Generate map file", "Writes the link map, to the named file or to the output name with .map.\n");
HELP(help_fill, "Specify a ROM-fill value for unused memory",
     "Fills unused program memory: code@start:end, the code in hexadecimal.\n");
HELP(help_serial, "Insert a hexadecimal code or serial number",
     "Stores a hexadecimal code at an address: code@address.\n");
HELP(help_emi, "External memory interface mode", "Selects the mode of the external memory interface.\n");
HELP(help_codeoffset, "Specify ROM address",
     "Moves the start of the program code to the given hexadecimal address.\n");
HELP(help_checksum, "Calculate a checksum and store the result in program memory",
     "Computes a checksum over a range and stores it: start-end@destination, then\n"
     "keys such as width=, algorithm=, offset=, xor=, code=, polynomial=, revword=\n"
     "and skip=.\n");
HELP(help_setup, "Setup the product", "Runs the installation set-up and stops.\n");
#undef HELP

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
// The pieces are joined as adjacent string literals, so the macro's argument has to be a literal
// too.
#define FORMAT_TEXT(what)                                                                                          \
    "Sets the layout of " what " with a template. In it %f stands for the file name, %l for the\n"                \
    "line, %n for the message number, %c for the column and %s for the message text.\n"
const qgopt_help_t help_errformat = {"Error format", FORMAT_TEXT("error messages")};
const qgopt_help_t help_warnformat = {"Warning format", FORMAT_TEXT("warnings")};
const qgopt_help_t help_msgformat = {"Message format", FORMAT_TEXT("other messages")};
#undef FORMAT_TEXT
const qgopt_help_t help_pass1 = {"Produce Veltrona intermediate P-code", "Stops after the p1 files are made.\n"};
const qgopt_help_t help_pre = {"Preprocess only", "Only preprocesses the C sources.\n"};

// Takes the option's id: 6 for errors, 7 for warnings, and anything else is stored as the format
// of other messages. A null argument stores an empty template.
void cb_format_text(uint32_t id, const char *arg)
{
    (id == 6 ? ov.errformat : id == 7 ? ov.warnformat : ov.msgformat) = arg ? arg : "";
}

// Hooks supplied through options_setPhaseActions. Both may be null: the init step is then skipped,
// while a banner that has to be shown falls back on main_banner.
struct phase_actions_t {
    // Called by phase_init once cf holds the values read so far.
    void (*init)() = nullptr;
    // phase_banner honours quiet mode before calling this; --setup, --ver and the device listing
    // call it without asking.
    void (*banner)() = nullptr;
};
phase_actions_t phases;
// Keeps the --smartioformat warning to one per run, however often the option is given.
bool smartio_warned = false;
// Set by --lang even without an argument; options_setup runs lang_setup only when it is set.
bool lang_given = false;

// Returns an owned copy of the normalised path, or of the path as given when normalising yields
// null. The path itself must not be null, since it is the fallback.
std::string normalised(const char *path)
{
    char *n = osd_normalize_path(path);
    std::string out = n ? n : path;
    // The text was already copied into the string, and free accepts the null of the fallback case.
    free(n);
    return out;
}

void phase_init(qgopt_t *, const char *)
{
    // Publishing comes first so that the init hook finds the early options, such as -Q, in cf.
    options_publish();
    if (phases.init)
        phases.init();
}

void phase_warnlevel(qgopt_t *, const char *)
{
    // The cast brings back the sign lost in the unsigned option value: 0xFFFFFFFD becomes -3
    // again.
    cf.f_warn = static_cast<int32_t>(ov.warn);
    set_warnlevel(static_cast<int>(cf.f_warn));
}

// Every run needs a device, except one that only asks for the compiler's
// information; the device's errata become the --errata default.
void options_errataDefaults(qgopt_t *, const char *)
{
    if (!co.device) {
        // Only --info gets by without a device. The values are published, the information is
        // printed and the run ends with status 0, before the error below is reached.
        if (ov.info) {
            options_publish();
            cinfo_print();
            cleanup(0);
        }
        alert_noloc(902, "QV8");
        return;
    }
    if (!co.device->c_errata)
        return;
    const char *text = co.device->c_errata;
    // Gathers the value of each entry named in the device's list. A text of "4000,lfsr" gives 0x1
    // + 0x4 = 0x5, and words that match no entry add nothing.
    uint32_t bits = 0;
    for (const qgopt_subopt_t *e = errata_subs; e->names; e++) {
        const size_t n = strlen(e->names);
        for (const char *p = text; *p;) {
            // Words end at a comma, a semicolon or the end of the text.
            const size_t len = strcspn(p, ",;");
            // The length test keeps one name from matching the beginning of another: "reset" has 5
            // letters and "resetram" 8, so a device listing the latter does not get bit 0x10. Case
            // is ignored.
            if (len == n && strncasecmp(p, e->names, n) == 0)
                bits |= e->value;
            p += len;
            // The separator is skipped only if there is one, so that p never passes the
            // terminating zero.
            if (*p)
                p++;
        }
    }
    // This step ranks just above --errata, so the device's set is in place before a list given by
    // the user replaces or adjusts it.
    qgopt_setValue(qgopt_findById(options_table(), 85), bits);
}

// The memory spaces and classes of the selected device.
void phase_memory(qgopt_t *, const char *)
{
    // Ranked below --chip and above --rom and --ram, since those two edit the spaces that
    // driver_initMemory is called to set up. Without a device nothing is done.
    if (co.device)
        driver_initMemory();
}

// --rom and --ram: a range list that replaces the device's memory, or
// adjusts it with signed ranges; "default" keeps it.
void options_memRange(qgopt_t *rec, const char *arg)
{
    const char *text = arg ? arg : "";
    // Both options share this handler. Id 66 is --rom and works on the "code" space; --ram works
    // on "data".
    const bool rom = rec->id == 66;
    // The ranges belong to the device's spaces, so without a device there is nothing to change.
    if (!co.device)
        return;
    // "default" alone leaves everything as it is. Followed by a comma it is cut off:
    // "default,-7F00-7FFF" goes on as "-7F00-7FFF" with the device's ranges still in place.
    if (strncasecmp(text, "default", 7) == 0) {
        if (!text[7])
            return;
        if (text[7] != ',')
            alert_noloc(906, rec->name);
        text += 8;
    } else if (*text != '+' && *text != '-') {
        // A text without a leading sign replaces the memory, so the space is emptied before the
        // new ranges are added. With 0-7FFF the space then holds that range alone.
        lists_space_t *space = zep18_space(rom ? "code" : "data");
        if (space) {
            lists_clearSpaceRanges(space);
            space->replaced = 1;
        }
    } else if (!text[1]) {
        return;
    }
    // Given alone, "none" has already emptied the space above and no ranges are left to add.
    if (strcasecmp(text, "none") == 0)
        return;
    // A text with no range in it names another memory space. A leading plus is taken off the name
    // here and looked at again below.
    const char *tag = *text == '+' ? text + 1 : text;
    // The search for a dash starts at the second character, because a first one may be a sign:
    // "-7F00-7FFF" still has its inner dash and is a range list, while "+name" has none and is a
    // space name. An empty text is not stepped over.
    if (!strchr(tag + (*tag ? 1 : 0), '-')) {
        lists_space_t *tagged = lists_findSpace(zep18_spaces(), tag);
        lists_space_t *current = zep18_space(rom ? "code" : "data");
        // The full name is compared as well, so the tag must spell the whole name of the space
        // that was found, in either case.
        if (!tagged || strcasecmp(tagged->name, tag) != 0)
            alert_noloc(907, tag, rec->name);
        // A space cannot lend memory to itself.
        if (tagged == current)
            alert_noloc(906, rec->name);
        if (!current)
            return;
        // Taken before any class is moved, so it is the tagged space's own first class and not one
        // of those appended below.
        const lists_class_t *first = tagged->classes;
        if (*text == '+') {
            // A tagged space lends its first class's memory to every class here.
            if (first)
                for (lists_class_t *c = current->classes; c; c = c->next) {
                    // The ranges are added to what each class already has, and the used ranges go
                    // to the separate used list in the same way.
                    for (const lists_range_t *r = first->ranges; r; r = r->next)
                        lists_addClassRange(c, LISTS_RANGES, r->lo, r->hi, 0);
                    for (const lists_range_t *r = first->used; r; r = r->next)
                        lists_addClassRange(c, LISTS_USED, r->lo, r->hi, 0);
                }
            return;
        }
        // Without '+' this space's classes move into the tagged one and take
        // its first class's memory in place of their own.
        lists_class_t *moved = current->classes;
        // The list is detached first, which leaves the current space without classes while they
        // change owner.
        current->classes = nullptr;
        // Each class gets its own copies of the ranges, as the lists are cleared and extended
        // class by class. If the tagged space has no class, the moved ones end up with no ranges.
        for (lists_class_t *c = moved; c; c = c->next) {
            lists_clearClassRanges(c);
            c->ranges = first ? lists_copyRanges(first->ranges) : nullptr;
            c->used = first ? lists_copyRanges(first->used) : nullptr;
            c->space = tagged;
        }
        // The moved classes go to the end, so the tagged space's first class stays first.
        lists_class_t **tail = &tagged->classes;
        while (*tail)
            tail = &(*tail)->next;
        *tail = moved;
        return;
    }
    // The parser takes plain function pointers, which the lambdas can be only without captures, so
    // the option's id travels through the context pointer.
    struct ctx_t {
        uint32_t id;
    } ctx{rec->id};
    auto add = [](void *c, uint32_t lo, uint32_t hi) { driver_addMemRange(static_cast<ctx_t *>(c)->id, lo, hi); };
    auto remove = [](void *c, uint32_t lo, uint32_t hi) {
        driver_reserveMemRange(static_cast<ctx_t *>(c)->id, lo, hi);
    };
    // Ranges to be included come back through add and ranges to be taken away through remove. A
    // list that cannot be parsed is reported under the option's name.
    if (!chipinfo_parseRangeList(text, &ctx, add, remove))
        alert_noloc(906, rec->name);
}

void phase_errorlimit(qgopt_t *, const char *)
{
    // Zero means that --errors was not given, and the limit already in force is kept.
    if (ov.errors) {
        cf.f_errors = static_cast<int>(ov.errors);
        set_maxerrors(ov.errors);
    }
}

void phase_banner(qgopt_t *, const char *)
{
    // Options handled since phase_init, --getoption among them, may have changed ov.quiet, so cf
    // is brought up to date before it is tested.
    options_publish();
    if (!cf.f_quiet && phases.banner)
        phases.banner();
}

void open_errfile(const char *arg)
{
    // The message templates are switched on even when no file name follows.
    set_use_formats(1);
    if (!arg || !*arg)
        return;
    FILE *f = nullptr;
    const char *name = arg;
    // "+file" opens an existing file without truncating it and moves to its end. If that open
    // fails, f stays null and the ordinary "w" below creates the file. A lone "+" is taken as a
    // file name.
    if (arg[0] == '+' && arg[1]) {
        name = arg + 1;
        if ((f = fopen(name, "r+")) != nullptr)
            fseek(f, 0, SEEK_END);
    }
    if (!f)
        f = fopen(name, "w");
    if (!f)
        alert_noloc(141, "error", name);
    // A later use of the option replaces the earlier file, which is closed only after the new one
    // was opened.
    if (co.errfp)
        fclose(co.errfp);
    co.errfp = f;
    // The name without its plus sign.
    co.errfile = name;
}

void set_format(uint32_t id, const char *arg)
{
    set_use_formats(1);
    // Without a template the option merely switches the formats on.
    if (!arg)
        return;
    cb_format_text(id, arg);
    // The template also goes into the environment, where child processes inherit it; the final 1
    // overwrites a value that is already there.
    setenv(id == 6 ? "OVC_ERR_FORMAT" : id == 7 ? "OVC_WARN_FORMAT" : "OVC_MSG_FORMAT", arg, 1);
    set_use_formats(1);
    set_default_formats(nullptr, nullptr, nullptr);
}

void select_chip(const char *name)
{
    // A later --chip replaces the device.
    if (co.device)
        chipinfo_free(co.device);
    // The pointer is cleared before the lookup, so nothing called meanwhile can reach the device
    // that was just freed.
    co.device = nullptr;
    co.device = chipinfo_get(chip_INI_path(name), name);
    // --maxizep ranks just above --chip, so its flag is known by the time the device is loaded.
    if (co.device && ov.maxizep)
        chip_maximize(co.device);
}

void symbol_file(const char *arg)
{
    // The bare option switches symbols on, "off" in any case switches them off, and any other
    // argument becomes the file's name.
    ov.symfile = 1;
    if (arg && strcasecmp(arg, "off") == 0)
        ov.symfile = 0;
    else if (arg)
        ov.symfileName = arg;
    // Picks a default only while --undefints has made no choice, and that option ranks higher so
    // that its choice is already known here. The values are those of undefints_subs: 4 is the
    // software breakpoint and 1 leaves the vectors unprogrammed.
    if (co.device && ov.undefints == 0)
        ov.undefints = chip_supportsHIVT(co.device) ? 4 : 1;
}

void object_dir(const char *arg)
{
    // The directory must already exist; it is not created here.
    if (!osd_isdir(arg))
        alert_noloc(1180, arg);
    // The full path is a separate allocation that this function frees after taking its copy.
    char *full = osd_fullpath(arg);
    co.intdir = normalised(full);
    free(full);
}

void device_pack(const char *arg)
{
    ov.dfp = normalised(arg);
    // The device data is looked for in the pack's "zep" directory. Registering it as REG_DAT also
    // redirects options_forEachDevice, which reads its lists from there.
    const std::string dat = ov.dfp + "/zep";
    if (!reg_set_path(REG_DAT, dat.c_str()))
        alert_noloc(1180, ov.dfp.c_str());
    open_edf_dir(dat.c_str());
}

// --setup: the installation's directory, or its set-up in the one given.
// A failed set-up ends with 8, the status installers look for.
void options_setup(qgopt_t *, const char *arg)
{
    if (phases.banner)
        phases.banner();
    else
        main_banner(nullptr, nullptr);
    // Without an argument only the installation directory is printed, as an empty line if none is
    // known, and the run ends successfully.
    if (!arg) {
        const char *dir = reg_instdir(REG_BASE);
        printf("%s\n", dir ? dir : "");
        fflush(stdout);
        cleanup(0);
    }
    // The directory is checked before any set-up work begins.
    if (!osd_isdir(arg)) {
        alert_numbered_text(1180, "E", "Directory \"%s\" does not exist.", arg);
        alert_numbered_text(883, "E", "Setup failed.");
        cleanup(8);
    }
    // The result is held back because the language is set up on both outcomes, and only then is
    // success or failure reported.
    const int failed = reg_setup(arg);
    alert_set_language(9);
    if (lang_given)
        lang_setup();
    if (failed) {
        alert_numbered_text(883, "E", "Setup failed.");
        cleanup(8);
    }
    alert_noloc(881);
    cleanup(0);
}

void options_msgDisable(qgopt_t *, const char *arg)
{
    // The option's argument is optional in the table, so a missing or empty list has to be turned
    // down here.
    if (!arg || !*arg)
        alert_noloc(906, "msgdisable");
    // Repeated options build one comma-separated list: "1,2" followed by "3" gives "1,2,3".
    if (!co.msgdisable.empty())
        co.msgdisable += ',';
    co.msgdisable += arg;
    // Only the new part is applied, as the earlier ones took effect when they were read.
    alert_disable_list(arg);
}

// Serves --pass1, id 22, and --pre. The flag goes straight into cf, which options_publish does not
// overwrite.
void cb_stopEarly(qgopt_t *rec, const char *)
{
    (rec->id == 22 ? cf.f_pass1 : cf.f_pre) = true;
    // Both options also imply -C, which options_publish passes on as cf.f_compile.
    ov.compile = 1;
}

// The marks are the built-in defaults; options_setDefaults replaces them with 0xFF08FA5F. That
// value contains 0x1, 0x2 and 0x4 (init, clear, clib) but neither 0x20 (no_startup) nor 0x80
// (config). "oscval" and "ivt" collect an argument in ov.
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
    // Both -N=64 and -N64 are accepted.
    const char *p = arg && *arg == '=' ? arg + 1 : arg;
    if (!p || !*p) {
        alert_noloc(2041, "-N");
        return;
    }
    // Text that does not begin with a number reads as 0 and so fails the range check below.
    long n = strtol(p, nullptr, 10);
    // A length outside 31 to 255 is reported and becomes 255 on either side: 12 is raised to 255,
    // not to 31.
    if (n < 31 || n > 255) {
        alert_noloc(2046, 31u, 255u, 255u);
        n = 255;
    }
    cf.f_idlen = static_cast<unsigned>(n);
}

void cb_lkrmac(qgopt_t *, const char *arg)
{
    // "A" becomes "-DA=0" and "A=3" becomes "-DA=3". Spelling out the 0 matters, because a bare -D
    // conventionally defines a macro as 1.
    ov.lkrmacs.push_back(std::string("-D") + arg + (strchr(arg, '=') ? "" : "=0"));
}

void cb_linker(qgopt_t *, const char *arg)
{
    // Options and libraries go to separate lists, told apart by the leading dash alone. A missing
    // argument is stored as an empty library name.
    if (arg && *arg == '-')
        co.linkerOptions.push_back(arg);
    else
        ov.libraries.push_back(arg ? arg : "");
}

// Serves -D, -I and -U, whose arguments are required and therefore used without a null check.
void cb_preprocessor(qgopt_t *rec, const char *arg)
{
    // The option is put together again from its name, for example "-DFOO=1". All three kinds share
    // one list, so a -U keeps its place relative to the -D it may cancel.
    co.ppArgs.push_back(std::string("-") + rec->name + arg);
    // Only -D, id 23, is recorded as a macro as well. userMacros keeps the bare name, so "FOO=1"
    // is stored as "FOO".
    if (rec->id == 23) {
        cinfo_addMacro(arg, nullptr);
        ov.userMacros.push_back(std::string(arg, strcspn(arg, "=")));
        // A macro whose name begins with __DEBUG marks the whole run as a debug build.
        if (strncmp(arg, "__DEBUG", 7) == 0)
            ov.debugBuild = 1;
    }
}

// --getoption / --setoption: "pass,file".
void cb_passfile(qgopt_t *rec, const char *arg)
{
    // The text is split at the first comma, so the file name may contain further commas.
    const char *comma = strchr(arg, ',');
    if (!comma) {
        alert_noloc(904, rec->name);
        return;
    }
    const bool get = rec->id == 15;
    int app = app_find(std::string(arg, comma).c_str());
    // An unknown pass is refused for both options, and --setoption also refuses passes numbered 10
    // and above.
    if (app < 0 || (!get && app >= 10)) {
        alert_noloc(905, rec->name);
        return;
    }
    // The file is kept under the pass's number, so a second option for the same pass replaces the
    // first.
    co.optionFiles[app] = comma + 1;
    if (get) {
        cf.f_getoption = true;
        // --getoption makes the run quiet too; phase_banner has a lower rank, so the banner is
        // held back.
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

// Fills one record from the columns of make_table. Whatever has no column, such as the hex
// callback, stays null through the value-initialisation.
qgopt_t build(uint32_t id, const char *name, int32_t rank, uint32_t flags, uint32_t kind, uint32_t *var,
              qgopt_subopt_t *subs, const qgopt_help_t *help, qgopt_callback_t call = nullptr)
{
    qgopt_t r{};
    r.id = id;
    r.name = name;
    // Ranks are compared as unsigned numbers, so -1 becomes 0xFFFFFFFF and stands above 9995. The
    // negative ranks thus form the first group, running from -1 down to -12.
    r.rank = static_cast<uint32_t>(rank);
    r.flags = flags;
    r.kind = kind;
    r.var = var;
    r.subopts = subs;
    r.help = help;
    r.call = call;
    return r;
}

// Lists the records in descending rank and ends them with one of rank 0, at which the loops over
// the table stop. The ids are the keys that callbacks and qgopt_findById use, so an id must not
// change without its uses. A null name marks a step that runs without being asked for.
std::vector<qgopt_t> make_table()
{
    const uint32_t O = QGOPT_OPTARG, R = QGOPT_ARG, ONCE = QGOPT_ONCE, STOP = QGOPT_STOP;
    const uint32_t CB = QGOPT_CALLBACK, BITS = QGOPT_BITS, CHOICE = QGOPT_CHOICE, FLAG = QGOPT_FLAG;
    qgopt_callback_t G = options_general;
    // Several neighbours depend on their ranks: maxizep (1991), chip (1990), the errata defaults
    // (1985), errata (1984), the memory set-up (1983), then rom and ram (1980). Moving one of them
    // lets a step run before the data it reads exists. Likewise checksum, at 999, follows fill at
    // 1000.
    std::vector<qgopt_t> t = {
        build(99, "qvdebug", -1, R, CB, nullptr, nullptr, nullptr, G),
        build(97, "dfp", -1, R | ONCE, CB, nullptr, nullptr, nullptr, G),
        build(53, "opt", -1, O, BITS, &ov.opt, opt_subs, &help_opt),
        build(104, "qv8cc", -1, O, CB, nullptr, nullptr, nullptr, G),
        build(73, "lang", -2, O, CB, nullptr, nullptr, nullptr, G),
        build(103, "std", -3, O | ONCE, CHOICE, &ov.std, std_subs, &help_std),
        build(4, "Q", -4, 0, FLAG, &ov.quiet, nullptr, &help_quiet),
        build(2, "setup", -5, O | STOP, CB, nullptr, nullptr, &help_setup, G),
        build(0, nullptr, -11, 0, CB, nullptr, nullptr, nullptr, phase_init),
        build(40, "ccmode", -12, O, CHOICE, &ov.ccmode, ccmode_subs, nullptr),
        build(65, "debugger", 9995, O | ONCE, CHOICE, &ov.debugger, debugger_subs, &help_debugger),
        build(3, "E", 9990, O, CB, nullptr, nullptr, &help_errfile, G),
        build(9, "help", 9973, O | STOP, CB, nullptr, nullptr, &help_help, cb_help),
        build(5, "msgdisable", 9970, O, CB, nullptr, nullptr, &help_msgdisable, G),
        build(6, "errformat", 9970, O, CB, nullptr, nullptr, &help_errformat, G),
        build(114, "werror", 9969, O, CB, nullptr, nullptr, nullptr, G),
        build(115, "wno-error", 9969, O, CB, nullptr, nullptr, nullptr, G),
        build(7, "warnformat", 9960, O, CB, nullptr, nullptr, &help_warnformat, G),
        build(8, "msgformat", 9960, O, CB, nullptr, nullptr, &help_msgformat, G),
        build(37, "html", 9955, O, CB, nullptr, nullptr, nullptr, G),
        build(50, "V", 9955, 0, QGOPT_COUNTER, &ov.verbose, nullptr, &help_verbose),
        build(52, "warn", 2010, O, CHOICE, &ov.warn, warn_subs, &help_warn),
        build(0, nullptr, 2009, 0, CB, nullptr, nullptr, nullptr, phase_warnlevel),
        build(57, "summary", 2005, O, BITS, &ov.summary, summary_subs, &help_summary),
        build(113, "ptrstyle", 2005, O, BITS, &ov.ptrstyle, ptrstyle_subs, nullptr),
        build(10, "chipinfohtml", 2000, STOP, CB, nullptr, nullptr, nullptr, G),
        build(11, "chipinfo", 2000, STOP, CB, nullptr, nullptr, &help_chipinfo, G),
        build(105, "info", 2000, O, BITS, &ov.info, info_subs, nullptr),
        build(106, "infofile", 2000, R, CB, nullptr, nullptr, nullptr, G),
        build(13, "ver", 2000, STOP, CB, nullptr, nullptr, &help_ver, G),
        build(15, "getoption", 2000, R, CB, nullptr, nullptr, &help_getopt, cb_passfile),
        build(16, "setoption", 2000, R, CB, nullptr, nullptr, &help_setopt, cb_passfile),
        build(62, "chipinforaw", 2000, STOP, CB, nullptr, nullptr, nullptr, G),
        build(63, "chipinfodump", 2000, O | STOP, CB, nullptr, nullptr, nullptr, G),
        build(93, "maxizep", 1991, 0, FLAG, &ov.maxizep, nullptr, &help_maxizep),
        build(17, "chip", 1990, R, CB, nullptr, nullptr, &help_chip, G),
        build(14, "memmap", 1985, R | STOP, CB, nullptr, nullptr, &help_memmap, G),
        build(0, nullptr, 1985, 0, CB, nullptr, nullptr, nullptr, options_errataDefaults),
        build(85, "errata", 1984, O, BITS, &ov.errata, errata_subs, &help_errata),
        build(0, nullptr, 1983, 0, CB, nullptr, nullptr, nullptr, phase_memory),
        build(74, "errors", 1980, R, QGOPT_INTEGER, &ov.errors, nullptr, &help_errors),
        build(66, "rom", 1980, R, CB, nullptr, nullptr, &help_rom, options_memRange),
        build(67, "ram", 1980, R, CB, nullptr, nullptr, &help_ram, options_memRange),
        build(0, nullptr, 1975, 0, CB, nullptr, nullptr, nullptr, phase_errorlimit),
        build(102, "undefints", 1011, O | ONCE, CHOICE, &ov.undefints, undefints_subs, &help_undefints),
        build(19, "C", 1010, 0, FLAG, &ov.compile, nullptr, &help_compile),
        build(20, "G", 1010, O, CB, nullptr, nullptr, nullptr, G),
        build(22, "pass1", 1010, 0, CB, nullptr, nullptr, &help_pass1, cb_stopEarly),
        build(48, "S", 1010, 0, FLAG, &ov.asmonly, nullptr, &help_asmonly),
        build(21, "pre", 1010, 0, CB, nullptr, nullptr, &help_pre, cb_stopEarly),
        build(0, nullptr, 1003, 0, CB, nullptr, nullptr, nullptr, phase_banner),
        build(81, "echo", 1000, 0, FLAG, &ov.echo, nullptr, &help_echo),
        build(33, "nodel", 1000, 0, FLAG, &ov.nodel, nullptr, &help_nodel),
        build(34, "asmlist", 1000, 0, FLAG, &ov.asmlist, nullptr, &help_asmlist),
        build(36, "tavro", 1000, 0, FLAG, &ov.tavro, nullptr, &help_tavro),
        build(38, "shroud", 1000, 0, FLAG, &ov.shroud, nullptr, &help_shroud),
        build(39, "time", 1000, 0, FLAG, &ov.time, nullptr, &help_time),
        build(41, "proto", 1000, 0, FLAG, &ov.proto, nullptr, nullptr),
        build(42, "scandep", 1000, 0, FLAG, &ov.scandep, nullptr, &help_scandep),
        build(43, "N", 1000, R, CB, nullptr, nullptr, &help_idlen, cb_idlen),
        build(44, "O", 1000, R, CB, nullptr, nullptr, &help_outfile, G),
        build(45, "outdir", 1000, R | ONCE, CB, nullptr, nullptr, &help_outdir, G),
        build(94, "metadata", 1000, R, CB, nullptr, nullptr, nullptr, G),
        build(95, "heap", 1000, R | ONCE, CB, nullptr, nullptr, &help_heap, G),
        build(96, "summarydir", 1000, R, CB, nullptr, nullptr, nullptr, G),
        build(75, "objdir", 1000, R | ONCE, CB, nullptr, nullptr, &help_objdir, G),
        build(46, "P", 1000, 0, FLAG, &ov.preasm, nullptr, &help_preasm),
        build(47, "strict", 1000, 0, CB, nullptr, nullptr, &help_strict, G),
        build(112, "smartioformat", 1000, R, CB, nullptr, nullptr, nullptr, G),
        build(98, "memorysummary", 1000, 0, CB, nullptr, nullptr, nullptr, G),
        build(108, "codecov", 1000, O | ONCE, CHOICE, &ov.codecov, codecov_subs, &help_codecov),
        build(109, "isa", 1000, O | ONCE, CHOICE, &ov.isa, isa_subs, nullptr),
        build(110, "sivt", 1000, O | ONCE, CHOICE, &ov.sivt, sivt_subs, nullptr),
        build(76, "addrqual", 1000, O | ONCE, CHOICE, &ov.addrqual, addrqual_subs, &help_addrqual),
        build(77, "parser", 1000, O, CHOICE, &ov.parser, parser_subs, &help_parser),
        build(78, "pragmaconfig", 1000, O, CHOICE, &ov.pragmaconfig, pragmaconfig_subs, nullptr),
        build(79, "romforge", 1000, O, CHOICE, &ov.romforge, romforge_subs, nullptr),
        build(80, "stack", 1000, O | ONCE, CHOICE, &ov.stack, stack_subs, &help_stack),
        build(56, "output", 1000, O, BITS, &ov.output, output_subs, &help_output),
        build(58, "char", 1000, O | ONCE, CHOICE, &ov.chr, char_subs, &help_char),
        build(12, "callgraph", 1000, O, CHOICE, &ov.callgraph, callgraph_subs, nullptr),
        build(59, "double", 1000, O | ONCE, CHOICE, &ov.dbl, double_subs, &help_double),
        build(60, "float", 1000, O | ONCE, CHOICE, &ov.flt, float_subs, &help_float),
        build(61, "exefailmsg", 1000, 0, FLAG, &ov.exefailmsg, nullptr, nullptr),
        build(90, "ptr", 1000, 0, FLAG, &ov.ptr, nullptr, nullptr),
        build(92, "debugflp", 1000, 0, FLAG, &ov.debugflp, nullptr, nullptr),
        build(26, "A", 1000, O, CB, nullptr, nullptr, nullptr, G),
        build(27, "W", 1000, O, CB, nullptr, nullptr, nullptr, G),
        build(29, "R", 1000, O, CB, nullptr, nullptr, nullptr, G),
        build(30, "T", 1000, O, CB, nullptr, nullptr, nullptr, G),
        build(28, "Z", 1000, O, CB, nullptr, nullptr, nullptr, G),
        build(25, "L", 1000, O, CB, nullptr, nullptr, &help_linker, cb_linker),
        build(54, "runtime", 1000, O, BITS, &ov.runtime, runtime_subs, &help_runtime),
        build(55, "dep", 1000, O, BITS, &ov.dep, dep_subs, &help_dep),
        build(107, "depfile", 1000, R, CB, nullptr, nullptr, nullptr, G),
        build(23, "D", 1000, R, CB, nullptr, nullptr, &help_define, cb_preprocessor),
        build(24, "I", 1000, R, CB, nullptr, nullptr, &help_include, cb_preprocessor),
        build(31, "M", 1000, O, CB, nullptr, nullptr, &help_mapfile, G),
        build(49, "U", 1000, R, CB, nullptr, nullptr, &help_undef, cb_preprocessor),
        build(68, "fill", 1000, R, CB, nullptr, nullptr, &help_fill, G),
        build(69, "serial", 1000, R, CB, nullptr, nullptr, &help_serial, G),
        build(88, "emi", 1000, O | ONCE, CHOICE, &ov.emi, emi_subs, &help_emi),
        build(111, "cacheconst", 1000, O, CHOICE, &ov.cacheconst, cacheconst_subs, nullptr),
        build(87, "B", 1000, O, CHOICE, &ov.memmodel, memmodel_subs, nullptr),
        build(86, "cp", 1000, O, CHOICE, &ov.cp, cp_subs, nullptr),
        build(89, "leanp1", 1000, 0, FLAG, &ov.leanp1, nullptr, nullptr),
        build(1024, "codeoffset", 1000, R, QGOPT_HEX, nullptr, nullptr, &help_codeoffset),
        build(1025, "forcebank", 1000, QGOPT_DEFUNCT, FLAG, &ov.forcebank, nullptr, nullptr),
        build(1026, "lkrmac", 1000, R, CB, nullptr, nullptr, &help_lkrmac, cb_lkrmac),
        build(70, "checksum", 999, R, CB, nullptr, nullptr, &help_checksum, G),
        build(0, nullptr, 0, 0, 0, nullptr, nullptr, nullptr),
    };
    // --codeoffset has no variable in its record, and build has no parameter for this callback, so
    // it is attached once the record is in the vector. It stores the offset and passes it to the
    // driver as well.
    qgopt_findById(t.data(), 1024)->hex = [](qgopt_t *, uint32_t v) {
        ov.codeoffset = v;
        driver_codeOffset(v);
    };
    return t;
}

// The sub-option flags as built; the start-up defaults move them.
std::vector<std::pair<qgopt_subopt_t *, uint32_t>> &built_flags()
{
    // A static inside the function exists from its first use, whatever the order in which other
    // static objects are set up.
    static std::vector<std::pair<qgopt_subopt_t *, uint32_t>> flags;
    return flags;
}

std::vector<qgopt_t> &table()
{
    // Built once, on first use. The flags of the sub-options are recorded in the same step, before
    // anyone can reach the table and change them, and a later options_reset does not record them
    // twice.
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
    // The name must not be null. An optional argument is put in angle brackets:
    // "errata<=argument>" and "E<argument>", against "errors=number" for a required one.
    std::string s = r.name;
    const bool opt = (r.flags & QGOPT_OPTARG) != 0;
    if (opt)
        s += '<';
    if (r.flags & (QGOPT_ARG | QGOPT_OPTARG)) {
        // One-letter options take their argument directly, as in "Dargument"; longer names need
        // the equals sign.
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
    // A copy is sorted, since the table itself has to keep its rank order.
    std::vector<qgopt_t> copy;
    for (qgopt_t *r = options_table(); r->rank != 0; r++)
        copy.push_back(*r);
    // Sorts by name in byte order, which puts capitals before small letters. Nameless records come
    // first and count as equal to one another, so strcmp never receives a null.
    std::stable_sort(copy.begin(), copy.end(), [](const qgopt_t &a, const qgopt_t &b) {
        if (!a.name || !b.name)
            return !a.name && b.name;
        return strcmp(a.name, b.name) < 0;
    });
    printf("\nCompiler Options:\n\n\n");
    for (const qgopt_t &r : copy) {
        // Steps have no name and some options deliberately carry no help; neither is listed. The
        // check also protects option_form, which needs a name.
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
    // Only the kinds from QGOPT_BITS to QGOPT_KEYWORD have a list of words to show; for the others
    // the help ends here.
    if (r.kind < QGOPT_BITS || r.kind > QGOPT_KEYWORD)
        return;
    // Indexed by the record's kind, so the order of the texts must follow the numbering of the
    // kinds. A new kind inside the checked range needs its own entry.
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
        // Alternative spellings are shown as they stand in the table, for example
        // "mot;motorola;s19". An entry with an argument buffer gets a suffix, as in
        // "elf:argument".
        std::string names = s->names;
        if (s->argbuf)
            names += ":argument";
        // The star reflects the flag at this moment, so it shows the defaults in force and not
        // necessarily those written in the arrays.
        printf(" %c  %-20s %s\n", (s->flags & QGOPT_DEFAULT) ? '*' : ' ', names.c_str(), s->help);
    }
    // "all" and "none" make sense only where values combine, so a single choice offers just
    // "default".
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

// Call this after options_reset, which clears both hooks, and before the options are processed.
void options_setPhaseActions(void (*init)(), void (*banner)())
{
    phases.init = init;
    phases.banner = banner;
}

// Copies the values from ov into cf. It runs several times as processing advances, so each run
// must give the same result for the same ov. A change made to ov afterwards stays invisible in cf
// until the next call.
void options_publish()
{
    cf.f_quiet = ov.quiet != 0;
    cf.f_verbose = static_cast<int>(ov.verbose);
    cf.f_compile = ov.compile != 0;
    cf.f_asmonly = ov.asmonly != 0;
    cf.f_nodel = ov.nodel != 0;
    cf.f_time = ov.time != 0;
    cf.f_echo = ov.echo != 0;
    cf.f_exefailmsg = ov.exefailmsg != 0;
    cf.f_std = static_cast<int>(ov.std);
    cf.f_output = ov.output;
    cf.f_runtime = ov.runtime;
    cf.f_dep = ov.dep;
    cf.f_summary = ov.summary;
    cf.f_warn = static_cast<int32_t>(ov.warn);
    cf.f_opt = ov.opt;
    cf.f_float = ov.flt;
    cf.f_double = ov.dbl;
    cf.f_ccmode = ov.ccmode;
    cf.f_stack = ov.stack;
    // A zero means no limit was given and leaves the one in cf alone, as phase_errorlimit does.
    if (ov.errors)
        cf.f_errors = static_cast<int>(ov.errors);
    // The user's own options for the preprocessor (-Z) and the parsers (-R).
    co.ppExtras.clear();
    // Both lists are emptied before they are filled again; otherwise each further call would
    // repeat the user's options.
    co.parserExtras.clear();
    // A bare -Z stores an empty text, which is dropped here instead of becoming an empty argument.
    for (const std::string &o : ov.listZ)
        if (!o.empty())
            co.ppExtras.push_back(o);
    for (const std::string &o : ov.listR)
        if (!o.empty())
            co.parserExtras.push_back(o);
}

void options_printErrata()
{
    // Needs a device for the heading, and prints nothing when no work-around is active.
    if (!co.device || !ov.errata)
        return;
    bool first = true;
    for (const qgopt_subopt_t *e = errata_subs; e->names; e++) {
        if (!(ov.errata & e->value))
            continue;
        // The heading appears just before the first matching entry, so it is never printed without
        // a line below it.
        if (first)
            alert_noloc(1233, co.device->c_name);
        first = false;
        alert_noloc(1234, e->help);
    }
}

namespace {

// Hexadecimal digits at p, at least one; p moves past them.
bool hex_field(const char *&p, uint32_t *v)
{
    const char *start = p;
    // The sum is kept in 64 bits so that an excess shows before it is cut to 32: "100000000"
    // reaches 0x100000000 and is refused, while "7FFF" gives 32767. The check runs at each digit,
    // so the wider sum cannot overflow either.
    uint64_t value = 0;
    // The cast matters because isxdigit is undefined for negative values, which a plain char can
    // hold.
    while (isxdigit(static_cast<unsigned char>(*p))) {
        const char c = static_cast<char>(toupper(static_cast<unsigned char>(*p)));
        value = value * 16 + static_cast<uint32_t>(c <= '9' ? c - '0' : c - 'A' + 10);
        // more than 32 bits is no address
        if (value > UINT32_MAX)
            return false;
        p++;
    }
    *v = static_cast<uint32_t>(value);
    return p != start;
}

// A whole number in the given base filling the key's value exactly.
template <typename T> bool whole_number(const std::string &s, int base, T *v)
{
    // strtoll would return 0 for an empty text and leave nothing over, so that case is refused
    // first.
    if (s.empty())
        return false;
    char *end = nullptr;
    // strtoll sets errno on overflow but never clears it, so an old error has to be removed before
    // the call.
    errno = 0;
    const long long n = strtoll(s.c_str(), &end, base);
    // Refuses an overflowing number and any text left after the digits, such as "12x".
    if (errno || *end)
        return false;
    *v = static_cast<T>(n);
    return true;
}

// Reads one "key=value" item into ck. It returns false for an unknown key, a missing equals sign
// or a bad value, and checksum_request reports the item. Keys are matched in any case.
bool checksum_key(options_checksum_t &ck, const std::string &item)
{
    const size_t eq = item.find('=');
    if (eq == std::string::npos)
        return false;
    std::string key = item.substr(0, eq);
    for (char &c : key)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    const std::string value = item.substr(eq + 1);
    if (key == "width") {
        // Records that the user spoke about the width at all, so that checksum_request does not
        // put an algorithm's own width in its place, not even when the value is 0.
        ck.widthGiven = true;
        return whole_number(value, 10, &ck.width);
    }
    // Base 0 accepts decimal and 0x forms, and the sign is kept because negative algorithm numbers
    // are in use.
    if (key == "algorithm")
        return whole_number(value, 0, &ck.algorithm);
    // Offset, xor and polynomial are read as hexadecimal, so "offset=10" means 16; width, revword
    // and skip are decimal.
    if (key == "offset")
        return whole_number(value, 16, &ck.offset);
    if (key == "xor")
        return whole_number(value, 16, &ck.xorValue);
    if (key == "polynomial")
        return whole_number(value, 16, &ck.polynomial);
    if (key == "revword")
        return whole_number(value, 10, &ck.revword);
    // "skip=4.2" sets skip to 4 and skipRepeat to 2. Without the dot only the first is set, and
    // substr then takes the whole value.
    if (key == "skip") {
        const size_t dot = value.find('.');
        if (!whole_number(value.substr(0, dot), 10, &ck.skip))
            return false;
        return dot == std::string::npos || whole_number(value.substr(dot + 1), 10, &ck.skipRepeat);
    }
    if (key == "code") {
        // Counts the leading hexadecimal digits. What follows them may only be a dot and a repeat
        // count, as in "34.2".
        size_t n = 0;
        while (n < value.size() && isxdigit(static_cast<unsigned char>(value[n])))
            n++;
        if (!n)
            return false;
        // At most eight digits are kept: "1234567890" is stored as "12345678".
        std::string digits = value.substr(0, std::min<size_t>(n, 8));
        uint32_t repeat = 1;
        if (n < value.size()) {
            // a repeat of 0 could not size the reservation
            if (value[n] != '.' || !whole_number(value.substr(n + 1), 10, &repeat) || !repeat)
                return false;
        }
        // The fields are written only after the whole item proved good, so a bad one leaves an
        // earlier code in place.
        ck.code = digits;
        ck.codeRepeat = repeat;
        ck.codeGiven = true;
        return true;
    }
    return false;
}

// Parses "start-end@destination" and the keys after it, then keeps the result's bytes free. For
// "0-7FFD@7FFE,width=2" the range is 0 to 7FFD and the two bytes 7FFE and 7FFF are reserved.
void checksum_request(const char *text)
{
    options_checksum_t &ck = ov.ck;
    // Starts from the defaults each time, so nothing of an earlier --checksum carries over.
    ck = options_checksum_t{};
    ck.text = text;
    const char *p = text;
    if (!hex_field(p, &ck.start) || *p != '-')
        alert_noloc(1241, "--checksum");
    if (*p == '-')
        p++;
    if (!hex_field(p, &ck.end) || *p != '@')
        alert_noloc(1242, "--checksum");
    if (*p == '@')
        p++;
    // After the destination only the end of the text or a comma may follow.
    if (!hex_field(p, &ck.destination) || (*p && *p != ','))
        alert_noloc(1243, "--checksum");
    const char *comma = strchr(p, ',');
    // Takes the items between commas one at a time; the last runs to the end of the text. An empty
    // item, as after a trailing comma, has no equals sign and is reported.
    while (comma) {
        const char *next = strchr(comma + 1, ',');
        const std::string item = next ? std::string(comma + 1, next) : std::string(comma + 1);
        if (!checksum_key(ck, item))
            alert_noloc(1236, "--checksum", item.c_str());
        comma = next;
    }
    // The checksummed range must hold no undefined byte.
    if (ov.fill.empty()) {
        // Uses the form --fill takes, code@start:end: the range 0-7FFD yields "0xFFFF@0x0:0x7FFD".
        // It is done only if no fill was given. The two addresses are 32-bit, so the text has at
        // most 28 characters and fits.
        char buf[64];
        snprintf(buf, sizeof buf, "0xFFFF@0x%lX:0x%lX", static_cast<unsigned long>(ck.start),
                 static_cast<unsigned long>(ck.end));
        ov.fill = buf;
    }
    if (!ck.widthGiven) {
        // Without a width key some algorithms need their own: 7 and 9 of either sign get -2, 8 of
        // either sign -4, 10 gets -256 and 11 gets -160. The others keep the structure's default.
        const int32_t a = ck.algorithm;
        if (a == -9 || a == -7 || a == 7 || a == 9)
            ck.width = -2;
        else if (a == -8 || a == 8)
            ck.width = -4;
        else if (a == 10)
            ck.width = -256;
        else if (a == 11)
            ck.width = -160; // the engine stores the whole digest, not the default two bytes
    }
    // Works out how many bytes the result takes. A width's sign does not affect its size, and the
    // negation is done in 64 bits because the smallest 32-bit number has no positive counterpart.
    // A width of -256 with algorithm 10 gives 256 / 8 = 32 bytes.
    uint32_t size = 0;
    if (ck.width) {
        size = static_cast<uint32_t>(ck.width < 0 ? -static_cast<int64_t>(ck.width) : ck.width);
        if (ck.algorithm == 10 || ck.algorithm == 11)
            size /= 8; // digest widths count bits
        // A code is added once for every codeRepeat bytes of the result, two digits to the byte. A
        // width of 4 with code 34 grows from 4 to 8 bytes, and with code 34.2 to 6. checksum_key
        // refuses a repeat of 0, which would divide by zero here.
        if (ck.codeGiven)
            size += size / ck.codeRepeat * static_cast<uint32_t>(ck.code.size() / 2);
    }
    // The end address is inclusive, hence size - 1. A size of 0 still reserves the destination
    // itself.
    driver_reserveMemRange(70, ck.destination, ck.destination + (size ? size - 1 : 0));
}


// ---- Device lists ----

// The driver's devices in database order: the ZEP18 devices with files of
// their own, then those of the ZEP18 list.
struct device_walk_t {
    // Belongs to the caller and is handed on untouched, in place of the walk structure.
    void *context;
    chipinfo_callback_t each;
};

// Stands between chipinfo_forEach and the caller's callback. Devices of other families are passed
// over with 0; for the rest the caller's own result is returned.
int zep18_only(void *c, chip_info_t *ci)
{
    auto *w = static_cast<device_walk_t *>(c);
    return chip_isZEP18(ci) ? w->each(w->context, ci) : 0;
}

} // namespace

void options_forEachDevice(void *context, chipinfo_callback_t each)
{
    // With no data directory known, no device is visited. --dfp changes this directory through
    // device_pack.
    const char *dat = reg_instdir(REG_DAT);
    if (!dat)
        return;
    // Lives on the stack for the length of this call, so a callback must not keep its context for
    // later.
    device_walk_t walk{context, each};
    const char *own = strcache_path_join(dat, "ini");
    // Each source is optional, and one that does not exist is skipped.
    if (osd_isdir(own))
        chipinfo_forEach(own, &walk, zep18_only);
    const char *list = strcache_path_join(dat, "zepc-18.ini");
    if (osd_exists(list))
        chipinfo_forEach(list, &walk, zep18_only);
}

namespace {

bool listed_device(const chip_info_t *ci)
{
    // A device without a maker is left out, and the maker's name must match exactly, capitals
    // included.
    return ci->c_make && strcmp(ci->c_make, "VELTRONA") == 0 && !driver_excludeDevice(ci);
}

// What is kept of a device after the walk. Name and file are copies, enough for device_page to
// load the device again without holding on to the walk's chip_info_t.
struct listed_t {
    std::string name, file;
    // Test chips keep the case of their name in page_name.
    bool test;
};

// Context shared by the listing callbacks: list_line fills the vector, and name_line writes to the
// stream.
struct device_list_t {
    std::vector<listed_t> listed;
    FILE *out = nullptr;
};

int list_line(void *c, chip_info_t *ci)
{
    auto *l = static_cast<device_list_t *>(c);
    if (!listed_device(ci))
        return 0;
    // The device is remembered even when no pages are wanted; device_lists decides about those
    // after the walk.
    l->listed.push_back({ci->c_name, ci->c_file ? ci->c_file : "", chipinfo_isTestChip(ci)});
    return driver_chipListLine(nullptr, ci);
}

// Writes each device of the walk without the listed_device filter that list_line applies.
int name_line(void *c, chip_info_t *ci)
{
    fprintf(static_cast<device_list_t *>(c)->out, "%s\n", ci->c_name);
    return 0;
}

// The form the option-style driver reads.
int raw_line(void *, chip_info_t *ci)
{
    printf("%s:\n", ci->c_name);
    return 0;
}

// Shows the banner whatever the quiet option says, as the listing is output the user asked for.
void print_banner()
{
    if (phases.banner)
        phases.banner();
    else
        main_banner(nullptr, nullptr);
}

// The index and the page writer both get their file name here, so links and files agree. A device
// "ABC12" becomes "abc12.html", while a test chip's name keeps its capitals.
std::string page_name(const listed_t &d)
{
    std::string n = d.name;
    if (!d.test)
        for (char &c : n)
            c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return n + ".html";
}

// Returns an empty text for a missing or empty list, so callers can print the result without a
// check.
const char *first_name(vec_t *names)
{
    return names && vec_size(names) ? static_cast<const char *>(vec_elementAt(names, 0)) : "";
}

// The further names of a register, setting or value, joined by ','.
std::string aliases(vec_t *names)
{
    std::string out;
    // Starts at 1 because first_name already shows the entry at 0: the names A, B and C give
    // "B,C", and a single name gives an empty text.
    for (uint32_t i = 1; names && i < vec_size(names); i++) {
        if (!out.empty())
            out += ',';
        out += static_cast<const char *>(vec_elementAt(names, i));
    }
    return out;
}

// Text from the device data goes through here before it enters a page; a null becomes an empty
// text.
const char *esc(const char *text)
{
    return html_escape(text ? text : "");
}

void close_page(const char *path)
{
    if (!html_close())
        alert_noloc(413, path);
}

// The usage section's three forms, the example taken from the first
// register with two settings or more; without one the forms stand alone.
void pragma_usage(const chip_info_t *ci, const std::vector<cfg_reg_t *> &regs)
{
    // Two registers are looked for in one pass: the first with at least two settings as the
    // example, and the first at an ID location that has no settings.
    const cfg_reg_t *example = nullptr;
    const cfg_reg_t *idloc = nullptr;
    for (const cfg_reg_t *r : regs) {
        if (!example && cfg_count_settings(r) >= 2)
            example = r;
        if (!idloc && !cfg_count_settings(r) && chip_isIDLocAddr(ci, r->address))
            idloc = r;
    }
    html_heading(2, "#pragma config Usage");
    std::string named, literal, notes;
    uint32_t whole = 0;
    if (example) {
        // Begins with the register's default, so bits that belong to no setting keep their normal
        // value in the third form.
        whole = example->defvalue;
        for (uint32_t i = 0; i < vec_size(example->settings); i++) {
            auto *st = static_cast<const cfg_setting_t *>(vec_elementAt(example->settings, i));
            // The first value listed serves as the example; a setting without values shows an
            // empty name and 0.
            const cfg_value_t *v = st->values && vec_size(st->values)
                                       ? static_cast<const cfg_value_t *>(vec_elementAt(st->values, 0))
                                       : nullptr;
            const char *sname = esc(first_name(st->names));
            const char *sep = i ? ", " : "";
            named += strcache_printf("%s%s = %s", sep, sname, v ? esc(first_name(v->names)) : "");
            // The literal form uses the value as cfg_normalize_value returns it for the setting,
            // whereas the whole-register value below uses it in place under the mask.
            literal += strcache_printf("%s%s = 0x%lX", sep, sname,
                                       static_cast<unsigned long>(v ? cfg_normalize_value(st, v->value) : 0));
            notes += strcache_printf("// %s: %s<br>\n", sname, esc(st->description));
            // Replaces only this setting's bits: with whole at 0xFF, a mask of 0x0F and a value of
            // 0x03 the result is 0xF3. A setting without values has its bits cleared.
            whole = (whole & ~st->mask) | (v ? v->value & st->mask : 0);
        }
    }
    const char *forms[] = {"#pragma config &lt;setting&gt;=&lt;named value&gt;",
                           "#pragma config &lt;setting&gt;=&lt;literal constant&gt;",
                           "#pragma config &lt;register&gt;=&lt;literal constant&gt;"};
    for (int f = 0; f < 3; f++) {
        html_printf("<p><code>%s</code></p>\n", forms[f]);
        if (!example)
            continue;
        html_printf("For example:<pre>\n");
        if (f == 0)
            html_printf("%s#pragma config %s\n", notes.c_str(), named.c_str());
        else if (f == 1)
            html_printf("%s#pragma config %s\n", notes.c_str(), literal.c_str());
        else
            html_printf("#pragma config %s = 0x%lX\n", esc(first_name(example->names)),
                        static_cast<unsigned long>(whole & example->mask));
        // The ID location is written as a whole register, so its example belongs to the third form
        // only.
        if (f == 2 && idloc)
            html_printf("// IDLOC @ 0x%lX\n#pragma config %s = 0x%lX\n", static_cast<unsigned long>(idloc->address),
                        esc(first_name(idloc->names)), static_cast<unsigned long>(idloc->defvalue));
        html_printf("</pre>\n");
    }
}

void pragma_settings(const std::vector<cfg_reg_t *> &regs)
{
    html_heading(2, "#pragma config Settings");
    for (const cfg_reg_t *r : regs) {
        const std::string more = aliases(r->names);
        const std::string also = more.empty() ? "" : "(aliases: " + more + ")";
        html_heading(3, strcache_printf("Register: %s @ 0x%lX %s", first_name(r->names),
                                        static_cast<unsigned long>(r->address), also.c_str()));
        // A register without settings gets its heading and the link, but no table.
        if (cfg_count_settings(r)) {
            // Three columns, so cells have to be written in threes: name, description and aliases,
            // first for the setting and then for each of its values. A cell too many or too few
            // would shift all rows after it.
            html_startTable(3);
            for (uint32_t i = 0; i < vec_size(r->settings); i++) {
                auto *st = static_cast<const cfg_setting_t *>(vec_elementAt(r->settings, i));
                html_tableCell("<b>%s =</b>", esc(first_name(st->names)));
                html_tableCell("%s", esc(st->description));
                html_tableCell("%s", esc(aliases(st->names).c_str()));
                for (uint32_t j = 0; st->values && j < vec_size(st->values); j++) {
                    auto *v = static_cast<const cfg_value_t *>(vec_elementAt(st->values, j));
                    html_tableCell("%s", esc(first_name(v->names)));
                    html_tableCell("%s", esc(v->description));
                    html_tableCell("%s", esc(aliases(v->names).c_str()));
                }
            }
            html_endTable();
        }
        html_link("#top", "Back to top");
    }
}

void device_page(const listed_t &d, const char *path)
{
    // The device is loaded afresh from the copied file and name, and this function frees it at the
    // end.
    chip_info_t *ci = chipinfo_get(d.file.c_str(), d.name.c_str());
    std::vector<cfg_reg_t *> regs;
    // An alias points at the device whose configuration data applies, so it is preferred to the
    // device's own name.
    const char *base = ci->c_alias && *ci->c_alias ? ci->c_alias : ci->c_name;
    // Without configuration data the register list stays empty, and the page is still written with
    // the bare usage forms.
    if (const char *data = cfgdata_path(base, false)) {
        cfg_init(data);
        if (cfg_load()) {
            cfg_rewind();
            while (cfg_reg_t *r = cfg_next_reg())
                regs.push_back(r);
        }
    }
    html_open(path, "Veltrona Lumora QV8 C Compiler: ", strcache_printf("%s Support Information", ci->c_name),
              nullptr);
    html_anchor("top");
    html_heading(1, strcache_printf("Veltrona Lumora QV8 C Compiler: %s Support Information", ci->c_name));
    pragma_usage(ci, regs);
    pragma_settings(regs);
    driver_irqTableHtml(ci);
    html_link("#top", "Back to top");
    close_page(path);
    // The registers in regs were handed out by the configuration reader, so it is reset only after
    // the page that prints them has been closed.
    cfg_init(nullptr);
    chipinfo_free(ci);
}

void device_pages(const std::vector<listed_t> &listed)
{
    // The directory is made if needed. If that fails, neither the index nor any page is written.
    if (!osd_isdir("chips") && osd_mkdirs("chips") != 0) {
        alert_once_noloc(1180, "chips");
        return;
    }
    const char *index = "chipinfo.html";
    html_open(index, "Veltrona Lumora QV8 C Compiler ", "Supported Devices ", nullptr);
    html_printf("<table><thead><tr><th colspan=\"5\">Veltrona Lumora QV8 C Compiler supported devices</th></tr>"
                "</thead><tbody>");
    size_t i = 0;
    for (const listed_t &d : listed) {
        // Five devices to a row: a row opens at every fifth index and closes when the count
        // reaches a multiple of five. Seven devices give one full row and one of two.
        if (i % 5 == 0)
            html_printf("\n<tr bgcolor=\"white\">");
        const std::string target = page_name(d);
        html_printf("<td><div align=\"center\"><a href=\"%s/%s\">%s</a></div></td>", "chips", esc(target.c_str()),
                    esc(d.name.c_str()));
        if (++i % 5 == 0)
            html_printf("</tr>");
    }
    if (i % 5) // a short last row is closed as well
        html_printf("</tr>");
    html_printf("</tbody></table>\n");
    // The page functions take no handle, so one page is open at a time; the index has to be closed
    // before the first device page is opened.
    close_page(index);
    for (const listed_t &d : listed)
        if (!d.test)
            device_page(d, strcache_path_join("chips", page_name(d).c_str()));
}

// --chipinfo, --chipinfohtml, --chipinforaw and --chipinfodump; the run
// ends after them.
void device_lists(uint32_t id, const char *arg)
{
    device_list_t l;
    // The raw form has neither banner nor heading, so the output holds nothing but the names.
    if (id == 62) {
        options_forEachDevice(&l, raw_line);
        fflush(stdout);
        return;
    }
    if (id == 63) {
        // Without a file name the list goes to standard output.
        l.out = arg && *arg ? fopen(arg, "w") : stdout;
        if (!l.out)
            alert_noloc(141, "error", arg);
        options_forEachDevice(&l, name_line);
        // Standard output is left open for the rest of the program. For a file, the result of
        // fclose counts, because buffered text may fail to be written only then.
        if (l.out != stdout && fclose(l.out) != 0)
            alert_noloc(413, arg);
        fflush(stdout);
        return;
    }
    print_banner();
    driver_chipListHeader(nullptr);
    options_forEachDevice(&l, list_line);
    driver_chipListEnd();
    fflush(stdout);
    // The pages need the vector that list_line filled, so they come after the walk.
    if (id == 10)
        device_pages(l.listed);
}

} // namespace

// Carries out the options whose records name it as their callback, told apart by id. A new record
// that uses it needs a case here, or the option is silently ignored.
void options_general(qgopt_t *rec, const char *arg)
{
    // For cases that need no distinction between a missing and an empty argument. The others pass
    // on arg, whose null means that none was given.
    const char *text = arg ? arg : "";
    switch (rec->id) {
    case 99:
        db_parse_options(text);
        if (db_get_flags()) {
            // The words only point into co.cmdline, which is enough for the length of the call.
            std::vector<const char *> words;
            for (const std::string &a : co.cmdline)
                words.push_back(a.c_str());
            db_print_argv(static_cast<int>(words.size()), words.data());
        }
        break;
    case 97: device_pack(text); break;
    case 104: cf.f_qv8cc = true; break;
    case 2: options_setup(rec, arg); break;
    case 73:
        // Even a bare --lang is remembered, for options_setup; the language changes only when one
        // is named.
        lang_given = true;
        if (arg)
            alert_set_language(lang_from_name(arg));
        break;
    case 3: open_errfile(arg); break;
    case 5: options_msgDisable(rec, arg); break;
    case 6:
    case 7:
    case 8: set_format(rec->id, arg); break;
    case 114:
    case 115: {
        // werr_option takes the option as it was typed, so it is put together again, for example
        // "--werror=123". The second argument tells whether C99 is selected.
        std::string opt = std::string("--") + rec->name;
        if (arg)
            opt += std::string("=") + arg;
        werr_option(opt.c_str(), ov.std == 2);
        break;
    }
    case 37: alert_noloc(1428, "--html"); break;
    case 13:
        if (phases.banner)
            phases.banner();
        else
            main_banner(nullptr, nullptr);
        break;
    case 106: ov.infofile = normalised(text); break;
    case 17: select_chip(text); break;
    case 20: symbol_file(arg); break;
    case 44:
        main_setOutputName(text);
        ov.outputGiven = 1;
        break;
    case 45:
        main_setOutputDir(text);
        // Intermediate files follow the output directory unless a directory was already set for
        // them; --objdir overrides this whenever it comes.
        if (co.intdir.empty())
            co.intdir = co.outdir;
        break;
    case 94: ov.metadata = normalised(text); break;
    case 95: ov.heap = text; break;
    case 96: ov.summarydir = normalised(text); break;
    case 107: ov.depfile = normalised(text); break;
    case 75: object_dir(text); break;
    case 47:
        alert_noloc(913, "strict");
        ov.strict = 1;
        break;
    case 112:
        // Repeated options are joined into one text. The warning comes once, and only when the
        // standard is not C99.
        ov.smartio += text;
        if (ov.std != 2 && !smartio_warned) {
            smartio_warned = true;
            alert_noloc(1529);
        }
        break;
    // Adds the "xml" bit to the summaries. --summary ranks higher, so its list is already stored
    // and is kept.
    case 98: ov.summary |= 0x20; break;
    case 26: ov.listA.push_back(text); break;
    case 27: ov.listW.push_back(text); break;
    case 29: ov.listR.push_back(text); break;
    case 30: ov.listT.push_back(text); break;
    case 28: ov.listZ.push_back(text); break;
    case 31:
        ov.mapfile = 1;
        if (arg)
            ov.mapfileName = arg;
        break;
    case 68: ov.fill = text; break;
    case 69: {
        // The code's bytes at its address are kept from the program.
        ov.serial = text;
        // Two digits make a byte, so "1234ABCD@1000" reserves the four bytes 1000 to 1003. Without
        // digits, an "@" or a readable address nothing is reserved.
        size_t digits = 0;
        while (isxdigit(static_cast<unsigned char>(text[digits])))
            digits++;
        const uint32_t length = static_cast<uint32_t>(digits / 2);
        const char *at = strchr(text, '@');
        uint32_t address = 0;
        if (at && length && chipinfo_parseHex(at + 1, &address))
            driver_reserveMemRange(69, address, address + length - 1);
        break;
    }
    case 70:
        ov.checksum = text;
        checksum_request(text);
        break;
    case 10:
    case 11:
    case 62:
    case 63: device_lists(rec->id, arg); break;
    case 14: mapinfo_memmap(text); break;
    default: break;
    }
}

// The pointer leads into the vector's storage, which options_reset replaces, so it must be fetched
// again after a reset.
qgopt_t *options_table()
{
    return table().data();
}

// Call this before the command line is processed, since it overwrites the option values. The flag
// selects C99 with 32-bit floating types, or otherwise C90 with 24-bit ones.
void options_setDefaults(bool rawStdC99)
{
    // The plain reset comes first; run after the lines below, it would undo them.
    for (qgopt_t *r = options_table(); r->rank != 0; r++)
        qgopt_reset(r);
    // The target's elf comes last and wins over the pipeline's intel.
    qgopt_setValue(qgopt_findById(options_table(), 56), 0x4000);
    qgopt_setValue(qgopt_findById(options_table(), 55), 0x4);
    qgopt_setValue(qgopt_findById(options_table(), 54), 0xFF08FA5F);
    qgopt_setValue(qgopt_findById(options_table(), 65), 1);
    qgopt_setValue(qgopt_findById(options_table(), 80), 1);
    qgopt_setValue(qgopt_findById(options_table(), 78), 2);
    // Zero stands for "not given" and keeps options_publish from touching the limit in cf.
    ov.errors = 0;
    // The same bit that options_afterHook sets for "multilocs", so it is on until an argument to
    // elf says otherwise.
    ov.elfWord = 1;
    // The longest length that cb_idlen accepts.
    cf.f_idlen = 255;
    qgopt_setValue(qgopt_findById(options_table(), 103), rawStdC99 ? 2 : 1);
    ov.flt = ov.dbl = rawStdC99 ? 2 : 1;
}

// Follow-up work for two options, chosen by id; for any other id nothing happens.
void options_afterHook(uint32_t id)
{
    qgopt_t *t = options_table();
    if (id == 40) {
        // A chosen language mode sets float and double to 32 bits. --ccmode ranks above both size
        // options, so a size the user names still has the last word.
        qgopt_setValue(qgopt_findById(t, 60), 2);
        qgopt_setValue(qgopt_findById(t, 59), 2);
    } else if (id == 56 && (ov.output & 0x4000) && !ov.elfArg.empty()) {
        // The default is dropped as soon as elf has an argument, and only the words found below
        // count. An argument without "multilocs" therefore turns that bit off.
        ov.elfWord = 0;
        std::string rest = ov.elfArg;
        // Takes the words between colons. A trailing colon, as in "multilocs:", leaves an empty
        // last word, which is reported like any unknown one.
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
        // Leading dashes are skipped, so "--rom" and "rom" ask for the same help.
        const char *p = option;
        while (*p && !isalpha(static_cast<unsigned char>(*p)) && *p != '_')
            p++;
        const char *e = p;
        // The digit 1 is accepted because of names such as "pass1". The name ends at the first
        // other character, so for "rom=0-7FFF" the help of rom is shown.
        while (*e && (isalpha(static_cast<unsigned char>(*e)) || *e == '_' || *e == '1'))
            e++;
        std::string name(p, e);
        if (qgopt_t *r = name.empty() ? nullptr : qgopt_findByName(options_table(), name.c_str())) {
            print_one(*r);
            fflush(stdout);
            return;
        }
        // An unknown name is reported and then answered with the whole list, which is also what a
        // request without a name gets.
        printf("Bad option: %s\n", p);
    }
    print_list();
    fflush(stdout);
}

void options_reset()
{
    // Makes sure the built-in flags have been recorded before anything is replaced.
    table();
    // Replaces the records and with them the storage behind options_table, so pointers taken from
    // it earlier are no longer valid.
    table() = make_table();
    ov = options_values_t{};
    // The hooks are cleared as well, so options_setPhaseActions has to be called again for the
    // next run.
    phases = phase_actions_t{};
    smartio_warned = false;
    lang_given = false;
    // The sub-option arrays are static and shared by every table that is built, so new records
    // alone would still show the moved default marks.
    for (auto &f : built_flags())
        f.first->flags = f.second;
}
