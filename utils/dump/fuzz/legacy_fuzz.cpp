// Fuzz target for the dumper's legacy walk: any bytes, as an object file,
// are printed record by record or refused with a message; no read may leave
// the record, and the walk must end.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "alert.h"
#include "dump.h"

namespace {

struct stopped_t {
    int status;
};

} // namespace

[[noreturn]] void cleanup(int status)
{
    throw stopped_t{status};
}

const char *osd_tool_name()
{
    return "dump";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static FILE *sink = fopen("/dev/null", "w");
    static FILE *quiet = freopen("/dev/null", "w", stderr);
    (void)quiet;
    FILE *in = size ? fmemopen(const_cast<uint8_t *>(data), size, "rb") : fopen("/dev/null", "rb");
    if (!in)
        return 0;
    dump_out = sink;
    // The first byte sets the verbose output; two walks show that the
    // orders carried over stay sound.
    dump_verbose = size && (data[0] & 1);
    try {
        legacy_walk(in);
        rewind(in);
        legacy_walk(in);
    } catch (stopped_t &) {
    }
    fclose(in);
    legacy_reset();
    alert_reset();
    return 0;
}
