// One-word bit sets (members 0 to 63) and the mixed sets over them.
#define BITSET_SUITE BitsetTest
#include "bitset_cases.h"
