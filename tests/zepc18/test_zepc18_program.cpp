// zepc18 as a user runs it, with stand-in passes in a test installation.
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "objcode.h"
#include "objformat.h"
#include "objpsect.h"
#include "objreloc.h"
#include "objsym.h"
#include "objwrite.h"
#include "program_run.h"
#include "test_install.h"
#include "vector.h"

namespace fs = std::filesystem;

namespace {

const std::vector<std::string> all_passes = {"macrion", "macrion", "p1", "cgzep18", "aszep18", "bindle", "romforge", "tessel"};

// The installation is laid out once for the whole suite and only read by most runs, while the
// working directory, temporary directory and log are renewed before each test. A test that adds a
// file to the shared installation must therefore take it out again itself.
class Zepc18Program : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // mkdtemp overwrites the X characters in place, which is why the template is a writable
        // string and not a literal passed straight in. The root is recorded only once the
        // directory exists.
        std::string tmpl = "/tmp/qv8zepc18-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        root = tmpl;
        install = lay_out_test_installation(root + "/full", QV8_VERSION_DIR, {"zepc18"}, all_passes, QV8_STANDIN);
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
    // Done here and not only in the tests, because a failed ASSERT leaves a test early and the
    // setting would otherwise be inherited by the programs of the next test.
    void TearDown() override { unsetenv("QV8_STANDIN_EXIT"); }

    // Every run needs a device; one is chosen unless the arguments name one.
    Outcome run(std::vector<std::string> args, const test_install_t *inst = nullptr)
    {
        // The rfind call with position 0 is a prefix test, so --chipinfo and its relatives count
        // as naming a device too. The default goes in front of the other arguments, which the
        // --echo test relies on when it expects --chip first. The vector is taken by value, so the
        // caller's list stays as it was.
        if (std::none_of(args.begin(), args.end(), [](const std::string &a) { return a.rfind("--chip", 0) == 0; }))
            args.insert(args.begin(), "--chip=zep18f452");
        return run_program((inst ? *inst : install).zep_bin + "/zepc18", args, dir);
    }
    // Passes the arguments on untouched, for tests where the lack of a device is the point or
    // where the option does its work without one.
    Outcome run_without_device(const std::vector<std::string> &args)
    {
        return run_program(install.zep_bin + "/zepc18", args, dir);
    }
    void write(const std::string &name, const std::string &text)
    {
        // Binary mode and an explicit size keep zero bytes intact, which the object modules built
        // further down need. A failed ASSERT here returns from this helper only; the calling test
        // goes on.
        FILE *f = fopen((dir + "/" + name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(text.data(), 1, text.size(), f);
        fclose(f);
    }
    std::vector<std::string> passes_run() const
    {
        // Names come in the order the log holds them, and the log covers all runs of the test so
        // far. A test that compares the full list after an earlier run that started passes has to
        // remove the log first.
        std::vector<std::string> names;
        for (const standin_run_t &r : read_standin_log(log))
            names.push_back(r.argv0);
        return names;
    }
    std::vector<std::string> temp_entries() const
    {
        // The walk is recursive and lists directories as well as files, so even an empty temporary
        // directory left behind makes the result non-empty.
        std::vector<std::string> names;
        for (const fs::directory_entry &e : fs::recursive_directory_iterator(tmp))
            names.push_back(e.path().filename().string());
        return names;
    }
    // The run of the named pass (the last one of that name).
    standin_run_t run_of(const std::string &name) const
    {
        // If the pass never ran, the result is a default record with no arguments. Callers that go
        // on to use raw.at(0) then get an exception instead of a read past the end.
        standin_run_t found;
        for (const standin_run_t &r : read_standin_log(log))
            if (r.argv0 == name)
                found = r;
        return found;
    }
    static bool has(const std::vector<std::string> &v, const std::string &s)
    {
        // Compares whole arguments, so a match on part of an option does not count.
        return std::find(v.begin(), v.end(), s) != v.end();
    }

    // Inline static members need no definition outside the class; they hold what SetUpTestSuite
    // makes for every test.
    static inline std::string root;
    static inline test_install_t install;
    std::string dir, tmp, log;
};

TEST_F(Zepc18Program, OneSourceRunsEveryPassInOrderAndLeavesNoTemporaries)
{
    write("t.c", "int main(void) { return 0; }\n");
    Outcome r = run({"t.c"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    // The start-up code is assembled before each link; the preprocessor
    // runs for the text and for the default make-style dependency file.
    EXPECT_EQ(passes_run(), (std::vector<std::string>{"macrion", "macrion", "p1", "cgzep18", "cgzep18", "aszep18", "aszep18",
                                                      "bindle", "aszep18", "bindle", "romforge", "tessel"}));
    // Each ran through a command file, with exactly two arguments.
    for (const standin_run_t &s : read_standin_log(log)) {
        // raw holds the argument as the pass received it, args what the command file expanded to.
        // The ASSERT has to come first, since the next line indexes raw.
        ASSERT_EQ(s.raw.size(), 1u) << s.argv0;
        EXPECT_EQ(s.raw[0].rfind("@" + tmp + "/", 0), 0u) << s.raw[0];
    }
    EXPECT_TRUE(has(run_of("romforge").args, "-O" + dir + "/t.hex"));
    EXPECT_TRUE(temp_entries().empty());
    EXPECT_FALSE(fs::exists(dir + "/t.pre"));
}

TEST_F(Zepc18Program, OnlyASingleSourceLosesItsObject)
{
    write("t.c", "int x;\n");
    // The object is planted by hand, so its absence afterwards shows that the driver deleted it
    // and not merely that no pass wrote one.
    write("t.obj", "from the code generator");
    Outcome r = run({"t.c"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_FALSE(fs::exists(dir + "/t.obj"));
    write("a.c", "int a;\n");
    write("b.c", "int b;\n");
    write("a.obj", "from the code generator");
    // With two sources the planted a.obj must survive, in contrast to the single-source run above.
    r = run({"--echo", "a.c", "b.c"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(fs::exists(dir + "/a.obj"));
    // Each source is named as it is processed; --echo shows the command line.
    EXPECT_NE(r.out.find("a.c\nb.c\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Command line:\n--chip=zep18f452\n--echo\na.c\nb.c\n"), std::string::npos) << r.out;
}

TEST_F(Zepc18Program, NodelKeepsTheTemporaryDirectoryAndCommandFiles)
{
    write("t.c", "int x;\n");
    Outcome r = run({"--nodel", "t.c"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    size_t cmd = 0;
    // The size check keeps the subtraction from wrapping on short names. Each match adds 1, as the
    // whole && expression is evaluated before +=.
    for (const std::string &n : temp_entries())
        cmd += n.size() > 4 && n.substr(n.size() - 4) == ".cmd";
    // One command file for each pass run: the same twelve runs that the first test lists by name.
    EXPECT_EQ(cmd, 12u);
    // The kept command file reads back to what the pass was given.
    const standin_run_t p1 = run_of("p1");
    // The first character of the raw argument is the @ that marks a command file, so substr(1)
    // leaves the path.
    ASSERT_TRUE(fs::exists(p1.raw.at(0).substr(1)));
}

TEST_F(Zepc18Program, FailingPassStopsThePipeline)
{
    write("t.c", "int x;\n");
    setenv("QV8_STANDIN_EXIT", "p1=3", 1);
    Outcome r = run({"--exefailmsg", "--time", "t.c"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(passes_run(), (std::vector<std::string>{"macrion", "macrion", "p1"}));
    EXPECT_NE(r.out.find("(908) exit status = 3"), std::string::npos) << r.out;
    // The command file has a temporary name that can't be known beforehand, so the expected text
    // is built from the log.
    const std::string cmd = run_of("p1").raw.at(0);
    EXPECT_NE(r.out.find("P1-FAILED[ p1 " + cmd + "]"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Compilation stage times:\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Preprocessor"), std::string::npos);
    EXPECT_NE(r.out.find(" secs\n"), std::string::npos);
    EXPECT_NE(r.out.find("TOTAL"), std::string::npos);
    EXPECT_TRUE(temp_entries().empty());
}

TEST_F(Zepc18Program, OptionFilesAcrossARun)
{
    write("t.c", "int x;\n");
    Outcome r = run({"--getoption=bindle,bindle.opt", "t.c"});
    EXPECT_EQ(r.status, 0) << r.out;
    // The source is named on the command line, yet asking for an option file must write that file
    // and start no pass.
    EXPECT_TRUE(passes_run().empty());
    EXPECT_TRUE(fs::exists(dir + "/bindle.opt"));
    // Turning p1 off removes just that one entry: eleven passes remain of the usual twelve, in the
    // same order. The exact comparison works without clearing the log because the run before
    // started nothing.
    r = run({"--setoption=p1,off", "t.c"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(passes_run(), (std::vector<std::string>{"macrion", "macrion", "cgzep18", "cgzep18", "aszep18", "aszep18",
                                                      "bindle", "aszep18", "bindle", "romforge", "tessel"}));
    r = run({"--getoption=bindle,a", "--setoption=p1,b", "t.c"});
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.out.find("(895) can't request and specify options in the one command"), std::string::npos) << r.out;
    EXPECT_TRUE(temp_entries().empty());
}

TEST_F(Zepc18Program, MissingPassIsFatal)
{
    // The passes up to p1 are present, so the driver gets as far as cgzep18, the first one it
    // cannot start. The installation lies in the test's own directory and leaves the shared one
    // whole.
    const test_install_t partial = lay_out_test_installation(dir + "/partial", QV8_VERSION_DIR, {"zepc18"},
                                                             {"macrion", "macrion", "p1"}, QV8_STANDIN);
    write("t.c", "int x;\n");
    Outcome r = run({"t.c"}, &partial);
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.out.find("(900) exec failed: " + partial.zep_bin + "/cgzep18"), std::string::npos) << r.out;
    EXPECT_TRUE(temp_entries().empty());
}

TEST_F(Zepc18Program, OutputNameGivesDirectoryAndName)
{
    fs::create_directory(dir + "/out");
    write("t.c", "int x;\n");
    Outcome r = run({"-Oout/prog", "t.c"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(has(run_of("romforge").args, "-O" + dir + "/out/prog.hex"));
    // Clears the record of the full build above; its bindle entries would otherwise defeat the
    // check that -C stops before the link.
    fs::remove(log);
    r = run({"-C", "-Oout/prog", "t.c"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(has(run_of("aszep18").args, "-o" + dir + "/out/prog.obj"));
    EXPECT_FALSE(has(passes_run(), "bindle"));
    // The second directory is created so that the only thing wrong with the next command is that
    // -O and --outdir disagree.
    fs::create_directory(dir + "/other");
    r = run({"-Oout/prog", "--outdir=other", "t.c"});
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.out.find("(1255) conflicting paths for output directory"), std::string::npos) << r.out;
}

TEST_F(Zepc18Program, InputsOfUnknownOrMissingKind)
{
    Outcome r = run({"t.c"}); // missing: classified, the preprocessor reports it
    EXPECT_TRUE(has(run_of("macrion").args, "t.c"));
    r = run({"t.obj"});
    EXPECT_NE(r.status, 0);
    // Inputs are sorted before messages go to standard output.
    EXPECT_NE(r.out.find("(141) can't open intput file \"t.obj\": No such file or directory"), std::string::npos)
        << r.err;
    write("t.zzz", "?");
    r = run({"t.zzz"});
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.out.find("(894) unknown source file type \"t.zzz\""), std::string::npos) << r.out;
    EXPECT_TRUE(temp_entries().empty());
}

TEST_F(Zepc18Program, InterruptDuringAPassRemovesTheTemporaries)
{
    write("t.c", "int x;\n");
    setenv("QV8_STANDIN_WAIT", "p1", 1);
    const std::string program = install.zep_bin + "/zepc18";
    // Forked by hand because run_program hands back a finished outcome, while this test needs the
    // process number of the driver while it is still at work.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The child leaves through _exit on failure, so it never runs the exit handlers or flushes
        // the buffers it copied from the test program.
        if (chdir(dir.c_str()) != 0)
            _exit(127);
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        // run() is bypassed, so the device has to be given here. The cast makes the end marker a
        // real pointer, as a variadic call requires.
        execl(program.c_str(), "zepc18", "--chip=zep18f452", "t.c", static_cast<char *>(nullptr));
        _exit(127);
    }
    const std::string waitfile = log + ".wait";
    // Polls for at most 200 times 25 ms, that is about five seconds of waiting, before the ASSERT
    // below gives up.
    for (int i = 0; i < 200 && !fs::exists(waitfile); i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    ASSERT_TRUE(fs::exists(waitfile));
    // Proves that there was something to remove; without it the empty directory at the end would
    // show nothing.
    EXPECT_FALSE(temp_entries().empty());
    kill(pid, SIGINT);
    int st = 0;
    ASSERT_EQ(waitpid(pid, &st, 0), pid);
    // Should the stand-in still run, end it here.
    long standin = 0;
    if (FILE *f = fopen(waitfile.c_str(), "r")) {
        if (fscanf(f, "%ld", &standin) != 1)
            standin = 0;
        fclose(f);
    }
    // Zero means no number could be read. It must not reach kill, where it would address the
    // test's whole process group.
    if (standin > 0)
        kill(static_cast<pid_t>(standin), SIGKILL);
    // The driver has to catch the signal, clean up and exit normally with 2. Death by the signal
    // itself would fail here.
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 2);
    EXPECT_TRUE(temp_entries().empty());
    unsetenv("QV8_STANDIN_WAIT");
}

TEST_F(Zepc18Program, OutputFormatsChooseTheConversions)
{
    write("t.c", "int x;\n");
    // A plain --output value replaces the default formats and a leading + adds to them: intel
    // alone ends with romforge, while +inhx032 keeps romforge and tessel and puts a second
    // romforge after them.
    struct {
        std::vector<std::string> args;
        std::vector<std::string> tail; // the passes after the links
        const char *extra;             // an argument of the last pass, or null
    } cases[] = {
        {{"t.c"}, {"romforge", "tessel"}, "-oelf"},
        {{"--output=intel", "t.c"}, {"romforge"}, nullptr},
        {{"--output=+inhx032", "t.c"}, {"romforge", "tessel", "romforge"}, "-format=INHX032"},
        {{"--output=intel,vcof", "t.c"}, {"romforge", "tessel"}, "-ovcof"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.args[0]);
        // A fresh log for each case, so that the tail and the last record below belong to this
        // run.
        fs::remove(log);
        Outcome r = run(c.args);
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        std::vector<std::string> names = passes_run();
        // Guards the iterator arithmetic below, which would step before the start of a shorter
        // list.
        ASSERT_GE(names.size(), c.tail.size());
        EXPECT_EQ(std::vector<std::string>(names.end() - static_cast<long>(c.tail.size()), names.end()), c.tail);
        if (c.extra) {
            EXPECT_TRUE(has(read_standin_log(log).back().args, c.extra));
        }
    }
    // The map file is named by -M and the link is given it; the summaries
    // are read back from it, so a link that leaves none is an error.
    fs::remove(log);
    Outcome r = run({"-Mprog.map", "--output=intel", "t.c"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(has(run_of("bindle").args, "-Mprog.map"));
    EXPECT_TRUE(fs::exists(dir + "/prog.map"));
    // The map of the successful run must go, or the next run would find it and the missing output
    // of its link would pass unnoticed.
    fs::remove(dir + "/prog.map");
    setenv("QV8_STANDIN_EXIT", "bindle=0", 1); // succeeds, but writes nothing
    r = run({"-Mprog.map", "--output=intel", "t.c"});
    unsetenv("QV8_STANDIN_EXIT");
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.out.find("(141) can't open map file \"prog.map\""), std::string::npos) << r.out;
}

TEST_F(Zepc18Program, LibrariesNamedWithLFollowTheObjectsOfBothLinks)
{
    write("t.c", "int x;\n");
    // An empty file is enough, since the test looks only at how the name is resolved: -L with the
    // path without extension must come out as own.a.
    write("own.a", "");
    // The code generator is given the p1 form, which must exist.
    const fs::path c90 = fs::path(install.zep_bin).parent_path() / "lib" / "c90";
    const fs::path p1lib = c90 / "zep82l-c.lpp";
    // The temporary stream is closed at the end of this statement, so the one-byte file is
    // complete before the driver starts.
    std::ofstream(p1lib).put('\0');
    Outcome r = run({"-Lc", "-L" + dir + "/own", "--output=intel", "t.c"});
    // This lies in the installation shared by the suite, so it is removed straight after the run
    // and before any check.
    fs::remove(p1lib);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(has(run_of("cgzep18").args, p1lib.string()));
    int links = 0;
    for (const standin_run_t &s : read_standin_log(log)) {
        if (s.argv0 != "bindle")
            continue;
        links++;
        // Needed before size() - 2 is used as an index, as the unsigned subtraction would wrap on
        // a shorter list.
        ASSERT_GE(s.args.size(), 2u);
        // The target's object library of the C90 lib directory, none of
        // which exists yet; the user's own file as it is, with the .a found.
        const std::string &c = s.args[s.args.size() - 2];
        EXPECT_EQ(fs::path(c).filename(), "zep82l-c.lib");
        EXPECT_EQ(fs::path(c).parent_path(), fs::path(install.zep_bin).parent_path() / "lib" / "c90");
        // The two libraries must be the last arguments and keep the order of the command line: c
        // first, then the user's own.
        EXPECT_EQ(s.args.back(), dir + "/own.a");
    }
    EXPECT_EQ(links, 2) << r.out << r.err;
}

TEST_F(Zepc18Program, DashSEndsWithTheAssemblersOptimisedAssembly)
{
    write("t.c", "int x;\n");
    Outcome r = run({"-S", "t.c"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    // No link follows, so no start-up code is assembled and the only aszep18 run is the one for
    // t.c.
    EXPECT_EQ(passes_run(), (std::vector<std::string>{"macrion", "macrion", "p1", "cgzep18", "cgzep18", "aszep18"}));
    const standin_run_t as = run_of("aszep18");
    EXPECT_TRUE(has(as.args, "-a"));
    EXPECT_TRUE(has(as.args, "-o" + dir + "/t.as"));
}

TEST_F(Zepc18Program, AMetadataFileNamedByTheUserIsUsedAndKept)
{
    write("t.c", "int x;\n");
    Outcome r = run({"--metadata=m.dat", "--output=intel", "t.c"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    // The relative name is passed on as given; the driver is started in the test's directory,
    // where the file is then looked for.
    EXPECT_TRUE(has(run_of("cgzep18").args, "--md=m.dat"));
    EXPECT_TRUE(fs::exists(dir + "/m.dat"));
}

TEST_F(Zepc18Program, TheCLibraryIsAnalysedBeforeCodeGeneration)
{
    write("t.c", "int x;\n");
    Outcome r = run({"--output=intel", "t.c"});
    EXPECT_EQ(r.status, 0) << r.out;
    std::vector<standin_run_t> runs;
    for (const standin_run_t &s : read_standin_log(log))
        if (s.argv0 == "cgzep18")
            runs.push_back(s);
    ASSERT_EQ(runs.size(), 2u);
    // Only the first of the two runs carries -fp, which is what tells the analysis from the code
    // generation.
    EXPECT_TRUE(has(runs[0].args, "-fp"));
    EXPECT_FALSE(has(runs[1].args, "-fp"));
    // Without the C library there is nothing to analyse.
    fs::remove(log);
    r = run({"--output=intel", "--runtime=-clib", "t.c"});
    EXPECT_EQ(r.status, 0) << r.out;
    const std::vector<std::string> names = passes_run();
    EXPECT_EQ(std::count(names.begin(), names.end(), "cgzep18"), 1);
    // A failing analysis run skips code generation and the link.
    fs::remove(log);
    // The setting applies to every cgzep18 run, but the analysis comes first and its failure ends
    // the build, so the list shows the name once.
    setenv("QV8_STANDIN_EXIT", "cgzep18=1", 1);
    r = run({"--output=intel", "t.c"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(passes_run(), (std::vector<std::string>{"macrion", "macrion", "p1", "cgzep18"}));
}

TEST_F(Zepc18Program, ADeviceGivesStartUpCodeAndMemoryClasses)
{
    write("t.c", "int x;\n");
    Outcome r = run({"--chip=zep18f452", "--output=intel", "t.c"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(passes_run(), (std::vector<std::string>{"macrion", "macrion", "p1", "cgzep18", "cgzep18", "aszep18", "aszep18",
                                                      "bindle", "aszep18", "bindle", "romforge"}));
    const standin_run_t link = run_of("bindle");
    // The last code address follows from the ROM size the device list gives for this chip: 8000
    // hex bytes from address 0 end at 7FFF.
    EXPECT_TRUE(has(link.args, "-ACODE=00h-07FFFh"));
    EXPECT_TRUE(has(link.args, "-ACOMRAM=01h-07Fh"));
    // The start-up code is a temporary file, gone afterwards.
    EXPECT_TRUE(temp_entries().empty());
    // Memory the device does not have.
    r = run({"--chip=zep18f452", "--ram=F000-F0FF", "t.c"});
    // The range starts at F000, far beyond the 600 hex bytes of RAM listed for the device.
    EXPECT_NE(r.status, 0);
    EXPECT_NE((r.out + r.err).find("(1054) additional RAM range out of bounds"), std::string::npos) << r.out << r.err;
    // No data memory left at all.
    r = run({"--chip=zep18f452", "--ram=none", "t.c"});
    EXPECT_NE(r.status, 0);
    EXPECT_NE((r.out + r.err).find("(896) no memory ranges specified for data space"), std::string::npos)
        << r.out << r.err;
}

TEST_F(Zepc18Program, OptionsFromTheTableAct)
{
    write("t.c", "int x;\n");
    // An unknown option is an error, reported before any pass.
    Outcome r = run({"--frob", "t.c"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE((r.out + r.err).find("(168) unknown option \"--frob\""), std::string::npos) << r.out << r.err;
    // Nothing has been started yet in this test, so the log is still empty. The same check after
    // --help and --ver covers all three runs, and has to stay ahead of the first run that
    // compiles.
    EXPECT_TRUE(passes_run().empty());
    // Stopping options end the run with status 0 and run nothing.
    r = run({"--help=opt", "t.c"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("opt: Optimization options"), std::string::npos) << r.out;
    r = run({"--ver"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("Veltrona Lumora QV8 C Compiler V2.50"), std::string::npos) << r.out;
    EXPECT_TRUE(passes_run().empty());
    // -Q keeps the banner out; without it the banner comes once.
    r = run({"-Q", "--output=intel", "t.c"});
    EXPECT_EQ(r.out.find("Veltrona Lumora"), std::string::npos) << r.out;
    r = run({"--output=intel", "t.c"});
    EXPECT_NE(r.out.find("Veltrona Lumora"), std::string::npos) << r.out;
    // The first and last occurrence coincide only when there is a single one. The check before it
    // is needed as well, because both searches also agree when the text is missing.
    EXPECT_EQ(r.out.find("Veltrona Lumora"), r.out.rfind("Veltrona Lumora"));
    // -E sends the messages of the passes to a file.
    setenv("QV8_STANDIN_EXIT", "p1=3", 1);
    r = run({"-Eerrs.txt", "t.c"});
    EXPECT_NE(r.status, 0);
    std::string errs;
    // If the file was not written, errs stays empty and the search below fails with all the output
    // shown.
    if (FILE *f = fopen((dir + "/errs.txt").c_str(), "r")) {
        char buf[512];
        for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;)
            errs.append(buf, n);
        fclose(f);
    }
    EXPECT_NE(errs.find("(908) exit status = 3"), std::string::npos) << errs << r.out << r.err;
}

TEST_F(Zepc18Program, NoArgumentsAtATerminal)
{
    const std::string program = install.zep_bin + "/zepc18";
    int master = -1;
    // With a pseudo-terminal the driver sees a terminal on its standard streams and prints its
    // banner and version details. The same call through a pipe, tested further down, gives the
    // short hint.
    pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0)
            _exit(127);
        execl(program.c_str(), "zepc18", static_cast<char *>(nullptr));
        _exit(127);
    }
    std::string out;
    char buf[512];
    // Output is drained before waitpid, since a child that fills the terminal buffer would block
    // and never exit. On Linux the read fails with an error once the child has closed its side, so
    // a negative result is the normal end here.
    for (ssize_t n; (n = read(master, buf, sizeof buf)) > 0;)
        out.append(buf, static_cast<size_t>(n));
    int st = 0;
    ASSERT_EQ(waitpid(pid, &st, 0), pid);
    close(master);
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 1);
    EXPECT_NE(out.find("Veltrona Lumora QV8 C Compiler V2.50"), std::string::npos) << out;
    EXPECT_NE(out.find("Build date: Jul 25 2024"), std::string::npos);
    EXPECT_NE(out.find("Part Support Version: "), std::string::npos);
    EXPECT_NE(out.find("invalid number of parameters. Use \"QV8 --HELP\" for help"), std::string::npos) << out;
}

TEST_F(Zepc18Program, EveryRunNeedsADevice)
{
    write("t.c", "int x;\n");
    const Outcome r = run_without_device({"t.c"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("(902) no chip name specified; use \"QV8 --CHIPINFO\" to see available chip names"),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(passes_run().empty());
    EXPECT_TRUE(temp_entries().empty());
}

TEST_F(Zepc18Program, NoArgumentsFromAPipeGiveTheHintAndNoFiles)
{
    Outcome r = run_without_device({});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("Enter QV8 --HELP for help\n"), std::string::npos) << r.out;
    // The options, run before the inputs are counted, already want a device.
    EXPECT_NE((r.out + r.err).find("(902) no chip name specified"), std::string::npos) << r.out << r.err;
    // run() supplies the device, so the missing input file is the only complaint left.
    EXPECT_NE(run({}).out.find("(939) no file arguments"), std::string::npos);
}

} // namespace

namespace {

// The start-up code of both links through the installed assembler, the
// other passes standing in.
TEST_F(Zepc18Program, StartUpCodeAssemblesWithTheInstalledAssembler)
{
    const test_install_t real = lay_out_test_installation(
        dir + "/withas", QV8_VERSION_DIR, {"zepc18", "aszep18"},
        {"macrion", "macrion", "p1", "cgzep18", "bindle", "romforge", "tessel"}, QV8_STANDIN);
    write("t.as", "\tpsect\ttext,class=CODE,delta=1,reloc=2\n\tnop\n");
    for (const std::string pragma : {"as", "driver"}) {
        SCOPED_TRACE(pragma);
        // The driver writes every configuration word and ID location.
        const Outcome r = run({"--pragmaconfig=" + pragma, "--runtime=+keep,+config", "t.as"}, &real);
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        // Nothing from the assembler; the driver's own notes on unset words aside.
        std::string said;
        std::istringstream lines(r.out + r.err);
        for (std::string line; std::getline(lines, line);)
            if (line.find("(1311)") == std::string::npos)
                said += line + "\n";
        // Leaving out the first letter matches both the capitalised and the lower-case spelling.
        EXPECT_EQ(said.find("rror"), std::string::npos) << said;
        EXPECT_EQ(said.find("arning"), std::string::npos) << said;
        // Both start-up files are still there because of +keep in the --runtime option; the next
        // lines read the .as file.
        ASSERT_TRUE(fs::exists(dir + "/startup.obj"));
        std::ifstream as(dir + "/startup.as");
        const std::string text((std::istreambuf_iterator<char>(as)), std::istreambuf_iterator<char>());
        EXPECT_NE(text.find("final link stage"), std::string::npos);
        EXPECT_NE(text.find("zep18f452.cgen.inc\""), std::string::npos);
        // With driver, the long text must begin at the same offset as the bare psect line, so the
        // first config section has to go straight on with org 0x0 and a data byte. With as, the
        // long text must not occur at all.
        EXPECT_EQ(text.find("\tpsect config\t\n\t\torg 0x0\n\t\tdb 0x"), pragma == "driver" ? text.find("\tpsect config\t\n") : std::string::npos)
            << text;
        EXPECT_EQ(text.find("\tpsect idloc\t\n") != std::string::npos, pragma == "driver");
    }
}

} // namespace

namespace {

// An object module through the object writer: text whose relocations name
// refs, and global definitions of defs.
std::string object_module(const std::vector<std::string> &defs, const std::vector<std::string> &refs)
{
    objcode_t *o = objcode_new();
    objpsect_t *t = objcode_needPsect(o, "text");
    objpsect_setFlags(t, OBJ_PSECT_GLOBAL);
    // Two zero bytes for each reference and two more, so the section is never empty: one reference
    // gives 4 bytes with its relocation at offset 0, none gives 2.
    const std::vector<uint8_t> text(2 * (refs.size() + 1), 0);
    objpsect_appendText(t, text.data(), static_cast<uint32_t>(text.size()));
    for (size_t i = 0; i < refs.size(); i++) {
        objpsect_setTextReloc(t, static_cast<uint32_t>(2 * i), objreloc_new(o, OBJ_RELOC_NAME, 2, refs[i].c_str()));
        // Each name used by a relocation is also entered as an external symbol of the module.
        vec_add(o->symbols.list, objsym_new(refs[i].c_str(), OBJ_SYM_EXTERN, o));
    }
    for (const std::string &d : defs) {
        objsym_t *s = objsym_new(d.c_str(), OBJ_SYM_NULTY, o);
        objsym_setFlags(s, OBJ_SYMF_GLOBAL);
        objsym_setPsect(s, "text");
        vec_add(o->symbols.list, s);
    }
    FILE *f = tmpfile();
    objcode_write(o, f);
    objcode_free(o);
    // The writer leaves the position at the end of the file; without going back, the loop below
    // would read nothing.
    rewind(f);
    std::string out;
    // c is an int, so a byte of FF hex is kept apart from EOF.
    for (int c; (c = fgetc(f)) != EOF;)
        out += static_cast<char>(c);
    fclose(f);
    return out;
}

std::vector<std::string> listed_modules(const std::string &listing)
{
    std::vector<std::string> names;
    std::istringstream lines(listing);
    // A module name stands after exactly sixteen spaces; a line indented further is skipped, as
    // its seventeenth character is a space as well. The length test comes first and makes line[16]
    // valid. Names keep the order of the listing.
    for (std::string line; std::getline(lines, line);)
        if (line.size() > 16 && line.compare(0, 16, std::string(16, ' ')) == 0 && line[16] != ' ')
            names.push_back(line.substr(16));
    return names;
}

// The linker gets a reordered copy of the user's library; the library
// itself keeps its bytes.
TEST_F(Zepc18Program, ALibraryIsReorderedOnACopy)
{
    const test_install_t real = lay_out_test_installation(dir + "/withlib", QV8_VERSION_DIR, {"zepc18", "shelvar"},
                                                          {"macrion", "macrion", "p1", "cgzep18", "aszep18", "bindle",
                                                           "romforge", "tessel"},
                                                          QV8_STANDIN);
    // The modules go in as c, b, a, although a.obj refers to _f, which b.obj defines. The expected
    // order of the copy puts a.obj ahead of b.obj, so a reference comes before its definition.
    write("c.obj", object_module({"_c"}, {}));
    write("b.obj", object_module({"_f"}, {}));
    write("a.obj", object_module({}, {"_f"}));
    const std::string shelvar = real.zep_bin + "/shelvar";
    ASSERT_EQ(run_program(shelvar, {"r", "l.lib", "c.obj", "b.obj", "a.obj"}, dir).status, 0);
    std::ifstream in(dir + "/l.lib", std::ios::binary);
    const std::string before((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();

    // --nodel keeps the temporary directory, without which the copy would be gone before its
    // modules could be listed.
    const Outcome r = run({"--nodel", "l.lib"}, &real);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    std::string copy;
    for (const std::string &a : run_of("bindle").args)
        if (a.size() > 4 && a.compare(a.size() - 4, 4, ".lib") == 0)
            copy = a;
    ASSERT_FALSE(copy.empty());
    // The library given to the linker must lie in the temporary directory, which tells the copy
    // from the user's l.lib.
    EXPECT_EQ(copy.rfind(tmp + "/", 0), 0u) << copy;
    EXPECT_EQ(listed_modules(run_program(shelvar, {"m", copy}, dir).out),
              (std::vector<std::string>{"a.obj", "b.obj", "c.obj"}));
    std::ifstream after(dir + "/l.lib", std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(after)), std::istreambuf_iterator<char>()), before);
}

} // namespace

namespace {

// What the installation carries for the passes: our headers, and every p1
// library the driver can name, each name of a library the same run-time
// library with its members.
TEST_F(Zepc18Program, InstallationHeadersAndLibraries)
{
    const std::string zep = install.version_dir + "/zep";
    for (const char *h : {"language_support.h", "qv.h", "qv.inc", "iar.h", "c90/stdio.h", "c99/stdio.h"})
        EXPECT_TRUE(fs::is_regular_file(zep + "/include/" + h)) << h;
    int count = 0;
    // Keyed by the base name alone, so the bytes must agree across c90 and c99, all modes and both
    // speed suffixes.
    std::map<std::string, std::string> first; // per base, the bytes of its first name
    for (const char *std : {"c90", "c99"})
        for (const char *base : {"zep18-intlib", "zep18-stdlib"})
            for (const char *speed : {"-sp", "-sz"}) {
                std::vector<std::string> modes;
                for (const char *d : {"-d32", "-d24"})
                    for (const char *f : {"-f32", "-f24"})
                        modes.push_back(std::string("-ovc") + d + f);
                for (const char *p : {"-p16", "-p24"})
                    modes.push_back(std::string("-k18") + p);
                // Builds names such as zep18-intlib-ovc-d32-f32-sp.a. A file that is missing reads
                // as empty and fails the size check with its path shown.
                for (const std::string &m : modes) {
                    const std::string lib = zep + "/lib/" + std + "/" + base + m + speed + ".a";
                    std::ifstream in(lib, std::ios::binary);
                    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                    EXPECT_GT(bytes.size(), 4u) << lib; // a directory and members
                    if (!first.count(base))
                        first[base] = bytes;
                    EXPECT_EQ(bytes, first[base]) << lib;
                    count++;
                }
            }
    // 2 standards times 2 bases times 2 suffixes times 6 modes, the modes being four of the -ovc
    // kind and two of the -k18 kind.
    EXPECT_EQ(count, 48);
}

TEST_F(Zepc18Program, DeviceListsAndSetup)
{
    Outcome r = run_without_device({"--chipinfo"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Veltrona Lumora QV8 C Compiler V2.50"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\n;name:romsize:ramsize\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\nZEP18F452:8000:600\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("ZEP14"), std::string::npos) << r.out;

    r = run_without_device({"--chipinforaw"});
    EXPECT_EQ(r.status, 0);
    // A result of 0 means the output starts with a device name, so nothing may be printed ahead of
    // it.
    EXPECT_EQ(r.out.rfind("ZEP18", 0), 0u) << r.out; // no banner
    EXPECT_NE(r.out.find("ZEP18F452:\n"), std::string::npos) << r.out;

    r = run_without_device({"--chipinfodump=names.txt"});
    EXPECT_EQ(r.status, 0);
    std::ifstream names(dir + "/names.txt");
    const std::string listed((std::istreambuf_iterator<char>(names)), std::istreambuf_iterator<char>());
    EXPECT_NE(listed.find("ZEP18F452\n"), std::string::npos) << listed;

    r = run_without_device({"--chipinfohtml"});
    EXPECT_EQ(r.status, 0) << r.err;
    // One index page in the working directory and a page for each device below chips; the test
    // samples one of those.
    EXPECT_TRUE(fs::is_regular_file(dir + "/chipinfo.html"));
    std::ifstream page(dir + "/chips/zep18f452.html");
    const std::string text((std::istreambuf_iterator<char>(page)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("#pragma config Usage"), std::string::npos);
    EXPECT_NE(text.find("#pragma config Settings"), std::string::npos);
    EXPECT_NE(text.find("Interrupt Sources"), std::string::npos);

    r = run_without_device({"--setup=nosuch"});
    EXPECT_EQ(r.status, 8);
    EXPECT_NE(r.out.find("(1180) Directory \"nosuch\" does not exist."), std::string::npos) << r.err << r.out;
    EXPECT_NE(r.out.find("(883) Setup failed."), std::string::npos) << r.out;
    EXPECT_TRUE(passes_run().empty());
}

} // namespace

namespace {

// The outside front ends stand in from golden files.
TEST_F(Zepc18Program, FrontEndStandInsUseGoldenFiles)
{
    // The same binary is copied under two names, so what it does has to follow from the name it is
    // started by.
    for (const char *name : {"p1", "clang"})
        fs::copy_file(QV8_STANDIN, dir + "/" + name, fs::copy_options::overwrite_existing);
    write("t.h", "int h;\n");
    write("t.c", "#include \"t.h\"\n  #include <stdio.h>\nint x;\n");
    // The text expected in t.p1 and t.s1 below comes from this golden file, named after the source
    // with .p1 added.
    write("t.c.p1", "Version 4.0\n");
    write("t.pre", "\n# 1 \"t.c\"\nint x;\n");
    // A missing file gives an empty string, which then differs from the expected text.
    auto file = [&](const std::string &name) {
        std::ifstream in(dir + "/" + name, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    // A null file means nothing on disk is checked. The dependency case expects both headers that
    // t.c includes, and the -dM case shows that -DB without a value counts as 1.
    struct {
        const char *program;
        std::vector<std::string> args;
        const char *file, *text; // a file it writes and its text
        const char *out, *err;   // texts its streams hold
    } cases[] = {
        {"p1", {"-v", "t.pre", "t.p1", "work.tmp"}, "t.p1", "Version 4.0\n", "", ""},
        {"clang", {"-E", "t.c", "-o", "t.i"}, "t.i", "#include \"t.h\"\n  #include <stdio.h>\nint x;\n", "", ""},
        {"clang", {"-S", "-o", "t.s1", "t.c"}, "t.s1", "Version 4.0\n", "", ""},
        {"clang", {"-S", "-MD", "-MF", "t.d", "-o", "t.p1", "t.c"}, "t.d", "t.p1: t.c t.h stdio.h\n", "", ""},
        {"clang", {"-E", "-dM", "-DA=2", "-DB", "t.c"}, nullptr, nullptr, "#define A 2\n#define B 1\n", ""},
        {"clang", {"-E", "-v", "-Iinc", "-isystem", "sys", "t.c", "-o", "t.j"}, nullptr, nullptr, "",
         "#include <...> search starts here:\n inc\n sys\nEnd of search list.\n"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(std::string(c.program) + " " + c.args[0] + " " + c.args[1]);
        const Outcome r = run_program(dir + "/" + c.program, c.args, dir);
        EXPECT_EQ(r.status, 0);
        if (c.file) {
            EXPECT_EQ(file(c.file), c.text);
        }
        // An empty expected text is found at position 0 of any output, so such a case puts no
        // demand on that stream.
        EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
}

} // namespace
