// The option table and its engine, driven with argument vectors as the
// program entry will drive them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "alert.h"
#include "alert_fixture.h"
#include "hash.h"
#include "options.h"
#include "stringcache.h"
#include "vector.h"

namespace fs = std::filesystem;

namespace {

using Args = std::vector<std::string>;

// Feeds argument vectors to the option engine and compares the options that come out, and the
// messages issued, for each device kind. The base fixture registers the qv8-cc rows and clears the
// option state; walk() converts between strings and the engine's vectors, and check_cases() runs
// whole tables of cases through it. CcFinish adds a temporary current directory for the tests
// whose result depends on files. What the engine has seen is kept between walks, so a case that
// must start fresh calls options_resetState() first.
class CcOptions : public AlertFixture {
public:
    void SetUp() override
    {
        AlertFixture::SetUp();
        options_initialize(CC_QV8CC, nullptr);
        options_resetState();
    }

    // Runs one argument vector through options_handler(). A non-zero finish also asks for the
    // closing step that adds defaults and libraries. The state is not reset here, so two walks in
    // a row build on each other.
    Args walk(int kind, const Args &args, int finish = 0)
    {
        vec_t *argv = vec_new();
        for (const std::string &a : args)
            vec_add(argv, const_cast<char *>(strcache_dup(a.c_str())));
        vec_t *out = options_handler(argv, kind, nullptr, finish, inputHandler);
        Args got;
        for (uint32_t i = 0; i < vec_size(out); i++)
            got.push_back(static_cast<const char *>(vec_elementAt(out, i)));
        // The results were copied into strings above, so both vectors can go now.
        vec_free(out);
        vec_free(argv);
        return got;
    }
    // The messages issued, each as its number and text.
    std::string messages() const
    {
        std::string all;
        for (const std::string &l : captured)
            all += l;
        return all;
    }
};

// The options must match as a whole and in order, while the message is only searched for.
struct Case {
    Args args;
    Args out;
    std::string message; // a piece of the messages issued; empty: none at all
};

void check_cases(CcOptions *t, int kind, const std::vector<Case> &cases);

// For these kinds the options are rewritten into another spelling. "-o build/app.hex" is split at
// the directory, which then serves as both --objdir and --outdir, and "ram@0x20:0x2f:0x3f" keeps
// only its first and last address, giving "--ram=-0x20-0x3f". A complaint does not decide whether
// an option survives: "-O" is passed on with its message, "-mext=IAR" is dropped.
TEST_F(CcOptions, TranslationsForZepDevices)
{
    // A value may stand in the next argument or list piece, but not if that begins with a dash:
    // "-Wl,-Map,m.map" gives "-Mm.map", while in "-Wl,-Map,-nostdlib" the first piece becomes a
    // bare "-M" and the second is handled by itself.
    const std::vector<Case> cases = {
        {{"-O0"}, {}, ""},
        {{"-O"}, {"-O"}, "(2044) unrecognized option \"-O\""},
        {{"-Os"}, {"--opt=+s"}, ""},
        {{"-mno-download-hex"}, {"--runtime=-download"}, ""},
        {{"-fno-instrument-functions"}, {"--runtime=-flp"}, ""},
        {{"-finstrument-functions"}, {"--runtime=+flp"}, ""},
        {{"-mivt=0x100"}, {"--runtime=+ivt:0x100"}, ""},
        {{"-mno-ivt"}, {"--runtime=-ivt"}, ""},
        {{"-mstack=compiled"}, {"--stack=compiled"}, ""},
        {{"-mcpu=ZEP18F452"}, {"--chip=18f452"}, ""},
        {{"-o", "build/app.hex"}, {"-oapp.hex", "--objdir=build", "--outdir=build"}, ""},
        {{"-oapp.hex"}, {"-oapp.hex"}, ""},
        {{"-mreserve=rom@0x100:0x1ff"}, {"--rom=-0x100-0x1ff"}, ""},
        {{"-mreserve=ram@0x20:0x2f:0x3f"}, {"--ram=-0x20-0x3f"}, ""},
        {{"-mreserve=xx@1:2", "-Os"}, {"--opt=+s"}, "(1195) invalid syntax for \"-mreserve=xx@1:2\" option"},
        {{"-mscd"}, {"--ext=scd"}, "(2050) use of the -mscd option is deprecated"},
        {{"-mext=IAR"}, {}, "(2048) C language extension \"IAR\" is not supported"},
        {{"-mext=qv8"}, {}, ""},
        {{"-std=gnu11"}, {"--std=c99"}, "(2054) the language standard \"gnu11\" is not supported; using C99"},
        {{"-std=ISO9899:1990"}, {"--std=c90"}, ""},
        {{"-ansi"}, {"--std=c90"}, ""},
        {{"-M"}, {"--dep=+gcc,+stop"}, ""},
        {{"-MF", "t.d"}, {"--dep=+gcc", "--depfile=t.d"}, ""},
        {{"-x", "assembler-with-cpp"}, {"-P"}, ""},
        {{"-x", "c", "-x", "pascal"}, {}, "(1428) \"-x\" is not supported"},
        {{"-Xlinker", "-Map=a.map"}, {"-Ma.map"}, ""},
        {{"-Xlinker", "--memorysummary=m"}, {"--summary=+xml", "--summarydir=m"}, ""},
        {{"-Xlinker", "-x"}, {"-L-x"}, ""},
        {{"-Xparser", "-v"}, {"-R-v"}, ""},
        {{"-Xassembler", "-a", "-Xassembler", "-q"}, {"--asmlist", "-A-q"}, ""},
        {{"-Wp,-DX,-UY"}, {"-Z-DX", "-Z-UY"}, ""},
        {{"-Xpreprocessor", "-H"}, {"-Z-H"}, ""},
        {{"-D", "NAME"}, {"-DNAME"}, ""},
        {{"-DNAME=1", "-Iinc"}, {"-DNAME=1", "-Iinc"}, ""},
        {{"-Werror=1234"}, {"--Werror=1234"}, ""},
        {{"-Wall"}, {"-R-Wall"}, ""},
        {{"-W"}, {}, "(1195) invalid syntax for \"-W\" option"},
        {{"-w"}, {"--msgdisable=0"}, ""},
        {{"-mno-const-data-in-progmem"}, {}, "(1428) \"-mno-const-data-in-progmem\" is not supported"},
        {{"-mconst-data-in-progmem", "-mdevice=x"}, {}, ""},
        {{"--nodel"}, {"--nodel"}, ""},
        // Only zep-as registers -misa.
        {{"-misa=x"}, {"-misa=x"}, "(2044) unrecognized option \"-misa=x\""},
        {{"t.c"}, {"t.c"}, ""},
        // Lists of linker and assembler options.
        {{"-Wl,--data-init,-Map=app.map"}, {"--runtime=+clear", "--runtime=+init", "-Mapp.map"}, ""},
        {{"-Wl,--no-data-init"}, {"--runtime=-clear", "--runtime=-init"}, ""},
        {{"-Wl,--frob,x"}, {"-L--frob", "-Lx"}, ""},
        {{"-Wl,-Map,-nostdlib"}, {"-M", "--runtime=-clib", "--runtime=+no_startup"}, ""},
        {{"-Wl,-Map,m.map"}, {"-Mm.map"}, ""},
        {{"-Wl,,,"}, {}, ""},
        {{"-Wl,--fixupoverflow=warn"}, {"-L--fixupoverflow=warn"}, ""},
        {{"-Wl,--memorysummary,-nostartfiles"}, {"--summary=+xml", "--runtime=+no_startup"}, ""},
        {{"-Wa,-a,-x"}, {"--asmlist", "-A-x"}, ""},
        {{"--memorysummary", "-Os"}, {"--summary=+xml", "--opt=+s"}, ""},
        {{"--memorysummary", "out"}, {"--summary=+xml", "--summarydir=out"}, ""},
        {{"--memorysummary=out"}, {"--summary=+xml", "--summarydir=out"}, ""},
        {{"-V"}, {"-V"}, ""},
    };
    // One table serves both kinds, so a translation that differs between them does not belong in
    // it.
    check_cases(this, CC_KIND_ZEP18, cases);
    check_cases(this, CC_KIND_ZEP1X, cases);
}

// Here most options pass through as written. A linker list whose pieces are handled comes out as
// one "-Wl," option per piece, but "-Wl,,," stays whole. "--memorysummary" followed by "-Os" has
// no value of its own and falls back to memoryfile.xml.
TEST_F(CcOptions, TranslationsForQelDevices)
{
    const std::vector<Case> cases = {
        {{"-O"}, {"-O"}, ""},
        {{"-Os", "-c"}, {"-Os", "-c"}, ""},
        {{"-mcpu=QEL32X"}, {"-mmcu=qel32x"}, ""},
        {{"-o", "a.elf"}, {"-oa.elf"}, ""},
        {{"-l", "m", "-L", "d"}, {"-lm", "-Ld"}, ""},
        {{"-Wl,--frob"}, {"-Wl,--frob"}, ""},
        {{"-Wl,-Map=x.map,--data-init"}, {"-Wl,-Map=x.map", "-Wl,--data-init"}, ""},
        {{"-Wl,,,"}, {"-Wl,,,"}, ""},
        {{"-Wa,-a,-x"}, {"-Wa,-a,-x"}, ""},
        {{"--memorysummary", "-Os"}, {"-Wl,--memorysummary,memoryfile.xml", "-Os"}, ""},
        {{"--memorysummary", "m.xml"}, {"-Wl,--memorysummary,m.xml"}, ""},
        // The piece gives nothing, so the list goes on whole.
        {{"-Wl,--fixupoverflow=error"}, {"-Wl,--fixupoverflow=error"}, "(1428) \"--fixupoverflow=error\" is not supported"},
        // The value after -Xparser is taken with it, not read as an input.
        {{"-Xparser", "t.c"}, {}, "(1428) \"-Xparser\" is not supported"},
        {{"-Xqv8", "--errformat=x"}, {}, "(1428) \"-Xqv8\" is not supported"},
        {{"-merrata=all"}, {"-mskip-bug"}, ""},
        {{"-mscd"}, {"-mscd"}, "(2050)"},
        {{"-mstack=compiled"}, {}, "(1428) \"-mstack=compiled\" is not supported"},
        {{"-Wno-1393", "-Wall", "-Werror"}, {"-Wno-1393", "-Wall", "-Werror"}, ""},
        {{"-mreserve=xx"}, {"-mreserve=xx"}, ""},
        {{"-x", "c"}, {"-x", "c"}, ""},
        {{"-O0", "-std=gnu11"}, {"-O0", "-std=gnu11"}, ""},
    };
    check_cases(this, CC_KIND_QEL, cases);
}

// Runs each case from a clean state, so that the order of the table has no influence. It is a free
// function, which is why walk() has to be public in the fixture.
void check_cases(CcOptions *t, int kind, const std::vector<Case> &cases)
{
    for (const Case &c : cases) {
        // The capture is installed anew after every alert_reset(), and the text of the previous
        // case is cleared; otherwise an old message could satisfy or spoil this case.
        alert_reset();
        set_alert_output(alert_capture);
        alert_captured.clear();
        options_resetState();
        std::string label = c.args[0];
        EXPECT_EQ(t->walk(kind, c.args), c.out) << label;
        std::string all;
        for (const std::string &l : alert_captured)
            all += l;
        // An empty message demands silence, so an unexpected warning fails the case even when the
        // options are right.
        if (c.message.empty())
            EXPECT_EQ(all, "") << label;
        else
            EXPECT_NE(all.find(c.message), std::string::npos) << label << ": " << all;
    }
}

// A missing value is fatal, unlike the complaints in the tables above. Inside a list the message
// names the piece, "-Map=", and not the whole "-Wl,-Map=".
TEST_F(CcOptions, MissingValuesEndTheProgram)
{
    struct End {
        Args args;
        std::string message;
    } ends[] = {
        {{"-std="}, "(1195) invalid syntax for \"-std=\" option"},
        {{"-mstack"}, "(1195) invalid syntax for \"-mstack\" option"},
        {{"-mreserve=rom"}, "(1195) invalid syntax for \"-mreserve=rom\" option"},
        {{"-mreserve=rom@1"}, "(1195) invalid syntax for \"-mreserve=rom@1\" option"},
        {{"-Wl,-Map="}, "(1195) invalid syntax for \"-Map=\" option"},
        {{"-MF"}, "(2041) missing argument after \"-MF\""},
        {{"-Wl,-Map"}, "(2041) missing argument after \"-Map\""},
        {{"-o"}, "(2041) missing argument after \"-o\""},
    };
    // Each vector needs its own child process, since the walk ends in exit status 1.
    for (const End &e : ends)
        EXPECT_EXIT(
            {
                set_alert_output(alert_to_stderr);
                walk(CC_KIND_ZEP18, e.args);
            },
            testing::ExitedWithCode(1), testing::HasSubstr(e.message))
            << e.args[0];
}

TEST_F(CcOptions, LookupByNameDelimiterAndPrefix)
{
    hash_t *h = options_hash();
    // Turns a failed lookup into "(none)" so that it can be compared like a name. Without a tag
    // the top-level options are searched; "LKR" and "ASM" select those valid inside linker and
    // assembler lists.
    auto name = [h](const char *arg, const char *tag = nullptr) -> std::string {
        const cc_option_t *o = option_lookup(h, arg, tag);
        return o ? o->o_name : "(none)";
    };
    EXPECT_EQ(name("-DNAME=1"), "-D");
    EXPECT_EQ(name("-Werror=1234"), "-Werror");
    // "-Wno-1234" goes to the longer prefix "-Wno-"; "-Wnoxyz" lacks the second dash and falls
    // back to "-W".
    EXPECT_EQ(name("-Wno-1234"), "-Wno-");
    EXPECT_EQ(name("-Wnoxyz"), "-W");
    EXPECT_EQ(name("-mcpu=ZEP18F452"), "-mcpu");
    EXPECT_EQ(name("-V"), "-v");
    // Both spellings lead to the same record, not to two equal ones.
    EXPECT_EQ(option_lookup(h, "-V", nullptr), option_lookup(h, "-v", nullptr));
    EXPECT_EQ(name("-O"), "(none)");
    EXPECT_EQ(name("-l"), "-l");
    EXPECT_EQ(name("-Map=x", "LKR"), "-Map");
    EXPECT_EQ(name("-Map=x"), "(none)");
    EXPECT_EQ(name("-a", "ASM"), "-a");
    EXPECT_EQ(name("-a"), "(none)");
    // The top-level and the linker spelling are two records.
    EXPECT_NE(option_lookup(h, "-nostdlib", nullptr), option_lookup(h, "-nostdlib", "LKR"));
    // The full length is not tried as a prefix: "-D" with length 2 finds nothing, although the
    // table has a "-D" row.
    EXPECT_EQ(lookupPrefix(h, "-D", nullptr, 2), nullptr);
    EXPECT_EQ(lookupPrefix(h, "-mcpuX", nullptr, 5), nullptr); // -mcpu is no prefix option
}

// Pins the size and the ends of the table, so adding or removing a row means changing the numbers
// here. 154 and 58 rows add up to 212 against 156 in the table, so at least 56 rows belong to both
// programs.
TEST_F(CcOptions, TableRowsAndRegisteredKeys)
{
    ASSERT_EQ(options_tableSize(), 156u);
    unsigned qv8cc = 0, zepas = 0;
    std::vector<std::string> bothCases;
    // The table ends at a row without a name.
    for (const cc_option_t *o = cc_options; o->o_name; o++) {
        qv8cc += (o->o_flags & CC_QV8CC) != 0;
        zepas += (o->o_flags & CC_ZEPAS) != 0;
        if (o->o_flags & CC_BOTHCASES)
            bothCases.push_back(o->o_name);
        // A list row needs a colon in its tag.
        if (o->o_flags & CC_LIST) {
            EXPECT_NE(strchr(o->o_tag, ':'), nullptr) << o->o_name;
        }
    }
    EXPECT_EQ(qv8cc, 154u);
    EXPECT_EQ(zepas, 58u);
    // "-v" is the only row entered under two keys, which explains 155 keys for 154 rows.
    EXPECT_EQ(bothCases, (std::vector<std::string>{"-v"}));
    // Every qv8-cc row once, -v twice.
    EXPECT_EQ(hash_count(options_hash()), 155u);
    EXPECT_STREQ(cc_options[0].o_name, "--qvdebug");
    // Index 155 is the last of the 156 rows.
    EXPECT_STREQ(cc_options[155].o_name, "-W");
    // Rows of zep-as only keep no handler in qv8-cc.
    EXPECT_EQ(option_lookup(options_hash(), "-misa", nullptr), nullptr);
}

// Takes the place of the usual "-o" handler. It ignores the arguments that follow and returns 0,
// so in the test below "-Os" is still walked as an option of its own instead of becoming the
// output name.
int replaced_output(int, const char *, vec_t *out, vec_t *, uint32_t)
{
    vec_add(out, const_cast<char *>(strcache_dup("(replaced)")));
    return 0;
}

TEST_F(CcOptions, ZepAsRegistersItsRowsWithItsOverrides)
{
    // The fixture has already registered the qv8-cc rows; they must go before another program's
    // rows are registered.
    options_reset();
    // The hash receives the address of this record, not a copy, so it has to live as long as the
    // registration; static storage ensures that.
    static cc_option_t over = {0x8681, "-o", nullptr, "Specify output file", replaced_output};
    hash_t *overrides = hash_new(7, hash_strhash, hash_strcmp);
    hash_insert(overrides, "-o", &over);
    options_initialize(CC_ZEPAS, overrides);
    // 58 rows, -v in both cases.
    EXPECT_EQ(hash_count(options_hash()), 59u);
    // "-Os" has no row in zep-as, so it is passed on with message 2044.
    EXPECT_EQ(walk(CC_KIND_ZEP18, {"-misa=x", "-o", "-Os"}), (Args{"--isa=x", "(replaced)", "-Os"}));
    EXPECT_NE(messages().find("(2044) unrecognized option \"-Os\""), std::string::npos) << messages();
    // The same option is refused for the other ZEP kind: it gives no output, only message 1428.
    EXPECT_EQ(walk(CC_KIND_ZEP1X, {"-misa=x"}), Args{});
    EXPECT_NE(messages().find("(1428) \"-misa=x\" is not supported"), std::string::npos) << messages();
    // The registration is dropped before the overrides it was built from are freed. The qv8-cc
    // rows are then put back, and the last walk shows that "-o" has its normal handler again.
    options_reset();
    hash_free(overrides);
    options_initialize(CC_QV8CC, nullptr);
    EXPECT_EQ(hash_count(options_hash()), 155u);
    EXPECT_EQ(walk(CC_KIND_ZEP18, {"-o", "a.hex"}), Args{"-oa.hex"});
}

TEST_F(CcOptions, RowsThatEndTheProgramCallTheirHooks)
{
    // The hooks are plain function pointers, so their lambdas cannot capture; the text has to be
    // static, and it is cleared because it would survive a repeated run.
    static std::string seen;
    seen.clear();
    cc_actions.a_selftest = [](const char *list) { seen += std::string("selftest:") + (list ? list : "-") + ";"; };
    cc_actions.a_help = [](int kind, const char *) { seen += "help:" + std::to_string(kind) + ";"; };
    // These hooks return, so the walk goes on from "--selftest" to "--help" and both leave their
    // mark.
    walk(CC_KIND_NONE, {"--selftest=a,b", "--help"});
    walk(CC_KIND_QEL, {"--selftest"});
    // For QEL devices "--help" is passed on and the hook is not called.
    EXPECT_EQ(walk(CC_KIND_QEL, {"--help"}), Args{"--help"});
    // The hooks are global, so they are emptied again for later tests.
    cc_actions = cc_actions_t();
    EXPECT_EQ(seen, "selftest:a,b;help:0;selftest:-;");
}

// Works inside a temporary current directory, so that relative names such as "t.c" and "dirA"
// refer to files the test itself has made.
class CcFinish : public CcOptions {
protected:
    void SetUp() override
    {
        CcOptions::SetUp();
        std::string tmpl = testing::TempDir() + "ccfinish-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        // The old directory must be noted before the change, as TearDown() returns to it.
        old = fs::current_path();
        fs::current_path(dir);
    }
    void TearDown() override
    {
        // Leave the directory before deleting it; the process would otherwise stand in one that no
        // longer exists.
        fs::current_path(old);
        fs::remove_all(dir);
        CcOptions::TearDown();
    }
    // Creates missing parent directories too, so "dirA/libfoo.a" needs no preparation.
    void touch(const std::string &name)
    {
        fs::create_directories(fs::path(dir + "/" + name).parent_path());
        FILE *f = fopen((dir + "/" + name).c_str(), "w");
        ASSERT_NE(f, nullptr);
        fputs("int x;\n", f);
        fclose(f);
    }
    std::string dir;
    fs::path old;
};

// Options given by the user come out first, in their order, and the defaults follow. A default is
// left out when its setting was already made: "-std=c90" removes "--std=c99", and "-mwarn=1"
// removes "--warn=-3".
TEST_F(CcFinish, DefaultsFollowFromWhatWasSeen)
{
    for (const char *f : {"t.c", "a.as", "p.S"})
        touch(f);
    const Args defaults = {"-L--fixupoverflow=error", "--std=c99", "--callgraph=none", "--warn=-3"};
    // The inputs matter as well. With "-c", a lone C file adds only "--pass1", while a C and an
    // assembler file add "-c" as well; "p.S" adds "-P". "-w" and "-Wpedantic" yield "-R-w" and
    // "-R-pedantic" only when "-std=c90" is absent.
    struct Case {
        Args args, out;
    } cases[] = {
        {{}, defaults},
        {{"-c", "t.c", "a.as"}, {"t.c", "a.as", "-L--fixupoverflow=error", "-c", "--pass1", "--std=c99",
                                 "--callgraph=none", "--warn=-3"}},
        {{"-c", "t.c"}, {"t.c", "-L--fixupoverflow=error", "--pass1", "--std=c99", "--callgraph=none", "--warn=-3"}},
        {{"t.c", "a.as"}, {"t.c", "a.as", "-L--fixupoverflow=error", "--std=c99", "--callgraph=none", "--warn=-3"}},
        {{"p.S"}, {"p.S", "-L--fixupoverflow=error", "-P", "--std=c99", "--callgraph=none", "--warn=-3"}},
        {{"-std=c90", "-w", "-Wpedantic"},
         {"--std=c90", "--msgdisable=0", "-L--fixupoverflow=error", "--callgraph=none", "--warn=-3", "--strict"}},
        {{"-w", "-Wpedantic"}, {"--msgdisable=0", "-L--fixupoverflow=error", "--std=c99", "--callgraph=none",
                                "--warn=-3", "-R-w", "-R-pedantic", "--strict"}},
        {{"-Wl,--fixupoverflow=warn", "-mwarn=1"}, {"-L--fixupoverflow=warn", "--warn=1", "--std=c99",
                                                    "--callgraph=none"}},
    };
    for (const Case &c : cases) {
        options_resetState();
        EXPECT_EQ(walk(CC_KIND_ZEP18, c.args, 1), c.out) << (c.args.empty() ? "(none)" : c.args[0]);
    }
    options_resetState();
    // Without a device kind nothing comes out, neither the option nor a default.
    EXPECT_EQ(walk(CC_KIND_NONE, {"-Os"}, 1), Args{});
    options_resetState();
    // "-mcpu" also supplies the value of the added "-mdevice". In the second walk the device and
    // the const-data choice are given, so only the linker option is added.
    Args qel = walk(CC_KIND_QEL, {"-mcpu=QEL32X"}, 1);
    EXPECT_EQ(qel, (Args{"-mmcu=qel32x", "-Wl,--info-linker", "-mdevice=qel32x", "-mconst-data-in-progmem"}));
    options_resetState();
    qel = walk(CC_KIND_QEL, {"-mcpu=QEL32X", "-mdevice=q", "-mno-const-data-in-progmem", "-mdfp=d"}, 1);
    EXPECT_EQ(qel, (Args{"-mmcu=qel32x", "-mdevice=q", "-mno-const-data-in-progmem", "-mdfp=d", "-Wl,--info-linker"}));
}

// Library names are resolved in the closing step and placed behind the defaults. A library that is
// found appears with its full path, one that is not found as its bare name without "-l".
TEST_F(CcFinish, LibrariesAreSearchedInTheCurrentDirectoryThenAlongL)
{
    touch("dirA/libfoo.a");
    touch("dirA/foo.lpp");
    touch("dirB/libbar.lpp");
    const Args tail = {"-L--fixupoverflow=error", "--std=c99", "--callgraph=none", "--warn=-3"};
    // Checks that the four defaults come first and returns what follows them. EXPECT_TRUE does not
    // stop the test, so min() keeps the iterator inside a result that is too short.
    auto libs = [&](const Args &args) {
        options_resetState();
        Args out = walk(CC_KIND_ZEP18, args, 1);
        EXPECT_TRUE(out.size() >= tail.size() && Args(out.begin(), out.begin() + 4) == tail) << args[0];
        return Args(out.begin() + std::min<size_t>(4, out.size()), out.end());
    };
    // Without -L the name goes on as written.
    EXPECT_EQ(libs({"-lfoo"}), Args{"foo"});
    // foo, foo.a, libfoo.a, ... in each directory: libfoo.a comes before foo.lpp.
    EXPECT_EQ(libs({"-lfoo", "-L", "dirA"}), Args{dir + "/dirA/libfoo.a"});
    // The current directory is searched first.
    touch("foo.lib");
    // dirA still holds libfoo.a, but the directory order counts before the order of the file
    // names.
    EXPECT_EQ(libs({"-l", "foo", "-LdirA"}), Args{dir + "/foo.lib"});
    // A name with an extension: itself, then with "lib" in front.
    EXPECT_EQ(libs({"-lbar.lpp", "-LdirA", "-LdirB"}), Args{dir + "/dirB/libbar.lpp"});
    EXPECT_EQ(libs({"-lnone", "-LdirA"}), Args{"none"});
    // A name with an absolute path is left as it is.
    EXPECT_EQ(libs({"-l/abs/foo", "-LdirA"}), Args{"/abs/foo"});
}

// The walk only records which messages are off; addMessageDisableOptions() turns that record into
// options afterwards. A later option can take an earlier one back: "-W1393" removes 1393 and
// leaves 1234, and "-Wall" undoes "-Wno-all". Message 141 is refused and leaves no option.
TEST_F(CcOptions, DisabledMessagesBecomeOptions)
{
    struct Case {
        Args args;
        Args options;
        std::string message;
    } cases[] = {
        {{"-Wno-1393"}, {"--msgdisable=1393:off"}, ""},
        {{"-Wno-1393", "-Wno-1234", "-W1393"}, {"--msgdisable=1234:off"}, ""},
        {{"-Wno-all"}, {"--msgdisable=0"}, ""},
        {{"-Wno-1393", "-Wno-all"}, {"--msgdisable=1393:off", "--msgdisable=0"}, ""},
        {{"-Wno-all", "-Wall"}, {}, ""},
        {{"-Wno-141"}, {}, "(1607) cannot disable message (141); only advisory or warning messages can be disabled"},
    };
    for (const Case &c : cases) {
        alert_reset();
        set_alert_output(alert_capture);
        alert_captured.clear();
        options_resetState();
        // The result of the walk is of no interest here, only the state it leaves behind.
        walk(CC_KIND_ZEP18, c.args);
        vec_t *out = vec_new();
        addMessageDisableOptions(out);
        Args got;
        for (uint32_t i = 0; i < vec_size(out); i++)
            got.push_back(static_cast<const char *>(vec_elementAt(out, i)));
        vec_free(out);
        EXPECT_EQ(got, c.options) << c.args[0];
        std::string all = messages();
        // Only message 1607 must be absent; other messages are allowed, unlike in check_cases().
        if (c.message.empty())
            EXPECT_EQ(all.find("(1607)"), std::string::npos) << all;
        else
            EXPECT_NE(all.find(c.message), std::string::npos) << all;
    }
    // -Wno- with a number switches it off in this process too.
    options_resetState();
    walk(CC_KIND_ZEP18, {"-Wno-1393"});
    EXPECT_NE(alert_get_state(1393), ALERT_STATE_DEFAULT);
}

} // namespace
