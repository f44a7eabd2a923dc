// The symbol file: identification, kinds, segments, psect bounds, line
// entries, the modules it names, long lines and the round trip.
#include <gtest/gtest.h>

#include <string>

#include "alert_fixture.h"
#include "fileid.h"
#include "machine.h"
#include "objcode.h"
#include "objwrite.h"
#include "scratch.h"
#include "sdb.h"
#include "tess_driver.h"
#include "tess_model.h"
#include "tess_sym.h"

namespace {

// Feeds symbol-file text to tess_sym_identify and tess_sym_read, then checks the symbols,
// segments, psects and line entries that turn up in the global model. read() goes through a real
// file in the scratch directory, because object names in the text are looked up on disk, while
// write() captures what tess_sym_write produces from the same model. The driver, machine, sdb and
// model state is global, so SetUp clears it before each test, and the round trip clears it again
// between its two reads.
class TessSym : public AlertFixture {
protected:
    void SetUp() override
    {
        AlertFixture::SetUp();
        tess_driver_reset();
        machine_reset();
        sdb_reset();
        tess_model_reset();
        tess_sym_reset();
    }
    void TearDown() override
    {
        sdb_reset();
        machine_reset();
        tess_model_reset();
        tess_driver_reset();
        AlertFixture::TearDown();
    }
    bool identify(const std::string &text)
    {
        // The stream reads straight from text's buffer, so text has to outlive it. The size leaves
        // out the terminating NUL, so a case without a newline really ends at its last character.
        FILE *f = fmemopen(const_cast<char *>(text.data()), text.size(), "r");
        bool r = tess_sym_identify(f);
        fclose(f);
        return r;
    }
    void read(const std::string &text)
    {
        path_ = dir_ / "prog.sym";
        write_file(path_, text);
        FILE *f = fopen(path_.c_str(), "r");
        // A fatal assertion only returns from this helper, which is why it must be void; the
        // calling test still runs on.
        ASSERT_NE(f, nullptr);
        EXPECT_TRUE(tess_sym_read(f, path_.c_str()));
        fclose(f);
    }
    std::string write()
    {
        char *buf = nullptr;
        size_t len = 0;
        FILE *f = open_memstream(&buf, &len);
        EXPECT_TRUE(tess_sym_write(f, "out.sym"));
        // open_memstream sets buf and len only on a flush or close, so the stream is closed before
        // the string is built. The buffer is malloc memory and belongs to the caller.
        fclose(f);
        std::string s(buf, len);
        free(buf);
        return s;
    }
    // An object file as the object library writes it.
    std::string object(const char *name)
    {
        std::string p = dir_ / name;
        objcode_t *obj = objcode_new();
        FILE *f = fopen(p.c_str(), "wb");
        objcode_write(obj, f);
        fclose(f);
        objcode_free(obj);
        return p;
    }

    ScratchDir dir_;
    std::string path_;
};

TEST_F(TessSym, Identification)
{
    // The second field must be hex, so 1F0 passes and 1G0 fails. Signs are accepted, and so is a
    // bare minus as the third field, but a missing third field or a missing newline is not.
    const std::pair<const char *, bool> cases[] = {
        {"%locals\n", true},     {"%segments\n", true}, {"main 1F0 0\n", true}, {"main 1G0 0\n", false},
        {"main 1F0 -\n", true},  {"main -1F0 +0\n", true}, {"main 1F0\n", false}, {"main 1F0 0", false},
        {"", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(identify(c.first), c.second) << c.first;
}

TEST_F(TessSym, SymbolsSegmentsBoundsAndLines)
{
    read("_main 1F0 0 CODE 1\n_x 20 0 ABS\n__Linit 100 0 ABS\n__Hinit 1FF 0 ABS\n__Hlone 10 0\n"
         "12 1F4 0 CODE\n%segments\ntext 0 3FF CODE 0 0\n%locals\n_y 30 0 ABS\n_in 150 0\n");
    tess_sym_t *m = tess_find_symbol("_main");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->kind, 0u);
    EXPECT_EQ(m->space, 1u);
    // No %segments entry starts with CODE, yet the segment exists and takes its space, 1, from the
    // _main line.
    tess_seg_t *code = tess_find_segment("CODE");
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(m->seg, code->number);
    EXPECT_EQ(code->space, 1u);
    EXPECT_EQ(tess_find_symbol("_x")->kind, TESS_SYM_ABS);
    EXPECT_EQ(tess_find_symbol("_x")->seg, 0u);
    // _y follows %locals, so it carries the local flag as well; _x came before it and is only
    // absolute.
    EXPECT_EQ(tess_find_symbol("_y")->kind, TESS_SYM_ABS | TESS_SYM_LOCAL);

    tess_psect_t *init = tess_find_psect("init");
    ASSERT_NE(init, nullptr);
    EXPECT_EQ(tess_psect_lo(init), 0x100u);
    EXPECT_EQ(tess_psect_hi(init), 0x1FFu);
    EXPECT_EQ(tess_psect_load(init), 0x100u);
    // The __L and __H pair is turned into the bounds of psect init and leaves no symbol behind,
    // whereas __Hlone, lacking a partner, stays an ordinary symbol.
    EXPECT_EQ(tess_find_symbol("__Linit"), nullptr);
    EXPECT_NE(tess_find_symbol("__Hlone"), nullptr);
    // 0x150 lies within 0x100 to 0x1FF, so the symbol is tied to init by its address alone.
    EXPECT_EQ(tess_find_symbol("_in")->psect, init);

    ASSERT_EQ(tess_model.lines.size(), 1u);
    EXPECT_EQ(tess_model.lines[0]->line, 12u);
    EXPECT_EQ(tess_model.lines[0]->addr, 0x1F4u);
    EXPECT_EQ(tess_model.lines[0]->seg, code->number);

    EXPECT_NE(tess_find_segment("text"), nullptr);
}

TEST_F(TessSym, SegmentLines)
{
    read("%segments\ntext 0 3FF CODE 0 0\nidata 200 27F DATA 800 1\n");
    tess_seg_t *text = tess_find_segment("text");
    ASSERT_NE(text, nullptr);
    // The second number is the last address, not a length: 0 to 0x3FF gives 0x3FF - 0 + 1 = 0x400.
    EXPECT_EQ(text->size, 0x400u);
    tess_seg_t *idata = tess_find_segment("idata");
    ASSERT_NE(idata, nullptr);
    EXPECT_EQ(idata->load, 0x800u);
    EXPECT_EQ(idata->space, 1u);
}

TEST_F(TessSym, LongLinesAreReadAndALastLineWithoutNewlineIsNot)
{
    std::string longname(400, 'n');
    read("_" + longname + " 10 0\n_after 20 0\n_cut 30 0");
    // The lookup uses all 401 characters, so a name cut short or split over two reads would not be
    // found.
    EXPECT_NE(tess_find_symbol(("_" + longname).c_str()), nullptr);
    EXPECT_NE(tess_find_symbol("_after"), nullptr);
    EXPECT_EQ(tess_find_symbol("_cut"), nullptr);
}

TEST_F(TessSym, ObjectLinesLoadTheirSdbFiles)
{
    std::string obj = object("a.obj");
    ASSERT_TRUE(fileid_matches_fid(fileid(obj.c_str()), FID_OBJECT | FID_VALID_OBJ));
    // Only a.obj gets an .sdb file beside it. b.obj has none, which leads to the sc_asmodule entry
    // checked below.
    write_file(dir_ / "a.sdb", "[p AVOCET LFSROK QV8 ]\n[v _g g `i 1 e 2 _g ]\n");
    std::string as = object("b.obj");
    read("%locals\n" + obj + "\n_g 10 0 CODE\n" + as + "\n" + (dir_ / "start.as") + "\n_s 40 0 CODE\n");
    sdb_t *a = sdb_read(obj.c_str());
    EXPECT_EQ(a->sdb_sclass, uint32_t(sc_module));
    sdb_t *b = sdb_read(as.c_str());
    ASSERT_EQ(b->sdb_sclass, uint32_t(sc_asmodule));
    ASSERT_EQ(b->sdb_block.bl_count, 1u);
    EXPECT_EQ(b->sdb_block.bl_children[0]->sdb_sclass, uint32_t(sc_filename));
    EXPECT_EQ(tess_find_symbol("_g")->kind, TESS_SYM_LOCAL);
}

TEST_F(TessSym, RoundTrip)
{
    std::string obj = object("a.obj");
    read("%locals\n" + obj + "\n_f 10 0 CODE\n_k 7 0 ABS\n12 10 0 CODE\n14 16 0 CODE\n");
    std::string first = write();
    // The writer puts the absolute symbol first and gives it just two fields. Reading "_k 7" back
    // must still yield an absolute symbol, as checked below.
    EXPECT_EQ(first, "%locals\n" + obj + "\n_k 7\n_f 10 1 CODE\n12 10 1 CODE\n14 16 1 CODE\n");
    sdb_reset();
    machine_reset();
    // Emptying the model ensures that the two line entries counted below come from the second read
    // alone.
    tess_model_reset();
    tess_sym_reset();
    read(first);
    EXPECT_EQ(tess_find_symbol("_f")->kind, TESS_SYM_LOCAL);
    EXPECT_EQ(tess_find_symbol("_f")->value, 0x10u);
    EXPECT_EQ(tess_find_symbol("_k")->kind, TESS_SYM_LOCAL | TESS_SYM_ABS);
    ASSERT_EQ(tess_model.lines.size(), 2u);
    EXPECT_EQ(tess_model.lines[1]->addr, 0x16u);
    tess_sym_reset();
    // After this reset the text must still come out the same, so the written symbols and lines
    // cannot depend on what tess_sym_reset clears.
    EXPECT_EQ(write(), first);
}

} // namespace
