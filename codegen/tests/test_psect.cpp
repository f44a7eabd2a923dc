// Psect selection and the lazy psect lines, through the output buffer.
#include <string>

#include "ccov.h"
#include "cg_emit.h"
#include "cg_fixture.h"
#include "cg_interim.h"
#include "cg_settings.h"
#include "cg_target.h"
#include "code_psect.h"
#include "lex.h"
#include "lex_pragma.h"
#include "stringcache.h"
#include "sym.h"
#include "zep18_psect.h"
#include "zep18_spaces.h"

namespace {

// Selects psects with setPsect, emits assembler text and compares what reaches a capture writer.
// The fixture makes psCapture the emit writer, which appends to psOut; take() reads and empties
// it, so an expectation covers just the text since the previous take(). setPsect writes nothing
// itself: the psect line comes out when emit() next has text for it, or when emitPsectDirective
// forces it. The current function, the text numbering and the suppression flags are globals, so
// tests that write several functions call psectFunctionDone between them to move the number on.
std::string psOut;

void psCapture(const char *text, size_t n)
{
    psOut.append(text, n);
}

class PsectTest : public CodegenTest {
protected:
    void SetUp() override
    {
        CodegenTest::SetUp();
        emit_reset();
        // psOut outlives the fixture object, and a test may end with text it never took, so it is
        // emptied before the writer is installed.
        psOut.clear();
        emit_setWriter(psCapture);
    }
    void TearDown() override
    {
        // Tests leave cg_curfunc pointing at their last function, and a failed ASSERT returns
        // before a test's own clean-up, so both globals are put back here, ahead of the base
        // class.
        suppress_output = false;
        cg_curfunc = nullptr;
        emit_reset();
        CodegenTest::TearDown();
    }
};

// Reading also empties the capture, so two calls in a row give the text and then an empty string.
// Tests use a bare take() to drop output they do not check.
std::string take()
{
    std::string s = psOut;
    psOut.clear();
    return s;
}

// s_basename is set as well because an absolute function's psect is named from it: "_at" gives
// "_at_text".
sym_symbol_t *function(const char *name, const char *type = "(uc")
{
    sym_symbol_t *f = makeSym(name, type);
    f->s_basename = name;
    return f;
}

TEST_F(PsectTest, ConstPsectOnceInFullThenShort)
{
    setPsect(nullptr, psectRow(PSECT_CONST));
    emit("\tdb\t1\n");
    // const is already the current psect, so this request adds no line and "db 2" follows "db 1"
    // directly.
    setPsect(nullptr, psectRow(PSECT_CONST));
    emit("\tdb\t2\n");
    EXPECT_EQ(take(), "psect\tconst,class=CONST,space=0,reloc=2,noexec\n"
                      "global __pconst\n__pconst:\n\tdb\t1\n\tdb\t2\n");
    setPsect(nullptr, psectRow(PSECT_TEXT));
    emit("\tnop\n");
    // text0 was written in between, so a line is needed to return to const. The flags and the
    // label went out the first time, which leaves the short form.
    setPsect(nullptr, psectRow(PSECT_CONST));
    emit("\tdb\t3\n");
    EXPECT_EQ(take(), "psect\ttext0,class=CODE,space=0,reloc=2\nglobal __ptext0\n__ptext0:\n\tnop\n"
                      "psect\tconst\n\tdb\t3\n");
    // Force writes the short line again; a selection never written costs nothing.
    emitPsectDirective(true);
    setPsect(nullptr, psectRow(PSECT_SWITCHTABLE));
    setPsect(nullptr, psectRow(PSECT_CONST));
    emit("\tdb\t4\n");
    // The single const line is the forced one. The switch table request was replaced before any
    // text arrived, and const was still the psect last written, so "db 4" needs no line of its
    // own.
    EXPECT_EQ(take(), "psect\tconst\n\tdb\t4\n");
}

TEST_F(PsectTest, TheLineGoesAheadOfAPartLine)
{
    // There is no newline yet, so this half line is still held when cinit is selected. The psect
    // line goes out first and the whole instruction, "movlw 3", lands in cinit instead of being
    // split by the directive.
    emit("\tmovlw");
    setPsect(nullptr, psectRow(PSECT_CINIT));
    emit("\t3\n");
    EXPECT_EQ(take(), "psect\tcinit,class=CODE,delta=1,reloc=2\nglobal __pcinit\n__pcinit:\n\tmovlw\t3\n");
}

TEST_F(PsectTest, EachFunctionItsTextNumberTrialPassesKeepIt)
{
    sym_symbol_t *f = function("_f"), *g = function("_g");
    // s_libnum comes out as the group flag of the text psect: 0 gives group=0 and 2 gives group=2.
    f->s_libnum = 0;
    g->s_libnum = 2;
    cg_curfunc = f;
    setPsect(f, psectRow(PSECT_TEXT));
    emit("_f:\n");
    psectFunctionDone();
    cg_curfunc = g;
    suppress_output = true; // the trial pass
    setPsect(g, psectRow(PSECT_TEXT));
    emit("_g:\n");
    // Finishing a function while output is suppressed must not use up its number. If it did, the
    // real pass of _g below would write text2 instead of text1.
    psectFunctionDone();
    suppress_output = false;
    setPsect(g, psectRow(PSECT_TEXT));
    emit("_g:\n");
    psectFunctionDone();
    // Finishing _g leaves the number at 1. It moves on when the next function selects its text
    // psect, as _h does below without emitting anything.
    EXPECT_EQ(psectTextNumber(), 1u);
    EXPECT_EQ(take(), "psect\ttext0,class=CODE,space=0,reloc=2,group=0\nglobal __ptext0\n__ptext0:\n_f:\n"
                      "psect\ttext1,class=CODE,space=0,reloc=2,group=2\nglobal __ptext1\n__ptext1:\n_g:\n");
    // The next function moves on.
    cg_curfunc = function("_h");
    // No symbol is passed, so the new function is known from cg_curfunc alone.
    setPsect(nullptr, psectRow(PSECT_TEXT));
    EXPECT_EQ(psectTextNumber(), 2u);
}

TEST_F(PsectTest, ACodePsectRestatesTheSourcePosition)
{
    // The position is taken from lex_state when the psect line is written. The file and line
    // records go between that line and the global label.
    lex_state.curfile = "prog.c";
    lex_state.curline = 12;
    cg_curfunc = function("_f");
    setPsect(cg_curfunc, psectRow(PSECT_TEXT));
    emit("\tnop\n");
    EXPECT_EQ(take(), "psect\ttext0,class=CODE,space=0,reloc=2,group=0\n\tfile\t\"prog.c\"\n\tline\t12\n"
                      "global __ptext0\n__ptext0:\n\tnop\n");
    // Data psects do not.
    setPsect(nullptr, psectRow(PSECT_CONST));
    emit("\tdb\t1\n");
    EXPECT_EQ(take(), "psect\tconst,class=CONST,space=0,reloc=2,noexec\nglobal __pconst\n__pconst:\n\tdb\t1\n");
}

// The request is PSECT_TEXT throughout; the function's type, alias, vector table and address
// decide which psect is really selected.
TEST_F(PsectTest, InterruptAndAbsoluteFunctions)
{
    struct {
        const char *type;
        const char *alias;
        uint32_t kind;
    } cases[] = {
        {"I(v", nullptr, PSECT_INTCODE},       {"LI(v", nullptr, PSECT_INTCODELO},
        {"I(v", "_isr_a", PSECT_INTCODE_BODY}, {"LI(v", "_isr_b", PSECT_INTCODELO_BODY},
    };
    for (const auto &c : cases) {
        cg_curfunc = function("_isr", c.type);
        // With an alias the same interrupt type selects the body psect: "I(v" alone gives
        // PSECT_INTCODE, and with "_isr_a" it gives PSECT_INTCODE_BODY.
        cg_curfunc->s_alias = c.alias;
        setPsect(cg_curfunc, psectRow(PSECT_TEXT));
        EXPECT_EQ(psectCurrent()->kind, c.kind) << c.type << (c.alias ? c.alias : "");
    }
    // A level with a software vector table: the vectored code psect.
    cg_curfunc->s_intspec = cgFlagsSpecifier();
    // cg_curfunc is still the function of the last table row. Registering it with a specifier
    // raises intlevel to 2, which the assertion checks because the vectored choice below depends
    // on it.
    int_addFunction(cg_curfunc);
    ASSERT_EQ(intlevel, 2u);
    setPsect(cg_curfunc, psectRow(PSECT_TEXT));
    EXPECT_EQ(psectCurrent()->kind, PSECT_VECTORED_TEXT);
    emit("\tnop\n");
    // The vectored psect shares the text numbering but has reloc=4 where plain text has reloc=2.
    EXPECT_EQ(take().find("psect\ttext0,class=CODE,space=0,reloc=4\n"), 0u);
    // Both are undone so that the vector table does not affect the functions that follow.
    cg_curfunc->s_intspec = nullptr;
    intlevel = 1;

    // The high-priority vector psect writes the interrupt's source position.
    static int positions;
    // The counter is static so that a lambda without captures can reach it. It is zeroed here
    // because a static keeps its value if the test runs again in the same process.
    positions = 0;
    cg_interim.intSourcePosition = [] { positions++; };
    cg_curfunc = function("_hi", "I(v");
    setPsect(cg_curfunc, psectRow(PSECT_TEXT));
    emit("\tnop\n");
    EXPECT_EQ(positions, 1);
    EXPECT_EQ(take().find("psect\tintcode,class=CODE,space=0,reloc=2\n"), 0u);

    // A function at an absolute address: its own overlaid psect.
    psectFunctionDone();
    cg_curfunc = function("_at", "(v");
    // ABSADDR replaces the numbered text psect with one named after the function and flagged
    // ovrld.
    cg_curfunc->s_flags |= ABSADDR;
    setPsect(cg_curfunc, psectRow(PSECT_TEXT));
    emit("\tnop\n");
    EXPECT_EQ(take().find("psect\t_at_text,class=CODE,space=0,ovrld,reloc=2,group=0\n"), 0u);
}

TEST_F(PsectTest, SwitchTablesAndRenamedFlags)
{
    setPsect(nullptr, psectRow(PSECT_SWITCHTABLE));
    emit("\tdw\t1\n");
    setPsect(nullptr, psectRow(PSECT_SWITCHTABLE));
    emit("\tdw\t2\n");
    EXPECT_EQ(take(), "psect\tswitchtable,class=CODE,space=0\nglobal __pswitchtable\n__pswitchtable:\n"
                      "\tdw\t1\n\tdw\t2\n");
    // A run-time descriptor with a fixed name drops its leading "local".
    code_psect_t *d = psectNew("loc", 2, "local,class=RAM,space=1", PSECT_CSTACK);
    setPsect(nullptr, d);
    emit("\tds\t1\n");
    EXPECT_EQ(take().find("psect\tloc,class=RAM,space=1\n"), 0u);
    // The same flags with a numbered name: "num%u" becomes num0 and "local" stays.
    code_psect_t *n = psectNew("num%u", 2, "local,class=RAM,space=1", PSECT_CSTACK);
    setPsect(nullptr, n);
    emit("\tds\t1\n");
    EXPECT_EQ(take().find("psect\tnum0,local,class=RAM,space=1\n"), 0u);
}

TEST_F(PsectTest, InlineFunctions)
{
    sym_symbol_t *f = function("_in", "T(uc");
    cg_curfunc = f;
    setPsect(f, psectRow(PSECT_TEXT));
    // The type starting with T turns the plain text request into the inline psect, whose line
    // carries the extra inline flag.
    EXPECT_EQ(psectCurrent()->kind, PSECT_TEXT_INLINE);
    emit("\tnop\n");
    EXPECT_NE(take().find("text0,class=CODE,space=0,reloc=2,inline,group="), std::string::npos);

    psectFunctionDone();
    sym_symbol_t *g = function("_cov", "T(uc");
    cg_curfunc = g;
    codecovRam = true;
    setPsect(g, psectRow(PSECT_TEXT));
    // The second request is deliberate: with coverage on, the function falls back to PSECT_TEXT
    // and is reported, and the count below shows one message for two selections.
    setPsect(g, psectRow(PSECT_TEXT));
    EXPECT_EQ(psectCurrent()->kind, PSECT_TEXT);
    EXPECT_EQ(cg_count("function \"_cov\" cannot be inlined with code coverage enabled"), 1);
    emit("\tnop\n");
    EXPECT_NE(take().find(",codecov\n"), std::string::npos);
}

// With coverage on, the code psects of a function carry ",codecov" unless
// its source keeps it out of coverage; its data psects never do.
TEST_F(PsectTest, CoverageMarksTheCodeOfTheFunctionsItCovers)
{
    codecovRam = true;
    sym_symbol_t *f = function("_f");
    cg_curfunc = f;
    setPsect(f, psectRow(PSECT_TEXT));
    emit("\tnop\n");
    EXPECT_NE(take().find("psect\ttext0,class=CODE,space=0,reloc=2,group=0,codecov\n"), std::string::npos);
    // cg_curfunc is still the covered _f, so the missing flag is due to the kind of psect and not
    // to the lack of a function.
    setPsect(nullptr, psectRow(PSECT_CONST));
    emit("\tdb\t1\n");
    std::string out = take();
    EXPECT_NE(out.find("psect\tconst,"), std::string::npos) << out;
    EXPECT_EQ(out.find(",codecov"), std::string::npos) << out;

    psectFunctionDone();
    sym_symbol_t *kept = function("_kept");
    cgAddSpecifier(kept, CCOV_EXCLUDE);
    cg_curfunc = kept;
    setPsect(kept, psectRow(PSECT_TEXT));
    emit("\tnop\n");
    out = take();
    // The newline right after group=0 is part of the match, so a codecov flag added at the end
    // would make this fail.
    EXPECT_NE(out.find("psect\ttext1,class=CODE,space=0,reloc=2,group=0\n"), std::string::npos) << out;
    EXPECT_EQ(out.find(",codecov"), std::string::npos) << out;
    codecovRam = false;
}

TEST_F(PsectTest, AbsoluteAndSectionConsts)
{
    sym_symbol_t *tab = makeSym("_tab", "Cuc");
    tab->s_basename = "tab";
    // An absolute const is moved out of the const psect into one of its own in class CODE, named
    // from s_basename: "tab" gives tab_text. It keeps noexec, which an absolute function's psect
    // does not have.
    tab->s_flags |= ABSADDR;
    setPsect(tab, psectRow(PSECT_CONST));
    emit("\tdb\t1\n");
    EXPECT_EQ(take(), "psect\ttab_text,class=CODE,space=0,ovrld,reloc=2,noexec\nglobal __ptab_text\n"
                      "__ptab_text:\n\tdb\t1\n");
    lex_section_t sec{"mysec", nullptr, 0};
    tab->s_section = &sec;
    // The symbol is absolute and in a section at once; the section's name wins over tab_text.
    setPsect(tab, psectRow(PSECT_CONST));
    emit("\tdb\t2\n");
    EXPECT_EQ(take().find("psect\tmysec,"), 0u);
    // Not absolute: the section's const psect.
    tab->s_flags &= ~ABSADDR;
    setPsect(tab, psectRow(PSECT_STRINGS));
    EXPECT_EQ(psectCurrent()->kind, PSECT_SECCONST);
    EXPECT_STREQ(psectCurrent()->name, "mysec");
}

TEST_F(PsectTest, SmallConstStartsWithAZeroByte)
{
    // The forced model redirects the request: 1 sends strings to smallconst, and 2 below sends
    // const to mediumconst. The zero byte follows the label when the psect is first written, so
    // the first object does not sit at the psect's start.
    zep18_constModelsForced = 1; // the small model
    setPsect(nullptr, psectRow(PSECT_STRINGS));
    emit("\tdb\t5\n");
    EXPECT_EQ(take(), "psect\tsmallconst,class=SMALLCONST,space=0,reloc=2,noexec\nglobal __psmallconst\n"
                      "__psmallconst:\n\tdb\t0\n\tdb\t5\n");
    zep18_constModelsForced = 2; // the medium model
    setPsect(nullptr, psectRow(PSECT_CONST));
    emit("\tdb\t6\n");
    EXPECT_NE(take().find("__pmediumconst:\n\tdb\t0\n\tdb\t6\n"), std::string::npos);
}

TEST_F(PsectTest, MinzorAllMarksEveryLine)
{
    // With both bits set the flag is appended last, after group= where there is one. The three
    // requests cover a data psect, a function's text and the coverage header.
    minzorFlags = MINZOR_ON | MINZOR_ALL;
    setPsect(nullptr, psectRow(PSECT_CONST));
    emit("\tdb\t1\n");
    sym_symbol_t *f = function("_f");
    f->s_libnum = 3;
    cg_curfunc = f;
    setPsect(f, psectRow(PSECT_TEXT));
    emit("\tnop\n");
    setPsect(nullptr, psectRow(PSECT_CODECOV_HDR));
    emit("\tdb\t0\n");
    const std::string out = take();
    EXPECT_NE(out.find("psect\tconst,class=CONST,space=0,reloc=2,noexec,minzor\n"), std::string::npos) << out;
    EXPECT_NE(out.find("psect\ttext0,class=CODE,space=0,reloc=2,group=3,minzor\n"), std::string::npos) << out;
    EXPECT_NE(out.find("psect\tcodecov_info_hdr,note,delta=1,reloc=1,abs,space=6,minzor\n"), std::string::npos)
        << out;
}

TEST_F(PsectTest, NothingWhileSuppressedOrScanning)
{
    // The two flags are raised one after the other, never together, so each has to hold back even
    // a forced line by itself.
    suppress_output = true;
    setPsect(nullptr, psectRow(PSECT_CONST));
    emitPsectDirective(true);
    suppress_output = false;
    featureScan = true;
    emitPsectDirective(true);
    featureScan = false;
    EXPECT_EQ(take(), "");
    // No request yet: nothing either.
    psect_reset();
    // After psect_reset there is no current psect, so force has nothing to write.
    emitPsectDirective(true);
    EXPECT_EQ(take(), "");
}

TEST_F(PsectTest, SectionFlags)
{
    // All three values have bit 0x200, and the remaining bits pick the role: 0x01 bss, 0x20 data,
    // 0x40 nv. The role is the index into the array of descriptors below.
    struct {
        uint32_t flags;
        int role; // 0 bss, 1 data, 2 nv
    } cases[] = {{0x201, 0}, {0x220, 1}, {0x240, 2}};
    for (const auto &c : cases) {
        // Cleared in each round so that the check at the end sees what this call did, not an
        // earlier one.
        psect_romDataSeen = false;
        sym_varspace_t space{};
        space.v_bss = psectNew("s", 2, "space=1", PSECT_BSS);
        space.v_data = psectNew("s", 2, "space=1", PSECT_DATA);
        space.v_idata = psectNew("is", 2, "space=0", PSECT_IDATA);
        space.v_nv = psectNew("s", 2, "space=1", PSECT_NV);
        lex_section_t sec{"s", &space, c.flags};
        mach_sectionPsectFlags(&sec);
        code_psect_t *all[3] = {space.v_bss, space.v_data, space.v_nv};
        // Just the descriptor of the chosen role gains the flags. For 0x220 that is v_data, while
        // v_bss and v_nv must still read "space=1".
        for (int r = 0; r < 3; r++)
            EXPECT_STREQ(all[r]->flags, r == c.role ? "space=1,reloc=2,delta=1,noexec" : "space=1") << c.flags;
        EXPECT_STREQ(space.v_idata->flags, "space=0") << c.flags;
        // v_kind is compared as unsigned, so -4 is cast and stands for 0xFFFFFFFC.
        EXPECT_EQ(space.v_kind, static_cast<uint32_t>(-4));
        EXPECT_TRUE(space.v_flags & VS_SFR);
        EXPECT_TRUE(psect_romDataSeen);
    }
    // Initialised data in RAM: the image descriptor goes to program memory.
    psect_romDataSeen = false;
    sym_varspace_t space{};
    space.v_data = psectNew("d", 2, "space=1", PSECT_DATA);
    space.v_idata = psectNew("id", 2, "space=0", PSECT_IDATA);
    // The same data bit without 0x200. Now v_data keeps its flags and v_idata changes: "space=0"
    // gets class=CODE in front and delta=1,noexec behind, and is marked as an image.
    lex_section_t sec{"d", &space, 0x20};
    mach_sectionPsectFlags(&sec);
    EXPECT_STREQ(space.v_idata->flags, "class=CODE,space=0,delta=1,noexec");
    EXPECT_EQ(space.v_idata->image, 1u);
    EXPECT_STREQ(space.v_data->flags, "space=1");
    EXPECT_FALSE(psect_romDataSeen);
    EXPECT_EQ(space.v_kind, 0u);
}

TEST_F(PsectTest, DataSpaceAndRenamedPsects)
{
    code_psect_t *bss = psectNew("bssCOMRAM", 2, "class=COMRAM,space=1,noexec", PSECT_BSS);
    setPsect(nullptr, bss);
    emit("\tds\t1\n");
    EXPECT_EQ(take(), "psect\tbssCOMRAM,class=COMRAM,space=1,noexec\nglobal __pbssCOMRAM\n__pbssCOMRAM:\n\tds\t1\n");
    // A name of a section symbol overrides the run-time descriptor's.
    lex_section_t sec{"mine", nullptr, 1};
    sym_symbol_t *v = makeSym("_v", "uc");
    v->s_section = &sec;
    // The descriptor is the same bss as above; the symbol's section changes the name on the line
    // to "mine".
    setPsect(v, bss);
    emit("\tds\t1\n");
    EXPECT_EQ(take().find("psect\tmine,"), 0u);
    // Kinds that need a section stop without one.
    EXPECT_EXIT(setPsect(nullptr, psectRow(PSECT_K18_UDATA)), ::testing::ExitedWithCode(5), "");
}

// A "[p" record of the current file, after its "[p".
void pragma(const char *text)
{
    lex_input_t in{};
    in.text = text;
    // No length is given, so the end has to be found in the text itself; the callers close each
    // record with "]".
    in.remaining = LEX_UNLIMITED;
    lexParsePragma(&in);
}

TEST_F(PsectTest, RenamedTextPsectsOfAFile)
{
    // The new name is a pattern of its own: "%u" keeps a psect per function,
    // a plain name gathers the file's functions; "local" goes with the old name.
    struct {
        const char *pragma;
        const char *first, *second;
    } cases[] = {
        {"s text=mytext%u ]", "psect\tmytext0,class=CODE,space=0,reloc=2,group=0\n",
         "psect\tmytext1,class=CODE,space=0,reloc=2,group=0\n"},
        {"s text=mytext ]", "psect\tmytext,class=CODE,space=0,reloc=2,group=0\n", "psect\tmytext\n"},
        {"s text%u=code%u ]", "psect\tcode0,class=CODE,space=0,reloc=2,group=0\n",
         "psect\tcode1,class=CODE,space=0,reloc=2,group=0\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pragma);
        // The framework runs SetUp once per test, not per row. Running the pair by hand restarts
        // the numbering at 0 and keeps one row's renaming and written psects out of the next.
        TearDown();
        SetUp();
        lexSetFile("a.c");
        pragma(c.pragma);
        take(); // the pragma's comment line
        for (const char *name : {"_f", "_g"}) {
            cg_curfunc = function(name);
            // The renaming is stored in the symbol, as the file has it at this point; text
            // selection later goes by the symbol.
            cg_curfunc->s_textpsect = lexTextPsect();
            setPsect(cg_curfunc, psectRow(PSECT_TEXT));
            emit("\tnop\n");
            psectFunctionDone();
        }
        const std::string out = take();
        // The second search starts past the first match. If the first is missing, npos + 1 wraps
        // to 0 and the search covers the whole text; the next check then reports the missing line.
        const size_t first = out.find(c.first), second = out.find(c.second, first + 1);
        EXPECT_EQ(first, out.find("psect")) << out;
        EXPECT_NE(second, std::string::npos) << out;
        EXPECT_EQ(out.find("psect\ttext"), std::string::npos) << out;
    }
    // A function defined before the pragma keeps the plain numbering though
    // the file renames text by the time it is written.
    cg_curfunc = function("_early");
    cg_curfunc->s_textpsect = nullptr;
    lexSetFile("b.c");
    pragma("s text=late%u ]");
    take();
    setPsect(cg_curfunc, psectRow(PSECT_TEXT));
    emit("\tnop\n");
    // The number is 2 because _f and _g of the last row took 0 and 1. All patterns draw on one
    // counter, so the renamed psect below is late3, not late0.
    EXPECT_EQ(take().find("psect\ttext2,"), 0u);
    // Without a function the file's renaming applies.
    psectFunctionDone();
    cg_curfunc = nullptr;
    setPsect(nullptr, psectRow(PSECT_TEXT));
    emit("\tnop\n");
    EXPECT_EQ(take().find("psect\tlate3,"), 0u);
}

TEST_F(PsectTest, ANewPsectLineRestartsTheLineRecords)
{
    lexEmitFileLine(7, "prog.c", false);
    EXPECT_EQ(take(), "\tfile\t\"prog.c\"\n\tline\t7\n");
    lexEmitFileLine(8, "prog.c", false);
    EXPECT_EQ(take(), "\tline\t8\n");
    // The first line in a new psect: the next record names the file again.
    setPsect(nullptr, psectRow(PSECT_CONST));
    emit("\tdb\t1\n");
    take();
    lexEmitFileLine(9, "prog.c", false);
    EXPECT_EQ(take(), "\tfile\t\"prog.c\"\n\tline\t9\n");
    // Coming back to a psect already written (the short line) does not.
    setPsect(nullptr, psectRow(PSECT_SWITCHTABLE));
    emit("\tdw\t1\n");
    take();
    // Uses up the restart caused by the first switch table line, so the last check depends on the
    // short const line alone.
    lexEmitFileLine(10, "prog.c", false);
    take();
    setPsect(nullptr, psectRow(PSECT_CONST));
    emit("\tdb\t2\n");
    EXPECT_EQ(take(), "psect\tconst\n\tdb\t2\n");
    lexEmitFileLine(11, "prog.c", false);
    EXPECT_EQ(take(), "\tline\t11\n");
}

} // namespace
