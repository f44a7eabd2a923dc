// The engine's readers of numbers, address ranges and hex codes. Each
// reader issues its own messages about the option it reads.
#include <cctype>
#include <cstring>

#include "qvdebug.h"
#include "romforge_internal.h"
#include "stringcache.h"

namespace {

// A negative result marks a character that is no hex digit; the loop in scanNumber stops on it.
int digit_value(char c)
{
    return strcache_hex_digit(c);
}

// Counts the bits up to the highest one set: 255 gives 8, 256 gives 9. Zero is handled apart
// because __builtin_clzll is undefined for it.
unsigned bit_length(uint64_t v)
{
    return v ? 64 - static_cast<unsigned>(__builtin_clzll(v)) : 0;
}

} // namespace

// Returns the first character it did not use and leaves it to the caller to judge what follows.
// Width 0 means that no number was found, 1 to 8 is the number of bytes needed, and 9 means more
// than 64 bits.
const char *scanNumber(const char *text, int radix, uint64_t *value, uint32_t *width)
{
    DB_ASSERT(radix == RADIX_16 || radix == RADIX_10 || radix == RADIX_8 || radix == RADIX_2 ||
              radix == RADIX_DEFAULT_10 || radix == RADIX_DEFAULT_16);
    *value = 0;
    *width = 0;
    const char *p = text;
    bool negative = false;
    if (*p == '-') {
        negative = true;
        p++;
    } else if (*p == '+') {
        p++;
    }
    const bool hexDefault = radix == RADIX_16 || radix == RADIX_DEFAULT_10 || radix == RADIX_DEFAULT_16;
    int base = radix < 0 ? -radix : radix;
    bool digits = false;    // a zero skipped below counts as the number 0
    if (*p == '0') {
        char next = static_cast<char>(tolower(static_cast<unsigned char>(p[1])));
        if (next == 'x') {
            // Stops at the x with width still 0, so "0x10" under a strictly decimal, octal or
            // binary radix is an error and not the number 0.
            if (!hexDefault)
                return p + 1;
            p += 2;
            base = 16;
        } else if (next == 'b') {
            if (radix == RADIX_2) {
                p += 2;
            } else if (hexDefault) {
                // The b is itself a hex digit here, so only the zero is skipped: "0b1" reads as
                // 0xB1.
                p++;
                base = 16;
            } else {
                return p + 1;
            }
        } else {
            p++;
            digits = true;
            // Only this radix takes a leading zero as octal: "010" gives 8, and "08" gives 0 with
            // the result pointing at the 8.
            if (radix == RADIX_DEFAULT_10)
                base = 8;
        }
    }
    const unsigned bitsPerDigit = base == 16 ? 4 : base == 8 ? 3 : 1;
    uint64_t v = 0;
    unsigned bits = 0;
    bool significant = false;
    for (int d; (d = digit_value(*p)) >= 0 && d < base; p++) {
        digits = true;
        // Leading zeros add nothing to the width, so 0x0001 is one byte wide.
        if (!significant && d == 0)
            continue;
        significant = true;
        if (base == 10) {
            uint64_t next;
            if (__builtin_mul_overflow(v, 10u, &next) || __builtin_add_overflow(next, static_cast<uint64_t>(d), &next)) {
                *value = v;
                *width = 9;
                return p;
            }
            v = next;
        } else {
            // A 17th significant hex digit would push the first one out. The value then holds the
            // digits so far, and the result points at the digit that did not fit.
            if (bits + bitsPerDigit > 64) {
                *value = v;
                *width = 9;
                return p;
            }
            v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
            bits += bitsPerDigit;
        }
    }
    if (!digits)
        return p;
    // A decimal digit has no fixed number of bits, so the width comes from the finished value: 300
    // has 9 bits and takes 2 bytes.
    if (base == 10)
        bits = bit_length(v);
    // Zero still takes one byte, which keeps width 0 free to mean that no number was found.
    if (bits == 0)
        bits = 1;
    if (negative) {
        // Two's complement over 64 bits, with one more bit for the sign: decimal -127 counts 7 + 1
        // bits and takes one byte, -128 counts 8 + 1 and takes two.
        v = ~v + 1;
        bits++;
    }
    *value = v;
    *width = (bits + 7) / 8;
    return p;
}

void scanValue(romforge_scanvalue_t *req)
{
    DB_ASSERT(req->maxBytes >= 1 && req->maxBytes <= MAX_ARG_BYTES);
    uint32_t width;
    // Set first and cleared only at the end, so that each early return reports failure.
    req->error = true;
    req->end = scanNumber(req->text, req->radix, &req->value, &width);
    if (width == 0) {
        argError(req->arg, "cannot determine %s", req->what);
        return;
    }
    if (width > req->maxBytes) {
        argError(req->arg, "%s is too wide, it must be <= %d bytes", req->what, static_cast<int>(req->maxBytes));
        return;
    }
    req->error = false;
}

void scanRange(romforge_scanrange_t *req)
{
    uint32_t width;
    req->error = true;
    const char *p = scanNumber(req->text, req->radix, &req->start, &width);
    req->endPos = p;
    if (width == 0) {
        argError(req->arg, "cannot determine start address");
        return;
    }
    if (width > MAX_ARG_BYTES) {
        argError(req->arg, "start address is too wide, it must be <= %d bytes", static_cast<int>(MAX_ARG_BYTES));
        return;
    }
    // The first scan stops at this dash because it accepts a sign only before the digits: in
    // 0x100-0x1FF it reads 0x100, and the second scan starts after the dash.
    if (*p != '-') {
        argError(req->arg, "range requires an end address");
        return;
    }
    p = scanNumber(p + 1, req->radix, &req->end, &width);
    req->endPos = p;
    if (width == 0) {
        argError(req->arg, "cannot determine end address");
        return;
    }
    if (width > MAX_ARG_BYTES) {
        argError(req->arg, "end address is too wide, it must be <= %d bytes", static_cast<int>(MAX_ARG_BYTES));
        return;
    }
    req->error = false;
}

// Makes the byte array only after the digits have passed the checks, so bytes stays null after an
// error.
void scanHexCode(romforge_scanhex_t *req)
{
    req->error = true;
    req->bytes = nullptr;
    const char *p = req->text;
    req->end = p;
    if (*p == '+' || *p == '-') {
        argError(req->arg, "%s must be in unsigned hexadecimal", req->what);
        return;
    }
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X'))
        p += 2;
    const char *first = p;
    while (isxdigit(static_cast<unsigned char>(*p)))
        p++;
    req->end = p;
    size_t count = static_cast<size_t>(p - first);
    const char *digits = strcache_ndup(first, count);
    // For "123" the policies give "23", "12" and "0123", in the order of the cases; any other
    // policy makes an odd count an error.
    if (count % 2) {
        const char *how;
        switch (req->policy) {
        case NIBBLE_FIRST_TRUNCATE:
            digits++;
            how = strcache_printf("truncated to \"%s\"", digits);
            break;
        case NIBBLE_LAST_TRUNCATE:
            digits = strcache_ndup(digits, count - 1);
            how = strcache_printf("truncated to \"%s\"", digits);
            break;
        case NIBBLE_FIRST_PAD_ZERO:
            digits = strcache_concat("0", digits);
            how = strcache_printf("zero padded to \"%s\"", digits);
            break;
        default:
            argError(req->arg, "%s contains an uneven number of nibbles", req->what);
            return;
        }
        argWarning(req->arg, "%s contains an uneven number of nibbles and will be %s", req->what, how);
    }
    // Reached by text without digits, by a bare 0x, and by a single digit truncated to nothing,
    // which has already had its warning.
    if (!*digits) {
        argError(req->arg, "%s is empty", req->what);
        return;
    }
    req->bytes = bytearray_new();
    for (const char *d = digits; d[0] && d[1]; d += 2)
        bytearray_add(req->bytes, static_cast<uint8_t>(digit_value(d[0]) << 4 | digit_value(d[1])));
    req->error = false;
}
