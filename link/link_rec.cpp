// The module records: psects, symbols and their scopes, TEXT and START in
// and out, and the relocation of pass 2.
#include <algorithm>
#include <cstring>
#include <unistd.h>

#include "alert.h"
#include "link.h"
#include "objreloc.h"
#include "osdep_path.h"

namespace {

link_state_t &L = link_state;

using u64 = uint64_t;

// A null symbol gives a null record, so callers can pass the result of a lookup or a sy_psect link
// unchecked and test just the record.
link_psect_t *rec(link_sym_t *s)
{
    return s ? s->sy_link : nullptr;
}

// The result is at least 1 and so can be used as a divisor; a missing record or a scale still
// unset counts as 1.
uint8_t deltaOf(const link_psect_t *ps)
{
    return ps && ps->ps_delta ? ps->ps_delta : 1;
}

// The input index sits in the upper 16 bits and the module index in the lower, so input 2, module
// 3 gives 0x20003. Keys stay distinct as long as the module index fits in 16 bits.
uint32_t modKey()
{
    return uint32_t(L.inputIndex) << 16 | L.moduleIndex;
}

// From major version 3 on, plain symbols have a module scope; symEnter and doSym both ask here
// before they treat one as local.
bool modern()
{
    return L.major >= 3;
}

// The minor number counts only when the majors are equal, so 4.0 passes a test for 3.5 although
// its minor is lower.
bool versionAtLeast(unsigned major, unsigned minor)
{
    return L.major > major || (L.major == major && L.minor >= minor);
}

// ---- Scopes ----

link_sym_t *symEnter(const char *name, uint32_t flags)
{
    // Psects, and for newer modules plain symbols too, are looked for in the module's own list
    // first, and a hit there wins even when LS_GLOBAL is asked for. Without a hit, a request
    // lacking LS_GLOBAL makes a new local entry, and the remaining cases go to the global table.
    const uint32_t ns = flags & LS_NAMESPACE;
    // The records of one module come together: its list is looked up once.
    if (!L.modLocalLast || L.modLocalLastKey != modKey()) {
        // The pointer is kept across calls, so the lists in modLocal must not move in memory when
        // a list for another module is added.
        L.modLocalLast = &L.modLocal[modKey()];
        L.modLocalLastKey = modKey();
    }
    std::vector<link_sym_t *> &loc = *L.modLocalLast;
    if (ns == LS_PSECT || (ns == 0 && modern())) {
        // A psect entry whose own sy_psect is set has gone into another psect, and that other one
        // is returned in its place. The global path below follows the same link.
        for (link_sym_t *s : loc)
            if ((s->sy_flags & LS_NAMESPACE) == ns && s->sy_name == name)
                return ns == LS_PSECT && s->sy_psect ? s->sy_psect : s;
        if (!(flags & LS_GLOBAL)) {
            link_sym_t *s = link_newLocal(name, flags);
            // A new local reference counts as undefined until symDefine finds this entry, still of
            // extern type, and takes one off again.
            if (ns == 0 && link_symType(s) == OBJ_SYM_EXTERN)
                L.nundef++;
            loc.push_back(s);
            return s;
        }
    }
    // The sequence number is read before the call because a change in it is the sign that
    // link_enterGlobal made a new entry and did not find an old one.
    const uint32_t seq = L.seq;
    link_sym_t *s = link_enterGlobal(name, ns);
    // A new psect takes its scale from the flags it is first entered with.
    if (seq != L.seq && ns == LS_PSECT && rec(s))
        rec(s)->ps_scale = (flags & LS_BITSEG) ? 8 : 1;
    // Flags add up over the mentions of a name, but the type bits are left out: symDefine compares
    // the entry's old type with the new one and replaces it itself.
    s->sy_flags |= flags & ~SYM_TYPE_MASK;
    if (ns == LS_PSECT && s->sy_psect)
        return s->sy_psect;
    return s;
}

// Searches in the same order as symEnter but creates nothing: find is used on modLocal, where
// operator[] would add an empty list. The result can be null and callers have to test it.
link_sym_t *symSearch(const char *name, uint32_t ns)
{
    auto it = L.modLocal.find(modKey());
    if (it != L.modLocal.end())
        for (link_sym_t *s : it->second)
            if ((s->sy_flags & LS_NAMESPACE) == ns && s->sy_name == name)
                return ns == LS_PSECT && s->sy_psect ? s->sy_psect : s;
    link_sym_t *s = link_findGlobal(name, ns);
    if (s && ns == LS_PSECT && s->sy_psect)
        return s->sy_psect;
    return s;
}

// The psect is entered, not searched for, so one first named by a TEXT, SYM or RELOC record comes
// into being here and the symbol returned is not null. A psect of that name in the module's own
// list still takes precedence over the global one.
link_sym_t *psectOf(const char *name)
{
    return symEnter(name, LS_PSECT | LS_GLOBAL);
}

std::string moduleName(const link_sym_t *s)
{
    return link_inputName(s->sy_file, s->sy_module);
}

// The old type o and the new type t decide the case. Two commons are merged, a common or extern
// entry is taken over, a local entry is redefined, and an already defined global keeps its
// definition while the new one is reported. Only the paths that do not return reach the
// assignments at the end.
void symDefine(const char *name, link_sym_t *psect, uint32_t value, uint32_t flags, bool pass1)
{
    link_sym_t *e = symEnter(name, flags);
    const uint32_t t = flags & SYM_TYPE_MASK, o = link_symType(e);
    if (t == OBJ_SYM_COMM && o == OBJ_SYM_COMM) {
        // Commons of 4 and 10 bytes leave 10. The entry keeps its first psect and its first
        // module, since the return comes before those are set.
        e->sy_value = std::max(e->sy_value, value);
        if (e->sy_psect != psect)
            alert(481, name);
        return;
    }
    if (o == OBJ_SYM_COMM || o == OBJ_SYM_EXTERN) {
        if (o == OBJ_SYM_EXTERN)
            L.nundef--;
        // The assignment further down can only add flags, so a definition local to its module has
        // to clear LS_GLOBAL here.
        if (!(flags & LS_GLOBAL))
            e->sy_flags &= ~uint32_t(LS_GLOBAL);
    } else if (!(e->sy_flags & LS_GLOBAL)) {
        // Once pass 1 has defined a local entry, a definition of another type is dropped, while
        // one of the same type overwrites it.
        if (t != o && (e->sy_flags2 & LS2_PASS1))
            return;
    } else if (pass1 ? (e->sy_flags2 & LS2_PASS1) != 0 : true) {
        // A common yields to a real definition without a message. In pass 1 this branch is entered
        // only when LS2_PASS1 is set, so the first definition met in pass 1 replaces the values of
        // pass 0.
        if (t == OBJ_SYM_COMM)
            return;
        // The same value defined again in an absolute overlaid psect is no conflict, so several
        // modules may repeat such a definition.
        if (psect && e->sy_psect == psect && (psect->sy_flags & LS_ABS) && (psect->sy_flags & LS_OVRLD) &&
            e->sy_value == value)
            return;
        // Once per symbol: the symbols of one SYM record share its location,
        // and pass 1 meets again what pass 0 found.
        if (!(pass1 && e->sy_file == L.inputIndex && e->sy_module == L.moduleIndex) &&
            !(e->sy_flags2 & LS2_DUPLICATE)) {
            e->sy_flags2 |= LS2_DUPLICATE;
            alert(482, name, moduleName(e).c_str());
        }
        return;
    }
    e->sy_flags |= flags & ~SYM_TYPE_MASK;
    e->sy_value = value;
    e->sy_psect = psect;
    // The module's piece starts at ps_offset, so value 0x10 in a piece at 0x200 becomes 0x210.
    // Overlaid pieces share one start and get nothing added. A common's value is a size, and a
    // redirect's psect field holds its target symbol, so both are left out.
    if (t != OBJ_SYM_COMM && t != OBJ_SYM_REDIRECT && psect && rec(psect) && !(psect->sy_flags & LS_OVRLD))
        e->sy_value += rec(psect)->ps_offset;
    if (pass1)
        e->sy_flags2 |= LS2_PASS1;
    e->sy_flags = (e->sy_flags & ~SYM_TYPE_MASK) | t;
    // The defining module is remembered so that a later duplicate report can name it, and so that
    // pass 1 can tell a repeated definition of the same module from a foreign one.
    e->sy_file = L.inputIndex;
    e->sy_module = L.moduleIndex;
}

// ---- PSECT, XPSECT ----

void doPsect()
{
    if (!link_rdrecord(L.rec))
        return;
    link_rd_t r = link_rd_begin();
    uint16_t flags;
    const char *name;
    if (!link_rd_u16(&r, &flags) || !(name = link_rd_str(&r)))
        return;
    // The type and namespace bits of the record are masked out before LS_PSECT is set, so the name
    // lands in the psect namespace whatever the record says.
    link_sym_t *s = symEnter(name, (flags & ~SYM_TYPE_MASK & ~uint32_t(LS_NAMESPACE)) | LS_PSECT);
    link_psect_t *ps = rec(s);
    // A class from L.psectClass goes to a global psect that has none yet; the first matching pair
    // in the list wins.
    if ((s->sy_flags & LS_GLOBAL) && ps && !ps->ps_class)
        for (auto &e : L.psectClass)
            if (e.first == name) {
                ps->ps_class = link_class(e.second.c_str());
                break;
            }
}

void doXpsect()
{
    if (!link_rdrecord(L.rec))
        return;
    link_rd_t r = link_rd_begin();
    uint32_t maxsize;
    uint16_t reloc, selector;
    uint8_t space, delta, unused, type;
    const char *name;
    // The fixed part takes 12 bytes and the name follows it. The unused byte has to be read as
    // well, or type and name would be taken from the wrong place.
    if (!link_rd_u32(&r, &maxsize) || !link_rd_u16(&r, &reloc) || !link_rd_u16(&r, &selector) ||
        !link_rd_u8(&r, &space) || !link_rd_u8(&r, &delta) || !link_rd_u8(&r, &unused) || !link_rd_u8(&r, &type) ||
        !(name = link_rd_str(&r)))
        return;
    // Both trailing names are optional, told by the bytes left over, and the second can only be
    // present when the first was read.
    const char *clsName = r.pos < r.len ? link_rd_str(&r) : nullptr;
    const char *withName = clsName && r.pos < r.len ? link_rd_str(&r) : nullptr;
    // The fields are read whatever the version, and those that a module of that version does not
    // define are then set back to neutral values. A 3.2 module keeps its selector and type but
    // gets space 0, delta 1 and no psect to go with.
    if (!versionAtLeast(1, 0))
        selector = 0;
    if (!versionAtLeast(1, 1))
        type = 0;
    if (!versionAtLeast(3, 3))
        space = 0;
    if (!versionAtLeast(3, 4))
        delta = 1;
    if (!versionAtLeast(3, 5))
        withName = nullptr;
    link_sym_t *s = psectOf(name);
    link_psect_t *ps = rec(s);
    if (!ps)
        return;
    if (clsName && *clsName) {
        link_sym_t *cls = link_class(clsName);
        if (!ps->ps_class) {
            if ((cls->sy_flags & LS_NOTE) && !(s->sy_flags & LS_OVRLD) && !link_inPOption(name) &&
                (s->sy_flags & LS_GLOBAL)) {
                // One piece per module, each placed on its own.
                link_sym_t *g = s;
                // The local copy takes over the global flags except LS_GLOBAL and joins the
                // module's list, so psectOf finds it ahead of the global psect for the rest of
                // this module. The settings that follow in this record go to the copy as well.
                link_sym_t *l = link_newLocal(name, (g->sy_flags & ~uint32_t(LS_GLOBAL)) | LS_PSECT);
                L.modLocal[modKey()].push_back(l);
                l->sy_link->ps_scale = ps->ps_scale;
                s = l;
                ps = rec(l);
            }
            ps->ps_class = cls;
        } else if (ps->ps_class != cls) {
            // The class set first stays; a different one is only reported.
            alert(484, name, clsName, ps->ps_class->sy_name.c_str());
        }
    }
    if (withName && *withName) {
        // A search and not an entry: a psect that is not known by now is reported, where symEnter
        // would create an empty one.
        link_sym_t *w = symSearch(withName, LS_PSECT);
        if (!w || !rec(w)) {
            alert(485, name);
        } else {
            // A psect made its own ancestor would make placement recurse for ever.
            bool loop = w == s;
            // The climb goes from w to the first psect found with it in ps_with, then on from
            // there. If B already hangs on A and this record hangs A on B, the first step from B
            // arrives at A, which is ps, and the link is refused.
            for (link_psect_t *up = rec(w); !loop && up;) {
                link_psect_t *parent = nullptr;
                for (link_sym_t *q : L.psects)
                    if (rec(q) && std::find(rec(q)->ps_with.begin(), rec(q)->ps_with.end(), up) !=
                                      rec(q)->ps_with.end()) {
                        parent = rec(q);
                        break;
                    }
                if (parent == ps)
                    loop = true;
                up = parent;
            }
            std::vector<link_psect_t *> &kids = rec(w)->ps_with;
            if (loop)
                alert(485, name);
            else if (std::find(kids.begin(), kids.end(), ps) == kids.end())
                kids.push_back(ps);
        }
    }
    // Zero means that no maximum was given. Of several given ones the smallest holds, so 0x100
    // followed by 0x80 leaves 0x80.
    if (maxsize)
        ps->ps_maxsize = ps->ps_maxsize ? std::min(ps->ps_maxsize, maxsize) : maxsize;
    // The value is widened to 32 bits first, because for LS_BIGSEG it moves up by 16: a field of 1
    // then stands for 0x10000. The largest alignment asked for wins.
    uint32_t align = reloc;
    if (s->sy_flags & LS_BIGSEG)
        align <<= 16;
    if (align)
        ps->ps_reloc = std::max(ps->ps_reloc, align);
    if (selector) {
        // On a conflict the selector of the later record is taken after the message, whereas type,
        // space and delta below keep their first value.
        if (ps->ps_selector && ps->ps_selector != selector)
            alert(486, name);
        ps->ps_selector = selector;
    }
    if (type) {
        if (ps->ps_type && ps->ps_type != type)
            alert(487, name, unsigned(ps->ps_type), unsigned(type));
        else
            ps->ps_type = type;
    }
    if (space) {
        if (ps->ps_space && ps->ps_space != space)
            alert(488, name, unsigned(ps->ps_space), unsigned(space));
        else {
            ps->ps_space = space;
            // The load space follows the link space only while it has no value of its own.
            if (!ps->ps_loadspace)
                ps->ps_loadspace = space;
        }
    }
    // A zero delta counts as 1, so the comparison below sees a real scale and ps_delta is not set
    // to zero.
    if (!delta)
        delta = 1;
    if (ps->ps_delta && ps->ps_delta != delta)
        alert(489, name, unsigned(ps->ps_delta), unsigned(delta));
    else
        ps->ps_delta = delta;
    // The psect takes the tighter of its own and its class's maximum size and the larger
    // alignment. Space can go the other way: a class without one takes that of the psect.
    if (link_psect_t *c = rec(ps->ps_class)) {
        if (c->ps_maxsize && (!ps->ps_maxsize || c->ps_maxsize < ps->ps_maxsize))
            ps->ps_maxsize = c->ps_maxsize;
        ps->ps_reloc = std::max(ps->ps_reloc, c->ps_reloc);
        // Older records had their space set to 0 above, so comparing it with a class that has one
        // would report a conflict the module did not cause.
        if (versionAtLeast(3, 3)) {
            if (!c->ps_space) {
                c->ps_space = ps->ps_space;
                if (!c->ps_loadspace)
                    c->ps_loadspace = ps->ps_space;
            } else if (c->ps_space != ps->ps_space)
                alert(490, ps->ps_class->sy_name.c_str(), unsigned(ps->ps_space), unsigned(c->ps_space));
        }
    }
}

// ---- PSECTLIM, PSECTBOUND, SIGNAT, DABS, CODELIMIT ----

void doPsectlim()
{
    if (!link_rdrecord(L.rec))
        return;
    link_rd_t r = link_rd_begin();
    uint32_t limit, unused;
    const char *name;
    // The three words between the limit and the name are read just to get past them.
    if (!link_rd_u32(&r, &limit) || !link_rd_u32(&r, &unused) || !link_rd_u32(&r, &unused) ||
        !link_rd_u32(&r, &unused) || !(name = link_rd_str(&r)))
        return;
    link_psect_t *ps = rec(psectOf(name));
    if (!ps)
        return;
    // A limit of 0 means none, and among the others the lowest holds.
    if (limit && (!ps->ps_limit || limit < ps->ps_limit))
        ps->ps_limit = limit;
    // An unset limit of 0 wraps to the largest value when 1 is subtracted, so a psect without a
    // limit takes that of its class. With a class limit of 0x2000, a psect limit of 0x1000 stays
    // and one of 0x3000 drops to 0x2000.
    if (link_psect_t *c = rec(ps->ps_class))
        if (c->ps_limit && ps->ps_limit - 1 >= c->ps_limit)
            ps->ps_limit = c->ps_limit;
}

void doPsectbound()
{
    if (!link_rdrecord(L.rec))
        return;
    link_rd_t r = link_rd_begin();
    uint8_t nameAt;
    uint16_t flags;
    uint32_t low, high;
    if (!link_rd_u8(&r, &nameAt) || !link_rd_u16(&r, &flags) || !link_rd_u32(&r, &low) || !link_rd_u32(&r, &high))
        return;
    // The record gives the position of its name, so whatever lies between the high bound and the
    // name is skipped.
    r.pos = nameAt;
    const char *name = link_rd_str(&r);
    if (!name)
        return;
    link_sym_t *s = symEnter(name, (flags & ~SYM_TYPE_MASK & ~uint32_t(LS_NAMESPACE)) | LS_PSECT);
    link_psect_t *ps = rec(s);
    // Bounds apply only to a psect that is both absolute and overlaid; for others the record is
    // dropped.
    if (!ps || !(s->sy_flags & LS_ABS) || !(s->sy_flags & LS_OVRLD))
        return;
    // LS_FIXED marks that bounds are present, which tells the first record from later ones. It
    // also makes doText2 leave out the link and load addresses for text of this psect.
    if (!(s->sy_flags & LS_FIXED)) {
        ps->ps_low = low;
        ps->ps_high = high;
        s->sy_flags |= LS_FIXED;
    } else {
        ps->ps_low = std::min(ps->ps_low, low);
        ps->ps_high = std::min(ps->ps_high, high);
    }
}

void doSignat()
{
    if (!link_rdrecord(L.rec))
        return;
    link_rd_t r = link_rd_begin();
    while (r.pos < r.len) {
        uint16_t sig;
        const char *name;
        if (!link_rd_u16(&r, &sig) || !(name = link_rd_str(&r)))
            return;
        link_sym_t *e = symEnter(name, LS_GLOBAL);
        // LS_INPAGE says that a signature is already stored, so a stored signature of 0 is
        // compared like any other. On a mismatch the first one stays and the loop goes on with the
        // next pair.
        if ((e->sy_flags & LS_INPAGE) && e->sy_signature != sig) {
            alert(480, name, moduleName(e).c_str(), unsigned(sig), unsigned(e->sy_signature));
            continue;
        }
        e->sy_signature = sig;
        e->sy_flags |= LS_INPAGE;
    }
}

// Earlier reservations that overlap [address, address + size), found in
// address order; reported in the order they were met.
void dabsOverlaps(const link_dabs_t &d)
{
    if (!d.size)
        return;
    // The end is computed in 64 bits, so a reservation that reaches the top of the 32-bit address
    // space does not wrap to a small number.
    const u64 end = u64(d.address) + d.size;
    // No reservation is longer than dabsLongest, so one that starts further back than that cannot
    // reach d. With address 0x100 and a longest size of 0x20 the scan starts at 0xE0; near zero it
    // is held at 0.
    const u64 from = d.address > L.dabsLongest ? d.address - L.dabsLongest : 0;
    std::vector<size_t> hits;
    for (auto it = L.dabsByAddress.lower_bound(uint32_t(from)); it != L.dabsByAddress.end() && it->first < end;
         ++it) {
        const link_dabs_t &o = L.dabs[it->second];
        // The comparison is strict, so a reservation that ends exactly where d starts is no
        // overlap.
        if (o.size && u64(o.address) + o.size > d.address)
            hits.push_back(it->second);
    }
    // The indices follow the order in which the reservations were added, so sorting them brings
    // back that order.
    std::sort(hits.begin(), hits.end());
    for (size_t i : hits)
        alert(1482, d.name.c_str(), L.dabs[i].name.c_str());
}

void doDabs()
{
    if (!link_rdrecord(L.rec))
        return;
    link_rd_t r = link_rd_begin();
    while (r.pos < r.len) {
        link_dabs_t d;
        const char *name;
        if (!link_rd_u8(&r, &d.space) || !link_rd_u32(&r, &d.address) || !link_rd_u32(&r, &d.size) ||
            !(name = link_rd_str(&r)))
            return;
        d.name = name;
        if (L.pass == 1) {
            // The reservations were stored in pass 0; pass 1 only defines their symbols again, so
            // that they count as defined in this pass. It takes the address stored under the name
            // and not the one in this record.
            auto it = L.dabsNamed.find(d.name);
            if (it != L.dabsNamed.end())
                symDefine(name, L.absPsect, L.dabs[it->second].address, uint32_t(LS_GLOBAL) | OBJ_SYM_NULTY, true);
            continue;
        }
        // The check comes before the insertion, or each reservation would be found to overlap
        // itself.
        dabsOverlaps(d);
        const size_t index = L.dabs.size();
        L.dabsByAddress.emplace(d.address, index);
        // The search window in dabsOverlaps depends on this maximum, so it has to grow along with
        // the list.
        L.dabsLongest = std::max(L.dabsLongest, d.size);
        L.dabs.push_back(d);
        // A reservation without a name still occupies its range but defines no symbol.
        if (*name) {
            L.dabsNamed.emplace(d.name, index);
            symDefine(name, L.absPsect, d.address, uint32_t(LS_GLOBAL) | OBJ_SYM_NULTY, false);
        }
    }
}

void doCodelimit()
{
    if (!link_rdrecord(L.rec))
        return;
    link_rd_t r = link_rd_begin();
    uint8_t space;
    uint32_t limit;
    if (!link_rd_u8(&r, &space) || !link_rd_u32(&r, &limit))
        return;
    // There is one entry per space, and the lowest limit given for it holds.
    for (auto &e : L.codelimit)
        if (e.first == space) {
            e.second = std::min(e.second, limit);
            return;
        }
    L.codelimit.emplace_back(space, limit);
}

// ---- SYM ----

// A source file name as given, or joined to the working directory when
// that names an existing file.
std::string sourceName(const char *name, uint32_t value)
{
    if (!value || osd_is_absolute(name))
        return name;
    std::string out = name;
    // Both strings are owned here and freed here. When the directory or the joined path cannot be
    // had, or the joined file does not exist, the name is returned as given.
    if (char *cwd = osd_getcwd()) {
        if (char *joined = osd_path_join(cwd, name)) {
            if (osd_exists(joined))
                out = joined;
            free(joined);
        }
        free(cwd);
    }
    return out;
}

void lineEntry(uint32_t value, const char *pname, const char *name)
{
    // An empty psect name leaves s null; the entry is still stored, with its address unchanged and
    // UINT32_MAX as its sequence number.
    link_sym_t *s = *pname ? psectOf(pname) : nullptr;
    link_psect_t *ps = rec(s);
    char *end;
    const unsigned long line = strtoul(name, &end, 10);
    // Consecutive entries mostly share their names.
    const char *in = L.curInput ? L.curInput : "";
    // The remembered numbers are kept one higher than the real ones, so that 0 can mean that none
    // has been looked up yet.
    if (!L.lineSource || *L.lineName[L.lineSource - 1] != L.curSource)
        L.lineSource = link_lineNameNumber(L.curSource) + 1;
    if (!L.lineInput || *L.lineName[L.lineInput - 1] != in)
        L.lineInput = link_lineNameNumber(in) + 1;
    link_line_t e{uint32_t(line), s, value, L.lineSource - 1, L.lineInput - 1, s ? s->sy_seq : UINT32_MAX};
    if (ps) {
        // Line addresses are in units of the psect's delta while ps_offset is in bytes, so the
        // offset is divided: 0x20 bytes at a delta of 2 add 0x10. fieldLine_t divides in the same
        // way when it looks a line up.
        const uint8_t d = deltaOf(ps);
        // The module's piece starts at its offset in the psect; placement
        // adds the psect's link address.
        if (!(s->sy_flags & LS_OVRLD))
            e.address += ps->ps_offset / d;
    }
    L.lines.push_back(e);
}

// A SYM entry of pass 2: module-local symbols to the symbol output.
void localSym2(uint32_t value, uint32_t f, const char *pname, const char *name)
{
    // Global symbols and the types not listed here are left out of this output.
    const uint32_t t = f & SYM_TYPE_MASK;
    switch (t) {
    case OBJ_SYM_NULTY:
        if (f & LS_GLOBAL)
            return;
        break;
    case OBJ_SYM_STACK: case OBJ_SYM_REGNAM: case OBJ_SYM_LINENO: case OBJ_SYM_FILNAM: break;
    default: return;
    }
    link_sym_t *ps = *pname ? psectOf(pname) : nullptr;
    link_psect_t *pr = rec(ps);
    if (pr && pr->ps_delta)
        value *= pr->ps_delta;
    // Only types that carry an address are moved. The piece's offset is added first, then the
    // psect's link address, which a relocatable output and an absolute psect both do without.
    if (pr && (t == OBJ_SYM_NULTY || t == OBJ_SYM_LINENO)) {
        if (!(ps->sy_flags & LS_OVRLD))
            value += pr->ps_offset;
        if (!L.opt.R && !(ps->sy_flags & LS_ABS))
            value += pr->ps_base;
    }
    // The symbol lives on the stack and is in no table, so its address is good only for the
    // duration of the link_localOut call.
    link_sym_t local{};
    local.sy_name = t == OBJ_SYM_FILNAM ? sourceName(name, value) : name;
    local.sy_value = value;
    local.sy_psect = ps;
    local.sy_flags = f;
    link_localOut(&local);
}

void doSym()
{
    if (!link_rdrecord(L.rec))
        return;
    link_rd_t r = link_rd_begin();
    while (r.pos < r.len) {
        uint32_t value;
        uint16_t flags;
        const char *pname, *name;
        if (!link_rd_u32(&r, &value) || !link_rd_u16(&r, &flags) || !(pname = link_rd_str(&r)) ||
            !(name = link_rd_str(&r)))
            return;
        // With the namespace bits gone, the names of this record are entered as plain symbols.
        uint32_t f = flags & ~uint32_t(LS_NAMESPACE);
        const uint32_t t = f & SYM_TYPE_MASK;
        if (!modern() || t == OBJ_SYM_EXTERN)
            f |= LS_GLOBAL; // no module scope before 3.0; a reference names another module's symbol
        // Two answers are needed: global is the scope used for the entry, ownGlobal what the
        // record itself said. The 483 messages go by the latter, or every stack or line symbol of
        // an old module would raise one.
        const bool global = f & LS_GLOBAL, ownGlobal = flags & LS_GLOBAL;
        if (t > OBJ_SYM_REDIRECT) {
            if (L.pass == 0)
                alert(515, unsigned(t));
            continue;
        }
        // By pass 2 the symbol tables are settled, so the record serves only to write out its
        // local symbols.
        if (L.pass == 2) {
            localSym2(value, f, pname, name);
            continue;
        }
        link_sym_t *ps = nullptr;
        // Addresses are scaled to bytes here, so a value of 8 at a delta of 2 becomes 16. The
        // value of a common stays as it is.
        if (t == OBJ_SYM_NULTY || t == OBJ_SYM_COMM || t == OBJ_SYM_LOCSYM) {
            ps = psectOf(pname);
            if (rec(ps) && rec(ps)->ps_delta && t != OBJ_SYM_COMM)
                value *= rec(ps)->ps_delta;
        }
        const bool pass1 = L.pass == 1;
        switch (t) {
        case OBJ_SYM_NULTY:
        case OBJ_SYM_COMM:
            // A plain symbol without global scope is not entered in passes 0 and 1; localSym2
            // takes it straight from the record in pass 2.
            if (global || t == OBJ_SYM_COMM)
                symDefine(name, ps, value, f, pass1);
            break;
        case OBJ_SYM_LOCSYM:
            // The type is turned into that of an ordinary definition, but unlike a plain local the
            // symbol is entered, so relocations can find it. moduleStart2 writes it out if it is
            // in the module's list.
            symDefine(name, ps, value, (f & LS_GLOBAL) | OBJ_SYM_NULTY, pass1);
            break;
        case OBJ_SYM_STACK:
        case OBJ_SYM_REGNAM:
            if (ownGlobal)
                alert(483, name);
            break;
        case OBJ_SYM_LINENO:
            if (ownGlobal)
                alert(483, name);
            else if (pass1 && !L.curSource.empty())
                lineEntry(value, pname, name);
            break;
        case OBJ_SYM_FILNAM:
            if (ownGlobal && L.pass == 0)
                alert(483, name);
            if (pass1)
                L.curSource = sourceName(name, value);
            break;
        case OBJ_SYM_EXTERN:
            if (L.pass == 0)
                symEnter(name, f);
            break;
        case OBJ_SYM_REDIRECT:
            if (global) {
                // Here pname names the symbol redirected to, not a psect. That symbol is stored in
                // the psect field of the new entry, and the value is scaled by the delta of the
                // target's psect.
                link_sym_t *to = symEnter(pname, LS_GLOBAL);
                if (rec(to->sy_psect) && rec(to->sy_psect)->ps_delta)
                    value *= rec(to->sy_psect)->ps_delta;
                symDefine(name, to, value, f, pass1);
            }
            break;
        }
    }
}

// ---- TEXT ----

// The psect and data length of the TEXT record in L.rec; false when unusable.
bool textHeader(link_sym_t **ps, uint32_t *addr, uint16_t *n, uint16_t *nameLen)
{
    // The record is a four-byte address, a zero-terminated psect name and the data. The search
    // stops at the record's end, and a name without its zero then fails the length test below. A
    // 10-byte record with a 4-letter name has 10 - 5 - 4 = 1 byte of data.
    const size_t len = strnlen(reinterpret_cast<const char *>(L.rec + 4), L.reclen > 4 ? L.reclen - 4 : 0);
    if (L.reclen < len + 5) {
        if (L.pass == 1) // pass 2 reads the same record again
            alert(516, int(L.reclen), 4, int(len));
        return false;
    }
    *nameLen = uint16_t(len);
    *n = uint16_t(L.reclen - 5 - len);
    *addr = link_get32(L.rec);
    *ps = psectOf(reinterpret_cast<const char *>(L.rec + 4));
    link_psect_t *p = rec(*ps);
    if (!p)
        return false;
    // The size needed is the end of the data, computed in 64 bits. In an absolute psect the
    // address includes the base, which is taken off without going below zero.
    u64 e = u64(*n) + *addr;
    if ((*ps)->sy_flags & LS_ABS)
        e -= std::min<u64>(e, p->ps_base);
    // The size is the highest end seen in this module, so gaps between records count too. A psect
    // joins L.pieces when its size first leaves zero.
    if (p->ps_size < e) {
        if (!p->ps_size)
            L.pieces.push_back(p);
        p->ps_size = uint32_t(e);
    }
    return true;
}

void textFlush()
{
    if (!L.haveText)
        return;
    // Pushing relocEnd to the end of the data releases the trailing bytes that no relocation
    // touched. twrite writes no further than relocEnd, so this has to come before both calls.
    L.relocEnd = L.textStart + L.textLen;
    link_recflush(); // a pending RELOC takes the text before it
    link_twrite();
}

void twrite()
{
    // Writes the part of L.text between unwritten and relocEnd. A record may go out in several
    // chunks, since a full RELOC record forces out the text it refers to.
    if (!L.haveText || L.opt.F || L.suppressed || L.relocEnd <= L.unwritten || L.relocEnd < L.textStart)
        return;
    const size_t n = L.relocEnd - L.unwritten;
    // The first four bytes of L.text hold the address of the next unwritten byte. They are moved
    // on after each chunk, so 16 bytes written at 0x100 leave 0x110 for the next one.
    uint32_t addr = link_get32(L.text.data());
    if (L.opt.binary) {
        if (addr < L.opt.baseaddr)
            alert(989, static_cast<unsigned long>(L.opt.baseaddr));
        if (fseek(L.out, long(addr - L.opt.baseaddr), SEEK_SET) != 0)
            alert(417, L.outName.c_str());
        if (fwrite(L.text.data() + L.unwritten, 1, n, L.out) != n)
            alert(413, L.outName.c_str());
    } else {
        // Each chunk becomes a TEXT record of its own and repeats the address, the psect name and
        // its zero, which take nameLen + 5 bytes.
        std::vector<uint8_t> d(L.text.begin(), L.text.begin() + L.nameLen + 5);
        d.insert(d.end(), L.text.begin() + L.unwritten, L.text.begin() + L.relocEnd);
        link_putrec(OBJ_REC_TEXT, uint16_t(d.size()), d.data());
    }
    link_put32(addr + uint32_t(n), L.text.data());
    L.unwritten = L.relocEnd;
    // relocPut subtracts this count, because offsets in a RELOC record are counted from the start
    // of the chunk before it.
    L.written += uint32_t(n);
}

void doText1()
{
    if (!link_rdrecord(L.rec))
        return;
    link_sym_t *ps;
    uint32_t a;
    uint16_t n, nl;
    // Pass 1 wants the side effects alone: the psect is entered and its size grows to cover the
    // data.
    textHeader(&ps, &a, &n, &nl);
}

void doText2()
{
    // The previous record's text has to leave before its state is replaced. haveText is cleared at
    // once, so that if the new record cannot be used, later relocations find no text and do not
    // patch the old one.
    textFlush();
    L.haveText = false;
    link_recflush();
    L.written = 0;
    if (!link_rdrecord(L.rec))
        return;
    link_sym_t *s;
    uint32_t a;
    uint16_t n, nl;
    if (!textHeader(&s, &a, &n, &nl))
        return;
    link_psect_t *ps = rec(s);
    if (!(s->sy_flags & LS_OVRLD))
        a += ps->ps_offset;
    // Fields are computed for the link address while the bytes are placed at the load address.
    // With base 0x1000, load address 0x8000 and a at 0x20, textLoc is 0x1020 and the record is
    // written for 0x8020.
    if (!L.opt.R && !(s->sy_flags & LS_FIXED)) {
        L.textLoc = ps->ps_base + a;
        a += ps->ps_load;
    } else
        L.textLoc = a;
    // The text is copied because the RELOC records that patch it are read into L.rec in turn.
    L.text.assign(L.rec, L.rec + L.reclen);
    link_put32(a, L.text.data());
    L.textLen = n;
    L.nameLen = nl;
    // Data begins behind the address, the name and its zero. Equal marks mean that nothing has
    // been written yet and nothing is ready to be.
    L.textStart = L.unwritten = L.relocEnd = size_t(nl) + 5;
    L.textPsect = s;
    L.textDelta = deltaOf(ps);
    L.haveText = true;
}

void doStart2()
{
    if (L.entryGiven)
        alert(501);
    L.entryGiven = true;
    if (!link_rdrecord(L.rec))
        return;
    // A binary output has no place for a start record, and a record shorter than five bytes cannot
    // hold the address and a terminated name.
    if (L.opt.binary || L.reclen < 5)
        return;
    const char *name = reinterpret_cast<const char *>(L.rec + 4);
    if (!memchr(name, 0, L.reclen - 4))
        return;
    link_psect_t *ps = rec(psectOf(name));
    uint32_t a = link_get32(L.rec);
    if (ps) {
        // The start address is in units of the delta, so the byte offset and base are divided
        // before they are added.
        const uint8_t d = deltaOf(ps);
        a += ps->ps_offset / d;
        if (!L.opt.R)
            a += ps->ps_base / d;
    }
    // The address is patched in place and the same record goes out, name included. The pending
    // record is flushed first to keep the output in order.
    link_put32(a, L.rec);
    link_recflush();
    link_putrec(OBJ_REC_START, L.reclen, L.rec);
}

void doSegstart2()
{
    L.entryGiven = true;
    if (!link_rdrecord(L.rec))
        return;
    if (L.opt.binary || L.reclen < 5)
        return;
    const char *name = reinterpret_cast<const char *>(L.rec + 4);
    if (!memchr(name, 0, L.reclen - 4))
        return;
    link_psect_t *ps = rec(psectOf(name));
    uint32_t a = link_get32(L.rec);
    // A segment start is moved by the psect's selector, where doStart2 uses its offset and base.
    if (ps && !L.opt.R)
        a += ps->ps_selector;
    link_put32(a, L.rec);
    link_recflush();
    link_putrec(OBJ_REC_SEGSTART, L.reclen, L.rec);
}

// ---- Complex expressions ----

// While it lives, messages name the source line of the field at the offset
// of the current TEXT data, when the line list has one.
struct fieldLine_t {
    // The lookup is by psect and address in delta units, so the byte address of the field is
    // divided first. If the line list has no match, useLine is false and messages name no source
    // line.
    explicit fieldLine_t(uint16_t offset)
    {
        const uint8_t d = L.textDelta ? L.textDelta : 1;
        L.useLine = link_lineAt(L.textPsect, (L.textLoc + offset) / d, &L.lineFile, &L.lineNo);
    }
    ~fieldLine_t() { L.useLine = false; }
};

// The depth of the operand stack and the longest key in cxEval; going beyond either fails the
// expression.
enum { CX_STACK = 39, CX_KEY = 255 };

// The size counts bits for the bit kinds and bytes for the others: 5 bits give 0x1F, 2 bytes give
// 0xFFFF. From 32 bits on the full mask is returned directly, as shifting a 32-bit value by 32 is
// undefined.
uint32_t widthMask(uint8_t type)
{
    const uint32_t kind = OBJ_RELOC_KIND_OF(type), size = OBJ_RELOC_SIZE_OF(type);
    const uint32_t bits = objreloc_kindIsBit(kind) ? size : 8 * size;
    return bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
}

// Encodes a constant as eight bits with an even right rotation, half the rotation going above bit
// 8. The trailing zeros are counted and removed: 0x3F0 has 4, giving (32 - 4) / 2 = 14 and 0xE3F.
// An odd count leaves one zero in the eight bits, so 0x200 with 9 becomes 0xC02.
uint32_t arm8r(uint32_t a)
{
    if (a < 256)
        return a;
    if (a & 1)
        return 65535;
    unsigned n = 0;
    while (!(a >> n & 1))
        n++;
    if (a >> n > 0xFF)
        return 65535;
    const uint32_t i = a >> n;
    if (n % 2 == 0)
        return ((32 - n) / 2) << 8 | i;
    return 2 * i > 255 ? 0xFFFFFFFFu : ((33 - n) / 2) << 8 | 2 * i;
}

// The mask has to be a run of low bits. Under mask 0xFF the top bit is 0x80, so 0xF0 becomes 240 -
// 255 - 1 = -16, while 0x70 stays 112.
int64_t signExtend(uint32_t v, uint32_t mask)
{
    if (mask == 0 || mask == 0xFFFFFFFFu)
        return int32_t(v);
    v &= mask;
    const uint32_t top = (mask >> 1) + 1;
    return (v & top) ? int64_t(v) - int64_t(mask) - 1 : int64_t(v);
}

// A read position that cxEval moves forward; where it stops is where the next entry of the record
// begins.
struct cx_t {
    const uint8_t *p, *end;
};

// Evaluates one expression; *bad when it could not be evaluated soundly
// (the entry is then not applied). True when it ended with END.
bool cxEval(cx_t *c, uint16_t offset, uint32_t *result, uint8_t type, bool *bad, bool *ended)
{
    // A postfix machine: values are pushed and operators replace their operands with the result.
    // END expects one value and yields it, while RNG expects two, checks them and yields nothing.
    uint32_t st[CX_STACK];
    int sp = 0;
    std::string key;
    *bad = false;
    *ended = false;
    const uint32_t loc = L.textLoc + offset;
    // Reports once per expression and lets the evaluation go on where it can, so that the read
    // position still reaches the expression's end and the entry after it can be read.
    auto fail = [&]() {
        if (!*bad)
            alert(513);
        *bad = true;
    };
    auto str = [&]() -> const char * {
        const uint8_t *z = static_cast<const uint8_t *>(memchr(c->p, 0, size_t(c->end - c->p)));
        if (!z)
            return nullptr;
        const char *s = reinterpret_cast<const char *>(c->p);
        c->p = z + 1;
        return s;
    };
    while (c->p < c->end) {
        const uint8_t code = *c->p++;
        auto need = [&](int k) {
            if (sp < k) {
                fail();
                return false;
            }
            return true;
        };
        auto push = [&](uint32_t v) {
            if (sp >= CX_STACK) {
                fail();
                return;
            }
            st[sp++] = v;
        };
        switch (code) {
        case OBJ_CMPLX_END:
            *ended = true;
            if (sp != 1)
                fail();
            *result = sp ? st[sp - 1] : 0;
            return !*bad;
        case OBJ_CMPLX_RNG: {
            *ended = true;
            // The value lies at the bottom of the stack and its limit above it.
            if (sp != 2) {
                alert(511);
                *bad = true;
                return false;
            }
            const uint32_t mask = widthMask(type);
            // Both are taken as signed numbers of the field's width, so in a one-byte field 0xFF
            // is -1 and passes a limit of 0x7F.
            const int64_t lim = signExtend(st[1], mask), val = signExtend(st[0], mask);
            fieldLine_t at(offset);
            if (lim < val)
                alert(478, key.c_str(), static_cast<unsigned long>(loc), static_cast<unsigned long>(L.textLoc),
                      int(offset), static_cast<unsigned long>(st[0]), static_cast<unsigned long>(st[1]));
            // A range check changes no field. False makes the caller leave the field alone, and
            // *bad stays clear because this is no failure.
            return false;
        }
        case OBJ_CMPLX_LOW:
            if (need(1))
                st[sp - 1] &= 0xFF;
            break;
        case OBJ_CMPLX_HI:
            if (need(1))
                st[sp - 1] = st[sp - 1] >> 8 & 0xFF;
            break;
        case OBJ_CMPLX_CPL:
            if (need(1))
                st[sp - 1] = ~st[sp - 1];
            break;
        case OBJ_CMPLX_NEG:
            if (need(1))
                st[sp - 1] = 0u - st[sp - 1];
            break;
        case OBJ_CMPLX_ABS:
            if (need(1) && (st[sp - 1] & 0x80000000u))
                st[sp - 1] = 0u - st[sp - 1];
            break;
        case OBJ_CMPLX_ARM8R:
            if (need(1))
                st[sp - 1] = arm8r(st[sp - 1]);
            break;
        case OBJ_CMPLX_VAL: {
            if (c->end - c->p < 4) {
                fail();
                return false;
            }
            const uint32_t v = link_get32(c->p);
            c->p += 4;
            push(v);
            break;
        }
        case OBJ_CMPLX_ADD: case OBJ_CMPLX_SUB: case OBJ_CMPLX_MUL: case OBJ_CMPLX_DIV: case OBJ_CMPLX_SHL:
        case OBJ_CMPLX_SHR: case OBJ_CMPLX_AND: case OBJ_CMPLX_OR: case OBJ_CMPLX_XOR: case OBJ_CMPLX_MOD:
        case OBJ_CMPLX_ASHR: case OBJ_CMPLX_BITF: {
            if (!need(2))
                break;
            // The left operand is the one pushed last: pushing 3, then 10, then SUB gives 7.
            const uint32_t a = st[sp - 1], b = st[sp - 2];
            uint32_t v = 0;
            switch (code) {
            case OBJ_CMPLX_ADD: v = a + b; break;
            case OBJ_CMPLX_SUB: v = a - b; break;
            case OBJ_CMPLX_MUL: v = a * b; break;
            case OBJ_CMPLX_DIV:
            case OBJ_CMPLX_MOD:
                // A zero divisor fails the expression; 0 takes the place of the result so that the
                // stack stays in step.
                if (!b) {
                    fail();
                    break;
                }
                v = code == OBJ_CMPLX_DIV ? a / b : a % b;
                break;
            // The count is cut to five bits because a shift by 32 or more is undefined in C++; a
            // count of 33 shifts by 1.
            case OBJ_CMPLX_SHL: v = a << (b & 31); break;
            case OBJ_CMPLX_SHR: v = a >> (b & 31); break;
            case OBJ_CMPLX_ASHR: v = uint32_t(int32_t(a) >> (b & 31)); break;
            case OBJ_CMPLX_AND: v = a & b; break;
            case OBJ_CMPLX_OR: v = a | b; break;
            case OBJ_CMPLX_XOR: v = a ^ b; break;
            case OBJ_CMPLX_BITF: {
                const uint32_t s = b & 0xFFFF, pos = b >> 16;
                v = (s < 32 ? a >> s : 0) & ~(pos < 32 ? 1u << pos : 0u);
                break;
            }
            }
            sp--;
            st[sp - 1] = v;
            break;
        }
        case OBJ_CMPLX_PSECT: case OBJ_CMPLX_RPSECT: case OBJ_CMPLX_RSPSECT: case OBJ_CMPLX_NAME:
        case OBJ_CMPLX_RNAME: case OBJ_CMPLX_RSNAME: case OBJ_CMPLX_DEFD: case OBJ_CMPLX_KEY: {
            const char *n = str();
            if (!n) {
                fail();
                return false;
            }
            if (code == OBJ_CMPLX_KEY) {
                // The key opens a range check and leaves the stack alone,
                // so an empty stack after it is no fault.
                if (strlen(n) > CX_KEY)
                    fail();
                else
                    key = n;
                continue;
            }
            if (code == OBJ_CMPLX_DEFD) {
                link_sym_t *s = link_findGlobal(n, 0);
                // Yields 1 for a symbol in the global table that is more than a reference,
                // otherwise 0. The module's own list is not searched.
                push(s && link_symType(s) != OBJ_SYM_EXTERN ? 1 : 0);
                break;
            }
            if (code == OBJ_CMPLX_PSECT || code == OBJ_CMPLX_RPSECT || code == OBJ_CMPLX_RSPSECT) {
                link_sym_t *s = psectOf(n);
                link_psect_t *ps = rec(s);
                uint32_t v = 0;
                if (ps) {
                    if (code == OBJ_CMPLX_RSPSECT)
                        v = ps->ps_selector;
                    else {
                        // The start of this module's piece in delta units: base 0x1000 and offset
                        // 0x20 at a delta of 2 give 0x810. The relative form then subtracts the
                        // address of the field.
                        v = (ps->ps_base + ((s->sy_flags & LS_OVRLD) ? 0 : ps->ps_offset)) / deltaOf(ps);
                        if (code == OBJ_CMPLX_RPSECT)
                            v -= loc;
                    }
                }
                push(v);
                break;
            }
            link_sym_t *s = symSearch(n, 0);
            // A name that is not found counts as 0 and does not fail the expression.
            uint32_t v = 0;
            if (s) {
                link_psect_t *ps = rec(s->sy_psect);
                if (code == OBJ_CMPLX_RSNAME)
                    v = ps ? ps->ps_selector : 0;
                else {
                    v = ps ? s->sy_value / deltaOf(ps) : s->sy_value;
                    if (code == OBJ_CMPLX_RNAME && s->sy_psect)
                        v -= loc;
                }
            }
            push(v);
            break;
        }
        default:
            alert(512, unsigned(code));
            break;
        }
        // Codes other than KEY leave at least one value behind, so an empty stack here means a
        // damaged expression.
        if (sp == 0 && !*bad)
            fail();
    }
    // The bytes ran out before END or RNG closed the expression.
    fail();
    return false;
}

} // namespace

// The way in for callers outside this namespace. *result is written only when END is reached, so
// the caller has to give it a value beforehand, while *next is set in each case.
bool link_cxEval(const uint8_t *p, const uint8_t *end, uint16_t offset, uint8_t type, uint32_t *result,
                 const uint8_t **next)
{
    cx_t c{p, end};
    bool bad, ended;
    const bool ok = cxEval(&c, offset, result, type, &bad, &ended);
    *next = c.p;
    return ok;
}

namespace {

// ---- RELOC ----

uint32_t fieldBytes(uint8_t type)
{
    // A bit field takes as many whole bytes as it touches, so 9 bits take 2.
    const uint32_t size = OBJ_RELOC_SIZE_OF(type);
    return objreloc_kindIsBit(OBJ_RELOC_KIND_OF(type)) ? (size + 7) / 8 : size;
}

// Room in the output's pending RELOC record for an entry naming `name`. It
// is made before the field is patched: a full record then goes out with the
// text before this field, and the new entry counts from the chunk after it.
uint8_t *relocRoom(const char *name, uint16_t *size)
{
    // An entry takes four bytes besides its name: two for the offset, one for the type and one for
    // the closing zero. The name is cut if the entry would not fit in an empty record.
    const size_t n = std::min<size_t>(strlen(name), OBJ_REC_WRITE_MAX - 4);
    *size = uint16_t(n + 4);
    return link_recstart(OBJ_REC_RELOC, *size);
}

// The entry, its field taken into the chunk that the record follows.
void relocPut(uint8_t *q, uint16_t size, uint16_t offset, uint8_t type, const char *name)
{
    L.relocEnd = std::max(L.relocEnd, L.textStart + offset + fieldBytes(type));
    // The offset is made relative to the current chunk: a field at 0x40 with 0x30 bytes already
    // written is entered as 0x10. This holds only if relocRoom ran first, since it may write a
    // chunk and raise L.written.
    link_put16(uint16_t(offset - L.written), q);
    q[2] = type;
    memcpy(q + 3, name, size - 4u);
    q[size - 1] = 0;
    link_recadvance(size);
}

bool fieldInText(uint16_t offset, uint8_t type)
{
    return u64(offset) + fieldBytes(type) <= L.textLen;
}

// The pointers lead into L.rec, so an entry is good only until the next record is read. cx marks
// where an expression would start and cxEnd the end of the record.
struct relent_t {
    uint16_t offset;
    uint8_t type;
    uint32_t kind;
    const char *name; // the name operand, or the empty text
    const uint8_t *cx, *cxEnd;
};

// One entry of an absolute output; with -L or -LM a description of a
// relocated field follows it into the output.
void relocAbsolute(relent_t &e, const uint8_t **next)
{
    // First the amount to add to the field is worked out by kind, then link_fixup patches it.
    // *next moves only for expressions, as the caller has already stepped over a name.
    const uint32_t kind = e.kind;
    const uint32_t loc = L.textLoc + e.offset;
    uint32_t value = 0, flags = 0;
    bool apply = true;
    const char *what = "psect";
    link_sym_t *target = nullptr, *described = nullptr;
    const char *describedName = nullptr;
    switch (kind) {
    case OBJ_RELOC_ABS:
    case OBJ_RELOC_SEG_ABS: value = 0; break;
    case OBJ_RELOC_PSECT:
    case OBJ_RELOC_BIT_PSECT:
    case OBJ_RELOC_REL_PSECT:
    case OBJ_RELOC_SEG_PSECT: {
        link_sym_t *s = psectOf(e.name);
        link_psect_t *ps = rec(s);
        target = described = s;
        // The low flag bits of the target's psect go along because link_fixup chooses its overflow
        // test for one-byte fields by them.
        flags = s->sy_flags & 0xFFFF;
        if (kind == OBJ_RELOC_SEG_PSECT)
            value = ps ? ps->ps_selector : 0;
        else
            value = ps ? (ps->ps_base + ((s->sy_flags & LS_OVRLD) ? 0 : ps->ps_offset)) / deltaOf(ps) : 0;
        if (kind == OBJ_RELOC_REL_PSECT)
            value -= loc;
        break;
    }
    case OBJ_RELOC_REL_ABS:
        // The target is an absolute address already in the field, so only the field's own location
        // has to be taken off. It is the text's psect that the result depends on.
        value = 0u - loc;
        described = L.textPsect;
        break;
    case OBJ_RELOC_NAME:
    case OBJ_RELOC_BIT_NAME:
    case OBJ_RELOC_REL_NAME:
    case OBJ_RELOC_SEG_NAME: {
        what = "symbol";
        link_sym_t *s = symSearch(e.name, 0);
        // The field of an undefined symbol, or of one without a psect, is left as the module had
        // it.
        if (!s || !s->sy_psect || link_symType(s) == OBJ_SYM_EXTERN) {
            apply = false;
            if (kind == OBJ_RELOC_SEG_NAME)
                describedName = e.name;
            break;
        }
        link_psect_t *ps = rec(s->sy_psect);
        target = described = s->sy_psect;
        flags = s->sy_psect->sy_flags & 0xFFFF;
        if (kind == OBJ_RELOC_SEG_NAME)
            value = ps ? ps->ps_selector : 0;
        else
            value = ps ? s->sy_value / deltaOf(ps) : s->sy_value;
        if (kind == OBJ_RELOC_REL_NAME)
            value -= loc;
        break;
    }
    case OBJ_RELOC_COMPLEX:
    case OBJ_RELOC_REL_COMPLEX:
    case OBJ_RELOC_BIT_COMPLEX: {
        if (L.opt.L && !L.opt.R)
            alert(510);
        cx_t c{e.cx, e.cxEnd};
        bool bad, ended;
        apply = cxEval(&c, e.offset, &value, e.type, &bad, &ended);
        *next = c.p;
        if (kind == OBJ_RELOC_REL_COMPLEX)
            value -= loc;
        break;
    }
    default:
        alert(514, unsigned(e.type));
        apply = false;
        break;
    }
    const bool listed = kind == OBJ_RELOC_PSECT || kind == OBJ_RELOC_NAME || kind == OBJ_RELOC_REL_ABS ||
                        kind == OBJ_RELOC_REL_PSECT || kind == OBJ_RELOC_REL_NAME;
    const bool listedM = kind == OBJ_RELOC_SEG_PSECT || kind == OBJ_RELOC_SEG_NAME || kind == OBJ_RELOC_BIT_PSECT ||
                         kind == OBJ_RELOC_BIT_NAME;
    // A field tied to an absolute psect is not described, and neither is one whose psect has no
    // record.
    if (described && !(described->sy_flags & LS_ABS) && (!apply || rec(described)))
        describedName = described->sy_name.c_str();
    if (!describedName || !((L.opt.L && listed) || (L.opt.LM && listedM)) || !fieldInText(e.offset, e.type)) {
        if (apply)
            link_fixup(e.offset, e.type, value, flags, what, e.name, target);
        return;
    }
    // A bit field keeps its width in bits under the bit-field ABS kind.
    const uint32_t outKind = objreloc_kindIsBit(kind) ? OBJ_RELOC_BIT_ABS : (kind & OBJ_RELOC_SEG_ABS);
    uint16_t size;
    uint8_t *q = relocRoom(describedName, &size);
    if (apply)
        link_fixup(e.offset, e.type, value, flags, what, e.name, target);
    relocPut(q, size, e.offset, OBJ_RELOC_TYPESIZE(outKind, OBJ_RELOC_SIZE_OF(e.type)), describedName);
}

// One entry of a relocatable output: references to defined symbols become
// references to their psects; what stays relocatable goes to the output.
void relocRelocatable(relent_t &e, const uint8_t **next)
{
    const uint32_t kind = e.kind;
    // Expressions cannot be passed on, so they are worked out with the addresses known now, just
    // as for an absolute output.
    if (objreloc_kindHasComplex(kind)) {
        relocAbsolute(e, next);
        return;
    }
    if (kind == OBJ_RELOC_INVALID || kind == OBJ_RELOC_BIT_ABS || kind == OBJ_RELOC_BIT_PSECT ||
        kind == OBJ_RELOC_BIT_NAME) {
        alert(514, unsigned(e.type));
        return;
    }
    uint32_t outKind = kind;
    uint32_t value = 0, flags = 0;
    const char *outName = e.name, *what = "psect";
    link_sym_t *target = nullptr;
    // Bit 2 of the kind marks a symbol name, in contrast to a psect name.
    if (objreloc_kindHasName(kind) && (kind & 2)) {
        what = "symbol";
        link_sym_t *s = symSearch(e.name, 0);
        if (!s || !s->sy_psect || link_symType(s) == OBJ_SYM_EXTERN) {
            // Undefined here: the next link resolves it.
            if (fieldInText(e.offset, e.type)) {
                uint16_t size;
                uint8_t *q = relocRoom(e.name, &size);
                relocPut(q, size, e.offset, e.type, e.name);
            } else
                alert(508, int(e.offset), int(L.textLen), int(L.nameLen + 5));
            return;
        }
        link_sym_t *ps = s->sy_psect;
        target = ps;
        flags = ps->sy_flags & 0xFFFF;
        // Any one of these makes the symbol absolute: its own flag, that of its psect, or being in
        // the common absolute psect.
        const bool absolute = (s->sy_flags & LS_ABS) || (ps->sy_flags & LS_ABS) || ps == L.absPsect;
        // Clearing bit 2 and setting bit 1 turns a symbol reference into the matching psect
        // reference. With neither bit set it becomes the absolute kind, which needs no name.
        outKind = (kind & ~2u) | (absolute ? 0u : 1u);
        outName = absolute ? "" : ps->sy_name.c_str();
        // The field takes the symbol's offset in its psect; a selector
        // field takes nothing until the psect has a segment.
        if (kind != OBJ_RELOC_SEG_NAME)
            value = rec(ps) ? s->sy_value / deltaOf(rec(ps)) : s->sy_value;
    } else if (objreloc_kindHasName(kind)) {
        link_sym_t *s = psectOf(e.name);
        link_psect_t *ps = rec(s);
        target = s;
        flags = s->sy_flags & 0xFFFF;
        // The output psect begins with the first module's piece, so a reference to the psect's
        // start has to grow by the offset of this module's piece.
        if (kind != OBJ_RELOC_SEG_PSECT && ps && !(s->sy_flags & LS_OVRLD))
            value = ps->ps_offset / deltaOf(ps);
    }
    // A plain absolute field is finished once it is patched and needs no entry. A field outside
    // the data also comes this way, so that link_fixup reports it and no entry is written.
    if (outKind == OBJ_RELOC_ABS || !fieldInText(e.offset, e.type)) {
        link_fixup(e.offset, e.type, value, flags, what, e.name, target);
        return;
    }
    uint16_t size;
    uint8_t *q = relocRoom(outName, &size);
    link_fixup(e.offset, e.type, value, flags, what, e.name, target);
    relocPut(q, size, e.offset, OBJ_RELOC_TYPESIZE(outKind, OBJ_RELOC_SIZE_OF(e.type)), outName);
}

void doReloc2()
{
    if (!link_rdrecord(L.rec))
        return;
    const uint8_t *p = L.rec, *end = L.rec + L.reclen;
    while (p < end) {
        // Two bytes of offset and one of type open each entry. With fewer left the rest cannot be
        // read, and the remainder of the record is dropped.
        if (end - p < 3) {
            alert(382);
            return;
        }
        relent_t e{};
        e.offset = link_get16(p);
        e.type = p[2];
        e.kind = OBJ_RELOC_KIND_OF(e.type);
        e.name = "";
        p += 3;
        if (!objreloc_kindHasComplex(e.kind)) {
            // A name; for the other kinds a zero byte, or the psect of a
            // relocated field described in an absolute output.
            const uint8_t *z = static_cast<const uint8_t *>(memchr(p, 0, size_t(end - p)));
            if (!z) {
                alert(382);
                return;
            }
            if (objreloc_kindHasName(e.kind))
                e.name = reinterpret_cast<const char *>(p);
            p = z + 1;
        }
        e.cx = p;
        e.cxEnd = end;
        if (!L.haveText) {
            // Nothing to patch: no TEXT came before it in the module.
            alert(508, int(e.offset), 0, 0);
            if (objreloc_kindHasComplex(e.kind)) {
                // The expression is evaluated just to find its end, since its length is stored
                // nowhere; the value is thrown away.
                cx_t c{p, end};
                uint32_t r;
                bool bad, ended;
                cxEval(&c, e.offset, &r, e.type, &bad, &ended);
                p = c.p;
            }
            continue;
        }
        if (L.opt.R) {
            if (objreloc_kindHasComplex(e.kind))
                alert(510);
            relocRelocatable(e, &p);
        } else
            relocAbsolute(e, &p);
    }
}

// ---- CONDEXPR, END ----

void doCondexpr()
{
    if (!link_rdrecord(L.rec))
        return;
    cx_t c{L.rec, L.rec + L.reclen};
    uint32_t r = 1;
    bool bad, ended;
    // The module is skipped only when the condition is evaluated in full and gives 0. A failed
    // expression or a range check returns false and leaves the flag as it was.
    if (cxEval(&c, 0, &r, OBJ_RELOC_TYPESIZE(OBJ_RELOC_COMPLEX, 4), &bad, &ended) && r == 0)
        L.skipFlag = true;
}

void doEnd()
{
    link_skiprec();
    if (L.pass == 2) {
        // The text has to be finished before link_endPieces moves ps_offset on and clears ps_size,
        // because pending fields belong to this module's piece.
        textFlush();
        L.haveText = false;
        cmap_add_psect();
    }
    link_endPieces();
    // Line numbers of the next module are thus ignored until it names a source file of its own.
    L.curSource.clear();
}

// No TEXT handler is installed for pass 0, so there are no piece sizes to close.
void doEnd0()
{
    link_skiprec();
}

void moduleStart2()
{
    // Any text the previous module left open goes out before symbols of this one are written.
    textFlush();
    L.haveText = false;
    auto it = L.modLocal.find(modKey());
    if (it == L.modLocal.end())
        return;
    for (link_sym_t *s : it->second) {
        if ((s->sy_flags & LS_NAMESPACE) || link_symType(s) == OBJ_SYM_EXTERN)
            continue;
        if (s->sy_psect && s->sy_psect->sy_psect && (s->sy_psect->sy_flags & LS_PSECT)) {
            // Its psect went into another one.
            if (link_psect_t *old = rec(s->sy_psect))
                s->sy_value += old->ps_base;
            s->sy_psect = s->sy_psect->sy_psect;
        }
        if (link_psect_t *ps = rec(s->sy_psect))
            if (!L.opt.R && !(s->sy_psect->sy_flags & LS_ABS))
                s->sy_value += ps->ps_base;
        link_localOut(s);
    }
}

void doText2End() {}

} // namespace

// Closes the current module's pieces. Ordinary pieces follow one another: sizes 0x30 and 0x20
// start at 0 and 0x30 and end at 0x50. Overlaid ones share a start, so there ps_offset is just the
// largest size, here 0x30.
void link_endPieces()
{
    for (link_sym_t *s : L.psects) {
        link_psect_t *ps = rec(s);
        if (!ps)
            continue;
        if (s->sy_flags & LS_OVRLD)
            ps->ps_offset = std::max(ps->ps_offset, ps->ps_size);
        else
            ps->ps_offset += ps->ps_size;
        // The next module starts from zero; textHeader depends on that to measure its piece and to
        // enter it in L.pieces again.
        ps->ps_size = 0;
    }
    L.pieces.clear();
}

// Adds value to what the field already holds and stores the result cut to the field's width, even
// when it does not fit. Everything after the store only decides whether and how the overflow is
// reported.
void link_fixup(uint16_t offset, uint8_t type, uint32_t value, uint32_t flags, const char *what, const char *name,
                link_sym_t *target)
{
    const uint32_t kind = OBJ_RELOC_KIND_OF(type), size = OBJ_RELOC_SIZE_OF(type);
    const bool bit = objreloc_kindIsBit(kind);
    const uint32_t bytes = bit ? (size + 7) / 8 : size;
    // The range is checked before anything moves, so nothing past the data is written.
    if (u64(offset) + bytes > L.textLen) {
        alert(508, int(offset), int(L.textLen), int(L.nameLen + 5));
        return;
    }
    uint8_t *f = L.text.data() + L.textStart + offset;
    uint32_t old;
    switch (bytes) {
    case 1: old = f[0]; break;
    case 2: old = link_get16(f); break;
    case 3: old = link_get24(f); break;
    case 4: old = link_get32(f); break;
    default: alert(509, unsigned(type)); return;
    }
    // The patched field belongs to the text now ready to be written, up to its last byte.
    L.relocEnd = std::max(L.relocEnd, L.textStart + offset + bytes);
    const uint32_t mask = widthMask(type);
    // What the field holds is read as a signed number: 0xFE in one byte is -2, so adding 0x10
    // stores 0x0E. A full 32-bit field is taken unsigned.
    int64_t addend = int64_t(old & mask);
    if (mask != 0xFFFFFFFFu && (old & ((mask >> 1) + 1)))
        addend -= int64_t(mask) + 1;
    const int64_t sum = addend + int64_t(u64(value));
    // Bits outside the mask keep their old value, so a bit field does not disturb its neighbours
    // in the same byte.
    const uint32_t stored = (old & ~mask) | (uint32_t(sum) & mask);
    switch (bytes) {
    case 1: f[0] = uint8_t(stored); break;
    case 2: link_put16(stored, f); break;
    case 3: link_put24(stored, f); break;
    case 4: link_put32(stored, f); break;
    }
    bool over;
    if (bytes == 1 && (flags & (LS_BPAGE | LS_BITSEG)))
        over = (uint64_t(sum) & 0xFF & ~u64(mask)) != 0;
    else if (mask == 0xFFFFFFFFu)
        over = false;
    else {
        // What remains above the field's bits must be all zeros or all ones. One byte thus accepts
        // -256 to 255: 255 leaves 0, -1 leaves -1, but 256 leaves 1 and overflows.
        const int64_t high = sum >> __builtin_popcount(mask);
        over = high != 0 && high != -1;
    }
    if (!over)
        return;
    // A target already marked as failed is neither counted nor reported again here.
    if (target && (target->sy_flags2 & LS2_FAILED))
        return;
    // The count includes overflows that the options then ignore.
    L.overflows++;
    if (L.opt.fixup & FIXUP_IGNORE)
        return;
    const uint32_t fieldBytesCount = bytes;
    if (L.listing) {
        // Into the listing itself, not to the messages.
        if ((L.opt.fixup & FIXUP_LSTWARN) && L.listOut)
            link_listOverflow(uint32_t(sum), int(fieldBytesCount));
        return;
    }
    const uint32_t at = L.textLoc + offset;
    const uint8_t d = L.textDelta ? L.textDelta : 1;
    const char *lib = L.curLibrary ? L.curLibrary : "";
    const char *colon = L.curLibrary ? ":" : "";
    const bool expr = objreloc_kindHasComplex(kind);
    // Error or warning, for an expression or a named target: the same
    // report under four numbers.
    int code;
    // Error wins when both options are set; with neither, the overflow is counted but not
    // reported.
    if (L.opt.fixup & FIXUP_ERROR)
        code = expr ? 1357 : 1356;
    else if (L.opt.fixup & FIXUP_WARN)
        code = expr ? 2089 : 2088;
    else
        return;
    // The location is shown twice, in bytes and in units of the psect's delta: byte 0x1020 at a
    // delta of 2 is unit 0x810.
    const unsigned long shown = uint32_t(sum), where = at, unit = at / d;
    const char *plural = bytes == 1 ? "" : "s";
    const char *input = L.curInput ? L.curInput : "";
    // A named entry's report names the source line of its field.
    fieldLine_t line(offset);
    // This has to follow the constructor above, which sets the flag from its lookup.
    if (expr)
        L.useLine = false;
    if (expr)
        alert(code, shown, int(bytes), plural, where, unsigned(d), unit, lib, colon, input, int(L.recCount),
              unsigned(offset));
    else
        alert(code, what, name, shown, int(bytes), plural, where, unsigned(d), unit, lib, colon, input,
              int(L.recCount), unsigned(offset));
}

// Fills the dispatch table, indexed by record type and then by pass. Pass 0 collects psects,
// symbols and limits, pass 1 measures the text and settles symbol values, and pass 2 relocates and
// writes. Row 0 holds the handler for the start of a module.
void link_installHandlers()
{
    link_twrite = twrite;
    jmptab[0][2] = moduleStart2;
    link_installCallGraph();
    jmptab[OBJ_REC_PSECT][0] = doPsect;
    jmptab[OBJ_REC_XPSECT][0] = doXpsect;
    // SYM is read in all three passes, and doSym itself picks the work by L.pass.
    for (int p = 0; p < 3; p++)
        jmptab[OBJ_REC_SYM][p] = doSym;
    jmptab[OBJ_REC_TEXT][1] = doText1;
    jmptab[OBJ_REC_TEXT][2] = doText2;
    jmptab[OBJ_REC_RELOC][2] = doReloc2;
    jmptab[OBJ_REC_START][2] = doStart2;
    jmptab[OBJ_REC_SEGSTART][2] = doSegstart2;
    jmptab[OBJ_REC_PSECTLIM][0] = doPsectlim;
    jmptab[OBJ_REC_PSECTBOUND][0] = doPsectbound;
    jmptab[OBJ_REC_SIGNAT][0] = doSignat;
    jmptab[OBJ_REC_DABS][0] = doDabs;
    jmptab[OBJ_REC_DABS][1] = doDabs;
    jmptab[OBJ_REC_CODELIMIT][0] = doCodelimit;
    jmptab[OBJ_REC_LISTRELOC][2] = link_doListreloc;
    // The condition is evaluated afresh in each pass, so each pass sets the skip flag for itself.
    for (int p = 0; p < 3; p++)
        jmptab[OBJ_REC_CONDEXPR][p] = doCondexpr;
    jmptab[OBJ_REC_END][0] = doEnd0;
    jmptab[OBJ_REC_END][1] = doEnd;
    jmptab[OBJ_REC_END][2] = doEnd;
    (void)doText2End;
}
