// SFR and SFR-field tables: joined registers, aliases, fields, devices that
// take another device's tables, and bad values.
#include <string>

#include "device_fixture.h"

namespace {

// The order matters, as addresses may not go down from one SFR to the next. The 16-bit TMR1 comes
// before the two 8-bit registers that lie within it. Addresses are hexadecimal and widths decimal.
const std::string timer_sfrs = "SFR=RA,5,8\nSFR=PORTA,5,8\nSFR=TMR1,E,16\nSFR=TMR1L,E,8\nSFR=TMR1H,F,8\n"
                               "SFR=PIR1,10,8\nSFR=STATUS,20,8\n";

class ChipSfr : public DeviceTest {
protected:
    // Device D of a file of its own with the given keys.
    chip_info_t *device(const std::string &keys) { return load(zep1x_section("D", "ZEP14", keys), "D", "s.ini"); }
};

TEST_F(ChipSfr, JoinedRegistersAndAliases)
{
    chip_info_t *ci = device(timer_sfrs + "SFRFLD=TMR1ON,E,0,1\nSFRFLD=Z,20,2,1\n");
    ASSERT_TRUE(ci);
    // Register names are found without regard to case, and the result carries the spelling used in
    // the file.
    chip_sfr_t *tmr1 = chip_getSFR(ci, "tmr1");
    ASSERT_TRUE(tmr1);
    EXPECT_STREQ(tmr1->sfr_name, "TMR1");
    EXPECT_TRUE(sfr_isJoined(tmr1));
    // Sixteen bits from address E cover E and F, so the two 8-bit registers there become members,
    // kept in address order.
    ASSERT_EQ(vec_size(tmr1->sfr_kids), 2u);
    chip_sfr_t *low = chip_getSFR(ci, "TMR1L"), *high = chip_getSFR(ci, "TMR1H");
    EXPECT_EQ(vec_elementAt(tmr1->sfr_kids, 0), low);
    EXPECT_EQ(vec_elementAt(tmr1->sfr_kids, 1), high);
    EXPECT_TRUE(sfr_isMember(high));
    EXPECT_EQ(high->sfr_parent, tmr1);
    chip_sfr_t *pir1 = chip_getSFR(ci, "PIR1");
    ASSERT_TRUE(pir1);
    EXPECT_FALSE(sfr_isMember(pir1)); // it closed the join
    EXPECT_FALSE(sfr_isJoined(pir1));
    // TMR1 and TMR1L share address E but differ in width, so they are not aliases. The address
    // table gives the joined register, from which the members can be reached.
    EXPECT_EQ(skiplist_lookup(ci->c_sfrtab->sfrsAddrTab, reinterpret_cast<void *>(0xE)), tmr1);
    // Same address and width: one register under two names.
    EXPECT_EQ(chip_getSFR(ci, "PORTA"), chip_getSFR(ci, "ra"));
    EXPECT_EQ(vec_size(chip_getSFR(ci, "RA")->sfr_aliases), 1u);
    EXPECT_EQ(chip_getSFR(ci, "PORTB"), nullptr);
    // A field at a joined register's address belongs to its first member.
    chip_sfrfld_t *on = chip_getSFRFld(ci, "TMR1ON");
    ASSERT_TRUE(on);
    EXPECT_EQ(on->fld_owner, low);
    EXPECT_EQ(sfr_getFld(low, "TMR1ON"), on);
    // The search does not go down into members: asking the joined register for a field of its low
    // byte gives null.
    EXPECT_EQ(sfr_getFld(tmr1, "TMR1ON"), nullptr);
    EXPECT_EQ(sfr_getFld(pir1, "TMR1ON"), nullptr);
    chip_sfrfld_t *z = chip_getSFRFld(ci, "Z");
    ASSERT_TRUE(z);
    // The mask is the width in one bits shifted to the position: one bit at position 2 gives 4.
    EXPECT_EQ(z->fld_mask, 4u);
    EXPECT_EQ(chip_getSFRFld(ci, "z"), nullptr); // field names are exact
    EXPECT_TRUE(device_messages.empty());
    chipinfo_free(ci);
}

TEST_F(ChipSfr, FieldsOfOneNameInSeveralRegisters)
{
    chip_info_t *ci = device("SFR=A,1,8\nSFR=B,2,8\nSFRFLD=EN,2,7,1\nSFRFLD=EN,1,0,2\nSFRFLD=EN,2,7,1\n"
                                   "SFRFLD=WIDE,1,4,4\n");
    ASSERT_TRUE(ci);
    vec_t *en = chip_getSFRFldList(ci, "EN");
    // The list keeps the order of the file and not of the addresses, so the field in B at address
    // 2 comes first, and a lookup by name alone returns that one.
    ASSERT_EQ(vec_size(en), 2u); // the repeated identical one is dropped
    auto *first = static_cast<chip_sfrfld_t *>(vec_elementAt(en, 0));
    EXPECT_EQ(chip_getSFRFld(ci, "EN"), first);
    EXPECT_STREQ(first->fld_owner->sfr_name, "B");
    EXPECT_EQ(static_cast<chip_sfrfld_t *>(vec_elementAt(en, 1))->fld_mask, 3u);
    EXPECT_EQ(chip_getSFRFld(ci, "WIDE")->fld_mask, 0xF0u);
    chipinfo_free(ci);
}

TEST_F(ChipSfr, BadValuesAreReported)
{
    struct Case {
        const char *keys;
        const char *message;
    };
    // Positions run from 0 to 31, and position plus width may not pass 32: 30 with width 3 would
    // end at 33, so the width is reported. A repeated field is fatal only if it differs from the
    // first, here in width, whereas an identical one is dropped as in the test above.
    const Case cases[] = {
        {"SFRFLD=X,1,0,1\n", "missing \"SFR\" specification in chipinfo file"},
        {"SFR=A,1,8\n", "missing \"SFRFLD\" specification in chipinfo file"},
        {"SFR=A,1\nSFRFLD=X,1,0,1\n", "missing argument\\(s\\) to \"SFR\" specification"},
        {"SFR=A,1Q,8\nSFRFLD=X,1,0,1\n", "syntax error reading \"SFR \\(A\\) address \\(1Q\\)\" value"},
        {"SFR=A,1,eight\nSFRFLD=X,1,0,1\n", "syntax error reading \"SFR \\(A\\) bit-width \\(eight\\)\" value"},
        {"SFR=A,1,8\nSFRFLD=X,1,0\n", "missing argument\\(s\\) to \"SFRFLD\" specification"},
        {"SFR=A,1,8\nSFRFLD=X,G,0,1\n", "\"SFRFLD \\(X\\) address \\(G\\)\""},
        {"SFR=A,1,8\nSFRFLD=X,1,32,1\n", "\"SFRFLD \\(X\\) bit-position \\(32\\)\""},
        {"SFR=A,1,8\nSFRFLD=X,1,30,3\n", "\"SFRFLD \\(X\\) bit-width \\(3\\)\""},
        {"SFR=A,1,8\nSFRFLD=X,1,0,1\nSFRFLD=X,1,0,2\n", "invalid duplicate SFRFLD \\(X\\) for chip D"},
        {"SFR=A,1,8\nSFRFLD=X,2,0,1\n", "SFRFLD \\(X\\) at address 2 names no SFR for chip D"},
        {"SFR=B,2,8\nSFR=A,1,8\nSFRFLD=X,1,0,1\n", "SFR \\(A\\) out of address order for chip D"},
    };
    for (const Case &c : cases) {
        // Loading succeeds even with these values, because the SFR keys are not examined until the
        // table is built. The errors therefore have to be expected from make_sfrtab.
        chip_info_t *ci = device(c.keys);
        ASSERT_TRUE(ci) << c.keys;
        EXPECT_FATAL(make_sfrtab(ci), c.message) << c.keys;
        chipinfo_free(ci);
    }
}

TEST_F(ChipSfr, AliasDeviceGivesItsTables)
{
    write(dat("zepc.ini"), zep1x_section("ZEP14BASE", "ZEP14", "SFR=STATUS,3,8\nSFRFLD=Z,3,2,1\n") +
                               zep1x_section("ZEP14TWIN", "ZEP14", "ALIAS=ZEP14BASE\n"));
    chip_info_t *ci = chipinfo_get(nullptr, "ZEP14TWIN");
    ASSERT_TRUE(ci);
    // This lookup has to come before the alias checks below, since the alias is followed when the
    // table is built.
    chip_sfr_t *status = chip_getSFR(ci, "STATUS");
    ASSERT_TRUE(status);
    EXPECT_EQ(status->sfr_address, 3u);
    ASSERT_TRUE(ci->c_alias_info);
    EXPECT_STREQ(ci->c_alias_info->c_name, "ZEP14BASE");
    // Both devices point to one and the same table. It must not be released separately for each,
    // and a change made through one shows in the other.
    EXPECT_EQ(ci->c_sfrtab, ci->c_alias_info->c_sfrtab);
    chipinfo_free(ci);
}

TEST_F(ChipSfr, AliasFileBesideTheDevicesFile)
{
    // No installation file for the alias: the device's own directory has it.
    write(scratch / "own.ini", zep1x_section("TWIN", "ZEP14", "ALIAS=BASE\n"));
    // The file name is the alias name in lower case, so BASE is looked for in base.ini.
    write(scratch / "base.ini", zep1x_section("BASE", "ZEP14", "SFR=WREG,9,8\nSFRFLD=B0,9,0,1\n"));
    chip_info_t *ci = chipinfo_find((scratch / "own.ini").c_str(), "TWIN");
    ASSERT_TRUE(ci);
    EXPECT_TRUE(chip_getSFR(ci, "WREG"));
    chipinfo_free(ci);
}

// An alias whose file cannot be found is not an error: the device's own SFR keys are used and no
// alias device is recorded.
TEST_F(ChipSfr, AliasWithoutFileFallsBackToOwnKeys)
{
    chip_info_t *ci = device("ALIAS=NOWHERE\nSFR=OWN,1,8\nSFRFLD=B,1,0,1\n");
    ASSERT_TRUE(ci);
    EXPECT_TRUE(chip_getSFR(ci, "OWN"));
    EXPECT_EQ(ci->c_alias_info, nullptr);
    chipinfo_free(ci);
}

TEST_F(ChipSfr, AliasCyclesAreReported)
{
    // The last link is spelled zep14a to show that names are compared without case, as otherwise
    // the loop would go unnoticed at that point. The message prints the chain as spelled and names
    // ZEP14C, the device whose alias closes it. An alias to itself is the shortest cycle.
    write(dat("zepc.ini"), zep1x_section("ZEP14A", "ZEP14", "ALIAS=ZEP14B\n") +
                               zep1x_section("ZEP14B", "ZEP14", "ALIAS=ZEP14C\n") +
                               zep1x_section("ZEP14C", "ZEP14", "ALIAS=zep14a\n") +
                               zep1x_section("ZEP14SELF", "ZEP14", "ALIAS=ZEP14SELF\n"));
    chip_info_t *a = chipinfo_get(nullptr, "ZEP14A");
    ASSERT_TRUE(a);
    EXPECT_FATAL(make_sfrtab(a), "ALIAS cycle \\(ZEP14A -> ZEP14B -> ZEP14C -> zep14a\\) for chip ZEP14C");
    chipinfo_free(a);
    chip_info_t *self = chipinfo_get(nullptr, "ZEP14SELF");
    ASSERT_TRUE(self);
    EXPECT_FATAL(make_sfrtab(self), "ALIAS cycle \\(ZEP14SELF -> ZEP14SELF\\)");
    chipinfo_free(self);
}

struct Tables {
    std::string seen;
};

// Adds one "name=address;" entry per device, with 0 for a device that has no register S. Returning
// 0 lets the walk continue.
int build_tables(void *context, chip_info_t *ci)
{
    chip_sfr_t *s = chip_getSFR(ci, "S");
    static_cast<Tables *>(context)->seen += std::string(ci->c_name) + "=" + std::to_string(s ? s->sfr_address : 0) + ";";
    return 0;
}

// S has a different address in each device, so a table carried over from A would show up as "B=1"
// in the result.
TEST_F(ChipSfr, WalkBuildsTablesPerDevice)
{
    std::string path = write(scratch / "w.ini", zep1x_section("A", "ZEP14", "SFR=S,1,8\nSFRFLD=F,1,0,1\n") +
                                                     zep1x_section("B", "ZEP14", "SFR=S,2,8\nSFRFLD=F,2,0,1\n"));
    Tables t;
    chipinfo_forEach(path.c_str(), &t, build_tables);
    EXPECT_EQ(t.seen, "A=1;B=2;");
    EXPECT_TRUE(device_messages.empty());
}

} // namespace
