// Linker scripts of the older tool suite (".lkr", already preprocessed):
// search paths, files, memory regions with their address ranges, sections
// placed in regions, and the stack. Directives that are not carried out are
// read and reported as not supported. Reports are unnumbered messages.
#pragma once
#include <cstdint>
#include <cstdio>

#include "hash.h"
#include "vector.h"

enum lkr_memr_t : uint32_t {
    MEMR_DATABANK = 0,
    MEMR_SHAREBANK = 1,
    MEMR_ACCESSBANK = 2,
    MEMR_CODEPAGE = 3,
};

struct lkr_range_t {
    uint32_t start_addr;
    uint32_t end_addr; // inclusive
    bool is_protected;
    bool isFilled;     // only in CODEPAGE regions
    uint32_t fill;
};

struct lkr_section_t;

struct lkr_region_t {
    const char *name;
    lkr_memr_t type;
    vec_t *ranges;   // lkr_range_t, in order of definition
    vec_t *sections; // lkr_section_t, none until the first one
};

struct lkr_section_t {
    const char *name;
    lkr_region_t *region;
};

struct lkr_file_t {
    const char *path;
    vec_t *paths;    // the search paths defined before the file
};

struct lkr_stack_t {
    uint32_t size;
    lkr_region_t *region; // none: the default
};

struct lkr_script_t {
    const char *filename;
    hash_t *data_regions; // the RAM regions: DATABANK, SHAREBANK, ACCESSBANK
    hash_t *code_regions; // the ROM regions: CODEPAGE
    vec_t *sections;      // lkr_section_t, in order of definition
    vec_t *cmds_files;    // lkr_file_t
    vec_t *cmds_paths;    // search paths (strings)
    lkr_stack_t *stack;
};

// Reads a script; a script that cannot be opened ends the program (status 1).
lkr_script_t *lkr_read(const char *path);
// Parses an open script into lc; name is where messages point.
void lkr_parse(lkr_script_t *lc, FILE *fp, const char *name);
lkr_script_t *lkr_new();
void lkr_free(lkr_script_t *lc);

void lkr_add_path(lkr_script_t *lc, const char *path);
void lkr_add_file(lkr_script_t *lc, const char *path);
lkr_region_t *lkr_add_region(lkr_script_t *lc, lkr_memr_t type, const char *name, uint32_t start, uint32_t end,
                             bool is_protected, bool isFilled, uint32_t fill);
lkr_section_t *lkr_add_section(lkr_script_t *lc, const char *name, const char *region, bool rom);
void lkr_set_stack(lkr_script_t *lc, uint32_t size, const char *region);
const char *lkr_print(const lkr_script_t *lc);
const char *lkr_kind_name(lkr_memr_t type);
