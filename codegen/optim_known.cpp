// The register-state tracker. Knowledge only ever shrinks along the code:
// a bit is known after a join only where every path agrees, and a call
// keeps only what its callee reports unchanged or known at its exit.
#include "optim_known.h"

#include <array>
#include <memory>
#include <vector>

#include "cg_pass.h"
#include "cg_phases.h"
#include "cg_settings.h"
#include "cg_target.h"
#include "fold.h"
#include "lists.h"
#include "optim_blocks.h"
#include "optim_super.h"
#include "sym.h"
#include "trees.h"

known_state_t known_current;
known_tracker_t known_tracker;
void (*known_regenerate)(sym_symbol_t *fn) = funcRegenerate;

namespace {

// What a silent regeneration of one function read and left.
struct known_callRead_t {
    const sym_symbol_t *callee;
    uint64_t unchanged, exit0, exit1;
};
struct known_callPass_t {
    sym_symbol_t *callee;
    known_state_t pass;
};

// One step of a run on the tracker, in order: what it did to the state and
// what it read of it.
enum known_opKind_t : uint8_t {
    KOP_ENTRY,      // the function's entry state; flag: called from assembly
    KOP_AFTERENTRY, // the entry code is done
    KOP_SET,        // a: mask, b: values
    KOP_CLOBBER,    // a: mask
    KOP_TEST,       // a: mask; flag: the answer
    KOP_VALUE,      // a: mask, b: the answer
    KOP_PASS,       // a call passes the state to what; flag: nothing known passes
    KOP_AFTER,      // after a direct call of what
    KOP_AFTERPTR,   // after a call through a pointer: targets from arg, b targets
    KOP_BLOCKSTART, // what; flag: the first block
    KOP_BLOCKEND,   // what
    KOP_KEEP,       // the state kept, as number arg
    KOP_BACK,       // back to kept state arg
    KOP_JOIN,       // joined with kept state arg; flag: the kept one first
    KOP_FORGET,     // nothing known
};
struct known_op_t {
    known_opKind_t kind;
    bool flag;
    uint32_t arg;
    uint64_t a, b;
    const void *what;
};

} // namespace

struct known_memo_t {
    uint64_t epoch = 0, madeAt = 0;
    bool valid = false;
    // Read.
    uint64_t entry[2] = {};
    uint32_t level = 0;
    bool tracking = false, trackingAfter = false;
    std::vector<const optim_block_t *> blocks;
    std::vector<uint64_t> blockEntry;   // two words a block
    std::vector<known_callRead_t> reads;
    std::vector<const sym_symbol_t *> calls; // every callee of the run, read or not
    uint32_t frame[5] = {};                  // the function's own frame figures
    uint32_t foldAsked = 0;                  // at the start, then whether the flag was read
    bool lowered = false;
    regset_t *regs = nullptr;
    // Left.
    std::vector<known_callPass_t> passes;
    uint64_t afterEntry[2] = {};
    std::vector<uint64_t> blockLeft;    // five words a block: gen, unchanged, exit
    known_state_t current = {};
    uint64_t changed = 0, used = 0;
    uint32_t labels = 0;                // labels the run made, made again by a replay
    // The run step by step, and the pointer call targets it read.
    std::vector<known_op_t> ops;
    std::vector<const sym_symbol_t *> targets;
    uint32_t kept = 0;
    bool direct = false; // the state was read or set around the steps
};

namespace {

uint64_t memoEpoch = 1;
uint64_t memoClock = 0;
known_memo_t *recording;

void logOp(known_opKind_t kind, uint64_t a = 0, uint64_t b = 0, bool flag = false, const void *what = nullptr,
           uint32_t arg = 0)
{
    if (recording)
        recording->ops.push_back({kind, flag, arg, a, b, what});
}
// The records, owned here: the function records that point at them are
// plain allocations that live to the end of the run.
std::vector<std::unique_ptr<known_memo_t>> memoPool;

// Functions whose fixed point ran in the current program round: a call
// site that narrows such a function's entry state afterwards means its
// block states were built on knowledge a caller does not give.
ptrset_t *settledThisRound;

bool isCallNode(const trees_node_t *t)
{
    return t && (t->t_op == CALL || t->t_op == CALLZAP);
}

bool isFunctionSym(const sym_symbol_t *s)
{
    const sym_type_t *t = s && s->s_type ? typeUnqual(s->s_type) : nullptr;
    return t && t->t_item == T_FTN && !(s->s_flags & S_FAKE);
}

// The functions a call can reach: the called symbol, or every function
// target of the pointer it calls through.
std::vector<sym_symbol_t *> callees(trees_node_t *call, bool *direct)
{
    std::vector<sym_symbol_t *> out;
    *direct = false;
    trees_node_t *f = call->t_left;
    if (f && f->t_op == ID) {
        *direct = true;
        if (f->t_sym)
            out.push_back(f->t_sym);
        return out;
    }
    if (!f || f->t_op != STAR || !f->t_left || !f->t_left->t_point || !f->t_left->t_point->p_targets)
        return out;
    vec_t *targets = ptrset_toVector(f->t_left->t_point->p_targets);
    for (uint32_t i = 0; i < vec_size(targets); i++) {
        auto *p = static_cast<sym_point_t *>(vec_elementAt(targets, i));
        if (p && isFunctionSym(p->p_sym))
            out.push_back(p->p_sym);
    }
    vec_free(targets);
    return out;
}

bool compiledModelCall(const sym_symbol_t *callee)
{
    return optLevel <= 1 && !(data_stack_model & STACK_REENTRANT) && !(callee->s_flags2 & S2_REENTRANT);
}

// Exit state of a block from its entry state and what it generated.
void blockExit(const optim_block_t *bp, uint64_t *known, uint64_t *values)
{
    const uint64_t gen = bp->b_genstate[0];
    *known = gen | (bp->b_entrystate[0] & bp->b_unchanged);
    *values = (bp->b_entrystate[1] & ~gen) | (bp->b_genstate[1] & gen);
}

optim_block_t *blockAt(optim_func_t *fp, uint32_t i)
{
    return static_cast<optim_block_t *>(vec_elementAt(fp->f_blocks, i));
}

// Every block's entry state: the reference state narrowed by each
// predecessor's exit. True when some exit state changed.
bool propagate(optim_func_t *fp, const optim_predlists_t &predsOf, bool firstIteration)
{
    sym_symbol_t *fn = fp->f_funcsym;
    bool changed = firstIteration;
    const uint32_t n = vec_size(fp->f_blocks);
    for (uint32_t i = 0; i < n; i++) {
        optim_block_t *bp = blockAt(fp, i);
        const std::span<optim_block_t *const> preds = predsOf[i];
        uint64_t k, p;
        if (i == 0) {
            k = fn->s_afterentry[0];
            p = fn->s_afterentry[1];
        } else {
            const optim_block_t *ref = nullptr;
            for (size_t j = 0; j < preds.size() && !ref; j++)
                if (preds[j] != bp)
                    ref = preds[j];
            if (!ref)
                ref = blockAt(fp, i - 1);
            k = ref->b_exitstate[0];
            p = ref->b_exitstate[1];
        }
        for (const optim_block_t *q : preds)
            k &= q->b_exitstate[0] & ~(q->b_exitstate[1] ^ p);
        bp->b_entrystate[0] = k;
        bp->b_entrystate[1] = p;
        uint64_t ek, ev;
        blockExit(bp, &ek, &ev);
        if (ek != bp->b_exitstate[0] || ev != bp->b_exitstate[1]) {
            bp->b_exitstate[0] = ek;
            bp->b_exitstate[1] = ev;
            known_tracker.changedState = true;
            changed = true;
        }
    }
    return changed;
}

// The fixed point did not settle: nothing it found may be relied on.
void forgetFunction(optim_func_t *fp)
{
    sym_symbol_t *fn = fp->f_funcsym;
    for (uint32_t i = 0; i < vec_size(fp->f_blocks); i++) {
        optim_block_t *bp = blockAt(fp, i);
        bp->b_entrystate[0] = 0;
        bp->b_exitstate[0] = 0;
    }
    fn->s_unchanged = 0;
    fn->s_exitstate[0] = 0;
}

} // namespace

namespace {

// A change of the bank-select bits also ends what a symbolic selection told.
void dropSymbolicBank(uint64_t mask)
{
    if (!(mask & KNOWN_BSR))
        return;
    const uint64_t sym = KNOWN_SYMBANK & ~mask;
    known_current.known &= ~sym;
    known_tracker.changed |= sym;
    known_tracker.used |= sym;
}

} // namespace

void known_set(uint64_t mask, uint64_t values)
{
    logOp(KOP_SET, mask, values);
    known_tracker.trackingUsed = true;
    dropSymbolicBank(mask);
    known_current.known |= mask;
    known_tracker.changed |= mask;
    known_tracker.used |= mask;
    known_current.values = (known_current.values & ~mask) | (values & mask);
}

void known_clobber(uint64_t mask)
{
    logOp(KOP_CLOBBER, mask);
    known_tracker.trackingUsed = true;
    dropSymbolicBank(mask);
    known_current.known &= ~mask;
    known_tracker.changed |= mask;
    known_tracker.used |= mask;
}

bool known_test(uint64_t mask)
{
    known_tracker.trackingUsed = true;
    known_tracker.used |= mask;
    const bool known = (known_current.known & mask) == mask;
    logOp(KOP_TEST, mask, 0, known);
    return known;
}

uint64_t known_value(uint64_t mask)
{
    known_tracker.trackingUsed = true;
    const uint64_t value = known_current.known & known_current.values & mask;
    logOp(KOP_VALUE, mask, value);
    return value;
}

void known_merge(known_state_t *out, const known_state_t *a, const known_state_t *b)
{
    const known_state_t r = {a->known & b->known & ~(a->values ^ b->values), a->values};
    *out = r;
}

known_kept_t known_keep()
{
    known_kept_t k = {known_current, 0};
    if (recording) {
        k.id = recording->kept++;
        logOp(KOP_KEEP, 0, 0, false, nullptr, k.id);
    }
    return k;
}

void known_backTo(const known_kept_t &k)
{
    logOp(KOP_BACK, 0, 0, false, nullptr, k.id);
    known_current = k.state;
}

void known_joinWith(const known_kept_t &k, bool keptFirst)
{
    logOp(KOP_JOIN, 0, 0, keptFirst, nullptr, k.id);
    if (keptFirst)
        known_merge(&known_current, &k.state, &known_current);
    else
        known_merge(&known_current, &known_current, &k.state);
}

void known_noteDirect()
{
    if (recording)
        recording->direct = true;
}

void known_forgetKnown()
{
    logOp(KOP_FORGET);
    known_current.known = 0;
}

void known_setEntry(sym_symbol_t *fn, uint64_t mask, uint64_t values)
{
    fn->s_entrystate[0] = mask;
    fn->s_entrystate[1] = values;
    known_tracker.trackingUsed = true;
    known_tracker.used |= mask;
}

void known_beginSizing()
{
    known_tracker.trackingUsed = true;
    known_tracker.used = ~0ull;
    known_tracker.changed = ~0ull;
    known_current.known = 0;
}

void known_reset()
{
    known_current = {};
    known_tracker = {};
    if (settledThisRound)
        ptrset_clear(settledThisRound);
    known_regenerate = funcRegenerate;
    known_memoNewEpoch();
}

bool knownTrackingUsed()
{
    return known_tracker.trackingUsed;
}

uint64_t knownBitsUsed()
{
    return known_tracker.used;
}

namespace {

// A call site's state joins what the callee's other calls gave it; the
// first one is the callee's entry state.
void mergeEntry(sym_symbol_t *c, const known_state_t &pass)
{
    if (!c->s_entryset) {
        c->s_entrystate[0] = pass.known;
        c->s_entrystate[1] = pass.values;
        c->s_entryset = 1;
        return;
    }
    const known_state_t was = {c->s_entrystate[0], c->s_entrystate[1]};
    known_state_t merged;
    known_merge(&merged, &was, &pass);
    if (merged.known != was.known && settledThisRound && ptrset_contains(settledThisRound, c)) {
        known_tracker.changedState = true;
        known_tracker.entryNarrowed = true;
    }
    c->s_entrystate[0] = merged.known;
    c->s_entrystate[1] = merged.values;
}

// The state after a direct call of c (its level copy): what c leaves
// unchanged stays, what it leaves known at its exit is known.
void afterDirect(known_state_t &cur, uint64_t &changed, const sym_symbol_t *c)
{
    const uint64_t kept = cur.known & c->s_unchanged;
    changed |= ~c->s_unchanged;
    const uint64_t fresh = c->s_exitstate[0] & ~kept;
    cur.known = kept | c->s_exitstate[0];
    cur.values = (cur.values & ~fresh) | (c->s_exitstate[1] & fresh);
}

// The state after a call through a pointer to the n level copies ts: what
// every target leaves unchanged stays, what all leave with one value is known.
void afterTargets(known_state_t &cur, uint64_t &changed, const sym_symbol_t *const *ts, size_t n)
{
    const sym_symbol_t *first = ts[0];
    uint64_t exitKnown = first->s_exitstate[0];
    for (size_t i = 0; i < n; i++) {
        const sym_symbol_t *t = ts[i];
        cur.known &= t->s_unchanged;
        changed |= ~t->s_unchanged;
        exitKnown &= t->s_exitstate[0] & ~(t->s_exitstate[1] ^ first->s_exitstate[1]);
    }
    const uint64_t fresh = exitKnown & ~cur.known;
    cur.known |= exitKnown;
    cur.values = (cur.values & ~fresh) | (first->s_exitstate[1] & fresh);
}

void noteRead(const sym_symbol_t *c)
{
    if (recording)
        recording->reads.push_back({c, c->s_unchanged, c->s_exitstate[0], c->s_exitstate[1]});
}

void noteCall(const sym_symbol_t *c)
{
    if (recording->calls.empty() || recording->calls.back() != c)
        recording->calls.push_back(c);
}

void noteCalls(trees_node_t *tree)
{
    if (!recording || !isCallNode(tree))
        return;
    bool direct;
    for (sym_symbol_t *c : callees(tree, &direct)) {
        noteCall(c);
        noteCall(symLevelCopy(c, intlevel));
    }
}

} // namespace

void known_atCall(trees_node_t *tree)
{
    noteCalls(tree);
    // The passes are kept before the program rounds too, so that a record
    // made then serves a replay in them.
    if (!isCallNode(tree) || !suppress_output || !known_tracker.trackingUsed || (super_pass < 5 && !recording))
        return;
    bool direct;
    for (sym_symbol_t *c : callees(tree, &direct)) {
        known_state_t pass = known_current;
        const bool compiled = compiledModelCall(c);
        if (compiled)
            pass.known = 0;
        logOp(KOP_PASS, 0, 0, compiled, c);
        if (recording)
            recording->passes.push_back({c, pass});
        if (super_pass >= 5)
            mergeEntry(c, pass);
    }
}

void known_afterCall(trees_node_t *tree)
{
    noteCalls(tree);
    if (!isCallNode(tree) || !known_tracker.trackingUsed)
        return;
    bool direct;
    std::vector<sym_symbol_t *> targets = callees(tree, &direct);
    if (targets.empty()) {
        // A direct call of nothing known: its effect is not known either.
        if (direct)
            known_clobber(~0ull);
        return;
    }
    if (direct) {
        const sym_symbol_t *c = symLevelCopy(targets[0], intlevel);
        noteRead(c);
        logOp(KOP_AFTER, 0, 0, false, c);
        afterDirect(known_current, known_tracker.changed, c);
        return;
    }
    std::vector<const sym_symbol_t *> copies;
    copies.reserve(targets.size());
    for (sym_symbol_t *t : targets) {
        copies.push_back(symLevelCopy(t, intlevel));
        noteRead(copies.back());
    }
    if (recording) {
        logOp(KOP_AFTERPTR, 0, copies.size(), false, nullptr, static_cast<uint32_t>(recording->targets.size()));
        recording->targets.insert(recording->targets.end(), copies.begin(), copies.end());
    }
    afterTargets(known_current, known_tracker.changed, copies.data(), copies.size());
}

void known_startFunction(const sym_symbol_t *fn, bool fromAsm)
{
    logOp(KOP_ENTRY, 0, 0, fromAsm);
    known_tracker.changed = 0;
    known_current.known = fromAsm ? 0 : fn->s_entrystate[0];
    known_current.values = fn->s_entrystate[1];
}

void known_entryDone(sym_symbol_t *fn)
{
    logOp(KOP_AFTERENTRY);
    fn->s_afterentry[0] = known_current.known;
    fn->s_afterentry[1] = known_current.values;
}

void known_blockStart(optim_block_t *bp, bool first)
{
    logOp(KOP_BLOCKSTART, 0, 0, first, bp);
    if (first) {
        // The entry block can also be reached by a jump back: only what
        // the entry code and those jumps agree on holds.
        if (bp->b_pred && !ptrset_isEmpty(bp->b_pred)) {
            const known_state_t entry = {bp->b_entrystate[0], bp->b_entrystate[1]};
            known_merge(&known_current, &known_current, &entry);
        }
    } else {
        known_current.known = bp->b_entrystate[0];
        known_current.values = bp->b_entrystate[1];
    }
    known_tracker.changed = 0;
}

void known_blockEnd(optim_block_t *bp)
{
    logOp(KOP_BLOCKEND, 0, 0, false, bp);
    const uint64_t gen = known_current.known & known_tracker.changed;
    bp->b_genstate[0] = gen;
    bp->b_genstate[1] = known_current.values;
    bp->b_unchanged = ~known_tracker.changed;
    blockExit(bp, &bp->b_exitstate[0], &bp->b_exitstate[1]);
}

void funcStateFixpoint(optim_func_t *fp)
{
    sym_symbol_t *fn = fp->f_funcsym;
    const uint32_t n = vec_size(fp->f_blocks);
    if (!fn || n == 0)
        return;
    for (uint32_t i = 0; i < n; i++) {
        optim_block_t *bp = blockAt(fp, i);
        bp->b_exitstate[0] = fn->s_afterentry[0];
        bp->b_exitstate[1] = fn->s_afterentry[1];
    }
    fn->s_afterentry[0] = fn->s_entrystate[0];
    fn->s_afterentry[1] = fn->s_entrystate[1];
    const optim_predlists_t preds = blockPredLists(fp);
    bool settled = false;
    for (uint32_t round = 0;; round++) {
        if (!propagate(fp, preds, round == 0)) {
            settled = true;
            break;
        }
        if (round == KNOWN_MAX_ROUNDS)
            break;
        known_regenerate(fn);
    }
    uint64_t unchanged = fn->s_entrystate[0] & fn->s_afterentry[0];
    unchanged &= ~(fn->s_afterentry[1] ^ fn->s_entrystate[1]);
    if (unchanged)
        for (uint32_t i = 0; i < n; i++)
            unchanged &= blockAt(fp, i)->b_unchanged;
    fn->s_unchanged = unchanged;
    const optim_block_t *last = blockAt(fp, n - 1);
    fn->s_exitstate[0] = last->b_exitstate[0];
    fn->s_exitstate[1] = last->b_exitstate[1];
    // Still changing after the last regeneration: the exit states started
    // optimistic, so what was reached may claim a bank that is not selected.
    if (!settled)
        forgetFunction(fp);
    if (!(optLevel > 1 || (data_stack_model & STACK_REENTRANT) || (fn->s_flags2 & S2_REENTRANT))) {
        fn->s_unchanged = 0;
        fn->s_exitstate[0] = 0;
    }
    if (!settledThisRound)
        settledThisRound = ptrset_new(nullptr);
    ptrset_add(settledThisRound, fn);
}

void funcStatePass(sym_symbol_t *fn, uint32_t)
{
    if (fn && fn->s_func && known_tracker.trackingUsed && vec_size(fn->s_func->f_blocks))
        funcStateFixpoint(fn->s_func);
}

void funcClearEntryState(sym_symbol_t *fn)
{
    if (!fn)
        return;
    fn->s_entryset = 0;
    if (settledThisRound)
        ptrset_remove(settledThisRound, fn);
}

void known_forgetEntries(vec_t *funcs)
{
    for (uint32_t i = 0; i < vec_size(funcs); i++) {
        auto *fn = static_cast<sym_symbol_t *>(vec_elementAt(funcs, i));
        fn->s_entrystate[0] = 0;
        fn->s_unchanged = 0;
        fn->s_exitstate[0] = 0;
        if (fn->s_func)
            forgetFunction(fn->s_func);
    }
}

void known_roundState(const vec_t *funcs, std::vector<uint64_t> &out)
{
    out.clear();
    for (uint32_t i = 0; i < vec_size(funcs); i++) {
        auto *fn = static_cast<sym_symbol_t *>(vec_elementAt(funcs, i));
        out.insert(out.end(), {fn->s_entrystate[0], fn->s_entrystate[1], fn->s_afterentry[0], fn->s_afterentry[1],
                               fn->s_exitstate[0], fn->s_exitstate[1], fn->s_unchanged, fn->s_entryset});
        optim_func_t *fp = fn->s_func;
        const uint32_t n = fp ? vec_size(fp->f_blocks) : 0;
        out.push_back(n);
        for (uint32_t b = 0; b < n; b++) {
            const optim_block_t *bp = blockAt(fp, b);
            out.insert(out.end(), {bp->b_entrystate[0], bp->b_entrystate[1], bp->b_genstate[0], bp->b_genstate[1],
                                   bp->b_exitstate[0], bp->b_exitstate[1], bp->b_unchanged});
        }
    }
}

bool known_roundsEnd(vec_t *funcs, uint32_t round, std::vector<uint64_t> &last)
{
    std::vector<uint64_t> now;
    known_roundState(funcs, now);
    const bool repeats = round > 0 && now == last;
    if (repeats && !known_tracker.entryNarrowed)
        return true;
    if (repeats || round + 1 >= KNOWN_MAX_ROUNDS) {
        known_forgetEntries(funcs);
        return true;
    }
    last.swap(now);
    return false;
}

void forgetAll()
{
    known_clobber(~0ull);
    bankReset();
}

// ------------------------------------------------------------ regeneration memo

void known_memoNewEpoch()
{
    memoEpoch++;
}

void known_memoTouch(optim_func_t *fp)
{
    fp->f_memoTouched = ++memoClock;
}

namespace {

void frameOf(const sym_symbol_t *fn, uint32_t *w)
{
    w[0] = fn->s_autosize;
    w[1] = fn->s_tempsize;
    w[2] = fn->s_parsize;
    w[3] = fn->s_savesize;
    w[4] = fn->s_incstack;
}

// Nothing the run read was rebuilt after it: the function's blocks, its
// callees (registers, frames, parameters), its own frame figures.
bool memoUntouched(const known_memo_t *m, const optim_func_t *fp)
{
    if (fp->f_memoTouched >= m->madeAt)
        return false;
    for (const sym_symbol_t *c : m->calls)
        if (c->s_func && c->s_func->f_memoTouched >= m->madeAt)
            return false;
    uint32_t w[5];
    frameOf(fp->f_funcsym, w);
    return std::equal(w, w + 5, m->frame) && bitset_equals(m->regs, fp->f_funcsym->s_regs) &&
           (!m->foldAsked || m->lowered == foldStatementsLowered);
}

// Before the program rounds a call passes its state to no callee: a record
// made then holds the passes all the same, so it serves either way.
bool memoReadsSame(const known_memo_t *m, optim_func_t *fp)
{
    const sym_symbol_t *fn = fp->f_funcsym;
    const uint32_t n = vec_size(fp->f_blocks);
    if (!m->valid || m->epoch != memoEpoch || m->entry[0] != fn->s_entrystate[0] ||
        m->entry[1] != fn->s_entrystate[1] || m->level != intlevel ||
        m->tracking != known_tracker.trackingUsed || m->blocks.size() != n || !memoUntouched(m, fp))
        return false;
    for (uint32_t i = 0; i < n; i++) {
        const optim_block_t *bp = blockAt(fp, i);
        if (m->blocks[i] != bp || m->blockEntry[2 * i] != bp->b_entrystate[0] ||
            m->blockEntry[2 * i + 1] != bp->b_entrystate[1])
            return false;
    }
    for (const known_callRead_t &r : m->reads)
        if (r.callee->s_unchanged != r.unchanged || r.callee->s_exitstate[0] != r.exit0 ||
            r.callee->s_exitstate[1] != r.exit1)
            return false;
    return true;
}

// Reentrant functions and interrupt functions keep frame and context
// figures of their own along the regeneration: they always run.
bool memoAllowed(const optim_func_t *fp)
{
    const sym_symbol_t *fn = fp->f_funcsym;
    return fn && !(fn->s_flags2 & S2_REENTRANT) && !int_isISR(fn);
}

// What a run with other state words would leave, from the steps of the
// recorded one: its code takes another turn only where it asks the tracker,
// so while every answer is the one recorded the run is the same, and its
// words follow from the steps alone.
// A block's five words as a run leaves them: gen, unchanged, exit.
void memoSetBlock(optim_block_t *bp, const uint64_t *w)
{
    bp->b_genstate[0] = w[0];
    bp->b_genstate[1] = w[1];
    bp->b_unchanged = w[2];
    bp->b_exitstate[0] = w[3];
    bp->b_exitstate[1] = w[4];
}

// What a replayed run leaves beside its blocks' words.
void memoLeave(const known_memo_t *m, optim_func_t *fp, const std::vector<known_callPass_t> &passes,
               const uint64_t *afterEntry, const known_state_t &current, uint64_t changed, uint64_t used)
{
    sym_symbol_t *fn = fp->f_funcsym;
    if (super_pass >= 5)
        for (const known_callPass_t &p : passes)
            mergeEntry(p.callee, p.pass);
    fn->s_afterentry[0] = afterEntry[0];
    fn->s_afterentry[1] = afterEntry[1];
    for (uint32_t i = 0; i < m->labels; i++)
        symNewLabel();
    known_current = current;
    known_tracker.changed = changed;
    known_tracker.used |= used;
    known_tracker.trackingUsed = m->trackingAfter;
}

struct known_replay_t {
    known_state_t current = {};
    uint64_t changed = 0, used = 0;
    uint64_t afterEntry[2] = {};
    std::vector<known_callPass_t> passes;
    std::vector<std::pair<optim_block_t *, std::array<uint64_t, 5>>> blocks;
};

bool memoRunsSame(const known_memo_t *m, optim_func_t *fp, known_replay_t &r)
{
    if (m->direct || m->ops.empty() || m->ops.front().kind != KOP_ENTRY)
        return false;
    const sym_symbol_t *fn = fp->f_funcsym;
    known_state_t &cur = r.current;
    std::vector<known_state_t> kept;
    kept.reserve(m->kept);
    const auto drop = [&](uint64_t mask) {
        if (!(mask & KNOWN_BSR))
            return;
        const uint64_t sym = KNOWN_SYMBANK & ~mask;
        cur.known &= ~sym;
        r.changed |= sym;
        r.used |= sym;
    };
    for (const known_op_t &op : m->ops) {
        switch (op.kind) {
        case KOP_ENTRY:
            r.changed = 0;
            cur = {op.flag ? 0 : fn->s_entrystate[0], fn->s_entrystate[1]};
            break;
        case KOP_AFTERENTRY:
            r.afterEntry[0] = cur.known;
            r.afterEntry[1] = cur.values;
            break;
        case KOP_SET:
            drop(op.a);
            cur.known |= op.a;
            r.changed |= op.a;
            r.used |= op.a;
            cur.values = (cur.values & ~op.a) | (op.b & op.a);
            break;
        case KOP_CLOBBER:
            drop(op.a);
            cur.known &= ~op.a;
            r.changed |= op.a;
            r.used |= op.a;
            break;
        case KOP_TEST:
            r.used |= op.a;
            if (((cur.known & op.a) == op.a) != op.flag)
                return false;
            break;
        case KOP_VALUE:
            if ((cur.known & cur.values & op.a) != op.b)
                return false;
            break;
        case KOP_PASS: {
            known_state_t pass = cur;
            if (op.flag)
                pass.known = 0;
            r.passes.push_back({static_cast<sym_symbol_t *>(const_cast<void *>(op.what)), pass});
            break;
        }
        case KOP_AFTER: {
            afterDirect(cur, r.changed, static_cast<const sym_symbol_t *>(op.what));
            break;
        }
        case KOP_AFTERPTR:
            afterTargets(cur, r.changed, &m->targets[op.arg], op.b);
            break;
        case KOP_BLOCKSTART: {
            const auto *bp = static_cast<const optim_block_t *>(op.what);
            const known_state_t entry = {bp->b_entrystate[0], bp->b_entrystate[1]};
            if (!op.flag)
                cur = entry;
            else if (bp->b_pred && !ptrset_isEmpty(bp->b_pred))
                known_merge(&cur, &cur, &entry);
            r.changed = 0;
            break;
        }
        case KOP_BLOCKEND: {
            auto *bp = static_cast<optim_block_t *>(const_cast<void *>(op.what));
            const uint64_t gen = cur.known & r.changed;
            const uint64_t unchanged = ~r.changed;
            const uint64_t exitKnown = gen | (bp->b_entrystate[0] & unchanged);
            const uint64_t exitValues = (bp->b_entrystate[1] & ~gen) | (cur.values & gen);
            r.blocks.push_back({bp, {gen, cur.values, unchanged, exitKnown, exitValues}});
            break;
        }
        case KOP_KEEP:
            kept.push_back(cur);
            break;
        case KOP_BACK:
            cur = kept[op.arg];
            break;
        case KOP_JOIN:
            if (op.flag)
                known_merge(&cur, &kept[op.arg], &cur);
            else
                known_merge(&cur, &cur, &kept[op.arg]);
            break;
        case KOP_FORGET:
            cur.known = 0;
            break;
        }
    }
    return true;
}

// The record serves a run that reads other state words when nothing but
// those words changed.
bool memoOthersSame(const known_memo_t *m, optim_func_t *fp)
{
    const uint32_t n = vec_size(fp->f_blocks);
    if (!m->valid || m->epoch != memoEpoch || m->level != intlevel || m->tracking != known_tracker.trackingUsed ||
        m->blocks.size() != n || !memoUntouched(m, fp))
        return false;
    for (uint32_t i = 0; i < n; i++)
        if (m->blocks[i] != blockAt(fp, i))
            return false;
    return true;
}

bool memoReplayRun(const known_memo_t *m, optim_func_t *fp)
{
    known_replay_t r;
    if (!memoOthersSame(m, fp) || !memoRunsSame(m, fp, r))
        return false;
    for (auto &[bp, w] : r.blocks)
        memoSetBlock(bp, w.data());
    memoLeave(m, fp, r.passes, r.afterEntry, r.current, r.changed, r.used);
    return true;
}

} // namespace

bool known_memoReplay(optim_func_t *fp)
{
    known_memo_t *m = fp->f_memo;
    if (!m || !memoAllowed(fp))
        return false;
    if (!memoReadsSame(m, fp))
        return memoReplayRun(m, fp);
    for (uint32_t i = 0; i < vec_size(fp->f_blocks); i++)
        memoSetBlock(blockAt(fp, i), &m->blockLeft[5 * i]);
    memoLeave(m, fp, m->passes, m->afterEntry, m->current, m->changed, m->used);
    return true;
}

void known_memoBegin(optim_func_t *fp)
{
    recording = nullptr;
    if (!memoAllowed(fp))
        return;
    if (!fp->f_memo) {
        memoPool.push_back(std::make_unique<known_memo_t>());
        fp->f_memo = memoPool.back().get();
    }
    known_memo_t *m = fp->f_memo;
    const sym_symbol_t *fn = fp->f_funcsym;
    m->valid = false;
    m->epoch = memoEpoch;
    m->entry[0] = fn->s_entrystate[0];
    m->entry[1] = fn->s_entrystate[1];
    m->level = intlevel;
    m->madeAt = ++memoClock;
    frameOf(fn, m->frame);
    bitset_free(m->regs);
    m->regs = fn->s_regs ? bitset_copy(fn->s_regs) : nullptr;
    m->foldAsked = foldLoweredAsked;
    m->lowered = foldStatementsLowered;
    m->tracking = known_tracker.trackingUsed;
    const uint32_t n = vec_size(fp->f_blocks);
    m->blocks.clear();
    m->blockEntry.clear();
    for (uint32_t i = 0; i < n; i++) {
        const optim_block_t *bp = blockAt(fp, i);
        m->blocks.push_back(bp);
        m->blockEntry.insert(m->blockEntry.end(), {bp->b_entrystate[0], bp->b_entrystate[1]});
    }
    m->reads.clear();
    m->calls.clear();
    m->passes.clear();
    m->ops.clear();
    m->targets.clear();
    m->kept = 0;
    m->direct = false;
    m->labels = symNewLabelCount();
    recording = m;
}

void known_memoEnd(optim_func_t *fp)
{
    known_memo_t *m = recording;
    recording = nullptr;
    if (!m || m != fp->f_memo)
        return;
    const sym_symbol_t *fn = fp->f_funcsym;
    m->afterEntry[0] = fn->s_afterentry[0];
    m->afterEntry[1] = fn->s_afterentry[1];
    m->blockLeft.clear();
    for (uint32_t i = 0; i < vec_size(fp->f_blocks); i++) {
        const optim_block_t *bp = blockAt(fp, i);
        m->blockLeft.insert(m->blockLeft.end(), {bp->b_genstate[0], bp->b_genstate[1], bp->b_unchanged,
                                                  bp->b_exitstate[0], bp->b_exitstate[1]});
    }
    m->current = known_current;
    m->changed = known_tracker.changed;
    m->used = known_tracker.used;
    m->trackingAfter = known_tracker.trackingUsed;
    m->labels = symNewLabelCount() - m->labels;
    m->foldAsked = foldLoweredAsked != m->foldAsked;
    // The epoch may have turned inside the run (a tracker reset): the record then stays unused.
    m->valid = m->epoch == memoEpoch;
}
