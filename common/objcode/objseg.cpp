/*
 * Creates segment objects and reads or changes their fields. The name is interned, so freeing a
 * segment releases only the struct, and the numeric fields read 0 until set.
 */
#include "objseg.h"

#include <cstdlib>

#include "alloc.h"
#include "objcode.h"
#include "objerr.h"
#include "stringcache.h"

objseg_t *objseg_new(const char *name, objcode_t *model)
{
    if (!name || !*name) {
        objerr_add(objcode_getErrors(model), OBJERR_NULL);
        return nullptr;
    }
    objseg_t *seg = static_cast<objseg_t *>(alloc_zeroed(sizeof *seg));
    seg->name = strcache_dup(name);
    seg->owner = model;
    return seg;
}

int objseg_free(objseg_t *seg)
{
    free(seg);
    return 0;
}

const char *objseg_getName(const objseg_t *seg)
{
    return seg ? seg->name : nullptr;
}

// Expands to a getter and setter pair for one field. A null segment reads as 0 and refuses the
// write, without recording an error.
#define OBJSEG_FIELD(Name, field, type) \
    type objseg_get##Name(const objseg_t *seg) \
    { \
        return seg ? seg->field : 0; \
    } \
    bool objseg_set##Name(objseg_t *seg, type v) \
    { \
        if (!seg) \
            return false; \
        seg->field = v; \
        return true; \
    }

OBJSEG_FIELD(Size, size, uint32_t)
OBJSEG_FIELD(Base, base, uint32_t)
OBJSEG_FIELD(Origin, origin, uint32_t)
OBJSEG_FIELD(Selector, selector, uint16_t)
