// A short, deterministic fuzz run of whole passes over damaged objects:
// each is left alone, rewritten into an object that reads back, or refused
// with a pa exception.
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "ObjGen.h"
#include "TestSupport.h"
#include "pa/Arch.h"
#include "pa/Elf.h"
#include "pa/PAPass.h"

using namespace pa;

namespace {

// Repeated code with relocations inside and behind it, labels and data.
const char *const kSeed = R"(
section .text code
extern var
func f0
  insn "LDI Rd,K" 0 0
  reloc R_QEL_LO8_LDI var 0 at 0
  insn "MOV Rd,Rr" 1 2
  insn "ADD Rd,Rr" 3 4
  insn "SUB Rd,Rr" 5 6
  insn "CPSE Rd,Rr" 1 2
  insn "EOR Rd,Rr" 9 10
  reloc R_QEL_13_PCREL .text 14
  insn "RJMP k" 0
  label r0 local
  insn RET
end
func f1
  insn "LDI Rd,K" 0 0
  reloc R_QEL_LO8_LDI var 0 at 16
  insn "MOV Rd,Rr" 1 2
  insn "ADD Rd,Rr" 3 4
  insn "SUB Rd,Rr" 5 6
  insn "CPSE Rd,Rr" 1 2
  insn "EOR Rd,Rr" 9 10
  insn "CALL k" 0
  reloc R_QEL_CALL f0 0 at 28
  insn RET
end
func f2
  insn "LDI Rd,K" 0 0
  reloc R_QEL_LO8_LDI var 0 at 34
  insn "MOV Rd,Rr" 1 2
  insn "ADD Rd,Rr" 3 4
  insn "SUB Rd,Rr" 5 6
  insn "CPSE Rd,Rr" 1 2
  insn "EOR Rd,Rr" 9 10
  insn RET
end
section .data data
  reloc R_QEL_16 r0 2 at 0
  reloc R_QEL_16 .text 30 at 2
  word 0 0
section .stack.descriptors progbits
  descriptor f2
)";

// Everything the next pass would read; raises what the reader raises.
void readBack(const std::string &path)
{
    // A file is walked object by object until no name is left. Section data, symbol names and
    // relocations are all fetched just to make the reader check them; the values are not used.
    ElfFile file(path, O_RDONLY, 1);
    for (uint32_t n = 0; file.currentName(); file.next(), ++n) {
        ElfObject obj(file, n);
        for (const ElfSection &s : SectionIterator(obj, 1))
            obj.GetData(s);
        // The name is looked up in the string table that the symbol's own table links to, so a
        // damaged link is noticed here too.
        for (const SymbolEntry &e : SymbolIterator(obj))
            obj.GetSymbolName(e.symtab->sh_link, e.sym.st_name);
        for (const RelocationEntry &r : RelocationIterator(obj))
            (void)r;
    }
}

class PassFuzz : public patest::ScratchTest {
protected:
    void TearDown() override
    {
        // Arch is a single shared instance, so options set by a pass would otherwise reach the
        // next test.
        Arch::instance().Init({});
        ScratchTest::TearDown();
    }
};

} // namespace

TEST_F(PassFuzz, DamagedObjectsThroughWholePasses)
{
    std::vector<uint8_t> seed = qelgen::build(kSeed);
    {
        // The seed itself is outlined.
        std::string p = path("seed.o");
        qelgen::writeFile(p, seed);
        std::ostringstream out;
        // If the undamaged seed gave nothing to outline, the rounds below would hardly touch the
        // writer, so this is asserted first.
        ASSERT_EQ(runPAPass({{p, {}, {}}}, {}, out).size(), 1u);
    }
    // The fixed seed makes round n the same damage in each run, so a round number in a failure
    // message is enough to find it again.
    std::mt19937 rng(20261217);
    const uint8_t interesting[] = {0x00, 0x01, 0x02, 0x04, 0x0E, 0x7F, 0x80, 0xFF, 0x94, 0x95};
    std::string p = path("damaged.o");
    // The time limit bounds the run on slow machines. It only decides how many rounds are done,
    // not what a round contains.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    int rewritten = 0, refused = 0, untouched = 0;
    for (int round = 0; round < 3000 && std::chrono::steady_clock::now() < until; ++round) {
        std::vector<uint8_t> bytes = seed;
        int changes = 1 + static_cast<int>(rng() % 6);
        for (int c = 0; c < changes; ++c) {
            size_t at = rng() % bytes.size();
            // Half of the changes write a random byte, the other half a value from the list above.
            // A change may hit a byte twice or leave it as it was.
            bytes[at] = rng() % 2 ? static_cast<uint8_t>(rng()) : interesting[rng() % sizeof interesting];
        }
        // About one round in sixteen also cuts the file short, at times to nothing.
        if (rng() % 16 == 0)
            bytes.resize(rng() % bytes.size());
        qelgen::writeFile(p, bytes);
        std::ostringstream out;
        PASettings settings;
        // Both settings come from the round number and not from the generator, so they do not
        // disturb its sequence. Any six rounds in a row cover all four combinations.
        settings.verbose = round % 2 == 0;
        settings.descriptors = round % 3 == 0;
        std::vector<std::string> written;
        try {
            written = runPAPass({{p, {}, {}}}, settings, out);
        } catch (const PAException &) {
            // Only PAException counts as a refusal; another exception type leaves the test and
            // fails it.
            ++refused;
            continue;
        }
        if (written.empty()) {
            ++untouched;
            // An empty result promises that the file was not written, so it must match byte for
            // byte.
            ASSERT_EQ(qelgen::readFile(p), bytes) << "round " << round;
            continue;
        }
        ++rewritten;
        try {
            // The next pass would read this file, so a rewritten object that the reader refuses is
            // an error even when its input was damaged.
            readBack(p);
        } catch (const PAException &e) {
            FAIL() << "round " << round << ": rewritten object does not read back: " << e.what();
        }
    }
    // Guards against a run that proves nothing: damage has to lead at least once to a rewrite and
    // at least once to a refusal or an untouched file.
    EXPECT_GT(rewritten, 0);
    EXPECT_GT(refused + untouched, 0);
}
