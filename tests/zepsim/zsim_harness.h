// Builds assembly sources with the installed aszep18 and bindle and runs the
// linked program on the test core; compares two runs for the differential
// tests.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "zsim.h"

typedef struct zsim_runopts_t {
    std::vector<std::string> asm_options; // besides the device and the file names
    std::string placement = "-Ptext=0";   // the linker's psect placement
    uint64_t max_steps = 200000;
    uint32_t ram_seed = 0; // nonzero: the RAM below the SFRs starts with bytes made from it
    std::string entry;     // a global symbol to start at instead of address 0
    std::string stop_symbol; // nonempty: stop when the PC reaches it for the stop_count-th time
    uint32_t stop_count = 1;
    std::string device = "-18f452";  // the assembler's device option
    uint32_t rom_size = 0x10000;     // the core's program memory, bytes
    uint16_t access_split = 0x80;    // the access bank's first SFR address
    bool wide_lfsr = false;          // the extended cores' lfsr (zsim_t)
    uint64_t irq_period[2] = {0, 0}; // the core's test request sources (zsim_t)
} zsim_runopts_t;

typedef struct zsim_result_t {
    bool built = false;
    std::string messages; // what the tools wrote, and why a step failed
    zsim_stop_t stop = ZSIM_RUNNING;
    std::vector<uint8_t> ram; // the whole data space after the run
    uint8_t w = 0, status = 0;
    uint64_t cycles = 0, steps = 0;
    uint16_t fault_word = 0;
    uint32_t pc = 0;
    uint64_t irq_taken[2] = {0, 0}; // interrupts delivered, high and low
} zsim_result_t;

// The installed program of that name.
std::string zsim_tool(const char *name);

// Assembles dir/source (a file name in dir) into dir/object with the
// options; false with the tool's messages when it fails or complains.
bool zsim_assemble(const std::string &dir, const std::string &source, const std::string &object,
                   const std::vector<std::string> &options, std::string *messages,
                   const std::string &device = "-18f452");
// Writes the assembly text (-A) of dir/source to dir/text.
bool zsim_assemblyText(const std::string &dir, const std::string &source, const std::string &text,
                       const std::vector<std::string> &options, std::string *messages);
// Links dir/object into the absolute dir/linked, placing the psects as the
// -P option says.
bool zsim_link(const std::string &dir, const std::string &object, const std::string &linked,
               const std::string &placement, std::string *messages);
// Loads the program memory of an absolute object into the core.
bool zsim_loadObject(zsim_t *s, const std::string &path, std::string *messages);

// Loads the program memory of an Intel HEX file into the core; the
// configuration, ID and EEPROM records (from 200000h up) are left out, any
// other byte beyond program memory fails.
bool zsim_loadHex(zsim_t *s, const std::string &path, std::string *messages);
// Runs until the PC arrives at address for the count-th time (true), or the
// run ends or max_steps instructions have run (false); arrivals counts the
// arrivals seen.
bool zsim_runToArrival(zsim_t *s, uint32_t address, uint32_t count, uint64_t max_steps, uint32_t *arrivals);

// Fills the RAM below the SFRs with bytes made from the seed, so that runs
// with one seed start alike and a program cannot rely on cleared RAM.
void zsim_fillRam(zsim_t *s, uint32_t seed);

// The value of a symbol of an object; false when it has none.
bool zsim_findSymbol(const std::string &path, const std::string &name, uint32_t *value);

// The value of a symbol of a linker symbol file (lines "name value ...",
// the value in hex); false when it has none.
bool zsim_symFileValue(const std::string &path, const std::string &name, uint32_t *value);

// Runs a linked absolute object from address 0 or from the entry symbol.
zsim_result_t zsim_runLinked(const std::string &path, const zsim_runopts_t &opts);
// Runs the program memory of a HEX file from address 0; the entry and stop
// symbols are looked up in the symbol file.
zsim_result_t zsim_runHex(const std::string &hex, const std::string &symbols, const zsim_runopts_t &opts);
// Writes text to dir/name.as, assembles, links and runs it.
zsim_result_t zsim_runSource(const std::string &dir, const std::string &name, const std::string &text,
                             const zsim_runopts_t &opts);

// Empty when both runs ended alike with the same RAM below the SFRs, W and
// STATUS; otherwise the first difference.
std::string zsim_compare(const zsim_result_t &a, const zsim_result_t &b);

// One build of a differential test: the stem of its files, what it is
// called in reports, the assembler options, and whether the source goes
// through the assembler's text output first.
struct zsim_variant_t {
    std::string name, what;
    std::vector<std::string> options;
    bool as_text = false;
};
struct zsim_entry_t {
    std::string symbol; // "" for address 0
    uint32_t ram_seed;
};
// Builds dir/p.as as every variant, the first being the reference, and runs
// each entry on all of them. Per entry: empty when every variant behaves as
// the reference, else what differs; a failed build fails every entry. With
// must_sleep the reference run must end at SLEEP.
std::vector<std::string> zsim_differences(const std::string &dir, const std::vector<zsim_variant_t> &variants,
                                          const std::vector<zsim_entry_t> &entries, const std::string &placement,
                                          bool must_sleep = true);
