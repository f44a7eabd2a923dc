// Directories of the installation by kind, with per-kind overrides and the
// C standard library choice; the tool-chain version and its banner.
#pragma once

enum reg_kind_t {
    REG_BASE = 0,
    REG_BIN = 1,
    REG_LIB = 2,
    REG_HELP = 3,
    REG_INCLUDE = 4,
    REG_DAT = 5,
    REG_SOURCES = 6,
    REG_RESOURCES = 7,
    REG_DOCS = 8,
    REG_CLIB_INCLUDE = 10, // include directory of the C library choice
};

// Overrides the base directory of kind bin, lib, include, dat or sources
// with an existing directory (null clears it): 1 on success, 0 otherwise.
int reg_set_path(int kind, const char *dir);
void reg_set_c_stdlib(const char *name);
const char *reg_get_c_stdlib();
// base joined with the kind's sub-directory (string-cache strings).
const char *reg_create_path(const char *base, int kind);
// The directory of a kind; null when the installation cannot be found.
const char *reg_instdir(int kind);
// An absolute name as it is, else name inside the directory of kind.
const char *reg_mkpath(int kind, const char *name);
int reg_setup(const char *dir);

const char *reg_get_version();
const char *version_string();
// The banner; component null means the program's own tool name.
void reg_print_version(const char *component = nullptr);

void reg_reset();
