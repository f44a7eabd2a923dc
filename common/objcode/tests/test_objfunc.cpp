/*
 * Checks the call graph kept between functions of one model: direct, argument and indirect calls,
 * breaks, and reachability over them. The fixture supplies the model and looks functions up by
 * name, and failures are read back from the model's error list.
 */
#include <gtest/gtest.h>

#include "objcode.h"
#include "objfunc.h"
#include "vector.h"

namespace {

// The test framework builds a new fixture for each test, so error counts start afresh. Functions
// from fn are left to the model, while those made with objfunc_new are freed by the test itself.
struct ObjFunc : ::testing::Test {
    objcode_t *model = objcode_new();
    ~ObjFunc() override { objcode_free(model); }
    objfunc_t *fn(const char *name) { return objcode_needFunction(model, name); }
    uint32_t last() { return objcode_getLastError(model); }
    uint32_t errors() { return objerr_count(objcode_getErrors(model)); }
};

TEST_F(ObjFunc, NewFunctionHasNoFacts)
{
    objfunc_t *f = objfunc_new("f", model);
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(objfunc_hasSignature(f));
    EXPECT_FALSE(objfunc_hasSizes(f));
    EXPECT_FALSE(objfunc_isRoot(f));
    EXPECT_FALSE(objfunc_isAddressTaken(f));
    EXPECT_FALSE(objfunc_hasCallers(f));
    EXPECT_EQ(objfunc_countCalls(f), 0u);
    objfunc_free(f);
    // An empty name is refused like a missing one: no function comes back.
    EXPECT_EQ(objfunc_new("", model), nullptr);
    EXPECT_EQ(last(), 1u);
    EXPECT_EQ(objfunc_new(nullptr, model), nullptr);
}

TEST_F(ObjFunc, ListsHoldEachMemberOnce)
{
    objfunc_t *a = fn("a"), *b = fn("b");
    EXPECT_TRUE(objfunc_addCall(a, b));
    // Adding a known call again succeeds but stores nothing, both in the caller's list and in the
    // callee's list of callers.
    EXPECT_TRUE(objfunc_addCall(a, b));
    EXPECT_EQ(objfunc_countCalls(a), 1u);
    EXPECT_EQ(objfunc_getCall(a, 0), b);
    EXPECT_TRUE(objfunc_hasCallers(b));
    EXPECT_FALSE(objfunc_hasCallers(a));
    EXPECT_EQ(vec_size(b->callers.order), 1u);

    // Another object of the same name counts as the same function.
    objfunc_t *twin = objfunc_new("b", model);
    EXPECT_TRUE(objfunc_addCall(a, twin));
    EXPECT_EQ(objfunc_countCalls(a), 1u);
    objfunc_free(twin);

    EXPECT_TRUE(objfunc_addIndirectCall(a, 0x0012));
    EXPECT_TRUE(objfunc_addIndirectCall(a, 0x0012));
    EXPECT_TRUE(objfunc_addIndirectCall(a, 0x0034));
    ASSERT_EQ(objfunc_countIndirectCalls(a), 2u);
    EXPECT_EQ(objfunc_getIndirectCall(a, 1), 0x0034);
    // 0 is returned past the end, so the recorded error 10 is what marks the index as bad.
    EXPECT_EQ(objfunc_getIndirectCall(a, 2), 0);
    EXPECT_EQ(last(), 10u);
}

TEST_F(ObjFunc, BreaksGoBothWays)
{
    objfunc_t *a = fn("a"), *b = fn("b"), *c = fn("c");
    // One call enters the break on both sides, so b lists a without a second call.
    EXPECT_TRUE(objfunc_addBreak(a, b));
    EXPECT_TRUE(objfunc_hasBreak(a, b));
    EXPECT_TRUE(objfunc_hasBreak(b, a));
    EXPECT_FALSE(objfunc_hasBreak(a, c));
    EXPECT_EQ(objfunc_countBreaks(a), 1u);
    EXPECT_EQ(objfunc_getBreak(b, 0), a);
}

TEST_F(ObjFunc, MissingPartners)
{
    objfunc_t *a = fn("a");
    EXPECT_FALSE(objfunc_addCall(a, nullptr));
    EXPECT_EQ(last(), 1u);
    EXPECT_FALSE(objfunc_addBreak(nullptr, a));
    EXPECT_FALSE(objfunc_reaches(a, nullptr));
    EXPECT_EQ(errors(), 3u);
    // With one partner present the error goes to that function's model, which gives the three
    // counted above. With both missing no model can be found, so the count stays at 3.
    EXPECT_FALSE(objfunc_addArgCall(nullptr, nullptr));
    EXPECT_FALSE(objfunc_hasBreak(nullptr, nullptr));
    EXPECT_EQ(errors(), 3u);
}

TEST_F(ObjFunc, ReachesEndsOnCycles)
{
    objfunc_t *a = fn("a"), *b = fn("b"), *c = fn("c"), *d = fn("d"), *lone = fn("lone");
    // Builds the cycle a, b, c and back to a, with d hanging off c through an argument call, which
    // counts as a path too.
    objfunc_addCall(a, b);
    objfunc_addCall(b, c);
    objfunc_addCall(c, a);
    objfunc_addArgCall(c, d);
    EXPECT_TRUE(objfunc_reaches(a, c));
    EXPECT_TRUE(objfunc_reaches(c, b));
    // A function reaches itself only through a cycle: a does, while lone, which has no calls,
    // doesn't.
    EXPECT_TRUE(objfunc_reaches(a, a));
    EXPECT_TRUE(objfunc_reaches(b, d));
    EXPECT_FALSE(objfunc_reaches(d, a));
    // The search runs through the whole cycle without a hit here, so it must remember visited
    // functions in order to end.
    EXPECT_FALSE(objfunc_reaches(a, lone));
    EXPECT_FALSE(objfunc_reaches(lone, a));
    EXPECT_FALSE(objfunc_reaches(lone, lone));
}

} // namespace
