/*
 * Pins down how Arch turns its options into call prices and call bytes, and how it classifies
 * instructions, symbols and relocations. The tests share the object from Arch::instance(), so the
 * fixture puts the empty option set back before and after each of them. Several tests take
 * QELInstruction::Decode as the reference: the answers Arch gives from raw bytes or words must
 * match the full decoder.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "ObjGen.h"
#include "TestSupport.h"
#include "pa/Arch.h"

using pa::Arch;

namespace {

class ArchTest : public ::testing::Test {
protected:
    // A test may leave options set on the shared object. TearDown also turns verbose off, because
    // the trace test points Arch at a stream that lives only as long as its test body.
    void SetUp() override { arch.Init({}); }
    void TearDown() override
    {
        arch.Init({});
        arch.setVerbose(false);
    }
    Arch &arch = Arch::instance();
};

// Lays the words out low byte first and returns four bytes, so a two-word instruction has its
// second word in the buffer. word(0x940E) gives 0E 94 00 00.
std::vector<uint8_t> word(uint16_t w, uint16_t second = 0)
{
    return {static_cast<uint8_t>(w), static_cast<uint8_t>(w >> 8), static_cast<uint8_t>(second),
            static_cast<uint8_t>(second >> 8)};
}

// The fields not passed in stay zero. In ELF the high four bits of st_info hold the binding and
// the low four the type, so 0x12 is a global function and 0x10 a global symbol without a type.
GElf_Sym symbol(uint8_t info, uint8_t other)
{
    GElf_Sym sym{};
    sym.st_info = info;
    sym.st_other = other;
    return sym;
}

} // namespace

TEST_F(ArchTest, InitSetsExactlyTheNamedOptions)
{
    arch.Init({"shortcall", "outline-calls"});
    EXPECT_TRUE(arch.shortcall());
    EXPECT_TRUE(arch.outlineCalls());
    EXPECT_FALSE(arch.callcostShortcall());

    // Init replaces the option set instead of adding to it, so the two options set above must be
    // off again.
    arch.Init({"callcost-shortcall"});
    EXPECT_FALSE(arch.shortcall());
    EXPECT_FALSE(arch.outlineCalls());
    EXPECT_TRUE(arch.callcostShortcall());

    // Option names are matched with their case.
    EXPECT_PA_THROW(arch.Init({"SHORTCALL"}), pa::PAException, "Unknown QEL arch option", "Init");
    EXPECT_FALSE(arch.shortcall());
    // Options before the unknown one have taken effect.
    EXPECT_PA_THROW(arch.Init({"shortcall", "short-call"}), pa::PAException, "Unknown QEL arch option", "Init");
    EXPECT_TRUE(arch.shortcall());
}

// "shortcall" changes the price, the relocation and the bytes together. "callcost-shortcall"
// changes only the price and the minimum length: the call is still priced at 2 but emitted as the
// four-byte CALL with R_QEL_CALL.
TEST_F(ArchTest, CallOptionsDecideCallAndItsPrice)
{
    struct Case {
        std::vector<std::string> options;
        uint32_t cost, minLength, relocType;
        std::vector<uint8_t> callBytes;
    } cases[] = {
        {{}, 4, 2, pa::R_QEL_CALL, {0x0E, 0x94, 0x00, 0x00}},
        {{"shortcall"}, 2, 1, pa::R_QEL_13_PCREL, {0x00, 0xD0}},
        {{"callcost-shortcall"}, 2, 1, pa::R_QEL_CALL, {0x0E, 0x94, 0x00, 0x00}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.options.empty() ? "none" : c.options[0]);
        arch.Init(c.options);
        EXPECT_EQ(arch.callCost(false, false), c.cost);
        EXPECT_EQ(arch.minSequenceLength(), c.minLength);
        EXPECT_EQ(arch.callRelocType(), c.relocType);
        auto bytes = arch.callInstructionBytes();
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), c.callBytes);
        // The options change the call but not the return, so this stays the same in all three
        // cases.
        EXPECT_EQ(arch.returnOverhead(false, false), 2u);
    }
    // The call bytes are the instructions they claim to be.
    arch.Init({});
    EXPECT_STREQ(pa::QELInstruction::Decode(arch.callInstructionBytes()).name(), "CALL k");
    EXPECT_STREQ(pa::QELInstruction::Decode(arch.returnInstructionBytes()).name(), "RET");
    arch.Init({"shortcall"});
    EXPECT_STREQ(pa::QELInstruction::Decode(arch.callInstructionBytes()).name(), "RCALL k");
}

// Encodes each table row with its operand bits all clear and then all set, since operand bits must
// not sway the length. A wrong length would make a walk over code lose step with the instruction
// boundaries.
TEST_F(ArchTest, InstructionLengthAgreesWithDecoderForEveryRow)
{
    for (const pa::QELOpcode &row : pa::qelInstructionTable()) {
        for (uint32_t fill : {0u, ~0u}) {
            std::vector<uint32_t> ops(row.numOperands, fill);
            std::vector<uint8_t> bytes = qelgen::encodeBytes(row, ops);
            // One-word rows get a zero second word, so the decoder has enough bytes whichever row
            // it picks.
            bytes.resize(4, 0);
            EXPECT_EQ(arch.instructionLength(bytes), pa::QELInstruction::Decode(bytes).length()) << row.name;
        }
    }
    // The low four bits tell these apart: 0x91F0 ends in 0 and carries an address word, while
    // 0x900C ends in C and stands alone.
    EXPECT_EQ(arch.instructionLength(word(0x91F0)), 4u); // LDS r31
    EXPECT_EQ(arch.instructionLength(word(0x93F0)), 4u); // STS r31
    EXPECT_EQ(arch.instructionLength(word(0x900C)), 2u); // LD Rd,X
    EXPECT_THROW(arch.instructionLength(std::vector<uint8_t>{0x0E}), pa::PAException);
}

TEST_F(ArchTest, SkipInstructionsAreExactlyTheSkipKind)
{
    // Tries all 65536 first words, so no encoding can be misjudged unnoticed.
    for (uint32_t w = 0; w <= 0xFFFF; ++w) {
        std::vector<uint8_t> bytes = word(static_cast<uint16_t>(w));
        bool skipKind;
        try {
            skipKind = pa::QELInstruction::Decode(bytes).kind() == pa::kQelSkip;
        } catch (const pa::PAException &) {
            // Decode throws for a word that no row matches. Such a word counts as no skip, and
            // isSkipInstruction must say so without throwing.
            skipKind = false;
        }
        ASSERT_EQ(arch.isSkipInstruction(static_cast<uint16_t>(w)), skipKind) << std::hex << w;
    }
}

// State 1 is a skip outside any shadow, 2 a skip that may itself be skipped, 3 another instruction
// that may be skipped, and 0 the rest. After 1 or 2 the next instruction is in the shadow, so
// skip, skip, plain, plain gives 1, 2, 3, 0.
TEST_F(ArchTest, SkipStateFollowsSkipShadows)
{
    const uint16_t skip = 0x1001, plain = 0x0C00; // CPSE, ADD
    struct Case {
        std::vector<uint16_t> code;
        std::vector<uint8_t> states;
    } cases[] = {
        {{skip, plain, plain}, {1, 3, 0}},
        {{skip, skip, skip}, {1, 2, 2}},
        {{skip, skip, skip, plain, plain, skip}, {1, 2, 2, 3, 0, 1}},
        {{skip, skip, plain, plain}, {1, 2, 3, 0}},
        {{plain, plain}, {0, 0}},
    };
    for (const Case &c : cases) {
        uint8_t state = 0;
        std::vector<uint8_t> seen;
        for (uint16_t w : c.code) {
            // Each step needs the state returned for the instruction before it, so code must be
            // fed in order.
            state = arch.updateSkipState(word(w), state);
            seen.push_back(state);
        }
        EXPECT_EQ(seen, c.states);
    }
    // Only states 2 and 3 are conditional: a lone skip in state 1 is itself always executed.
    EXPECT_FALSE(arch.inConditionalBlock(0));
    EXPECT_FALSE(arch.inConditionalBlock(1));
    EXPECT_TRUE(arch.inConditionalBlock(2));
    EXPECT_TRUE(arch.inConditionalBlock(3));
}

TEST_F(ArchTest, SymbolFlags)
{
    EXPECT_TRUE(arch.acceptsSymbol(symbol(0x10, 0), "x"));
    EXPECT_FALSE(arch.acceptsSymbol(symbol(0x12, 0), "x"));
    EXPECT_FALSE(arch.acceptsSymbol(symbol(0x00, 0), "x"));
    EXPECT_TRUE(arch.isNoOutlineSymbol(symbol(0x12, 0x04)));
    EXPECT_FALSE(arch.isNoOutlineSymbol(symbol(0x12, 0x08)));

    // Bit 0x08 of st_other, the value of outlinedSymbolFlags, has this effect only while
    // "outline-calls" is on.
    EXPECT_FALSE(arch.callsStayInBlocks(symbol(0x12, 0x08)));
    arch.Init({"outline-calls"});
    EXPECT_TRUE(arch.callsStayInBlocks(symbol(0x12, 0x08)));
    EXPECT_FALSE(arch.callsStayInBlocks(symbol(0x12, 0x04)));
    EXPECT_EQ(arch.outlinedSymbolFlags(), 8);
}

TEST_F(ArchTest, RelocationTypes)
{
    // The codes sit at the edges of the known set: 36 is known and 37 is not, yet 128 is known
    // again, so one upper bound cannot decide it. An unknown code still gets a name, built from
    // its decimal value.
    struct Case {
        uint32_t code;
        const char *name;
        bool known;
    } cases[] = {
        {0, "R_QEL_NONE", true},       {3, "R_QEL_13_PCREL", true},        {18, "R_QEL_CALL", true},
        {36, "R_QEL_32_PCREL", true},  {37, "INTERNAL_MISSING_37", false}, {40, "INTERNAL_MISSING_40", false},
        {128, "R_QEL_ME_TOO", true},   {384, "INTERNAL_MISSING_384", false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(pa::relocTypeName(c.code), c.name);
        EXPECT_EQ(arch.isKnownRelocType(c.code), c.known) << c.code;
    }
    EXPECT_TRUE(arch.isIgnorableRelocType(0));
    EXPECT_FALSE(arch.isIgnorableRelocType(1));
    EXPECT_EQ(arch.dataRelocType(), pa::R_QEL_32);
    EXPECT_EQ(arch.noneRelocType(), pa::R_QEL_NONE);
}

TEST_F(ArchTest, OutlineInfoComparesAllFields)
{
    // Each rejected value differs from this one in a single field, so a comparison that left out a
    // field would fail on its own line.
    pa::OutlineInfo a{4, 4, 2};
    EXPECT_TRUE(arch.sameOutlineInfo(a, {4, 4, 2}));
    EXPECT_FALSE(arch.sameOutlineInfo(a, {2, 4, 2}));
    EXPECT_FALSE(arch.sameOutlineInfo(a, {4, 2, 2}));
    EXPECT_FALSE(arch.sameOutlineInfo(a, {4, 4, 0}));
}

TEST_F(ArchTest, TraceOnlyInVerboseMode)
{
    std::ostringstream out;
    pa::QELInstruction ret = pa::QELInstruction::Decode(arch.returnInstructionBytes());
    arch.setVerbose(false, &out);
    arch.traceInstruction(ret);
    EXPECT_EQ(out.str(), "");
    arch.setVerbose(true, &out);
    arch.traceInstruction(ret);
    EXPECT_EQ(out.str(), "RET\n");
}
