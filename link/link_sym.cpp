// The global symbol table: open addressing over a fixed number of slots,
// one name space each for ordinary symbols, psects and classes.
#include "alert.h"
#include "link.h"
#include "metadata.h"

namespace {

link_state_t &L = link_state;

link_sym_t *newSym(const char *name, uint32_t flags)
{
    link_sym_t *s = new link_sym_t();
    s->sy_name = name;
    s->sy_flags = flags;
    s->sy_file = L.inputIndex;
    s->sy_module = L.moduleIndex;
    s->sy_seq = ++L.seq;
    if (flags & LS_NAMESPACE) {
        link_psect_t *ps = new link_psect_t();
        ps->ps_sym = s;
        ps->ps_scale = (flags & LS_BITSEG) ? 8 : 1;
        ps->ps_low = 1;
        ps->ps_high = 0;
        s->sy_link = ps;
        ps->ps_order = uint32_t(L.psects.size());
        L.psects.push_back(s);
    }
    return s;
}

void freeSym(link_sym_t *s)
{
    if (!s)
        return;
    delete s->sy_link;
    delete s;
}

} // namespace

link_state_t::~link_state_t()
{
    for (link_sym_t *s : symtab)
        freeSym(s);
    for (link_sym_t *s : locals)
        freeSym(s);
    link_dropOutputs();
    if (md)
        md_free(md);
}

void link_reset()
{
    // The table keeps its room; a fuzz run resets it for every input.
    std::vector<link_sym_t *> table = std::move(L.symtab);
    for (uint32_t slot : L.usedSlots) {
        freeSym(table[slot]);
        table[slot] = nullptr;
    }
    link_callGraphReset();
    link_state.~link_state_t();
    new (&link_state) link_state_t();
    L.symtab = std::move(table);
    L.symtab.resize(LINK_SYMTAB_SLOTS, nullptr);
    objbyteorder_set32(&L.order, 0, 1, 2, 3);
    objbyteorder_set16(&L.order, 0, 1);
    L.opt.cgform = 's';
    L.opt.formatMode = -1;
    L.opt.width = 80;
    L.opt.errorLimit = 30;
    L.curScale = 1;
}

uint32_t link_hash(const char *name)
{
    uint32_t h = 0;
    for (unsigned i = 0; name[i]; i++)
        h += uint32_t(static_cast<unsigned char>(name[i])) << (i % 16);
    return h;
}

namespace {

// The index holds, for each entered name, the high half of its hash with
// its name space in the low bits, and its slot plus one.
static_assert((1u << LINK_SYMINDEX_BITS) >= 2 * LINK_SYMTAB_SLOTS, "the index stays at most half full");

uint32_t indexHash(const char *name, uint32_t ns)
{
    uint64_t h = 0xcbf29ce484222325u ^ ns;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(name); *p; p++)
        h = (h ^ *p) * 0x100000001b3u;
    h ^= h >> 29;
    return uint32_t(h) ^ uint32_t(h >> 32);
}

uint64_t indexTag(uint32_t hash, uint32_t ns)
{
    return uint64_t((hash & ~3u) | (ns >> 14)) << 32;
}

// The index position of the name: where it is, or the empty one for it.
size_t indexPosition(const char *name, uint32_t ns, uint32_t hash)
{
    const size_t mask = L.symIndex.size() - 1;
    const uint64_t tag = indexTag(hash, ns);
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const uint64_t e = L.symIndex[i];
        if (!e || ((e & ~0xFFFFFFFFull) == tag && L.symtab[uint32_t(e) - 1]->sy_name == name))
            return i;
    }
}

// The first empty slot at or after the slot, wrapping: the slot linear
// probing from there ends at, since slots are never emptied.
uint32_t firstFree(uint32_t slot)
{
    std::vector<uint32_t> &next = L.freeNext;
    uint32_t r = slot;
    while (next[r] != r)
        r = next[r];
    while (next[slot] != r) {
        const uint32_t up = next[slot];
        next[slot] = r;
        slot = up;
    }
    return r;
}

} // namespace

// The slot is the one linear probing from the name's hash gives; an index of
// the names entered and a chain of the filled slots find it without walking
// the crowds of a weak hash.
uint32_t symtab_find(const char *name, uint32_t nsflags)
{
    if (L.symtab.empty())
        L.symtab.assign(LINK_SYMTAB_SLOTS, nullptr);
    if (L.freeNext.size() != L.symtab.size()) {
        L.freeNext.resize(L.symtab.size());
        L.slotsChained = 0;
        for (uint32_t i = 0; i < L.freeNext.size(); i++)
            L.freeNext[i] = i;
    }
    if (L.symIndex.empty())
        L.symIndex.assign(size_t(1) << LINK_SYMINDEX_BITS, 0);
    nsflags &= LS_NAMESPACE;
    if (const uint64_t e = L.symIndex[indexPosition(name, nsflags, indexHash(name, nsflags))])
        return uint32_t(e) - 1;
    const uint32_t n = uint32_t(L.symtab.size());
    uint32_t slot = link_hash(name) % LINK_SYMTAB_SLOTS;
    for (;;) {
        // The chain keeps one empty slot at least, or the table is full.
        if (L.slotsChained >= n)
            alert(434, int(LINK_SYMTAB_SLOTS));
        slot = firstFree(slot);
        if (!L.symtab[slot])
            return slot;
        L.freeNext[slot] = (slot + 1) % n; // filled without the chain
        L.slotsChained++;
    }
}

link_sym_t *link_findGlobal(const char *name, uint32_t nsflags)
{
    return L.symtab.empty() ? nullptr : L.symtab[symtab_find(name, nsflags)];
}

link_sym_t *link_enterGlobal(const char *name, uint32_t nsflags)
{
    const uint32_t slot = symtab_find(name, nsflags);
    if (L.symtab[slot])
        return L.symtab[slot];
    nsflags &= LS_NAMESPACE;
    link_sym_t *s = newSym(name, nsflags ? nsflags | LS_GLOBAL : uint32_t(OBJ_SYM_EXTERN) | LS_GLOBAL);
    if (!nsflags)
        L.nundef++;
    L.symtab[slot] = s;
    const uint32_t hash = indexHash(name, nsflags);
    L.symIndex[indexPosition(name, nsflags, hash)] = indexTag(hash, nsflags) | (slot + 1);
    L.freeNext[slot] = (slot + 1) % uint32_t(L.symtab.size());
    L.slotsChained++;
    L.usedSlots.push_back(slot);
    return s;
}

link_sym_t *link_newLocal(const char *name, uint32_t flags)
{
    link_sym_t *s = newSym(name, flags & ~LS_GLOBAL);
    L.locals.push_back(s);
    return s;
}

void link_enterAbsPsect()
{
    link_sym_t *s = link_enterGlobal("", LS_PSECT);
    s->sy_flags |= LS_ABS | LS_OVRLD | LS_GLOBAL;
    L.absPsect = s;
}

link_sym_t *link_class(const char *name)
{
    return link_enterGlobal(name, LS_ISGROUP);
}

void link_addClassRange(link_sym_t *cls, uint32_t low, uint32_t high, uint32_t load, uint32_t overrun)
{
    link_psect_t *c = cls->sy_link;
    if (!(cls->sy_flags & LS_NOTE))
        L.classOrder.push_back(cls);
    cls->sy_flags |= LS_NOTE;
    c->ps_ranges.push_back({low, high - low + 1, load, overrun, c, 0});
}
