// The aszep18 program: its command line, the choice of device, the order
// of the passes over the parsed program, the output names and the exit
// status.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "loopguard.h"

struct as_driver_t {
    const char *device = nullptr;
    const char *device_db = nullptr; // -C with a path
    const char *output = nullptr;    // -O with a name
    bool asm_output = false;         // -A
    bool auto_inline = false;
    std::vector<const char *> kept;  // -B
    bool xref = false;               // -C
    unsigned msg_mode = 1;           // -E
    bool listing = false;            // -L
    const char *listing_name = nullptr;
    bool list_all = false;           // -I
    uint64_t form_length = 0;        // -F
    uint32_t page_width = 0;         // -T
    bool hex = false;                // -H
    bool optimize = false;           // -O
    bool no_pa = false, no_inline = false, no_trans = false;
    const char *version_text = "";   // -ver=
    bool vflag = false;              // -V
    uint32_t errata = 0;
    bool opt_debug = false, opt_speed = false, opt_space = false;
    bool xinst = false, xident = false, maxizep = false, lib = false;
    const char *udf = nullptr;
    const char *cfgdata = nullptr;
    bool cfg_disabled = false;
    std::vector<const char *> inputs;
    loopguard_t guard{0, 0};
};
extern as_driver_t as_drv;

// The options of argv[1..]; the index of the first input.
int as_options(int argc, char **argv);
// The whole run; the exit status.
int as_main(int argc, char **argv);

// Parsing of the inputs into the node lists, with the passes after it up
// to the output (steps the tests also run on their own).
void as_parse_inputs();
void as_prepare_output();
// The compiler's ";#" lines of the k18, k18e and lmasm C modes: bare
// symbols of movlb become high(), banked file operands low().
void as_implicit_lowhigh();
// The -O steps over the code psects.
void as_optimize();
// With errata bit 0x0001 or 0x4000: the errata NOPs of every code psect
// and the symbol "__cntErrataNOP_" plus the output name with their count.
void as_errata(const char *output);
// The FNCONF setting and the FNALIGN groups of the source, to the object
// writer opened after layout.
void as_hand_directives();
// Lays out and encodes every psect into the object writer; then writes
// the object to path. False when nothing was written.
bool as_write_object(const char *path);
// The listing of -L to out (the driver's is standard output, reopened on
// the listing file) and the relocatable listing beside it.
void as_write_listing(FILE *out);
// The -A text to path, written beside it and renamed into place.
bool as_write_assembly(const char *path);

// The default output name: the first input with its extension replaced.
std::string as_output_name(const char *input, const char *extension);

void as_driver_reset();
// Every module of the assembler back to its state at start, its memory
// freed: the end of a run, and between the inputs of a fuzz run.
void as_reset_all();
