// A pointer's target flags: in which kinds of memory the objects it may
// point to live. The flag records are made once and shared; a set only
// refers to them. Id lists are open argument lists ended by 0; an id with
// no record (a bank the device lacks) is skipped.
#pragma once
#include <cstdint>

#include "cg_pass.h"
#include "ptrset.h"
#include "sym.h"

struct ptrflag_t {
    uint32_t pf_id;   // 1 or more
    const char *name;
};

struct ptrflags_t {
    ptrset_t *pf_set; // of ptrflag_t*
};

constexpr uint32_t PF_BANK0 = 20;

// The master list and the bank-flag set, from the selected device's bank
// count; nothing when already built.
void ptrflags_init();
// Back to no flags at all, for tests.
void ptrflags_reset();
uint32_t ptrflags_bankCount();
const ptrflag_t *ptrflags_lookup(uint32_t id);

ptrflags_t *ptrflags_new();
void ptrflags_free(ptrflags_t *set);
uint32_t ptrflags_count(sym_point_t *node);
void ptrflags_clear(sym_point_t *node);
void ptrflags_add(sym_point_t *node, uint32_t id);
void ptrflags_addTarget(sym_point_t *node, uint32_t id);
void ptrflags_addList(sym_point_t *node, ...);
void ptrflags_addTargetList(sym_point_t *node, ...);
void ptrflags_addBank(sym_point_t *node, uint32_t bank);
void ptrflags_addAllBanks(sym_point_t *node);
void ptrflags_set(sym_point_t *node, uint32_t id);
void ptrflags_setList(sym_point_t *node, ...);
bool ptrflags_has(sym_point_t *node, uint32_t id);
bool ptrflags_hasTarget(sym_point_t *node, uint32_t id);
bool ptrflags_hasAny(sym_point_t *node, ...);
bool ptrflags_hasAnyBank(sym_point_t *node);
bool ptrflags_hasBank(sym_point_t *node, uint32_t bank);
bool ptrflags_hasOther(sym_point_t *node, ...);
// p_flags less the first list equals exactly the second list.
bool ptrflags_matches(sym_point_t *node, ...);
bool ptrflags_isOnly(sym_point_t *node, uint32_t id);
bool ptrflags_equal(sym_point_t *a, sym_point_t *b);
// The listed flags that the node holds; the caller frees the set.
ptrflags_t *ptrflags_intersect(sym_point_t *node, ...);
bool ptrflags_setIsOnly(ptrflags_t *set, uint32_t id);
