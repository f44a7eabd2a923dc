// Propagation of the pointer graph: dereference points, targets, the runs
// that settle the graph, and the queries made of it once it is complete.
#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "alert.h"
#include "alloc.h"
#include "bitset.h"
#include "cg_settings.h"
#include "cg_target.h"
#include "hash.h"
#include "lex.h"
#include "matrix.h"
#include "optim_calls.h"
#include "trees.h"
#include "ptrset.h"
#include "qvdebug.h"
#include "skiplist.h"
#include "stringcache.h"
#include "sym.h"
#include "sym_internal.h"

namespace {

// Spreads pointer targets along the recorded arcs and answers queries about the result.
// pointGraphComplete makes one run: it links parameters and members that must share targets, then
// applies the arcs until nothing is added, and reports whether anything changed.
// pointGraphCompleted divides the rest: before it is set, addresses and dereferences are left to
// the degrees of arcs; afterwards symAddrPoint and pointDeref make points for them, and new arcs
// take effect at once. nodeCallSym and its helpers find callees for calls through pointers. The
// cached symbols and points last until sym_pointgraph_reset.
sym_symbol_t *nullSym;
// Kept apart from nullSym because the fetch may give null, which must not cause another fetch.
bool nullFetched;

// The shared NULL target, fetched once.
sym_symbol_t *theNullSym()
{
    if (!nullFetched) {
        nullSym = nullTargetSym();
        nullFetched = true;
    }
    return nullSym;
}

// Returns a copy, so callers may add to or remove from the set while they loop over it. A null set
// gives an empty vector.
std::vector<sym_point_t *> members(const ptrset_t *set)
{
    std::vector<sym_point_t *> out;
    if (!set)
        return out;
    vec_t *v = ptrset_toVector(set);
    for (uint32_t i = 0; i < vec_size(v); i++)
        out.push_back(static_cast<sym_point_t *>(vec_elementAt(v, i)));
    vec_free(v);
    return out;
}

bool isAbsZero(const sym_symbol_t *s)
{
    return s && (s->s_flags & S_ABSPSEUDO) && s->s_addr == 0;
}

bool isFuncSym(const sym_symbol_t *s)
{
    const sym_type_t *t = s ? typeUnqual(s->s_type) : nullptr;
    return t && t->t_item == T_FTN;
}

bool isUnionSym(const sym_symbol_t *s)
{
    const sym_type_t *t = s ? typeUnqual(s->s_type) : nullptr;
    return t && t->t_item == T_STRUCT && (t->t_flags & TF_UNION);
}

bool isStringSym(const sym_symbol_t *s)
{
    return s && (s->s_flags & S_STRING);
}

// Under qualifier, function and array layers.
bool isPtrTyped(sym_symbol_t *s)
{
    const sym_type_t *t = s ? typeFtnArrayBase(s->s_type) : nullptr;
    return t && t->t_item == T_PTR;
}

// Under qualifier, pointer and array layers.
bool reachesFunction(sym_symbol_t *s)
{
    const sym_type_t *t = s ? typeUnqual(typePtrArrayBase(s->s_type)) : nullptr;
    return t && t->t_item == T_FTN;
}

bool hasAnySym(const sym_point_t *p)
{
    if (p->p_sym)
        return true;
    for (sym_point_t *a : members(p->p_aliases))
        if (a->p_sym)
            return true;
    return false;
}

// True for the NULL target itself and for a point whose single alias is the NULL target.
bool nullOnly(const sym_point_t *d)
{
    sym_symbol_t *n = theNullSym();
    if (!n)
        return false;
    if (d->p_sym == n)
        return true;
    if (ptrset_size(d->p_aliases) != 1)
        return false;
    auto *a = static_cast<sym_point_t *>(ptrset_first(d->p_aliases));
    return a && a->p_sym == n;
}

// The points at the given depth: the point itself, then the targets of the
// points one step shallower.
std::vector<sym_point_t *> atDepth(sym_point_t *p, uint32_t depth)
{
    ptrset_t *cur = ptrset_new(pointCompare);
    ptrset_add(cur, p);
    // Each step replaces the set by the targets of its members: with p to a and a to x, depth 0
    // gives p, 1 gives a, 2 gives x. Being a set, it holds a point once even if several paths lead
    // to it, and the depth bounds the walk through cycles.
    for (uint32_t d = 0; d < depth && !ptrset_isEmpty(cur); d++) {
        ptrset_t *next = ptrset_new(pointCompare);
        for (sym_point_t *q : members(cur))
            ptrset_union(next, q->p_targets);
        ptrset_free(cur);
        cur = next;
    }
    std::vector<sym_point_t *> out = members(cur);
    ptrset_free(cur);
    return out;
}

// Arcs of degree 1 in both directions make the two points end with the same targets. pointArc
// returns 0 for an arc already present, so added grows by 0, 1 or 2.
void linkBoth(sym_point_t *a, sym_point_t *b, int *added)
{
    const int n = pointArc(a, 1, b, 1) + pointArc(b, 1, a, 1);
    if (added)
        *added += n;
}

// Must order by the same value as groupKey, since pointArcMembers relies on it to stop early.
// Groups without a tag count as 0 and come first.
int groupKeyCompare(const void *a, const void *b)
{
    auto key = [](const void *slot) {
        auto *g = *static_cast<sym_membgroup_t *const *>(slot);
        return g && g->tag ? g->tag->s_serial : 0u;
    };
    const uint32_t ka = key(a), kb = key(b);
    return ka < kb ? -1 : ka > kb ? 1 : 0;
}

uint32_t groupKey(const sym_membgroup_t *g)
{
    return g && g->tag ? g->tag->s_serial : 0;
}

// Gives null past the end, so two groups of different length can be walked with one index.
sym_symbol_t *memberAt(const sym_membgroup_t *g, uint32_t k)
{
    return g && g->members && k < vec_size(g->members) ? static_cast<sym_symbol_t *>(vec_elementAt(g->members, k))
                                                         : nullptr;
}

sym_membgroup_t *groupAt(vec_t *groups, uint32_t i)
{
    return static_cast<sym_membgroup_t *>(vec_elementAt(groups, i));
}

std::string bareName(const sym_symbol_t *s)
{
    const char *n = s ? symName(s) : nullptr;
    if (!n)
        return "";
    return n[0] == '_' ? n + 1 : n;
}

// Points of a -B function's pointer parameters get a constant target once.
void giveAsmRefTarget(sym_point_t *p)
{
    sym_symbol_t *s = p->p_sym;
    if (!s || (s->s_flags & 0x800) || (s->s_storage != STOR_PARAM && s->s_storage != STOR_AUTO))
        return;
    if (!isPtrTyped(s) || !s->s_owner || !s->s_owner->s_paramlist ||
        vec_indexOf(s->s_owner->s_paramlist, s) == VEC_NOT_FOUND || !asmRefNames || !hash_haskey(asmRefNames, symName(s->s_owner)))
        return;
    sym_type_t *pt = typeFtnArrayBase(s->s_type);
    sym_type_t *pointee = pt ? pt->t_sub : nullptr;
    if (!pointee)
        alert_fatal(1095);
    // Source degree 0 makes the object itself the target, not what it points to.
    if (sym_symbol_t *obj = constPtrTarget(pointee, pt, 0, 1))
        pointArc(p, 1, symPoint(obj), 0);
    // Set even if no object came back, so the parameter is not tried again in later runs.
    s->s_flags |= 0x800;
}

} // namespace

// For a nameless point the first named alias that is not the absolute object at 0 is used. Failing
// that, the symbol of the last alias is returned, which can be null.
sym_symbol_t *pointRepSym(const sym_point_t *p)
{
    if (!p)
        return nullptr;
    if (p->p_sym)
        return p->p_sym;
    sym_symbol_t *last = nullptr;
    for (sym_point_t *a : members(p->p_aliases)) {
        if (a->p_sym && !isAbsZero(a->p_sym))
            return a->p_sym;
        last = a->p_sym;
    }
    return last;
}

bool pointIsFuncPtr(sym_point_t *p)
{
    sym_symbol_t *s = pointRepSym(p);
    sym_type_t *t = s ? typeUnqual(s->s_type) : nullptr;
    while (t && t->t_item == T_ARRAY)
        t = typeUnqual(t->t_sub);
    if (!t || t->t_item != T_PTR)
        return false;
    const sym_type_t *sub = typeUnqual(t->t_sub);
    return sub && sub->t_item == T_FTN;
}

void pointMergeTargets(sym_point_t *q, ptrset_t *set)
{
    if (isStringSym(q->p_sym) || !set)
        return;
    // Functions are kept out of ordinary data pointers. Unions may hold a function pointer in some
    // member, and a nameless point has no type to judge by, so both accept them.
    const bool acceptsFunctions = pointIsFuncPtr(q) || !hasAnySym(q) || isUnionSym(q->p_sym);
    for (sym_point_t *m : members(set)) {
        if (!acceptsFunctions && isFuncSym(pointRepSym(m)))
            continue;
        ptrset_add(q->p_targets, m);
    }
}

// Gives the point for what p points to: with p to a and b, a to x and b to y, its aliases are a
// and b and its targets x and y. The point is cached in p_deref; without force it is returned as
// it stands, and with force the same point is brought up to date, so references to it stay valid.
sym_point_t *pointDeref(sym_point_t *p, uint32_t level, bool force)
{
    sym_point_t *d = p->p_deref;
    if (!d) {
        d = pointNewAnon();
        // The way back from a dereference, which pointAddrOf and pointMember depend on.
        d->p_addrof = p;
        p->p_deref = d;
    } else if (!force) {
        return d;
    }
    // The aliases are replaced, whereas the targets below are merged into those already there and
    // so only grow.
    ptrset_assign(d->p_aliases, p->p_targets);
    sym_point_t *nullTarget = nullptr;
    if (!(nullOnly(d) && level <= 1)) {
        for (sym_point_t *t : members(p->p_targets)) {
            if (isStringSym(t->p_sym))
                continue;
            if (!ptrset_isEmpty(t->p_targets)) {
                pointMergeTargets(d, t->p_targets);
            } else if (nullOnly(t) && level <= 1) {
                // NULL is held back and used only if nothing else turns up: with p to NULL and a,
                // and a to x, the dereference has x as its single target.
                nullTarget = t;
            } else {
                // A target that has no targets of its own stands for itself, so the dereference
                // does not come out empty.
                ptrset_t *one = ptrset_new(pointCompare);
                ptrset_add(one, t);
                pointMergeTargets(d, one);
                ptrset_free(one);
            }
        }
    }
    if (nullTarget && ptrset_isEmpty(d->p_targets)) {
        ptrset_t *one = ptrset_new(pointCompare);
        ptrset_add(one, nullTarget);
        pointMergeTargets(d, one);
        ptrset_free(one);
    }
    return d;
}

sym_point_t *pointDerefComplete(sym_point_t *p, uint32_t level, bool force)
{
    if (!pointGraphCompleted || isStringSym(p->p_sym))
        return p;
    return pointDeref(p, level, force);
}

// After completion: apply the arc at once.
int pointArcComplete(sym_point_t *dst, uint32_t ddeg, sym_point_t *src)
{
    if (!dst || !src || ptrset_isEmpty(src->p_targets))
        return 0;
    // No arc is recorded after completion, so the targets are copied right away and ddeg serves
    // only as the level for the dereferences below.
    pointMergeTargets(dst, src->p_targets);
    sym_point_t *p = dst;
    uint32_t deg = ddeg;
    // Dereference points are cached, so each one below dst is rebuilt in turn; otherwise they
    // would lack the targets just added. Each rebuild uses the point above it, which is why the
    // walk goes downwards.
    while (p->p_deref) {
        if (isStringSym(p->p_sym))
            break;
        p->p_deref = pointDeref(p, deg, true);
        deg = deg ? deg - 1 : 0;
        p = p->p_deref;
    }
    // Zero because no arc was recorded, which is what the result of pointArc counts.
    return 0;
}

// Returns 1 only for a target that is new. pointGraphComplete repeats its pass until no call does,
// so reporting a known target as new would keep it from ending.
int pointAddTarget(sym_point_t *x, sym_point_t *y)
{
    const bool allowed = pointIsFuncPtr(x) || isUnionSym(x->p_sym) || !isFuncSym(pointRepSym(y)) || !hasAnySym(x);
    if (!allowed || ptrset_contains(x->p_targets, y))
        return 0;
    ptrset_add(x->p_targets, y);
    // An argument area carries its function's type only for its size: it is
    // no function pointer, and taking it for one made a new area each round.
    if (x->p_sym && y->p_sym && !((x->p_sym->s_flags | y->p_sym->s_flags) & S_FRAME)) {
        const sym_type_t *f = typeUnqual(typePtrBase(x->p_sym->s_type));
        const sym_type_t *r = f && f->t_item == T_FTN ? typeUnqual(f->t_sub) : nullptr;
        // Stand-ins are linked for functions only: a data object that the
        // returned pointer reaches would get one without a type, and the
        // link would mix the targets of unrelated functions' results.
        if (r && r->t_item == T_PTR && (isFuncSym(y->p_sym) || typeFtnOfPtr(y->p_sym->s_type))) {
            sym_symbol_t *fx = symIndirectFunc(x->p_sym), *fy = symIndirectFunc(y->p_sym);
            if (fx && fy && fx != fy) {
                linkBoth(symPoint(fx), symPoint(fy), nullptr);
                linkBoth(symPoint(symArgBase(fx)), symPoint(symArgBase(fy)), nullptr);
            }
        }
    }
    return 1;
}

// A pointer to pointers that points into a structure (pp = h.p: the
// member's address is the structure's) may reach each of its pointer
// members.
bool pointsAtPointers(sym_symbol_t *s)
{
    const sym_type_t *t = typeFtnArrayBase(s->s_type);
    const sym_type_t *sub = t && t->t_item == T_PTR ? typeUnqual(t->t_sub) : nullptr;
    return sub && sub->t_item == T_PTR;
}

// A store through a pointer to pointers may hit any of its targets, so they all get each other's
// targets: with pp to a and b, a to x and b to y, both a and b end with x and y.
void funcPtrPtrPropogate(sym_point_t *p)
{
    std::vector<sym_point_t *> ptrTargets;
    ptrset_t *all = ptrset_new(pointCompare);
    const auto take = [&](sym_point_t *t) {
        ptrTargets.push_back(t);
        ptrset_union(all, t->p_targets);
    };
    const bool intoStructs = p->p_sym && pointsAtPointers(p->p_sym);
    for (sym_point_t *t : members(p->p_targets)) {
        if (t->p_sym && isPtrTyped(t->p_sym)) {
            take(t);
            continue;
        }
        if (!intoStructs || !t->p_sym || !t->p_sym->s_membobjs)
            continue;
        for (uint32_t i = 0; i < vec_size(t->p_sym->s_membobjs); i++) {
            const sym_membgroup_t *g = groupAt(t->p_sym->s_membobjs, i);
            for (uint32_t k = 0; g && g->members && k < vec_size(g->members); k++)
                if (sym_symbol_t *m = memberAt(g, k); m && isPtrTyped(m))
                    take(symPoint(m));
        }
    }
    // Merging waits until the union is complete; done earlier, the first targets would miss what
    // later ones contribute.
    for (sym_point_t *t : ptrTargets)
        pointMergeTargets(t, all);
    ptrset_free(all);
}

// An arc between two structures also has to connect their members. Members at the same index in
// groups with the same tag are linked, and backwards too when either is a pointer. Returns 1 if an
// arc was added; on a repeat the arcs exist and it returns 0.
int pointArcMembers(sym_arc_t *a)
{
    sym_symbol_t *ss = a->src->p_sym, *ds = a->dst->p_sym;
    if (!ss || !ds || !ss->s_membobjs || !ds->s_membobjs)
        return 0;
    // Both lists are sorted by the same key so that the inner loop can stop at the first larger
    // one.
    vec_sort(ss->s_membobjs, groupKeyCompare);
    vec_sort(ds->s_membobjs, groupKeyCompare);
    int added = 0;
    for (uint32_t i = 0; i < vec_size(ss->s_membobjs); i++) {
        sym_membgroup_t *sg = groupAt(ss->s_membobjs, i);
        for (uint32_t j = i; j < vec_size(ds->s_membobjs); j++) {
            sym_membgroup_t *dg = groupAt(ds->s_membobjs, j);
            if (groupKey(dg) > groupKey(sg))
                break;
            // A group shared by both structures would only link members to themselves.
            if (groupKey(dg) != groupKey(sg) || dg == sg)
                continue;
            for (uint32_t k = 0; sg->members && k < vec_size(sg->members); k++) {
                sym_symbol_t *sm = memberAt(sg, k), *dm = memberAt(dg, k);
                if (!sm || !dm)
                    continue;
                added += pointArc(symPoint(dm), 1, symPoint(sm), 1);
                if (isPtrTyped(sm) || isPtrTyped(dm))
                    added += pointArc(symPoint(sm), 1, symPoint(dm), 1);
            }
        }
    }
    return added ? 1 : 0;
}

namespace {

// A call through a pointer passes its arguments to one of its callees; the
// pointer parameters of all of them share their targets, also where the
// pointer's type lists no parameters to link them through.
void linkCalleeParams(sym_point_t *p)
{
    sym_symbol_t *first = nullptr;
    for (sym_point_t *t : members(p->p_targets)) {
        sym_symbol_t *ts = t->p_sym;
        if (!ts || (ts->s_flags & S_ABSPSEUDO) || !isFuncSym(ts) || !ts->s_paramlist)
            continue;
        // Links run both ways, so tying every later callee to the first one is enough to connect
        // them all.
        if (!first) {
            first = ts;
            continue;
        }
        // Callees may differ in their number of parameters; those beyond the shorter list have no
        // partner.
        const uint32_t n = std::min(vec_size(first->s_paramlist), vec_size(ts->s_paramlist));
        for (uint32_t i = 0; i < n; i++) {
            sym_symbol_t *a = symParam(first, i), *b = symParam(ts, i);
            if (a && b && isPtrTyped(a) && isPtrTyped(b))
                linkBoth(symPoint(a), symPoint(b), nullptr);
        }
    }
}

} // namespace

// Makes one run and returns whether it added targets or member links. Arcs recorded during the run
// are applied in a later one, so a true result means the graph may not be settled yet.
bool pointGraphComplete()
{
    bool changed = false;
    std::vector<sym_point_t *> collected;
    for (sym_point_t *p : members(sym_allpoints)) {
        sym_symbol_t *s = p->p_sym;
        if (!s)
            continue;
        if (isPtrTyped(s))
            funcPtrPtrPropogate(p);
        if (reachesFunction(s)) {
            if (s->s_paramlist) {
                for (uint32_t i = 0; i < vec_size(s->s_paramlist); i++) {
                    auto *param = static_cast<sym_symbol_t *>(vec_elementAt(s->s_paramlist, i));
                    if (!param || !isPtrTyped(param))
                        continue;
                    for (sym_point_t *t : members(p->p_targets)) {
                        sym_symbol_t *ts = t->p_sym;
                        // The length is checked first because symParam asserts that the index is
                        // in range.
                        if (!ts || (ts->s_flags & S_ABSPSEUDO) || !ts->s_paramlist ||
                            vec_size(ts->s_paramlist) <= i)
                            continue;
                        if (sym_symbol_t *other = symParam(ts, i))
                            linkBoth(symPoint(param), symPoint(other), nullptr);
                    }
                }
            }
            linkCalleeParams(p);
            for (uint32_t level = 0; level < 3; level++) {
                sym_symbol_t *first = nullptr;
                for (sym_point_t *t : members(p->p_targets)) {
                    sym_symbol_t *ts = t->p_sym;
                    // s_levels is a bit mask: the value 5 means levels 0 and 2, so such a function
                    // takes part in two of the three rounds.
                    if (!ts || !(ts->s_levels & (1u << level)) || isAbsZero(ts))
                        continue;
                    if (!first) {
                        first = ts;
                        // Called for its effect, its result being dropped: s_argsym of the first
                        // callee is copied to the others below.
                        symArgBase(first);
                        continue;
                    }
                    // Callees of one pointer at one level share one argument area.
                    ts->s_argsym = first->s_argsym;
                    if (first->s_argsym)
                        ts->s_space = first->s_space;
                }
            }
        }
        if ((s->s_flags & S_MEMBOBJ) && s->s_owner && s->s_owner->s_membobjs) {
            vec_t *groups = s->s_owner->s_membobjs;
            vec_sort(groups, groupKeyCompare);
            int added = 0;
            // Member groups of one owner describe the same storage, so members at the same index
            // share their targets whichever group they are reached through.
            for (uint32_t i = 0; i < vec_size(groups); i++)
                for (uint32_t j = i + 1; j < vec_size(groups); j++) {
                    sym_membgroup_t *gj = groupAt(groups, j);
                    for (uint32_t k = 0; gj->members && k < vec_size(gj->members); k++) {
                        sym_symbol_t *mi = memberAt(groupAt(groups, i), k), *mj = memberAt(gj, k);
                        if (mi && mj)
                            linkBoth(symPoint(mi), symPoint(mj), &added);
                    }
                }
            if (added)
                changed = true;
        }
        if (s->s_storage == STOR_PARAM && s->s_basename && s->s_basename[0] == '?' && s->s_owner) {
            const sym_type_t *ft = typeUnqual(s->s_owner->s_type);
            if ((s->s_owner->s_flags2 & S2_VARIADIC) || (ft && (ft->t_flags & TF_VARARGS)))
                collected.push_back(p);
        }
    }
    // Every pair is linked in both directions: three collected points give three pairs and up to
    // six arcs.
    for (size_t i = 0; i < collected.size(); i++)
        for (size_t j = i + 1; j < collected.size(); j++)
            linkBoth(collected[i], collected[j], nullptr);

    // Arcs added while this runs wait for the next run.
    std::vector<sym_arc_t *> arcs;
    {
        vec_t *v = skiplist_values(sym_arcs);
        for (uint32_t i = 0; i < vec_size(v); i++)
            arcs.push_back(static_cast<sym_arc_t *>(vec_elementAt(v, i)));
        vec_free(v);
    }
    // Serials are unique, so the order, newest arc first, is the same on every run.
    std::sort(arcs.begin(), arcs.end(), [](const sym_arc_t *a, const sym_arc_t *b) { return a->serial > b->serial; });
    // Repeats until a whole pass adds nothing. Target sets only grow and pointArc refuses
    // duplicates, so the passes come to an end.
    for (bool pass = true; pass;) {
        pass = false;
        for (sym_arc_t *a : arcs) {
            if (pointArcMembers(a))
                pass = true;
            // An argument area passed variadic arguments holds a degree-0
            // arc to itself, which only keeps it in the graph.
            DB_ASSERT(a->ddeg >= 1 || (a->src == a->dst && a->sdeg == 0));
            if (a->ddeg < 1)
                continue;
            // Degree 0 gives the source itself, as in p = &a, degree 1 its targets, as in p = q,
            // and degree 2 the targets of those, as in p = *q.
            const std::vector<sym_point_t *> from = atDepth(a->src, a->sdeg);
            // The points that receive the targets lie one step shallower than ddeg: 1 means dst
            // itself, and 2 means what dst points to, as in *p = q.
            for (sym_point_t *x : atDepth(a->dst, a->ddeg - 1)) {
                // Nothing is stored through a pointer that can only be NULL, so the NULL target
                // does not collect targets.
                if ((a->ddeg == 1 || a->ddeg == 2) && nullOnly(x))
                    continue;
                for (sym_point_t *y : from)
                    if (pointAddTarget(x, y))
                        pass = true;
            }
        }
        if (pass)
            changed = true;
    }
    // Points reached only as the destination of a dereference are entered too, so that the summary
    // below covers them.
    for (sym_arc_t *a : arcs)
        if (a->ddeg >= 1)
            for (sym_point_t *x : atDepth(a->dst, a->ddeg - 1))
                ptrset_add(sym_allpoints, x);

    for (sym_point_t *p : members(sym_allpoints)) {
        giveAsmRefTarget(p);
        p->p_size = 0;
        p->p_hastargets = !ptrset_isEmpty(p->p_targets);
        for (sym_point_t *t : members(p->p_targets))
            if (t->p_sym) {
                // nodeCallSym later accepts a function from addrfuncs only with this flag.
                t->p_sym->s_flags2 |= S2_ADDRTAKEN;
                // The largest target decides: targets of 2 and 10 bytes give 10.
                p->p_size = std::max(p->p_size, typeSize(t->p_sym->s_type));
            }
    }
    return changed;
}

sym_point_t *symAddrPoint(sym_symbol_t *sym)
{
    if (!pointGraphCompleted)
        return symPoint(sym);
    if (sym->s_addrpoint)
        return sym->s_addrpoint;
    sym_point_t *a = pointNewAnon();
    a->p_deref = symPoint(sym);
    // The address of a member also points into every structure around it: for member c of b,
    // itself a member of a, the targets are c, b and a.
    for (sym_symbol_t *s = sym; s; s = (s->s_flags & S_MEMBOBJ) ? s->s_owner : nullptr)
        ptrset_add(a->p_targets, symPoint(s));
    const uint32_t size = typeSize(sym->s_type);
    // A declared object of unknown size counts as 65535 bytes, so that a pointer to it is not
    // sized as if it reached nothing.
    a->p_size = size == 0 && (sym->s_flags & S_DECLONLY) ? 65535 : size;
    a->p_hastargets = 1;
    sym->s_addrpoint = a;
    return a;
}

sym_point_t *pointAddrOf(sym_point_t *point)
{
    if (!pointGraphCompleted)
        return point;
    if (point->p_addrof)
        return point->p_addrof;
    DB_ASSERT(point->p_sym != NULL);
    return point->p_sym ? symAddrPoint(point->p_sym) : point;
}

// Returns true only if the size was changed; a symbol that is no pointer, or already has the size,
// is left alone.
bool pointSetSize(sym_point_t *point, uint32_t size)
{
    sym_symbol_t *s = point ? point->p_sym : nullptr;
    sym_type_t *p = s ? typeFtnArrayBase(s->s_type) : nullptr;
    if (!p || p->t_item != T_PTR || p->t_size == size)
        return false;
    // Types are shared: the symbol gets its own copy before the change.
    s->s_type = typeRebuild(s->s_type);
    if (sym_type_t *rp = typeFtnArrayBase(s->s_type); rp && rp->t_item == T_PTR)
        rp->t_size = size;
    return true;
}

// Returns the symbols whose pointer size changed, in a new vector that the caller must free.
vec_t *pointUpdatePtrSizes()
{
    vec_t *changed = vec_new();
    for (sym_point_t *p : members(sym_allpoints)) {
        if (ptrset_isEmpty(p->p_targets))
            continue;
        const uint32_t size = pointSize(p);
        if (p->p_sym && pointSetSize(p, size))
            vec_add(changed, p->p_sym);
    }
    // Structures are laid out after all the pointers have been sized, since their member offsets
    // depend on those sizes.
    for (uint32_t i = 0; sym_ptrstructs && i < vec_size(sym_ptrstructs); i++)
        structLayout(static_cast<sym_type_t *>(vec_elementAt(sym_ptrstructs, i)));
    return changed;
}

// Function targets stay in function pointers and unions. Without force they also stay in pointers
// whose t_ptrkind is 0.
void pointRemoveFuncTargets(sym_point_t *p, bool force)
{
    if (pointIsFuncPtr(p))
        return;
    if (p->p_sym && p->p_sym->s_type) {
        if (isUnionSym(p->p_sym))
            return;
        const sym_type_t *t = typeUnqual(p->p_sym->s_type);
        if (!force && t && t->t_item == T_PTR && t->t_ptrkind == 0)
            return;
    }
    for (sym_point_t *t : members(p->p_targets))
        if (isFuncSym(t->p_sym))
            ptrset_remove(p->p_targets, t);
}

// A target matches if it has at least one of the bits. With strict it must also take variable
// arguments, by its own flag or by its type.
bool pointTargetsHaveFlag(sym_point_t *p, uint64_t bits, bool strict)
{
    for (sym_point_t *t : members(p->p_targets)) {
        sym_symbol_t *s = t->p_sym;
        if (!s || !(s->s_flags2 & bits))
            continue;
        const sym_type_t *ft = typeUnqual(s->s_type);
        if (!strict || (s->s_flags2 & S2_VARIADIC) || (ft && ft->t_item == T_FTN && (ft->t_flags & TF_VARARGS)))
            return true;
    }
    return false;
}

regset_t *pointTargetRegs(sym_point_t *p)
{
    // Until the graph is complete the targets are not settled, so a fixed set is returned.
    if (!pointGraphCompleted)
        return regSetOf(92);
    if (!p->p_regs)
        p->p_regs = bitset_new();
    // The set belongs to the point and is rebuilt on each call, so a caller that needs the old
    // contents must copy them first.
    bitset_clear(&p->p_regs);
    for (sym_point_t *t : members(p->p_targets))
        if (t->p_sym && t->p_sym->s_regs)
            bitset_union(&p->p_regs, t->p_sym->s_regs);
    return p->p_regs;
}

const char *pointName(sym_point_t *p)
{
    if (p->p_sym)
        return strcache_dup(bareName(p->p_sym).c_str());
    const bool targets = !ptrset_isEmpty(p->p_targets);
    std::string text = targets ? "->(" : "(";
    const std::vector<sym_point_t *> list = members(targets ? p->p_targets : p->p_aliases);
    for (size_t i = 0; i < list.size(); i++) {
        const std::string piece = (i ? "," : "") + bareName(pointRepSym(list[i]));
        // The limit is tested before a name is added: "->(" and "counter" make 10 characters,
        // ",index" makes 16 and still fits, and any further name does not. Dots are added only if
        // more names follow the one left out.
        if (text.size() + piece.size() > 16) {
            if (i + 1 < list.size())
                text += "...";
            break;
        }
        text += piece;
    }
    text += ")";
    return strcache_dup(text.c_str());
}

sym_symbol_t *symParam(sym_symbol_t *fn, uint32_t index)
{
    // For a function pointer in the complete graph, the first target with a parameter list answers
    // for all, and an index past its end gives null.
    if (pointGraphCompleted && pointIsFuncPtr(symPoint(fn))) {
        for (sym_point_t *t : members(symPoint(fn)->p_targets))
            if (t->p_sym && t->p_sym->s_paramlist)
                return index < vec_size(t->p_sym->s_paramlist)
                           ? static_cast<sym_symbol_t *>(vec_elementAt(t->p_sym->s_paramlist, index))
                           : nullptr;
        return nullptr;
    }
    if (!fn->s_paramlist)
        return nullptr;
    DB_ASSERT(index < vec_size(fn->s_paramlist));
    if (index >= vec_size(fn->s_paramlist))
        return nullptr;
    return static_cast<sym_symbol_t *>(vec_elementAt(fn->s_paramlist, index));
}


// ------------------------------------------------- calls through pointers

namespace {

// One symbol per address, so that calls and casts to the same address share targets and
// parameters.
std::map<uint64_t, sym_symbol_t *> absFunctions;

sym_type_t *functionOf(sym_type_t *t)
{
    sym_type_t *u = typeUnqual(t);
    if (u && u->t_item == T_FTN)
        return u;
    return typeFtnOfPtr(t);
}

// The type a pointer, function or array type refers to; anything else is an
// internal error.
sym_type_t *referredType(sym_type_t *t)
{
    const sym_type_t *u = typeUnqual(t);
    if (!u || (u->t_item != T_PTR && u->t_item != T_FTN && u->t_item != T_ARRAY))
        alert_fatal(1095);
    return u->t_sub;
}

void makeParams(sym_symbol_t *fn)
{
    if (!fn->s_paramlist || !vec_size(fn->s_paramlist))
        symAbsParams(fn);
}

bool callableAs(sym_symbol_t *s, sym_type_t *ftype)
{
    sym_type_t *f = s ? functionOf(s->s_type) : nullptr;
    return f && ftype && typeCompatible(f, ftype, false);
}

// Before completion the function itself is returned, even if it has copies for several levels.
sym_symbol_t *forLevel(sym_symbol_t *fn)
{
    return pointGraphCompleted && fn && fn->s_levelcopies ? symLevelCopy(fn, intlevel) : fn;
}

// Each target function of c gets all the others as sibling callees; those
// called at different non-zero levels are no siblings.
void recordSiblings(sym_point_t *c)
{
    std::vector<sym_symbol_t *> fns;
    for (sym_point_t *t : members(c->p_targets))
        if (isFuncSym(t->p_sym))
            fns.push_back(forLevel(t->p_sym));
    for (sym_symbol_t *f : fns) {
        // Ordered by symOrderCompare, so walking the set gives named functions in the same order
        // on every run.
        if (!f->s_parshare)
            f->s_parshare = ptrset_new(symOrderCompare);
        for (sym_symbol_t *g : fns)
            if (g != f && !(f->s_levels && g->s_levels && f->s_levels != g->s_levels))
                ptrset_add(f->s_parshare, g);
    }
}

} // namespace

// The arguments point to slots holding the symbols. Named symbols come first, by serial and then
// by name; nameless or null ones follow. The address is the last resort, so that two different
// symbols never compare equal and none is lost from a set.
int symOrderCompare(const void *a, const void *b)
{
    const sym_symbol_t *x = *static_cast<sym_symbol_t *const *>(a);
    const sym_symbol_t *y = *static_cast<sym_symbol_t *const *>(b);
    const bool xm = !x || !x->s_basename, ym = !y || !y->s_basename;
    if (xm != ym)
        return xm ? 1 : -1;
    if (xm)
        return x < y ? -1 : x > y ? 1 : 0;
    if (x->s_serial != y->s_serial)
        return x->s_serial < y->s_serial ? -1 : 1;
    const int c = strcmp(x->s_basename, y->s_basename);
    if (c)
        return c;
    return x < y ? -1 : x > y ? 1 : 0;
}

// Makes a function that stands for whatever fp calls, with the pointer's storage, owner and space.
// It is made once per pointer and kept in s_indirect.
sym_symbol_t *symIndirectFunc(sym_symbol_t *fp)
{
    if (fp->s_indirect)
        return fp->s_indirect;
    sym_symbol_t *s = symAlloc();
    s->s_basename = s->s_lexname = s->s_callname = strcache_printf("sp_%s", symName(fp));
    s->s_storage = fp->s_storage;
    s->s_owner = fp->s_owner;
    s->s_space = fp->s_space;
    s->s_level = 0;
    s->s_flags |= S_PSEUDOFUNC;
    s->s_indirect = s;
    s->s_type = functionOf(fp->s_type);
    fp->s_indirect = s;
    return s;
}

vec_t *symIndirectParams(sym_symbol_t *pf)
{
    if (pf->s_paramlist)
        return pf->s_paramlist;
    pf->s_paramlist = vec_new();
    const sym_type_t *ft = functionOf(pf->s_type);
    // Fetched before the loop because each parameter takes its space from the argument area.
    sym_symbol_t *area = symArgBase(pf);
    for (uint32_t i = 0; ft && ft->t_list && i < vec_size(ft->t_list); i++) {
        sym_symbol_t *p = symAlloc();
        p->s_basename = p->s_lexname = p->s_callname = strcache_printf("%s$%u", symName(pf), i);
        p->s_type = static_cast<sym_type_t *>(vec_elementAt(ft->t_list, i));
        p->s_storage = STOR_PARAM;
        p->s_level = 1;
        p->s_owner = pf;
        p->s_space = area ? area->s_space : nullptr;
        vec_add(pf->s_paramlist, p);
        if (const uint32_t reg = local_paramInW(p, i))
            symSetRegister(p, reg);
        const sym_type_t *pt = typeUnqual(p->s_type);
        if (pt && pt->t_item == T_PTR && typeUnqual(pt->t_sub) && typeUnqual(pt->t_sub)->t_item == T_FTN)
            symIndirectParams(symIndirectFunc(p));
    }
    return pf->s_paramlist;
}

sym_symbol_t *symAbsFunction(uint64_t address, sym_type_t *ftype)
{
    // A reference into the map, so the assignments below fill the entry. Entering other addresses
    // in a std::map does not invalidate it.
    sym_symbol_t *&s = absFunctions[address];
    if (!s) {
        if (address == 0) {
            s = symNewAbsObject("NULL", 0x200000, 1, 0);
            s->s_storage = STOR_STATIC;
            s->s_space = sym_nullspace;
        } else {
            s = symNewAbsObject(absFunctionName(address), 0x200000, 1, address);
            s->s_space = nullptr;
            symAssignSpace(s);
        }
        s->s_type = ftype;
        s->s_paramlist = vec_new();
        makeParams(s);
        s->s_autolist = vec_new();
        callsNew(s);
    } else if (address != 0 && ftype && s->s_type != ftype && !typeCompatible(s->s_type, ftype, false)) {
        const char *what = strcache_printf("Function @ absolute address 0x%llX", static_cast<unsigned long long>(address));
        symAlert(1098, s, what, s->s_filename ? s->s_filename : "", static_cast<int>(s->s_line));
    }
    symDeclare(s);
    return s;
}

sym_symbol_t *symConstFuncTarget(uint64_t address, sym_type_t *type, sym_type_t *ptrtype, int flag)
{
    const sym_type_t *u = typeUnqual(type);
    if (u && u->t_item == T_FTN)
        return symAbsFunction(address, type);
    return constPtrTarget(type, ptrtype, address, flag);
}

sym_symbol_t *nodeCallee(const trees_node_t *call)
{
    if (!call)
        return nullptr;
    return call->t_callsym ? call->t_callsym : nodeCallSym(call->t_left);
}

// Picks one callee to represent a call. Through a pointer this is the first target of compatible
// type, else the first function among the targets. A nameless pointer without either is matched
// against the functions whose address is taken. What remains becomes the NULL function in a
// complete graph, and the pointer's own symbol before that. The callee's targets are merged into
// the pointer's point.
sym_symbol_t *nodeCallSym(trees_node_t *t)
{
    if (t->t_op == ID)
        return t->t_sym;
    DB_ASSERT(t->t_op == STAR);
    if (t->t_op != STAR || !t->t_left || !t->t_left->t_point)
        return nullptr;
    sym_point_t *c = t->t_left->t_point;
    if (pointGraphCompleted && ptrset_size(c->p_targets) > 1)
        recordSiblings(c);
    sym_type_t *ftype = functionOf(t->t_type);
    sym_symbol_t *found = nullptr, *anyFunc = nullptr;
    for (sym_point_t *tp : members(c->p_targets)) {
        sym_symbol_t *s = tp->p_sym;
        if (!s || (s->s_flags & S_FAKE))
            continue;
        if ((isFuncSym(s) || pointIsFuncPtr(tp)) && callableAs(s, ftype)) {
            found = s;
            break;
        }
        if (!anyFunc && isFuncSym(s))
            anyFunc = s;
    }
    if (!found)
        found = anyFunc;
    if (!found && !c->p_sym && lex_state.addrfuncs && vec_size(lex_state.addrfuncs)) {
        for (uint32_t i = 0; i < vec_size(lex_state.addrfuncs); i++) {
            auto *f = static_cast<sym_symbol_t *>(vec_elementAt(lex_state.addrfuncs, i));
            if (!(f->s_flags2 & S2_ADDRTAKEN) || (f->s_flags2 & (S2_UNREACHABLE | S2_INLINE)) || !callableAs(f, ftype))
                continue;
            // Every matching function becomes a target, since any of them may be called; the most
            // used one represents the call, and on a tie the earlier one.
            ptrset_add(c->p_targets, symPoint(f));
            if (!found || f->s_uses > found->s_uses)
                found = f;
        }
        if (found && !pointGraphCompleted) {
            pointMergeTargets(c, symPoint(found)->p_targets);
            return found;
        }
        // The search above may have added targets after the siblings were first recorded.
        if (pointGraphCompleted && ptrset_size(c->p_targets) > 1)
            recordSiblings(c);
    }
    if (found) {
        found = forLevel(found);
        pointMergeTargets(c, symPoint(found)->p_targets);
        return found;
    }
    sym_symbol_t *r;
    if (pointGraphCompleted) {
        r = symAbsFunction(0, referredType(t->t_left->t_type));
        makeParams(r);
        sym_symbol_t *os = t->t_left->t_sym;
        const sym_type_t *ot = os ? typeUnqual(os->s_type) : nullptr;
        // The NULL function is shared by all such calls, so its type is set again to suit the
        // present one.
        if (os && !(ot && ot->t_item == T_STRUCT))
            r->s_type = referredType(os->s_type);
    } else {
        DB_ASSERT(c->p_sym != NULL);
        if (!c->p_sym)
            return nullptr;
        r = c->p_sym;
        makeParams(r);
    }
    pointMergeTargets(c, symPoint(r)->p_targets);
    return r;
}

namespace {
matrix_t *memberPoints; // (member symbol, address point) -> point
}

// Gives the point for member mp of what p denotes. A named p leads straight to its member object.
// A nameless p, which came from a dereference, is traced back to its address point, and the
// matching members of all structures reached from there are gathered.
sym_point_t *pointMember(sym_symbol_t *mp, sym_point_t *p, uint32_t level)
{
    DB_ASSERT(mp && mp->s_struct && p);
    if (!mp || !mp->s_struct || !p)
        return p;
    const sym_type_t *st = typeUnqual(mp->s_struct);
    // Members of a union overlap, so the point of the whole union serves for each of them.
    if (st && st->t_tag && (st->t_tag->s_flags & S_UNIONTAG))
        return p;
    if (p->p_sym || !pointGraphCompleted) {
        DB_ASSERT(p->p_sym != NULL);
        sym_symbol_t *m = p->p_sym ? symStructMemb(p->p_sym, mp, level, nullptr) : nullptr;
        return m ? symPoint(m) : p;
    }
    sym_point_t *a = p->p_addrof;
    DB_ASSERT(a != NULL);
    if (!a)
        return p;
    // The gathered point is cached by member and address point, so repeated accesses share one
    // point and its dereference.
    if (!memberPoints)
        memberPoints = matrix_new(2);
    auto *mpt = static_cast<sym_point_t *>(matrix_get(memberPoints, mp, a));
    if (!mpt) {
        mpt = pointNewAnon();
        for (sym_point_t *t : members(a->p_targets)) {
            DB_ASSERT(t->p_sym != NULL);
            if (sym_symbol_t *m = t->p_sym ? symStructMemb(t->p_sym, mp, level, nullptr) : nullptr)
                ptrset_add(mpt->p_targets, symPoint(m));
        }
        pointSize(mpt);
        matrix_set(memberPoints, mpt, mp, a);
    }
    // The gathered point holds the members as targets, so one dereference gives the point of the
    // member itself.
    return isStringSym(mpt->p_sym) ? mpt : pointDeref(mpt, level, false);
}

// These caches refer to symbols and points of the finished run. nullFetched must be cleared with
// nullSym, or theNullSym would go on returning null.
void sym_pointgraph_reset()
{
    memberPoints = nullptr;
    nullSym = nullptr;
    nullFetched = false;
    absFunctions.clear();
}
