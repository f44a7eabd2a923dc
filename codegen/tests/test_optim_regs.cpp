// Statements generated under register pressure, parameters that arrive in
// registers, and register candidates, with the test rule set.
#include <string>

#include "bitset.h"
#include "cg_emit.h"
#include "cg_fixture.h"
#include "cg_interim.h"
#include "cg_pass.h"
#include "cg_settings.h"
#include "cg_target.h"
#include "cgen.h"
#include "lex.h"
#include "mach.h"
#include "mtoy_tables.h"
#include "optim_blocks.h"
#include "optim_func.h"
#include "optim_regs.h"
#include "optim_super.h"
#include "ptrset.h"
#include "regs.h"
#include "scratch.h"
#include "space_fixture.h"
#include "trees.h"
#include "vector.h"
#include "zsim_harness.h"

namespace {

// The name is an alias of the fixture's output buffer, not a copy, so clearing it here also drops
// whatever the fixture has collected so far.
std::string &rgOut = toyOut;

// The tests drive single steps of register assignment by hand: they build blocks for one small
// function, set the usage records themselves and then look at symbol flags, the free set and the
// emitted text. Register 1 is W throughout.
class RegMovesTest : public ToyFunctionTest {
protected:
    RegMovesTest()
    {
        file = "r.c";
    }
    void TearDown() override
    {
        // The iteration number, the free set and the redo list are globals, so a value left behind
        // would change the next test. Some tests also call this between two cases, followed by
        // SetUp, to start from a new function.
        super_allocIteration = 0;
        // The set may not exist yet, hence the check before it is emptied.
        if (cg_freeRegs)
            bitset_clear(&cg_freeRegs);
        regs_reset();
        ToyFunctionTest::TearDown();
    }
    // A byte parameter arriving in W.
    sym_symbol_t *paramInW(const char *name)
    {
        sym_symbol_t *p = declareVar(name, "uc", 'p');
        vec_add(fn->s_paramlist, p);
        p->s_parmreg = 1;
        p->s_refs = 1; // read somewhere in the body
        return p;
    }
    // Valid only after funcBuildBlocks, which fills the block list.
    optim_block_t *first() const
    {
        return static_cast<optim_block_t *>(vec_elementAt(fp->f_blocks, 0));
    }
};

// The set hands over pointers to its elements, which are themselves block pointers, hence the
// double indirection. Comparing instead of subtracting keeps the sign right for any pair of
// indexes.
int rgByIndex(const void *a, const void *b)
{
    const auto *x = *static_cast<const optim_block_t *const *>(a), *y = *static_cast<const optim_block_t *const *>(b);
    return x->b_index < y->b_index ? -1 : x->b_index > y->b_index ? 1 : 0;
}

trees_node_t *rConst(int64_t v)
{
    trees_node_t *n = cgNode(CONST, "uc");
    n->t_val = v;
    return n;
}

// Builds the byte statement dest = src + c, the shape the test rule set can generate with one
// working register.
trees_node_t *rAdd(const char *dest, const char *src, int64_t c)
{
    return cgNode(ASSIGN, "uc", cgId(dest), cgNode(PLUS, "uc", cgId(src), rConst(c)));
}

TEST_F(RegMovesTest, AStatementShortOfRegistersQueuesItsFunctionThenReportsTheRegisters)
{
    // With no free register at all, even this simple addition cannot be generated.
    bitset_clear(&cg_freeRegs);
    trees_node_t *t = rAdd("_x", "_y", 1);
    t->t_line = 20;
    t->t_file = "r.c";
    // Both early iterations fail on the same function, yet it must be queued once, so the list has
    // one entry after two failures. No message is due while a later iteration may still succeed.
    for (uint32_t it : {1u, 3u}) {
        super_allocIteration = it;
        genStmtRegs(fp, t, nullptr, nullptr);
    }
    ASSERT_NE(regs_redoList, nullptr);
    EXPECT_EQ(vec_size(regs_redoList), 1u);
    EXPECT_EQ(vec_elementAt(regs_redoList, 0), fn);
    EXPECT_EQ(cg_count("1466"), 0) << ::testing::PrintToString(cg_lines);
    EXPECT_EQ(cg_count("712"), 0);

    // From iteration 4 the failure is reported. The statement is tried twice, but the count of one
    // below shows that its message is not repeated.
    super_allocIteration = 4;
    genStmtRegs(fp, t, nullptr, nullptr);
    genStmtRegs(fp, t, nullptr, nullptr);
    ASSERT_EQ(cg_count("registers "), 1) << ::testing::PrintToString(cg_lines);
    std::string line;
    for (const std::string &l : cg_lines)
        if (l.find("registers ") != std::string::npos)
            line = l;
    EXPECT_NE(line.find("registers " + std::string(regName(1))), std::string::npos) << line;
    EXPECT_NE(line.find("unavailable for code generation of this expression"), std::string::npos) << line;
    // The register names must reach the message as plain text. The cast keeps bytes above 7Fh from
    // turning negative and failing the comparison.
    for (char ch : line)
        EXPECT_TRUE(ch == '\n' || static_cast<unsigned char>(ch) >= 0x20u) << line;
}

TEST_F(RegMovesTest, AStatementNoRuleCoversGives712FromTheFourthIteration)
{
    // A shape the rule set has no pattern for.
    trees_node_t *t = cgNode(DIV, "uc", cgId("_x"), cgId("_y"));
    t->t_line = 21;
    t->t_file = "r.c";
    // This flag keeps the function out of the redo queue, so the failure at iteration 3 leaves no
    // trace at all.
    fn->s_flags2 |= S2_UNREACHABLE;
    super_allocIteration = 3;
    genStmtRegs(fp, t, nullptr, nullptr);
    // The list may still be null when nothing was ever queued, which counts as empty.
    EXPECT_EQ(regs_redoList ? vec_size(regs_redoList) : 0u, 0u) << "a function not emitted is not queued";
    EXPECT_EQ(cg_count("712"), 0);
    super_allocIteration = 4;
    genStmtRegs(fp, t, nullptr, nullptr);
    EXPECT_EQ(cg_count("can't generate code for this expression"), 1) << ::testing::PrintToString(cg_lines);
}

// Register 1 is taken by _y, and the statement can only succeed by evicting it. Passing _y in the
// held list is what permits that; at iteration 4 a failure would show up as a message.
TEST_F(RegMovesTest, AHeldVariableOfTheListGivesUpItsRegister)
{
    sym_symbol_t *y = symLookup("_y");
    symSetRegister(y, 1);
    // The free set must agree with the symbol: everything usable is free except the register _y
    // was just given.
    bitset_assign(&cg_freeRegs, mach_usableRegs);
    bitset_remove(&cg_freeRegs, 1);
    vec_t *held = vec_new();
    vec_add(held, y);
    super_allocIteration = 4;
    genStmtRegs(fp, rAdd("_x", "_y", 1), held, nullptr);
    EXPECT_EQ(cg_count("registers "), 0) << ::testing::PrintToString(cg_lines);
    // Flag 0x2 and s_reg change together: a variable without a register has the flag clear and
    // register number 0.
    EXPECT_FALSE(y->s_flags2 & 0x2);
    EXPECT_EQ(y->s_reg, 0u);
    vec_free(held);
}

TEST_F(RegMovesTest, AParameterInWIsStoredAtEntryUnlessFirstOverwritten)
{
    struct Case {
        bool overwritten;
    };
    for (Case c : {Case{false}, Case{true}}) {
        SCOPED_TRACE(c.overwritten);
        TearDown();
        SetUp();
        sym_symbol_t *p = paramInW("_p");
        // In the overwritten case _p = 5 comes before any read, so the value arriving in W is dead
        // and needs neither a register nor a store.
        if (c.overwritten)
            body({cgNode(ASSIGN, "uc", cgId("_p"), rConst(5)), rAdd("_x", "_p", 1)});
        else
            body({rAdd("_x", "_p", 1)});
        funcBuildBlocks(fp);
        ASSERT_NE(first(), nullptr);
        regsAtEntry(fp);
        if (c.overwritten) {
            EXPECT_FALSE(p->s_flags2 & 0x2);
            EXPECT_EQ(p->s_reg, 0u);
        } else {
            EXPECT_TRUE(p->s_flags2 & 0x2);
            EXPECT_EQ(p->s_reg, 1u);
            // Flag 0x10000 marks the store as pending: regsAtEntry sets it and entryMoves writes
            // the store and clears it.
            EXPECT_TRUE(p->s_flags2 & 0x10000);
        }
        rgOut.clear();
        entryMoves(fp);
        // After entryMoves both cases end alike, with _p in memory and nothing pending. Only the
        // text differs: a movwf appears just when the arriving value is needed.
        EXPECT_FALSE(p->s_flags2 & 0x10000);
        EXPECT_FALSE(p->s_flags2 & 0x2);
        EXPECT_EQ(rgOut.find("movwf") != std::string::npos, !c.overwritten) << rgOut << ::testing::PrintToString(cg_lines);
    }
}

TEST_F(RegMovesTest, AParameterStoredAtEntryRuns)
{
    paramInW("_p");
    body({rAdd("_x", "_p", 1), cgNode(LABELE, nullptr, rConst(103))});
    funcBuildBlocks(fp);
    emitFunction(fn, 0);
    emit_reset();
    const std::string name = symName(symLookup("_p"));
    // The caller loads W with 9 and calls the function. The entry store puts 9 at 022h, and the
    // body then computes 9 + 1 = 10 into 020h.
    const std::string source = "\tpsect text\n_x\tequ\t020h\n" + name + "\tequ\t022h\n\tmovlw\t9\n\tcall\t_f\n\tsleep\n" +
                               rgOut;
    ScratchDir dir;
    zsim_runopts_t opts;
    // The step limit ends a run that never reaches the sleep instruction.
    opts.max_steps = 1000;
    const zsim_result_t r = zsim_runSource(dir.path(), "p", source, opts);
    ASSERT_TRUE(r.built) << r.messages << source;
    EXPECT_EQ(r.stop, ZSIM_SLEEP) << source;
    EXPECT_EQ(r.ram[0x22], 9) << source;
    EXPECT_EQ(r.ram[0x20], 10) << source;
}

TEST_F(RegMovesTest, CandidatesSortAndFreeTheirBlocks)
{
    sym_symbol_t *x = symLookup("_x"), *p = paramInW("_p");
    x->s_usedby = vec_new();
    vec_add(x->s_usedby, fn);
    body({rAdd("_x", "_p", 1)});
    funcBuildBlocks(fp);
    optim_varuse_t *u = usageLookup(first(), x);
    ASSERT_NE(u, nullptr);
    // These marks are set by hand as if a trial had given the block this register, so that
    // candFree has something to undo.
    u->v_reg = 1;
    u->v_exit |= VX_CAND;

    auto *c = new optim_cand_t{};
    c->c_sym = x;
    c->c_func = fp;
    c->c_blocks = ptrset_new(rgByIndex);
    ptrset_add(c->c_blocks, first());
    // The candidate covers a single block, so its refreshed use count must equal that block's own
    // count.
    candRefresh(c);
    EXPECT_TRUE(c->c_flags & CAND_CHANGED);
    EXPECT_EQ(c->c_uses, u->v_uses);

    optim_cand_t a{}, b{};
    // A negative result sorts the first argument earlier. The larger net gain wins (3 before -2),
    // then at equal gain the larger use count (2 before 1), and at last the symbols decide, here
    // _p before _x.
    a.c_net = 3, b.c_net = -2;
    EXPECT_LT(candCompare(&a, &b), 0);
    b.c_net = 3, a.c_uses = 1, b.c_uses = 2;
    EXPECT_GT(candCompare(&a, &b), 0);
    b.c_uses = 1, b.c_sym = p, a.c_sym = x;
    EXPECT_GT(candCompare(&a, &b), 0);
    EXPECT_EQ(candCompare(&a, &a), 0);

    // Freeing the candidate must also withdraw its claim on the blocks. The usage record belongs
    // to the block and stays readable afterwards.
    candFree(c);
    EXPECT_EQ(u->v_reg, 0u);
    EXPECT_FALSE(u->v_exit & VX_CAND);
}

TEST_F(RegMovesTest, AVariableTakesItsRegisterAtItsFirstStatement)
{
    struct Case {
        uint32_t entry, mode;
        const char *out;
    };
    // A variable that needs its value is loaded from memory. Without the load flag only an
    // assembler comment records the assignment, and mode 2 leaves out even that.
    const Case cases[] = {
        {VE_LOAD, 0, "movf\t_x,w,c"},
        {0, 0, ";; _x allocated to wreg"},
        {0, 2, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.out);
        TearDown();
        SetUp();
        sym_symbol_t *x = symLookup("_x");
        x->s_usedby = vec_new();
        vec_add(x->s_usedby, fn);
        body({rAdd("_y", "_x", 1), rAdd("_y", "_y", 2)});
        funcBuildBlocks(fp);
        optim_varuse_t *u = usageLookup(first(), x);
        ASSERT_NE(u, nullptr);
        u->v_reg = 1;
        u->v_entry = c.entry;
        bitset_assign(&cg_freeRegs, mach_usableRegs);
        const bool comments = asmComments;
        // The second case looks for an assembler comment, which needs this switch; the old setting
        // is put back right after the call.
        asmComments = true;
        rgOut.clear();
        regsAtStatement(first(), u->v_first, c.mode);
        asmComments = comments;
        EXPECT_TRUE(x->s_flags2 & 0x2);
        EXPECT_EQ(x->s_reg, 1u);
        EXPECT_FALSE(bitset_contains(cg_freeRegs, 1));
        // The empty case needs an exact comparison, because a search for an empty string succeeds
        // in any text.
        if (*c.out)
            EXPECT_NE(rgOut.find(c.out), std::string::npos) << rgOut;
        else
            EXPECT_EQ(rgOut, "");
        symClearRegister(x);
    }
}

// The dry run must undo its own effects: output is enabled again and no entry store is left
// pending. The real emission afterwards still has to write the store of _p.
TEST_F(RegMovesTest, TheSizingRunWritesNothingAndLeavesTheEntryStoreToTheEmission)
{
    sym_symbol_t *p = paramInW("_p");
    body({rAdd("_x", "_p", 1), cgNode(LABELE, nullptr, rConst(103))});
    funcBuildBlocks(fp);
    rgOut.clear();
    blocksDryRun(fp);
    EXPECT_EQ(rgOut, "");
    EXPECT_FALSE(suppress_output);
    EXPECT_FALSE(p->s_flags2 & 0x10000);
    emitFunction(fn, 0);
    EXPECT_NE(rgOut.find("movwf\t_p,c"), std::string::npos) << rgOut;
}

TEST_F(RegMovesTest, AParameterMovesToTheRegisterTheFirstBlockExpects)
{
    sym_symbol_t *p = paramInW("_p");
    body({rAdd("_x", "_p", 1)});
    funcBuildBlocks(fp);
    optim_varuse_t *u = usageLookup(first(), p);
    ASSERT_NE(u, nullptr);
    const uint32_t target = 2;
    // The two registers must not overlap, or the later checks that 1 is free and the target is
    // taken would contradict each other.
    ASSERT_FALSE(regSetsIntersect(regSetOf(target), regSetOf(1)));
    u->v_reg = target;
    u->v_entry |= VE_LOAD;
    bitset_assign(&cg_freeRegs, mach_usableRegs);
    regsAtEntry(fp);
    // Nothing is pending for memory, since the value goes straight from W to the target register.
    EXPECT_FALSE(p->s_flags2 & 0x10000);
    entryMoves(fp);
    EXPECT_TRUE(p->s_flags2 & 0x2);
    EXPECT_EQ(p->s_reg, target);
    // The move has already put the value in place, so the block must not load it from memory
    // again.
    EXPECT_FALSE(u->v_entry & VE_LOAD);
    EXPECT_TRUE(bitset_contains(cg_freeRegs, 1));
    EXPECT_FALSE(bitset_contains(cg_freeRegs, target));
    symClearRegister(p);
}

} // namespace

namespace {

// Counts the calls of either hook, which shows whether a trial consulted the register choice or
// answered from memory.
uint32_t rgAsked;
uint32_t rgRefuse(sym_symbol_t *, const regset_t *)
{
    // Returning 0 means that no register is offered.
    rgAsked++;
    return 0;
}
uint32_t rgOffer(sym_symbol_t *, const regset_t *cands)
{
    rgAsked++;
    return static_cast<uint32_t>(bitset_first(cands));
}

// The block trial asks the register choice only where optimisation allows
// it, remembers a refusal, and keeps what the choice offered.
TEST_F(RegMovesTest, ABlockTrialAsksTheRegisterChoiceAndRemembersARefusal)
{
    const int8_t savedOpt = optLevel;
    auto *const savedHook = regs_choiceHook;
    sym_symbol_t *x = symLookup("_x");
    x->s_usedby = vec_new();
    vec_add(x->s_usedby, fn);
    body({rAdd("_y", "_x", 1)});
    funcBuildBlocks(fp);
    ASSERT_NE(usageLookup(first(), x), nullptr);
    // Refusals are remembered per candidate set, so the test uses three different ones: all
    // registers, only the first, and later all but the first.
    regset_t *all = bitset_copy(mach_usableRegs);
    regset_t *one = bitset_copy(regSetOf(static_cast<uint32_t>(bitset_first(all))));

    // The target's own choice offers nothing.
    optLevel = 9;
    EXPECT_EQ(candTryBlock(first(), x, all), 0u);
    regs_choiceHook = rgRefuse;
    rgAsked = 0;
    EXPECT_EQ(candTryBlock(first(), x, all), 0u);
    EXPECT_EQ(rgAsked, 0u) << "the refusal is remembered for the block, set and variable";
    EXPECT_EQ(candTryBlock(first(), x, one), 0u);
    EXPECT_EQ(rgAsked, 1u);
    // Below level 2 the compiled stack tries nothing.
    optLevel = 1;
    regs_choiceHook = rgOffer;
    regset_t *other = bitset_copy(all);
    bitset_remove(&other, bitset_first(one));
    // Level 1 gives up before asking, so the count stays at 1. That result is not remembered as a
    // refusal: the same set does reach the hook at level 9 below.
    EXPECT_EQ(candTryBlock(first(), x, other), 0u);
    EXPECT_EQ(rgAsked, 1u);
    // An offered register that the block keeps becomes the preferred one.
    optLevel = 9;
    const uint32_t r = candTryBlock(first(), x, other);
    EXPECT_EQ(rgAsked, 2u);
    EXPECT_NE(r, 0u);
    EXPECT_EQ(x->s_prefreg, r);
    EXPECT_EQ(usageLookup(first(), x)->v_reg, r);
    // The trial generates the block without writing it, and must turn output on again when it
    // ends.
    EXPECT_FALSE(suppress_output);

    symClearRegister(x);
    regs_choiceHook = savedHook;
    optLevel = savedOpt;
    for (regset_t *s : {all, one, other})
        bitset_free(s);
}

// A block generated again under a register choice: the variable is loaded
// at the block's start, and stored at its end when the block must store it.
TEST_F(RegMovesTest, ABlockGeneratedAgainLoadsAndStoresItsRegisterVariable)
{
    sym_symbol_t *x = symLookup("_x");
    x->s_usedby = vec_new();
    vec_add(x->s_usedby, fn);
    body({rAdd("_y", "_x", 1)});
    funcBuildBlocks(fp);
    optim_varuse_t *u = usageLookup(first(), x);
    ASSERT_NE(u, nullptr);
    // A register the statement itself does not need.
    vec_t *regs = bitset_toVector(mach_usableRegs);
    // The vector carries register numbers in its pointer-sized elements, so the cast turns the
    // last one back into a number.
    const auto r = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(vec_elementAt(regs, vec_size(regs) - 1)));
    vec_free(regs);
    u->v_reg = r;
    bitset_assign(&cg_freeRegs, mach_usableRegs);
    rgOut.clear();
    // The result tells whether the variable still holds its register at the end of the block. The
    // generated code only updates the block's register set, and no text is written.
    EXPECT_TRUE(blockRegen(first(), x));
    EXPECT_TRUE(first()->b_regs && regOverlaps(first()->b_regs, r));
    EXPECT_EQ(rgOut, "");
    u->v_exit |= VX_STORE;
    EXPECT_FALSE(blockRegen(first(), x)) << "stored at the end, it no longer holds the register";
    symClearRegister(x);
}

} // namespace
