// What every program supplies to the library, for the unit-test programs.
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
