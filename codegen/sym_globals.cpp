// Allocation of globals: a space for one object, and the repeated attempts
// that place every global object, moving objects towards the spaces of the
// functions that use them and taking them out again when spaces overflow.
#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "alert.h"
#include "cg_pass.h"
#include "cg_settings.h"
#include "cg_target.h"
#include "code_psect.h"
#include "cmode.h"
#include "lex.h"
#include "qvdebug.h"
#include "sym.h"

namespace {

// Gives global objects their memory spaces by repeated attempts. allocGlobalVars runs
// AttemptallocGlobals with growing freedom until an attempt returns nonzero; the last one may
// raise alerts. An attempt gathers candidates, sorts them, and settles for each whether to keep
// its space, follow the functions that use it (optimalGlobalSpace) or search the space lists
// (symChooseSpace). varspaceCanHold is the common test, and place records the outcome and updates
// the used sizes, so each placement narrows what is left for the next candidate. resetSeen and
// firstCall carry over between calls until sym_globals_reset.
constexpr uint64_t S_NOTHELD = 0x80000000ull; // the current space no longer holds it
// Keeps an object out of an incremental attempt; a full reallocation does not look at it.
constexpr uint64_t S2_NOALLOC = 0x20;
// Bound on s_reallocs: past it an object is no longer taken out when its target space cannot hold
// it, and symChooseSpace still sees its current space.
constexpr uint32_t RESET_LIMIT = 64;

// Set once an object had to be taken out because its target was full. From then on
// optimalGlobalSpace is not asked, in this attempt or later ones, so objects stop being pulled
// towards their users.
bool resetSeen;
bool firstCall = true;

bool isBitObject(sym_symbol_t *s)
{
    return isBitType(s->s_type);
}

bool isFunctionSym(const sym_symbol_t *s)
{
    const sym_type_t *t = typeUnqual(s->s_type);
    return t && t->t_item == T_FTN;
}

// Bit objects have size 1, so for a bit list the sum counts bits. Objects without a space add
// nothing, and a null list gives 0.
uint64_t bitsAllocated(const vec_t *objs)
{
    uint64_t n = 0;
    for (uint32_t i = 0; objs && i < vec_size(objs); i++) {
        const auto *o = static_cast<sym_symbol_t *>(vec_elementAt(objs, i));
        if (o->s_space)
            n += o->s_allocsize;
    }
    return n;
}

bool inList(vec_t *list, sym_varspace_t *v)
{
    return list && vec_contains(list, v);
}

// Leaves s_space as it is, so the next attempt still knows where the object was; a caller that
// wants a free choice must clear it too.
void takeOut(sym_symbol_t *s)
{
    if (s->s_allocvec)
        vec_remove(s->s_allocvec, s);
    s->s_allocvec = nullptr;
    s->s_allocsize = 0;
}

// The list a first try walks, and what replaces an empty one.
vec_t *fallbackList(sym_symbol_t *s)
{
    if (s->s_storage <= 3)
        return varspace_auto;
    return getGlobSpaces();
}

// Bit objects go to the bit spaces alone. For others the choice runs from narrow to wide:
// subspaces named by the qualifiers, SFR spaces for absolute objects without such a list, the
// fallback for the storage class, then every space.
vec_t *candidateList(sym_symbol_t *s)
{
    if (isBitObject(s))
        return varspace_bits;
    vec_t *list = nullptr;
    if (addrqualPolicy != ADDRQUAL_IGNORE)
        list = varspaceSubspaces(typeQuals(s->s_type) & varspaceSubspaceMask());
    if (!list && (s->s_flags & ABSADDR))
        list = getSfrSpaces();
    if (!list || !vec_size(list))
        list = fallbackList(s);
    if (!list || !vec_size(list))
        list = varspace_all;
    return list;
}

// Returns the first space that can hold s. While *preferred is true, spaces other than the current
// one must also pass fitsBigram; the first space that passes the filters but cannot hold s turns
// this off for the rest of the list, and for the caller's second list.
sym_varspace_t *tryList(sym_symbol_t *s, vec_t *list, bool *preferred)
{
    sym_varspace_t *current = s->s_space;
    for (uint32_t i = 0; list && i < vec_size(list); i++) {
        auto *v = static_cast<sym_varspace_t *>(vec_elementAt(list, i));
        if (*preferred && v != current && !fitsBigram(s, v))
            continue;
        if (!(s->s_flags & ABSADDR) && (v->v_flags & VS_SFR))
            continue;
        if (varspaceCanHold(v, s))
            return v;
        *preferred = false;
    }
    return nullptr;
}

// before is the space held when the attempt reached s. Comparing with it, not with s_space,
// matters because the caller may already have cleared s_space; an object that ends where it began
// is not reported in moved.
void place(sym_symbol_t *s, sym_varspace_t *v, sym_varspace_t *before, vec_t *moved)
{
    s->s_space = v;
    s->s_allocsize = symSize(s);
    if (v != before) {
        symPropagateSpace(s);
        if (moved && !vec_contains(moved, s))
            vec_add(moved, s);
    }
    vec_t **vecp = &v->v_objects;
    // The test for a non-null s_initlist keeps an object without a list from matching a keptlist
    // that is itself null.
    if (isBitObject(s))
        vecp = s->s_initlist && s->s_initlist == lex_state.keptlist ? &v->v_nvbitobjs : &v->v_bitobjs;
    if (!*vecp)
        *vecp = vec_new();
    // An object belongs to one list at a time; left in the old one, it would still be counted
    // there, as bitsAllocated does.
    if (s->s_allocvec && s->s_allocvec != *vecp)
        vec_remove(s->s_allocvec, s);
    if (!vec_contains(*vecp, s))
        vec_add(*vecp, s);
    s->s_allocvec = *vecp;
    // Done after every placement, since the next candidate is tested against the used sizes.
    varspacesUpdateSizes();
}

// Whether each space can hold the object of one question: nothing is placed
// while it is asked, so each space is summed once, not once per associate.
struct holdMemo_t {
    std::vector<std::pair<sym_varspace_t *, bool>> seen;
    bool canHold(sym_varspace_t *v, sym_symbol_t *s)
    {
        for (const auto &[space, ok] : seen)
            if (space == v)
                return ok;
        const bool ok = varspaceCanHold(v, s);
        seen.emplace_back(v, ok);
        return ok;
    }
};

// Adds the weight of each listed symbol to the entry of the space it lives in. Symbols without a
// space or uses, or whose space could not hold s, have no vote.
void addAssoc(std::map<uint32_t, std::pair<sym_varspace_t *, uint64_t>> &table, holdMemo_t &hold, vec_t *list,
              sym_symbol_t *s, bool needsMem)
{
    for (uint32_t i = 0; list && i < vec_size(list); i++) {
        auto *a = static_cast<sym_symbol_t *>(vec_elementAt(list, i));
        if (needsMem && !(a->s_flags2 & 0x1))
            continue;
        if (!a->s_space || !a->s_uses || !hold.canHold(a->s_space, s))
            continue;
        // The first access creates the entry with weight 0, so the addition below needs no
        // separate first case.
        auto &entry = table[a->s_space->v_serial];
        entry.first = a->s_space;
        entry.second += symAssocWeight(a);
    }
}

// The space most used by the functions that use s, or none.
sym_varspace_t *optimalGlobalSpace(sym_symbol_t *s)
{
    // Keyed by serial and not by pointer, so the walk below has the same order on every run.
    std::map<uint32_t, std::pair<sym_varspace_t *, uint64_t>> table;
    holdMemo_t hold;
    for (uint32_t i = 0; s->s_usedby && i < vec_size(s->s_usedby); i++) {
        auto *f = static_cast<sym_symbol_t *>(vec_elementAt(s->s_usedby, i));
        addAssoc(table, hold, f->s_autolist, s, true);
        const bool wide = optLevel > 1 || cmode_test(4) || (cg_curfunc && (cg_curfunc->s_flags2 & S2_REENTRANT));
        if (wide) {
            addAssoc(table, hold, f->s_paramlist, s, true);
            addAssoc(table, hold, f->s_savelist, s, true);
            addAssoc(table, hold, f->s_globsused, s, false);
        }
    }
    sym_varspace_t *best = nullptr;
    uint64_t bestWeight = 0;
    for (auto &[serial, entry] : table)
        if (!best || entry.second > bestWeight) {
            best = entry.first;
            bestWeight = entry.second;
        }
    return best;
}

// Clears the objects' own record of being placed and leaves the list itself to the caller. With
// all false, far-qualified objects that have a space keep their place.
void removeList(vec_t *list, bool all)
{
    for (uint32_t i = 0; list && i < vec_size(list); i++) {
        auto *s = static_cast<sym_symbol_t *>(vec_elementAt(list, i));
        if (!all && s->s_space && isFarQualified(s))
            continue;
        s->s_allocsize = 0;
        s->s_allocvec = nullptr;
    }
}

void candidatesFrom(vec_t *list, vec_t *out, bool addrOnly, bool reallocAll)
{
    for (uint32_t i = 0; list && i < vec_size(list); i++) {
        auto *s = static_cast<sym_symbol_t *>(vec_elementAt(list, i));
        if (s->s_flags & (ABSADDR | S_DECLONLY))
            continue;
        // In a full reallocation the caller has already emptied the lists and sizes, so there is
        // nothing to compare or take out here.
        if (reallocAll) {
            if (addrOnly && !isFarQualified(s))
                continue;
        } else {
            if (s->s_flags2 & S2_NOALLOC)
                continue;
            // An object stays put while its reserved size is still right. A pointer placed with 1
            // byte whose targets now need 2 differs, and is taken out to be placed again.
            if (s->s_space && s->s_allocsize == symSize(s))
                continue;
            takeOut(s);
        }
        if (!vec_contains(out, s))
            vec_add(out, s);
    }
}

} // namespace

uint32_t symSize(sym_symbol_t *sym)
{
    if (!sym || isFunctionSym(sym))
        return 0;
    if (isBitObject(sym))
        return 1;
    const uint32_t n = typeSize(sym->s_type);
    sym_type_t *t = typeUnqual(sym->s_type);
    // The targets can make a pointer wider than its type says, never narrower: type size 1 and
    // point size 2 give 2.
    if (t && t->t_item == T_PTR && sym->s_point)
        return std::max(pointSize(sym->s_point), n);
    return n;
}

// Tells whether s could be put in v now, testing its kind and address before its size. An object
// already counted in v is counted again, so the question is meant for objects not yet placed.
bool varspaceCanHold(sym_varspace_t *v, sym_symbol_t *s)
{
    if (!v)
        return false;
    const bool absolute = (s->s_flags & ABSADDR) != 0;
    if (absolute && !isFunctionSym(s) && !(v->v_flags & VS_ABS))
        return false;
    if (s->s_initlist && s->s_initlist == lex_state.initlist && !v->v_data)
        return false;
    const bool bit = isBitObject(s);
    if (bit ? v->v_bits != 1 : v->v_bits < 8)
        return false;
    if (!(s->s_flags & (ABSADDR | S_FAKE)) && (v->v_flags & (VS_SFR | VS_ABS)))
        return false;
    if (absolute) {
        // Addresses of bit objects count bits: bit address 291 lies in byte 36. The range is half
        // open, and the sum is made in 64 bits so that a space ending at the top of the address
        // range does not wrap.
        const uint64_t a = bit ? s->s_addr / 8 : s->s_addr;
        if (a < v->v_start || a >= static_cast<uint64_t>(v->v_start) + v->v_size)
            return false;
    }
    if (!spaceOK(v, s))
        return false;
    if (bit) {
        const vec_t *bits = s->s_initlist && s->s_initlist == lex_state.keptlist ? v->v_nvbitobjs : v->v_bitobjs;
        // A partly filled byte has room for another bit without using more memory, so the size
        // tests are skipped: 11 bits leave 3 in the last byte. With 16 the remainder is 0 and a
        // new byte must fit.
        if (bitsAllocated(bits) % 8)
            return true;
    }
    const uint64_t n = symSize(s);
    // With 96 bytes in the space and 94 used, an object of 2 still fits and one of 3 does not.
    // Used bytes are not counted in SFR spaces.
    if (v->v_size == 0 || v->v_size < n + ((v->v_flags & VS_SFR) ? 0 : varspaceUsedSizeAll(v)))
        return false;
    // The enclosing spaces must have room as well, since other subspaces draw on them too.
    return spaceChainFits(v->v_parent, static_cast<uint32_t>(n));
}

// Finds a space without placing s; the caller stores the result. A null result is not always an
// error: functions, objects in a section without a space and plain declarations get null without
// an alert.
sym_varspace_t *symChooseSpace(sym_symbol_t *s, bool report)
{
    if (sym_varspace_t *sec = varspaceOfSection(s))
        return sec;
    if (s->s_section || isFunctionSym(s))
        return nullptr;
    if ((s->s_flags & S_DECLONLY) && !(s->s_flags & ABSADDR))
        if (!(typeQuals(s->s_type) & varspaceSubspaceMask()))
            return nullptr;
    const uint32_t n = symSize(s);
    vec_t *list = candidateList(s);
    bool preferred = false;
    // The current space is favoured only while it still holds s. Once it fails, S_NOTHELD stays
    // set and later calls do not favour it again.
    if (s->s_space && inList(list, s->s_space)) {
        if (!(s->s_flags & S_NOTHELD) && varspaceCanHold(s->s_space, s))
            preferred = true;
        else
            s->s_flags |= S_NOTHELD;
    }
    sym_varspace_t *found = tryList(s, list, &preferred);
    // The second search widens the choice. It is left out for bit objects, which can live nowhere
    // else, and where the policy makes the qualifiers binding.
    if (!found && list != varspace_all && list != varspace_bits && addrqualPolicy != ADDRQUAL_REQUIRE) {
        vec_t *next = s->s_storage >= GLOBVAR ? getGlobSpaces() : varspace_auto;
        if (!next || !vec_size(next))
            next = varspace_all;
        if (next != list)
            found = tryList(s, next, &preferred);
    }
    if (found)
        return found;
    // An absolute object outside every listed space still has its address, so it gets sym_absspace
    // instead of an alert.
    if ((s->s_flags & ABSADDR) && (!s->s_space || !(s->s_space->v_flags & VS_ABS)))
        return sym_absspace;
    if (report)
        symAlert(1250, s, static_cast<long>(n), n == 1 ? "" : "s", symName(s));
    return nullptr;
}

void symAssignSpace(sym_symbol_t *s)
{
    if (k18ConstSection(s))
        return;
    const bool global = s->s_storage == GLOBVAR || s->s_storage == STOR_STATIC;
    const bool isConst = (typeQuals(s->s_type) & Q_CONST) != 0;
    sym_symbol_t *f = symOwnerFunc(s);
    // Locals of a reentrant function need a copy per activation and so go on the stack; its
    // statics are shared by all activations and are placed like globals.
    if (f && (f->s_flags2 & S2_REENTRANT) && !global) {
        s->s_space = sym_stackspace;
        return;
    }
    if (global && isConst) {
        s->s_space = sym_codespace;
        return;
    }
    s->s_space = symChooseSpace(s, true);
}

// Returns nonzero when the caller may stop. A failing attempt returns report: a silent one gives 0
// and the next is tried, a reporting one gives 1 after the alert. Objects placed before the
// failure stay placed.
int AttemptallocGlobals(vec_t *moved, bool addrOnly, bool report, bool reallocAll, vec_cmpfn_t order)
{
    if (addrOnly && !(addrqualPolicy == ADDRQUAL_REQUIRE || (addrqualPolicy == ADDRQUAL_REQUEST && !addrqualDone)))
        return 1;
    vec_t *lists[] = {lex_state.keptlist, lex_state.clearlist, lex_state.initlist};
    vec_t *cands = vec_new();
    // Taking objects out clears their sizes: what was placed is noted first.
    std::set<sym_symbol_t *> placedBefore;
    for (vec_t *l : lists)
        for (uint32_t i = 0; l && i < vec_size(l); i++)
            if (static_cast<sym_symbol_t *>(vec_elementAt(l, i))->s_allocsize)
                placedBefore.insert(static_cast<sym_symbol_t *>(vec_elementAt(l, i)));
    if (!addrOnly && !reallocAll) {
        bool overflowed = false;
        for (uint32_t i = 0; varspace_all && i < vec_size(varspace_all); i++) {
            auto *v = static_cast<sym_varspace_t *>(vec_elementAt(varspace_all, i));
            if ((v->v_flags & VS_SFR) || !(v->v_objects || v->v_bitobjs || v->v_nvbitobjs))
                continue;
            // An overflowing space gives up its objects as a whole, apart from the far-qualified
            // ones, and they compete again in sorted order.
            if (v->v_size < varspaceUsedSizeAll(v)) {
                overflowed = true;
                removeList(v->v_objects, false);
                removeList(v->v_bitobjs, false);
                removeList(v->v_nvbitobjs, false);
            }
        }
        if (overflowed)
            varspacesUpdateSizes();
        for (vec_t *l : lists)
            candidatesFrom(l, cands, false, false);
    } else {
        for (uint32_t i = 0; varspace_all && i < vec_size(varspace_all); i++) {
            auto *v = static_cast<sym_varspace_t *>(vec_elementAt(varspace_all, i));
            for (vec_t **vp : {&v->v_objects, &v->v_bitobjs, &v->v_nvbitobjs}) {
                // The objects' s_allocvec must be cleared before the list is freed, or takeOut and
                // place would later remove them from freed memory.
                removeList(*vp, true);
                if (*vp)
                    vec_free(*vp);
                *vp = nullptr;
            }
        }
        varspacesUpdateSizes();
        for (vec_t *l : lists)
            candidatesFrom(l, cands, addrOnly, true);
    }
    // Candidates are placed in this order, so it decides who gets the scarce spaces.
    vec_sort(cands, order);
    int result = 1;
    for (uint32_t i = 0; i < vec_size(cands) && result; i++) {
        auto *s = static_cast<sym_symbol_t *>(vec_elementAt(cands, i));
        sym_varspace_t *c = s->s_space, *before = s->s_space, *target = nullptr;
        bool choose = false;
        if (s->s_section) {
            s->s_space = varspaceOfSection(s);
            continue;
        }
        if (hasSpaceQualifier(s) && (addrqualPolicy == ADDRQUAL_REQUEST || addrqualPolicy == ADDRQUAL_REQUIRE)) {
            target = c;
            // An object that was placed, and is in the access bank or has been taken out twice,
            // keeps its space, which stops it from wandering between attempts.
            choose = !c;
        } else if (placedBefore.count(s) && c && (c->v_bank == BANK_ACCESS || s->s_reallocs >= 2)) {
            target = c;
        } else if (placedBefore.count(s) && !c && s->s_reallocs >= 2) {
            choose = true;
        } else {
            sym_varspace_t *a = resetSeen ? nullptr : optimalGlobalSpace(s);
            if (a) {
                if (a == c && !varspaceCanHold(c, s)) {
                    result = report;
                    break;
                }
                target = a;
            } else {
                target = c;
                choose = !c;
            }
        }
        if (!choose && target) {
            if (varspaceCanHold(target, s)) {
                place(s, target, before, moved);
                continue;
            }
            // Clearing s_space makes the following search start without a favourite; the counter
            // bounds how often this can happen to one object.
            if (s->s_reallocs < RESET_LIMIT) {
                takeOut(s);
                s->s_space = nullptr;
                s->s_reallocs++;
                resetSeen = true;
            }
            if (sym_varspace_t *v = symChooseSpace(s, report)) {
                place(s, v, before, moved);
                continue;
            }
            if (s->s_space && varspaceCanHold(s->s_space, s))
                continue;
            result = report;
            break;
        }
        if (sym_varspace_t *v = symChooseSpace(s, report)) {
            place(s, v, before, moved);
            continue;
        }
        result = report;
        break;
    }
    vec_free(cands);
    return result;
}

void allocGlobalVars(vec_t *moved, bool addrOnly)
{
    if (addrOnly) {
        if (!AttemptallocGlobals(moved, true, false, true, symCmpByDensity))
            AttemptallocGlobals(moved, true, true, true, symCmpBySize);
        return;
    }
    if (firstCall) {
        firstCall = false;
        if (!AttemptallocGlobals(moved, false, false, true, symCmpByDensity))
            AttemptallocGlobals(moved, false, true, true, symCmpBySize);
        return;
    }
    // The incremental attempt comes first because it leaves fitting objects alone. If it fails,
    // everything is placed anew by density, and then by size with alerts.
    if (!AttemptallocGlobals(moved, false, false, false, symCmpByDensity))
        if (!AttemptallocGlobals(moved, false, false, true, symCmpByDensity))
            AttemptallocGlobals(moved, false, true, true, symCmpBySize);
}

void sym_globals_reset()
{
    resetSeen = false;
    firstCall = true;
}
