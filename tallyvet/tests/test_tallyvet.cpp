// The checker's own functions: the command line, the number of processes,
// the split of the manifest and the check of one range of lines.
#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "run_scope.h"
#include "scratch.h"
#include "shahash.h"
#include "tallyvet.h"
#include "vector.h"

namespace {

// Runs one command line through tallyvet_parse and hands back its status; the values themselves
// stay in the global tallyvet_settings for the caller to look at. The reset comes first because
// parsing only changes what the arguments name, so values from an earlier call would otherwise
// show through. The arguments start after the program name.
int parse(std::vector<const char *> args)
{
    tallyvet_reset();
    vec_t *v = vec_new();
    for (const char *a : args)
        vec_add(v, const_cast<char *>(a));
    int status = tallyvet_parse(v);
    vec_free(v);
    return status;
}

TEST(TallyvetArgs, SettingsFromTheCommandLine)
{
    // The manifest is given as a relative path below, so the test needs a working directory it
    // knows.
    ScratchDir s;
    ASSERT_EQ(chdir(s.path().c_str()), 0);
    std::string cwd = s.path();
    // "-gx" and "other" are neither an error nor a reason to stop: the status is still -1.
    EXPECT_EQ(parse({"-g", "-v", "-v", "--manifest=m", "--instdir=/abs/inst", "--tasks=3", "-gx", "other"}), -1);
    // A reference to the global, not a copy, so the checks after the second parse see the new
    // values.
    const tallyvet_settings_t &t = tallyvet_settings;
    EXPECT_TRUE(t.tv_generate);
    EXPECT_FALSE(t.tv_check);
    EXPECT_EQ(t.tv_level, 3);
    // One side is a std::string, so this compares the text; the next check has a C string on both
    // sides and needs EXPECT_STREQ.
    EXPECT_EQ(t.tv_manifest, cwd + "/m");
    EXPECT_STREQ(t.tv_instdir, "/abs/inst");
    EXPECT_EQ(t.tv_tasks, 3);
    EXPECT_FALSE(t.tv_range);

    // The range mode silences the process, whatever came before.
    EXPECT_EQ(parse({"-v", "--check=4096,106,210", "-c"}), -1);
    EXPECT_TRUE(t.tv_range);
    EXPECT_TRUE(t.tv_check);
    EXPECT_EQ(t.tv_position, 4096);
    EXPECT_EQ(t.tv_first, 106u);
    EXPECT_EQ(t.tv_last, 210u);
    EXPECT_EQ(t.tv_level, 0);
    // The manifest and the task limit of the first command line are gone, which shows that each
    // parse starts from the reset settings.
    EXPECT_EQ(t.tv_manifest, nullptr);
    EXPECT_EQ(t.tv_tasks, -1);
    // Leaves the scratch directory before s goes out of scope, so that later tests do not start in
    // it.
    ASSERT_EQ(chdir("/"), 0);
}

TEST(TallyvetArgs, MalformedValuesEndAtOnce)
{
    struct {
        const char *arg;
        const char *message;
    } cases[] = {
        {"--check=12", "Invalid syntax for option: --check\n"},
        {"--check=0,5", "Invalid syntax for option: --check\n"},
        {"--check=x,0,5", "Invalid syntax for option: --check\n"},
        {"--check=0,-1,5", "Invalid syntax for option: --check\n"},
        {"--check=0,1,5,7", "Invalid syntax for option: --check\n"},
        {"--check=0,1,99999999999", "Invalid syntax for option: --check\n"},
        {"--tasks=four", "Invalid syntax for option: --tasks\n"},
        {"--tasks=", "Invalid syntax for option: --tasks\n"},
    };
    for (const auto &c : cases) {
        testing::internal::CaptureStderr();
        // The malformed value stands between two good arguments, so its status must win over
        // theirs.
        EXPECT_EQ(parse({"-c", c.arg, "--instdir=/x"}), 1) << c.arg;
        // The whole of standard error is compared: the message must come once, with nothing around
        // it.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message) << c.arg;
    }
}

TEST(TallyvetArgs, HelpEndsAtOnceWithZero)
{
    for (const char *arg : {"-h", "--help"}) {
        testing::internal::CaptureStdout();
        // "--check=1" is malformed and would give 1 if it were read; 0 shows that parsing stops at
        // the help option.
        EXPECT_EQ(parse({arg, "--check=1"}), 0) << arg;
        std::string out = testing::internal::GetCapturedStdout();
        // rfind with position 0 can match only at the start, so this is a prefix test.
        EXPECT_EQ(out.rfind("Veltrona Tallyvet V2.50\n\nOptions:\n  -g          ", 0), 0u) << out;
        EXPECT_NE(out.find("\n  --tasks=<argument>           Specify how many parallel tasks"), std::string::npos);
        EXPECT_NE(out.find("\n\n\nExample usage:\n"), std::string::npos);
    }
}

TEST(TallyvetArgs, DecisionOrder)
{
    // Each case repairs the complaint before it, which fixes the order of the checks: "-g -c"
    // alone is told about the directory, and the conflict is reported only once a directory is
    // given.
    struct {
        std::vector<const char *> args;
        const char *error;
    } cases[] = {
        {{"-g", "-c"}, "Missing installation directory. Please specify the tool path with the option: --instdir=path\n"},
        {{"-g", "-c", "--instdir=/"},
         "Both the generate -g and check -c options were provided. Only one can be accepted\n"},
        {{"-v", "--instdir=/"}, "Missing generate -g or check -c options. One of them must be provided\n"},
    };
    for (const auto &c : cases) {
        // Parsing accepts contradictory or incomplete options; only tallyvet_run judges them.
        ASSERT_EQ(parse(c.args), -1);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        EXPECT_EQ(tallyvet_run(), 1);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.error);
        EXPECT_EQ(out.rfind("Veltrona Tallyvet", 0), 0u) << "help text first";
    }
}

TEST(TallyvetTasks, ProcessCount)
{
    // Without a task limit the count is the largest n up to 4 a processor for which lines / n,
    // rounded down, is above 100: 2000 / 19 = 105 passes, 2000 / 20 does not. 202 lines allow 2
    // processes (101 each), 200 only 1. A positive limit is taken as it is, up to 4 a processor
    // and 256 in all, even for 10 lines. One processor without a limit gives 1.
    struct {
        unsigned lines, cpus;
        int tasks;
        unsigned n;
    } cases[] = {
        {2000, 8, -1, 19},  // 2000 / 20 = 100 is not above 100
        {3300, 8, -1, 32},  // 3300 / 32 = 103
        {2000, 1, -1, 1},
        {2000, 8, 1, 1},
        {2000, 8, 5, 5},
        {10, 8, 100, 32},   // at most 4 a processor
        {5000, 1, 3, 3},
        {5000, 1, 9, 4},
        {100000, 200, -1, 256}, // at most 256
        {100000, 200, 1000, 256},
        {200, 8, -1, 1},
        {202, 8, -1, 2},
        {32, 8, -1, 32},    // no fewer processes than lines
        {33, 8, -1, 1},
        {0, 8, -1, 32},
        {2000, 8, 0, 19},
    };
    for (const auto &c : cases)
        EXPECT_EQ(tallyvet_task_count(c.lines, c.cpus, c.tasks), c.n)
            << c.lines << " lines, " << c.cpus << " processors, tasks " << c.tasks;
}

// Line starts of a manifest whose line k is k + 10 bytes long.
std::vector<long> line_index(unsigned lines)
{
    std::vector<long> index;
    long pos = 0;
    for (unsigned k = 0; k < lines; k++) {
        index.push_back(pos);
        // The starts run 0, 10, 21, 33 and so on; uneven lengths make a position taken from the
        // wrong line show up.
        pos += k + 10;
    }
    return index;
}

TEST(TallyvetSplit, RangesOfTheUsualSplit)
{
    std::vector<long> index = line_index(2000);
    std::vector<tallyvet_range_t> r = tallyvet_split(index, 19);
    ASSERT_EQ(r.size(), 19u);
    EXPECT_EQ(r[0].r_first, 0u);
    EXPECT_EQ(r[0].r_last, 105u);
    EXPECT_EQ(r[0].r_position, 0);
    EXPECT_EQ(r[1].r_first, 106u);
    EXPECT_EQ(r[1].r_last, 210u);
    EXPECT_EQ(r[1].r_position, index[106]);
    EXPECT_EQ(r[18].r_first, 1891u);
    EXPECT_EQ(r[18].r_last, 2000u);
    EXPECT_EQ(tallyvet_split(line_index(3300), 32).size(), 32u);
    EXPECT_TRUE(tallyvet_split({}, 8).empty());
}

// Where a plain share of L / n per child would leave lines out or give a
// child nothing: every line still falls in exactly one range.
TEST(TallyvetSplit, EveryLineExactlyOnce)
{
    struct {
        unsigned lines, n;
        size_t ranges;
    } cases[] = {
        {2000, 19, 19}, {10, 5, 5},   {10, 2, 2},   {10, 10, 9}, {10, 32, 9}, {250, 100, 100},
        {1, 8, 1},      {2, 2, 1},    {3, 2, 2},    {7, 1, 1},   {5000, 7, 7}, {299, 3, 3},
    };
    for (const auto &c : cases) {
        std::vector<long> index = line_index(c.lines);
        std::vector<tallyvet_range_t> r = tallyvet_split(index, c.n);
        EXPECT_EQ(r.size(), c.ranges) << c.lines << " lines, " << c.n;
        std::vector<int> seen(c.lines, 0);
        for (const tallyvet_range_t &x : r) {
            // Fatal, because r_first is used as an index just below.
            ASSERT_LT(x.r_first, c.lines);
            ASSERT_LE(x.r_first, x.r_last);
            EXPECT_EQ(x.r_position, index[x.r_first]);
            // The last range may end at the number of lines, so the loop also stops at the size of
            // seen.
            for (unsigned k = x.r_first; k <= x.r_last && k < c.lines; k++)
                seen[k]++;
        }
        // A count of 0 is a gap between ranges, 2 an overlap.
        for (unsigned k = 0; k < c.lines; k++)
            EXPECT_EQ(seen[k], 1) << "line " << k << " of " << c.lines << ", " << c.n << " processes";
    }
}

// An installation of a few files and a manifest written by hand.
class TallyvetRange : public testing::Test {
protected:
    // The settings are global to the process, so they are reset for each test and the messages
    // turned off. The files f0 to f5 differ in content, so no digest fits another file.
    void SetUp() override
    {
        tallyvet_reset();
        tallyvet_settings.tv_level = 0;
        inst_ = s_ / "inst";
        manifest_ = s_ / "manifest";
        mkdir(inst_.c_str(), 0755);
        mkdir((inst_ + "/bin").c_str(), 0755);
        for (int i = 0; i < 6; i++)
            write_file(file(i), "file " + std::to_string(i));
    }
    std::string file(int i) const { return inst_ + "/bin/f" + std::to_string(i); }
    // The line the writer would give file i.
    std::string line(int i) const
    {
        // The digest is taken from the file as it is at the call; a line built before a file
        // changes keeps the old digest.
        return std::string(sha256_file_hex(file(i).c_str())) + " *./bin/f" + std::to_string(i) + "\n";
    }
    bool check(const std::string &text, long position, unsigned first, unsigned last)
    {
        write_file(manifest_, text);
        return check_manifest_range(manifest_.c_str(), inst_.c_str(), position, first, last);
    }
    ScratchDir s_;
    std::string inst_, manifest_;
};

TEST_F(TallyvetRange, LinesOfTheRangeOnly)
{
    // SetUp creates no f9, so any range that includes this line, number 2 counted from 0, must
    // fail.
    std::string bad = std::string(64, '0') + " *./bin/f9\n";
    std::string text = line(0) + line(1) + bad + line(3) + line(4);
    long third = long(line(0).size() + line(1).size());
    long fourth = third + long(bad.size());
    // A position of 0 or -1 with first = 3 must still pass over the bad line unchecked. A last
    // line beyond the end is accepted, up to UINT_MAX, where last + 1 would wrap to 0; a range
    // without any line fails.
    struct {
        long position;
        unsigned first, last;
        bool ok;
    } cases[] = {
        {0, 0, 1, true},       {0, 0, 2, false},       {0, 3, 4, true},       {0, 3, 100, true},
        {-1, 3, 4, true},      {fourth, 3, 4, true},   {fourth, 3, 3, true},  {third, 2, 4, false},
        {fourth, 3, UINT_MAX, true},
        {0, 5, 9, false},      // past the end: no data
        {fourth, 4, 3, false}, // an empty range
    };
    for (const auto &c : cases)
        EXPECT_EQ(check(text, c.position, c.first, c.last), c.ok)
            << "position " << c.position << ", lines " << c.first << " to " << c.last;
}

TEST_F(TallyvetRange, WhatALineMustHold)
{
    std::string good = line(0);
    std::string upper = good.substr(0, 64);
    for (char &ch : upper)
        ch = char(toupper(ch));
    std::string digest = good.substr(0, 64);
    // Opening a pipe for reading waits for a writer, and there is none: a check that opened it
    // would hang.
    ASSERT_EQ(mkfifo((inst_ + "/bin/pipe").c_str(), 0644), 0);
    ASSERT_EQ(mkdir((s_ / "outside").c_str(), 0755), 0);
    // Same content as f0, so the digest matches and only the location can cause the refusal.
    write_file(s_ / "outside/f0", "file 0");
    struct {
        std::string text;
        bool ok;
    } cases[] = {
        {good, true},
        {digest + " ./bin/f0\n", true},          // no asterisk
        {digest + " *.\\bin\\f0\r\n", true},     // backslashes, a CR-LF line end
        {digest + " *bin/f0", true},             // no line end
        {upper + " *./bin/f0\n", false},
        {digest + " *./bin/f1\n", false},        // changed
        {digest + " *./bin/missing\n", false},
        {digest + " *./bin\n", false},           // a directory
        {digest + " *./bin/pipe\n", false},      // never opened
        {digest + " *../outside/f0\n", false},   // outside the installation
        {digest + " *" + s_.path() + "/outside/f0\n", false},
        {digest + "\n", false},                  // no blank
        {good + "\n", false},                    // an empty line
        {"", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(check(c.text, 0, 0, 10), c.ok) << c.text;
}

TEST_F(TallyvetRange, MissingInstallationOrManifest)
{
    // The manifest is valid, so in each call below only the missing path can cause the failure.
    write_file(manifest_, line(0));
    EXPECT_FALSE(check_manifest_range(manifest_.c_str(), (s_ / "none").c_str(), 0, 0, 1));
    EXPECT_FALSE(check_manifest_range((s_ / "none").c_str(), inst_.c_str(), 0, 0, 1));
    EXPECT_FALSE(check_manifest(manifest_.c_str(), (s_ / "none").c_str()));
    EXPECT_FALSE(check_manifest((s_ / "none").c_str(), inst_.c_str()));
    EXPECT_FALSE(generate_manifest(manifest_.c_str(), (s_ / "none").c_str()));
}

// One process: the whole check runs here, without children.
TEST_F(TallyvetRange, WholeCheckInThisProcess)
{
    EnvGuard env;
    env.set("bamboo_capability_Cores", "8");
    // With no limit, so few lines on 8 processors would ask for 32 processes; a limit of 1 keeps
    // it to one.
    tallyvet_settings.tv_tasks = 1;
    std::string text = line(0) + line(1) + line(2);
    write_file(manifest_, text);
    EXPECT_TRUE(check_manifest(manifest_.c_str(), inst_.c_str()));
    // The manifest still holds the digest of the old content.
    write_file(file(2), "changed");
    EXPECT_FALSE(check_manifest(manifest_.c_str(), inst_.c_str()));
    // An empty manifest gives no ranges to check, yet that must not count as success.
    write_file(manifest_, "");
    EXPECT_FALSE(check_manifest(manifest_.c_str(), inst_.c_str()));
}

} // namespace
