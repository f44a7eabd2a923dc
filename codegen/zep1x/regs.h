// Registers and register sets of the ZEP18 code generator: composite
// registers expanded into simple ones, cached and interned sets, register
// selection from classes, statement temporaries and pragma register lists.
#pragma once
#include <cstdint>

#include "bitset.h"
#include "regs_table.h"

struct trees_node_t;

// The function's used-register set while its code is generated (owned by the
// function emission; null reads as empty). regSelect prefers its members.
extern regset_t *regFuncUsed;
// What the matcher still needs; regSelectFor adds what it could not find.
extern regset_t *regNeeded;
// The statement's temporary area (cleared per statement by the expander):
// the bytes in use, bit n for byte n.
extern uint64_t regTempUsed;
// Frees every byte of the area but those of the mask.
void regTempKeep(uint64_t used);
// One past the highest byte in use.
uint32_t regTempEnd();

// Hardware mask of a register or class (union of the members for a class).
uint64_t regMaskOf(uint32_t r);
// The simple registers whose hardware bit is in the mask; one shared set per
// mask value, which callers must not change.
regset_t *regSetFromMask(uint64_t mask);
// {r} for a temporary, else the simple registers of r; cached per number.
regset_t *regSetOf(uint32_t r);
bool regOverlaps(const regset_t *set, uint32_t r);
bool regSetIsEmpty(const regset_t *set);
bool regSetsIntersect(const regset_t *a, const regset_t *b);
// The canonical copy of a set with these members; null for null.
regset_t *regSetIntern(const regset_t *set);
void regSetAddExpanded(regset_t **set, uint32_t r);

// The class's current member list (writable; ended by 0).
uint32_t *regClassMembers(uint32_t cls);
bool regClassHasTemp(uint32_t r);
void regClassDropTemps(uint32_t cls);
bool regClassRemove(uint32_t cls, uint32_t r);
// The shipped member lists again, and the module state cleared.
void regReset();

uint32_t regSelect(const regset_t *set, uint32_t r);
uint32_t regSelectWithin(const regset_t *set, uint32_t r, const regset_t *wanted);
uint32_t regSelectFor(const regset_t *set, const regset_t *preferred, const regset_t *wanted,
                      uint32_t r, bool cheapest);

// The temporary's place in the statement's temporary area: 104 + offset,
// the first free bytes that hold it.
uint32_t tempRegAlloc(trees_node_t *node, uint32_t t);
// A reentrant function's temporaries are the btemp bytes from this one on
// (registers REG_BTEMP0 + n are btemp+n).
uint32_t regReentTempBase();
constexpr uint32_t REG_BTEMP0 = 16;
// The registers of a pragma list (the text is split in place); null when none.
regset_t *regParseList(char *text);
// The printed form; valid until the next call.
const char *regName(uint32_t r);
