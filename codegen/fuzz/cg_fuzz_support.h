// What every code-generator fuzz target needs of a program: a fatal message
// returns to the input's start instead of ending the run, and the symbol
// layer's records, never freed by design, are not reported as leaks.
// Included by exactly one source of each fuzz program.
#pragma once
#include <csetjmp>
#include <cstdlib>

namespace cgfuzz {
inline jmp_buf stopped;
inline bool running;
} // namespace cgfuzz

extern "C" const char *__lsan_default_options()
{
    return "detect_leaks=0";
}

void cleanup(int)
{
    if (cgfuzz::running)
        longjmp(cgfuzz::stopped, 1);
    exit(1);
}

const char *osd_tool_name()
{
    return "cgzep18";
}
