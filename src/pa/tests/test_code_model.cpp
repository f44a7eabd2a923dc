// The code model over generated objects: which symbols and relocations it
// keeps, how code sections are cut into regions, blocks and their printing.
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "ModelSupport.h"
#include "pa/BitVector.h"
#include "pa/Block.h"
#include "pa/CodeModel.h"

using namespace pa;

namespace {

class CodeModelTest : public patest::ModelTest {};

// Renders a value through its stream operator, so the tests can pin down the exact text that
// relocations and bit vectors print.
template <typename T> std::string printed(const T &value)
{
    std::ostringstream s;
    s << value;
    return s.str();
}

// Skipped regions are counted along with the blocks, so for a section cut without gaps the lengths
// add up to its size.
std::vector<uint32_t> regionLengths(const patest::LoadedModel &m)
{
    std::vector<uint32_t> lengths;
    for (const patest::Region &r : m.regions)
        lengths.push_back(r.length);
    return lengths;
}

} // namespace

// Covers the filter on symbols, their order by address, and the flags each kept symbol gets. The
// .text offsets are f and twin at 0, inner at 2, quiet at 4 and named at 6, and the section ends
// at 8.
TEST_F(CodeModelTest, SymbolsThatAreKept)
{
    // The list after the description holds function names to ignore. It gives named the same flag
    // that quiet gets from its "other 4".
    load(R"(
section .text code
func f
  insn NOP
  label inner
  label hidden local
  insn RET
end
symbol twin .text 0 4 0x12 0
symbol odd .text 9 0 0x10 0
func quiet other 4
  insn RET
end
func named
  insn RET
end
extern ext
section .data data
  byte 1 2
symbol obj .data 0 1 0x11 0
)",
         {"named"});
    std::vector<std::string> names;
    for (const auto &[address, s] : m.model.symbols())
        names.push_back(s->name);
    // By Address; symbols that share one in symbol-table order. The local
    // label, the data object and the data section's symbol are dropped.
    EXPECT_EQ(names, (std::vector<std::string>{"ext", ".text", "f", "twin", "inner", "quiet", "named", "odd"}));

    // The three are the section symbol .text, f and twin. The section symbol counts here but is no
    // function, so the lookup below passes over it.
    EXPECT_EQ(m.model.countSymbolsAt(text(0)), 3u);
    EXPECT_EQ(m.model.functionContaining(text(2)), &m.symbol("f")); // the first of the two at 0
    // Described with value 9 but kept as 8: the low bit is dropped, which puts the symbol on an
    // instruction boundary.
    EXPECT_EQ(m.symbol("odd").value, 8u);
    // An undefined symbol stays in section 0, which sorts it ahead of .text in the list above, and
    // it has no VMA.
    EXPECT_EQ(m.symbol("ext").section, 0u);
    EXPECT_FALSE(m.symbol("ext").vmaKnown);
    EXPECT_TRUE(m.symbol("f").vmaKnown);

    struct Case {
        const char *name;
        bool isFunction, ignored;
    } cases[] = {
        {"f", true, false},      {"twin", true, false},  {"quiet", true, true},  {"named", true, true},
        {"inner", false, false}, {".text", false, false}, {"ext", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(m.symbol(c.name).isFunction, c.isFunction);
        EXPECT_EQ(m.symbol(c.name).ignored, c.ignored);
        EXPECT_TRUE(m.symbol(c.name).sizeAdjustable);
    }

    EXPECT_TRUE(m.model.sectionHasFunctions(text(0)));
    // The section is looked up by its start address, so offset 2 of the same section gives false.
    EXPECT_FALSE(m.model.sectionHasFunctions(text(2)));
    EXPECT_FALSE(m.model.sectionHasFunctions({1, 0, 2, 0}));
    // The names are the pool's.
    EXPECT_EQ(m.model.internName("inner"), m.symbol("inner").name);
    EXPECT_EQ(m.model.internName(nullptr), nullptr);
}

// Follows relocations from the object into the model, by place and by target. In .text the CALL is
// at 0, the NOPs at 4 and 6, the RJMP at 8, and g starts at 10.
TEST_F(CodeModelTest, RelocationsAndTheirTargets)
{
    load(R"(
section .text code
func f
  reloc R_QEL_CALL g 2
  insn "CALL k" 0
  reloc 40 g
  insn NOP
  reloc R_QEL_NONE g
  insn NOP
  reloc R_QEL_13_PCREL hidden
  insn "RJMP k" 0
end
func g
  label hidden local
  insn NOP
  insn RET
end
section .rodata data rel
  reloc R_QEL_16 f at 0
  byte 0 0
)");
    EXPECT_EQ(m.output(), "Warning: unrecognized relocation type: 40 in object " + path("t.o") + "\n");

    std::vector<Relocation *> call = m.model.relocationsAt(text(0));
    ASSERT_EQ(call.size(), 1u);
    EXPECT_EQ(printed(*call[0]), "Reloc(RELA, R_QEL_CALL, 2, 0, Address(file: 1, obj: 0, sec: 1, off: 0))");
    // The target is symbol plus addend: g at 10 plus 2 gives 12, the RET inside g rather than its
    // start.
    EXPECT_EQ(TargetVMA(*call[0]), 12u);
    EXPECT_EQ(call[0]->target(), text(12));
    EXPECT_EQ(m.model.referencesTo(text(12)), call);
    EXPECT_EQ(call[0]->ref.sec, 3u); // .rela.text
    EXPECT_EQ(call[0]->ref.entry, 0u);

    // A type the model does not know draws the warning above, yet the entry is kept under a
    // placeholder name and still counts as a reference to g.
    std::vector<Relocation *> unknown = m.model.relocationsAt(text(4));
    ASSERT_EQ(unknown.size(), 1u);
    EXPECT_EQ(printed(*unknown[0]), "Reloc(RELA, R_QEL_ME_TOO, 0, 4, Address(file: 1, obj: 0, sec: 1, off: 4))");
    EXPECT_EQ(m.model.countRelocationsAt(text(6)), 0u); // type 0 is dropped

    // Against a symbol that was not accepted: no symbol, not a reference.
    std::vector<Relocation *> local = m.model.relocationsAt(text(8));
    ASSERT_EQ(local.size(), 1u);
    EXPECT_EQ(local[0]->symbol, nullptr);
    EXPECT_EQ(m.model.symbolByKey(local[0]->symbolKey), nullptr);
    EXPECT_PA_THROW(TargetVMA(*local[0]), PAException, "Cannot compute target VMA for reloc without symbol",
                    "TargetVMA");
    // Both g and hidden lie at 10, but only the entry against g is listed, since the one against
    // hidden has no symbol to resolve.
    EXPECT_EQ(m.model.referencesTo(text(10)), unknown);

    // A REL entry of a section that was never placed.
    std::vector<Relocation *> data = m.model.relocationsAt({1, 0, 2, 0});
    ASSERT_EQ(data.size(), 1u);
    EXPECT_FALSE(data[0]->isRela());
    EXPECT_FALSE(data[0]->vmaKnown);
    // The REL form prints one number fewer than the RELA form, having no addend of its own.
    EXPECT_EQ(printed(*data[0]), "Reloc(REL, R_QEL_16, 0, Address(file: 1, obj: 0, sec: 2, off: 0))");
    EXPECT_TRUE(call[0]->vmaKnown);

    // The end of the range is exclusive: up to 8 it finds the entries at 0 and 4, up to 9 also the
    // one at 8. A reversed range is empty, not an error.
    EXPECT_EQ(m.model.relocationsIn(text(0), text(8)).size(), 2u);
    EXPECT_EQ(m.model.relocationsIn(text(0), text(9)).size(), 3u);
    EXPECT_TRUE(m.model.relocationsIn(text(9), text(0)).empty());
}

TEST_F(CodeModelTest, CodeOutsideFunctionsMakesNoBlockButTakesItsVMA)
{
    load(R"(
section .text code
  insn NOP
func f
  insn NOP
  insn RET
end
  insn NOP
  insn NOP
func g
  insn RET
end
  word 0xFFFF
section .text.b code
func k
  insn RET
end
)");
    // One row for each region in address order. Skipped regions still advance the VMA, so .text
    // takes 14 bytes and .text.b starts at 14 although only 6 bytes of .text are in blocks.
    struct Expected {
        uint32_t sec, off, vma, length;
        bool skip;
    } expected[] = {
        {1, 0, 0, 2, true}, {1, 2, 2, 4, false}, {1, 6, 6, 4, true}, {1, 10, 10, 2, false},
        // Bytes that are no instruction are fine where nothing is outlined.
        {1, 12, 12, 2, true},
        {2, 0, 14, 2, false},
    };
    ASSERT_EQ(m.regions.size(), std::size(expected));
    for (size_t i = 0; i < m.regions.size(); ++i) {
        SCOPED_TRACE(i);
        const patest::Region &r = m.regions[i];
        EXPECT_EQ(r.address, (Address{1, 0, expected[i].sec, expected[i].off}));
        EXPECT_EQ(r.vma, expected[i].vma);
        EXPECT_EQ(r.length, expected[i].length);
        EXPECT_EQ(r.skip, expected[i].skip);
        EXPECT_FALSE(r.isData);
    }
    // Only f, g and k become blocks; the three skipped regions are not in this count.
    EXPECT_EQ(m.vmem.size(), 3u);
    ASSERT_NE(m.blockAt(14), nullptr);
    EXPECT_EQ(m.blockAt(14)->address(), (Address{1, 0, 2, 0}));
    EXPECT_EQ(m.vmaOf("k"), 14u);
}

// Here big starts at 2 and claims 100 bytes, so it would end at 102 while the section ends at 6.
// The rest of the section, 4 bytes, becomes one skipped region, and f before it is unaffected.
TEST_F(CodeModelTest, FunctionReachingPastItsSectionIsSkippedToTheEnd)
{
    m.model.setVerbose(true);
    load(R"(
section .text code
func f
  insn RET
end
func big size 100
  insn NOP
  insn RET
end
)");
    EXPECT_EQ(regionLengths(m), (std::vector<uint32_t>{2, 4}));
    EXPECT_TRUE(m.regions[1].skip);
    EXPECT_FALSE(m.symbol("big").sizeAdjustable);
    EXPECT_TRUE(m.symbol("f").sizeAdjustable);
    EXPECT_EQ(m.output(), "Block (and remaining section contents) @ Address(file: 1, obj: 0, sec: 1, off: 2)in func "
                          "big ending at Address(file: 1, obj: 0, sec: 1, off: 102) ignored as it extends past "
                          "section: Address(file: 1, obj: 0, sec: 1, off: 0)\n\n");
}

// A block ends after a call, branch, jump or return. In f, NOP and the 4-byte CALL make 6, NOP and
// BREQ 4, NOP and RJMP 4, and RET 2.
TEST_F(CodeModelTest, ControlTransfersEndBlocks)
{
    const char *description = R"(
section .text code
func f
  insn NOP
  insn "CALL k" 0
  insn NOP
  insn "BREQ k" 0
  insn NOP
  insn "RJMP k" 0
  insn RET
end
func kept other 8
  insn "RCALL k" 0
  insn "CALL k" 0
  insn NOP
  insn "BRNE k" 0
  insn RET
end
)";
    struct Case {
        std::vector<std::string> options;
        std::vector<uint32_t> lengths;
    } cases[] = {
        {{}, {6, 4, 4, 2, 2, 4, 4, 2}},
        // Calls stay inside the blocks of outlined functions only.
        {{"outline-calls"}, {6, 4, 4, 2, 10, 2}},
    };
    for (const Case &c : cases) {
        // The options must be set before the load, because that is when the blocks are cut. With
        // outline-calls, RCALL, CALL, NOP and BRNE in kept join into 2+4+2+2 = 10 bytes, while f
        // is cut as before.
        Arch::instance().Init(c.options);
        patest::LoadedModel model;
        model.load({make("t.o", description)});
        EXPECT_EQ(regionLengths(model), c.lengths);
    }
}

TEST_F(CodeModelTest, InstructionCutBySectionEnd)
{
    // The last word opens an instruction longer than the 2 bytes left in the section, so the load
    // itself throws instead of producing a short block.
    EXPECT_PA_THROW(load("section .text code\nfunc f\n  insn NOP\n  word 0x940E\nend\n"), PAException,
                    "Instruction extends beyond end of region", "forwardCodeBlock");
}

TEST_F(CodeModelTest, BlocksAndSplitting)
{
    load(R"(
section .text code
func f
  insn NOP
  insn "LDI Rd,K" 1 2
  insn RET
end
section .text.b code
func g
  insn RET
end
)");
    Section &section = *m.sections[0];
    Block *block = section.blocks()[0].get();
    ASSERT_EQ(block->size(), 6u);
    // Low byte of the LDI word, as words are stored little-endian. It differs from its neighbours,
    // so it shows after the split which bytes moved.
    EXPECT_EQ((*block)[2], 0x21);
    EXPECT_THROW((*block)[6], std::out_of_range);
    EXPECT_PA_THROW(BasicBlock(nullptr, 0, &m.model, {}, 0), PAException, "nullptr passed to Block ctor", "Block");

    EXPECT_PA_THROW(SplitBlock(section, nullptr, 2), PAException, "NULL or data block", "SplitBlock");
    DataBlock data(block->data(), 2, &m.model, block->address(), block->vma());
    EXPECT_PA_THROW(SplitBlock(section, &data, 1), PAException, "NULL or data block", "SplitBlock");
    EXPECT_PA_THROW(SplitBlock(section, m.sections[1]->blocks()[0].get(), 1), PAException, "Block not found in Section",
                    "SplitBlock");
    // A split at 0 or at the full size of 6 would leave one half empty.
    for (uint32_t offset : {0u, 6u})
        EXPECT_PA_THROW(SplitBlock(section, block, offset), PAException, "Invalid split offset", "SplitBlock");

    // The block passed in shrinks in place and stays the first half, so pointers to it remain
    // good. The new block takes the tail and is inserted right after it in the section.
    BasicBlock *half = SplitBlock(section, block, 2);
    EXPECT_EQ(block->size(), 2u);
    EXPECT_EQ(half->size(), 4u);
    EXPECT_EQ(half->vma(), block->vma() + 2);
    EXPECT_EQ(half->address(), text(2));
    EXPECT_EQ((*half)[0], 0x21);
    ASSERT_EQ(section.blocks().size(), 2u);
    EXPECT_EQ(section.blocks()[1].get(), half);
    // The new half starts without instruction marks or predecessors; they are not carried over by
    // the split.
    EXPECT_EQ(half->insnBits.size(), 0u);
    EXPECT_TRUE(half->preds.empty());
}

TEST_F(CodeModelTest, MarksOfALongBlockLeaveTheInlineStorage)
{
    std::string description = "section .text code\nfunc f\n";
    for (int i = 0; i < 64; ++i)
        description += "insn NOP\n";
    description += "insn RET\nend\n";
    load(description);
    // There is one bit for each instruction, not each byte: 64 NOPs and the RET give 65 bits, one
    // more than the initial capacity of 64.
    const BitVector &bits = m.blockAt(0)->insnBits;
    EXPECT_EQ(bits.size(), 65u);
    EXPECT_EQ(bits.capacity(), 128u);
    EXPECT_TRUE(bits.test(64)); // the return
    EXPECT_FALSE(bits.test(63));
}

TEST(BitVector, GrowsByPowersOfTwoAndKeepsBits)
{
    BitVector v;
    EXPECT_EQ(v.capacity(), 64u);
    EXPECT_EQ(printed(v), "BitVector(0)=");
    v.resize(3);
    v.set(1);
    EXPECT_EQ(printed(v), "BitVector(3)=010");
    v.resize(64);
    EXPECT_EQ(v.capacity(), 64u);
    // The last bit that fits the initial 64, set just before growing, shows that the move to
    // larger storage keeps the whole first word.
    v.set(63);
    v.resize(200);
    // 200 bits round up to the next power of two, 256.
    EXPECT_EQ(v.capacity(), 256u);
    EXPECT_TRUE(v.test(1));
    EXPECT_TRUE(v.test(63));
    EXPECT_FALSE(v.test(64));
    v.set(199);
    // Taken before the shrink below, the copy must own its bits: bit 199 is later cleared in v but
    // stays set here.
    BitVector copy = v;
    // Bits given up and grown again come back clear.
    v.resize(2);
    v.resize(200);
    // Bit 1 lies below the shrunken size of 2 and survives, while 63 and 199 were cut off.
    EXPECT_TRUE(v.test(1));
    EXPECT_FALSE(v.test(63));
    EXPECT_FALSE(v.test(199));
    EXPECT_TRUE(copy.test(199));
    EXPECT_EQ(copy.capacity(), 256u);
    v.clear();
    EXPECT_EQ(v.size(), 0u);
}
