// Runs another program and, on request, captures its standard output and
// standard error completely. The program's own streams are never touched:
// the pipes and the working directory are set up in the child only.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

namespace pa {

class PARunner {
public:
    PARunner() = default;
    ~PARunner();
    PARunner(const PARunner &) = delete;
    PARunner &operator=(const PARunner &) = delete;

    // Word 0 is looked up along PATH; the words reach the child as they
    // are. A given buffer receives everything the child wrote to that
    // stream (CR LF as LF) followed by one zero byte. Returns the exit
    // status, 128 + the signal for a child killed by one.
    int Run(const std::vector<std::string> &words, std::vector<char> *out = nullptr, std::vector<char> *err = nullptr,
            const std::string &workDir = "");

    // How long standard error may stay open after standard output ended.
    static int stderrTimeoutMs;

private:
    pid_t Spawn(const std::vector<std::string> &words, int outFd, int errFd, const std::string &workDir);
    void Read(std::vector<char> *out, std::vector<char> *err);
    void StopChild();
    bool ClosePipes();
    int Wait();

    pid_t child_ = -1;
    int pipes_[3] = {-1, -1, -1};
};

// SIGTERM, and SIGINT unless it was ignored at the start (a script's
// background job), end the running children, remove the temporary
// directory set below and end the program with the signal's number.
void installEndingSignals();
// Ends the children started and not yet waited for: SIGTERM, then SIGKILL
// for those still running two seconds later. Safe in a signal handler.
void endChildren();
// The directory of work files a signal removes (flat, files only); null
// for none. The text must live until it is reset.
void setSignalTempDir(const char *dir);

// The captured text as a string, without the terminating zero byte.
std::string bufferText(const std::vector<char> &buffer);

} // namespace pa
