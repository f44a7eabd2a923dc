// Helpers every step uses: intermediate and output names, the registry of
// temporary files, driver linker options that give way to the user's own,
// and the memory summaries and MODULE INFORMATION table.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "arglist.h"

struct vec_t;
struct lists_space_t;

// File names; every result is an interned string.
const char *util_intermediateName(const char *src, const char *ext);
// The file a source becomes with ext, spelt as the user gave it, for the
// target of a make rule: the -o name under -c, else relative to the
// current directory when it lies below it.
const char *util_makeTarget(const char *src, const char *ext);
const char *util_outputName(const char *ext);
const char *util_replaceExt(const char *name, const char *ext);
const char *util_baseWithExt(const char *path, const char *ext);
const char *util_outputPath(const char *src, const char *ext, const char *dir1, const char *dir2);
bool util_isAsmName(const char *name);
// With -C and an -O name, intermediate names follow the output name.
void util_setOutputNameForIntermediates(bool on);

// Temporary files, removed in registration order at exit unless --nodel.
void util_addTempFile(const char *path);
const char *util_newTempFile();
const char *util_get_tempfile_ext(const char *ext);
const char *util_commandFileName(const char *app);
void util_removeFile(const char *path);
void util_removeTempFiles();
// The registered names in order.
const std::vector<const char *> &util_tempFiles();

// Driver linker options, configurable, unless a user linker option names
// the same thing.
void util_addLinkerOption(arglist_t *list, const char *opt);
void util_addLinkerOptionCopy(arglist_t *list, const char *text);
void util_addLinkerOptionf(arglist_t *list, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
void util_addClassOptions(const lists_space_t *space, arglist_t *list);
// The hex step's -ck and -fill arguments from the --checksum and --fill
// requests (empty when there is none); program: the program space.
std::string util_checksumArgument();
std::string util_fillArgument(const lists_space_t *program);
// The first text of the vector (of const char *) that begins with prefix.
const char *util_findByPrefix(vec_t *vector, const char *prefix);

// The printers the summaries call; a null printer prints nothing.
struct util_summary_printers_t {
    void (*psectMap)(FILE *out, const lists_space_t *spaces);
    void (*classUsage)(FILE *out, const lists_space_t *spaces);
    void (*memorySummary)(FILE *out, const lists_space_t *spaces);
    void (*hexUsage)(FILE *out, FILE *hxl);
    void (*xmlSummary)(const lists_space_t *spaces, bool full);
    void (*digest)(FILE *out, FILE *hex, const char *prefix, bool sha1);
};
void util_setSummaryPrinters(const util_summary_printers_t &printers);
void util_printSummaries(const lists_space_t *spaces, uint32_t fileflags);

// One linked function as MODULE INFORMATION lists it.
struct util_function_t {
    std::string name;
    std::string cls;
    uint32_t link, load, size;
};
// Appends MODULE INFORMATION to the open map file and closes it.
void util_moduleInformation(FILE *map, const char *funcdat, const std::vector<util_function_t> &functions);

void util_reset();
