// The ELF row: files written from small models, read back by an independent
// reader (libelf) and checked by the system's readelf; identification and
// the dump, damaged files included.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <gelf.h>
#include <libelf.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "alert_fixture.h"
#include "dwarf_out.h"
#include "dwarf_settings.h"
#include "elf_file.h"
#include "encdec.h"
#include "machine.h"
#include "scratch.h"
#include "sdb.h"
#include "tess_driver.h"
#include "tess_model.h"
#include "tmf.h"

namespace {

// One section with its header in libelf's class-independent form and the contents libelf returned
// for it. The contents stay empty when libelf has no buffer, as for SHT_NOBITS.
struct section_t {
    std::string name;
    GElf_Shdr h;
    std::vector<uint8_t> bytes;
};

struct symbol_t {
    std::string name;
    GElf_Sym s;
};

// The file as libelf reads it.
struct image_t {
    GElf_Ehdr eh = {};
    std::vector<section_t> sections;
    std::vector<GElf_Phdr> phdrs;
    // Holds the null symbol at index 0 too, so indexes match those in the file.
    std::vector<symbol_t> symbols;
    // Returns the first section of that name, or null. The pointer leads into the vector and is
    // valid as long as the image lives and its sections do not change.
    const section_t *find(const std::string &name) const
    {
        for (const section_t &s : sections)
            if (s.name == name)
                return &s;
        return nullptr;
    }
    const symbol_t *symbol(const std::string &name) const
    {
        for (const symbol_t &s : symbols)
            if (s.name == name)
                return &s;
        return nullptr;
    }
};

// Fills the image through libelf, independently of the writer under test. A failed header, section
// or program header read clears ok, which also stops the loops that follow; the handle and the
// descriptor are released either way.
bool read_image(const std::string &path, image_t *img)
{
    // libelf must be told the version before elf_begin, which otherwise fails.
    elf_version(EV_CURRENT);
    int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return false;
    Elf *e = elf_begin(fd, ELF_C_READ, nullptr);
    bool ok = e && gelf_getehdr(e, &img->eh);
    size_t shstrndx = 0, phnum = 0;
    ok = ok && elf_getshdrstrndx(e, &shstrndx) == 0 && elf_getphdrnum(e, &phnum) == 0;
    // Starting from null yields the first section after the null one. Testing ok first ends the
    // walk after a section whose header could not be read.
    for (Elf_Scn *scn = nullptr; ok && (scn = elf_nextscn(e, scn));) {
        section_t s;
        ok = gelf_getshdr(scn, &s.h) != nullptr;
        const char *n = ok ? elf_strptr(e, shstrndx, s.h.sh_name) : nullptr;
        s.name = n ? n : "";
        if (Elf_Data *d = elf_getdata(scn, nullptr); d && d->d_buf)
            s.bytes.assign(static_cast<uint8_t *>(d->d_buf), static_cast<uint8_t *>(d->d_buf) + d->d_size);
        if (ok && s.h.sh_type == SHT_SYMTAB) {
            Elf_Data *d = elf_getdata(scn, nullptr);
            // An Elf32_Sym is 16 bytes, so this count holds for 32-bit files.
            for (size_t i = 0; d && i < s.h.sh_size / 16; i++) {
                symbol_t sym;
                gelf_getsym(d, int(i), &sym.s);
                // A symbol table's sh_link is the index of the string table that holds its names.
                const char *sn = elf_strptr(e, s.h.sh_link, sym.s.st_name);
                sym.name = sn ? sn : "";
                img->symbols.push_back(sym);
            }
        }
        img->sections.push_back(std::move(s));
    }
    for (size_t i = 0; ok && i < phnum; i++) {
        GElf_Phdr p;
        ok = gelf_getphdr(e, int(i), &p) != nullptr;
        img->phdrs.push_back(p);
    }
    // The handle goes before the descriptor, since libelf may still use the file through it.
    if (e)
        elf_end(e);
    close(fd);
    return ok;
}

// Returns what the command writes to stdout, or an empty string if it can't be started. Callers
// add 2>&1 to get error messages as well; the exit status is not reported.
std::string run_capture(const std::string &command)
{
    std::string out;
    if (FILE *p = popen(command.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        pclose(p);
    }
    return out;
}

// readelf's complaints about a file: its "Warning:" and "Error:" lines.
std::string readelf_complaints(const std::string &path)
{
    const std::string report = run_capture("readelf -h -S -s -l '" + path + "' 2>&1");
    std::string out;
    size_t at = 0;
    while (at < report.size()) {
        // A last line without a newline is still examined: end is then npos, the line runs to the
        // end of the report, and the position is set to its size to leave the loop.
        size_t end = report.find('\n', at);
        std::string line = report.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (line.find("Warning:") != std::string::npos || line.find("Error:") != std::string::npos)
            out += line + "\n";
        at = end == std::string::npos ? report.size() : end + 1;
    }
    return out;
}

// Builds a small model in global state, writes it as an ELF file and looks at the result. Tests
// call segment() and symbol() first, then write(), which keeps the path for readelf and for
// dump(). All the modules involved are reset before and after a test, so that segment numbers and
// symbols from one model do not reach the next.
class ElfOut : public AlertFixture {
protected:
    void SetUp() override
    {
        AlertFixture::SetUp();
        reset();
        // Set after the reset, which would otherwise clear them. Space 1 is the default of
        // segment(); data segments pass 2.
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
        tmf_term();
        elf_reset();
        encdec_reset();
        machine_reset();
        sdb_reset();
        tess_model_reset();
        tess_driver_reset();
        dwarf_settings_reset();
        dwarf_out_reset();
    }
    // Adds a fixed segment whose load and run addresses are equal. The number of the returned
    // segment ties data and symbols to it.
    tess_seg_t *segment(const char *name, uint32_t load, uint32_t size, uint32_t flags, uint32_t delta = 1,
                        uint32_t space = 1)
    {
        tess_seg_t d = {};
        d.addr = d.load = load;
        d.size = size;
        d.flags = flags;
        d.name = name;
        d.delta = delta;
        d.space = space;
        d.fixed = true;
        return tess_add_segment(&d);
    }
    // Adds a symbol. Segment 0 stands for none and comes out as SHN_ABS, as "_k" shows below.
    void symbol(const char *name, uint32_t value, uint32_t seg, uint32_t kind = 0)
    {
        tess_sym_t s = {};
        s.name = name;
        s.value = value;
        s.seg = seg;
        s.kind = kind;
        tess_add_symbol(&s);
    }
    // Writes the model as path (in the scratch directory) and reads it back.
    image_t write(const std::string &name)
    {
        path_ = dir_ / name;
        // The mode truncates, so one name can be written again and again in a loop, and it also
        // lets the writer read back what it wrote.
        FILE *f = fopen(path_.c_str(), "w+b");
        // The ASSERT macros need a function returning void, so helpers that return a value use
        // EXPECT.
        EXPECT_NE(f, nullptr);
        EXPECT_TRUE(elf_write(f, path_.c_str()));
        // Closing flushes the buffered output, which must be on disk before read_image opens the
        // path with its own descriptor.
        fclose(f);
        image_t img;
        EXPECT_TRUE(read_image(path_, &img)) << elf_errmsg(-1);
        return img;
    }
    // Returns the printed dump at the given verbosity and leaves elf_dump's result in dumped_. The
    // verbosity is global and is put back to 0 for later calls.
    std::string dump(const std::string &path, int verbose)
    {
        tess_opts.verbose = verbose;
        FILE *f = fopen(path.c_str(), "rb");
        EXPECT_NE(f, nullptr);
        ::testing::internal::CaptureStdout();
        dumped_ = elf_dump(f);
        std::string out = ::testing::internal::GetCapturedStdout();
        fclose(f);
        tess_opts.verbose = 0;
        return out;
    }
    // Tells whether one of the captured messages contains the text, so a test can check the number
    // and wording without the whole line.
    bool saw(const char *text)
    {
        for (const std::string &l : captured)
            if (l.find(text) != std::string::npos)
                return true;
        return false;
    }

    ScratchDir dir_;
    std::string path_;
    bool dumped_ = false;
};

std::vector<std::string> names(const image_t &img)
{
    std::vector<std::string> out;
    for (const section_t &s : img.sections)
        out.push_back(s.name);
    return out;
}

TEST_F(ElfOut, AnEmptyModelHasTheFixedSectionsAndNoProgramHeaders)
{
    image_t img = write("empty.elf");
    // libelf hands out the sections after the null one.
    EXPECT_EQ(names(img), (std::vector<std::string>{".strtab", ".symtab", ".shstrtab"}));
    // The three named sections and the null one.
    EXPECT_EQ(img.eh.e_shnum, 4u);
    EXPECT_EQ(img.eh.e_machine, 204u);
    EXPECT_EQ(img.eh.e_type, ET_EXEC);
    EXPECT_EQ(img.eh.e_ident[EI_OSABI], 0u);
    EXPECT_EQ(img.eh.e_ident[EI_DATA], ELFDATA2LSB);
    EXPECT_EQ(img.eh.e_phnum, 0u);
    EXPECT_EQ(img.eh.e_phoff, 0u);
    // An ELF string table begins with a zero byte, and a symbol table with a null entry of 16
    // bytes, so neither is empty without symbols.
    EXPECT_EQ(img.find(".strtab")->h.sh_size, 1u);
    EXPECT_EQ(img.find(".symtab")->h.sh_size, 16u);
    // Index 1 is .strtab. The null symbol counts as local, so the first non-local index in sh_info
    // is 1 as well.
    EXPECT_EQ(img.find(".symtab")->h.sh_link, 1u);
    EXPECT_EQ(img.find(".symtab")->h.sh_info, 1u);
    EXPECT_EQ(img.eh.e_shstrndx, 3u);
    EXPECT_EQ(readelf_complaints(path_), "");
}

TEST_F(ElfOut, SegmentsDataAndSymbols)
{
    const uint8_t a[] = {1, 2, 3, 4}, b[] = {9, 8};
    // The segments become sections 1 to 6 in the order they are added, and the section indexes
    // expected below depend on that order.
    tess_seg_t *code = segment("CODE", 0x100, 0x20, PDB_EXEC);
    tess_add_data(0x100, 4, a, code->number);
    tess_add_data(0x108, 2, b, code->number); // a gap of four bytes
    tess_seg_t *none = segment("EMPTY", 0x300, 0, PDB_WRITE, 1, 2);
    tess_seg_t *bss = segment("BSS", 0x20, 0x10, PDB_WRITE | PDB_NOSPACE, 1, 2);
    // A delta of 2 halves the address in the file, 0x400 to 0x200. The two segments after it, with
    // deltas 0 and 0x80, keep theirs.
    tess_seg_t *words = segment("WORDS", 0x400, 0x10, PDB_EXEC, 2);
    tess_seg_t *symfile = segment("SYMSEG", 0x500, 0x10, 0, 0);
    tess_seg_t *neg = segment("NEG", 0x600, 0x10, 0, 0x80);
    symbol("_main", 0x100, code->number);
    symbol("_k", 0x55, 0);
    symbol("_buf", 0x20, bss->number, TESS_SYM_LOCAL);
    symbol("_g", 0x22, bss->number);
    (void)none;
    (void)symfile;
    (void)neg;
    (void)words;
    // An SDB function entry of the code symbol.
    sdb_init_global(nullptr);
    // The entry has the symbol's name and a function type. That is what turns the type of "_main"
    // into STT_FUNC below, while "_k" and "_g" have no such entry.
    sdb_t *fn = sdb_new_entry(sc_extern, "_main");
    fn->sdb_var.va_type = type_new();
    type_add_level(fn->sdb_var.va_type, TY_BASIC, "v");
    type_add_level(fn->sdb_var.va_type, TY_FUNC, "(");
    sdb_current = sdb_global;
    sdb_add_child(fn);
    dwarf_settings.dwarf_enabled = false; // the sections of the image only

    image_t img = write("segs.elf");
    EXPECT_EQ(names(img), (std::vector<std::string>{"CODE", "EMPTY", "BSS", "WORDS", "SYMSEG", "NEG", ".strtab",
                                                    ".symtab", ".shstrtab"}));
    const section_t *c = img.find("CODE");
    EXPECT_EQ(c->h.sh_type, SHT_PROGBITS);
    EXPECT_EQ(c->h.sh_flags, uint64_t(SHF_ALLOC | SHF_EXECINSTR));
    // The header gives the segment's full size of 0x20, although the file holds 10 bytes for it: 4
    // of data, 4 of gap and 2 of data.
    EXPECT_EQ(c->h.sh_size, 0x20u);
    // 52 is the size of the 32-bit ELF header; the section data starts right behind it.
    EXPECT_EQ(c->h.sh_offset, 52u);
    EXPECT_EQ(img.find("EMPTY")->h.sh_offset, 52u + 10);
    EXPECT_EQ(img.find("BSS")->h.sh_type, SHT_NOBITS);
    EXPECT_EQ(img.find("BSS")->h.sh_flags, uint64_t(SHF_ALLOC | SHF_WRITE));
    EXPECT_EQ(img.find("WORDS")->h.sh_offset, 52u + 10); // nothing written before it
    EXPECT_EQ(img.find("WORDS")->h.sh_addr, 0x200u);
    EXPECT_EQ(img.find("SYMSEG")->h.sh_addr, 0x500u);
    EXPECT_EQ(img.find("NEG")->h.sh_addr, 0x600u);

    // The data as written: the first block, the gap in zero bytes, the second.
    std::vector<uint8_t> raw(10);
    FILE *f = fopen(path_.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // Read directly from the file, since libelf would return 0x20 bytes for the section and thus
    // more than was written.
    fseek(f, 52, SEEK_SET);
    ASSERT_EQ(fread(raw.data(), 1, raw.size(), f), raw.size());
    fclose(f);
    EXPECT_EQ(raw, (std::vector<uint8_t>{1, 2, 3, 4, 0, 0, 0, 0, 9, 8}));

    // Loadable segments for every sized segment; none for EMPTY.
    ASSERT_EQ(img.phdrs.size(), 5u);
    EXPECT_EQ(img.phdrs[0].p_type, uint32_t(PT_LOAD));
    // The file part is shorter than the memory part; a loader fills the remaining 22 bytes with
    // zeros.
    EXPECT_EQ(img.phdrs[0].p_filesz, 10u);
    EXPECT_EQ(img.phdrs[0].p_memsz, 0x20u);
    EXPECT_EQ(img.phdrs[0].p_flags, uint32_t(PF_R | PF_X));
    EXPECT_EQ(img.phdrs[1].p_filesz, 0u);
    EXPECT_EQ(img.phdrs[1].p_flags, uint32_t(PF_R | PF_W));
    // Index 2 is WORDS: EMPTY has a section but no program header, so the two numberings part
    // after CODE.
    EXPECT_EQ(img.phdrs[2].p_vaddr, 0x200u);

    // Locals first, and sh_info one past the last of them.
    ASSERT_EQ(img.symbols.size(), 5u);
    EXPECT_EQ(img.symbols[1].name, "_buf");
    EXPECT_EQ(img.find(".symtab")->h.sh_info, 2u);
    // The binding is in the upper four bits and the type in the lower: global (1) and function (2)
    // give 0x12. "_k" is global without a type, 0x10, and the local "_buf" is 0.
    EXPECT_EQ(img.symbol("_main")->s.st_info, 0x12u);
    EXPECT_EQ(img.symbol("_main")->s.st_shndx, 1u);
    EXPECT_EQ(img.symbol("_k")->s.st_shndx, uint32_t(SHN_ABS));
    EXPECT_EQ(img.symbol("_k")->s.st_info, 0x10u);
    // BSS is section 3, because the empty segment before it still takes index 2.
    EXPECT_EQ(img.symbol("_g")->s.st_shndx, 3u);
    EXPECT_EQ(img.symbol("_buf")->s.st_info, 0x00u);

    const std::string report = run_capture("readelf -h -S -s -l '" + path_ + "' 2>&1");
    EXPECT_EQ(report.find("Warning:"), std::string::npos) << report;
    EXPECT_EQ(report.find("Error:"), std::string::npos) << report;
    EXPECT_NE(report.find("Machine:"), std::string::npos) << report;
    const std::string heads = run_capture("objdump -h '" + path_ + "' 2>&1");
    EXPECT_NE(heads.find("CODE"), std::string::npos) << heads;
}

TEST_F(ElfOut, ProcessorItemsByteOrderAndNotes)
{
    // The processor items select the OS/ABI byte and the header flags. An unknown item is passed
    // over, so "nothing" followed by "ZEP14E" gives the values of the latter.
    struct Case {
        std::vector<const char *> items;
        uint8_t osabi;
        uint32_t flags;
    } cases[] = {{{}, 0, 0}, {{"ZEP18"}, 0x82, 5}, {{"nothing", "ZEP14E"}, 0x43, 5}, {{"ZEP18XV"}, 0x8E, 5},
                 {{"UNIX", "ZEP18"}, 0, 0}}; // the first item found decides, also when its code is 0
    for (const Case &c : cases) {
        tess_opts.pitems = c.items;
        image_t img = write("p.elf");
        EXPECT_EQ(img.eh.e_ident[EI_OSABI], c.osabi) << c.items.size();
        EXPECT_EQ(img.eh.e_flags, c.flags) << c.items.size();
    }
    // The options are global, and the last case's items would otherwise apply to the next file
    // too.
    tess_opts.pitems = {};

    tmf_init();
    const uint8_t cov[] = {1, 2, 3}, other[] = {4};
    // A note becomes a section named with a leading dot. "codecov_info" gets a section type of its
    // own, while "other" gets the general 0x80000000.
    tmf_append_note("codecov_info", 3, cov);
    tmf_append_note("other", 1, other);
    segment("CODE", 0x100, 4, PDB_EXEC);
    // Segment number 1 is the CODE segment just added, the first of this model.
    symbol("_main", 0x1234, 1);
    // The order has to be set before writing. libelf converts fields to the host's order when
    // reading, so the plain values below match only if the fields agree with the EI_DATA byte.
    encdec_set_order(ENCDEC_BIG);
    image_t img = write("big.elf");
    EXPECT_EQ(img.eh.e_ident[EI_DATA], ELFDATA2MSB);
    EXPECT_EQ(img.find("CODE")->h.sh_addr, 0x100u);
    EXPECT_EQ(img.symbol("_main")->s.st_value, 0x1234u);
    ASSERT_NE(img.find(".codecov_info"), nullptr);
    EXPECT_EQ(img.find(".codecov_info")->h.sh_type, 0x80000CC0u);
    EXPECT_EQ(img.find(".codecov_info")->bytes, (std::vector<uint8_t>{1, 2, 3}));
    ASSERT_NE(img.find(".other"), nullptr);
    EXPECT_EQ(img.find(".other")->h.sh_type, 0x80000000u);
    EXPECT_EQ(img.find(".other")->bytes, (std::vector<uint8_t>{4}));
    EXPECT_EQ(readelf_complaints(path_), "");

    // Identifying the big-endian file switches a little-endian run.
    encdec_set_order(ENCDEC_LITTLE);
    FILE *f = fopen(path_.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(elf_identify(f));
    fclose(f);
    // Identification has a lasting effect: it sets the global byte order from the file, on which
    // later decoding depends.
    EXPECT_EQ(encdec_get_order(), ENCDEC_BIG);
    // The dump reads the big-endian fields back.
    encdec_set_order(ENCDEC_LITTLE);
    const std::string out = dump(path_, 1);
    EXPECT_TRUE(dumped_);
    EXPECT_NE(out.find("2's complement, big endian"), std::string::npos) << out;
    EXPECT_NE(out.find("_main                     0x00001234"), std::string::npos) << out;
    EXPECT_NE(out.find("\".codecov_info\"      0x80000CC0"), std::string::npos) << out;
}

TEST_F(ElfOut, Identification)
{
    // The shortest accepted file: the magic, class 1 (32-bit), data 1 (little-endian) and version
    // 1, with the other header bytes zero. Identification therefore does not look at the machine
    // or the type.
    std::string good(52, '\0');
    good[0] = 0x7F, good[1] = 'E', good[2] = 'L', good[3] = 'F', good[4] = 1, good[5] = 1, good[6] = 1;
    struct Case {
        const char *label;
        size_t at;
        char value;
        size_t length;
        bool ok;
    } cases[] = {{"good", 0, 0x7F, 52, true},   {"short", 0, 0x7F, 51, false}, {"magic", 1, 'X', 52, false},
                 {"class 2", 4, 2, 52, false},  {"data 3", 5, 3, 52, false},   {"version 2", 6, 2, 52, false}};
    for (const Case &c : cases) {
        std::string text = good.substr(0, c.length);
        text[c.at] = c.value;
        write_file(dir_ / "id.elf", text);
        FILE *f = fopen((dir_ / "id.elf").c_str(), "rb");
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(elf_identify(f), c.ok) << c.label;
        fclose(f);
    }
}

TEST_F(ElfOut, DumpLevels)
{
    const uint8_t a[] = {0xDE, 0xAD};
    tess_seg_t *code = segment("CODE", 0x100, 2, PDB_EXEC);
    tess_add_data(0x100, 2, a, code->number);
    symbol("_main", 0x100, code->number);
    write("d.elf");
    std::string plain = dump(path_, 0);
    EXPECT_TRUE(dumped_);
    EXPECT_NE(plain.find("ELF header:\n"), std::string::npos);
    EXPECT_NE(plain.find("\tMachine:        Veltrona 8-bit ZEP(r) family\n"), std::string::npos) << plain;
    EXPECT_NE(plain.find("\"CODE\""), std::string::npos);
    // Symbols and string tables appear from level 1 on; the contents of sections are still absent
    // there and present at level 3.
    EXPECT_EQ(plain.find("Symbol Table:"), std::string::npos);
    EXPECT_NE(plain.find("Loadable program segment"), std::string::npos);
    std::string v1 = dump(path_, 1);
    EXPECT_NE(v1.find("Symbol Table:"), std::string::npos);
    EXPECT_NE(v1.find("_main"), std::string::npos);
    EXPECT_NE(v1.find("String table: .shstrtab"), std::string::npos);
    EXPECT_EQ(v1.find("Section Data:"), std::string::npos);
    std::string v3 = dump(path_, 3);
    EXPECT_NE(v3.find("Section Data: CODE"), std::string::npos) << v3;
    // The data starts right after the 52-byte header, and 52 is 0x34.
    EXPECT_NE(v3.find("      34:  DE AD"), std::string::npos) << v3;
    EXPECT_NE(v3.find("Veltrona 8-bit ZEP(r) family (0xCC)"), std::string::npos);
}

TEST_F(ElfOut, DamagedFilesAreRefusedWithTheirMessage)
{
    symbol("_main", 0x100, 0);
    write("ok.elf");
    const std::string good = read_file(path_);
    // Overwrites four bytes of the file image in little-endian order, the order in which the file
    // was written.
    auto put4 = [](std::string &s, size_t at, uint32_t v) {
        for (int i = 0; i < 4; i++)
            s[at + i] = char(v >> (8 * i));
    };
    auto put2 = [](std::string &s, size_t at, uint16_t v) {
        s[at] = char(v);
        s[at + 1] = char(v >> 8);
    };
    // e_shoff is at byte 32 of the header. Three of its four bytes are enough for a file this
    // small.
    const uint32_t shoff = uint8_t(good[32]) | uint8_t(good[33]) << 8 | uint8_t(good[34]) << 16;
    struct Case {
        const char *label;
        std::string bytes;
        const char *message; // null: dumped
    } cases[] = {
        {"cut in the section headers", good.substr(0, shoff + 50), "(1037) short read on ELF section headers"},
        {"string table index", good, "(1291) bad ELF string table index"},
        {"symbol table beyond the end", good, "(1037)"},
        {"entry size 0", good, nullptr},
        {"cut in the header", good.substr(0, 30), "(1037) short read on ELF header"},
    };
    // e_shstrndx is at byte 50. The file has sections 0 to 3, which makes 4 the first index out of
    // range.
    put2(cases[1].bytes, 50, 4);
    // .symtab is section 2: its offset far beyond the end, then its entry size 0.
    put4(cases[2].bytes, shoff + 2 * 40 + 16, 0x7FFFFFF0u);
    put4(cases[3].bytes, shoff + 2 * 40 + 36, 0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        restart();
        write_file(dir_ / "bad.elf", c.bytes);
        // Level 1 is needed, since the symbol table is not printed at level 0.
        dump(dir_ / "bad.elf", 1);
        EXPECT_EQ(dumped_, c.message == nullptr);
        if (c.message) {
            EXPECT_TRUE(saw(c.message));
        }
    }
}

} // namespace
