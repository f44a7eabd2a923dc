// The two target architectures as the SDB reader and the writers see them:
// machine descriptors (registers, basic types, qualifiers, prefix words,
// type sizes, location checks), ELF extensions, and the target data-access
// operations through which the DWARF code touches section bytes.
#pragma once
#include <cstdint>
#include <elf.h>
#include <string>
#include <vector>

#include "sdb.h"
#include "type.h"

struct tess_seg_t;
struct tess_sym_t;

struct machine_reg_t {
    const char *name;
    uint8_t size;          // bytes
    uint8_t ncomponents;
    uint32_t components[4];
};

struct machine_basic_t {
    const char *name;      // null ends the table
    uint32_t size;
    uint32_t encoding;     // TY_VOID .. TY_BIT
};

struct machine_qual_t {
    const char *name;
    char letter;           // 0 ends the table
    uint32_t bits;
};

struct machine_desc_t {
    const char *name;      // "ZEP18" or "ZEP", for traces
    bool (*always)();
    const machine_reg_t *registers;
    uint32_t nregisters;
    const char *const *prefixes;         // ended by null
    const char *const *prefix_processors; // per prefix word, null for none
    bool (*match_processor)(const char *name);
    const machine_basic_t *basic_types;
    bool (*location_ok)(sdb_t *var, sdb_loc_t *loc, const sdb_t *scope);
    uint32_t (*type_size)(const type_level_t *outermost);
    void (*enum_repr)(sdb_t *tag);
    const char *(*var_note)(const sdb_t *var, const sdb_t *scope);
    const machine_qual_t *qualifiers;
    uint32_t min_insn_width;
    uint32_t second_width;
    uint32_t const_bit, volatile_bit;
};

extern const machine_desc_t machine_zep18, machine_zep;
extern const machine_desc_t *machine_current;
// One past the descriptor's last qualifier row (rows of letter 0 may come before it).
const machine_qual_t *machine_qualifiers_end(const machine_desc_t *m);

// Selects the descriptor once per run from the first SDB file's prefix
// words (or the -p processor); false after message 668 or 669.
bool machine_init(const std::vector<std::string> &prefix_words);
bool machine_add_prefix(const char *word);
bool machine_has_prefix(const char *word);
void machine_reset();
// Bytes of a pointer level: the size of its pointer kind ("*.N"), else (no
// kind, or one outside the table) the selected descriptor's type size; 0
// without a descriptor.
uint32_t machine_pointer_size(const type_level_t *ptr);
// The model's view of the selected descriptor (basic types, qualifiers, registers).
const sdb_target_names_t *machine_sdb_names();
// First place of word in text ignoring case; null for an empty text, text for an empty word.
const char *stristr(const char *text, const char *word);

// Target data access.
struct target_data_ops_t {
    uint8_t (*dwarf_get1)(const uint8_t *p);
    uint8_t *(*dwarf_put1)(uint8_t *p, uint8_t v);
    uint16_t (*dwarf_get2)(const uint8_t *p);
    uint8_t *(*dwarf_put2)(uint8_t *p, uint16_t v);
    uint32_t (*dwarf_get4)(const uint8_t *p);
    uint8_t *(*dwarf_put4)(uint8_t *p, uint32_t v);
    uint64_t (*dwarf_get8)(const uint8_t *p);
    uint8_t *(*dwarf_put8)(uint8_t *p, uint64_t v);
    uint32_t (*dwarf_get_string)(const uint8_t *src, char *dst);
    uint32_t (*dwarf_put_string)(uint8_t *dst, const char *src);
    uint32_t (*dwarf_copy_string)(const uint8_t *src, char *dst, uint32_t n);
    uint32_t (*dwarf_put_nstring)(uint8_t *dst, const char *src, uint32_t n);
    uint32_t (*dwarf_string_length)(const uint8_t *p);
    uint32_t (*dwarf_string_size)(const uint8_t *p);
    uint64_t (*dwarf_decode_uleb128)(const uint8_t **cursor);
    int64_t (*dwarf_decode_sleb128)(const uint8_t **cursor);
    unsigned (*dwarf_encode_uleb128)(uint8_t **cursor, uint64_t v);
    unsigned (*dwarf_encode_sleb128)(uint8_t **cursor, int64_t v);
    uint64_t (*dwarf_scale_offset)(uint64_t units);
    uint64_t (*dwarf_unscale_offset)(uint64_t bytes);
};

extern const target_data_ops_t *target_data_ops;
const target_data_ops_t *get_default_data_ops();
void set_data_ops(const target_data_ops_t *ops);
// n of 1, 2, 4 or 8; another n ends the run (message 1521).
uint64_t dwarf_get(const uint8_t *p, unsigned n);
uint8_t *dwarf_put(uint8_t *p, uint64_t value, unsigned n);

struct elf_extension_t {
    const char *name;
    bool (*is_for)(uint32_t sub_machine);
    bool (*header_hook)(Elf32_Ehdr *header);
    bool (*always)();
    uint32_t (*section_flags)(const tess_seg_t *seg, uint32_t data_size, uint32_t sh_flags);
    uint8_t (*symbol_other)(const tess_sym_t *sym, uint8_t st_info);
    const target_data_ops_t *(*data_ops)();
    int (*zero)();
    uint32_t (*sp_register)();
    uint32_t dwarf_sh_type;
};

extern const elf_extension_t elf_ext_zep18, elf_ext_zep, elf_ext_default;
// The first extension, in the order ZEP18, ZEP, default, that serves the code.
const elf_extension_t *elf_find_extension(uint32_t sub_machine);
