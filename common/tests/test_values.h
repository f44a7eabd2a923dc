// Small conversions that several test files use.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <string>

// A list element that is only a number.
inline void *P(uintptr_t v)
{
    return reinterpret_cast<void *>(v);
}

// The text of a heap string the caller owns, freed; "(null)" for none.
inline std::string take(char *heap)
{
    std::string s = heap ? heap : "(null)";
    free(heap);
    return s;
}
