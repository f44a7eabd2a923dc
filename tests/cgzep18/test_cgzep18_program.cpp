// The installed code generator: where its arguments come from, the options
// that end a run, the metadata file, the head of the assembly output and
// the reading of whole programs with their libraries.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "metadata.h"
#include "program_run.h"
#include "scratch.h"
#include "test_install.h"
#include "device_spaces.h"

namespace {

// The project's own device file.
const std::string deviceIni = read_file(QV8_TEST_DATA "/../common/dat/zepc-18.ini");
// A program without main stops after the inputs, before any code.
const char *const noMainText = "(1091) main function \"_main\" not defined\n";
const std::string p1Dir = QV8_TEST_DATA "/cgzep18/p1/";
// The golden programs; scale.p1 goes into a library.
const char *const programs[] = {"globals.p1", "function.p1", "switch.p1", "pragmas.p1"};

class Cgzep18 : public testing::Test {
protected:
    const std::string program = QV8_VERSION_DIR "/zep/bin/cgzep18";
    void SetUp() override
    {
        put("chip.ini", deviceIni);
        md_metadata_t *m = md_new();
        md_setAttribute(m, "any_interrupts___", 1);
        FILE *f = fopen((s_ / "m").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_TRUE(md_write(m, f));
        fclose(f);
        md_free(m);
    }
    Outcome run(std::vector<std::string> args, const std::string &input = "")
    {
        return run_program(program, std::move(args), s_.path(), input);
    }
    // A run over a p1 program, as standard input.
    Outcome runOn(std::vector<std::string> args)
    {
        return run_program(program, std::move(args), s_.path(), read_file(p1Dir + "switch.p1"));
    }
    // A run with the device and metadata file the driver passes.
    Outcome runWith(std::vector<std::string> args)
    {
        args.insert(args.begin(), zep18f452Spaces().begin(), zep18f452Spaces().end());
        args.insert(args.begin(), {"-Cchip.ini", "-PZEP18F452", "--md=m"});
        return run(args);
    }
    std::string file(const std::string &name) { return read_file(s_ / name); }
    void put(const std::string &name, const std::string &text) { write_file(s_ / name, text); }
    ScratchDir s_;
};

TEST_F(Cgzep18, HeadOfTheAssemblyOutput)
{
    put("in.p1", read_file(p1Dir + "switch.p1"));
    Outcome r = runWith({"-Og9s", "--cgen_inc=inc", "-Aout.as", "in.p1"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, noMainText) << r.out << "|" << file("out.as");
    EXPECT_EQ(file("out.as"), read_file(QV8_TEST_DATA "/cgzep18/golden/head.as"));
    // Metadata is not written back by a run that stops.
    EXPECT_NE(file("m").size(), 0u);
}

TEST_F(Cgzep18, DashKeepsStandardOutput)
{
    Outcome r = runWith({"-Og9s", "--cgen_inc=inc", "-A-"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, read_file(QV8_TEST_DATA "/cgzep18/golden/head.as"));
}

TEST_F(Cgzep18, SfrEquatesInTheHead)
{
    put("sfrs", "_PORTA F80\n_PORTAbits F80\n_A 10\n_AB 11\n_PORTA 999\n_TMR0L\tFD6\n");
    Outcome r = runWith({"-Og1", "--cgen_inc=inc", "--sfrs=sfrs", "-Aout.as"});
    EXPECT_EQ(r.status, 1) << r.err;
    const std::string out = file("out.as");
    EXPECT_NE(out.find("PORTA equ 0xF80\n"), std::string::npos) << out;
    EXPECT_NE(out.find("TMR0L equ 0xFD6\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("bits"), std::string::npos) << out;
    EXPECT_EQ(out.find("\nA equ"), std::string::npos) << out;
    EXPECT_NE(out.find("\nAB equ 0x11\n"), std::string::npos) << out; // three characters are enough
    EXPECT_EQ(out.find("0x999"), std::string::npos) << out;

    put("bad", "_PORTA F80\n_PORTB zz\n");
    r = runWith({"--sfrs=bad", "-Aout.as"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("read error on \"bad, line 2\""), std::string::npos) << r.err;

    // A NUL byte would leave an entry with a cut name.
    put("nul", std::string("_PORTA F80\n_PO\0RTB F81\n", 23));
    r = runWith({"--sfrs=nul", "-Aout.as"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("read error on \"nul, line 2\""), std::string::npos) << r.err;
}

TEST_F(Cgzep18, FeatureScanWritesNothing)
{
    // Without main the scan ends quietly and stores its features.
    put("empty.p1", "Version 4.0\n");
    Outcome r = runWith({"-F", "-Aout.as", "empty.p1"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(file("out.as"), "");
}

TEST_F(Cgzep18, SeparateOutputArgumentIsNotAnInput)
{
    put("in.p1", read_file(p1Dir + "switch.p1"));
    Outcome r = runWith({"-A", "out.as", "in.p1"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(file("out.as").find("pagewidth 120"), std::string::npos);
    EXPECT_EQ(r.err, noMainText);
}

TEST_F(Cgzep18, RunsThatEndEarly)
{
    struct Case {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"-Cchip.ini", "-PZEP18F452", "-Aout.as", "in.p1"}, "no metadata file specified, use --md=<file> option"},
        {{"--md=m", "-Aout.as"}, "no chip specified, use -P<chip> option"},
        {{"-Cchip.ini", "-PZEP18F452,ZEP18F4520", "--md=m"}, "chip (18F452) redefined by -PZEP18F452,ZEP18F4520"},
        {{"-Cchip.ini", "-PZEP18F452", "--md=none"}, "can't open metadata file \"none\""},
        {{"-Cchip.ini", "-PZEP18F452", "--md=chip.ini"}, "read error on \"metadata file (chip.ini): "},
        {{"-Cchip.ini", "-PZEP18F452", "--md=m", "--funcdat=no/such/dir/f"},
         "can't create function data file \"no/such/dir/f\""},
        {{"-X", "--bogus", "-Cchip.ini", "-PZEP18F452", "--md=m"}, "illegal switch \"X\""},
        {{"-X", "--bogus", "-Cchip.ini", "-PZEP18F452", "--md=m"}, "illegal switch \"-\""},
        {{"--volsfrs=F60h-F6Fh,F80h", "--md=m"}, "unknown suboption \"F60h-F6Fh,F80h\""},
        {{"--volsfrs=F60h-zz", "--md=m"}, "unknown suboption \"F60h-zz\""},
        {{"--undefints=often", "--md=m"}, "unknown suboption \"often\""},
        {{"--hivtinit=3G0", "--md=m"}, "unknown suboption \"3G0\""},
        {{"--hivtinit=", "--md=m"}, "unknown suboption \"\""},
        {{"-Cchip.ini", "-PZEP18F452,cp=9", "--md=m"}, "bad format for -P option"},
        {{"-Cchip.ini", "-PZEP18F452", "--md=m", "missing.p1"}, "can't open input file \"missing.p1\""},
        {{"-Cchip.ini", "-PZEP18F452", "--md=m", "-Ano/such/dir/x.as"}, "can't create output file"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        Outcome r = run(c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    // The metadata check comes before any input is read.
    Outcome r = run({"-Cchip.ini", "-PZEP18F452", "-Aout.as", "missing.p1"});
    EXPECT_EQ(r.err.find("missing.p1"), std::string::npos) << r.err;
}

TEST_F(Cgzep18, InterruptOptionsTheDriverPasses)
{
    put("in.p1", read_file(p1Dir + "switch.p1"));
    for (const char *undef : {"unknown", "ignore", "RESET", "swbp", "selfjmp"})
        for (const char *base : {"none", "default", "300"}) {
            SCOPED_TRACE(std::string(undef) + " " + base);
            Outcome r = runWith({std::string("--undefints=") + undef, std::string("--hivtinit=") + base,
                                 "--interrupts=4", "-Aout.as", "in.p1"});
            // The options are taken: the run goes on to the whole-program pass.
            EXPECT_EQ(r.err.find("(923)"), std::string::npos) << r.err;
            EXPECT_EQ(r.err.find("unknown suboption"), std::string::npos) << r.err;
        }
}

TEST_F(Cgzep18, ArgumentsFromStandardInputAndCommandFiles)
{
    Outcome r = run({}, "-Cchip.ini -PZEP18F452 --md=m -Og9s --cgen_inc=inc -Aout.as\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(file("out.as"), read_file(QV8_TEST_DATA "/cgzep18/golden/head.as"));
    put("cmd", "-Cchip.ini -PZEP18F452 --md=m -Og9s --cgen_inc=inc -Aother.as\n");
    r = run({"@cmd"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(file("other.as"), read_file(QV8_TEST_DATA "/cgzep18/golden/head.as"));
    // Options before the command file, as the driver puts its trace option.
    r = run({"--qvdebug=on,out:trace", "@cmd"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(file("other.as"), read_file(QV8_TEST_DATA "/cgzep18/golden/head.as"));
    EXPECT_NE(file("trace").find("INTSRC INT0"), std::string::npos) << file("trace");
    r = run({"@nocmd"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("can't open command file \"nocmd\""), std::string::npos) << r.err;
}

TEST_F(Cgzep18, VersionBanner)
{
    Outcome r = run({"--ver"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("2.50"), std::string::npos) << r.out;
}

TEST_F(Cgzep18, ReadsWholeProgramsWithLibraries)
{
    for (const char *p : programs)
        put(p, read_file(p1Dir + p));
    put("scale.p1", read_file(p1Dir + "scale.p1"));
    Outcome lib = run_program(QV8_VERSION_DIR "/zep/bin/shelvar", {"r", "scale.lpp", "scale.p1"}, s_.path());
    ASSERT_EQ(lib.status, 0) << lib.err;
    ASSERT_NE(file("scale.lpp").find(read_file(p1Dir + "scale.p1").substr(0, 47)), std::string::npos);
    // Not optimised for space: that sweeps the objects no statement refers to.
    std::vector<std::string> args = {"-Og9", "--cgen_inc=inc", "-Aout.as"};
    args.insert(args.end(), std::begin(programs), std::end(programs));
    args.push_back("scale.lpp");
    args.push_back(QV8_VERSION_DIR "/zep/lib/c90/zep18-intlib-ovc-d24-f24-sz.a");
    Outcome r = runWith(args);
    // Nothing goes wrong: the only messages are about functions never called.
    std::istringstream lines(r.err);
    for (std::string line; std::getline(lines, line);)
        EXPECT_NE(line.find("(520) function \""), std::string::npos) << line;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 0);
    const std::string out = file("out.as");
    std::string head = read_file(QV8_TEST_DATA "/cgzep18/golden/head.as");
    head.replace(head.find(" Og9s "), 6, " Og9 ");
    EXPECT_EQ(out.substr(0, head.size()), head);
    EXPECT_EQ(out.substr(head.size()).rfind(
                  ";pragmas.c: a pragma, an interrupt function, an alias\n;\tpragma psect text=fastcode\n", 0),
              0u);
    // Data and the code of main follow the program's own lines.
    EXPECT_NE(out.find("_table:\n\tdb\t01h\n\tdb\t02h\n\tdb\t04h\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\tsignat\t_main,"), std::string::npos) << out;

    // The same program as standard input needs no file names.
    r = runOn({"-Cchip.ini", "-PZEP18F452", "--md=m", "-PMS1:DATA:0@RAM=020h-5FFh", "-PMS1:CODE:0@ROM=0h-7FFFh"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, noMainText) << r.err;
}

// A program with main: the metadata file written back holds the main level
// and its root; a feature scan of the same program writes no assembly text
// and no levels, and warns of nothing.
TEST_F(Cgzep18, MetadataOfTheMainLevel)
{
    put("p.p1", "Version 4.0\n\"1 p.c\n[v _main `(v ~T0 @X0 1 e ]\n{\n[e :U 1 ]\n}\n"
                "[v _spare `(v ~T0 @X0 1 e ]\n{\n[e :U 2 ]\n}\n");
    Outcome r = runWith({"-Og1", "-Aout.as", "p.p1"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("(520) function \"_spare\" is never called"), std::string::npos) << r.err;
    const std::string out = file("out.as");
    EXPECT_NE(out.find("_main:\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\tsignat\t_spare,"), std::string::npos) << out; // kept at level 1
    FILE *f = fopen((s_ / "m").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    md_metadata_t *m = md_new();
    ASSERT_TRUE(md_read(m, f));
    fclose(f);
    md_intlevel_t *l = md_findIntLevel(m, 1);
    ASSERT_NE(l, nullptr);
    EXPECT_STREQ(md_getIntLevelName(l), "main");
    ASSERT_EQ(md_countRoots(l), 1u);
    EXPECT_STREQ(md_getFunctionSymbol(md_getRootFunction(md_getRootAt(l, 0))), "_main");
    md_free(m);

    SetUp();
    r = runWith({"-F", "-Og1", "-Aout.as", "p.p1"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(file("out.as"), "");
    f = fopen((s_ / "m").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    m = md_new();
    ASSERT_TRUE(md_read(m, f));
    fclose(f);
    EXPECT_EQ(md_countIntLevels(m), 0u);
    md_free(m);
}

// The debug file of a program: its head in order (the macro header sets
// AUTOSTATIC), an enumeration as it is read, the function's body; none from
// a feature scan, and a run that stops keeps the file it found.
TEST_F(Cgzep18, DebugFile)
{
    put("p.p1", "Version 4.0\n\"1 p.c\n[c E1 -> -1 `i 1 .. ]\n[n E1 mode off on ]\n"
                "\"2 p.c\n[v _main `(i ~T0 @X0 1 e ]\n{\n[e :U 1 ]\n[e ) 0 ]\n[e $U 2 ]\n[e :U 2 ]\n\"3 p.c\n}\n");
    Outcome r = runWith({"-Og1", "-MFORCEBANK", "-Dp.sdb", "-Aout.as", "p.p1"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string sdb = file("p.sdb");
    EXPECT_EQ(sdb.find("[p GLOBOPT AUTOSTATIC FORCEBANK QV8 ]\n[d version 1.1 ]\n[d chip ZEP18F452 ]\n[d frameptr 4065 ]\n"), 0u) << sdb;
    EXPECT_NE(sdb.find("[e E1 mode `c\noff -1\non 1\n]\n"), std::string::npos) << sdb;
    EXPECT_NE(sdb.find("[v _main main `(i  1 e 0 0 ]\n{\n"), std::string::npos) << sdb;
    EXPECT_NE(sdb.find("\n} 0\n"), std::string::npos) << sdb;

    // The reformatter reads it as the debug file of the module p.obj.
    const std::string tessel = QV8_VERSION_DIR "/zep/bin/tessel";
    if (std::ifstream(tessel).good()) {
        const std::string obj = s_ / "p.obj", src = s_ / "p.c";
        put("p.c", "int main(void) { return 0; }\n");
        put("p.tmf", "%TMF\n%PSECTS\n$" + obj + "\ntext CODE 0 0 0 10 1 1\n%UNUSED\n%LINETAB\n$" + obj +
                         "\n0 text CODE >2:" + src + "\n%SYMTAB\n_main 0 0 CODE 0 text " + obj +
                         "\n__end_of_main 10 0 CODE 0 text " + obj + "\n%SPLITSTAB\n%DABS\n%SEGMENTS\n%NOTES\n");
        put("p.hex", ":100000000102030405060708090A0B0C0D0E0F1068\n:00000001FF\n");
        r = run_program(tessel, {"--code-spaces=0", "--data-spaces=1", "p.hex", "p.tmf", "-pZEP18F452,ZEP18", "-v", "--dwarf-addr-size=3",
                                 "-oelf", "p.elf"},
                        s_.path(), "");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err.find("arning"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("extern: _main `(i"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("mode"), std::string::npos) << r.err;
    }

    remove((s_ / "p.sdb").c_str());
    SetUp();
    r = runWith({"-F", "-Dp.sdb", "-Aout.as", "p.p1"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(std::ifstream(s_ / "p.sdb").good());
    // A run that stops leaves the file of the last good run.
    put("p.sdb", "old");
    put("stop.p1", "Version 4.0\n[v _x `i 1 e ]\n");
    r = runWith({"-Dp.sdb", "-Aout.as", "stop.p1"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(file("p.sdb"), "old");
}

// The feature scan of the driver's analysis run stores the interrupt
// levels in use in the metadata file.
TEST_F(Cgzep18, FeatureScanStoresTheInterruptLevels)
{
    struct {
        const char *fixture;
        std::vector<std::string> options;
        uint64_t levels;
    } cases[] = {
        {"isr_low.p1", {}, 2},
        {"no_isr.p1", {"--interrupts=4"}, 4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fixture);
        SetUp();
        put("in.p1", read_file(std::string(QV8_TEST_DATA "/../codegen/tests/p1/") + c.fixture));
        std::vector<std::string> args = c.options;
        for (const char *a : {"-F", "-Aout.as", "in.p1"})
            args.push_back(a);
        const Outcome r = runWith(args);
        EXPECT_EQ(r.status, 0) << r.err;
        FILE *f = fopen((s_ / "m").c_str(), "rb");
        ASSERT_NE(f, nullptr);
        md_metadata_t *m = md_new();
        ASSERT_TRUE(md_read(m, f));
        fclose(f);
        EXPECT_EQ(md_getAttribute(m, "any_interrupts___"), c.levels);
        md_free(m);
    }
}

TEST_F(Cgzep18, EveryErrorOfEveryInputIsReported)
{
    put("a.p1", "Version 4.0\n\"3 a.c\n[e = _x 1 ]\n");
    put("b.p1", "Version 4.1\n\"7 b.c\n[v _y `i ~T0 @X0 1 e ]\n} \n");
    put("c.lpp", std::string("\0\0\1\0", 4));
    Outcome r = runWith({"-Og9s", "--cgen_inc=inc", "-Aout.as", "a.p1", "missing.p1", "b.p1"});
    EXPECT_EQ(r.status, 1);
    for (const char *m : {"a.c: 3: (714) bad intermediate code\n",
                          "missing.p1: 0: (140) can't open intermediate file \"missing.p1\": ",
                          "b.p1: 0: (718) incompatible intermediate code version; should be 4.0\n",
                          "b.c: 7: (714) bad intermediate code\n"})
        EXPECT_NE(r.err.find(m), std::string::npos) << m << "\n" << r.err;
    // Errors of the inputs: no whole-program pass.
    EXPECT_EQ(r.err.find("(1091)"), std::string::npos) << r.err;
    EXPECT_EQ(file("out.as"), read_file(QV8_TEST_DATA "/cgzep18/golden/head.as"));

    // A library cut inside its directory ends the run.
    r = runWith({"-Aout.as", "c.lpp"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("c.lpp: 0: (300) unexpected end of file"), std::string::npos) << r.err;
}

} // namespace

namespace {

// A program with an interrupt function: main starts the program again when
// it returns, the interrupt function sets and clears its level's flag and
// returns with the fast return.
TEST_F(Cgzep18, EntryAndExitCode)
{
    put("in.p1", "Version 4.0\n\"1 t.c\n[v _count `Vuc ~T0 @X0 1 e ]\n[v _isr `II(v ~T0 1 e ]\n{\n[e :U 1 ]\n"
                 "\"3\n[e = _count -> 1 `uc ]\n[e :U 2 ]\n}\n[v _main `(v ~T0 @X0 1 e ]\n{\n[e :U 3 ]\n\"5\n"
                 "[e = _count -> 0 `uc ]\n[e :U 4 ]\n}\n");
    Outcome r = runWith({"-Og9s", "--cgen_inc=inc", "--stack=compiled", "-Aout.as", "in.p1"});
    const std::string out = file("out.as");
    EXPECT_EQ(r.status, 0) << r.err << out;
    EXPECT_NE(out.find("\tglobal\tstart\n\tgoto\tstart\n\tcallstack 0\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\tbsf int$flags,1,c ;set compiler interrupt flag (level 2)\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\tbcf int$flags,1,c ;clear compiler interrupt flag (level 2)\n\tretfie f\n"),
              std::string::npos)
        << out;

    // With a low-priority function as well, the high one jumps from its
    // vector over the low vector.
    put("two.p1", "Version 4.0\n\"1 u.c\n[v _low `LI(v ~T0 1 e ]\n{\n[e :U 5 ]\n[e :U 6 ]\n}\n");
    r = runWith({"-Og9s", "--cgen_inc=inc", "--stack=compiled", "-Aout.as", "in.p1", "two.p1"});
    const std::string both = file("out.as");
    EXPECT_EQ(r.status, 0) << r.err << both;
    EXPECT_NE(both.find("\tglobal\tint_func\n\tgoto\tint_func\n"), std::string::npos) << both;
    EXPECT_NE(both.find("\tretfie\n"), std::string::npos) << both;

    // A device with INTSTAT in the access bank keeps the levels there.
    std::string ini = deviceIni;
    ini.insert(ini.find("[ZEP18F452]\n") + 12, "INTSTAT=F90,3,4\n");
    put("chip.ini", ini);
    r = runWith({"-Og9s", "--cgen_inc=inc", "--stack=compiled", "-Aout.as", "in.p1"});
    const std::string withIntstat = file("out.as");
    EXPECT_EQ(r.status, 0) << r.err << withIntstat;
    EXPECT_NE(withIntstat.find("\tretfie f\n"), std::string::npos) << withIntstat;
    EXPECT_EQ(withIntstat.find("compiler interrupt flag"), std::string::npos) << withIntstat;
}

// A parameter that comes in W and is stored to memory is in the function's
// auto list as well as its parameter list: its byte is laid out and counted
// once, in the frame and in every figure of it.
TEST_F(Cgzep18, ARegisterParameterStoredIsOneByteOfTheFrame)
{
    put("in.p1", "Version 4.0\n\"1 t.c\n[v _r `Vuc 1 e ]\n\"2\n[v _mix `(uc 1 e`uc`ui ]\n{\n[v _k `uc 1 P0 ]\n"
                 "[v _j `ui 1 P1 ]\n\"4\n[v _t `uc 1 a ]\n[e :U 1 ]\n[e = _t -> + -> _k `i 1 `uc ]\n\"5\n"
                 "[e ) -> ^ -> _t `i -> -> _j `uc `i `uc ]\n[e $U 2 ]\n[e :U 2 ]\n}\n\"7\n[v _main `(v 1 e ]\n{\n"
                 "[e :U 3 ]\n\"9\n[e = _r ( _mix , _r -> 300 `ui ]\n[e :U 4 ]\n}\n");
    Outcome r = runWith({"-Og9s", "--cgen_inc=inc", "--stack=compiled", "-Aout.as", "in.p1"});
    const std::string out = file("out.as");
    ASSERT_EQ(r.status, 0) << r.err << out;
    for (const char *want : {"mix@j:\t; 2 bytes @ 0x0\n", "mix@k:\t; 1 bytes @ 0x2\n", "mix@t:\t; 1 bytes @ 0x3\n",
                             ";;      Params:         2", ";;      Locals:         2", ";;      Totals:         4",
                             ";;Total ram usage:        4 bytes\n", ";!    COMRAM          127      4       4\n",
                             "0 COMRAM     4     2      2\n"})
        EXPECT_NE(out.find(want), std::string::npos) << want << "\n" << out;
}

// Calls made by assembly code (-Q) are arcs of the call graph: a cycle is
// recursion, which only a model with reentrancy permits.
TEST_F(Cgzep18, RecursionThroughCallsOfAssemblyCode)
{
    put("p.p1", "Version 4.0\n\"1 p.c\n[v _main `(v ~T0 @X0 1 e ]\n{\n[e :U 1 ]\n}\n"
                "[v _f `(v ~T0 @X0 1 e ]\n{\n[e :U 2 ]\n}\n[v _g `(v ~T0 @X0 1 e ]\n{\n[e :U 3 ]\n}\n");
    struct {
        const char *model;
        int status;
        int errors;
    } cases[] = {
        {"--stack=compiled", 1, 1},
        {"--stack=hybrid", 1, 1},
        {"--stack=reentrant", 0, 0},
        {"--stack=auto", 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.model);
        SetUp();
        const Outcome r = runWith({c.model, "-Q_main:_f", "-Q_f:_g", "-Q_g:_f", "-Aout.as", "p.p1"});
        EXPECT_EQ(r.status, c.status) << r.err;
        for (const char *fn : {"_f", "_g"}) {
            const std::string text = std::string("(1089) recursive function call to \"") + fn + "\"\n";
            size_t n = 0;
            for (size_t at = r.err.find(text); at != std::string::npos; at = r.err.find(text, at + 1))
                n++;
            EXPECT_EQ(n, static_cast<size_t>(c.errors)) << r.err;
        }
        // Nothing is written beyond the message.
        EXPECT_EQ(file("out.as").find("_main:\n") != std::string::npos, c.status == 0) << file("out.as");
    }
}

// A non-reentrant function called from main and from the low-priority
// interrupt gets a copy for the interrupt, named by the level; a model
// with reentrancy makes it reentrant instead, and a function declared safe
// for the level by the interrupt-level pragma is used as it is.
TEST_F(Cgzep18, AFunctionOfTwoLevelsIsCopied)
{
    struct {
        const char *model;
        bool pragma;
        bool copied;
    } cases[] = {
        {"--stack=compiled", false, true},
        {"--stack=reentrant", false, false},
        {"--stack=auto", false, false},
        {"--stack=compiled", true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.model << c.pragma);
        SetUp();
        put("p.p1", std::string("Version 4.0\n\"1 p.c\n[v _main `(v ~T0 @X0 1 e ]\n{\n[e :U 1 ]\n}\n\"3\n") +
                        (c.pragma ? "[p l 1 ]\n" : "") + "[v _f `(v ~T0 @X0 1 e ]\n{\n[e :U 2 ]\n}\n" +
                        "\"5\n[v _tick `LI(v ~T0 @X0 1 e ]\n{\n[e :U 3 ]\n}\n");
        const Outcome r = runWith({c.model, "-Q_main:_f", "-Q_tick:_f", "-Aout.as", "p.p1"});
        EXPECT_EQ(r.status, 0) << r.err;
        const std::string advisory = "(1510) non-reentrant function \"_f\" appears in multiple call graphs and has "
                                     "been duplicated by the compiler";
        EXPECT_EQ(r.err.find(advisory) != std::string::npos, c.copied) << r.err;
        const std::string out = file("out.as");
        EXPECT_EQ(out.find("\tsignat\ti1_f,") != std::string::npos, c.copied) << out;
        FILE *f = fopen((s_ / "m").c_str(), "rb");
        ASSERT_NE(f, nullptr);
        md_metadata_t *m = md_new();
        ASSERT_TRUE(md_read(m, f));
        fclose(f);
        md_function_t *copy = md_findFunction(m, "i1_f");
        EXPECT_EQ(copy != nullptr, c.copied);
        if (copy) {
            EXPECT_EQ(md_getFunctionDuplicate(copy), md_findFunction(m, "_f"));
        }
        md_free(m);

        // The driver's feature scan learns that copies are made, quietly.
        SetUp();
        const Outcome scan = runWith({c.model, "-F", "-Q_main:_f", "-Q_tick:_f", "-Aout.as", "p.p1"});
        EXPECT_EQ(scan.status, 0) << scan.err;
        EXPECT_EQ(scan.err.find("1510"), std::string::npos) << scan.err;
        f = fopen((s_ / "m").c_str(), "rb");
        ASSERT_NE(f, nullptr);
        m = md_new();
        ASSERT_TRUE(md_read(m, f));
        fclose(f);
        EXPECT_EQ(md_getAttribute(m, "any_duplicates___"), c.model == std::string("--stack=compiled") ? 1u : 0u);
        md_free(m);
    }
}

// main begins with p = 0 and q = 5: p stays with the objects cleared at
// start-up, q moves out of them, as main gives it its value first (at
// level 1, where objects nobody reads are kept).
TEST_F(Cgzep18, ObjectsMainAssignsFirstAreNotCleared)
{
    put("p.p1", "Version 4.0\n\"1 p.c\n[v _p `uc ~T0 @X0 1 e ]\n[v _q `uc ~T0 @X0 1 e ]\n"
                "\"2 p.c\n[v _main `(v ~T0 @X0 1 e ]\n{\n[e :U 1 ]\n\"3 p.c\n[e = _p -> 0 `uc ]\n"
                "\"4 p.c\n[e = _q -> 5 `uc ]\n[e :U 2 ]\n}\n");
    Outcome r = runWith({"-Og1", "-Aout.as", "p.p1"});
    const std::string out = file("out.as");
    EXPECT_EQ(r.err.find("rror"), std::string::npos) << r.err;
    EXPECT_NE(out.find(";!    BSS         1\n;!    Persistent  1\n"), std::string::npos) << out;
}

} // namespace

#ifdef QV8_STANDIN
// Code coverage asks the outside tool, found in the installation's bin,
// which blocks get a bit; the stand-in chooses every block.
TEST_F(Cgzep18, CodeCoverageThroughTheOutsideTool)
{
    const test_install_t inst =
        lay_out_test_installation(s_ / "inst", QV8_VERSION_DIR, {"cgzep18"}, {"bin/qv-ccov"}, QV8_STANDIN);
    const std::string cg = inst.zep_bin + "/cgzep18";
    put("in.p1", "Version 4.0\n\"1 t.c\n[v _count `Vuc ~T0 @X0 1 e ]\n[v _main `(v ~T0 @X0 1 e ]\n{\n[e :U 3 ]\n"
                 "\"5\n[e = _count -> 0 `uc ]\n[e :U 4 ]\n}\n");
    std::vector<std::string> args = {"-Cchip.ini", "-PZEP18F452", "--md=m", "-Og9s", "--cgen_inc=inc",
                                     "--stack=compiled", "--codecov=ram", "-Aout.as", "in.p1"};
    args.insert(args.begin() + 3, zep18f452Spaces().begin(), zep18f452Spaces().end());
    // The tool failing stops the run with status 8; without it, message 2045.
    setenv("QV8_STANDIN_EXIT", "qv-ccov=1", 1);
    Outcome r = run_program(cg, args, s_.path());
    unsetenv("QV8_STANDIN_EXIT");
    EXPECT_EQ(r.status, 8) << r.err;
    const std::string tool = inst.version_dir + "/bin/qv-ccov";
    std::filesystem::rename(tool, tool + ".away");
    r = run_program(cg, args, s_.path());
    std::filesystem::rename(tool + ".away", tool);
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("(2045) could not find executable \"" + tool + "\""), std::string::npos) << r.err;

    // Every block of main gets a bit, and the table names each bit's block.
    r = run_program(cg, args, s_.path());
    const std::string out = file("out.as");
    EXPECT_EQ(r.status, 0) << r.err << out;
    EXPECT_NE(out.find(",codecov\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\t; Function: _main, coverage: 0\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\tddw (__ccovbit0_1)/8 \t; CC_ADDR\n"), std::string::npos) << out;
}

// A function whose source keeps it out of coverage (its nocodecov
// specifier): its code psect is no coverage psect.
TEST_F(Cgzep18, CodeCoverageLeavesOutAFunctionKeptOutOfIt)
{
    const test_install_t inst =
        lay_out_test_installation(s_ / "inst", QV8_VERSION_DIR, {"cgzep18"}, {"bin/qv-ccov"}, QV8_STANDIN);
    put("in.p1", "Version 4.0\n\"1 t.c\n[t ~ __nocodecov__ ]\n[t T1 __nocodecov__ ]\n[v _count `uc ~T0 @X0 1 e ]\n"
                 "\"3\n[v _kept `(v ~T1 @X0 1 e ]\n{\n[e :U 1 ]\n\"4\n[e = _count -> 1 `uc ]\n[e :U 2 ]\n}\n"
                 "\"6\n[v _main `(v ~T0 @X0 1 e ]\n{\n[e :U 3 ]\n\"7\n[e ( _kept .. ]\n[e :U 4 ]\n}\n");
    std::vector<std::string> args = {"-Cchip.ini", "-PZEP18F452", "--md=m", "-Og9s", "--cgen_inc=inc",
                                     "--stack=compiled", "--codecov=ram", "-Aout.as", "in.p1"};
    args.insert(args.begin() + 3, zep18f452Spaces().begin(), zep18f452Spaces().end());
    Outcome r = run_program(inst.zep_bin + "/cgzep18", args, s_.path());
    const std::string out = file("out.as");
    ASSERT_EQ(r.status, 0) << r.err << out;
    // Each function's code psect line, up to its label.
    auto psectOf = [&](const std::string &label) {
        const size_t at = out.find("\n" + label + ":");
        const size_t line = at == std::string::npos ? at : out.rfind("psect\ttext", at);
        return line == std::string::npos ? std::string() : out.substr(line, out.find('\n', line) - line);
    };
    const std::string mainPsect = psectOf("_main"), keptPsect = psectOf("_kept");
    EXPECT_NE(mainPsect.find(",codecov"), std::string::npos) << out;
    ASSERT_NE(keptPsect, "") << out;
    EXPECT_NE(keptPsect, mainPsect) << out;
    EXPECT_EQ(keptPsect.find(",codecov"), std::string::npos) << keptPsect;
}
#endif
