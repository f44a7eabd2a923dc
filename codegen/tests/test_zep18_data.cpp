// The macro header, the end of the initialisation code, enumeration sizes
// and the constant-caching costs.
#include <string>

#include "cg_emit.h"
#include "cg_fixture.h"
#include "cg_settings.h"
#include "cg_target.h"
#include "zep18_data.h"
#include "zep18_spaces.h"
#include "zep18_startup.h"

namespace {

// These tests compare assembler text written through the emit layer with literal strings, and
// check enumeration sizes and constant-caching costs by value. The fixture routes emitted text
// into one shared buffer, so a test that emits more than once clears it before each run it
// compares. The table-pointer flags, the chip pointer and the start-up state are globals too, and
// they have to be set before the emitting call whose output depends on them.
std::string dataOut;

void dataCapture(const char *text, size_t n)
{
    dataOut.append(text, n);
}

class Zep18DataTest : public CodegenTest {
protected:
    void SetUp() override
    {
        CodegenTest::SetUp();
        dataOut.clear();
        emit_setWriter(dataCapture);
    }
    void TearDown() override
    {
        emit_reset();
        CodegenTest::TearDown();
    }
};

TEST_F(Zep18DataTest, MacroHeader)
{
    // Starting from zero shows that the bit tested below was set by emitAsmMacros itself.
    modeFlags = 0;
    emitAsmMacros();
    EXPECT_TRUE(modeFlags & MODE_AUTOSTATIC);
    const std::string skipnz = "skipnz macro\n\tbtfsc\tstatus,2\nendm\n";
    EXPECT_NE(dataOut.find(skipnz), std::string::npos) << dataOut;
    // The extraction macros come first.
    EXPECT_EQ(dataOut.find("getbyte\tmacro"), 0u);
    EXPECT_LT(dataOut.find("dword1\tmacro"), dataOut.find("clrc   macro\n\tbcf\tstatus,0\nendm\n"));
    EXPECT_LT(dataOut.find("clrz   macro"), dataOut.find(skipnz));
    EXPECT_NE(dataOut.find("popfc macro arg1\n\tmovff plusw1,arg1\n\tdecfsz fsr1,f\nendm\n"), std::string::npos);
    const std::string tail = "\tglobal\t__ramtop\n\tglobal\t__accesstop\n";
    // Stops the test on short output, where the unsigned subtraction below would wrap and substr
    // would throw.
    ASSERT_GE(dataOut.size(), tail.size());
    EXPECT_EQ(dataOut.substr(dataOut.size() - tail.size()), tail);
    size_t texts = 0;
    // Stepping one past each match keeps find from returning the same one again.
    for (size_t at = 0; (at = dataOut.find("endm\n", at)) != std::string::npos; at++)
        texts++;
    EXPECT_EQ(texts, 21u + 13); // and the two globals: 15 texts after the extraction macros
}

TEST_F(Zep18DataTest, InitialisationEndPresetsTheTablePointer)
{
    const std::string head = "psect cinit,class=CODE,delta=1\n"
                             "global end_of_initialization,__end_of__initialization\n\n"
                             ";End of C runtime variable initialization code\n\n"
                             "end_of_initialization:\n__end_of__initialization:\n";
    const std::string end = "goto _main\t;jump to C main() function\n";
    struct {
        int count; // how the table-pointer count is reached
        std::string middle;
    } cases[] = {
        {0, ""},
        {2, "\tGLOBAL\t__Lmediumconst\n\tmovlw\tlow highword(__Lmediumconst)\n\tmovwf\ttblptru\n"},
        {3, ""},
    };
    for (const auto &c : cases) {
        dataOut.clear();
        // Drops the flag set by the previous case, which would otherwise change this case's count.
        zep18_spacesReset();
        if (c.count == 2)
            zep18_tblptr.simpleByteEmitted = true;
        if (c.count == 3)
            zep18_tblptr.rom24AccessSeen = true;
        // Neither flag gives 0, simpleByteEmitted alone 2 and rom24AccessSeen alone 3; only the
        // count of 2 expects code for the upper byte.
        ASSERT_EQ(activeTblptrBytes(), static_cast<uint32_t>(c.count));
        emitCinitEnd();
        EXPECT_EQ(dataOut, head + c.middle + end) << c.count;
    }
    // program memory below 64K: the upper byte is cleared, unless a copy of
    // the start-up code cleared it already; above, loaded
    for (uint32_t romtop : {0x7FFFu, 0x1FFFFu})
        for (bool copied : {false, true}) {
            chip_info_t chip = cg_zep18Chip(romtop, 0x600);
            cg_chip = &chip;
            zep18_startupReset();
            if (copied)
                emitCopyBlock("COMRAM", "idataCOMRAM", "dataCOMRAM", 2);
            // Discards the text of the copy block but keeps the start-up state it left, which is
            // what the copied case depends on.
            dataOut.clear();
            zep18_spacesReset();
            zep18_tblptr.simpleByteEmitted = true;
            emitCinitEnd();
            // The chip is local to this iteration, so the global pointer must not outlive it.
            cg_chip = nullptr;
            // With romtop 0x1FFFF the load is expected whether or not a copy ran; with 0x7FFF a
            // copy leaves nothing to emit.
            const char *upper = romtop >= 0x10000 ? "\tmovlw\tlow highword(__Lmediumconst)\n\tmovwf\ttblptru\n"
                                : copied          ? ""
                                                  : "\tclrf\ttblptru\n";
            EXPECT_EQ(dataOut.substr(dataOut.find("psect cinit,class=CODE,delta=1\nglobal end_of")),
                      head + "\tGLOBAL\t__Lmediumconst\n" + upper + end)
                << romtop << " " << copied;
        }
}

TEST_F(Zep18DataTest, EnumerationRanges)
{
    struct {
        int64_t min, max;
        uint32_t arith, size;
        // Number of (700) messages expected: 0..65536 is one past the unsigned 16-bit limit, so
        // the size stays 2 and one message appears.
        int msg;
    } cases[] = {
        {-128, 127, 1, 1, 0}, {-129, 0, 1, 2, 0},   {-1, 128, 1, 2, 0}, {0, 255, 2, 1, 0},
        {0, 256, 2, 2, 0},    {0, 65536, 2, 2, 1}, {-40000, 0, 1, 2, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.min) + ".." + std::to_string(c.max));
        cg_lines.clear();
        sym_type_t *t = typeNew(T_ENUM);
        enumRangeType(t, c.min, c.max);
        EXPECT_EQ(t->t_arith, c.arith);
        EXPECT_EQ(t->t_size, c.size);
        EXPECT_EQ(cg_count("(700)"), c.msg);
    }
}

TEST_F(Zep18DataTest, ConstantCachingCosts)
{
    EXPECT_EQ(mach_constInitCost(nullptr), 14u);
    sym_symbol_t *s = makeSym("_t", "l");
    EXPECT_EQ(mach_constInitCost(s), 18u);
    zep18_spacesReset();
    // The access cost of 9 is checked with the table-pointer count at three bytes.
    zep18_tblptr.rom24AccessSeen = true;
    EXPECT_EQ(mach_constAccessCost(s), 9u);
}

} // namespace
