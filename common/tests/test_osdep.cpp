/*
 * Checks the layer between the programs and the operating system: temporary names and their
 * cleanup, tree removal, child processes and pipes, host facts and timers. The layer remembers its
 * temporary directory and its name counter between calls, so the Temps fixture points TEMP at a
 * scratch directory and resets the layer around each test. Whatever ends a process, such as exit
 * statuses and signals, happens in a separate probe program. run_probe starts it through a pipe,
 * reads its output to the end and only then collects its status.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "osdep.h"
#include "scratch.h"
#include "vector.h"
#include "test_values.h"

namespace {

// The helper program run as a child. It has to be given as a path, because the spawn functions do
// not search for a program.
const char *const probe = OSDEP_PROBE;

// Reads until end of file or an error and keeps zero bytes, since the length is passed along. The
// stream stays open, as the caller still needs it to collect the child's status.
std::string read_all(FILE *f)
{
    std::string text;
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        text.append(buf, n);
    return text;
}

bool exists(const std::string &path)
{
    struct stat st;
    // lstat looks at the link itself, so a link left behind counts as existing even when its
    // target is gone.
    return lstat(path.c_str(), &st) == 0;
}

// A failed assertion leaves only this helper: the failure is recorded, but the calling test goes
// on.
void write_file(const std::string &path, const char *text = "x")
{
    FILE *f = fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr) << path;
    fputs(text, f);
    fclose(f);
}

// The status is what osd_pclose returned, or -1000 if the probe could not be started, which keeps
// that case apart from the -1 of osd_pclose.
struct ProbeRun {
    int status;
    std::string output;
};

// Runs the probe with its output captured, through the pipe functions.
ProbeRun run_probe(std::vector<const char *> args)
{
    // The vector follows the rules of an argv: the program first, a null pointer last.
    vec_t *v = vec_new();
    vec_add(v, const_cast<char *>(probe));
    for (const char *a : args)
        vec_add(v, const_cast<char *>(a));
    vec_add(v, nullptr);
    FILE *f = osd_popenv(v);
    if (!f)
        return {-1000, ""};
    // The output is read before the child is waited for. A child that fills the pipe would
    // otherwise block, and the wait would not end.
    std::string out = read_all(f);
    return {osd_pclose(f), out};
}

// Each test gets its own temporary root and a fresh temporary directory.
class Temps : public testing::Test {
protected:
    void SetUp() override
    {
        // With an empty path TEMP would count as unset, and the tests would work in some other
        // directory.
        ASSERT_FALSE(scratch.path().empty());
        osd_reset();
        env.set("TEMP", scratch.path().c_str());
        // TMP and TMPDIR are unset so that TEMP alone decides the root, whatever the surrounding
        // environment holds.
        env.set("TMP", nullptr);
        env.set("TMPDIR", nullptr);
    }
    // Runs before the members are destroyed, so the layer lets go of its state while the scratch
    // directory and the environment set above still exist.
    void TearDown() override { osd_reset(); }

    ScratchDir scratch;
    EnvGuard env;
};

TEST_F(Temps, NamesCountUpInOnePrivateDirectory)
{
    // The first name after a reset has number 0. osd_tempfile and osd_tempname share one counter,
    // so the calls here give 0, 1, 2 and 3, all in one directory.
    std::string cmd = take(osd_tempfile(".cmd"));
    std::string dir = take(osd_dirname(cmd.c_str()));
    EXPECT_EQ(std::string(osd_basename(cmd.c_str())), "tester_tmp_0.cmd");
    // The dot is added when the extension lacks one; none gives no dot.
    EXPECT_EQ(take(osd_tempfile("cmd")), dir + "/tester_tmp_1.cmd");
    EXPECT_EQ(take(osd_tempname()), dir + "/tester_tmp_2");
    EXPECT_EQ(take(osd_tempfile("")), dir + "/tester_tmp_3");
    EXPECT_FALSE(exists(cmd)) << "names are not created";

    EXPECT_EQ(take(osd_dirname(dir.c_str())), scratch.path());
    EXPECT_EQ(std::string(osd_basename(dir.c_str())).substr(0, 3), "qvA");
    struct stat st;
    ASSERT_EQ(stat(dir.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // The mask 077 picks the permission bits of group and others: mode 0700 leaves 0, while 0755
    // would leave 055.
    EXPECT_EQ(st.st_mode & 077, 0u) << "the directory is private";
}

TEST_F(Temps, RootComesFromTempThenTmpThenTmpdirThenCurrentDirectory)
{
    // A null pointer stands for an unset variable, "" for one that is set but empty. Both are
    // passed over in favour of the next variable.
    struct Case {
        const char *temp, *tmp, *tmpdir;
        const char *expected; // sub-directory of the scratch directory
    };
    const Case cases[] = {
        {"a", "b", "c", "a"},
        {"", "b", "c", "b"},
        {nullptr, "b", "c", "b"},
        {"", "", "c", "c"},
        {nullptr, "", nullptr, "cwd"},
        {"deep/er/root", nullptr, nullptr, "deep/er/root"}, // missing parents made
    };
    // The last fallback is the current directory, so the test moves into a scratch sub-directory
    // and has to find its way back afterwards.
    char *old_cwd = osd_getcwd();
    ASSERT_EQ(mkdir((scratch / "cwd").c_str(), 0700), 0);
    ASSERT_EQ(chdir((scratch / "cwd").c_str()), 0);
    for (const Case &c : cases) {
        // Turns a table entry into an absolute path below the scratch directory. An empty entry
        // stays empty. For a null entry the "-" is only a filler, since the variable is then unset
        // below.
        auto value = [&](const char *v) { return v && *v ? (scratch / v) : std::string(v ? "" : "-"); };
        std::string temp = value(c.temp), tmp = value(c.tmp), tmpdir = value(c.tmpdir);
        env.set("TEMP", c.temp ? temp.c_str() : nullptr);
        env.set("TMP", c.tmp ? tmp.c_str() : nullptr);
        env.set("TMPDIR", c.tmpdir ? tmpdir.c_str() : nullptr);
        // The root is picked on first use and then remembered; without the reset each row would
        // see the root of the first.
        osd_reset();
        std::string name = take(osd_tempname());
        std::string dir = take(osd_dirname(name.c_str()));
        // The name lies in a private directory, which in turn lies in the root, so the root is two
        // levels up.
        EXPECT_EQ(take(osd_dirname(dir.c_str())), scratch / c.expected) << c.expected;
        EXPECT_TRUE(osd_isdir(dir.c_str())) << dir;
    }
    osd_reset();
    EXPECT_EQ(chdir(old_cwd), 0);
    free(old_cwd);
}

TEST_F(Temps, NoDirectoryWhenTheRootCannotBeMade)
{
    write_file(scratch / "file");
    // Takes effect although SetUp has already reset the layer, because the variables are read only
    // when the first name is asked for. No directory can be made below a regular file, and the
    // result is null instead of a fallback to another root.
    env.set("TEMP", (scratch / "file").c_str());
    EXPECT_EQ(osd_tempname(), nullptr);
    EXPECT_EQ(osd_tempdir(), nullptr);
}

TEST_F(Temps, CleanupRemovesFilesAndTreesButNotWhatLinksPointAt)
{
    std::string outside = scratch / "outside";
    ASSERT_EQ(mkdir(outside.c_str(), 0700), 0);
    write_file(outside + "/keep.txt");
    std::string registered = scratch / "registered.txt";
    write_file(registered);
    // A registered file is removed at cleanup even though it lies outside the private directory.
    // Null registrations are accepted and must not upset the cleanup.
    osd_add_temp_file(registered.c_str());
    osd_add_temp_file(nullptr);
    osd_add_temp_dir(nullptr);

    std::string file = take(osd_tempfile("o"));
    write_file(file);
    std::string dir = take(osd_tempdir());
    ASSERT_TRUE(osd_isdir(dir.c_str()));
    ASSERT_EQ(mkdir((dir + "/sub").c_str(), 0700), 0);
    write_file(dir + "/sub/f");
    // One link leads to a directory outside the tree and the other to a file there. Cleanup has to
    // remove the links themselves; following either would destroy keep.txt.
    ASSERT_EQ(symlink(outside.c_str(), (dir + "/sub/link").c_str()), 0);
    ASSERT_EQ(symlink((outside + "/keep.txt").c_str(), (dir + "/filelink").c_str()), 0);
    std::string root = take(osd_dirname(file.c_str()));

    osd_cleanup_temps();
    EXPECT_FALSE(exists(root));
    EXPECT_FALSE(exists(registered));
    EXPECT_TRUE(exists(outside + "/keep.txt"));
}

TEST_F(Temps, KeptTempsSurvive)
{
    std::string file = take(osd_tempfile(".cmd"));
    write_file(file);
    // Set after the name was handed out, so the flag counts at the time of cleanup, not when a
    // name is made.
    osd_keep_temps(1);
    osd_cleanup_temps();
    EXPECT_TRUE(exists(file));
}

TEST_F(Temps, AMadeDirectoryPathMustNotBeAFile)
{
    // The next name in line exists as a file: no directory can be made there.
    std::string name = take(osd_tempname());
    std::string dir = take(osd_dirname(name.c_str()));
    std::string base = osd_basename(name.c_str());
    // Swaps the final digit to predict the next name: "tester_tmp_0" becomes "tester_tmp_1". This
    // relies on the reset in SetUp, which starts the counter at 0.
    std::string next = dir + "/" + base.substr(0, base.size() - 1) + "1";
    write_file(next);
    // The failed call has used up number 1, so the call after it moves on to a free name and
    // succeeds.
    EXPECT_EQ(osd_tempdir(), nullptr);
    std::string made = take(osd_tempdir());
    EXPECT_TRUE(osd_isdir(made.c_str()));
}

TEST(RemoveTree, ResultsAndLinks)
{
    ScratchDir s;
    EXPECT_EQ(osd_remove_tree((s / "missing").c_str()), -1);
    EXPECT_EQ(osd_remove_tree(nullptr), -1);
    write_file(s / "file");
    // A regular file is refused and left in place; only a real directory is removed.
    EXPECT_EQ(osd_remove_tree((s / "file").c_str()), -1);
    EXPECT_TRUE(exists(s / "file"));

    // A link to a directory is not a directory to empty.
    ASSERT_EQ(mkdir((s / "target").c_str(), 0700), 0);
    write_file(s / "target/inside");
    ASSERT_EQ(symlink((s / "target").c_str(), (s / "link").c_str()), 0);
    EXPECT_EQ(osd_remove_tree((s / "link").c_str()), -1);
    EXPECT_TRUE(exists(s / "target/inside"));

    ASSERT_EQ(mkdir((s / "tree").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((s / "tree/a").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((s / "tree/a/b").c_str(), 0700), 0);
    write_file(s / "tree/a/b/c");
    // A directory can be removed only when it is empty, so skipping names that start with a dot
    // would make the whole removal fail.
    write_file(s / "tree/.hidden");
    EXPECT_EQ(osd_remove_tree((s / "tree").c_str()), 0);
    EXPECT_FALSE(exists(s / "tree"));
}

// A program's temporary files are gone after it ends, however it ends, and
// the fatal signals say so on the standard error stream.
TEST_F(Temps, ProgramsRemoveTheirTempsAtExitAndOnSignals)
{
    const char *unexpected = "\n\nAn unexpected problem has been encountered and the program must "
                             "quit; contact Veltrona support with details\n\n";
    struct Case {
        const char *signal;
        int status;
        bool message;
    };
    // A handled signal ends in an ordinary exit with the signal's number, except that 6 gives 22.
    // An unhandled 11 would show up as 128 + 11. The message belongs to 11, 6 and 8, while 15 and
    // 2 end without it.
    const Case cases[] = {
        {"0", 0, false},
        {"15", 15, false},
        {"2", 2, false},
        {"11", 11, true},
        {"6", 22, true},
        {"8", 8, true},
    };
    for (const Case &c : cases) {
        ProbeRun run = run_probe({"temps", c.signal});
        EXPECT_EQ(run.status, c.status) << c.signal;
        // The first line of output is the name of the temporary file the probe made. Without it
        // the cleanup could not be checked, hence the assertion.
        size_t nl = run.output.find('\n');
        ASSERT_NE(nl, std::string::npos) << run.output;
        std::string file = run.output.substr(0, nl);
        // Blanks of the tool name become underscores.
        EXPECT_EQ(std::string(osd_basename(file.c_str())), "code_generator_tmp_0.cmd");
        std::string dir = take(osd_dirname(file.c_str()));
        EXPECT_EQ(take(osd_dirname(dir.c_str())), scratch.path());
        EXPECT_FALSE(exists(dir)) << "signal " << c.signal;
        // Compares in both directions: the text must be there for the fatal signals and must be
        // missing for the others.
        EXPECT_EQ(run.output.find(unexpected) != std::string::npos, c.message) << run.output;
    }
}

TEST_F(Temps, SignalsPutRedirectedStreamsBack)
{
    // The probe has sent its streams to /dev/null; the handler's texts
    // still arrive.
    ProbeRun run = run_probe({"hidden", "11"});
    EXPECT_EQ(run.status, 11);
    EXPECT_NE(run.output.find("An unexpected problem has been encountered"), std::string::npos);
    EXPECT_EQ(run.output.substr(0, 1), "\n");
    // Signal 15 writes just a newline, and that too has to reach the original stream.
    run = run_probe({"hidden", "15"});
    EXPECT_EQ(run.status, 15);
    EXPECT_EQ(run.output, "\n");
}

TEST_F(Temps, ArgumentsReachTheChildAsTheyAre)
{
    // Blanks, quotes, backslashes, an empty string, wildcards, variables and control characters: a
    // shell or a joined command line on the way would change or split some of these.
    const char *args[] = {"a b", "\"quoted\"", "back\\slash\\", "", "*", "$HOME", "tab\there",
                          "new\nline", "'single'", ";|&"};
    std::vector<const char *> v = {"args"};
    std::string expected;
    for (const char *a : args) {
        v.push_back(a);
        // The brackets make the ends of each argument visible, so an empty one appears as "[]" and
        // lost blanks would show.
        expected += std::string("[") + a + "]\n";
    }
    ProbeRun run = run_probe(v);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, expected);
}

TEST(Spawn, ExitStatuses)
{
    struct Case {
        std::vector<const char *> args;
        int status;
    };
    // A normal exit passes its code through unchanged up to 255. A child killed by a signal gives
    // 128 plus its number, so signal 9 gives 137 and signal 11 gives 139.
    const Case cases[] = {
        {{"exit", "0"}, 0},
        {{"exit", "3"}, 3},
        {{"exit", "255"}, 255},
        {{"kill", "9"}, 128 + SIGKILL},
        {{"kill", "11"}, 128 + SIGSEGV},
    };
    for (const Case &c : cases) {
        std::vector<const char *> argv = {probe};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        argv.push_back(nullptr);
        EXPECT_EQ(osd_spawn(probe, argv.data()), c.status) << c.args[0] << " " << c.args[1];
    }
}

TEST(Spawn, ChildrenStartedTogetherAreWaitedForOneByOne)
{
    const char *three[] = {probe, "exit", "3", nullptr};
    const char *five[] = {probe, "exit", "5", nullptr};
    // Both children are started before either is waited for, and each wait must return the status
    // of its own child whichever ends first.
    long a = osd_spawn_start(probe, three);
    long b = osd_spawn_start(probe, five);
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    EXPECT_EQ(osd_spawn_wait(a), 3);
    EXPECT_EQ(osd_spawn_wait(b), 5);
    EXPECT_EQ(osd_spawn_wait(b), -1); // already collected
    EXPECT_EQ(osd_spawn_start(nullptr, three), -1);
    // A program that cannot be run is reported by the start itself, so there is no child left to
    // wait for.
    EXPECT_EQ(osd_spawn_start("/nonexistent/program", three), -1);
    EXPECT_EQ(osd_spawn_wait(-1), -1);
}

TEST(Spawn, ProgramIsAPathNeverSearched)
{
    ScratchDir s;
    const char *argv[] = {"sh", "-c", "exit 0", nullptr};
    // Systems with a shell find "sh" through PATH, but here it is taken as a file in the current
    // directory.
    EXPECT_EQ(osd_spawn("sh", argv), -1);
    EXPECT_EQ(osd_spawn((s / "missing").c_str(), argv), -1);
    EXPECT_EQ(osd_spawn(nullptr, argv), -1);
    // Not executable.
    write_file(s / "plain", "#!/bin/sh\nexit 0\n");
    // write_file creates the file without execute permission, so the "#!" line does not help.
    EXPECT_EQ(osd_spawn((s / "plain").c_str(), argv), -1);
}

TEST(Pipe, CapturesBothStreamsAndTheStatus)
{
    // The arguments are a variable list, and the final null pointer is what ends it.
    FILE *f = osd_popen(probe, "out", nullptr);
    ASSERT_NE(f, nullptr);
    // Standard error goes into the same pipe as standard output, so one read returns both.
    EXPECT_EQ(read_all(f), "to stdout\nto stderr\n");
    EXPECT_EQ(osd_pclose(f), 0);

    f = osd_popen(probe, "exit", "7", nullptr);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(read_all(f), "");
    EXPECT_EQ(osd_pclose(f), 7);
}

TEST(Pipe, FailuresAndForeignStreams)
{
    EXPECT_EQ(osd_popen("/nonexistent/program", "x", nullptr), nullptr);
    // An empty list names no program, so there is nothing to start.
    EXPECT_EQ(osd_popenv(vec_new()), nullptr);
    EXPECT_EQ(osd_pclose(nullptr), -1);

    ScratchDir s;
    write_file(s / "plain");
    FILE *f = fopen((s / "plain").c_str(), "r");
    ASSERT_NE(f, nullptr);
    // A stream opened with fopen has no child to wait for. It is refused without being closed, so
    // the caller can still read it and must close it.
    EXPECT_EQ(osd_pclose(f), -1);
    EXPECT_EQ(fgetc(f), 'x') << "the stream stays open";
    fclose(f);
}

TEST(Host, CpuCountHonoursTheOverride)
{
    EnvGuard env;
    long sys = sysconf(_SC_NPROCESSORS_ONLN);
    // sysconf gives -1 when it does not know the number, and at least one processor is assumed
    // then.
    unsigned system = sys < 1 ? 1u : static_cast<unsigned>(sys);
    struct Case {
        const char *value;
        int use_env;
        unsigned count;
    };
    // A positive number is used as it is, even above the real count, and a negative one becomes 1.
    // Zero, an empty value and text that is no number fall back on the system's count, as does any
    // value when use_env is 0.
    const Case cases[] = {
        {nullptr, 1, system}, {"-3", 1, 1},     {"0", 1, system}, {"12", 1, 12},
        {"12", 0, system},    {"abc", 1, system}, {"", 1, system},
    };
    for (const Case &c : cases) {
        env.set("bamboo_capability_Cores", c.value);
        EXPECT_EQ(osd_cpu_count(c.use_env), c.count) << (c.value ? c.value : "(unset)");
    }
}

TEST(Host, EnvironmentAndTime)
{
    EnvGuard env;
    env.set("QV8_OSD_TEST", nullptr);
    // With TZ unset, the zone checked below cannot come from the environment the tests were
    // started in.
    env.set("TZ", nullptr);
    EXPECT_EQ(osd_setenv(nullptr, "x"), 0);
    // Name and value are passed separately, so the value may itself contain an equals sign.
    EXPECT_EQ(osd_setenv("QV8_OSD_TEST", "a=b c"), 0);
    EXPECT_STREQ(getenv("QV8_OSD_TEST"), "a=b c");

    int64_t stored = 0;
    int64_t now = osd_time(&stored);
    EXPECT_EQ(now, stored);
    // The two clocks are read one after the other, so a second may tick over in between; two are
    // allowed.
    EXPECT_LE(std::abs(now - static_cast<int64_t>(time(nullptr))), 2);
    // Every program prints times in one zone: EST0EDT, UTC in winter and
    // an hour ahead in summer.
    const time_t winter = 0, summer = 1719792000; // 2024-07-01 00:00 UTC
    struct tm tm;
    localtime_r(&winter, &tm);
    EXPECT_EQ(tm.tm_hour, 0);
    localtime_r(&summer, &tm);
    EXPECT_EQ(tm.tm_hour, 1);
    EXPECT_EQ(osd_time(nullptr) >= now, true);
}

TEST(Host, Facts)
{
    EXPECT_EQ(take(osd_hostname()), "localhost");
    EXPECT_EQ(osd_flags() & OSD_FLAG_DOSPATHS, 0u);
    EXPECT_EQ(osd_max_cmdline(), 7191u);
    // Quotes are added only when a blank or a tab calls for them; a plain word comes back
    // unchanged.
    EXPECT_EQ(take(osd_quote_arg("a b")), "\"a b\"");
    EXPECT_EQ(take(osd_quote_arg("a\tb")), "\"a\tb\"");
    EXPECT_EQ(take(osd_quote_arg("ab")), "ab");
}

TEST(Host, ProgramPath)
{
    std::string own = take(osd_progpath());
    EXPECT_EQ(own.front(), '/');
    EXPECT_EQ(std::string(osd_basename(own.c_str())), "common_tests");
    // The path that is set is returned as given; nothing needs to exist there.
    osd_set_progpath("/x/bin/prog");
    EXPECT_EQ(take(osd_progpath()), "/x/bin/prog");
    // Null removes the setting, and the path found by the layer itself must come back unchanged.
    osd_set_progpath(nullptr);
    EXPECT_EQ(take(osd_progpath()), own);
}

} // namespace

TEST(Timer, ElapsedFromWallOrCpuClock)
{
    osd_timer_t *t = osd_timer_new();
    EXPECT_EQ(osd_timer_elapsed(t), 0);
    osd_timer_stop(t); // never started: stays unstopped
    EXPECT_FALSE(t->stopped);
    osd_timer_start(t);
    EXPECT_EQ(osd_timer_elapsed(t), 0); // running
    osd_timer_stop(t);
    EXPECT_TRUE(t->started && t->stopped);
    EXPECT_GE(osd_timer_elapsed(t), 0);

    // Start and stop of the wall clock in seconds and microseconds, then the CPU time in
    // nanoseconds. The first row runs from 10.9995 to 12.0005 seconds: 2 seconds less 999000
    // microseconds is 1.001. The second lasts 400 microseconds, under a millisecond, so its 250000
    // nanoseconds of CPU time count instead. The third would be negative and also takes the CPU
    // time.
    struct {
        int64_t wsec0, wusec0, wsec1, wusec1, cpu_ns;
        long double want;
        const char *text;
    } cases[] = {
        {10, 999500, 12, 500, 7, 1.001L, "1.00"},       // whole milliseconds across a second
        {5, 0, 5, 400, 250000, 0.00025L, "0.00"},       // under a millisecond: the CPU time
        {5, 100, 5, 50, 1500000, 0.0015L, "0.00"},      // wall clock went back
        {1, 0, 3, 260000, 0, 2.26L, "2.26"},
    };
    for (const auto &c : cases) {
        osd_timer_t r{};
        r.started = r.stopped = 1;
        r.wall_start_sec = c.wsec0;
        r.wall_start_usec = c.wusec0;
        r.wall_stop_sec = c.wsec1;
        r.wall_stop_usec = c.wusec1;
        r.cpu_start_sec = 3;
        // Starting one nanosecond before a full second makes any CPU time carry over: 7
        // nanoseconds stop at second 4, nanosecond 6. The subtraction therefore has to borrow from
        // the seconds.
        r.cpu_start_nsec = 999999999;
        r.cpu_stop_sec = 3 + (999999999 + c.cpu_ns) / 1000000000;
        r.cpu_stop_nsec = (999999999 + c.cpu_ns) % 1000000000;
        // EXPECT_NEAR compares doubles, so both long double values are converted. The tolerance of
        // a nanosecond is fine enough to tell the CPU time from the wall time.
        EXPECT_NEAR(static_cast<double>(osd_timer_elapsed(&r)), static_cast<double>(c.want), 1e-9) << c.text;
        EXPECT_STREQ(osd_timer_elapsedString(&r), c.text);
    }
    // The timer is a plain heap block, which the caller releases with free.
    free(t);
}
