// The pointer graph: arcs, the runs that settle it, and what is asked of it
// once it is complete.
#include <string>

#include "cg_fixture.h"
#include "cg_interim.h"
#include "cg_target.h"
#include "skiplist.h"
#include "struct_fixture.h"
#include "sym.h"
#include "trees.h"
#include "zep1x_code.h"

namespace {

// Tests record assignments as arcs with pointArc, call settle() to turn arcs into targets, and
// then look at the target sets. Those that ask questions of a finished graph set
// pointGraphCompleted themselves after settling.
class PointGraphTest : public CodegenTest {
protected:
    void SetUp() override
    {
        CodegenTest::SetUp();
        trees_nodes_reset();
    }
    // A symbol whose point takes part in the propagation.
    sym_symbol_t *tracked(const char *name, const char *type)
    {
        sym_symbol_t *s = makeSym(name, type);
        ptrset_add(sym_allpoints, symPoint(s));
        return s;
    }
    // Runs until nothing changes; the number of runs.
    int settle()
    {
        // Starts at 1 so that the final run, which changes nothing, is counted too: one changing
        // run followed by a quiet one gives 2. The limit of 20 ends a graph that never settles, so
        // a result of 20 means it may not have.
        int runs = 1;
        while (pointGraphComplete() && runs < 20)
            runs++;
        return runs;
    }
    // Looks at the target set of p alone, without following further pointers.
    static bool pointsTo(sym_symbol_t *p, sym_symbol_t *t)
    {
        return ptrset_contains(symPoint(p)->p_targets, symPoint(t));
    }
};

TEST_F(PointGraphTest, AddressOfAMemberIsRecordedAgainstTheObject)
{
    sym_type_t *st = structOf({{"a", "i"}, {"b", "uc"}});
    sym_symbol_t *s = makeSym("_s", "v");
    s->s_type = st;
    sym_symbol_t *b = symStructMemb(s, typeMembAt(st, 1), 1, nullptr);
    ASSERT_NE(b, nullptr);
    sym_symbol_t *p = makeSym("_p", "*uc");
    // The numbers count dereferences, with 0 for the address: this is p = &s.b, with the assigned
    // pointer first and the source second.
    EXPECT_EQ(pointArc(symPoint(p), 1, symPoint(b), 0), 1);
    // An arc lists the source point before the assigned one, the reverse of the order of
    // pointArc's arguments. The third field carries the member level, which is how the member
    // stays known although the arc names the whole object.
    sym_arc_t onObject{symPoint(s), symPoint(p), b->s_memblevel, 1, 0};
    sym_arc_t onMember{symPoint(b), symPoint(p), 0, 1, 0};
    // The keys are local objects, so the lookup has to compare contents, not addresses.
    EXPECT_TRUE(skiplist_haskey(sym_arcs, &onObject));
    EXPECT_FALSE(skiplist_haskey(sym_arcs, &onMember));
    EXPECT_EQ(pointArc(symPoint(p), 1, symPoint(b), 0), 0); // stored once
}

// Each degree pair is an arc of its own; a run with a new arc list (after
// the reset) stores the arcs of the last one again.
TEST_F(PointGraphTest, AnArcIsStoredOnceInEachArcList)
{
    for (int run = 0; run < 2; run++) {
        SCOPED_TRACE(run);
        if (run) {
            // Run by hand to give the second pass new symbols and a new arc list; the framework's
            // own TearDown then closes the second pass. Anything remembered from the first would
            // make the first pointArc below return 0 instead of 1.
            TearDown();
            SetUp();
        }
        sym_symbol_t *p = makeSym("_p", "*uc"), *x = makeSym("_x", "uc");
        EXPECT_EQ(pointArc(symPoint(p), 1, symPoint(x), 0), 1);
        EXPECT_EQ(pointArc(symPoint(p), 1, symPoint(x), 0), 0);
        // Same two points, but a write through p instead of to p, so it is stored separately.
        EXPECT_EQ(pointArc(symPoint(p), 2, symPoint(x), 0), 1);
        EXPECT_EQ(pointArc(symPoint(x), 1, symPoint(p), 0), 1);
        EXPECT_EQ(pointArc(symPoint(x), 1, symPoint(p), 0), 0);
        // The five calls returned 1, 0, 1, 1, 0, which makes three stored arcs.
        EXPECT_EQ(skiplist_count(sym_arcs), 3u);
    }
}

TEST_F(PointGraphTest, FunctionTargetsOnlyForFunctionPointersAndUnions)
{
    sym_symbol_t *f = makeSym("_f", "(v");
    sym_symbol_t *x = makeSym("_x", "uc");
    sym_symbol_t *u = tracked("_u", "v");
    // A union may hold a function pointer in one of its members, here q, so it must accept
    // function targets as well as data.
    u->s_type = structOf({{"p", "*uc"}, {"q", "*(v"}}, true);
    struct Case {
        const char *name;
        sym_symbol_t *sym;
        bool getsFunction;
    } cases[] = {
        {"data pointer", tracked("_dp", "*uc"), false},
        {"function pointer", tracked("_fp", "*(v"), true},
        {"union", u, true},
    };
    // Each pointer gets both arcs. The data target x is the control: it shows that propagation
    // reached the pointer even where f was refused.
    for (const Case &c : cases) {
        pointArc(symPoint(c.sym), 1, symPoint(f), 0);
        pointArc(symPoint(c.sym), 1, symPoint(x), 0);
    }
    // The arcs added above become targets only when the graph is run.
    settle();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pointsTo(c.sym, f), c.getsFunction);
        EXPECT_TRUE(pointsTo(c.sym, x));
    }
    // Nor does a data pointer take one by a direct add.
    EXPECT_EQ(pointAddTarget(symPoint(cases[0].sym), symPoint(f)), 0);
}

TEST_F(PointGraphTest, NullObjectGainsNothingThroughShallowArcs)
{
    sym_symbol_t *null = nullTargetSym();
    sym_symbol_t *x = makeSym("_x", "uc");
    sym_symbol_t *p = tracked("_p", "**uc");
    sym_point_t *np = symPoint(null);
    // The NULL point takes part in the propagation like the others, so an empty target set at the
    // end is not just the result of leaving it out.
    ptrset_add(sym_allpoints, np);
    pointArc(np, 1, symPoint(x), 0);
    // p points to NULL only; *p = &x must not make NULL point anywhere.
    pointArc(symPoint(p), 1, np, 0);
    // Degree 2 writes through p. Since p points only to NULL, the address of x would land in the
    // targets of the NULL point if that were allowed.
    pointArc(symPoint(p), 2, symPoint(x), 0);
    settle();
    EXPECT_TRUE(ptrset_isEmpty(np->p_targets));
    EXPECT_TRUE(pointsTo(p, null));
}

TEST_F(PointGraphTest, CalleesOfOnePointerShareAnArgumentArea)
{
    sym_symbol_t *fp = tracked("_fp", "*(v");
    sym_symbol_t *f1 = makeSym("_f1", "(v"), *f2 = makeSym("_f2", "(v"), *g = makeSym("_g", "(v");
    // f1 and f2 share a level and g has another, which is the only difference between the three
    // functions apart from their names.
    f1->s_levels = f2->s_levels = 1;
    g->s_levels = 2;
    for (sym_symbol_t *f : {f1, f2, g})
        pointArc(symPoint(fp), 1, symPoint(f), 0);
    settle();
    // Checked first because two null pointers would pass the equality test below.
    ASSERT_NE(f1->s_argsym, nullptr);
    ASSERT_NE(f2->s_argsym, nullptr);
    EXPECT_EQ(f1->s_argsym, f2->s_argsym);
    EXPECT_NE(g->s_argsym, f1->s_argsym); // another interrupt level
}

TEST_F(PointGraphTest, CallWithoutKnownTargetGoesToNullFunction)
{
    sym_symbol_t *fp = tracked("_fp", "*(v");
    // No arc was added, so fp has no targets when the call is resolved.
    settle();
    pointGraphCompleted = true;
    trees_node_t *id = nodeAlloc();
    id->t_op = ID;
    id->t_sym = fp;
    id->t_type = fp->s_type;
    id->t_point = symPoint(fp);
    // The node has the function type, not the pointer type, since it stands for the function being
    // called.
    trees_node_t *star = nodeAlloc();
    star->t_op = STAR;
    star->t_left = id;
    star->t_type = typeSub(fp->s_type);
    sym_symbol_t *callee = nodeCallSym(star);
    ASSERT_NE(callee, nullptr);
    EXPECT_STREQ(symName(callee), "NULL");
    EXPECT_EQ(callee->s_addr, 0u);
    // The null function is simply the absolute function at address 0, so all three ways of asking
    // must return the same symbol.
    EXPECT_EQ(callee, symAbsFunction(0, typeSub(fp->s_type)));
    EXPECT_EQ(symConstFuncTarget(0, typeSub(fp->s_type), fp->s_type, 1), callee);
    // Other addresses are named by the target, one function per address.
    sym_symbol_t *at = symAbsFunction(0x100, typeSub(fp->s_type));
    EXPECT_STREQ(symName(at), "___AbsoluteFunctionAt0x100");
    EXPECT_EQ(symAbsFunction(0x100, typeSub(fp->s_type)), at);
    // A direct call names its function.
    sym_symbol_t *f = makeSym("_f", "(v");
    // Without a STAR above it, the ID node is the callee itself, and its symbol is the answer.
    trees_node_t *direct = nodeAlloc();
    direct->t_op = ID;
    direct->t_sym = f;
    EXPECT_EQ(nodeCallSym(direct), f);
}

TEST_F(PointGraphTest, NamesOfPoints)
{
    // An anonymous point has no symbol to be named after, so its name is made up from its targets.
    sym_point_t *syn = pointNewAnon();
    const char *names[] = {"_alpha", "_beta", "_gamma", "_delta"};
    for (const char *n : names)
        ptrset_add(syn->p_targets, symPoint(makeSym(n, "uc")));
    const std::string text = pointName(syn);
    // In full the name would be ->(alpha,beta,gamma,delta), 26 characters, so it has to be cut.
    // The 4 is the length of the closing "...)".
    EXPECT_LE(text.size(), 16u + 4u);
    EXPECT_EQ(text.substr(0, 3), "->(");
    EXPECT_EQ(text.substr(text.size() - 4), "...)");
    // A point with a symbol takes its name, less the leading underscore.
    EXPECT_STREQ(pointName(symPoint(makeSym("_p", "*uc"))), "p");
    sym_point_t *two = pointNewAnon();
    // Aliases are listed without the arrow that marks a list of targets.
    ptrset_add(two->p_aliases, symPoint(makeSym("_a", "uc")));
    ptrset_add(two->p_aliases, symPoint(makeSym("_b", "uc")));
    EXPECT_STREQ(pointName(two), "(b,a)"); // newest point first
}

TEST_F(PointGraphTest, AcrossModulesThenPointerSizes)
{
    sym_symbol_t *x = makeSym("_x", "uc");
    sym_symbol_t *p = tracked("_p", "*uc"), *q = tracked("_q", "*uc");
    sym_type_t *st = structOf({{"m", "*uc"}, {"c", "c"}});
    structLayout(st);
    vec_add(sym_ptrstructs, st);
    // Two bytes for the pointer m and one for c.
    EXPECT_EQ(st->t_size, 3u);
    pointArc(symPoint(p), 1, symPoint(x), 0); // p = &x
    pointArc(symPoint(q), 1, symPoint(p), 1); // q = p
    const int runs = settle();
    // At least one run must bring x to q, and one more must find nothing left to do. Staying under
    // 20 shows that settle() did not stop at its limit.
    EXPECT_GE(runs, 2);
    EXPECT_LT(runs, 20);
    EXPECT_EQ(ptrset_size(symPoint(q)->p_targets), 1u);
    EXPECT_TRUE(pointsTo(q, x));
    EXPECT_TRUE(x->s_flags2 & 0x100);
    EXPECT_TRUE(symPoint(q)->p_hastargets);
    EXPECT_EQ(symPoint(q)->p_size, 1u);

    pointGraphCompleted = true;
    // Makes every pointer one byte wide whatever it points to, so the result does not depend on
    // the target's own choice of sizes.
    zep1x_pointSizeOverride = [](sym_point_t *) -> uint32_t { return 1; };
    // The result is dropped; the call is there to give the member m a point before the sizes are
    // updated.
    symPoint(typeMembAt(st, 0));
    vec_t *changed = pointUpdatePtrSizes();
    EXPECT_NE(vec_indexOf(changed, q), VEC_NOT_FOUND);
    EXPECT_EQ(typeSize(q->s_type), 1u);
    // One byte for the narrowed pointer and one for c, down from 3.
    EXPECT_EQ(st->t_size, 2u); // laid out again with the narrow member
}

TEST_F(PointGraphTest, ArcsAfterCompletionApplyAtOnce)
{
    sym_symbol_t *x = makeSym("_x", "uc"), *y = makeSym("_y", "uc");
    sym_symbol_t *p = tracked("_p", "*uc"), *r = tracked("_r", "*uc");
    pointArc(symPoint(p), 1, symPoint(x), 0);
    settle();
    pointGraphCompleted = true;
    // Made while r still has no targets, so its alias set starts empty and can only be filled by
    // the later assignment.
    sym_point_t *d = pointDeref(symPoint(r), 1, false);
    EXPECT_TRUE(ptrset_isEmpty(d->p_aliases));
    const uint32_t arcs = skiplist_count(sym_arcs);
    // This is r = p. The targets of p are copied to r during the call, and 0 is returned because
    // no arc is stored.
    EXPECT_EQ(pointArc(symPoint(r), 1, symPoint(p), 1), 0);
    EXPECT_EQ(skiplist_count(sym_arcs), arcs); // nothing recorded
    EXPECT_TRUE(pointsTo(r, x));
    // The dereference point follows the new targets.
    EXPECT_TRUE(ptrset_contains(symPoint(r)->p_deref->p_aliases, symPoint(x)));
    // A source without targets changes nothing.
    EXPECT_EQ(pointArc(symPoint(r), 1, symPoint(y), 1), 0);
    EXPECT_EQ(ptrset_size(symPoint(r)->p_targets), 1u);
    // The address point of x points to x.
    sym_point_t *ax = symAddrPoint(x);
    EXPECT_TRUE(ptrset_contains(ax->p_targets, symPoint(x)));
    EXPECT_EQ(ax->p_deref, symPoint(x));
    EXPECT_EQ(pointAddrOf(symPoint(r)->p_deref), symPoint(r));
}

} // namespace

namespace {

TEST_F(PointGraphTest, MembersThroughPointers)
{
    sym_type_t *st = structOf({{"a", "*uc"}, {"b", "uc"}});
    sym_type_t *un = structOf({{"c", "uc"}}, true);
    sym_symbol_t *s = makeSym("_s", "v");
    s->s_type = st;
    sym_symbol_t *mb = typeMembAt(st, 1);
    // Before completion: the member object of the pointed-at symbol.
    sym_point_t *direct = pointMember(mb, symPoint(s), 1);
    ASSERT_NE(direct->p_sym, nullptr);
    EXPECT_EQ(direct->p_sym->s_owner, s);
    // A union member is the union itself.
    sym_point_t *up = pointNewAnon();
    // Members of a union share its storage, so no separate point is made.
    EXPECT_EQ(pointMember(typeMembAt(un, 0), up, 1), up);
    // After completion, through a synthetic point: the members of the targets.
    sym_symbol_t *ps = tracked("_ps", "v");
    ps->s_type = typeDerive(st, T_PTR);
    // Makes ps = &s, so that dereferencing ps below leads to s.
    pointArc(symPoint(ps), 1, symPoint(s), 0);
    settle();
    pointGraphCompleted = true;
    // This point has no symbol of its own; it stands for whatever ps points to, here s.
    sym_point_t *star = pointDeref(symPoint(ps), 1, false);
    sym_point_t *m = pointMember(mb, star, 0);
    EXPECT_EQ(m, pointMember(mb, star, 0)); // made once
    // The alias is the very point made for s.b before completion, so both ways of reaching the
    // member meet in one point.
    EXPECT_TRUE(ptrset_contains(m->p_aliases, direct));
}

} // namespace

namespace {

TEST_F(PointGraphTest, PseudoFunctionOfAFunctionPointer)
{
    sym_symbol_t *fp = makeSym("_fp", "*(v");
    sym_type_t *ft = typeUnqual(typeSub(fp->s_type));
    // The parameter types are added to the function type in place, before the pseudo function is
    // asked for, since its parameters are derived from this list.
    vec_add(ft->t_list, typeParse("uc"));
    vec_add(ft->t_list, typeParse("*(v"));
    sym_symbol_t *pf = symIndirectFunc(fp);
    // Asking again returns the same symbol, so callers can share what is recorded on it.
    EXPECT_EQ(symIndirectFunc(fp), pf);
    // The name is "sp_" followed by the pointer's own name, underscore included; parameters add $
    // and their index.
    EXPECT_STREQ(symName(pf), "sp__fp");
    EXPECT_TRUE(pf->s_flags & S_PSEUDOFUNC);
    vec_t *params = symIndirectParams(pf);
    ASSERT_EQ(vec_size(params), 2u);
    auto *p0 = static_cast<sym_symbol_t *>(vec_elementAt(params, 0));
    auto *p1 = static_cast<sym_symbol_t *>(vec_elementAt(params, 1));
    EXPECT_STREQ(symName(p0), "sp__fp$0");
    EXPECT_EQ(p0->s_storage, STOR_PARAM);
    EXPECT_EQ(p0->s_owner, pf);
    EXPECT_EQ(p0->s_reg, 1u); // a first byte parameter goes to W
    // A function-pointer parameter has a pseudo function of its own.
    ASSERT_NE(p1->s_indirect, nullptr);
    EXPECT_NE(p1->s_indirect->s_paramlist, nullptr);
}

} // namespace

namespace {

TEST_F(PointGraphTest, PointerReturningTargetsJoinPseudoFunctions)
{
    sym_symbol_t *fp = tracked("_fp", "*(*uc");
    sym_symbol_t *g = makeSym("_g", "(*uc");
    pointArc(symPoint(fp), 1, symPoint(g), 0);
    settle();
    ASSERT_TRUE(pointsTo(fp, g));
    // Once g is a target of fp, a pointer returned by either may be seen through the other, so
    // settling joins their two pseudo functions.
    sym_point_t *a = symPoint(symIndirectFunc(fp)), *b = symPoint(symIndirectFunc(g));
    // The two keys differ only in direction, and both arcs must be present.
    sym_arc_t there{b, a, 1, 1, 0}, back{a, b, 1, 1, 0};
    EXPECT_TRUE(skiplist_haskey(sym_arcs, &there));
    EXPECT_TRUE(skiplist_haskey(sym_arcs, &back));
}

} // namespace
