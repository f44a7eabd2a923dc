// Constant caching. A const object read from program memory costs a table
// read each time; a RAM copy costs the start-up copy once. Objects that a
// pointer reaching RAM also reaches are cached first, so the pointer can
// stay a RAM pointer; the rest follow by use, and in auto mode only where
// the copy pays.
#include "optim_cache.h"

#include <algorithm>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "alert.h"
#include "cg_settings.h"
#include "cg_target.h"
#include "lex.h"
#include "metadata.h"
#include "optim_calls.h"
#include "optim_func.h"
#include "ptrset.h"
#include "qvdebug.h"
#include "sym.h"
#include "trees.h"
#include "zep18_data.h"

vec_t *cacheconst_objects;

namespace {

std::vector<sym_symbol_t *> items(const vec_t *v)
{
    std::vector<sym_symbol_t *> out;
    for (uint32_t i = 0; v && i < vec_size(v); i++)
        out.push_back(static_cast<sym_symbol_t *>(vec_elementAt(v, i)));
    return out;
}

bool isFunctionSym(const sym_symbol_t *s)
{
    const sym_type_t *t = s ? typeUnqual(s->s_type) : nullptr;
    return t && t->t_item == T_FTN;
}

bool onConstList(const sym_symbol_t *s)
{
    return lex_state.constlist && s->s_initlist == lex_state.constlist;
}

// Classification takes the qualifier off the type when it puts the object
// on the const list, so membership stands for it there.
bool constQualified(const sym_symbol_t *s)
{
    return (typeQuals(s->s_type) & Q_CONST) || onConstList(s);
}

bool arrayOfPointers(sym_type_t *t)
{
    t = typeUnqual(t);
    if (!t || t->t_item != T_ARRAY)
        return false;
    t = typeArrayBase(t);
    return t && t->t_item == T_PTR;
}

bool inProgramMemory(const sym_symbol_t *s)
{
    return s->s_space && s->s_space->v_ram == 0;
}

// Most used first; equal counts by serial.
bool useOrder(const sym_symbol_t *a, const sym_symbol_t *b)
{
    if (a->s_uses != b->s_uses)
        return a->s_uses > b->s_uses;
    return a->s_serial < b->s_serial;
}

void addOnce(std::vector<sym_symbol_t *> &list, sym_symbol_t *s)
{
    if (std::find(list.begin(), list.end(), s) == list.end())
        list.push_back(s);
}

// The targets of pointers that reach RAM and program memory, and the names
// that must stay in program memory: caching one of several program-memory
// targets of a pointer would make it reach both.
void mixedPointerTargets(std::vector<sym_symbol_t *> &cands, std::set<std::string> &noCache)
{
    TRACEF("Look for caching candidates that are targets of mixed pointers...");
    if (!sym_allpoints)
        return;
    vec_t *points = ptrset_toVector(sym_allpoints);
    for (uint32_t i = 0; i < vec_size(points); i++) {
        auto *p = static_cast<sym_point_t *>(vec_elementAt(points, i));
        sym_symbol_t *ptr = p->p_sym;
        sym_type_t *pt = ptr ? typeUnqual(ptr->s_type) : nullptr;
        if (!pt || pt->t_item != T_PTR || !ptr->s_uses || !p->p_targets)
            continue;
        if (ptr->s_storage == STOR_PARAM || ptr->s_storage == STOR_AUTO)
            if (sym_symbol_t *f = symOwnerFunc(ptr); f && (f->s_flags2 & S2_UNREACHABLE))
                continue;
        std::vector<sym_symbol_t *> targets;
        bool rom = false, ram = false, usable = true;
        vec_t *tv = ptrset_toVector(p->p_targets);
        for (uint32_t j = 0; usable && j < vec_size(tv); j++) {
            sym_symbol_t *t = static_cast<sym_point_t *>(vec_elementAt(tv, j))->p_sym;
            // The null pointer's pseudo-object is neither kind of memory.
            if (t && t->s_space && t->s_space == sym_nullspace)
                continue;
            if (!t || !t->s_space || (t->s_space->v_ram != 0 && t->s_space->v_ram != 1)) {
                usable = false;
                break;
            }
            (t->s_space->v_ram ? ram : rom) = true;
            targets.push_back(t);
        }
        vec_free(tv);
        if (!usable || !rom)
            continue;
        const bool mixed = ram;
        if (std::any_of(targets.begin(), targets.end(), isFunctionSym))
            continue;
        for (sym_symbol_t *t : targets) {
            if (!inProgramMemory(t) || !cacheconst_isCandidate(t) || !onConstList(t))
                continue;
            if (targets.size() == 1 || mixed) {
                TRACEF("adding \"%s\" to the list of candidates that might be able to be cached", symName(t));
                addOnce(cands, t);
            } else {
                TRACEF("\"%s\" will not be cached", symName(t));
                noCache.insert(t->s_basename ? t->s_basename : "");
            }
        }
    }
    vec_free(points);
}

// Reads of the objects in counts; the object an assignment stores into is
// no read of it.
void countReads(trees_node_t *t, std::unordered_map<sym_symbol_t *, uint32_t> &counts)
{
    for (; t; t = t->t_left) {
        if (t->t_op == ID) {
            if (auto c = counts.find(t->t_sym); c != counts.end())
                c->second++;
            return;
        }
        for (uint32_t i = 0; t->t_args && i < vec_size(t->t_args); i++)
            countReads(static_cast<trees_node_t *>(vec_elementAt(t->t_args, i)), counts);
        if (t->t_op == ASSIGN || (t->t_op >= ASMOD && t->t_op <= ASOR && t->t_op != EQ)) {
            trees_node_t *dst = t->t_left;
            while (dst && (dst->t_op == BITFIELD || dst->t_op == MEMBER))
                dst = dst->t_left;
            if (dst && dst->t_op == ID) {
                countReads(t->t_right, counts);
                return;
            }
        }
        countReads(t->t_right, counts);
    }
}

void recordMetadata(md_metadata_t *md, sym_symbol_t *s)
{
    if (!md)
        return;
    md_symbol_t *m = md_newSymbol(s->s_serial, s->s_lexname, s->s_basename, symSize(s), s->s_addr, 4097,
                                  s->s_filename, s->s_line);
    if (!m || !md_addSymbol(md, m)) {
        TRACEF("There was a problem adding metadata");
        metadataError();
    }
    // A record merged into one already there is not held by the store.
    const int32_t at = md_findSymbolIndex(md, m);
    if (at >= 0 && md_getSymbolAt(md, static_cast<uint32_t>(at)) != m)
        md_freeSymbol(m);
}

void cacheObject(sym_symbol_t *s, sym_varspace_t *space, vec_t *cached, md_metadata_t *md)
{
    if (isBitType(s->s_type))
        alert_fatal(5);
    s->s_flags |= S_RAMCACHED;
    lexMoveObject(s, lex_state.initlist);
    if (s->s_allocvec)
        vec_remove(s->s_allocvec, s);
    s->s_space = space;
    s->s_allocsize = symSize(s);
    symPropagateSpace(s);
    s->s_flags2 |= S2_RAMMOVED;
    if (!space->v_objects)
        space->v_objects = vec_new();
    if (!vec_contains(space->v_objects, s))
        vec_add(space->v_objects, s);
    s->s_allocvec = space->v_objects;
    varspacesUpdateSizes();
    vec_add(cached, s);
    recordMetadata(md, s);
}

} // namespace

uint32_t cacheconst_enabled()
{
    if (optLevel < 2 || !(modeFlags & (MODE_SPEEDOPT | MODE_SPACEOPT)))
        return CACHECONST_OFF;
    // Without the start-up copy a RAM copy would never get its values.
    if (!(runtimeFlags & RUNTIME_INIT))
        return CACHECONST_OFF;
    // "on" given with "auto" is on.
    if (cacheconstMode & CACHECONST_ON)
        return CACHECONST_ON;
    if (cacheconstMode != CACHECONST_AUTO)
        return CACHECONST_OFF;
    if (anyReent || anyHeap)
        return CACHECONST_OFF;
    return (modeFlags & MODE_SPEEDOPT) ? CACHECONST_ON : CACHECONST_AUTO;
}

bool cacheconst_isCandidate(sym_symbol_t *s)
{
    if (!s || (s->s_flags & (S_RAMCACHED | S_ABSOLUTE)) || !s->s_uses)
        return false;
    if (s->s_flags & S_DECLONLY)
        return false;
    if (s->s_flags & S_MEMBOBJ)
        if (sym_symbol_t *f = symOwnerFunc(s); f && ((f->s_flags & S_ABSOLUTE) || f->s_alias))
            return false;
    if (s->s_flags2 & S2_VOLACCESS)
        return false;
    if (!inProgramMemory(s) || !onConstList(s))
        return false;
    if (arrayOfPointers(s->s_type) || !constQualified(s))
        return false;
    return s->s_storage == GLOBVAR;
}

bool mach_cacheconstCandidate(sym_symbol_t *s)
{
    return s && !isFarQualified(s) && cacheconst_isCandidate(s);
}

bool mach_cacheconstSpaceOK(sym_symbol_t *s, sym_varspace_t *space)
{
    if (!space || !space->v_name)
        return false;
    if (symSize(s) == 1)
        return true;
    return std::string(space->v_name).rfind("BIGRAM", 0) != 0;
}

vec_t *cacheconst_alloc(md_metadata_t *md, vec_t *funcs, vec_t *cached)
{
    if (!cached)
        cached = vec_new();
    const uint32_t mode = cacheconst_enabled();
    if (mode == CACHECONST_OFF)
        return cached;
    TRACEF("cache const is enabled");

    std::vector<sym_symbol_t *> cands;
    std::set<std::string> noCache;
    mixedPointerTargets(cands, noCache);
    std::stable_sort(cands.begin(), cands.end(), useOrder);
    std::vector<sym_symbol_t *> rest;
    for (sym_symbol_t *s : items(lex_state.constlist))
        if (mach_cacheconstCandidate(s))
            rest.push_back(s);
    std::stable_sort(rest.begin(), rest.end(), useOrder);
    for (sym_symbol_t *s : rest)
        addOnce(cands, s);
    std::vector<sym_symbol_t *> alloc;
    for (sym_symbol_t *s : cands)
        if (!noCache.count(s->s_basename ? s->s_basename : ""))
            alloc.push_back(s);

    // Auto mode weighs each new initialised space against the reads it
    // saves. The use counts here are reads in the code alone; the symbols'
    // own counts, which other passes read, stay as they are.
    std::vector<sym_varspace_t *> known;
    bool haveKnown = false;
    std::unordered_map<sym_symbol_t *, uint32_t> reads;
    if (mode == CACHECONST_AUTO) {
        for (sym_symbol_t *s : alloc)
            if (s->s_space && std::find(known.begin(), known.end(), s->s_space) == known.end())
                known.push_back(s->s_space);
        haveKnown = !known.empty();
        for (sym_symbol_t *s : alloc)
            reads[s] = 0;
        for (sym_symbol_t *f : items(funcs))
            for (uint32_t i = 0; f->s_func && f->s_func->f_trees && i < vec_size(f->s_func->f_trees); i++)
                countReads(static_cast<trees_node_t *>(vec_elementAt(f->s_func->f_trees, i)), reads);
    }

    uint64_t total = 0;
    const uint32_t n = static_cast<uint32_t>(alloc.size());
    for (uint32_t i = 0; i < n; i++) {
        sym_symbol_t *s = alloc[i];
        sym_varspace_t *space = symChooseSpace(s, false);
        // Only a RAM space with an initial-value image can hold a copy.
        if (!space || space->v_ram != 1 || !space->v_data || !space->v_idata || !mach_cacheconstSpaceOK(s, space))
            continue;
        if (mode == CACHECONST_AUTO && haveKnown &&
            std::find(known.begin(), known.end(), space) == known.end()) {
            const uint32_t init = mach_constInitCost(s), access = mach_constAccessCost(s);
            const uint32_t used = reads[s], fudge = n - i;
            const uint64_t saving = static_cast<uint64_t>(access) * used;
            TRACEF("%s accesscost = %u (%u), initcost = %u, fudge=%u, nused=%u", symName(s), access,
                   static_cast<uint32_t>(std::min<uint64_t>(saving, UINT32_MAX)), init, fudge, used);
            if (init >= saving + fudge) {
                TRACEF("The cost of initialization is higher than the savings when accessing");
                continue;
            }
            known.push_back(space);
        }
        if (!cacheconst_isCandidate(s))
            continue;
        total += symSize(s);
        cacheObject(s, space, cached, md);
    }
    if (total)
        lexFlushAllocList();
    TRACEF("Caching complete. Cached/moved %u bytes of const data into RAM",
           static_cast<uint32_t>(std::min<uint64_t>(total, UINT32_MAX)));
    return cached;
}

void cacheconst_reset()
{
    if (cacheconst_objects)
        vec_free(cacheconst_objects);
    cacheconst_objects = nullptr;
}
