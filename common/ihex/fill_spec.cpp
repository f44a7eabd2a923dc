/*
 * Builds and checks the requests for filling, searching and masking memory, and gives access to
 * the matches of a search; the work on memory itself is not done here. The three request types
 * share the same bound checks, so an optional start and end can be set in either order but never
 * cross. Byte patterns and masks are kept in bytearray_t objects that the request owns and frees.
 * A refused setting pushes an error code, returns 0 and leaves the request as it was.
 */
#include "fill_spec.h"

#include <cstdlib>
#include <cstring>

#include "alloc.h"
#include "hex_errno.h"
#include "vector.h"

namespace {

// The range bounds that fill, find and mask requests share.
int set_start(uint64_t &start, bool &hasStart, uint64_t end, bool hasEnd, uint64_t value)
{
    // Compares only with an end that has been set, since an unset one is just 0. To move 0x100 to
    // 0x1FF up to 0x300 to 0x3FF, set the end first: a start of 0x300 would be refused against the
    // old end 0x1FF.
    if (hasEnd && value > end) {
        hex_pushErrno(HEX_EBADADDR);
        return 0;
    }
    start = value;
    hasStart = true;
    return 1;
}

int set_end(uint64_t &end, bool &hasEnd, uint64_t start, bool hasStart, uint64_t value)
{
    // The mirror of set_start: when a range moves down past its old start, the start has to be set
    // first. Equal bounds are accepted.
    if (hasStart && value < start) {
        hex_pushErrno(HEX_EBADADDR);
        return 0;
    }
    end = value;
    hasEnd = true;
    return 1;
}

uint64_t value_mask(uint32_t width)
{
    // Shifting a 64-bit value by 64 is undefined, so width 8 gets all ones directly. Width 2 gives
    // (1 << 16) - 1 = 0xFFFF.
    return width >= 8 ? ~0ull : (1ull << (8 * width)) - 1;
}

} // namespace

// ---- fill ------------------------------------------------------------------

fillspec_t *fillspec_new()
{
    auto *s = static_cast<fillspec_t *>(alloc_zeroed(sizeof(fillspec_t)));
    s->fs_width = 2;
    // Must agree with the width of 2 above; later fillspec_setWidth changes both together.
    s->fs_valueMask = 0xFFFF;
    // The zeroed struct would hold a block size of 0, which fillspec_setAlignment refuses.
    s->fs_blockSize = 16;
    return s;
}

int fillspec_free(fillspec_t *spec)
{
    if (!hex_isNull(spec)) {
        free(spec->fs_values);
        free(spec);
    }
    return 0;
}

int fillspec_addValue(fillspec_t *spec, uint64_t value)
{
    if (hex_isNull(spec))
        return 0;
    // With an increment, a single value is the starting point of a series, so a second one is
    // refused. fillspec_setIncrement guards the other order, and a request never has both a
    // nonzero increment and several values.
    if (spec->fs_increment && spec->fs_count) {
        hex_pushErrno(HEX_EINC);
        return 0;
    }
    // Any bit outside the width is an error, not cut off: 0x12345 at width 2 leaves 0x10000. Set
    // the width before adding wide values. A negative number converted to 64 bits has its high
    // bits set and fails below width 8.
    if (value & ~spec->fs_valueMask) {
        hex_pushErrno(HEX_EWIDEVALUE);
        return 0;
    }
    // Grows to 4, 8, 16 and so on, copying the old values; the guard avoids passing memcpy the
    // null pointer of a request that has none yet.
    if (spec->fs_count == spec->fs_capacity) {
        uint32_t cap = spec->fs_capacity ? 2 * spec->fs_capacity : 4;
        auto *v = static_cast<uint64_t *>(alloc_array(cap, sizeof(uint64_t)));
        if (spec->fs_count)
            memcpy(v, spec->fs_values, spec->fs_count * sizeof(uint64_t));
        free(spec->fs_values);
        spec->fs_values = v;
        spec->fs_capacity = cap;
    }
    spec->fs_values[spec->fs_count++] = value;
    return 1;
}

uint32_t fillspec_countValues(const fillspec_t *spec) { return hex_isNull(spec) ? 0 : spec->fs_count; }

uint64_t fillspec_getValue(const fillspec_t *spec, uint32_t index)
{
    if (hex_isNull(spec))
        return 0;
    if (index >= spec->fs_count) {
        hex_pushErrno(HEX_ENOVALUE);
        return 0;
    }
    return spec->fs_values[index];
}

int fillspec_setWidth(fillspec_t *spec, uint32_t width)
{
    if (hex_isNull(spec))
        return 0;
    // The limit of 8 bytes matches the uint64_t in which each value is held.
    if (width < 1 || width > 8) {
        hex_pushErrno(HEX_EBADWIDTH);
        return 0;
    }
    spec->fs_width = width;
    spec->fs_valueMask = value_mask(width);
    return 1;
}

uint32_t fillspec_getWidth(const fillspec_t *spec) { return hex_isNull(spec) ? 0 : spec->fs_width; }

int fillspec_setIncrement(fillspec_t *spec, int32_t increment)
{
    if (hex_isNull(spec))
        return 0;
    // One value already present is fine and becomes the start of the series. With two or more,
    // even an increment of 0 is refused.
    if (spec->fs_count > 1) {
        hex_pushErrno(HEX_EINC);
        return 0;
    }
    spec->fs_increment = increment;
    return 1;
}

int32_t fillspec_getIncrement(const fillspec_t *spec) { return hex_isNull(spec) ? 0 : spec->fs_increment; }

int fillspec_setStart(fillspec_t *spec, uint64_t start)
{
    return hex_isNull(spec) ? 0 : set_start(spec->fs_start, spec->fs_hasStart, spec->fs_end, spec->fs_hasEnd, start);
}

int fillspec_hasStart(const fillspec_t *spec) { return hex_isNull(spec) ? 0 : spec->fs_hasStart; }
// An unset start reads as 0, which is also a valid address; fillspec_hasStart tells the two apart.
uint64_t fillspec_getStart(const fillspec_t *spec) { return hex_isNull(spec) || !spec->fs_hasStart ? 0 : spec->fs_start; }

int fillspec_setEnd(fillspec_t *spec, uint64_t end)
{
    return hex_isNull(spec) ? 0 : set_end(spec->fs_end, spec->fs_hasEnd, spec->fs_start, spec->fs_hasStart, end);
}

int fillspec_hasEnd(const fillspec_t *spec) { return hex_isNull(spec) ? 0 : spec->fs_hasEnd; }
uint64_t fillspec_getEnd(const fillspec_t *spec) { return hex_isNull(spec) || !spec->fs_hasEnd ? 0 : spec->fs_end; }

int fillspec_setMode(fillspec_t *spec, uint32_t mode)
{
    if (hex_isNull(spec))
        return 0;
    // The mode is unsigned, so one comparison covers the range 0 to FILL_BLOCKS. A new request has
    // mode 0.
    if (mode > FILL_BLOCKS) {
        hex_pushErrno(HEX_EBADMODE);
        return 0;
    }
    spec->fs_mode = mode;
    return 1;
}

// Gives -1 for a null request because 0 is itself a mode.
int32_t fillspec_getMode(const fillspec_t *spec) { return hex_isNull(spec) ? -1 : static_cast<int32_t>(spec->fs_mode); }

int fillspec_setWillPreserveData(fillspec_t *spec, bool preserve)
{
    if (hex_isNull(spec))
        return 0;
    spec->fs_willPreserveData = preserve;
    return 1;
}

int fillspec_willPreserveData(const fillspec_t *spec) { return hex_isNull(spec) ? 0 : spec->fs_willPreserveData; }

int fillspec_setNote(fillspec_t *spec, bool hasNote, void *note)
{
    if (hex_isNull(spec))
        return 0;
    // Clearing the flag keeps the old pointer and ignores the argument, so fillspec_getNote is
    // meaningful only while fillspec_hasNote is true. The request does not own the note, and
    // fillspec_free leaves it alone.
    spec->fs_hasNote = hasNote;
    if (hasNote)
        spec->fs_note = note;
    return 1;
}

int fillspec_hasNote(const fillspec_t *spec) { return hex_isNull(spec) ? 0 : spec->fs_hasNote; }
void *fillspec_getNote(const fillspec_t *spec) { return hex_isNull(spec) ? nullptr : spec->fs_note; }

int fillspec_setAlignment(fillspec_t *spec, uint32_t blockSize)
{
    if (hex_isNull(spec))
        return 0;
    if (blockSize == 0) {
        hex_pushErrno(HEX_EBADWIDTH);
        return 0;
    }
    spec->fs_blockSize = blockSize;
    return 1;
}

uint32_t fillspec_getAlignment(const fillspec_t *spec) { return hex_isNull(spec) ? 0 : spec->fs_blockSize; }

// ---- find ------------------------------------------------------------------

findspec_t *findspec_new()
{
    auto *s = static_cast<findspec_t *>(alloc_zeroed(sizeof(findspec_t)));
    s->fd_codes = bytearray_new();
    s->fd_masks = bytearray_new();
    // Zero is not an allowed alignment, as findspec_setAlignment shows, so the zeroed field needs
    // a value from the start.
    s->fd_alignment = 1;
    s->fd_overlapping = true;
    return s;
}

int findspec_free(findspec_t *spec)
{
    if (!hex_isNull(spec)) {
        bytearray_free(spec->fd_codes);
        bytearray_free(spec->fd_masks);
        free(spec);
    }
    return 0;
}

int findspec_addCode(findspec_t *spec, uint8_t code)
{
    // A plain code is a masked code with all eight mask bits set, so each code has a mask and
    // users of the request need not treat the two kinds apart.
    return findspec_addMaskedCode(spec, code, 0xFF);
}

int findspec_addMaskedCode(findspec_t *spec, uint8_t code, uint8_t mask)
{
    if (hex_isNull(spec))
        return 0;
    // Code and mask are appended together and cleared together, so index i in one array belongs to
    // index i in the other and their counts agree.
    bytearray_add(spec->fd_codes, code);
    bytearray_add(spec->fd_masks, mask);
    return 1;
}

int findspec_clearCodes(findspec_t *spec)
{
    if (hex_isNull(spec))
        return 0;
    bytearray_clear(spec->fd_codes);
    bytearray_clear(spec->fd_masks);
    return 1;
}

uint32_t findspec_countSearchCodes(const findspec_t *spec) { return hex_isNull(spec) ? 0 : bytearray_count(spec->fd_codes); }

uint8_t findspec_getCode(const findspec_t *spec, uint32_t index)
{
    if (hex_isNull(spec))
        return 0;
    // Tested here so that a bad index is reported as HEX_ENOCODE and not as the HEX_ENODATA of
    // bytearray_get.
    if (index >= bytearray_count(spec->fd_codes)) {
        hex_pushErrno(HEX_ENOCODE);
        return 0;
    }
    return bytearray_get(spec->fd_codes, index);
}

uint8_t findspec_getMask(const findspec_t *spec, uint32_t index)
{
    if (hex_isNull(spec))
        return 0;
    if (index >= bytearray_count(spec->fd_masks)) {
        hex_pushErrno(HEX_ENOCODE);
        return 0;
    }
    return bytearray_get(spec->fd_masks, index);
}

// The text runs from the last code to the first, so codes added as 12 then 34 read "3412". The
// masks are written in the same order, which keeps both texts aligned digit for digit.
const char *findspec_codesToHex(const findspec_t *spec) { return hex_isNull(spec) ? nullptr : bytearray_toHex(spec->fd_codes); }
const char *findspec_masksToHex(const findspec_t *spec) { return hex_isNull(spec) ? nullptr : bytearray_toHex(spec->fd_masks); }

int findspec_setStart(findspec_t *spec, uint64_t start)
{
    // Passes references to the request's own fields, so set_start writes the bound and its flag in
    // place, or neither when the value is refused.
    return hex_isNull(spec) ? 0 : set_start(spec->fd_start, spec->fd_hasStart, spec->fd_end, spec->fd_hasEnd, start);
}

int findspec_hasStart(const findspec_t *spec) { return hex_isNull(spec) ? 0 : spec->fd_hasStart; }
uint64_t findspec_getStart(const findspec_t *spec) { return hex_isNull(spec) || !spec->fd_hasStart ? 0 : spec->fd_start; }

int findspec_setEnd(findspec_t *spec, uint64_t end)
{
    return hex_isNull(spec) ? 0 : set_end(spec->fd_end, spec->fd_hasEnd, spec->fd_start, spec->fd_hasStart, end);
}

int findspec_hasEnd(const findspec_t *spec) { return hex_isNull(spec) ? 0 : spec->fd_hasEnd; }
uint64_t findspec_getEnd(const findspec_t *spec) { return hex_isNull(spec) || !spec->fd_hasEnd ? 0 : spec->fd_end; }

int findspec_setAlignment(findspec_t *spec, uint32_t alignment)
{
    if (hex_isNull(spec))
        return 0;
    if (alignment == 0) {
        hex_pushErrno(HEX_EBADADDR);
        return 0;
    }
    spec->fd_alignment = alignment;
    return 1;
}

uint32_t findspec_getAlignment(const findspec_t *spec) { return hex_isNull(spec) ? 0 : spec->fd_alignment; }

int findspec_setOverlapping(findspec_t *spec, bool overlapping)
{
    if (hex_isNull(spec))
        return 0;
    spec->fd_overlapping = overlapping;
    return 1;
}

int findspec_isOverlapping(const findspec_t *spec) { return hex_isNull(spec) ? 0 : spec->fd_overlapping; }

uint32_t hex_countMatches(const vec_t *matches)
{
    // A null list counts as no matches and pushes no error, unlike a null request.
    return matches ? vec_size(matches) : 0;
}

hex_match_t *hex_getMatch(const vec_t *matches, uint32_t index)
{
    // Out of range gives a null pointer without an error code, so a caller can loop until it gets
    // null. The match still belongs to the list and must not be freed on its own.
    if (!matches || index >= vec_size(matches))
        return nullptr;
    return static_cast<hex_match_t *>(vec_elementAt(matches, index));
}

// Frees each match with its bytes and then the list, so pointers from hex_getMatch are dead
// afterwards. A null list is accepted silently.
int hex_freeMatches(vec_t *matches)
{
    if (!matches)
        return 0;
    for (uint32_t i = 0; i < vec_size(matches); i++) {
        auto *m = static_cast<hex_match_t *>(vec_elementAt(matches, i));
        // The bytes go before the match, which holds the only pointer used here to reach them.
        bytearray_free(m->fr_bytes);
        free(m);
    }
    vec_free(matches);
    return 0;
}

// ---- mask ------------------------------------------------------------------

maskspec_t *maskspec_new()
{
    auto *s = static_cast<maskspec_t *>(alloc_zeroed(sizeof(maskspec_t)));
    // The array exists from the start, though empty, so the functions below can use ms_masks
    // without testing it.
    s->ms_masks = bytearray_new();
    return s;
}

int maskspec_free(maskspec_t *spec)
{
    if (!hex_isNull(spec)) {
        bytearray_free(spec->ms_masks);
        free(spec);
    }
    return 0;
}

int maskspec_addMask(maskspec_t *spec, uint8_t mask)
{
    if (hex_isNull(spec))
        return 0;
    // Masks keep the order in which they were added, and maskspec_getMask counts from the first
    // one, at index 0.
    bytearray_add(spec->ms_masks, mask);
    return 1;
}

int maskspec_clearMasks(maskspec_t *spec)
{
    if (hex_isNull(spec))
        return 0;
    // Only the masks go; the bounds and the preserve flag stay as they were set.
    bytearray_clear(spec->ms_masks);
    return 1;
}

uint32_t maskspec_countMasks(const maskspec_t *spec) { return hex_isNull(spec) ? 0 : bytearray_count(spec->ms_masks); }

uint8_t maskspec_getMask(const maskspec_t *spec, uint32_t index)
{
    if (hex_isNull(spec))
        return 0;
    // A bad index gets the mask request's own code, HEX_ENOMASK. The 0 returned with it is also a
    // valid mask, so compare with maskspec_countMasks first.
    if (index >= bytearray_count(spec->ms_masks)) {
        hex_pushErrno(HEX_ENOMASK);
        return 0;
    }
    return bytearray_get(spec->ms_masks, index);
}

int maskspec_setStart(maskspec_t *spec, uint64_t start)
{
    return hex_isNull(spec) ? 0 : set_start(spec->ms_start, spec->ms_hasStart, spec->ms_end, spec->ms_hasEnd, start);
}

int maskspec_hasStart(const maskspec_t *spec) { return hex_isNull(spec) ? 0 : spec->ms_hasStart; }
uint64_t maskspec_getStart(const maskspec_t *spec) { return hex_isNull(spec) || !spec->ms_hasStart ? 0 : spec->ms_start; }

int maskspec_setEnd(maskspec_t *spec, uint64_t end)
{
    // The same rule as for fill and find: the end is checked against the start only once a start
    // has been set.
    return hex_isNull(spec) ? 0 : set_end(spec->ms_end, spec->ms_hasEnd, spec->ms_start, spec->ms_hasStart, end);
}

int maskspec_hasEnd(const maskspec_t *spec) { return hex_isNull(spec) ? 0 : spec->ms_hasEnd; }
// Reads 0 while no end is set, so consult maskspec_hasEnd before taking it for an address.
uint64_t maskspec_getEnd(const maskspec_t *spec) { return hex_isNull(spec) || !spec->ms_hasEnd ? 0 : spec->ms_end; }

int maskspec_setWillPreserveData(maskspec_t *spec, bool preserve)
{
    if (hex_isNull(spec))
        return 0;
    spec->ms_willPreserveData = preserve;
    return 1;
}

int maskspec_willPreserveData(const maskspec_t *spec) { return hex_isNull(spec) ? 0 : spec->ms_willPreserveData; }
