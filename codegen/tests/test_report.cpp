// The call-graph reports on hand-built call graphs: the drawing, the tables
// with their stack figures, the critical paths, the FNCALL records (taken
// by the linker), the HTML function information and the depth walks.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "alloc.h"
#include "cg_emit.h"
#include "cg_fixture.h"
#include "cg_settings.h"
#include "cg_target.h"
#include "html.h"
#include "interrupts.h"
#include "optim_calls.h"
#include "optim_report.h"
#include "optim_stack.h"
#include "scratch.h"
#include "stringcache.h"
#include "zsim_harness.h"

namespace {

std::string reportOut;

void reportCapture(const char *text, size_t n)
{
    reportOut.append(text, n);
}

class ReportTest : public CodegenTest {
protected:
    sym_varspace_t *ram = nullptr;
    void SetUp() override
    {
        CodegenTest::SetUp();
        data_stack_model = STACK_COMPILED;
        intlevel = 1;
        varspace_auto = vec_new();
        ram = varspaceNew("RAMA", 8, nullptr, 1, VS_AUTO);
        vec_add(varspace_auto, ram);
        emit_reset();
        reportOut.clear();
        emit_setWriter(reportCapture);
    }
    void TearDown() override
    {
        emit_reset();
        CodegenTest::TearDown();
    }
    static sym_symbol_t *fn(const char *name, const char *type = "(v")
    {
        sym_symbol_t *f = declareVar(name, type, 'g');
        f->s_lexname = f->s_basename;
        auto *fp = static_cast<optim_func_t *>(alloc_zeroed(sizeof(optim_func_t)));
        fp->f_funcsym = f;
        f->s_func = fp;
        callsNew(f);
        f->s_paramlist = vec_new();
        f->s_autolist = vec_new();
        return f;
    }
    // Call arcs as the call graph makes them; argument calls by hand.
    static void call(sym_symbol_t *caller, sym_symbol_t *callee, uint32_t kind = ARC_CALL, uint32_t flags = 0)
    {
        if (kind == ARC_CALL)
            ASSERT_TRUE(callsAddArc(caller, callee, false, flags & ARC_INDIRECT));
        else
            dag_addArc(callsNew(caller)->c_node, callsNew(callee)->c_node, 0, kind, flags);
    }
    // f's frame part in the auto space: base, parameters, temporaries, autos.
    void part(sym_symbol_t *f, uint32_t base, uint32_t params, uint32_t temps = 0, uint32_t vars = 0,
              sym_varspace_t *space = nullptr)
    {
        auto *u = static_cast<optim_usage_t *>(alloc_zeroed(sizeof(optim_usage_t)));
        *u = {space ? space : ram, base, temps, params, vars};
        vec_add(f->s_calls->c_usage, u);
    }
    static sym_symbol_t *isr(const char *name, uint32_t mask)
    {
        sym_symbol_t *f = fn(name, "I(v");
        intlevel = mask;
        int_addFunction(f);
        intlevel = 1;
        return f;
    }
    static void markCycles(sym_symbol_t *root)
    {
        dag_findCycles(root->s_calls->c_node, ARC_CALL, nullptr);
    }
    static std::string taken()
    {
        std::string s = reportOut;
        reportOut.clear();
        return s;
    }
};

TEST_F(ReportTest, DrawingStopsAtACallBackAndMarksArgumentAndPointerCalls)
{
    sym_symbol_t *m = fn("_main"), *a = fn("_a"), *b = fn("_b"), *c = fn("_c"), *d = fn("_d");
    sym_symbol_t *x = fn("_x");
    c->s_callname = "_c_entry";
    call(m, a);
    call(a, b);
    call(b, a); // back into a, which is on the drawn path
    call(b, b); // and into itself
    call(m, c, ARC_ARGCALL);
    call(m, d, ARC_CALL, ARC_INDIRECT);
    call(m, x);
    x->s_flags2 |= S2_INLINE | S2_UNREACHABLE; // in-line, not emitted: kept out
    callGraphGraphs();
    EXPECT_EQ(taken(), ";! _main (ROOT)\n"
                       ";!   _a\n"
                       ";!     _b\n"
                       ";!   _c(_c_entry) (ARG)\n"
                       ";!   _d *\n"
                       ";!\n");
    // Nothing is left on the walk path.
    for (sym_symbol_t *s : {m, a, b, c, d})
        EXPECT_FALSE(s->s_calls->c_flags & C_ONPATH) << s->s_basename;
}

TEST_F(ReportTest, DepthsAlongTheGraphAndUnknownThroughRecursion)
{
    sym_symbol_t *m = fn("_main"), *f = fn("_f"), *g = fn("_g"), *h = fn("_h");
    call(m, f);
    call(f, g);
    call(m, h);
    for (sym_symbol_t *s : {m, f, g, h})
        s->s_hwused = 1;
    g->s_swown = 3;
    f->s_swown = 2;
    stackDepthWalks();
    EXPECT_EQ(m->s_depth, 1u);
    EXPECT_EQ(f->s_depth, 2u);
    EXPECT_EQ(g->s_depth, 3u);
    EXPECT_EQ(h->s_depth, 2u);
    EXPECT_EQ(m->s_hwbelow, 2u);
    EXPECT_EQ(f->s_hwbelow, 1u);
    EXPECT_EQ(m->s_swcallees, 5u);
    EXPECT_EQ(g->s_calldepth, 2u);
    EXPECT_EQ(callGraphTables(), 3u);
    const std::string tables = taken();
    EXPECT_NE(tables.find(";! (3) _g"), std::string::npos) << tables;

    // g calls itself: its depth and the estimate are unknown.
    call(g, g);
    g->s_flags2 |= S2_RECURSIVE;
    markCycles(m);
    ASSERT_TRUE(g->s_calls->c_node->flags & DAG_ON_CYCLE);
    stackDepthWalks();
    EXPECT_EQ(g->s_depth, 0xffffffffu);
    EXPECT_EQ(f->s_depth, 2u);
    EXPECT_EQ(m->s_hwbelow, 0xffffffffu);
    EXPECT_EQ(callGraphTables(), 0xffffffffu);
    const std::string again = taken();
    EXPECT_NE(again.find(";! (?) _g (recursive)"), std::string::npos) << again;

    // Without own levels a recursive function keeps a known depth.
    g->s_hwused = 0;
    stackDepthWalks();
    EXPECT_EQ(g->s_depth, 2u);
}

// A call through a pointer runs a stub that pushes the target: its call
// and that push are two levels, one more than the leaf target takes.
TEST_F(ReportTest, AnIndirectCallCountsTheLevelOfItsStub)
{
    sym_symbol_t *m = fn("_main"), *f = fn("_f"), *leaf = fn("_leaf"), *deep = fn("_deep"), *g = fn("_g");
    call(m, f);
    call(f, leaf, ARC_CALL, ARC_INDIRECT);
    call(m, deep, ARC_CALL, ARC_INDIRECT);
    call(deep, g);
    for (sym_symbol_t *s : {f, leaf, deep, g})
        s->s_hwused = 1;
    stackDepthWalks();
    EXPECT_EQ(f->s_hwbelow, 2u);    // not 1: the stub's push
    EXPECT_EQ(deep->s_hwbelow, 1u);
    EXPECT_EQ(m->s_hwbelow, 3u);    // through f; deep's target needs no more than its own
    EXPECT_EQ(leaf->s_depth, 2u);   // the target itself runs a level below f
    EXPECT_EQ(callGraphTables(), 3u);
    taken();
}

TEST_F(ReportTest, InterruptLevelsStackAboveMain)
{
    sym_symbol_t *m = fn("_main"), *lo = isr("_lo", 2), *lf = fn("_lf"), *hi = isr("_hi", 4);
    call(lo, lf);
    for (sym_symbol_t *s : {m, lo, lf, hi})
        s->s_hwused = 1;
    stackDepthWalks();
    // high level: 1 level; low level: 2 levels on top of it
    EXPECT_EQ(int_getLevel(2)->i_hwdepth, 1u);
    // the low level's need counts the high level below it
    EXPECT_EQ(int_getLevel(1)->i_hwdepth, 3u);
    EXPECT_EQ(int_getLevel(1)->i_hwdepth2, 2u);
    EXPECT_EQ(m->s_depth, 1u);
    // The low level starts above main's callees (none here), the high one
    // above the low level.
    EXPECT_EQ(lo->s_depth, 1u);
    EXPECT_EQ(lf->s_depth, 2u);
    EXPECT_EQ(hi->s_depth, 3u);
    EXPECT_EQ(m->s_hwneeded, 3u); // both levels may come on top of main
}

TEST_F(ReportTest, TableRowsPadNamesAndListCallees)
{
    sym_symbol_t *m = fn("_main"), *f = fn("_f"), *a = fn("_a"), *p = fn("_p"), *e = fn("_e");
    const std::string longName = "_" + std::string(57, 'n'); // ";! (2) " + 58 > 58
    sym_symbol_t *l = fn(longName.c_str());
    // Rows of exactly 57 and 58 characters before the figures.
    const std::string name57 = "_" + std::string(49, 's'), name58 = "_" + std::string(50, 't');
    sym_symbol_t *s57 = fn(name57.c_str()), *s58 = fn(name58.c_str());
    call(m, s57);
    call(m, s58);
    s57->s_hwused = s58->s_hwused = 1;
    e->s_flags |= S_DECLONLY | ABSADDR; // no body: neither row nor callee line
    call(m, f);
    call(m, a, ARC_ARGCALL);
    call(m, p, ARC_CALL, ARC_INDIRECT);
    call(m, e);
    call(f, l);
    f->s_tempsize = 2;
    f->s_savesize = 1;
    f->s_parsize = 3;
    f->s_parsavesize = 1;
    sym_symbol_t *v = declareVar("_f_v", "l", 'a');
    vec_add(f->s_autolist, v);
    f->s_calls->c_refcount = 7;
    part(m, 12, 0);
    part(f, 4, 4, 3, 4);
    m->s_hwused = f->s_hwused = l->s_hwused = 1;
    stackDepthWalks();
    callGraphTables();
    const std::string out = taken();
    const std::string rule = ";! ---------------------------------------------------------------------------------\n";
    const std::string fRow = std::string(";! (2) _f") + std::string(58 - 9, ' ') + "  11     7      4       7\n";
    EXPECT_NE(out.find(rule + fRow), std::string::npos) << out;
    EXPECT_NE(out.find(";!" + std::string(43, ' ') + "   4 RAMA      11     7      4\n"), std::string::npos) << out;
    EXPECT_NE(out.find(";!" + std::string(36 - 2, ' ') + "_a (ARG)\n"), std::string::npos) << out;
    EXPECT_NE(out.find(";!" + std::string(36 - 2, ' ') + "_p *\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("_e\n"), std::string::npos) << out;
    // 58 characters and more: the figures follow the name at once.
    EXPECT_NE(out.find(";! (3) " + longName + "   0     0      0       0\n"), std::string::npos) << out;
    EXPECT_NE(out.find(";! (2) " + name57 + "    0     0      0       0\n"), std::string::npos) << out;
    EXPECT_NE(out.find(";! (2) " + name58 + "   0     0      0       0\n"), std::string::npos) << out;
    // The header comes first, the estimate is left to the caller.
    EXPECT_EQ(out.rfind(rule + ";! (Depth) Function   \t        Calls       Base Space   Used Autos Params    Refs\n", 0), 0u)
        << out;
    EXPECT_EQ(out.find("Estimated"), std::string::npos) << out;
}

TEST_F(ReportTest, TablesOfTwoRootsEachListTheirFunctions)
{
    sym_symbol_t *m = fn("_main"), *f = fn("_f"), *lo = isr("_lo", 2);
    call(m, f);
    call(lo, f);
    m->s_hwused = f->s_hwused = lo->s_hwused = 1;
    stackDepthWalks();
    const uint32_t depth = callGraphTables();
    const std::string out = taken();
    // main's estimate closes its tables before the level's root begins;
    // a function under both roots is listed under each
    const size_t est = out.find(";! Estimated maximum stack depth ");
    ASSERT_NE(est, std::string::npos) << out;
    EXPECT_LT(est, out.find(") _lo"));
    EXPECT_EQ(out.find(";! Estimated", est + 1), std::string::npos) << out;
    const size_t first = out.find(") _f");
    ASSERT_NE(first, std::string::npos) << out;
    EXPECT_NE(out.find(") _f", first + 1), std::string::npos) << out;
    EXPECT_EQ(depth, std::max(lo->s_depth, f->s_depth));
}

TEST_F(ReportTest, CriticalPathsPerSpaceAndNoneWithout)
{
    sym_varspace_t *other = varspaceNew("RAMB", 8, nullptr, 1, VS_AUTO);
    vec_add(varspace_auto, other);
    sym_symbol_t *m = fn("_main"), *f = fn("_f"), *g = fn("_g"), *lo = isr("_lo", 2), *k = fn("_k");
    call(m, f);
    call(m, g);
    call(lo, k);
    part(m, 4, 2);
    part(m, 0, 0, 0, 0, other);
    part(f, 0, 4); // ends where main's begins
    part(f, 0, 0, 0, 0, other);
    part(g, 0, 2); // ends below
    part(g, 0, 0, 0, 0, other);
    part(lo, 0, 1);
    part(lo, 0, 0, 0, 0, other);
    part(k, 0, 0); // nothing of its own
    part(k, 0, 0, 0, 0, other);
    // main prints a path; lo none, and is the last root: the caller closes it
    EXPECT_FALSE(criticalPathReport(0));
    EXPECT_EQ(taken(), ";!\n;!Critical Paths under _main in RAMA\n;!\n"
                       ";!    _main->_f\n"
                       ";!\n;!Critical Paths under _lo in RAMA\n;!\n");
    // Nothing in the second space: each root's heading is closed by None.
    EXPECT_FALSE(criticalPathReport(1));
    EXPECT_EQ(taken(), ";!\n;!Critical Paths under _main in RAMB\n;!\n;!    None.\n"
                       ";!\n;!Critical Paths under _lo in RAMB\n;!\n");
    // lo gets a path: the report says it printed.
    static_cast<optim_usage_t *>(vec_elementAt(lo->s_calls->c_usage, 0))->u_base = 3;
    static_cast<optim_usage_t *>(vec_elementAt(k->s_calls->c_usage, 0))->u_vars = 3;
    EXPECT_TRUE(criticalPathReport(0));
    EXPECT_NE(taken().find(";!    _lo->_k\n"), std::string::npos);
}

TEST_F(ReportTest, FncallRecordsAndTheLocalsToPlace)
{
    sym_symbol_t *m = fn("_main"), *f = fn("_f"), *g = fn("_g"), *in = fn("_in"), *fake = fn("_fk"), *r = fn("_r");
    fake->s_callname = "Fake";
    r->s_flags2 |= S2_REENTRANT;
    call(m, f);
    call(m, in);
    call(m, fake);
    call(f, g);
    call(f, r);
    call(m, g, ARC_ARGCALL); // not a call for the linker
    in->s_flags2 |= S2_INLINE | S2_UNREACHABLE;
    sym_symbol_t *p = declareVar("_f_p", "i", 'p'), *q = declareVar("_f_q", "i", 'a'), *rv = declareVar("_r_v", "i", 'a');
    p->s_space = q->s_space = rv->s_space = ram;
    vec_add(f->s_paramlist, p);
    vec_add(f->s_autolist, q);
    vec_add(r->s_autolist, rv);
    sym_symbol_t *nomem = declareVar("_g_x", "i", 'a');
    nomem->s_space = nullptr;
    vec_add(g->s_autolist, nomem);
    vec_t *locals = vec_new();
    EXPECT_TRUE(fncallRecords(m, locals));
    const std::string out = taken();
    EXPECT_NE(out.find("\tFNCALL\t_main,_f\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\tFNCALL\t_f,_g\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\tFNCALL\t_f,_r\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("_in"), std::string::npos) << out;
    EXPECT_EQ(out.find("Fake"), std::string::npos) << out;
    EXPECT_EQ(out.find("\tFNCALL\t_main,_g\n"), std::string::npos) << out;
    EXPECT_TRUE(vec_contains(locals, p));
    EXPECT_TRUE(vec_contains(locals, q));
    EXPECT_FALSE(vec_contains(locals, rv)); // reentrant: on the stack
    EXPECT_FALSE(vec_contains(locals, nomem));
    const uint32_t n = vec_size(locals);
    fncallRecords(m, locals);
    EXPECT_EQ(vec_size(locals), n); // once each
    vec_free(locals);
    taken();
    // The output phase marks every function unreachable until emitted: the
    // records are still written. A root whose only function is in-line
    // records nothing.
    for (sym_symbol_t *s : {m, f, g, r, fake})
        s->s_flags2 |= S2_UNREACHABLE;
    vec_t *again = vec_new();
    EXPECT_TRUE(fncallRecords(m, again));
    EXPECT_EQ(taken(), out);
    vec_free(again);
    sym_symbol_t *lone = fn("_lone");
    lone->s_flags2 |= S2_INLINE | S2_UNREACHABLE;
    vec_t *none = vec_new();
    EXPECT_FALSE(fncallRecords(lone, none));
    vec_free(none);
}

// The records as the whole-program pass writes them, for main and an
// interrupt level, are taken by the assembler and the linker.
TEST_F(ReportTest, TheLinkerAcceptsTheCallGraphRecords)
{
    sym_symbol_t *m = fn("_main"), *f = fn("_f"), *lo = isr("_lo", 2), *k = fn("_k");
    call(m, f);
    call(lo, k);
    vec_t *locals = vec_new();
    ASSERT_TRUE(fncallRecords(m, locals));
    emit("\tFNROOT\t%s\n", "_main");
    ASSERT_TRUE(fncallRecords(lo, locals));
    emit("\tFNCALL\tintlevel%d,%s\n", 1, "_lo");
    emit("\tglobal\tintlevel%d\n\tFNROOT\tintlevel%d\n", 1, 1);
    vec_free(locals);
    const std::string records = taken();
    ASSERT_NE(records.find("\tFNCALL\t_lo,_k\n"), std::string::npos) << records;
    ScratchDir dir;
    // The frame configuration and the level's entry label come with the
    // start-up and vector code of a whole program.
    std::ofstream(dir.path() + "/graph.as") << "\tFNCONF\trbss,??,?\n"
                                               "\tpsect\trbss,class=BANK0,space=1,noexec\n"
                                               "\tpsect\ttext,class=CODE,delta=1,reloc=2\n"
                                               "\tglobal\t_main,_f,_lo,_k\n"
                                               "_main:\n\treturn\n_f:\n\treturn\n_lo:\nintlevel1:\n\tretfie\n"
                                               "_k:\n\treturn\n"
                                            << records;
    std::string messages;
    ASSERT_TRUE(zsim_assemble(dir.path(), "graph.as", "graph.obj", {}, &messages)) << messages << records;
    ASSERT_TRUE(zsim_link(dir.path(), "graph.obj", "graph.lnk", "-Ptext=0100h,rbss=020h", &messages)) << messages << records;
    EXPECT_EQ(messages.find("rror"), std::string::npos) << messages;
}

TEST_F(ReportTest, HtmlFunctionInformation)
{
    sym_symbol_t *m = fn("_main"), *f = fn("_f", "(i");
    call(m, f);
    sym_symbol_t *p = declareVar("_f_p", "i", 'p');
    p->s_lexname = "_width";
    p->s_offset = 2;
    p->s_space = ram;
    vec_add(f->s_paramlist, p);
    sym_symbol_t *hidden = declareVar("_f_t", "i", 'a');
    hidden->s_flags |= S_FAKE;
    vec_add(f->s_autolist, hidden);
    ScratchDir dir;
    const std::string page = dir.path() + "/report.html";
    ASSERT_NE(html_open(page.c_str(), "t", "u", nullptr), nullptr);
    htmlFunctionInfo();
    ASSERT_TRUE(html_close());
    std::ifstream in(page);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string html = ss.str();
    EXPECT_NE(html.find("Function Information</h2>"), std::string::npos) << html;
    EXPECT_NE(html.find("funcinfo"), std::string::npos);
    // main: no parameters, no autos
    const size_t mainAt = html.find("<code>_main</code>");
    ASSERT_NE(mainAt, std::string::npos) << html;
    const size_t fAt = html.find("<code>_f</code>");
    ASSERT_NE(fAt, std::string::npos) << html;
    const std::string mainRow = html.substr(mainAt, fAt - mainAt), fRow = html.substr(fAt);
    EXPECT_NE(mainRow.find("Parameters</h4>\n<br>\nNone"), std::string::npos) << mainRow;
    EXPECT_NE(mainRow.find("Auto variables</h4>\nNone"), std::string::npos) << mainRow;
    EXPECT_NE(mainRow.find("Registers used</h4>\nNone\n"), std::string::npos) << mainRow;
    EXPECT_NE(mainRow.find("size: 0\n"), std::string::npos) << mainRow;
    // f: its parameter by p1 name without the first character, the hidden
    // auto not at all
    EXPECT_NE(fRow.find("<td><code>width</code></td><td>2</td><td>2[RAMA] </td>"), std::string::npos) << fRow;
    EXPECT_NE(fRow.find("Auto variables</h4>\nNone"), std::string::npos) << fRow;
    EXPECT_NE(fRow.find("size: 2\n"), std::string::npos) << fRow;
}

} // namespace
