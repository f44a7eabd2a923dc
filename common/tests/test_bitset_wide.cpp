// Two-word bit sets (members 0 to 127): the code generator's register sets.
#define QV8_BITSET_WORDS 2
#define BITSET_SUITE RegsetTest
#include "bitset_cases.h"

namespace {

TEST(RegsetTest, RegisterSetsSpanBothWords)
{
    regset_t *r = nullptr;
    bitset_add(&r, 1);
    bitset_add(&r, 92);
    bitset_add(&r, 127);
    EXPECT_EQ(bitset_size(r), 3u);
    EXPECT_EQ(r->bits[0], 2u);
    EXPECT_EQ(r->bits[1], (uint64_t(1) << 28) | (uint64_t(1) << 63));
    bitset_free(r);
}

} // namespace
