// The test program's own clean-up: what a program supplies to the library.
#include <cstdlib>

#include "alert.h"

void cleanup(int status)
{
    exit(status);
}
