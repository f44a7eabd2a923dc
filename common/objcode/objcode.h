// The object model of one object file. Minimal form: the model as the owner
// of an error list, which every object of the library reports to. The
// tables, reading and writing come with the full model.
#pragma once
#include <cstdint>

#include "objerr.h"

struct objcode_t {
    objerr_t *errors;
};

objcode_t *objcode_new();
int objcode_free(objcode_t *obj);
objerr_t *objcode_getErrors(objcode_t *obj);
void objcode_clearErrors(objcode_t *obj);
uint32_t objcode_getLastError(objcode_t *obj);
