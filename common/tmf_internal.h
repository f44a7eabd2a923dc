// Shared between the TMF model and its file reader and writer.
#pragma once
#include <cstdint>
#include <cstdio>

#include "skiplist.h"
#include "vector.h"

struct tmf_linetab_t {
    const char *obj;
    vec_t *lines; // tmf_line_t
    bool sorted;
};

struct tmf_model_t {
    skiplist_t *psects;   // object name -> (psect name -> tmf_psect_t)
    skiplist_t *unused;   // class -> tmf_unused_t
    skiplist_t *lines;    // object name -> tmf_linetab_t
    tmf_linetab_t *last_lines; // the table of the last line added: lines come by object
    const char *last_line_names[4]; // its object, file, psect and class, cached
    skiplist_t *symbols;  // label -> tmf_symbol_t
    vec_t *splits;        // tmf_split_t, in order of addition
    skiplist_t *dabs;     // label -> tmf_dabs_t
    vec_t *nameless_dabs; // tmf_dabs_t, in order of addition
    skiplist_t *segments; // name -> tmf_segment_t
    skiplist_t *notes;    // name -> tmf_note_t
    bool splits_waiting;
};

// The file being read or written: the message location while it is open.
struct tmf_file_state_t {
    FILE *fp;
    const char *name;
    uint32_t line;
};

extern tmf_model_t *tmf_model;
extern tmf_file_state_t tmf_file;

// Message 1437 with a formatted text.
void tmf_error(const char *format, ...) __attribute__((format(printf, 1, 2)));
// A table keyed by interned strings: djb2 hash, case-sensitive order.
skiplist_t *tmf_table_new();
