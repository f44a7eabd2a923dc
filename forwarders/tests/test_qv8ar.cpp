// qv8-ar's table, its lookup and the device kinds of --target names.
#include <gtest/gtest.h>

#include <string>

#include "hash.h"
#include "qv8ar.h"

namespace {

// The lookups show both ways of matching: "dv" fails because a key without a dash must match
// whole, while "-rv" and "-verbose" are found through "-r" and "-v".
TEST(Qv8Ar, KeysAreMatchedWholeOrByTheirFirstTwoCharacters)
{
    hash_t *h = qv8ar::options_initialize();
    // Seventeen rows, the second --target not registered.
    unsigned rows = 0;
    while (qv8ar::ar_options[rows].o_name)
        rows++;
    EXPECT_EQ(rows, 17u);
    EXPECT_EQ(hash_count(h), 16u);
    auto name = [h](const char *arg) -> std::string {
        const cc_option_t *o = qv8ar::option_lookup(h, arg, nullptr);
        return o ? o->o_name : "(none)";
    };
    EXPECT_EQ(name("d"), "d");
    EXPECT_EQ(name("dv"), "(none)");
    EXPECT_EQ(name("-rv"), "-r");
    EXPECT_EQ(name("-verbose"), "-v");
    EXPECT_EQ(name("--target=x"), "--target");
    EXPECT_EQ(name("--nodel"), "--nodel");
    EXPECT_EQ(name("x.a"), "(none)");
    // One name occurs twice among the 17 rows, so the flags pin down the row that the lookup
    // returns.
    EXPECT_EQ(qv8ar::option_lookup(h, "--target", nullptr)->o_flags, 0x600u);
}

// Names match in either case. The function takes the bare device name, so one still carrying
// "--target=" gives CC_KIND_NONE.
TEST(Qv8Ar, DeviceKindOfATargetName)
{
    struct Case {
        const char *name;
        int kind;
    } cases[] = {
        {"ky328", CC_KIND_QEL}, {"QEL1", CC_KIND_QEL},     {"orla1", CC_KIND_NONE}, {"18f452", CC_KIND_ZEP18},
        {"ZEP18F452", CC_KIND_ZEP18}, {"zep14c500", CC_KIND_ZEP1X}, {"WZ3", CC_KIND_ZEP1X},
        {"--target=18f452", CC_KIND_NONE}, {"bogus", CC_KIND_NONE},
    };
    for (const Case &c : cases)
        EXPECT_EQ(qv8ar::option_DeviceType(c.name), c.kind) << c.name;
}

} // namespace
