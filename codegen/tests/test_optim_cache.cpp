// Constant caching: the mode, the candidates, the pointer rules, the cost
// rule of auto mode and what a cached object becomes.
#include <string>
#include <vector>

#include "cg_emit.h"
#include "cgen.h"
#include "mach.h"
#include "ptrflags.h"
#include "regs.h"
#include "scratch.h"
#include "zep1x_code.h"
#include "zsim_harness.h"
#include "cg_main.h"
#include "cg_settings.h"
#include "cg_target.h"
#include "code_psect.h"
#include "lex.h"
#include "metadata.h"
#include "optim_cache.h"
#include "optim_func.h"
#include "optim_super.h"
#include "space_fixture.h"
#include "stringcache.h"
#include "trees.h"
#include "zep18_data.h"
#include "zep18_pred.h"
#include "zep18_spaces.h"

namespace {

class CacheTest : public SpaceTest {
protected:
    chip_info_t chip = cg_zep18Chip(0x7FFF);
    void SetUp() override
    {
        SpaceTest::SetUp();
        use({"1:DATA:0@BANK0=060h-0FFh", "0:CODE:0@ROM=0h-7FFFh"});
        optLevel = 9;
        modeFlags |= MODE_SPEEDOPT;
        cacheconstMode = CACHECONST_ON;
        runtimeFlags |= RUNTIME_INIT;
        cg_metadata = md_new();
    }
    void TearDown() override
    {
        cacheconst_reset();
        md_free(cg_metadata);
        cg_metadata = nullptr;
        cg_chip = nullptr;
        SpaceTest::TearDown();
    }
    void use(const std::vector<std::string> &specs)
    {
        spaces(specs);
        lex_state.constlist = nullptr;
        cg_chip = &chip;
        zep18_spacesReset();
        lexSetFile("x.c");
        lex_state.curline = 1;
    }
    static void feed(const std::string &text)
    {
        lex_input_t in{};
        in.text = text.c_str();
        in.remaining = LEX_UNLIMITED;
        lexParse(&in);
    }
    // A const table of n bytes 1, 2, ... read uses times.
    static sym_symbol_t *table(const char *name, uint32_t n, uint32_t uses)
    {
        std::string text = std::string("[v ") + name + " `Cuc " + std::to_string(n) + " e ] [i " + name + " :U ..";
        for (uint32_t i = 1; i <= n; i++)
            text += " -> " + std::to_string(i) + " `uc";
        feed(text + " .. ]");
        lexFlushAllocList();
        sym_symbol_t *s = symLookup(name);
        s->s_uses = uses;
        return s;
    }
    static sym_symbol_t *ram(const char *name)
    {
        feed(std::string("[v ") + name + " `uc 1 e ]");
        lexFlushAllocList();
        sym_symbol_t *s = symLookup(name);
        s->s_uses = 1;
        return s;
    }
    // A used pointer to const bytes reaching the targets.
    static sym_symbol_t *pointer(const char *name, std::vector<sym_symbol_t *> targets)
    {
        feed(std::string("[v ") + name + " `*Cuc 1 e ]");
        lexFlushAllocList();
        sym_symbol_t *p = symLookup(name);
        p->s_uses = 1;
        for (sym_symbol_t *t : targets)
            pointArc(symPoint(p), 1, symAddrPoint(t), 0);
        while (pointGraphComplete()) {
        }
        return p;
    }
    static vec_t *run(vec_t *funcs = nullptr)
    {
        cacheconst_objects = cacheconst_alloc(cg_metadata, funcs, cacheconst_objects);
        return cacheconst_objects;
    }
    static bool cached(sym_symbol_t *s)
    {
        return (s->s_flags & S_RAMCACHED) != 0;
    }
};

TEST_F(CacheTest, TheModeFromTheLevelTheGoalAndTheSetting)
{
    struct {
        int8_t level;
        uint32_t goal, setting;
        bool reent, heap;
        uint32_t mode;
        uint32_t runtime = RUNTIME_INIT;
    } cases[] = {
        {1, MODE_SPEEDOPT, CACHECONST_ON, false, false, CACHECONST_OFF},
        {1, MODE_SPACEOPT, CACHECONST_AUTO, false, false, CACHECONST_OFF},
        {9, 0, CACHECONST_ON, false, false, CACHECONST_OFF},
        {9, MODE_SPACEOPT, CACHECONST_OFF, false, false, CACHECONST_OFF},
        {9, MODE_SPACEOPT, CACHECONST_ON, true, true, CACHECONST_ON},
        {9, MODE_SPACEOPT, CACHECONST_AUTO | CACHECONST_ON, false, false, CACHECONST_ON},
        {9, MODE_SPEEDOPT, CACHECONST_AUTO, false, false, CACHECONST_ON},
        {9, MODE_SPACEOPT, CACHECONST_AUTO, false, false, CACHECONST_AUTO},
        {9, MODE_SPEEDOPT | MODE_SPACEOPT, CACHECONST_AUTO, false, false, CACHECONST_ON},
        {9, MODE_SPEEDOPT, CACHECONST_AUTO, true, false, CACHECONST_OFF},
        {9, MODE_SPACEOPT, CACHECONST_AUTO, false, true, CACHECONST_OFF},
        // no start-up copy of initial values: a copy would stay unset
        {9, MODE_SPEEDOPT, CACHECONST_ON, false, false, CACHECONST_OFF, RUNTIME_CLEAR},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.level) + " " + std::to_string(c.goal) + " " + std::to_string(c.setting));
        optLevel = c.level;
        modeFlags = c.goal;
        cacheconstMode = c.setting;
        anyReent = c.reent;
        anyHeap = c.heap;
        runtimeFlags = c.runtime;
        EXPECT_EQ(cacheconst_enabled(), c.mode);
    }
}

TEST_F(CacheTest, AtLevelOneNothingIsCached)
{
    sym_symbol_t *t = table("_t", 4, 50), *r = ram("_r");
    pointer("_p", {t, r});
    optLevel = 1;
    EXPECT_EQ(vec_size(run()), 0u);
    EXPECT_FALSE(cached(t));
    EXPECT_EQ(t->s_space, sym_codespace);
    EXPECT_EQ(t->s_initlist, lex_state.constlist);
    EXPECT_EQ(md_countSymbols(cg_metadata), 0u);
}

TEST_F(CacheTest, WhatMayBeCached)
{
    sym_symbol_t *t = table("_t", 4, 1);
    EXPECT_TRUE(cacheconst_isCandidate(t));
    EXPECT_TRUE(mach_cacheconstCandidate(t));
    struct {
        const char *why;
        void (*spoil)(sym_symbol_t *);
    } cases[] = {
        {"unused", [](sym_symbol_t *s) { s->s_uses = 0; }},
        {"absolute", [](sym_symbol_t *s) { s->s_flags |= ABSADDR; }},
        {"declared only", [](sym_symbol_t *s) { s->s_flags |= S_DECLONLY; }},
        {"volatile access", [](sym_symbol_t *s) { s->s_flags2 |= S2_VOLACCESS; }},
        {"static", [](sym_symbol_t *s) { s->s_storage = STOR_STATIC; }},
        {"in RAM", [](sym_symbol_t *s) { s->s_space = sym_dataspace; }},
        {"already cached", [](sym_symbol_t *s) { s->s_flags |= S_RAMCACHED; }},
        {"not const data", [](sym_symbol_t *s) { lexMoveObject(s, lex_state.initlist); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        sym_symbol_t saved = *t;
        c.spoil(t);
        EXPECT_FALSE(cacheconst_isCandidate(t));
        if (t->s_initlist != saved.s_initlist)
            lexMoveObject(t, lex_state.constlist);
        *t = saved;
        ASSERT_TRUE(cacheconst_isCandidate(t));
    }
    feed("[v _pt `C*Cuc 2 e ]");
    lexFlushAllocList();
    sym_symbol_t *pt = symLookup("_pt");
    pt->s_uses = 1;
    ASSERT_EQ(pt->s_initlist, lex_state.constlist);
    EXPECT_FALSE(cacheconst_isCandidate(pt)) << "an array of pointers";
    t->s_type = typeAddQuals(t->s_type, Q_FAR);
    EXPECT_TRUE(cacheconst_isCandidate(t));
    EXPECT_FALSE(mach_cacheconstCandidate(t)) << "far";
}

TEST_F(CacheTest, SpacesForACopy)
{
    use({"1:DATA:0@BANK0=060h-0FFh", "1:DATA:0@BIGRAM=100h-4FFh", "0:CODE:0@ROM=0h-7FFFh"});
    sym_symbol_t *one = table("_one", 1, 1), *two = table("_two", 2, 1);
    sym_varspace_t *big = varspaceFind("BIGRAM"), *bank = varspaceFind("BANK0");
    ASSERT_TRUE(big && bank);
    EXPECT_TRUE(mach_cacheconstSpaceOK(one, big));
    EXPECT_FALSE(mach_cacheconstSpaceOK(two, big));
    EXPECT_TRUE(mach_cacheconstSpaceOK(two, bank));
    sym_varspace_t unnamed{};
    EXPECT_FALSE(mach_cacheconstSpaceOK(one, &unnamed));
}

// RAM for one table: the rarely read table behind a pointer that also
// reaches RAM goes first, ahead of a much used one.
TEST_F(CacheTest, ATargetOfAMixedPointerComesFirst)
{
    use({"1:DATA:0@BANK0=060h-06Fh", "0:CODE:0@ROM=0h-7FFFh"});
    sym_symbol_t *busy = table("_busy", 12, 90), *rare = table("_rare", 12, 1), *r = ram("_r");
    pointer("_p", {rare, r});
    vec_t *done = run();
    ASSERT_EQ(vec_size(done), 1u);
    EXPECT_EQ(vec_elementAt(done, 0), rare);
    EXPECT_TRUE(cached(rare));
    EXPECT_FALSE(cached(busy));
    EXPECT_EQ(busy->s_space, sym_codespace);
}

// Caching one of two program-memory targets of one pointer would make the
// pointer reach both kinds of memory.
TEST_F(CacheTest, TablesSharingAPointerThatNeverReachesRamStay)
{
    sym_symbol_t *a = table("_a", 4, 5), *b = table("_b", 4, 5), *c = table("_c", 4, 1);
    sym_symbol_t *only = table("_only", 4, 1);
    pointer("_p", {a, b});
    pointer("_q", {only});
    run();
    EXPECT_FALSE(cached(a));
    EXPECT_FALSE(cached(b));
    EXPECT_EQ(a->s_space, sym_codespace);
    EXPECT_EQ(b->s_initlist, lex_state.constlist);
    EXPECT_TRUE(cached(c)) << "on: every other table that fits";
    EXPECT_TRUE(cached(only)) << "a single target";
}

// What a cached object becomes: an initialised RAM object of a space with
// an initial-value image, in the space's members, in the metadata.
TEST_F(CacheTest, ACachedObjectIsInitialisedData)
{
    sym_symbol_t *t = table("_t", 3, 2);
    const uint32_t constBefore = lex_totals.constsize;
    run();
    ASSERT_TRUE(cached(t));
    EXPECT_TRUE(t->s_flags2 & S2_RAMMOVED);
    EXPECT_EQ(t->s_initlist, lex_state.initlist);
    EXPECT_FALSE(vec_contains(lex_state.constlist, t));
    ASSERT_NE(t->s_space, nullptr);
    EXPECT_EQ(t->s_space->v_ram, 1);
    EXPECT_NE(t->s_space->v_idata, nullptr);
    EXPECT_TRUE(vec_contains(t->s_space->v_objects, t));
    EXPECT_EQ(t->s_allocsize, 3u);
    EXPECT_EQ(lex_totals.constsize, constBefore - 3);
    EXPECT_EQ(lex_totals.initsize, 3u);
    ASSERT_EQ(md_countSymbols(cg_metadata), 1u);
    md_symbol_t *m = md_getSymbolAt(cg_metadata, 0);
    EXPECT_EQ(md_getSymbolFlags(m), 4097u);
    EXPECT_EQ(md_getSymbolId(m), t->s_serial);
    EXPECT_FALSE(cacheconst_isCandidate(t));
    // A second run, as the allocation loop makes, moves nothing again.
    run();
    EXPECT_EQ(vec_size(cacheconst_objects), 1u);
    EXPECT_EQ(md_countSymbols(cg_metadata), 1u);
}

std::string cacheOut;

// The data writer puts a cached table where the start-up copy finds it:
// its values in the RAM space's initial-value image, in the order of the
// space's initialised objects, and its bytes counted in the space's
// initialised size.
TEST_F(CacheTest, TheDataWriterLaysACachedTableOutForTheStartUpCopy)
{
    feed("[v _v `uc 1 e ] [i _v 9 ]");
    sym_symbol_t *t = table("_t", 3, 2), *k = table("_k", 2, 1);
    pointer("_p", {k, table("_k2", 2, 1)});
    run();
    ASSERT_TRUE(cached(t));
    ASSERT_FALSE(cached(k));
    sym_varspace_t *sp = t->s_space;
    ASSERT_TRUE(sp && sp->v_data && sp->v_idata);
    symLookup("_v")->s_space = sp;
    cacheOut.clear();
    emit_setWriter([](const char *text, size_t n) { cacheOut.append(text, n); });
    lexEmitGlobalData();
    emitChar('\n');
    emit_reset();
    const std::string &s = cacheOut;
    const std::string idata = "psect\t" + std::string(sp->v_idata->name) + ",";
    const std::string data = "psect\t" + std::string(sp->v_data->name) + ",";
    const size_t image = s.find(idata), values = s.find("\n;initializer for _t\n\tdb\t01h\n\tdb\t02h\n\tdb\t03h\n");
    ASSERT_NE(image, std::string::npos) << s;
    EXPECT_NE(values, std::string::npos) << s;
    EXPECT_LT(image, values) << s;
    // The RAM psect follows for the objects the start-up code lays out;
    // the table is no constant data any more.
    const size_t ram = s.find(data, values);
    EXPECT_NE(ram, std::string::npos) << s;
    EXPECT_EQ(s.find("_t:"), s.find("_t:\n       ds      3\n", ram)) << s;
    // The uncached table stays constant data.
    EXPECT_NE(s.find("_k:\n\tdb\t01h\n\tdb\t02h\n"), std::string::npos) << s;
    EXPECT_EQ(sp->v_emittedbitsize, 4u) << "the initialised bytes: _v and _t";
}

// Auto mode, the last object of the list (fudge 1), access cost 9: a
// 10-byte table (init cost 24) that needs a new initialised space pays
// with three reads (24 < 27 + 1), not with two (24 >= 18 + 1). A store
// into it is no read.
TEST_F(CacheTest, AutoModeCachesWhatPaysForANewSpace)
{
    for (uint32_t reads : {2u, 3u}) {
        SCOPED_TRACE(reads);
        use({"1:DATA:0@BANK0=060h-0FFh", "0:CODE:0@ROM=0h-7FFFh"});
        modeFlags = MODE_SPACEOPT;
        cacheconstMode = CACHECONST_AUTO;
        feed("[v _main `(v 1 e ] { [e :U 1 ] }");
        sym_symbol_t *t = table("_t", 10, 50);
        ram("_x");
        ASSERT_EQ(cacheconst_enabled(), CACHECONST_AUTO);
        ASSERT_EQ(mach_constAccessCost(t), 9u);
        ASSERT_EQ(mach_constInitCost(t), 24u);
        sym_symbol_t *mainfn = symLookup("_main");
        vec_t *body = mainfn->s_func->f_trees;
        for (uint32_t i = 0; i < reads; i++)
            vec_add(body, cgNode(ASSIGN, "uc", cgId("_x"), cgId("_t")));
        vec_add(body, cgNode(ASSIGN, "uc", cgId("_t"), cgId("_x")));
        vec_add(body, cgNode(ASPLUS, "uc", cgId("_t"), cgId("_x")));
        vec_t *funcs = vec_new();
        vec_add(funcs, mainfn);
        run(funcs);
        vec_free(funcs);
        EXPECT_EQ(cached(t), reads == 3);
        EXPECT_EQ(t->s_uses, 50u) << "the symbol's own count stays";
        cacheconst_reset();
    }
}

// Once a table has paid for a space, the next table in it needs no reads.
TEST_F(CacheTest, AutoModeASpaceThatPaidOnceIsFree)
{
    modeFlags = MODE_SPACEOPT;
    cacheconstMode = CACHECONST_AUTO;
    feed("[v _main `(v 1 e ] { [e :U 1 ] }");
    sym_symbol_t *first = table("_first", 2, 9), *second = table("_second", 40, 1);
    ram("_x");
    sym_symbol_t *mainfn = symLookup("_main");
    for (int i = 0; i < 9; i++)
        vec_add(mainfn->s_func->f_trees, cgNode(ASSIGN, "uc", cgId("_x"), cgId("_first")));
    vec_t *funcs = vec_new();
    vec_add(funcs, mainfn);
    run(funcs);
    vec_free(funcs);
    EXPECT_TRUE(cached(first));
    EXPECT_TRUE(cached(second));
    EXPECT_EQ(first->s_space, second->s_space);
}

// The same program with the shipped rules: a pointer that reaches the
// cached table and a RAM byte is a RAM pointer, read through fsr0 without
// a table read. The harness puts the table's values where the start-up copy
// will.
class CacheRunTest : public CacheTest {
protected:
    const cgen_tables_t *previous = nullptr;
    void SetUp() override
    {
        CacheTest::SetUp();
        ptrflags_reset();
        ptrflags_init();
        trees_nodes_reset();
        emit_reset();
        cacheOut.clear();
        emit_setWriter([](const char *text, size_t n) { cacheOut.append(text, n); });
        emit_setPsectCheck([](bool) {});
        previous = cgen_install(nullptr);
        data_stack_model = STACK_COMPILED;
        regReset();
        mach_regSetup();
        expand_reset();
    }
    void TearDown() override
    {
        cgen_install(previous);
        emit_reset();
        regReset();
        ptrflags_reset();
        CacheTest::TearDown();
    }
};

TEST_F(CacheRunTest, APointerToACachedTableReadsRam)
{
    sym_symbol_t *t = table("_t", 4, 1), *r = ram("_r");
    ram("_x");
    sym_symbol_t *p = pointer("_p", {t, r});
    pointClassify(p->s_point);
    EXPECT_TRUE(ptrflags_has(p->s_point, PF_CODEM)) << "program memory before caching";
    run();
    ASSERT_TRUE(cached(t));
    pointClassify(p->s_point);
    EXPECT_FALSE(ptrflags_has(p->s_point, PF_CODEM));
    ASSERT_EQ(t->s_space, r->s_space);
    const uint32_t size = pointSize(p->s_point);
    ASSERT_TRUE(size == 1 || size == 2) << size;

    trees_node_t *ptr = cgId("_p");
    ptr->t_point = p->s_point;
    cacheOut.clear();
    genExpr(cgNode(ASSIGN, "uc", cgId("_x"), cgNode(STAR, "uc", ptr)));
    emitEndLine();
    const std::string code = cacheOut;
    EXPECT_EQ(cg_count("(712)"), 0) << code;
    EXPECT_EQ(code.find("tblrd"), std::string::npos) << code;
    ASSERT_NE(code.find("fsr0"), std::string::npos) << code;

    // _t at 040h, _p and _x in the access bank; p = &_t[2].
    std::string source = "\tpsect text\nstatus\tequ\t0FD8h\nwreg\tequ\t0FE8h\nfsr0l\tequ\t0FE9h\n"
                         "fsr0h\tequ\t0FEAh\nindf0\tequ\t0FEFh\npostinc0\tequ\t0FEEh\n"
                         "_t\tequ\t040h\n_p\tequ\t020h\n_x\tequ\t024h\n_r\tequ\t025h\n";
    for (uint32_t i = 0; i < 4; i++)
        source += "\tmovlw\t" + std::to_string(0xA1 + i) + "\n\tmovwf\t0" + std::to_string(40 + i) + "h,c\n";
    source += "\tmovlw\t042h\n\tmovwf\t020h,c\n\tclrf\t021h,c\n\tclrf\t024h,c\n" + code + "\tsleep\n";
    ScratchDir dir;
    zsim_runopts_t opts;
    opts.max_steps = 1000;
    const zsim_result_t res = zsim_runSource(dir.path(), "p", source, opts);
    ASSERT_TRUE(res.built) << res.messages << source;
    ASSERT_EQ(res.stop, ZSIM_SLEEP) << source;
    EXPECT_EQ(res.ram[0x24], 0xA3) << source;
}

} // namespace
