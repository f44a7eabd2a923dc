// The older hex engine of romforge (--legacy): its own image of typed bytes,
// option syntax and HEX writer, sharing only the message system, the trace,
// command files, sets and SHA-256 with the rest of the tool chain.
#pragma once
#include <cstdint>

// Runs the engine over argv[1..argc-1] (argv[0] is the program name) and
// returns the exit status; -HELP and --VER end the process from inside.
int storeTypes(int argc, char **argv);

// Removes a half-written output file; the program's cleanup calls it so that
// a run ended by a fatal message leaves no temporary file behind.
void old_abandon();

// The option number reader: default base 10 or 16, "0x" for hex, a leading
// 0 for octal in base 10. Returns the first character after the number;
// *valid is false for digits beyond the base or no number at all.
const char *old_parseNumber(const char *s, int base, uint32_t *value, bool *valid);
