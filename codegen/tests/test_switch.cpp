// Switch strategies: case checks, the choice by cost and request, and the
// partition of multi-byte switches, with strategies of the tests' own.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cgen_format.h"
#include "mtoy_tables.h"
#include "alert.h"
#include "cg_emit.h"
#include "cg_fixture.h"
#include "cg_interim.h"
#include "cg_settings.h"
#include "cg_target.h"
#include "lex.h"
#include "switch.h"
#include "sym.h"
#include "trees.h"
#include "trees_walk.h"

namespace {

// Text the emitter wrote, collected across calls. A test that generates more than once clears it
// in between, or it would match the output of an earlier switch.
std::string output;
void capture(const char *text, size_t n)
{
    output.append(text, n);
}

// Costs ride in the flags word: instructions in the low half, cycles in the
// high half; 0 declines.
int fixedCost(sym_switch_t *sw)
{
    sw->instructions = sw->strategy->flags & 0xFFFF;
    sw->cycles = sw->strategy->flags >> 16;
    // A strategy whose packed costs are both 0 is refused here, which lets a test offer one that
    // can never be chosen.
    return sw->strategy->flags != 0;
}

int writeComment(sym_switch_t *sw)
{
    // Stands in for real code: the line shows which strategy was run and for which part of the
    // value, so tests can check the size, offset and first case of a sub-switch.
    emit("; code of %s: size %u offset %u, %u cases from %llu\n", sw->strategy->name, sw->size, sw->offset,
         vec_size(sw->cases), static_cast<unsigned long long>(sw->minval));
    return 1;
}

sym_switch_strategy_t strategy(const char *name, uint32_t sizes, uint32_t requests, uint32_t instr, uint32_t cycles,
                               bool fixed = false, bool lastresort = false)
{
    // Instructions and cycles are packed for fixedCost to unpack: 5 and 7 become 0x70005. An
    // instruction count above 0xFFFF would spill into the cycles.
    return {name, sizes, requests, fixed, lastresort, fixedCost, writeComment, 1, 1, instr | cycles << 16};
}

class SwitchTest : public CodegenTest {
protected:
    // Owns the strategies whose addresses are put in switch_strategies, so it must stay unchanged
    // while a switch is being generated.
    std::vector<sym_switch_strategy_t> offered;
    const cgen_tables_t *previous = nullptr;
    void SetUp() override
    {
        CodegenTest::SetUp();
        trees_nodes_reset();
        lexTellMessagePosition();
        emit_reset();
        output.clear();
        emit_setWriter(capture);
        // Replaces the section check with one that does nothing, as these tests emit without
        // setting up a section.
        emit_setPsectCheck([](bool) {});
        // Sub-switch labels come from the label rule of the toy tables.
        previous = cgen_install(&mtoy_tableSet);
        vec_clear(switch_strategies);
        declareVar("uc8", "uc", 'g');
        declareVar("sc8", "c", 'g');
        declareVar("w16", "ui", 'g');
        declareVar("l32", "ul", 'g');
        for (const auto &line : cg_lines)
            ADD_FAILURE() << "setup " << line;
    }
    void TearDown() override
    {
        // Puts back the tables SetUp found, so the toy ones do not leak into other tests.
        cgen_install(previous);
        emit_reset();
        CodegenTest::TearDown();
    }
    void offer(std::vector<sym_switch_strategy_t> list)
    {
        // The list is moved in before any address is taken, since a later reallocation would leave
        // the registered pointers dangling. For the same reason, clear switch_strategies before a
        // second offer.
        offered = std::move(list);
        for (auto &s : offered)
            vec_add(switch_strategies, &s);
    }
    // A switch on the variable with the cases (value, label) and default label 99.
    void generate(const char *var, std::vector<std::pair<int64_t, int64_t>> cases, uint32_t request = SWITCH_AUTO)
    {
        // The comma chain is built from its right end: the default label goes in first and the
        // cases are added in reverse, so the first case ends up outermost. Cases (1, 10) and (2,
        // 20) give (1, 10), ((2, 20), 99).
        trees_node_t *list = nodeNewConst(99);
        for (auto it = cases.rbegin(); it != cases.rend(); ++it)
            list = buildtree(COMMA, buildtree(CBRANCH, nodeNewConst(it->first), nodeNewConst(it->second)), list);
        trees_node_t *sw = buildtree(SWITCH, readTree(var), list);
        sw->t_record = request;
        switchGenerate(sw);
    }
};

// The sizing runs generate a function's code before its real emission: a
// switch generated again keeps its cases and gives the same code (a byte
// switch: a partitioned one takes fresh labels for its sub-switches).
TEST_F(SwitchTest, ASwitchGeneratedTwiceKeepsItsCases)
{
    offer({strategy("byte", 0x1, 0x2, 5, 7)});
    // Built by hand rather than by generate, because the same tree has to be passed to
    // switchGenerate twice.
    trees_node_t *list = nodeNewConst(99);
    list = buildtree(COMMA, buildtree(CBRANCH, nodeNewConst(5), nodeNewConst(2)), list);
    list = buildtree(COMMA, buildtree(CBRANCH, nodeNewConst(3), nodeNewConst(1)), list);
    trees_node_t *sw = buildtree(SWITCH, readTree("uc8"), list);
    sw->t_record = SWITCH_AUTO;
    switchGenerate(sw);
    const std::string first = output;
    output.clear();
    switchGenerate(sw);
    EXPECT_NE(first, "");
    EXPECT_EQ(output, first);
    // The case list must still hang on the node as a comma chain; had the first run consumed it,
    // the second would have no cases.
    ASSERT_NE(sw->t_right, nullptr);
    EXPECT_EQ(sw->t_right->t_op, COMMA);
    for (const auto &line : cg_lines)
        ADD_FAILURE() << line;
}

TEST_F(SwitchTest, TwoByteSwitchIsPartitionedByHighByte)
{
    offer({strategy("byte", 0x1, 0x2, 5, 7)});
    // With only a one-byte strategy on offer the word must be split. 0x105 and 0x107 share high
    // byte 1 and 0x203 has 2, so the low bytes fall into two groups: 5 and 7, then 3.
    generate("w16", {{0x105, 1}, {0x107, 2}, {0x203, 3}});
    std::ifstream golden(QV8_TEST_DATA "/tests/golden/switch_partitioned.as");
    std::stringstream want;
    want << golden.rdbuf();
    EXPECT_EQ(output, want.str());
    for (const auto &line : cg_lines)
        ADD_FAILURE() << line;
}

TEST_F(SwitchTest, ThreeByteSwitchGetsAByteTopAndTwoByteSubSwitches)
{
    sym_symbol_t *v = declareVar("t", "ui", 'g');
    // Declared as a two-byte variable first, then given the three-byte unsigned type directly.
    v->s_type = typeFindBasic(3, ARITH_UNSIGNED);
    offer({strategy("byte", 0x1, 0, 5, 7), strategy("word", 0x2, 0, 9, 9)});
    // The top bytes are 1 and 2, which gives the two cases from 1 at offset 2. Both low parts are
    // 0x0005, one for each sub-switch.
    generate("t", {{0x10005, 1}, {0x20005, 2}});
    EXPECT_NE(output.find("; Switch on 3 bytes has been partitioned into a top level switch of size 1, and 2 "
                          "sub-switches"),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("; code of byte: size 1 offset 2, 2 cases from 1"), std::string::npos) << output;
    // a 2-byte part of a 3-byte value is split once more
    const std::string sub = "; Switch on 2 bytes has been partitioned into a top level switch of size 1, and 1 sub-switches";
    const size_t first = output.find(sub);
    ASSERT_NE(first, std::string::npos) << output;
    // The second search starts past the first match, so the message must appear twice, once for
    // each top byte value.
    EXPECT_NE(output.find(sub, first + 1), std::string::npos) << output;
}

TEST_F(SwitchTest, CaseChecks)
{
    offer({strategy("any", 0xF, 0, 1, 1)});
    // A row names the cases that survive: 256 does not fit an unsigned byte, leaving only 3, while
    // -128 is the lowest signed byte and stays. Of two cases with value 5 one is kept, so 5, 5, 6
    // leaves 2.
    const struct {
        const char *var;
        std::vector<std::pair<int64_t, int64_t>> cases;
        const char *message; // empty: none
        uint32_t cases_left;
    } rows[] = {
        {"uc8", {{256, 1}, {3, 2}}, "out-of-range case label (256)", 1},
        {"sc8", {{-129, 1}, {-128, 2}}, "out-of-range case label (-129)", 1},
        {"sc8", {{127, 1}}, "", 1},
        {"uc8", {{5, 1}, {5, 2}, {6, 3}}, "duplicate case label (5)", 2},
        {"l32", {{0x7FFFFFFF, 1}, {-1, 2}, {0x100000000, 3}}, "", 3}, // 4 bytes: any value
    };
    for (const auto &r : rows) {
        cg_lines.clear();
        output.clear();
        lex_state.curline++; // messages are once per position
        generate(r.var, r.cases);
        if (*r.message)
            EXPECT_EQ(cg_count(r.message), 1) << r.message;
        else
            EXPECT_EQ(cg_lines.size(), 0u) << r.var;
        EXPECT_NE(output.find("Number of cases is " + std::to_string(r.cases_left)), std::string::npos) << output;
    }
}

TEST_F(SwitchTest, EveryCaseDroppedGivesUpTheSwitch)
{
    offer({strategy("any", 0xF, 0, 1, 1)});
    // Both values exceed 255, so no case is left and nothing is written, not even a jump to the
    // default.
    generate("uc8", {{256, 1}, {300, 2}});
    EXPECT_EQ(cg_count("out-of-range case label (256)"), 1); // once per position
    EXPECT_EQ(output, "");
}

TEST_F(SwitchTest, DoublyQualifiedValueIsFatal)
{
    offer({strategy("any", 0xF, 0, 1, 1)});
    // Wraps a type that is already qualified in a second qualifier layer, so stripping one layer
    // still leaves a qualified type.
    sym_type_t *outer = typeNew(T_QUAL);
    outer->t_sub = typeParse("Vuc");
    outer->t_quals = Q_CONST;
    trees_node_t *value = readTree("uc8");
    value->t_type = outer;
    trees_node_t *sw = nodeAlloc(); // built by hand: the type never passed the tree builder
    sw->t_op = SWITCH;
    sw->t_left = value;
    sw->t_right = buildtree(COMMA, buildtree(CBRANCH, nodeNewConst(1), nodeNewConst(1)), nodeNewConst(99));
    set_alert_output(nullptr);
    // Requires a normal exit with a nonzero status; a child killed by a signal does not count.
    const auto failed = [](int status) { return WIFEXITED(status) && WEXITSTATUS(status) != 0; };
    EXPECT_EXIT(switchGenerate(sw), failed, "type should be unqualified");
}

TEST_F(SwitchTest, RequestsAndCosts)
{
    // "cheap" has the fewest instructions (3) and "fast" the fewest cycles (2) among the ordinary
    // strategies. "last" costs 1 and 1 but is a last resort, so only the request matching its
    // 0x100 bit selects it. "steady" wins SWITCH_TIME through its fixed flag. No strategy answers
    // SWITCH_JUMPTABLE, so it warns and falls back to the automatic choice.
    const struct {
        uint32_t request;
        const char *chosen;
        bool warned;
    } rows[] = {
        {SWITCH_AUTO, "cheap", false},
        {SWITCH_SPEED, "fast", false},
        {SWITCH_TIME, "steady", false},
        {SWITCH_JUMPTABLE, "cheap", true},
        {SWITCH_SIMPLE, "fast", false},
        {SWITCH_RANGETABLE, "last", false},
    };
    for (const auto &r : rows) {
        vec_clear(switch_strategies);
        offer({strategy("fast", 0x1, 0x2, 20, 2), strategy("cheap", 0x1, 0, 3, 30),
               strategy("steady", 0x1, 0, 10, 10, true), strategy("last", 0x1, 0x100, 1, 1, false, true)});
        cg_lines.clear();
        output.clear();
        lex_state.curline++;
        generate("uc8", {{1, 1}}, r.request);
        EXPECT_NE(output.find(std::string(";\tChosen strategy is ") + r.chosen), std::string::npos)
            << r.request << output;
        EXPECT_EQ(cg_count(std::string("unable to use switch strategy \"") + switch_requestNames[r.request] + "\""),
                  r.warned ? 1 : 0)
            << r.request;
    }
    vec_clear(switch_strategies);
    // Zero costs make fixedCost decline, so the only strategy offered drops out and the switch
    // ends in an error with no output.
    offer({strategy("none", 0x1, 0, 0, 0)});
    cg_lines.clear();
    output.clear();
    generate("uc8", {{1, 1}});
    EXPECT_EQ(cg_count("no suitable strategy for this switch"), 1);
    EXPECT_EQ(output, "");
}

} // namespace
