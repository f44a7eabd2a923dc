// Runs an installed program as a user runs it: in a directory of its own,
// with standard input from a text and its output caught in files.
#pragma once
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char **environ;

struct Outcome {
    int status; // -1 when the program did not exit normally
    std::string out, err;
};

namespace program_run_detail {

inline std::string slurp(const std::string &path)
{
    std::string s;
    if (FILE *f = fopen(path.c_str(), "rb")) {
        char buf[4096];
        for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;)
            s.append(buf, n);
        fclose(f);
    }
    return s;
}

} // namespace program_run_detail

// The program runs in dir; its standard files are dir/.in, .out and .err.
// A file-size limit (bytes, 0 for none) makes writes beyond it fail in the
// child instead of killing it.
inline Outcome run_program(const std::string &program, std::vector<std::string> args, const std::string &dir,
                           const std::string &input = "", rlim_t fileLimit = 0)
{
    std::vector<char *> argv = {const_cast<char *>(program.c_str())};
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string in = dir + "/.in", out = dir + "/.out", err = dir + "/.err";
    if (FILE *f = fopen(in.c_str(), "wb")) {
        fwrite(input.data(), 1, input.size(), f);
        fclose(f);
    }
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    char *old = getcwd(nullptr, 0);
    Outcome r = {-1, "", ""};
    if (chdir(dir.c_str()) != 0) {
        free(old);
        posix_spawn_file_actions_destroy(&fa);
        return r;
    }
    rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    void (*oldHandler)(int) = SIG_DFL;
    if (fileLimit) {
        // Ignored signals stay ignored in the child.
        oldHandler = signal(SIGXFSZ, SIG_IGN);
        rlimit lim = saved;
        lim.rlim_cur = fileLimit;
        setrlimit(RLIMIT_FSIZE, &lim);
    }
    pid_t pid;
    const int rc = posix_spawn(&pid, program.c_str(), &fa, nullptr, argv.data(), environ);
    if (fileLimit) {
        setrlimit(RLIMIT_FSIZE, &saved);
        signal(SIGXFSZ, oldHandler);
    }
    if (chdir(old) != 0)
        abort();
    free(old);
    posix_spawn_file_actions_destroy(&fa);
    int st;
    if (rc == 0 && waitpid(pid, &st, 0) == pid && WIFEXITED(st))
        r.status = WEXITSTATUS(st);
    r.out = program_run_detail::slurp(out);
    r.err = program_run_detail::slurp(err);
    return r;
}
