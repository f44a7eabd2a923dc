// Switch statements: cases collected and checked, a strategy of the
// target chosen by cost and request, multi-byte switches partitioned.
#pragma once

#include "sym.h"
#include "trees.h"

// The names of the request types, by index.
extern const char *const switch_requestNames[11];

void switchGenerate(trees_node_t *tp);
sym_switch_t *switchChoose(sym_switch_t *sw);
sym_switch_t *switchCompute(sym_switch_t *sw);
sym_switch_t *switchPart(sym_switch_t *sw);
void switchVerify(sym_switch_t *sw, sym_symbol_t *func);
void switchDeliver(sym_switch_t *sw);
void switchSortCases(sym_switch_t *sw);
void switchAddCase(sym_switch_t *sw, uint64_t value, uint32_t label);
sym_switch_t *switchCopy(sym_switch_t *sw);
void switchFree(sym_switch_t *sw);
