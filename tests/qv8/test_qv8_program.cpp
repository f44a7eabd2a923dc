// qv8 as the option-style drivers and users run it, in front of stand-ins
// for zepc18 and zepc, and in front of the real zepc18.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "cmdline.h"
#include "program_run.h"
#include "test_install.h"

namespace fs = std::filesystem;

namespace {

using Args = std::vector<std::string>;

class Qv8Program : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // mkdtemp replaces the XXXXXX in place, so it needs a writable string.
        std::string tmpl = "/tmp/qv8prog-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        root = tmpl;
        standins = lay_out_test_installation(root + "/standins", QV8_VERSION_DIR, {"qv8"}, {"zepc18", "zepc"},
                                             QV8_STANDIN);
        real = lay_out_test_installation(root + "/real", QV8_VERSION_DIR, {"qv8", "zepc18"}, {"zepc"}, QV8_STANDIN);
    }
    static void TearDownTestSuite() { fs::remove_all(root); }

    void SetUp() override
    {
        standin_workdir_t w;
        ASSERT_TRUE(make_standin_workdir(root, w));
        dir = w.dir;
        tmp = w.tmp;
        log = w.log;
    }
    void TearDown() override { unsetenv("QV8_STANDIN_EXIT"); }

    Outcome run(const Args &args, const test_install_t &inst = standins)
    {
        return run_program(inst.zep_bin + "/qv8", args, dir);
    }
    std::vector<standin_run_t> runs() const { return read_standin_log(log); }
    std::string slurp(const std::string &name) const
    {
        return program_run_detail::slurp(dir + "/" + name);
    }
    void write(const std::string &name, const std::string &text)
    {
        // Binary mode keeps the bytes as given, which matters for the command file with awkward
        // arguments.
        FILE *f = fopen((dir + "/" + name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(text.data(), 1, text.size(), f);
        fclose(f);
    }

    static inline std::string root;
    // Static because the fixture object is new for every test while the installations are shared.
    static inline test_install_t standins, real;
    std::string dir, tmp, log;
};

// An 18-series chip selects zepc18 wherever it stands among several --chip options; otherwise, or
// with no chip at all, zepc runs. Letter case and a "zep" prefix make no difference.
TEST_F(Qv8Program, TheChipPicksTheDriver)
{
    struct Case {
        Args args;
        std::string driver;
    } cases[] = {
        {{"--chip=18F452", "t.c"}, "zepc18"},
        {{"--chip=18f452", "--chip=14c500", "t.c"}, "zepc18"},
        {{"--chip=14c500", "--chip=18f452"}, "zepc18"},
        {{"--chip=14c500", "t.c"}, "zepc"},
        {{"--chip=ZEP18F452", "t.c"}, "zepc18"},
        {{"--chip=zep18xv300", "t.c"}, "zepc18"},
        {{"--chip=zep14e400", "t.c"}, "zepc"},
        {{"t.c"}, "zepc"},
    };
    for (const Case &c : cases) {
        fs::remove(log);
        Outcome r = run(c.args);
        EXPECT_EQ(r.status, 0) << c.args[0] << r.out;
        std::vector<standin_run_t> rs = runs();
        ASSERT_EQ(rs.size(), 1u) << c.args[0];
        EXPECT_EQ(rs[0].argv0, standins.zep_bin + "/" + c.driver) << c.args[0];
        // Always through a command file, which the driver reads as given.
        ASSERT_EQ(rs[0].raw.size(), 1u);
        EXPECT_EQ(rs[0].raw[0].rfind("@" + tmp + "/", 0), 0u) << rs[0].raw[0];
        // All --chip options are passed on unchanged, including the one that did not decide.
        EXPECT_EQ(rs[0].args, c.args);
    }
}

// --memorysummary takes the next word as its directory unless that is an option. Extension options
// disappear from their place and lead to a single --ccmode at the end, however often the same one
// is given; qv8 adds none. --bins is consumed by qv8, and the later value wins: "debug" alone
// would look for a driver that is not installed.
TEST_F(Qv8Program, OptionsAreReplacedAndExtensionsAdded)
{
    struct Case {
        Args args, forwarded;
    } cases[] = {
        {{"--memorysummary", "out", "t.c"}, {"--summary=+xml", "--summarydir=out", "t.c"}},
        // An option after it is no directory and is handled on its own.
        {{"--memorysummary", "--ext=scd", "t.c"}, {"--summary=+xml", "t.c", "--ccmode=scd"}},
        {{"--ext=SCD", "--scd", "t.c"}, {"t.c", "--ccmode=scd"}},
        {{"--ext=iar", "--ext=IAR"}, {"--ccmode=iar"}},
        {{"--ext=qv8", "t.c"}, {"t.c"}},
        {{"--bins=debug", "--bins=release", "-V", "--std=c99", "t.c"}, {"-V", "--std=c99", "t.c"}},
        {{"-Werror=1234", "--Wno-error", "t.c"}, {"-Werror=1234", "--Wno-error", "t.c"}},
        {{"-E", "-E+", "t.c"}, {"-E", "-E", "t.c"}},
    };
    for (const Case &c : cases) {
        fs::remove(log);
        Args args = c.args;
        // Put in front of every row so that zepc18 is chosen; it must come through as the first
        // argument.
        args.insert(args.begin(), "--chip=18f452");
        Outcome r = run(args);
        EXPECT_EQ(r.status, 0) << c.args[0] << r.out;
        std::vector<standin_run_t> rs = runs();
        ASSERT_EQ(rs.size(), 1u) << c.args[0];
        Args want = c.forwarded;
        want.insert(want.begin(), "--chip=18f452");
        EXPECT_EQ(rs[0].args, want) << c.args[0];
    }
}

TEST_F(Qv8Program, TheDriverGetsATraceOptionOfItsOwn)
{
    Outcome r = run({"--qvdebug=default", "--chip=18f452", "t.c"});
    EXPECT_EQ(r.status, 0) << r.out;
    ASSERT_EQ(runs().size(), 1u);
    const Args args = runs()[0].args;
    ASSERT_EQ(args.size(), 3u);
    EXPECT_EQ(args[0].rfind("--qvdebug=", 0), 0u) << args[0];
    // The option keeps its place at the front, but its value is replaced instead of being passed
    // through.
    EXPECT_NE(args[0], "--qvdebug=default");
    EXPECT_EQ(Args(args.begin() + 1, args.end()), (Args{"--chip=18f452", "t.c"}));
}

// Repeating the same extension is accepted, as the previous table shows, but changing it is an
// error. --bins=debug adds a "d" to the driver's name, and no zepc18d is laid out in the
// installation. In all rows the driver must not have run.
TEST_F(Qv8Program, BadExtensionsAndMissingDriversAreFatal)
{
    struct Case {
        Args args;
        std::string message;
    } cases[] = {
        {{"--ext=scd", "--ext=qv8"}, "(1444) respecified C extension from \"SCD\" to \"QV8\" "},
        {{"--ext=foo"}, "(1443) unknown --EXT sub-option \"foo\""},
        {{"--bins=debug"}, "(900) exec failed: " + standins.zep_bin + "/zepc18d"},
    };
    for (const Case &c : cases) {
        fs::remove(log);
        Args args = c.args;
        args.insert(args.begin(), "--chip=18f452");
        Outcome r = run(args);
        EXPECT_EQ(r.status, 1) << c.message;
        // Without an error file its own messages go to standard output.
        EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out << r.err;
        EXPECT_TRUE(runs().empty()) << c.message;
    }
}

TEST_F(Qv8Program, TheDriversStatusDecidesAndTheCommandIsEchoed)
{
    Outcome r = run({"--chip=18f452", "t.c"});
    EXPECT_EQ(r.status, 0);
    ASSERT_EQ(runs().size(), 1u);
    const std::string cmdfile = runs()[0].raw[0];
    // The echo is the driver's path, the command file, and then the arguments from that file in
    // brackets.
    EXPECT_EQ(r.out, standins.zep_bin + "/zepc18 " + cmdfile + " [ --chip=18f452 t.c ]\n");
    // The command file is a temporary file, gone at exit.
    EXPECT_FALSE(fs::exists(cmdfile.substr(1)));

    setenv("QV8_STANDIN_EXIT", "zepc18=3", 1);
    r = run({"-q", "--chip=18f452", "t.c"});
    // A driver status of 3 does not become qv8's own status, which is 1; the number appears only
    // in the message. -q suppresses the echo.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out.find("zepc18 @"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("(908) exit status = 3"), std::string::npos) << r.out;
}

TEST_F(Qv8Program, ErrorFileIsTruncatedOnceOrAppendedTo)
{
    setenv("QV8_STANDIN_EXIT", "zepc18=1", 1);
    write("log", "earlier\n");
    Outcome r = run({"--chip=18f452", "-Elog", "t.c"});
    EXPECT_EQ(r.status, 1);
    std::string text = slurp("log");
    EXPECT_EQ(text.find("earlier"), std::string::npos) << text;
    EXPECT_NE(text.find("(908) exit status = 1"), std::string::npos) << text;
    ASSERT_EQ(runs().size(), 1u);
    // qv8 has already emptied the file, so the driver is told to append. A plain -Elog would let
    // it erase what is there.
    EXPECT_EQ(runs()[0].args, (Args{"--chip=18f452", "-E+log", "t.c"}));

    // Makes runs()[0] below refer to the second launch.
    fs::remove(log);
    write("log", "earlier\n");
    r = run({"--chip=18f452", "-E+log", "t.c"});
    text = slurp("log");
    EXPECT_EQ(text.rfind("earlier\n", 0), 0u) << text;
    EXPECT_NE(text.find("(908) exit status = 1"), std::string::npos) << text;
    EXPECT_EQ(runs()[0].args, (Args{"--chip=18f452", "-E+log", "t.c"}));

    // An error file that cannot be opened.
    r = run({"--chip=18f452", "-Eno/such/dir/log"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("(141) can't open error file \"no/such/dir/log\": "), std::string::npos) << r.err;
    // The log was not removed before this launch, so a count still at 1 means the driver was not
    // started.
    EXPECT_TRUE(runs().size() == 1u);
}

TEST_F(Qv8Program, AwkwardArgumentsReachTheDriverByteForByte)
{
    const Args awkward = {"a b.c", "say \"hi\"", "trail\\", "\\\\srv\\share", "tab\there", "plain"};
    // The option-style drivers hand qv8 a command file.
    std::string text;
    for (const std::string &a : awkward) {
        // Each argument becomes one quoted line. The returned string belongs to the caller and is
        // released with free.
        char *line = cmdline_cmdfile_line(a.c_str());
        text += std::string(line) + "\n";
        free(line);
    }
    write("in.cmd", text);
    Outcome r = run({"--chip=14c500", "@in.cmd"});
    EXPECT_EQ(r.status, 0) << r.out;
    ASSERT_EQ(runs().size(), 1u);
    Args want = awkward;
    want.insert(want.begin(), "--chip=14c500");
    EXPECT_EQ(runs()[0].args, want);

    // Here the real zepc18 has to read the command file that qv8 wrote. Only the echoed arguments
    // are compared, not the status, since the named source files do not exist.
    r = run({"--chip=18f452", "--echo", "@in.cmd"}, real);
    std::string echo = "Command line:\n--chip=18f452\n--echo\n";
    for (const std::string &a : awkward)
        echo += a + "\n";
    EXPECT_NE(r.out.find(echo), std::string::npos) << r.out;
}

} // namespace
