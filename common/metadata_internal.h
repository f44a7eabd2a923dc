// Shared by the parts of the metadata module.
#pragma once
#include <cstdint>

#include "metadata.h"

// Sets the handle's error code and returns 0.
int md_fail(md_metadata_t *m, uint32_t code);

// A new function record entered in the functions list and the by-name table.
md_function_t *md_enterFunction(md_metadata_t *m, uint32_t id, const char *symbol);
md_callee_t *md_newCallee(uint32_t id);
md_root_t *md_newRoot(uint32_t id, md_function_t *f);
md_intlevel_t *md_newIntLevel(md_metadata_t *m, uint32_t id, uint32_t mask);
// The slot of a level mask: its lowest set bit, 0 for no bit.
uint32_t md_levelIndex(uint32_t mask);
void md_freeFunction(md_function_t *f);
void md_freeIntLevel(md_intlevel_t *l);
