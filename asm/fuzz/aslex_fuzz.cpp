// Fuzz target for the assembler's input stack, lexer and macro reader: any
// bytes, read as a source file in one of the lexer's modes, and as a macro
// body with argument escapes, must be tokenised to the end without reading
// outside a line, without a crash and without a hang. Macro statements are
// driven as the grammar drives them.
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "alert.h"
#include "asexpr.h"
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
    return "aslex_fuzz";
}

namespace {

int quiet(const char *)
{
    return 0;
}

const char *argument(int index)
{
    static const char *texts[] = {"arg", "", "1,2", "a\nb", ";c", "\x7f\x01"};
    return texts[index % 6];
}

void macro_name(as_symbol_t *)
{
    src_skip_line();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const uint32_t modes[] = {0, 2, 3, 4, 5, 6, 8, 11, 12, 13, 14, 0};
    const uint8_t control = size ? data[0] : 0;
    if (size) {
        data++;
        size--;
    }
    // The stream reads a copy, so that a read past the input is seen.
    std::vector<char> copy(data, data + size);

    alert_reset();
    set_alert_output(quiet);
    set_maxerrors(UINT_MAX);
    cmode_reset();
    if (control & 0x80)
        cmode_set("lmasm");
    sym_init();
    lex.mode = modes[(control & 0x0F) % 12];
    lex.psect_ctx = (control & 0x0F) == 11 ? LEX_PSECT_CONTEXT : 0;
    const bool macros = control & 0x10;
    if (macros) {
        macro_init();
    } else {
        src_set_macro_hooks(argument, nullptr);
        lex_set_macro_hook(macro_name);
    }
    if (control & 0x40) {
        // A symbol of the input's first word becomes a macro name.
        sym_lookup("m", 0)->s_flags |= AS_SYM_MACRO;
    }
    FILE *f = size ? fmemopen(copy.data(), copy.size(), "rb") : fopen("/dev/null", "rb");
    if (!f)
        abort();
    src_open_stream(f, "fuzz.s");
    if (control & 0x20)
        src_push_text(std::string(copy.begin(), copy.end()).c_str(), true);
    // Every token consumes input, so the count is bounded by the input; the
    // limit only turns a fault into a finding instead of a hang.
    size_t tokens = 0;
    for (int t; (t = lex_token()) >= 0;) {
        if (macros && t == TK_NAME) {
            as_symbol_t *s = lex_value.v_sym;
            int next = lex_token();
            if (next == TK_MACRO)
                macro_define(s);
            else
                lex_unget_token(next);
        } else if (macros && t == TK_REPT) {
            // Small counts: a large one repeats for as long as it says.
            int k = lex_token();
            as_value_t v = expr_const(k == TK_INTEGER ? static_cast<int64_t>(lex_value.v_int % 4) : -1);
            macro_rept(&v);
        } else if (macros && t == TK_IRP) {
            macro_irp();
        } else if (macros && t == TK_IRPC) {
            macro_irpc();
        }
        // Without macros every token consumes input; with them the
        // expansions are bounded by the depth limit and the small counts.
        if (++tokens > (macros ? 2000000 : 4 * size + 64))
            abort();
    }
    src_reset();
    macro_reset();
    node_reset();
    lex_reset();
    sym_reset();
    ops_reset();
    return 0;
}
