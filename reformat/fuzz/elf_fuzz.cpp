// Fuzz target for ELF identification and the dump at every verbosity (the
// DWARF dump runs last inside it): any bytes are dumped or refused with a
// message, never read outside the file or its tables. The first byte picks
// the verbosity; the dump's text is thrown away.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

#include "alert.h"
#include "elf_file.h"
#include "encdec.h"
#include "machine.h"
#include "tess_driver.h"

namespace {

struct stopped_t {
    int status;
};

int drop_message(const char *)
{
    return 0;
}

// Standard output and error go nowhere during a call.
struct quiet_t {
    int saved_out, saved_err;
    quiet_t()
    {
        fflush(stdout);
        fflush(stderr);
        saved_out = dup(1);
        saved_err = dup(2);
        int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, 1);
            dup2(null, 2);
            close(null);
        }
    }
    ~quiet_t()
    {
        fflush(stdout);
        fflush(stderr);
        for (auto [saved, fd] : {std::pair{saved_out, 1}, {saved_err, 2}})
            if (saved >= 0) {
                dup2(saved, fd);
                close(saved);
            }
    }
};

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
    tess_opts.verbose = data[0] & 3;
    FILE *in = size > 1 ? fmemopen(const_cast<uint8_t *>(data + 1), size - 1, "rb") : fopen("/dev/null", "rb");
    if (!in)
        abort();
    try {
        elf_identify(in);
        rewind(in);
        elf_dump(in);
    } catch (const stopped_t &) {
    }
    fclose(in);
    elf_reset();
    encdec_reset();
    machine_reset();
    tess_driver_reset();
    alert_reset();
    return 0;
}
