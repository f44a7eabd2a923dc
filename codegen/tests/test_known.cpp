// The register-state tracker: its bit operations, joins of blocks through
// the fixed point, what calls carry in and out, and the faults of a fixed
// point that does not settle.
#include <span>
#include <string>
#include <vector>

#include "cg_emit.h"
#include "cg_fixture.h"
#include "cg_pass.h"
#include "cg_phases.h"
#include "cg_settings.h"
#include "cg_target.h"
#include "fold.h"
#include "mach.h"
#include "optim_func.h"
#include "optim_known.h"
#include "optim_super.h"
#include "sym.h"
#include "trees.h"
#include "zep18_bank.h"
#include "zep18_exit.h"

namespace {

std::string knOut;

void knCapture(const char *text, size_t n)
{
    knOut.append(text, n);
}

int knByIndex(const void *a, const void *b)
{
    const auto *x = *static_cast<const optim_block_t *const *>(a), *y = *static_cast<const optim_block_t *const *>(b);
    return static_cast<int>(x->b_index) - static_cast<int>(y->b_index);
}

// A function of blocks for the fixed point: what each block selects (-1
// nothing) and what its entry code selects, played by the regeneration.
struct KnFunc {
    sym_symbol_t *fn = nullptr;
    optim_func_t rec{};
    std::vector<optim_block_t> blocks;
    std::vector<int> selects;
    int entrySelects = -1;
};
KnFunc *knCurrent;
int knRegenerations;
// Added to block 1's bank at each regeneration: a state that never settles.
int knDrift;
// The memo's function calls knCallee; knOther is some other function.
sym_symbol_t *knCallee;
trees_node_t *knCall;
KnFunc *knOther;
bool knAsksFold; // the run reads the flag that keeps "&" and "|" of truth values
// What the run asks of the bank bits: their value (as a selection does), or
// only whether they are known.
bool knAsksValue = true;
// Block 1 selects a bank on one path of a join, as a conditional's code does.
bool knJoins;

void knRegenerate(sym_symbol_t *)
{
    KnFunc &f = *knCurrent;
    knRegenerations++;
    known_tracker.changed = 0;
    known_current = {f.fn->s_entrystate[0], f.fn->s_entrystate[1]};
    if (f.entrySelects >= 0)
        known_set(63, static_cast<uint64_t>(f.entrySelects));
    f.fn->s_afterentry[0] = known_current.known;
    f.fn->s_afterentry[1] = known_current.values;
    for (size_t i = 0; i < f.blocks.size(); i++) {
        optim_block_t *bp = &f.blocks[i];
        known_blockStart(bp, i == 0);
        int bank = f.selects[i];
        if (knDrift && i == 1)
            bank = (bank + knDrift * knRegenerations) & 63;
        if (bank >= 0)
            known_set(63, static_cast<uint64_t>(bank));
        known_blockEnd(bp);
    }
}

// A step of a regeneration through the memo: what changes before it, and
// whether it runs.
struct KnStep {
    const char *what;
    void (*change)(KnFunc *);
    bool runs;
};

class KnownTest : public CodegenTest {
protected:
    std::vector<KnFunc *> made;
    // The function of the memo steps: block 0 calls a callee.
    KnFunc *memoFunc();
    // Each step, and for each replay a run from the same state to compare.
    void knPlay(KnFunc *f, std::span<const KnStep> steps);
    void SetUp() override
    {
        CodegenTest::SetUp();
        emit_reset();
        knOut.clear();
        emit_setWriter(knCapture);
        emit_setPsectCheck([](bool) {});
        known_regenerate = knRegenerate;
        knRegenerations = 0;
        knDrift = 0;
        knAsksValue = true;
        knJoins = false;
        optLevel = 9;
        data_stack_model = STACK_COMPILED;
        intlevel = 1;
    }
    void TearDown() override
    {
        for (KnFunc *f : made)
            delete f;
        suppress_output = false;
        super_pass = 0;
        optLevel = 9;
        emit_reset();
        CodegenTest::TearDown();
    }
    // Blocks 0..n-1; edges as (from, to) pairs.
    KnFunc *func(const char *name, std::vector<int> selects, std::vector<std::pair<int, int>> edges)
    {
        auto *f = new KnFunc;
        made.push_back(f);
        f->fn = makeSym(name, "(v");
        f->fn->s_func = &f->rec;
        f->rec.f_funcsym = f->fn;
        f->rec.f_blocks = vec_new();
        f->selects = selects;
        f->blocks.resize(selects.size());
        for (size_t i = 0; i < selects.size(); i++) {
            f->blocks[i].b_index = static_cast<uint32_t>(i);
            f->blocks[i].b_pred = ptrset_new(knByIndex);
            f->blocks[i].b_succ = ptrset_new(knByIndex);
            f->blocks[i].b_func = &f->rec;
            vec_add(f->rec.f_blocks, &f->blocks[i]);
        }
        for (auto [from, to] : edges) {
            ptrset_add(f->blocks[static_cast<size_t>(to)].b_pred, &f->blocks[static_cast<size_t>(from)]);
            ptrset_add(f->blocks[static_cast<size_t>(from)].b_succ, &f->blocks[static_cast<size_t>(to)]);
        }
        return f;
    }
    void fixpoint(KnFunc *f)
    {
        knCurrent = f;
        known_tracker.trackingUsed = true;
        funcStatePass(f->fn, 0);
    }
    trees_node_t *directCall(sym_symbol_t *fn)
    {
        trees_node_t *id = cgNode(ID, "(v");
        id->t_sym = fn;
        return cgNode(CALL, "v", id);
    }
    trees_node_t *pointerCall(std::vector<sym_symbol_t *> targets)
    {
        trees_node_t *ptr = cgNode(ID);
        ptr->t_point = pointNewAnon();
        for (sym_symbol_t *t : targets)
            ptrset_add(ptr->t_point->p_targets, symPoint(t));
        return cgNode(CALL, "v", cgNode(STAR, nullptr, ptr));
    }
};

TEST_F(KnownTest, SetTestValueClobber)
{
    known_set(63, 2);
    EXPECT_TRUE(known_test(63));
    EXPECT_EQ(known_value(63), 2u);
    EXPECT_TRUE(knownTrackingUsed());
    EXPECT_EQ(knownBitsUsed() & 63, 63u);
    known_clobber(63);
    EXPECT_FALSE(known_test(63));
    EXPECT_EQ(known_value(63), 0u);
    // Part of the mask known is not enough.
    known_set(3, 1);
    EXPECT_FALSE(known_test(63));
    known_set(63, 5);
    forgetAll();
    EXPECT_EQ(known_current.known, 0u);
}

TEST_F(KnownTest, JoinKeepsOnlyWhatBothPathsAgreeOn)
{
    struct Case {
        int left, right;
        bool known;
    };
    for (const Case &c : {Case{1, 2, false}, Case{3, 3, true}}) {
        SCOPED_TRACE(std::to_string(c.left) + " and " + std::to_string(c.right));
        KnFunc *f = func("_join", {-1, c.left, c.right, -1}, {{0, 1}, {0, 2}, {1, 3}, {2, 3}});
        fixpoint(f);
        const optim_block_t &j = f->blocks[3];
        EXPECT_EQ((j.b_entrystate[0] & 63) == 63, c.known);
        if (c.known) {
            EXPECT_EQ(j.b_entrystate[1] & 63, 3u);
        }
        // The blocks before the join know what they selected.
        EXPECT_EQ(f->blocks[1].b_exitstate[0] & 63, 63u);
        EXPECT_EQ(f->blocks[1].b_exitstate[1] & 63, static_cast<uint64_t>(c.left));
    }
    // known_merge itself, as the tree emitter uses it.
    known_state_t a{63, 1}, b{63, 2}, out{};
    known_merge(&out, &a, &b);
    EXPECT_NE(out.known & 63, 63u);
    b.values = 1;
    known_merge(&out, &a, &b);
    EXPECT_EQ(out.known, 63u);
    EXPECT_EQ(out.values, 1u);
}

TEST_F(KnownTest, LoopBackToTheEntryBlockIsMerged)
{
    // Block 0 selects nothing; block 1 selects 4 and jumps back to 0.
    KnFunc *f = func("_loop", {-1, 4}, {{0, 1}, {1, 0}});
    f->fn->s_entrystate[0] = 63;
    f->fn->s_entrystate[1] = 2;
    fixpoint(f);
    EXPECT_NE(f->blocks[0].b_entrystate[0] & 63, 63u);
    // The emission's first block takes that merge too.
    known_current = {63, 2};
    known_blockStart(&f->blocks[0], true);
    EXPECT_FALSE(known_test(63));
}

TEST_F(KnownTest, CallerSelectsAgainAfterACalleeThatChangedTheBank)
{
    KnFunc *moves = func("_moves", {-1}, {});
    moves->fn->s_entrystate[0] = 63;
    moves->fn->s_entrystate[1] = 2;
    moves->entrySelects = 5;
    fixpoint(moves);
    EXPECT_NE(moves->fn->s_unchanged & 63, 63u);

    KnFunc *keeps = func("_keeps", {-1}, {});
    keeps->fn->s_entrystate[0] = 63;
    keeps->fn->s_entrystate[1] = 2;
    fixpoint(keeps);
    EXPECT_EQ(keeps->fn->s_unchanged & 63, 63u);

    sym_varspace_t bank2{};
    bank2.v_bank = 2;
    sym_symbol_t *v = makeSym("_v", "uc");
    v->s_storage = GLOBVAR;
    v->s_space = &bank2;
    trees_node_t *id = cgNode(ID, "uc");
    id->t_sym = v;
    for (KnFunc *callee : {moves, keeps}) {
        SCOPED_TRACE(symName(callee->fn));
        forgetBank();
        selectBank(2, id, 0);
        known_afterCall(directCall(callee->fn));
        knOut.clear();
        selectBank(2, id, 0);
        EXPECT_EQ(knOut.find("\tmovlb\t2\t") != std::string::npos, callee == moves) << knOut;
    }
}

TEST_F(KnownTest, CompiledModelAtLevelOneKnowsNothingAfterACall)
{
    optLevel = 1;
    KnFunc *f = func("_plain", {-1}, {});
    f->fn->s_entrystate[0] = 63;
    f->fn->s_entrystate[1] = 2;
    fixpoint(f);
    EXPECT_EQ(f->fn->s_unchanged, 0u);
    EXPECT_EQ(f->fn->s_exitstate[0], 0u);
    known_set(63, 2);
    known_afterCall(directCall(f->fn));
    EXPECT_EQ(known_current.known, 0u);
    // A reentrant callee keeps what it leaves alone.
    KnFunc *r = func("_reent", {-1}, {});
    r->fn->s_flags2 |= S2_REENTRANT;
    r->fn->s_entrystate[0] = 63;
    r->fn->s_entrystate[1] = 2;
    fixpoint(r);
    known_set(63, 2);
    known_afterCall(directCall(r->fn));
    EXPECT_TRUE(known_test(63));
}

TEST_F(KnownTest, PointerCallKeepsOnlyAnExitAllTargetsShare)
{
    struct Case {
        uint64_t first, second;
        bool known;
    };
    for (const Case &c : {Case{1, 2, false}, Case{3, 3, true}}) {
        sym_symbol_t *t1 = makeSym(c.known ? "_t3a" : "_t1", "(v"), *t2 = makeSym(c.known ? "_t3b" : "_t2", "(v");
        t1->s_exitstate[0] = t2->s_exitstate[0] = 63;
        t1->s_exitstate[1] = c.first;
        t2->s_exitstate[1] = c.second;
        known_clobber(~0ull);
        known_afterCall(pointerCall({t1, t2}));
        EXPECT_EQ(known_test(63), c.known) << c.first << " " << c.second;
        if (c.known) {
            EXPECT_EQ(known_value(63), 3u);
        }
    }
    // A pointer without targets changes nothing.
    known_set(63, 6);
    known_afterCall(pointerCall({}));
    EXPECT_EQ(known_value(63), 6u);
}

TEST_F(KnownTest, EntryStatesGatherOverCallSites)
{
    sym_symbol_t *callee = makeSym("_callee", "(v");
    trees_node_t *call = directCall(callee);
    known_tracker.trackingUsed = true;
    // Only in the silent passes of the bank-selection rounds.
    known_set(63, 1);
    known_atCall(call);
    EXPECT_EQ(callee->s_entryset, 0);
    suppress_output = true;
    super_pass = 5;
    known_atCall(call);
    EXPECT_EQ(callee->s_entryset, 1);
    EXPECT_EQ(callee->s_entrystate[0] & 63, 63u);
    EXPECT_EQ(callee->s_entrystate[1] & 63, 1u);
    known_atCall(call);
    EXPECT_EQ(callee->s_entrystate[0] & 63, 63u);
    known_set(63, 2);
    known_atCall(call);
    EXPECT_NE(callee->s_entrystate[0] & 63, 63u);
    // A new round starts from the first call site again.
    funcClearEntryState(callee);
    known_atCall(call);
    EXPECT_EQ(callee->s_entrystate[1] & 63, 2u);
    EXPECT_EQ(callee->s_entrystate[0] & 63, 63u);
    // At level 1 with the compiled model a non-reentrant callee gets nothing.
    optLevel = 1;
    funcClearEntryState(callee);
    known_atCall(call);
    EXPECT_EQ(callee->s_entrystate[0], 0u);
}

TEST_F(KnownTest, UnsettledFixpointForgetsWhatItReached)
{
    knDrift = 1;
    KnFunc *f = func("_drift", {-1, 1, -1}, {{0, 1}, {1, 2}});
    f->fn->s_entrystate[0] = 63;
    f->fn->s_entrystate[1] = 2;
    known_tracker.changedState = false;
    fixpoint(f);
    EXPECT_EQ(knRegenerations, static_cast<int>(KNOWN_MAX_ROUNDS));
    EXPECT_TRUE(known_tracker.changedState);
    for (const optim_block_t &b : f->blocks)
        EXPECT_EQ(b.b_entrystate[0], 0u) << b.b_index;
    EXPECT_EQ(f->fn->s_unchanged, 0u);
    EXPECT_EQ(f->fn->s_exitstate[0], 0u);
    // So the emission of every block selects before its first banked access.
    sym_varspace_t bank1{};
    bank1.v_bank = 1;
    sym_symbol_t *v = makeSym("_w1", "uc");
    v->s_storage = GLOBVAR;
    v->s_space = &bank1;
    trees_node_t *id = cgNode(ID, "uc");
    id->t_sym = v;
    for (size_t i = 1; i < f->blocks.size(); i++) {
        known_set(63, 1);
        known_blockStart(&f->blocks[i], false);
        knOut.clear();
        selectBank(1, id, 0);
        EXPECT_NE(knOut.find("\tmovlb\t1\t"), std::string::npos) << i;
    }

    // A function that settles keeps its states, after one regeneration.
    knDrift = 0;
    knRegenerations = 0;
    KnFunc *g = func("_calm", {-1, 1, -1}, {{0, 1}, {1, 2}});
    g->fn->s_entrystate[0] = 63;
    g->fn->s_entrystate[1] = 2;
    fixpoint(g);
    EXPECT_LT(knRegenerations, static_cast<int>(KNOWN_MAX_ROUNDS));
    EXPECT_EQ(g->blocks[2].b_entrystate[0] & 63, 63u);
    EXPECT_EQ(g->blocks[2].b_entrystate[1] & 63, 1u);
    EXPECT_EQ(g->fn->s_exitstate[1] & 63, 1u);

    // Rounds over the program that do not settle: nothing known anywhere.
    vec_t *funcs = vec_new();
    vec_add(funcs, g->fn);
    known_forgetEntries(funcs);
    EXPECT_EQ(g->fn->s_entrystate[0], 0u);
    EXPECT_EQ(g->fn->s_unchanged, 0u);
    EXPECT_EQ(g->fn->s_exitstate[0], 0u);
    EXPECT_EQ(g->blocks[2].b_entrystate[0], 0u);
    known_set(63, 1);
    known_blockStart(&g->blocks[2], false);
    EXPECT_FALSE(known_test(63));
    vec_free(funcs);
}

// The bank-selection rounds stop once a round leaves every state word as
// the round before it did: a word left out of the comparison would end
// them while the rounds still move.
TEST_F(KnownTest, RoundStateNamesEveryWordARoundLeaves)
{
    KnFunc *f = func("_words", {-1, 1}, {{0, 1}});
    fixpoint(f);
    vec_t *funcs = vec_new();
    vec_add(funcs, f->fn);
    std::vector<uint64_t> before, after;
    known_roundState(funcs, before);
    known_roundState(funcs, after);
    EXPECT_EQ(before, after);
    sym_symbol_t *fn = f->fn;
    optim_block_t *b = &f->blocks[1];
    uint64_t *words[] = {&fn->s_entrystate[0], &fn->s_entrystate[1], &fn->s_afterentry[0], &fn->s_afterentry[1],
                         &fn->s_exitstate[0],  &fn->s_exitstate[1],  &fn->s_unchanged,     &b->b_entrystate[0],
                         &b->b_entrystate[1],  &b->b_genstate[0],    &b->b_genstate[1],    &b->b_exitstate[0],
                         &b->b_exitstate[1],   &b->b_unchanged};
    for (size_t i = 0; i < std::size(words); i++) {
        *words[i] ^= 4;
        known_roundState(funcs, after);
        EXPECT_NE(before, after) << "word " << i;
        *words[i] ^= 4;
    }
    fn->s_entryset ^= 1;
    known_roundState(funcs, after);
    EXPECT_NE(before, after) << "entry set";
    fn->s_entryset ^= 1;
    // A block more or less is another state, even with the same words.
    vec_removeAt(f->rec.f_blocks, 1);
    known_roundState(funcs, after);
    EXPECT_NE(before, after) << "block count";
    vec_free(funcs);
}

// The program rounds end settled once a round ends on the words of the
// round before, keeping what the blocks know; a round that narrowed a
// settled function's entry, or rounds that still move at the last one,
// keep nothing.
TEST_F(KnownTest, RoundsThatRepeatKeepTheirStates)
{
    KnFunc *g = func("_steady", {-1, 1, -1}, {{0, 1}, {1, 2}});
    g->fn->s_entrystate[0] = 63;
    g->fn->s_entrystate[1] = 2;
    vec_t *funcs = vec_new();
    vec_add(funcs, g->fn);
    const auto known = [&] { return g->blocks[2].b_entrystate[0] & 63; };

    std::vector<uint64_t> last;
    fixpoint(g);
    EXPECT_FALSE(known_roundsEnd(funcs, 0, last));
    fixpoint(g);
    known_tracker.entryNarrowed = false;
    EXPECT_TRUE(known_roundsEnd(funcs, 1, last));
    EXPECT_EQ(known(), 63u);
    EXPECT_EQ(g->blocks[2].b_entrystate[1] & 63, 1u);
    EXPECT_EQ(g->fn->s_entrystate[0], 63u);
    EXPECT_EQ(g->fn->s_exitstate[0] & 63, 63u);

    last.clear();
    EXPECT_FALSE(known_roundsEnd(funcs, 0, last));
    known_tracker.entryNarrowed = true;
    EXPECT_TRUE(known_roundsEnd(funcs, 1, last));
    EXPECT_EQ(known(), 0u);
    EXPECT_EQ(g->fn->s_exitstate[0], 0u);

    // A word that moves every round: over after the last round, unsettled.
    known_tracker.entryNarrowed = false;
    last.clear();
    uint32_t round = 0;
    for (;; round++) {
        g->fn->s_entrystate[0] = 63;
        fixpoint(g);
        g->fn->s_afterentry[1] = round;
        if (known_roundsEnd(funcs, round, last))
            break;
    }
    EXPECT_EQ(round + 1, KNOWN_MAX_ROUNDS);
    EXPECT_EQ(known(), 0u);
    EXPECT_EQ(g->fn->s_entrystate[0], 0u);
    vec_free(funcs);
}

TEST_F(KnownTest, LabelBankRecordsTheEntryState)
{
    sym_symbol_t *isr = makeSym("_isr", "(v");
    known_tracker = {};
    mach_setLabelBank(isr, -1);
    EXPECT_FALSE(knownTrackingUsed());
    mach_setLabelBank(isr, 4);
    EXPECT_EQ(isr->s_entrystate[0], 63u);
    EXPECT_EQ(isr->s_entrystate[1], 4u);
    EXPECT_TRUE(knownTrackingUsed());
}

// A regeneration through the memo: block 0 calls knCallee and makes a label.

void knMemoRegenerate(sym_symbol_t *fn)
{
    optim_func_t *fp = fn->s_func;
    if (known_memoReplay(fp))
        return;
    known_memoBegin(fp);
    KnFunc &f = *knCurrent;
    knRegenerations++;
    if (knAsksFold)
        foldLoweredAsked++;
    known_startFunction(fn, false);
    known_entryDone(fn);
    const auto ask = [] {
        if (knAsksValue)
            known_value(63);
        else
            known_test(63);
    };
    for (size_t i = 0; i < f.blocks.size(); i++) {
        optim_block_t *bp = &f.blocks[i];
        known_blockStart(bp, i == 0);
        ask();
        if (i == 0) {
            known_atCall(knCall);
            known_afterCall(knCall);
            ask();
            symNewLabel();
        }
        if (i == 1 && knJoins) {
            const known_kept_t before = known_keep();
            known_set(63, 9);
            known_joinWith(before, true);
            ask();
        }
        if (f.selects[i] >= 0)
            known_set(63, static_cast<uint64_t>(f.selects[i]));
        known_blockEnd(bp);
    }
    known_memoEnd(fp);
}

TEST_F(KnownTest, RegenerationOnTheSameWordsIsReplayed)
{
    suppress_output = true;
    super_pass = 5;
    known_tracker.trackingUsed = true;
    KnFunc *f = memoFunc();
    const KnStep steps[] = {
        {"first", [](KnFunc *) {}, true},
        {"same words, a new round", [](KnFunc *) { funcClearEntryState(knCallee); }, false},
        {"the callee's exit changed", [](KnFunc *) { knCallee->s_exitstate[1] = 5; }, true},
        {"a block's entry changed", [](KnFunc *g) { g->blocks[1].b_entrystate[1] = 5; }, true},
        {"the entry changed", [](KnFunc *g) { g->fn->s_entrystate[1] = 3; }, true},
        {"another function rebuilt", [](KnFunc *) { known_memoTouch(&knOther->rec); }, false},
        {"the callee rebuilt", [](KnFunc *) { known_memoTouch(knCallee->s_func); }, true},
        {"its own blocks rebuilt", [](KnFunc *g) { known_memoTouch(&g->rec); }, true},
        {"its frame grew", [](KnFunc *g) { g->fn->s_tempsize++; }, true},
        {"a record before the program rounds", [](KnFunc *) { super_pass = 3; known_memoNewEpoch(); }, true},
        {"replayed in them, passes and all",
         [](KnFunc *) {
             super_pass = 5;
             funcClearEntryState(knCallee);
         },
         false},
        {"a run that reads the fold flag", [](KnFunc *) { knAsksFold = true; known_memoNewEpoch(); }, true},
        {"the flag unchanged", [](KnFunc *) {}, false},
        {"the flag changed", [](KnFunc *) { foldStatementsLowered = true; }, true},
        {"a run that does not read it", [](KnFunc *) { knAsksFold = false; known_memoNewEpoch(); }, true},
        {"the flag changed back", [](KnFunc *) { foldStatementsLowered = false; }, false},
        {"a new epoch", [](KnFunc *) { known_memoNewEpoch(); }, true},
        {"same words again", [](KnFunc *) {}, false},
    };
    knPlay(f, steps);
    EXPECT_EQ(f->blocks[0].b_exitstate[1] & 63, 5u);
    // A reentrant function always runs.
    f->fn->s_flags2 |= S2_REENTRANT;
    const int runs = knRegenerations;
    knMemoRegenerate(f->fn);
    knMemoRegenerate(f->fn);
    EXPECT_EQ(knRegenerations - runs, 2);
}

TEST_F(KnownTest, RegenerationWhoseAnswersStayTheSameIsReplayed)
{
    suppress_output = true;
    super_pass = 5;
    known_tracker.trackingUsed = true;
    knAsksValue = false;
    knJoins = true;
    KnFunc *f = memoFunc();
    // The run asks only whether the bank is known: words it reads change,
    // and the words it leaves follow, as long as the answers do not.
    const KnStep steps[] = {
        {"first", [](KnFunc *) {}, true},
        {"the entry's bank changed", [](KnFunc *g) { g->fn->s_entrystate[1] = 6; }, false},
        {"the callee's exit changed", [](KnFunc *) { knCallee->s_exitstate[1] = 6; }, false},
        {"a block's entry changed", [](KnFunc *g) { g->blocks[1].b_entrystate[1] = 7; }, false},
        {"the callee keeps the bank", [](KnFunc *) { knCallee->s_unchanged = 63; }, false},
        {"the bank unknown at entry", [](KnFunc *g) { g->fn->s_entrystate[0] = 0; }, true},
        {"the same words", [](KnFunc *) {}, false},
        {"a block's bank unknown", [](KnFunc *g) { g->blocks[1].b_entrystate[0] = 0; }, true},
        {"the callee rebuilt, the answers the same", [](KnFunc *) { known_memoTouch(knCallee->s_func); }, true},
    };
    knPlay(f, steps);
    EXPECT_EQ(f->blocks[0].b_genstate[1] & 63, 6u);
    EXPECT_EQ(f->blocks[1].b_exitstate[0], 0u);
}

KnFunc *KnownTest::memoFunc()
{
    knCallee = func("_mcallee", {-1}, {})->fn;
    knOther = func("_mother", {-1}, {});
    knCall = directCall(knCallee);
    knCallee->s_exitstate[0] = 63;
    knCallee->s_exitstate[1] = 4;
    KnFunc *f = func("_memo", {-1, -1}, {{0, 1}});
    knCurrent = f;
    f->fn->s_entrystate[0] = 63;
    f->fn->s_entrystate[1] = 2;
    f->blocks[1].b_entrystate[0] = 63;
    f->blocks[1].b_entrystate[1] = 4;
    return f;
}

void KnownTest::knPlay(KnFunc *f, std::span<const KnStep> steps)
{
    const auto words = [&] {
        std::vector<uint64_t> w{f->fn->s_afterentry[0], f->fn->s_afterentry[1], knCallee->s_entrystate[0],
                                knCallee->s_entrystate[1], knCallee->s_entryset};
        for (const optim_block_t &b : f->blocks)
            w.insert(w.end(), {b.b_genstate[0], b.b_genstate[1], b.b_unchanged, b.b_exitstate[0], b.b_exitstate[1]});
        return w;
    };
    for (const KnStep &s : steps) {
        SCOPED_TRACE(s.what);
        s.change(f);
        const uint64_t calleeWas[3] = {knCallee->s_entrystate[0], knCallee->s_entrystate[1], knCallee->s_entryset};
        const uint32_t labels = symNewLabelCount();
        const int runs = knRegenerations;
        knMemoRegenerate(f->fn);
        EXPECT_EQ(knRegenerations - runs, s.runs ? 1 : 0);
        EXPECT_EQ(symNewLabelCount() - labels, 1u);
        if (!s.runs) {
            // A replay leaves what a run from the same state leaves.
            const std::vector<uint64_t> replayed = words();
            knCallee->s_entrystate[0] = calleeWas[0];
            knCallee->s_entrystate[1] = calleeWas[1];
            knCallee->s_entryset = static_cast<uint8_t>(calleeWas[2]);
            for (optim_block_t &b : f->blocks)
                b.b_genstate[0] = b.b_exitstate[0] = 0;
            f->fn->s_afterentry[0] = 0;
            known_memoNewEpoch();
            knMemoRegenerate(f->fn);
            EXPECT_EQ(words(), replayed);
        }
    }
}

} // namespace
