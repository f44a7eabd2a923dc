// The listing of -L: the program written back as text with line numbers,
// addresses and encoded words in front, in pages with headers, and a
// symbol table; written at once as text and as a relocatable listing
// (LR_TEXT and LR_RELOC records) from which the linker rewrites the text
// with final addresses.
#pragma once
#include <cstdint>
#include <cstdio>

#include "asmodel.h"

struct listing_options_t {
    uint32_t page_width = 132;
    uint64_t form_length = 0; // lines per page; 0: no pages
    const char *version = ""; // the version line of the headers
    const char *title = "";
    const char *subtitle = "";
    const char *time_text = nullptr; // ends in a newline; null: the time the listing starts
};

// The relocatable listing: an IDENT record naming the family, then the
// listing's records. False, with message 1221, when it cannot be created;
// the text listing is then written alone.
bool listing_open_rlf(const char *path, const char *family);
// False when a record could not be written (after message 804). Without
// commit the file stays new, beside its target, until listing_commit_rlf.
bool listing_finish_rlf(bool commit = true);
// Puts a finished relocatable listing in place; false after message 804.
bool listing_commit_rlf();

// The whole listing to out: the program with every node encoded in the
// listing pass, the summary comments, the symbol table. Layout must have
// been done.
void listing_write(FILE *out, const listing_options_t &opts);

// The steps of it, for the driver's order and for tests.
void listing_start(FILE *out, const listing_options_t &opts);
void listing_program();
// Text without ";!", to both listings, outside the numbered lines.
void listing_raw(const char *text);
void listing_symbol_table();
// One line of text (no newline) with its number, value and words.
void listing_line(const char *text);
void listing_record_word(uint32_t base, const as_value_t *e, unsigned bytes, unsigned bits);
void listing_set_value(const as_value_t *v);

void listing_reset();
