// What every program supplies to the library, for the unit-test programs.
#include <cstdlib>

#include "alert.h"

// A message that ends the program ends the test program too; it must never
// pass for a clean run, so even a status of 0 leaves with a failure.
void cleanup(int status)
{
    exit(status != 0 ? status : 1);
}

const char *osd_tool_name()
{
    return "tester";
}
