// The ZEP18 compare, shift and pointer-conversion code on the compare test
// rules (rules/toy/compare.rules): the texts for each access form, and the
// compares and shifts run on the simulator against the host's answers.
#include <algorithm>
#include <cstring>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "alloc.h"
#include "cg_emit.h"
#include "cg_fixture.h"
#include "cg_settings.h"
#include "cg_target.h"
#include "cgen.h"
#include "ctoy_tables.h"
#include "lex.h"
#include "mach.h"
#include "ptrflags.h"
#include "regs.h"
#include "scratch.h"
#include "sym.h"
#include "trees.h"
#include "zep18_compare.h"
#include "zsim_harness.h"

namespace {

// Collects the text the generator writes. SetUp, ctRun and ctCode each clear it first, so a
// comparison sees only the text of its own call.
std::string ctOut;

// The writer that SetUp installs for the emitter. It appends exactly n characters, so the text
// does not have to end in a null character.
void ctCapture(const char *text, size_t n)
{
    ctOut.append(text, n);
}

// The generator's own register numbers, used in t_ret for the register an operand is reached
// through and in t_reg for a scratch register. They are not the data addresses: btemp is number 16
// here but sits at 030h in the simulator's equates.
constexpr uint32_t REG_FSR0 = 59, REG_FSR1 = 60, REG_FSR2 = 62, REG_BTEMP = 16;

// Puts the toy rule set, the compiled-stack model and a captured emitter in place before each
// test, and takes them away afterwards. The settings are globals, so a test that changes another
// one has to restore it itself or rely on TearDown doing so.
class CompareTest : public CodegenTest {
protected:
    // The table set that cgen_install replaced. TearDown installs it again, so tests of other
    // fixtures do not run on the toy rules.
    const cgen_tables_t *previous = nullptr;
    void SetUp() override
    {
        // The base fixture is set up first, and the resets come before the first declareVar, so
        // every test starts from the same tables, registers and empty output.
        CodegenTest::SetUp();
        trees_nodes_reset();
        emit_reset();
        ctOut.clear();
        emit_setWriter(ctCapture);
        // An empty callback stands in for the psect check, so the tests can generate code without
        // having opened a section.
        emit_setPsectCheck([](bool) {});
        previous = cgen_install(&ctoy_tableSet);
        data_stack_model = STACK_COMPILED;
        regReset();
        mach_regSetup();
        expand_reset();
        ptrflags_init();
        // The variables come in pairs, one name for the left and one for the right operand of a
        // compare. SIM_TYPES uses the same names, and SIM_HEAD gives the first of a pair the
        // address 020h and the second 028h.
        for (const char *name : {"_uc", "_uc2"})
            declareVar(name, "uc", 'g');
        for (const char *name : {"_sc", "_sc2"})
            declareVar(name, "c", 'g');
        for (const char *name : {"_ui", "_ui2"})
            declareVar(name, "ui", 'g');
        for (const char *name : {"_si", "_si2"})
            declareVar(name, "i", 'g');
        for (const char *name : {"_ut", "_ut2"})
            declareVar(name, "utx", 'g');
        for (const char *name : {"_st", "_st2"})
            declareVar(name, "tx", 'g');
        for (const char *name : {"_ul", "_ul2"})
            declareVar(name, "ul", 'g');
        for (const char *name : {"_sl", "_sl2"})
            declareVar(name, "l", 'g');
        declareVar("_fl", "f", 'g');
        declareVar("_p", "*uc", 'g');
        declareVar("_q", "*uc", 'g');
    }
    void TearDown() override
    {
        suppress_output = false;
        // The byte shift tests overwrite this global and do not put it back, so the default
        // operand text is restored here for the next test.
        byteShiftOperand = "(L)E2L";
        cgen_install(previous);
        emit_reset();
        regReset();
        ptrflags_reset();
        CodegenTest::TearDown();
    }
};

// Builds a bare tree node. The pattern fields stay as nodeAlloc leaves them, so a node handed
// straight to a generator function needs its levels filled in by the caller, as ctConst and
// ctOperand do.
trees_node_t *ctNode(uint32_t op, sym_type_t *type, trees_node_t *l = nullptr, trees_node_t *r = nullptr)
{
    trees_node_t *n = nodeAlloc();
    n->t_op = op;
    n->t_type = type;
    n->t_left = l;
    n->t_right = r;
    return n;
}

// The type is read from the symbol at the moment of the call, so a test that replaces s_type, as
// those with _q3 do, must do it before it builds the operand. The name must already be declared,
// since the lookup result is used at once.
trees_node_t *ctId(const char *name)
{
    sym_symbol_t *s = symLookup(name);
    trees_node_t *n = ctNode(ID, s->s_type);
    n->t_sym = s;
    return n;
}

// Declared ahead of its definition because ctConst needs the base pattern of CONST.
uint32_t ctBase(uint32_t op, int nth);

// A constant covered by the rule set's constant pattern.
trees_node_t *ctConst(int64_t v, sym_type_t *type)
{
    trees_node_t *n = ctNode(CONST, type);
    n->t_val = v;
    n->t_npat = 1;
    n->t_pat[0] = static_cast<int16_t>(ctBase(CONST, 0));
    return n;
}

// The pattern numbers of the rule set: the chain from each access
// nonterminal, and the bases in rule order.
uint32_t ctChainFrom(uint32_t nonterminal)
{
    // The search begins at 1 because 0 is what both lookups return on failure, after they have
    // recorded a test failure.
    for (uint32_t k = 1; k < ctoy_tableSet.patternCount; k++)
        if (ctoy_tableSet.patterns[k].op == nonterminal)
            return k;
    ADD_FAILURE() << "no chain from " << nonterminal;
    return 0;
}

// Finds the nth pattern of an operator, counting from 0. The count goes down only on a pattern of
// that operator, because && does not reach nth-- for the others: ctBase(STAR, 2) passes over two
// STAR patterns and returns the third.
uint32_t ctBase(uint32_t op, int nth)
{
    for (uint32_t k = 1; k < ctoy_tableSet.patternCount; k++)
        if (ctoy_tableSet.patterns[k].op == op && nth-- == 0)
            return k;
    ADD_FAILURE() << "no base pattern " << op;
    return 0;
}

// An operand of a name reached in an access form, annotated as the matcher
// would: the base level, then the chain to mem. A second operand of the
// frame or pointer form has its own offset or FSR.
trees_node_t *ctOperand(uint32_t form, const char *name, sym_type_t *type = nullptr, bool second = false)
{
    // Indexed by access form: direct, frame, pointer, program. Entry 0 is a filler, since 0 is not
    // an access form.
    static const uint32_t nonterminals[5] = {0, 108, 114, 154, 133};
    trees_node_t *id = ctId(name);
    trees_node_t *n = id;
    uint32_t base = ctBase(ID, 0), reg = 0;
    if (form != ACCESS_DIRECT) {
        n = ctNode(STAR, type ? type : id->t_type, id);
        // The STAR patterns stand in rule order: 0 and 1 for the frame, 2 and 3 for the pointer, 4
        // for program memory. A second pointer operand therefore takes 2 + 1 = 3, while program
        // memory has one pattern for either side. Reordering the STAR rules would break this
        // arithmetic.
        const int nth = form == ACCESS_FRAME ? 0 : form == ACCESS_POINTER ? 2 : 4;
        base = ctBase(STAR, nth + (second && form != ACCESS_PROGRAM ? 1 : 0));
        // The frame is reached through FSR1 for both operands, which differ in offset only. Two
        // pointer operands need an FSR each, or the post-increment of one would move the other.
        reg = form == ACCESS_FRAME ? REG_FSR1 : form == ACCESS_POINTER ? (second ? REG_FSR2 : REG_FSR0) : 0;
        // Below a STAR the name is a node of its own and carries a single level, its base pattern,
        // without the chain to mem.
        id->t_npat = 1;
        id->t_pat[0] = static_cast<int16_t>(ctBase(ID, 0));
    } else if (type) {
        // A direct operand has no STAR to carry the type, so it goes on the ID node. The symbol
        // keeps its declared type.
        n->t_type = type;
    }
    n->t_npat = 2;
    n->t_pat[0] = static_cast<int16_t>(base);
    n->t_pat[1] = static_cast<int16_t>(ctChainFrom(nonterminals[form]));
    // Both levels name the same register, so it makes no difference from which level the generator
    // reads it.
    n->t_ret[0] = n->t_ret[1] = reg;
    return n;
}

// The suffixes and bank switches of the bank-selection actions left out,
// so that the texts compare the same with or without them.
std::string ctPlain(const std::string &s)
{
    // Three alternatives: a bank mask such as ^00h,c, the mask &0ffh with or without ,b, and a
    // lone ,c. The lookahead allows the last one only before a comma or the end of the line and
    // leaves that comma in place, so (_ui)&0ffh,w becomes (_ui),w.
    static const std::regex suffix(R"(\^0[0-9a-fA-F]*h,c|&0ffh(,b)?|,c(?=,|$))");
    std::string out;
    std::istringstream in(s);
    for (std::string line; std::getline(in, line);)
        if (line.find("movlb") == std::string::npos && line.find("; multi bank") == std::string::npos)
            out += std::regex_replace(line, suffix, "") + "\n";
    return out;
}

// Returns the text of one piece of generator code in the plain form the expected strings are
// written in. emitEndLine closes a line the code may have left open, so its last instruction is
// part of the result.
std::string ctRun(const std::function<void()> &code)
{
    ctOut.clear();
    code();
    emitEndLine();
    // The closing emitEndLine of an empty line adds nothing of interest.
    while (ctOut.size() >= 2 && ctOut.compare(ctOut.size() - 2, 2, "\n\n") == 0)
        ctOut.pop_back();
    return ctPlain(ctOut);
}

// The node's local label; made here when the code has not named it yet.
std::string ctLabel(trees_node_t *n, int which)
{
    // The number is stored in the node, so the test and the generator agree on the label whichever
    // of them asks first. This matters because the two arguments of EXPECT_EQ may be evaluated in
    // either order.
    if (!n->t_label)
        n->t_label = symNewLabel();
    // The outcome digit follows the label number directly: label 12 gives u121 for true and u120
    // for false. Outcome 1 is where a compare jumps when it holds, 0 where it jumps when it does
    // not.
    return "u" + std::to_string(n->t_label) + std::to_string(which);
}

sym_type_t *ctType(const char *p1)
{
    return typeParse(p1);
}

// A pointer type of another size (the default pointers here have two
// bytes).
sym_type_t *ctSized(const char *p1, uint32_t size)
{
    // The type is copied into fresh memory before its size changes, so the one typeParse returned
    // keeps its own size for its other users.
    auto *t = static_cast<sym_type_t *>(alloc_zeroed(sizeof(sym_type_t)));
    *t = *typeParse(p1);
    t->t_size = size;
    return t;
}

sym_type_t *ctPtr3(const char *p1)
{
    return ctSized(p1, 3);
}

// A pointer node with the target flags given.
trees_node_t *ctPointer(trees_node_t *n, std::initializer_list<uint32_t> flags)
{
    // A node gets a fresh target record even when the flag list is empty, which makes a pointer
    // with no known target. The same node is returned, so calls can be nested in ctNode.
    n->t_point = pointNewAnon();
    for (uint32_t f : flags)
        ptrflags_add(n->t_point, f);
    return n;
}

// -------------------------------------------------------------- compares

TEST_F(CompareTest, NotZeroOfAFrameByteIsOneSkipAndZeroTestsTheZeroFlag)
{
    // Only the skip is expected here, without jumps: tstfsz skips the next instruction when the
    // byte is 0, and the rule's template adds the two gotos. The 4 is the frame offset of a first
    // operand, loaded into W because plusw1 addresses FSR1 + W.
    trees_node_t *ne = ctNode(NE, ctType("uc"), ctOperand(ACCESS_FRAME, "_p", ctType("uc")), ctConst(0, ctType("uc")));
    EXPECT_EQ(ctRun([&] { genEqConstCompare(ne); }), "\tmovlw\t4\n\ttstfsz\tplusw1\n");

    trees_node_t *eq = ctNode(EQ, ctType("uc"), ctOperand(ACCESS_FRAME, "_p", ctType("uc")), ctConst(0, ctType("uc")));
    std::string out = ctRun([&] { genEqConstCompare(eq); });
    // Status bit 2 is the zero flag, which movf sets from the byte. btfsc skips the first goto
    // when the flag is clear, so a byte of 0 goes to label 1 and any other value reaches the goto
    // to label 0.
    EXPECT_EQ(out, "\tmovlw\t4+0\n\tmovf\tplusw1,w\n\tbtfsc\tstatus,2\n\tgoto\t" + ctLabel(eq, 1) + "\n\tgoto\t" +
                       ctLabel(eq, 0) + "\n");

    // The same on the other forms: one test of the byte, or a load and the
    // zero flag.
    struct {
        uint32_t form;
        // The isZero texts stop before the gotos, because the label numbers differ from node to
        // node.
        const char *notZero, *isZero;
    } forms[] = {
        {ACCESS_DIRECT, "\ttstfsz\t(_uc)\n", "\tmovf\t(_uc),w\n\tbtfsc\tstatus,2\n"},
        {ACCESS_POINTER, "\ttstfsz\tindf0\n", "\tmovf\tindf0,w\n\tbtfsc\tstatus,2\n"},
        {ACCESS_PROGRAM, "\ttblrd\t*\n\ttstfsz\ttablat\n", "\ttblrd\t*\n\tmovf\ttablat,w\n\tbtfsc\tstatus,2\n"},
    };
    for (const auto &f : forms) {
        trees_node_t *n = ctNode(NE, ctType("uc"), ctOperand(f.form, "_uc", ctType("uc")), ctConst(0, ctType("uc")));
        EXPECT_EQ(ctRun([&] { genEqConstCompare(n); }), f.notZero) << f.form;
        n = ctNode(EQ, ctType("uc"), ctOperand(f.form, "_uc", ctType("uc")), ctConst(0, ctType("uc")));
        out = ctRun([&] { genEqConstCompare(n); });
        // Searching backwards from position 0 can match only at the start, so a result of 0 means
        // that the text begins with the expected lines. The other prefix checks in these tests
        // work the same way.
        EXPECT_EQ(out.rfind(f.isZero, 0), 0u) << out;
    }
}

TEST_F(CompareTest, EqualityWithAConstantByBytes)
{
    // 0x01FF against a direct word: incf for byte 0, decf for byte 1 after
    // a bnz; == jumps to false when a byte differs.
    trees_node_t *eq = ctNode(EQ, ctType("ui"), ctOperand(ACCESS_DIRECT, "_ui"), ctConst(0x1FF, ctType("ui")));
    // Neither byte needs its constant loaded: 0FFh + 1 wraps to 0 and 1 - 1 is 0, so the zero flag
    // is set exactly when the byte is equal. Byte 0 leaves for the false label as soon as it
    // differs, and byte 1 decides the rest.
    EXPECT_EQ(ctRun([&] { genEqConstCompare(eq); }),
              "\tincf\t(_ui),w\n\tbnz\t" + ctLabel(eq, 0) + "\n\tdecf\t(_ui+1),w\n\tbtfsc\tstatus,2\n\tgoto\t" +
                  ctLabel(eq, 1) + "\n\tgoto\t" + ctLabel(eq, 0) + "\n");
    // 0x0500 != on a pointer word: a zero byte 0 loaded, byte 1 XORed; the
    // last byte leaves the pointer on it.
    trees_node_t *ne = ctNode(NE, ctType("ui"), ctOperand(ACCESS_POINTER, "_p", ctType("ui")), ctConst(0x500, ctType("ui")));
    // Byte 0 of 0x0500 is 0, so loading the operand's byte sets the zero flag without an XOR. For
    // != a difference is the true outcome, so bnz goes to label 1 and the closing skip is btfss
    // where == has btfsc.
    EXPECT_EQ(ctRun([&] { genEqConstCompare(ne); }),
              "\tmovf\tpostinc0,w\n\tbnz\t" + ctLabel(ne, 1) + "\n\tmovlw\t5\n\txorwf\tindf0,w\n\tbtfss\tstatus,2\n\tgoto\t" +
                  ctLabel(ne, 1) + "\n\tgoto\t" + ctLabel(ne, 0) + "\n");
    // The constant on the left: the memory operand is R.
    trees_node_t *swapped = ctNode(EQ, ctType("uc"), ctConst(7, ctType("uc")), ctOperand(ACCESS_DIRECT, "_uc"));
    EXPECT_EQ(ctRun([&] { genEqConstCompare(swapped); }).rfind("\tmovlw\t7\n\txorwf\t(_uc),w\n", 0), 0u);
}

TEST_F(CompareTest, FloatZeroLeavesOutTheSignBit)
{
    // -0.0 equals 0.0 with either library: the top byte without bit 7.
    auto compare = [&](uint32_t form) {
        trees_node_t *n = ctNode(EQ, ctType("f"), ctOperand(form, "_fl", ctType("f")), ctNode(FCONST, ctType("f")));
        return ctRun([&] { genEqConstCompare(n); });
    };
    // The loop below switches this global to try both libraries, so the old value is kept and put
    // back at the end of the test.
    const bool c90 = c90Library;
    for (bool library90 : {false, true}) {
        c90Library = library90;
        SCOPED_TRACE(library90 ? "C90 library" : "C99 library");
        std::string out = compare(ACCESS_DIRECT);
        // The top byte goes first so that the mask touches it alone, and the lower bytes are then
        // ORed in unmasked. For -0.0, with the bytes 00h, 00h, 80h, 80h AND 7Fh is 0 and both ORs
        // leave 0, so the zero flag reports equality.
        EXPECT_EQ(out.rfind("\tmovlw\t07fh\n\tandwf\t(_fl+2),w\n\tiorwf\t(_fl),w\n\tiorwf\t(_fl+1),w\n", 0), 0u)
            << out;
        // Through a pointer the top byte is tested alone, so that bit 7 of
        // the lower bytes still counts.
        out = compare(ACCESS_POINTER);
        // post-increment delivers the bytes from the lowest up, so the top byte comes last. The
        // lower two are ORed and left with bnz when not 0, and only then is the last byte loaded
        // and masked.
        EXPECT_NE(out.find("\tiorwf\tpostinc0,w\n\tbnz\t"), std::string::npos) << out;
        EXPECT_NE(out.find("\tmovf\tindf0,w\n\tandlw\t07fh\n\tbtfsc\tstatus,2\n"), std::string::npos) << out;
    }
    c90Library = c90;
}

TEST_F(CompareTest, EqualityOfTwoOperands)
{
    trees_node_t *n = ctNode(NE, ctType("ui"), ctOperand(ACCESS_DIRECT, "_ui"), ctOperand(ACCESS_POINTER, "_p", ctType("ui")));
    // The operand behind FSR0 is loaded into W and the direct one is XORed from memory, byte by
    // byte. The last byte is read through indf0, so the pointer is not moved past it.
    EXPECT_EQ(ctRun([&] { genEqCompare(n, 2, ACCESS_DIRECT, ACCESS_POINTER); }),
              "\tmovf\tpostinc0,w\n\txorwf\t(_ui),w\n\tbnz\t" + ctLabel(n, 1) +
                  "\n\tmovf\tindf0,w\n\txorwf\t(_ui+1),w\n\tbtfss\tstatus,2\n\tgoto\t" + ctLabel(n, 1) + "\n\tgoto\t" +
                  ctLabel(n, 0) + "\n");
    // No bytes: only the ending.
    EXPECT_EQ(ctRun([&] { genEqCompare(n, 0, ACCESS_DIRECT, ACCESS_DIRECT); }).rfind("\tbtfss\tstatus,2\n", 0), 0u);
    // Two program-memory operands would share the table pointer.
    trees_node_t *both = ctNode(EQ, ctType("uc"), ctOperand(ACCESS_PROGRAM, "_p", ctType("uc")),
                                ctOperand(ACCESS_PROGRAM, "_p", ctType("uc")));
    // EXPECT_EXIT runs the statement in a child process, so the generator can end with code 26
    // without ending the test program, and nothing it does there reaches this process.
    EXPECT_EXIT(genEqCompare(both, 1, ACCESS_PROGRAM, ACCESS_PROGRAM), ::testing::ExitedWithCode(26 & 0xff), "");
    EXPECT_EXIT(genRelCompare(both, 1, ACCESS_PROGRAM, ACCESS_PROGRAM), ::testing::ExitedWithCode(26 & 0xff), "");
    // An operand whose last level is no access form.
    trees_node_t *bare = ctNode(EQ, ctType("uc"), ctId("_uc"), ctConst(3, ctType("uc")));
    EXPECT_EXIT(genEqConstCompare(bare), ::testing::ExitedWithCode(26 & 0xff), "");
    // Form 5 lies just past the last access form, ACCESS_PROGRAM. In the next check the form is 0,
    // which lies just below the first.
    EXPECT_EXIT(genRelConstCompare(bare, 1, 5), ::testing::ExitedWithCode(26 & 0xff), "");
    EXPECT_EXIT(genEqCompare(bare, 1, ACCESS_DIRECT, 0), ::testing::ExitedWithCode(26 & 0xff), "");
}

TEST_F(CompareTest, EqualityWithAnAddress)
{
    // Each call builds new nodes, so the two compares below do not share an address operand. It
    // has a single level, the base pattern of ADDROF.
    auto address = [&] {
        trees_node_t *a = ctNode(ADDROF, ctType("*uc"), ctId("_uc"));
        a->t_npat = 1;
        a->t_pat[0] = static_cast<int16_t>(ctBase(ADDROF, 0));
        return a;
    };
    trees_node_t *n = ctNode(EQ, ctType("uc"), ctOperand(ACCESS_POINTER, "_p", ctType("*uc")), address());
    // The label is taken before any code is generated, so this also shows that the generator uses
    // a label number already present in the node.
    const std::string f = ctLabel(n, 0);
    // Unlike the compare with a constant, this one reads both bytes through postinc0, so FSR0 ends
    // one past the operand.
    EXPECT_EQ(ctRun([&] { genEqAddrCompare(n); }),
              "\tmovlw\t(_uc)\n\txorwf\tpostinc0,w\n\tbnz\t" + f + "\n\tmovlw\t(_uc+1)\n\txorwf\tpostinc0,w\n"
              "\tbtfsc\tstatus,2\n\tgoto\t" + ctLabel(n, 1) + "\n\tgoto\t" + f + "\n");
    // The address on the left, the memory operand on the right.
    n = ctNode(NE, ctType("uc"), address(), ctOperand(ACCESS_DIRECT, "_p"));
    EXPECT_EQ(ctRun([&] { genEqAddrCompare(n); }).rfind("\tmovlw\t(_uc)\n\txorwf\t(_p),w\n\tbnz\t" + ctLabel(n, 1) +
                                                            "\n\tmovlw\t(_uc+1)\n\txorwf\t(_p+1),w\n\tbtfss\tstatus,2\n",
                                                        0),
              0u);
}

TEST_F(CompareTest, RelationalWithAConstant)
{
    // 2-byte unsigned below 0x100: byte 0 skipped, decf on byte 1.
    trees_node_t *n = ctNode(LT, ctType("ui"), ctOperand(ACCESS_DIRECT, "_ui"), ctConst(0x100, ctType("ui")));
    // The low byte of 0x100 is 0 and cannot cause a borrow, so byte 1 alone decides. decf clears
    // the carry, status bit 0, only for a byte of 0. For 0x00FF byte 1 is 0, the carry is clear
    // and the jump goes to true; for 0x0100 it is 1, the carry is set and the jump goes to false.
    EXPECT_EQ(ctRun([&] { genRelConstCompare(n, 2, ACCESS_DIRECT); }),
              "\tdecf\t(_ui+1),w\n\tbtfss\tstatus,0\n\tgoto\t" + ctLabel(n, 1) + "\n\tgoto\t" + ctLabel(n, 0) + "\n");

    // Signed 2-byte below 5: one load of byte 1 gives its sign (a negative
    // operand is below) and whether it is 0; then byte 0 is subtracted.
    n = ctNode(LT, ctType("i"), ctOperand(ACCESS_DIRECT, "_si"), ctConst(5, ctType("i")));
    // Three operands show the paths. -1 has byte 1 = 0FFh, so bn goes to true. 0x0103 has byte 1 =
    // 1, so bnz goes to false. 3 has byte 1 = 0, and 3 - 5 in byte 0 borrows, which clears the
    // carry and goes to true.
    EXPECT_EQ(ctRun([&] { genRelConstCompare(n, 2, ACCESS_DIRECT); }),
              "\tmovf\t(_si+1),w\n\tbn\t" + ctLabel(n, 1) + "\n\tbnz\t" + ctLabel(n, 0) +
                  "\n\tmovlw\t5\n\tsubwf\t (_si),w\n\tbtfss\tstatus,0\n\tgoto\t" + ctLabel(n, 1) + "\n\tgoto\t" +
                  ctLabel(n, 0) + "\n");
    // A negative constant keeps the bit test of the sign.
    n = ctNode(GE, ctType("i"), ctOperand(ACCESS_DIRECT, "_si"), ctConst(-5, ctType("i")));
    // An operand with a clear sign bit is at least -5 whatever its other bits are, so the goto
    // follows directly on the bit test and the subtraction is left to negative operands.
    EXPECT_EQ(ctRun([&] { genRelConstCompare(n, 2, ACCESS_DIRECT); }).rfind("\tbtfss\t(_si+1),7\n\tgoto\t", 0), 0u);

    // Unsigned against 0 in RAM: one jump; in program memory the
    // subtraction stays.
    for (uint32_t form : {ACCESS_DIRECT, ACCESS_FRAME, ACCESS_POINTER}) {
        // No unsigned value is below 0, so < goes straight to false and >= straight to true, and
        // the operand is not read at all.
        trees_node_t *below = ctNode(LT, ctType("ui"), ctOperand(form, "_p", ctType("ui")), ctConst(0, ctType("ui")));
        EXPECT_EQ(ctRun([&] { genRelConstCompare(below, 2, form); }), "\tgoto\t" + ctLabel(below, 0) + "\n") << form;
        trees_node_t *atLeast = ctNode(GE, ctType("ui"), ctOperand(form, "_p", ctType("ui")), ctConst(0, ctType("ui")));
        EXPECT_EQ(ctRun([&] { genRelConstCompare(atLeast, 2, form); }), "\tgoto\t" + ctLabel(atLeast, 1) + "\n") << form;
    }
    n = ctNode(LT, ctType("ui"), ctOperand(ACCESS_PROGRAM, "_p", ctType("ui")), ctConst(0, ctType("ui")));
    // The bytes arrive in tablat, so the subtraction works there and its result is thrown away;
    // only the carry counts. Subtracting 0 from each byte leaves the carry set, so btfss skips the
    // first goto and the outcome is false, as in RAM.
    EXPECT_EQ(ctRun([&] { genRelConstCompare(n, 2, ACCESS_PROGRAM); }),
              "\ttblrd\t*+\n\tmovlw\t0\n\tsubwf\t tablat,f\n\ttblrd\t*\n\tmovlw\t0\n\tsubwfb\ttablat,f\n"
              "\tbtfss\tstatus,0\n\tgoto\t" +
                  ctLabel(n, 1) + "\n\tgoto\t" + ctLabel(n, 0) + "\n");

    // A volatile operand keeps its low zero bytes: every byte is read, and
    // each read is marked for the assembler optimizer.
    sym_type_t *vui = typeAddQuals(ctType("ui"), Q_VOLATILE);
    n = ctNode(LT, ctType("ui"), ctOperand(ACCESS_DIRECT, "_ui", vui), ctConst(0x100, ctType("ui")));
    EXPECT_EQ(ctRun([&] { genRelConstCompare(n, 2, ACCESS_DIRECT); }).rfind(
                  "\tmovlw\t0\n\tsubwf\t (_ui),w\t;volatile\n\tmovlw\t1\n\tsubwfb\t(_ui+1),w\t;volatile\n"
                  "\tbtfss\tstatus,0\n",
                  0),
              0u);

    // One unsigned frame byte: copied before W takes the limit.
    n = ctNode(GE, ctType("uc"), ctOperand(ACCESS_FRAME, "_p", ctType("uc")), ctConst(9, ctType("uc")));
    // plusw1 takes its offset from W, so W cannot hold the limit 9 while the byte is read. The
    // check stops at the comma because the register that receives the copy is not what is tested
    // here.
    EXPECT_EQ(ctRun([&] { genRelConstCompare(n, 1, ACCESS_FRAME); }).rfind("\tmovlw\t4\n\tmovff\tplusw1,", 0), 0u);
}

TEST_F(CompareTest, RelationalOfTwoOperands)
{
    trees_node_t *n = ctNode(LT, ctType("i"), ctOperand(ACCESS_DIRECT, "_si"), ctOperand(ACCESS_DIRECT, "_si2"));
    // The compare is given btemp as its scratch register, as the matcher would have reserved one.
    // The direct operands of this case do not make use of it.
    n->t_reg[0] = REG_BTEMP;
    // After the subtraction the left operand is smaller when the sign flag (bit 4) and the
    // overflow flag (bit 3) differ. btg flips the sign flag on overflow, so one test remains. For
    // -32768 < 1 the result is 0x7FFF with overflow: the sign flag is 0, flips to 1, and the jump
    // goes to true.
    EXPECT_EQ(ctRun([&] { genRelCompare(n, 2, ACCESS_DIRECT, ACCESS_DIRECT); }),
              "\tmovf\t(_si2),w\n\tsubwf\t(_si),w\n\tmovf\t(_si2+1),w\n\tsubwfb\t(_si+1),w\n"
              "\tbtfsc\tstatus,3\n\tbtg\tstatus,4\n\tbtfsc\tstatus,4\n\tgoto\t" +
                  ctLabel(n, 1) + "\n\tgoto\t" + ctLabel(n, 0) + "\n");
}

// ---------------------------------------------------------------- shifts

TEST_F(CompareTest, SignedByteShiftedRightByFour)
{
    trees_node_t *n = ctNode(ASSHR, ctType("c"), ctOperand(ACCESS_DIRECT, "_sc"), ctConst(4, ctType("uc")));
    // swapf replaces four shifts, and the sign is then filled in by hand. For 90h (-112) it gives
    // 09h, the AND keeps 09h, and bit 7 is set, so the OR with 240 gives F9h, which is -7 = -112 /
    // 16.
    EXPECT_EQ(ctRun([&] { genByteShift(n); }),
              "\tswapf\t(_sc),w\n\tandlw\t15\n\tbtfsc\t(_sc),7\n\tiorlw\t240\n\tmovwf\t(_sc)\n");
    // Through the FSR, and the count taken modulo 8.
    byteShiftOperand = "indf~GL";
    n = ctNode(ASSHL, ctType("uc"), ctOperand(ACCESS_POINTER, "_p", ctType("uc")), ctConst(9, ctType("uc")));
    // 9 modulo 8 is 1, so a single rotate is expected. The carry is cleared first, because rlcf
    // shifts it into bit 0.
    EXPECT_EQ(ctRun([&] { genByteShift(n); }), "\tbcf status,0\n\trlcf\tindf0\n");
}

// ------------------------------------------------------- pointer kinds

TEST_F(CompareTest, PointerKinds)
{
    // In spite of its name p1 has two bytes, the default size. b1 has one and p3 three.
    sym_type_t *p1 = ctType("*uc");
    sym_type_t *b1 = ctSized("*uc", 1);
    sym_type_t *p3 = ctPtr3("*uc");
    // Size and target flags pick the kind together: PF_CODEM alone gives 4, 6 and 8 for one, two
    // and three bytes. PF_NULL does not count as a target, so it leaves a plain pointer's kind
    // alone, while a pair such as PF_CODEM with PF_FAR on one byte ends in 0.
    struct {
        sym_type_t *type;
        std::initializer_list<uint32_t> flags;
        uint32_t kind;
    } cases[] = {
        {p1, {}, 1},
        {p1, {PF_NULL, PF_EEPROM}, 1},
        {p3, {PF_NULL}, 2},
        {b1, {}, 3},
        {b1, {PF_BANK0, PF_NULL}, 3},
        {b1, {PF_CODEM}, 4},
        {b1, {PF_CODEM, PF_FAR}, 0},
        {p1, {PF_ANYBANK}, 5},
        {p1, {PF_CODEM}, 6},
        {p1, {PF_CODEM, PF_ANYBANK}, 7},
        {p1, {PF_CODEM, PF_SECCONST}, 0},
        {p3, {PF_CODEM}, 8},
        {p3, {PF_ABSCONST}, 8},
        {p3, {PF_FAR, PF_STACKVAR}, 9},
        {p3, {PF_ACCESS}, 0},
        {p1, {PF_FUNC}, 10},
        {p3, {PF_FUNC, PF_CODEM}, 11},
    };
    int row = 0;
    for (const auto &c : cases) {
        trees_node_t *n = ctPointer(ctNode(ID, c.type), c.flags);
        EXPECT_EQ(ptrConvKind(n), c.kind) << "row " << row;
        // Kinds 1 to 3 are the pointers without a target, with one exception: kind 3 is shared by
        // a one-byte pointer with no flags and one into bank 0, and the latter does have a target.
        // The flag count tells the two apart.
        EXPECT_EQ(isTargetlessPtr(n), c.kind >= 1 && c.kind <= 3 && (c.kind != 3 || c.flags.size() == 0)) << row;
        row++;
    }
    // A pointer to a function by its type; integers by size.
    EXPECT_EQ(ptrConvKind(ctNode(ID, ctType("*(uc"))), 10u);
    EXPECT_TRUE(isFuncPtrNode(ctNode(ID, ctType("*(uc"))));
    EXPECT_EQ(ptrConvKind(ctNode(ID, ctType("c"))), 12u);
    EXPECT_EQ(ptrConvKind(ctNode(ID, ctType("ui"))), 13u);
    EXPECT_EQ(ptrConvKind(ctNode(ID, ctType("l"))), 0u);
    EXPECT_EQ(ptrConvKind(ctNode(ID, ctType("f"))), 0u);
}

// --------------------------------------------------- pointer conversions

size_t ctAt(const std::string &s, const std::string &what)
{
    return s.find(what);
}

TEST_F(CompareTest, DataPointerWidenedGetsTheMarkerOnlyWhenNotNull)
{
    // Memory to memory: the stored bytes are tested.
    sym_symbol_t *wide = declareVar("_q3", "*uc", 'g');
    // The variable is declared with the default two-byte pointer and then given the three-byte
    // type. Operands built from now on pick it up from the symbol.
    wide->s_type = ctPtr3("*uc");
    trees_node_t *src = ctPointer(ctOperand(ACCESS_DIRECT, "_p"), {PF_ANYBANK});
    trees_node_t *n = ctNode(ASSIGN, wide->s_type, ctOperand(ACCESS_DIRECT, "_q3"), src);
    std::string out = ctRun([&] { genPtrConvert(n, false); });
    // One movwf serves both cases. ORing the stored bytes leaves W at 0 with the zero flag set
    // when the pointer is null, so btfss skips the movlw and 0 is stored. For 0x0100 the OR gives
    // 1, the flag is clear, and W becomes 20h.
    EXPECT_EQ(out, "\tmovff\t_p,_q3\n\tmovff\t_p+1,_q3+1\n"
                   "\tmovf\t(_q3),w\n\tiorwf\t(_q3+1),w\n\tbtfss\tstatus,2\n\tmovlw\t020h\n\tmovwf\t(_q3+2)\n");
    // A data initializer (its one child the value) has the marker as a
    // constant.
    n = ctNode(INITOP, wide->s_type, ctPointer(ctOperand(ACCESS_DIRECT, "_p"), {PF_ANYBANK}));
    out = ctRun([&] { genPtrConvert(n, false); });
    EXPECT_EQ(out, "\tdb\tlow(_p)\n\tdb\thigh(_p)\n\tdb\t0x20\n");

    // On the frame the source is tested before 20h is stored.
    trees_node_t *frame = ctOperand(ACCESS_FRAME, "_p", wide->s_type);
    n = ctNode(ASSIGN, wide->s_type, frame, ctPointer(ctOperand(ACCESS_DIRECT, "_p"), {PF_ANYBANK}));
    // The marker has to wait in btemp, because W is needed for the frame offset 4+2 before plusw1
    // can be written.
    n->t_reg[0] = REG_BTEMP;
    out = ctRun([&] { genPtrAssign(n, false); });
    // The name _p serves twice here: as the source at its own address and, through the frame form,
    // as the destination at offset 4. The text tells them apart as (_p) and plusw1.
    EXPECT_EQ(out.rfind("\tmovf\t(_p),w\n\tiorwf\t(_p+1),w\n\tbtfss\tstatus,2\n\tmovlw\t20h\n\tmovwf\tbtemp\n"
                        "\tmovlw\t4+2\n\tmovff\tbtemp,plusw1\n",
                        0),
              0u)
        << out;
    EXPECT_NE(ctAt(out, "\tmovlw\t4+0\n\tmovff\t_p,plusw1\n"), std::string::npos) << out;
    // A one-byte bank 0 pointer: its one byte is tested.
    trees_node_t *byteSrc = ctPointer(ctOperand(ACCESS_DIRECT, "_uc"), {PF_BANK0});
    sym_type_t *b1 = ctSized("*uc", 1);
    // The type is replaced after the flags are set, which turns the plain byte variable into a
    // one-byte pointer while its direct address stays the same.
    byteSrc->t_type = b1;
    n = ctNode(ASSIGN, wide->s_type, ctOperand(ACCESS_FRAME, "_p", wide->s_type), byteSrc);
    out = ctRun([&] { genPtrAssign(n, false); });
    // With a single source byte the load alone sets the zero flag, so no iorwf appears.
    EXPECT_EQ(out.rfind("\tmovf\t(_uc),w\n\tbtfss\tstatus,2\n\tmovlw\t20h\n", 0), 0u) << out;
    // A constant keeps 20h.
    n = ctNode(ASSIGN, wide->s_type, ctOperand(ACCESS_FRAME, "_p", wide->s_type),
               ctPointer(ctOperand(ACCESS_DIRECT, "_p"), {PF_ANYBANK}));
    out = ctRun([&] { genPtrAssign(n, true); });
    EXPECT_EQ(out.rfind("\tmovlw\t20h\n", 0), 0u) << out;

    // FORCE into the result registers: byte 2 last, from those registers.
    trees_node_t *ret = ctNode(FORCE, wide->s_type, ctPointer(ctOperand(ACCESS_FRAME, "_p"), {PF_ANYBANK}));
    ret->t_reg[0] = REG_BTEMP;
    out = ctRun([&] { genPtrAssign(ret, false); });
    const size_t byte0 = ctAt(out, "\tmovlw\t4+0\n"), test = ctAt(out, "\tbtfss\tstatus,2\n\tmovlw\t20h\n");
    EXPECT_NE(byte0, std::string::npos) << out;
    EXPECT_NE(test, std::string::npos) << out;
    EXPECT_LT(byte0, test) << out;
    // A missing text gives npos, the largest size_t, so this check also fails when byte 1 is not
    // written at all. The order proved is byte 1, byte 0, then the null test that makes byte 2.
    EXPECT_LT(ctAt(out, "\tmovlw\t4+1\n"), byte0) << out;
}

TEST_F(CompareTest, MixedPointerWidenedOnTheFrame)
{
    sym_type_t *p3 = ctPtr3("*uc");
    trees_node_t *n = ctNode(ASSIGN, p3, ctOperand(ACCESS_FRAME, "_p", p3),
                             ctPointer(ctOperand(ACCESS_DIRECT, "_p"), {PF_CODEM, PF_ANYBANK}));
    // Makes sure that the flags give the mixed kind before the text is compared, so a change in
    // ptrConvKind is not mistaken for one in the conversion.
    ASSERT_EQ(ptrConvKind(n->t_right), 7u);
    const std::string out = ctRun([&] { genPtrAssign(n, false); });
    // The second label is outcome label 1 with another 1 appended, so the code gets an extra local
    // label without allocating a number.
    const std::string one = ctLabel(n, 1), mark = one + "1";
    // Byte 2 is cleared first, so the paths that jump to the end leave it 0. A null pointer does
    // so at once. Otherwise cpfsgt skips when the high byte is above that of the last RAM address:
    // with __ramtop at 0600h the limit is 5, so 0x05FF gets bit 5 (20h) and 0x0600 does not.
    EXPECT_EQ(out.rfind("\tmovlw\t4+2\n\tclrf\tplusw1\n\tmovf\t(_p),w\n\tiorwf\t(_p+1),w\n\tbtfsc\tstatus,2\n\tgoto\t" + one +
                            "\n\tmovlw\thigh __ramtop-1\n\tcpfsgt\t(_p+1)\n\tgoto\t" + mark + "\n\tgoto\t" + one +
                            "\n" + mark + ":\n\tmovlw\t4+2\n\tbsf\tplusw1,5\n" + one + ":\n",
                        0),
              0u)
        << out;
}

// Every source kind, destination size and way of writing: whole texts, and
// the marker of a data pointer only behind its null test.
TEST_F(CompareTest, EveryConversionKindWritesWholeTexts)
{
    // One source for each kind from 0 to 14, with the kind it must give. The kind is checked again
    // in the loop, so a row that stops matching fails there and not in the text checks.
    struct Source {
        sym_type_t *type;
        std::initializer_list<uint32_t> flags;
        uint32_t kind;
    } sources[] = {
        {ctSized("*uc", 3), {PF_ACCESS}, 0},
        {ctSized("*uc", 2), {}, 1},
        {ctSized("*uc", 3), {}, 2},
        {ctSized("*uc", 1), {}, 3},
        {ctSized("*uc", 1), {PF_CODEM}, 4},
        {ctSized("*uc", 2), {PF_ANYBANK}, 5},
        {ctSized("*uc", 2), {PF_CODEM}, 6},
        {ctSized("*uc", 2), {PF_CODEM, PF_ANYBANK}, 7},
        {ctSized("*uc", 3), {PF_CODEM}, 8},
        {ctSized("*uc", 3), {PF_FAR, PF_ANYBANK}, 9},
        {ctType("*(uc"), {}, 10},
        {ctSized("*uc", 3), {PF_FUNC}, 11},
        {ctType("uc"), {}, 12},
        {ctType("ui"), {}, 13},
        {ctType("utx"), {}, 14},
    };
    sym_symbol_t *reentrant = makeSym("_f", "(uc");
    reentrant->s_flags2 |= S2_REENTRANT;
    // How the value arrives or is written: copied from memory, flagged as a constant, held in
    // registers, laid down as db data, or returned through FORCE.
    enum Way { MEMORY, CONSTANT, REGISTERS, INITIALIZER, RESULT };
    for (const Source &src : sources)
        for (uint32_t d = 1; d <= 3; d++)
            for (Way way : {MEMORY, CONSTANT, REGISTERS, INITIALIZER, RESULT})
                for (bool frame : {false, true}) {
                    // An initializer is data and has no frame form, and FORCE is tried through
                    // genPtrAssign only, which the frame flag selects. Kind 7 is left out for
                    // constants and initializers, since its marker depends on a compare with the
                    // top of RAM when the program runs.
                    if ((way == INITIALIZER && frame) || (way == RESULT && !frame) ||
                        (src.kind == 7 && (way == CONSTANT || way == INITIALIZER)))
                        continue;
                    sym_type_t *dt = ctSized("*uc", d);
                    trees_node_t *from = ctOperand(ACCESS_DIRECT, "_p", src.type);
                    if (way == REGISTERS) {
                        from = ctNode(REG, src.type);
                        // A value already in registers is described twice: t_val names the
                        // register of the REG node and t_ret[0] the place where its one matched
                        // level left the result.
                        from->t_val = REG_BTEMP;
                        from->t_npat = 1;
                        from->t_ret[0] = REG_BTEMP;
                    }
                    ctPointer(from, src.flags);
                    trees_node_t *n;
                    if (way == RESULT) {
                        n = ctNode(FORCE, dt, from);
                        // The returned value is read from the frame, so the source node is built
                        // anew and needs its target flags again. They belong to the node and not
                        // to the name.
                        from = ctOperand(ACCESS_FRAME, "_p", src.type);
                        ctPointer(from, src.flags);
                        n->t_left = from;
                    } else if (way == INITIALIZER) {
                        n = ctNode(INITOP, dt, from);
                    } else {
                        n = ctNode(ASSIGN, dt, ctOperand(frame ? ACCESS_FRAME : ACCESS_DIRECT, "_q", dt), from);
                    }
                    ASSERT_EQ(ptrConvKind(from), src.kind);
                    n->t_reg[0] = REG_BTEMP;
                    // The register case runs inside a function marked reentrant, the others with
                    // no current function. The pointer is cleared right after the call, so the
                    // next combination does not inherit it.
                    cg_curfunc = way == REGISTERS ? reentrant : nullptr;
                    const std::string out = ctRun([&] {
                        if (frame)
                            genPtrAssign(n, way == CONSTANT);
                        else
                            genPtrConvert(n, way == CONSTANT);
                    });
                    cg_curfunc = nullptr;
                    const std::string what = "kind " + std::to_string(src.kind) + " to " + std::to_string(d) +
                                             " way " + std::to_string(way) + (frame ? " frame" : "") + "\n" + out;
                    // A percent sign or the word (null) in the text would be left over from a
                    // format string that was not filled in or was given a null string.
                    EXPECT_EQ(out.find('%'), std::string::npos) << what;
                    EXPECT_EQ(out.find("(null)"), std::string::npos) << what;
                    EXPECT_NE(out, "") << what;
                    if (way == INITIALIZER) {
                        // An initializer must write one db line for each byte of the destination,
                        // whatever the size of the source.
                        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), static_cast<long>(d)) << what;
                        // The value's kind decides the upper bytes.
                        if (d == 3 && (src.kind == 3 || src.kind == 5)) {
                            EXPECT_NE(out.find("\tdb\t0x20\n"), std::string::npos) << what;
                        }
                    }
                    // The bytes that mark the target kind, behind a null test.
                    const size_t marker = out.find(src.kind == 4   ? "low highword(__smallconst)"
                                                   : src.kind == 6 ? "low highword(__mediumconst)"
                                                                   : "20h\n");
                    // Kind 7 is not in this range: it sets its marker with bsf after an address
                    // compare, so the text searched for here does not occur in it.
                    const bool marked = src.kind >= 3 && src.kind <= 6;
                    if (d == 3 && marked && way != CONSTANT && way != INITIALIZER) {
                        // An assertion, because the next line searches backwards from this
                        // position, and from npos it would search the whole text and could pass
                        // without a marker.
                        ASSERT_NE(marker, std::string::npos) << what;
                        EXPECT_NE(out.rfind("btfss\tstatus,2", marker), std::string::npos) << what;
                    }
                    if (d < 3) {
                        // A destination of one or two bytes has no byte 2, so the marker must not
                        // appear.
                        EXPECT_EQ(marker, std::string::npos) << what;
                    }
                    // A one-byte code pointer also lacks byte 1, which comes from the const area
                    // too. A null pointer must stay null there as well, so this byte needs its own
                    // null test in front.
                    const size_t high = out.find("movlw\thigh(__smallconst)");
                    if (d >= 2 && src.kind == 4 && way != CONSTANT && way != INITIALIZER) {
                        ASSERT_NE(high, std::string::npos) << what;
                        EXPECT_NE(out.rfind("btfss\tstatus,2", high), std::string::npos) << what;
                    }
                }
}

// ------------------------------------------------------------ simulator

// The data of a run: the left operand at 020h, the right one at 028h, on
// the frame at fsr1+4 and fsr1+12, through fsr0 and fsr2, or in program
// memory after the code; one result byte per case from 100h.
const char *const SIM_HEAD = "\tpsect text\n"
                             "status\tequ\t0FD8h\ntablat\tequ\t0FF5h\nwreg\tequ\t0FE8h\n"
                             "tblptrl\tequ\t0FF6h\ntblptrh\tequ\t0FF7h\ntblptru\tequ\t0FF8h\n"
                             "indf0\tequ\t0FEFh\npostinc0\tequ\t0FEEh\nplusw0\tequ\t0FEBh\n"
                             "plusw1\tequ\t0FE3h\n"
                             "indf2\tequ\t0FDFh\npostinc2\tequ\t0FDEh\nplusw2\tequ\t0FDBh\n"
                             "btemp\tequ\t030h\n"
                             "_uc\tequ\t020h\n_sc\tequ\t020h\n_ui\tequ\t020h\n_si\tequ\t020h\n"
                             "_ut\tequ\t020h\n_st\tequ\t020h\n_ul\tequ\t020h\n_sl\tequ\t020h\n"
                             "_uc2\tequ\t028h\n_sc2\tequ\t028h\n_ui2\tequ\t028h\n_si2\tequ\t028h\n"
                             "_ut2\tequ\t028h\n_st2\tequ\t028h\n_ul2\tequ\t028h\n_sl2\tequ\t028h\n"
                             "_p\tequ\t020h\n_q3\tequ\t024h\n__ramtop\tequ\t0600h\n"
                             "__smallconst\tequ\t04000h\n__mediumconst\tequ\t012000h\n"
                             "\tlfsr\t1,01Ch\n";

// One case of a simulated program. The code parts run one after the other, and the data parts are
// gathered behind the final sleep, so tables in program memory are not executed.
struct SimCase {
    std::string code, data;
    std::vector<uint8_t> want; // the result bytes the case stores
};

// An integer type as the simulator tests need it: its type string, the variables that hold the
// left and right operand, its size in bytes, and whether the host should read it as signed.
struct SimType {
    const char *p1, *left, *right;
    uint32_t size;
    bool isSigned;
};
const SimType SIM_TYPES[] = {
    {"uc", "_uc", "_uc2", 1, false},
    {"c", "_sc", "_sc2", 1, true},
    {"ui", "_ui", "_ui2", 2, false},
    {"i", "_si", "_si2", 2, true},
    {"utx", "_ut", "_ut2", 3, false},
    {"tx", "_st", "_st2", 3, true},
    {"ul", "_ul", "_ul2", 4, false},
    {"l", "_sl", "_sl2", 4, true},
};

// Gives the host's reading of a bit pattern: cut to the type's width, then less 2^bits when the
// sign bit is set. For a signed byte 80h gives 128 - 256 = -128. The shift needs a width below 64
// bits; the types here have at most 32.
int64_t simValue(uint64_t raw, const SimType &t)
{
    const uint32_t bits = 8 * t.size;
    raw &= (1ull << bits) - 1;
    if (t.isSigned && (raw >> (bits - 1)))
        return static_cast<int64_t>(raw) - static_cast<int64_t>(1ull << bits);
    return static_cast<int64_t>(raw);
}

bool simFits(uint64_t v, const SimType &t)
{
    // The size test comes first because a shift by 64 bits is undefined in C++.
    return t.size >= 8 || v < (1ull << (8 * t.size));
}

// Indexed by access form like the table in ctOperand, with an unused entry 0.
const char *const FORM_NAMES[5] = {"", "direct", "frame", "pointer", "program"};

// The operand's value where its form reaches it, before the case's code.
void simPlace(SimCase *c, size_t index, uint32_t form, bool second, uint64_t value, uint32_t size)
{
    const char *at = second ? "028h" : "020h";
    if (form == ACCESS_PROGRAM) {
        // The case index makes the table name unique within the program: case 7 has t7l for its
        // left operand and t7r for its right one.
        const std::string table = "t" + std::to_string(index) + (second ? "r" : "l");
        c->code += "\tmovlw\tlow(" + table + ")\n\tmovwf\ttblptrl,c\n\tmovlw\thigh(" + table +
                   ")\n\tmovwf\ttblptrh,c\n\tclrf\ttblptru,c\n";
        c->data += table + ":\n\tdb\t";
        // The lowest byte goes first, the order in which the generated code reads it: 0x1234
        // becomes db 52,18.
        for (uint32_t i = 0; i < size; i++)
            c->data += (i ? "," : "") + std::to_string((value >> (8 * i)) & 0xFF);
        c->data += "\n";
        return;
    }
    // The direct, frame and pointer forms share these bytes. SIM_HEAD sets FSR1 to 01Ch, so frame
    // offset 4 is 020h and offset 12 is 028h, and the frame form needs nothing more.
    for (uint32_t i = 0; i < size; i++)
        c->code += "\tmovlw\t" + std::to_string((value >> (8 * i)) & 0xFF) + "\n\tmovwf\t" + at + "+" +
                   std::to_string(i) + ",c\n";
    // The FSR is loaded anew for each case, because the post-increments of the case before have
    // moved it.
    if (form == ACCESS_POINTER)
        c->code += std::string("\tlfsr\t") + (second ? "2," : "0,") + at + "\n";
}

trees_node_t *simOperand(uint32_t form, const SimType &t, bool second)
{
    trees_node_t *n = ctOperand(form, second ? t.right : t.left, ctType(t.p1), second);
    n->t_reg[0] = n->t_reg[1] = REG_BTEMP; // the copy of a frame byte
    return n;
}

// The compare's labels store 1 or 0.
std::string simOutcome(trees_node_t *n, size_t index)
{
    // Named after the case so that all of them can stand in one program. The true part jumps here
    // to pass over the false part.
    const std::string done = "d" + std::to_string(index);
    char store[64];
    // The case's result byte lies at 100h plus its index, so case 10 stores to 010Ah. The leading
    // 0 keeps the assembler from reading a hex number as a name.
    snprintf(store, sizeof store, "\tmovff\twreg,0%zXh\n", 0x100 + index);
    return ctLabel(n, 1) + ":\n\tmovlw\t1\n\tgoto\t" + done + "\n" + ctLabel(n, 0) + ":\n\tmovlw\t0\n" + done +
           ":\n" + store;
}

// Assembles all cases into one program, runs it once and compares the RAM from 100h with the
// wanted bytes. A case must therefore store its results exactly where the sum of the earlier
// result sizes puts them.
void simRun(const std::vector<SimCase> &cases, const std::string &what)
{
    std::string source = SIM_HEAD, data;
    for (const auto &c : cases) {
        source += c.code;
        data += c.data;
    }
    // sleep ends the run before the tables, which would otherwise be executed as instructions.
    source += "\tsleep\n" + data;
    ScratchDir dir;
    zsim_runopts_t opts;
    // A wrong jump that loops uses up these steps. The run then ends for a reason other than
    // sleep, and the check of r.stop fails.
    opts.max_steps = 400000;
    const zsim_result_t r = zsim_runSource(dir.path(), "p", source, opts);
    ASSERT_TRUE(r.built) << what << "\n" << r.messages << source.substr(0, 3000);
    // Even a run that assembled must have left no messages, so a warning fails the test too.
    EXPECT_EQ(r.messages, "") << what;
    ASSERT_EQ(r.stop, ZSIM_SLEEP) << what;
    int wrong = 0;
    // Runs on across the cases and is not reset, since a case may want one byte or three. No case
    // is started after ten wrong bytes, which keeps the report readable.
    size_t at = 0x100;
    for (size_t i = 0; i < cases.size() && wrong < 10; i++)
        for (size_t b = 0; b < cases[i].want.size(); b++, at++)
            if (r.ram[at] != cases[i].want[b]) {
                ADD_FAILURE() << what << " case " << i << " byte " << b << ": got " << int(r.ram[at]) << "\n"
                              << cases[i].code;
                wrong++;
            }
}

// Like ctRun, but the text is left as it was written. The assembler needs the bank switches and
// access suffixes that ctPlain removes.
std::string ctCode(const std::function<void()> &code)
{
    ctOut.clear();
    code();
    emitEndLine();
    return ctOut;
}

// An operator other than EQ, NE and LT is taken as >=, so the callers pass only these four.
bool simWant(uint32_t op, int64_t a, int64_t b)
{
    return op == EQ ? a == b : op == NE ? a != b : op == LT ? a < b : a >= b;
}

TEST_F(CompareTest, ComparesWithConstantsRun)
{
    const uint64_t constants[] = {0, 1, 0xFF, 0x100, 5, 0x10000, 0xFFFFFF, 0x80000000};
    const uint64_t narrow[] = {0, 1, 4, 5, 6, 0x7F, 0x80, 0xFE, 0xFF, 0x100, 0x101, 0x1FF, 0x7FFF, 0x8000, 0xFEFF, 0xFFFF};
    const uint64_t wide[] = {0, 1, 5, 0xFF, 0x100, 0xFFFF, 0x10000, 0x10001, 0xFFFFFF, 0x800000, 0x1000000,
                             0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
    // Each operator and access form gets two programs, one for the one- and two-byte types and one
    // for the three- and four-byte types.
    for (uint32_t op : {EQ, NE, LT, GE})
        for (uint32_t form = ACCESS_DIRECT; form <= ACCESS_PROGRAM; form++)
            for (bool wideRun : {false, true}) {
                std::vector<SimCase> cases;
                for (const SimType &t : SIM_TYPES) {
                    if ((t.size > 2) != wideRun)
                        continue;
                    for (uint64_t c : constants) {
                        // A constant wider than the type is left out and not truncated, which
                        // would only repeat a smaller one.
                        if (!simFits(c, t))
                            continue;
                        for (uint64_t v : wideRun ? std::vector<uint64_t>(std::begin(wide), std::end(wide))
                                                  : std::vector<uint64_t>(std::begin(narrow), std::end(narrow))) {
                            if (!simFits(v, t))
                                continue;
                            // The constant is read in the type's own signedness, so 0xFF is
                            // compared as -1 for a signed byte and as 255 for an unsigned one,
                            // just as the operand is.
                            const int64_t cv = simValue(c, t);
                            trees_node_t *n =
                                ctNode(op, ctType("uc"), simOperand(form, t, false), ctConst(cv, ctType(t.p1)));
                            SimCase sc;
                            simPlace(&sc, cases.size(), form, false, v, t.size);
                            sc.code += ctCode([&] {
                                if (op == EQ || op == NE)
                                    genEqConstCompare(n);
                                else
                                    genRelConstCompare(n, t.size, form);
                            });
                            // A one-byte != 0 leaves the jump to the template.
                            if (op == NE && c == 0 && t.size == 1)
                                sc.code += "\tgoto\t" + ctLabel(n, 1) + "\n\tgoto\t" + ctLabel(n, 0) + "\n";
                            // The index is taken before the push, so it equals the case's final
                            // place in the vector, which is where simRun looks for the byte.
                            sc.code += simOutcome(n, cases.size());
                            sc.want = {simWant(op, simValue(v, t), cv)};
                            cases.push_back(sc);
                        }
                    }
                }
                simRun(cases, std::string(lex_opspell[op]) + " " + FORM_NAMES[form] + (wideRun ? " wide" : ""));
            }
}

// The matcher covers direct operands as the rules say.
TEST_F(CompareTest, MatchedOperandsAreDirect)
{
    trees_node_t *n = ctNode(LT, ctType("uc"), ctId("_ui"), ctConst(3, ctType("ui")));
    // The operands carry no pattern levels here, unlike those of ctOperand. genMatch has to fill
    // them in, and 0 means that it found a cover.
    ASSERT_EQ(genMatch(n, CGEN_STMT, cg_freeRegs), 0);
    EXPECT_EQ(operandAccessForm(n->t_left), ACCESS_DIRECT);
    n = ctNode(EQ, ctType("uc"), ctId("_ui"), ctId("_ui2"));
    ASSERT_EQ(genMatch(n, CGEN_STMT, cg_freeRegs), 0);
    EXPECT_EQ(operandAccessForm(n->t_right), ACCESS_DIRECT);
}

TEST_F(CompareTest, ComparesOfTwoOperandsRun)
{
    const uint64_t pairs[][2] = {{0, 0},         {1, 0},         {0, 1},          {5, 5},
                                 {0x7F, 0x80},   {0x80, 0x7F},   {0xFF, 0},       {0, 0xFF},
                                 {0x100, 0xFF},  {0xFF, 0x100},  {0x8000, 1},     {1, 0x8000},
                                 {0x1234, 0x1234}, {0x1234, 0x1235}, {0xFFFF, 0x7FFF}, {0x10000, 0xFFFF},
                                 {0x800000, 0x7FFFFF}, {0x12345678, 0x12345678}, {0x80000000, 0x7FFFFFFF},
                                 {0xFFFFFFFF, 0}, {0x01000000, 0x00FFFFFF}};
    for (uint32_t fl = ACCESS_DIRECT; fl <= ACCESS_PROGRAM; fl++)
        for (uint32_t fr = ACCESS_DIRECT; fr <= ACCESS_PROGRAM; fr++) {
            // Both operands would need the table pointer, and the generator exits on this pair, as
            // EqualityOfTwoOperands checks.
            if (fl == ACCESS_PROGRAM && fr == ACCESS_PROGRAM)
                continue;
            std::vector<SimCase> cases;
            for (uint32_t op : {EQ, NE, LT, GE})
                for (const SimType &t : SIM_TYPES)
                    for (const auto &pr : pairs) {
                        if (!simFits(pr[0], t) || !simFits(pr[1], t))
                            continue;
                        // The right operand is built as a second one, which gives it FSR2 in the
                        // pointer form and offset 12 on the frame. Both can then be live at once.
                        trees_node_t *n = ctNode(op, ctType("uc"), simOperand(fl, t, false), simOperand(fr, t, true));
                        n->t_reg[0] = REG_BTEMP;
                        SimCase sc;
                        simPlace(&sc, cases.size(), fl, false, pr[0], t.size);
                        simPlace(&sc, cases.size(), fr, true, pr[1], t.size);
                        sc.code += ctCode([&] {
                            if (op == EQ || op == NE)
                                genEqCompare(n, t.size, fl, fr);
                            else
                                genRelCompare(n, t.size, fl, fr);
                        });
                        sc.code += simOutcome(n, cases.size());
                        sc.want = {simWant(op, simValue(pr[0], t), simValue(pr[1], t))};
                        cases.push_back(sc);
                    }
            simRun(cases, std::string(FORM_NAMES[fl]) + " with " + FORM_NAMES[fr]);
        }
}

TEST_F(CompareTest, ByteShiftsRun)
{
    const uint32_t values[] = {0x00, 0x01, 0x7F, 0x80, 0xFF};
    std::vector<SimCase> cases;
    for (const char *operand : {"(L)E2L", "indf~GL"})
        for (uint32_t op : {ASSHL, ASSHR})
            for (const SimType &t : {SIM_TYPES[0], SIM_TYPES[1]})
                for (uint32_t k = 1; k <= 7; k++)
                    for (uint32_t v : values) {
                        // The two operand texts stand for two ways of reaching the byte, and the
                        // first character is enough to tell which one this is.
                        const uint32_t form = operand[0] == '(' ? ACCESS_DIRECT : ACCESS_POINTER;
                        trees_node_t *n = ctNode(op, ctType(t.p1), simOperand(form, t, false), ctConst(k, ctType("uc")));
                        SimCase sc;
                        simPlace(&sc, cases.size(), form, false, v, 1);
                        byteShiftOperand = operand;
                        sc.code += ctCode([&] { genByteShift(n); });
                        char store[64];
                        // The shift works in place, so the result is read back from 020h, where
                        // both the direct and the pointer operand lie.
                        snprintf(store, sizeof store, "\tmovff\t020h,0%zXh\n", 0x100 + cases.size());
                        sc.code += store;
                        if (op == ASSHL)
                            sc.want = {static_cast<uint8_t>(v << k)};
                        else if (t.isSigned)
                            sc.want = {static_cast<uint8_t>(static_cast<int8_t>(v) >> k)};
                        else
                            sc.want = {static_cast<uint8_t>(v >> k)};
                        cases.push_back(sc);
                    }
    simRun(cases, "byte shifts");
}

// A pointer of 1 or 2 bytes widened to 3 in memory and on the frame (at
// 028h): a null pointer stays null; else 20h in the top byte of a data
// pointer, of a mixed one only when it holds a RAM address, and the const
// area's bytes for a code pointer.
TEST_F(CompareTest, PointerConversionsRun)
{
    sym_symbol_t *wide = declareVar("_q3", "*uc", 'g');
    wide->s_type = ctPtr3("*uc");
    sym_type_t *b1 = ctSized("*uc", 1);
    struct Source {
        std::initializer_list<uint32_t> flags;
        uint32_t size, kind;
    } sources[] = {{{PF_BANK0}, 1, 3}, {{PF_ANYBANK}, 2, 5}, {{PF_CODEM, PF_ANYBANK}, 2, 7},
                   {{PF_CODEM}, 1, 4}, {{PF_CODEM}, 2, 6}};
    const uint32_t values[] = {0, 1, 0x20, 0x100, 0x5FF, 0x600, 0x8000, 0xFFFF};
    std::vector<SimCase> cases;
    // Counts result bytes and not cases, since each conversion stores three. It stands in for the
    // case index when the result addresses are made.
    size_t slot = 0;
    for (bool frame : {false, true})
        for (const Source &src : sources)
            for (uint32_t v : values) {
                if (src.size == 1 && v > 0xFF)
                    continue;
                trees_node_t *from = ctPointer(ctOperand(ACCESS_DIRECT, "_p", src.size == 1 ? b1 : nullptr), src.flags);
                // Built as a second operand, so on the frame it lies at offset 12, which is 028h.
                // The direct form is _q3 at 024h, and neither overlaps the source at 020h.
                trees_node_t *to = ctOperand(frame ? ACCESS_FRAME : ACCESS_DIRECT, "_q3", wide->s_type, true);
                trees_node_t *n = ctNode(ASSIGN, wide->s_type, to, from);
                n->t_reg[0] = REG_BTEMP;
                ASSERT_EQ(ptrConvKind(from), src.kind);
                SimCase sc;
                simPlace(&sc, slot, ACCESS_DIRECT, false, v, src.size);
                // The destination starts as garbage.
                for (const char *at : {"024h", "025h", "026h", "028h", "029h", "02Ah"})
                    sc.code += std::string("\tsetf\t") + at + ",c\n";
                if (src.size == 1)
                    sc.code += "\tsetf\t021h,c\n";
                sc.code += ctCode([&] { frame ? genPtrAssign(n, false) : genPtrConvert(n, false); });
                const uint32_t dest = frame ? 0x28 : 0x24;
                for (uint32_t b = 0; b < 3; b++) {
                    char store[64];
                    snprintf(store, sizeof store, "\tmovff\t0%Xh,0%zXh\n", dest + b, 0x100 + slot + b);
                    sc.code += store;
                }
                slot += 3;
                // Data pointers get 20h, code pointers the const area's
                // high bytes (04000h and 012000h).
                const bool ram = src.kind != 7 || (v >> 8) <= (0x5FF >> 8);
                // From __mediumconst only the top byte is taken, since a two-byte pointer has its
                // own lower ones: 0x0100 becomes 0x010100. A one-byte code pointer also gets byte
                // 1 from __smallconst, so 0x20 becomes 0x4020. The OR equals an addition because
                // these bits are still 0 in the source.
                const uint32_t mark = src.kind == 4 ? 0x4000 : src.kind == 6 ? 0x10000 : ram ? 0x200000 : 0;
                // Null is checked before any marker is added, so a null pointer is expected as
                // three zero bytes for every kind.
                const uint32_t want = v == 0 ? 0 : v | mark;
                sc.want = {static_cast<uint8_t>(want), static_cast<uint8_t>(want >> 8),
                           static_cast<uint8_t>(want >> 16)};
                cases.push_back(sc);
            }
    simRun(cases, "pointer conversions");
}

// The rules' templates reach the same code through the template actions:
// compares with constants and of two operands, and shifts, matched and
// printed as statements.
TEST_F(CompareTest, TemplatesRunThroughTheActions)
{
    const uint32_t values[] = {0, 1, 5, 0x7F, 0x80, 0xFF, 0x100, 0x8000, 0xFFFF};
    std::vector<SimCase> cases;
    // Adds one case that goes through genExpr. The value b is placed only for compares of two
    // operands; for the others it is ignored.
    auto add = [&](trees_node_t *n, uint32_t a, uint32_t b, const SimType &t, bool twoOperands, uint8_t want) {
        SimCase sc;
        simPlace(&sc, cases.size(), ACCESS_DIRECT, false, a, t.size);
        if (twoOperands)
            simPlace(&sc, cases.size(), ACCESS_DIRECT, true, b, t.size);
        n->t_reg[0] = REG_BTEMP;
        // Nothing was annotated by hand: genExpr matches the tree against the rules and prints the
        // chosen template, whose actions call the functions tested directly above.
        sc.code += ctCode([&] { genExpr(n); });
        // A shift leaves its value in place at 020h and is read back from there. A compare ends in
        // jumps, so simOutcome supplies its labels.
        if (n->t_op == ASSHL || n->t_op == ASSHR) {
            char store[64];
            snprintf(store, sizeof store, "\tmovff\t020h,0%zXh\n", 0x100 + cases.size());
            sc.code += store;
        } else {
            sc.code += simOutcome(n, cases.size());
        }
        sc.want = {want};
        cases.push_back(sc);
    };
    for (const SimType &t : SIM_TYPES)
        for (uint32_t v : values) {
            // The values go up to 0xFFFF, so only the one-byte types have to leave some out.
            if (t.size == 1 && v > 0xFF)
                continue;
            for (uint32_t op : {LT, GE, EQ}) {
                const int64_t c = simValue(5, t);
                // Built without ctConst on purpose of the matcher, which assigns the pattern
                // levels itself.
                trees_node_t *cn = ctNode(CONST, ctType(t.p1));
                cn->t_val = c;
                add(ctNode(op, ctType("uc"), ctId(t.left), cn), v, 0, t, false, simWant(op, simValue(v, t), c));
                // The right operand 0x80 is -128 for a signed byte but 128 for the wider signed
                // types, so the same bits test both signs.
                add(ctNode(op, ctType("uc"), ctId(t.left), ctId(t.right)), v, 0x80, t, true,
                    simWant(op, simValue(v, t), simValue(0x80, t)));
            }
            if (t.size == 1) {
                trees_node_t *k = ctNode(CONST, ctType("uc"));
                k->t_val = 3;
                const uint8_t shifted = t.isSigned ? static_cast<uint8_t>(static_cast<int8_t>(v) >> 3)
                                                   : static_cast<uint8_t>(v >> 3);
                add(ctNode(ASSHR, ctType(t.p1), ctId(t.left), k), v, 0, t, false, shifted);
            }
        }
    simRun(cases, "through the templates");
}

} // namespace
