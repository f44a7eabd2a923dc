// The hex engine: a list of option strings turned into argument objects,
// then one run that builds an Intel HEX image from them (inputs, masks,
// find/replace/delete, serials, strings, fills, checksums), writes it and
// the log reports. The state is process-wide; romforge_reset empties it.
//
// Calling order: romforge_reset (when the process ran the engine before),
// romforge_setArgs or romforge_addArg* with every option string, then
// romforge_run(1). A second run needs reset and the arguments again: the
// executors scale their specifications in place.
#pragma once
#include <cstdarg>
#include <cstdint>
#include <cstdio>

#include "ckspec.h"
#include "fill_spec.h"
#include "ihex.h"
#include "numset.h"
#include "serial_spec.h"

struct vec_t;

// Argument kinds; the values index the help and report tables.
enum : uint32_t {
    ARGT_INFILE = 1,
    ARGT_SLA = 2,
    ARGT_SSA = 3,
    ARGT_ADDRESSING = 4,
    ARGT_BREAK = 5,
    ARGT_CHECKSUM = 6,
    ARGT_FIND = 7,
    ARGT_DELETE = 8,
    ARGT_REPLACE = 9,
    ARGT_FORMAT = 10,
    ARGT_MASK = 11,
    ARGT_OUTFILE = 12,
    ARGT_SERIAL = 13,
    ARGT_SIZE = 14,
    ARGT_STRING = 15,
    ARGT_STRPACK = 16,
    ARGT_FILL = 17,
    ARGT_LOGFILE = 18,
    ARGT_HELP = 19,
    ARGT_UNUSED = 20,   // addresses no argument wrote; reports only
};

typedef struct romforge_arg_t romforge_arg_t;
typedef bool (*romforge_do_fn)(romforge_arg_t *arg);

// One accepted option string. The payload members in use follow the kind.
struct romforge_arg_t {
    uint32_t id;
    const char *str;        // the option as given, cached for the process
    romforge_do_fn exec;    // the kind's executor; none for -LOGFILE
    struct {
        const char *path;
        ihex_readspec_t *spec;
    } infile;
    uint32_t sla, ssa, addressing;
    numset_t *breaks;
    struct {
        ckspec_t *spec;
        bytearray_t *result;    // the stored result bytes, set by the run
    } checksum;
    fillspec_t *fill;
    maskspec_t *mask;
    bool maskScaled;            // the mask range is in bytes already
    serialspec_t *serial;
    stringspec_t *string;
    struct {
        findspec_t *spec;
        bool warn;
        const char *title;
        bool aligned;
        vec_t *matches;
        bytearray_t *replaceCode;   // memory order
        bytearray_t *replaceMask;
    } find;
    const ihex_format_t *format;
    uint32_t maxLength;
    struct {
        const char *path;       // none for a bare -O
    } outfile;
    uint32_t help;              // kind asked about; 0 for all options
};

typedef struct romforge_slot_t {
    uint32_t state;             // 0 discarded, 1 open to inputs, 2 fixed by option
    struct {
        romforge_arg_t *definedBy;
        uint32_t value;
    } current;
} romforge_slot_t;

typedef struct romforge_state_t {
    vec_t *args;                // romforge_arg_t, in the order given
    ihex_t *image;
    uint32_t addressing;        // 0 means 1
    romforge_slot_t sla, ssa;
    struct {
        const char *path;       // none: standard output
        bool suppress;          // bare -O: no output at all
        const ihex_format_t *format;
        uint32_t maxLength;
    } output;
    struct {
        const char *path;
        FILE *fp;
        bool findHeader;
        bool sizeReport;
        uint64_t loAddr, hiAddr;
        bool noRange;
    } log;
} romforge_state_t;

extern romforge_state_t romforge;

// Loading the argument list: 1 on success, 0 when an option was refused
// (arguments accepted before it stay). Null elements are skipped.
int romforge_setArgs(vec_t *args);      // of const char *
int romforge_addArg(const char *text);
int romforge_addArgf(const char *format, ...) __attribute__((format(printf, 1, 2)));
int romforge_addArgv(const char *format, va_list args);
uint32_t romforge_countArgs();
const char *romforge_getArgStr(uint32_t index);
// The argument object for one option text; none when it was refused (after
// its message, and the option's help for a malformed one).
romforge_arg_t *romforge_newArg(const char *text);

// Always 1.
int romforge_reset();
// Mode 1 runs; mode 0 only drops the image. 1 when the run succeeded.
int romforge_run(int mode);
