// The code generator's command line, the device and metadata set-up, the
// head of the assembly output and the pass order of one run.
#pragma once
#include <cstdint>
#include <cstdio>

struct hash_t;
struct lists_space_t;
struct md_metadata_t;
struct vec_t;

// Reads the options from argv[1]; the index of the first argument that is
// not an option. Sets *sawA when any form of -A was given.
int cg_options(int argc, char **argv, bool *sawA);
// One -M value, one -O/-Z letter text, one --volsfrs= value.
void cg_setMode(char *value);
void cg_optLetters(const char *text);
void cg_volsfrs(const char *value);
// Level 0 and other levels than 1 and 9 become 1 or 9.
void cg_normaliseOptLevel();
// "O", "g", the level, "s", "f", "k" as set: a cached string.
const char *cg_optString();
// A --sfrs=/--intfuncs= file: names and hexadecimal addresses.
hash_t *cg_readNameAddrFile(const char *file, const char *kind);
// The stored --interrupts=, --undefints= and --hivtinit= values into the
// level model (before any input is read); 923 on a value it cannot take.
void cg_interruptOptions();
// Device loading, sub-options and the library choice (after the options).
void cg_loadDevice();
// Reads the --md= file; fatal without one or on a damaged file.
void cg_readMetadata();
// Writes the handle to a temporary file beside name, then renames it over
// name: a failed write leaves the old file.
void cg_writeMetadata(md_metadata_t *md, const char *name);
void cg_writeHead();
// SIGINT ends the run with 151 unless it was ignored at the start;
// SIGTERM and SIGPIPE end it by the signal. Each removes the temporaries of
// the outputs first.
void cg_installSignals();
// The device sub-options of -P (cp= and the items of the target).
void mach_chipOptions(vec_t *items);

int cg_main(int argc, char **argv);
// The last step of a run: the report, the output and the function data are
// closed; the exit status.
int cg_finish();
// For a run that stops: the assembly text is kept once its head is
// written, the function data and debug file are dropped.
void cg_endOutputs();

extern md_metadata_t *cg_metadata;
// The feature scan's attributes, into cg_metadata.
void pfDump();
extern FILE *funcdatFile;           // --funcdat=
extern uint32_t cg_interruptLevels; // --interrupts=
extern const char *cg_undefints;    // --undefints=
extern const char *cg_hivtinit;     // --hivtinit=
extern bool cg_stdlibGiven;         // --stdlib=
extern bool cg_htmlOpen;            // --udf=
extern lists_space_t *cg_memspaces;  // -PMS
extern const char *cg_sdbFile;      // -D
extern vec_t *cg_inputs;            // input files after -A
extern uint64_t errataWord;         // -P errata=: the workarounds of the emitted code
extern bool vorniskUsed;            // -P VORNISK=: the emulator debugger is in use
extern uint32_t vorniskNumber;

struct trees_node_t;
// An expression that reaches an absolute data object inside a --volsfrs=
// range, through address-of, dereference, addition and bit-field nodes.
bool isVolatileSfr(trees_node_t *node);

void cg_main_reset();
