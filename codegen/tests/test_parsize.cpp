// Parameter sizes recorded by direct calls and by calls through pointers,
// and the functions the allocation loop must process again.
#include <string>
#include <vector>

#include "cg_fixture.h"
#include "cg_pass.h"
#include "optim_super.h"
#include "ptrset.h"
#include "sym.h"
#include "trees.h"

namespace {

// Value the tests expect in s_parmin before anything has been recorded there; s_parsize starts at
// 0 instead.
constexpr int32_t UNSET = -1;

// Each test builds functions by hand and records sizes in one of two ways: symSetParsize for a
// direct call, or pointerCall for a call through ptr, which reaches whatever functions reaches()
// has put into the targets of ptr.
class ParsizeTest : public CodegenTest {
protected:
    void SetUp() override
    {
        CodegenTest::SetUp();
        trees_nodes_reset();
        // Calls through pointers record nothing on their targets until this is set, so the fixture
        // turns it on for the tests that expect updates.
        pointGraphCompleted = true;
        pseudo = makeSym("sp_call", "(i");
        ptr = makeSym("_fp", "*(i");
    }
    // These globals outlive a test, so they go back to an incomplete graph, iteration 0 and no set
    // before the base class cleans up.
    void TearDown() override
    {
        pointGraphCompleted = false;
        super_allocIteration = 0;
        if (super_parsizeChanged)
            ptrset_free(super_parsizeChanged);
        // Cleared after the free, or the check above would free the same set again after the next
        // test.
        super_parsizeChanged = nullptr;
        CodegenTest::TearDown();
    }
    // The parameter list is filled directly instead of being parsed: function("_f", 2) gets
    // parameters named _f_p0 and _f_p1. With params 0 the list is empty, not null.
    static sym_symbol_t *function(const char *name, uint32_t params, bool vararg = false)
    {
        sym_symbol_t *f = declareVar(name, "(i", 'g');
        f->s_paramlist = vec_new();
        for (uint32_t i = 0; i < params; i++)
            vec_add(f->s_paramlist, declareVar((std::string(name) + "_p" + std::to_string(i)).c_str(), "i", 'p'));
        if (vararg)
            f->s_flags2 |= S2_VARIADIC;
        return f;
    }
    // The pointer the calls go through reaches these functions.
    void reaches(std::initializer_list<sym_symbol_t *> fns)
    {
        // Target sets hold points, not symbols, so both sides go through symPoint.
        for (sym_symbol_t *f : fns)
            ptrset_add(symPoint(ptr)->p_targets, symPoint(f));
    }
    // What the call pass does for a call through the pointer with nargs
    // arguments of bytes in all.
    void pointerCall(uint32_t nargs, uint32_t bytes)
    {
        // Builds the tree CALL(STAR(ID ptr), CALLARGS) by hand. The pseudo symbol is attached to
        // both the CALL and the CALLARGS node.
        trees_node_t *id = nodeAlloc();
        id->t_op = ID;
        id->t_sym = ptr;
        id->t_point = symPoint(ptr);
        trees_node_t *star = nodeAlloc();
        star->t_op = STAR;
        star->t_left = id;
        trees_node_t *args = nodeAlloc();
        args->t_op = CALLARGS;
        args->t_callsym = pseudo;
        args->t_args = vec_new();
        // The argument nodes stay blank because only their number matters here; their total size
        // comes separately in bytes. Two arguments may therefore stand for 2 bytes in one call and
        // 6 in the next.
        for (uint32_t i = 0; i < nargs; i++)
            vec_add(args->t_args, nodeAlloc());
        trees_node_t *call = nodeAlloc();
        call->t_op = CALL;
        call->t_left = star;
        call->t_right = args;
        call->t_callsym = pseudo;
        // The size goes on the pseudo symbol first, and only then does pointSetParsize carry the
        // call to the targets of ptr.
        pseudo->parcur = bytes;
        symSetParsize(pseudo, bytes, 0, 0);
        pointSetParsize(call);
    }
    // Stands for the call itself and is shared by the pointer calls of one test.
    sym_symbol_t *pseudo = nullptr;
    sym_symbol_t *ptr = nullptr;
};

TEST_F(ParsizeTest, DirectAndPointerCallsInTurn)
{
    // One call and the two values expected on the function after it.
    struct step {
        bool viaPointer;
        uint32_t bytes;
        uint32_t parsize;
        int32_t parmin;
    };
    struct scenario {
        const char *what;
        bool reentrant;
        std::vector<step> steps;
    };
    // s_parsize only grows, while s_parmin follows the calls differently. In the first row a
    // direct call of 4 leaves s_parmin unset, a pointer call of 2 sets it to 2 with s_parsize
    // still 4, a pointer call of 6 moves both to 6, and a direct call of 2 changes neither. In the
    // reentrant row s_parmin takes the latest direct size, 4, 2, then 8, while s_parsize goes 4,
    // 4, 8.
    const std::vector<scenario> table = {
        {"direct, then pointer calls that lower and raise, then a direct call",
         false,
         {{false, 4, 4, UNSET}, {true, 2, 4, 2}, {true, 6, 6, 6}, {false, 2, 6, 6}}},
        {"a smaller direct call is ignored", false, {{true, 6, 6, 6}, {false, 4, 6, 6}, {false, 6, 6, 6}}},
        {"a reentrant function takes every direct call", true,
         {{false, 4, 4, 4}, {false, 2, 4, 2}, {false, 8, 8, 8}}},
    };
    for (const scenario &c : table) {
        SCOPED_TRACE(c.what);
        // The row's index in the table makes the name, _f0 to _f2, so each row starts with a new
        // function. The loop variable must stay a reference for the pointer subtraction to work.
        sym_symbol_t *f = function(("_f" + std::to_string(&c - table.data())).c_str(), 2);
        if (c.reentrant)
            f->s_flags2 |= S2_REENTRANT;
        // The pointer is shared by the rows; without this, a pointer call would also reach the
        // functions of earlier rows.
        ptrset_clear(symPoint(ptr)->p_targets);
        reaches({f});
        // The steps build on each other, so their order within a row matters.
        for (const step &s : c.steps) {
            // The argument count must equal the two parameters of f, or the call would pass it by.
            if (s.viaPointer)
                pointerCall(2, s.bytes);
            else
                symSetParsize(f, s.bytes, 0, 0);
            EXPECT_EQ(f->s_parsize, s.parsize) << s.bytes;
            EXPECT_EQ(f->s_parmin, s.parmin) << s.bytes;
        }
    }
}

TEST_F(ParsizeTest, PointerCallsReachOnlyMatchingFunctions)
{
    struct scenario {
        const char *what;
        uint32_t fixed;
        bool vararg;
        uint32_t nargs;
        bool updated;
    };
    // A function with a fixed list must have exactly as many parameters as the call has arguments.
    // A variadic one needs at least its fixed number, so with one fixed parameter 3 and 1
    // arguments match and 0 do not.
    const std::vector<scenario> table = {
        {"two parameters, two arguments", 2, false, 2, true},
        {"three parameters, two arguments", 3, false, 2, false},
        {"one parameter, two arguments", 1, false, 2, false},
        {"variadic with one fixed, three arguments", 1, true, 3, true},
        {"variadic with one fixed, one argument", 1, true, 1, true},
        {"variadic with one fixed, no argument", 1, true, 0, false},
    };
    // all reached by one pointer call each, in one set
    for (const scenario &c : table) {
        SCOPED_TRACE(c.what);
        sym_symbol_t *f = function(("_g" + std::to_string(&c - table.data())).c_str(), c.fixed, c.vararg);
        // A second target with three fixed parameters shows that matching is decided per function,
        // not once for the whole set. Only the row with three arguments updates it.
        sym_symbol_t *other = function(("_h" + std::to_string(&c - table.data())).c_str(), 3);
        ptrset_clear(symPoint(ptr)->p_targets);
        reaches({f, other});
        pointerCall(c.nargs, 4);
        EXPECT_EQ(f->s_parmin, c.updated ? 4 : UNSET);
        EXPECT_EQ(f->s_parsize, c.updated ? 4u : 0u);
        EXPECT_EQ(other->s_parmin, c.nargs == 3 ? 4 : UNSET);
    }
}

TEST_F(ParsizeTest, NothingThroughPointersBeforeTheGraphIsComplete)
{
    sym_symbol_t *f = function("_f", 1);
    reaches({f});
    // Undoes what SetUp set; the function and its place in the target set are otherwise as in a
    // call that would match.
    pointGraphCompleted = false;
    pointerCall(1, 2);
    EXPECT_EQ(f->s_parmin, UNSET);
    EXPECT_EQ(f->s_parsize, 0u);
    EXPECT_EQ(pseudo->s_parsize, 2u); // the call's own record still grows
}

TEST_F(ParsizeTest, RaisesAreNotedOnlyInsideTheAllocationLoop)
{
    super_parsizeChanged = ptrset_new(nullptr);
    sym_symbol_t *before = function("_before", 1);
    super_allocIteration = 0;
    // With the last argument 1, a direct call sets s_parmin even on a function that is not
    // reentrant; with 0, as in the first test, it stayed unset.
    symSetParsize(before, 2, 0, 1);
    EXPECT_EQ(before->s_parmin, 2);
    EXPECT_FALSE(ptrset_contains(super_parsizeChanged, before));

    struct scenario {
        const char *what;
        uint64_t flags;
        uint32_t params;
        bool noted;
    };
    // The size is stored in each of these rows; what differs is whether the function enters the
    // changed set. One declared elsewhere enters only if it has parameters.
    const std::vector<scenario> table = {
        {"defined here", 0, 1, true},
        {"a fake function", S_FAKE, 1, false},
        {"defined elsewhere, with parameters", S_DECLONLY, 1, true},
        {"defined elsewhere, no parameters", S_DECLONLY, 0, false},
    };
    // A nonzero iteration stands for being inside the allocation loop.
    super_allocIteration = 1;
    for (const scenario &c : table) {
        SCOPED_TRACE(c.what);
        sym_symbol_t *f = function(("_f" + std::to_string(&c - table.data())).c_str(), c.params);
        f->s_flags |= c.flags;
        symSetParsize(f, 2, 0, 1);
        EXPECT_EQ(f->s_parmin, 2);
        EXPECT_EQ(ptrset_contains(super_parsizeChanged, f), c.noted);
        // Taken out so that the next check can tell a new entry from the old one; the repeated
        // call leaves s_parmin at 2 and must not add it again.
        ptrset_remove(super_parsizeChanged, f);
        symSetParsize(f, 2, 0, 1); // unchanged: not noted again
        EXPECT_FALSE(ptrset_contains(super_parsizeChanged, f));
    }
    // defined elsewhere from a declaration marked "?": skipped
    sym_symbol_t *q = function("_q", 1);
    // With one parameter this would be noted like the third row above; the TF_QUERY flag on its
    // type is the only thing that keeps it out.
    q->s_flags |= S_DECLONLY;
    q->s_type = typeParse("(i");
    q->s_type->t_flags |= TF_QUERY;
    symSetParsize(q, 2, 0, 1);
    EXPECT_FALSE(ptrset_contains(super_parsizeChanged, q));
}

TEST_F(ParsizeTest, CompoundAssignmentCallsCountTwice)
{
    sym_symbol_t *f = function("_f", 1);
    // The third argument marks the compound assignment: 3 bytes are recorded as 3 * 2 = 6 in both
    // fields.
    symSetParsize(f, 3, 1, 1);
    EXPECT_EQ(f->s_parsize, 6u);
    EXPECT_EQ(f->s_parmin, 6);
    symSetParsize(f, 0, 1, 1); // nothing to record
    EXPECT_EQ(f->s_parmin, 6);
}

} // namespace
