// cgzep18, the ZEP18 code generator.
#include "alert.h"
#include "cg_main.h"

void cleanup(int status)
{
    cg_endOutputs();
    alert_exit_checked(status);
}

const char *osd_tool_name()
{
    return "cgzep18";
}

int main(int argc, char **argv)
{
    // The result of cg_main becomes the status that cleanup hands to alert_exit_checked.
    cleanup(cg_main(argc, argv));
}
