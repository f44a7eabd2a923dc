// A short, deterministic fuzz run: damaged objects and archives must give
// the reader's exceptions, never a crash or a hang.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "ObjGen.h"
#include "TestSupport.h"
#include "pa/Arch.h"
#include "pa/Elf.h"

using namespace pa;

namespace {



// Reads everything the outliner reads; returns the number of items seen.
size_t walk(const std::string &path)
{
    // The total only mixes offsets, string lengths and byte values. survives() discards it, and
    // what matters is that each read needed to compute it has been made.
    size_t seen = 0;
    ElfFile file(path, O_RDONLY, 1);
    for (uint32_t n = 0; file.currentName(); file.next(), ++n) {
        ElfObject obj(file, n);
        if (file.isArchive())
            seen += file.currentObjectOffset() + file.currentObjectSize();
        for (const ElfSection &s : SectionIterator(obj, 1)) {
            const char *name = obj.GetSectionName(s);
            seen += name ? strlen(name) : 0;
            auto bytes = obj.GetData(s);
            // Adding up the bytes touches the whole span, so one that reached beyond its backing
            // memory could fault here instead of going unnoticed.
            for (uint8_t b : bytes)
                seen += b;
            if (s.shdr->sh_flags & SHF_EXECINSTR) {
                for (size_t off = 0; off < bytes.size();) {
                    // A refused instruction moves the offset on by one 16-bit word, so undecodable
                    // bytes at 6 resume the walk at 8 and cannot hold it in place.
                    try {
                        off += QELInstruction::Decode(bytes.subspan(off)).length();
                    } catch (const PAException &) {
                        off += 2;
                    }
                }
            }
        }
        for (const SymbolEntry &e : SymbolIterator(obj)) {
            const char *name = obj.GetSymbolName(e.symtab->sh_link, e.sym.st_name);
            seen += name ? strlen(name) : 1;
        }
        for (const RelocationEntry &r : RelocationIterator(obj))
            seen += r.offset + r.symbol;
    }
    return seen;
}

// What a damaged input may raise.
bool survives(const std::string &path)
{
    // A complete read and a refusal both count as success, so the result is true whenever this
    // returns. An exception of another type leaves the function and fails the test.
    try {
        walk(path);
    } catch (const PAException &) {
    } catch (const std::system_error &) {
    } catch (const std::out_of_range &) {
    }
    return true;
}

class ElfFuzz : public patest::ScratchTest {};

} // namespace

TEST_F(ElfFuzz, EveryTruncationIsHandled)
{
    std::vector<uint8_t> object = qelgen::build(patest::kSampleObject);
    std::string p = path("cut.o");
    // Starts with an empty file and stops one byte short of the whole object. The same path is
    // rewritten each time, after walk() has destroyed its ElfFile.
    for (size_t len = 0; len < object.size(); ++len) {
        qelgen::writeFile(p, std::span(object.data(), len));
        ASSERT_TRUE(survives(p)) << len;
    }
}

TEST_F(ElfFuzz, DamagedObjectsAndArchivesAreHandled)
{
    std::vector<uint8_t> object = qelgen::build(patest::kSampleObject);
    std::string two = std::string("object one.o\n") + patest::kSampleObject +
                      "object a_long_second_member_name.o\n" + patest::kSampleObject;
    std::vector<uint8_t> archive = qelgen::build(two);
    // The fixed seed repeats the same damage on each run. The generator carries on from round to
    // round, so replaying a failed round means running those before it too.
    std::mt19937 rng(20240611);
    std::string p = path("damaged");
    const uint8_t interesting[] = {0x00, 0x01, 0x7F, 0x80, 0xFF, 0x10, 0x40};
    for (int round = 0; round < 3000; ++round) {
        // Rounds 2, 5, 8 and so on damage the archive, which makes 1000 of the 3000; the others
        // damage the plain object.
        std::vector<uint8_t> bytes = round % 3 == 2 ? archive : object;
        int changes = 1 + static_cast<int>(rng() % 8);
        for (int c = 0; c < changes; ++c) {
            size_t at = rng() % bytes.size();
            bytes[at] = rng() % 2 ? static_cast<uint8_t>(rng()) : interesting[rng() % sizeof interesting];
        }
        // About one round in eight is also cut, to a length below the current one and possibly to
        // zero.
        if (rng() % 8 == 0)
            bytes.resize(rng() % bytes.size());
        qelgen::writeFile(p, bytes);
        ASSERT_TRUE(survives(p)) << "round " << round;
    }
}

TEST_F(ElfFuzz, DamagedObjectsCanBeRewrittenOrAreRefused)
{
    std::vector<uint8_t> object = qelgen::build(patest::kSampleObject);
    std::mt19937 rng(7);
    std::string p = path("damaged.o");
    const uint8_t call[] = {0x0E, 0x94, 0x00, 0x00};
    for (int round = 0; round < 1000; ++round) {
        std::vector<uint8_t> bytes = object;
        int changes = 1 + static_cast<int>(rng() % 4);
        for (int c = 0; c < changes; ++c)
            bytes[rng() % bytes.size()] = static_cast<uint8_t>(rng());
        qelgen::writeFile(p, bytes);
        // The first refusal skips the remaining edits and Save(). Unlike survives(), this does not
        // accept std::out_of_range, so one raised by the writer fails the test.
        try {
            ElfWriter w(p);
            // The index returned here is what the relocation refers to, so the symbol has to be
            // created first.
            uint32_t sym = w.CreateSymbol("__pa__0_0", 1, 0, 4, 0x12, 8);
            w.CreateRelocInternal(R_QEL_CALL, {1, 0}, sym, 0);
            w.ReplaceData(1, 2, 4, call, 4);
            w.DeleteReloc({1, 0, 5, 0});
            w.Save();
        } catch (const PAException &) {
        } catch (const std::system_error &) {
        }
        // The writer is gone by now. Whatever it left at the path, rewritten or still damaged,
        // must again be read or refused.
        ASSERT_TRUE(survives(p)) << "round " << round;
    }
}
