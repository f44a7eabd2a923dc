// Fuzz target for the inputs of a run as files: a p1 file with its version
// line (input starting "Version") or a p1 library whose every module is
// read. Any bytes give numbered messages or a fatal stop, never a crash.
#include <fcntl.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cg_fuzz_support.h"
#include "cmode.h"

namespace {

using cgfuzz::running;
using cgfuzz::stopped;

const std::string &scratch()
{
    static const std::string dir = [] {
        // Every input is a file: memory-backed where there is such a place.
        const char *base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : getenv("TMPDIR");
        std::string t = std::string(base && *base ? base : "/tmp") + "/p1input-XXXXXX";
        if (!mkdtemp(t.data()))
            return std::string(".");
        static std::string made = t;
        atexit([] {
            for (const char *f : {"/in.p1", "/in.lpp"})
                unlink((made + f).c_str());
            rmdir(made.c_str());
        });
        return t;
    }();
    return dir;
}

bool everything(const char *)
{
    return true;
}

// A fatal stop leaves the reader's files open: they go after each input.
constexpr int FD_LIMIT = 256;

void openFds(bool open[FD_LIMIT])
{
    for (int fd = 0; fd < FD_LIMIT; fd++)
        open[fd] = fcntl(fd, F_GETFD) != -1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const bool p1 = size >= 7 && memcmp(data, "Version", 7) == 0;
    const std::string path = scratch() + (p1 ? "/in.p1" : "/in.lpp");
    FILE *f = fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    fwrite(data, 1, size, f);
    fclose(f);
    cgfuzz::quietMessages(1000000);
    cgfuzz::startCodegen();
    cmode_reset();
    bool before[FD_LIMIT];
    openFds(before);
    vec_t *inputs = vec_new();
    vec_add(inputs, const_cast<char *>(path.c_str()));
    if (setjmp(stopped) == 0) {
        running = true;
        if (p1) {
            lexReadInputs(inputs);
        } else {
            lex_state.libsource = lex_state.readinglib = true;
            libScan(inputs, everything, lexReadModule);
            lexMergeStrings();
        }
    }
    running = false;
    vec_free(inputs);
    bool after[FD_LIMIT];
    openFds(after);
    for (int fd = 0; fd < FD_LIMIT; fd++)
        if (after[fd] && !before[fd])
            close(fd);
    return 0;
}
