// The driver spine in process: argument lists, names, linker options, pass
// invocation against the stand-in pass, inputs and the prototype formatter.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "alert.h"
#include "app.h"
#include "arglist.h"
#include "cmdline.h"
#include "lists.h"
#include "main.h"
#include "mapinfo.h"
#include "metadata.h"
#include "options.h"
#include "osdep.h"
#include "qvinstdir.h"
#include "registry.h"
#include "shahash.h"
#include "run_scope.h"
#include "state.h"
#include "stringcache.h"
#include "test_install.h"
#include "util.h"
#include "vector.h"
#include "driver_test_support.h"

namespace {

std::vector<std::string> texts(const arglist_t *al)
{
    std::vector<std::string> v;
    for (uint32_t i = 0; i < arglist_size(al); i++)
        v.push_back(arglist_textAt(al, i));
    return v;
}

// Filled through a plain function pointer, so it lives outside the fixture and keeps its lines
// from one test to the next; a test clears it before it starts capturing.
std::vector<std::string> captured_lines;
int capture_line(const char *line)
{
    captured_lines.push_back(line);
    return 0;
}


// Builds on RunScope, which supplies the scratch directory and the environment settings. The
// installation is shared by the suite because the tests just read it; the log, the outputs and the
// registries are renewed for each test.
class DriverTest : public RunScope {
protected:
    static void SetUpTestSuite()
    {
        // Not a static ScratchDir: a death test's child would remove it as it exits.
        std::string tmpl = "/tmp/qv8drv-XXXXXX";
        // mkdtemp writes the chosen name over the X characters in place, which is why tmpl is a
        // writable string and install_root is copied from it afterwards.
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        install_root = tmpl;
        // The names are the passes this installation contains. MissingPassIsFatal needs cgzep18 to
        // be absent, so adding it here would break that test.
        install = lay_out_test_installation(install_root, QV8_VERSION_DIR, {}, {"macrion", "tavro", "p1", "bindle", "cref"},
                                            QV8_STANDIN);
    }
    static void TearDownTestSuite() { osd_remove_tree(install_root.c_str()); }
    void SetUp() override
    {
        // The base goes first, since the scratch directory and the environment it prepares are
        // used below; TearDown ends with the base for the same reason.
        RunScope::SetUp();
        main_reset();
        qvinstdir_reset();
        reg_reset();
        ASSERT_EQ(qvinstdir_set(install.version_dir.c_str()), 0);
        log = dir / "standin.log";
        env.set("QV8_STANDIN_LOG", log.c_str());
        env.set("QV8_STANDIN_EXIT", nullptr);
        env.set("QV8_STANDIN_WAIT", nullptr);
        // Output and intermediate files both go to the scratch directory, so the expected paths in
        // the tests are built with dir.
        co.outdir = dir.path();
        co.intdir = dir.path();
    }
    void TearDown() override
    {
        main_reset();
        qvinstdir_reset();
        reg_reset();
        RunScope::TearDown();
    }
    std::vector<standin_run_t> runs() const { return read_standin_log(log); }

    static inline std::string install_root;
    static inline test_install_t install;
    std::string log;
};

// --- argument lists -----------------------------------------------------

TEST_F(DriverTest, ArgumentListsKeepOrderAndFormMacros)
{
    arglist_t *al = arglist_new(APP_MACRION);
    arglist_add(al, "first");
    // Null texts are skipped without an error, by the copying and the referencing call alike, so
    // callers need not test for them.
    arglist_add(al, nullptr);
    arglist_addRef(al, nullptr);
    arglist_addMacro(al, "X", nullptr);
    arglist_addMacro(al, "X", "1");
    arglist_prepend(al, "A");
    // Prepending puts the new text in front of the earlier one, so adding A and then B gives B, A.
    arglist_prepend(al, "B");
    EXPECT_EQ(texts(al), (std::vector<std::string>{"B", "A", "first", "-DX", "-DX=1"}));
    EXPECT_FALSE(al->debug);
    // Macros added to a list are also collected apart from it, without the -D: here X and X=1, in
    // the order they were added.
    vec_t *macros = arglist_macros();
    ASSERT_EQ(vec_size(macros), 2u);
    EXPECT_STREQ(static_cast<const char *>(vec_elementAt(macros, 1)), "X=1");
    arglist_free(al);
    arglist_free(nullptr);
}

// --- names --------------------------------------------------------------

TEST_F(DriverTest, ExtensionsAreReplacedInTheBaseNameOnly)
{
    // A dot counts as the start of an extension only after the last separator, and both slash and
    // backslash separate. dir.x/file therefore gains .obj, while file.tar.c loses only its last
    // part and becomes file.tar.p1.
    struct {
        const char *name, *ext, *replaced, *base;
    } cases[] = {
        {"a", "obj", "a.obj", "a.obj"},
        {"a.c", "obj", "a.obj", "a.obj"},
        {"dir.x/file", "obj", "dir.x/file.obj", "file.obj"},
        {"dir.x/file.tar.c", "p1", "dir.x/file.tar.p1", "file.tar.p1"},
        {"dir\\sub.d\\f", "as", "dir\\sub.d\\f.as", "f.as"},
    };
    for (auto &c : cases) {
        EXPECT_STREQ(util_replaceExt(c.name, c.ext), c.replaced) << c.name;
        EXPECT_STREQ(util_baseWithExt(c.name, c.ext), c.base) << c.name;
    }
    for (const char *n : {"x.as", "x.ASM", "x.s", "x.Sx"})
        EXPECT_TRUE(util_isAsmName(n)) << n;
    // The last extension decides, in either case of letters: as has no dot, and in dir.s/x the dot
    // belongs to the directory.
    for (const char *n : {"x.c", "x.asx", "as", "dir.s/x"})
        EXPECT_FALSE(util_isAsmName(n)) << n;
    // The source directory src is dropped; the name goes under co.intdir.
    EXPECT_EQ(std::string(util_intermediateName("src/t.c", "p1")), dir / "t.p1");
}

TEST_F(DriverTest, OutputNameSetsDirectoryAndExtension)
{
    // The directory must exist before it is named, as main_setOutputDir ends the run with error
    // 1180 otherwise. Relative names resolve against the scratch directory here.
    ASSERT_EQ(mkdir((dir / "out").c_str(), 0755), 0);
    main_setOutputName("out/prog");
    EXPECT_EQ(co.outname, "prog.hex");
    EXPECT_EQ(co.outdir, dir / "out");
    // Compiling without linking changes the default extension from hex to obj.
    cf.f_compile = true;
    main_setOutputName("out/prog");
    EXPECT_EQ(co.outname, "prog.obj");
    // A trailing dot counts as an extension, so none is added; util_outputName still replaces it
    // and gives prog.map.
    main_setOutputName("out/prog.");
    EXPECT_EQ(co.outname, "prog.");
    EXPECT_EQ(std::string(util_outputName("map")), dir / "out/prog.map");
    // other has to exist so that the conflict with out is what fails. For nowhere the missing
    // directory is reported even though an output directory is already set, so existence is
    // checked before the conflict.
    ASSERT_EQ(mkdir((dir / "other").c_str(), 0755), 0);
    EXPECT_EXIT(main_setOutputDir("other"), failed_exit, "\\(1255\\) conflicting paths for output directory");
    EXPECT_EXIT(main_setOutputDir("nowhere"), failed_exit, "\\(1180\\) directory \"nowhere\" does not exist");
}

TEST_F(DriverTest, InputsAreSortedByKind)
{
    main_classifyInput("t.c"); // missing: the preprocessor reports it
    EXPECT_EQ(co.csrc, std::vector<std::string>{"t.c"});
    EXPECT_EQ(co.p1files, std::vector<std::string>{dir / "t.p1"});
    // Unlike a C source, this input is created first: the file kinds below are expected to be
    // present, and the missing t.obj ends the run with error 141.
    write_file(dir / "u.as", "\tend\n");
    main_classifyInput("u.as");
    EXPECT_EQ(co.asmsrc, std::vector<std::string>{"u.as"});
    EXPECT_EQ(co.objects, std::vector<std::string>{dir / "u.obj"});
    write_file(dir / "img.hex", ":00000001FF\n");
    main_classifyInput("img.hex");
    EXPECT_EQ(co.hexinputs, std::vector<std::string>{"img.hex"});
    EXPECT_EXIT(main_classifyInput("t.obj"), failed_exit,
                "\\(141\\) can't open intput file \"t.obj\": No such file or directory");
    write_file(dir / "t.zzz", "x");
    EXPECT_EXIT(main_classifyInput("t.zzz"), failed_exit, "\\(894\\) unknown source file type \"t.zzz\"");
    write_file(dir / "sum.xml", "<x/>");
    // The leading ./ is removed, and the XML file is kept as the summary location instead of
    // joining an input list.
    main_classifyInput("./sum.xml");
    EXPECT_EQ(ov.summarydir, "sum.xml");
}

TEST_F(DriverTest, LinkerScriptsArePreprocessedAndReadOnce)
{
    ov.lkrmacs = {"-DFOO=0"};
    write_file(dir / "a.lkr", "CODEPAGE NAME=page START=0x0 END=0x7FFF\n");
    // The stand-in writes nothing: what it would write is there already.
    write_file(dir / "a.lkr.pre", "CODEPAGE NAME=page START=0x0 END=0x7FFF\n");
    // Classifying the script runs the preprocessor at once and then reads its .pre output into
    // co.lkrModels, so the prepared file has to be in place before this call.
    main_classifyInput("a.lkr");
    ASSERT_EQ(co.lkrModels.size(), 1u);
    std::vector<standin_run_t> r = runs();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].argv0, "macrion");
    EXPECT_EQ(r[0].args, (std::vector<std::string>{"-N255", "--cmode=lmlink", "-DFOO=0", "a.lkr", dir / "a.lkr.pre"}));
    captured_lines.clear();
    set_alert_output(capture_line);
    write_file(dir / "b.lkr", "\n");
    main_classifyInput("b.lkr");
    // A second script gives a message and not a failure, and the first one stays in co.scripts.
    EXPECT_EQ(co.scripts, std::vector<std::string>{"a.lkr"});
    ASSERT_FALSE(captured_lines.empty());
    EXPECT_NE(captured_lines[0].find("only one linker script may be used, ignoring extra script (b.lkr)"),
              std::string::npos);
    // A script the preprocessor fails on is reported.
    co.scripts.clear();
    captured_lines.clear();
    // With co.scripts emptied, b.lkr counts as the first script again and reaches the
    // preprocessor, which now fails.
    env.set("QV8_STANDIN_EXIT", "macrion=1");
    main_classifyInput("b.lkr");
    // The whole capture is searched because the failing pass can add a message of its own before
    // this one.
    bool found = false;
    for (const std::string &l : captured_lines)
        found = found || l.find("unable to preprocess linker script (b.lkr)") != std::string::npos;
    EXPECT_TRUE(found);
    set_alert_output(nullptr);
}

// --- linker options -----------------------------------------------------

TEST_F(DriverTest, DriverLinkerOptionsGiveWayToTheUsers)
{
    // The user's placements win over the driver's. Placing psect2 leaves psect1=CODE from the
    // driver's option, while placing the first entry, PSECT1, leaves nothing to add. Names are
    // compared without regard to case, and in full: -Ppsect does not match psect1. An -A option is
    // dropped when its class name matches, whatever the range, and user text without a dash has no
    // effect.
    struct {
        std::vector<std::string> user;
        const char *opt;
        std::vector<std::string> added;
    } cases[] = {
        {{}, "-Ppsect1=CODE,psect2=DATA", {"-Ppsect1=CODE,psect2=DATA"}},
        {{"-Ppsect2=BIGRAM"}, "-Ppsect1=CODE,psect2=DATA", {"-Ppsect1=CODE"}},
        {{"-PPSECT1=BIGRAM"}, "-Ppsect1=CODE,psect2=DATA", {}},
        {{"-Ppsect"}, "-Ppsect1=CODE", {"-Ppsect1=CODE"}},
        {{"-Ppsect2=X"}, "-Nopt", {"-Nopt"}},
        {{"-Aother=0-1"}, "-ACODE=0h-0FFh", {"-ACODE=0h-0FFh"}},
        {{"-Acode=0-1"}, "-ACODE=0h-0FFh", {}},
        {{"nodash"}, "-ACODE=0h-0FFh", {"-ACODE=0h-0FFh"}},
    };
    for (auto &c : cases) {
        co.linkerOptions = c.user;
        arglist_t *al = arglist_new(APP_BINDLE);
        util_addLinkerOption(al, c.opt);
        EXPECT_EQ(texts(al), c.added) << c.opt;
        // The nodes are walked directly because the flag is not part of the text. ARG_CONFIGURABLE
        // marks the elements that --getoption writes out and --setoption replaces.
        for (llist_node_t *n = llist_head(al->elements); n; n = llist_next(n))
            EXPECT_EQ(static_cast<arglist_elem_t *>(llist_data(n))->flags, ARG_CONFIGURABLE);
        arglist_free(al);
    }
}

TEST_F(DriverTest, UserClassOptionDropsOnlyThatClassRange)
{
    lists_space_t *spaces = nullptr;
    lists_space_t templ = {};
    templ.name = strcache_dup("code");
    lists_space_t *space = lists_addSpace(&spaces, &templ);
    lists_class_t *code = lists_addClass(space, strcache_dup("CODE"), 0, 0, 0, 0);
    lists_class_t *data = lists_addClass(space, strcache_dup("DATA"), 0, 0, 0, 0);
    lists_addClassRange(code, LISTS_RANGES, 0, 0xff, 0);
    lists_addClassRange(data, LISTS_RANGES, 0x100, 0x1ff, 0);
    // The user's range for CODE differs from the 0 to 0xff of the class, yet the driver's option
    // for CODE still goes; the name alone decides, and DATA keeps its own.
    co.linkerOptions = {"-ACODE=0-10h"};
    arglist_t *al = arglist_new(APP_BINDLE);
    util_addClassOptions(space, al);
    const std::vector<std::string> got = texts(al);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].rfind("-ADATA=", 0), 0u) << got[0];
    arglist_free(al);
    // The classes and ranges are cleared before the space that holds them is taken off the list.
    lists_clearSpace(space);
    lists_removeSpace(&spaces, space);
}

// --- pass invocation ----------------------------------------------------

TEST_F(DriverTest, SharedArgumentsLeadEveryPassButTheListingTool)
{
    const std::string msgs = dir / "20990101000000_en.msgs";
    write_file(msgs, "908\tE\texit status = %d\n");
    // Once a message file has been read, passes are told its path through --edf. The next test
    // covers the case where no file was read.
    ASSERT_NE(read_msg_file(msgs.c_str()), nullptr);
    cf.f_warn = 3;
    co.warnArg = "-W3";
    co.msgdisable = "1393:off";
    cf.f_errors = 5;
    for (uint32_t app : {APP_MACRION, APP_TAVRO}) {
        arglist_t *al = arglist_new(app);
        arglist_add(al, "t.c");
        arglist_add(al, "t.pre");
        EXPECT_EQ(app_spawn(al), 1);
    }
    const auto r = runs();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].argv0, "macrion");
    ASSERT_EQ(r[0].raw.size(), 1u);
    EXPECT_EQ(r[0].raw[0].rfind("@", 0), 0u);
    // The shared arguments stand before the pass's own, in a fixed order: warning level, message
    // file, disabled messages, error limit.
    EXPECT_EQ(r[0].args, (std::vector<std::string>{"-W3", "--edf=" + msgs, "--msgdisable=1393:off", "--emax=5",
                                                    "t.c", "t.pre"}));
    EXPECT_EQ(r[1].argv0, "tavro");
    // tavro gets the same two names as macrion and none of the shared arguments.
    EXPECT_EQ(r[1].args, (std::vector<std::string>{"t.c", "t.pre"}));
}

TEST_F(DriverTest, BuiltInCatalogueGivesNoMessageFileArgument)
{
    arglist_t *al = arglist_new(APP_P1);
    arglist_add(al, "x");
    EXPECT_EQ(app_spawn(al), 1);
    ASSERT_EQ(runs().size(), 1u);
    EXPECT_EQ(runs()[0].args, std::vector<std::string>{"x"});
}

TEST_F(DriverTest, ArgumentsReachThePassByteForByte)
{
    // Texts that a quoting scheme can damage: quotes inside and around a word, backslashes at the
    // end or before a quote, leading blanks, tabs and both kinds of line end. A change to the
    // command file writer or reader has to bring them back unchanged.
    const std::vector<std::string> tricky = {"a\"b",        "\"a b\"",   "x\\",      "\\\\srv\\share", "tab\there",
                                             "new\nline",   "cr\rhere",  "'single'", "plain",
                                             "trail\\\\",   "\\\"",      " lead",    "back\\ slash"};
    // The command file is read again after the run, so both the driver's own deletion and that of
    // the osd layer are turned off.
    cf.f_nodel = true;
    osd_keep_temps(1);
    cf.f_verbose = 1;
    arglist_t *al = arglist_new(APP_MACRION);
    for (const std::string &a : tricky)
        arglist_add(al, a.c_str());
    testing::internal::CaptureStdout();
    EXPECT_EQ(app_spawn(al), 1);
    const std::string echo = testing::internal::GetCapturedStdout();
    const auto r = runs();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].args, tricky);
    ASSERT_EQ(r[0].raw.size(), 1u);
    // Drops the leading @ to get the file name.
    const std::string cmdfile = r[0].raw[0].substr(1);
    EXPECT_NE(echo.find(" @" + cmdfile + " [ a\"b "), std::string::npos) << echo;
    // The kept command file reads back to the same vector.
    ASSERT_TRUE(osd_exists(cmdfile.c_str()));
    EXPECT_EQ(std::string(osd_basename(cmdfile.c_str())).rfind("macrion_", 0), 0u) << cmdfile;
    // The reader is checked with the same file the pass received, so writer and reader are tested
    // against each other. The first argument, x, is the program name and is absent from the
    // result.
    cmdline_reset();
    const char *argv[] = {"x", r[0].raw[0].c_str()};
    vec_t *back = cmdline_args(2, argv);
    std::vector<std::string> got;
    for (uint32_t i = 0; i < vec_size(back); i++)
        got.push_back(static_cast<const char *>(vec_elementAt(back, i)));
    vec_free(back);
    EXPECT_EQ(got, tricky);
}

TEST_F(DriverTest, FailingPassIsCountedAndReported)
{
    env.set("QV8_STANDIN_EXIT", "p1=3");
    cf.f_exefailmsg = true;
    arglist_t *al = arglist_new(APP_P1);
    arglist_add(al, "in.pre");
    // The two reports go to different streams: the P1-FAILED line that f_exefailmsg asks for goes
    // to stdout and the numbered error to stderr.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(app_spawn(al), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    // A failing pass shows up in three ways: app_spawn returns 0, this count goes up and the alert
    // state holds an error.
    EXPECT_EQ(main_failedPasses(), 1u);
    EXPECT_NE(err.find("(908) exit status = 3"), std::string::npos) << err;
    // The command file's name is made up at run time, so it is taken from the log; at throws if
    // the pass did not run, where plain indexing would be undefined.
    const std::string cmd = runs().at(0).raw.at(0);
    EXPECT_NE(out.find("P1-FAILED[ p1 " + cmd + "]"), std::string::npos) << out;
    EXPECT_TRUE(alert_has_errors());
}

TEST_F(DriverTest, CrossReferenceRunsOverTheParsersPrivateData)
{
    cf.f_cref = true;
    co.crefOutput = "listing.txt";
    main_setOutputName("prog");
    EXPECT_TRUE(main_crossReference());
    const std::vector<standin_run_t> r = runs();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].argv0, "cref");
    // The listing name comes from co.crefOutput, the .crf name from the output name prog, and the
    // last argument is the data file in co.crefFile.
    EXPECT_EQ(r[0].args,
              (std::vector<std::string>{"-olisting.txt", "-h" + dir.path() + "/prog.crf", co.crefFile}));
    EXPECT_EQ(co.crefFile.find("cref.tmp"), std::string::npos);
    const auto &temps = util_tempFiles();
    // The data file is registered as temporary, so util_removeTempFiles takes it away with the
    // others. The comparison is by text, since co.crefFile is a string.
    EXPECT_NE(std::find_if(temps.begin(), temps.end(), [](const char *t) { return co.crefFile == t; }), temps.end());
    env.set("QV8_STANDIN_EXIT", "cref=2");
    // The output is caught just to keep the expected error out of the test log; the result is what
    // counts.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(main_crossReference());
    testing::internal::GetCapturedStderr();
}

TEST_F(DriverTest, CustomFormatsSuppressTheExitStatusError)
{
    env.set("QV8_STANDIN_EXIT", "p1=1");
    // With custom formats, error 908 is withheld, but the failure is still returned and counted,
    // so a caller must not rely on the message alone.
    cf.f_formats = true;
    testing::internal::CaptureStderr();
    EXPECT_EQ(app_spawn(arglist_new(APP_P1)), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr().find("908"), std::string::npos);
    EXPECT_EQ(main_failedPasses(), 1u);
}

TEST_F(DriverTest, MissingPassIsFatal)
{
    // This program is not among those laid out in SetUpTestSuite, so starting it fails. A missing
    // program ends the driver at once, unlike one that runs and returns a failing status.
    const std::string program = install.zep_bin + "/cgzep18";
    EXPECT_EXIT(app_spawn(arglist_new(APP_CGZEP18)), failed_exit, "\\(900\\) exec failed: " + program);
}

// Meant for the child of a death test: the ignored signal and the lowered limit hold for the whole
// process and would disturb later tests in the parent.
void spawn_past_file_limit()
{
    // By default this signal kills a process that writes past its file limit. Ignored, the write
    // fails with an error instead, which is the path under test.
    signal(SIGXFSZ, SIG_IGN);
    // The temporary directory first, then a limit the command file passes.
    util_newTempFile();
    // The single argument of 10000 characters is longer than the 4096 bytes allowed, so the
    // command file cannot be written in full.
    rlimit lim = {4096, 4096};
    setrlimit(RLIMIT_FSIZE, &lim);
    arglist_t *al = arglist_new(APP_MACRION);
    arglist_add(al, std::string(10000, 'x').c_str());
    app_spawn(al);
    // Reached when app_spawn returns. The zero status then fails the expectation of a failing
    // exit.
    exit(0);
}

TEST_F(DriverTest, CommandFileCutShortIsFatal)
{
    EXPECT_EXIT(spawn_past_file_limit(), failed_exit, "\\(141\\) can't open macrion command file \"[^\"]*macrion_[^\"]*\\.cmd\"");
    // The child writes to the same log as the parent, so an empty log shows that no pass was
    // started with the cut command file.
    EXPECT_TRUE(runs().empty());
}

// --- --getoption and --setoption ------------------------------------------

arglist_t *bindle_list(std::initializer_list<const char *> configurable)
{
    // Plain elements stand on both sides of the configurable ones, so a test can see where
    // replaced options land and that the rest stay put.
    arglist_t *al = arglist_new(APP_BINDLE);
    arglist_add(al, "-ofirst");
    for (const char *c : configurable)
        util_addLinkerOption(al, c);
    arglist_add(al, "last.obj");
    return al;
}

TEST_F(DriverTest, SetOptionReplacesTheConfigurableElements)
{
    // The lines of the option file take the place of the configurable elements, whether there are
    // more or fewer of them: two give way to four, three to one. With no configurable element the
    // new options go to the front, before -ofirst. The 2000-character option shows that a line of
    // that length is read whole.
    struct {
        std::vector<const char *> configurable;
        std::string file;
        std::vector<std::string> args;
    } cases[] = {
        {{"-Pa=CODE", "-Pb=DATA"}, "-X1\n-X2\n-X3\n-X4\n", {"-ofirst", "-X1", "-X2", "-X3", "-X4", "last.obj"}},
        {{"-Pa=CODE", "-Pb=DATA", "-Pc=X"}, "-X1\n", {"-ofirst", "-X1", "last.obj"}},
        {{}, "-X1\n-X2\n", {"-X1", "-X2", "-ofirst", "last.obj"}},
        {{"-Pa=CODE"}, "-P" + std::string(2000, 'q') + "\n", {"-ofirst", "-P" + std::string(2000, 'q'), "last.obj"}},
    };
    cf.f_setoption = true;
    co.optionFiles[APP_BINDLE] = dir / "bindle.opt";
    for (auto &c : cases) {
        // The log collects runs, so it is removed before each case; otherwise runs()[0] would be
        // the first case's run.
        remove(log.c_str());
        write_file(co.optionFiles[APP_BINDLE], c.file);
        arglist_t *al = arglist_new(APP_BINDLE);
        arglist_add(al, "-ofirst");
        for (const char *o : c.configurable)
            util_addLinkerOption(al, o);
        arglist_add(al, "last.obj");
        EXPECT_EQ(app_spawn(al), 1);
        ASSERT_EQ(runs().size(), 1u);
        EXPECT_EQ(runs()[0].args, c.args) << c.file;
    }
}

TEST_F(DriverTest, SetOptionOffWritesTheCommandFileAndRunsNothing)
{
    cf.f_setoption = true;
    co.optionFiles[APP_BINDLE] = "OFF";
    // The spawn counts as a success although nothing runs, so the steps after it carry on.
    EXPECT_EQ(app_spawn(bindle_list({"-Pa=CODE"})), 1);
    EXPECT_TRUE(runs().empty());
    const auto &temps = util_tempFiles();
    ASSERT_FALSE(temps.empty());
    // The command file is the newest temporary file, hence back.
    EXPECT_NE(read_file(temps.back()).find("-Pa=CODE"), std::string::npos);
    // Another pass runs as usual.
    EXPECT_EQ(app_spawn(arglist_new(APP_P1)), 1);
    EXPECT_EQ(runs().size(), 1u);
}

TEST_F(DriverTest, GetOptionWritesOnlyThatPassAndRunsNone)
{
    cf.f_getoption = true;
    co.optionFiles[APP_BINDLE] = dir / "bindle.opt";
    // The file receives just the configurable elements; -ofirst and last.obj stay out of it.
    EXPECT_EQ(app_spawn(bindle_list({"-Pa=CODE", "-Pb=DATA"})), 1);
    // A pass without an option file does not run either while f_getoption is set, and still
    // reports success.
    EXPECT_EQ(app_spawn(arglist_new(APP_P1)), 1);
    EXPECT_TRUE(runs().empty());
    EXPECT_EQ(read_file(dir / "bindle.opt"), "-Pa=CODE\n-Pb=DATA\n");
    EXPECT_FALSE(osd_exists((dir / "p1.opt").c_str()));
}

TEST_F(DriverTest, OptionFileThatCannotBeOpenedIsFatal)
{
    // Both directions give error 899: here the file to read does not exist, and below the file to
    // write lies in a directory that does not exist.
    cf.f_setoption = true;
    co.optionFiles[APP_BINDLE] = "f";
    EXPECT_EXIT(app_spawn(bindle_list({})), failed_exit,
                "\\(899\\) can't open option file \"f\" for application \"bindle\": No such file or directory");
    cf.f_setoption = false;
    cf.f_getoption = true;
    co.optionFiles[APP_BINDLE] = dir / "no/such/dir";
    EXPECT_EXIT(app_spawn(bindle_list({})), failed_exit, "\\(899\\) can't open option file .* \"bindle\"");
}

// --- temporary files ------------------------------------------------------

TEST_F(DriverTest, TemporaryFilesAreRemovedInOrderUnlessKept)
{
    const char *a = util_get_tempfile_ext("as");
    const char *b = util_newTempFile();
    write_file(a, "x");
    write_file(b, "y");
    ASSERT_EQ(util_tempFiles().size(), 2u);
    EXPECT_EQ(std::string(osd_extension(a)), ".as");
    // Keeping the files leaves the list as it is, which is why the second call can still delete
    // both.
    cf.f_nodel = true;
    util_removeTempFiles();
    EXPECT_TRUE(osd_exists(a));
    cf.f_nodel = false;
    cf.f_verbose = 1;
    testing::internal::CaptureStdout();
    util_removeTempFiles();
    // The pointers are used again after the removal, so the names behind them must outlive the
    // files.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string("del ") + a + "\ndel " + b + "\n");
    EXPECT_FALSE(osd_exists(a));
    EXPECT_FALSE(osd_exists(b));
}

// --- stage times ------------------------------------------------------------

TEST_F(DriverTest, StagesAccumulateInFirstUseOrder)
{
    main_stage("Preprocessor");
    main_stage("Parser");
    // Returning to an earlier stage adds to its existing entry, so the four calls give two
    // entries. The null call ends the stage in progress without making one.
    main_stage("Preprocessor");
    main_stage("Preprocessor");
    main_stage(nullptr);
    ASSERT_EQ(main_stages().size(), 2u);
    EXPECT_EQ(main_stages()[0].first, "Preprocessor");
    EXPECT_EQ(main_stages()[1].first, "Parser");
}

// --- prototypes ---------------------------------------------------------------

TEST_F(DriverTest, OnlyStaticPrototypesGiveAnEmptyExternBlock)
{
    const std::string pro = dir / "m.pro";
    // The nested parentheses of f check that the bare form is cut at the first one: g(int a, char
    // (*f)(void)) becomes g().
    write_file(pro, "static int g(int a, char (*f)(void));\nstatic void h(void);\n");
    main_formatPrototypes(pro.c_str(), "m");
    EXPECT_EQ(read_file(pro), "/* Prototypes from m.c */\n\n"
                              "/* extern functions - include these in a header file */\n\n"
                              "#if        PROTOTYPES\n#else /* PROTOTYPES */\n#endif /* PROTOTYPES */\n\n"
                              "/* static functions - include these in m.c only */\n\n"
                              "#if        PROTOTYPES\n"
                              "static int g(int a, char (*f)(void));\nstatic void h(void);\n"
                              "#else /* PROTOTYPES */\n"
                              "static int g();\nstatic void h();\n"
                              "#endif /* PROTOTYPES */\n\n");
}

TEST_F(DriverTest, LongPrototypeFilesKeepEveryLine)
{
    const std::string pro = dir / "big.pro";
    std::string text;
    std::vector<std::string> lines;
    // The lines are written in descending order and expected in ascending order, so the formatter
    // has to sort them. The zero-padded number makes text order agree with numeric order.
    for (int i = 299; i >= 0; i--) {
        char buf[64];
        snprintf(buf, sizeof buf, "extern int f%03d(int x, long y", i);
        std::string line = std::string(buf) + std::string(i == 7 ? 400 : 0, 'z') + ");";
        // Inserting at the front turns the descending loop into the ascending order expected of
        // the output.
        lines.insert(lines.begin(), line);
        text += line + "\n";
    }
    // A line without a parenthesis is copied as it is into both halves. It sorts last, as n comes
    // after the e of extern.
    text += "no parenthesis;\n";
    write_file(pro, text);
    main_formatPrototypes(pro.c_str(), "big");
    const std::string out = read_file(pro);
    const size_t if_at = out.find("#if        PROTOTYPES\n"), else_at = out.find("#else /* PROTOTYPES */\n");
    ASSERT_NE(else_at, std::string::npos);
    std::string expect_full, expect_bare;
    for (const std::string &l : lines) {
        expect_full += l + "\n";
        expect_bare += l.substr(0, l.find('(')) + "();\n";
    }
    expect_full += "no parenthesis;\n";
    expect_bare += "no parenthesis;\n";
    // The extern block comes first, so the first markers found are its own. 22 and 23 are the
    // lengths of the #if and #else lines with their line ends.
    EXPECT_EQ(out.substr(if_at + 22, else_at - if_at - 22), expect_full);
    const size_t end_at = out.find("#endif /* PROTOTYPES */");
    EXPECT_EQ(out.substr(else_at + 23, end_at - else_at - 23), expect_bare);
}

} // namespace

namespace {

// --- summaries and MODULE INFORMATION -----------------------------------------

TEST_F(DriverTest, DigestSummariesArePrintedAndWritten)
{
    co.outname = "p.hex";
    write_file(dir / "p.hex", ":00000001FF\n");
    cf.f_summary = SUM_SHA1 | SUM_SHA256;
    mapinfo_install();
    testing::internal::CaptureStdout();
    util_printSummaries(nullptr, SUM_FILE);
    const std::string out = testing::internal::GetCapturedStdout();
    // The expected digests come from the project's own hash functions, so this checks the labels,
    // the files and the line ends, not the hashing itself.
    const std::string sha1 = sha1_file_hex((dir / "p.hex").c_str());
    const std::string sha256 = sha256_file_hex((dir / "p.hex").c_str());
    EXPECT_EQ(out, "HEX SHA1: " + sha1 + "\nHEX SHA256: " + sha256 + "\n");
    EXPECT_EQ(read_file(dir / "p.sha1"), sha1 + "\n");
    EXPECT_EQ(read_file(dir / "p.sha256"), sha256 + "\n");
    // Without file bits nothing is written.
    remove((dir / "p.sha1").c_str());
    testing::internal::CaptureStdout();
    util_printSummaries(nullptr, 0);
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(osd_exists((dir / "p.sha1").c_str()));
}

TEST_F(DriverTest, ModuleInformationGroupsFunctionsBySource)
{
    const std::string funcdat = dir / "f.dat";
    // The function name ends at the first blank, so the padding and the x after _helper are
    // ignored. The long line and the long path check that neither is cut short.
    write_file(funcdat, "*** function _main (0x10)\n"
                        "  in file \"src/main.c\"\n"
                        "*** function _helper" + std::string(3000, ' ') + "x\n"
                        "  in file \"" + std::string(1500, 'd') + "/util.c\"\n");
    const std::string map = dir / "p.map";
    write_file(map, "MAP\n");
    // Append mode keeps the MAP text already written. util_moduleInformation closes the stream,
    // which is why the file can be read straight after the call.
    FILE *f = fopen(map.c_str(), "a");
    ASSERT_NE(f, nullptr);
    util_moduleInformation(f, funcdat.c_str(),
                           {{"_main", "CODE", 0x100, 0x100, 20}, {"_helper", "CODE", 0x114, 0x114, 6},
                            {"_lib", "CODE", 0x11a, 0x11a, 4}});
    const std::string util_src = std::string(1500, 'd') + "/util.c";
    // Functions are grouped under the source named in the function data, with a total for each
    // group. _lib has no entry there and goes under shared. Addresses are printed as four
    // hexadecimal digits and sizes in decimal.
    EXPECT_EQ(read_file(map), "MAP\n\n\nMODULE INFORMATION\n\nModule\t\tFunction\t\tClass\t\tLink\tLoad\tSize\n"
                              "src/main.c\n\t\t_main          \t\tCODE           \t0100\t0100\t20\n"
                              "\nsrc/main.c estimated size: 20\n\n" +
                                  util_src + "\n\t\t_helper        \t\tCODE           \t0114\t0114\t6\n\n" +
                                  util_src + " estimated size: 6\n\n"
                                             "shared\n\t\t_lib           \t\tCODE           \t011A\t011A\t4\n"
                                             "\nshared estimated size: 4\n\n");
    // No function data: the map is only closed.
    f = fopen(map.c_str(), "a");
    util_moduleInformation(f, (dir / "none").c_str(), {{"_main", "CODE", 0, 0, 1}});
}

TEST_F(DriverTest, LibrariesPreferTheNamingInForce)
{
    write_file(dir / "both.a", "");
    write_file(dir / "both.lpp", "");
    write_file(dir / "onlya.a", "");
    // The naming in force decides when both files exist. When just the other one exists it is
    // used, and when neither does the preferred name is returned anyway, so a result is no proof
    // that the file is there.
    struct {
        const char *name;
        bool legacy;
        const char *ext;
    } cases[] = {
        {"both", true, ".lpp"}, {"both", false, ".a"},    {"onlya", true, ".a"},
        {"onlya", false, ".a"}, {"none", true, ".lpp"},   {"none", false, ".a"},
    };
    for (auto &c : cases) {
        cf.f_legacy = c.legacy;
        EXPECT_EQ(std::string(main_findLibrary((dir / c.name).c_str())), dir / c.name + c.ext) << c.name;
    }

    // The link's object libraries: .lib or .a.
    write_file(dir / "both.lib", "");
    write_file(dir / "onlylib.lib", "");
    // Here the fallback is checked in both directions: onlya gives .a under legacy naming, and
    // onlylib gives .lib without it.
    struct {
        const char *name;
        bool legacy;
        const char *ext;
    } links[] = {
        {"both", true, ".lib"},    {"both", false, ".a"},     {"onlya", true, ".a"},  {"onlya", false, ".a"},
        {"onlylib", true, ".lib"}, {"onlylib", false, ".lib"}, {"none", true, ".lib"}, {"none", false, ".a"},
    };
    for (auto &c : links) {
        cf.f_legacy = c.legacy;
        EXPECT_EQ(std::string(main_linkLibrary((dir / c.name).c_str())), dir / c.name + c.ext) << c.name;
    }

    // A name of the lib directory is the target's: the C library variant for
    // the code generator, the errata prefix for the link.
    const std::string lib = dir / "lib";
    ASSERT_EQ(osd_mkdirs(lib.c_str()), 0);
    ASSERT_EQ(reg_set_path(REG_LIB, lib.c_str()), 1);
    cf.f_legacy = true;
    ov.errata = 0x1;
    // The value 1 stands for the 24-bit sizes, which appear as d24-f24 in the library variant's
    // name.
    ov.dbl = ov.flt = 1;
    const char *stdlib = main_findLibrary("zep18-stdlib");
    ASSERT_NE(stdlib, nullptr);
    EXPECT_EQ(std::string(osd_basename(stdlib)), "zep18-stdlib-ovc-d24-f24-sz.lpp");
    // The lib directory holds no files, so these names are formed from the options and not found
    // by a search.
    const char *c = main_linkLibrary("c");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(std::string(osd_basename(c)), "zep86l-c.lib");
    // -L alone names the target's own library.
    EXPECT_EQ(std::string(osd_basename(main_linkLibrary(""))), "zep86l-.lib");
}

} // namespace

namespace {

TEST_F(DriverTest, PassNamesResolveToThePassesThatRun)
{
    EXPECT_EQ(app_find("romforge"), static_cast<int>(APP_ROMFORGE));
    EXPECT_EQ(app_find("bindle"), static_cast<int>(APP_BINDLE));
    // mac is accepted as another name for macrion. An unknown name gives -1, which is why the
    // constants are compared as int.
    EXPECT_EQ(app_find("mac"), static_cast<int>(APP_MACRION));
    EXPECT_EQ(app_find("nosuch"), -1);
    EXPECT_STREQ(app_name(APP_CLANG), "clang");
}

} // namespace

namespace {

TEST_F(DriverTest, FormattedIoMacrosFromTablesAndMetadata)
{
    // An entry applies when it shares a bit with the mask: 0x6 and 0x4 have one in common, while
    // 0x1 and 0x8 do not. The null name ends the table.
    static const main_macro_t table[] = {{0x1, "HAVE_A"}, {0x6, "HAVE_BC"}, {0x8, "HAVE_D"}, {0, nullptr}};
    vec_t *v = vec_new();
    main_addTableMacros(table, 0x4, v);
    ASSERT_EQ(vec_size(v), 1u);
    EXPECT_STREQ(static_cast<const char *>(vec_elementAt(v, 0)), "-DHAVE_BC");
    vec_clear(v);
    md_setPrintfAttribute(main_metadata(), "_pf_flt", 0x10);
    md_setPrintfAttribute(main_metadata(), "_pf__ll", 0x2);
    md_setScanfAttribute(main_metadata(), "sc_int", 0x1);
    // The result joins the values of the attributes: 0x10 and 0x2 give 0x12. The false argument
    // selects the printf attributes and true the scanf ones.
    EXPECT_EQ(main_attributeMacros(false, v), 0x12u);
    ASSERT_EQ(vec_size(v), 2u);
    // The macro drops the leading underscore and is in upper case, but the order follows the
    // stored names. _pf__ll comes before _pf_flt because an underscore sorts before a small f; it
    // would sort after a capital F.
    EXPECT_STREQ(static_cast<const char *>(vec_elementAt(v, 0)), "-DPF__LL");
    EXPECT_STREQ(static_cast<const char *>(vec_elementAt(v, 1)), "-DPF_FLT");
    vec_clear(v);
    EXPECT_EQ(main_attributeMacros(true, v), 0x1u);
    EXPECT_STREQ(static_cast<const char *>(vec_elementAt(v, 0)), "-DSC_INT");
    vec_free(v);
}

} // namespace

namespace {

// The same arrangement as captured_lines, kept apart for the settling test and cleared before each
// case.
std::vector<std::string> settle_messages;
int settle_capture(const char *line)
{
    settle_messages.push_back(line);
    return 0;
}

TEST_F(DriverTest, FloatSizesModeAndOptimisationAreSettled)
{
    // The first five columns are the request and the next four the settled result. A float of
    // 0x400 takes the double's size, so 0x400 with 2 becomes 2 and 2. A float larger than the
    // double raises the double: 2 with 1 also becomes 2 and 2, with message 1371. A request
    // without a level gets level 1.
    struct {
        uint32_t std, flt, dbl, ccmode, opt;
        uint32_t wantFlt, wantDbl, wantMode, wantOpt;
        const char *message; // in the messages, or null for none
    } cases[] = {
        {1, 1, 1, CC_OVC, 0x10201, 1, 1, CC_OVC, 0x10201 | OPT_ASM, nullptr},
        {1, 0x400, 2, CC_OVC, 0x10201, 2, 2, CC_OVC, 0x10201 | OPT_ASM, nullptr},
        {1, 2, 1, CC_OVC, 0x10201, 2, 2, CC_OVC, 0x10201 | OPT_ASM, "(1371)"},
        {1, 1, 2, CC_SCD, 0x10201, 1, 2, CC_SCD, 0x10201 | OPT_ASM, "(2034)"},
        {1, 1, 1, CC_K18, 0x10201, 1, 1, CC_OVC, 0x10201 | OPT_ASM,
         "(1374) the compiler feature \"K18 compatibility mode\" is no longer supported; reverted to QV8 C"},
        // speed and space: all bits keep space, anything else speed
        {1, 1, 1, CC_OVC, 0xFFFFFFFF, 1, 1, CC_OVC, 0xFFFFFFFF & ~(OPT_SPEED | OPT_STABLE | OPT_ASM), "(1511)"},
        {1, 1, 1, CC_OVC, 0x70001, 1, 1, CC_OVC, 0x30001, nullptr},
        {1, 1, 1, CC_OVC, OPT_ASM, 1, 1, CC_OVC, OPT_LEVEL1 | OPT_ASM, nullptr},
        {1, 1, 1, CC_OVC, 0, 1, 1, CC_OVC, OPT_LEVEL1 | OPT_LEVEL_DEFAULTED, nullptr},
        {1, 1, 1, CC_OVC, OPT_ASM | OPT_LOCAL, 1, 1, CC_OVC, OPT_LEVEL1 | OPT_LEVEL_DEFAULTED | OPT_LOCAL, nullptr},
        {2, 2, 2, CC_OVC, 0x10201, 2, 2, CC_OVC, 0x10201 | OPT_ASM, nullptr},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.message ? c.message : "no message");
        alert_reset();
        settle_messages.clear();
        set_alert_output(settle_capture);
        // Set for each case before the options are settled, since several cases expect a warning
        // to reach the capture.
        set_warnlevel(-9);
        cf.f_std = static_cast<int>(c.std);
        cf.f_runtime = 0;
        cf.f_float = c.flt;
        cf.f_double = c.dbl;
        cf.f_ccmode = c.ccmode;
        cf.f_opt = c.opt;
        main_settleOptions();
        EXPECT_EQ(cf.f_float, c.wantFlt);
        EXPECT_EQ(cf.f_double, c.wantDbl);
        EXPECT_EQ(cf.f_ccmode, c.wantMode);
        EXPECT_EQ(cf.f_opt, c.wantOpt);
        // The target's hooks read the same settled values.
        EXPECT_EQ(ov.flt, c.wantFlt);
        EXPECT_EQ(ov.dbl, c.wantDbl);
        EXPECT_EQ(ov.ccmode, c.wantMode);
        EXPECT_EQ(ov.opt, c.wantOpt);
        // Starting as true when no message is expected also keeps the null pointer away from find,
        // as the loop's condition then stops at found.
        bool found = !c.message;
        for (const std::string &l : settle_messages)
            found = found || l.find(c.message) != std::string::npos;
        EXPECT_TRUE(found) << (settle_messages.empty() ? "no message" : settle_messages[0]);
        // A case without a message has to be silent, so an added warning fails here. The first
        // message is looked up just when the check fails, when the list has one.
        if (!c.message) {
            EXPECT_TRUE(settle_messages.empty()) << settle_messages[0];
        }
    }
    // The death test below matches on stderr, so the messages have to leave the capture first.
    set_alert_output(nullptr);
    // 24-bit sizes have no place in C99 without the C90 library.
    cf.f_std = 2;
    cf.f_runtime = 0;
    cf.f_float = 1;
    cf.f_double = 2;
    EXPECT_EXIT(main_settleOptions(), failed_exit,
                "\\(2047\\) 24-bit floating point types are not supported when compiling in C99");
}

TEST_F(DriverTest, IncludeSlotsByStandardAndDevicePack)
{
    // Taken before a pack is named, as choosing one changes what reg_instdir returns.
    const std::string inc = reg_instdir(REG_INCLUDE);
    struct {
        int std;
        const char *form;
    } cases[] = {{1, "-I"}, {2, "-isystem"}};
    for (auto &c : cases) {
        SCOPED_TRACE(c.form);
        // Clears the slots and flags of the previous case; the library and standard are then set
        // as a matching pair.
        state_reset();
        reg_set_c_stdlib(c.std == 2 ? "c99" : "c90");
        cf.f_std = c.std;
        cf.f_runtime = RT_CINC | RT_C90LIB;
        main_setIncludeSlots();
        // Slot 2 holds the C library's headers, slot 3 the device headers in proc and slot 4 the
        // general include directory. The first two slots belong to the device pack.
        EXPECT_EQ(co.includeSlots[2], std::string(c.form) + inc + (c.std == 2 ? "/c99" : "/c90"));
        EXPECT_EQ(co.includeSlots[4], c.form + inc);
        EXPECT_EQ(co.includeSlots[3], c.form + inc + "/proc");
        EXPECT_TRUE(co.includeSlots[0].empty());
        // Only C99 may ask for the C90 library.
        EXPECT_EQ((cf.f_runtime & RT_C90LIB) != 0, c.std == 2);
    }
    // Without cinc the C library's slot stays empty.
    state_reset();
    cf.f_runtime = 0;
    main_setIncludeSlots();
    EXPECT_TRUE(co.includeSlots[2].empty());

    // A device family pack's include directory goes first and is the one
    // every later reader sees.
    const std::string pack = dir / "pack";
    // The pack needs this path on disk, as a pack without its zep directory ends the run with
    // error 1180.
    ASSERT_EQ(osd_mkdirs((pack + "/zep/include/proc").c_str()), 0);
    state_reset();
    ov.dfp = pack;
    main_setIncludeSlots();
    EXPECT_EQ(co.includeSlots[1], "-I" + pack + "/zep/include");
    EXPECT_EQ(co.includeSlots[0], "-I" + pack + "/zep/include/proc");
    EXPECT_EQ(std::string(reg_instdir(REG_INCLUDE)), pack + "/zep/include");
    // Forgets the include directory taken from the first pack, so the missing one is looked at
    // from the normal starting point.
    reg_reset();
    ov.dfp = dir / "nopack";
    EXPECT_EXIT(main_setIncludeSlots(), failed_exit, "\\(1180\\) directory \".*nopack/zep.*\" does not exist");
    ov.dfp.clear();
}

} // namespace
