/*
 * Keeps what is known about one function and links functions into a call graph. A call is stored
 * at both ends: the callee goes into the caller's list and the caller into the callee's callers,
 * which the reachability walk then follows backwards. Each list pairs a vector, which gives order
 * and index access, with a set that keeps duplicates out. Setters and getters accept a null
 * function and answer false, 0 or null, whereas bad indexes and half-missing pairs are recorded in
 * the error list of the owning model.
 */
#include "objfunc.h"

#include <cstdlib>

#include "alloc.h"
#include "hash.h"
#include "numset.h"
#include "objcode.h"
#include "objerr.h"
#include "ptrset.h"
#include "skiplist.h"
#include "stringcache.h"
#include "vector.h"

namespace {

objerr_t *errors_of(const objfunc_t *func)
{
    return objcode_getErrors(func->owner);
}

void namelist_init(objfunc_namelist_t *list)
{
    list->order = vec_new();
    // Hashing and comparing by string makes two function objects with equal names count as one
    // entry.
    list->byName = skiplist_new(hash_strhash, hash_strcmp, nullptr, __FILE__, __LINE__);
}

void namelist_free(objfunc_namelist_t *list)
{
    vec_free(list->order);
    skiplist_free(list->byName);
}

// A function's own name is always in the skip list, so the name finds the
// function by identity as well.
void namelist_add(objfunc_namelist_t *list, objfunc_t *func)
{
    // The first function added under a name stays; a later one is dropped silently, so adding is
    // idempotent. Vector and skip list must change together, or counts and membership would
    // disagree.
    if (skiplist_haskey(list->byName, func->name))
        return;
    vec_add(list->order, func);
    skiplist_insert(list->byName, const_cast<char *>(func->name), func, __FILE__, __LINE__);
}

bool namelist_has(const objfunc_namelist_t *list, const objfunc_t *func)
{
    return skiplist_haskey(list->byName, func->name);
}

void siglist_init(objfunc_siglist_t *list)
{
    list->order = vec_new();
    list->members = numset_new();
}

void siglist_free(objfunc_siglist_t *list)
{
    vec_free(list->order);
    numset_free(list->members);
}

void siglist_add(objfunc_siglist_t *list, uint16_t signature)
{
    // The set is asked first because the vector itself would accept repeats. Adding 5, 9, 5 leaves
    // the order 5, 9.
    if (numset_contains(list->members, signature))
        return;
    numset_add(list->members, signature);
    // The number itself travels in the pointer slot, so nothing is allocated for it and the slot
    // must never be dereferenced. Signature 0 becomes a null pointer and is still a valid entry.
    vec_add(list->order, reinterpret_cast<void *>(static_cast<uintptr_t>(signature)));
}

// Both present: true. One missing: error 1 to the other's model.
bool both(const objfunc_t *a, const objfunc_t *b)
{
    if (a && b)
        return true;
    // With both missing there is no model to report to, so the result is just false.
    if (a || b)
        objerr_add(errors_of(a ? a : b), OBJERR_NULL);
    return false;
}

objfunc_t *namelist_at(const objfunc_t *func, const objfunc_namelist_t *list, uint32_t index)
{
    // The index is unsigned, so this one test also covers an empty list, where even index 0 is an
    // error.
    if (index >= vec_size(list->order)) {
        objerr_add(errors_of(func), OBJERR_BAD_INDEX);
        return nullptr;
    }
    return static_cast<objfunc_t *>(vec_elementAt(list->order, index));
}

uint16_t siglist_at(const objfunc_t *func, const objfunc_siglist_t *list, uint32_t index)
{
    if (index >= vec_size(list->order)) {
        objerr_add(errors_of(func), OBJERR_BAD_INDEX);
        // 0 can also be a stored signature; only the recorded error tells the two apart.
        return 0;
    }
    return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(vec_elementAt(list->order, index)));
}

} // namespace

objfunc_t *objfunc_new(const char *name, objcode_t *model)
{
    if (!name || !*name) {
        // No function exists yet, so the error goes straight to the model's list.
        objerr_add(objcode_getErrors(model), OBJERR_NULL);
        return nullptr;
    }
    // Zeroed memory leaves every has-flag, size and root mark off; only the name, owner and lists
    // need setting up.
    objfunc_t *f = static_cast<objfunc_t *>(alloc_zeroed(sizeof *f));
    f->name = strcache_dup(name);
    f->owner = model;
    namelist_init(&f->breaks);
    namelist_init(&f->calls);
    namelist_init(&f->argCalls);
    namelist_init(&f->callers);
    siglist_init(&f->indirectCalls);
    siglist_init(&f->indirectArgCalls);
    return f;
}

int objfunc_free(objfunc_t *func)
{
    if (!func)
        return 0;
    // Only this function's own lists go. Links to it in the lists of other functions are not
    // removed, so linked functions must not be used through those lists afterwards.
    namelist_free(&func->breaks);
    namelist_free(&func->calls);
    namelist_free(&func->argCalls);
    namelist_free(&func->callers);
    siglist_free(&func->indirectCalls);
    siglist_free(&func->indirectArgCalls);
    free(func);
    return 0;
}

const char *objfunc_getName(const objfunc_t *func)
{
    return func ? func->name : nullptr;
}

bool objfunc_setSignature(objfunc_t *func, uint16_t signature)
{
    if (!func)
        return false;
    func->signature = signature;
    // The flag is separate because 0 is a signature that can be set, and the getter also returns 0
    // when none is.
    func->hasSignature = 1;
    return true;
}

uint16_t objfunc_getSignature(const objfunc_t *func)
{
    return func ? func->signature : 0;
}

bool objfunc_hasSignature(const objfunc_t *func)
{
    return func && func->hasSignature;
}

bool objfunc_setAddressTaken(objfunc_t *func, bool taken)
{
    if (!func)
        return false;
    func->addressTaken = taken;
    return true;
}

bool objfunc_isAddressTaken(const objfunc_t *func)
{
    return func && func->addressTaken;
}

bool objfunc_setSizes(objfunc_t *func, uint32_t locals, uint32_t args)
{
    if (!func)
        return false;
    func->localsSize = locals;
    func->argsSize = args;
    // Both sizes share one flag, so they are known together or not at all.
    func->hasSizes = 1;
    return true;
}

bool objfunc_hasSizes(const objfunc_t *func)
{
    return func && func->hasSizes;
}

uint32_t objfunc_getLocalsSize(const objfunc_t *func)
{
    return func ? func->localsSize : 0;
}

uint32_t objfunc_getArgsSize(const objfunc_t *func)
{
    return func ? func->argsSize : 0;
}

bool objfunc_setRoot(objfunc_t *func, bool root)
{
    if (!func)
        return false;
    func->root = root;
    return true;
}

bool objfunc_isRoot(const objfunc_t *func)
{
    return func && func->root;
}

bool objfunc_addCall(objfunc_t *caller, objfunc_t *callee)
{
    if (!both(caller, callee))
        return false;
    namelist_add(&caller->calls, callee);
    // The reverse link is what the caller test and the reachability walk read; without it this
    // call would be invisible to them.
    namelist_add(&callee->callers, caller);
    return true;
}

bool objfunc_addArgCall(objfunc_t *caller, objfunc_t *callee)
{
    if (!both(caller, callee))
        return false;
    namelist_add(&caller->argCalls, callee);
    // Argument calls share the callers list with direct calls. A function that calls the same
    // callee both ways appears there once.
    namelist_add(&callee->callers, caller);
    return true;
}

bool objfunc_addBreak(objfunc_t *func, objfunc_t *other)
{
    if (!both(func, other))
        return false;
    namelist_add(&func->breaks, other);
    // A break is stored on both sides, so the query gives the same answer whichever function comes
    // first.
    namelist_add(&other->breaks, func);
    return true;
}

bool objfunc_hasBreak(const objfunc_t *func, const objfunc_t *other)
{
    return both(func, other) && namelist_has(&func->breaks, other);
}

bool objfunc_addIndirectCall(objfunc_t *func, uint16_t signature)
{
    if (!func)
        return false;
    // Only a signature is known here, not a callee, so no callers entry arises and reachability
    // ignores indirect calls.
    siglist_add(&func->indirectCalls, signature);
    return true;
}

bool objfunc_addIndirectArgCall(objfunc_t *func, uint16_t signature)
{
    if (!func)
        return false;
    siglist_add(&func->indirectArgCalls, signature);
    return true;
}

uint32_t objfunc_countCalls(const objfunc_t *func)
{
    return func ? vec_size(func->calls.order) : 0;
}

objfunc_t *objfunc_getCall(const objfunc_t *func, uint32_t index)
{
    return func ? namelist_at(func, &func->calls, index) : nullptr;
}

uint32_t objfunc_countArgCalls(const objfunc_t *func)
{
    return func ? vec_size(func->argCalls.order) : 0;
}

objfunc_t *objfunc_getArgCall(const objfunc_t *func, uint32_t index)
{
    return func ? namelist_at(func, &func->argCalls, index) : nullptr;
}

uint32_t objfunc_countBreaks(const objfunc_t *func)
{
    return func ? vec_size(func->breaks.order) : 0;
}

objfunc_t *objfunc_getBreak(const objfunc_t *func, uint32_t index)
{
    return func ? namelist_at(func, &func->breaks, index) : nullptr;
}

uint32_t objfunc_countIndirectCalls(const objfunc_t *func)
{
    return func ? vec_size(func->indirectCalls.order) : 0;
}

uint16_t objfunc_getIndirectCall(const objfunc_t *func, uint32_t index)
{
    return func ? siglist_at(func, &func->indirectCalls, index) : 0;
}

uint32_t objfunc_countIndirectArgCalls(const objfunc_t *func)
{
    return func ? vec_size(func->indirectArgCalls.order) : 0;
}

uint16_t objfunc_getIndirectArgCall(const objfunc_t *func, uint32_t index)
{
    return func ? siglist_at(func, &func->indirectArgCalls, index) : 0;
}

bool objfunc_hasCallers(const objfunc_t *func)
{
    // True for direct and argument calls only; a function reached just by signature has no callers
    // here.
    return func && vec_size(func->callers.order) > 0;
}

bool objfunc_reaches(const objfunc_t *func, const objfunc_t *target)
{
    if (!both(func, target))
        return false;
    // Backwards from the target through the callers; a work list rather
    // than recursion, since a read call graph may be a chain of any length.
    ptrset_t *visited = ptrset_new(nullptr);
    vec_t *work = vec_new();
    // The target is a starting point, not a hit: asking whether a function reaches itself is true
    // only if a call cycle leads back to it.
    vec_add(work, const_cast<objfunc_t *>(target));
    bool found = false;
    while (!found && vec_size(work)) {
        const objfunc_t *f = static_cast<const objfunc_t *>(vec_pop(work));
        // A function may be queued several times through different callers. Dropping repeats here
        // is also what ends the walk on a cycle.
        if (ptrset_contains(visited, f))
            continue;
        ptrset_add(visited, const_cast<objfunc_t *>(f));
        // If A calls B and B calls C, asking whether A reaches C first looks at C, whose callers
        // hold only B. B is queued, and its callers hold A, so the answer is true.
        if (namelist_has(&f->callers, func)) {
            found = true;
            break;
        }
        // Counts down with the test before the decrement takes effect in the body, so three
        // callers give 2, 1, 0 and an empty list gives no round.
        for (uint32_t i = vec_size(f->callers.order); i-- > 0;)
            vec_add(work, vec_elementAt(f->callers.order, i));
    }
    vec_free(work);
    ptrset_free(visited);
    return found;
}
