// Device-database tests: a scratch data directory that the lookups use as
// the installation's, device files written into it, and the messages that a
// test provokes.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "alert.h"
#include "cfgdata.h"
#include "chip.h"
#include "chipinfo.h"
#include "osdep.h"
#include "registry.h"
#include "scratch.h"

inline std::vector<std::string> device_messages;

// Kept for the test, and shown, so that an unexpected fatal message explains
// the end of the test program.
inline int device_capture(const char *line)
{
    device_messages.push_back(line);
    fputs(line, stderr);
    return 0;
}

// The lines of base whose key extra does not give again, then extra.
inline std::string with_lines(const std::string &base, const std::string &extra)
{
    auto key = [](const std::string &line) { return line.substr(0, line.find_first_of("= \t")); };
    std::string given = "\n", out;
    for (size_t at = 0, end; at < extra.size(); at = end + 1) {
        end = extra.find('\n', at);
        given += key(extra.substr(at, end - at)) + "\n";
    }
    for (size_t at = 0, end; at < base.size(); at = end + 1) {
        end = base.find('\n', at);
        std::string line = base.substr(at, end - at);
        if (given.find("\n" + key(line) + "\n") == std::string::npos)
            out += line + "\n";
    }
    return out + extra;
}

// A section of a ZEP18 device with every key the model requires; a key of
// extra takes the place of the default one.
inline std::string zep18_section(const std::string &name, const std::string &extra = "",
                                 const std::string &arch = "ZEP18")
{
    return "[" + name + "]\n" +
           with_lines("ARCH=" + arch +
                          "\nRAMSIZE=600\nROMSIZE=8000\nPCBITS=14\nBSRBITS=4\nCOMMON=000-07F\nSFRCOMMON=F80-FFF\n"
                          "GPRBANKS=080-0FF,100-1FF\nSFRBANKS=F80-FFF\nCFGMEM=300000-30000D\n",
                      extra);
}

// A ZEP1x section likewise.
inline std::string zep1x_section(const std::string &name, const std::string &arch, const std::string &extra = "")
{
    return "[" + name + "]\n" +
           with_lines("ARCH=" + arch +
                          "\nROMSIZE=800\nBANKS=2\nBANKSIZE=80\nPAGESIZE=800\nSTACKDEPTH=8\nPCBITS=D\n"
                          "BANKSELBITS=1\nRAMBANK=020-06F,0A0-0EF\n",
                      extra);
}

// The interrupt keys that a device with a vector table needs.
inline const std::string ivt_keys = "INTSRC=TMR0,5,Timer*0*overflow\nINTSRC=INT0,2\nINTSTAT=EFC,1,2\n"
                                    "IVTBASE=EFD,08,EFE,01,EFF,00\nIVTENABLE=MVECEN,1\n";

class DeviceTest : public testing::Test {
protected:
    void SetUp() override
    {
        reset();
        device_messages.clear();
        set_alert_output(device_capture);
        for (const char *d : {"dat", "dat/ini", "dat/cfgdata"})
            ASSERT_EQ(osd_mkdirs((scratch / d).c_str()), 0);
        ASSERT_EQ(reg_set_path(REG_DAT, scratch.path().c_str()), 1);
    }
    void TearDown() override { reset(); }

    static void reset()
    {
        alert_reset();
        chipinfo_reset();
        cfg_reset();
        reg_reset();
    }

    std::string dat(const std::string &name = "") const { return scratch / ("dat/" + name); }

    std::string write(const std::string &path, const std::string &text) const
    {
        FILE *f = fopen(path.c_str(), "w");
        EXPECT_TRUE(f) << path;
        if (f) {
            fputs(text.c_str(), f);
            fclose(f);
        }
        return path;
    }

    // The device name from a file of the given text.
    chip_info_t *load(const std::string &text, const std::string &name, const std::string &file = "t.ini")
    {
        return chipinfo_find(write(scratch / file, text).c_str(), name.c_str());
    }

    ScratchDir scratch;
};

// A fatal message ends the program with 1; the message goes to standard
// error, where the death test reads it.
#define EXPECT_FATAL(statement, regex) \
    EXPECT_EXIT( \
        { \
            set_alert_output(nullptr); \
            statement; \
        }, \
        testing::ExitedWithCode(1), regex)
