// zepc18's reports that need no pass: summaries of a given map, the --info
// listings and the debugger macros in them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "program_run.h"

namespace fs = std::filesystem;

namespace {

// Runs the installed zepc18 in a fresh temporary directory per test and searches its captured
// output for exact report text. The fixture makes the directory before each test and removes it
// afterwards, so files named relatively on the command line can be read back through the same
// directory.
class Zepc18Reports : public testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the X's in place, so the template must be a writable string; dir is
        // set only once the directory exists.
        std::string tmpl = "/tmp/qv8reports-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
    }
    void TearDown() override { fs::remove_all(dir); }
    Outcome run(const std::vector<std::string> &args)
    {
        return run_program(std::string(QV8_VERSION_DIR) + "/zep/bin/zepc18", args, dir);
    }
    // A file that can't be opened reads as empty text, so a missing listing fails the caller's
    // content checks.
    std::string read(const std::string &name)
    {
        std::ifstream f(dir + "/" + name);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    static std::string testMap()
    {
        std::string f = __FILE__;
        // Cuts at the last "/tests/", so __FILE__ must hold a directory before it; otherwise rfind
        // gives npos and the whole source path stays in front.
        return f.substr(0, f.rfind("/tests/")) + "/driver/tests/golden/summary.map";
    }
    std::string dir;
};

TEST_F(Zepc18Reports, MemmapPrintsTheSummariesOfAGivenMap)
{
    Outcome r = run({"--chip=18F452", "--summary=psect,class,mem", "--memmap=" + testMap()});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find(" text    | Program and library code   | 000000h - 00000Fh | 10 bytes"), std::string::npos)
        << r.out;
    // 16h is 22, and 22 of 32768 bytes is 0.067%, printed as 0.1%.
    EXPECT_NE(r.out.find("    CODE                 used    16h (    22) of  8000h bytes   (  0.1%)"),
              std::string::npos);
    EXPECT_NE(r.out.find("ZEP18F452 Memory Summary:\n    Program space        used    1Eh (    30) of  8000h bytes"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("MYSTERY"), std::string::npos) << "OTHER is not summarised";

    r = run({"--chip=18F452", "--memmap=" + dir + "/none.map"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE((r.out + r.err).find("can't open map file"), std::string::npos);
}

TEST_F(Zepc18Reports, InfoListings)
{
    Outcome r = run({"--chip=18F452", "--info=defvals", "-DFOO=1", "--debugger=vornisk"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("#define FOO=1\n"), std::string::npos) << r.out;
    // One string across both lines also pins their order and adjacency.
    EXPECT_NE(r.out.find("#define __LUMORA_KMX__ 1\n#define __LUMORA_VORNISK__ 1\n"), std::string::npos) << r.out;

    r = run({"--chip=18F452", "--info=conf"});
    EXPECT_NE(r.out.find("#define __QV__\n\n#function __builtin_enum_label\n"), std::string::npos) << r.out;

    // Devices append; built-ins truncate first.
    std::ofstream(dir + "/list.txt") << "kept\n";
    run({"--chip=18F452", "--info=devices", "--infofile=list.txt"});
    const std::string devices = read("list.txt");
    // rfind from position 0 can match only at the start, making this a prefix test.
    EXPECT_EQ(devices.rfind("kept\n", 0), 0u) << devices;
    EXPECT_NE(devices.find("ZEP18F452\n"), std::string::npos) << devices;
    run({"--chip=18F452", "--info=builtins", "--infofile=list.txt"});
    EXPECT_EQ(read("list.txt").rfind("__builtin_enum_label\n", 0), 0u);

    // Without a device the listing still ends the run well.
    r = run({"--info=devices"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("ZEP18F452\n"), std::string::npos) << r.out;
}

} // namespace
