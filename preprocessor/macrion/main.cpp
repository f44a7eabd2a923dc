// macrion, the C preprocessor.
#include <cstdlib>

#include "alert.h"
#include "ppmain.h"
#include "qvdebug.h"

// The status passed to exit is the one macrion_cleanup returns, and db_at_exit runs before the
// process ends.
void cleanup(int status)
{
    status = macrion_cleanup(status);
    db_at_exit();
    exit(status);
}

const char *osd_tool_name()
{
    return "preprocessor";
}

int main(int argc, char **argv)
{
    cleanup(macrion_main(argc, argv));
}
