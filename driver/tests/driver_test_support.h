#pragma once
#include <sys/wait.h>
#include <string>

// A child process that ended by exit with a failing status (not by a signal).
inline bool failed_exit(int status)
{
    return WIFEXITED(status) && WEXITSTATUS(status) != 0;
}

// The device list of the source tree, as the installation carries it.
inline const std::string installed_devices = [] {
    std::string f = __FILE__;
    return f.substr(0, f.rfind("/driver/")) + "/common/dat/zepc-18.ini";
}();
