// The symbolic-debug (SDB) file: a text file of records that describes the
// target, every variable, function, structure and enumeration with its type,
// storage and location, the source positions and the function bodies. The
// reformatter reads it back, so every record keeps its exact form.
#pragma once
#include <cstdint>
#include <cstdio>

#include "matrix.h"
#include "osdep_path.h"

struct sym_symbol_t;
struct sym_type_t;

struct sdb_state_t {
    bool active;      // every write does nothing while clear
    FILE *stream;
    char leafLetter;  // p1 letter of the leaf-function qualifier, 0 none
    osd_output_t out; // replaces the file when the run succeeds
    const char *lastFile; // the file of the last line record, as passed
    int16_t lastLine;     // its line; -1 for none or one beyond 16 bits
    // Tag serial to the function and block level of its last description.
    matrix_t *structScope;
};
extern sdb_state_t sdb_state;

// Opens the file once; nothing during the feature pre-scan or without a
// name. A file that cannot be created is error 461 and no debug file.
void sdb_open(const char *file);
// Drops the file of a failed run: the earlier one stays.
void sdb_reset();
// Puts the file in place; false (errno set) when it could not be written.
bool sdb_commit();

bool sdb_active();
void sdb_printf(const char *format, ...) __attribute__((format(printf, 1, 2)));
// The modes, version, chip and frame-pointer records.
void sdb_header();
// A line record; the file is named only when it differs from the last one.
void sdb_fileLine(const char *file, uint32_t line);
// A line record for the reader's current position, when it has a file.
void sdb_line();
// The current line steps back onto the last written one when that is the
// line before it; the current line as it was.
uint32_t sdb_holdLine();
void sdb_typeString(sym_symbol_t *sym);
// The structure record of the type's base structure, once per function
// scope, with those of the structures it holds first.
void sdb_structDef(sym_type_t *type, sym_symbol_t *sym);
void sdb_var(sym_symbol_t *sym, bool withLine);
// The record of a symbol worth describing. Mode 0 describes a parameter in
// its passing register, 1 writes a line record first, 2 and 3 (stores and
// loads) leave the line record to the caller.
void sdb_symbol(sym_symbol_t *sym, int mode);
void sdb_update(sym_symbol_t *sym);
// The record of an enumeration declaration (structures are described where
// they are used).
void sdb_tag(sym_symbol_t *tag);
// Functions first, then source file (ignoring case), line and serial.
int sdbSymbolOrder(const void *a, const void *b);
// The function's record and the opening of its body; the line record of its
// last line and the closing with the size of its stack frame.
void sdb_funcBegin(sym_symbol_t *fn);
void sdb_funcEnd(sym_symbol_t *fn);
