// Expression tree nodes: the pool, equality, constant conversion, masks,
// bit numbers, change counting and the prefix printer.
#include "cg_fixture.h"
#include "cg_settings.h"
#include "lex.h"
#include "qvdebug.h"
#include "sym.h"
#include "trees.h"

namespace {

// Builds small expression trees by hand or from prefix text and checks what the node functions
// make of them. Resetting the node state before each test lets the tests rely on exact counts and
// on which node the pool hands out next. Diagnostics are checked by counting captured output lines
// that contain a given text, so a test that needs a fresh count clears the lines first. Several
// tests steer the code through globals such as the p1 version, the optimizer loop count, the
// interrupt level and the current function, and there the order of statements is part of the test.
class NodeTest : public CodegenTest {
protected:
    void SetUp() override
    {
        CodegenTest::SetUp();
        // ChangeCounting expects 0 before its first allocation, so this comes last, after whatever
        // the base set-up does.
        trees_nodes_reset();
    }
    // Gives a bare node an operator and a parsed type; operands and value stay as nodeAlloc left
    // them for the caller to fill in.
    trees_node_t *typed(uint32_t op, const char *type)
    {
        trees_node_t *n = nodeAlloc();
        n->t_op = op;
        n->t_type = typeParse(type);
        return n;
    }
};

TEST_F(NodeTest, FreedNodesComeBack)
{
    trees_node_t *a = nodeAlloc();
    // The address is reused but the serial is not, so only the serial can tell the new node from
    // the freed one.
    const uint64_t serial = a->t_serial;
    a->t_op = CONST;
    a->t_val = 7;
    // A matched node's code and label must not come back with it.
    a->t_npat = 2;
    a->t_pat[1] = 41;
    a->t_state = 9;
    a->t_label = 12;
    nodeFree(a);
    EXPECT_FALSE(a->t_flag & NODEINUSE);
    trees_node_t *b = nodeAlloc();
    EXPECT_EQ(b, a);
    EXPECT_TRUE(b->t_flag & NODEINUSE);
    EXPECT_GT(b->t_serial, serial);
    EXPECT_EQ(b->t_op, 0u);
    EXPECT_EQ(b->t_val, 0);
    EXPECT_EQ(b->t_npat, 0u);
    EXPECT_EQ(b->t_pat[1], 0);
    EXPECT_EQ(b->t_state, 0u);
    EXPECT_EQ(b->t_label, 0u);
}

TEST_F(NodeTest, FreeingTwiceDoesNotShareANode)
{
    trees_node_t *a = nodeAlloc();
    nodeFree(a);
    nodeFree(a); // not in use: it must not go on the free list again
    // Had the node been listed twice, both allocations would return it and x would equal y.
    trees_node_t *x = nodeAlloc();
    trees_node_t *y = nodeAlloc();
    EXPECT_NE(x, y);
    // With assertions reported as warnings, the first free of x is silent and the second gives the
    // one message counted below.
    db_parse_options("--qvdebug=assert:warning");
    nodeFree(x);
    nodeFree(x);
    db_parse_options("--qvdebug=assert:ignore");
    EXPECT_EQ(cg_count("assertion failure"), 1);
    EXPECT_NE(nodeAlloc(), nodeAlloc());
}

TEST_F(NodeTest, Equality)
{
    trees_node_t *f1 = nodeAlloc(), *f2 = nodeAlloc();
    f1->t_op = f2->t_op = FCONST;
    f1->t_fval = f2->t_fval = 1.5;
    // Floating constants compare unequal even with the same value, here 1.5 on both sides.
    EXPECT_FALSE(nodeEqual(f1, f2));
    // For integer constants the value decides: an int 5 equals an unsigned char 5 although their
    // types differ.
    trees_node_t *c1 = nodeNewConst(5), *c2 = nodeNewTypedConst(5, type_uchar);
    EXPECT_NE(c1->t_type, c2->t_type);
    EXPECT_TRUE(nodeEqual(c1, c2));
    sym_symbol_t *x = makeSym("_x", "i");
    trees_node_t *p1 = typed(PLUS, "i"), *p2 = typed(PLUS, "i");
    p1->t_left = nodeNewSym(x);
    p1->t_right = nodeNewConst(1);
    p2->t_left = nodeNewSym(x);
    p2->t_right = nodeNewConst(1);
    EXPECT_TRUE(nodeEqual(p1, p2));
    p2->t_right->t_val = 2;
    EXPECT_FALSE(nodeEqual(p1, p2));
    trees_node_t *copy = nodeCopyTree(p1);
    // The copy has child nodes of its own, so changing one tree leaves the other alone.
    EXPECT_NE(copy->t_left, p1->t_left);
    EXPECT_TRUE(nodeEqual(copy, p1));
}

// Trees equal but for one integer constant: where it differs, and the
// differences that make them unequal.
TEST_F(NodeTest, EqualButOneConstant)
{
    rewriteTestStart({{"x", "i"}, {"y", "i"}, {"u", "uc"}});
    struct Case {
        const char *a, *b;
        bool equal;
        // These are also the values that must not occur as a real pair, since 0 and 0 is read as
        // no difference.
        int64_t diffA, diffB; // the constants that differ; 0 and 0 for none
        uint32_t parent;
    } cases[] = {
        {"= x + * x 3 5", "= x + * x 3 7", true, 5, 7, PLUS},
        {"= x + * x 3 5", "= x + * x 3 5", true, 0, 0, 0},
        {"= x ^ + x 5 y", "= x ^ + x -1 y", true, 5, -1, PLUS},
        {"= x & y 255", "= x & y 32767", true, 255, 32767, AND},
        {"= x + * x 3 5", "= x + * x 4 7", false, 0, 0, 0},
        {"= x + x 5", "= x - x 5", false, 0, 0, 0},
        {"= x + x 5", "= y + x 6", false, 0, 0, 0},
        {"= x 5", "= x 6", true, 5, 6, ASSIGN},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        trees_node_t *a = readTree(c.a), *b = readTree(c.b);
        node_constdiff_t d;
        EXPECT_EQ(nodeEqualButConst(&a, &b, &d), c.equal);
        // Plain equality stays strict: it holds only for the row whose two trees are identical.
        EXPECT_EQ(nodeEqual(a, b), c.equal && !c.diffA && !c.diffB);
        if (!c.equal)
            continue;
        ASSERT_EQ(d.a == nullptr, c.diffA == 0 && c.diffB == 0);
        if (!d.a)
            continue;
        // d.a and d.b point at the child slots, not at the constants, hence the double
        // dereference. The parent is the node directly above: in the first row 5 hangs under the
        // PLUS, not under the multiplication.
        EXPECT_EQ((*d.a)->t_val, c.diffA);
        EXPECT_EQ((*d.b)->t_val, c.diffB);
        EXPECT_EQ(d.parent->t_op, c.parent);
        // The slots are the trees' own: a variable can take the place.
        *d.a = readTree("y");
        // The printer puts a backtick and the type after a constant, so looking for "5`" shows
        // whether the old constant is still in the tree.
        const std::string after = treePrefixText(a);
        EXPECT_EQ(after.find(std::to_string(c.diffA) + "`"), std::string::npos) << after;
    }
    // Constants of another size or signedness, a root constant and
    // floating constants never count as one difference.
    trees_node_t *p = readTree("+ x 5");
    trees_node_t *q = nodeCopyTree(p);
    q->t_right->t_val = 6;
    // Unlike nodeEqual, this comparison cares about the type once the values differ. Restoring the
    // type makes 5 against 6 acceptable again.
    q->t_right->t_type = typeParse("l");
    node_constdiff_t d;
    EXPECT_FALSE(nodeEqualButConst(&p, &q, &d));
    q->t_right->t_type = typeParse("ui");
    EXPECT_FALSE(nodeEqualButConst(&p, &q, &d));
    q->t_right->t_type = p->t_right->t_type;
    EXPECT_TRUE(nodeEqualButConst(&p, &q, &d));
    // A constant that is the whole tree has no parent to report.
    trees_node_t *k5 = nodeNewConst(5), *k6 = nodeNewConst(6);
    EXPECT_FALSE(nodeEqualButConst(&k5, &k6, &d));
    // Inside a call's argument a constant may differ, as the argument not.
    auto call = [&](trees_node_t *arg) {
        trees_node_t *n = cgNode(CALL, "i", cgId("x"));
        n->t_args = vec_new();
        vec_add(n->t_args, arg);
        return n;
    };
    trees_node_t *c1 = call(readTree("= y + u 3")), *c2 = call(readTree("= y + u 4"));
    EXPECT_TRUE(nodeEqualButConst(&c1, &c2, &d));
    ASSERT_NE(d.a, nullptr);
    EXPECT_EQ((*d.a)->t_val, 3);
    trees_node_t *c3 = call(nodeNewConst(3)), *c4 = call(nodeNewConst(4));
    EXPECT_FALSE(nodeEqualButConst(&c3, &c4, &d));
}

TEST_F(NodeTest, ConstantConversion)
{
    lex_state.vmajor = 3;
    lex_state.vminor = 2;
    lexSetFile("old.p1");
    struct Case {
        int64_t value;
        const char *type;
        int64_t result;
        // No warning comes when the value fits the width as either signed or unsigned: -1 becomes
        // 255 and 40000 becomes 40000 - 65536 = -25536 silently. 300 fits 8 bits neither way, so
        // it warns and keeps 300 - 256 = 44; -129 wraps to 127 likewise. Type b is exempt: 3
        // becomes 1 without a warning.
        int warnings;
    } cases[] = {{300, "uc", 44, 1}, {-1, "uc", 255, 0}, {40000, "x", -25536, 0}, {-129, "c", 127, 1},
                 {127, "c", 127, 0}, {70000, "ui", 4464, 1}, {3, "b", 1, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + " to " + c.type);
        cg_lines.clear();
        lex_state.curline++; // a new position for each warning
        trees_node_t *k = nodeNewConst(c.value);
        trees_node_t *t = nodeNewType(typeParse(c.type));
        nodeConstConvert(t, k);
        EXPECT_EQ(k->t_val, c.result);
        EXPECT_EQ(cg_count("arithmetic overflow in constant expression"), c.warnings);
    }
    // Newer p1 code is converted without the warning.
    lex_state.vmajor = 4;
    lex_state.vminor = 0;
    lexSetFile("new.p1");
    cg_lines.clear();
    trees_node_t *k = nodeNewConst(300);
    nodeConstConvert(nodeNewType(type_uchar), k);
    EXPECT_EQ(k->t_val, 44);
    EXPECT_EQ(cg_count("arithmetic overflow"), 0);
}

TEST_F(NodeTest, BitNumbersAndMasks)
{
    trees_node_t *two = typed(CONST, "ui"), *one = typed(CONST, "uc");
    // Bits are numbered from 1, which leaves 0 free to mean that the value is not a single bit: 6
    // has two bits set and 0 has none. The node only supplies the type whose width masks the
    // value.
    EXPECT_EQ(nodeBitNumber(0x8000, two), 16u);
    EXPECT_EQ(nodeBitNumber(6, two), 0u);
    EXPECT_EQ(nodeBitNumber(1, two), 1u);
    EXPECT_EQ(nodeBitNumber(0x10, two), 5u);
    EXPECT_EQ(nodeBitNumber(0x180, one), 8u); // masked to 0x80
    EXPECT_EQ(nodeBitNumber(0, two), 0u);
    EXPECT_EQ(nodeValueMask(two), 0xFFFFu);
    EXPECT_EQ(nodeValueMask(typed(CONST, "b")), 1u);
    EXPECT_EQ(sizeMask(3), 0xFFFFFFu);
    // Eight bytes need care, as shifting a 64-bit one by 64 is undefined in C++.
    EXPECT_EQ(sizeMask(8), ~0ull);
    EXPECT_EQ(typeMask(type_long), 0xFFFFFFFFu);
    EXPECT_EQ(levelIndex(0), 0u);
    EXPECT_EQ(levelIndex(3), 1u);
    EXPECT_EQ(levelIndex(4), 2u);
    EXPECT_EQ(levelIndex(8), 3u);
}

TEST_F(NodeTest, ChangeCounting)
{
    EXPECT_EQ(treeChangeControl(0), 0u);
    nodeAlloc();
    // Code 4 only reads the count, whereas code 1 adds one while counting is on and returns the
    // result.
    EXPECT_EQ(treeChangeControl(4), 1u);
    EXPECT_EQ(treeChangeControl(1), 2u);
    treeChangeControl(2);
    EXPECT_EQ(treeChangeControl(1), 2u); // not counting
    // Code 3 turns counting on, 5 saves that state, 2 turns it off, and 6 brings the saved state
    // back. The code 1 step after that moves the count from 2 to 3.
    treeChangeControl(3);
    treeChangeControl(5);
    treeChangeControl(2);
    nodeNewType(type_int);
    treeChangeControl(6); // counting again
    EXPECT_EQ(treeChangeControl(1), 3u);
    treeChangeControl(6); // an empty stack leaves the state
    EXPECT_EQ(treeChangeControl(1), 4u);
    nodeNewType(type_int); // made without counting
    EXPECT_EQ(treeChangeControl(4), 4u);
    // At a loop count of 6 neither the allocation nor the free is counted; at 5 both are, taking
    // the count from 4 to 6.
    optimLoopCount = 6;
    nodeFree(nodeAlloc());
    EXPECT_EQ(treeChangeControl(4), 4u);
    optimLoopCount = 5;
    nodeFree(nodeAlloc());
    EXPECT_EQ(treeChangeControl(4), 6u);
    db_parse_options("--qvdebug=assert:warning");
    // An unknown code raises an assertion and leaves the count as it was.
    EXPECT_EQ(treeChangeControl(7), 6u);
    db_parse_options("--qvdebug=assert:ignore");
    EXPECT_EQ(cg_count("assertion failure"), 1);
}

TEST_F(NodeTest, PrefixText)
{
    sym_symbol_t *x = makeSym("_x", "ui");
    trees_node_t *shift = typed(SHL, "ui");
    shift->t_left = nodeNewSym(x);
    shift->t_right = nodeNewTypedConst(3, type_uchar);
    EXPECT_STREQ(treePrefixText(shift), "<<`ui _x`ui 3`uc");
    trees_node_t *f = typed(FCONST, "d");
    f->t_fval = 2.5;
    EXPECT_STREQ(treePrefixText(f), ".2.5`d");
    trees_node_t *conv = typed(CONV, "l");
    conv->t_left = nodeNewSym(x);
    conv->t_right = nodeNewType(type_long);
    // A type node prints its type as its text and then again as its own suffix, which gives the
    // doubled `l at the end.
    EXPECT_STREQ(treePrefixText(conv), "->`l _x`ui `l`l");
}

} // namespace

namespace {

TEST_F(NodeTest, SymbolLeafFlags)
{
    sym_symbol_t *g = makeSym("_g", "uc");
    g->s_storage = GLOBVAR;
    sym_symbol_t *k = makeSym("_k", "Cuc");
    k->s_storage = STOR_STATIC;
    k->s_init = nodeNewConst(3);
    sym_symbol_t *predef = makeSym("_pre", "uc");
    predef->s_storage = GLOBVAR;
    predef->s_flags |= S_PREDEF;
    nodeNewSym(g);
    EXPECT_FALSE(g->s_flags2 & S2_SHAREDACCESS); // main-line code
    EXPECT_TRUE(g->s_flags2 & S2_REFERENCED);
    nodeNewSym(predef);
    EXPECT_FALSE(predef->s_flags2 & S2_REFERENCED);
    // The flags are set as each leaf is made, so g becomes shared only now, with its second leaf,
    // though the symbol is the same.
    intlevel = 2;
    nodeNewSym(g);
    nodeNewSym(k);
    EXPECT_TRUE(g->s_flags2 & S2_SHAREDACCESS);
    EXPECT_FALSE(k->s_flags2 & S2_SHAREDACCESS); // a constant of known value
    EXPECT_FALSE(k->s_flags2 & S2_REFERENCED);   // static, not extern
}

TEST_F(NodeTest, LocalUsedBeforeItIsGivenAValue)
{
    const char *text = "local variable \"a\" is used but never given a value";
    sym_symbol_t *f = makeSym("_f", "(v");
    cg_curfunc = f;
    auto local = [&](const char *name, const char *type) {
        sym_symbol_t *s = makeSym(name, type);
        s->s_storage = STOR_AUTO;
        s->s_owner = f;
        // The message shows this name, without the leading underscore, so the expected text says
        // "a" and not "_a".
        s->s_realname = name + 1;
        return s;
    };
    sym_symbol_t *a = local("_a", "uc");
    nodeNewSym(a);
    EXPECT_EQ(cg_count("never given a value"), 0); // checking is off
    // The leaf made while checking was off must not have marked the symbol as reported, or the
    // next one would stay silent.
    useChecking = true;
    nodeNewSym(a);
    nodeNewSym(a);
    EXPECT_EQ(cg_count(text), 1);
    EXPECT_TRUE(a->s_flags2 & S2_UNSETREPORTED);
    sym_symbol_t *set = local("_set", "uc");
    // Three ways to escape the report: this flag, an address that was taken, and a struct type.
    set->s_flags |= S_OBJFLAG4;
    sym_symbol_t *taken = local("_taken", "uc");
    taken->s_flags2 |= S2_ADDRTAKEN;
    sym_symbol_t *rec = local("_rec", "v");
    rec->s_type = typeNew(T_STRUCT);
    for (sym_symbol_t *s : {set, taken, rec})
        nodeNewSym(s);
    // Set last, because a library function silences the report for its locals and would hide a
    // wrong one from the loop above. The final count of 1 is still the report for a.
    f->s_flags |= S_LIBSYM;
    nodeNewSym(local("_lib", "uc"));
    EXPECT_EQ(cg_count("never given a value"), 1);
}

} // namespace
