// An Intel HEX image: a memory image with the start addresses Intel HEX
// records carry, the addresses at which a written data record must start,
// and the longest data record written. A NULL object pushes HEX_ENULL and
// gives 0 or NULL.
#pragma once
#include <cstdint>
#include <cstdio>

#include "hexdata.h"

#include "numset.h"

typedef struct ihex_t {
    hexdata_t *ih_image;
    uint64_t ih_CS, ih_IP, ih_EIP;
    bool ih_hasCS, ih_hasIP, ih_hasEIP;
    numset_t *ih_breaks;
    uint32_t ih_maxRecordLength;
} ihex_t;

// Output formats.
enum : uint32_t { IHEX_INHX8M = 0, IHEX_INHX16 = 1, IHEX_INHX32 = 2, IHEX_INHX032 = 3 };

// The named output formats the engine offers, by row.
typedef struct ihex_format_t {
    uint32_t fmt_row;
    const char *fmt_name;
    uint32_t fmt_code;          // the output format written
    bool fmt_startLinear;       // start linear address allowed
    bool fmt_startSegment;      // start segment address allowed
    uint32_t fmt_addrWidth;     // bytes of an address in the memory map report
} ihex_format_t;

constexpr uint32_t IHEX_FORMAT_ROWS = 6;
extern const ihex_format_t ihex_outputFormats[IHEX_FORMAT_ROWS];

ihex_t *ihex_new();
int ihex_free(ihex_t *ih);
hexdata_t *ihex_getHexData(const ihex_t *ih);
int ihex_setStartSegment(ihex_t *ih, uint32_t cs, uint32_t ip);
bool ihex_hasStartSegment(const ihex_t *ih);
uint64_t ihex_getStartSegment(const ihex_t *ih);
int ihex_clearStartSegment(ihex_t *ih);
int ihex_setStartLinear(ihex_t *ih, uint64_t eip);
bool ihex_hasStartLinear(const ihex_t *ih);
uint64_t ihex_getStartLinear(const ihex_t *ih);
int ihex_clearStartLinear(ihex_t *ih);
int ihex_addBreak(ihex_t *ih, uint64_t address);
uint64_t ihex_getMaxBreak();
uint32_t ihex_countBreaks(const ihex_t *ih);
int ihex_setMaxRecordLength(ihex_t *ih, uint32_t length);
uint32_t ihex_getMaxRecordLength(const ihex_t *ih);

// The image operations on the object's image.
int ihex_putByte(ihex_t *ih, uint64_t addr, uint8_t value);
int ihex_putByteForced(ihex_t *ih, uint64_t addr, uint8_t value);
int ihex_delete(ihex_t *ih, uint64_t addr, uint64_t count);
int ihex_setNoteRange(ihex_t *ih, uint64_t first, uint64_t last, void *note);
void *ihex_getNote(const ihex_t *ih, uint64_t addr);
bool ihex_checksum(ihex_t *ih, const ckspec_t *spec, bytearray_t **result);
bool ihex_fill(ihex_t *ih, const fillspec_t *spec);
vec_t *ihex_find(const ihex_t *ih, const findspec_t *spec);
bool ihex_mask(ihex_t *ih, const maskspec_t *spec);
bool ihex_serial(ihex_t *ih, const serialspec_t *spec);
bool ihex_string(ihex_t *ih, const stringspec_t *spec);

// Writes the image as Intel HEX text in one of the output formats. An image
// that does not fit the format (HEX_EHEX reason 0..2) fails before anything
// is written; start addresses the format cannot carry are dropped with an
// HEX_EHEX warning (reason 3 or 4).
bool ihex_write(const ihex_t *ih, FILE *out, uint32_t format);
void ihex_writeExtAddress(FILE *out, uint16_t value, uint8_t type);

// How one input is read: which addresses are taken, where they go, and how
// they are stored. A NULL spec pushes HEX_ENULL and gives 0.
typedef struct ihex_readspec_t {
    uint32_t rs_fileType;         // 1 Intel HEX text, 2 absolute object file
    uint64_t rs_start, rs_end;
    bool rs_hasStart, rs_hasEnd;
    int32_t rs_offset;            // added to every taken address
    bool rs_willPreserveData;
    bool rs_canBeClobbered;       // false: taken bytes are stored forced
    bool rs_hasNote;
    void *rs_note;
} ihex_readspec_t;

ihex_readspec_t *ihex_readspec_new();
int ihex_readspec_free(ihex_readspec_t *spec);
int ihex_readspec_setFileType(ihex_readspec_t *spec, uint32_t type);
uint32_t ihex_readspec_getFileType(const ihex_readspec_t *spec);
int ihex_readspec_setStart(ihex_readspec_t *spec, uint64_t address);
int ihex_readspec_setEnd(ihex_readspec_t *spec, uint64_t address);
int ihex_readspec_hasStart(const ihex_readspec_t *spec);
uint64_t ihex_readspec_getStart(const ihex_readspec_t *spec);
int ihex_readspec_hasEnd(const ihex_readspec_t *spec);
uint64_t ihex_readspec_getEnd(const ihex_readspec_t *spec);
int ihex_readspec_setOffset(ihex_readspec_t *spec, int32_t offset);
int32_t ihex_readspec_getOffset(const ihex_readspec_t *spec);
int ihex_readspec_setWillPreserveData(ihex_readspec_t *spec, bool preserve);
int ihex_readspec_willPreserveData(const ihex_readspec_t *spec);
int ihex_readspec_setCanBeClobbered(ihex_readspec_t *spec, bool clobbered);
int ihex_readspec_canBeClobbered(const ihex_readspec_t *spec);
int ihex_readspec_setNote(ihex_readspec_t *spec, bool hasNote, void *note);
int ihex_readspec_hasNote(const ihex_readspec_t *spec);
void *ihex_readspec_getNote(const ihex_readspec_t *spec);

// Replaces the object's image and start addresses with the input's; breaks
// and record length stay. False on any error, also when the stream is not
// at its end afterwards (HEX_EIO).
bool ihex_readSpecd(ihex_t *ih, FILE *in, const ihex_readspec_t *spec);
bool ihex_read(ihex_t *ih, FILE *in);
// Intel HEX text. Every record fault is reported with its line number;
// faults that leave the record's meaning clear let the reading go on so
// that one pass reports them all.
bool read_INTEL_HEX(ihex_t *ih, FILE *in, const ihex_readspec_t *spec);
// An absolute object file: the text of its psects at their addresses. A
// relocated byte fails the read (HEX_EOCODE_RELOC); two psects over one
// address warn (HEX_EOCODE_TEXT_CLASH) and the later byte wins.
bool read_OCODE(ihex_t *ih, FILE *in, const ihex_readspec_t *spec);
// Merges the source's image and start addresses into the destination;
// false on a refused byte or a start address conflict (unless forced).
bool ihex_merge(ihex_t *dest, const ihex_t *src, bool force);
