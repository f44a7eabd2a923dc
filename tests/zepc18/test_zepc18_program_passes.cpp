// zepc18's program passes: code generation, assembly, the links, the hex
// step and the debug formats, through the installed passes where they are
// built and through stand-ins for the exact argument lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "hexdata.h"
#include "ihex.h"
#include "objcode.h"
#include "objpsect.h"
#include "program_run.h"
#include "test_install.h"
#include "zsim_harness.h"

namespace fs = std::filesystem;

namespace {

// The C front end of the installation that compiles C: the test front end
// where libclang was found, else the stand-in with golden p1 files.
#ifdef QV8_CFE
const char *const c_front_end = QV8_CFE;
#else
const char *const c_front_end = QV8_STANDIN;
#endif

const std::vector<std::string> program_passes = {"cgzep18", "aszep18", "bindle", "romforge", "tessel", "shelvar"};

std::string read_all(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// t.as of a program of assembly only: _main and start_initialization, and
// what the start-up code and the link options ask of a program (the top of
// RAM, the allocation psect, the parameter bank).
const char *const program_as = "\tFNCONF\trbss,??,?\n"
                               "\tpsect\ttext,class=CODE,delta=1,reloc=2\n"
                               "\tglobal\t_main\n"
                               "\tglobal\tstart_initialization\n"
                               "\tglobal\t__S1\n"
                               "__S1\tequ\t0x100\n"
                               "start_initialization:\n"
                               "_main:\n"
                               "\tnop\n"
                               "\tgoto\t_main\n"
                               "\tpsect\tparam0,class=BANK0,space=1,noexec\n";

class Zepc18Passes : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        std::string tmpl = "/tmp/qv8passes-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        root = tmpl;
        standins = lay_out_test_installation(root + "/stand", QV8_VERSION_DIR, {"zepc18"},
                                             {"macrion", "p1", "clang", "tavro", "cgzep18", "aszep18", "bindle",
                                              "romforge", "tessel", "shelvar"},
                                             QV8_STANDIN);
        real = lay_out_test_installation(root + "/real", QV8_VERSION_DIR,
                                         {"zepc18", "macrion", "tavro", "cgzep18", "aszep18", "bindle", "romforge",
                                          "tessel", "shelvar"},
                                         {"p1", "clang"}, QV8_STANDIN);
        compiling = lay_out_test_installation(root + "/cfe", QV8_VERSION_DIR,
                                              {"zepc18", "macrion", "tavro", "cgzep18", "aszep18", "bindle",
                                               "romforge", "tessel", "shelvar"},
                                              {"p1", "clang"}, c_front_end);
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

    Outcome run(const test_install_t &inst, std::vector<std::string> args)
    {
        if (std::none_of(args.begin(), args.end(), [](const std::string &a) { return a.rfind("--chip", 0) == 0; }))
            args.insert(args.begin(), "--chip=18F452");
        return run_program(inst.zep_bin + "/zepc18", args, dir);
    }
    void write(const std::string &name, const std::string &text)
    {
        std::ofstream(dir + "/" + name, std::ios::binary) << text;
    }
    bool exists(const std::string &name) const { return fs::exists(dir + "/" + name); }
    std::vector<standin_run_t> runs_of(const std::string &name) const
    {
        std::vector<standin_run_t> found;
        for (const standin_run_t &r : read_standin_log(log))
            if (r.argv0 == name)
                found.push_back(r);
        return found;
    }
    // The object the installed assembler makes of a source: the pre-link
    // analysis reads the objects that stand-in passes do not write.
    void assemble(const std::string &source, const std::string &object)
    {
        const std::string as = std::string(QV8_VERSION_DIR) + "/zep/bin/aszep18";
        const std::string ini = std::string(QV8_VERSION_DIR) + "/zep/dat/zepc-18.ini";
        EXPECT_EQ(run_program(as, {"-mcpu=ZEP18F452", "-C" + ini, "-o" + object, source}, dir).status, 0);
    }
    // The encoding the installed assembler gives one instruction.
    std::vector<uint8_t> encoding(const std::string &instruction)
    {
        write("ref.as", "\tpsect\ttext,class=CODE,delta=1,reloc=2\n\t" + instruction + "\n");
        assemble("ref.as", "ref.obj");
        std::vector<uint8_t> bytes;
        FILE *f = fopen((dir + "/ref.obj").c_str(), "rb");
        if (!f)
            return bytes;
        objcode_t *o = objcode_new();
        if (objcode_read(o, f))
            if (objpsect_t *p = objcode_findPsect(o, "text"))
                for (uint32_t i = 0; i < 4; i++)
                    bytes.push_back(objpsect_getTextByte(p, i));
        objcode_free(o);
        fclose(f);
        return bytes;
    }

    static inline std::string root;
    static inline test_install_t standins, real, compiling;
    std::string dir, tmp, log;
};

// The value of a symbol in the linker's symbol file.
bool symbol_value(const std::string &symfile, const std::string &name, uint32_t &value)
{
    std::istringstream lines(read_all(symfile));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string n, v;
        if (words >> n >> v && n == name) {
            value = static_cast<uint32_t>(std::stoul(v, nullptr, 16));
            return true;
        }
    }
    return false;
}

std::vector<uint8_t> hex_bytes(const std::string &path, uint64_t addr, uint64_t count)
{
    std::vector<uint8_t> bytes;
    FILE *f = fopen(path.c_str(), "r");
    if (!f)
        return bytes;
    ihex_t *ih = ihex_new();
    if (ihex_read(ih, f))
        for (uint64_t a = addr; a < addr + count; a++)
            bytes.push_back(hex_getByte(ihex_getHexData(ih), a));
    ihex_free(ih);
    fclose(f);
    return bytes;
}

TEST_F(Zepc18Passes, AssemblyEndToEnd)
{
    write("t.as", program_as);
    Outcome r = run(real, {"t.as"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    uint32_t start = 0;
    ASSERT_TRUE(symbol_value(dir + "/t.sym", "start_initialization", start));
    char go[32];
    snprintf(go, sizeof go, "goto\t0x%X", start);
    const std::vector<uint8_t> expected = encoding(go);
    ASSERT_EQ(expected.size(), 4u);
    EXPECT_EQ(hex_bytes(dir + "/t.hex", 0, 4), expected);
    EXPECT_FALSE(exists("t.obj"));
    EXPECT_TRUE(exists("t.elf"));

    // Without the reformatter only the HEX form can be asked for.
    const test_install_t bare = lay_out_test_installation(dir + "/bare", QV8_VERSION_DIR,
                                                          {"zepc18", "aszep18", "bindle", "romforge"}, {}, QV8_STANDIN);
    fs::remove(dir + "/t.hex");
    fs::remove(dir + "/t.elf");
    r = run(bare, {"--output=intel", "t.as"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(hex_bytes(dir + "/t.hex", 0, 4), expected);
    EXPECT_FALSE(exists("t.elf"));
}

// A device with a device file of its own (not in the shared list) is found
// by the short name the drivers pass, as the device lists name it.
TEST_F(Zepc18Passes, OwnDeviceFileByShortName)
{
    write("t.as", program_as);
    for (const char *chip : {"--chip=18XV300", "--chip=ZEP18XV300"}) {
        fs::remove(dir + "/t.obj");
        Outcome r = run(real, {chip, "-c", "t.as"});
        EXPECT_EQ(r.status, 0) << chip << r.out << r.err;
        EXPECT_TRUE(exists("t.obj")) << chip;
    }
}

// Two assembly sources of one base name in different directories would
// write one object: the run ends before any pass, the first object intact.
TEST_F(Zepc18Passes, AssemblySourcesOfOneName)
{
    fs::create_directories(dir + "/a");
    fs::create_directories(dir + "/b");
    write("a/x.as", program_as);
    write("b/x.as", "\tpsect\ttext,class=CODE,delta=1,reloc=2\n\tnop\n");
    for (const std::vector<std::string> &args : {std::vector<std::string>{"a/x.as", "b/x.as"},
                                                 std::vector<std::string>{"-c", "a/x.as", "b/x.as"}}) {
        Outcome r = run(real, args);
        EXPECT_NE(r.status, 0) << r.out << r.err;
        EXPECT_NE((r.out + r.err).find("(1296) source file \"b/x.as\" conflicts with \"a/x.as\""), std::string::npos)
            << r.out << r.err;
        EXPECT_FALSE(exists("x.obj"));
        EXPECT_FALSE(exists("x.hex"));
    }
    // Nor does an assembly source overwrite an object given beside it.
    write("x.obj", "kept");
    Outcome r = run(real, {"a/x.as", "x.obj"});
    EXPECT_NE(r.status, 0) << r.out << r.err;
    EXPECT_NE((r.out + r.err).find("(1296) source file \"x.obj\" conflicts with \"a/x.as\""), std::string::npos)
        << r.out << r.err;
    EXPECT_EQ(read_all(dir + "/x.obj"), "kept");
}

// A program too large for the device, with 32-bit floating point: the
// linker's advice after the placement error is a message of its own.
TEST_F(Zepc18Passes, AdviceWhenProgramSpaceRunsOut)
{
    write("t.as", std::string(program_as) + "\tpsect\tbig,class=CODE,delta=1,reloc=2\n\tds\t0x10000\n");
    Outcome r = run(real, {"--std=c99", "t.as"});
    const std::string said = r.out + r.err;
    EXPECT_NE(r.status, 0) << said;
    EXPECT_NE(said.find("(1347) can't find"), std::string::npos) << said;
    EXPECT_NE(said.find("program space is exhausted"), std::string::npos) << said;
    EXPECT_EQ(said.find("no description is available"), std::string::npos) << said;
    EXPECT_FALSE(exists("t.hex"));
}

// Every ZEP18 device of the installation's device list takes an assembly
// program to HEX and ELF: the start-up code includes the device's register
// equates, also of a device with a device file of its own.
TEST_F(Zepc18Passes, EveryDeviceToHexAndElf)
{
    const std::string list = read_all(std::string(QV8_VERSION_DIR) + "/bin/deviceSupport.xml");
    std::vector<std::string> devices;
    const std::regex zep18("<device name=\"ZEP(18[^\"]*)\"");
    for (std::sregex_iterator i(list.begin(), list.end(), zep18), e; i != e; ++i)
        devices.push_back((*i)[1]);
    ASSERT_GE(devices.size(), 2u) << list;
    write("t.as", program_as);
    for (const std::string &d : devices) {
        for (const char *f : {"t.hex", "t.elf"})
            fs::remove(dir + "/" + f);
        Outcome r = run(real, {"--chip=" + d, "t.as"});
        EXPECT_EQ(r.status, 0) << d << r.out << r.err;
        EXPECT_TRUE(exists("t.hex")) << d;
        EXPECT_TRUE(exists("t.elf")) << d;
        // The OS ABI byte names the architecture, which selects the
        // debug file's ZEP18 handling.
        const std::string elf = read_all(dir + "/t.elf");
        const int want = d.find("XV") != std::string::npos ? 0x8E : d.find('X') != std::string::npos ? 0x86 : 0x82;
        ASSERT_GT(elf.size(), 7u) << d;
        EXPECT_EQ(uint8_t(elf[7]), want) << d;
    }
}

TEST_F(Zepc18Passes, CEndToEnd)
{
    write("t.c", "int main(void) { return 0; }\n");
    // The stand-in's golden p1 file, by the name of its input.
    write("t.c.p1", "Version 4.0\n");
    // Stopping points that need no code generation come first.
    Outcome r = run(compiling, {"--std=c99", "--pass1", "t.c"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(exists("t.p1"));
    EXPECT_FALSE(exists("t.as"));
    EXPECT_FALSE(exists("t.hex"));
    r = run(compiling, {"--std=c99", "t.c"});
    const std::string said = r.out + r.err;
    ASSERT_EQ(r.status, 0) << said;
    EXPECT_TRUE(exists("t.hex"));
    fs::remove(dir + "/t.as");
    r = run(compiling, {"--std=c99", "-S", "t.c"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(exists("t.as"));
    fs::remove(dir + "/t.obj");
    r = run(compiling, {"--std=c99", "-C", "t.c"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(exists("t.obj"));
}

// The debug information of a C program, from the code generator's debug
// file through the link and the reformatter, as readelf decodes it.
TEST_F(Zepc18Passes, CProgramDebugInformation)
{
#ifndef QV8_CFE
    GTEST_SKIP() << "no test front end: libclang was not found";
#endif
    const char *const readelf = "/usr/bin/readelf";
    if (!fs::exists(readelf))
        GTEST_SKIP() << "no readelf";
    write("t.c", "struct point { int x; char y; };\n"
                 "struct point origin;\n"
                 "unsigned int counter;\n"
                 "unsigned char flag;\n"
                 "void bump(void) { counter = 5; }\n"
                 "int main(void) {\n"
                 "  flag = 1;\n"
                 "  bump();\n"
                 "  origin.y = flag;\n"
                 "  return origin.x + counter;\n"
                 "}\n");
    Outcome r = run(compiling, {"t.c"});
    const std::string said = r.out + r.err;
    ASSERT_EQ(r.status, 0) << said;
    EXPECT_TRUE(exists("t.sdb"));
    ASSERT_TRUE(exists("t.elf"));
    const Outcome d = run_program(readelf, {"--debug-dump=info,line", "t.elf"}, dir);
    ASSERT_EQ(d.status, 0) << d.err;
    // Statement lines, and the objects only statements use, come from
    // generated bodies.
    // A line of the table: "to N", and where readelf numbers the views of
    // an address, " (view V)" after it.
    auto lists_line = [&d](int n) {
        return std::regex_search(d.out, std::regex("to " + std::to_string(n) + "( \\(view [0-9]+\\))?\n"));
    };
    EXPECT_TRUE(lists_line(7)) << d.out;
    for (const char *name : {"origin", "counter", "flag", "point", "x", "y", "bump", "main"})
        EXPECT_NE(d.out.find(std::string(": ") + name + "\n"), std::string::npos) << name << "\n" << d.out;
    for (const char *type : {": int\n", ": unsigned int\n", ": unsigned char\n", "DW_TAG_structure_type",
                             "DW_TAG_subprogram", "DW_TAG_member"})
        EXPECT_NE(d.out.find(type), std::string::npos) << type << "\n" << d.out;
    // The source lines of both functions.
    for (int line : {5, 7, 8})
        EXPECT_TRUE(lists_line(line)) << line << "\n" << d.out;
}

TEST_F(Zepc18Passes, HexStep)
{
    write("t.as", program_as);
    // A HEX input whose name holds a comma: the engine reads names after the
    // first comma, so it must be given after an empty list of input options.
    write("x,y.hex", ":01600000554A\n:00000001FF\n");
    Outcome r = run(real, {"--output=intel", "t.as", "x,y.hex"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(hex_bytes(dir + "/t.hex", 0x6000, 1), std::vector<uint8_t>{0x55});
    const std::string utility = read_all(dir + "/t.hex");
    r = run(real, {"--output=intel", "--romforge=driver", "-V", "t.as", "x,y.hex"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(read_all(dir + "/t.hex"), utility);
    const std::string shown = "( " + real.zep_bin + "/romforge ,";
    EXPECT_NE(r.out.find(shown), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(" ,x,y.hex -O" + dir + "/t.hex "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(" )\n"), std::string::npos) << r.out;
    // Nothing of the engine's is started as a program.
    EXPECT_EQ(r.out.find("romforge @"), std::string::npos) << r.out;

    for (const char *fill : {"--fill=0xFF@unused", "--fill=0xFF"}) {
        SCOPED_TRACE(fill);
        assemble("t.as", "t.obj");
        fs::remove(log);
        r = run(standins, {"--output=intel", fill, "t.as"});
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        const std::vector<standin_run_t> hex = runs_of("romforge");
        ASSERT_EQ(hex.size(), 1u);
        const std::vector<std::string> &args = hex[0].args;
        EXPECT_NE(std::find(args.begin(), args.end(), "-fill=0xFF@0x0:0x7FFF"), args.end());
    }
}

TEST_F(Zepc18Passes, BadInput)
{
    // A failing assembly makes no object, and leaves one of an earlier run
    // as it was.
    write("t.as", "\tpsect\ttext,class=CODE\n\tnosuchop\t1\n");
    Outcome r = run(real, {"t.as"});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_FALSE(exists("t.obj"));
    EXPECT_FALSE(exists("t.hex"));
    write("t.obj", "an object of an earlier run");
    r = run(real, {"t.as"});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_EQ(read_all(dir + "/t.obj"), "an object of an earlier run");
    EXPECT_FALSE(exists("t.hex"));

    // A library named with -L must be there for the code generator.
    write("t.c", "int x;\n");
    fs::remove(log);
    r = run(standins, {"-Lnosuch", "t.c"});
    EXPECT_NE(r.status, 0);
    EXPECT_NE((r.out + r.err).find("(141) can't open library file \""), std::string::npos) << r.out << r.err;
    EXPECT_NE((r.out + r.err).find("zep82l-nosuch.lpp"), std::string::npos) << r.out << r.err;
    EXPECT_TRUE(runs_of("cgzep18").empty());
    EXPECT_TRUE(runs_of("bindle").empty());
}

// Without start-up code a program of assembly only has nothing for a
// pre-link to decide; C keeps both links.
TEST_F(Zepc18Passes, NoStartUpLinksOnceWithoutC)
{
    write("t.as", program_as);
    write("t.c", "int x;\n");
    struct {
        std::vector<std::string> args;
        size_t links;
    } cases[] = {
        {{"--runtime=+no_startup", "--output=intel", "t.as"}, 1},
        {{"--runtime=+no_startup", "--output=intel", "t.c"}, 2},
        {{"--output=intel", "t.as"}, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.back() + " " + c.args.front());
        assemble("t.as", "t.obj");
        fs::remove(log);
        const Outcome r = run(standins, c.args);
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        const std::vector<standin_run_t> links = runs_of("bindle");
        ASSERT_EQ(links.size(), c.links);
        const bool startup = c.args.front() != "--runtime=+no_startup";
        // The start-up object of this run, in a directory of its own.
        for (const standin_run_t &l : links)
            EXPECT_EQ(std::count_if(l.args.begin(), l.args.end(),
                                    [](const std::string &a) {
                                        return a.size() > 12 && a.compare(a.size() - 12, 12, "/startup.obj") == 0;
                                    }),
                      startup ? 1 : 0);
    }
}

// An argument with a newline stays inside the start-up file's comment.
TEST_F(Zepc18Passes, StartUpHeaderKeepsArgumentsInTheComment)
{
    write("t.c", "int x;\n");
    Outcome r = run(standins, {"--output=intel", "-DX=1\n\tnop", "t.c"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    const std::string startup = read_all(dir + "/startup.as");
    EXPECT_NE(startup.find("\t; --chip=18F452 --output=intel -DX=1  nop t.c\n"), std::string::npos) << startup;
    EXPECT_EQ(startup.find("\n\tnop"), std::string::npos) << startup;
}

// The pre-link's symbols name features that are gone, paired by key.
TEST_F(Zepc18Passes, FeatureWarningsFromThePreLink)
{
    // The stand-in linker writes the symbol file given.
    write("t.c", "int x;\n");
    // The alternative may come first; a keyless alternative and a keyed
    // feature without one are left over.
    const std::string sym = "alt@@use_new 5 text 0\nnosup@@old$_name 5 text 0\nnosup@@lone 0 text 0\n"
                            "alt@@nokey 0 text 0\nnosup@@other 9 text 0\n";
    setenv("QV8_STANDIN_SYMFILE", (dir + "/given.sym").c_str(), 1);
    write("given.sym", sym);
    Outcome r = run(standins, {"--output=intel", "t.c"});
    unsetenv("QV8_STANDIN_SYMFILE");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    const std::string said = r.out + r.err;
    EXPECT_NE(said.find("(1374) the compiler feature \"old_name\" is no longer supported; use new"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("(1374) the compiler feature \"lone\" is no longer supported; consult the documentation for "
                        "more details"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("(2169) (process_nosup_syms) alternate support sym without key"), std::string::npos) << said;
    EXPECT_NE(said.find("(2170) (process_nosup_syms) keyed no support syms (1) without alternatives"),
              std::string::npos)
        << said;
    EXPECT_EQ(said.find("(2171)"), std::string::npos) << said;
}

// --- exact argument lists ----------------------------------------------------

// One pass's arguments, a line each under its name, with the run's
// directories named as placeholders.
std::string normalised(const std::string &name, const std::vector<std::string> &args, const std::string &inst,
                       const std::string &dir, const std::string &tmp)
{
    std::string lines = name + "\n";
    for (std::string a : args) {
        auto replace = [&](const std::string &from, const std::string &to) {
            for (size_t at; (at = a.find(from)) != std::string::npos;)
                a.replace(at, from.size(), to);
        };
        a = std::regex_replace(a, std::regex(tmp + "/qv[A-Za-z0-9]+"), "$TMP");
        replace(inst, "$QV8");
        replace(dir, "$DIR");
        lines += "\t" + a + "\n";
    }
    return lines;
}

// The program passes of a -V listing: "<path> @<file> [ args ]", or the
// engine in the driver, "( <path> args )". No argument here holds a blank.
std::string listed_passes(const std::string &out, const test_install_t &inst, const std::string &dir,
                          const std::string &tmp)
{
    std::string lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        const bool inside = line.rfind("( ", 0) == 0;
        const std::string head = inside ? line.substr(2) : line;
        if (head.rfind(inst.zep_bin + "/", 0) != 0)
            continue;
        const size_t sp = head.find(' ');
        const std::string name = head.substr(inst.zep_bin.size() + 1, sp - inst.zep_bin.size() - 1);
        if (std::find(program_passes.begin(), program_passes.end(), name) == program_passes.end())
            continue;
        std::string rest;
        if (inside) {
            rest = head.substr(sp + 1, head.size() - sp - 3);
        } else {
            const size_t open = head.find(" [ "), close = head.rfind(" ]");
            if (open == std::string::npos || close == std::string::npos)
                continue;
            rest = head.substr(open + 3, close - open - 3);
        }
        std::vector<std::string> args;
        std::istringstream words(rest);
        for (std::string w; words >> w;)
            args.push_back(w);
        lines += normalised(name, args, inst.version_dir, dir, tmp);
    }
    return lines;
}

TEST_F(Zepc18Passes, ExactArgumentLists)
{
    struct build_t {
        const char *golden;
        std::vector<std::string> args;
    } builds[] = {
        {"c99_program.args", {"--std=c99", "--asmlist", "t.c"}},
        {"c90_program.args", {"-L--fixupoverflow=error", "-L-foo=", "-L-Nfoo", "t.c"}},
        {"asm_program.args", {"t.as"}},
        {"lib_program.args", {"--output=lib", "t.c"}},
    };
    const bool update = getenv("QV8_UPDATE_GOLDEN") != nullptr;
    write("t.c", "int main(void) { return 0; }\n");
    write("t.as", program_as);
    assemble("t.as", "t.obj");
    const std::string object = read_all(dir + "/t.obj");
    for (const build_t &b : builds) {
        SCOPED_TRACE(b.golden);
        write("t.obj", object);
        fs::remove(log);
        // As built: the stand-ins' log.
        Outcome r = run(standins, b.args);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        std::string built;
        for (const standin_run_t &s : read_standin_log(log))
            if (std::find(program_passes.begin(), program_passes.end(), s.argv0) != program_passes.end())
                built += normalised(s.argv0, s.args, standins.version_dir, dir, tmp);
        const std::string path = std::string(QV8_TEST_DATA) + "/zepc18/golden/" + b.golden;
        if (update)
            std::ofstream(path) << built;
        EXPECT_EQ(built, read_all(path));
        // Every link carries the version text; of the user's linker options
        // one ending in "=" reaches no link, --fixupoverflow only the last.
        std::vector<std::vector<std::string>> links;
        for (const standin_run_t &s : read_standin_log(log))
            if (s.argv0 == "bindle")
                links.push_back(s.args);
        auto count = [&](const std::vector<std::string> &a, const std::string &text) {
            return std::count(a.begin(), a.end(), text);
        };
        for (size_t i = 0; i < links.size(); i++) {
            EXPECT_EQ(count(links[i], "-ver=QV8^Compiler#PRO##V2.50"), 1);
            EXPECT_EQ(count(links[i], "-foo="), 0);
            const bool user = std::string(b.golden) == "c90_program.args";
            EXPECT_EQ(count(links[i], "--fixupoverflow=error"), user && i + 1 == links.size() ? 1 : 0);
        }

        // On the installed programs, every pass of ours switched off.
        write("t.obj", object);
        std::vector<std::string> args = {"-V"};
        for (const char *pass : {"tavro", "macrion", "cgzep18", "aszep18", "bindle", "romforge", "tessel", "shelvar"})
            args.push_back(std::string("--setoption=") + pass + ",off");
        args.insert(args.end(), b.args.begin(), b.args.end());
        r = run(real, args);
        EXPECT_EQ(listed_passes(r.out, real, dir, tmp), built) << r.out << r.err;
    }
}

} // namespace

namespace {

// The summaries of a real build: digests, summary files and memory.xml.
TEST_F(Zepc18Passes, SummariesAfterABuild)
{
    write("t.as", program_as);
    Outcome r = run(real, {"--output=intel", "--summary=psect,class,mem,file,sha256", "t.as"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const Outcome sum = run_program("/bin/sh", {"-c", "sha256sum t.hex"}, dir);
    if (sum.status == 0) {
        const std::string digest = sum.out.substr(0, sum.out.find(' '));
        EXPECT_NE(r.out.find("HEX SHA256: " + digest + "\n"), std::string::npos) << r.out;
    }
    EXPECT_NE(r.out.find("ZEP18F452 Memory Summary:\n    Program space        used"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Psect Usage Map:"), std::string::npos);
    // A program that allocates no heap shows no heap space.
    EXPECT_EQ(r.out.find("Data heap space"), std::string::npos) << r.out;
    for (const char *f : {"t.pum", "t.mcu", "t.mum"})
        EXPECT_TRUE(exists(f)) << f;
    EXPECT_NE(read_all(dir + "/t.mcu").find("Memory Class Usage:"), std::string::npos);

    fs::create_directory(dir + "/out");
    r = run(real, {"--output=intel", "--summary=xml", "--summarydir=out", "t.as"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string xml = read_all(dir + "/out/memory.xml");
    EXPECT_NE(xml.find("<executable name=\""), std::string::npos) << xml;
    EXPECT_NE(xml.find("<memory name=\"program\">"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<memory name=\"data\">"), std::string::npos) << xml;
    if (system("xmllint --version >/dev/null 2>&1") == 0) {
        EXPECT_EQ(run_program("/bin/sh", {"-c", "xmllint --noout out/memory.xml"}, dir).status, 0);
    }

    // --html is ignored with its warning: no report pages.
    r = run(real, {"--output=intel", "--html", "t.as"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE((r.out + r.err).find("\"--html\" is not supported; this feature will be ignored"), std::string::npos);
    EXPECT_FALSE(exists("html"));
}

// The symbols of a linker symbol file.
std::map<std::string, uint32_t> symbols_of(const std::string &symfile)
{
    std::map<std::string, uint32_t> sym;
    std::istringstream lines(read_all(symfile));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string n, v;
        if (words >> n >> v)
            sym[n] = static_cast<uint32_t>(std::stoul(v, nullptr, 16));
    }
    return sym;
}

// A C program's start-up code on the test core: from seeded RAM, by its
// second arrival at start the cleared global is 0 and the initialised one
// holds its value.
TEST_F(Zepc18Passes, CStartUpClearsAndCopiesOnTheCore)
{
    write("u.c", "unsigned char inited = 0x5A;\nunsigned char more[5] = {1, 2, 3, 4, 5};\nunsigned char cleared;\n"
                 "unsigned char zero[8];\nvoid main(void) { }\n");
    const Outcome r = run(compiling, {"--std=c99", "u.c"});
    const std::string said = r.out + r.err;
    ASSERT_EQ(r.status, 0) << said;
    std::map<std::string, uint32_t> sym = symbols_of(dir + "/u.sym");
    for (const char *n : {"start", "_inited", "_more", "_cleared", "_zero"})
        ASSERT_TRUE(sym.count(n)) << n;
    for (uint32_t seed : {3u, 0xA5u}) {
        SCOPED_TRACE(seed);
        auto *core = new zsim_t;
        zsim_init(core, 0x8000);
        zsim_fillRam(core, seed);
        core->ram[sym["_cleared"]] = 0x77; // whatever the seed made it
        std::string messages;
        ASSERT_TRUE(zsim_loadHex(core, dir + "/u.hex", &messages)) << messages;
        uint32_t arrivals = 0;
        EXPECT_TRUE(zsim_runToArrival(core, sym["start"], 2, 20000, &arrivals))
            << arrivals << " arrivals, " << zsim_stopName(core->stop) << " at " << core->pc;
        EXPECT_EQ(core->ram[sym["_inited"]], 0x5A);
        for (uint32_t i = 0; i < 5; i++)
            EXPECT_EQ(core->ram[sym["_more"] + i], i + 1) << i;
        EXPECT_EQ(core->ram[sym["_cleared"]], 0);
        for (uint32_t i = 0; i < 8; i++)
            EXPECT_EQ(core->ram[sym["_zero"] + i], 0) << i;
        delete core;
    }
}

// The start-up code runs on into cinit only where cinit, laid out after it,
// meets no absolute psect: here one of assembly sits just behind the
// vectors, where a C program's cinit with its functions would reach. cinit
// goes elsewhere, the start-up code jumps to it, and the absolute words
// stay as they were.
TEST_F(Zepc18Passes, CinitKeepsClearOfAbsolutePsects)
{
    write("p.c", "volatile int r0, r2 = 5;\nint f(int x) { return x * 3 + r2; }\n"
                 "int g(int x) { return f(x) - f(x + 1) + 70; }\nvoid main(void) { r0 = g(5) + f(r2); }\n");
    write("a.as", "\tpsect\tfixed,class=CODE,abs,ovrld,delta=1\n\torg\t0x40\n\tglobal\tfixedword\n"
                  "fixedword:\n\tdw\t0x1234, 0x5678\n");
    const Outcome r = run(compiling, {"p.c", "a.as"});
    const std::string said = r.out + r.err;
    ASSERT_EQ(r.status, 0) << said;
    EXPECT_EQ(said.find("(1601)"), std::string::npos) << said;
    EXPECT_EQ(hex_bytes(dir + "/p.hex", 0x40, 4), (std::vector<uint8_t>{0x34, 0x12, 0x78, 0x56}));
    std::map<std::string, uint32_t> sym = symbols_of(dir + "/p.sym");
    ASSERT_TRUE(sym.count("start") && sym.count("_r0") && sym.count("__Lcinit") && sym.count("__Hcinit"));
    EXPECT_TRUE(sym["__Hcinit"] <= 0x40 || sym["__Lcinit"] >= 0x44) << sym["__Lcinit"] << " " << sym["__Hcinit"];
    auto *core = new zsim_t;
    zsim_init(core, 0x8000);
    std::string messages;
    ASSERT_TRUE(zsim_loadHex(core, dir + "/p.hex", &messages)) << messages;
    uint32_t arrivals = 0;
    EXPECT_TRUE(zsim_runToArrival(core, sym["start"], 2, 20000, &arrivals))
        << arrivals << " arrivals, " << zsim_stopName(core->stop) << " at " << core->pc;
    // g(5) = 20 - 23 + 70, f(5) = 20
    EXPECT_EQ(core->ram[sym["_r0"]] | core->ram[sym["_r0"] + 1] << 8, 87);
    delete core;
}

// main, a high- and a low-priority interrupt function, an initialised and a
// cleared global: the program has code at the reset vector and at both
// interrupt vectors, and its start-up code sets the globals from any RAM.
// The same program without the low-priority function first.
TEST_F(Zepc18Passes, InterruptProgramToHexOnTheCore)
{
    const std::string head = "Version 4.0\n\"1 isr.c\n[v _inited `uc 1 e ]\n[i _inited -> 90 `uc ]\n\"2\n"
                             "[v _cleared `uc 1 e ]\n[t ~ __interrupt . k ]\n[t T1 __interrupt high_priority ]\n"
                             "\"3\n[v _hi `(v ~T1 1 e ]\n{\n[e :U 1 ]\n[e :U 2 ]\n}\n";
    const std::string low = "[t T2 __interrupt low_priority ]\n\"4\n[v _lo `(v ~T2 1 e ]\n{\n[e :U 3 ]\n[e :U 4 ]\n}\n";
    const std::string tail = "\"5\n[v _main `(v 1 e ]\n{\n[e :U 5 ]\n[e :U 6 ]\n}\n";
    for (bool both : {false, true}) {
        SCOPED_TRACE(both);
        write("isr.c", "/* read by the front end's stand-in from isr.c.p1 */\n");
        write("isr.c.p1", head + (both ? low : "") + tail);
        const Outcome r = run(real, {"isr.c"});
        // The low-priority routine saves BSR in its frame: the frame's label
        // must be written.
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        const std::map<std::string, uint32_t> sym = symbols_of(dir + "/isr.sym");
        for (const char *n : {"start", "_inited", "_cleared", "_hi"})
            ASSERT_TRUE(sym.count(n)) << n;
        EXPECT_EQ(sym.count("_lo"), both ? 1u : 0u);
        for (uint32_t vector : {0x0u, 0x8u, 0x18u}) {
            if (vector == 0x18 && !both)
                continue;
            EXPECT_NE(hex_bytes(dir + "/isr.hex", vector, 2), std::vector<uint8_t>(2, 0xFF)) << vector;
        }
        for (uint32_t seed : {3u, 0xA5u}) {
            SCOPED_TRACE(seed);
            auto *core = new zsim_t;
            zsim_init(core, 0x8000);
            zsim_fillRam(core, seed);
            core->ram[sym.at("_cleared")] = 0x77;
            std::string messages;
            ASSERT_TRUE(zsim_loadHex(core, dir + "/isr.hex", &messages)) << messages;
            uint32_t arrivals = 0;
            EXPECT_TRUE(zsim_runToArrival(core, sym.at("start"), 2, 20000, &arrivals))
                << arrivals << " arrivals, " << zsim_stopName(core->stop) << " at " << core->pc;
            EXPECT_EQ(core->ram[sym.at("_inited")], 90);
            EXPECT_EQ(core->ram[sym.at("_cleared")], 0);
            delete core;
        }
    }
}

// A device whose configuration switches its vector table on: by default
// each interrupt source has a word of the table, and with the setting
// switched off by a pragma the table holds the two classic jumps.
TEST_F(Zepc18Passes, VectoredAndClassicInterruptsByTheConfiguration)
{
    const std::string program = "\"1 v.c\n[v _n `uc 1 e ]\n[t ~ __interrupt . k ]\n"
                                "[t T1 __interrupt irq ( 8 ) , base ( 8 ) ]\n\"3\n[v _tick `(v ~T1 1 e ]\n{\n"
                                "[e :U 1 ]\n[e :U 2 ]\n}\n[t T2 __interrupt irq ( default ) , base ( 8 ) , "
                                "low_priority ]\n\"4\n[v _other `(v ~T2 1 e ]\n{\n[e :U 3 ]\n[e :U 4 ]\n}\n\"5\n"
                                "[v _main `(v 1 e ]\n{\n[e :U 5 ]\n[e :U 6 ]\n}\n";
    auto word = [](const std::vector<uint8_t> &b) { return b.size() == 2 ? b[0] | b[1] << 8 : -1; };
    for (bool classic : {false, true}) {
        SCOPED_TRACE(classic);
        write("v.c", "/* read by the front end's stand-in from v.c.p1 */\n");
        write("v.c.p1", "Version 4.0\n" + std::string(classic ? "[p x MVECEN=OFF ]\n" : "") + program);
        const Outcome r = run(real, {"--chip=18XV300", "--undefints=reset", "v.c"});
        const std::string said = r.out + r.err;
        ASSERT_EQ(r.status, 0) << said;
        EXPECT_EQ(said.find("(2017)") != std::string::npos, classic) << said;
        const std::map<std::string, uint32_t> sym = symbols_of(dir + "/v.sym");
        for (const char *n : {"_tick", "_other", "ivt0x8_base"})
            ASSERT_TRUE(sym.count(n)) << n;
        ASSERT_EQ(sym.at("ivt0x8_base"), 0x8u);
        const std::string hex = dir + "/v.hex";
        if (!classic) {
            // Vector 8 its routine, 0 and 40 the default, 1 an undefined
            // one the handler that resets, which the shifted word reaches.
            ASSERT_TRUE(sym.count("ivt0x8_undefint"));
            EXPECT_EQ(word(hex_bytes(hex, 0x8 + 2 * 8, 2)), static_cast<int>(sym.at("_tick") >> 2));
            EXPECT_EQ(word(hex_bytes(hex, 0x8, 2)), static_cast<int>(sym.at("_other") >> 2));
            EXPECT_EQ(word(hex_bytes(hex, 0x8 + 2 * 40, 2)), static_cast<int>(sym.at("_other") >> 2));
            EXPECT_EQ(static_cast<uint32_t>(word(hex_bytes(hex, 0x8 + 2 * 1, 2))) << 2, sym.at("ivt0x8_undefint"));
            const std::vector<uint8_t> reset = encoding("reset");
            ASSERT_GE(reset.size(), 2u);
            EXPECT_EQ(hex_bytes(hex, sym.at("ivt0x8_undefint"), 2), std::vector<uint8_t>(reset.begin(), reset.begin() + 2));
        } else {
            // goto: the word address in the two instruction words.
            auto gotoTo = [&hex](uint32_t at) {
                const std::vector<uint8_t> b = hex_bytes(hex, at, 4);
                return (b[0] | (b[2] | (b[3] & 0x0F) << 8) << 8) << 1;
            };
            EXPECT_EQ(hex_bytes(hex, 0x9, 1), std::vector<uint8_t>{0xEF});
            EXPECT_EQ(static_cast<uint32_t>(gotoTo(0x8)), sym.at("_tick"));
            EXPECT_EQ(static_cast<uint32_t>(gotoTo(0x18)), sym.at("_other"));
            // The setting as programmed: MVECEN (0x40) off in CONFIG2H.
            EXPECT_EQ(hex_bytes(hex, 0x300003, 1), std::vector<uint8_t>{0x85});
        }
    }
}

} // namespace

namespace {

// Checks of whole programs that need generated function bodies.

// A function's code in assembly text, from its label to its end label.
std::string function_text(const std::string &as, const std::string &fn)
{
    const size_t at = as.find("\n" + fn + ":\n");
    if (at == std::string::npos)
        return "";
    const size_t end = as.find("__end_of" + fn + ":", at);
    return as.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// Empty when the function's body was generated (its code names the mark and
// nothing could not be generated), else what is missing.
std::string without_bodies(const std::string &said, const std::string &as, const std::string &fn,
                           const std::string &mark)
{
    if (said.find("(712)") != std::string::npos)
        return "statements without code: " + said;
    if (function_text(as, fn).find(mark) == std::string::npos)
        return "no body of " + fn + " with " + mark + " in:\n" + as;
    return "";
}

// Runs a HEX image on the test core from reset until main has returned
// (the second arrival at start) or the step limit; the addresses it ran.
bool run_until_main_returns(const std::string &hex, uint32_t start, zsim_t *core, std::set<uint32_t> *ran)
{
    zsim_init(core, 0x8000);
    zsim_fillRam(core, 9);
    std::string messages;
    if (!zsim_loadHex(core, hex, &messages))
        return false;
    uint32_t arrivals = 0;
    for (uint64_t n = 0; n < 200000; n++) {
        if (core->pc == start && ++arrivals == 2)
            return true;
        if (ran)
            ran->insert(core->pc);
        if (zsim_step(core) != ZSIM_RUNNING)
            return false;
    }
    return false;
}

// Reads of a const table: with caching on, the copy in RAM is read and
// main has no table read; the results are those of the build without.
TEST_F(Zepc18Passes, CachedTableGivesTheResultsOfTheUncachedBuild)
{
#ifndef QV8_CFE
    GTEST_SKIP() << "no test front end: libclang was not found";
#endif
    write("t.c", "const unsigned char table[4] = {3, 1, 4, 1};\n"
                 "volatile unsigned char out0, out1, out2;\n"
                 "void main(void) {\n  out0 = table[3];\n  out1 = table[0];\n  out2 = *(table + 2);\n}\n");
    for (const char *mode : {"off", "on"}) {
        SCOPED_TRACE(mode);
        const std::string option = std::string("--cacheconst=") + mode;
        Outcome r = run(compiling, {"--opt=speed", option, "-S", "t.c"});
        const std::string as = read_all(dir + "/t.as");
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        if (const std::string why = without_bodies(r.out + r.err, as, "_main", "_out0"); !why.empty())
            FAIL() << why;
        const bool reads = function_text(as, "_main").find("tblrd") != std::string::npos;
        EXPECT_EQ(reads, strcmp(mode, "off") == 0) << function_text(as, "_main");
        r = run(compiling, {"--opt=speed", option, "t.c"});
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        std::map<std::string, uint32_t> sym = symbols_of(dir + "/t.sym");
        for (const char *n : {"start", "_out0", "_out1", "_out2"})
            ASSERT_TRUE(sym.count(n)) << n;
        auto *core = new zsim_t;
        EXPECT_TRUE(run_until_main_returns(dir + "/t.hex", sym["start"], core, nullptr)) << core->pc;
        EXPECT_EQ(core->ram[sym["_out0"]], 1);
        EXPECT_EQ(core->ram[sym["_out1"]], 3);
        EXPECT_EQ(core->ram[sym["_out2"]], 4);
        delete core;
    }
}

// A 300-byte const table on the ZEP18XV300, above 64 KiB when the ROM
// below it is taken away: summed and read through a 3-byte pointer, and a
// mixed pointer set to RAM (from a RAM pointer) and to the table reads
// both; a null RAM pointer stays null when widened; pointers initialised
// to the table and to RAM. Run from reset on a core with the device's
// program memory and access split.
TEST_F(Zepc18Passes, ThreeBytePointersReadAConstTableAboveSixtyFourK)
{
#ifndef QV8_CFE
    GTEST_SKIP() << "no test front end: libclang was not found";
#endif
    std::vector<uint8_t> table(300);
    std::string values;
    uint8_t sum = 0;
    for (uint32_t i = 0; i < table.size(); i++) {
        table[i] = static_cast<uint8_t>(i * 37 + 11 + (i >> 8));
        sum = static_cast<uint8_t>(sum + table[i]);
        values += (i ? "," : "") + std::to_string(table[i]);
    }
    write("t.c", "const unsigned char table[300] = {" + values +
                     "};\n"
                     "unsigned char ram[3] = {7, 8, 9};\n"
                     "unsigned char sum, last, mid, fromram, fromrom, isnull;\n"
                     "const unsigned char *p;\nconst unsigned char *q;\nunsigned char *rp;\n"
                     "const unsigned char *iq = table;\nconst unsigned char *im = ram;\n"
                     "unsigned char fromiq, fromim;\n"
                     "void main(void) {\n  unsigned int i;\n  p = table;\n  sum = 0;\n"
                     "  for (i = 0; i < 300; i++)\n    sum += p[i];\n"
                     "  last = p[299];\n  mid = *(p + 256);\n"
                     "  rp = ram;\n  q = rp;\n  fromram = q[1];\n  q = table;\n  fromrom = q[5];\n"
                     "  rp = 0;\n  q = rp;\n  if (q)\n    isnull = 1;\n  else\n    isnull = 2;\n"
                     "  fromiq = iq[7];\n  fromim = im[2];\n}\n");
    for (bool above : {true, false}) {
        SCOPED_TRACE(above);
        std::vector<std::string> args = {"--chip=18XV300", "t.c"};
        if (above)
            args.insert(args.begin() + 1, "--rom=default,-1000-ffff");
        const Outcome r = run(compiling, args);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        std::map<std::string, uint32_t> sym = symbols_of(dir + "/t.sym");
        for (const char *n :
             {"start", "_table", "_sum", "_last", "_mid", "_fromram", "_fromrom", "_isnull", "_fromiq", "_fromim"})
            ASSERT_TRUE(sym.count(n)) << n;
        EXPECT_EQ(sym["_table"] > 0xFFFF, above) << std::hex << sym["_table"];
        auto *core = new zsim_t;
        zsim_init(core, 0x20000, 0x60);
        zsim_fillRam(core, 5);
        std::string messages;
        ASSERT_TRUE(zsim_loadHex(core, dir + "/t.hex", &messages)) << messages;
        uint32_t arrivals = 0;
        EXPECT_TRUE(zsim_runToArrival(core, sym["start"], 2, 400000, &arrivals))
            << arrivals << " " << zsim_stopName(core->stop) << " at " << std::hex << core->pc;
        EXPECT_EQ(core->ram[sym["_sum"]], sum);
        EXPECT_EQ(core->ram[sym["_last"]], table[299]);
        EXPECT_EQ(core->ram[sym["_mid"]], table[256]);
        EXPECT_EQ(core->ram[sym["_fromram"]], 8);
        EXPECT_EQ(core->ram[sym["_fromrom"]], table[5]);
        EXPECT_EQ(core->ram[sym["_isnull"]], 2);
        // Pointers initialised to the table and to RAM.
        EXPECT_EQ(core->ram[sym["_fromiq"]], table[7]);
        EXPECT_EQ(core->ram[sym["_fromim"]], 9);
        delete core;
    }
}

// With the coverage tool's stand-in choosing every block, an if that takes
// one arm leaves exactly the bits of the blocks that ran set.
TEST_F(Zepc18Passes, CoverageBitsOfTheBlocksThatRan)
{
#ifndef QV8_CFE
    GTEST_SKIP() << "no test front end: libclang was not found";
#endif
    const test_install_t cov = lay_out_test_installation(
        dir + "/cov", QV8_VERSION_DIR, {"zepc18", "macrion", "tavro", "cgzep18", "aszep18", "bindle", "romforge"},
        {"p1", "clang"}, c_front_end);
    fs::copy_file(QV8_STANDIN, cov.version_dir + "/bin/qv-ccov");
    write("t.c", "volatile unsigned char input;\nunsigned char a, b;\n"
                 "void main(void) {\n  if (input)\n    a = 1;\n  else\n    b = 2;\n}\n");
    Outcome r = run(cov, {"--codecov=ram", "--output=intel", "-S", "t.c"});
    const std::string as = read_all(dir + "/t.as");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    if (const std::string why = without_bodies(r.out + r.err, as, "_main", "_b"); !why.empty())
        FAIL() << why;
    r = run(cov, {"--codecov=ram", "--output=intel", "t.c"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    std::map<std::string, uint32_t> sym = symbols_of(dir + "/t.sym");
    auto *core = new zsim_t;
    std::set<uint32_t> ran;
    EXPECT_TRUE(run_until_main_returns(dir + "/t.hex", sym["start"], core, &ran)) << core->pc;
    // Each record: its bit, then its blocks' code ranges.
    const std::regex record("\\tddw \\((__ccovbit\\w+)\\)/8 \\t; CC_ADDR\\n");
    const std::regex range("\\tddw (\\w+) \\t; block \\d+ START_ADDR\\n\\tddw (\\w+) \\t; block \\d+ END_ADDR\\n");
    uint32_t set = 0, clear = 0;
    for (std::sregex_iterator i(as.begin(), as.end(), record), e; i != e; ++i) {
        const std::string bit = (*i)[1];
        ASSERT_TRUE(sym.count(bit)) << bit;
        const size_t from = static_cast<size_t>(i->position()), to = as.find("CC_ADDR_SPACE", from);
        const std::string ranges = as.substr(from, to == std::string::npos ? std::string::npos : to - from);
        bool blockRan = false;
        for (std::sregex_iterator k(ranges.begin(), ranges.end(), range); k != e; ++k) {
            ASSERT_TRUE(sym.count((*k)[1]) && sym.count((*k)[2])) << ranges;
            for (uint32_t a = sym[(*k)[1]]; a < sym[(*k)[2]] && !blockRan; a += 2)
                blockRan = ran.count(a) != 0;
        }
        const bool bitSet = (core->ram[sym[bit] / 8] >> (sym[bit] & 7)) & 1;
        EXPECT_EQ(bitSet, blockRan) << bit << "\n" << ranges;
        (bitSet ? set : clear)++;
    }
    EXPECT_GE(set, 2u) << "the entry and the arm taken";
    EXPECT_GE(clear, 1u) << "the arm not taken";
    delete core;
}

// A recursive function of the software stack has an unknown depth, and so
// has the program.
TEST_F(Zepc18Passes, RecursionMakesTheStackDepthUnknown)
{
#ifndef QV8_CFE
    GTEST_SKIP() << "no test front end: libclang was not found";
#endif
    write("t.c", "volatile unsigned char depth;\n"
                 "unsigned char down(unsigned char n) { unsigned char r; if (n) { r = down(n - 1); r += 1; return r; } "
                 "return 0; }\n"
                 "void main(void) { depth = down(3); }\n");
    const Outcome r = run(compiling, {"--stack=reentrant", "-S", "t.c"});
    const std::string as = read_all(dir + "/t.as");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    if (const std::string why = without_bodies(r.out + r.err, as, "_main", "_down"); !why.empty())
        FAIL() << why;
    EXPECT_NE(as.find(";! (?) _down (recursive)"), std::string::npos) << as;
    EXPECT_NE(as.find(";! Estimated maximum stack depth unknown (due to recursion)\n"), std::string::npos) << as;
}

// The linker's call-graph records of main's calls and of an interrupt
// function's, which the link accepts.
TEST_F(Zepc18Passes, CallRecordsForTheLinker)
{
#ifndef QV8_CFE
    GTEST_SKIP() << "no test front end: libclang was not found";
#endif
    write("t.c", "unsigned char level, hits;\n"
                 "void g(void) { level = 2; }\nvoid f(void) { level = 1; g(); }\nvoid h(void) { hits++; }\n"
                 "void __interrupt(high_priority) isr(void) { h(); }\n"
                 "void main(void) { f(); }\n");
    Outcome r = run(compiling, {"-S", "t.c"});
    const std::string as = read_all(dir + "/t.as");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    if (const std::string why = without_bodies(r.out + r.err, as, "_main", "_f"); !why.empty())
        FAIL() << why;
    for (const char *line : {"\tFNCALL\t_main,_f\n", "\tFNCALL\t_f,_g\n", "\tFNROOT\t_main\n", "\tFNCALL\t_isr,_h\n",
                             "\tFNCALL\tintlevel2,_isr\n", "\tglobal\tintlevel2\n\tFNROOT\tintlevel2\n"})
        EXPECT_NE(as.find(line), std::string::npos) << line << as;
    r = run(compiling, {"t.c"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(exists("t.hex"));
}

} // namespace
