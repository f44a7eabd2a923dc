// Fuzz target for macrion's reader, directives, macros and #if evaluator:
// any input, read as a main source file, must be preprocessed or refused
// with messages, never read outside its buffers or loop without end. The
// first byte picks the C mode, comment keeping and dependency mode. Two
// headers exist, "a.h" and "b.h" (the second includes the input's own text
// again); no other file can be opened.
#include <csetjmp>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "alert.h"
#include "cmode.h"
#include "ppdirect.h"
#include "ppexpr.h"
#include "ppmacro.h"
#include "ppmain.h"
#include "ppread.h"

namespace {

jmp_buf stopped;
bool running;
std::string main_text;
unsigned reopened; // b.h opens in this run

FILE *sink()
{
    static FILE *f = fopen("/dev/null", "w");
    return f;
}

int drop_message(const char *)
{
    return 0;
}

FILE *text_stream(const std::string &text)
{
    // fmemopen wants a buffer that lives as long as the stream: the texts
    // are static or outlive the run.
    return text.empty() ? fopen("/dev/null", "r") : fmemopen(const_cast<char *>(text.data()), text.size(), "r");
}

FILE *open_fixed(const char *path)
{
    static const std::string a = "#define A_H 1\n#if A_H\nint a; /* a */\n#endif\n";
    if (strcmp(path, "a.h") == 0 || strcmp(path, "inc/a.h") == 0)
        return text_stream(a);
    // Without a guard b.h includes itself; a real file ends that when the
    // process runs out of descriptors.
    if ((strcmp(path, "b.h") == 0 || strcmp(path, "inc/b.h") == 0) && reopened++ < 8)
        return text_stream(main_text);
    errno = reopened > 8 ? EMFILE : ENOENT;
    return nullptr;
}

void reset()
{
    ppmain_reset();
    ppmacro_reset();
    ppexpr_reset();
    ppread_reset();
    cmode_reset();
    alert_reset();
}

} // namespace

void cleanup(int)
{
    if (running)
        longjmp(stopped, 1);
    exit(1);
}

const char *osd_tool_name()
{
    return "preprocessor";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    static const char *const modes[] = {"ovc", "lmasm", "lmlink", "scd"};
    const unsigned flags = data[0];
    main_text.assign(reinterpret_cast<const char *>(data + 1), size - 1);

    reset();
    reopened = 0;
    pp_open_source = open_fixed;
    macrion_messages();
    set_use_formats(1);
    set_alert_output(drop_message);
    set_maxerrors(20);
    cmode_set(modes[flags & 3]);
    pp_keep_comments = flags & 4 ? 1 : 0;
    pp_dep_mode = flags & 8 ? 1 : 0;
    pp_output = sink();
    add_include_dir("inc");
    predefine_macros();
    if (setjmp(stopped) == 0) {
        running = true;
        push_main_input(text_stream(main_text), "fuzz.c");
        force_line_marker();
        pp_process();
        if (pp_ncond)
            alert(100, static_cast<int>(pp_conds[0].c_line));
        if (pp_dep_mode)
            write_dependencies(sink(), flags & 16 ? PP_DEP_MAKE : PP_DEP_LIST, "fuzz.d", "fuzz.c");
    }
    running = false;
    pp_output = nullptr;
    reset();
    return 0;
}
