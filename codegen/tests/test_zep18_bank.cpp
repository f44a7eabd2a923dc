// Bank selection: the movlb lines written for operands in numbered banks,
// the access bank and unknown banks, the forced form of minzor functions,
// and on the test core that every value lands at its global with one movlb
// per change of bank, also after a join of paths in different banks.
#include <string>
#include <vector>

#include "cg_emit.h"
#include "cg_fixture.h"
#include "cg_settings.h"
#include "cg_target.h"
#include "cg_testopts.h"
#include "cgen.h"
#include "regs.h"
#include "mach.h"
#include "ptrflags.h"
#include "optim_known.h"
#include "scratch.h"
#include "sym.h"
#include "trees.h"
#include "zep18_bank.h"
#include "zsim_harness.h"

namespace {

std::string bkOut;

void bkCapture(const char *text, size_t n)
{
    bkOut.append(text, n);
}

class BankTest : public CodegenTest {
protected:
    sym_varspace_t bank2{}, bank3{}, comram{};
    void SetUp() override
    {
        CodegenTest::SetUp();
        trees_nodes_reset();
        emit_reset();
        bkOut.clear();
        emit_setWriter(bkCapture);
        emit_setPsectCheck([](bool) {});
        bank2.v_bank = 2;
        bank3.v_bank = 3;
        comram.v_bank = BANK_ACCESS;
    }
    void TearDown() override
    {
        suppress_output = false;
        cg_curfunc = nullptr;
        testopts[TESTOPT_OLDBANKING].enabled = 0;
        emit_reset();
        CodegenTest::TearDown();
    }
    // An ID of a new global in the space (none: its bank is not known).
    trees_node_t *global(const char *name, sym_varspace_t *space)
    {
        sym_symbol_t *s = makeSym(name, "uc");
        s->s_storage = GLOBVAR;
        s->s_space = space;
        trees_node_t *n = cgNode(ID, "uc");
        n->t_sym = s;
        return n;
    }
    // What selecting the operand's bank and writing its suffix print.
    std::string access(trees_node_t *n)
    {
        bkOut.clear();
        selectBank(operandBank(n, 0), n, 0);
        emit("\tmovwf\t(%s)", symName(n->t_sym));
        emitAccessSuffix(n, 0);
        emitEndLine();
        return bkOut;
    }
};

size_t bkCount(const std::string &s, const std::string &what)
{
    size_t n = 0;
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1))
        n++;
    return n;
}

TEST_F(BankTest, OneMovlbForTwoOperandsOfABank)
{
    trees_node_t *a = global("_a3", &bank3), *b = global("_b3", &bank3);
    EXPECT_EQ(access(a), "\tmovlb\t3\t; () banked\n\tmovwf\t(_a3)&0ffh\n");
    EXPECT_TRUE(known_test(63));
    EXPECT_EQ(known_value(63), 3u);
    EXPECT_EQ(access(b), "\tmovwf\t(_b3)&0ffh\n");
    // Nothing written while output is suppressed, but the tracker follows.
    suppress_output = true;
    EXPECT_TRUE(selectBank(2, global("_c2", &bank2), 0));
    suppress_output = false;
    EXPECT_EQ(currentBank(), 2);
    EXPECT_EQ(bkOut, "\tmovwf\t(_b3)&0ffh\n");
}

TEST_F(BankTest, AccessBankNeedsNoSelection)
{
    trees_node_t *c = global("_c", &comram);
    EXPECT_FALSE(selectBank(operandBank(c, 0), c, 0));
    EXPECT_EQ(access(c), "\tmovwf\t(_c)^00h,c\n");
    EXPECT_EQ(bkCount(bkOut, "movlb"), 0u);
    // Nor do the big-RAM and not-selected values.
    EXPECT_FALSE(selectBank(BANK_BIG, c, 0));
    EXPECT_FALSE(selectBank(BANK_UNSELECTED, c, 0));
}

TEST_F(BankTest, UnknownBankIsSelectedByName)
{
    known_set(63, 1);
    trees_node_t *u = global("_u", nullptr);
    EXPECT_EQ(operandBank(u, 0), BANK_NONE);
    EXPECT_EQ(access(u), "\tmovlb\t_u>>8\t; () unknown bank\n\tmovwf\t(_u)&0ffh\n");
    EXPECT_FALSE(known_test(63));
    EXPECT_EQ(currentBank(), BANK_NONE);
    // The same object again needs nothing; a numbered bank in between
    // ends that.
    EXPECT_EQ(bkCount(access(u), "movlb"), 0u);
    access(global("_n", &bank2));
    EXPECT_EQ(bkCount(access(u), "movlb"), 1u);
    forgetBank();
    EXPECT_EQ(bkCount(access(u), "movlb"), 1u);
    EXPECT_EQ(bkCount(access(global("_v", nullptr)), "movlb"), 1u);
    // Forgetting BSR also ends it.
    known_clobber(63);
    EXPECT_EQ(bkCount(access(u), "movlb"), 1u);
}

TEST_F(BankTest, AbsoluteObjectOfUnknownBank)
{
    sym_symbol_t *s = makeSym("_abs", "uc");
    s->s_flags |= ABSADDR;
    s->s_addr = 0x234;
    trees_node_t *n = cgNode(ID, "uc");
    n->t_sym = s;
    EXPECT_TRUE(selectBank(BANK_NONE, n, 0));
    EXPECT_EQ(bkOut, "\tmovlb\t2;\n");
    EXPECT_EQ(currentBank(), 2);
    bkOut.clear();
    EXPECT_TRUE(selectBank(BANK_NONE, n, 0));
    EXPECT_EQ(bkOut, "");
}

TEST_F(BankTest, MinzorFunctionForcesASelectionPerOwner)
{
    for (bool old : {false, true}) {
        SCOPED_TRACE(old ? "oldbanking" : "owners");
        testopts[TESTOPT_OLDBANKING].enabled = old;
        cg_curfunc = makeSym(old ? "_m2" : "_m1", "(v");
        cg_curfunc->s_type = typeAddQuals(cg_curfunc->s_type, Q_MINZOR);
        ASSERT_TRUE(symIsMinzor(cg_curfunc));
        forgetBank();
        trees_node_t *a = global(old ? "_p" : "_x", &bank3), *b = global(old ? "_q" : "_y", &bank3);
        access(a);
        const std::string second = access(b);
        if (old) {
            EXPECT_EQ(second, "\tmovwf\t(_q)&0ffh\n");
        } else {
            EXPECT_EQ(second, "asmopt push\nasmopt off\n\tmovlb\t3\t; force () banked\nasmopt pop\n"
                              "\tmovwf\t(_y)&0ffh\n");
            // The same owner again: nothing.
            EXPECT_EQ(access(b), "\tmovwf\t(_y)&0ffh\n");
        }
    }
}

TEST_F(BankTest, LabelStateCarriesTheTrackedBank)
{
    known_set(63, 2);
    bank_state_t at2{};
    bankSaveState(&at2);
    forgetBank();
    bank_state_t none{};
    bankSaveState(&none);
    bankInstallState(&at2);
    EXPECT_EQ(currentBank(), 2);
    bankInstallState(&none);
    EXPECT_EQ(currentBank(), BANK_NONE);
}

// ---------------------------------------------------------- on the core

// Globals at fixed addresses in bank 2, bank 3 and the access RAM.
struct BkVar {
    const char *name;
    uint32_t addr;
    sym_varspace_t *space;
};

class BankSimTest : public BankTest {
protected:
    std::string program(const std::string &body, const std::vector<BkVar> &vars)
    {
        std::string s = "\tpsect text\n";
        char line[64];
        for (const BkVar &v : vars) {
            snprintf(line, sizeof line, "%s\tequ\t0%Xh\n", v.name, v.addr);
            s += line;
        }
        return s + body + "\tsleep\n";
    }
    zsim_result_t run(const std::string &source)
    {
        ScratchDir dir;
        zsim_runopts_t opts;
        zsim_result_t r = zsim_runSource(dir.path(), "p", source, opts);
        EXPECT_TRUE(r.built) << r.messages << source;
        EXPECT_EQ(r.stop, ZSIM_SLEEP) << source;
        return r;
    }
    // movlw value, then the operand's selection and a movwf to it.
    std::string store(trees_node_t *n, uint32_t value)
    {
        bkOut.clear();
        emit("\tmovlw\t%u\n", value);
        const std::string load = bkOut;
        return load + access(n);
    }
};

TEST_F(BankSimTest, ValuesLandAtTheirGlobals)
{
    const std::vector<BkVar> vars = {{"_g2", 0x210, &bank2}, {"_h2", 0x211, &bank2}, {"_g3", 0x305, &bank3},
                                      {"_gc", 0x030, &comram}};
    std::vector<trees_node_t *> ids;
    for (const BkVar &v : vars)
        ids.push_back(global(v.name, v.space));
    std::string body;
    uint32_t value = 1;
    for (int round = 0; round < 2; round++) {
        // Twice in a row, then after the bank was forgotten.
        for (int again = 0; again < 2; again++)
            for (trees_node_t *n : ids)
                body += store(n, value++);
        forgetBank();
    }
    // Changes of bank: 2, 3, 2, 3 in each round (the access RAM keeps BSR,
    // the two bank-2 globals share one).
    EXPECT_EQ(bkCount(body, "movlb"), 8u) << body;
    const zsim_result_t r = run(program(body, vars));
    ASSERT_TRUE(r.built);
    // The last round's second pass wrote 13..16.
    for (size_t i = 0; i < vars.size(); i++)
        EXPECT_EQ(r.ram[vars[i].addr], 13 + i) << vars[i].name;
    // Nothing strayed into the same offsets of other banks.
    EXPECT_EQ(r.ram[0x310], 0u);
    EXPECT_EQ(r.ram[0x205], 0u);
    EXPECT_EQ(r.ram[0x010], 0u);
}

// Two paths that leave different banks selected join before an access: the
// join must not trust either path's bank.
TEST_F(BankSimTest, JoinOfPathsInDifferentBanks)
{
    const std::vector<BkVar> vars = {{"_j2", 0x220, &bank2}, {"_j3", 0x320, &bank3}, {"_flag", 0x040, &comram}};
    trees_node_t *j2 = global("_j2", &bank2), *j3 = global("_j3", &bank3);
    for (int path : {0, 1}) {
        SCOPED_TRACE(path);
        forgetBank();
        std::string body = "\tmovlw\t" + std::to_string(path) + "\n\tmovwf\t_flag,c\n\ttstfsz\t_flag,c\n\tbra\tpath3\n";
        // Path one: bank 2.
        body += store(j2, 7);
        const known_state_t afterPath2 = known_current;
        body += "\tbra\tjoin\npath3:\n";
        // Path two starts from the state before the branch.
        forgetBank();
        body += store(j3, 8);
        body += "join:\n";
        known_merge(&known_current, &afterPath2, &known_current);
        EXPECT_FALSE(known_test(63));
        const std::string last = store(j2, 9);
        EXPECT_EQ(bkCount(last, "movlb\t2"), 1u) << last;
        const zsim_result_t r = run(program(body + last, vars));
        ASSERT_TRUE(r.built);
        EXPECT_EQ(r.ram[0x220], 9u);
        EXPECT_EQ(r.ram[0x320], path ? 8u : 0u);
        EXPECT_EQ(r.ram[0x120], 0u);
    }
    // Both paths in bank 2: the join keeps it and writes no movlb.
    forgetBank();
    store(j2, 1);
    const known_state_t a = known_current;
    forgetBank();
    store(global("_k2", &bank2), 2);
    known_merge(&known_current, &a, &known_current);
    EXPECT_EQ(bkCount(store(j2, 3), "movlb"), 0u);
}

// The shipped rules on globals in banks: statements in a row on one bank
// share its movlb, and the arms of a join each select their own.
class BankRulesTest : public BankSimTest {
protected:
    const cgen_tables_t *previous = nullptr;
    void SetUp() override
    {
        BankSimTest::SetUp();
        expand_reset();
        previous = cgen_install(nullptr);
        data_stack_model = STACK_COMPILED;
        regReset();
        mach_regSetup();
        ptrflags_init();
    }
    void TearDown() override
    {
        cgen_install(previous);
        regReset();
        ptrflags_reset();
        BankSimTest::TearDown();
    }
    trees_node_t *var(const char *name, sym_varspace_t *space)
    {
        sym_symbol_t *s = declareVar(name, "uc", 'g');
        s->s_space = space;
        trees_node_t *n = cgNode(ID, nullptr);
        n->t_sym = s;
        n->t_type = s->s_type;
        return n;
    }
    std::string assign(trees_node_t *target, int64_t value)
    {
        trees_node_t *k = cgNode(CONST, "uc");
        k->t_val = value;
        bkOut.clear();
        trees_node_t *copy = cgNode(ID, nullptr);
        copy->t_sym = target->t_sym;
        copy->t_type = target->t_type;
        genExpr(cgNode(ASSIGN, "uc", copy, k));
        emitEndLine();
        return bkOut;
    }
};

TEST_F(BankRulesTest, StatementsShareTheirBanksSelection)
{
    const std::vector<BkVar> vars = {{"_r2", 0x230, &bank2}, {"_s2", 0x231, &bank2}, {"_r3", 0x330, &bank3},
                                     {"_rf", 0x050, &comram}};
    std::vector<trees_node_t *> ids;
    for (const BkVar &v : vars)
        ids.push_back(var(v.name, v.space));
    forgetBank();
    std::string body;
    for (size_t i = 0; i < ids.size(); i++)
        body += assign(ids[i], static_cast<int64_t>(20 + i));
    body += assign(ids[1], 30);
    EXPECT_EQ(cg_count("(712)"), 0);
    // Bank 2 once for both of its globals, bank 3, then bank 2 again.
    EXPECT_EQ(bkCount(body, "movlb"), 3u) << body;
    const zsim_result_t r = run(program(body, vars));
    ASSERT_TRUE(r.built);
    EXPECT_EQ(r.ram[0x230], 20u);
    EXPECT_EQ(r.ram[0x231], 30u);
    EXPECT_EQ(r.ram[0x330], 22u);
    EXPECT_EQ(r.ram[0x050], 23u);
}

TEST_F(BankRulesTest, JoinAfterArmsInDifferentBanks)
{
    const std::vector<BkVar> vars = {{"_x2", 0x240, &bank2}, {"_y3", 0x340, &bank3}, {"_sel", 0x058, &comram}};
    trees_node_t *x2 = var("_x2", &bank2), *y3 = var("_y3", &bank3);
    for (int path : {0, 1}) {
        SCOPED_TRACE(path);
        forgetBank();
        std::string body = "\tmovlw\t" + std::to_string(path) + "\n\tmovwf\t_sel,c\n\ttstfsz\t_sel,c\n\tbra\tarm3\n";
        const known_state_t before = known_current;
        body += assign(x2, 11);
        const known_state_t afterArm2 = known_current;
        body += "\tbra\tjoined\narm3:\n";
        known_current = before;
        body += assign(y3, 12);
        body += "joined:\n";
        known_merge(&known_current, &afterArm2, &known_current);
        const std::string after = assign(x2, 13);
        EXPECT_EQ(bkCount(after, "movlb\t2"), 1u) << after;
        const zsim_result_t r = run(program(body + after, vars));
        ASSERT_TRUE(r.built);
        EXPECT_EQ(r.ram[0x240], 13u);
        EXPECT_EQ(r.ram[0x340], path ? 12u : 0u);
    }
}

// A run-time routine's body is written for an area in any bank. With its
// area in the access RAM its own movlb goes and its own bytes are
// addressed there; what names another routine's area, or any other
// function's text, or an area in a numbered bank, stays as written.
TEST_F(BankTest, RoutineBodyInTheAccessBank)
{
    sym_symbol_t *f = makeSym("___lwmod", "(v");
    f->s_storage = GLOBVAR;
    f->s_paramlist = vec_new();
    f->s_flags |= S_LIBSYM;
    symMakeFrameSyms(f);
    symArgBase(f)->s_space = &comram;
    symAutoBase(f)->s_space = &comram;
    cg_curfunc = f;
    const struct {
        const char *in, *out;
    } lines[] = {
        {"movlb high(?___lwmod) \n", ""},
        {"clrf low(___lwmod@r+1),b \n", "clrf low(___lwmod@r+1),c \n"},
        {"btfss low(___lwmod@a+1),7,b \n", "btfss low(___lwmod@a+1),7,c \n"},
        {"movwf low(?___lwmod+1),b \n", "movwf low(?___lwmod+1),c \n"},
        {"rlcf low(___lwmod@a),f,b \n", "rlcf low(___lwmod@a),f,c \n"},
        {"___lwmod_loop: \n", "___lwmod_loop: \n"},
        {"movf 0xFF3,w,c \n", "movf 0xFF3,w,c \n"},
        {"movff ___lwmod@a,___lwdiv@a \n", "movff ___lwmod@a,___lwdiv@a \n"},
        // another routine's area, and names that only begin with this one's
        {"movlb high(?___lwdiv) \n", "movlb high(?___lwdiv) \n"},
        {"clrf low(___lwdiv@r),b \n", "clrf low(___lwdiv@r),b \n"},
        {"clrf low(?___lwmodx),b \n", "clrf low(?___lwmodx),b \n"},
        {"movlb high(?___lwmodx) \n", "movlb high(?___lwmodx) \n"},
    };
    for (const auto &l : lines)
        EXPECT_STREQ(mach_routineText(l.in), l.out) << l.in;
    // The area in bank 2: the routine selects it.
    symAutoBase(f)->s_space = &bank2;
    EXPECT_STREQ(mach_routineText("movlb high(?___lwmod) \n"), "movlb high(?___lwmod) \n");
    // A function of the program's own, named alike, keeps its text.
    symAutoBase(f)->s_space = &comram;
    f->s_flags &= ~S_LIBSYM;
    EXPECT_STREQ(mach_routineText("clrf low(___lwmod@r),b \n"), "clrf low(___lwmod@r),b \n");
}

// A full access RAM can leave a routine's parameters there and put a
// scratch in a bank: the body keeps its movlb and its banked operands, or
// the scratch's bytes would be addressed among the special registers.
TEST_F(BankTest, RoutineBodyWithAScratchInABank)
{
    sym_symbol_t *f = makeSym("___aldiv", "(v");
    f->s_storage = GLOBVAR;
    f->s_paramlist = vec_new();
    f->s_autolist = vec_new();
    f->s_flags |= S_LIBSYM;
    symMakeFrameSyms(f);
    symArgBase(f)->s_space = &comram;
    symAutoBase(f)->s_space = &comram;
    sym_symbol_t *a = makeSym("___aldiv@a", "l"), *r = makeSym("___aldiv@r", "l");
    a->s_space = &comram;
    vec_add(f->s_paramlist, a);
    vec_add(f->s_autolist, r);
    cg_curfunc = f;
    const char *text = "movlb high(?___aldiv) \nclrf low(___aldiv@r),b \nrlcf low(___aldiv@a),f,b \n";
    for (sym_varspace_t *where : {&bank2, &bank3}) {
        r->s_space = where;
        EXPECT_STREQ(mach_routineText(text), text);
    }
    r->s_space = &comram;
    EXPECT_STREQ(mach_routineText(text), "clrf low(___aldiv@r),c \nrlcf low(___aldiv@a),f,c \n");
}

} // namespace
