// The simple_byte switch strategy: its costs, its text and its code run on
// the simulator.
#include <cstdio>
#include <string>
#include <vector>

#include "cg_emit.h"
#include "cg_fixture.h"
#include "cg_target.h"
#include "scratch.h"
#include "trees.h"
#include "zep18_data.h"
#include "zep18_spaces.h"
#include "zep18_switch.h"
#include "zsim_harness.h"

namespace {

// Checks the byte switch strategy in three ways: by its computed cost, by its exact assembler text
// and by running that text. The emitter writes through swCapture, which SetUp installs and which
// appends to this buffer, so a test clears it between two emissions that it wants to tell apart.
// makeSwitch builds the input for the strategy functions: a case list, a default label and a
// controlling ID node.
std::string swOut;

void swCapture(const char *text, size_t n)
{
    swOut.append(text, n);
}

class Zep18SwitchTest : public CodegenTest {
protected:
    void SetUp() override
    {
        CodegenTest::SetUp();
        swOut.clear();
        emit_setWriter(swCapture);
    }
    void TearDown() override
    {
        emit_reset();
        CodegenTest::TearDown();
    }
};

// A switch on a value of the type with the cases {value, label}.
sym_switch_t *makeSwitch(const char *type, const std::vector<std::pair<uint64_t, uint32_t>> &cases, uint32_t deflabel)
{
    auto *sw = new sym_switch_t{};
    sw->cases = vec_new();
    for (const auto &[value, label] : cases)
        vec_add(sw->cases, new sym_switch_case_t{value, label, 1});
    sw->size = 1;
    sw->base = 1;
    sw->deflabel = deflabel;
    sw->node = new trees_node_t{};
    sw->node->t_op = SWITCH;
    sw->node->t_left = new trees_node_t{};
    sw->node->t_left->t_op = ID;
    sw->node->t_left->t_sym = makeSym("_v", type);
    sw->node->t_left->t_type = sw->node->t_left->t_sym->s_type;
    return sw;
}

TEST_F(Zep18SwitchTest, Costs)
{
    // Each compared case costs three instructions and the closing goto one, so 2 cases give 2*3+1
    // = 7. With 256 cases the last one needs no compare, and the size stays at 255*3+1 = 766.
    struct {
        uint32_t cases, size, average;
    } rows[] = {{0, 1, 1}, {1, 4, 3}, {2, 7, 4}, {255, 766, 384}, {256, 766, 384}};
    for (const auto &r : rows) {
        std::vector<std::pair<uint64_t, uint32_t>> cases;
        for (uint32_t v = 0; v < r.cases; v++)
            cases.push_back({v, v + 1});
        sym_switch_t *sw = makeSwitch("uc", cases, 999);
        EXPECT_EQ(simpleByteCost(sw), 1);
        EXPECT_EQ(sw->instructions, r.size) << r.cases;
        EXPECT_EQ(sw->cycles, r.average) << r.cases;
    }
}

TEST_F(Zep18SwitchTest, CompareChain)
{
    EXPECT_EQ(simpleByteEmit(makeSwitch("uc", {{3, 21}, {5, 22}}, 10)), 1);
    // W keeps the value xored with the last case tested, so each constant also undoes the previous
    // one: value 5 gives 5^3 = 6, then 6^(5^3) = 0, and the goto to l22 runs.
    EXPECT_EQ(swOut, "\txorlw\t3^0\t; case 3\n\tskipnz\n\tgoto\tl21\n"
                     "\txorlw\t5^3\t; case 5\n\tskipnz\n\tgoto\tl22\n\tgoto\tl10\n");
    EXPECT_TRUE(zep18_tblptr.simpleByteEmitted);

    // A wider value loads its examined byte into W first.
    swOut.clear();
    simpleByteEmit(makeSwitch("ui", {{3, 21}, {5, 22}}, 10));
    const size_t movf = swOut.find("movf");
    ASSERT_NE(movf, std::string::npos) << swOut;
    EXPECT_LT(movf, swOut.find("xorlw\t3^0"));
    EXPECT_NE(swOut.find(",w\n"), std::string::npos) << swOut;

    swOut.clear();
    simpleByteEmit(makeSwitch("uc", {}, 10));
    EXPECT_EQ(swOut, "\tgoto\tl10\n");

    swOut.clear();
    std::vector<std::pair<uint64_t, uint32_t>> all;
    for (uint32_t v = 0; v < 256; v++)
        all.push_back({v, 100 + v});
    simpleByteEmit(makeSwitch("uc", all, 10));
    // The newline in the pattern keeps l100 to l109 from matching. With all byte values covered
    // the default cannot be reached, and value 255 takes a bare goto.
    EXPECT_EQ(swOut.find("goto\tl10\n"), std::string::npos);
    const std::string tail = "\txorlw\t254^253\t; case 254\n\tskipnz\n\tgoto\tl354\n\tgoto\tl355\n";
    ASSERT_GE(swOut.size(), tail.size());
    EXPECT_EQ(swOut.substr(swOut.size() - tail.size()), tail);
}

// Every value 0..255 runs through the chain of a 40-case switch; each case
// label stores its case number, the default stores 0xFF.
TEST_F(Zep18SwitchTest, ChainRunsOnTheSimulator)
{
    std::vector<std::pair<uint64_t, uint32_t>> cases;
    std::vector<int> want(256, 0xFF);
    for (uint32_t k = 0; k < 40; k++) {
        // 37 is odd, so multiplying by it modulo 256 keeps distinct k distinct; k = 7 gives 270,
        // which wraps to 14.
        const uint64_t v = (k * 37 + 11) & 0xff; // scattered, all distinct
        cases.push_back({v, 200 + k});
        want[v] = static_cast<int>(k);
    }
    emitAsmMacros();
    const std::string macros = swOut;
    swOut.clear();
    simpleByteEmit(makeSwitch("uc", cases, 199));
    const std::string chain = swOut;

    std::string src = "status\tequ\t0FD8h\nfsr0l\tequ\t0FE9h\nfsr0h\tequ\t0FEAh\nindf0\tequ\t0FEFh\n" + macros +
                      "\tpsect text\n_n\tequ\t020h\n";
    src += "\tmovlw\thigh(tbl)\n\tmovwf\tfsr0h,c\n\tclrf\t_n,c\nloop:\n\tmovf\t_n,w,c\n";
    src += chain;
    for (uint32_t k = 0; k < 40; k++) {
        char line[64];
        snprintf(line, sizeof line, "l%u:\n\tmovlw\t%u\n\tgoto\tstore\n", 200 + k, k);
        src += line;
    }
    // The default falls through into store with 0FFh in W. movff leaves W alone, so the result
    // lands at tbl + _n; incfsz skips the goto when _n wraps from 255 to 0, which ends the loop.
    src += "l199:\n\tmovlw\t0FFh\nstore:\n\tmovff\t_n,fsr0l\n\tmovwf\tindf0,c\n\tincfsz\t_n,f,c\n\tgoto\tloop\n\tsleep\n";
    src += "tbl\tequ\t0100h\n__ramtop\tequ\t0600h\n__accesstop\tequ\t060h\n";

    ScratchDir dir;
    zsim_runopts_t opts;
    opts.max_steps = 200000;
    const zsim_result_t r = zsim_runSource(dir.path(), "sw", src, opts);
    ASSERT_TRUE(r.built) << r.messages << src;
    EXPECT_EQ(r.stop, ZSIM_SLEEP);
    for (uint32_t v = 0; v < 256; v++)
        EXPECT_EQ(r.ram[0x100 + v], want[v]) << v;
}

} // namespace
