// cgzep18, the ZEP18 code generator.
#include <cstdio>
#include <cstdlib>

#include "alert.h"
#include "cg_main.h"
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
    return "cgzep18";
}

int main(int argc, char **argv)
{
    cleanup(cg_main(argc, argv));
}
