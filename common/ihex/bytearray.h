// Short growable byte arrays: code bytes, fill patterns, checksum results.
// A NULL array pushes HEX_ENULL and gives 0 or NULL.
#pragma once
#include <cstdint>

typedef struct bytearray_t {
    uint8_t *ba_data;
    uint32_t ba_count;
    uint32_t ba_capacity;
} bytearray_t;

bytearray_t *bytearray_new();
// The low `width` (1..8) bytes of value, most significant first when asked.
bytearray_t *bytearray_fromValue(uint64_t value, uint32_t width, bool msbFirst);
bytearray_t *bytearray_fromBytes(const uint8_t *buffer, uint32_t length, bool reverse);
int bytearray_free(bytearray_t *array);
int bytearray_add(bytearray_t *array, uint8_t byte);
uint32_t bytearray_count(const bytearray_t *array);
uint8_t bytearray_get(const bytearray_t *array, uint32_t index);
int bytearray_set(bytearray_t *array, uint32_t index, uint8_t byte);
uint8_t bytearray_pop(bytearray_t *array);
int bytearray_clear(bytearray_t *array);
int bytearray_reverse(bytearray_t *array);
// Adds value to the array read as one number of count bytes, modulo
// 2^(8 * count); the value is sign-extended above its four bytes.
int bytearray_addValue(bytearray_t *array, int32_t value, bool msbFirst);
// Interned text of two upper-case hex digits per byte, last byte first.
const char *bytearray_toHex(const bytearray_t *array);
int bytearray_trace(const bytearray_t *array, const char *label, const char *src, int line);
