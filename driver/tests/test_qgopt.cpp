// The option engine over a small table of its own: collection order, rank
// order, matching, sub-option lists, file conflicts and messages.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "alert.h"
#include "chipinfo.h"
#include "cmdline.h"
#include "qgopt.h"
#include "run_scope.h"
#include "driver_test_support.h"

namespace {

// Runs qgopt_process over a small private option table and checks the outcome through file-level
// variables: the hooks, the file callback and the alert capture append to vectors, while option
// values land in plain integers. The QgoptTest fixture clears these, builds the table and installs
// the hooks before a test; run then turns a list of words into an argv. Records carry state
// between runs, so a test that needs a fresh first occurrence calls make_table again. The closing
// tests call the conflict, value and word-splitting helpers directly.
std::vector<std::string> lines;
int qgopt_capture(const char *line)
{
    lines.push_back(line);
    return 0;
}
std::vector<uint32_t> applied;
void after(uint32_t id)
{
    applied.push_back(id);
}
std::string helpAsked;
void help(const char *option)
{
    helpAsked = option;
}
std::vector<std::string> files;
void file(const char *name)
{
    files.push_back(name);
}
std::string chip;
void on_chip(qgopt_t *, const char *arg)
{
    chip = arg ? arg : "";
}


uint32_t opt, warnLevel, quiet, verbose, errors;
std::string asmfileArg;

// Ids are bit masks combined into opt, and some hold several bits: 0x10201 is 0x10000, 0x200 and
// 0x1, so bit 0x1 belongs to "1", "2" and "asm" alike. The fourth field receives the text after a
// colon, and a semicolon in a name separates two spellings.
qgopt_subopt_t opt_subs[] = {
    {0x101, "1", "", nullptr, 0},
    {0x10201, "2", "", nullptr, 0},
    {0x20000, "speed", "", nullptr, 0},
    {0x1, "asm", nullptr, nullptr, 0},
    {0x2, "asmfile", "", &asmfileArg, 0},
    {0x100000, "stable;invariant", nullptr, nullptr, QGOPT_NOTALL},
    {0, nullptr, nullptr, nullptr, 0},
};
qgopt_subopt_t warn_subs[] = {
    {static_cast<uint32_t>(-3), "-3", "", nullptr, 0},
    {0, "0", "", nullptr, QGOPT_DEFAULT},
    {5, "5", "", nullptr, 0},
    {0, nullptr, nullptr, nullptr, 0},
};

std::vector<qgopt_t> make_table()
{
    qgopt_t none{};
    std::vector<qgopt_t> t;
    // The returned reference points into the vector and is good only until the next push_back, so
    // it is used at once, and sub-options are attached through t.back() before another record is
    // added.
    auto add = [&](uint32_t id, const char *name, uint32_t rank, uint32_t flags, uint32_t kind) -> qgopt_t & {
        qgopt_t r = none;
        r.id = id;
        r.name = name;
        r.rank = rank;
        r.flags = flags;
        r.kind = kind;
        t.push_back(r);
        return t.back();
    };
    add(1, "chip", 2000, QGOPT_ARG, QGOPT_CALLBACK).call = on_chip;
    add(2, "opt", 9000, QGOPT_OPTARG, QGOPT_BITS).var = &opt;
    t.back().subopts = opt_subs;
    add(3, "warn", 9000, QGOPT_OPTARG, QGOPT_CHOICE).var = &warnLevel;
    t.back().subopts = warn_subs;
    add(4, "Q", 9990, 0, QGOPT_FLAG).var = &quiet;
    add(5, "V", 9990, 0, QGOPT_COUNTER).var = &verbose;
    add(6, "errors", 9980, QGOPT_ARG, QGOPT_INTEGER).var = &errors;
    add(7, "forcebank", 100, QGOPT_DEFUNCT, QGOPT_FLAG).var = &quiet;
    add(8, "std", 100, QGOPT_ARG | QGOPT_ONCE, QGOPT_CALLBACK);
    add(9, "O", 100, QGOPT_OPTARG, QGOPT_CALLBACK);
    add(10, nullptr, 5000, 0, QGOPT_CALLBACK);
    add(11, "stop", static_cast<uint32_t>(-1), QGOPT_STOP, QGOPT_FLAG).var = &verbose;
    add(0, nullptr, 0, 0, 0);
    return t;
}

class QgoptTest : public RunScope {
protected:
    void SetUp() override
    {
        RunScope::SetUp();
        set_alert_output(qgopt_capture);
        qgopt_setHooks(after, help);
        lines.clear();
        applied.clear();
        files.clear();
        helpAsked.clear();
        chip.clear();
        asmfileArg.clear();
        opt = 0x300; // a start-up value
        warnLevel = 7;
        quiet = verbose = errors = 0;
        env.set("QV8_OPTIONS", nullptr);
        table = make_table();
    }
    void TearDown() override
    {
        qgopt_resetModule();
        RunScope::TearDown();
    }
    int run(std::vector<std::string> words, const char *name = nullptr)
    {
        // The program name goes in before the pointers are taken, since inserting moves the
        // strings. argv points into this function's own copy of the words, so its entries are
        // valid only until run returns.
        words.insert(words.begin(), "zepc18");
        argv.clear();
        for (auto &w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        return qgopt_process(table.data(), static_cast<int>(words.size()), argv.data(), file, name);
    }
    bool said(const std::string &text) const
    {
        for (auto &l : lines)
            if (l.find(text) != std::string::npos)
                return true;
        return false;
    }
    std::vector<qgopt_t> table;
    std::vector<char *> argv;
};

TEST_F(QgoptTest, EnvironmentThenFileThenCommandLine)
{
    env.set("QV8_OPTIONS", "-Q");
    FILE *f = fopen(".QV8_OPTIONS", "w");
    fputs("--opt=1\r\n", f);
    fclose(f);
    // This hook replaces the fixture's so that opt is recorded as each occurrence is applied, not
    // just at the end.
    qgopt_setHooks([](uint32_t id) {
        if (id == 2 || id == 4)
            applied.push_back(id == 2 ? opt : 0);
    }, help);
    EXPECT_EQ(run({"--opt=2"}, "QV8"), 0);
    ASSERT_EQ(applied.size(), 3u);
    EXPECT_EQ(applied[0], 0u); // -Q, of higher rank
    // The first occurrence drops the start-up 0x300 and gives 0x101; the second adds to that,
    // 0x101 | 0x10201 = 0x10301.
    EXPECT_EQ(applied[1], 0x101u);
    EXPECT_EQ(applied[2], 0x10301u);
    EXPECT_EQ(quiet, 1u);
}

TEST_F(QgoptTest, LongOptionsFileIsReadWhole)
{
    std::string text(20000, ' ');
    // The word fills offsets 16380 to 16386, across the 16384 mark. A reader that broke the text
    // there would see "--op" and "t=2", and the checks below would fail.
    text.replace(16380, 7, "--opt=2");
    FILE *f = fopen(".QV8_OPTIONS", "w");
    fputs(text.c_str(), f);
    fclose(f);
    EXPECT_EQ(run({"-V"}, "QV8"), 0); // without arguments standard input would be read
    EXPECT_EQ(opt, 0x10201u);
    EXPECT_TRUE(lines.empty()) << lines.front();
    EXPECT_TRUE(files.empty());
}

TEST_F(QgoptTest, NoNameUsesOnlyTheCommandLine)
{
    env.set("QV8_OPTIONS", "-Q");
    EXPECT_EQ(run({"-V"}), 0);
    EXPECT_EQ(quiet, 0u);
    EXPECT_EQ(verbose, 1u);
}

TEST_F(QgoptTest, RankOrderNotPosition)
{
    EXPECT_EQ(run({"--chip=X", "-Q", "-V", "-v"}), 0);
    // Case is ignored, so -v counts as a second V. Ranks run from high to low: 9990 for -Q and -V,
    // 5000 for the nameless record, which has its turn without being asked for, then 2000 for
    // --chip.
    EXPECT_EQ((std::vector<uint32_t>{4, 5, 5, 10, 1}), applied);
    EXPECT_EQ(chip, "X");
    EXPECT_EQ(verbose, 2u);
}

TEST_F(QgoptTest, Matching)
{
    // Bare dashes are skipped without a message and are not file names. The optional argument of
    // -O must be attached, so the x after it is a file.
    EXPECT_EQ(run({"-", "--", "-o", "--ERRORS=5", "-O", "x", "--OPT"}), 0);
    EXPECT_EQ(errors, 5u);
    EXPECT_EQ((std::vector<std::string>{"x"}), files);
    EXPECT_EQ(opt, 0u); // first occurrence without a value
    EXPECT_TRUE(lines.empty());
    // A two-dash argument never matches a one-letter record.
    run({"--Q"});
    EXPECT_TRUE(said("(168) unknown option \"--Q\"")) << (lines.empty() ? "" : lines[0]);
    EXPECT_EQ(quiet, 0u);
}

TEST_F(QgoptTest, UnknownOptionIsAnErrorAndTheRunGoesOn)
{
    EXPECT_EQ(run({"--frob", "-Q", "a.c"}), 0);
    EXPECT_TRUE(said("(168) unknown option \"--frob\""));
    EXPECT_EQ(quiet, 1u);
    EXPECT_EQ((std::vector<std::string>{"a.c"}), files);
}

TEST_F(QgoptTest, HelpOnlyAsTheFirstOption)
{
    // A file name does not count as an option, so --chip=help still comes first and nothing is
    // applied. After -Q the same word is a plain value.
    EXPECT_EQ(run({"a.c", "--chip=help", "-Q"}), 1);
    EXPECT_EQ(helpAsked, "--chip");
    EXPECT_TRUE(applied.empty());
    EXPECT_EQ(run({"-Q", "--chip=help"}), 0);
    EXPECT_EQ(chip, "help");
}

TEST_F(QgoptTest, StopEndsProcessing)
{
    // The stop record's rank is -1 as unsigned, the highest possible, so it would be applied ahead
    // of -Q wherever it stood.
    EXPECT_EQ(run({"--stop", "-Q"}), 1);
    EXPECT_EQ((std::vector<uint32_t>{11}), applied);
}

struct SuboptCase {
    std::vector<std::string> args;
    uint32_t opt;
};

TEST_F(QgoptTest, SubOptionLists)
{
    // A plain first list replaces the start-up 0x300, while a leading +, - or empty item edits it:
    // -2 gives 0x300 & ~0x10201 = 0x100. Later occurrences edit the value so far, and a later none
    // or missing value leaves it alone. QGOPT_NOTALL exempts an entry from all in both directions,
    // so -all after +stable leaves 0x100000.
    const SuboptCase cases[] = {
        {{"--opt=+asm"}, 0x301},
        {{"--opt=asm"}, 0x1},
        {{"--opt=asm", "--opt=none"}, 0x1},
        {{"--opt=asm", "--opt"}, 0x1},
        {{"--opt=-2"}, 0x100},
        {{"--opt=+-speed"}, 0x300},
        {{"--opt=,speed"}, 0x20300},
        {{"--opt=all"}, ~0x100000u},
        {{"--opt=+stable", "--opt=-all"}, 0x100000},
        {{"--opt=none"}, 0},
        {{"--opt=SPEED,\n1"}, 0x20101},
        {{"--opt=invariant"}, 0x100000},
    };
    for (const auto &c : cases) {
        table = make_table();
        opt = 0x300;
        run(c.args);
        EXPECT_EQ(opt, c.opt) << c.args[0];
    }
}

TEST_F(QgoptTest, ChoiceAndDefaults)
{
    EXPECT_EQ(run({"--warn"}), 0);
    EXPECT_EQ(warnLevel, 0u);
    table = make_table();
    // A choice takes the first item, minus sign included; the 5 has no effect.
    run({"--warn=-3,5"});
    EXPECT_EQ(warnLevel, static_cast<uint32_t>(-3));
    table = make_table();
    run({"--warn=default"});
    EXPECT_EQ(warnLevel, 0u);

    qgopt_t *o = qgopt_findByName(table.data(), "OPT");
    ASSERT_NE(o, nullptr);
    qgopt_setValue(o, 0x20001);
    EXPECT_EQ(opt, 0x20001u);
    EXPECT_EQ(qgopt_findSubopt(opt_subs, 0x1)->flags & QGOPT_DEFAULT, QGOPT_DEFAULT);
    EXPECT_EQ(qgopt_findSubopt(opt_subs, 0x2)->flags & QGOPT_DEFAULT, 0u);
    EXPECT_EQ(qgopt_findSubopt(opt_subs, 0x101)->flags & QGOPT_DEFAULT, 0u); // not a single bit
    opt = 0;
    qgopt_reset(o);
    EXPECT_EQ(opt, 0x20001u);
    o->count = 1;
    qgopt_parseSubopts(1, "default", opt_subs, o);
    EXPECT_EQ(opt, 0x20001u);
    // The default marks sit in opt_subs, which make_table points at but does not rebuild, so they
    // would outlast this test. 0x300 contains none of the array's one-bit ids.
    qgopt_setValue(o, 0x300);
}

TEST_F(QgoptTest, ColonTexts)
{
    run({"--opt=asmfile:out.s"});
    EXPECT_EQ(asmfileArg, "out.s");
    EXPECT_EQ(opt, 0x2u);
    table = make_table();
    run({"--opt=asm:x"});
    EXPECT_TRUE(said("(1313) asm sub-options (\"x\") ignored"));
    EXPECT_EQ(opt, 0x1u);
}

TEST_F(QgoptTest, Warnings)
{
    run({"--forcebank", "--std=c89", "--std=c99"});
    EXPECT_TRUE(said("(1414) option forcebank is defunct and has no effect"));
    EXPECT_TRUE(said("(2101) duplicate \"std\" option"));
    EXPECT_EQ(quiet, 1u); // a defunct option is still applied
}

TEST_F(QgoptTest, FatalMessages)
{
    struct {
        std::vector<std::string> args;
        const char *message;
    } cases[] = {
        {{"--opt=bogus"}, "\\(923\\) unknown suboption \"bogus\""},
        {{"--chip"}, "\\(924\\) missing argument to \"chip\" option"},
        {{"-Qx"}, "\\(925\\) extraneous argument to \"Q\" option"},
        {{"a.c", "@"}, "\\(931\\) command file not specified"},
        {{"@nofile"}, "\\(141\\) can't open command file \"nofile\""},
        {{"x.c", "y/x.c"}, "\\(1296\\) source file \"y/x.c\" conflicts with \"x.c\""},
    };
    for (auto &c : cases) {
        // With capture off the message reaches stderr, where EXPECT_EXIT matches it. The run
        // happens in a child process, so the parent's table needs no rebuilding between cases.
        set_alert_output(nullptr);
        EXPECT_EXIT(run(c.args), failed_exit, c.message) << c.args[0];
    }
}

TEST_F(QgoptTest, CommandFileReplacesTheCommandLine)
{
    FILE *f = fopen("more", "w");
    fputs("-V 'b c.c'\n--errors=3\n", f);
    fclose(f);
    EXPECT_EQ(run({"a.c", "--chip=X", "@more"}), 0);
    EXPECT_EQ(chip, "");
    EXPECT_EQ(verbose, 1u);
    EXPECT_EQ(errors, 3u);
    EXPECT_EQ((std::vector<std::string>{"b c.c"}), files);
}

// C sources with the same base name clash whatever their directories, and so do assembly sources,
// whose suffixes count alike. Two .p1 files clash by full path, ignoring case. A .p1 or object
// file clashes with a source only when it has no directory: x.p1 clashes with x.c, y/x.p1 does
// not. Other suffixes, or none, do not clash even between identical names.
TEST(QgoptFiles, Conflicts)
{
    struct {
        const char *a, *b;
        bool conflict;
    } cases[] = {
        {"x.c", "y/x.c", true},    {"y/x.c", "x.c", true},     {"y/x.c", "z/x.c", true},
        {"y/x.c", "z/x.p1", false}, {"x.p1", "x.p1", true},    {"d/x.p1", "D/X.P1", true},
        {"d/x.p1", "e/x.p1", false}, {"x.xml", "x.xml", false}, {"X.C", "x.c", true},
        {"x.p1", "x.c", true},     {"y/x.p1", "x.c", false},    {"x", "x", false},
        {"d/x.as", "e/x.as", true}, {"x.as", "e/X.S", true},     {"d/x.asm", "x.sx", true},
        {"x.as", "y.as", false},    {"d/x.as", "x.obj", true},   {"x.o", "d/x.s", true},
        {"x.as", "d/x.obj", false}, {"x.obj", "y.as", false},
    };
    for (auto &c : cases)
        EXPECT_EQ(qgopt_filesConflict(c.a, c.b), c.conflict) << c.a << " " << c.b;
}

TEST(QgoptValues, HexAndRanges)
{
    uint32_t v = 0;
    EXPECT_TRUE(chipinfo_parseHex("1f", &v));
    EXPECT_EQ(v, 0x1fu);
    EXPECT_TRUE(chipinfo_parseHex("0x20=rest", &v));
    EXPECT_EQ(v, 0x20u);
    EXPECT_FALSE(chipinfo_parseHex("", &v));
    EXPECT_FALSE(chipinfo_parseHex("12g", &v));
    // A successful call moves p past one range and its comma, and sets it to null after the last
    // one. A range whose end is missing or below its start is refused.
    const char *p = "0-ff,100-1ff";
    uint32_t lo, hi;
    ASSERT_TRUE(chipinfo_parseRange(&p, &lo, &hi));
    EXPECT_EQ(lo, 0u);
    EXPECT_EQ(hi, 0xffu);
    ASSERT_TRUE(chipinfo_parseRange(&p, &lo, &hi));
    EXPECT_EQ(lo, 0x100u);
    EXPECT_EQ(p, nullptr);
    p = "20-10";
    EXPECT_FALSE(chipinfo_parseRange(&p, &lo, &hi));
    p = "20-";
    EXPECT_FALSE(chipinfo_parseRange(&p, &lo, &hi));
}

TEST(QgoptText, GetargsOverAText)
{
    char **w = getargs_text("-a 'b c'\t\"d\\\"e\"\nf", "QV8");
    ASSERT_EQ(getargs_count(), 5);
    EXPECT_STREQ(w[0], "QV8");
    EXPECT_STREQ(w[2], "b c");
    EXPECT_STREQ(w[3], "d\"e");
    EXPECT_STREQ(w[4], "f");
    cmdline_reset();
}

} // namespace
