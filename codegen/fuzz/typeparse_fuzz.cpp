// Fuzz target for the p1 type-string parser: any text must give a type, a
// numbered message or the fatal stop for an unknown string; the type must
// then be writable as text and as a p1 string that parses back alike.
#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "alert.h"
#include "cg_interim.h"
#include "cg_settings.h"
#include "cmode.h"
#include "lex.h"
#include "sym.h"
#include "cg_fuzz_support.h"

namespace {

using cgfuzz::running;
using cgfuzz::stopped;

// One symbol table for the whole run: records are never freed, so a fresh
// table per input would only pile up memory. Tags the inputs declare stay.
void reset()
{
    static bool made = false;
    cgfuzz::quietMessages(1000);
    cmode_reset();
    if (!made) {
        cgfuzz::startCodegen();
        made = true;
    }
    longLongLevel = 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks 64-bit support and the C mode.
    static const char *const modes[] = {"ovc", "k18", "scd", "iar"};
    const unsigned flags = data[0];
    std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
    text = text.c_str(); // a type string ends at its first NUL

    reset();
    cmode_set(modes[flags & 3]);
    if (flags & 4)
        longLongLevel = LONGLONG_ENABLED;
    if (setjmp(stopped) == 0) {
        running = true;
        sym_type_t *t = typeParse(text.c_str());
        std::string shown = typeString(t);
        if (strlen(shown.c_str()) >= TYPE_TEXT_SIZE)
            abort();
        const char *written = typeToP1(t);
        std::string again = typeString(typeParse(written));
        if (again != shown)
            abort();
        (void)typeSize(t);
    }
    running = false;
    return 0;
}
