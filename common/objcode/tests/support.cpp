// The test program's own clean-up, as every program supplies it.
#include <cstdlib>

#include "alert.h"

void cleanup(int status)
{
    exit(status);
}
