// The installed tool chain as a user drives it: the README's first build
// and the user guide's program run on the test core, a make project with a
// library built in parallel, the start-up files beside a user's own, the
// dependency files make reads, assembler-only links, and stacks and heap of
// a program without C.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "hexdata.h"
#include "ihex.h"
#include "program_run.h"
#include "scratch.h"
#include "zsim.h"

namespace fs = std::filesystem;

namespace {

const std::string users_bin = std::string(QV8_VERSION_DIR) + "/bin";
const std::string users_zep_bin = std::string(QV8_VERSION_DIR) + "/zep/bin";
const std::string users_as_bin = std::string(QV8_VERSION_DIR) + "/zep-as/bin";

// A shell command line run in dir with the installed drivers on PATH.
Outcome users_sh(const std::string &dir, const std::string &script)
{
    const std::string path = users_bin + ":" + users_as_bin + ":" + users_zep_bin + ":" + getenv("PATH");
    return run_program("/bin/sh", {"-c", "PATH='" + path + "'; export PATH; " + script}, dir);
}

// The smallest program of the user guide: the lines from its first comment
// line to "\tend".
std::string users_guide_program()
{
    const std::string guide = read_file(std::string(QV8_VERSION_DIR) + "/docs/qv8_user_guide.txt");
    const size_t from = guide.find("; The smallest program");
    const size_t to = guide.find("\tend\n", from);
    return from == std::string::npos || to == std::string::npos ? "" : guide.substr(from, to + 5 - from);
}

// The indented command block of the README's "First build" section,
// without its indent.
std::string users_readme_commands()
{
    std::istringstream in(read_file(std::string(QV8_SOURCE_DIR) + "/README.md"));
    std::string script, line;
    bool section = false, block = false;
    while (std::getline(in, line)) {
        if (line.rfind("## ", 0) == 0)
            section = line == "## First build";
        if (!section)
            continue;
        if (line.rfind("    ", 0) == 0) {
            script += line.substr(4) + "\n";
            block = true;
        } else if (block && !line.empty()) {
            break;
        }
    }
    return script;
}

// Loads a HEX image's program memory into the test core and runs it from
// the reset address.
zsim_stop_t users_run_hex(const std::string &hex, zsim_t *core, std::string *why)
{
    zsim_init(core, 0x8000);
    FILE *f = fopen(hex.c_str(), "r");
    if (!f) {
        *why = "no " + hex;
        return ZSIM_BAD_ADDRESS;
    }
    ihex_t *ih = ihex_new();
    bool read = ihex_read(ih, f);
    fclose(f);
    if (read) {
        const hexdata_t *img = ihex_getHexData(ih);
        for (uint32_t a = 0; a < 0x8000; a++)
            if (hex_hasByte(img, a)) {
                const uint8_t b = hex_getByte(img, a);
                zsim_load(core, a, &b, 1);
            }
    }
    ihex_free(ih);
    if (!read) {
        *why = "unreadable " + hex;
        return ZSIM_BAD_ADDRESS;
    }
    return zsim_run(core, 10000);
}

// The value of a symbol in a symbol file; -1 without it.
long users_symbol(const std::string &symfile, const std::string &name)
{
    std::istringstream lines(read_file(symfile));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string n, v;
        if (words >> n >> v && n == name)
            return std::stol(v, nullptr, 16);
    }
    return -1;
}

class UsersProgram : public testing::Test {
protected:
    std::string at(const std::string &name) const { return scratch_ / name; }
    void put(const std::string &name, const std::string &text) const
    {
        fs::create_directories(fs::path(at(name)).parent_path());
        write_file(at(name), text);
    }
    ScratchDir scratch_;
};

// The README's commands, run as written from a directory laid out as the
// checkout after a build, give a HEX image of the guide's program that runs
// from the reset address to _main; the same text through zepc18 too. The
// program uses no RAM, so the linker's usage top of the data space is its
// low bound.
TEST_F(UsersProgram, FirstBuildAsTheReadmeSaysAndTheGuideProgramRuns)
{
    const std::string program = users_guide_program();
    ASSERT_FALSE(program.empty());
    const std::string script = users_readme_commands();
    ASSERT_NE(script.find("export PATH=\"$PWD/build/qv8/v2.50/bin:$PATH\""), std::string::npos) << script;
    EXPECT_NE(script.find(program), std::string::npos) << "the README's program is not the guide's:\n" << script;

    fs::create_directories(at("build/qv8"));
    fs::create_directory_symlink(QV8_VERSION_DIR, at("build/qv8/v2.50"));
    const Outcome r = run_program("/bin/sh", {"-ec", script}, scratch_.path());
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(users_symbol(at("first/hello.sym"), "__S1"), 0);

    put("z/hello.as", program);
    const Outcome z = run_program(users_zep_bin + "/zepc18", {"--chip=18F452", "hello.as"}, at("z"));
    ASSERT_EQ(z.status, 0) << z.out << z.err;

    for (const std::string hex : {"first/hello.hex", "z/hello.hex"}) {
        SCOPED_TRACE(hex);
        zsim_t core;
        std::string why;
        EXPECT_EQ(users_run_hex(at(hex), &core, &why), ZSIM_SLEEP) << why << " at 0x" << std::hex << core.pc;
        EXPECT_EQ(zsim_w(&core), 42);
    }
}

// The project: two modules and a library module, one header included by
// two of them, two images linked from the same objects.
const char *const users_makefile = "CFLAGS = -mcpu=18F452 -std=c90 -MMD\n"
                                   "all: one.hex two.hex\n"
                                   "one.hex two.hex: main.o util.o libdelay.a\n"
                                   "\tqv8-cc -mcpu=18F452 -o $@ main.o util.o libdelay.a\n"
                                   "%.o: %.S\n"
                                   "\tqv8-cc $(CFLAGS) -c $< -o $@\n"
                                   "libdelay.a: delay.o\n"
                                   "\trm -f $@ && qv8-ar -r $@ delay.o\n"
                                   "-include main.d util.d delay.d\n";

void users_write_project(const std::function<void(const std::string &, const std::string &)> &put)
{
    put("board.inc", "#define STEPS 3\n");
    put("main.S", "#include \"board.inc\"\n"
                  "\tFNCONF\trbss,??,?\n"
                  "\tpsect\tparam0,class=BANK0,space=1,noexec\n"
                  "\tpsect\ttext,class=CODE,delta=1,reloc=2\n"
                  "\tglobal\tstart_initialization, _main, _delay, _add16\n"
                  "start_initialization:\n"
                  "_main:\n"
                  "\tmovlw\tSTEPS\n"
                  "\tcall\t_delay\n"
                  "\tcall\t_add16\n"
                  "\tsleep\n"
                  "\tend\n");
    put("util.S", "\tpsect\ttext,class=CODE,delta=1,reloc=2\n"
                  "\tglobal\t_add16\n"
                  "_add16:\n"
                  "\taddlw\t16\n"
                  "\treturn\n"
                  "\tend\n");
    put("delay.S", "#include \"board.inc\"\n"
                   "\tpsect\ttext,class=CODE,delta=1,reloc=2\n"
                   "\tglobal\t_delay\n"
                   "_delay:\n"
                   "\taddlw\tSTEPS\n"
                   "\treturn\n"
                   "\tend\n");
    put("Makefile", users_makefile);
}

// The sources make compiled in one run, from the commands it echoed.
std::vector<std::string> users_compiled(const std::string &make_output)
{
    std::vector<std::string> sources;
    static const std::regex compile(R"(qv8-cc .* -c (\w+\.S) -o)");
    std::istringstream lines(make_output);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_search(line, m, compile))
            sources.push_back(m[1]);
    }
    std::sort(sources.begin(), sources.end());
    return sources;
}

// make -j4 of both images, again and again: the links run side by side in
// one directory, each with start-up code of its own, and give the same HEX
// files every time; the program runs. A touched header rebuilds exactly
// the objects that include it, through the dependency files.
TEST_F(UsersProgram, MakeProjectInParallel)
{
    if (system("make --version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "make is not available";
    users_write_project([&](const std::string &n, const std::string &t) { put(n, t); });
    Outcome r = users_sh(scratch_.path(), "make -j4 2>&1");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(users_compiled(r.out), (std::vector<std::string>{"delay.S", "main.S", "util.S"})) << r.out;
    EXPECT_EQ(read_file(at("main.d")), "main.o: main.S board.inc\n");
    EXPECT_EQ(read_file(at("util.d")), "util.o: util.S\n");
    const std::string one = read_file(at("one.hex"));
    ASSERT_FALSE(one.empty());
    EXPECT_EQ(read_file(at("two.hex")), one);
    zsim_t core;
    std::string why;
    EXPECT_EQ(users_run_hex(at("one.hex"), &core, &why), ZSIM_SLEEP) << why;
    EXPECT_EQ(zsim_w(&core), 3 + 3 + 16);

    // Twenty rounds of the two links side by side.
    for (int round = 0; round < 20; round++) {
        SCOPED_TRACE(round);
        r = users_sh(scratch_.path(), "rm -f one.hex two.hex && make -j4 2>&1");
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(read_file(at("one.hex")), one);
        EXPECT_EQ(read_file(at("two.hex")), one);
    }
    EXPECT_TRUE(fs::exists(at("startup.s")));

    // Nothing changed: nothing is compiled.
    r = users_sh(scratch_.path(), "make -j4 2>&1");
    EXPECT_EQ(users_compiled(r.out), std::vector<std::string>{}) << r.out;
    // The header: the two objects that include it, the library and both
    // images, and not util.o.
    r = users_sh(scratch_.path(), "sleep 1; touch board.inc; make -j4 2>&1");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(users_compiled(r.out), (std::vector<std::string>{"delay.S", "main.S"})) << r.out;
    EXPECT_NE(r.out.find("qv8-ar -r libdelay.a"), std::string::npos) << r.out;
    EXPECT_EQ(read_file(at("one.hex")), one);
}

// Four links of one object into one directory at once, round after
// round: none meets another's start-up files, every one succeeds and all
// give the same image. The program defines the data space's usage top
// itself, so that only the links' files are at stake.
TEST_F(UsersProgram, ParallelLinksIntoOneDirectory)
{
    put("m.s", "\tFNCONF\trbss,??,?\n"
               "\tpsect\tparam0,class=BANK0,space=1,noexec\n"
               "\tpsect\ttext,class=CODE,delta=1,reloc=2\n"
               "\tglobal\tstart_initialization, _main, __S1\n"
               "__S1\tequ\t0\n"
               "start_initialization:\n"
               "_main:\n"
               "\tsleep\n");
    Outcome r = users_sh(scratch_.path(), "qv8-cc -mcpu=18F452 -c m.s -o m.o 2>&1");
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string links = "for k in 1 2 3 4; do (qv8-cc -mcpu=18F452 m.o -o i$k.hex >i$k.out 2>&1 || "
                              "echo \"link $k failed\") & done; wait";
    for (int round = 0; round < 10; round++) {
        SCOPED_TRACE(round);
        r = users_sh(scratch_.path(), links);
        EXPECT_EQ(r.out, "") << read_file(at("i1.out")) << read_file(at("i2.out"));
        const std::string first = read_file(at("i1.hex"));
        ASSERT_FALSE(first.empty());
        for (const char *other : {"i2.hex", "i3.hex", "i4.hex"})
            EXPECT_EQ(read_file(at(other)), first) << other;
    }
}

// The dependency file's rule names the object the command writes, spelt as
// it was given, and ends in a newline.
TEST_F(UsersProgram, DependencyTargetsAsGiven)
{
    put("board.inc", "#define STEPS 3\n");
    put("x.S", "#include \"board.inc\"\n\tpsect\ttext,class=CODE,delta=1,reloc=2\n\tmovlw\tSTEPS\n");
    fs::create_directories(at("sub"));
    struct {
        std::string command, depfile, rule;
    } cases[] = {
        {"qv8-cc -mcpu=18F452 -std=c90 -MMD -c x.S -o x.o", "x.d", "x.o: x.S board.inc\n"},
        {"qv8-cc -mcpu=18F452 -std=c90 -MMD -c x.S -o sub/x.o", "sub/x.d", "sub/x.o: x.S board.inc\n"},
        {"qv8-cc -mcpu=18F452 -std=c90 -MMD -c x.S", "x.d", "x.o: x.S board.inc\n"},
        {"zepc18 --chip=18F452 --dep=gcc -P -c x.S", "x.d", "x.obj: x.S board.inc\n"},
        {"zepc18 --chip=18F452 --dep=gcc -P -c x.S -osub/y.obj", "sub/y.d", "sub/y.obj: x.S board.inc\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.command);
        fs::remove(at(c.depfile));
        const Outcome r = users_sh(scratch_.path(), c.command);
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_EQ(read_file(at(c.depfile)), c.rule);
    }
}

// The start-up code the drivers keep never replaces a file of the user's:
// an input of its name ends the run before anything is written; another
// file of its name keeps the start-up code under the output's name; the
// driver's own start-up file of an earlier run is replaced.
TEST_F(UsersProgram, StartUpFilesBesideTheUsers)
{
    const std::string program = users_guide_program();
    ASSERT_FALSE(program.empty());
    const std::string mine = "; my own start-up code\n";

    // A user's start-up source among the inputs, through both drivers.
    struct {
        std::string command, file, kept;
    } inputs[] = {
        {"qv8-cc -mcpu=18F452 startup.s main.s -o main.hex", "startup.s", "startup.s"},
        {"qv8-cc -mcpu=18F452 main.s startup.o -o main.hex", "startup.o", "startup.o"},
        {"zepc18 --chip=18F452 startup.as main.as", "startup.as", "startup.obj"},
    };
    for (const auto &c : inputs) {
        SCOPED_TRACE(c.command);
        put("in/main.s", program);
        put("in/main.as", program);
        put("in/" + c.file, mine);
        const Outcome r = users_sh(at("in"), c.command + " 2>&1");
        EXPECT_NE(r.status, 0) << r.out;
        EXPECT_NE(r.out.find("(2371) input file \"" + c.file + "\" would be replaced"), std::string::npos) << r.out;
        EXPECT_EQ(read_file(at("in/" + c.file)), mine);
        EXPECT_FALSE(fs::exists(at("in/main.hex")));
        fs::remove_all(at("in"));
    }
    // Without a link, or without keeping the start-up code, a source of
    // that name is the user's own business.
    put("nk/startup.as", program);
    Outcome r = users_sh(at("nk"), "zepc18 --chip=18F452 --runtime=-keep startup.as 2>&1");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(read_file(at("nk/startup.as")), program);
    EXPECT_TRUE(fs::exists(at("nk/startup.hex")));
    put("c/startup.s", program);
    r = users_sh(at("c"), "qv8-cc -mcpu=18F452 -c startup.s -o startup.o 2>&1");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(fs::exists(at("c/startup.o")));

    // A file of the name in the output directory stays; the start-up code
    // goes beside the output's name.
    put("dir/main.s", program);
    put("dir/startup.s", mine);
    r = users_sh(at("dir"), "qv8-cc -mcpu=18F452 main.s -o main.hex 2>&1");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("(2372)"), std::string::npos) << r.out;
    EXPECT_EQ(read_file(at("dir/startup.s")), mine);
    EXPECT_FALSE(fs::exists(at("dir/startup.o")));
    EXPECT_NE(read_file(at("dir/main.startup.s")).find("Auto-generated runtime startup code"), std::string::npos);
    EXPECT_TRUE(fs::exists(at("dir/main.startup.o")));
    EXPECT_TRUE(fs::exists(at("dir/main.hex")));

    // The driver's own file of an earlier run is replaced.
    put("again/main.s", program);
    for (int run = 0; run < 2; run++) {
        r = users_sh(at("again"), "qv8-cc -mcpu=18F452 main.s -o main.hex 2>&1");
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(r.out.find("(2372)"), std::string::npos) << r.out;
    }
    EXPECT_NE(read_file(at("again/startup.s")).find("Auto-generated runtime startup code"), std::string::npos);
    EXPECT_TRUE(fs::exists(at("again/startup.o")));
}

// zep-as links without start-up code: a psect named reset_vec goes to the
// reset address and the program runs from there; a program with nothing
// there is warned about.
TEST_F(UsersProgram, AssemblerOnlyLinkAndTheResetAddress)
{
    const std::string body = "\tpsect\ttext,class=CODE,delta=1,reloc=2\n"
                             "start:\n\tmovlw\t7\n\tsleep\n";
    put("r.s", "\tpsect\treset_vec,class=CODE,delta=1,reloc=2\n\tgoto\tstart\n" + body);
    put("n.s", "\tpsect\tcode0,class=CODE,delta=1,reloc=2\n\tgoto\tstart\n" + body);
    Outcome r = users_sh(scratch_.path(), "zep-as -mcpu=18F452 r.s -o r.hex 2>&1");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out.find("(2375)"), std::string::npos) << r.out;
    zsim_t core;
    std::string why;
    EXPECT_EQ(users_run_hex(at("r.hex"), &core, &why), ZSIM_SLEEP) << why;
    EXPECT_EQ(zsim_w(&core), 7);

    r = users_sh(scratch_.path(), "zep-as -mcpu=18F452 n.s -o n.hex 2>&1");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("warning: (2375) nothing is placed at the reset address 00h"), std::string::npos) << r.out;
}

// Stacks and heap asked of an assembly program go to RAM, and the summary
// gives their real size.
TEST_F(UsersProgram, HeapAndStackOfAnAssemblyProgram)
{
    put("m.s", users_guide_program());
    struct {
        std::string option, lo, hi, summary;
    } cases[] = {
        {"-mheap=100", "___heap_lo", "___heap_hi", "Data heap space      used    64h (   100) of    64h bytes   (100.0%)"},
        {"-mstack=software:100", "___stack_lo", "___stack_hi",
         "Data stack space     used    64h (   100) of    64h bytes   (100.0%)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.option);
        const Outcome r = users_sh(scratch_.path(), "qv8-cc -mcpu=18F452 " + c.option + " m.s -o m.hex 2>&1");
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(r.out.find("(526)"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(c.summary), std::string::npos) << r.out;
        static const std::regex percent(R"(\(\s*([0-9.]+)%\))");
        for (std::sregex_iterator i(r.out.begin(), r.out.end(), percent), end; i != end; ++i)
            EXPECT_LE(std::stod((*i)[1]), 100.0) << r.out;
        // 100 bytes of the device's RAM, below its top at 600h.
        const long lo = users_symbol(at("m.sym"), c.lo), hi = users_symbol(at("m.sym"), c.hi);
        EXPECT_EQ(hi - lo, 100) << lo << " " << hi;
        EXPECT_GE(lo, 0x80);
        EXPECT_LE(hi, 0x600);
    }
}

} // namespace
