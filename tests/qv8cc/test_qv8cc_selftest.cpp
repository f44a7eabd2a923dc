// qv8-cc --selftest and --selfinit on copies of the built installation, so
// that manifests and damaged files never touch the build's own tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "program_run.h"
#include "test_install.h"

namespace fs = std::filesystem;

namespace selftest_prog {

using Args = std::vector<std::string>;

std::string slurp(const std::string &path)
{
    return program_run_detail::slurp(path);
}

void put(const std::string &path, const std::string &text)
{
    FILE *f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
}

// The version directory of a copy of the built installation below dest.
std::string copy_installation(const std::string &dest)
{
    const std::string v = dest + "/qv8/v2.50";
    fs::create_directories(v);
    fs::copy(QV8_VERSION_DIR, v, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    fs::remove(v + "/manifest");
    return fs::canonical(v).string();
}

// The rows of a text report: group and test name.
std::vector<std::pair<std::string, std::string>> report_rows(const std::string &report)
{
    std::vector<std::pair<std::string, std::string>> rows;
    std::regex row("^(\\S+) +(.*\\S) +(pass|fail) +\\(\\d+\\.\\d\\d\\)$");
    size_t at = 0;
    while (at < report.size()) {
        size_t end = report.find('\n', at);
        if (end == std::string::npos)
            end = report.size();
        const std::string line = report.substr(at, end - at);
        std::smatch m;
        if (std::regex_match(line, m, row))
            rows.emplace_back(m[1], m[2]);
        at = end + 1;
    }
    return rows;
}

std::vector<std::string> entries(const std::string &dir)
{
    std::vector<std::string> names;
    for (const fs::directory_entry &e : fs::directory_iterator(dir))
        if (e.path().filename().string()[0] != '.')
            names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class SelftestProgram : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        std::string tmpl = "/tmp/qv8selftest-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        root = fs::canonical(tmpl).string();
        shared = copy_installation(root + "/shared");
    }
    static void TearDownTestSuite() { fs::remove_all(root); }

    void SetUp() override
    {
        standin_workdir_t w;
        ASSERT_TRUE(make_standin_workdir(root, w));
        work = w.dir;
    }
    void TearDown() override { fs::remove_all(work); }

    // A fresh working directory for one more run of a test.
    void new_work()
    {
        fs::remove_all(work);
        standin_workdir_t w;
        ASSERT_TRUE(make_standin_workdir(root, w));
        work = w.dir;
    }
    Outcome cc(const std::string &version_dir, const Args &args)
    {
        return run_program(version_dir + "/bin/qv8-cc", args, work);
    }
    std::string report() const { return slurp(work + "/test_report.txt"); }
    // A version directory of its own, for a test that damages it.
    std::string private_copy()
    {
        std::string tmpl = root + "/copy-XXXXXX";
        EXPECT_NE(mkdtemp(tmpl.data()), nullptr);
        return copy_installation(tmpl);
    }

    static inline std::string root, shared;
    std::string work;
};

TEST_F(SelftestProgram, SelectionPicksTestsAndReports)
{
    struct {
        const char *list;
        std::vector<std::string> tests; // report rows, "" for no report
        bool printed;
        bool xml = false; // the XML report alone, with one failure of three
    } cases[] = {
        {"none,xmlreport", {}, false},
        {"foo", {}, false},
        {"batchverbose", {}, false},
        {",,docs_readme,,txtreport", {"check if readme file exists"}, false},
        {"Docs,txtreport", {"check if readme file exists", "check if user guide exists"}, false},
        {"integrity_detailedsha,default,-integrity,-build",
         {"check if readme file exists", "check if user guide exists"},
         true},
        {"verbose,docs,xmlreport,integrity_manifest", {}, true, true}, // no manifest
        {"docs,-DOCS,+docs_userguide,txtreport,docs_userguide", {"check if user guide exists"}, false},
        {"all,-build,-docs,none,txtreport,integrity_extra", {"extraneous installation files"}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.list);
        new_work();
        Outcome r = cc(shared, {std::string("--selftest=") + c.list});
        EXPECT_EQ(r.status, c.xml ? 1 : 0) << r.out << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(!r.out.empty(), c.printed) << r.out;
        if (c.xml) {
            EXPECT_NE(r.out.find("XML test report written to: " + work + "/test_report.xml\n"), std::string::npos);
            EXPECT_EQ(entries(work), (std::vector<std::string>{"test_report.xml", "tmp"}));
            const std::string report = slurp(work + "/test_report.xml");
            EXPECT_NE(report.find("tests=\"3\" failures=\"1\""), std::string::npos) << report;
            if (system("command -v xmllint >/dev/null 2>&1") == 0) {
                EXPECT_EQ(system(("xmllint --noout " + work + "/test_report.xml").c_str()), 0);
            }
            continue;
        }
        EXPECT_FALSE(fs::exists(work + "/test_report.xml"));
        if (c.tests.empty()) {
            EXPECT_EQ(entries(work), std::vector<std::string>{"tmp"});
            continue;
        }
        std::vector<std::string> names;
        for (const auto &row : report_rows(report()))
            names.push_back(row.second);
        EXPECT_EQ(names, c.tests) << report();
    }
}

TEST_F(SelftestProgram, HelpListsTheTable)
{
    Outcome r = cc(shared, {"--selftest=help,docs"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("     Option                    Description\n\n", 0), 0u) << r.out;
    for (const char *row : {"\n  *  verbose                   Display self test progress and information\n",
                            "\n     batchverbose              Display",
                            "\n  *  build                     All build related tests\n     "
                            "                          \n     all                       All of the above\n"})
        EXPECT_NE(r.out.find(row), std::string::npos) << row;
    EXPECT_TRUE(r.out.ends_with("Default values (*)\n\n\n"));
    EXPECT_FALSE(fs::exists(work + "/test_report.txt"));
}

TEST_F(SelftestProgram, BatchProgressGivesALinePerTest)
{
    Outcome r = cc(shared, {"--selftest=default,batchverbose,-build,-integrity"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "Starting test suite: QV8-CC self test, 2 test(s):\n"
                     "[           docs] check if readme file exists\n"
                     "check if user guide exists\n"
                     "pass\n"
                     "Complete. Total tests: 2; 0 failed\n"
                     "TXT test report written to: " +
                         work + "/test_report.txt\n");
}

TEST_F(SelftestProgram, DefaultRunsEveryDefaultTestInOrder)
{
    const std::string v = private_copy();
    ASSERT_EQ(cc(v, {"--selfinit"}).status, 0);
    Outcome r = cc(v, {"--selftest"});
    EXPECT_NE(r.out.find("Starting test suite: QV8-CC self test, "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("TXT test report written to: " + work + "/test_report.txt\n"), std::string::npos);
    EXPECT_EQ(entries(work), (std::vector<std::string>{"test_report.txt", "tmp"}));
    const auto rows = report_rows(report());
    const std::vector<std::pair<std::string, std::string>> first = {
        {"docs", "check if readme file exists"},
        {"docs", "check if user guide exists"},
        {"integrity", "manifest file exists and can be read"},
        {"integrity", "SHA256 check"},
        {"integrity", "extraneous installation files"},
    };
    ASSERT_GE(rows.size(), first.size()) << report();
    EXPECT_EQ(std::vector(rows.begin(), rows.begin() + 5), first);
    for (size_t i = first.size(); i < rows.size(); i++)
        EXPECT_EQ(rows[i].first, "build") << rows[i].second;
    // The status tells whether any test failed.
    EXPECT_EQ(r.status, report().find("; 0 failed\n") == std::string::npos ? 1 : 0) << report();
}

TEST_F(SelftestProgram, ManifestThenIntegrityPasses)
{
    const std::string v = private_copy();
    for (int round = 0; round < 2; round++) {
        SCOPED_TRACE(round);
        new_work();
        // The second manifest replaces the first and holds no line for it.
        Outcome init = cc(v, round ? Args{"--selfinit=" + v} : Args{"--selfinit"});
        EXPECT_EQ(init.status, 0) << init.err;
        EXPECT_EQ(init.out, "Compiler installation found at: " + v +
                                "\nCompiler installation identified as non-windows OS\n"
                                "Generating installation integrity hashes...done\n"
                                "Compiler integrity hash file saved to: " +
                                v + "/manifest\n");
        EXPECT_EQ(slurp(v + "/manifest").find("manifest\n"), std::string::npos);
        Outcome r = cc(v, {"--selftest=integrity,txtreport"});
        EXPECT_EQ(r.status, 0) << report();
        EXPECT_EQ(r.out, "");
        EXPECT_NE(report().find("Total tests: 3; 0 failed"), std::string::npos) << report();
    }
    new_work();
    Outcome r = cc(v, {"--selftest=integrity_detailedsha,txtreport"});
    EXPECT_EQ(r.status, 0) << report();
    EXPECT_NE(report().find("SHA256 check qv8-cc "), std::string::npos) << report();
}

TEST_F(SelftestProgram, IntegrityFindsDamage)
{
    struct {
        const char *what;
        void (*damage)(const std::string &v);
        const char *list;
        std::vector<std::string> found;
    } cases[] = {
        {"changed file", [](const std::string &v) { put(v + "/docs/readme.txt", "changed\n"); },
         "integrity,txtreport",
         {"----------integrity:SHA256 check----------\n==> type: integrity test\n"
          "==> message: failed verification\n",
          "<------Output-Start------>\nChecking manifest", "Verification failed\n"}},
        {"changed file, one by one", [](const std::string &v) { put(v + "/docs/readme.txt", "changed\n"); },
         "integrity_detailedsha,txtreport",
         {"----------integrity:SHA256 check readme.txt----------\n==> type: integrity test\n"
          "==> message: failed verification\n<------Output-Start------>\nHash did not match file for file: ",
          "docs/readme.txt\n", "; 1 failed\n\n"}},
        {"junk", [](const std::string &v) { put(v + "/junk", "x"); }, "integrity,txtreport",
         {"----------integrity:extraneous installation files----------\n==> type: integrity test\n"
          "==> message: extraneous files\n<------Output-Start------>\nfound unexpected file \"junk\"\n"}},
        {"no manifest", [](const std::string &v) { fs::remove(v + "/manifest"); }, "integrity_manifest,txtreport",
         {"==> message: manifest check\n<------Output-Start------>\nThe manifest file could not be found\n"}},
        {"corrupted manifest", [](const std::string &v) { put(v + "/manifest", "nodigest\n"); },
         "integrity_manifest,txtreport", {"The manifest file is corrupted\n"}},
        {"no user guide", [](const std::string &v) { fs::remove(v + "/docs/qv8_user_guide.txt"); },
         "docs,txtreport",
         {"check if readme file exists", " pass ",
          "==> type: documentation test\n==> message: failed user guide check\n"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string v = private_copy();
        new_work();
        ASSERT_EQ(cc(v, {"--selfinit"}).status, 0);
        c.damage(v);
        Outcome r = cc(v, {std::string("--selftest=") + c.list});
        EXPECT_EQ(r.status, 1) << report();
        for (const std::string &text : c.found)
            EXPECT_NE(report().find(text), std::string::npos) << text << "\n" << report();
        fs::remove_all(fs::path(v).parent_path().parent_path());
    }
}

TEST_F(SelftestProgram, SelfinitWithoutAnInstallation)
{
    Outcome r = cc(shared, {"--selfinit=nosuch"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "A valid compiler installation could not be found at: nosuch\n");
    // A directory that is no version directory of an installation.
    fs::create_directories(work + "/empty/v");
    r = cc(shared, {"--selfinit=" + work + "/empty/v"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "A valid compiler installation could not be found at: " + work + "/empty/v\n");
    EXPECT_FALSE(fs::exists(work + "/empty/v/manifest"));
}

} // namespace selftest_prog
