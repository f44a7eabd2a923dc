// The whole-program pass over small programs read from p1 text, the data
// part of the output and the data directives.
#include <sstream>
#include <string>

#include "alert.h"
#include "cg_emit.h"
#include "cg_interim.h"
#include "cg_main.h"
#include "cg_settings.h"
#include "cg_target.h"
#include "code_psect.h"
#include "lex.h"
#include "metadata.h"
#include "optim_func.h"
#include "optim_super.h"
#include "optim_calls.h"
#include "optim_stack.h"
#include "optim_stmt.h"
#include "scratch.h"
#include "space_fixture.h"
#include "stringcache.h"
#include "zep18_data.h"
#include "zep18_psect.h"
#include "zep18_spaces.h"
#include "zsim_harness.h"

namespace {

class SuperTest : public ProgramTest {
protected:
    // The reader's end of input, then the pass; what it wrote.
    static std::string pass()
    {
        lexFlushAllocList();
        emitsuper();
        emitChar('\n');
        std::string s = programOut;
        programOut.clear();
        return s;
    }
    static std::string take()
    {
        emitChar('\n');
        std::string s = programOut;
        programOut.clear();
        return s;
    }
    // The reader's end of input, then main's trees rebuilt with the
    // settled-statement check on (the caller turns it off).
    static sym_symbol_t *rebuiltMain()
    {
        lexFlushAllocList();
        sym_symbol_t *m = symLookup("_main");
        stmt_checkSettled = true;
        cg_curfunc = m;
        funcRebuildTrees(m);
        return m;
    }
};

const char *const superMain = "[v _main `(v 1 e ] { [e :U 1 ] }";

size_t superCount(const std::string &s, const std::string &what)
{
    size_t n = 0;
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1))
        n++;
    return n;
}

TEST_F(SuperTest, ReserveAndByteLists)
{
    zep18_constModelsForced = 1; // the small model
    setPsect(nullptr, psectRow(PSECT_SMALLCONST));
    emitReserve(3);
    emitReserve(0);
    zep18_constModelsForced = 0;
    std::string s = take();
    EXPECT_EQ(s.find("psect\tsmallconst,"), 0u) << s;
    EXPECT_EQ(s.substr(s.find("\tdb   ")), "\tdb   0\n\tdb   0\n\tdb   0\n\n") << s;
    code_psect_t *bss = psectNew("bssBANK0", 2, "class=BANK0,space=1", PSECT_BSS);
    setPsect(nullptr, bss);
    emitReserve(3);
    s = take();
    EXPECT_EQ(superCount(s, "\tds   3\n"), 1u) << s;
    EXPECT_EQ(s.find("\tdb"), std::string::npos) << s;

    const uint8_t bytes[] = {'A', 0x0A, 0xFF, '0', 'z', '{', '/'};
    emitByteList(bytes, 0);
    emitByteList(bytes, sizeof bytes);
    EXPECT_EQ(take(), "\tdb\t65\t;'A'\n\tdb\t10\n\tdb\t-1\n\tdb\t48\t;'0'\n\tdb\t122\t;'z'\n\tdb\t123\n\tdb\t47\n\n");
}

TEST_F(SuperTest, SymbolLabelsAndDeclarations)
{
    feed("[v _x `uc 1 e ]");
    sym_symbol_t *x = symLookup("_x");
    x->s_storage = GLOBVAR;
    emitSymbolLabel(x);
    EXPECT_EQ(take(), "\tglobal\t_x\n_x:\n\n");
    EXPECT_TRUE(x->s_flags & S_DEFINED);
    x->s_flags |= S_OBJFLAG2;
    emitSymbolLabel(x);
    EXPECT_EQ(take(), "_x:\n\n");
    // Only a volatile or absolute symbol is declared.
    x->s_uses = 0;
    emitSymbolDecl(x);
    const std::string quiet = take();
    x->s_uses = 1;
    x->s_flags |= ABSADDR | S_DECLONLY;
    x->s_addr = 0xF80;
    emitSymbolDecl(x);
    EXPECT_EQ(quiet, "\n");
    EXPECT_EQ(take(), "\tglobal\t_x\n_x\tset\t0xF80\n\n");
}

TEST_F(SuperTest, AbsoluteInitialisedObjectsOfTheCodeSpaceNameTheirAddress)
{
    // The code space has class number 0; a RAM space has none.
    struct {
        sym_varspace_t *space;
        bool absaddr;
    } cases[] = {{sym_codespace, true}, {sym_dataspace, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.space->v_name);
        feed("[v _tab `uc 1 e ]");
        sym_symbol_t *t = symLookup("_tab");
        t->s_flags |= ABSADDR;
        t->s_addr = 0x1200;
        t->s_uses = 1;
        t->s_space = c.space;
        t->s_init = readTree("5`uc");
        const uint32_t before = md_countSymbols(cg_metadata);
        emitSymbolDecl(t);
        const std::string out = take();
        EXPECT_EQ(out.find("\tglobal\t_tab_absaddr\n_tab_absaddr\tset\t0x1200\n") != std::string::npos, c.absaddr)
            << out;
        EXPECT_EQ(md_countSymbols(cg_metadata), before + (c.absaddr ? 1u : 0u));
    }
}

TEST_F(SuperTest, MainWithoutABodyInAFeatureScanEndsQuietly)
{
    featureScan = true;
    feed("[v _main `(v 1 e ]");
    EXPECT_EQ(pass(), "\n");
    EXPECT_TRUE(cg_lines.empty());
    EXPECT_EQ(md_countIntLevels(cg_metadata), 0u);
}

TEST_F(SuperTest, AFeatureScanStopsAfterTheCallCounts)
{
    featureScan = true;
    feed(superMain);
    feed("[v _spare `(v 1 e ] { [e :U 3 ] [e :U 4 ] }");
    EXPECT_EQ(pass(), "\n");
    EXPECT_TRUE(cg_lines.empty()) << cg_lines[0];
    EXPECT_EQ(md_countIntLevels(cg_metadata), 0u);
}

TEST_F(SuperTest, MainIsTheRootOfLevelZero)
{
    feed(superMain);
    const std::string s = pass();
    ASSERT_EQ(md_countIntLevels(cg_metadata), 1u);
    md_intlevel_t *l = md_getIntLevelAt(cg_metadata, 0);
    EXPECT_EQ(md_getIntLevelMask(l), 1u);
    EXPECT_STREQ(md_getIntLevelName(l), "main");
    ASSERT_EQ(md_countRoots(l), 1u);
    EXPECT_STREQ(md_getFunctionSymbol(md_getRootFunction(md_getRootAt(l, 0))), "_main");
    EXPECT_NE(s.find("\tsignat\t_main,"), std::string::npos) << s;
}

TEST_F(SuperTest, FunctionsNeverCalled)
{
    struct Case {
        int level;
        uint64_t flags;
        bool warned, generated;
    } cases[] = {
        {1, 0, true, true},
        {9, 0, true, false},
        {1, S_LIBSYM, false, false},
        {9, S_LIBSYM, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.level);
        SCOPED_TRACE(c.flags);
        TearDown();
        SetUp();
        optLevel = static_cast<int8_t>(c.level);
        feed(superMain);
        feed("[v _spare `(v 1 e ] { [e :U 3 ] [e :U 4 ] }");
        symLookup("_spare")->s_flags |= c.flags;
        const std::string s = pass();
        EXPECT_EQ(cg_count("(520) function \"_spare\" is never called"), c.warned ? 1 : 0);
        EXPECT_EQ(s.find("\tsignat\t_spare,") != std::string::npos, c.generated) << s;
        EXPECT_NE(s.find("\tsignat\t_main,"), std::string::npos);
    }
}

TEST_F(SuperTest, AnInlineFunctionNeverCalledIs2053)
{
    feed(superMain);
    feed("[v _spare `(v 1 e ] { [e :U 3 ] [e :U 4 ] }");
    sym_symbol_t *f = symLookup("_spare");
    f->s_type = typeAddQuals(f->s_type, Q_INLINE);
    pass();
    EXPECT_EQ(cg_count("(2053) function \"_spare\" is never called"), 1);
    EXPECT_EQ(cg_count("(520)"), 0);
}

// Not generated (the higher level), its address is 0; generated (the lower
// level keeps it), it is a root of its own and its code is its address.
TEST_F(SuperTest, NeverCalledWithItsAddressTaken)
{
    for (const int level : {9, 1}) {
        SCOPED_TRACE(level);
        TearDown();
        SetUp();
        optLevel = static_cast<int8_t>(level);
        feed(superMain);
        feed("[v _spare `(v 1 e ] { [e :U 3 ] [e :U 4 ] }");
        symLookup("_spare")->s_flags2 |= S2_ADDRTAKEN;
        const std::string s = pass();
        const bool kept = level == 1;
        EXPECT_EQ(s.find(";; Function _spare is unused but had its address taken\nglobal _spare\n_spare equ 0\n") !=
                      std::string::npos,
                  !kept)
            << s;
        EXPECT_EQ(s.find("\tsignat\t_spare,") != std::string::npos, kept) << s;
        EXPECT_EQ(s.find("\tFNROOT\t_spare\n") != std::string::npos, kept) << s;
    }
}

TEST_F(SuperTest, SmallerCommandLineSizesLeaveTheComputedOnes)
{
    // A function of assembly code: the compiled stack works out the sizes
    // of bodies again, not of it.
    feed(superMain);
    feed("[v _asmfn `(v 1 e ]");
    sym_symbol_t *m = symLookup("_asmfn");
    m->s_autosize = 6;
    m->s_parsize = 4;
    cg_funcsize_t small{"_asmfn", 2, 1};
    hash_insert(asmFuncSizes, "_asmfn", &small);
    pass();
    EXPECT_EQ(m->s_autosize, 6u);
    hash_remove(asmFuncSizes, "_asmfn");
}

TEST_F(SuperTest, ThePointerGraphStopsAfter99Rounds)
{
    feed(superMain);
    lexFlushAllocList();
    super_seams.pointGraphRound = [] { return true; };
    EXPECT_EXIT(emitsuper(), testing::ExitedWithCode(5), "");
}

TEST_F(SuperTest, TheAllocationLoopStopsAfter99Rounds)
{
    feed(superMain);
    lexFlushAllocList();
    // Something changes every round: main's allocation.
    super_seams.ptrSizesChanged = [] {
        vec_t *v = vec_new();
        sym_symbol_t *m = symLookup("_main");
        m->s_uses = 1;
        vec_add(v, m);
        return v;
    };
    EXPECT_EXIT(emitsuper(), testing::ExitedWithCode(6), "");
}

TEST_F(SuperTest, LocalsAtOneOffsetShareTheirPlace)
{
    code_psect_t *cstack = psectNew("cstackBANK0", 2, "class=BANK0,space=1", PSECT_CSTACK);
    sym_varspace_t *space = sym_dataspace;
    space->v_cstack = cstack;
    feed("[v _a `uc 1 e ] [v _b `ui 1 e ] [v _c `uc 1 e ] [v _d `uc 1 e ]");
    sym_symbol_t *a = symLookup("_a"), *b = symLookup("_b"), *c = symLookup("_c"), *d = symLookup("_d");
    for (sym_symbol_t *s : {a, b, c, d}) {
        s->s_space = space;
        s->s_flags2 |= 0x1;
    }
    a->s_offset = b->s_offset = 0; // one byte and two bytes at 0
    c->s_offset = 4;               // the two bytes and a gap reserved as one
    d->s_flags2 &= ~uint64_t(0x1); // no memory: skipped
    vec_t *locals = vec_new();
    for (sym_symbol_t *s : {c, b, a, d})
        vec_add(locals, s);
    localDump(locals);
    const std::string s = take();
    const std::string body = s.substr(s.find("__pcstackBANK0:\n") + 16);
    EXPECT_EQ(body, "_a:\t; 1 bytes @ 0x0\n_b:\t; 2 bytes @ 0x0\n\tds   4\n_c:\t; 1 bytes @ 0x4\n\tds   1\n\n") << s;
    vec_free(locals);
}

// A function's temporaries in one space and its autos in another: its
// auto area reserves its part of that space only, as the compiled stack
// placed it, not the autos that lie elsewhere.
TEST_F(SuperTest, AnAutoAreaReservesItsOwnSpacesPartOnly)
{
    code_psect_t *cstack = psectNew("cstackCOMRAM", 2, "class=COMRAM,space=1", PSECT_CSTACK);
    sym_varspace_t *space = sym_dataspace;
    space->v_cstack = cstack;
    feed("[v _f `(v 1 e ] { [e :U 1 ] }");
    sym_symbol_t *f = symLookup("_f"), *area = symAutoBase(f);
    area->s_space = space;
    area->s_offset = 2;
    area->s_flags2 |= 0x1;
    f->s_autosize = 13; // autos in another space
    f->s_tempsize = 3;
    optim_usage_t here{space, 0, 3, 2, 0}, there{nullptr, 0, 0, 0, 13};
    if (!f->s_calls)
        f->s_calls = callsNew(f);
    vec_t *usage = f->s_calls->c_usage = vec_new();
    vec_add(usage, &there);
    vec_add(usage, &here);
    vec_t *locals = vec_new();
    vec_add(locals, area);
    localDump(locals);
    const std::string s = take();
    const std::string body = s.substr(s.find("__pcstackCOMRAM:\n") + 17);
    EXPECT_EQ(body, "\tds   2\n??_f:\t; 1 bytes @ 0x2\n\tds   3\n\n") << s;
    f->s_calls->c_usage = nullptr;
    vec_free(usage);
    vec_free(locals);
}

TEST_F(SuperTest, TheDataSizeSummary)
{
    feed(superMain);
    feed("[v _i `ui 1 e ] [i _i 7 ] [v _z `ul 1 e ]");
    const std::string s = pass();
    EXPECT_NE(s.find(";!\n;!Data Sizes:\n;!    Strings     0\n;!    Constant    0\n;!    Data        2\n"
                     ";!    BSS         4\n;!    Persistent  0\n;!    Stack       0\n"),
              std::string::npos)
        << s;
}

TEST_F(SuperTest, StringLiteralsLongestFirstLaterFirstThenTheMerged)
{
    feed("[a 1 65 66 0 ] [a 2 67 68 0 ] [a 3 66 0 ]");
    lexMergeStrings();
    lexEmitGlobalData();
    const std::string s = take();
    const size_t cd = s.find("\tdb\t67\t;'C'"), ab = s.find("\tdb\t65\t;'A'");
    ASSERT_NE(cd, std::string::npos) << s;
    ASSERT_NE(ab, std::string::npos) << s;
    EXPECT_LT(cd, ab) << s;    // equal length: the later one first
    EXPECT_EQ(superCount(s, "\tequ\t"), 1u) << s;
    EXPECT_NE(s.find("+1\n"), std::string::npos) << s;
}

TEST_F(SuperTest, AnInitialValuePsectHoldsTheValueAfterItsComment)
{
    feed("[v _v `uc 1 e ] [i _v 5 ]");
    lexFlushAllocList();
    sym_symbol_t *v = symLookup("_v");
    v->s_space = sym_dataspace;
    sym_dataspace->v_idata = psectNew("idataBANK0", 2, "class=CODE,space=0,delta=1,noexec", PSECT_IDATA);
    lexEmitGlobalData();
    const std::string s = take();
    EXPECT_EQ(superCount(s, "\n;initializer for _v\n"), 1u) << s;
    EXPECT_NE(s.find("\n;initializer for _v\n\tdb\t05h\n"), std::string::npos) << s;
    // Its RAM is laid programOut with the space.
    vec_t *spaces = vec_new();
    vec_add(spaces, sym_dataspace);
    emitBankData(spaces);
    EXPECT_EQ(sym_dataspace->v_emittedbitsize, 1u);
    EXPECT_EQ(sym_dataspace->v_emittedsize, 0u);
    vec_free(spaces);
}

TEST_F(SuperTest, InitializerMessagesOnceThoughSizedAndWritten)
{
    set_maxerrors(100);
    feed("[s S1 :3 `uc 1 `uc 1 ] [v _s `CS1 1 e ] [i _s :U 0 :U 0 9 .. :U 1 2 .. .. ]");
    feed("[v _k `Cuc 2 e ] [i _k :U 0 1 2 3 .. ]");
    lexFlushAllocList();
    lexEmitGlobalData();
    const std::string s = take();
    EXPECT_EQ(cg_count("(1376) initial value (9) too large for bitfield width (3)"), 1);
    EXPECT_EQ(cg_count("(240) too many initializers"), 1);
    // The field keeps the bits that fit.
    EXPECT_NE(s.find("_s:\n\tdb\t01h\n\tdb\t02h\n"), std::string::npos) << s;
    EXPECT_NE(s.find("_k:\n\tdb\t01h\n\tdb\t02h\n\tdb\t03h\n"), std::string::npos) << s;
}

TEST_F(SuperTest, PointerTargetsFourToALine)
{
    feed(superMain);
    feed("[v _p `*uc 1 e ] [v _fp `*(v 1 e ] [v _f `(v 1 e ] { [e :U 3 ] }");
    feed("[v _c1 `uc 1 e ] [v _c2 `uc 1 e ] [v _c3 `uc 1 e ] [v _c4 `uc 1 e ] [v _c5 `uc 1 e ]");
    feed("[v _c6 `uc 1 e ] [v _c7 `uc 1 e ]");
    lexFlushAllocList();
    for (const char *t : {"_c1", "_c2", "_c3", "_c4", "_c5", "_c6", "_c7"})
        pointArc(symPoint(symLookup("_p")), 1, symAddrPoint(symLookup(t)), 0);
    pointArc(symPoint(symLookup("_fp")), 1, symAddrPoint(symLookup("_f")), 0);
    const std::string s = pass();
    size_t at = s.find(";!    _p\t");
    ASSERT_NE(at, std::string::npos) << s;
    std::string entry = s.substr(at, s.find("\n;!\n", at) - at);
    // Seven objects and the null pointer's target: two lines of four.
    EXPECT_EQ(superCount(entry, "\n;!\t\t -> "), 2u) << entry;
    EXPECT_EQ(superCount(entry, "[1]), "), 8u) << entry;
    EXPECT_NE(entry.find("_c1(BANK0[1]), "), std::string::npos) << entry;
    at = s.find(";!    _fp\t");
    ASSERT_NE(at, std::string::npos) << s;
    entry = s.substr(at, s.find("\n;!\n", at) - at);
    EXPECT_NE(entry.find("\n;!\t\t -> _f(), "), std::string::npos) << entry;
}

// A constant table as the data writer lays it out, read back by table
// reads on the simulator.
TEST_F(SuperTest, AConstantTableIsReadBackByTableReads)
{
    feed("[v _t `Cuc 3 e ] [i _t :U .. -> 65 `uc -> 10 `uc -> 255 `uc .. ]");
    lexFlushAllocList();
    lexEmitGlobalData();
    const std::string data = take();
    ASSERT_NE(data.find("_t:\n"), std::string::npos) << data;
    std::string source = "tblptrl\tequ\t0FF6h\ntblptrh\tequ\t0FF7h\ntblptru\tequ\t0FF8h\ntablat\tequ\t0FF5h\n"
                         "\tpsect text\n\tmovlw\tlow(_t)\n\tmovwf\ttblptrl,c\n\tmovlw\thigh(_t)\n"
                         "\tmovwf\ttblptrh,c\n\tmovlw\tlow highword(_t)\n\tmovwf\ttblptru,c\n";
    for (int i = 0; i < 3; i++)
        source += "\ttblrd*+\n\tmovf\ttablat,w,c\n\tmovwf\t0" + std::to_string(20 + i) + "h,c\n";
    source += "\tsleep\n";
    // The table's lines; they name a source file the assembler need not
    // read, and the start-up pieces after them belong to a whole program.
    std::istringstream lines(data);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("\tfile", 0) != 0 && line.rfind("\tline", 0) != 0)
            source += line + "\n";
        if (line == "__end_of_t:")
            break;
    }
    ScratchDir dir;
    zsim_runopts_t opts;
    opts.max_steps = 1000;
    opts.placement = "-Ptext=0,const";
    const zsim_result_t r = zsim_runSource(dir.path(), "p", source, opts);
    ASSERT_TRUE(r.built) << r.messages << source;
    EXPECT_EQ(r.stop, ZSIM_SLEEP) << source;
    EXPECT_EQ(r.ram[0x20], 65);
    EXPECT_EQ(r.ram[0x21], 10);
    EXPECT_EQ(r.ram[0x22], 255);
}

} // namespace

namespace {

// main starts with q = 5, p = 0, s = r and r = 7: q and s need no clearing,
// p is cleared anyway and r was read first.
TEST_F(SuperTest, ObjectsAssignedFirstAtTheStartOfMainAreNotCleared)
{
    feed("[v _p `uc 1 e ] [v _q `uc 1 e ] [v _r `uc 1 e ] [v _s `uc 1 e ]");
    feed("[v _main `(v 1 e ] { [e :U 1 ] [e = _q -> 5 `uc ] [e = _p -> 0 `uc ] [e = _s _r ] [e = _r -> 7 `uc ] }");
    const std::string s = pass();
    EXPECT_NE(s.find(";!    BSS         2\n;!    Persistent  2\n"), std::string::npos) << s;
    for (const char *name : {"_q", "_s"})
        EXPECT_EQ(symLookup(name)->s_initlist, lex_state.keptlist) << name;
    for (const char *name : {"_p", "_r"})
        EXPECT_EQ(symLookup(name)->s_initlist, lex_state.clearlist) << name;
}

// The trees are rebuilt in every round of the pointer graph: a variadic
// function's argument area, reached through va_start, settles like
// everything else (it once grew a new area each round, to internal error 5).
TEST_F(SuperTest, AVariadicFunctionsArgumentAreaSettlesInThePointerGraph)
{
    feed("[v _sum `(i 1 ev`i ] { [v _n `i 1 P0 ] [v _ap `*v 1 a ] [v _s `i 1 a ] [e :U 1 ] [e = _s 0 ] "
         "[v ___va_start `(*v 0 e ] [e = _ap ( ___va_start .. ] [e :U 3 ] [e $ == -- _n 1 0 4 ] "
         "[v ___va_arg `(*v 0 ev ] [e =+ _s *U -> ( ___va_arg , _ap -> 0 `i `*i ] [e $U 3 ] [e :U 4 ] "
         "[e ) _s ] [e $U 2 ] [e :U 2 ] }");
    feed("[v _r `i 1 e ] [v _main `(v 1 e ] { [e :U 5 ] [e = _r ( _sum , , 2 97 1 ] [e :U 6 ] }");
    const std::string s = pass();
    // The settling is what counts here; variadic code runs in the runner.
    EXPECT_EQ(cg_count("(5)"), 0) << s;
}

} // namespace

namespace {

// Without calls main is the one root of every report; the output phase's
// marks keep nothing out of them.
TEST_F(SuperTest, TheReportsOfAProgramWithOnlyMain)
{
    feed(superMain);
    const std::string s = pass();
    EXPECT_NE(s.find(";!\n;!Critical Paths under _main in BANK0\n;!\n;!    None.\n\n"), std::string::npos) << s;
    const size_t tables = s.find(";!Call Graph Tables:");
    ASSERT_NE(tables, std::string::npos) << s;
    EXPECT_NE(s.find(";! (0) _main", tables), std::string::npos) << s;
    EXPECT_NE(s.find(";! Estimated maximum stack depth 0\n", tables), std::string::npos) << s;
    EXPECT_NE(s.find(";! Call Graph Graphs:\n;!\n;! _main (ROOT)\n;!\n"), std::string::npos) << s;
}

} // namespace

namespace {

// main calls f, which calls itself (reentrant, so the compiled model allows
// it): the drawing stops at the call back, the table marks f, and as each
// call takes a level of the hardware stack, f's depth is unknown.
TEST_F(SuperTest, TheReportsOfARecursiveCall)
{
    feed("[v _f `(v 1 e ] { [e :U 2 ] [e ( _f .. ] }");
    symLookup("_f")->s_type = typeAddQuals(symLookup("_f")->s_type, Q_REENTRANT);
    feed("[v _main `(v 1 e ] { [e :U 1 ] [e ( _f .. ] }");
    const std::string s = pass();
    EXPECT_NE(s.find(";! (?) _f (recursive)"), std::string::npos) << s;
    EXPECT_NE(s.find(";! Estimated maximum stack depth unknown (due to recursion)\n"), std::string::npos) << s;
    EXPECT_NE(s.find(";! Call Graph Graphs:\n;!\n;! _main (ROOT)\n;!   _f\n;!\n"), std::string::npos) << s;
}

} // namespace

namespace {

// The same with a stack level of f's own: f's depth is unknown, and so is
// the program's estimate.
TEST_F(SuperTest, ARecursiveCallWithItsOwnLevelMakesTheEstimateUnknown)
{
    feed("[v _f `(v 1 e ] { [e :U 2 ] [e ( _f .. ] }");
    sym_symbol_t *f = symLookup("_f");
    f->s_type = typeAddQuals(f->s_type, Q_REENTRANT);
    f->s_hwused = 1;
    feed("[v _main `(v 1 e ] { [e :U 1 ] [e ( _f .. ] }");
    const std::string s = pass();
    EXPECT_NE(s.find(";! (?) _f (recursive)"), std::string::npos) << s;
    EXPECT_NE(s.find(";! Estimated maximum stack depth unknown (due to recursion)\n"), std::string::npos) << s;
}

// Calls in arguments, subtraction, shifts, members, an array, a loop and ?:
// over every round: the statements the rebuild's rewrite left as it found
// them are not rewritten again, and rewriting them anyway changes none of
// them, nor the output.
const char *const rebuiltProgram = R"([s S1 `uc 1 `i 1 ]
[n S1 pt a b ]
[v _s `S1 1 e ] [v _buf `uc 6 e ] [v _g `i 1 e ] [v _acc `l 1 e ]
[v _add `(i 1 e`i`i ]
{ [v _x `i 1 P0 ] [v _y `i 1 P1 ] [e :U 1 ] [e ) - _x + _y 3 ] [e $U 2 ] [e :U 2 ] }
[v _twice `(i 1 e`i ]
{ [v _v `i 1 P0 ] [e :U 5 ] [e ) + ( _add , _v ( _add , _v 1 << _v 2 ] [e $U 6 ] [e :U 6 ] }
[v _main `(v 1 e ]
{ [v _i `uc 1 a ] [e :U 7 ] [e = _i -> 0 `uc ] [e :U 9 ] [e $ >= -> _i `i 6 11 ]
[e = *U + &U _buf -> _i `i -> - -> _i `i 7 `uc ] [e :U 10 ] [e ++ _i -> 1 `uc ] [e $U 9 ] [e :U 11 ]
[e = . _s 1 ( _twice - _g 5 ] [e = . _s 0 -> >> -> . _s 1 `ui 3 `uc ]
[e =- _acc -> - . _s 1 _g `l ] [e = _g ? > . _s 1 3 : -U . _s 1 ( _add , _g 2 ] [e :U 8 ] }
)";

TEST_F(SuperTest, SettledStatementsAreNotRewrittenAgain)
{
    std::string out[2];
    for (const bool check : {false, true}) {
        SCOPED_TRACE(check);
        TearDown();
        SetUp();
        stmt_checkSettled = check;
        feed(rebuiltProgram);
        out[check] = pass();
        stmt_checkSettled = false;
        std::string said;
        for (const std::string &l : cg_lines)
            said += l + "\n";
        EXPECT_FALSE(alert_has_errors()) << said;
        EXPECT_EQ(stmt_settledChanged, 0u);
        EXPECT_EQ(stmt_settledChecked > 30, check) << stmt_settledChecked;
        EXPECT_EQ(stmt_fixedChanged, 0u);
        EXPECT_EQ(stmt_fixedChecked > 30, check) << stmt_fixedChecked;
    }
    EXPECT_NE(out[0].find("\tsignat\t_twice,"), std::string::npos) << out[0];
    EXPECT_EQ(out[0], out[1]);
}

// The statements the simplifier leaves as it finds them (the labels, the
// store of a constant) are not simplified again before the rebuild's
// rewrite; simplified anyway they do not change. The member store that the
// first simplification changes is simplified again, and comes out a plain
// name.
TEST_F(SuperTest, TheRebuildSimplifiesAgainOnlyWhatTheSimplifierChanged)
{
    feed("[s S1 `uc 1 `i 1 ] [n S1 pt a b ] [v _s `S1 1 e ] [v _g `i 1 e ]");
    feed("[v _main `(v 1 e ] { [e :U 1 ] [e = _g 4 ] [e = . _s 0 -> 3 `uc ] [e :U 2 ] }");
    sym_symbol_t *m = rebuiltMain();
    stmt_checkSettled = false;
    EXPECT_EQ(stmt_fixedChecked, 3u);
    EXPECT_EQ(stmt_fixedChanged, 0u);
    ASSERT_EQ(vec_size(m->s_func->f_trees), 3u);
    const char *const want[] = {"=`i _g`i 4`i", "=`uc _s`uc 3`uc"};
    for (uint32_t i = 0; i < 2; i++)
        EXPECT_EQ(std::string(treePrefixText(static_cast<trees_node_t *>(vec_elementAt(m->s_func->f_trees, i)))),
                  want[i]);
}

// A sum the simplifier takes apart and puts together again in the same
// nodes, caching the effects of its operands on the way, is at the fixed
// point too: it is not simplified again, and simplified anyway it does not
// change. A statement that comes out changed is simplified again.
TEST_F(SuperTest, ASumMadeAgainInItsPlaceIsNotSimplifiedAgain)
{
    struct Case {
        const char *stmt;
        uint32_t fixed; // with the two labels
        const char *want;
    } const cases[] = {
        {"[e = _y + _x _g ]", 3, "=`i _y`i +`i _x`i _g`i"},
        {"[e = _x | _y _g ]", 3, "=`i _x`i |`i _y`i _g`i"},
        {"[e = _g + _g _x ]", 3, "=`i _g`i +`i _g`i _x`i"},
        {"[e = . _s 0 -> + _x 1 `uc ]", 2, "=`uc _s`uc +`uc _x`uc 1`uc"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stmt);
        TearDown();
        SetUp();
        optLevel = 9; // sums in canonical order
        feed("[s S1 `uc 1 `i 1 ] [n S1 pt a b ] [v _s `S1 1 e ] [v _g `i 1 e ]");
        feed((std::string("[v _main `(v 1 e ] { [v _x `i 1 a ] [v _y `i 1 a ] [e :U 1 ] ") + c.stmt +
              " [e :U 2 ] }")
                 .c_str());
        sym_symbol_t *m = rebuiltMain();
        stmt_checkSettled = false;
        EXPECT_EQ(stmt_fixedChecked, c.fixed);
        EXPECT_EQ(stmt_fixedChanged, 0u);
        ASSERT_EQ(vec_size(m->s_func->f_trees), 2u);
        EXPECT_EQ(std::string(treePrefixText(static_cast<trees_node_t *>(vec_elementAt(m->s_func->f_trees, 0)))),
                  c.want);
    }
}

// The check sees a settled statement that is not at the fixed point (here
// one changed after the rebuild) and keeps what the rewrite made of it.
TEST_F(SuperTest, TheSettledCheckCatchesAStatementTheRewriteChanges)
{
    feed("[v _x `i 1 e ] [v _main `(v 1 e ] { [e :U 1 ] [e = _x 4 ] [e :U 2 ] }");
    sym_symbol_t *m = rebuiltMain();
    ASSERT_EQ(vec_size(m->s_func->f_trees), 2u);
    auto *assign = static_cast<trees_node_t *>(vec_elementAt(m->s_func->f_trees, 0));
    ASSERT_EQ(assign->t_op, ASSIGN);
    trees_node_t *one = cgNode(CONST, "i"), *three = cgNode(CONST, "i");
    one->t_val = 1;
    three->t_val = 3;
    nodeFreeTree(assign->t_right);
    assign->t_right = cgNode(PLUS, "i", one, three);
    funcPassExpand(m);
    stmt_checkSettled = false;
    EXPECT_EQ(stmt_settledChanged, 1u);
    EXPECT_EQ(stmt_settledChecked, 2u);
    ASSERT_GE(vec_size(m->s_func->f_trees), 1u);
    auto *after = static_cast<trees_node_t *>(vec_elementAt(m->s_func->f_trees, 0));
    ASSERT_EQ(after->t_op, ASSIGN);
    ASSERT_EQ(after->t_right->t_op, CONST);
    EXPECT_EQ(after->t_right->t_val, 4);
}

// The member at offset 0 becomes a plain name only in the rebuild's second
// simplification (inside its rewrite): that statement is not settled, and
// the lowering rewrites it; the label is settled.
TEST_F(SuperTest, AStatementTheRebuildsRewriteChangedIsRewrittenAgain)
{
    feed("[s S1 `uc 1 `i 1 ] [n S1 pt a b ] [v _s `S1 1 e ]");
    feed("[v _main `(v 1 e ] { [e :U 1 ] [e = . _s 0 -> 3 `uc ] [e :U 2 ] }");
    sym_symbol_t *m = rebuiltMain();
    funcPassExpand(m);
    stmt_checkSettled = false;
    EXPECT_EQ(stmt_settledChecked, 1u);
    EXPECT_EQ(stmt_settledChanged, 0u);
    ASSERT_EQ(vec_size(m->s_func->f_trees), 2u);
    auto *assign = static_cast<trees_node_t *>(vec_elementAt(m->s_func->f_trees, 0));
    EXPECT_EQ(std::string(treePrefixText(assign)), "=`uc _s`uc 3`uc");
}

} // namespace
