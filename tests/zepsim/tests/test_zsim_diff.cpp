// Differential tests: a program built with -O, and the assembly text (-A) of
// the plain and of the -O build assembled again, must leave the same RAM, W
// and STATUS as the plain build. The hand-written programs and a few hundred
// seeded random ones are checked.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "program_cases.h"
#include "scratch.h"
#include "zsim_gen.h"
#include "zsim_harness.h"

namespace {

// ZSIM_SEEDS=n runs n seeds, ZSIM_SEED_BASE=b starts at b (to repeat a
// failure); the run stops early at the time box.
unsigned env_number(const char *name, unsigned fallback)
{
    const char *v = getenv(name);
    return v && *v ? static_cast<unsigned>(strtoul(v, nullptr, 10)) : fallback;
}

const auto TIME_BOX = std::chrono::seconds(60);

const unsigned BATCH = 20; // random programs per source, so per run of the tools

using entry_t = zsim_entry_t;

class ZsimDiff : public testing::Test {
protected:
    // Builds text as it is, with -O, and as the assembly text of both
    // builds; per entry, empty when every variant behaves as the plain build.
    std::vector<std::string> differences(const std::string &text, const std::vector<entry_t> &entries,
                                         bool must_sleep, const std::string &placement = "-Ptext=0")
    {
        write_file(dir_ / "p.as", text);
        return zsim_differences(dir_.path(),
                                {{"p", "plain build", {}},
                                 {"o", "-O build", {"-O"}},
                                 {"tp", "text of the plain build", {}, true},
                                 {"to", "text of the -O build", {"-O"}, true}},
                                entries, placement, must_sleep);
    }
    ScratchDir dir_;
};

// Replaces every sleep of a body by a sleep after which W and STATUS are
// read: in a batch other code follows, which may leave them dead there.
std::string observed_sleeps(std::string body)
{
    static const std::string tail = "\nmovwf 0x7E,c\nmovff 0xFD8,0x7F\nsleep";
    for (size_t at = 0; (at = body.find("sleep", at)) != std::string::npos; at += 5 + tail.size())
        body.insert(at + 5, tail);
    return body;
}

// Many hand-written bodies in one source, each from its own global entry
// label, its labels (the upper-case words) made its own by a prefix.
std::string batch(const std::vector<std::string> &bodies, const std::vector<uint32_t> &ram_seeds,
                  std::vector<entry_t> *entries)
{
    static const std::regex label("\\b([A-Z][A-Z0-9_]*)\\b");
    std::string text = "\tpsect\ttext\n";
    for (size_t i = 0; i < bodies.size(); i++) {
        const std::string prefix = "H" + std::to_string(i) + "_";
        text += "\tglobal\t" + prefix + "start\n" + prefix + "start:\n" +
                zsim_cases::lines_of(std::regex_replace(observed_sleeps(bodies[i] + "sleep"), label, prefix + "$1"));
        for (uint32_t seed : ram_seeds)
            entries->push_back({prefix + "start", seed});
    }
    return text;
}

TEST_F(ZsimDiff, HandWrittenPrograms)
{
    std::vector<std::string> bodies, names;
    for (const zsim_cases::program_case_t &c : zsim_cases::cases()) {
        if (c.stop == ZSIM_SLEEP && std::string(c.placement) == "-Ptext=0") {
            bodies.push_back(c.body);
            names.push_back(c.name);
            continue;
        }
        // its own placement, or a run that ends otherwise
        SCOPED_TRACE(c.name);
        const std::string text = zsim_cases::source_of(c);
        EXPECT_EQ(differences(text, {{"", 0}}, c.stop == ZSIM_SLEEP, c.placement)[0], "") << text;
    }
    std::vector<entry_t> entries;
    const std::string text = batch(bodies, {0}, &entries);
    const std::vector<std::string> d = differences(text, entries, true);
    for (size_t i = 0; i < d.size(); i++)
        EXPECT_EQ(d[i], "") << names[i] << ":\n" << bodies[i];
}

// Aimed at the optimizer's rule families and at lines it must leave alone;
// each runs from three RAM contents so that both arms of the tests run.
TEST_F(ZsimDiff, OptimizerRuleFamilies)
{
    static const char *const programs[] = {
        // W facts
        "movlw 5\nmovlw 5\nmovwf 0x20,c\nmovlw 5\nmovwf 0x21,c\nL: movlw 5\nmovwf 0x22,c\n",
        // a skip of a jump, alone and in a pair
        "movf 0x20,f,c\nbtfsc 0xFD8,2,c\ngoto L\nincf 0x21,f,c\nL: movwf 0x22,c\n",
        "btfsc 0x20,0,c\ngoto L\nincf 0x21,f,c\nL: movwf 0x22,c\n",
        "btfsc 0x20,0,c\ngoto L\nbtfss 0x21,1,c\ngoto L\nincf 0x22,f,c\nL: movwf 0x23,c\n",
        // an increment and a test of Z, with and without a later flag test
        "incf 0x20,f,c\nbtfss 0xFD8,2,c\nbra L\nmovlw 1\nL: movwf 0x21,c\n",
        "incf 0x20,f,c\nbtfss 0xFD8,2,c\nbra L\nmovlw 1\nL: bnz M\nmovwf 0x21,c\nM: bc N\nincf 0x22,f,c\nN:\n",
        // a load of W copied on; then W or the flags read, or neither
        "movf 0x20,w,c\nmovff 0xFE8,0x21\nmovlw 3\n",
        "movf 0x20,w,c\nmovff 0xFE8,0x21\nbz L\nincf 0x22,f,c\nL:\n",
        "movf 0x20,w,c\nmovff 0xFE8,0x21\naddwf 0x22,f,c\n",
        // bit operations on address 3 between a call and its return
        "rcall S2\nsleep\nS2: call S\nbsf 0x3,6,c\nreturn\nS: btg 0x3,7,c\nbcf 0x3,5,c\nreturn\n",
        "call S\nsleep\nS: bsf 3,5\nreturn\n",
        // flags of an earlier instruction tested after a W load
        "addwf 0x20,w,c\nmovlw 5\niorlw 0\nbz L\nincf 0x21,f,c\nL:\n",
        // instructions that read or keep a flag
        "bsf 0xFD8,0,c\nrlcf 0x20,f,c\nbcf 0xFD8,0,c\nrrcf 0x21,f,c\n",
        "movf 0x20,f,c\nsetf 0x21,c\nbz L\nincf 0x22,f,c\nL:\n",
        "movf 0x20,f,c\nmullw 3\nbnz L\nincf 0x22,f,c\nL:\n",
        "movf 0x20,f,c\nbtg 0xFD8,2,c\nbz L\nincf 0x22,f,c\nL:\n",
        // the same code at a branch and at its target, the target reached
        // from elsewhere too
        "btfsc 0x22,0,c\ngoto L\nmovf 0x20,f,c\nbz L\nmovlw 1\nmovwf 0x21,c\nbra M\nL: movlw 1\nmovwf 0x21,c\n"
        "incf 0x23,f,c\nM:\n",
        "movf 0x20,f,c\nbz L\nmovlw 1\nmovwf 0x21,c\nbra M\nL: movlw 1\nmovwf 0x21,c\nM:\n",
        // jumps to jumps and to returns, near and far
        "movf 0x20,f,c\nbz J\nincf 0x21,f,c\nJ: goto K\nds 250\nK: incf 0x22,f,c\n",
        "movf 0x20,f,c\nbz J\nincf 0x21,f,c\nJ: goto K\nds 600\nK: incf 0x22,f,c\n",
        "call S\nsleep\nS: movf 0x20,f,c\nbz R\nincf 0x21,f,c\ngoto R\nincf 0x22,f,c\nR: return\n",
        // tstfsz of a register leaves W dead before it, of W not
        "movlw 1\nmovwf 0x21,c\nmovlw 3\ntstfsz 0x20,c\nincf 0x22,f,c\nmovlw 5\nmovwf 0x23,c\n",
        "movlw 3\ntstfsz 0xFE8,c\nincf 0x22,f,c\nmovlw 5\nmovwf 0x23,c\n",
        // W as an index, saved by a fast call, changed by daw
        "lfsr 2,0x40\nmovlw 0xFF\nmovwf 0xDB,c\nmovlw 0\nmovwf 0xDB,c\n",
        "movlw 7\ncall S,1\nmovwf 0x22,c\nsleep\nS: movlw 9\nreturn 1\n",
        "call S\nmovwf 0x20,c\nsleep\nS: movlw 63\ndaw\nreturn\n",
        // the arms of a test joined; a test over a retlw
        "btfsc 0x20,0,c\ngoto L1\nbcf 0x21,1,c\nbra L2\nL1: bsf 0x21,1,c\nL2:\n",
        "btfss 0x20,3,c\ngoto L1\nmovlw 5\ngoto L2\nL1: movlw 6\nL2: movwf 0x21,c\n",
        "btfsc 0x20,1,c\ngoto L1\nswapf 0x21,f,c\ngoto L2\nL1: setf 0x21,c\nL2:\n",
        "btfsc 0x20,2,c\ngoto L1\nlfsr 0,0x21\ngoto L2\nL1: lfsr 0,0x22\nL2: incf 0xFEE,f,c\n",
        "call S\nmovwf 0x21,c\nsleep\nS: btfsc 0x20,0,c\ngoto L\nretlw 1\nL: retlw 2\n",
        // the same instructions heading both arms, run before the test
        "btfsc 0x20,0,c\ngoto L\nmovf 0x21,w,c\nmovwf 0x22,c\nbra M\nL: movf 0x21,w,c\nsublw 0\nmovwf 0x22,c\nM:\n",
        "btfss 0x20,7,c\ngoto L\nbcf 0xFD8,0,c\nrlcf 0x20,f,c\nmovlw 7\nxorwf 0x20,f,c\ngoto M\nL: bcf 0xFD8,0,c\n"
        "rlcf 0x20,f,c\nM:\n",
        "call S\nmovwf 0x23,c\nsleep\nS: btfsc 0x20,1,c\ngoto L\nmovf 0x21,w,c\nreturn\nL: movf 0x21,w,c\nsublw 0\n"
        "return\n",
        "call S\nmovwf 0x23,c\nsleep\nS: movf 0x20,f,c\nbz L\nmovf 0x21,w,c\nreturn\nL: movf 0x21,w,c\naddlw 3\nreturn\n",
        "movf 0x20,w,c\nbtfsc 0x21,0,c\nbsf 0xFD8,0,c\nbtfsc 0xFD8,0,c\ngoto L\nbcf 0xFD8,0,c\nrlcf 0x22,f,c\nbra M\n"
        "L: bcf 0xFD8,0,c\nrrcf 0x22,f,c\nM:\n",
        "btfsc 0xFE8,0,c\ngoto L\nmovf 0x21,w,c\nmovwf 0x22,c\nbra M\nL: movf 0x21,w,c\nsublw 0\nmovwf 0x22,c\nM:\n",
        // adds of nothing or without carry in
        "bcf 0xFD8,0,c\nmovlw 0\naddwfc 0x20,f,c\naddlw 1\n",
        "movf 0x21,w,c\nbcf 0xFD8,0,c\naddwfc 0x20,f,c\n",
        "movlw 0\naddwf 0x20,f,c\naddwfc 0x21,f,c\nsubwf 0x22,f,c\naddwfc 0x23,f,c\n",
        // carry writes for the first byte of a sum or a difference, or for nothing
        "bsf 0xFD8,0,c\nmovlw 5\nsubwfb 0x20,f,c\nsubwfb 0x21,f,c\n",
        "bsf 0xFD8,0,c\nmovf 0x22,w,c\nsubwfb 0x20,w,c\nmovwf 0x23,c\n",
        "bsf 0xFD8,0,c\nmovf 0xFD8,w,c\nsubwfb 0x20,f,c\n",
        "btfsc 0x21,0,c\nbsf 0xFD8,0,c\nmovlw 5\nsubwfb 0x20,f,c\n",
        "bcf 0xFD8,0,c\nmovf 0x21,w,c\naddwfc 0x20,f,c\nmovlw 0\naddwfc 0x22,f,c\n",
        "bcf 0xFD8,0,c\nmovlw 0\naddwf 0x20,w,c\nrlcf 0x21,f,c\nbsf 0xFD8,0,c\nmovwf 0x22,c\n",
        // a load of what W holds, its flags read or not
        "movf 0x20,w,c\nmovwf 0x21,c\nmovf 0x21,w,c\naddlw 1\nmovwf 0x22,c\n",
        "movlw 0\nmovwf 0x21,c\nmovf 0x21,w,c\nbz L\nincf 0x22,f,c\nL:\n",
        // a skip and goto pair that joins a complementary pair elsewhere
        "clrf 0x23,c\nbra N\nA: btfsc 0x20,0,c\ngoto L\ngoto M\nN: btfss 0x20,0,c\ngoto M\nL: incf 0x21,f,c\n"
        "M: incf 0x23,f,c\nbtfss 0x23,1,c\nbra A\n",
        // an interrupt body moved to the goto that leads to it
        "clrf 0x21,c\ngoto int_fun1\nR: return\nint_fun1: incf 0x21,f,c\nincf 0x22,f,c\ngoto E\n"
        "save_1: incf 0x23,f,c\nE:\n",
        // equal code before a goto and before its target
        "movf 0x20,f,c\nbz A\nincf 0x21,f,c\nclrf 0x22,c\ngoto L\nA: movwf 0x23,c\nincf 0x21,f,c\nclrf 0x22,c\nL:\n",
        // equal code before two equal gotos, with and without labels in it
        "movf 0x20,f,c\nbz A\nmovwf 0x24,c\nincf 0x21,f,c\nclrf 0x22,c\ngoto T\nA: movwf 0x25,c\nincf 0x21,f,c\n"
        "clrf 0x22,c\ngoto T\nB: incf 0x26,f,c\nT:\n",
        "movf 0x20,f,c\nbz L2\nbra L1\nS1: movlw 1\nreturn\nL1: incf 0x21,f,c\ngoto T\nS2: movlw 2\nreturn\n"
        "L2: incf 0x21,f,c\ngoto T\nN: incf 0x22,f,c\nT:\n",
        "movf 0x20,f,c\nbz D\nmovwf 0x24,c\nincf 0x21,f,c\nC: clrf 0x22,c\ngoto T\nD: movwf 0x25,c\nincf 0x21,f,c\n"
        "E: clrf 0x22,c\ngoto T\nN: incf 0x26,f,c\nT:\n",
        // a banked register is no movff address: the bank is 1, not 0
        "movlb 1\nmovff 0x21,0xFE8\nmovwf 0x20,b\nmovlw 0\nmovlb 0\n",
        "movlb 1\nmovf 0x20,w,b\nmovff 0xFE8,0x21\nmovf 0x23,w,c\nmovlb 0\n",
        // N of a subroutine read after its return
        "setf 0x20,c\ncall S\nsleep\nS: movff 0x20,0xFE8\nclrf 0x21,c\nreturn\n",
        // lines the optimizer must leave as they are, also when unreachable
        "movlw 5\t;#\nmovlw 5\t;#\nmovwf 0x20,c\n",
        "movlw 5\nmovf 0xFD8,w,c\t;volsfr\nmovwf 0x20,c\n",
        "asmopt off\nmovlw 5\nmovlw 5\nmovwf 0x20,c\nasmopt on\n",
        "goto L\nmovlw 1\t;#\nmovwf 0x20,c\t;#\nL: movwf 0x21,c\n",
    };
    std::vector<entry_t> entries;
    const std::string text = batch(std::vector<std::string>(std::begin(programs), std::end(programs)), {0, 1, 2},
                                   &entries);
    const std::vector<std::string> d = differences(text, entries, true);
    ASSERT_EQ(d.size(), 3 * std::size(programs));
    for (size_t i = 0; i < d.size(); i++)
        EXPECT_EQ(d[i], "") << "RAM seed " << i % 3 << ":\n" << programs[i / 3];
}

// Copies that -O finds needless: a byte copied to be rotated, stores
// written again unread, a carry known clear, counting skips over a goto,
// and the bytes of a function's temporary area ("??_" names) no longer
// read. Each body leaves the temporaries cleared, as a caller would find
// them nowhere.
TEST_F(ZsimDiff, NeedlessCopies)
{
    static const char *const programs[] = {
        "movf v,w,c\nmovwf v+1,c\nbcf 0xFD8,0,c\nrlcf v+1,f,c\nmovlw 1\n",
        "movf v,w,c\nmovwf v+1,c\nbsf 0xFD8,0,c\nrrcf v+1,f,c\nbc L\nincf v+2,f,c\nL: movlw 1\n",
        "movf v+1,w,c\nmovwf v+1,c\nrlncf v+1,f,c\nmovlw 2\n",
        "clrf v+1,c\nmovf v,w,c\nmovwf v+1,c\nsetf v+2,c\nmovff v,v+2\n",
        "clrf v+1,c\nbtfsc v,0,c\nmovwf v+1,c\n",
        "movf v,w,c\naddlw 0x80\nbc L\nbcf 0xFD8,0,c\nrlcf v+1,f,c\nL: rrcf v+2,f,c\n",
        "movf v,w,c\naddlw 0x80\nbnc L\nbcf 0xFD8,0,c\nrlcf v+1,f,c\nL: rrcf v+2,f,c\n",
        "movf v,w,c\nmovwf ??_t,c\nmovf v+1,w,c\naddwf ??_t,f,c\nmovf ??_t,w,c\nmovwf v+2,c\nclrf ??_t,c\n",
        "movf v,w,c\nmovwf ??_t,c\nmovf v+1,w,c\nandwf ??_t,w,c\nbz L\nmovwf v+2,c\nL: movf ??_t,w,c\nmovwf v+3,c\n"
        "clrf ??_t,c\n",
        "movf v,w,c\nmovwf ??_t+1,c\nmovf v+1,w,c\nxorwf ??_t+1,w,c\nmovwf v+2,c\nmovf v+2,w,c\nmovwf ??_t+1,c\n"
        "subwf v,w,c\nmovwf v+3,c\nmovf ??_t+1,w,c\nmovwf v+1,c\nclrf ??_t+1,c\n",
        "movf v,w,c\nmullw 10\nmovff 0xFF3,??_t+2\nmovff 0xFF4,??_t+2\nmovf ??_t+2,w,c\nmovwf v+3,c\nclrf ??_t+2,c\n",
        "movff v,??_t+3\nincf ??_t+3,f,c\nmovf ??_t+3,w,c\nmovwf v+1,c\nclrf ??_t+3,c\n",
        "movff v,??_t+3\nswapf ??_t+3,f,c\nmovf ??_t+3,w,c\nbz L\nmovwf v+1,c\nL: clrf ??_t+3,c\n",
        "movff v,??_t+3\nrrcf ??_t+3,f,c\nmovf ??_t+3,w,c\nmovwf v+1,c\nclrf ??_t+3,c\n",
        "movf v,w,c\nmovwf ??_t,c\ncall S\nmovf ??_t,w,c\nmovwf v+1,c\nclrf ??_t,c\nsleep\nS: incf v,f,c\nreturn\n",
        "movf v,w,c\nmovwf ??_t,c\ncall S\nclrf ??_t,c\nsleep\nS: movf ??_t,w,c\nmovwf v+1,c\nreturn\n",
        "lfsr 0,??_t\nmovf v,w,c\nmovwf ??_t,c\nmovf v+1,w,c\niorwf ??_t,f,c\nmovf ??_t,w,c\nmovwf v+2,c\n"
        "clrf ??_t,c\n",
        "movlw 0\nxorlw 0x80\nsubwfb v,w,c\nmovwf v+1,c\nmovlw 1\naddlw 0\n",
        "movlw 5\naddlw 0xFD\nmovwf v+1,c\nmovlw 0xF0\niorlw 0x0F\nandlw 0x3C\nmovwf v+2,c\nmovlw 1\naddlw 0\n",
        "movlw 3\nsublw 1\nbc L\nclrf v,c\nL: movwf v+1,c\nmovlw 1\naddlw 0\n",
        "clrf v,c\nmovff v,v+1\nclrf v,c\nmovlw 1\naddlw 0\n",
        "clrf v,c\nmovf v,w,c\niorwf v+1,f,c\nmovlw 1\naddlw 0\n",
        "clrf v,c\nmovff v,v+3\nmovf v+3,w,c\naddwf v+1,f,c\nmovlw 1\naddlw 0\n",
        "clrf v,c\nmovff v,v+3\nmovlw 1\naddlw 0\n",
        "clrf v,c\nbtfsc v+1,0,c\nincf v,f,c\nclrf v,c\nmovlw 1\naddlw 0\n",
        "clrf v,c\nbtfsc v,0,c\nincf v+1,f,c\nclrf v,c\nmovlw 1\naddlw 0\n",
        "movf v+1,f,c\nclrf v,c\nmovff v,v+3\nbz L\nincf v+2,f,c\nL: movlw 1\naddlw 0\n",
        "clrf v,c\nincf v,f,c\nmovf v,w,c\niorwf v+1,f,c\nmovlw 1\naddlw 0\n",
        "lfsr 0,v\nclrf v,c\nmovwf 0xFEE,c\nmovf v,w,c\niorwf v+1,f,c\nmovlw 1\naddlw 0\n",
        "clrf v,c\nbtfsc v+1,0,c\nclrf v+2,c\nmovf v+2,w,c\nxorwf v+1,f,c\nmovlw 1\naddlw 0\n",
        "clrf v,c\nmovf v,w,c\nbz L\nclrf v+1,c\nL: movlw 1\naddlw 0\n",
        "movlw 5\nmullw 7\nmovff 0xFF3,??_t\nmovf ??_t,w,c\nxorwf v,f,c\nclrf ??_t,c\n",
        "movlw 5\nmullw 7\nmovff 0xFF3,??_t\nmullw 3\nmovf ??_t,w,c\nxorwf v,f,c\nclrf ??_t,c\n",
        "clrf 0xFF6,c\nmovlw 0x70\nmovwf 0xFF7,c\nclrf 0xFF8,c\ntblrd *+\nmovff 0xFF5,??_t\ntblrd *\nmovf ??_t,w,c\n"
        "xorwf v,f,c\nclrf ??_t,c\n",
        "clrf 0xFF6,c\nmovlw 0x70\nmovwf 0xFF7,c\nclrf 0xFF8,c\ntblrd *+\nmovff 0xFF5,??_t\nmovf ??_t,w,c\nxorwf v,f,c\n"
        "clrf ??_t,c\n",
        "movff v,??_t+1\nmovf v+1,w,c\nmovff ??_t+1,v+2\nclrf ??_t+1,c\n",
        "movff v,??_t+1\nbtfsc ??_t+1,7,c\nincf v+1,f,c\nclrf ??_t+1,c\n",
        "movff v,??_t+1\nclrf v,c\nmovff ??_t+1,v+2\nclrf ??_t+1,c\n",
        "movff v,??_t+1\nmovff ??_t+1,v+2\nmovf ??_t+1,w,c\nmovwf v+3,c\nclrf ??_t+1,c\n",
        "lfsr 0,v\nmovff v,??_t+1\nclrf 0xFEF,c\nmovff ??_t+1,v+2\nclrf ??_t+1,c\n",
        // a mask or sum of W and a literal through a temporary, read after or not
        "movf v,w,c\nmovwf ??_t,c\nmovlw 7\nandwf ??_t,w,c\nmovwf v+1,c\nclrf ??_t,c\n",
        "movf v,w,c\nmovwf ??_t,c\nmovlw 0x80\naddwf ??_t,w,c\nbc L\nincf v+2,f,c\nL: bov M\nincf v+3,f,c\n"
        "M: movwf v+1,c\nclrf ??_t,c\n",
        "movf v,w,c\naddwf v+1,w,c\nmovwf ??_t+1,c\nmovlw 0x0F\nandwf ??_t+1,f,c\nbz L\nincf v+3,f,c\n"
        "L: rlncf ??_t+1,w,c\nmovwf v+2,c\nclrf ??_t+1,c\n",
        "movf v,w,c\nmovwf ??_t,c\nmovlw 3\niorwf ??_t,w,c\nmovwf v+1,c\nmovf ??_t,w,c\nmovwf v+2,c\nclrf ??_t,c\n",
        "movf v,w,c\nmovwf ??_t,c\nmovlw 0x55\nxorwf ??_t,f,c\nmovwf v+1,c\nmovf ??_t,w,c\nmovwf v+2,c\nclrf ??_t,c\n",
        "movf v,w,c\nmovwf ??_t,c\nmovlw 0x55\nxorwf ??_t,f,c\nmovf ??_t,w,c\nmovwf v+2,c\nclrf ??_t,c\n",
        // a byte stored through FSR0 after its element's address, the
        // temporary read later or not, W or the flags live, a skipped load
        "movlw 3\nandwf v+1,f,c\nmovlw 0x30\naddwf v+2,w,c\nmovwf ??_t,c\nmovf v+1,w,c\nlfsr 0,v\naddwf 0xFE9,f,c\nmovff ??_t,0xFEF\nclrf ??_t,c\nmovlw 1\naddlw 0\n",
        "movlw 3\nandwf v+1,f,c\nmovlw 0x0F\nandwf v+1,w,c\nmovwf ??_t,c\nmovf v+1,w,c\nlfsr 0,v\naddwf 0xFE9,f,c\nmovff ??_t,0xFEF\nmovf ??_t,w,c\nmovwf v+3,c\nclrf ??_t,c\nmovlw 1\naddlw 0\n",
        "movlw 3\nandwf v+1,f,c\nmovf v+2,w,c\nmovwf ??_t,c\nmovf v+1,w,c\nlfsr 0,v\naddwf 0xFE9,f,c\nmovff ??_t,0xFEF\nclrf ??_t,c\nmovlw 1\naddlw 0\n",
        "movlw 3\nandwf v+1,f,c\nmovf v+3,w,c\nxorwf v+1,w,c\nmovwf ??_t,c\nmovf v+1,w,c\nlfsr 0,v\naddwf 0xFE9,f,c\nmovff ??_t,0xFEF\nmovwf v+2,c\nclrf ??_t,c\nmovlw 1\naddlw 0\n",
        "movlw 3\nandwf v+1,f,c\nmovlw 0xF0\naddwf v+2,w,c\nmovwf ??_t,c\nmovf v+1,w,c\nlfsr 0,v\naddwf 0xFE9,f,c\nmovff ??_t,0xFEF\nbc L\nincf v+3,f,c\nL: bz M\nincf v+2,f,c\nM: clrf ??_t,c\nmovlw 1\naddlw 0\n",
        "movlw 3\nandwf v+1,f,c\nbtfsc v,0,c\nmovlw 0x41\niorwf v+2,w,c\nmovwf ??_t,c\nmovf v+1,w,c\nlfsr 0,v\naddwf 0xFE9,f,c\nmovff ??_t,0xFEF\nclrf ??_t,c\nmovlw 1\naddlw 0\n",
        "movf v,w,c\nincfsz v,w,c\ngoto L1\ngoto L2\nL1: clrf v+1,c\nL2: movwf v+2,c\n",
        "decfsz v,f,c\ngoto L1\ngoto L2\nL1: clrf v+1,c\ngoto L3\nL2: setf v+2,c\nL3:\n",
        "infsnz v,f,c\ngoto L1\ngoto L2\nL1: clrf v+1,c\nL2: setf v+2,c\n",
        // a copy of the byte W holds, over an lfsr, and after a store
        // through the pointer that reaches that byte
        "movf v,w,c\nlfsr 0,v+2\nmovff v,0xFEF\n",
        "movf v+1,w,c\nmovff v+1,v+3\nmovf v+2,w,c\nmovff v+2,??_t\nmovff ??_t,v\nclrf ??_t,c\n",
        "movf v,w,c\nlfsr 0,v\nclrf 0xFEF,c\nmovff v,v+3\nmovlw 1\naddlw 0\n",
        // a difference tested by a jump, then computed again
        "movf v,w,c\nsubwf v+1,w,c\nbnc L\nmovf v,w,c\nsubwf v+1,w,c\naddwf 0xFE8,w,c\nmovwf v+2,c\nL: movf v+3,w,c\n"
        "xorwf v+1,w,c\nbz M\nbn M\nmovf v+3,w,c\nxorwf v+1,w,c\nmovwf v,c\nM:\n",
        // a temporary rotated, swapped or stepped into W straight after its
        // store; the carry rotated in
        "movf v,w,c\nmovwf ??_t,c\nrlncf ??_t,w,c\nmovwf v+1,c\nclrf ??_t,c\n",
        "movf v,w,c\nmovwf ??_t,c\nbsf 0xFD8,0,c\nmovwf ??_t,c\nrrcf ??_t,w,c\nmovwf v+1,c\nclrf ??_t,c\n",
        "movf v,w,c\nmovwf ??_t,c\nswapf ??_t,w,c\nbz L\nmovwf v+1,c\nL: clrf ??_t,c\n",
        "movf v,w,c\nmovwf ??_t,c\ndecf ??_t,w,c\nbnc L\nmovwf v+1,c\nL: clrf ??_t,c\n",
        // a copy loaded into W later: the byte into W at the copy, a pointer
        // moved or a table read between; a clear between with Z read or
        // not, a store through the pointer between
        "lfsr 0,v\nmovff 0xFEF,??_t\nmovff v+3,0xFE9\nmovf ??_t,w,c\nxorwf 0xFEF,w,c\nmovwf v+2,c\nclrf ??_t,c\n",
        "clrf 0xFF6,c\nmovlw 0x70\nmovwf 0xFF7,c\nclrf 0xFF8,c\ntblrd *+\nmovff 0xFF5,??_t\ntblrd *+\nmovf ??_t,w,c\n"
        "addwf 0xFF5,w,c\nmovwf v+1,c\nclrf ??_t,c\n",
        "lfsr 0,v\nmovff 0xFEF,??_t\nclrf 0xFEA,c\nmovf ??_t,w,c\nbz L\nincf v+1,f,c\nL: movwf v+2,c\nclrf ??_t,c\n",
        "lfsr 0,v\nmovff 0xFEF,??_t\nclrf 0xFEA,c\nmovf ??_t,w,c\naddwf v+1,f,c\nclrf ??_t,c\n",
        "lfsr 0,v\nmovff 0xFEF,??_t\nmovff v+1,0xFEE\nmovf ??_t,w,c\nmovwf v+2,c\nclrf ??_t,c\n",
        // W loads before the return of a function whose value is not in W
        "call S\nmovlw 1\naddlw 0\nsleep\nS: movf v,w,c\naddwf v+1,w,c\nmovwf v+1,c\nreturn ;funcret nw\n",
        "movf v,w,c\ncall S\nmovlw 1\naddlw 0\nsleep\nS: incf v+1,f,c\nreturn ;funcret nw\n",
        "call S\nmovlw 1\naddlw 0\nsleep\nS: btfsc v,0,c\ngoto L\nclrf v+1,c\nmovlw 5\ngoto R\nL: setf v+1,c\n"
        "R: return ;funcret nw\n",
        "call S\nmovwf v+2,c\nmovlw 1\naddlw 0\nsleep\nS: btfsc v,0,c\nretlw 7\nmovf v+1,w,c\nreturn ;funcret\n",
    };
    std::vector<entry_t> entries;
    std::string text = batch(std::vector<std::string>(std::begin(programs), std::end(programs)), {0, 1, 2, 3},
                             &entries);
    // the table the reads take, where both builds have the same bytes
    text += "\tpsect\ttmp,class=COMRAM,space=1\n??_t:\tds\t4\nv:\tds\t4\n\tpsect\ttable,class=CODE\n\tdb\t0x12,0x34\n";
    const std::vector<std::string> d = differences(text, entries, true, "-Ptext=0,tmp=0x30,table=0x7000");
    ASSERT_EQ(d.size(), 4 * std::size(programs));
    for (size_t i = 0; i < d.size(); i++)
        EXPECT_EQ(d[i], "") << "RAM seed " << i % 4 << ":\n" << programs[i / 4];
}

// Loads of FSR0 computed again in W with what they read unchanged between:
// -O drops the second or steps back to it, also by the difference of the
// constants the two add last. What spoils one: a store to what it reads or
// through a pointer, W or the flags read after it, the second's temporary
// read later.
TEST_F(ZsimDiff, RepeatedPointerLoads)
{
    static const char *const programs[] = {
        "movf v,w,c\nbz L\naddwf v+1,w,c\naddlw -1\nmovwf 0xFE9,c\nclrf 0xFEA,c\nmovf 0xFEF,w,c\nsubwf v+2,w,c\nbc L\n"
        "movf v,w,c\naddwf v+1,w,c\naddlw -1\nmovwf 0xFE9,c\nclrf 0xFEA,c\nmovf 0xFEF,w,c\nmovwf v+3,c\nL: movlw 1\n"
        "addlw 0\n",
        "movlw 0xEF\nmovwf v,c\nmovf v,w,c\naddlw 0x10\nmovwf 0xFE9,c\nclrf 0xFEA,c\nmovf 0xFEE,w,c\nmovwf v+2,c\n"
        "movf v,w,c\naddlw 0x10\nmovwf 0xFE9,c\nclrf 0xFEA,c\nmovf 0xFEF,w,c\nmovwf v+3,c\nmovlw 1\naddlw 0\n",
        "movf v,w,c\naddlw 0x10\nmovwf 0xFE9,c\nclrf 0xFEA,c\nmovf 0xFEE,w,c\nmovf 0xFEE,w,c\nmovwf v+2,c\n"
        "movf v,w,c\naddlw 0x10\nmovwf 0xFE9,c\nclrf 0xFEA,c\nmovf 0xFEF,w,c\nmovwf v+3,c\nmovlw 1\naddlw 0\n",
        "movf v,w,c\naddlw 0x10\nmovwf 0xFE9,c\nclrf 0xFEA,c\nmovf 0xFEF,w,c\nincf v,f,c\n"
        "movf v,w,c\naddlw 0x10\nmovwf 0xFE9,c\nclrf 0xFEA,c\nmovf 0xFEF,w,c\nmovwf v+3,c\nmovlw 1\naddlw 0\n",
        "lfsr 0,v\nmovlw 3\nmovwf 0xFEE,c\nmovf v,w,c\naddlw 0x10\nmovwf 0xFE9,c\nclrf 0xFEA,c\nmovf 0xFEF,w,c\n"
        "movwf 0xFEF,c\nmovf v,w,c\naddlw 0x10\nmovwf 0xFE9,c\nclrf 0xFEA,c\nmovf 0xFEF,w,c\nmovwf v+3,c\nmovlw 1\n"
        "addlw 0\n",
        "movf v,w,c\nmullw 3\nbcf 0xFD8,0,c\nrlcf v+1,w,c\nmovwf ??_t,c\nmovf 0xFF3,w,c\naddwf ??_t,w,c\n"
        "movwf 0xFE9,c\nclrf 0xFEA,c\nmovf 0xFEE,w,c\nsubwf v+2,w,c\nbc L\nmovf v,w,c\nmullw 3\nrlcf v+1,w,c\n"
        "movwf ??_t+1,c\nmovf 0xFF3,w,c\naddwf ??_t+1,w,c\nmovwf 0xFE9,c\nclrf 0xFEA,c\nmovf 0xFEF,w,c\n"
        "movwf v+3,c\nL: clrf ??_t,c\nclrf ??_t+1,c\nmovlw 1\naddlw 0\n",
        "movf v,w,c\nmullw 3\nbcf 0xFD8,0,c\nrlcf v+1,w,c\nmovwf ??_t,c\nmovf 0xFF3,w,c\naddwf ??_t,w,c\n"
        "movwf 0xFE9,c\nclrf 0xFEA,c\nmovf 0xFEE,w,c\nsubwf v+2,w,c\nbc L\nmovf v,w,c\nmullw 3\nrlcf v+1,w,c\n"
        "movwf ??_t+1,c\nmovf 0xFF3,w,c\naddwf ??_t+1,w,c\nmovwf 0xFE9,c\nclrf 0xFEA,c\nmovf 0xFEF,w,c\n"
        "movwf v+3,c\nmovf ??_t+1,w,c\nmovwf v+2,c\nL: clrf ??_t,c\nclrf ??_t+1,c\nmovlw 1\naddlw 0\n",
        "movf v,w,c\nlfsr 0,v\naddwf 0xFE9,f,c\nmovf 0xFEF,w,c\nmovwf v+2,c\n"
        "movf v,w,c\nlfsr 0,v\naddwf 0xFE9,f,c\nmovf 0xFEF,w,c\nmovwf v+3,c\nmovlw 1\naddlw 0\n",
        "movf v,w,c\nlfsr 0,v\naddwf 0xFE9,f,c\nmovf 0xFEE,w,c\nmovwf v+2,c\n"
        "movf v,w,c\nlfsr 0,v\naddwf 0xFE9,f,c\nmovf 0xFEF,w,c\nmovwf v+3,c\nmovlw 1\naddlw 0\n",
        "movf v,w,c\naddlw 5\nmovwf 0xFE9,c\nclrf 0xFEA,c\nmovf 0xFEF,w,c\nmovwf v+2,c\n"
        "movf v,w,c\naddlw 5\nmovwf 0xFE9,c\nclrf 0xFEA,c\nmovwf v+3,c\nmovf 0xFEF,w,c\nmovwf v+1,c\nmovlw 1\n"
        "addlw 0\n",
        "movf v,w,c\naddlw 5\nmovwf 0xFE9,c\nclrf 0xFEA,c\nmovf 0xFEF,w,c\nmovwf v+2,c\n"
        "movf v,w,c\naddlw 5\nmovwf 0xFE9,c\nclrf 0xFEA,c\nmovf 0xFEF,w,c\nmovwf v+3,c\nbc L\nincf v+1,f,c\nL:\n",
        // loads that differ by the constant added last: a[i - 1], then a[i]
        "movf v,w,c\naddlw -2\nlfsr 0,v\naddwf 0xFE9,f,c\nmovf 0xFEF,w,c\nmovwf v+2,c\n"
        "movf v,w,c\nlfsr 0,v\naddwf 0xFE9,f,c\nmovf 0xFEF,w,c\nmovwf v+3,c\nmovlw 1\naddlw 0\n",
        // after a step from the last byte of the page: the high byte set again
        "lfsr 1,v\nmovlw 0xCB\nmovwf 0xFE7,c\nmovf v,w,c\nlfsr 0,v\naddwf 0xFE9,f,c\nmovf 0xFEE,w,c\nmovwf v+2,c\n"
        "movf v,w,c\naddlw 3\nlfsr 0,v\naddwf 0xFE9,f,c\nmovf 0xFEF,w,c\nmovwf v+3,c\nmovlw 1\naddlw 0\n",
        "lfsr 1,v\nmovlw 0xCB\nmovwf 0xFE7,c\nmovf v,w,c\nmovwf 0xFE9,c\nclrf 0xFEA,c\nmovf 0xFEE,w,c\nmovwf v+2,c\n"
        "movf v,w,c\naddlw 1\nmovwf 0xFE9,c\nclrf 0xFEA,c\nmovf 0xFEF,w,c\nmovwf v+3,c\nmovlw 1\naddlw 0\n",
        // a difference doubled in W; another FSR loaded between
        "movf v+1,w,c\nsubwf v,w,c\naddwf 0xFE8,w,c\nlfsr 0,v\naddwf 0xFE9,f,c\nmovf 0xFEE,w,c\nmovwf v+2,c\n"
        "lfsr 2,v+3\nmovf 0xFDF,w,c\nmovf v+1,w,c\nsubwf v,w,c\naddwf 0xFE8,w,c\nlfsr 0,v\naddwf 0xFE9,f,c\n"
        "movf 0xFEF,w,c\nmovwf v+3,c\nmovlw 1\naddlw 0\n",
        // a chain: each load from the one shortened before it
        "movf v,w,c\naddlw -2\nlfsr 0,v\naddwf 0xFE9,f,c\nmovf 0xFEE,w,c\nmovwf v+2,c\n"
        "movf v,w,c\nlfsr 0,v\naddwf 0xFE9,f,c\nmovf 0xFEE,w,c\nmovwf v+3,c\nbsf 0xFD8,0,c\n"
        "movf v,w,c\naddlw -2\nlfsr 0,v\naddwf 0xFE9,f,c\nmovf 0xFEF,w,c\nmovwf v+1,c\n"
        "movf v,w,c\nlfsr 0,v\naddwf 0xFE9,f,c\nmovf 0xFEE,w,c\nmovf 0xFEE,w,c\nmovwf v+2,c\nmovlw 1\naddlw 0\n",
        // ending on a byte read since the low byte last moved alone: the
        // high byte stays; past the bytes read, or read under a skip, from
        // the last byte of the page, it is set again
        "movf v,w,c\nandlw 0x3E\nlfsr 0,v\naddwf 0xFE9,f,c\nmovf 0xFEE,w,c\nmovwf v+2,c\nmovf 0xFEF,w,c\n"
        "movwf v+3,c\nmovf v,w,c\nandlw 0x3E\nlfsr 0,v\naddwf 0xFE9,f,c\nmovf 0xFEF,w,c\nmovwf v+1,c\nmovlw 1\n"
        "addlw 0\n",
        "movf v,w,c\nandlw 0x3E\naddlw -2\nlfsr 0,v\naddwf 0xFE9,f,c\nmovff 0xFEE,v+2\nmovff 0xFED,v+3\n"
        "movf v,w,c\nandlw 0x3E\nlfsr 0,v\naddwf 0xFE9,f,c\nmovf 0xFEE,w,c\nsubwf v+2,w,c\nmovf 0xFEF,w,c\n"
        "subwfb v+3,w,c\nmovf v,w,c\nandlw 0x3E\naddlw -2\nlfsr 0,v\naddwf 0xFE9,f,c\nmovf 0xFEE,w,c\n"
        "movwf v+1,c\nmovlw 1\naddlw 0\n",
        "movf v,w,c\nandlw 0x3E\naddlw 0x40\nmovwf 0xFE9,c\nclrf 0xFEA,c\nmovf 0xFEE,w,c\nmovwf v+2,c\n"
        "movf 0xFEF,w,c\nmovwf v+3,c\nmovf v,w,c\nandlw 0x3E\naddlw 0x40\nmovwf 0xFE9,c\nclrf 0xFEA,c\n"
        "movf 0xFEF,w,c\nmovwf v+1,c\nmovlw 1\naddlw 0\n",
        "lfsr 1,v\nmovlw 0xCB\nmovwf 0xFE7,c\nmovf v,w,c\nlfsr 0,v\naddwf 0xFE9,f,c\nmovf 0xFEE,w,c\nmovwf v+2,c\n"
        "bsf v+1,0,c\nbtfss v+1,0,c\nmovf 0xFEF,w,c\nmovf v,w,c\naddlw 3\nlfsr 0,v\naddwf 0xFE9,f,c\n"
        "movf 0xFEF,w,c\nmovwf v+3,c\nmovlw 1\naddlw 0\n",
        // what spoils it: the load's register written through another FSR
        "movf v,w,c\naddlw -2\nlfsr 0,v\naddwf 0xFE9,f,c\nmovf 0xFEF,w,c\nmovwf v+2,c\n"
        "lfsr 2,v\nmovlw 7\nmovwf 0xFDF,c\nmovf v,w,c\nlfsr 0,v\naddwf 0xFE9,f,c\nmovf 0xFEF,w,c\nmovwf v+3,c\n"
        "movlw 1\naddlw 0\n",
        // an element of a 2-D table (row product, column added to the low
        // byte) loaded again after copies out of it; its column or the
        // product changed between
        "movf v,w,c\nmullw 6\nmovf 0xFF3,w,c\naddlw 0x30\nmovwf 0xFE9,c\nbcf 0xFD8,0,c\nrlcf v+1,w,c\n"
        "addwf 0xFE9,f,c\nclrf 0xFEA,c\nmovff 0xFEE,??_t\nmovff 0xFED,??_t+1\nmovf v,w,c\nmullw 6\n"
        "movf 0xFF3,w,c\naddlw 0x30\nmovwf 0xFE9,c\nbcf 0xFD8,0,c\nrlcf v+1,w,c\naddwf 0xFE9,f,c\n"
        "clrf 0xFEA,c\nmovff v+2,0xFEE\nmovff v+3,0xFED\nmovff 0xFF3,v+3\nmovlw 1\naddlw 0\n",
        "movf v,w,c\nmullw 6\nmovf 0xFF3,w,c\naddlw 0x30\nmovwf 0xFE9,c\nbcf 0xFD8,0,c\nrlcf v+1,w,c\n"
        "addwf 0xFE9,f,c\nclrf 0xFEA,c\nmovff 0xFEE,v+1\nmovf v,w,c\nmullw 6\n"
        "movf 0xFF3,w,c\naddlw 0x30\nmovwf 0xFE9,c\nbcf 0xFD8,0,c\nrlcf v+1,w,c\naddwf 0xFE9,f,c\n"
        "clrf 0xFEA,c\nmovf 0xFEF,w,c\nmovwf v+2,c\nmovlw 1\naddlw 0\n",
        "movf v,w,c\nmullw 6\nmovf 0xFF3,w,c\naddlw 0x30\nmovwf 0xFE9,c\nbcf 0xFD8,0,c\nrlcf v+1,w,c\n"
        "addwf 0xFE9,f,c\nclrf 0xFEA,c\nmovf 0xFEF,w,c\nmovwf v+3,c\nmovf v+2,w,c\nmullw 3\nmovf v,w,c\nmullw 6\n"
        "movf 0xFF3,w,c\naddlw 0x30\nmovwf 0xFE9,c\nbcf 0xFD8,0,c\nrlcf v+1,w,c\naddwf 0xFE9,f,c\n"
        "clrf 0xFEA,c\nmovf 0xFEF,w,c\naddwf v+2,f,c\nmovff 0xFF4,??_t+2\nmovlw 1\naddlw 0\n",
    };
    std::vector<entry_t> entries;
    std::string text = batch(std::vector<std::string>(std::begin(programs), std::end(programs)), {0, 1, 2, 3},
                             &entries);
    text += "\tpsect\ttmp,class=COMRAM,space=1\n??_t:\tds\t4\nv:\tds\t4\n";
    const std::vector<std::string> d = differences(text, entries, true, "-Ptext=0,tmp=0x30");
    ASSERT_EQ(d.size(), 4 * std::size(programs));
    for (size_t i = 0; i < d.size(); i++)
        EXPECT_EQ(d[i], "") << "RAM seed " << i % 4 << ":\n" << programs[i / 4];
}

// Autos and parameters of the compiled stack that only their own function
// names: stores and copies of them that nothing reads before the return
// go. The caller clears them by address afterwards, as no caller finds
// them; those named elsewhere or whose address is taken stay.
TEST_F(ZsimDiff, PrivateVariables)
{
    const std::string after = "clrf 0x50,c\nclrf 0x51,c\nclrf 0x52,c\nclrf 0x53,c\nclrf 0x54,c\nclrf 0x55,c\n"
                              "clrf 0x56,c\nmovlw 1\naddlw 0\nsleep\n";
    const std::vector<std::string> programs = {
        "call _f1\n" + after + "_f1: movf v,w,c\nmovwf f1@x+1,c\naddwf v+1,f,c\nreturn\n__end_of_f1:\n",
        "call _f2\n" + after + "_f2: movff v,f2@x\nmovff f2@x,v+3\nincf v,f,c\nreturn\n__end_of_f2:\n",
        "call _f3\n" + after + "_f3: movff v,f3@x\nmovlw 3\nmovwf v+1,c\nL: incf v+2,f,c\ndecf v+1,f,c\nbnz L\n"
        "movff f3@x,v+3\nclrf f3@x,c\nreturn\n__end_of_f3:\n",
        "call _f4\n" + after + "_f4: movff v,f4@x\ncall _g4\nreturn\n__end_of_f4:\n_g4: movff f4@x,v+1\nreturn\n"
        "__end_of_g4:\n",
        "call _f5\n" + after + "_f5: movff v,f5@x\nlfsr 0,f5@x\nmovff 0xFEF,v+1\nreturn\n__end_of_f5:\n",
        "call _f6\n" + after + "_f6: btfsc v,0,c\ngoto L\nmovf v+1,w,c\nmovwf f6@x,c\nmovf f6@x,w,c\nmovwf v+2,c\n"
        "L: movf v,w,c\nmovwf f6@x,c\nreturn\n__end_of_f6:\n",
    };
    std::vector<entry_t> entries;
    std::string text = batch(programs, {0, 1, 2, 3}, &entries);
    text += "\tpsect\ttmp,class=COMRAM,space=1\nv:\tds\t4\n\tpsect\tcstackCOMRAM,class=COMRAM,space=1\n"
            "f1@x:\tds\t2\nf2@x:\tds\t1\nf3@x:\tds\t1\nf4@x:\tds\t1\nf5@x:\tds\t1\nf6@x:\tds\t1\n";
    const std::vector<std::string> d = differences(text, entries, true, "-Ptext=0,tmp=0x30,cstackCOMRAM=0x50");
    ASSERT_EQ(d.size(), 4 * programs.size());
    for (size_t i = 0; i < d.size(); i++)
        EXPECT_EQ(d[i], "") << "RAM seed " << i % 4 << ":\n" << programs[i / 4];
    // the -O text lost the stores that nothing reads
    const std::string optimized = read_file(dir_ / "to.as");
    EXPECT_EQ(optimized.find("\tf1@x+1"), std::string::npos) << optimized;
    EXPECT_EQ(optimized.find(",f2@x"), std::string::npos) << optimized;
    EXPECT_EQ(optimized.find("\tf6@x"), std::string::npos) << optimized;
    EXPECT_NE(optimized.find(",f4@x"), std::string::npos) << optimized;
    EXPECT_NE(optimized.find(",f5@x"), std::string::npos) << optimized;
}

TEST_F(ZsimDiff, SeededRandomPrograms)
{
    const unsigned count = env_number("ZSIM_SEEDS", 300), base = env_number("ZSIM_SEED_BASE", 1);
    const auto start = std::chrono::steady_clock::now();
    unsigned done = 0, failed = 0;
    for (unsigned first = base; first < base + count && failed < 3; first += BATCH) {
        if (std::chrono::steady_clock::now() - start > TIME_BOX)
            break;
        std::string text = "\tpsect\ttext\n";
        std::vector<entry_t> entries;
        for (unsigned seed = first; seed < first + BATCH && seed < base + count; seed++) {
            const std::string prefix = "P" + std::to_string(seed) + "_";
            text += zsim_genProgram(seed, prefix);
            entries.push_back({prefix + "start", seed});
        }
        const std::vector<std::string> d = differences(text, entries, true);
        for (size_t i = 0; i < d.size(); i++) {
            const unsigned seed = first + static_cast<unsigned>(i);
            EXPECT_EQ(d[i], "") << "seed " << seed << ":\n" << zsim_genProgram(seed);
            failed += !d[i].empty();
        }
        done += static_cast<unsigned>(d.size());
    }
    RecordProperty("seeds", static_cast<int>(done));
}

// Reloads of TBLPTRH and FSR0 that -O drops or shortens, with what may
// spoil them between.
TEST_F(ZsimDiff, PointerReloads)
{
    const unsigned count = env_number("ZSIM_SEEDS", 200), base = env_number("ZSIM_SEED_BASE", 1);
    const auto start = std::chrono::steady_clock::now();
    unsigned failed = 0;
    for (unsigned first = base; first < base + count && failed < 3; first += BATCH) {
        if (std::chrono::steady_clock::now() - start > TIME_BOX)
            break;
        std::string text = "\tpsect\ttext\n", placement = "-Ptext=0";
        std::vector<entry_t> entries;
        std::vector<std::string> psects;
        for (unsigned seed = first; seed < first + BATCH && seed < base + count; seed++) {
            const std::string prefix = "Q" + std::to_string(seed) + "_";
            text += zsim_genReloads(seed, prefix, &psects);
            entries.push_back({prefix + "start", seed});
        }
        for (const std::string &p : psects)
            placement += "," + p;
        const std::vector<std::string> d = differences(text, entries, true, placement);
        for (size_t i = 0; i < d.size(); i++) {
            const unsigned seed = first + static_cast<unsigned>(i);
            EXPECT_EQ(d[i], "") << "seed " << seed << ":\n" << zsim_genReloads(seed, "Q", &psects);
            failed += !d[i].empty();
        }
    }
}

// Seeds outside the default range that -O once changed: a banked store
// folded into a movff (main generator 11729), N taken as dead at a return
// (the others).
TEST_F(ZsimDiff, FixedSeeds)
{
    static const unsigned main_seeds[] = {6243, 11729, 21734}, repeat_seeds[] = {9381, 12287, 15000, 20686};
    std::string text = "\tpsect\ttext\n";
    std::vector<entry_t> entries;
    std::vector<std::string> names;
    for (unsigned seed : main_seeds) {
        const std::string prefix = "P" + std::to_string(seed) + "_";
        text += zsim_genProgram(seed, prefix);
        entries.push_back({prefix + "start", seed});
        names.push_back("seed " + std::to_string(seed));
    }
    for (unsigned seed : repeat_seeds) {
        const std::string prefix = "R" + std::to_string(seed) + "_";
        text += zsim_genRepeats(seed, prefix);
        entries.push_back({prefix + "start", seed});
        names.push_back("repeat seed " + std::to_string(seed));
    }
    const std::vector<std::string> d = differences(text, entries, true);
    ASSERT_EQ(d.size(), names.size());
    for (size_t i = 0; i < d.size(); i++)
        EXPECT_EQ(d[i], "") << names[i];
}

// The generator gives the same program for a seed every time, and a
// different one for another seed; every program reaches sleep.
TEST(ZsimGen, SeedsAreRepeatable)
{
    EXPECT_EQ(zsim_genProgram(7), zsim_genProgram(7));
    EXPECT_NE(zsim_genProgram(7), zsim_genProgram(8));
    for (uint32_t seed = 1; seed <= 20; seed++)
        EXPECT_NE(zsim_genProgram(seed).find("\tsleep\n"), std::string::npos) << seed;
}

// ---- Errata NOPs (--errata=1): the words after returns, at targets and
// entry labels, and the skips rewritten in front of them, must not change
// what a program computes, with or without -O.

class ZsimErrataDiff : public testing::Test {
protected:
    // Per entry, empty when the errata builds behave as the plain build.
    std::vector<std::string> differences(const std::string &text, const std::vector<entry_t> &entries,
                                         const std::string &placement = "-Ptext=0")
    {
        write_file(dir_ / "p.as", text);
        return zsim_differences(dir_.path(),
                                {{"p", "p", {}},
                                 {"e", "e", {"--errata=1"}},
                                 {"oe", "oe", {"-O", "--errata=1"}},
                                 {"x", "x", {"--errata=16384"}}},
                                entries, placement);
    }
    ScratchDir dir_;
};

TEST_F(ZsimErrataDiff, HandWrittenPrograms)
{
    std::vector<std::string> bodies, names;
    for (const zsim_cases::program_case_t &c : zsim_cases::cases()) {
        if (c.stop != ZSIM_SLEEP || std::string(c.placement) != "-Ptext=0")
            continue;
        bodies.push_back(c.body);
        names.push_back(c.name);
    }
    std::vector<entry_t> entries;
    const std::vector<std::string> d = differences(batch(bodies, {0}, &entries), entries);
    for (size_t i = 0; i < d.size(); i++)
        EXPECT_EQ(d[i], "") << names[i] << ":\n" << bodies[i];
}

// Every kind of skip right before a goto target, a call target and a
// global entry label; both arms of each skip run.
TEST_F(ZsimErrataDiff, SkipsBeforeInsertedWords)
{
    static const char *const skips[] = {
        "decfsz 0x20,f,c", "dcfsnz 0x20,f,c", "incfsz 0x20,f,c", "infsnz 0x20,f,c", "btfsc 0x22,0,c",
        "btfss 0x22,0,c",  "cpfseq 0x22,c",   "cpfsgt 0x22,c",   "cpfslt 0x22,c",   "tstfsz 0x22,c",
    };
    std::vector<std::string> programs;
    for (const char *skip : skips) {
        const std::string k = skip;
        // at a goto target, reached both by the jump and past the skip
        programs.push_back("movlw 2\nmovwf 0x20,c\nclrf 0x22,c\nmovlw 0\ngoto M\nM2: incf 0x22,f,c\n" + k +
                           "\nM: addlw 1\nmovwf 0x21,c\nbtfss 0x22,1,c\ngoto M2\n");
        // at a call target
        programs.push_back("movlw 1\nmovwf 0x20,c\nclrf 0x22,c\ncall S\nmovlw 1\n" + k +
                           "\nS: incf 0x21,f,c\nincf 0x22,f,c\nbtfsc 0x22,1,c\nbra E\nreturn\nE: movwf 0x23,c\n");
        // at a global entry label
        programs.push_back("movlw 1\nmovwf 0x20,c\nmovwf 0x22,c\n" + k + "\nglobal G\nG: incf 0x21,f,c\n");
    }
    // a return followed by a label, a goto into a return, a source word
    programs.push_back("call S\nmovwf 0x21,c\nbra E\nS: movlw 4\nreturn\nL: incf 0x22,f,c\nE: incf 0x23,f,c\n");
    programs.push_back("call S\nmovwf 0x21,c\nbra E\nS: btfsc 0x20,0,c\ngoto R\nmovlw 3\nR: return\nE:\n");
    programs.push_back("goto L\nL: dw 0xFFFF\nincf 0x20,f,c\n");
    std::vector<entry_t> entries;
    const std::string text = batch(programs, {0, 1, 2}, &entries);
    const std::vector<std::string> d = differences(text, entries);
    ASSERT_EQ(d.size(), 3 * programs.size());
    for (size_t i = 0; i < d.size(); i++)
        EXPECT_EQ(d[i], "") << "RAM seed " << i % 3 << ":\n" << programs[i / 3];
}

TEST_F(ZsimErrataDiff, SeededRandomPrograms)
{
    std::string text = "\tpsect\ttext\n";
    std::vector<entry_t> entries;
    for (unsigned seed = 1; seed <= 40; seed++) {
        const std::string prefix = "P" + std::to_string(seed) + "_";
        text += zsim_genProgram(seed, prefix);
        entries.push_back({prefix + "start", seed});
    }
    const std::vector<std::string> d = differences(text, entries);
    for (size_t i = 0; i < d.size(); i++)
        EXPECT_EQ(d[i], "") << "seed " << i + 1 << ":\n" << zsim_genProgram(static_cast<uint32_t>(i + 1));
}

// ---- end of the errata NOPs

// Procedural abstraction (-O --opt=space). The code psect gets the class
// and the free call level that abstraction needs; the space build and its
// assembly text assembled again must behave as the plain build, and the
// runs must have abstracted something at all.
class ZsimSpace : public ZsimDiff {
protected:
    static std::string for_space(std::string text)
    {
        const std::string plain = "\tpsect\ttext\n";
        if (text.compare(0, plain.size(), plain) == 0)
            text.replace(0, plain.size(), "\tcallstack 8\n\tpsect\ttext,class=CODE\n");
        return text;
    }
    std::vector<std::string> space_differences(const std::string &text, const std::vector<entry_t> &entries)
    {
        write_file(dir_ / "p.as", for_space(text));
        const std::vector<std::string> space = {"-O", "--opt=space"};
        std::vector<std::string> out = zsim_differences(
            dir_.path(), {{"p", "plain build", {}}, {"s", "s build", space}, {"ts", "ts build", space, true}}, entries,
            "-Ptext=0");
        const std::string as_text = read_file(dir_ / "ts.as");
        for (size_t at = 0; (at = as_text.find(";call to abstracted procedure", at)) != std::string::npos; at++)
            abstracted++;
        return out;
    }
    unsigned abstracted = 0; // calls and gotos to procedures in the texts
};

TEST_F(ZsimSpace, AbstractedPrograms)
{
    static const char *const programs[] = {
        // two subroutines of one body: gotos to the procedure
        "call S1\ncall S2\nsleep\nS1: incf 0x21,f,c\ndecf 0x22,f,c\ncomf 0x23,f,c\nswapf 0x24,f,c\nreturn\n"
        "S2: incf 0x21,f,c\ndecf 0x22,f,c\ncomf 0x23,f,c\nswapf 0x24,f,c\nreturn\n",
        "call S1\nmovwf 0x25,c\ncall S2\naddwf 0x25,f,c\nsleep\nS1: incf 0x21,f,c\nrlncf 0x22,f,c\nmovf 0x21,w,c\n"
        "retlw 5\nS2: incf 0x21,f,c\nrlncf 0x22,f,c\nmovf 0x21,w,c\nretlw 5\n",
        // W and the flags of the shared code read after the call
        "incf 0x21,f,c\ndecf 0x22,f,c\ncomf 0x23,f,c\nmovf 0x20,w,c\nbz A\nincf 0x24,f,c\n"
        "A: incf 0x21,f,c\ndecf 0x22,f,c\ncomf 0x23,f,c\nmovf 0x20,w,c\nbnz B\nincf 0x25,f,c\nB: addwf 0x26,f,c\n",
        // N read after the call, though no instruction of the procedure writes it
        "movlw 0x80\nmovwf 0x23,c\nmovf 0x20,f,c\nmovff 0x23,0xFE8\nclrf 0x21,c\nmullw 231\nbn A\nincf 0x24,f,c\n"
        "A: movf 0x26,f,c\nmovff 0x23,0xFE8\nclrf 0x21,c\nmullw 231\nbnn B\nincf 0x25,f,c\nB:\n",
        // loops with their label at the same place, and one elsewhere
        "movlw 3\nmovwf 0x30,c\nmovwf 0x23,c\nmovwf 0x24,c\nA: incf 0x21,f,c\ndecfsz 0x30,f,c\ngoto A\n"
        "movlw 2\nmovwf 0x30,c\nmovwf 0x23,c\nmovwf 0x24,c\nB: incf 0x21,f,c\ndecfsz 0x30,f,c\ngoto B\n"
        "movlw 3\nmovwf 0x30,c\nmovwf 0x23,c\nmovwf 0x24,c\nincf 0x21,f,c\nC: decfsz 0x30,f,c\ngoto C\n",
        // copies behind skips, with a branch out, with skips of both senses
        "btfsc 0x20,0,c\nincf 0x25,f,c\nincf 0x21,f,c\ndecf 0x22,f,c\ncomf 0x23,f,c\nswapf 0x24,f,c\n"
        "btfss 0x20,1,c\nincf 0x25,f,c\nincf 0x21,f,c\ndecf 0x22,f,c\ncomf 0x23,f,c\nswapf 0x24,f,c\n",
        "incf 0x21,f,c\ndecf 0x22,f,c\nbz A\ncomf 0x23,f,c\nswapf 0x24,f,c\nA: incf 0x21,f,c\ndecf 0x22,f,c\nbz B\n"
        "comf 0x23,f,c\nswapf 0x24,f,c\nB:\n",
        "incf 0x21,f,c\ndecf 0x22,f,c\ncomf 0x23,f,c\nswapf 0x24,f,c\nbtfsc 0x20,0,c\nrlncf 0x25,f,c\nrrncf 0x26,f,c\n"
        "incf 0x21,f,c\ndecf 0x22,f,c\ncomf 0x23,f,c\nswapf 0x24,f,c\nbtfss 0x20,0,c\nrlncf 0x25,f,c\nrrncf 0x26,f,c\n",
        // one shared return for a function whose value is in W and one whose
        // is not: W stays live there, whichever copy the procedure keeps
        "call S1\nmovwf 0x28,c\ncall S2\nsleep\nS1: movf 0x21,w,c\nincf 0x23,f,c\ndecf 0x24,f,c\ncomf 0x25,f,c\n"
        "swapf 0x26,f,c\nreturn\nS2: clrf 0x27,c\nincf 0x23,f,c\ndecf 0x24,f,c\ncomf 0x25,f,c\nswapf 0x26,f,c\n"
        "return ;funcret nw\n",
        "call S2\ncall S1\nmovwf 0x28,c\nsleep\nS2: clrf 0x27,c\nincf 0x23,f,c\ndecf 0x24,f,c\ncomf 0x25,f,c\n"
        "swapf 0x26,f,c\nreturn ;funcret nw\nS1: movf 0x21,w,c\nincf 0x23,f,c\ndecf 0x24,f,c\ncomf 0x25,f,c\n"
        "swapf 0x26,f,c\nreturn\n",
    };
    std::vector<entry_t> entries;
    const std::string text = batch(std::vector<std::string>(std::begin(programs), std::end(programs)), {0, 1, 2},
                                   &entries);
    const std::vector<std::string> d = space_differences(text, entries);
    ASSERT_EQ(d.size(), 3 * std::size(programs));
    for (size_t i = 0; i < d.size(); i++)
        EXPECT_EQ(d[i], "") << "RAM seed " << i % 3 << ":\n" << programs[i / 3];
    EXPECT_GE(abstracted, 6u);
}

// The hand-written programs of the harness, the seeded random ones and the
// repeat generator's.
TEST_F(ZsimSpace, HarnessPrograms)
{
    std::vector<std::string> bodies, names;
    // a program that leaves the address of its table in W sees the table
    // move as the code before it shrinks
    for (const zsim_cases::program_case_t &c : zsim_cases::cases())
        if (c.stop == ZSIM_SLEEP && std::string(c.placement) == "-Ptext=0" && !strstr(c.body, "high")) {
            bodies.push_back(c.body);
            names.push_back(c.name);
        }
    std::vector<entry_t> entries;
    const std::vector<std::string> d = space_differences(batch(bodies, {0}, &entries), entries);
    for (size_t i = 0; i < d.size(); i++)
        EXPECT_EQ(d[i], "") << names[i] << ":\n" << bodies[i];

    const unsigned count = env_number("ZSIM_SEEDS", 200), base = env_number("ZSIM_SEED_BASE", 1);
    const auto start = std::chrono::steady_clock::now();
    unsigned failed = 0;
    for (unsigned first = base; first < base + count && failed < 3; first += BATCH) {
        if (std::chrono::steady_clock::now() - start > TIME_BOX)
            break;
        std::string text = "\tpsect\ttext\n";
        std::vector<entry_t> seeded;
        for (unsigned seed = first; seed < first + BATCH && seed < base + count; seed++) {
            const std::string prefix = "P" + std::to_string(seed) + "_", rprefix = "R" + std::to_string(seed) + "_";
            text += zsim_genProgram(seed, prefix) + zsim_genRepeats(seed, rprefix);
            seeded.push_back({prefix + "start", seed});
            seeded.push_back({rprefix + "start", seed});
        }
        const std::vector<std::string> r = space_differences(text, seeded);
        for (size_t i = 0; i < r.size(); i++) {
            const unsigned seed = first + static_cast<unsigned>(i / 2);
            EXPECT_EQ(r[i], "") << "seed " << seed << ":\n"
                                << (i % 2 ? zsim_genRepeats(seed, "R_") : zsim_genProgram(seed));
            failed += !r[i].empty();
        }
    }
    EXPECT_GT(abstracted, 0u);
    RecordProperty("abstracted", static_cast<int>(abstracted));
}

} // namespace
