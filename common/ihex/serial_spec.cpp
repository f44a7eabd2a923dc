/*
 * Keeps two kinds of specification as heap structs that a caller creates, fills through setters,
 * reads through getters and frees. A setter returns 1, or 0 when it refuses a setting, and the
 * earlier setting then stays. A start address carries its own flag, so that address 0 is a valid
 * start. The string half also keeps trailing codes and packing from being combined, and derives
 * from text and codes how many bytes the string takes and which of them are codes.
 */
#include "serial_spec.h"

#include <cstdlib>
#include <cstring>

#include "alloc.h"
#include "hex_errno.h"

// Zeroed memory gives the other defaults: no start, no note, both increments 0 and the flags off.
// The repeat count has to be set to 1 here because 0 is a count that serialspec_setRepts refuses.
serialspec_t *serialspec_new()
{
    auto *s = static_cast<serialspec_t *>(alloc_zeroed(sizeof(serialspec_t)));
    s->ss_codes = bytearray_new();
    s->ss_repts = 1;
    return s;
}

// Releases the code array before the struct that points to it. The note is not freed and stays the
// caller's. The result is 0 in every case.
int serialspec_free(serialspec_t *spec)
{
    if (!hex_isNull(spec)) {
        bytearray_free(spec->ss_codes);
        free(spec);
    }
    return 0;
}

int serialspec_addCode(serialspec_t *spec, uint8_t code)
{
    return hex_isNull(spec) ? 0 : bytearray_add(spec->ss_codes, code);
}

int serialspec_clearCodes(serialspec_t *spec)
{
    return hex_isNull(spec) ? 0 : bytearray_clear(spec->ss_codes);
}

uint32_t serialspec_countCodeBytes(const serialspec_t *spec)
{
    return hex_isNull(spec) ? 0 : bytearray_count(spec->ss_codes);
}

// A code byte may itself be 0, so a caller tells a bad index by the HEX_ENOCODE pushed here. With
// three codes, index 3 is the first one refused.
uint8_t serialspec_getCode(const serialspec_t *spec, uint32_t index)
{
    if (hex_isNull(spec))
        return 0;
    if (index >= bytearray_count(spec->ss_codes)) {
        hex_pushErrno(HEX_ENOCODE);
        return 0;
    }
    return bytearray_get(spec->ss_codes, index);
}

int serialspec_setCodeInc(serialspec_t *spec, int32_t inc)
{
    if (hex_isNull(spec))
        return 0;
    spec->ss_codeInc = inc;
    return 1;
}

int32_t serialspec_getCodeInc(const serialspec_t *spec) { return hex_isNull(spec) ? 0 : spec->ss_codeInc; }

// No function here clears the flag again, so a start can be replaced but not removed.
int serialspec_setStart(serialspec_t *spec, uint64_t address)
{
    if (hex_isNull(spec))
        return 0;
    spec->ss_start = address;
    spec->ss_hasStart = true;
    return 1;
}

int serialspec_hasStart(const serialspec_t *spec) { return hex_isNull(spec) ? 0 : spec->ss_hasStart; }

// The result 0 alone does not tell a missing start from a start at address 0; serialspec_hasStart
// or the pushed HEX_ENOSTART does.
uint64_t serialspec_getStart(const serialspec_t *spec)
{
    if (hex_isNull(spec))
        return 0;
    if (!spec->ss_hasStart) {
        hex_pushErrno(HEX_ENOSTART);
        return 0;
    }
    return spec->ss_start;
}

// Any step is accepted, negative ones included. A 0 is stored as it is, and serialspec_getAddrInc
// gives back that 0, not the number of code bytes.
int serialspec_setAddrInc(serialspec_t *spec, int32_t inc)
{
    if (hex_isNull(spec))
        return 0;
    spec->ss_addrInc = inc;
    return 1;
}

int32_t serialspec_getAddrInc(const serialspec_t *spec) { return hex_isNull(spec) ? 0 : spec->ss_addrInc; }

int serialspec_setRepts(serialspec_t *spec, uint32_t repts)
{
    if (hex_isNull(spec))
        return 0;
    // Refusing 0 keeps the count at 1 or more for the life of the spec.
    if (repts == 0) {
        hex_pushErrno(HEX_EARG);
        return 0;
    }
    spec->ss_repts = repts;
    return 1;
}

uint32_t serialspec_getRepts(const serialspec_t *spec) { return hex_isNull(spec) ? 0 : spec->ss_repts; }

int serialspec_setCanClobber(serialspec_t *spec, bool clobber)
{
    if (hex_isNull(spec))
        return 0;
    spec->ss_canClobber = clobber;
    return 1;
}

int serialspec_canClobber(const serialspec_t *spec) { return hex_isNull(spec) ? 0 : spec->ss_canClobber; }

int serialspec_setWillPreserveData(serialspec_t *spec, bool preserve)
{
    if (hex_isNull(spec))
        return 0;
    spec->ss_willPreserveData = preserve;
    return 1;
}

int serialspec_willPreserveData(const serialspec_t *spec) { return hex_isNull(spec) ? 0 : spec->ss_willPreserveData; }

int serialspec_setNote(serialspec_t *spec, bool hasNote, void *note)
{
    if (hex_isNull(spec))
        return 0;
    spec->ss_hasNote = hasNote;
    // With hasNote false the earlier pointer is kept and serialspec_getNote still returns it, so
    // ask serialspec_hasNote whether it counts.
    if (hasNote)
        spec->ss_note = note;
    return 1;
}

int serialspec_hasNote(const serialspec_t *spec) { return hex_isNull(spec) ? 0 : spec->ss_hasNote; }
void *serialspec_getNote(const serialspec_t *spec) { return hex_isNull(spec) ? nullptr : spec->ss_note; }

// ---- strings ---------------------------------------------------------------

stringspec_t *stringspec_new()
{
    // A new string is unpacked and has no text, start or codes, so its size is 0 until a text is
    // set.
    auto *s = static_cast<stringspec_t *>(alloc_zeroed(sizeof(stringspec_t)));
    s->st_codes = bytearray_new();
    return s;
}

// Frees the code array and the struct, but neither the text nor the note, which the spec only
// points to.
int stringspec_free(stringspec_t *spec)
{
    if (!hex_isNull(spec)) {
        bytearray_free(spec->st_codes);
        free(spec);
    }
    return 0;
}

int stringspec_addCode(stringspec_t *spec, uint8_t code)
{
    if (hex_isNull(spec))
        return 0;
    // A packed string takes no trailing codes. stringspec_setPacked guards the same rule from the
    // other side, so packing and codes exclude each other in whichever order they are set.
    if (spec->st_packed) {
        hex_pushErrno(HEX_ENOCODE);
        return 0;
    }
    return bytearray_add(spec->st_codes, code);
}

uint8_t stringspec_getCode(const stringspec_t *spec, uint32_t index)
{
    if (hex_isNull(spec))
        return 0;
    if (index >= bytearray_count(spec->st_codes)) {
        hex_pushErrno(HEX_ENOCODE);
        return 0;
    }
    return bytearray_get(spec->st_codes, index);
}

uint32_t stringspec_countCodeBytes(const stringspec_t *spec) { return hex_isNull(spec) ? 0 : bytearray_count(spec->st_codes); }

int stringspec_clearCodes(stringspec_t *spec)
{
    return hex_isNull(spec) ? 0 : bytearray_clear(spec->st_codes);
}

// Stores the pointer and no copy, so a later change to the characters also changes what
// stringspec_getSize gives. A null text is refused, and the earlier one stays.
int stringspec_setString(stringspec_t *spec, const char *text)
{
    if (hex_isNull(spec) || hex_isNull(text))
        return 0;
    spec->st_text = text;
    return 1;
}

const char *stringspec_getString(const stringspec_t *spec) { return hex_isNull(spec) ? nullptr : spec->st_text; }

int stringspec_setStart(stringspec_t *spec, uint64_t address)
{
    if (hex_isNull(spec))
        return 0;
    spec->st_start = address;
    spec->st_hasStart = true;
    return 1;
}

int stringspec_hasStart(const stringspec_t *spec) { return hex_isNull(spec) ? 0 : spec->st_hasStart; }

uint64_t stringspec_getStart(const stringspec_t *spec)
{
    if (hex_isNull(spec))
        return 0;
    if (!spec->st_hasStart) {
        hex_pushErrno(HEX_ENOSTART);
        return 0;
    }
    return spec->st_start;
}

int stringspec_setPacked(stringspec_t *spec, bool packed)
{
    if (hex_isNull(spec))
        return 0;
    // Codes must be removed with stringspec_clearCodes before a string can be packed; unpacking is
    // possible at any time.
    if (packed && bytearray_count(spec->st_codes)) {
        hex_pushErrno(HEX_ENOCODE);
        return 0;
    }
    spec->st_packed = packed;
    return 1;
}

int stringspec_isPacked(const stringspec_t *spec) { return hex_isNull(spec) ? 0 : spec->st_packed; }

int stringspec_setCanClobber(stringspec_t *spec, bool clobber)
{
    if (hex_isNull(spec))
        return 0;
    spec->st_canClobber = clobber;
    return 1;
}

int stringspec_canClobber(const stringspec_t *spec) { return hex_isNull(spec) ? 0 : spec->st_canClobber; }

int stringspec_setWillPreserveData(stringspec_t *spec, bool preserve)
{
    if (hex_isNull(spec))
        return 0;
    spec->st_willPreserveData = preserve;
    return 1;
}

int stringspec_willPreserveData(const stringspec_t *spec) { return hex_isNull(spec) ? 0 : spec->st_willPreserveData; }

int stringspec_setNote(stringspec_t *spec, bool hasNote, void *note)
{
    if (hex_isNull(spec))
        return 0;
    spec->st_hasNote = hasNote;
    if (hasNote)
        spec->st_note = note;
    return 1;
}

int stringspec_hasNote(const stringspec_t *spec) { return hex_isNull(spec) ? 0 : spec->st_hasNote; }
void *stringspec_getNote(const stringspec_t *spec) { return hex_isNull(spec) ? nullptr : spec->st_note; }

// The terminating NUL counts as a character. A packed size is rounded up to an even number: "AB"
// has 3 characters and takes 4 bytes. Unpacked, each character brings its codes: "AB" with two
// code bytes takes 3 * 3 = 9. Without a text the size is 0.
uint64_t stringspec_getSize(const stringspec_t *spec)
{
    if (hex_isNull(spec))
        return 0;
    uint64_t chars = spec->st_text ? strlen(spec->st_text) + 1 : 0;
    if (spec->st_packed)
        return (chars + 1) & ~1ull;
    return chars * (bytearray_count(spec->st_codes) + 1ull);
}

bool stringspec_isCodeByteAddress(const stringspec_t *spec, uint64_t address)
{
    if (hex_isNull(spec))
        return false;
    uint32_t codes = bytearray_count(spec->st_codes);
    // An address below the start must be ruled out before the subtraction, which would otherwise
    // wrap around to a huge position. The test for no codes also covers packed strings.
    if (!codes || !spec->st_hasStart || !spec->st_text || address < spec->st_start)
        return false;
    uint64_t pos = address - spec->st_start;
    // A group is one character and then its codes, so remainder 0 is the character. With two
    // codes, start 0x100 and text "A" the size is 6: 0x101, 0x102, 0x104 and 0x105 are code bytes,
    // 0x100 and 0x103 are characters, and 0x106 lies past the end.
    return pos < stringspec_getSize(spec) && pos % (codes + 1) != 0;
}
