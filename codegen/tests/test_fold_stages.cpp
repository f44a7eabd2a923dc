// The folding step's stages before the per-operator rules, the simplifier
// passes around it, and whole statements through nodeOptimize.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "cg_fixture.h"
#include "cg_interim.h"
#include "cg_settings.h"
#include "fold.h"
#include "lex.h"
#include "ptrset.h"
#include "qvdebug.h"
#include "sym.h"
#include "trees.h"
#include "trees_walk.h"
#include "zep1x_code.h"

namespace {

// The three globals that decide which rewrites folding may make. A table row carries one set of
// them, and gates() must store it before the row's tree is folded.
struct gates_t {
    int8_t opt;
    uint32_t modes;
    uint32_t stack;
};
// Sets that differ in one field show what that field switches on. With the input ">> u 8", closed
// keeps the shift, while optimising (level 9) and reentrant (level still 1, other stack model)
// both turn it into a read of the byte at offset 1 of u.
constexpr gates_t closed{1, 0, STACK_COMPILED}, optimising{9, 0, STACK_COMPILED},
    speed{9, MODE_SPEEDOPT, STACK_COMPILED}, reentrant{1, 0, STACK_REENTRANT};

// Trees are written as prefix text, built by readTree, and compared as text again after folding.
// In that text the part after each backquote is a type, so "x`i" is x as an int. A changed result
// type therefore fails a row just as a changed operator does.
class FoldStagesTest : public CodegenTest {
protected:
    void SetUp() override
    {
        CodegenTest::SetUp();
        // The names that the prefix texts may use, each with its type. Tests that need another
        // variable declare it themselves.
        rewriteTestStart({{"x", "i"}, {"y", "i"}, {"n", "i"}, {"u", "ui"}, {"k", "uc"}, {"sc", "c"}, {"fd", "d"},
                          {"p", "*uc"}});
    }
    // Sets globals that stay set after the call, so a loop over rows has to call it for each row
    // or the row runs under the gates of the one before.
    static void gates(const gates_t &g)
    {
        optLevel = g.opt;
        modeFlags = g.modes;
        data_stack_model = g.stack;
    }
    static std::string text(trees_node_t *tp) { return treePrefixText(tp); }
    // Calls nodeFold directly instead of nodeSimplify, so no pass loop repeats the step and the
    // text shows what a single call produces.
    static std::string fold(const char *in) { return text(nodeFold(nullptr, readTree(in), false, false, true)); }
    // A BITFIELD of the byte k, of the given width.
    static trees_node_t *field(uint64_t width)
    {
        // Built by hand because the width sits in the member symbol, not in the node. Each call
        // makes a new symbol, so trees with different widths do not affect each other.
        trees_node_t *f = nodeAlloc();
        f->t_op = BITFIELD;
        f->t_type = type_uchar;
        f->t_memb = makeSym("f", "uc");
        f->t_memb->s_bitwidth = width;
        f->t_left = readTree("k");
        return f;
    }
};

TEST_F(FoldStagesTest, StagesBeforeTheOperatorRules)
{
    // A null msg means that the row must print nothing at all. Some results rest on arithmetic: ~x
    // + 1 is -x (for 5: -6 + 1 = -5), and shifts by 2 and 3 join to 5. A widened int shifted right
    // by 17 gets the count 15, the largest a 16-bit int takes, which already leaves only copies of
    // the sign. The signed char division stays an int one, since -128 / -1 is 128, which a signed
    // char cannot hold.
    const struct {
        gates_t g;
        const char *in, *out, *msg;
    } cases[] = {
        {closed, "+ x 0", "x`i", nullptr},
        {closed, "- x 0", "x`i", nullptr},
        {closed, "+ fd .0.0", "fd`d", nullptr},
        {closed, "+ ~ x 1", "-U`i x`i", nullptr},
        {closed, "<< x 16", "x`i", "undefined shift (16 bits)"},
        {closed, "<< x -1", "x`i", "undefined shift (-1 bits)"},
        {closed, "<< k 9", "0`uc", nullptr}, // one byte: the shift rules give 0
        {optimising, ">> u 8", "->`ui *U`uc +`*ui &U`*ui u`ui 1`i `ui`ui", nullptr},
        {reentrant, ">> u 8", "->`ui *U`uc +`*ui &U`*ui u`ui 1`i `ui`ui", nullptr},
        {optimising, "=>> u 8", "=`ui u`ui ->`ui *U`uc +`*ui &U`*ui u`ui 1`i `ui`ui", nullptr},
        {closed, ">> u 8", ">>`ui u`ui 8`i", nullptr},
        {speed, "<< << x 2 3", "<<`i x`i 5`i", nullptr},
        {optimising, "<< << x 2 3", "<<`i <<`i x`i 2`i 3`i", nullptr},
        {speed, "<< << x 8 8", "<<`i <<`i x`i 8`i 8`i", nullptr}, // 16 bits shift out all of x
        {closed, "+ ; x y k", ";`i x`i +`i y`i k`uc", nullptr},
        {closed, "+ k ; x y", ";`uc x`i +`uc k`uc y`i", nullptr},
        {closed, "|| ; x y k", ";`b x`i ||`b y`i k`uc", nullptr},
        {closed, "&& x ; y k", "&&`b x`i ;`uc y`i k`uc", nullptr}, // the right one runs conditionally
        {closed, "| -> k `i -> k `i", "->`i |`uc k`uc k`uc `i`i", nullptr},
        {closed, ">> -> x `l 3", "->`l >>`i x`i 3`i `l`l", nullptr},
        {closed, ">> -> x `l 17", "->`l >>`i x`i 15`i `l`l", nullptr}, // the sign, not a 16-bit shift by 17
        {optimising, ">> -> u `ul 17", "0`ul", nullptr}, // 0, not a 16-bit shift by 17
        {optimising, ">> -> u `ul k", ">>`ul ->`ul u`ui `ul`ul k`uc", nullptr}, // the count may reach past 16
        {closed, "< -> x `ul -> x `ul", "<`b ->`ui x`i `ui`ui ->`ui x`i `ui`ui", nullptr}, // (u32)-5 > (u32)16
        {closed, "== -> x `ul -> x `ul", "==`b ->`i x`i `i`i ->`i x`i `i`i", nullptr},
        {closed, "< -> x `l -> u `l", "<`b ->`l x`i `l`l ->`l u`ui `l`l", nullptr}, // -1 < 5u as longs
        {closed, "-> << -> u `ul 22 `ui", "->`ui <<`ul ->`ul u`ui `ul`ul 22`i `ui`ui", nullptr}, // all shifted out
        {closed, "/ -> sc `i -> sc `i", "/`i ->`i sc`c `i`i ->`i sc`c `i`i", nullptr}, // -128 / -1
        {closed, "=/ k -> k `i", "=/`uc k`uc k`uc", nullptr},
        {closed, "& -> k `i 15", "->`i &`uc k`uc 15`uc `i`i", nullptr},
        {optimising, "& -> >> u 4 `uc 15", "&`uc >>`uc ->`uc u`ui `uc`uc 4`i 15`i", nullptr},
        {closed, "& -> >> u 4 `uc 15", "&`uc ->`uc >>`ui u`ui 4`i `uc`uc 15`i", nullptr},
        {optimising, "/ -> k `i 3", "->`i /`uc k`uc 3`uc `i`i", nullptr},
        {closed, "/ -> k `i 3", "/`i ->`i k`uc `i`i 3`i", nullptr},
        {optimising, "/ -> k `i & -> k `i 7", "->`i /`uc k`uc ->`uc &`i ->`i k`uc `i`i 7`i `uc`uc `i`i", nullptr},
        {optimising, "/ -> k `i 300", "/`i ->`i k`uc `i`i 300`i", nullptr}, // 300 is no byte
    };
    uint32_t line = 100;
    for (const auto &c : cases) {
        gates(c.g);
        // Emptied for each row, so that both the count of one message and the check for silence
        // concern this row alone.
        cg_lines.clear();
        lex_state.curline = line++; // messages come once per line
        EXPECT_EQ(fold(c.in), c.out) << c.in;
        if (c.msg)
            EXPECT_EQ(cg_count(c.msg), 1) << c.in;
        else
            EXPECT_TRUE(cg_lines.empty()) << c.in;
        // Holds for the rows with a shift message too: that message is printed at once and leaves
        // no number waiting, unlike the bit-field message 767 in the pass tests.
        EXPECT_EQ(foldPendingMsg, 0u) << c.in;
    }
}

TEST_F(FoldStagesTest, ConstantAddressBecomesAnAbsoluteObject)
{
    // A dereferenced constant address turns into a plain ID node, whose made-up symbol carries the
    // address and whose type is that of the dereference.
    trees_node_t *tp = nodeFold(nullptr, readTree("*U -> 32 `*uc"), false, false, true);
    ASSERT_EQ(tp->t_op, ID);
    EXPECT_TRUE(tp->t_sym->s_flags & ABSADDR);
    EXPECT_TRUE(tp->t_sym->s_flags & S_FAKE);
    EXPECT_EQ(tp->t_sym->s_addr, 0x20u);
    EXPECT_EQ(tp->t_type, type_uchar);
    trees_node_t *again = nodeFold(nullptr, readTree("*U -> 32 `*uc"), false, false, true);
    // Each fold makes its own symbol, even for an address seen before, so symbols cannot be
    // compared to find out whether two accesses hit the same place.
    EXPECT_NE(again->t_sym, tp->t_sym);
    // Address 0 is the exception and stays a dereference of a cast constant.
    EXPECT_EQ(fold("*U -> 0 `*uc"), "*U`uc ->`*uc 0`i `*uc`*uc");
}

TEST_F(FoldStagesTest, BitFieldCompoundConstantKeepsTheFieldBits)
{
    // The field has 3 bits, so the constant is cut to its low three: 9 is 1001 in binary and
    // leaves 001, which is 1.
    trees_node_t *tp = buildtree(ASOR, field(3), nodeNewTypedConst(9, type_uchar));
    tp = nodeFold(nullptr, tp, false, false, true);
    ASSERT_EQ(tp->t_right->t_op, CONST);
    EXPECT_EQ(tp->t_right->t_val, 1);
    // The signed -1 has all bits set, so its low three give 111. The result is 7, not -1: the cut
    // value is not sign-extended.
    tp = buildtree(ASPLUS, field(3), nodeNewTypedConst(-1, type_char));
    EXPECT_EQ(nodeFold(nullptr, tp, false, false, true)->t_right->t_val, 7);
}

// Gives the pointer p a single known target, an array of the given number of bytes, and returns
// p's point. The caller still has to hang that point on its tree.
sym_point_t *smallTargets(sym_symbol_t *p, uint32_t bytes)
{
    sym_symbol_t *buf = makeSym("buf", "uc");
    buf->s_type = typeDerive(type_uchar, T_ARRAY);
    typeSetDim(buf->s_type, bytes);
    sym_point_t *pt = symPoint(p);
    // The set is made only if it is missing, so targets that the point already has are kept.
    if (!pt->p_targets)
        pt->p_targets = ptrset_new(pointCompare);
    ptrset_add(pt->p_targets, symPoint(buf));
    return pt;
}

TEST_F(FoldStagesTest, PointerOffsetNarrowsOnceTheGraphIsComplete)
{
    // Offsets into 100 bytes stay below 128, so a signed char can hold them and the int n may be
    // cast down. Until the graph is complete p could still gain a larger target, so the same tree
    // must stay as it is.
    sym_point_t *pt = smallTargets(symLookup("p"), 100);
    zep1x_pointSizeOverride = [](sym_point_t *) -> uint32_t { return 1; };
    // Reads a new tree on each call, so the second result does not start from a tree that the
    // first fold has already worked on.
    const auto offset = [&](bool complete) {
        pointGraphCompleted = complete;
        trees_node_t *tp = readTree("+ p n");
        // The point is attached by hand to the left operand, which is the pointer whose targets
        // limit the offset.
        tp->t_left->t_point = pt;
        return text(nodeFold(nullptr, tp, false, false, true));
    };
    EXPECT_EQ(offset(false), "+`*uc p`*uc n`i");
    EXPECT_EQ(offset(true), "+`*uc p`*uc ->`c n`i `c`c");
    EXPECT_TRUE(symLookup("n")->s_flags & 0x20);
}

TEST_F(FoldStagesTest, OneBytePointerPlusWiderOffsetWidensItsRange)
{
    sym_symbol_t *q = declareVar("q", "*uc", 'g');
    // typeSetPtrSize alters the type it is given, so q gets a copy of its own and other pointers
    // to the same type keep their size.
    q->s_type = typeCopy(q->s_type);
    pointGraphCompleted = true; // sizes are set only then
    typeSetPtrSize(q->s_type, 1);
    pointGraphCompleted = false;
    sym_point_t *pt = symPoint(q);
    pt->p_size = 100;
    trees_node_t *tp = readTree("+ q n");
    // The sum and its left operand share one point, so a range widened for the result is also the
    // range of q itself.
    tp->t_point = tp->t_left->t_point = pt;
    tp->t_type = q->s_type;
    foldArithCase(tp); // the earlier stages would narrow the offset first
    // The int offset can carry the result far beyond the old range of 100, so the range grows to
    // all that 16 bits can reach.
    EXPECT_EQ(pt->p_size, 0xffffu);
}

TEST_F(FoldStagesTest, PointerResultAndItsPointAgreeOnTheSize)
{
    optLevel = 0; // no re-association, which would take the point's size
    // Three bytes lies between the 2 and 4 of the rows, so a row's pointer type is either narrower
    // or wider than what the point asks for.
    zep1x_pointSizeOverride = [](sym_point_t *) -> uint32_t { return 3; };
    const struct {
        uint32_t range, after, bytes;
    } cases[] = {
        {0x1ffff, 0xffff, 2},  // a smaller result lowers the range
        {100, 100, 2},         // and never raises it
        {100, 0xffffffff, 4}, // a wider one sets it
    };
    // Row by row: 2 bytes reach 0xffff, so 0x1ffff is lowered to that while 100 already fits and
    // stays. With 4 bytes the range becomes 0xffffffff even when it was 100.
    for (const auto &c : cases) {
        sym_symbol_t *q = declareVar("q", "*uc", 'g');
        q->s_type = typeCopy(q->s_type);
        typeSetPtrSize(q->s_type, c.bytes);
        sym_point_t *pt = symPoint(q);
        pt->p_size = c.range;
        pointGraphCompleted = pointerSizesFixed = false; // the tree as read, in the pointer's size
        trees_node_t *tp = readTree("+ q n");
        tp->t_point = tp->t_left->t_point = pt;
        // Switched on only after the tree is built, so that the fold, not the reading, meets the
        // difference in size.
        pointGraphCompleted = pointerSizesFixed = true;
        nodeFold(nullptr, tp, false, false, true);
        EXPECT_EQ(pt->p_size, c.after) << c.bytes << " " << c.range;
    }
}

TEST_F(FoldStagesTest, ArithmeticOnVoidPointerOnceTheGraphIsComplete)
{
    declareVar("pv", "*v", 'g');
    nodeFold(nullptr, readTree("+ pv 1"), false, false, true);
    // Searches for the number alone, so the message would be found here whatever its wording.
    EXPECT_EQ(cg_count("(1496)"), 0);
    pointGraphCompleted = true;
    nodeFold(nullptr, readTree("+ pv 1"), false, false, true);
    // The log is not emptied between the two folds, so a count of 1 covers both and belongs to the
    // second.
    EXPECT_EQ(cg_count("(1496) arithmetic on pointer to void"), 1);
}

// -------------------------------------------------------------- passes

// A pointSize hook that stands for a rule inside a pass; it runs once per
// pass at most.
struct hook_t {
    // Gets the number of the running pass. Null means that the hook only answers the size.
    void (*act)(uint32_t pass);
    // The pass in which act last ran. Passes count from 1, so 0 lets the first one through.
    uint32_t lastPass;
    // Set while act runs, because act may call nodeSimplify, whose folding can ask for a point
    // size and so enter the hook again.
    bool busy;
    // Written by act: the value of optimLoopCount just after an inner nodeSimplify has returned.
    // It stays 0 if no inner call was made.
    uint32_t passAfterInner;
};
// A global, because the hook and the act functions are plain function pointers that cannot capture
// anything.
hook_t hook;

uint32_t hookedPointSize(sym_point_t *)
{
    // One pass may ask for sizes several times, so the pass number is compared to run act only
    // once. The depth test keeps it to the outermost fold.
    if (!hook.busy && hook.act && hook.lastPass != optimLoopCount && foldDepth == 1) {
        hook.busy = true;
        hook.lastPass = optimLoopCount;
        hook.act(optimLoopCount);
        hook.busy = false;
    }
    // The answer is the same whether or not act ran, so any extra pass comes from act and not from
    // a changed size.
    return 2;
}

class FoldPassTest : public FoldStagesTest {
protected:
    void SetUp() override
    {
        FoldStagesTest::SetUp();
        // Clears the act and counters left by an earlier test before the hook is installed.
        hook = hook_t{};
        zep1x_pointSizeOverride = hookedPointSize;
    }
    // "p + 1" with the fix-up of pointer results switched on, so that every
    // pass asks the hook.
    static trees_node_t *pointerSum()
    {
        pointGraphCompleted = true;
        pointerSizesFixed = true;
        trees_node_t *tp = readTree("+ p 1");
        tp->t_point = symPoint(symLookup("p"));
        return tp;
    }
};

TEST_F(FoldPassTest, TreeWithoutChangeRunsOnePass)
{
    // A pass that changes nothing ends the loop at once, with no second pass to confirm it.
    trees_node_t *tp = nodeSimplify(readTree("+ x y"));
    EXPECT_EQ(text(tp), "+`i x`i y`i");
    EXPECT_EQ(optimLoopCount, 1u);
    EXPECT_EQ(treeChangeControl(4), 0u);
}

TEST_F(FoldPassTest, ConstantBranch)
{
    // A condition of 0 drops the branch and leaves the constant, and any other value makes it
    // unconditional. The nowarn flag and a library function silence the message but must not alter
    // the rewrite.
    const struct {
        const char *in, *out;
        bool nowarn, library;
    } cases[] = {
        {"$ 0 5", "0`i", false, false},
        {"$ 3 5", "$U`i 5`i", false, false},
        {"$ 0 5", "0`i", true, false},
        {"$ 3 5", "$U`i 5`i", false, true},
    };
    sym_symbol_t *fn = makeSym("_lib", "(v");
    uint32_t line = 100;
    for (const auto &c : cases) {
        cg_lines.clear();
        // The first two rows expect the same message, and on a shared line the second one would be
        // suppressed.
        lex_state.curline = line++;
        fn->s_flags = c.library ? S_LIBSYM : 0;
        cg_curfunc = fn;
        trees_node_t *tp = readTree(c.in);
        if (c.nowarn)
            tp->t_flag |= NODE_NOWARN;
        EXPECT_EQ(text(nodeSimplify(tp)), c.out) << c.in;
        EXPECT_EQ(cg_count("(757) constant conditional branch"), c.nowarn || c.library ? 0 : 1) << c.in;
    }
}

TEST_F(FoldPassTest, BitFieldAssignmentOfNoneOrAllBits)
{
    const struct {
        int64_t value;
        uint32_t op;
    } cases[] = {{0, ASAND}, {7, ASOR}, {5, ASSIGN}};
    // In a 3-bit field, 0 only clears bits and 7 only sets them, so one AND or OR does the whole
    // store. The value 5 (101) needs both, so it stays an assignment.
    for (const auto &c : cases) {
        trees_node_t *tp = nodeSimplify(buildtree(ASSIGN, field(3), nodeNewTypedConst(c.value, type_uchar)));
        EXPECT_EQ(tp->t_op, c.op) << c.value;
        EXPECT_EQ(tp->t_right->t_val, c.value);
    }
}

TEST_F(FoldPassTest, DeferredMessageOncePerLineAndNotInLibraries)
{
    warnLevel = -1;
    for (int i = 0; i < 2; i++)
        nodeSimplify(buildtree(ASOR, field(3), nodeNewTypedConst(9, type_uchar)));
    // The number stays set after the message has been printed, and the second round on the same
    // line adds no further output.
    EXPECT_EQ(foldPendingMsg, 767u);
    EXPECT_EQ(cg_count("(767) constant truncated to bitfield width"), 1);

    cg_lines.clear();
    // A new line number rules out the once-per-line limit, so the silence below can only come from
    // the library flag.
    lex_state.curline++;
    sym_symbol_t *fn = makeSym("_lib", "(v");
    fn->s_flags |= S_LIBSYM;
    cg_curfunc = fn;
    nodeSimplify(buildtree(ASOR, field(3), nodeNewTypedConst(9, type_uchar)));
    EXPECT_EQ(foldPendingMsg, 767u);
    EXPECT_TRUE(cg_lines.empty());
}

TEST_F(FoldPassTest, NullTree)
{
    // Any nonzero number would do here. On a null tree nodeOptimize leaves the pending message
    // alone, while nodeSimplify clears it.
    foldPendingMsg = 765;
    EXPECT_EQ(nodeOptimize(nullptr), nullptr);
    EXPECT_EQ(foldPendingMsg, 765u);
    EXPECT_EQ(nodeSimplify(nullptr), nullptr);
    EXPECT_EQ(foldPendingMsg, 0u);
    EXPECT_EQ(foldDepth, 0u);
}

TEST_F(FoldPassTest, PassLimitWithTraceLine)
{
    const std::string path = testing::TempDir() + "fold_passes.out";
    db_reset();
    db_parse_options(("--qvdebug=on,out:" + path).c_str());
    hook.act = [](uint32_t) { treeChangeNote(); }; // a change in every pass
    nodeSimplify(pointerSum());
    db_reset();
    EXPECT_EQ(optimLoopCount, FOLD_PASS_LIMIT);
    // The counter reaches the limit but that pass no longer folds, so the hook last ran one pass
    // earlier. The trace text below spells the limit out as 10 and has to change along with it.
    EXPECT_EQ(hook.lastPass, FOLD_PASS_LIMIT - 1);
    std::ifstream in(path);
    std::stringstream all;
    all << in.rdbuf();
    EXPECT_NE(all.str().find("optim loop has reached 10, exiting with treechange 0"), std::string::npos);
    std::remove(path.c_str());
}

// A tree built inside a pass without counting as a change of it.
trees_node_t *quietTree(const char *text)
{
    // The push and the call with 6 bracket readTree, whose new nodes would otherwise count as
    // changes of the running pass. No return may come between them.
    treeChangePush();
    treeChangeControl(2);
    trees_node_t *tp = readTree(text);
    treeChangeControl(6);
    return tp;
}

// A rule that simplifies a new tree inside a pass must leave the outer
// pass its number and its changes.
TEST_F(FoldPassTest, ReenteredSimplifierKeepsTheOuterPassState)
{
    const struct {
        void (*act)(uint32_t);
        uint32_t passes, innerPass;
    } cases[] = {
        // a change of the outer pass, then an inner tree that needs none
        {[](uint32_t pass) {
             // The inner tree needs no change, yet the one noted before it must survive, or the
             // outer loop would stop after pass 1.
             if (pass == 1) {
                 treeChangeNote();
                 nodeSimplify(quietTree("+ x y"));
                 hook.passAfterInner = optimLoopCount;
             }
         },
         2, 1},
        // the inner call's changes count for the outer pass
        {[](uint32_t pass) {
             // The outer tree never changes here. Only the inner folding of "+ x 0" to x can cause
             // the second pass.
             if (pass == 1) {
                 nodeSimplify(quietTree("+ x 0"));
                 hook.passAfterInner = optimLoopCount;
             }
         },
         2, 1},
        // a second-pass inner call that changes nothing ends the outer loop
        {[](uint32_t pass) {
             // The change in pass 1 leads to pass 2. The inner call runs a single pass of its own,
             // so reading 2 afterwards shows that the outer number was put back.
             if (pass == 1)
                 treeChangeNote();
             if (pass == 2) {
                 nodeSimplify(quietTree("+ x y"));
                 hook.passAfterInner = optimLoopCount;
             }
         },
         2, 2},
    };
    for (const auto &c : cases) {
        // Without this, a passAfterInner left by the previous row could hide an inner call that
        // never ran.
        hook = hook_t{};
        hook.act = c.act;
        trees_node_t *tp = nodeSimplify(pointerSum());
        EXPECT_EQ(text(tp), "+`*uc p`*uc 1`i");
        EXPECT_EQ(optimLoopCount, c.passes);
        EXPECT_EQ(hook.passAfterInner, c.innerPass);
        EXPECT_EQ(foldDepth, 0u);
    }
}

// -------------------------------------------------------- statements

TEST_F(FoldStagesTest, StatementsThroughNodeOptimize)
{
    // Whole statements go further than one fold: "x = x << 16" first loses its shift and then the
    // assignment to itself, and "u >>= 8" ends as the same tree as "u = u >> 8". Messages are not
    // checked here.
    const struct {
        gates_t g;
        const char *in, *out;
    } cases[] = {
        {closed, "= x + y 0", "=`i x`i y`i"},
        {closed, "= x + ~ y 1", "=`i x`i -U`i y`i"},
        {closed, "= x ; = y 1 k", ";`i =`i y`i 1`i =`i x`i k`uc"},
        {closed, "; = x 1 + y 0", ";`i =`i x`i 1`i y`i"},
        {closed, "= x << x 16", "x`i"}, // and the assignment to itself goes
        {optimising, "= u >> u 8", "=`ui u`ui ->`ui *U`uc +`*ui &U`*ui u`ui 1`c `ui`ui"},
        {optimising, "=>> u 8", "=`ui u`ui ->`ui *U`uc +`*ui &U`*ui u`ui 1`c `ui`ui"},
        {closed, "= k & -> k `i 15", "=`uc k`uc &`uc k`uc 15`uc"},
        {closed, "$ ! 1 7", "0`b"},
        {closed, "$ ! 0 7", "$U`b 7`i"},
    };
    for (const auto &c : cases) {
        gates(c.g);
        EXPECT_EQ(text(nodeOptimize(readTree(c.in))), c.out) << c.in;
        // The depth must return to 0 after each statement, or the next one would be folded as if
        // it were nested.
        EXPECT_EQ(foldDepth, 0u);
    }
}

} // namespace
