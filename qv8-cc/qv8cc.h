// qv8-cc: the target decision that sends the work to qv8 (ZEP devices) or
// to the outside QEL driver, with the options translated for it.
#pragma once

struct vec_t;

// The command vector to run for the expanded arguments; null for null.
vec_t *options_process(vec_t *args);
void printQelBuiltins();
