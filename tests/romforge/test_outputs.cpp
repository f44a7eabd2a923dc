// Outputs that are not regular files, links as outputs, and write errors,
// in both engines.
#include <cstring>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include "romforge_run.h"

namespace {

class RomforgeOutputs : public RomforgeRun {
protected:
    bool make_devices()
    {
        return mknod((s_.path() + "/null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0 &&
               mknod((s_.path() + "/full").c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0;
    }
    bool is_device(const std::string &name)
    {
        struct stat st;
        return lstat((s_.path() + "/" + name).c_str(), &st) == 0 && S_ISCHR(st.st_mode);
    }
};

const std::string image = ":0400000001020304F2\n:00000001FF\n";

TEST_F(RomforgeOutputs, DevicesAreWrittenInPlace)
{
    if (!make_devices())
        GTEST_SKIP() << "devices cannot be made here";
    put("a.hex", image);
    struct {
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {{"a.hex", "-Onull"}, 0},
        {{"--legacy", "a.hex", "-Onull"}, 0},
        {{"a.hex", "-Ofull"}, 1},
        {{"--legacy", "a.hex", "-Ofull"}, 1},
        {{"a.hex", "-LOGFILE=full", "-Oo.hex"}, 1},
        {{"--legacy", "a.hex", "-LOGFILE=full", "-Oo.hex"}, 1},
    };
    for (const auto &c : cases) {
        Outcome r = run(c.args);
        EXPECT_EQ(r.status, c.status) << c.args.back() << ": " << r.err;
        if (c.status) {
            EXPECT_NE(r.err.find("(413) write error on \"full\""), std::string::npos) << r.err;
        }
        EXPECT_TRUE(is_device("null") && is_device("full"));
    }
}

TEST_F(RomforgeOutputs, FullStandardOutputFails)
{
    put("a.hex", image);
    // Standard output is a file of the scratch directory: the limit cuts it
    // (and the message too, which the device case above reads).
    for (std::vector<std::string> args : {std::vector<std::string>{"a.hex"}, {"a.hex", "-SIZE"}, {"-HELP"},
                                          {"--legacy", "a.hex"}, {"--legacy", "a.hex", "-SIZE"}, {"--legacy", "-HELP"}}) {
        Outcome r = run(args, "", 1);
        EXPECT_EQ(r.status, 1) << args.back() << ": " << r.err;
    }
}

TEST_F(RomforgeOutputs, ALinkKeepsPointingAtTheReplacedFile)
{
    put("a.hex", image);
    for (const char *engine : {"", "--legacy"}) {
        put("real.hex", "old\n");
        unlink((s_.path() + "/link.hex").c_str());
        ASSERT_EQ(symlink("real.hex", (s_.path() + "/link.hex").c_str()), 0);
        std::vector<std::string> args = {"a.hex", "-Olink.hex"};
        if (*engine)
            args.insert(args.begin(), engine);
        Outcome r = run(args);
        EXPECT_EQ(r.status, 0) << engine << r.err;
        struct stat st;
        ASSERT_EQ(lstat((s_.path() + "/link.hex").c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << engine;
        EXPECT_EQ(file("real.hex").substr(0, 3), ":04") << engine;
    }
}

} // namespace

namespace {

// Exhausted memory ends the run with the catalogue's text and status 1,
// not an aborted program; an image that cannot fit is refused before it is
// built; a fill costs about two bytes a byte. The sanitizers reserve more
// address space than the limits allow and double the memory, so these run
// in the plain build only.
class RomforgeMemory : public testing::Test {
protected:
    void SetUp() override
    {
#if defined(__SANITIZE_ADDRESS__) || defined(QV8_SANITIZED)
        GTEST_SKIP() << "address-space limits and the sanitizers do not mix";
#endif
        write_file(s_ / "a.hex", image);
    }
    // Exit status of romforge under an address-space limit (KB, 0: none);
    // maxrss gets its peak memory.
    int run(const std::string &args, unsigned long limitKB, long *maxrssKB = nullptr)
    {
        std::string cmd = "cd '" + s_.path() + "' && " +
                          (limitKB ? "ulimit -v " + std::to_string(limitKB) + " && " : std::string()) +
                          "exec '" QV8_VERSION_DIR "/zep/bin/romforge' " + args + " 2>err.txt";
        pid_t pid = fork();
        if (pid == 0) {
            execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char *>(nullptr));
            _exit(127);
        }
        int st;
        rusage ru;
        if (pid < 0 || wait4(pid, &st, 0, &ru) != pid)
            return -1;
        if (maxrssKB)
            *maxrssKB = ru.ru_maxrss;
        return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }
    std::string err() { return read_file(s_ / "err.txt"); }
    ScratchDir s_;
};

TEST_F(RomforgeMemory, ExhaustionIsMessage296)
{
    // Small enough to pass the estimate, too big for the limit with the
    // program itself.
    EXPECT_EQ(run("a.hex -FILL=w1:0xAA@0:0x3FFFFFF -Oo.hex", 150000), 1);
    EXPECT_EQ(err(), "(296) out of memory\n");
}

TEST_F(RomforgeMemory, AnImageThatCannotFitIsRefusedAtOnce)
{
    for (const char *args : {"a.hex -FILL=w1:0xAA@0:0xFFFFFFFF -Oo.hex", "-SERIAL=12@0r4294967295 -Oo.hex",
                             "--legacy a.hex -FILL=w1:0xAA@0:0xFFFFFFFF -Oo.hex",
                             "--legacy -SERIAL=12@0r4294967295 -Oo.hex"}) {
        EXPECT_EQ(run(args, 1000000), 1) << args;
        EXPECT_NE(err().find("the image would need"), std::string::npos) << args << ": " << err();
    }
}

TEST_F(RomforgeMemory, A64MiBFillStaysUnder200MB)
{
    long peak = 0;
    EXPECT_EQ(run("a.hex -FILL=w1:0xAA@0:0x3FFFFFF -SIZE", 0, &peak), 0) << err();
    EXPECT_GT(peak, 0);
    EXPECT_LT(peak, 200 * 1024) << "KB";
}

} // namespace

namespace {

// Repetition counts that are signed, or whose stores pass the top of the
// address space, are refused before anything is stored.
TEST(RomforgeSerial, RepetitionsOutsideTheAddressSpaceAreRefused)
{
    ScratchDir s;
    struct {
        const char *arg;
        int status;
        const char *legacyMessage; // the older engine's refusal
    } cases[] = {
        {"-SERIAL=1234@1r-1", 1, "(941)"},
        {"-SERIAL=1234@1r+1", 1, "(941)"},
        {"-SERIAL=12@2r4294967295", 1, "(2161)"},
        {"-SERIAL=1234@FFFFFFFFr1", 1, "(2161)"},
        {"-SERIAL=1234@FFFFFFFEr1", 0, ""},
        {"-SERIAL=12@10-1r18", 1, "(2161)"},
        {"-SERIAL=12@10-1r17", 0, ""},
        {"-SERIAL=12@FFFFFFF0r17", 1, "(2161)"},
        {"-SERIAL=12@FFFFFFF0r16", 0, ""},
        // Two bytes a store: the last one would take 0xFFFFFFFF and 0x100000000.
        {"-SERIAL=1234@1r2147483648", 1, "(2161)"},
        {"-SERIAL=1234@4+2r2147483647", 1, "(2161)"},
    };
    for (const char *engine : {"", "--legacy"})
        for (const auto &c : cases) {
            std::vector<std::string> args = {c.arg, "-Oo.hex"};
            if (*engine)
                args.insert(args.begin(), engine);
            Outcome r = run_program(QV8_VERSION_DIR "/zep/bin/romforge", args, s.path());
            EXPECT_EQ(r.status, c.status) << engine << " " << c.arg << ": " << r.err;
            // Refused by the address check, whatever memory the machine has.
            EXPECT_EQ(r.err.find("the image would need"), std::string::npos) << c.arg << ": " << r.err;
            if (*engine && c.status) {
                EXPECT_EQ(r.err.substr(0, strlen(c.legacyMessage)), c.legacyMessage) << c.arg << ": " << r.err;
            }
        }
}

} // namespace
