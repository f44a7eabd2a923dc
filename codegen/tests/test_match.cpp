// The tree matcher and the template expander on the test rule set
// (rules/toy/match.rules), and the code they print run on the simulator.
#include <pthread.h>

#include <algorithm>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cg_emit.h"
#include "cg_fixture.h"
#include "cg_settings.h"
#include "cg_target.h"
#include "cgen.h"
#include "lex.h"
#include "mach.h"
#include "optim_func.h"
#include "mtoy_states.h"
#include "mtoy_tables.h"
#include "ptrset.h"
#include "regs.h"
#include "scratch.h"
#include "trees.h"
#include "vector.h"
#include "zsim_harness.h"

namespace {

std::string mtOut;

void mtCapture(const char *text, size_t n)
{
    mtOut.append(text, n);
}

class MatchTest : public CodegenTest {
protected:
    const cgen_tables_t *previous = nullptr;
    void SetUp() override
    {
        CodegenTest::SetUp();
        trees_nodes_reset();
        lexTellMessagePosition();
        emit_reset();
        mtOut.clear();
        emit_setWriter(mtCapture);
        emit_setPsectCheck([](bool) {});
        previous = cgen_install(&mtoy_tableSet);
        data_stack_model = STACK_COMPILED;
        regReset();
        mach_regSetup();
        expand_reset();
        declareVar("_x", "uc", 'g');
        declareVar("_y", "uc", 'g');
        declareVar("_w", "ui", 'g');
        declareVar("_d", "ul", 'g');
    }
    void TearDown() override
    {
        suppress_output = false;
        cg_curfunc = nullptr;
        cgen_install(previous);
        emit_reset();
        regReset();
        CodegenTest::TearDown();
    }
};

trees_node_t *mtConst(int64_t v, const char *type = "uc")
{
    trees_node_t *n = cgNode(CONST, type);
    n->t_val = v;
    return n;
}

// The pattern whose code (or first value) template is the text.
uint32_t mtPattern(const char *text)
{
    for (uint32_t k = 1; k < mtoy_tableSet.patternCount; k++) {
        const cgen_pattern_t &p = mtoy_tableSet.patterns[k];
        if ((p.codeTemplate && strcmp(p.codeTemplate, text) == 0))
            return k;
    }
    ADD_FAILURE() << "no pattern " << text;
    return 0;
}

trees_node_t *mtAssign(trees_node_t *rhs)
{
    return cgNode(ASSIGN, "uc", cgId("_x"), rhs);
}

TEST_F(MatchTest, ByteAdditionPrintsTheGoldenText)
{
    genExpr(mtAssign(cgNode(PLUS, "uc", cgId("_y"), mtConst(1))));
    std::ifstream golden(QV8_TEST_DATA "/tests/golden/match_add.as");
    std::stringstream want;
    want << golden.rdbuf();
    EXPECT_EQ(mtOut, want.str());
    for (const auto &line : cg_lines)
        ADD_FAILURE() << line;
}

TEST_F(MatchTest, AStatementWithoutPatternReports712AndTheRunGoesOn)
{
    trees_node_t *bad = cgNode(XOR, "uc", cgId("_x"), cgId("_y"));
    EXPECT_EQ(genMatch(bad, CGEN_STMT, cg_freeRegs), MATCH_SHAPE);
    genExpr(bad);
    genExpr(bad);
    EXPECT_EQ(mtOut, "");
    EXPECT_EQ(cg_count("(712)"), 1);
    EXPECT_EQ(cg_count("can't generate code for this expression"), 1);
    genExpr(mtAssign(cgNode(PLUS, "uc", cgId("_y"), mtConst(2))));
    EXPECT_NE(mtOut.find("addlw\t02h"), std::string::npos) << mtOut;
}

TEST_F(MatchTest, TheFirstFittingCandidateInRuleOrderWins)
{
    trees_node_t *ret = cgNode(FORCE, "uc", cgId("_x"));
    ASSERT_EQ(genMatch(ret, CGEN_STMT, cg_freeRegs), 0);
    EXPECT_EQ(ret->t_npat, 1u);
    EXPECT_EQ(static_cast<uint32_t>(ret->t_pat[0]), mtPattern("second"));
    genStatement(ret);
    EXPECT_EQ(mtOut, "\tsecond\n");
}

TEST_F(MatchTest, EvaluationOrder)
{
    // The left operand's code destroys prodl, which holds the right value.
    trees_node_t *both = cgNode(AND, "ui", cgId("_w"), mtConst(5, "ui"));
    ASSERT_EQ(genMatch(both, CGEN_STMT, cg_freeRegs), 0);
    EXPECT_TRUE(both->t_flag & MATCH_LEFTFIRST);
    genStatement(both);
    EXPECT_EQ(mtOut, "\tclobber\t_w\n\tkeep\tprodl\n\tand\n");

    trees_node_t *sub = mtAssign(cgNode(MINUS, "uc", cgId("_y"), cgId("_x")));
    ASSERT_EQ(genMatch(sub, CGEN_STMT, cg_freeRegs), 0);
    EXPECT_FALSE(sub->t_right->t_flag & MATCH_LEFTFIRST);
    EXPECT_FALSE(sub->t_flag & MATCH_LEFTFIRST);

    trees_node_t *andand = cgNode(ANDAND, "uc", cgId("_x"), cgId("_y"));
    ASSERT_EQ(genMatch(andand, CGEN_STMT, cg_freeRegs), 0);
    EXPECT_TRUE(andand->t_flag & MATCH_LEFTFIRST);
    EXPECT_TRUE(andand->t_flag & MATCH_SOURCEORDER);
}

TEST_F(MatchTest, AMemoisedShortageAddsItsNeededSetOnEveryHit)
{
    regset_t *noW = bitset_copy(cg_freeRegs);
    bitset_remove(&noW, 1);
    trees_node_t *t = mtAssign(cgNode(PLUS, "uc", cgId("_y"), mtConst(1)));
    EXPECT_EQ(genMatch(t, CGEN_STMT, noW), MATCH_REGS);
    EXPECT_TRUE(bitset_contains(regNeeded, 1));
    regset_t *none = bitset_new();
    for (int hit = 0; hit < 2; hit++) {
        bitset_clear(&regNeeded);
        EXPECT_EQ(matchTree(t, CGEN_STMT, noW, none, none), MATCH_REGS);
        EXPECT_TRUE(bitset_contains(regNeeded, 1)) << hit;
    }
    // With W available the same tree is covered.
    EXPECT_EQ(genMatch(t, CGEN_STMT, cg_freeRegs), 0);
}

trees_node_t *mtDeep(uint32_t levels)
{
    trees_node_t *n = cgId("_x");
    for (uint32_t i = 1; i < levels; i++)
        n = cgNode(NEG, "uc", n);
    return n;
}

// Sanitized builds have far larger frames than the plain one: the deep
// matches run on a stack of their own.
int mtMatchOnBigStack(trees_node_t *tree)
{
    struct Job {
        trees_node_t *tree;
        int result;
    } job{tree, -1};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 256u << 20);
    pthread_t thread;
    auto run = [](void *p) -> void * {
        auto *j = static_cast<Job *>(p);
        j->result = genMatch(j->tree, CGEN_STMT, cg_freeRegs);
        return nullptr;
    };
    if (pthread_create(&thread, &attr, run, &job) == 0)
        pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
    return job.result;
}

TEST_F(MatchTest, NestingDepthLimit)
{
    EXPECT_EQ(mtMatchOnBigStack(mtDeep(1001)), 0);
    EXPECT_EXIT(mtMatchOnBigStack(mtDeep(1002)), ::testing::ExitedWithCode(701 & 0xff), "");
}

TEST_F(MatchTest, VariableRegisterOfAnOrdinaryIdStops)
{
    EXPECT_EXIT(genMatch(cgNode(COMPL, "ui", cgId("_w")), CGEN_STMT, cg_freeRegs),
                ::testing::ExitedWithCode(703 & 0xff), "");
}

// A node annotated by hand with one level of a pattern.
trees_node_t *mtAt(trees_node_t *n, uint32_t pattern, uint32_t reg = 0)
{
    n->t_npat = 1;
    n->t_pat[0] = static_cast<int16_t>(pattern);
    n->t_reg[0] = reg;
    return n;
}

std::string mtExpand(trees_node_t *n, const char *tmpl, int16_t offset = 0, int16_t base = 0)
{
    mtOut.clear();
    expand_reset();
    expand_setPart(offset, base);
    expandTemplate(n, tmpl, 0);
    emitEndLine();
    return mtOut;
}

TEST_F(MatchTest, TemplateLines)
{
    trees_node_t *n = mtAt(cgId("_x"), 2, 1);
    struct {
        const char *tmpl;
        int16_t offset;
        const char *want;
    } cases[] = {
        {"movwf XN", 0, "movwf\twreg\n"},  {"Z=1Nyes", 0, "\n"},       {"Z=1Nyes", 1, "yes\n"},
        {"a;;b", 0, "a;\n"},               {"a;b", 0, "a\n"},          {"one two three", 0, "one\ttwo three\n"},
        {"x`y~~z", 0, "x;y~z\n"},          {"SN", 0, "_x\n"},          {"S+1N", 0, "_x+1\n"},
        {"WN", 0, "b\n"},                {"~XN", 0, "wreg\n"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(mtExpand(n, c.tmpl, c.offset, c.offset ? 1 : 0), c.want) << c.tmpl;

    // Software-stack pushes of the statement and the offsets they give.
    EXPECT_EQ(mtExpand(n, "I+2NIN I<N I>N"), "2\t-2 0\n");
    EXPECT_EQ(expand_state.pushMax, 2);
    EXPECT_EQ(mtExpand(n, "I+3NI-1NIN"), "2\n");
    EXPECT_EXIT(mtExpand(n, "IL"), ::testing::ExitedWithCode(705 & 0xff), "");
    n->t_reg[0] = 59;
    EXPECT_EQ(mtExpand(n, "lfsr ~XN,XN"), "lfsr\t0,fsr0\n");
    EXPECT_EQ(mtExpand(n, "movf X1N,w"), "movf\tfsr0h,w\n");
    // One digit is a byte number, so a 3-byte register's top byte is reached.
    uint32_t tblptr = 0;
    for (uint32_t r = 1; r < 93 && !tblptr; r++)
        if (std::string(regName(r)) == "tblptr")
            tblptr = r;
    ASSERT_NE(tblptr, 0u);
    n->t_reg[0] = tblptr;
    EXPECT_EQ(mtExpand(n, "clrf X2N"), "clrf\ttblptru\n");
    EXPECT_EQ(mtExpand(n, "clrf X0N"), "clrf\ttblptrl\n");
    n->t_reg[0] = 59;
    // The registers of a value template that names its operand's.
    trees_node_t *inner = mtAt(cgId("_x"), 2);
    bitset_add(&inner->t_valregs, 1);
    uint32_t named = 9;
    regset_t *regs = templateRegs(mtAt(cgNode(NEG, "uc", inner), 16), 0, &named);
    EXPECT_TRUE(bitset_contains(regs, 1));
    EXPECT_EQ(named, 0u);

    // A label rule's backspace keeps the line in column 1.
    mtOut.clear();
    genExpr(cgNode(LABEL, nullptr, nodeNewConst(7)));
    EXPECT_EQ(mtOut, "l7:\n");

    // Three value templates and a four-byte selection: the third serves
    // parts 2 and 3.
    mtOut.clear();
    genExpr(cgNode(NOT, "uc", cgId("_d")));
    EXPECT_EQ(mtOut, "\ta\tb c c\n");
}

size_t mtCount(const std::string &s, const std::string &what)
{
    size_t n = 0;
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1))
        n++;
    return n;
}

trees_node_t *mtRotate(int64_t count, const char *type)
{
    trees_node_t *l = mtAt(cgId("_y"), 2);
    trees_node_t *r = mtAt(mtConst(count, type), 1);
    return mtAt(cgNode(ROTATE, "uc", l, r), mtPattern("rONcf XNE4N,w\rrONcf XNE4N,fV--R"), 16);
}

TEST_F(MatchTest, RepeatedLines)
{
    const char *rot = "rONcf XNE4N,w\rrONcf XNE4N,fV--R";
    std::string out = mtExpand(mtRotate(3, "uc"), rot);
    EXPECT_EQ(mtCount(out, "rlcf"), 6u) << out;
    // E4 is the temporary's suffix: the access bank's here.
    EXPECT_EQ(mtCount(out, "btemp^00h,c,f"), 3u) << out;
    // A byte counter from 0 wraps once round: 256 lines, then it ends.
    out = mtExpand(mtRotate(0, "uc"), rot);
    EXPECT_EQ(mtCount(out, "btemp^00h,c,f"), 256u);
    // A wider one would repeat the line 65,536 times: refused.
    EXPECT_EXIT(mtExpand(mtRotate(0, "ui"), rot), ::testing::ExitedWithCode(2316 & 0xff), "");
    // A signed counter going up ends as well.
    out = mtExpand(mtRotate(-2, "c"), "nop V++R");
    EXPECT_EQ(mtCount(out, "nop"), 2u) << out;
}

// Candidates that cannot fit their operands' operators are passed over by
// lists made for the installed set: a set that lets one fit must get it.
TEST_F(MatchTest, CandidateShapesFollowTheInstalledSet)
{
    std::vector<cgen_pattern_t> patterns(mtoy_tableSet.patterns, mtoy_tableSet.patterns + mtoy_tableSet.patternCount);
    cgen_tables_t copy = mtoy_tableSet;
    copy.patterns = patterns.data();
    const auto force = [] {
        mtOut.clear();
        trees_node_t *n = cgNode(FORCE, "uc", mtConst(1));
        const int r = genMatch(n, CGEN_STMT, cg_freeRegs);
        if (r == 0)
            genStatement(n);
        return std::to_string(r) + mtOut;
    };
    EXPECT_EQ(force(), std::to_string(MATCH_SHAPE));
    cgen_install(&copy);
    EXPECT_EQ(force(), std::to_string(MATCH_SHAPE));
    patterns[mtPattern("third")].leftState = MTOY_NT_bcon;
    cgen_install(&copy);
    EXPECT_EQ(force(), "0\tthird\n");
    cgen_install(&mtoy_tableSet);
    EXPECT_EQ(force(), std::to_string(MATCH_SHAPE));
}

TEST_F(MatchTest, ErrorTemplatesStopOnlyWhenOutputIsOn)
{
    trees_node_t *n = mtAt(cgNode(POSTINC, "uc", mtAt(cgId("_x"), 2), mtAt(mtConst(1), 1)),
                           mtPattern("#error - never here"));
    suppress_output = true;
    emitTree(n);
    suppress_output = false;
    EXPECT_EQ(mtOut, "");
    EXPECT_EXIT(emitTree(n), ::testing::ExitedWithCode(1137 & 0xff), "");
}

TEST_F(MatchTest, RecursiveCallEvaluatedSecondWarnsOnce)
{
    sym_symbol_t *f = makeSym("_f", "(uc");
    f->s_flags |= 0x80000000ull;
    cg_curfunc = makeSym("_g", "(uc");
    cg_curfunc->s_flags2 |= S2_RECURSIVE;
    auto tree = [&](bool leftFirst) {
        trees_node_t *call = cgNode(CALL, "uc", cgId("_f"));
        call->t_callsym = f;
        trees_node_t *plus = cgNode(PLUS, "uc", call, cgId("_y"));
        for (trees_node_t *c : {call, plus->t_right})
            bitset_add(&c->t_valregs, 1);
        if (leftFirst)
            plus->t_flag |= MATCH_LEFTFIRST;
        return plus;
    };
    checkStaticRegClobber(cg_curfunc, tree(true));
    EXPECT_EQ(cg_count("(2033)"), 0);
    checkStaticRegClobber(cg_curfunc, tree(false));
    checkStaticRegClobber(cg_curfunc, tree(false));
    EXPECT_EQ(cg_count("(2033)"), 1);
    EXPECT_EQ(cg_count("recursively called function might clobber a static register"), 1);
}

// The argument list: the constant's code needs prodl, where the variable's
// value waits, so the matcher puts the constant first and matches again.
TEST_F(MatchTest, AnArgumentNeedingTheRegisterOfTheOneBeforeIsExchangedWithIt)
{
    auto args = [](trees_node_t *a, trees_node_t *b) {
        trees_node_t *ca = cgNode(CALLARGS, nullptr, mtConst(3));
        ca->t_args = vec_new();
        vec_add(ca->t_args, a);
        vec_add(ca->t_args, b);
        return ca;
    };
    trees_node_t *var = cgId("_y"), *con = mtConst(5);
    trees_node_t *ca = args(var, con);
    EXPECT_EQ(genMatch(ca, MTOY_NT_arg, cg_freeRegs), MATCH_REGS);
    ASSERT_EQ(vec_elementAt(ca->t_args, 0), con);
    EXPECT_EQ(vec_elementAt(ca->t_args, 1), var);
    ASSERT_EQ(genMatch(ca, MTOY_NT_arg, cg_freeRegs), 0);
    EXPECT_EQ(vec_elementAt(ca->t_args, 0), con);
    genStatement(ca);
    EXPECT_EQ(mtOut, "\tmovlw\t05h\n\tmovwf\tprodl,c\n\tmovff\tprodl,prodh\n\tmovf\t_y,w,c\n\tmovwf\tprodl,c\n\tcall\n");

    // In that order already: matched at once, left as it is.
    trees_node_t *var2 = cgId("_y"), *con2 = mtConst(5);
    trees_node_t *good = args(con2, var2);
    EXPECT_EQ(genMatch(good, MTOY_NT_arg, cg_freeRegs), 0);
    EXPECT_EQ(vec_elementAt(good->t_args, 0), con2);
    // Two arguments that both need prodl for their values cannot be
    // ordered: no exchange, and the shortage is reported.
    trees_node_t *a = cgId("_y"), *b = cgId("_x");
    trees_node_t *both = args(a, b);
    EXPECT_EQ(genMatch(both, MTOY_NT_arg, cg_freeRegs), MATCH_REGS);
    EXPECT_EQ(vec_elementAt(both->t_args, 0), a);
}

// What genStatement writes around the code: the forced psect line, the
// file and line records.
std::vector<bool> mtPsectCalls;

TEST_F(MatchTest, StatementPsectAndLineRecords)
{
    mtPsectCalls.clear();
    emit_setPsectCheck([](bool force) { mtPsectCalls.push_back(force); });
    auto comment = [](uint32_t flags) {
        trees_node_t *c = cgNode(ASMNODE, nullptr);
        c->t_text = ";note\n";
        c->t_flag |= flags;
        return c;
    };
    auto ret = [] { return cgNode(FORCE, "uc", cgId("_x")); };
    auto genAt = [](trees_node_t *t, uint32_t line) {
        lex_state.curfile = "m.c";
        lex_state.curline = line;
        ASSERT_EQ(genMatch(t, CGEN_STMT, cg_freeRegs), 0);
        lex_state.curline = line;
        genStatement(t);
    };

    // A pending psect request waits for the first statement that is no
    // comment, which forces the psect line once.
    expand_state.newPsect = true;
    genAt(comment(0), 1);
    EXPECT_TRUE(expand_state.newPsect);
    EXPECT_EQ(std::count(mtPsectCalls.begin(), mtPsectCalls.end(), true), 0);
    genAt(ret(), 2);
    EXPECT_FALSE(expand_state.newPsect);
    genAt(ret(), 3);
    EXPECT_EQ(std::count(mtPsectCalls.begin(), mtPsectCalls.end(), true), 1);
    // Without source-line records nothing but the code is written.
    EXPECT_EQ(mtOut, ";note\n\tsecond\n\tsecond\n");

    // A function's entry label gets a file and line record; a data label
    // (a string literal's) does not.
    sym_symbol_t *f = makeSym("_f", "(uc");
    sym_symbol_t *str = makeSym("__str_1", "uc");
    mtOut.clear();
    trees_node_t *entry = cgNode(LABEL, nullptr, nodeNewSym(f));
    lex_state.curline = 7;
    genStatement(entry);
    EXPECT_EQ(mtOut, "\tfile\t\"m.c\"\n\tline\t7\n");
    EXPECT_TRUE(f->s_flags & S_DEFINED);
    mtOut.clear();
    lex_state.curline = 8;
    genStatement(cgNode(LABEL, nullptr, nodeNewSym(str)));
    EXPECT_EQ(mtOut, "");

    // With source-line records every statement gets its line, except a
    // comment line that goes on from the one before.
    sdbEnabled = true;
    mtOut.clear();
    genAt(ret(), 20);
    genAt(comment(NODE_CONTINUATION), 21);
    genAt(comment(0), 22);
    sdbEnabled = false;
    EXPECT_EQ(mtOut, "\tline\t20\n\tsecond\n;note\n\tline\t22\n;note\n");
}

TEST_F(MatchTest, LabelsOfAnInterruptLevelCopy)
{
    trees_node_t *n = mtAt(cgId("_x"), 2);
    n->t_label = 7;
    sym_symbol_t *fn = makeSym("_isr", "(v");
    fn->s_basename = "_isr";
    cg_curfunc = fn;
    struct {
        uint32_t level;
        bool reentrant;
        const char *want;
    } cases[] = {
        {1, false, "7\n"}, {2, false, "7\n"}, {4, false, "7_2\n"}, {8, false, "7_3\n"}, {4, true, "7\n"},
    };
    for (const auto &c : cases) {
        intlevel = c.level;
        fn->s_flags2 = c.reentrant ? S2_REENTRANT : 0;
        EXPECT_EQ(mtExpand(n, "NN"), c.want) << c.level;
    }
    // A function that assembly code names keeps one set of labels.
    fn->s_flags2 = 0;
    intlevel = 4;
    asmNoteName("_isr");
    EXPECT_EQ(mtExpand(n, "NN"), "7\n");
    intlevel = 1;
}

TEST_F(MatchTest, OperandsOnTheSoftwareStack)
{
    sym_symbol_t *reent = makeSym("_r", "(uc");
    reent->s_flags2 |= S2_REENTRANT;
    sym_symbol_t *plain = makeSym("_g", "(uc");
    auto local = [](const char *name, char storage, sym_symbol_t *owner, int64_t offset) {
        sym_symbol_t *s = declareVar(name, "uc", storage);
        s->s_owner = owner;
        s->s_offset = offset;
        return mtAt(nodeNewSym(s), 2);
    };
    trees_node_t *stackedAuto = local("_a", 'a', reent, -3);
    trees_node_t *stackedParam = local("_p", 'p', reent, -5);
    trees_node_t *compiledAuto = local("_c", 'a', plain, 4);
    EXPECT_EQ(mtExpand(stackedAuto, "CN"), "(-3)+0\n");
    EXPECT_EQ(mtExpand(stackedParam, "CN"), "(-5)+0\n");
    EXPECT_EQ(mtExpand(compiledAuto, "CN"), "\n");
    EXPECT_EQ(mtExpand(compiledAuto, "SN"), "_c\n");
    EXPECT_EQ(mtExpand(stackedParam, "SN", 1, 1), "_p+1\n");
    EXPECT_EXIT(mtExpand(stackedAuto, "SN"), ::testing::ExitedWithCode(707 & 0xff), "");
    // A single-bit constant moves the part offset to the byte of its bit.
    EXPECT_EQ(mtExpand(mtAt(mtConst(0x400, "ui"), 1), "CND"), "1\n");
    EXPECT_EQ(mtExpand(mtAt(mtConst(0xfbff, "ui"), 1), "CND"), "1\n");
}

TEST_F(MatchTest, CallThroughAPointerThatReachesNoFunction)
{
    sym_symbol_t *fp = declareVar("_fp", "*(v", 'g');
    sym_symbol_t *target = makeSym("_h", "(v");
    auto call = [&](sym_point_t *point) {
        trees_node_t *ptr = nodeNewSym(fp);
        ptr->t_point = point;
        trees_node_t *c = cgNode(CALL, "v", cgNode(STAR, "(v", ptr));
        return c;
    };
    sym_point_t *none = pointNewAnon(), *some = pointNewAnon();
    ptrset_add(some->p_targets, symPoint(target));

    // Before the pointer analysis has finished nothing is known.
    emitTree(call(none));
    EXPECT_EQ(cg_count("(1088)"), 0);
    pointGraphCompleted = true;
    emitTree(call(some));
    EXPECT_EQ(cg_count("(1088)"), 0);
    emitTree(call(none));
    emitTree(call(none));
    EXPECT_EQ(cg_count("(1088)"), 1);
    EXPECT_EQ(cg_count("function pointer \"fp\" is never assigned a valid pointer"), 1) << cg_lines.size();
    // An assigned pointer gets no warning, wherever it is called.
    fp->s_flags |= S_OBJFLAG4;
    lex_state.curline = 99;
    trees_node_t *assigned = call(none);
    assigned->t_line = 99;
    emitTree(assigned);
    EXPECT_EQ(cg_count("(1088)"), 1);
    pointGraphCompleted = false;
}

TEST_F(MatchTest, TheFunctionsLargestTemporaryAreaAndPushDepth)
{
    // Each statement starts its temporaries at 0; the function keeps the
    // largest area any of them needed.
    for (uint32_t bytes : {3u, 2u}) {
        genStatement(mtAt(cgId("_x"), 2, TEMPREG + bytes));
        EXPECT_EQ(regTempEnd(), 0u);
    }
    EXPECT_EQ(expand_state.tempMax, 3u);
    mtExpand(mtAt(cgId("_x"), 2), "I+4N");
    EXPECT_EQ(expand_state.pushMax, 4);
    expand_state.tempMax = 3;
    beginFunction(makeSym("_next", "(v"));
    EXPECT_EQ(expand_state.tempMax, 0u);
    EXPECT_EQ(expand_state.pushMax, 0);
}

// A silent expansion judged to leave nothing behind makes no label and no
// message; one that makes a label is judged so only once the label is there.
TEST_F(MatchTest, ASilentExpansionWithoutTraceMakesNoLabelNorMessage)
{
    struct Case {
        const char *code, *value;
        uint64_t flags;
        uint32_t op;
        bool labelled, none;
        bool makesLabel;      // the silent expansion makes one
        const char *message;  // and prints this
    };
    const Case cases[] = {
        {"movf SL,w,c\nmovwf SR,c", nullptr, 0, ASSIGN, false, true, false, nullptr},
        {"bra lNN", nullptr, 0, ASSIGN, false, false, true, nullptr},
        {"bra lNN", nullptr, 0, ASSIGN, true, true, false, nullptr},
        {"movf SR,w,c ; bra lNN", nullptr, 0, ASSIGN, false, true, false, nullptr}, // after ';': no escape
        {"movf SR,w,c", "lNN", 0, ASSIGN, false, false, false, nullptr},             // a value template's label
        {"movf SRE2R,w,c", nullptr, 0, ASSIGN, false, true, false, nullptr},         // an access suffix
        {"E21N", nullptr, 0, ASSIGN, false, false, false, nullptr},                  // a compare action
        {"movf SR,w,cOL", nullptr, 0, ASSIGN, false, false, false, nullptr},         // a switch's escape
        {"I+2N", nullptr, 0, ASSIGN, false, false, false, nullptr},                  // a push count
        {"movf SR,w,c", nullptr, CGEN_F_REPORT, ASSIGN, false, false, false, "(1395)"},
        {"movf SR,w,c", nullptr, 0, CALL, false, false, false, nullptr},
    };
    for (const Case &c : cases) {
        cgen_pattern_t set[2] = {};
        set[1].codeTemplate = c.code;
        set[1].valueCount = c.value ? 1 : 0;
        set[1].valueTemplate.text = c.value;
        set[1].flags = c.flags;
        const cgen_tables_t tables{set, 2, nullptr, nullptr, 0, nullptr, nullptr};
        const cgen_tables_t *before = cgen_install(&tables);
        trees_node_t *n = mtAt(cgNode(c.op, "uc", cgId("_x"), cgId("_y")), 1);
        if (c.labelled)
            n->t_label = symNewLabel();
        EXPECT_EQ(expand_silentLeavesNoTrace(n), c.none) << c.code;
        // The compare action needs a compare; the others run on the assignment.
        if (c.op == ASSIGN && !strstr(c.code, "E21")) {
            const uint32_t labels = symNewLabelCount();
            suppress_output = true;
            genStatement(n);
            suppress_output = false;
            EXPECT_EQ(symNewLabelCount() != labels, c.makesLabel) << c.code;
            EXPECT_EQ(cg_lines.size(), c.message ? 1u : 0u) << c.code;
            if (c.message) {
                EXPECT_EQ(cg_count(c.message), 1) << c.code;
            }
        }
        cgen_install(before);
        cg_lines.clear();
    }
    EXPECT_EQ(mtOut, "");
}

// The answer for a pattern is read once per rule set only where no operand
// can change it: asked for one node and then another under the same
// installed rules, each node gets its own answer.
TEST_F(MatchTest, ASilentExpansionIsJudgedForEachNodeUnderTheSameRules)
{
    struct Case {
        const char *code;
        bool labelled, plain; // the answers for a labelled and a plain node
    };
    const Case cases[] = {
        {"movf SL,w,c\nmovwf SR,c", true, true},
        {"bra lNN", true, false},
        {"movf SJ0N,w,c\nbra lNN", true, false}, // an operand walk before the label
        {"movf SRE2R,w,c", true, true},
    };
    for (const Case &c : cases) {
        cgen_pattern_t set[2] = {};
        set[1].codeTemplate = c.code;
        const cgen_tables_t tables{set, 2, nullptr, nullptr, 0, nullptr, nullptr};
        const cgen_tables_t *before = cgen_install(&tables);
        for (const bool labelled : {true, false, true}) {
            trees_node_t *n = mtAt(cgNode(ASSIGN, "uc", cgId("_x"), cgId("_y")), 1);
            if (labelled)
                n->t_label = symNewLabel();
            EXPECT_EQ(expand_silentLeavesNoTrace(n), labelled ? c.labelled : c.plain) << c.code << labelled;
        }
        cgen_install(before);
    }
    EXPECT_EQ(mtOut, "");
}

// What a match leaves on a node, for comparing.
std::vector<uint64_t> mtLeft(const trees_node_t *n)
{
    std::vector<uint64_t> out;
    const trees_node_t *const nodes[] = {n, n->t_left, n->t_right};
    for (const trees_node_t *m : nodes) {
        if (!m)
            continue;
        out.insert(out.end(), {m->t_state, m->t_npat, m->t_height, m->t_flag & (MATCH_LEFTFIRST | MATCH_SOURCEORDER)});
        for (uint32_t i = 0; i < m->t_npat; i++)
            out.insert(out.end(), {static_cast<uint64_t>(m->t_pat[i]), m->t_reg[i], m->t_ret[i], m->t_scratch[i]});
        for (const regset_t *r : {m->t_used, m->t_valregs, m->t_keepregs})
            out.insert(out.end(), {r ? r->bits[0] : ~0ull, r ? r->bits[1] : ~0ull});
    }
    return out;
}

TEST_F(MatchTest, AKeptMatchIsPutBackOnceWhileWhatItReadHolds)
{
    struct Case {
        const char *what;
        void (*change)(trees_node_t *stmt, regset_t **avail);
        bool putBack;
    };
    const Case cases[] = {
        {"nothing", [](trees_node_t *, regset_t **) {}, true},
        {"the annotation only",
         [](trees_node_t *t, regset_t **) {
             t->t_npat = t->t_right->t_npat = 0;
             t->t_pat[0] = 0;
             bitset_clear(&t->t_used);
         },
         true},
        {"a constant", [](trees_node_t *t, regset_t **) { t->t_right->t_right->t_val++; }, false},
        {"an operator", [](trees_node_t *t, regset_t **) { t->t_right->t_op = MINUS; }, false},
        {"a symbol's register", [](trees_node_t *t, regset_t **) { t->t_left->t_sym->s_reg = 1; }, false},
        {"an operand's order mark", [](trees_node_t *t, regset_t **) { t->t_right->t_flag |= 0x100; }, false},
        {"the available registers", [](trees_node_t *, regset_t **a) { bitset_remove(a, 1); }, false},
    };
    for (const Case &c : cases) {
        trees_node_t *t = mtAssign(cgNode(PLUS, "uc", cgId("_y"), mtConst(1)));
        regset_t *avail = bitset_copy(cg_freeRegs);
        ASSERT_EQ(genMatch(t, CGEN_STMT, avail), 0) << c.what;
        const std::vector<uint64_t> fresh = mtLeft(t);
        match_kept_t *k = matchKeptNew();
        matchKeep(k, t, CGEN_STMT, avail);
        sym_symbol_t *x = t->t_left->t_sym;
        const uint32_t reg = x->s_reg;
        c.change(t, &avail);
        EXPECT_EQ(matchPutBack(k, t, CGEN_STMT, avail), c.putBack) << c.what;
        if (c.putBack) {
            EXPECT_EQ(mtLeft(t), fresh) << c.what;
            EXPECT_FALSE(matchPutBack(k, t, CGEN_STMT, avail)) << c.what << ": the record serves once";
        }
        x->s_reg = reg;
        matchKeptFree(k);
        bitset_free(avail);
    }
    // A call's match reads the registers its callee changes.
    trees_node_t *call = cgNode(CALL, "uc", cgId("_x"));
    sym_symbol_t *fn = call->t_left->t_sym;
    match_kept_t *k = matchKeptNew();
    for (const bool changed : {false, true}) {
        matchKeep(k, call, CGEN_STMT, cg_freeRegs);
        if (changed)
            bitset_add(&fn->s_regs, 1);
        EXPECT_EQ(matchPutBack(k, call, CGEN_STMT, cg_freeRegs), !changed);
    }
    matchKeptFree(k);
}

// A record kept again right after its put back serves once more, as a fresh
// keep of the match would; not for another statement, nor after a put back
// that failed.
TEST_F(MatchTest, AKeptMatchKeptAgainAfterItsPutBackServesOnceMore)
{
    trees_node_t *t = mtAssign(cgNode(PLUS, "uc", cgId("_y"), mtConst(1)));
    trees_node_t *other = mtAssign(cgNode(PLUS, "uc", cgId("_y"), mtConst(2)));
    regset_t *avail = bitset_copy(cg_freeRegs);
    ASSERT_EQ(genMatch(t, CGEN_STMT, avail), 0);
    const std::vector<uint64_t> fresh = mtLeft(t);
    match_kept_t *k = matchKeptNew();
    matchKeep(k, t, CGEN_STMT, avail);
    for (int round = 0; round < 3; round++) {
        ASSERT_TRUE(matchPutBack(k, t, CGEN_STMT, avail)) << round;
        EXPECT_EQ(mtLeft(t), fresh) << round;
        matchKeepAgain(k, t);
    }
    ASSERT_TRUE(matchPutBack(k, t, CGEN_STMT, avail));
    matchKeepAgain(k, other);
    EXPECT_FALSE(matchPutBack(k, t, CGEN_STMT, avail)) << "kept again for another statement";
    matchKeepAgain(k, t);
    EXPECT_FALSE(matchPutBack(k, t, CGEN_STMT, avail)) << "kept again after a failed put back";
    matchKeptFree(k);
    bitset_free(avail);
}

// x = y + 1 and x = y - x on access-bank bytes, run on the simulator.
TEST_F(MatchTest, GeneratedCodeRuns)
{
    struct {
        trees_node_t *tree;
        uint8_t x, y, want;
    } cases[] = {
        {mtAssign(cgNode(PLUS, "uc", cgId("_y"), mtConst(1))), 4, 9, 10},
        {mtAssign(cgNode(MINUS, "uc", cgId("_y"), cgId("_x"))), 4, 9, 5},
        {mtAssign(cgNode(MINUS, "uc", cgId("_y"), cgId("_x"))), 10, 3, 249},
    };
    ScratchDir dir;
    zsim_runopts_t opts;
    opts.max_steps = 1000;
    for (const auto &c : cases) {
        mtOut.clear();
        genExpr(c.tree);
        ASSERT_NE(mtOut, "");
        const std::string source = "\tpsect text\n_x\tequ\t020h\n_y\tequ\t021h\n\tmovlw\t" + std::to_string(c.y) +
                                   "\n\tmovwf\t_y,c\n\tmovlw\t" + std::to_string(c.x) + "\n\tmovwf\t_x,c\n" + mtOut +
                                   "\tsleep\n";
        const zsim_result_t r = zsim_runSource(dir.path(), "p", source, opts);
        ASSERT_TRUE(r.built) << r.messages << source;
        EXPECT_EQ(r.stop, ZSIM_SLEEP) << source;
        EXPECT_EQ(r.ram[0x20], c.want) << source;
        EXPECT_EQ(r.ram[0x21], c.y) << source;
    }
}

} // namespace
