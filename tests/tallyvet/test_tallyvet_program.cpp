// The installed tallyvet, run as a user runs it, over small scratch trees.
#include <gtest/gtest.h>

#include <cctype>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "program_run.h"
#include "run_scope.h"
#include "scratch.h"

namespace {

const std::string program = QV8_VERSION_DIR "/bin/tallyvet";

class Tallyvet : public testing::Test {
protected:
    void SetUp() override
    {
        inst_ = s_ / "inst";
        mkdir(inst_.c_str(), 0755);
        // The processor count is fixed by each test that depends on it.
        env_.set("bamboo_capability_Cores", "1");
    }

    // Runs the installed program in the scratch directory.
    Outcome run(std::vector<std::string> args) { return run_program(program, std::move(args), s_.path()); }

    // n files below the installation, spread over a few directories.
    void make_tree(const std::string &inst, int n)
    {
        for (int d = 0; d < 4; d++)
            mkdir((inst + "/d" + std::to_string(d)).c_str(), 0755);
        for (int i = 0; i < n; i++)
            write_file(inst + "/d" + std::to_string(i % 4) + "/f" + std::to_string(i), "contents " + std::to_string(i));
    }

    Outcome generate(const std::string &inst) { return run({"-g", "--instdir=" + inst}); }
    Outcome verify(const std::string &inst, std::vector<std::string> more = {})
    {
        more.insert(more.begin(), {"-c", "--instdir=" + inst});
        return run(more);
    }

    ScratchDir s_;
    EnvGuard env_;
    std::string inst_;
};

TEST_F(Tallyvet, WrittenManifestIsAccepted)
{
    make_tree(inst_, 12);
    Outcome g = generate(inst_);
    EXPECT_EQ(g.status, 0) << g.err;
    EXPECT_EQ(g.out, "Generating manifest \"" + inst_ + "/manifest\" for installation \"" + inst_ +
                         "\"\nManifest file successfully created\n");
    std::string manifest = read_file(inst_ + "/manifest");
    // 64 lower-case digits, " *", then the path from "./" with '/'.
    int lines = 0;
    for (size_t at = 0, end; (end = manifest.find('\n', at)) != std::string::npos; at = end + 1, lines++) {
        std::string l = manifest.substr(at, end - at);
        EXPECT_EQ(l.find_first_not_of("0123456789abcdef"), 64u) << l;
        EXPECT_EQ(l.compare(64, 5, " *./d"), 0) << l;
        EXPECT_EQ(l.find('\\'), std::string::npos) << l;
    }
    EXPECT_EQ(lines, 12);

    Outcome c = verify(inst_);
    EXPECT_EQ(c.status, 0) << c.err;
    EXPECT_EQ(c.out, "Checking manifest \"" + inst_ + "/manifest\" for installation \"" + inst_ +
                         "\"\nVerification passed\n");
    EXPECT_EQ(c.err, "");

    // Written again over the old one inside the tree: still its own match.
    EXPECT_EQ(generate(inst_).status, 0);
    EXPECT_EQ(read_file(inst_ + "/manifest"), manifest);
    EXPECT_EQ(verify(inst_).status, 0);

    // -v alone changes nothing visible; a command file gives the arguments.
    EXPECT_EQ(verify(inst_, {"-v"}).out, c.out);
    write_file(s_ / "args", "-c --instdir=\"" + inst_ + "\"\n");
    EXPECT_EQ(run({"@args"}).out, c.out);
}

TEST_F(Tallyvet, ChangedMissingAndExtraFiles)
{
    make_tree(inst_, 400);
    ASSERT_EQ(generate(inst_).status, 0);
    for (const char *cores : {"1", "4"}) {
        env_.set("bamboo_capability_Cores", cores);
        write_file(inst_ + "/extra", "not named by the manifest");
        EXPECT_EQ(verify(inst_).status, 0) << cores;
        write_file(inst_ + "/d1/f301", "changed");
        Outcome c = verify(inst_);
        EXPECT_EQ(c.status, 1) << cores;
        EXPECT_NE(c.out.find("\nVerification failed\n"), std::string::npos) << c.out;
        write_file(inst_ + "/d1/f301", "contents 301");
        EXPECT_EQ(verify(inst_).status, 0) << cores;
        rename((inst_ + "/d2/f2").c_str(), (inst_ + "/moved").c_str());
        EXPECT_EQ(verify(inst_).status, 1) << cores;
        rename((inst_ + "/moved").c_str(), (inst_ + "/d2/f2").c_str());
    }
}

TEST_F(Tallyvet, UpperCaseDigestFails)
{
    make_tree(inst_, 3);
    std::string m = s_ / "m";
    ASSERT_EQ(run({"-g", "--instdir=" + inst_, "--manifest=" + m}).status, 0);
    EXPECT_EQ(run({"-c", "--instdir=" + inst_, "--manifest=m"}).status, 0);
    std::string text = read_file(m);
    for (size_t i = 0; i < 64; i++)
        text[i] = char(toupper(text[i]));
    write_file(m, text);
    Outcome c = run({"-c", "--instdir=" + inst_, "--manifest=m"});
    EXPECT_EQ(c.status, 1);
    EXPECT_NE(c.out.find("Verification failed\n"), std::string::npos);
}

// 8 processors and 2,000 lines: 19 children with their ranges, seen in the
// trace of the parent and the trace files the children write.
TEST_F(Tallyvet, ChildrenForTwoThousandLines)
{
    make_tree(inst_, 2000);
    ASSERT_EQ(generate(inst_).status, 0);
    env_.set("bamboo_capability_Cores", "8");
    std::string traces = s_ / "traces";
    mkdir(traces.c_str(), 0755);
    Outcome c = verify(inst_, {"--qvdebug=on,out:" + traces + "/parent.out"});
    EXPECT_EQ(c.status, 0) << c.err;
    EXPECT_EQ(c.out, "Checking manifest \"" + inst_ + "/manifest\" for installation \"" + inst_ +
                         "\"\nVerification passed\n");
    std::string trace = read_file(traces + "/parent.out");
    int waits = 0, passed = 0;
    for (size_t p = 0; (p = trace.find("Waiting for process ", p)) != std::string::npos; p++)
        waits++;
    for (size_t p = 0; (p = trace.find("successfully verify its hashes", p)) != std::string::npos; p++)
        passed++;
    EXPECT_EQ(waits, 19) << trace;
    EXPECT_EQ(passed, 19);
    EXPECT_NE(trace.find("Each core will do 105 hashes"), std::string::npos);
    for (const char *name : {"tallyvet_0-105.out", "tallyvet_106-210.out", "tallyvet_1891-2000.out"})
        EXPECT_NE(read_file(traces + "/" + name).find("All hashes in the range verified correctly"),
                  std::string::npos)
            << name;

    // A change in the eighth range fails that child alone.
    std::string manifest = read_file(inst_ + "/manifest");
    size_t at = 0;
    for (int k = 0; k < 800; k++)
        at = manifest.find('\n', at) + 1;
    std::string path = inst_ + "/" + manifest.substr(at + 68, manifest.find('\n', at) - at - 68);
    write_file(path, "changed");
    c = verify(inst_, {"--qvdebug=on,out:" + traces + "/parent.out"});
    EXPECT_EQ(c.status, 1);
    trace = read_file(traces + "/parent.out");
    EXPECT_NE(trace.find("Process 7 did not successfully verify its hashes"), std::string::npos) << path;
    EXPECT_NE(trace.find("Process 8 successfully verify its hashes"), std::string::npos);
}

// The children get the paths as they are: blanks, quotes and all.
TEST_F(Tallyvet, PathsWithBlanksAndQuotesReachTheChildren)
{
    std::string inst = s_ / "my \"inst\" dir";
    mkdir(inst.c_str(), 0755);
    make_tree(inst, 450);
    ASSERT_EQ(generate(inst).status, 0);
    env_.set("bamboo_capability_Cores", "2");
    Outcome c = verify(inst, {"--manifest=" + inst + "/manifest"});
    EXPECT_EQ(c.status, 0) << c.err;
    EXPECT_EQ(verify(inst, {"--tasks=3"}).status, 0);
}

TEST_F(Tallyvet, ExitStatusesOfTheDecisions)
{
    struct {
        std::vector<std::string> args;
        int status;
        std::string err;
    } cases[] = {
        {{"-c"}, 1, "Missing installation directory. Please specify the tool path with the option: --instdir=path\n"},
        {{"-c", "--instdir=inst", "--check=1,2"}, 1, "Invalid syntax for option: --check\n"},
        {{"-h", "-c"}, 0, ""},
        {{"-c", "--instdir=missing"}, 1, ""},
        {{"-c", "--instdir=inst"}, 1, ""}, // no manifest
        {{"-g", "--instdir=missing"}, 1, "There was a problem generating the manifest file\n"},
    };
    for (const auto &c : cases) {
        Outcome r = run(c.args);
        EXPECT_EQ(r.status, c.status) << c.args[0] << " " << (c.args.size() > 1 ? c.args[1] : "");
        EXPECT_EQ(r.err, c.err);
    }
    // An empty manifest has no data to verify.
    write_file(inst_ + "/manifest", "");
    EXPECT_EQ(verify(inst_).status, 1);
}

} // namespace

namespace {

// A manifest cut short (here by a file-size limit) never replaces the good
// one; a link as the manifest is kept.
TEST_F(Tallyvet, CutManifestLeavesTheOldOne)
{
    make_tree(inst_, 4);
    const std::string manifest = s_ / "m.txt";
    ASSERT_EQ(run({"-g", "--instdir=" + inst_, "--manifest=" + manifest}).status, 0);
    const std::string good = read_file(manifest);
    make_tree(inst_, 400);
    Outcome g = run_program(program, {"-g", "--instdir=" + inst_, "--manifest=" + manifest}, s_.path(), "",
                            good.size() + 100);
    EXPECT_NE(g.status, 0);
    EXPECT_EQ(read_file(manifest), good);

    ASSERT_EQ(symlink("m.txt", (s_ / "link.txt").c_str()), 0);
    ASSERT_EQ(run({"-g", "--instdir=" + inst_, "--manifest=" + (s_ / "link.txt")}).status, 0);
    struct stat st;
    ASSERT_EQ(lstat((s_ / "link.txt").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_GT(read_file(manifest).size(), good.size());
}

} // namespace

namespace {

// With no process to be had, the run fails as a run (status 2, a message
// saying why), not as an installation that did not verify.
TEST_F(Tallyvet, CheckProcessesThatCannotStart)
{
    make_tree(inst_, 40);
    ASSERT_EQ(generate(inst_).status, 0);
    // The tree is read by whoever runs the check.
    chmod(s_.path().c_str(), 0755);
    // The other user runs a copy beside the tree: the checkout may lie below
    // a directory that only its owner can enter. Above the scratch
    // directory, every directory must let others through.
    for (std::string dir = s_.path(); (dir = dir.substr(0, dir.find_last_of('/'))).size() > 0;) {
        struct stat st;
        if (stat(dir.c_str(), &st) != 0 || !(st.st_mode & S_IXOTH))
            GTEST_SKIP() << "other users cannot enter " << dir << ", above the scratch directory";
    }
    const std::string copy = s_ / "tallyvet";
    write_file(copy, read_file(program));
    ASSERT_EQ(chmod(copy.c_str(), 0755), 0);
    const std::string err = s_ / "err.txt";
    pid_t pid = fork();
    if (pid == 0) {
        int fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        dup2(fd, 2);
        dup2(fd, 1);
        // A process limit binds root only through another user.
        if (getuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(99);
        // A leak check at exit needs a thread, which the limit forbids.
        const char *asan = getenv("ASAN_OPTIONS");
        setenv("ASAN_OPTIONS", (std::string(asan ? asan : "") + ":detect_leaks=0").c_str(), 1);
        rlimit none = {0, 0};
        setrlimit(RLIMIT_NPROC, &none);
        // The test's own directory lies in the checkout; the program comes
        // back to the directory it started in.
        if (chdir(s_.path().c_str()) != 0)
            _exit(97);
        execl(copy.c_str(), copy.c_str(), "-c", "-v", ("--instdir=" + inst_).c_str(), "--tasks=4",
              static_cast<char *>(nullptr));
        _exit(98);
    }
    int st = 0;
    ASSERT_EQ(waitpid(pid, &st, 0), pid);
    ASSERT_TRUE(WIFEXITED(st));
    if (WEXITSTATUS(st) == 99)
        GTEST_SKIP() << "no other user to run as";
    ASSERT_NE(WEXITSTATUS(st), 98) << "the other user could not start " << copy;
    ASSERT_NE(WEXITSTATUS(st), 97) << "the other user could not enter " << s_.path();
    std::string text = read_file(err);
    EXPECT_EQ(WEXITSTATUS(st), 2) << text;
    EXPECT_NE(text.find("Could not start a check process: "), std::string::npos) << text;
    EXPECT_EQ(text.find("Verification failed"), std::string::npos) << text;
}

} // namespace

namespace {

// A report on a full standard output fails the run.
TEST_F(Tallyvet, FullStandardOutputFails)
{
    make_tree(inst_, 3);
    const std::string full = s_ / "full";
    if (mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0)
        GTEST_SKIP() << "devices cannot be made here";
    const std::string err = s_ / "err.txt";
    pid_t pid = fork();
    if (pid == 0) {
        int out = open(full.c_str(), O_WRONLY);
        int fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        dup2(out, 1);
        dup2(fd, 2);
        execl(program.c_str(), program.c_str(), "-g", "-v", ("--instdir=" + inst_).c_str(),
              static_cast<char *>(nullptr));
        _exit(98);
    }
    int st = 0;
    ASSERT_EQ(waitpid(pid, &st, 0), pid);
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 1);
    EXPECT_EQ(read_file(err), "Could not write the standard output\n");
}

} // namespace
