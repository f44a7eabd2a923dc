// The C-mode table shared by the tools that take --cmode=.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "alert.h"
#include "cmode.h"

namespace {

std::vector<std::string> printed;

int capture(const char *line)
{
    printed.push_back(line);
    return 0;
}

// The selected mode and the alert state are process-wide, so both are reset before and after each
// test and no case depends on the one before it.
class CmodeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        alert_reset();
        printed.clear();
        set_alert_output(capture);
        cmode_reset();
    }
    void TearDown() override
    {
        cmode_reset();
        alert_reset();
    }
};

TEST_F(CmodeTest, KeywordsSelectTheirBit)
{
    const struct {
        const char *keyword;
        uint32_t bit;
    } cases[] = {
        {"ovc", 1}, {"k18", 2}, {"k18e", 4}, {"lmasm", 8}, {"lmlink", 16}, {"lmlib", 32}, {"scd", 64}, {"iar", 128},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.keyword);
        EXPECT_EQ(cmode_set(c.keyword), c.bit);
        EXPECT_EQ(cmode_get(), c.bit);
        // The result is the set of bits that mask and mode share: the extra 0x100 does not show up
        // in it, and a mask of all the other bits gives 0.
        EXPECT_EQ(cmode_test(c.bit | 0x100), c.bit);
        EXPECT_EQ(cmode_test(~c.bit), 0u);
        EXPECT_NE(cmode_getName(), nullptr);
    }
    EXPECT_TRUE(printed.empty());
    cmode_set("ovc");
    EXPECT_STREQ(cmode_getName(), "OR-VANE C");
    cmode_set("scd");
    EXPECT_STREQ(cmode_getName(), "Shared C Dialect");
}

TEST_F(CmodeTest, UnknownKeywordIsReportedAndSelectsNothing)
{
    // A mode is selected first to show that an unknown keyword clears it. The message that follows
    // is not counted as an error.
    cmode_set("k18");
    EXPECT_EQ(cmode_set("OVC"), 0u); // keywords are matched exactly
    EXPECT_EQ(cmode_get(), 0u);
    EXPECT_EQ(cmode_getName(), nullptr);
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_EQ(printed[0], "Unknown cmode (OVC)\n");
    EXPECT_EQ(alert_has_errors(), 0);
    EXPECT_EQ(cmode_set("k1"), 0u);
}

TEST_F(CmodeTest, NoModeUntilOneIsSet)
{
    EXPECT_EQ(cmode_get(), 0u);
    EXPECT_EQ(cmode_test(0xFFFFFFFFu), 0u);
    EXPECT_EQ(cmode_getName(), nullptr);
}

TEST_F(CmodeTest, TableEndsWithAnEmptyRow)
{
    int n = 0;
    // The null keyword is the end mark this loop depends on, so a new row has to go before it and
    // raises the expected 8.
    while (cmode_table[n].c_keyword)
        n++;
    EXPECT_EQ(n, 8);
    EXPECT_EQ(cmode_table[n].c_flag, 0u);
}

} // namespace
