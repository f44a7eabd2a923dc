// Fuzz target for the grammar over the lexer and the macro reader: any
// bytes read as a source file must be parsed to the end without a crash.
// A token budget turns large repetition counts into an early end instead
// of a long run.
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "alert.h"
#include "ascfg.h"
#include "ascond.h"
#include "asdirect.h"
#include "asexpr.h"
#include "asgram.h"
#include "asinput.h"
#include "asmacro.h"
#include "asnode.h"
#include "aslex.h"
#include "asops.h"
#include "assym.h"
#include "cmode.h"

void cleanup(int status)
{
    exit(status);
}

const char *osd_tool_name()
{
    return "asgram_fuzz";
}

namespace {

int quiet(const char *)
{
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const uint8_t control = size ? data[0] : 0;
    if (size) {
        data++;
        size--;
    }
    std::vector<char> copy(data, data + size);
    alert_reset();
    set_alert_output(quiet);
    set_maxerrors(UINT_MAX);
    cmode_reset();
    gram_reset();
    gram_opts.no_trans = control & 1;
    gram_opts.xinst = control & 2;
    gram_opts.max_tokens = 20000 + 64 * size;
    expr_reset();
    sym_init();
    macro_init();
    macro_set_budget(200000 + 64 * size);
    FILE *f = size ? fmemopen(copy.data(), copy.size(), "rb") : fopen("/dev/null", "rb");
    if (!f)
        abort();
    src_open_stream(f, "fuzz.as");
    const int r = yyparse();
    if (r < 0 || r > 2)
        abort();
    cond_resolve();
    src_reset();
    macro_reset();
    node_reset();
    lex_reset();
    sym_reset();
    ops_reset();
    gram_reset();
    direct_reset();
    ascfg_reset();
    return 0;
}
