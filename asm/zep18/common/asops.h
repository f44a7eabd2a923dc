// The keyword and instruction table of the ZEP18 assembler: every
// mnemonic, directive, operator word and operand word with its token, value,
// architectures and STATUS effects, and the six context tables that the
// grammar asks for in particular places. The tables and their hash indexes
// are built at compile time; the code generator may share them.
#pragma once
#include <cstddef>
#include <cstdint>

#include "astokens.h"

struct as_node_t;

// STATUS flags an instruction writes or reads.
constexpr uint32_t OPS_ST_C = 0x01;
constexpr uint32_t OPS_ST_DC = 0x02;
constexpr uint32_t OPS_ST_Z = 0x04;
constexpr uint32_t OPS_ST_OV = 0x08;
constexpr uint32_t OPS_ST_N = 0x10;

// Architecture sets (the device model's bits).
constexpr uint32_t OPS_ARCH_ALL18 = 0x380;
constexpr uint32_t OPS_ARCH_X = 0x100;

struct ops_entry_t {
    const char *name; // lower case
    uint16_t token;
    uint16_t value;
    uint32_t arch;
    uint32_t st_written;
    uint32_t st_read;
};

struct ops_ctx_entry_t {
    const char *name;
    uint32_t token;
    uint32_t value;
};

// Index sizes of the tables.
constexpr size_t OPS_MAIN_SLOTS = 419;
constexpr size_t OPS_PFLAG_SLOTS = 59;
constexpr size_t OPS_OPT_SLOTS = 43;
constexpr size_t OPS_ASMOPT_SLOTS = 11;
constexpr size_t OPS_DEBUG_SLOTS = 11;
constexpr size_t OPS_ERRLEVEL_SLOTS = 5;
constexpr size_t OPS_LIST_SLOTS = 17;

// The main table in order, its length, its index (entry number per slot,
// -1 when empty) and its word filter.
extern const ops_entry_t ops_table[];
extern const size_t ops_table_size;
const int16_t *ops_mainIndex();  // OPS_MAIN_SLOTS slots
const uint8_t *ops_wordFilter(); // 128 bytes

// The finder's hash of a word of n bytes, before the modulo.
uint16_t ops_hash(const char *word, size_t n);

// Main-table lookup of a word of n bytes (any case): the token, or TK_NONE.
// value receives the entry's value; a nonzero architecture set becomes the
// pending requirement that ops_checkArch judges. In psect-flag context
// (psect_ctx nonzero) "config" is no keyword.
uint16_t ops_keyword(const char *word, size_t n, uint64_t *value, unsigned psect_ctx = 0);
// The same on the context tables.
uint16_t ops_psectFlag(const char *word, size_t n, uint64_t *value);
uint16_t ops_optControl(const char *word, size_t n, uint64_t *value);
uint16_t ops_asmoptWord(const char *word, size_t n, uint64_t *value);
uint16_t ops_debugSourceWord(const char *word, size_t n, uint64_t *value);
uint16_t ops_errorlevelWord(const char *word, size_t n, uint64_t *value);
// LIST options: a word not found is tried once more with "a" appended. In
// processor-name mode every word is a name: token LNAME with the upper-cased
// interned word in *text.
uint16_t ops_listOption(const char *word, size_t n, uint64_t *value, bool processor_mode = false,
                        const char **text = nullptr);

// The entry of an instruction or directive node by token and value (the
// first in table order), or null after printing why.
const ops_entry_t *ops_find(unsigned op, unsigned subop);
const char *ops_name(const as_node_t *node);
uint32_t ops_statusWritten(const as_node_t *node);
uint32_t ops_statusRead(const as_node_t *node);

// The architecture requirement of the last instruction keyword, and its
// check against the selected device (849; 814 without a device).
uint32_t ops_pendingArch();
bool ops_checkArch();

// The device that the assembly is for; null until one is selected.
struct chip_info_t;
void as_set_device(chip_info_t *device);
chip_info_t *as_device();

// Forgets the pending requirement and the device, for tests.
void ops_reset();
