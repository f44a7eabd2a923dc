// The swappable parts of the stand-ins in cg_interim.cpp: tests replace a
// hook here to give an answer that needs back-end state.
#pragma once
#include <cstdint>

#include "lists.h"
#include "sym.h"
#include "trees.h"

struct trees_node_t;

struct cg_interim_t {
    uint32_t (*pointSize)(sym_point_t *point);
    bool (*reentrantOK)(sym_symbol_t *fn);
    void (*symInit)();      // the target's part of symInit; registers simple_byte
    int (*hwStackDepth)();  // the device's hardware stack depth
    optim_calls_t *(*callsNew)(sym_symbol_t *fn);
    uint32_t (*romTop)();   // the last program-memory address, 0 without a device
    int (*varspaceInit)(sym_varspace_t *space, lists_class_t *cls); // 0 drops the space
    uint32_t (*callArgBytes)(trees_node_t *call); // bytes a call passes on the stack
    // Reduces an expression read from a record (simplifier and folding);
    // the simplifier by default.
    trees_node_t *(*reduceExpr)(trees_node_t *tree);
    // The older compiler's section pragmas: true when the item (keyword
    // read, rest of the record unread) was taken, with the record.
    bool (*k18Pragma)(const char *keyword, struct lex_input_t *in);
    // The target's own pragma ("z"): reads its arguments.
    void (*targetPragma)(const char *keyword, struct lex_input_t *in);
    // A register list: the set, or none when the list is invalid.
    regset_t *(*regParseList)(const char *list);
    // The library position of the module being read, 0 outside libraries.
    int32_t (*libraryNumber)();
    uint32_t (*libraryCount)();
    void (*setAddrqual)(const char *policy);
    bool (*anyDuplicates)(); // a function was duplicated for interrupt levels
    bool (*predicate)(trees_node_t *node, uint32_t n); // the target predicates
};
extern cg_interim_t cg_interim;

// The default hooks and target state again.
void cg_interim_reset();
