// The linker's symbol file ("orvane", extension "sym").
#pragma once
#include <cstdio>

bool tess_sym_identify(FILE *in);
// Loads the SDB file of every object module the file names.
bool tess_sym_read(FILE *in, const char *path);
bool tess_sym_write(FILE *out, const char *path);
// Forgets which file names the outputs of the run have written.
void tess_sym_reset();
