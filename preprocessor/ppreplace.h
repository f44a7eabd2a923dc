// Output files that replace their target only when complete: the text goes
// to a new file beside the target, which is renamed over the target at the
// end. An input that is also the output is never truncated while it is
// read, and a run that stops early leaves the old file as it was. A
// symbolic link keeps pointing where it did; a device or FIFO is written in
// place.
#pragma once
#include <cstdio>

struct replace_file_t {
    FILE *r_stream;
    char *r_temp;   // the new file, until renamed or removed
    char *r_target;
    bool r_in_place; // a device or FIFO, written directly
};

// Opens the new file for the target; null when it cannot be made. The new
// file takes the target's permissions, or those of a newly made file.
FILE *replace_open(replace_file_t *r, const char *target);
// Closes the new file and renames it over the target; false (the new file
// removed) when writing or renaming failed.
bool replace_commit(replace_file_t *r);
// Closes and removes the new file; the target stays as it was.
void replace_abandon(replace_file_t *r);
