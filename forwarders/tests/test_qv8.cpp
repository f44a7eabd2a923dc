// qv8's reading of a command file that the argument expansion left alone.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "qv8.h"

namespace {

// Covers keys in mixed case and inside quotes, several chips in one file, and --chip without the
// equals sign, which does not count.
TEST(Qv8Cmdfile, TheFirstLineNamingAChipDecides)
{
    struct Case {
        const char *text;
        const char *driver; // null: the file names none
    } cases[] = {
        {"t.c\n-q --CHIP=18F452\n--chip=14c500\n", "zepc18"},
        {"--chip=14c500\n--chip=18f452\n", "zepc"},
        {"-Dx=\"--chip=18f4\"\n", "zepc18"},
        {"--chip=ZEP18XV300\n", "zepc18"},
        {"--chip=zep14e400\n--chip=18f452\n", "zepc"},
        {"t.c\n--chip\n-q\n", nullptr},
        {"", nullptr},
    };
    const std::string path = testing::TempDir() + "qv8_cmdfile.cmd";
    for (const Case &c : cases) {
        // Opening for writing truncates, so no text of the previous case remains.
        FILE *f = fopen(path.c_str(), "w");
        ASSERT_NE(f, nullptr);
        fputs(c.text, f);
        fclose(f);
        const char *got = qv8_cmdfileDriver(path.c_str());
        // EXPECT_STREQ accepts two null pointers as equal, which the cases without a driver rely
        // on.
        EXPECT_STREQ(got, c.driver) << c.text;
    }
    remove(path.c_str());
    EXPECT_EQ(qv8_cmdfileDriver("/no/such/file.cmd"), nullptr);
}

} // namespace
