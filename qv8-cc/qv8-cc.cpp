// qv8-cc, the option-style compiler driver.
#include <cstdlib>

#include "alert.h"
#include "cmdline.h"
#include "options.h"
#include "osdep.h"
#include "qv8cc.h"
#include "qvdebug.h"
#include "selftest.h"

[[noreturn]] void cleanup(int status)
{
    DB_ENTER("%d", status);
    db_at_exit();
    exit(status);
}

const char *osd_tool_name()
{
    return "qv8-cc";
}

int main(int argc, char **argv)
{
    // The self test and the manifest end the program with their result.
    cc_actions.a_selftest = [](const char *list) { cleanup(selftest(list)); };
    cc_actions.a_selfinit = [](const char *dir) { cleanup(selftest_init(dir)); };
    return cmdline_driver(argc, argv, options_process, CMDFILE_ALWAYS, &cc_state.s_verbosity);
}
