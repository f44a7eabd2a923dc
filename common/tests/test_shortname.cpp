// Short forms of long names and the comparison that equates a name with its
// short form.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "shortname.h"

namespace {

TEST(ShortName, FormIsPinned)
{
    // Pinned: every program that shortens names must agree on this.
    EXPECT_STREQ(shortenName("a_rather_long_structure_member_name"), "_Sb75ad193d5f8e95c43");
    EXPECT_EQ(strlen(shortenName("")), SHORTNAME_LENGTH);
    EXPECT_EQ(strlen(shortname_prefix), 32u);
}

TEST(ShortName, Equality)
{
    const std::string longName(300, 'q');
    const char *shortForm = shortenName(longName.c_str());
    struct Case {
        const char *a, *b;
        bool equal;
    } cases[] = {
        {longName.c_str(), longName.c_str(), true},   // identical names
        {longName.c_str(), shortForm, true},          // either order
        {shortForm, longName.c_str(), true},
        {"_S0123456789abcdef01", "_S0123456789abcdef02", false}, // two candidates: strings only
        {"_S0123456789abcdef01", "_S0123456789abcdef01", true},
        {"_S0123456789abcdef0", "_S0123456789abcdef0", true},   // 19 characters: no candidate
        {"_S0123456789abcdef0", longName.c_str(), false},
        {"other", shortForm, false},
        {nullptr, "x", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.a ? c.a : "(null)").substr(0, 24) + " / " + std::string(c.b).substr(0, 24));
        EXPECT_EQ(shortNameEqual(c.a, c.b), c.equal);
    }
}

} // namespace
