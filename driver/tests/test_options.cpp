// The driver's option table through the engine: start-up defaults, the
// sub-option records, and the help printer.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "options.h"
#include "qgopt.h"
#include "run_scope.h"
#include "alert.h"
#include "state.h"
#include "chip.h"
#include "chipinfo.h"
#include "device_fixture.h"
#include "registry.h"
#include "cfgdata.h"
#include "html.h"
#include "osdep_path.h"

namespace {

// Runs command lines through the option engine with the driver's real table and checks the values,
// messages and help texts that come out. run() supplies a program name and, if wanted, a default
// device, then hands the words to qgopt_process(), which returns 0 for a normal run and 1 when a
// help or list request stops it. Results land in the globals ov, cf and co, so tests that make
// several runs reset them in between. Fatal errors are checked in child processes, and device
// tests build a small database in the scratch directory.
class OptionsTest : public RunScope {
protected:
    void SetUp() override
    {
        RunScope::SetUp();
        // QV8 is the prefix that run() gives the engine, so options set in the caller's
        // environment would otherwise mix with those of a test.
        env.set("QV8_OPTIONS", nullptr);
        options_reset();
        // The help hook is wrapped because options_help() takes one more argument in front than
        // the hook passes on.
        qgopt_setHooks(options_afterHook, [](const char *o) { options_help(nullptr, o); });
        cf.f_quiet = true; // no banner in the help texts compared here
    }
    void TearDown() override
    {
        cf.f_quiet = false;
        qgopt_resetModule();
        options_reset();
        // The base class comes last here as it came first in SetUp(), so the module state is
        // undone while its environment still stands.
        RunScope::TearDown();
    }
    // Every run needs a device: the installed ZEP18F452 unless the words
    // or the test choose one.
    int run(std::vector<std::string> words, bool device = true)
    {
        // The path is worked out once: everything from the last "/driver/" of this source's path
        // on is replaced by the place of the device file.
        static const std::string installed = [] {
            std::string f = __FILE__;
            return f.substr(0, f.rfind("/driver/")) + "/common/dat/zepc-18.ini";
        }();
        // A device already chosen stays in use for later runs until state_reset(). Any word
        // beginning with --chip, thus also --chipinfo, keeps the default away. Passing false for
        // device leaves the run without one, as the missing-device, setup and list tests need.
        if (device && !co.device &&
            std::none_of(words.begin(), words.end(), [](const std::string &w) { return w.rfind("--chip", 0) == 0; }))
            co.device = chipinfo_get(installed.c_str(), "ZEP18F452");
        words.insert(words.begin(), "zepc18");
        std::vector<char *> argv;
        // argv points into the strings, so words must stay unchanged until the engine returns.
        for (auto &w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        return qgopt_process(options_table(), static_cast<int>(words.size()), argv.data(), nullptr, "QV8");
    }
};

TEST_F(OptionsTest, StartUpDefaults)
{
    options_setDefaults(false);
    EXPECT_EQ(ov.output, 0x4000u);
    EXPECT_EQ(ov.dep, 0x4u);
    EXPECT_EQ(ov.runtime, 0xFF08FA5Fu);
    EXPECT_EQ(ov.std, 1u);
    EXPECT_EQ(ov.flt, 1u);
    EXPECT_EQ(ov.opt, 0x10201u);
    EXPECT_EQ(ov.warn, 0u);
    // The argument changes the start-up values of std and dbl, here from std 1 to std 2.
    options_setDefaults(true);
    EXPECT_EQ(ov.std, 2u);
    EXPECT_EQ(ov.dbl, 2u);
}

TEST_F(OptionsTest, RecordsThroughTheEngine)
{
    // Each case names the field it checks by a member pointer, so one loop serves them all. A
    // plain word replaces the start-up value while a plus adds to it: intel alone gives 0x1,
    // +intel gives 0x4000 | 0x1. For opt, the bit of +asm is already in 0x10201, and none after
    // asm leaves 0x1 standing. A negative number is stored in its unsigned form, and option names
    // are also accepted in capitals.
    struct {
        std::vector<std::string> args;
        uint32_t options_values_t::*field;
        uint32_t value;
    } cases[] = {
        {{"--opt=+asm"}, &options_values_t::opt, 0x10201 | 0x1},
        {{"--opt=asm"}, &options_values_t::opt, 0x1},
        {{"--opt=asm", "--opt=none"}, &options_values_t::opt, 0x1},
        {{"--warn"}, &options_values_t::warn, 0},
        {{"--warn=-3"}, &options_values_t::warn, static_cast<uint32_t>(-3)},
        {{"--output=intel"}, &options_values_t::output, 0x1},
        {{"--output=+intel"}, &options_values_t::output, 0x4001},
        {{"--dep=default"}, &options_values_t::dep, 0x4},
        {{"--ERRORS=5"}, &options_values_t::errors, 5},
        {{"-q"}, &options_values_t::quiet, 1},
    };
    for (auto &c : cases) {
        // Without this, the values of one case would be the starting point of the next.
        options_reset();
        options_setDefaults(false);
        EXPECT_EQ(run(c.args), 0);
        EXPECT_EQ(ov.*c.field, c.value) << c.args[0];
    }
}

// The parent of the installation's "dat" in the source tree.
std::string installed_dat()
{
    std::string f = __FILE__;
    return f.substr(0, f.rfind("/driver/")) + "/common";
}

// Shared by all tests below that look at messages. Nothing empties it by itself, so each of them
// clears it before use.
std::vector<std::string> captured;
int options_capture(const char *line)
{
    captured.push_back(line);
    return 0;
}

TEST_F(OptionsTest, TableEffects)
{
    // A null message means that the run must stay silent. What follows -L decides where it goes:
    // with a dash it is a linker option, otherwise a library name. A macro without a value gets 0,
    // so FOO becomes -DFOO=0. Of two std options the later one counts, with a message. Even an
    // unknown option gives just a message here, and the run still returns 0.
    struct {
        std::vector<std::string> args;
        const char *message; // expected in the messages, or null for none
        std::function<bool()> check;
    } cases[] = {
        {{"-N20"}, "(2046) identifier length must be between 31 and 255; using default length 255",
         [] { return cf.f_idlen == 255; }},
        {{"-N=64"}, nullptr, [] { return cf.f_idlen == 64; }},
        {{"--ccmode=k18", "--float=24"}, nullptr, [] { return ov.flt == 1 && ov.dbl == 2 && ov.ccmode == 2; }},
        {{"--ccmode"}, nullptr, [] { return ov.flt == 2 && ov.dbl == 2; }},
        {{"--lkrmac=FOO"}, nullptr, [] { return ov.lkrmacs == std::vector<std::string>{"-DFOO=0"}; }},
        {{"--lkrmac=FOO=3"}, nullptr, [] { return ov.lkrmacs == std::vector<std::string>{"-DFOO=3"}; }},
        {{"-L-Wl"}, nullptr, [] { return co.linkerOptions == std::vector<std::string>{"-Wl"} && ov.libraries.empty(); }},
        {{"-Lmylib"}, nullptr, [] { return ov.libraries == std::vector<std::string>{"mylib"}; }},
        {{"-DX=1", "-Iinc", "-UY"}, nullptr,
         [] { return co.ppArgs == std::vector<std::string>{"-DX=1", "-Iinc", "-UY"}; }},
        {{"--output=elf:x"}, "(1468) unknown ELF/DWARF specification (x) in --OUTPUT option",
         [] { return ov.elfWord == 0; }},
        {{"--output=elf:multilocs"}, nullptr, [] { return ov.elfWord == 1; }},
        {{"--getoption=romforge,f"}, nullptr, [] { return co.optionFiles[7] == "f" && ov.quiet == 1; }},
        {{"--setoption=romforge,g"}, nullptr, [] { return co.optionFiles[7] == "g" && cf.f_setoption; }},
        {{"--forcebank"}, "(1414) option forcebank is defunct and has no effect", [] { return true; }},
        {{"--std=c89", "--std=c99"}, "(2101) duplicate \"std\" option", [] { return ov.std == 2; }},
        {{"--frob"}, "(168) unknown option \"--frob\"", [] { return true; }},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.args[0]);
        options_reset();
        state_reset();
        alert_reset();
        captured.clear();
        // The capture is installed after alert_reset() so that the reset cannot undo it.
        set_alert_output(options_capture);
        options_setDefaults(false);
        EXPECT_EQ(run(c.args), 0);
        // Starts as true if no message is expected. The loop then never gets to find(), which must
        // not be given a null pointer.
        bool found = !c.message;
        for (auto &l : captured)
            found = found || l.find(c.message) != std::string::npos;
        EXPECT_TRUE(found) << (captured.empty() ? "no message" : captured[0]);
        if (!c.message) {
            EXPECT_TRUE(captured.empty()) << captured[0];
        }
        // The checks read the globals, so they have to run before the next case resets them.
        EXPECT_TRUE(c.check());
    }
}

TEST_F(OptionsTest, FatalTableEffects)
{
    struct {
        const char *arg, *message;
    } cases[] = {
        {"--getoption=bindle", "\\(904\\) illegal format specified in \"getoption\" option"},
        {"--setoption=cref,f.txt", "\\(905\\) illegal application specified in \"setoption\" option"},
        {"--chip", "\\(924\\) missing argument to \"chip\" option"},
        {"--opt=bogus", "\\(923\\) unknown suboption \"bogus\""},
    };
    // Each run ends in a child process, so what it does to the options is not seen by the next
    // case and no reset is needed.
    for (auto &c : cases)
        EXPECT_EXIT(run({c.arg}), [](int st) { return WIFEXITED(st) && WEXITSTATUS(st) != 0; }, c.message);
}

TEST_F(OptionsTest, LevelsAddUp)
{
    // Words come from three places in one run: the environment variable, a file of the same name
    // with a leading dot in the working directory, and the command line. -Q from the first sets
    // quiet. With one level in the file and another on the command line, opt ends as the start-up
    // 0x10201 plus 0x100.
    env.set("QV8_OPTIONS", "-Q");
    FILE *f = fopen(".QV8_OPTIONS", "w");
    fputs("--opt=1\n", f);
    fclose(f);
    options_setDefaults(false);
    EXPECT_EQ(run({"--opt=2"}), 0);
    EXPECT_EQ(ov.opt, 0x10301u);
    EXPECT_EQ(ov.quiet, 1u);
}

TEST_F(OptionsTest, HigherRanksApplyFirstWhateverTheirPlace)
{
    captured.clear();
    set_alert_output(options_capture);
    options_setDefaults(false);
    EXPECT_EQ(run({"--strict", "--html"}), 0);
    // The order of the messages shows the order in which the options were handled. The count is
    // asserted first because both entries are indexed.
    ASSERT_EQ(captured.size(), 2u);
    EXPECT_NE(captured[0].find("(1428)"), std::string::npos) << captured[0];
    EXPECT_NE(captured[1].find("(913)"), std::string::npos) << captured[1];
}

TEST_F(OptionsTest, DeviceDependentOptions)
{
    ASSERT_EQ(osd_mkdirs((dir / "dat").c_str()), 0);
    FILE *f = fopen((dir / "dat/zepc-18.ini").c_str(), "w");
    ASSERT_NE(f, nullptr);
    // Three devices that differ in what they bring along: a plain one, one with the keys of a
    // vector table, and one with errata. The errata list mixes both separators and holds an
    // unknown name, which must not set a bit.
    fputs((zep18_section("ZEP18T1") + zep18_section("ZEP18T2", ivt_keys, "ZEP18XV") +
           zep18_section("ZEP18T3", "ERRATA=4000;DAW,nosuch\n"))
              .c_str(),
          f);
    fclose(f);
    // An option that depends on the device must not depend on its place: --maxizep gives 0x1000
    // before or after --chip. An explicit --undefints=reset keeps its 2 although the third device
    // word follows it, while -G alone gives 4 or 1 by device. For the errata, 0x41 is 0x1 and 0x40
    // together: -daw leaves 0x1, a plain reset replaces all by 0x10, and +reset,-default adds 0x10
    // and takes 0x41 away.
    struct {
        std::vector<std::string> args;
        std::function<bool()> check;
    } cases[] = {
        {{"--chip=zep18t1"}, [] { return co.device && co.device->c_ramsize == 0x600; }},
        {{"--chip=zep18t1", "--maxizep"}, [] { return co.device && co.device->c_ramsize == 0x1000; }},
        {{"--maxizep", "--chip=zep18t1"}, [] { return co.device && co.device->c_ramsize == 0x1000; }},
        {{"--chip=zep18t2", "-G"}, [] { return ov.undefints == 4 && ov.symfile == 1; }},
        {{"-G", "--undefints=reset", "--chip=zep18t2"}, [] { return ov.undefints == 2; }},
        {{"--chip=zep18t1", "-Gprog.sym"}, [] { return ov.undefints == 1 && ov.symfileName == "prog.sym"; }},
        // the device's errata are the default work-arounds
        {{"--chip=zep18t3"}, [] { return ov.errata == 0x41; }},
        {{"--chip=zep18t3", "--errata=-daw"}, [] { return ov.errata == 0x1; }},
        {{"--chip=zep18t3", "--errata=reset"}, [] { return ov.errata == 0x10; }},
        {{"--chip=zep18t3", "--errata=+reset,-default"}, [] { return ov.errata == 0x10; }},
        {{"--chip=zep18t1"}, [] { return ov.errata == 0; }},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args.back());
        options_reset();
        state_reset();
        // The device data and the registry are dropped too, so each case reads the scratch
        // database afresh. The path is set after reg_reset(), which would otherwise discard it.
        chipinfo_reset();
        reg_reset();
        ASSERT_EQ(reg_set_path(REG_DAT, dir.path().c_str()), 1);
        options_setDefaults(false);
        EXPECT_EQ(run(c.args), 0);
        EXPECT_TRUE(c.check());
    }
    // Without a device the run ends.
    state_reset();
    options_reset();
    options_setDefaults(false);
    EXPECT_EXIT(run({"-G"}, false), [](int st) { return WIFEXITED(st) && WEXITSTATUS(st) != 0; },
                "\\(902\\) no chip name specified; use \"QV8 --CHIPINFO\" to see available chip names");
    // The enabled work-arounds are announced in the table's order.
    options_reset();
    options_setDefaults(false);
    // The path set by the last case still holds, so the scratch devices can be found. Naming 4000
    // without a sign replaces the device's own errata, which leaves one work-around to announce.
    EXPECT_EQ(run({"--chip=zep18t3", "--errata=4000"}), 0);
    // Emptied after the run, so that the count below covers just the heading and the one
    // work-around.
    captured.clear();
    set_alert_output(options_capture);
    options_printErrata();
    ASSERT_EQ(captured.size(), 2u);
    EXPECT_NE(captured[0].find("Employing ZEP18T3 errata work-arounds:"), std::string::npos) << captured[0] << captured[1];
    EXPECT_NE(captured[1].find("* Address 4000h boundary"), std::string::npos) << captured[1];
    // The scratch database goes away with this test, so nothing read from it may be left for the
    // next.
    state_reset();
    reg_reset();
    chipinfo_reset();
}

TEST_F(OptionsTest, HelpOfOneOption)
{
    options_setDefaults(false);
    testing::internal::CaptureStdout();
    // Help ends the option processing, which the engine reports as 1.
    EXPECT_EQ(run({"--help=opt"}), 1);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("opt: Optimization options\n\n"), std::string::npos) << out;
    EXPECT_NE(out.find("This option may have any of the following arguments:\n\n"), std::string::npos);
    // The star marks the default. The newline put in front ties each entry to the start of a line,
    // so the same words inside a description do not count.
    for (const char *line : {" *  2 ", "    1 ", "    3;speed ", "    s;space ", "    g;debug ", "    local ",
                             "    asmfile:argument ", "    all ", "    none ", "    default "})
        EXPECT_NE(out.find(std::string("\n") + line), std::string::npos) << line << "\n" << out;
    // The table accepts some words that its help leaves out: asm works in --opt, as an earlier
    // test shows, but must not be listed.
    for (const char *absent : {"\n    4 ", "stable;invariant", "\n    asm "})
        EXPECT_EQ(out.find(absent), std::string::npos) << absent;
}

TEST_F(OptionsTest, QuotedLongTexts)
{
    // The errformat text includes a line break, so it also fixes where the long description is
    // wrapped. The others can be found anywhere in the output.
    struct {
        const char *option, *text;
    } cases[] = {
        {"--help=scandep", "equivalent to --dep=list,+gcc,+sys,+stop"},
        {"--help=stack", "colon-separated list of up to three decimal sizes"},
        {"--help=stack", "\"auto\""},
        {"--help=stack", " compiled;nonreentrant:argument "},
        {"--help=errformat", "%f stands for the file name, %l for the\nline, %n for the message number, %c for"},
        {"--help=msgformat", "%s for the message text"},
        {"--help=summary", " *  mem "},
    };
    for (auto &c : cases) {
        options_reset();
        testing::internal::CaptureStdout();
        EXPECT_EQ(run({c.option}), 1);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find(c.text), std::string::npos) << c.option << "\n" << out;
    }
}

TEST_F(OptionsTest, StackSizesAndEarlyStops)
{
    options_setDefaults(false);
    // The word up to the first colon selects the stack model, and the rest is kept as text:
    // "100:auto", with auto not turned into a number. --pass1 sets both its own flag and compile.
    EXPECT_EQ(run({"--stack=hybrid:100:auto", "--pass1", "--summary=+psect"}), 0);
    EXPECT_EQ(ov.stack, 2u);
    EXPECT_EQ(ov.stackSizes, "100:auto");
    EXPECT_TRUE(cf.f_pass1);
    EXPECT_EQ(ov.compile, 1u);
    EXPECT_EQ(ov.summary, 0x3u);

    options_reset();
    options_setDefaults(false);
    EXPECT_EQ(run({"--runtime=-clib,+ivt:0x200", "-P"}), 0);
    // The start-up value ends in 5F and this one in 5B, so -clib cleared 0x4 and +ivt changed no
    // other bit. The address behind ivt is kept as text.
    EXPECT_EQ(ov.runtime, 0xFF08FA5Bu);
    EXPECT_EQ(ov.ivtArg, "0x200");
    EXPECT_EQ(ov.preasm, 1u);

    // "default" stands for the start-up value, config not in it.
    options_reset();
    options_setDefaults(false);
    // The second option works on the result of the first. Taking away the start-up bits clears
    // 0x1, but 0x80 was added by config and is not among them, so it stays.
    EXPECT_EQ(run({"--runtime=+config", "--runtime=-default"}), 0);
    EXPECT_EQ(ov.runtime & 0x80u, 0x80u);
    EXPECT_EQ(ov.runtime & 0x1u, 0u);
}

TEST_F(OptionsTest, HelpOfAnUnknownOptionListsAll)
{
    testing::internal::CaptureStdout();
    EXPECT_EQ(run({"--help=nosuch"}), 1);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Bad option: nosuch\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\nCompiler Options:\n\n\n"), std::string::npos);
    EXPECT_NE(out.find(" !    help<=argument>"), std::string::npos) << out;
    EXPECT_NE(out.find("      errors=number"), std::string::npos) << out;
    // Compared with the very end of the output, so nothing may be printed after these closing
    // lines.
    const std::string tail = " ! Compilation stops after processing this option\n\n"
                             "Help for a specific option can be obtained by specifying an argument to help.\n\n";
    EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
    EXPECT_EQ(out.find("exefailmsg"), std::string::npos); // no help line, not listed
}

// help as the argument of another option asks for the help of that option. The word begins with
// --chip, so run() adds no device, and the request must be met without one.
TEST_F(OptionsTest, HelpRequestAsTheFirstOption)
{
    testing::internal::CaptureStdout();
    EXPECT_EQ(run({"--chip=help"}), 1);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("chip: Select processor"), std::string::npos) << out;
}

// The failing run gives two messages, and the pattern allows any text and line breaks between
// them. The second directory is the scratch one, which exists.
TEST_F(OptionsTest, SetupOfTheInstallation)
{
    // A directory that is not there fails with the status installers look for.
    EXPECT_EXIT(run({"--setup=nosuch"}, false), testing::ExitedWithCode(8),
                "\\(1180\\) Directory \"nosuch\" does not exist\\.(.|\n)*\\(883\\) Setup failed\\.");
    // (the test programs end a clean run with 1)
    EXPECT_EXIT(run({"--setup=" + dir.path()}, false), testing::ExitedWithCode(1), "setup succeeded");
}

// The device lists over a small database: the vendor filter, the raw and
// dumped names, and the HTML pages.
TEST_F(OptionsTest, DeviceLists)
{
    ASSERT_EQ(osd_mkdirs((dir / "dat/ini").c_str()), 0);
    ASSERT_EQ(osd_mkdirs((dir / "dat/cfgdata").c_str()), 0);
    // A failed assertion leaves just this helper, and the test goes on without the file.
    auto put = [&](const std::string &name, const std::string &text) {
        FILE *f = fopen((dir / name).c_str(), "w");
        ASSERT_NE(f, nullptr);
        fputs(text.c_str(), f);
        fclose(f);
    };
    // Three devices share the common file and differ in maker, which the filtered list depends on.
    // The interrupt sources have numbers 0 and 2, leaving a gap at 1.
    put("dat/zepc-18.ini", zep18_section("ZEP18A", "MAKE=VELTRONA\nINTSRC=T0,0\nINTSRC=T2,2,Timer*<2>\n") +
                               zep18_section("ZEP18B", "MAKE=Other\n") + zep18_section("ZEP18T", "MAKE=Test\n"));
    put("dat/ini/zep18c.ini", zep18_section("ZEP18C", "MAKE=VELTRONA\nROMSIZE=4000\n"));
    // A device of another family in the same directory; none of the lists below may show it.
    put("dat/ini/zep14d.ini", zep1x_section("ZEP14D", "ZEP14", "MAKE=VELTRONA\n"));
    // one register of one setting: no example for the device page
    put("dat/cfgdata/zep18a.cfgdata", "CWORD:300000:01:01:CONFIG1L,CFGA\nCSETTING:01:WDT:Watchdog <timer>\n"
                                      "CVALUE:00:OFF:Disabled\nCVALUE:01:ON,YES:Enabled\n");
    ASSERT_EQ(reg_set_path(REG_DAT, dir.path().c_str()), 1); // the base of "dat"
    // Returns the output from the heading on, without what is printed before it. If there is no
    // heading, find() gives npos, and the minimum turns that into an empty string, which is the
    // expected result for the dump. The raw list has no heading and is returned whole.
    auto listing = [&](const std::string &option) {
        options_reset();
        testing::internal::CaptureStdout();
        EXPECT_EQ(run({option}, false), 1) << option;
        const std::string out = testing::internal::GetCapturedStdout();
        return option == "--chipinforaw" ? out : out.substr(std::min(out.find(";name"), out.size()));
    };
    // Only the vendor's ZEP18 devices, those of their own files first.
    EXPECT_EQ(listing("--chipinfo"), ";name:romsize:ramsize\nZEP18C:4000:600\nZEP18A:8000:600\n");
    // The raw list ignores the maker, so ZEP18B and ZEP18T appear here as well.
    EXPECT_EQ(listing("--chipinforaw"), "ZEP18C:\nZEP18A:\nZEP18B:\nZEP18T:\n");
    EXPECT_EQ(listing("--chipinfodump=names.txt"), "");
    // The names go to the file given as the argument, one to a line without the colon of the raw
    // list.
    EXPECT_EQ(read_file(dir / "names.txt"), "ZEP18C\nZEP18A\nZEP18B\nZEP18T\n");

    // The HTML request prints the same list as --chipinfo and writes its pages besides.
    EXPECT_EQ(listing("--chipinfohtml"), ";name:romsize:ramsize\nZEP18C:4000:600\nZEP18A:8000:600\n");
    const std::string index = read_file(dir / "chipinfo.html");
    EXPECT_NE(index.find("<TITLE>Veltrona Lumora QV8 C Compiler Supported Devices </TITLE>"), std::string::npos);
    // Both devices stand in one table row, in the order of the printed list.
    EXPECT_NE(index.find("\n<tr bgcolor=\"white\"><td><div align=\"center\"><a href=\"chips/zep18c.html\">ZEP18C</a>"
                         "</div></td><td><div align=\"center\"><a href=\"chips/zep18a.html\">ZEP18A</a></div></td>"
                         "</tr></tbody></table>"),
              std::string::npos)
        << index;
    const std::string page = read_file(dir / "chips/zep18a.html");
    EXPECT_NE(page.find("<TITLE>Veltrona Lumora QV8 C Compiler: ZEP18A Support Information</TITLE>"),
              std::string::npos);
    EXPECT_NE(page.find("#pragma config Usage"), std::string::npos);
    EXPECT_EQ(page.find("For example:<pre>"), std::string::npos) << page;
    EXPECT_NE(page.find("Register: CONFIG1L @ 0x300000 (aliases: CFGA)"), std::string::npos) << page;
    EXPECT_NE(page.find("<td><b>WDT =</b></td><td>Watchdog &lt;timer&gt;</td><td></td></tr>"), std::string::npos)
        << page;
    // Of the names ON,YES the first is the value to write and the second goes into the column of
    // aliases.
    EXPECT_NE(page.find("<td>ON</td><td>Enabled</td><td>YES</td>"), std::string::npos) << page;
    // the interrupt sources, with IRQ 1 missing
    EXPECT_NE(page.find("<td>1</td><td></td><td>None</td>"), std::string::npos) << page;
    // The source was given as "Timer*<2>": the star comes out as a space, and the angle brackets
    // are escaped for HTML.
    EXPECT_NE(page.find("case IRQ_T2:\n\t\t\t\t// do Timer &lt;2&gt; stuff"), std::string::npos) << page;
    EXPECT_TRUE(osd_exists((dir / "chips/zep18c.html").c_str()));
    // Configuration data, registry and devices all came from the scratch directory and must not
    // reach later tests.
    cfg_reset();
    reg_reset();
    chipinfo_reset();
}

// The installation's ZEP18F452 page: examples from its first register of
// two settings and its ID locations.
TEST_F(OptionsTest, DevicePageOfAnInstalledDevice)
{
    const std::string dat = installed_dat();
    // The database is read from the source tree, while the pages are still written to the scratch
    // directory.
    ASSERT_EQ(reg_set_path(REG_DAT, dat.c_str()), 1);
    testing::internal::CaptureStdout();
    EXPECT_EQ(run({"--chipinfohtml"}, false), 1);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("\nZEP18F452:8000:600\n"), std::string::npos) << out;
    const std::string page = read_file(dir / "chips/zep18f452.html");
    // The examples must show the same two settings once by value name and once by number. The
    // texts depend on the installed data files, so a change to this device's entries there can
    // call for a change here.
    for (const char *text : {"#pragma config OSC = LP, OSCS = ON\n", "#pragma config OSC = 0x0, OSCS = 0x0\n",
                             "// OSC: Oscillator selection<br>\n", "#pragma config CONFIG1L = 0x0\n",
                             "// IDLOC @ 0x200000\n#pragma config IDLOC0 = 0xFF\n", "#pragma config Settings",
                             "Interrupt Sources", "<td>IRQ_TMR0</td>"})
        EXPECT_NE(page.find(text), std::string::npos) << text << "\n" << page;
    // Later tests must not go on with the path to the source tree or with data read through it.
    cfg_reset();
    reg_reset();
    chipinfo_reset();
}

} // namespace
