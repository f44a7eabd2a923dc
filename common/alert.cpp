#include "alert.h"

#include <cstdio>
#include <cstdlib>

int alert(unsigned n, ...)
{
    if (n == 296) {
        fputs("(296) out of memory\n", stderr);
        cleanup(1);
    }
    fprintf(stderr, "(%u)\n", n);
    return 1;
}
