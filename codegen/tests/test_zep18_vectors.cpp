// Hardware vector tables: the vectored table of a device with gaps in its
// interrupt sources, the classic table, the checks of routines that claim
// one vector twice, and the start-up selection of a table.
#include <string>
#include <vector>

#include "cfgdata.h"
#include "cg_emit.h"
#include "cg_fixture.h"
#include "cg_settings.h"
#include "cg_target.h"
#include "chip.h"
#include "chipinfo.h"
#include "interrupts.h"
#include "intspec.h"
#include "numset.h"
#include "ptrset.h"
#include "scratch.h"
#include "stringcache.h"
#include "sym.h"
#include "vector.h"
#include "zep18_psect.h"
#include "zep18_vectors.h"
#include "zep1x_pragma.h"
#include "zsim_harness.h"

namespace {

// Checks how interrupt functions are gathered into vector tables and written as assembler text,
// for devices with a hardware table and for a software dispatcher. In both fixtures isr()
// registers a function, buildVectorTables() sorts the claims and reports conflicts, and
// processSIVT() then writes the result, so the calls must come in that order. The text collects in
// this buffer, which the two fixtures share and clear in SetUp; messages are looked up through
// cg_lines and cg_count. The last test also runs the written dispatcher on the simulator.
std::string vecOut;

void vecCapture(const char *text, size_t n)
{
    vecOut.append(text, n);
}

// The configuration word whose MVECEN bit (on by default) switches the
// vector table on.
const char *const vectorConfig = "CWORD:300003:C5:C5:CONFIG2H\n"
                                 "CSETTING:40:MVECEN:Vector table\n"
                                 "CVALUE:40:ON:Enabled\n"
                                 "CVALUE:00:OFF:Disabled\n";

// Describes a device with interrupt sources 0 to 40, of which only 0, 8, 31 and 40 are defined,
// and loads a configuration in which MVECEN defaults to on. Tests therefore start in vectored mode
// with undefined vectors handled by a reset.
class VectorTest : public CodegenTest {
protected:
    void SetUp() override
    {
        CodegenTest::SetUp();
        vecOut.clear();
        emit_setWriter(vecCapture);
        emit_setPsectCheck([](bool) {});
        data_stack_model = STACK_COMPILED;
        // Static because the chip record keeps only its address.
        static const chip_arch_t xv = {0x200, "ZEP18XV"};
        chip = cg_zep18Chip();
        chip.c_arch = &xv;
        chip.c_ivtbase = {1, {0xEFD, 0xEFE, 0xEFF}, {8, 0, 0}};
        chip.c_ivtenable = {1, strcache_dup("MVECEN"), 1};
        chip.c_intsrc_max = 40;
        chip.c_intsrcs = vec_new();
        // Fills the slots 0 to 40 with null first, so that each source can be set at the index
        // equal to its number. A slot left null is a gap, which the table shows as "Undefined".
        for (uint32_t n = 0; n <= 40; n++)
            vec_add(chip.c_intsrcs, nullptr);
        static chip_intsrc_t srcs[] = {{"SWINT", 0, nullptr}, {"TMR0", 8, nullptr}, {"U1RX", 31, nullptr},
                                       {"ADC", 40, nullptr}};
        for (chip_intsrc_t &s : srcs)
            vec_setAt(chip.c_intsrcs, &s, s.number);
        cg_chip = &chip;
        cfg_reset();
        // The configuration is read from a file, so it has to be written before cfg_init is
        // called.
        write_file(cfgDir / "d.cfgdata", vectorConfig);
        cfg_init(strcache_dup((cfgDir / "d.cfgdata").c_str()));
        int_setUndefHandling("reset");
    }
    void TearDown() override
    {
        cfg_reset();
        emit_reset();
        vec_free(chip.c_intsrcs);
        CodegenTest::TearDown();
    }
    // An interrupt function at its level with a specifier of IRQs and bases.
    sym_symbol_t *isr(const char *name, std::vector<uint32_t> irqs, std::vector<uint32_t> bases, bool dflt,
                      bool low = false)
    {
        sym_symbol_t *fn = makeSym(name, "I(v");
        fn->s_basename = name;
        if (low)
            fn->s_type = typeAddQuals(fn->s_type, Q_LOWPRI);
        isp_t *isp = isp_new(nullptr);
        for (uint32_t q : irqs)
            numset_add(isp->isp_irqs, q);
        for (uint32_t b : bases)
            numset_add(isp->isp_bases, b);
        isp->isp_default = dflt;
        fn->s_intspec = isp;
        // Registration reads the global intlevel, so it is set to 1 just for this call and then
        // put back.
        const uint32_t saved = intlevel;
        intlevel = 1;
        int_addFunction(fn);
        intlevel = saved;
        return fn;
    }
    chip_info_t chip{};
    ScratchDir cfgDir;
};

// Builds the expected table at base 8 for either handling of undefined vectors. Entries hold the
// routine's address divided by four, hence the ">> 2". The 41 words take 82 bytes and end at 8 +
// 82 = 90; two bytes of padding put the handler at 92.
std::string vectors(bool ignore)
{
    std::string s;
    if (!ignore)
        s += "global\tivt0x8_undefint\n";
    s += "global\tivt0x8_base\nivt0x8_base:\n";
    for (int irq = 0; irq <= 40; irq++) {
        const char *name = irq == 0 ? "SWINT" : irq == 8 ? "TMR0" : irq == 31 ? "U1RX" : irq == 40 ? "ADC" : nullptr;
        s += "; Vector " + std::to_string(irq) + " : " + (name ? name : "Undefined") + "\n";
        if (irq == 8)
            s += "\tdw _tmr >> 2\n";
        else if (name)
            s += "\tdw _other >> 2\n";
        else
            s += ignore ? "\tds 2\n" : "\tdw ivt0x8_undefint >> 2\n";
    }
    // 41 words end two bytes short of the handler's four-byte boundary.
    if (!ignore)
        s += "\tds 2\nivt0x8_undefint:\n\treset\n";
    return s;
}

TEST_F(VectorTest, VectoredTableWithGaps)
{
    // The expected text depends on both conditions, so the test stops here if the fixture did not
    // produce vectored mode.
    ASSERT_TRUE(chip_supportsHIVT(cg_chip));
    ASSERT_TRUE(mach_int_vectoredMode());
    isr("_tmr", {8}, {8}, false);
    // Names no IRQ but is the default, so it takes the defined sources 0, 31 and 40. The gaps do
    // not go to it: they get the undefined-interrupt handler.
    isr("_other", {}, {8}, true, true);
    buildVectorTables();
    EXPECT_EQ(cg_lines.size(), 0u);
    // Registers an address before the tables are written, so that its equate shows up in the
    // output of processSIVT.
    absFunctionName(0x1234);
    processSIVT();
    // Position 0 means that the banner opens the output, with nothing written before it.
    EXPECT_EQ(vecOut.find(";\n; H/W Interrupt Vector Table @ 0x8\n;\npsect\tivt0x8,"), 0u) << vecOut;
    EXPECT_NE(vecOut.find(vectors(false)), std::string::npos) << vecOut;
    // The equates of absolute functions follow the tables, before the end.
    const size_t equate = vecOut.find("global ___AbsoluteFunctionAt0x1234\n___AbsoluteFunctionAt0x1234 set 0x1234\n");
    EXPECT_GT(equate, vecOut.find(vectors(false))) << vecOut;
    EXPECT_LT(equate, vecOut.find("\tend\n")) << vecOut;
    EXPECT_EQ(cg_count("(2020)"), 0);
}

TEST_F(VectorTest, IgnoredUndefinedVectorsReserveTheirWords)
{
    // Replaces the "reset" set by the fixture, and has to do so before the tables are built.
    int_setUndefHandling("ignore");
    isr("_tmr", {8}, {8}, false);
    isr("_other", {}, {8}, true, true);
    buildVectorTables();
    processSIVT();
    EXPECT_NE(vecOut.find(vectors(true)), std::string::npos) << vecOut;
    // With no handler to jump to, neither its label nor its global declaration may appear.
    EXPECT_EQ(vecOut.find("undefint"), std::string::npos);
    EXPECT_EQ(cg_lines.size(), 0u);
}

TEST_F(VectorTest, TwoClaimsOfOneVector)
{
    // Both functions name IRQ 8 at base 8 and both are defaults there, so there are two separate
    // conflicts, one for the IRQ and one for the default. Their different priorities do not keep
    // them apart.
    isr("_a", {8}, {8}, true);
    isr("_b", {8}, {8}, true, true);
    buildVectorTables();
    EXPECT_EQ(cg_count("(2015)"), 1);
    EXPECT_EQ(cg_count("(2014)"), 1);
    // Neither names an IRQ nor is a default, so it has no vector to fill in vectored mode.
    isr("_c", {}, {8}, false);
    buildVectorTables();
    EXPECT_EQ(cg_count("(2016)"), 1);
}

TEST_F(VectorTest, ClassicMode)
{
    // As a configuration pragma programs it.
    ASSERT_TRUE(cfg_program_setting("MVECEN", "OFF"));
    // Confirms that the changed setting reached the mode test before any function is registered.
    ASSERT_FALSE(mach_int_vectoredMode());
    isr("_h", {8}, {8}, false);
    // A second high-priority function for the one high-priority vector. The text expected below
    // shows that _h, registered first, keeps it.
    isr("_h2", {}, {8}, false);
    isr("_l", {}, {8}, false, true);
    buildVectorTables();
    EXPECT_EQ(cg_count("(2017)"), 1);
    EXPECT_EQ(cg_count("(2018)"), 1);
    processSIVT();
    // The classic table holds jumps instead of address words. The low-priority vector lies 8 bytes
    // above the base, at 0x10.
    EXPECT_NE(vecOut.find("ivt0x8_base:\n; high-priority vector\n\tglobal\t_h\n\tgoto\t_h\norg 0x10\n"
                       "; low-priority vector\n\tglobal\t_l\n\tgoto\t_l\n"),
              std::string::npos)
        << vecOut;
}

TEST_F(VectorTest, StartUpSelection)
{
    // The higher base is registered first, so the lowest one cannot be found just by taking the
    // first.
    isr("_a", {8}, {0x400}, false);
    isr("_b", {8}, {0x200}, false, true);
    buildVectorTables();
    EXPECT_EQ(zep18_lowestVectorBase(), 0x200u);
    // With "default" the lowest base in use is selected, and message 2023 names it.
    int_setIvtbaseInit("default");
    emitIvtSelect();
    EXPECT_EQ(cg_count("(2023)"), 1);
    EXPECT_NE(cg_lines.back().find("0x200"), std::string::npos) << cg_lines.back();
    EXPECT_NE(vecOut.find("ivt0x200_base"), std::string::npos) << vecOut;
    vecOut.clear();
    // No table has this base, whether it is read as decimal or as hexadecimal, so a message comes
    // out and no table label is referenced.
    int_setIvtbaseInit("300");
    emitIvtSelect();
    EXPECT_EQ(cg_count("(2024)"), 1);
    EXPECT_EQ(vecOut.find("ivt0x"), std::string::npos) << vecOut;
    // The tables are written in the store's order: by base modulo 7, equal
    // remainders in order of creation.
    isr("_c", {31}, {0x8}, false);
    // 0x200 = 512 and 8 both leave remainder 1 modulo 7, and 0x400 = 1024 leaves 2. Hence 0x200
    // comes before 8, as it was created earlier, and 0x400 is last.
    buildVectorTables();
    vecOut.clear();
    processSIVT();
    const size_t t200 = vecOut.find("Table @ 0x200\n"), t8 = vecOut.find("Table @ 0x8\n"),
                 t400 = vecOut.find("Table @ 0x400\n");
    EXPECT_LT(t200, t8) << vecOut;
    EXPECT_LT(t8, t400) << vecOut;
    // A missing table would give npos, the largest value, and still pass the comparison above.
    // This check closes that gap, and through the two comparisons it also proves that the other
    // tables were found.
    EXPECT_NE(t400, std::string::npos) << vecOut;
}

} // namespace

namespace {

// A device without a hardware table: high-priority functions that test
// flag bits share one dispatcher.
class SoftTableTest : public CodegenTest {
protected:
    void SetUp() override
    {
        CodegenTest::SetUp();
        vecOut.clear();
        emit_setWriter(vecCapture);
        emit_setPsectCheck([](bool) {});
        data_stack_model = STACK_COMPILED;
        chip = cg_zep18Chip();
        cg_chip = &chip;
        // Without a default routine the dispatcher then ends in a jump to itself, which
        // NoDefaultJumpsToItself relies on.
        int_setUndefHandling("selfjmp");
    }
    void TearDown() override
    {
        emit_reset();
        CodegenTest::TearDown();
    }
    // Each inner list is one group of flag bits that must all be set for the routine to be
    // reached. An empty outer list makes a function that tests no bits.
    sym_symbol_t *isr(const char *name, std::vector<std::vector<chip_sfrfld_t *>> groups, bool dflt = false)
    {
        sym_symbol_t *fn = makeSym(name, "I(v");
        fn->s_basename = name;
        isp_t *isp = isp_new(nullptr);
        for (const auto &bits : groups) {
            auto *g = static_cast<ispf_t *>(calloc(1, sizeof(ispf_t)));
            g->ispf_bits = vec_new();
            // Numbers the groups in order of creation across all functions of a test, so that no
            // two groups share a serial.
            g->ispf_serial = ++serial;
            for (chip_sfrfld_t *b : bits)
                vec_add(g->ispf_bits, b);
            ptrset_add(isp->isp_groups, g);
        }
        isp->isp_default = dflt;
        fn->s_intspec = isp;
        const uint32_t saved = intlevel;
        intlevel = 1;
        int_addFunction(fn);
        intlevel = saved;
        return fn;
    }
    chip_info_t chip{};
    uint32_t serial = 0;
};

// The three flags share the register at 0xFF2 and differ in their bit number, so the expected
// tests differ only in the bit operand.
chip_sfrfld_t bitA = {nullptr, "INT0IF", 1, 1, 0xFF2, 2};
chip_sfrfld_t bitB = {nullptr, "TMR0IF", 2, 1, 0xFF2, 4};
chip_sfrfld_t bitC = {nullptr, "RBIF", 0, 1, 0xFF2, 1};

TEST_F(SoftTableTest, ASharedLeadingBitIsTestedOnce)
{
    isr("_f1", {{&bitA, &bitB}});
    isr("_f2", {{&bitA, &bitC}});
    isr("_d", {}, true);
    ASSERT_TRUE(int_levelHasSIVT(2));
    buildVectorTables();
    EXPECT_EQ(cg_lines.size(), 0u);
    processSIVT();
    const std::string &s = vecOut;
    const size_t common = s.find("; entry 0 : common bit-test (INT0IF)\n");
    ASSERT_NE(common, std::string::npos) << s;
    // When INT0IF is clear neither routine can match, so the jump goes to the end of entry 2, past
    // both.
    EXPECT_NE(s.find("\tbtfss\t(0FF2h & 0ffh),1,c ; INT0IF\n\tgoto\tsivt_hi_entry_end_2\nsivt_hi_entry_end_0:\n",
                     common),
              std::string::npos)
        << s;
    const size_t first = s.find("; entry 1 : "), second = s.find("; entry 2 : ");
    ASSERT_NE(first, std::string::npos) << s;
    ASSERT_NE(second, std::string::npos) << s;
    EXPECT_LT(common, first);
    // By bit keys RBIF (bit 0) comes before TMR0IF (bit 2): _f2 first.
    EXPECT_NE(s.find("; entry 1 : INT0IF,RBIF => _f2 \n\t; INT0IF already tested\n\tbtfss\t(0FF2h & 0ffh),0,c ; RBIF\n"
                     "\tgoto\tsivt_hi_entry_end_1\n\tglobal\t_f2\n\tgoto\t_f2\nsivt_hi_entry_end_1:\n"),
              std::string::npos)
        << s;
    EXPECT_NE(s.find("; entry 2 : INT0IF,TMR0IF => _f1 \n\t; INT0IF already tested\n"), std::string::npos) << s;
    // Equal first and last positions mean a single occurrence; that there is one at all was
    // checked above.
    EXPECT_EQ(s.find("btfss\t(0FF2h & 0ffh),1,c"), s.rfind("btfss\t(0FF2h & 0ffh),1,c")) << "INT0IF once";
    EXPECT_NE(s.find("\t; Default interrupt handling\nglobal sivt_hi_end\nsivt_hi_end:\n\tglobal\t_d\n\tgoto\t_d\n"),
              std::string::npos)
        << s;
    ASSERT_NE(sivtContextISR(4), nullptr);
    EXPECT_STREQ(sivtContextISR(4)->s_basename, "_f2");
}

// A routine whose flag lies in a data bank starts with that bank
// selected, as its dispatch test left it.
TEST_F(SoftTableTest, ARoutineStartsWithTheBankItsTestSelected)
{
    // Address 0x3A0 lies in bank 3 (0x3A0 >> 8), outside the access bank, so testing this flag
    // needs BSR set.
    static chip_sfrfld_t banked = {nullptr, "U3RXIF", 5, 1, 0x3A0, 2};
    sym_symbol_t *g = isr("_g", {{&bitA}});
    sym_symbol_t *f = isr("_f", {{&bitB, &banked}});
    isr("_d", {}, true);
    buildVectorTables();
    EXPECT_EQ(f->s_entrystate[0], 63u);
    // The bank number that the dispatch test of the banked flag left selected.
    EXPECT_EQ(f->s_entrystate[1], 3u);
    // First, with an access-bank flag: nothing is known of BSR.
    EXPECT_EQ(g->s_entrystate[0], 0u);
}

TEST_F(SoftTableTest, NoDefaultJumpsToItself)
{
    isr("_f1", {{&bitA}});
    isr("_f2", {{&bitB}});
    buildVectorTables();
    processSIVT();
    EXPECT_NE(vecOut.find("sivt_hi_end:\n\tgoto $\n"), std::string::npos) << vecOut;
    // Reported once for the whole table, not once for each of its two routines.
    EXPECT_EQ(cg_count("(2215) high-priority SIVT has no default ISR"), 1);
}

TEST_F(SoftTableTest, APlainInterruptFunctionIsTheDefault)
{
    isr("_f1", {{&bitA}});
    // Has no flag groups and is not marked as default, yet the build makes it the default.
    sym_symbol_t *plain = isr("_plain", {});
    sym_symbol_t *again = isr("_again", {});
    buildVectorTables();
    EXPECT_TRUE(isp_isDefault(plain->s_intspec));
    EXPECT_TRUE(isp_isDefault(again->s_intspec));
    // The second such function is also marked as a default, but the message names the first, and
    // the dispatcher jumps to that one.
    EXPECT_EQ(cg_count("(2214) high-priority SIVT already has a default ISR (_plain)"), 1);
    processSIVT();
    EXPECT_NE(vecOut.find("sivt_hi_end:\n\tglobal\t_plain\n\tgoto\t_plain\n"), std::string::npos) << vecOut;
    EXPECT_EQ(cg_count("(2215)"), 0);
}

TEST_F(SoftTableTest, EqualGroupsConflict)
{
    isr("_f1", {{&bitA}});
    // The same group as _f1, so no flag state could tell the two routines apart.
    isr("_f2", {{&bitA}});
    buildVectorTables();
    EXPECT_EQ(cg_count("(2213)"), 1);
}

} // namespace

namespace {

// The dispatcher's text, called on the test core with flag bits set,
// reaches the routine whose group is set, else the default.
TEST_F(SoftTableTest, TheDispatcherReachesTheRightRoutine)
{
    isr("_f1", {{&bitA, &bitB}});
    isr("_f2", {{&bitA, &bitC}});
    isr("_d", {}, true);
    buildVectorTables();
    processSIVT();
    const size_t from = vecOut.find("\tbsf int$flags"), to = vecOut.find("\tgoto\t_d\n");
    ASSERT_NE(from, std::string::npos) << vecOut;
    ASSERT_NE(to, std::string::npos) << vecOut;
    // The added 9 is the length of the closing goto line, tabs and newline included, so the cut
    // ends right after the jump to _d. The sivt_hi label is not part of the cut; the source below
    // supplies it.
    const std::string dispatcher = vecOut.substr(from, to + 9 - from);
    struct {
        uint8_t flags; // INTCON
        // 0x06 sets INT0IF and TMR0IF and reaches _f1; 0x03 sets INT0IF and RBIF and reaches _f2.
        // 0x07 satisfies both groups, and _f2 wins because it is tested first. 0x02 and 0x04 each
        // complete no group, so the default runs.
        uint8_t routine;
    } cases[] = {{0x06, 1}, {0x03, 2}, {0x07, 2}, {0x02, 3}, {0x04, 3}, {0x00, 3}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.flags);
        std::string source = "\tpsect\tcinit,class=CODE,delta=1\nint$flags\tequ\t010h\n"
                             "\tmovlw\t" + std::to_string(c.flags) + "\n\tmovwf\t0FF2h,c\n"
                             "\tcall\tsivt_hi\n\tsleep\nsivt_hi:\n" + dispatcher;
        // Each stand-alone routine stores its own number at 0x20 and sleeps instead of returning,
        // so that byte tells which one was reached.
        for (int r = 1; r <= 3; r++)
            source += std::string(r == 1 ? "_f1" : r == 2 ? "_f2" : "_d") + ":\n\tmovlw\t" + std::to_string(r) +
                      "\n\tmovwf\t020h,c\n\tsleep\n";
        ScratchDir dir;
        zsim_runopts_t opts;
        // Puts the code at address 0, where execution starts.
        opts.placement = "-Pcinit=0";
        opts.max_steps = 1000;
        const zsim_result_t res = zsim_runSource(dir.path(), "d", source, opts);
        ASSERT_TRUE(res.built) << res.messages << source;
        ASSERT_EQ(res.stop, ZSIM_SLEEP) << source;
        EXPECT_EQ(res.ram[0x20], c.routine) << source;
    }
}

} // namespace
