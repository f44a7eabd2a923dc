// The vcoff row: identification, the reader, the dump at its verbosity
// levels, the type text, and files written from small models read back
// by a parser of the test's own.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "alert_fixture.h"
#include "encdec.h"
#include "machine.h"
#include "sdb.h"
#include "tess_driver.h"
#include "tess_model.h"
#include "vcoff.h"

namespace {

using bytes_t = std::vector<uint8_t>;

// Stores the low 16 bits of v at offset at, first growing the buffer with zero bytes when the
// field would run past its end. Called with at equal to b.size() it appends; called on an earlier
// offset it patches in place.
void put2(bytes_t &b, size_t at, uint32_t v)
{
    if (b.size() < at + 2)
        b.resize(at + 2);
    vcoff_put2(b.data() + at, uint16_t(v));
}

void put4(bytes_t &b, size_t at, uint32_t v)
{
    if (b.size() < at + 4)
        b.resize(at + 4);
    vcoff_put4(b.data() + at, v);
}

// Input of build() for one section. With VCOFF_STYP_BSS set, only the length of data matters: it
// goes into the size field while the bytes themselves are left out of the file.
struct sec_t {
    std::string name;
    uint32_t paddr, flags;
    bytes_t data;
    // A pair whose line number is 0 carries a symbol table index in place of the address.
    std::vector<std::pair<uint16_t, uint32_t>> lines; // l_lnno, l_paddr
};

struct sym_t {
    std::string name;
    uint32_t value;
    int16_t scnum;
    uint32_t type;
    // build() writes a single auxiliary entry for any nonzero numaux, so a value above 1 would
    // make the symbol claim more entries than follow it.
    uint8_t sclass, numaux;
    bytes_t aux; // 20 bytes when numaux is 1
};

// A small vcoff file; names are 8 characters at most, file names in the string table.
bytes_t build(const std::vector<sec_t> &secs, const std::vector<sym_t> &syms, uint32_t rom = 8, uint32_t ram = 8,
              const std::vector<std::string> &strings = {})
{
    // A 20-byte file header, an 18-byte optional header and 40 bytes per section come first, so
    // contents start at 38 + 40 * sections. Section data, line entries, symbols and strings follow
    // in that order. Header fields that are not set here stay zero.
    bytes_t b;
    put2(b, 0, VCOFF_MAGIC);
    put2(b, 2, uint32_t(secs.size()));
    put2(b, 16, 18);
    put2(b, 20, VCOFF_OPT_MAGIC);
    put4(b, 22, VCOFF_VSTAMP);
    put4(b, 30, rom);
    put4(b, 34, ram);
    size_t at = 38 + 40 * secs.size();
    b.resize(at);
    for (size_t i = 0; i < secs.size(); i++) {
        size_t h = 38 + 40 * i;
        memcpy(b.data() + h, secs[i].name.data(), std::min<size_t>(8, secs[i].name.size()));
        put4(b, h + 8, secs[i].paddr);
        put4(b, h + 16, uint32_t(secs[i].data.size()));
        put4(b, h + 36, secs[i].flags);
        if (!secs[i].data.empty() && !(secs[i].flags & VCOFF_STYP_BSS)) {
            // The data pointer has to be taken before the insert, while b.size() is still the
            // offset at which the bytes will land.
            put4(b, h + 20, uint32_t(b.size()));
            b.insert(b.end(), secs[i].data.begin(), secs[i].data.end());
        }
    }
    for (size_t i = 0; i < secs.size(); i++) {
        size_t h = 38 + 40 * i;
        put4(b, h + 28, secs[i].lines.empty() ? 0 : uint32_t(b.size()));
        put2(b, h + 34, uint32_t(secs[i].lines.size()));
        for (auto [lnno, paddr] : secs[i].lines) {
            // Entries are 16 bytes with the line number at 4 and the address at 6. The closing
            // resize zero-fills the tail, so the next entry starts on its proper offset.
            size_t e = b.size();
            put2(b, e + 4, lnno);
            put4(b, e + 6, paddr);
            b.resize(e + 16);
        }
    }
    put4(b, 8, uint32_t(b.size()));
    uint32_t n = 0;
    for (const sym_t &s : syms) {
        size_t e = b.size();
        b.resize(e + 20);
        memcpy(b.data() + e, s.name.data(), std::min<size_t>(8, s.name.size()));
        put4(b, e + 8, s.value);
        put2(b, e + 12, uint16_t(s.scnum));
        put4(b, e + 14, s.type);
        b[e + 18] = s.sclass;
        b[e + 19] = s.numaux;
        // Auxiliary entries occupy table slots of their own, so both the header's count and the
        // symbol indexes include them: after a ".file" symbol at index 0 with one auxiliary entry,
        // the next symbol has index 2.
        n++;
        if (s.numaux) {
            bytes_t aux = s.aux;
            aux.resize(20);
            b.insert(b.end(), aux.begin(), aux.end());
            n++;
        }
    }
    put4(b, 12, n);
    size_t st = b.size();
    // Reserves the length word, which is patched once the strings are in. The length counts these
    // four bytes too, so the first string has offset 4 and a table holding just "main.c" is 4 + 7
    // = 11 bytes long.
    put4(b, st, 0);
    for (const std::string &s : strings) {
        b.insert(b.end(), s.begin(), s.end());
        b.push_back(0);
    }
    put4(b, st, uint32_t(b.size() - st));
    return b;
}

// A storage-class text as the dump right-aligns it.
std::string pad(const std::string &text)
{
    // The text must not be longer than the 24 columns, because the subtraction is unsigned and
    // would wrap to a huge count.
    return std::string(24 - text.size(), ' ') + text;
}

// An auxiliary entry with v in its first four bytes and zeros after it. For a ".file" symbol v is
// the string table offset of the file's name, so 4 means the first string.
bytes_t aux_u32(uint32_t v)
{
    bytes_t a(20);
    vcoff_put4(a.data(), v);
    return a;
}

class Vcoff : public AlertFixture {
protected:
    void SetUp() override
    {
        AlertFixture::SetUp();
        reset();
        // The spaces are set after reset(), so that they go into the cleared model and the tests
        // start from the same state.
        tess_model.code_spaces = {1};
        tess_model.data_spaces = {2};
    }
    void TearDown() override
    {
        reset();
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
    // The stream reads directly from data_, so the bytes have to outlive it. Close one stream
    // before calling this again, since the assignment replaces the buffer underneath.
    FILE *open(const bytes_t &b)
    {
        data_ = b;
        return fmemopen(data_.data(), data_.size(), "rb");
    }
    bool read(const bytes_t &b)
    {
        FILE *f = open(b);
        bool ok = vcoff_read(f, "t.cof");
        fclose(f);
        return ok;
    }
    // The outcome comes back through ok so that the text is available for a failed dump as well.
    // Only the vcoff_dump call runs with standard output captured.
    std::string dump(const bytes_t &b, int verbose, bool *ok)
    {
        tess_opts.verbose = verbose;
        FILE *f = open(b);
        ::testing::internal::CaptureStdout();
        *ok = vcoff_dump(f);
        std::string out = ::testing::internal::GetCapturedStdout();
        fclose(f);
        return out;
    }
    // Matches a substring of any captured alert, so a test may look for just a number such as
    // "(639)".
    bool saw(const char *text)
    {
        for (const std::string &l : captured)
            if (l.find(text) != std::string::npos)
                return true;
        return false;
    }
    bytes_t data_;
};

TEST_F(Vcoff, Identification)
{
    const bytes_t good = build({}, {});
    // A width of 0 leaves the file as built, while 2 and 4 select the size of the overwritten
    // field. The limits are tried from both sides, and accepted values need not fit the file: 1000
    // sections pass although none is present.
    struct {
        const char *what;
        size_t at;
        int width;
        uint32_t value;
        bool vcoff;
    } cases[] = {
        {"as built", 0, 0, 0, true},
        {"1000 sections", 2, 2, 1000, true},
        {"1001 sections", 2, 2, 1001, false},
        {"symptr 0x7FFFFFFF", 8, 4, 0x7FFFFFFF, true},
        {"symptr 0x80000000", 8, 4, 0x80000000, false},
        {"nsyms negative", 12, 4, 0xFFFFFFFF, false},
        {"other magic", 0, 2, 0x1241, false},
    };
    for (const auto &c : cases) {
        bytes_t b = good;
        if (c.width == 2)
            put2(b, c.at, c.value);
        else if (c.width == 4)
            put4(b, c.at, c.value);
        // Starting from big-endian makes a change visible, as the order is expected to be
        // little-endian after an identified file.
        encdec_set_order(ENCDEC_BIG);
        FILE *f = open(b);
        EXPECT_EQ(vcoff_identify(f), c.vcoff) << c.what;
        fclose(f);
        // Only an identified file changes a -b byte order.
        EXPECT_EQ(encdec_get_order(), c.vcoff ? ENCDEC_LITTLE : ENCDEC_BIG) << c.what;
    }
    // 19 bytes are one short of the 20-byte file header.
    FILE *f = open(bytes_t(good.begin(), good.begin() + 19));
    EXPECT_FALSE(vcoff_identify(f));
    fclose(f);
}

TEST_F(Vcoff, ReadsSectionsSymbolsAndLines)
{
    // With auxiliary entries counted, the ".file" symbols have indexes 0 and 3 and "_main" has 2.
    // The line pair {0, 2} therefore names "_main", which is no file entry, and {0, 3} names
    // "b.as". The strings "a.c" and "b.as" sit at offsets 4 and 8.
    const bytes_t file =
        build({{"code", 0x10, VCOFF_STYP_TEXT, {1, 2, 3, 4}, {{0, 2}, {7, 0x10}, {0, 3}, {9, 0x12}}},
               {"ram", 0x60, VCOFF_STYP_BSS, bytes_t(8), {}}},
              {{".file", 0, -2, 0, VCOFF_C_FILE, 1, aux_u32(4)},
               {"_main", 0x10, 1, 0x22, VCOFF_C_EXT, 0, {}},
               {".file", 0, -2, 0, VCOFF_C_FILE, 1, aux_u32(8)},
               {"_x", 0x60, 2, 4, VCOFF_C_STAT, 0, {}},
               {"r", 3, 0, 4, VCOFF_C_REG, 0, {}},
               {"lab", 0x11, -1, 0, VCOFF_C_LABEL, 0, {}}},
              0, 0, {"a.c", "b.as"});
    ASSERT_TRUE(read(file));
    // Both widths 0: a unit of 1 and a warning.
    EXPECT_TRUE(saw("(639) zero bit width in Veltrona optional header"));
    EXPECT_TRUE(saw("(633) unknown symbol class (4)"));
    ASSERT_EQ(tess_model.segs.size(), 2u);
    EXPECT_STREQ(tess_model.segs[0]->name, "code");
    EXPECT_EQ(tess_model.segs[0]->addr, 0x10u);
    EXPECT_EQ(tess_model.segs[0]->flags, PDB_WRITE | PDB_EXEC);
    EXPECT_EQ(tess_model.segs[1]->flags, PDB_WRITE | PDB_NOSPACE);
    EXPECT_EQ(tess_model.segs[1]->size, 8u);
    ASSERT_EQ(tess_model.data.size(), 1u); // none for the bss section
    EXPECT_EQ(tess_model.data[0]->address, 0x10u);
    EXPECT_EQ(tess_model.data[0]->da_len, 4u);
    ASSERT_EQ(tess_model.files.size(), 2u);
    EXPECT_STREQ(tess_model.files[0]->name, "a.c");
    EXPECT_STREQ(tess_model.files[1]->name, "b.as");
    // Six symbols leave three: the two ".file" entries become files, and "r" is dropped because
    // its class, VCOFF_C_REG, draws warning 633.
    ASSERT_EQ(tess_model.syms.size(), 3u);
    EXPECT_STREQ(tess_model.syms[0]->name, "_main");
    // File and segment numbers count from 1; 0 stands for none.
    EXPECT_EQ(tess_model.syms[0]->file, 1u);
    EXPECT_EQ(tess_model.syms[0]->seg, 1u);
    EXPECT_EQ(tess_model.syms[1]->file, 2u);
    EXPECT_EQ(tess_model.syms[2]->seg, 0u); // negative section number
    // l_lnno 0 switches to the ".file" entry its l_paddr names; index 2 is none.
    ASSERT_EQ(tess_model.lines.size(), 2u);
    EXPECT_EQ(tess_model.lines[0]->line, 7u);
    EXPECT_EQ(tess_model.lines[0]->addr, 0x10u);
    EXPECT_EQ(tess_model.lines[0]->file, 0u); 
    EXPECT_EQ(tess_model.lines[1]->file, 2u); 
}

TEST_F(Vcoff, WidthsGiveUnits)
{
    // A ROM width of 14 bits needs two bytes per address, so code address 0x10 becomes 0x20 in the
    // model. The RAM width of 8 gives its segment a unit of 1.
    ASSERT_TRUE(read(build({{"code", 0x10, VCOFF_STYP_TEXT, {1, 2}, {}}, {"ram", 0x20, 0, {5}, {}}}, {}, 14, 8)));
    EXPECT_FALSE(saw("(639)"));
    EXPECT_EQ(tess_model.segs[0]->addr, 0x20u);
    EXPECT_EQ(tess_model.segs[0]->delta, 2u);
    EXPECT_EQ(tess_model.segs[1]->delta, 1u);
    EXPECT_EQ(tess_model.data[1]->address, 0x40u);
}

TEST_F(Vcoff, DeclaredSizesPastTheEndAreShortReads)
{
    const bytes_t good = build({{"code", 0, VCOFF_STYP_TEXT, {1, 2, 3, 4}, {{5, 0}}}}, {{"a", 1, 1, 0, 2, 0, {}}});
    // The single symbol has no auxiliary entry, so the string table's length word lies 20 bytes
    // after symptr.
    const size_t sec = 38, symptr = vcoff_get4(good.data() + 8);
    // Each message names the block at which reading stops. A huge symbol count shows up at the
    // string table size, because that word is looked for behind the declared symbols; a length of
    // 3 is too small to cover the length word itself.
    struct {
        const char *what;
        size_t at;
        uint32_t value;
        const char *message;
    } cases[] = {
        {"string table length", symptr + 20, 0xFFFFFFF0, "(1037) short read on COFF string table"},
        {"string table length 3", symptr + 20, 3, "(1038) string table length too short"},
        {"symbol count", 12, 0x10000000, "(1037) short read on COFF string table size"},
        {"section data", sec + 16, 0x7FFFFFF0, "(1037) short read on COFF data"},
        {"line count", sec + 34, 0xFFFF, "(1037) short read on COFF line number"},
        {"section count", 2, 900, "(1037) short read on COFF section header"},
    };
    for (const auto &c : cases) {
        bytes_t b = good;
        // The section count and the line count are 16-bit fields; put4 would also overwrite the
        // field behind them, which for the line count is the section flags.
        if (c.at == 2 || c.at == sec + 34)
            put2(b, c.at, c.value);
        else
            put4(b, c.at, c.value);
        restart();
        alert_captured.clear();
        tess_model_reset();
        EXPECT_FALSE(read(b)) << c.what;
        EXPECT_TRUE(saw(c.message)) << c.what;
    }
    restart();
    alert_captured.clear();
    EXPECT_FALSE(read(bytes_t(good.begin(), good.begin() + 12)));
    EXPECT_TRUE(saw("(1037) short read on COFF header"));
}

TEST_F(Vcoff, DumpLevels)
{
    // The line entry {0, 0} points at the ".file" symbol, index 0, which is why the level 1 dump
    // heads the lines with "Symbol: main.c (0)".
    const bytes_t file = build({{"code", 0x10, VCOFF_STYP_TEXT | VCOFF_STYP_ABS, {1, 2}, {{0, 0}, {7, 0x10}}}},
                               {{".file", 0, -2, 0, VCOFF_C_FILE, 1, aux_u32(4)},
                                {"_main", 0x10, 1, 0x44, VCOFF_C_EXT, 0, {}},
                                {"_p", 0x20, 0, 0x24, VCOFF_C_EXT, 0, {}}},
                               8, 8, {"main.c"});
    bool ok;
    std::string v0 = dump(file, 0, &ok);
    EXPECT_TRUE(ok);
    EXPECT_NE(v0.find("COFF header:\n\tMagic:\t\t0x1240\n\tSections:\t1\n"), std::string::npos) << v0;
    EXPECT_NE(v0.find("\tFlags:\t\t0x0\n\n"), std::string::npos);
    EXPECT_NE(v0.find("\tMagic:\t\t0x1388 (OR-VANE Software)\n\tVersion:\t25000\n"), std::string::npos);
    EXPECT_NE(v0.find("Section 0: code: @10 size 0x2 lines 2 relocs 0 flags 0x1020\n"), std::string::npos) << v0;
    EXPECT_NE(v0.find("\nString table: 11 bytes, file offset 0x"), std::string::npos);
    // Level 0 stops at the headers and table sizes; symbols and lines appear at level 1, flag
    // names and the string list at level 2.
    EXPECT_EQ(v0.find("Symbol table"), std::string::npos);
    EXPECT_EQ(v0.find("main.c"), std::string::npos);

    std::string v1 = dump(file, 1, &ok);
    EXPECT_TRUE(ok);
    EXPECT_NE(v1.find("    0:\t" + pad("file name") + " 1 0[1]\tmain.c [0]\n"), std::string::npos) << v1;
    EXPECT_NE(v1.find("    2:\t" + pad("external symbol") + " 0 2[1]\t_main = 10: code function returning int\n"),
              std::string::npos)
        << v1;
    EXPECT_NE(v1.find("    3:\t" + pad("external symbol") + " 0 2[1]\t_p = 20: (abs) pointer to int\n"), std::string::npos)
        << v1;
    EXPECT_NE(v1.find("Section 0 line numbers: 2, file offset 0x"), std::string::npos);
    EXPECT_NE(v1.find("Symbol: main.c (0)\n00007:\tsrcndx: 0, paddr: 0x10, flags 0x0, fcnndx: 0\n"),
              std::string::npos)
        << v1;
    EXPECT_EQ(v1.find("absolute"), std::string::npos);

    std::string v2 = dump(file, 2, &ok);
    EXPECT_NE(v2.find(" flags 0x1020 ( absolute, text )\n"), std::string::npos) << v2;
    EXPECT_NE(v2.find("    4:\tmain.c\n"), std::string::npos);

    // The last symbol's auxiliary entry beyond the count.
    bytes_t last = build({}, {{"a", 0, 0, 0, 2, 1, {}}});
    put4(last, 12, 1);
    // With the count cut to 1, the string table is expected where the auxiliary entry lies.
    // Writing 4 there makes a valid empty table, so the count is what remains to complain about.
    put4(last, vcoff_get4(last.data() + 8) + 20, 4);
    dump(last, 1, &ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(saw("(1039) inconsistent symbol count"));
}

TEST_F(Vcoff, TypeText)
{
    // The low 5 bits of a type are the base and each further 3 bits one derivation, outermost
    // first: 1 pointer, 2 function, 3 array. 0x362 is base 2 (char) with 3 and 3 above it, an
    // array of arrays. The auxiliary entry supplies tag index 7 and the dimensions 3 and 4.
    bytes_t aux(20);
    vcoff_put4(aux.data(), 7);
    vcoff_put2(aux.data() + 8, 3);
    vcoff_put2(aux.data() + 10, 4);
    struct {
        uint32_t type;
        bool aux;
        const char *text;
    } cases[] = {
        {4, false, "int"},
        {0x24, false, "pointer to int"},
        {0x44, false, "function returning int"},
        {0x62, true, "array [3] of char"},
        {0x362, true, "array [3] of array [4] of char"},
        {0x362, false, "array [] of array [] of char"},
        {0x28, true, "pointer to struct [7]"},
        {0x0A, false, "enum"},
        {0x15, false, "type 0x15"},
        {0x1F, false, "type 0x1F"},
    };
    for (const auto &c : cases)
        EXPECT_STREQ(vcoff_type_text(c.type, c.aux ? aux.data() : nullptr), c.text) << c.type;
    // For a function the same bytes read differently: the two 16-bit dimensions 3 and 4 at offset
    // 8 form one little-endian 32-bit line pointer, 0x40003.
    EXPECT_STREQ(vcoff_type_text(0x44, aux.data()), "function [lineptr 40003, endndx 0] returning int");
}

} // namespace
