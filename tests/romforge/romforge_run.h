// Runs the installed romforge in a scratch directory, as a user runs it.
#pragma once
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "scratch.h"

extern char **environ;

struct Outcome {
    int status;
    std::string out, err;
};

class RomforgeRun : public testing::Test {
protected:
    const std::string program = QV8_VERSION_DIR "/zep/bin/romforge";

    // Standard input comes from the text; a file-size limit (bytes, 0 for
    // none) makes writes beyond it fail in the child.
    Outcome run(std::vector<std::string> args, const std::string &input = "", rlim_t fileLimit = 0)
    {
        std::vector<char *> argv = {const_cast<char *>(program.c_str())};
        for (std::string &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        std::string in = s_ / ".in", out = s_ / ".out", err = s_ / ".err";
        write_file(in, input);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 0, in.c_str(), O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        char *old = getcwd(nullptr, 0);
        EXPECT_EQ(chdir(s_.path().c_str()), 0);
        rlimit saved;
        getrlimit(RLIMIT_FSIZE, &saved);
        void (*oldHandler)(int) = SIG_DFL;
        if (fileLimit) {
            // Ignored signals stay ignored in the child: the write fails
            // instead of killing it.
            oldHandler = signal(SIGXFSZ, SIG_IGN);
            rlimit lim = saved;
            lim.rlim_cur = fileLimit;
            setrlimit(RLIMIT_FSIZE, &lim);
        }
        pid_t pid;
        int rc = posix_spawn(&pid, program.c_str(), &fa, nullptr, argv.data(), environ);
        if (fileLimit) {
            setrlimit(RLIMIT_FSIZE, &saved);
            signal(SIGXFSZ, oldHandler);
        }
        EXPECT_EQ(chdir(old), 0);
        free(old);
        posix_spawn_file_actions_destroy(&fa);
        Outcome r = {-1, "", ""};
        int st;
        if (rc == 0 && waitpid(pid, &st, 0) == pid && WIFEXITED(st))
            r.status = WEXITSTATUS(st);
        r.out = read_file(out);
        r.err = read_file(err);
        return r;
    }

    std::string file(const std::string &name) { return read_file(s_ / name); }
    void put(const std::string &name, const std::string &text) { write_file(s_ / name, text); }

    // Names in the scratch directory other than the run's own files.
    std::vector<std::string> listing()
    {
        std::vector<std::string> names;
        if (DIR *d = opendir(s_.path().c_str())) {
            while (dirent *e = readdir(d))
                if (e->d_name[0] != '.')
                    names.push_back(e->d_name);
            closedir(d);
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    ScratchDir s_;
};

// One Intel HEX record with its checksum.
inline std::string hexrec(unsigned type, unsigned addr, const std::vector<unsigned> &bytes)
{
    char buf[16];
    unsigned sum = unsigned(bytes.size()) + (addr >> 8) + (addr & 0xFF) + type;
    snprintf(buf, sizeof buf, ":%02X%04X%02X", unsigned(bytes.size()), addr & 0xFFFF, type);
    std::string r = buf;
    for (unsigned b : bytes) {
        snprintf(buf, sizeof buf, "%02X", b & 0xFF);
        r += buf;
        sum += b;
    }
    snprintf(buf, sizeof buf, "%02X\n", (0x100 - (sum & 0xFF)) & 0xFF);
    return r + buf;
}

inline std::string datarec(unsigned addr, const std::vector<unsigned> &bytes)
{
    return hexrec(0, addr, bytes);
}

const std::string endrec = ":00000001FF\n";
