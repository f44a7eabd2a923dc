// The program call graph: arcs from the function trees, recursion and
// reentrancy under each stack model, the interrupt-level copies, and the
// rebuild of the per-function information.
#include <string>
#include <vector>

#include "alert.h"
#include "ccov.h"
#include "cg_emit.h"
#include "cg_fixture.h"
#include "cg_main.h"
#include "cg_pass.h"
#include "cg_settings.h"
#include "interrupts.h"
#include "lex.h"
#include "metadata.h"
#include "optim_calls.h"
#include "optim_func.h"
#include "optim_stack.h"
#include "optim_super.h"
#include "space_fixture.h"
#include "stringcache.h"
#include "struct_fixture.h"
#include "sym.h"
#include "trees.h"

namespace {

// A statement of a body as the reader keeps it: a saved node list of a copy
// (the whole-program pass builds its trees from those); the entry label
// first. The tree itself stays on f_trees for the walks that run before a
// rebuild.
void cgrSaveStatement(sym_symbol_t *fn, trees_node_t *t)
{
    optim_func_t *fp = fn->s_func;
    auto save = [fp](trees_node_t *tree) {
        vec_t *list = vec_new();
        nodeWalk(0214, list, tree, saveStmtNode, false, false, true);
        vec_add(fp->f_stmts, list);
    };
    if (vec_size(fp->f_stmts) == 0) {
        trees_node_t *n = cgNode(CONST, "i");
        n->t_val = static_cast<int64_t>(fn->s_serial) + 1000;
        save(cgNode(LABEL, "i", n));
    }
    // A call without arguments reads as one of an empty list.
    trees_node_t *c = nodeCopyTree(t);
    if (c->t_op == CALL && c->t_right && c->t_right->t_op == CALLARGS && !c->t_right->t_left)
        c->t_right->t_left = cgNode(EMPTY);
    save(c);
    vec_add(fp->f_trees, t);
}

class CallGraphTest : public SpaceTest {
protected:
    void SetUp() override
    {
        SpaceTest::SetUp();
        spaces({"1:DATA:0@BANK0=060h-0FFh", "1:CODE:0@ROM=0h-7FFFh"});
        data_stack_model = STACK_COMPILED;
        intlevel = 1;
        cg_metadata = md_new();
        lex_state.funclist = vec_new();
    }
    void TearDown() override
    {
        md_free(cg_metadata);
        cg_metadata = nullptr;
        intlevel = 1;
        cg_curfunc = nullptr;
        SpaceTest::TearDown();
    }
    // A function with a body, on the function list; an interrupt function
    // is entered at level 1.
    static sym_symbol_t *function(const char *name, bool isr = false)
    {
        sym_symbol_t *fn = declareVar(name, "(v", 'g');
        fn->s_paramlist = vec_new();
        fn->s_autolist = vec_new();
        if (isr) {
            fn->s_type = typeAddQuals(fn->s_type, Q_INTERRUPT);
            intlevel = 2;
        }
        beginFunction(fn);
        intlevel = 1;
        vec_add(lex_state.funclist, fn);
        return fn;
    }
    static trees_node_t *callOf(sym_symbol_t *callee, std::vector<trees_node_t *> args = {})
    {
        trees_node_t *ca = cgNode(CALLARGS);
        ca->t_args = vec_new();
        for (trees_node_t *a : args)
            vec_add(ca->t_args, a);
        trees_node_t *c = cgNode(CALL, "v", cgId(callee->s_lexname), ca);
        c->t_callsym = ca->t_callsym = callee;
        return c;
    }
    // A statement of caller: a call of each callee.
    static void calls(sym_symbol_t *caller, std::initializer_list<sym_symbol_t *> callees)
    {
        for (sym_symbol_t *c : callees)
            cgrSaveStatement(caller, callOf(c));
    }
    // The targets of fn's call arcs of a kind.
    static std::vector<std::string> callees(sym_symbol_t *fn, uint32_t kind = ARC_CALL)
    {
        std::vector<std::string> out;
        const vec_t *arcs = fn->s_calls->c_node->arcs;
        for (uint32_t i = 0; i < vec_size(arcs); i++) {
            auto *a = static_cast<dag_arc_t *>(vec_elementAt(arcs, i));
            if (a->kind == kind)
                out.push_back(symName(static_cast<optim_calls_t *>(a->target->data)->c_sym));
        }
        return out;
    }
};

bool cgrRecursive(const sym_symbol_t *s)
{
    return (s->s_flags2 & S2_RECURSIVE) != 0;
}

bool cgrReentrant(const sym_symbol_t *s)
{
    return (s->s_flags2 & S2_REENTRANT) != 0;
}

TEST_F(CallGraphTest, RecursionUnderEachStackModel)
{
    struct Case {
        uint32_t model;
        bool qualifiedF, qualifiedG;
        int errorsF, errorsG;
        bool recursiveF, recursiveG, stops;
    } cases[] = {
        {STACK_COMPILED, false, false, 1, 1, false, false, true},
        {STACK_HYBRID, false, false, 1, 1, false, false, true},
        {STACK_REENTRANT, false, false, 0, 0, true, true, false},
        {STACK_HYBRID | STACK_AUTOHYBRID, false, false, 0, 0, true, true, false},
        // The qualifier permits the recursion of its function only.
        {STACK_COMPILED, true, false, 0, 1, true, false, true},
        {STACK_COMPILED, true, true, 0, 0, true, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.model << c.qualifiedF << c.qualifiedG);
        TearDown();
        SetUp();
        data_stack_model = c.model;
        sym_symbol_t *m = function("_main"), *f = function("_f"), *g = function("_g");
        if (c.qualifiedF)
            f->s_type = typeAddQuals(f->s_type, Q_REENTRANT);
        if (c.qualifiedG)
            g->s_type = typeAddQuals(g->s_type, Q_REENTRANT);
        calls(m, {f});
        calls(f, {g});
        calls(g, {f});
        // Quiet while rebuilt; reported by the analysis that follows.
        reBuild(lex_state.funclist, true);
        EXPECT_EQ(cg_count("1089"), 0);
        callGraphAnalyse();
        EXPECT_EQ(cg_count("(1089) recursive function call to \"_f\""), c.errorsF);
        EXPECT_EQ(cg_count("(1089) recursive function call to \"_g\""), c.errorsG);
        EXPECT_EQ(cgrRecursive(f), c.recursiveF);
        EXPECT_EQ(cgrRecursive(g), c.recursiveG);
        EXPECT_FALSE(cgrRecursive(m));
        // What makes the whole-program pass stop.
        const bool stops = !(data_stack_model & (STACK_REENTRANT | STACK_AUTOHYBRID)) && recursionSeen;
        EXPECT_EQ(stops, c.stops);
    }
}

TEST_F(CallGraphTest, RecursionInAnInterruptsGraph)
{
    // The interrupt calls h, h calls itself; main calls nothing.
    for (uint32_t model : {STACK_COMPILED, STACK_REENTRANT}) {
        SCOPED_TRACE(model);
        TearDown();
        SetUp();
        data_stack_model = model;
        function("_main");
        sym_symbol_t *isr = function("_isr", true), *h = function("_h");
        calls(isr, {h});
        calls(h, {h});
        callGraphAnalyse();
        EXPECT_EQ(cg_count("(1089) recursive function call to \"_h\""), model == STACK_COMPILED ? 1 : 0);
        EXPECT_EQ(cgrRecursive(h), model == STACK_REENTRANT);
        EXPECT_FALSE(cgrRecursive(isr));
    }
}

TEST_F(CallGraphTest, CallArcsAndTheNestedFlag)
{
    sym_symbol_t *m = function("_main"), *f = function("_f"), *g = function("_g");
    sym_symbol_t *ext = declareVar("_ext", "(i", 'g');
    callsNew(ext);
    declareVar("_x", "i", 'g');
    // x = f(g()); ext(); ext();
    trees_node_t *inner = callOf(g);
    trees_node_t *outer = callOf(f, {inner});
    vec_add(m->s_func->f_trees, cgNode(ASSIGN, "i", cgId("_x"), outer));
    calls(m, {ext, ext});
    callGraphAnalyse();
    EXPECT_EQ(callees(m), (std::vector<std::string>{"_ext", "_f", "_g"}));
    EXPECT_TRUE(f->s_calls->c_flags & C_NESTED);
    EXPECT_TRUE(f->s_flags & S_CALLINEXPR);
    EXPECT_TRUE(outer->t_flag & NODE_VALUEUSED);
    EXPECT_TRUE(g->s_calls->c_flags & C_NESTED); // inside an argument
    EXPECT_FALSE(ext->s_calls->c_flags & C_NESTED);
    trees_node_t *plain = static_cast<trees_node_t *>(vec_elementAt(m->s_func->f_trees, 1));
    EXPECT_FALSE(plain->t_flag & NODE_VALUEUSED);
    // A function without a body joins the called-only list once.
    ASSERT_NE(lex_state.extfuncs, nullptr);
    EXPECT_EQ(vec_size(lex_state.extfuncs), 1u);
    EXPECT_EQ(ext->s_uses, 2u);
    callGraphAnalyse();
    EXPECT_EQ(vec_size(lex_state.extfuncs), 1u);
    // The graph is made anew, not added to.
    EXPECT_EQ(callees(m).size(), 3u);
    // Reach: the function and everything below it.
    EXPECT_TRUE(ptrset_contains(m->s_calls->c_reach, m));
    EXPECT_TRUE(ptrset_contains(m->s_calls->c_reach, g));
    EXPECT_FALSE(ptrset_contains(f->s_calls->c_reach, g));
    // An equal arc again is no new arc.
    EXPECT_FALSE(callsAddArc(m, f, false, false));
    EXPECT_FALSE(callsAddArc(m, declareVar("_nothing", "i", 'g'), false, false));
}

// The argument-call scan of an analysis sees the calls of the trees as they
// are then: a call deep inside an expression, and none once a statement
// without it replaces it.
TEST_F(CallGraphTest, ArgumentCallsAreTakenFromEachAnalysisTrees)
{
    sym_symbol_t *m = function("_main"), *f = function("_f"), *g = function("_g"), *h = function("_h");
    declareVar("_x", "i", 'g');
    declareVar("_p", "i", 'g');
    auto withArg = [](sym_symbol_t *callee, trees_node_t *value) {
        return callOf(callee, {cgNode(ASSIGN, "i", cgId("_p"), value)});
    };
    // x = 1 + f(p = g()); h(p = 2);
    trees_node_t *sum = cgNode(PLUS, "i", cgNode(CONST, "i"), withArg(f, callOf(g)));
    vec_add(m->s_func->f_trees, cgNode(ASSIGN, "i", cgId("_x"), sum));
    vec_add(m->s_func->f_trees, withArg(h, cgNode(CONST, "i")));
    callGraphAnalyse();
    EXPECT_EQ(callees(f, ARC_ARGCALL), (std::vector<std::string>{"_g"}));
    EXPECT_TRUE(callees(h, ARC_ARGCALL).empty());
    EXPECT_EQ(callees(m), (std::vector<std::string>{"_f", "_g", "_h"}));
    // f's argument no longer calls: the next analysis makes no such arc.
    nodeFreeTree(static_cast<trees_node_t *>(vec_elementAt(m->s_func->f_trees, 0)));
    vec_setAt(m->s_func->f_trees, withArg(f, cgNode(CONST, "i")), 0);
    callGraphAnalyse();
    EXPECT_TRUE(callees(f, ARC_ARGCALL).empty());
    EXPECT_EQ(callees(m), (std::vector<std::string>{"_f", "_h"}));
}

TEST_F(CallGraphTest, TwoFunctionsThroughOnePointer)
{
    sym_symbol_t *m = function("_main"), *f1 = function("_f1"), *f2 = function("_f2");
    sym_symbol_t *fp = declareVar("_fp", "*(v", 'g');
    for (sym_symbol_t *t : {f1, f2})
        pointArc(symPoint(fp), 1, symAddrPoint(t), 0);
    while (pointGraphComplete()) {
    }
    symMarkReentrant(f1);
    trees_node_t *star = cgNode(STAR, "(v", cgId("_fp"));
    star->t_left->t_point = symPoint(fp);
    trees_node_t *ca = cgNode(CALLARGS);
    trees_node_t *c = cgNode(CALL, "v", star, ca);
    c->t_callsym = ca->t_callsym = f1;
    vec_add(m->s_func->f_trees, c);
    callGraphAnalyse();
    EXPECT_TRUE(cgrReentrant(f2));
    EXPECT_TRUE(f1->s_flags2 & S2_ADDRTAKEN);
    EXPECT_TRUE(f2->s_flags2 & S2_ADDRTAKEN);
    EXPECT_TRUE(cgrReentrant(fp)); // the pointer shares its targets' flags
    // One arc through the pointer to each target.
    EXPECT_EQ(callees(m), (std::vector<std::string>{"_f1", "_f2"}));
    const vec_t *arcs = m->s_calls->c_node->arcs;
    for (uint32_t i = 0; i < vec_size(arcs); i++)
        EXPECT_EQ(static_cast<dag_arc_t *>(vec_elementAt(arcs, i))->flags, ARC_INDIRECT);
}

class LevelCopyTest : public CallGraphTest {
protected:
    sym_symbol_t *m = nullptr, *f = nullptr, *g = nullptr, *isr = nullptr;
    void SetUp() override
    {
        CallGraphTest::SetUp();
        m = function("_main");
        f = function("_f");
        g = function("_g");
        isr = function("_isr", true);
        calls(m, {f});
        calls(isr, {f});
        calls(f, {g});
    }
    // The pass's order: the graph, the pointer graph completed, the copies.
    void copies()
    {
        callGraphAnalyse();
        pointGraphCompleted = true;
        dupMultiLevelFuncs(lex_state.funclist);
    }
};

TEST_F(LevelCopyTest, ANonReentrantFunctionOfTwoLevelsIsCopied)
{
    copies();
    sym_symbol_t *c = symLevelCopy(f, 2);
    ASSERT_NE(c, f);
    EXPECT_STREQ(symName(c), "i1_f");
    EXPECT_STREQ(symCallName(c), "i1_f");
    EXPECT_EQ(symLevelCopy(f, 1), f);
    EXPECT_EQ(c->s_func->f_intlevel, 2u);
    EXPECT_EQ(f->s_func->f_intlevel, 1u);
    EXPECT_TRUE(c->s_flags & S_LEVELDUP);
    EXPECT_EQ(cg_count("(1510) non-reentrant function \"_f\" appears in multiple call graphs and has been "
                       "duplicated by the compiler"),
              1);
    EXPECT_TRUE(vec_contains(lex_state.funclist, c));
    EXPECT_TRUE(duplicatesAllowed);
    EXPECT_FALSE(alert_has_errors()); // an advisory: the run goes on
    md_function_t *mc = md_findFunction(cg_metadata, "i1_f");
    ASSERT_NE(mc, nullptr);
    EXPECT_EQ(md_getFunctionDuplicate(mc), md_findFunction(cg_metadata, "_f"));

    // g is reached from both levels too: copied in the same round.
    sym_symbol_t *cg = symLevelCopy(g, 2);
    EXPECT_STREQ(symName(cg), "i1_g");
    EXPECT_EQ(cg_count("(1510)"), 2);
    // The interrupt now calls the copy, the copy the copy of g.
    callGraphAnalyse();
    EXPECT_EQ(callees(isr), std::vector<std::string>{"i1_f"});
    EXPECT_EQ(callees(c), std::vector<std::string>{"i1_g"});
    EXPECT_EQ(callees(m), std::vector<std::string>{"_f"});
    EXPECT_TRUE(ptrset_contains(isr->s_calls->c_reach, cg));
    EXPECT_FALSE(ptrset_contains(isr->s_calls->c_reach, g));
    // Nothing more to copy, nothing told again.
    EXPECT_FALSE(dupMultiLevelFuncs(lex_state.funclist));
    EXPECT_EQ(cg_count("(1510)"), 2);
    EXPECT_EQ(f->s_levels, 1u);
    EXPECT_EQ(c->s_levels, 2u);
}

TEST_F(LevelCopyTest, ACopyOfAFunctionKeptOutOfCoverageIsKeptOutToo)
{
    cgAddSpecifier(f, CCOV_EXCLUDE);
    copies();
    ASSERT_NE(symLevelCopy(f, 2), f);
    EXPECT_TRUE(ccovExcluded(symLevelCopy(f, 2)));
    ASSERT_NE(symLevelCopy(g, 2), g);
    EXPECT_FALSE(ccovExcluded(symLevelCopy(g, 2)));
}

TEST_F(LevelCopyTest, NoCopyForReentrantModelsOrADeclaredLevel)
{
    struct Case {
        uint32_t model;
        uint16_t declared;
        bool reentrantF;
    } cases[] = {
        {STACK_REENTRANT, 1, true},
        {STACK_HYBRID | STACK_AUTOHYBRID, 1, true},
        {STACK_COMPILED, 3, false}, // safe for level 1 by the pragma
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.model);
        TearDown();
        SetUp();
        data_stack_model = c.model;
        f->s_func->f_levels = c.declared;
        copies();
        EXPECT_EQ(symLevelCopy(f, 2), f);
        EXPECT_EQ(cg_count("\"_f\" appears in multiple"), 0);
        EXPECT_EQ(cgrReentrant(f), c.reentrantF);
        // What it calls: reentrant with it, or still copied.
        EXPECT_EQ(cgrReentrant(g), c.reentrantF);
        EXPECT_EQ(symLevelCopy(g, 2) != g, !c.reentrantF);
        EXPECT_FALSE(cgrReentrant(m));
        EXPECT_EQ(md_findFunction(cg_metadata, "i1_f"), nullptr);
    }
}

TEST_F(LevelCopyTest, APointerInitialisedWithTheFunctionAlsoPointsToTheCopy)
{
    sym_symbol_t *fp = declareVar("_fp", "*(v", 'g');
    addFuncPtrInit(f, fp);
    pointArc(symPoint(fp), 1, symAddrPoint(f), 0);
    copies();
    sym_symbol_t *c = symLevelCopy(f, 2);
    ASSERT_NE(c, f);
    while (pointGraphComplete()) {
    }
    bool found = false;
    vec_t *targets = ptrset_toVector(symPoint(fp)->p_targets);
    for (uint32_t i = 0; i < vec_size(targets); i++)
        found |= static_cast<sym_point_t *>(vec_elementAt(targets, i))->p_sym == c;
    vec_free(targets);
    EXPECT_TRUE(found);
}

TEST_F(LevelCopyTest, AFailingMetadataCallEndsTheRun)
{
    // An empty name is refused by the store.
    f->s_basename = "";
    callGraphAnalyse();
    pointGraphCompleted = true;
    set_alert_output(nullptr);
    EXPECT_EXIT(dupMultiLevelFuncs(lex_state.funclist), testing::ExitedWithCode(3), "Metadata error: ");
}

TEST_F(CallGraphTest, DeclaredLevelsRestrictTheLowByte)
{
    sym_symbol_t *f = function("_f");
    f->s_func->f_levels = 0x3;
    EXPECT_EQ(funcDeclaredLevels(f, 0x106), 0x102u);
    EXPECT_EQ(funcDeclaredLevels(f, 0x2), 0x2u);
    EXPECT_EQ(funcDeclaredLevels(declareVar("_e", "(v", 'g'), 0x6), 0x0u);
}

TEST_F(CallGraphTest, ReentrantThroughADeclarationsType)
{
    // A pointer to functions: the pointer; a structure's member pointer.
    sym_symbol_t *fp = declareVar("_fp", "*(v", 'g');
    markReentrant(fp, fp->s_type);
    EXPECT_TRUE(cgrReentrant(fp));
    EXPECT_TRUE(anyReent);
    sym_symbol_t *s = declareVar("_s", "i", 'g');
    s->s_type = structOf({{"cb", "*(v"}, {"n", "i"}});
    markReentrant(s, s->s_type);
    EXPECT_TRUE(cgrReentrant(typeMembAt(s->s_type, 0)));
    EXPECT_FALSE(cgrReentrant(typeMembAt(s->s_type, 1)));
    // A function returning a function pointer: its return value too.
    sym_symbol_t *r = declareVar("_r", "(*(v", 'g');
    markReentrant(r);
    EXPECT_TRUE(cgrReentrant(r));
    EXPECT_TRUE(cgrReentrant(symIndirectFunc(r)));
    // Two functions of one type are both walked.
    sym_symbol_t *a = declareVar("_a", "(v", 'g'), *b = declareVar("_b", "(v", 'g');
    markReentrant(a);
    markReentrant(b);
    EXPECT_TRUE(cgrReentrant(a));
    EXPECT_TRUE(cgrReentrant(b));
    // An interrupt routine never is.
    sym_symbol_t *isr = declareVar("_isr", "(v", 'g');
    isr->s_type = typeAddQuals(isr->s_type, Q_INTERRUPT);
    markReentrant(isr);
    EXPECT_FALSE(cgrReentrant(isr));
    // Nor is an in-line function.
    sym_symbol_t *in = declareVar("_in", "(v", 'g');
    in->s_type = typeAddQuals(in->s_type, Q_INLINE);
    markReentrant(in);
    EXPECT_FALSE(cgrReentrant(in));
}

// Whole programs read from p1 text; the bodies' trees are given.
class CallGraphPassTest : public ProgramTest {
protected:
    std::string &out = programOut;
    static void call(const char *caller, const char *callee)
    {
        sym_symbol_t *to = symLookup(callee);
        trees_node_t *ca = cgNode(CALLARGS);
        trees_node_t *c = cgNode(CALL, "v", cgId(callee), ca);
        c->t_callsym = ca->t_callsym = to;
        cgrSaveStatement(symLookup(caller), c);
    }
    std::string pass()
    {
        lexFlushAllocList();
        emitsuper();
        emitChar('\n');
        return out;
    }
};

TEST_F(CallGraphPassTest, RecursionUnderTheCompiledModelStopsThePass)
{
    struct Case {
        uint32_t model;
        bool qualified;
        int errors;
        bool code;
    } cases[] = {
        {STACK_COMPILED, false, 1, false},
        {STACK_REENTRANT, false, 0, true},
        {STACK_COMPILED, true, 0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.model << c.qualified);
        TearDown();
        SetUp();
        data_stack_model = c.model;
        feed("[v _main `(v 1 e ] { [e :U 1 ] }");
        feed("[v _f `(v 1 e ] { [e :U 2 ] }");
        feed("[v _g `(v 1 e ] { [e :U 3 ] }");
        if (c.qualified)
            for (const char *name : {"_f", "_g"})
                symLookup(name)->s_type = typeAddQuals(symLookup(name)->s_type, Q_REENTRANT);
        call("_main", "_f");
        call("_f", "_g");
        call("_g", "_f");
        const std::string s = pass();
        EXPECT_EQ(cg_count("(712)"), 0) << s;
        EXPECT_EQ(cg_count("(1089) recursive function call to \"_f\""), c.errors);
        EXPECT_EQ(cg_count("(1089) recursive function call to \"_g\""), c.errors);
        EXPECT_EQ(s.find("\tsignat\t_main,") != std::string::npos, c.code) << s;
        EXPECT_TRUE(cgrRecursive(symLookup("_f")) == (c.errors == 0));
    }
}

} // namespace

TEST_F(CallGraphPassTest, AFunctionOfMainAndTheLowLevelIsCopied)
{
    feed("[v _main `(v 1 e ] { [e :U 1 ] }");
    feed("[v _f `(v 1 e ] { [e :U 2 ] }");
    feed("[v _isr `IL(v 1 e ] { [e :U 3 ] }");
    ASSERT_EQ(vec_size(int_levelFunctions(1)), 1u);
    call("_main", "_f");
    call("_isr", "_f");
    const std::string s = pass();
    EXPECT_EQ(cg_count("(1510) non-reentrant function \"_f\" appears in multiple call graphs and has been duplicated "
                       "by the compiler"),
              1);
    EXPECT_FALSE(alert_has_errors());
    md_function_t *copy = md_findFunction(cg_metadata, "i1_f");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(md_getFunctionDuplicate(copy), md_findFunction(cg_metadata, "_f"));
    EXPECT_NE(s.find("\tsignat\ti1_f,"), std::string::npos) << s;
    EXPECT_NE(s.find("\tsignat\t_f,"), std::string::npos) << s;
    EXPECT_TRUE(duplicatesAllowed);
}

TEST_F(CallGraphTest, TheRebuildDropsAutosAndCountsAssemblyReferences)
{
    sym_symbol_t *m = function("_main"), *f = function("_f");
    calls(m, {f});
    sym_symbol_t *keep = declareVar("_keep", "i", 'a'), *temp = declareVar("_temp", "i", 'a');
    for (sym_symbol_t *a : {keep, temp})
        vec_add(f->s_autolist, a);
    f->s_dropautos = vec_new();
    vec_add(f->s_dropautos, temp);
    cg_asmref_t ref{"_f", 3};
    hash_insert(asmRefNames, "_f", &ref);
    f->s_tempcount = 7;
    reBuild(lex_state.funclist, true);
    EXPECT_EQ(vec_size(f->s_autolist), 1u);
    EXPECT_EQ(vec_elementAt(f->s_autolist, 0), keep);
    EXPECT_EQ(vec_size(f->s_dropautos), 0u);
    EXPECT_EQ(f->s_tempcount, 0u);
    // One call from main in each of the two analyses, and the three
    // references of the assembly code.
    EXPECT_EQ(f->s_uses, 5u);
    hash_remove(asmRefNames, "_f");
    EXPECT_EQ(callees(m), std::vector<std::string>{"_f"});
}

void cgrNoWalk(sym_symbol_t *, uint32_t) {}

TEST_F(LevelCopyTest, TheWalksRecordTheRootsWithTheirFiguresOfTheMoment)
{
    m->s_hwused = 1;
    m->s_hwbelow = 2;
    m->s_swown = 3;
    m->s_swcallees = 4;
    isr->s_hwbelow = 0xffffffffu; // unknown stays unknown
    // A function assembly code enters at level 1: an external entry.
    sym_symbol_t *entry = declareVar("_entry", "(v", 'g');
    intlevel = 2;
    int_addFunction(entry);
    intlevel = 1;
    callGraphWalkFuncs(cgrNoWalk);
    md_intlevel_t *l0 = md_findIntLevel(cg_metadata, 1), *l1 = md_findIntLevel(cg_metadata, 2);
    ASSERT_NE(l0, nullptr);
    ASSERT_NE(l1, nullptr);
    EXPECT_STREQ(md_getIntLevelName(l0), "main");
    EXPECT_STREQ(md_getIntLevelName(l1), "low-priority");
    ASSERT_EQ(md_countRoots(l0), 1u);
    md_root_t *r = md_getRootAt(l0, 0);
    EXPECT_EQ(md_getRootHwStackUsed(r), 3u);
    EXPECT_EQ(md_getRootSwStackUsed(r), 7u);
    ASSERT_EQ(md_countRoots(l1), 1u);
    EXPECT_STREQ(md_getFunctionSymbol(md_getRootFunction(md_getRootAt(l1, 0))), "_isr");
    EXPECT_EQ(md_getRootHwStackUsed(md_getRootAt(l1, 0)), 0xffffffffu);
    EXPECT_TRUE(md_isFunctionExtern(md_findFunction(cg_metadata, "_entry")));
    // Later figures replace the earlier ones.
    m->s_swcallees = 10;
    callGraphWalkAll(cgrNoWalk);
    EXPECT_EQ(md_countRoots(l0), 1u);
    EXPECT_EQ(md_getRootSwStackUsed(md_getRootAt(l0, 0)), 13u);
    // A feature scan writes no levels.
    md_free(cg_metadata);
    cg_metadata = md_new();
    featureScan = true;
    callGraphWalkFuncs(cgrNoWalk);
    EXPECT_EQ(md_countIntLevels(cg_metadata), 0u);
    featureScan = false;
}

TEST_F(CallGraphPassTest, AnArgumentCallIsReportedInTheMetadataFile)
{
    // f(g());
    feed("[v _f `(v 1 e`i ] { [v _a `i 1 P0 ] [e :U 2 ] }");
    feed("[v _g `(i 1 e ] { [e :U 3 ] [e ) -> 1 `i ] }");
    feed("[v _main `(v 1 e ] { [e :U 1 ] [e ( _f ( _g .. ] }");
    sym_symbol_t *f = symLookup("_f"), *g = symLookup("_g");
    pass();
    EXPECT_FALSE(alert_has_errors()) << testing::PrintToString(cg_lines);
    // The arc orders g's frame after f's parameters; no call is counted.
    const vec_t *arcs = f->s_calls->c_node->arcs;
    ASSERT_EQ(vec_size(arcs), 1u);
    auto *arc = static_cast<dag_arc_t *>(vec_elementAt(arcs, 0));
    EXPECT_EQ(arc->kind, ARC_ARGCALL);
    EXPECT_EQ(static_cast<optim_calls_t *>(arc->target->data)->c_sym, g);
    // The file as the next pass reads it.
    FILE *file = tmpfile();
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(md_write(cg_metadata, file));
    rewind(file);
    md_metadata_t *back = md_new();
    ASSERT_TRUE(md_read(back, file));
    fclose(file);
    md_function_t *mf = md_findFunction(back, "_f");
    ASSERT_NE(mf, nullptr);
    ASSERT_EQ(md_countCallees(mf), 1u);
    md_callee_t *c = md_getCalleeAt(mf, 0);
    EXPECT_STREQ(md_getFunctionSymbol(md_getCalleeFunction(c)), "_g");
    EXPECT_TRUE(md_getCalleeArgCall(c));
    EXPECT_FALSE(md_getCalleeIndirect(c));
    // main's calls are plain calls.
    md_function_t *mm = md_findFunction(back, "_main");
    ASSERT_NE(mm, nullptr);
    for (uint32_t i = 0; i < md_countCallees(mm); i++)
        EXPECT_FALSE(md_getCalleeArgCall(md_getCalleeAt(mm, i)));
    EXPECT_EQ(md_countCallees(mm), 2u);
    md_free(back);
}

// An arc from a function pointer: what the pointer's parameters point at
// flows into the callee's parameters.
TEST_F(CallGraphTest, AnArcFromAFunctionPointerLinksTheParameters)
{
    sym_symbol_t *g = function("_g");
    sym_symbol_t *p = declareVar("_g@p", "*uc", 'g');
    p->s_storage = STOR_PARAM;
    p->s_owner = g;
    vec_add(g->s_paramlist, p);
    sym_symbol_t *fp = declareVar("_fp", "*(v", 'g');
    vec_add(typeUnqual(typeSub(fp->s_type))->t_list, typeParse("*uc"));
    sym_symbol_t *x = declareVar("_x", "uc", 'g');
    for (sym_symbol_t *s : {p, x})
        ptrset_add(sym_allpoints, symPoint(s));
    vec_t *fpParams = symIndirectParams(fp);
    ASSERT_EQ(vec_size(fpParams), 1u);
    auto *fp0 = static_cast<sym_symbol_t *>(vec_elementAt(fpParams, 0));
    ptrset_add(sym_allpoints, symPoint(fp0));
    pointArc(symPoint(fp0), 1, symAddrPoint(x), 0);

    EXPECT_TRUE(callsAddArc(fp, g, false, true));
    EXPECT_TRUE(fp->s_calls->c_flags & C_FUNCPTR);
    EXPECT_EQ(callees(fp), std::vector<std::string>{"_g"});
    EXPECT_EQ(static_cast<dag_arc_t *>(vec_elementAt(fp->s_calls->c_node->arcs, 0))->flags, ARC_INDIRECT);
    EXPECT_FALSE(callsAddArc(fp, g, false, true)); // one arc per pair
    for (int runs = 0; pointGraphComplete() && runs < 20; runs++) {
    }
    EXPECT_TRUE(ptrset_contains(symPoint(p)->p_targets, symPoint(x)));
    // A plain function's arc links nothing.
    sym_symbol_t *h = function("_h");
    sym_symbol_t *q = declareVar("_h@q", "*uc", 'g');
    q->s_storage = STOR_PARAM;
    q->s_owner = h;
    vec_add(h->s_paramlist, q);
    ptrset_add(sym_allpoints, symPoint(q));
    EXPECT_TRUE(callsAddArc(g, h, false, false));
    EXPECT_EQ(static_cast<dag_arc_t *>(vec_elementAt(g->s_calls->c_node->arcs, 0))->flags, 0u);
    for (int runs = 0; pointGraphComplete() && runs < 20; runs++) {
    }
    EXPECT_TRUE(ptrset_isEmpty(symPoint(q)->p_targets));
}
