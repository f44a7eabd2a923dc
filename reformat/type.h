// C types as the SDB reader stores them: a list of levels, innermost
// first, and a table that numbers equal types (the COFF writer's).
#pragma once
#include <cstdint>

struct sdb_t;

enum : uint32_t {
    TY_BASIC = 1,
    TY_FUNC = 2,
    TY_POINTER = 3,
    TY_ENUM = 4,
    TY_STRUCT = 5, // struct or union
    TY_ARRAY = 6,
    TY_QUAL = 7
};

// Encodings of a basic level.
enum : uint32_t { TY_VOID = 0, TY_SIGNED = 1, TY_UNSIGNED = 2, TY_FLOAT = 3, TY_BIT = 4 };

struct type_level_t {
    uint32_t tl_kind;     // TY_*
    const char *tl_text;  // interned text as written
    uint32_t tl_index;    // position in its type, 0 innermost
    // TY_BASIC
    uint32_t tl_encoding;
    uint8_t tl_size;      // bytes
    uint8_t tl_bitpos;    // bit position of a bit variable
    // TY_POINTER: size class (0 for "*"); TY_ARRAY: dimension; TY_QUAL: qualifier bits
    uint32_t tl_value;
    // TY_ENUM, TY_STRUCT: the tag's entry; TY_FUNC: the entry of its parameters, if any
    sdb_t *tl_tag;
};

struct type_t {
    uint32_t ty_cnt;      // levels
    uint32_t ty_alloc;    // capacity: 3 at first, grown by 3
    type_level_t *ty_levels;
};

type_t *type_new();
void type_free(type_t *tp);
type_t *type_copy(const type_t *tp);
// Appends an outer level (zeroed but for kind and text) and returns it.
type_level_t *type_add_level(type_t *tp, uint32_t kind, const char *text);
type_level_t *type_outermost(const type_t *tp);
// The next level inward of a level of tp, or null at the innermost.
const type_level_t *type_inner(const type_level_t *lp);
bool type_has_qualifier(const type_t *tp, uint32_t bits);
bool type_is_bit(const type_level_t *lp);
bool type_is_sized_bit(const type_level_t *lp);
// a and b are outermost levels of their types.
bool type_equal(const type_level_t *a, const type_level_t *b);
uint32_t type_hash(const type_level_t *outermost);

// Table from a type (by its outermost level) to a number.
struct type_table_t;
type_table_t *type_table_new();
void type_table_add(type_table_t *table, const type_level_t *outermost, uint32_t number);
uint32_t *type_table_lookup(type_table_t *table, const type_level_t *outermost);
type_table_t *type_table_copy(const type_table_t *table);
void type_table_clear(type_table_t *table);
void type_table_free(type_table_t *table);
int type_table_compare(const type_level_t *a, const type_level_t *b);

// Hash of the SDB define table: h = 2h + c per character.
uint32_t sdb_define_hash(const char *s);
