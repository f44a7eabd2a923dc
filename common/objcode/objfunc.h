// Function information of the object model: what SIGNAT and FNINFO records
// say about one function (signature, sizes, address taken, root, calls,
// indirect calls, breaks), for the linker's call graph.
#pragma once
#include <cstdint>

struct objcode_t;
struct ptrset_t;
struct skiplist_t;
struct vec_t;

// Functions in insertion order, each at most once (by identity or name).
struct objfunc_namelist_t {
    vec_t *order;
    skiplist_t *byName;
};

// Signatures in insertion order, each at most once.
struct objfunc_siglist_t {
    vec_t *order; // u16 values held as pointers
    ptrset_t *members; // a numset_t
};

struct objfunc_t {
    const char *name; // interned, not empty
    uint16_t signature;
    uint8_t hasSignature;
    uint8_t addressTaken;
    uint32_t localsSize;
    uint32_t argsSize;
    uint8_t hasSizes;
    uint8_t root;
    objfunc_namelist_t breaks;
    objfunc_namelist_t calls;
    objfunc_namelist_t argCalls;
    objfunc_siglist_t indirectCalls;
    objfunc_siglist_t indirectArgCalls;
    objfunc_namelist_t callers; // who calls it directly or with arguments
    objcode_t *owner;
};

// A missing or empty name records error 1.
objfunc_t *objfunc_new(const char *name, objcode_t *model);
int objfunc_free(objfunc_t *func);

const char *objfunc_getName(const objfunc_t *func);
bool objfunc_setSignature(objfunc_t *func, uint16_t signature);
uint16_t objfunc_getSignature(const objfunc_t *func);
bool objfunc_hasSignature(const objfunc_t *func);
bool objfunc_setAddressTaken(objfunc_t *func, bool taken);
bool objfunc_isAddressTaken(const objfunc_t *func);
bool objfunc_setSizes(objfunc_t *func, uint32_t locals, uint32_t args);
bool objfunc_hasSizes(const objfunc_t *func);
uint32_t objfunc_getLocalsSize(const objfunc_t *func);
uint32_t objfunc_getArgsSize(const objfunc_t *func);
bool objfunc_setRoot(objfunc_t *func, bool root);
bool objfunc_isRoot(const objfunc_t *func);

// Two-function operations record error 1 when just one of them is missing.
bool objfunc_addCall(objfunc_t *caller, objfunc_t *callee);
bool objfunc_addArgCall(objfunc_t *caller, objfunc_t *callee);
bool objfunc_addBreak(objfunc_t *func, objfunc_t *other);
bool objfunc_hasBreak(const objfunc_t *func, const objfunc_t *other);
bool objfunc_addIndirectCall(objfunc_t *func, uint16_t signature);
bool objfunc_addIndirectArgCall(objfunc_t *func, uint16_t signature);

// Lists in insertion order; error 10 past the end.
uint32_t objfunc_countCalls(const objfunc_t *func);
objfunc_t *objfunc_getCall(const objfunc_t *func, uint32_t index);
uint32_t objfunc_countArgCalls(const objfunc_t *func);
objfunc_t *objfunc_getArgCall(const objfunc_t *func, uint32_t index);
uint32_t objfunc_countBreaks(const objfunc_t *func);
objfunc_t *objfunc_getBreak(const objfunc_t *func, uint32_t index);
uint32_t objfunc_countIndirectCalls(const objfunc_t *func);
uint16_t objfunc_getIndirectCall(const objfunc_t *func, uint32_t index);
uint32_t objfunc_countIndirectArgCalls(const objfunc_t *func);
uint16_t objfunc_getIndirectArgCall(const objfunc_t *func, uint32_t index);

bool objfunc_hasCallers(const objfunc_t *func);
// Whether func calls target directly or through a chain of direct or
// argument calls; call cycles end the walk.
bool objfunc_reaches(const objfunc_t *func, const objfunc_t *target);
