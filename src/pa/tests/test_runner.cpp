// The child-process runner: words as they are, both streams in full, and
// failures that leave the caller's own streams working.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "TestSupport.h"
#include "pa/PARunner.h"

using namespace pa;

TEST(Runner, CapturesWhatChildrenWrite)
{
    // Writes 1 MiB, more than a Linux pipe holds by default. In the last case the child fills both
    // streams, so a runner that read one to its end before the other would deadlock.
    const std::string mib = "head -c 1048576 /dev/zero | tr '\\0' x";
    struct Case {
        std::vector<std::string> words;
        std::string out, err;
        int status;
    } cases[] = {
        {{"true"}, "", "", 0},
        {{"printf", "%s|", "a b", "\"q\""}, "a b|\"q\"|", "", 0},
        {{"sh", "-c", "printf 'x\\r\\ny\\r'; printf e >&2; exit 3"}, "x\ny\r", "e", 3},
        {{"sh", "-c", "kill -9 $$"}, "", "", 128 + 9},
        {{"sh", "-c", mib + "; " + mib + " >&2"}, std::string(1 << 20, 'x'), std::string(1 << 20, 'x'), 0},
    };
    // The cases also fix that "\r\n" becomes "\n" while a lone "\r" stays, and that death by
    // signal 9 is reported as 128 + 9 = 137.
    for (const Case &c : cases) {
        PARunner r;
        // Old content must be replaced, not appended to.
        std::vector<char> out = {'o', 'l', 'd'}, err;
        EXPECT_EQ(r.Run(c.words, &out, &err), c.status) << c.words.back();
        // Buffers end in a NUL even when the child wrote nothing, so back() is valid here.
        EXPECT_EQ(out.back(), '\0');
        EXPECT_EQ(err.back(), '\0');
        EXPECT_EQ(bufferText(out), c.out) << c.words.back();
        EXPECT_EQ(bufferText(err), c.err) << c.words.back();
    }
    PARunner r;
    EXPECT_EQ(r.Run({"sh", "-c", "exit 4"}), 4);
    std::vector<char> out;
    EXPECT_EQ(r.Run({"pwd"}, &out, nullptr, "/"), 0);
    EXPECT_EQ(bufferText(out), "/\n");
}

TEST(Runner, MissingProgramRaisesAndStreamsStillWork)
{
    PARunner r;
    std::vector<char> out, err;
    EXPECT_PA_THROW(r.Run({"qelpa-no-such-program"}, &out, &err), PAException,
                    "_spawnvp() failed, child process not started", "SpawnChildProcess");
    EXPECT_PA_THROW(r.Run({"qelpa-no-such-program"}), PAException, "_spawnvp() failed, child process not started",
                    "SpawnChildProcess");
    EXPECT_GT(fprintf(stdout, "still here\n"), 0);
    EXPECT_EQ(fflush(stdout), 0);
    EXPECT_EQ(r.Run({"true"}, &out, &err), 0);
}

TEST(Runner, StderrLeftOpenIsCutOff)
{
    // The limit is static and shared by all runners, so it is put back at the end.
    const int saved = PARunner::stderrTimeoutMs;
    PARunner::stderrTimeoutMs = 300;
    PARunner r;
    std::vector<char> out, err;
    // The child closes its stdout at once but holds stderr open for 20 seconds, so only the 300 ms
    // limit can end the read.
    EXPECT_PA_THROW(r.Run({"sh", "-c", "exec >&-; sleep 20"}, &out, &err), PAException,
                    "Reading stderr of child process failed", "Read");
    PARunner::stderrTimeoutMs = saved;
}
