#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ObjGen.h"
#include "TestSupport.h"
#include "pa/Arch.h"
#include "pa/Elf.h"

using namespace pa;

namespace {

const char *const kWrittenObject = R"(
section .text code
func main
  insn "LDI Rd,K" 0x55 0
  reloc R_QEL_CALL helper
  insn "CALL k" 0
  reloc R_QEL_13_PCREL helper
  insn "RCALL k" 0
  reloc R_QEL_CALL helper 4
  insn "CALL k" 0
  insn RET
end
func helper
  insn RET
end
section .data data
  byte 1 2 3 4
section .stack.descriptors progbits
  byte 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0
section .stack.descriptors.hdr progbits
  byte 14 1 0 0 0 0 0 0 0 0 0 0 0 0
)";

class ElfWrite : public patest::ScratchTest {
protected:
    void SetUp() override
    {
        ScratchTest::SetUp();
        desc = qelgen::parse(kWrittenObject).objects[0];
        file = make("main.o", kWrittenObject);
    }

    // A fresh read of the saved object.
    struct Reread {
        explicit Reread(const std::string &p) : file(p), obj(file, 0) {}
        ElfFile file;
        ElfObject obj;
        ElfSection section(const char *name)
        {
            for (const ElfSection &s : SectionIterator(obj, 1))
                if (strcmp(obj.GetSectionName(s), name) == 0)
                    return s;
            ADD_FAILURE() << "no section " << name;
            return {};
        }
        std::vector<uint8_t> bytes(const char *name)
        {
            auto d = obj.GetData(section(name));
            return {d.begin(), d.end()};
        }
        std::vector<RelocationEntry> relocs()
        {
            std::vector<RelocationEntry> all;
            for (const RelocationEntry &r : RelocationIterator(obj))
                all.push_back(r);
            return all;
        }
        std::vector<SymbolEntry> symbols()
        {
            std::vector<SymbolEntry> all;
            for (const SymbolEntry &s : SymbolIterator(obj))
                all.push_back(s);
            return all;
        }
    };

    uint32_t text() const { return desc.sectionIndex(".text"); }
    RelocRef rela(uint32_t entry) const { return {1, 0, desc.relocSectionIndex(".text"), entry}; }

    qelgen::ObjectDesc desc;
    std::string file;
};

// Section sizes as a general ELF tool sees them, when one is installed.
std::string readelfSize(const std::string &path, const std::string &section)
{
    if (!std::filesystem::exists("/usr/bin/readelf"))
        return "";
    std::string cmd = "/usr/bin/readelf -SW '" + path + "'";
    std::unique_ptr<FILE, int (*)(FILE *)> pipe(popen(cmd.c_str(), "r"), pclose);
    char line[512];
    while (pipe && fgets(line, sizeof line, pipe.get())) {
        // "  [ 1] .text  PROGBITS  00000000 000034 000008 00  AX  0   0  2"
        char name[128], type[64];
        unsigned addr, off, size;
        const char *p = strchr(line, ']');
        if (p && sscanf(p + 1, "%127s %63s %x %x %x", name, type, &addr, &off, &size) == 5 && name == section)
            return std::to_string(size);
    }
    return "?";
}

} // namespace

TEST_F(ElfWrite, ShrinkingTextIsSavedWithTheSmallerSection)
{
    std::vector<uint8_t> before = Reread(file).bytes(".text");
    ASSERT_EQ(before.size(), 16u);
    const uint8_t rcall[] = {0x00, 0xD0};
    {
        ElfWriter w(file);
        w.ReplaceData(text(), 2, 4, rcall, 2); // the first CALL becomes an RCALL
        w.Save();
    }
    std::vector<uint8_t> expected = before;
    expected.erase(expected.begin() + 2, expected.begin() + 6);
    expected.insert(expected.begin() + 2, rcall, rcall + 2);
    Reread after(file);
    EXPECT_EQ(after.bytes(".text"), expected);
    EXPECT_EQ(after.section(".text").shdr->sh_size, 14u);
    // Everything else is still there and readable.
    EXPECT_EQ(after.bytes(".data"), (std::vector<uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(after.relocs().size(), 3u);
    EXPECT_EQ(after.symbols().size(), 1 + desc.sections.size() + 2);
    std::string tool = readelfSize(file, ".text");
    if (!tool.empty()) {
        EXPECT_EQ(tool, "14");
    }
}

TEST_F(ElfWrite, ReplaceDataLimits)
{
    ElfWriter w(file);
    const uint8_t two[] = {0xAA, 0xBB}, four[] = {1, 2, 3, 4};
    EXPECT_PA_THROW(w.ReplaceData(text(), 0, 2, four, 4), PAException,
                    "Replacement cannot be longer than original sequence", "ReplaceData");
    EXPECT_PA_THROW(w.ReplaceData(text(), 14, 4, two, 2), PAException, "Cannot replace contents past section length",
                    "ReplaceData");
    EXPECT_PA_THROW(w.ReplaceData(text(), 0xFFFFFFFF, 2, two, 2), PAException,
                    "Cannot replace contents past section length", "ReplaceData");
    w.ReplaceData(text(), 0, 2, two, 2);  // equal lengths only overwrite
    w.ReplaceData(text(), 12, 4, two, 2); // the last bytes of the section
    w.ReplaceData(text(), 14, 0, nullptr, 0);
    w.Save();
    std::vector<uint8_t> bytes = Reread(file).bytes(".text");
    ASSERT_EQ(bytes.size(), 14u);
    EXPECT_EQ(bytes[0], 0xAA);
    EXPECT_EQ(bytes[12], 0xAA);
    EXPECT_EQ(bytes[13], 0xBB);
}

TEST_F(ElfWrite, NothingReachesTheFileWithoutSave)
{
    std::vector<uint8_t> original = qelgen::readFile(file);
    {
        ElfWriter w(file);
        w.ReplaceData(text(), 0, 4, nullptr, 0);
        w.CreateSymbol("lost", text(), 0, 0, 0x12, 0);
    }
    EXPECT_EQ(qelgen::readFile(file), original);
}

TEST_F(ElfWrite, RelocationSectionsAreCreatedOnceWhereMissing)
{
    uint32_t data = desc.sectionIndex(".data");
    uint32_t main = desc.symbolIndex("main");
    std::pair<uint32_t, uint32_t> first, second, rel;
    size_t sectionsBefore = Reread(file).obj.NumSections();
    {
        ElfWriter w(file);
        first = w.CreateRelocInternal(R_QEL_32, {data, 0}, main, 5);
        second = w.CreateRelocInternal(R_QEL_32, {data, 2}, main, -1);
        rel = w.CreateRelocInternal(4, {data, 1}, main); // R_QEL_16
        // The existing ".rela.text" takes another entry.
        EXPECT_EQ(w.CreateRelocInternal(R_QEL_CALL, {text(), 14}, main, 0),
                  std::make_pair(desc.relocSectionIndex(".text"), 3u));
        w.Save();
    }
    EXPECT_EQ(first.first, second.first);
    EXPECT_EQ(first.second, 0u);
    EXPECT_EQ(second.second, 1u);
    EXPECT_NE(rel.first, first.first);

    Reread r(file);
    EXPECT_EQ(r.obj.NumSections(), sectionsBefore + 2);
    ElfSection rela = r.section(".rela.data");
    EXPECT_EQ(rela.index, first.first);
    EXPECT_EQ(rela.shdr->sh_type, static_cast<uint32_t>(SHT_RELA));
    EXPECT_EQ(rela.shdr->sh_flags, static_cast<uint32_t>(SHF_INFO_LINK));
    EXPECT_EQ(rela.shdr->sh_info, data);
    EXPECT_EQ(rela.shdr->sh_entsize, 12u);
    EXPECT_EQ(rela.shdr->sh_size, 24u);
    EXPECT_STREQ(r.obj.GetSectionName(r.obj.GetSection(rela.shdr->sh_link)), ".symtab");
    EXPECT_EQ(r.section(".rel.data").shdr->sh_entsize, 8u);

    std::vector<RelocationEntry> relocs = r.relocs();
    ASSERT_EQ(relocs.size(), 7u);
    EXPECT_EQ(relocs[3].offset, 14u);
    auto find = [&](uint32_t section, uint32_t index) {
        for (const RelocationEntry &e : relocs)
            if (e.section == section && e.index == index)
                return e;
        return RelocationEntry{};
    };
    RelocationEntry e = find(first.first, 1);
    EXPECT_EQ(e.offset, 2u);
    EXPECT_EQ(e.addend, -1);
    EXPECT_EQ(e.type, R_QEL_32);
    EXPECT_EQ(e.symbol, main);
    e = find(rel.first, 0);
    EXPECT_EQ(e.kind, static_cast<uint32_t>(SHT_REL));
    EXPECT_EQ(e.type, static_cast<uint32_t>(4));
}

TEST_F(ElfWrite, SectionsAndNamesAppendedAsBuffers)
{
    ElfWriter w(file);
    size_t strndx;
    ASSERT_EQ(elf_getshdrstrndx(w.elf(), &strndx), 0);
    size_t firstBuffer = elf_getdata(elf_getscn(w.elf(), strndx), nullptr)->d_size;
    const uint8_t body[] = {0x08, 0x95};
    uint32_t index = w.CreateSection(".__pa__0_0", SHT_PROGBITS, SHF_ALLOC | SHF_EXECINSTR, 2, 1, 2, 0, 0, body,
                                     ELF_T_BYTE);
    Elf32_Shdr *shdr = elf32_getshdr(elf_getscn(w.elf(), index));
    // The first appended name starts exactly at the end of the first buffer.
    EXPECT_EQ(shdr->sh_name, firstBuffer);
    EXPECT_STREQ(GetSectionNameInternal(w.elf(), shdr->sh_name), ".__pa__0_0");
    EXPECT_EQ(GetSectionNameInternal(w.elf(), shdr->sh_name + 100), nullptr);

    EXPECT_EQ(w.FindOrCreateSection(".__pa__0_0", SHT_PROGBITS, SHF_ALLOC | SHF_EXECINSTR, 0, 1, 2, 0, 0, nullptr,
                                    ELF_T_BYTE),
              index);
    // Another type or flags is another section.
    uint32_t other = w.FindOrCreateSection(".__pa__0_0", SHT_PROGBITS, 0, 2, 1, 2, 0, 0, body, ELF_T_BYTE);
    EXPECT_NE(other, index);
    w.Save();

    Reread r(file);
    ElfSection s = r.section(".__pa__0_0");
    EXPECT_EQ(s.index, index);
    EXPECT_EQ(r.bytes(".__pa__0_0"), (std::vector<uint8_t>{0x08, 0x95}));
    EXPECT_EQ(s.shdr->sh_addralign, 2u);
}

TEST_F(ElfWrite, DescriptorsAppendToAnExistingSection)
{
    const uint8_t header[14] = {0x0E, 0x01};
    std::vector<uint8_t> descriptor(23, 0);
    memcpy(descriptor.data() + 4, "__pa__0_0", 9);
    std::pair<uint32_t, uint32_t> at;
    {
        ElfWriter w(file);
        EXPECT_EQ(w.FindOrCreateSection(".stack.descriptors.hdr", SHT_PROGBITS, 0, 14, 1, 1, 0, 0, header,
                                        ELF_T_BYTE),
                  desc.sectionIndex(".stack.descriptors.hdr"));
        at = w.AppendToSection(".stack.descriptors", SHT_PROGBITS, 0, 23, 1, 1, 0, 0, descriptor.data(), ELF_T_BYTE);
        EXPECT_EQ(at, std::make_pair(40u, desc.sectionIndex(".stack.descriptors")));
        w.CreateRelocInternal(R_QEL_32, {at.second, at.first}, desc.symbolIndex("main"), 0);
        // A section that is missing is made.
        auto made = w.AppendToSection(".stack.other", SHT_PROGBITS, 0, 23, 1, 1, 0, 0, descriptor.data(),
                                      ELF_T_BYTE);
        EXPECT_EQ(made.first, 0u);
        w.Save();
    }
    Reread r(file);
    std::vector<uint8_t> bytes = r.bytes(".stack.descriptors");
    ASSERT_EQ(bytes.size(), 63u);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 40, bytes.end()), descriptor);
    EXPECT_EQ(r.bytes(".stack.descriptors.hdr").size(), 14u);
    // Relocations of the non-allocated descriptor section are read.
    std::vector<RelocationEntry> relocs = r.relocs();
    ASSERT_EQ(relocs.size(), 4u);
    EXPECT_EQ(relocs.back().targetSection, at.second);
    EXPECT_EQ(relocs.back().offset, 40u);
    EXPECT_EQ(r.section(".rela.stack.descriptors").index, relocs.back().section);
}

TEST_F(ElfWrite, SymbolsAreAppendedWithConsecutiveIndices)
{
    size_t count = 1 + desc.sections.size() + 2;
    uint32_t a, b, c;
    {
        ElfWriter w(file);
        a = w.CreateSymbol("__pa__0_0", text(), 0, 6, 0x12, Arch::instance().outlinedSymbolFlags());
        b = w.CreateSymbol("__pa__0_1", 0, 0, 0, 0x10, 0);
        c = w.CreateSectionSymbol(text());
        w.SetSymbolSize(desc.symbolIndex("main"), 10);
        w.SetSymbolValue(desc.symbolIndex("helper"), 12);
        w.Save();
    }
    EXPECT_EQ(a, count);
    EXPECT_EQ(b, count + 1);
    EXPECT_EQ(c, count + 2);
    Reread r(file);
    std::vector<SymbolEntry> syms = r.symbols();
    ASSERT_EQ(syms.size(), count + 3);
    auto name = [&](const SymbolEntry &e) {
        const char *n = r.obj.GetSymbolName(e.symtab->sh_link, e.sym.st_name);
        return std::string(n ? n : "(null)");
    };
    EXPECT_EQ(name(syms[a]), "__pa__0_0");
    EXPECT_EQ(syms[a].sym.st_info, 0x12);
    EXPECT_EQ(syms[a].sym.st_other, 8);
    EXPECT_EQ(syms[a].sym.st_size, 6u);
    EXPECT_EQ(syms[a].sym.st_shndx, text());
    EXPECT_EQ(name(syms[b]), "__pa__0_1");
    EXPECT_EQ(syms[b].sym.st_shndx, SHN_UNDEF);
    EXPECT_EQ(syms[c].sym.st_info, 0x13);
    EXPECT_EQ(syms[c].sym.st_name, 0u);
    EXPECT_EQ(syms[desc.symbolIndex("main")].sym.st_size, 10u);
    EXPECT_EQ(syms[desc.symbolIndex("helper")].sym.st_value, 12u);
}

TEST_F(ElfWrite, NamesAndDataNeedNotOutliveTheCall)
{
    {
        ElfWriter w(file);
        for (int i = 0; i < 3; ++i) {
            std::string name = "__pa__0_" + std::to_string(i);
            std::vector<uint8_t> body = {0x08, 0x95};
            uint32_t s = w.CreateSection(("." + name).c_str(), SHT_PROGBITS, SHF_ALLOC | SHF_EXECINSTR, 2, 1, 2, 0,
                                         0, body.data(), ELF_T_BYTE);
            w.CreateSymbol(name.c_str(), s, 0, 2, 0x12, 8);
            body.assign(2, 0xEE);
            name.assign(name.size(), 'x');
        }
        w.Save();
    }
    Reread r(file);
    EXPECT_EQ(r.bytes(".__pa__0_2"), (std::vector<uint8_t>{0x08, 0x95}));
    std::vector<SymbolEntry> syms = r.symbols();
    EXPECT_STREQ(r.obj.GetSymbolName(syms.back().symtab->sh_link, syms.back().sym.st_name), "__pa__0_2");
}

TEST_F(ElfWrite, RelocationSetters)
{
    {
        ElfWriter w(file);
        w.SetRelocOffset(rela(0), 0x20);
        w.SetRelocType(rela(1), R_QEL_NONE);
        w.SetRelocAddend(rela(2), -8);
        w.Save();
    }
    std::vector<RelocationEntry> relocs = Reread(file).relocs();
    ASSERT_EQ(relocs.size(), 3u);
    EXPECT_EQ(relocs[0].offset, 0x20u);
    EXPECT_EQ(relocs[0].type, R_QEL_CALL);
    EXPECT_EQ(relocs[1].type, R_QEL_NONE);
    EXPECT_EQ(relocs[1].symbol, desc.symbolIndex("helper"));
    EXPECT_EQ(relocs[1].offset, 6u);
    EXPECT_EQ(relocs[2].addend, -8);
    EXPECT_EQ(relocs[2].type, R_QEL_CALL);

    ElfWriter w(file);
    RelocRef notReloc{1, 0, text(), 0};
    EXPECT_PA_THROW(w.SetRelocOffset(notReloc, 0), PAException, "address is not in a reloc section",
                    "SetRelocOffsetInternal");
    EXPECT_PA_THROW(w.SetRelocType(notReloc, 0), PAException, "address is not in a reloc section",
                    "SetRelocTypeInternal");
    EXPECT_PA_THROW(w.SetRelocAddend(notReloc, 0), PAException, "address is not in a reloca section",
                    "SetRelocAddend");
    EXPECT_PA_THROW(w.DeleteReloc(notReloc), PAException, "address is not in a reloc section", "DeleteReloc");
    EXPECT_PA_THROW(w.SetRelocOffset(rela(3), 0), ElfErrorExn, "elf_getrel/elf_getrela", "SetRelocOffsetInternal");
    EXPECT_PA_THROW(w.SetRelocOffset({1, 0, 999, 0}, 0), ElfErrorExn, "elf_getscn", "SetRelocOffsetInternal");
}

TEST_F(ElfWrite, RelAddendCannotBeSet)
{
    std::string p = make("rel.o", "section .text code rel\nlabel x\nreloc R_QEL_CALL x\ninsn \"CALL k\" 0\n");
    qelgen::ObjectDesc d = qelgen::parse("section .text code rel\nlabel x\nreloc R_QEL_CALL x\n").objects[0];
    ElfWriter w(p);
    EXPECT_PA_THROW(w.SetRelocAddend({1, 0, d.relocSectionIndex(".text"), 0}, 1), PAException,
                    "address is not in a reloca section", "SetRelocAddend");
    w.SetRelocOffset({1, 0, d.relocSectionIndex(".text"), 0}, 2);
}

TEST_F(ElfWrite, DeletedRelocationsShiftTheRestDown)
{
    {
        ElfWriter w(file);
        w.DeleteReloc(rela(0));
        w.Save();
    }
    std::vector<RelocationEntry> relocs = Reread(file).relocs();
    ASSERT_EQ(relocs.size(), 2u);
    EXPECT_EQ(relocs[0].index, 0u);
    EXPECT_EQ(relocs[0].offset, 6u);
    EXPECT_EQ(relocs[1].index, 1u);
    EXPECT_EQ(relocs[1].addend, 4);

    // A relocation section left without entries is valid and has nothing
    // to visit.
    {
        ElfWriter w(file);
        w.DeleteReloc(rela(1));
        w.DeleteReloc(rela(0));
        EXPECT_PA_THROW(w.DeleteReloc(rela(0)), PAException, "Cannot replace contents past section length",
                        "ReplaceData");
        w.Save();
    }
    Reread r(file);
    EXPECT_EQ(r.section(".rela.text").shdr->sh_size, 0u);
    EXPECT_TRUE(r.relocs().empty());
}

TEST_F(ElfWrite, RefusedInputs)
{
    std::string text = path("notes.txt");
    qelgen::writeFile(text, std::vector<uint8_t>(64, 'x'));
    EXPECT_PA_THROW(ElfWriter w(text), ElfErrorExn, "Not an ELF file", "ElfWriter");
    std::string archive = make("lib.a", "archive\nsection .text code\ninsn NOP\n");
    EXPECT_PA_THROW(ElfWriter w(archive), ElfErrorExn, "Not an ELF file", "ElfWriter");
    EXPECT_THROW(ElfWriter w(path("missing.o")), std::system_error);

    std::string bare = make("bare.o", "object bare.o nosymtab\nsection .text code\ninsn NOP\n");
    ElfWriter w(bare);
    EXPECT_PA_THROW(w.CreateSymbol("x", 1, 0, 0, 0x12, 0), PAException, "Unable to find symtab section",
                    "CreateSymbol");
    EXPECT_PA_THROW(w.CreateSectionSymbol(1), PAException, "Unable to find symtab section", "CreateSectionSymbol");
    EXPECT_PA_THROW(w.SetSymbolSize(1, 0), PAException, "Unable to find symtab section", "UpdateSymbol");
    EXPECT_PA_THROW(w.CreateRelocInternal(R_QEL_32, {1, 0}, 0, 0), PAException, "Unable to find symtab section",
                    "CreateRelocInternal");
    EXPECT_PA_THROW(w.AppendData(99, "x", 1), ElfErrorExn, "elf_getscn", "AppendData");
}
