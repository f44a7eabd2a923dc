// DWARF section buffers: a free room of at least the threshold is kept
// before every append, so no primitive write can run past the buffer.
#include "dwarf_section.h"

#include <cstdlib>
#include <cstring>

#include "alloc.h"
#include "dwarf_settings.h"
#include "machine.h"
#include "qvdebug.h"

namespace {

// Keeps each section's bytes in one heap buffer, with ds_top marking the end of what is written.
// dwarf_section_init must come first; each append then calls grow_check, or make_room when its
// length has no fixed bound, before it writes and moves ds_top. Values can be patched later by
// offset, which stays right when growth moves the buffer, unlike a pointer. Use before
// initialisation and failed growth end in dwarf_internal_error.
bool tracing()
{
    return (db_get_flags() & QVDEBUG_DWARF) != 0;
}

[[noreturn]] void not_initialised(const char *fn)
{
    if (tracing())
        TRACEF("%s: Module wasn't properly initialised", fn);
    dwarf_internal_error();
}

// Doubles the buffer until the free room reaches the threshold. With 64 bytes allocated, 60 used
// and a threshold of 11, the 4 free bytes are too few; at 128 there are 68 and the loop stops.
void grow_check(dwarf_section_info_t *sec, const char *fn)
{
    if (!sec || !sec->ds_initialised || !sec->ds_start)
        not_initialised(fn);
    const uint32_t used = uint32_t(sec->ds_top - sec->ds_start);
    // If used were larger, the unsigned subtraction below would wrap to a huge free room and no
    // growth would happen.
    DB_ASSERT(used <= sec->ds_alloc_size);
    while (sec->ds_alloc_size - used < sec->ds_realloc_threshold) {
        if (tracing())
            TRACEF("Reached a boundary of allocated buffer: top = %p ; base = %p ; difference = 0x%tX ; alloc_size = "
                   "0x%lX",
                   static_cast<void *>(sec->ds_top), static_cast<void *>(sec->ds_start),
                   sec->ds_top - sec->ds_start, (unsigned long)sec->ds_alloc_size);
        // Doubling a size above 0x7FFFFFFF would overflow 32 bits.
        if (sec->ds_alloc_size > UINT32_MAX / 2) {
            if (tracing())
                TRACEF("%s: Could not realloc memory", fn);
            dwarf_internal_error();
        }
        const uint32_t size = sec->ds_alloc_size * 2;
        uint8_t *p = static_cast<uint8_t *>(realloc(sec->ds_start, size));
        if (!p) {
            if (tracing())
                TRACEF("%s: Could not realloc memory", fn);
            dwarf_internal_error();
        }
        // realloc leaves the added half undefined; clearing it keeps reserved but unpatched bytes
        // zero.
        memset(p + sec->ds_alloc_size, 0, size - sec->ds_alloc_size);
        sec->ds_start = p;
        // realloc may move the block, so the top is rebuilt from the saved count.
        sec->ds_top = p + used;
        sec->ds_alloc_size = size;
        if (tracing())
            TRACEF("new top = %p ; new base = %p ; new difference = 0x%tX new alloc_size = 0x%lX",
                   static_cast<void *>(sec->ds_top), static_cast<void *>(sec->ds_start),
                   sec->ds_top - sec->ds_start, (unsigned long)sec->ds_alloc_size);
    }
}

// Runs the growth check with the threshold raised to n for this write.
void make_room(dwarf_section_info_t *sec, uint32_t n, const char *fn)
{
    if (!sec)
        not_initialised(fn);
    const uint32_t saved = sec->ds_realloc_threshold;
    // With n = 20 and a threshold of 11 the check asks for 21 free bytes. A smaller n already fits
    // in the usual room, and the old threshold is put back afterwards.
    if (n >= saved)
        sec->ds_realloc_threshold = n + 1;
    grow_check(sec, fn);
    sec->ds_realloc_threshold = saved;
}

} // namespace

void *dwarf_section_alloc_memory(size_t n)
{
    return alloc_zeroed(n);
}

// A second call on an initialised section does nothing, so its contents survive. An initial size
// below the threshold becomes twice the threshold: 8 with 16 gives 32.
void dwarf_section_init(dwarf_section_info_t *sec, uint32_t initial_size, uint32_t threshold)
{
    // A 64-bit value takes up to 10 LEB128 bytes at 7 bits each, and 64 / 7 + 1 is 10 in integer
    // arithmetic, so the threshold must be at least 11.
    DB_ASSERT(threshold > (sizeof(long long) * 8 / 7 + 1));
    if (!sec || sec->ds_initialised)
        return;
    if (initial_size < threshold)
        initial_size = threshold * 2;
    sec->ds_start = static_cast<uint8_t *>(alloc_zeroed(initial_size));
    sec->ds_alloc_size = initial_size;
    sec->ds_top = sec->ds_start;
    sec->ds_realloc_threshold = threshold > 10 ? threshold : 11;
    sec->ds_initialised = true;
}

// Clearing the whole structure also resets ds_initialised, without which a later
// dwarf_section_init would return early.
void dwarf_section_free(dwarf_section_info_t *sec)
{
    if (!sec)
        return;
    free(sec->ds_start);
    *sec = {};
}

void dwarf_section_get_data(const dwarf_section_info_t *sec, uint8_t **start, uint32_t *size)
{
    *start = sec ? sec->ds_start : nullptr;
    *size = dwarf_section_get_size(sec);
}

uint32_t dwarf_section_get_size(const dwarf_section_info_t *sec)
{
    return sec && sec->ds_start ? uint32_t(sec->ds_top - sec->ds_start) : 0;
}

// The offset is not compared with the size, so the caller must keep it within the buffer.
uint8_t *dwarf_section_address_of(const dwarf_section_info_t *sec, uint32_t offset)
{
    DB_ASSERT(sec != NULL);
    return sec && sec->ds_start ? sec->ds_start + offset : nullptr;
}

void dwarf_section_ensure_initalisation_and_enough_memory(dwarf_section_info_t *sec)
{
    grow_check(sec, "dwarf_section_ensure_initalisation_and_enough_memory");
}

void dwarf_section_ensure_enough_memory(dwarf_section_info_t *sec)
{
    grow_check(sec, "dwarf_section_ensure_enough_memory");
}

// A null string is written as an empty one, terminator included. ds_top moves by the scaled
// length, but the unscaled count is returned.
uint32_t dwarf_section_put_string(dwarf_section_info_t *sec, const char *s)
{
    const char *text = s ? s : "";
    const uint32_t len = uint32_t(strlen(text));
    const uint32_t n = uint32_t(target_data_ops->dwarf_scale_offset(len + 1));
    // A string can be longer than the standing threshold, so the room is requested by length.
    make_room(sec, n, "dwarf_section_put_string");
    const uint32_t written = target_data_ops->dwarf_put_string(sec->ds_top, text);
    sec->ds_top += target_data_ops->dwarf_scale_offset(written);
    return written;
}

// An unsupported size writes nothing and returns 0. Sizes end at 8, so the standing threshold is
// relied on here instead of make_room.
uint32_t dwarf_section_put_value(dwarf_section_info_t *sec, uint64_t value, unsigned size)
{
    if (size != 1 && size != 2 && size != 4 && size != 8) {
        DB_ASSERT(size == 1 || size == 2 || size == 4 || size == 8);
        return 0;
    }
    grow_check(sec, "dwarf_section_put_value");
    sec->ds_top = dwarf_put(sec->ds_top, value, size);
    return size;
}

uint32_t dwarf_section_put1(dwarf_section_info_t *sec, uint8_t v)
{
    return dwarf_section_put_value(sec, v, 1);
}

uint32_t dwarf_section_put2(dwarf_section_info_t *sec, uint16_t v)
{
    return dwarf_section_put_value(sec, v, 2);
}

uint32_t dwarf_section_put4(dwarf_section_info_t *sec, uint32_t v)
{
    return dwarf_section_put_value(sec, v, 4);
}

uint32_t dwarf_section_put8(dwarf_section_info_t *sec, uint64_t v)
{
    return dwarf_section_put_value(sec, v, 8);
}

// The encoder receives the address of ds_top and advances it itself, so only the room is checked
// here.
uint32_t dwarf_section_put_uleb128(dwarf_section_info_t *sec, uint64_t v)
{
    grow_check(sec, "dwarf_section_put_uleb128");
    return target_data_ops->dwarf_encode_uleb128(&sec->ds_top, v);
}

uint32_t dwarf_section_put_sleb128(dwarf_section_info_t *sec, int64_t v)
{
    grow_check(sec, "dwarf_section_put_sleb128");
    return target_data_ops->dwarf_encode_sleb128(&sec->ds_top, v);
}

// Leaves ds_top alone, so the section's size does not change. The offset counts buffer bytes and
// is used unscaled, while size is scaled for the bounds test. If scaling changes nothing, a 4-byte
// patch in a 64-byte buffer is accepted at offset 60 and refused with 0 at 61.
uint32_t dwarf_section_put_value_at(dwarf_section_info_t *sec, uint64_t value, unsigned size, uint32_t offset)
{
    if (!sec || !sec->ds_start)
        not_initialised("dwarf_section_put_value_at");
    if (size != 1 && size != 2 && size != 4 && size != 8)
        return 0;
    // Only bytes already inside the buffer are patched.
    if (uint64_t(offset) + target_data_ops->dwarf_scale_offset(size) > sec->ds_alloc_size) {
        if (db_get_assert_level())
            db_assert("offset + dwarf_scale_offset(bytes) < sec->ds_alloc_size", __FILE__, __LINE__);
        return 0;
    }
    dwarf_put(sec->ds_start + offset, value, size);
    return size;
}

uint32_t dwarf_section_put1_at(dwarf_section_info_t *sec, uint8_t v, uint32_t offset)
{
    return dwarf_section_put_value_at(sec, v, 1, offset);
}

uint32_t dwarf_section_put2_at(dwarf_section_info_t *sec, uint16_t v, uint32_t offset)
{
    return dwarf_section_put_value_at(sec, v, 2, offset);
}

// Callers that patch the gap later need its offset, which is dwarf_section_get_size taken before
// this call.
uint32_t dwarf_section_reserve(dwarf_section_info_t *sec, uint32_t count)
{
    const uint32_t n = uint32_t(target_data_ops->dwarf_scale_offset(count));
    make_room(sec, n, "dwarf_section_reserve");
    sec->ds_top += n;
    return n;
}
