// Shared by the source files of the device model.
#pragma once
#include <cstdint>

#include "chipinfo.h"

// Ends the program with message n even if the message did not.
[[noreturn]] void chip_fatal(unsigned n, ...);
// Reads numbers of the base separated by commas, the whole text: their
// count, or -1 when the text holds anything else or more than max numbers.
int chip_parseNumbers(const char *text, int base, uint32_t *out, int max);
void chip_zep1xPost(chip_info_t *ci);
void chip_readInterruptKeys(chip_info_t *ci);
// Makes file and line the current position of the database messages.
void chip_setLocation(const char *file, uint32_t line);
