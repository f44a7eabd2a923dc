// bindle: the linker's command line; the link itself is in the library.
#include <string>
#include <vector>

#include "alert.h"
#include "link.h"
#include "osdep.h"
#include "qvdebug.h"
#include "stringcache.h"

[[noreturn]] void cleanup(int status)
{
    link_finish(status);
    osd_cleanup_temps();
    db_at_exit();
    fflush(stdout);
    exit(status);
}

const char *osd_tool_name()
{
    return "bindle";
}

int main(int argc, char **argv)
{
    osd_install_signals();
    osd_end_by_signals(nullptr, 15);
    // The TMF file interns a few names for every line of every input.
    strcache_set_size(65521);
    link_reset();
    std::vector<std::string> args(argv + 1, argv + argc);
    cleanup(link_main(args));
}
