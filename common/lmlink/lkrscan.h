// The linker-script scanner: longest match over rules that depend on what
// the last keyword announced (paths, a name, numbers, the rest of a line).
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

enum lkr_tok_t {
    LKR_EOF,
    LKR_LIBPATH,
    LKR_FILES,
    LKR_KIND, // value: the lkr_memr_t
    LKR_NAME,
    LKR_START,
    LKR_END,
    LKR_FILL,
    LKR_PROTECTED,
    LKR_SECTION,
    LKR_ROM,
    LKR_RAM,
    LKR_STACK,
    LKR_SIZE,
    LKR_ERROR,
    LKR_INCLUDE,
    LKR_LKRPATH,
    LKR_IDENT,  // text
    LKR_NUMBER, // value
    LKR_PATH,   // text
    LKR_TEXT,   // text
    LKR_SEMI,
    LKR_EQ,
    LKR_MINUS,
    LKR_PLUS,
    LKR_STAR,
    LKR_SLASH,
};

struct lkr_token_t {
    lkr_tok_t kind;
    uint32_t value;
    const char *text; // interned
    uint32_t line;    // where the token ends
};

struct lkr_scanner_t {
    std::string buf;
    size_t pos;
    int state;
};

// The line counter of the message location.
extern uint32_t lkr_lineno;

// Reads the whole stream and makes name, line 1, the message location.
void lkr_scan_begin(lkr_scanner_t *sc, FILE *fp, const char *name);
lkr_token_t lkr_scan_next(lkr_scanner_t *sc);
