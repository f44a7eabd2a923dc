// The option table of the option-style drivers qv8-cc and zep-as and the
// engine that walks an argument vector with it: each argument is matched to
// a record (by name, by the text before a delimiter or by a short prefix)
// whose handler appends its translation for the device kind, list options
// (-Wl,a,b) are split into sub-options, and the walk ends with the options
// that follow from what was seen.
#pragma once
#include <cstdint>

struct vec_t;
struct hash_t;
typedef struct ptrset_t numset_t;

// Device kinds, tested as bits.
constexpr int CC_KIND_NONE = 0;
constexpr int CC_KIND_ZEP1X = 2;
constexpr int CC_KIND_ZEP18 = 4;
constexpr int CC_KIND_QEL = 8;
constexpr int CC_KIND_ZEP = CC_KIND_ZEP1X | CC_KIND_ZEP18;

// Flag bits of a record.
constexpr uint32_t CC_HELP_COMMON = 0x1;
constexpr uint32_t CC_HELP_OPTIMIZERS = 0x2;
constexpr uint32_t CC_HELP_PARAMS = 0x4;
constexpr uint32_t CC_HELP_TARGET = 0x8;
constexpr uint32_t CC_HELP_WARNINGS = 0x10;
constexpr uint32_t CC_HELP_UNDOCUMENTED = 0x20;
constexpr uint32_t CC_HIDDEN = 0x40;
constexpr uint32_t CC_PREFIX = 0x80;   // the value may follow the name directly
constexpr uint32_t CC_JOINED = 0x100;  // value joined with "="
constexpr uint32_t CC_SEPARATE = 0x200; // value may be the next argument
constexpr uint32_t CC_QV8CC = 0x400;   // registered by qv8-cc
constexpr uint32_t CC_BOTHCASES = 0x1000;
constexpr uint32_t CC_LIST = 0x2000;   // the text after the name and one more character lists sub-options
constexpr uint32_t CC_SUBOPTION = 0x4000;
constexpr uint32_t CC_ZEPAS = 0x8000;  // registered by zep-as
constexpr uint32_t CC_KEEP_HANDLER = 0x10000;

// (device kind, argument, output, the whole argument vector, index of the
// argument): how many following arguments were consumed.
typedef int (*cc_handler_fn)(int kind, const char *arg, vec_t *out, vec_t *argv, uint32_t index);

struct cc_option_t {
    uint32_t o_flags;
    const char *o_name;
    const char *o_tag; // owner's tag for a sub-option; "TAG:separators" for a list option
    const char *o_help;
    cc_handler_fn o_handler; // null when the program does not register the record
};

// The table in its order, ended by a record without name.
extern cc_option_t cc_options[];
uint32_t options_tableSize();

// What the handlers noted during a walk, read by the finishing options and
// by the program.
struct cc_state_t {
    bool s_compileOnly;
    bool s_cInput;
    bool s_asmInput;
    bool s_preprocessAsm;
    bool s_stdGiven;
    bool s_c90;
    bool s_warnLevelGiven;
    bool s_noWarnings;
    bool s_pedantic;
    bool s_callgraphGiven;
    bool s_fixupGiven;
    bool s_errFormatGiven;
    bool s_warnFormatGiven;
    bool s_msgFormatGiven;
    vec_t *s_libs;     // names given with -l
    vec_t *s_libdirs;  // directories given with -L, after the current directory ("")
    const char *s_qelDevice; // "-mdevice=<name>" from -mcpu
    bool s_deviceGiven;
    bool s_constDataGiven;
    bool s_dfpGiven;
    bool s_printBuiltins;
    int s_verbosity;
};
extern cc_state_t cc_state;

// Hooks for the rows that end the program (help, device lists, self test);
// a null hook makes the row do nothing.
struct cc_actions_t {
    void (*a_selfinit)(const char *arg);
    void (*a_selftest)(const char *list);
    void (*a_help)(int kind);
    void (*a_targetHelp)(int kind);
    void (*a_printDevices)(int kind);
    void (*a_printZepDevices)(int kind);
};
extern cc_actions_t cc_actions;

// Builds the option hash for the program's mode bit (CC_QV8CC or CC_ZEPAS)
// once, after replacing every record whose name is a key of overrides (name
// to record) with that record; later calls only reset the verbosity.
void options_initialize(uint32_t mode, hash_t *overrides);
hash_t *options_hash();

const cc_option_t *option_lookup(hash_t *h, const char *arg, const char *tag);
// The prefix record registered under arg's first n characters, when arg is
// longer than n.
const cc_option_t *lookupPrefix(hash_t *h, const char *arg, const char *tag, uint32_t n);

// Walks argv and gives a new list of the translated options; owner is the
// list record whose sub-options argv holds (null at top level).
vec_t *options_handler(vec_t *argv, int kind, const cc_option_t *owner, int finish, cc_handler_fn input);
// True while the walk is inside a list option's sub-options.
bool options_inSubOptions();

int noTranslation(int kind, const char *arg, vec_t *out, vec_t *argv, uint32_t index);
int inputHandler(int kind, const char *arg, vec_t *out, vec_t *argv, uint32_t index);

void setMessageDisabled(unsigned n, int enabled);
void addMessageDisableOptions(vec_t *out);
numset_t *options_disabledMessages();

// The translation state and the disabled set back to their start, for tests
// and for a second walk.
void options_resetState();
// Forgets the registration and restores the table as built, for tests.
void options_reset();
