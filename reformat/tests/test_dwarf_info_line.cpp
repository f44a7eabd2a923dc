// The .debug_line program and dump, and the .debug_info entries, type
// references and dump.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "alert_fixture.h"
#include "dwarf_abbrev.h"
#include "dwarf_info.h"
#include "dwarf_line.h"
#include "dwarf_loc.h"
#include "dwarf_settings.h"
#include "encdec.h"
#include "machine.h"
#include "stdout_capture.h"

namespace {

using bytes_t = std::vector<uint8_t>;

// Drives the line program and entry writers call by call, compares the exact bytes they append,
// and runs the dumps over their output or over bytes laid out by hand. For a line unit the calls
// go from the directory and file tables through the statement program and its sequences to the two
// finishing calls. For entries, an abbreviation code is requested first, then the entry is started
// and finished inside an open compile unit. Tests note a section's size before a call and look at
// what was added from there on. The sections are global, so both fixtures reset them before
// starting new ones.
bytes_t since(const dwarf_section_info_t &s, uint32_t at)
{
    return bytes_t(s.ds_start + at, s.ds_top);
}

class DwarfLine : public AlertFixture {
protected:
    void SetUp() override
    {
        AlertFixture::SetUp();
        encdec_reset();
        set_data_ops(nullptr);
        dwarf_settings_reset();
        dwarf_line_reset();
        // Addresses of four bytes; this width shows up in the length of the set_address opcode.
        dwarf_line_init(4);
    }
    void TearDown() override
    {
        dwarf_line_reset();
        AlertFixture::TearDown();
    }
    // A unit with one file, its statement program open.
    dwarf_line_unit_t *open_program(uint8_t min_length, bool with_file = true)
    {
        // The tables have to be opened and finished in this order before the program may start.
        // The unit is returned with its program still open, so the caller must finish the program
        // and then the unit.
        dwarf_line_unit_t *u = dwarf_line_start_compile_unit_information(2, min_length);
        dwarf_line_start_include_directories_record();
        dwarf_line_finish_include_directories_record();
        dwarf_line_start_file_names_record();
        if (with_file)
            dwarf_line_add_file_name("a.c", 0, 0, 0);
        dwarf_line_finish_file_names_record();
        dwarf_line_start_statement_program(u);
        return u;
    }
    uint32_t used() const { return dwarf_section_get_size(&dwarf_line_section); }
};

TEST_F(DwarfLine, RowsTakeTheShortestEncoding)
{
    struct {
        int32_t line;
        uint32_t address;
        uint8_t min_length;
        bytes_t bytes;
    } cases[] = {
        {1, 3, 1, {0x56}},                 // one special opcode
        {0, 0, 1, {0x01}},                 // DW_LNS_copy
        {5, 0, 1, {0x03, 0x05, 0x01}},     // line out of the special range
        {-16, 2, 1, {0x03, 0x70, 65}},     // advance_line -16, then special
        {2, 12, 1, {0x08, 27}},            // const_add_pc and special
        {2, 24, 1, {0x02, 24, 27}},        // advance_pc and special
        {0, 5, 2, {65}},                   // 5 bytes are 2 units of 2
        {0, 1, 2, {0x01}},                 // less than one unit: a copy
    };
    for (const auto &c : cases) {
        dwarf_line_reset();
        dwarf_line_init(4);
        dwarf_line_unit_t *u = open_program(c.min_length);
        // Taken after the header, so that only the bytes of the row are compared.
        const uint32_t at = used();
        dwarf_line_advance_line_and_pc(u, c.line, c.address);
        EXPECT_EQ(since(dwarf_line_section, at), c.bytes) << c.line << " " << c.address;
        dwarf_line_end_sequence(u);
        dwarf_line_finish_statement_program();
        dwarf_line_finish_compile_unit_information(u);
    }
}

TEST_F(DwarfLine, FirstRowsAndTheHeader)
{
    dwarf_line_unit_t *u = open_program(1);
    uint32_t at = used();
    dwarf_line_start_sequence(u, 0, 0x1234);
    // An extended opcode of length 5, made of the opcode 2 and a four-byte address, low byte
    // first. A line change of 0 then gives a plain copy.
    EXPECT_EQ(since(dwarf_line_section, at), (bytes_t{0, 5, 2, 0x34, 0x12, 0, 0, 0x01}));
    at = used();
    dwarf_line_start_sequence(u, 2, 0x10);
    // The address is already set, so the special opcode carries just the line change: 2 + 15 + 10
    // = 27.
    EXPECT_EQ(since(dwarf_line_section, at), (bytes_t{0, 5, 2, 0x10, 0, 0, 0, 27}));
    at = used();
    dwarf_line_end_sequence(u);
    // The address moves one unit past the last row before the sequence ends, because the end row
    // marks the first address after the code.
    EXPECT_EQ(since(dwarf_line_section, at), (bytes_t{0x02, 1, 0, 1, 1}));
    dwarf_line_finish_statement_program();
    EXPECT_EQ(dwarf_line_finish_compile_unit_information(u), 0u);

    const bytes_t b = since(dwarf_line_section, 0);
    const uint32_t unit_length = encdec_get4(b.data()), header_length = encdec_get4(b.data() + 6);
    // The length does not count its own four bytes.
    EXPECT_EQ(unit_length, b.size() - 4);
    EXPECT_EQ(bytes_t(b.begin() + 4, b.begin() + 6), (bytes_t{2, 0}));
    // min length, is_stmt, line base, line range, opcode base, the nine lengths.
    EXPECT_EQ(bytes_t(b.begin() + 10, b.begin() + 24), (bytes_t{1, 1, 0xF1, 20, 10, 0, 1, 1, 1, 1, 0, 0, 0, 1}));
    // No directory; "a.c" and its three numbers; the end of the table.
    EXPECT_EQ(bytes_t(b.begin() + 24, b.begin() + 31), (bytes_t{0, 'a', '.', 'c', 0, 0, 0}));
    // The header length counts from byte 10. The tables after byte 24 take 9 bytes: one for the
    // empty directory table, four for the name, three for its numbers and one for the end. The
    // program therefore starts at 33.
    EXPECT_EQ(10u + header_length, 24u + 9u);
    EXPECT_EQ(dwarf_line_get_offset(), uint32_t(b.size()));
}

TEST_F(DwarfLine, CallsOutOfOrderEndTheRun)
{
    dwarf_line_unit_t *u = dwarf_line_start_compile_unit_information(2, 1);
    dwarf_line_start_include_directories_record();
    // The directory table is still open, so adding a file is out of order and must end the run.
    EXPECT_EXIT(
        {
            set_alert_output(alert_to_stderr);
            dwarf_line_add_file_name("a.c", 0, 0, 0);
        },
        ::testing::ExitedWithCode(1), "\\(1521\\)");
    // The unit was never finished, so the test releases it itself.
    free(u);
}

TEST_F(DwarfLine, DumpExecutesTheProgramAndPrintsTheMatrix)
{
    dwarf_line_unit_t *u = open_program(2);
    dwarf_line_start_sequence(u, 2, 0x100);
    // 26 bytes are 13 units of 2. const_add_pc covers 12 of them and the special opcode the last
    // one, together with the line change.
    dwarf_line_advance_line_and_pc(u, 1, 26); // const_add_pc (24 bytes) and a special opcode
    dwarf_line_set_file(1);
    dwarf_line_end_sequence(u);
    dwarf_line_finish_statement_program();
    dwarf_line_finish_compile_unit_information(u);
    const bytes_t b = since(dwarf_line_section, 0);
    const std::string out = printed([&] { dwarf_line_dump(b.data(), uint32_t(b.size())); });
    EXPECT_NE(out.find("  Minimum Instruction Length:  2\n"), std::string::npos) << out;
    EXPECT_NE(out.find(" The Directory Table is empty.\n"), std::string::npos);
    EXPECT_NE(out.find("    1.  \"a.c\"\n"), std::string::npos);
    EXPECT_NE(out.find("DW_LNS_const_add_pc     : (Advance Address by 0x18 to 0x118)\n"), std::string::npos) << out;
    EXPECT_NE(out.find("00002:  0000000000000100  1           3   "), std::string::npos) << out;
    // From 0x100 the row moves by 26 to 0x11A, and the end of the sequence adds one more unit of
    // 2, giving 0x11C. The line goes from 1 by 2 and by 1 to 4.
    EXPECT_NE(out.find("  000000000000011C  1           4           0           true         false      "
                       "(end of sequence)\n"),
              std::string::npos)
        << out;
}

// A unit from another producer: DWARF 3 opcodes 10 to 12 in the header,
// opcode 12 and an unknown extended opcode in the program, no file.
TEST_F(DwarfLine, DumpSkipsOpcodesItDoesNotKnowAndTakesAnEmptyFileTable)
{
    bytes_t b = {0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 1, 1, 0xFB, 14, 13, 0, 1, 1, 1, 1, 0, 0, 0, 1, 0, 0, 1, 0, 0};
    const size_t program = b.size();
    // The header length counts from byte 10, so the 29 bytes give 19.
    b[6] = uint8_t(program - 10);
    // The skip lengths come from the data: opcode 12 has one argument by the header's table, and
    // the extended opcode's length of 3 covers itself and two bytes. A wrong skip would make the
    // copy and the end be read as something else.
    const bytes_t code = {0,    5, 2, 0x10, 0, 0, 0, // set_address 0x10
                          12,   0x7F,                 // DW_LNS_set_isa 127
                          0,    3, 0x80, 9, 9,        // a vendor's extended opcode
                          0x01,                       // copy
                          0,    1, 1};                // end_sequence
    b.insert(b.end(), code.begin(), code.end());
    // 29 bytes of header and 18 of program, less the length field itself: 43.
    b[0] = uint8_t(b.size() - 4);
    std::string out;
    testing::internal::CaptureStderr();
    out = printed([&] { dwarf_line_dump(b.data(), uint32_t(b.size())); });
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "");
    EXPECT_NE(out.find(" The File Name Table is emptry.\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Opcode 12 has 1 args\n"), std::string::npos);
    EXPECT_NE(out.find("00002: DW_LNS_set_isa"), std::string::npos) << out;
    EXPECT_NE(out.find("00003: ?? 0x00000080 (user-defined)\n"), std::string::npos) << out;
    EXPECT_NE(out.find("00004: DW_LNS_copy"), std::string::npos) << out;
    // The address is still 0x10, so the skipped opcodes left the row's state alone.
    EXPECT_NE(out.find("00004:  0000000000000010  1           1 "), std::string::npos) << out;
    EXPECT_NE(out.find("(end of sequence)"), std::string::npos);
}

TEST_F(DwarfLine, DumpStopsAtABrokenProlog)
{
    // Three bytes can't even hold the length field.
    const bytes_t shortUnit = {1, 2, 3};
    // Opcode 2 claims two arguments where the standard gives it one.
    bytes_t nonStandard = {40, 0, 0, 0, 2, 0, 30, 0, 0, 0, 1, 1, 0xF1, 20, 10, 0, 2, 1, 1, 1, 0, 0, 0, 1};
    // 40 bytes and the length field make 44, so the unit is complete and the opcode length alone
    // is what stops the dump.
    nonStandard.resize(44, 0);
    for (const bytes_t &b : {shortUnit, nonStandard}) {
        testing::internal::CaptureStderr();
        printed([&] { dwarf_line_dump(b.data(), uint32_t(b.size())); });
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("Error occurred while reading prolog of .debug_line section"), std::string::npos) << err;
    }
}

// Holds the three sections that an entry can involve: abbreviations, entries and range lists. They
// are reset before being started, so abbreviation codes begin at 1 and the first unit at offset 0
// in each test, which lets expected offsets be worked out by hand.
class DwarfInfo : public AlertFixture {
protected:
    void SetUp() override
    {
        AlertFixture::SetUp();
        encdec_reset();
        set_data_ops(nullptr);
        dwarf_settings_reset();
        dwarf_abbrev_reset();
        dwarf_info_reset();
        dwarf_ranges_reset();
        dwarf_abbrev_init();
        dwarf_info_init();
        dwarf_ranges_init(4);
    }
    void TearDown() override
    {
        dwarf_abbrev_reset();
        dwarf_info_reset();
        dwarf_ranges_reset();
        dwarf_settings_reset();
        AlertFixture::TearDown();
    }
    uint32_t used() const { return dwarf_section_get_size(&dwarf_info_section); }
    // Reads through the current start of the section, since writing more entries may move the
    // buffer; tests therefore keep offsets, not pointers.
    uint32_t get4(uint32_t at) const { return encdec_get4(dwarf_info_section.ds_start + at); }
    // The section as the dump prints it.
    std::string dump()
    {
        uint8_t *abbrev;
        uint32_t abbrev_size;
        // Adds the table's end marker, so the dump belongs after the last request for an
        // abbreviation.
        dwarf_abbrev_finalize(&abbrev, &abbrev_size);
        const bytes_t a(abbrev, abbrev + abbrev_size), i = since(dwarf_info_section, 0);
        return printed([&] { dwarf_info_dump(i.data(), uint32_t(i.size()), a.data(), uint32_t(a.size()), nullptr, 0); });
    }
    dwarf_compile_unit_info_t *unit(dwarf_info_entry_t **cu)
    {
        // Leaves both the unit and its top entry open; the caller finishes the entry first and the
        // unit after it.
        dwarf_compile_unit_info_t *u = dwarf_info_start_compile_unit(2, 0, 4);
        *cu = dwarf_info_start_compile_unit_entry(u, dwarf_abbrev_get_compile_unit_entry(1, false, 0), 0, "p", 1,
                                                  "/m.c", nullptr);
        return u;
    }
};

TEST_F(DwarfInfo, ForwardReferencesArePatchedInRecordingOrder)
{
    dwarf_info_entry_t *cu;
    dwarf_compile_unit_info_t *u = unit(&cu);
    const uint32_t ptr = dwarf_abbrev_get_pointer_type_entry(true);
    // The reference follows the abbreviation code, which is one byte for small codes.
    const uint32_t first = used() + 1;
    dwarf_info_finish_pointer_type_entry(dwarf_info_start_pointer_type_entry(u, ptr, "*S", "S", 2, 0));
    const uint32_t second = used() + 1;
    dwarf_info_finish_pointer_type_entry(dwarf_info_start_pointer_type_entry(u, ptr, "**S", "S", 2, 0));
    // The target is unknown so far, so a zero holds the place and the field's offset is noted
    // under the type's id.
    EXPECT_EQ(get4(first), 0u);
    EXPECT_EQ(u->cu_missing_type_refs["S"], (std::vector<uint32_t>{first, second}));
    const uint32_t s_offset = used();
    dwarf_info_entry_t *s =
        dwarf_info_start_compound_type(u, dwarf_abbrev_get_structure_type_entry(0, true, 0), false, "S", "S", 0, 1, 1);
    dwarf_info_finish_compound_type_entry(s, false);
    // Defining S fills in both waiting fields and removes the id from the list. The unit starts at
    // offset 0, so an offset in the section equals one in the unit.
    EXPECT_EQ(get4(first), s_offset);
    EXPECT_EQ(get4(second), s_offset);
    EXPECT_TRUE(u->cu_missing_type_refs.empty());
    dwarf_info_finish_compile_unit_entry(cu, true);
    dwarf_info_finish_compile_unit(u);
    const std::string out = dump();
    // A size of 0 is written as 1.
    EXPECT_NE(out.find("DW_AT_byte_size      :0x1 (1)\n"), std::string::npos) << out;
}

TEST_F(DwarfInfo, MemberLocationsSiblingsAndCompoundSizes)
{
    dwarf_info_entry_t *cu;
    dwarf_compile_unit_info_t *u = unit(&cu);
    dwarf_info_finish_basic_type_entry(
        dwarf_info_start_basic_type_entry(u, dwarf_abbrev_get_basic_type_entry(false), "int", "i", 2, 5, 0, 0));
    const uint32_t m = used();
    dwarf_info_finish_member_entry(
        dwarf_info_start_member_entry(u, dwarf_abbrev_get_member_entry(false, false), "f", "i", 2, 0, 0, 200, 0));
    // code, "f", the reference, then the location block.
    EXPECT_EQ(since(dwarf_info_section, m + 7), (bytes_t{3, 0x23, 0xC8, 0x01}));
    const uint32_t um = used();
    dwarf_info_finish_member_entry(
        dwarf_info_start_member_entry(u, dwarf_abbrev_get_member_entry(false, true), nullptr, "i", 2, 0, 0, 9, 1));
    // The offset 9 passed for this member must leave no trace in the entry.
    EXPECT_EQ(used() - um, 1u + 1u + 4u); // code, empty name, reference; no location

    for (uint32_t size : {255u, 256u, 65535u, 65536u}) {
        const uint32_t at = used();
        // An id can be defined only once in a unit, so each size gets a name of its own.
        const std::string id = "S" + std::to_string(size);
        dwarf_info_finish_compound_type_entry(
            dwarf_info_start_compound_type(u, dwarf_abbrev_get_structure_type_entry(0, false, size), false, nullptr,
                                           id.c_str(), size, 1, 1),
            false);
        // Only the size field varies, with one, two or four bytes; the code takes one byte and the
        // rest three.
        EXPECT_EQ(used() - at, 1u + (size < 256 ? 1 : size < 65536 ? 2 : 4) + 3) << size;
    }

    // Children announced and none written: the null entry, and the sibling right after it.
    const uint32_t e = used();
    dwarf_info_entry_t *s =
        dwarf_info_start_compound_type(u, dwarf_abbrev_get_structure_type_entry(1, false, 4), true, nullptr, "E", 4, 1, 1);
    dwarf_info_finish_compound_type_entry(s, true);
    EXPECT_EQ(dwarf_section_address_of(&dwarf_info_section, used() - 1)[0], 0);
    // The sibling field right after the code can be filled in only at the end, and it points past
    // the null entry that closes the children.
    EXPECT_EQ(get4(e + 1), used());
    dwarf_info_finish_compile_unit_entry(cu, true);
    dwarf_info_finish_compile_unit(u);
    EXPECT_EQ(dump().find("WARNING"), std::string::npos);
}

TEST_F(DwarfInfo, TypeIdsAreDefinedOncePerUnit)
{
    // Defining the same id in two units is allowed, because each unit keeps its own record of
    // types.
    for (int i = 0; i < 2; i++) {
        dwarf_info_entry_t *cu;
        dwarf_compile_unit_info_t *u = unit(&cu);
        dwarf_info_finish_basic_type_entry(
            dwarf_info_start_basic_type_entry(u, dwarf_abbrev_get_basic_type_entry(false), "int", "i", 2, 5, 0, 0));
        dwarf_info_finish_compile_unit_entry(cu, true);
        dwarf_info_finish_compile_unit(u);
    }
    dwarf_info_entry_t *cu;
    dwarf_compile_unit_info_t *u = unit(&cu);
    const uint32_t code = dwarf_abbrev_get_basic_type_entry(false);
    dwarf_info_finish_basic_type_entry(dwarf_info_start_basic_type_entry(u, code, "int", "i", 2, 5, 0, 0));
    // The second definition within one unit ends the run. It happens in a child process, so the
    // unit here stays usable and can be finished below.
    EXPECT_EXIT(
        {
            set_alert_output(alert_to_stderr);
            dwarf_info_start_basic_type_entry(u, code, "int", "i", 2, 5, 0, 0);
        },
        ::testing::ExitedWithCode(1), "\\(1521\\)");
    dwarf_info_finish_compile_unit_entry(cu, true);
    dwarf_info_finish_compile_unit(u);
}

TEST_F(DwarfInfo, ReferencesNoTypeAnswersPointAtOneUnspecifiedType)
{
    dwarf_info_entry_t *cu;
    dwarf_compile_unit_info_t *u = unit(&cu);
    const uint32_t ptr = dwarf_abbrev_get_pointer_type_entry(true);
    const uint32_t first = used() + 1;
    // No entry for either id is ever written, so the two references are still open when the unit
    // is finished.
    dwarf_info_finish_pointer_type_entry(dwarf_info_start_pointer_type_entry(u, ptr, "*Nq", "Nq", 2, 0));
    const uint32_t second = used() + 1;
    dwarf_info_finish_pointer_type_entry(dwarf_info_start_pointer_type_entry(u, ptr, "*Fq", "Fq", 2, 0));
    // The place right after the last pointer entry, where the substitute type goes when the unit
    // is closed.
    const uint32_t end = used();
    dwarf_info_finish_compile_unit_entry(cu, true);
    dwarf_info_finish_compile_unit(u);
    EXPECT_EQ(get4(first), end);
    EXPECT_EQ(get4(second), end);
    const std::string out = dump();
    EXPECT_NE(out.find("(DW_TAG_unspecified_type)"), std::string::npos) << out;
    EXPECT_EQ(out.find("WARNING"), std::string::npos) << out;
}

TEST_F(DwarfInfo, PcAttributesEndOnePastTheCode)
{
    // The second range is declared first so that the first can link to it. Both ends belong to the
    // range.
    sdb_range_t second = {0x40, 0x4F, nullptr}, first = {0x10, 0x1F, &second};
    struct {
        int mode;
        uint32_t count;
        bool list;
    } cases[] = {{DWARF_USE_AUTO, 1, false}, {DWARF_USE_NEVER, 1, false}, {DWARF_USE_ALWAYS, 1, true},
                 {DWARF_USE_AUTO, 2, true}};
    // The count passed along decides how much of the list is used: with 1 the linked second range
    // is left out. The section keeps growing over the cases, so positions are taken anew each
    // time.
    for (const auto &c : cases) {
        dwarf_settings.dwarf_use_ranges = c.mode;
        dwarf_info_entry_t *cu;
        dwarf_compile_unit_info_t *u = unit(&cu);
        const uint32_t code = dwarf_abbrev_get_subprogram_entry(0, false, false, false, false, c.count);
        const uint32_t at = used();
        dwarf_info_finish_subprogram_entry(
            dwarf_info_start_subprogram_entry(u, code, "f", nullptr, false, 1, 2, false, 0, &first, c.count, false),
            false);
        // code, "f", file, line
        const uint32_t pc = at + 1 + 2 + 1 + 1;
        // A range list needs only its four-byte offset here, where a pair of addresses would take
        // eight.
        if (c.list)
            EXPECT_EQ(used() - pc, 4u + 1u) << c.mode; // .debug_ranges offset, inline
        else {
            EXPECT_EQ(get4(pc), 0x10u);
            // One past the last address of the range, 0x1F.
            EXPECT_EQ(get4(pc + 4), 0x20u) << c.mode;
        }
        dwarf_info_finish_compile_unit_entry(cu, true);
        dwarf_info_finish_compile_unit(u);
    }
}

TEST_F(DwarfInfo, FrameBaseReadsTheFramePointer)
{
    // The frame pointer's value is looked up among the SDB definitions, so a global scope has to
    // exist before it can be defined.
    sdb_reset();
    sdb_init_global(nullptr);
    sdb_define("frameptr", "4065");
    dwarf_info_entry_t *cu;
    dwarf_compile_unit_info_t *u = unit(&cu);
    sdb_range_t r = {0, 9, nullptr};
    const uint32_t at = used();
    dwarf_info_finish_subprogram_entry(
        dwarf_info_start_subprogram_entry(u, dwarf_abbrev_get_subprogram_entry(0, false, true, false, false, 1), "f",
                                          nullptr, false, 1, 2, true, 0, &r, 1, false),
        false);
    // Past the code, the name "f", file and line come two addresses of four bytes, then the frame
    // base.
    const uint32_t block = at + 1 + 2 + 1 + 1 + 8;
    // A block of 7 bytes: the opcode 0x03 with the address 4065, or 0xFE1, low byte first, then
    // 0x94 with 2, which reads two bytes from there. The final 0 lies outside the block.
    EXPECT_EQ(since(dwarf_info_section, block), (bytes_t{7, 0x03, 0xE1, 0x0F, 0, 0, 0x94, 2, 0}));
    dwarf_info_finish_compile_unit_entry(cu, true);
    dwarf_info_finish_compile_unit(u);
    // The fixture does not clear the SDB state, so the test does it for those that follow.
    sdb_reset();
}

TEST_F(DwarfInfo, DumpStopsAtAnUnsupportedVersion)
{
    // unit_length 7, version 4, abbreviation offset 0, address size 4.
    const bytes_t info = {7, 0, 0, 0, 4, 0, 0, 0, 0, 0, 4}, abbrev = {1, 0x11, 0, 0, 0, 0};
    const std::string out =
        printed([&] { dwarf_info_dump(info.data(), uint32_t(info.size()), abbrev.data(), 6, nullptr, 0); });
    // The text ends at the version: the remaining header fields are not printed and no entry is
    // decoded.
    EXPECT_EQ(out, "\n  Compilation Unit @ 0:\n   Length:        7\n   Version:       4\n"
                   " WARNING: Unsupported DWARF version (4), can not continue...\n");
}

TEST_F(DwarfInfo, DumpReadsIndirectFormsAndPadding)
{
    // Code 1: a compile unit with a DW_FORM_indirect name... as data1.
    const bytes_t abbrev = {1, 0x11, 0, 0x0B, 0x16, 0, 0, 0};
    // The abbreviation gives form 0x16, so the real form is read from the entry itself: code 1,
    // form 0x0B for one byte of data, then the value 0x2A, which is 42. The length 11 counts what
    // follows its own field.
    const bytes_t info = {11, 0, 0, 0, 2, 0, 0, 0, 0, 0, 4, 1, 0x0B, 0x2A, 0};
    bytes_t padded = info;
    // Two more zeros inside the unit raise its length from 11 to 13. They come after the last
    // entry and have to be taken as padding, without a warning.
    padded[0] = 13;
    padded.insert(padded.end(), {0, 0});
    for (const bytes_t &i : {info, padded}) {
        const std::string out =
            printed([&] { dwarf_info_dump(i.data(), uint32_t(i.size()), abbrev.data(), 8, nullptr, 0); });
        EXPECT_NE(out.find("DW_AT_byte_size      :0x2a (42)\n"), std::string::npos) << out;
        EXPECT_EQ(out.find("WARNING"), std::string::npos) << out;
    }
}

} // namespace
