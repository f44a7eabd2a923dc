// USB descriptor sources from .usb descriptions.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "alert.h"
#include "scratch.h"
#include "usbconfig.h"

namespace {

std::vector<std::string> usb_messages;
int usb_capture(const char *line)
{
    usb_messages.push_back(line);
    return 0;
}

// Tests hand a description to generate and search the returned C text, while usb_capture collects
// the alerts for said. The hook is installed after alert_reset, so the reset cannot undo it.
class UsbConfig : public testing::Test {
protected:
    void SetUp() override
    {
        alert_reset();
        usb_messages.clear();
        set_alert_output(usb_capture);
    }
    void TearDown() override
    {
        set_alert_output(nullptr);
        alert_reset();
    }
    // The C text of a description, or "" when generation failed.
    std::string generate(const std::string &text)
    {
        // Both file names are reused, so a later call in the same test replaces the earlier
        // description and its output.
        write_file(dir / "t.usb", text);
        if (!usb_generate((dir / "t.usb").c_str(), (dir / "t.c").c_str()))
            return "";
        return read_file(dir / "t.c");
    }
    // Looks for a part of a message in all those captured, so a test depends neither on their
    // order nor on any text around the part.
    bool said(const std::string &part) const
    {
        for (const std::string &m : usb_messages)
            if (m.find(part) != std::string::npos)
                return true;
        return false;
    }
    ScratchDir dir;
};

// Endpoint 1 sets its fields and endpoint 2 leaves them all out, so the second shows that an
// endpoint built from defaults still gets a descriptor and counts in the total size.
const char *const twoEndpoints = "DEVICE dev\n"
                                 "  VID 0x4D8\n"
                                 "  PRODUCT AB\n"
                                 "  CONFIG main\n"
                                 "    POWER bus,100\n"
                                 "    INTERFACE data\n"
                                 "      CLASS 3\n"
                                 "      ENDPOINT 1\n"
                                 "        DIR in\n"
                                 "        TYPE interrupt\n"
                                 "        PACKETSIZE 8\n"
                                 "        INTERVAL 10\n"
                                 "      ENDENDPOINT\n"
                                 "      ENDPOINT 2\n"
                                 "      ENDENDPOINT\n"
                                 "    ENDINTERFACE\n"
                                 "  ENDCONFIG\n"
                                 "ENDDEVICE\n";

TEST_F(UsbConfig, DescriptorSizesStringsAndCustomSerial)
{
    const std::string c = generate(twoEndpoints);
    EXPECT_TRUE(usb_messages.empty());
    // 9 + 9 + 7 + 7
    EXPECT_NE(c.find("\t\t0x20, 0x00,\t// total size of conf/interface/endpoint descriptors = 32\n"), std::string::npos);
    // A USB string descriptor is its length, the type 3 and then UTF-16 text, low byte first. "AB"
    // takes 2 + 2 * 2 = 6 bytes, with 65 and 66 for the letters.
    EXPECT_NE(c.find("\t6, 3, 65, 0, 66, 0, \n"), std::string::npos);
    // Bit 7 of an endpoint address marks the IN direction, so endpoint 1 becomes 0x81.
    EXPECT_NE(c.find("\t\t\t\t0x81,\t\t// Endpoint number (in)\n\t\t\t\t0x03,\t\t// interrupt\n"), std::string::npos);
    // The descriptor counts power in units of 2 mA: 100 mA is 50, or 0x32.
    EXPECT_NE(c.find("\t\t0x32,\t\t// power=100mA\n"), std::string::npos);
    // Two strings (AB, main, data are three): the custom serial is the fourth.
    EXPECT_NE(c.find("\t4,\t\t\t// Custom serial\n"), std::string::npos);
    // The search for the closing 0 starts at this table, so the end of an earlier one cannot
    // satisfy it.
    const size_t strings = c.find("dev_strings[] =");
    ASSERT_NE(strings, std::string::npos);
    EXPECT_NE(c.find("\t0,\n};\n", strings), std::string::npos);
    // One configuration, and five strings for the indexes 0 to 4, the custom serial being the
    // last.
    EXPECT_NE(c.find("dev_conf_sizes,\t1, 5,\n};\n"), std::string::npos);
}

TEST_F(UsbConfig, DevicesShareNothingAndTheDefaultSerialFillsIn)
{
    // SERIAL stands before the first DEVICE and so serves both devices, neither of which names one
    // of its own.
    const std::string c = generate(std::string("SERIAL 42\n") + twoEndpoints +
                                   "DEVICE other\nCONFIG c\nINTERFACE i\nENDINTERFACE\nENDCONFIG\nENDDEVICE\n");
    const size_t other = c.find("// USB Device \"other\"");
    ASSERT_NE(other, std::string::npos);
    // Searching from the second device's heading keeps the first one's text out. Its numbers start
    // afresh: configuration 1, interface 0, and strings 1 and 2 for c and i, which puts the serial
    // at 3.
    EXPECT_NE(c.find("\t\t1,\t\t// configuration identifier\n", other), std::string::npos);
    EXPECT_NE(c.find("\t\t// Interface 0\n", other), std::string::npos);
    EXPECT_NE(c.find("\t3,\t\t\t// serial: \"42\"\n", other), std::string::npos) << "after c and i";
    EXPECT_EQ(c.find("Custom serial"), std::string::npos);
}

TEST_F(UsbConfig, BadValuesAreReportedAndReadingGoesOn)
{
    // The nested cases close their own blocks, so the VID line that follows them is read at device
    // level again.
    const struct {
        const char *line, *message;
    } cases[] = {
        {"PACKETSIZE 2048", "invalid argument to PACKETSIZE: must be <= 1024"},
        {"BOGUS 1", "unknown keyword BOGUS"},
        {"USB one", "invalid argument to USB: expected version number"},
        {"CONFIG c\nPOWER mains,100\nENDCONFIG", "invalid argument to POWER: expected \"bus\" or \"self\""},
        {"CONFIG c\nPOWER self\nENDCONFIG", "invalid argument to POWER: expected current draw in mA > 0"},
        {"CONFIG c\nWAKEUP maybe\nENDCONFIG", "invalid argument to WAKEUP: expected \"yes\" or \"no\""},
        {"CONFIG c\nINTERFACE i\nENDPOINT 0\nENDENDPOINT\nENDINTERFACE\nENDCONFIG", "endpoint 0 is pre-defined"},
        {"CONFIG c\nINTERFACE i\nENDPOINT 1\nINTERVAL 256\nENDENDPOINT\nENDINTERFACE\nENDCONFIG",
         "invalid argument to INTERVAL: must be <= 255"},
    };
    for (const auto &k : cases) {
        usb_messages.clear();
        alert_reset();
        set_alert_output(usb_capture);
        const std::string c = generate(std::string("DEVICE d\n") + k.line + "\nVID 7\nENDDEVICE\n");
        EXPECT_TRUE(said(k.message)) << k.line;
        // The vendor ID comes after the bad line, so finding it shows that reading went on. It
        // also shows that usb_generate still succeeds after these errors, as generate would
        // otherwise return "".
        EXPECT_NE(c.find("\t0x07, 0x00,\t\t// Vendor ID: 0x7/7\n"), std::string::npos) << k.line;
    }
    // A packet size too large is still written.
    alert_reset();
    set_alert_output(usb_capture);
    EXPECT_NE(generate("DEVICE d\nPACKETSIZE 2048\nENDDEVICE\n").find("\t2048,\t\t\t// max packet size\n"),
              std::string::npos);
}

TEST_F(UsbConfig, LongLinesAreReadWholeAndLongStringsRefused)
{
    // The comment line is over 5000 characters long and ends in "VID 9". A reader that cut it
    // would take pieces of it for keywords and report them, which the count of one message below
    // rules out.
    const std::string c = generate("DEVICE d\n# " + std::string(5000, 'c') + " VID 9\nPRODUCT " +
                                   std::string(127, 'x') + "\nMANUFACTURER " + std::string(126, 'y') +
                                   "\nVID 5\nENDDEVICE\n");
    EXPECT_TRUE(said("invalid argument to PRODUCT: must be <= 126 characters"));
    EXPECT_EQ(c.find(std::string(127, 'x')), std::string::npos);
    // 2 + 2 * 126 = 254. One character more would need 256, which the length byte cannot hold.
    EXPECT_NE(c.find("\t254, 3, "), std::string::npos); // 126 characters still fit
    EXPECT_NE(c.find("// Vendor ID: 0x5/5"), std::string::npos);
    EXPECT_EQ(usb_messages.size(), 1u);
}

TEST_F(UsbConfig, MissingInputIsReported)
{
    EXPECT_EQ(usb_generate((dir / "none.usb").c_str(), (dir / "t.c").c_str()), 0);
    EXPECT_TRUE(said("can't open USB file"));
}

// The generated source is C that the installed header declares.
TEST_F(UsbConfig, GeneratedSourceCompilesAgainstTheHeader)
{
    // The second device is empty, so the defaults have to compile as well.
    const std::string c = generate(std::string(twoEndpoints) + "DEVICE two\nENDDEVICE\n");
    ASSERT_FALSE(c.empty());
    std::string inc = __FILE__;
    // Relies on "/tests/" being in the path given to the compiler: a/tests/x.cpp leads to
    // a/include. A relative path also has to hold from the directory the test runs in.
    inc = inc.substr(0, inc.rfind("/tests/")) + "/include";
    // The warnings are errors here, except for unused variables. The compiler's own output goes to
    // cc.err, which the last check prints when the command fails.
    const std::string cmd = "cc -std=c99 -Wall -Werror -Wno-unused-variable -fsyntax-only -I" + inc + " " +
                            (dir / "t.c") + " 2>" + (dir / "cc.err");
    // Without a compiler the test is skipped, but the check that some source was generated has
    // already run.
    if (system("cc --version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no C compiler on this machine";
    EXPECT_EQ(system(cmd.c_str()), 0) << read_file(dir / "cc.err");
}

} // namespace
