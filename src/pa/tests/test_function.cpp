// Functions over generated objects: control-flow graphs, register use and
// which instructions may be outlined.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ModelSupport.h"
#include "pa/Function.h"

using namespace pa;

namespace {

class FunctionTest : public patest::ModelTest {
protected:
    std::string bits(uint32_t vma) const
    {
        std::ostringstream s;
        s << m.blockAt(vma)->insnBits;
        return s.str();
    }
    static bool disabled(const Function &f)
    {
        for (const BasicBlock *b : f.cfg()) {
            if (!b->outliningDisabled || b->insnBits.size() != 0)
                return false;
        }
        return true;
    }
};

} // namespace

TEST_F(FunctionTest, BranchIntoItsOwnBlockSplitsIt)
{
    load(R"(
section .text code
  insn NOP
func f
  insn "LDI Rd,K" 5 1
  insn "DEC Rd" 17
  insn "BRNE k" -2
  insn RET
end
)");
    Function &f = m.function("f");
    // The branch goes back to DEC: LDI stays in block 2, the loop becomes
    // block 4 and takes over the fall-through to the return.
    EXPECT_EQ(m.graph(f), "ENTRY; VMA: 0, size: 1, insnBits: BitVector(0)=, preds: { }, succs: { 2_f }\n"
                          "EXIT; VMA: 0, size: 1, insnBits: BitVector(0)=, preds: { 3 }, succs: { }\n"
                          "BB #2; VMA: 2, size: 2, insnBits: BitVector(1)=0, preds: { ENTRY_f }, succs: { 4_f }\n"
                          "BB #3; VMA: 8, size: 2, insnBits: BitVector(1)=1, preds: { 4_f }, succs: { EXIT }\n"
                          "BB #4; VMA: 4, size: 4, insnBits: BitVector(2)=00, preds: { 2_f 4 }, succs: { 3_f 4 }\n");
    ASSERT_EQ(f.blocks().size(), 3u);
    EXPECT_EQ(f.blocks()[1]->vma(), 4u);
    EXPECT_EQ(m.vmem.size(), 3u);
    ASSERT_EQ(m.sections[0]->blocks().size(), 3u);
    EXPECT_EQ(m.sections[0]->blocks()[1].get(), m.blockAt(4));
    EXPECT_EQ(f.edges().size(), 5u);
}

TEST_F(FunctionTest, BranchesIntoBlocksAheadAndBehind)
{
    load(R"(
section .text code
func f
  insn NOP
  insn NOP
  insn "BREQ k" 2
  insn NOP
  insn NOP
  insn NOP
  insn "BRNE k" -6
  insn RET
end
)");
    // BREQ enters the next block at 10, BRNE the first one at 2; each split
    // half carries its block's branch and edges.
    EXPECT_EQ(m.graph(m.function("f")),
              "ENTRY; VMA: 0, size: 1, insnBits: BitVector(0)=, preds: { }, succs: { 2_f }\n"
              "EXIT; VMA: 0, size: 1, insnBits: BitVector(0)=, preds: { 4 }, succs: { }\n"
              "BB #2; VMA: 0, size: 2, insnBits: BitVector(1)=0, preds: { ENTRY_f }, succs: { 6_f }\n"
              "BB #3; VMA: 6, size: 4, insnBits: BitVector(2)=00, preds: { 6_f }, succs: { 5_f }\n"
              "BB #4; VMA: e, size: 2, insnBits: BitVector(1)=1, preds: { 5_f }, succs: { EXIT }\n"
              "BB #5; VMA: a, size: 4, insnBits: BitVector(2)=01, preds: { 3_f 6 }, succs: { 4_f 6 }\n"
              "BB #6; VMA: 2, size: 4, insnBits: BitVector(2)=01, preds: { 2_f 5 }, succs: { 3_f 5 }\n");
}

TEST_F(FunctionTest, JumpsToTheirOwnBlock)
{
    load(R"(
section .text code
func one
  insn "RJMP k" -1
end
func three
  insn NOP
  insn NOP
  insn "RJMP k" -3
end
func marked
  insn NOP
  label back
  insn "RJMP k" -2
end
)");
    EXPECT_EQ(bits(0), "BitVector(1)=0");
    std::ostringstream s;
    s << *m.blockAt(2);
    EXPECT_EQ(s.str(), "BB #2; VMA: 2, size: 6, insnBits: BitVector(3)=000, preds: { ENTRY_f 2 }, succs: { 2 }");
    // A jump back that is not the block's only instruction is judged by
    // what points at it.
    EXPECT_EQ(bits(8), "BitVector(2)=01");
}

TEST_F(FunctionTest, StackUseAndReferencesMakeInstructionsIneligible)
{
    load(R"(
section .text code
func f
  insn "PUSH Rr" 28
  insn NOP
  insn "OUT A,Rr" 0x3D 1
  insn "OUT A,Rr" 0x3F 1
  insn "IN Rd,A" 0x3E 2
  insn "RCALL k" 0
  insn "POP Rd" 28
  insn RET
end
func g
  insn NOP
  label mid
  insn NOP
  insn NOP
  insn NOP
  insn RET
end
section .data data
  reloc R_QEL_16 g
  reloc R_QEL_16 g 4 at 2
  byte 0 0 0 0
)");
    EXPECT_EQ(bits(0), "BitVector(6)=101011");
    EXPECT_EQ(bits(12), "BitVector(2)=11");
    // g's own symbol and a relocation point at its first instruction, which
    // stays eligible; a label and a relocation point further in.
    EXPECT_EQ(bits(16), "BitVector(5)=01101");

    Function &f = m.function("f");
    EXPECT_EQ(f.usedRegisters(), 0x2000u);
    EXPECT_TRUE(f.simpleReturnHandling());
    EXPECT_FALSE(f.stackUseAllowed());
    EXPECT_EQ(m.function("g").usedRegisters(), 0u);
    EXPECT_EQ(m.functions.registerUnion({16, 2}), std::make_pair(0x2000u, true));
    EXPECT_EQ(m.functions.registerUnion({}), std::make_pair(0u, true));
}

TEST_F(FunctionTest, IndirectJumpDisablesTheWholeFunction)
{
    load(R"(
section .text code
func f
  insn NOP
  insn "BREQ k" 0
  insn IJMP
end
func g
  insn RET
end
)");
    Function &f = m.function("f");
    EXPECT_EQ(f.cfg().size(), 4u);
    EXPECT_TRUE(disabled(f));
    EXPECT_FALSE(m.blockAt(6)->outliningDisabled);
    EXPECT_EQ(bits(6), "BitVector(1)=1");
}

TEST_F(FunctionTest, JumpsOutOfTheFunction)
{
    m.model.setVerbose(true);
    load(R"(
section .text code
func tailer
  insn "LDI Rd,K" 1 0
  insn "BREQ k" 0
  reloc R_QEL_CALL other
  insn "JMP k" 0
  reloc R_QEL_CALL other
  insn "JMP k" 0
end
func other
  insn RET
end
func norel
  insn "BREQ k" 1
  insn "RJMP k" -3
  insn RET
end
)");
    EXPECT_EQ(m.output(), "dst_bb not found in crt function; relocation, tailcall?\n"
                          "Jump from function tailer to function other. Tailcall?\n"
                          "dst_bb not found in crt function; relocation, tailcall?\n");
    // From the last block a tail call; from an earlier one no edge, and the
    // relocation keeps the function outlinable.
    Function &tailer = m.function("tailer");
    EXPECT_TRUE(m.blockAt(4)->succs.empty());
    ASSERT_EQ(m.blockAt(8)->succs.size(), 1u);
    EXPECT_EQ(m.blockAt(8)->succs[0]->to, &tailer.exit());
    EXPECT_EQ(bits(0), "BitVector(2)=01");
    // The same without a relocation cannot be followed.
    EXPECT_TRUE(disabled(m.function("norel")));
    EXPECT_FALSE(m.blockAt(12)->outliningDisabled);
}

TEST_F(FunctionTest, BranchToASkippedInstructionAddsNoEdge)
{
    load(R"(
section .text code
func f
  insn "BREQ k" 1
  insn "CPSE Rd,Rr" 1 2
  insn NOP
  insn RET
end
)");
    Function &f = m.function("f");
    EXPECT_EQ(f.cfg().size(), 4u); // nothing split
    ASSERT_EQ(m.blockAt(0)->succs.size(), 1u);
    EXPECT_EQ(m.blockAt(0)->succs[0]->to, m.blockAt(2));
    EXPECT_EQ(m.blockAt(0)->succs[0]->flags, Edge::kFallThrough);
}

TEST_F(FunctionTest, CodeRunningIntoTheNextFunction)
{
    load(R"(
section .text code
func f
  insn NOP
  insn NOP
end
func g
  insn RET
end
)");
    BasicBlock *b = m.blockAt(0);
    EXPECT_TRUE(b->outliningDisabled);
    EXPECT_EQ(b->insnBits.size(), 0u);
    EXPECT_TRUE(b->succs.empty());
    ASSERT_EQ(b->preds.size(), 1u);
    EXPECT_EQ(b->preds[0]->from, &m.function("f").entry());
}

TEST_F(FunctionTest, JumpToCodeThatIsNotOutlined)
{
    const char *description = R"(
section .text code
func f
  insn NOP
  reloc R_QEL_CALL g
  insn "JMP k" 0
end
func g other %d
  insn RET
end
)";
    struct Case {
        int other;
        std::vector<std::string> ignored;
    } cases[] = {{4, {}}, {0, {"g"}}};
    for (const Case &c : cases) {
        char text[256];
        std::snprintf(text, sizeof text, description, c.other);
        patest::LoadedModel model;
        model.load({make("t.o", text)}, c.ignored);
        Function &f = model.function("f");
        EXPECT_FALSE(disabled(f));
        EXPECT_TRUE(model.blockAt(0)->succs.empty());
        EXPECT_EQ(model.vmem.size(), 1u);
    }
}

TEST_F(FunctionTest, FunctionsAcrossTheObjectsOfAnArchive)
{
    std::string archive = make("lib.a", R"(
object a.o
section .text code
func main
  insn "PUSH Rr" 28
  reloc R_QEL_CALL helper
  insn "CALL k" 0
  insn "POP Rd" 28
  reloc R_QEL_CALL util
  insn "JMP k" 0
end
func helper
  insn "LDI Rd,K" 1 0
  insn RET
end
extern util
object b.o
section .text code
func util
  insn "LDI Rd,K" 1 0
  insn "CPSE Rd,Rr" 16 17
  insn RET
end
func spin
  insn "RJMP k" -1
end
)");
    std::string plain = make("c.o", "section .text code\nfunc last\n  insn RET\nend\n");
    m.load({archive, plain});

    std::vector<std::pair<uint32_t, std::string>> functions;
    for (const auto &[start, f] : m.functions.functions())
        functions.emplace_back(start, f->symbol().name);
    EXPECT_EQ(functions, (std::vector<std::pair<uint32_t, std::string>>{
                             {0, "main"}, {12, "helper"}, {16, "util"}, {22, "spin"}, {24, "last"}}));
    EXPECT_EQ(m.function("util").symbol().key.obj, 1u);
    EXPECT_EQ(m.function("last").symbol().key.file, 2u);
    EXPECT_EQ(m.blockAt(16)->address(), (Address{1, 1, 1, 0}));

    // The jump to a symbol of the other object has no known target; its
    // relocation keeps main outlinable.
    EXPECT_EQ(m.graph(m.function("main")),
              "ENTRY; VMA: 0, size: 1, insnBits: BitVector(0)=, preds: { }, succs: { 2_f }\n"
              "EXIT; VMA: 0, size: 1, insnBits: BitVector(0)=, preds: { }, succs: { }\n"
              "BB #2; VMA: 0, size: 6, insnBits: BitVector(2)=11, preds: { ENTRY_f }, succs: { 3_f }\n"
              "BB #3; VMA: 6, size: 6, insnBits: BitVector(2)=11, preds: { 2_f }, succs: { }\n");
    EXPECT_EQ(m.graph(m.function("util")),
              "ENTRY; VMA: 0, size: 1, insnBits: BitVector(0)=, preds: { }, succs: { 2_f }\n"
              "EXIT; VMA: 0, size: 1, insnBits: BitVector(0)=, preds: { 2 }, succs: { }\n"
              "BB #2; VMA: 10, size: 6, insnBits: BitVector(3)=001, preds: { ENTRY_f }, succs: { EXIT }\n");
    EXPECT_EQ(bits(22), "BitVector(1)=0");

    EXPECT_EQ(&m.functions.Lookup(19), &m.function("util"));
    EXPECT_EQ(m.functions.registerUnion({2, 18, 24}), std::make_pair(0x2000u, true));
    EXPECT_PA_THROW(m.functions.Lookup(26), PAException, "No function found for VMA = 0x1a", "Lookup");
    EXPECT_PA_THROW(m.functions.LookupCreate(*m.sections[0], 40), PAException, "VMA not found in VMemMap",
                    "LookupCreate");
    // Asking again finds what was built.
    EXPECT_EQ(&m.functions.LookupCreate(*m.sections[0], 4), &m.function("main"));
}
