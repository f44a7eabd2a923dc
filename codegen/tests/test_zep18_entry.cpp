// Function entry, frames and exit of the ZEP18 target: the text of each
// case, that the text assembles, and on the test core that an interrupt
// entry and exit give every register back and a frame leaves FSR1 as it was.
#include <cstdlib>
#include <string>
#include <vector>

#include "alert.h"
#include "bitset.h"
#include "cg_emit.h"
#include "cg_fixture.h"
#include "cg_interim.h"
#include "cg_main.h"
#include "cg_pass.h"
#include "cg_settings.h"
#include "cg_target.h"
#include "chip.h"
#include "chipinfo.h"
#include "interrupts.h"
#include "metadata.h"
#include "mach.h"
#include "regs.h"
#include "scratch.h"
#include "stringcache.h"
#include "sym.h"
#include "trees.h"
#include "zep18_exit.h"
#include "zep18_frame.h"
#include "zep18_spaces.h"
#include "zep1x.h"
#include "zsim_harness.h"

namespace {

// Text written through the emit layer piles up here until flush() takes it, so an expectation sees
// what was emitted since the last flush.
std::string enOut;

// The length is passed separately, so the append depends on n and not on a terminating zero in the
// text.
void enCapture(const char *text, size_t n)
{
    enOut.append(text, n);
}

// These are register numbers as regSetOf() and the save routines take them, not data addresses.
// The addresses appear in EN_EQUATES for the programs that run. In a register mask number n sits
// at bit n - 1, so R_BTEMP, 16, is bit 15.
constexpr uint32_t R_WREG = 1, R_FSR0L = 2, R_FSR0H = 3, R_FSR1L = 4, R_FSR1H = 5, R_FSR2L = 8, R_FSR2H = 9,
                   R_BSR = 10, R_BTEMP = 16, R_TBLPTRL = 50, R_TBLPTRH = 51, R_TBLPTRU = 52, R_PRODL = 54,
                   R_PRODH = 55, R_STATUS = 58;

// cg_chip points straight at these objects, so they live at file scope. SetUp() fills both again
// before each test, which lets a test change c_intstat or c_ivtbase without affecting the next
// one.
chip_info_t enChip;
chip_info_t enVectorChip;

class EntryTest : public CodegenTest {
protected:
    // The writer goes in after emit_reset() and after enOut is emptied, so a test starts with no
    // captured text. The chip and its stack depth of 31 are the base for the callstack figures
    // expected further down.
    void SetUp() override
    {
        CodegenTest::SetUp();
        trees_nodes_reset();
        emit_reset();
        enOut.clear();
        emit_setWriter(enCapture);
        // The psect check is replaced by a function that does nothing, because the tests emit
        // function text with no section set up around it.
        emit_setPsectCheck([](bool) {});
        regReset();
        data_stack_model = STACK_COMPILED;
        mach_regSetup();
        intlevel = 1;
        errataWord = 0;
        enChip = cg_zep18Chip();
        enChip.c_stackdepth = 31;
        cg_chip = &enChip;
        // A device with a hardware vector table; its IVTBASE registers in
        // one bank outside the access bank.
        static const chip_arch_t xv = {0x200, "ZEP18XV"};
        // This is a copy of the plain chip with another architecture. c_arch keeps a pointer to
        // xv, which is why xv is static and not a local that would end with SetUp().
        enVectorChip = cg_zep18Chip();
        enVectorChip.c_arch = &xv;
        enVectorChip.c_stackdepth = 31;
        // The addresses are those of the low, high and upper byte registers. They share bank 14
        // (0xEFD >> 8 = 14), so setup code needs a single bank selection for the three.
        enVectorChip.c_ivtbase = {1, {0xEFD, 0xEFE, 0xEFF}, {8, 0, 0}};
        // INTSTAT sits at 0xEFC, outside the access bank, so mach_int_hasIntstat() is false for it
        // and the flags stay in int$flags. The last two numbers are bit positions, for the high
        // level first and then the low level.
        enVectorChip.c_intstat = {1, 0xEFC, 0, 7};
    }
    // An ASSERT that fails leaves the test body at once, so globals that would disturb a later
    // test are put back here and not only at the end of each body.
    void TearDown() override
    {
        suppress_output = false;
        cg_curfunc = nullptr;
        intlevel = 1;
        errataWord = 0;
        emit_reset();
        CodegenTest::TearDown();
    }
};

// Every text here ends its lines, so the buffer is empty between them.
std::string flush()
{
    std::string out = enOut;
    enOut.clear();
    return out;
}

// The search resumes one character after each hit, so overlapping matches count too: "aa" is found
// twice in "aaa".
size_t count(const std::string &text, const std::string &what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        n++;
    return n;
}

bool has(const std::string &text, const std::string &what)
{
    return text.find(what) != std::string::npos;
}

// Builds the smallest symbol that startfun() and endfun() accept here: depth 1, nothing below it
// on the hardware stack, and no parameter offset (-1). Tests add sizes and flags before emitting.
sym_symbol_t *function(const char *name, const char *type = "(v")
{
    sym_symbol_t *fn = makeSym(name, type);
    fn->s_basename = name;
    fn->s_depth = 1;
    fn->s_hwbelow = 0;
    fn->s_parmin = -1;
    return fn;
}

// An interrupt function entered at its level, using the registers given.
sym_symbol_t *isr(const char *name, bool low, std::vector<uint32_t> regs = {})
{
    sym_symbol_t *fn = function(name, "I(v");
    if (low)
        fn->s_type = typeAddQuals(fn->s_type, Q_LOWPRI);
    // This set decides which registers the entry has to save, so a test controls the expected
    // saves through the regs argument.
    fn->s_regs = bitset_new();
    for (uint32_t r : regs)
        bitset_union(&fn->s_regs, regSetOf(r));
    // The function is registered with intlevel at 1, and the caller's level is put back
    // afterwards. The registration lasts beyond this call: a low-priority function added later
    // changes what a high one emits.
    const uint32_t saved = intlevel;
    intlevel = 1;
    int_addFunction(fn);
    intlevel = saved;
    // Levels are bit masks here: 1 is main-line code, 2 the low-priority interrupt and 4 the high
    // one. The same values go to emitted() as its level.
    fn->s_levels = static_cast<uint16_t>(low ? 2 : 4);
    return fn;
}

// Autos of the given types placed in fn's auto area, in front of its
// register saves; one placed in another space when away is set.
void autosInArea(sym_symbol_t *fn, std::vector<const char *> types, sym_varspace_t *away = nullptr)
{
    fn->s_autolist = vec_new();
    fn->s_autosize = 0;
    for (const char *t : types) {
        // The running list size is part of the name, so two autos of one function never collide:
        // _f gets _f@a0, then _f@a1.
        sym_symbol_t *a =
            declareVar(strcache_printf("%s@a%u", symName(fn), vec_size(fn->s_autolist)), t, 'a');
        a->s_owner = fn;
        a->s_flags2 |= S2_NEEDMEM;
        // Taking the space of the function's own auto base makes the auto count as lying in the
        // area, so the register saves must start behind it.
        a->s_space = symAutoBase(fn)->s_space;
        vec_add(fn->s_autolist, a);
        fn->s_autosize += symSize(a);
    }
    // The extra auto is a four-byte long in a foreign space. Its size still goes into s_autosize,
    // so a save offset worked out from s_autosize alone would come out four bytes too high.
    if (away) {
        sym_symbol_t *a = declareVar(strcache_printf("%s@away", symName(fn)), "l", 'a');
        a->s_owner = fn;
        a->s_flags2 |= S2_NEEDMEM;
        a->s_space = away;
        vec_add(fn->s_autolist, a);
        fn->s_autosize += symSize(a);
    }
}

// The entry text and the exit text of a function emitted at a level.
struct texts_t {
    std::string entry, exit;
};
// Runs entry and exit as a pair and splits the text between them. Text still pending from earlier
// calls is thrown away first, so flush it beforehand if it matters. intlevel and cg_curfunc keep
// the values set here after the return.
texts_t emitted(sym_symbol_t *fn, uint32_t level)
{
    intlevel = level;
    cg_curfunc = fn;
    flush();
    startfun(fn);
    texts_t t;
    t.entry = flush();
    endfun(fn);
    t.exit = flush();
    return t;
}

// The bytes by which the text moves the software-stack pointer.
int32_t stackMoved(const std::string &text)
{
    // Nets the one-byte steps, up minus down, then adds the constant of each long adjustment. The
    // offset 10 is the length of "movlw low(", so atoi() starts at the number and stops at the
    // bracket: "movlw low(-5)" contributes -5. Stack changes of unknown size, such as popw, are
    // not seen.
    int32_t n = static_cast<int32_t>(count(text, "movf postinc1,f")) - static_cast<int32_t>(count(text, "movf postdec1,f"));
    for (size_t at = text.find("movlw low("); at != std::string::npos; at = text.find("movlw low(", at + 1))
        n += std::atoi(text.c_str() + at + 10);
    return n;
}

// ------------------------------------------------- trampolines and flags

TEST_F(EntryTest, TrampolinesToTheLevelCopies)
{
    sym_symbol_t *f = function("_f");
    f->s_flags2 |= S2_ADDRTAKEN;
    // The function is reachable from main-line code and from both interrupt levels, so its shared
    // entry has to choose between three bodies at run time.
    f->s_ointlevel = 1 | 2 | 4;
    f->s_levelcopies = vec_new();
    vec_add(f->s_levelcopies, function("i1_f"));
    const std::string entry = emitted(f, 1).entry;
    // btfss skips the goto when the flag bit is set, so control falls into the ljmp to that
    // level's copy; otherwise the goto leads to the next test. Level 2 is tested first because a
    // high interrupt can arrive inside a low one. Both flags are then set, and the higher level
    // must win.
    const std::string expected = ";Skip over the trampoline to the duplicate function for level 2\n"
                                 "\tbtfss int$flags,1,c\n"
                                 "global _f$intlevel1\n\tgoto _f$intlevel1\n\tljmp i2_f\n_f$intlevel1:\n"
                                 ";Skip over the trampoline to the duplicate function for level 1\n"
                                 "\tbtfss int$flags,0,c\n"
                                 "global _f$intlevel0\n\tgoto _f$intlevel0\n\tljmp i1_f\n_f$intlevel0:\n";
    // Position 0 means the trampoline is the very first text of the function, ahead of any frame
    // code that a jump to another copy would leave undone.
    EXPECT_EQ(entry.find(expected), 0u) << entry;
    // The level-1 copy, a function not called through a pointer and a
    // trial pass have none.
    EXPECT_FALSE(has(emitted(f, 2).entry, "ljmp")) << emitted(f, 2).entry;
    f->s_flags2 &= ~S2_ADDRTAKEN;
    EXPECT_FALSE(has(emitted(f, 1).entry, "ljmp"));
    f->s_flags2 |= S2_ADDRTAKEN;
    suppress_output = true;
    EXPECT_EQ(emitted(f, 1).entry, "");
    suppress_output = false;

    // With INTSTAT in the access bank the tests read its bits, named once.
    enChip.c_intstat = {1, 0xF70, 5, 3};
    std::string withIntstat = emitted(f, 1).entry;
    // The address 0xf70 is reduced to its low byte for access-bank operands. The second emission
    // below must not repeat the equate, since it would define the symbol twice in one output.
    EXPECT_EQ(count(withIntstat, "global INTSTAT_ADDR\nINTSTAT_ADDR equ (0xf70 & 0xff)\n"), 1u) << withIntstat;
    EXPECT_TRUE(has(withIntstat, "\tbtfss INTSTAT_ADDR,5,c\n")) << withIntstat; // level 2: the first bit
    EXPECT_TRUE(has(withIntstat, "\tbtfss INTSTAT_ADDR,3,c\n")) << withIntstat;
    withIntstat = emitted(f, 1).entry;
    EXPECT_FALSE(has(withIntstat, "INTSTAT_ADDR equ")) << withIntstat;
}

TEST_F(EntryTest, CompilerInterruptFlags)
{
    sym_symbol_t *hi = isr("_hi", false, {R_WREG});
    ASSERT_TRUE(int_flagsInUse());
    const texts_t t = emitted(hi, 4);
    const std::string set = "\tbsf int$flags,1,c ;set compiler interrupt flag (level 2)\n";
    // The 14 is the length of ";incstack = 0" with its newline, so the flag has to be set directly
    // after that line and before other entry code.
    EXPECT_EQ(t.entry.find(set), t.entry.find(";incstack = 0\n") + 14) << t.entry;
    const std::string clear = "\tbcf int$flags,1,c ;clear compiler interrupt flag (level 2)\n";
    // The flag must be cleared before retfie, as nothing after that instruction runs. A clear that
    // was never written also fails here, because find() then gives npos, the largest value.
    EXPECT_LT(t.exit.find(clear), t.exit.find("retfie")) << t.exit;
    // Both flags are cleared although just a high-priority function has been added, so the result
    // does not depend on which levels are in use.
    int_clearAllFlags();
    EXPECT_EQ(flush(), "\tbcf int$flags,0,c ;clear compiler interrupt flag (level 1)\n"
                       "\tbcf int$flags,1,c ;clear compiler interrupt flag (level 2)\n");

    // Kept in INTSTAT, or in a software-stack model: never set or cleared.
    enChip.c_intstat = {1, 0xF70, 0, 7};
    EXPECT_FALSE(int_flagsInUse());
    const texts_t inIntstat = emitted(hi, 4);
    EXPECT_FALSE(has(inIntstat.entry + inIntstat.exit, "compiler interrupt flag")) << inIntstat.entry;
    int_clearAllFlags();
    EXPECT_EQ(flush(), "");
    enChip.c_intstat = {};
    data_stack_model = STACK_REENTRANT;
    EXPECT_FALSE(int_flagsInUse());
    // The INTSTAT register outside the access bank does not count.
    data_stack_model = STACK_COMPILED;
    enChip.c_intstat = {1, 0xEFC, 0, 7};
    EXPECT_FALSE(mach_int_hasIntstat());
    EXPECT_TRUE(int_flagsInUse());
    EXPECT_STREQ(int_flagsSymbol(), "int$flags");
}

TEST_F(EntryTest, InterruptFunctionsAreNeverReentrant)
{
    EXPECT_FALSE(mach_reentrantOK(isr("_i", true)));
    EXPECT_TRUE(mach_reentrantOK(function("_g")));
    // The depth comes from the current chip, 31 as set in SetUp(). With no chip selected the
    // answer is 0 and not a crash.
    EXPECT_EQ(int_hwStackDepth(), 31);
    cg_chip = nullptr;
    EXPECT_EQ(int_hwStackDepth(), 0);
}

// The two devices of the installation: fixed vectors without INTSTAT, and a
// hardware vector table with INTSTAT outside the access bank.
TEST_F(EntryTest, TheInstalledDevices)
{
    // The descriptions are read from the data files under the installation directory, so this test
    // needs them in place. The ASSERTs stop it before a null chip is used.
    chip_info_t *f452 = chipinfo_find(QV8_VERSION_DIR "/zep/dat/zepc-18.ini", "ZEP18F452");
    chip_info_t *xv300 = chipinfo_find(QV8_VERSION_DIR "/zep/dat/ini/zep18xv300.ini", "ZEP18XV300");
    ASSERT_NE(f452, nullptr);
    ASSERT_NE(xv300, nullptr);
    cg_chip = f452;
    EXPECT_EQ(fsr1Address(), 0xFE1);
    EXPECT_FALSE(mach_int_hasIntstat());
    sym_symbol_t *hi = isr("_hi", false, {R_WREG, R_FSR0L});
    EXPECT_TRUE(int_flagsInUse());
    EXPECT_EQ(count(emitted(hi, 4).entry, "movff"), 1u); // fsr0l; W is shadowed

    cg_chip = xv300;
    EXPECT_FALSE(mach_int_hasIntstat());
    // The bit positions can be read even though mach_int_hasIntstat() is false for this device.
    // The argument is the level mask: 4 gives the first bit field, 2 the second.
    EXPECT_EQ(mach_int_intstatBit(4), 0u);
    EXPECT_EQ(mach_int_intstatBit(2), 7u);
    sym_symbol_t *hv = isr("_hv", false,
                           {R_WREG, R_STATUS, R_BSR, R_FSR0L, R_FSR0H, R_FSR1L, R_FSR1H, R_FSR2L, R_FSR2H, R_PRODL,
                            R_PRODH, 66});
    const texts_t t = emitted(hv, 4);
    // With the hardware vector table these registers come back without explicit copies, so neither
    // the entry nor the exit may hold a movff.
    EXPECT_EQ(count(t.entry + t.exit, "movff"), 0u) << t.entry << t.exit;
    mach_emitIvtBaseSetup("__vectors");
    const std::string setup = flush();
    EXPECT_EQ(count(setup, "\tmovlb\t14\n"), 1u) << setup;
    EXPECT_EQ(count(setup, "movlb"), 1u) << setup;
    // The pointer is cleared before the chips are freed, so cg_chip never refers to released
    // memory while the fixture is torn down.
    cg_chip = nullptr;
    chipinfo_free(f452);
    chipinfo_free(xv300);
}

// ------------------------------------------------- frames

TEST_F(EntryTest, StackAdjustments)
{
    const struct {
        int32_t n;
        const char *text;
    } cases[] = {
        {0, ""},
        {3, "movf postinc1,f\nmovf postinc1,f\nmovf postinc1,f\n"},
        {-4, "movf postdec1,f\nmovf postdec1,f\nmovf postdec1,f\nmovf postdec1,f\n"},
        {-5, "movlw low(-5)\naddwf fsr1l,f\nmovlw high(-5)\naddwfc fsr1h,f\n"},
        {127, "movlw low(127)\naddwf fsr1l,f\nmovlw high(127)\naddwfc fsr1h,f\n"},
        {-128, "movlw low(-128)\naddwf fsr1l,f\nmovlw high(-128)\naddwfc fsr1h,f\n"},
    };
    // Up to four bytes are moved by one instruction each. From five on, a 16-bit add of four
    // instructions takes over, so at four bytes the two forms are equally long. The add loads W,
    // while the single steps leave it alone. An adjustment of 0 writes nothing.
    for (const auto &c : cases) {
        stackAdjust(c.n);
        EXPECT_EQ(flush(), c.text) << c.n;
    }
    // The message names the current function, so cg_curfunc has to be set before the size error is
    // provoked. The leading underscore of the symbol is not part of the reported name.
    cg_curfunc = function("_big");
    set_alert_output(nullptr);
    // EXPECT_EXIT runs the call in a child process, so the fatal exit does not end the test
    // program. The limits are those of a signed byte: 200 is above 127, and -129 is one below
    // -128, which the table above still accepts.
    EXPECT_EXIT(stackAdjust(200), ::testing::ExitedWithCode(1),
                "1465.*\"big\" \\(200 bytes\\) has exceeded the maximum allowable \\(127 bytes\\)");
    EXPECT_EXIT(stackAdjust(-129), ::testing::ExitedWithCode(1), "\\(129 bytes\\).*\\(128 bytes\\)");
}

TEST_F(EntryTest, ReentrantFrameAtEntryAndExit)
{
    data_stack_model = STACK_REENTRANT;
    sym_symbol_t *r = function("_r");
    r->s_flags2 |= S2_REENTRANT;
    r->s_autosize = 4;
    r->s_tempsize = 2;
    r->s_argsize = 3;
    const texts_t t = emitted(r, 1);
    EXPECT_EQ(t.entry.find("; autosize = 4, savesize = 0, parsavesize = 0, tempsize = 2 parsize = 0, argsize = 3 "
                           "vargsize = 0, retsize = 0 argfudge = 0\n"),
              0u)
        << t.entry;
    // The entry makes room for autos and temporaries, 4 + 2 = 6. The 3 argument bytes were pushed
    // by the caller and are already on the stack.
    EXPECT_EQ(stackMoved(t.entry), 6) << t.entry;
    // The exit takes the arguments off too.
    EXPECT_EQ(t.exit.find("; _r: autosize = 4, savesize = 0, parsavesize = 0, tempsize = 2 parsize = 0, argsize = 3, "
                          "vargsize = 0\n"),
              0u)
        << t.exit;
    // The function removes its own frame and the caller's arguments: 4 + 2 + 3 = 9 bytes down.
    // With s_argsize at 0 the same exit moves 6.
    EXPECT_EQ(stackMoved(t.exit), -9) << t.exit;
    r->s_argsize = 0;
    EXPECT_EQ(stackMoved(emitted(r, 1).exit), -6);
    EXPECT_TRUE(has(t.exit, "\treturn\t;funcret nw\n\tcallstack 0\n")) << t.exit;
    // A variadic one leaves only its frame base and pops what was pushed.
    r->s_flags2 |= S2_VARIADIC;
    const texts_t v = emitted(r, 1);
    EXPECT_EQ(stackMoved(v.exit), -6) << v.exit;
    // The number of argument bytes varies by call, so it is popped into W at run time and
    // subtracted from FSR1. movlw 0 does not touch the flags, so subwfb takes just the borrow of
    // the low byte off the high byte.
    EXPECT_TRUE(has(v.exit, "\tpopw\n\tsubwf fsr1l,f\n\tmovlw 0\n\tsubwfb fsr1h,f\n")) << v.exit;
}

TEST_F(EntryTest, FrameSizesAndValueOffsets)
{
    sym_symbol_t *f = function("_six", "(ul");
    f->s_parsize = 2;
    f->s_autosize = 1;
    // The type is a copy with its size forced to 6, which makes it too large to come back in
    // registers. It is static because the function's type keeps a pointer to it.
    static sym_type_t six;
    six = *typeParse("ul");
    six.t_size = 6;
    f->s_flags |= S_CALLINEXPR;
    symIndirectFunc(f)->s_type = &six;
    ASSERT_EQ(retStackSize(f), 6u);
    // A value returned on the stack needs a frame at least its size.
    EXPECT_EQ(mach_autosize(f), 6u);
    EXPECT_EQ(f->s_parsavesize, 3u);
    f->s_autosize = 9;
    EXPECT_EQ(mach_autosize(f), 11u);
    EXPECT_EQ(f->s_parsavesize, 0u);
    // Parameters passed in W take no frame bytes.
    sym_symbol_t *g = function("_g");
    g->s_parsize = 1;
    g->s_autosize = 2;
    g->s_paramlist = vec_new();
    sym_symbol_t *p = declareVar("_p", "uc", 'p');
    p->s_owner = g;
    vec_add(g->s_paramlist, p);
    // s_parsize is 1, but the single unsigned char parameter arrives in W, so the frame is the 2
    // auto bytes and not 3.
    EXPECT_EQ(mach_autosize(g), 2u);
    // A duplicate shares the figures.
    sym_symbol_t *dup = function("i1_g");
    g->s_dups = vec_new();
    vec_add(g->s_dups, dup);
    // The flag is set on the duplicate alone, and mach_autosize() must carry it over to the
    // original. Each of the two then counts one duplicate.
    dup->s_flags2 |= 0x8000000;
    mach_autosize(g);
    EXPECT_EQ(g->s_dupcount, 1u);
    EXPECT_EQ(dup->s_dupcount, 1u);
    EXPECT_TRUE(g->s_flags2 & 0x8000000);

    sym_symbol_t *v = function("_v");
    v->s_flags2 |= S2_REENTRANT | S2_VARIADIC;
    // A reentrant variadic function has no fixed offset for its value, which is reported as -1.
    // The cast is needed to compare it as a signed number. With the variadic flag removed, or with
    // no function at all, the offset is 0.
    EXPECT_EQ(static_cast<int64_t>(mach_frameValueOffset(v)), -1);
    v->s_flags2 &= ~S2_VARIADIC;
    EXPECT_EQ(mach_frameValueOffset(v), 0u);
    EXPECT_EQ(mach_frameValueOffset(nullptr), 0u);
}

TEST_F(EntryTest, FrameSizeOfTheSoftwareStack)
{
    sym_symbol_t *f = function("_fs", "(ul");
    f->s_autosize = 4;
    f->s_tempsize = 1;
    f->s_argsize = 3;
    // At the entry the frame is 4 + 1 = 5 bytes; at the exit the 3 argument bytes are added,
    // giving 8.
    EXPECT_EQ(frameSize(f, false), 5u);
    EXPECT_EQ(frameSize(f, true), 8u);
    // A value back on the stack: the caller's fudge bytes, and at the exit
    // the parameters below the value.
    static sym_type_t six;
    six = *typeParse("ul");
    six.t_size = 6;
    f->s_flags |= S_CALLINEXPR;
    symIndirectFunc(f)->s_type = &six;
    f->s_argfudge = 2;
    f->s_parmin = 4;
    // The caller's 2 fudge bytes are added to the 5 of autos and temporaries, giving 7 at the
    // entry.
    EXPECT_EQ(frameSize(f, false), 7u);
    // The argument bytes no longer count in full, since the value is left on the stack in their
    // place. With s_parmin at 4, below the 5-byte frame, the exit takes off 5; with 7 it takes off
    // 7. A variadic function ignores s_parmin and is back at 5.
    EXPECT_EQ(frameSize(f, true), 5u);
    f->s_parmin = 7;
    EXPECT_EQ(frameSize(f, true), 7u);
    f->s_flags2 |= S2_VARIADIC;
    EXPECT_EQ(frameSize(f, true), 5u);
}

TEST_F(EntryTest, ProfilingCallsAroundTheBody)
{
    runtimeFlags = RUNTIME_FLP;
    sym_symbol_t *lo = isr("_lo", true, {R_WREG});
    const texts_t t = emitted(lo, 2);
    // prodh carries intcon across the profiling call, so its old content has to be saved before
    // anything else. Interrupts are switched off through bit 7 in between and come back when
    // intcon is reloaded from prodh. The asmopt pair keeps the optimiser out of the sequence.
    EXPECT_TRUE(has(t.entry, "movff\tprodh,??_lo+0\nasmopt push\nasmopt off\nmovff\tintcon, prodh\n"
                             "bcf\tintcon & 0xff, 7, c\nglobal ___flp_send_entry\ncall ___flp_send_entry\n"
                             "movff\tprodh, intcon\nasmopt pop\n"))
        << t.entry;
    // The saves start after the profiling slot; the exit puts prodh back last.
    EXPECT_TRUE(has(t.entry, "\tmovff\twreg+0,??_lo+1\n")) << t.entry;
    // The exit call uses prodh in the same way, so restoring it earlier would let the call
    // overwrite the interrupted code's value.
    EXPECT_LT(t.exit.find("call ___flp_send_exit\n"), t.exit.find("movff\t??_lo+0,prodh\n")) << t.exit;
    EXPECT_EQ(lo->s_savesize, 3u); // prodh, W and BSR
    // The high-priority level leaves the interrupt enables alone.
    sym_symbol_t *g = function("_g");
    // At the high level the sequence neither copies nor changes intcon, so prodh is not needed
    // either. Main-line code below clears both enable bits, 7 and 6, while the low level above
    // clears bit 7 alone.
    intlevel = 4;
    mach_profileCall(g, false);
    EXPECT_EQ(flush(), "asmopt push\nasmopt off\nglobal ___flp_send_exit\ncall ___flp_send_exit\nasmopt pop\n");
    intlevel = 1;
    mach_profileCall(g, true);
    EXPECT_TRUE(has(flush(), "bcf\tintcon & 0xff, 7, c\nbcf\tintcon & 0xff, 6, c\n"));
    // Without a free stack level nothing is called.
    g->s_depth = 31;
    mach_profileCall(g, true);
    EXPECT_EQ(flush(), "");
    // The fixture's TearDown() does not touch runtimeFlags, so the profiling setting is taken back
    // here.
    runtimeFlags = 0;
}

// ------------------------------------------------- callstack

TEST_F(EntryTest, CallstackDirective)
{
    sym_symbol_t *m = function("_main");
    m->s_flags |= S_EXEMPT;
    const struct {
        uint32_t depth, below;
        bool stringLevel;
        const char *text;
    } cases[] = {
        {30, 1, false, "\tcallstack 0\n"},
        {30, 1, true, ";; using string table level\n\tcallstack 1\n"},
        {31, 1, false, ";; hardware stack exceeded\n\tcallstack 0\n"},
        {UINT32_MAX, 1, false, ";; hardware stack exceeded\n\tcallstack 0\n"},
        {20, 5, false, "\tcallstack 6\n"},
    };
    // The figure is what remains of the 31 levels: 31 - 20 - 5 = 6. For depth 30 with 1 below
    // nothing is left, unless the string table level can be used, which gives 1. UINT32_MAX guards
    // against wraparound: adding 1 gives 0 and would look like an almost empty stack.
    for (const auto &c : cases) {
        m->s_depth = c.depth;
        m->s_hwbelow = c.below;
        m->s_flags2 = c.stringLevel ? (1ull << 28) : 0;
        const std::string entry = emitted(m, 1).entry;
        EXPECT_TRUE(has(entry, std::string(";incstack = 0\n") + c.text)) << c.depth << "\n" << entry;
    }
    // Exceeding the depth in the cases above changes the directive but must not raise the warning.
    // That comes from the estimate of levels below the function, here 40 against 31 available.
    EXPECT_EQ(cg_count("(1393)"), 0);
    m->s_depth = 0;
    m->s_hwbelow = 40;
    emitted(m, 1);
    EXPECT_EQ(cg_count("(1393) possible hardware stack overflow detected; estimated stack depth: 40"), 1);
    // Only for a function that returns to the start-up code.
    sym_symbol_t *g = function("_g");
    // This function lacks the S_EXEMPT flag that _main carries, so its entry has no directive,
    // although the exit still writes one.
    EXPECT_FALSE(has(emitted(g, 1).entry, "callstack"));
}

TEST_F(EntryTest, AbsoluteFunctionAddress)
{
    sym_symbol_t *a = function("_abs");
    a->s_flags |= ABSADDR;
    // The address is odd on purpose. Instructions lie on even addresses, so the low bit is dropped
    // and both the equate and the metadata show 0x1234.
    a->s_addr = 0x1235;
    EXPECT_TRUE(has(emitted(a, 1).entry, "\tglobal _abs_absaddr\n\t_abs_absaddr equ 0x1234\n"));
    // A used one is also a symbol of the program's metadata.
    cg_metadata = md_new();
    a->s_uses = 1;
    a->s_filename = "abs.c";
    emitted(a, 1);
    ASSERT_EQ(md_countSymbols(cg_metadata), 1u);
    EXPECT_EQ(md_getSymbolAddress(md_getSymbolAt(cg_metadata, 0)), 0x1234u);
    // The pointer is reset after the release because startfun() would otherwise go on recording
    // symbols in freed metadata.
    md_free(cg_metadata);
    cg_metadata = nullptr;
    // An interrupt function at an address writes no equate.
    sym_symbol_t *i = isr("_iabs", false);
    i->s_flags |= ABSADDR;
    EXPECT_FALSE(has(emitted(i, 4).entry, "_absaddr"));
}

// ------------------------------------------------- saves and exits

TEST_F(EntryTest, SavesOfOneRegister)
{
    sym_symbol_t *hi = isr("_hi", false);
    sym_symbol_t *lo = isr("_lo", true);
    // size is the number of bytes saved so far and so fixes the offset of the next save. It is set
    // to 0 by hand because the routine is called here without startfun().
    zep18_saves.size = 0;
    // A high-priority function gets STATUS back from the shadow registers, so no text is written
    // for it.
    mach_saveReg(R_STATUS, hi, 1);
    EXPECT_EQ(flush(), "");
    autosInArea(lo, {"i"});
    mach_saveReg(R_STATUS, lo, 1);
    // The int auto fills offsets 0 and 1, so the first save lands at 2.
    EXPECT_EQ(flush(), "\tmovff\tstatus+0,??_lo+2\n");
    EXPECT_EQ(zep18_saves.size, 1u);
    // slot stands one past the byte to be read: with slot 1 the restore takes the first saved
    // byte, at 2 + 1 - 1 = 2.
    zep18_saves.slot = 1;
    mach_restoreReg(R_STATUS, lo, 1);
    EXPECT_EQ(flush(), "\tmovff\t??_lo+2,status+0\n");
    // An auto placed in a bank leaves no gap in front of the saves: they
    // follow the temporaries and the autos beside them alone.
    static sym_varspace_t bank{};
    sym_symbol_t *far = isr("_far", true);
    far->s_tempsize = 1;
    autosInArea(far, {"uc"}, &bank);
    EXPECT_EQ(far->s_autosize, 5u);
    zep18_saves.size = 0;
    mach_saveReg(R_STATUS, far, 1);
    // One temporary byte and one auto byte lie in the area, so the save goes to offset 2. Counting
    // from s_autosize, which is 5 with the long in the bank, would put it at 6.
    EXPECT_EQ(flush(), "\tmovff\tstatus+0,??_far+2\n");
}

TEST_F(EntryTest, HardwareVectorsSaveNothingTheyShadow)
{
    cg_chip = &enVectorChip;
    sym_symbol_t *hi = isr("_hv", false,
                           {R_WREG, R_STATUS, R_BSR, R_FSR0L, R_FSR0H, R_FSR1L, R_FSR1H, R_FSR2L, R_FSR2H, R_PRODL,
                            R_PRODH, 66});
    const texts_t t = emitted(hi, 4);
    EXPECT_EQ(count(t.entry + t.exit, "movff"), 0u) << t.entry << t.exit;
    // The f form reloads the registers from their shadows, which is what makes the absence of
    // movff correct.
    EXPECT_TRUE(has(t.exit, "\tretfie f\n")) << t.exit;
    // The table pointer is not shadowed, and its latch goes with it.
    sym_symbol_t *tp = isr("_tp", true, {R_TBLPTRL, R_TBLPTRH, R_TBLPTRU});
    const texts_t u = emitted(tp, 2);
    // tablat is not in the list given to isr() but is saved along with the pointer, so four bytes
    // are used for three listed registers. Each must appear exactly once on each side.
    for (const char *reg : {"tblptrl", "tblptrh", "tblptru", "tablat"}) {
        EXPECT_EQ(count(u.entry, std::string("\tmovff\t") + reg + "+0,"), 1u) << reg << "\n" << u.entry;
        EXPECT_EQ(count(u.exit, std::string(",") + reg + "+0\n"), 1u) << reg << "\n" << u.exit;
    }
    EXPECT_EQ(tp->s_savesize, 4u);
}

TEST_F(EntryTest, FixedVectorExits)
{
    sym_symbol_t *hi = isr("_hi", false, {R_WREG});
    texts_t t = emitted(hi, 4);
    // 23 is the length of the two expected lines with their tabs and newlines, so this checks the
    // very end of the exit text.
    EXPECT_EQ(t.exit.substr(t.exit.size() - 23), "\tretfie f\n\tcallstack 0\n") << t.exit;
    EXPECT_FALSE(has(t.entry, "int_func")) << t.entry;
    // This bit asks for a word 0FFFFh behind retfie. It follows the return directly, ahead of the
    // callstack directive.
    errataWord = 0x1;
    t = emitted(hi, 4);
    EXPECT_TRUE(has(t.exit, "\tretfie f\n\tdw\t0FFFFh; errata NOP\n\tcallstack 0\n")) << t.exit;
    errataWord = 0;

    // With a low-priority function the high one jumps from its vector.
    sym_symbol_t *lo = isr("_lo", true, {R_WREG});
    t = emitted(hi, 4);
    EXPECT_TRUE(has(t.entry, "\tglobal\tint_func\n\tgoto\tint_func\nint_func:\n")) << t.entry;
    EXPECT_STREQ(symCallName(hi), "int_func");
    errataWord = 0x2;
    // The call with f copies the current W, STATUS and BSR into the shadow registers. It also
    // pushes a return address that is never used, and without the pop each interrupt would leave
    // one more hardware stack level occupied.
    t = emitted(hi, 4);
    EXPECT_TRUE(has(t.entry, "\tcall\tint_func,f\t;refresh shadow registers\nint_func:\n"
                             "\n\tpop\t; remove dummy address from shadow register refresh\n"))
        << t.entry;
    errataWord = 0;
    const texts_t l = emitted(lo, 2);
    // The low-priority exit uses the plain return, so its W has to be saved and restored
    // explicitly through the function's own area.
    EXPECT_TRUE(has(l.exit, "\tretfie\n\tcallstack 0\n")) << l.exit;
    EXPECT_TRUE(has(l.entry, "\tmovff\twreg+0,??_lo+0\n")) << l.entry;

    // A function with an alias keeps its body apart; the vector jumps there.
    sym_symbol_t *al = isr("_al", false, {R_FSR0L});
    al->s_alias = "_alias";
    t = emitted(al, 4);
    // The register save comes before the jump to the body, so it is done on the path from the
    // vector. Reaching the body first would let it change fsr0l while the old value is still
    // unsaved.
    EXPECT_LT(t.entry.find("\tmovff\tfsr0l+0,??_al+0\n"), t.entry.find("\tglobal\t_al\n\tgoto\t_al\n")) << t.entry;

    sym_symbol_t *m = function("_main");
    // The main function has nowhere to return to, so it jumps to the start-up code. callstack 0
    // follows it as it does the ordinary returns.
    EXPECT_EQ(emitted(m, 1).exit, "\tglobal\tstart\n\tgoto\tstart\n\tcallstack 0\n");
    // the return says whether the caller reads W after it: only a value of
    // one byte that is no pointer comes back in W
    const struct {
        const char *type;
        const char *comment;
    } returns[] = {{"(v", ";funcret nw"}, {"(uc", ";funcret"}, {"(c", ";funcret"}, {"(i", ";funcret nw"},
                   {"(ul", ";funcret nw"}};
    for (const auto &r : returns)
        EXPECT_EQ(emitted(function("_g", r.type), 1).exit, std::string("\treturn\t") + r.comment + "\n\tcallstack 0\n")
            << r.type;
}

TEST_F(EntryTest, CoverageMarksOnlyTheHighRoutineReachedFromItsVector)
{
    codecovRam = true;
    sym_symbol_t *hi = isr("_hi", false, {R_WREG});
    EXPECT_FALSE(isCoverageISR(hi)); // it sits at its vector
    errataWord = 0x2;
    EXPECT_TRUE(isCoverageISR(hi));  // called from the vector to refresh the shadows
    errataWord = 0;
    sym_symbol_t *lo = isr("_lo", true, {R_WREG});
    EXPECT_TRUE(isCoverageISR(hi));  // jumped to past the low vector
    EXPECT_FALSE(isCoverageISR(lo));
    EXPECT_FALSE(isCoverageISR(function("_g")));
    EXPECT_FALSE(isCoverageISR(nullptr));
    sym_symbol_t *al = isr("_al", false, {R_WREG});
    al->s_alias = "_alias";
    EXPECT_FALSE(isCoverageISR(al));
    cg_chip = &enVectorChip;
    EXPECT_FALSE(isCoverageISR(hi));
    cg_chip = &enChip;
    // With coverage switched off the answer is false again for the function that was marked above,
    // whatever its vector arrangement.
    codecovRam = false;
    EXPECT_FALSE(isCoverageISR(hi));
}

TEST_F(EntryTest, VectorTableWriters)
{
    cg_chip = &enVectorChip;
    mach_emitIvtBaseSetup("__vectors");
    std::string banked = flush();
    EXPECT_EQ(banked, ";\n; Setup IVTBASE\n;\nglobal  IVTBASEL, IVTBASEH, IVTBASEU\n"
                      "IVTBASEL equ 0xEFD\nIVTBASEH equ 0xEFE\nIVTBASEU equ 0xEFF\n"
                      "\tmovlb\t14\n\tmovlw\t(__vectors >> 0) & 0xff\n\tmovwf\t(IVTBASEL & 0xff)\n"
                      "\tmovlw\t(__vectors >> 8) & 0xff\n\tmovwf\t(IVTBASEH & 0xff)\n"
                      "\tmovlw\t(__vectors >> 16) & 0xff\n\tmovwf\t(IVTBASEU & 0xff)\n");
    // With the registers moved to 0xF7D and up they lie in the access bank, so no bank is selected
    // and the operands get the c suffix instead.
    enVectorChip.c_ivtbase = {1, {0xF7D, 0xF7E, 0xF7F}, {8, 0, 0}};
    // The comma operator makes sure the setup text has been written before flush() collects it.
    const std::string access = (mach_emitIvtBaseSetup("__vectors"), flush());
    EXPECT_EQ(count(access, "movlb"), 0u) << access;
    EXPECT_EQ(count(access, "& 0xff),c\n"), 3u) << access;

    chip_sfrfld_t inAccess{nullptr, "TMR0IF", 2, 1, 0xFF2, 4};
    chip_sfrfld_t outside{nullptr, "U1RXIF", 5, 1, 0xEA3, 0x20};
    // The last argument is the bank known to be selected and the result is the bank afterwards, so
    // the caller can chain tests. An access-bank flag gives -1. A flag at 0xEA3 selects bank 14
    // and returns it, and passing that 14 back in saves the second movlb.
    EXPECT_EQ(mach_emitFlagTest(&inAccess, "_tmr", -3), -1);
    EXPECT_EQ(flush(), "\tbtfss\t(0FF2h & 0ffh),2,c ; TMR0IF\n\tgoto\t_tmr\n");
    EXPECT_EQ(mach_emitFlagTest(&outside, "_rx", -3), 14);
    EXPECT_EQ(flush(), "\tmovlb\t14\n\tbtfss\t(0EA3h & 0ffh),5,b ; U1RXIF\n\tgoto\t_rx\n");
    EXPECT_EQ(mach_emitFlagTest(&outside, "_rx", 14), 14);
    EXPECT_EQ(count(flush(), "movlb"), 0u);

    sym_symbol_t *hi = isr("_hv", false);
    mach_emitIsrJump(hi);
    EXPECT_EQ(flush(), "\tglobal\t_hv\n\tgoto\t_hv\n");
    errataWord = 0x2;
    mach_emitIsrJump(hi);
    EXPECT_EQ(flush(), "\tglobal\t_hv\n\tcall\t_hv,f\t;refresh shadow registers\n");
    // This function counts priorities as 1 for low and 2 for high, unlike the masks 2 and 4 held
    // in intlevel. Priority 1 returns without the shadow registers, even when a high-priority
    // symbol is passed.
    mach_emitRetfie(1, hi);
    EXPECT_EQ(flush(), "\tretfie\n");
    errataWord = 0x4000;
    mach_emitRetfie(2, hi);
    EXPECT_EQ(flush(), "\tretfie f\n\tdw\t0FFFFh; errata NOP\n");
}

// ------------------------------------------------- software vector tables

// Two interrupt functions at a level with a software vector table.
sym_symbol_t *sivtIsr(const char *name, bool low)
{
    sym_symbol_t *fn = function(name, "I(v");
    if (low)
        fn->s_type = typeAddQuals(fn->s_type, Q_LOWPRI);
    // The specifier puts the function behind a software vector table, where a dispatcher saves the
    // shared context and the functions of the level restore it. intlevel is left at 1 below, so
    // callers set the level they want afterwards. prodl is listed so that each function has one
    // save of its own to look for.
    fn->s_intspec = cgFlagsSpecifier();
    fn->s_regs = bitset_new();
    bitset_union(&fn->s_regs, regSetOf(R_PRODL));
    intlevel = 1;
    int_addFunction(fn);
    fn->s_levels = static_cast<uint16_t>(low ? 2 : 4);
    return fn;
}

// The slot of each "movff ??_first+n,<reg>+0" restore, or -1.
int restoreSlot(const std::string &text, const std::string &area, const char *reg)
{
    // Finds the register as the target of a copy, then searches back to the area name in front of
    // it and reads the offset. A register that is not restored gives -1, the same value saveSlot()
    // gives for one not saved, so comparing the two also covers registers left alone.
    const std::string tail = std::string(",") + reg + "+0\n";
    const size_t at = text.find(tail);
    if (at == std::string::npos)
        return -1;
    const size_t from = text.rfind(area + "+", at);
    return from == std::string::npos ? -1 : std::atoi(text.c_str() + from + area.size() + 1);
}

int saveSlot(const std::string &text, const std::string &area, const char *reg)
{
    // The area is part of the pattern, so a save of the same register into another function's area
    // does not match and gives -1.
    const std::string head = std::string("\tmovff\t") + reg + "+0," + area + "+";
    const size_t at = text.find(head);
    return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + head.size());
}

TEST_F(EntryTest, EveryFunctionOfAnSivtLevelRestoresTheSlotsTheDispatcherWrote)
{
    for (uint32_t model : {STACK_COMPILED, STACK_REENTRANT})
        for (bool flp : {false, true})
            for (bool low : {true, false}) {
                // Each round registers its functions afresh. Those left from the previous round
                // would still belong to the level and could be taken for its first function.
                int_reset();
                data_stack_model = model;
                runtimeFlags = flp ? RUNTIME_FLP : 0;
                sym_symbol_t *first = sivtIsr(low ? "_l1" : "_h1", low);
                sym_symbol_t *second = sivtIsr(low ? "_l2" : "_h2", low);
                // Three bytes of autos go to the first function alone. The dispatcher's context
                // must start behind them, and a routine that used the second function's empty area
                // would arrive at other offsets.
                autosInArea(first, {"uc", "i"});
                // The context routines take the priority, 1 or 2, while intlevel holds the mask, 2
                // or 4. Both have to describe the same level.
                const uint32_t level = low ? 1 : 2;
                intlevel = low ? 2 : 4;
                mach_int_saveContext(level);
                const std::string save = flush();
                mach_int_restoreContext(level);
                const std::string restore = flush();
                const std::string area = low ? "??_l1" : "??_h1";
                const std::string what = std::string("model ") + std::to_string(model) + " flp " +
                                         std::to_string(flp) + " low " + std::to_string(low) + "\n" + save;
                for (const char *reg : {"bsr", "fsr1l", "fsr1h"}) {
                    const int s = saveSlot(save, area, reg);
                    EXPECT_EQ(restoreSlot(restore, area, reg), s) << reg << " " << what << restore;
                    // Both functions of the level read the same bytes back.
                    const texts_t a = emitted(first, intlevel), b = emitted(second, intlevel);
                    EXPECT_EQ(restoreSlot(a.exit, area, reg), s) << reg << " " << what << a.exit;
                    EXPECT_EQ(restoreSlot(b.exit, area, reg), s) << reg << " " << what << b.exit;
                    // The first function's own saves start after the context.
                    if (s >= 0) {
                        // If the first function saved its own registers from the start of the
                        // area, it would overwrite the context the dispatcher has just stored
                        // there.
                        EXPECT_LT(s, saveSlot(a.entry, area, "prodl")) << reg << " " << what << a.entry;
                    }
                }
                // The profiling save of prodh takes the slot the dispatcher left.
                if (flp && low) {
                    const texts_t a = emitted(first, intlevel), b = emitted(second, intlevel);
                    // In the first function's area the autos take 0 to 2 and BSR takes 3, so prodh
                    // goes to 4 and FSR1 starts at 5 in the reentrant model. The second function
                    // has no autos and no context of its own, so its prodh goes to offset 0.
                    EXPECT_TRUE(has(a.entry, "movff\tprodh,??_l1+4\n")) << what << a.entry;
                    EXPECT_TRUE(has(a.exit, "movff\t??_l1+4,prodh\n")) << what << a.exit;
                    EXPECT_TRUE(has(b.entry, "movff\tprodh,??_l2+0\n")) << what << b.entry;
                    EXPECT_EQ(saveSlot(save, area, "fsr1l"), model == STACK_REENTRANT ? 3 + 2 : -1) << what;
                }
                // The dispatcher has to keep BSR at the low level alone, and FSR1 only where it
                // serves as the software stack pointer.
                EXPECT_EQ(saveSlot(save, area, "bsr") >= 0, low) << what;
                EXPECT_EQ(saveSlot(save, area, "fsr1l") >= 0, model == STACK_REENTRANT) << what;
            }
    runtimeFlags = 0;
}

// ------------------------------------------------- on the test core

const char *const EN_EQUATES =
    "status\tequ\t0FD8h\nwreg\tequ\t0FE8h\nbsr\tequ\t0FE0h\nfsr0l\tequ\t0FE9h\nfsr0h\tequ\t0FEAh\n"
    "fsr1l\tequ\t0FE1h\nfsr1h\tequ\t0FE2h\nfsr2l\tequ\t0FD9h\nfsr2h\tequ\t0FDAh\nprodl\tequ\t0FF3h\n"
    "prodh\tequ\t0FF4h\ntblptrl\tequ\t0FF6h\ntblptrh\tequ\t0FF7h\ntblptru\tequ\t0FF8h\ntablat\tequ\t0FF5h\n"
    "pclath\tequ\t0FFAh\npclatu\tequ\t0FFBh\npostinc1\tequ\t0FE6h\npostdec1\tequ\t0FE5h\nindf1\tequ\t0FE7h\n"
    "plusw1\tequ\t0FE3h\nintcon\tequ\t0FF2h\nbtemp\tequ\t030h\nint$flags\tequ\t030h\n"
    "___inthi_sp\tequ\t0300h\n___intlo_sp\tequ\t0380h\n";

zsim_result_t enRun(const std::string &name, const std::string &program, std::string *source)
{
    *source = std::string("\tpsect text\n") + EN_EQUATES + program;
    ScratchDir dir;
    zsim_runopts_t opts;
    // The limit ends a program that runs astray, such as one returning to a wrong address. Callers
    // notice because the stop reason is then not ZSIM_SLEEP.
    opts.max_steps = 5000;
    return zsim_runSource(dir.path(), name, *source, opts);
}

// Joins two neighbouring RAM bytes, low byte first, as the register pairs are laid out: 0xA5 and
// 0x01 give 0x1A5.
uint32_t pair(const zsim_result_t &r, uint32_t low)
{
    return r.ram[low] | r.ram[low + 1] << 8;
}

// Every register the harness set, and an interrupt function between that
// clobbers them all: both priorities, both stack models, the refresh of the
// shadow registers.
TEST_F(EntryTest, AnInterruptEntryAndExitGiveEveryRegisterBack)
{
    const struct {
        uint32_t model;
        bool low;
        uint64_t errata;
        bool lfsr;
    } cases[] = {
        {STACK_COMPILED, false, 0, false}, {STACK_COMPILED, true, 0, false}, {STACK_REENTRANT, false, 0, true},
        {STACK_REENTRANT, true, 0, false}, {STACK_COMPILED, false, 0x2, false}, {STACK_HYBRID, true, 0x4001, true},
    };
    int k = 0;
    for (const auto &c : cases) {
        // Functions registered and exit state left by the previous case would alter the text, so
        // both are reset before _isr is built again under the same name.
        int_reset();
        zep18_exitReset();
        data_stack_model = c.model;
        errataWord = c.errata;
        modeFlags = c.lfsr ? MODE_LFSROK : 0;
        const bool soft = c.model != STACK_COMPILED;
        std::vector<uint32_t> regs = {R_WREG,  R_STATUS, R_BSR,   R_FSR0L,   R_FSR0H,   R_FSR1L,  R_FSR1H,
                                      R_FSR2L, R_FSR2H,  R_PRODL, R_PRODH,   R_TBLPTRL, R_TBLPTRH, R_TBLPTRU};
        // The btemp bytes belong to the function's registers only in the software-stack models, so
        // only there are they clobbered by the body and expected back.
        if (soft)
            regs.insert(regs.end(), {R_BTEMP, R_BTEMP + 1});
        sym_symbol_t *fn = isr("_isr", c.low, regs);
        const texts_t t = emitted(fn, c.low ? 2 : 4);
        // Each register gets a value other than the one set before the call, so one that is not
        // restored shows up. The final addlw does this for W and the flags: 0ABh + 80h = 12Bh
        // leaves 2Bh in W with a carry.
        const std::string body = std::string("\tmovlb\t9\n\tlfsr\t0,03F0h\n\tlfsr\t1,03E0h\n\tlfsr\t2,03D0h\n"
                                             "\tclrf\tprodl,c\n\tsetf\tprodh,c\n\tclrf\ttblptrl,c\n\tclrf\ttblptrh,c\n"
                                             "\tclrf\ttblptru,c\n\tclrf\ttablat,c\n") +
                                 (soft ? "\tclrf\tbtemp,c\n\tclrf\tbtemp+1,c\n" : "") + "\tmovlw\t0ABh\n\taddlw\t80h\n";
        // W serves to load the other registers, so its own 42h comes last, after STATUS, whose
        // flags movlw leaves alone. For the high level the call with 1 fills the shadow registers
        // as a real interrupt would, so that retfie f has something to return; the low level uses
        // a plain call.
        const std::string program =
            std::string("\tlfsr\t0,0123h\n\tlfsr\t1,01A5h\n\tlfsr\t2,02C3h\n\tmovlw\t55h\n\tmovwf\tprodl,c\n"
                        "\tmovlw\t66h\n\tmovwf\tprodh,c\n\tmovlw\t12h\n\tmovwf\ttblptrl,c\n\tmovlw\t34h\n"
                        "\tmovwf\ttblptrh,c\n\tmovlw\t01h\n\tmovwf\ttblptru,c\n\tmovlw\t77h\n\tmovwf\ttablat,c\n"
                        "\tmovlw\t99h\n\tmovwf\tbtemp+1,c\n\tmovlw\t98h\n\tmovwf\tbtemp,c\n\tmovlb\t3\n\tmovlw\t19h\n"
                        "\tmovwf\tstatus,c\n\tmovlw\t42h\n") +
            (c.low ? "\tcall\t_isr\n" : "\tcall\t_isr,1\n") + "\tsleep\n??_isr\tequ\t0100h\n_isr:\n" + t.entry + body +
            t.exit;
        std::string source;
        const zsim_result_t r = enRun("isr" + std::to_string(k++), program, &source);
        ASSERT_TRUE(r.built) << r.messages << source;
        EXPECT_EQ(r.messages, "") << source;
        // Reaching the sleep after the call shows that the exit also returned to the right place
        // and left the hardware stack balanced.
        ASSERT_EQ(r.stop, ZSIM_SLEEP) << source;
        EXPECT_EQ(r.w, 0x42) << source;
        EXPECT_EQ(r.status, 0x19) << source;
        EXPECT_EQ(r.ram[ZSIM_BSR], 3) << source;
        EXPECT_EQ(pair(r, ZSIM_FSR0L), 0x123u) << source;
        EXPECT_EQ(pair(r, ZSIM_FSR1L), 0x1A5u) << source;
        EXPECT_EQ(pair(r, ZSIM_FSR2L), 0x2C3u) << source;
        EXPECT_EQ(pair(r, ZSIM_PRODL), 0x6655u) << source;
        EXPECT_EQ(pair(r, ZSIM_TBLPTRL) | r.ram[ZSIM_TBLPTRU] << 16, 0x13412u) << source;
        EXPECT_EQ(r.ram[ZSIM_TABLAT], 0x77) << source;
        if (soft) {
            EXPECT_EQ(r.ram[0x30], 0x98) << source;
            EXPECT_EQ(r.ram[0x31], 0x99) << source;
        }
    }
    modeFlags = 0;
}

TEST_F(EntryTest, FramesMoveTheStackPointerByExactlyTheirSize)
{
    int k = 0;
    // Starting from 0x1F0, adding 100 gives 0x254, so the carry into the high byte is exercised,
    // and -128 gives 0x170. The 0 case runs with no adjusting code at all.
    for (int32_t n : {3, -5, 100, -128, 0}) {
        stackAdjust(n);
        std::string source;
        const zsim_result_t r = enRun("adj" + std::to_string(k++), "\tlfsr\t1,01F0h\n" + flush() + "\tsleep\n", &source);
        ASSERT_TRUE(r.built) << r.messages << source;
        EXPECT_EQ(pair(r, ZSIM_FSR1L), static_cast<uint32_t>(0x1F0 + n)) << source;
    }
    // A reentrant function's frame on and off again; FSR2 untouched.
    data_stack_model = STACK_REENTRANT;
    sym_symbol_t *f = function("_r");
    f->s_flags2 |= S2_REENTRANT;
    f->s_autosize = 4;
    f->s_tempsize = 2;
    const texts_t t = emitted(f, 1);
    std::string source;
    // The frame of 6 bytes takes FSR1 from 0x1FE to 0x204 and back, so both directions cross a
    // 256-byte boundary.
    const zsim_result_t r = enRun("frame", "\tlfsr\t1,01FEh\n\tlfsr\t2,02C3h\n\tcall\t_r\n\tsleep\n_r:\n" + t.entry +
                                               "\tmovlw\t7\n\tmovwf\tplusw1,c\n" + t.exit,
                                  &source);
    ASSERT_TRUE(r.built) << r.messages << source;
    ASSERT_EQ(r.stop, ZSIM_SLEEP) << source;
    EXPECT_EQ(pair(r, ZSIM_FSR1L), 0x1FEu) << source;
    EXPECT_EQ(pair(r, ZSIM_FSR2L), 0x2C3u) << source;
}

TEST_F(EntryTest, ACallThroughTheSharedEntryReachesTheActiveLevelsCopy)
{
    sym_symbol_t *f = function("_f");
    f->s_flags2 |= S2_ADDRTAKEN;
    f->s_ointlevel = 1 | 2 | 4;
    f->s_levelcopies = vec_new();
    vec_add(f->s_levelcopies, function("i1_f"));
    const std::string entry = emitted(f, 1).entry;
    // Each body returns its own constant in W, which tells which copy ran. Flags value 3 has both
    // levels active, as when a high interrupt breaks into a low one, and must reach the level-2
    // copy.
    const struct {
        int flags, w;
    } cases[] = {{0, 0x10}, {1, 0x11}, {2, 0x12}, {3, 0x12}};
    int k = 0;
    for (const auto &c : cases) {
        std::string source;
        const zsim_result_t r =
            enRun("tramp" + std::to_string(k++),
                  "\tmovlw\t" + std::to_string(c.flags) + "\n\tmovwf\tint$flags,c\n\tcall\t_f\n\tsleep\n_f:\n" + entry +
                      "\tretlw\t10h\ni1_f:\n\tretlw\t11h\ni2_f:\n\tretlw\t12h\n",
                  &source);
        ASSERT_TRUE(r.built) << r.messages << source;
        EXPECT_EQ(r.w, c.w) << source;
    }
}

// The dispatcher of a low-priority SIVT level with profiling and the stack
// model saves BSR and FSR1 into the first function's area; the level's
// second function returns them from there.
TEST_F(EntryTest, AnSivtFunctionGetsTheDispatchersContextBack)
{
    data_stack_model = STACK_REENTRANT;
    runtimeFlags = RUNTIME_FLP;
    modeFlags = MODE_LFSROK;
    sym_symbol_t *first = sivtIsr("_l1", true);
    sym_symbol_t *second = sivtIsr("_l2", true);
    autosInArea(first, {"i"});
    intlevel = 2;
    mach_int_saveContext(1);
    const std::string save = flush();
    const texts_t t = emitted(second, 2);
    std::string source;
    const zsim_result_t r = enRun(
        "sivt",
        "\tmovlb\t3\n\tlfsr\t1,01A5h\n\tcall\t__dispatch\n\tsleep\n__dispatch:\n" + save + "\tgoto\t_l2\n_l2:\n" +
            t.entry + "\tmovlb\t8\n\tlfsr\t1,0222h\n" + t.exit +
            "??_l1\tequ\t0100h\n??_l2\tequ\t0140h\n___flp_send_entry:\n\treturn\n___flp_send_exit:\n\treturn\n",
        &source);
    // The flags are put back before the first ASSERT, so a failure that leaves the test early does
    // not carry them into later ones.
    runtimeFlags = 0;
    modeFlags = 0;
    ASSERT_TRUE(r.built) << r.messages << source;
    ASSERT_EQ(r.stop, ZSIM_SLEEP) << source;
    EXPECT_EQ(r.ram[ZSIM_BSR], 3) << source;
    EXPECT_EQ(pair(r, ZSIM_FSR1L), 0x1A5u) << source;
    (void)first;
}

// Texts that do not run here assemble without a message.
TEST_F(EntryTest, TheOtherTextsAssemble)
{
    std::string text;
    text += emitted(function("_main"), 1).exit;
    cg_chip = &enVectorChip;
    mach_emitIvtBaseSetup("__vectors");
    chip_sfrfld_t outside{nullptr, "U1RXIF", 5, 1, 0xEA3, 0x20};
    mach_emitFlagTest(&outside, "_rx", -3);
    mach_emitRetfie(2, nullptr);
    cg_chip = &enChip;
    errataWord = 0x4003;
    sym_symbol_t *lo = isr("_lo", true, {R_WREG});
    sym_symbol_t *hi = isr("_hi", false, {R_WREG});
    const texts_t h = emitted(hi, 4), l = emitted(lo, 2);
    text += flush() + "_hi:\n" + h.entry + h.exit + "_lo:\n" + l.entry + l.exit;
    enChip.c_intstat = {1, 0xF70, 5, 3};
    sym_symbol_t *f = function("_f");
    f->s_flags2 |= S2_ADDRTAKEN;
    // The low level is left out of the mask, so the entry needs a jump to i2_f alone, and that is
    // the label the program defines.
    f->s_ointlevel = 1 | 4;
    f->s_levelcopies = vec_new();
    vec_add(f->s_levelcopies, function("i1_f"));
    text += "_f:\n" + emitted(f, 1).entry + "\treturn\ni2_f:\n\treturn\n_rx:\n\treturn\n";
    const std::string source =
        std::string("\tpsect text\n") + EN_EQUATES + "??_hi\tequ\t0100h\n??_lo\tequ\t0140h\n__vectors\tequ\t0200h\n" + text;
    ScratchDir dir;
    FILE *out = fopen((dir.path() + "/t.as").c_str(), "wb");
    ASSERT_NE(out, nullptr);
    fwrite(source.data(), 1, source.size(), out);
    fclose(out);
    std::string messages;
    // The text is assembled but not run, so this checks syntax and symbols and says nothing about
    // behaviour.
    EXPECT_TRUE(zsim_assemble(dir.path(), "t.as", "t.obj", {}, &messages)) << messages << source;
    EXPECT_EQ(messages, "") << source;
}

// ------------------------------------------------- register classes

TEST_F(EntryTest, CompiledModelClassesOnlyOfferReservedTemporaries)
{
    // The temporary area is empty: no btemp-based member is offered.
    zep18_spacestate.btempSize = 0;
    regReset();
    mach_regSetup();
    // Member lists end with a 0 entry. The mask covers bits 15 to 46, the 32 btemp bytes, and
    // numbers from TEMPREG up are accepted without a mask test.
    for (uint32_t cls = 94; cls <= 99; cls++)
        for (const uint32_t *m = regClassMembers(cls); *m; m++)
            EXPECT_TRUE(*m >= TEMPREG || !(regMaskOf(*m) & 0x7FFFFFFF8000ull)) << cls << " " << regName(*m);
    // Two bytes reserved: btemp and btemp+1 and wtemp0 only.
    zep18_spacestate.btempSize = 2;
    regReset();
    mach_regSetup();
    bool sawBtemp1 = false, sawWtemp0 = false;
    for (uint32_t cls = 94; cls <= 99; cls++)
        for (const uint32_t *m = regClassMembers(cls); *m; m++) {
            if (*m >= TEMPREG)
                continue;
            const uint64_t bytes = regMaskOf(*m) & 0x7FFFFFFF8000ull;
            // 0x18000 is bits 15 and 16, the registers 16 and 17, which are btemp and btemp+1. A
            // wider member that reaches past the two reserved bytes would leave other bits set and
            // fail.
            EXPECT_EQ(bytes & ~0x18000ull, 0u) << cls << " " << regName(*m);
            sawBtemp1 |= *m == R_BTEMP + 1;
            sawWtemp0 |= *m == 67;
        }
    EXPECT_TRUE(sawBtemp1);
    EXPECT_TRUE(sawWtemp0);
    // The flag byte is never a temporary.
    int_addLevelMask(4);
    ASSERT_TRUE(int_flagsInUse());
    zep18_spacestate.btempSize = 1;
    regReset();
    mach_regSetup();
    for (const uint32_t *m = regClassMembers(94); *m; m++)
        EXPECT_NE(*m, R_BTEMP);
}

} // namespace
