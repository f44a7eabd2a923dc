// Inputs, the ignore list and the work copies of the file manager.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "TestSupport.h"
#include "pa/FileManager.h"

using namespace pa;
namespace fs = std::filesystem;

namespace {

const char *const kArchive = R"(
archive
object x.o
section .text code
func fx
  insn NOP
  insn RET
end
object y.o
section .text code
func fy
  insn RET
end
)";

class FileManagerTest : public patest::ScratchTest {
protected:
    void TearDown() override
    {
        paRun = 0;
        ScratchTest::TearDown();
    }
};

} // namespace

TEST_F(FileManagerTest, ArchiveNamesMerge)
{
    std::vector<InputSpec> in;
    addInput(in, "lib.a", {});
    addInput(in, "lib.a(x.o)", {".text.f"});
    addInput(in, "lib.a(y.o)", {});
    ASSERT_EQ(in.size(), 1u);
    EXPECT_TRUE(in[0].wholeArchive);
    EXPECT_EQ(in[0].memberSections.at("x.o"), std::set<std::string>{".text.f"});

    std::vector<InputSpec> members;
    addInput(members, "lib.a(x.o)", {});
    addInput(members, "lib.a(y.o)", {});
    ASSERT_EQ(members.size(), 1u);
    EXPECT_FALSE(members[0].wholeArchive);
    EXPECT_EQ(members[0].includedMembers, (std::set<std::string>{"x.o", "y.o"}));

    // The last parenthesis splits; a one-letter ".a" is no archive.
    InputSpec s = parseInputSpec("d(1)/lib.a(m(2).o)", {});
    EXPECT_EQ(s.archivePath, "d(1)/lib.a(m");
    EXPECT_EQ(parseInputSpec("a", {}).objectPath, "a");
    EXPECT_EQ(parseInputSpec(".a", {}).archivePath, ".a");
}

TEST_F(FileManagerTest, IgnoreMatchesAtPathBoundary)
{
    std::string a = make("a.o", patest::kSampleObject), ba = make("ba.o", patest::kSampleObject);
    fs::create_directories(path("dir"));
    std::string da = make("dir/a.o", patest::kSampleObject);
    struct Case {
        std::vector<std::string> names, ignored;
        size_t left;
    } cases[] = {
        {{a, ba, da}, {"a.o"}, 1},           // ba.o stays
        {{a, ba, da}, {"dir/a.o"}, 2},
        {{ba}, {"a.o"}, 1},
        {{"lib.a", "sub/xlib.a"}, {"lib.a"}, 1},
        {{"lib.a", "sub/lib.a"}, {"lib.a"}, 0},
        {{path("missing.o")}, {}, 0},         // not there: left out silently
        {{a, a}, {}, 1},
    };
    for (const Case &c : cases) {
        std::vector<InputSpec> in = inputsFromNames(c.names);
        applyIgnoreList(in, c.ignored);
        EXPECT_EQ(in.size(), c.left) << c.names[0] << " ignoring " << (c.ignored.empty() ? "" : c.ignored[0]);
    }
    std::vector<InputSpec> in = inputsFromNames({a, ba, da});
    applyIgnoreList(in, {"a.o"});
    EXPECT_EQ(in[0].objectPath, ba);

    std::vector<InputSpec> lib = inputsFromNames({"lib.a"});
    applyIgnoreList(lib, {"lib.a(x.o)"});
    EXPECT_EQ(lib[0].excludedMembers, std::set<std::string>{"x.o"});
    std::vector<InputSpec> two = inputsFromNames({"lib.a(x.o)", "lib.a(y.o)"});
    applyIgnoreList(two, {"lib.a(x.o)"});
    EXPECT_EQ(two[0].includedMembers, std::set<std::string>{"y.o"});
}

TEST_F(FileManagerTest, WorkCopiesAreUniqueAndMapBack)
{
    fs::create_directories(path("dir1"));
    fs::create_directories(path("dir2"));
    std::string f1 = make("dir1/f.o", patest::kSampleObject), f2 = make("dir2/f.o", patest::kSampleObject);
    std::string lib = make("libm.a", kArchive);
    std::vector<InputSpec> in = inputsFromNames({f1, f2, lib});
    applyIgnoreList(in, {"libm.a(y.o)"});
    std::string tempDir;
    {
        FileManager fm(in, path("out.elf"), false);
        tempDir = fm.tempDir();
        EXPECT_EQ(tempDir, path("__pa_temp_" + std::to_string(getpid())));
        const auto &w = fm.workFiles();
        ASSERT_EQ(w.size(), 3u);
        EXPECT_EQ(w[0].path, tempDir + "/f.o");
        EXPECT_EQ(w[1].path, tempDir + "/2_f.o");
        EXPECT_EQ(w[2].path, tempDir + "/libm_a_x.o");
        EXPECT_EQ(w[2].name, "");
        EXPECT_EQ(fm.workPathOf(f1), w[0].path);
        EXPECT_EQ(fm.workPathOf(f2), w[1].path);
        EXPECT_EQ(fm.inputNameOf(w[1].path), f2);
        EXPECT_EQ(fm.inputNameOf(w[2].path), "");
        EXPECT_EQ(fs::file_size(w[0].path), fs::file_size(f1));
    }
    EXPECT_FALSE(fs::exists(tempDir));
}

TEST_F(FileManagerTest, KeptRunsGetDirectoriesOfTheirOwn)
{
    std::string a = make("a.o", patest::kSampleObject);
    std::vector<InputSpec> in = inputsFromNames({a});
    const std::string pid = std::to_string(getpid());
    {
        FileManager fm(in, path("out.elf"), true);
        EXPECT_EQ(fm.tempDir(), path("__pa_temp_0_" + pid + "_out"));
        fm.NewPARun();
        paRun = 1;
        fm.NewPARun();
        EXPECT_EQ(fm.workFiles()[0].path, path("__pa_temp_1_" + pid + "_out/a.o"));
        // A path of the earlier run maps to the same input.
        EXPECT_EQ(fm.inputNameOf(path("__pa_temp_0_" + pid + "_out/a.o")), a);
        paRun = 3;
        EXPECT_PA_THROW(fm.NewPARun(), PAException, "Bad paRun value", "NewPARun");
    }
    EXPECT_TRUE(fs::exists(path("__pa_temp_0_" + pid + "_out/a.o")));
    EXPECT_TRUE(fs::exists(path("__pa_temp_1_" + pid + "_out/a.o")));
}

TEST_F(FileManagerTest, EmptyInputLeavesNothing)
{
    std::string a = make("a.o", patest::kSampleObject);
    std::ofstream(path("e.o")).close();
    std::vector<InputSpec> in = inputsFromNames({a, path("e.o")});
    EXPECT_PA_THROW(FileManager(in, path("out.elf"), false), PAException, "encountered the zero size file",
                    "createTempFiles");
    EXPECT_FALSE(fs::exists(path("__pa_temp_" + std::to_string(getpid()))));
    EXPECT_PA_THROW(GetDirectory(""), PAException, "Empty filename given to find parent directory", "GetDirectory");
    EXPECT_EQ(GetDirectory("f.o"), ".");
    EXPECT_EQ(GetDirectory("/f.o"), "");
    EXPECT_EQ(GetDirectory("a\\b/c.o"), "a\\b");
}
