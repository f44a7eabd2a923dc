// Random programs of the generator through the front end and the code
// generator's reader, and their host build that gives the checksums.
#include <gtest/gtest.h>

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
    std::string dir;
};

TEST_F(CfeGenerated, FiveHundredSeedsReadWithoutAMessage)
{
    ASSERT_TRUE(generate("g.c", {"0", "499"}));
    // Constant expressions may overflow their type: they wrap as at run time.
    Outcome r = run_program(dir + "/clang", {"-S", "g.c", "-og.p1", "-w"}, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    FILE *f = fopen((dir + "/g.p1").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    lex_input_t in{};
    in.stream = f;
    in.remaining = LEX_UNLIMITED;
    in.name = "g.p1";
    // Every object's missing space counts as an error: no limit ends the run.
    const unsigned limit = set_maxerrors(1000000);
    lexEnterBlock();
    lexParse(&in);
    lexLeaveBlock();
    fclose(f);
    set_maxerrors(limit);
    EXPECT_EQ(vec_size(lex_state.funclist), 501u);
    // The objects find no space only because this reader has no memory;
    // warnings about what random code compares are the program's own.
    std::string said;
    for (const std::string &line : cg_lines)
        if (line.find("(1250) could not find space") == std::string::npos && line.find("(warning)") == std::string::npos &&
            line.find_first_not_of("\n") != std::string::npos)
            said += line;
    EXPECT_EQ(said, "");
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
