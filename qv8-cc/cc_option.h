// One record of the option-style drivers' option tables (qv8-cc, zep-as
// and qv8-ar), its flag bits and the device kinds its handlers test.
#pragma once
#include <cstdint>

struct vec_t;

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
