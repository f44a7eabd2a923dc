// Fuzz target for the record loop of a p1 stream and the symbol and pragma
// records it hands on: any text gives symbols, numbered messages or a fatal
// stop, never a crash. The tables start afresh for every input.
#include <csetjmp>
#include <cstdint>
#include <string>

#include "alert.h"
#include "cg_emit.h"
#include "cg_interim.h"
#include "cg_settings.h"
#include "cmode.h"
#include "lex.h"
#include "sym.h"
#include "cg_fuzz_support.h"

namespace {

using cgfuzz::running;
using cgfuzz::stopped;

void reset()
{
    cgfuzz::quietMessages(1000000);
    cgfuzz::startCodegen();
    cmode_reset();
    cmode_set("ovc");
    lex_state.labelkey = 1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string text;
    reset();
    lex_input_t in = cgfuzz::textInput(text, data, size);
    if (setjmp(stopped) == 0) {
        running = true;
        lexEnterBlock();
        lexParse(&in);
        while (lex_state.level > 0)
            lexLeaveBlock();
    }
    running = false;
    return 0;
}
