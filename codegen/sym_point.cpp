// Points of the pointer graph and the arcs between them, as far as the
// symbol code records them before the graph is complete.
#include <cstdint>
#include <unordered_set>

#include "alloc.h"
#include "hash.h"
#include "qvdebug.h"
#include "skiplist.h"
#include "stringcache.h"
#include "sym.h"
#include "sym_internal.h"

uint32_t arc_serial;

namespace {

hash_t *nameFilePoints; // "%s:%s" of name and file -> symbol

bool sharesByName(const sym_symbol_t *sym)
{
    if (!sym->s_basename)
        return false;
    const sym_type_t *t = typeUnqual(sym->s_type);
    return (t && t->t_item == T_STRUCT) || (sym->s_flags & S_MEMBOBJ);
}

const char *nameFileKey(const sym_symbol_t *sym)
{
    return strcache_printf("%s:%s", sym->s_basename, sym->s_filename ? sym->s_filename : "");
}

// The arcs of sym_arcs by their key, for the test whether an arc is there:
// the skip list's search compares through both points at every step. Made
// again for a new arc list; looked up, never iterated.
struct ArcKey {
    uint32_t src, dst, sdeg, ddeg;
    bool operator==(const ArcKey &) const = default;
};
struct ArcKeyHash {
    size_t operator()(const ArcKey &k) const
    {
        const uint64_t a = (static_cast<uint64_t>(k.src) << 32) | k.dst;
        const uint64_t b = (static_cast<uint64_t>(k.sdeg) << 32) | k.ddeg;
        return std::hash<uint64_t>()(a * 0x9e3779b97f4a7c15ull ^ b);
    }
};
struct ArcIndex {
    const skiplist_t *list = nullptr;
    std::unordered_set<ArcKey, ArcKeyHash> keys;
};
ArcIndex arcIndex;

ArcKey arcKey(const sym_arc_t *a)
{
    return {a->src->p_serial, a->dst->p_serial, a->sdeg, a->ddeg};
}

// The index of a list it was not made from (a new list, or arcs it missed).
void arcIndexRebuild()
{
    arcIndex.keys.clear();
    arcIndex.list = sym_arcs;
    vec_t *arcs = skiplist_values(sym_arcs);
    for (uint32_t i = 0; i < vec_size(arcs); i++)
        arcIndex.keys.insert(arcKey(static_cast<const sym_arc_t *>(vec_elementAt(arcs, i))));
    vec_free(arcs);
}

} // namespace

sym_point_t *symPoint(sym_symbol_t *sym)
{
    if (sym->s_point)
        return sym->s_point;
    const bool shared = sharesByName(sym);
    if (nameFilePoints && shared)
        if (auto *other = static_cast<sym_symbol_t *>(hash_lookup(nameFilePoints, nameFileKey(sym))))
            if (other->s_point)
                return sym->s_point = other->s_point;
    if (!nameFilePoints)
        nameFilePoints = hash_new(3001, hash_strhash, hash_strcmp);
    sym_point_t *p = pointNewAnon();
    p->p_sym = sym;
    ptrset_add(p->p_aliases, p);
    sym->s_point = p;
    if (shared) {
        const char *key = nameFileKey(sym);
        if (!hash_haskey(nameFilePoints, key))
            hash_insert(nameFilePoints, key, sym);
    }
    return p;
}

int pointArc(sym_point_t *dst, uint32_t ddeg, sym_point_t *src, uint32_t sdeg)
{
    if (pointGraphCompleted)
        return pointArcComplete(dst, ddeg, src);
    DB_ASSERT(dst && src && src->p_sym);
    if (!dst || !src || !src->p_sym)
        return 0;
    if (sdeg == 0 && (src->p_sym->s_flags & S_MEMBOBJ) && src->p_sym->s_owner) {
        sdeg = src->p_sym->s_memblevel;
        src = symPoint(src->p_sym->s_owner);
    }
    if (arcIndex.list != sym_arcs || arcIndex.keys.size() != skiplist_count(sym_arcs))
        arcIndexRebuild();
    sym_arc_t key{src, dst, sdeg, ddeg, 0};
    if (!arcIndex.keys.insert(arcKey(&key)).second)
        return 0;
    DB_ASSERT(!skiplist_haskey(sym_arcs, &key));
    auto *arc = static_cast<sym_arc_t *>(alloc_zeroed(sizeof(sym_arc_t)));
    *arc = key;
    arc->serial = ++arc_serial;
    skiplist_insert(sym_arcs, arc, arc, __FILE__, __LINE__);
    return 1;
}

void sym_points_reset()
{
    nameFilePoints = nullptr;
    arc_serial = 0;
    arcIndex = {};
    sym_pointgraph_reset();
}
