// The error list of an object model. The object library never prints and
// never ends the program: a failing operation appends a numbered error with
// its context here and answers false, 0 or none; the calling tool formats
// the entries with objerr_toString and reports them itself.
#pragma once
#include <cstdint>
#include <cstdio>

struct vec_t;
struct freecache_t;

// Error codes (the text of each is objerr_text).
enum objerr_code_t : uint32_t {
    OBJERR_OK = 0,
    OBJERR_NULL = 1,
    OBJERR_NOMEM = 2,
    OBJERR_FILEIO = 3,
    OBJERR_BAD_RECID = 4,
    OBJERR_EXCESS_DATA = 5,
    OBJERR_BAD_BYTEORDER = 6,
    OBJERR_IO_LENGTH = 7,
    OBJERR_IO_TYPE = 8,
    OBJERR_IO_DATA = 9,
    OBJERR_BAD_INDEX = 10,
    OBJERR_SHORT_DATA = 11,
    OBJERR_SYM_TYPE = 12,
    OBJERR_SYM_FLAGS = 13,
    OBJERR_PSECT_RELOC = 14,
    OBJERR_PSECT_DELTA = 15,
    OBJERR_PSECT_CLASS = 16,
    OBJERR_PSECT_BOUNDS = 17,
    OBJERR_PSECT = 18,
    OBJERR_FNINFO_TYPE = 19,
    OBJERR_IDENT_DIFFER = 20,
    OBJERR_VERSION = 21,
    OBJERR_READ_SYM = 22,
    OBJERR_READ_PSECT = 23,
    OBJERR_READ_TEXT = 24,
    OBJERR_READ_LRTEXT = 25,
    OBJERR_READ_START = 26,
    OBJERR_READ_SEGMENT = 27,
    OBJERR_READ_FUNC = 28,
    OBJERR_READ_LISTING = 29,
    OBJERR_READ_RELOC = 30,
    OBJERR_GEN_IDENT = 31,
    OBJERR_GEN_END = 32,
    OBJERR_GEN_SYM = 33,
    OBJERR_GEN_PSECT = 34,
    OBJERR_GEN_XPSECT = 35,
    OBJERR_GEN_PSECTLIM = 36,
    OBJERR_GEN_PSECTBOUND = 37,
    OBJERR_GEN_TEXT = 38,
    OBJERR_GEN_LRTEXT = 39,
    OBJERR_GEN_START = 40,
    OBJERR_GEN_SEGMENT = 41,
    OBJERR_GEN_SIGNAT = 42,
    OBJERR_GEN_FNINFO = 43,
    OBJERR_GEN_FNALIGN = 44,
    OBJERR_GEN_CODELIMIT = 45,
    OBJERR_GEN_FNCONF = 46,
    OBJERR_GEN_DABS = 47,
    OBJERR_GEN_LISTRELOC = 48,
    OBJERR_GEN_RELOC = 49,
    OBJERR_TEXT_CLASH = 50,
    OBJERR_FNBREAK = 51,
    OBJERR_FNROOT = 52,
    OBJERR_SPACE = 53,
    OBJERR_CMPLX_OP = 54,
    OBJERR_RELOC_TYPE = 55,
    OBJERR_RELOC_SIZE = 56,
    OBJERR_LISTING_DIGITS = 57,
    OBJERR_MISSING_TEXT = 58,
    OBJERR_RELOC_CLASH = 59,
    OBJERR_RELOC_SPEC = 60,
    OBJERR__LAST = 60,
};

struct objerr_entry_t {
    uint32_t code;
    const char *message;
    uint32_t number;  // record index, file position, id, size or address
    uint32_t number2; // symbol index or header length
    const char *name; // psect or segment name, or the text store's description
    const char *detail;
};

struct objerr_t {
    vec_t *entries; // objerr_entry_t, oldest first
    uint32_t last;
    freecache_t *cache;
};

objerr_t *objerr_new();
int objerr_free(objerr_t *list);

// Appends an error. The arguments after the code depend on it:
//   3, 7, 8, 9            long file position
//   4, 19, 54             unsigned id (record type, sub-record type, operation code)
//   5                     unsigned header length, unsigned data size
//   22                    unsigned record, unsigned symbol index, const char *detail
//   23, 24, 27            unsigned record, const char *psect or segment, const char *detail
//   25, 26, 28 to 31,
//   33 to 49              unsigned record, const char *detail
//   50                    const char *text-store description, unsigned address
//   any other code        nothing
// A missing list or code 0 adds nothing.
void objerr_add(objerr_t *list, uint32_t code, ...);

uint32_t objerr_count(const objerr_t *list);
// A copy of the entry; past the end (or for a missing list) an entry of code 10.
objerr_entry_t objerr_get(const objerr_t *list, uint32_t index);
uint32_t objerr_lastCode(const objerr_t *list);
const char *objerr_text(uint32_t code);
// The entry as one line of text (interned; never freed by the caller).
const char *objerr_toString(const objerr_entry_t *entry);
void objerr_clear(objerr_t *list);
int objerr_print(const objerr_t *list, FILE *out);
