// zep-as, the assembler-only driver: the options of qv8-cc that it
// registers, translated for qv8 together with the settings that leave
// everything of C programs out.
#pragma once
#include <cstdint>

struct vec_t;

// The command vector for qv8; null for null arguments.
vec_t *options_process(vec_t *args);
// Inputs without a record: options are dropped, C and p1 sources are fatal.
int fileHandler(int kind, const char *arg, vec_t *out, vec_t *argv, uint32_t index);
[[noreturn]] void printBanner();
