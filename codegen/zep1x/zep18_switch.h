// The ZEP18 switch strategy of its own: a chain of compares on one byte.
#pragma once
#include "sym.h"

extern sym_switch_strategy_t zep18_simpleByte;
int simpleByteCost(sym_switch_t *sw);
int simpleByteEmit(sym_switch_t *sw);
