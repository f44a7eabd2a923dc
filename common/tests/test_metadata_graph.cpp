// Metadata attributes, functions, call edges, levels, roots, walks, symbols.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layout_support.h"
#include "metadata.h"
#include "metadata_support.h"

using namespace layout_test;

namespace {

// Gives each test a fresh handle and frees it afterwards together with what was added to it. Tests
// therefore free only objects that the handle does not own.
class MetadataGraph : public ::testing::Test {
protected:
    void SetUp() override { m = md_new(); }
    void TearDown() override { md_free(m); }
    md_metadata_t *m = nullptr;

    md_function_t *fn(const char *symbol) { return md_addFunction(m, symbol); }
};

// What a walk reported: "caller>callee@depth" per edge.
struct Trace {
    // Edges in the order in which the callback saw them.
    std::vector<std::string> edges;
    size_t stop_after = 0; // stop on this edge (1-based); 0 never
};

// A walk goes on while its callback returns nonzero. The edge is stored before the comparison, so
// the size is at least 1 and a stop_after of 0 can never match.
int record(md_callee_t *e, uint32_t depth, void *context)
{
    auto *t = static_cast<Trace *>(context);
    t->edges.push_back(std::string(md_getFunctionSymbol(md_getCalleeCaller(e))) + ">" +
                       md_getFunctionSymbol(md_getCalleeFunction(e)) + "@" + std::to_string(depth));
    return t->edges.size() != t->stop_after;
}

TEST_F(MetadataGraph, AttributesOverwriteInPlace)
{
    EXPECT_EQ(md_setAttribute(m, "any_heap___", 1), 1);
    EXPECT_EQ(md_setAttribute(m, "any_heap___", 5), 1);
    EXPECT_EQ(md_countAttributes(m), 1u);
    EXPECT_EQ(md_getAttribute(m, "any_heap___"), 5u);
    EXPECT_TRUE(md_hasAttribute(m, "any_heap___"));
    EXPECT_FALSE(md_hasAttribute(m, "any_reent___"));
    // A missing attribute reads as 0, just like one set to 0, so only the has call can tell the
    // two apart.
    EXPECT_EQ(md_getAttribute(m, "any_reent___"), 0u);

    EXPECT_EQ(md_setAttribute(m, "", 1), 0);
    // An empty name gives code 2, whereas a null name gives code 1.
    EXPECT_EQ(md_getError(m), 2u);
    EXPECT_EQ(md_countAttributes(m), 1u);
    EXPECT_EQ(md_setPrintfAttribute(m, nullptr, 1), 0);
    EXPECT_EQ(md_getError(m), 1u);
    EXPECT_FALSE(md_hasScanfAttribute(m, nullptr));
    EXPECT_EQ(md_getError(m), 1u);
    EXPECT_EQ(md_setAttribute(nullptr, "x", 1), 0);
}

TEST_F(MetadataGraph, AttributeKeysOutliveTheCallersString)
{
    std::string name = "any_setjmp___";
    md_setScanfAttribute(m, name.c_str(), 3);
    // The new text has the same 13 characters in length, so it overwrites the string's storage in
    // place. A key that merely pointed at the caller's buffer would change with it.
    name.assign("overwritten!!");
    EXPECT_EQ(md_getScanfAttribute(m, "any_setjmp___"), 3u);
    vec_t *names = md_getScanfAttributeNames(m);
    ASSERT_EQ(vec_size(names), 1u);
    EXPECT_STREQ(static_cast<const char *>(vec_elementAt(names, 0)), "any_setjmp___");
    vec_free(names);
}

TEST_F(MetadataGraph, TypedAttributes)
{
    EXPECT_EQ(md_getStkopt(m), MD_STKOPT_ATTR_UNKNOWN);
    EXPECT_EQ(md_getOptimlevel(m), 0);
    EXPECT_FALSE(md_hasOptimlevel(m));
    md_setOptimlevel(m, 's');
    EXPECT_EQ(md_getOptimlevel(m), 's');
    md_setOptimlevel(m, static_cast<char>(0xE9));
    // Where char is signed, 0xE9 is -23 and widens to 64 bits with its upper bits set; reading it
    // back as a char restores the same value.
    EXPECT_EQ(md_getAttribute(m, "optimlevel"), 0xFFFFFFFFFFFFFFE9ull); // sign-extended
    EXPECT_EQ(md_getOptimlevel(m), static_cast<char>(0xE9));
    md_setStkopt(m, MD_STKOPT_ATTR_HYBRID);
    md_setStkguideopt(m, 3);
    md_setDebuggerHwstk(m, 1);
    md_setHwstkSize(m, 31);
    EXPECT_EQ(md_getStkopt(m), MD_STKOPT_ATTR_HYBRID);
    EXPECT_EQ(md_getStkguideopt(m), 3u);
    EXPECT_EQ(md_getDebuggerHwstk(m), 1u);
    EXPECT_EQ(md_getHwstkSize(m), 31u);
    EXPECT_TRUE(md_hasStkopt(m) && md_hasStkguideopt(m) && md_hasDebuggerHwstk(m) && md_hasHwstkSize(m));
    md_setAttribute(m, "hwstk_size", 0x100000020ull);
    // The attribute holds 64 bits but this getter returns the low 32, so 0x100000020 becomes 0x20.
    EXPECT_EQ(md_getHwstkSize(m), 0x20u);
    EXPECT_EQ(md_getHwstkSize(nullptr), 0u);
}

// Overlapping masks would make a dump name flags that were not set, so each mask must have one bit
// that no earlier entry uses. Names must also rise strictly, which rules out duplicates.
TEST_F(MetadataGraph, FlagTablesAreOneBitEach)
{
    struct table_t {
        const md_flag_t *flags;
        uint32_t n;
    };
    for (const auto &[flags, n] : {table_t{md_printf_flags, md_printf_flag_count},
                                   table_t{md_scanf_flags, md_scanf_flag_count}}) {
        uint32_t all = 0;
        for (uint32_t i = 0; i < n; i++) {
            EXPECT_EQ(__builtin_popcount(flags[i].mask), 1) << flags[i].name;
            EXPECT_EQ(all & flags[i].mask, 0u) << flags[i].name;
            all |= flags[i].mask;
            if (i) {
                EXPECT_LT(std::string(flags[i - 1].name), std::string(flags[i].name));
            }
        }
    }
    // At one distinct bit per entry, 32 flags fill a 32-bit mask completely.
    EXPECT_EQ(md_printf_flag_count, 32u);
    EXPECT_EQ(md_scanf_flag_count, 27u);
}

TEST_F(MetadataGraph, FunctionsAndStackConflicts)
{
    md_function_t *a = fn("_a");
    EXPECT_EQ(fn("_a"), a);
    EXPECT_EQ(md_countFunctions(m), 1u);
    EXPECT_EQ(md_getFunctionAt(m, 0), a);
    EXPECT_EQ(md_getFunctionAt(m, 1), nullptr);
    // Until a name is set, the symbol stands in for it.
    EXPECT_STREQ(md_getFunctionName(a), "_a");
    EXPECT_EQ(fn(""), nullptr);
    EXPECT_EQ(md_getError(m), 2u);

    EXPECT_EQ(md_setFunctionSwStackUsed(a, 4), 1);
    // Software stack use and the C stack exclude each other. Whichever is set first wins, and the
    // refused call leaves the function unchanged.
    EXPECT_EQ(md_setFunctionUsesCstack(a, true), 0);
    EXPECT_EQ(md_getError(m), 15u);
    EXPECT_FALSE(md_getFunctionUsesCstack(a));

    md_function_t *b = fn("_b");
    EXPECT_EQ(md_setFunctionUsesCstack(b, true), 1);
    md_clearError(m);
    EXPECT_EQ(md_setFunctionSwStackUsed(b, 2), 0);
    EXPECT_EQ(md_getError(m), 15u);
    // A use of 0 bytes does not conflict with the C stack, so it is accepted.
    EXPECT_EQ(md_setFunctionSwStackUsed(b, 0), 1);
    // A function that uses the C stack cannot be marked recursive either.
    EXPECT_EQ(md_setFunctionRecursive(b, true), 0);
    EXPECT_FALSE(md_isFunctionRecursive(b));

    EXPECT_EQ(md_setFunctionSource(a, "a.c", 0), 0);
    EXPECT_EQ(md_getError(m), 14u);
    EXPECT_EQ(md_setFunctionSource(a, "", 3), 0);
    EXPECT_EQ(md_getError(m), 2u);
    EXPECT_EQ(md_setFunctionSource(a, "a.c", 3), 1);
    EXPECT_EQ(md_getFunctionSourceLine(a), 3u);

    EXPECT_EQ(md_setFunctionDuplicate(a, a), 0);
    EXPECT_EQ(md_getError(m), 16u);
    md_metadata_t *other = md_new();
    // Links may not cross from one handle to another, because the other handle can be freed while
    // this one still refers to its function.
    EXPECT_EQ(md_setFunctionDuplicate(a, md_addFunction(other, "_x")), 0);
    EXPECT_EQ(md_getError(m), 29u);
    EXPECT_EQ(md_addCallee(a, md_addFunction(other, "_x")), nullptr);
    EXPECT_EQ(md_getError(m), 29u);
    md_free(other);
    EXPECT_EQ(md_setFunctionDuplicate(a, b), 1);
    EXPECT_TRUE(md_hasFunctionDuplicate(a));
    // Passing null removes the link and counts as success.
    EXPECT_EQ(md_setFunctionDuplicate(a, nullptr), 1);
    EXPECT_FALSE(md_hasFunctionDuplicate(a));
}

TEST_F(MetadataGraph, FunctionSelections)
{
    md_function_t *a = fn("_a"), *b = fn("_b"), *c = fn("_c");
    md_setFunctionUsesCstack(b, true);
    md_setFunctionRecursive(c, true);
    md_setFunctionExtern(a, true);
    md_setFunctionExtern(c, true);
    // Joins the symbols into one string, so membership and order are checked together. The vector
    // is the caller's and is freed here.
    auto symbols = [](vec_t *v) {
        std::string s;
        for (uint32_t i = 0; i < vec_size(v); i++)
            s += md_getFunctionSymbol(static_cast<md_function_t *>(vec_elementAt(v, i)));
        vec_free(v);
        return s;
    };
    EXPECT_EQ(symbols(md_getCstackFunctions(m)), "_b");
    EXPECT_EQ(symbols(md_getNonCstackFunctions(m)), "_a_c");
    EXPECT_EQ(symbols(md_getRecursiveFunctions(m)), "_c");
    EXPECT_EQ(symbols(md_getExternFunctions(m)), "_a_c");
}

TEST_F(MetadataGraph, CallEdges)
{
    md_function_t *a = fn("_a"), *b = fn("_b");
    md_callee_t *e = md_addCallee(a, b);
    // Adding the same pair again returns the existing edge instead of a second one.
    EXPECT_EQ(md_addCallee(a, b), e);
    EXPECT_EQ(md_countCallees(a), 1u);
    EXPECT_EQ(md_getCalleeCaller(e), a);
    EXPECT_EQ(md_getCalleeFunction(e), b);
    EXPECT_FALSE(md_getCalleeArgCall(e) || md_getCalleeIndirect(e));
    EXPECT_EQ(md_getCalleeAt(a, 1), nullptr);
    EXPECT_EQ(md_getError(m), 20u);
    EXPECT_EQ(md_addCallee(a, nullptr), nullptr);
    EXPECT_EQ(md_getError(m), 19u);
}

TEST_F(MetadataGraph, InterruptLevels)
{
    // A level's mask must have exactly one bit. 6 has two and 0 has none, so both are refused.
    EXPECT_EQ(md_addIntLevel(m, 6), nullptr);
    EXPECT_EQ(md_getError(m), 23u);
    EXPECT_EQ(md_addIntLevel(m, 0), nullptr);
    md_intlevel_t *l2 = md_addIntLevel(m, 4);
    ASSERT_NE(l2, nullptr);
    EXPECT_EQ(md_addIntLevel(m, 4), l2);
    // Mask 4 is bit 2 and lands in slot 2, which makes the count 3 with slots 0 and 1 empty.
    EXPECT_EQ(md_countIntLevels(m), 3u);
    EXPECT_EQ(md_getIntLevelAt(m, 0), nullptr);
    EXPECT_EQ(md_getIntLevelAt(m, 1), nullptr);
    EXPECT_EQ(md_getIntLevelAt(m, 2), l2);
    EXPECT_EQ(md_getIntLevelMask(l2), 4u);
    // A query may combine several bits and succeeds if one of them has a level: 5 includes bit 2,
    // while 3 covers just the empty slots 0 and 1.
    EXPECT_TRUE(md_hasIntLevel(m, 5));
    EXPECT_FALSE(md_hasIntLevel(m, 3));
    EXPECT_EQ(md_findIntLevel(m, 12), l2);
    md_clearError(m);
    EXPECT_FALSE(md_hasIntLevel(m, 0));
    EXPECT_EQ(md_getError(m), 23u);
    EXPECT_EQ(md_setIntLevelName(l2, ""), 0);
    EXPECT_EQ(md_getError(m), 2u);
}

TEST_F(MetadataGraph, RootsRaiseTheirLevelsUsage)
{
    md_intlevel_t *l = md_addIntLevel(m, 1);
    md_function_t *main_f = fn("_main"), *other = fn("_other");
    md_root_t *r = md_addRoot(l, main_f);
    EXPECT_EQ(md_addRoot(l, main_f), r);
    EXPECT_EQ(md_countRoots(l), 1u);
    md_setRootHwStackUsed(r, 3);
    md_setRootHwStackUsed(r, 2);
    EXPECT_EQ(md_getRootHwStackUsed(r), 2u);
    // A level keeps the highest value its roots have reported, so lowering the root from 3 to 2
    // does not lower the level.
    EXPECT_EQ(md_getIntLevelHwStackUsed(l), 3u);
    md_setRootSwStackUsed(md_addRoot(l, other), 9);
    md_setRootSwStackUsed(r, 4);
    // Roots of one level are not added up: the result is the larger of 9 and 4, not 13.
    EXPECT_EQ(md_getIntLevelSwStackUsed(l), 9u);
    EXPECT_EQ(md_addRoot(l, nullptr), nullptr);
    EXPECT_EQ(md_getError(m), 26u);
    md_setRootHwStackUsed(md_addRoot(md_addIntLevel(m, 2), other), 2);
    // Across levels the maxima are added, here 3 + 2, because a higher level can interrupt a lower
    // one.
    EXPECT_EQ(md_getTotalHwStackUsed(m), 5u);
}

TEST_F(MetadataGraph, WalkReportsEachFunctionsEdgesOnce)
{
    // a -> b, a -> c, b -> d, c -> d, d -> a, a -> a
    md_function_t *a = fn("a"), *b = fn("b"), *c = fn("c"), *d = fn("d");
    md_addCallee(a, b);
    md_addCallee(a, c);
    md_addCallee(b, d);
    md_addCallee(c, d);
    md_addCallee(d, a);
    md_addCallee(a, a);
    Trace t;
    EXPECT_EQ(md_walkCallGraph(a, record, &t), 1);
    // All edges of a function are reported before the walk goes down into its callees. After a's
    // three edges it enters b, then d, whose edge back to a is reported though a is not entered
    // again. Then c is entered, and d is not repeated beneath it.
    EXPECT_EQ(t.edges, (std::vector<std::string>{"a>b@0", "a>c@0", "a>a@0", "b>d@1", "d>a@2", "c>d@1"}));
    EXPECT_EQ(md_walkCallGraph(a, nullptr, &t), 0);
    EXPECT_EQ(md_getError(m), 1u);
}

TEST_F(MetadataGraph, RecursiveFunctionIsEnteredOnce)
{
    md_function_t *a = fn("A");
    md_addCallee(a, a);
    Trace t;
    md_walkCallGraph(a, record, &t);
    EXPECT_EQ(t.edges, std::vector<std::string>{"A>A@0"});
}

TEST_F(MetadataGraph, StoppedWalkEndsEverything)
{
    md_function_t *main_f = fn("main"), *isr1 = fn("isr1"), *isr2 = fn("isr2"), *f = fn("f");
    md_addCallee(main_f, f);
    md_addCallee(isr1, f);
    md_addCallee(isr1, main_f);
    md_addCallee(isr2, f);
    md_addRoot(md_addIntLevel(m, 1), main_f);
    md_intlevel_t *l1 = md_addIntLevel(m, 2);
    md_addRoot(l1, isr1);
    md_addRoot(l1, isr2);
    md_addRoot(md_addIntLevel(m, 4), isr2);

    Trace all;
    EXPECT_EQ(md_walkAll(m, record, &all), 1);
    // Functions already visited are forgotten between roots. That is why main>f shows up again at
    // depth 1 under isr1, and isr2>f once for each of the two levels that have isr2 as a root.
    EXPECT_EQ(all.edges, (std::vector<std::string>{"main>f@0", "isr1>f@0", "isr1>main@0", "main>f@1", "isr2>f@0",
                                                   "isr2>f@0"}));
    Trace stopped;
    stopped.stop_after = 2; // the first edge of level 1's first root
    // The stop ends the remaining roots and levels too, yet the walk still returns 1; a zero
    // result is for bad arguments.
    EXPECT_EQ(md_walkAll(m, record, &stopped), 1);
    EXPECT_EQ(stopped.edges, (std::vector<std::string>{"main>f@0", "isr1>f@0"}));
    Trace level;
    level.stop_after = 1;
    EXPECT_EQ(md_walkIntLevel(l1, record, &level), 1);
    EXPECT_EQ(level.edges.size(), 1u);
    Trace root;
    EXPECT_EQ(md_walkRoot(md_getRootAt(l1, 1), record, &root), 1);
    EXPECT_EQ(root.edges, std::vector<std::string>{"isr2>f@0"});
}

// A walk that called itself for each level would use 20000 nested frames here. The chain has 19999
// edges, at depths 0 to 19998, hence depth - 2.
TEST_F(MetadataGraph, DeepCallChainsNeedNoDeepStack)
{
    const int depth = 20000;
    md_function_t *prev = fn("f0");
    md_function_t *first = prev;
    for (int i = 1; i < depth; i++) {
        md_function_t *next = fn(("f" + std::to_string(i)).c_str());
        md_addCallee(prev, next);
        prev = next;
    }
    uint32_t deepest = 0;
    // Keeps only the latest depth, which is also the greatest because the chain has no branches.
    // Having no captures, the lambda converts to the plain function pointer the walk expects.
    auto cb = [](md_callee_t *, uint32_t d, void *ctx) {
        *static_cast<uint32_t *>(ctx) = d;
        return 1;
    };
    EXPECT_EQ(md_walkCallGraph(first, cb, &deepest), 1);
    EXPECT_EQ(deepest, static_cast<uint32_t>(depth - 2));
}

TEST_F(MetadataGraph, SymbolsMergeById)
{
    md_symbol_t *s = md_newSymbol(5, "_x", "x", 2, 0x10, 0x1, "a.c", 3);
    // On success with a new id, the handle takes over the symbol.
    EXPECT_EQ(md_addSymbol(m, s), 1);
    EXPECT_EQ(s->owner, m);
    md_symbol_t *again = md_newSymbol(5, "_y", "y", 4, 0x20, 0x4, "b.c", 8);
    // The id is already present, so the new data is merged into s. Other fields are overwritten,
    // but flags are combined: 0x1 and 0x4 give 0x5.
    EXPECT_EQ(md_addSymbol(m, again), 1);
    EXPECT_EQ(md_countSymbols(m), 1u);
    EXPECT_STREQ(md_getSymbolLexname(s), "_y");
    EXPECT_STREQ(md_getSymbolBasename(s), "y");
    EXPECT_EQ(md_getSymbolSize(s), 4u);
    EXPECT_EQ(md_getSymbolAddress(s), 0x20u);
    EXPECT_EQ(md_getSymbolFlags(s), 0x5u);
    EXPECT_STREQ(md_getSymbolFile(s), "b.c");
    EXPECT_EQ(md_getSymbolLine(s), 8u);
    // The merged symbol was not taken over, so it remains the caller's to free.
    EXPECT_EQ(again->owner, nullptr);
    md_freeSymbol(again);

    EXPECT_EQ(md_newSymbol(1, "", "b", 1, 0, 0, "f", 1), nullptr);
    EXPECT_EQ(md_newSymbol(1, "a", "b", 1, 0, 0, nullptr, 1), nullptr);
    EXPECT_EQ(md_setSymbolFile(s, ""), 0);
    EXPECT_EQ(md_getError(m), 2u);
    md_addSymbolFlags(s, 0x100);
    EXPECT_EQ(md_getSymbolFlags(s), 0x105u);

    // Lookup and removal compare ids alone, so a blank symbol carrying id 5 is enough to find s.
    md_symbol_t *probe = md_allocSymbol();
    md_setSymbolId(probe, 5);
    EXPECT_EQ(md_findSymbolIndex(m, probe), 0);
    EXPECT_EQ(md_removeSymbol(m, probe), 1);
    EXPECT_EQ(md_countSymbols(m), 0u);
    // With the id gone, a second removal reports 0 and the index search returns -1.
    EXPECT_EQ(md_removeSymbol(m, probe), 0);
    EXPECT_EQ(md_findSymbolIndex(m, probe), -1);
    md_freeSymbol(probe);
    md_freeSymbol(s); // taken out, so the caller's again
}

} // namespace
