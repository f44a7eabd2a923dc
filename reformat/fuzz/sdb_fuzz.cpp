// Fuzz target for the SDB reader and the symbol-file reader: any bytes,
// as an SDB file or as a symbol file, are read into a fresh model or end
// with a numbered fatal message; never a crash, a hang or a read outside
// the input. The first byte picks the reader. The files live in a private
// directory, which is the working directory during the run.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <fcntl.h>
#include <unistd.h>

#include "alert.h"
#include "machine.h"
#include "sdb.h"
#include "tess_driver.h"
#include "tess_model.h"
#include "tess_sym.h"

namespace {

struct stopped_t {
    int status;
};

int drop_message(const char *)
{
    return 0;
}

// The run's directory, removed at exit.
struct workdir_t {
    std::filesystem::path path;
    workdir_t()
    {
        char tmpl[] = "/tmp/tessel_sdb_fuzz.XXXXXX";
        if (!mkdtemp(tmpl) || chdir(tmpl) != 0)
            abort();
        path = tmpl;
    }
    ~workdir_t()
    {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

void put(const char *name, const uint8_t *data, size_t size)
{
    FILE *f = fopen(name, "wb");
    if (!f || (size && fwrite(data, 1, size, f) != size) || fclose(f) != 0)
        abort();
}

// The reader's complaints about type strings go to standard error, which
// is quiet during a call (a crash report after the call still shows).
struct quiet_stderr_t {
    int saved;
    quiet_stderr_t()
    {
        fflush(stderr);
        saved = dup(2);
        int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, 2);
            close(null);
        }
    }
    ~quiet_stderr_t()
    {
        fflush(stderr);
        if (saved >= 0) {
            dup2(saved, 2);
            close(saved);
        }
    }
};

void reset_all()
{
    sdb_reset();
    machine_reset();
    tess_model_reset();
    tess_sym_reset();
    tess_driver_reset();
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
    static workdir_t dir;
    if (size == 0)
        return 0;
    const bool sym = data[0] & 1;
    quiet_stderr_t quiet;
    alert_reset();
    set_alert_output(drop_message);
    set_maxerrors(1000000);
    reset_all();
    tess_model.code_spaces = {0};
    tess_model.data_spaces = {1};
    try {
        if (sym) {
            // A module the symbol file may name, with an SDB file beside it.
            static const char module[] = "[p AVOCET LFSROK QV8 ]\n[v _g g `i 1 e 2 _g ]\n";
            put("fz.sdb", reinterpret_cast<const uint8_t *>(module), sizeof module - 1);
            put("fz.sym", data + 1, size - 1);
            FILE *in = fopen("fz.sym", "rb");
            if (!in)
                abort();
            tess_sym_identify(in);
            rewind(in);
            tess_sym_read(in, "fz.sym");
            fclose(in);
        } else {
            put("fz.sdb", data + 1, size - 1);
            sdb_read("fz.c");
            sdb_raise_all_files();
            sdb_calc_ranges();
        }
    } catch (const stopped_t &s) {
        if (s.status == 0)
            abort(); // a fatal end reported as success
    }
    reset_all();
    alert_reset();
    return 0;
}
