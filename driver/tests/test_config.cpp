// Configuration words the driver programs into the start-up code.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

#include "alert.h"
#include "cfgdata.h"
#include "chipinfo.h"
#include "config.h"
#include "device_fixture.h"
#include "options.h"
#include "osdep.h"
#include "registry.h"
#include "scratch.h"
#include "state.h"
#include "sym_table.h"
#include "driver_test_support.h"

namespace {

// Two configuration bytes with settings, a unit with a hole, a 16-bit ID location.
const char *const cfgdata = "CWORD:200000:FFFF:FFFF:IDLOC0\n"
                            "CWORD:300000:2F:22:CONFIG1L\n"
                            "CSETTING:0F:OSC:Oscillator selection\n"
                            "CVALUE:00:LP:Low-power crystal\n"
                            "CVALUE:02:HS:High-speed crystal\n"
                            "CWORD:300001:1F:1F:CONFIG1H\n"
                            "CSETTING:01:PWRT:Power-up timer\n"
                            "CVALUE:00:ON:Enabled\n"
                            "CVALUE:01:OFF:Disabled\n"
                            "CWORD:300003:85:85:CONFIG2H\n";

// Alert lines land here because set_alert_output takes a plain function, which cannot reach the
// fixture. reset and written empty the list, so said looks just at the latest run.
std::vector<std::string> messages;
int capture(const char *line)
{
    messages.push_back(line);
    return 0;
}

// Gives a test a data file for ZEP18F452 in the scratch directory and runs the configuration code
// over a symbol file made from a string. The modules involved keep process-wide state, so reset
// goes through them before the data is laid out and again afterwards.
class ConfigWords : public testing::Test {
protected:
    void SetUp() override
    {
        reset();
        ASSERT_EQ(osd_mkdirs((dir / "dat/cfgdata").c_str()), 0);
        FILE *f = fopen((dir / "dat/cfgdata/zep18f452.cfgdata").c_str(), "w");
        fputs(cfgdata, f);
        fclose(f);
        // The registered path is the scratch directory itself; the configuration code adds
        // dat/cfgdata and the device name in lower case.
        ASSERT_EQ(reg_set_path(REG_DAT, dir.path().c_str()), 1);
    }
    void TearDown() override
    {
        set_alert_output(nullptr);
        reset();
    }
    void reset()
    {
        options_reset();
        state_reset();
        config_reset();
        chipinfo_reset();
        alert_reset();
        reg_reset();
        symt_clear();
        messages.clear();
        set_alert_output(capture);
        options_setDefaults(false);
        options_publish();
    }
    // Runs the whole sequence: settle the device and runtime flags, read the symbols, apply them,
    // write the assembly and return it as text. The leading config_reset lets one test call it
    // several times.
    std::string written(const std::string &symbols, uint32_t runtimeExtra = 0)
    {
        config_reset();
        co.device = co.device ? co.device : chipinfo_get(installed_devices.c_str(), "ZEP18F452");
        cf.f_runtime = ov.runtime | runtimeExtra;
        // The defaults may carry RT_CONFIG, which asks for words that no symbol programs, so it is
        // cleared unless the caller passed it.
        if (!(runtimeExtra & RT_CONFIG))
            cf.f_runtime &= ~RT_CONFIG;
        messages.clear();
        config_init();
        const std::string sym = dir / "pre.sym";
        FILE *f = fopen(sym.c_str(), "w");
        fputs(symbols.c_str(), f);
        fclose(f);
        symt_init();
        symt_read(sym.c_str());
        config_applySymbols();
        FILE *out = tmpfile();
        config_writeAssembly(out);
        // The same handle was just written, so it has to go back to the start before reading;
        // closing it later also deletes the tmpfile.
        rewind(out);
        std::string text;
        char buf[4096];
        for (size_t n; (n = fread(buf, 1, sizeof buf, out)) > 0;)
            text.append(buf, n);
        fclose(out);
        return text;
    }
    bool said(const std::string &what) const
    {
        for (const std::string &m : messages)
            if (m.find(what) != std::string::npos)
                return true;
        return false;
    }
    ScratchDir dir;
};

TEST_F(ConfigWords, AProgrammedByteWritesItsWholeUnit)
{
    // PWRT has mask 0x01 and ON is 0, so the default 0x1F at 0x300001 becomes 0x1E. Its neighbour
    // 0x300000 belongs to the same unit and is written with its default 0x22, while the words at
    // 0x300003 and 0x200000 stay out.
    const std::string out = written("__CFG_PWRT$ON 0 ABS 0\n");
    EXPECT_NE(out.find("\n; Config register CONFIG1L @ 0x300000\n;\tunspecified using default value\n\n"
                       "\tpsect config\t\n\t\torg 0x0\n\t\tdb 0x22\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("\n; Config register CONFIG1H @ 0x300001\n;\tPower-up timer\n;\tPWRT = ON, Enabled\n\n"
                       "\tpsect config\t\n\t\torg 0x1\n\t\tdb 0x1E\n"),
              std::string::npos)
        << out;
    EXPECT_TRUE(said("(1311) missing configuration setting for config word 0x300000; using default"));
    EXPECT_EQ(out.find("IDLOC0"), std::string::npos);
    EXPECT_EQ(out.find("CONFIG2H"), std::string::npos);
}

TEST_F(ConfigWords, LiteralsPaddingAndUnimplementedRegisters)
{
    // Symbol values are hexadecimal, so 84 comes out as 0x84. No entry describes 0x300002, which
    // is padded with 0xFF ahead of 0x300003; 0x500000 has no entry either and is dropped with a
    // message. OSC without a $ value name takes 2 as a literal.
    std::string out = written("__LITCFG_0x300003 84 ABS 0\n__LITCFG_0x500000 1 ABS 0\n__CFG_OSC 2 ABS 0\n");
    EXPECT_NE(out.find("\n; Padding undefined space\n\tpsect config\t\n\t\torg 0x2\n\t\tdb 0xFF\n"
                       "\n; Config register CONFIG2H @ 0x300003\n;\tusing specified literal value\n\n"
                       "\tpsect config\t\n\t\torg 0x3\n\t\tdb 0x84\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find(";\tOscillator selection\n;\tOSC = 0x2, user specified literal\n"), std::string::npos) << out;
    EXPECT_TRUE(said("(1354) ignoring configuration programming of unimplemented register at 0x500000"));

    // With every word asked for, nothing programmed: all units, the 16-bit ID location as a word.
    out = written("", RT_CONFIG);
    EXPECT_NE(out.find("\n; Config register IDLOC0 @ 0x200000\n;\tunspecified using default value\n\n"
                       "\tpsect idloc\t\n\t\torg 0x0\n\t\tdw 0xFFFF\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("CONFIG2H"), std::string::npos);
    // Without it and without symbols, none.
    EXPECT_EQ(written(""), "\n");
}

TEST_F(ConfigWords, DataFilePaths)
{
    co.device = chipinfo_get(installed_devices.c_str(), "ZEP18F452");
    EXPECT_EQ(std::string(config_cfgdataPath(nullptr)), dir / "dat/cfgdata/zep18f452.cfgdata");
    // Disabling gives a null path and no error. The config_reset below lifts it again, or the
    // cfgmap lookup would not be put to the test.
    cfg_disable();
    EXPECT_EQ(config_cfgdataPath(nullptr), nullptr);
    config_reset();
    // The capture comes off because EXPECT_EXIT matches the child's stderr. SetUp creates no
    // cfgmap file, so the lookup ends the process with a failing status.
    set_alert_output(nullptr);
    EXPECT_EXIT(config_cfgmapPath(nullptr), [](int st) { return WIFEXITED(st) && WEXITSTATUS(st); },
                "\\(1364\\) can't open configuration registers data file .*cfgmap/zep18f452.cfgmap");
    EXPECT_TRUE(config_isCfgSymbol("__CFG_OSC$HS"));
    EXPECT_TRUE(config_isCfgSymbol("__LITCFG_300000"));
    EXPECT_FALSE(config_isCfgSymbol("__CFGX"));
}

TEST_F(ConfigWords, OnlyATestDeviceGoesWithoutItsData)
{
    // Neither device has a data file.
    const std::string ini = dir / "devices.ini";
    FILE *f = fopen(ini.c_str(), "w");
    fputs((zep18_section("ZEP18T1", "MAKE=TEST\n") + zep18_section("ZEP18T2", "MAKE=VELTRONA\n")).c_str(), f);
    fclose(f);
    // MAKE=TEST is what lets this device go on with a null path; the second one differs in its
    // make and ends with error 1364.
    co.device = chipinfo_get(ini.c_str(), "ZEP18T1");
    config_init();
    EXPECT_EQ(config_cfgdataPath(nullptr), nullptr);
    config_reset();
    chipinfo_free(co.device);
    co.device = chipinfo_get(ini.c_str(), "ZEP18T2");
    config_init();
    set_alert_output(nullptr);
    EXPECT_EXIT(config_cfgdataPath(nullptr), [](int st) { return WIFEXITED(st) && WEXITSTATUS(st); },
                "\\(1364\\) can't open configuration registers data file .*cfgdata/zep18t2.cfgdata");
}

} // namespace
