// tessel: the debug-file reformatter.
#include <cstdio>
#include <cstdlib>

#include "alert.h"
#include "dwarf_out.h"
#include "osdep.h"
#include "qvdebug.h"
#include "machine.h"
#include "sdb.h"
#include "tess_driver.h"
#include "tess_model.h"

[[noreturn]] void cleanup(int status)
{
    tess_at_exit();
    // The models own their records through containers that end before the
    // program does; free them so that nothing is left unowned.
    dwarf_out_reset();
    tess_model_reset();
    sdb_reset();
    machine_reset();
    osd_cleanup_temps();
    fflush(stdout);
    exit(status);
}

const char *osd_tool_name()
{
    return "tessel";
}

int main(int argc, char **argv)
{
    osd_install_signals();
    db_set_tool("tessel");
    int status = tess_run(argc > 0 ? argc - 1 : 0, argv + (argc > 0 ? 1 : 0));
    cleanup(status);
}
