// Hostile surroundings for the installed programs: inputs that are a
// directory, an empty file, a FIFO or a character device, and outputs that
// are a FIFO, a character device, a symbolic link or an input's own name.
// Each run has a time limit, so that a program that blocks on a FIFO or
// reads a device without end fails its test instead of hanging it.
#pragma once
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "program_run.h"

namespace surroundings {

struct limited_t {
    int status = -1;        // -1 when the program did not exit normally
    bool timed_out = false; // killed at the time limit
    std::string out, err;
};

// The program in dir with an empty standard input, killed after seconds;
// standard output goes to out_path when given (a device, say).
inline limited_t run_limited(const std::string &program, std::vector<std::string> args, const std::string &dir,
                             double seconds = 10, const std::string &out_path = "")
{
    std::vector<char *> argv = {const_cast<char *>(program.c_str())};
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string out = dir + "/.out", err = dir + "/.err";
    limited_t r;
    const pid_t pid = fork();
    if (pid < 0)
        return r;
    if (pid == 0) {
        // Only calls that are safe after fork in a threaded process.
        const int in = open("/dev/null", O_RDONLY);
        const int o = open(out_path.empty() ? out.c_str() : out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || o < 0 || e < 0 || chdir(dir.c_str()) != 0)
            _exit(127);
        dup2(in, 0);
        dup2(o, 1);
        dup2(e, 2);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int st = 0;
    for (;;) {
        const pid_t done = waitpid(pid, &st, WNOHANG);
        if (done == pid)
            break;
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &st, 0);
            r.timed_out = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (!r.timed_out && WIFEXITED(st))
        r.status = WEXITSTATUS(st);
    r.out = program_run_detail::slurp(out);
    r.err = program_run_detail::slurp(err);
    return r;
}

enum node_t { NODE_DIRECTORY, NODE_EMPTY, NODE_FIFO, NODE_NULL_DEVICE, NODE_FULL_DEVICE };

inline const char *node_name(node_t n)
{
    static const char *const names[] = {"directory", "empty file", "FIFO", "null device", "full device"};
    return names[n];
}

// Makes a node of kind n at path. Devices are private copies of the
// machine's null (1,3) and full (1,7) devices, which only root may make:
// false (with why in reason) when the node cannot be made.
inline bool make_node(const std::string &path, node_t n, std::string *reason)
{
    switch (n) {
    case NODE_DIRECTORY:
        return mkdir(path.c_str(), 0755) == 0;
    case NODE_EMPTY: {
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        return fd >= 0 && close(fd) == 0;
    }
    case NODE_FIFO:
        return mkfifo(path.c_str(), 0644) == 0;
    case NODE_NULL_DEVICE:
    case NODE_FULL_DEVICE:
        if (geteuid() != 0) {
            *reason = "only root can make a device node";
            return false;
        }
        if (mknod(path.c_str(), S_IFCHR | 0666, makedev(1, n == NODE_NULL_DEVICE ? 3 : 7)) != 0) {
            *reason = "mknod failed (a file system mounted nodev?)";
            return false;
        }
        return true;
    }
    return false;
}

// The kind of file at path, unchanged by a run when it is still the node
// that was made: S_IFIFO, S_IFCHR, S_IFREG, S_IFLNK, or 0 when missing.
inline unsigned node_kind(const std::string &path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? st.st_mode & S_IFMT : 0u;
}

// Keeps both ends of a FIFO open, so that a program writing into it
// neither blocks on the open nor meets a closed pipe; drain() takes what
// was written (well within the pipe's capacity for the outputs tested).
class fifo_sink_t {
public:
    explicit fifo_sink_t(const std::string &path) : fd_(open(path.c_str(), O_RDWR | O_NONBLOCK)) {}
    ~fifo_sink_t()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    bool ok() const { return fd_ >= 0; }
    std::string drain()
    {
        std::string s;
        char buf[4096];
        for (ssize_t n; (n = read(fd_, buf, sizeof buf)) > 0;)
            s.append(buf, static_cast<size_t>(n));
        return s;
    }

private:
    int fd_;
};

} // namespace surroundings
