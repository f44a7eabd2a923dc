// The memory image: a sparse byte image of a device's memory in rows of 256
// addresses. Every byte carries a value and flags; every address may carry
// one caller-owned note pointer (where the byte came from), never freed here.
//
// Operations take the image first; a NULL image or pointer pushes HEX_ENULL
// and gives 0 or NULL. Problems are pushed on the hex error stack.
#pragma once
#include <cstdint>

#include "bytearray.h"
#include "hex_errno.h"

struct ckspec_t;
struct fillspec_t;
struct findspec_t;
struct maskspec_t;
struct serialspec_t;
struct stringspec_t;
struct vec_t;

enum : uint8_t {
    HEX_DEFINED = 1,    // holds data; counted in hex_byteCount
    HEX_PRESERVED = 2,  // neither changed nor deleted; on an undefined byte it reserves the address
    HEX_FORCED = 4,     // stored by a forced store; overwriting or deleting it warns ECLOBBERED
};

// Row indexes are 32 bits, so addresses from here on are refused (HEX_EARG)
// instead of aliasing low ones.
constexpr uint64_t HEX_ADDR_LIMIT = 1ull << 40;

typedef struct hex_row_t {
    uint8_t hr_data[256];
    uint8_t hr_flags[256];
} hex_row_t;

// The notes of a row: one pointer for all 256 addresses (a fill or one
// input file covers whole rows), split into 256 only where they differ, so
// that notes cost a few bytes per row rather than 8 per byte.
typedef struct hex_noterow_t {
    void *hn_all;       // every address's note while hn_notes is NULL
    void **hn_notes;    // 256 notes, or NULL
    uint32_t hn_differ; // notes in hn_notes other than hn_all
} hex_noterow_t;

// Rows by address >> 8, in pages of row pointers so that one byte at
// 0xFFFFFFFF costs one page rather than a 16M-entry table. The row last
// looked up is cached: byte-by-byte work stays within one row for 256 bytes.
typedef struct hex_rowdir_t {
    void ***rd_pages;       // NULL where no page exists yet
    uint32_t rd_pageCount;
    uint32_t rd_lastIndex;
    void *rd_last;          // row of rd_lastIndex, NULL when nothing is cached
} hex_rowdir_t;

typedef struct hexdata_t {
    hex_rowdir_t hex_rows;      // hex_row_t
    hex_rowdir_t hex_notes;     // hex_noterow_t
    uint64_t hex_byteCount;
    uint64_t hex_loAddr;        // 0 when empty
    uint64_t hex_hiAddr;        // 0 when empty
} hexdata_t;

hexdata_t *hex_new();
int hex_free(hexdata_t *img);
int hex_clear(hexdata_t *img);

uint64_t hex_getByteCount(const hexdata_t *img);
uint64_t hex_getLoAddr(const hexdata_t *img);
uint64_t hex_getHiAddr(const hexdata_t *img);

int hex_hasByte(const hexdata_t *img, uint64_t addr);
int hex_anyByte(const hexdata_t *img, uint64_t addr, uint32_t count);
uint8_t hex_getByte(const hexdata_t *img, uint64_t addr);
// A zero-filled buffer of count bytes that the caller frees; each undefined
// byte reads as 0 and pushes HEX_ENODATA.
uint8_t *hex_getBytes(const hexdata_t *img, uint64_t addr, uint64_t count);

// Copies the defined bytes from addr up to the first undefined one, at most
// max; the result is their number.
uint32_t hex_getRun(const hexdata_t *img, uint64_t addr, uint32_t max, uint8_t *out);

// Plain stores refuse a different value over a defined byte (HEX_ECLASH);
// forced stores overwrite. Neither touches a preserved byte (HEX_EPRESERVED).
int hex_putByte(hexdata_t *img, uint64_t addr, uint8_t value);
int hex_putByteForced(hexdata_t *img, uint64_t addr, uint8_t value);
int hex_putByteEx(hexdata_t *img, uint64_t addr, uint8_t value, bool force);
// Each byte is stored on its own: a refused one is recorded and the run goes
// on. The result is the number stored.
uint64_t hex_putBytes(hexdata_t *img, uint64_t addr, const uint8_t *data, uint64_t count);
uint64_t hex_putBytesForced(hexdata_t *img, uint64_t addr, const uint8_t *data, uint64_t count);
uint64_t hex_putBytesEx(hexdata_t *img, uint64_t addr, const uint8_t *data, uint64_t count, bool force);

// Stores the run only when none of its bytes is defined or preserved, and
// then as plain bytes; otherwise stores nothing and reports nothing. For
// writers that lay down fresh bytes a few at a time.
bool hex_putFresh(hexdata_t *img, uint64_t addr, const uint8_t *data, uint32_t count);

// Removes the defined bytes of the run; stops with 0 at a preserved one,
// keeping what was removed before it. Bounds are exact afterwards.
int hex_delete(hexdata_t *img, uint64_t addr, uint64_t count);

int hex_isPreserved(const hexdata_t *img, uint64_t addr);
int hex_anyPreserved(const hexdata_t *img, uint64_t addr, uint32_t count);
// first = last + 1 is an empty range; any other last < first is HEX_EARG.
// With createRows, missing rows are made so undefined addresses get reserved.
int hex_setPreservedFlags(hexdata_t *img, uint64_t first, uint64_t last, bool preserve, bool createRows);
int hex_setPreservedRange(hexdata_t *img, uint64_t first, uint64_t last, bool preserve);
void hex_setPreservedDefined(hexdata_t *img, uint64_t first, uint64_t last, bool preserve);
uint64_t hex_preserveDefined(hexdata_t *img, uint64_t first, uint64_t last);

int hex_setNoteRange(hexdata_t *img, uint64_t first, uint64_t last, void *note);
void *hex_getNote(const hexdata_t *img, uint64_t addr);

// The first defined address in first..last; 0 when there is none, which a
// byte at address 0 cannot be told apart from.
uint64_t hex_findByte(const hexdata_t *img, uint64_t first, uint64_t last);
// The last address of the run from first whose notes equal the note of first.
uint64_t hex_findNoteRange(const hexdata_t *img, uint64_t first, uint64_t last);

// Merges src into dest; 1 when every byte was merged.
int copyRows(hexdata_t *dest, const hexdata_t *src, bool force);

// Computes the checksum of spec over the image and stores its stored form at
// the destination when one is set. *result, when result is given, receives
// the bare result (no code bytes), which the caller frees. Undefined bytes
// leave one HEX_EUNDEFADDR warning each.
bool hex_checksum(hexdata_t *img, const ckspec_t *spec, bytearray_t **result);

// Stores the fill pattern over the request's range; stops at the first refused
// store, keeping what was stored before it.
bool hex_fill(hexdata_t *img, const fillspec_t *spec);
// The matches (hex_match_t) in address order, or NULL when nothing matched;
// free them with hex_freeMatches.
vec_t *hex_find(const hexdata_t *img, const findspec_t *spec);
// ANDs the mask bytes, repeating at their own address positions, into the
// defined bytes of the range; stops with false at a preserved byte.
bool hex_mask(hexdata_t *img, const maskspec_t *spec);

// Stores the code at every repetition; the request as a whole (overlap,
// below address 0) is checked before anything is stored.
bool hex_serial(hexdata_t *img, const serialspec_t *spec);
bool hex_string(hexdata_t *img, const stringspec_t *spec);
