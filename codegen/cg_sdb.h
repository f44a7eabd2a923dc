// The symbolic-debug (SDB) file: its opening. The records follow with the
// writer of the debug file.
#pragma once
#include <cstdio>

struct sdb_state_t {
    bool active;      // every write does nothing while clear
    FILE *stream;
    char leafLetter;  // p1 letter of the leaf-function qualifier, 0 none
};
extern sdb_state_t sdb_state;

// Opens the file once; nothing during the feature pre-scan or without a
// name. A file that cannot be created is error 461 and no debug file.
void sdb_open(const char *file);
void sdb_reset();
