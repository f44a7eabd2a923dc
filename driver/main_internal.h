// The driver's main sequence, shared by its files: the run state and the
// pass builders of the source and program passes.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "main.h"
#include "metadata.h"
#include "vector.h"


struct main_state_t {
    unsigned failed = 0;
    int saved_out = -1, saved_err = -1;
    double start_ms = 0;
    unsigned inputs = 0;
    md_metadata_t *md = nullptr;
    const char *mdfile = nullptr;
    const char *tmpAsm = nullptr;
    const char *tmpObj = nullptr;
    const char *progpath = nullptr;
    std::vector<std::pair<std::string, double>> stages;
    int current_stage = -1;
    double stage_since = 0;
    bool banner_printed = false;
    bool parts_looked = false;
    std::string parts_version;
    bool have_parts = false;
    bool outdir_set = false;
    bool in_cleanup = false;
    bool advisory_2095 = false;
    const char *startBase = nullptr; // of the start-up files, shared by both links
    const char *funcdat = nullptr;   // the code generator's function data
};
extern main_state_t main_st;

double main_nowMs();
bool main_hasExt(const std::string &path, const char *ext);
const char *main_extObj();
const char *main_extAs();
const char *main_extPre();
// A pass failed or an error was reported.
bool main_stopped();
[[noreturn]] void main_finish();

// Source passes.
struct arglist_t;
// The C mode's keyword the passes are given ("ovc", "k18", ...).
const char *main_cmodeKeyword();
// The symbol-qualifier options of the parsers, each after "-Xclang" for clang.
void main_qualifierOptions(arglist_t *list, bool clang);
// A C source into SRC.p1 (or, under --pre and --dep=stop, only preprocessed).
void compile_c(const std::string &src);
// An assembly source, preprocessed with -P or --pre, into SRC.obj; flags
// as run_assemble's. False when a pass failed.
bool assemble_source(const std::string &src, unsigned flags);
void main_sourceReset();

// Program passes.
// flags: 1 start-up code, 2 code generator output, 4 target source, 8 user
// source, 16 start-up code being optimised.
bool run_assemble(const char *obj, const char *input, unsigned flags);
const char *run_codegen(const std::vector<std::string> &inputs, bool analysis);
bool build_library_source(const char *source, vec_t *defines);
bool compile_target_sources(int phase);
bool analyse_program(const std::vector<std::string> &inputs);
void report_from_map(const char *map);
const char *write_startup(bool prelink);
// The start-up code's names: a fatal message when keeping it would replace
// an input; the private base ("dir/startup.") of one run; after the link,
// the kept files renamed into place.
void startup_checkNames();
const char *startup_privateBase();
void startup_keep(const char *privateBase);
// Warning 2375 when the HEX image of a program has nothing at the reset
// address.
void startup_checkResetVector(const char *hex);
bool run_link(bool prelink, const char *map, const char *sym, const char *tmf);
// The pre-link (unless there is nothing for it to decide), then the final link.
bool run_links(const char *map, const char *sym, const char *tmf);
bool run_hex(const char *file, uint32_t format);
bool run_tessel(const char *hex, const char *tmf, uint32_t bit);
bool run_library(bool p1only);
void main_programReset();
