// aszep18, the ZEP18 macro assembler.
#include <cstdio>
#include <cstdlib>

#include "alert.h"
#include "asdriver.h"
#include "qvdebug.h"

void cleanup(int status)
{
    if (fflush(stdout) != 0 && status == 0)
        status = 1;
    db_at_exit();
    exit(status);
}

const char *osd_tool_name()
{
    return "aszep18";
}

int main(int argc, char **argv)
{
    cleanup(as_main(argc, argv));
}
