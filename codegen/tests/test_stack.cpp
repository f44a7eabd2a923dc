// The compiled stack on hand-built call graphs: frame places, argument
// calls, interrupt levels, stack depths, the space choice and the fatal
// ends, and a placed frame assembled and linked.
#include <cstdio>
#include <string>
#include <vector>

#include "alert.h"
#include "alloc.h"
#include "cg_emit.h"
#include "cg_fixture.h"
#include "cg_main.h"
#include "cg_pass.h"
#include "cg_settings.h"
#include "code_psect.h"
#include "interrupts.h"
#include "lex.h"
#include "mach.h"
#include "metadata.h"
#include "optim_calls.h"
#include "optim_stack.h"
#include "optim_stmt.h"
#include "optim_super.h"
#include "scratch.h"
#include "stringcache.h"
#include "zep18_psect.h"
#include "zsim_harness.h"

namespace {

std::string stackOut;

void stackCapture(const char *text, size_t n)
{
    stackOut.append(text, n);
}

int stackToStderr(const char *line)
{
    fprintf(stderr, "%s\n", line);
    return 0;
}

class StackTest : public CodegenTest {
protected:
    sym_varspace_t *ram = nullptr;
    void SetUp() override
    {
        CodegenTest::SetUp();
        data_stack_model = STACK_COMPILED;
        intlevel = 1;
        cg_metadata = md_new();
        varspace_auto = vec_new();
        ram = autoSpace("RAMA", 64);
        pointGraphCompleted = true;
    }
    void TearDown() override
    {
        md_free(cg_metadata);
        cg_metadata = nullptr;
        pointGraphCompleted = false;
        CodegenTest::TearDown();
    }
    static sym_varspace_t *autoSpace(const char *name, uint32_t size, uint64_t flags = VS_AUTO)
    {
        sym_varspace_t *s = varspaceNew(name, 8, nullptr, 1, flags);
        s->v_size = size;
        vec_add(varspace_auto, s);
        return s;
    }
    // A function with a body and parameters of the p1 types.
    static sym_symbol_t *fn(const char *name, std::initializer_list<const char *> params = {},
                            const char *type = "(v")
    {
        sym_symbol_t *f = declareVar(name, type, 'g');
        f->s_lexname = f->s_basename;
        f->s_line = 1;
        f->s_filename = "x.c";
        auto *fp = static_cast<optim_func_t *>(alloc_zeroed(sizeof(optim_func_t)));
        fp->f_funcsym = f;
        fp->f_levels = 1;
        fp->f_intlevel = 1;
        f->s_deflevels = 1;
        f->s_func = fp;
        callsNew(f);
        f->s_paramlist = vec_new();
        f->s_autolist = vec_new();
        for (const char *t : params) {
            sym_symbol_t *p =
                declareVar(strcache_printf("%s_p%u", name, vec_size(f->s_paramlist)), t, 'p');
            p->s_owner = f;
            vec_add(f->s_paramlist, p);
        }
        f->s_parsize = paramAlloc(f);
        return f;
    }
    static sym_symbol_t *autoVar(sym_symbol_t *f, const char *name, const char *type)
    {
        sym_symbol_t *a = declareVar(name, type, 'a');
        a->s_owner = f;
        a->s_uses = 1;
        vec_add(f->s_autolist, a);
        return a;
    }
    // The call arc caller -> callee of the program call graph (the one place
    // that builds arcs: callsAddArc once the call graph has it).
    static void call(sym_symbol_t *caller, sym_symbol_t *callee, uint32_t kind = ARC_CALL, uint32_t flags = 0)
    {
        if (kind == ARC_CALL)
            callsAddArc(caller, callee, false, flags & ARC_INDIRECT);
        else
            dag_addArc(callsNew(caller)->c_node, callsNew(callee)->c_node, 0, kind, flags);
    }
    // The calls reachable from f along call arcs, f included.
    static void reach(sym_symbol_t *f, std::initializer_list<sym_symbol_t *> set)
    {
        for (sym_symbol_t *s : set)
            ptrset_add(f->s_calls->c_reach, s);
    }
    // An interrupt function entered at a level (mask 2 level 1, 4 level 2).
    static sym_symbol_t *isr(const char *name, uint32_t mask)
    {
        sym_symbol_t *f = fn(name, {}, "I(v");
        intlevel = mask;
        int_addFunction(f);
        intlevel = 1;
        return f;
    }
    static optim_usage_t *part(sym_symbol_t *f, uint32_t i = 0)
    {
        return static_cast<optim_usage_t *>(vec_elementAt(f->s_calls->c_usage, i));
    }
    static void placeAll()
    {
        stackPlaceFrames(true);
        stackCalcAll();
    }
    static bool hasArc(sym_symbol_t *from, sym_symbol_t *to, uint32_t kind)
    {
        vec_t *arcs = from->s_calls->c_node->arcs;
        for (uint32_t i = 0; i < vec_size(arcs); i++) {
            auto *a = static_cast<dag_arc_t *>(vec_elementAt(arcs, i));
            if (a->target == to->s_calls->c_node && a->kind == kind)
                return true;
        }
        return false;
    }
};

TEST_F(StackTest, LeavesCalledOneAfterTheOtherShareTheirBytes)
{
    sym_symbol_t *m = fn("_main"), *f = fn("_f", {"i"}), *g = fn("_g", {"l"}), *k = fn("_k", {"i"});
    call(m, f);
    call(m, g);
    call(m, k);
    call(k, f);
    call(k, g);
    placeAll();
    EXPECT_EQ(part(f)->u_base, 0u);
    EXPECT_EQ(part(g)->u_base, 0u);
    EXPECT_EQ(part(f)->u_params, 2u);
    EXPECT_EQ(part(g)->u_params, 4u);
    // k calls both: above the larger; main above everything it calls
    EXPECT_EQ(part(k)->u_base, 4u);
    EXPECT_EQ(part(m)->u_base, 6u);
    EXPECT_EQ(f->s_space, ram);
    EXPECT_EQ(symArgBase(g)->s_offset, 0);
    EXPECT_EQ(static_cast<sym_symbol_t *>(vec_elementAt(k->s_paramlist, 0))->s_offset, 4);
    EXPECT_EQ(ram->v_stack, 6u);
    // A common callee sits below both callers.
    sym_symbol_t *h = fn("_h", {"l"});
    call(f, h);
    call(g, h);
    placeAll();
    EXPECT_EQ(part(h)->u_base, 0u);
    EXPECT_EQ(part(f)->u_base, 4u);
    EXPECT_EQ(part(g)->u_base, 4u);
}

TEST_F(StackTest, AnArgumentCallKeepsTheParameterAreaApart)
{
    // main: f(g()), g calls h
    sym_symbol_t *m = fn("_main"), *f = fn("_f", {"i"}), *g = fn("_g", {"i"}), *h = fn("_h", {"l"});
    call(m, f);
    call(m, g);
    call(g, h);
    reach(g, {g, h});
    reach(f, {f});
    argCallArc(f, g, false);
    EXPECT_TRUE(hasArc(f, g, ARC_ARGCALL));
    EXPECT_FALSE(hasArc(f, h, ARC_ARGCALL)); // h lies below f through g
    EXPECT_EQ(isreached_record.caller, nullptr);
    ptrset_add(f->s_calls->c_overlap, g);
    ptrset_add(f->s_calls->c_overlap, h);
    placeAll();
    EXPECT_EQ(part(h)->u_base, 0u);
    EXPECT_EQ(part(g)->u_base, 4u);
    EXPECT_EQ(part(f)->u_base, 6u); // above g and everything g calls
    // Made again, the pair is known: nothing new.
    const uint32_t arcs = vec_size(f->s_calls->c_node->arcs);
    argCallArc(f, g, false);
    EXPECT_EQ(vec_size(f->s_calls->c_node->arcs), arcs);
}

TEST_F(StackTest, CallsBetweenTheTwoGoThroughATemporary)
{
    // f calls g itself (or g calls f): no ordering arc, the pair noted.
    sym_symbol_t *f = fn("_f", {"i"}), *g = fn("_g", {"i"});
    call(f, g);
    reach(f, {f, g});
    reach(g, {g});
    argCallArc(f, g, false);
    EXPECT_FALSE(hasArc(f, g, ARC_ARGCALL));
    EXPECT_EQ(isreached_record.caller, f);
    EXPECT_EQ(isreached_record.callee, g);
    isreached_record = {};
    argCallArc(g, f, false);
    EXPECT_FALSE(hasArc(g, f, ARC_ARGCALL));
    EXPECT_EQ(isreached_record.caller, g);
}

TEST_F(StackTest, AnArcThatWouldCloseACycleIsTurnedRound)
{
    sym_symbol_t *a = fn("_a"), *b = fn("_b"), *c = fn("_c");
    for (sym_symbol_t *s : {a, b, c})
        reach(s, {s});
    argCallArc(a, b, false);
    argCallArc(b, c, true);
    argCallArc(c, a, false); // a already lies below c's frame through b
    EXPECT_TRUE(hasArc(a, b, ARC_ARGCALL));
    EXPECT_TRUE(hasArc(b, c, ARC_ARGCALL));
    EXPECT_FALSE(hasArc(c, a, ARC_ARGCALL));
    EXPECT_TRUE(hasArc(a, c, ARC_ARGCALL));
    EXPECT_EQ(dag_findCycles(a->s_calls->c_node, 0, nullptr), 0u);
    argCallPairsClear();
}

TEST_F(StackTest, ArgumentCallsFoundInTrees)
{
    sym_symbol_t *f = fn("_f", {"i"}), *g = fn("_g", {"i"}), *t1 = fn("_t1"), *t2 = fn("_t2");
    for (sym_symbol_t *s : {f, g, t1, t2})
        reach(s, {s});
    trees_node_t *direct = cgNode(CALL, "i", cgId("_g"), nullptr);
    EXPECT_EQ(argCallArcVisit(f, direct, false, false, true), direct);
    EXPECT_TRUE(hasArc(f, g, ARC_ARGCALL));
    sym_symbol_t *p = declareVar("_fp", "*(v", 'g');
    sym_point_t *pp = symPoint(p);
    pointAddTarget(pp, symPoint(t1));
    pointAddTarget(pp, symPoint(t2));
    trees_node_t *id = cgId("_fp");
    id->t_point = pp;
    argCallArcVisit(g, cgNode(CALL, "v", cgNode(STAR, "(v", id), nullptr), false, false, true);
    for (sym_symbol_t *t : {t1, t2}) {
        ASSERT_TRUE(hasArc(g, t, ARC_ARGCALL)) << symName(t);
        auto *a = static_cast<dag_arc_t *>(vec_elementAt(g->s_calls->c_node->arcs, 0));
        EXPECT_EQ(a->flags & ARC_INDIRECT, ARC_INDIRECT);
    }
    trees_node_t *other = cgId("_g");
    EXPECT_EQ(argCallArcVisit(f, other, false, false, true), other);
}

TEST_F(StackTest, TargetsOfOnePointerReceiveTheirParametersAtOnePlace)
{
    sym_symbol_t *m = fn("_main"), *f = fn("_f", {"i"}), *g = fn("_g", {"i", "i"}), *k = fn("_k", {"l"});
    call(m, k);
    call(m, f, ARC_CALL, ARC_INDIRECT);
    call(m, g, ARC_CALL, ARC_INDIRECT);
    call(g, k); // g's frame lies above k's
    for (sym_symbol_t *s : {f, g}) {
        s->s_parshare = ptrset_new(symOrderCompare);
        ptrset_add(s->s_parshare, f);
        ptrset_add(s->s_parshare, g);
    }
    placeAll();
    EXPECT_EQ(part(f)->u_base, 4u);
    EXPECT_EQ(part(g)->u_base, 4u);
    EXPECT_EQ(f->s_parsize, 4u); // the larger area
    EXPECT_EQ(symArgBase(f)->s_offset, symArgBase(g)->s_offset);
    EXPECT_EQ(f->s_space, g->s_space);
    EXPECT_EQ(part(m)->u_base, 8u);
}

// m calls f(g()) in its second statement: the argument's call keeps f's
// parameter area apart from g; a call with no such argument adds nothing.
TEST_F(StackTest, TheArgumentScanWalksEveryTreeOfABody)
{
    sym_symbol_t *m = fn("_m"), *f = fn("_f", {"i"}), *g = fn("_g", {}, "(i"), *h = fn("_h", {"i"});
    for (sym_symbol_t *s : {m, f, g, h})
        reach(s, {s});
    auto callWith = [](const char *callee, trees_node_t *param, trees_node_t *value) {
        trees_node_t *args = cgNode(CALLARGS);
        args->t_args = vec_new();
        vec_add(args->t_args, cgNode(ASSIGN, "i", param, value));
        return cgNode(CALL, "v", cgId(callee), args);
    };
    m->s_func->f_trees = vec_new();
    vec_add(m->s_func->f_trees, callWith("_h", cgId("_h_p0"), cgNode(CONST, "i")));
    vec_add(m->s_func->f_trees, callWith("_f", cgId("_f_p0"), cgNode(CALL, "i", cgId("_g"), cgNode(CALLARGS))));
    funcScanCallArgs(m, 0);
    EXPECT_TRUE(hasArc(f, g, ARC_ARGCALL));
    EXPECT_FALSE(hasArc(h, g, ARC_ARGCALL));
    funcScanCallArgs(declareVar("_nobody", "(v", 'g'), 0);
}

TEST_F(StackTest, InterruptTreesLieBelowMainsAndLevelsNeverShare)
{
    sym_varspace_t *ram2 = autoSpace("RAMB", 64);
    sym_symbol_t *m = fn("_main"), *f = fn("_f", {"i"});
    sym_symbol_t *lo = isr("_lo", 2), *lf = fn("_lf", {"l"});
    sym_symbol_t *hi = isr("_hi", 4), *hf = fn("_hf", {"i"});
    autoVar(hf, "_hx", "l"); // four bytes of autos in the high level
    call(m, f);
    call(lo, lf);
    call(hi, hf);
    placeAll();
    // high level first at the bottom, then the low level, then main
    EXPECT_EQ(part(hf)->u_base, 0u);
    EXPECT_EQ(usageEnd(part(hf)), 6u);
    EXPECT_GE(part(lf)->u_base, usageEnd(part(hi)));
    EXPECT_GE(part(f)->u_base, usageEnd(part(lo)));
    for (uint32_t i = 0; i < 2; i++) {
        EXPECT_GE(part(f, i)->u_base, usageEnd(part(lo, i))) << i;
        EXPECT_GE(part(lf, i)->u_base, usageEnd(part(hi, i))) << i;
    }
    EXPECT_EQ(part(m, 1)->u_space, ram2);
    EXPECT_EQ(ram->v_stack, usageEnd(part(m)));
}

// A routine that assembly code names twice is entered at the level once:
// placed as a root a second time, its frame would fall back to the bottom
// of the level, over the interrupt function's saved registers.
TEST_F(StackTest, ARoutineNamedTwiceFromAssemblyIsOneRoot)
{
    sym_symbol_t *m = fn("_main"), *lo = isr("_lo", 2), *r = fn("_r", {"l"});
    lo->s_savesize = 1;
    for (int i = 0; i < 2; i++) {
        intlevel = 1;
        int_addFunction(r);
    }
    intlevel = 1;
    EXPECT_EQ(vec_size(int_levelFunctions(1)), 2u);
    placeAll();
    EXPECT_GE(part(r)->u_base, usageEnd(part(lo)));
    EXPECT_GE(part(m)->u_base, usageEnd(part(r)));
}

TEST_F(StackTest, AFunctionSafeForTwoLevelsIsPlacedInTheHigherOnesTree)
{
    sym_symbol_t *m = fn("_main"), *lo = isr("_lo", 2), *f = fn("_f", {"i"});
    autoVar(lo, "_lx", "i");
    call(m, f);
    call(lo, f);
    f->s_func->f_levels = 3; // declared safe for level 1
    f->s_deflevels = 3;
    placeAll();
    EXPECT_EQ(symArgBase(f)->s_offset, 0); // below the interrupt function
    EXPECT_EQ(part(lo)->u_base, 2u);
    EXPECT_EQ(part(m)->u_base, 4u);
    EXPECT_EQ(f->s_levels & 3, 2); // main's walk left it alone
}

TEST_F(StackTest, OnlyReentrantFunctionsUnderTheReentrantModelPlaceNothing)
{
    data_stack_model = STACK_REENTRANT;
    sym_symbol_t *m = fn("_main"), *f = fn("_f", {"i"});
    call(m, f);
    for (sym_symbol_t *s : {m, f})
        s->s_flags2 |= S2_REENTRANT;
    placeAll();
    EXPECT_EQ(part(f)->u_params, 0u);
    EXPECT_EQ(f->s_space, nullptr);
    EXPECT_EQ(ram->v_stack, 0u);
    EXPECT_TRUE(f->s_levels & 1);
}

TEST_F(StackTest, FramesArePlacedOnlyWhenAsked)
{
    sym_symbol_t *m = fn("_main"), *f = fn("_f", {"i"});
    call(m, f);
    stackCalcAll();
    EXPECT_EQ(part(f)->u_params, 0u);
    EXPECT_EQ(ram->v_stack, 0u);
    placeAll();
    EXPECT_EQ(part(f)->u_params, 2u);
}

TEST_F(StackTest, ARecursiveCalleeMakesTheDepthUnknown)
{
    sym_stackspace->v_size = 200;
    sym_symbol_t *m = fn("_main"), *f = fn("_f"), *g = fn("_g");
    call(m, f);
    call(f, g);
    g->s_incstack = 3;
    f->s_incstack = 1;
    g->s_hwused = f->s_hwused = 1;
    autoVar(g, "_gx", "i")->s_uses = 4;
    autoVar(f, "_fx", "i")->s_uses = 2;
    stackCalcAll();
    EXPECT_EQ(f->s_swcallees, 3u);
    EXPECT_EQ(m->s_swcallees, 4u);
    EXPECT_EQ(m->s_hwbelow, 2u);
    EXPECT_EQ(m->s_hwneeded, 2u);
    EXPECT_EQ(m->s_calls->c_refcount, 6u); // the references below main
    EXPECT_EQ(sym_stackspace->v_reserved, 4u);
    g->s_flags2 |= S2_RECURSIVE | S2_REENTRANT;
    stackCalcAll();
    EXPECT_EQ(f->s_swcallees, 0xffffffffu);
    EXPECT_EQ(m->s_swcallees, 0xffffffffu);
    EXPECT_EQ(sym_stackspace->v_reserved, 200u); // the whole space
}

// A call through a pointer goes through a stub: its call and its push of
// the target are two levels below the caller, even for a leaf target.
TEST_F(StackTest, AnIndirectCallNeedsTheLevelOfItsStub)
{
    sym_symbol_t *m = fn("_main"), *f = fn("_f"), *g = fn("_g");
    call(m, f, ARC_CALL, ARC_INDIRECT);
    call(m, g);
    f->s_hwused = g->s_hwused = 1;
    stackCalcAll();
    EXPECT_EQ(m->s_hwbelow, 2u);
    EXPECT_EQ(f->s_hwbelow, 0u);
}

TEST_F(StackTest, LevelsAddTheirOwnDepthsOnce)
{
    sym_stackspace->v_size = 200;
    sym_symbol_t *m = fn("_main");
    m->s_incstack = 2;
    m->s_hwused = 1;
    sym_symbol_t *lo = isr("_lo", 2);
    lo->s_incstack = 3;
    lo->s_hwused = 1;
    stackCalcAll();
    // one level whose function calls nothing: its own use
    EXPECT_EQ(int_getLevel(1)->i_swdepth, 3u);
    EXPECT_EQ(int_getLevel(1)->i_hwdepth, 1u);
    EXPECT_EQ(m->s_swcallees, 3u);
    EXPECT_EQ(m->s_hwbelow, 1u);
    EXPECT_EQ(sym_stackspace->v_reserved, 5u); // main's 2 + the level's 3, once
    sym_symbol_t *hi = isr("_hi", 4), *hf = fn("_hf");
    call(hi, hf);
    hi->s_incstack = 4;
    hf->s_incstack = 6;
    stackCalcAll();
    EXPECT_EQ(int_getLevel(2)->i_swdepth, 10u);
    EXPECT_EQ(int_getLevel(1)->i_swdepth, 3u);
    EXPECT_EQ(lo->s_swcallees, 10u);
    EXPECT_EQ(m->s_swcallees, 13u);
    EXPECT_EQ(sym_stackspace->v_reserved, 15u);
}

TEST_F(StackTest, MetadataOfFramesAndCallees)
{
    sym_symbol_t *m = fn("_main"), *f = fn("_f", {"i"}), *x = fn("_x"), *r = fn("_r");
    x->s_flags |= S_DECLONLY;
    x->s_func = nullptr;
    call(m, x);
    call(m, f, ARC_CALL, ARC_INDIRECT);
    call(m, r, ARC_ARGCALL);
    r->s_flags2 |= S2_REENTRANT;
    r->s_incstack = 2;
    stackCalcAll();
    md_function_t *mm = md_findFunction(cg_metadata, "_main");
    ASSERT_NE(mm, nullptr);
    EXPECT_STREQ(md_getFunctionName(mm), "main");
    EXPECT_TRUE(md_getFunctionUsesCstack(mm));
    ASSERT_EQ(md_countCallees(mm), 3u);
    bool sawIndirect = false, sawArgCall = false;
    for (uint32_t i = 0; i < md_countCallees(mm); i++) {
        md_callee_t *c = md_getCalleeAt(mm, i);
        if (md_getCalleeFunction(c) == md_findFunction(cg_metadata, "_f"))
            sawIndirect = md_getCalleeIndirect(c) && !md_getCalleeArgCall(c);
        if (md_getCalleeFunction(c) == md_findFunction(cg_metadata, "_r"))
            sawArgCall = md_getCalleeArgCall(c) && !md_getCalleeIndirect(c);
    }
    EXPECT_TRUE(sawIndirect);
    EXPECT_TRUE(sawArgCall);
    // the external callee is not the last one entered: still true
    EXPECT_TRUE(md_getFunctionHasExternCall(mm));
    EXPECT_FALSE(md_getFunctionHasExternCall(md_findFunction(cg_metadata, "_f")));
    stackCalcRoot(r);
    md_function_t *mr = md_findFunction(cg_metadata, "_r");
    EXPECT_FALSE(md_getFunctionUsesCstack(mr));
    EXPECT_EQ(md_getFunctionSwStackUsed(mr), 2u);
    featureScan = true; // a pre-scan writes nothing
    sym_symbol_t *q = fn("_q");
    stackCalcRoot(q);
    EXPECT_FALSE(md_hasFunction(cg_metadata, "_q"));
    featureScan = false;
}

TEST_F(StackTest, FrameSizesFromTheBlocks)
{
    sym_symbol_t *f = fn("_f");
    sym_symbol_t *a = autoVar(f, "_a", "i"), *b = autoVar(f, "_b", "l"), *c = autoVar(f, "_c", "uc");
    sym_symbol_t *d = autoVar(f, "_d", "uc");
    d->s_uses = 0; // never referenced: no memory
    auto *bp = static_cast<optim_block_t *>(alloc_zeroed(sizeof(optim_block_t)));
    bp->b_regvars = vec_new();
    optim_varuse_t inReg{}, loaded{};
    inReg.v_sym = a;
    inReg.v_uses = 2;
    inReg.v_reg = 5; // held in a register throughout
    loaded.v_sym = b;
    loaded.v_uses = 1;
    loaded.v_reg = 5;
    loaded.v_entry = VE_LOAD;
    vec_add(bp->b_regvars, &inReg);
    vec_add(bp->b_regvars, &loaded);
    f->s_func->f_blocks = vec_new();
    vec_add(f->s_func->f_blocks, bp);
    update_autosize(f, 0);
    EXPECT_FALSE(a->s_flags2 & 0x1);
    EXPECT_TRUE(a->s_flags2 & S2_TRACKED);
    EXPECT_TRUE(b->s_flags2 & 0x1);
    EXPECT_TRUE(c->s_flags2 & 0x1); // untracked but referenced
    EXPECT_FALSE(d->s_flags2 & 0x1);
    EXPECT_EQ(f->s_autosize, 5u);
    // a reentrant frame aligns its autos and gives them their offsets
    f->s_flags2 |= S2_REENTRANT;
    update_autosize(f, 0);
    EXPECT_EQ(b->s_offset, 0);
    EXPECT_EQ(c->s_offset, 4);
}

TEST_F(StackTest, TemporariesAndAutosFollowTheParameters)
{
    sym_symbol_t *m = fn("_main"), *f = fn("_f", {"i"});
    call(m, f);
    f->s_tempsize = 3;
    sym_symbol_t *big = autoVar(f, "_big", "l"), *small = autoVar(f, "_small", "uc");
    big->s_uses = 9;
    placeAll();
    EXPECT_EQ(part(f)->u_params, 2u);
    EXPECT_EQ(part(f)->u_temps, 3u);
    EXPECT_EQ(part(f)->u_vars, 5u);
    EXPECT_EQ(symAutoBase(f)->s_offset, 2);
    EXPECT_EQ(symAutoBase(f)->s_space, ram);
    // lighter first: weight 1*1*256/1 + 5 against (9*1 + 5)*256/4
    EXPECT_EQ(small->s_offset, 5);
    EXPECT_EQ(big->s_offset, 6);
    EXPECT_EQ(part(m)->u_base, 10u);
}

// An interrupt function's register saves go past its temporaries and
// autos: the bytes are its own, and the frame dump reserves them.
TEST_F(StackTest, InterruptSavesHaveBytesOfTheirOwn)
{
    emit_reset();
    stackOut.clear();
    emit_setWriter(stackCapture);
    ram->v_cstack = psectNew("cstackRAMA", 2, "class=BANK0,space=1", PSECT_CSTACK);
    sym_symbol_t *m = fn("_main"), *lo = isr("_lo", 2);
    lo->s_tempsize = 1;
    lo->s_savesize = 2; // W and BSR
    sym_symbol_t *x = autoVar(lo, "_x", "uc");
    placeAll();
    const int64_t area = symAutoBase(lo)->s_offset;
    EXPECT_EQ(x->s_offset, area + 1);
    // The save slots, at autosize + tempsize on, hold nothing else.
    const uint32_t firstSave = static_cast<uint32_t>(area) + lo->s_autosize + lo->s_tempsize;
    EXPECT_GT(firstSave, static_cast<uint32_t>(x->s_offset));
    EXPECT_GE(usageEnd(part(lo)), firstSave + 2);
    EXPECT_GE(part(m)->u_base, firstSave + 2);
    vec_t *locals = vec_new();
    vec_add(locals, symAutoBase(lo));
    localDump(locals);
    emit_reset();
    vec_free(locals);
    EXPECT_NE(stackOut.find("??_lo:"), std::string::npos) << stackOut;
    EXPECT_NE(stackOut.find("\tds   4\n"), std::string::npos) << stackOut;
}

// The saves follow the temporaries and the autos that share their space:
// an auto that would leave no room for them goes to the next space, and
// one placed there keeps no bytes in front of the saves.
TEST_F(StackTest, InterruptSavesFollowOnlyTheAutosBesideThem)
{
    struct Case {
        uint32_t size;
        bool beside;
        uint32_t end;
    } cases[] = {{7, true, 7}, {6, false, 3}, {5, false, 3}};
    for (const Case &c : cases) {
        ram->v_size = c.size;
        sym_varspace_t *next = autoSpace("RAMB", 64);
        sym_symbol_t *m = fn("_main"), *lo = isr("_lo", 2);
        lo->s_tempsize = 1;
        lo->s_savesize = 2;
        sym_symbol_t *x = autoVar(lo, "_x", "l");
        placeAll();
        EXPECT_EQ(x->s_space, c.beside ? ram : next) << c.size;
        EXPECT_EQ(frameAutosBesideTemps(lo), c.beside ? 4u : 0u) << c.size;
        EXPECT_EQ(usageEnd(part(lo)), c.end) << c.size;
        EXPECT_LE(usageEnd(part(lo)), ram->v_size) << c.size;
        (void)m;
        int_reset();
        sym_reset();
        symInit();
        varspace_auto = vec_new();
        ram = autoSpace("RAMA", 64);
    }
}

// A function of an overlap set is placed with the first member and again
// in the walk's order: the second time lays its locals out from its
// parameters up, not past the first placement.
TEST_F(StackTest, AFunctionPlacedTwiceKeepsOneFrame)
{
    sym_symbol_t *m = fn("_main"), *f = fn("_f", {"i"}), *g = fn("_g", {"i"});
    call(m, f);
    call(m, g);
    g->s_tempsize = 1;
    sym_symbol_t *a = autoVar(g, "_a", "l");
    ptrset_add(f->s_calls->c_overlap, g);
    placeAll();
    EXPECT_EQ(part(g)->u_temps, 1u);
    EXPECT_EQ(part(g)->u_vars, 4u);
    EXPECT_EQ(a->s_offset, static_cast<int64_t>(part(g)->u_base + 2 + 1));
    EXPECT_EQ(usageEnd(part(g)), part(g)->u_base + 7);
}

// A run-time routine's body reaches its parameters, temporaries and autos
// through one bank: they are placed in one space, where all of them fit.
// Another function may leave its autos in the next space.
TEST_F(StackTest, ARoutinesFrameLiesWholeInOneSpace)
{
    struct Case {
        const char *name;
        bool routine, together;
    } cases[] = {{"___rt", true, true}, {"_f", false, false}};
    for (const Case &c : cases) {
        ram->v_size = 10;
        sym_varspace_t *next = autoSpace("RAMB", 64);
        sym_symbol_t *m = fn("_main"), *f = fn(c.name, {"l", "l"});
        if (c.routine)
            f->s_flags |= S_LIBSYM;
        call(m, f);
        sym_symbol_t *r = autoVar(f, strcache_printf("%s@r", c.name), "l");
        placeAll();
        EXPECT_EQ(mach_routineOneBank(f), c.routine) << c.name;
        EXPECT_EQ(r->s_space, next) << c.name;
        EXPECT_EQ(f->s_space, c.together ? next : ram) << c.name;
        (void)m;
        sym_reset();
        symInit();
        varspace_auto = vec_new();
        ram = autoSpace("RAMA", 64);
    }
}

TEST_F(StackTest, FullDevicesEndWithAFatalMessage)
{
    struct Case {
        uint32_t size;
        const char *params, *autoType;
        uint32_t temps;
        const char *message;
    } cases[] = {
        {1, "i", nullptr, 0, "no space for f parameters"},
        {2, "i", nullptr, 1, "no space for f temps \\(1\\)"},
        {3, "i", "l", 0, "no space for auto/param big"},
    };
    for (const Case &c : cases) {
        ram->v_size = c.size;
        sym_symbol_t *m = fn("_main"), *f = fn("_f", {c.params});
        call(m, f);
        f->s_tempsize = c.temps;
        if (c.autoType)
            autoVar(f, "_big", c.autoType);
        EXPECT_EXIT(
            {
                set_alert_output(stackToStderr);
                placeAll();
            },
            ::testing::ExitedWithCode(1), c.message);
        sym_reset();
        symInit();
        varspace_auto = vec_new();
        ram = autoSpace("RAMA", 64);
    }
}

TEST_F(StackTest, TheSpaceForABlockOfBytes)
{
    sym_varspace_t *bits = autoSpace("BITS", 64, VS_AUTO | VS_BIT);
    sym_varspace_t *small = autoSpace("SMALL", 4, 0);
    sym_symbol_t *f = fn("_f");
    stackInitFunc(f, 0);
    // a bit object only where bits go, a byte object never there
    EXPECT_EQ(findSpace(f, 0, type_bit, false, nullptr, false), bits);
    // (the spaces before the preferred one are not looked at again)
    EXPECT_EQ(findSpace(f, 0, type_int, false, bits, false), small);
    EXPECT_EQ(findSpace(f, 0, type_int, false, nullptr, false), ram);
    // the preferred auto space alone first; once it fails, on from there
    EXPECT_EQ(findSpace(f, 2, nullptr, false, small, false), small);
    EXPECT_EQ(findSpace(f, 5, nullptr, false, small, false), nullptr);
    EXPECT_EQ(findSpace(f, 5, nullptr, true, nullptr, false), ram);
    EXPECT_EQ(findSpace(f, 2, nullptr, true, small, false), nullptr); // small takes no temporaries
    // a full enclosing space rejects a space that has room itself
    sym_varspace_t *outer = varspaceNew("OUTER", 8, nullptr, 1, 0);
    outer->v_size = 8;
    outer->v_subsize = 7;
    ram->v_parent = outer;
    EXPECT_EQ(findSpace(f, 2, nullptr, true, nullptr, false), nullptr);
    EXPECT_EQ(findSpace(f, 1, nullptr, true, nullptr, false), ram);
    ram->v_parent = nullptr;
    // what is already placed in the space and the frame's base count
    ram->v_reserved = 60;
    EXPECT_EQ(findSpace(f, 5, nullptr, true, nullptr, false), nullptr);
    EXPECT_EQ(findSpace(f, 4, nullptr, true, nullptr, false), ram);
    part(f)->u_base = 2;
    EXPECT_EQ(findSpace(f, 4, nullptr, true, nullptr, false), nullptr);
    // globals that may move make room when an overflow is accepted
    sym_symbol_t *g = declareVar("_glob", "l", 'g');
    g->s_space = ram;
    g->s_allocsize = 4;
    ram->v_objects = vec_new();
    vec_add(ram->v_objects, g);
    ram->v_reserved = 56;
    EXPECT_EQ(findSpace(f, 4, nullptr, true, nullptr, false), nullptr);
    EXPECT_EQ(findSpace(f, 4, nullptr, true, nullptr, true), ram);
}

TEST_F(StackTest, EarlierRootsCountOnceInTheUsedSize)
{
    // 10 bytes of an interrupt frame and 10 of main's fit 20 exactly.
    ram->v_size = 20;
    sym_symbol_t *lo = isr("_lo", 2), *m = fn("_main");
    sym_type_t *ten = typeDerive(type_uchar, T_ARRAY);
    typeSetDim(ten, 10);
    autoVar(lo, "_lx", "l")->s_type = ten;
    autoVar(m, "_mx", "l")->s_type = ten;
    placeAll();
    EXPECT_EQ(part(lo)->u_vars, 10u);
    EXPECT_EQ(part(m)->u_base, 10u);
    EXPECT_EQ(ram->v_stack, 20u);
}

TEST_F(StackTest, AParameterAreaThatMovesIsAllocatedAgain)
{
    sym_varspace_t *ram2 = autoSpace("RAMB", 64);
    movedSyms = vec_new();
    sym_symbol_t *f = fn("_f", {"i", "l"});
    stackInitFunc(f, 0);
    part(f, 0)->u_base = 3;
    part(f, 1)->u_base = 7;
    funcSetArgSpace(f, ram, 6);
    EXPECT_EQ(f->s_offset, 3);
    EXPECT_EQ(part(f, 0)->u_params, 6u);
    ASSERT_EQ(vec_size(movedSyms), 1u);
    funcSetArgSpace(f, ram2, 6);
    EXPECT_EQ(part(f, 0)->u_params, 0u);
    EXPECT_EQ(part(f, 1)->u_params, 6u);
    EXPECT_EQ(symArgBase(f)->s_space, ram2);
    EXPECT_EQ(static_cast<sym_symbol_t *>(vec_elementAt(f->s_paramlist, 1))->s_offset, 9);
    EXPECT_EQ(vec_size(movedSyms), 1u); // once
    sym_symbol_t *g = fn("_g");
    g->s_flags2 |= S2_UNREACHABLE;
    reallocVisit(g, 0);
    EXPECT_FALSE(g->s_flags2 & S2_UNREACHABLE);
    EXPECT_EQ(vec_size(movedSyms), 2u);
    reallocVisit(g, 0);
    EXPECT_EQ(vec_size(movedSyms), 2u);
    // none for an external or absolute function: two of the three marks
    stackInitFunc(g, 0);
    const struct {
        uint64_t flags;
        bool has;
    } forms[] = {{0, true},  {S_DECLONLY, true},           {ABSADDR, true},
                 {S_FAKE, true}, {S_DECLONLY | S_FAKE, false}, {S_DECLONLY | ABSADDR, false},
                 {S_FAKE | ABSADDR, false}};
    for (const auto &form : forms) {
        g->s_flags = form.flags;
        EXPECT_EQ(usageOfSpace(g, ram) != nullptr, form.has) << form.flags;
    }
    movedSyms = nullptr;
}

TEST_F(StackTest, AutoWeightsAndTheirOrder)
{
    sym_symbol_t *a = declareVar("_a", "i", 'a'), *b = declareVar("_b", "i", 'a');
    b->s_type = typeDerive(type_int, T_ARRAY);
    typeSetDim(b->s_type, 4);
    a->s_uses = 3;
    b->s_uses = 3;
    EXPECT_EQ(autoWeight(a), (3u * 2 + 5) * 256 / 2);
    EXPECT_EQ(autoWeight(b), (3u * 2 + 5) * 256 / 8); // element size, whole size
    b->s_flags2 |= 0x10;
    EXPECT_EQ(autoWeight(b), (3u * 2 * 5 + 5) * 256 / 8);
    lex_state.keptlist = vec_new();
    a->s_initlist = lex_state.keptlist;
    EXPECT_EQ(autoWeight(a), 3u * 2 * 256 / 2);
    sym_symbol_t *n = declareVar("_n", "uc", 'a');
    n->s_flags = 0x80; // not plain: first
    auto order = [](sym_symbol_t *x, sym_symbol_t *y) { return autoWeightOrder(&x, &y); };
    EXPECT_LT(order(n, a), 0);
    EXPECT_GT(order(a, n), 0);
    EXPECT_LT(order(a, b), 0); // 768 against 1120
    sym_symbol_t *z = declareVar("_z", "uc", 'a');
    z->s_initlist = lex_state.keptlist; // weight 0: serials decide
    EXPECT_GT(order(z, n), 0);
    EXPECT_LT(order(n, z), 0);
}

TEST_F(StackTest, SpaceChainFits)
{
    sym_varspace_t outer{}, inner{}, sfr{};
    outer.v_size = 16;
    outer.v_subsize = 10;
    inner.v_parent = &outer;
    inner.v_size = 8;
    inner.v_stack = 2;
    EXPECT_TRUE(spaceChainFits(&inner, 6));
    EXPECT_FALSE(spaceChainFits(&inner, 7)); // the outer space has 6 left
    inner.v_size = 0; // a space without a size does not limit
    EXPECT_TRUE(spaceChainFits(&inner, 6));
    inner.v_bitobjs = vec_new();
    sym_symbol_t bitobj{};
    bitobj.s_space = &inner;
    bitobj.s_allocsize = 9; // bits: two bytes
    vec_add(inner.v_bitobjs, &bitobj);
    outer.v_subsize = 0;
    inner.v_size = 4;
    EXPECT_TRUE(spaceChainFits(&inner, 0));
    EXPECT_FALSE(spaceChainFits(&inner, 1));
    sfr.v_flags = VS_SFR;
    sfr.v_size = 1;
    sfr.v_reserved = 5;
    EXPECT_TRUE(spaceChainFits(&sfr, 1));
    EXPECT_TRUE(spaceChainFits(nullptr, 1000));
}

// The frames of two leaves as the output writes them, assembled and linked:
// both parameter areas at one address.
TEST_F(StackTest, TwoLeafParameterAreasLinkAtOneAddress)
{
    emit_reset();
    stackOut.clear();
    emit_setWriter(stackCapture);
    ram->v_cstack = psectNew("cstackRAMA", 2, "class=BANK0,space=1", PSECT_CSTACK);
    sym_symbol_t *m = fn("_main"), *f = fn("_f", {"i"}), *g = fn("_g", {"i", "i"});
    call(m, f);
    call(m, g);
    placeAll();
    vec_t *locals = vec_new();
    for (sym_symbol_t *s : {m, f, g}) {
        vec_add(locals, symArgBase(s));
        for (uint32_t i = 0; i < vec_size(s->s_paramlist); i++)
            vec_add(locals, vec_elementAt(s->s_paramlist, i));
    }
    localDump(locals);
    emitChar('\n');
    emit_reset();
    vec_free(locals);
    ASSERT_NE(stackOut.find("?_f:"), std::string::npos) << stackOut;
    ScratchDir dir;
    const std::string source = dir.path() + "/frames.as";
    FILE *out = fopen(source.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    // The labels are local to the module; the test reads them from the
    // linked file.
    fputs(("\tglobal\t?_f,?_g,?_main\n" + stackOut).c_str(), out);
    fclose(out);
    std::string messages;
    ASSERT_TRUE(zsim_assemble(dir.path(), "frames.as", "frames.obj", {}, &messages)) << messages << stackOut;
    ASSERT_TRUE(zsim_link(dir.path(), "frames.obj", "frames.lnk", "-PcstackRAMA=060h", &messages)) << messages;
    uint32_t af = 0, ag = 0, am = 0;
    ASSERT_TRUE(zsim_findSymbol(dir.path() + "/frames.lnk", "?_f", &af)) << stackOut;
    ASSERT_TRUE(zsim_findSymbol(dir.path() + "/frames.lnk", "?_g", &ag));
    ASSERT_TRUE(zsim_findSymbol(dir.path() + "/frames.lnk", "?_main", &am));
    EXPECT_EQ(af, 0x60u);
    EXPECT_EQ(af, ag);
    EXPECT_EQ(am, 0x64u); // main above the larger of the two
}

} // namespace
