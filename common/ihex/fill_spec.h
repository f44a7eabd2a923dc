// Fill, find and mask specifications: a repeating value pattern stored into
// memory, a masked byte pattern searched for, and mask bytes ANDed into
// data. hex_fill, hex_find and hex_mask (hexdata.h) carry them out.
// A NULL spec pushes HEX_ENULL and gives 0 (fillspec_getMode gives -1).
// A start after the end, or an end before the start, is HEX_EBADADDR.
#pragma once
#include <cstdint>

#include "bytearray.h"

struct vec_t;

enum : uint32_t {
    FILL_UNDEFINED = 0,   // fill undefined bytes
    FILL_DEFINED = 1,     // overwrite defined bytes
    FILL_ALL = 2,         // overwrite every byte
    FILL_BLOCKS = 3,      // fill undefined bytes of the aligned blocks that hold data
};

typedef struct fillspec_t {
    uint64_t *fs_values;
    uint32_t fs_count, fs_capacity;
    uint32_t fs_width;
    uint64_t fs_valueMask;
    int32_t fs_increment;     // only with a single value
    uint32_t fs_mode;
    uint64_t fs_start, fs_end;
    bool fs_hasStart, fs_hasEnd;
    bool fs_willPreserveData;
    bool fs_hasNote;
    void *fs_note;
    uint32_t fs_blockSize;
} fillspec_t;

fillspec_t *fillspec_new();
int fillspec_free(fillspec_t *spec);
int fillspec_addValue(fillspec_t *spec, uint64_t value);
uint32_t fillspec_countValues(const fillspec_t *spec);
uint64_t fillspec_getValue(const fillspec_t *spec, uint32_t index);
int fillspec_setWidth(fillspec_t *spec, uint32_t width);
uint32_t fillspec_getWidth(const fillspec_t *spec);
int fillspec_setIncrement(fillspec_t *spec, int32_t increment);
int32_t fillspec_getIncrement(const fillspec_t *spec);
int fillspec_setStart(fillspec_t *spec, uint64_t start);
int fillspec_hasStart(const fillspec_t *spec);
uint64_t fillspec_getStart(const fillspec_t *spec);
int fillspec_setEnd(fillspec_t *spec, uint64_t end);
int fillspec_hasEnd(const fillspec_t *spec);
uint64_t fillspec_getEnd(const fillspec_t *spec);
int fillspec_setMode(fillspec_t *spec, uint32_t mode);
int32_t fillspec_getMode(const fillspec_t *spec);
int fillspec_setWillPreserveData(fillspec_t *spec, bool preserve);
int fillspec_willPreserveData(const fillspec_t *spec);
int fillspec_setNote(fillspec_t *spec, bool hasNote, void *note);
int fillspec_hasNote(const fillspec_t *spec);
void *fillspec_getNote(const fillspec_t *spec);
int fillspec_setAlignment(fillspec_t *spec, uint32_t blockSize);
uint32_t fillspec_getAlignment(const fillspec_t *spec);

typedef struct findspec_t {
    bytearray_t *fd_codes;
    bytearray_t *fd_masks;      // one per code; only set bits are compared
    uint64_t fd_start, fd_end;
    bool fd_hasStart, fd_hasEnd;
    uint32_t fd_alignment;
    bool fd_overlapping;
} findspec_t;

// One match of hex_find: where it starts and a copy of the bytes there.
typedef struct hex_match_t {
    uint64_t fr_addr;
    bytearray_t *fr_bytes;
} hex_match_t;

findspec_t *findspec_new();
int findspec_free(findspec_t *spec);
int findspec_addCode(findspec_t *spec, uint8_t code);
int findspec_addMaskedCode(findspec_t *spec, uint8_t code, uint8_t mask);
int findspec_clearCodes(findspec_t *spec);
uint32_t findspec_countSearchCodes(const findspec_t *spec);
uint8_t findspec_getCode(const findspec_t *spec, uint32_t index);
uint8_t findspec_getMask(const findspec_t *spec, uint32_t index);
const char *findspec_codesToHex(const findspec_t *spec);
const char *findspec_masksToHex(const findspec_t *spec);
int findspec_setStart(findspec_t *spec, uint64_t start);
int findspec_hasStart(const findspec_t *spec);
uint64_t findspec_getStart(const findspec_t *spec);
int findspec_setEnd(findspec_t *spec, uint64_t end);
int findspec_hasEnd(const findspec_t *spec);
uint64_t findspec_getEnd(const findspec_t *spec);
int findspec_setAlignment(findspec_t *spec, uint32_t alignment);
uint32_t findspec_getAlignment(const findspec_t *spec);
int findspec_setOverlapping(findspec_t *spec, bool overlapping);
int findspec_isOverlapping(const findspec_t *spec);

uint32_t hex_countMatches(const vec_t *matches);
hex_match_t *hex_getMatch(const vec_t *matches, uint32_t index);
int hex_freeMatches(vec_t *matches);

typedef struct maskspec_t {
    bytearray_t *ms_masks;
    uint64_t ms_start, ms_end;
    bool ms_hasStart, ms_hasEnd;
    bool ms_willPreserveData;
} maskspec_t;

maskspec_t *maskspec_new();
int maskspec_free(maskspec_t *spec);
int maskspec_addMask(maskspec_t *spec, uint8_t mask);
int maskspec_clearMasks(maskspec_t *spec);
uint32_t maskspec_countMasks(const maskspec_t *spec);
uint8_t maskspec_getMask(const maskspec_t *spec, uint32_t index);
int maskspec_setStart(maskspec_t *spec, uint64_t start);
int maskspec_hasStart(const maskspec_t *spec);
uint64_t maskspec_getStart(const maskspec_t *spec);
int maskspec_setEnd(maskspec_t *spec, uint64_t end);
int maskspec_hasEnd(const maskspec_t *spec);
uint64_t maskspec_getEnd(const maskspec_t *spec);
int maskspec_setWillPreserveData(maskspec_t *spec, bool preserve);
int maskspec_willPreserveData(const maskspec_t *spec);
