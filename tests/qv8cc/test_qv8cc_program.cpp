// qv8-cc, zep-as and qv8-ar as users run them, in front of stand-ins for
// the programs they start, and in front of the real qv8, zepc18, macrion
// and shelvar.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "program_run.h"
#include "shelvar_run.h"
#include "test_install.h"

namespace fs = std::filesystem;

namespace {

using Args = std::vector<std::string>;

const char *const format_options[] = {"--errformat=%f:%l:%c: error: (%n) %s",
                                   "--warnformat=%f:%l:%c: warning: (%n) %s",
                                   "--msgformat=%f:%l:%c: advisory: (%n) %s"};

class CcProgram : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        std::string tmpl = "/tmp/qv8ccprog-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        root = tmpl;
        const Args ours = {"bin/qv8-cc", "zep-as/bin/zep-as", "bin/qv8-ar"};
        standins = lay_out_test_installation(root + "/standins", QV8_VERSION_DIR, ours,
                                             {"qv8", "zepc18", "zepc", "shelvar", "qel/bin/qel-gcc", "qel/bin/qel-ar"},
                                             QV8_STANDIN);
        Args programs = ours;
        for (const char *p : {"qv8", "zepc18", "macrion", "shelvar"})
            programs.push_back(p);
        real = lay_out_test_installation(root + "/real", QV8_VERSION_DIR, programs, {"zepc", "qel/bin/qel-gcc"},
                                         QV8_STANDIN);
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
    void TearDown() override
    {
        unsetenv("QV8_STANDIN_EXIT");
        unsetenv("OVC_ERR_FORMAT");
    }

    Outcome run(const std::string &program, const Args &args, const test_install_t &inst = standins)
    {
        fs::remove(log);
        return run_program(inst.version_dir + "/" + program, args, dir);
    }
    Outcome cc(const Args &args, const test_install_t &inst = standins) { return run("bin/qv8-cc", args, inst); }
    Outcome as(const Args &args, const test_install_t &inst = standins)
    {
        return run("zep-as/bin/zep-as", args, inst);
    }
    Outcome ar(const Args &args, const test_install_t &inst = standins) { return run("bin/qv8-ar", args, inst); }
    std::vector<standin_run_t> runs() const { return read_standin_log(log); }
    void write(const std::string &name, const std::string &text)
    {
        fs::create_directories(fs::path(dir + "/" + name).parent_path());
        FILE *f = fopen((dir + "/" + name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(text.data(), 1, text.size(), f);
        fclose(f);
    }
    // The device support file of the stand-in installation, for one test.
    void device_support(const std::string &text)
    {
        const std::string path = standins.version_dir + "/bin/deviceSupport.xml";
        if (saved_support.empty())
            saved_support = program_run_detail::slurp(path);
        if (text.empty())
            fs::remove(path);
        else
            write_file(path, text);
    }
    static void write_file(const std::string &path, const std::string &text)
    {
        FILE *f = fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(text.data(), 1, text.size(), f);
        fclose(f);
    }
    void restore_support()
    {
        if (!saved_support.empty())
            write_file(standins.version_dir + "/bin/deviceSupport.xml", saved_support);
        saved_support.clear();
    }
    std::string program(const test_install_t &inst, const std::string &rel) const
    {
        return inst.version_dir + "/" + rel;
    }

    static inline std::string root;
    static inline test_install_t standins, real;
    std::string dir, tmp, log, saved_support;
};

// The option names of a help text, in order.
Args option_names(const std::string &help)
{
    Args names;
    std::regex row("\n  (-[^ \n]+)");
    for (std::sregex_iterator i(help.begin(), help.end(), row), e; i != e; ++i)
        names.push_back((*i)[1]);
    return names;
}

// Where the work goes for each argument vector, and what the program got.
TEST_F(CcProgram, TheDeviceOptionsDecideTheTarget)
{
    fs::create_directories(dir + "/packq/qel");
    fs::create_directories(dir + "/packz/zep");
    const std::string qv8 = standins.zep_bin + "/qv8", qel = standins.version_dir + "/qel/bin/qel-gcc";
    struct Case {
        Args args;
        std::string program; // empty: nothing runs
        Args head;           // the first arguments the program gets
        int status;
        std::string message;
    } cases[] = {
        {{"-mcpu=18f452", "t.c"}, qv8, {"--qv8cc", "-q", "--opt=none", "--chip=18f452", "t.c"}, 0, ""},
        {{"-mcpu=zep16x", "t.c"}, qv8, {"--qv8cc", "-q", "--opt=none", "--chip=16x", "t.c"}, 0, ""},
        {{"-mcpu=KY1", "t.c"}, qel, {"-mmcu=ky1", "t.c", "-Wl,--info-linker", "-mdevice=ky1"}, 0, ""},
        {{"-mcpu=zep", "t.c"}, "", {}, 1, "(2043) target device was not recognized"},
        {{"t.c"}, "", {}, 1,
         "(2042) no target device specified; use the -mcpu option to specify a target device"},
        // The last recognised device option wins; an unknown one changes nothing.
        {{"-mcpu=KY1", "-mcpu=18f452", "t.c"}, qv8, {"--qv8cc", "-q", "--opt=none", "--chip=ky1", "--chip=18f452"},
         0, ""},
        {{"-mcpu=18f452", "-mcpu=KY1"}, qel, {"-mmcu=18f452", "-mmcu=ky1"}, 0, ""},
        {{"-mcpu=16x", "-mcpu=bogus"}, qv8, {"--qv8cc", "-q", "--opt=none", "--chip=16x", "--chip=bogus"}, 0, ""},
        // A pack decides against the device's family.
        {{"-mcpu=18f452", "-mdfp=packq", "t.c"}, qel, {"-mmcu=18f452", "-mdfp=packq", "t.c"}, 0, ""},
        {{"-mcpu=KY1", "-mdfp=packz", "t.c"}, qv8, {"--qv8cc", "-q", "--opt=none"}, 0, ""},
        {{"--version"}, qv8, {"--qv8cc", "--opt=none", "--ver"}, 0, ""},
        {{"--version", "-mcpu=KY1"}, qv8, {"--qv8cc", "--opt=none", "--ver"}, 0, ""},
        {{"-mdfp", "-mcpu=18f452"}, "", {}, 1, "(1195) invalid syntax for \"-mdfp\" option"},
        {{"-mdfp=", "-mcpu=18f452"}, "", {}, 1, "(1195) invalid syntax for \"-mdfp=\" option"},
    };
    for (const Case &c : cases) {
        Outcome r = cc(c.args);
        const std::string all = r.out + r.err;
        EXPECT_EQ(r.status, c.status) << c.args[0] << " " << all;
        if (!c.message.empty()) {
            EXPECT_NE(all.find(c.message), std::string::npos) << c.args[0] << " " << all;
        }
        std::vector<standin_run_t> rs = runs();
        if (c.program.empty()) {
            EXPECT_TRUE(rs.empty()) << c.args[0];
            continue;
        }
        ASSERT_EQ(rs.size(), 1u) << c.args[0];
        EXPECT_EQ(rs[0].argv0, c.program) << c.args[0];
        // Always through a command file.
        ASSERT_EQ(rs[0].raw.size(), 1u) << c.args[0];
        EXPECT_EQ(rs[0].raw[0].rfind("@", 0), 0u);
        ASSERT_GE(rs[0].args.size(), c.head.size()) << c.args[0];
        EXPECT_EQ(Args(rs[0].args.begin(), rs[0].args.begin() + c.head.size()), c.head) << c.args[0];
    }
}

TEST_F(CcProgram, ZepAndQelCommandLinesEndAsTheyShould)
{
    Outcome r = cc({"-mcpu=18f452", "-Wno-1428", "t.c"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    ASSERT_EQ(runs().size(), 1u);
    Args want = {"--qv8cc", "-q", "--opt=none", "--chip=18f452", "t.c", "-L--fixupoverflow=error", "--std=c99",
                 "--callgraph=none", "--warn=-3"};
    want.insert(want.end(), std::begin(format_options), std::end(format_options));
    want.push_back("--msgdisable=1428:off");
    EXPECT_EQ(runs()[0].args, want);

    // A format passed to qv8 replaces the default one.
    r = cc({"-mcpu=18f452", "-Xqv8", "--errformat=E %n", "t.c"});
    Args got = runs()[0].args;
    EXPECT_EQ(Args(got.end() - 3, got.end()), (Args{"--warn=-3", format_options[1], format_options[2]}));

    r = cc({"-mcpu=KY1", "-mprint-builtins", "t.c"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "__builtin_qel_cli\n__builtin_qel_delay_cycles\n__builtin_qel_flash_segment\n"
                     "__builtin_qel_fmul\n__builtin_qel_fmuls\n__builtin_qel_fmulsu\n__builtin_qel_insert_bits\n"
                     "__builtin_qel_nop\n__builtin_qel_nops\n__builtin_qel_sei\n__builtin_qel_sleep\n"
                     "__builtin_qel_swap\n__builtin_qel_wdr\n__builtin_software_breakpoint\n");
    ASSERT_EQ(runs().size(), 1u);
    EXPECT_EQ(runs()[0].args, (Args{"-mmcu=ky1", "t.c", "-Wl,--info-linker", "-mdevice=ky1",
                                    "-mconst-data-in-progmem", "-D__QV", "-D__QV8", "-D__QV__", "-D__QV8__",
                                    "-D__QV8_VERSION=2500"}));

    // The child's status is ours; a missing child is fatal.
    setenv("QV8_STANDIN_EXIT", "qv8=3", 1);
    EXPECT_EQ(cc({"-mcpu=18f452", "t.c"}).status, 3);
    fs::rename(standins.zep_bin + "/qv8", standins.zep_bin + "/qv8.away");
    r = cc({"-mcpu=18f452", "t.c"});
    fs::rename(standins.zep_bin + "/qv8.away", standins.zep_bin + "/qv8");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("(2045) could not find executable \"qv8\""), std::string::npos) << r.err;
}

TEST_F(CcProgram, HelpListsTheRowsOfTheClassesAsked)
{
    Outcome r = cc({"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("Usage: qv8-cc [options] file...\nOptions:\n", 0), 0u) << r.out;
    unsigned options = 0, wrapped = 0;
    std::string previous;
    size_t at = r.out.find("Options:\n") + 9;
    while (at < r.out.size()) {
        const size_t nl = r.out.find('\n', at);
        const std::string line = r.out.substr(at, nl - at);
        at = nl + 1;
        if (line.rfind("   ", 0) == 0) {
            wrapped++;
            EXPECT_EQ(previous, "  -mno-const-data-in-progmem");
        } else {
            options++;
        }
        previous = line;
    }
    EXPECT_EQ(options, 133u);
    EXPECT_EQ(wrapped, 1u);
    EXPECT_TRUE(runs().empty());

    r = cc({"--help=warnings"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(option_names(r.out), (Args{"-w", "-Wpedantic", "-Werror", "-Wno-error", "-Wno-", "-W"})) << r.out;
    r = cc({"--help=nonsense", "-mcpu=zep"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Usage: qv8-cc [options] file...\nOptions:\n");
    r = cc({"--help=", "-mcpu=18f452"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("(1195) invalid syntax for \"--help=\" option"), std::string::npos) << r.err;
    EXPECT_TRUE(runs().empty());
    // The QEL driver prints its own.
    r = cc({"-mcpu=KY1", "--help"});
    EXPECT_EQ(r.out, "");
    ASSERT_EQ(runs().size(), 1u);
    EXPECT_EQ(runs()[0].args[1], "--help");

    r = as({"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("Usage: zep-as [options] file...\nOptions:\n  -c                        Assemble to object file\n",
                          0),
              0u)
        << r.out;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 2 + 51);
}

TEST_F(CcProgram, DeviceListsComeFromTheSupportFileOrFromTheDrivers)
{
    device_support("<?xml version=\"1.0\"?>\n<devices>\n <zep>\n  <device name=\"ZEP18F452\"/>\n"
                   "  <device name=\"ZEP14C500\"/>\n </zep>\n <qel><device name=\"QEL328A\"/><device/></qel>\n"
                   "</devices>\n");
    Outcome r = cc({"-mprint-devices"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "zep18f452\nzep14c500\nqel328a\n");
    r = cc({"-mprint-zep-devices"});
    EXPECT_EQ(r.out, "zep18f452\nzep14c500\n");
    r = as({"-mprint-devices"});
    EXPECT_EQ(r.out, "zep18f452\nzep14c500\n");
    EXPECT_TRUE(runs().empty());

    // Without the file the drivers are asked, and their complaints hidden.
    device_support("");
    r = cc({"-mprint-devices"});
    restore_support();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "::: warning: deviceSupport.xml missing. Supported device list may be inaccurate\n");
    const std::string zep = "zep14c500\nzep12c600\nzep12ie700\nzep14e400\n"
                            "zep18f452\nzep18x200\nzep18xv300\n";
    EXPECT_EQ(r.out, zep + "qel328a\nqel644b\nky328\nky644\n");
    device_support("<not xml");
    r = cc({"-mprint-zep-devices"});
    restore_support();
    EXPECT_EQ(r.err, "::: warning: deviceSupport.xml could not be read. Supported device list may be inaccurate\n");
    EXPECT_EQ(r.out, zep);

    // The installation's own file: the ZEP devices, then QEL names.
    r = cc({"-mprint-devices"});
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.rfind("zep14e400\nzep18xv300\nzep18f452\n", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("\nzep12ie700\nqel"), std::string::npos) << r.out;
}

TEST_F(CcProgram, TargetHelpJoinsTheQelSectionsAndTheDevices)
{
    std::string xml = "<?xml version=\"1.0\"?>\n<d><g>";
    for (const char *n : {"ZEP18F452", "zep18f100", "ZEP14C500", "qel1", "QEL2", "KY3", "zep12c600", "zep16a",
                          "ZEP10B"})
        xml += std::string("<x n=\"") + n + "\"/>";
    device_support(xml + "</g></d>");
    Outcome r = cc({"--target-help"});
    restore_support();
    EXPECT_EQ(r.status, 0);
    const std::string head = "\nThe following options are ZEP10/12/14/16/18 target specific:\n\n";
    ASSERT_EQ(r.out.rfind(head, 0), 0u) << r.out;
    char line[80];
    snprintf(line, sizeof line, "  %-25s %s\n", "-maddrqual", "Specify address space qualifier handling");
    EXPECT_NE(r.out.find(line), std::string::npos);
    EXPECT_EQ(r.out.find("  -c "), std::string::npos);
    const std::string qel = "\nThe following options are QEL target specific:\n\n"
                            "  -mmcu=MCU                   Select the target MCU.\n"
                            "  -mrelax                     Enable linker relaxation.\n"
                            "  -mall-opcodes               Accept all opcodes.\n"
                            "Known MCU names:\n"
                            "  qel1 QEL328A\tqel644b\n"
                            "  ky328 ky644\n"
                            "Linker options\n"
                            "==============\n"
                            "  -Tdata ADDR                 Data start.\n";
    const size_t at = r.out.find(qel);
    ASSERT_NE(at, std::string::npos) << r.out;
    char row[200];
    snprintf(row, sizeof row, "%20s %20s %20s %20s \n%20s %20s %20s %20s \n%20s \n", "zep18f452", "zep18f100",
             "zep14c500", "qel1", "qel2", "ky3", "zep12c600", "zep16a", "zep10b");
    EXPECT_EQ(r.out.substr(at + qel.size()), std::string("Known device names:\n") + row);
}

TEST_F(CcProgram, ZepAsForwardsAnAssemblerRun)
{
    write("t.as", "\tend\n");
    write("t.c", "int x;\n");
    write("a.obj", libtest::object({{"main", 16}}));
    const std::string qv8 = standins.zep_bin + "/qv8";
    Outcome r = as({"-mcpu=18F452", "t.as", "a.obj"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    ASSERT_EQ(runs().size(), 1u);
    EXPECT_EQ(runs()[0].argv0, qv8);
    Args want = {"--qv8cc", "-q", "--opt=none", "--chip=18f452", "t.as", "a.obj", "--callgraph=std",
                 "-L--fixupoverflow=error", "--std=c99", "--warn=-3", "--runtime=-clear", "--runtime=-init",
                 "--runtime=-clib", "--runtime=+no_startup", "--runtime=-cinc", "--runtime=-clink",
                 "--runtime=-cmacros", "-D__ZEPAS", "-D__ZEPAS_VERSION=2500",
                 "-L-ver=QV8^ZEP(R)^Assembler###V2.50", "-L--fixupoverflow=lstwarn"};
    want.insert(want.end(), std::begin(format_options), std::end(format_options));
    EXPECT_EQ(runs()[0].args, want);

    struct Case {
        Args args;
        int status;
        std::string message; // empty: none
        std::vector<std::string> in, out;
    } cases[] = {
        {{"-mcpu=18f452", "-mcallgraph=none", "t.as"}, 0, "", {"--callgraph=none"}, {"--callgraph=std"}},
        {{"-mcpu=18f452", "--foo", "t.as"}, 0, "(2044) unrecognized option \"--foo\"", {"t.as"}, {"--foo"}},
        {{"-mcpu=18f452", "-Wl,--data-init", "t.as"}, 0, "", {"-L--data-init"}, {"--runtime=+clear"}},
        {{"-mcpu=18f452", "-Wl,--fixupoverflow=warn", "t.as"}, 0, "", {"-L--fixupoverflow=warn"},
         {"-L--fixupoverflow=error", "-L--fixupoverflow=lstwarn"}},
        {{"-mcpu=18f452", "t.c"}, 1, "(894) unknown source file type \"t.c\"", {}, {}},
        {{"-mcpu=bogus", "-mcpu=18f452", "t.as"}, 1, "(2043) target device was not recognized", {}, {}},
        {{"-mcpu=KY1", "t.as"}, 1, "(2043) target device was not recognized", {}, {}},
        {{"t.as"}, 1, "(2042) no target device specified", {}, {}},
    };
    for (const Case &c : cases) {
        r = as(c.args);
        EXPECT_EQ(r.status, c.status) << c.args[1] << r.out << r.err;
        if (!c.message.empty()) {
            EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        }
        if (c.status) {
            EXPECT_TRUE(runs().empty()) << c.args[1];
            continue;
        }
        ASSERT_EQ(runs().size(), 1u) << c.args[1];
        const Args got = runs()[0].args;
        for (const std::string &w : c.in)
            EXPECT_NE(std::find(got.begin(), got.end(), w), got.end()) << c.args[1] << " " << w;
        for (const std::string &w : c.out)
            EXPECT_EQ(std::find(got.begin(), got.end(), w), got.end()) << c.args[1] << " " << w;
    }

    r = as({"--version", "-mcpu=KY1"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "Lumora QV8 ZEP(R) Assembler V2.50\nBuild date: Jul 25 2024\n");
    EXPECT_TRUE(runs().empty());
}

TEST_F(CcProgram, ArchiverFrontEndPicksShelvarOrTheQelArchiver)
{
    write("a.obj", libtest::object({{"main", 16}}));
    write("zep.lib", libtest::library({{"a.obj", {{16, "main"}}, libtest::object({{"main", 16}})}}));
    write("zep.a", program_run_detail::slurp(dir + "/zep.lib"));
    write("other.a", "!<arch>\nmember.o/       0           0     0     644     4         `\nabcd");
    const std::string shelvar = standins.zep_bin + "/shelvar", qel = standins.version_dir + "/qel/bin/qel-ar";
    struct Case {
        Args args;
        std::string program; // empty: nothing runs
        Args got;
        int status;
    } cases[] = {
        {{}, qel, {}, 0},
        {{"r", "new.lib", "a.obj"}, shelvar, {"r", "new.lib", "a.obj"}, 0},
        {{"-t", "zep.a"}, shelvar, {"s", "zep.a"}, 0},
        {{"-t", "other.a"}, qel, {"-t", "other.a"}, 0},
        {{"--target", "ky328", "r", "x.a", "y.o"}, qel, {"r", "x.a", "y.o"}, 0},
        {{"--target=18f452", "-x", "zep.lib"}, shelvar, {"x", "zep.lib"}, 0},
        {{"--target=bogus", "r", "x.lib"}, "", {}, 1},
        {{"--qvdebug=x", "--nodel", "-d", "zep.lib", "m"}, shelvar, {"d", "zep.lib", "o"}, 0},
        // Letters after a key: v is the echo, the others are refused.
        {{"-m", "-p", "p", "dv", "-rv", "zep.lib"}, shelvar, {"o", "m", "m", "d", "r", "zep.lib"}, 0},
        {{"rcs", "zep.lib", "a.obj"}, "", {}, 1},
        {{"-tx", "zep.lib"}, "", {}, 1},
        // A missing file is missing, whatever the kind would have been.
        {{"rcs", "lib.a", "gone.o"}, "", {}, 1},
        {{"t", "gone.a"}, "", {}, 1},
        // A file before --target decides; the option and its value go.
        {{"t", "other.a", "--target", "18f452"}, qel, {"t", "other.a"}, 0},
        // shelvar takes no -v; for QEL it goes on.
        {{"-v", "-t", "zep.lib"}, shelvar, {"s", "zep.lib"}, 0},
        {{"-v", "-t", "other.a"}, qel, {"-v", "-t", "other.a"}, 0},
    };
    for (const Case &c : cases) {
        Outcome r = ar(c.args);
        const std::string name = c.args.empty() ? "(none)" : c.args[0];
        EXPECT_EQ(r.status, c.status) << name << r.out << r.err;
        std::vector<standin_run_t> rs = runs();
        if (c.program.empty()) {
            EXPECT_TRUE(rs.empty()) << name;
            EXPECT_TRUE(r.err.find("(1195) invalid syntax for \"--target\" option") != std::string::npos ||
                        r.err.find("(2391) key letters") != std::string::npos ||
                        r.err.find("(141) can't open input file \"gone.") != std::string::npos)
                << r.err;
            continue;
        }
        ASSERT_EQ(rs.size(), 1u) << name;
        EXPECT_EQ(rs[0].argv0, c.program) << name;
        EXPECT_EQ(rs[0].args, c.got) << name;
    }
    // -v echoes the command; the archiver's status is ours.
    Outcome r = ar({"-v", "-t", "zep.lib"});
    EXPECT_EQ(r.out, shelvar + " s zep.lib\n");
    setenv("QV8_STANDIN_EXIT", "qel-ar=4", 1);
    EXPECT_EQ(ar({"t", "other.a"}).status, 4);
    r = ar({"rcs", "zep.lib", "a.obj"});
    EXPECT_EQ(r.err, "error: (2391) key letters \"cs\" of \"rcs\" are not taken by the librarian\n");
    r = ar({"r", "new.a", "gone.o"});
    EXPECT_EQ(r.err, "(141) can't open input file \"gone.o\": No such file or directory\n");
}

// Each source of a -c, -S or -E run gets an output of its own: one -o
// cannot name them, and nothing runs.
TEST_F(CcProgram, OneOutputNameForSeveralSeparateOutputsIsAnError)
{
    write("a.as", "\tnop\n");
    write("b.as", "\tnop\n");
    write("c.c", "int c;\n");
    for (const Args &args : {Args{"-c", "a.as", "b.as", "-o", "x.o"}, Args{"-c", "-ox.o", "a.as", "c.c"},
                             Args{"-S", "a.as", "c.c", "-o", "x.s"}, Args{"-E", "-o", "x.i", "c.c", "a.as"}}) {
        Args full = {"-mcpu=18f452"};
        full.insert(full.end(), args.begin(), args.end());
        const Outcome r = cc(full);
        EXPECT_EQ(r.status, 1) << args[0] << " " << args[1];
        EXPECT_EQ(r.err, "error: (2390) cannot name one output file with -o for several sources under -c, -S "
                         "or -E\n");
        EXPECT_TRUE(runs().empty());
    }
    // One source with -o, several without it, and a link of several into one.
    for (const Args &args : {Args{"-c", "a.as", "-o", "x.o"}, Args{"-c", "a.as", "b.as"},
                             Args{"a.as", "b.as", "-o", "x.hex"}}) {
        Args full = {"-mcpu=18f452"};
        full.insert(full.end(), args.begin(), args.end());
        EXPECT_EQ(cc(full).status, 0) << args[0] << " " << args[1];
        EXPECT_EQ(runs().size(), 1u);
    }
}

// The installed chain as an editor reads it: every message of the run on
// one stream, the location as far as it is known, and the driver's exit
// status after the error it reports.
TEST_F(CcProgram, MessagesOfARunComeOnOneStreamInTheirOrder)
{
    write("x.as", "x:\n\tnop\n\tbogus bogus\n");
    const std::string installed = QV8_VERSION_DIR "/bin/qv8-cc";
    Outcome r = run_program(installed, {"-mcpu=18F452", "-c", "x.as", "-o", "x.o"}, dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "x.as:3: error: (876) syntax error\n(908) exit status = 1\n");
    EXPECT_EQ(r.err, "");
    // Found by the driver before it runs a pass.
    r = run_program(installed, {"-mcpu=18F4520", "-c", "x.as"}, dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "");
    const size_t error = r.out.find("error: (922) chip \"18f4520\" not present"), status = r.out.find("(908)");
    EXPECT_EQ(error, 0u) << r.out;
    EXPECT_NE(status, std::string::npos) << r.out;
    EXPECT_LT(error, status) << r.out;
    EXPECT_EQ(r.out.find("::"), std::string::npos) << r.out;
}

// The real qv8, zepc18 and macrion behind qv8-cc.
TEST_F(CcProgram, TheChainReportsInTheDriversTemplates)
{
    write("t.c", "int x;\n#error stop\n");
    Outcome r = cc({"-v", "-mcpu=18F452", "-Xqv8", "--echo", "t.c"}, real);
    EXPECT_EQ(r.out.rfind(real.zep_bin + "/qv8 @", 0), 0u) << r.out;
    std::string echo = "Command line:\n";
    for (const char *a : {"--qv8cc", "-q", "--opt=none", "-v", "--chip=18f452", "--echo", "t.c",
                          "-L--fixupoverflow=error", "--std=c99", "--callgraph=none", "--warn=-3"})
        echo += std::string(a) + "\n";
    for (const char *f : format_options)
        echo += std::string(f) + "\n";
    EXPECT_NE(r.out.find(echo), std::string::npos) << r.out;

    // The user's template is for qv8-cc's own messages only.
    setenv("OVC_ERR_FORMAT", "E:%n:%s", 1);
    r = cc({"-mcpu=18F452", "-mreserve=ram@1", "t.c"}, real);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("E:1195:invalid syntax for \"-mreserve=ram@1\" option"), std::string::npos) << r.err;
    r = cc({"-mcpu=18F452", "-std=c90", "t.c"}, real);
    EXPECT_EQ(r.status, 1);
    const std::string all = r.out + r.err;
    if (all.find("(168) unknown option \"--chip=18f452\"") != std::string::npos)
        GTEST_SKIP() << "this zepc18 does not take the device option yet";
    EXPECT_TRUE(std::regex_search(all, std::regex("t\\.c:2:[0-9]+: error: \\(103\\) #error: stop"))) << all;
}

// The real shelvar behind qv8-ar.
TEST_F(CcProgram, ALibraryIsBuiltAndListedThroughShelvar)
{
    write("t.obj", libtest::object({{"main", 16}, {"helper", 16}}));
    Outcome r = ar({"r", "t.lib", "t.obj"}, real);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    r = ar({"t", "t.lib"}, real);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("t.obj"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("main"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("helper"), std::string::npos) << r.out;
}

} // namespace
