// The two-word bit sets (members 0 to 127) that the code generator's
// register sets need.
#define QV8_BITSET_WORDS 2
#include "bitset.cpp"
