// Numbered messages. Minimal stand-in until the message system lands:
// only the out-of-memory path is wired.
#pragma once
#include <cstdarg>

int alert(unsigned n, ...);

// Supplied by every program: its clean-up, then the end of the process.
[[noreturn]] void cleanup(int status);
