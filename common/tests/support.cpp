// The test programs' own clean-up: what a program supplies to the library.
#include <cstdlib>

#include "alert.h"

void cleanup(int status)
{
    exit(status);
}

const char *osd_tool_name()
{
    return "tester";
}
