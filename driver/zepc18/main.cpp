// zepc18, the legacy compiler driver for ZEP18 devices.
#include <cstdlib>

#include "alert.h"
#include "main.h"
#include "qvdebug.h"

void cleanup(int status)
{
    status = main_cleanup(status);
    db_at_exit();
    exit(status);
}

const char *osd_tool_name()
{
    return "driver";
}

int main(int argc, char **argv)
{
    main_run(argc, argv);
}
