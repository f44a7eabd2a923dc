/*
 * Builds small objects and archives from text descriptions, writes them to scratch files and
 * compares what the ELF reader returns with what was described. In most tests an ElfFile opens the
 * file and steps through its objects, an ElfObject is made from the current one, and the section,
 * symbol and relocation iterators or the name and data lookups are checked on it. Many expected
 * indices come from parsing the same description again, so they follow changes to the sample. The
 * remaining tests cover input that is skipped or refused, and the text of the exceptions.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "ObjGen.h"
#include "TestSupport.h"
#include "pa/Elf.h"

using namespace pa;

namespace {

const char *const kObject = patest::kSampleObject;

// Adds nothing to the base fixture; it gives these tests a suite name of their own and inherits
// path() and make().
class ElfRead : public patest::ScratchTest {};

} // namespace

TEST_F(ElfRead, PlainObjectIsItsOwnOnlyObject)
{
    std::string p = make("main.o", kObject);
    // The 3 comes back from obj.fileNumber() below, which ties an object to the file it was opened
    // from.
    ElfFile file(p, O_RDONLY, 3);
    EXPECT_FALSE(file.isArchive());
    ASSERT_NE(file.currentObject(), nullptr);
    EXPECT_STREQ(file.currentName(), p.c_str());
    ElfObject obj(file, 0);
    EXPECT_EQ(obj.fileNumber(), 3u);
    EXPECT_EQ(obj.name(), p);
    EXPECT_PA_THROW(file.currentObjectOffset(), ElfErrorExn, "Not an archive file", "currentObjectOffset");
    EXPECT_PA_THROW(file.currentObjectSize(), ElfErrorExn, "Not an archive file", "currentObjectSize");
    // A single step exhausts a plain file. Name and object both turn null, and loops over
    // currentName() rely on that to stop.
    file.next();
    EXPECT_EQ(file.currentName(), nullptr);
    EXPECT_EQ(file.currentObject(), nullptr);
}

TEST_F(ElfRead, SixtyFourBitObjectsArePassedOver)
{
    std::string plain = make("wide.o", "object wide.o class64\nsection .text code\ninsn NOP\n");
    ElfFile file(plain);
    // Opening succeeds even though nothing is usable: the file is already at its end, with no
    // exception raised.
    EXPECT_EQ(file.currentName(), nullptr);

    std::string archive = make("wide.a", "object a.o class64\nsection .text code\ninsn NOP\nobject b.o class64\n");
    ElfFile ar(archive);
    EXPECT_TRUE(ar.isArchive());
    EXPECT_EQ(ar.currentName(), nullptr);
}

TEST_F(ElfRead, ArchiveYieldsItsThirtyTwoBitMembersWhereTheyLie)
{
    // With a symbol index and a long-name table, which are no objects.
    std::vector<qelgen::ArchiveMember> members;
    // The 64-bit member sits between the two 32-bit ones, so next() has to skip it in mid-archive
    // and not just at the start or end.
    for (const char *d : {"object first.o\nsection .text code\nlabel start\ninsn NOP\n", "object wide.o class64\n",
                          "object a_member_with_a_long_name.o\nsection .text code\ninsn RET\n"}) {
        qelgen::Description desc = qelgen::parse(d);
        members.push_back({desc.objects[0].name, qelgen::buildObject(desc.objects[0]), {"start"}});
    }
    std::vector<uint8_t> archive = qelgen::buildArchive(members);
    std::string p = path("lib.a");
    qelgen::writeFile(p, archive);

    ElfFile file(p);
    std::vector<std::string> names;
    for (; file.currentName(); file.next()) {
        names.push_back(file.currentName());
        const auto &member = names.back() == "first.o" ? members[0].bytes : members[2].bytes;
        uint32_t offset = file.currentObjectOffset(), size = file.currentObjectSize();
        ASSERT_EQ(size, member.size());
        ASSERT_LE(offset + size, archive.size());
        // The offset leads to the member's contents, not to its archive header, so the slice must
        // equal the built object byte for byte.
        EXPECT_EQ(std::vector<uint8_t>(archive.begin() + offset, archive.begin() + offset + size), member);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"first.o", "a_member_with_a_long_name.o"}));
}

TEST_F(ElfRead, FilesThatAreNoElfAreRefused)
{
    std::string text = path("notes.txt");
    qelgen::writeFile(text, std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o', '\n'});
    EXPECT_PA_THROW(ElfFile file(text), ElfErrorExn, "Not an ELF file", "ElfFile");
    std::string empty = path("empty.o");
    qelgen::writeFile(empty, std::vector<uint8_t>{});
    EXPECT_THROW(ElfFile file(empty), ElfErrorExn);

    // A file that cannot be opened is reported as a system error carrying errno, not as an
    // ElfErrorExn. ADD_FAILURE covers the case where nothing is thrown.
    try {
        ElfFile file(path("missing.o"));
        ADD_FAILURE();
    } catch (const std::system_error &e) {
        EXPECT_EQ(e.code().value(), ENOENT);
        EXPECT_EQ(e.code().category(), std::system_category());
    }
}

TEST_F(ElfRead, SectionsFromAStartIndex)
{
    qelgen::Description desc = qelgen::parse(kObject);
    const qelgen::ObjectDesc &od = desc.objects[0];
    std::string p = make("main.o", kObject);
    ElfFile file(p);
    ElfObject obj(file, 0);
    size_t count = obj.NumSections();
    // The described sections, four relocation sections, .symtab, .strtab, .shstrtab.
    EXPECT_EQ(count, 1 + od.sections.size() + 4 + 3);

    std::vector<std::string> names;
    for (const ElfSection &s : SectionIterator(obj, 1))
        names.push_back(obj.GetSectionName(s));
    // The walk began at section 1, so names[i] belongs to section i + 1: names[4] is section 5,
    // the first relocation section, and names[7] is section 8, the last one.
    ASSERT_EQ(names.size(), count - 1);
    EXPECT_EQ(names[0], ".text");
    EXPECT_EQ(names[4], ".rela.text");
    EXPECT_EQ(names[7], ".rel.stack.descriptors");
    EXPECT_EQ(names.back(), ".shstrtab");

    // Index 0 gives an iterator that is already at its end, just as a start at the section count
    // does, so callers have to begin at 1 to see anything.
    EXPECT_TRUE(SectionIterator(obj, 0).atEnd());
    EXPECT_TRUE(SectionIterator(obj, static_cast<uint32_t>(count)).atEnd());
    SectionIterator last(obj, static_cast<uint32_t>(count - 1));
    EXPECT_EQ(last->index, count - 1);
    EXPECT_TRUE((++last).atEnd());

    ElfSection text = obj.GetSection(od.sectionIndex(".text"));
    auto bytes = obj.GetData(text);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), od.sections[0].bytes);
    EXPECT_PA_THROW(obj.GetSection(999), ElfErrorExn, "elf_getscn", "GetSection");
}

TEST_F(ElfRead, SymbolsInIndexOrderWithTheirNames)
{
    qelgen::ObjectDesc od = qelgen::parse(kObject).objects[0];
    std::string p = make("main.o", kObject);
    ElfFile file(p);
    ElfObject obj(file, 0);
    std::vector<std::string> names;
    uint32_t expectIndex = 0;
    for (const SymbolEntry &e : SymbolIterator(obj)) {
        EXPECT_EQ(e.index, expectIndex++);
        // The symbol table follows the null section, the four described ones and the four
        // relocation sections, which puts it at index 9.
        EXPECT_EQ(e.symtabIndex, od.sections.size() + 4 + 1);
        const char *name = obj.GetSymbolName(e.symtab->sh_link, e.sym.st_name);
        // A null pointer would show up as "(null)", so the empty strings expected below prove that
        // unnamed symbols yield a real, empty name.
        names.push_back(name ? name : "(null)");
    }
    // Null, four section symbols, the local, then the globals.
    EXPECT_EQ(names, (std::vector<std::string>{"", "", "", "", "", "helper", "main", "printf"}));

    SymbolIterator it(obj);
    // The iterator starts at the null symbol, so as many steps as the index of main, 6 in the
    // sample, land on it.
    for (uint32_t i = 0; i < od.symbolIndex("main"); ++i)
        ++it;
    EXPECT_EQ(it->sym.st_info, 0x12);
    EXPECT_EQ(it->sym.st_size, 16u);
    EXPECT_EQ(it->sym.st_shndx, od.sectionIndex(".text"));

    // Offsets at or past the end of the string table give no name.
    uint32_t strtab = it->symtab->sh_link;
    auto size = obj.GetData(obj.GetSection(strtab)).size();
    EXPECT_EQ(obj.GetSymbolName(strtab, static_cast<uint32_t>(size)), nullptr);
    EXPECT_EQ(obj.GetSymbolName(strtab, 100000), nullptr);
    // The last byte of the table is still a valid offset, which fixes the limit exactly between
    // size - 1 and size.
    EXPECT_NE(obj.GetSymbolName(strtab, static_cast<uint32_t>(size - 1)), nullptr);
}

TEST_F(ElfRead, NoSymbolTableNoSymbols)
{
    std::string p = make("bare.o", "object bare.o nosymtab\nsection .text code\ninsn NOP\n");
    ElfFile file(p);
    ElfObject obj(file, 0);
    // Without a table not even the null symbol is produced, and the missing table is no error.
    EXPECT_TRUE(SymbolIterator(obj).atEnd());
}

TEST_F(ElfRead, RelocationsOfAllocatedAndDescriptorSectionsOnly)
{
    qelgen::ObjectDesc od = qelgen::parse(kObject).objects[0];
    std::string p = make("main.o", kObject);
    ElfFile file(p);
    ElfObject obj(file, 0);
    std::vector<RelocationEntry> seen;
    for (const RelocationEntry &r : RelocationIterator(obj))
        seen.push_back(r);
    // Not those of .debug_info, which is not allocated.
    uint32_t symtab = static_cast<uint32_t>(od.sections.size() + 4 + 1);
    // Whole entries are compared, in order, so an additional relocation, a missing one or a
    // changed order fails as well as a wrong field.
    std::vector<RelocationEntry> expected = {
        {SHT_RELA, od.sectionIndex(".text"), 0, 2, 18, od.symbolIndex("helper"), 2,
         od.relocSectionIndex(".text"), symtab},
        {SHT_RELA, od.sectionIndex(".data"), 0, 0, 4, od.symbolIndex("main"), 0, od.relocSectionIndex(".data"),
         symtab},
        {SHT_REL, od.sectionIndex(".stack.descriptors"), 0, 0, 1, od.symbolIndex("main"), 0,
         od.relocSectionIndex(".stack.descriptors"), symtab},
    };
    EXPECT_EQ(seen, expected);
    RelocationIterator end(obj);
    while (!end.atEnd())
        ++end;
    // Dereferencing at the end yields a default entry, so a loop has to test atEnd() and not the
    // value.
    EXPECT_EQ(*end, RelocationEntry{});
}

TEST_F(ElfRead, ErrorsReportWhereAndWhatFailed)
{
    std::string p = make("main.o", kObject);
    ElfFile file(p);
    ElfObject obj(file, 0);
    try {
        obj.GetSection(999);
        FAIL();
    } catch (const ElfErrorExn &e) {
        EXPECT_NE(e.elfErrno(), 0);
        std::string report = e.report();
        // The line number is taken from the exception itself, so edits that move the throw within
        // the reader do not break this check.
        std::string prefix = "ElfFile.cpp@" + std::to_string(e.line()) + ": GetSection: elf_getscn (";
        EXPECT_EQ(report.substr(0, prefix.size()), prefix);
        EXPECT_EQ(report.back(), ')');
        // The text in parentheses is compared with the message the exception holds, which leaves
        // the library's wording open.
        EXPECT_EQ(report, prefix + e.elfMessage() + ")");
    }
    try {
        PA_THROW("plain message");
    } catch (const PAException &e) {
        // gtest turns the test into a method called TestBody, and that is the function name the
        // macro picks up. A plain PAException has no library message in parentheses after its
        // text.
        EXPECT_EQ(e.report(), "test_elf_read.cpp@" + std::to_string(e.line()) + ": TestBody: plain message");
    }
}
