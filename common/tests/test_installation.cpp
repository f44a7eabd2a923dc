/*
 * Checks how a program finds its installation from its own path, which directories follow from
 * that, and what the version banner prints. The program path, the directories found and the
 * registry settings live in the process, not in the fixture, so each test starts from a reset and
 * leaves one behind. A query such as qvinstdir or reg_instdir runs the search itself when none has
 * been made since the reset, which is why most tests only set a program path and then ask. The
 * CopiedProgram tests repeat the check with a separate process that sees nothing of the state set
 * up here.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "osdep.h"
#include "qvdebug.h"
#include "qvinstdir.h"
#include "registry.h"
#include "scratch.h"

namespace {

// Null answers become text, so that they can be compared and printed like any other; a std::string
// must not be built from a null pointer.
std::string str(const char *s)
{
    return s ? s : "(null)";
}

// The ASSERT leaves only this helper, not the test that called it. Directories that exist already
// are accepted, so calls may overlap.
void make_dirs(const std::string &path)
{
    ASSERT_TRUE(osd_isdir(path.c_str()) || osd_mkdirs(path.c_str()) == 0) << path;
}

// <scratch>/inst/2.50 with bin, zep/bin and zep-as/bin, and a second
// installation <scratch>/bare/2.50 without the zep directory.
class Installation : public testing::Test {
protected:
    void SetUp() override
    {
        inst = scratch / "inst";
        ver = inst + "/2.50";
        // Creating zep/bin also creates zep, the directory that marks a full installation. The
        // tools directory is there for the case of a program outside any bin directory.
        for (const char *d : {"bin", "Bin", "tools", "zep/bin", "zep/dat", "zep-as/bin"})
            make_dirs(ver + "/" + d);
        make_dirs(scratch / "bare/2.50/bin");
        reset();
    }
    void TearDown() override { reset(); }

    void reset()
    {
        osd_set_progpath(nullptr);
        qvinstdir_reset();
        reg_reset();
    }
    // The reset comes first, as directories found for an earlier program would otherwise still
    // answer. The program itself need not exist: only its path is examined.
    void run_from(const std::string &program)
    {
        reset();
        osd_set_progpath(program.c_str());
    }

    ScratchDir scratch;
    std::string inst, ver;
};

TEST_F(Installation, FoundFromTheProgramPath)
{
    struct Case {
        std::string program;
        bool found;
    };
    const Case cases[] = {
        {ver + "/bin/prog", true},
        {ver + "/zep/bin/prog", true},
        {ver + "/zep-as/bin/prog", true},
        {ver + "/Bin/prog", true},     // "bin" is compared without case
        {ver + "/bin/./prog", true},   // a trailing "." of the directory is dropped
        {ver + "/tools/prog", false},  // not a bin directory
        {scratch / "bare/2.50/bin/prog", false}, // no zep directory
        {"/bin/prog", false},
        {"prog", false},
    };
    // For zep/bin/prog the search drops prog, bin and zep to reach the version directory, whose
    // parent is the install directory. After a failed search all three queries must give null, not
    // a partial answer.
    for (const Case &c : cases) {
        run_from(c.program);
        EXPECT_EQ(set_qvinstall_paths(), c.found) << c.program;
        EXPECT_EQ(str(qvinstdir(QVINSTDIR_VERSION)), c.found ? ver : "(null)") << c.program;
        EXPECT_EQ(str(qvinstdir(QVINSTDIR_INSTALL)), c.found ? inst : "(null)") << c.program;
        EXPECT_EQ(str(reg_instdir(REG_DAT)), c.found ? ver + "/zep/dat" : "(null)") << c.program;
    }
}

TEST_F(Installation, DirectoriesOfTheVersionDirectory)
{
    run_from(ver + "/bin/prog");
    // The names stand in the order of the constants from QVINSTDIR_BIN on, and i - QVINSTDIR_BIN
    // is the index. A constant added before QVINSTDIR_LAST needs its name here, or the loop reads
    // past the array. Directories such as docs and qel are not in the scratch tree, so the answers
    // are joined names, not checked on disk.
    const char *names[] = {"bin", "docs", "include", "etc", "zep", "qel", "lmasmx", "zep-as"};
    for (int i = QVINSTDIR_BIN; i < QVINSTDIR_LAST; i++)
        EXPECT_EQ(str(qvinstdir(i)), ver + "/" + names[i - QVINSTDIR_BIN]);
    EXPECT_EQ(qvinstdir(QVINSTDIR_LAST), nullptr);
    EXPECT_EQ(qvinstdir(-1), nullptr);
}

TEST_F(Installation, DirectoriesOfEachKind)
{
    // Kinds are resolved below zep, not below the version directory. The C library name is
    // appended for the library, sources and C library include kinds, while REG_INCLUDE ignores it.
    run_from(ver + "/zep/bin/prog");
    const std::string zep = ver + "/zep";
    struct Case {
        int kind;
        const char *c_stdlib;
        std::string dir;
    };
    const Case cases[] = {
        {REG_BASE, nullptr, zep},
        {REG_BIN, nullptr, zep + "/bin"},
        {REG_LIB, nullptr, zep + "/lib"},
        {REG_LIB, "c99", zep + "/lib/c99"},
        {REG_HELP, nullptr, zep + "/help"},
        {REG_INCLUDE, "c99", zep + "/include"},
        {REG_DAT, nullptr, zep + "/dat"},
        {REG_SOURCES, nullptr, zep + "/sources"},
        {REG_SOURCES, "c90", zep + "/sources/c90"},
        {REG_RESOURCES, nullptr, zep + "/resources"},
        {REG_DOCS, nullptr, zep + "/docs"},
        {REG_CLIB_INCLUDE, "c99", zep + "/include/c99"},
        {REG_CLIB_INCLUDE, nullptr, zep + "/include"}, // no choice: plain include
    };
    for (const Case &c : cases) {
        // The choice stays in force until the next call, so each case sets its own; null takes it
        // back.
        reg_set_c_stdlib(c.c_stdlib);
        EXPECT_EQ(str(reg_get_c_stdlib()), str(c.c_stdlib));
        EXPECT_EQ(str(reg_instdir(c.kind)), c.dir) << c.kind << " " << str(c.c_stdlib);
    }
    for (int kind : {-1, 9, 11})
        EXPECT_EQ(reg_instdir(kind), nullptr) << "no kind " << kind;
}

TEST_F(Installation, WithoutAZepTreeTheVersionDirectoryIsTheBase)
{
    std::string bare = scratch / "bare/2.50";
    // A directory given outright needs no zep directory, unlike one found from a program path.
    // Here 0 means success and 1 failure, the reverse of reg_set_path below.
    EXPECT_EQ(qvinstdir_set(bare.c_str()), 0);
    EXPECT_EQ(str(qvinstdir(QVINSTDIR_INSTALL)), scratch / "bare");
    EXPECT_EQ(str(reg_instdir(REG_DAT)), bare + "/dat");
    EXPECT_EQ(str(reg_instdir(REG_BASE)), bare);
    EXPECT_EQ(qvinstdir_set((scratch / "missing").c_str()), 1);
    EXPECT_EQ(qvinstdir_set(nullptr), 1);
    EXPECT_EQ(str(qvinstdir(QVINSTDIR_VERSION)), bare) << "a failed set changes nothing";
}

TEST_F(Installation, OverridesReplaceTheBaseOfTheirKind)
{
    run_from(ver + "/bin/prog");
    std::string d = scratch / "override";
    make_dirs(d);
    // The override replaces the zep part only: the subdirectory of the kind is still appended,
    // giving override/dat.
    EXPECT_EQ(reg_set_path(REG_DAT, d.c_str()), 1);
    EXPECT_EQ(str(reg_instdir(REG_DAT)), d + "/dat");
    EXPECT_EQ(reg_set_path(REG_BIN, d.c_str()), 1);
    EXPECT_EQ(str(reg_instdir(REG_BIN)), d + "/bin");
    EXPECT_EQ(reg_set_path(REG_INCLUDE, d.c_str()), 1);
    reg_set_c_stdlib("c99");
    EXPECT_EQ(str(reg_instdir(REG_INCLUDE)), d + "/include");
    // The include override serves both include kinds. The c99 chosen above also shows in the
    // library path below.
    EXPECT_EQ(str(reg_instdir(REG_CLIB_INCLUDE)), d + "/include/c99");
    EXPECT_EQ(reg_set_path(REG_LIB, d.c_str()), 1);
    EXPECT_EQ(str(reg_instdir(REG_LIB)), d + "/lib/c99");

    // Only existing directories, and only the kinds that have overrides.
    EXPECT_EQ(reg_set_path(REG_DAT, (scratch / "missing").c_str()), 0);
    EXPECT_EQ(str(reg_instdir(REG_DAT)), d + "/dat");
    // The directory exists, so it is the kind that is refused here.
    EXPECT_EQ(reg_set_path(REG_HELP, d.c_str()), 0);
    EXPECT_EQ(reg_set_path(REG_BASE, d.c_str()), 0);
    EXPECT_EQ(str(reg_instdir(REG_HELP)), ver + "/zep/help");

    // Null removes the override and counts as success; the directory below zep is back.
    EXPECT_EQ(reg_set_path(REG_DAT, nullptr), 1);
    EXPECT_EQ(str(reg_instdir(REG_DAT)), ver + "/zep/dat");
}

TEST_F(Installation, MakingPaths)
{
    run_from(ver + "/bin/prog");
    EXPECT_EQ(str(reg_mkpath(REG_DAT, "ini/x.ini")), ver + "/zep/dat/ini/x.ini");
    for (int kind : {REG_BASE, REG_DAT, REG_CLIB_INCLUDE})
        EXPECT_EQ(str(reg_mkpath(kind, "/abs/x.h")), "/abs/x.h");
    // An absolute name is returned as it is and works even without an installation, while a
    // relative one then gives null.
    run_from("/nowhere/prog");
    EXPECT_EQ(reg_mkpath(REG_DAT, "x"), nullptr);
    EXPECT_EQ(str(reg_mkpath(REG_DAT, "/abs/x")), "/abs/x");
    EXPECT_EQ(reg_setup("/anything"), 0);
}

TEST(Version, Strings)
{
    EXPECT_STREQ(reg_get_version(), "2.50");
    EXPECT_STREQ(version_string(), "2.50");
}

TEST(Version, Banner)
{
    testing::internal::CaptureStdout();
    reg_print_version("driver");
    // The comparison is exact, so the blank after the version and the empty release field are part
    // of the expected text.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "\nProduct:\tQV8\nComponent:\tdriver\nVersion:\t2.50 \nBuild date:\tJul 25 2024\n"
              "Release:\t\nBuild number:\t20240725155939\n");
}

// The tree the build lays out is one the programs find themselves in.
TEST(BuildTree, HasTheInstallationShape)
{
    const std::string ver = QV8_VERSION_DIR;
    for (const char *d : {"bin", "docs", "zep", "zep/bin", "zep/dat/ini", "zep/dat/cfgdata",
                          "zep-as/bin"})
        EXPECT_TRUE(osd_isdir((ver + "/" + d).c_str())) << d;
    EXPECT_EQ(std::string(osd_basename(ver.c_str())), "v2.50");
    // This test has no fixture, so it clears the state before and after by itself.
    qvinstdir_reset();
    osd_set_progpath((ver + "/zep/bin/prog").c_str());
    EXPECT_EQ(str(qvinstdir(QVINSTDIR_VERSION)), ver);
    // The caller owns the string from osd_dirname and must free it.
    char *parent = osd_dirname(ver.c_str());
    EXPECT_EQ(str(qvinstdir(QVINSTDIR_INSTALL)), str(parent));
    EXPECT_EQ(std::string(osd_basename(parent)), "qv8");
    free(parent);
    EXPECT_EQ(str(reg_instdir(REG_DAT)), ver + "/zep/dat");
    osd_set_progpath(nullptr);
    qvinstdir_reset();
}

// A real program, copied into an installation, finds it from its own path.
class CopiedProgram : public Installation {
protected:
    // EXPECT is used because ASSERT cannot leave a function that returns a value. The copy is
    // closed before it is run, and chmod is needed because fopen creates files without execute
    // permission.
    std::string install_probe(const std::string &dir)
    {
        std::string dest = dir + "/probe";
        FILE *in = fopen(OSDEP_PROBE, "rb");
        FILE *out = fopen(dest.c_str(), "wb");
        EXPECT_TRUE(in && out);
        if (!in || !out)
            return dest;
        char buf[65536];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, in)) > 0)
            fwrite(buf, 1, n, out);
        fclose(in);
        fclose(out);
        chmod(dest.c_str(), 0755);
        return dest;
    }
    // Reads to the end of the output before closing, then requires exit status 0. A program that
    // did not start gives a text that no expected output matches.
    std::string run(const std::string &program, const char *mode)
    {
        FILE *f = osd_popen(program.c_str(), mode, nullptr);
        if (!f)
            return "(not run)";
        std::string text;
        int c;
        while ((c = fgetc(f)) != EOF)
            text += static_cast<char>(c);
        EXPECT_EQ(osd_pclose(f), 0);
        return text;
    }
};

TEST_F(CopiedProgram, FindsItsInstallation)
{
    std::string found = ver + "\n" + inst + "\n" + ver + "/zep/dat\n";
    EXPECT_EQ(run(install_probe(ver + "/bin"), "where"), found);
    EXPECT_EQ(run(install_probe(ver + "/zep/bin"), "where"), found);
    EXPECT_EQ(run(install_probe(scratch / "bare/2.50/bin"), "where"), "(null)\n(null)\n(null)\n");
    EXPECT_EQ(run(install_probe(ver + "/tools"), "where"), "(null)\n(null)\n(null)\n");
}

TEST_F(CopiedProgram, PrintsTheBanner)
{
    std::string banner = run(install_probe(ver + "/bin"), "version");
    EXPECT_EQ(banner, "\nProduct:\tQV8\nComponent:\tcode generator\nVersion:\t2.50 \n"
                      "Build date:\tJul 25 2024\nRelease:\t\nBuild number:\t20240725155939\n");
}

TEST_F(CopiedProgram, RomforgeHasItsOwnRelease)
{
    EnvGuard env;
    // The probe is a child process, so the tool is chosen through the environment it inherits.
    env.set("OSDEP_PROBE_TOOL", "romforge");
    std::string banner = run(install_probe(ver + "/bin"), "version");
    EXPECT_EQ(banner, "\nProduct:\tRomforge\nComponent:\tromforge\nVersion:\t3.00 \n"
                      "Build date:\tOct 26 2023\nRelease:\t\nBuild number:\t20231026210952\n");
}

TEST_F(Installation, TraceSaysWhyNothingWasFound)
{
    struct Case {
        std::string program;
        const char *line;
    };
    // Each case fails one step later: the directory is not bin, nothing lies above bin, and
    // finally the shape is right but zep is absent.
    const Case cases[] = {
        {ver + "/tools/prog", "ERROR - the application is not running from a 'bin' directory"},
        {"bin/prog", "ERROR - path not deep enough?"},
        {scratch / "bare/2.50/bin/prog", "Could not locate installation directory"},
    };
    for (const Case &c : cases) {
        FILE *trace = tmpfile();
        ASSERT_NE(trace, nullptr);
        db_set_trace_stream(trace);
        run_from(c.program);
        EXPECT_FALSE(set_qvinstall_paths());
        // The stream is detached before it is closed, so that later tracing cannot write to it.
        // The rewind is required between writing and reading the same stream.
        db_set_trace_stream(nullptr);
        rewind(trace);
        std::string text;
        int ch;
        while ((ch = fgetc(trace)) != EOF)
            text += static_cast<char>(ch);
        fclose(trace);
        EXPECT_NE(text.find(std::string(c.line) + "\n"), std::string::npos) << text;
    }
}

} // namespace
