// The debug model: segments from psects, the finishing step, line ends and
// the lookups.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "alert_fixture.h"
#include "lists.h"
#include "tess_driver.h"
#include "tess_model.h"

namespace {

// Gives each test an empty model in which space 1 holds code and space 2 holds data.
class Model : public AlertFixture {
protected:
    void SetUp() override
    {
        AlertFixture::SetUp();
        tess_model_reset();
        tess_driver_reset();
        // Set after the resets. A test that resets the model again has to set the spaces again if
        // it depends on them.
        tess_model.code_spaces = {1};
        tess_model.data_spaces = {2};
    }
    void TearDown() override
    {
        tess_model_reset();
        tess_driver_reset();
        AlertFixture::TearDown();
    }
};

// Serves both as input and as the expected result after finishing.
struct SegSpec {
    const char *name;
    uint32_t load, size;
};

struct PsectSpec {
    const char *name;
    uint32_t lo, end; // end exclusive, in address units
    const char *flags; // --psect-flags= letters, null for the default
};

struct BlockSpec {
    uint32_t addr, len;
    const char *seg; // expected segment name after finishing
};

// One row for the finishing step: the psects, segments and data blocks put in, and the segments
// and blocks expected afterwards. The order of both expected lists is checked too.
struct ModelCase {
    const char *title;
    std::vector<PsectSpec> psects;
    std::vector<SegSpec> segs;      // given before the data
    std::vector<BlockSpec> blocks;  // added; seg unused
    std::vector<SegSpec> wantSegs;  // every segment after finishing, in list order
    std::vector<BlockSpec> wantBlocks;
};

// Adds a writable segment in code space with equal address and load address, numbered by its
// coming place in the list, counted from 1.
tess_seg_t *make_seg(const SegSpec &s)
{
    tess_seg_t d = {};
    d.name = s.name;
    d.addr = d.load = s.load;
    d.size = s.size;
    d.flags = PDB_WRITE;
    d.space = 1;
    d.number = uint32_t(tess_model.segs.size() + 1);
    return tess_add_segment(&d);
}

// In the first row the block covers 0x100 to 0x2FF: A takes 0x100 bytes, B takes 0x80, and the
// last 0x80 become stray. A segment that its data does not fill is cut to the data and gets a $
// suffix, even if only one part remains, as with OTHER$0. In the psect rows CODE ends at 0x1FF but
// "fast" at 0x17F, so the new part has 0x80 bytes and the rest of CODE belongs to no segment.
const ModelCase modelCases[] = {
    {"a block over two segments leaves its tail as stray data",
     {},
     {{"A", 0x100, 0x100}, {"B", 0x200, 0x80}},
     {{0x100, 0x200, nullptr}},
     {{"A", 0x100, 0x100}, {"B", 0x200, 0x80}, {"_stray_data_0_", 0x280, 0x80}},
     {{0x100, 0x100, "A"}, {0x200, 0x80, "B"}, {0x280, 0x80, "_stray_data_0_"}}},
    {"touching stray blocks share a segment; a distant one makes the next",
     {},
     {},
     {{0x400, 0x10, nullptr}, {0x410, 0x10, nullptr}, {0x500, 0x10, nullptr}},
     {{"_stray_data_0_", 0x400, 0x20}, {"_stray_data_1_", 0x500, 0x10}},
     {{0x400, 0x20, "_stray_data_0_"}, {0x500, 0x10, "_stray_data_1_"}}},
    {"a segment with a gap in its data is split",
     {{"text", 0, 0x300, nullptr}},
     {{"CODE", 0, 0x300}},
     {{0x0, 0x100, nullptr}, {0x200, 0x100, nullptr}},
     {{"CODE$0", 0, 0x100}, {"CODE$1", 0x200, 0x100}},
     {{0x0, 0x100, "CODE$0"}, {0x200, 0x100, "CODE$1"}}},
    {"a segment covered exactly by its data keeps its name",
     {},
     {{"CODE", 0x1000, 0x10}, {"OTHER", 0x2000, 0x10}},
     {{0x1000, 0x10, nullptr}, {0x2000, 0x8, nullptr}},
     {{"CODE", 0x1000, 0x10}, {"OTHER$0", 0x2000, 0x8}},
     {{0x1000, 0x10, "CODE"}, {0x2000, 0x8, "OTHER$0"}}},
    {"an executable psect cuts its segment and names the new part",
     {{"text", 0, 0x100, nullptr}, {"fast", 0x100, 0x180, "wx"}},
     {{"CODE", 0, 0x200}},
     {},
     {{"CODE", 0, 0x100}, {"fast", 0x100, 0x80}},
     {}},
    {"the new part's name is made unique",
     {{"text", 0, 0x100, nullptr}, {"fast", 0x100, 0x180, "wx"}},
     {{"fast", 0x8000, 0x10}, {"CODE", 0, 0x200}},
     {},
     {{"fast", 0x8000, 0x10}, {"CODE", 0, 0x100}, {"fast_1", 0x100, 0x80}},
     {}},
    {"a psect flagged f is never attached",
     {{"text", 0, 0x100, nullptr}, {"ghost", 0x100, 0x180, "wxf"}},
     {{"CODE", 0, 0x200}},
     {},
     {{"CODE", 0, 0x100}},
     {}},
};

TEST_F(Model, FinishingTable)
{
    for (const ModelCase &c : modelCases) {
        SCOPED_TRACE(c.title);
        // The reset also makes finishing possible again, since it runs only once per model.
        tess_model_reset();
        tess_model.code_spaces = {1};
        tess_model.data_spaces = {2};
        for (const PsectSpec &p : c.psects)
            if (p.flags) {
                // The flags enter the model before the psects are added, because a psect already
                // carries its flags when tess_add_psect returns.
                tess_model.psect_flags_given = true;
                tess_model.psect_flags[p.name] = lists_psectFlagsFromString(p.flags);
            }
        for (const PsectSpec &p : c.psects) {
            tess_psect_t *ps = tess_add_psect(p.name, 1, 1);
            tess_range_t r = {};
            r.lo = r.load = p.lo;
            // The end is passed in exclusive, while the stored range has an inclusive end.
            r.hi = p.end;
            tess_add_psect_range(ps, &r);
        }
        for (const SegSpec &s : c.segs)
            make_seg(s);
        std::vector<uint8_t> bytes(0x1000);
        // The pattern repeats every 256 bytes and, 7 being odd, has no equal values within that
        // span. A byte's value therefore tells the low byte of its address.
        for (size_t i = 0; i < bytes.size(); i++)
            bytes[i] = uint8_t(i * 7);
        // Takes the source bytes at the low byte of the address, so the byte for address a has the
        // value bytes[a & 0xFF] also after blocks are cut or joined.
        for (const BlockSpec &b : c.blocks)
            tess_add_data(b.addr, b.len, bytes.data() + (b.addr & 0xFF), 0);
        map_data_list_to_segments();

        // An assertion, not an expectation, because the loop below indexes both lists.
        ASSERT_EQ(tess_model.segs.size(), c.wantSegs.size());
        for (size_t i = 0; i < c.wantSegs.size(); i++) {
            const tess_seg_t *s = tess_model.segs[i];
            EXPECT_STREQ(s->name, c.wantSegs[i].name);
            EXPECT_EQ(s->load, c.wantSegs[i].load) << s->name;
            EXPECT_EQ(s->size, c.wantSegs[i].size) << s->name;
            // Numbers follow the list positions from 1, also where segments were split or added.
            EXPECT_EQ(s->number, i + 1) << s->name;
        }
        ASSERT_EQ(tess_model.data.size(), c.wantBlocks.size());
        for (size_t i = 0; i < c.wantBlocks.size(); i++) {
            const tess_data_t *d = tess_model.data[i];
            EXPECT_EQ(d->address, c.wantBlocks[i].addr);
            EXPECT_EQ(d->da_len, c.wantBlocks[i].len);
            ASSERT_NE(tess_get_segment(d->da_seg), nullptr);
            EXPECT_STREQ(tess_get_segment(d->da_seg)->name, c.wantBlocks[i].seg);
            // The bytes moved with their addresses.
            EXPECT_EQ(d->bytes[0], bytes[d->address & 0xFF]);
            // The index may pass 0xFF; the array is long enough, and the repeating pattern keeps
            // the value right.
            EXPECT_EQ(d->bytes[d->da_len - 1], bytes[(d->address & 0xFF) + d->da_len - 1]);
        }
    }
}

TEST_F(Model, SplitPartsShareTheRangesOfTheSegment)
{
    tess_psect_t *ps = tess_add_psect("text", 1, 1);
    tess_range_t r = {0, 0x300, 0, nullptr, nullptr};
    tess_add_psect_range(ps, &r);
    make_seg({"CODE", 0, 0x300});
    // Taken before finishing, because the name CODE is gone afterwards while its number lives on
    // in the first part.
    const uint32_t number = tess_find_segment("CODE")->number;
    uint8_t bytes[0x100] = {};
    tess_add_data(0x0, 0x100, bytes, 0);
    // Leaves 0x100 to 0x1FF without data, which is what splits the segment in two.
    tess_add_data(0x200, 0x100, bytes, 0);
    map_data_list_to_segments();
    tess_seg_t *p0 = tess_find_segment("CODE$0"), *p1 = tess_find_segment("CODE$1");
    ASSERT_TRUE(p0 && p1);
    EXPECT_EQ(p0->number, number);
    EXPECT_EQ(tess_find_segment("CODE"), nullptr);
    // Both parts point to one list of ranges, so a change made through one part shows in the
    // other.
    EXPECT_EQ(p0->ranges, p1->ranges);
    ASSERT_EQ(p0->ranges->size(), 1u);
    EXPECT_EQ((*p0->ranges)[0].sr_psect, ps);
    // Finishing runs once.
    tess_add_data(0x900, 4, bytes, 0);
    map_data_list_to_segments();
    EXPECT_EQ(tess_model.data.back()->da_seg, 0u);
}

TEST_F(Model, LongContiguousRunMergesIntoOneBlock)
{
    // A 1 MiB image in 16-byte records: one block, one stray segment.
    std::vector<uint8_t> rec(16);
    for (uint32_t a = 0; a < 0x100000; a += 16) {
        // Marks each record with the low byte of its index. The byte at 0x12340 starts record
        // 0x1234 and so must read 0x34 after 65536 records are merged.
        rec[0] = uint8_t(a >> 4);
        tess_add_data(a, 16, rec.data(), 0);
    }
    map_data_list_to_segments();
    ASSERT_EQ(tess_model.data.size(), 1u);
    EXPECT_EQ(tess_model.data[0]->da_len, 0x100000u);
    EXPECT_EQ(tess_model.data[0]->bytes[0x12340], uint8_t(0x1234));
    ASSERT_EQ(tess_model.segs.size(), 1u);
    EXPECT_EQ(tess_model.segs[0]->size, 0x100000u);
}

TEST_F(Model, ScatteredBlocksEachGetAStraySegment)
{
    uint8_t rec[16] = {};
    // Blocks of 16 bytes at steps of 0x100 never touch, so none can share a segment. The names
    // count from 0 to 4095.
    for (uint32_t i = 0; i < 4096; i++)
        tess_add_data(i * 0x100, 16, rec, 0);
    map_data_list_to_segments();
    ASSERT_EQ(tess_model.segs.size(), 4096u);
    EXPECT_STREQ(tess_model.segs[4095]->name, "_stray_data_4095_");
    // da_seg counts from 1, hence the step back to index the list.
    for (const tess_data_t *d : tess_model.data)
        ASSERT_EQ(tess_model.segs[d->da_seg - 1]->load, d->address);
}

TEST_F(Model, OverlappingStrayDataMapsOntoTheFirstStray)
{
    uint8_t rec[16] = {};
    // The first block ends at 0x10F and the second begins at 0x108. No second stray segment may
    // appear, and no block may be left without a segment.
    tess_add_data(0x100, 16, rec, 0);
    tess_add_data(0x108, 16, rec, 0); // half over the first, half beyond
    map_data_list_to_segments();
    EXPECT_EQ(tess_find_segment("_stray_data_1_"), nullptr);
    for (const tess_data_t *d : tess_model.data)
        EXPECT_NE(d->da_seg, 0u);
}

TEST_F(Model, ZeroDeltaIsStoredAsOne)
{
    // A delta multiplies addresses, so a stored 0 would turn each of them into 0. With 1 in its
    // place, 0x10 to 0x20 becomes 0x10 to 0x1F, the end being stored inclusive.
    tess_psect_t *ps = tess_add_psect("p", 1, 0);
    EXPECT_EQ(ps->ps_delta, 1u);
    tess_range_t r = {0x10, 0x20, 0x10, nullptr, nullptr};
    tess_range_t *got = tess_add_psect_range(ps, &r);
    EXPECT_EQ(got->lo, 0x10u);
    EXPECT_EQ(got->hi, 0x1Fu);
    tess_seg_t d = {};
    d.name = "S";
    d.size = 4;
    EXPECT_EQ(tess_add_segment(&d)->delta, 1u);
}

TEST_F(Model, RangesScaleByDelta)
{
    // With two bytes per address unit, the start 0x10 becomes 0x20, and the exclusive end 0x20
    // becomes 0x40 - 1 = 0x3F.
    tess_psect_t *ps = tess_add_psect("words", 1, 2);
    tess_range_t r = {0x10, 0x20, 0x10, nullptr, nullptr};
    tess_range_t *got = tess_add_psect_range(ps, &r);
    EXPECT_EQ(got->lo, 0x20u);
    EXPECT_EQ(got->hi, 0x3Fu);
    EXPECT_EQ(got->load, 0x20u);
    // The flag tells whether the address is already scaled. Unscaled, 0x10 means 0x20 and lies
    // inside, while 0x20 means 0x40 and lies beyond the end; passed as scaled, 0x20 is the first
    // address of the range.
    EXPECT_EQ(tess_psect_range_at(ps, 0x10, false), got);
    EXPECT_EQ(tess_psect_range_at(ps, 0x20, false), nullptr);
    EXPECT_EQ(tess_psect_range_at(ps, 0x20, true), got);
    // Default flags by space.
    EXPECT_EQ(ps->ps_flags, PDB_WRITE);
    // A psect in a data space gets PDB_NOSPACE as well by default.
    EXPECT_EQ(tess_add_psect("bss", 2, 1)->ps_flags, PDB_WRITE | PDB_NOSPACE);
    // Adding a known name returns the existing psect.
    EXPECT_EQ(tess_add_psect("words", 1, 2), ps);
}

TEST_F(Model, FilesSymbolsAndUniqueNames)
{
    // With extensions stripped and case ignored, the three names are one file, stored under the
    // first spelling without its extension.
    tess_model.strip_ext = true;
    uint32_t c = tess_add_file("main.c");
    EXPECT_EQ(tess_add_file("main.obj"), c);
    EXPECT_EQ(tess_add_file("MAIN.C"), c);
    EXPECT_STREQ(tess_get_file(c)->name, "main");
    EXPECT_EQ(tess_find_file("main.obj"), tess_get_file(c));

    tess_sym_t s = {};
    s.file = c;
    s.value = 0x123;
    s.seg = 4;
    // This name is found by a lookup by name but not by a lookup by address; _main at the same
    // address is what the address lookup returns.
    s.name = "F123";
    tess_add_symbol(&s);
    EXPECT_NE(tess_find_symbol("F123"), nullptr);
    EXPECT_EQ(tess_find_symbol_at(0x123), nullptr);
    s.name = "_main";
    tess_sym_t *m = tess_add_symbol(&s);
    EXPECT_EQ(tess_find_symbol_at(0x123), m);
    uint64_t v = 0;
    ASSERT_TRUE(tess_symbol_value("_main", &v));
    // The segment number fills the upper 32 bits and the address the lower ones: 4 and 0x123 give
    // 0x400000123.
    EXPECT_EQ(v, 0x400000123ull);
    EXPECT_EQ(tess_get_file(c)->nsyms, 2u);

    // The first use of a name keeps it; repeats get a counter that starts at 1.
    tess_name_table_t t;
    EXPECT_STREQ(tess_unique_name(&t, "x"), "x");
    EXPECT_STREQ(tess_unique_name(&t, "x"), "x1");
    EXPECT_STREQ(tess_unique_name(&t, "x"), "x2");
}

tess_line_t line_rec(uint32_t file, uint32_t line, uint32_t addr)
{
    tess_line_t l = {};
    l.file = file;
    l.line = line;
    l.addr = addr;
    l.kind = TESS_LINE_SYM;
    return l;
}

TEST_F(Model, LineEndsAtTheRangeLimit)
{
    struct {
        uint32_t gap;
        uint32_t wantEnd;
        bool warned;
    } cases[] = {{255, 0x1000 + 254, false}, {256, 0x1000, true}};
    for (auto &c : cases) {
        SCOPED_TRACE(c.gap);
        tess_model_reset();
        // Warnings of the previous row must not count for this one.
        captured.clear();
        uint32_t f = tess_add_file("a.c");
        tess_line_t a = line_rec(f, 1, 0x1000), b = line_rec(f, 2, 0x1000 + c.gap);
        tess_line_t *la = tess_add_line(&a);
        tess_line_t *lb = tess_add_line(&b);
        tess_compute_line_ends();
        EXPECT_EQ(la->end, c.wantEnd);
        // No line follows the last one, so it ends at its own address.
        EXPECT_EQ(lb->end, lb->addr);
        bool warned = false;
        for (const std::string &l : captured)
            warned |= l.find("(1289) line range limit exceeded, possibly affecting ability to debug code") !=
                      std::string::npos;
        EXPECT_EQ(warned, c.warned);
    }
}

TEST_F(Model, LineLookupByBaseName)
{
    // The path has another directory than the one asked for below, so only the lookup by base name
    // can match.
    uint32_t f = tess_add_file("C:\\proj\\main.c");
    uint32_t g = tess_add_file("other.c");
    for (auto [line, addr] : std::vector<std::pair<uint32_t, uint32_t>>{{10, 0x100}, {12, 0x110}, {20, 0x140}}) {
        tess_line_t l = line_rec(f, line, addr);
        tess_add_line(&l);
    }
    tess_line_t o = line_rec(g, 5, 0x900);
    tess_add_line(&o);
    // The tests compute the line ends and then build the per-file tables before they look up lines
    // or read those tables.
    tess_compute_line_ends();
    tess_build_file_tables();

    uint32_t addr = 0;
    EXPECT_EQ(tess_line_at("src/main.c", 12, &addr, nullptr), 0);
    EXPECT_EQ(tess_line_at_basename("src/main.c", 12, &addr, nullptr), 1);
    EXPECT_EQ(addr, 0x110u);
    // A line without code gives the next line's address.
    EXPECT_EQ(tess_line_at_basename("src/main.c", 11, &addr, nullptr), -1);
    EXPECT_EQ(addr, 0x110u);
    EXPECT_EQ(tess_line_at_basename("src/main.c", 21, &addr, nullptr), 0);
    // Restricted to ranges: line 12 lies outside, 20 is the next inside.
    tess_addr_range_t r = {0x140, 0x14F, nullptr};
    EXPECT_EQ(tess_line_at_basename("main.c", 12, &addr, &r), -1);
    EXPECT_EQ(addr, 0x140u);
    // A file of a single line record.
    EXPECT_EQ(tess_line_at("other.c", 5, &addr, nullptr), 1);
    EXPECT_EQ(addr, 0x900u);
}

TEST_F(Model, FileTablesCollectInListOrder)
{
    uint32_t f = tess_add_file("a.c");
    tess_sym_t s = {};
    s.file = f;
    // Names in no alphabetical order, to show that the symbols of a file keep the order in which
    // they were added.
    for (const char *n : {"z", "a", "m"}) {
        s.name = n;
        tess_add_symbol(&s);
    }
    tess_line_t l2 = line_rec(f, 2, 0x10), l1 = line_rec(f, 1, 0x20);
    tess_add_line(&l2);
    tess_add_line(&l1);
    tess_compute_line_ends();
    tess_build_file_tables();
    const tess_file_t *file = tess_get_file(f);
    ASSERT_EQ(file->nsyms, 3u);
    EXPECT_STREQ(file->syms[0]->name, "z");
    EXPECT_STREQ(file->syms[2]->name, "m");
    ASSERT_EQ(file->nlines, 2u);
    EXPECT_EQ(file->lines[0]->line, 1u);
    EXPECT_NE(tess_find_file_symbol("a.c", "a"), nullptr);
}

TEST_F(Model, SpaceTests)
{
    tess_model.eeprom_spaces = {3};
    tess_seg_t d = {};
    d.name = "E";
    d.space = 3;
    d.size = 1;
    tess_add_segment(&d);
    // These tests take a segment number, not a space. Number 0 stands for no segment and so
    // belongs to no space, while tess_is_code_space below takes the space itself.
    EXPECT_TRUE(tess_segnum_is_eeprom(1));
    EXPECT_FALSE(tess_segnum_is_code(1));
    EXPECT_FALSE(tess_segnum_is_eeprom(0));
    EXPECT_TRUE(tess_is_code_space(1));
    EXPECT_TRUE(tess_is_data_space(2));
}

TEST_F(Model, Hexdump)
{
    char *buf = nullptr;
    size_t len = 0;
    FILE *f = open_memstream(&buf, &len);
    const uint8_t bytes[] = {'A', 'B', 0x01, 'C', 'D'};
    // Five bytes in rows of four, starting at 0x10: the second row begins at 0x14, and its single
    // byte is padded so that the text column stays aligned. The unprintable 0x01 appears as a dot.
    tess_hexdump(f, 0x10, 4, bytes, 5, "%04lX:", true);
    // Closing the stream makes buf and len final; the buffer is then freed by hand.
    fclose(f);
    EXPECT_EQ(std::string(buf, len), "0010: 41 42 01 43 AB.C\n0014: 44          D\n");
    free(buf);
}

} // namespace
