// .debug_pubnames and .debug_aranges units, and the dumps of those and of
// the string, macro and frame sections.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "alert_fixture.h"
#include "dwarf_settings.h"
#include "dwarf_tables.h"
#include "encdec.h"
#include "machine.h"

namespace {

using bytes_t = std::vector<uint8_t>;

// Runs the unit writers and the dumps on global sections. Both sections are reset and then
// initialised again for a test, since the sizes and offsets checked below count from an empty
// section.
class DwarfTables : public AlertFixture {
protected:
    void SetUp() override
    {
        AlertFixture::SetUp();
        encdec_reset();
        set_data_ops(nullptr);
        dwarf_settings_reset();
        dwarf_pubnames_reset();
        dwarf_aranges_reset();
        dwarf_pubnames_init();
        dwarf_aranges_init();
    }
    void TearDown() override
    {
        dwarf_pubnames_reset();
        dwarf_aranges_reset();
        dwarf_settings_reset();
        AlertFixture::TearDown();
    }
    static bytes_t data(const dwarf_section_info_t &s) { return bytes_t(s.ds_start, s.ds_top); }
    // Runs the callable with stdout captured and returns what it printed. Googletest allows one
    // stdout capture at a time, so calls must not be nested.
    template <typename F> static std::string printed(F f)
    {
        ::testing::internal::CaptureStdout();
        f();
        return ::testing::internal::GetCapturedStdout();
    }
};

// Reads four little-endian bytes without a bounds check, so at + 3 must lie inside the vector. The
// cast of the top byte keeps a value of 0x80 or more from being shifted into the sign bit of an
// int.
uint32_t le4(const bytes_t &b, size_t at)
{
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
}

TEST_F(DwarfTables, PubnamesUnits)
{
    dwarf_pubnames_finish_unit(dwarf_pubnames_start_unit(0), 40); // no names: nothing written
    EXPECT_EQ(dwarf_section_get_size(&dwarf_pubnames_section), 0u);
    dwarf_pubnames_unit_t *u = dwarf_pubnames_start_unit(0x10);
    dwarf_pubnames_add_name(u, 0x2B, "ab");
    dwarf_pubnames_add_name(u, 0x40, "cd");
    dwarf_pubnames_finish_unit(u, 0x55);
    const bytes_t b = data(dwarf_pubnames_section);
    // The header takes 4 + 2 + 4 + 4 = 14 bytes, the two names 4 + 3 bytes apiece, and the closing
    // zero offset 4. The length field does not count itself, hence 28.
    ASSERT_EQ(b.size(), 32u);
    EXPECT_EQ(le4(b, 0), 28u);
    EXPECT_EQ(b[4] | b[5] << 8, 2);
    EXPECT_EQ(le4(b, 6), 0x10u);
    EXPECT_EQ(le4(b, 10), 0x55u);
    EXPECT_EQ(le4(b, 14), 0x2Bu);
    EXPECT_EQ(le4(b, 28), 0u);
    const std::string out = printed([&] { dwarf_pubnames_dump(b.data(), uint32_t(b.size())); });
    EXPECT_NE(out.find("  Length:                              28\n"), std::string::npos) << out;
    EXPECT_NE(out.find("  Size of area in .debug_info section: 85\n"), std::string::npos) << out;
    EXPECT_NE(out.find("    0x0000002B: \"ab\"\n    0x00000040: \"cd\"\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("WARNING"), std::string::npos) << out;
    // A cut unit ends the dump without reading past it.
    const std::string cut = printed([&] { dwarf_pubnames_dump(b.data(), 20); });
    EXPECT_NE(cut.find("\"ab\""), std::string::npos) << cut;
}

TEST_F(DwarfTables, ArangesUnits)
{
    dwarf_aranges_unit_t *u = dwarf_aranges_start_unit(0);
    // The 12-byte header is padded to 16, so that the first tuple is aligned to twice the address
    // size of 4.
    EXPECT_EQ(dwarf_section_get_size(&dwarf_aranges_section), 16u);
    // The end is exclusive and is stored as a length: 0x140 - 0x100 = 0x40.
    dwarf_aranges_add_range(0x100, 0x140);
    dwarf_aranges_finish_unit(u);
    EXPECT_EQ(dwarf_section_get_size(&dwarf_aranges_section), 32u);
    u = dwarf_aranges_start_unit(0x30);
    dwarf_aranges_add_range(0x200, 0x210);
    dwarf_aranges_add_range(0x300, 0x301);
    dwarf_aranges_finish_unit(u);
    const bytes_t b = data(dwarf_aranges_section);
    EXPECT_EQ(le4(b, 0), 28u);
    EXPECT_EQ(b[10], 4); // address size
    EXPECT_EQ(le4(b, 16), 0x100u);
    EXPECT_EQ(le4(b, 20), 0x40u);
    // The second unit starts at 32 and takes 16 + 2 * 8 + 8 = 40 bytes, of which the length field
    // leaves out its own four.
    EXPECT_EQ(le4(b, 32), 36u);
    EXPECT_EQ(le4(b, 32 + 6), 0x30u);
    const std::string out = printed([&] { dwarf_aranges_dump(b.data(), uint32_t(b.size())); });
    EXPECT_NE(out.find(" [0] start: 0x00000100   end: 0x00000140   length:    64 (0x40)\n"), std::string::npos)
        << out;
    EXPECT_NE(out.find(" [1] start: 0x00000300   end: 0x00000301   length:     1 (0x1)\n"), std::string::npos)
        << out;

    // Pointer size 2: the first tuple right after the 12-byte header.
    const bytes_t two = {20, 0, 0, 0, 2, 0, 0, 0, 0, 0, 2, 0, 0x34, 0x12, 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const std::string small = printed([&] { dwarf_aranges_dump(two.data(), uint32_t(two.size())); });
    EXPECT_NE(small.find(" [0] start: 0x00001234   end: 0x00001244"), std::string::npos) << small;
}

TEST_F(DwarfTables, FrameDump)
{
    // A CIE (code factor 1, data factor -4) and an FDE of two instructions.
    const bytes_t cie = {14, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 1, 0x7C, 5, 0x0C, 1, 2, 0, 0};
    bytes_t good = cie;
    // The FDE covers 0x20 bytes from 0x100. 0x85 carries register 5 in its low six bits, and its
    // operand 2 is scaled by the data factor: 2 * -4 = -8, printed after the minus sign of "cfa-"
    // as "cfa--8".
    const bytes_t fde = {16, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x01, 0, 0, 0x20, 0, 0, 0, 0x85, 2, 0x44, 0};
    good.insert(good.end(), fde.begin(), fde.end());
    const std::string out = printed([&] { dwarf_frame_dump(good.data(), uint32_t(good.size()), 4); });
    EXPECT_NE(out.find("  Data alignment factor: -4\n"), std::string::npos) << out;
    EXPECT_NE(out.find("  DW_CFA_def_cfa: r1 ofs 2\n"), std::string::npos) << out;
    EXPECT_NE(out.find("FDE cie=00000000 pc=00000100..00000120"), std::string::npos) << out;
    EXPECT_NE(out.find("  DW_CFA_offset: r5 at cfa--8\n"), std::string::npos) << out;
    EXPECT_NE(out.find("  DW_CFA_advance_loc\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("ERROR"), std::string::npos) << out;

    bytes_t bad = good;
    // This is the low byte of the pointer, past the FDE's 4-byte length. The value 4 lands on the
    // CIE's identifier instead of its start.
    bad[cie.size() + 4] = 4; // the FDE's CIE pointer leads into the CIE's middle
    const std::string err = printed([&] { dwarf_frame_dump(bad.data(), uint32_t(bad.size()), 4); });
    EXPECT_NE(err.find("\n WARNING: FDE doesn't reference proper CIE.\n"), std::string::npos) << err;
    EXPECT_NE(err.find(" ERROR dumping \".debug_frame\" section, could not continue...\n"), std::string::npos) << err;

    bytes_t cut = good;
    // The two entries together are 18 + 20 = 38 bytes.
    cut[0] = 200; // longer than the section
    const std::string len = printed([&] { dwarf_frame_dump(cut.data(), uint32_t(cut.size()), 4); });
    EXPECT_NE(len.find("Invalid length information"), std::string::npos) << len;
}

TEST_F(DwarfTables, StringAndMacroDumps)
{
    // The strings start at 0, 3 and 4. The second is empty, and the last has no terminating zero
    // and ends with the section.
    const bytes_t str = {'a', 'b', 0, 0, 'c'};
    const std::string s = printed([&] { dwarf_str_dump(str.data(), uint32_t(str.size())); });
    EXPECT_EQ(s, "  <0>: \"ab\"\n  <3>: \"\"\n  <4>: \"c\"\n");
    const bytes_t mac = {3, 1, 2, 1, 7, 'X', ' ', '1', 0, 4, 0, 2, 9};
    const std::string m = printed([&] { dwarf_macinfo_dump(mac.data(), uint32_t(mac.size())); });
    EXPECT_NE(m.find("  DW_MACINFO_start_file - lineno : 1   file : 2\n"), std::string::npos) << m;
    EXPECT_NE(m.find("  DW_MACINFO_define - lineno : 7   macro : X 1\n"), std::string::npos) << m;
    EXPECT_NE(m.find("  DW_MACINFO_end_file - \n"), std::string::npos) << m;
    EXPECT_NE(m.find("  DW_MACINFO_undef - lineno : 9   macro : \n"), std::string::npos) << m;
}

} // namespace
