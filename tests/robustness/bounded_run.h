// An installed program run with a wall-clock bound: a run whose work grows
// with a number the user typed is stopped by the alarm instead of holding
// the suite, and counts as not having exited (status -1).
#pragma once
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "program_run.h"

inline Outcome run_bounded(const std::string &program, std::vector<std::string> args, const std::string &dir,
                           unsigned seconds, rlim_t fileLimit = 64u << 20)
{
    std::vector<char *> argv = {const_cast<char *>(program.c_str())};
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string out = dir + "/.out", err = dir + "/.err";
    Outcome r = {-1, "", ""};
    const pid_t pid = fork();
    if (pid < 0)
        return r;
    if (pid == 0) {
        // A run that would write without end fails its writes instead.
        signal(SIGXFSZ, SIG_IGN);
        rlimit lim;
        getrlimit(RLIMIT_FSIZE, &lim);
        lim.rlim_cur = fileLimit;
        setrlimit(RLIMIT_FSIZE, &lim);
        const int in = open("/dev/null", O_RDONLY);
        const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || o < 0 || e < 0 || chdir(dir.c_str()) != 0)
            _exit(127);
        dup2(in, 0);
        dup2(o, 1);
        dup2(e, 2);
        alarm(seconds); // kept across exec
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    int st = 0;
    while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(st))
        r.status = WEXITSTATUS(st);
    r.out = program_run_detail::slurp(out);
    r.err = program_run_detail::slurp(err);
    return r;
}
