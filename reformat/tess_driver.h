// The reformatter's driver: command line, identification of the inputs,
// naming and writing of the outputs, exit status. Process-wide state;
// tess_driver_reset() restores the start-up state.
#pragma once
#include <cstdint>
#include <cstdio>
#include <vector>

constexpr int TESS_MAX_INPUTS = 127;
constexpr int TESS_MAX_OUTPUTS = 128;
constexpr int TESS_MAX_PITEMS = 128;

struct tess_options_t {
    int verbose;
    bool dump;                 // -d
    bool identify_only;        // -c
    bool big_endian;           // -b
    bool strip_underscore;     // -m
    bool inner_blocks;         // -k
    bool fake_abs;             // -a
    uint32_t fake_abs_seg;     // number of the fake absolute segment
    const char *processor;     // -p first item
    std::vector<const char *> pitems; // -p further items, at most TESS_MAX_PITEMS
    int input_format;          // -i row, 0: identify each input
    int current_format;        // row of the input being read
};
extern tess_options_t tess_opts;

struct tess_output_t {
    int format;                // row
    const char *name;          // as given, or null
};

struct tess_driver_t {
    std::vector<const char *> inputs;
    std::vector<tess_output_t> outputs;
    std::vector<const char *> written;   // names of the outputs written
    const char *last_name;
    bool read_failed;          // some input's read answered false
};
extern tess_driver_t tess_driver;

void tess_driver_reset();

// Key to row (1-based); fatal 602, 603, 604.
int tess_find_format(const char *key);
// Progress line "==> ..." on standard error when verbose.
void tess_verbose(const char *format, ...) __attribute__((format(printf, 1, 2)));
void tess_print_usage();
void tess_print_formats();

// One argument of the command line (the program path already skipped).
void tess_process_arg(const char *arg);
// The name of output i following the naming rules; updates the last name used.
const char *tess_output_name(size_t i);
// Writes one output through standard output into a file beside name (or
// into a device in place); fatal 378, 413.
void tess_write_output(int format, const char *name);
// Puts every output written in place (fatal 413), or with ok false removes
// them all, leaving the old files as they were.
void tess_finish_outputs(bool ok);
// The whole run over the arguments after the program path; the exit status.
int tess_run(int argc, const char *const *argv);
// Exit hook: the debug trace ended, the outputs added to the package, a
// half-written output removed.
void tess_at_exit();
