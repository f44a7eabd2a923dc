// The driver's run: start-up, the pass pipeline, inputs and their kinds, the
// output name and directory, the banner, the prototype formatter, stage
// timing and the end of the process.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct md_metadata_t;
struct vec_t;

// The whole run; the process ends through cleanup.
[[noreturn]] void main_run(int argc, char **argv);
// What the program's cleanup does: the exit status to end with, after
// the temporary files are removed.
int main_cleanup(int status);

void main_init();
// The float sizes, the C mode and the optimisation value made consistent.
void main_settleOptions();
// The five include slots of the preprocessor runs (the device family pack's
// first, then the C library's and the installation's).
void main_setIncludeSlots();
void main_addPendingFile(const char *name);
void main_classifyInput(const char *path);
void main_setOutputName(const char *path);
void main_setOutputDir(const char *dir);
void main_readMetadata();
void main_writeMetadata();
md_metadata_t *main_metadata();
const char *main_metadataFile();

// Stage timing: the named stage becomes current.
void main_stage(const char *name);
// The outside cross-reference tool over the parsers' data; false when it failed.
bool main_crossReference();
// Stage names and their milliseconds, in first-use order.
const std::vector<std::pair<std::string, double>> &main_stages();

void main_banner(const char *suffix, const char *extra);
void main_bannerOnce(const char *suffix, const char *extra);
void main_formatPrototypes(const char *path, const char *module);
void main_registerBuiltins();
void main_registerMacros();
// Registered names, in order.

struct main_macro_t {
    uint32_t mask; // 0 ends the table
    const char *macro;
};
void main_addTableMacros(const main_macro_t *table, uint32_t bits, vec_t *vector);
// "-D" and each printf (or scanf) attribute name of the metadata, upper-cased
// without one leading "_"; the result is their values ORed.
uint64_t main_attributeMacros(bool scanf, vec_t *vector);
// A library of the code generator (p1 modules, with .lpp or .a) and of
// the link (objects, with .lib or .a) as the target names it, in the lib
// directory unless the name is absolute; the extension follows the naming
// in force and what exists.
const char *main_findLibrary(const char *name);
const char *main_linkLibrary(const char *name);
bool main_hasCInput();
bool main_linkerScriptGiven();

unsigned main_failedPasses();
void main_passFailed();
// Gives the standard streams of the driver's start back to a pass.
void main_restoreStartStreams();

// Reads one whole line without its newline; false at the end of the file.
bool main_readLine(FILE *f, std::string &line);

// Back to the state before the run, for tests.
void main_reset();

// The frame pages of the HTML report in dir ("html" when empty); the index
// page stays open until main_closeReport.
void main_writeReport(const char *dir);
void main_closeReport();
