// Configuration-word data: reading, finding, programming with conflicts,
// pragma arguments and advisory messages.
#include <string>
#include <utility>
#include <vector>

#include "device_fixture.h"

namespace {

// Tests the reading and programming of configuration-word data. Each test writes a small data file
// through data(), which loads it, then looks up registers, settings and values or programs them,
// and checks the resulting bits, the states and the messages collected in device_messages. The
// loaded data, the programmed state and the message list outlast a single call, so tests that run
// several cases load the data or clear the list again between them.
class CfgData : public DeviceTest {
protected:
    void data(const std::string &text)
    {
        cfg_init(write(scratch / "d.cfgdata", text).c_str());
        // A failure here ends only this helper; the calling test goes on with its next line.
        ASSERT_TRUE(cfg_load());
    }
    bool said(const std::string &text) const
    {
        // Searches all messages since the list was last cleared, so a test that wants only the
        // newest ones must clear it first.
        for (const std::string &m : device_messages)
            if (m.find(text) != std::string::npos)
                return true;
        return false;
    }
};

// One register, a two-bit setting in bits 4-5 and a one-bit setting.
const char *const two_settings = "# test data\n"
                                 "CWORD:300001:3F:3F: CONFIG1H,C1H \n"
                                 "CSETTING:30:FOSC,OSC:Oscillator: the source\n"
                                 "CVALUE:00:LP:Low power\n"
                                 "CVALUE:10:XT:Crystal\n"
                                 "CVALUE:20:HS:High speed\n"
                                 "CVALUE:30:RC,EXTRC:  Resistor and capacitor  \n"
                                 "CSETTING:01:WDT:Watchdog\n"
                                 "CVALUE:00:OFF:Off\n"
                                 "CVALUE:01:ON:On\n"
                                 "CWORD:300003:FF:00\n";

TEST_F(CfgData, Records)
{
    data(two_settings);
    EXPECT_EQ(cfg_count_regs(), 2u);
    cfg_reg_t *reg = cfg_find_reg_by_name("C1H");
    ASSERT_TRUE(reg);
    // Both names in the comma list lead to the same register, with the blanks around them removed.
    // The first is the one reported as its name.
    EXPECT_EQ(cfg_find_reg_by_name("CONFIG1H"), reg);
    EXPECT_EQ(cfg_find_reg_by_addr(0x300001), reg);
    EXPECT_STREQ(cfg_get_reg_name(reg), "CONFIG1H");
    EXPECT_EQ(reg->value, 0x3Fu);
    EXPECT_EQ(reg->state, CFG_UNSET);
    // A register without names is found by its address only.
    cfg_reg_t *unnamed = cfg_find_reg_by_addr(0x300003);
    ASSERT_TRUE(unnamed);
    EXPECT_STREQ(cfg_get_reg_name(unnamed), "");
    EXPECT_EQ(cfg_count_settings(reg), 2u);
    cfg_setting_t *osc = cfg_find_setting("OSC");
    ASSERT_TRUE(osc);
    EXPECT_EQ(cfg_find_setting("FOSC"), osc);
    // The description is the rest of the line, so it may contain colons itself.
    EXPECT_STREQ(osc->description, "Oscillator: the source");
    EXPECT_EQ(cfg_count_values(osc), 4u);
    cfg_value_t *rc = cfg_find_value_by_name(osc, "EXTRC");
    ASSERT_TRUE(rc);
    EXPECT_STREQ(rc->description, "Resistor and capacitor");
    EXPECT_EQ(cfg_find_value(osc, 3), rc);
    // The mask is 0x30, so a field value is the register bits shifted down by 4: 0x20 becomes 2,
    // and positioning turns 2 back into 0x20. Masking 7 to the two bits leaves 3.
    EXPECT_EQ(cfg_normalize_value(osc, 0x20), 2u);
    EXPECT_EQ(cfg_position_value(osc, 2), 0x20u);
    EXPECT_EQ(cfg_mask_value(osc, 7), 3u);
    // Nothing has been programmed yet, so this is the default: 0x3F has both bits of the field
    // set, which gives 3.
    EXPECT_EQ(cfg_get_setting_value(osc), 3u);
    EXPECT_EQ(cfg_find_setting("NONE"), nullptr);
    cfg_set_setting_name(osc, "FOSC");
    EXPECT_STREQ(cfg_get_setting_name(osc), "FOSC");
    EXPECT_TRUE(device_messages.empty());
}

TEST_F(CfgData, RegistersInFileOrderOrSorted)
{
    data("CWORD:300005:1:1:C\nCWORD:300001:1:1:A\nCWORD:300003:1:1:B\n");
    auto order = [] {
        std::string names;
        // cfg_next_reg continues from a shared position, so each walk has to rewind first.
        cfg_rewind();
        while (cfg_reg_t *r = cfg_next_reg())
            names += cfg_get_reg_name(r);
        return names;
    };
    EXPECT_EQ(order(), "CAB");
    // Sorts by address: 300001, 300003, 300005 are A, B, C, while the file has C first.
    cfg_sort_regs();
    EXPECT_EQ(order(), "ABC");
}

TEST_F(CfgData, ProgrammingASettingByNumberOrName)
{
    struct Case {
        const char *text;
        uint32_t value;
        bool truncated;
    };
    // A number is the field value, not the register bits: 2 goes in as 0x20. 5 doesn't fit in two
    // bits, so it is cut to 5 & 3 = 1, giving 0x10 and message 1388. Names and their aliases give
    // the bits of their value.
    const Case cases[] = {
        {"2", 0x20, false}, {"5", 0x10, true}, {"0x3", 0x30, false}, {"HS", 0x20, false}, {"EXTRC", 0x30, false},
    };
    for (const Case &c : cases) {
        // Loads the data afresh for each case, since a second value for the same setting would be
        // a conflict.
        data(two_settings);
        device_messages.clear();
        cfg_setting_t *s = cfg_program_setting("FOSC", c.text);
        ASSERT_TRUE(s) << c.text;
        EXPECT_EQ(s->reg->value & 0x30, c.value) << c.text;
        // All four values of this field have names, so the state is the named one even when a
        // number was given.
        EXPECT_EQ(s->state, CFG_NAMED) << c.text;
        EXPECT_EQ(said("(1388)"), c.truncated) << c.text;
        EXPECT_EQ(said("configuration setting/register of \"FOSC\" with 0x5 will be truncated by 0x3"), c.truncated);
    }
}

TEST_F(CfgData, AFieldValueWithoutNameWarns)
{
    data("CWORD:1:F:0:R\nCSETTING:C:S:two bits\nCVALUE:0:A:a\nCVALUE:4:B:b\n");
    cfg_setting_t *s = cfg_program_setting("S", "3");
    ASSERT_TRUE(s);
    // The mask 0xC holds two bits, but only the field values 0 and 1 have names. 3 is stored all
    // the same, as 3 << 2 = 0xC, with the plain programmed state and a warning.
    EXPECT_EQ(s->state, CFG_PROGRAMMED);
    EXPECT_EQ(s->number, 3u);
    EXPECT_EQ(s->reg->value, 0xCu);
    EXPECT_TRUE(said("unable to determine the semantics of the configuration setting \"S\" for register \"R\""));
}

TEST_F(CfgData, UnknownSettingsAndValues)
{
    data(two_settings);
    // Reported once per source line.
    uint32_t line = 1;
    // The once-per-line rule needs a current location. The variable is registered by address, so
    // line = 2 below allows a new report.
    set_alert_location("t.c", &line, nullptr, nullptr);
    EXPECT_EQ(cfg_program_setting("NOPE", "1"), nullptr);
    EXPECT_EQ(cfg_program_setting("NOPE", "1"), nullptr);
    EXPECT_EQ(device_messages.size(), 1u);
    line = 2;
    EXPECT_EQ(cfg_program_setting("WDT", "MAYBE"), nullptr);
    EXPECT_TRUE(said("unknown configuration setting/register (NOPE = 1) used"));
    EXPECT_TRUE(said("unknown configuration setting/register (WDT = MAYBE) used"));
    // The text has to be a number to its last character; the G makes it fail.
    EXPECT_EQ(cfg_program_reg_text(cfg_find_reg_by_addr(0x300003), "0x1G"), 0);
    EXPECT_FALSE(cfg_program_setting_name(cfg_find_setting("WDT"), "MAYBE"));
}

TEST_F(CfgData, ReprogrammingConflicts)
{
    data(two_settings);
    cfg_setting_t *osc = cfg_find_setting("FOSC");
    // Programming the same value again is no conflict and gives no message.
    EXPECT_TRUE(cfg_program_setting_name(osc, "HS"));
    EXPECT_TRUE(cfg_program_setting_name(osc, "HS"));
    EXPECT_TRUE(device_messages.empty());
    EXPECT_TRUE(cfg_program_setting_name(osc, "XT")); // reported, left as it was
    EXPECT_TRUE(said("attempt to reprogram configuration setting \"FOSC\" with XT (is HS)"));
    EXPECT_EQ(osc->chosen, cfg_find_value_by_name(osc, "HS"));
    // The number 1 stands for XT, so it clashes with HS just as the name did.
    EXPECT_FALSE(cfg_program_setting_value(osc, 1));
    EXPECT_TRUE(said("attempt to reprogram configuration setting \"FOSC\" with 0x1 (is HS)"));

    // This setting is programmed by number, so the conflict messages give its present value as
    // 0x1, even when the new one is a name. FOSC was programmed by name and is shown as HS.
    cfg_setting_t *wdt = cfg_find_setting("WDT");
    EXPECT_TRUE(cfg_program_setting_value(wdt, 1));
    EXPECT_TRUE(cfg_program_setting_value(wdt, 1));
    EXPECT_FALSE(cfg_program_setting_value(wdt, 0));
    EXPECT_TRUE(said("attempt to reprogram configuration setting \"WDT\" with 0x0 (is 0x1)"));
    cfg_program_setting_name(wdt, "OFF");
    EXPECT_TRUE(said("attempt to reprogram configuration setting \"WDT\" with OFF (is 0x1)"));
    EXPECT_EQ(alert_has_errors(), 1);
}

TEST_F(CfgData, ProgrammingARegister)
{
    data(two_settings);
    cfg_reg_t *bare = cfg_find_reg_by_addr(0x300003);
    cfg_reg_t *c1h = cfg_find_reg_by_addr(0x300001);
    ASSERT_TRUE(bare && c1h);
    // 0x1FF is cut to the register's mask, 0xFF, with a message, and still counts as programmed.
    EXPECT_EQ(cfg_program_reg_value(bare, 0x1FF), 1);
    EXPECT_TRUE(said("configuration setting/register of \"\" with 0x1FF will be truncated by 0xFF"));
    EXPECT_EQ(bare->value, 0xFFu);
    EXPECT_EQ(bare->state, CFG_PROGRAMMED);
    EXPECT_EQ(cfg_program_reg_value(bare, 0xFF), 1);
    // A different value is refused and the register keeps its bits.
    EXPECT_EQ(cfg_program_reg_value(bare, 0x12), 0);
    EXPECT_TRUE(said("attempt to reprogram configuration register \"\" with 0x12 (is 0xFF)"));
    EXPECT_EQ(bare->value, 0xFFu);

    // The settings follow the register's bits.
    EXPECT_EQ(cfg_program_reg_text(c1h, "0x10"), 1);
    // 0x10 has 1 in bits 4-5, which is XT, and 0 in bit 0, which is OFF.
    EXPECT_EQ(cfg_find_setting("FOSC")->chosen, cfg_find_value_by_name(cfg_find_setting("FOSC"), "XT"));
    EXPECT_EQ(cfg_find_setting("WDT")->chosen, cfg_find_value_by_name(cfg_find_setting("WDT"), "OFF"));
}

TEST_F(CfgData, RegisterBitsWithoutAValueAreLeftAtTheDefault)
{
    data("CWORD:1:F:3:R\nCSETTING:3:S:two bits\nCVALUE:0:A:a\n");
    cfg_reg_t *r = cfg_find_reg_by_name("R");
    EXPECT_EQ(cfg_program_reg_value(r, 3), 1); // the default bits: nothing to derive
    EXPECT_EQ(cfg_find_setting("S")->state, CFG_UNSET);
    EXPECT_TRUE(device_messages.empty());
    // Starts again from the same file. The register is looked up anew, and the lookup loads the
    // data itself, with no call to cfg_load.
    cfg_init((scratch / "d.cfgdata").c_str());
    r = cfg_find_reg_by_name("R");
    EXPECT_EQ(cfg_program_reg_value(r, 2), 1);
    // 2 differs from the default 3 and has no name, so the setting is marked as programmed and
    // message 1386 appears.
    EXPECT_EQ(cfg_find_setting("S")->state, CFG_PROGRAMMED);
    EXPECT_TRUE(said("(1386)"));
}

// Outside the test because the callback receives only a name and a value, with nothing that could
// lead it to a test's own list.
std::vector<std::pair<std::string, std::string>> calls;

void config_cb(const char *name, const char *value)
{
    calls.emplace_back(name, value);
}

TEST_F(CfgData, PragmaArguments)
{
    struct Case {
        std::vector<const char *> tokens;
        std::vector<std::pair<std::string, std::string>> calls;
        size_t errors;
    };
    // A pair may be spread over several tokens or sit in one. Parsing goes on after an error: a
    // stray "=" before FOSC or a doubled one in "A==B" costs one message each, and the pair still
    // reaches the callback. Without any "=", both words are reported and nothing is called.
    const Case cases[] = {
        {{"FOSC", "=", "HS", "WDT=OFF"}, {{"FOSC", "HS"}, {"WDT", "OFF"}}, 0},
        {{"FOSC", "HS"}, {}, 2},
        {{"FOSC", "="}, {}, 1},
        {{"=FOSC", "=", "HS"}, {{"FOSC", "HS"}}, 1},
        {{"A==B"}, {{"A", "B"}}, 1},
        {{"A=B=C"}, {{"A", "B"}}, 2}, // "=" where a name belongs, and C lacks its value
        {{}, {}, 0},
    };
    for (const Case &c : cases) {
        calls.clear();
        device_messages.clear();
        vec_t *tokens = vec_new();
        // The elements are string literals, so the parser must neither change nor free them.
        for (const char *t : c.tokens)
            vec_add(tokens, const_cast<char *>(t));
        cfg_parse_pragma(tokens, config_cb);
        vec_free(tokens);
        EXPECT_EQ(calls, c.calls) << c.tokens.size();
        EXPECT_EQ(device_messages.size(), c.errors);
        for (const std::string &m : device_messages)
            EXPECT_NE(m.find("syntax error in configuration argument"), std::string::npos) << m;
    }
}

TEST_F(CfgData, BadRecordsAreReportedAndSkipped)
{
    data("CSETTING:30:EARLY:before any register\n"
         "CVALUE:10:LOST:no setting\n"
         "CWORD:1:FF:0:R\n"
         "CVALUE:10:LOST:still no setting\n"
         "CSETTING:00:NOBITS:a setting needs bits\n"
         "CVALUE:01:LOST:its setting was dropped\n"
         "CSETTING:ZZ:S:bad mask\n"
         "CSETTING:01\n"
         "CWORD:2:1\n"
         "CWORD:3:FFFFFFFF:0\n"
         "CWORD:4:1:1G\n"
         "NOCOLON\n"
         "CWORDS:1:1:1\n"
         "cword:1:1:1\n"
         "CSETTING:01:GOOD:fine\n"
         "CVALUE:1:ON:on\n"
         "CMSG:GOOD=ON,GOOD:1\n"
         "CMSG:GOOD=ON:x\n");
    EXPECT_EQ(cfg_count_regs(), 1u);
    EXPECT_TRUE(cfg_find_setting("GOOD"));
    EXPECT_EQ(cfg_find_setting("EARLY"), nullptr);
    EXPECT_EQ(cfg_find_setting("NOBITS"), nullptr);
    std::vector<unsigned> lines;
    for (const std::string &m : device_messages) {
        size_t at = m.find("\" line ");
        ASSERT_NE(at, std::string::npos) << m;
        EXPECT_NE(m.find("Syntax error in \""), std::string::npos) << m;
        // Skips the 7 characters of the search text, and stoul then reads digits up to the first
        // character that isn't one.
        lines.push_back(static_cast<unsigned>(std::stoul(m.substr(at + 7))));
    }
    EXPECT_EQ(lines, (std::vector<unsigned>{1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 17, 18}));
    EXPECT_EQ(alert_has_errors(), 1);
}

TEST_F(CfgData, AdvisoryMessages)
{
    // Message 1 takes an argument; message 3 does not.
    data(std::string(two_settings) +
         "CWORD:300002:1:1:C2\nCSETTING:1:LVP:low voltage\nCVALUE:0:OFF:off\nCVALUE:1:ON:on\n"
         "CMSG:FOSC=HS,LVP=ON:3\n"
         "CMSG:FOSC=HS,LVP=MAYBE:3\n"
         "CMSG:NOSUCH=ON:3\n"
         "CMSG:WDT=ON:1\n"
         "CMSG:WDT=ON:0\n");
    EXPECT_TRUE(said("CMSG record (at " + scratch / "d.cfgdata" + ":17) references undefined CVALUE (MAYBE)"));
    EXPECT_TRUE(said("CMSG record (at " + scratch / "d.cfgdata" + ":18) references undefined CSETTING (NOSUCH)"));
    EXPECT_TRUE(said(":19) names message 1, which cannot be issued alone"));
    device_messages.clear();
    cfg_reg_t *c1h = cfg_find_reg_by_name("CONFIG1H"), *c2 = cfg_find_reg_by_name("C2");
    // Fulfils the first half of FOSC=HS,LVP=ON. LVP is never programmed; its default bit of 1
    // already means ON.
    cfg_program_setting("FOSC", "HS");
    cfg_emit_msgs(c1h);
    cfg_emit_msgs(c2);
    EXPECT_TRUE(device_messages.empty()); // off until a client asks for them
    cfg_ignore_cmsgs(false);
    cfg_emit_msgs(c1h);
    cfg_emit_msgs(c1h); // a pair counts once
    EXPECT_TRUE(device_messages.empty());
    // The second register supplies the LVP pair. Only now are both pairs met, and message 3 goes
    // out.
    cfg_emit_msgs(c2);
    ASSERT_EQ(device_messages.size(), 1u);
    EXPECT_NE(device_messages[0].find("malformed error information"), std::string::npos) << device_messages[0];
    // A message already issued doesn't come again.
    cfg_emit_msgs(c2);
    EXPECT_EQ(device_messages.size(), 1u);
}

TEST_F(CfgData, NoDataAndNoFile)
{
    // No file name means no data: loading fails quietly and the register list is empty.
    cfg_init(nullptr);
    EXPECT_FALSE(cfg_load());
    EXPECT_EQ(cfg_count_regs(), 0u);
    EXPECT_EQ(cfg_next_reg(), nullptr);
    cfg_init(write(scratch / "d.cfgdata", two_settings).c_str());
    // Disabling wins over a good file, so neither loading nor looking up finds anything.
    cfg_disable();
    EXPECT_FALSE(cfg_is_enabled());
    EXPECT_FALSE(cfg_load());
    EXPECT_EQ(cfg_find_setting("FOSC"), nullptr);
    cfg_reset();
    std::string missing = scratch / "missing.cfgdata";
    cfg_init(missing.c_str());
    // cfg_init accepts the missing name; the fatal error comes with the first query, which tries
    // to open the file.
    EXPECT_FATAL(cfg_count_regs(), "can't open configuration registers data file \".*missing.cfgdata\"");
}

TEST(CfgNumbers, WholeNumbersOnly)
{
    // -1 marks a text that must be refused; the wider type leaves room for it beside the largest
    // 32-bit value. A leading 0 means octal, so "010" is 8. One past 4294967295, a sign, a leading
    // blank, trailing letters and a bare "0x" are all refused.
    const std::pair<const char *, int64_t> cases[] = {
        {"12", 12}, {"0x1F", 0x1F}, {"010", 8}, {"4294967295", 4294967295}, {"4294967296", -1},
        {"", -1},   {"12a", -1},    {"-1", -1}, {" 1", -1},               {"0x", -1},
    };
    for (const auto &[text, value] : cases) {
        uint32_t n = 0;
        EXPECT_EQ(cfg_parse_number(text, &n), value >= 0) << text;
        if (value >= 0) {
            EXPECT_EQ(n, static_cast<uint32_t>(value)) << text;
        }
    }
}

} // namespace
