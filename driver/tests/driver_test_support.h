#pragma once
#include <sys/wait.h>

// A child process that ended by exit with a failing status (not by a signal).
inline bool failed_exit(int status)
{
    return WIFEXITED(status) && WEXITSTATUS(status) != 0;
}
