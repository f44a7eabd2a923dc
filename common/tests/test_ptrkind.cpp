// The pointer-kind table and its lookups.
#include <gtest/gtest.h>

#include "ptrkind.h"

TEST(PtrKind, SizesAndVoidKinds)
{
    // Ids start at 1; 0, 56 and 0xFFFFFFFF lie outside the table and give size 0.
    struct {
        uint32_t id, size;
    } cases[] = {{1, 1}, {3, 3}, {4, 1}, {25, 2}, {33, 3}, {38, 3}, {39, 2}, {55, 1}, {0, 0}, {56, 0}, {0xFFFFFFFF, 0}};
    for (auto &c : cases)
        EXPECT_EQ(ptr_getSize(c.id), c.size) << c.id;
    // Entry i holds id i + 1, so id 19 is found at index 18. A row inserted out of order would
    // break this.
    for (uint32_t i = 0; i < PTR_END; i++)
        EXPECT_EQ(qv8_pointers[i].ptr_id, i + 1);
    EXPECT_STREQ(qv8_pointers[19 - 1].name, "PTR_BANKA_30");
    EXPECT_STREQ(qv8_pointers[23 - 1].name, "PTR_BANKB_24");
    EXPECT_STREQ(qv8_pointers[55 - 1].name, "PTR_BANKA_62");
    EXPECT_EQ(ptr_voidKind(2), 2u);
    EXPECT_EQ(ptr_voidKind(4), 0u);
    EXPECT_EQ(ptr_voidKind(0), 0u);
}
