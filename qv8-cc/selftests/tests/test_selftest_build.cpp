// The build tests of the self test, each run on its own, in a test
// installation of the real qv8-cc, zep-as, qv8-ar, qv8 and shelvar in front
// of stand-ins for the legacy drivers and the QEL driver.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "osdep.h"
#include "program_run.h"
#include "qvinstdir.h"
#include "selftest.h"
#include "test_install.h"
#include "tsuite.h"
#include "vector.h"

namespace fs = std::filesystem;

namespace st_build_test {

using Names = std::vector<std::string>;

// A few devices keep the per-device runs quick: one of each ZEP line, a
// QEL device and a QEL device that the tests skip.
const char *const SMALL_SUPPORT = "<?xml version=\"1.0\"?>\n<deviceSupport>\n <zep>\n"
                                  "  <device name=\"ZEP14C500\"/>\n  <device name=\"ZEP18F452\"/>\n </zep>\n"
                                  " <qel>\n  <device name=\"QEL328A\"/>\n  <device name=\"QEL168A\"/>\n </qel>\n"
                                  "</deviceSupport>\n";

// Fixture whose tests share one installation, while each takes its working directory and log from
// make_standin_workdir. Because root, inst and support are static, a test that moves an installed
// program away has to put it back, or the tests after it meet an incomplete installation. The
// support file is the exception, as SetUp writes it afresh.
class SelftestBuild : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // mkdtemp overwrites the XXXXXX in place, so it needs a writable string, and root is set
        // only once the final name is known.
        std::string tmpl = "/tmp/qv8stbuild-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        root = tmpl;
        inst = lay_out_test_installation(root + "/inst", QV8_VERSION_DIR,
                                         {"bin/qv8-cc", "zep-as/bin/zep-as", "bin/qv8-ar", "qv8", "shelvar"},
                                         {"zepc", "zepc18", "qel/bin/qel-gcc"}, QV8_STANDIN);
        support = inst.version_dir + "/bin/deviceSupport.xml";
    }
    static void TearDownTestSuite() { fs::remove_all(root); }

    void SetUp() override
    {
        standin_workdir_t w;
        ASSERT_TRUE(make_standin_workdir(root, w));
        dir = w.dir;
        log = w.log;
        // Needed before every test because the device list test deletes this shared file and later
        // replaces it with one that lists no devices.
        write(support, SMALL_SUPPORT);
        osd_reset();
        // Names the installed qv8-cc as the running program instead of this test binary. The
        // command lines expected below are built from the same version_dir.
        osd_set_progpath((inst.version_dir + "/bin/qv8-cc").c_str());
        qvinstdir_reset();
        selftest_build_reset();
    }
    void TearDown() override
    {
        unsetenv("QV8_STANDIN_INCLUDE");
        unsetenv("QV8_STANDIN_EXIT");
        osd_reset();
        qvinstdir_reset();
    }

    static void write(const std::string &path, const std::string &text)
    {
        FILE *f = fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(text.data(), 1, text.size(), f);
        fclose(f);
    }
    static std::vector<tsuite_test_t *> tests(vec_t *list)
    {
        // Takes over the list: the pointers are copied out first, then only the container is
        // released, since callers go on using the test cases. A list passed in must not be used
        // again.
        std::vector<tsuite_test_t *> v;
        for (uint32_t i = 0; i < vec_size(list); i++)
            v.push_back(static_cast<tsuite_test_t *>(vec_elementAt(list, i)));
        vec_free(list);
        return v;
    }
    static Names names(const std::vector<tsuite_test_t *> &v)
    {
        Names n;
        for (tsuite_test_t *t : v)
            n.push_back(t->t_name);
        return n;
    }
    // Runs every test as the suite would; the test cases, for inspection.
    static std::vector<tsuite_test_t *> run_all(vec_t *list)
    {
        // Each t_fn is called directly and not through tsuite_run, so nothing is timed or counted.
        // The outcome is read from the failure and detail fields of the record.
        std::vector<tsuite_test_t *> v = tests(list);
        for (tsuite_test_t *t : v)
            t->t_fn(t);
        return v;
    }
    static std::string failure(const tsuite_test_t *t)
    {
        // A null t_failType means the test recorded no failure and gives the empty string that the
        // checks compare with. Otherwise type, message and output are joined by " | ", a missing
        // message or output being left empty, so one comparison covers all three.
        if (!t->t_failType)
            return "";
        return std::string(t->t_failType) + " | " + (t->t_failMessage ? t->t_failMessage : "") + " | " +
               (t->t_failOutput ? t->t_failOutput : "");
    }
    static std::string detail(const tsuite_test_t *t) { return t->t_detail ? t->t_detail : ""; }

    // Inline statics need no definition outside the class. They are filled in by SetUpTestSuite
    // and stay valid until the last test has run.
    static inline std::string root, support;
    static inline test_install_t inst;
    std::string dir, log;
};

TEST_F(SelftestBuild, OneTestPerListedDeviceAndKindRunsTheInstalledDrivers)
{
    // The order of these four calls matters: run_all runs the tests at once, and the driver log
    // checked further down lists the runs in this order.
    std::vector<tsuite_test_t *> as = run_all(stBuildAssemble_tests());
    std::vector<tsuite_test_t *> c90 = run_all(stBuildC90_tests());
    std::vector<tsuite_test_t *> c99 = run_all(stBuildC99_tests());
    std::vector<tsuite_test_t *> qel = run_all(stBuildQEL_tests());
    EXPECT_EQ(names(as), (Names{"assemble for device zep14c500", "assemble for device zep18f452"}));
    EXPECT_EQ(names(c90), (Names{"C90 compile for device zep14c500", "C90 compile for device zep18f452"}));
    EXPECT_EQ(names(c99), (Names{"C99 compile for device zep14c500", "C99 compile for device zep18f452"}));
    // The skipped QEL device gets no test at all.
    EXPECT_EQ(names(qel), (Names{"compile for device qel328a"}));
    for (const auto *list : {&as, &c90, &c99, &qel})
        for (const tsuite_test_t *t : *list) {
            EXPECT_STREQ(t->t_group, "build");
            EXPECT_EQ(failure(t), "") << t->t_name << detail(t);
        }

    // The ZEP18 device of the list gets a memory range, the ZEP1x one not.
    const std::string zepas = inst.version_dir + "/zep-as/bin/zep-as", cc = inst.version_dir + "/bin/qv8-cc";
    // rfind with position 0 can match only at the start, so this is a prefix test. The detail
    // opens with a newline before "command line:".
    EXPECT_EQ(detail(as[0]).rfind("\ncommand line: " + zepas + " -v -v -mcpu=zep14c500 -o", 0), 0u) << detail(as[0]);
    for (const char *line : {"contents:\n1: #include <qv.inc>", "5: \tend bar"})
        EXPECT_NE(detail(as[0]).find(line), std::string::npos) << detail(as[0]);
    EXPECT_NE(detail(as[1]).find(" -mcpu=zep18f452 -mrom=default,0-100 -o"), std::string::npos) << detail(as[1]);
    EXPECT_EQ(detail(c90[0]).rfind("\ncommand line: " + cc + " -v -v -std=c90 -mcpu=zep14c500 -o", 0), 0u);
    EXPECT_EQ(detail(c90[0]).find("-mrom"), std::string::npos);
    EXPECT_NE(detail(c99[1]).find(" -std=c99 -mcpu=zep18f452 -mrom=default,0-100 -o"), std::string::npos);
    EXPECT_NE(detail(c99[1]).find("2: #include <stdio.h>"), std::string::npos) << detail(c99[1]);
    EXPECT_EQ(detail(qel[0]).rfind("\ncommand line: " + cc + " -v -mcpu=qel328a ", 0), 0u) << detail(qel[0]);

    // The work reached the legacy driver of each device and the QEL driver.
    Names drivers;
    // Only the file name of argv0 is kept, so the comparison does not depend on the installation
    // directory.
    for (const standin_run_t &r : read_standin_log(log))
        drivers.push_back(fs::path(r.argv0).filename());
    // Two devices for each of assemble, C90 and C99 give the pair zepc, zepc18 three times, and
    // the single QEL device adds one qel-gcc: seven runs in all.
    EXPECT_EQ(drivers, (Names{"zepc", "zepc18", "zepc", "zepc18", "zepc", "zepc18", "qel-gcc"}));

    // A driver that fails, or is missing, fails the test with what it said.
    setenv("QV8_STANDIN_EXIT", "zepc18=1", 1);
    std::vector<tsuite_test_t *> failed = run_all(stBuildC90_tests());
    EXPECT_EQ(failure(failed[0]), "");
    EXPECT_EQ(std::string(failed[1]->t_failMessage), "failed C90 compile for zep18f452");
    EXPECT_NE(std::string(failed[1]->t_failOutput).find("zepc18"), std::string::npos) << failed[1]->t_failOutput;
    // The driver is moved back right after the run, before the results are checked, because the
    // installation is shared with the other tests.
    fs::rename(zepas, zepas + ".away");
    failed = run_all(stBuildAssemble_tests());
    fs::rename(zepas + ".away", zepas);
    EXPECT_EQ(failure(failed[0]), "build test | ZEP assemble | Could not find zep-as driver");
    EXPECT_EQ(failure(failed[1]), "build test | ZEP18 assemble | Could not find zep-as driver");
}

TEST_F(SelftestBuild, PreprocessorTestsFindTheMacrosAndEveryIncludeDirectory)
{
    // The directory has to exist, since the tests check each include directory that the driver
    // reports.
    fs::create_directories(dir + "/include");
    setenv("QV8_STANDIN_INCLUDE", (dir + "/include").c_str(), 1);
    std::vector<tsuite_test_t *> pp = run_all(stBuildMACRION_tests());
    EXPECT_EQ(names(pp), (Names{"Check macros & search paths for ZEP12C600",
                                "Check macros & search paths for ZEP14C500",
                                "Check macros & C99 search paths for ZEP14E400",
                                "Check macros & C90 search paths for ZEP14E400",
                                "Check macros & C99 search paths for ZEP18F452",
                                "Check macros & C90 search paths for ZEP18F452",
                                "Check macros & search paths for QEL328A"}));
    for (const tsuite_test_t *t : pp) {
        EXPECT_EQ(failure(t), "") << t->t_name << detail(t);
        EXPECT_NE(detail(t).find(" -dM -Wp,-v -E "), std::string::npos) << detail(t);
    }
    // The ZEP18 test device runs as kind 2: no memory range.
    EXPECT_NE(detail(pp[4]).find(" -std=c99 -mcpu=ZEP18F452 -o"), std::string::npos) << detail(pp[4]);
    EXPECT_NE(detail(pp[5]).find(" -std=c90 -mcpu=ZEP18F452 -o"), std::string::npos) << detail(pp[5]);

    const std::string missing = dir + "/nowhere";
    // The variable holds a comma-separated list. One directory that exists and one that does not
    // show that a single missing entry fails the test and is the one named in the output.
    setenv("QV8_STANDIN_INCLUDE", (dir + "/include," + missing).c_str(), 1);
    pp = run_all(stBuildMACRION_tests());
    for (const tsuite_test_t *t : pp) {
        // The device is the last word of the test name: "Check macros & C99 search paths for
        // ZEP14E400" gives "ZEP14E400".
        const std::string device = std::string(t->t_name).substr(std::string(t->t_name).rfind(' ') + 1);
        EXPECT_EQ(failure(t), "build test | failed include search path for " + device +
                                  " | include search path does not exists: " + missing);
    }

    // A driver that prints nothing: no output, no macros, no search list.
    setenv("QV8_STANDIN_EXIT", "zepc=0", 1);
    std::vector<tsuite_test_t *> quiet = tests(stBuildMACRION_tests());
    // Only the first test runs here. The check on its output is a prefix test, so further text may
    // follow the line about the search path.
    quiet[0]->t_fn(quiet[0]);
    EXPECT_EQ(std::string(quiet[0]->t_failMessage), "failed include search path for ZEP12C600");
    EXPECT_EQ(std::string(quiet[0]->t_failOutput).rfind("no include search path found\n", 0), 0u);
}

TEST_F(SelftestBuild, LibraryTestsPutTheP1ModuleInALibraryAndGetItBack)
{
    std::vector<tsuite_test_t *> lib = run_all(stBuildLib_tests());
    EXPECT_EQ(names(lib), (Names{"Ensure objects can be added to/removed from libraries for ZEP12C600",
                                 "Ensure objects can be added to/removed from libraries for ZEP14C500",
                                 "Ensure objects can be added to/removed from libraries for ZEP14E400",
                                 "Ensure objects can be added to/removed from libraries for ZEP18F452"}));
    const std::string ar = inst.version_dir + "/bin/qv8-ar";
    for (const tsuite_test_t *t : lib) {
        EXPECT_EQ(failure(t), "") << t->t_name << detail(t);
        // The detail is the archiver's command: the round trip was made.
        EXPECT_EQ(detail(t).rfind("\ncommand line: " + ar + " -r ", 0), 0u) << detail(t);
        std::smatch m;
        // The match results hold iterators into the searched string, so the detail needs a named
        // copy that outlives them.
        const std::string d = detail(t);
        // The first group is the absolute path of the library, the second the bare name of the
        // module. The module is therefore looked for in the library's own directory. ASSERT stops
        // the test here, as the groups mean nothing without a match.
        ASSERT_TRUE(std::regex_search(d, m, std::regex(" -r (/[^ ]+\\.a) ([^ /]+\\.p1) \n$"))) << d;
        // Done with, the library and the module are gone.
        EXPECT_FALSE(fs::exists(m[1].str()));
        EXPECT_FALSE(fs::exists(fs::path(m[1].str()).parent_path() / m[2].str()));
    }

    // Without a p1 file the compile's status alone decides.
    setenv("QV8_STANDIN_EXIT", "zepc=0", 1);
    std::vector<tsuite_test_t *> none = tests(stBuildLib_tests());
    none[0]->t_fn(none[0]);
    EXPECT_EQ(failure(none[0]), "");
    EXPECT_NE(detail(none[0]).find(" -c \n-> test file"), std::string::npos) << detail(none[0]);
    // The list was built before this change, yet the second test sees status 2, because the
    // compile takes place only when t_fn is called.
    setenv("QV8_STANDIN_EXIT", "zepc=2", 1);
    none[1]->t_fn(none[1]);
    EXPECT_EQ(std::string(none[1]->t_failMessage), "failed C99 compile for ZEP14C500");
    unsetenv("QV8_STANDIN_EXIT");

    // A librarian that makes no library fails the creation.
    const std::string shelvar = inst.zep_bin + "/shelvar";
    fs::rename(shelvar, shelvar + ".real");
    fs::copy_file(QV8_STANDIN, shelvar);
    std::vector<tsuite_test_t *> broken = tests(stBuildLib_tests());
    // Index 3 is the ZEP18F452 test, the last of the four library tests.
    broken[3]->t_fn(broken[3]);
    // The copy is removed and the real program restored before the check, for the sake of the
    // tests that share the installation.
    fs::remove(shelvar);
    fs::rename(shelvar + ".real", shelvar);
    EXPECT_EQ(std::string(broken[3]->t_failMessage), "failed library creation for ZEP18F452") << failure(broken[3]);
}

TEST_F(SelftestBuild, TheDeviceListsComeFromTheSupportFileOrFromTheDrivers)
{
    std::vector<tsuite_test_t *> ds = run_all(stBuildDeviceSupport_tests());
    ASSERT_EQ(ds.size(), 1u);
    EXPECT_STREQ(ds[0]->t_name, "deviceSupport.xml file exists and can be read");
    EXPECT_EQ(failure(ds[0]), "");

    // The whole list: each list in turn.
    Names all;
    // The order of the functions is part of what is checked, as the names are compared in
    // sequence. With the small support file they yield 1, 2, 2, 2, 7, 4 and 1 tests, 19 in total.
    for (selftest_listfn_t fn : {stBuildDeviceSupport_tests, stBuildAssemble_tests, stBuildC90_tests,
                                 stBuildC99_tests, stBuildMACRION_tests, stBuildLib_tests, stBuildQEL_tests})
        for (const std::string &n : names(tests(fn())))
            all.push_back(n);
    EXPECT_EQ(names(tests(stBuild_tests())), all);

    // Without the file the lists must come from elsewhere. Names such as zep12c600 and ky644,
    // which SMALL_SUPPORT does not have, prove that they do. No restoring is needed, since SetUp
    // writes the file again.
    fs::remove(support);
    // Both lists are built inside the capture, so the warning is found whichever of the two calls
    // prints it.
    testing::internal::CaptureStderr();
    const Names zep = names(tests(stBuildAssemble_tests()));
    const Names qel = names(tests(stBuildQEL_tests()));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("::: warning: deviceSupport.xml missing. Supported device list may be inaccurate"),
              std::string::npos)
        << err;
    EXPECT_EQ(zep, (Names{"assemble for device zep14c500", "assemble for device zep12c600",
                          "assemble for device zep12ie700", "assemble for device zep14e400",
                          "assemble for device zep18f452", "assemble for device zep18x200",
                          "assemble for device zep18xv300"}));
    EXPECT_EQ(qel, (Names{"compile for device qel328a", "compile for device qel644b", "compile for device ky328",
                          "compile for device ky644"}));

    // No device at all.
    write(support, "<?xml version=\"1.0\"?>\n<deviceSupport><zep/><qel/></deviceSupport>\n");
    ds = run_all(stBuildDeviceSupport_tests());
    EXPECT_EQ(failure(ds[0]), "build test | failed device list | Could not find any supported devices");
    EXPECT_EQ(vec_size(stBuildAssemble_tests()), 0u);
    EXPECT_EQ(vec_size(stBuildQEL_tests()), 0u);
    // What remains is the support file test, seven preprocessor tests and four library tests.
    // Their devices do not depend on the support file.
    EXPECT_EQ(vec_size(stBuild_tests()), 1u + 7 + 4);
}

} // namespace st_build_test
