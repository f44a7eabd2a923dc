// Instruction iteration over generated code, skip shadows, and instruction
// sequences found by VMA and trimmed to whole conditional blocks.
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "ModelSupport.h"
#include "ObjGen.h"
#include "pa/InstIterator.h"
#include "pa/InstSequence.h"

using namespace pa;

namespace {

// f starts at VMA 2; its one block holds ten instructions:
//   index  0    1    2    3    4    5    6    7    8    9
//   VMA    2    4    8    10   12   14   16   18   20   22
//          NOP  LDS  CPSE NOP  SBRC SBRS SBIC NOP  NOP  RET
const char *const kSkips = R"(
section .text code
  insn NOP
func f
  insn NOP
  insn "LDS Rd,k" 3 0x100
  insn "CPSE Rd,Rr" 1 2
  insn NOP
  insn "SBRC Rr,b" 1 0
  insn "SBRS Rr,b" 1 1
  insn "SBIC A,b" 5 0
  insn NOP
  insn NOP
  insn RET
end
)";

class InstSequenceTest : public patest::ModelTest {
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        load(kSkips);
        block = m.blockAt(2);
        ASSERT_NE(block, nullptr);
    }
    BasicBlock *block = nullptr;
};

} // namespace

TEST_F(InstSequenceTest, SkipStatesAlongABlock)
{
    std::vector<int> states;
    for (InstIterator it = block->instBegin(); it != block->instEnd(); ++it)
        states.push_back(it.skipState());
    // A skip shadows the next instruction; a skip in a shadow shadows again,
    // however long the chain.
    EXPECT_EQ(states, (std::vector<int>{0, 0, 1, 3, 1, 2, 2, 3, 0, 0}));
    EXPECT_EQ(block->instructionCount(), 10u);

    InstIterator second = block->instBegin();
    ++second;
    EXPECT_STREQ(second->name(), "LDS Rd,k");
    EXPECT_EQ(second.length(), 4u);
}

TEST_F(InstSequenceTest, IteratorEnds)
{
    InstIterator end = block->instEnd();
    ++end;
    EXPECT_EQ(end.position(), block->data() + block->size());

    // The first word of a two-word instruction and nothing after it.
    std::vector<uint8_t> call = qelgen::encodeBytes(*qelgen::findRow("CALL k"), std::vector<uint32_t>{0});
    InstIterator cut(call.data(), call.data() + 2);
    EXPECT_PA_THROW(++cut, PAException, "Iterator address past the end of buffer", "UpdateInstructionBlockState");
}

TEST_F(InstSequenceTest, SequencesAreWholeInstructionsOfOneBlock)
{
    InstSequence whole(2, 10, m.vmem);
    EXPECT_EQ(whole.block(), block);
    EXPECT_EQ(whole.begin().position(), block->data());
    EXPECT_EQ(whole.end().position(), block->data() + block->size());

    InstSequence tail(16, 4, m.vmem);
    EXPECT_EQ(tail.begin().skipState(), kSkipInShadowSkip); // the state the block gives it

    struct Case {
        uint32_t vma, count;
        const char *message;
    } failures[] = {
        {2, 11, "Insn sequence isn't confined to the BasicBlock"},
        {6, 1, "VMA doesn't match an instruction address"}, // inside LDS
        {0, 1, "VMA not found in VMemMap"},                  // code before f
        {24, 1, "VMA not found in VMemMap"},
        {2, 0, "Empty sequence and/or VMemMap"},
    };
    for (const Case &c : failures) {
        SCOPED_TRACE(c.vma);
        EXPECT_PA_THROW(InstSequence(c.vma, c.count, m.vmem), PAException, c.message, "InstSequence");
    }
    VMemMap empty;
    EXPECT_PA_THROW(InstSequence(2, 1, empty), PAException, "Empty sequence and/or VMemMap", "InstSequence");
    DataBlock data(block->data(), block->size(), &m.model, block->address(), 2);
    VMemMap dataOnly;
    dataOnly.add(&data);
    EXPECT_PA_THROW(InstSequence(2, 1, dataOnly), PAException, "The found Block is not a BasicBlock",
                    "InstSequence");
}

TEST_F(InstSequenceTest, PrintedWordByWord)
{
    std::ostringstream s;
    s << InstSequence(2, 4, m.vmem);
    // The two-word LDS as the little-endian value of its four bytes.
    EXPECT_EQ(s.str(), "0x00000002: 0000 01009030 1021 0000");
}

TEST_F(InstSequenceTest, TrimmedToWholeConditionalBlocks)
{
    struct Case {
        uint32_t vma, count, dropped, length;
    } cases[] = {
        {2, 4, 0, 4},  // ends with a skip and what it skips
        {2, 3, 0, 2},  // ends with a skip
        {10, 2, 1, 0}, // starts with what CPSE skips, then ends with a skip
        {8, 4, 0, 2},  // a whole block, then an open one of two skips
        {12, 5, 0, 5}, // a chain of three skips and the last one's shadow
        {12, 3, 0, 0}, // the chain without the shadow
        {14, 4, 3, 1}, // starts inside the chain
        {16, 3, 2, 1},
        {20, 2, 0, 2}, // nothing conditional
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.vma);
        SCOPED_TRACE(c.count);
        auto [dropped, length] = OfsLenWOPartialITBlocks(InstSequence(c.vma, c.count, m.vmem));
        EXPECT_EQ(dropped, c.dropped);
        EXPECT_EQ(length, c.length);
    }
}
