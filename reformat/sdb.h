// The SDB debug-information model: a tree of scopes rooted at one global
// block holding modules, functions, blocks, variables, typedefs, tags and
// file entries. Process-wide; sdb_reset() forgets it.
#pragma once
#include <cstdint>
#include <vector>

#include "type.h"

enum sdb_sclass_t : uint32_t {
    sc_null = 0,
    sc_extern = 1,
    sc_global = 2,
    sc_static = 3,
    sc_auto = 4,
    sc_param = 5,
    sc_typedef = 6,
    sc_module = 7,
    sc_line = 8,
    sc_block = 9,
    sc_func = 10,
    sc_reg = 11,
    sc_struct = 12,
    sc_enum = 13,
    sc_filename = 14,
    sc_asmodule = 15
};

constexpr uint32_t SDB_FAKED = 1;     // a block made up by -k
constexpr uint32_t SDB_HASH_SIZE = 47;
constexpr uint32_t SDB_REENTRANT = 0x40; // qualifier bit

enum : uint32_t { LOC_REG = 0, LOC_ADDR = 1, LOC_OFFSET = 2, LOC_SYMBOL = 3 };

struct sdb_loc_t {
    const char *loc_file;     // "nofile" when none
    uint32_t loc_line;
    uint32_t loc_lo;
    uint32_t loc_endline;     // 0 while newest
    uint32_t loc_hi;
    uint32_t loc_kind;        // LOC_*
    uint32_t loc_id;          // creation number
    const char *loc_symbol;   // register name, own name (frame offset) or symbol
    uint32_t loc_value;       // register number, address or signed frame offset
    uint32_t loc_seg;         // segment of an address, 0 for none
};

// Same layout as lists_range_t, so that lists_addRangePaged keeps module lists.
struct sdb_range_t {
    uint32_t rg_lo, rg_hi;
    sdb_range_t *rg_next;
};

struct sdb_rangelist_t {
    uint32_t rl_count;
    sdb_range_t *rl_head;     // in the order appended
};

struct sdb_t;

struct sdb_var_t {
    uint32_t va_size;
    const char *va_owner;
    const char *va_uname;
    type_t *va_type;          // owned
    uint32_t va_dim;
    std::vector<sdb_loc_t *> *va_locations; // owned; null until the first location
    uint32_t va_inline;
};

struct sdb_block_t {
    uint32_t bl_start;
    const char *bl_file;
    uint32_t bl_end;
    uint32_t bl_alloc, bl_count;
    uint32_t bl_trailer[4];
    sdb_t **bl_children;
    sdb_t **bl_hash;          // SDB_HASH_SIZE heads, made with the first child
    sdb_t *bl_func;           // sc_func: the function's declaration
    uint32_t bl_inline;
    sdb_rangelist_t bl_ranges;
};

struct sdb_member_t {
    const char *mb_name;      // null when unnamed
    type_t *mb_type;
    uint32_t mb_size, mb_offset, mb_bitwidth, mb_bitoffset;
};

struct sdb_struct_t {
    uint32_t st_union;
    uint32_t st_size;
    const char *st_tag;       // C tag, null when anonymous
    uint32_t st_count;        // 0 while only referenced
    sdb_member_t *st_members;
};

struct sdb_enumerator_t {
    const char *ev_name;
    int32_t ev_value;
};

struct sdb_enum_t {
    uint32_t en_size;
    const char *en_tag;
    uint32_t en_count;
    sdb_enumerator_t *en_values;
};

// One entry; the part in use follows the storage class.
struct sdb_t {
    const char *sdb_name;
    sdb_t *sdb_hnext;
    uint32_t sdb_flags;
    uint32_t sdb_decl_line;
    uint32_t sdb_sclass;
    sdb_t *sdb_parent;
    uint32_t sdb_index;
    sdb_var_t sdb_var;
    sdb_block_t sdb_block;
    sdb_struct_t sdb_struct;
    sdb_enum_t sdb_enum;
};

// What the selected machine descriptor lends the model.
struct sdb_basic_type_t {
    const char *name;
    uint32_t encoding;
    uint8_t size;
};
struct sdb_qualifier_name_t {
    const char *name;
    uint32_t bits;
};
struct sdb_target_names_t {
    const sdb_basic_type_t *basic_types;     // ended by a null name
    const sdb_qualifier_name_t *qualifiers;  // ended by a null name
    const char *const *registers;            // ended by null
};

extern sdb_t *sdb_global;
extern sdb_t *sdb_current;    // the current scope
void sdb_reset();

bool sdb_is_scope(uint32_t sclass);
bool sdb_is_var(uint32_t sclass);
const char *sdb_sclass_name(uint32_t sclass);
// A new entry of the class (no parent, not hashed, not a child).
sdb_t *sdb_new_entry(uint32_t sclass, const char *name);
// A new location with the next creation number.
sdb_loc_t *sdb_new_loc();
void sdb_add_location(sdb_t *var, sdb_loc_t *loc);

void sdb_init_global(const sdb_target_names_t *target);
const sdb_target_names_t *sdb_target();
void sdb_add_child(sdb_t *entry);
uint32_t sdb_hash_bucket(const char *name);
// Enters the entry in the scope's name hash (at the end of its bucket).
void sdb_hash_entry(sdb_t *scope, sdb_t *entry);
sdb_t *sdb_lookup_var(const char *name);
sdb_t *sdb_find_r(sdb_t *scope, const char *name);
sdb_t *sdb_find_global(const char *name);
// One index of the whole tree that answers as sdb_find_global does (the
// first entry of a name, depth first), for many lookups in a row.
struct sdb_name_index_t;
sdb_name_index_t *sdb_name_index_new();
sdb_t *sdb_name_index_find(const sdb_name_index_t *index, const char *name);
void sdb_name_index_free(sdb_name_index_t *index);
sdb_t *sdb_add_file(sdb_t *module, const char *path, uint32_t line);
bool isfunc(const type_t *tp);
bool sdb_func_is_reentrant(const sdb_t *func);
uint32_t sdb_inline_index(sdb_t *func);
bool sdb_var_address(const sdb_t *var, uint64_t *value);
uint64_t sdb_func_entry(const sdb_t *scope);
// The define table of the SDB files (name to text).
void sdb_define(const char *name, const char *value);
const char *sdb_define_value(const char *name);
bool sdb_has_framptr();
int sdb_get_frameptr();
int sdb_reg_number(const char *name);
bool sdb_loc_compare(const sdb_loc_t *a, const sdb_loc_t *b); // a before b
void sdb_range_append(sdb_rangelist_t *list, uint32_t lo, uint32_t hi);
const char *sdb_loc_format(const sdb_loc_t *loc);
void sdb_print_type(const type_t *tp);
void sdb_print();

// The SDB reader: the module entry of an input (its ".sdb" file beside it),
// read once per run. An input without SDB file gives an sc_asmodule.
sdb_t *sdb_read(const char *input_path);
void sdb_read_reset();
// Before DWARF output: modules regrouped by source file, then code ranges
// of modules, function bodies and blocks and the ranges of auto locations.
void sdb_raise_all_files();
void sdb_calc_ranges();
// Almanac tables: the ordinal of a name, -1 when unknown (table 'm' or 'r').
int sdb_almanac_value(char table, const char *name);
