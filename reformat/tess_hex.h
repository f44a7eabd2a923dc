// Rows "ihex" and "s19" of the format table.
#pragma once
#include <cstdio>

bool tess_ihex_identify(FILE *in);
bool tess_ihex_read(FILE *in, const char *path);
bool tess_ihex_write(FILE *out, const char *path);
bool tess_srec_identify(FILE *in);
bool tess_srec_read(FILE *in, const char *path);
bool tess_srec_write(FILE *out, const char *path);
