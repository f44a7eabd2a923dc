// Random programs of the generator and the code size programs through the
// front end and the code generator's reader, and the generator's host build
// that gives the checksums.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "alert.h"
#include "cg_fixture.h"
#include "lex.h"
#include "program_run.h"

namespace fs = std::filesystem;

namespace {

class CfeGenerated : public CodegenTest {
protected:
    void SetUp() override
    {
        CodegenTest::SetUp();
        std::string tmpl = "/tmp/qv8cfegen-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        fs::copy_file(QV8_CFE, dir + "/clang");
    }
    void TearDown() override
    {
        fs::remove_all(dir);
        CodegenTest::TearDown();
    }
    // The generator's source of seeds first to last.
    bool generate(const std::string &name, std::vector<std::string> args)
    {
        Outcome r = run_program(QV8_CFE_GEN, args, dir);
        EXPECT_EQ(r.status, 0) << r.err;
        std::ofstream(dir + "/" + name, std::ios::binary) << r.out;
        return r.status == 0;
    }
    // Reads a p1 file whole; what the reader said beyond what a reader
    // without a program's memory must say.
    std::string readBack(const std::string &path, bool keepWarnings)
    {
        FILE *f = fopen(path.c_str(), "rb");
        EXPECT_NE(f, nullptr) << path;
        if (!f)
            return "cannot open " + path;
        lex_input_t in{};
        in.stream = f;
        in.remaining = LEX_UNLIMITED;
        in.name = path.c_str();
        // Every object's missing space counts as an error: no limit ends the run.
        const unsigned limit = set_maxerrors(1000000);
        lexEnterBlock();
        lexParse(&in);
        lexLeaveBlock();
        fclose(f);
        set_maxerrors(limit);
        std::string said;
        for (const std::string &line : cg_lines)
            if (line.find("(1250) could not find space") == std::string::npos &&
                (keepWarnings || line.find("(warning)") == std::string::npos) &&
                line.find_first_not_of("\n") != std::string::npos)
                said += line;
        return said;
    }
    std::string dir;
};

TEST_F(CfeGenerated, FiveHundredSeedsReadWithoutAMessage)
{
    ASSERT_TRUE(generate("g.c", {"0", "499"}));
    // Constant expressions may overflow their type: they wrap as at run time.
    Outcome r = run_program(dir + "/clang", {"-S", "g.c", "-og.p1", "-w"}, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    // Warnings about what random code compares are the program's own.
    EXPECT_EQ(readBack(dir + "/g.p1", false), "");
    EXPECT_EQ(vec_size(lex_state.funclist), 501u);
}

// The wide programs (long long, float and double) read alike; their host
// build has a checksum for each seed, with 64-bit and 32-bit long long.
TEST_F(CfeGenerated, WideProgramsReadWithoutAMessage)
{
    ASSERT_TRUE(generate("w.c", {"0", "99", "--wide"}));
    Outcome r = run_program(dir + "/clang", {"-S", "w.c", "-ow.p1", "-w"}, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readBack(dir + "/w.p1", false), "");
    EXPECT_EQ(vec_size(lex_state.funclist), 101u);
    for (const char *ll : {"--ll=32", "--wide"}) {
        ASSERT_TRUE(generate("h.c", {"3", "4", "--wide", ll, "--host"}));
        r = run_program(CC_HOST, {"-x", "c", "-fwrapv", "-w", "-o", "h", "h.c"}, dir);
        ASSERT_EQ(r.status, 0) << r.err;
        r = run_program(dir + "/h", {}, dir);
        EXPECT_TRUE(std::regex_match(r.out, std::regex("s3_sum [0-9]+\ns4_sum [0-9]+\n"))) << r.out;
    }
    Outcome bad = run_program(QV8_CFE_GEN, {"1", "--wider"}, dir);
    EXPECT_EQ(bad.status, 2);
}

// The code size programs as the driver compiles them, C90 through "p1"
// and C99 through "clang": not a message from the front end or the
// reader, warnings included.
TEST_F(CfeGenerated, CodeSizeProgramsReadWithoutAMessage)
{
    fs::copy_file(QV8_CFE, dir + "/p1");
    int programs = 0;
    std::vector<fs::path> sources;
    for (const auto &e : fs::directory_iterator(QV8_CODESIZE_DIR))
        if (e.path().extension() == ".c")
            sources.push_back(e.path());
    std::sort(sources.begin(), sources.end());
    for (const fs::path &source : sources) {
        SCOPED_TRACE(source.filename().string());
        const std::string name = source.stem().string();
        for (const bool c99 : {false, true}) {
            SCOPED_TRACE(c99 ? "clang" : "p1");
            CodegenTest::SetUp();
            Outcome r = c99 ? run_program(dir + "/clang", {"-S", source.string(), "-o" + name + ".p1"}, dir)
                            : run_program(dir + "/p1", {"-v", source.string(), name + ".p1", name + ".tmp"}, dir);
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.err, "");
            EXPECT_EQ(readBack(dir + "/" + name + ".p1", true), "");
            EXPECT_GT(vec_size(lex_state.funclist), 0u);
        }
        programs++;
    }
    EXPECT_GE(programs, 20);
}

TEST_F(CfeGenerated, HostBuildGivesEachSeedsChecksum)
{
    ASSERT_TRUE(generate("h.c", {"7", "9", "--host"}));
    ASSERT_TRUE(generate("again.c", {"7", "9", "--host"}));
    std::ifstream a(dir + "/h.c"), b(dir + "/again.c");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(a), {}), std::string(std::istreambuf_iterator<char>(b), {}));
    Outcome r = run_program(CC_HOST, {"-x", "c", "-fwrapv", "-w", "-o", "h", "h.c"}, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    r = run_program(dir + "/h", {}, dir);
    ASSERT_EQ(r.status, 0);
    EXPECT_TRUE(std::regex_match(r.out, std::regex("s7_sum [0-9]+\ns8_sum [0-9]+\ns9_sum [0-9]+\n"))) << r.out;
}

} // namespace
