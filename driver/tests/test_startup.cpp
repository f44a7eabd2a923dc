// The runtime start-up code written before each link.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "chipinfo.h"
#include "device_fixture.h"
#include "driver.h"
#include "options.h"
#include "registry.h"
#include "scratch.h"
#include "state.h"
#include "zep18_memory.h"

namespace {

// Has driver_writeStartup produce the start-up assembly for a pre-link or a final link and checks
// the text. The fixture writes a devices.ini with two devices, ZEP18T1 and ZEP18T2, the latter
// with a vector table. A test selects one, sets options in ov and link results in
// driver_startupFacts, and calls write, which returns the output as a string. Both are global, so
// a change holds for later writes in the same test. StartupGolden at the end compares whole
// outputs for an installed device with stored files.
class StartupTest : public testing::Test {
protected:
    void SetUp() override
    {
        options_reset();
        state_reset();
        driver_reset();
        chipinfo_reset();
        reg_reset();
        options_setDefaults(false);
        std::string text = zep18_section("ZEP18T1") + zep18_section("ZEP18T2", ivt_keys, "ZEP18XV");
        FILE *f = fopen((dir / "devices.ini").c_str(), "w");
        fputs(text.c_str(), f);
        fclose(f);
    }
    void TearDown() override
    {
        options_reset();
        state_reset();
        driver_reset();
        chipinfo_reset();
        reg_reset();
    }
    void select(const char *name)
    {
        // The device held so far is freed first, so a test may select repeatedly, as the loop over
        // cases does.
        if (co.device)
            chipinfo_free(co.device);
        co.device = chipinfo_get((dir / "devices.ini").c_str(), name);
    }
    std::string write(bool prelink)
    {
        FILE *f = tmpfile();
        driver_writeStartup(f, prelink);
        std::string out;
        rewind(f);
        char buf[4096];
        for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;)
            out.append(buf, n);
        fclose(f);
        return out;
    }
    static size_t count(const std::string &text, const std::string &what)
    {
        size_t n = 0;
        // The search resumes one character after each hit, so overlapping occurrences would be
        // counted too.
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            n++;
        return n;
    }
    ScratchDir dir;
};

TEST_F(StartupTest, PrelinkHasTheStubsAndFallsThroughTheResetVector)
{
    select("ZEP18T1");
    ov.undefints = 1;
    const std::string out = write(true);
    // Searching backwards from position 0 can match only at the very start, so this checks that
    // the output begins with the processor line.
    EXPECT_EQ(out.rfind("\tprocessor\tZEP18T1\n", 0), 0u) << out;
    EXPECT_NE(out.find("zep18t1.cgen.inc\"\n\n"), std::string::npos);
    EXPECT_NE(out.find("___sp:\n___inthi_sp:\n___intlo_sp:\n___stack_lo:\n___stack_hi:\n"), std::string::npos);
    EXPECT_NE(out.find("\n; No heap to be allocated\n"), std::string::npos);
    EXPECT_NE(out.find("\t; No interrupt routines\n"), std::string::npos);
    EXPECT_NE(out.find("\tpsect\tintcode,class=CODE,delta=1,reloc=2\n"), std::string::npos);
    EXPECT_EQ(out.find("goto start\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\n\n\tpsect\tinit\nstart:\n\tglobal start_initialization\n"), std::string::npos);
    // Two bss lines, as the runtime declares them.
    EXPECT_EQ(count(out, "\tpsect\tbss,class=RAM,space=1,noexec\n"), 2u);

    // With vectors to jump over, or a boot loader, start is jumped to.
    ov.undefints = 2;
    EXPECT_NE(write(true).find("\tglobal start\n\n; jump to start\n\tgoto start\n"), std::string::npos);
    ov.undefints = 1;
    ov.runtime |= 0x40000;
    EXPECT_NE(write(true).find("goto start\n"), std::string::npos);
}

// The final link places cinit right after init when the pre-link's
// start_initialization opens it: init runs on into it, no jump. Otherwise,
// and on a device with a vector table, init jumps.
TEST_F(StartupTest, InitRunsOnIntoCinitThatFollowsIt)
{
    const std::string jump = "\tgoto start_initialization\t;jump to C runtime clear & initialization\n";
    struct {
        const char *device;
        bool prelink, atStart, jumps;
    } cases[] = {
        {"ZEP18T1", false, true, false},
        {"ZEP18T1", false, false, true},
        {"ZEP18T1", true, true, true},
        {"ZEP18T2", false, true, true},
    };
    cf.f_runtime |= RT_CLINK;
    for (const auto &c : cases) {
        select(c.device);
        driver_startupFacts().cinitAtStart = c.atStart;
        const std::string out = write(c.prelink);
        EXPECT_EQ(out.find(jump) != std::string::npos, c.jumps) << c.device << " " << c.prelink << c.atStart << out;
        EXPECT_NE(out.find("\tglobal start_initialization\n"), std::string::npos);
    }
}

TEST_F(StartupTest, VectorTableDevicesDeclareNoInterruptPsects)
{
    select("ZEP18T2");
    const std::string out = write(true);
    EXPECT_EQ(out.find("intcode"), std::string::npos);
    EXPECT_EQ(out.find("No interrupt routines"), std::string::npos);
    EXPECT_NE(out.find("goto start\n"), std::string::npos);
}

TEST_F(StartupTest, OneNopAtTheResetVector)
{
    select("ZEP18T1");
    struct {
        uint32_t debugger, errata;
        // Debugger value 4 asks for a nop by itself, and so does errata bit 0x10 with debugger
        // value 1. When both apply, the debugger's nop serves for the two and no second one is
        // written.
        const char *nop; // null: none
    } cases[] = {
        {1, 0, nullptr},
        {1, 0x10, "\tnop\t; NOP for reset vector (precedes GOTO instruction)\n"},
        {4, 0, "\tnop\t; NOP inserted due to debugger requirements\n\n"},
        {4, 0x10, "\tnop\t; NOP inserted due to debugger requirements\n\n"},
    };
    for (auto &c : cases) {
        ov.debugger = c.debugger;
        ov.errata = c.errata;
        const std::string out = write(true);
        EXPECT_EQ(count(out, "\tnop\t"), c.nop ? 1u : 0u) << out;
        if (c.nop) {
            EXPECT_NE(out.find(c.nop), std::string::npos);
        }
    }
}

TEST_F(StartupTest, FinalLinkStacksAndHeap)
{
    select("ZEP18T1");
    driver_startupFacts_t &f = driver_startupFacts();
    f.stacks = true;
    // The bounds are inclusive: 0x127 - 0x100 + 1 = 40 bytes, the size given to stack 0. The other
    // two sizes are left at 0, so their labels get a comment and no storage.
    f.stackLo = 0x100;
    f.stackHi = 0x127;
    f.stackSize[0] = 40;
    f.reentrant = true;
    const std::string out = write(false);
    EXPECT_NE(out.find("\tstacklo\tequ\t0100h\n\tstackhi\tequ\t0127h\n"), std::string::npos) << out;
    EXPECT_NE(out.find("___sp:\n\tglobal ___stack_lo\n\t___stack_lo:\n\tds 40\n\n\tglobal ___stack_hi\n"
                       "\t___stack_hi:\n___inthi_sp:\n; No data stack was needed for the high interrupt function\n\n"
                       "___intlo_sp:\n; No data stack was needed for the low interrupt function\n\n"),
              std::string::npos)
        << out;
    // No heap: its stub comes before the stacks.
    EXPECT_LT(out.find("; No heap to be allocated"), out.find("___sp:\n"));
    EXPECT_NE(out.find("start:\n\tlfsr\t1,___sp\n"), std::string::npos);
    // The lfsr erratum loads the pointer in four lines.
    ov.errata = 0x4;
    EXPECT_NE(write(false).find("start:\n\tmovlw\tlow(___sp)\n\tmovwf\tfsr1l\n\tmovlw\thigh(___sp)\n\tmovwf\tfsr1h\n"),
              std::string::npos);
    f.heap = true;
    f.heapSize = 64;
    // ov.errata is still 0x4 here; the heap text is checked with that setting in force.
    EXPECT_NE(write(false).find("___heap_lo:\n\tds\t64\n\tglobal ___heap_hi\n"), std::string::npos);
}

} // namespace

namespace {

// The start-up bodies of both links for the installed ZEP18F452, against
// golden files; the include line names the installation, so it is set aside.
class StartupGolden : public StartupTest {
protected:
    std::string golden(const char *name)
    {
        // The part of the source path before its last /driver/ is taken as the root from which the
        // golden file is found.
        std::string f = __FILE__;
        const std::string path = f.substr(0, f.rfind("/driver/")) + "/tests/zepc18/golden/" + name;
        std::string text;
        if (FILE *in = fopen(path.c_str(), "rb")) {
            char buf[4096];
            for (size_t n; (n = fread(buf, 1, sizeof buf, in)) > 0;)
                text.append(buf, n);
            fclose(in);
        }
        // When the variable is set, the output kept in last is stored as the new golden file, so
        // body must have run before. The text returned was read beforehand: a run that writes
        // still compares with the former contents, and a file that did not exist compares as
        // empty.
        if (getenv("QV8_WRITE_GOLDEN")) {
            FILE *out = fopen(path.c_str(), "wb");
            fputs(last.c_str(), out);
            fclose(out);
        }
        return text;
    }
    std::string body(bool prelink)
    {
        std::string f = __FILE__;
        // The device and its memory classes are set up on the first call and reused by the second,
        // so both links of a test describe the same device.
        if (!co.device) {
            co.device = chipinfo_get((f.substr(0, f.rfind("/driver/")) + "/common/dat/zepc-18.ini").c_str(),
                                     "ZEP18F452");
            zep18_memoryReset();
            zep18_initClasses();
            driver_setupMemory();
        }
        driver_startupFacts().spaces = zep18_spaces();
        last = write(prelink);
        const size_t at = last.find("\tinclude \"");
        const size_t end = last.find('\n', at);
        // The whole line from the include to its end is replaced by a fixed text, so the
        // comparison does not depend on where the tree is installed. Output without such a line is
        // left as it is.
        if (at != std::string::npos && end != std::string::npos)
            last.replace(at, end - at, "\tinclude \"<proc>/zep18f452.cgen.inc\"");
        return last;
    }
    std::string last;
};

TEST_F(StartupGolden, BothLinksOfAnInstalledDevice)
{
    ov.undefints = 1;
    const std::string pre = body(true);
    EXPECT_EQ(pre, golden("startup_prelink.as"));
    driver_startupFacts_t &f = driver_startupFacts();
    ov.undefints = 2;
    f.stacks = true;
    // 0x500 to 0x527 is again 40 bytes, matching the size of stack 0.
    f.stackLo = 0x500;
    f.stackHi = 0x527;
    f.stackSize[0] = 40;
    f.reentrant = true;
    const std::string final = body(false);
    EXPECT_EQ(final, golden("startup_final.as"));
    // The inherited TearDown does not reset the memory module, so it is done here. The comparisons
    // above are EXPECT checks, which do not leave the test on a mismatch, so this line is still
    // reached.
    zep18_memoryReset();
}

} // namespace
