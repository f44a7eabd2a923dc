// The installed p1 libraries: one module per routine under every name in
// both C library directories, each module read by the code generator
// without a message, and a program pulling in only what it calls.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "metadata.h"
#include "metadata_file.h"
#include "program_run.h"
#include "rt_harness.h"
#include "scratch.h"
#include "device_spaces.h"

namespace {

// Libraries alone give no main: the run stops after reading them.
const char *const rtNoMainText = "(1091) main function \"_main\" not defined\n";

// Every name a code-generation run can ask for.
std::vector<std::string> rtLibraryNames(const std::string &base)
{
    std::vector<std::string> out;
    for (const char *speed : {"sp", "sz"}) {
        for (const char *d : {"d32", "d24"})
            for (const char *f : {"f32", "f24"})
                out.push_back(base + "-ovc-" + d + "-" + f + "-" + speed + ".a");
        for (const char *p : {"p16", "p24"})
            out.push_back(base + "-k18-" + p + "-" + speed + ".a");
    }
    return out;
}

// The routines of the library's sources: "___" names in intlib, the others in stdlib.
std::vector<std::string> rtSourceNames(bool intlib)
{
    std::vector<std::string> out;
    if (DIR *d = opendir(rt_sourceDir().c_str())) {
        while (const dirent *e = readdir(d)) {
            std::string n = e->d_name;
            if (n.size() < 4 || n.substr(n.size() - 3) != ".as")
                continue;
            n.resize(n.size() - 3);
            if ((n.rfind("___", 0) == 0) == intlib)
                out.push_back(n);
        }
        closedir(d);
    }
    std::sort(out.begin(), out.end());
    return out;
}

class RtLibrary : public testing::Test {
protected:
    void SetUp() override
    {
        write_file(dir_ / "chip.ini", read_file(QV8_TEST_DATA "/../../common/dat/zepc-18.ini"));
        ASSERT_TRUE(write_empty_metadata(dir_ / "m"));
        write_file(dir_ / "empty.p1", "Version 4.0\n");
    }
    Outcome cgzep18(std::vector<std::string> args)
    {
        std::vector<std::string> head = {"-Cchip.ini", "-PZEP18F452", "--md=m"};
        head.insert(head.end(), zep18f452Spaces().begin(), zep18f452Spaces().end());
        head.insert(head.end(), {"--qvdebug=on,out:trace", "-Aout.as"});
        args.insert(args.begin() + static_cast<long>(std::count_if(args.begin(), args.end(),
                                                                   [](const std::string &a) { return a[0] == '-'; })),
                    head.begin(), head.end());
        return run_program(QV8_VERSION_DIR "/zep/bin/cgzep18", std::move(args), dir_.path());
    }
    // The modules the last run read, in order.
    std::vector<std::string> processed()
    {
        std::vector<std::string> out;
        std::istringstream in(read_file(dir_ / "trace"));
        const std::string key = "Process Module:";
        for (std::string line; std::getline(in, line);)
            if (const size_t at = line.find(key); at != std::string::npos)
                out.push_back(line.substr(at + key.size()));
        return out;
    }
    ScratchDir dir_;
};

TEST_F(RtLibrary, EveryNameHoldsOneModulePerRoutine)
{
    for (const bool intlib : {true, false}) {
        const std::vector<std::string> names = rtSourceNames(intlib);
        ASSERT_FALSE(names.empty());
        // each module defines its routine and nothing else
        std::string listing;
        for (const std::string &n : names)
            listing += n + ".p1\n                D " + n + "\n";
        for (const char *std : {"c90", "c99"})
            for (const std::string &lib : rtLibraryNames(intlib ? "zep18-intlib" : "zep18-stdlib")) {
                SCOPED_TRACE(std::string(std) + "/" + lib);
                const std::string path = std::string(QV8_VERSION_DIR "/zep/lib/") + std + "/" + lib;
                const Outcome r = run_program(QV8_VERSION_DIR "/zep/bin/shelvar", {"s", path}, dir_.path());
                ASSERT_EQ(r.status, 0) << r.err;
                EXPECT_EQ(r.out, listing);
            }
    }
}

TEST_F(RtLibrary, TheCodeGeneratorReadsEveryModule)
{
    for (const bool intlib : {true, false}) {
        const std::vector<std::string> names = rtSourceNames(intlib);
        for (const char *std : {"c90", "c99"})
            for (const std::string &lib : rtLibraryNames(intlib ? "zep18-intlib" : "zep18-stdlib")) {
                SCOPED_TRACE(std::string(std) + "/" + lib);
                // the 64-bit routines' types need 64-bit integers on
                std::vector<std::string> args = {"--ll=3"};
                for (const std::string &n : names)
                    args.push_back("-B" + n);
                args.push_back("empty.p1");
                args.push_back(std::string(QV8_VERSION_DIR "/zep/lib/") + std + "/" + lib);
                const Outcome r = cgzep18(args);
                EXPECT_EQ(r.status, 1);
                EXPECT_EQ(r.err, rtNoMainText);
                std::vector<std::string> got = processed(), want;
                for (const std::string &n : names)
                    want.push_back(n + ".p1");
                std::sort(got.begin(), got.end());
                EXPECT_EQ(got, want);
            }
    }
}

TEST_F(RtLibrary, AProgramPullsOnlyWhatItCalls)
{
    write_file(dir_ / "p.p1", "Version 4.0\n\"1 p.c\n[v ___wmul `(ui ~T0 @X0 0 e`ui`ui ]\n"
                              "[v _main `(v ~T0 @X0 1 e ]\n{\n[e :U 1 ]\n\"2\n[e ( ___wmul , 300 300 ]\n"
                              "[e :U 2 ]\n}\n");
    // The generator's run-time routines are needed whether called or not;
    // the 64-bit ones only with 64-bit integers, so no warning 1516 here.
    for (const bool ll : {false, true}) {
        SCOPED_TRACE(ll);
        std::vector<std::string> args = {"p.p1", QV8_VERSION_DIR "/zep/lib/c99/zep18-intlib-ovc-d24-f24-sz.a"};
        if (ll)
            args.insert(args.begin(), "--ll=3");
        const Outcome r = cgzep18(args);
        // The program goes through, the routines it does not call silently.
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        const std::vector<std::string> got = processed();
        auto has = [&got](const char *n) { return std::find(got.begin(), got.end(), n) != got.end(); };
        EXPECT_TRUE(has("___wmul.p1"));
        EXPECT_TRUE(has("___lbdiv.p1"));
        EXPECT_EQ(has("___omul.p1"), ll);
        EXPECT_EQ(has("___lodiv.p1"), ll);
        for (const std::string &n : got)
            EXPECT_EQ(n.rfind("___", 0), 0u) << n << " is no run-time routine";
        // Read, but a routine the program does not call becomes no code.
        const std::string out = read_file(dir_ / "out.as");
        EXPECT_EQ(out.find("\tsignat\t___lbdiv,"), std::string::npos) << out;
    }
    // With every function reentrant the program's own declaration of the
    // routine gives way to the module's: the routine stays on the compiled
    // stack and the call stores its arguments into its parameters.
    const Outcome r = cgzep18({"--stack=reentrant", "p.p1", QV8_VERSION_DIR "/zep/lib/c99/zep18-intlib-ovc-d24-f24-sz.a"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    const std::string out = read_file(dir_ / "out.as");
    EXPECT_NE(out.find("movwf\t(___wmul@a)"), std::string::npos) << out;
    const size_t routine = out.find("function ___wmul ***");
    ASSERT_NE(routine, std::string::npos) << out;
    EXPECT_NE(out.find("This function uses a non-reentrant model", routine), std::string::npos) << out;
}

// A routine's assembly names its own parameters and the routine it calls:
// neither becomes an entry from assembly. The call is an arc of the call
// graph, so the callee comes with its caller, and only then.
TEST_F(RtLibrary, ARoutineCalledByAnotherComesWithItsCaller)
{
    const char *const lib = QV8_VERSION_DIR "/zep/lib/c99/zep18-intlib-ovc-d24-f24-sz.a";
    write_file(dir_ / "none.p1", "Version 4.0\n\"1 p.c\n[v _main `(v ~T0 @X0 1 e ]\n{\n[e :U 1 ]\n[e :U 2 ]\n}\n");
    write_file(dir_ / "sub.p1", "Version 4.0\n\"1 p.c\n[v ___flsub `(d ~T0 @X0 0 e`d`d ]\n[v _r `d ~T0 @X0 1 e ]\n"
                                "[v _main `(v ~T0 @X0 1 e ]\n{\n[e :U 1 ]\n\"2\n[e ( ___flsub , _r _r ]\n"
                                "[e :U 2 ]\n}\n");
    Outcome r = cgzep18({"--cmode=ovc", "none.p1", lib});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string out = read_file(dir_ / "out.as");
    EXPECT_EQ(out.find("\tsignat\t___"), std::string::npos) << out;
    r = cgzep18({"--cmode=ovc", "sub.p1", lib});
    ASSERT_EQ(r.status, 0) << r.err;
    out = read_file(dir_ / "out.as");
    EXPECT_NE(out.find("\tsignat\t___flsub,"), std::string::npos) << out;
    EXPECT_NE(out.find("\tsignat\t___fladd,"), std::string::npos) << out;
    EXPECT_NE(out.find("\tFNCALL\t___flsub,___fladd\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("intlevel1,___fladd"), std::string::npos) << out;
}

} // namespace
