// Sort orders of the whole-program pass and the walk callbacks of its
// level and reference counts. Ties end on serial numbers: every order is
// total.
#pragma once
#include <cstdint>

#include "dag.h"
#include "sym.h"

// Comparators over two element pointers (vec_sort): graph nodes by larger
// depth first; functions by their call-graph nodes; functions by call name.
int nodeDepthOrder(const void *a, const void *b);
int funcDepthOrder(const void *a, const void *b);
int callNameOrder(const dag_node_t *a, const dag_node_t *b);
// Local objects: by space, offset, argument area first, size, serial.
int localObjectOrder(const void *a, const void *b);
// Pointer-graph nodes by target name, the null object last.
int pointerNodeOrder(const void *a, const void *b);

// Walk callbacks: the interrupt-level call mask cleared; the current level
// added to it; one more reference counted.
void levelClear(sym_symbol_t *fn, uint32_t depth);
void levelAdd(sym_symbol_t *fn, uint32_t depth);
void countCallee(sym_symbol_t *fn, uint32_t depth);
