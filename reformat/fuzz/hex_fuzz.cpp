// Fuzz target for the HEX and S-record rows: any input is identified, read
// into a fresh model (which is then finished) and written back, or refused
// with messages; never a read outside its buffers. The first byte picks the
// reader.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "alert.h"
#include "tess_hex.h"
#include "tess_model.h"

namespace {

int drop_message(const char *)
{
    return 0;
}

FILE *sink()
{
    static FILE *f = fopen("/dev/null", "w");
    return f;
}

} // namespace

void cleanup(int)
{
    abort(); // the readers issue no fatal message
}

const char *osd_tool_name()
{
    return "tessel";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const bool srec = data[0] & 1;
    std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
    alert_reset();
    set_alert_output(drop_message);
    set_maxerrors(1000000);
    tess_model_reset();
    tess_model.code_spaces = {1};
    tess_model.data_spaces = {2};
    FILE *in = text.empty() ? fopen("/dev/null", "r") : fmemopen(text.data(), text.size(), "r");
    if (srec) {
        tess_srec_identify(in);
        rewind(in);
        tess_srec_read(in, "fuzz.s19");
    } else {
        tess_ihex_identify(in);
        rewind(in);
        tess_ihex_read(in, "fuzz.hex");
    }
    fclose(in);
    map_data_list_to_segments();
    tess_ihex_write(sink(), "out");
    tess_srec_write(sink(), "out");
    tess_model_reset();
    alert_reset();
    return 0;
}
