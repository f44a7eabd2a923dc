/*
 * Holds the settings of one checksum and checks them as they are set; nothing is computed over
 * memory here. The algorithm is fixed at creation and bounds the result width, and width and code
 * base constrain each other, since the base must divide the width. The stored form consists of
 * groups of result bytes, each followed by all the code bytes, and its size and position are
 * derived from the current fields on demand. Changes that can make this form reach into the summed
 * range end in an overlap check, which warns but does not undo them.
 */
#include "ckspec.h"

#include <cstdlib>

#include "alloc.h"
#include "hex_errno.h"

namespace {

bool known(int32_t a)
{
    // 0 is refused, which leaves it free as the answer of ckspec_getAlgorithm for a null spec.
    return (a >= -5 && a <= 5 && a != 0) || a == 7 || a == 8 || a == 10 || a == 11;
}

// Smallest and largest result width in bytes. The digests and Fletcher sums have one fixed width,
// where lo equals hi; the sums and CRCs, which land in the default case, take 1 to 8. An unknown
// code would land there too, so callers must have checked it with known.
void widths(int32_t a, uint32_t &lo, uint32_t &hi)
{
    switch (a) {
    case 7: lo = hi = 2; break;
    case 8: lo = hi = 4; break;
    case 10: lo = hi = 32; break;
    case 11: lo = hi = 20; break;
    default: lo = 1; hi = 8; break;
    }
}

uint32_t stored_size(uint32_t width, uint32_t base, uint32_t codes)
{
    // One run of code bytes follows each group of base result bytes: width 4, base 2 and 3 code
    // bytes give 4 + 2 * 3 = 10. The division is exact because the setters keep base a divisor of
    // width.
    return width + (width / base) * codes;
}

// The warning is about the stored form as it will be after the change. A
// stored form that spans the whole range overlaps it too, though neither
// of its ends lies inside.
void check_overlap(const ckspec_t *s, uint64_t start, uint64_t end, uint64_t dest, uint32_t size)
{
    // Until both the range and the destination are set there is nothing to compare, so the two may
    // be set in either order.
    if (!s->ck_hasRange || !s->ck_hasResultDest)
        return;
    uint64_t span = size ? size - 1 : 0;
    // The last stored address is capped at the top of the address space; a wrapped sum would look
    // like a low address and miss the overlap.
    uint64_t last = dest > UINT64_MAX - span ? UINT64_MAX : dest + span;
    // Both intervals include their last address. With range 0x100 to 0x1FF and 4 bytes stored at
    // 0xFE, last is 0x101, so the two overlap although dest lies before the range.
    if (dest <= end && last >= start)
        hex_pushErrno(HEX_EOVERLAPS);
}

void check_overlap(const ckspec_t *s)
{
    check_overlap(s, s->ck_rangeStart, s->ck_rangeEnd, s->ck_resultDest,
                  stored_size(s->ck_resultWidth, s->ck_codeBase, bytearray_count(s->ck_codeBytes)));
}

} // namespace

ckspec_t *ckspec_new(int32_t algorithm)
{
    if (!known(algorithm)) {
        hex_pushErrno(HEX_EUNKNOWNTYPE);
        return nullptr;
    }
    auto *s = static_cast<ckspec_t *>(alloc_zeroed(sizeof(ckspec_t)));
    uint32_t lo, hi;
    widths(algorithm, lo, hi);
    s->ck_algorithm = algorithm;
    // Starts at the widest result allowed, so 8 bytes for sums and CRCs. The base of 1 set below
    // divides any width, which makes the pair valid from the start.
    s->ck_resultWidth = hi;
    s->ck_codeBytes = bytearray_new();
    s->ck_codeBase = 1;
    // One skipped byte per word is only a preset; nothing is skipped while ck_skipWordWidth is 0.
    s->ck_skipBytes = 1;
    return s;
}

int ckspec_free(ckspec_t *spec)
{
    if (!hex_isNull(spec)) {
        bytearray_free(spec->ck_codeBytes);
        free(spec);
    }
    return 0;
}

int32_t ckspec_getAlgorithm(const ckspec_t *spec)
{
    return hex_isNull(spec) ? 0 : spec->ck_algorithm;
}

int ckspec_setRange(ckspec_t *spec, uint64_t start, uint64_t end)
{
    if (hex_isNull(spec))
        return 0;
    // A range of one byte, with end equal to start, is accepted. On failure the earlier range
    // stays.
    if (end < start) {
        hex_pushErrno(HEX_EBADADDR);
        return 0;
    }
    spec->ck_rangeStart = start;
    spec->ck_rangeEnd = end;
    spec->ck_hasRange = true;
    check_overlap(spec);
    return 1;
}

int ckspec_hasRange(const ckspec_t *spec) { return hex_isNull(spec) ? 0 : spec->ck_hasRange; }
uint64_t ckspec_getRangeStart(const ckspec_t *spec) { return hex_isNull(spec) ? 0 : spec->ck_rangeStart; }
uint64_t ckspec_getRangeEnd(const ckspec_t *spec) { return hex_isNull(spec) ? 0 : spec->ck_rangeEnd; }

int ckspec_setResultDest(ckspec_t *spec, uint64_t address)
{
    if (hex_isNull(spec))
        return 0;
    spec->ck_resultDest = address;
    spec->ck_hasResultDest = true;
    check_overlap(spec);
    return 1;
}

int ckspec_hasResultDest(const ckspec_t *spec) { return hex_isNull(spec) ? 0 : spec->ck_hasResultDest; }
uint64_t ckspec_getResultDest(const ckspec_t *spec) { return hex_isNull(spec) ? 0 : spec->ck_resultDest; }

int ckspec_setResultWidth(ckspec_t *spec, uint32_t width)
{
    if (hex_isNull(spec))
        return 0;
    uint32_t lo, hi;
    widths(spec->ck_algorithm, lo, hi);
    if (width < lo || width > hi) {
        hex_pushErrno(HEX_EARG);
        return 0;
    }
    // Width 6 with base 4 fails here. When both are to shrink, say from 4 and 4 to 2 and 2, the
    // base has to be changed first; when both are to grow, the width first.
    if (width < spec->ck_codeBase || width % spec->ck_codeBase) {
        hex_pushErrno(HEX_EBADCODEBASE);
        return 0;
    }
    spec->ck_resultWidth = width;
    check_overlap(spec);
    return 1;
}

uint32_t ckspec_getResultWidth(const ckspec_t *spec) { return hex_isNull(spec) ? 0 : spec->ck_resultWidth; }

// The smallest or largest result width the checksum's algorithm allows.
static uint32_t width_bound(const ckspec_t *spec, bool largest)
{
    if (hex_isNull(spec))
        return 0;
    // Without this test an unknown code in the struct would be given the 1 to 8 of the default
    // case in widths.
    if (!known(spec->ck_algorithm)) {
        hex_pushErrno(HEX_EUNKNOWNTYPE);
        return 0;
    }
    uint32_t lo, hi;
    widths(spec->ck_algorithm, lo, hi);
    return largest ? hi : lo;
}

uint32_t ckspec_getMinResultWidth(const ckspec_t *spec)
{
    return width_bound(spec, false);
}

uint32_t ckspec_getMaxResultWidth(const ckspec_t *spec)
{
    return width_bound(spec, true);
}

uint32_t ckspec_getResultSize(const ckspec_t *spec)
{
    if (hex_isNull(spec))
        return 0;
    return stored_size(spec->ck_resultWidth, spec->ck_codeBase, bytearray_count(spec->ck_codeBytes));
}

int ckspec_setBigEndianResult(ckspec_t *spec, bool bigEndian)
{
    if (hex_isNull(spec))
        return 0;
    spec->ck_bigEndianResult = bigEndian;
    return 1;
}

int ckspec_hasBigEndianResult(const ckspec_t *spec) { return hex_isNull(spec) ? 0 : spec->ck_bigEndianResult; }

int ckspec_addCodeByte(ckspec_t *spec, uint8_t byte)
{
    if (hex_isNull(spec))
        return 0;
    bytearray_add(spec->ck_codeBytes, byte);
    check_overlap(spec);
    return 1;
}

uint8_t ckspec_getCodeByte(const ckspec_t *spec, uint32_t index)
{
    if (hex_isNull(spec))
        return 0;
    // Checked here although bytearray_get has its own test, so that the caller gets HEX_ENOCODE
    // and not the general HEX_ENODATA.
    if (index >= bytearray_count(spec->ck_codeBytes)) {
        hex_pushErrno(HEX_ENOCODE);
        return 0;
    }
    return bytearray_get(spec->ck_codeBytes, index);
}

uint32_t ckspec_countCodeBytes(const ckspec_t *spec) { return hex_isNull(spec) ? 0 : bytearray_count(spec->ck_codeBytes); }

int ckspec_clearCodeBytes(ckspec_t *spec)
{
    if (hex_isNull(spec))
        return 0;
    // Removing code bytes can only shorten the stored form, so no new overlap can arise and none
    // is looked for.
    bytearray_clear(spec->ck_codeBytes);
    return 1;
}

int ckspec_setCodeBase(ckspec_t *spec, uint32_t base)
{
    if (hex_isNull(spec))
        return 0;
    // Zero must be stopped before the remainder below and the division in stored_size.
    if (base == 0) {
        hex_pushErrno(HEX_EARG);
        return 0;
    }
    if (spec->ck_resultWidth < base || spec->ck_resultWidth % base) {
        hex_pushErrno(HEX_EBADCODEBASE);
        return 0;
    }
    spec->ck_codeBase = base;
    check_overlap(spec);
    return 1;
}

uint32_t ckspec_getCodeBase(const ckspec_t *spec) { return hex_isNull(spec) ? 0 : spec->ck_codeBase; }

// True for an address inside the stored form that holds a code byte and not a result byte. False
// as well when there are no code bytes or no destination.
bool ckspec_isCodeByteAddress(const ckspec_t *spec, uint64_t address)
{
    if (hex_isNull(spec))
        return false;
    uint32_t codes = bytearray_count(spec->ck_codeBytes);
    if (!codes || !spec->ck_hasResultDest || address < spec->ck_resultDest)
        return false;
    // Cannot wrap, since addresses below the destination have already returned.
    uint64_t pos = address - spec->ck_resultDest;
    if (pos >= ckspec_getResultSize(spec))
        return false;
    // Each group is ck_codeBase result bytes and then the code bytes. With base 2 and 3 code bytes
    // the group is 5 long, so positions 0 and 1 hold result, 2 to 4 code, and 5 and 6 result
    // again.
    return pos % (spec->ck_codeBase + codes) >= spec->ck_codeBase;
}

int ckspec_setOffset(ckspec_t *spec, uint64_t value)
{
    if (hex_isNull(spec))
        return 0;
    spec->ck_offset = value;
    return 1;
}

uint64_t ckspec_getOffset(const ckspec_t *spec) { return hex_isNull(spec) ? 0 : spec->ck_offset; }

int ckspec_setXor(ckspec_t *spec, uint64_t value)
{
    if (hex_isNull(spec))
        return 0;
    spec->ck_xor = value;
    return 1;
}

uint64_t ckspec_getXor(const ckspec_t *spec) { return hex_isNull(spec) ? 0 : spec->ck_xor; }

int ckspec_setPoly(ckspec_t *spec, uint64_t value)
{
    if (hex_isNull(spec))
        return 0;
    spec->ck_poly = value;
    return 1;
}

uint64_t ckspec_getPoly(const ckspec_t *spec) { return hex_isNull(spec) ? 0 : spec->ck_poly; }

int ckspec_setRevWordWidth(ckspec_t *spec, uint32_t width)
{
    if (hex_isNull(spec))
        return 0;
    spec->ck_revWordWidth = width;
    return 1;
}

uint32_t ckspec_getRevWordWidth(const ckspec_t *spec) { return hex_isNull(spec) ? 0 : spec->ck_revWordWidth; }

int ckspec_setSkipWordWidth(ckspec_t *spec, uint32_t width)
{
    if (hex_isNull(spec))
        return 0;
    // At least one byte per word is skipped, so words of one byte would leave nothing to sum.
    // Width 0 is accepted and turns skipping off.
    if (width == 1) {
        hex_pushErrno(HEX_EARG);
        return 0;
    }
    spec->ck_skipWordWidth = width;
    return 1;
}

int ckspec_setSkipBytes(ckspec_t *spec, uint32_t count)
{
    if (hex_isNull(spec))
        return 0;
    // The count is not compared with the word width here, because the two are set separately and
    // in either order; ckspec_skipsByte compares them.
    if (count == 0) {
        hex_pushErrno(HEX_EARG);
        return 0;
    }
    spec->ck_skipBytes = count;
    return 1;
}

uint32_t ckspec_getSkipWordWidth(const ckspec_t *spec) { return hex_isNull(spec) ? 0 : spec->ck_skipWordWidth; }
uint32_t ckspec_getSkipBytes(const ckspec_t *spec) { return hex_isNull(spec) ? 0 : spec->ck_skipBytes; }

bool ckspec_skipsByte(const ckspec_t *spec, uint64_t address)
{
    if (hex_isNull(spec) || spec->ck_skipWordWidth == 0)
        return false;
    if (spec->ck_skipBytes >= spec->ck_skipWordWidth) {
        hex_pushErrno(HEX_EBADSKIP);
        return false;
    }
    // Skips the last ck_skipBytes of each word, with words aligned to address 0 and not to the
    // range start. With width 4 and 1 skipped byte, addresses 3, 7 and 11 are skipped.
    return address % spec->ck_skipWordWidth >= spec->ck_skipWordWidth - spec->ck_skipBytes;
}

int ckspec_setCanClobber(ckspec_t *spec, bool clobber)
{
    if (hex_isNull(spec))
        return 0;
    spec->ck_canClobber = clobber;
    return 1;
}

int ckspec_canClobber(const ckspec_t *spec) { return hex_isNull(spec) ? 0 : spec->ck_canClobber; }

int ckspec_setWillPreserveData(ckspec_t *spec, bool preserve)
{
    if (hex_isNull(spec))
        return 0;
    spec->ck_willPreserveData = preserve;
    return 1;
}

int ckspec_willPreserveData(const ckspec_t *spec) { return hex_isNull(spec) ? 0 : spec->ck_willPreserveData; }

int ckspec_setNote(ckspec_t *spec, bool hasNote, void *note)
{
    if (hex_isNull(spec))
        return 0;
    spec->ck_hasNote = hasNote;
    // Without hasNote the argument is ignored and the former pointer stays, so ask ckspec_hasNote
    // before using ckspec_getNote. The note itself is not freed by ckspec_free.
    if (hasNote)
        spec->ck_note = note;
    return 1;
}

int ckspec_hasNote(const ckspec_t *spec) { return hex_isNull(spec) ? 0 : spec->ck_hasNote; }
void *ckspec_getNote(const ckspec_t *spec) { return hex_isNull(spec) ? nullptr : spec->ck_note; }
