// Location expressions and lists, range lists, the first-operation decoder
// and the dumps of .debug_loc and .debug_ranges.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "alert_fixture.h"
#include "dwarf_loc.h"
#include "dwarf_settings.h"
#include "encdec.h"
#include "machine.h"
#include "sdb.h"

namespace {

using bytes_t = std::vector<uint8_t>;

// Runs the location and range list writers against global section buffers. Both buffers and the
// symbol database are reset before and after a test, because expected values such as a first list
// at offset 0 hold only for a fresh section.
class DwarfLoc : public AlertFixture {
protected:
    void SetUp() override
    {
        AlertFixture::SetUp();
        encdec_reset();
        set_data_ops(nullptr);
        dwarf_loc_reset();
        dwarf_ranges_reset();
        sdb_reset();
    }
    void TearDown() override
    {
        dwarf_loc_reset();
        dwarf_ranges_reset();
        sdb_reset();
        AlertFixture::TearDown();
    }
    static bytes_t data(const dwarf_section_info_t &s) { return bytes_t(s.ds_start, s.ds_top); }
    // Builds a location by value. Offsets are stored unsigned, so a negative one is passed as
    // uint32_t(-3); the bounds stay 0 where a test looks at the expression alone.
    static sdb_loc_t loc(uint32_t kind, uint32_t value, uint32_t lo = 0, uint32_t hi = 0)
    {
        sdb_loc_t l = {};
        l.loc_kind = kind;
        l.loc_value = value;
        l.loc_lo = lo;
        l.loc_hi = hi;
        return l;
    }
};

TEST_F(DwarfLoc, ExpressionsByKind)
{
    // Register 5 is DW_OP_reg0 plus the number, 0x50 + 5 = 0x55, and 30 gives 0x6E; 31 is expected
    // in the DW_OP_regx form, 0x90 followed by the ULEB128 0x1F. The offset -3 is the one-byte
    // SLEB128 0x7D after DW_OP_fbreg.
    const struct {
        sdb_loc_t l;
        bytes_t expected; // after the 2-byte length
    } cases[] = {
        {loc(LOC_REG, 5), {0x55}},
        {loc(LOC_REG, 30), {0x6E}},
        {loc(LOC_REG, 31), {0x90, 0x1F}},
        {loc(LOC_OFFSET, uint32_t(-3)), {0x91, 0x7D}},
        {loc(LOC_ADDR, 0x1234), {0x03, 0x34, 0x12, 0x00, 0x00}},
        {loc(LOC_SYMBOL, 0x10), {0x03, 0x10, 0x00, 0x00, 0x00}},
    };
    for (const auto &c : cases) {
        dwarf_section_info_t s = {};
        dwarf_section_init(&s, 64, 20);
        // The returned count includes the two length bytes, so register 5 returns 3.
        EXPECT_EQ(dwarf_loc_put_block2_location(&s, &c.l, 4), c.expected.size() + 2);
        bytes_t want = {uint8_t(c.expected.size()), 0};
        want.insert(want.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(data(s), want) << c.l.loc_kind << " " << c.l.loc_value;
        dwarf_section_free(&s);
    }
}

TEST_F(DwarfLoc, LocationAndRangeLists)
{
    sdb_t *v = sdb_new_entry(sc_auto, "v");
    sdb_loc_t *a = sdb_new_loc(), *b = sdb_new_loc();
    *a = loc(LOC_REG, 5, 0x100, 0x103);
    *b = loc(LOC_OFFSET, uint32_t(-3), 0x104, 0x10F);
    sdb_add_location(v, a);
    sdb_add_location(v, b);
    dwarf_loc_init(4);
    EXPECT_EQ(dwarf_loc_add_list(v), 0u);
    // A base address entry (all ones, then 0) comes first, then the two locations, then a pair of
    // zeros. The stored upper bound is inclusive and the written end is one past it: 0x103 becomes
    // 0x104. That makes 8 + 11 + 12 + 8 = 39 bytes.
    const bytes_t list = {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0,    0x00, 0x01, 0, 0, 0x04, 0x01, 0, 0, 1, 0, 0x55,
                          0x04, 0x01, 0,    0,    0x10, 0x01, 0, 0, 2,    0,    0x91, 0x7D, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(data(dwarf_loc_section), list);
    // The result is the offset at which the new list starts, so a second list begins at the size
    // of the first, 39.
    EXPECT_EQ(dwarf_loc_add_list(v), uint32_t(list.size()));

    ::testing::internal::CaptureStdout();
    dwarf_loc_dump(dwarf_loc_section.ds_start, uint32_t(list.size()), 4);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("  00000000 ffffffff 00000000 (base address)\n"
                       "           00000100 00000104 (DW_OP_reg5)\n"
                       "           00000104 00000110 (DW_OP_fbreg: -3)\n"
                       "           <End of list>\n"),
              std::string::npos)
        << out;

    // The section still holds the lists with 4-byte addresses, so it is emptied before the address
    // size changes to 8.
    dwarf_loc_reset();
    dwarf_loc_init(8);
    dwarf_loc_add_list(v);
    // With 8-byte addresses the base marker widens to eight 0xFF bytes; the ninth byte already
    // belongs to the zero base.
    EXPECT_EQ(bytes_t(dwarf_loc_section.ds_start, dwarf_loc_section.ds_start + 9),
              (bytes_t{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0}));

    // r2 is declared first because r1 links to it. Upper bounds are inclusive here too, so 0x1FF
    // is written as 0x200.
    sdb_range_t r2 = {0x300, 0x3FF, nullptr}, r1 = {0x100, 0x1FF, &r2};
    dwarf_ranges_init(4);
    EXPECT_EQ(dwarf_ranges_add_list(&r1), 0u);
    EXPECT_EQ(data(dwarf_ranges_section),
              (bytes_t{0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0x00, 0x01, 0, 0, 0x00, 0x02, 0, 0, 0x00, 0x03, 0, 0, 0x00,
                       0x04, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    ::testing::internal::CaptureStdout();
    // Of the 32 bytes 29 are passed, which leaves 5 of the 8 bytes of the closing pair at offset
    // 24.
    dwarf_ranges_dump(dwarf_ranges_section.ds_start, dwarf_section_get_size(&dwarf_ranges_section) - 3, 4);
    const std::string ranges = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(ranges.find("           0     ffffffff            0 (base address)\n"), std::string::npos)
        << ranges;
    EXPECT_NE(ranges.find("           8          100          200\n"), std::string::npos) << ranges;
    EXPECT_EQ(ranges.find("(end of list)"), std::string::npos) << ranges; // the cut pair is not printed
}

TEST_F(DwarfLoc, FirstOperationDecoding)
{
    // The format is a printf format for the value, and "(unknown)" marks an operand that is cut
    // off, as for DW_OP_addr without its address. DW_OP_bregx puts its register into the name and
    // returns the offset: 0x05, 0x7C gives "bregx5" and -4.
    const struct {
        bytes_t expr;
        const char *name;
        bool operand;
        const char *format;
        uint64_t value;
    } cases[] = {
        {{}, "", false, "", 0},
        {{0x03}, "DW_OP_addr", true, "(unknown)", 0},
        {{0x03, 0x34, 0x12, 0, 0}, "DW_OP_addr", true, "0x%llx", 0x1234},
        {{0x92, 0x05, 0x7C}, "DW_OP_bregx5", true, "%lld", uint64_t(-4)},
        {{0x91, 0x7D}, "DW_OP_fbreg", true, "%lld", uint64_t(-3)},
        {{0x0B, 0xFF}, "DW_OP_const2s", true, "(unknown)", 0},
        {{0x0B, 0xFF, 0xFF}, "DW_OP_const2s", true, "%lld", 0xFFFF},
        {{0x55}, "DW_OP_reg5", false, "", 0},
        {{0x90}, "DW_OP_regx", true, "%llu", 0}, // a cut LEB128 reads nothing past the end
    };
    for (const auto &c : cases) {
        char name[64], format[16];
        // The flag and the value start with contents that differ from what an empty expression
        // must yield, so a decoder that leaves them unwritten fails the first case.
        bool has = true;
        uint64_t value = 99;
        dwarf_loc_read_location(c.expr.data(), uint16_t(c.expr.size()), 4, name, sizeof name, &has, format,
                                sizeof format, &value);
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(name, c.name);
        EXPECT_EQ(has, c.operand);
        EXPECT_STREQ(format, c.format);
        EXPECT_EQ(value, c.value);
    }
}

} // namespace
