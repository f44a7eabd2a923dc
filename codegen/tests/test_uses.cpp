// Use counting over the statements of a block, and the scan of the start
// of main for cleared objects that the program assigns before reading them.
#include <functional>
#include <string>
#include <vector>

#include "cg_fixture.h"
#include "lex.h"
#include "optim_blocks.h"
#include "optim_func.h"
#include "optim_uses.h"
#include "ptrset.h"
#include "space_fixture.h"
#include "sym.h"
#include "trees.h"
#include "trees_walk.h"

namespace {

// Base of both groups of tests. Objects are declared by feeding type text to the parser, while the
// statements that use them are built by hand as trees, so a test controls exactly which nodes are
// walked.
class UsesTest : public SpaceTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first, since the spaces and the parser position are laid over the
        // state it prepares.
        SpaceTest::SetUp();
        spaces({"1:DATA:0@BANK0=060h-0FFh", "1:CODE:0@ROM=0h-7FFFh"});
        rewriteTestStart();
        lexSetFile("u.c");
        lex_state.curline = 1;
    }
    static void feed(const char *text)
    {
        lex_input_t in{};
        in.text = text;
        in.remaining = LEX_UNLIMITED;
        lexParse(&in);
    }
    // The pointer reaches these objects.
    static void pointsTo(const char *ptr, std::initializer_list<const char *> targets)
    {
        // Targets are added to the set already there, so repeated calls accumulate. The pointer
        // and its targets must have been declared before.
        sym_point_t *p = symPoint(symLookup(ptr));
        for (const char *t : targets)
            ptrset_add(p->p_targets, symPoint(symLookup(t)));
    }
    // An ID of the pointer that carries its point, as the tree builder makes it.
    static trees_node_t *ptrId(const char *ptr)
    {
        // Without the point on the node, the tree would name the pointer but not carry the set of
        // objects it may reach.
        trees_node_t *n = cgId(ptr);
        n->t_point = symPoint(n->t_sym);
        return n;
    }
};

// ------------------------------------------------------------ use counting

class CountTest : public UsesTest {
protected:
    // Starts zeroed, so b_uses stays null until a test makes its first record. The fixture owns
    // the table and frees it in TearDown.
    optim_block_t block{};
    // Makes the usage record that counting fills in. It must exist before the statements are
    // walked, because a variable without one is ignored.
    optim_varuse_t *record(const char *name)
    {
        optim_varuse_t *u = usageCreate(&block, symLookup(name));
        // As the block optimiser leaves it before counting.
        u->v_first = u->v_lastuse = u->v_firstset = u->v_lastset = V_NONE;
        return u;
    }
    void count(const std::vector<trees_node_t *> &stmts)
    {
        // The position in the list becomes the statement number that the records store. A null
        // entry uses up its number without a walk, which lets a test place a statement at a chosen
        // position.
        for (size_t i = 0; i < stmts.size(); i++) {
            block.b_curstmt = static_cast<uint16_t>(i);
            if (stmts[i])
                nodeWalk(98, &block, stmts[i], funcCountUses, false, false, true);
        }
    }
    void TearDown() override
    {
        // Freed before the base class tears down, and only if some test step created a record.
        if (block.b_uses)
            hash_free(block.b_uses);
        UsesTest::TearDown();
    }
};

TEST_F(CountTest, ReadsInTwoStatementsGiveTheFirstAndLastUse)
{
    feed("[v _v `i 1 e ] [v _w `i 1 e ] [v _u `i 1 e ]");
    optim_varuse_t *v = record("_v");
    // 0: w = 1; 1: u = w; 2: u = v; 3: w = 2; 4: u = w; 5: w = v + 1
    count({cgNode(ASSIGN, "i", cgId("_w"), cgNode(CONST, "i")), cgNode(ASSIGN, "i", cgId("_u"), cgId("_w")),
           cgNode(ASSIGN, "i", cgId("_u"), cgId("_v")), cgNode(ASSIGN, "i", cgId("_w"), cgNode(CONST, "i")),
           cgNode(ASSIGN, "i", cgId("_u"), cgId("_w")),
           cgNode(ASSIGN, "i", cgId("_w"), cgNode(PLUS, "i", cgId("_v"), cgNode(CONST, "i")))});
    // Only statements 2 and 5 read v. Those numbers become the first and last use.
    EXPECT_EQ(v->v_uses, 2);
    EXPECT_EQ(v->v_first, 2);
    EXPECT_EQ(v->v_lastuse, 5);
    EXPECT_EQ(v->v_entry, VE_READ);
    EXPECT_EQ(v->v_firstset, V_NONE); // never written
    // A variable without a record is not counted.
    EXPECT_EQ(usageLookup(&block, symLookup("_w")), nullptr);
}

TEST_F(CountTest, AssignmentsAreWritesNotReads)
{
    feed("[v _v `i 1 e ] [v _u `i 1 e ]");
    optim_varuse_t *v = record("_v");
    trees_node_t *three = cgNode(CONST, "i");
    three->t_val = 3;
    // 0: v = 3; 1: u = v; 2: v += u
    count({cgNode(ASSIGN, "i", cgId("_v"), three), cgNode(ASSIGN, "i", cgId("_u"), cgId("_v")),
           cgNode(ASPLUS, "i", cgId("_v"), cgId("_u"))});
    // One write, one read and the compound assignment make three: v += u counts once, although it
    // both reads and writes v.
    EXPECT_EQ(v->v_uses, 3);
    EXPECT_EQ(v->v_first, 0);
    EXPECT_EQ(v->v_firstset, 0);
    EXPECT_EQ(v->v_lastset, 2);
    EXPECT_EQ(v->v_lastuse, 2);
    // The plain write in statement 0 covers all of v, and the read in statement 1 adds its flag
    // without taking VE_SET away.
    EXPECT_EQ(v->v_entry, VE_PLAINSET | VE_SET | VE_READ);
    // The compound assignment took the constant away.
    EXPECT_EQ(v->v_exit & VX_CONST, 0u);

    // This record is made after the first walk, so the earlier uses of u in statements 1 and 2
    // have left no trace in it.
    optim_varuse_t *u = record("_u");
    block.b_curstmt = 7;
    trees_node_t *s = cgNode(ASSIGN, "i", cgId("_u"), cgNode(CONST, "i"));
    s->t_right->t_val = -4;
    nodeWalk(98, &block, s, funcCountUses, false, false, true);
    EXPECT_EQ(u->v_entry, VE_PLAINSET | VE_SET);
    EXPECT_EQ(u->v_exit, VX_CONST);
    // The constant is kept with its sign, and VX_CONST says that v_exitconst is valid.
    EXPECT_EQ(u->v_exitconst, -4);
    // Under a condition the same write is partial.
    block.b_curstmt = 8;
    s = cgNode(ASSIGN, "i", cgId("_u"), cgNode(CONST, "i"));
    // The fifth argument, true here, marks the statement as conditional.
    nodeWalk(98, &block, s, funcCountUses, true, false, true);
    // A write that may not happen leaves the variable's value uncertain. VE_SET gives way to
    // VE_PARTIAL, the first set moves from 7 to 8, and the constant -4 no longer holds at the
    // exit.
    EXPECT_EQ(u->v_entry, VE_PLAINSET | VE_PARTIAL);
    EXPECT_EQ(u->v_firstset, 8);
    EXPECT_EQ(u->v_exit, 0u);
}

TEST_F(CountTest, WritesThroughAPointerAreExactOnlyWithOneTarget)
{
    feed("[v _y `i 1 e ] [v _z `i 1 e ] [v _p `*i 1 e ] [v _q `*i 1 e ]");
    pointsTo("_p", {"_y"});
    pointsTo("_q", {"_y", "_z"});
    optim_varuse_t *y = record("_y");
    optim_varuse_t *p = record("_p");
    block.b_curstmt = 1;
    trees_node_t *s = cgNode(ASSIGN, "i", cgNode(STAR, "i", ptrId("_p")), cgNode(CONST, "i"));
    s->t_right->t_val = 9;
    nodeWalk(98, &block, s, funcCountUses, false, false, true);
    // With one target of the same size, the write through the pointer counts just like a direct
    // assignment to y.
    EXPECT_EQ(y->v_entry, VE_PLAINSET | VE_SET);
    EXPECT_EQ(y->v_firstset, 1);
    EXPECT_EQ(y->v_uses, 1);
    // The pointer is read to find the object.
    EXPECT_EQ(p->v_uses, 1);
    EXPECT_EQ(p->v_entry, VE_READ);

    optim_varuse_t *z = record("_z");
    block.b_curstmt = 2;
    s = cgNode(ASSIGN, "i", cgNode(STAR, "i", ptrId("_q")), cgNode(CONST, "i"));
    // The write reaches either y or z, so neither can be taken as wholly written, and neither has
    // a known constant afterwards.
    nodeWalk(98, &block, s, funcCountUses, false, false, true);
    for (optim_varuse_t *u : {y, z}) {
        EXPECT_TRUE(u->v_entry & VE_PARTIAL);
        EXPECT_EQ(u->v_exit & VX_CONST, 0u);
        EXPECT_EQ(u->v_lastset, 2);
    }
    EXPECT_EQ(z->v_entry & VE_SET, 0u);
    EXPECT_EQ(y->v_entry & VE_SET, 0u); // no longer known whole
    EXPECT_EQ(z->v_firstset, 2);
    EXPECT_EQ(y->v_firstset, 2);        // where the partial writes begin

    // A read through the pointer counts each target.
    block.b_curstmt = 3;
    // This statement also assigns p, but what matters here is the right side: q may point to
    // either object, so one read is counted for both.
    s = cgNode(ASSIGN, "i", cgId("_p"), cgNode(STAR, "i", ptrId("_q")));
    nodeWalk(98, &block, s, funcCountUses, false, false, true);
    EXPECT_EQ(z->v_lastuse, 3);
    EXPECT_TRUE(z->v_entry & VE_READ);
    // One use each from statements 1, 2 and 3.
    EXPECT_EQ(y->v_uses, 3);
}

TEST_F(CountTest, AWriteOfFewerBytesIsPartial)
{
    feed("[v _y `i 1 e ] [v _p `*uc 1 e ]");
    pointsTo("_p", {"_y"});
    optim_varuse_t *y = record("_y");
    // The four empty entries below make count arrive at the same number, 4, for the only real
    // statement.
    block.b_curstmt = 4;
    // One byte of a two-byte object.
    count({nullptr, nullptr, nullptr, nullptr,
           cgNode(ASSIGN, "uc", cgNode(STAR, "uc", ptrId("_p")), cgNode(CONST, "uc"))});
    // Unlike the conditional write of a whole object, a write of one byte out of two does not set
    // VE_PLAINSET.
    EXPECT_EQ(y->v_entry, VE_PARTIAL);
    EXPECT_EQ(y->v_firstset, 4);
}

TEST_F(CountTest, TheFirstUseKeepsWhatTheOptimiserKnewAtEntry)
{
    feed("[v _v `i 1 e ]");
    sym_symbol_t *par = declareVar("_par", "i", 'p');
    optim_varuse_t *v = record("_v");
    optim_varuse_t *p = record("_par");
    EXPECT_EQ(p->v_storage, STOR_AUTO); // a parameter counts as an auto
    EXPECT_EQ(v->v_storage, GLOBVAR);
    // These values are put in before the walk, standing for what is known at the block's entry.
    // Counting must add to them and not start afresh.
    v->v_entry = VE_CONST;
    v->v_entryconst = 12;
    p->v_exit = VX_UNDEF;
    count({cgNode(ASSIGN, "i", cgId("_par"), cgId("_v"))});
    EXPECT_EQ(v->v_entry, VE_CONST | VE_READ);
    EXPECT_EQ(v->v_entryconst, 12);
    EXPECT_EQ(p->v_entry, VE_PLAINSET | VE_SET);
    // v is known to be 12 at entry, but assigning v to the parameter does not turn that into a
    // constant at its exit. The flag set beforehand stays.
    EXPECT_EQ(p->v_exit, VX_UNDEF);
    EXPECT_EQ(usageLookup(&block, par), p);
}

// ------------------------------------------------------------ start-up scan

class ScanTest : public UsesTest {
protected:
    // Looked up anew in each SetUp, because the tests that run several cases rebuild the symbols
    // between them.
    sym_symbol_t *mainfn = nullptr;
    void SetUp() override
    {
        UsesTest::SetUp();
        // None of these has an initial value, so they begin as cleared objects, which is the state
        // the scan may change.
        feed("[v _p `*uc 1 e ] [v _q `uc 1 e ] [v _x `uc 1 e ] [v _a `uc 1 e ] [v _c `uc 1 e ]");
        feed("[v _fp `*(v 1 e ]");
        feed("[v _main `(v 1 e ] { [e :U 1 ] }");
        feed("[v _f `(v 1 e ] { [e :U 2 ] }");
        // The tests rely on the declared objects being in the clear list from here on. Objects fed
        // later need another flush.
        lexFlushAllocList();
        mainfn = symLookup("_main");
    }
    static trees_node_t *num(int64_t v)
    {
        trees_node_t *n = cgNode(CONST, "uc");
        n->t_val = v;
        return n;
    }
    static trees_node_t *set(const char *name, trees_node_t *value)
    {
        // The result is itself a tree with a value, so calls can be nested to build chains such as
        // a = c = 0.
        return cgNode(ASSIGN, "uc", cgId(name), value);
    }
    static trees_node_t *call(const char *fn)
    {
        // The argument node is made without a list. A test that wants arguments attaches one to
        // t_right.
        return cgNode(CALL, "v", cgId(fn), cgNode(CALLARGS));
    }
    static trees_node_t *label(int64_t n)
    {
        return cgNode(LABEL, "i", num(n));
    }
    // Appends to the function's statements and does not replace them. A second call for the same
    // function extends its body, and a test that needs an empty body must set up again.
    static void body(const char *fn, std::initializer_list<trees_node_t *> stmts)
    {
        optim_func_t *fp = symLookup(fn)->s_func;
        for (trees_node_t *t : stmts)
            vec_add(fp->f_trees, t);
    }
    static bool cleared(const char *name)
    {
        sym_symbol_t *s = symLookup(name);
        // An object's membership is recorded twice, in its own s_initlist and in the list itself.
        // Both must agree, or the object would be handled as belonging to one list while standing
        // in another.
        const bool on = s->s_initlist == lex_state.clearlist;
        EXPECT_EQ(on, vec_indexOf(lex_state.clearlist, s) != VEC_NOT_FOUND) << name;
        return on;
    }
    // Moving an object means taking it out of the clear list and adding it to the kept list. An
    // object in both lists does not pass.
    static bool kept(const char *name)
    {
        sym_symbol_t *s = symLookup(name);
        return s->s_initlist == lex_state.keptlist && vec_indexOf(lex_state.clearlist, s) == VEC_NOT_FOUND &&
               vec_indexOf(lex_state.keptlist, s) != VEC_NOT_FOUND;
    }
};

TEST_F(ScanTest, ZeroStaysClearedOtherValuesMoveOut)
{
    ASSERT_TRUE(cleared("_p"));
    ASSERT_TRUE(cleared("_q"));
    trees_node_t *null = cgNode(CONST, "*uc");
    // The null pointer equals the cleared state, so p gains nothing by leaving the list, whereas
    // clearing q would be wasted work before the 5 is stored.
    body("_main", {set("_p", null), set("_q", num(5))});
    EXPECT_TRUE(mainInitScan(mainfn->s_func));
    EXPECT_TRUE(cleared("_p"));
    EXPECT_TRUE(kept("_q"));
    // A chain: both get the value.
    body("_main", {set("_a", set("_c", num(0))), set("_x", set("_a", num(3)))});
    // The new statements follow the first two, and the whole body is scanned again. a receives 0
    // first and stays cleared at that point. The later 3 still moves it out, as nothing reads a in
    // between. c only ever receives 0.
    EXPECT_TRUE(mainInitScan(mainfn->s_func));
    EXPECT_TRUE(kept("_x"));
    EXPECT_TRUE(kept("_a"));
    EXPECT_TRUE(cleared("_c"));
}

TEST_F(ScanTest, ACompoundAssignmentKeepsTheObjectClearedForGood)
{
    // x += 1 needs the cleared value of x, so the plain assignment that follows can no longer
    // release it.
    body("_main", {cgNode(ASPLUS, "uc", cgId("_x"), num(1)), set("_x", num(5))});
    EXPECT_TRUE(mainInitScan(mainfn->s_func));
    EXPECT_TRUE(cleared("_x"));
    // The flag records the decision on the symbol itself, so that later assignments leave it
    // alone.
    EXPECT_TRUE(symLookup("_x")->s_flags2 & S2_RMW);
}

TEST_F(ScanTest, AnObjectReadBeforeItIsAssignedStaysCleared)
{
    // Trees of main and of f; p points to x.
    struct Case {
        const char *what;
        // Kept as a function because the trees refer to symbols. They can only be built after the
        // case has its own fresh set-up.
        std::function<void()> build;
    } cases[] = {
        {"in main", [] { body("_main", {set("_a", cgId("_x")), set("_x", num(5))}); }},
        {"in the statement that assigns it", [] { body("_main", {set("_x", set("_a", cgId("_x")))}); }},
        {"in a called function",
         [] {
             // The call comes before the assignment in main, so f's read of x happens first. The
             // order in which the two bodies are built here does not matter.
             body("_main", {call("_f"), set("_x", num(5))});
             body("_f", {set("_a", cgId("_x"))});
         }},
        {"through a pointer", [] { body("_main", {set("_a", cgNode(STAR, "uc", ptrId("_p"))), set("_x", num(5))}); }},
        {"through a pointer in a called function",
         [] {
             body("_main", {call("_f"), set("_x", num(5))});
             body("_f", {set("_a", cgNode(STAR, "uc", ptrId("_p")))});
         }},
        {"in a call's arguments",
         [] {
             // t_right is the CALLARGS node, and its list is created here because call leaves it
             // empty.
             trees_node_t *c = call("_f");
             c->t_right->t_args = vec_new();
             vec_add(c->t_right->t_args, cgId("_x"));
             body("_main", {c, set("_a", num(1)), set("_x", num(5))});
         }},
        {"in a call inside the statement",
         [] {
             // The call is evaluated before the value is stored, so f sees x as it was before this
             // assignment.
             body("_main", {set("_x", cgNode(PLUS, "uc", call("_f"), num(1)))});
             body("_f", {set("_a", cgId("_x"))});
         }},
        {"by its address", [] {
             // Once the address is taken, x may be read through it, so this counts as a read
             // although no value is fetched here.
             body("_main", {set("_a", num(2)), cgNode(ASSIGN, "*uc", cgId("_p"), cgNode(ADDROF, "*uc", cgId("_x"))),
                            set("_x", num(5))});
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Lists, flags and bodies all persist after a scan, so each case starts from a new state.
        // The framework's own pair covers the first set-up and the last tear-down.
        TearDown();
        SetUp();
        // Done for all cases, also those that do not use p: the mere fact that x is a possible
        // target must not be what keeps it cleared.
        pointsTo("_p", {"_x"});
        c.build();
        EXPECT_TRUE(mainInitScan(mainfn->s_func));
        EXPECT_TRUE(cleared("_x"));
        EXPECT_TRUE(symLookup("_x")->s_flags2 & S2_RMW);
        EXPECT_TRUE(kept("_a")); // assigned before anything read it
    }
}

TEST_F(ScanTest, AnAssignmentAfterTheFirstLabelMovesNothing)
{
    // A label can be reached more than once, so an assignment behind it is not known to be the
    // first access. a comes before it and moves, while q behind it does not.
    body("_main", {set("_a", num(1)), label(7), set("_q", num(5)), call("_f"), set("_c", num(0))});
    body("_f", {set("_x", num(3))});
    // The label stops the moves but not the scan, which still reports success.
    EXPECT_TRUE(mainInitScan(mainfn->s_func));
    EXPECT_TRUE(kept("_a"));
    EXPECT_TRUE(cleared("_q"));
    EXPECT_TRUE(cleared("_x")); // called after main's label
    EXPECT_TRUE(cleared("_c"));
    // A label of the callee ends its moves, not main's.
    TearDown();
    SetUp();
    body("_main", {call("_f"), set("_q", num(5))});
    body("_f", {label(8), set("_x", num(3))});
    // f begins with a label, so its x stays cleared. After the return, main's own straight run of
    // statements goes on and q can move.
    EXPECT_TRUE(mainInitScan(mainfn->s_func));
    EXPECT_TRUE(cleared("_x"));
    EXPECT_TRUE(kept("_q"));
}

TEST_F(ScanTest, WhatEndsTheScan)
{
    struct Case {
        const char *what;
        std::function<trees_node_t *()> stmt;
        // Left empty when the statement alone decides the case and f needs no body of its own.
        std::function<void()> callee; // f's body
    } cases[] = {
        {"a call through a pointer",
         [] {
             // The target is known and is the harmless f, yet the call through the pointer still
             // ends the scan.
             pointsTo("_fp", {"_f"});
             return cgNode(CALL, "v", cgNode(STAR, "(v", ptrId("_fp")), cgNode(CALLARGS));
         },
         nullptr},
        {"a jump", [] { return cgNode(JUMP, "i", num(7)); }, nullptr},
        {"a branch", [] { return cgNode(CBRANCH, "i", cgId("_c"), num(7)); }, nullptr},
        {"a switch table", [] { return cgNode(SWITCH, "i", cgId("_c"), num(7)); }, nullptr},
        {"a return", [] { return cgNode(FORCE, "i", num(0)); }, nullptr},
        {"in-line assembly",
         [] {
             trees_node_t *n = cgNode(ASMNODE, "v");
             n->t_text = "\tnop\n";
             return n;
         },
         nullptr},
        {"a read through a pointer of unknown targets",
         [] { return set("_c", cgNode(STAR, "uc", ptrId("_p"))); }, nullptr},
        {"a jump in a callee", [] { return call("_f"); }, [] { body("_f", {cgNode(JUMP, "i", num(7))}); }},
        {"a call of itself", [] { return call("_f"); }, [] { body("_f", {call("_f")}); }},
        {"a recursive callee",
         [] {
             // The flag alone is enough: f gets no statement that calls itself in this case.
             symLookup("_f")->s_flags2 |= S2_RECURSIVE;
             return call("_f");
         },
         nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        // An empty function object tests false, and calling it would throw.
        if (c.callee)
            c.callee();
        body("_main", {set("_a", num(1)), c.stmt(), set("_q", num(5))});
        // False means the scan gave up before the end of main. Moves made up to that point stay in
        // force, so a is kept, while q, assigned after the stopping statement, remains cleared.
        EXPECT_FALSE(mainInitScan(mainfn->s_func));
        EXPECT_TRUE(kept("_a"));
        EXPECT_TRUE(cleared("_q"));
    }
}

TEST_F(ScanTest, AConditionalCallMovesNothing)
{
    // c && f(): f may not run.
    body("_main", {cgNode(ANDAND, "i", cgId("_c"), call("_f")), set("_q", num(5))});
    // x would be left uncleared and unset if c were zero, so assignments inside f cannot count
    // here.
    body("_f", {set("_x", num(3)), set("_a", cgId("_c"))});
    // Unlike a jump, the conditional call does not end the scan, and q behind it still moves.
    EXPECT_TRUE(mainInitScan(mainfn->s_func));
    EXPECT_TRUE(cleared("_x"));
    EXPECT_TRUE(kept("_q"));
}

TEST_F(ScanTest, OnlyPlainObjectsMove)
{
    feed("[v _vol `Vuc 1 e ] [v _asm `uc 1 e ] [v _sec `uc 1 e ]");
    // The three new objects were declared after the set-up's flush, so they need their own before
    // they can be in the clear list.
    lexFlushAllocList();
    symLookup("_asm")->s_flags2 |= S2_SHAREDACCESS; // named by assembly
    lex_section_t section{"mine", nullptr, 0};
    symLookup("_sec")->s_section = &section;
    // All four receive the same non-zero value, so only the properties of the objects can make the
    // difference.
    body("_main", {set("_vol", num(1)), set("_asm", num(1)), set("_sec", num(1)), set("_q", num(1))});
    EXPECT_TRUE(mainInitScan(mainfn->s_func));
    EXPECT_TRUE(cleared("_vol"));
    EXPECT_TRUE(cleared("_asm"));
    EXPECT_TRUE(cleared("_sec"));
    EXPECT_TRUE(kept("_q"));
    // The section is a local of this test and is gone before TearDown runs, so the symbol must not
    // go on pointing to it.
    symLookup("_sec")->s_section = nullptr;
}

} // namespace
