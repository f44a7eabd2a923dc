// Byte order, LEB128 and hexadecimal digits.
#include "encdec.h"

namespace {

// The byte order for the whole program. The multi-byte get and put functions look it up on every
// call, so a change takes effect at once and must not fall in the middle of one file's output.
int order = ENCDEC_LITTLE;

// One function for each width and direction, so that an order is a single row of order_table. The
// put functions return the position after the bytes written, which lets calls be chained.
struct order_ops_t {
    uint16_t (*get2)(const uint8_t *);
    uint32_t (*get4)(const uint8_t *);
    uint64_t (*get8)(const uint8_t *);
    void (*get16)(const uint8_t *, uint64_t *, uint64_t *);
    uint8_t *(*put2)(uint8_t *, uint16_t);
    uint8_t *(*put4)(uint8_t *, uint32_t);
    uint8_t *(*put8)(uint8_t *, uint64_t);
    uint8_t *(*put16)(uint8_t *, uint64_t, uint64_t);
};

template <typename T> T get_le(const uint8_t *p)
{
    // Starts at the last byte, the most significant one: 34 12 gives 0x1234.
    T v = 0;
    for (unsigned i = sizeof(T); i-- > 0;)
        v = T(v << 8) | p[i];
    return v;
}

template <typename T> T get_be(const uint8_t *p)
{
    // Starts at the first byte: 12 34 gives 0x1234.
    T v = 0;
    for (unsigned i = 0; i < sizeof(T); i++)
        v = T(v << 8) | p[i];
    return v;
}

template <typename T> uint8_t *put_le(uint8_t *p, T v)
{
    for (unsigned i = 0; i < sizeof(T); i++)
        p[i] = uint8_t(v >> (8 * i));
    return p + sizeof(T);
}

template <typename T> uint8_t *put_be(uint8_t *p, T v)
{
    for (unsigned i = 0; i < sizeof(T); i++)
        p[sizeof(T) - 1 - i] = uint8_t(v >> (8 * i));
    return p + sizeof(T);
}

// The low half comes first here and second in get16_be, so the 16 bytes read as one number in
// either order.
void get16_le(const uint8_t *p, uint64_t *low, uint64_t *high)
{
    *low = get_le<uint64_t>(p);
    *high = get_le<uint64_t>(p + 8);
}

void get16_be(const uint8_t *p, uint64_t *low, uint64_t *high)
{
    *high = get_be<uint64_t>(p);
    *low = get_be<uint64_t>(p + 8);
}

uint8_t *put16_le(uint8_t *p, uint64_t low, uint64_t high)
{
    return put_le<uint64_t>(put_le<uint64_t>(p, low), high);
}

uint8_t *put16_be(uint8_t *p, uint64_t low, uint64_t high)
{
    return put_be<uint64_t>(put_be<uint64_t>(p, high), low);
}

// Row 0 is little-endian and row 1 big-endian, as ops() selects them. The members must stay in the
// order of order_ops_t.
const order_ops_t order_table[2] = {
    {get_le<uint16_t>, get_le<uint32_t>, get_le<uint64_t>, get16_le, put_le<uint16_t>, put_le<uint32_t>,
     put_le<uint64_t>, put16_le},
    {get_be<uint16_t>, get_be<uint32_t>, get_be<uint64_t>, get16_be, put_be<uint16_t>, put_be<uint32_t>,
     put_be<uint64_t>, put16_be},
};

const order_ops_t &ops()
{
    return order_table[order == ENCDEC_BIG ? 1 : 0];
}

} // namespace

void encdec_set_order(int o)
{
    // Anything other than ENCDEC_BIG counts as little-endian.
    order = o == ENCDEC_BIG ? ENCDEC_BIG : ENCDEC_LITTLE;
}

int encdec_get_order()
{
    return order;
}

void encdec_reset()
{
    order = ENCDEC_LITTLE;
}

uint8_t encdec_get1(const uint8_t *p)
{
    return *p;
}

uint8_t *encdec_put1(uint8_t *p, uint8_t v)
{
    *p = v;
    return p + 1;
}

uint16_t encdec_get2(const uint8_t *p)
{
    return ops().get2(p);
}

uint32_t encdec_get4(const uint8_t *p)
{
    return ops().get4(p);
}

uint64_t encdec_get8(const uint8_t *p)
{
    return ops().get8(p);
}

void encdec_get16(const uint8_t *p, uint64_t *low, uint64_t *high)
{
    ops().get16(p, low, high);
}

uint8_t *encdec_put2(uint8_t *p, uint16_t v)
{
    return ops().put2(p, v);
}

uint8_t *encdec_put4(uint8_t *p, uint32_t v)
{
    return ops().put4(p, v);
}

uint8_t *encdec_put8(uint8_t *p, uint64_t v)
{
    return ops().put8(p, v);
}

uint8_t *encdec_put16(uint8_t *p, uint64_t low, uint64_t high)
{
    return ops().put16(p, low, high);
}

// Seven bits a byte, lowest first, with 0x80 on all but the last: 300 becomes AC 02 and returns 2.
// The test at the end of the loop gives 0 its one byte. The cursor moves past the output, which
// takes up to 10 bytes.
unsigned encdec_encodeULEB128(uint8_t **cursor, uint64_t value)
{
    unsigned n = 0;
    do {
        uint8_t b = value & 0x7F;
        value >>= 7;
        if (value)
            b |= 0x80;
        *(*cursor)++ = b;
        n++;
    } while (value);
    return n;
}

unsigned encdec_encodeSLEB128(uint8_t **cursor, int64_t value)
{
    unsigned n = 0;
    for (;;) {
        uint8_t b = value & 0x7F;
        value >>= 7; // arithmetic
        // Ends only when the rest is pure sign and bit 0x40 of this byte agrees with it. 64
        // therefore needs C0 00, since 40 alone would read back as -64; -1 is the single byte 7F.
        bool done = (value == 0 && !(b & 0x40)) || (value == -1 && (b & 0x40));
        if (!done)
            b |= 0x80;
        *(*cursor)++ = b;
        n++;
        if (done)
            return n;
    }
}

namespace {

// The 7-bit groups of one LEB128 number; shift and last tell the sign rule
// of the signed form where the number ended.
uint64_t decodeLEB128(const uint8_t **cursor, unsigned *shift, uint8_t *last)
{
    uint64_t v = 0;
    uint8_t b;
    *shift = 0;
    do {
        b = *(*cursor)++;
        // Shifting by 64 or more is undefined in C++, so further groups are read past but add
        // nothing. The loop ends only at a byte without 0x80, which the caller's data must
        // contain.
        if (*shift < 64)
            v |= uint64_t(b & 0x7F) << *shift;
        *shift += 7;
    } while (b & 0x80);
    *last = b;
    return v;
}

} // namespace

uint64_t encdec_decodeULEB128(const uint8_t **cursor)
{
    unsigned shift;
    uint8_t last;
    return decodeLEB128(cursor, &shift, &last);
}

int64_t encdec_decodeSLEB128(const uint8_t **cursor)
{
    unsigned shift;
    uint8_t last;
    uint64_t v = decodeLEB128(cursor, &shift, &last);
    // Extends the sign from the last group: 7F ends with shift 7 and bit 0x40 set, so the bits
    // above are filled and the result is -1. From shift 64 on there are no bits left to fill.
    if (shift < 64 && (last & 0x40))
        v |= ~uint64_t(0) << shift;
    return int64_t(v);
}

unsigned encdec_hexDigit(const char *p)
{
    char c = *p;
    if (c >= '0' && c <= '9')
        return unsigned(c - '0');
    if (c >= 'A' && c <= 'F')
        return unsigned(c - 'A' + 10);
    if (c >= 'a' && c <= 'f')
        return unsigned(c - 'a' + 10);
    // Returned for any other character, including the NUL that ends a text; no digit reaches this
    // value.
    return 65535;
}

unsigned encdec_hexByte(const char *p)
{
    // The first digit is checked before the second is read, so an empty text is not read beyond
    // its NUL. "3F" gives 63.
    unsigned h = encdec_hexDigit(p);
    if (h == 65535)
        return 65535;
    unsigned l = encdec_hexDigit(p + 1);
    if (l == 65535)
        return 65535;
    return h * 16 + l;
}

unsigned encdec_hexWord(const char *p)
{
    unsigned high = encdec_hexByte(p);
    // Never past the end of a short text.
    unsigned low = p[0] && p[1] ? encdec_hexByte(p + 2) : 65535;
    // The first two digits are the high byte whatever the run's byte order: "12AB" gives 0x12AB.
    return high * 256 + low;
}
