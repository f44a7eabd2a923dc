// qv8, the compatibility driver in front of the legacy drivers.
#include <cstdlib>

#include "alert.h"
#include "osdep.h"
#include "qv8.h"
#include "qvdebug.h"

[[noreturn]] void cleanup(int status)
{
    DB_ENTER("%d", status);
    db_at_exit();
    exit(status);
}

const char *osd_tool_name()
{
    return "qv8";
}

int main(int argc, char **argv)
{
    osd_install_signals();
    cleanup(qv8_main(argc, argv));
}
