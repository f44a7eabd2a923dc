// Byte orders of the 16-bit and 32-bit fields of object records, as an
// IDENT record declares them. orderN[k] is the byte of the value (0 = least
// significant) that sits at offset k of the field. Every multi-byte record
// field is read and written through these helpers.
#pragma once
#include <cstdint>

struct objbyteorder_t {
    uint8_t order16[2];
    uint8_t order32[4];
};

// A new little-endian descriptor; the caller frees it.
objbyteorder_t *objbyteorder_new();
// The shared little-endian descriptor; lives until the program ends.
objbyteorder_t *objbyteorder_default();
// Frees a descriptor; the shared default is left alone. Returns 0.
int objbyteorder_free(objbyteorder_t *bo);

// Store a new order when it is a permutation; otherwise 0 and no change.
int objbyteorder_set16(objbyteorder_t *bo, uint8_t b0, uint8_t b1);
int objbyteorder_set32(objbyteorder_t *bo, uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3);
int objbyteorder_get16Order(const objbyteorder_t *bo, uint8_t out[2]);
int objbyteorder_get32Order(const objbyteorder_t *bo, uint8_t out[4]);

// Encode and decode one field.
int objbyteorder_put16(const objbyteorder_t *bo, uint8_t buf[2], uint16_t value);
int objbyteorder_put32(const objbyteorder_t *bo, uint8_t buf[4], uint32_t value);
int objbyteorder_get16(const objbyteorder_t *bo, uint16_t *result, const uint8_t buf[2]);
int objbyteorder_get32(const objbyteorder_t *bo, uint32_t *result, const uint8_t buf[4]);
// A 3-byte field follows the 32-bit order with the entry of value byte 3
// left out: 0 1 2 3 gives 0 1 2, 3 2 1 0 gives 2 1 0.
int objbyteorder_put24(const objbyteorder_t *bo, uint8_t buf[3], uint32_t value);
int objbyteorder_get24(const objbyteorder_t *bo, uint32_t *result, const uint8_t buf[3]);

// The byte a field holds at offset k, in file order; -1 for a bad k.
int objbyteorder_byte16(const objbyteorder_t *bo, uint16_t value, unsigned k);
int objbyteorder_byte32(const objbyteorder_t *bo, uint32_t value, unsigned k);

bool objbyteorder_isDefault(const objbyteorder_t *bo);
bool objbyteorder_equal(const objbyteorder_t *a, const objbyteorder_t *b);
