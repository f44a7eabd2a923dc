// Constant caching: const objects copied into RAM at start-up where reading
// them there pays for the copy, and always where a pointer that also
// reaches RAM would otherwise have to reach program memory too.
#pragma once
#include <cstdint>

#include "sym.h"

struct md_metadata_t;

// 0 off, 1 auto, 2 on.
constexpr uint32_t CACHECONST_OFF = 0;
constexpr uint32_t CACHECONST_AUTO = 1;
constexpr uint32_t CACHECONST_ON = 2;

uint32_t cacheconst_enabled();
bool cacheconst_isCandidate(sym_symbol_t *sym);
// Caches what pays; the cached objects are appended to cached (made when
// null), which is returned. Each cached object is an initialised RAM object
// from then on, recorded in md.
vec_t *cacheconst_alloc(md_metadata_t *md, vec_t *funcs, vec_t *cached);
// The objects cached so far in this run, in the order they were cached.
extern vec_t *cacheconst_objects;
void cacheconst_reset();

// Target answers.
bool mach_cacheconstCandidate(sym_symbol_t *sym);
bool mach_cacheconstSpaceOK(sym_symbol_t *sym, sym_varspace_t *space);
