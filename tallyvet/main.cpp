// tallyvet: writes and checks installation manifests.
#include <cstdlib>

#include "alert.h"
#include "osdep.h"
#include "qvdebug.h"
#include "tallyvet.h"

[[noreturn]] void cleanup(int status)
{
    TRACEF("Exiting with status code %d", status);
    db_at_exit();
    exit(status);
}

const char *osd_tool_name()
{
    return "tallyvet";
}

int main(int argc, char **argv)
{
    osd_install_signals();
    cleanup(tallyvet_main(argc, argv));
}
