// Fuzz target: the record handlers of the linker's three passes, with
// placement between the second and the third, over one object module of
// arbitrary bytes. A fatal message ends the input, not the run.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "alert.h"
#include "link.h"

namespace {
struct fatal_end {};
int quiet(const char *)
{
    return 0;
}
} // namespace

void cleanup(int)
{
    throw fatal_end();
}

const char *osd_tool_name()
{
    return "bindle";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The message module keeps its loaded catalogue from input to input.
    static bool ready;
    if (!ready) {
        set_alert_output(quiet);
        set_maxerrors(UINT32_MAX);
        ready = true;
    }
    link_reset();
    try {
        link_installHandlers();
        link_state.suppressed = true; // no output file
        link_state.opt.norlf = true;  // nor listing files
        link_enterAbsPsect();
        link_input_t in;
        in.name = "fuzz.obj";
        in.kind = LINK_IN_OBJECT;
        link_state.inputs.push_back(in);
        for (link_state.pass = 0; link_state.pass < 3; link_state.pass++) {
            link_readModule(data, size);
            link_endPieces();
            if (link_state.pass == 1)
                placement_end_pass1();
        }
    } catch (const fatal_end &) {
    }
    return 0;
}
