// The ZEP18 target's hooks: predefined macros, pass switches, library names
// and extra runtime sources.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "alert.h"
#include "app.h"
#include "arglist.h"
#include "chipinfo.h"
#include "device_fixture.h"
#include "driver.h"
#include "main.h"
#include "options.h"
#include "qgopt.h"
#include "scratch.h"
#include "state.h"
#include "zep18_memory.h"
#include "driver_test_support.h"

namespace {

using words_t = std::vector<std::string>;

// Fixture that drives the hooks from a real command line. setup() selects a device and runs the
// given words through option processing and memory setup; a test then calls a hook through built()
// and checks the resulting words. Device, options and memory map are state shared by the whole
// program, so it is reset both before and after each test.
class Hooks : public testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    // The defaults go in last, because they have to land on options that options_reset has already
    // cleared.
    void reset()
    {
        zep18_memoryReset();
        options_reset();
        state_reset();
        main_reset();
        driver_reset();
        chipinfo_reset();
        alert_reset();
        options_setDefaults(false);
    }
    // Starts with a full reset, so one test can call it repeatedly and no option from an earlier
    // call carries over. A failed ASSERT here returns from setup only; the test body carries on.
    void setup(words_t words, const char *device = "ZEP18F452", const std::string &file = installed_devices)
    {
        reset();
        co.device = chipinfo_get(file.c_str(), device);
        ASSERT_NE(co.device, nullptr);
        // Stands in for argv[0]. It must be inserted before the pointers are collected below,
        // since an insertion may move the strings.
        words.insert(words.begin(), "zepc18");
        std::vector<char *> argv;
        // Taken by reference so that the pointers refer to the strings in words, not to a loop
        // copy that dies each round.
        for (auto &w : words)
            argv.push_back(w.data());
        // The closing null is not counted in argc: setup({"--isa=xinst"}) passes argc 2 with three
        // pointers.
        argv.push_back(nullptr);
        ASSERT_EQ(qgopt_process(options_table(), static_cast<int>(words.size()), argv.data(), nullptr, nullptr), 0);
        options_publish();
        driver_setupMemory();
    }
    // Runs a hook on a fresh argument list and copies the words out before the list is freed,
    // keeping their order. Hooks that need more than the list are wrapped in a lambda, as macros()
    // does.
    template <typename F> static words_t built(F add)
    {
        arglist_t *l = arglist_new(0);
        add(l);
        words_t out;
        for (uint32_t i = 0; i < arglist_size(l); i++)
            out.push_back(arglist_textAt(l, i));
        arglist_free(l);
        return out;
    }
    static words_t macros(int pass = 1)
    {
        return built([pass](arglist_t *l) { driver_predefinedMacros(l, pass); });
    }
    static bool has(const words_t &v, const std::string &s) { return std::find(v.begin(), v.end(), s) != v.end(); }
    // rfind with position 0 can match only at the start, so "-SP" finds "-SP3,3,3" but not
    // "-S1,2,2".
    static bool hasPrefix(const words_t &v, const std::string &s)
    {
        return std::any_of(v.begin(), v.end(), [&s](const std::string &w) { return w.rfind(s, 0) == 0; });
    }
    ScratchDir dir;
};

TEST_F(Hooks, PredefinedMacrosOfADevice)
{
    setup({});
    words_t m = macros();
    // The sizes are decimal byte counts: 32768 is 0x8000 and 1536 is 0x600, the same figures the
    // device list prints in hex.
    for (const char *d : {"-D__ZEP18F452", "-D__ZEP18F452__", "-D_ZEP18F452", "-D_ROMSIZE=32768", "-D_RAMSIZE=1536",
                          "-D_EEPROMSIZE=256", "-D_COMMON_=1", "-D_COMMON_ADDR_=0", "-D_COMMON_SIZE_=128",
                          "-D__TRADITIONAL18__=1", "-D_ZEP18", "-D__QV", "-D__SIZEOF_INT__=2", "-D__ZEPC18__",
                          "-SP3,3,3,3,3,3,3", "-S1,2,2,3,4,3,3"})
        EXPECT_TRUE(has(m, d)) << d;
    EXPECT_FALSE(hasPrefix(m, "-U"));
    // The assembler's preprocessor run gets no size switches.
    EXPECT_FALSE(hasPrefix(macros(12), "-SP"));

    // Without the compiler's macros the device's stay.
    setup({"--runtime=-cmacros"});
    m = macros();
    EXPECT_TRUE(has(m, "-D_ROMSIZE=32768"));
    EXPECT_TRUE(has(m, "-D__ZEP18F452"));
    for (const char *d : {"-D__QV", "-D__SIZEOF_INT__=2", "-D__ZEPC18__"})
        EXPECT_FALSE(has(m, d)) << d;

    // The extended instruction set takes the access RAM's first 96 bytes.
    const std::string path = dir / "devices.ini";
    FILE *f = fopen(path.c_str(), "w");
    // Both devices share one file. ZEP18T1's common range 000-05F is 0x60, or 96 bytes, exactly
    // what the extended instruction set takes, so the size expected below is 0.
    fputs((zep18_section("ZEP18T1", "COMMON=000-05F\n") + zep18_section("ZEP18T2", "", "ZEP18X")).c_str(), f);
    fclose(f);
    setup({"--isa=xinst"}, "ZEP18T1", path);
    m = macros();
    EXPECT_TRUE(has(m, "-D_COMMON_SIZE_=0"));
    // With nothing left of the common range, its address macro is absent altogether rather than
    // defined as 0.
    EXPECT_FALSE(hasPrefix(m, "-D_COMMON_ADDR_"));
    EXPECT_TRUE(has(m, "-D__EXTENDED18__=1"));
    EXPECT_FALSE(has(m, "-D_ZEP18X"));
    // A device of another architecture also names it.
    setup({}, "ZEP18T2", path);
    EXPECT_TRUE(has(macros(), "-D_ZEP18X"));
}

// Each row gives a command line, the full name of the pass-one library and the prefix of the other
// library names. The prefix digits vary with the errata: 82 with none, 84 with both, 86 with 4000
// alone, 80 with lfsr alone. It ends in "d" where double is 32 bits and in "-" where it is 24.
TEST_F(Hooks, LibraryNames)
{
    struct {
        words_t args;
        const char *p1lib, *prefix;
    } cases[] = {
        {{"--double=24"}, "zep18-stdlib-ovc-d24-f24-sz", "zep82l-"},
        {{"--double=24", "--errata=4000,lfsr"}, "zep18-stdlib-ovc-d24-f24-sz", "zep84l-"},
        {{"--errata=4000"}, "zep18-stdlib-ovc-d24-f24-sz", "zep86l-"},
        {{"--errata=lfsr", "--double=32", "--float=32"}, "zep18-stdlib-ovc-d32-f32-sz", "zep80ld"},
        // Optimising locally overrides the floating-point sizes.
        {{"--opt=local", "--float=32"}, "zep18-stdlib-ovc-d32-f24-sz", "zep82ld"},
    };
    for (auto &c : cases) {
        // Labels a failure with the row's last word, so a row's args must not be empty.
        SCOPED_TRACE(c.args.back());
        setup(c.args);
        EXPECT_EQ(driver_p1LibraryName("zep18-stdlib"), c.p1lib);
        // The prefix's own hyphen stays, so the first row expects "zep82l--c".
        EXPECT_EQ(driver_libraryName("-c"), std::string(c.prefix) + "-c");
        // A name other than the standard library's gets the ordinary prefix even when asked for as
        // a pass-one library.
        EXPECT_EQ(driver_p1LibraryName("other"), std::string(c.prefix) + "other");
    }
}

TEST_F(Hooks, PassSwitches)
{
    setup({"--debugger=vornisk"});
    EXPECT_TRUE(has(built(driver_parserOptions), "-RI"));
    EXPECT_EQ(driver_extraSources(0).size(), 3u);
    setup({"--debugger=vornisk"}, "ZEP18X200");
    EXPECT_TRUE(has(built(driver_parserOptions), "-RI"));
    // The debugger still sets -RI for this device but adds no extra sources, while ZEP18F452 gets
    // three.
    EXPECT_TRUE(driver_extraSources(0).empty());
    setup({});
    EXPECT_FALSE(has(built(driver_parserOptions), "-RI"));

    setup({"--errata=bsr15"});
    words_t hex = built(driver_hexOptions);
    // The search range ends at the last ROM address: 0x8000 bytes give 0x7FFF.
    EXPECT_TRUE(has(hex, "-find=010F@0-0x7FFF/2wtMOVLB#15"));
    EXPECT_TRUE(has(hex, "-break=300000"));

    // A fresh setup drops the bsr15 erratum, which is why the code generator is expected to get
    // -Perrata=0x0.
    setup({});
    const words_t cg = built(driver_codegenOptions);
    // ramsize and romsize carry the last address, not the count: 1536 bytes of RAM become 0x5FF.
    for (const char *o : {"-MLFSROK", "-Pcp=2", "-Perrata=0x0", "-Pramsize=0x5FF", "-Promsize=0x7FFF"})
        EXPECT_TRUE(has(cg, o)) << o;
    const words_t as = built(driver_assemblerOptions);
    // Compares the whole list, so order matters and an additional switch fails. The parentheses
    // around words_t keep the preprocessor from splitting the macro argument at the commas.
    EXPECT_EQ(as, (words_t{"-mcpu=ZEP18F452", "--errata=0", "--xident"}));
    EXPECT_EQ(built([](arglist_t *l) { driver_debugFormatOptions(l, 0x4000); }), words_t{"--dwarf-addr-size=3"});
}

// Two rows share the name eeprom and differ in their later fields. For each device exactly one of
// them may be allowed, otherwise the qualifier would be defined twice or not at all.
TEST_F(Hooks, OneOfTheEepromQualifierRowsByTheDevice)
{
    const app_qualifier_t without = {"eeprom", 'E', 0xFF, "_0", false, false, 1479, 0};
    const app_qualifier_t with = {"eeprom", 'E', 0xFF, "_", false, false, 0, 1};
    const app_qualifier_t other = {"near", 'N', 0xFF, "_", true, false, 0, 0};
    const std::string path = dir / "devices.ini";
    FILE *f = fopen(path.c_str(), "w");
    fputs(zep18_section("ZEP18T1").c_str(), f);
    fclose(f);
    // The file member is a reference, so path must be declared before the table and outlive it.
    struct {
        const char *device;
        const std::string &file;
        bool with, without;
    } cases[] = {
        {"ZEP18F452", installed_devices, true, false},
        {"ZEP18T1", path, false, true},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.device);
        setup({}, c.device, c.file);
        EXPECT_EQ(driver_qualifierAllowed(&with), c.with);
        EXPECT_EQ(driver_qualifierAllowed(&without), c.without);
        // Only the eeprom rows are the target's choice.
        EXPECT_TRUE(driver_qualifierAllowed(&other));
    }
}

TEST_F(Hooks, DeviceListLines)
{
    setup({});
    FILE *out = tmpfile();
    ASSERT_NE(out, nullptr);
    driver_chipListHeader(out);
    // Every device is listed; a line never stops the walk.
    EXPECT_FALSE(driver_excludeDevice(co.device));
    // A return of 0 tells the caller to go on to the next device.
    EXPECT_EQ(driver_chipListLine(out, co.device), 0);
    driver_chipListEnd();
    // The stream was written and is now read; C requires a repositioning call between the two.
    rewind(out);
    char buf[128] = {};
    // Reads up to 127 bytes, well beyond the 41 expected, so surplus output would show up in n and
    // fail the comparison.
    const size_t n = fread(buf, 1, sizeof buf - 1, out);
    fclose(out);
    // Sizes are printed in hex without a prefix: 8000 is 32768 bytes of ROM and 600 is 1536 bytes
    // of RAM.
    EXPECT_EQ(std::string(buf, n), ";name:romsize:ramsize\nZEP18F452:8000:600\n");
}

} // namespace
