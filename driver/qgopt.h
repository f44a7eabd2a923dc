// The option engine: collects the arguments of the environment, the options
// file and the command line, applies them to a static table of option
// records in rank order and hands the file names to the driver. It knows
// nothing of what the options mean.
#pragma once
#include <cstdint>
#include <string>

#include "chipinfo.h"

constexpr uint32_t QGOPT_ARG = 0x001, QGOPT_OPTARG = 0x002, QGOPT_ONCE = 0x004, QGOPT_STOP = 0x100,
                   QGOPT_DEFUNCT = 0x200;
// Sub-option entry flags.
constexpr uint32_t QGOPT_DEFAULT = 1, QGOPT_NOTALL = 2;

enum qgopt_kind_t : uint32_t {
    QGOPT_CALLBACK = 0,
    QGOPT_BITS = 1,
    QGOPT_CHOICE = 2,
    QGOPT_BITLIST = 3, // as QGOPT_BITS; the help printer words it differently
    QGOPT_KEYWORD = 4,
    QGOPT_FLAG = 5,
    QGOPT_COUNTER = 6,
    QGOPT_INTEGER = 7,
    QGOPT_HEX = 8,
    QGOPT_RANGES = 9,
    QGOPT_MEMSPEC = 10,
};

struct qgopt_subopt_t {
    uint32_t value;
    const char *names; // aliases separated by ';'; from ':' on is not a name; null ends the table
    const char *help;
    std::string *argbuf; // receives the text after "name:"; null when the entry takes none
    uint32_t flags;
};

struct qgopt_help_t {
    const char *brief; // the listing's line; null keeps the option out of it
    const char *text;  // the long text of one option's help
};

struct qgopt_t;
typedef void (*qgopt_callback_t)(qgopt_t *rec, const char *arg);
typedef void (*qgopt_hexfn_t)(qgopt_t *rec, uint32_t value);
typedef void (*qgopt_rangefn_t)(qgopt_t *rec, uint32_t lo, uint32_t hi);

struct qgopt_t {
    uint32_t id;
    const char *name; // without dashes; null for a phase action
    uint32_t rank;    // 0 ends the table
    uint32_t flags;
    uint32_t kind;    // qgopt_kind_t
    uint32_t *var;    // kinds 1 to 7
    qgopt_callback_t call;     // kind 0
    qgopt_hexfn_t hex;         // kind 8
    qgopt_rangefn_t range;     // kind 9, and the add callback of kind 10
    qgopt_rangefn_t remove;    // kind 10
    qgopt_subopt_t *subopts;   // kinds 1 to 4
    const qgopt_help_t *help;
    uint32_t count;
};

typedef void (*qgopt_filefn_t)(const char *name);
typedef void (*qgopt_afterfn_t)(uint32_t id);
typedef void (*qgopt_helpfn_t)(const char *option);

// The whole run; 1 when the driver is to stop (a stopping option was
// applied, or help was shown). argv is main's (argv[0] is skipped).
int qgopt_process(qgopt_t *table, int argc, char **argv, qgopt_filefn_t files, const char *name);
int qgopt_apply(qgopt_t *rec, const char *arg);
// mode 1: bits (kinds 1, 3); mode 2: choice (kind 2).
void qgopt_parseSubopts(int mode, const char *text, qgopt_subopt_t *subs, qgopt_t *rec);
bool qgopt_compareRank(const qgopt_t &a, const qgopt_t &b);

uint32_t qgopt_getId(const qgopt_t *rec);
bool qgopt_isLong(const qgopt_t *rec);
const char *qgopt_getName(const qgopt_t *rec);
uint32_t qgopt_getCount(const qgopt_t *rec);
qgopt_t *qgopt_findByName(qgopt_t *table, const char *name);
qgopt_t *qgopt_findById(qgopt_t *table, uint32_t id);
qgopt_subopt_t *qgopt_findSubopt(qgopt_subopt_t *subs, uint32_t value);
// True when item is one of the entry's aliases, ignoring case.
bool qgopt_matchNames(const char *names, const char *item);

void qgopt_setValue(qgopt_t *rec, uint32_t value);
void qgopt_setNotAll(qgopt_t *rec, uint32_t mask);
void qgopt_reset(qgopt_t *rec);

void qgopt_setHooks(qgopt_afterfn_t after, qgopt_helpfn_t help);

// True when a new input name would give the same outputs as an earlier one.
bool qgopt_filesConflict(const char *earlier, const char *added);

// Forgets the hooks, for tests.
void qgopt_resetModule();
