// zepc18's source passes as a user meets them: which preprocessor, parser
// and listing runs a source gets, their argument lists, and what they leave.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "program_run.h"
#include "test_install.h"

namespace fs = std::filesystem;

namespace {

const std::vector<std::string> source_passes = {"macrion", "p1", "clang", "tavro"};

class Zepc18Source : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        std::string tmpl = "/tmp/qv8zepc18src-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        root = tmpl;
        stood_in = lay_out_test_installation(root + "/standins", QV8_VERSION_DIR, {"zepc18"},
                                             {"macrion", "p1", "clang", "tavro", "cgzep18", "aszep18", "bindle",
                                              "romforge", "tessel", "shelvar"},
                                             QV8_STANDIN);
        // Our own preprocessor and listing tool where they are built.
        std::vector<std::string> ours = {"zepc18"};
        for (const char *p : {"macrion", "tavro"})
            if (fs::exists(std::string(QV8_VERSION_DIR) + "/zep/bin/" + p))
                ours.push_back(p);
        real = lay_out_test_installation(root + "/real", QV8_VERSION_DIR, ours,
                                         {"p1", "clang", "cgzep18", "aszep18", "bindle", "romforge", "tessel"},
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
        put("t.h", "int h;\n");
        put("t.c", "#include \"t.h\"\nint x;\n");
        put("t.c.p1", "Version 4.0\n");
    }
    void TearDown() override { unsetenv("QV8_STANDIN_EXIT"); }

    Outcome zepc18(std::vector<std::string> args, const test_install_t *inst = nullptr)
    {
        args.insert(args.begin(), "--chip=18F452");
        return run_program((inst ? *inst : stood_in).zep_bin + "/zepc18", args, dir);
    }
    void put(const std::string &name, const std::string &text)
    {
        std::ofstream(dir + "/" + name, std::ios::binary) << text;
    }
    std::string text_of(const std::string &name) const
    {
        std::ifstream in(dir + "/" + name, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // The source passes of the log, in order.
    std::vector<standin_run_t> source_runs() const
    {
        std::vector<standin_run_t> runs;
        for (const standin_run_t &r : read_standin_log(log))
            if (std::find(source_passes.begin(), source_passes.end(), r.argv0) != source_passes.end())
                runs.push_back(r);
        return runs;
    }
    std::vector<std::string> names_of(const std::vector<standin_run_t> &runs) const
    {
        std::vector<std::string> names;
        for (const standin_run_t &r : runs)
            names.push_back(r.argv0);
        return names;
    }
    static bool holds(const std::vector<std::string> &v, const std::string &s)
    {
        return std::find(v.begin(), v.end(), s) != v.end();
    }
    // Paths of the run in a form that stays the same from run to run.
    std::string normalised(std::string s, const test_install_t &inst) const
    {
        auto swap = [&s](const std::string &from, const std::string &to) {
            for (size_t at; (at = s.find(from)) != std::string::npos;)
                s.replace(at, from.size(), to);
        };
        swap(inst.version_dir, "$INST");
        s = std::regex_replace(s, std::regex(tmp + "/[^/ ]+/"), "$TMP/");
        swap(dir, "$DIR");
        return std::regex_replace(s, std::regex("driver_tmp_[0-9]+"), "driver_tmp_N");
    }
    std::string as_golden(const std::vector<std::pair<std::string, std::vector<std::string>>> &runs,
                          const test_install_t &inst) const
    {
        std::string g;
        for (const auto &r : runs) {
            g += "# " + r.first + "\n";
            for (const std::string &a : r.second)
                g += normalised(a, inst) + "\n";
        }
        return g;
    }
    // The golden file's text; QV8_WRITE_GOLDEN=1 writes it from what was made.
    static std::string golden(const std::string &name, const std::string &made)
    {
        const std::string path = std::string(QV8_TEST_DATA) + "/zepc18/golden/" + name;
        if (getenv("QV8_WRITE_GOLDEN"))
            std::ofstream(path, std::ios::binary) << made;
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    static inline std::string root;
    static inline test_install_t stood_in, real;
    std::string dir, tmp, log;
};

// Every source pass's arguments in order: as the passes get them, and as
// -V shows them with the passes switched off.
TEST_F(Zepc18Source, ArgumentListsMatchTheGoldenFiles)
{
    struct {
        const char *golden;
        std::vector<std::string> args;
    } builds[] = {
        {"c99_asmlist_source.args", {"--std=c99", "--asmlist", "t.c"}},
        {"c90_source.args", {"t.c"}},
    };
    for (auto &b : builds) {
        SCOPED_TRACE(b.golden);
        fs::remove(log);
        Outcome r = zepc18(b.args);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        std::vector<std::pair<std::string, std::vector<std::string>>> built;
        for (const standin_run_t &s : source_runs())
            built.push_back({s.argv0, s.args});
        const std::string made = as_golden(built, stood_in);
        EXPECT_EQ(made, golden(b.golden, made));

        // The same lists from the echo, nothing run but clang, which cannot
        // be switched off.
        fs::remove(log);
        std::vector<std::string> off = {"-V", "--setoption=macrion,off", "--setoption=p1,off",
                                        "--setoption=tavro,off"};
        off.insert(off.end(), b.args.begin(), b.args.end());
        r = zepc18(off);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        for (const standin_run_t &s : read_standin_log(log))
            EXPECT_TRUE(s.argv0 != "macrion" && s.argv0 != "p1" && s.argv0 != "tavro") << s.argv0;
        std::vector<std::pair<std::string, std::vector<std::string>>> echoed;
        std::istringstream lines(r.out);
        const std::regex echo("^" + stood_in.zep_bin + "/(\\S+) @\\S+ \\[ (.*) \\]$");
        for (std::string line; std::getline(lines, line);) {
            std::smatch m;
            if (!std::regex_match(line, m, echo) || !holds(source_passes, m[1]))
                continue;
            std::vector<std::string> args;
            std::istringstream words(m[2].str());
            for (std::string w; words >> w;)
                args.push_back(w);
            echoed.push_back({m[1], args});
        }
        EXPECT_EQ(as_golden(echoed, stood_in), made);
    }
}

// Which runs a source gets, and what each writes.
TEST_F(Zepc18Source, RunsPerSourceKindAndOption)
{
    put("t.as", "\tnop\n");
    struct {
        std::vector<std::string> args;
        std::vector<std::string> runs;  // the source passes in order
        std::vector<std::string> files; // the file each run writes (its -o or last file argument)
    } cases[] = {
        // C99: one compile, dependencies included.
        {{"--std=c99", "t.c"}, {"clang"}, {"t.p1"}},
        {{"--std=c99", "--asmlist", "t.c"}, {"clang", "clang", "tavro"}, {"t.pre", "t.p1", "t.p1"}},
        // C90: the text, then one run per dependency style.
        {{"t.c"}, {"macrion", "macrion", "p1"}, {"t.pre", "t.d", "t.p1"}},
        {{"--dep=list,gcc", "t.c"}, {"macrion", "macrion", "macrion", "p1"}, {"t.pre", "t.dep", "t.d", "t.p1"}},
        {{"--dep=-gcc", "t.c"}, {"macrion", "p1"}, {"t.pre", "t.p1"}},
        {{"--dep=stop,list", "t.c"}, {"macrion", "macrion"}, {"t.pre", "t.dep"}},
        {{"--tavro", "t.c"}, {"tavro", "macrion", "macrion", "p1"}, {"t.lst", "t.pre", "t.d", "t.p1"}},
        {{"--scandep", "t.c"}, {"macrion", "macrion"}, {"t.dep", "t.d"}},
        {{"--scandep", "--std=c99", "t.c"}, {"clang", "clang"}, {"t.pre", "t.pre"}},
        // Assembly: preprocessed only when asked to.
        {{"-C", "t.as"}, {}, {}},
        {{"-C", "-P", "t.as"}, {"macrion", "macrion"}, {"t.pre", "t.d"}},
        {{"--pre", "-Ot", "t.as"}, {"macrion", "macrion"}, {"t.pre", "t.d"}},
    };
    for (auto &c : cases) {
        std::string name;
        for (const std::string &a : c.args)
            name += a + " ";
        SCOPED_TRACE(name);
        fs::remove(log);
        const Outcome r = zepc18(c.args);
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        const std::vector<standin_run_t> runs = source_runs();
        EXPECT_EQ(names_of(runs), c.runs);
        for (size_t i = 0; i < runs.size() && i < c.files.size(); i++) {
            const std::vector<std::string> &a = runs[i].args;
            const std::string want = dir + "/" + c.files[i];
            const bool named = holds(a, want) || holds(a, "-o" + want);
            EXPECT_TRUE(named) << runs[i].argv0 << " " << i << " should write " << want;
        }
    }
}

// An assembly source's text reaches the assembler from the preprocessor
// only with -P; its runs know it is not C.
TEST_F(Zepc18Source, AssemblySourcesGoThroughThePreprocessorOnlyWithP)
{
    put("t.as", "\tnop\n");
    Outcome r = zepc18({"-C", "t.as"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    std::string assembled;
    for (const standin_run_t &s : read_standin_log(log))
        if (s.argv0 == "aszep18" && !s.args.empty() && s.args.back().find("startup") == std::string::npos)
            assembled = s.args.back();
    EXPECT_EQ(assembled, "t.as");

    for (const char *std : {"--std=c90", "--std=c99"}) {
        SCOPED_TRACE(std);
        fs::remove(log);
        r = zepc18({std, "-C", "-P", "--dep=-gcc", "t.as"});
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        const std::vector<standin_run_t> runs = source_runs();
        ASSERT_EQ(runs.size(), 1u);
        const std::vector<std::string> &a = runs[0].args;
        EXPECT_FALSE(holds(a, "--include=language_support.h"));
        EXPECT_FALSE(holds(a, "-w"));
        if (runs[0].argv0 == "macrion")
            EXPECT_TRUE(holds(a, "-N255"));
        else
            EXPECT_TRUE(holds(a, "--language=assembler-with-cpp"));
        for (const standin_run_t &s : read_standin_log(log))
            if (s.argv0 == "aszep18" && !s.args.empty() && s.args.back().find("startup") == std::string::npos)
                assembled = s.args.back();
        EXPECT_EQ(assembled, dir + "/t.pre");
    }
}

// What the options put into the preprocessor's and the parsers' lists.
TEST_F(Zepc18Source, OptionsShapeThePassArguments)
{
    struct {
        std::vector<std::string> args;
        const char *pass;
        std::vector<std::string> present, absent;
    } cases[] = {
        {{"--ccmode=iar", "t.c"}, "macrion", {"-D__IAR__", "--include=iar.h"}, {"-DOR_VANE_C"}},
        {{"--ccmode=iar", "t.c"}, "p1", {"--cmode=iar", "-Q0,1440,__big_endian", "-QS,0,__no_init"}, {"-Q0,0,restrict"}},
        {{"--ccmode=scd", "--std=c99", "-R-pedantic", "t.c"}, "clang", {"-D__SCD__", "-pedantic"}, {}},
        {{"--addrqual=reject", "t.c"}, "p1", {"-QFu_,0,far"}, {"-QN_,0,near", "-QW_s,0,bank0", "-QB_,0,bdata"}},
        {{"--addrqual=require", "t.c"}, "macrion", {"-D__ADDRQUAL=__ADDRQUAL_REQUIRE"}, {}},
        {{"--opt=speed", "t.c"}, "macrion", {"-D__OPTIMIZE_SPEED__", "-D__OPTIM_LEVEL=3"}, {"-D__OPTIMIZE_SPACE__"}},
        {{"--opt=1", "t.c"}, "macrion", {"-D__OPTIM_LEVEL=1", "-D__OPTIM_FLAGS=0x101"}, {}},
        {{"--runtime=-clib", "t.c"}, "macrion", {"-D_CLIB_VERSION=0"}, {"-D_CLIB_VERSION=1990"}},
        {{"--std=c99", "--runtime=-cmacros", "t.c"}, "clang", {"-std=c99"}, {"-D_NOVIS_CODE_", "-U__GNUC__"}},
        {{"--stack=hybrid", "--codecov=ram", "t.c"}, "macrion", {"-D__STACK=__STACK_HYBRID", "-D__CODECOV=__CC_RAM"}, {}},
        // The user's extras: -H once, -dM only under --pre.
        {{"--info=headers", "-Z-H", "-Z-dM", "-Z-C", "t.c"}, "macrion", {"-H", "-C"}, {"-dM"}},
        {{"--pre", "--info=defines", "t.c"}, "macrion", {"-dM"}, {}},
        {{"--pre", "--std=c99", "-Z-dM", "t.c"}, "clang", {"-dM", "-E"}, {"-w", "-MMD"}},
        {{"-Rextra", "--parser=rich", "--shroud", "--proto", "t.c"}, "p1", {"extra", "--richp1", "--shroud"}, {"-S"}},
        {{"--asmlist", "--sivt=on", "--opt=+local", "t.c"}, "p1", {"-S", "-son", "--minzor"}, {"-soff"}},
        {{"--std=c99", "--opt=+local", "--shroud", "t.c"}, "clang", {"--minzor", "--shroud"}, {}},
        {{"--std=c99", "--depfile=x.d", "t.c"}, "clang", {"-MFx.d", "-MMD"}, {"-MF" + dir + "/t.d"}},
        {{"--std=c99", "--dep=+sys", "t.c"}, "clang", {"-MD"}, {"-MMD"}},
    };
    for (auto &c : cases) {
        std::string name;
        for (const std::string &a : c.args)
            name += a + " ";
        SCOPED_TRACE(name + c.pass);
        fs::remove(log);
        const Outcome r = zepc18(c.args);
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        std::vector<std::string> a;
        for (const standin_run_t &s : source_runs())
            if (s.argv0 == c.pass && a.empty())
                a = s.args;
        ASSERT_FALSE(a.empty());
        for (const std::string &p : c.present)
            EXPECT_EQ(std::count(a.begin(), a.end(), p), 1) << p;
        for (const std::string &p : c.absent)
            EXPECT_FALSE(holds(a, p)) << p;
    }
    // C90 cannot name the dependency file: said once, however many runs.
    const Outcome r = zepc18({"--depfile=x.d", "--dep=list,gcc", "t.c"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    const std::string all = r.out + r.err, note = "specifying an output file for dependencies is not supported";
    EXPECT_NE(all.find(note), std::string::npos) << all;
    EXPECT_EQ(all.find(note), all.rfind(note)) << all;
}

// --pre stops after the preprocessor; without -O the text goes to
// standard output. --pass1 stops after the parsers.
TEST_F(Zepc18Source, PreAndPass1StopEarly)
{
    put("t.c", "int x;\n");
    Outcome r = zepc18({"--std=c99", "--pre", "t.c"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("int x;\n"), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(dir + "/t.pre"));
    EXPECT_EQ(names_of(read_standin_log(log)), std::vector<std::string>{"clang"});

    fs::remove(log);
    r = zepc18({"--std=c99", "--pre", "-Oout", "t.c"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(text_of("out.pre"), "int x;\n");

    for (const char *std : {"--std=c90", "--std=c99"}) {
        SCOPED_TRACE(std);
        fs::remove(log);
        fs::remove(dir + "/t.p1");
        put("t.pre", "# 1 \"t.c\"\nint x;\n"); // the p1 stand-in finds its golden file by it
        r = zepc18({std, "--pass1", "t.c"});
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        const std::vector<std::string> names = names_of(read_standin_log(log));
        EXPECT_EQ(names, names_of(source_runs())); // nothing after the parsers
        EXPECT_TRUE(fs::exists(dir + "/t.p1"));
    }
}

// A failing source pass leaves nothing of what it was writing, and a file
// that was there before the run as it was: the user's, not the run's.
TEST_F(Zepc18Source, AFailingPassLeavesNoOutput)
{
    struct {
        const char *exit;
        std::vector<std::string> args;
        std::vector<std::string> gone;
        bool made_before_failing = false;
    } cases[] = {
        {"p1=2", {"--pass1", "t.c"}, {"t.p1"}},
        {"p1=2", {"t.c"}, {"t.p1"}},
        {"clang=1", {"--std=c99", "t.c"}, {"t.p1", "t.d"}},
        {"tavro=1", {"--tavro", "t.c"}, {"t.lst"}},
        // The p1 file the parser wrote is the run's own when the merge fails.
        {"tavro=1", {"--std=c99", "--asmlist", "t.c"}, {"t.p1"}, true},
    };
    for (auto &c : cases)
        for (bool earlier : {false, true}) {
            SCOPED_TRACE(std::string(c.exit) + (earlier ? " over earlier files" : ""));
            for (const std::string &f : c.gone) {
                fs::remove(dir + "/" + f);
                if (earlier)
                    put(f, "earlier");
            }
            setenv("QV8_STANDIN_EXIT", c.exit, 1);
            const Outcome r = zepc18(c.args);
            EXPECT_EQ(r.status, 1) << r.out << r.err;
            for (const std::string &f : c.gone) {
                if (earlier && !c.made_before_failing)
                    EXPECT_EQ(text_of(f), "earlier") << f;
                else
                    EXPECT_FALSE(fs::exists(dir + "/" + f)) << f;
            }
        }
}

// The prototype file of a failed parser run is put in order.
TEST_F(Zepc18Source, PrototypesAfterAFailedParse)
{
    put("t.pro", "static int s(int a);\nextern int f(char *p);\n");
    setenv("QV8_STANDIN_EXIT", "p1=1", 1);
    const Outcome r = zepc18({"--proto", "t.c"});
    EXPECT_EQ(r.status, 1);
    const std::string pro = text_of("t.pro");
    EXPECT_EQ(pro.rfind("/* Prototypes from t.c */\n", 0), 0u) << pro;
    EXPECT_NE(pro.find("extern int f(char *p);\n#else /* PROTOTYPES */\nextern int f();\n"), std::string::npos)
        << pro;
}

// A .usb description becomes C that our preprocessor reads against the
// installed header; the intermediate files keep the description's name.
TEST_F(Zepc18Source, AUsbDescriptionBecomesCSource)
{
    if (!fs::exists(real.zep_bin + "/macrion"))
        GTEST_SKIP() << "macrion is not installed";
    put("d.usb", "DEVICE pad\nVID 0x1234\nCONFIG c\nINTERFACE i\nENDPOINT 1\nDIR in\nENDENDPOINT\n"
                 "ENDINTERFACE\nENDCONFIG\nENDDEVICE\n");
    Outcome r = zepc18({"--pre", "d.usb"}, &real);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    // Only the advisories of the default C mode, nothing about the file.
    std::istringstream err(r.err);
    for (std::string line; std::getline(err, line);)
        EXPECT_EQ(line.rfind("legacy ", 0), 0u) << line;
    EXPECT_NE(r.out.find("USB_descriptor_table"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("pad_table"), std::string::npos) << r.out;

    put("bad.usb", "BOGUS 1\n");
    r = zepc18({"--pre", "bad.usb"}, &real);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE((r.out + r.err).find("unknown keyword BOGUS"), std::string::npos) << r.out << r.err;
}

// With our own preprocessor: make, reading the dependency file, sees the
// source and its header as prerequisites of the p1 file, named as the
// user names it.
TEST_F(Zepc18Source, DependencyFileServesMake)
{
    if (!fs::exists(real.zep_bin + "/macrion"))
        GTEST_SKIP() << "macrion is not installed";
    if (system("make --version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "make is not available";
    Outcome r = zepc18({"--dep=list,gcc", "--pass1", "t.c"}, &real);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(text_of("t.dep").find(" t.h\n"), std::string::npos) << text_of("t.dep");
    put("probe.mk", "%.p1:\n\t@echo $^\n");
    r = run_program("/bin/sh", {"-c", "make -sB -f t.d -f probe.mk t.p1"}, dir);
    EXPECT_EQ(r.status, 0) << r.out << r.err << text_of("t.d");
    EXPECT_EQ(r.out, "t.c t.h\n") << text_of("t.d");

    // --pre without -O: our preprocessor's text on standard output.
    r = zepc18({"--pre", "t.c"}, &real);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("int h;\n"), std::string::npos) << r.out;
}

// With our own listing tool: the numbered listing, and the source lines
// merged into the p1 file of a C99 build.
TEST_F(Zepc18Source, ListingsThroughTavro)
{
    if (!fs::exists(real.zep_bin + "/tavro"))
        GTEST_SKIP() << "tavro is not installed";
    Outcome r = zepc18({"--tavro", "--pass1", "t.c"}, &real);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(text_of("t.lst"), "     1: #include \"t.h\"\n     2: int x;\n");

    // The clang stand-in's preprocessed text is the source itself: its
    // marker files line 1 under t.c, where the p1 record points.
    put("t.c", "# 1 \"t.c\"\nint x;\n");
    put("t.c.p1", "\"1 t.c\n[e ]\n");
    r = zepc18({"--std=c99", "--asmlist", "--pass1", "t.c"}, &real);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(text_of("t.p1"), "\"1 t.c\n[; ;t.c: 1: int x;\n[e ]\n");
}

} // namespace
