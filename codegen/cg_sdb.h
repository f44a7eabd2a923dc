// The symbolic-debug (SDB) file: its opening. The records follow with the
// writer of the debug file.
#pragma once
#include <cstdio>

#include "osdep_path.h"

struct sdb_state_t {
    bool active;      // every write does nothing while clear
    FILE *stream;
    char leafLetter;  // p1 letter of the leaf-function qualifier, 0 none
    osd_output_t out; // replaces the file when the run succeeds
};
extern sdb_state_t sdb_state;

// Opens the file once; nothing during the feature pre-scan or without a
// name. A file that cannot be created is error 461 and no debug file.
void sdb_open(const char *file);
// Drops the file of a failed run: the earlier one stays.
void sdb_reset();
// Puts the file in place; false (errno set) when it could not be written.
bool sdb_commit();
