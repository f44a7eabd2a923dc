/*
 * Checks the byte array's arithmetic, conversions, growth and error reports. Each test builds its
 * own arrays, compares the contents or results with literal values and frees what it made.
 * Failures are checked twice, by the returned 0 or null and by the code left on the error stack.
 * That stack is shared between tests, so the fixture clears it before and after each one, and a
 * test clears it again where it counts errors from a certain point.
 */
#include <gtest/gtest.h>

#include <vector>

#include "bytearray.h"
#include "hex_errno.h"

namespace {

class ByteArray : public testing::Test {
protected:
    void SetUp() override { hex_clearErrno(); }
    void TearDown() override { hex_clearErrno(); }
};

// Reads the struct's fields directly, so the comparison does not depend on bytearray_get.
std::vector<uint8_t> bytes_of(const bytearray_t *a)
{
    return std::vector<uint8_t>(a->ba_data, a->ba_data + a->ba_count);
}

TEST_F(ByteArray, AddValueCarriesAcrossTheWholeNumber)
{
    // The rows take the array as one number of any length, and a carry out of its top byte is
    // dropped: 0x12 + 0x1F0 = 0x202 leaves 0x02. The ten-byte rows are wider than a 64-bit
    // integer, so the carry has to travel byte by byte or in pieces.
    const struct {
        std::vector<uint8_t> in;
        int32_t value;
        bool msbFirst;
        std::vector<uint8_t> out;
    } cases[] = {
        {{0xFF, 0xFF}, 1, false, {0x00, 0x00}},
        {{0x00, 0x00, 0x00, 0x00, 0x00, 0x01}, 1, true, {0x00, 0x00, 0x00, 0x00, 0x00, 0x02}},
        {{0x05, 0x00}, -1, false, {0x04, 0x00}},
        // A negative value borrows through bytes above its own four.
        {{0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, -1, false, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {{0x01, 0x00, 0x00, 0x00, 0x00, 0x01}, -2, true, {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {{0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, 1, false,
         {0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01}, -2, false,
         {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00}},
        {{0x12}, 0x1F0, false, {0x02}},
    };
    for (const auto &c : cases) {
        bytearray_t *a = bytearray_fromBytes(c.in.data(), static_cast<uint32_t>(c.in.size()), false);
        // The result is 1 even where the carry falls off the end.
        EXPECT_EQ(bytearray_addValue(a, c.value, c.msbFirst), 1);
        EXPECT_EQ(bytes_of(a), c.out) << "value " << c.value;
        bytearray_free(a);
    }
}

TEST_F(ByteArray, AddValueOnEmptyArrayIsNoData)
{
    bytearray_t *a = bytearray_new();
    EXPECT_EQ(bytearray_addValue(a, 1, false), 0);
    EXPECT_EQ(hex_errno(), HEX_ENODATA);
    bytearray_free(a);
}

TEST_F(ByteArray, ToHexWritesLastByteFirst)
{
    const uint8_t b[] = {0x12, 0xAB};
    bytearray_t *a = bytearray_fromBytes(b, 2, false);
    const char *hex = bytearray_toHex(a);
    EXPECT_STREQ(hex, "AB12");
    // Compares the two pointers, not the characters: equal contents must give the same string.
    EXPECT_EQ(bytearray_toHex(a), hex) << "the text is interned";
    bytearray_clear(a);
    EXPECT_STREQ(bytearray_toHex(a), "");
    bytearray_free(a);
}

TEST_F(ByteArray, FromValueTakesLowBytesInEitherOrder)
{
    // The low three bytes are 0x667788; with the most significant first, 0x66 leads.
    bytearray_t *a = bytearray_fromValue(0x1122334455667788ull, 3, true);
    EXPECT_EQ(bytes_of(a), (std::vector<uint8_t>{0x66, 0x77, 0x88}));
    bytearray_free(a);
    a = bytearray_fromValue(0x1122334455667788ull, 8, false);
    EXPECT_EQ(bytes_of(a), (std::vector<uint8_t>{0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11}));
    bytearray_free(a);

    // These widths lie just outside the 1 to 8 bytes that a 64-bit value can fill. The stack is
    // cleared for each, so the error seen belongs to that width.
    for (uint32_t width : {0u, 9u}) {
        hex_clearErrno();
        EXPECT_EQ(bytearray_fromValue(1, width, false), nullptr);
        EXPECT_EQ(hex_errno(), HEX_EARG) << width;
    }
}

TEST_F(ByteArray, FromBytesCopiesOptionallyReversed)
{
    const uint8_t b[] = {1, 2, 3};
    bytearray_t *a = bytearray_fromBytes(b, 3, true);
    EXPECT_EQ(bytes_of(a), (std::vector<uint8_t>{3, 2, 1}));
    bytearray_free(a);

    EXPECT_EQ(bytearray_fromBytes(nullptr, 3, false), nullptr);
    EXPECT_EQ(hex_errno(), HEX_ENULL);
    // Nothing is cleared after the null pointer's error, so hex_errno must now give the later
    // HEX_EARG.
    EXPECT_EQ(bytearray_fromBytes(b, 0, false), nullptr);
    EXPECT_EQ(hex_errno(), HEX_EARG);
}

TEST_F(ByteArray, IndexOutOfRangeIsNoDataAndChangesNothing)
{
    bytearray_t *a = bytearray_new();
    EXPECT_EQ(bytearray_pop(a), 0);
    EXPECT_EQ(hex_errno(), HEX_ENODATA);
    bytearray_add(a, 0x5A);
    // Drops the error of the pop above, so that the count of 2 below covers just the failed get
    // and set.
    hex_clearErrno();
    EXPECT_EQ(bytearray_get(a, 1), 0);
    EXPECT_EQ(bytearray_set(a, 1, 9), 0);
    EXPECT_EQ(hex_countErrno(), 2u);
    EXPECT_EQ(bytearray_count(a), 1u);
    EXPECT_EQ(bytearray_set(a, 0, 9), 1);
    // Getting 9 back shows that the set at index 0 took effect, and the count then falls to 0.
    EXPECT_EQ(bytearray_pop(a), 9);
    EXPECT_EQ(bytearray_count(a), 0u);
    bytearray_free(a);
}

TEST_F(ByteArray, GrowsAndReverses)
{
    bytearray_t *a = bytearray_new();
    for (unsigned i = 0; i < 1000; i++)
        bytearray_add(a, static_cast<uint8_t>(i));
    EXPECT_EQ(bytearray_count(a), 1000u);
    // The cast keeps the low byte: 999 is 0x3E7, so 0xE7 is expected.
    EXPECT_EQ(bytearray_get(a, 999), static_cast<uint8_t>(999));
    bytearray_reverse(a);
    EXPECT_EQ(bytearray_get(a, 0), static_cast<uint8_t>(999));
    EXPECT_EQ(bytearray_get(a, 999), 0);
    bytearray_free(a);

    // With an odd length the middle byte has to stay in place while the outer two change places.
    const uint8_t odd[] = {1, 2, 3};
    a = bytearray_fromBytes(odd, 3, false);
    bytearray_reverse(a);
    EXPECT_EQ(bytes_of(a), (std::vector<uint8_t>{3, 2, 1}));
    bytearray_clear(a);
    // Reversing an empty array counts as success, unlike adding a value to one.
    EXPECT_EQ(bytearray_reverse(a), 1);
    bytearray_free(a);
}

TEST_F(ByteArray, NullArrayIsENull)
{
    EXPECT_EQ(bytearray_count(nullptr), 0u);
    EXPECT_EQ(bytearray_add(nullptr, 1), 0);
    EXPECT_EQ(bytearray_toHex(nullptr), nullptr);
    EXPECT_EQ(bytearray_free(nullptr), 0);
    // One error for each of the four calls above, so none of them may push a second one on its way
    // out.
    EXPECT_EQ(hex_countErrno(), 4u);
    EXPECT_EQ(hex_errno(), HEX_ENULL);

    // Tracing a NULL array is legitimate; a missing label or file is not.
    hex_clearErrno();
    EXPECT_EQ(bytearray_trace(nullptr, "code", __FILE__, __LINE__), 1);
    EXPECT_EQ(hex_countErrno(), 0u);
    EXPECT_EQ(bytearray_trace(nullptr, nullptr, __FILE__, __LINE__), 0);
    EXPECT_EQ(hex_errno(), HEX_ENULL);
}

} // namespace
