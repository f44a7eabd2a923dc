/*
 * Drives the symbol table calls of the code generator directly and compares the fields they leave
 * behind: lookup, redeclaration, generated names, labels, reentrancy marks, profiling and
 * messages. Symbols come either from the small builders here, which fill in by hand what a parsed
 * record would supply, or from the table's own creating calls. Many calls also read global state
 * such as lex_state, runtimeFlags, cg_chip and pointGraphCompleted, so a test sets these before
 * the call that depends on them. Serials and labels are counters, so the order of calls within a
 * test is part of what it checks.
 */
#include <cstring>
#include <string>

#include "cg_fixture.h"
#include "cg_interim.h"
#include "cg_settings.h"
#include "cg_target.h"
#include "lex.h"
#include "sym.h"

namespace {

class SymTest : public CodegenTest {};

// The type string gives a function returning int. Class and storage are set by hand because no
// record is read that would set them.
sym_symbol_t *function(const char *name)
{
    sym_symbol_t *fn = makeSym(name, "(i");
    fn->s_class = VAR;
    fn->s_storage = GLOBVAR;
    return fn;
}

// All four name fields start as the same pointer, so a test can see which ones symLocalName
// replaces. The owner must be set, since the new name is built from the function's name. Nothing
// enters the symbol by name here, which lets one function have two parameters called "_x".
sym_symbol_t *param(sym_symbol_t *fn, const char *name)
{
    sym_symbol_t *p = symAlloc();
    p->s_lexname = p->s_basename = p->s_callname = p->s_realname = name;
    p->s_owner = fn;
    p->s_storage = STOR_PARAM;
    p->s_level = 1;
    return p;
}

TEST_F(SymTest, BasicTypeSymbolsAfterInit)
{
    sym_symbol_t *uc = symLookup("uc");
    ASSERT_NE(uc, nullptr);
    EXPECT_EQ(uc->s_class, 'P');
    EXPECT_EQ(typeSize(uc->s_type), 1u);
    EXPECT_EQ(typeArithClass(uc->s_type), 2u);
    // Compares pointers: looking a type up by size and class must give the one shared object, not
    // an equal copy.
    EXPECT_EQ(typeFindBasic(1, 2), uc->s_type);
    for (const sym_basictype_t &row : sym_basictypes) {
        SCOPED_TRACE(row.code);
        sym_symbol_t *s = symLookup(row.code);
        // An assertion rather than an expectation, because the lines below dereference the symbol.
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->s_level, 0);
        EXPECT_TRUE(s->s_flags & S_PREDEF);
        ASSERT_EQ(s->s_type->t_item, T_BASIC);
        EXPECT_STREQ(s->s_type->t_name, row.code);
        EXPECT_EQ(s->s_type->t_size, row.size);
    }
    // The target makes the bytes of string literals unsigned.
    EXPECT_EQ(type_constchar->t_sub, type_uchar);
    EXPECT_EQ(type_constchar->t_quals, Q_CONST);
    // Symbols made from now on start as void.
    EXPECT_EQ(symAlloc()->s_type, type_void);
    EXPECT_GT(vec_size(switch_strategies), 0u);
}

TEST_F(SymTest, ParameterNamesOfAFunction)
{
    sym_symbol_t *fn = function("_main");
    sym_symbol_t *x = param(fn, "_x");
    symLocalName(x);
    // The leading underscores of function and parameter both go: "_main" and "_x" give "main@x".
    EXPECT_STREQ(x->s_basename, "main@x");
    EXPECT_STREQ(x->s_callname, "main@x");
    sym_symbol_t *x2 = param(fn, "_x");
    symLocalName(x2);
    // "main@x" is taken by now, so the serial is appended. It is read from the symbol because its
    // value depends on how many symbols were made before.
    EXPECT_EQ(std::string(x2->s_basename), "main@x_" + std::to_string(x2->s_serial));
    // Locals of a reentrant function keep their names.
    fn->s_flags2 |= S2_REENTRANT;
    sym_symbol_t *y = param(fn, "_y");
    symLocalName(y);
    EXPECT_STREQ(y->s_basename, "_y");
}

TEST_F(SymTest, ClashingStaticsAreNamedByFileAndSerial)
{
    struct {
        const char *file;
        const char *expected;
    } cases[] = {
        {"main.c", "_count@main$F17"},
        {"my-file.c", "_count$F17"},
        {"src/util.c", "_count@util$F17"},
        {"dir.x/noext", "_count@noext$F17"},
        {"a.b.c", "_count@a.b$F17"},
    };
    // The directory and the last extension are cut from the file name, so "src/util.c" gives
    // "util" and "a.b.c" gives "a.b". The dot in "dir.x/noext" belongs to the directory and cuts
    // nothing. A stem with a hyphen is left out altogether, and the serial alone keeps the name
    // apart.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        // A zeroed symbol outside the table lets the serial be fixed at 17, which makes the
        // expected names constant.
        sym_symbol_t s{};
        s.s_realname = "_count";
        s.s_filename = c.file;
        s.s_serial = 17;
        symClashName(&s);
        EXPECT_STREQ(s.s_basename, c.expected);
        EXPECT_STREQ(s.s_callname, c.expected);
    }
}

TEST_F(SymTest, LabelsUseTwoCounterValuesEach)
{
    EXPECT_EQ(symNewLabel(), 2u);
    EXPECT_EQ(symNewLabel(), 4u);
    // A fresh label moves the count on by 2, a new mapping by 1: 2, 4, then 5 for (7, 3) and 6 for
    // (8, 3). Asking for (7, 3) again takes no value, or the next mapping would not be 6.
    uint32_t a = symLabelFor(7, 3);
    EXPECT_EQ(a, 5u);
    EXPECT_EQ(symLabelFor(7, 3), a);
    EXPECT_EQ(symLabelFor(8, 3), 6u);
    // Fresh labels and mapped ones share the count; a mapping stays.
    EXPECT_EQ(symNewLabel(), 8u);
    EXPECT_EQ(symLabelFor(7, 3), a);
    EXPECT_EQ(symLabelFor(7, 4), 9u);
}

TEST_F(SymTest, SourceNames)
{
    sym_symbol_t *foo = symFindOrCreate("_foo");
    EXPECT_STREQ(symSourceName(foo), "foo");
    // A made-up symbol keeps its leading underscore, unlike "_foo" above.
    sym_symbol_t *tmp = symNewFake();
    tmp->s_lexname = "_tmp";
    EXPECT_STREQ(symSourceName(tmp), "_tmp");
    // For a static inside a function the table name "F3" is generated, so the name from the source
    // has to come from s_realname. The tag "S4" below works the same way.
    sym_symbol_t *st = symFindOrCreate("F3");
    st->s_storage = STOR_STATIC;
    st->s_level = 2;
    st->s_realname = "counter";
    EXPECT_STREQ(symSourceName(st), "counter");
    sym_symbol_t *tag = symFindOrCreate("S4");
    tag->s_class = SDECL;
    tag->s_realname = "point";
    EXPECT_STREQ(symSourceName(tag), "point");
}

// Builds a declaration without entering it, so that symEnter decides whether it becomes the
// table's symbol or merges into an earlier one. A dim of 0 makes the array incomplete.
sym_symbol_t *arrayDecl(const char *name, uint32_t dim, uint8_t level)
{
    sym_symbol_t *s = symAlloc();
    s->s_lexname = s->s_basename = s->s_callname = name;
    s->s_level = level;
    s->s_type = typeDerive(type_int, T_ARRAY);
    typeSetDim(s->s_type, dim);
    return s;
}

TEST_F(SymTest, LaterDimensionCompletesAnIncompleteArray)
{
    sym_symbol_t *first = symEnter(arrayDecl("_a", 0, 0));
    sym_symbol_t *complete = arrayDecl("_a", 10, 0);
    // symEnter returns the surviving symbol. That is the earlier one, which takes over the
    // dimension: 10 elements of 2 bytes give 20.
    EXPECT_EQ(symEnter(complete), first);
    EXPECT_EQ(typeSize(first->s_type), 20u);
    // A smaller one leaves it.
    EXPECT_EQ(symEnter(arrayDecl("_a", 3, 0)), first);
    EXPECT_EQ(typeSize(first->s_type), 20u);
    // Another level hides it.
    sym_symbol_t *inner = arrayDecl("_a", 2, 2);
    EXPECT_EQ(symEnter(inner), inner);
    // The hidden symbol stays reachable through s_outer.
    EXPECT_EQ(inner->s_outer, first);
    EXPECT_EQ(symLookup("_a"), inner);
}

TEST_F(SymTest, RedeclarationMergesMasksAndFlags)
{
    sym_symbol_t *a = symEnter(arrayDecl("_b", 4, 0));
    a->s_flags2 = S2_ADDRTAKEN;
    sym_symbol_t *b = arrayDecl("_b", 4, 0);
    b->s_mergemask1 = 0x2;
    b->s_mergemask2 = 0x4;
    EXPECT_EQ(symEnter(b), a);
    // The merge runs both ways: the newcomer receives the flags of the entered symbol, while the
    // entered symbol receives the newcomer's masks.
    EXPECT_EQ(b->s_flags2, S2_ADDRTAKEN);
    EXPECT_EQ(a->s_mergemask1, 0x2);
    EXPECT_EQ(a->s_mergemask2, 0x4);
}

TEST_F(SymTest, SerialsAndCreationState)
{
    // New symbols are stamped with the reader's level and line, so both must be set before the
    // first creation.
    lex_state.level = 2;
    lex_state.curline = 42;
    sym_symbol_t *a = symFindOrCreate("_p");
    sym_symbol_t *b = symFindOrCreate("_q");
    EXPECT_EQ(b->s_serial, a->s_serial + 1);
    EXPECT_EQ(a->s_level, 2);
    EXPECT_EQ(a->s_line, 42u);
    EXPECT_EQ(a->s_parmin, -1);
    EXPECT_NE(a->s_regs, nullptr);
    EXPECT_EQ(symFindOrCreate("_p"), a);
    // A tag with an identical earlier definition stands for it.
    sym_symbol_t *t1 = symFindOrCreate("S1");
    sym_symbol_t *t2 = symFindOrCreate("S2");
    t2->s_class = SDECL;
    // From here on symFindOrCreate follows the link and never hands out S2 itself.
    t2->s_tagdef = t1;
    EXPECT_EQ(symFindOrCreate("S2"), t1);
}

TEST_F(SymTest, StringLiteralsAndMadeUpSymbols)
{
    sym_symbol_t *s = symStringLiteral(3);
    EXPECT_STREQ(s->s_basename, "STR_3");
    EXPECT_EQ(symStringLiteral(3), s);
    EXPECT_TRUE(s->s_flags & S_STRING);
    EXPECT_EQ(s->s_type, type_constchar);
    // String symbols are found by number through symStringLiteral and stay out of the lookup by
    // name.
    EXPECT_EQ(symLookup("STR_3"), nullptr);
    sym_symbol_t *pf = symNewPtrFunc(0xAB);
    EXPECT_STREQ(pf->s_basename, "sp_000000AB");
    sym_point_t *p1 = pointNewAnon(), *p2 = pointNewAnon();
    EXPECT_EQ(p2->p_serial, p1->p_serial + 1);
}

TEST_F(SymTest, ReentrancyMarksTheFunctionAndItsLocals)
{
    sym_symbol_t *fn = function("_f");
    fn->s_paramlist = vec_new();
    // Marking reaches the parameters through s_paramlist, so the list has to exist before the
    // call.
    vec_add(fn->s_paramlist, param(fn, "_a"));
    EXPECT_EQ(symMarkReentrant(fn), 1);
    EXPECT_TRUE(fn->s_flags2 & S2_REENTRANT);
    EXPECT_TRUE(static_cast<sym_symbol_t *>(vec_elementAt(fn->s_paramlist, 0))->s_flags2 & S2_REENTRANT);
    EXPECT_TRUE(anyReent);
    // Reentrant and recursive are separate marks; only symMarkRecursive sets recursionSeen.
    EXPECT_FALSE(recursionSeen);
    EXPECT_EQ(symMarkRecursive(fn), 1);
    EXPECT_TRUE(fn->s_flags2 & S2_RECURSIVE);
    EXPECT_TRUE(recursionSeen);
    // Interrupt functions are never reentrant.
    sym_symbol_t *isr = makeSym("_isr", "I(v");
    EXPECT_EQ(symMarkReentrant(isr), 0);
    EXPECT_FALSE(isr->s_flags2 & S2_REENTRANT);
}

TEST_F(SymTest, VolatileObjects)
{
    sym_symbol_t *v = makeSym("_v", "Vuc");
    EXPECT_TRUE(symIsVolatile(v));
    // In a space flagged VS_SFR the qualifier alone does not make an object volatile. It counts
    // only once the object has a use, which is why s_uses is raised below.
    sym_varspace_t sfr{};
    sfr.v_flags = VS_SFR;
    v->s_space = &sfr;
    EXPECT_FALSE(symIsVolatile(v));
    v->s_uses = 1;
    EXPECT_TRUE(symIsVolatile(v));
    EXPECT_FALSE(symIsVolatile(makeSym("_w", "uc")));
}

TEST_F(SymTest, ProfilingNeedsAStackLevel)
{
    sym_symbol_t *fn = function("_g");
    // Without RUNTIME_FLP the answer is no, and no message is given.
    EXPECT_FALSE(symCanProfile(fn, true));
    EXPECT_EQ(cg_count("(1461)"), 0);
    runtimeFlags = RUNTIME_FLP;
    // Static because cg_chip keeps pointing at it after the test body ends.
    static chip_info_t chip;
    chip = cg_zep18Chip();
    chip.c_stackdepth = 3;
    cg_chip = &chip;
    // Profiling needs one free stack level: depth 2 of 3 passes, depth 3 of 3 does not. The
    // refusal also takes back the S_PROFILE flag set by the earlier success.
    fn->s_depth = 2;
    EXPECT_TRUE(symCanProfile(fn, true));
    EXPECT_TRUE(fn->s_flags & S_PROFILE);
    fn->s_depth = 3;
    EXPECT_FALSE(symCanProfile(fn, true));
    EXPECT_FALSE(fn->s_flags & S_PROFILE);
    EXPECT_EQ(cg_count("insufficient h/w stack to profile function \"g\""), 1);
}

TEST_F(SymTest, MessagesAtASymbolLeaveTheReaderPosition)
{
    lexSetFile("cur.c");
    lex_state.curline = 5;
    sym_symbol_t *s = symAlloc();
    s->s_filename = "decl.c";
    s->s_line = 9;
    symAlert(714, s);
    ASSERT_EQ(cg_lines.size(), 1u);
    EXPECT_NE(cg_lines[0].find("decl.c"), std::string::npos);
    EXPECT_NE(cg_lines[0].find("9"), std::string::npos);
    EXPECT_STREQ(lex_state.curfile, "cur.c");
    // Unlike symAlert, which restores the reader's position after the message, this call leaves it
    // at the symbol.
    symSetMsgPos(s);
    EXPECT_STREQ(lex_state.curfile, "decl.c");
    EXPECT_EQ(lex_state.curline, 9u);
}

TEST_F(SymTest, LevelNamesAndCopies)
{
    sym_symbol_t *fn = function("_h");
    // s_levels is a bit mask. A single bit above bit 0 gives a name from its position, so 0x4 is
    // "i2"; several bits, or bit 0 alone, give an empty name.
    fn->s_levels = 0x4;
    EXPECT_STREQ(symLevelName(fn), "i2");
    fn->s_levels = 0x5;
    EXPECT_STREQ(symLevelName(fn), "");
    fn->s_levels = 0x1;
    EXPECT_STREQ(symLevelName(fn), "");
    sym_symbol_t *copy = function("_h_i2");
    // The list is indexed by level number, so two null entries are needed to put the copy at index
    // 2, where mask 4 finds it.
    fn->s_levelcopies = vec_new();
    vec_add(fn->s_levelcopies, nullptr);
    vec_add(fn->s_levelcopies, nullptr);
    vec_add(fn->s_levelcopies, copy);
    EXPECT_EQ(symLevelCopy(fn, 4), fn);
    pointGraphCompleted = true;
    EXPECT_EQ(symLevelCopy(fn, 4), copy);
    // Mask 2 leads to index 1, which holds null, so the function itself is the answer.
    EXPECT_EQ(symLevelCopy(fn, 2), fn);
}

} // namespace
