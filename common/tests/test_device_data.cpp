// The installation's own device data, as the build installs it.
#include <dirent.h>

#include <algorithm>
#include <string>
#include <vector>

#include "device_fixture.h"

namespace {

// Runs the device tests against the installed data files. The expected values are those of the
// files themselves, so a change to the installed data has to be matched here.
class DeviceData : public DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        // Set after the base class is ready, so that this path is the one in force in the test
        // body. A failed ASSERT in SetUp keeps the body from running at all.
        ASSERT_EQ(reg_set_path(REG_DAT, QV8_VERSION_DIR "/zep"), 1);
    }
    // An empty name gives the data directory itself, with a slash at the end.
    std::string installed(const std::string &name) const { return QV8_VERSION_DIR "/zep/dat/" + name; }
};

struct Listing {
    std::vector<std::string> names;
};

// Builds what every pass asks of a device, so that a fault shows as a message.
int visit(void *context, chip_info_t *ci)
{
    // The name is copied into a std::string, so the list does not depend on ci after the visit.
    static_cast<Listing *>(context)->names.push_back(ci->c_name);
    EXPECT_TRUE(make_sfrtab(ci)) << ci->c_name;
    chip_getRomTop(ci);
    return 0;
}

TEST_F(DeviceData, EveryDeviceLoadsWithoutAMessageInOrder)
{
    Listing all;
    // Both passes append to the same list, so the expected order has the devices of the "ini"
    // directory ahead of those of the directory above it.
    chipinfo_forEach(installed("ini").c_str(), &all, visit);
    chipinfo_forEach(installed("").c_str(), &all, visit);
    EXPECT_EQ(all.names, (std::vector<std::string>{"ZEP14E400", "ZEP18XV300", "ZEP18F452", "ZEP18F100", "ZEP18X200",
                                                   "ZEP14C500", "ZEP12C600", "ZEP12IE700"}));
    for (const std::string &name : all.names) {
        // Looks each device up again by its own name, a different route from the pass over all
        // files.
        chip_info_t *ci = chipinfo_get(nullptr, name.c_str());
        ASSERT_TRUE(ci) << name;
        EXPECT_TRUE(chip_getSFR(ci, "STATUS")) << name;
        chipinfo_free(ci);
    }
    // The text after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(device_messages.empty()) << device_messages.front();
}

TEST_F(DeviceData, EveryConfigurationFileLoadsWithoutAMessage)
{
    DIR *d = opendir(installed("cfgdata").c_str());
    ASSERT_TRUE(d);
    std::vector<std::string> files;
    // Names starting with a dot are skipped, which drops the "." and ".." entries. readdir
    // promises no order, hence the sort before comparing.
    while (struct dirent *e = readdir(d))
        if (e->d_name[0] != '.')
            files.push_back(e->d_name);
    closedir(d);
    std::sort(files.begin(), files.end());
    // The list has to match exactly, so a file added to or taken from the directory fails here
    // until the list is updated.
    EXPECT_EQ(files, (std::vector<std::string>{"zep18f100.cfgdata", "zep18f452.cfgdata", "zep18x200.cfgdata",
                                               "zep18xv300.cfgdata"}));
    for (const std::string &f : files) {
        cfg_init(installed("cfgdata/" + f).c_str());
        ASSERT_TRUE(cfg_load()) << f;
        // ten configuration registers, and on one device its eight ID locations
        EXPECT_EQ(cfg_count_regs(), f == "zep18f452.cfgdata" ? 18u : 10u) << f;
        for (const char *setting : {"OSC", "OSCS", "PWRT", "BOR", "BORV", "WDT", "WDTPS", "CCP2MUX", "STVR", "LVP",
                                    "DEBUG", "CP0", "CP1", "CPB", "CPD", "WRT0", "WRT1", "WRTB", "WRTC", "WRTD",
                                    "EBTR0", "EBTR1", "EBTRB"})
            EXPECT_TRUE(cfg_find_setting(setting)) << f << " " << setting;
        // Every register's default names a value of each of its settings.
        cfg_rewind();
        while (cfg_reg_t *r = cfg_next_reg()) {
            vec_t *settings = cfg_get_settings(r);
            for (uint32_t i = 0; i < vec_size(settings); i++) {
                auto *s = static_cast<cfg_setting_t *>(vec_elementAt(settings, i));
                // The mask keeps only the bits of this setting: a default of 0x0F under a mask of
                // 0x0E hands 0x0E on. A null result means that the default has no named value in
                // the file.
                EXPECT_TRUE(cfg_find_value(s, cfg_normalize_value(s, r->defvalue & s->mask)))
                    << f << " " << cfg_get_setting_name(s);
            }
        }
    }
    EXPECT_TRUE(device_messages.empty()) << device_messages.front();
}

TEST_F(DeviceData, Zep18F452)
{
    // "18F452" is found in the multi-device file by its suffix.
    EXPECT_EQ(std::string(chip_INI_path("18F452")), installed("zepc-18.ini"));
    chip_info_t *ci = chipinfo_get(nullptr, "18F452");
    ASSERT_TRUE(ci);
    // The short name was asked for, but the device carries its full one.
    EXPECT_STREQ(ci->c_name, "ZEP18F452");
    EXPECT_STREQ(chipinfo_archName(ci->c_arch->mask), "ZEP18");
    // Top and end addresses are the last valid ones, not one past: 0x7FFF stands for 0x8000 bytes,
    // or 32 KiB.
    EXPECT_EQ(chip_getRomTop(ci), 0x7FFFu);
    EXPECT_EQ(chip_getIntVector(ci), 8u);
    EXPECT_EQ(chip_numIntLevels(ci), 3u);
    EXPECT_EQ(ci->c_stackdepth, 31u);
    // The three RAM figures have to agree: 0x600 bytes are 6 banks of 0x100, and the last address
    // is 0x5FF.
    EXPECT_EQ(ci->c_ramsize, 0x600u);
    EXPECT_EQ(chip_getGprTop(ci), 0x5FFu);
    EXPECT_EQ(vec_size(ci->c_gprbanks), 6u);
    // The access bank is in two parts, 0x000 to 0x07F and 0xF80 to 0xFFF. The addresses tested are
    // the edges of both parts and, in the next loop, those of the gap between them.
    for (uint32_t a : {0x000u, 0x07Fu, 0xF80u, 0xFFFu})
        EXPECT_TRUE(chip_isAccessBankAddr(ci, a)) << a;
    for (uint32_t a : {0x080u, 0x5FFu, 0xF7Fu})
        EXPECT_FALSE(chip_isAccessBankAddr(ci, a)) << a;
    EXPECT_EQ(chip_getEEPROMSize(ci), 256u);
    EXPECT_TRUE(chip_isEEPROMAddr(ci, 0xF00000));
    EXPECT_EQ(chip_getConfigStart(ci), 0x300000u);
    EXPECT_EQ(chip_getConfigEnd(ci), 0x30000Du);
    // 0x200000 to 0x200007 are the eight ID locations that bring this device's register count to
    // 18 in the configuration test.
    EXPECT_EQ(chip_getIDLocStart(ci), 0x200000u);
    EXPECT_EQ(chip_getIDLocEnd(ci), 0x200007u);
    EXPECT_EQ(ci->c_devidmem.lo, 0x3FFFFEu);
    EXPECT_EQ(ci->c_devidmem.hi, 0x3FFFFFu);

    struct Reg {
        const char *name;
        uint32_t address;
    };
    // "wreg" is in lower case on purpose: register lookup has to ignore case.
    for (const Reg &r : {Reg{"TOSU", 0xFFF}, Reg{"wreg", 0xFE8}, Reg{"STATUS", 0xFD8}, Reg{"INTCON", 0xFF2},
                         Reg{"PORTA", 0xF80}, Reg{"EECON1", 0xFA6}}) {
        chip_sfr_t *sfr = chip_getSFR(ci, r.name);
        ASSERT_TRUE(sfr) << r.name;
        EXPECT_EQ(sfr->sfr_address, r.address) << r.name;
        EXPECT_EQ(sfr->sfr_width, 8u) << r.name;
    }
    struct Field {
        const char *name;
        const char *reg;
        uint32_t bit;
    };
    // GIEH and GIE are two names for bit 7 of INTCON, and both have to be found.
    for (const Field &f : {Field{"Z", "STATUS", 2}, Field{"GIEH", "INTCON", 7}, Field{"GIE", "INTCON", 7},
                           Field{"GIEL", "INTCON", 6}, Field{"IPEN", "RCON", 7}, Field{"TMR1IF", "PIR1", 0},
                           Field{"PSPIE", "PIE1", 7}, Field{"ADIP", "IPR1", 6}}) {
        chip_sfrfld_t *fld = chip_getSFRFld(ci, f.name);
        ASSERT_TRUE(fld) << f.name;
        EXPECT_STREQ(fld->fld_owner->sfr_name, f.reg) << f.name;
        // The mask is in place within the register, not shifted down: Z at bit 2 has the mask 4.
        EXPECT_EQ(fld->fld_mask, 1u << f.bit) << f.name;
    }
    // The registers and fields were reached through ci, so it is freed only after the last of them
    // has been read.
    chipinfo_free(ci);
    EXPECT_TRUE(device_messages.empty());
}

TEST_F(DeviceData, OtherDevices)
{
    chip_info_t *ci = chipinfo_get(nullptr, "ZEP18F100");
    ASSERT_TRUE(ci);
    EXPECT_STREQ(ci->c_arch->name, "ZEP18"); // the file's architecture
    EXPECT_EQ(chip_getEEPROMSize(ci), 128u);
    ASSERT_TRUE(chip_getSFR(ci, "PIR1")); // the registers of the ZEP18F452
    // This device has no register list of its own; c_alias_info names the device whose list it
    // uses.
    EXPECT_STREQ(ci->c_alias_info->c_name, "ZEP18F452");
    chipinfo_free(ci);

    ci = chipinfo_get(nullptr, "zep18x200");
    ASSERT_TRUE(ci);
    EXPECT_TRUE(chip_hasExtMem(ci));
    // 0x3FFFFF is the last address of 4 MiB.
    EXPECT_EQ(chip_getRomTop(ci), 0x3FFFFFu);
    chipinfo_free(ci);

    ci = chipinfo_get(nullptr, "ZEP18XV300");
    ASSERT_TRUE(ci);
    EXPECT_TRUE(chip_supportsHIVT(ci));
    EXPECT_EQ(chip_getIntVector(ci), 8u);
    EXPECT_EQ(chip_getMaxIntSrc(ci), 40);
    EXPECT_STREQ(chip_getIntSrcName(ci, 31), "TMR0");
    EXPECT_EQ(chip_getRamTop(ci), 0xFFFu);
    EXPECT_TRUE(chip_getSFR(ci, "IVTBASEU"));
    chipinfo_free(ci);

    ci = chipinfo_get(nullptr, "ZEP14E400");
    ASSERT_TRUE(ci);
    EXPECT_EQ(chip_bankedToLinear(ci, 0xA5), 0x2055u);
    EXPECT_EQ(chip_getBankMask(ci), 7u);
    chipinfo_free(ci);

    struct Small {
        const char *name;
        bool interrupts;
    };
    // "12C600" has no prefix, so finding a device by its suffix is tried here too. It is also the
    // one of the three without interrupts.
    for (const Small &s : {Small{"ZEP14C500", true}, Small{"12C600", false}, Small{"ZEP12IE700", true}}) {
        ci = chipinfo_get(nullptr, s.name);
        ASSERT_TRUE(ci) << s.name;
        EXPECT_TRUE(chip_isZEP(ci)) << s.name;
        EXPECT_EQ(chip_hasInterrupts(ci), s.interrupts) << s.name;
        chipinfo_free(ci);
    }
    EXPECT_TRUE(device_messages.empty());
}

} // namespace
