// Switch strategies: the target offers strategies with costs; the cheapest
// one that meets the user's request is used, and a switch on a value no
// strategy handles is split into a switch on its top part and sub-switches.
#include <algorithm>
#include <string>
#include <vector>

#include "alert.h"
#include "cg_settings.h"
#include "cg_target.h"
#include "qvdebug.h"
#include "stringcache.h"
#include "switch.h"
#include "sym.h"
#include "trees.h"
#include "trees_walk.h"

// Turns a SWITCH tree into a set of switch records and emits the code for them. switchGenerate
// collects the cases; switchChoose tries switchCompute, which costs a private copy of the record
// for each strategy that accepts its size and keeps the best. Where none fits, switchPart groups
// the cases by their upper bytes and switchChoose recurses on the result. Each record owns its
// cases and sub-switches, and choosing hands back a separate record, so the caller still frees the
// one it passed in. switchVerify and switchDeliver then walk the chosen records, top switch first.
const char *const switch_requestNames[11] = {"auto",  "simple", "search",    "direct",      "speed",       "space",
                                             "time",  "jumptable", "rangetable", "spacedrange", "locatedrange"};

namespace {


// Rises with each record made, so a smaller serial means made earlier; candidateBefore relies on
// that for its last tie-break.
uint32_t switchSerial;

const char *requestName(uint32_t r)
{
    return r < 11 ? switch_requestNames[r] : "?";
}

sym_switch_t *newSwitch()
{
    auto *s = new sym_switch_t{};
    s->cases = vec_new();
    s->subswitches = vec_new();
    s->serial = ++switchSerial;
    return s;
}

sym_switch_case_t *caseAt(sym_switch_t *s, uint32_t i)
{
    return static_cast<sym_switch_case_t *>(vec_elementAt(s->cases, i));
}

sym_switch_t *subAt(sym_switch_t *s, uint32_t i)
{
    return static_cast<sym_switch_t *>(vec_elementAt(s->subswitches, i));
}

// The size of the whole switched value, which stays the same for every part cut from it, while
// s->size is the width of this part only. Without a node the record's own size stands in.
uint32_t valueSize(sym_switch_t *s)
{
    return s->node && s->node->t_left ? nodeSize(s->node->t_left) : s->size;
}

int64_t signedValue(uint64_t v, uint32_t size)
{
    if (size >= 8)
        return static_cast<int64_t>(v);
    // Flipping the sign bit and subtracting it extends the sign: for size 1, 0xFF becomes 0x7F,
    // less 0x80 gives -1, while 0x05 becomes 0x85 and gives 5. The value must already be cut to
    // size, and size must be at least 1.
    const uint64_t sign = 1ull << (8 * size - 1);
    return static_cast<int64_t>((v ^ sign) - sign);
}

// Sorts by the key and drops every case equal to its predecessor (695).
template <typename Key> void sortUnique(sym_switch_t *s, Key key)
{
    // Only neighbours are compared, so the key must give different values different keys. The sort
    // is stable, so among equal values the case added first is the one that stays.
    std::vector<sym_switch_case_t *> cs;
    for (uint32_t i = 0; i < vec_size(s->cases); i++)
        cs.push_back(caseAt(s, i));
    std::stable_sort(cs.begin(), cs.end(),
                     [&](sym_switch_case_t *a, sym_switch_case_t *b) { return key(a) < key(b); });
    vec_clear(s->cases);
    for (size_t i = 0; i < cs.size(); i++) {
        if (i && cs[i]->value == cs[i - 1]->value) {
            alert_once(695, static_cast<long>(signedValue(cs[i]->value, s->size)));
            delete cs[i];
            // Points the slot at the surviving case, so a third equal value is compared with a
            // live object and not with the deleted one.
            cs[i] = cs[i - 1];
            continue;
        }
        vec_add(s->cases, cs[i]);
    }
}

// Whether a strategy honours request r. Time asks for a fixed-cost strategy, the named strategy
// kinds need their own bit in requests, and the remaining requests only steer the ranking, so any
// strategy meets them.
bool satisfies(sym_switch_strategy_t *st, uint32_t r)
{
    if (r == SWITCH_TIME)
        return st->fixed;
    if ((r >= 1 && r <= 3) || (r >= 7 && r <= 10))
        return (st->requests >> r) & 1;
    return true;
}

// Order of preference between two costed candidates. Last-resort strategies come after all others
// and rank by serial alone, whatever they cost. Otherwise speed compares cycles before
// instructions, time puts fixed cost first, and other requests compare instructions before cycles:
// 10 instructions with 8 cycles beats 6 with 20 for speed, but loses to it for space.
bool candidateBefore(sym_switch_t *a, sym_switch_t *b, uint32_t r)
{
    sym_switch_strategy_t *x = a->strategy, *y = b->strategy;
    if (x->lastresort != y->lastresort)
        return !x->lastresort;
    if (x->lastresort)
        return a->serial < b->serial;
    if (r == SWITCH_AUTO) {
        const bool ax = x->requests & 1, ay = y->requests & 1;
        if (ax && !ay && y->requests == 0)
            return true;
        if (ay && !ax && x->requests == 0)
            return false;
    }
    if (r == SWITCH_SPEED) {
        if (a->cycles != b->cycles)
            return a->cycles < b->cycles;
        if (a->instructions != b->instructions)
            return a->instructions < b->instructions;
    } else if (r == SWITCH_TIME) {
        if (x->fixed != y->fixed)
            return x->fixed;
        if (a->instructions != b->instructions)
            return a->instructions < b->instructions;
        if (a->cycles != b->cycles)
            return a->cycles < b->cycles;
    } else {
        if (a->instructions != b->instructions)
            return a->instructions < b->instructions;
        if (a->cycles != b->cycles)
            return a->cycles < b->cycles;
    }
    if (x->fixed != y->fixed)
        return x->fixed;
    // Serials follow the order in which switchCompute made the copies, so a full tie goes to the
    // strategy listed first in switch_strategies.
    return a->serial < b->serial;
}

} // namespace

// The value is masked to the width of the switch, so s->size must be set before the first case is
// added. switchPart uses this to keep just the low bytes of a value for a sub-switch.
void switchAddCase(sym_switch_t *s, uint64_t value, uint32_t label)
{
    auto *c = new sym_switch_case_t{value & sizeMask(s->size < 8 ? s->size : 8), label, s->size};
    vec_add(s->cases, c);
}

// Leaves the cases in unsigned order, so minval and maxval are unsigned bounds too: one-byte cases
// -1 and 1 give 1 and 255. An empty switch gets 0 for both.
void switchSortCases(sym_switch_t *s)
{
    sortUnique(s, [](sym_switch_case_t *c) { return c->value; });
    const uint32_t n = vec_size(s->cases);
    s->minval = n ? caseAt(s, 0)->value : 0;
    s->maxval = n ? caseAt(s, n - 1)->value : 0;
    for (uint32_t i = 0; i < vec_size(s->subswitches); i++)
        switchSortCases(subAt(s, i));
}

sym_switch_t *switchCopy(sym_switch_t *s)
{
    sym_switch_t *c = newSwitch();
    // The struct assignment below overwrites all fields, so the copy's own serial and vectors are
    // saved first and put back after it. Without that, both records would hold the same vectors
    // and switchFree would release them twice.
    const uint32_t serial = c->serial;
    vec_t *cases = c->cases, *subs = c->subswitches;
    *c = *s;
    c->serial = serial;
    c->cases = cases;
    c->subswitches = subs;
    for (uint32_t i = 0; i < vec_size(s->cases); i++)
        vec_add(c->cases, new sym_switch_case_t(*caseAt(s, i)));
    for (uint32_t i = 0; i < vec_size(s->subswitches); i++)
        vec_add(c->subswitches, switchCopy(subAt(s, i)));
    return c;
}

// The comment and the tree node are not released here, since copies share those pointers.
void switchFree(sym_switch_t *s)
{
    if (!s)
        return;
    for (uint32_t i = 0; i < vec_size(s->cases); i++)
        delete caseAt(s, i);
    for (uint32_t i = 0; i < vec_size(s->subswitches); i++)
        switchFree(subAt(s, i));
    vec_free(s->cases);
    vec_free(s->subswitches);
    delete s;
}

// Returns a new record with the chosen strategy, or null when no strategy takes this size; s stays
// with the caller, though its cases get sorted.
sym_switch_t *switchCompute(sym_switch_t *s)
{
    // The part must divide the whole value evenly. The two-byte rest of a three-byte value fails,
    // as 3 % 2 is 1, so switchChoose splits it further into single bytes.
    if (s->size == 0 || valueSize(s) % s->size != 0)
        return nullptr;
    const uint32_t size = s->size;
    sortUnique(s, [size](sym_switch_case_t *c) { return signedValue(c->value, size); });
    switchSortCases(s);
    // Bit size - 1 stands for a size in the strategy's sizes: size 1 tests bit 0, size 2 bit 1,
    // size 4 bit 3.
    const uint32_t sizemask = 1u << (s->size - 1);
    std::vector<sym_switch_t *> cands;
    for (uint32_t i = 0; switch_strategies && i < vec_size(switch_strategies); i++) {
        auto *st = static_cast<sym_switch_strategy_t *>(vec_elementAt(switch_strategies, i));
        if (!(st->sizes & sizemask))
            continue;
        // The ranking reads instructions and cycles from the record itself, so each strategy needs
        // a copy of its own to be costed on.
        sym_switch_t *c = switchCopy(s);
        c->strategy = st;
        if (!st->costfn || !st->costfn(c))
            switchFree(c);
        else
            cands.push_back(c);
    }
    if (cands.empty())
        return nullptr;
    std::string report = s->comment ? s->comment : "";
    report += strcache_printf("; Switch size %d, requested type \"%s\"\n; Number of cases is %u, Range of values is "
                              "%lld to %lld\n; switch strategies available:\n; Name         Instructions Cycles\n",
                              int(s->size), requestName(s->request), vec_size(s->cases),
                              static_cast<long long>(s->minval), static_cast<long long>(s->maxval));
    const uint32_t r = s->request;
    std::stable_sort(cands.begin(), cands.end(),
                     [r](sym_switch_t *a, sym_switch_t *b) { return candidateBefore(a, b, r); });
    sym_switch_t *chosen = nullptr;
    for (sym_switch_t *c : cands) {
        // The candidates are in order of preference, so the first that meets the request wins. The
        // loop goes on after that because the report lists the rest too.
        if (!chosen && satisfies(c->strategy, r))
            chosen = c;
        if (c->strategy->listed)
            report += strcache_printf(c->strategy->fixed ? "; %-12s%12u%6u (fixed)\n" : "; %-12s%12u%6u (average)\n",
                                      c->strategy->name, c->instructions, c->cycles);
    }
    // With no candidate meeting the request, the best ranked one is used all the same, and the
    // alert below tells the user that the request was not followed.
    if (!chosen)
        chosen = cands.front();
    if (!satisfies(chosen->strategy, r))
        alert_once(1380, requestName(r));
    for (sym_switch_t *c : cands)
        if (c != chosen)
            switchFree(c);
    report += strcache_printf(";\tChosen strategy is %s\n\n", chosen->strategy->name);
    chosen->comment = strcache_dup(report.c_str());
    return chosen;
}

// Splits s into a new switch on its upper bytes whose cases jump to sub-switches on the lower
// bytes. Returns null for a single byte, which ends the recursion in switchChoose.
sym_switch_t *switchPart(sym_switch_t *s)
{
    if (s->size <= 1)
        return nullptr;
    DB_ASSERT(s->base != 0 && s->offset < s->base);
    sym_switch_t *t = newSwitch();
    t->node = s->node;
    t->request = s->request;
    t->deflabel = s->deflabel;
    t->label = s->label;
    for (uint32_t i = 0; i < vec_size(s->subswitches); i++)
        vec_add(t->subswitches, switchCopy(subAt(s, i)));
    const uint32_t vsize = valueSize(s);
    uint32_t subSize, subBase, subOffset;
    // An odd size gives up one top byte: three bytes at offset 0 become a one-byte switch at
    // offset 2 and a two-byte rest at offset 0.
    if (s->size & 1) {
        t->size = 1;
        t->base = vsize;
        t->offset = s->offset + s->size - 1;
        subSize = s->size - 1;
        subBase = s->size;
        subOffset = s->offset;
    } else {
        // Offsets count parts of the record's own size from the low end, so halving the size
        // doubles them. Two bytes at offset 1 of a four-byte value become single bytes at offset 3
        // for the top and 2 for the rest.
        t->size = s->size / 2;
        t->base = vsize / t->size;
        t->offset = 2 * s->offset + 1;
        subSize = s->size - t->size;
        subBase = vsize / subSize;
        subOffset = 2 * s->offset;
    }
    const uint32_t existing = vec_size(t->subswitches);
    std::vector<std::pair<uint64_t, sym_switch_t *>> made;
    for (uint32_t i = 0; i < vec_size(s->cases); i++) {
        sym_switch_case_t *c = caseAt(s, i);
        // The upper bytes select the group: with subSize 1, 0x1234 and 0x1256 share key 0x12, and
        // their sub-switch gets cases 0x34 and 0x56. A shift by 64 or more is undefined, hence the
        // guard.
        const uint64_t k = subSize >= 8 ? 0 : c->value >> (8 * subSize);
        sym_switch_t *sub = nullptr;
        for (auto &m : made)
            if (m.first == k)
                sub = m.second;
        if (!sub) {
            sub = newSwitch();
            sub->size = subSize;
            sub->base = subBase;
            sub->offset = subOffset;
            sub->node = s->node;
            sub->request = s->request;
            // A miss in the lower bytes must end up at the same default as a miss in the upper
            // ones.
            sub->deflabel = s->deflabel;
            sub->label = symNewLabel();
            vec_add(t->subswitches, sub);
            made.emplace_back(k, sub);
            // Added once per group, when its sub-switch is made, so the top switch has no
            // duplicate keys.
            switchAddCase(t, k, sub->label);
        }
        switchAddCase(sub, c->value, c->label);
    }
    t->comment = strcache_printf(
        "; Switch on %d bytes has been partitioned into a top level switch of size %d, and %d sub-switches\n",
        int(s->size), int(t->size), int(vec_size(t->subswitches) - existing));
    // Sorts the new sub-switches as well and sets the value bounds of both levels.
    switchSortCases(t);
    return t;
}

sym_switch_t *switchChoose(sym_switch_t *s)
{
    if (sym_switch_t *c = switchCompute(s)) {
        for (uint32_t i = 0; i < vec_size(c->subswitches); i++) {
            sym_switch_t *sub = switchChoose(subAt(c, i));
            // switchChoose returned a separate record, so the unresolved one is still owned here
            // and has to go before its slot is overwritten.
            switchFree(subAt(c, i));
            vec_setAt(c->subswitches, sub, i);
            if (!sub) {
                // the remaining entries are still the originals
                for (uint32_t j = i + 1; j < vec_size(c->subswitches); j++)
                    switchFree(subAt(c, j));
                vec_clear(c->subswitches);
                switchFree(c);
                return nullptr;
            }
        }
        return c;
    }
    sym_switch_t *p = switchPart(s);
    if (!p)
        return nullptr;
    sym_switch_t *c = switchChoose(p);
    switchFree(p);
    return c;
}

// One strategy that is not safe to inline, at any depth, bars the whole function from inlining.
void switchVerify(sym_switch_t *s, sym_symbol_t *func)
{
    if (!s || !func)
        return;
    if (s->strategy && !s->strategy->inlinesafe)
        func->s_flags |= S_NOINLINE;
    for (uint32_t i = 0; i < vec_size(s->subswitches); i++)
        switchVerify(subAt(s, i), func);
}

void switchDeliver(sym_switch_t *s)
{
    // Passed as an argument and not as the format, so a percent sign in the text is printed as it
    // stands.
    if (s->comment)
        emit("%s", s->comment);
    if (s->strategy && s->strategy->emitfn)
        s->strategy->emitfn(s);
    for (uint32_t i = 0; i < vec_size(s->subswitches); i++) {
        sym_switch_t *sub = subAt(s, i);
        DB_ASSERT(sub->label != 0);
        // Only the label is held back while output is suppressed; the strategies' emit functions
        // are still called.
        if (!suppress_output) {
            trees_node_t *lab = buildtree(LABEL, nodeNewConst(sub->label), nullptr);
            genExpr(lab);
            nodeFreeTree(lab);
        }
        switchDeliver(sub);
    }
}

void switchGenerate(trees_node_t *t)
{
    DB_ASSERT(t && t->t_op == SWITCH && t->t_left);
    sym_switch_t *s = newSwitch();
    sym_type_t *vt = t->t_left->t_type;
    if (vt && vt->t_item == T_QUAL && vt->t_sub && vt->t_sub->t_item == T_QUAL)
        alert(1096); // fatal: a value type has one qualifier layer at most
    s->request = static_cast<uint32_t>(t->t_record);
    s->node = t;
    s->size = nodeSize(t->t_left);
    s->offset = 0;
    // The whole value is one part at offset 0, which also meets the offset < base check in
    // switchPart.
    s->base = 1;
    const bool isSignedType = typeArithClass(vt) == ARITH_SIGNED;
    const uint32_t n = 8 * s->size;
    // Bounds for the case check: one byte allows -128 to 127 when signed and 0 to 255 otherwise.
    // Four-byte and eight-byte values are not checked, and switchAddCase masks their cases.
    const bool limited = s->size != 4 && n < 64 && n > 0;
    const int64_t lo = !limited ? INT64_MIN : isSignedType ? -(int64_t(1) << (n - 1)) : 0;
    const int64_t hi = !limited ? INT64_MAX : isSignedType ? (int64_t(1) << (n - 1)) - 1 : (int64_t(1) << n) - 1;
    trees_node_t *e = t->t_right;
    // The right operand is a COMMA chain with one CBRANCH on each left side, holding the value and
    // its label; what ends the chain is the default label, if it is a constant.
    while (e && e->t_op == COMMA) {
        trees_node_t *b = e->t_left;
        if (b && b->t_op == CBRANCH && b->t_left && b->t_right) {
            trees_node_t *v = b->t_left, *lab = b->t_right;
            const bool labelOk = lab->t_op == CONST && lab->t_val >= 0 && lab->t_val <= int64_t(UINT32_MAX);
            if (!labelOk)
                alert_once(2330);
            else if (v->t_op != CONST)
                alert_once(697);
            else if (limited && (v->t_val < lo || v->t_val > hi))
                alert_once(696, static_cast<long>(v->t_val));
            else
                switchAddCase(s, static_cast<uint64_t>(v->t_val), static_cast<uint32_t>(lab->t_val));
        }
        e = e->t_right;
    }
    if (e && e->t_op == CONST)
        s->deflabel = static_cast<uint32_t>(e->t_val);
    // The case list stays with the node, not freed after use: the code of
    // every function is generated several times, the sizing and state runs
    // first, and each run reads the cases again.
    if (vec_size(s->cases) == 0) {
        switchFree(s); // every case was dropped: nothing left to cost
        return;
    }
    switchSortCases(s);
    sym_switch_t *c = switchChoose(s);
    if (!c) {
        alert(1379);
        switchFree(s);
        return;
    }
    // The inline flag is set before any code is emitted for the switch.
    switchVerify(c, cg_curfunc);
    switchDeliver(c);
    switchFree(c);
    switchFree(s);
}
