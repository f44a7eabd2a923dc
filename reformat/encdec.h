// Fixed-width integers in the run's byte order, LEB128 for DWARF and the
// hexadecimal digits of the HEX and S-record readers.
#pragma once
#include <cstdint>

// The run's byte order: 0 little-endian (the default), 1 big-endian.
enum : int { ENCDEC_LITTLE = 0, ENCDEC_BIG = 1 };
void encdec_set_order(int order);
int encdec_get_order();
void encdec_reset();

uint8_t encdec_get1(const uint8_t *p);
uint8_t *encdec_put1(uint8_t *p, uint8_t v);
uint16_t encdec_get2(const uint8_t *p);
uint32_t encdec_get4(const uint8_t *p);
uint64_t encdec_get8(const uint8_t *p);
void encdec_get16(const uint8_t *p, uint64_t *low, uint64_t *high);
uint8_t *encdec_put2(uint8_t *p, uint16_t v);
uint8_t *encdec_put4(uint8_t *p, uint32_t v);
uint8_t *encdec_put8(uint8_t *p, uint64_t v);
uint8_t *encdec_put16(uint8_t *p, uint64_t low, uint64_t high);

// The cursor advances past the bytes; the encoders return their count.
unsigned encdec_encodeULEB128(uint8_t **cursor, uint64_t value);
unsigned encdec_encodeSLEB128(uint8_t **cursor, int64_t value);
uint64_t encdec_decodeULEB128(const uint8_t **cursor);
int64_t encdec_decodeSLEB128(const uint8_t **cursor);

// 65535 for a character that is no hexadecimal digit.
unsigned encdec_hexDigit(const char *p);
unsigned encdec_hexByte(const char *p);
// High pair * 256 + low pair; a bad pair counts as 65535 in that sum.
unsigned encdec_hexWord(const char *p);
