// The end of pass 1: common symbols, local psect packing, the free address
// ranges of the classes, chain allocation, segments, default catenation,
// reserved symbols, final symbol values and the records that follow.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <tuple>

#include "alert.h"
#include "link.h"

namespace {

// The steps below take few arguments and hand results on through this one shared state: the psect
// list, the master list of free ranges, the segments and the symbol table. placement_end_pass1
// fixes their order, and a step generally relies on the changes earlier ones made here.
link_state_t &L = link_state;

using u64 = uint64_t;

// Traces of -Debug on the standard error stream.
#define TRACE(level, ...)                                                                                             \
    do {                                                                                                              \
        if (L.opt.debug >= (level))                                                                                   \
            fprintf(stderr, __VA_ARGS__);                                                                             \
    } while (0)

// Gives null for a null symbol and also for a psect symbol whose record was handed to a shared
// psect in packLocals, so callers test the result before using it.
link_psect_t *rec(link_sym_t *s)
{
    return s ? s->sy_link : nullptr;
}

bool isClass(const link_sym_t *s)
{
    return s->sy_flags & LS_ISGROUP;
}

// Meaningful for psect symbols: there a set sy_psect names the psect that took this one in. On an
// ordinary symbol the same field is just its psect, or its target when it is a redirect.
bool merged(const link_sym_t *s)
{
    return s->sy_psect != nullptr;
}

bool classHasRanges(const link_sym_t *cls)
{
    return cls && (cls->sy_flags & LS_NOTE);
}

uint8_t spaceOf(const link_psect_t *cls)
{
    return cls ? cls->ps_space : 0;
}

// A result of 0 means that the space has no limit, and the callers test for it before they compare
// or cut.
uint32_t codeLimit(uint8_t space)
{
    for (auto &e : L.codelimit)
        if (e.first == space)
            return e.second;
    return 0;
}

// Rounds up, so 10 by 4 gives 3. A divisor of 0 returns the dividend unchanged, and the 64-bit sum
// keeps values near the 32-bit top from wrapping.
uint32_t ceilDiv(u64 a, u64 b)
{
    return b ? uint32_t((a + b - 1) / b) : uint32_t(a);
}

// Null records and a delta of 0 count as 1, which lets callers divide by the result without a
// test.
uint8_t deltaOf(const link_psect_t *ps)
{
    return ps && ps->ps_delta ? ps->ps_delta : 1;
}

const char *className(const link_psect_t *ps)
{
    return ps->ps_class ? ps->ps_class->sy_name.c_str() : "";
}

// ---- Step 2: common symbols ----

void layOutCommons()
{
    // On entry a common symbol's sy_value is its size; on exit it is its offset in the psect. With
    // ps_offset 5 and ps_reloc 4, commons of sizes 2 and 4 start from a base rounded to 8: the
    // first gets 8, the running total 2 is rounded to 4, and the second gets 12.
    bool any = false;
    for (link_sym_t *s : L.symtab) {
        if (!s || (s->sy_flags & LS_NAMESPACE) || !(s->sy_flags & LS_GLOBAL) || link_symType(s) != OBJ_SYM_COMM)
            continue;
        link_psect_t *ps = rec(s->sy_psect);
        if (!ps)
            continue;
        const bool big = ps->ps_sym->sy_flags & LS_BIGSEG;
        const uint32_t size = s->sy_value;
        // The start of the common area is aligned while nothing has been laid out in it. Later
        // commons must not move it, because earlier symbols already hold offsets counted from it.
        if (!ps->ps_common && ps->ps_reloc && !big)
            ps->ps_offset = ceilDiv(ps->ps_offset, ps->ps_reloc) * ps->ps_reloc;
        // A common is aligned to its own size at most, so small ones leave no large gaps. The test
        // for zero matters: ceilDiv by 0 followed by a multiplication by 0 would reset the running
        // total and lay later commons over earlier ones.
        const uint32_t round = std::min(ps->ps_reloc, size);
        if (!big && round)
            ps->ps_common = ceilDiv(ps->ps_common, round) * round;
        s->sy_value = ps->ps_offset + ps->ps_common;
        ps->ps_common += size;
        // The type changes from common to plain here, so the symbol is treated as an ordinary
        // definition by the later steps.
        s->sy_flags = (s->sy_flags & ~(SYM_TYPE_MASK)) | LS_GLOBAL | OBJ_SYM_NULTY;
        // The test must come before ps_size is set below: it is what puts the psect into the piece
        // list at its first non-empty common and not again at the following ones.
        if (!ps->ps_size && ps->ps_common)
            L.pieces.push_back(ps);
        ps->ps_size = ps->ps_common;
        any = true;
    }
    if (any)
        link_endPieces();
}

// ---- Step 3: defaults and packing of local psects ----

void packLocals()
{
    // Local psects of classes without ranges are joined under shared psects made here. The search
    // is first fit, in the order in which the shared ones were created.
    std::vector<link_sym_t *> shared;
    for (size_t i = 0; i < L.psects.size(); i++) {
        link_sym_t *s = L.psects[i];
        link_psect_t *ps = rec(s);
        if (!ps)
            continue;
        if (!ps->ps_delta)
            ps->ps_delta = 1;
        // The tighter of the psect's own limit and the code limit of its space wins, where 0
        // stands for no limit on either side.
        const uint32_t lim = codeLimit(ps->ps_space);
        if (lim && (!ps->ps_limit || lim < ps->ps_limit))
            ps->ps_limit = lim;
        if ((s->sy_flags & (LS_GLOBAL | LS_ISGROUP)) || merged(s) || classHasRanges(ps->ps_class))
            continue;
        link_sym_t *into = nullptr;
        // To join, name, class, maximum size and alignment must agree and the joined size must
        // stay within ps_maxsize. With a maximum of 0x100, a shared psect of 0xC0 bytes refuses a
        // local one of 0x50, since that makes 0x110, and the local one starts another shared
        // psect.
        for (link_sym_t *sh : shared) {
            link_psect_t *sp = rec(sh);
            if (sh->sy_name == s->sy_name && sp->ps_class == ps->ps_class && sp->ps_maxsize == ps->ps_maxsize &&
                sp->ps_reloc == ps->ps_reloc && u64(ps->ps_offset) + sp->ps_offset <= sp->ps_maxsize) {
                into = sh;
                break;
            }
        }
        if (into) {
            link_psect_t *sp = rec(into);
            // For a merged psect ps_base is its offset inside the shared one, not an address.
            // placement_end_pass1 adds it to the psect's symbols when it moves them over.
            ps->ps_base = sp->ps_offset;
            sp->ps_offset += ps->ps_offset;
            s->sy_psect = into;
            ps->ps_state = PS_PLACED;
            continue;
        }
        // A new shared psect takes over the record, in the local one's place.
        link_sym_t *sh = new link_sym_t();
        sh->sy_name = s->sy_name;
        sh->sy_flags = (s->sy_flags & ~SYM_TYPE_MASK) | LS_PSECT | LS_SHARED;
        sh->sy_file = s->sy_file;
        sh->sy_module = s->sy_module;
        sh->sy_seq = ++L.seq;
        // The record changes owner, so both links and ps_sym have to be switched together.
        // Afterwards rec() of the local symbol is null; its contents sit at offset 0 of the shared
        // psect, so its symbols need no shift.
        sh->sy_link = ps;
        ps->ps_sym = sh;
        s->sy_link = nullptr;
        s->sy_psect = sh;
        L.locals.push_back(sh);
        // The shared symbol takes the list slot of the local one, which keeps the psect order and
        // prevents the same record from being visited twice.
        L.psects[i] = sh;
        shared.push_back(sh);
    }
}

// ---- Step 4: the master free list ----

bool keepRange(std::vector<link_range_t> &list, const link_range_t &in);

// The kept ranges of one class at one link-to-load offset, by low address:
// a new range inside one of them adds nothing. The longest one bounds how
// far back a range holding the new one can start, so a long list of
// repeated copies costs a look-up each.
struct rangeGroup_t {
    std::multimap<uint32_t, std::pair<u64, uint32_t>> byLow; // low -> end, overrun
    u64 longest = 0;
};

// Tells whether a kept range covers the new one with at least the same overrun. A holder must
// reach the new end and is no longer than the longest kept one, so it starts no lower than end
// minus longest: with longest 0x100 and a new range 0x480 to 0x4A0, the search starts at 0x3A0 and
// stops after 0x480.
bool heldBy(const rangeGroup_t &g, const link_range_t &r)
{
    const u64 end = u64(r.low) + r.length;
    const u64 from = end > g.longest ? end - g.longest : 0;
    for (auto it = g.byLow.lower_bound(uint32_t(std::min<u64>(from, r.low))); it != g.byLow.end() && it->first <= r.low;
         ++it)
        if (it->second.first >= end && it->second.second >= r.overrun)
            return true;
    return false;
}

// Fills L.master from the ranges of the classes in class order, marks the ranges that are to be
// filled from the top, and then takes out the absolute data areas. Class capacities grow on the
// way, through keepRange.
void buildMasterList()
{
    TRACE(2, "Building master list\n");
    std::map<std::pair<const link_psect_t *, uint32_t>, rangeGroup_t> kept;
    for (link_sym_t *cls : L.classOrder)
        for (const link_range_t &r : rec(cls)->ps_ranges) {
            // Ranges are compared within one class and one distance between link and load address.
            // The unsigned difference may wrap, which does no harm as it serves as a key.
            rangeGroup_t &g = kept[{r.cls, r.load - r.low}];
            // The order of the two tests matters, because keepRange adds to the list and to the
            // class's capacity. A range that is already held must not get that far.
            if (heldBy(g, r) || !keepRange(L.master, r))
                continue;
            // The group records the range as keepRange stored it, perhaps cut at the code limit.
            // Recording the uncut input would make later ranges look held by addresses that are
            // not in the list.
            const link_range_t &k = L.master.back();
            g.byLow.emplace(k.low, std::make_pair(u64(k.low) + k.length, k.overrun));
            g.longest = std::max<u64>(g.longest, k.length);
        }
    // A range that another range of its space ends inside runs to the top
    // of that one: the ends of each space, sorted, answer it.
    std::map<uint8_t, std::vector<u64>> ends;
    for (const link_range_t &r : L.master)
        ends[spaceOf(r.cls)].push_back(u64(r.load) + r.length);
    for (auto &e : ends)
        std::sort(e.second.begin(), e.second.end());
    for (link_range_t &r : L.master) {
        const std::vector<u64> &v = ends[spaceOf(r.cls)];
        // Finds the lowest end above the start of this range. With A from 0 to 0x400 and B from
        // 0x100 to 0x200, A finds 0x200, which lies below its own end, and is marked; B finds its
        // own end and is not. Equal ends do not mark a range.
        const auto it = std::upper_bound(v.begin(), v.end(), u64(r.load));
        if (it != v.end() && *it < u64(r.load) + r.length)
            r.flags |= LINK_RANGE_TOP;
    }
    // The areas are given as link addresses while link_subRange compares load addresses, hence the
    // mapping of both ends. The end passed is the first address after the area.
    for (const link_dabs_t &d : L.dabs)
        link_subRange(L.master, mapLinkToLoad(d.address, d.space), mapLinkToLoad(d.address + d.size, d.space),
                      d.space);
}

// ---- Steps 7 and 8: chain allocation ----

// "with" lists that lead back to a psect are followed no deeper than the
// number of psects.
void setStates(link_psect_t *ps, uint8_t state, size_t depth = 0)
{
    // Sets the state on the psect and on what hangs below it. allocChain uses this to take back a
    // chain that did not fit, so that its members can be placed afresh.
    ps->ps_state = state;
    if (depth <= L.psects.size())
        for (link_psect_t *c : ps->ps_with)
            setStates(c, state, depth + 1);
}

// Adds the psect's own size to the totals of its children, so 0x100 with children of 0x40 and 0x20
// gives 0x160. It also marks the children as such, which allocBefore sorts by. The sum stops at
// the 32-bit maximum.
uint32_t withTotal(link_psect_t *ps, size_t depth = 0)
{
    u64 t = ps->ps_offset;
    if (depth <= L.psects.size())
        for (link_psect_t *c : ps->ps_with) {
            c->ps_inwith = 1;
            t += withTotal(c, depth + 1);
        }
    ps->ps_withtotal = uint32_t(std::min<u64>(t, UINT32_MAX));
    return ps->ps_withtotal;
}

// Keeps the highest end seen for a space. A new space is refused with an alert once the table is
// full, while spaces already in it go on being updated.
void noteSpaceUse(uint8_t space, uint32_t end)
{
    for (auto &e : L.spaceUsage)
        if (e.first == space) {
            e.second = std::max(e.second, end);
            return;
        }
    if (L.spaceUsage.size() >= LINK_SPACE_USAGE_MAX) {
        alert(525, unsigned(space));
        return;
    }
    L.spaceUsage.push_back({space, end});
}

// The children of ps into list, within the maxsize block holding address a.
size_t allocDepth;

// Places the psects of the "with" list through allocChain, which calls back here for their own
// children. It stops at the first child that does not fit; taking back the ones already placed is
// left to the caller.
bool allocChildren(std::vector<link_range_t> &list, link_psect_t *ps, uint32_t a, bool top, bool reverse)
{
    if (ps->ps_with.empty())
        return true;
    // A "with" list that leads back to itself would recurse without end. Beyond as many levels as
    // there are psects the attempt counts as failed.
    if (allocDepth > L.psects.size())
        return false;
    // The counter is tied to a local object so that it drops again on each way out, including the
    // early return when a child fails.
    struct depth_t {
        depth_t() { allocDepth++; }
        ~depth_t() { allocDepth--; }
    } depth;
    uint32_t lo = 0, hi = UINT32_MAX;
    // Children must fall into the same ps_maxsize block as the parent. With a maximum of 0x80 and
    // address 0x195 the block starts at 0x180, so the bounds are 0x180 and 0x1FF; a delta of 2
    // turns them into 0x300 and 0x3FE. The upper bound is inclusive.
    if (ps->ps_maxsize) {
        const u64 base = u64(a) - a % ps->ps_maxsize;
        lo = uint32_t(std::min<u64>(base * deltaOf(ps), UINT32_MAX));
        hi = uint32_t(std::min<u64>((base + ps->ps_maxsize - 1) * deltaOf(ps), UINT32_MAX));
    }
    const size_t n = ps->ps_with.size();
    for (size_t k = 0; k < n; k++) {
        link_psect_t *c = ps->ps_with[reverse ? n - 1 - k : k];
        if (!allocChain(list, c, lo, hi, top))
            return false;
    }
    return true;
}

// ---- Step 10: segments ----

uint32_t evalSelector(uint32_t segno, uint32_t load, uint32_t link)
{
    // The expression is worked strictly from left to right without precedence. A letter replaces
    // the value so far, and an operator applies the number after it: "A/4+2" with a load address
    // of 0x100 gives 0x40 and then 0x42.
    const char *p = L.opt.G.c_str();
    uint32_t v = 0;
    while (*p) {
        const char c = *p++;
        switch (c) {
        case 'A': case 'a': v = load; continue;
        case 'K': case 'k': v = link; continue;
        case 'N': case 'n': v = segno; continue;
        case '+': case '-': case '/': case '*': case 'x': case 'X': {
            uint32_t n = 0;
            if (!link_parseNumber(&p, &n) || (c == '/' && n == 0))
                alert(435, L.opt.G.c_str());
            if (c == '+') v += n;
            else if (c == '-') v -= n;
            else if (c == '/') v /= n;
            else v *= n;
            continue;
        }
        default:
            alert(435, L.opt.G.c_str());
            return v;
        }
    }
    return v;
}

// Without -G the selector is the load address in units of the alignment, so 0x1230 with an
// alignment of 0x10 gives 0x123. An alignment of 0 leaves the address as it is.
uint32_t selectorOf(uint32_t segno, link_psect_t *ps, uint32_t load, uint32_t link)
{
    if (!L.opt.hasG)
        return ps->ps_reloc ? load / ps->ps_reloc : load;
    return evalSelector(segno, load, link);
}

}

// Turns a placed psect and its chained children into segments. It needs ps_load, ps_base and
// ps_words to be set, and it widens the bounds of the class, from which the class's __L and __H
// symbols are later made.
void link_segmentPsect(link_psect_t *ps)
{
    if (ps->ps_class && ps->ps_words) {
        link_psect_t *c = rec(ps->ps_class);
        const uint32_t end = ps->ps_base + ps->ps_words;
        // Low above high is the mark of a class in which nothing has been placed, so the first
        // psect sets both bounds instead of widening them. The high bound is the address just
        // after the last psect.
        if (c->ps_low > c->ps_high) {
            c->ps_low = ps->ps_base;
            c->ps_high = end;
        } else {
            c->ps_low = std::min(c->ps_low, ps->ps_base);
            c->ps_high = std::max(c->ps_high, end);
        }
    }
    // The state changes before the children are visited, because that is what makes a loop back to
    // this psect stop.
    ps->ps_state = PS_SEGMENTED;
    const uint32_t len = ceilDiv(ps->ps_offset, ps->ps_scale);
    const std::string cls = className(ps);
    link_seg_t *grow = nullptr;
    // A psect that starts exactly where a segment of the same space, class and delta ends extends
    // it: a segment at 0x100 of length 0x20 takes in a psect loaded at 0x120. A gap or an overlap
    // leads to a new segment.
    for (link_seg_t &g : L.segs)
        if (g.space == ps->ps_space && g.cls == cls && g.delta == deltaOf(ps) && u64(g.load) + g.length == ps->ps_load) {
            grow = &g;
            break;
        }
    if (grow) {
        grow->length += len;
        ps->ps_selector = grow->selector;
    } else {
        TRACE(1, "New seg: %s @%X + %X/%X\n", ps->ps_sym->sy_name.c_str(), ps->ps_load, len, unsigned(deltaOf(ps)));
        link_seg_t g;
        g.length = len;
        g.load = ps->ps_load;
        g.link = ps->ps_base;
        g.sg_seq = ++L.seq;
        g.sg_name = ps->ps_sym->sy_name;
        // Segment names must differ, so a name already in use gets the segment's sequence number
        // appended, which is fresh from L.seq.
        for (const link_seg_t &o : L.segs)
            if (o.sg_name == g.sg_name) {
                g.sg_name += "%" + std::to_string(g.sg_seq);
                break;
            }
        // A selector given beforehand is kept. Otherwise the segment number used is the count
        // before the push below, which is also the index the new segment gets.
        g.selector = ps->ps_selector ? ps->ps_selector
                                     : selectorOf(uint32_t(L.segs.size()), ps, ps->ps_load, ps->ps_base);
        g.cls = cls;
        g.space = ps->ps_space;
        g.delta = deltaOf(ps);
        ps->ps_selector = g.selector;
        L.segs.push_back(g);
    }
    // A child in state 2 is segmented once; a loop of "with" lists ends there.
    for (link_psect_t *c : ps->ps_with)
        if (c->ps_state == PS_CHAINED)
            link_segmentPsect(c);
}

namespace {

// Decides who gets free space first: psects already placed, then higher space numbers, then
// classes with less capacity, then psects that are in no "with" list, then those with children,
// then larger totals. Small classes are thus served before roomier ones can use up ranges they
// have in common.
bool allocBefore(const link_psect_t *a, const link_psect_t *b)
{
    const bool pa = a->ps_state != PS_UNPLACED, pb = b->ps_state != PS_UNPLACED;
    if (pa != pb)
        return pa;
    if (a->ps_space != b->ps_space)
        return a->ps_space > b->ps_space;
    if (a->ps_class && b->ps_class && rec(a->ps_class)->ps_capacity != rec(b->ps_class)->ps_capacity)
        return rec(a->ps_class)->ps_capacity < rec(b->ps_class)->ps_capacity;
    if (a->ps_inwith != b->ps_inwith)
        return !a->ps_inwith;
    const bool wa = !a->ps_with.empty(), wb = !b->ps_with.empty();
    if (wa != wb)
        return wa;
    if (a->ps_withtotal != b->ps_withtotal)
        return a->ps_withtotal > b->ps_withtotal;
    if (a->ps_with.size() != b->ps_with.size())
        return a->ps_with.size() > b->ps_with.size();
    // The sequence number breaks remaining ties, later psects first, which makes the order
    // independent of how the list was built.
    return a->ps_sym->sy_seq > b->ps_sym->sy_seq;
}

// Places the psects of classes with ranges, and chains with children, in the order of allocBefore.
// Totals and child marks need a loop of their own, since a child may stand before its parent in
// L.psects and the sort reads both.
void allocateAll()
{
    std::vector<link_psect_t *> list;
    for (link_sym_t *s : L.psects) {
        link_psect_t *ps = rec(s);
        if (!ps || isClass(s) || (s->sy_flags & LS_ABS) || merged(s))
            continue;
        if (!ps->ps_with.empty())
            withTotal(ps);
    }
    for (link_sym_t *s : L.psects) {
        link_psect_t *ps = rec(s);
        if (!ps || isClass(s) || (s->sy_flags & LS_ABS) || merged(s))
            continue;
        // A psect without children is listed if it is unplaced and its class has ranges. One with
        // children is listed even when it has a place itself, because its children may still need
        // one.
        if (ps->ps_with.empty() ? ps->ps_state == PS_UNPLACED && classHasRanges(ps->ps_class)
                                : ps->ps_state != PS_SEGMENTED)
            list.push_back(ps);
    }
    if (!list.empty())
        L.largestSeen = 0;
    std::stable_sort(list.begin(), list.end(), allocBefore);
    for (link_psect_t *ps : list) {
        // The state is tested again because an entry may have been placed in the meantime as the
        // child of an earlier one.
        if (!(ps->ps_state == PS_UNPLACED || (!ps->ps_with.empty() && ps->ps_state != PS_SEGMENTED)))
            continue;
        if (!allocChain(L.master, ps, 0, UINT32_MAX, false)) {
            const uint8_t d = deltaOf(ps);
            alert(1347, ceilDiv(ps->ps_offset, d), ceilDiv(ps->ps_withtotal, d), ps->ps_sym->sy_name.c_str(),
                  className(ps), static_cast<unsigned long>(L.largestSeen));
            if (ps->ps_space == 0 && L.opt.acfsm && !L.acfsmIssued) {
                L.acfsmIssued = true;
                alert_once_noline(L.opt.acfsm);
            }
            // The mark stops defaultCatenate from giving its own alert for a psect whose failure
            // has just been reported.
            ps->ps_sym->sy_flags2 |= LS2_FAILED;
        } else if (ps->ps_state == PS_CHAINED) {
            link_segmentPsect(ps);
        }
    }
}

// ---- Steps 11 to 13 ----

void defaultCatenate(link_psect_t *ps)
{
    // Places a psect at the running link and load cursors, which perPsect uses for psects that got
    // no place by class ranges or options. The order of the calls therefore decides the addresses.
    link_sym_t *s = ps->ps_sym;
    if (s->sy_flags & LS_ABS) {
        ps->ps_state = PS_PLACED;
        return;
    }
    if (ps->ps_offset && !(s->sy_flags2 & LS2_FAILED))
        alert(526, s->sy_name.c_str(), link_inputName(s->sy_file, s->sy_module));
    // The two cursors are tied by the scale, so a change of scale restarts the link cursor from
    // the load cursor: load cursor 0x100 with a new scale of 2 gives link cursor 0x200.
    if (ps->ps_scale != L.curScale) {
        L.linkCursor = ps->ps_scale * L.loadCursor;
        L.curScale = ps->ps_scale;
    }
    if (ps->ps_reloc) {
        // The link cursor is aligned to scale times alignment and the load cursor to the alignment
        // alone, which keeps them in step. With scale 2 and alignment 4, link 0x202 becomes 0x208
        // and load 0x101 becomes 0x104.
        const u64 al = u64(ps->ps_scale) * ps->ps_reloc;
        L.linkCursor = uint32_t((L.linkCursor + al - 1) / al * al);
        if (!(s->sy_flags & LS_BIGSEG))
            L.loadCursor = ceilDiv(L.loadCursor, ps->ps_reloc) * ps->ps_reloc;
    }
    ps->ps_base = L.linkCursor;
    ps->ps_load = L.loadCursor;
    TRACE(1, "%s: DefCat: %X/%X (%X)\n", s->sy_name.c_str(), ps->ps_base, ps->ps_load, ps->ps_offset);
    L.linkCursor += ps->ps_offset;
    const uint32_t bytes = ceilDiv(ps->ps_offset, ps->ps_scale);
    L.loadCursor += bytes;
    L.highest = std::max(L.highest, ps->ps_base + ps->ps_offset);
    ps->ps_state = PS_PLACED;
    if (bytes) {
        const uint8_t d = deltaOf(ps);
        // link_subRange divides by the delta itself when L.usedD is set, so it is given bytes
        // then. In the other case the division has to be done here.
        if (L.usedD)
            link_subRange(L.master, ps->ps_load, ps->ps_load + bytes, ps->ps_loadspace);
        else
            link_subRange(L.master, ps->ps_load / d, (ps->ps_load + bytes) / d, ps->ps_loadspace);
    }
}

// Defines the reserved symbol when no defined global of the name exists.
void reserve(const std::string &name, link_sym_t *psect, uint32_t value)
{
    // A definition by the program wins over the reserved one. An undefined reference is turned
    // into the definition, and a missing name is entered first.
    link_sym_t *s = link_findGlobal(name.c_str(), 0);
    if (s && link_symType(s) != OBJ_SYM_EXTERN)
        return;
    if (!s)
        s = link_enterGlobal(name.c_str(), 0);
    // The count drops for a name entered just above as well as for one already referred to, so
    // this relies on link_enterGlobal counting a new symbol as undefined.
    L.nundef--;
    s->sy_flags = (s->sy_flags & ~SYM_TYPE_MASK & ~uint32_t(0xFFFF0000)) | LS_GLOBAL | OBJ_SYM_NULTY;
    s->sy_psect = psect;
    s->sy_value = value;
}

// Must run after the psect has its place and before perPsect clears ps_offset. The __L and __H
// values of a psect are offsets, 0 and its size, to which symbolValues later adds the base of a
// psect that is not absolute. Class bounds are addresses already and go to L.absPsect; an empty
// class gives 0 for both.
void reservedSymbols(link_sym_t *s)
{
    link_psect_t *ps = rec(s);
    const std::string &n = s->sy_name;
    if (isClass(s)) {
        // Class bounds only for names the program refers to.
        if (link_findGlobal(("__L" + n).c_str(), 0))
            reserve("__L" + n, L.absPsect, ps->ps_low > ps->ps_high ? 0 : ps->ps_low);
        if (link_findGlobal(("__H" + n).c_str(), 0))
            reserve("__H" + n, L.absPsect, ps->ps_low > ps->ps_high ? 0 : ps->ps_high);
    } else {
        reserve("__L" + n, s, 0);
        reserve("__H" + n, s, ps->ps_offset);
    }
    // The value is the distance from link to load address. symbolValues then adds the link base,
    // so a psect that is not absolute ends with its load address: base 0x100 and load 0x500 store
    // 0x400 here and finish as 0x500.
    if (ps->ps_load != ps->ps_base || (s->sy_flags2 & LS2_PLOAD))
        reserve("__B" + n, s, ps->ps_load - ps->ps_base);
}

void spaceSymbols()
{
    for (unsigned sp = 0; sp < LINK_BOUND_SPACES; sp++)
        if (L.bounds[sp].has) {
            reserve("__Lspace_" + std::to_string(sp), L.absPsect, L.bounds[sp].low);
            reserve("__Hspace_" + std::to_string(sp), L.absPsect, L.bounds[sp].high);
        }
    // The recorded tops must be reserved before the fallback loop below, since reserve leaves
    // names alone that are already defined.
    for (auto &e : L.spaceUsage)
        reserve("__S" + std::to_string(e.first), L.absPsect, e.second);
    // A space that nothing was allocated in still has a usage top for the
    // code that refers to it (the start-up code's __S1 in a program without
    // RAM): the space's low bound, as __Lspace_%d has it.
    for (unsigned sp = 0; sp < LINK_SPACE_USAGE_MAX; sp++) {
        const std::string name = "__S" + std::to_string(sp);
        if (!link_findGlobal(name.c_str(), 0))
            continue;
        const uint32_t low = sp < LINK_BOUND_SPACES && L.bounds[sp].has ? L.bounds[sp].low : 0;
        reserve(name, L.absPsect, low);
    }
}

// Goes through the psects in list order: checks sizes, places what is still unplaced, defines the
// reserved symbols and updates the space bounds. It has to run before symbolValues, which reads
// the bases set here.
void perPsect()
{
    for (size_t i = 0; i < L.psects.size(); i++) {
        link_sym_t *s = L.psects[i];
        link_psect_t *ps = rec(s);
        if (!ps)
            continue;
        // The contents of a merged psect count in the psect that took it in, so it takes no part
        // in the checks and placement below.
        if (merged(s)) {
            ps->ps_offset = 0;
            continue;
        }
        const uint8_t d = deltaOf(ps);
        // The maximum and the limit are in address units, so byte values are divided by the delta
        // first: 0x300 bytes at delta 2 are 0x180 units. The first check is on the size, the
        // second on the end address.
        if (ps->ps_maxsize && ps->ps_maxsize < ps->ps_offset / d) {
            alert(497, s->sy_name.c_str(), static_cast<unsigned long>(ps->ps_offset / d),
                  static_cast<unsigned long>(ps->ps_maxsize));
            L.suppressed = true;
        }
        if (ps->ps_limit && ps->ps_limit < (u64(ps->ps_base) + ps->ps_offset) / d)
            alert(498, s->sy_name.c_str(), static_cast<unsigned long>((u64(ps->ps_base) + ps->ps_offset) / d),
                  static_cast<unsigned long>(ps->ps_limit));
        if (!L.opt.R) {
            if (isClass(s)) {
                // Reaching an unplaced class without ranges places its remaining members one after
                // another, ahead of their own turn in the list. That keeps them together; when
                // their turn comes they are found placed and left alone.
                if (!classHasRanges(s) && ps->ps_state == PS_UNPLACED)
                    for (link_sym_t *m : L.psects) {
                        link_psect_t *mp = rec(m);
                        if (mp && !isClass(m) && mp->ps_class == s && mp->ps_state == PS_UNPLACED)
                            defaultCatenate(mp);
                    }
            } else if (ps->ps_state == PS_UNPLACED) {
                if ((s->sy_flags & LS_ABS) && (s->sy_flags & LS_OVRLD) && (s->sy_flags & LS_FIXED)) {
                    ps->ps_state = PS_PLACED;
                    ps->ps_base = ps->ps_load = ps->ps_low;
                    ps->ps_offset = ps->ps_high;
                    if (!ps->ps_size && ps->ps_high != ps->ps_low)
                        L.pieces.push_back(ps);
                    ps->ps_size = ps->ps_high - ps->ps_low;
                } else if (!(s->sy_flags & LS_NOTE)) {
                    defaultCatenate(ps);
                }
            }
        }
        if (!L.opt.R && !L.opt.F && s != L.absPsect && (s->sy_flags & LS_GLOBAL))
            reservedSymbols(s);
        // With -R no addresses are given out, and a record with the psect's size and its name,
        // ended by a zero byte, is written instead. The name is cut so that the 5 extra bytes
        // still fit.
        if (L.opt.R && !isClass(s)) {
            uint8_t data[OBJ_REC_WRITE_MAX];
            const size_t n = std::min<size_t>(s->sy_name.size(), OBJ_REC_WRITE_MAX - 5);
            link_put32(ps->ps_offset, data);
            memcpy(data + 4, s->sy_name.data(), n);
            data[4 + n] = 0;
            link_recflush();
            link_putrec(OBJ_REC_TEXT, uint16_t(5 + n), data);
        }
        if (ps->ps_space < LINK_BOUND_SPACES) {
            link_state_t::bounds_t &b = L.bounds[ps->ps_space];
            b.has = true;
            b.high = std::max<uint32_t>(b.high, uint32_t((u64(ps->ps_base) + ps->ps_offset) / d));
        }
        // Uses of the size, such as the __H symbol and the space bound, have to stay above this
        // point, as later steps find 0 here.
        ps->ps_offset = 0;
    }
    if (!L.opt.R && !L.opt.F)
        spaceSymbols();
}

// ---- Steps 14 and 15 ----

const char *inputOf(const link_sym_t *s)
{
    return link_inputName(s->sy_file, s->sy_module);
}

// Turns offsets into final link addresses by adding the base of the psect. This must happen once
// per symbol and after merged symbols have moved to the shared psect, whose base is then the right
// one.
void symbolValues()
{
    if (L.opt.R)
        return;
    // Taken before the loop because the loop counts L.nundef down. Testing the counter itself
    // would lose the report for the last undefined symbols.
    const bool report = L.nundef != 0;
    for (link_sym_t *s : L.symtab) {
        if (!s || (s->sy_flags & LS_NAMESPACE))
            continue;
        if (link_symType(s) == OBJ_SYM_EXTERN) {
            if (report)
                alert(L.opt.I ? 2097 : 2096, s->sy_name.c_str(), inputOf(s));
            // An undefined symbol is attached to the absolute psect and keeps its value, so no
            // base is added to it.
            s->sy_psect = L.absPsect;
            L.nundef--;
            continue;
        }
        // For a redirect sy_psect names another symbol and not a psect, so there is no base to
        // add. redirects() resolves these afterwards.
        if (link_symType(s) == OBJ_SYM_REDIRECT || !s->sy_psect)
            continue;
        if (!(s->sy_psect->sy_flags & LS_ABS) && rec(s->sy_psect))
            s->sy_value += rec(s->sy_psect)->ps_base;
    }
}

// Replaces a redirect by its final target and must run after symbolValues, so that the target's
// value is an address. If s has value 4 and goes through a redirect of value 2 to a symbol at
// 0x100, s becomes 0x106.
void redirects()
{
    std::vector<link_sym_t *> chain;
    for (link_sym_t *s : L.symtab) {
        if (!s || (s->sy_flags & LS_NAMESPACE) || link_symType(s) != OBJ_SYM_REDIRECT)
            continue;
        chain.assign(1, s);
        uint32_t sum = s->sy_value;
        link_sym_t *t = s->sy_psect;
        bool loop = false;
        while (t && link_symType(t) == OBJ_SYM_REDIRECT && !(t->sy_flags & LS_NAMESPACE)) {
            // Without this look-up a circle of redirects would keep the walk going for good. The
            // whole chain is searched, since the circle may close on a later member and not on s.
            if (std::find(chain.begin(), chain.end(), t) != chain.end()) {
                loop = true;
                break;
            }
            chain.push_back(t);
            sum += t->sy_value;
            t = t->sy_psect;
        }
        if (loop) {
            alert(479, s->sy_name.c_str());
            s->sy_value = sum;
            continue;
        }
        if (!t)
            continue;
        sum += t->sy_value;
        // The copied flags include the type, so s stops being a redirect. Another chain that
        // reaches s later ends there and adds its finished value.
        s->sy_flags = t->sy_flags;
        s->sy_psect = t->sy_psect;
        s->sy_signature = t->sy_signature;
        s->sy_flags2 = t->sy_flags2;
        s->sy_value = sum;
    }
}

// ---- Step 16 on ----

} // namespace

// Accepts one of the listed letters followed by digits alone: "L12" passes and "L1a" does not. A
// listed letter by itself passes as well, because the digit loop then has nothing to test.
bool link_compilerLabel(const std::string &n)
{
    if (n.empty() || !strchr("klfLSuh", n[0]))
        return false;
    for (size_t i = 1; i < n.size(); i++)
        if (!isdigit(static_cast<unsigned char>(n[i])))
            return false;
    return true;
}

namespace {

void writePsectRecord(link_sym_t *s)
{
    uint32_t flags = s->sy_flags & 0xFFFF & ~uint32_t(LS_SHARED | LS_PSECT);
    // Without -R the addresses are final, so the psect is written as absolute and overlaid. The
    // global flag is dropped unless the psect was absolute before.
    if (!L.opt.R) {
        const bool wasAbs = flags & LS_ABS;
        flags |= LS_ABS | LS_OVRLD;
        if (!wasAbs)
            flags &= ~uint32_t(LS_GLOBAL);
    }
    const size_t n = std::min<size_t>(s->sy_name.size(), OBJ_REC_WRITE_MAX - 3);
    link_recflush();
    uint8_t *p = link_recstart(OBJ_REC_PSECT, uint16_t(n + 3));
    link_put16(flags, p);
    memcpy(p + 2, s->sy_name.data(), n);
    p[2 + n] = 0;
    link_recadvance(uint16_t(n + 3));
}

void writeOutputSymbols()
{
    if (L.opt.S)
        return;
    for (link_sym_t *s : L.symtab) {
        if (!s)
            continue;
        if (!(s->sy_flags & LS_NAMESPACE)) {
            // -X drops symbols that are not global and -Z drops compiler labels. Psects are in the
            // same table but are marked as namespace entries, and take the other branch.
            if ((L.opt.X && !(s->sy_flags & LS_GLOBAL)) || (L.opt.Z && link_compilerLabel(s->sy_name)))
                continue;
            link_writeSymbol(s);
        } else if ((s->sy_flags & LS_PSECT) && !merged(s) && !L.opt.binary) {
            writePsectRecord(s);
        }
    }
    // The signatures follow in a second pass, after the symbol and psect records, and are written
    // just for -R and -F.
    if (L.opt.R || L.opt.F)
        for (link_sym_t *s : L.symtab) {
            if (!s || (s->sy_flags & LS_NAMESPACE) || !(s->sy_flags & LS_INPAGE))
                continue;
            const size_t n = std::min<size_t>(s->sy_name.size(), OBJ_REC_WRITE_MAX - 3);
            uint8_t *p = link_recstart(OBJ_REC_SIGNAT, uint16_t(n + 3));
            link_put16(s->sy_signature, p);
            memcpy(p + 2, s->sy_name.data(), n);
            p[2 + n] = 0;
            link_recadvance(uint16_t(n + 3));
        }
}

void writeSegments()
{
    if (!L.opt.hasG)
        return;
    for (const link_seg_t &g : L.segs) {
        if (!g.length)
            continue;
        // The fixed part is 17 bytes: 16 for length, load, selector, a zero field and link
        // address, and one for the zero byte after the name. Longer names are cut to fit the
        // record.
        const size_t n = std::min<size_t>(g.sg_name.size(), OBJ_REC_WRITE_MAX - 17);
        uint8_t *p = link_recstart(OBJ_REC_SEGMENT, uint16_t(n + 17));
        link_put32(g.length, p);
        link_put32(g.load, p + 4);
        link_put16(g.selector, p + 8);
        link_put16(0, p + 10);
        link_put32(g.link, p + 12);
        memcpy(p + 16, g.sg_name.data(), n);
        p[16 + n] = 0;
        link_recadvance(uint16_t(n + 17));
    }
}

// Compares the non-empty segments of a space in pairs. Ends are exclusive and in 64 bits, so 0x100
// with length 0x20 does not clash with a segment at 0x120; the messages show the last address used
// instead.
void overlaps()
{
    for (size_t i = 0; i < L.segs.size(); i++)
        for (size_t j = i + 1; j < L.segs.size(); j++) {
            const link_seg_t &a = L.segs[i], &b = L.segs[j];
            if (!a.length || !b.length || a.space != b.space)
                continue;
            const u64 ea = u64(a.load) + a.length, eb = u64(b.load) + b.length;
            if (a.load < eb && b.load < ea)
                alert(596, a.sg_name.c_str(), static_cast<unsigned long>(a.load), static_cast<unsigned long>(ea - 1),
                      b.sg_name.c_str(), static_cast<unsigned long>(b.load), static_cast<unsigned long>(eb - 1));
        }
}

} // namespace

namespace {

// Adds a range that no kept range holds, cut at its space's code limit;
// false when nothing of it is below the limit.
bool keepRange(std::vector<link_range_t> &list, const link_range_t &in)
{
    link_range_t r = in;
    const uint8_t space = spaceOf(r.cls);
    // The limit applies to link addresses. With a limit of 0x800, a range at 0x700 of length 0x200
    // is cut to 0x100, and one that starts at 0x800 is refused.
    if (const uint32_t lim = codeLimit(space)) {
        if (r.low >= lim)
            return false;
        if (u64(r.low) + r.length > lim)
            r.length = lim - r.low;
    }
    // The capacity is summed after the cut, so it counts usable space. allocBefore orders classes
    // by it.
    if (r.cls)
        r.cls->ps_capacity += r.length;
    TRACE(1, "Addrange: %s %X/%X/%X < %X\n", r.cls && r.cls->ps_sym ? r.cls->ps_sym->sy_name.c_str() : "", r.load,
          r.length, r.overrun, codeLimit(space));
    list.push_back(r);
    return true;
}

} // namespace

// Does for a list of any origin what buildMasterList does with its groups, by a plain search: a
// range held by one of the same class and the same link-to-load distance, with no smaller overrun,
// is dropped.
void link_addRange(std::vector<link_range_t> &list, const link_range_t &in)
{
    for (const link_range_t &o : list)
        if (o.cls == in.cls && o.low <= in.low && u64(o.low) + o.length >= u64(in.low) + in.length &&
            o.overrun >= in.overrun && o.load - o.low == in.load - in.low)
            return;
    keepRange(list, in);
}

// Takes the load addresses from low up to but not including high out of the ranges of a space.
// Link and load start move together, so the distance between them stays, and the overrun is cut
// where the block reaches into it.
void link_subRange(std::vector<link_range_t> &list, uint32_t low, uint32_t high, uint8_t space)
{
    if (low == high)
        return;
    TRACE(2, "Subrange %X-%X space %d\n", low, high, int(space));
    for (size_t i = 0; i < list.size(); i++) {
        link_range_t &r = list[i];
        if (spaceOf(r.cls) != space)
            continue;
        u64 Lo = low, Hi = high;
        // Ranges are kept in address units when L.usedD is set, so the byte bounds are divided by
        // the delta of the range's class. This is done per range as classes may differ.
        if (L.usedD) {
            const uint8_t d = deltaOf(r.cls);
            Lo /= d;
            Hi /= d;
        }
        const u64 a = r.load, e = u64(r.load) + r.length, o = r.overrun;
        // The block lies inside the range and splits it. Taking 0x140 to 0x160 from a range loaded
        // at 0x100 to 0x200 leaves 0x100 with length 0x40, and 0x160 with length 0xA0. The upper
        // part keeps the overrun; the lower one now ends at used space and has none.
        if (a < Lo && Lo < e && Hi < e) {
            link_range_t part = r;
            part.low = uint32_t(r.low + (Hi - a));
            part.length = uint32_t(e - Hi);
            part.load = uint32_t(Hi);
            part.flags = r.flags;
            r.length = uint32_t(Lo - a);
            r.overrun = 0;
            bool keep = true;
            if (const uint32_t lim = codeLimit(space)) {
                if (part.low >= lim)
                    keep = false;
                else if (u64(part.low) + part.length > lim)
                    part.length = lim - part.low;
            }
            if (keep) {
                // The insertion may move the list's storage, so r must not be used after it. The
                // upper part lands before the lower one, and the extra step of i keeps the loop
                // from visiting the lower one again.
                list.insert(list.begin() + long(i), part);
                i++;
            }
        } else if (a < Lo && Lo < e) {
            r.length = uint32_t(Lo - a);
            r.overrun = 0;
        } else if (a < Lo && e <= Lo) {
            // The range itself is untouched but the block starts in its overrun, which shrinks to
            // the gap: an end at 0x200 with overrun 0x40 and a block from 0x210 leaves 0x10.
            if (Lo < e + o)
                r.overrun = uint32_t(Lo - e);
        } else if (Lo <= a && a < Hi && Hi < e) {
            r.low = uint32_t(r.low + (Hi - a));
            r.length = uint32_t(e - Hi);
            r.load = uint32_t(Hi);
        } else if (Lo <= a && Hi >= e) {
            // A range that is used up stays in the list with length 0 instead of being erased.
            r.length = 0;
            r.overrun = 0;
        }
    }
}

// Maps through a copy of the master list taken at the first call, since ranges cut later would no
// longer cover the addresses already in use. A range at link 0x100 and load 0x500 maps 0x180 to
// 0x580. An address in no range comes back unchanged.
uint32_t mapLinkToLoad(uint32_t address, uint8_t space)
{
    if (!L.mapSnapTaken) {
        L.mapSnapTaken = true;
        for (const link_range_t &r : L.master)
            L.mapSnap.push_back({r.cls, spaceOf(r.cls), deltaOf(r.cls), r.low, r.length, r.load});
    }
    for (const link_state_t::snap_t &e : L.mapSnap) {
        if (e.space != space)
            continue;
        const uint32_t unit = L.usedD ? e.delta : 1;
        const u64 a = address / unit;
        // The end of the range is included so that the exclusive end of a block reaching the
        // range's top maps along with its start.
        if (e.low <= a && a <= u64(e.low) + e.length)
            return uint32_t((u64(e.load) - e.low + a) * unit);
    }
    return address;
}

// Finds a place for the psect and its children within the two inclusive bounds. For an unplaced
// psect the attempts run on a copy of the list, and the caller's list is replaced once the entire
// chain fits.
bool allocChain(std::vector<link_range_t> &list, link_psect_t *ps, uint32_t lowBound, uint32_t highBound, bool top)
{
    L.largestSeen = 0;
    const uint32_t n = ceilDiv(ps->ps_offset, ps->ps_scale);
    // A psect that already has a place is just checked against the bounds, and its children are
    // then placed around it.
    if (ps->ps_state != PS_UNPLACED) {
        if (ps->ps_load < lowBound || u64(ps->ps_load) + n - 1 > highBound)
            return false;
        if (!allocChildren(list, ps, ps->ps_load, top, false)) {
            setStates(ps, PS_UNPLACED);
            return false;
        }
        return true;
    }
    if (u64(n) + lowBound > highBound)
        return false;
    std::vector<link_range_t> work = list;
    for (size_t i = 0; i < work.size(); i++) {
        // A copy and not a reference, because taking the block out of work may insert an entry and
        // move the storage.
        const link_range_t r = work[i];
        if (!ps->ps_class || r.cls != rec(ps->ps_class))
            continue;
        const uint32_t unit = L.usedD ? deltaOf(r.cls) : deltaOf(ps);
        const u64 w = ceilDiv(n, unit);
        L.largestSeen = std::max(L.largestSeen, r.length);
        u64 a, p;
        // An empty psect fits into the first range of its class and takes nothing from it; it
        // still goes on to its children.
        if (n == 0) {
            a = p = 0;
        } else {
            // Bounds come in bytes and ranges in units: 0x300 to 0x3FE with unit 2 become 0x180 to
            // 0x1FF.
            const u64 lo = lowBound / unit, hi = (u64(highBound) - lowBound) / unit + lo;
            const u64 low = r.low, len = r.length, load = r.load, ov = r.overrun;
            const uint32_t align = ps->ps_reloc;
            if (len + ov < w)
                continue;
            // Filling starts from the bottom for a plain range, or when the block is no larger
            // than the overrun, provided the block is shorter than the range. In other cases the
            // block goes to the top, where it can use the overrun.
            if (((!(r.flags & LINK_RANGE_TOP) && !ov && !top) || w <= ov) && w < len) {
                p = low;
                a = load;
                // Alignment goes by the link address, and the load address moves by the same
                // amount: link 0x103 and load 0x203 with alignment 4 become 0x104 and 0x204.
                if (align && p % align) {
                    const u64 d = align - p % align;
                    if (len + ov < d + w)
                        continue;
                    p += d;
                    a += d;
                }
                if (a < lo) {
                    p += lo - a;
                    a = lo;
                }
            } else {
                // The block is set to end with the overrun. A range from 0x100 to 0x140 with
                // overrun 0x10 and a block of 0x20 gives 0x130, so the block ends just before
                // 0x150.
                const u64 e = load + len;
                a = ov + e - w;
                p = ov + low + len - w;
                // With an overrun as large as the block, the start would fall behind the range. It
                // is pulled back to the last unit of the range, as a block has to start inside.
                if (a >= e) {
                    a = e - 1;
                    p = low + len - 1;
                }
                // Slides the block down until its last unit is the upper bound. With the range
                // above, a block of 0x20 and a bound of 0x12F, the start moves from 0x130 to
                // 0x110.
                if (load < hi && w <= hi - load + 1 && hi < a + w - 1) {
                    const u64 na = hi + 1 - w;
                    p -= a - na;
                    a = na;
                }
                // When filling from the top the alignment goes downwards, since going up could
                // leave the overrun. A start that would drop below the range rules the range out.
                if (align && p % align) {
                    const u64 m = p % align;
                    if (p < m || a < m || p - m < low || a - m < load)
                        continue;
                    p -= m;
                    a -= m;
                }
                if (a < lo)
                    continue;
            }
            // The block may run into the overrun, but it starts in the range.
            if (hi < a + w - 1 || p < low || p >= low + len || low + len + ov < p + w)
                continue;
        }
        // Kept only where a second try of the children may need it.
        std::vector<link_range_t> before;
        if (ps->ps_with.size() > 1)
            before = work;
        // Undoes in advance the division that link_subRange makes when L.usedD is set.
        const u64 bytesUnit = L.usedD ? unit : 1;
        if (w)
            link_subRange(work, uint32_t(a * bytesUnit), uint32_t((a + w) * bytesUnit), ps->ps_loadspace);
        if (w)
            noteSpaceUse(ps->ps_loadspace, uint32_t(a + w));
        // Set before the children are tried, so that a "with" list leading back here does not
        // allocate this psect a second time.
        ps->ps_state = PS_CHAINED;
        bool ok = allocChildren(work, ps, uint32_t(a), top, false);
        if (!ok && ps->ps_with.size() > 1) {
            TRACE(1, "%s: UNROLL\n", ps->ps_sym->sy_name.c_str());
            // Frees the children placed in the first try, while this psect keeps its block. The
            // second try takes the children from last to first, which can succeed where the first
            // order left gaps that were too small.
            setStates(ps, PS_UNPLACED);
            ps->ps_state = PS_CHAINED;
            // The second try starts again from the block of ps alone.
            work = before;
            if (w)
                link_subRange(work, uint32_t(a * bytesUnit), uint32_t((a + w) * bytesUnit), ps->ps_loadspace);
            ok = allocChildren(work, ps, uint32_t(a), top, true);
        }
        if (ok) {
            // ps_words stays in units, while the load address is turned back into bytes and the
            // link address is also multiplied by the scale. link_segmentPsect builds on these
            // three.
            ps->ps_words = uint32_t(w);
            ps->ps_load = uint32_t(a * unit);
            ps->ps_base = uint32_t(p * unit * ps->ps_scale);
            list = work;
            return true;
        }
        setStates(ps, PS_UNPLACED);
        // Besides giving the space back, this restores the original entries, so i counts on to the
        // next range even if the attempt had split one.
        work = list;
    }
    return false;
}

namespace {

// The symbol-file line of a symbol, its value v in address units.
// The symbol file's numbers, put together without the formatter: it has
// a line for every symbol of every input.
void putHex(std::string &o, uint32_t v, int digits = 1)
{
    // Eight digits hold a 32-bit value, so digits must not exceed 8. They are produced lowest
    // first and copied in reverse; 0x2F with 4 digits gives "002F".
    char b[8];
    int n = 0;
    do {
        b[n++] = "0123456789ABCDEF"[v & 15];
        v >>= 4;
    } while (v);
    while (n < digits)
        b[n++] = '0';
    while (n)
        o += b[--n];
}

void putDec(std::string &o, int64_t v)
{
    if (v < 0)
        o += '-';
    // Negating in unsigned arithmetic also works for the lowest 64-bit value, whose magnitude has
    // no signed form. Twenty digits hold the largest result.
    uint64_t u = v < 0 ? 0 - uint64_t(v) : uint64_t(v);
    char b[20];
    int n = 0;
    do {
        b[n++] = char('0' + u % 10);
        u /= 10;
    } while (u);
    while (n)
        o += b[--n];
}

// Builds one line in the short, the -V or the full form and writes it to L.sym, which must be
// open. In the full form a symbol at 0x120, in a psect with base 0x100 and load 0x500, has "120
// 400" after its name.
void symbolLine(const link_sym_t *s, const link_sym_t *psect, const link_psect_t *pr, uint32_t v)
{
    // Static so that the buffer's storage is used again for the next symbol; it has to be cleared
    // first for that reason.
    static std::string o;
    o.clear();
    const uint32_t type = link_symType(s);
    if (!L.opt.symFull) {
        if (type == OBJ_SYM_NULTY || type == OBJ_SYM_EXTERN) {
            putHex(o, v, 4);
            o += ' ';
            o += s->sy_name.c_str();
            o += '\n';
        }
    } else if (!L.opt.V.empty()) {
        o += "AS ";
        o += s->sy_name.c_str();
        o += ' ';
        o += link_avmapLookup("");
        o += ':';
        putHex(o, v);
        o += '\n';
    } else {
        // The input's name goes on a line of its own when it differs from the one written last,
        // and the symbols after it belong to that input.
        if (L.curInput && *L.curInput && L.symInput != L.curInput) {
            L.symInput = L.curInput;
            o += L.curInput;
            o += '\n';
        }
        const uint32_t flags = s->sy_flags;
        o += s->sy_name.c_str();
        if (flags == OBJ_SYM_REGNAM) {
            o += " reg ";
            putHex(o, v);
        } else if (flags == OBJ_SYM_FILNAM) {
        } else if (flags == OBJ_SYM_STACK) {
            o += " stk ";
            putDec(o, int32_t(v));
        } else {
            o += ' ';
            putHex(o, v);
            if (psect && pr) {
                // The distance from link to load address may be negative. The two branches write
                // the sign themselves because putHex takes an unsigned value.
                if (pr->ps_load >= pr->ps_base) {
                    o += ' ';
                    putHex(o, pr->ps_load - pr->ps_base);
                } else {
                    o += " -";
                    putHex(o, pr->ps_base - pr->ps_load);
                }
                if (L.opt.symExtended) {
                    const link_sym_t *cls = pr->ps_class;
                    o += ' ';
                    o += cls && !cls->sy_name.empty() ? cls->sy_name.c_str() : "ABS";
                    unsigned space = pr->ps_space;
                    // A name found among the absolute data areas takes the space of that area and
                    // not that of the psect.
                    auto d = L.dabsNamed.find(s->sy_name);
                    if (d != L.dabsNamed.end())
                        space = L.dabs[d->second].space;
                    o += ' ';
                    putDec(o, space);
                }
            }
        }
        o += '\n';
    }
    fwrite(o.data(), 1, o.size(), L.sym);
}

} // namespace

// Writes a symbol to the symbol file, if there is one, and then to the output as a record. The
// symbol file comes first so that it is also filled when binary output needs no records.
void link_writeSymbol(link_sym_t *s)
{
    const uint32_t type = link_symType(s);
    link_sym_t *psect = s->sy_psect;
    link_psect_t *pr = rec(psect);
    // A psect whose record was handed on in packLocals has none of its own, so delta and selector
    // come from the shared psect that holds it.
    if (psect && !pr && psect->sy_psect)
        pr = rec(psect->sy_psect);
    else if (psect && (psect->sy_flags & LS_PSECT) && psect->sy_psect && rec(psect->sy_psect))
        pr = rec(psect->sy_psect); // merged: the delta and selector of the psect it went into
    const uint32_t v = pr ? s->sy_value / deltaOf(pr) : s->sy_value;
    if (L.sym)
        symbolLine(s, psect, pr, v);
    if (L.opt.binary || (L.opt.F && (type & 6)))
        return;
    const std::string pname = psect && !L.opt.F ? psect->sy_name : "";
    const bool x = L.opt.hasG;
    // The 8 bytes are 4 for the value, 2 for the flags and a zero byte after each name; a selector
    // adds 2. Psect "text" and symbol "_main" need 4 + 5 + 8 = 17. A record that would be too long
    // is reported and left out, not cut.
    const size_t need = pname.size() + s->sy_name.size() + (x ? 10 : 8);
    if (need > OBJ_REC_WRITE_MAX) {
        alert(2240, s->sy_name.c_str());
        return;
    }
    uint8_t *p = link_recstart(x ? OBJ_REC_XSYM : OBJ_REC_SYM, uint16_t(need));
    link_put32(v, p);
    link_put16(s->sy_flags & 0xFFFF, p + 4);
    size_t at = 6;
    if (x) {
        link_put16(pr ? pr->ps_selector : 0, p + 6);
        at = 8;
    }
    memcpy(p + at, pname.c_str(), pname.size() + 1);
    at += pname.size() + 1;
    memcpy(p + at, s->sy_name.c_str(), s->sy_name.size() + 1);
    link_recadvance(uint16_t(need));
}

// The segments and the start of the local symbols, after the globals.
void link_symbolFileEnd()
{
    if (!L.sym || !L.opt.symFull)
        return;
    // Empty segments are skipped in both listings, which also keeps the printed last address,
    // start plus length minus 1, from falling below the start.
    if (!L.opt.V.empty()) {
        for (const link_seg_t &g : L.segs)
            if (g.length)
                fprintf(L.sym, "SG %s %s:%X %X\n", g.sg_name.c_str(), link_avmapLookup(g.sg_name), g.link,
                        g.link + g.length - 1);
        return;
    }
    if (L.opt.symExtended) {
        fputs("%segments\n", L.sym);
        for (const link_seg_t &g : L.segs)
            if (g.length)
                fprintf(L.sym, "%s %X %X %s %X %u\n", g.sg_name.c_str(), g.link, g.link + g.length - 1, g.cls.c_str(),
                        g.load, unsigned(g.space));
    }
    fputs("%locals\n", L.sym);
}

// Runs the steps in the order their data needs: the free list after packing, allocation after the
// fixed areas are taken out, symbol values after the last placement, and redirects after the
// values. Records are written once these are final.
int placement_end_pass1()
{
    link_callGraph();
    if (!L.opt.V.empty())
        link_avmapRead();
    layOutCommons();
    packLocals();
    buildMasterList();
    // Psects with a fixed place must leave the free list before anything is allocated, or others
    // could be put on top of them.
    for (link_sym_t *s : L.psects) {
        link_psect_t *ps = rec(s);
        if (ps && (s->sy_flags & LS_FIXED) && !isClass(s))
            link_subRange(L.master, ps->ps_low, ps->ps_high, ps->ps_space);
    }
    L.linkCursor = L.loadCursor = 0;
    L.curScale = 1;
    if (!L.opt.R) {
        link_applyPOptions();
        allocateAll();
    }
    // Symbols of merged psects move to the psect that took them in.
    for (link_sym_t *s : L.symtab) {
        if (!s || (s->sy_flags & LS_NAMESPACE) || link_symType(s) == OBJ_SYM_REDIRECT || !s->sy_psect ||
            !merged(s->sy_psect))
            continue;
        // There is no record for the local psect that founded a shared one. It lies at offset 0
        // there, so its symbols change psect but not value. The shift is an offset; symbolValues
        // adds the shared psect's base later.
        if (link_psect_t *ps = rec(s->sy_psect))
            s->sy_value += ps->ps_base;
        s->sy_psect = s->sy_psect->sy_psect;
    }
    perPsect();
    symbolValues();
    redirects();
    writeOutputSymbols();
    link_callGraphOut();
    writeSegments();
    link_symbolFileEnd();
    overlaps();
    link_updateLines();
    link_tmfPass1();
    cmap_spaces();
    return 0;
}

// Applies the same -X, -S and -Z choices to a local symbol as writeOutputSymbols does for the
// symbol table.
void link_localOut(link_sym_t *s)
{
    if (L.opt.X || L.opt.S || (L.opt.Z && link_compilerLabel(s->sy_name)))
        return;
    link_writeSymbol(s);
}

// Makes the line addresses final, renumbers the names, sorts the entries and drops repeats. It
// needs the psect bases and should run once, since the bases are added to the addresses in place.
void link_updateLines()
{
    if (!L.opt.R)
        for (link_line_t &e : L.lines) {
            link_psect_t *ps = rec(e.psect);
            if (ps && !((e.psect->sy_flags & LS_ABS) && (e.psect->sy_flags & LS_OVRLD)))
                e.address += ps->ps_base / deltaOf(ps);
        }
    // The names are numbered anew in their order, so that numbers compare
    // as the names do.
    std::vector<uint32_t> rank(L.lineName.size());
    uint32_t r = 0;
    // The old numbers are noted in rank before they are replaced, because the entries still hold
    // them. If b.c had number 0 and a.c number 1, rank becomes 1 for 0 and 0 for 1.
    for (auto &e : L.lineNames) {
        rank[e.second] = r;
        L.lineName[r] = &e.first;
        e.second = r++;
    }
    for (link_line_t &e : L.lines) {
        e.file = rank[e.file];
        e.input = rank[e.input];
    }
    L.lineSource = L.lineInput = 0;
    // The order covers every field: entries it cannot tell apart are the
    // same line given twice, and one of them is kept. First by input,
    // counted into place, then each input's entries on their own.
    std::vector<size_t> start(L.lineName.size() + 1);
    // Counts go one place up, so the sums below turn them into start positions: inputs with 2, 0
    // and 3 lines give 0, 2, 2, 5, and input k lies between start[k] and start[k + 1].
    for (const link_line_t &e : L.lines)
        start[e.input + 1]++;
    for (size_t i = 1; i < start.size(); i++)
        start[i] += start[i - 1];
    std::vector<link_line_t> byInput(L.lines.size());
    std::vector<size_t> next(start.begin(), start.end() - 1);
    for (const link_line_t &e : L.lines)
        byInput[next[e.input]++] = e;
    L.lines.swap(byInput);
    // After the swap byInput holds the old array. Exchanging it with an empty vector releases that
    // memory before the sorting begins, which clear() would not do.
    std::vector<link_line_t>().swap(byInput);
    for (size_t i = 0; i + 1 < start.size(); i++)
        std::sort(L.lines.begin() + std::ptrdiff_t(start[i]), L.lines.begin() + std::ptrdiff_t(start[i + 1]),
                  [](const link_line_t &a, const link_line_t &b) {
        // link_lineAt searches by input, sequence number and address, so these must stay the
        // leading keys here.
        if (a.seq != b.seq)
            return a.seq < b.seq;
        if (a.address != b.address)
            return a.address < b.address;
        if (a.file != b.file)
            return a.file < b.file;
        return a.line < b.line;
    });
    L.lines.erase(std::unique(L.lines.begin(), L.lines.end(),
                              [](const link_line_t &a, const link_line_t &b) {
                                  return a.input == b.input && a.psect == b.psect && a.address == b.address &&
                                         a.file == b.file && a.line == b.line;
                              }),
                  L.lines.end());
    L.linesSorted = true;
}

// A new name gets the next free number, and a known one keeps its own. L.lineName points at the
// key inside the map, so entries of L.lineNames must not be erased. link_updateLines changes the
// numbers, so ones fetched earlier do not hold after it.
uint32_t link_lineNameNumber(const std::string &name)
{
    const auto [it, added] = L.lineNames.emplace(name, uint32_t(L.lineName.size()));
    if (added)
        L.lineName.push_back(&it->first);
    return it->second;
}

// Finds the last line entry at or before the address in the current input and the given psect:
// with entries at 0x10 and 0x20, address 0x18 gives the one at 0x10. On failure the two outputs
// are left untouched.
bool link_lineAt(const link_sym_t *psect, uint32_t address, std::string *file, uint32_t *line)
{
    const std::string input = L.curInput ? L.curInput : "";
    const link_line_t *best = nullptr;
    if (L.linesSorted) {
        // The entries of the input and psect lie together, by address: the
        // last of them at or before the address.
        const auto name = L.lineNames.find(input);
        if (name == L.lineNames.end())
            return false;
        // A null psect is looked up under the highest sequence number, so entries without a psect
        // have to carry that same number to be found.
        const uint32_t in = name->second, seq = psect ? psect->sy_seq : UINT32_MAX;
        const auto after = std::upper_bound(L.lines.begin(), L.lines.end(), std::make_tuple(in, seq, address),
                                            [](const std::tuple<uint32_t, uint32_t, uint32_t> &k, const link_line_t &e) {
                                                return k < std::make_tuple(e.input, e.seq, e.address);
                                            });
        if (after == L.lines.begin())
            return false;
        const link_line_t &e = *(after - 1);
        // The entry before the found position may belong to another input or psect when this one
        // has nothing at or below the address, so both are checked.
        if (e.input != in || e.psect != psect)
            return false;
        *file = *L.lineName[e.file];
        *line = e.line;
        return true;
    }
    // Before sorting, the whole list has to be searched. Among entries with the same address the
    // later one wins, because the comparison accepts equal addresses.
    for (const link_line_t &e : L.lines)
        if (e.psect == psect && *L.lineName[e.input] == input && e.address <= address && (!best || e.address >= best->address))
            best = &e;
    if (!best)
        return false;
    *file = *L.lineName[best->file];
    *line = best->line;
    return true;
}
