// The core on instruction words put straight into program memory, for what
// the assembler does not make readily; and the loader on files that are not
// linked programs.
#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "scratch.h"
#include "zsim.h"
#include "zsim_harness.h"

namespace {

void load_words(zsim_t *s, uint32_t address, std::initializer_list<uint16_t> words)
{
    std::vector<uint8_t> bytes;
    for (uint16_t w : words) {
        bytes.push_back(static_cast<uint8_t>(w));
        bytes.push_back(static_cast<uint8_t>(w >> 8));
    }
    ASSERT_TRUE(zsim_load(s, address, bytes.data(), bytes.size()));
}

class ZsimCore : public testing::Test {
protected:
    void SetUp() override { zsim_init(&s_); }
    zsim_t s_;
};

TEST_F(ZsimCore, ThirtyOneReturnAddressesAndNoMore)
{
    for (uint32_t a = 0; a < 64; a += 2)
        load_words(&s_, a, {0x0005}); // push
    EXPECT_EQ(zsim_run(&s_, 31), ZSIM_STEP_LIMIT);
    EXPECT_EQ(s_.sp, 31u);
    EXPECT_EQ(zsim_step(&s_), ZSIM_STACK_OVERFLOW);
}

TEST_F(ZsimCore, IndirectRegisters)
{
    // FSR0 at INDF0 itself: the write goes nowhere and the read gives 0
    load_words(&s_, 0, {0xEE0F, 0xF0EF, 0x0E55, 0x6EEF, 0x50EF,
                        // FSR1 = 0x100, W = -1: PLUSW1 writes 0x0FF, FSR1 stays
                        0xEE11, 0xF000, 0x0EFF, 0x6EE3, 0x0003});
    ASSERT_EQ(zsim_run(&s_, 20), ZSIM_SLEEP);
    EXPECT_EQ(s_.ram[ZSIM_INDF0], 0);
    EXPECT_EQ(s_.ram[0x0FF], 0xFF);
    EXPECT_EQ(s_.ram[ZSIM_FSR1L], 0x00);
    EXPECT_EQ(s_.ram[ZSIM_FSR1H], 0x01);
}

// The same lfsr words load 12 bits on the plain core and 14 on an
// extended one, whose literal has two more bits above the second word's
// byte.
TEST_F(ZsimCore, LfsrLiteralOfEitherCore)
{
    struct {
        bool wide;
        uint16_t first, second;
        uint32_t fsr;
    } cases[] = {
        {false, 0xEE0C, 0xF0D4, 0xCD4}, {false, 0xEE21, 0xF000, 0x100},
        {true, 0xEE03, 0xF0D4, 0xCD4},  {true, 0xEE00, 0xF100, 0x100},
        {true, 0xEE23, 0xF3FF, 0xFFF},
    };
    for (const auto &c : cases) {
        zsim_init(&s_);
        s_.wide_lfsr = c.wide;
        load_words(&s_, 0, {c.first, c.second, 0x0003});
        ASSERT_EQ(zsim_run(&s_, 5), ZSIM_SLEEP);
        const unsigned lo = (c.first & 0x30) == 0x20 ? ZSIM_FSR2L : ZSIM_FSR0L;
        EXPECT_EQ(s_.ram[lo] | s_.ram[lo + 1] << 8, c.fsr) << std::hex << c.first << " " << c.second;
    }
}

TEST_F(ZsimCore, ReadingPclLatchesTheHighBytes)
{
    zsim_init(&s_, 0x20000);
    s_.pc = 0x11230;
    load_words(&s_, 0x11230, {0x50F9, 0x0003}); // movf PCL,w
    ASSERT_EQ(zsim_run(&s_, 5), ZSIM_SLEEP);
    EXPECT_EQ(zsim_w(&s_), 0x32);
    EXPECT_EQ(s_.ram[ZSIM_PCLATH], 0x12);
    EXPECT_EQ(s_.ram[ZSIM_PCLATU], 0x01);
}

TEST_F(ZsimCore, WritingTosChangesTheReturnAddress)
{
    // rcall 4; sleep; 4: movlw 0x0A; movwf TOSL; return; 0x0A: movlw 0x77; sleep
    load_words(&s_, 0, {0xD801, 0x0003, 0x0E0A, 0x6EFD, 0x0012, 0x0E77, 0x0003});
    ASSERT_EQ(zsim_run(&s_, 10), ZSIM_SLEEP);
    EXPECT_EQ(zsim_w(&s_), 0x77);
    EXPECT_EQ(s_.pc, 0x0Eu);
}

TEST_F(ZsimCore, EndsOfARun)
{
    // erased words run as nops up to the end of program memory
    zsim_init(&s_, 64);
    EXPECT_EQ(zsim_run(&s_, 100), ZSIM_BAD_ADDRESS);
    EXPECT_EQ(s_.steps, 32u);
    // the extended instruction set is not modelled
    zsim_init(&s_, 64);
    load_words(&s_, 0, {0x0000, 0x0002});
    EXPECT_EQ(zsim_run(&s_, 100), ZSIM_BAD_INSTRUCTION);
    EXPECT_EQ(s_.fault_word, 0x0002);
    EXPECT_EQ(s_.pc, 2u);
    // reset ends the run too; a stopped core stays stopped
    zsim_init(&s_, 64);
    load_words(&s_, 0, {0x00FF});
    EXPECT_EQ(zsim_run(&s_, 100), ZSIM_RESET);
    EXPECT_EQ(zsim_step(&s_), ZSIM_RESET);
    EXPECT_EQ(s_.steps, 1u);
}

TEST_F(ZsimCore, LoadingBeyondProgramMemory)
{
    zsim_init(&s_, 16);
    const uint8_t b[2] = {1, 2};
    EXPECT_TRUE(zsim_load(&s_, 14, b, 2));
    EXPECT_FALSE(zsim_load(&s_, 15, b, 2));
    EXPECT_FALSE(zsim_load(&s_, 0xFFFFFFFF, b, 2));
}

// The test request sources: 0: goto 0x40; 0x08: incf 021h, movlw 0x11,
// retfie f; 0x18: incf 022h, two nops, retfie; 0x40: the enables the case
// sets, movlw 0x55, then incf 020h in a loop.
class ZsimInterrupts : public ZsimCore {
protected:
    void load(std::initializer_list<uint16_t> enables)
    {
        load_words(&s_, 0, {0xEF20, 0xF000});
        load_words(&s_, 0x08, {0x2A21, 0x0E11, 0x0011});
        load_words(&s_, 0x18, {0x2A22, 0x0000, 0x0000, 0x0010});
        std::vector<uint16_t> main(enables);
        for (uint16_t w : {0x0E55, 0x2A20, 0xD7FE})
            main.push_back(w);
        for (uint32_t i = 0; i < main.size(); i++)
            load_words(&s_, 0x40 + 2 * i, {main[i]});
    }
};

TEST_F(ZsimInterrupts, DeliveredOnlyWhenEnabled)
{
    // no enable: the request waits, nothing is delivered
    load({});
    s_.irq_period[0] = 5;
    EXPECT_EQ(zsim_run(&s_, 200), ZSIM_STEP_LIMIT);
    EXPECT_EQ(s_.irq_taken[0], 0u);
    EXPECT_TRUE(s_.irq_pending[0]);
    EXPECT_EQ(s_.ram[0x21], 0);

    // GIE without priorities: both sources go to the high vector, the fast
    // return gives main its W back, and retfie sets GIE again
    zsim_init(&s_);
    load({0x8EF2}); // bsf INTCON,7
    s_.irq_period[0] = 13;
    s_.irq_period[1] = 17;
    EXPECT_EQ(zsim_run(&s_, 1000), ZSIM_STEP_LIMIT);
    EXPECT_GT(s_.irq_taken[0], 10u);
    EXPECT_GT(s_.irq_taken[1], 10u);
    EXPECT_EQ(s_.ram[0x21], static_cast<uint8_t>(s_.irq_taken[0] + s_.irq_taken[1]));
    EXPECT_EQ(s_.ram[0x22], 0);
    EXPECT_EQ(s_.ram[ZSIM_INTCON] & ZSIM_GIEH, ZSIM_GIEH);
    while (s_.pc < 0x40)
        zsim_step(&s_);
    EXPECT_EQ(zsim_w(&s_), 0x55);
}

TEST_F(ZsimInterrupts, PrioritiesNest)
{
    // IPEN, GIEL, GIEH: the high level interrupts the low one; GIEL alone
    // lets nothing in
    load({0x8ED0, 0x8CF2, 0x8EF2});
    s_.irq_period[0] = 7;
    s_.irq_period[1] = 5; // the low level is busy: every high request nests
    EXPECT_EQ(zsim_run(&s_, 2000), ZSIM_STEP_LIMIT);
    EXPECT_GT(s_.irq_taken[0], 50u);
    EXPECT_GT(s_.irq_taken[1], 50u);
    EXPECT_EQ(s_.ram[0x21], static_cast<uint8_t>(s_.irq_taken[0]));
    EXPECT_EQ(s_.ram[0x22], static_cast<uint8_t>(s_.irq_taken[1]));
    EXPECT_LE(s_.sp, 2u); // never more than both levels deep

    zsim_init(&s_);
    load({0x8ED0, 0x8CF2});
    s_.irq_period[1] = 5;
    EXPECT_EQ(zsim_run(&s_, 200), ZSIM_STEP_LIMIT);
    EXPECT_EQ(s_.irq_taken[1], 0u);
}

// incf 020h; bra 0: the loop's start is reached once per round.
TEST_F(ZsimCore, StopAddressWithACount)
{
    load_words(&s_, 0, {0x2A20, 0xD7FE});
    // the PC the run starts with is the first time
    EXPECT_EQ(zsim_runTo(&s_, 1000, 0, 3), ZSIM_STOP_ADDRESS);
    EXPECT_EQ(s_.ram[0x20], 2);
    EXPECT_EQ(s_.pc, 0u);
    EXPECT_EQ(s_.steps, 4u);
    // the stop does not end the run: from here the address is the first time again
    EXPECT_EQ(zsim_runTo(&s_, 1000, 0, 1), ZSIM_STOP_ADDRESS);
    EXPECT_EQ(s_.steps, 4u);
    EXPECT_EQ(zsim_runTo(&s_, 1000, 2, 2), ZSIM_STOP_ADDRESS);
    EXPECT_EQ(s_.ram[0x20], 4);
    EXPECT_EQ(s_.pc, 2u);
    // an address never reached, or a count of 0: the step limit
    EXPECT_EQ(zsim_runTo(&s_, 10, 4, 1), ZSIM_STEP_LIMIT);
    EXPECT_EQ(zsim_runTo(&s_, 10, 0, 0), ZSIM_STEP_LIMIT);
    EXPECT_EQ(s_.steps, 27u);
    // the run ending first: its own reason
    zsim_init(&s_, 64);
    load_words(&s_, 0, {0x0003, 0x0000});
    EXPECT_EQ(zsim_runTo(&s_, 10, 2, 1), ZSIM_SLEEP);
}

// One record of Intel HEX text.
std::string hex_record(uint8_t type, uint16_t address, std::initializer_list<uint8_t> bytes)
{
    char buf[16];
    uint8_t sum = static_cast<uint8_t>(bytes.size() + (address >> 8) + address + type);
    snprintf(buf, sizeof buf, ":%02X%04X%02X", static_cast<unsigned>(bytes.size()), address, type);
    std::string line = buf;
    for (uint8_t b : bytes) {
        snprintf(buf, sizeof buf, "%02X", b);
        line += buf;
        sum = static_cast<uint8_t>(sum + b);
    }
    snprintf(buf, sizeof buf, "%02X\n", static_cast<uint8_t>(-sum));
    return line + buf;
}

std::string hex_upper(uint16_t upper)
{
    return hex_record(4, 0, {static_cast<uint8_t>(upper >> 8), static_cast<uint8_t>(upper)});
}

TEST(ZsimLoader, HexProgramMemoryOnly)
{
    ScratchDir dir;
    // 0: incf 020h; bra 0 at 100h, jumped to from 0; configuration, ID and
    // EEPROM bytes besides
    write_file(dir / "p.hex", hex_record(0, 0, {0x80, 0xEF, 0x00, 0xF0}) +
                                  hex_record(0, 0x100, {0x20, 0x2A, 0xFE, 0xD7}) + hex_upper(0x30) +
                                  hex_record(0, 0, {0x00, 0x22, 0x0F}) + hex_upper(0x20) +
                                  hex_record(0, 0, {1, 2, 3, 4}) + hex_upper(0xF0) + hex_record(0, 0, {0x55}) +
                                  hex_record(1, 0, {}));
    write_file(dir / "p.sym", "_junk 7F00 0 CODE 0\nloop 100 0 CODE 0\nstart 0 0 CODE 0\n");
    zsim_t *s = new zsim_t;
    zsim_init(s, 0x8000);
    std::string why;
    EXPECT_TRUE(zsim_loadHex(s, dir / "p.hex", &why)) << why;
    EXPECT_EQ(why, "");
    EXPECT_EQ(s->rom[0x101], 0x2A);
    EXPECT_EQ(s->rom[4], 0xFF);
    delete s;
    zsim_runopts_t opts;
    opts.stop_symbol = "loop";
    opts.stop_count = 3;
    opts.ram_seed = 7;
    zsim_result_t r = zsim_runHex(dir / "p.hex", dir / "p.sym", opts);
    ASSERT_TRUE(r.built) << r.messages;
    EXPECT_EQ(r.stop, ZSIM_STOP_ADDRESS);
    EXPECT_EQ(r.pc, 0x100u);
    EXPECT_EQ(r.steps, 5u);
    // the seeded byte counted up twice
    zsim_t seeded;
    zsim_init(&seeded);
    zsim_fillRam(&seeded, 7);
    EXPECT_EQ(r.ram[0x20], static_cast<uint8_t>(seeded.ram[0x20] + 2));
    // a name the symbol file lacks
    opts.stop_symbol = "nowhere";
    r = zsim_runHex(dir / "p.hex", dir / "p.sym", opts);
    EXPECT_FALSE(r.built);
    EXPECT_NE(r.messages.find("no symbol nowhere"), std::string::npos) << r.messages;
    // a program byte beyond the device's program memory
    write_file(dir / "big.hex", hex_upper(0x1) + hex_record(0, 0, {0x12}) + hex_record(1, 0, {}));
    s = new zsim_t;
    zsim_init(s, 0x8000);
    why.clear();
    EXPECT_FALSE(zsim_loadHex(s, dir / "big.hex", &why));
    EXPECT_NE(why.find("outside program memory"), std::string::npos) << why;
    why.clear();
    EXPECT_FALSE(zsim_loadHex(s, dir / "missing.hex", &why));
    EXPECT_NE(why, "");
    delete s;
}

TEST(ZsimLoader, FilesThatAreNoLinkedProgram)
{
    ScratchDir dir;
    write_file(dir / "junk.lnk", "not an object at all");
    write_file(dir / "ext.as", "\tpsect text\n\tglobal X\n\tcall X\n");
    std::string messages;
    ASSERT_TRUE(zsim_assemble(dir.path(), "ext.as", "ext.obj", {}, &messages)) << messages;
    for (const char *file : {"missing.lnk", "junk.lnk", "ext.obj"}) {
        SCOPED_TRACE(file);
        zsim_t *s = new zsim_t;
        zsim_init(s);
        std::string why;
        EXPECT_FALSE(zsim_loadObject(s, dir / file, &why));
        EXPECT_NE(why, "");
        delete s;
    }
    // a build that fails is reported, not run
    zsim_runopts_t opts;
    const zsim_result_t r = zsim_runSource(dir.path(), "bad", "\tmovlw ,\n", opts);
    EXPECT_FALSE(r.built);
    EXPECT_NE(r.messages.find("(876)"), std::string::npos) << r.messages;
    opts.entry = "nowhere";
    const zsim_result_t e = zsim_runSource(dir.path(), "good", "\tpsect text\n\tsleep\n", opts);
    EXPECT_FALSE(e.built);
    EXPECT_NE(e.messages.find("nowhere"), std::string::npos) << e.messages;
}

} // namespace
