#include "pa/PARunner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "pa/PAException.h"

extern char **environ;

namespace pa {

int PARunner::stderrTimeoutMs = 30000;

namespace {

long long nowMs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

// Text-mode capture: CR LF pairs become LF; a zero byte ends the text.
void finish(std::vector<char> &buffer)
{
    size_t w = 0;
    for (size_t r = 0; r < buffer.size(); ++r) {
        if (buffer[r] == '\r' && r + 1 < buffer.size() && buffer[r + 1] == '\n')
            continue;
        buffer[w++] = buffer[r];
    }
    buffer.resize(w);
    if (buffer.empty() || buffer.back() != '\0')
        buffer.push_back('\0');
}

} // namespace

std::string bufferText(const std::vector<char> &buffer)
{
    std::string s(buffer.begin(), buffer.end());
    if (!s.empty() && s.back() == '\0')
        s.pop_back();
    return s;
}

PARunner::~PARunner()
{
    if (child_ > 0)
        StopChild();
    ClosePipes();
}

pid_t PARunner::Spawn(const std::vector<std::string> &words, int outFd, int errFd, const std::string &workDir)
{
    if (words.empty())
        PA_THROW_IN("SpawnChildProcess", "_spawnvp() failed, child process not started");
    std::vector<char *> argv;
    for (const std::string &w : words)
        argv.push_back(const_cast<char *>(w.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    if (outFd >= 0)
        posix_spawn_file_actions_adddup2(&fa, outFd, 1);
    if (errFd >= 0)
        posix_spawn_file_actions_adddup2(&fa, errFd, 2);
    if (!workDir.empty())
        posix_spawn_file_actions_addchdir_np(&fa, workDir.c_str());
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0)
        PA_THROW_IN("SpawnChildProcess", "_spawnvp() failed, child process not started");
    return pid;
}

int PARunner::Run(const std::vector<std::string> &words, std::vector<char> *out, std::vector<char> *err,
                  const std::string &workDir)
{
    if (child_ > 0)
        Wait();
    if (!out && !err) {
        child_ = Spawn(words, -1, -1, workDir);
        return Wait();
    }
    int writeEnds[3] = {-1, -1, -1};
    auto closeWriteEnds = [&] {
        for (int &fd : writeEnds)
            if (fd >= 0) {
                close(fd);
                fd = -1;
            }
    };
    for (int s : {1, 2}) {
        if ((s == 1 && !out) || (s == 2 && !err))
            continue;
        int p[2];
        if (pipe2(p, O_CLOEXEC) != 0) {
            closeWriteEnds();
            ClosePipes();
            PA_THROW_IN("open_pipe_for_read", "_pipe() failed");
        }
        pipes_[s] = p[0];
        writeEnds[s] = p[1];
    }
    try {
        child_ = Spawn(words, writeEnds[1], writeEnds[2], workDir);
    } catch (...) {
        closeWriteEnds();
        ClosePipes();
        throw;
    }
    closeWriteEnds();
    Read(out, err);
    if (ClosePipes()) {
        StopChild();
        PA_THROW_IN("Run", "_close() failed");
    }
    return Wait();
}

void PARunner::Read(std::vector<char> *out, std::vector<char> *err)
{
    std::vector<char> got[3];
    long long deadline = -1; // set once standard output has ended
    char block[4096];
    while (pipes_[1] >= 0 || pipes_[2] >= 0) {
        pollfd fds[2];
        int streams[2];
        int n = 0;
        for (int s : {1, 2})
            if (pipes_[s] >= 0) {
                fds[n] = {pipes_[s], POLLIN, 0};
                streams[n++] = s;
            }
        if (pipes_[1] < 0 && deadline < 0)
            deadline = nowMs() + stderrTimeoutMs;
        int timeout = -1;
        if (deadline >= 0) {
            const long long left = deadline - nowMs();
            if (left <= 0) {
                StopChild();
                PA_THROW_IN("Read", "Reading stderr of child process failed");
            }
            timeout = static_cast<int>(left);
        }
        const int ready = poll(fds, n, timeout);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            StopChild();
            PA_THROW_IN("Read", "read() failed");
        }
        for (int i = 0; i < n; ++i) {
            if (!fds[i].revents)
                continue;
            const int s = streams[i];
            const ssize_t len = read(pipes_[s], block, sizeof block);
            if (len < 0) {
                if (errno == EINTR || errno == EAGAIN)
                    continue;
                StopChild();
                PA_THROW_IN("Read", "read() failed");
            }
            if (len == 0) {
                close(pipes_[s]);
                pipes_[s] = -1;
                continue;
            }
            got[s].insert(got[s].end(), block, block + len);
        }
    }
    if (out) {
        finish(got[1]);
        *out = std::move(got[1]);
    }
    if (err) {
        finish(got[2]);
        *err = std::move(got[2]);
    }
}

void PARunner::StopChild()
{
    ClosePipes();
    if (child_ > 0) {
        kill(child_, SIGKILL);
        int st;
        while (waitpid(child_, &st, 0) < 0 && errno == EINTR) {
        }
    }
    child_ = -1;
}

bool PARunner::ClosePipes()
{
    bool failed = false;
    for (int &fd : pipes_)
        if (fd >= 0) {
            failed |= close(fd) != 0;
            fd = -1;
        }
    return failed;
}

int PARunner::Wait()
{
    if (child_ <= 0)
        return -1;
    int st = 0;
    pid_t r;
    while ((r = waitpid(child_, &st, 0)) < 0 && errno == EINTR) {
    }
    child_ = -1;
    if (r < 0)
        PA_THROW_IN("Wait", "_cwait() failed");
    if (WIFSIGNALED(st))
        return 128 + WTERMSIG(st);
    return WEXITSTATUS(st);
}

} // namespace pa
