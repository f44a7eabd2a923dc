// Fuzz target for vcoff identification, the reader and the dump: any
// bytes are read into a fresh model and dumped, or refused with a message;
// never a crash, a read outside the file or an allocation the file's
// length does not back. The first byte picks the dump's verbosity.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

#include "alert.h"
#include "encdec.h"
#include "tess_driver.h"
#include "tess_model.h"
#include "vcoff.h"

namespace {

struct stopped_t {
    int status;
};

int drop_message(const char *)
{
    return 0;
}

// The dump's text goes nowhere during a call.
struct quiet_t {
    int saved;
    quiet_t()
    {
        fflush(stdout);
        saved = dup(1);
        int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, 1);
            close(null);
        }
    }
    ~quiet_t()
    {
        fflush(stdout);
        if (saved >= 0) {
            dup2(saved, 1);
            close(saved);
        }
    }
};

FILE *open_bytes(const uint8_t *data, size_t size)
{
    FILE *in = size ? fmemopen(const_cast<uint8_t *>(data), size, "rb") : fopen("/dev/null", "rb");
    if (!in)
        abort();
    return in;
}

} // namespace

[[noreturn]] void cleanup(int status)
{
    throw stopped_t{status};
}

const char *osd_tool_name()
{
    return "tessel";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    quiet_t quiet;
    alert_reset();
    set_alert_output(drop_message);
    set_maxerrors(1000000);
    tess_driver_reset();
    tess_model_reset();
    tess_opts.verbose = data[0] % 3;
    try {
        FILE *in = open_bytes(data + 1, size - 1);
        vcoff_identify(in);
        rewind(in);
        vcoff_read(in, "fuzz.cof");
        rewind(in);
        vcoff_dump(in);
        fclose(in);
    } catch (const stopped_t &) {
    }
    tess_model_reset();
    tess_driver_reset();
    encdec_reset();
    alert_reset();
    return 0;
}
