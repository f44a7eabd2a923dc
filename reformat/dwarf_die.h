// DWARF entries from the SDB model: one compile unit per module with its
// entries, public names, address ranges, location lists and line program.
// Types are known by interned type ids; a type needed where no entry may
// be opened (inside a function or a structure) is created after the
// current top-level entry.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "sdb.h"

struct dwarf_compile_unit_info_t;
struct dwarf_pubnames_unit_t;

struct die_file_t {
    uint32_t df_number;     // 1-based position in the file list
    const char *df_name;    // base name
    uint32_t df_dir;        // index in the directory list, 0 for none
    uint32_t df_mtime;
    uint32_t df_length;
    uint32_t df_model_file; // the model's file of that name, 0 for none
};

struct die_dtype_t {
    const char *dt_id;             // interned
    const type_level_t *dt_type;   // outermost element
    const type_level_t *dt_last;   // innermost bound
    uint32_t dt_offset;            // unscaled unit offset of the entry, 0 while not created
    bool dt_referenced;
    bool dt_tried;                 // creation was attempted in this unit
};

typedef std::vector<die_file_t *> die_file_list_t;
typedef std::vector<std::string> die_dir_list_t;

int die_compile_unit(sdb_t *module, die_file_list_t *files, die_dir_list_t *dirs, uint8_t address_size);
die_dtype_t *die_register_type(const char *id, const type_level_t *outermost, const type_level_t *bound,
                               bool global);
die_dtype_t *do_type(const type_level_t *outermost, const type_level_t *bound, bool may_create,
                     dwarf_compile_unit_info_t *unit);
// The type id of the elements from outermost inward to bound.
const char *die_create_type_id(const type_level_t *outermost, const type_level_t *bound);
// Forgets the registries, the current file and the sorted line records.
void die_reset();
