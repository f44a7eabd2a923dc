// The TMF link map: the linker's machine-readable record of one link (psects,
// unused class ranges, line table, symbols, psect splits, DABS reservations,
// segments and note psects). One model per process; the linker fills and
// writes it, the debug-file reformatter and the driver read it back.
//
// Every report is message 1437 "TMF error: %s"; while a TMF file is being
// read or written it carries the file name and line.
#pragma once
#include <cstdint>
#include <cstdio>

#include "vector.h"

struct tmf_psect_t {
    const char *obj;   // object file
    const char *name;
    const char *cls;   // "-" when none
    uint32_t space;
    uint32_t link;     // delta units
    uint32_t load;     // delta units
    uint32_t length;   // delta units
    uint32_t delta;    // bytes per address unit
    uint32_t reloc;    // alignment, a power of two
    tmf_psect_t *next; // split chain, none until splits are linked
    tmf_psect_t *prev;
};

struct tmf_range_t {
    uint32_t lo;
    uint32_t hi; // inclusive
};

struct tmf_unused_t {
    const char *cls;
    uint32_t delta;    // from the first range entered for the class
    vec_t *ranges;     // tmf_range_t
};

struct tmf_line_t {
    const char *tmfln_obj;
    const char *tmfln_file;
    uint32_t tmfln_line;
    uint32_t tmfln_addr; // delta units of the psect
    const char *tmfln_psect;
    const char *tmfln_class;
};

struct tmf_symbol_t {
    const char *label;
    uint32_t value;    // bytes
    int32_t loadadj;   // add to the value for the load address
    const char *cls;   // "-" when none
    uint32_t space;
    const char *psect; // "-" when none
    const char *file;  // object file, "-" when none
};

struct tmf_split_t {
    const char *parent;
    const char *child;
    bool linked;
};

struct tmf_dabs_t {
    const char *name; // "-" when unlabelled
    uint32_t space;
    uint32_t addr;    // bytes
    uint32_t size;    // bytes
};

struct tmf_segment_t {
    const char *name;
    uint32_t space;
    uint32_t link;    // delta units
    uint32_t faddr;   // bytes
    uint32_t size;    // delta units
    uint32_t delta;
};

struct tmf_note_t {
    const char *name;
    uint32_t tmfnp_length; // bytes
    uint8_t *tmfnp_data;
};

// Set while a model exists; every query answers nothing while it is clear.
extern bool tmf_initialised;

// The model.
void tmf_init();
void tmf_term();
int tmf_load(const char *path);
int tmf_read(FILE *fp, const char *path);
bool tmf_isTMF(FILE *fp);
void tmf_write(const char *path);

// Adding records; each copies what it keeps.
tmf_psect_t *tmf_add_psect(const tmf_psect_t *rec);
tmf_unused_t *tmf_add_unused(const char *cls, uint32_t delta, uint32_t lo, uint32_t hi);
tmf_line_t *tmf_add_line(const tmf_line_t *rec);
tmf_symbol_t *tmf_add_symbol(const tmf_symbol_t *rec);
tmf_split_t *tmf_add_split(const char *parent, const char *child);
tmf_dabs_t *tmf_add_dabs(const tmf_dabs_t *rec);
tmf_segment_t *tmf_add_segment(const tmf_segment_t *rec);
tmf_note_t *tmf_append_note(const char *name, uint32_t length, const uint8_t *data);

// Finders.
tmf_psect_t *tmf_find_psect(const char *name, const char *obj);
tmf_unused_t *tmf_find_unused(const char *cls);
tmf_symbol_t *tmf_find_symbol(const char *label);
tmf_dabs_t *tmf_find_dabs(const char *label);
tmf_segment_t *tmf_find_segment(const char *name);
tmf_note_t *tmf_find_note(const char *name);
tmf_psect_t *tmf_find_sym_psect(const tmf_symbol_t *sym);

// Lists: new vectors of the model's records, freed by the caller.
vec_t *tmf_get_psects();
vec_t *tmf_get_unused();
vec_t *tmf_get_line_objects();
vec_t *tmf_get_lines(const char *obj);
vec_t *tmf_get_symbols();
vec_t *tmf_get_splits();
vec_t *tmf_get_dabs();
vec_t *tmf_get_segments();
vec_t *tmf_get_notes();
void tmf_sort_lines();

// Address ranges of a function from its entry label to "__end_of" + label.
vec_t *tmf_get_func_ranges(const char *label);
void tmf_free_ranges(vec_t *ranges);
uint32_t tmf_ranges_size(const vec_t *ranges);
uint32_t tmf_get_func_size(const char *label);
