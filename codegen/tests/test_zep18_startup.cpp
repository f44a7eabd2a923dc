// The start-up writers: their text for the block sizes and banks, the
// order and choice of spaces, the trailer's parameter and temporary psects,
// and on the test core the bytes the text clears and copies.
#include <cstdlib>
#include <string>
#include <vector>

#include "cg_emit.h"
#include "cg_fixture.h"
#include "cg_settings.h"
#include "cg_target.h"
#include "code_psect.h"
#include "interrupts.h"
#include "scratch.h"
#include "sym.h"
#include "vector.h"
#include "zep18_spaces.h"
#include "zep18_startup.h"
#include "zep18_bank.h"
#include "zsim_harness.h"

namespace {

// Shared by every test here: the emitter's writer appends to it, while SetUp, text() and program()
// empty it before they collect new text.
std::string suOut;

// Takes exactly n bytes, so the text need not end in a null character.
void suCapture(const char *text, size_t n)
{
    suOut.append(text, n);
}

// Counts without overlap, since the search resumes after each match: "aa" in "aaaa" gives 2. The
// string sought must not be empty, as the search moves on by its length.
size_t suCount(const std::string &s, const std::string &what)
{
    size_t n = 0;
    for (size_t at = 0; (at = s.find(what, at)) != std::string::npos; at += what.size())
        n++;
    return n;
}

// Sends the emitter's text into suOut and owns the hand-made spaces. The mode and stack model are
// globals that the writers read, so a test may change them between two calls to text() and compare
// the results.
class StartupTest : public CodegenTest {
protected:
    // modeFlags as it stood before the test, put back in TearDown because tests here flip
    // MODE_LFSROK.
    uint32_t savedMode = 0;
    void SetUp() override
    {
        CodegenTest::SetUp();
        suOut.clear();
        emit_setWriter(suCapture);
        // The compiled stack counts long loops in FSR1 and the reentrant one in FSR2, so the
        // expected texts depend on this setting. Tests that want the other model assign it
        // themselves.
        data_stack_model = STACK_COMPILED;
        savedMode = modeFlags;
        // With this bit set the writers use the lfsr instruction. Without it they load FSR0 byte
        // by byte through W, which changes both the text and the length at which a loop pays.
        modeFlags |= MODE_LFSROK;
    }
    // Frees the spaces and their three psects before the base class tears down. The names in
    // v_name are string literals and must not be freed.
    void TearDown() override
    {
        modeFlags = savedMode;
        emit_reset();
        for (sym_varspace_t *sp : made) {
            free(sp->v_bss);
            free(sp->v_data);
            free(sp->v_idata);
            free(sp);
        }
        CodegenTest::TearDown();
    }
    // The text of one writer call alone.
    template <typename F> std::string text(F f)
    {
        // Drops whatever earlier calls wrote, then returns a copy, so a result kept by a test
        // survives later calls.
        suOut.clear();
        f();
        return suOut;
    }
    // Builds a RAM space with a psect each for cleared data, initialised data and the initial
    // values. The bank follows the writers' convention: -1 is reached without a bank select, as in
    // COMRAM.
    sym_varspace_t *space(const char *name, int32_t bank, uint32_t cleared, uint32_t initialised, uint32_t serial)
    {
        // Zeroed memory leaves v_flags and the fields not assigned below at 0, so a test has to
        // set just what makes its space special.
        auto *sp = static_cast<sym_varspace_t *>(calloc(1, sizeof(sym_varspace_t)));
        sp->v_name = name;
        sp->v_bank = bank;
        sp->v_bits = 8;
        sp->v_ram = 1;
        sp->v_size = 0x100;
        sp->v_serial = serial;
        // The clearing writer takes its byte count from v_emittedsize and the copying writer from
        // v_emittedbitsize. A space made with 9 and 0 is therefore cleared for 9 bytes and gets no
        // copy block.
        sp->v_emittedsize = cleared;
        sp->v_emittedbitsize = initialised;
        sp->v_bss = psectNew(strcache_printf("bss%s", name), 2, "space=1", PSECT_BSS);
        sp->v_data = psectNew(strcache_printf("data%s", name), 2, "space=1", PSECT_DATA);
        sp->v_idata = psectNew(strcache_printf("idata%s", name), 2, "space=0", PSECT_IDATA);
        made.push_back(sp);
        return sp;
    }
    // Spaces handed out by space(), which TearDown frees. A test must not free them itself.
    std::vector<sym_varspace_t *> made;
};

TEST_F(StartupTest, CopyBlocks)
{
    // Two bytes are copied in a straight line, one table read and one movff each, with no loop and
    // no count to set up.
    const std::string two = text([] { emitCopyBlock("COMRAM", "idataCOMRAM", "dataCOMRAM", 2); });
    EXPECT_NE(two.find("; Initialize objects allocated to COMRAM (2 bytes)\n\tglobal __pidataCOMRAM\n"
                       "\t; load TBLPTR registers with __pidataCOMRAM\n\tmovlw\tlow (__pidataCOMRAM)\n"
                       "\tmovwf\ttblptrl\n\tmovlw\thigh(__pidataCOMRAM)\n\tmovwf\ttblptrh\n"
                       "\tmovlw\tlow highword(__pidataCOMRAM)\n\tmovwf\ttblptru\n"
                       "\ttblrd*+ ;fetch initializer\n\tmovff\ttablat, __pdataCOMRAM+0\t\t\n"),
              std::string::npos)
        << two;
    EXPECT_EQ(suCount(two, "tblrd*+"), 2u);
    EXPECT_EQ(suCount(two, "movff\ttablat, __pdataCOMRAM+"), 2u);
    EXPECT_EQ(two.find("copy_data"), std::string::npos);

    // from 3 to 255 bytes W counts, FSR1 and FSR2 stay as they are
    const std::string three = text([] { emitCopyBlock("BANK0", "idataBANK0", "dataBANK0", 3); });
    EXPECT_NE(three.find("\tlfsr\t0,__pdataBANK0\n\tmovlw\t3\n\tcopy_data0:\n\ttblrd\t*+\n\tmovff\ttablat, postinc0\n"
                        "\tdecf\twreg\n\tbnz\tcopy_data0\n"),
              std::string::npos)
        << three;
    EXPECT_EQ(three.find("fsr1"), std::string::npos);
    // 255 is the largest count that fits in the eight bits of W. The 300 bytes further down need
    // an FSR as a 16-bit counter.
    EXPECT_NE(text([] { emitCopyBlock("BANK0", "idataBANK0", "dataBANK0", 255); }).find("\tmovlw\t255\n"),
              std::string::npos);
    EXPECT_FALSE(zep18_startupClearedTblptru()); // no chip: the byte is loaded
    // program memory below 64K: the upper byte is cleared, and that is known
    chip_info_t chip = cg_zep18Chip(0x7FFF, 0x600);
    // Points at a local, so it is set back to null right after the call. That also keeps the later
    // blocks in the case without a chip.
    cg_chip = &chip;
    const std::string low = text([] { emitCopyBlock("BANK0", "idataBANK0", "dataBANK0", 2); });
    cg_chip = nullptr;
    EXPECT_NE(low.find("\tmovwf\ttblptrh\n\tclrf\ttblptru\n\ttblrd*+"), std::string::npos) << low;
    EXPECT_EQ(low.find("highword"), std::string::npos) << low;
    // The writer remembers that it cleared the upper byte, and the mark outlasts the call until
    // zep18_startupReset().
    EXPECT_TRUE(zep18_startupClearedTblptru());
    // The reset also restarts the label numbers, which is why the 300-byte loop below is
    // copy_data0 again although earlier loops had used that number.
    zep18_startupReset();
    EXPECT_FALSE(zep18_startupClearedTblptru());

    data_stack_model = STACK_REENTRANT;
    const std::string big = text([] { emitCopyBlock("BIGRAM", "idataBIGRAM", "dataBIGRAM", 300); });
    // The loop tests the low half of the count first and then fsr2h, so it ends when both are 0.
    // For 300, which is 0x12C, a test of the low byte alone would stop after 44 bytes.
    EXPECT_NE(big.find("\tlfsr\t2,300\n\tcopy_data0:\n"), std::string::npos) << big;
    EXPECT_NE(big.find("\tbnz\tcopy_data0\n\tmovf\tfsr2h,w\n\tbnz\tcopy_data0\n"), std::string::npos) << big;
    // A block of no bytes writes nothing at all, not even its heading comment.
    EXPECT_EQ(text([] { emitCopyBlock("X", "a", "b", 0); }), "");
}

// Bytes stored from literals: 0 and 0xFF without W, and a value that W
// still holds stored without loading it again.
TEST_F(StartupTest, LiteralBlocks)
{
    // 0x58 is 88 and is loaded once for the first two bytes. clrf and setf leave W alone, so the
    // fifth byte is stored without a new movlw, while 7 needs its own load.
    const std::string t = text([] { emitLiteralBlock("COMRAM", "dataCOMRAM", {0x58, 0x58, 0, 0xFF, 0x58, 7}); });
    const std::string block = "; Initialize objects allocated to COMRAM (6 bytes) from literals\n"
                              "\tmovlw\t88\n\tmovwf\t(__pdataCOMRAM+0)&0xffh,c\n\tmovwf\t(__pdataCOMRAM+1)&0xffh,c\n"
                              "\tclrf\t(__pdataCOMRAM+2)&0xffh,c\n\tsetf\t(__pdataCOMRAM+3)&0xffh,c\n"
                              "\tmovwf\t(__pdataCOMRAM+4)&0xffh,c\n\tmovlw\t7\n\tmovwf\t(__pdataCOMRAM+5)&0xffh,c\n";
    // The block is compared with the end of the text, so whatever precedes the heading is left
    // open. This check keeps the subtraction below from wrapping when the text is too short.
    ASSERT_GE(t.size(), block.size());
    EXPECT_EQ(t.substr(t.size() - block.size()), block) << t;
    EXPECT_EQ(text([] { emitLiteralBlock("COMRAM", "dataCOMRAM", {}); }), "");
}

// A run of 0 or 0xFF longer than the loop's words is set by a loop from
// its first byte; a shorter one, or one of another byte, byte by byte.
TEST_F(StartupTest, LiteralRunsLoopWhereShorter)
{
    // Each row gives the lfsr setting, the bytes to store and the exact text wanted. In the first
    // row the loop counts in W and leaves 0 there, so the closing 5 must be loaded a second time.
    struct {
        bool lfsr;
        std::vector<uint8_t> image;
        const char *want; // the text after the block's comment
    } rows[] = {
        {true, {5, 0, 0, 0, 0, 0, 0, 0, 5},
         "\tmovlw\t5\n\tmovwf\t(__pdataCOMRAM+0)&0xffh,c\n\tlfsr\t0,__pdataCOMRAM+1\n\tmovlw\t7\nclear_0:\n"
         "\tclrf\tpostinc0,c\n\tdecf\twreg\n\tbnz\tclear_0\n\tmovlw\t5\n\tmovwf\t(__pdataCOMRAM+8)&0xffh,c\n"},
        {true, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
         "\tlfsr\t0,__pdataCOMRAM+0\n\tmovlw\t7\nclear_0:\n\tsetf\tpostinc0,c\n\tdecf\twreg\n\tbnz\tclear_0\n"},
        {true, {0, 0, 0, 0, 0, 0, 0xFF},
         "\tclrf\t(__pdataCOMRAM+0)&0xffh,c\n\tclrf\t(__pdataCOMRAM+1)&0xffh,c\n\tclrf\t(__pdataCOMRAM+2)&0xffh,c\n"
         "\tclrf\t(__pdataCOMRAM+3)&0xffh,c\n\tclrf\t(__pdataCOMRAM+4)&0xffh,c\n\tclrf\t(__pdataCOMRAM+5)&0xffh,c\n"
         "\tsetf\t(__pdataCOMRAM+6)&0xffh,c\n"},
        {true, {9, 9, 9, 9, 9, 9, 9, 9},
         "\tmovlw\t9\n\tmovwf\t(__pdataCOMRAM+0)&0xffh,c\n\tmovwf\t(__pdataCOMRAM+1)&0xffh,c\n"
         "\tmovwf\t(__pdataCOMRAM+2)&0xffh,c\n\tmovwf\t(__pdataCOMRAM+3)&0xffh,c\n\tmovwf\t(__pdataCOMRAM+4)&0xffh,c\n"
         "\tmovwf\t(__pdataCOMRAM+5)&0xffh,c\n\tmovwf\t(__pdataCOMRAM+6)&0xffh,c\n\tmovwf\t(__pdataCOMRAM+7)&0xffh,c\n"},
        // the lfsr work-around loads FSR0 through W: a longer run pays
        {false, {0, 0, 0, 0, 0, 0, 0, 0, 0},
         "\tmovlw\tlow(__pdataCOMRAM+0)\n\tmovwf\tfsr0l,c\n\tmovlw\thigh(__pdataCOMRAM+0)\n\tmovwf\tfsr0h,c\n"
         "\tmovlw\t9\nclear_0:\n\tclrf\tpostinc0,c\n\tdecf\twreg\n\tbnz\tclear_0\n"},
    };
    for (const auto &row : rows) {
        modeFlags = row.lfsr ? modeFlags | MODE_LFSROK : modeFlags & ~MODE_LFSROK;
        // Restarts the label numbers, so that each row with a loop can expect clear_0.
        zep18_startupReset();
        const std::string t = text([&] { emitLiteralBlock("COMRAM", "dataCOMRAM", row.image); });
        const std::string head = "from literals\n";
        const size_t at = t.find(head);
        ASSERT_NE(at, std::string::npos) << t;
        // Compares everything after the heading, so an extra instruction at the end fails as well.
        EXPECT_EQ(t.substr(at + head.size()), row.want);
    }
    std::vector<uint8_t> eight(8, 0);
    modeFlags &= ~MODE_LFSROK;
    // Storing eight bytes singly takes eight words, and so does the loop with the work-around:
    // four to load FSR0, one for the count and three in the body. The loop must be shorter to be
    // chosen, so the answer is 0.
    EXPECT_EQ(zep18_literalLoopRun(eight, 0), 0u);
    modeFlags |= MODE_LFSROK;
    // With lfsr, which takes two words, the loop costs six, so a run of seven or more pays. From
    // index 1 seven bytes remain and loop; from index 2 six remain and do not.
    EXPECT_EQ(zep18_literalLoopRun(eight, 0), 8u);
    EXPECT_EQ(zep18_literalLoopRun(eight, 2), 0u);
    EXPECT_EQ(zep18_literalLoopRun(eight, 1), 7u);
    // A run is cut at 255, the most that W can count. The other 45 bytes are left to be handled as
    // a further run.
    EXPECT_EQ(zep18_literalLoopRun(std::vector<uint8_t>(300, 0xFF), 0), 255u);
}

TEST_F(StartupTest, ClearBlocks)
{
    // Six bytes are still cleared one by one, from the highest offset down to 0; a seventh makes
    // the loop shorter.
    const std::string six = text([] { emitClearBlock("COMRAM", "bssCOMRAM", -1, 6, false); });
    std::string clears;
    for (int i = 5; i >= 0; i--)
        clears += "clrf\t(__pbssCOMRAM+" + std::to_string(i) + ")&0xffh,c\n";
    EXPECT_NE(six.find("; Clear objects allocated to COMRAM (6 bytes)\n\tglobal __pbssCOMRAM\n" + clears),
              std::string::npos)
        << six;
    // Operands marked c reach the access bank whatever the bank register holds, so no movlb is
    // needed.
    EXPECT_EQ(six.find("movlb"), std::string::npos);

    const std::string seven = text([] { emitClearBlock("COMRAM", "bssCOMRAM", -1, 7, false); });
    EXPECT_NE(seven.find("lfsr\t0,__pbssCOMRAM\nmovlw\t7\nclear_0:\nclrf\tpostinc0,c\ndecf\twreg\nbnz\tclear_0\n"),
              std::string::npos)
        << seven;
    // the lfsr work-around loads the FSR through W before W counts
    modeFlags &= ~MODE_LFSROK;
    // The second loop since the start of the test, hence clear_1: numbers run on between blocks so
    // that labels in one program stay distinct.
    const std::string bare = text([] { emitClearBlock("COMRAM", "bssCOMRAM", -1, 7, false); });
    modeFlags |= MODE_LFSROK;
    EXPECT_NE(bare.find("movlw\tlow(__pbssCOMRAM)\nmovwf\tfsr0l,c\nmovlw\thigh(__pbssCOMRAM)\nmovwf\tfsr0h,c\n"
                        "movlw\t7\nclear_1:\n"),
              std::string::npos)
        << bare;
    EXPECT_EQ(bare.find("lfsr"), std::string::npos) << bare;

    // A numbered bank is selected once with movlb, and the operands then use b to go through the
    // bank register.
    const std::string banked = text([] { emitClearBlock("BANK2", "bssBANK2", 2, 2, false); });
    EXPECT_NE(banked.find("movlb\t2\nclrf\t(__pbssBANK2+1)&0xffh,b\nclrf\t(__pbssBANK2+0)&0xffh,b\n"),
              std::string::npos)
        << banked;
    // Banks -2 and -3 take the loop even for a single byte, where banks -1 and 2 use plain clrf
    // for small blocks.
    for (int32_t bank : {-2, -3}) {
        const std::string loop = text([bank] { emitClearBlock("BIGRAM", "bssBIGRAM", bank, 1, false); });
        EXPECT_NE(loop.find("movlw\t1\nclear_"), std::string::npos) << bank << loop;
    }
    // Here the count is in FSR1. Reading postdec1 is what lowers it; the value read is discarded,
    // and fsr1l and fsr1h are then tested in turn. The label is clear_4 because the four loops
    // above took 0 to 3.
    const std::string wide = text([] { emitClearBlock("BIGRAM", "bssBIGRAM", -2, 255, false); });
    EXPECT_NE(wide.find("lfsr\t0,__pbssBIGRAM\nlfsr\t1,255\nclear_4:\nclrf\tpostinc0,c\nmovf\tpostdec1,w\n"
                        "movf\tfsr1l,w\nbnz\tclear_4\nmovf\tfsr1h,w\nbnz\tclear_4\n"),
              std::string::npos)
        << wide;
    // The label of a bit psect is a bit address, so the text divides it by 8 to get the byte. The
    // size is still given in bytes.
    const std::string bits = text([] { emitClearBlock("BITCOMRAM", "bitbssCOMRAM", -1, 2, true); });
    EXPECT_NE(bits.find("\tglobal __pbitbssCOMRAM\nclrf\t(__pbitbssCOMRAM/8+1)&0xffh,c\n"), std::string::npos)
        << bits;
}

// Larger spaces first, ties to the later space; spaces without bytes, left
// suOut or in program memory get nothing, and initial values in program
// memory are refused.
TEST_F(StartupTest, SpacesInOrder)
{
    vec_t *v = vec_new();
    // The numbers are bank, cleared bytes, initialised bytes and serial. A and C tie in both
    // sizes, so C with the higher serial goes first; B has 9 bytes to clear and none to copy.
    sym_varspace_t *a = space("A", -1, 2, 3, 1), *b = space("B", 0, 9, 0, 2), *c = space("C", 1, 2, 3, 3);
    sym_varspace_t *sfr = space("SFR", -1, 4, 4, 4), *rom = space("ROM", -1, 5, 5, 5);
    sfr->v_flags = VS_SFR;
    rom->v_ram = 0;
    for (sym_varspace_t *sp : {a, b, c, sfr, rom})
        vec_add(v, sp);
    const std::string copies = text([v] { emitCopySpaces(v); });
    EXPECT_LT(copies.find("allocated to C (3 bytes)"), copies.find("allocated to A (3 bytes)")) << copies;
    EXPECT_EQ(copies.find("allocated to B"), std::string::npos);
    EXPECT_EQ(copies.find("SFR"), std::string::npos);
    EXPECT_EQ(copies.find("ROM"), std::string::npos);
    // One message, for ROM, the space outside RAM that has initial values. SFR is skipped silently
    // because of its flag.
    EXPECT_EQ(cg_count("(1408)"), 1);
    const std::string clears = text([v] { emitClearSpaces(v); });
    EXPECT_LT(clears.find("allocated to B (9 bytes)"), clears.find("allocated to C (2 bytes)")) << clears;
    EXPECT_LT(clears.find("allocated to C (2 bytes)"), clears.find("allocated to A (2 bytes)")) << clears;
    EXPECT_EQ(clears.find("ROM"), std::string::npos);
    EXPECT_EQ(clears.find("SFR"), std::string::npos);
    // Releases the vector; the spaces in it are freed in TearDown.
    vec_free(v);
}

// The trailer names the parameter psect for the linker's function
// configuration; the temporary psect's aliases stay inside its bytes.
TEST_F(StartupTest, TrailerParameterPsect)
{
    // With no bank chosen the parameters lie in rparam in COMRAM and ___rparam_used is 1. Choosing
    // bank 3 below switches the psect to param3, sets that symbol to 0 and adds ___param_bank.
    const std::string access = text([] { emitModuleEnd(); });
    EXPECT_NE(access.find("\tPSECT\trparam,class=COMRAM,space=1,noexec\n\tGLOBAL\t__Lrparam\n\tFNCONF\trparam,??,?\n"
                          "\tGLOBAL\t___rparam_used\n\t___rparam_used EQU 1\n"),
              std::string::npos)
        << access;
    EXPECT_NE(access.find("__Lparam\tEQU\t__Lrparam\n"), std::string::npos);
    EXPECT_EQ(access.substr(access.size() - 5), "\tend\n");
    EXPECT_EQ(access.find("psect   temp"), std::string::npos) << "no temporaries";

    mach_setParamBank(nullptr, 3);
    const std::string bank = text([] { emitModuleEnd(); });
    EXPECT_NE(bank.find("\tPSECT\tparam3,class=BANK3,space=1,noexec\n\tGLOBAL\t__Lparam3\n\tFNCONF\tparam3,??,?\n"
                        "\tGLOBAL\t___rparam_used\n\t___rparam_used EQU 0\n\tGLOBAL\t___param_bank\n"
                        "\t___param_bank EQU 3\n"),
              std::string::npos)
        << bank;
    EXPECT_NE(bank.find("__Hparam\tEQU\t__Hparam3\n"), std::string::npos);
    EXPECT_EQ(bank.find("absbss"), std::string::npos) << "no ranges, no symbols";
    // Range bounds, the high one past the range, before the aliases.
    zep18_addStartupRange(false, 0x20, 0x2F);
    zep18_addStartupRange(true, 0x100, 0x103);
    const std::string ranges = text([] { emitModuleEnd(); });
    const size_t bounds = ranges.find("\tGLOBAL\t__Labsbss0\n__Labsbss0\tEQU\t32\n\tGLOBAL\t__Habsbss0\n"
                                      "__Habsbss0\tEQU\t48\n\tGLOBAL\t__Ldata0\n__Ldata0\tEQU\t256\n"
                                      "\tGLOBAL\t__Hdata0\n__Hdata0\tEQU\t260\n");
    EXPECT_NE(bounds, std::string::npos) << ranges;
    EXPECT_LT(bounds, ranges.find("GLOBAL\t__Lparam, __Hparam\n")) << ranges;
    sym_symbol_t fn{};
    fn.s_flags2 = S2_REENTRANT;
    // For a reentrant function tempBank() gives -1 although bank 3 is requested.
    mach_setParamBank(&fn, 3);
    EXPECT_EQ(tempBank(), -1);
}

std::string aliases(uint32_t t, uint32_t b)
{
    // Builds the alias text in the order in which the writer must produce it, because the caller
    // searches for it as one string. Here t is the number of bytes open to aliases and b the part
    // of them added for long long values.
    std::string s;
    auto add = [&s](const char *k, uint32_t n, uint32_t at) {
        s += "\tglobal\t" + std::string(k) + "temp" + std::to_string(n) + "\n\t" + k + "temp" + std::to_string(n) +
             " set btemp+" + std::to_string(at) + "\n";
    };
    // With t - b at 12 this gives six two-byte names, and in the same way four of three bytes and
    // three of four bytes. The names with fixed numbers after each group start at odd places
    // inside those same 12 bytes.
    for (uint32_t i = 0; i < (t - b) / 2; i++)
        add("w", i, 2 * i);
    add("w", 8, 1);
    for (uint32_t i = 0; i < (t - b) / 3; i++)
        add("t", i, 3 * i);
    add("t", 5, 1);
    add("t", 6, 4);
    add("t", 7, 8);
    for (uint32_t i = 0; i < (t - b) / 4; i++)
        add("l", i, 4 * i);
    // Counts over all of t, unlike the groups above: 12 bytes hold one eight-byte name and 32
    // bytes hold four.
    for (uint32_t i = 0; i < t / 8; i++)
        add("ll", i, 8 * i);
    return s;
}

TEST_F(StartupTest, TemporaryPsect)
{
    const std::string head = "       psect   temp,common,ovrld,class=COMRAM,space=1,lowdata\n\tglobal\tbtemp\nbtemp:\n";
    // The software stack's 32 bytes: the spare ones, for statement
    // temporaries alone, get no aliases.
    for (uint32_t b : {0u, 20u}) {
        zep18_spacestate.btempSize = 32;
        zep18_spacestate.btempLonglong = b;
        // Of the 32 bytes, 12 + b get aliases and the rest are spare: 20 spare with b at 0, none
        // with b at 20.
        zep18_spacestate.btempSpare = 20 - b;
        const std::string s = text([] { emitModuleEnd(); });
        EXPECT_NE(s.find(head + "\tds\t32\n" + aliases(12 + b, b)), std::string::npos) << s;
        // Each alias names itself twice, in its global line and in its set line, so four of them
        // count as 8 and one as 2.
        EXPECT_EQ(suCount(s, "lltemp"), b ? 8u : 2u) << s;
        // The first offset past the aliased bytes, 12 or 32, must not be the start of an alias.
        EXPECT_EQ(s.find("btemp+" + std::to_string(12 + b)), std::string::npos) << s;
    }
    // One byte for the interrupt flags alone: no alias fits in it.
    zep18_spacestate.btempSize = 1;
    zep18_spacestate.btempLonglong = 0;
    zep18_spacestate.btempSpare = 0;
    // Makes the trailer define int$flags at btemp. The mask stays in force for the four-byte case
    // below.
    int_addLevelMask(4);
    const std::string flags = text([] { emitModuleEnd(); });
    EXPECT_NE(flags.find(head + "\tds\t1\n\tglobal\tint$flags\n\tint$flags\tset btemp\n"), std::string::npos)
        << flags;
    EXPECT_EQ(flags.find("temp0"), std::string::npos) << flags;
    EXPECT_EQ(flags.find("temp8"), std::string::npos) << flags;
    EXPECT_EQ(flags.find("ttemp5"), std::string::npos) << flags;
    // Four bytes: the aliases reaching past them are left suOut.
    zep18_spacestate.btempSize = 4;
    const std::string four = text([] { emitModuleEnd(); });
    EXPECT_NE(four.find("wtemp8 set btemp+1\n"), std::string::npos) << four;
    EXPECT_NE(four.find("ttemp5 set btemp+1\n"), std::string::npos) << four;
    EXPECT_EQ(four.find("ttemp6"), std::string::npos) << four;
    EXPECT_EQ(four.find("ttemp7"), std::string::npos) << four;
}

// ----------------------------------------------------------- on the core

const char *const registers = "tblptru\tequ\t0FF8h\ntblptrh\tequ\t0FF7h\ntblptrl\tequ\t0FF6h\ntablat\tequ\t0FF5h\n"
                              "postinc0\tequ\t0FEEh\nwreg\tequ\t0FE8h\nfsr1h\tequ\t0FE2h\nfsr1l\tequ\t0FE1h\n"
                              "postdec1\tequ\t0FE5h\nfsr2h\tequ\t0FDAh\nfsr2l\tequ\t0FD9h\npostdec2\tequ\t0FDDh\n"
                              "fsr0h\tequ\t0FEAh\nfsr0l\tequ\t0FE9h\n";

// One block to clear or copy on the simulated core. The psect name also serves as the space name,
// and with an i in front as the name of the image.
struct block_t {
    const char *psect;
    // A byte address even for a bit psect; program() multiplies it by 8 for the label.
    uint32_t address; // of the data
    int32_t bank;
    uint32_t size;
    bool copy, bits;
};

// The writers' text for the blocks between a harness's equates and its
// sleep; the images follow the sleep.
std::string program(const std::vector<block_t> &blocks, std::string *writers)
{
    std::string equates = registers, images;
    writers->clear();
    for (const block_t &b : blocks) {
        const uint32_t label = b.bits ? b.address * 8 : b.address;
        // Written in decimal for now, although the h marks it as hexadecimal; the pass over the
        // equates below converts it. The register equates already hold hexadecimal digits.
        equates += "__p" + std::string(b.psect) + "\tequ\t0" + std::to_string(label) + "h\n";
        suOut.clear();
        if (b.copy) {
            const std::string image = "i" + std::string(b.psect);
            emitCopyBlock(b.psect, image.c_str(), b.psect, b.size);
            images += "__p" + image + ":\n";
            // The values start 1, 8, 15 and do not repeat within 256 bytes, so a copy shifted by
            // one byte shows up.
            for (uint32_t i = 0; i < b.size; i++)
                images += "\tdb\t" + std::to_string((i * 7 + 1) & 0xff) + "\n";
        } else {
            emitClearBlock(b.psect, b.psect, b.bank, b.size, b.bits);
        }
        *writers += suOut;
    }
    // Hexadecimal addresses for the equates.
    std::string fixed;
    // Each equate ends in a newline, so the search for the end of the line succeeds every time.
    for (size_t at = 0; at < equates.size();) {
        const size_t eol = equates.find('\n', at);
        std::string line = equates.substr(at, eol - at);
        const size_t z = line.find("\tequ\t0");
        // Matches lines with nothing but decimal digits between the leading 0 and the h. Register
        // lines such as 0FF8h contain letters and pass unchanged. As an example, 048h for address
        // 48 becomes 030h.
        if (z != std::string::npos && line.back() == 'h' && line.find_first_not_of("0123456789", z + 6) == line.size() - 1) {
            char hex[16];
            snprintf(hex, sizeof hex, "0%Xh", static_cast<unsigned>(std::stoul(line.substr(z + 6, line.size() - z - 7))));
            line = line.substr(0, z) + "\tequ\t" + hex;
        }
        fixed += line + "\n";
        at = eol + 1;
    }
    // The images stand after the sleep, so the core stops before it could run them as
    // instructions.
    return "\tpsect\tcinit,class=CODE,delta=1\n" + fixed + *writers + "\tsleep\n" + images;
}

TEST_F(StartupTest, TheTextClearsAndCopiesExactlyItsBytes)
{
    // The sizes lie on both sides of the points where the writers change form: 2 and 3, 6 and 7,
    // 255 and 256. bssF at 0x210 lies inside dataC, which runs from 0x100 to 0x22B, so the blocks
    // must run in the order listed.
    const std::vector<block_t> blocks = {
        {"dataA", 0x30, -1, 3, true, false},   {"dataB", 0x40, 0, 4, true, false},
        {"dataC", 0x100, -2, 300, true, false}, {"bssD", 0x20, -1, 6, false, false},
        {"bssE", 0x28, -1, 7, false, false},    {"bssF", 0x210, 2, 5, false, false},
        {"bssG", 0x300, -2, 3, false, false},   {"bssH", 0x400, -2, 255, false, false},
        {"bitbssI", 0x2A0, 2, 2, false, true},  {"dataJ", 0x500, -2, 255, true, false},
        {"dataK", 0x700, -2, 256, true, false}, {"dataL", 0x38, -1, 2, true, false},
    };
    chip_info_t chip = cg_zep18Chip(0x7FFF, 0x800);
    // Null makes the copies load the table pointer's upper byte; the chip, with its program memory
    // below 64K, makes them clear it.
    chip_info_t *const chips[] = {nullptr, &chip};
    // with lfsr and with the lfsr work-around
    for (const bool lfsr : {true, false})
    for (uint32_t model : {STACK_COMPILED, STACK_REENTRANT})
        for (chip_info_t *below64K : chips) {
            SCOPED_TRACE(lfsr ? "lfsr" : "no lfsr");
            modeFlags = lfsr ? modeFlags | MODE_LFSROK : modeFlags & ~MODE_LFSROK;
            SCOPED_TRACE(model);
            SCOPED_TRACE(below64K ? "below 64K" : "no chip");
            data_stack_model = model;
            cg_chip = below64K;
            std::string writers;
            std::string source = program(blocks, &writers);
            // The chip matters just while the text is written; it is taken away before the
            // simulator runs.
            cg_chip = nullptr;
            // Shows that the long blocks really count in the FSR that belongs to this stack model.
            EXPECT_NE(writers.find(model == STACK_COMPILED ? "fsr1h" : "fsr2h"), std::string::npos) << writers;
            // as a jump into the start-up may leave it; every copy sets it
            source.insert(source.find("; Initialize"), "\tsetf\ttblptru\n");
            ScratchDir dir;
            zsim_runopts_t opts;
            // Both runs get the same seed, so the run with nothing but a sleep tells what each
            // byte outside the blocks should still hold.
            opts.ram_seed = 77;
            opts.placement = "-Pcinit=0";
            const zsim_result_t base = zsim_runSource(dir.path(), "base", "\tpsect\tcinit,class=CODE,delta=1\n\tsleep\n", opts);
            const zsim_result_t res = zsim_runSource(dir.path(), "p", source, opts);
            ASSERT_TRUE(base.built) << base.messages;
            ASSERT_TRUE(res.built) << res.messages << source;
            ASSERT_EQ(res.stop, ZSIM_SLEEP) << source;
            ASSERT_EQ(res.ram.size(), base.ram.size());
            // -1 marks a byte that no block touches. The array ends at 0xF00, below the registers
            // the text itself changes, such as the FSRs and wreg. Blocks are entered in program
            // order, so where two overlap the later one decides.
            std::vector<int> want(0xF00, -1);
            for (const block_t &b : blocks)
                for (uint32_t i = 0; i < b.size; i++)
                    want[b.address + i] = b.copy ? static_cast<int>((i * 7 + 1) & 0xff) : 0;
            // Stops after eight wrong bytes, to keep one bad loop from flooding the log.
            uint32_t wrong = 0;
            for (uint32_t a = 0; a < want.size() && wrong < 8; a++) {
                const int expect = want[a] < 0 ? base.ram[a] : want[a];
                if (res.ram[a] != expect) {
                    ADD_FAILURE() << "address " << a << ": " << int(res.ram[a]) << " not " << expect;
                    wrong++;
                }
            }
        }
}

} // namespace

namespace {

// Floating constants become their bytes in the target's formats, which a
// table read gets back.
TEST_F(StartupTest, FloatingConstantsAreTheirBytes)
{
    // The bytes are stored lowest first: 1.0 is 0x3F800000 and ends in 0x3F. For the 24-bit case
    // 0.1 is 0x3DCCCCCD as a single; dropping the low 0xCD rounds 0x3DCCCC up to 0x3DCCCD.
    struct {
        const char *text;
        uint32_t size;
        const char *line;
        std::vector<int> bytes;
    } cases[] = {
        {"1.0000000000000000", 4, "\tdb\t0x00,0x00,0x80,0x3F\t; 1.0000000000000000\n", {0x00, 0x00, 0x80, 0x3F}},
        {"-2.5000000000000000", 4, "\tdb\t0x00,0x00,0x20,0xC0\t; -2.5000000000000000\n", {0x00, 0x00, 0x20, 0xC0}},
        // 24 bits: the top three bytes of the single, rounded.
        {"0.10000000000000001", 3, "\tdb\t0xCD,0xCC,0x3D\t; 0.10000000000000001\n", {0xCD, 0xCC, 0x3D}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // The first argument numbers the label, here e7, which the program below uses to find the
        // constant.
        const std::string s = text([&c] { emitFloatConst(7, c.text, c.size, 0); });
        const size_t label = s.find("e7:\n");
        ASSERT_NE(label, std::string::npos) << s;
        EXPECT_EQ(s.substr(label + 4), c.line);
        std::string read = registers;
        read = "\tpsect\tcinit,class=CODE,delta=1\n" + read +
               "\tmovlw\tlow(e7)\n\tmovwf\ttblptrl,c\n\tmovlw\thigh(e7)\n\tmovwf\ttblptrh,c\n\tclrf\ttblptru,c\n";
        // Stores the bytes from 020h on. The digits are decimal but are read as hexadecimal, which
        // agrees as long as the second digit stays below 10; at most four bytes are used here.
        for (uint32_t i = 0; i < c.size; i++)
            read += "\ttblrd\t*+\n\tmovff\ttablat,0" + std::to_string(20 + i) + "h\n";
        // The constant follows the sleep, so it is read as data and not executed.
        read += "\tsleep\n" + s.substr(label);
        ScratchDir dir;
        zsim_runopts_t opts;
        opts.placement = "-Pcinit=0";
        const zsim_result_t r = zsim_runSource(dir.path(), "f", read, opts);
        ASSERT_TRUE(r.built) << r.messages << read;
        ASSERT_EQ(r.stop, ZSIM_SLEEP) << read;
        for (uint32_t i = 0; i < c.size; i++)
            EXPECT_EQ(r.ram[0x20 + i], c.bytes[i]) << i;
    }
}

} // namespace
