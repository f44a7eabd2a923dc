// The object model dump: a readable report of a read object model -- its
// records with their field dumps, the IDENT facts, the entry point, psects,
// segments, memory spaces, symbols, each psect's text as a hex dump with its
// relocation table, the function information and the relocatable listing.
#pragma once
#include <cstdio>

struct objcode_t;

// Sections by selector, in the order of the full dump.
enum objdump_section_t {
    OBJDUMP_ALL = 0,
    OBJDUMP_RECORDS = 1,
    OBJDUMP_IDENTITY = 2,
    OBJDUMP_START = 8,
    OBJDUMP_PSECTS = 4,
    OBJDUMP_SEGMENTS = 5,
    OBJDUMP_SPACES = 10,
    OBJDUMP_SYMBOLS = 3,
    OBJDUMP_TEXT = 6,            // psect text without relocation tables
    OBJDUMP_TEXT_RELOCS = 7,     // with them
    OBJDUMP_FUNCTIONS = 9,
    OBJDUMP_LISTING = 11,        // relocatable listing without its relocation table
    OBJDUMP_LISTING_RELOCS = 12, // with it
};

// Writes the selected section (0, or any selector above 12: every section)
// and answers true when it was written completely. Errors: 1 without a
// stream, 2 when a sorted name list cannot be built, 10 for an index past
// the end.
bool objcode_dump(objcode_t *obj, unsigned section, FILE *out);
