// TMF map input (format row 1).
#pragma once
#include <cstdio>

// False when the map cannot be read; loads the SDB files of the modules
// with line tables and finishes the model's data on the way.
bool process_tmf_segments(FILE *in, const char *path);
