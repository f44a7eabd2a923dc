// Bit patterns of floating constants in the target's formats: IEEE single
// precision, and the 24-bit format that keeps its top three bytes, rounded.
#include <cmath>
#include <cstring>

#include "cg_target.h"
#include "qvdebug.h"

// Neither format has denormals: the run-time routines read a value whose
// exponent field is 0 as zero, so a constant that lands there is one, of
// its own sign, before anything tests or folds it.
double floatFlushed(double value, uint32_t size)
{
    if ((size != 3 && size != 4) || value == 0.0 || !std::isfinite(value))
        return value;
    const float single = static_cast<float>(value);
    uint32_t bits;
    memcpy(&bits, &single, sizeof bits);
    // A 24-bit mantissa this full rounds up into the smallest normal.
    const bool roundsUp = size == 3 && (bits & 0x7FFFFF) >= 0x7FFF80;
    return (bits & 0x7F800000u) == 0 && !roundsUp ? std::copysign(0.0, value) : value;
}

uint64_t floatToBits(double value, uint32_t size, int exact)
{
    DB_ASSERT(size >= 1 && size <= 4);
    if (size < 1 || size > 4)
        return 0;
    const float single = static_cast<float>(value);
    uint32_t bits;
    memcpy(&bits, &single, sizeof bits);
    const uint32_t exponent = (bits >> 23) & 0xFF;
    // Nothing left once the low mantissa bits go: a zero of either sign.
    const bool nothing = (bits & 0x7FFFFF80u) == 0;
    if (size == 4) {
        if (exact)
            return bits == 0x80000000u ? bits : exponent == 0 ? 0 : bits;
        return exponent == 0 || nothing ? 0 : bits;
    }
    if (nothing || (size == 3 && floatFlushed(value, size) == 0.0))
        return 0;
    if (size != 3)
        return bits;
    const uint32_t sign = bits >> 31, mantissa = bits & 0x7FFFFF;
    if (mantissa >= 0x7FFF80) {
        if (exponent == 255)
            return sign << 23 | 0x7FFFFF;
        return sign << 23 | (exponent + 1) << 15;
    }
    return sign << 23 | exponent << 15 | (((mantissa + 0x800080) >> 8) & 0x7FFF);
}
