// Fuzz target for the files the driver reads back: prototype files, the
// code generator's function data, --setoption files, the linker's
// symbol file, object libraries for the pre-link analysis and USB
// descriptions. Any input must be
// taken or refused, never read outside its buffers or loop without end. The
// first byte picks the reader.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "alert.h"
#include "app.h"
#include "arglist.h"
#include "main.h"
#include "obj.h"
#include "osdep.h"
#include "qvinstdir.h"
#include "state.h"
#include "sym_table.h"
#include "usbconfig.h"
#include "util.h"

namespace {
struct fatal_end {};
int quiet(const char *)
{
    return 0;
}
} // namespace

// A fatal message ends the input, not the run.
void cleanup(int)
{
    throw fatal_end();
}

const char *osd_tool_name()
{
    return "driver";
}

namespace {

std::string scratch()
{
    static std::string dir;
    if (dir.empty()) {
        char tmpl[] = "/tmp/qv8drvfuzz-XXXXXX";
        if (!mkdtemp(tmpl))
            abort();
        dir = tmpl;
        // An installation for the pass paths, and nothing left behind.
        osd_mkdirs((dir + "/v2.50/zep/bin").c_str());
        qvinstdir_set((dir + "/v2.50").c_str());
        atexit([] { osd_remove_tree(dir.c_str()); });
    }
    return dir;
}

void put(const std::string &path, const uint8_t *data, size_t size)
{
    if (FILE *f = fopen(path.c_str(), "wb")) {
        fwrite(data, 1, size, f);
        fclose(f);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    static bool ready;
    if (!ready) {
        set_alert_output(quiet);
        set_maxerrors(UINT32_MAX);
        ready = true;
    }
    const std::string file = scratch() + "/input";
    put(file, data + 1, size - 1);
    try {
    switch (data[0] % 6) {
    case 5:
        usb_generate(file.c_str(), (scratch() + "/usb.c").c_str());
        break;
    case 4:
        prelink_reset();
        prelink_readLibrary(data + 1, size - 1, "fuzz.lib");
        prelink_reset();
        break;
    case 0:
        main_formatPrototypes(file.c_str(), "m");
        break;
    case 1: {
        FILE *map = fopen("/dev/null", "w");
        util_moduleInformation(map, file.c_str(), {{"_main", "CODE", 0, 0, 1}, {"_f", "CODE", 2, 2, 3}});
        break;
    }
    case 3:
        symt_init();
        symt_read(file.c_str());
        symt_setPsectFilter("text");
        symt_next(0);
        while (symt_next(1)) {
        }
        symt_clear();
        break;
    default: {
        // Replaced options, the pass only shown: nothing runs.
        main_reset();
        cf.f_setoption = true;
        cf.f_showonly = true;
        co.optionFiles[APP_BINDLE] = file;
        arglist_t *al = arglist_new(APP_BINDLE);
        arglist_add(al, "-ofirst");
        util_addLinkerOption(al, "-Pa=CODE");
        util_addLinkerOption(al, "-Pb=DATA");
        arglist_add(al, "last.obj");
        app_spawn(al);
        util_removeTempFiles();
        main_reset();
        break;
    }
    }
    } catch (const fatal_end &) {
        prelink_reset();
        symt_clear();
    }
    return 0;
}
