// The swappable parts of the stand-ins in cg_interim.cpp: tests replace a
// hook here to give an answer that needs back-end state.
#pragma once
#include <cstdint>

#include "lists.h"
#include "mach.h"
#include "sym.h"
#include "trees.h"

struct trees_node_t;

struct cg_interim_t {
    // Reduces an expression read from a record (simplifier and folding);
    // the simplifier by default.
    trees_node_t *(*reduceExpr)(trees_node_t *tree);
    // A register list: the set, or none when the list is invalid.
    regset_t *(*regParseList)(const char *list);
    // The library position of the module being read, 0 outside libraries.
    int32_t (*libraryNumber)();
    uint32_t (*libraryCount)();
    void (*setAddrqual)(const char *policy);

    void (*intSourcePosition)();
};
extern cg_interim_t cg_interim;

// The default hooks and target state again.
void cg_interim_reset();
