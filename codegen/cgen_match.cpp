// The tree matcher: a top-down search over nonterminal states with register
// constraints. The first fitting candidate in rule order wins; failures are
// remembered per (node, state, register sets) for the length of one match.
#include <cstring>
#include <vector>

#include "alert.h"
#include "cg_settings.h"
#include "cg_target.h"
#include "cgen.h"
#include "mach.h"
#include "qvdebug.h"
#include "regs.h"
#include "trees_walk.h"

match_stats_t match_stats;

namespace {

constexpr uint32_t MAX_DEPTH = 1000;

// Register sets as values: the matcher's working sets live on the stack.
// The two words are worked on as one vector: built from two word stores, a
// set copied as one 16-byte load would wait for both stores to retire.
struct RS {
    using Words = uint64_t __attribute__((vector_size(16)));
    regset_t s{};
    RS() = default;
    explicit RS(const regset_t *p)
    {
        if (p)
            std::memcpy(s.bits, p->bits, sizeof(Words));
    }
    regset_t *p() { return &s; }
    const regset_t *p() const { return &s; }
    Words w() const
    {
        Words x;
        std::memcpy(&x, s.bits, sizeof x);
        return x;
    }
    static RS of(Words x)
    {
        RS r;
        std::memcpy(r.s.bits, &x, sizeof x);
        return r;
    }
    static bool none(Words x) { return !(x[0] | x[1]); }
    bool empty() const { return none(w()); }
    bool meets(const RS &o) const { return !none(w() & o.w()); }
    bool within(const RS &o) const { return none(w() & ~o.w()); }
    bool operator==(const RS &o) const { return none(w() ^ o.w()); }
    bool operator!=(const RS &o) const { return !(*this == o); }
    RS operator|(const RS &o) const { return of(w() | o.w()); }
    RS operator&(const RS &o) const { return of(w() & o.w()); }
    RS operator-(const RS &o) const { return of(w() & ~o.w()); }
};
static_assert(sizeof(regset_t::bits) == sizeof(RS::Words));

RS setOf(uint32_t r)
{
    return r ? RS(regSetOf(r)) : RS();
}

bool isTemp(uint32_t r)
{
    return r >= TEMPREG;
}

bool isMachine(uint32_t r)
{
    return r >= 1 && r < MAXREG;
}

// Writes a value into a node's own set.
void setStore(regset_t **dst, const RS &v)
{
    if (!*dst) {
        if (v.empty())
            return;
        *dst = bitset_new();
    }
    std::memcpy((*dst)->bits, v.s.bits, sizeof(RS::Words));
}

void addTo(regset_t **dst, const RS &v)
{
    setStore(dst, RS(*dst) | v);
}

// ------------------------------------------------------------------ memo

// Open addressing, cleared by moving to the next generation. Keyed by the
// sets' values (a null set apart from an empty one), so no set is interned
// on the way in.
struct MemoKey {
    const trees_node_t *node;
    uint32_t state;
    uint32_t nulls; // bit 0 A, 1 R, 2 W: the caller passed no set
    RS a, r, w;
    bool operator==(const MemoKey &o) const
    {
        return node == o.node && state == o.state && nulls == o.nulls && a == o.a && r == o.r && w == o.w;
    }
};

MemoKey memoKey(const trees_node_t *n, uint32_t st, const regset_t *a, const regset_t *r, const regset_t *w)
{
    return {n, st, (a ? 0u : 1u) | (r ? 0u : 2u) | (w ? 0u : 4u), RS(a), RS(r), RS(w)};
}

struct MemoSlot {
    MemoKey key;
    int code;        // the failure bits, unless a needed set was kept
    bool hasNeeded;  // short of registers: the set to ask for again
    RS needed;
};

// Per slot its generation and a check word of the hash: a probe reads only
// these small words (cache resident) until a key is likely to match.
struct MemoTag {
    uint32_t gen;
    uint32_t check;
};

struct Memo {
    std::vector<MemoTag> tags = std::vector<MemoTag>(1024);
    std::vector<MemoSlot> slots = std::vector<MemoSlot>(1024);
    uint32_t gen = 1, used = 0;

    // Independent products, so that the words mix in parallel.
    static uint64_t hash(const MemoKey &k)
    {
        const auto pair = [](const RS &v) { return v.s.bits[0] ^ ((v.s.bits[1] << 23) | (v.s.bits[1] >> 41)); };
        uint64_t h = (reinterpret_cast<uintptr_t>(k.node) ^ k.state ^ (static_cast<uint64_t>(k.nulls) << 40)) *
                         0x9E3779B97F4A7C15ull +
                     pair(k.a) * 0xC2B2AE3D27D4EB4Full + pair(k.r) * 0x165667B19E3779F9ull +
                     pair(k.w) * 0xD6E8FEB86659FD93ull;
        return h ^ (h >> 29);
    }
    void clear()
    {
        if (++gen == 0) {
            for (MemoTag &t : tags)
                t.gen = 0;
            gen = 1;
        }
        used = 0;
    }
    // The slot of a key, null when absent; inline, as most matches record
    // nothing and most look-ups miss.
    const MemoSlot *lookup(const MemoKey &k) const
    {
        if (!used)
            return nullptr; // nothing of this generation: the first descent
        const size_t mask = slots.size() - 1;
        const uint64_t h = hash(k);
        const uint32_t check = static_cast<uint32_t>(h >> 32);
        for (size_t i = h & mask;; i = (i + 1) & mask) {
            const MemoTag &t = tags[i];
            if (t.gen != gen)
                return nullptr;
            if (t.check == check && slots[i].key == k)
                return &slots[i];
        }
    }
    // The slot of a key, a new one (no code, no set) when absent.
    [[gnu::noinline]] MemoSlot *insert(const MemoKey &k)
    {
        if ((used + 1) * 2 > slots.size())
            grow();
        const size_t mask = slots.size() - 1;
        const uint64_t h = hash(k);
        const uint32_t check = static_cast<uint32_t>(h >> 32);
        for (size_t i = h & mask;; i = (i + 1) & mask) {
            MemoTag &t = tags[i];
            if (t.gen != gen) {
                t = {gen, check};
                MemoSlot &s = slots[i];
                s.key = k;
                s.code = 0;
                s.hasNeeded = false;
                used++;
                return &s;
            }
            if (t.check == check && slots[i].key == k)
                return &slots[i];
        }
    }
    void grow()
    {
        std::vector<MemoTag> oldTags;
        std::vector<MemoSlot> old;
        oldTags.swap(tags);
        old.swap(slots);
        tags.assign(oldTags.size() * 2, MemoTag{});
        slots.resize(old.size() * 2);
        const uint32_t g = gen;
        gen = 1;
        used = 0;
        for (size_t i = 0; i < old.size(); i++)
            if (oldTags[i].gen == g)
                *insert(old[i].key) = old[i];
    }
};

struct Context {
    Memo memo;
    bool callClobber = false;
    uint32_t depth = 0;
};
Context *ctx;

RS needed()
{
    return RS(regNeeded);
}

void need(const RS &v)
{
    if (!v.empty())
        bitset_union(&regNeeded, v.p());
}

RS allregSet()
{
    return setOf(REG_ALLREG);
}

// ------------------------------------------------------ node annotation

uint32_t topRet(const trees_node_t *n)
{
    return n && n->t_npat ? n->t_ret[n->t_npat - 1] : 0;
}

RS valOf(const trees_node_t *n)
{
    return n ? RS(n->t_valregs) : RS();
}

RS keepOf(const trees_node_t *n)
{
    return n ? RS(n->t_keepregs) : RS();
}

RS usedOf(const trees_node_t *n)
{
    return n ? RS(n->t_used) : RS();
}

bool isBinary(const trees_node_t *n)
{
    return lexArity(n->t_op) == BINARY;
}

// The register of a REG leaf or a register variable's ID; 703 for an ID
// that is no register variable.
uint32_t varReg(trees_node_t *n)
{
    if (n->t_op == REG)
        return static_cast<uint32_t>(n->t_val);
    if (n->t_op == ID && n->t_sym && n->t_sym->s_reg)
        return n->t_sym->s_reg;
    alert_fatal(703);
}

// The wanted set for an operand wanted in register or class r.
RS wantedFor(const RS &w, uint32_t r)
{
    if (w.empty())
        return setOf(r);
    if (r >= 1 && r < MAXREG) {
        const RS of = setOf(r);
        return w.meets(of) ? (w & of) : of;
    }
    return w;
}

RS calleeRegs(trees_node_t *node)
{
    regset_t *set = nullptr;
    callRegsUsed(&set, node);
    RS r(set);
    bitset_free(set);
    return r;
}

// ------------------------------------------------------ value templates

// The component of register r that the digits select: each digit takes
// the lower (0) or upper (1) half of what is left.
uint32_t component(uint32_t r, const char *digits, size_t n)
{
    if (!n || !isMachine(r) || regSizes[r] < 2)
        return r;
    uint32_t size = regSizes[r], start = 0;
    for (size_t i = 0; i < n && size > 1; i++) {
        size /= 2;
        if (digits[i] == '1')
            start += size;
    }
    return size == 1 ? regParts[r][start] : r;
}

// What a value template names registers by, in the order written: "L" or
// "R" alone (letter only), or a register escape with its selector and the
// component digits. The other escapes name none.
struct ScanItem {
    char letter;
    char sel;
    uint8_t ndig;
    const char *digits;
};

// Reads one value template's items.
void scanItems(const char *t, std::vector<ScanItem> &items)
{
    while (*t && *t != ';') {
        const char c = *t++;
        if (!(c >= 'A' && c <= 'Z') && c != '~')
            continue;
        if (c == 'D' || c == 'H') {
            if (*t == c)
                t++;
            continue;
        }
        if (c == 'L' || c == 'R') {
            items.push_back({c, 0, 0, nullptr});
            continue;
        }
        if (c == '~' && (*t == 'G' || *t == 'X' || *t == 'Y'))
            continue; // the short form of a register escape
        // Modifiers and digits up to the selector.
        const char *digits = t;
        while (*t && (strchr("+-!<>=/", *t) || (*t >= '0' && *t <= '9')))
            t++;
        size_t ndig = 0;
        while (digits + ndig < t && digits[ndig] >= '0' && digits[ndig] <= '9')
            ndig++;
        const char sel = *t ? *t++ : 0;
        if (c == 'J') {
            while (*t && *t != 'N')
                t++;
            if (*t)
                t++;
            continue;
        }
        if (c == 'X' || c == 'Y' || c == 'G' || c == 'S' || c == '~')
            items.push_back({c, sel, static_cast<uint8_t>(ndig < 255 ? ndig : 255), digits});
    }
}

// Each pattern's items, of all its value templates one after the other,
// and whether the last ";"-part of its last value template holds a ":".
// Read on a pattern's first use; good while the tables stay installed.
struct PatternScan {
    bool made = false;
    bool namesPlace = false;
    uint32_t begin = 0, end = 0;
};
struct Scans {
    const cgen_tables_t *tables = nullptr;
    uint32_t installs = 0;
    std::vector<PatternScan> patterns;
    std::vector<ScanItem> items;
};
Scans scans;

const PatternScan &patternScan(uint32_t k)
{
    static const PatternScan none{true, false, 0, 0};
    if (scans.tables != cgen_tables || scans.installs != cgen_installs) {
        scans.tables = cgen_tables;
        scans.installs = cgen_installs;
        scans.patterns.assign(cgen_tables->patternCount, PatternScan{});
        scans.items.clear();
    }
    if (k >= scans.patterns.size())
        return none;
    PatternScan &ps = scans.patterns[k];
    if (!ps.made) {
        const cgen_pattern_t *p = cgen_pattern(k);
        ps.begin = static_cast<uint32_t>(scans.items.size());
        for (uint32_t i = 0; i < p->valueCount; i++)
            if (const char *v = cgen_valueTemplate(p, i))
                scanItems(v, scans.items);
        ps.end = static_cast<uint32_t>(scans.items.size());
        if (p->valueCount) {
            const char *v = cgen_valueTemplate(p, p->valueCount - 1);
            const char *semi = v ? strrchr(v, ';') : nullptr;
            ps.namesPlace = semi && strchr(semi, ':');
        }
        ps.made = true;
    }
    return ps;
}

// Collects the registers the value templates of the node's pattern at the
// level name.
void collectRegs(trees_node_t *node, uint32_t level, RS *out, uint32_t *named, int guard)
{
    const PatternScan ps = patternScan(static_cast<uint32_t>(node->t_pat[level]));
    // By index: a nested pattern's first use may move the items.
    for (uint32_t i = ps.begin; i < ps.end; i++) {
        const ScanItem it = scans.items[i];
        const char c = it.letter;
        if (c == 'L' || c == 'R') {
            // "L" and "R" alone: the operand's value registers.
            *out = *out | valOf(c == 'L' ? (level > 0 ? node : node->t_left) : node->t_right);
            continue;
        }
        trees_node_t *target = node;
        uint32_t lvl = level;
        if (it.sel == 'L') {
            if (level > 0 && cgen_quick(node->t_pat[level])->op >= CGEN_FIRST_NT) {
                lvl = level - 1;
            } else {
                target = node->t_left;
                lvl = target && target->t_npat ? target->t_npat - 1 : 0;
            }
        } else if (it.sel == 'R') {
            target = node->t_right;
            lvl = target && target->t_npat ? target->t_npat - 1 : 0;
        }
        if (!target)
            continue;
        uint32_t r = 0;
        switch (c) {
        case 'X':
            r = target->t_reg[lvl];
            break;
        case 'Y':
            r = target->t_scratch[lvl];
            break;
        case 'G':
            r = target->t_op == REG || (target->t_op == ID && target->t_sym && target->t_sym->s_reg)
                    ? varReg(target)
                    : target->t_ret[lvl];
            break;
        case 'S':
            if (target->t_op == REG)
                r = static_cast<uint32_t>(target->t_val);
            break;
        case '~':
            if (guard < 8 && target->t_npat)
                collectRegs(target, lvl, out, named, guard + 1);
            continue;
        default:
            continue;
        }
        r = component(r, it.digits, it.ndig);
        if (r) {
            *out = *out | setOf(r);
            *named = r;
        }
    }
}

// ------------------------------------------------------ operand shapes

// Most candidates of a transition answer fail on the operators of the
// node's operands alone. Per (answer, left operator, right operator) the
// candidates that can fit are listed once for the installed set; each
// notes whether dropped ones came before it (their shape failure is still
// reported), and the list its last candidate (the one the matcher leaves
// in the pattern slot when none fits).
struct ShapeCand {
    uint32_t k;
    bool afterDropped;
};
struct ShapeSlot {
    bool filled;
    int first;
    uint32_t lop, rop;
    uint32_t begin, end, last;
    bool droppedAtEnd;
};
struct Shapes {
    const cgen_tables_t *tables = nullptr;
    uint32_t installs = 0;
    std::vector<ShapeCand> cands;
    std::vector<ShapeSlot> slots = std::vector<ShapeSlot>(1024);
    uint32_t used = 0;
};
Shapes shapes;

constexpr uint32_t SHAPE_NOOP = UINT32_MAX; // no operand

size_t shapeHome(int first, uint32_t lop, uint32_t rop, size_t mask)
{
    const uint64_t h = (static_cast<uint64_t>(static_cast<uint32_t>(first)) * 0x9E3779B97F4A7C15ull) ^
                       (static_cast<uint64_t>(lop) * 0xC2B2AE3D27D4EB4Full) ^ (static_cast<uint64_t>(rop) << 17);
    return static_cast<size_t>(h ^ (h >> 31)) & mask;
}

// Whether candidate k fails on the operand operators whatever the node; a
// left operand's own predicates are read first, so a candidate with them
// is kept unless its left operator fails.
bool failsOnShape(uint32_t k, uint32_t lop, uint32_t rop)
{
    const cgen_quick_t *Q = cgen_quick(k);
    if (Q->op >= CGEN_FIRST_NT)
        return false;
    if (Q->leftState && (lop == SHAPE_NOOP || cgen_transition(Q->leftState, lop) == 0))
        return true;
    if (Q->leftState >= CGEN_SINGLE)
        return false;
    return Q->rightState && (rop == SHAPE_NOOP || cgen_transition(Q->rightState, rop) == 0);
}

void shapesInsert(const ShapeSlot &v)
{
    const size_t mask = shapes.slots.size() - 1;
    for (size_t i = shapeHome(v.first, v.lop, v.rop, mask);; i = (i + 1) & mask)
        if (!shapes.slots[i].filled) {
            shapes.slots[i] = v;
            return;
        }
}

const ShapeSlot &shapeList(int first, uint32_t lop, uint32_t rop);

// A list not made yet (or made for other tables), made and entered.
[[gnu::noinline]] const ShapeSlot &shapeListMake(int first, uint32_t lop, uint32_t rop)
{
    if (shapes.tables != cgen_tables || shapes.installs != cgen_installs) {
        shapes.tables = cgen_tables;
        shapes.installs = cgen_installs;
        shapes.cands.clear();
        shapes.slots.assign(1024, ShapeSlot{});
        shapes.used = 0;
    }
    ShapeSlot v{true, first, lop, rop, static_cast<uint32_t>(shapes.cands.size()), 0, 0, false};
    cgen_cands_t all = cgen_candsIn(cgen_tables, first);
    bool dropped = false;
    for (uint32_t k; (k = cgen_candNext(&all));) {
        v.last = k;
        if (failsOnShape(k, lop, rop)) {
            dropped = true;
            continue;
        }
        shapes.cands.push_back({k, dropped});
        dropped = false;
    }
    v.end = static_cast<uint32_t>(shapes.cands.size());
    v.droppedAtEnd = dropped;
    if ((shapes.used + 1) * 2 > shapes.slots.size()) {
        std::vector<ShapeSlot> old(shapes.slots.size() * 2);
        old.swap(shapes.slots);
        for (const ShapeSlot &o : old)
            if (o.filled)
                shapesInsert(o);
    }
    shapes.used++;
    shapesInsert(v);
    return shapeList(first, lop, rop);
}

const ShapeSlot &shapeList(int first, uint32_t lop, uint32_t rop)
{
    if (shapes.tables == cgen_tables && shapes.installs == cgen_installs) [[likely]] {
        const size_t mask = shapes.slots.size() - 1;
        for (size_t i = shapeHome(first, lop, rop, mask); shapes.slots[i].filled; i = (i + 1) & mask) {
            const ShapeSlot &s = shapes.slots[i];
            if (s.first == first && s.lop == lop && s.rop == rop)
                return s;
        }
    }
    return shapeListMake(first, lop, rop);
}

// ----------------------------------------------------------- the search

struct Cand {
    trees_node_t *node;
    uint32_t state;
    RS A, R, W;
};

void popLevel(trees_node_t *node, uint32_t i)
{
    node->t_npat = i;
}

int matchNode(trees_node_t *node, uint32_t state, const RS &A, const RS &R, const RS &W)
{
    RS Ap = A | RS(node->t_leafregs);

    // Argument lists: each argument in the same state, the earlier ones'
    // values withheld from the later ones.
    if (node->t_op == CALLARGS && node->t_args) {
        RS Rgrow = R;
        vec_t *args = node->t_args;
        bool exchanged = false;
        for (uint32_t i = 0; i < vec_size(args); i++) {
            auto *arg = static_cast<trees_node_t *>(vec_elementAt(args, i));
            if (!arg)
                continue;
            arg->t_flag &= ~MATCH_SAVED;
            int r = 0;
            if (arg->t_op == ASSIGN && arg->t_left && arg->t_left->t_op == REG &&
                !setOf(static_cast<uint32_t>(arg->t_left->t_val)).within(Ap)) {
                need(setOf(static_cast<uint32_t>(arg->t_left->t_val)));
                r = MATCH_REGS;
            } else {
                r = matchTree(arg, state, Ap.p(), Rgrow.p(), const_cast<regset_t *>(W.p()));
            }
            if (r & MATCH_SHAPE)
                return r;
            if (r) {
                auto *prev = i ? static_cast<trees_node_t *>(vec_elementAt(args, i - 1)) : nullptr;
                if (prev && valOf(prev).meets(needed())) {
                    RS before = Ap | valOf(prev);
                    if (matchTree(arg, state, before.p(), Rgrow.p(), const_cast<regset_t *>(W.p())) == 0 &&
                        !valOf(arg).meets(usedOf(prev))) {
                        vec_setAt(args, arg, i - 1);
                        vec_setAt(args, prev, i);
                        exchanged = true;
                        Ap = Ap - valOf(arg);
                        Rgrow = Rgrow | keepOf(arg);
                        continue;
                    }
                }
                node->t_state = state;
                return MATCH_REGS;
            }
            Ap = Ap - valOf(arg);
            Rgrow = Rgrow | keepOf(arg);
        }
        if (exchanged) {
            node->t_state = state;
            return MATCH_REGS;
        }
    }

    const int first = cgen_transition(state, node->t_op);
    if (!first)
        return -MATCH_SHAPE; // stored as a shape failure
    const RS allreg = allregSet();
    const RS Wp = W & allreg;
    if (!Wp.empty() && !Wp.meets(A) && !Wp.meets(RS(node->t_leafregs))) {
        if (needed().empty())
            need(W);
        return -MATCH_REGS;
    }

    int bits = 0;
    trees_node_t *left = node->t_left, *right = node->t_right;
    const bool binary = isBinary(node);
    const uint32_t lop = left ? left->t_op : SHAPE_NOOP, rop = right ? right->t_op : SHAPE_NOOP;
    const ShapeSlot list = shapeList(first, lop, rop);
    bool exhausted = false;
    for (uint32_t at = list.begin;; at++) {
        if (at == list.end) {
            exhausted = true;
            break;
        }
        const ShapeCand cand = shapes.cands[at];
        const uint32_t k = cand.k;
        if (cand.afterDropped)
            bits |= MATCH_SHAPE;
        if (node->t_npat < TREES_NPATLEVELS)
            node->t_pat[node->t_npat] = static_cast<int16_t>(k);
        match_stats.pattern = k;
        // b, c, d: mode, shape and predicates; the first two from the
        // packed fields, most candidates going no further.
        const cgen_quick_t *Q = cgen_quick(k);
        if ((Q->modeMask & modeFlags) != Q->modeMask) {
            bits |= MATCH_SHAPE;
            continue;
        }
        const bool base = Q->op < CGEN_FIRST_NT;
        if (base) {
            bool fits = true;
            if (Q->leftState) {
                fits = left && cgen_transition(Q->leftState, left->t_op) != 0;
                if (fits && Q->leftState >= CGEN_SINGLE)
                    fits = patTestPredicates(cgen_pattern(Q->leftState - CGEN_SINGLE), left);
            }
            if (fits && Q->rightState)
                fits = right && cgen_transition(Q->rightState, right->t_op) != 0;
            if (!fits) {
                bits |= MATCH_SHAPE;
                continue;
            }
        }
        const cgen_pattern_t *P = cgen_pattern(k);
        const uint64_t flags = P->flags;
        const uint32_t kind = static_cast<uint32_t>(flags & CGEN_KIND);
        if (!patTestPredicates(P, node)) {
            bits |= MATCH_SHAPE;
            continue;
        }
        // e, f, g: clobbers, the result register, the callee's registers.
        const RS clob = P->clobberMask ? RS(regSetFromMask(P->clobberMask)) : RS();
        if (!clob.within(A)) {
            need(clob - A);
            bits |= MATCH_REGS;
            continue;
        }
        const RS resAll = setOf(P->resultReg);
        if (P->resultReg && !regClassHasTemp(P->resultReg) && !resAll.meets(A)) {
            need(resAll);
            bits |= resAll.meets(R) ? MATCH_WANT : MATCH_REGS;
            continue;
        }
        RS callee;
        if (flags & CGEN_F_CALL) {
            callee = calleeRegs(node) & allreg;
            if (!callee.within(A)) {
                node->t_state = state;
                need(callee);
                ctx->callClobber = true;
                bits |= MATCH_REGS;
                break;
            }
        }
        // h: a register variable wanted elsewhere.
        if (base && P->op == REG && kind == CGEN_KIND_VAR) {
            const RS own = setOf(static_cast<uint32_t>(node->t_val));
            if (own.within(A) && !W.empty() && !own.within(W)) {
                bits |= MATCH_WANT;
                continue;
            }
        }
        // i: the operands' wanted sets.
        RS LW, RW;
        uint32_t chosen = 0;
        if (kind == CGEN_KIND_LEFT) {
            LW = wantedFor(W, P->leftReg);
            RW = setOf(P->rightReg);
        } else if (kind == CGEN_KIND_RIGHT) {
            RW = wantedFor(W, P->rightReg);
            LW = setOf(P->leftReg);
        } else {
            if (kind == CGEN_KIND_ALLOC && !P->scratchReg && P->resultReg)
                chosen = regSelectWithin(A.p(), P->resultReg, W.p());
            LW = (flags & CGEN_F_LSETS) ? wantedFor(W, P->leftReg) : setOf(P->leftReg);
            RW = (flags & CGEN_F_RSETS) ? wantedFor(W, P->rightReg) : setOf(P->rightReg);
        }
        // j: scratch.
        uint32_t scratch = 0;
        if (P->scratchReg) {
            scratch = regSelect(R.p(), P->scratchReg);
            if (!scratch) {
                const RS from = W.empty() ? A : (A & W);
                scratch = regSelect(from.p(), P->scratchReg);
            }
            if (!scratch) {
                need(setOf(P->scratchReg));
                bits = MATCH_WANT;
                continue;
            }
        }
        // k: the result register.
        if (P->resultReg && !chosen) {
            chosen = kind == CGEN_KIND_ALLOC ? regSelectWithin(A.p(), P->resultReg, W.p()) : regSelect(A.p(), P->resultReg);
            if (!chosen) {
                need(resAll);
                if (kind == CGEN_KIND_ALLOC && A.meets(W))
                    bits |= MATCH_WANT;
                else
                    bits |= resAll.meets(R) ? MATCH_REGS : MATCH_WANT;
                continue;
            }
        }
        // l: default operand sets and the survival set.
        const RS resSet = chosen ? setOf(chosen) : RS();
        const RS scrSet = P->scratchReg ? setOf(P->scratchReg) : RS();
        if (flags & CGEN_F_SAMESET) {
            if (LW.empty())
                LW = RW;
            if (RW.empty())
                RW = LW;
        }
        if (LW.empty())
            LW = (flags & CGEN_F_LEFTRES) ? Ap : Ap - resSet - scrSet;
        if (RW.empty())
            RW = (flags & CGEN_F_RIGHTRES) ? Ap : Ap - resSet - scrSet;
        RS S = ((flags & (CGEN_F_KEEPSCRATCH | CGEN_F_LSETS)) ? R : RS()) | scrSet;
        if (!(flags & CGEN_F_LEFTRES))
            S = S - resSet;

        // m: the operands of a base pattern.
        const bool both = (flags & CGEN_F_LEFTRES) && (flags & CGEN_F_RIGHTRES);
        if (base) {
            node->t_npat = 0;
            node->t_pat[0] = static_cast<int16_t>(k);
            setStore(&node->t_used, RS());
            setStore(&node->t_valregs, RS());
            setStore(&node->t_keepregs, RS());
            node->t_flag &= ~MATCH_LEFTFIRST;
            if (P->leftState && !(binary && P->rightState)) {
                const int r = matchTree(left, P->leftState, const_cast<regset_t *>(A.p()), S.p(), LW.p());
                if (r) {
                    bits |= r;
                    continue;
                }
            } else if (P->leftState && P->rightState) {
                // A function pointer computed into a temporary is done before
                // the arguments: the last of them may be left in W.
                if ((dopetab[node->t_op] & DOP_SEQ) ||
                    (node->t_op == CALL && left && left->t_op == STAR && left->t_left && left->t_left->t_op != ID))
                    node->t_flag |= MATCH_SOURCEORDER;
                const bool freeOrder = !(node->t_flag & MATCH_SOURCEORDER);
                int r = matchTree(right, P->rightState, const_cast<regset_t *>(A.p()), S.p(), RW.p());
                if (r) {
                    bits |= r;
                    continue;
                }
                // Right first.
                RS Al = A, Sl = S, Wl;
                if (flags & CGEN_F_SAMESET) {
                    Wl = setOf(topRet(right));
                } else {
                    Al = A - valOf(right);
                    Sl = S - valOf(right);
                    if (!(flags & (CGEN_F_KEEPSCRATCH | CGEN_F_LSETS)))
                        Sl = Sl | keepOf(right);
                    Wl = (LW.empty() ? Al : LW) - keepOf(right);
                }
                r = matchTree(left, P->leftState, Al.p(), Sl.p(), Wl.p());
                const bool rightFirst = r == 0 && freeOrder && !usedOf(left).meets(valOf(right));
                if (r == MATCH_SHAPE) {
                    bits |= r;
                    continue;
                }
                if (!rightFirst) {
                    // Left first.
                    bits &= ~MATCH_SHAPE;
                    const RS Wl2 = LW - valOf(right);
                    r = matchTree(left, P->leftState, const_cast<regset_t *>(A.p()), S.p(), const_cast<regset_t *>(Wl2.p()));
                    if (r && Wl2 != LW)
                        r = matchTree(left, P->leftState, const_cast<regset_t *>(A.p()), S.p(), LW.p());
                    if (r) {
                        bits |= r;
                        continue;
                    }
                    RS Ar = A - valOf(left), Sr = S | keepOf(left), Wr = RW - keepOf(left);
                    r = matchTree(right, P->rightState, Ar.p(), Sr.p(), Wr.p());
                    if (r == MATCH_REGS && freeOrder) {
                        RS Wr2 = RW - usedOf(left);
                        r = matchTree(right, P->rightState, const_cast<regset_t *>(A.p()), Sr.p(), Wr2.p());
                    }
                    if (r)
                        r = matchTree(right, P->rightState, const_cast<regset_t *>(A.p()), Sr.p(), RW.p());
                    if (r) {
                        bits |= r;
                        continue;
                    }
                }
                // The order.
                if (node->t_op != COLON && !(!P->resultReg && both)) {
                    const RS X = P->resultReg && both ? resSet : RS();
                    if (freeOrder && !keepOf(right).meets(valOf(left)) && !valOf(right).meets(usedOf(left) - X)) {
                        node->t_flag &= ~MATCH_LEFTFIRST;
                    } else if (!(node->t_flag & 0x100) && !keepOf(left).meets(valOf(right)) &&
                               !valOf(left).meets(usedOf(right) - X)) {
                        node->t_flag |= MATCH_LEFTFIRST;
                    } else {
                        continue;
                    }
                }
                if (!both && (((valOf(right) | keepOf(right)) & A).meets(valOf(left)) ||
                              ((valOf(left) | keepOf(left) | scrSet) & A).meets(valOf(right))))
                    continue;
            }
        } else {
            // n: a chain builds the lower levels first.
            int r = matchTree(node, P->op, const_cast<regset_t *>(A.p()), S.p(), LW.p());
            if (r == MATCH_SHAPE || r == MATCH_REGS) {
                bits |= r;
                continue;
            }
            const bool allIn = allreg.within(A);
            if (r & MATCH_REGS) {
                if (ctx->callClobber && !allIn) {
                    bits |= r;
                    break;
                }
                if (!needed().within(A)) {
                    bits |= r;
                    continue;
                }
                RS Wr = (kind == CGEN_KIND_LEFT && !P->leftReg) ? W : LW;
                r = matchTree(node, P->op, const_cast<regset_t *>(A.p()), S.p(), Wr.p());
                if (r) {
                    bits |= r;
                    continue;
                }
            } else if (r) {
                bits |= r;
                if (ctx->callClobber && !allIn)
                    break;
                continue;
            }
            if (isMachine(P->resultReg)) {
                const bool cls = P->resultReg >= CLBASE;
                const RS from = (cls || (flags & CGEN_F_LEFTRES)) ? A : A - valOf(node) - keepOf(node);
                if (!regSelectFor(from.p(), nullptr, nullptr, P->resultReg, true)) {
                    const uint32_t x = regSelect(A.p(), P->resultReg);
                    RS A2 = A - setOf(x);
                    r = x ? matchTree(node, P->op, A2.p(), S.p(), LW.p()) : MATCH_REGS;
                    if (r) {
                        need(resAll);
                        bits |= MATCH_REGS;
                        continue;
                    }
                }
            }
        }

        // o: push the level.
        const bool withLeft = base && P->leftState && left;
        const trees_node_t *operand = withLeft ? left : node;
        uint32_t reg = 0;
        if (P->resultReg) {
            trees_node_t *rchild = base && P->rightState ? right : nullptr;
            const RS survive = R | ((flags & CGEN_F_RIGHTRES) ? RS() : keepOf(rchild)) | keepOf(operand);
            const RS rightVal = (flags & CGEN_F_RIGHTRES) || !(base && P->rightState) ? RS() : valOf(right);
            if (flags & CGEN_F_LEFTRES) {
                const RS from = A - survive - rightVal;
                reg = regSelectFor(from.p(), node->t_valregs, kind == CGEN_KIND_ALLOC ? W.p() : nullptr, P->resultReg,
                                   false);
            } else {
                const RS from = A - survive - valOf(operand) - rightVal;
                reg = kind == CGEN_KIND_ALLOC ? regSelectFor(from.p(), nullptr, W.p(), P->resultReg, true)
                                              : regSelect(from.p(), P->resultReg);
            }
            if (!reg) {
                if (kind != CGEN_KIND_ALLOC)
                    need(resAll);
                bits |= MATCH_WANT;
                continue;
            }
        }
        const uint32_t i = node->t_npat;
        if (i >= TREES_NREGLEVELS) {
            bits |= MATCH_SHAPE;
            continue;
        }
        const RS usedBefore = usedOf(node);
        node->t_reg[i] = reg;
        node->t_pat[i] = static_cast<int16_t>(k);
        node->t_npat = i + 1;
        node->t_scratch[i] = 0;
        if (P->scratchReg) {
            uint32_t s = regSelect(S.p(), P->scratchReg);
            if (!s) {
                const RS from = A - (valOf(node) | keepOf(node));
                s = regSelect(from.p(), P->scratchReg);
            }
            if (!s) {
                popLevel(node, i);
                bits |= MATCH_WANT;
                continue;
            }
            node->t_scratch[i] = s;
        }
        node->t_ret[i] = 0;
        const uint32_t ret = nodeResultReg(node);
        node->t_ret[i] = ret;
        if (isTemp(P->leftReg) && ((ret == 0 && node->t_op != REG) || isMachine(ret))) {
            popLevel(node, i);
            bits |= MATCH_REGS;
            continue;
        }
        nodeValueRegs(node);
        RS used = usedOf(node);
        if (reg && reg < TEMPREG)
            used = used | setOf(reg);
        used = used | scrSet;
        if (flags & CGEN_F_CALL) {
            used = used | calleeRegs(node);
            if ((((usedBefore - allreg) & RS(node->t_leafregs)) - A).empty() == false) {
                popLevel(node, i);
                bits |= MATCH_REGS;
                continue;
            }
        }
        if (i == 0 && base)
            used = used | usedOf(P->leftState ? left : nullptr) | usedOf(P->rightState ? right : nullptr);
        setStore(&node->t_used, used);
        // p: where the caller wants the value.
        if (!W.empty() && isMachine(ret) && !setOf(ret).within(W)) {
            if (needed().empty())
                need(W);
            popLevel(node, i);
            bits |= MATCH_WANT;
            continue;
        }
        // Taken.
        addTo(&node->t_used, clob | RS(node->t_leafregs));
        if (node->t_op == CALLARGS && node->t_args) {
            for (uint32_t a = 0; a < vec_size(node->t_args); a++) {
                auto *arg = static_cast<trees_node_t *>(vec_elementAt(node->t_args, a));
                if (!arg)
                    continue;
                addTo(&node->t_used, usedOf(arg));
                addTo(&node->t_valregs, valOf(arg));
                addTo(&node->t_keepregs, keepOf(arg));
            }
        }
        node->t_state = state;
        return 0;
    }
    if (exhausted && list.droppedAtEnd) {
        if (node->t_npat < TREES_NPATLEVELS)
            node->t_pat[node->t_npat] = static_cast<int16_t>(list.last);
        match_stats.pattern = list.last;
        bits |= MATCH_SHAPE;
    }
    int ans = bits;
    if (ans & ~MATCH_SHAPE)
        ans &= ~MATCH_SHAPE;
    if (!ans)
        ans = 7;
    if (R.empty() && !W.empty()) {
        ans &= ~MATCH_WANT;
        if (!ans)
            ans = MATCH_REGS;
    }
    return -ans;
}

} // namespace

int matchTree(trees_node_t *node, uint32_t state, regset_t *A, regset_t *R, regset_t *W)
{
    if (ctx->depth++ > MAX_DEPTH)
        alert_fatal(701);
    const MemoKey key = memoKey(node, state, A, R, W);
    if (const MemoSlot *m = ctx->memo.lookup(key)) {
        ctx->depth--;
        if (!m->hasNeeded)
            return m->code;
        need(m->needed);
        return MATCH_REGS;
    }
    int r = matchNode(node, state, RS(A), RS(R), RS(W));
    if (r < 0) {
        // A failure: remembered, with the needed set when short of registers.
        r = -r;
        if (node->t_op == ADDROF)
            need(RS(node->t_leafregs));
        MemoSlot *m = ctx->memo.insert(key);
        m->code = r;
        m->hasNeeded = (r & MATCH_REGS) != 0;
        if (m->hasNeeded)
            m->needed = needed();
    }
    // Argument-list outcomes (r > 0) are not remembered: the list may have
    // been reordered.
    ctx->depth--;
    return r;
}

namespace {

int matchFrom(trees_node_t *node, uint32_t state, regset_t *available, bool prepared)
{
    if (!ctx)
        ctx = new Context;
    match_stats.matches++;
    ctx->memo.clear();
    bitset_clear(&regNeeded);
    ctx->callClobber = false;
    if (!node || node->t_op == ASMNODE)
        return 0;
    nodeSetMsgPos(node);
    if (!prepared)
        matchPrepare(node);
    // No pattern of the state has the node's operator at its root: the
    // common outcome of the rewrite state, told without the matcher (whose
    // failure at an address-of records the leaf registers as needed).
    if (!matchRuns(node, state))
        return MATCH_SHAPE;
    RS none;
    return matchTree(node, state, available, none.p(), none.p());
}

} // namespace

bool matchRuns(const trees_node_t *node, uint32_t state)
{
    return node->t_op == CALLARGS || node->t_op == ADDROF || cgen_transition(state, node->t_op);
}

int genMatch(trees_node_t *node, uint32_t state, regset_t *available)
{
    return matchFrom(node, state, available, false);
}

int genMatchPrepared(trees_node_t *node, uint32_t state, regset_t *available)
{
    return matchFrom(node, state, available, true);
}

void genExpr(trees_node_t *tree)
{
    if (!tree || tree->t_op == EMPTY)
        return;
    // The match sets the position itself, of all but in-line assembly.
    if (tree->t_op == ASMNODE)
        nodeSetMsgPos(tree);
    if (genMatch(tree, CGEN_STMT, cg_freeRegs) == 0)
        genStatement(tree);
    else {
        TRACEF("no code for: %s", treePrefixText(tree));
        alert_once(712);
    }
}

bool patTestPredicates(const cgen_pattern_t *p, trees_node_t *node)
{
    if (p->flags & CGEN_F_RANGE)
        return node && node->t_op == CONST && p->constLo <= node->t_val && node->t_val <= p->constHi;
    for (uint32_t i = 0; i < 3 && p->pred[i]; i++) {
        const uint32_t code = p->pred[i];
        trees_node_t *target = node;
        if (code & CGEN_PRED_RIGHT)
            target = node ? node->t_right : nullptr;
        else if (code & CGEN_PRED_LEFT)
            target = node ? node->t_left : nullptr;
        if (!target)
            return false;
        const bool expect = code <= CGEN_PRED_NUM;
        if (predTest(target, code & CGEN_PRED_NUM) != expect)
            return false;
    }
    return true;
}

void regSetConstrain(regset_t **dest, const regset_t *W, uint32_t r)
{
    const RS d = wantedFor(RS(W), r);
    if (d.empty())
        bitset_clear(dest);
    else
        setStore(dest, d);
}

void matchPrepare(trees_node_t *node)
{
    if (!node)
        return;
    // Every match starts from nothing: an operand the chosen rule leaves
    // unmatched (a conversion's type, a constant read in place) must not
    // emit what an earlier match chose for it, perhaps under another
    // operator before a fold rewrote the node in place.
    node->t_npat = 0;
    const uint32_t arity = lexArity(node->t_op);
    if (arity == BINARY)
        __builtin_prefetch(node->t_right);
    RS leaf;
    if (arity == NULLARY || arity == RESW) {
        node->t_height = 1;
        if (node->t_op == ID && node->t_sym && node->t_sym->s_reg)
            leaf = setOf(node->t_sym->s_reg);
        else if (node->t_op == REG)
            leaf = setOf(static_cast<uint32_t>(node->t_val));
    } else if (arity == UNARY) {
        matchPrepare(node->t_left);
        const uint32_t h = node->t_left ? node->t_left->t_height : 0;
        node->t_height = node->t_op == ADDROF ? h : h + 1;
        leaf = node->t_left ? RS(node->t_left->t_leafregs) : RS();
    } else {
        matchPrepare(node->t_left);
        matchPrepare(node->t_right);
        const uint32_t lh = node->t_left ? node->t_left->t_height : 0;
        const uint32_t rh = node->t_right ? node->t_right->t_height : 0;
        node->t_height = (lh > rh ? lh : rh) + 1;
        leaf = (node->t_left ? RS(node->t_left->t_leafregs) : RS()) |
               (node->t_right ? RS(node->t_right->t_leafregs) : RS());
    }
    if (node->t_op == CALLARGS && node->t_args)
        for (uint32_t i = 0; i < vec_size(node->t_args); i++)
            if (auto *arg = static_cast<trees_node_t *>(vec_elementAt(node->t_args, i))) {
                matchPrepare(arg);
                leaf = leaf | RS(arg->t_leafregs);
            }
    setStore(&node->t_leafregs, leaf);
}

regset_t *templateRegs(trees_node_t *node, uint32_t level, uint32_t *named)
{
    RS out;
    uint32_t last = 0;
    collectRegs(node, level, &out, &last, 0);
    if (named)
        *named = last;
    regset_t *set = bitset_new();
    setStore(&set, out);
    return set;
}

uint32_t nodeResultReg(trees_node_t *node)
{
    if (!node || !node->t_npat)
        return 0;
    const uint32_t level = node->t_npat - 1;
    const cgen_pattern_t *p = cgen_pattern(node->t_pat[level]);
    switch (p->flags & CGEN_KIND) {
    case CGEN_KIND_LEFT:
        return level ? node->t_ret[level - 1] : topRet(node->t_left);
    case CGEN_KIND_RIGHT:
        return topRet(node->t_right);
    case CGEN_KIND_ALLOC:
        return node->t_reg[level];
    case CGEN_KIND_VAR:
        return varReg(node);
    case CGEN_KIND_NONE:
        return 0;
    case CGEN_KIND_SCRATCH:
        return node->t_scratch[level];
    default: {
        RS set;
        uint32_t named = 0;
        collectRegs(node, level, &set, &named, 0);
        if (patternScan(static_cast<uint32_t>(node->t_pat[level])).namesPlace)
            return named;
        const uint32_t own = node->t_reg[level];
        if (own && set != setOf(named) && regSelect(set.p(), own) == own)
            return own;
        return named;
    }
    }
}

void nodeValueRegs(trees_node_t *node)
{
    const uint32_t top = node->t_npat - 1;
    const cgen_pattern_t *p = cgen_pattern(node->t_pat[top]);
    const uint64_t f = p->flags;
    const bool fromLeft = p->op < CGEN_FIRST_NT && p->leftState && node->t_left;
    RS opVal, opKeep;
    uint32_t opRet;
    if (fromLeft) {
        opVal = valOf(node->t_left);
        opKeep = keepOf(node->t_left);
        opRet = topRet(node->t_left);
    } else {
        opVal = valOf(node);
        opKeep = keepOf(node);
        opRet = top ? node->t_ret[top - 1] : 0;
    }
    RS val, keep;
    if (f & CGEN_F_LSETS) {
        val = val | opVal;
        keep = keep | opKeep;
    }
    if (f & CGEN_F_LEFTVAL)
        val = val | setOf(opRet);
    trees_node_t *right = p->op < CGEN_FIRST_NT && p->rightState ? node->t_right : nullptr;
    if (f & CGEN_F_RSETS) {
        val = val | valOf(right);
        keep = keep | keepOf(right);
    }
    if ((f & CGEN_F_RIGHTVAL) && right)
        val = val | setOf(topRet(right));
    if ((f & CGEN_F_RESVAL) && node->t_reg[top] && node->t_reg[top] < TEMPREG)
        val = val | setOf(node->t_reg[top]);
    if (f & CGEN_F_KEEPSCRATCH)
        keep = keep | setOf(node->t_scratch[top]);
    if (f & CGEN_F_VARVAL)
        val = val | setOf(varReg(node));
    if (f & CGEN_F_VALREGS) {
        RS named;
        uint32_t last = 0;
        collectRegs(node, top, &named, &last, 0);
        val = val | named;
    }
    setStore(&node->t_valregs, val);
    setStore(&node->t_keepregs, keep);
}

void nodeOperandRegs(trees_node_t *node)
{
    if (!node || node->t_npat)
        return;
    RS val, keep;
    for (trees_node_t *c : {node->t_left, node->t_right}) {
        if (!c)
            continue;
        nodeOperandRegs(c);
        val = val | valOf(c);
        keep = keep | keepOf(c);
    }
    setStore(&node->t_valregs, val);
    setStore(&node->t_keepregs, keep);
}

void callRegsUsed(regset_t **set, trees_node_t *node)
{
    if (!node || (node->t_op != CALL && node->t_op != CALLZAP))
        return;
    trees_node_t *callee = node->t_left;
    if (callee && callee->t_op == ID && callee->t_sym) {
        sym_symbol_t *fn = symLevelCopy(callee->t_sym, intlevel);
        bitset_union(set, fn ? fn->s_regs : callee->t_sym->s_regs);
        return;
    }
    regset_t *targets = node->t_point ? pointTargetRegs(node->t_point) : nullptr;
    bitset_union(set, targets ? targets : regSetOf(REG_ALLREG));
}

// ------------------------------------------------------- kept matches

namespace {

// Bits others set after a match that no match reads.
constexpr uint32_t KEPT_IGNORED = MATCH_RECURSIVE | NODE_NOCODE;
// The symbol's "stored in memory" bit that a register assignment clears
// (S2_INMEM without the bit it shares): no match reads it.
constexpr uint64_t KEPT_IGNORED_SYM = S2_INMEM & ~S2_NEEDMEM;

// What a match reads of a node.
struct KeptInputs {
    uint32_t op, flag, ptlevel, symReg;
    trees_node_t *left, *right;
    sym_type_t *type, *symType;
    int64_t val;
    sym_symbol_t *sym, *memb;
    sym_point_t *point;
    sym_varspace_t *symSpace;
    uint64_t symFlags, symFlags2, fval;
    RS callee; // the registers a call may change

    void read(trees_node_t *n)
    {
        op = n->t_op;
        flag = n->t_flag & ~KEPT_IGNORED;
        ptlevel = n->t_ptlevel;
        left = n->t_left;
        right = n->t_right;
        type = n->t_type;
        val = n->t_val;
        sym = n->t_sym;
        symReg = sym ? sym->s_reg : 0;
        symFlags = sym ? sym->s_flags : 0;
        symFlags2 = sym ? sym->s_flags2 & ~KEPT_IGNORED_SYM : 0;
        symType = sym ? sym->s_type : nullptr;
        symSpace = sym ? sym->s_space : nullptr;
        memb = n->t_memb;
        point = n->t_point;
        std::memcpy(&fval, &n->t_fval, sizeof fval);
        callee = n->t_op == CALL || n->t_op == CALLZAP ? calleeRegs(n) : RS();
    }
    bool operator==(const KeptInputs &) const = default;
};

// What it leaves on the node.
struct KeptResult {
    uint32_t state, npat, height, nulls;
    int16_t pat[TREES_NPATLEVELS];
    uint32_t reg[TREES_NREGLEVELS], ret[TREES_NREGLEVELS], scratch[TREES_NREGLEVELS];
    RS used, valregs, keepregs, leafregs;

    void read(const trees_node_t *n)
    {
        state = n->t_state;
        npat = n->t_npat;
        height = n->t_height;
        std::memcpy(pat, n->t_pat, sizeof pat);
        std::memcpy(reg, n->t_reg, sizeof reg);
        std::memcpy(ret, n->t_ret, sizeof ret);
        std::memcpy(scratch, n->t_scratch, sizeof scratch);
        nulls = (n->t_used ? 0u : 1u) | (n->t_valregs ? 0u : 2u) | (n->t_keepregs ? 0u : 4u) |
                (n->t_leafregs ? 0u : 8u);
        used = RS(n->t_used);
        valregs = RS(n->t_valregs);
        keepregs = RS(n->t_keepregs);
        leafregs = RS(n->t_leafregs);
    }
    void putBack(trees_node_t *n) const
    {
        n->t_state = state;
        n->t_npat = npat;
        n->t_height = height;
        std::memcpy(n->t_pat, pat, sizeof pat);
        std::memcpy(n->t_reg, reg, sizeof reg);
        std::memcpy(n->t_ret, ret, sizeof ret);
        std::memcpy(n->t_scratch, scratch, sizeof scratch);
        const auto set = [](regset_t **dst, bool null, const RS &v) {
            if (null) {
                bitset_free(*dst);
                *dst = nullptr;
            } else {
                // An empty set kept is put back as a set, not as none.
                if (!*dst)
                    *dst = bitset_new();
                setStore(dst, v);
            }
        };
        set(&n->t_used, nulls & 1, used);
        set(&n->t_valregs, nulls & 2, valregs);
        set(&n->t_keepregs, nulls & 4, keepregs);
        set(&n->t_leafregs, nulls & 8, leafregs);
    }
    bool operator==(const KeptResult &) const = default;
};

struct KeptNode {
    trees_node_t *node;
    KeptInputs in;
    KeptResult out;
};

// Visits the nodes a match visits, an argument list's in its order; false
// when the visit says so or at a node whose match is not kept: in-line
// assembly, a pre-statement list.
template <typename F> bool eachNode(trees_node_t *n, F &&visit)
{
    if (!n)
        return true;
    if (n->t_op == ASMNODE || (n->t_args && n->t_op != CALLARGS) || !visit(n))
        return false;
    for (uint32_t i = 0; n->t_args && i < vec_size(n->t_args); i++)
        if (!eachNode(static_cast<trees_node_t *>(vec_elementAt(n->t_args, i)), visit))
            return false;
    const uint32_t arity = lexArity(n->t_op);
    if (arity == NULLARY || arity == RESW)
        return true;
    if (!eachNode(n->t_left, visit))
        return false;
    return arity == UNARY || eachNode(n->t_right, visit);
}

} // namespace

struct match_kept_t {
    std::vector<KeptNode> nodes;
    trees_node_t *stmt = nullptr;
    trees_node_t *putBackOn = nullptr; // the statement of the last put back
    uint32_t state = 0, mode = 0;
    RS avail, needed;
    bool availNull = false;

    // Whether the nodes are the kept ones in the kept order, each as it
    // was read; with results, also left as the match left them.
    bool holds(trees_node_t *tree, bool results)
    {
        size_t i = 0;
        const bool all = eachNode(tree, [&](trees_node_t *n) {
            if (i >= nodes.size() || nodes[i].node != n)
                return false;
            KeptInputs in;
            in.read(n);
            if (!(in == nodes[i].in))
                return false;
            if (results) {
                KeptResult out;
                out.read(n);
                if (!(out == nodes[i].out))
                    return false;
            }
            i++;
            return true;
        });
        return all && i == nodes.size();
    }
};

match_kept_t *matchKeptNew()
{
    return new match_kept_t;
}

void matchKeptFree(match_kept_t *k)
{
    delete k;
}

void matchKeep(match_kept_t *k, trees_node_t *stmt, uint32_t state, const regset_t *available)
{
    k->nodes.clear();
    k->stmt = nullptr;
    k->putBackOn = nullptr;
    const bool kept = eachNode(stmt, [k](trees_node_t *n) {
        KeptNode &e = k->nodes.emplace_back();
        e.node = n;
        e.in.read(n);
        e.out.read(n);
        return true;
    });
    if (!stmt || !kept)
        return;
    k->stmt = stmt;
    k->state = state;
    k->mode = modeFlags;
    k->avail = RS(available);
    k->availNull = !available;
    k->needed = needed();
}

bool matchPutBack(match_kept_t *k, trees_node_t *stmt, uint32_t state, const regset_t *available)
{
    trees_node_t *const kept = k->stmt;
    k->stmt = nullptr; // once
    k->putBackOn = nullptr;
    if (!kept || kept != stmt || k->state != state || k->mode != modeFlags || k->availNull != !available ||
        k->avail != RS(available) || !k->holds(stmt, false))
        return false;
    // What matchFrom does besides the match.
    nodeSetMsgPos(stmt);
    for (const KeptNode &n : k->nodes)
        n.out.putBack(n.node);
    bitset_clear(&regNeeded);
    need(k->needed);
    if (db_get_assert_level()) {
        // A fresh match leaves the same.
        const int r = genMatch(stmt, state, const_cast<regset_t *>(available));
        DB_ASSERT(r == 0 && needed() == k->needed && k->holds(stmt, true));
    }
    k->putBackOn = stmt;
    return true;
}

void matchKeepAgain(match_kept_t *k, trees_node_t *stmt)
{
    // The nodes hold what the record holds (checked, then put back), under
    // the state, mode and registers it was kept for: a matchKeep now would
    // read the record it has.
    if (k->putBackOn == stmt)
        k->stmt = stmt;
    k->putBackOn = nullptr;
}
