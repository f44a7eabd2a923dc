// The command line of the code generator: option values, the optimisation
// letters, device items, the test options and the C modes.
#include <cstring>
#include <string>
#include <vector>

#include "cg_fixture.h"
#include "cg_main.h"
#include "cg_settings.h"
#include "cg_target.h"
#include "cg_testopts.h"
#include "cmode.h"
#include "hash.h"
#include "lists.h"
#include "vector.h"

namespace {

class DriverTest : public CodegenTest {
protected:
    void SetUp() override
    {
        CodegenTest::SetUp();
        cg_main_reset();
        testopts_reset();
    }
    // Runs the option scan over the arguments; the index it stopped at.
    int options(std::vector<std::string> args)
    {
        args.insert(args.begin(), "cgzep18");
        store = args;
        argv.clear();
        for (std::string &a : store)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        bool sawA;
        return cg_options(static_cast<int>(store.size()), argv.data(), &sawA);
    }
    std::vector<std::string> store;
    std::vector<char *> argv;
};

TEST_F(DriverTest, ModeNamesAndNumbers)
{
    options({"-Mfast_ints", "-M3"});
    EXPECT_EQ(modeFlags, MODE_FAST_INTS | MODE_AVOCET);
    options({"-M21", "-Mfoo"});
    EXPECT_EQ(cg_count("bad argument to -M option \"21\""), 1);
    EXPECT_EQ(cg_count("bad argument to -M option \"FOO\""), 1);
}

TEST_F(DriverTest, OptimisationLetters)
{
    struct Case {
        const char *arg;
        int level;
        const char *text;
    } cases[] = {
        {"-Og9s", 9, "Og9s"}, {"-Og1", 1, "Og1"},   {"-Og1s", 9, "Og9s"},  {"-Og5", 9, "Og9"},
        {"-OG0x10", 9, "Og9"}, {"-Og3g5", 9, "Og9"}, {"-Os", 9, "O9s"},     {"-Zf", 9, "O9f"},
        {"-O", 1, "O1"},      {"-Og9k", 9, "Og9k"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arg);
        cg_settings_reset();
        options({c.arg});
        cg_normaliseOptLevel();
        EXPECT_EQ(optLevel, c.level);
        EXPECT_STREQ(cg_optString(), c.text);
    }
    cg_settings_reset();
    options({"-OG0x10"});
    EXPECT_EQ(optLevel, 16); // before normalisation
    cg_settings_reset();
    options({"-Og3g5"});
    EXPECT_EQ(optLevel, 3);
    options({"-OX"});
    EXPECT_EQ(cg_count("unrecognized option \"X\" to -Z"), 1);
}

TEST_F(DriverTest, QuickClearsOnlyEarlierOptimisationBits)
{
    options({"-Os", "-q"});
    EXPECT_FALSE(modeFlags & MODE_SPACEOPT);
    cg_settings_reset();
    options({"-q", "-Os"});
    EXPECT_TRUE(modeFlags & MODE_SPACEOPT);
}

TEST_F(DriverTest, DeviceItems)
{
    options({"-PZEP18F452,foo=1"});
    EXPECT_STREQ(deviceName, "18F452");
    ASSERT_EQ(vec_size(deviceSubopts), 1u);
    EXPECT_STREQ(static_cast<const char *>(vec_elementAt(deviceSubopts, 0)), "foo=1");
}

TEST_F(DriverTest, CpItem)
{
    struct Case {
        const char *item;
        uint32_t size;
        int errors;
    } cases[] = {{"cp=3", 3, 0}, {"cp=2", 2, 0}, {"cp=", 0, 1}, {"cp=x", 0, 1}, {"cp=4", 0, 1}, {"cp=33", 0, 1},
                 {"ptr", 0, 0},  {"foo", 0, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.item);
        cpSize = 0;
        cg_lines.clear();
        vec_t *v = vec_new();
        vec_add(v, const_cast<char *>(c.item));
        mach_chipOptions(v);
        EXPECT_EQ(cpSize, c.size);
        EXPECT_EQ(cg_count("bad format for -P option"), c.errors);
        vec_free(v);
    }
}

TEST_F(DriverTest, PointerSizesWithoutCpTakeTheRomDefault)
{
    // No device: a small program memory.
    EXPECT_EQ(constPtrSize(), 2u);
    EXPECT_EQ(romPtrSize(), 2u);
    cpSize = 3;
    EXPECT_EQ(constPtrSize(), 3u);
}

TEST_F(DriverTest, VolatileSfrRanges)
{
    options({"--volsfrs=F60h-F6Fh,F80h-FFFh"});
    ASSERT_NE(volsfrRanges, nullptr);
    EXPECT_EQ(volsfrRanges->lo, 0xF60u);
    EXPECT_EQ(volsfrRanges->hi, 0xF6Fu);
    ASSERT_NE(volsfrRanges->next, nullptr);
    EXPECT_EQ(volsfrRanges->next->lo, 0xF80u);
    EXPECT_EQ(volsfrRanges->next->hi, 0xFFFu);
    EXPECT_EQ(volsfrRanges->next->next, nullptr);
}

TEST_F(DriverTest, RuntimeStackAndOtherWords)
{
    options({"--runtime=keep", "--RUNTIME=clear", "--runtime=bogus"});
    EXPECT_EQ(runtimeFlags, 5u);
    EXPECT_EQ(cg_count("Unknown runtime option \"bogus\""), 1);
    options({"--stack=AUTO"});
    EXPECT_EQ(data_stack_model, 10u);
    data_stack_model = 0;
    options({"--stack=deep"});
    EXPECT_EQ(data_stack_model, 0u);
    options({"--addrqual=Request", "--son", "--soff", "--std=c99", "--minzor=ALL", "--cacheconst=on"});
    EXPECT_EQ(addrqualPolicy, ADDRQUAL_REQUEST);
    EXPECT_FALSE(sivtEnabled);
    EXPECT_FALSE(c90Mode);
    EXPECT_EQ(minzorFlags, MINZOR_ALL);
    EXPECT_EQ(cacheconstMode, 2u);
    options({"--nosuch", "-X"});
    EXPECT_EQ(cg_count("illegal switch \"-\""), 1);
    EXPECT_EQ(cg_count("illegal switch \"X\""), 1);
}

TEST_F(DriverTest, CModes)
{
    options({"--cmode=ovc"});
    EXPECT_EQ(cmode_get(), CMODE_OVC);
    cmode_reset();
    options({"--cmode=OVC"});
    EXPECT_EQ(cmode_get(), 0u);
    EXPECT_EQ(cg_count("Unknown cmode (OVC)"), 1);
    EXPECT_EQ(cmode_test(0xFF), 0u);
}

TEST_F(DriverTest, TestOptions)
{
    options({"--test=OldBanking"});
    EXPECT_EQ(testopts[TESTOPT_OLDBANKING].enabled, 1u);
    testopts_reset();
    options({"--test=stack=3,,banks"});
    EXPECT_EQ(testopts[TESTOPT_STACK].enabled, 1u);
    EXPECT_STREQ(testopts[TESTOPT_STACK].value, "3");
    EXPECT_EQ(testopts[TESTOPT_BANKS].enabled, 1u);
    EXPECT_EQ(testopts[TESTOPT_BANKS].value, nullptr);
    EXPECT_EQ(testopts[TESTOPT_NOWREG].enabled, 0u);
    testopts_reset();
    options({"--test=stackX,stack="});
    EXPECT_EQ(testopts[TESTOPT_STACK].enabled, 1u);
    EXPECT_EQ(testopts[TESTOPT_STACK].value, nullptr);
}

TEST_F(DriverTest, NameTables)
{
    options({"-B_foo:3", "-B_bar,0", "-B_foo:7", "-B_baz", "-N_f:4:2", "-Q_a:_b", "-W-3!"});
    auto *foo = static_cast<cg_asmref_t *>(hash_lookup(asmRefNames, "_foo"));
    ASSERT_NE(foo, nullptr);
    EXPECT_EQ(foo->count, 3u); // the first record stays
    EXPECT_EQ(static_cast<cg_asmref_t *>(hash_lookup(asmRefNames, "_bar"))->count, 1u);
    EXPECT_EQ(static_cast<cg_asmref_t *>(hash_lookup(asmRefNames, "_baz"))->count, 1u);
    auto *f = static_cast<cg_funcsize_t *>(hash_lookup(asmFuncSizes, "_f"));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->autosize, 4u);
    EXPECT_EQ(f->argsize, 2u);
    EXPECT_STREQ(static_cast<cg_callarc_t *>(hash_lookup(asmCallArcs, "_a"))->callee, "_b");
    EXPECT_EQ(warnLevel, -3);
}

TEST_F(DriverTest, OptionScanStopsAtTheFirstInput)
{
    EXPECT_EQ(options({"-S", "in.p1", "-F"}), 2);
    EXPECT_TRUE(asmComments);
    EXPECT_FALSE(featureScan);
}

} // namespace
