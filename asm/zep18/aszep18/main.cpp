// aszep18, the ZEP18 macro assembler.
#include "alert.h"
#include "asdriver.h"

void cleanup(int status)
{
    alert_exit_checked(status);
}

const char *osd_tool_name()
{
    return "aszep18";
}

int main(int argc, char **argv)
{
    cleanup(as_main(argc, argv));
}
