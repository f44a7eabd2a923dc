// Basic blocks built from a function's statements with the test rule set
// (rules/toy/match.rules, whose register use is known), the usage records
// of their variables, jumps over merged blocks, and a built function run.
#include <cstdio>
#include <string>
#include <vector>

#include "alloc.h"
#include "bitset.h"
#include "cg_emit.h"
#include "cg_fixture.h"
#include "cg_interim.h"
#include "cg_settings.h"
#include "cg_target.h"
#include "cgen.h"
#include "lex.h"
#include "mach.h"
#include "matrix.h"
#include "mtoy_tables.h"
#include "optim_blocks.h"
#include "optim_calls.h"
#include "optim_func.h"
#include "ptrset.h"
#include "regs.h"
#include "scratch.h"
#include "space_fixture.h"
#include "trees.h"
#include "vector.h"
#include "zsim_harness.h"

namespace {

std::string &blkOut = toyOut;

// The test rule set installed, output captured.
class BlocksBase : public ToyRulesTest {
protected:
    // Tests here may narrow treeOptMask, which is global, so 15 is put back before the next test.
    void TearDown() override
    {
        treeOptMask = 15;
        ToyRulesTest::TearDown();
    }
};

class BlocksTest : public ToyFunctionTest {
protected:
    // The name is set in the constructor because gtest runs that before SetUp(), so the base
    // set-up already finds it.
    BlocksTest()
    {
        file = "b.c";
    }
    void SetUp() override
    {
        ToyFunctionTest::SetUp();
        declareVar("_w", "i", 'g');
    }
    void TearDown() override
    {
        treeOptMask = 15;
        ToyFunctionTest::TearDown();
    }
    // Gives one line per block with its index, label, register set and statements. It serves as
    // the message of failed assertions.
    std::string dump() const
    {
        std::string out;
        for (uint32_t i = 0; i < blocks(); i++) {
            optim_block_t *b = blockAt(i);
            out += "B" + std::to_string(i) + " l" + std::to_string(b->b_label) + " " + bitset_toString(b->b_regs) + ":";
            for (uint32_t j = 0; j < vec_size(b->b_trees); j++)
                out += std::string(" ") + treePrefixText(static_cast<trees_node_t *>(vec_elementAt(b->b_trees, j)));
            out += "\n";
        }
        return out;
    }
    // Returns null when the block keeps no record for the variable, which the tests use to tell an
    // untracked variable from one that is tracked but unused.
    static optim_varuse_t *record(optim_block_t *bp, const char *name)
    {
        return usageLookup(bp, symLookup(name));
    }
    static std::vector<sym_symbol_t *> listed(vec_t *v)
    {
        std::vector<sym_symbol_t *> out;
        for (uint32_t i = 0; i < vec_size(v); i++)
            out.push_back(static_cast<sym_symbol_t *>(vec_elementAt(v, i)));
        return out;
    }
};

trees_node_t *bConst(int64_t v, const char *type = "uc")
{
    trees_node_t *n = cgNode(CONST, type);
    n->t_val = v;
    return n;
}

// x = y + c
trees_node_t *bAddTo(const char *dest, const char *src, int64_t c)
{
    return cgNode(ASSIGN, "uc", cgId(dest), cgNode(PLUS, "uc", cgId(src), bConst(c)));
}

trees_node_t *bSet(const char *dest, int64_t c)
{
    return cgNode(ASSIGN, "uc", cgId(dest), bConst(c));
}

// Builds a label or a jump alike: the operator decides which, and the label number is an unsigned
// constant on the left.
trees_node_t *bLabel(uint32_t op, int64_t label)
{
    return cgNode(op, nullptr, bConst(label, "ui"));
}

// A statement that uses no register: a byte return.
trees_node_t *bReturn()
{
    return cgNode(FORCE, "uc", cgId("_x"));
}

TEST_F(BlocksTest, AFunctionWithoutStatementsHasNoBlocks)
{
    funcBuildBlocks(fp);
    EXPECT_EQ(blocks(), 0u);
    EXPECT_EQ(fp->f_curblk, nullptr);
    // and a record that is not a function's builds nothing either
    body({bAddTo("_x", "_y", 1), bLabel(LABELE, 9)});
    // Clearing C_FUNCTION is enough to have the build refuse the record, even though it now has
    // statements.
    fn->s_calls->c_flags &= ~C_FUNCTION;
    funcBuildBlocks(fp);
    EXPECT_EQ(blocks(), 0u);
}

TEST_F(BlocksTest, LabelsOpenBlocksAndAreNotStored)
{
    body({bLabel(LABEL, 104), bLabel(LABEL, 105), bAddTo("_x", "_y", 1), bLabel(LABELE, 109)});
    funcBuildBlocks(fp);
    ASSERT_EQ(blocks(), 3u) << dump();
    // the first label alone, closed by the second
    EXPECT_EQ(blockAt(0)->b_label, 104u);
    EXPECT_EQ(vec_size(blockAt(0)->b_trees), 0u);
    EXPECT_EQ(blockAt(0)->b_lineno, 10u);
    EXPECT_EQ(blockAt(1)->b_label, 105u);
    ASSERT_EQ(vec_size(blockAt(1)->b_trees), 1u);
    EXPECT_EQ(static_cast<trees_node_t *>(vec_elementAt(blockAt(1)->b_trees, 0))->t_op, ASSIGN);
    EXPECT_EQ(blockAt(1)->b_lineno, 11u);
    EXPECT_EQ(blockAt(1)->b_lastline, 12u);
    // the end of the function is a block of its own
    EXPECT_EQ(blockAt(2)->b_label, 109u);
    EXPECT_EQ(vec_size(blockAt(2)->b_trees), 0u);
    EXPECT_EQ(fn->s_endline, 13u);
    for (uint32_t i = 0; i < blocks(); i++) {
        EXPECT_EQ(blockAt(i)->b_index, i);
        // f_labelblk must lead from each block's label back to that same block, since jumps find
        // their target through it.
        EXPECT_EQ(matrix_get(fp->f_labelblk, blockAt(i)->b_label), blockAt(i));
    }
    EXPECT_EQ(fp->f_curblk, nullptr);
}

TEST_F(BlocksTest, TheLastStatementsStayWithoutAnEndLabel)
{
    // The end label is left out on purpose: the block still open when the statements run out must
    // be kept with its tree, and f_curblk cleared.
    body({bAddTo("_x", "_y", 1), bLabel(LABEL, 104), bAddTo("_y", "_x", 2)});
    funcBuildBlocks(fp);
    ASSERT_EQ(blocks(), 2u) << dump();
    EXPECT_EQ(blockAt(1)->b_label, 104u);
    EXPECT_EQ(vec_size(blockAt(1)->b_trees), 1u);
    EXPECT_EQ(fp->f_curblk, nullptr);
}

TEST_F(BlocksTest, ANewRegisterSetStartsABlockAJumpNever)
{
    // Both masks must cut the function at the same places.
    for (int mask : {15, 7}) {
        treeOptMask = mask;
        // The statement list is emptied, or created when there is none, so that the second pass
        // does not start with the statements of the first.
        vec_clear(fp->f_trees ? fp->f_trees : (fp->f_trees = vec_new()));
        body({bAddTo("_x", "_y", 1), bAddTo("_y", "_x", 2), bReturn(), bLabel(JUMP, 104), bLabel(LABEL, 104),
              bAddTo("_x", "_x", 1), bLabel(LABELE, 109)});
        funcBuildBlocks(fp);
        // The four blocks are the two additions, the return with its jump, label 104 with its
        // addition, and the end label.
        ASSERT_EQ(blocks(), 4u) << mask;
        EXPECT_EQ(vec_size(blockAt(0)->b_trees), 2u) << mask;
        // the return opens a block; the jump stays in it and ends it
        ASSERT_EQ(vec_size(blockAt(1)->b_trees), 2u) << mask;
        EXPECT_EQ(static_cast<trees_node_t *>(vec_elementAt(blockAt(1)->b_trees, 1))->t_op, JUMP);
        EXPECT_EQ(blockAt(2)->b_label, 104u);
        // No label statement opens the first block, yet it must carry a number so that it can be
        // found by label like the others.
        EXPECT_NE(blockAt(0)->b_label, 0u); // a made label
        EXPECT_FALSE(bitset_equals(blockAt(0)->b_regs, blockAt(1)->b_regs)) << mask;
        EXPECT_FALSE(bitset_isEmpty(blockAt(0)->b_regs));
        // the function's registers are its statements'
        EXPECT_TRUE(bitset_containsAll(fn->s_regs, blockAt(0)->b_regs));
    }
}

TEST_F(BlocksTest, UsageRecordsOfAReadThenAssignedAndAConstantAssignedAuto)
{
    sym_symbol_t *a = declareVar("_a", "uc", 'a');
    sym_symbol_t *b = declareVar("_b", "uc", 'a');
    for (sym_symbol_t *s : {a, b}) {
        // The autos are tied to the function by hand, through their owner and its autolist, before
        // the build looks at them.
        s->s_owner = fn;
        vec_add(fn->s_autolist, s);
    }
    // a constant assignment uses W without the status bits: a block of its own
    body({bAddTo("_x", "_a", 1), bAddTo("_a", "_y", 2), bSet("_b", 3), bSet("_b", 4), bLabel(LABELE, 9)});
    funcBuildBlocks(fp);
    ASSERT_EQ(blocks(), 3u) << dump();
    optim_varuse_t *ua = record(blockAt(0), "_a"), *ub = record(blockAt(1), "_b");
    ASSERT_NE(ua, nullptr);
    ASSERT_NE(ub, nullptr);
    // _a is read by statement 0 and assigned by statement 1. Hence the first use is 0, while the
    // first set, last use and last set are all 1.
    EXPECT_EQ(ua->v_uses, 2u);
    EXPECT_EQ(ua->v_first, 0u);
    EXPECT_EQ(ua->v_firstset, 1u);
    EXPECT_EQ(ua->v_lastuse, 1u);
    EXPECT_EQ(ua->v_lastset, 1u);
    // The read comes before the write, so the entry bits hold VE_READ and not VE_PLAINSET: the
    // value _a has on entry is needed.
    EXPECT_EQ(ua->v_entry, VE_READ | VE_SET);
    // The last value of _a is _y + 2, which is not a constant, so nothing is known at the exit.
    EXPECT_EQ(ua->v_exit, 0u);
    EXPECT_EQ(ua->v_storage, STOR_AUTO);
    EXPECT_EQ(ub->v_uses, 2u);
    EXPECT_EQ(ub->v_first, 0u);
    EXPECT_EQ(ub->v_firstset, 0u);
    EXPECT_EQ(ub->v_lastuse, 1u);
    EXPECT_EQ(ub->v_lastset, 1u);
    // _b is overwritten whole before anything reads it, so its value on entry does not matter.
    EXPECT_EQ(ub->v_entry, VE_PLAINSET | VE_SET);
    EXPECT_EQ(ub->v_exit, VX_CONST);
    // Of the two constants assigned, 3 and then 4, the last one is what holds at the exit.
    EXPECT_EQ(ub->v_exitconst, 4);
    // every variable tracked in the order of its first use (the externals
    // have this function as their one user), with a record in every block
    sym_symbol_t *x = symLookup("_x"), *y = symLookup("_y");
    ASSERT_EQ(vec_size(fp->f_tracked), 4u);
    // _a comes before _x although _x is the target of the first statement, so the source side is
    // visited before the destination. Statement 1 then adds _y, and the next block adds _b.
    EXPECT_EQ(listed(fp->f_tracked), (std::vector<sym_symbol_t *>{a, x, y, b}));
    for (uint32_t i = 0; i < blocks(); i++) {
        ASSERT_EQ(vec_size(blockAt(i)->b_regvars), 4u);
        // A record stands at the same position in b_regvars as its variable does in f_tracked, so
        // index 3 is _b in every block.
        EXPECT_EQ(static_cast<optim_varuse_t *>(vec_elementAt(blockAt(i)->b_regvars, 3))->v_sym, b);
    }
    // A block that does not touch a variable still has a record for it, with a count of 0.
    EXPECT_EQ(record(blockAt(1), "_a")->v_uses, 0u);
    EXPECT_EQ(record(blockAt(0), "_b")->v_uses, 0u);
    EXPECT_EQ(a->s_uses, 2u);
    // a second build starts again from nothing
    funcBuildBlocks(fp);
    EXPECT_EQ(record(blockAt(0), "_a")->v_uses, 2u);
    // The block records start afresh, but the total on the symbol is not reset: two uses from each
    // build make 4.
    EXPECT_EQ(a->s_uses, 4u);
}

TEST_F(BlocksTest, OnlyExternalsOfOneFunctionAreTracked)
{
    sym_symbol_t *other = declareVar("_other", "(v", 'g');
    sym_symbol_t *x = symLookup("_x"), *y = symLookup("_y");
    // The used-by lists are filled by hand to set up the two cases: _x belongs to this function
    // alone, _y is shared with _other.
    x->s_usedby = vec_new();
    vec_add(x->s_usedby, fn);
    y->s_usedby = vec_new();
    vec_add(y->s_usedby, fn);
    vec_add(y->s_usedby, other);
    // z was used by nobody so far: this use makes the function its one user
    sym_symbol_t *w = declareVar("_z", "uc", 'g');
    ASSERT_EQ(vec_size(w->s_usedby), 0u);
    body({bAddTo("_x", "_y", 1), bSet("_z", 3), bLabel(LABELE, 9)});
    funcBuildBlocks(fp);
    ASSERT_GE(blocks(), 1u);
    EXPECT_NE(record(blockAt(0), "_x"), nullptr);
    // Bit 0x40 goes with being tracked: _x has it along with a record, _y has neither.
    EXPECT_TRUE(x->s_flags2 & 0x40);
    EXPECT_EQ(record(blockAt(0), "_y"), nullptr);
    EXPECT_FALSE(y->s_flags2 & 0x40);
    EXPECT_EQ(y->s_uses, 1u); // counted all the same
    EXPECT_EQ(vec_size(y->s_usedby), 2u);
    EXPECT_NE(record(blockAt(0), "_z"), nullptr);
    // The build itself enters the function as a user of _z and lists _z among the globals the
    // function uses. With that single user _z qualifies for tracking.
    ASSERT_EQ(vec_size(w->s_usedby), 1u);
    EXPECT_EQ(vec_elementAt(w->s_usedby, 0), fn);
    EXPECT_TRUE(fn->s_globsused && vec_contains(fn->s_globsused, w));
    EXPECT_EQ(vec_size(fp->f_tracked), 2u);
}

TEST_F(BlocksTest, UsesThroughPointersAndBitFields)
{
    sym_symbol_t *a = declareVar("_a", "uc", 'a');
    sym_symbol_t *b = declareVar("_b", "uc", 'a');
    sym_symbol_t *p = declareVar("_p", "*uc", 'a');
    // No function body is built here: usageVisit() is driven over one tree by hand, with an
    // otherwise empty block to collect the records.
    optim_block_t *bp = blockNew(fp);
    trees_node_t *ptr = cgId("_p");
    // The pointer node needs its points-to record before the walk, because the targets of the
    // store are taken from there.
    ptr->t_point = symPoint(p);
    // *p = 1 with one target: a whole write of it (and the dereference a read)
    ptrset_add(ptr->t_point->p_targets, symPoint(a));
    trees_node_t *store = cgNode(ASSIGN, "uc", cgNode(STAR, "uc", ptr), bConst(1));
    nodeWalk(0142, bp, store, usageVisit, false, false, false);
    EXPECT_EQ(usageLookup(bp, a)->v_entry, VE_PLAINSET | VE_SET | VE_READ);
    // Being dereferenced leaves bit 0x400 on the pointer variable. The pointer itself is just
    // read, as the store goes through it and not into it.
    EXPECT_TRUE(p->s_flags2 & 0x400);
    EXPECT_EQ(usageLookup(bp, p)->v_entry, VE_READ);
    // with two targets each write is partial
    ptrset_add(ptr->t_point->p_targets, symPoint(b));
    // The empty slot raises the number of stored trees to 1, so the second walk counts as
    // statement 1. That is where the first set of _b is expected below.
    vec_add(bp->b_trees, nullptr);
    nodeWalk(0142, bp, store, usageVisit, false, false, false);
    // The store may hit either target, so neither can be taken as surely overwritten: _b gets the
    // partial bit and no VE_SET or VE_PLAINSET.
    EXPECT_EQ(usageLookup(bp, b)->v_entry, VE_PARTIAL | VE_READ);
    EXPECT_EQ(usageLookup(bp, b)->v_firstset, 1u);
    // The record of _a still carries the bits of the first walk, so just the partial bit is
    // compared.
    EXPECT_EQ(usageLookup(bp, a)->v_entry & VE_PARTIAL, VE_PARTIAL);
    nodeFreeTree(store);
}

TEST_F(BlocksTest, EmbeddedCallsAreFoundAndTheWayMarked)
{
    trees_node_t *call = cgNode(CALL, "uc", cgId("_f"), cgNode(CALLARGS));
    trees_node_t *sum = cgNode(PLUS, "uc", cgId("_y"), call);
    trees_node_t *stmt = cgNode(ASSIGN, "uc", cgId("_x"), cgNode(NEG, "uc", sum));
    // The very node of the call is returned, not a copy, found here through the assignment, the
    // negation and the sum.
    EXPECT_EQ(findEmbeddedCall(stmt), call);
    // Bit 0x100 says that the call lies below the right operand, and 0x80 that it lies below the
    // left. The mark lets a later step walk down to the call without searching again.
    EXPECT_TRUE(stmt->t_flag & 0x100);
    EXPECT_TRUE(sum->t_flag & 0x100);
    EXPECT_FALSE(sum->t_flag & 0x80);
    // The call already belongs to stmt, so a copy is hung in here. Each of the three trees can
    // then be freed on its own at the end.
    trees_node_t *left = cgNode(MINUS, "uc", nodeCopyTree(call), cgId("_y"));
    EXPECT_NE(findEmbeddedCall(left), nullptr);
    EXPECT_TRUE(left->t_flag & 0x80);
    // a conversion is looked through on its left only, and not marked
    trees_node_t *conv = cgNode(CONV, "ui", nodeCopyTree(call), cgNode(TYPE, "ui"));
    EXPECT_NE(findEmbeddedCall(conv), nullptr);
    EXPECT_FALSE(conv->t_flag & 0x80);
    EXPECT_EQ(findEmbeddedCall(cgId("_x")), nullptr);
    for (trees_node_t *t : {stmt, left, conv})
        nodeFreeTree(t);
}

TEST_F(BlocksTest, JumpsGoToTheEndOfAChainOfMergedBlocks)
{
    body({bAddTo("_x", "_y", 1), cgNode(CBRANCH, nullptr, cgId("_x"), bConst(106, "ui")), bLabel(LABEL, 106),
          bAddTo("_x", "_y", 2), bLabel(LABEL, 107), bAddTo("_x", "_y", 3), bLabel(LABEL, 108),
          bLabel(LABELE, 109)});
    funcBuildBlocks(fp);
    // Blocks are fetched by label rather than by index, as register changes may open further
    // blocks in between.
    auto byLabel = [&](uint64_t label) { return static_cast<optim_block_t *>(matrix_get(fp->f_labelblk, label)); };
    optim_block_t *b6 = byLabel(106), *b7 = byLabel(107), *b8 = byLabel(108);
    ASSERT_TRUE(b6 && b7 && b8) << dump();
    // The block just before label 106 is the one that ends in the conditional branch, whose target
    // label is the constant on its right.
    optim_block_t *from = blockAt(b6->b_index - 1);
    ASSERT_GT(vec_size(from->b_trees), 0u);
    auto *branch = static_cast<trees_node_t *>(vec_elementAt(from->b_trees, vec_size(from->b_trees) - 1));
    ASSERT_EQ(branch->t_op, CBRANCH) << dump();
    // without merged blocks nothing moves
    retargetJumps(fp);
    EXPECT_EQ(branch->t_right->t_val, 106);
    // 106 was merged into 107, 107 into 108
    matrix_set(fp->f_labelfwd, b7, b6);
    matrix_set(fp->f_labelfwd, b8, b7);
    EXPECT_TRUE(isAllSuccessorsBefore(from));
    retargetJumps(fp);
    EXPECT_EQ(branch->t_right->t_val, 108);
    // a loop of forwards ends
    matrix_set(fp->f_labelfwd, b6, b8);
    retargetJumps(fp);
    // Block 108 comes after the branching block, so once it is listed as a successor the answer
    // turns from true to false.
    ptrset_add(from->b_succ, b8);
    EXPECT_FALSE(isAllSuccessorsBefore(from));
}

// The blocks of a function with a jump over a statement, emitted and run:
// the skipped statement leaves its byte alone.
TEST_F(BlocksTest, ABuiltFunctionRuns)
{
    // With _y starting at 9, _x becomes 9 + 1 = 10, the jump passes over label 101, and _y becomes
    // 10 + 3 = 13.
    body({bAddTo("_x", "_y", 1), bLabel(JUMP, 102), bLabel(LABEL, 101), bAddTo("_y", "_y", 7),
          bLabel(LABEL, 102), bAddTo("_y", "_x", 3), bLabel(LABELE, 103)});
    funcBuildBlocks(fp);
    ASSERT_EQ(blocks(), 4u);
    emitFunction(fn, 0);
    emit_reset();
    ASSERT_NE(blkOut.find("\tbra\tl102\n"), std::string::npos) << blkOut;
    // The wrapper gives the emitted code what it expects: addresses for the two variables, a start
    // value in _y and a call. The equates at 020h and 021h must match the RAM cells read below,
    // and the sleep after the call marks a normal return.
    const std::string source = "\tpsect text\n_x\tequ\t020h\n_y\tequ\t021h\n\tmovlw\t9\n\tmovwf\t_y,c\n"
                               "\tcall\t_f\n\tsleep\n" +
                               blkOut;
    ScratchDir dir;
    zsim_runopts_t opts;
    // The limit ends a run that never reaches the sleep, and the check of the stop reason then
    // fails instead of the test hanging.
    opts.max_steps = 1000;
    const zsim_result_t r = zsim_runSource(dir.path(), "p", source, opts);
    ASSERT_TRUE(r.built) << r.messages << source;
    EXPECT_EQ(r.stop, ZSIM_SLEEP) << source;
    EXPECT_EQ(r.ram[0x20], 10) << source;
    EXPECT_EQ(r.ram[0x21], 13) << source;
}

// A body read from p1 text, its saved statements built into trees as the
// statement passes do, then cut into blocks.
class BlocksP1Test : public BlocksBase {};

// One line for a usage record, with the last use and last set as a pair. The wording and spacing
// are part of the golden file, so a change here means a change there.
std::string blkWords(const optim_varuse_t *u)
{
    char buf[160];
    snprintf(buf, sizeof buf, "  %s uses %u first %u firstset %u last %u/%u entry 0x%X exit 0x%X\n",
             u->v_sym->s_basename, u->v_uses, u->v_first, u->v_firstset, u->v_lastuse, u->v_lastset, u->v_entry,
             u->v_exit);
    return buf;
}

TEST_F(BlocksP1Test, ABodyWithALoopACallAndASwitch)
{
    lex_input_t in{};
    // the records after the file's version line
    std::string text = read_file(QV8_TEST_DATA "/tests/p1/blocks.p1");
    // Without a newline find() gives npos, and npos + 1 wraps to 0, so the text would be kept
    // whole.
    text = text.substr(text.find('\n') + 1);
    // The lexer input points into the string's own buffer, so text must stay alive and unchanged
    // until lexParse() is done.
    in.text = text.c_str();
    in.remaining = LEX_UNLIMITED;
    lexParse(&in);
    // The messages are collected first so that a failed parse reports what was said.
    std::string said;
    for (const std::string &l : cg_lines)
        said += l + "\n";
    ASSERT_FALSE(alert_has_errors()) << said;
    sym_symbol_t *f = symLookup("_f");
    ASSERT_TRUE(f && f->s_func);
    optim_func_t *fp = f->s_func;
    // The saved statements are turned into trees in their order, and trees already held by the
    // function follow them. The joined list then replaces f_trees, from which the blocks are
    // built.
    vec_t *trees = vec_new();
    for (uint32_t i = 0; i < vec_size(fp->f_stmts); i++)
        vec_add(trees, nodeBuildFromList(static_cast<vec_t *>(vec_elementAt(fp->f_stmts, i))));
    vec_addAll(trees, fp->f_trees);
    fp->f_trees = trees;
    // The current function is set before the build, as this test starts from parsed text and not
    // from a prepared function.
    cg_curfunc = f;
    funcBuildBlocks(fp);
    std::string out;
    for (uint32_t i = 0; i < vec_size(fp->f_blocks); i++) {
        auto *b = static_cast<optim_block_t *>(vec_elementAt(fp->f_blocks, i));
        out += "block " + std::to_string(i) + " label " + std::to_string(b->b_label) + " lines " +
               std::to_string(b->b_lineno) + "-" + std::to_string(b->b_lastline) + " statements " +
               std::to_string(vec_size(b->b_trees)) + " registers";
        // The vector holds register numbers stored directly in its pointer slots, hence the cast
        // back through uintptr_t. It is made for this call and freed here.
        vec_t *regs = bitset_toVector(b->b_regs);
        for (uint32_t r = 0; r < vec_size(regs); r++)
            out += std::string(" ") + regName(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(vec_elementAt(regs, r))));
        vec_free(regs);
        out += "\n";
        for (uint32_t k = 0; k < vec_size(b->b_regvars); k++)
            out += blkWords(static_cast<optim_varuse_t *>(vec_elementAt(b->b_regvars, k)));
    }
    // The whole text is compared at once, so block limits, labels, line ranges, registers and
    // usage records must all agree with the golden file.
    EXPECT_EQ(out, read_file(QV8_TEST_DATA "/tests/golden/blocks_p1.txt")) << out;
}

} // namespace
