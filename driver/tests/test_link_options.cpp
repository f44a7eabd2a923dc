// The ZEP18 target's linker options of the pre-link and the final link.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "alert.h"
#include "arglist.h"
#include "chipinfo.h"
#include "driver.h"
#include "interrupts.h"
#include "main.h"
#include "options.h"
#include "qgopt.h"
#include "scratch.h"
#include "state.h"
#include "sym_table.h"
#include "zep18_memory.h"
#include "driver_test_support.h"

namespace {

// Checks the linker options that the driver builds for one device, by looking for whole option
// strings in the finished list. The fixture's link() takes compiler words through the option
// engine, the memory setup and the symbol table, then asks for the pre-link or the final list and
// returns it as plain strings. Device, options, symbols and alerts live in global modules, so each
// link starts with reset() and leaves its state for the test to look at. Warnings given on the way
// collect in one shared vector.
std::vector<std::string> link_options_messages;
// The line is copied into a std::string, so a test can read it after the link has returned.
int link_options_capture(const char *line)
{
    link_options_messages.push_back(line);
    return 0;
}

class LinkOptions : public testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override
    {
        // reset() ends by installing the capture function, so the output is cleared again after
        // it. Without the second call, alerts of later tests in this program would still land in
        // this file's vector.
        set_alert_output(nullptr);
        reset();
        set_alert_output(nullptr);
    }
    void reset()
    {
        zep18_memoryReset();
        options_reset();
        state_reset();
        main_reset();
        interrupts_reset();
        driver_reset();
        chipinfo_reset();
        alert_reset();
        symt_clear();
        link_options_messages.clear();
        set_alert_output(link_options_capture);
        // The defaults go in last, after options_reset(), so that the words of a link apply on top
        // of the start-up values.
        options_setDefaults(false);
    }
    // The device, the options and the symbols of a pre-link; the options
    // of one link as built.
    std::vector<std::string> link(std::vector<std::string> words, bool prelink, const std::string &symbols = "",
                                  bool cinitAtStart = false)
    {
        // This also empties the message vector, so after link() a test sees the messages of that
        // link alone.
        reset();
        driver_startupFacts().cinitAtStart = cinitAtStart;
        // The device is chosen before the options are processed, because a run without one ends in
        // a fatal error.
        co.device = chipinfo_get(installed_devices.c_str(), "ZEP18F452");
        words.insert(words.begin(), "zepc18");
        std::vector<char *> argv;
        // argv points into the strings of words, so words must not grow or move from here on. The
        // closing null is not part of the count passed to the engine.
        for (auto &w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        EXPECT_EQ(qgopt_process(options_table(), static_cast<int>(words.size()), argv.data(), nullptr, nullptr), 0);
        options_publish();
        // reset() does not touch cSources: once a test sets it, it holds for the later links of
        // the same test. Other tests get a fresh fixture and start with an empty list.
        co.csrc = cSources;
        driver_setupMemory();
        symt_init();
        // Symbols stand one to a line as name, value, psect and a last number. An empty string
        // leaves the table as symt_init() made it.
        if (!symbols.empty()) {
            const std::string path = dir / "pre.sym";
            FILE *f = fopen(path.c_str(), "w");
            fputs(symbols.c_str(), f);
            fclose(f);
            symt_read(path.c_str());
        }
        arglist_t *l = arglist_new(0);
        if (prelink)
            driver_linkOptions(l);
        else
            driver_finalLinkOptions(l);
        std::vector<std::string> out;
        // The texts are copied out before the list is freed, so the result does not depend on it.
        for (uint32_t i = 0; i < arglist_size(l); i++)
            out.push_back(arglist_textAt(l, i));
        arglist_free(l);
        return out;
    }
    // The C sources of the next link's program.
    std::vector<std::string> cSources;
    static bool has(const std::vector<std::string> &v, const std::string &s)
    {
        // The whole option must match, so a vector chain with one psect more or fewer does not
        // count as found.
        return std::find(v.begin(), v.end(), s) != v.end();
    }
    static std::string joined(const std::vector<std::string> &v)
    {
        std::string s;
        for (const std::string &a : v)
            s += a + "\n";
        return s;
    }
    ScratchDir dir;
};

TEST_F(LinkOptions, ResetVectorAndInterruptPsects)
{
    const std::string highOnly = "__Lintcode 8 intcode 0\n__Hintcode 20 intcode 0\n";
    // In the final link a vector psect is named when the symbols show it, while a pre-link names
    // them all. With a code offset of 1000h the fixed places move along: 8h becomes 1008h and 18h
    // becomes 1018h. With undefints=ignore, intcode takes 8h from its own low bound and intcodelo
    // gets no address.
    struct {
        std::vector<std::string> args;
        bool prelink;
        std::string symbols;
        const char *vector;
    } cases[] = {
        {{"--undefints=ignore"}, true, "", "-preset_vec=00h,intcode,sivt_hi,intcodelo,sivt_lo,powerup,init"},
        {{"--undefints=reset"}, true, "", "-preset_vec=00h,intcode=8h,sivt_hi,intcodelo=18h,sivt_lo,powerup,init"},
        {{"--undefints=reset"}, false, highOnly, "-preset_vec=00h,intcode=8h,intcodelo=18h,powerup,init"},
        {{"--undefints=reset", "--codeoffset=1000"}, false, highOnly,
         "-preset_vec=01000h,intcode=1008h,intcodelo=1018h,powerup,init"},
        {{"--undefints=ignore"}, false, highOnly, "-preset_vec=00h,intcode=8h,intcodelo,powerup,init"},
        {{"--undefints=ignore"}, false, "__Lsivt_hi 8 sivt_hi 0\n__Hsivt_hi 10 sivt_hi 0\n",
         "-preset_vec=00h,sivt_hi=08h,powerup,init"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.args.back() + (c.prelink ? " pre-link" : " final"));
        const std::vector<std::string> got = link(c.args, c.prelink, c.symbols);
        EXPECT_TRUE(has(got, c.vector)) << joined(got);
    }
    // A pre-link whose start_initialization opens cinit: the final link
    // chains cinit after init. The pre-link of a C program chains it too,
    // so that cinit needs no free range of its own length; without C, and
    // in the assembler-only link, the chain stays as it was.
    EXPECT_TRUE(has(link({"--undefints=ignore"}, false, highOnly, true),
                    "-preset_vec=00h,intcode=8h,intcodelo,powerup,init,cinit"));
    // The start-up fact alone does not alter a pre-link: with no C source the chain still ends in
    // init.
    EXPECT_TRUE(has(link({"--undefints=ignore"}, true, "", true),
                    "-preset_vec=00h,intcode,sivt_hi,intcodelo,sivt_lo,powerup,init"));
    cSources = {"t.c"};
    EXPECT_TRUE(has(link({"--undefints=ignore"}, true),
                    "-preset_vec=00h,intcode,sivt_hi,intcodelo,sivt_lo,powerup,init,cinit"));
    // cSources still holds t.c here and the start-up fact is set, yet leaving out clink must keep
    // cinit out of all options.
    const std::vector<std::string> bare = link({"--runtime=-clink"}, false, highOnly, true);
    EXPECT_TRUE(std::none_of(bare.begin(), bare.end(),
                             [](const std::string &o) { return o.find("cinit") != std::string::npos; }))
        << joined(bare);
}

TEST_F(LinkOptions, DeviceAndPsectPlacements)
{
    const std::vector<std::string> got = link({}, true);
    for (const char *o : {"-pramtop=0600h", "-AFARRAM=00h-00h", "-pconst=CONST", "-pbss=RAM",
                          "-prdata=COMRAM,nvrram=COMRAM,nvbit=COMRAM,rbss=COMRAM,rbit=COMRAM",
                          "-pidata=CODE,irdata=CODE,ibigdata=CODE,ifardata=CODE", "-peeprom_data=EEDATA"})
        EXPECT_TRUE(has(got, o)) << o << "\n" << joined(got);

    // Without the C runtime only the configuration, ID and EEPROM classes remain.
    const std::vector<std::string> bare = link({"--runtime=-clink"}, true);
    // An empty list would pass the loop below without checking anything.
    ASSERT_FALSE(bare.empty());
    for (const std::string &o : bare)
        EXPECT_TRUE(o.rfind("-ACONFIG=", 0) == 0 || o.rfind("-AIDLOC=", 0) == 0 || o.rfind("-AEEDATA=", 0) == 0)
            << joined(bare);

    // A user's placement of the same psect wins.
    const std::vector<std::string> user = link({"-L-Pbss=BANK2"}, true);
    EXPECT_FALSE(has(user, "-pbss=RAM")) << joined(user);
    EXPECT_TRUE(has(user, "-pconst=CONST"));
}

TEST_F(LinkOptions, FinalLinkParametersAndPersistentData)
{
    // The bounds 60 and 64 give nvram a length above zero, which the warning depends on.
    const std::string nv = "__Lnvram 60 nvram 0\n__Hnvram 64 nvram 0\n";
    std::vector<std::string> got = link({"--errata=resetram"}, false, nv + "___param_bank 2 ABS 0\n");
    EXPECT_TRUE(has(got, "-pparam2=BANK2")) << joined(got);
    // This has to stop the test on failure, since the next line indexes the first message.
    ASSERT_EQ(link_options_messages.size(), 1u);
    EXPECT_NE(link_options_messages[0].find("(1232) persistent data may be corrupted during asynchronous reset (see errata)"),
              std::string::npos)
        << link_options_messages[0];

    // Empty persistent psects, or no erratum: no warning.
    link({"--errata=resetram"}, false, "__Lnvram 60 nvram 0\n__Hnvram 60 nvram 0\n");
    EXPECT_TRUE(link_options_messages.empty());
    link({}, false, nv);
    EXPECT_TRUE(link_options_messages.empty());

    // The value of a symbol picks the bank: __Odata 3 puts data in BANK3, just as ___param_bank 2
    // gave param2 in BANK2 above.
    got = link({}, false, "___rparam_used 1 ABS 0\n__Odata 3 ABS 0\n");
    EXPECT_TRUE(has(got, "-prparam=COMRAM")) << joined(got);
    EXPECT_TRUE(has(got, "-pdata=BANK3")) << joined(got);
}

} // namespace
