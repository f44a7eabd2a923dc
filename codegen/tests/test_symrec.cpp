// Symbol records read from p1 text in memory.
#include <sys/wait.h>

#include <string>

#include "alert.h"
#include "cg_fixture.h"
#include "cg_interim.h"
#include "cg_settings.h"
#include "lex.h"
#include "space_fixture.h"
#include "stringcache.h"

namespace {

// Records are fed as text and the tests look at the symbols and messages that result. One data
// range and one code range are defined for them.
class SymrecTest : public SpaceTest {
protected:
    void SetUp() override
    {
        SpaceTest::SetUp();
        spaces({"1:DATA:0@BANK0=060h-0FFh", "1:CODE:0@ROM=0h-7FFFh"});
    }
};

// One record's text after its "[v", "[s", "[u", "[c" or "[n".
void symrecFeed(const char *kind, const char *text)
{
    // The text is borrowed, not copied, so it must live until the parser returns. No length limit
    // is set; the closing bracket ends a record.
    lex_input_t in{};
    in.text = text;
    in.remaining = LEX_UNLIMITED;
    // Only the first letter selects the parser. Structures and unions share one and are told apart
    // by the kind passed on, while any letter not listed is read as a names record.
    switch (kind[0]) {
    case 'v':
        symParseVar(&in);
        break;
    case 's':
    case 'u':
        symParseStruct(&in, kind);
        break;
    case 'c':
        symParseEnum(&in);
        break;
    default:
        symParseNames(&in);
        break;
    }
}

// A conversion of a constant folded to the constant, as the folding code does.
trees_node_t *symrecFoldConv(trees_node_t *n)
{
    // Only a conversion directly above a constant is folded; anything else, null included, comes
    // back unchanged. The constant takes the type of the conversion, or failing that of its right
    // operand, and its value is not adjusted.
    if (n && n->t_op == CONV && n->t_left && n->t_left->t_op == CONST) {
        trees_node_t *c = n->t_left;
        c->t_type = n->t_type ? n->t_type : n->t_right ? n->t_right->t_type : c->t_type;
        return c;
    }
    return n;
}

// Predicate for EXPECT_EXIT: any exit status but zero is accepted, while death by a signal is not.
bool symrecFailed(int status)
{
    return WIFEXITED(status) && WEXITSTATUS(status) != 0;
}

TEST_F(SymrecTest, ElementCountMakesObjectDeclarationOrArray)
{
    struct Case {
        const char *count;
        bool declonly;
        uint32_t item;
        uint32_t dim;
    };
    // The bare count decides the form: 1 is a plain object, 0 only declares, and a larger number
    // makes an array of that dimension.
    const Case cases[] = {
        {"1", false, T_BASIC, 0},
        {"0", true, T_BASIC, 0},
        {"2", false, T_ARRAY, 2},
    };
    int i = 0;
    for (const Case &c : cases) {
        // Each case gets a name of its own, or the later records would be merged with the first as
        // redeclarations.
        std::string name = "_v" + std::to_string(i++);
        std::string text = name + " `i " + c.count + " e ]";
        symrecFeed("v", text.c_str());
        sym_symbol_t *s = symLookup(name.c_str());
        ASSERT_NE(s, nullptr) << c.count;
        EXPECT_EQ((s->s_flags & S_DECLONLY) != 0, c.declonly) << c.count;
        EXPECT_EQ(typeUnqual(s->s_type)->t_item, c.item) << c.count;
        if (c.item == T_ARRAY) {
            EXPECT_EQ(typeUnqual(s->s_type)->t_dim, c.dim);
        }
        EXPECT_EQ(s->s_storage, GLOBVAR);
    }
    EXPECT_EQ(alert_has_errors(), 0) << (cg_lines.empty() ? "" : cg_lines[0]);
}

TEST_F(SymrecTest, SizeTypeCountOfOneIsAnArrayOfOne)
{
    // The count arrives as a conversion tree and is constant only after folding, so the hook must
    // be in place before the record is read.
    cg_interim.reduceExpr = symrecFoldConv;
    // Checks the hook by itself first. If it did not yield a constant of type_x, the array check
    // below would say nothing about the type of the count.
    trees_node_t *probe = symrecFoldConv(readTree("-> 1 `x"));
    ASSERT_EQ(probe->t_op, CONST);
    ASSERT_EQ(probe->t_type, type_x);
    // The type of the count matters here: a 1 of type x makes an array of one element, where a
    // bare 1 makes a plain object.
    symrecFeed("v", "_a `c -> 1 `x e ]");
    sym_symbol_t *s = symLookup("_a");
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(typeUnqual(s->s_type)->t_item, T_ARRAY);
    EXPECT_EQ(typeUnqual(s->s_type)->t_dim, 1u);
}

TEST_F(SymrecTest, BadCountsReportAndDeclareOnly)
{
    cg_interim.reduceExpr = symrecFoldConv;
    symrecFeed("v", "_n `c -> -3 `x e ]");
    EXPECT_EQ(cg_count("array dimension must be larger than zero"), 1);
    // The count names the variable from the record before, so it is a valid expression but not a
    // constant.
    symrecFeed("v", "_m `c _n e ]");
    EXPECT_EQ(cg_count("element count must be constant expression"), 1);
    for (const char *name : {"_n", "_m"}) {
        sym_symbol_t *s = symLookup(name);
        ASSERT_NE(s, nullptr) << name;
        // Never a huge array: a bad count only declares.
        EXPECT_NE(typeUnqual(s->s_type)->t_item, T_ARRAY) << name;
        EXPECT_TRUE(s->s_flags & S_DECLONLY) << name;
    }
}

TEST_F(SymrecTest, FatalRecordErrorsEndTheRun)
{
    // EXPECT_EXIT matches its pattern against the child's stderr, so the messages must not go to
    // the captured lines.
    set_alert_output(nullptr);
    EXPECT_EXIT(symrecFeed("v", "_q `i 1 Q ]"), symrecFailed, "bad storage class");
    EXPECT_EXIT(symrecFeed("v", "_q `i 1 e junk ]"), symrecFailed, "bad variable syntax in intermediate code");
    // The whole block runs in the child process, so neither _x nor the changed file position
    // reaches this one. The position expected in the message is that of the first declaration. Its
    // parentheses are escaped because the text is a regular expression.
    EXPECT_EXIT(
        {
            lexSetFile("a.c");
            lex_state.curline = 3;
            symrecFeed("v", "_x `i 0 e ]");
            symrecFeed("v", "_x `l 0 e ]");
        },
        symrecFailed, "conflicting declarations for variable \"_x\" \\(a.c:3\\)");
}

TEST_F(SymrecTest, StaticLocalsAreNamedAfterTheirFunction)
{
    symrecFeed("v", "_main `(i 1 e ]");
    // The level is set by hand because no braces are read. The function record before it has
    // already made _main the current function, whose name goes into those of the statics.
    lex_state.level = 2;
    symrecFeed("v", "F1 `i 1 s count ]");
    symrecFeed("v", "F2 `i 1 s count ]");
    sym_symbol_t *main = symLookup("_main");
    ASSERT_NE(main, nullptr);
    ASSERT_EQ(lex_state.curfunc, main);
    sym_symbol_t *a = symLookup("F1"), *b = symLookup("F2");
    ASSERT_TRUE(a && b);
    EXPECT_STREQ(a->s_basename, "main@count");
    // The second "count" finds "main@count" taken and has its serial added.
    EXPECT_EQ(std::string(b->s_basename), "main@count_" + std::to_string(b->s_serial));
    ASSERT_NE(main->s_statics, nullptr);
    EXPECT_EQ(vec_size(main->s_statics), 2u);
}

TEST_F(SymrecTest, DefinitionAfterDeclarationIsOneDefinedSymbol)
{
    lexSetFile("h.h");
    lex_state.curline = 1;
    symrecFeed("v", "_k `i 0 e ]");
    sym_symbol_t *decl = symLookup("_k");
    lexSetFile("a.c");
    lex_state.curline = 7;
    symrecFeed("v", "_k `Ci 1 e ]");
    sym_symbol_t *k = symLookup("_k");
    // The definition reuses the symbol of the declaration, so pointers taken earlier stay valid.
    // It drops S_DECLONLY and takes over the position and the const of the defining record.
    EXPECT_EQ(k, decl);
    EXPECT_FALSE(k->s_flags & S_DECLONLY);
    EXPECT_STREQ(k->s_filename, "a.c");
    EXPECT_EQ(k->s_line, 7u);
    EXPECT_TRUE(typeQuals(k->s_type) & Q_CONST);
    EXPECT_EQ(alert_has_errors(), 0) << (cg_lines.empty() ? "" : cg_lines[0]);
}

TEST_F(SymrecTest, SecondFunctionDefinitionIsReported)
{
    symrecFeed("v", "_f `(v 1 e ]");
    // Only a marker that is not null; it must never be followed, and so it is cleared before the
    // fixture tears down.
    symLookup("_f")->s_func = reinterpret_cast<optim_func_t *>(1); // a body was read
    symrecFeed("v", "_f `(v 1 e ]");
    EXPECT_EQ(cg_count("function \"_f\" redefined"), 1);
    symLookup("_f")->s_func = nullptr;
}

TEST_F(SymrecTest, StructureAndUnionSizes)
{
    // The union takes the size of its largest member, 4 bytes for the long. The structure below
    // adds them up without padding: 1 + 4 = 5.
    symrecFeed("u", "S1 `l 1 `c 1 ]");
    symrecFeed("s", "S2 `c 1 `l 1 ]");
    EXPECT_EQ(typeSize(symLookup("S1")->s_type), 4u);
    EXPECT_EQ(typeSize(symLookup("S2")->s_type), 5u);
    EXPECT_TRUE(symLookup("S1")->s_flags & S_UNIONTAG);
}

TEST_F(SymrecTest, SameStructureOfTwoUnitsSharesTheFirstTag)
{
    symrecFeed("s", "S1 `c 1 `i 1 ]");
    // Member names come in a record of their own, after the one with the types. Both S1 and S2 get
    // the same two records here.
    symrecFeed("n", "S1 pt x y ]");
    symrecFeed("s", "S2 `c 1 `i 1 ]");
    symrecFeed("n", "S2 pt x y ]");
    // The streamed text is evaluated only when the check fails, so cg_lines[0] is not read from an
    // empty vector.
    EXPECT_TRUE(cg_lines.empty()) << cg_lines[0];
    sym_symbol_t *first = symLookup("S1");
    // A plain lookup still finds S2 itself, with a link to S1; symFindOrCreate follows that link.
    EXPECT_EQ(symLookup("S2")->s_tagdef, first);
    EXPECT_EQ(symFindOrCreate("S2"), first);
    EXPECT_EQ(first->s_basename, std::string("S") + std::to_string(first->s_serial) + "pt");
    EXPECT_STREQ(typeMembAt(first->s_type, 1)->s_realname, "y");
}

TEST_F(SymrecTest, NamesOfAnUndeclaredTagAreSkipped)
{
    symrecFeed("v", "_plain `i 1 e ]");
    // A name that exists but is no tag is refused just like one that does not exist, with one
    // message each.
    symrecFeed("n", "_plain pt x y ]");
    symrecFeed("n", "S77 pt x y ]");
    EXPECT_EQ(cg_count("bad intermediate code"), 2);
    // Nothing is left pushed back, so a following record would start cleanly.
    EXPECT_EQ(lex_state.pushedback, nullptr);
}

TEST_F(SymrecTest, SpecifierGroups)
{
    lex_state.specdefs = hash_new(5, hash_strhash, hash_strcmp);
    // These live on the stack while the table holds their addresses, so the table must be freed
    // and its pointer cleared before the test returns.
    sym_spec_t one{"near_call", nullptr}, two{"inline_it", nullptr};
    hash_insert(lex_state.specdefs, strcache_dup("T1"), &one);
    hash_insert(lex_state.specdefs, strcache_dup("T12"), &two);
    symrecFeed("v", "_s0 `i ~T0 1 e ]");
    // The group is split at each T, so this is T1 and T12, and the longer number is not cut short.
    symrecFeed("v", "_s2 `i ~T1T12 1 e ]");
    // One unknown member drops the whole group: T5 is missing, so T1 is not attached either.
    symrecFeed("v", "_s3 `i ~T1T5 1 e ]");
    EXPECT_EQ(symLookup("_s0")->s_specs, nullptr);
    ASSERT_NE(symLookup("_s2")->s_specs, nullptr);
    EXPECT_EQ(hash_count(symLookup("_s2")->s_specs), 2u);
    EXPECT_EQ(symLookup("_s3")->s_specs, nullptr);
    EXPECT_EQ(cg_count("bad intermediate code"), 1);
    hash_free(lex_state.specdefs);
    lex_state.specdefs = nullptr;
}

TEST_F(SymrecTest, ExternNamedInSfrsBecomesAbsolute)
{
    // Static because the table stores a pointer to it. The entry is removed at the end since
    // sfr_tab may be shared beyond this test.
    static cg_nameaddr_t port{"_PORTB", 0xf81};
    if (!sfr_tab)
        sfr_tab = hash_new(5, hash_strhash, hash_strcmp);
    hash_insert(sfr_tab, port.name, &port);
    symrecFeed("v", "_PORTB `Vuc 0 e ]");
    symrecFeed("v", "_other `uc 0 e ]");
    sym_symbol_t *s = symLookup("_PORTB");
    EXPECT_TRUE(s->s_flags & ABSADDR);
    EXPECT_EQ(s->s_addr, 0xf81u);
    EXPECT_FALSE(symLookup("_other")->s_flags & ABSADDR);
    hash_remove(sfr_tab, port.name);
}

TEST_F(SymrecTest, AbsoluteObjectLosesItsSection)
{
    lex_state.sections = hash_new(5, hash_strhash, hash_strcmp);
    // Static because _rel keeps a pointer to it in s_section.
    static lex_section_t sec{"mysec", nullptr, 0};
    hash_insert(lex_state.sections, strcache_dup("mysec"), &sec);
    // The address after "e@" makes the object absolute, so its section is dropped with a message.
    // The same record without an address keeps it.
    symrecFeed("v", "_abs `i @Xmysec 1 e@3968 ]");
    symrecFeed("v", "_rel `i @Xmysec 1 e ]");
    EXPECT_EQ(cg_count("__section() does not affect absolute addressed objects"), 1);
    EXPECT_EQ(symLookup("_abs")->s_section, nullptr);
    EXPECT_EQ(symLookup("_abs")->s_addr, 3968u);
    EXPECT_EQ(symLookup("_rel")->s_section, &sec);
    EXPECT_STREQ(symLookup("_rel")->s_alias, "mysec");
    hash_free(lex_state.sections);
    lex_state.sections = nullptr;
}

TEST_F(SymrecTest, EnumerationMembersAndRange)
{
    // Three values give three members; the closing ".." adds none. 300 does not fit in one byte,
    // so the type takes two.
    symrecFeed("c", "E1 0 1 300 .. ]");
    sym_symbol_t *tag = symLookup("E1");
    ASSERT_NE(tag, nullptr);
    EXPECT_EQ(tag->s_class, EDECL);
    EXPECT_EQ(typeMembCount(tag->s_type), 3u);
    EXPECT_EQ(typeSize(tag->s_type), 2u);
    symrecFeed("n", "E1 colour red green blue ]");
    EXPECT_STREQ(typeMembAt(tag->s_type, 2)->s_enumname, "blue");
}

} // namespace

namespace {

// Whole records, as a p1 stream holds them.
void symrecParse(const char *text)
{
    // Unlike symrecFeed, which hands one record's text to one parser, this runs the reader over a
    // stream, braces included.
    lex_input_t in{};
    in.text = text;
    in.remaining = LEX_UNLIMITED;
    lexParse(&in);
}

} // namespace

TEST_F(SymrecTest, FunctionBodyBlocksScopeTheirSymbols)
{
    lexEnterBlock(); // the driver's block around a stream
    // The parameter and the automatic _n sit in the body's block, the static F9 in a nested one.
    // The inner _n hides the global of the same name until the body closes.
    symrecParse("[v _n `i 1 e ]\n"
                "[v _f `(v 1 e ]\n"
                "{\n"
                "[v _p `uc 1 P0 ]\n"
                "[v _n `c 1 a ]\n"
                "{ [v F9 `i 1 s k ] }\n"
                "}\n");
    EXPECT_TRUE(cg_lines.empty()) << cg_lines[0];
    sym_symbol_t *f = symLookup("_f");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(lex_state.level, 1u);
    EXPECT_EQ(lex_state.curfunc, nullptr);
    ASSERT_NE(lex_state.funclist, nullptr);
    EXPECT_TRUE(vec_contains(lex_state.funclist, f));
    // The block's symbols left the table, and the global came back.
    EXPECT_EQ(symLookup("_p"), nullptr);
    EXPECT_EQ(symLookup("F9"), nullptr);
    // Must be the outer object again, which its storage confirms, as the inner one was automatic.
    sym_symbol_t *n = symLookup("_n");
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->s_storage, GLOBVAR);
    // ... while the function still owns them.
    ASSERT_EQ(vec_size(f->s_paramlist), 1u);
    EXPECT_STREQ(static_cast<sym_symbol_t *>(vec_elementAt(f->s_paramlist, 0))->s_lexname, "_p");
    ASSERT_EQ(vec_size(f->s_autolist), 1u);
    auto *autoN = static_cast<sym_symbol_t *>(vec_elementAt(f->s_autolist, 0));
    ASSERT_NE(f->s_statics, nullptr);
    auto *k = static_cast<sym_symbol_t *>(vec_elementAt(f->s_statics, 0));
    EXPECT_STREQ(k->s_basename, "f@k");
    // Each brace pair is a block of its own, so an object of the body and one of the nested block
    // differ here.
    EXPECT_NE(autoN->s_block, k->s_block);
    lexLeaveBlock();
    EXPECT_EQ(lex_state.level, 0u);
}

TEST_F(SymrecTest, DeclaredFunctionHasParametersUntilItsDefinition)
{
    lexEnterBlock();
    // The types after "e" describe the parameters. A mere declaration has no names for them, so
    // they are numbered after the function.
    symrecParse("[v _g `(i 0 e`uc`i ]");
    sym_symbol_t *g = symLookup("_g");
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(vec_size(g->s_paramlist), 2u);
    auto *p0 = static_cast<sym_symbol_t *>(vec_elementAt(g->s_paramlist, 0));
    auto *p1 = static_cast<sym_symbol_t *>(vec_elementAt(g->s_paramlist, 1));
    EXPECT_STREQ(p0->s_basename, "_g$0");
    EXPECT_STREQ(p1->s_basename, "_g$1");
    EXPECT_NE(p0->s_reg, 0u); // one byte, first: in W
    EXPECT_TRUE(p1->s_flags & S_PARAMINMEM);
    EXPECT_EQ(p0->s_owner, g);
    // The definition's own parameter records replace them.
    symrecParse("[v _g `(i 1 e`uc`i ] { [v _a `uc 1 P0 ] [v _b `i 1 P1 ] }");
    EXPECT_TRUE(cg_lines.empty()) << cg_lines[0];
    // Still two, not four: the parameters made from the declaration are gone once the body brings
    // its own.
    ASSERT_EQ(vec_size(g->s_paramlist), 2u);
    EXPECT_STREQ(static_cast<sym_symbol_t *>(vec_elementAt(g->s_paramlist, 0))->s_lexname, "_a");
    EXPECT_STREQ(static_cast<sym_symbol_t *>(vec_elementAt(g->s_paramlist, 1))->s_lexname, "_b");
}

TEST_F(SymrecTest, StrayRecordsAreReportedAndReadingGoesOn)
{
    // Without any block, a close has nothing to leave.
    lexLeaveBlock();
    // The level must stay at 0; it is unsigned, so one more decrement would wrap to a huge value.
    EXPECT_EQ(lex_state.level, 0u);
    lexEnterBlock();
    // A close at file scope, an operator, a non-record spelling and a word.
    symrecParse("} + [\\ junk [f ] [v _ok `i 1 e ]");
    // Five strays give one message each: the brace, the plus, the bracket with a backslash, the
    // word and the empty "[f ]". The valid record after them is still read.
    EXPECT_EQ(cg_count("bad intermediate code"), 5);
    EXPECT_EQ(lex_state.level, 1u);
    EXPECT_NE(symLookup("_ok"), nullptr);
    // The blocks a stream opens itself it may close, down to where it began.
    symrecParse("{ { } } }");
    // Two of the three closes match blocks opened in this text; the third would leave the caller's
    // block and is the only one reported.
    EXPECT_EQ(cg_count("bad intermediate code"), 6);
    EXPECT_EQ(lex_state.level, 1u);
}
