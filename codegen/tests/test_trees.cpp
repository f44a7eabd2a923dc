// Trees from p1 prefix text: building, walking, the tree queries, path
// tokens of rewrite templates and in-line assembly records.
#include <algorithm>
#include <string>
#include <vector>

#include "alert.h"
#include "cg_emit.h"
#include "cg_fixture.h"
#include "cg_settings.h"
#include "cg_target.h"
#include "cmode.h"
#include "lex.h"
#include "stringcache.h"
#include "struct_fixture.h"
#include "trees.h"
#include "trees_walk.h"

namespace {

// Base for tests that read prefix text into trees. pointGraphCompleted changes how trees are built
// and queried, and tests switch it on halfway. It is therefore cleared at both ends, so that a
// test stopped by a failed assertion cannot pass it on to the next.
class TreeTest : public CodegenTest {
protected:
    void SetUp() override
    {
        CodegenTest::SetUp();
        trees_nodes_reset();
        lex_state.labelkey = 1;
        pointGraphCompleted = false;
        lexTellMessagePosition(); // once-per-position messages follow the reader's line
    }
    void TearDown() override
    {
        pointGraphCompleted = false;
        CodegenTest::TearDown();
    }
    // Reads and prints back in one step, so a comparison covers the rewriting done while the tree
    // is built.
    std::string show(const char *text) { return treePrefixText(readTree(text)); }
};

// Accepts any exit status but zero; a child killed by a signal fails the test.
auto failed = [](int status) { return WIFEXITED(status) && WEXITSTATUS(status) != 0; };

// Global because the walk callbacks are plain function pointers and cannot capture. It must be
// cleared before each walk that is to be compared.
std::vector<std::string> visits;

// Returning the same node leaves the tree as it is; a walk puts whatever the callback returns in
// the node's place.
trees_node_t *record(void *, trees_node_t *tp, bool, bool, bool)
{
    visits.push_back(tp->t_op == ID ? tp->t_sym->s_lexname : lex_opspell[tp->t_op]);
    return tp;
}

TEST_F(TreeTest, PrefixTextBuildsTypedTrees)
{
    declareVar("x", "i", 'g');
    declareVar("y", "i", 'g');
    declareVar("v", "l", 'g');
    // Building already simplifies: subtracting a negation becomes an addition, an equality puts
    // the wider long on the left, and a constant condition leaves just the chosen branch. In "- x
    // -5" the number is a constant of its own, not a second operator.
    const struct {
        const char *text, *printed;
    } cases[] = {
        {"= x + y 1", "=`i x`i +`i y`i 1`i"},
        {"- x -5", "-`i x`i -5`i"},
        {"- x -U y", "+`i x`i y`i"},
        {"== 1 v", "==`b v`l 1`i"},
        {"? 0 : x y", "y`i"},
        {"? 1 : x y", "x`i"},
        {"&U x", "&U`*i x`i"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(show(c.text), c.printed) << c.text;
    EXPECT_EQ(cg_lines.size(), 0u);
}

TEST_F(TreeTest, RoundTripGivesEqualTrees)
{
    declareVar("x", "l", 'g');
    declareVar("y", "uc", 'g');
    // Every text is built in two ways, by readTree and from a list of nodes, and both must give
    // equal trees.
    for (const char *text : {"= x + y 1", "; = x 1 = y 2", "& -> y `l x", "~ x", "<< x 3"}) {
        trees_node_t *a = readTree(text), *b = readTree(text);
        EXPECT_TRUE(nodeEqual(a, b)) << text;
        lex_input_t in{};
        in.text = text;
        in.remaining = LEX_UNLIMITED;
        vec_t *nodes = vec_new();
        // Only collects the nodes; the tree is made by nodeBuildFromList. The list remains the
        // caller's and is freed below.
        lexReadExpr(&in, nodes);
        trees_node_t *c = nodeBuildFromList(nodes);
        EXPECT_TRUE(nodeEqual(a, c)) << text;
        EXPECT_STREQ(treePrefixText(a), treePrefixText(c));
        // The list's own nodes are not reused.
        for (uint32_t i = 0; i < vec_size(nodes); i++)
            EXPECT_NE(vec_elementAt(nodes, i), c);
        vec_free(nodes);
    }
}

TEST_F(TreeTest, EqualityPutsTheWiderOperandLeft)
{
    declareVar("v", "l", 'g');
    // The constant is passed on the left, but its unsigned char is narrower than the long
    // variable, so the two change places.
    trees_node_t *t = buildtree(EQ, nodeNewTypedConst(3, type_uchar), nodeNewSym(symLookup("v")));
    EXPECT_EQ(t->t_left->t_op, ID);
    EXPECT_EQ(t->t_right->t_op, CONST);
}

TEST_F(TreeTest, AssignmentToAVariableNeverRead)
{
    sym_symbol_t *u = declareVar("u", "i", 'g');
    declareVar("y", "i", 'g');
    u->s_flags2 |= S2_NOTUSED;
    // The store is dropped and only the value remains when the optimization level is 9. At level 1
    // the same happens if the stack model or the variable itself is reentrant; only the compiled
    // case keeps the assignment.
    const struct {
        int8_t opt;
        uint32_t model;
        bool reentrant;
        const char *printed;
    } cases[] = {
        {9, STACK_COMPILED, false, "+`i y`i 1`i"},
        {1, STACK_COMPILED, false, "=`i u`i +`i y`i 1`i"},
        {1, STACK_REENTRANT, false, "+`i y`i 1`i"},
        {1, STACK_COMPILED, true, "+`i y`i 1`i"},
    };
    for (const auto &c : cases) {
        optLevel = c.opt;
        data_stack_model = c.model;
        // Assigned afresh for each case, so that the reentrant bit of one does not remain for the
        // next.
        u->s_flags2 = S2_NOTUSED | (c.reentrant ? S2_REENTRANT : 0);
        EXPECT_EQ(show("= u + y 1"), c.printed) << int(c.opt) << " " << c.model;
    }
}

TEST_F(TreeTest, KnownValuesOfGlobals)
{
    optLevel = 9;
    // A const object with an initializer: reading it gives 42 directly, and the use is noted on
    // the symbol.
    sym_symbol_t *k = declareVar("k", "Ci", 'g');
    k->s_init = nodeNewConst(42);
    k->s_init->t_type = type_int;
    declareVar("y", "i", 'g');
    EXPECT_EQ(show("+ k y"), "+`i 42`i y`i");
    EXPECT_TRUE(k->s_flags2 & S2_VALUEUSED);
    EXPECT_EQ(show("= k 1"), "=`Ci k`Ci 1`i"); // a destination stays
    // Shared access withdraws the known value, so the read has to name the variable again.
    k->s_flags2 |= S2_SHAREDACCESS;
    EXPECT_EQ(show("+ k y"), "+`Ci k`Ci y`i");

    sym_symbol_t *z = declareVar("z", "i", 'g');
    // Listing z among the cleared objects makes its starting value known. While knownValues is off
    // the variable is still read, as the first check shows.
    lex_state.clearlist = vec_new();
    vec_add(lex_state.clearlist, z);
    z->s_initlist = lex_state.clearlist;
    z->s_uses = 1;
    EXPECT_EQ(show("+ z y"), "+`i z`i y`i");
    knownValues = true;
    trees_node_t *t = readTree("+ z y");
    EXPECT_EQ(t->t_left->t_op, CONST);
    EXPECT_TRUE(t->t_left->t_flag & NODE_PROPAGATED);
    // The reference was replaced by a constant, so the use counted for it is taken back: 1 becomes
    // 0.
    EXPECT_EQ(z->s_uses, 0u);
    // With this flag set the variable stays in the tree although knownValues is still on.
    z->s_flags |= S_OBJFLAG4;
    EXPECT_EQ(readTree("+ z y")->t_left->t_op, ID);
}

TEST_F(TreeTest, PointerWithOneTargetBecomesItsAddress)
{
    optLevel = 9;
    sym_symbol_t *p = declareVar("p", "*i", 'g');
    sym_symbol_t *x = declareVar("x", "i", 'g');
    // Exactly one target. The set has to be filled before the tree is read with the graph marked
    // complete, because the replacement relies on the targets being final.
    ptrset_add(symPoint(p)->p_targets, symAddrPoint(x));
    pointGraphCompleted = true;
    trees_node_t *t = readTree("*U p");
    ASSERT_EQ(t->t_op, STAR);
    // Only the pointer is replaced: *p becomes *&x, and the dereference itself stays.
    ASSERT_EQ(t->t_left->t_op, ADDROF);
    EXPECT_EQ(t->t_left->t_left->t_sym, x);
    EXPECT_TRUE(p->s_flags2 & S2_VALUEUSED);
}

TEST_F(TreeTest, WalkOrder)
{
    declareVar("x", "i", 'g');
    declareVar("y", "i", 'g');
    visits.clear();
    // The order is an octal number read from its lowest digit: 4 is the node, 2 the right operand,
    // 1 the left. 266 is 0412, so right, left, node gives y, x, +. A sequence puts its left
    // operand first whatever the digits say.
    nodeWalk(266, nullptr, readTree("; x y"), record, false, false, true);
    EXPECT_EQ(visits, (std::vector<std::string>{"x", "y", ";"}));
    visits.clear();
    nodeWalk(266, nullptr, readTree("+ x y"), record, false, false, true);
    EXPECT_EQ(visits, (std::vector<std::string>{"y", "x", "+"}));
    visits.clear();
    // 84 is 0124, read as node, right, left.
    nodeWalk(84, nullptr, readTree("+ x y"), record, false, false, true);
    EXPECT_EQ(visits, (std::vector<std::string>{"+", "y", "x"}));
}

// The common orders have walks of their own; a zero step between the first
// and the rest takes the same steps through the digit-reading walk. A
// sequence inside each case shows the order a SEQ node switches to.
TEST_F(TreeTest, OwnWalksOfTheCommonOrdersVisitAsTheGeneralWalk)
{
    for (const char *name : {"a", "b", "c", "d"})
        declareVar(name, "i", 'g');
    // Spells the flags into each entry: "?" for conditional, "t" for tagged, "-" for a value that
    // is not used. The comparison of two walks therefore covers the flags as well as the order.
    auto mark = [](void *, trees_node_t *tp, bool cond, bool tagged, bool used) -> trees_node_t * {
        std::string s = tp->t_op == ID ? tp->t_sym->s_lexname : lex_opspell[tp->t_op];
        visits.push_back(s + (cond ? "?" : "") + (tagged ? "t" : "") + (used ? "" : "-"));
        return tp;
    };
    // In a sequence the node keeps its place among the three steps and the left operand comes
    // before the right. For 0142 the steps right, node, left thus turn into left, node, right.
    const struct {
        uint32_t order;
        std::vector<std::string> seq; // of "; a b"
    } orders[] = {
        {0412, {"a", "b", ";"}}, {0142, {"a", ";", "b"}}, {0124, {";", "a", "b"}},
        {0214, {";", "a", "b"}}, {0421, {"a", "b", ";"}}, {0241, {"a", ";", "b"}},
    };
    for (const auto &o : orders) {
        // Keeps the lowest digit, which is the first step, and moves the others up by one place:
        // 0412 becomes 04102. The zero visits nothing but makes this an order without a walk of
        // its own.
        const uint32_t general = ((o.order >> 3) << 6) | (o.order & 7);
        const struct {
            const char *text;
            size_t nodes;
        } trees[] = {{"+ a - b c", 5}, {"&& a || b c", 5}, {"= a ? b : c d", 7}, {"+ a * b -U c", 6}};
        for (const auto &[text, nodes] : trees) {
            visits.clear();
            nodeWalk(o.order, nullptr, readTree(text), mark, false, false, true);
            const std::vector<std::string> own = visits;
            visits.clear();
            nodeWalk(general, nullptr, readTree(text), mark, false, false, true);
            EXPECT_EQ(own, visits) << std::oct << o.order << " " << text;
            // The node count guards against both walks leaving out the same node, which the
            // comparison alone would not show.
            EXPECT_EQ(own.size(), nodes) << text;
        }
        visits.clear();
        nodeWalk(o.order, nullptr, readTree("; a b"), record, false, false, true);
        EXPECT_EQ(visits, o.seq) << std::oct << o.order;
        // A callback that puts an operator in a leaf's place: the steps of
        // the walk after the callback go on into what took its place.
        auto grow = [](void *ctx, trees_node_t *tp, bool cond, bool tagged, bool used) -> trees_node_t * {
            // The tag stops the growth. The new addition contains b again, and the walk goes on
            // into it, so an untagged b would be replaced without end.
            if (tp->t_op == ID && tp->t_sym->s_lexname == std::string("b") && !(tp->t_flag & NODE_TAGGED)) {
                trees_node_t *d = nodeNewSym(symLookup("d"));
                d->t_flag |= NODE_TAGGED;
                tp->t_flag |= NODE_TAGGED;
                tp = buildtree(PLUS, tp, d);
            }
            // The context carries the address of a function pointer, since a lambda passed as a
            // callback cannot capture mark.
            auto mark = *static_cast<trees_walk_fn *>(ctx);
            return mark(nullptr, tp, cond, tagged, used);
        };
        // A named variable is needed because its address is passed as the context; it must outlive
        // the walks below.
        trees_walk_fn marker = mark;
        for (const char *text : {"+ a - b c", "&& a || b c", "-U b"}) {
            visits.clear();
            nodeWalk(o.order, &marker, readTree(text), grow, false, false, true);
            const std::vector<std::string> own = visits;
            visits.clear();
            nodeWalk(general, &marker, readTree(text), grow, false, false, true);
            EXPECT_EQ(own, visits) << std::oct << o.order << " " << text << " grown";
        }
    }
}

TEST_F(TreeTest, WalkFlagsAndArgumentReplacement)
{
    declareVar("x", "i", 'g');
    declareVar("y", "i", 'g');
    struct seen_t {
        std::vector<std::string> conditional, unused;
    } seen;
    auto cb = [](void *ctx, trees_node_t *tp, bool cond, bool, bool used) -> trees_node_t * {
        auto *s = static_cast<seen_t *>(ctx);
        if (tp->t_op == ID) {
            if (cond)
                s->conditional.push_back(tp->t_sym->s_lexname);
            if (!used)
                s->unused.push_back(tp->t_sym->s_lexname);
        }
        return tp;
    };
    // The first x only feeds the left side of a sequence, so its value is unused. The y is
    // evaluated only if the second x is not zero, which makes it conditional. That second x is
    // neither.
    nodeWalk(266, &seen, readTree("; x && x y"), cb, false, false, true);
    EXPECT_EQ(seen.conditional, (std::vector<std::string>{"y"}));
    EXPECT_EQ(seen.unused, (std::vector<std::string>{"x"}));

    trees_node_t *call = buildtree(CALLARGS, nodeNewSym(symLookup("x")), nullptr);
    vec_add(call->t_args, nodeNewConst(1));
    vec_add(call->t_args, nodeNewConst(2));
    // A callback that replaces a node frees the old one itself; the walk stores the returned node
    // in the argument slot.
    auto swap = [](void *, trees_node_t *tp, bool, bool, bool) -> trees_node_t * {
        if (tp->t_op == CONST && tp->t_val == 2) {
            nodeFree(tp);
            return nodeNewConst(7);
        }
        return tp;
    };
    nodeWalk(266, nullptr, call, swap, false, false, true);
    EXPECT_EQ(static_cast<trees_node_t *>(vec_elementAt(call->t_args, 0))->t_val, 1);
    EXPECT_EQ(static_cast<trees_node_t *>(vec_elementAt(call->t_args, 1))->t_val, 7);
}

// A search asks the nodes a walk visits, each once, in the order node,
// arguments, right operand, left operand; nodeFind keeps that order.
TEST_F(TreeTest, SearchAsksTheNodesOfAWalk)
{
    for (const char *name : {"a", "b", "c"})
        declareVar(name, "i", 'g');
    // Static so that the lambda given to nodeWalk below can use it without a capture and still
    // convert to a function pointer.
    static auto name = [](const trees_node_t *tp) -> std::string {
        if (tp->t_op == ID)
            return tp->t_sym->s_lexname;
        return tp->t_op == CONST ? std::to_string(tp->t_val) : lex_opspell[tp->t_op];
    };
    trees_node_t *call = buildtree(CALLARGS, nodeNewSym(symLookup("a")), nullptr);
    vec_add(call->t_args, readTree("+ b -U c"));
    vec_add(call->t_args, nodeNewConst(2));
    std::vector<std::string> asked;
    // Never accepting a node forces the search through the whole tree, which records the full
    // order and ends with null.
    EXPECT_EQ(nodeFindIf(call, [&asked](const trees_node_t *n) {
                  asked.push_back(name(n));
                  return false;
              }),
              nullptr);
    EXPECT_EQ(asked, (std::vector<std::string>{lex_opspell[CALLARGS], "+", lex_opspell[NEG], "c", "b", "2", "a"}));
    visits.clear();
    nodeWalk(266, nullptr, call, [](void *, trees_node_t *tp, bool, bool, bool) {
        visits.push_back(name(tp));
        return tp;
    }, false, false, true);
    // The walk visits in another order than the search, so both lists are sorted. Equal sorted
    // lists mean the same nodes, each asked the same number of times.
    std::sort(asked.begin(), asked.end());
    std::sort(visits.begin(), visits.end());
    EXPECT_EQ(asked, visits);
    // The first in that order: the right operand's c before b.
    auto *sum = static_cast<trees_node_t *>(vec_elementAt(call->t_args, 0));
    const auto isId = [](const trees_node_t *n) { return n->t_op == ID; };
    // In "+ b -U c" the right operand is the negation, whose only operand is its t_left. That c is
    // asked before b.
    EXPECT_EQ(nodeFindIf(call, isId), sum->t_right->t_left);
    EXPECT_EQ(nodeFind(call, nullptr, [](trees_node_t *n, void *) { return n->t_op == ID; }), sum->t_right->t_left);
    // A null tree is allowed and finds nothing.
    EXPECT_EQ(nodeFindIf(static_cast<trees_node_t *>(nullptr), isId), nullptr);
}

TEST_F(TreeTest, SideEffectsOfAPointerWithoutTargets)
{
    declareVar("p", "*i", 'g');
    // The pointer has no targets. The tree is read while the graph still counts as unfinished, and
    // the warning is expected once the graph is complete and the side effects are asked for.
    trees_node_t *t = readTree("= *U p 1");
    pointGraphCompleted = true;
    EXPECT_EQ(nodeSideEffects(t), 1u);
    EXPECT_EQ(nodeSideEffects(t), 1u); // cached, no second message
    EXPECT_EQ(cg_count("(1498)"), 1);
    EXPECT_EQ(cg_count("in expression may have no targets"), 1);
    pointGraphCompleted = false;
    declareVar("x", "i", 'g');
    trees_node_t *pure = readTree("+ x 1");
    EXPECT_EQ(nodeSideEffects(pure), 0u);
    // A result of no side effects is remembered on the node.
    EXPECT_TRUE(pure->t_flag & NODE_PURE);
    EXPECT_EQ(nodeSideEffects(readTree(":U 4")), 4u);
}

TEST_F(TreeTest, PointersMayShareTargets)
{
    // Two members of one structure give two different symbols with one object behind them, which
    // is the case where comparing symbols alone would give the wrong answer.
    sym_type_t *st = structOf({{"a", "i"}, {"b", "i"}});
    sym_symbol_t *s = makeSym("_s", "v");
    s->s_type = st;
    sym_symbol_t *sa = symStructMemb(s, typeMembAt(st, 0), 1, nullptr);
    sym_symbol_t *sb = symStructMemb(s, typeMembAt(st, 1), 1, nullptr);
    ASSERT_TRUE(sa && sb);
    sym_symbol_t *one = declareVar("one", "i", 'g'), *two = declareVar("two", "i", 'g');
    // Makes a pointer variable and fills its target set. All pointers are made before the graph is
    // marked complete below.
    const auto pointer = [](const char *name, std::initializer_list<sym_symbol_t *> targets) {
        sym_point_t *p = symPoint(declareVar(name, "*i", 'g'));
        for (sym_symbol_t *t : targets)
            ptrset_add(p->p_targets, symPoint(t));
        return p;
    };
    sym_point_t *p1 = pointer("p1", {one}), *q1 = pointer("q1", {one, two}), *p2 = pointer("p2", {two});
    sym_point_t *pa = pointer("pa", {sa}), *pb = pointer("pb", {sb});
    sym_point_t *none = pointer("none", {}), *none2 = pointer("none2", {});
    // pointers to the pointers: they share the targets' targets, not their objects
    sym_point_t *pp1 = pointer("pp1", {symLookup("p1")}), *pq1 = pointer("pq1", {symLookup("q1")});
    pointGraphCompleted = true;
    // Sharing is decided by object, so pa and pb share although they point at different members.
    // Two pointers without targets count as sharing, while one without targets does not share with
    // one whose target is known.
    const struct {
        sym_point_t *a, *b;
        bool share;
    } cases[] = {
        {p1, q1, true}, {p1, p2, false}, {pa, pb, true}, // members of one object
        {pa, p1, false}, {none, none2, true},            // nothing known of either
        {none, p1, false}, {pp1, pq1, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(pointsMayShareTargets(c.a, 1, c.b, 1), c.share) << symName(c.a->p_sym) << " " << symName(c.b->p_sym);
}

TEST_F(TreeTest, OperandsOverlap)
{
    declareVar("g", "i", 'g');
    declareVar("h", "i", 'g');
    declareVar("p", "*i", 'g');
    trees_node_t *a = readTree("= g + h 1");
    EXPECT_FALSE(nodeOperandsOverlap(a));
    // The negative answer is kept on the node.
    EXPECT_TRUE(a->t_flag & NODE_NOOVERLAP);
    // Nothing is known yet about where p points, so it may be g and overlap has to be assumed.
    EXPECT_TRUE(nodeOperandsOverlap(readTree("= g *U p")));
    EXPECT_TRUE(nodeOperandsOverlap(readTree("= g + g 1")));
    // A single operand has nothing to overlap with.
    EXPECT_FALSE(nodeOperandsOverlap(readTree("~ g")));
}

TEST_F(TreeTest, ConstantRanges)
{
    declareVar("uc", "uc", 'g');
    declareVar("sc", "c", 'g');
    trees_node_t *u = readTree("uc"), *s = readTree("sc");
    const struct {
        int64_t v;
        trees_node_t *against;
        bool fits;
    } cases[] = {{-1, u, false}, {255, u, true}, {256, u, false}, {128, s, false}, {127, s, true}, {-128, s, true}};
    for (const auto &c : cases)
        EXPECT_EQ(nodeConstFits(nodeNewConst(c.v), c.against), c.fits) << c.v;
    // The first argument must be a constant; a variable never fits, not even into its own type.
    EXPECT_FALSE(nodeConstFits(readTree("uc"), u));

    // The int can only hold 0 to 255, because it was widened from an unsigned char. A constant is
    // in range if the comparison can still go both ways: below 300 always holds, while below 0 and
    // above 255 never do. Above 254 holds for one value, 255.
    trees_node_t *widened = readTree("-> uc `i");
    EXPECT_FALSE(relopConstInRange(widened, readTree("300"), LT));
    EXPECT_TRUE(relopConstInRange(widened, readTree("200"), LT));
    EXPECT_FALSE(relopConstInRange(widened, readTree("0"), LT));
    EXPECT_FALSE(relopConstInRange(widened, readTree("255"), GT));
    EXPECT_TRUE(relopConstInRange(widened, readTree("254"), GT));
    // A narrowing on the way bounds the range: (int)(signed char)i and
    // (unsigned)(signed char)i.
    declareVar("si", "i", 'g');
    // Bounded by the signed char to -128 to 127. 5808 lies above that range and -200 below it, so
    // both are out of range but only the first is reported as above.
    trees_node_t *narrowed = readTree("-> -> si `c `i");
    EXPECT_FALSE(relopConstInRange(narrowed, readTree("5808"), LT));
    EXPECT_TRUE(relopConstAbove(narrowed, readTree("5808")));
    EXPECT_TRUE(relopConstInRange(narrowed, readTree("-100"), LT));
    EXPECT_FALSE(relopConstInRange(narrowed, readTree("-200"), LT));
    EXPECT_FALSE(relopConstAbove(narrowed, readTree("-200")));
    // Converted to unsigned, a negative char becomes a large value, -1 becoming 65535 in two
    // bytes. The range is no longer -128 to 127, and a comparison with 300 can go either way.
    trees_node_t *reSigned = readTree("-> -> si `c `ui");
    EXPECT_TRUE(relopConstInRange(reSigned, readTree("300"), LT));
}

TEST_F(TreeTest, ZeroNullAndNarrowing)
{
    declareVar("uc", "uc", 'g');
    declareVar("p", "*i", 'g');
    EXPECT_TRUE(nodeIsZero(readTree("-> 0 `l")));
    EXPECT_TRUE(nodeIsZero(readTree(".0.0")));
    EXPECT_FALSE(nodeIsZero(readTree("1")));
    // The constant has to have a pointer type to be a null pointer; the variable p below is not
    // one, whatever it holds.
    EXPECT_TRUE(nodeIsNull(readTree("-> 0 `*i")));
    EXPECT_FALSE(nodeIsNull(readTree("p")));
    EXPECT_EQ(nodeByteValueClass(readTree("-> uc `i")), 2u);
    // Masking with 255 keeps all bits of the byte, so the answer is the same as without the mask.
    EXPECT_EQ(nodeByteValueClass(readTree("& -> uc `i 255")), 2u);
    trees_node_t *w = readTree("-> uc `ui");
    // Returns the operand inside the tree, not a copy, so a caller must not free it separately.
    EXPECT_EQ(nodeNarrowSourceZ(w), w->t_left);
}

TEST_F(TreeTest, NarrowSourceOfAQuotientByAConstant)
{
    declareVar("uc", "uc", 'g');
    // Only a signed quotient by a negative divisor leaves the byte's range:
    // (int)uc / -1 is -uc; a remainder keeps the dividend's sign.
    const struct {
        const char *tree;
        bool narrow;
    } cases[] = {
        {"/ -> uc `i 3", true},    {"/ -> uc `i 1", true},    {"/ -> uc `i -1", false},
        {"/ -> uc `i -3", false},  {"/ -> uc `l -1", false},  {"/ -> uc `ui 65535", true},
        {"% -> uc `i -3", true},   {"% -> uc `i 3", true},    {"& / -> uc `i -1 511", false},
        {">> / -> uc `i -2 1", false},
    };
    for (const auto &c : cases) {
        trees_node_t *t = readTree(c.tree);
        trees_node_t *src = nodeNarrowSourceZ(t);
        EXPECT_EQ(src != nullptr, c.narrow) << c.tree << " as " << treePrefixText(t);
        if (src) {
            // The source is the variable itself, with the conversion and the division both
            // removed.
            EXPECT_EQ(src->t_op, ID) << c.tree;
        }
    }
}

TEST_F(TreeTest, DereferenceWithoutPointWarnsOncePerLine)
{
    sym_symbol_t *p = declareVar("_p", "*i", 'g');
    // The point is cleared by hand, since the pointer is to look as if nothing were known about
    // it.
    auto deref = [p] {
        trees_node_t *id = nodeNewSym(p);
        id->t_point = nullptr;
        return buildtree(STAR, id, nullptr);
    };
    lex_state.curline = 5;
    deref();
    deref();
    lex_state.curline = 6;
    deref();
    EXPECT_EQ(cg_count("dereferencing uninitialized pointer \"p\""), 2);
}

TEST_F(TreeTest, OperatorRules)
{
    declareVar("x", "i", 'g');
    declareVar("y", "i", 'g');
    declareVar("p", "*i", 'g');
    declareVar("q", "*i", 'g');
    trees_node_t *c = readTree(": x y");
    // The two branches under a colon know each other, so a change to one can find the other.
    EXPECT_EQ(c->t_left->t_partner, c->t_right);
    EXPECT_EQ(c->t_right->t_partner, c->t_left);
    trees_node_t *s = readTree(":s 3");
    ASSERT_EQ(s->t_op, ADDROF);
    // A string literal is read as the address of its symbol, the same one that symStringLiteral
    // returns for that number.
    EXPECT_EQ(s->t_left->t_sym, symStringLiteral(3));
    EXPECT_EQ(readTree("#T x")->t_type, typeFindBasic(2, ARITH_UNSIGNED));
    EXPECT_EQ(readTree("# x")->t_type, type_long);
    EXPECT_EQ(readTree("*U p")->t_type, type_int);
    // The sum carries the points-to information of its pointer operand, even though the integer
    // comes first.
    EXPECT_EQ(readTree("+ 1 p")->t_point, symPoint(symLookup("p")));
    trees_node_t *args = readTree("; x y");
    EXPECT_EQ(args->t_type, type_int);

    // Pointers into different objects subtracted, once the graph is done.
    ptrset_add(symPoint(symLookup("p"))->p_targets, symAddrPoint(symLookup("x")));
    ptrset_add(symPoint(symLookup("q"))->p_targets, symAddrPoint(symLookup("y")));
    // The check needs the final target sets, so the flag is set only after both pointers have
    // their targets.
    pointGraphCompleted = true;
    // The conversion makes the left operand an integer, yet the pointer behind it is still
    // recognised: p leads to x and q to y.
    buildtree(MINUS, nodeConvertTo(nodeNewSym(symLookup("p")), nodeNewType(type_x)), nodeNewSym(symLookup("q")));
    EXPECT_EQ(cg_count("pointer operands to \"-\" must reference the same array"), 1);
}

TEST_F(TreeTest, ConversionToAType)
{
    declareVar("x", "i", 'g');
    declareVar("c", "uc", 'g');
    // 300 becomes 44 because only the low byte remains, 300 - 256. A widening to unsigned on the
    // way is dropped, as the value reaches the final type the same without it; the signed widening
    // stays in the tree.
    const struct {
        const char *text, *type, *printed;
    } cases[] = {
        {"x", "s", "x`s"},                    // same size and class: the type only
        {"x", "ui", "->`ui x`i `ui`ui"},
        {"300", "uc", "44`uc"},               // a constant converted in place
        {"-> c `ui", "us", "->`us c`uc `us`us"}, // the unsigned widening goes first
        {"-> c `i", "us", "->`us ->`i c`uc `i`i `us`us"},
    };
    for (const auto &c : cases) {
        // A new type node is made for each conversion, so no node is shared between the trees.
        trees_node_t *tn = nodeNewType(typeParse(c.type));
        EXPECT_STREQ(treePrefixText(nodeConvertTo(readTree(c.text), tn)), c.printed) << c.text << " to " << c.type;
    }
}

TEST_F(TreeTest, CallsThroughIncompletePrototypes)
{
    sym_symbol_t *f = declareVar("_f", "(i", 'g');
    trees_node_t *callee = nodeNewSym(f);
    // The flag is set on the callee and must reach the call node, where the message and later
    // checks can see it. The ".." is an empty argument list.
    callee->t_flag |= NODE_NOPROTO;
    trees_node_t *call = buildtree(CALL, callee, readTree(".."));
    EXPECT_TRUE(call->t_flag & NODE_NOPROTO);
    EXPECT_EQ(call->t_type, type_int);
    EXPECT_EQ(call->t_callsym, f);
    EXPECT_TRUE(f->s_flags2 & S2_CALLED);
    EXPECT_EQ(cg_count("direct function call made with an incomplete prototype (f)"), 1);
}

TEST_F(TreeTest, FindAndNarrowQueries)
{
    sym_symbol_t *x = declareVar("x", "l", 'g');
    declareVar("y", "l", 'g');
    trees_node_t *t = readTree("+ y x");
    EXPECT_EQ(nodeFind(t, x, nodeRefersToSym), t->t_right);
    // Both operands are names, and the right one is returned because the search asks it first.
    EXPECT_EQ(nodeFind(t, nullptr, [](trees_node_t *n, void *) { return n->t_op == ID; }), t->t_right);
    EXPECT_EQ(nodeFindCall(t), nullptr);
    // The long has 4 bytes, so reading 2 of them is possible and 5 is not. A sum has no storage to
    // read in part, and a sequence is judged by the operand that gives its value.
    EXPECT_TRUE(nodeCanNarrowAccess(readTree("x"), 2));
    EXPECT_FALSE(nodeCanNarrowAccess(readTree("x"), 5));
    EXPECT_FALSE(nodeCanNarrowAccess(t, 1));
    EXPECT_TRUE(nodeCanNarrowAccess(readTree("; y 3"), 1));
    // A change of signedness is a real conversion and stays; converting a long to long is removed.
    trees_node_t *same = readTree("-> x `ul");
    EXPECT_EQ(nodeStripSameConv(same), same);
    trees_node_t *cast = readTree("-> x `l");
    EXPECT_EQ(nodeStripSameConv(cast), cast->t_left);
}

TEST_F(TreeTest, DeprecatedInAnotherFile)
{
    sym_symbol_t *f = declareVar("_f", "(i", 'g');
    f->s_filename = "a.c";
    f->s_line = 3;
    // Zeroed, so that fields not set here have a defined value. It comes from the heap because the
    // function symbol keeps the specifier.
    auto *deprecated = static_cast<sym_spec_t *>(calloc(1, sizeof(sym_spec_t)));
    deprecated->name = strcache_dup("__deprecated__");
    deprecated->args = vec_new();
    symAddSpecifier(f, deprecated);
    // Uses in the declaring file are not reported. Only the change of the current file makes the
    // second, identical call give the message.
    lex_state.curfile = "a.c";
    readTree("( _f ..");
    EXPECT_EQ(cg_count("(1385)"), 0);
    lex_state.curfile = "b.c";
    readTree("( _f ..");
    EXPECT_EQ(cg_count("function \"f\" is deprecated (declared at a.c:3)"), 1);
}

TEST_F(TreeTest, CallThroughANullPointerIsDropped)
{
    sym_symbol_t *fp = declareVar("fp", "*(i", 'g');
    // A function at address 0 serves as the null target. It is the only one, so the call can never
    // reach real code.
    sym_symbol_t *null = symAbsFunction(0, typeParse("(i"));
    ptrset_add(symPoint(fp)->p_targets, symPoint(null));
    pointGraphCompleted = true;
    trees_node_t *t = readTree("( *U fp ..");
    // The whole call is replaced by a constant 0, so an expression around it still has an operand.
    EXPECT_EQ(t->t_op, CONST);
    EXPECT_EQ(t->t_val, 0);
    EXPECT_EQ(cg_count("indirect function call via a NULL pointer ignored"), 1);
}

TEST_F(TreeTest, MemberNumberWithoutAMember)
{
    sym_type_t *st = structOf({Memb("a", "i")});
    sym_symbol_t *s = declareVar("s", "i", 'g');
    // The variable is declared as int first and gets the structure type afterwards, since
    // declareVar takes a type string.
    s->s_type = st;
    trees_node_t *m = readTree(". s 0");
    EXPECT_EQ(m->t_op, MEMBER);
    EXPECT_EQ(m->t_type, type_int);
    readTree(". s 0");
    ASSERT_TRUE(symPoint(s)->p_list);
    EXPECT_EQ(vec_size(symPoint(s)->p_list), 1u); // the structure recorded once
    EXPECT_EQ(cg_count("(714)"), 0);
    // The structure has one member, so number 5 does not exist. The message comes with a constant
    // 0 in place of the member.
    trees_node_t *bad = readTree(". s 5");
    EXPECT_EQ(bad->t_op, CONST);
    EXPECT_EQ(bad->t_val, 0);
    EXPECT_EQ(cg_count("(714)"), 1);
}

TEST_F(TreeTest, PathTokens)
{
    declareVar("a", "i", 'g');
    declareVar("b", "i", 'g');
    declareVar("c", "i", 'g');
    trees_node_t *ref = readTree("+ a * b c");
    auto path = [ref](const char *text) {
        lex_input_t in{};
        in.text = text;
        in.remaining = LEX_UNLIMITED;
        // With a reference tree set, L, R, N and J are read as paths into it instead of names.
        in.pathtree = ref;
        return getexpr(&in);
    };
    // Right, then left: in a + b * c that is b.
    trees_node_t *rl = path("RL");
    EXPECT_EQ(rl->t_op, ID);
    EXPECT_STREQ(rl->t_sym->s_lexname, "b");
    // A path gives a copy, so the template's result can be changed or freed without touching the
    // reference tree.
    EXPECT_NE(rl, ref->t_right->t_left);
    // J takes the path as digits, 1 for right and 0 for left, so J10N is the same as RL.
    EXPECT_STREQ(path("J10N")->t_sym->s_lexname, "b");
    trees_node_t *all = path("N");
    EXPECT_NE(all, ref);
    EXPECT_TRUE(nodeEqual(all, ref));
    // Paths may stand as operands of ordinary operators: RR is c and L is a.
    EXPECT_STREQ(treePrefixText(path("- RR L")), "-`i c`i a`i");
    // The fatal messages have to reach stderr, which is where EXPECT_EXIT looks for its pattern.
    set_alert_output(nullptr);
    // The digit 2 names no operand, and the message quotes the text from there on.
    EXPECT_EXIT(path("J12N"), failed, "bad string \"2N\" in getexpr\\(J\\)");
    EXPECT_EXIT(path("LX"), failed, "bad string \"X\" in getexpr\\(LRN\\)");
    // Without a reference tree, L is a name.
    EXPECT_EQ(readTree("L")->t_op, ID);
}

TEST_F(TreeTest, DeepExpressionsStayOffTheStack)
{
    declareVar("x", "i", 'g');
    std::string deep;
    // Adds one operator fewer than the limit, so that with the final x the expression has exactly
    // LEX_EXPR_DEPTH_MAX nodes and is still accepted.
    for (uint32_t i = 0; i + 1 < LEX_EXPR_DEPTH_MAX; i++)
        deep += "~ ";
    deep += "x";
    lex_input_t in{};
    in.text = deep.c_str();
    in.remaining = LEX_UNLIMITED;
    vec_t *nodes = vec_new();
    lexReadExpr(&in, nodes);
    trees_node_t *t = nodeBuildFromList(nodes);
    vec_free(nodes);
    uint32_t count = 0;
    nodeWalk(266, &count, t, [](void *c, trees_node_t *tp, bool, bool, bool) {
        ++*static_cast<uint32_t *>(c);
        return tp;
    }, false, false, true);
    EXPECT_EQ(count, LEX_EXPR_DEPTH_MAX);
    // A leaf has height 0, so a chain of n nodes has height n - 1.
    EXPECT_EQ(t->t_height, LEX_EXPR_DEPTH_MAX - 1);
    // Freeing has to cope with the full depth too, for the tree from the list and for the one
    // readTree builds.
    nodeFreeTree(t);
    nodeFreeTree(readTree(deep.c_str()));
    EXPECT_EQ(cg_lines.size(), 0u);
}

// In-line assembly records.
std::vector<std::string> emitted;
// The text comes with a length, and its content is copied, so the caller may reuse its buffer.
void captureEmit(const char *text, size_t n)
{
    emitted.emplace_back(text, n);
}

class AsmRecordTest : public TreeTest {
protected:
    void SetUp() override
    {
        TreeTest::SetUp();
        emit_reset();
        emitted.clear();
        emit_setWriter(captureEmit);
        // A check that does nothing lets the tests emit text without a current section.
        emit_setPsectCheck([](bool) {});
    }
    void TearDown() override
    {
        emit_reset();
        TreeTest::TearDown();
    }
    // Hides the walk callback of the same name inside this class.
    trees_node_t *record(const char *line)
    {
        lex_input_t in{};
        in.text = line;
        in.remaining = LEX_UNLIMITED;
        return nodeReadAsmRecord(&in);
    }
};

TEST_F(AsmRecordTest, Statements)
{
    // A faulty record is reported once and still gives a node with the statement text, so reading
    // can go on. The faults are a missing closing mark, a stray letter after an operand, an
    // unknown operand list and a clobber mark without a name.
    const struct {
        const char *line, *text;
        int errors;
    } cases[] = {
        {"<\" nop \">\n", "nop \n", 0},
        {"<\" movlw 5\n", "movlw 5 \n", 1},
        {"<\" movwf x \"> i[x]\"r\"(x) o[y]\"=r\"((y)) !cc\n", "movwf x \n", 0},
        {"<\" nop \"> i[x]\"r\"(x)y\n", "nop \n", 1},
        {"<\" nop \"> q[x]\"r\"(x)\n", "nop \n", 1},
        {"<\" nop \"> !\n", "nop \n", 1},
    };
    for (const auto &c : cases) {
        cg_lines.clear();
        // Messages given once per position would stay silent for later cases if the line did not
        // move on.
        lex_state.curline++;
        trees_node_t *n = record(c.line);
        ASSERT_TRUE(n) << c.line;
        EXPECT_EQ(n->t_op, ASMNODE);
        EXPECT_STREQ(n->t_text, c.text) << c.line;
        EXPECT_EQ(cg_count("bad intermediate code"), c.errors) << c.line;
    }
}

TEST_F(AsmRecordTest, NamesUsedInAssembly)
{
    cmode_set("ovc");
    sym_symbol_t *count = declareVar("_count", "i", 'g');
    record("<\" movwf _count,f call _main \">\n");
    // Names are noted while the statement is read. The entry must stay the same object, as the
    // second record below raises its count from 1 to 2.
    auto *ref = static_cast<cg_asmref_t *>(hash_lookup(asmRefNames, "_count"));
    ASSERT_TRUE(ref);
    EXPECT_EQ(ref->count, 1u);
    EXPECT_TRUE(hash_haskey(lex_state.needed, "_count"));
    // Assembly may change the variable where the trees do not show it, so it is marked as shared.
    // That mark stops its known value from being used.
    EXPECT_TRUE(count->s_flags2 & S2_SHAREDACCESS);
    // _main appears in the same statement but gets no entry.
    EXPECT_FALSE(hash_haskey(asmRefNames, "_main"));
    record("<\" movf _count,w \">\n");
    EXPECT_EQ(ref->count, 2u);
}

TEST_F(AsmRecordTest, CommentLines)
{
    // Outside a function the comment goes straight to the output and no node is made.
    EXPECT_EQ(record("; at file level\n"), nullptr);
    ASSERT_EQ(emitted.size(), 1u);
    EXPECT_EQ(emitted[0], "; at file level\n");
    EXPECT_TRUE(asmComments);

    // Inside a function comment lines are collected in lex_state.comment instead of being written.
    lex_state.level = 1;
    const std::string line = "; " + std::string(98, 'c');
    for (int i = 0; i < 10; i++)
        EXPECT_EQ(record((line + "\n").c_str()), nullptr);
    // Each line has about 100 characters, so five stay below 512 and the sixth passes it. The
    // remaining four of the ten are not added.
    const size_t n = strlen(lex_state.comment);
    EXPECT_GE(n, 512u);
    EXPECT_LT(n, 512u + line.size() + 1); // one line past the limit at most
    EXPECT_EQ(emitted.size(), 1u);

    // The pre-scan must not collect anything, so the text from before is cleared to make an
    // addition visible.
    featureScan = true;
    lex_state.comment = nullptr;
    record("; skipped in the pre-scan\n");
    EXPECT_EQ(lex_state.comment, nullptr);
}

TEST_F(AsmRecordTest, AssemblyInsideAnExpression)
{
    // The record stands where an operand would, and the reader returns it as a node of the tree.
    trees_node_t *t = readTree("[; <\" nop \">\n");
    EXPECT_EQ(t->t_op, ASMNODE);
    EXPECT_STREQ(t->t_text, "nop \n");
    nodeEmitComment(t);
    emitEndLine();
    std::string all;
    // The text may reach the writer in several pieces, so they are joined before the search.
    for (const std::string &s : emitted)
        all += s;
    EXPECT_NE(all.find("nop \n"), std::string::npos);
    EXPECT_TRUE(asm_emitted);
}

} // namespace
