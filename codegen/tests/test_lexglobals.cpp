// Global objects after the reader: initializers read from "[i" records and
// their sizes, the object lists, the floating-constant table, the line map
// and the directives.
#include <string>

#include "alert.h"
#include "cg_emit.h"
#include "cg_settings.h"
#include "cg_target.h"
#include "lex.h"
#include "space_fixture.h"
#include "stringcache.h"
#include "trees_walk.h"

namespace {

class ObjListTest : public SpaceTest {
protected:
    void SetUp() override
    {
        SpaceTest::SetUp();
        spaces({"1:DATA:0@BANK0=060h-0FFh", "1:CODE:0@ROM=0h-7FFFh"});
        lex_state.clearlist = lex_state.initlist = lex_state.keptlist = nullptr;
        at("x.c", 1);
    }

    // Records of one input; the position as a marker would set it.
    static void feed(const char *text)
    {
        lex_input_t in{};
        in.text = text;
        in.remaining = LEX_UNLIMITED;
        lexParse(&in);
    }
    static void at(const char *file, uint32_t line)
    {
        lexSetFile(file);
        lex_state.curline = line;
    }
    // Looks through qualifier wrappers; a result of 0 means either no array or an array still
    // without a dimension.
    static uint32_t dimOf(const char *name)
    {
        sym_type_t *t = symLookup(name)->s_type;
        while (t->t_item == T_QUAL)
            t = t->t_sub;
        return t->t_item == T_ARRAY ? t->t_dim : 0;
    }
};

std::string dirWritten;
void captureDirective(const char *text, size_t n)
{
    dirWritten.append(text, n);
}

TEST_F(ObjListTest, ScalarInitialisedDifferentlyByTwoInputsNamesTheFirst)
{
    at("a.c", 3);
    feed("[v _x `i 1 e ] [i _x 5 ] [v _w `i 1 e ] [i _w 2 ]");
    at("b.c", 7);
    feed("[v _x `i 1 e ] [i _x 6 ] [v _w `i 1 e ] [i _w 2 ]");
    // The place in the message is where the stored value came from, so the position is set before
    // each feed. _w gets 2 from both inputs and stays silent, which keeps the (1478) count at one.
    EXPECT_EQ(cg_count("initial value for \"x\" differs to that in a.c:3"), 1);
    EXPECT_EQ(cg_count("(1478)"), 1);
    EXPECT_EQ(symLookup("_x")->s_init->t_val, 6); // the later value stands
    at("c.c", 9);
    // The zero is compared with the stored 6 before it is dropped as a zero value: the message now
    // names b.c:7, where the 6 came from, and s_init stays 6.
    feed("[i _y 1 ] [i _x 0 ]");
    EXPECT_EQ(cg_count("(714)"), 1); // _y was never declared
    EXPECT_EQ(cg_count("differs to that in b.c:7"), 1); // a zero still differs
    EXPECT_EQ(symLookup("_x")->s_init->t_val, 6);
}

TEST_F(ObjListTest, AggregateInitialisedDifferentlyByTwoInputs)
{
    at("a.c", 4);
    feed("[v _a `i 3 e ] [i _a :U 0 1 2 3 .. ] [i _a :U 0 1 2 3 .. ]");
    EXPECT_EQ(cg_count("(1478)"), 0);
    feed("[i _a :U 0 1 2 4 .. ]");
    EXPECT_EQ(cg_count("differs to that in a.c:4"), 1);
    feed("[i _a :U 0 1 2 .. ]");
    EXPECT_EQ(cg_count("differs to that in null:4"), 1);
}

TEST_F(ObjListTest, ArrayWithoutDimensionTakesItFromItsInitializer)
{
    feed("[v _a `i -> 0 `ux e ] [i _a :U 0 1 2 3 .. ]");
    // The 0 after :U is the opener's label, not an element, so 1 2 3 gives three elements, 6 bytes
    // at 2 each. For _s the closing 0 does count.
    EXPECT_EQ(dimOf("_a"), 3u);
    EXPECT_EQ(symSize(symLookup("_a")), 6u);
    feed("[v _s `Cc -> 0 `ux e ] [i _s :U 0 104 105 0 .. ]");
    EXPECT_EQ(dimOf("_s"), 3u);
    // An element of size 0 gives no dimension.
    feed("[v _b `b -> 0 `ux e ] [i _b :U 0 1 .. ]");
    EXPECT_EQ(cg_count("(1082)"), 1);
}

TEST_F(ObjListTest, ZeroValuesOfNonConstVariablesAreNotKept)
{
    struct Case {
        const char *type;
        const char *value;
        bool kept;
    };
    // A zero is dropped only if the object is not const, since cleared storage already holds it.
    // -0.0 is kept because its sign bit is set, and an array counts as zero only if every element
    // is; in :U 0 0 0 .. the first 0 is the opener's label.
    const Case cases[] = {
        {"i", "0", false},          {"d", ".0.0", false}, {"l", "-> 0 `l", false},
        {"d", ".-0.0", true},       {"i", "1", true},     {"Ci", "0", true},
        {"i", ":U 0 0 0 ..", false}, {"Ci", ":U 0 0 0 ..", true}, {"i", ":U 0 0 1 ..", true},
    };
    int n = 0;
    for (const Case &c : cases) {
        const std::string name = "_v" + std::to_string(n++);
        const bool array = c.value[0] == ':';
        feed(("[v " + name + " `" + c.type + (array ? " 2" : " 1") + " e ] [i " + name + " " + c.value + " ]").c_str());
        EXPECT_EQ(symLookup(name.c_str())->s_init != nullptr, c.kept) << c.type << " " << c.value;
    }
    EXPECT_EQ(cg_lines.size(), 0u);
}

TEST_F(ObjListTest, ObjectsGoToTheirLists)
{
    // The count after the type tells the cases apart: 0 e declares only, 1 e defines, 3 e makes an
    // array of three, and e@ gives a fixed address.
    feed("[v _i `i 1 e ] [i _i 3 ] [v _c `Ci 1 e ] [i _c 3 ] [v _z `i 1 e ] [v _p `Si 1 e ] "
         "[v _e `i 0 e ] [v _ec `Ci 0 e ] [v _port `uc 1 e@3968 ] [v _q `*i 1 e ]");
    feed("[v _t `Ci 3 e ]");
    lexFlushAllocList();
    // The list of all globals outlives the pending list.
    EXPECT_EQ(vec_size(lex_state.alloclist), 0u);
    EXPECT_EQ(vec_size(lex_state.globals), 9u);
    struct Case {
        const char *name;
        vec_t *list;
    };
    // Const wins over having a value: _c is initialised yet goes to constlist, while _i goes to
    // initlist. The S qualifier and a fixed address both lead to keptlist. _e, only declared,
    // still gets a list.
    const Case cases[] = {
        {"_i", lex_state.initlist},  {"_c", lex_state.constlist}, {"_z", lex_state.clearlist},
        {"_p", lex_state.keptlist},  {"_e", lex_state.clearlist}, {"_ec", lex_state.constlist},
        {"_port", lex_state.keptlist}, {"_q", lex_state.clearlist}, {"_t", lex_state.constlist},
    };
    for (const Case &c : cases) {
        sym_symbol_t *s = symLookup(c.name);
        EXPECT_EQ(s->s_initlist, c.list) << c.name;
        EXPECT_TRUE(c.list && vec_contains(c.list, s)) << c.name;
    }
    // Constant data loses its qualifier; only _t, defined here without a
    // value, is reported.
    EXPECT_EQ(typeQuals(symLookup("_t")->s_type) & Q_CONST, 0u);
    EXPECT_EQ(cg_count("(746) object \"_t\" qualified const but not initialized"), 1);
    EXPECT_EQ(cg_count("(746)"), 1);
    EXPECT_EQ(symLookup("_t")->s_space, sym_codespace);
    // Declared-only and absolute objects do not count.
    EXPECT_EQ(lex_totals.clearsize, 2u + symSize(symLookup("_q")));
    EXPECT_EQ(lex_totals.keptsize, 2u);
    EXPECT_EQ(lex_totals.initsize, 2u);
    EXPECT_EQ(lex_totals.constsize, 8u);
    // A second round takes only what is new.
    feed("[v _n `i 1 e ]");
    // The flush emptied the pending list, so only _n is sorted here; _t is not looked at again and
    // the (746) count stays at 1.
    lexPrepareGlobals();
    EXPECT_EQ(symLookup("_n")->s_initlist, lex_state.clearlist);
    EXPECT_EQ(cg_count("(746)"), 1);
}

TEST_F(ObjListTest, GlobalObjectOrder)
{
    feed("[v _small `c 1 e ] [v _big `l 1 e ] [v _mid1 `i 1 e ] [v _mid2 `i 1 e ] [v _taken `l 1 e ]");
    symLookup("_taken")->s_flags2 |= S2_ADDRTAKEN;
    lexFlushAllocList();
    std::string order;
    for (uint32_t i = 0; i < vec_size(lex_state.clearlist); i++)
        order += symName(static_cast<sym_symbol_t *>(vec_elementAt(lex_state.clearlist, i))) + std::string(" ");
    // Larger objects come first; of the two ints, the one declared later leads. _taken is as large
    // as _big but goes last, because its address is taken.
    EXPECT_EQ(order, "_big _mid2 _mid1 _small _taken ");
}

TEST_F(ObjListTest, InitializerSizes)
{
    // struct { int a; char b[3]; unsigned f:3; unsigned g:4; long h; }
    feed("[s S1 `i 1 `c 3 :3 `ui 1 :4 `ui 1 `l 1 ]");
    feed("[v _s `S1 1 e ] [v _u `S1 1 e ] [v _bits `b 1 e ] [v _k `i 2 e ]");
    sym_symbol_t *s = symLookup("_s");
    // 2 for a, 3 for b, one byte shared by the 3-bit and 4-bit fields, and 4 for h make 10.
    ASSERT_EQ(symSize(s), 10u);
    set_maxerrors(1000); // every case has its errors
    struct Case {
        const char *name;
        const char *list;
        uint32_t size;
        const char *message;
    };
    // A size is expected even where a message is given. _k is int[2], and three values are still
    // all counted: 3 times 2 is 6. The value 9 needs four bits and so does not fit the 3-bit
    // field, whose largest value is 7.
    const Case cases[] = {
        {"_s", ":U 0 :U 0 1 .. :U 1 7 8 .. :U 2 5 .. :U 3 15 .. :U 4 9 .. ..", 10, nullptr},
        {"_s", ":U 0 :U 0 1 .. ..", 10, nullptr},              // the rest padded
        {"_s", ":U .. :U 1 7 8 9 .. ..", 10, nullptr},         // any opener of the group
        {"_s", ":U 0 :U 2 9 .. ..", 10, "(1376) initial value (9) too large for bitfield width (3)"},
        {"_s", ":U 0 :U 1 1 2 3 4 .. ..", 10, "(240)"},
        {"_s", ":U 0 :U 1 1 .. :U 0 2 .. ..", 10, "(713)"},   // members out of order
        {"_s", ":U 0 :U 0 1 ..", 10, "(714)"},                 // cut short
        {"_k", ":U 0 1 2 3 ..", 6, "(240)"},
        {"_k", ":U 0 1 :U 0 2 .. ..", 4, "(713)"},
        {"_bits", "1", 0, "(732)"},
    };
    for (const Case &c : cases) {
        cg_lines.clear();
        sym_symbol_t *v = symLookup(c.name);
        // Each case needs a symbol without a value: a leftover one would be compared with the new
        // list and reported as differing. The tree is freed before the pointer to it is dropped.
        if (v->s_init)
            nodeFreeTree(v->s_init);
        v->s_init = nullptr;
        feed((std::string("[i ") + c.name + " " + c.list + " ]").c_str());
        ASSERT_NE(v->s_init, nullptr) << c.list;
        EXPECT_EQ(initSize(v), c.size) << c.list;
        if (c.message)
            EXPECT_GE(cg_count(c.message), 1) << c.list;
        else
            EXPECT_EQ(cg_lines.size(), 0u) << c.list << ": " << cg_lines[0];
    }
}

TEST_F(ObjListTest, ChainOfCellsSizesLikeTheList)
{
    // The same list as COMMA cells, element on the left.
    feed("[v _k `i 4 e ] [i _k :U 0 1 2 3 .. ]");
    sym_symbol_t *k = symLookup("_k");
    ASSERT_TRUE(initIsList(k->s_init));
    trees_node_t *chain = nullptr, **tail = &chain;
    for (uint32_t i = 0; i < vec_size(k->s_init->t_args); i++) {
        trees_node_t *cell = nodeAlloc();
        cell->t_op = COMMA;
        cell->t_left = static_cast<trees_node_t *>(vec_elementAt(k->s_init->t_args, i));
        *tail = cell;
        tail = &cell->t_right;
    }
    // The three values take 6 bytes and the rest of the int[4] is padded, so the walk gives 8, as
    // it would for the list.
    EXPECT_EQ(initWalk(k->s_type, chain, false, false, k), 8u);
    EXPECT_EQ(cg_lines.size(), 0u);
    EXPECT_EQ(initWalk(typeParse("i"), chain, false, false, nullptr), 2u); // a scalar's value is the tree
}

TEST_F(ObjListTest, AddressInAnInitializerIsTaken)
{
    // In _q the address sits under a +, so the search for it has to go down into the expression
    // and not just look at its top.
    feed("[v _x `i 1 e ] [v _arr `i 4 e ] [v _p `*i 1 e ] [i _p &U _x ] [v _q `*i 1 e ] [i _q + &U _arr 4 ]");
    EXPECT_TRUE(symLookup("_x")->s_flags2 & S2_ADDRTAKEN);
    EXPECT_TRUE(symLookup("_arr")->s_flags2 & S2_ADDRTAKEN);
}

TEST_F(ObjListTest, FloatConstantTableKeysOnValueSizeAndQualifiers)
{
    sym_type_t *wide = typeNew(T_BASIC);
    *wide = *type_double;
    wide->t_size = 4;
    auto fconst = [](double v, sym_type_t *t) {
        trees_node_t *n = nodeAlloc();
        n->t_op = FCONST;
        n->t_fval = v;
        n->t_type = t;
        return n;
    };
    // Indices count from 1 in order of first use; a repeated constant returns its old index.
    EXPECT_EQ(lexFconstIndex(fconst(1.5, type_double)), 1u);
    EXPECT_EQ(lexFconstIndex(fconst(2.0, type_double)), 2u);
    EXPECT_EQ(lexFconstIndex(fconst(1.5, type_double)), 1u);
    EXPECT_EQ(lexFconstIndex(fconst(1.5, wide)), 3u);
    EXPECT_EQ(lexFconstIndex(fconst(1.5, typeAddQuals(type_double, Q_CONST))), 4u);
    // -0.0 == 0.0 holds, so the table cannot rely on == alone, or the two zeros would share an
    // entry and lose the sign.
    EXPECT_EQ(lexFconstIndex(fconst(-0.0, type_double)), 5u);
    EXPECT_EQ(lexFconstIndex(fconst(0.0, type_double)), 6u);
    ASSERT_EQ(lexFconstCount(), 6u);
    EXPECT_EQ(lexFconstAt(3)->size, 4u);
    EXPECT_EQ(lexFconstAt(7), nullptr);
}

TEST_F(ObjListTest, LineMapGivesTheLastEntryAtOrBeforeALine)
{
    int items[4];
    at("a.c", 10);
    lexLineMapAdd(&items[0]);
    at("a.c", 20);
    lexLineMapAdd(&items[1]);
    at("a.c", 5);
    lexLineMapAdd(&items[2]); // later in recording order, earlier line
    at("b.c", 1);
    lexLineMapAdd(&items[3]);
    EXPECT_EQ(lexLineMapFind("a.c", 4), nullptr);
    EXPECT_EQ(lexLineMapFind("a.c", 7), &items[2]);
    EXPECT_EQ(lexLineMapFind("a.c", 15), &items[2]);
    EXPECT_EQ(lexLineMapFind("a.c", 25), &items[2]);
    EXPECT_EQ(lexLineMapFind("b.c", 1), &items[3]);
    EXPECT_EQ(lexLineMapFind("c.c", 1), nullptr);
}

class DirectiveLineTest : public ObjListTest {
protected:
    void SetUp() override
    {
        ObjListTest::SetUp();
        dirWritten.clear();
        emit_reset();
        emit_setWriter(captureDirective);
    }
    void TearDown() override
    {
        emit_reset();
        suppress_output = false;
        ObjListTest::TearDown();
    }
};

TEST_F(DirectiveLineTest, FileAndLineOnlyWhenTheyChange)
{
    asmOutputName = "out.as";
    struct Step {
        uint32_t line;
        const char *file;
        bool force;
        const char *text;
    };
    // Each step is judged against the position the ones before it left, so their order matters.
    // 65547 is 65536 + 11, the same as 11 in 16 bits. For the output file itself # replaces the
    // number, yet the change of line from 7 to 8 still writes a directive.
    const Step steps[] = {
        {10, "a.c", false, "\tfile\t\"a.c\"\n\tline\t10\n"},
        {10, "a.c", false, ""},
        {11, "a.c", false, "\tline\t11\n"},
        {11, "a.c", true, "\tfile\t\"a.c\"\n\tline\t11\n"},
        {65547, "a.c", false, ""}, // lines compare as 16 bits
        {3, "b.c", false, "\tfile\t\"b.c\"\n\tline\t3\n"},
        {7, "out.as", false, "\tfile\t\"out.as\"\n\tline\t#\n"},
        {8, "out.as", false, "\tline\t#\n"},
        {3, "b.c", false, "\tfile\t\"b.c\"\n\tline\t3\n"},
        {4, "", false, ""},
    };
    for (const Step &s : steps) {
        dirWritten.clear();
        lexEmitFileLine(s.line, s.file, s.force);
        EXPECT_EQ(dirWritten, s.text) << s.line << " " << s.file;
    }
    // A silent run neither writes nor moves the position on.
    suppress_output = true;
    lexEmitFileLine(20, "c.c", false);
    suppress_output = false;
    dirWritten.clear();
    // b.c:3 is still the position last written: neither the empty name nor the suppressed c.c:20
    // replaced it, so nothing comes out.
    lexEmitFileLine(3, "b.c", false);
    EXPECT_EQ(dirWritten, "");
}

TEST_F(DirectiveLineTest, EndLabelOncePerName)
{
    feed("[v _x `i 1 e ] [v _y `i 1 e ]");
    suppress_output = true;
    // While suppressed, the call writes nothing and does not mark _x as done; otherwise the next
    // call would leave its label out.
    emitEndLabel(symLookup("_x"));
    suppress_output = false;
    emitEndLabel(symLookup("_x"));
    emitEndLabel(symLookup("_y"));
    emitEndLabel(symLookup("_x"));
    EXPECT_EQ(dirWritten, "\tglobal __end_of_x\n__end_of_x:\n\tglobal __end_of_y\n__end_of_y:\n");
}

} // namespace

#include "lex_pragma.h"
#include "optim_func.h"

namespace {

class FuncRecordTest : public ObjListTest {
protected:
    // The function and the records before it as one stream (a stream
    // starts at the main level, without "?" functions).
    optim_func_t *begin(const char *name, const std::string &before = "", uint32_t levels = 1, uint32_t level = 1)
    {
        feed((before + " [v " + name + " `(v 1 e ]").c_str());
        // Set after the feed, which starts at the main level, and before beginFunction, which
        // takes both into the function's record.
        lex_pragma_state.intlevels = levels;
        intlevel = level;
        return beginFunction(symLookup(name));
    }
    static vec_t *listOf(const char *text)
    {
        lex_input_t in{};
        in.text = text;
        in.remaining = LEX_UNLIMITED;
        vec_t *nodes = vec_new();
        lexReadExpr(&in, nodes);
        return nodes;
    }
    static std::string savedText(optim_func_t *fp, uint32_t i)
    {
        // The saved prefix list is built back into a tree and printed, so the text also shows that
        // the list is complete; each node carries its type after a backquote.
        auto *saved = static_cast<vec_t *>(vec_elementAt(fp->f_stmts, i));
        return treePrefixText(nodeBuildFromList(saved));
    }
};

TEST_F(FuncRecordTest, BodyOpensItsRecordAtTheCurrentLevel)
{
    optim_func_t *fp = begin("_f", "", 1 | 4, 2);
    sym_symbol_t *f = symLookup("_f");
    ASSERT_NE(fp, nullptr);
    EXPECT_EQ(f->s_func, fp);
    EXPECT_EQ(fp->f_funcsym, f);
    EXPECT_EQ(fp->f_levels, 5u);
    EXPECT_EQ(fp->f_intlevel, 2u);
    EXPECT_EQ(f->s_deflevels, 2u);
    for (void *made : {static_cast<void *>(fp->f_stmts), static_cast<void *>(fp->f_trees),
                       static_cast<void *>(fp->f_blocks), static_cast<void *>(fp->f_cfg),
                       static_cast<void *>(fp->f_labelblk), static_cast<void *>(fp->f_map3),
                       static_cast<void *>(fp->f_usedregs), static_cast<void *>(f->s_regs)})
        EXPECT_NE(made, nullptr);
    EXPECT_EQ(vec_size(fp->f_trees), 0u);

    // Bodies come before the pointer graph is complete.
    set_alert_output(nullptr);
    feed("[v _g `(v 1 e ]");
    // Set only once _g has been declared. beginFunction then ends the process with status 1, but
    // in the death test's child, so the parent goes on and has to clear the flag itself.
    pointGraphCompleted = true;
    EXPECT_EXIT(beginFunction(symLookup("_g")), ::testing::ExitedWithCode(1), "");
    pointGraphCompleted = false;
}

TEST_F(FuncRecordTest, ExpressionLinesAreKeptAsOneNodeListPerSimpleStatement)
{
    optim_func_t *fp = begin("_f", "[v _x `i 1 e ] [v _y `i 1 e ] [v _q `(i 0 e? ]");
    funcAddExpr(fp, listOf("= _x + _y 1"));
    ASSERT_EQ(vec_size(fp->f_stmts), 1u);
    EXPECT_EQ(vec_size(static_cast<vec_t *>(vec_elementAt(fp->f_stmts, 0))), 5u);
    EXPECT_EQ(savedText(fp, 0), "=`i _x`i +`i _y`i 1`i");
    // A sequence lowers into two statements, each with its own list.
    funcAddExpr(fp, listOf(", = _x 1 = _y 2"));
    // One statement from before and two from the sequence; the comma itself is not stored.
    ASSERT_EQ(vec_size(fp->f_stmts), 3u);
    EXPECT_EQ(savedText(fp, 1), "=`i _x`i 1`i");
    EXPECT_EQ(savedText(fp, 2), "=`i _y`i 2`i");
    // A call of a function declared with "?" is flagged.
    funcAddExpr(fp, listOf("= _x ( _q .."));
    auto *saved = static_cast<vec_t *>(vec_elementAt(fp->f_stmts, vec_size(fp->f_stmts) - 1));
    bool flagged = false;
    for (uint32_t i = 0; i < vec_size(saved); i++) {
        auto *n = static_cast<trees_node_t *>(vec_elementAt(saved, i));
        if (n->t_op == ID && n->t_sym == symLookup("_q"))
            flagged = (n->t_flag & NODE_NOPROTO) != 0;
    }
    EXPECT_TRUE(flagged);
}

TEST_F(FuncRecordTest, FirstLabelIsTheEntryLabel)
{
    optim_func_t *fp = begin("_f");
    trees_node_t *entry = readTree(":U 1");
    trees_node_t *other = readTree(":U 2");
    funcAddTree(fp, entry);
    funcAddTree(fp, other);
    // The first :U tree is kept here and left out of f_trees, so the body starts with the second
    // one. Both checks compare pointers: the trees themselves are stored, not copies.
    EXPECT_EQ(fp->f_entrylabel, entry);
    ASSERT_EQ(vec_size(fp->f_trees), 1u);
    EXPECT_EQ(vec_elementAt(fp->f_trees, 0), other);
}

} // namespace
