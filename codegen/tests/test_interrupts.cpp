// Interrupt levels: where functions are entered, the target's two level
// rules, level suffixes, the option values, and the levels in use as the
// feature scan stores them.
#include <string>
#include <vector>

#include "alert.h"
#include "cg_fixture.h"
#include "cg_interim.h"
#include "cg_main.h"
#include "cg_settings.h"
#include "cg_target.h"
#include "chipinfo.h"
#include "hash.h"
#include "interrupts.h"
#include "lex.h"
#include "metadata.h"
#include "scratch.h"
#include "space_fixture.h"
#include "stringcache.h"
#include "zep1x.h"

namespace {

class InterruptsTest : public CodegenTest {
protected:
    void TearDown() override
    {
        cg_curfunc = nullptr;
        asmRefNames = nullptr;
        if (cg_chip)
            chipinfo_free(cg_chip);
        cg_chip = nullptr;
        CodegenTest::TearDown();
    }
    static sym_symbol_t *fn(const char *name, const char *type)
    {
        sym_symbol_t *s = makeSym(name, type);
        s->s_basename = strcache_dup(name);
        return s;
    }
    // Enters the function read while intlevel is the mask; the intlevel it
    // leaves.
    static uint32_t enterAt(sym_symbol_t *s, uint32_t mask)
    {
        intlevel = mask;
        int_addFunction(s);
        const uint32_t left = intlevel;
        intlevel = 1;
        return left;
    }
    static bool atLevel(const sym_symbol_t *s, uint32_t level)
    {
        vec_t *fns = int_levelFunctions(level);
        return fns && vec_contains(fns, s);
    }
};

TEST_F(InterruptsTest, WhereFunctionsAreEntered)
{
    struct Case {
        const char *type;
        uint32_t readAt, level, mask;
    } cases[] = {
        {"LI(v", 1, 1, 2}, // low priority from the main level
        {"I(v", 1, 2, 4},  // high priority
        {"LI(v", 4, 2, 4}, // read inside level 2: the qualifier does not move it
        {"I(v", 2, 1, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.type) + " at " + std::to_string(c.readAt));
        int_reset();
        sym_symbol_t *isr = fn("_isr", c.type);
        ASSERT_TRUE(int_isISR(isr));
        const uint32_t uses = isr->s_uses;
        EXPECT_EQ(enterAt(isr, c.readAt), c.mask);
        EXPECT_EQ(int_usedLevels(), c.mask);
        EXPECT_TRUE(atLevel(isr, c.level));
        EXPECT_EQ(int_functionLevel(isr), c.level);
        EXPECT_EQ(isr->s_uses, uses + 1); // used although nothing calls it
    }
    EXPECT_TRUE(cg_lines.empty());

    // A function assembly code names, read at the main level, goes to the
    // low-priority level without raising the levels in use or an error.
    int_reset();
    sym_symbol_t *a = fn("_isra", "I(v"), *b = fn("_isrb", "I(v");
    enterAt(fn("_lo1", "LI(v"), 1);
    enterAt(fn("_lo2", "LI(v"), 4); // level 2 now holds one
    sym_symbol_t *asmfn = fn("_fromasm", "(v");
    EXPECT_FALSE(int_isISR(asmfn));
    EXPECT_EQ(enterAt(asmfn, 1), 2u);
    EXPECT_TRUE(atLevel(asmfn, 1));
    EXPECT_EQ(asmfn->s_uses, 1u);
    EXPECT_EQ(int_usedLevels(), 6u);
    EXPECT_TRUE(cg_lines.empty()) << cg_lines[0];

    // Entered at both levels: the higher one answers; all interrupt
    // functions in level order.
    sym_symbol_t *shared = fn("_shared", "(v");
    enterAt(shared, 2);
    enterAt(shared, 4);
    EXPECT_EQ(int_functionLevel(shared), 2u);
    EXPECT_EQ(int_functionLevel(a), 0u);
    enterAt(b, 4);
    vec_t *all = int_allISRFunctions();
    std::vector<std::string> names;
    for (uint32_t i = 0; i < vec_size(all); i++)
        names.emplace_back(static_cast<sym_symbol_t *>(vec_elementAt(all, i))->s_basename);
    vec_free(all);
    EXPECT_EQ(names, (std::vector<std::string>{"_lo1", "_fromasm", "_shared", "_lo2", "_shared", "_isrb"}));
    EXPECT_EQ(int_levelFunctions(3), nullptr);
    EXPECT_EQ(int_getLevel(2)->i_level, 2u);
    EXPECT_FALSE(int_levelHasSIVT(2));
}

TEST_F(InterruptsTest, MasksOutsideOneLevel)
{
    // Two bits: 692, and the lower level is used.
    sym_symbol_t *two = fn("_two", "I(v");
    EXPECT_EQ(enterAt(two, 6), 6u);
    EXPECT_EQ(cg_count("more than one interrupt level is associated with the interrupt function \"_two\""), 1);
    EXPECT_TRUE(atLevel(two, 1));
    // Above the target's levels: 1179 names the limit; the record is made.
    sym_symbol_t *high = fn("_high", "I(v");
    enterAt(high, 8);
    EXPECT_EQ(cg_count("interrupt level for function \"_high\" cannot exceed 2"), 1);
    EXPECT_TRUE(atLevel(high, 3));
    EXPECT_EQ(int_functionLevel(high), 0u); // only the target's levels are searched
    EXPECT_EQ(int_usedLevels(), 6u | 8u);
    // Bit 0 of --interrupts= never becomes a level in use.
    int_reset();
    int_addLevelMask(4);
    EXPECT_EQ(int_usedLevels(), 4u);
}

TEST_F(InterruptsTest, WhatCountsAsAnInterruptFunction)
{
    EXPECT_FALSE(int_isISR(nullptr));
    EXPECT_TRUE(int_isISR(fn("_a", "I(v")));
    EXPECT_FALSE(int_isISR(fn("_b", "LI*v"))); // a qualified object is no function
    sym_symbol_t *spec = fn("_c", "(v");
    EXPECT_FALSE(int_isISR(spec));
    static sym_spec_t record = {"__interrupt", nullptr};
    symAddSpecifier(spec, &record);
    EXPECT_TRUE(int_isISR(spec));
    EXPECT_TRUE(int_isMain(fn("_main", "(i")));
    EXPECT_FALSE(int_isMain(fn("_main2", "(i")));
    EXPECT_EQ(mach_int_funcLevelMask(fn("_d", "(v")), 2u);
    EXPECT_EQ(mach_int_funcLevelMask(fn("_e", "LI(v")), 2u);
    EXPECT_EQ(mach_int_funcLevelMask(fn("_f", "I(v")), 4u);
}

TEST_F(InterruptsTest, PlainInterruptFunctionsSharingALevel)
{
    struct Case {
        const char *file, *device;
        bool firstHasFlags;
        int reports;
    } cases[] = {{"zepc-18.ini", "ZEP18F452", false, 1},
                 {"ini/zep18xv300.ini", "ZEP18XV300", false, 0}, // hardware vector table
                 {"zepc-18.ini", "ZEP18F452", true, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.device + std::string(c.firstHasFlags ? " with flags groups" : ""));
        int_reset();
        cg_lines.clear();
        if (cg_chip)
            chipinfo_free(cg_chip);
        cg_chip = chipinfo_find((QV8_VERSION_DIR "/zep/dat/" + std::string(c.file)).c_str(), c.device);
        ASSERT_NE(cg_chip, nullptr);
        sym_symbol_t *first = fn("_first", "I(v"), *second = fn("_second", "I(v");
        if (c.firstHasFlags)
            first->s_intspec = cgFlagsSpecifier();
        enterAt(first, 1);
        enterAt(fn("_helper", "(v"), 4); // not an interrupt function: never named
        enterAt(second, 1);
        EXPECT_EQ(cg_count("multiple non-H/SIVT interrupt functions (_second and _first) defined at interrupt level 2"),
                  c.reports);
        EXPECT_EQ(cg_count("_helper"), 0);
        EXPECT_EQ(int_levelMaskHasSIVT(4), c.firstHasFlags);
    }
    // Every plain one already there is named.
    int_reset();
    enterAt(fn("_one", "I(v"), 1);
    enterAt(fn("_two", "I(v"), 1);
    cg_lines.clear();
    enterAt(fn("_three", "I(v"), 1);
    EXPECT_EQ(cg_count("(_three and _one)"), 1);
    EXPECT_EQ(cg_count("(_three and _two)"), 1);
}

TEST_F(InterruptsTest, LevelSuffixes)
{
    EXPECT_STREQ(int_levelSuffix(1), "");
    const char *i2 = int_levelSuffix(4);
    EXPECT_STREQ(i2, "i2");
    EXPECT_EQ(i2, strcache_dup("i2"));
    EXPECT_EQ(int_levelSuffix(4), i2);
    EXPECT_EQ(int_maskToLevel(2), 1u);

    // The suffix of the function being read.
    intlevel = 4;
    EXPECT_STREQ(int_curLevelSuffix(), "i2"); // outside a function too
    cg_curfunc = fn("_body", "(v");
    EXPECT_EQ(int_curLevelSuffix(), i2);
    cg_curfunc->s_flags2 |= S2_REENTRANT;
    EXPECT_STREQ(int_curLevelSuffix(), "");
    cg_curfunc->s_flags2 &= ~S2_REENTRANT;
    asmRefNames = hash_new(7, hash_strhash, hash_strcmp);
    hash_insert(asmRefNames, cg_curfunc->s_basename, cg_curfunc);
    EXPECT_STREQ(int_curLevelSuffix(), "");
    asmRefNames = nullptr;
    for (uint32_t mask : {0u, 1u, 5u}) {
        intlevel = mask;
        EXPECT_STREQ(int_curLevelSuffix(), "") << mask;
    }
    intlevel = 1;
    int_addFunction(fn("_lo", "LI(v"));
    EXPECT_EQ(int_getLevel(1)->i_suffix, int_levelSuffix(2));
    intlevel = 1;

    // The levels a function is called from.
    struct Range {
        uint16_t called;
        uint32_t lowest, highest;
    } ranges[] = {{5, 1, 4}, {6, 2, 4}, {2, 2, 2}, {1, 1, 1}};
    for (const Range &r : ranges) {
        sym_symbol_t *s = fn("_called", "(v");
        s->s_ointlevel = r.called;
        EXPECT_EQ(int_lowestLevel(s), r.lowest) << r.called;
        EXPECT_EQ(int_highestLevel(s), r.highest) << r.called;
    }
}

TEST_F(InterruptsTest, UnusedVectorsAndStartUpTableBase)
{
    EXPECT_EQ(int_getUndefHandling(), UNDEFINTS_UNKNOWN);
    EXPECT_EQ(int_setUndefHandling("RESET"), UNDEFINTS_RESET);
    EXPECT_STREQ(int_getUndefKeyword(), "reset");
    EXPECT_STREQ(int_getUndefDescription(), "RESET instruction");
    EXPECT_EQ(int_setUndefHandling("SelfJmp"), UNDEFINTS_SELFJMP);
    EXPECT_STREQ(int_getUndefDescription(), "jump-to-self instruction");
    EXPECT_FALSE(int_isUndefKeyword("often"));
    EXPECT_FALSE(int_isUndefKeyword(""));
    EXPECT_TRUE(int_isUndefKeyword("IGNORE"));

    EXPECT_EQ(int_getIvtbaseInit(), HIVTBASE_UNKNOWN);
    struct Base {
        const char *arg;
        int32_t value;
    } bases[] = {{"none", HIVTBASE_NONE}, {"default", HIVTBASE_DEFAULT}, {"300", 0x300}, {"7FFFFFFF", 0x7FFFFFFF},
                 {"abc", 0xABC}};
    for (const Base &b : bases) {
        ASSERT_TRUE(int_isIvtbaseArg(b.arg)) << b.arg;
        int_setIvtbaseInit(b.arg);
        EXPECT_EQ(int_getIvtbaseInit(), b.value) << b.arg;
    }
    for (const char *bad : {"", "3G0", "0x300", "-1", "80000000", "None", "300 "})
        EXPECT_FALSE(int_isIvtbaseArg(bad)) << bad;
}

// The feature scan's record of the levels in use, through the options and a
// program read in.
class LevelsScanTest : public SpaceTest {
protected:
    void SetUp() override
    {
        SpaceTest::SetUp();
        spaces({"1:DATA:0@BANK0=060h-0FFh", "1:CODE:0@ROM=0h-7FFFh"});
    }
    void TearDown() override
    {
        if (cg_metadata)
            md_free(cg_metadata);
        cg_metadata = nullptr;
        cg_main_reset();
        SpaceTest::TearDown();
    }
    md_metadata_t *scan(std::vector<std::string> args, const char *p1)
    {
        args.insert(args.begin(), "cgzep18");
        std::vector<char *> argv;
        for (std::string &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        bool sawA;
        cg_options(static_cast<int>(args.size()), argv.data(), &sawA);
        cg_interruptOptions();
        vec_t *inputs = vec_new();
        vec_add(inputs, const_cast<char *>(strcache_printf("%s/tests/p1/%s", QV8_TEST_DATA, p1)));
        lexReadInputs(inputs);
        EXPECT_FALSE(alert_has_errors());
        cg_metadata = md_new();
        pfDump();
        const std::string file = dir / "md";
        cg_writeMetadata(cg_metadata, file.c_str());
        FILE *f = fopen(file.c_str(), "rb");
        EXPECT_NE(f, nullptr);
        md_metadata_t *back = md_new();
        EXPECT_TRUE(f && md_read(back, f));
        if (f)
            fclose(f);
        return back;
    }
    ScratchDir dir;
};

TEST_F(LevelsScanTest, LowPriorityInterruptFunction)
{
    md_metadata_t *m = scan({"-F"}, "isr_low.p1");
    EXPECT_TRUE(featureScan);
    EXPECT_EQ(md_getAttribute(m, "any_interrupts___"), 2u);
    EXPECT_EQ(md_getAttribute(m, "any_indir_calls___"), 0u);
    md_free(m);
    EXPECT_EQ(int_functionLevel(symLookup("_tick")), 1u);
    EXPECT_EQ(int_functionLevel(symLookup("_main")), 0u);
}

TEST_F(LevelsScanTest, LevelsNamedOnTheCommandLine)
{
    md_metadata_t *m = scan({"-F", "--interrupts=4", "-B_work"}, "no_isr.p1");
    EXPECT_EQ(md_getAttribute(m, "any_interrupts___"), 4u);
    EXPECT_EQ(md_getAttribute(m, "any_indir_calls___"), 1u); // _main calls through _fp
    md_free(m);
    // The function assembly code names went to the low-priority level as
    // its body began, and main stayed out of the levels.
    sym_symbol_t *work = symLookup("_work"), *mainFn = symLookup("_main");
    ASSERT_TRUE(work && mainFn);
    EXPECT_EQ(int_functionLevel(work), 1u);
    EXPECT_GE(work->s_uses, 1u);
    EXPECT_EQ(int_functionLevel(mainFn), 0u);
    EXPECT_EQ(intlevel, 1u); // back at the main level after each body
    // The main level's bit is dropped.
    cg_main_reset();
    int_reset();
    cg_interruptLevels = 5;
    cg_interruptOptions();
    EXPECT_EQ(int_usedLevels(), 4u);
}

} // namespace
