// vcoff files written from small models and SDB trees, taken apart by the
// test's own parser: sections, bit groups, file entries, labels, processor
// settings, line entries and their 16-bit count.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "alert_fixture.h"
#include "encdec.h"
#include "machine.h"
#include "scratch.h"
#include "sdb.h"
#include "tess_driver.h"
#include "tess_model.h"
#include "vcoff.h"

namespace {

struct entry_t {
    std::string name;
    uint32_t value;
    uint16_t scnum;
    uint32_t type;
    uint8_t sclass, numaux;
    // Points into file_t::bytes of the same parse, so it is valid only while that buffer lives.
    // Moving a file_t keeps the buffer; an entry from a copy would still refer to the original's
    // bytes.
    const uint8_t *aux; // into the file's bytes, or null
};

struct section_t {
    std::string name;
    uint32_t paddr, size, scnptr, lnnoptr, nlnno, flags;
};

struct file_t {
    std::vector<uint8_t> bytes;
    uint32_t symptr = 0, nsyms = 0, proc = 0, rom = 0, ram = 0, timdat = 0;
    std::vector<section_t> sections;
    std::vector<entry_t> syms; // symbols only; aux entries hang on them
    // Runs parallel to syms. The two numberings drift apart because auxiliary entries use up
    // indexes, so tag and end indexes stored in the file must be compared with this value, not
    // with the position in syms.
    std::vector<uint32_t> index; // symbol index of each entry
    // Returns the first entry of that name, or null when there is none.
    const entry_t *find(const std::string &name) const
    {
        for (const entry_t &e : syms)
            if (e.name == name)
                return &e;
        return nullptr;
    }
    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (const entry_t &e : syms)
            out.push_back(e.name);
        return out;
    }
};

// Four zero bytes at the start mean that the next four are a string table offset, counted from the
// table's length word. Otherwise the name is stored inline, and strnlen is needed because a name
// of exactly 8 characters has no terminator. symptr and nsyms must already be filled in.
std::string name_at(const file_t &f, const uint8_t *p)
{
    if (vcoff_get4(p) == 0) {
        const uint32_t off = vcoff_get4(p + 4);
        return reinterpret_cast<const char *>(f.bytes.data() + f.symptr + 20 * f.nsyms + off);
    }
    return std::string(reinterpret_cast<const char *>(p), strnlen(reinterpret_cast<const char *>(p), 8));
}

// Checks use EXPECT rather than ASSERT because gtest's fatal assertions need a function returning
// void. The header fields are read before the sections and symbols, as name_at() relies on them.
file_t parse(std::vector<uint8_t> bytes)
{
    file_t f;
    f.bytes = std::move(bytes);
    const uint8_t *b = f.bytes.data();
    EXPECT_GE(f.bytes.size(), 38u);
    EXPECT_EQ(vcoff_get2(b), VCOFF_MAGIC);
    f.timdat = vcoff_get4(b + 4);
    f.symptr = vcoff_get4(b + 8);
    f.nsyms = vcoff_get4(b + 12);
    EXPECT_EQ(vcoff_get2(b + 16), 18u);
    EXPECT_EQ(vcoff_get2(b + 18), 2u);
    EXPECT_EQ(vcoff_get2(b + 20), 5000u);
    EXPECT_EQ(vcoff_get4(b + 22), 25000u);
    f.proc = vcoff_get4(b + 26);
    f.rom = vcoff_get4(b + 30);
    f.ram = vcoff_get4(b + 34);
    for (uint32_t i = 0; i < vcoff_get2(b + 2); i++) {
        const uint8_t *p = b + 38 + 40 * i;
        f.sections.push_back({name_at(f, p), vcoff_get4(p + 8), vcoff_get4(p + 16), vcoff_get4(p + 20),
                              vcoff_get4(p + 28), vcoff_get2(p + 34), vcoff_get4(p + 36)});
    }
    // Leaves room for the string table's length word. The 64-bit arithmetic keeps large header
    // values from wrapping round and passing the check.
    EXPECT_LE(uint64_t(f.symptr) + 20ull * f.nsyms + 4, f.bytes.size());
    for (uint32_t i = 0; i < f.nsyms; i++) {
        const uint8_t *p = b + f.symptr + 20 * i;
        entry_t e{name_at(f, p), vcoff_get4(p + 8), vcoff_get2(p + 12), vcoff_get4(p + 14), p[18], p[19],
                  p[19] ? p + 20 : nullptr};
        f.syms.push_back(e);
        f.index.push_back(i);
        // Skips the auxiliary entries on top of the loop's own step: a symbol at index 4 with one
        // auxiliary entry is followed by the symbol at 6.
        i += p[19];
    }
    return f;
}

// A symbol without an auxiliary entry yields a marker value, so a missing entry shows as a failed
// comparison instead of a null dereference.
uint16_t aux2(const entry_t &e, int at)
{
    return e.aux ? vcoff_get2(e.aux + at) : 0xDEAD;
}

uint32_t aux4(const entry_t &e, int at)
{
    return e.aux ? vcoff_get4(e.aux + at) : 0xDEADBEEF;
}

class VcoffWrite : public AlertFixture {
protected:
    void SetUp() override
    {
        AlertFixture::SetUp();
        reset();
        tess_model.code_spaces = {1};
        tess_model.data_spaces = {2};
        tess_opts.processor = "18F452";
        // Fixes the time stamp that goes into the header, which the section test reads back as
        // timdat. The variable belongs to the whole process, so TearDown removes it again.
        setenv("SOURCE_DATE_EPOCH", "1700000000", 1);
    }
    void TearDown() override
    {
        reset();
        unsetenv("SOURCE_DATE_EPOCH");
        AlertFixture::TearDown();
    }
    void reset()
    {
        encdec_reset();
        machine_reset();
        sdb_reset();
        tess_model_reset();
        tess_driver_reset();
        vcoff_reset();
    }
    // Adds a fixed segment that loads where it runs, with one byte per address. Tests use the
    // number of the returned segment to attach data and lines to it.
    tess_seg_t *segment(const char *name, uint32_t addr, uint32_t size, uint32_t space)
    {
        tess_seg_t d = {};
        d.addr = d.load = addr;
        d.size = size;
        d.name = name;
        d.space = space;
        d.delta = 1;
        d.fixed = true;
        return tess_add_segment(&d);
    }
    void symbol(const char *name, uint32_t value, uint32_t file = 0, uint32_t kind = 0)
    {
        tess_sym_t s = {};
        s.name = name;
        s.value = value;
        s.file = file;
        s.kind = kind;
        tess_add_symbol(&s);
    }
    // The module every entry goes into.
    sdb_t *module()
    {
        if (!sdb_global) {
            sdb_init_global(nullptr);
        }
        // The module has to be added while sdb_current is the global entry, and must itself be
        // current afterwards so that later entries become its children.
        if (!module_) {
            module_ = sdb_new_entry(sc_module, "m.c");
            sdb_current = sdb_global;
            sdb_add_child(module_);
        }
        sdb_current = module_;
        return module_;
    }
    // Builds a variable with one basic type level and an absolute address. Levels added later wrap
    // around this one, so a test turns it into an array or function by adding to va_type. With
    // child false the entry stays out of the tree, for use as a function's declaration.
    sdb_t *variable(uint32_t sclass, const char *name, uint32_t encoding, uint8_t size, uint32_t address,
                    bool child = true)
    {
        module();
        sdb_t *v = sdb_new_entry(sclass, name);
        v->sdb_var.va_type = type_new();
        type_level_t *l = type_add_level(v->sdb_var.va_type, TY_BASIC, "t");
        l->tl_encoding = encoding;
        l->tl_size = size;
        v->sdb_var.va_size = size;
        sdb_loc_t *loc = sdb_new_loc();
        loc->loc_kind = LOC_ADDR;
        loc->loc_value = address;
        sdb_add_location(v, loc);
        if (child)
            sdb_add_child(v);
        return v;
    }
    // The address counts bits: 0x100 is bit 0 of byte 0x20, since 0x100 / 8 = 0x20.
    sdb_t *bit(const char *name, uint32_t bitaddr) { return variable(sc_extern, name, TY_BIT, 0, bitaddr); }
    // Entries added after a marker belong to the file it names, up to the next marker.
    void marker(const char *name)
    {
        module();
        sdb_add_child(sdb_new_entry(sc_filename, name));
    }
    file_t write()
    {
        FILE *f = tmpfile();
        EXPECT_NE(f, nullptr);
        EXPECT_TRUE(vcoff_write(f, "t.cof"));
        fflush(f);
        // The size is taken from the stream position, so the writer has to finish at the end of
        // the file, not at a header field it went back to patch.
        std::vector<uint8_t> bytes(size_t(ftell(f)));
        rewind(f);
        EXPECT_EQ(fread(bytes.data(), 1, bytes.size(), f), bytes.size());
        fclose(f);
        return parse(std::move(bytes));
    }

    // reset() does not clear this pointer. The test that calls reset() in a loop creates no tree
    // entries, and each test gets a fixture of its own.
    sdb_t *module_ = nullptr;
};

TEST_F(VcoffWrite, SectionsFromSegmentsAndDataBlocks)
{
    // RAM has no data and becomes a bss section. The two blocks in CODE become separate sections,
    // "CODE" and "CODE1", and the block with segment number 0 becomes "text".
    tess_seg_t *code = segment("CODE", 0, 0x100, 1);
    tess_seg_t *ram = segment("RAM", 0x60, 0x20, 2);
    const uint8_t a[] = {1, 2, 3, 4}, b[] = {5, 6};
    tess_add_data(0x10, 4, a, code->number);
    tess_add_data(0x40, 2, b, code->number);
    tess_add_data(0x200, 2, b, 0);
    (void)ram;
    file_t f = write();
    ASSERT_EQ(f.sections.size(), 5u);
    std::vector<std::string> names;
    for (const section_t &s : f.sections)
        names.push_back(s.name);
    EXPECT_EQ(names, (std::vector<std::string>{"ABS", "RAM", "CODE", "CODE1", "text"}));
    EXPECT_EQ(f.sections[0].flags, VCOFF_STYP_ABS);
    EXPECT_EQ(f.sections[1].flags, VCOFF_STYP_BSS);
    EXPECT_EQ(f.sections[1].paddr, 0x60u);
    EXPECT_EQ(f.sections[1].scnptr, 0u);
    EXPECT_EQ(f.sections[2].flags, VCOFF_STYP_TEXT);
    // The address is that of the data block, 0x10, not the segment's start at 0.
    EXPECT_EQ(f.sections[2].paddr, 0x10u);
    // Contents begin right after five 40-byte section headers, at 238; the first block holds 4
    // bytes, so the second starts at 242.
    EXPECT_EQ(f.sections[2].scnptr, 38u + 5 * 40);
    EXPECT_EQ(f.sections[3].scnptr, 38u + 5 * 40 + 4);
    EXPECT_EQ(f.bytes[f.sections[3].scnptr + 1], 6);
    EXPECT_EQ(f.timdat, 1700000000u);
    EXPECT_EQ(f.rom, 8u);
    EXPECT_EQ(f.ram, 8u);
}

TEST_F(VcoffWrite, EightBitsMakeOneGroup)
{
    for (int i = 0; i < 8; i++)
        bit(("_b" + std::to_string(i)).c_str(), 0x100 + i);
    // Bit addresses 0x100 to 0x107 all lie in byte 0x20, the address of this symbol, and so the
    // group's variable takes its name from "_flags".
    symbol("_flags", 0x20);
    file_t f = write();
    std::vector<std::string> want = {".u0"};
    for (int i = 0; i < 8; i++)
        want.push_back("_b" + std::to_string(i));
    want.insert(want.end(), {".eos", "__flagsbits"});
    // _flags itself follows as a label; the bits are no labels.
    want.push_back("_flags");
    EXPECT_EQ(f.names(), want);
    const entry_t &tag = f.syms[0];
    EXPECT_EQ(tag.sclass, VCOFF_C_STRTAG);
    EXPECT_EQ(tag.scnum, VCOFF_N_DEBUG);
    EXPECT_EQ(aux2(tag, 6), 1u);
    for (int i = 0; i < 8; i++) {
        const entry_t &m = f.syms[1 + i];
        EXPECT_EQ(m.value, uint32_t(i));
        EXPECT_EQ(m.sclass, VCOFF_C_FIELD);
        EXPECT_EQ(m.type, VCOFF_T_UCHAR);
        EXPECT_EQ(aux2(m, 6), 1u);
    }
    const entry_t &eos = f.syms[9];
    EXPECT_EQ(eos.scnum, VCOFF_N_BITEND);
    EXPECT_EQ(aux4(eos, 0), 0u); // the tag's index
    // The tag and the eight members take two table slots each, which puts ".eos" at index 18 and
    // its auxiliary entry at 19.
    EXPECT_EQ(aux4(tag, 12), f.index[9] + 1); // the tag's end index: the ".eos" aux entry
    const entry_t &s = f.syms[10];
    EXPECT_EQ(s.value, 0x20u);
    EXPECT_EQ(s.type, VCOFF_T_STRUCT);
    EXPECT_EQ(s.sclass, VCOFF_C_EXT);
    EXPECT_EQ(s.scnum, 1u);
}

TEST_F(VcoffWrite, BitGapsGetPadding)
{
    tess_opts.strip_underscore = true;
    bit("_lo", 0x101);
    bit("_hi", 0x104);
    bit("_other", 0x104); // shares the bit: one member named for both
    file_t f = write();
    // Bit 0x101 is bit 1 and 0x104 is bit 4 of byte 0x20. Unnamed "-" members fill bit 0 and bits
    // 2 to 3, and nothing is added after bit 4. No symbol lies at 0x20, so the variable gets the
    // numbered name "bitvars0".
    EXPECT_EQ(f.names(), (std::vector<std::string>{".u0", "-", "lo", "-", "other/hi", ".eos", "bitvars0"}));
    struct {
        size_t i;
        uint32_t value, width;
    } members[] = {{1, 0, 1}, {2, 1, 1}, {3, 2, 2}, {4, 4, 1}};
    for (const auto &m : members) {
        EXPECT_EQ(f.syms[m.i].value, m.value) << m.i;
        EXPECT_EQ(aux2(f.syms[m.i], 6), m.width) << m.i;
    }
}

TEST_F(VcoffWrite, FileMarkersLabelsAndStrippedNames)
{
    tess_opts.strip_underscore = true;
    marker("empty.c");
    marker("m.c");
    variable(sc_extern, "_main", TY_SIGNED, 2, 0x30);
    variable(sc_static, "_count", TY_UNSIGNED, 1, 0x31);
    symbol("_main", 0x30);
    symbol("_count", 0x31);
    symbol("_label", 0x40);
    symbol("_local", 0x41, 0, TESS_SYM_LOCAL);
    file_t f = write();
    // "empty.c" has no entries before the next marker and leaves no ".file". "_main" and "_count"
    // are written with their types and are not repeated as labels, the local symbol is left out,
    // and "_label" follows behind ".eof".
    EXPECT_EQ(f.names(), (std::vector<std::string>{".file", "main", "count", ".eof", "label"}));
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(f.bytes.data() + f.symptr + 20 * f.nsyms +
                                                         aux4(f.syms[0], 0))),
              "m.c");
    EXPECT_EQ(f.find("main")->sclass, VCOFF_C_EXT);
    EXPECT_EQ(f.find("main")->type, VCOFF_T_INT);
    EXPECT_EQ(f.find("count")->sclass, VCOFF_C_STAT);
    EXPECT_EQ(f.find("count")->type, VCOFF_T_UCHAR);
    EXPECT_EQ(f.find("label")->sclass, VCOFF_C_LABEL);
    EXPECT_EQ(f.find("label")->value, 0x40u);
}

TEST_F(VcoffWrite, ProcessorSettings)
{
    // The first item is read as a hexadecimal processor number, and the second names a family that
    // overrides the one derived from the processor name. Byte address 0x40 stays 0x40 with a ROM
    // width of 8 but is halved to 0x20 in the rows with width 14 or 0.
    struct {
        const char *name;
        std::vector<const char *> items;
        uint32_t proc, rom, paddr;
    } cases[] = {
        {"18F452", {}, 0, 8, 0x40},
        {"ZEP18F452", {}, 0, 8, 0x40},
        {"zep18f452", {"452"}, 0x452, 8, 0x40},
        {"16F84", {}, 0, 0, 0x20},
        {"18F452", {"", "ZEP14"}, 0, 14, 0x20},
        {"16F84", {"1", "ZEP18"}, 1, 8, 0x40},
        {"16F84", {"", "ZEP1"}, 0, 0, 0x20}, // too short for a family item
    };
    const uint8_t b[] = {1, 2};
    for (const auto &c : cases) {
        // Without a fresh model, the data block of the previous row would still be there and the
        // section count would no longer be 2.
        reset();
        tess_model.code_spaces = {1};
        tess_model.data_spaces = {2};
        tess_opts.processor = c.name;
        tess_opts.pitems = c.items;
        tess_add_data(0x40, 2, b, 0);
        file_t f = write();
        EXPECT_EQ(f.proc, c.proc) << c.name;
        EXPECT_EQ(f.rom, c.rom) << c.name;
        EXPECT_EQ(f.ram, 8u) << c.name;
        ASSERT_EQ(f.sections.size(), 2u);
        EXPECT_EQ(f.sections[1].paddr, c.paddr) << c.name;
    }
}

TEST_F(VcoffWrite, LineEntriesPerAddressAndTheirCount)
{
    machine_current = &machine_zep18;
    const uint32_t step = machine_zep18.min_insn_width;
    tess_seg_t *code = segment("CODE", 0, 0x30000, 1);
    // If the instruction step is 2, these 0x30000 bytes hold 98304 instruction addresses, well
    // above the 65535 that the 16-bit count can express.
    std::vector<uint8_t> image(0x30000, 0xFF);
    tess_add_data(0, uint32_t(image.size()), image.data(), code->number);
    const uint32_t file = tess_add_file("m.c");
    // A function whose one line covers more addresses than 65535 entries.
    sdb_t *decl = variable(sc_extern, "_main", TY_SIGNED, 2, 0, false);
    type_add_level(decl->sdb_var.va_type, TY_FUNC, "(");
    sdb_t *body = sdb_new_entry(sc_func, "_main");
    body->sdb_block.bl_func = decl;
    body->sdb_block.bl_start = 3;
    body->sdb_block.bl_end = 9;
    body->sdb_block.bl_file = "m.c";
    sdb_add_child(body);
    marker("m.c");
    tess_line_t l = {};
    l.file = file;
    l.seg = code->number;
    l.line = 4;
    tess_line_t *first = tess_add_line(&l);
    // The end address is inclusive: the line covers the whole image from 0 to 0x2FFFF.
    first->end = 0x2FFFF;
    l.line = 5;
    l.addr = 0x8;
    tess_add_line(&l)->end = 0x9;
    file_t f = write();
    const section_t &text = f.sections[1];
    EXPECT_EQ(text.nlnno, 65535u);
    // The symbol table starts directly behind 65535 entries of 16 bytes, so the surplus entries
    // are absent from the file, not merely uncounted.
    EXPECT_EQ(f.symptr, text.lnnoptr + 65535u * 16);
    const uint8_t *e = f.bytes.data() + text.lnnoptr;
    EXPECT_EQ(vcoff_get2(e + 4), 4u);
    // The second entry repeats the line for the next instruction address, one step further on.
    EXPECT_EQ(vcoff_get4(e + 16 + 6), step);
    EXPECT_EQ(vcoff_get4(e + 12), 0u); // the function's entry is index 0
    const entry_t *bf = f.find(".bf");
    ASSERT_NE(bf, nullptr);
    EXPECT_EQ(aux2(*bf, 4), 3u);
    EXPECT_EQ(f.find(".ef")->value, 0u); // no __end_of_main: the .bf value
    EXPECT_EQ(f.names(), (std::vector<std::string>{"_main", ".bf", ".bb", ".eb", ".ef", ".file", ".eof"}));
}

TEST_F(VcoffWrite, StructTagsArraysAndPatchedTagIndexes)
{
    ScratchDir dir;
    // These supply the addresses; each sdb variable below names its symbol in the last field, so
    // none of the three appears a second time as a plain label.
    symbol("_p", 0x50);
    symbol("_h", 0x52);
    symbol("_arr", 0x60);
    // head holds a struct list declared after it: its tag index is patched in.
    write_file(dir / "m.sdb", "[p AVOCET LFSROK QV8 ]\n"
                              "[v _p p `*S1 1 e 2 _p ]\n"
                              "[s S1 node 4 `*S1 next 2 0 `ui v 2 2 :3:1 `S2 head 4 4 ]\n"
                              "[s S2 list 4 `*S1 first 2 0 `i n 2 2 ]\n"
                              "[v _h h `S2 1 e 4 _h ]\n"
                              "[v _arr arr `i 10a e 20 _arr ]\n");
    ASSERT_NE(sdb_read((dir / "m.c").c_str()), nullptr);
    file_t f = write();
    EXPECT_EQ(f.names(), (std::vector<std::string>{"node", "next", "v", "head", ".eos", "list", "first", "n", ".eos",
                                                   "_p", "_h", "_arr"}));
    // Taken from index and not from the positions 0 and 5, since the auxiliary entries in between
    // shift the table indexes.
    const uint32_t node = f.index[0], list = f.index[5];
    EXPECT_EQ(f.syms[0].sclass, VCOFF_C_STRTAG);
    EXPECT_EQ(aux2(f.syms[0], 6), 4u);
    EXPECT_EQ(aux4(f.syms[0], 12), f.index[4] + 1);
    EXPECT_EQ(f.syms[1].type, 0x28u); // pointer to struct
    EXPECT_EQ(aux4(f.syms[1], 0), node);
    EXPECT_EQ(f.syms[2].sclass, VCOFF_C_FIELD);
    // A bit field's value is its position in bits from the start of the struct: byte offset 2 and
    // start bit 1 give 1 + 8 * 2 = 17. The ":3:1" in the input is the width followed by the start
    // bit.
    EXPECT_EQ(f.syms[2].value, 1u + 8 * 2);
    EXPECT_EQ(aux2(f.syms[2], 6), 3u);
    EXPECT_EQ(aux4(f.syms[3], 0), list); // patched once list was written
    EXPECT_EQ(aux4(f.syms[4], 0), node);
    EXPECT_EQ(f.find("_p")->type, 0x28u);
    EXPECT_EQ(aux4(*f.find("_p"), 0), node);
    EXPECT_EQ(aux4(*f.find("_h"), 0), list);
    const entry_t &arr = *f.find("_arr");
    // Base 4 (int) plus array derivation 3 shifted by 5 bits gives 0x64. The auxiliary entry holds
    // the dimension, 10, and the total size, 10 * 2 = 20 bytes.
    EXPECT_EQ(arr.type, 0x64u);
    EXPECT_EQ(aux2(arr, 8), 10u);
    EXPECT_EQ(aux2(arr, 6), 20u);
}

TEST_F(VcoffWrite, ArrayDimensionsOutermostFirst)
{
    // int m[3][4]: the outer level has 3 rows of the inner 4.
    sdb_t *v = variable(sc_extern, "_m", TY_SIGNED, 2, 0x70);
    // Levels go from the inside out, so the 4 is added before the 3, while the file stores the
    // outermost dimension first.
    type_add_level(v->sdb_var.va_type, TY_ARRAY, "a")->tl_value = 4;
    type_add_level(v->sdb_var.va_type, TY_ARRAY, "a")->tl_value = 3;
    // variable() recorded the size of a single element, so the total of 3 * 4 * 2 bytes has to be
    // set by hand.
    v->sdb_var.va_size = 24;
    file_t f = write();
    const entry_t &m = *f.find("_m");
    // Base 4 with array derivations in both 3-bit fields: 4 + (3 << 5) + (3 << 8) = 0x364.
    EXPECT_EQ(m.type, 0x364u);
    EXPECT_EQ(aux2(m, 8), 3u);
    EXPECT_EQ(aux2(m, 10), 4u);
    EXPECT_EQ(aux2(m, 6), 24u);
    EXPECT_STREQ(vcoff_type_text(m.type, m.aux), "array [3] of array [4] of int");
}

TEST(VcoffWriteDeath, UnusableProcessorLeavesNoFile)
{
    ScratchDir dir;
    const std::string target = dir / "out.cof";
    for (const char *family : std::vector<const char *>{"ZEP20", "ZEP10", nullptr}) {
        // Runs in the death test's child process, so the settings made here do not reach the
        // parent or the next round. Alerts go to standard error because that is the stream
        // EXPECT_EXIT matches against.
        auto run = [&] {
            set_alert_output(alert_to_stderr);
            tess_model.code_spaces = {1};
            tess_model.data_spaces = {2};
            tess_opts.processor = family ? "18F452" : "";
            if (family)
                tess_opts.pitems = {"", family};
            tess_write_output(TESS_FMT_VCOFF, target.c_str());
            // Reached only if the writer returns; exit code 0 then fails the expectation of code
            // 1.
            exit(0);
        };
        EXPECT_EXIT(run(), testing::ExitedWithCode(1), "\\(600\\) no chip arch given for COFF write");
        struct stat st;
        // The file system is shared with the child process, so a target file left behind would be
        // visible here.
        EXPECT_NE(stat(target.c_str(), &st), 0);
    }
}

} // namespace
