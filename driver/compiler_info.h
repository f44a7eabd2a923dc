// The registries of predefined macros and built-in functions, and the
// --info listings printed from them.
#pragma once

// A name registered twice is listed once, in the last registration's form.
void cinfo_addBuiltin(const char *name);
void cinfo_addMacro(const char *name, const char *value);
// The listings --info selects, to the --infofile file or standard output.
void cinfo_print();
// Leading underscores do not count; identical names compare greater.
int cinfo_compareNames(const char *a, const char *b);
int cinfo_compareMacros(const void *a, const void *b);
void cinfo_reset();
