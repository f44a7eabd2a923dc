// The "ubrof" row of the format table: another tool chain's relocatable
// object files are identified and dumped, never converted.
#pragma once
#include <cstdint>
#include <cstdio>

bool ubrof_identify(FILE *in);
bool ubrof_dump(FILE *in);
bool ubrof_read(FILE *in, const char *path);
bool ubrof_write(FILE *out, const char *path);

// The dump's CRC register: polynomial 0x8005, initial 0, bits fed from
// bit 0 to bit 7 of each byte.
uint16_t ubrof_crc_update(uint16_t crc, uint8_t byte);
