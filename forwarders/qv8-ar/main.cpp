// qv8-ar, the archiver front end.
#include <cstdlib>

#include "alert.h"
#include "cmdline.h"
#include "qv8ar.h"
#include "qvdebug.h"

[[noreturn]] void cleanup(int status)
{
    DB_ENTER("%d", status);
    db_at_exit();
    exit(status);
}

const char *osd_tool_name()
{
    return "qv8-ar";
}

int main(int argc, char **argv)
{
    // ar_verbosity goes by address, so what the option handlers add to it during options_process
    // is visible to the driver.
    return cmdline_driver(argc, argv, qv8ar::options_process, CMDFILE_AUTO, &qv8ar::ar_verbosity);
}
