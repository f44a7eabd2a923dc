// Fuzz target for the passes after parsing: any bytes read as a source
// file are parsed, optimised when the control byte asks for -O, laid out,
// encoded and written as an object and as assembly text to memory without
// a crash or a hang.
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "alert.h"
#include "ascond.h"
#include "asdriver.h"
#include "asexpr.h"
#include "asgram.h"
#include "asinput.h"
#include "asmacro.h"
#include "asmtext.h"
#include "asnode.h"
#include "aslex.h"
#include "asops.h"
#include "assym.h"
#include "chipinfo.h"
#include "cmode.h"
#include "encode.h"
#include "objcode.h"
#include "objout.h"
#include "objwrite.h"

void cleanup(int status)
{
    exit(status);
}

const char *osd_tool_name()
{
    return "asenc_fuzz";
}

namespace {

// Discards the message text, so broken input does not flood the fuzzer's output.
int quiet(const char *)
{
    return 0;
}

// The device is looked up once and kept for all inputs. Without it no input could be tested, so a
// failed lookup aborts at once.
chip_info_t *device()
{
    static chip_info_t *dev = nullptr;
    if (!dev) {
        dev = chipinfo_find(QV8_ASM_DEVICE_FILE, "ZEP18F452");
        if (!dev)
            abort();
    }
    return dev;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The first byte picks the options and the rest is the source: 9 (8 + 1) asks for optimisation
    // and hex. Empty input runs with all options off.
    const uint8_t control = size ? data[0] : 0;
    if (size) {
        data++;
        size--;
    }
    // fmemopen takes a writable buffer, while the fuzzer's data must stay unchanged.
    std::vector<char> copy(data, data + size);
    alert_reset();
    set_alert_output(quiet);
    set_maxerrors(UINT_MAX);
    cmode_reset();
    if (control & 4)
        cmode_set("lmasm");
    as_set_device(device());
    as_drv.optimize = control & 1;
    as_drv.no_trans = control & 2;
    as_drv.hex = control & 8;
    as_drv.xinst = control & 16;
    // The budgets grow with the input, so repeats and macros cannot run on: 100 bytes allow 26400
    // tokens here and 206400 for the macro budget below.
    gram_opts.max_tokens = 20000 + 64 * size;
    sym_init();
    macro_init();
    macro_set_budget(200000 + 64 * size);
    // fmemopen may refuse a length of 0, so empty input reads the null device instead.
    FILE *f = size ? fmemopen(copy.data(), copy.size(), "rb") : fopen("/dev/null", "rb");
    if (!f)
        abort();
    gram_opts.no_trans = as_drv.no_trans;
    gram_opts.xinst = as_drv.xinst;
    src_open_stream(f, "fuzz.as");
    yyparse();
    cond_resolve();
    as_model.cur_file = src.cur_file;
    as_implicit_lowhigh();
    if (as_drv.optimize)
        as_optimize();
    as_prepare_output();
    enc_opts = {as_drv.optimize, as_drv.no_trans, 0};
    // Layout covers all psects before any is encoded, since code in one may refer to addresses in
    // another.
    enc_layout_all();
    objout_open(objout_machine());
    // A psect whose head links straight to its end holds no nodes and is skipped.
    for (as_psectlist_t *pl : as_model.psects)
        if (pl->pl_head.n_next != &pl->pl_end)
            enc_psect(pl->pl_psect);
    objout_finish();
    char *buf = nullptr;
    size_t len = 0;
    FILE *out = open_memstream(&buf, &len);
    objcode_write(objout_model(), out);
    asmtext_opts.hex = as_drv.hex;
    asmtext_write_program(out);
    asmtext_write_function_info(out);
    // The buffer is complete only once the stream is closed, and freeing it is then the caller's
    // job.
    fclose(out);
    free(buf);
    // The next input runs in the same process and must not see this one's symbols or nodes.
    as_reset_all();
    return 0;
}
