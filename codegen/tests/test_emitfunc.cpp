// Function emission on hand-built records and blocks with the test rule set
// (rules/toy/match.rules), the call-graph walks and the sort orders.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "alloc.h"
#include "cg_emit.h"
#include "cg_fixture.h"
#include "cg_interim.h"
#include "cg_main.h"
#include "cg_settings.h"
#include "cg_target.h"
#include "cgen.h"
#include "lex.h"
#include "mach.h"
#include "metadata.h"
#include "mtoy_tables.h"
#include "optim_calls.h"
#include "optim_func.h"
#include "optim_order.h"
#include "optim_stack.h"
#include "ptrset.h"
#include "regs.h"
#include "scratch.h"
#include "stringcache.h"
#include "trees.h"
#include "zep18_bank.h"
#include "vector.h"
#include "zep18_data.h"
#include "zep1x.h"
#include "zsim_harness.h"

namespace {

// Text of every write since the last clear. Tests that emit several functions clear it in between,
// so that each check sees only the output it is about.
std::string efOut;
std::vector<vec_t *> efJumpRecords; // t_args of every jump tree generated

void efCapture(const char *text, size_t n)
{
    efOut.append(text, n);
}

// Hook put into bank_selectSeen by SetUp. It keeps the t_args pointer itself, so a test can tell
// by address which block's jump records a generated jump carried. The node may be null, hence the
// test before t_op.
void efSelectSeen(int32_t, trees_node_t *node)
{
    if (node && node->t_op == JUMP)
        efJumpRecords.push_back(node->t_args);
}

// The set hands over the addresses of its elements, and the elements are block pointers, so each
// argument is dereferenced once more to get at the block. The order rests on b_index, which
// block() makes different for each block of one function.
int efByIndex(const void *a, const void *b)
{
    const auto *x = *static_cast<const optim_block_t *const *>(a), *y = *static_cast<const optim_block_t *const *>(b);
    return static_cast<int>(x->b_index) - static_cast<int>(y->b_index);
}

class EmitFuncTest : public CodegenTest {
protected:
    // The table set that was installed before the test; TearDown puts it back, so the toy rules do
    // not outlast the test.
    const cgen_tables_t *previous = nullptr;
    // The base fixture comes first, then the emitter and register state are cleared before the
    // writer, the rule tables and the registers are set up on them. The one-byte globals _x and _y
    // are declared last; nearly every statement tree in these tests names them.
    void SetUp() override
    {
        CodegenTest::SetUp();
        trees_nodes_reset();
        emit_reset();
        efOut.clear();
        efJumpRecords.clear();
        emit_setWriter(efCapture);
        emit_setPsectCheck([](bool) {});
        previous = cgen_install(&mtoy_tableSet);
        data_stack_model = STACK_COMPILED;
        regReset();
        mach_regSetup();
        expand_reset();
        bank_selectSeen = efSelectSeen;
        // intlevel holds one bit per level, not a level number: 1 is the main line, 2 and 4 are
        // the levels above it.
        intlevel = 1;
        declareVar("_x", "uc", 'g');
        declareVar("_y", "uc", 'g');
    }
    // Puts back the globals a test may have left changed, also when a failed ASSERT returned
    // early. The order is the reverse of SetUp: the fixture's own state goes first and the base
    // class comes last. funcdatFile is only set to null here; closing it is up to the test.
    void TearDown() override
    {
        suppress_output = false;
        cg_curfunc = nullptr;
        intlevel = 1;
        funcdatFile = nullptr;
        cgen_install(previous);
        emit_reset();
        regReset();
        CodegenTest::TearDown();
    }

    // Declares a global function without parameters or automatics and begins it. Callers count on
    // s_func and s_calls being there afterwards: block() appends to the first, the call-graph
    // tests add arcs to the second.
    sym_symbol_t *function(const char *name)
    {
        sym_symbol_t *fn = declareVar(name, "(v", 'g');
        fn->s_paramlist = vec_new();
        fn->s_autolist = vec_new();
        beginFunction(fn);
        return fn;
    }
    // Appends a block to the function in the order of the calls, which is the order the blocks are
    // laid out in. It sets no edges: b_next and the two sets stay empty until link() or the test
    // itself fills them.
    optim_block_t *block(sym_symbol_t *fn, uint64_t label, std::vector<trees_node_t *> stmts)
    {
        optim_func_t *fp = fn->s_func;
        // Zeroed memory matters here: flags, b_next, jump records and coverage names that a test
        // does not set must read as none.
        auto *b = static_cast<optim_block_t *>(alloc_zeroed(sizeof(optim_block_t)));
        b->b_trees = vec_new();
        b->b_succ = ptrset_new(efByIndex);
        b->b_pred = ptrset_new(efByIndex);
        b->b_regvars = vec_new();
        b->b_func = fp;
        // Taken before the block is added, so the first block gets 0, the second 1, and the index
        // is also the block's position in f_blocks.
        b->b_index = vec_size(fp->f_blocks);
        b->b_label = label;
        // Matched as the block optimiser leaves them; emission only expands.
        for (trees_node_t *t : stmts) {
            // Any result but 0 marks the statement as one without code, so that emission passes
            // over it.
            if (genMatch(t, CGEN_STMT, cg_freeRegs) != 0)
                t->t_flag |= NODE_NOCODE;
            vec_add(b->b_trees, t);
        }
        vec_add(fp->f_blocks, b);
        return b;
    }
    // Makes to the block that control passes to after from, and records the edge on both sides.
    // b_next need not be the block laid out next; where the two differ a jump is needed. A second
    // call for the same from would replace b_next but keep both successors.
    static void link(optim_block_t *from, optim_block_t *to)
    {
        from->b_next = to;
        ptrset_add(from->b_succ, to);
        ptrset_add(to->b_pred, from);
    }
};

// The value is passed as 64 bits, but the node has the one-byte type "uc" used by all the
// statements here.
trees_node_t *efConst(int64_t v)
{
    trees_node_t *n = cgNode(CONST, "uc");
    n->t_val = v;
    return n;
}

// x = y + c
trees_node_t *efAddTo(const char *dest, const char *src, int64_t c)
{
    // The constant is the right operand of the PLUS, which is itself the right operand of the
    // ASSIGN; the tree walk test looks for it at t_right->t_right.
    return cgNode(ASSIGN, "uc", cgId(dest), cgNode(PLUS, "uc", cgId(src), efConst(c)));
}

// Counts overlapping matches too, since the search goes on one character after the last hit: "aa"
// is found twice in "aaa".
size_t efCount(const std::string &s, const std::string &what)
{
    size_t n = 0;
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1))
        n++;
    return n;
}

// Three blocks: the first jumps over the second, which falls through
// into the third, the exit block.
struct EfThreeBlocks {
    sym_symbol_t *fn;
    optim_block_t *b0, *b1, *b2;
    // Empty vectors, told apart only by their addresses.
    vec_t *jump0, *jump1;
};

// The layout is b0, b1, b2, while b_next is b2 for both b0 and b1. Only b0 has another block in
// between, so only b0 needs a branch to l3. The added constants 1, 2 and 3 differ, so each block's
// code can be found in the output.
TEST_F(EmitFuncTest, AJumpOnlyWhereTheNextBlockDoesNotFollow)
{
    EfThreeBlocks t{};
    t.fn = function("_f");
    t.b0 = block(t.fn, 1, {efAddTo("_x", "_y", 1)});
    t.b1 = block(t.fn, 2, {cgNode(LABEL, nullptr, efConst(2)), efAddTo("_x", "_x", 2)});
    t.b2 = block(t.fn, 3, {efAddTo("_y", "_x", 3)});
    link(t.b0, t.b2);
    link(t.b1, t.b2);
    t.jump0 = vec_new();
    t.jump1 = vec_new();
    t.b0->b_jumprecs = t.jump0;
    t.b1->b_jumprecs = t.jump1;
    emitFunction(t.fn, 0);

    EXPECT_EQ(efCount(efOut, "\tbra\tl3\n"), 1u) << efOut;
    // One jump tree was generated and it carried b0's records, not b1's.
    ASSERT_EQ(efJumpRecords.size(), 1u);
    EXPECT_EQ(efJumpRecords[0], t.jump0);
    // B_JUMPED is set only on the block that really ended in a jump.
    EXPECT_TRUE(t.b0->b_flags & B_JUMPED);
    EXPECT_FALSE(t.b1->b_flags & B_JUMPED);
    // What the fall-through would have carried goes to the next label.
    EXPECT_EQ(t.b2->b_labelrecs, t.jump1);
    // The jump follows block 0's code, before block 1's label; the block's
    // own LABEL statement is not generated twice.
    const size_t jump = efOut.find("\tbra\tl3\n"), l2 = efOut.find("l2:\n");
    // The 01h comes from block 0's x = y + 1.
    EXPECT_LT(efOut.find("\taddlw\t01h\n"), jump);
    EXPECT_LT(jump, l2);
    EXPECT_EQ(efCount(efOut, "l2:\n"), 1u);
    // The entry label, then the exit code, end label and signature.
    EXPECT_NE(efOut.find("_f:\n"), std::string::npos) << efOut;
    const std::string tail = "\treturn\t;funcret nw\n\tcallstack 0\nGLOBAL\t__end_of_f\n\t__end_of_f:\n";
    const size_t end = efOut.find(tail);
    ASSERT_NE(end, std::string::npos) << efOut;
    EXPECT_LT(efOut.find("l3:\n"), end);
    // Only the low 16 bits of the signature are printed. The line must be the very last of the
    // function, so it is compared with the end of the output and not just searched for.
    const std::string signat = "\tsignat\t_f," + std::to_string(symSignat(t.fn) & 0xFFFF) + "\n";
    EXPECT_EQ(efOut.substr(efOut.size() - signat.size()), signat);
    // s_emitlevels collects the level bits the function was emitted in; SetUp left intlevel at 1.
    EXPECT_EQ(t.fn->s_emitlevels, 1u);
}

// Coverage labels into RAM: the first block's start label is the function,
// a block that falls through without statements has none, and the end
// label of the last block without successors is the function's end.
TEST_F(EmitFuncTest, CoverageLabelsOfTheBlocks)
{
    sym_symbol_t *fn = function("_cv");
    optim_block_t *b0 = block(fn, 1, {efAddTo("_x", "_y", 1)});
    // A LABEL alone gives the block no code of its own, which makes it the case without a start
    // label.
    optim_block_t *b1 = block(fn, 2, {cgNode(LABEL, nullptr, efConst(2))});
    optim_block_t *b2 = block(fn, 3, {efAddTo("_y", "_x", 3)});
    link(b0, b1);
    link(b1, b2);
    const char *names[3][2] = {{"cs0", "ce0"}, {"cs1", "ce1"}, {"cs2", "ce2"}};
    optim_block_t *blocks[3] = {b0, b1, b2};
    for (int i = 0; i < 3; i++) {
        blocks[i]->b_covstart = names[i][0];
        blocks[i]->b_covend = names[i][1];
    }
    // Switched on around this one emission only, as the flag is global and TearDown does not reset
    // it.
    codecovRam = true;
    emitFunction(fn, 0);
    codecovRam = false;
    // The start label shares the function's address, so it is set equal to the function's name
    // instead of being placed again.
    EXPECT_NE(efOut.find("global cs0\ncs0 equ _cv\n"), std::string::npos) << efOut;
    EXPECT_EQ(efOut.find("cs1"), std::string::npos);
    EXPECT_NE(efOut.find("global cs2\ncs2:\n"), std::string::npos);
    EXPECT_NE(efOut.find("global ce0\nce0:\n"), std::string::npos);
    EXPECT_NE(efOut.find("global ce1\nce1:\n"), std::string::npos);
    // The last end label must not be placed at the end of the block; the next check finds it set
    // equal to the function's end label.
    EXPECT_EQ(efOut.find("global ce2\nce2:\n"), std::string::npos);
    EXPECT_NE(efOut.find("\t__end_of_cv:\nglobal ce2\nce2 equ __end_of_cv\n"), std::string::npos);
}

TEST_F(EmitFuncTest, WalkingTheTreesOfABody)
{
    sym_symbol_t *fn = function("_wt");
    funcAddTree(fn->s_func, cgNode(LABEL, nullptr, cgId("_wt")));
    funcAddTree(fn->s_func, efAddTo("_x", "_y", 1));
    funcAddTree(fn->s_func, efAddTo("_y", "_x", 2));
    // Constants 1 become 5; the function is current during the walk.
    static sym_symbol_t *current;
    // The callback captures nothing and so can serve as a plain function pointer; that is why
    // current is static. The node it returns takes the place of the one it was given, so returning
    // t leaves the tree as it is.
    funcWalkTrees(fn->s_func, 0214, [](void *, trees_node_t *t, bool, bool, bool) {
        current = cg_curfunc;
        if (t->t_op == CONST && t->t_val == 1)
            return efConst(5);
        return t;
    });
    EXPECT_EQ(current, fn);
    EXPECT_EQ(cg_curfunc, nullptr);
    // Three trees were added and two are left: the LABEL that names the function itself is not
    // among them, and index 0 is the assignment to _x.
    ASSERT_EQ(vec_size(fn->s_func->f_trees), 2u);
    const auto *first = static_cast<trees_node_t *>(vec_elementAt(fn->s_func->f_trees, 0));
    EXPECT_EQ(first->t_right->t_right->t_val, 5);
}

TEST_F(EmitFuncTest, LevelsDecideWhatIsEmittedAndTheIntlevelGlobals)
{
    // Gives each function a single block with the same statement, so the outputs differ only by
    // name, flags and level.
    auto oneBlock = [&](const char *name) {
        sym_symbol_t *fn = function(name);
        block(fn, 0, {efAddTo("_x", "_y", 1)});
        return fn;
    };
    // Defined at the main line, emitted in level 2's walk.
    sym_symbol_t *g = oneBlock("_g");
    // The bit 4 is 1 << 2, so the expected line names intlevel2, though the function was declared
    // while intlevel was 1.
    intlevel = 4;
    emitFunction(g, 0);
    EXPECT_EQ(efCount(efOut, "\tglobal\tintlevel2\n"), 1u) << efOut;
    EXPECT_EQ(efCount(efOut, "\tglobal\tintlevel1\n"), 0u);
    EXPECT_EQ(efCount(efOut, "\tsignat\t_g,"), 1u);
    // Once per level.
    emitFunction(g, 0);
    EXPECT_EQ(efCount(efOut, "\tsignat\t_g,"), 1u);

    // A reentrant function reached from two levels: once in all, and no
    // intlevel lines.
    efOut.clear();
    sym_symbol_t *h = oneBlock("_h");
    h->s_flags2 |= S2_REENTRANT;
    // The two bits stand for different levels, so for an ordinary function the second call would
    // be a first emission in its level; the reentrant flag is what prevents it.
    intlevel = 1;
    emitFunction(h, 0);
    intlevel = 2;
    emitFunction(h, 0);
    // The leading line end is needed: "__end_of_h:" also ends in "_h:" and would be counted
    // without it.
    EXPECT_EQ(efCount(efOut, "\n_h:\n"), 1u) << efOut;
    EXPECT_EQ(efCount(efOut, "\tsignat\t_h,"), 1u);
    EXPECT_EQ(efCount(efOut, "intlevel"), 0u);

    // In-line functions and symbols without a function record are not
    // emitted; neither are absolute ones.
    efOut.clear();
    sym_symbol_t *in = oneBlock("_in");
    in->s_flags2 |= S2_INLINE;
    sym_symbol_t *abs = oneBlock("_abs");
    abs->s_flags |= S_ABSOLUTE;
    // Back to the main line, where neither function has been emitted yet, so only their flags can
    // keep them out.
    intlevel = 1;
    emitFunction(in, 0);
    emitFunction(abs, 0);
    EXPECT_EQ(efOut, "");
}

TEST_F(EmitFuncTest, SuppressedRunsWriteNothingAndTheRealRunFollows)
{
    sym_symbol_t *fn = function("_s");
    block(fn, 0, {efAddTo("_x", "_y", 1)});
    suppress_output = true;
    // The dry pass must not count as the emission in this level, or the real run below would write
    // nothing.
    funcDryPass(fn, 0);
    EXPECT_EQ(efOut, "");
    // suppress_output is still true at this call. That text appears all the same shows that
    // emitFunction turns it off itself.
    emitFunction(fn, 0);
    EXPECT_FALSE(suppress_output);
    EXPECT_NE(efOut.find("\taddlw\t01h\n"), std::string::npos) << efOut;
}

// A block variable held in a register: named in a comment at block entry
// under -S, out of the free set while it lives, back after its last use.
TEST_F(EmitFuncTest, ABlockVariableInARegister)
{
    sym_symbol_t *fn = function("_rv");
    optim_block_t *b = block(fn, 0, {efAddTo("_x", "_y", 1), efAddTo("_y", "_y", 2)});
    // Filled in by hand as register allocation would leave it: _x is set by statement 0 and not
    // needed by statement 1, so its life ends with v_lastuse 0.
    auto *u = static_cast<optim_varuse_t *>(alloc_zeroed(sizeof(optim_varuse_t)));
    const uint32_t reg = 2; // fsr0l, which the rules never use
    u->v_sym = symLookup("_x");
    u->v_reg = reg;
    u->v_firstset = V_NONE;
    u->v_lastuse = 0;
    u->v_exit = VX_UNDEF;
    vec_add(b->b_regvars, u);
    asmComments = true;
    emitFunction(fn, 0);
    asmComments = false;
    const std::string comment = std::string(";; _x allocated to ") + regName(reg) + "\n";
    EXPECT_EQ(efCount(efOut, comment), 1u) << efOut;
    EXPECT_LT(efOut.find(comment), efOut.find("\taddlw\t01h\n"));
    // The symbol keeps the register after emission, while the use record's v_reg is cleared and
    // the register is free again.
    EXPECT_EQ(symLookup("_x")->s_reg, reg);
    EXPECT_EQ(u->v_reg, 0u);
    EXPECT_TRUE(bitset_contains(cg_freeRegs, reg));
    EXPECT_EQ(efCount(efOut, "\treturn\t;funcret nw\n"), 1u) << efOut;
}

TEST_F(EmitFuncTest, TheInformationBlock)
{
    sym_symbol_t *fn = function("_info");
    sym_symbol_t *p = declareVar("_p", "*uc", 'p');
    sym_symbol_t *a = declareVar("_a", "ui", 'a');
    // Without a space the two variables are listed with "(no storage)" in place of a location.
    p->s_space = nullptr;
    a->s_space = nullptr;
    vec_add(fn->s_paramlist, p);
    vec_add(fn->s_autolist, a);
    // Eight targets: two lines of four.
    p->s_point = pointNewAnon();
    // Each target is one byte, so it is printed with "(1), ", which is what the checks below
    // count.
    for (int i = 0; i < 8; i++) {
        sym_symbol_t *t = declareVar(strcache_printf("_t%d", i), "uc", 'g');
        sym_point_t *tp = pointNewAnon();
        tp->p_sym = t;
        ptrset_add(p->s_point->p_targets, tp);
    }
    block(fn, 0, {efAddTo("_x", "_y", 1)});
    // Stack figures, a callee (an in-line one is left out) and a caller.
    fn->s_hwused = 2;
    // The largest value stands for a depth that is not known and is printed as "unknown (due to
    // recursion)".
    fn->s_hwneeded = UINT32_MAX;
    sym_symbol_t *callee = function("_callee"), *inl = function("_inl"), *caller = function("_caller");
    inl->s_flags2 |= S2_INLINE;
    dag_addArc(fn->s_calls->c_node, callee->s_calls->c_node, 0, ARC_CALL, 0);
    dag_addArc(fn->s_calls->c_node, inl->s_calls->c_node, 0, ARC_CALL, 0);
    fn->s_usedby = vec_new();
    vec_add(fn->s_usedby, caller);
    // The function is entered as its own caller as well; the expected text lists only _caller, so
    // that entry has to be left out.
    vec_add(fn->s_usedby, fn);
    // Compiled-stack bytes in two spaces.
    sym_varspace_t comram{}, bank0{};
    comram.v_name = "COMRAM";
    bank0.v_name = "BANK0";
    // After the space and one zero come the bytes of temporaries, parameters and locals: u1 has 0,
    // 2 and 1, u2 has 4, 0 and 3. The vector takes the addresses of these locals, so they must
    // live until emission is over.
    optim_usage_t u1{&comram, 0, 0, 2, 1}, u2{&bank0, 0, 4, 0, 3};
    fn->s_calls->c_usage = vec_new();
    vec_add(fn->s_calls->c_usage, &u1);
    vec_add(fn->s_calls->c_usage, &u2);
    ScratchDir dir;
    const std::string dat = dir.path() + "/funcs.dat";
    funcdatFile = fopen(dat.c_str(), "w");
    ASSERT_NE(funcdatFile, nullptr);
    emitFunction(fn, 0);
    // Closed before it is read back, so that all buffered text is in the file.
    fclose(funcdatFile);
    funcdatFile = nullptr;

    const size_t from = efOut.find("\n;; *************** function _info *****************\n");
    ASSERT_NE(from, std::string::npos) << efOut;
    const size_t to = efOut.find(";; This function uses a non-reentrant model\n;;\n");
    ASSERT_NE(to, std::string::npos) << efOut;
    // Cuts out the block from its opening line up to and including its last line; the comparison
    // with the file copy needs exactly these bytes.
    const std::string info = efOut.substr(from, to + strlen(";; This function uses a non-reentrant model\n;;\n") - from);
    EXPECT_NE(info.find(";;  p               2 (no storage) "), std::string::npos) << info;
    EXPECT_NE(info.find(";;  a               2  (no storage) "), std::string::npos) << info;
    EXPECT_EQ(efCount(info, "\n;;\t\t -> "), 2u) << info;
    const size_t line1 = info.find("\n;;\t\t -> "), line2 = info.find("\n;;\t\t -> ", line1 + 1);
    // Looks only at the text between the two arrows, so it proves that the first line holds four
    // of the eight targets.
    EXPECT_EQ(efCount(info.substr(line1, line2 - line1), "(1), "), 4u) << info;
    EXPECT_NE(info.find(";; Return value:  Size  Location     Type\n;;\t\tNone               void\n"),
              std::string::npos);
    // Totals are per column: 2 + 1 + 0 = 3 for COMRAM and 0 + 3 + 4 = 7 for BANK0, together 10
    // bytes. The in-line callee is missing from the list of calls.
    EXPECT_NE(info.find(";; Data sizes:     COMRAM   BANK0\n"
                        ";;      Params:         2       0\n"
                        ";;      Locals:         1       3\n"
                        ";;      Temps:          0       4\n"
                        ";;      Totals:         3       7\n"
                        ";;Total ram usage:       10 bytes\n"
                        ";; Hardware stack levels used: 2\n"
                        ";; Hardware stack levels required when called: unknown (due to recursion)\n"
                        ";; This function calls:\n;;\t\t_callee\n"
                        ";; This function is called by:\n;;\t\t_caller\n;; This function uses"),
              std::string::npos)
        << info;

    // The --funcdat= copy holds the block byte for byte.
    FILE *f = fopen(dat.c_str(), "r");
    ASSERT_NE(f, nullptr);
    std::string copy;
    char buf[512];
    for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;)
        copy.append(buf, n);
    fclose(f);
    // Equality also shows that none of the function's code went to the file.
    EXPECT_EQ(copy, info);

    // main without callers is called by the start-up code.
    efOut.clear();
    sym_symbol_t *m = function("_main");
    block(m, 0, {efAddTo("_x", "_y", 1)});
    emitFunction(m, 0);
    EXPECT_NE(efOut.find(";; This function calls:\n;;\t\tNothing\n;; This function is called by:\n"
                         ";;\t\tStartup code after reset\n"),
              std::string::npos)
        << efOut;
}

// The flag matters only for the unknown depth: true gives the explanation, false an empty text.
// Ordinary numbers print the same either way.
TEST_F(EmitFuncTest, DepthTexts)
{
    EXPECT_STREQ(depthText(3, true), "3");
    EXPECT_STREQ(depthText(0, false), "0");
    EXPECT_STREQ(depthText(UINT32_MAX, true), "unknown (due to recursion)");
    EXPECT_STREQ(depthText(UINT32_MAX, false), "");
}

TEST_F(EmitFuncTest, BlocksReachedOnlyFromTheStartOrAfterIt)
{
    sym_symbol_t *fn = function("_r");
    optim_block_t *b[5];
    for (int i = 0; i < 5; i++)
        b[i] = block(fn, 0, {});
    // 0 -> 1 -> 2 <-> 3, and 1 -> 4 <- 3.
    auto arc = [](optim_block_t *from, optim_block_t *to) {
        ptrset_add(from->b_succ, to);
        ptrset_add(to->b_pred, from);
    };
    // Only the two sets are filled and b_next stays null, as the search is about predecessors and
    // nothing is emitted.
    arc(b[0], b[1]);
    arc(b[1], b[2]);
    arc(b[2], b[3]);
    arc(b[3], b[2]);
    arc(b[1], b[4]);
    arc(b[3], b[4]);
    ptrset_t *seen = ptrset_new(efByIndex);
    EXPECT_FALSE(blockOnlyReachedFrom(b[0], 0, b[0], seen));
    // 3 is reached only from 2, which is the start: true.
    EXPECT_TRUE(blockOnlyReachedFrom(b[3], 0, b[2], seen));
    // A block that passed is remembered in the set, which is why it is cleared before the next
    // question.
    EXPECT_TRUE(ptrset_contains(seen, b[3]));
    // 4 is reached from 1, which lies before start 2.
    ptrset_clear(seen);
    EXPECT_FALSE(blockOnlyReachedFrom(b[4], 0, b[2], seen));
    // A removed block and one without predecessors count as reached.
    b[4]->b_flags |= B_REMOVED;
    EXPECT_TRUE(blockOnlyReachedFrom(b[4], 0, b[2], seen));
    // Blocks 2 and 3 form a loop, so a search can come back to where it was. The path marks must
    // be off again afterwards, or they would disturb a later search.
    EXPECT_EQ(b[2]->b_flags & B_ONPATH, 0u);
    EXPECT_EQ(b[3]->b_flags & B_ONPATH, 0u);
    ptrset_free(seen);
}

TEST_F(EmitFuncTest, SortOrders)
{
    // Call-graph nodes: deeper first, then creation order.
    sym_symbol_t *f = function("_f"), *g = function("_g"), *h = function("_h");
    f->s_calls->c_node->depth = 1;
    g->s_calls->c_node->depth = 3;
    h->s_calls->c_node->depth = 1;
    vec_t *v = vec_new();
    for (sym_symbol_t *s : {f, h, g})
        vec_add(v, s);
    // Node g with depth 3 comes first; f and h are both at depth 1, and f was created earlier.
    vec_sort(v, funcDepthOrder);
    EXPECT_EQ(vec_elementAt(v, 0), g);
    EXPECT_EQ(vec_elementAt(v, 1), f);
    EXPECT_EQ(vec_elementAt(v, 2), h);
    // Here only the name counts: f sorts before g although g lies deeper.
    EXPECT_LT(callNameOrder(f->s_calls->c_node, g->s_calls->c_node), 0);
    EXPECT_GT(callNameOrder(h->s_calls->c_node, g->s_calls->c_node), 0);

    // Local objects: in one space by offset, at one offset the argument
    // area first and the auto area last, then by size; other spaces by
    // descending start address.
    sym_varspace_t lo{}, hi{};
    lo.v_start = 0x20;
    hi.v_start = 0x100;
    auto local = [&](const char *name, const char *type, sym_varspace_t *space, int64_t offset) {
        sym_symbol_t *s = declareVar(name, type, 'g');
        s->s_owner = f;
        s->s_space = space;
        s->s_offset = offset;
        return s;
    };
    sym_symbol_t *autoArea = local("??_f", "uc", &lo, 0), *argArea = local("?_f", "uc", &lo, 0);
    sym_symbol_t *wide = local("f@w", "ui", &lo, 0), *narrow = local("f@n", "uc", &lo, 0);
    sym_symbol_t *later = local("f@l", "uc", &lo, 2), *high = local("f@h", "uc", &hi, 5);
    vec_clear(v);
    for (sym_symbol_t *s : {later, autoArea, wide, high, narrow, argArea})
        vec_add(v, s);
    // The object high leads despite its offset 5, because 0x100 is above 0x20. At offset 0 the
    // one-byte narrow goes before the two-byte wide, between the two areas, and later follows at
    // offset 2.
    vec_sort(v, localObjectOrder);
    const sym_symbol_t *want[] = {high, argArea, narrow, wide, autoArea, later};
    for (uint32_t i = 0; i < 6; i++)
        EXPECT_EQ(vec_elementAt(v, i), want[i]) << i;

    // Pointer-graph nodes: names without case after leading ? and _, the
    // null object last.
    auto point = [](sym_symbol_t *s) {
        sym_point_t *p = pointNewAnon();
        p->p_sym = s;
        return p;
    };
    sym_point_t *nul = point(nullTargetSym()), *beta = point(declareVar("_Beta", "uc", 'g'));
    sym_point_t *alpha = point(declareVar("?__alpha", "uc", 'g')), *anon = point(nullptr);
    vec_clear(v);
    for (sym_point_t *p : {nul, beta, alpha, anon})
        vec_add(v, p);
    // "?__alpha" compares as "alpha" and "_Beta" as "beta", so alpha is first of the two. A node
    // without a symbol sorts ahead of all names.
    vec_sort(v, pointerNodeOrder);
    EXPECT_EQ(vec_elementAt(v, 0), anon);
    EXPECT_EQ(vec_elementAt(v, 1), alpha);
    EXPECT_EQ(vec_elementAt(v, 2), beta);
    EXPECT_EQ(vec_elementAt(v, 3), nul);
    vec_free(v);
}

// The walk records what it was called with.
std::vector<std::string> efWalked;
// Notes name, depth and level as "_f/1/2", with "/root" added while callWalkFirst is set, so one
// comparison of strings checks the order and the state of the whole walk.
void efRecordWalk(sym_symbol_t *fn, uint32_t depth)
{
    efWalked.push_back(std::string(fn->s_basename) + "/" + std::to_string(depth) + "/" + std::to_string(intlevel) +
                       (callWalkFirst ? "/root" : ""));
}

TEST_F(EmitFuncTest, WalksFromEveryRootAtItsLevel)
{
    sym_symbol_t *m = function("_main"), *f = function("_f"), *isr = function("_isr");
    sym_symbol_t *fp = declareVar("_fp", "*(v", 'g');
    // A function pointer does not go through function(), so its call record is made here. For a
    // symbol that has a record already, callsNew returns that one, as the check on f shows.
    callsNew(fp);
    EXPECT_EQ(fp->s_calls->c_flags, C_FUNCPTR);
    EXPECT_EQ(f->s_calls->c_flags, C_FUNCTION);
    EXPECT_EQ(callsNew(f), f->s_calls);
    dag_addArc(m->s_calls->c_node, f->s_calls->c_node, 0, ARC_CALL, 0);
    dag_addArc(m->s_calls->c_node, fp->s_calls->c_node, 0, ARC_CALL, 0);
    dag_addArc(isr->s_calls->c_node, f->s_calls->c_node, 0, ARC_CALL, 0);
    // Entered while level 1's functions are read.
    intlevel = 2;
    // The interrupt function is registered under the level bit current at this call, so intlevel
    // is raised just for it and put back before the walk.
    int_addFunction(isr);
    intlevel = 1;

    efWalked.clear();
    callGraphWalkFuncs(efRecordWalk);
    // _f appears twice, once below each root and with that root's level. _fp is called by _main
    // but is no function, so this walk leaves it out.
    const std::vector<std::string> funcs = {"_main/0/1/root", "_f/1/1", "_isr/0/2/root", "_f/1/2"};
    EXPECT_EQ(efWalked, funcs);
    EXPECT_EQ(intlevel, 1u);
    efWalked.clear();
    callGraphWalkAll(efRecordWalk);
    // The same four visits and one more for the function pointer.
    EXPECT_EQ(efWalked.size(), 5u);

    // The level masks are recomputed from the roots; the callees counted.
    callGraphWalkAll(levelClear);
    EXPECT_EQ(f->s_levels, 0u);
    callGraphWalkAll(levelAdd);
    // Reached from _main with bit 1 and from _isr with bit 2, so the mask is 1 | 2 = 3. The roots
    // keep only their own bit.
    EXPECT_EQ(f->s_levels, 3u);
    EXPECT_EQ(isr->s_levels, 2u);
    EXPECT_EQ(m->s_levels, 1u);
    f->s_uses = 0;
    f->s_flags2 |= S2_UNREACHABLE;
    callGraphWalkFuncs(countCallee);
    // One use for each of the two calls, from _main and from _isr. Being counted also takes away
    // the unreachable mark.
    EXPECT_EQ(f->s_uses, 2u);
    EXPECT_FALSE(f->s_flags2 & S2_UNREACHABLE);
}

// Such a function is made from an address and a type alone, without beginFunction, and still needs
// a record that points back to it.
TEST_F(EmitFuncTest, AbsoluteFunctionsHaveACallRecord)
{
    sym_symbol_t *abs = symAbsFunction(0x1234, typeParse("(v"));
    ASSERT_NE(abs->s_calls, nullptr);
    EXPECT_EQ(abs->s_calls->c_sym, abs);
}

TEST_F(EmitFuncTest, TheLevelNames)
{
    // The count leaves out the main line, so the valid indexes run from 0 up to and including this
    // number.
    EXPECT_EQ(mach_int_numLevels(), 2u);
    EXPECT_STREQ(mach_int_levelName(0), "main");
    EXPECT_STREQ(mach_int_levelName(1), "low-priority");
    EXPECT_STREQ(mach_int_levelName(2), "high-priority");
}

TEST_F(EmitFuncTest, AMetadataErrorEndsTheRunWithStatus3)
{
    cg_metadata = md_new();
    FILE *f = tmpfile();
    fputs("not metadata\n", f);
    rewind(f);
    // The result is not looked at here; the error stays in the metadata object, where
    // metadataError finds it.
    md_read(cg_metadata, f);
    fclose(f);
    ASSERT_NE(md_getError(cg_metadata), 0u);
    const std::string text = std::string("Metadata error: ") + md_getErrorString(md_getError(cg_metadata));
    set_alert_output(nullptr);
    // The exit happens in a child process, so this process goes on and can free the metadata. The
    // text is matched against what the child writes to stderr.
    EXPECT_EXIT(metadataError(), ::testing::ExitedWithCode(3), text);
    md_free(cg_metadata);
    // The global must not keep pointing to freed metadata.
    cg_metadata = nullptr;
}

// A function of two blocks and a jump between them, called and run: the
// skipped statement leaves its byte alone.
TEST_F(EmitFuncTest, AnEmittedFunctionRuns)
{
    sym_symbol_t *fn = function("_f");
    optim_block_t *b0 = block(fn, 1, {efAddTo("_x", "_y", 1)});
    optim_block_t *b1 = block(fn, 2, {cgNode(LABEL, nullptr, efConst(2)), efAddTo("_y", "_y", 7)});
    optim_block_t *b2 = block(fn, 3, {efAddTo("_y", "_x", 3)});
    link(b0, b2);
    link(b1, b2);
    emitFunction(fn, 0);
    ASSERT_NE(efOut.find("\tbra\tl3\n"), std::string::npos) << efOut;
    // The start-up code puts 9 into _y at 021h, calls the function and sleeps. The sleep has to
    // stand before the emitted text, or the processor would run on into _f after the return.
    const std::string source = "\tpsect text\n_x\tequ\t020h\n_y\tequ\t021h\n\tmovlw\t9\n\tmovwf\t_y,c\n"
                               "\tcall\t_f\n\tsleep\n" +
                               efOut;
    ScratchDir dir;
    zsim_runopts_t opts;
    // A bound for a run that never gets to the sleep; the check on r.stop then fails instead of
    // the test hanging.
    opts.max_steps = 1000;
    const zsim_result_t r = zsim_runSource(dir.path(), "p", source, opts);
    ASSERT_TRUE(r.built) << r.messages << source;
    EXPECT_EQ(r.stop, ZSIM_SLEEP) << source;
    // Block 0 makes _x = 9 + 1 = 10, then the branch goes to l3, where _y = 10 + 3 = 13.
    EXPECT_EQ(r.ram[0x20], 10) << source;
    EXPECT_EQ(r.ram[0x21], 13) << source;
}

} // namespace
