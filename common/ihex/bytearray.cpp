/*
 * Keeps a counted byte buffer on the heap and edits it at its end or by index. Whatever makes or
 * lengthens an array goes through reserve, the one place that replaces the buffer; the other edits
 * stay below ba_count and leave the capacity alone. Bad input pushes an error code and gives 0 or
 * a null pointer, so a returned 0 byte can be data or a failure, and the error state tells which.
 */
#include "bytearray.h"

#include <cassert>
#include <cstdlib>
#include <cstring>

#include "alloc.h"
#include "hex_errno.h"
#include "qvdebug.h"
#include "stringcache.h"

namespace {

// Grows geometrically so that building a long code string byte by byte
// stays linear.
void reserve(bytearray_t *a, uint32_t needed)
{
    if (needed <= a->ba_capacity)
        return;
    // Doubled in 64 bits so that it cannot wrap. Single adds give capacities 8, 16, 32 and so on,
    // while a request beyond the doubled size is met exactly.
    uint64_t cap = a->ba_capacity ? 2ull * a->ba_capacity : 8;
    if (cap < needed)
        cap = needed;
    // A capacity of 2^31 doubles to 2^32, which ba_capacity cannot hold. The clipped value still
    // covers needed, itself a 32-bit number.
    if (cap > UINT32_MAX)
        cap = UINT32_MAX;
    auto *data = static_cast<uint8_t *>(alloc_array(cap, 1));
    // A new array has a null ba_data, which memcpy must not be given even for zero bytes.
    if (a->ba_count)
        memcpy(data, a->ba_data, a->ba_count);
    free(a->ba_data);
    // Pointers taken from ba_data before a growing call are dangling from here on.
    a->ba_data = data;
    a->ba_capacity = static_cast<uint32_t>(cap);
}

bool null_array(const bytearray_t *a)
{
    if (a)
        return false;
    hex_pushErrno(HEX_ENULL);
    return true;
}

} // namespace

bytearray_t *bytearray_new()
{
    return static_cast<bytearray_t *>(alloc_zeroed(sizeof(bytearray_t)));
}

bytearray_t *bytearray_fromValue(uint64_t value, uint32_t width, bool msbFirst)
{
    // The upper limit also keeps the shift below at 56 or less, within the 64 bits of value.
    if (width < 1 || width > 8) {
        hex_pushErrno(HEX_EARG);
        return nullptr;
    }
    bytearray_t *a = bytearray_new();
    reserve(a, width);
    // Byte k of the value, counted from the low end, goes to index k or to its mirror: 0x1234 in
    // width 2 is stored as 34 12, or as 12 34 with msbFirst. Higher bytes of the value are
    // dropped.
    for (uint32_t k = 0; k < width; k++)
        a->ba_data[msbFirst ? width - 1 - k : k] = static_cast<uint8_t>(value >> (8 * k));
    a->ba_count = width;
    return a;
}

bytearray_t *bytearray_fromBytes(const uint8_t *buffer, uint32_t length, bool reverse)
{
    if (!buffer) {
        hex_pushErrno(HEX_ENULL);
        return nullptr;
    }
    if (length == 0) {
        hex_pushErrno(HEX_EARG);
        return nullptr;
    }
    bytearray_t *a = bytearray_new();
    reserve(a, length);
    for (uint32_t i = 0; i < length; i++)
        a->ba_data[i] = buffer[reverse ? length - 1 - i : i];
    a->ba_count = length;
    return a;
}

int bytearray_free(bytearray_t *array)
{
    if (null_array(array))
        return 0;
    free(array->ba_data);
    free(array);
    return 0;
}

int bytearray_add(bytearray_t *array, uint8_t byte)
{
    if (null_array(array))
        return 0;
    // With a full count, count + 1 would wrap to 0 and reserve would see nothing to grow.
    assert(array->ba_count < UINT32_MAX);
    reserve(array, array->ba_count + 1);
    array->ba_data[array->ba_count++] = byte;
    return 1;
}

uint32_t bytearray_count(const bytearray_t *array)
{
    if (null_array(array))
        return 0;
    return array->ba_count;
}

uint8_t bytearray_get(const bytearray_t *array, uint32_t index)
{
    if (null_array(array))
        return 0;
    if (index >= array->ba_count) {
        hex_pushErrno(HEX_ENODATA);
        return 0;
    }
    return array->ba_data[index];
}

int bytearray_set(bytearray_t *array, uint32_t index, uint8_t byte)
{
    if (null_array(array))
        return 0;
    if (index >= array->ba_count) {
        hex_pushErrno(HEX_ENODATA);
        return 0;
    }
    array->ba_data[index] = byte;
    return 1;
}

uint8_t bytearray_pop(bytearray_t *array)
{
    if (null_array(array))
        return 0;
    if (array->ba_count == 0) {
        hex_pushErrno(HEX_ENODATA);
        return 0;
    }
    return array->ba_data[--array->ba_count];
}

int bytearray_clear(bytearray_t *array)
{
    if (null_array(array))
        return 0;
    // The buffer and its capacity stay, so refilling needs no allocation until the old capacity is
    // passed.
    array->ba_count = 0;
    return 1;
}

int bytearray_reverse(bytearray_t *array)
{
    if (null_array(array))
        return 0;
    uint8_t *d = array->ba_data;
    // j is one past the upper element of the pair. Comparing i + 1 < j ends at once on an empty
    // array, where count - 1 would wrap, and leaves the middle byte of an odd count in place.
    for (uint32_t i = 0, j = array->ba_count; i + 1 < j; i++, j--) {
        uint8_t t = d[i];
        d[i] = d[j - 1];
        d[j - 1] = t;
    }
    return 1;
}

int bytearray_addValue(bytearray_t *array, int32_t value, bool msbFirst)
{
    if (null_array(array))
        return 0;
    uint32_t n = array->ba_count;
    if (n == 0) {
        hex_pushErrno(HEX_ENODATA);
        return 0;
    }
    // Sign-extend once; bytes past the eighth are all sign bytes too.
    uint64_t v = static_cast<uint64_t>(static_cast<int64_t>(value));
    uint8_t above = value < 0 ? 0xFF : 0x00;
    unsigned carry = 0;
    // Adds from the least significant byte up, whichever end that is, and drops the last carry.
    // Least significant first, FF 00 plus 1 gives 00 with carry 1, then 01; adding -1 to 00 01
    // gives FF, then 01 + FF = 0x100, so 00, which is FF 00 again.
    for (uint32_t k = 0; k < n; k++) {
        uint8_t &b = array->ba_data[msbFirst ? n - 1 - k : k];
        unsigned vb = k < 8 ? static_cast<uint8_t>(v >> (8 * k)) : above;
        unsigned sum = b + vb + carry;
        b = static_cast<uint8_t>(sum);
        carry = sum >> 8;
    }
    return 1;
}

const char *bytearray_toHex(const bytearray_t *array)
{
    if (null_array(array))
        return nullptr;
    static const char digits[] = "0123456789ABCDEF";
    uint32_t n = array->ba_count;
    // Two digits per byte and the terminator, sized in 64 bits because 2 * n can exceed 32.
    auto *text = static_cast<char *>(alloc_array(2ull * n + 1, 1));
    for (uint32_t i = 0; i < n; i++) {
        // Reading from the end turns the bytes 12 AB into "AB12", so a number stored least
        // significant byte first reads naturally.
        uint8_t b = array->ba_data[n - 1 - i];
        text[2 * i] = digits[b >> 4];
        text[2 * i + 1] = digits[b & 15];
    }
    text[2ull * n] = '\0';
    const char *interned = strcache_dup(text);
    free(text);
    return interned;
}

int bytearray_trace(const bytearray_t *array, const char *label, const char *src, int line)
{
    if (!label || !src) {
        hex_pushErrno(HEX_ENULL);
        return 0;
    }
    if (!array)
        tracef(src, line, "%s is NULL", label);
    else
        db_hexdump(label, array->ba_data, array->ba_count, 16, false, src, line);
    return 1;
}
