// Outputs that are not regular files, links as outputs, and write errors.
#include <csignal>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "run_fixture.h"

namespace {

// The device files lie in the scratch directory, so a program that wrongly replaces its output
// with a new file does so to these and not to the system's own devices.
class MacrionOutputs : public ProgramTest {
protected:
    // A null and a full device of the test's own; false when they cannot be
    // made (not root).
    bool make_devices()
    {
        return mknod((dir + "/null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0 &&
               mknod((dir + "/full").c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0;
    }
    bool is_device(const std::string &name)
    {
        struct stat st;
        // lstat does not follow links, so a regular file or a link put in the device's place is
        // noticed.
        return lstat((dir + "/" + name).c_str(), &st) == 0 && S_ISCHR(st.st_mode);
    }
};

bool has_part(const std::string &s, const std::string &part)
{
    return s.find(part) != std::string::npos;
}

TEST_F(MacrionOutputs, DevicesAreWrittenInPlace)
{
    if (!make_devices())
        GTEST_SKIP() << "devices cannot be made here";
    write("s.c", "#define A 1\nint x = A;\n");
    write("s.i", "\n# 1 \"s.c\"\nint x;\n");
    write("s.p1", "\"1 s.c\n");
    // The null device takes everything and the full device fails each write, so the same command
    // must succeed on one and fail on the other. With -Efull the messages themselves cannot be
    // written, so only the status is checked. s.i and s.p1 serve the merge by tavro.
    struct {
        const char *program, *args;
        int status;
        const char *message; // part of the error text; null when none
    } cases[] = {
        {"macrion", "s.c null", 0, nullptr},
        {"macrion", "-dM s.c null", 0, nullptr},
        {"macrion", "s.c full", 1, "(413) write error on \"full\""},
        {"macrion", "-dM s.c full", 1, "(413) write error on \"full\""},
        {"macrion", "-Efull -DA=2 s.c o.i", 1, nullptr},
        {"macrion", "--udf=null s.c o.i", 1, "(2340)"},
        {"tavro", "s.c -onull", 0, nullptr},
        {"tavro", "s.c -ofull", 1, "could not write lst file"},
        {"tavro", "s.i s.p1 -onull", 0, nullptr},
    };
    for (const auto &c : cases) {
        run_result_t r = run(c.program, c.args);
        EXPECT_EQ(r.status, c.status) << c.args << ": " << r.err;
        if (c.message) {
            EXPECT_TRUE(has_part(r.err, c.message)) << c.args << ": " << r.err;
        }
        // Checked after every case, so that the command which replaced a device is the one named
        // in the failure.
        EXPECT_TRUE(is_device("null") && is_device("full")) << c.args;
    }
    // A report normally adds two files named after its target; here neither may have been left
    // behind.
    EXPECT_FALSE(exists("main_null"));
    EXPECT_FALSE(exists("toc_null"));
}

TEST_F(MacrionOutputs, StandardOutputOnAFullDevice)
{
    if (!make_devices())
        GTEST_SKIP() << "devices cannot be made here";
    write("s.c", "#define A 1\nint x = A;\n");
    // run adds its redirections after the arguments, and the "#" turns them into a shell comment.
    // Errors still go to .stderr, because run reads r.err from there.
    for (const char *args : {"s.c", "-dM s.c"}) {
        // The fixture's own redirections are commented out.
        run_result_t r = run("macrion", std::string(args) + " <s.c >full 2>.stderr #");
        EXPECT_EQ(r.status, 1) << args;
        EXPECT_TRUE(has_part(r.err, "(413) write error on \"standard output\"")) << args << ": " << r.err;
    }
}

TEST_F(MacrionOutputs, ALinkKeepsPointingAtTheReplacedFile)
{
    write("s.c", "int x;\n");
    for (const char *program : {"macrion", "tavro"}) {
        write("real.i", "old\n");
        // Removes the link of the round before, as symlink fails when the name exists. In the
        // first round there is nothing to remove and the result is ignored.
        unlink((dir + "/link.i").c_str());
        ASSERT_EQ(symlink("real.i", (dir + "/link.i").c_str()), 0);
        run_result_t r = run(program, std::string(program) == "tavro" ? "s.c -olink.i" : "s.c link.i");
        EXPECT_EQ(r.status, 0) << program << ": " << r.err;
        struct stat st;
        // stat would follow the link and see real.i in either case; lstat shows whether the link
        // itself is still one.
        ASSERT_EQ(lstat((dir + "/link.i").c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << program;
        EXPECT_TRUE(has_part(read("real.i"), "int x;")) << program;
    }
}

TEST_F(MacrionOutputs, ALogThatCannotBeOpenedIsTold)
{
    write("s.c", "int x;\n");
    run_result_t r = run("macrion", "-E/no/such/dir/log s.c o.i");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(has_part(r.err, "(141) can't open output file \"/no/such/dir/log\"")) << r.err;
}

TEST_F(MacrionOutputs, AReportCutByAFileSizeLimitFails)
{
    std::string source;
    // The 400 macros make a source of about 13 KB, below the limit set further down, while a
    // report with a row for each definition and each expansion goes well beyond it.
    for (int i = 0; i < 400; ++i)
        source += "#define M" + std::to_string(i) + " " + std::to_string(i) + "\nint v" + std::to_string(i) +
                  " = M" + std::to_string(i) + ";\n";
    write("u.c", source);
    // The limit binds the program run below, which must not be killed by it.
    rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Only the soft limit is lowered. The hard one stays, so the test can raise the limit again
    // afterwards without privileges.
    rlimit cut = {16384, old.rlim_max};
    // An ignored signal stays ignored in the programs started from here, so going over the limit
    // makes the write fail with an error instead of killing macrion.
    auto previous = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &cut), 0);
    run_result_t r = run("macrion", "--udf=r.html u.c o.i");
    // Limit and signal belong to the whole test process and are put back before any check, so
    // later tests do not inherit them.
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, previous);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(has_part(r.err, "(413) write error on \"r.html\"")) << r.err;
}

} // namespace
