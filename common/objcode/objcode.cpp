#include "objcode.h"

#include <cstdlib>

#include "alloc.h"

objcode_t *objcode_new()
{
    objcode_t *obj = static_cast<objcode_t *>(alloc_zeroed(sizeof *obj));
    obj->errors = objerr_new();
    return obj;
}

int objcode_free(objcode_t *obj)
{
    if (obj) {
        objerr_free(obj->errors);
        free(obj);
    }
    return 0;
}

objerr_t *objcode_getErrors(objcode_t *obj)
{
    return obj ? obj->errors : nullptr;
}

void objcode_clearErrors(objcode_t *obj)
{
    objerr_clear(objcode_getErrors(obj));
}

uint32_t objcode_getLastError(objcode_t *obj)
{
    return objerr_lastCode(objcode_getErrors(obj));
}
