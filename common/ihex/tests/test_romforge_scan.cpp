/*
 * Tests the readers that option parsing is built on: scanNumber() for bare numbers, and
 * scanValue(), scanRange() and scanHexCode(), which add limits and messages. The last three work
 * on a request structure that holds the text and limits on entry and the result, the error flag
 * and the stopping place afterwards. Requests are filled in by position, so the initialisers
 * depend on the order of the fields.
 */
#include "engine_test.h"
#include "romforge_internal.h"

namespace {

// One call of scanNumber() and its three results. A width of 0 means that no number was read; the
// value is then 0, which alone could not be told from a real zero of width 1.
struct NumberCase {
    const char *text;
    int radix;
    uint64_t value;
    uint32_t width;
    const char *rest;   // where reading stopped
};

TEST(RomforgeScanNumber, RadixesAndPrefixes)
{
    // Prefixes depend on the radix. Under RADIX_DEFAULT_10 a leading 0 makes 077 octal, 63, while
    // RADIX_DEFAULT_16 reads 076 as 0x76. 0b is a binary prefix for RADIX_2, but 0b11 under
    // RADIX_DEFAULT_10 is the hexadecimal 0xB11. A prefix that the radix does not know, such as 0x
    // with RADIX_10, stops after the zero with width 0. Leading zeros do not widen a number:
    // 0x0000FF has width 1.
    const NumberCase cases[] = {
        {"077", RADIX_DEFAULT_10, 63, 1, ""},
        {"0x1F", RADIX_DEFAULT_10, 31, 1, ""},
        {"19", RADIX_DEFAULT_10, 19, 1, ""},
        {"0b11", RADIX_DEFAULT_10, 0xB11, 2, ""},
        {"-1", RADIX_DEFAULT_10, ~0ull, 1, ""},
        {"0x100", RADIX_16, 256, 2, ""},
        {"100", RADIX_16, 256, 2, ""},
        {"0x10", RADIX_10, 0, 0, "x10"},
        {"12AB", RADIX_10, 12, 1, "AB"},
        {"076", RADIX_DEFAULT_16, 0x76, 1, ""},
        {"0", RADIX_16, 0, 1, ""},
        {"000", RADIX_10, 0, 1, ""},
        {"", RADIX_16, 0, 0, ""},
        {"x", RADIX_16, 0, 0, "x"},
        {"0b101", RADIX_2, 5, 1, ""},
        {"0b101", RADIX_8, 0, 0, "b101"},
        {"0789", RADIX_8, 7, 1, "89"},
        {"1012", RADIX_2, 5, 1, "2"},
        {"255", RADIX_10, 255, 1, ""},
        {"256", RADIX_10, 256, 2, ""},
        {"-128", RADIX_10, static_cast<uint64_t>(-128), 2, ""},
        {"+7@", RADIX_16, 7, 1, "@"},
        {"0x0000FF", RADIX_16, 0xFF, 1, ""},
        {"FFFFFFFFFFFFFFFF", RADIX_16, ~0ull, 8, ""},
        {"18446744073709551615", RADIX_10, ~0ull, 8, ""},
    };
    for (const NumberCase &c : cases) {
        // Start values that no row expects, so a result that scanNumber() fails to set is noticed
        // even where 0 is right.
        uint64_t value = 1234;
        uint32_t width = 99;
        const char *stop = scanNumber(c.text, c.radix, &value, &width);
        EXPECT_EQ(value, c.value) << c.text << " radix " << c.radix;
        EXPECT_EQ(width, c.width) << c.text << " radix " << c.radix;
        EXPECT_STREQ(stop, c.rest) << c.text << " radix " << c.radix;
    }
}

TEST(RomforgeScanNumber, TooManyDigitsCountNineBytes)
{
    uint64_t value;
    uint32_t width;
    // Both texts are 2 to the power of 64, one more than 64 bits hold. Width 9 is the sign of
    // overflow, and the value is not checked since it cannot be right.
    scanNumber("10000000000000000", RADIX_16, &value, &width);
    EXPECT_EQ(width, 9u);
    scanNumber("18446744073709551616", RADIX_10, &value, &width);
    EXPECT_EQ(width, 9u);
}

class RomforgeReaders : public EngineTest {
protected:
    // Zeroed apart from str, which the readers quote at the start of their messages.
    romforge_arg_t arg{};
    void SetUp() override
    {
        EngineTest::SetUp();
        arg.str = "-TEST";
    }
};

TEST_F(RomforgeReaders, ValueMessages)
{
    romforge_scanvalue_t req = {&arg, "offset", "zz", 4, RADIX_16, 0, false, nullptr};
    scanValue(&req);
    EXPECT_TRUE(req.error);
    EXPECT_TRUE(said("\"-TEST\" argument : cannot determine offset"));

    // Seventeen digits give width 9, so the check against the limit of 8 also catches numbers that
    // overflowed.
    req = {&arg, "offset", "10000000000000000", 8, RADIX_16, 0, false, nullptr};
    scanValue(&req);
    EXPECT_TRUE(req.error);
    EXPECT_TRUE(said("offset is too wide, it must be <= 8 bytes"));

    req = {&arg, "offset", "1FF,x", 1, RADIX_16, 0, false, nullptr};
    scanValue(&req);
    EXPECT_TRUE(req.error);
    EXPECT_TRUE(said("offset is too wide, it must be <= 1 bytes"));

    // The error flag starts as true to show that a successful scan clears it. Reading stops at the
    // comma, which is left for the caller.
    req = {&arg, "offset", "1F,x", 1, RADIX_16, 0, true, nullptr};
    scanValue(&req);
    EXPECT_FALSE(req.error);
    EXPECT_EQ(req.value, 0x1Fu);
    EXPECT_STREQ(req.end, ",x");
}

TEST_F(RomforgeReaders, RangeMessages)
{
    // The rows fail one stage after another: start missing, start too wide, no dash, end missing,
    // end too wide.
    const struct {
        const char *text;
        const char *message;
    } cases[] = {
        {"", "cannot determine start address"},
        {"10000000000000000-1", "start address is too wide, it must be <= 8 bytes"},
        {"100", "range requires an end address"},
        {"100-", "cannot determine end address"},
        {"0-10000000000000000", "end address is too wide, it must be <= 8 bytes"},
    };
    for (const auto &c : cases) {
        captured.clear();
        romforge_scanrange_t req = {&arg, c.text, RADIX_16, 0, 0, false, nullptr};
        scanRange(&req);
        EXPECT_TRUE(req.error) << c.text;
        EXPECT_TRUE(said(c.message)) << c.text << ": " << messages();
    }
    // The order of the bounds is the caller's business.
    romforge_scanrange_t req = {&arg, "1FF-100@", RADIX_16, 0, 0, true, nullptr};
    // The bounds come back as written, 0x1FF before 0x100. Callers that need them in order must
    // compare them themselves.
    scanRange(&req);
    EXPECT_FALSE(req.error);
    EXPECT_EQ(req.start, 0x1FFu);
    EXPECT_EQ(req.end, 0x100u);
    EXPECT_STREQ(req.endPos, "@");
}

TEST_F(RomforgeReaders, HexCodesAndOddNibbles)
{
    // Bytes are listed last pair first. Padding turns ABC into 0ABC and so into BC 0A; dropping
    // the last nibble leaves AB, dropping the first leaves BC. A single A loses its only nibble
    // and ends as an empty code. The 0x prefix is not part of the code, and '@' ends it.
    const struct {
        const char *text;
        uint32_t policy;
        const char *bytes;      // as bytearray_toHex shows them, null for an error
        const char *message;
    } cases[] = {
        {"ABC", NIBBLE_FIRST_PAD_ZERO, "BC0A", "contains an uneven number of nibbles and will be zero padded to \"0ABC\""},
        {"ABC", NIBBLE_LAST_TRUNCATE, "AB", "will be truncated to \"AB\""},
        {"ABC", NIBBLE_FIRST_TRUNCATE, "BC", "will be truncated to \"BC\""},
        {"ABC", NIBBLE_ERROR, nullptr, "code contains an uneven number of nibbles"},
        {"0x", NIBBLE_ERROR, nullptr, "code is empty"},
        {"A", NIBBLE_FIRST_TRUNCATE, nullptr, "code is empty"},
        {"-12", NIBBLE_ERROR, nullptr, "code must be in unsigned hexadecimal"},
        {"+12", NIBBLE_ERROR, nullptr, "code must be in unsigned hexadecimal"},
        {"0x1234@", NIBBLE_ERROR, "3412", nullptr},
    };
    for (const auto &c : cases) {
        captured.clear();
        romforge_scanhex_t req = {&arg, "code", c.text, c.policy, nullptr, false, nullptr};
        scanHexCode(&req);
        EXPECT_EQ(req.error, c.bytes == nullptr) << c.text;
        if (c.bytes) {
            EXPECT_STREQ(bytearray_toHex(req.bytes), c.bytes) << c.text;
        }
        if (c.message) {
            EXPECT_TRUE(said(c.message)) << c.text << ": " << messages();
        } else {
            EXPECT_EQ(messages(), "") << c.text;
        }
        // The bytes belong to the caller, which has to free them. A failed scan may leave the
        // pointer null.
        if (req.bytes)
            bytearray_free(req.bytes);
    }
}

} // namespace
