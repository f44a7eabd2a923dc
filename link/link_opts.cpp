// The placement options: -A class ranges, -S class limits, -D deltas,
// -C psect classes, and the -P placements made at the end of pass 1.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "alert.h"
#include "link.h"

namespace {

// The option parsers store their results in this shared state, and the steps build on each other.
// Class ranges, limits and deltas must be in place before -P is applied, because placement reads
// them and then moves the link and load cursors, takes ranges out of L.master and adds to the
// segment list.
link_state_t &L = link_state;

using u64 = uint64_t;

// A number of at most 32 bits; longer digit strings are refused instead of
// wrapping, so that a typing slip never becomes a range of nearly 4 GiB.
bool number32(const char **pos, uint32_t *v)
{
    // Parsing runs on a copy, so on failure the caller's position and value stay untouched.
    const char *q = *pos;
    uint32_t r = 0;
    if (!link_parseNumber(&q, &r))
        return false;
    // Decimal and octal strings of up to 11 digits can still exceed 32 bits.
    u64 check = 0;
    {
        // The digits are read a second time, in 64 bits, to see whether the first reading could
        // have wrapped.
        const char *s = *pos;
        unsigned radix = 10;
        const char *e = q;
        // The radix comes from a 0x prefix or a closing letter, so "0FFh" is 255. A closing d is
        // dropped only in a decimal number of more than one character; after 0x it is a digit.
        if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
            radix = 16;
            s += 2;
        }
        if (e > s && (e[-1] == 'h' || e[-1] == 'H'))
            radix = 16, e--;
        else if (e > s && strchr("oOqQ", e[-1]))
            radix = 8, e--;
        else if (radix == 10 && e - s > 1 && (e[-1] == 'd' || e[-1] == 'D'))
            e--;
        for (; s < e; s++) {
            const unsigned c = isdigit(static_cast<unsigned char>(*s)) ? unsigned(*s - '0')
                                                                       : unsigned(tolower(*s) - 'a' + 10);
            // Testing after each digit keeps the running value far below the 64-bit limit, however
            // long the string. "100000000h" is refused at its ninth digit.
            check = check * radix + c;
            if (check > UINT32_MAX)
                return false;
        }
    }
    *v = r;
    *pos = q;
    return true;
}

// Reads class=low-high, with an optional -over, /load and repeat count, separated by commas. high
// and over are inclusive. "CODE=0-7FFhx3" gives the ranges 0-7FF, 800-FFF and 1000-17FF.
void parseA(const std::string &text)
{
    const char *t = text.c_str();
    const char *eq = strchr(t, '=');
    if (!eq)
        alert(441, t);
    link_sym_t *cls = link_class(std::string(t, eq).c_str());
    const char *p = eq + 1;
    bool loadGiven = false;
    for (;;) {
        if (!*p || *p == ',')
            alert(442);
        uint32_t low, high, over, load, count = 1;
        if (!number32(&p, &low))
            alert(443, t);
        if (*p != '-')
            alert(444);
        p++;
        if (!number32(&p, &high) || high < low)
            alert(445, t);
        over = high;
        if (*p == '-') {
            p++;
            if (!number32(&p, &over) || over < high)
                alert(446, t);
        }
        load = low;
        bool hasLoad = false;
        if (*p == '/') {
            p++;
            // The end of the load range must fit 32 bits too, not just its start.
            if (!number32(&p, &load) || u64(load) + (high - low) > UINT32_MAX)
                alert(447, t);
            hasLoad = true;
        }
        if (*p == 'x' || *p == 'X' || *p == '*') {
            p++;
            if (!number32(&p, &count))
                alert(448, t);
        }
        // Once one range of the option has a load address, this stays set for the ranges after it.
        // Copies then share their link addresses and only the load address moves: "0-7FFh/4000hx2"
        // links twice at 0-7FF and loads at 4000 and 4800.
        loadGiven = loadGiven || hasLoad;
        // The step covers the overrun area as well, so that the copies do not overlap.
        const u64 stride = u64(over) + 1 - low;
        // Every copy must stay inside 32-bit addresses.
        if (count > 1) {
            // Only the last copy has to be checked, as it reaches highest. The product of two
            // values of about 32 bits still fits 64.
            const u64 last = u64(count - 1) * stride;
            const uint32_t top = loadGiven ? load + (high - low) : over;
            if (last > UINT32_MAX || u64(top) + last > UINT32_MAX)
                alert(448, t);
        }
        for (uint32_t i = 0; i < count; i++) {
            const u64 s = u64(i) * stride;
            if (loadGiven)
                link_addClassRange(cls, low, high, uint32_t(load + s), over - high);
            else
                link_addClassRange(cls, uint32_t(low + s), uint32_t(high + s), uint32_t(load + s), over - high);
        }
        if (*p != ',')
            break;
        p++;
    }
    if (*p)
        alert(449, p);
    // A class can be named by several -A options; the flag lets it enter the order once, at its
    // first mention. A count of 0 sets the flag as well, although no range was added.
    if (!(cls->sy_flags & LS_NOTE))
        L.classOrder.push_back(cls);
    cls->sy_flags |= LS_NOTE;
}

// Reads up to three fields, and an empty one leaves its limit alone. When options repeat, the
// strictest wins: the smallest maximum size, but the largest alignment and the largest ps_limit. A
// maximum of 0 is reported, while a 0 in a later field is ignored.
void parseS(const std::string &text)
{
    const char *t = text.c_str();
    const char *eq = strchr(t, '=');
    if (!eq)
        alert(437);
    link_psect_t *c = link_class(std::string(t, eq).c_str())->sy_link;
    const char *p = eq + 1;
    uint32_t v = 0;
    if (*p != ',') {
        if (!link_parseNumber(&p, &v) || !v)
            alert(438);
        c->ps_maxsize = c->ps_maxsize ? std::min(c->ps_maxsize, v) : v;
        if (*p != ',')
            return;
    }
    p++;
    if (*p != ',') {
        v = 0;
        if (link_parseNumber(&p, &v) && v)
            c->ps_reloc = std::max(c->ps_reloc, v);
        if (*p != ',')
            return;
    }
    p++;
    v = 0;
    if (link_parseNumber(&p, &v) && v)
        c->ps_limit = std::max(c->ps_limit, v);
}

void parseD(const std::string &text)
{
    const char *t = text.c_str();
    const char *eq = strchr(t, '=');
    if (!eq)
        alert(439, t);
    link_psect_t *c = link_class(std::string(t, eq).c_str())->sy_link;
    const char *p = eq + 1;
    uint32_t v = 0;
    // A delta of 0 would divide by zero in allocation, one above 255 would be cut.
    if (!link_parseNumber(&p, &v) || *p || v == 0 || v > 255)
        alert(440);
    c->ps_delta = uint8_t(v);
    // This changes more than the class: the map gains its Delta columns, and takeLoadRange stops
    // dividing the ranges it removes.
    L.usedD = true;
}

void parseC(const std::string &text)
{
    const char *t = text.c_str();
    const char *eq = strchr(t, '=');
    if (!eq)
        alert(437);
    const std::string ps(t, eq), cls(eq + 1);
    for (auto &e : L.psectClass)
        if (e.first == ps) {
            // Naming the same class again is harmless. For a different one the conflict is
            // reported and no second entry is added.
            if (e.second != cls)
                alert(484, ps.c_str(), cls.c_str(), e.second.c_str());
            return;
        }
    L.psectClass.emplace_back(ps, cls);
}

// ---- -P ----

enum kind_t { CATENATE, EXPLICIT, INCLASS, AFTER, ASLINK };

// How the link and load address are chosen: at the cursor (CATENATE), at a given number, in a
// class, behind another psect, or, for the load, equal to the link address. The state outlives a
// single -P option, so the next piece can carry on in the same mode.
struct cursor_t {
    kind_t link = CATENATE, load = CATENATE;
    link_sym_t *linkClass = nullptr, *loadClass = nullptr;
};

link_psect_t *rec(link_sym_t *s)
{
    return s ? s->sy_link : nullptr;
}

uint32_t ceilDiv(u64 a, u64 b)
{
    return b ? uint32_t((a + b - 1) / b) : uint32_t(a);
}

// 0x13 aligned to 8 gives 0x18; an alignment of 0 leaves the value as it is.
uint32_t roundUp(u64 v, u64 a)
{
    return a ? uint32_t((v + a - 1) / a * a) : uint32_t(v);
}

uint8_t deltaOf(const link_psect_t *ps)
{
    return ps && ps->ps_delta ? ps->ps_delta : 1;
}

const char *endOfName(const char *p)
{
    // The test for the terminator has to come first, because strchr also finds the closing zero
    // and a name must end there in any case.
    while (*p && !strchr("%+,/=", *p))
        p++;
    return p;
}

link_sym_t *findPsect(const std::string &name)
{
    link_sym_t *s = link_findGlobal(name.c_str(), LS_PSECT);
    // A psect that was joined to another refers to it through sy_psect, so the search ends at the
    // head of the chain, which holds the record that gets placed.
    while (s && s->sy_psect)
        s = s->sy_psect;
    return s && rec(s) ? s : nullptr;
}

link_sym_t *findClass(const std::string &name)
{
    link_sym_t *s = link_findGlobal(name.c_str(), LS_ISGROUP);
    return s && rec(s) ? s : nullptr;
}

// Takes the psect's load range out of the free list, so that later allocation does not hand it out
// again. The list is kept in bytes once a -D option was given and in delta units otherwise, and an
// empty psect takes nothing.
void takeLoadRange(link_psect_t *ps)
{
    const uint32_t bytes = ceilDiv(ps->ps_offset, ps->ps_scale);
    if (!bytes)
        return;
    const uint8_t d = deltaOf(ps);
    if (L.usedD)
        link_subRange(L.master, ps->ps_load, ps->ps_load + bytes, ps->ps_loadspace);
    else
        link_subRange(L.master, ps->ps_load / d, (ps->ps_load + bytes) / d, ps->ps_loadspace);
}

void newSegmentOrExtend(link_psect_t *ps, bool catenated)
{
    const uint8_t d = deltaOf(ps);
    const uint32_t units = ceilDiv(ps->ps_offset, ps->ps_scale) / d;
    if (catenated && !L.segs.empty()) {
        link_seg_t &g = L.segs.back();
        // The psect joins the last segment only if it loads exactly where that one ends after
        // alignment. A segment at 0x100 with length 0x1E and alignment 4 ends at 0x120, so a psect
        // loaded there extends it and takes over its selector.
        if (u64(g.load) + roundUp(g.length, ps->ps_reloc) == ps->ps_load) {
            g.length = roundUp(g.length, ps->ps_reloc) + units * d;
            ps->ps_selector = g.selector;
            return;
        }
    }
    ps->ps_state = PS_CHAINED;
    link_segmentPsect(ps);
}

// Added up in 64 bits, since several ranges together can exceed 4 GiB. No class counts as no room.
u64 classCapacity(const link_sym_t *cls)
{
    u64 n = 0;
    if (const link_psect_t *c = cls ? cls->sy_link : nullptr)
        for (const link_range_t &r : c->ps_ranges)
            n += r.length;
    return n;
}

// Allocation of a psect in a class; false (reported) when it does not fit.
bool placeInClass(link_sym_t *cls, link_psect_t *ps, uint32_t minimum, bool top)
{
    link_sym_t *old = ps->ps_class;
    // The psect is lent to the requested class for the allocation only and gets its own class back
    // whether or not it succeeds.
    ps->ps_class = cls;
    L.largestSeen = 0;
    const bool ok = allocChain(L.master, ps, minimum, UINT32_MAX, top);
    ps->ps_class = old;
    if (!ok) {
        // A failed psect is marked in either case, but the message appears only if it has
        // contents. largestSeen was cleared before the call, so the size reported belongs to this
        // attempt.
        if (ps->ps_offset)
            alert(1346, ceilDiv(ps->ps_offset, deltaOf(ps)), ps->ps_sym->sy_name.c_str(), cls->sy_name.c_str(),
                  static_cast<unsigned long>(L.largestSeen));
        ps->ps_sym->sy_flags2 |= LS2_FAILED;
        return false;
    }
    if (ps->ps_state == PS_CHAINED)
        link_segmentPsect(ps);
    return true;
}

// One -P option; false ends all -P processing.
bool applyP(const std::string &text, cursor_t &cur)
{
    const char *t = text.c_str();
    const char *p = t;
    if (!*p) {
        alert(494, t, "");
        return false;
    }
    // Downward placement and the previous size last for one option only, unlike the modes in cur,
    // which carry over to the next.
    bool down = false;
    uint32_t prevSize = 0;
    for (;;) {
        const char *ne = endOfName(p);
        const std::string name(p, ne);
        p = ne;
        // A name that is both a psect and a class is taken as the psect.
        link_sym_t *s = findPsect(name);
        link_sym_t *asClass = s ? nullptr : findClass(name);
        if (!s && !asClass)
            alert(450, name.c_str());
        std::vector<link_sym_t *> chained;
        // A plus sign before a letter joins another psect; before anything else it is left for the
        // minimum address below.
        while (*p == '+' && isalpha(static_cast<unsigned char>(p[1]))) {
            const char *e = endOfName(p + 1);
            const std::string n2(p + 1, e);
            link_sym_t *c = findPsect(n2);
            if (!c)
                alert(450, n2.c_str());
            chained.push_back(c);
            p = e;
        }
        uint32_t linkAddr = 0, loadAddr = 0, minimum = 0;
        bool hasMin = false, linkDot = false, loadDot = false, slash = false;
        link_sym_t *afterLink = nullptr, *afterLoad = nullptr;
        if (*p == '=') {
            p++;
            if (*p == '-') {
                down = true;
                p++;
            }
            if (*p == '.') {
                linkDot = true;
                p++;
                // The link follows the load address; where the load gives none, it is the load cursor.
            } else if (isalpha(static_cast<unsigned char>(*p)) || *p == '_') {
                const char *e = endOfName(p);
                const std::string n(p, e);
                // A class is tried first, then a psect, and only a word that is neither is read as
                // a number.
                if (link_sym_t *c = findClass(n)) {
                    cur.link = INCLASS;
                    cur.linkClass = c;
                    p = e;
                } else if (link_sym_t *o = findPsect(n)) {
                    cur.link = AFTER;
                    afterLink = o;
                    p = e;
                } else if (!link_parseNumber(&p, &linkAddr))
                    alert(451);
                else
                    cur.link = EXPLICIT;
            } else if (!link_parseNumber(&p, &linkAddr)) {
                alert(451);
            } else {
                cur.link = EXPLICIT;
            }
            // An explicit address without "/" loads there too.
            if (cur.link == EXPLICIT && *p != '/')
                cur.load = ASLINK;
        } else if (cur.link == EXPLICIT || cur.link == AFTER) {
            // A fixed address or a place behind a psect serves one piece, after which placement
            // goes on at the cursor. A class stays in force, so "A=CODE,B" puts B into CODE too.
            cur.link = CATENATE;
        }
        if (!linkDot && *p != '/' && (cur.load == EXPLICIT || cur.load == AFTER))
            cur.load = CATENATE;
        if (*p == '+') {
            p++;
            if (!link_parseNumber(&p, &minimum))
                alert(452);
            hasMin = true;
        }
        if (*p == '%') {
            p++;
            uint32_t al = 0;
            if (!link_parseNumber(&p, &al) || !al)
                alert(453);
            cur.link = CATENATE;
            // The alignment counts in delta units, so %10h with delta 2 moves cursor 0x105 to
            // 0x120. The load cursor is set to the same place, whereas the form after the slash
            // moves the load cursor alone.
            L.linkCursor = roundUp(L.linkCursor, u64(al) * (s ? deltaOf(rec(s)) : 1));
            L.loadCursor = L.linkCursor;
        }
        if (*p == '/') {
            slash = true;
            p++;
            if (*p == '.') {
                loadDot = true;
                cur.load = ASLINK;
                p++;
            } else if (*p == '%') {
                p++;
                uint32_t al = 0;
                if (!link_parseNumber(&p, &al) || !al)
                    alert(453);
                cur.load = CATENATE;
                L.loadCursor = roundUp(L.loadCursor, u64(al) * (s ? deltaOf(rec(s)) : 1));
            } else if (isalpha(static_cast<unsigned char>(*p)) || *p == '_') {
                const char *e = endOfName(p);
                const std::string n(p, e);
                if (link_sym_t *c = findClass(n)) {
                    cur.load = INCLASS;
                    cur.loadClass = c;
                } else if (link_sym_t *o = findPsect(n)) {
                    cur.load = AFTER;
                    afterLoad = o;
                } else
                    cur.load = CATENATE;
                p = e;
            } else if (link_parseNumber(&p, &loadAddr)) {
                cur.load = EXPLICIT;
            } else {
                cur.load = CATENATE; // a bad load number continues at the load cursor
                while (*p && *p != ',' && *p != '+')
                    p++;
            }
            if (*p == '+') {
                p++;
                uint32_t lm = 0;
                if (!link_parseNumber(&p, &lm))
                    alert(452);
                // A minimum for the load only matters when the load follows the cursor.
                if (cur.load == CATENATE)
                    L.loadCursor = std::max(L.loadCursor, lm);
            }
        }
        // A dot makes one address follow the other, so dots on both sides would leave nothing to
        // start from.
        if (linkDot && loadDot)
            alert(454);
        if (linkDot && !slash)
            cur.load = CATENATE;

        if (hasMin && minimum > L.linkCursor) {
            L.linkCursor = minimum;
            if (!slash)
                L.loadCursor = std::max(L.loadCursor, minimum);
        }

        if (s) {
            link_psect_t *ps = rec(s);
            if (s->sy_flags & LS_ABS)
                alert(492, s->sy_name.c_str());
            if (ps->ps_state != PS_UNPLACED)
                alert(493, s->sy_name.c_str());
            for (link_sym_t *c : chained) {
                link_psect_t *cp = rec(c);
                if (c->sy_flags & LS_ABS)
                    alert(492, c->sy_name.c_str());
                if (cp->ps_state != PS_UNPLACED)
                    alert(493, c->sy_name.c_str());
                // A joined psect is stored at its offset inside the head: behind a head of 0x40 it
                // gets base 0x40, and its 0x10 make the total 0x50. It counts as placed from here
                // on, and only the head goes through the steps below.
                cp->ps_base = ps->ps_offset;
                ps->ps_offset += cp->ps_offset;
                c->sy_psect = s;
                cp->ps_state = PS_PLACED;
            }
            // Link and load cursors are tied by the scale. When it changes, the link cursor is
            // worked out again from the load cursor: load 0x20 with scale 8 gives 0x100.
            if (ps->ps_scale != L.curScale) {
                L.linkCursor = ps->ps_scale * L.loadCursor;
                L.curScale = ps->ps_scale;
            }
            const bool big = s->sy_flags & LS_BIGSEG;
            if (ps->ps_reloc) {
                L.linkCursor = roundUp(L.linkCursor, u64(ps->ps_scale) * ps->ps_reloc);
                if (!big)
                    L.loadCursor = roundUp(L.loadCursor, ps->ps_reloc);
            }
            const uint8_t d = deltaOf(ps);
            const uint32_t units = ceilDiv(ps->ps_offset, d);
            // Set when the class allocator has handled the psect; its segment and its load range
            // must then not be made or removed a second time.
            bool allocated = false;
            uint32_t base = L.linkCursor;
            switch (cur.link) {
            case CATENATE: break;
            case ASLINK: break;
            // Addresses are written in units of the delta and stored in bytes, so 100h with delta
            // 2 becomes 0x200.
            case EXPLICIT: base = uint32_t(u64(linkAddr) * d); break;
            case AFTER: {
                link_psect_t *o = rec(afterLink);
                base = roundUp(std::max<u64>(u64(o->ps_base) + o->ps_offset, u64(minimum) * d),
                               u64(ps->ps_scale) * ps->ps_reloc);
                break;
            }
            case INCLASS:
                // "x0" marks a class as having ranges without giving it any.
                if (!classHasRangesOf(cur.linkClass) || !classCapacity(cur.linkClass)) {
                    if (ps->ps_offset)
                        alert(1315, s->sy_name.c_str());
                    break;
                }
                if (placeInClass(cur.linkClass, ps, minimum, down))
                    allocated = true;
                base = ps->ps_base;
                break;
            }
            if (!big && ps->ps_reloc && cur.link != INCLASS && base % (u64(ps->ps_scale) * ps->ps_reloc))
                alert(455, s->sy_name.c_str(), unsigned(ps->ps_scale * ps->ps_reloc));
            // The cursor stands at the end of the previous psect, so both sizes are taken off.
            // With delta and scale 1, "A=-1000h,B" puts A of length 0x100 at 0xF00 and B of length
            // 0x40 at 0x1000 - 0x100 - 0x40 = 0xEC0.
            if (down && cur.link != INCLASS)
                base -= uint32_t(u64(prevSize) * d) + ps->ps_offset;
            uint32_t load = L.loadCursor;
            if (cur.link == INCLASS && !slash)
                load = allocated ? ps->ps_load : load;
            else
                switch (cur.load) {
                case ASLINK: load = ceilDiv(base, ps->ps_scale); break;
                case AFTER: {
                    link_psect_t *o = rec(afterLoad);
                    load = roundUp(std::max<u64>(u64(o->ps_load) + ceilDiv(o->ps_offset, o->ps_scale), minimum),
                                   ps->ps_reloc);
                    break;
                }
                case INCLASS:
                    if (!ps->ps_with.empty())
                        alert(495);
                    ps->ps_state = PS_UNPLACED;
                    ps->ps_loadspace = cur.loadClass->sy_link->ps_space;
                    {
                        // The link address is already decided, so it is saved and put back in case
                        // the allocation for the load changes it.
                        const uint32_t keep = base;
                        if (placeInClass(cur.loadClass, ps, 0, false))
                            load = ps->ps_load;
                        ps->ps_base = keep;
                        allocated = true;
                    }
                    break;
                case EXPLICIT: load = uint32_t(u64(loadAddr) * d); break;
                case CATENATE: break;
                }
            if (!big && ps->ps_reloc && load % ps->ps_reloc)
                alert(456, s->sy_name.c_str(), unsigned(ps->ps_reloc));
            // A load equal to the link address was taken from a base that had been lowered
            // already, so lowering it here would count the sizes twice.
            if (down && cur.link != INCLASS && cur.load != ASLINK)
                load -= uint32_t(u64(prevSize) * d) + ps->ps_offset;
            // Only now is the load address final, so a link address that follows it must wait
            // until here.
            if (linkDot)
                base = load;
            ps->ps_base = base;
            ps->ps_load = load;
            if (!allocated)
                newSegmentOrExtend(ps, cur.link == CATENATE && cur.load == CATENATE);
            const uint32_t bytes = ceilDiv(ps->ps_offset, ps->ps_scale);
            // Both cursors move behind the psect, the load cursor by whole delta units only. An
            // offset of 10 with scale 8 takes 2 load units and moves the link cursor on by 16.
            L.loadCursor = load + bytes / d * d;
            L.linkCursor = base + ps->ps_scale * bytes;
            L.highest = std::max(L.highest, L.linkCursor);
            if (ps->ps_state == PS_UNPLACED || ps->ps_state == PS_CHAINED)
                ps->ps_state = PS_PLACED;
            if (!allocated)
                takeLoadRange(ps);
            if (slash && cur.load != CATENATE)
                s->sy_flags2 |= LS2_PLOAD;
            // Kept in delta units and multiplied by the delta of the next psect when placing
            // downwards.
            prevSize = units;
        } else {
            // A class: its unplaced psects in creation order.
            for (link_sym_t *m : L.psects) {
                link_psect_t *mp = rec(m);
                // Skips classes, psects joined to another, members of other classes and those an
                // earlier -P has placed.
                if (!mp || (m->sy_flags & LS_ISGROUP) || m->sy_psect || mp->ps_class != asClass ||
                    mp->ps_state != PS_UNPLACED)
                    continue;
                u64 size = ceilDiv(mp->ps_offset, mp->ps_scale);
                if (mp->ps_reloc)
                    size = roundUp(size, mp->ps_reloc);
                uint32_t base;
                // With a fixed link address all psects of the class are linked at that same
                // address, while their loads follow one another at the load cursor.
                if (cur.link == EXPLICIT) {
                    base = uint32_t(u64(linkAddr) * deltaOf(mp));
                } else {
                    L.linkCursor = roundUp(L.linkCursor, u64(mp->ps_scale) * mp->ps_reloc);
                    base = L.linkCursor;
                    L.linkCursor += uint32_t(size * mp->ps_scale);
                }
                if (mp->ps_reloc && base % (u64(mp->ps_scale) * mp->ps_reloc))
                    alert(455, m->sy_name.c_str(), unsigned(mp->ps_scale * mp->ps_reloc));
                if (!(m->sy_flags & LS_BIGSEG))
                    L.loadCursor = roundUp(L.loadCursor, mp->ps_reloc);
                mp->ps_base = base;
                mp->ps_load = L.loadCursor;
                L.loadCursor += uint32_t(size);
                newSegmentOrExtend(mp, cur.link == CATENATE && cur.load == CATENATE);
                mp->ps_state = PS_PLACED;
                takeLoadRange(mp);
            }
            asClass->sy_link->ps_state = PS_PLACED;
        }
        if (*p == ',') {
            p++;
            continue;
        }
        if (*p)
            alert(494, t, p);
        return true;
    }
}

} // namespace

bool classHasRangesOf(const link_sym_t *cls)
{
    // True as soon as an -A option has named the class, even when it added no range; applyP
    // therefore asks for the capacity as well.
    return cls && (cls->sy_flags & LS_NOTE);
}

void link_applyClassOptions()
{
    for (const std::string &a : L.opt.A)
        parseA(a);
    for (const std::string &s : L.opt.S_specs)
        parseS(s);
    for (const std::string &d : L.opt.D_specs)
        parseD(d);
    for (const std::string &c : L.opt.C_specs)
        parseC(c);
    // Collects the names used in the -P options, before any of them is applied, for link_inPOption
    // to search.
    L.pNames.clear();
    for (const std::string &pt : L.opt.P) {
        std::string piece;
        // The loop also visits the closing zero, so that the last piece is handled like the
        // others.
        for (const char *p = pt.c_str();; p++) {
            if (*p && !strchr("+,=", *p)) {
                piece += *p;
                continue;
            }
            if (!piece.empty() && !isdigit(static_cast<unsigned char>(piece[0]))) {
                size_t n = 0;
                // Pieces that start with a digit are addresses, and a name ends at the first other
                // character: "text=0/CODE,data%4" yields text and data.
                while (n < piece.size() && (isalnum(static_cast<unsigned char>(piece[n])) || piece[n] == '_'))
                    n++;
                if (n)
                    L.pNames.push_back(piece.substr(0, n));
            }
            piece.clear();
            if (!*p)
                break;
        }
    }
    std::sort(L.pNames.begin(), L.pNames.end());
    L.pNames.erase(std::unique(L.pNames.begin(), L.pNames.end()), L.pNames.end());
}

bool link_inPOption(const std::string &name)
{
    // Relies on the sorted list that link_applyClassOptions builds, so that must have run first.
    return std::binary_search(L.pNames.begin(), L.pNames.end(), name);
}

void link_applyPOptions()
{
    // One cursor serves all the options in the order given, and the first option that returns
    // false leaves the rest unapplied.
    cursor_t cur;
    for (const std::string &p : L.opt.P)
        if (!applyP(p, cur))
            break;
}
