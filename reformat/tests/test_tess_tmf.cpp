// TMF map input: maps written by the TMF library and read into the model.
#include <gtest/gtest.h>

#include <string>

#include "alert_fixture.h"
#include "machine.h"
#include "scratch.h"
#include "sdb.h"
#include "tess_driver.h"
#include "tess_model.h"
#include "tess_tmf.h"
#include "tmf.h"

namespace {

// Builds a map through the TMF library, writes it to disk and reads it back with
// process_tmf_segments, then checks the psects, symbols, segments and lines in the global model.
// The helpers psect(), symbol(), dabs() and line() add records to the library's own state, so they
// must run after tmf_init and before process(), which writes that state out and ends it. The
// records for psects, symbols and lines name the same object, obj_, whose .sdb file, if present,
// decides the machine.
class TessTmf : public AlertFixture {
protected:
    void SetUp() override
    {
        AlertFixture::SetUp();
        tess_driver_reset();
        machine_reset();
        sdb_reset();
        tess_model_reset();
        // Space 0 counts as code and space 1 as data; the psect flags and the line filter checked
        // below depend on this split.
        tess_model.code_spaces = {0};
        tess_model.data_spaces = {1};
        tmf_init();
        obj_ = dir_ / "a.obj";
    }
    void TearDown() override
    {
        // process() has already called tmf_term by the time a test gets here, so the call has to
        // tolerate being repeated.
        tmf_term();
        sdb_reset();
        machine_reset();
        tess_model_reset();
        tess_driver_reset();
        AlertFixture::TearDown();
    }
    void psect(const char *name, const char *cls, uint32_t space, uint32_t link, uint32_t length, uint32_t delta)
    {
        tmf_psect_t p = {};
        p.obj = obj_.c_str();
        p.name = name;
        p.cls = cls;
        p.space = space;
        p.link = p.load = link;
        p.length = length;
        p.delta = delta;
        p.reloc = 1;
        tmf_add_psect(&p);
    }
    void symbol(const char *label, uint32_t value, const char *cls, const char *ps, uint32_t space = 0)
    {
        tmf_symbol_t s = {};
        s.label = label;
        s.value = value;
        s.cls = cls;
        s.space = space;
        s.psect = ps;
        s.file = obj_.c_str();
        tmf_add_symbol(&s);
    }
    void dabs(const char *name, uint32_t space, uint32_t addr, uint32_t size)
    {
        tmf_dabs_t d = {name, space, addr, size};
        tmf_add_dabs(&d);
    }
    void line(uint32_t n, uint32_t addr, const char *ps)
    {
        tmf_line_t l = {};
        l.tmfln_obj = obj_.c_str();
        // tmfln_file points into this string, so it must stay alive until tmf_add_line returns.
        std::string src = dir_ / "a.c";
        l.tmfln_file = src.c_str();
        l.tmfln_line = n;
        l.tmfln_addr = addr;
        l.tmfln_psect = ps;
        l.tmfln_class = "CODE";
        tmf_add_line(&l);
    }
    bool process()
    {
        std::string path = dir_ / "prog.tmf";
        tmf_write(path.c_str());
        // The library is ended before reading, so the model is filled from the file and not from
        // records still held in memory.
        tmf_term();
        FILE *f = fopen(path.c_str(), "r");
        EXPECT_NE(f, nullptr);
        bool ok = process_tmf_segments(f, path.c_str());
        fclose(f);
        return ok;
    }
    tess_seg_t *seg(const char *name) { return tess_find_segment(name); }

    ScratchDir dir_;
    std::string obj_;
};

TEST_F(TessTmf, PsectsSymbolsAndAbsoluteObjects)
{
    psect("text", "CODE", 0, 0x80, 0x100, 2);
    psect("vars", "-", 1, 0x20, 0x10, 1);
    psect("cfg", "-", 0, 0x300, 0x10, 1);
    symbol("_f", 0x200, "CODE", "text");
    symbol("_k", 0x55, "ABS", "-");
    symbol("_port", 0x60, "ABS", "-", 1);
    dabs("-", 1, 0x70, 4);
    dabs("-", 1, 0x74, 4);
    dabs("_port", 1, 0x60, 2);
    // An object of size 0 gets no segment and uses up no number, which is why dabs$2 must not
    // exist. The nameless ones at 0x70 and 0x74 become dabs$0 and dabs$1, while _port lends its
    // name to dabs$_port.
    dabs("-", 1, 0x78, 0);
    ASSERT_TRUE(process());

    // Both psects have "-" as class, so the difference comes from the space: vars in data space 1
    // gets PDB_NOSPACE, cfg in code space 0 does not.
    EXPECT_EQ(tess_find_psect("vars")->ps_flags, PDB_WRITE | PDB_NOSPACE);
    EXPECT_EQ(tess_find_psect("cfg")->ps_flags & (PDB_WRITE | PDB_NOSPACE), PDB_WRITE);
    tess_sym_t *f = tess_find_symbol("_f");
    ASSERT_NE(f, nullptr);
    // With delta 2 the map's 0x200 is halved to an address of 0x100, while load keeps the
    // undivided 0x200.
    EXPECT_EQ(f->value, 0x100u);
    EXPECT_EQ(f->load, 0x200u);
    EXPECT_EQ(f->psect, tess_find_psect("text"));
    EXPECT_EQ(tess_find_symbol("_k")->kind, TESS_SYM_ABS);
    EXPECT_EQ(tess_find_symbol("_k")->seg, 0u);
    // The dabs record with the same name adds TESS_SYM_DABS; _k has no such record and stays
    // purely absolute.
    EXPECT_EQ(tess_find_symbol("_port")->kind, TESS_SYM_ABS | TESS_SYM_DABS);
    ASSERT_NE(seg("dabs$0"), nullptr);
    EXPECT_EQ(seg("dabs$0")->addr, 0x70u);
    ASSERT_NE(seg("dabs$1"), nullptr);
    EXPECT_NE(seg("dabs$_port"), nullptr);
    EXPECT_EQ(seg("dabs$2"), nullptr);
}

TEST_F(TessTmf, LinesFilteredByWidthAndSpace)
{
    // This file has to sit beside a.obj's path before process() runs, since it is what selects a
    // machine with an instruction width of 2.
    write_file(dir_ / "a.sdb", "[p AVOCET LFSROK QV8 ]\n");
    psect("text", "CODE", 0, 0x80, 0x100, 1);
    psect("vars", "-", 1, 0x20, 0x10, 1);
    line(3, 0x80, "text");
    line(4, 0x81, "text");
    line(5, 0x20, "vars");
    ASSERT_TRUE(process());
    ASSERT_NE(machine_current, nullptr);
    ASSERT_EQ(machine_current->min_insn_width, 2u);
    ASSERT_EQ(tess_model.lines.size(), 1u);
    EXPECT_EQ(tess_model.lines[0]->line, 3u);
    EXPECT_EQ(tess_model.lines[0]->addr, 0x80u);
}

TEST_F(TessTmf, ObjectsWithoutSdbFilesKeepEveryCodeLine)
{
    psect("text", "CODE", 0, 0x80, 0x100, 1);
    line(3, 0x80, "text");
    line(4, 0x81, "text");
    ASSERT_TRUE(process());
    // Without an .sdb file no machine is chosen, so there is no width to filter by and the odd
    // address 0x81 is kept.
    EXPECT_EQ(machine_current, nullptr);
    EXPECT_EQ(tess_model.lines.size(), 2u);
    sdb_t *m = sdb_read(obj_.c_str());
    ASSERT_EQ(m->sdb_sclass, uint32_t(sc_asmodule));
    ASSERT_EQ(m->sdb_block.bl_count, 1u);
    // Both lines name a.c, yet the module holds a single sc_filename child.
    EXPECT_EQ(m->sdb_block.bl_children[0]->sdb_sclass, uint32_t(sc_filename));
}

} // namespace
