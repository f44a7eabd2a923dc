// DWARF section buffers and the abbreviation table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "alert_fixture.h"
#include "dwarf_abbrev.h"
#include "dwarf_consts.h"
#include "dwarf_section.h"
#include "dwarf_settings.h"
#include "encdec.h"
#include "machine.h"

namespace {

// Checks the abbreviation table that is built up in memory and the growable section buffers
// beneath it. Requests for entries return codes and append declarations to a global section, which
// the tests compare byte by byte or decode again through the locate functions. Table, settings and
// byte order are global, so the fixture resets them before starting a new table, and a test that
// switches modes has to do the same. The last test works on section buffers of its own.
class DwarfAbbrev : public AlertFixture {
protected:
    void SetUp() override
    {
        AlertFixture::SetUp();
        dwarf_settings_reset();
        dwarf_abbrev_reset();
        encdec_reset();
        set_data_ops(nullptr);
        dwarf_abbrev_init();
    }
    void TearDown() override
    {
        dwarf_abbrev_reset();
        dwarf_settings_reset();
        AlertFixture::TearDown();
    }
    std::vector<uint8_t> bytes() const
    {
        const dwarf_section_info_t &s = dwarf_abbrev_section;
        // A copy of the used part, so a snapshot stays valid while later requests make the section
        // grow.
        return std::vector<uint8_t>(s.ds_start, s.ds_top);
    }
    // The (attribute, form) pairs of a declaration.
    std::vector<std::pair<uint32_t, uint32_t>> pairs(uint32_t code, int32_t *tag = nullptr)
    {
        std::vector<std::pair<uint32_t, uint32_t>> out;
        const std::vector<uint8_t> b = bytes();
        dwarf_abbrev_entry_t *e = dwarf_abbrev_locate_entry(b.data(), uint32_t(b.size()), code);
        EXPECT_NE(e, nullptr) << code;
        if (tag)
            *tag = dwarf_abbrev_entry_get_tag(e);
        for (uint32_t a, f;;) {
            dwarf_abbrev_entry_next_attribute(e, &a, &f);
            // The pair of zeros closes a declaration and is not part of the result.
            if (a == 0 && f == 0)
                break;
            out.push_back({a, f});
        }
        // The located entry belongs to the caller and has to be released.
        dwarf_abbrev_entry_free(e);
        return out;
    }
};

TEST_F(DwarfAbbrev, CodesInOrderOfFirstRequest)
{
    EXPECT_EQ(dwarf_abbrev_get_lexical_block_entry(0, true, 0), 1u);
    // Code 1, tag 0x0B for a lexical block, no children, then the closing pair of zeros; with 0
    // ranges there are no pc attributes.
    EXPECT_EQ(bytes(), (std::vector<uint8_t>{0x01, 0x0B, 0x00, 0x00, 0x00}));
    EXPECT_EQ(dwarf_abbrev_get_lexical_block_entry(0, true, 0), 1u);
    EXPECT_EQ(bytes().size(), 5u); // the same key appends nothing
    EXPECT_EQ(dwarf_abbrev_get_basic_type_entry(false), 2u);
    EXPECT_EQ(dwarf_abbrev_get_basic_type_entry(true), 3u);
    // The code comes from the key, not from a running count: asking again after code 3 was given
    // out still answers 2.
    EXPECT_EQ(dwarf_abbrev_get_basic_type_entry(false), 2u);
    EXPECT_EQ(pairs(3).size(), 5u);
    const size_t before = bytes().size();
    uint8_t *start;
    uint32_t size;
    dwarf_abbrev_finalize(&start, &size);
    // Finalizing adds one zero as the end of the table. With the pair that closes the last
    // declaration, the section ends in three zeros.
    ASSERT_EQ(size, before + 1);
    EXPECT_EQ(start[size - 1], 0);
    EXPECT_EQ(start[size - 2], 0);
    EXPECT_EQ(start[size - 3], 0);
}

TEST_F(DwarfAbbrev, StructureSizeWidths)
{
    const struct {
        // The size picks the narrowest form that holds it: 255 still fits one byte, 256 needs two
        // and 65536 needs four.
        uint32_t size, form;
    } cases[] = {{0, DW_FORM_data1}, {255, DW_FORM_data1}, {256, DW_FORM_data2}, {65535, DW_FORM_data2},
                 {65536, DW_FORM_data4}};
    for (auto c : cases) {
        uint32_t code = dwarf_abbrev_get_structure_type_entry(1, true, c.size);
        int32_t tag;
        auto p = pairs(code, &tag);
        EXPECT_EQ(tag, int32_t(DW_TAG_structure_type));
        ASSERT_EQ(p.size(), 5u);
        // The sibling reference comes first, so in an entry it directly follows the code.
        EXPECT_EQ(p[0], (std::pair<uint32_t, uint32_t>{DW_AT_sibling, DW_FORM_ref4}));
        EXPECT_EQ(p[2], (std::pair<uint32_t, uint32_t>{DW_AT_byte_size, c.form})) << c.size;
    }
    // 0 and 255, and 256 and 65535, share their keys.
    EXPECT_EQ(dwarf_abbrev_get_structure_type_entry(1, true, 70000), 3u);
}

TEST_F(DwarfAbbrev, RangeAttributesFollowTheRangesMode)
{
    using pairs_t = std::vector<std::pair<uint32_t, uint32_t>>;
    const pairs_t low_high = {{DW_AT_low_pc, DW_FORM_addr}, {DW_AT_high_pc, DW_FORM_addr}};
    const pairs_t ranges = {{DW_AT_ranges, DW_FORM_data4}};
    // With ranges never used, a unit of two ranges gets no pc attributes at all while a block
    // keeps its low and high pc. The automatic mode switches to a range list from the second range
    // on; the last mode uses a list even for one.
    const struct {
        int mode;
        uint32_t num_ranges;
        pairs_t cu, block;
    } cases[] = {
        {DWARF_USE_NEVER, 2, {}, low_high},
        {DWARF_USE_AUTO, 1, low_high, low_high},
        {DWARF_USE_AUTO, 2, ranges, ranges},
        {DWARF_USE_ALWAYS, 1, ranges, ranges},
    };
    for (const auto &c : cases) {
        // A fresh table per case, so that no entry made under an earlier mode can be handed back.
        dwarf_abbrev_reset();
        dwarf_abbrev_init();
        dwarf_settings.dwarf_use_ranges = c.mode;
        auto cu = pairs(dwarf_abbrev_get_compile_unit_entry(1, false, c.num_ranges));
        // The first four attributes of a unit do not depend on the ranges; what follows them does.
        EXPECT_EQ(pairs_t(cu.begin() + 4, cu.end()), c.cu) << c.mode << " " << c.num_ranges;
        EXPECT_EQ(pairs(dwarf_abbrev_get_lexical_block_entry(0, false, c.num_ranges)), c.block);
    }
}

TEST_F(DwarfAbbrev, LocateAndDump)
{
    dwarf_abbrev_get_variable_entry(true, false, 2);
    const std::vector<uint8_t> b = bytes();
    // Code 0 marks the end of the table and can't name a declaration.
    EXPECT_EQ(dwarf_abbrev_locate_entry(b.data(), uint32_t(b.size()), 0), nullptr);
    EXPECT_EQ(dwarf_abbrev_locate_entry(b.data(), uint32_t(b.size()), 7), nullptr);
    // A declaration cut short is no entry either.
    EXPECT_EQ(dwarf_abbrev_locate_entry(b.data(), 2, 1), nullptr);
    ::testing::internal::CaptureStdout();
    dwarf_abbrev_dump(b.data(), uint32_t(b.size()));
    std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("\n  Number TAG\n   1      DW_TAG_variable           [no children]\n"), std::string::npos) << out;
    EXPECT_NE(out.find("    DW_AT_external       DW_FORM_flag\n"), std::string::npos) << out;
    EXPECT_NE(out.find("    DW_AT_location       DW_FORM_data4\n"), std::string::npos) << out;
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    // Without its last byte the closing pair is incomplete, so the dump has to report the overrun
    // on standard error.
    dwarf_abbrev_dump(b.data(), uint32_t(b.size() - 1));
    ::testing::internal::GetCapturedStdout();
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("goes beyond the section limit"), std::string::npos);
}

TEST_F(DwarfAbbrev, SectionBuffers)
{
    dwarf_section_info_t s = {};
    dwarf_section_init(&s, 64, 20);
    // A null string is stored as an empty one, which takes one byte for the terminator.
    EXPECT_EQ(dwarf_section_put_string(&s, nullptr), 1u);
    EXPECT_EQ(dwarf_section_get_size(&s), 1u);
    const std::string text(200, 'x');
    // 200 characters and the terminator go far past the 64 bytes first asked for, so the buffer
    // has to grow.
    EXPECT_EQ(dwarf_section_put_string(&s, text.c_str()), 201u);
    ASSERT_EQ(dwarf_section_get_size(&s), 202u);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(dwarf_section_address_of(&s, 1))), text);
    // After a put, at least the threshold of 20 bytes is still free.
    EXPECT_GE(s.ds_alloc_size - dwarf_section_get_size(&s), s.ds_realloc_threshold);
    EXPECT_EQ(s.ds_realloc_threshold, 20u);
    // A width of 3 is refused and nothing is written: the bytes at 202 checked below begin with
    // the next put.
    EXPECT_EQ(dwarf_section_put_value(&s, 0x1234, 3), 0u);
    EXPECT_EQ(dwarf_section_put2(&s, 0x1234), 2u);
    // 300 is 2 * 128 + 44, so the low seven bits with the continuation bit give 0xAC, followed by
    // 0x02.
    EXPECT_EQ(dwarf_section_put_uleb128(&s, 300), 2u);
    EXPECT_EQ(dwarf_section_reserve(&s, 4), 4u);
    // Fills the reserved bytes in place: 202 plus two puts of two bytes each is 206.
    EXPECT_EQ(dwarf_section_put_value_at(&s, 0xAABBCCDD, 4, 206), 4u);
    const uint8_t *p = dwarf_section_address_of(&s, 202);
    EXPECT_EQ(std::vector<uint8_t>(p, p + 8), (std::vector<uint8_t>{0x34, 0x12, 0xAC, 0x02, 0xDD, 0xCC, 0xBB, 0xAA}));
    // A patch outside the buffer writes nothing.
    EXPECT_EQ(dwarf_section_put_value_at(&s, 1, 4, s.ds_alloc_size - 2), 0u);
    dwarf_section_free(&s);

    dwarf_section_info_t never = {};
    // The put runs in a child process, so ending the run does not end the tests. Alerts go to
    // standard error there because that is the stream the pattern is matched against.
    EXPECT_EXIT(
        {
            set_alert_output(alert_to_stderr);
            dwarf_section_put1(&never, 1);
        },
        ::testing::ExitedWithCode(1), "\\(1521\\)");
}

} // namespace
