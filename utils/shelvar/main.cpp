// shelvar: the librarian's entry.
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "alert.h"
#include "osdep.h"
#include "qvdebug.h"
#include "shelvar.h"

namespace {

void lib_onSignal(int)
{
    cleanup(4);
}

} // namespace

[[noreturn]] void cleanup(int status)
{
    lib_cleanupFiles();
    osd_cleanup_temps();
    db_at_exit();
    // A listing that did not reach standard output fails the run.
    if ((fflush(stdout) != 0 || ferror(stdout)) && status == 0)
        lib_fatal(6, "Write error on %s file", "output"); // ends here again
    exit(status);
}

const char *osd_tool_name()
{
    return "shelvar";
}

int main(int argc, char **argv)
{
    struct sigaction old;
    if (sigaction(SIGINT, nullptr, &old) == 0 && old.sa_handler != SIG_IGN)
        signal(SIGINT, lib_onSignal);
    osd_end_by_signals(lib_removeTemp, 4);
    set_alert_location(nullptr, nullptr, nullptr, nullptr);
    shelvar_run(argc, argv);
}
