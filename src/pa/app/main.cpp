// qel-pa: outlines repeated QEL instruction sequences, standalone or around
// a run of the QEL linker.
#include "pa/Application.h"

int main(int argc, char **argv)
{
    return pa::run(argc, argv);
}
