// DIE generation from SDB files and the DWARF driver: type entries per
// unit, delayed types, bit variables, declarations, ranges, address sizes
// and the dump's search for the sections.
#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "alert_fixture.h"
#include "dwarf_info.h"
#include "dwarf_out.h"
#include "dwarf_settings.h"
#include "dwarf_tables.h"
#include "encdec.h"
#include "machine.h"
#include "scratch.h"
#include "sdb.h"
#include "tess_driver.h"
#include "tess_model.h"
#include "stdout_capture.h"

namespace {

// Feeds short SDB texts to the reader, adds symbols and code ranges by hand as a map would supply
// them, writes the DWARF sections and checks the text of their dumps. A typical test reads its SDB
// text first, then adds symbols and ranges, then writes; the dump helpers look at the sections
// kept from the latest write. The model, the SDB tree and the settings are global, so the fixture
// clears them before and after a test. The constant here is the heading put before each SDB text.
// The last tests cover address sizes, a run without input and the search through section headers.
const std::string PREFIX = "[p AVOCET LFSROK QV8 ]\n";

class DwarfDie : public AlertFixture {
protected:
    void SetUp() override
    {
        AlertFixture::SetUp();
        reset();
        // Has to follow the reset, which restores the settings.
        dwarf_settings.dwarf_addr_size = 4;
    }
    void TearDown() override
    {
        reset();
        AlertFixture::TearDown();
    }
    void reset()
    {
        dwarf_out_reset();
        tess_driver_reset();
        machine_reset();
        sdb_reset();
        tess_model_reset();
        dwarf_settings_reset();
        encdec_reset();
        set_data_ops(nullptr);
    }
    // Reads name.sdb for the source name.c.
    sdb_t *read(const std::string &name, const std::string &text)
    {
        write_file(dir_ / (name + ".sdb"), PREFIX + "\"1 " + source(name) + "\n" + text);
        // The reader is given the path of the .c file, though only the .sdb file beside it exists.
        const std::string input = dir_ / (name + ".c");
        return sdb_read(input.c_str());
    }
    std::string source(const std::string &name) { return dir_ / (name + ".c"); }
    void symbol(const char *name, uint32_t value)
    {
        // Fields other than name and value stay zero: no file, no psect and segment 0.
        tess_sym_t s = {};
        s.name = name;
        s.value = value;
        tess_add_symbol(&s);
    }
    // Writes the sections and keeps them by name.
    void write()
    {
        // A test may write twice with different settings; clearing keeps sections of the first
        // write from being found after the second.
        sections_.clear();
        dwarf_write(&sections_);
    }
    const dwarf_out_section_t *section(const char *name) const
    {
        for (const dwarf_out_section_t &s : sections_)
            if (strcmp(s.name, name) == 0)
                return &s;
        // Null tells a test that the section was not written, which several tests expect.
        return nullptr;
    }
    std::string info()
    {
        const dwarf_out_section_t *i = section(".debug_info"), *a = section(".debug_abbrev");
        // Entries can't be decoded without their abbreviations, so a missing section gives an
        // empty text and the searches in it fail.
        if (!i || !a)
            return "";
        return printed([&] { dwarf_info_dump(i->data, i->size, a->data, a->size, nullptr, 0); });
    }
    std::string table(const char *name, void (*dump)(const uint8_t *, uint32_t))
    {
        const dwarf_out_section_t *s = section(name);
        return s ? printed([&] { dump(s->data, s->size); }) : "";
    }
    static size_t count(const std::string &text, const std::string &what)
    {
        size_t n = 0;
        // Moves on by one character, so overlapping matches count too: "aa" occurs twice in "aaa".
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            n++;
        return n;
    }
    // The offset of the first entry of the tag at or after from.
    static std::string offset_of(const std::string &text, const std::string &tag, size_t from = 0)
    {
        std::smatch m;
        // Kept in a named string because the match results point into the text that was searched.
        const std::string rest = text.substr(from);
        if (std::regex_search(rest, m, std::regex("<\\d+><([0-9a-f]+)>: Abbrev Number: \\d+ \\(" + tag + "\\)")))
            return m[1];
        return "";
    }
    // The DW_AT_type of the first entry named name.
    static std::string type_of(const std::string &text, const std::string &name)
    {
        std::smatch m;
        // Between the name and the type only further attribute lines may stand. The header of the
        // next entry does not look like one, so the type of a following entry is never taken for
        // this one's.
        if (std::regex_search(text, m,
                              std::regex("DW_AT_name +:\"" + name + "\"\\n(?: +DW_AT_[a-z_]+ +:.*\\n)*? +DW_AT_type +:<([0-9a-f]+)>")))
            return m[1];
        return "";
    }

    ScratchDir dir_;
    std::vector<dwarf_out_section_t> sections_;
};

TEST_F(DwarfDie, TypesHaveOneEntryPerUnit)
{
    read("a", "[v _x x `i 1 e 2 _x ]\n[v _y y `i 1 e 2 _y ]\n");
    read("b", "[v _z z `i 1 e 2 _z ]\n");
    // One address serves for the three symbols, since the test looks at types and names, not at
    // locations.
    for (const char *s : {"_x", "_y", "_z"})
        symbol(s, 0x20);
    write();
    const std::string out = info();
    EXPECT_EQ(count(out, "(DW_TAG_compile_unit)"), 2u) << out;
    // x and y share one int entry in the first unit; the second unit needs its own, which makes
    // two.
    EXPECT_EQ(count(out, "(DW_TAG_base_type)"), 2u) << out;
    EXPECT_EQ(count(out, "DW_AT_name           :\"int\""), 2u);
    EXPECT_EQ(out.find("WARNING"), std::string::npos) << out;
    // Three public names, no location lists.
    EXPECT_EQ(count(table(".debug_pubnames", dwarf_pubnames_dump), "\""), 6u);
    EXPECT_EQ(section(".debug_loc"), nullptr);
}

TEST_F(DwarfDie, StructuresPointingToThemselvesAndNestedTypes)
{
    // S1 holds a pointer to S1, so the pointer type is needed while the structure itself is still
    // being written. S3 meets S2 and the volatile int for the first time through its members.
    read("a", "[s S1 node 4 `i val 2 0 `*S1 next 2 2 ]\n"
              "[s S2 inner 2 `ui u 2 0 ]\n"
              "[s S3 outer 4 `S2 in 2 0 `Vi v 2 2 ]\n"
              "[v _n n `S1 1 e 4 _n ]\n[v _o o `S3 1 e 4 _o ]\n");
    symbol("_n", 0x20);
    symbol("_o", 0x24);
    write();
    const std::string out = info();
    const std::string node = offset_of(out, "DW_TAG_structure_type");
    EXPECT_EQ(type_of(out, "next"), offset_of(out, "DW_TAG_pointer_type")) << out;
    const size_t ptr = out.find("(DW_TAG_pointer_type)");
    ASSERT_NE(ptr, std::string::npos);
    // Closes the circle: the member refers to the pointer type, and the pointer type refers back
    // to the structure.
    EXPECT_NE(out.find("DW_AT_type           :<" + node + ">", ptr), std::string::npos) << out;
    // inner and the volatile int are first met inside outer: they follow it at the top level.
    const size_t outer = out.find(":\"outer\"");
    const size_t inner = out.find(":\"inner\"");
    ASSERT_NE(outer, std::string::npos);
    EXPECT_GT(inner, outer);
    // Depth 1 means a child of the unit, not an entry nested inside outer.
    EXPECT_NE(out.find(" <1><" + type_of(out, "in") + ">: "), std::string::npos) << out;
    EXPECT_NE(out.find(" <1><" + type_of(out, "v") + ">: Abbrev Number: "), std::string::npos) << out;
    EXPECT_NE(out.find("(DW_TAG_volatile_type)"), std::string::npos);
    EXPECT_EQ(out.find("WARNING"), std::string::npos) << out;
}

TEST_F(DwarfDie, LocalsBitsDeclarationsAndQualifiersWithoutEntries)
{
    // ext has 0 where the other records have 1, and it is the one expected as a declaration. The
    // locals k and q bring types that nothing outside the function uses.
    read("a", "[v _flag flag `b 1 e 1 _flag ]\n"
              "[v _ext ext `i 0 e 2 _ext ]\n"
              "[v _f f `(v 1 e 0 _f ]\n{\n\"2\n[v _k k `ul 1 a 4 -4 ]\n[v _q q `Nuc 1 a 1 -5 ]\n\"3\n}\n");
    // The bit's address as the reader would find it in a map.
    sdb_t *flag = sdb_find_global("_flag");
    ASSERT_NE(flag, nullptr);
    sdb_loc_t *l = sdb_new_loc();
    l->loc_kind = LOC_ADDR;
    // For a bit variable this is a bit address, eight times the byte address.
    l->loc_value = 0x1234;
    sdb_add_location(flag, l);
    symbol("_f", 0);
    symbol("__end_of_f", 8);
    tess_sym_t *f = tess_find_symbol("_f");
    ASSERT_NE(f, nullptr);
    // The function's code as the map would give it.
    for (uint32_t i = 0; i < sdb_global->sdb_block.bl_count; i++) {
        sdb_t *m = sdb_global->sdb_block.bl_children[i];
        // The module test is part of the loop condition, so children of other classes are passed
        // over before their block is looked at.
        for (uint32_t k = 0; m->sdb_sclass == sc_module && k < m->sdb_block.bl_count; k++)
            if (m->sdb_block.bl_children[k]->sdb_sclass == sc_func)
                sdb_range_append(&m->sdb_block.bl_children[k]->sdb_block.bl_ranges, 0, 7);
    }
    write();
    const std::string out = info();
    // The bit address is divided by eight: 0x1234 is bit 4 of byte 0x246.
    EXPECT_NE(out.find("(DW_OP_addr: 0x246)"), std::string::npos) << out;
    // A bit is described as one byte of storage of which one bit is used; encoding 7 is unsigned.
    EXPECT_NE(out.find("DW_AT_name           :\"bit\"\n     DW_AT_byte_size      :0x1 (1)\n"
                       "     DW_AT_encoding       :0x7 (7)\n     DW_AT_bit_size       :0x1 (1)\n"),
              std::string::npos)
        << out;
    // The declaration: no location, still a public name.
    EXPECT_NE(out.find("DW_AT_name           :\"ext\"\n     DW_AT_decl_file      :0x1 (1)\n"
                       "     DW_AT_decl_line      :0x1 (1)\n     DW_AT_type           :<"),
              std::string::npos)
        << out;
    // This attribute tells a debugger that the object is defined elsewhere.
    EXPECT_NE(out.find("DW_AT_declaration    :true\n"), std::string::npos);
    EXPECT_NE(table(".debug_pubnames", dwarf_pubnames_dump).find("\"ext\""), std::string::npos);
    // The local's type comes after the function, at the top level.
    const size_t sub = out.find("(DW_TAG_subprogram)");
    const size_t ul = out.find(":\"long unsigned int\"");
    ASSERT_NE(sub, std::string::npos);
    EXPECT_GT(ul, sub);
    EXPECT_NE(out.find(" <1><" + type_of(out, "k") + ">: "), std::string::npos) << out;
    // near is no DWARF qualifier: q refers to unsigned char itself.
    const std::string q = type_of(out, "q");
    const size_t at = out.find(" <1><" + q + ">: Abbrev Number: ");
    ASSERT_NE(at, std::string::npos) << q << out;
    // The match has to begin within the first 40 characters of the entry, which proves that it is
    // this entry and not one after it.
    EXPECT_LT(out.substr(at, 120).find("(DW_TAG_base_type)\n     DW_AT_name           :\"unsigned char\""), 40u)
        << q << out;
    EXPECT_EQ(out.find("DW_AT_type           :<0>"), std::string::npos);
    EXPECT_EQ(out.find("unspecified"), std::string::npos);
}

TEST_F(DwarfDie, AFunctionInTwoPieces)
{
    read("a", "[v _f f `(i 1 e 0 _f ]\n{\n\"2\n\"3\n}\n");
    for (uint32_t i = 0; i < sdb_global->sdb_block.bl_count; i++) {
        sdb_t *m = sdb_global->sdb_block.bl_children[i];
        for (uint32_t k = 0; m->sdb_sclass == sc_module && k < m->sdb_block.bl_count; k++)
            if (m->sdb_block.bl_children[k]->sdb_sclass == sc_func) {
                // Ranges name their last address, while the high pc is one past it: 0x1F is
                // written as 0x20 and 0x47 as 0x48.
                sdb_range_append(&m->sdb_block.bl_children[k]->sdb_block.bl_ranges, 0x10, 0x1F);
                sdb_range_append(&m->sdb_block.bl_children[k]->sdb_block.bl_ranges, 0x40, 0x47);
            }
    }
    dwarf_settings.dwarf_use_ranges = DWARF_USE_NEVER;
    write();
    std::string out = info();
    // Without range lists one entry can hold only one pair of addresses, so the function gets an
    // entry for each piece.
    EXPECT_EQ(count(out, "(DW_TAG_subprogram)"), 2u) << out;
    EXPECT_NE(out.find("DW_AT_low_pc         :0x10\n     DW_AT_high_pc        :0x20\n"), std::string::npos) << out;
    EXPECT_NE(out.find("DW_AT_low_pc         :0x40\n     DW_AT_high_pc        :0x48\n"), std::string::npos) << out;
    std::string ar = table(".debug_aranges", dwarf_aranges_dump);
    // Drops the heading and keeps the address list, which is compared with that of the second
    // write further down.
    ar = ar.substr(ar.find(" [0]"));
    EXPECT_EQ(section(".debug_ranges"), nullptr);

    dwarf_settings.dwarf_use_ranges = DWARF_USE_AUTO;
    // The SDB tree is still loaded and its ranges are unchanged; only the setting differs from the
    // first write.
    write();
    out = info();
    EXPECT_EQ(count(out, "(DW_TAG_subprogram)"), 1u) << out;
    EXPECT_EQ(count(out, "DW_AT_ranges"), 2u) << out; // the unit and the function
    EXPECT_EQ(out.find("DW_AT_low_pc"), std::string::npos);
    ASSERT_NE(section(".debug_ranges"), nullptr);
    const std::string again = table(".debug_aranges", dwarf_aranges_dump);
    // The address table covers the same code whichever way the entries describe it.
    EXPECT_EQ(again.substr(again.find(" [0]")), ar);
}

// A block whose lines have no code keeps its entry and children without pc
// attributes; a function without code gets no entry at all.
TEST_F(DwarfDie, ScopesWithoutCode)
{
    // g contains an inner block with a variable; h is a second function. Only g gets a code range
    // below, which leaves the inner block and h without code.
    read("a", "[v _g g `(v 1 e 0 _g ]\n{\n\"2\n{\n[v _in in `i 1 a 2 -2 ]\n\"3\n}\n\"4\n}\n"
              "[v _h h `(v 1 e 0 _h ]\n{\n\"6\n\"7\n}\n");
    for (uint32_t i = 0; i < sdb_global->sdb_block.bl_count; i++) {
        sdb_t *m = sdb_global->sdb_block.bl_children[i];
        for (uint32_t k = 0; m->sdb_sclass == sc_module && k < m->sdb_block.bl_count; k++) {
            sdb_t *c = m->sdb_block.bl_children[k];
            // The name is compared only after the function record is known to exist.
            if (c->sdb_sclass == sc_func && c->sdb_block.bl_func && strcmp(c->sdb_block.bl_func->sdb_name, "_g") == 0)
                sdb_range_append(&c->sdb_block.bl_ranges, 0, 7);
        }
    }
    // Leaving out scopes without code must not depend on how ranges are written, so both modes
    // have to give the same result.
    for (int mode : {DWARF_USE_NEVER, DWARF_USE_AUTO}) {
        dwarf_settings.dwarf_use_ranges = mode;
        write();
        const std::string out = info();
        EXPECT_EQ(count(out, "(DW_TAG_subprogram)"), 1u) << out;
        EXPECT_EQ(out.find(":\"h\""), std::string::npos) << out;
        const size_t block = out.find("(DW_TAG_lexical_block)\n");
        ASSERT_NE(block, std::string::npos) << out;
        // The next entry header ends the block's own attributes, so a pc attribute of a later
        // entry can't disturb the check.
        const size_t next = out.find(" <", block);
        EXPECT_EQ(out.substr(block, next - block).find("_pc"), std::string::npos) << out;
        // The unit is at depth 0, g at 1, the block at 2 and its variable at 3.
        EXPECT_NE(out.find(" <3>", block), std::string::npos) << out; // the block's variable
        EXPECT_NE(out.find(":\"in\"", block), std::string::npos) << out;
        EXPECT_EQ(out.find("WARNING"), std::string::npos) << out;
    }
}

TEST_F(DwarfDie, AddressSizes)
{
    // Sizes are rounded up to 1, 2, 4 or 8 bytes, so 3 gives 4 and 5 gives 8.
    const struct {
        uint8_t option, size;
    } cases[] = {{1, 1}, {2, 2}, {3, 4}, {4, 4}, {5, 8}, {6, 8}, {7, 8}, {8, 8}};
    for (const auto &c : cases) {
        dwarf_settings.dwarf_addr_size = c.option;
        EXPECT_EQ(dwarf_output_address_size(), c.size) << int(c.option);
    }
    EXPECT_TRUE(captured.empty());
    // Values outside 1 to 8 end the run, and the message names the value. Each is tried in a child
    // process so the loop can go on.
    for (uint8_t bad : {0, 9, 200}) {
        dwarf_settings.dwarf_addr_size = bad;
        EXPECT_EXIT(
            {
                set_alert_output(alert_to_stderr);
                dwarf_output_address_size();
            },
            ::testing::ExitedWithCode(1), "\\(632\\) can't handle address size \\(" + std::to_string(bad) + "\\)");
    }
}

TEST_F(DwarfDie, NoSdbInputNoSections)
{
    write();
    // Without SDB input not even empty sections are produced.
    EXPECT_TRUE(sections_.empty());
}

// Section headers of 40 bytes in the run's byte order.
std::vector<uint8_t> headers(const std::vector<std::pair<uint32_t, uint32_t>> &name_and_size)
{
    // Only the name offset at byte 0 and the size at byte 20 of each header are set; the other
    // fields stay zero.
    std::vector<uint8_t> raw(40 * name_and_size.size(), 0);
    for (size_t i = 0; i < name_and_size.size(); i++) {
        encdec_put4(raw.data() + 40 * i, name_and_size[i].first);
        encdec_put4(raw.data() + 40 * i + 20, name_and_size[i].second);
    }
    return raw;
}

TEST_F(DwarfDie, DumpSearchesTheSectionsByName)
{
    // The leading zero makes offset 0 the empty name. ".debug_info" then starts at 1 and, with its
    // 11 characters and terminator, puts ".debug_abbrev" at 13. sizeof counts the embedded zeros
    // as well, 27 bytes in all.
    const char names[] = "\0.debug_info\0.debug_abbrev";
    FILE *in = tmpfile();
    ASSERT_NE(in, nullptr);
    // Ten bytes, just the size given for .debug_info in the headers below.
    fputs("0123456789", in);

    std::vector<uint8_t> raw = headers({{1, 10}});
    dwarf_dump_context_t ctx = {in, 1, raw.data(), 40, names, sizeof names};
    // The section is found, so the heading appears, but without abbreviations nothing can be
    // decoded and an alert takes the place of the entries.
    EXPECT_EQ(printed([&] { dwarf_dump(&ctx); }), "\n\nDWARF:\n");
    ASSERT_EQ(captured.size(), 1u);
    EXPECT_NE(captured[0].find("(667) missing abbreviation table"), std::string::npos) << captured[0];

    captured.clear();
    // The first header has the empty name; the second has a name offset of 200, beyond the 27
    // bytes of names. Neither can match, and the bad offset raises the alert.
    raw = headers({{0, 0}, {200, 4}});
    ctx = {in, 2, raw.data(), 40, names, sizeof names};
    EXPECT_EQ(printed([&] { dwarf_dump(&ctx); }), "\n\nNo DWARF found\n");
    ASSERT_EQ(captured.size(), 1u);
    EXPECT_NE(captured[0].find("(1301)"), std::string::npos) << captured[0];

    // Both sections, the abbreviations beyond the file's end: a short read, and the dump goes on.
    captured.clear();
    // The 10 bytes of entries can be read in full, while 400 bytes of abbreviations are more than
    // the file holds.
    raw = headers({{1, 10}, {13, 400}});
    ctx = {in, 2, raw.data(), 40, names, sizeof names};
    const std::string out = printed([&] { dwarf_dump(&ctx); });
    EXPECT_NE(out.find("The section .debug_info contains:"), std::string::npos) << out;
    ASSERT_FALSE(captured.empty());
    EXPECT_NE(captured[0].find("(666) short read on \".debug_abbrev\" (abbreviation table)"), std::string::npos)
        << captured[0];
    fclose(in);
}

} // namespace
