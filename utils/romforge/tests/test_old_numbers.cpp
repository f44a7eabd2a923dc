// The older engine's option number reader.
#include <gtest/gtest.h>

#include <string>

#include "old_romforge.h"

namespace {

TEST(OldParseNumber, BasesPrefixesAndEnds)
{
    struct {
        const char *text;
        int base;
        uint32_t value;
        bool valid;
        const char *rest;
    } cases[] = {
        {"123@", 10, 123, true, "@"},
        {"0x1F:", 10, 0x1F, true, ":"},
        {"0X1f", 16, 0x1F, true, ""},
        {"017,", 10, 017, true, ","},  // a leading 0 is octal in base 10
        {"0,", 10, 0, true, ","},
        {"0", 10, 0, true, ""},
        {"08", 10, 0, false, ""},
        {"0b1", 10, 0, false, "1"},
        {"0F", 16, 0xF, true, ""},     // but an ordinary digit in base 16
        {"FF-", 16, 0xFF, true, "-"},
        {"AB", 10, 0, false, "AB"},    // a letter does not start a decimal
        {"12A", 10, 0, false, ""},     // digits beyond the base
        {"019", 10, 0, false, ""},
        {"FFFFFFFF", 16, 0xFFFFFFFFu, true, ""},
        {"w1", 16, 0, false, "w1"},
    };
    for (const auto &c : cases) {
        uint32_t v = 7;
        bool valid = !c.valid;
        const char *rest = old_parseNumber(c.text, c.base, &v, &valid);
        EXPECT_EQ(valid, c.valid) << c.text;
        if (c.valid) {
            EXPECT_EQ(v, c.value) << c.text;
        }
        EXPECT_STREQ(rest, c.rest) << c.text;
    }
}

} // namespace
