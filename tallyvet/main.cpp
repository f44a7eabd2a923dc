// tallyvet: writes and checks installation manifests.
#include <cstdio>
#include <cstdlib>

#include "alert.h"
#include "osdep.h"
#include "qvdebug.h"
#include "tallyvet.h"

[[noreturn]] void cleanup(int status)
{
    TRACEF("Exiting with status code %d", status);
    db_at_exit();
    // A report lost on a full standard output is a failed run.
    bool lost = fflush(stdout) != 0 || ferror(stdout);
    if ((fclose(stdout) != 0 || lost) && status == 0) {
        fputs("Could not write the standard output\n", stderr);
        status = 1;
    }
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
