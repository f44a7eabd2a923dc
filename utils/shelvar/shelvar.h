// shelvar, the librarian: one key applied to one library per run. The
// library is streamed through two read streams (directory and bodies) that
// advance in step; a rewrite goes to a temporary file beside the library,
// which replaces it only when the whole new library has been written.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

// Settings of the run (arg.cpp).
extern bool lib_noWarnings; // -W
extern bool lib_quiet;      // -Q: errors counted, not printed
extern bool lib_baseNames;  // -I, for the r key only
extern bool lib_unscramble; // on at start, -U flips it; also the m key's reference selection
extern bool lib_p1Args;     // some argument names a .p1 file
extern int16_t lib_width;   // -P
extern unsigned lib_errors;

// Messages: plain text on standard error.
[[noreturn]] void lib_fatal(int status, const char *format, ...) __attribute__((format(printf, 2, 3)));
void lib_error(const char *format, ...) __attribute__((format(printf, 1, 2)));
void lib_warning(const char *format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void lib_badFormat(const char *file, const char *text);
[[noreturn]] void lib_usage();

bool lib_endsWith(const char *name, const char *suffix); // ignoring case

// The module names of the command (arg.cpp). Positions are 1-based.
void lib_setModules(size_t count, char *const *names);
size_t lib_listedCount();
const char *lib_listedName(size_t index);
// 1 when the list is empty; else the position of the last listed name equal
// to the module name (ignoring case), marking it matched; 0 when unlisted.
size_t lib_findModule(const char *name);
void lib_forUnmatched(void (*fn)(const char *name, size_t index));
void lib_setListedSize(size_t index, uint32_t size);
uint32_t lib_listedSize(size_t index);

// The library input/output layer (io.cpp).
// An input file opened for reading; a directory, device or FIFO (which
// could block or never end) is refused as one that cannot be opened.
FILE *lib_openInput(const char *file, const char *mode);
void lib_open(const char *name, char key);
void lib_openBodies();
void lib_openTemp();
typedef void (*lib_module_fn)(const char *name, uint32_t time);
typedef void (*lib_symbol_fn)(const char *name, unsigned type);
void lib_walkModules(lib_module_fn fn);
void lib_walkSymbols(lib_symbol_fn fn);
void lib_copyEntry();
void lib_copyBody();
void lib_addEntry(const char *file, size_t index);
void lib_addBody(const char *file, size_t index);
void lib_extractBody(const char *outname);
void lib_rewind();
void lib_finish();
const char *lib_libraryName();
bool lib_isPcode();
// Closes the streams and removes the temporary file and a half-written
// extracted module; what cleanup does before the program ends.
void lib_cleanupFiles();
// Removes the new library being written and nothing else: for a signal
// that ends the run.
void lib_removeTemp();

// Module symbols (obj.cpp).
struct lib_symbol_t {
    char *ls_name;
    uint32_t ls_type;
};
enum { MAXSYM = 8000 };
extern lib_symbol_t symtab[MAXSYM];
extern unsigned maxsym;
uint32_t lib_moduleSymbols(const char *file);
uint32_t lib_p1Symbols(const char *file);

// The keys.
void lib_replace(const char *subkeys, const char *symbol);
void lib_delete(const char *subkeys, const char *symbol);
void lib_extract(const char *subkeys, const char *symbol);
void lib_listModules(const char *subkeys, const char *symbol);
void lib_listSymbols(const char *subkeys, const char *symbol);
void lib_reorder(const char *subkeys, const char *symbol);

// The whole run over an argument vector; ends through cleanup.
[[noreturn]] void shelvar_run(int argc, char **argv);

// Test hook: every setting and stream back to the start of a run.
void shelvar_reset();
