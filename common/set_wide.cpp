// Mixed sets over the two-word bit sets of the code generator.
#define QV8_BITSET_WORDS 2
#include "set.cpp"
