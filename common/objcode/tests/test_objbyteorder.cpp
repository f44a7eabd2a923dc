/*
 * Checks the byte order objects that decide how 16- and 32-bit values are laid out in a buffer.
 * Most tests create an order, change it, store or read a value and free the order again. Setters
 * and accessors report success as 1 and refusal as 0, while the single-byte lookups return -1 for
 * a bad position. One default order is shared by all callers and outlives attempts to free it.
 */
#include <gtest/gtest.h>

#include "objbyteorder.h"

namespace {

// Pairs an order with the bytes expected for 0x11223344. Byte number 0 is the lowest, 0x44, so the
// order 1, 0, 3, 2 gives 33 44 11 22.
struct Order32Case {
    uint8_t o[4];
    uint8_t stored[4];
};

TEST(ObjByteOrder, Put32FollowsTheDeclaredOrder)
{
    const Order32Case cases[] = {
        {{0, 1, 2, 3}, {0x44, 0x33, 0x22, 0x11}},
        {{3, 2, 1, 0}, {0x11, 0x22, 0x33, 0x44}},
        {{1, 0, 3, 2}, {0x33, 0x44, 0x11, 0x22}},
        {{2, 3, 0, 1}, {0x22, 0x11, 0x44, 0x33}},
    };
    for (const Order32Case &c : cases) {
        objbyteorder_t *bo = objbyteorder_new();
        ASSERT_EQ(objbyteorder_set32(bo, c.o[0], c.o[1], c.o[2], c.o[3]), 1);
        uint8_t buf[4];
        ASSERT_EQ(objbyteorder_put32(bo, buf, 0x11223344), 1);
        for (unsigned k = 0; k < 4; k++) {
            EXPECT_EQ(buf[k], c.stored[k]) << "order " << int(c.o[0]) << int(c.o[1]) << int(c.o[2])
                                           << int(c.o[3]) << " offset " << k;
            EXPECT_EQ(objbyteorder_byte32(bo, 0x11223344, k), c.stored[k]);
        }
        uint32_t back = 0;
        ASSERT_EQ(objbyteorder_get32(bo, &back, buf), 1);
        EXPECT_EQ(back, 0x11223344u);
        objbyteorder_free(bo);
    }
}

TEST(ObjByteOrder, NonPermutationsAreRefusedWithoutChange)
{
    objbyteorder_t *bo = objbyteorder_new();
    // The order is first moved away from the default, so that a refused call which reset it would
    // be noticed.
    ASSERT_EQ(objbyteorder_set32(bo, 3, 2, 1, 0), 1);
    // Here 2 occurs twice; in the next call 4 is out of range.
    EXPECT_EQ(objbyteorder_set32(bo, 0, 1, 2, 2), 0);
    EXPECT_EQ(objbyteorder_set32(bo, 0, 1, 2, 4), 0);
    uint8_t o32[4];
    objbyteorder_get32Order(bo, o32);
    EXPECT_EQ(o32[0], 3);
    EXPECT_EQ(o32[3], 0);

    EXPECT_EQ(objbyteorder_set16(bo, 1, 1), 0);
    EXPECT_EQ(objbyteorder_set16(bo, 0, 2), 0);
    EXPECT_TRUE(bo->order16[0] == 0 && bo->order16[1] == 1);
    objbyteorder_free(bo);
}

TEST(ObjByteOrder, SixteenBitBigEndian)
{
    objbyteorder_t *bo = objbyteorder_new();
    ASSERT_EQ(objbyteorder_set16(bo, 1, 0), 1);
    EXPECT_FALSE(objbyteorder_isDefault(bo));
    // Only the 16-bit order is changed, which is enough to make the object differ from the
    // default.
    const uint8_t in[2] = {0x12, 0x34};
    uint16_t v = 0;
    ASSERT_EQ(objbyteorder_get16(bo, &v, in), 1);
    EXPECT_EQ(v, 0x1234);
    uint8_t out[2];
    objbyteorder_put16(bo, out, 0xABCD);
    EXPECT_EQ(out[0], 0xAB);
    EXPECT_EQ(out[1], 0xCD);
    EXPECT_EQ(objbyteorder_byte16(bo, 0xABCD, 1), 0xCD);
    EXPECT_EQ(objbyteorder_byte16(bo, 0xABCD, 2), -1);
    objbyteorder_free(bo);
}

TEST(ObjByteOrder, MissingArgumentsAndBadPositions)
{
    uint8_t buf[4] = {};
    uint32_t v32;
    EXPECT_EQ(objbyteorder_put32(nullptr, buf, 1), 0);
    EXPECT_EQ(objbyteorder_get32(nullptr, &v32, buf), 0);
    EXPECT_EQ(objbyteorder_put32(objbyteorder_default(), nullptr, 1), 0);
    EXPECT_EQ(objbyteorder_set16(nullptr, 0, 1), 0);
    EXPECT_EQ(objbyteorder_byte32(objbyteorder_default(), 1, 4), -1);
    EXPECT_EQ(objbyteorder_byte32(nullptr, 1, 0), -1);
    EXPECT_FALSE(objbyteorder_isDefault(nullptr));
    EXPECT_FALSE(objbyteorder_equal(nullptr, objbyteorder_default()));
}

TEST(ObjByteOrder, SharedDefault)
{
    objbyteorder_t *def = objbyteorder_default();
    // Freeing the default is refused with 0, and the same pointer stays valid for later callers.
    EXPECT_EQ(objbyteorder_free(def), 0);
    EXPECT_EQ(objbyteorder_default(), def);
    EXPECT_TRUE(objbyteorder_isDefault(def));

    objbyteorder_t *bo = objbyteorder_new();
    EXPECT_TRUE(objbyteorder_equal(def, bo));
    objbyteorder_set16(bo, 1, 0);
    EXPECT_FALSE(objbyteorder_equal(def, bo));
    EXPECT_TRUE(objbyteorder_equal(bo, bo));
    objbyteorder_free(bo);
}

} // namespace
