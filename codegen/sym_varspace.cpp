// Memory spaces: the fixed spaces, one space per range of each device
// class, user-section spaces, their hierarchy, the cuts around absolute
// objects, their order and their sizes.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>

#include "alert.h"
#include "alloc.h"
#include "cg_settings.h"
#include "cg_target.h"
#include "code_psect.h"
#include "dag.h"
#include "lex.h"
#include "qvdebug.h"
#include "stringcache.h"
#include "sym.h"
#include "sym_internal.h"

// Builds the memory spaces, nests them by address range, cuts them around objects at absolute
// addresses and adds up what is used. varspacesFixed must come before the nesting, which falls
// back on DATA as parent. varspacesFromClasses ends in a sort that builds the qualifier index
// varspacesSplit insists on, and varspacesCollectAbsolutes supplies the objects to cut around.
// varspacesSplit finishes by building the graph that varspacesUpdateSizes walks. The lists hold
// pointers to the same space objects, so taking a space out of use means clearing it from several
// lists.
sym_varspace_t *sym_absspace;
sym_varspace_t *sym_nullspace;

namespace {

// Source of v_serial, the last sort key; it is raised before use, so the first space gets 1.
uint32_t spaceCounter;
std::map<uint64_t, vec_t *> *subIndex; // qualifier mask -> spaces with exactly those v_quals
// Union of the low 32 bits of the masks in subIndex, rebuilt along with it.
uint64_t subMask;
dag_t *spaceGraph;
// Makes repeated varspacesParentize calls return at once until varspacesSplit changes the ranges
// and sets it again.
bool parentizePending = true;
hash_t *absObjects; // name -> absolute global

// Marks an object in s_flags2 once splitAround has dealt with it, so a second split does not cut
// around it again.
constexpr uint64_t S2_SPLITDONE = 0x100000000ull;

bool isFixed(const sym_varspace_t *v)
{
    return v == sym_codespace || v == sym_dataspace || v == sym_absspace || v == sym_nullspace ||
           v == sym_stackspace;
}

sym_varspace_t *at(const vec_t *v, uint32_t i)
{
    return static_cast<sym_varspace_t *>(vec_elementAt(v, i));
}

// Takes the first run of digits, so "bank12_3" gives 12. A null name or one without digits gives
// BANK_NONE.
int32_t bankOfName(const char *name)
{
    for (const char *p = name; p && *p; p++)
        if (isdigit(static_cast<unsigned char>(*p)))
            return static_cast<int32_t>(strtol(p, nullptr, 10));
    return BANK_NONE;
}

uint64_t allocatedIn(const vec_t *objs, uint32_t atype)
{
    DB_ASSERT(atype >= ADDRQUAL_ALLOC && atype <= ALL_ALLOC);
    // Summed in 64 bits so that varspaceListSize can see a total beyond 32 bits and cap it instead
    // of letting it wrap.
    uint64_t n = 0;
    for (uint32_t i = 0; objs && i < vec_size(objs); i++) {
        const auto *o = static_cast<sym_symbol_t *>(vec_elementAt(objs, i));
        if (!o || !o->s_space)
            continue;
        // Every placement asks for the whole sum: the qualifier question
        // only where the kind of object matters.
        if (atype != ALL_ALLOC) {
            const bool addr = isFarQualified(const_cast<sym_symbol_t *>(o));
            if ((atype == ADDRQUAL_ALLOC && !addr) || (atype == NO_ADDRQUAL_ALLOC && addr))
                continue;
        }
        n += o->s_allocsize;
    }
    return n;
}

// The five psects of a space; a bit space's are named after its byte space.
void fivePsects(sym_varspace_t *v, const char *prefix, const char *name, uint32_t unit, const char *flags,
                const char *idataFlags, uint32_t kindBase)
{
    // slots and roles run in the same order, and kindBase + PSECT_CSTACK + i needs the psect kinds
    // numbered in that order too. Index 3 is idata, the one role with flags of its own.
    code_psect_t **slots[] = {&v->v_cstack, &v->v_bss, &v->v_data, &v->v_idata, &v->v_nv};
    const char *roles[] = {"cstack", "bss", "data", "idata", "nv"};
    for (uint32_t i = 0; i < 5; i++)
        *slots[i] = psectNew(strcache_printf("%s%s%s", prefix, roles[i], name), unit,
                             i == 3 ? idataFlags : flags, kindBase + PSECT_CSTACK + i);
}

void dropSpace(vec_t *list, sym_varspace_t *v)
{
    if (list)
        vec_remove(list, v);
}

// A space the target declined is nowhere else yet: freed with its psects.
void discardSpace(sym_varspace_t *v)
{
    // Must come before the frees, since varspaceNew has already put the pointer in varspace_all.
    dropSpace(varspace_all, v);
    for (code_psect_t *p : {v->v_cstack, v->v_bss, v->v_data, v->v_idata, v->v_nv})
        free(p);
    vec_free(v->v_children);
    vec_free(v->v_emitted);
    vec_free(v->v_emittedbits);
    free(v);
}

// Takes two passes because an arc needs both nodes and a parent may stand later in the list than
// its child. Only spaces of kind 1 get a node; for the others v_node is set to null.
void rebuildGraph()
{
    spaceGraph = dag_new(nullptr);
    for (uint32_t i = 0; i < vec_size(varspace_all); i++) {
        sym_varspace_t *v = at(varspace_all, i);
        v->v_node = v->v_kind == 1 ? dag_addNode(spaceGraph, v) : nullptr;
    }
    for (uint32_t i = 0; i < vec_size(varspace_all); i++) {
        sym_varspace_t *v = at(varspace_all, i);
        sym_varspace_t *p = v->v_parent;
        if (v->v_kind != 1 || !p)
            continue;
        if (!vec_contains(p->v_children, v))
            vec_add(p->v_children, v);
        if (p->v_node && v->v_node)
            dag_addArc(p->v_node, v->v_node, 1, 0, 0);
    }
}

} // namespace

// The name must be unused, among section spaces as well. A bits value of 0 means 8. The parent is
// only recorded here: its v_children list is filled later by rebuildGraph. The space starts
// without psects, as the memory is zeroed.
sym_varspace_t *varspaceNew(const char *name, uint32_t bits, sym_varspace_t *parent, uint32_t kind, uint64_t flags)
{
    DB_ASSERT(varspaceFind(name) == NULL);
    auto *v = static_cast<sym_varspace_t *>(alloc_zeroed(sizeof(sym_varspace_t)));
    v->v_name = strcache_dup(name);
    v->v_parent = parent;
    v->v_bank = BANK_NONE;
    v->v_bits = bits ? bits : 8;
    v->v_kind = kind;
    v->v_ram = kind == 1 ? 1 : kind == 0 ? 0 : -1;
    v->v_flags = flags;
    v->v_serial = ++spaceCounter;
    v->v_children = vec_new();
    v->v_emitted = vec_new();
    v->v_emittedbits = vec_new();
    vec_add(varspace_all, v);
    return v;
}

// Searches both lists because varspaceOfSection moves its spaces out of varspace_all.
sym_varspace_t *varspaceFind(const char *name)
{
    for (vec_t *list : {varspace_all, varspace_sections})
        for (uint32_t i = 0; list && i < vec_size(list); i++)
            if (strcmp(at(list, i)->v_name, name) == 0)
                return at(list, i);
    return nullptr;
}

void varspacesFixed()
{
    sym_codespace = varspaceNew("CODE", 0, nullptr, 0, 0);
    sym_dataspace = varspaceNew("DATA", 0, nullptr, 1, 0);
    sym_absspace = varspaceNew("ABS", 0, nullptr, 1, VS_ABS);
    // Kind ~0u is neither 0 nor 1, so v_ram becomes -1 and the walks over kind 1 pass this space
    // by.
    sym_nullspace = varspaceNew("NULL", 0, nullptr, ~0u, 0);
    // DATA has to exist by now, as it is handed over as the parent.
    sym_stackspace = varspaceNew("STACK", 0, sym_dataspace, 1, 0);
}

void varspacesFromClasses(lists_space_t *spaces)
{
    for (lists_space_t *ms = spaces; ms; ms = ms->next)
        for (lists_class_t *cls = ms->classes; cls; cls = cls->next) {
            if (!isFarramSpace(cls))
                continue;
            uint32_t index = 0;
            for (lists_range_t *r = cls->ranges; r; r = r->next) {
                // The first range keeps the plain class name and later ones get a number: X, X_1,
                // X_2. index also advances for ranges the target declines, so a suffix tells the
                // position in the class.
                const char *name = index ? strcache_printf("%s_%u", cls->name, index) : cls->name;
                index++;
                sym_varspace_t *v = varspaceNew(name, 8, nullptr, ms->number, 0);
                v->v_bank = bankOfName(cls->name);
                v->v_start = r->lo;
                // hi is the last address inside the range: 0x20 to 0x7f gives a size of 0x60.
                v->v_size = r->hi + 1 - r->lo;
                v->v_quals = cls->number;
                v->v_class = cls;
                const char *flags = strcache_printf("class=%s,space=%u,noexec", cls->name, ms->number);
                fivePsects(v, "", v->v_name, 2, flags, nullptr, 0);
                // A declined space is discarded before it enters varspace_auto, and the continue
                // means its range gets no bit space either.
                if (!varspaceInit(v, cls)) {
                    discardSpace(v);
                    continue;
                }
                if (v->v_cstack) {
                    v->v_flags |= VS_AUTO;
                    vec_add(varspace_auto, v);
                }
                // fivePsects was given no idata flags for a byte space. They are filled in only
                // now because the text contains the psect's delta, which is read after
                // varspaceInit; flags already present are kept.
                if (v->v_idata && !v->v_idata->flags)
                    v->v_idata->flags =
                        strcache_printf("class=CODE,space=%d,delta=%u,noexec", 0, v->v_idata->delta);
                if (!isBigramSpace(cls))
                    continue;
                // The bit space covers the same range as its byte space, with v_start and v_size
                // still in bytes; only v_bits is 1.
                sym_varspace_t *b = varspaceNew(strcache_printf("BIT%s", v->v_name), 1, v, v->v_kind, VS_BIT);
                b->v_bank = v->v_bank;
                b->v_start = v->v_start;
                b->v_size = v->v_size;
                b->v_quals = v->v_quals;
                b->v_class = cls;
                fivePsects(b, "bit", v->v_name, 1, strcache_printf("class=%s,bit,space=%u,noexec", cls->name, ms->number),
                           strcache_printf("class=CODE,space=%d,noexec", 0), PSECT_BIT);
                if (!varspaceInit(b, cls)) {
                    discardSpace(b);
                    continue;
                }
                // Linked only once the bit space is accepted: discardSpace frees the psects, and a
                // link made earlier would point at freed memory.
                psectChain(v->v_cstack, b->v_cstack);
                psectChain(v->v_bss, b->v_bss);
                psectChain(v->v_data, b->v_data);
                psectChain(v->v_idata, b->v_idata);
                psectChain(v->v_nv, b->v_nv);
                if (b->v_cstack) {
                    b->v_flags |= VS_AUTO;
                    vec_add(varspace_auto, b);
                }
                vec_add(varspace_bits, b);
            }
        }
    varspacesSort();
}

// Orders two list elements by the first key that differs. The five fixed spaces go last; then come
// kind, having a parent, child before its direct parent, flags, rank, larger size, lower start and
// newer serial. varspacesParentize takes the first fitting space in this order, so changing a key
// can change the hierarchy.
int varspaceCompare(const void *x, const void *y)
{
    const sym_varspace_t *a = *static_cast<sym_varspace_t *const *>(x);
    const sym_varspace_t *b = *static_cast<sym_varspace_t *const *>(y);
    const bool sa = isFixed(a), sb = isFixed(b);
    if (sa != sb)
        return sa ? 1 : -1;
    if (a->v_kind != b->v_kind)
        return static_cast<int32_t>(a->v_kind) < static_cast<int32_t>(b->v_kind) ? -1 : 1;
    if ((a->v_parent != nullptr) != (b->v_parent != nullptr))
        return a->v_parent ? -1 : 1;
    // Reached only when both spaces have a parent or neither has, so this settles nested pairs
    // below the top level.
    if (a->v_parent == b)
        return -1;
    if (b->v_parent == a)
        return 1;
    if (a->v_flags != b->v_flags) {
        // A space without flags goes ahead of one with flags; the tests below compare two spaces
        // that both have some.
        if (!a->v_flags || !b->v_flags)
            return a->v_flags ? 1 : -1;
        const bool ea = (a->v_flags & 0x44) != 0, eb = (b->v_flags & 0x44) != 0;
        if (ea != eb)
            return ea ? 1 : -1;
        const bool ba = (a->v_flags & VS_BIT) != 0, bb = (b->v_flags & VS_BIT) != 0;
        if (ba != bb)
            return ba ? -1 : 1;
        const bool ua = (a->v_flags & VS_SECTION) != 0, ub = (b->v_flags & VS_SECTION) != 0;
        if (ua != ub)
            return ua ? 1 : -1;
    }
    if (a->v_rank != b->v_rank)
        return a->v_rank < b->v_rank ? -1 : 1;
    if (a->v_size != b->v_size)
        return a->v_size > b->v_size ? -1 : 1;
    if (a->v_start != b->v_start)
        return a->v_start < b->v_start ? -1 : 1;
    if (a->v_serial != b->v_serial)
        return a->v_serial > b->v_serial ? -1 : 1;
    return 0;
}

// Sorts the three lists and builds the qualifier index anew. The index gets fresh lists, so one
// obtained from varspaceSubspaces before a sort no longer follows later changes.
void varspacesSort()
{
    for (vec_t *list : {varspace_all, varspace_bits, varspace_auto})
        if (list)
            vec_sort(list, varspaceCompare);
    delete subIndex;
    subIndex = new std::map<uint64_t, vec_t *>;
    subMask = 0;
    for (uint32_t i = 0; varspace_all && i < vec_size(varspace_all); i++) {
        sym_varspace_t *v = at(varspace_all, i);
        if (!v->v_quals)
            continue;
        subMask |= v->v_quals & 0xffffffffu;
        // A reference to the map slot: a mask met for the first time yields null here, and the new
        // list is stored straight into the map.
        vec_t *&list = (*subIndex)[v->v_quals];
        if (!list)
            list = vec_new();
        vec_add(list, v);
    }
}

// Matches the complete mask, not a subset of it. Null means that no space has exactly these
// qualifiers or that no sort has run yet.
vec_t *varspaceSubspaces(uint64_t quals)
{
    if (!subIndex)
        return nullptr;
    auto it = subIndex->find(quals);
    return it == subIndex->end() ? nullptr : it->second;
}

uint64_t varspaceSubspaceMask()
{
    return subMask;
}

// Fills the table that varspacesSplit goes through. The table outlives the call, so running this
// again adds only names not yet present; of several objects with one name, the first stays.
void varspacesCollectAbsolutes()
{
    if (!absObjects)
        absObjects = hash_new(1277, hash_strhash, hash_strcmp);
    vec_t *sections = k18AbsSections();
    for (uint32_t i = 0; sections && i < vec_size(sections); i++) {
        auto *s = static_cast<sym_symbol_t *>(vec_elementAt(sections, i));
        DB_ASSERT((s->s_flags & S_ABSOLUTE) && s->s_storage >= GLOBVAR && s->s_class == VAR);
        allocListAdd(s);
    }
    for (uint32_t i = 0; lex_state.globals && i < vec_size(lex_state.globals); i++) {
        auto *s = static_cast<sym_symbol_t *>(vec_elementAt(lex_state.globals, i));
        if ((s->s_flags & ABSADDR) && !hash_haskey(absObjects, symName(s)))
            hash_insert(absObjects, symName(s), s);
    }
}

// Gives each kind 1 space that is not fixed the first space in sort order that encloses it, or
// DATA if none does. Parents are themselves a sort key, so the list is sorted once with the old
// ones cleared and once more with the new ones set.
void varspacesParentize()
{
    if (!parentizePending)
        return;
    for (uint32_t i = 0; i < vec_size(varspace_all); i++) {
        sym_varspace_t *v = at(varspace_all, i);
        // STACK is left out here and so keeps DATA as its parent.
        if (v->v_kind == 1 && v != sym_dataspace && v != sym_stackspace)
            v->v_parent = nullptr;
    }
    vec_sort(varspace_all, varspaceCompare);
    for (uint32_t i = 0; i < vec_size(varspace_all); i++) {
        sym_varspace_t *s = at(varspace_all, i);
        if (s->v_kind != 1 || isFixed(s))
            continue;
        // Widened to 64 bits so that a range reaching the top of the 32-bit addresses does not end
        // at 0.
        const uint64_t sEnd = static_cast<uint64_t>(s->v_start) + s->v_size;
        for (uint32_t j = 0; j < vec_size(varspace_all); j++) {
            sym_varspace_t *c = at(varspace_all, j);
            if (c == s || c->v_kind != s->v_kind || c == sym_dataspace || c == sym_stackspace)
                continue;
            // A parent must have units at least as wide and agree in both bits of 0x44, so a byte
            // space is never put under a bit space.
            if (c->v_bits < s->v_bits || ((c->v_flags ^ s->v_flags) & 0x44))
                continue;
            const uint64_t cEnd = static_cast<uint64_t>(c->v_start) + c->v_size;
            // Ends are exclusive: 0x20 to 0x30 fits in 0x00 to 0x100, as 0x00 <= 0x20 and 0x100 >=
            // 0x30.
            if (c->v_start > s->v_start || cEnd < sEnd)
                continue;
            // Equal ranges nest only a bit space under a byte space.
            if (c->v_start == s->v_start && cEnd == sEnd && s->v_bits >= c->v_bits)
                continue;
            if (!spacesNestable(s, c))
                continue;
            s->v_parent = c;
            break;
        }
        if (!s->v_parent)
            s->v_parent = sym_dataspace;
    }
    vec_sort(varspace_all, varspaceCompare);
    parentizePending = false;
}

namespace {

// Leaves a hole of n bytes at a: v keeps the part below it and the new space h takes the part
// above. A space of 0x100 bytes at 0, cut at 0x40 for 4 bytes, becomes v with 0x40 bytes and h at
// 0x44 with 0xbc. The caller makes sure that both parts are non-empty.
sym_varspace_t *cutMiddle(sym_varspace_t *v, uint32_t a, uint32_t n)
{
    const uint32_t end = v->v_start + v->v_size;
    sym_varspace_t *h = varspaceNew(strcache_printf("%sh", v->v_name), v->v_bits, v->v_parent, v->v_kind, 0);
    // Saved because the structure copy below overwrites h's identity; with v's serial the two
    // halves could tie in the sort, and with v's children list they would share one vector.
    const uint32_t serial = h->v_serial;
    vec_t *children = h->v_children;
    const char *name = h->v_name;
    *h = *v;
    h->v_name = name;
    h->v_serial = serial;
    h->v_children = children;
    h->v_emitted = vec_new();
    h->v_emittedbits = vec_new();
    h->v_emittedsize = h->v_emittedbitsize = 0;
    // Objects already placed stay with the low half; h starts without any.
    h->v_objects = h->v_bitobjs = h->v_nvbitobjs = nullptr;
    h->v_node = nullptr;
    // Copied before v's psects are renamed below, so the copies start from the uncut names and do
    // not pick up the "l".
    h->v_cstack = psectCopy(v->v_cstack, "h");
    h->v_bss = psectCopy(v->v_bss, "h");
    h->v_data = psectCopy(v->v_data, "h");
    h->v_idata = psectCopy(v->v_idata, "h");
    h->v_nv = psectCopy(v->v_nv, "h");
    h->v_start = a + n;
    h->v_size = end - (a + n);
    h->v_flags |= VS_SPLIT;
    v->v_name = strcache_printf("%sl", v->v_name);
    for (code_psect_t **p : {&v->v_cstack, &v->v_bss, &v->v_data, &v->v_idata, &v->v_nv})
        if (*p)
            (*p)->name = strcache_printf("%sl", (*p)->name);
    v->v_size = a - v->v_start;
    if (vec_contains(varspace_auto, v))
        vec_add(varspace_auto, h);
    if (vec_contains(varspace_bits, v))
        vec_add(varspace_bits, h);
    add_mach_globspace_split(v, h);
    // Entered into the index by hand, so that a lookup by qualifiers finds both halves without
    // another sort.
    if (subIndex)
        for (auto &entry : *subIndex)
            if (vec_contains(entry.second, v))
                vec_add(entry.second, h);
    return h;
}

// Takes the space out of the index and the lists before its objects are placed again, so that
// symAssignSpace does not find it there. The structure itself is not freed here.
void removeSpace(sym_varspace_t *v)
{
    v->v_size = 0;
    if (subIndex)
        for (auto &entry : *subIndex)
            vec_remove(entry.second, v);
    dropSpace(varspace_auto, v);
    dropSpace(varspace_bits, v);
    dropSpace(varspace_all, v);
    addGlobSpace(v);
    for (vec_t *list : {v->v_objects, v->v_bitobjs, v->v_nvbitobjs}) {
        for (uint32_t i = 0; list && i < vec_size(list); i++) {
            auto *s = static_cast<sym_symbol_t *>(vec_elementAt(list, i));
            // A listed object may have been given another space meanwhile; only those still
            // pointing here are placed again.
            if (s->s_space == v) {
                db_printf("\"%s\" will need a new space since varsplitting removed %s\n", symName(s), v->v_name);
                symAssignSpace(s);
            }
        }
    }
}

// Settles the space of one object at an absolute address and takes its bytes out of the plain
// spaces it overlaps. Functions are left alone, and constant globals go to CODE without any cut.
void splitAround(sym_symbol_t *obj, vec_t *removals)
{
    const sym_type_t *ot = typeUnqual(obj->s_type);
    if (ot && ot->t_item == T_FTN)
        return;
    if ((obj->s_flags2 & S2_SPLITDONE) || !(obj->s_flags & ABSADDR))
        return;
    obj->s_flags2 |= S2_SPLITDONE;
    if (obj->s_storage >= GLOBVAR && (typeQuals(obj->s_type) & Q_CONST)) {
        obj->s_space = sym_codespace;
        return;
    }
    const bool bit = isBitType(obj->s_type);
    // Bit objects carry a bit address: 0x123 is bit 3 of byte 0x24. Such an object blocks one
    // whole byte.
    const uint32_t a = static_cast<uint32_t>(bit ? obj->s_addr / 8 : obj->s_addr);
    const uint32_t n = bit ? 1 : symAllocSize(obj);
    // The size is read again on each turn because cutMiddle appends to varspace_all. The new upper
    // part begins where the object ends, so this object does not cut it again.
    for (uint32_t i = 0; i < vec_size(varspace_all); i++) {
        sym_varspace_t *v = at(varspace_all, i);
        if (v->v_kind != 1)
            continue;
        const uint64_t vEnd = static_cast<uint64_t>(v->v_start) + v->v_size;
        const bool inside = a >= v->v_start && a < vEnd;
        const bool sameUnit = bit == ((v->v_flags & VS_BIT) != 0);
        // A bit object belongs to a bit space and a byte object to a byte space. Landing in a
        // VS_SFR space ends the search, with that space left whole.
        if (inside && sameUnit && (v->v_size || v->v_start)) {
            obj->s_space = v;
            if (v->v_flags & VS_SFR)
                return;
        } else if (!obj->s_space) {
            obj->s_space = sym_absspace;
        }
        const uint64_t objEnd = static_cast<uint64_t>(a) + n;
        // Ranges that merely touch do not overlap: an object ending at 0x20 leaves a space
        // starting at 0x20 untouched.
        if (objEnd <= v->v_start || a >= vEnd || v->v_size == 0)
            continue;
        if (v->v_flags & VS_SFR)
            continue;
        if (!isPlainSpace(v, obj))
            continue;
        obj->s_space = sym_absspace;
        // During a feature scan the object still gets its space, but no range is changed.
        if (featureScan)
            continue;
        v->v_flags |= VS_SPLIT;
        // Four cases, for a space from 0x20 up to 0x80. An object of 4 bytes at 0x20 moves the
        // start to 0x24 and leaves 0x5c; one of 2 bytes at 0x7e leaves 0x5e; one covering
        // everything removes the space; one of 4 bytes at 0x40 cuts it in two.
        if (v->v_start >= a && vEnd > objEnd) {
            v->v_size = static_cast<uint32_t>(vEnd - objEnd);
            v->v_start = static_cast<uint32_t>(objEnd);
        } else if (v->v_start < a && vEnd <= objEnd) {
            v->v_size = a - v->v_start;
        } else if (v->v_start >= a && vEnd <= objEnd) {
            // Only noted here, because removing it now would shift varspace_all under the running
            // index. The range stays as it is, so a further object could note it twice without the
            // check.
            if (!vec_contains(removals, v))
                vec_add(removals, v);
        } else {
            cutMiddle(v, a, n);
        }
    }
}

int splitVisit(void *context, const void *, void *value)
{
    splitAround(static_cast<sym_symbol_t *>(value), static_cast<vec_t *>(context));
    return 0;
}

} // namespace

// Removals wait until every object has made its cuts, so that displaced objects are placed among
// the final ranges. Changed ranges call for new parents, and the graph comes last because its arcs
// follow those parents.
void varspacesSplit()
{
    DB_ASSERT(subIndex != NULL);
    vec_t *removals = vec_new();
    if (absObjects)
        hash_forEach(absObjects, removals, splitVisit);
    for (uint32_t i = 0; i < vec_size(removals); i++)
        removeSpace(at(removals, i));
    vec_free(removals);
    parentizePending = true;
    varspacesParentize();
    if (sym_dataspace)
        sym_dataspace->v_size = 0;
    rebuildGraph();
}

// Returns the space of the user section an object was put in, creating it for the first object.
// Null means no section, an object on none of the three lists, or a section already used for
// another kind.
sym_varspace_t *varspaceOfSection(sym_symbol_t *sym)
{
    lex_section_t *sec = sym->s_section;
    if (!sec)
        return nullptr;
    const bool eeprom = (typeQuals(sym->s_type) & 0x4000000) != 0;
    uint32_t kind;
    // The list decides the base value of 1, 32 or 64, and the qualifier bit tested above adds 256.
    // Bit objects add 128 and far ones 0x200, so a far bit object on initlist without that
    // qualifier has 32 + 128 + 512 = 672.
    if (sym->s_initlist && sym->s_initlist == lex_state.clearlist)
        kind = eeprom ? 257 : 1;
    else if (sym->s_initlist && sym->s_initlist == lex_state.initlist)
        kind = eeprom ? 288 : 32;
    else if (sym->s_initlist && sym->s_initlist == lex_state.keptlist)
        kind = eeprom ? 320 : 64;
    else
        return nullptr;
    const bool bit = isBitType(sym->s_type);
    if (bit)
        kind += 128;
    if (typeQuals(sym->s_type) & Q_FAR)
        kind += 0x200;
    // The first object fixes the section's kind; a later one of a different kind raises the alert
    // and gets no space.
    if (sec->kind && sec->kind != kind) {
        symAlertOnce(1435, sym, symSourceName(sym), sec->name);
        return nullptr;
    }
    if (sec->space)
        return sec->space;
    sec->kind = kind;
    sym_varspace_t *v = varspaceNew(sec->name, 0, nullptr, 1, bit ? VS_SECTION | VS_BIT : VS_SECTION);
    // varspaceNew put it in varspace_all; moving it to the section list keeps it out of the
    // sorting, nesting, splitting and size passes over that list.
    dropSpace(varspace_all, v);
    vec_add(varspace_sections, v);
    v->v_kind = 1;
    v->v_ram = 1;
    v->v_bits = bit ? 1 : 8;
    v->v_quals = 0;
    v->v_size = 0x8ffffff;
    v->v_start = 0;
    const uint32_t unit = bit ? 1 : 2, extra = bit ? PSECT_BIT : 0;
    const char *flags = strcache_printf("space=%d%s", 1, bit ? ",bit" : "");
    // The low seven bits drop the additions of 128, 256 and 512: 672 & 0x7f is 32 again.
    const uint32_t role = kind & 0x7f;
    if (role == 1) {
        v->v_bss = psectNew(sec->name, unit, flags, extra + PSECT_BSS);
    } else if (role == 32) {
        v->v_data = psectNew(sec->name, unit, flags, extra + PSECT_DATA);
        // Initialised data needs a second psect, named with a leading "i" and put in space 0
        // instead of space 1.
        v->v_idata = psectNew(strcache_printf("i%s", sec->name), unit, strcache_printf("space=%d", 0),
                              extra + PSECT_IDATA);
    } else {
        v->v_nv = psectNew(sec->name, unit, flags, extra + PSECT_NV);
    }
    // Stored before the next call, which receives only the section and can reach the space through
    // it.
    sec->space = v;
    mach_sectionPsectFlags(sec);
    return v;
}

// Climbs from a member object to the outermost object that owns it and reads the space there, so
// the answer does not depend on symPropagateSpace having reached the member.
sym_varspace_t *symSpace(sym_symbol_t *sym)
{
    if (!sym)
        return nullptr;
    while ((sym->s_flags & S_MEMBOBJ) && sym->s_owner && (sym->s_owner->s_flags & S_MEMBOBJ))
        sym = sym->s_owner;
    if ((sym->s_flags & S_MEMBOBJ) && sym->s_owner)
        sym = sym->s_owner;
    return sym->s_space;
}

// Copies a structure's space down to its member objects, through nested structures and arrays of
// them. VISIT is set while an object is being worked on, so a loop among members ends; it is
// cleared on the way out so that later calls work.
void symPropagateSpace(sym_symbol_t *sym)
{
    constexpr uint64_t VISIT = 0x8000000;
    if (!sym || (sym->s_flags & VISIT))
        return;
    sym_type_t *t = typeUnqual(sym->s_type);
    while (t && t->t_item == T_ARRAY)
        t = typeUnqual(t->t_sub);
    if (!t || t->t_item != T_STRUCT)
        return;
    sym->s_flags |= VISIT;
    for (uint32_t g = 0; sym->s_membobjs && g < vec_size(sym->s_membobjs); g++) {
        auto *group = static_cast<sym_membgroup_t *>(vec_elementAt(sym->s_membobjs, g));
        for (uint32_t i = 0; group->members && i < vec_size(group->members); i++) {
            auto *m = static_cast<sym_symbol_t *>(vec_elementAt(group->members, i));
            m->s_space = sym->s_space;
            if (!(m->s_flags & VISIT))
                symPropagateSpace(m);
        }
    }
    sym->s_flags &= ~VISIT;
}

// Caps the sum at 0xffffffff, so an oversized list looks full and not small.
uint32_t varspaceListSize(vec_t *syms, uint32_t atype)
{
    const uint64_t n = allocatedIn(syms, atype);
    return n > 0xffffffffu ? 0xffffffffu : static_cast<uint32_t>(n);
}

// Gives bytes. The two bit lists are rounded up separately: 3 bits in each make 1 + 1 = 2 bytes,
// not 1.
uint32_t varspaceAllocSize(sym_varspace_t *space, uint32_t atype)
{
    DB_ASSERT(space != NULL);
    if (!space)
        return 0;
    return varspaceListSize(space->v_objects, atype) + (varspaceListSize(space->v_nvbitobjs, atype) + 7) / 8 +
           (varspaceListSize(space->v_bitobjs, atype) + 7) / 8;
}

uint32_t varspaceUsedSizeAll(sym_varspace_t *space)
{
    DB_ASSERT(space != NULL);
    if (!space)
        return 0;
    // v_subsize is the figure left by the last varspacesUpdateSizes, while the object sizes are
    // added up anew on each call.
    return space->v_stack + space->v_reserved + space->v_subsize + varspaceAllocSize(space, ALL_ALLOC);
}

// Unlike varspaceUsedSizeAll, accepts null without an assertion and counts a VS_SFR space as 0.
uint32_t varspaceUsedSize(sym_varspace_t *space)
{
    if (!space || (space->v_flags & VS_SFR))
        return 0;
    return varspaceUsedSizeAll(space);
}

// Passes used sizes up the hierarchy. A child's v_subsize is part of its parent's sum, so the walk
// has to reach children before parents for a total to cover all levels.
void varspacesUpdateSizes()
{
    for (uint32_t i = 0; varspace_all && i < vec_size(varspace_all); i++) {
        sym_varspace_t *top = at(varspace_all, i);
        if (!top->v_node)
            continue;
        vec_t *walk = dag_walk(top->v_node, 2, 0);
        for (uint32_t j = 0; j < vec_size(walk); j++) {
            auto *v = static_cast<sym_varspace_t *>(static_cast<dag_node_t *>(vec_elementAt(walk, j))->data);
            if (v->v_flags & (VS_SFR | VS_ABS))
                continue;
            // Starts from zero on each visit, so a space reached again from another top is
            // recomputed, not counted twice.
            uint32_t sum = 0;
            for (uint32_t k = 0; k < vec_size(v->v_children); k++) {
                sym_varspace_t *c = at(v->v_children, k);
                DB_ASSERT(c != v);
                if (c == v || (c->v_flags & VS_SFR))
                    continue;
                // A child with 4 bytes of stack, 2 reserved, 10 below it and 6 of objects adds 22.
                sum += c->v_stack + c->v_reserved + c->v_subsize + varspaceAllocSize(c, ALL_ALLOC);
            }
            v->v_subsize = sum;
        }
        vec_free(walk);
    }
}

// Returns this state to its starting values. varspacesFixed and a sort must run again before
// varspacesSplit, whose assertion needs the index deleted here.
void sym_varspaces_reset()
{
    sym_absspace = sym_nullspace = nullptr;
    spaceCounter = 0;
    delete subIndex;
    subIndex = nullptr;
    subMask = 0;
    spaceGraph = nullptr;
    parentizePending = true;
    absObjects = nullptr;
}
