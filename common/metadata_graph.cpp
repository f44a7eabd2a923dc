// Metadata list sections: functions, call edges, interrupt levels, roots,
// the call-graph walks and symbols.
#include <bit>
#include <cstdlib>
#include <initializer_list>
#include <vector>

#include "alloc.h"
#include "metadata.h"
#include "metadata_internal.h"
#include "ptrset.h"
#include "stringcache.h"

namespace {

// The lists hold untyped pointers, and the caller names the element type. It has to match what was
// put in the list, since the cast verifies nothing.
template <typename T> T *slot(const vec_t *v, uint32_t i)
{
    return static_cast<T *>(vec_elementAt(v, i));
}

// The field is assigned after both checks, so a rejected value leaves the previous string in
// place.
int set_string(md_metadata_t *owner, const char **field, const char *value)
{
    if (!value)
        return md_fail(owner, MD_ERR_NULL);
    if (!*value)
        return md_fail(owner, MD_ERR_EMPTY);
    *field = strcache_dup(value);
    return 1;
}

// Gathers the matching functions in id order into a vector made for this call. Its elements are
// the handle's own records, not copies.
vec_t *functions_where(md_metadata_t *m, bool (*keep)(const md_function_t *))
{
    if (!m)
        return nullptr;
    vec_t *out = vec_new();
    // Ids start at 1, so slot 0 is passed over; the null test below skips ids that are not in use.
    for (uint32_t i = 1; i < vec_size(m->functions.list); i++) {
        md_function_t *f = slot<md_function_t>(m->functions.list, i);
        if (f && keep(f))
            vec_add(out, f);
    }
    return out;
}

// The walk from f: each function's edges are reported once, all of them
// before any of its callees is entered, at the depth at which the function
// was first reached. Kept iterative so deep call chains need no deep stack.
int walk(md_function_t *f, md_walk_cb_t cb, void *context, bool *stopped)
{
    if (!f)
        return 1;
    ptrset_t *seen = ptrset_new(nullptr);
    // Marked before the walk begins, so a call back to f is reported as an edge but does not enter
    // f again. This marking is what makes the walk end on recursive programs.
    ptrset_add(seen, f);
    struct frame_t {
        md_function_t *g;
        uint32_t depth;
        // The edge to follow next, which lets the loop resume a function after one of its callees
        // is finished.
        uint32_t next;
    };
    std::vector<frame_t> stack;
    // Take f calling a and b, with a calling b. visit(f, 0) reports both edges of f at depth 0 and
    // pushes f. The loop enters a, which reports its edge to b at depth 1, and from a it enters b
    // at depth 2. Back in f, b has been seen and is skipped. The edges of b thus carry depth 2
    // although f calls b directly, because the path that arrives first decides.
    auto visit = [&](md_function_t *g, uint32_t depth) {
        for (uint32_t i = 0; i < vec_size(g->callees); i++)
            if (!cb(slot<md_callee_t>(g->callees, i), depth, context)) {
                // walk returns 1 for a stopped walk too, so this flag is how walk_roots learns to
                // leave the remaining roots alone. Walks from a single function pass null.
                if (stopped)
                    *stopped = true;
                return false;
            }
        stack.push_back({g, depth, 0});
        return true;
    };
    bool going = visit(f, 0);
    while (going && !stack.empty()) {
        frame_t &top = stack.back();
        // The edges of this function have all been followed. A function without callees gets here
        // on its first turn.
        if (top.next >= vec_size(top.g->callees)) {
            stack.pop_back();
            continue;
        }
        // visit pushes onto the stack and may move its frames, which would leave top dangling. So
        // next is advanced and the depth copied out before that call, and top is not used after
        // it.
        md_function_t *h = slot<md_callee_t>(top.g->callees, top.next++)->fcallee;
        uint32_t depth = top.depth + 1;
        // Marking a function on entry, not on completion, keeps cycles among functions still on
        // the stack from being entered twice.
        if (h && !ptrset_contains(seen, h)) {
            ptrset_add(seen, h);
            going = visit(h, depth);
        }
    }
    ptrset_free(seen);
    return 1;
}

// Walks from each root in order: 0 when a walk fails, 1 at once when the
// callback stopped one.
int walk_roots(const vec_t *roots, md_walk_cb_t cb, void *context, bool *stopped)
{
    for (uint32_t i = 0; i < vec_size(roots); i++) {
        // Each call starts with an empty set of seen functions, so the edges of a function
        // reachable from two roots are reported once for each root.
        if (!walk(slot<md_root_t>(roots, i)->function, cb, context, stopped))
            return 0;
        if (*stopped)
            return 1;
    }
    return 1;
}

} // namespace

// Creates the record and enters it under its id in the list and under its symbol in byname. It
// neither looks for an existing symbol nor advances nextid. A caller that brings its own id has to
// keep nextid beyond it, or md_addFunction would later hand out the same id and replace the record
// in that slot.
md_function_t *md_enterFunction(md_metadata_t *m, uint32_t id, const char *symbol)
{
    // The zeroed memory supplies the remaining start values: no levels, no stack use, flags off
    // and no duplicate.
    auto *f = static_cast<md_function_t *>(alloc_zeroed(sizeof(md_function_t)));
    f->id = id;
    f->owner = m;
    f->symbol = f->name = strcache_dup(symbol);
    f->callees = vec_new();
    vec_setAt(m->functions.list, f, id);
    hash_insert(m->byname, f->symbol, f);
    return f;
}

// Leaves both ends null and puts the edge in no list; md_addCallee does the linking.
md_callee_t *md_newCallee(uint32_t id)
{
    auto *c = static_cast<md_callee_t *>(alloc_zeroed(sizeof(md_callee_t)));
    c->id = id;
    return c;
}

// The root is not yet tied to a level or listed in introots; md_addRoot does both.
md_root_t *md_newRoot(uint32_t id, md_function_t *f)
{
    auto *r = static_cast<md_root_t *>(alloc_zeroed(sizeof(md_root_t)));
    r->id = id;
    r->function = f;
    return r;
}

// Does not place the level in intlvls and takes mask as given, so the test for a single bit is up
// to the caller.
md_intlevel_t *md_newIntLevel(md_metadata_t *m, uint32_t id, uint32_t mask)
{
    auto *l = static_cast<md_intlevel_t *>(alloc_zeroed(sizeof(md_intlevel_t)));
    l->id = id;
    l->mask = mask;
    l->owner = m;
    l->roots = vec_new();
    return l;
}

uint32_t md_levelIndex(uint32_t mask)
{
    // Gives the position of the lowest set bit: 0x1 gives 0, 0x4 gives 2 and 0x6 gives 1.
    // countr_zero would return 32 for a zero mask, so that is mapped to 0. As 0 is also the index
    // for mask 0x1, callers have to turn a zero mask away beforehand.
    return mask ? static_cast<uint32_t>(std::countr_zero(mask)) : 0;
}

void md_freeFunction(md_function_t *f)
{
    vec_free(f->callees);
    free(f);
}

void md_freeIntLevel(md_intlevel_t *l)
{
    // Releases the vector alone; the root records are listed in introots as well and are not freed
    // here.
    vec_free(l->roots);
    free(l);
}

// ---- functions ----

md_function_t *md_addFunction(md_metadata_t *m, const char *symbol)
{
    if (!m)
        return nullptr;
    if (!symbol)
        return md_fail(m, MD_ERR_NULL), nullptr;
    if (!*symbol)
        return md_fail(m, MD_ERR_EMPTY), nullptr;
    // A known symbol yields its existing record unchanged, so callers need not ask md_hasFunction
    // first.
    if (auto *f = static_cast<md_function_t *>(hash_lookup(m->byname, symbol)))
        return f;
    return md_enterFunction(m, m->functions.nextid++, symbol);
}

bool md_hasFunction(md_metadata_t *m, const char *symbol)
{
    return md_findFunction(m, symbol) != nullptr;
}

md_function_t *md_findFunction(md_metadata_t *m, const char *symbol)
{
    if (!m)
        return nullptr;
    if (!symbol)
        return md_fail(m, MD_ERR_NULL), nullptr;
    return static_cast<md_function_t *>(hash_lookup(m->byname, symbol));
}

uint32_t md_countFunctions(const md_metadata_t *m)
{
    // Counts the symbol table because the size of the list would include the empty slot 0 and any
    // gaps.
    return m ? hash_count(m->byname) : 0;
}

md_function_t *md_getFunctionAt(const md_metadata_t *m, uint32_t index)
{
    // Public indexes start at 0 and ids at 1, so index 0 reads slot 1. Excluding UINT32_MAX keeps
    // index + 1 from wrapping round to slot 0.
    return m && index < UINT32_MAX ? slot<md_function_t>(m->functions.list, index + 1) : nullptr;
}

int md_setFunctionIntLevels(md_function_t *f, uint32_t mask)
{
    if (!f)
        return 0;
    f->intlevels = mask;
    return 1;
}

uint32_t md_getFunctionIntLevels(const md_function_t *f)
{
    return f ? f->intlevels : 0;
}

int md_setFunctionSource(md_function_t *f, const char *file, uint32_t line)
{
    if (!f)
        return 0;
    if (!file)
        return md_fail(f->owner, MD_ERR_NULL);
    if (!*file)
        return md_fail(f->owner, MD_ERR_EMPTY);
    // The checks all come before the assignments, so file and line change together or not at all.
    if (!line)
        return md_fail(f->owner, MD_ERR_LINE);
    f->file = strcache_dup(file);
    f->line = line;
    return 1;
}

const char *md_getFunctionSourceFile(const md_function_t *f)
{
    return f ? f->file : nullptr;
}

uint32_t md_getFunctionSourceLine(const md_function_t *f)
{
    return f ? f->line : 0;
}

int md_setFunctionName(md_function_t *f, const char *name)
{
    return f ? set_string(f->owner, &f->name, name) : 0;
}

const char *md_getFunctionName(const md_function_t *f)
{
    return f ? f->name : nullptr;
}

const char *md_getFunctionSymbol(const md_function_t *f)
{
    return f ? f->symbol : nullptr;
}

int md_setFunctionSwStackUsed(md_function_t *f, uint32_t bytes)
{
    if (!f)
        return 0;
    // Recording 0 bytes passes whatever uses_cstack says, since no software stack is no conflict.
    if (f->uses_cstack && bytes)
        return md_fail(f->owner, MD_ERR_STACK_CONFLICT);
    f->swstack = bytes;
    return 1;
}

int md_setFunctionHwStackUsed(md_function_t *f, uint32_t levels)
{
    if (!f)
        return 0;
    f->hwstack = levels;
    return 1;
}

uint32_t md_getFunctionSwStackUsed(const md_function_t *f)
{
    return f ? f->swstack : 0;
}

uint32_t md_getFunctionHwStackUsed(const md_function_t *f)
{
    return f ? f->hwstack : 0;
}

int md_setFunctionUsesCstack(md_function_t *f, bool flag)
{
    if (!f)
        return 0;
    // A function with 12 bytes recorded, for instance, has to be set to 0 bytes before the flag
    // can be turned on. Clearing the flag passes in either case.
    if (flag && f->swstack)
        return md_fail(f->owner, MD_ERR_STACK_CONFLICT);
    f->uses_cstack = flag;
    return 1;
}

bool md_getFunctionUsesCstack(const md_function_t *f)
{
    return f && f->uses_cstack;
}

int md_setFunctionRecursive(md_function_t *f, bool flag)
{
    if (!f)
        return 0;
    // Turning the flag on needs uses_cstack to be off at that moment; turning it off is not
    // restricted.
    if (flag && f->uses_cstack)
        return md_fail(f->owner, MD_ERR_STACK_CONFLICT);
    f->is_recursive = flag;
    return 1;
}

bool md_isFunctionRecursive(const md_function_t *f)
{
    return f && f->is_recursive;
}

int md_setFunctionHasExternCall(md_function_t *f, bool flag)
{
    if (!f)
        return 0;
    f->has_extern_call = flag;
    return 1;
}

bool md_getFunctionHasExternCall(const md_function_t *f)
{
    return f && f->has_extern_call;
}

int md_setFunctionExtern(md_function_t *f, bool flag)
{
    if (!f)
        return 0;
    f->is_extern = flag;
    return 1;
}

bool md_isFunctionExtern(const md_function_t *f)
{
    return f && f->is_extern;
}

bool md_isFunctionReentrant(const md_function_t *f)
{
    // Counts the levels without regard to which they are: 0x4 has one bit and gives false, 0x5 has
    // two and gives true.
    return f && std::popcount(f->intlevels) > 1;
}

int md_setFunctionDuplicate(md_function_t *f, md_function_t *other)
{
    if (!f)
        return 0;
    if (other == f)
        return md_fail(f->owner, MD_ERR_CIRCULAR);
    // other may be null, which clears the link, so its owner is read after that test.
    if (other && other->owner != f->owner)
        return md_fail(f->owner, MD_ERR_FOREIGN);
    f->duplicate = other;
    return 1;
}

md_function_t *md_getFunctionDuplicate(const md_function_t *f)
{
    return f ? f->duplicate : nullptr;
}

bool md_hasFunctionDuplicate(const md_function_t *f)
{
    return f && f->duplicate;
}

vec_t *md_getCstackFunctions(md_metadata_t *m)
{
    // A lambda without captures converts to the plain function pointer that functions_where takes.
    return functions_where(m, [](const md_function_t *f) { return f->uses_cstack; });
}

vec_t *md_getNonCstackFunctions(md_metadata_t *m)
{
    return functions_where(m, [](const md_function_t *f) { return !f->uses_cstack; });
}

vec_t *md_getRecursiveFunctions(md_metadata_t *m)
{
    return functions_where(m, [](const md_function_t *f) { return f->is_recursive; });
}

vec_t *md_getExternFunctions(md_metadata_t *m)
{
    return functions_where(m, [](const md_function_t *f) { return f->is_extern; });
}

// ---- call edges ----

md_callee_t *md_addCallee(md_function_t *caller, md_function_t *callee)
{
    if (!caller)
        return nullptr;
    md_metadata_t *m = caller->owner;
    if (!callee)
        return md_fail(m, MD_ERR_CALLEE_NOFUNC), nullptr;
    if (callee->owner != m)
        return md_fail(m, MD_ERR_FOREIGN), nullptr;
    // An existing edge to the same callee is returned with its argcall and indirect flags as they
    // are. The search is linear in the number of callees.
    for (uint32_t i = 0; i < vec_size(caller->callees); i++) {
        md_callee_t *c = slot<md_callee_t>(caller->callees, i);
        if (c->fcallee == callee)
            return c;
    }
    // Ids come from one counter per handle and not per caller, because the id is also the slot in
    // the handle-wide list. The edge goes into two lists, that one and the caller's own.
    md_callee_t *c = md_newCallee(m->fcallees.nextid++);
    c->fcallee = callee;
    c->fcaller = caller;
    vec_setAt(m->fcallees.list, c, c->id);
    vec_add(caller->callees, c);
    return c;
}

uint32_t md_countCallees(const md_function_t *f)
{
    return f ? vec_size(f->callees) : 0;
}

md_callee_t *md_getCalleeAt(const md_function_t *f, uint32_t index)
{
    if (!f)
        return nullptr;
    // Unlike the getters by index for functions, levels, roots and symbols, this one records an
    // error for an index out of range.
    if (index >= vec_size(f->callees))
        return md_fail(f->owner, MD_ERR_CALLEE_MISSING), nullptr;
    return slot<md_callee_t>(f->callees, index);
}

int md_setCalleeArgCall(md_callee_t *c, bool flag)
{
    if (!c)
        return 0;
    c->argcall = flag;
    return 1;
}

bool md_getCalleeArgCall(const md_callee_t *c)
{
    return c && c->argcall;
}

int md_setCalleeIndirect(md_callee_t *c, bool flag)
{
    if (!c)
        return 0;
    c->indirect = flag;
    return 1;
}

bool md_getCalleeIndirect(const md_callee_t *c)
{
    return c && c->indirect;
}

md_function_t *md_getCalleeFunction(const md_callee_t *c)
{
    return c ? c->fcallee : nullptr;
}

md_function_t *md_getCalleeCaller(const md_callee_t *c)
{
    return c ? c->fcaller : nullptr;
}

// ---- interrupt levels and roots ----

md_intlevel_t *md_addIntLevel(md_metadata_t *m, uint32_t mask)
{
    if (!m)
        return nullptr;
    // One test refuses both a zero mask and a combined one: 0x4 passes, 0x6 does not.
    if (std::popcount(mask) != 1)
        return md_fail(m, MD_ERR_INTLEVEL_MASK), nullptr;
    uint32_t index = md_levelIndex(mask);
    // The list is indexed by level number, so an existing level is found without a search and
    // returned with its name and roots.
    if (auto *l = slot<md_intlevel_t>(m->intlvls.list, index))
        return l;
    md_intlevel_t *l = md_newIntLevel(m, m->intlvls.nextid++, mask);
    vec_setAt(m->intlvls.list, l, index);
    return l;
}

bool md_hasIntLevel(md_metadata_t *m, uint32_t mask)
{
    if (!m)
        return false;
    if (!mask)
        return md_fail(m, MD_ERR_INTLEVEL_MASK);
    // bits & (bits - 1) clears the lowest set bit, so the loop tries one level per turn: 0x6
    // checks index 1, becomes 0x4 and checks index 2, then becomes 0 and ends.
    for (uint32_t bits = mask; bits; bits &= bits - 1)
        if (vec_elementAt(m->intlvls.list, md_levelIndex(bits)))
            return true;
    return false;
}

md_intlevel_t *md_findIntLevel(md_metadata_t *m, uint32_t mask)
{
    if (!m)
        return nullptr;
    if (!mask)
        return md_fail(m, MD_ERR_INTLEVEL_MASK), nullptr;
    return slot<md_intlevel_t>(m->intlvls.list, md_levelIndex(mask));
}

uint32_t md_countIntLevels(const md_metadata_t *m)
{
    // This is the extent of the list, not the number of levels added: with levels 0 and 2 present
    // it also covers the empty slot 1.
    return m ? vec_size(m->intlvls.list) : 0;
}

md_intlevel_t *md_getIntLevelAt(const md_metadata_t *m, uint32_t index)
{
    return m ? slot<md_intlevel_t>(m->intlvls.list, index) : nullptr;
}

uint32_t md_getIntLevelMask(const md_intlevel_t *l)
{
    return l ? l->mask : 0;
}

int md_setIntLevelName(md_intlevel_t *l, const char *name)
{
    return l ? set_string(l->owner, &l->name, name) : 0;
}

const char *md_getIntLevelName(const md_intlevel_t *l)
{
    return l ? l->name : nullptr;
}

uint32_t md_getIntLevelHwStackUsed(const md_intlevel_t *l)
{
    return l ? l->hwstack.used : 0;
}

uint32_t md_getIntLevelSwStackUsed(const md_intlevel_t *l)
{
    return l ? l->swstack.used : 0;
}

int md_setIntLevelSwStackAlloc(md_intlevel_t *l, uint32_t bytes)
{
    if (!l)
        return 0;
    l->swstack.alloc = bytes;
    return 1;
}

uint32_t md_getIntLevelSwStackAlloc(const md_intlevel_t *l)
{
    return l ? l->swstack.alloc : 0;
}

uint32_t md_getTotalHwStackUsed(const md_metadata_t *m)
{
    uint32_t total = 0;
    // Empty slots add 0 because the getter accepts null, and a missing handle gives a count of 0.
    // Levels are summed, so maxima of 5 and 3 make 8.
    for (uint32_t i = 0; i < md_countIntLevels(m); i++)
        total += md_getIntLevelHwStackUsed(md_getIntLevelAt(m, i));
    return total;
}

md_root_t *md_addRoot(md_intlevel_t *l, md_function_t *f)
{
    if (!l)
        return nullptr;
    md_metadata_t *m = l->owner;
    if (!f)
        return md_fail(m, MD_ERR_ROOT_NOFUNC), nullptr;
    if (f->owner != m)
        return md_fail(m, MD_ERR_FOREIGN), nullptr;
    // A function is a root of a given level at most once; adding it again returns the record with
    // the stack figures it already has.
    for (uint32_t i = 0; i < vec_size(l->roots); i++) {
        md_root_t *r = slot<md_root_t>(l->roots, i);
        if (r->function == f)
            return r;
    }
    md_root_t *r = md_newRoot(m->introots.nextid++, f);
    // Has to be in place before stack figures are set, as the setters below raise the level's
    // maximum through this pointer.
    r->ilvl = l;
    vec_setAt(m->introots.list, r, r->id);
    vec_add(l->roots, r);
    return r;
}

uint32_t md_countRoots(const md_intlevel_t *l)
{
    return l ? vec_size(l->roots) : 0;
}

md_root_t *md_getRootAt(const md_intlevel_t *l, uint32_t index)
{
    return l ? slot<md_root_t>(l->roots, index) : nullptr;
}

md_intlevel_t *md_getRootIntLevel(const md_root_t *r)
{
    return r ? r->ilvl : nullptr;
}

md_function_t *md_getRootFunction(const md_root_t *r)
{
    return r ? r->function : nullptr;
}

int md_setRootHwStackUsed(md_root_t *r, uint32_t levels)
{
    if (!r)
        return 0;
    r->hwstack.used = levels;
    // The level keeps a running maximum: figures of 4, 7 and 5 on its roots leave it at 7. A lower
    // figure set later does not bring it down.
    if (r->ilvl && levels > r->ilvl->hwstack.used)
        r->ilvl->hwstack.used = levels;
    return 1;
}

int md_setRootSwStackUsed(md_root_t *r, uint32_t bytes)
{
    if (!r)
        return 0;
    r->swstack.used = bytes;
    // The same running maximum for the software stack; the level's alloc figure is not touched.
    if (r->ilvl && bytes > r->ilvl->swstack.used)
        r->ilvl->swstack.used = bytes;
    return 1;
}

uint32_t md_getRootHwStackUsed(const md_root_t *r)
{
    return r ? r->hwstack.used : 0;
}

uint32_t md_getRootSwStackUsed(const md_root_t *r)
{
    return r ? r->swstack.used : 0;
}

// ---- walks ----

int md_walkCallGraph(md_function_t *f, md_walk_cb_t cb, void *context)
{
    if (!f)
        return 0;
    if (!cb)
        return md_fail(f->owner, MD_ERR_NULL);
    return walk(f, cb, context, nullptr);
}

int md_walkRoot(md_root_t *r, md_walk_cb_t cb, void *context)
{
    // The handle for the error code below is reached through the root's function, so a root
    // without one returns 0 with no code.
    if (!r || !r->function)
        return 0;
    if (!cb)
        return md_fail(r->function->owner, MD_ERR_NULL);
    return walk(r->function, cb, context, nullptr);
}

int md_walkIntLevel(md_intlevel_t *l, md_walk_cb_t cb, void *context)
{
    if (!l)
        return 0;
    if (!cb)
        return md_fail(l->owner, MD_ERR_NULL);
    // Has to start out false, since walk sets the flag on a stop but does not reset it.
    bool stopped = false;
    return walk_roots(l->roots, cb, context, &stopped);
}

int md_walkAll(md_metadata_t *m, md_walk_cb_t cb, void *context)
{
    if (!m)
        return 0;
    if (!cb)
        return md_fail(m, MD_ERR_NULL);
    bool stopped = false;
    for (uint32_t i = 0; i < vec_size(m->intlvls.list); i++) {
        const md_intlevel_t *l = slot<md_intlevel_t>(m->intlvls.list, i);
        // A level number that was not added leaves an empty slot in the list.
        if (!l)
            continue;
        if (!walk_roots(l->roots, cb, context, &stopped))
            return 0;
        // A stop requested by the callback counts as success, hence 1 and not 0.
        if (stopped)
            return 1;
    }
    return 1;
}

// ---- symbols ----

uint32_t md_countSymbols(const md_metadata_t *m)
{
    return m ? vec_size(m->symbols.list) : 0;
}

md_symbol_t *md_getSymbolAt(const md_metadata_t *m, uint32_t index)
{
    return m ? slot<md_symbol_t>(m->symbols.list, index) : nullptr;
}

md_symbol_t *md_newSymbol(uint32_t id, const char *lexname, const char *basename, uint32_t size, uint64_t address,
                          uint64_t flags, const char *file, uint32_t line)
{
    // The three strings are tested before the record is allocated, so a rejection leaves nothing
    // to free. No handle is involved yet, so null is the sole sign of failure.
    for (const char *s : {lexname, basename, file})
        if (!s || !*s)
            return nullptr;
    md_symbol_t *s = md_allocSymbol();
    s->id = id;
    s->lexname = strcache_dup(lexname);
    s->basename = strcache_dup(basename);
    s->size = size;
    s->address = address;
    s->flags = flags;
    s->file = strcache_dup(file);
    s->line = line;
    return s;
}

md_symbol_t *md_allocSymbol()
{
    // Zeroed memory leaves owner null, which is what md_freeSymbol requires before it frees a
    // record.
    return static_cast<md_symbol_t *>(alloc_zeroed(sizeof(md_symbol_t)));
}

void md_freeSymbol(md_symbol_t *s)
{
    // A record still held by a handle is freed with the handle.
    if (s && !s->owner)
        free(s);
}

// Produces a plain setter and getter for a numeric field; the getter gives 0 for a null record.
// The flags have no such pair because their setter adds bits instead of replacing the value.
#define MD_SYMBOL_FIELD(Name, field, type)          \
    int md_setSymbol##Name(md_symbol_t *s, type v)  \
    {                                               \
        if (!s)                                     \
            return 0;                               \
        s->field = v;                               \
        return 1;                                   \
    }                                               \
    type md_getSymbol##Name(const md_symbol_t *s)   \
    {                                               \
        return s ? s->field : 0;                    \
    }
MD_SYMBOL_FIELD(Id, id, uint32_t)
MD_SYMBOL_FIELD(Size, size, uint32_t)
MD_SYMBOL_FIELD(Address, address, uint64_t)
MD_SYMBOL_FIELD(Line, line, uint32_t)
#undef MD_SYMBOL_FIELD

#define MD_SYMBOL_STRING(Name, field)                          \
    int md_setSymbol##Name(md_symbol_t *s, const char *v)      \
    {                                                          \
        return s ? set_string(s->owner, &s->field, v) : 0;     \
    }                                                          \
    const char *md_getSymbol##Name(const md_symbol_t *s)       \
    {                                                          \
        return s ? s->field : nullptr;                         \
    }
MD_SYMBOL_STRING(Lexname, lexname)
MD_SYMBOL_STRING(Basename, basename)
MD_SYMBOL_STRING(File, file)
#undef MD_SYMBOL_STRING

int md_addSymbolFlags(md_symbol_t *s, uint64_t flags)
{
    if (!s)
        return 0;
    // Sets bits and clears none: 0x1 with 0x4 added becomes 0x5.
    s->flags |= flags;
    return 1;
}

uint64_t md_getSymbolFlags(const md_symbol_t *s)
{
    return s ? s->flags : 0;
}

int32_t md_findSymbolIndex(const md_metadata_t *m, const md_symbol_t *s)
{
    if (!m || !s)
        return -1;
    // Compares ids and not pointers, so s may be a record outside the handle that serves as a
    // search key.
    for (uint32_t i = 0; i < vec_size(m->symbols.list); i++) {
        const md_symbol_t *t = slot<md_symbol_t>(m->symbols.list, i);
        if (t && t->id == s->id)
            return static_cast<int32_t>(i);
    }
    return -1;
}

int md_addSymbol(md_metadata_t *m, md_symbol_t *s)
{
    if (!m || !s)
        return 0;
    int32_t i = md_findSymbolIndex(m, s);
    if (i < 0) {
        // The list takes the pointer itself and not a copy, so from here on s must stay allocated
        // while the handle holds it. Setting owner makes md_freeSymbol leave it alone.
        vec_add(m->symbols.list, s);
        s->owner = m;
        return 1;
    }
    md_symbol_t *old = slot<md_symbol_t>(m->symbols.list, static_cast<uint32_t>(i));
    // s is the very record the handle holds, so there is nothing to merge.
    if (old == s)
        return 1;
    // The held record is updated in place and keeps its address, id and owner, so pointers to it
    // stay valid. Only the string pointers are copied, not the text.
    old->lexname = s->lexname;
    old->basename = s->basename;
    old->size = s->size;
    old->address = s->address;
    // Flags are combined where the other fields are replaced: with flags 0x1 held and 0x4 in s the
    // result is 0x5, while a held size of 2 simply gives way to the size in s.
    old->flags |= s->flags;
    old->file = s->file;
    old->line = s->line;
    return 1;
}

int md_removeSymbol(md_metadata_t *m, md_symbol_t *s)
{
    // The search also returns -1 for a null m or s, so both end in the 0 below.
    int32_t i = md_findSymbolIndex(m, s);
    if (i < 0)
        return 0;
    // Fetched before the removal, after which this index no longer leads to the record.
    auto *old = slot<md_symbol_t>(m->symbols.list, static_cast<uint32_t>(i));
    vec_removeAt(m->symbols.list, static_cast<uint32_t>(i));
    // With owner cleared, md_freeSymbol accepts the record; the handle no longer holds it, and
    // releasing it is up to the caller.
    old->owner = nullptr;
    return 1;
}
