// Bit patterns of floating constants in the target's formats: IEEE single
// precision, and the 24-bit format that keeps its top three bytes, rounded.
#include <cstring>

#include "cg_target.h"
#include "qvdebug.h"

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
    if (nothing)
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
