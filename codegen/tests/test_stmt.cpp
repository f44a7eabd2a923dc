// The statement passes over bodies read from p1 text: the trees rebuilt
// from the saved lists, returns, lowering, assignment chains, hoisted call
// arguments and the reference counts.
#include <algorithm>
#include <string>
#include <vector>

#include "alert.h"
#include "cg_fixture.h"
#include "cg_settings.h"
#include "lex.h"
#include "optim_calls.h"
#include "optim_func.h"
#include "optim_stack.h"
#include "optim_stmt.h"
#include "optim_super.h"
#include "space_fixture.h"
#include "stringcache.h"
#include "trees_walk.h"

namespace {

class StmtTest : public ProgramTest {
protected:
    void TearDown() override
    {
        minzorFlags = 0;
        asmRefNames = nullptr;
        ProgramTest::TearDown();
    }
    static sym_symbol_t *rebuilt(const char *name)
    {
        sym_symbol_t *f = symLookup(name);
        funcRebuildTrees(f);
        return f;
    }
    // The statements of the body in prefix text, one per element.
    static std::vector<std::string> body(sym_symbol_t *f)
    {
        std::vector<std::string> out;
        for (uint32_t i = 0; i < vec_size(f->s_func->f_trees); i++)
            out.push_back(treePrefixText(static_cast<trees_node_t *>(vec_elementAt(f->s_func->f_trees, i))));
        return out;
    }
    static trees_node_t *stmt(sym_symbol_t *f, uint32_t i)
    {
        return static_cast<trees_node_t *>(vec_elementAt(f->s_func->f_trees, i));
    }
};

// The saved lists give the same statements every time, arguments of calls
// included; the first becomes the entry label.
TEST_F(StmtTest, TheTreesAreRebuiltFromTheSavedListsEveryTime)
{
    feed("[v _g `(i 1 e`i ] { [v _a `i 1 P0 ] [e :U 1 ] [e ) _a ] }");
    feed("[v _x `i 1 e ] [v _main `(v 1 e ] { [e :U 2 ] [e = _x + ( _g _x 1 ] [e = _x 3 ] }");
    sym_symbol_t *m = rebuilt("_main");
    ASSERT_NE(m->s_func->f_entrylabel, nullptr);
    EXPECT_EQ(m->s_func->f_entrylabel->t_op, LABEL);
    const std::vector<std::string> first = body(m);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_NE(first[0].find("_x"), std::string::npos) << first[0];
    trees_node_t *call = stmt(m, 0)->t_right ? nodeFindCall(stmt(m, 0)) : nullptr;
    ASSERT_NE(call, nullptr) << first[0];
    ASSERT_TRUE(call->t_right && call->t_right->t_args) << first[0];
    EXPECT_EQ(vec_size(call->t_right->t_args), 1u) << first[0];
    funcRebuildTrees(m);
    EXPECT_EQ(body(m), first);
}

const char *const stmtGlobals =
    "[v _x `i 1 e ] [v _a `uc 1 e ] [v _b `uc 1 e ] [v _c `uc 1 e ] [v _d `uc 1 e ] [v _e `uc 1 e ] "
    "[v _h `uc 1 e ] [v _k `uc 1 e ]";
// g's value is used by nobody; r's by nobody either.
const char *const stmtG = "[v _g `(i 1 e ] { [e :U 3 ] [e ) -> 2 `i ] }";
const char *const stmtR =
    "[v _r `(i 1 e ] { [e :U 1 ] [e ) + _x ( _g .. ] [e ) -> 1 `i ] [e $U 2 ] [e :U 2 ] }";

TEST_F(StmtTest, ReturnsNobodyReadsBecomeTheirSideEffects)
{
    feed(stmtGlobals);
    feed(stmtG);
    feed(stmtR);
    feed("[v _v `(v 1 e ] { [e :U 5 ] [e ) _x ] [e $U 6 ] [e :U 6 ] }");
    const char *note = ";\tReturn value of _r is never used\n";
    sym_symbol_t *r = rebuilt("_r");
    const std::vector<std::string> asRead = body(r);
    ASSERT_EQ(asRead.size(), 4u);
    funcPassReturns(r, false);
    const std::vector<std::string> dropped = body(r);
    ASSERT_EQ(dropped.size(), 3u);
    EXPECT_EQ(dropped[0].rfind("(`i _g", 0), 0u) << dropped[0]; // x has no effect
    EXPECT_STREQ(stmt(r, 0)->t_comment, note);
    // The constant left nothing: its comment is on the jump after it.
    EXPECT_EQ(stmt(r, 1)->t_op, JUMP);
    EXPECT_STREQ(stmt(r, 1)->t_comment, note);
    EXPECT_EQ(stmt(r, 2)->t_comment, nullptr);
    // A void function keeps its returns, with their expressions.
    sym_symbol_t *v = rebuilt("_v");
    const std::vector<std::string> voidBody = body(v);
    funcPassReturns(v, false);
    EXPECT_EQ(body(v), voidBody);
    EXPECT_EQ(stmt(v, 0)->t_op, FORCE);
    // The result counts as used: by the flag, by --minzor=all, with the
    // __minzor qualifier on the function, for a name the assembly code
    // refers to.
    cg_asmref_t ref{"_r", 1};
    sym_type_t *plain = r->s_type;
    struct Case {
        const char *what;
        bool flag;
        uint32_t minzor;
        bool qualified;
        bool asmRef;
    } cases[] = {{"flag", true, 0, false, false},
                 {"--minzor=all", false, MINZOR_ALL, false, false},
                 {"__minzor", false, 0, true, false},
                 {"-B", false, 0, false, true}};
    // An int comes back in the argument area: its returns store there.
    std::vector<std::string> stored = asRead;
    for (std::string &t : stored)
        if (t.rfind(")`i ", 0) == 0)
            t = "=`i Fake`i " + t.substr(4);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        minzorFlags = c.minzor;
        if (c.qualified)
            r->s_type = typeAddQuals(plain, Q_MINZOR);
        if (c.asmRef)
            hash_insert(asmRefNames, "_r", &ref);
        funcRebuildTrees(r);
        funcPassReturns(r, c.flag);
        EXPECT_EQ(body(r), stored);
        EXPECT_EQ(stmt(r, 0)->t_op, ASSIGN);
        EXPECT_EQ(stmt(r, 0)->t_left->t_sym, symArgBase(r));
        if (c.asmRef)
            hash_remove(asmRefNames, "_r");
        minzorFlags = 0;
        r->s_type = plain;
    }
}

// Seven assignments of 0 in one statement: the deepest runs first on its
// own and six remain; behind a call the chain is left alone.
TEST_F(StmtTest, ALongChainOfAssignmentsAtTheStartIsCut)
{
    feed(stmtGlobals);
    feed(stmtG);
    const char *chain = "[e = _a = _b = _c = _d = _e = _h = _k -> 0 `uc ]";
    feed(strcache_printf("[v _main `(v 1 e ] { [e :U 4 ] %s %s }", chain, chain));
    feed(strcache_printf("[v _late `(v 1 e ] { [e :U 7 ] [e ( _g .. ] %s }", chain));
    sym_symbol_t *m = rebuilt("_main");
    funcSplitAssignChains(m);
    const std::string six = "=`uc _a`uc =`uc _b`uc =`uc _c`uc =`uc _d`uc =`uc _e`uc =`uc _h`uc 0`uc";
    const std::string cut = "=`uc _k`uc 0`uc";
    EXPECT_EQ(body(m), (std::vector<std::string>{cut, six, cut, six}));
    sym_symbol_t *late = rebuilt("_late");
    const std::vector<std::string> before = body(late);
    funcSplitAssignChains(late);
    EXPECT_EQ(body(late), before);
    EXPECT_EQ(before.size(), 2u);
}

// f(1, g()) where g calls f: g's value goes to a temporary first, and the
// next iteration finds the same temporary.
TEST_F(StmtTest, AnArgumentThatCallsBackIntoTheCalleeGoesToATemporary)
{
    feed("[v _f `(i 1 e`i`i ] { [v _f0 `i 1 P0 ] [v _f1 `i 1 P1 ] [e :U 1 ] [e ) + _f0 _f1 ] }");
    feed("[v _g `(i 1 e ] { [e :U 3 ] [e ) ( _f , -> 1 `i -> 2 `i ] }");
    feed("[v _main `(v 1 e ] { [e :U 4 ] [e ( _f , -> 1 `i ( _g .. ] }");
    lexFlushAllocList();
    sym_symbol_t *m = symLookup("_main");
    sym_symbol_t *temp = nullptr;
    for (int iteration = 0; iteration < 2; iteration++) {
        SCOPED_TRACE(iteration);
        for (const char *n : {"_f", "_g", "_main"}) {
            sym_symbol_t *f = rebuilt(n);
            funcPassExpand(f);
        }
        callGraphAnalyse();
        funcHoistCallArgs(m);
        ASSERT_EQ(vec_size(m->s_func->f_trees), 2u);
        trees_node_t *first = stmt(m, 0);
        ASSERT_EQ(first->t_op, ASSIGN);
        ASSERT_EQ(first->t_left->t_op, ID);
        EXPECT_EQ(first->t_right->t_op, CALL);
        EXPECT_EQ(first->t_right->t_left->t_sym, symLookup("_g"));
        if (!temp)
            temp = first->t_left->t_sym;
        EXPECT_EQ(first->t_left->t_sym, temp);
        EXPECT_EQ(stmt(m, 1)->t_op, CALL);
        EXPECT_NE(nodeFind(stmt(m, 1), temp,
                           [](trees_node_t *n, void *t) { return n->t_op == ID && n->t_sym == t; }),
                  nullptr);
        EXPECT_EQ(vec_size(m->s_nodes), 0u);
        uint32_t inList = 0;
        for (uint32_t i = 0; i < vec_size(m->s_autolist); i++)
            inList += vec_elementAt(m->s_autolist, i) == temp;
        EXPECT_EQ(inList, 1u);
    }
}

// v = 1 is no read of v; w += 2 writes w without assigning it.
TEST_F(StmtTest, TheAssignmentWalkFlagsWritesAndCountsReads)
{
    feed("[v _v `uc 1 e ] [v _w `uc 1 e ] [v _u `uc 1 e ]");
    feed("[v _main `(v 1 e ] { [e :U 4 ] [e = _v -> 1 `uc ] [e =+ _w -> 2 `uc ] [e = _u _v ] }");
    lexFlushAllocList();
    sym_symbol_t *v = symLookup("_v"), *w = symLookup("_w"), *u = symLookup("_u");
    for (sym_symbol_t *s : {v, w, u}) {
        s->s_flags &= ~0x44ull;
        s->s_uses = 0;
    }
    sym_symbol_t *m = rebuilt("_main");
    funcAssignWalk(m);
    EXPECT_EQ(v->s_flags & 0x44, 0x44u);
    EXPECT_EQ(v->s_uses, 1u); // read by u = v only
    EXPECT_EQ(w->s_flags & 0x44, 0x4u);
    EXPECT_EQ(w->s_uses, 0u);
    EXPECT_EQ(u->s_uses, 0u);
    EXPECT_TRUE(v->s_usedby && vec_contains(v->s_usedby, m));
    EXPECT_TRUE(m->s_globsused && vec_contains(m->s_globsused, v));
}

// A global most functions use: each joins its users once, in the order
// first met, however the uses alternate, past the point where the users
// are looked up through a set as well as before it.
TEST_F(StmtTest, EachUserOfAGlobalIsNotedOnceInFirstUseOrder)
{
    feed("[v _g `i 1 e ]");
    sym_symbol_t *g = symLookup("_g");
    std::vector<sym_symbol_t *> fns;
    for (int i = 0; i < 40; i++)
        fns.push_back(declareVar(strcache_printf("_f%d", i), "(v", 'g'));
    for (int round = 0; round < 3; round++)
        for (size_t i = 0; i < fns.size(); i++) {
            symNoteUser(g, fns[i]);
            symNoteUser(g, fns[(i * 7) % fns.size()]);
        }
    ASSERT_EQ(vec_size(g->s_usedby), 40u);
    std::vector<sym_symbol_t *> order;
    for (size_t i = 0; i < fns.size(); i++)
        for (sym_symbol_t *f : {fns[i], fns[(i * 7) % fns.size()]})
            if (std::find(order.begin(), order.end(), f) == order.end())
                order.push_back(f);
    for (uint32_t i = 0; i < 40; i++) {
        EXPECT_EQ(vec_elementAt(g->s_usedby, i), order[i]) << i;
        EXPECT_EQ(vec_size(order[i]->s_globsused), 1u);
    }
}

// A variable a function uses is used by all it calls, as the call graph
// stands when the use is noted: a call dropped and the graph made again,
// the next variable's users leave the dropped callee out.
TEST_F(StmtTest, UsersThroughCallsFollowTheCallGraphAsItIsNow)
{
    feed("[v _v `i 1 e ] [v _w `i 1 e ]");
    feed("[v _a `(v 1 e ] { [e :U 1 ] }");
    feed("[v _b `(v 1 e ] { [e :U 2 ] }");
    feed("[v _main `(v 1 e ] { [e :U 4 ] [e ( _a .. ] [e ( _b .. ] }");
    lexFlushAllocList();
    sym_symbol_t *a = rebuilt("_a"), *b = rebuilt("_b"), *m = rebuilt("_main");
    sym_symbol_t *v = symLookup("_v"), *w = symLookup("_w");
    callGraphAnalyse();
    symNoteUser(v, m);
    ASSERT_NE(v->s_usedbyall, nullptr);
    for (sym_symbol_t *f : {m, a, b})
        EXPECT_TRUE(vec_contains(v->s_usedbyall, f)) << f->s_lexname;
    ASSERT_EQ(vec_size(m->s_func->f_trees), 2u);
    vec_removeAt(m->s_func->f_trees, 1);
    callGraphAnalyse();
    symNoteUser(w, m);
    ASSERT_NE(w->s_usedbyall, nullptr);
    EXPECT_TRUE(vec_contains(w->s_usedbyall, m));
    EXPECT_TRUE(vec_contains(w->s_usedbyall, a));
    EXPECT_FALSE(vec_contains(w->s_usedbyall, b));
}

// A compound assignment whose value an expression takes reads the
// variable: w-- tested, p stepped and read through. Alone it does not.
TEST_F(StmtTest, ACompoundAssignmentInsideAnExpressionIsARead)
{
    feed("[v _w `uc 1 e ] [v _p `*uc 1 e ] [v _u `uc 1 e ] [v _q `uc 1 e ]");
    feed("[v _main `(v 1 e ] { [e :U 4 ] [e $ == =+ _w -> -1 `uc -> -1 `uc 4 ] [e = _u *U =- _p -> 1 `i ] "
         "[e =+ _q -> 2 `uc ] }");
    lexFlushAllocList();
    sym_symbol_t *w = symLookup("_w"), *p = symLookup("_p"), *q = symLookup("_q");
    for (sym_symbol_t *s : {w, p, q})
        s->s_uses = 0;
    funcAssignWalk(rebuilt("_main"));
    EXPECT_EQ(w->s_uses, 1u);
    EXPECT_EQ(p->s_uses, 1u);
    EXPECT_EQ(q->s_uses, 0u);
}

// x + 1 has no effect at all, g() + x only in part (the reader drops what
// has no effect as it was read, so these come from later rewrites); once
// per place, and never in library code.
TEST_F(StmtTest, StatementsWithoutEffectAreToldOncePerPlace)
{
    feed(stmtGlobals);
    feed(stmtG);
    feed("[v _main `(v 1 e ] { [e :U 4 ] }");
    lexFlushAllocList();
    sym_symbol_t *m = symLookup("_main");
    auto one = [] { trees_node_t *c = cgNode(CONST, "i"); c->t_val = 1; return c; };
    auto statements = [&](uint32_t line) {
        trees_node_t *none = cgNode(PLUS, "i", cgId("_x"), one());
        trees_node_t *part = cgNode(PLUS, "i", cgNode(CALL, "i", cgId("_g"), cgNode(CALLARGS, nullptr, cgNode(EMPTY))),
                                    cgId("_x"));
        for (trees_node_t *t : {none, part}) {
            t->t_file = "x.c";
            t->t_line = line++;
            vec_add(m->s_func->f_trees, t);
        }
    };
    for (int round = 0; round < 2; round++) {
        statements(20);
        funcPassExpand(m);
    }
    EXPECT_EQ(cg_count("x.c: 20: (759) expression generates no code"), 1);
    EXPECT_EQ(cg_count("x.c: 21: (760) portion of expression has no effect"), 1);
    EXPECT_EQ(vec_size(m->s_func->f_trees), 2u); // the call, twice
    m->s_flags |= S_LIBSYM;
    statements(30);
    funcPassExpand(m);
    EXPECT_EQ(cg_count("(759)"), 1);
    EXPECT_EQ(cg_count("(760)"), 1);
}

TEST_F(StmtTest, ASharedParameterAreaOfAReachedFunctionIsTold)
{
    feed("[v _h `(v 1 e`i ] { [v _h0 `i 1 P0 ] [e :U 1 ] }");
    feed("[v _k `(v 1 e ] { [e :U 2 ] }");
    feed("[v _f `(v 1 e ] { [e :U 3 ] }");
    sym_symbol_t *f = symLookup("_f"), *h = symLookup("_h"), *k = symLookup("_k");
    f->s_calls->c_reach = ptrset_new(nullptr);
    f->s_parshare = ptrset_new(nullptr);
    ptrset_add(f->s_parshare, k); // not reached
    paramShareCheck(f, 0);
    EXPECT_EQ(cg_count("(1481)"), 0);
    ptrset_add(f->s_calls->c_reach, h);
    ptrset_add(f->s_parshare, h);
    paramShareCheck(f, 0);
    EXPECT_EQ(cg_count("(1481) call from non-reentrant function, \"_f\", to \"_h\" might corrupt parameters"), 1);
    f->s_flags2 |= S2_REENTRANT;
    paramShareCheck(f, 0);
    EXPECT_EQ(cg_count("(1481)"), 1);
}

// Reads of v become 3: in a sum, and as a compound assignment's own value;
// not where v is written or its address taken.
TEST_F(StmtTest, ConstantReplacementTakesReadsOnly)
{
    feed("[v _v `uc 1 e ] [v _w `uc 1 e ]");
    lexFlushAllocList();
    sym_symbol_t *v = symLookup("_v");
    auto num = [](int64_t n) { trees_node_t *c = cgNode(CONST, "uc"); c->t_val = n; return c; };
    struct Case {
        trees_node_t *tree;
        bool replaced;
        const char *after;
    } cases[] = {
        {cgNode(ASSIGN, "uc", cgId("_w"), cgNode(PLUS, "uc", cgId("_v"), num(1))), true, "=`uc _w`uc +`uc 3`uc 1`uc"},
        {cgNode(ASPLUS, "uc", cgId("_v"), num(2)), true, "=`uc _v`uc +`uc 3`uc 2`uc"},
        {cgNode(ASSIGN, "uc", cgId("_v"), num(2)), false, "=`uc _v`uc 2`uc"},
        {cgNode(POSTINC, "uc", cgId("_v"), num(1)), false, "++`uc _v`uc 1`uc"},
        {cgNode(ASSIGN, "*uc", cgId("_w"), cgNode(ADDROF, "*uc", cgId("_v"))), false, "=`*uc _w`uc &U`*uc _v`uc"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.after);
        EXPECT_EQ(constSubstitute(c.tree, v, 3), c.replaced);
        EXPECT_EQ(std::string(treePrefixText(c.tree)), c.after);
    }
}

// After the register choices: the first record of each block that occurs
// without a register puts its variable in memory; the rest of that block is
// not looked at.
TEST_F(StmtTest, VariablesLeftWithoutARegisterNeedMemory)
{
    feed("[v _main `(v 1 e ] { [e :U 4 ] }");
    lexFlushAllocList();
    optim_func_t *fp = symLookup("_main")->s_func;
    sym_symbol_t *a = declareVar("_ma", "uc", 'a'), *b = declareVar("_mb", "uc", 'a'), *c = declareVar("_mc", "uc", 'a');
    for (sym_symbol_t *s : {a, b, c}) {
        s->s_flags |= S_DEFINED;
        s->s_flags2 &= ~0x1ull;
        vec_add(fp->f_tracked, s);
    }
    optim_varuse_t ua{}, ub{}, uc{};
    ua.v_sym = a; ua.v_uses = 2; ua.v_reg = 5; // in a register
    ub.v_sym = b; ub.v_uses = 1;                // in memory
    uc.v_sym = c; uc.v_uses = 1;                // after it: not looked at
    optim_block_t blk{};
    blk.b_regvars = vec_new();
    for (optim_varuse_t *u : {&ua, &ub, &uc})
        vec_add(blk.b_regvars, u);
    vec_add(fp->f_blocks, &blk);
    flagMemoryVars(fp);
    EXPECT_EQ(a->s_flags2 & 0x1, 0u);
    EXPECT_EQ(b->s_flags2 & 0x1, 0x1u);
    EXPECT_EQ(c->s_flags2 & 0x1, 0u);
    for (sym_symbol_t *s : {a, b, c})
        EXPECT_EQ(s->s_flags & S_DEFINED, 0u);
    vec_clear(fp->f_blocks);
}

} // namespace
