// Locals after allocation: the unused-object sweep, the order of autos and
// the frame dump of reentrant functions, on hand-built symbols.
#include <string>
#include <vector>

#include "alloc.h"
#include "cg_emit.h"
#include "cg_sdb.h"
#include "cg_fixture.h"
#include "cg_settings.h"
#include "hash.h"
#include "lex.h"
#include "optim_func.h"
#include "optim_calls.h"
#include "optim_locals.h"
#include "optim_stack.h"
#include "qvdebug.h"
#include "scratch.h"
#include "stringcache.h"
#include "sym.h"
#include "vector.h"

namespace {

std::string locOut;

void locCapture(const char *text, size_t n)
{
    locOut.append(text, n);
}

class LocalsTest : public CodegenTest {
protected:
    void SetUp() override
    {
        CodegenTest::SetUp();
        intlevel = 1;
        locOut.clear();
        flushOut();
    }
    // What was emitted reaches locOut; the writer stays ours.
    static void flushOut()
    {
        emit_reset();
        emit_setWriter(locCapture);
        emit_setPsectCheck([](bool) {});
    }
    void TearDown() override
    {
        emit_reset();
        if (asmRefNames)
            hash_free(asmRefNames);
        asmRefNames = nullptr;
        data_stack_model = STACK_COMPILED;
        cg_curfunc = nullptr;
        CodegenTest::TearDown();
    }
    static sym_symbol_t *function(const char *name)
    {
        sym_symbol_t *f = declareVar(name, "(v", 'g');
        f->s_paramlist = vec_new();
        f->s_autolist = vec_new();
        f->s_func = static_cast<optim_func_t *>(alloc_zeroed(sizeof(optim_func_t)));
        f->s_func->f_funcsym = f;
        return f;
    }
    static sym_symbol_t *local(sym_symbol_t *f, const char *name, const char *type, char storage, uint32_t line)
    {
        sym_symbol_t *s = declareVar(name, type, storage);
        s->s_owner = f;
        s->s_filename = "l.c";
        s->s_line = line;
        s->s_level = storage == 'p' ? 1 : 2;
        vec_add(storage == 'p' ? f->s_paramlist : f->s_autolist, s);
        return s;
    }
    static void asmNames(std::initializer_list<const char *> names)
    {
        asmRefNames = hash_new(7, hash_strhash, hash_strcmp);
        for (const char *n : names)
            hash_insert(asmRefNames, strcache_dup(n), nullptr);
    }
    static std::vector<sym_symbol_t *> listed(vec_t *v)
    {
        std::vector<sym_symbol_t *> out;
        for (uint32_t i = 0; i < vec_size(v); i++)
            out.push_back(static_cast<sym_symbol_t *>(vec_elementAt(v, i)));
        return out;
    }
};

const char *locUnusedText(const char *name)
{
    return strcache_printf("variable \"%s\" is not used", name);
}

TEST_F(LocalsTest, TheSweepReportsAndDropsOnlyWhatNothingKeeps)
{
    data_stack_model = STACK_REENTRANT;
    asmNames({"_named"});
    sym_symbol_t *named = declareVar("_named", "i", 'g');
    sym_symbol_t *plain = declareVar("_plain", "i", 'g');
    sym_symbol_t *used = declareVar("_used", "i", 'g');
    used->s_uses = 2;
    sym_symbol_t *vol = declareVar("_vol", "Vi", 'g');
    sym_symbol_t *elsewhere = declareVar("_elsewhere", "i", 'g');
    elsewhere->s_flags |= S_DECLONLY;
    sym_symbol_t *taken = declareVar("_taken", "i", 'g');
    taken->s_flags2 |= 0x100;
    vec_t *objs = vec_new();
    for (sym_symbol_t *s : {named, plain, used, vol, elsewhere, taken})
        vec_add(objs, s);
    dropUnusedVars(objs, true);
    EXPECT_EQ(listed(objs), (std::vector<sym_symbol_t *>{named, used, vol, elsewhere, taken}));
    EXPECT_EQ(cg_count(locUnusedText("_named")), 0);
    EXPECT_EQ(cg_count(locUnusedText("_plain")), 1);
    EXPECT_EQ(cg_count("is not used"), 1);
    EXPECT_TRUE(plain->s_flags2 & 0x20);
    EXPECT_FALSE(named->s_flags2 & 0x20);
    // numbered from 1 in list order; what is only declared here gets none
    EXPECT_EQ(named->s_varnum, 1u);
    EXPECT_EQ(plain->s_varnum, 2u);
    EXPECT_EQ(taken->s_varnum, 5u);
    EXPECT_EQ(elsewhere->s_varnum, 0u);
    EXPECT_EQ(vec_size(definedVars()), 5u);
    // a second sweep keeps the numbers
    dropUnusedVars(objs, true);
    EXPECT_EQ(named->s_varnum, 1u);
    EXPECT_EQ(vec_size(definedVars()), 5u);
    vec_free(objs);
}

TEST_F(LocalsTest, UnusedLocalsAreReportedButStayInTheirLists)
{
    sym_symbol_t *f = function("_f");
    f->s_flags2 |= S2_REENTRANT;
    sym_symbol_t *p = local(f, "_p", "i", 'p', 3);
    sym_symbol_t *a = local(f, "_a", "i", 'a', 4);
    sym_symbol_t *b = local(f, "_b", "i", 'a', 5);
    b->s_uses = 1;
    struct Case {
        int8_t level;
        int paramReports;
    } cases[] = {{-1, 0}, {0, 0}, {-2, 1}};
    for (const Case &c : cases) {
        cg_lines.clear();
        warnLevel = c.level;
        dropUnusedVars(f->s_paramlist, false);
        dropUnusedVars(f->s_autolist, false);
        EXPECT_EQ(cg_count(locUnusedText("_p")), c.paramReports) << int(c.level);
        EXPECT_EQ(cg_count(locUnusedText("_a")), 1) << int(c.level);
        EXPECT_EQ(cg_count(locUnusedText("_b")), 0);
    }
    warnLevel = 0;
    EXPECT_EQ(listed(f->s_autolist), (std::vector<sym_symbol_t *>{a, b}));
    EXPECT_EQ(listed(f->s_paramlist), (std::vector<sym_symbol_t *>{p}));
    EXPECT_TRUE(a->s_flags2 & 0x20);
    EXPECT_TRUE(p->s_flags2 & 0x20);
}

TEST_F(LocalsTest, NothingIsRemovedWithoutAReasonAndLibrariesStayQuiet)
{
    // compiled stack, a function that is not reentrant, no speed or space
    // optimisation: an unused auto is left alone
    sym_symbol_t *f = function("_f");
    sym_symbol_t *a = local(f, "_a", "i", 'a', 4);
    dropUnusedVars(f->s_autolist, false);
    EXPECT_EQ(cg_count("is not used"), 0);
    EXPECT_FALSE(a->s_flags2 & 0x20);
    // optimising for speed at level 2 removes; a library function's autos
    // are flagged without a message, as are names starting with F
    optLevel = 9;
    modeFlags |= MODE_SPEEDOPT;
    f->s_flags |= S_LIBSYM;
    sym_symbol_t *q = local(f, "_q", "i", 'a', 5);
    q->s_lexname = "F123";
    dropUnusedVars(f->s_autolist, false);
    EXPECT_EQ(cg_count("is not used"), 0);
    EXPECT_TRUE(a->s_flags2 & 0x20);
    EXPECT_TRUE(q->s_flags2 & 0x20);
    optLevel = 1;
    modeFlags &= ~MODE_SPEEDOPT;
}

TEST_F(LocalsTest, LocalsOfAnUnusedFunctionGoSilently)
{
    data_stack_model = STACK_REENTRANT;
    sym_symbol_t *f = function("_f");
    sym_symbol_t *p = local(f, "_p", "i", 'p', 3);
    p->s_uses = 1;
    sym_symbol_t *st = local(f, "_st", "i", 's', 4);
    st->s_uses = 3;
    f->s_flags2 |= 0x20;
    vec_t *objs = vec_new();
    vec_add(objs, p);
    vec_add(objs, st);
    dropUnusedVars(objs, true);
    // the parameter is its owner's; the static goes with its count
    EXPECT_EQ(listed(objs), (std::vector<sym_symbol_t *>{p}));
    EXPECT_EQ(st->s_uses, 0u);
    EXPECT_TRUE(st->s_flags2 & 0x20);
    EXPECT_EQ(cg_count("is not used"), 0);
    vec_free(objs);
}

TEST_F(LocalsTest, AutosSortInnerLaterLargerBusierFirst)
{
    sym_symbol_t *f = function("_f");
    sym_symbol_t *outer = local(f, "_outer", "i", 'a', 9);
    sym_symbol_t *inner = local(f, "_inner", "i", 'a', 2);
    inner->s_level = 3;
    sym_symbol_t *early = local(f, "_early", "i", 'a', 1);
    sym_symbol_t *wide = local(f, "_wide", "l", 'a', 1);
    sym_symbol_t *busy = local(f, "_busy", "i", 'a', 1);
    busy->s_uses = 4;
    sym_symbol_t *later = local(f, "_later", "i", 'a', 1);
    sym_symbol_t *passed = local(f, "_passed", "i", 'a', 1);
    passed->s_parmreg = 3;
    vec_t *v = vec_new();
    for (sym_symbol_t *s : {early, wide, busy, later, outer, inner, passed})
        vec_add(v, s);
    vec_sort(v, autoOrder);
    // same size, count and line: the later serial first
    EXPECT_EQ(listed(v), (std::vector<sym_symbol_t *>{passed, inner, outer, wide, busy, later, early}));
    vec_free(v);
}

TEST_F(LocalsTest, AReentrantFrameIsLaidOutWithAlignment)
{
    sym_symbol_t *f = function("_f");
    f->s_flags2 |= S2_REENTRANT;
    f->s_endline = 40;
    sym_type_t *aligned = typeCopy(type_int);
    aligned->t_align = 1;
    // same line and level: the larger first, then by serial from the last
    sym_symbol_t *c = local(f, "_c", "uc", 'a', 7);
    c->s_uses = 9;
    c->s_line = 8;
    sym_symbol_t *i1 = local(f, "_i1", "i", 'a', 7);
    sym_symbol_t *i2 = local(f, "_i2", "i", 'a', 7);
    i1->s_type = i2->s_type = aligned;
    i1->s_uses = 2;
    i2->s_uses = 1;
    sym_symbol_t *unused = local(f, "_gone", "i", 'a', 6);
    sym_symbol_t *p = local(f, "_p", "i", 'p', 2);
    p->s_flags2 |= 0x1;
    p->s_offset = -3;
    for (sym_symbol_t *s : {c, i1, i2})
        s->s_flags2 &= ~0x200ull;
    dumpauto(f, 0);
    flushOut();
    EXPECT_EQ(locOut, ";;_c\toffset\t0\n;;_i1\toffset\t2\n;;_i2\toffset\t4\n;;_p\toffset=-3 (param)\n");
    EXPECT_EQ(c->s_offset, 0);
    EXPECT_EQ(i1->s_offset, 2);
    EXPECT_EQ(i2->s_offset, 4);
    EXPECT_FALSE(unused->s_flags2 & 0x1);
    EXPECT_EQ(f->s_framesize, 8u);
    EXPECT_EQ(lex_state.curline, 40u);
    // once per level
    locOut.clear();
    dumpauto(f, 0);
    flushOut();
    EXPECT_EQ(locOut, "");
    intlevel = 2;
    dumpauto(f, 0);
    flushOut();
    EXPECT_NE(locOut, "");
}

// The frame walk follows the block levels of the autos; only an auto below
// the body's level whose line differs (a parameter kept in memory) gives
// the debug file a line record: the others open a level of their own.
TEST_F(LocalsTest, ADebugLineRecordOnlyBelowTheBodyLevel)
{
    ScratchDir dir;
    const std::string path = dir.path() + "/l.sdb";
    featureScan = false;
    sdb_open(path.c_str());
    ASSERT_TRUE(sdb_active());
    lexSetFile("l.c");
    sym_symbol_t *f = function("_f");
    f->s_endline = 20;
    sym_symbol_t *inner = local(f, "_inner", "uc", 'a', 9);
    inner->s_level = 3;
    local(f, "_a", "uc", 'a', 6)->s_uses = 1;
    local(f, "_b", "uc", 'a', 5)->s_uses = 1;
    sym_symbol_t *p = local(f, "_p", "uc", 'p', 3);
    p->s_flags2 |= 0x3; // in memory and in a register: laid out with the autos
    dumpauto(f, 0);
    fflush(sdb_state.stream);
    const std::string written = read_file(sdb_state.out.o_temp ? sdb_state.out.o_temp : path);
    sdb_reset();
    EXPECT_EQ(written, "\"3 l.c\n");
    EXPECT_TRUE(vec_contains(f->s_autolist, p));
    EXPECT_EQ(lex_state.curline, 20u);
}

TEST_F(LocalsTest, BlocksDecideWhichAutosNeedMemory)
{
    sym_symbol_t *f = function("_f");
    f->s_flags2 |= S2_REENTRANT;
    sym_symbol_t *inReg = local(f, "_r", "uc", 'a', 5);
    sym_symbol_t *inMem = local(f, "_m", "uc", 'a', 5);
    sym_symbol_t *stored = local(f, "_s", "uc", 'a', 5);
    sym_symbol_t *pr = local(f, "_pr", "uc", 'p', 2);
    pr->s_parmreg = 1;
    pr->s_flags2 |= 0x2;
    sym_symbol_t *pm = local(f, "_pm", "uc", 'p', 2);
    pm->s_flags2 |= 0x2;
    vec_t *blocks = vec_new();
    f->s_func->f_blocks = blocks;
    auto block = [&](std::initializer_list<optim_varuse_t> uses) {
        auto *b = static_cast<optim_block_t *>(alloc_zeroed(sizeof(optim_block_t)));
        b->b_regvars = vec_new();
        for (const optim_varuse_t &u : uses) {
            auto *r = static_cast<optim_varuse_t *>(alloc_zeroed(sizeof(optim_varuse_t)));
            *r = u;
            vec_add(b->b_regvars, r);
        }
        vec_add(blocks, b);
    };
    optim_varuse_t r{}, m{}, s{}, p0{}, p1{};
    r.v_sym = inReg, r.v_uses = 2, r.v_reg = 5;
    m.v_sym = inMem, m.v_uses = 1;
    s.v_sym = stored, s.v_reg = 6, s.v_exit = VX_STORE;
    p0.v_sym = pr, p0.v_uses = 1, p0.v_reg = 1, p0.v_entry = VE_LOAD;
    p1.v_sym = pm, p1.v_uses = 1, p1.v_reg = 2, p1.v_entry = VE_LOAD;
    block({r, m, p0});
    block({s, p1});
    dumpauto(f, 0);
    flushOut();
    EXPECT_FALSE(inReg->s_flags2 & 0x1);
    EXPECT_TRUE(inMem->s_flags2 & 0x1);
    EXPECT_TRUE(stored->s_flags2 & 0x1);
    // a parameter that arrives in its register needs no memory in the first
    // block; one loaded later does, and joins the autos
    EXPECT_FALSE(pr->s_flags2 & 0x1);
    EXPECT_TRUE(pm->s_flags2 & 0x1);
    EXPECT_TRUE(vec_contains(f->s_autolist, pm));
    EXPECT_FALSE(vec_contains(f->s_autolist, pr));
    for (sym_symbol_t *v : {inReg, inMem, stored, pr, pm})
        EXPECT_TRUE(v->s_flags2 & 0x200) << v->s_basename;
    EXPECT_EQ(locOut.find("_r\t"), std::string::npos) << locOut;
    EXPECT_NE(locOut.find(";;_m\toffset\t"), std::string::npos) << locOut;
}

// The space choice as the sweep and the auto order see it, with the
// trace of every decision, over spaces of the test.
class SpaceChoiceTest : public LocalsTest {
protected:
    sym_symbol_t *f = nullptr;
    void SetUp() override
    {
        LocalsTest::SetUp();
        varspace_auto = vec_new();
        f = function("_f");
        f->s_line = 1;
        callsNew(f);
    }
    static sym_varspace_t *autoSpace(const char *name, uint32_t size, uint64_t flags)
    {
        sym_varspace_t *s = varspaceNew(name, 8, nullptr, 1, flags);
        s->v_size = size;
        vec_add(varspace_auto, s);
        return s;
    }
};

TEST_F(SpaceChoiceTest, EveryDecisionIsTraced)
{
    autoSpace("NOTEMP", 8, 0);
    sym_varspace_t *bits = autoSpace("BITS", 8, VS_AUTO | VS_BIT);
    sym_varspace_t *ram = autoSpace("RAMA", 4, VS_AUTO);
    sym_varspace_t *full = autoSpace("FULL", 8, VS_AUTO);
    sym_varspace_t *outer = varspaceNew("OUTER", 8, nullptr, 1, 0);
    outer->v_size = 2;
    outer->v_subsize = 2;
    full->v_parent = outer;
    stackInitFunc(f, 0);
    ScratchDir dir;
    const std::string trace = dir.path() + "/t.out";
    // tracing is set up once per process: the decisions are made in a child,
    // from the state before any option (an earlier test may have set some)
    EXPECT_EXIT(
        {
            db_reset();
            db_parse_options(("--qvdebug=on,out:" + trace).c_str());
            bool ok = findSpace(f, 0, type_bit, false, nullptr, false) == bits;
            ok = ok && findSpace(f, 2, type_uchar, true, ram, false) == ram;
            // once the preferred space fails the earlier ones are not tried,
            // and a full enclosing space refuses FULL, which has room
            ok = ok && findSpace(f, 5, nullptr, false, ram, false) == nullptr;
            ok = ok && findSpace(f, 6, nullptr, true, nullptr, false) == nullptr;
            // globals without an address that may move make room
            sym_symbol_t *g = declareVar("_glob", "l", 'g');
            g->s_space = ram;
            g->s_allocsize = 4;
            ram->v_objects = vec_new();
            vec_add(ram->v_objects, g);
            ok = ok && findSpace(f, 1, nullptr, true, nullptr, true) == ram;
            exit(ok ? 0 : 2);
        },
        ::testing::ExitedWithCode(0), "");
    const std::string text = read_file(trace);
    for (const char *line : {"skipping \"BITS\", only bits may be allocated to it",
                             "yes - \"BITS\" will be suitable",
                             "skipping \"BITS\" to get to last space: \"RAMA\"",
                             "skipping \"NOTEMP\" to get to last space: \"RAMA\"",
                             "skipping \"NOTEMP\", bit are not able to be allocated to it",
                             "skipping \"NOTEMP\", its flags (0x0) don't match te requirement (0x1)",
                             "no - could not fit in \"RAMA\"", "no - could not fit in \"FULL\"",
                             "yes - \"RAMA\" will be suitable, but it will cause an overflow and require globals "
                             "to be reallocated"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}

TEST_F(SpaceChoiceTest, AFunctionWithoutACallRecordIsAnInternalError)
{
    autoSpace("RAMA", 4, VS_AUTO);
    sym_symbol_t *h = function("_h");
    set_alert_output(nullptr);
    EXPECT_EXIT(findSpace(h, 1, nullptr, false, nullptr, false), ::testing::ExitedWithCode(1), "\\(4\\)");
}

} // namespace
