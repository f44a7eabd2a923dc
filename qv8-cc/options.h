// The option table of the option-style drivers qv8-cc and zep-as and the
// engine that walks an argument vector with it: each argument is matched to
// a record (by name, by the text before a delimiter or by a short prefix)
// whose handler appends its translation for the device kind, list options
// (-Wl,a,b) are split into sub-options, and the walk ends with the options
// that follow from what was seen.
#pragma once
#include <cstdint>

#include "cc_option.h"

struct vec_t;
struct hash_t;
typedef struct ptrset_t numset_t;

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
    unsigned s_sources; // C and assembly inputs
    bool s_outputGiven;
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
    void (*a_help)(int kind, const char *arg);
    void (*a_targetHelp)(int kind);
    void (*a_printDevices)(int kind);
    void (*a_printZepDevices)(int kind);
};
extern cc_actions_t cc_actions;

// Help and listings (the hooks above, set by options_useListingActions):
// the help-class mask of the words after "--help=", the rows of the mask
// in table order, and the target help with the QEL driver's sections.
unsigned helpClasses(const char *text);
void printOptionHelp(unsigned mask);
void print_qel_target_specific_options(int kind);
void options_useListingActions();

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
