// zep-as, the assembler driver for ZEP devices.
#include <cstdlib>

#include "alert.h"
#include "cmdline.h"
#include "options.h"
#include "qvdebug.h"
#include "zepas.h"

// Does not return, so callers such as printBanner need no code after it; db_at_exit has to run
// before the process ends.
[[noreturn]] void cleanup(int status)
{
    DB_ENTER("%d", status);
    db_at_exit();
    exit(status);
}

const char *osd_tool_name()
{
    return "zep-as";
}

int main(int argc, char **argv)
{
    return cmdline_driver(argc, argv, options_process, CMDFILE_ALWAYS, &cc_state.s_verbosity);
}
