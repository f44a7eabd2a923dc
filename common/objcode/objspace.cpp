/*
 * Holds one memory space with its reservations and its code limit. Each reservation is one
 * allocation reachable by index through the vector and, if named, also through the name index; the
 * vector is what frees it. The getters share one bounds-checked lookup that records an error for
 * an index past the end.
 */
#include "objspace.h"

#include <cstdlib>

#include "alloc.h"
#include "hash.h"
#include "objcode.h"
#include "objerr.h"
#include "objformat.h"
#include "skiplist.h"
#include "stringcache.h"
#include "vector.h"

namespace {

// Indexed by space number: 0 is "Program Memory" and 3 is "EEPROM".
const char *const fixed_names[] = {
    "Program Memory", "RAM", "Software Stack", "EEPROM", "Config Memory", "User-id Memory", "Notes", "Software Heap",
};

// The name must be interned or null before it gets here, because both the reservation and the
// index keep the pointer itself. Unnamed reservations stay out of the index.
bool add_reservation(objspace_t *space, uint32_t address, uint32_t size, const char *name)
{
    objdabs_t *d = static_cast<objdabs_t *>(alloc_zeroed(sizeof *d));
    d->name = name;
    d->address = address;
    d->size = size;
    vec_add(space->dabs, d);
    if (name)
        skiplist_insert(space->dabsByName, const_cast<char *>(name), d, __FILE__, __LINE__);
    return true;
}

// A null space gives null silently, while an index past the end is also recorded as an error in
// the owner's list.
const objdabs_t *reservation(const objspace_t *space, uint32_t index)
{
    if (!space)
        return nullptr;
    if (index >= vec_size(space->dabs)) {
        objerr_add(objcode_getErrors(space->owner), OBJERR_BAD_INDEX);
        return nullptr;
    }
    return static_cast<const objdabs_t *>(vec_elementAt(space->dabs, index));
}

} // namespace

// The number is checked before anything is allocated, which also guarantees that objspace_nameOf
// has a name for it.
objspace_t *objspace_new(uint32_t number, objcode_t *model)
{
    if (number > OBJ_SPACE__MAX) {
        objerr_add(objcode_getErrors(model), OBJERR_SPACE);
        return nullptr;
    }
    objspace_t *space = static_cast<objspace_t *>(alloc_zeroed(sizeof *space));
    space->number = number;
    space->name = objspace_nameOf(number);
    space->dabsByName = skiplist_new(hash_strhash, hash_strcmp, nullptr, __FILE__, __LINE__);
    space->dabs = vec_new();
    space->owner = model;
    return space;
}

int objspace_free(objspace_t *space)
{
    if (!space)
        return 0;
    // Reservations are freed through the vector alone, since it holds the named and the unnamed
    // ones; freeing through the index too would free the named ones twice.
    for (uint32_t i = 0; i < vec_size(space->dabs); i++)
        free(vec_elementAt(space->dabs, i));
    vec_free(space->dabs);
    skiplist_free(space->dabsByName);
    free(space);
    return 0;
}

// All ones stand for "none" because 0 is a real space number.
uint32_t objspace_getNumber(const objspace_t *space)
{
    return space ? space->number : UINT32_MAX;
}

const char *objspace_getName(const objspace_t *space)
{
    return space ? space->name : nullptr;
}

// Numbers 0 to 7 use the table, higher ones are formatted: 8 gives "space8". Both results come
// from the string cache.
const char *objspace_nameOf(uint32_t number)
{
    if (number > OBJ_SPACE__MAX)
        return nullptr;
    if (number < sizeof fixed_names / sizeof fixed_names[0])
        return strcache_dup(fixed_names[number]);
    return strcache_printf("space%u", number);
}

uint32_t objspace_getLimit(const objspace_t *space)
{
    return space ? space->limit : 0;
}

bool objspace_hasLimit(const objspace_t *space)
{
    return space && space->hasLimit;
}

bool objspace_setLimit(objspace_t *space, uint32_t limit)
{
    if (!space)
        return false;
    // The flag is tested first because the zeroed limit would otherwise be smaller than any limit
    // given. Limits 0x2000, 0x1000, 0x3000 leave 0x1000; the ignored third call still answers
    // true.
    if (!space->hasLimit || limit < space->limit)
        space->limit = limit;
    space->hasLimit = 1;
    return true;
}

bool objspace_addDabs(objspace_t *space, uint32_t address, uint32_t size)
{
    return space && add_reservation(space, address, size, nullptr);
}

bool objspace_addNamedDabs(objspace_t *space, uint32_t address, uint32_t size, const char *name)
{
    if (!space)
        return false;
    if (!name || !*name) {
        objerr_add(objcode_getErrors(space->owner), OBJERR_NULL);
        return false;
    }
    return add_reservation(space, address, size, strcache_dup(name));
}

uint32_t objspace_countDabs(const objspace_t *space)
{
    return space ? vec_size(space->dabs) : 0;
}

// Zero is also a possible address, so compare the index with objspace_countDabs first to tell the
// cases apart.
uint32_t objspace_getDabsAddress(const objspace_t *space, uint32_t index)
{
    const objdabs_t *d = reservation(space, index);
    return d ? d->address : 0;
}

uint32_t objspace_getDabsSize(const objspace_t *space, uint32_t index)
{
    const objdabs_t *d = reservation(space, index);
    return d ? d->size : 0;
}

bool objspace_hasDabsName(const objspace_t *space, uint32_t index)
{
    const objdabs_t *d = reservation(space, index);
    return d && d->name;
}

const char *objspace_getDabsName(const objspace_t *space, uint32_t index)
{
    const objdabs_t *d = reservation(space, index);
    return d ? d->name : nullptr;
}
