// The ZEP18 template actions and the expander's target hooks, printing
// through a captured writer with the bank and model stand-ins swapped
// where a case needs an answer.
#include <string>
#include <vector>

#include "cg_emit.h"
#include "cg_fixture.h"
#include "cg_interim.h"
#include "cg_main.h"
#include "cg_settings.h"
#include "cg_target.h"
#include "cgen.h"
#include "mach.h"
#include "optim_known.h"
#include "regs.h"
#include "stringcache.h"
#include "sym.h"
#include "trees.h"
#include "zep18_actions.h"
#include "zep18_bank.h"
#include "zep18_spaces.h"
#include "zep18_compare.h"

namespace {

// The same output kept twice: acOut joins it for text searches, while acWrites keeps the separate
// writer calls so that a case can check which came first.
std::string acOut;
std::vector<std::string> acWrites;

void acCapture(const char *text, size_t n)
{
    acOut.append(text, n);
    acWrites.emplace_back(text, n);
}

class ActionTest : public CodegenTest {
protected:
    void SetUp() override
    {
        CodegenTest::SetUp();
        trees_nodes_reset();
        emit_reset();
        acOut.clear();
        acWrites.clear();
        emit_setWriter(acCapture);
        // A check that does nothing, so the actions can print without a case having to set up a
        // section first.
        emit_setPsectCheck([](bool) {});
        expand_reset();
        errataWord = 0;
    }
    void TearDown() override
    {
        // Cases may end with these globals set, as TemporarySuffix does with both, so they are
        // undone here and not in the cases.
        suppress_output = false;
        cg_curfunc = nullptr;
        emit_reset();
        CodegenTest::TearDown();
    }
};

trees_node_t *acConst(int64_t v, const char *type = "ui")
{
    trees_node_t *n = cgNode(CONST, type);
    n->t_val = v;
    return n;
}

// The text an action prints, its line ended.
std::string act(trees_node_t *node, uint32_t n, uint32_t slot = 0)
{
    // Runs one action on empty buffers. The 3 passed in must come back unchanged. emitEndLine then
    // pushes out a part line, and the one newline it adds is dropped, so an expected text that
    // still ends in \n means the action ended its own line.
    acOut.clear();
    acWrites.clear();
    EXPECT_EQ(mach_extraspecial(node, n, 3, slot), 3) << "action " << n;
    emitEndLine();
    std::string out = acOut;
    if (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

size_t count(const std::string &s, const std::string &what)
{
    size_t n = 0;
    // The search resumes one character further on, so overlapping matches count too.
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1))
        n++;
    return n;
}

TEST_F(ActionTest, UnknownNumbersStopTheRun)
{
    trees_node_t *n = acConst(1);
    // A process's exit status keeps only the low eight bits, so error 679 is seen as 167.
    // EXPECT_EXIT runs the action in a child process, which leaves this one alive for the next
    // number.
    for (uint32_t bad : {127u, 19u, 0u, 60u, 125u, 1000u})
        EXPECT_EXIT(mach_extraspecial(n, bad, 0, 0), ::testing::ExitedWithCode(679 & 0xff), "") << bad;
    EXPECT_EQ(act(n, 62), "");
    EXPECT_EQ(act(n, 126), "");
}

TEST_F(ActionTest, NumbersAndTypeCodes)
{
    struct {
        int64_t v;
        // The base-2 logarithm rounded up: 4 gives 2, 5 already needs 3, and 257 needs 9 where 256
        // needs 8. Both 0 and 1 give 0.
        const char *want;
    } logs[] = {{0, "0"}, {1, "0"}, {2, "1"}, {3, "2"}, {4, "2"}, {5, "3"}, {256, "8"}, {257, "9"}};
    for (const auto &c : logs)
        EXPECT_EQ(act(acConst(c.v), 53), c.want) << c.v;
    EXPECT_EQ(act(acConst(0x1234), 52), "4660");

    cpSize = 3; // three-byte data pointers
    struct {
        const char *type;
        const char *want;
    } codes[] = {{"ui", "011h"}, {"*uc", "032h"}, {"d", "0Ah"}, {"c", "00h"}, {"b", "00h"}, {"ul", "013h"}, {"i", "01h"}};
    for (const auto &c : codes) {
        trees_node_t *n = cgNode(ASSIGN, c.type, cgNode(ID, c.type));
        EXPECT_EQ(act(n, 23), c.want) << c.type;
    }
    // A 32-bit float.
    static sym_type_t f4;
    // The record is copied before its size is changed, so the type that typeParse hands out stays
    // as it was for other users.
    f4 = *typeParse("d");
    f4.t_size = 4;
    trees_node_t *fl = cgNode(ASSIGN, nullptr, cgNode(ID));
    fl->t_left->t_type = &f4;
    EXPECT_EQ(act(fl, 23), "0Bh");
}

TEST_F(ActionTest, ConstantLoads)
{
    auto load = [](int64_t v, const char *type) {
        trees_node_t *n = acConst(v, type);
        n->t_reg[0] = 1;
        return act(n, 110);
    };
    // Both bytes are 0x12, so W is loaded once and stored twice.
    std::string out = load(0x1212, "ui");
    EXPECT_EQ(count(out, "movlw"), 1u) << out;
    EXPECT_EQ(count(out, "movlw 012h"), 1u) << out;
    EXPECT_EQ(count(out, "movwf"), 2u) << out;
    EXPECT_EQ(out.find(";load constant 0x1212\n"), 0u) << out;

    // Bytes of 0xFF and 0x00 have their own instructions, setf and clrf, and need no load of W.
    out = load(0x00FF, "ui");
    EXPECT_EQ(count(out, "movlw"), 0u) << out;
    ASSERT_NE(out.find("setf"), std::string::npos) << out;
    ASSERT_NE(out.find("clrf"), std::string::npos) << out;
    // From the top down: byte 1 is cleared before byte 0 is set.
    EXPECT_LT(out.find("clrf"), out.find("setf")) << out;

    // From the top: byte 3 is 0xFF and takes setf, bytes 2 and 1 are zero and take clrf, and byte
    // 0 takes movlw 01h with movwf. The position checks below hold the output to that order.
    out = load(static_cast<int64_t>(0xFF000001u), "ul");
    const size_t setf = out.find("setf"), clrf = out.find("clrf"), movlw = out.find("movlw 01h");
    EXPECT_EQ(count(out, "clrf"), 2u) << out;
    EXPECT_EQ(count(out, "movlw"), 1u) << out;
    EXPECT_EQ(count(out, "movwf"), 1u) << out;
    EXPECT_LT(setf, clrf) << out;
    EXPECT_LT(clrf, movlw) << out;
    EXPECT_LT(movlw, out.find("movwf")) << out;

    // W carries over from byte 3 down; byte 3 of an 8-byte constant gets
    // its movlw although the upper bytes left the same byte in W.
    out = load(0x05050505, "ul");
    EXPECT_EQ(count(out, "movlw"), 1u) << out;
    // Set before the first use of the 8-byte type "o". Eight equal bytes then take eight stores
    // but five loads: one for each of bytes 7 to 4 and one for byte 3, which bytes 2 to 0 reuse.
    longLongLevel = LONGLONG_ENABLED | LONGLONG_USED;
    out = load(0x0505050505050505, "o");
    EXPECT_EQ(count(out, "movlw"), 5u) << out;
    EXPECT_EQ(count(out, "movwf"), 8u) << out;
    out = load(static_cast<int64_t>(0xFFFFFFFF00000000ull), "o");
    EXPECT_EQ(count(out, "setf"), 4u) << out;
    EXPECT_EQ(count(out, "clrf"), 4u) << out;

    // A temporary destination is reached through the bank actions.
    trees_node_t *t = acConst(0x12, "uc");
    // Register 104 is a temporary, so its operand carries the same suffix that action 4 prints in
    // TemporarySuffix.
    t->t_reg[0] = 104;
    out = act(t, 110);
    EXPECT_NE(out.find("^00h,c"), std::string::npos) << out;
    trees_node_t *sizeless = acConst(1);
    // Without a type there is no size to load, and the run stops with status 32.
    sizeless->t_type = nullptr;
    EXPECT_EXIT(act(sizeless, 110), ::testing::ExitedWithCode(32), "");
}

TEST_F(ActionTest, TemporarySuffix)
{
    trees_node_t *n = acConst(0);
    EXPECT_EQ(act(n, 4), "^00h,c");
    // From here the suffix depends on the parameter bank and the current function together: the
    // banked form holds with no function and with an ordinary one, and only the reentrant flag
    // brings the access form back.
    bank_setParamBank(2);
    EXPECT_EQ(act(n, 4), "&0ffh");
    cg_curfunc = makeSym("_f", "(uc");
    EXPECT_EQ(act(n, 4), "&0ffh");
    cg_curfunc->s_flags2 |= S2_REENTRANT;
    EXPECT_EQ(act(n, 4), "^00h,c");
    EXPECT_FALSE(tempBankUsable());
    suppress_output = true;
    EXPECT_EQ(act(n, 4), "");
}

TEST_F(ActionTest, TableWritesAndErrata)
{
    trees_node_t *n = acConst(0);
    // Action 98 needs MODE_EMI_WORD and prints nothing until it is set below, while action 99
    // looks at the errata word alone. Bit 0x4000 puts the extra word after the table read; with
    // 0x0002 the read and write follow each other directly.
    errataWord = 0x4000;
    EXPECT_EQ(act(n, 98), "");
    EXPECT_EQ(act(n, 99), "\tdw\t0FFFFh; errata NOP\n");
    modeFlags |= MODE_EMI_WORD;
    EXPECT_EQ(act(n, 98), "\ttblrd+*\n\tdw\t0FFFFh; errata NOP\n\ttblwt*-");
    errataWord = 0x0002;
    EXPECT_EQ(act(n, 98), "\ttblrd+*\n\ttblwt*-");
    EXPECT_EQ(act(n, 99), "");
    errataWord = 0x0001;
    EXPECT_TRUE(errataNopNeeded());
}

// A read of small const data loads tblptrh until the start-up has preset it;
// either way the read is recorded, so that the start-up knows to.
TEST_F(ActionTest, SmallConstPageLoad)
{
    trees_node_t *n = acConst(0);
    zep18_tblptr = {};
    EXPECT_EQ(act(n, 119), "movlw\thigh(__psmallconst)\n\tmovwf\ttblptrh,c");
    EXPECT_TRUE(zep18_tblptr.smallReadSeen);
    // Cleared between the two reads; otherwise smallReadSeen from the first would make the last
    // check pass whatever the second read did.
    zep18_tblptr = {};
    zep18_tblptr.tblptrhPreset = true;
    EXPECT_EQ(act(n, 119), "");
    EXPECT_TRUE(zep18_tblptr.smallReadSeen);
    zep18_tblptr = {};
}

TEST_F(ActionTest, MultiBankGoesAheadOfThePartLine)
{
    trees_node_t *n = cgNode(ID, "uc");
    n->t_sym = declareVar("_v", "uc", 'g');
    emit("\tpart");
    // Cleared after the part line is emitted, so acWrites[0] is the first write the action causes.
    // It must be the whole comment line, which therefore cannot land in the middle of the
    // unfinished one.
    acWrites.clear();
    mach_extraspecial(n, 13, 0, 0);
    ASSERT_FALSE(acWrites.empty());
    EXPECT_EQ(acWrites[0], "\t\t\t; multi bank\n");
    EXPECT_NE(acOut.find("\tpart"), std::string::npos) << acOut;
    EXPECT_NE(acOut.find("movlb"), std::string::npos) << acOut;
    // Silent while output is suppressed.
    acOut.clear();
    suppress_output = true;
    mach_extraspecial(n, 13, 0, 0);
    suppress_output = false;
    EXPECT_EQ(acOut, "");
}

std::vector<int32_t> selected;

void recordSelect(int32_t bank, trees_node_t *)
{
    selected.push_back(bank);
}

// Action 38 records the selected bank for the label number held in the node, and action 39, run
// before a jump to that label, selects the recorded bank again if the current one differs. The
// bank is tracked as the known value of register 63, which the at helper sets, or clobbers for a
// negative number.
TEST_F(ActionTest, LabelBankStates)
{
    bank_selectSeen = recordSelect;
    selected.clear();
    auto label = [](int64_t number) {
        trees_node_t *n = acConst(number);
        return n;
    };
    auto at = [](int32_t bank) {
        if (bank < 0)
            known_clobber(63);
        else
            known_set(63, static_cast<uint64_t>(bank));
    };

    // No state recorded for the label: nothing.
    at(1);
    EXPECT_EQ(act(label(7), 39), "");
    EXPECT_TRUE(selected.empty());
    // Recorded while the bank was not known: nothing.
    at(-3);
    act(label(8), 38);
    at(1);
    act(label(8), 39);
    EXPECT_TRUE(selected.empty());
    // Recorded in bank 2, jumping from bank 1: bank 2 again before the
    // jump, which then leaves with bank 2 selected.
    at(2);
    act(label(9), 38);
    at(1);
    EXPECT_NE(act(label(9), 39).find("\tmovlb\t2\t"), std::string::npos);
    // Stops the case here if nothing was selected, since the next line reads the first element.
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected[0], 2);
    EXPECT_EQ(currentBank(), 2);
    // Jumping from the same bank: nothing.
    act(label(9), 39);
    EXPECT_EQ(selected.size(), 1u);
    // A suppressed pass records nothing.
    suppress_output = true;
    at(3);
    act(label(10), 38);
    suppress_output = false;
    at(1);
    // Had the suppressed pass stored bank 3 for label 10, this jump from bank 1 would add a second
    // selection.
    act(label(10), 39);
    EXPECT_EQ(selected.size(), 1u);
}

TEST_F(ActionTest, BankActions)
{
    bank_selectSeen = recordSelect;
    selected.clear();
    // The symbol points at this local and at comram below, so neither the symbol nor its space may
    // be used once the case returns.
    sym_varspace_t bank5{};
    bank5.v_bank = 5;
    sym_symbol_t *v = makeSym("_v5", "uc");
    v->s_storage = GLOBVAR;
    v->s_space = &bank5;
    trees_node_t *n = cgNode(ID, "uc");
    n->t_sym = v;
    act(n, 1);
    act(n, 5);
    act(n, 1);
    act(n, 3);
    act(n, 34);
    act(n, 6);
    act(n, 1);
    // Seven actions ran but bank 5 was selected only twice. The whole vector is compared, so a
    // missing or a repeated selection fails.
    EXPECT_EQ(selected, (std::vector<int32_t>{5, 5}));
    EXPECT_EQ(act(n, 2), "&0ffh");
    EXPECT_EQ(act(n, 28), "&0ffh,b");
    EXPECT_EQ(act(n, 9), ",c");
    EXPECT_EQ(act(n, 116), ""); // not in the access bank
    sym_varspace_t comram{};
    // A space in bank -1 counts as the access bank, which turns the empty prefix of action 116
    // into "c:".
    comram.v_bank = -1;
    v->s_space = &comram;
    EXPECT_EQ(act(n, 116), "c:");
    cg_curfunc = makeSym("_m", "A(uc");
    EXPECT_EQ(act(n, 116), "");
    // 31 only with the six bank bits known.
    known_clobber(63);
    EXPECT_EQ(act(n, 31), "");
    known_set(63, 4);
    EXPECT_EQ(act(n, 31), "; BSR set to: 4\n");
}

TEST_F(ActionTest, CallThroughAbsoluteZero)
{
    sym_symbol_t *fn = makeSym("_abs", "(uc");
    fn->s_basename = "_abs";
    fn->s_flags |= ABSADDR | S_FAKE;
    sym_symbol_t *args = makeSym("?Fake", "uc");
    args->s_basename = "?Fake";
    fn->s_argsym = args;
    trees_node_t *call = cgNode(CALL, "uc", cgNode(ID, "(uc"));
    call->t_callsym = fn;
    // The message about the invalid pointer is given only with the graph complete and the address
    // still zero. Two runs of the action yield one message, and a nonzero address puts the number
    // into the name instead.
    pointGraphCompleted = true;
    EXPECT_EQ(act(call, 65), "");
    EXPECT_EQ(act(call, 65), "");
    EXPECT_EQ(cg_count("(1410)"), 1);
    EXPECT_EQ(cg_count("cannot assign the result of an invalid function pointer"), 1);
    fn->s_addr = 0x1234;
    EXPECT_EQ(act(call, 65), "?0x1234");
    // Before the pointer graph is complete the symbol's own name.
    pointGraphCompleted = false;
    EXPECT_EQ(act(call, 65), "?Fake");
    EXPECT_EQ(cg_count("(1410)"), 1);
}

TEST_F(ActionTest, NamesFlagsAndComments)
{
    sym_symbol_t *v = declareVar("_v", "Vuc", 'g');
    trees_node_t *id = cgNode(ID, "Vuc");
    id->t_sym = v;
    EXPECT_EQ(act(id, 11), "_v");
    EXPECT_EQ(act(id, 91), "_v");
    // Cleared before each run of action 12, because it only sets the pointer for a volatile
    // operand and otherwise leaves it alone; an old value would hide that.
    expand_state.comment = nullptr;
    act(id, 12);
    EXPECT_STREQ(expand_state.comment, "volatile");
    expand_state.comment = nullptr;
    act(cgNode(ID, "uc"), 12);
    EXPECT_EQ(expand_state.comment, nullptr);
    v->s_flags |= S_DECLONLY;
    EXPECT_EQ(act(id, 118), "\tglobal\t_v\n");
    v->s_addr = 0xF80;
    EXPECT_EQ(act(id, 66), "0F80h");

    // The bit iterator.
    act(acConst(0x29), 72);
    EXPECT_EQ(act(id, 73), "0");
    EXPECT_EQ(act(id, 73), "3");
    EXPECT_EQ(act(id, 73), "5");
    EXPECT_EQ(act(id, 74), "\t;indir");

    // W busy between 50 and 8.
    EXPECT_EQ(act(id, 51), "\t;wreg free");
    act(id, 50);
    EXPECT_EQ(act(id, 51), "");
    act(id, 8);
    EXPECT_EQ(act(id, 51), "\t;wreg free");

    // Structures returned, program-memory access flags.
    act(cgNode(CALL, "ul"), 7);
    act(cgNode(CALL, "ui"), 7);
    EXPECT_EQ(actions_state.structretSize, 4u);
    act(id, 46);
    EXPECT_TRUE(zep18_tblptr.rom16AccessSeen && zep18_tblptr.rom24AccessSeen);
    // Checked before action 10 runs, to show that action 46 sets the two access flags without this
    // one.
    EXPECT_FALSE(zep18_tblptr.romPtrDerefSeen);
    act(id, 10);
    EXPECT_TRUE(zep18_tblptr.romPtrDerefSeen);

    EXPECT_EQ(act(id, 22), "__pconst");
    // The only setting changed between the two runs of action 22, so the new name comes from the
    // forced model.
    zep18_constModelsForced = 2; // the medium model
    EXPECT_EQ(act(id, 22), "__mediumconst");
    EXPECT_EQ(act(id, 115), "1\t;There are 3 active tblptr bytes");
    EXPECT_EQ(act(id, 112), "1\t;There is more than 1 active tblptr byte");
    EXPECT_EQ(act(id, 113), "1\t;Program memory is < 0x10000, tblptru is always zero");
    EXPECT_EQ(act(id, 114), "0\t;tblptru may be non-zero");
    // Run twice on purpose: the message must appear once only.
    act(acConst(5), 117);
    act(acConst(5), 117);
    EXPECT_EQ(cg_count("(1387)"), 1);
}

TEST_F(ActionTest, ConstantIntoABitField)
{
    sym_symbol_t *m = makeSym("_m", "uc");
    m->s_bitwidth = 3;
    trees_node_t *bf = cgNode(BITFIELD, "uc", cgNode(ID, "uc"));
    bf->t_memb = m;
    bf->t_left->t_sym = declareVar("_s", "uc", 'g');
    // 5 in three bits is 101, so bits 0 and 2 are set and bit 1 is cleared. The first instruction
    // is a bsf whichever end the action starts from.
    trees_node_t *n = cgNode(ASSIGN, "uc", bf, acConst(5, "uc"));
    std::string out = act(n, 63);
    EXPECT_EQ(count(out, "bsf"), 2u) << out;
    EXPECT_EQ(count(out, "bcf"), 1u) << out;
    EXPECT_LT(out.find("bsf"), out.find("bcf")) << out;
    EXPECT_EQ(act(n, 15), "3");
}

// The bytes by which the text moves the software-stack pointer.
int32_t stackMoved(const std::string &text)
{
    // Pushes count up and pops count down, one byte per instruction. A larger move is read from
    // the number after the first "movlw low(", ten characters long, so "movlw low(-7)" adds -7.
    int32_t n = static_cast<int32_t>(count(text, "movf postinc1,f")) - static_cast<int32_t>(count(text, "movf postdec1,f"));
    const size_t at = text.find("movlw low(");
    if (at != std::string::npos)
        n += std::atoi(text.c_str() + at + 10);
    return n;
}

TEST_F(ActionTest, SoftwareStackCounts)
{
    trees_node_t *push = cgNode(Pushsp);
    push->t_val = 4;
    // The moved bytes are read from the printed text and the depth from the expander's state,
    // because the two must agree for later stack offsets to be right. A push of 0 bytes prints
    // nothing.
    EXPECT_EQ(stackMoved(act(push, 84)), 4);
    EXPECT_EQ(expand_state.pushDepth, 4);
    push->t_val = 0;
    EXPECT_EQ(act(push, 84), "");

    sym_symbol_t *fn = makeSym("_g", "(ul");
    fn->s_argfudge = 2;
    trees_node_t *call = cgNode(CALL, "ul", cgNode(ID, "(ul"));
    call->t_callsym = fn;
    call->t_val = 3;
    act(call, 81);
    // Action 81 adds the function's s_argfudge of 2 to the depth of 4, and action 82 takes it off
    // again.
    EXPECT_EQ(expand_state.pushDepth, 6);
    act(call, 82);
    EXPECT_EQ(expand_state.pushDepth, 4);
    // 89 through the address and an offset down to the call.
    EXPECT_EQ(stackMoved(act(cgNode(PLUS, "ul", cgNode(ADDROF, "ul", call)), 89)), -4);
    EXPECT_EQ(expand_state.pushDepth, 5);
    // The push count is a 16-bit number.
    expand_state.pushDepth = 32767;
    push->t_val = 1;
    act(push, 84);
    EXPECT_EQ(expand_state.pushDepth, -32768);
}

TEST_F(ActionTest, CallsAndFrames)
{
    sym_symbol_t *fn = makeSym("_v", "(ul");
    fn->s_basename = "_v";
    fn->s_flags2 |= S2_VARIADIC;
    trees_node_t *call = cgNode(CALL, "ul", cgNode(ID, "(ul"));
    call->t_callsym = fn;
    // A negative count on the call node is printed as its size: -7 pushes 7.
    call->t_val = -7;
    EXPECT_EQ(act(call, 69), "movlw 7\n\tpushw\n");
    // A callee of fixed arguments pops no count: none is pushed.
    sym_symbol_t *fixed = makeSym("_w", "(ul");
    fixed->s_flags2 |= S2_REENTRANT;
    trees_node_t *plainCall = cgNode(CALL, "ul", cgNode(ID, "(ul"));
    plainCall->t_callsym = fixed;
    plainCall->t_val = -7;
    EXPECT_EQ(act(plainCall, 69), "");
    // A 5-byte value of a call inside an expression comes back on the stack.
    static sym_type_t returnsFive;
    returnsFive = *typeParse("ul");
    returnsFive.t_size = 5;
    fn->s_flags |= S_CALLINEXPR;
    symIndirectFunc(fn)->s_type = &returnsFive;
    // The checks that follow rest on this 5: with 7 bytes pushed and 5 returned, the pointer must
    // move by 5 - 7 = -2.
    ASSERT_EQ(retStackSize(fn), 5u);
    EXPECT_EQ(act(call, 69), "movlw 0\n\tpushw\n");
    // A variadic callee that pushed more than it returns gets it back.
    call->t_val = 7;
    const std::string extra = act(call, 83);
    EXPECT_EQ(extra.find(";remove extra space pushed: -2\n"), 0u) << extra;
    EXPECT_EQ(stackMoved(extra), -2) << extra;
    // An unused 5-byte result is removed; a used one stays.
    static sym_type_t five;
    five = *typeParse("ul");
    five.t_size = 5;
    call->t_type = &five;
    // Zeroed so that the 7 found afterwards comes from this action alone.
    expand_state.pushDepth = 0;
    const std::string unused = act(call, 85);
    EXPECT_EQ(unused.find(";remove unused return value\n"), 0u) << unused;
    EXPECT_EQ(expand_state.pushDepth, 7);
    EXPECT_EQ(stackMoved(unused), -7) << unused;
    // The one change from the run before, so this flag alone decides whether the result is
    // removed.
    call->t_flag |= NODE_VALUEUSED;
    EXPECT_EQ(act(call, 85), "");

    // Rotating a two-byte frame operand left, then right.
    trees_node_t *frame = cgNode(STAR, "ui");
    frame->t_ret[0] = 61; // through fsr1
    trees_node_t *rot = cgNode(ROTATE, "ui", frame, acConst(1));
    // Shifting byte by byte goes through the carry, which is cleared first, and the bit that drops
    // out is put back with bsf. Rotating 0x8001 left by one gives 0x0002 from the two rlcf, and
    // setting bit 0 makes it 0x0003. To the right, the bit goes back in at position 7 of the top
    // byte.
    std::string out = act(rot, 111);
    EXPECT_NE(out.find("plusw1"), std::string::npos) << out;
    EXPECT_EQ(out.find("clrc\n"), 0u) << out;
    EXPECT_EQ(count(out, "rlcf"), 2u) << out;
    EXPECT_NE(out.find("bsf"), std::string::npos) << out;
    EXPECT_NE(out.rfind(",0"), std::string::npos) << out;
    rot->t_op = ASRROTATE;
    out = act(rot, 111);
    EXPECT_EQ(count(out, "rrcf"), 2u) << out;
    EXPECT_NE(out.find(",7"), std::string::npos) << out;

    // The frame texts of the current function.
    cg_curfunc = makeSym("_cur", "(uc");
    cg_curfunc->s_basename = "_cur";
    cg_curfunc->s_argsize = 3;
    EXPECT_EQ(act(acConst(0), 14), "?_cur+3");
    EXPECT_EQ(act(acConst(0), 17), "?_cur");
    EXPECT_EQ(cg_curfunc->s_parsize, 2u);
    EXPECT_EQ(act(acConst(0), 18), "");
    // The printed number is one less than intlevel, and level 1 prints nothing. The global is put
    // back to 1 for what follows.
    intlevel = 2;
    EXPECT_EQ(act(acConst(0), 18), "i1");
    intlevel = 1;

    // ORG before the label of an absolute object.
    sym_symbol_t *abs = declareVar("_port", "uc", 'g');
    abs->s_flags |= ABSADDR;
    abs->s_addr = 0x300;
    trees_node_t *id = cgNode(ID, "uc");
    id->t_sym = abs;
    EXPECT_EQ(act(cgNode(LABEL, "uc", id), 30), "\tORG 768");
    // The address stays at 0x300, which is 768, so it is the flag and not a nonzero address that
    // brings out the ORG.
    abs->s_flags &= ~ABSADDR;
    EXPECT_EQ(act(cgNode(LABEL, "uc", id), 30), "");
}

// Operands annotated with patterns that chain to the nonterminals of the
// access forms, and one that chains elsewhere.
TEST_F(ActionTest, AccessForms)
{
    static cgen_pattern_t pats[10] = {};
    const uint32_t ops[10] = {0, 108, 131, 174, 209, 114, 154, 133, 97, 42};
    // Patterns 1 to 7 chain to the access forms listed in want, while 8 and 9 chain to none of
    // them and serve as the bad operands.
    for (uint32_t k = 0; k < 10; k++)
        pats[k].op = ops[k];
    static cgen_tables_t tables = {};
    tables.patterns = pats;
    tables.patternCount = 10;
    // The table that was installed before is kept and put back at the end, because the installed
    // table is global.
    const cgen_tables_t *before = cgen_install(&tables);
    auto at = [](uint32_t k) {
        trees_node_t *n = cgNode(ID, "ui");
        n->t_npat = 2;
        // Pattern 9 has no access form, so code that looked at this first level instead of the
        // last would stop the run.
        n->t_pat[0] = 9; // only the last level counts
        n->t_pat[1] = static_cast<int16_t>(k);
        return n;
    };
    const uint32_t want[8] = {0, ACCESS_DIRECT, ACCESS_DIRECT, ACCESS_DIRECT, ACCESS_DIRECT,
                              ACCESS_FRAME, ACCESS_POINTER, ACCESS_PROGRAM};
    for (uint32_t k = 1; k < 8; k++)
        EXPECT_EQ(operandAccessForm(at(k)), want[k]) << k;
    // Direct operands: a frame one would need the register of its FSR.
    trees_node_t *good = cgNode(EQ, "ui", at(1), at(2));
    act(good, 61);
    act(good, 59);
    act(good, 49);
    for (uint32_t n : {61u, 59u, 49u}) {
        // The bad operand is on the left here and on the right in the case after the loop, so both
        // sides are seen to be checked.
        trees_node_t *bad = cgNode(LT, "ui", at(8), at(1));
        EXPECT_EXIT(mach_extraspecial(bad, n, 0, 0), ::testing::ExitedWithCode(26), "") << n;
    }
    trees_node_t *badRight = cgNode(EQ, "ui", at(1), at(9));
    EXPECT_EXIT(mach_extraspecial(badRight, 61, 0, 0), ::testing::ExitedWithCode(26), "");
    trees_node_t *unannotated = cgNode(ID, "ui");
    EXPECT_EXIT(operandAccessForm(unannotated), ::testing::ExitedWithCode(26), "");
    cgen_install(before);
}

// ------------------------------------------------------------ the hooks

TEST_F(ActionTest, Hooks)
{
    EXPECT_EXIT(mach_widthLetter(5), ::testing::ExitedWithCode(685 & 0xff), "");
    // The hook returns whole mnemonics or pieces of them, chosen by operator and number together:
    // number 3 gives "subfwb" for MINUS but "sub" for POSTDEC. A null result means that the pair
    // has no mnemonic.
    const char *minus[] = {"dec", "s", "subwfb", "subfwb", "dc", "inc", "dec", "dec"};
    for (uint32_t n = 0; n < 8; n++)
        EXPECT_STREQ(mach_opMnemonic(MINUS, nullptr, n), minus[n]) << n;
    EXPECT_STREQ(mach_opMnemonic(POSTDEC, nullptr, 3), "sub");
    EXPECT_STREQ(mach_opMnemonic(ASPLUS, nullptr, 4), "in");
    EXPECT_STREQ(mach_opMnemonic(POSTINC, nullptr, 1), "add");
    EXPECT_EQ(mach_opMnemonic(AND, nullptr, 1), nullptr);
    EXPECT_STREQ(mach_opMnemonic(ASXOR, nullptr, 1), "btg");
    EXPECT_STREQ(mach_opMnemonic(NE, nullptr, 0), "c");
    EXPECT_STREQ(mach_opMnemonic(GE, nullptr, 0), "s");
    EXPECT_EQ(mach_opMnemonic(MUL, nullptr, 2), nullptr);
    trees_node_t *shr = cgNode(SHR, "ui", cgNode(ID, "ui"), acConst(1));
    EXPECT_STREQ(mach_opMnemonic(SHR, shr, 0), "c");
    // Only the type of the left operand changes, from "ui" to "i", and the answer goes from "c" to
    // "s".
    shr->t_left->t_type = typeParse("i");
    EXPECT_STREQ(mach_opMnemonic(SHR, shr, 0), "s");

    EXPECT_STREQ(mach_regShortName(1), "wreg");
    EXPECT_STREQ(mach_regShortName(61), "1");
    EXPECT_STREQ(mach_bytePrefix(nullptr, 2, 4), "low highword(");
    // The bytes of a 4-byte value are numbered 0 to 3, so byte 4 lies past the end and gets no
    // prefix.
    EXPECT_STREQ(mach_bytePrefix(nullptr, 4, 4), "");

    cg_curfunc = makeSym("_big", "(uc");
    cg_curfunc->s_basename = "_big";
    // Offsets from -128 to 127 are accepted silently, and -129 is the first one reported. The
    // second argument makes the report end the run, as the last check shows with 200.
    mach_checkStackOffset(-128, false);
    mach_checkStackOffset(127, false);
    EXPECT_EQ(cg_count("(1488)"), 0);
    mach_checkStackOffset(-129, false);
    mach_checkStackOffset(-129, false);
    EXPECT_EQ(cg_count("(1488)"), 1);
    EXPECT_EQ(cg_count("may have exceeded the maximum allowable (128 bytes)"), 1);
    mach_checkStackOffset(128, false);
    EXPECT_EQ(cg_count("(127 bytes)"), 0); // once per source position
    EXPECT_EXIT(mach_checkStackOffset(200, true), ::testing::ExitedWithCode(1), "");

    // A stacked auto of a reentrant function, with 3 bytes pushed.
    sym_symbol_t *fn = makeSym("_r", "(uc");
    fn->s_flags2 |= S2_REENTRANT;
    fn->s_autosize = 4;
    fn->s_tempsize = 2;
    sym_symbol_t *a = declareVar("_a", "uc", 'a');
    a->s_owner = fn;
    expand_state.pushDepth = 3;
    // The function's 4 bytes of autos, 2 of temporaries and the 3 pushed lie above the variable:
    // -(4 + 2 + 3) = -9. Without the reentrant flag the auto is not on the stack and the offset is
    // 0.
    EXPECT_EQ(mach_stackAutoOffset(a), -9);
    fn->s_flags2 &= ~S2_REENTRANT;
    EXPECT_EQ(mach_stackAutoOffset(a), 0);
    // A constant with a single set bit, or a single clear one, names the byte that holds it:
    // 0x0400 and its complement 0xFBFF both mean bit 10, in byte 1. 0x0300 has two bits set and
    // gives 0.
    EXPECT_EQ(mach_bitByte(acConst(0x0400)), 1u);
    EXPECT_EQ(mach_bitByte(acConst(0xFBFF)), 1u);
    EXPECT_EQ(mach_bitByte(acConst(0x0300)), 0u);
}

} // namespace
