// The ZEP18 memory classes filled from the device and the memory options.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

#include "alert.h"
#include "arglist.h"
#include "chipinfo.h"
#include "device_fixture.h"
#include "lists.h"
#include "lkrfile.h"
#include "main.h"
#include "metadata.h"
#include "options.h"
#include "qgopt.h"
#include "scratch.h"
#include "state.h"
#include "util.h"
#include "zep18_memory.h"
#include "driver_test_support.h"

namespace {

std::vector<std::string> zep18_memory_messages;
int zep18_memory_capture(const char *line)
{
    zep18_memory_messages.push_back(line);
    return 0;
}

// Copies a linked range list into a vector in list order, so a comparison checks the order and the
// splitting of the ranges as well as the addresses. A null list gives an empty vector.
std::vector<std::pair<uint32_t, uint32_t>> ranges(const lists_range_t *r)
{
    std::vector<std::pair<uint32_t, uint32_t>> out;
    for (; r; r = r->next)
        out.push_back({r->lo, r->hi});
    return out;
}

// The device, the options, the memory classes and the alerts are all reached through globals, so
// both SetUp and TearDown reset them. A test selects a device, sets options and lets
// driver_setupMemory fill the classes; the tests with a loop repeat the resets for each case.
class Zep18Memory : public testing::Test {
protected:
    void SetUp() override
    {
        main_reset();
        options_reset();
        zep18_memoryReset();
        chipinfo_reset();
        alert_reset();
        zep18_memory_messages.clear();
        set_alert_output(zep18_memory_capture);
        // Comes after options_reset, which would otherwise clear the defaults again.
        options_setDefaults(false);
    }
    void TearDown() override
    {
        set_alert_output(nullptr);
        alert_reset();
        zep18_memoryReset();
        main_reset();
        options_reset();
        chipinfo_reset();
    }
    // The fixture owns the device in co.device: the previous one is freed before the next is
    // stored, so a test may call this repeatedly but must not keep pointers into the old device.
    void select(const std::string &file, const char *name)
    {
        if (co.device)
            chipinfo_free(co.device);
        co.device = chipinfo_get(file.c_str(), name);
    }
    std::string fixture(const std::string &text)
    {
        const std::string path = dir / "devices.ini";
        FILE *f = fopen(path.c_str(), "w");
        fputs(text.c_str(), f);
        fclose(f);
        return path;
    }
    // Returns the linker options that util_addClassOptions writes for the classes of one space.
    // The texts are copied out before the list is freed.
    std::vector<std::string> classOptions(const char *space)
    {
        arglist_t *l = arglist_new(0);
        util_addClassOptions(zep18_space(space), l);
        std::vector<std::string> out;
        for (uint32_t i = 0; i < arglist_size(l); i++)
            out.push_back(arglist_textAt(l, i));
        arglist_free(l);
        return out;
    }
    static bool has(const std::vector<std::string> &v, const std::string &s)
    {
        return std::find(v.begin(), v.end(), s) != v.end();
    }
    ScratchDir dir;
};

TEST_F(Zep18Memory, ClassesOfAnInstalledDevice)
{
    select(installed_devices, "ZEP18F452");
    zep18_initClasses();
    for (uint32_t n = 0; n < 16; n++) {
        const lists_class_t *c = zep18_findClass(("BANK" + std::to_string(n)).c_str());
        ASSERT_NE(c, nullptr) << n;
        // The first four banks carry a bit of their own, 0x8000, 0x10000, 0x20000 and 0x40000;
        // banks 4 to 15 have 0.
        EXPECT_EQ(c->number, n < 4 ? 0x8000u << n : 0u) << n;
    }
    EXPECT_EQ(zep18_findClass("BANK16"), nullptr);
    // BANK15 was there after zep18_initClasses and is gone after this call, so a class has to be
    // looked up again once the memory is set up.
    driver_setupMemory();
    EXPECT_EQ(zep18_findClass("FARRAM"), nullptr); // no external memory
    EXPECT_EQ(zep18_findClass("BANK15"), nullptr); // no RAM there
    ASSERT_NE(zep18_findClass("BANK5"), nullptr);
    EXPECT_TRUE(has(classOptions("code"), "-ACODE=00h-07FFFh")) << classOptions("code")[0];
    // --runtime clink marks address 0 used.
    EXPECT_TRUE(has(classOptions("data"), "-ACOMRAM=01h-07Fh"));

    // The classes of the first device have to go before another one is selected, or FARRAM would
    // be looked for among a mixture of both.
    zep18_memoryReset();
    select(installed_devices, "ZEP18X200");
    zep18_initClasses();
    driver_setupMemory();
    EXPECT_NE(zep18_findClass("FARRAM"), nullptr);
}

TEST_F(Zep18Memory, RangeOptionsAndTheCodeOffset)
{
    select(installed_devices, "ZEP18F452");
    // errata "4000": CODE is split at every multiple of 0x4000
    ov.errata = 0x1;
    zep18_initClasses();
    driver_setupMemory();
    EXPECT_EQ(ranges(zep18_findClass("CODE")->ranges),
              (std::vector<std::pair<uint32_t, uint32_t>>{{0, 0x3FFF}, {0x4000, 0x7FFF}}));

    zep18_memoryReset();
    ov.errata = 0;
    zep18_initClasses();
    // Without a code offset a range above the device still feeds CODE.
    driver_addMemRange(66, 0x10000, 0x1FFFF);
    EXPECT_EQ(ranges(zep18_findClass("CODE")->ranges),
              (std::vector<std::pair<uint32_t, uint32_t>>{{0x10000, 0x1FFFF}}));
    // The offset keeps the addresses below it from the program: 0 to 0xFFF are marked as used in
    // CODE, while the ranges of the class are left alone.
    driver_codeOffset(0x1000);
    driver_setupMemory();
    EXPECT_EQ(ranges(zep18_findClass("CODE")->used), (std::vector<std::pair<uint32_t, uint32_t>>{{0, 0xFFF}}));
    EXPECT_EQ(driver_codeOffsetValue(), 0x1000u);
    // A second offset is reported through the alert hook and does not end the program.
    driver_codeOffset(0x800);
    ASSERT_FALSE(zep18_memory_messages.empty());
    EXPECT_NE(zep18_memory_messages.back().find("(1472) --CODEOFFSET option ignored: duplicate or conflicting option"),
              std::string::npos);
    zep18_memory_messages.clear();
    // The same call as the one accepted above, now refused because an offset is set.
    driver_addMemRange(66, 0x10000, 0x1FFFF);
    ASSERT_FALSE(zep18_memory_messages.empty());
    EXPECT_NE(zep18_memory_messages.back().find("(1411) additional ROM range out of bounds"), std::string::npos);
    // EXPECT_EXIT matches what the child process writes to stderr, so the hook has to come out
    // first: with it, the text would end up in the child's copy of the vector.
    set_alert_output(nullptr);
    // Unlike the ROM range, a RAM range out of bounds is fatal. The predicate asks for a normal
    // exit with a nonzero status, so a child killed by a signal does not pass.
    EXPECT_EXIT(driver_addMemRange(67, 0xF000, 0xF0FF), [](int st) { return WIFEXITED(st) && WEXITSTATUS(st); },
                "\\(1054\\) additional RAM range out of bounds");
}

TEST_F(Zep18Memory, ExtendedInstructionSetTakesTheAccessBank)
{
    select(fixture(zep18_section("ZEP18T1", "COMMON=000-05F\nGPRBANKS=060-0FF,100-1FF\n")), "ZEP18T1");
    // Set before zep18_initClasses, so that both the creation and the filling of the classes see
    // it.
    ov.isa = 1;
    zep18_initClasses();
    driver_setupMemory();
    // COMRAM is still found but has nothing free. Its addresses 0 to 0x5F go to BANK0, where they
    // stay a stretch of their own and are not merged with 0x60 to 0xFF.
    EXPECT_EQ(lists_classFreeSize(zep18_findClass("COMRAM")), 0u);
    EXPECT_EQ(ranges(zep18_findClass("BANK0")->ranges),
              (std::vector<std::pair<uint32_t, uint32_t>>{{0, 0x5F}, {0x60, 0xFF}}));
}

TEST_F(Zep18Memory, PsectDescriptionsAndAbsolutePsects)
{
    select(installed_devices, "ZEP18F452");
    zep18_initClasses();
    driver_setupMemory();
    // Adds its entries to classes that already exist, so it follows driver_setupMemory.
    driver_describePsects();
    // The summaries find the entries by prefix.
    EXPECT_EQ(lists_psectKindByPrefix(zep18_findClass("BIGRAM"), "intsave_regs"), uint32_t{LISTS_UNIT_BYTES});
    EXPECT_EQ(lists_psectKindByPrefix(zep18_findClass("EEDATA"), "eeprom_data"), uint32_t{LISTS_UNIT_BYTES});
    EXPECT_EQ(lists_psectKindByPrefix(zep18_findClass("COMRAM"), "rbit"), uint32_t{LISTS_UNIT_BITS});
    const lists_psect_t *p = lists_lookupPsect(zep18_findClass("BIGRAM"), "intsave_r");
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->description, "Registers saved on interrupt");
    EXPECT_NE(lists_findPsect(zep18_findClass("CODE"), "intcode"), nullptr); // no vector table
    // An unknown class gives 0 and reserves nothing, without ending the program.
    EXPECT_EQ(driver_reserveAbsPsect("NOSUCH", 0x100, 4), 0);
    EXPECT_EQ(driver_reserveAbsPsect("RAM", 0x100, 4), 1);
    // Four bytes from 0x100 reach 0x103. The reservation was made in RAM, yet BANK1 shows it too,
    // because both classes cover those addresses.
    EXPECT_TRUE(lists_rangeContains(zep18_findClass("BANK1")->used, 0x103));
}

} // namespace

namespace {

// Runs the option parser on a made-up command line. The words are taken by value because argv
// needs writable text that lives until the parser returns.
int run_options(std::vector<std::string> words)
{
    // Has to come before the pointers are collected: inserting moves the strings, and the text of
    // a short one moves with it.
    words.insert(words.begin(), "zepc18");
    std::vector<char *> argv;
    for (auto &w : words)
        argv.push_back(w.data());
    // The closing null is left out of the count passed on, which covers the program name and the
    // options.
    argv.push_back(nullptr);
    return qgopt_process(options_table(), static_cast<int>(words.size()), argv.data(), nullptr, nullptr);
}

TEST_F(Zep18Memory, RomAndRamOptions)
{
    struct {
        // A leading minus reserves without removing: "default,-7F0-7FF" leaves CODE at 0 to 0x7FFF
        // and marks 0x7F0 to 0x7FF as used. A serial number takes one byte for two hex digits, so
        // 1234 reserves 0x1000 and 0x1001, and the five digits of 12345 reserve the same two.
        std::vector<std::string> args;
        std::vector<std::pair<uint32_t, uint32_t>> code, codeUsed;
    } cases[] = {
        {{"--rom=default"}, {{0, 0x7FFF}}, {}},
        {{"--rom=default,-7F0-7FF"}, {{0, 0x7FFF}}, {{0x7F0, 0x7FF}}},
        {{"--rom=0-7FF,1000-1FFF"}, {{0, 0x7FF}, {0x1000, 0x1FFF}}, {}},
        {{"--rom=none"}, {}, {}},
        {{"--serial=1234@1000"}, {{0, 0x7FFF}}, {{0x1000, 0x1001}}},
        {{"--serial=12345@1000"}, {{0, 0x7FFF}}, {{0x1000, 0x1001}}},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.args[0]);
        // What one case reserved would otherwise show up in the next. The defaults follow
        // options_reset, and the device is in place before the options run, since "default" stands
        // for its own memory.
        zep18_memoryReset();
        options_reset();
        state_reset();
        options_setDefaults(false);
        select(installed_devices, "ZEP18F452");
        ASSERT_EQ(run_options(c.args), 0);
        driver_setupMemory();
        const lists_class_t *code = zep18_findClass("CODE");
        // The class may be missing altogether, as there may be nothing to put in it with "none";
        // that counts as having no ranges.
        const std::vector<std::pair<uint32_t, uint32_t>> got = code ? ranges(code->ranges) : decltype(got){};
        EXPECT_EQ(got, c.code);
        if (code) {
            EXPECT_EQ(ranges(code->used), c.codeUsed);
        }
    }
    set_alert_output(nullptr);
    zep18_memoryReset();
    // Runs in a child process, so the fatal error leaves the state of this one as it was.
    EXPECT_EXIT(run_options({"--rom=default3"}), [](int st) { return WIFEXITED(st) && WEXITSTATUS(st); },
                "\\(906\\) bad \"rom\" memory option specification");
}

} // namespace

namespace {

TEST_F(Zep18Memory, DebuggerLowersTheStackAndReservesItsRanges)
{
    using span = std::vector<std::pair<uint32_t, uint32_t>>;
    // With a debugger the hardware stack is one level shallower, 30 instead of 31. The second case
    // takes 0x7DC0 to 0x7FFF, which is 576 addresses, and 12 bytes of bank 5; the third takes 512
    // and 16.
    struct {
        const char *arg;
        uint32_t depth;
        span codeUsed, bank5Used;
    } cases[] = {
        {"--debugger=none", 0x1F, {}, {}},
        {"--debugger=kdx2", 0x1E, {{0x7DC0, 0x7FFF}}, {{0x5F4, 0x5FF}}},
        {"--debugger=vornisk", 0x1E, {{0x7E00, 0x7FFF}}, {{0x5F0, 0x5FF}}},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.arg);
        zep18_memoryReset();
        options_reset();
        state_reset();
        // Added to the resets of the option test above because the stack figures are read from
        // main_metadata, where the previous case left its own.
        main_reset();
        options_setDefaults(false);
        select(installed_devices, "ZEP18F452");
        ASSERT_EQ(run_options({c.arg}), 0);
        driver_setupMemory();
        EXPECT_EQ(md_getHwstkSize(main_metadata()), c.depth);
        // The depth lost and the level recorded for the debugger have to agree: 0 at the full
        // depth, 1 otherwise.
        EXPECT_EQ(md_getDebuggerHwstk(main_metadata()), c.depth == 0x1F ? 0u : 1u);
        EXPECT_EQ(ranges(zep18_findClass("CODE")->used), c.codeUsed);
        ASSERT_NE(zep18_findClass("BANK5"), nullptr);
        EXPECT_EQ(ranges(zep18_findClass("BANK5")->used), c.bank5Used);
    }
}

TEST_F(Zep18Memory, ChecksumRequestReservesItsResultAndFeedsTheHexStep)
{
    using span = std::vector<std::pair<uint32_t, uint32_t>>;
    struct {
        std::vector<std::string> args;
        // The addresses kept for the result follow from its width. The default is two bytes,
        // 0x7000 and 0x7001; algorithm 8 takes four, and algorithm 10 takes 0x20. With code=34 a
        // width of 2 takes four addresses, twice as many, and a width of 0 still keeps one.
        span codeUsed;
        // A width from the command line is written as it stands, w2 or w0, while a default has a
        // minus sign. Algorithm 10 shows -256, the bits of its 32 bytes. A null ck or fill means
        // that the text is not compared, not that there is none.
        const char *ck, *fill, *message;
    } cases[] = {
        {{"--checksum=0-6FFF@7000"}, {{0x7000, 0x7001}}, "+-ck=0-6FFF@7000+0w-2g1p0r0s0.1", "-fill=0xFFFF@0x0:0x6FFF", ""},
        {{"--checksum=0-6FFF@7000,algorithm=8"}, {{0x7000, 0x7003}}, "+-ck=0-6FFF@7000+0w-4g8p0r0s0.1", nullptr, ""},
        {{"--checksum=0-6FFF@7000,algorithm=10"}, {{0x7000, 0x701F}}, "+-ck=0-6FFF@7000+0w-256g10p0r0s0.1", nullptr, ""},
        {{"--checksum=0-FF@7000,width=2,code=34"}, {{0x7000, 0x7003}}, "+-ck=0-FF@7000+0w2t34.1g1p0r0s0.1", nullptr, ""},
        {{"--checksum=0-FF@7000,skip=12.4,offset=1234"}, {{0x7000, 0x7001}}, "+-ck=0-FF@7000+1234w-2g1p0r0s12.4", nullptr, ""},
        {{"--checksum=0-FF@7000,algorithm=5,polynomial=1021,xor=FFFF"}, {{0x7000, 0x7001}},
         "+-ck=0-FF@7000+0w-2g5p1021r0s0.1oFFFF", nullptr, ""},
        {{"--checksum=0-FF@7000,width=0"}, {{0x7000, 0x7000}}, "+-ck=0-FF@7000+0w0g1p0r0s0.1", nullptr, ""},
        // a fill given first is kept, and its "@unused" reaches the top of the program memory
        {{"--fill=0xAA@unused", "--checksum=0-FF@7000"}, {{0x7000, 0x7001}}, nullptr, "-fill=0xAA@0x0:0x7FFF", ""},
        {{"--fill=0xAA"}, {}, nullptr, "-fill=0xAA@0x0:0x7FFF", ""},
        {{"--fill=0xAA@10:20"}, {}, nullptr, "-fill=0xAA@10:20", ""},
        {{"--checksum=0-zz@7000"}, {}, nullptr, nullptr, "(1242) bad end address in --checksum"},
        {{"--checksum=0-FF@7000,bogus=1"}, {}, nullptr, nullptr, "(1236) invalid argument to --checksum: bogus=1"},
        {{"--checksum=0-FF@7000,code=AB.0"}, {}, nullptr, nullptr, "(1236) invalid argument to --checksum: code=AB.0"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.args.back());
        zep18_memoryReset();
        options_reset();
        state_reset();
        options_setDefaults(false);
        zep18_memory_messages.clear();
        select(installed_devices, "ZEP18F452");
        // The result is not checked, since the last three cases are meant to fail; the messages
        // decide instead.
        run_options(c.args);
        driver_setupMemory();
        // For a refused option the first message is all that counts, as its memory and hex-image
        // arguments have no expected values.
        if (*c.message) {
            ASSERT_FALSE(zep18_memory_messages.empty());
            EXPECT_NE(zep18_memory_messages[0].find(c.message), std::string::npos) << zep18_memory_messages[0];
            continue;
        }
        // The text after << is evaluated only when the check fails, and then there is a message to
        // index.
        EXPECT_TRUE(zep18_memory_messages.empty()) << zep18_memory_messages[0];
        EXPECT_EQ(ranges(zep18_findClass("CODE")->used), c.codeUsed);
        if (c.ck) {
            EXPECT_EQ(util_checksumArgument(), c.ck);
        }
        if (c.fill) {
            EXPECT_EQ(util_fillArgument(zep18_space("code")), c.fill);
        }
    }
    // Without an address and without program memory the fill cannot be placed.
    options_reset();
    // Set directly and without an "@" part, so util_fillArgument has to find the range itself. The
    // null space leaves it nothing to take one from, and it ends the program.
    ov.fill = "0xAA";
    set_alert_output(nullptr);
    EXPECT_EXIT(util_fillArgument(nullptr), [](int st) { return WIFEXITED(st) && WEXITSTATUS(st); }, "\\(941\\)");
}

TEST_F(Zep18Memory, EveryStretchOfARangeFeedsTheClasses)
{
    select(installed_devices, "ZEP18F452");
    zep18_initClasses();
    // The configuration memory cuts the range in two; both halves are kept.
    driver_addMemRange(66, 0x2FFFF0, 0x300010);
    // 0x2FFFF0 to 0x2FFFFF is 16 addresses and 0x30000E to 0x300010 is 3; with the 14 between them
    // this makes up the 33 of the request.
    EXPECT_EQ(ranges(zep18_findClass("CODE")->ranges),
              (std::vector<std::pair<uint32_t, uint32_t>>{{0x2FFFF0, 0x2FFFFF}, {0x30000E, 0x300010}}));
    EXPECT_EQ(ranges(zep18_findClass("CONFIG")->ranges),
              (std::vector<std::pair<uint32_t, uint32_t>>{{0x300000, 0x30000D}}));
}

} // namespace

namespace {

TEST_F(Zep18Memory, TagFormsOfTheMemoryOptions)
{
    using span = std::vector<std::pair<uint32_t, uint32_t>>;
    // --rom is applied before --ram, so the data options can name the code space.
    struct {
        std::vector<std::string> args;
        // Both cases give COMRAM the same range, so the name of its space is what tells the two
        // forms apart.
        const char *comramSpace;
        span comram;
    } cases[] = {
        // "+code" lends the first code class's memory; the device's access RAM still follows
        {{"--rom=0-FFF", "--ram=+code"}, "data", {{0, 0xFFF}}},
        // "code" moves the data classes into the code space with that memory only
        {{"--rom=0-FFF", "--ram=code"}, "code", {{0, 0xFFF}}},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.args.back());
        zep18_memoryReset();
        options_reset();
        state_reset();
        options_setDefaults(false);
        select(installed_devices, "ZEP18F452");
        ASSERT_EQ(run_options(c.args), 0);
        driver_setupMemory();
        const lists_class_t *comram = zep18_findClass("COMRAM");
        ASSERT_NE(comram, nullptr);
        ASSERT_NE(comram->space, nullptr);
        EXPECT_STREQ(comram->space->name, c.comramSpace);
        EXPECT_EQ(ranges(comram->ranges), c.comram);
    }
    // These checks read what the last case of the loop left behind, so "--ram=code" has to stay
    // last. CONST and BANK1 then share the code space, and no data space remains.
    const lists_space_t *code = zep18_space("code");
    ASSERT_NE(code, nullptr);
    EXPECT_NE(lists_findClass(code, "CONST"), nullptr);
    EXPECT_NE(lists_findClass(code, "BANK1"), nullptr);
    EXPECT_EQ(zep18_space("data"), nullptr);

    // The child processes below start as copies of this one, so the outcome of the last case has
    // to be cleared first.
    zep18_memoryReset();
    options_reset();
    state_reset();
    options_setDefaults(false);
    select(installed_devices, "ZEP18F452");
    set_alert_output(nullptr);
    EXPECT_EXIT(run_options({"--ram=bogus"}), [](int st) { return WIFEXITED(st) && WEXITSTATUS(st); },
                "\\(907\\) unknown memory space tag \"bogus\" in \"ram\" option specification");
    // "data" is a known tag, but here it names the option's own space, so the message is that of a
    // bad specification and not of an unknown tag.
    EXPECT_EXIT(run_options({"--ram=+data"}), [](int st) { return WIFEXITED(st) && WEXITSTATUS(st); },
                "\\(906\\) bad \"ram\" memory option specification");
}

} // namespace

namespace {

TEST_F(Zep18Memory, LinkerScriptRegionsFillTheClasses)
{
    using span = std::vector<std::pair<uint32_t, uint32_t>>;
    // The regions cover the whole program memory in two parts, the access bank and two RAM banks.
    // Only "vectors" is protected, and gpr1 is the only region given a section.
    lkr_script_t *script = lkr_new();
    lkr_add_region(script, MEMR_CODEPAGE, "vectors", 0, 0x29, true, false, 0);
    lkr_add_region(script, MEMR_CODEPAGE, "page", 0x2A, 0x7FFF, false, false, 0);
    lkr_add_region(script, MEMR_ACCESSBANK, "accessram", 0, 0x7F, false, false, 0);
    lkr_add_region(script, MEMR_DATABANK, "gpr1", 0x100, 0x1FF, false, false, 0);
    lkr_add_region(script, MEMR_DATABANK, "gpr2", 0x200, 0x2FF, false, false, 0);
    lkr_add_section(script, "mydata", "gpr1", false);
    // The script is in place before zep18_initClasses and driver_setupMemory run, so the classes
    // come from its regions.
    co.lkrModels.push_back(script);
    ov.ccmode = CC_K18;
    select(installed_devices, "ZEP18F452");
    zep18_initClasses();

    // The options give way to the script.
    testing::internal::CaptureStdout();
    driver_addMemRange(66, 0x8000, 0x8FFF);
    driver_reserveMemRange(67, 0x200, 0x20F);
    driver_codeOffset(0x1000);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "RAM/ROM option ignored, linker script in use\n"
              "RAM/ROM/serial/checksum option ignored, linker script in use\n");
    ASSERT_EQ(zep18_memory_messages.size(), 1u);
    EXPECT_NE(zep18_memory_messages[0].find("(1472) --CODEOFFSET option ignored: linker script in use"), std::string::npos);

    driver_setupMemory();
    // A region with a section becomes a class of its own under the region's name.
    const lists_class_t *own = zep18_findClass("gpr1");
    ASSERT_NE(own, nullptr);
    EXPECT_STREQ(own->space->name, "data");
    EXPECT_EQ(ranges(own->ranges), (span{{0x100, 0x1FF}}));
    // The region with sections is taken from the general classes but not
    // from the excluded ones.
    EXPECT_EQ(ranges(zep18_findClass("BANK1")->used), (span{{0x100, 0x1FF}}));
    // RAM lists both banks although gpr1 is already taken; the taking shows in the used lists, not
    // in the ranges.
    EXPECT_EQ(ranges(zep18_findClass("RAM")->ranges), (span{{0x100, 0x1FF}, {0x200, 0x2FF}}));
    EXPECT_EQ(ranges(zep18_findClass("ABS1")->used), span{});
    EXPECT_EQ(ranges(zep18_findClass("BANK2")->used), span{});
    EXPECT_EQ(zep18_findClass("BANK3"), nullptr); // not in the script
    // A protected range is kept from the code classes.
    EXPECT_EQ(ranges(zep18_findClass("CODE")->ranges), (span{{0, 0x7FFF}}));
    EXPECT_EQ(ranges(zep18_findClass("CODE")->used), (span{{0, 0x29}}));
    EXPECT_EQ(zep18_findClass("vectors"), nullptr); // no sections
    // Gives the region that the script names for a section, or null when the script does not
    // mention the section.
    EXPECT_STREQ(zep18_sectionRegion("mydata"), "gpr1");
    EXPECT_EQ(zep18_sectionRegion("other"), nullptr);
    zep18_memoryReset();
    // TearDown has no state_reset, so this test, which put a script into co, makes the call
    // itself.
    state_reset();
}

} // namespace

namespace {

// The memory options and the hex-image requests through their callbacks on
// the ZEP18F452 (program memory 0-7FFF): what each keeps from the program,
// the fill a checksum needs, and the refused forms.
TEST_F(Zep18Memory, OptionCallbacks)
{
    using span = std::vector<std::pair<uint32_t, uint32_t>>;
    const span whole = {{0, 0x7FFF}};
    struct {
        std::vector<std::string> args;
        // The checksum results lie at 0x8000 and above, past the end of CODE at 0x7FFF. They are
        // still listed as used, so a reservation need not fall inside the ranges of its class.
        // Algorithm 11 keeps 0x8000 to 0x8013, which is 20 bytes.
        span code, codeUsed;
        const char *fill;    // the fill request afterwards, or null for none
        const char *message; // an error, or a fatal message (regex) when fatal
        bool fatal;
    } cases[] = {
        {{"--rom=default,-7F0-7FF"}, whole, {{0x7F0, 0x7FF}}, nullptr, nullptr, false},
        {{"--rom=0-7FF,1000-1FFF"}, {{0, 0x7FF}, {0x1000, 0x1FFF}}, {}, nullptr, nullptr, false},
        {{"--rom=none"}, {}, {}, nullptr, nullptr, false},
        {{"--rom=default3"}, {}, {}, nullptr, "\\(906\\) bad \"rom\" memory option specification", true},
        {{"--rom=nosuch"}, {}, {}, nullptr,
         "\\(907\\) unknown memory space tag \"nosuch\" in \"rom\" option specification", true},
        {{"--serial=1234@1000"}, whole, {{0x1000, 0x1001}}, nullptr, nullptr, false},
        {{"--serial=12345@1000"}, whole, {{0x1000, 0x1001}}, nullptr, nullptr, false},
        {{"--checksum=0-7FFF@8000"}, whole, {{0x8000, 0x8001}}, "0xFFFF@0x0:0x7FFF", nullptr, false},
        {{"--checksum=0-7FFF@8000,algorithm=8"}, whole, {{0x8000, 0x8003}}, "0xFFFF@0x0:0x7FFF", nullptr, false},
        {{"--checksum=0-7FFF@8000,algorithm=10"}, whole, {{0x8000, 0x801F}}, "0xFFFF@0x0:0x7FFF", nullptr, false},
        // the whole SHA-1 digest, not the two bytes of the default width
        {{"--checksum=0-7FFF@8000,algorithm=11"}, whole, {{0x8000, 0x8013}}, "0xFFFF@0x0:0x7FFF", nullptr, false},
        {{"--checksum=0-7FFF@8000,nosuch=1"}, whole, {}, nullptr, "(1236) invalid argument to --checksum: nosuch=1",
         false},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.args.back());
        zep18_memoryReset();
        options_reset();
        state_reset();
        options_setDefaults(false);
        zep18_memory_messages.clear();
        select(installed_devices, "ZEP18F452");
        // A fatal case needs the hook out, so that its message reaches the child's stderr, and
        // back in for the cases that follow.
        if (c.fatal) {
            set_alert_output(nullptr);
            EXPECT_EXIT(run_options(c.args), [](int st) { return WIFEXITED(st) && WEXITSTATUS(st); }, c.message);
            set_alert_output(zep18_memory_capture);
            continue;
        }
        run_options(c.args);
        // An error that is not fatal returns here, and nothing is asked of the memory afterwards.
        if (c.message) {
            ASSERT_FALSE(zep18_memory_messages.empty());
            EXPECT_NE(zep18_memory_messages[0].find(c.message), std::string::npos) << zep18_memory_messages[0];
            continue;
        }
        EXPECT_TRUE(zep18_memory_messages.empty()) << zep18_memory_messages[0];
        driver_setupMemory();
        const lists_class_t *code = zep18_findClass("CODE");
        EXPECT_EQ(code ? ranges(code->ranges) : span{}, c.code);
        EXPECT_EQ(code ? ranges(code->used) : span{}, c.codeUsed);
        // Compares the stored request itself, not the argument built from it. Cases without a
        // checksum must leave it empty.
        EXPECT_EQ(ov.fill, c.fill ? c.fill : "");
    }
    // skip=n.m reads the count and its repeat
    options_reset();
    options_setDefaults(false);
    // Option parsing alone fills these fields, so no device is selected and no memory set up.
    run_options({"--checksum=0-FF@100,skip=12.4"});
    EXPECT_EQ(ov.ck.skip, 12u);
    EXPECT_EQ(ov.ck.skipRepeat, 4u);
}

} // namespace
