// Device kinds of device options and packs, and the support file reader.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "alert_fixture.h"
#include "cc_option.h"
#include "devices.h"
#include "vector.h"

namespace fs = std::filesystem;

namespace {

// Checks three ways to learn about devices: the kind named by a device option, the names listed in
// a support XML file, and the kind of a pack found from its sub-directories. The first test needs
// only strings; the fixture gives the others a fresh temporary directory, where they write the
// input before calling the reader. Bad input shows as CC_KIND_NONE, a null list or, for a pack
// option without a value, the end of the process.
TEST(CcDevices, DeviceKindOfAName)
{
    struct Case {
        const char *arg;
        int kind;
    } cases[] = {
        {"-mcpu=18f452", CC_KIND_ZEP18}, {"-mcpu=18F452", CC_KIND_ZEP18}, {"-mcpu=ZEP18F452", CC_KIND_ZEP18},
        {"-mcpu=zep16x", CC_KIND_ZEP1X}, {"-mmcu=Zep10a", CC_KIND_ZEP1X}, {"-mprocessor=12c600", CC_KIND_ZEP1X},
        {"-mcpu=WZ2", CC_KIND_ZEP1X},    {"-mcpu=vke9", CC_KIND_ZEP1X},   {"-mcpu=KY1", CC_KIND_QEL},
        {"-mcpu=orla3", CC_KIND_QEL},    {"-mcpu=Qel328", CC_KIND_QEL},   {"-mcpu=zep", CC_KIND_NONE},
        {"-mcpu=zep17", CC_KIND_NONE},   {"-mcpu=", CC_KIND_NONE},        {"14c500", CC_KIND_ZEP1X},
        // Only the text behind the first "=" counts.
        {"-mcpu=a=18f452", CC_KIND_NONE},
    };
    for (const Case &c : cases)
        EXPECT_EQ(option_DeviceType(c.arg), c.kind) << c.arg;
    // The list ends with a null pointer. A name matches when the argument begins with it, so
    // "-mcpux" passes, while "-mcp" is too short.
    const char *const names[] = {"-mcpu", "-mmcu", nullptr};
    EXPECT_TRUE(option_matches("-mcpux", names));
    EXPECT_FALSE(option_matches("mcpu=1", names));
    EXPECT_FALSE(option_matches("-mcp", names));
}

class CcDeviceFiles : public AlertFixture {
protected:
    void SetUp() override
    {
        AlertFixture::SetUp();
        std::string tmpl = testing::TempDir() + "ccdevices-XXXXXX";
        // mkdtemp() replaces the X's in the string itself, so dir can be set only afterwards.
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
    }
    void TearDown() override
    {
        fs::remove_all(dir);
        AlertFixture::TearDown();
    }
    // A null list becomes the single entry "(null)", which keeps it apart from an empty one.
    std::vector<std::string> read(unsigned set, const std::string &text)
    {
        write_lines(dir + "/d.xml", {text});
        vec_t *list = getDeviceListFromXML(set, (dir + "/d.xml").c_str());
        std::vector<std::string> names;
        if (!list) {
            names.push_back("(null)");
            return names;
        }
        for (uint32_t i = 0; i < vec_size(list); i++)
            names.push_back(static_cast<const char *>(vec_elementAt(list, i)));
        vec_free(list);
        return names;
    }
    std::string dir;
};

TEST_F(CcDeviceFiles, EveryAttributeValueOfTheSecondLevelIsAName)
{
    // The value on <g> is one level too high, the one on <deeper> one too low, and y is empty;
    // four names remain.
    const std::string doc = "<?xml version=\"1.0\"?>\n<r><g a=\"ZEP18F1\"><d x=\"ZEP18F452\" y=\"\" z=\"KY2\"/>"
                            "<d n=\"zep14c500\"><deeper n=\"zep18f9\"/></d></g><h><d n=\"orla1\"/></h></r>";
    EXPECT_EQ(read(7, doc), (std::vector<std::string>{"zep18f452", "ky2", "zep14c500", "orla1"}));
    // The narrower masks split those four names between them and keep the document order.
    EXPECT_EQ(read(CC_LIST_ZEP18, doc), (std::vector<std::string>{"zep18f452"}));
    EXPECT_EQ(read(CC_LIST_ZEP1X | CC_LIST_QEL, doc), (std::vector<std::string>{"ky2", "zep14c500", "orla1"}));
    EXPECT_EQ(read(7, "<?xml version=\"1.0\"?>\n<r/>"), (std::vector<std::string>{"(null)"}));
    EXPECT_EQ(read(7, "<r><g>"), (std::vector<std::string>{"(null)"}));
    EXPECT_EQ(getDeviceListFromXML(7, (dir + "/missing.xml").c_str()), nullptr);
}

TEST_F(CcDeviceFiles, APackDecidesByItsSubDirectories)
{
    fs::create_directories(dir + "/both/zep");
    fs::create_directories(dir + "/both/qel");
    fs::create_directories(dir + "/q/qel");
    fs::create_directories(dir + "/none");
    // With both sub-directories present, zep wins over qel.
    EXPECT_EQ(option_DFPType(("-mdfp=" + dir + "/both").c_str()), CC_KIND_ZEP1X);
    EXPECT_EQ(option_DFPType(("-mdfp=" + dir + "/q").c_str()), CC_KIND_QEL);
    EXPECT_EQ(option_DFPType(("-mdfp=" + dir + "/none").c_str()), CC_KIND_NONE);
    EXPECT_EQ(option_DFPType(("-mdfp=" + dir + "/absent").c_str()), CC_KIND_NONE);
    // The statement runs in a child process, so neither the exit nor the redirected messages reach
    // the other tests.
    EXPECT_EXIT(
        {
            set_alert_output(alert_to_stderr);
            option_DFPType("-mdfp");
        },
        testing::ExitedWithCode(1), testing::HasSubstr("(1195) invalid syntax for \"-mdfp\" option"));
}

} // namespace
