// The linker's map read into the driver's memory model, and the summaries
// printed from it: psect usage, class usage, memory summary, the hex
// engine's usage map and the HEX file's digests.
#pragma once
#include <cstdarg>
#include <cstdio>

#include "lists.h"

// The psect table of an open map into the spaces; a class no space knows
// is made in a space "OTHER".
void mapinfo_read(FILE *map, lists_space_t **spaces);

// Each printer writes to the stream, or through the message output when
// it is null.
void mapinfo_psectMap(FILE *out, const lists_space_t *spaces);
void mapinfo_classUsage(FILE *out, const lists_space_t *spaces);
void mapinfo_memorySummary(FILE *out, const lists_space_t *spaces);
void mapinfo_hexUsage(FILE *out, FILE *usage);
void mapinfo_sha1(FILE *out, FILE *hex, const char *prefix);
void mapinfo_sha256(FILE *out, FILE *hex, const char *prefix);

// Formatted text and a newline; nothing while the summary is collected.
void mapinfo_print(FILE *out, const char *format, ...) __attribute__((format(printf, 2, 3)));

// The used size of "Program space" the last memory summary found, in its unit.
unsigned long mapinfo_programUsed();

// --memmap: the summaries of a map the user gives.
void mapinfo_memmap(const char *path);

// Installs the printers in the summary dispatcher.
void mapinfo_install();
