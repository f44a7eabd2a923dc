/*
 * Runs a child program to its end, optionally capturing its standard output and error through
 * pipes, and cleans up when SIGINT or SIGTERM ends this program. Run makes the pipes, Spawn starts
 * the child, Read drains the pipes to end of file, and Wait reaps the child and turns its status
 * into an exit code. A failed read goes through StopChild, which kills and reaps before the
 * exception leaves. The signal handler has no object to work from, so running children and the
 * temporary directory are also kept in file-wide tables.
 */
#include "pa/PARunner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <dirent.h>

#include <cerrno>
#include <cstring>

#include "pa/PAException.h"

extern char **environ;

namespace pa {

// Milliseconds that standard error may stay open after standard output has ended; the default is
// 30 seconds.
int PARunner::stderrTimeoutMs = 30000;

namespace {

// The monotonic clock keeps deadlines right when the system time is changed.
long long nowMs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

// Text-mode capture: CR LF pairs become LF; a zero byte ends the text.
void finish(std::vector<char> &buffer)
{
    // Compacts in place: w never passes r. A CR without a following LF is kept, so "a\r\nb\rc"
    // becomes "a\nb\rc" plus the zero byte; an empty buffer becomes a single zero byte.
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

// The children started and not yet waited for, read by the signal handler.
constexpr int kMaxChildren = 16;
// Zero marks a free slot. The type lets the handler read a slot while normal code is writing it.
volatile sig_atomic_t runningChildren[kMaxChildren];
// Copied in whole before it is published, so the handler never sees half.
char tempDirs[2][4096];
// Index into tempDirs of the published path, or -1 when there is nothing to remove.
volatile sig_atomic_t tempDirSlot = -1;

// One search serves both uses: adding looks for a free slot (0) and stores the pid, removing looks
// for the pid and stores 0. If no slot matches, the table stays as it is.
void noteChild(pid_t pid, bool running)
{
    for (volatile sig_atomic_t &slot : runningChildren)
        if (slot == (running ? 0 : pid)) {
            slot = running ? pid : 0;
            return;
        }
}

// Removes a flat directory: unlinkat without flags does not delete subdirectories, and with one
// left inside, rmdir fails and the directory stays.
void removeTempDir()
{
    const int slot = tempDirSlot;
    if (slot < 0)
        return;
    const char *dir = tempDirs[slot];
    if (DIR *d = opendir(dir)) {
        const int fd = dirfd(d);
        while (dirent *e = readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                unlinkat(fd, e->d_name, 0);
        closedir(d);
    }
    rmdir(dir);
}

void onEndingSignal(int sig)
{
    // Children go first, so that none is still writing into the directory while it is emptied.
    endChildren();
    removeTempDir();
    // _exit skips exit handlers and static destructors, which must not run from a signal handler.
    // The status is the signal number itself, 2 for SIGINT or 15 for SIGTERM.
    _exit(sig);
}

} // namespace

void endChildren()
{
    bool any = false;
    for (volatile sig_atomic_t &slot : runningChildren)
        if (slot > 0) {
            kill(static_cast<pid_t>(slot), SIGTERM);
            any = true;
        }
    if (!any)
        return;
    // Rounds 0 to 99 poll every 20 ms, giving the children about 2 seconds to obey SIGTERM; round
    // 100 sends SIGKILL and waits without WNOHANG.
    const timespec tick = {0, 20 * 1000 * 1000};
    for (int round = 0; round <= 100; round++) {
        bool left = false;
        for (volatile sig_atomic_t &slot : runningChildren) {
            if (slot <= 0)
                continue;
            const pid_t pid = static_cast<pid_t>(slot);
            if (round == 100)
                kill(pid, SIGKILL);
            const pid_t r = waitpid(pid, nullptr, round == 100 ? 0 : WNOHANG);
            // ECHILD means the child has already been reaped elsewhere, so its slot can be freed
            // too.
            if (r == pid || (r < 0 && errno == ECHILD))
                slot = 0;
            else
                left = true;
        }
        if (!left)
            return;
        nanosleep(&tick, nullptr);
    }
}

void setSignalTempDir(const char *dir)
{
    // A null path, or one that would not fit with its terminator (4096 characters or more), turns
    // the cleanup off.
    if (!dir || std::strlen(dir) >= sizeof tempDirs[0]) {
        tempDirSlot = -1;
        return;
    }
    // Writes to the slot that is not published: from -1 or 1 it takes 0, from 0 it takes 1. The
    // index changes last.
    const int next = tempDirSlot == 0 ? 1 : 0;
    std::strcpy(tempDirs[next], dir);
    tempDirSlot = next;
}

void installEndingSignals()
{
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = onEndingSignal;
    sigemptyset(&sa.sa_mask);
    // Both signals are held back while the handler runs, so a second one cannot start the cleanup
    // again inside the first.
    sigaddset(&sa.sa_mask, SIGINT);
    sigaddset(&sa.sa_mask, SIGTERM);
    struct sigaction old;
    // An ignored SIGINT stays ignored, as for a job started in the background by a shell.
    if (sigaction(SIGINT, nullptr, &old) != 0 || old.sa_handler != SIG_IGN)
        sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

// Drops one closing zero byte, the one finish adds; zero bytes further inside are kept.
std::string bufferText(const std::vector<char> &buffer)
{
    std::string s(buffer.begin(), buffer.end());
    if (!s.empty() && s.back() == '\0')
        s.pop_back();
    return s;
}

// A child still running here is killed, not waited for.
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
    // The pointers refer to the strings in words, which outlive the spawn call; the list must end
    // with a null pointer.
    std::vector<char *> argv;
    for (const std::string &w : words)
        argv.push_back(const_cast<char *>(w.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // A negative descriptor leaves that stream shared with this program. dup2 gives the child a
    // copy without close-on-exec, while the pipe's own descriptors close at exec.
    if (outFd >= 0)
        posix_spawn_file_actions_adddup2(&fa, outFd, 1);
    if (errFd >= 0)
        posix_spawn_file_actions_adddup2(&fa, errFd, 2);
    if (!workDir.empty())
        posix_spawn_file_actions_addchdir_np(&fa, workDir.c_str());
    // The ending signals wait until the child is in the table; the child
    // starts with the mask this program had.
    sigset_t ending, before;
    sigemptyset(&ending);
    sigaddset(&ending, SIGINT);
    sigaddset(&ending, SIGTERM);
    sigprocmask(SIG_BLOCK, &ending, &before);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setsigmask(&attr, &before);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, argv[0], &fa, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&fa);
    if (rc == 0)
        noteChild(pid, true);
    // The mask is restored before the throw, so a failed start does not leave the signals blocked.
    sigprocmask(SIG_SETMASK, &before, nullptr);
    if (rc != 0)
        PA_THROW_IN("SpawnChildProcess", "_spawnvp() failed, child process not started");
    return pid;
}

int PARunner::Run(const std::vector<std::string> &words, std::vector<char> *out, std::vector<char> *err,
                  const std::string &workDir)
{
    // One object handles one child at a time, so an earlier one is reaped first and its exit code
    // dropped.
    if (child_ > 0)
        Wait();
    if (!out && !err) {
        child_ = Spawn(words, -1, -1, workDir);
        return Wait();
    }
    // Indexed by descriptor number, 1 for output and 2 for error, like pipes_; entry 0 is unused.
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
    // The write ends must be closed here before reading: while this program holds one, the pipe
    // never reports end of file and Read would not finish.
    closeWriteEnds();
    Read(out, err);
    if (ClosePipes()) {
        StopChild();
        PA_THROW_IN("Run", "_close() failed");
    }
    return Wait();
}

// Polls both pipes together, since a child blocked on one full pipe could never close the other.
// The results are handed over at the end, so after an exception out and err are unchanged.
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
        // With standard error alone captured, pipes_[1] is closed from the start and the time
        // limit begins at once.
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
            // Hang-up and error events also lead to read, which then reports end of file or the
            // error.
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

// Reaping after SIGKILL leaves no zombie, and clearing child_ keeps a later call from signalling a
// pid the system has reused.
void PARunner::StopChild()
{
    ClosePipes();
    if (child_ > 0) {
        kill(child_, SIGKILL);
        int st;
        while (waitpid(child_, &st, 0) < 0 && errno == EINTR) {
        }
        noteChild(child_, false);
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
    // The child is forgotten before any throw, so a failed wait leaves no stale pid for the
    // destructor to kill.
    noteChild(child_, false);
    child_ = -1;
    if (r < 0)
        PA_THROW_IN("Wait", "_cwait() failed");
    // Follows the shell convention: a child ended by SIGKILL (9) gives 137.
    if (WIFSIGNALED(st))
        return 128 + WTERMSIG(st);
    return WEXITSTATUS(st);
}

} // namespace pa
