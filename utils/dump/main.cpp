// dump: the object and metadata dumper's entry.
#include <cstdio>
#include <cstdlib>

#include "alert.h"
#include "dump.h"
#include "osdep.h"
#include "qvdebug.h"

// Hands the command line to dump_run; cleanup drops the output on a non-zero status, then removes
// temporaries and flushes stdout before it exits.
[[noreturn]] void cleanup(int status)
{
    if (status != 0)
        dump_abandonOutput();
    osd_cleanup_temps();
    db_at_exit();
    fflush(stdout);
    exit(status);
}

const char *osd_tool_name()
{
    return "dump";
}

int main(int argc, char **argv)
{
    osd_install_signals();
    set_alert_location(nullptr, nullptr, nullptr, nullptr);
    dump_run(argc, argv);
}
