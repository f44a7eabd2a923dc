// What every code-generator fuzz target needs of a program: a fatal message
// returns to the input's start instead of ending the run, and the symbol
// layer's records, never freed by design, are not reported as leaks.
// Included by exactly one source of each fuzz program.
#pragma once
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "alert.h"
#include "cg_emit.h"
#include "cg_interim.h"
#include "cg_settings.h"
#include "interrupts.h"
#include "lex.h"
#include "sym.h"

namespace cgfuzz {
inline jmp_buf stopped;
inline bool running;

inline int dropMessage(const char *)
{
    return 0;
}
inline void dropText(const char *, size_t) {}

// Messages go nowhere. Loading the catalogue again costs more than an
// input: the message counters start afresh every 256 inputs, within the
// error limit.
inline void quietMessages(uint32_t maxErrors)
{
    static unsigned runs;
    if (runs++ % 256 == 0) {
        alert_reset();
        set_alert_output(dropMessage);
        set_maxerrors(maxErrors);
    }
}

// The code generator's state as the program starts it; emitted text goes
// nowhere.
inline void startCodegen()
{
    lex_reset();
    cg_settings_reset();
    cg_interim_reset();
    int_reset();
    sym_reset();
    symInit();
    emit_setWriter(dropText);
    emit_setPsectCheck([](bool) {});
}

// A cursor over the input as text, which ends at its first NUL; text
// holds the characters while the cursor is in use.
inline lex_input_t textInput(std::string &text, const uint8_t *data, size_t size)
{
    text.assign(reinterpret_cast<const char *>(data), size);
    text = text.c_str();
    lex_input_t in{};
    in.text = text.c_str();
    in.remaining = LEX_UNLIMITED;
    return in;
}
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
