// Regrouping by source file and the code ranges of functions, modules and
// auto locations.
#include <gtest/gtest.h>

#include <string>

#include "alert_fixture.h"
#include "dwarf_settings.h"
#include "machine.h"
#include "scratch.h"
#include "sdb.h"
#include "tess_driver.h"
#include "tess_model.h"
#include "tess_tmf.h"
#include "tmf.h"

namespace {

// Heads each .sdb text written below. The tests here never call machine_init themselves.
const std::string RANGES_PREFIX = "[p AVOCET LFSROK QV8 ]\n";

// Symbols, machine, model, settings and driver state are global and carry over between reads, so
// they are reset on both sides of each test. Within a test that persistence is used on purpose, as
// when several files are read into one database.
class SdbRanges : public AlertFixture {
protected:
    void SetUp() override
    {
        AlertFixture::SetUp();
        tess_driver_reset();
        machine_reset();
        sdb_reset();
        tess_model_reset();
        dwarf_settings_reset();
    }
    void TearDown() override
    {
        sdb_reset();
        machine_reset();
        tess_model_reset();
        dwarf_settings_reset();
        tess_driver_reset();
        AlertFixture::TearDown();
    }
    // Writes name.sdb but passes the name of an object file that is never created: sdb_read finds
    // the .sdb beside it.
    sdb_t *read(const std::string &name, const std::string &text)
    {
        write_file(dir_ / (name + ".sdb"), text);
        return sdb_read((dir_ / (name + ".obj")).c_str());
    }
    // Looks only at direct children of the global block and returns the first match, so a
    // duplicate module would go unnoticed here. Returns null if there is none.
    sdb_t *module(const std::string &path)
    {
        for (uint32_t i = 0; i < sdb_global->sdb_block.bl_count; i++) {
            sdb_t *m = sdb_global->sdb_block.bl_children[i];
            if (m->sdb_name && path == m->sdb_name)
                return m;
        }
        return nullptr;
    }
    // Does not descend into nested blocks: a variable declared in an inner block must be looked up
    // with that block as the scope. Names carry the leading underscore, as in _x.
    sdb_t *named(sdb_t *scope, const char *name)
    {
        for (uint32_t i = 0; i < scope->sdb_block.bl_count; i++) {
            sdb_t *c = scope->sdb_block.bl_children[i];
            if (c->sdb_name && std::string(c->sdb_name) == name)
                return c;
        }
        return nullptr;
    }
    // Puts a line straight into the model, without a map. The file is registered first because the
    // line refers to it by the value tess_add_file returns.
    void addLine(const std::string &file, uint32_t line, uint32_t addr)
    {
        tess_line_t l = {};
        l.file = tess_add_file(file.c_str());
        l.line = line;
        l.addr = addr;
        l.kind = TESS_LINE_SYM;
        tess_add_line(&l);
    }

    ScratchDir dir_;
};

TEST_F(SdbRanges, ModulesAreRegroupedBySourceFile)
{
    std::string c1 = dir_ / "a.c", c2 = dir_ / "b.c", h = dir_ / "a.h";
    read("a", RANGES_PREFIX + "\"1 " + c1 + "\n[v _x x `i 1 e 2 _x ]\n\"1 " + h + "\n[v _h1 h1 `i 1 e 2 _h1 ]\n");
    read("b", RANGES_PREFIX + "\"1 " + c2 + "\n[v _y y `i 1 e 2 _y ]\n\"1 " + h + "\n[v _h2 h2 `i 1 e 2 _h2 ]\n");
    // Runs once both files are in, so that the declarations from a.h, read through two objects,
    // can meet in one module.
    sdb_raise_all_files();
    ASSERT_NE(module(c1), nullptr);
    EXPECT_NE(named(module(c1), "_x"), nullptr);
    // The header's variable must have moved out of the module of a.c, not been copied.
    EXPECT_EQ(named(module(c1), "_h1"), nullptr);
    ASSERT_NE(module(h), nullptr);
    EXPECT_NE(named(module(h), "_h1"), nullptr);
    EXPECT_NE(named(module(h), "_h2"), nullptr);
    EXPECT_EQ(module(h)->sdb_sclass, uint32_t(sc_module));
    EXPECT_NE(named(module(c2), "_y"), nullptr);
    // Counting catches a second module for a.h, which a lookup by name would hide: a.c, b.c and
    // a.h make three.
    uint32_t modules = 0;
    for (uint32_t i = 0; i < sdb_global->sdb_block.bl_count; i++)
        if (sdb_global->sdb_block.bl_children[i]->sdb_sclass == sc_module)
            modules++;
    EXPECT_EQ(modules, 3u);
}

TEST_F(SdbRanges, FunctionsModulesAndAutoLocations)
{
    std::string c = dir_ / "m.c";
    read("m", RANGES_PREFIX + "\"1 " + c + "\n[v _f f `(v 1 e 0 _f ]\n{\n\"2\n[v _a a `i 1 a 2 -1 ]\n\"4\n"
                       "[v _a a `i 1 a 2 -3 ]\n\"6\n[v _a a `i 1 a 2 -5 ]\n\"9\n}\n4\n"
                       "[v _g g `(v 1 e 0 _g ]\n{\n\"10\n[v _b b `i 1 a 2 wreg ]\n\"11\n[v _b b `i 1 a 2 -2 ]\n\"12\n}\n");
    for (auto [line, addr] : {std::pair{2u, 0x100u}, {4u, 0x104u}, {6u, 0x108u}, {9u, 0x10Cu}, {10u, 0x120u}})
        addLine(c, line, addr);
    // The line table is completed before sdb_calc_ranges, which turns the line numbers of
    // locations into addresses.
    map_data_list_to_segments();
    tess_compute_line_ends();
    tess_build_file_tables();
    sdb_raise_all_files();
    sdb_t *m = module(c);
    ASSERT_NE(m, nullptr);
    sdb_t *f = nullptr, *g = nullptr;
    for (uint32_t i = 0; i < m->sdb_block.bl_count; i++) {
        sdb_t *b = m->sdb_block.bl_children[i];
        if (b->sdb_sclass == sc_func)
            (f ? g : f) = b;
    }
    ASSERT_NE(g, nullptr);
    // The map's extents: f in two pieces, g adjacent to f's second piece.
    sdb_range_append(&f->sdb_block.bl_ranges, 0x100, 0x10F);
    sdb_range_append(&f->sdb_block.bl_ranges, 0x200, 0x20F);
    sdb_range_append(&g->sdb_block.bl_ranges, 0x110, 0x12F);
    dwarf_settings.dwarf_use_location_lists = DWARF_USE_ALWAYS;
    sdb_calc_ranges();
    // Bounds are inclusive, so 0x10F and 0x110 touch: 0x100-0x10F and 0x110-0x12F merge into
    // 0x100-0x12F, and 0x200-0x20F stays apart as the second range.
    ASSERT_EQ(m->sdb_block.bl_ranges.rl_count, 2u);
    EXPECT_EQ(m->sdb_block.bl_ranges.rl_head->rg_lo, 0x100u);
    EXPECT_EQ(m->sdb_block.bl_ranges.rl_head->rg_hi, 0x12Fu);

    sdb_t *a = named(f, "_a");
    ASSERT_NE(a, nullptr);
    const std::vector<sdb_loc_t *> &locs = *a->sdb_var.va_locations;
    // Only a minimum is required, as the last location may be split over the two pieces of f.
    ASSERT_GE(locs.size(), 3u);
    EXPECT_EQ(locs[0]->loc_lo, 0x100u);
    EXPECT_EQ(locs[0]->loc_hi, 0x103u);
    EXPECT_EQ(locs[1]->loc_lo, 0x104u);
    EXPECT_EQ(locs[1]->loc_hi, 0x107u);
    EXPECT_EQ(locs[2]->loc_lo, 0x108u);

    // The model is deliberately not reset, so the lines added above still serve this second read.
    sdb_reset();
    machine_reset();
    dwarf_settings_reset();
    read("n", RANGES_PREFIX + "\"1 " + c + "\n[v _g g `(v 1 e 0 _g ]\n{\n\"10\n[v _b b `i 1 a 2 wreg ]\n"
                       "\"11\n[v _b b `i 1 a 2 -2 ]\n\"12\n}\n");
    sdb_raise_all_files();
    sdb_calc_ranges(); // no symbol for _g: no ranges, nothing dereferenced
    sdb_t *body = nullptr;
    for (uint32_t i = 0; i < module(c)->sdb_block.bl_count; i++)
        if (module(c)->sdb_block.bl_children[i]->sdb_sclass == sc_func)
            body = module(c)->sdb_block.bl_children[i];
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->sdb_block.bl_ranges.rl_head, nullptr);
    // Starts from an empty list so that the extent appended next is the only input to the second
    // calculation.
    body->sdb_block.bl_ranges = {};
    sdb_range_append(&body->sdb_block.bl_ranges, 0x120, 0x12F);
    sdb_calc_ranges();
    sdb_t *b = named(body, "_b");
    ASSERT_NE(b, nullptr);
    // With the default settings, not DWARF_USE_ALWAYS, a single location is left for b: the offset
    // one, not wreg.
    ASSERT_EQ(b->sdb_var.va_locations->size(), 1u);
    EXPECT_EQ((*b->sdb_var.va_locations)[0]->loc_kind, uint32_t(LOC_OFFSET));
}

// From a TMF map written by the TMF library: a function in two split pieces,
// a block crossing them, a param and an auto with two locations each.
TEST_F(SdbRanges, RangesFromAMapEndToEnd)
{
    tess_model.code_spaces = {0};
    tess_model.data_spaces = {1};
    tmf_init();
    const std::string obj = dir_ / "a.obj", src = dir_ / "a.c";
    // Two separate pieces of code, 0x100-0x13F and 0x300-0x31F, which tmf_add_split then ties
    // together as one split section.
    for (auto [name, link, length] : {std::tuple{"text", 0x100u, 0x40u}, {"text2", 0x300u, 0x20u}}) {
        tmf_psect_t p = {};
        p.obj = obj.c_str();
        p.name = name;
        p.cls = "CODE";
        p.link = p.load = link;
        p.length = length;
        p.delta = 1;
        p.reloc = 1;
        tmf_add_psect(&p);
    }
    tmf_add_split("text", "text2");
    // The end symbol is exclusive and lies in the other section from the start symbol: f stops at
    // 0x30F, short of the end of text2.
    for (auto [label, value, ps] : {std::tuple{"_f", 0x100u, "text"}, {"__end_of_f", 0x310u, "text2"}}) {
        tmf_symbol_t t = {};
        t.label = label;
        t.value = value;
        t.cls = "CODE";
        t.psect = ps;
        t.file = obj.c_str();
        tmf_add_symbol(&t);
    }
    const struct {
        uint32_t line, addr;
        const char *ps;
    } lines[] = {{2, 0x102, "text"}, {3, 0x104, "text"}, {5, 0x108, "text"},
                 {6, 0x300, "text2"}, {7, 0x308, "text2"}, {9, 0x30C, "text2"}};
    for (const auto &l : lines) {
        tmf_line_t t = {};
        t.tmfln_obj = obj.c_str();
        t.tmfln_file = src.c_str();
        t.tmfln_line = l.line;
        t.tmfln_addr = l.addr;
        t.tmfln_psect = l.ps;
        t.tmfln_class = "CODE";
        tmf_add_line(&t);
    }
    write_file(dir_ / "a.sdb", RANGES_PREFIX + "\"1 " + src + "\n[v _f f `(v 1 e 0 _f ]\n{\n"
                                             "\"2\n[v _p p `i 1 p 2 -1 ]\n\"3\n[v _p p `i 1 p 2 -3 ]\n"
                                             "\"5\n{\n[v _a a `i 1 a 2 -4 ]\n\"6\n\"7\n[v _a a `i 1 a 2 -6 ]\n}\n"
                                             "\"9\n}\n4\n");
    const std::string map = dir_ / "prog.tmf";
    tmf_write(map.c_str());
    // The library is closed before the map is opened, so what follows has to come from the written
    // file.
    tmf_term();
    FILE *in = fopen(map.c_str(), "r");
    ASSERT_NE(in, nullptr);
    ASSERT_TRUE(process_tmf_segments(in, map.c_str()));
    fclose(in);
    tess_compute_line_ends();
    tess_build_file_tables();
    dwarf_settings.dwarf_use_location_lists = DWARF_USE_ALWAYS;
    sdb_raise_all_files();
    sdb_calc_ranges();

    using pieces_t = std::vector<std::pair<uint32_t, uint32_t>>;
    // Flattens the linked list into pairs, so that one comparison covers order, bounds and number
    // of pieces.
    auto ranges = [](const sdb_rangelist_t &l) {
        pieces_t out;
        for (const sdb_range_t *r = l.rl_head; r; r = r->rg_next)
            out.push_back({r->rg_lo, r->rg_hi});
        return out;
    };
    // Does the same for a variable's locations. It dereferences va_locations, so v must have some.
    auto locs = [](const sdb_t *v) {
        pieces_t out;
        for (const sdb_loc_t *l : *v->sdb_var.va_locations)
            out.push_back({l->loc_lo, l->loc_hi});
        return out;
    };
    sdb_t *m = module(src);
    ASSERT_NE(m, nullptr);
    sdb_t *body = nullptr;
    for (uint32_t i = 0; i < m->sdb_block.bl_count; i++)
        if (m->sdb_block.bl_children[i]->sdb_sclass == sc_func)
            body = m->sdb_block.bl_children[i];
    ASSERT_NE(body, nullptr);
    // The first piece runs to the end of text, 0x100 + 0x40 - 1 = 0x13F. The second runs from
    // 0x300 to just before __end_of_f at 0x310.
    const pieces_t extent = {{0x100, 0x13F}, {0x300, 0x30F}};
    EXPECT_EQ(ranges(body->sdb_block.bl_ranges), extent);
    EXPECT_EQ(ranges(m->sdb_block.bl_ranges), extent);
    // The count is stored apart from the chain, so walking the list does not prove it.
    EXPECT_EQ(m->sdb_block.bl_ranges.rl_count, 2u);
    sdb_t *block = nullptr;
    for (uint32_t i = 0; i < body->sdb_block.bl_count; i++)
        if (body->sdb_block.bl_children[i]->sdb_sclass == sc_block)
            block = body->sdb_block.bl_children[i];
    ASSERT_NE(block, nullptr);
    // Lines 5 to 7 cross from the first piece into the second.
    EXPECT_EQ(ranges(block->sdb_block.bl_ranges), (pieces_t{{0x108, 0x13F}, {0x300, 0x308}}));
    // The param's first location starts at the function, not at line 2's 0x102.
    sdb_t *p = named(body, "_p");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(locs(p), (pieces_t{{0x100, 0x103}, {0x104, 0x13F}, {0x300, 0x30F}}));
    // The auto's last location ends at its block's last line.
    sdb_t *a = named(block, "_a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(locs(a), (pieces_t{{0x108, 0x13F}, {0x300, 0x307}, {0x308, 0x308}}));
    tmf_term();
}

} // namespace
