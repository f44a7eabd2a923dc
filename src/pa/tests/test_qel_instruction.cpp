#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "ObjGen.h"
#include "TestSupport.h"
#include "pa/Arch.h"
#include "pa/CodeModel.h"
#include "pa/QELInstruction.h"

using pa::QELInstruction;

namespace {

std::vector<uint8_t> words(std::initializer_list<uint16_t> ws)
{
    std::vector<uint8_t> bytes;
    for (uint16_t w : ws) {
        bytes.push_back(static_cast<uint8_t>(w));
        bytes.push_back(static_cast<uint8_t>(w >> 8));
    }
    return bytes;
}

QELInstruction decode(std::initializer_list<uint16_t> ws)
{
    return QELInstruction::Decode(words(ws));
}

size_t rowIndex(const QELInstruction &insn)
{
    auto table = pa::qelInstructionTable();
    for (size_t i = 0; i < table.size(); ++i)
        if (table[i].mask == insn.row().mask && table[i].match == insn.row().match &&
            table[i].width == insn.row().width && table[i].id == insn.id())
            return i;
    return table.size();
}

} // namespace

TEST(QELDecode, NopAndWordsNoRowMatches)
{
    QELInstruction nop = decode({0x0000});
    EXPECT_STREQ(nop.name(), "NOP");
    EXPECT_TRUE(nop.isNop());
    EXPECT_EQ(nop.length(), 2u);
    EXPECT_FALSE(nop.isControlTransfer());

    // "SBRS Rr,b" needs bit 3 clear, so nothing takes 0xFFFF.
    EXPECT_PA_THROW(decode({0xFFFF}), pa::PAException, "Could not decode bytes \"65535\" to an QEL instruction",
                    "Decode");
}

TEST(QELDecode, TwoWordInstructions)
{
    struct Case {
        uint16_t first, second;
        const char *name;
        uint32_t code;
    } cases[] = {
        {0x940E, 0x0000, "CALL k", 0x940E0000},
        {0x940C, 0x1234, "JMP k", 0x940C1234},
        {0x9000, 0x0000, "LDS Rd,k", 0x90000000},
        {0x9000, 0xFFFF, "LDS Rd,k", 0x9000FFFF},
        {0x91F0, 0x8001, "LDS Rd,k", 0x91F08001},
        {0x9200, 0x0100, "STS Rd,k", 0x92000100},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QELInstruction insn = decode({c.first, c.second});
        EXPECT_STREQ(insn.name(), c.name);
        EXPECT_EQ(insn.code(), c.code);
        EXPECT_EQ(insn.length(), 4u);
        EXPECT_EQ(insn.row().width, 32u);
    }
    EXPECT_EQ(decode({0x91F0, 0x8001}).operandValue(0), 31u);
    EXPECT_EQ(decode({0x91F0, 0x8001}).operandValue(1), 0x8001u);
}

TEST(QELDecode, BufferEndingInsideAnInstructionRaises)
{
    // A section whose last word starts a two-word instruction, or that has
    // an odd byte left, must not be read past its end.
    std::vector<uint8_t> call = words({0x940E});
    EXPECT_THROW(QELInstruction::Decode(call), pa::PAException);
    std::vector<uint8_t> odd = {0x00};
    EXPECT_THROW(QELInstruction::Decode(odd), pa::PAException);
    EXPECT_THROW(QELInstruction::Decode({}), pa::PAException);
}

TEST(QELDecode, EarlierRowsWinSharedEncodings)
{
    struct Case {
        uint16_t word;
        const char *name;
    } cases[] = {
        {0xF000, "BRCS k"},    // also BRLO, BRBS
        {0xF400, "BRCC k"},    // also BRSH, BRBC
        {0x8008, "LD Rd,Y"},   // LD Rd,Y+q with q = 0
        {0x8000, "LD Rd,Z"},   // LD Rd,Z+q with q = 0
        {0x8001, "LD Rd,Z+q"}, // q = 1
        {0xA000, "LD Rd,Z+q"}, // one-word LDS with bit 9 clear
        {0xA200, "LDS Rd,k"},  // one-word LDS with bit 9 set
        {0xA800, "LD Rd,Z+q"}, // one-word STS never wins
        {0xAA00, "ST Z+q,Rr"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_STREQ(decode({c.word}).name(), c.name);
    }
}

TEST(QELTarget, BranchTypesAndControlTransfers)
{
    struct Case {
        uint16_t word;
        const char *name;
        uint32_t type;
    } cases[] = {
        {0x940E, "CALL k", 2},  {0xD000, "RCALL k", 2}, {0x9509, "ICALL", 2},  {0x9519, "EICALL", 2},
        {0x9508, "RET", 3},     {0x9518, "RETI", 3},    {0xF001, "BREQ k", 0x101}, {0xF401, "BRNE k", 0x101},
        {0xC000, "RJMP k", 1},  {0x940C, "JMP k", 1},   {0x9409, "IJMP", 1},   {0x9419, "EIJMP", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QELInstruction insn = QELInstruction::Decode(words({c.word, 0}));
        EXPECT_STREQ(insn.name(), c.name);
        EXPECT_TRUE(insn.isControlTransfer());
        EXPECT_EQ(insn.GetBranchType(), c.type);
    }
    // Skips, arithmetic and the rest are no control transfers and have no
    // branch type.
    for (uint16_t w : {0x0C00, 0x1000, 0xFC00, 0x9598, 0x9488}) {
        QELInstruction insn = decode({w});
        EXPECT_FALSE(insn.isControlTransfer()) << insn.name();
        EXPECT_THROW(insn.GetBranchType(), pa::PAException) << insn.name();
    }
}

TEST(QELTarget, TargetOfNonBranchRaisesBranchTypeError)
{
    EXPECT_PA_THROW(decode({0x0C00}).GetTargetVMA(0x100, {}), pa::PAException,
                    "QEL Instruction (ADD  Rd,Rr): Unknown branch type", "GetBranchType");
}

TEST(QELTarget, RelativeTargetsWithoutRelocation)
{
    struct Case {
        uint16_t word;
        uint32_t vma, target;
    } cases[] = {
        {0xF001, 0x100, 0x102},  // BREQ k = 0
        {0xF3F9, 0x100, 0x100},  // BREQ k = -1: itself
        {0xF1F9, 0x100, 0x180},  // BREQ k = +63
        {0xF201, 0x100, 0x82},   // BREQ k = -64
        {0xCFFF, 0x200, 0x200},  // RJMP k = -1: itself
        {0xC7FF, 0x0, 0x1000},   // RJMP k = +2047
        {0xC800, 0x1000, 0x2},   // RJMP k = -2048
        {0xF000, 0x10, 0x12},    // BRCS
        {0xF7FF, 0x10, 0x10},    // BRID k = -1
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(decode({c.word}).GetTargetVMA(c.vma, {}), c.target);
    }
}

TEST(QELTarget, TargetsFromRelocations)
{
    // A symbol at 0x4200 + 0x40 in a placed section; one in a section that
    // was never placed; a relocation whose symbol was not accepted.
    pa::FuncSymbol placed, unplaced;
    placed.sectionVMA = 0x4200;
    placed.value = 0x40;
    placed.vmaKnown = true;
    unplaced.value = 0x40;
    pa::RelaRelocation toPlaced(pa::R_QEL_13_PCREL, {}, {}, &placed, {}, 2);
    pa::Relocation toUnplaced(pa::R_QEL_13_PCREL, {}, {}, &unplaced, {});
    pa::Relocation toNothing(pa::R_QEL_13_PCREL, {}, {}, nullptr, {});
    using List = std::vector<pa::Relocation *>;
    List one = {&toPlaced}, unknown = {&toUnplaced}, none = {&toNothing}, two = {&toPlaced, &toPlaced};
    QELInstruction breq = decode({0xF001}), rjmp = decode({0xC000}), jmp = decode({0x940C, 0});

    EXPECT_EQ(breq.GetTargetVMA(0x100, one), 0x4242u);
    EXPECT_EQ(rjmp.GetTargetVMA(0x100, unknown), pa::kUnknownTargetVMA);
    EXPECT_EQ(rjmp.GetTargetVMA(0x100, none), pa::kUnknownTargetVMA);
    EXPECT_PA_THROW(breq.GetTargetVMA(0x100, two), pa::PAException,
                    "Cannot compute target VMA with multiple relocations", "GetTargetVMA");

    EXPECT_EQ(jmp.GetTargetVMA(0x100, {}), pa::kUnknownTargetVMA);
    EXPECT_EQ(jmp.GetTargetVMA(0x100, one), 0x4242u);
    EXPECT_EQ(jmp.GetTargetVMA(0x100, unknown), pa::kUnknownTargetVMA);
    EXPECT_PA_THROW(jmp.GetTargetVMA(0x100, two), pa::PAException,
                    "Cannot compute target VMA for jmp with multiple relocations", "GetTargetVMA");

    EXPECT_EQ(decode({0x9409}).GetTargetVMA(0x100, one), pa::kUnknownTargetVMA);
    EXPECT_EQ(decode({0x9419}).GetTargetVMA(0x100, {}), pa::kUnknownTargetVMA);
    for (uint16_t w : {0xD000, 0x940E, 0x9508, 0x9509}) {
        EXPECT_PA_THROW(QELInstruction::Decode(words({w, 0})).GetTargetVMA(0x100, {}), pa::PAException,
                        "Unhandled branch: cannot compute target VMA", "GetTargetVMA");
    }
}

TEST(QELTarget, ImplicitRegistersMarkStackPointerUse)
{
    struct Case {
        const char *row;
        std::vector<uint32_t> operands;
        uint32_t mask;
    } cases[] = {
        {"OUT A,Rr", {0x3D, 5}, 0x2000}, {"OUT A,Rr", {0x3E, 5}, 0x2000}, {"OUT A,Rr", {0x3F, 5}, 0},
        {"IN Rd,A", {0x3D, 1}, 0x2000},  {"IN Rd,A", {0x3E, 1}, 0x2000},  {"IN Rd,A", {0x3C, 1}, 0},
        {"PUSH Rr", {3}, 0x2000},        {"POP Rd", {3}, 0x2000},         {"RCALL k", {0x10}, 0x2000},
        {"CALL k", {0}, 0},              {"RET", {}, 0},                  {"ADD Rd,Rr", {1, 2}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.row);
        const pa::QELOpcode *row = qelgen::findRow(c.row);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(QELInstruction::Decode(qelgen::encodeBytes(*row, c.operands)).implicitRegisters(), c.mask);
    }
}

// The generator's encoder and the decoder are inverses over the whole table:
// every row, encoded with all operand bits set, decodes to the same code and
// the same row, except rows whose every encoding an earlier row takes.
TEST(QELTable, EveryRowRoundTripsThroughEncoderAndDecoder)
{
    const std::map<size_t, size_t> shadowedBy = {
        {15, 8},    // BRLO = BRCS
        {20, 7},    // BRSH = BRCC
        {125, 119}, // one-word STS: LD or ST with displacement
        {130, 13},  // BRBC s,k: the named branches
        {131, 14},  // BRBS s,k
    };
    auto table = pa::qelInstructionTable();
    ASSERT_EQ(table.size(), 135u);
    for (size_t i = 0; i < table.size(); ++i) {
        const pa::QELOpcode &row = table[i];
        SCOPED_TRACE(row.name);
        std::vector<uint32_t> ops;
        for (unsigned k = 0; k < row.numOperands; ++k)
            ops.push_back((1u << __builtin_popcount(row.operandMasks[k])) - 1);
        std::vector<uint8_t> bytes = qelgen::encodeBytes(row, ops);
        ASSERT_EQ(bytes.size(), row.width / 8);
        QELInstruction insn = QELInstruction::Decode(bytes);
        EXPECT_EQ(insn.code(), qelgen::encodeCode(row, ops));
        EXPECT_EQ(insn.length(), row.width / 8);
        auto shadow = shadowedBy.find(i);
        EXPECT_EQ(rowIndex(insn), shadow == shadowedBy.end() ? i : shadow->second);
        if (shadow == shadowedBy.end()) {
            for (unsigned k = 0; k < row.numOperands; ++k)
                EXPECT_EQ(insn.operandValue(k), ops[k]);
        }
    }
}

TEST(QELTable, OperandBitsGatherFromBitZeroUp)
{
    EXPECT_EQ(pa::gatherBits(0x0A0D, 0x60F), 0x1Du); // IN/OUT address: 4 low bits, then bits 9-10
    EXPECT_EQ(pa::scatterBits(0x3F, 0x60F), 0x60Fu);
    EXPECT_EQ(pa::scatterBits(0x2A, 0x2C07), 0x2402u);
    EXPECT_EQ(pa::gatherBits(0x2402, 0x2C07), 0x2Au);
}
