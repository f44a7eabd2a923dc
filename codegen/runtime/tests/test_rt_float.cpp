// The floating-point run-time routines on the test core, against host
// references: hand-picked edges and seeded random operands, bit for bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "rt_harness.h"
#include "rt_routines.h"
#include "scratch.h"

namespace {

// ---- Calls through the shared harness ----

unsigned rtf_size(const std::string &name, size_t param)
{
    // An unknown name gives 0, and so does an index past the last parameter. binary uses the
    // latter to learn that a routine takes a single operand.
    const rt_proto_t *p = rt_findProto(name);
    if (!p)
        return 0;
    // An index of all ones asks for the result instead of a parameter.
    if (param == ~size_t(0))
        return rt_typeSize(p->result);
    const std::vector<std::string> types = rt_paramTypes(*p);
    return param < types.size() ? rt_typeSize(types[param]) : 0;
}

// True for the forms that find their first operand in RAM. Testing p first keeps an unknown name
// from being dereferenced, and the empty test does the same for a routine without parameters.
bool rtf_throughPointer(const std::string &name)
{
    const rt_proto_t *p = rt_findProto(name);
    return p && !rt_paramTypes(*p).empty() && rt_isPointer(rt_paramTypes(*p)[0]);
}

// Low byte first, as the value lies in the target's RAM: 0x3F8000 in 3 bytes gives 00 80 3F. size
// may be at most 4, since a larger one would shift a 32-bit value by 32.
std::vector<uint8_t> rtf_bytes(uint32_t v, unsigned size)
{
    std::vector<uint8_t> out;
    for (unsigned i = 0; i < size; i++)
        out.push_back(uint8_t(v >> (8 * i)));
    return out;
}

// The inverse of rtf_bytes. A 3-byte block leaves the top bits 0, so a 24-bit value compares
// directly with its reference.
uint32_t rtf_get(const std::vector<uint8_t> &bytes)
{
    uint32_t v = 0;
    for (size_t i = 0; i < bytes.size() && i < 4; i++)
        v |= uint32_t(bytes[i]) << (8 * i);
    return v;
}

// ---- Host references ----

float rtf_float(uint32_t bits)
{
    // The routines know no subnormals: an exponent field of 0 reads as zero whatever the mantissa
    // and sign, so 0x00000001 and 0x80000000 both become +0.
    if (((bits >> 23) & 0xFF) == 0)
        return 0.0f;
    float f;
    memcpy(&f, &bits, sizeof f);
    return f;
}

uint32_t rtf_bits(float f)
{
    uint32_t bits;
    memcpy(&bits, &f, sizeof bits);
    // below the smallest normal, and either zero, is +0
    return ((bits >> 23) & 0xFF) == 0 ? 0 : bits;
}

// The 24-bit format widened: its bytes are the top three of the single.
uint32_t rtf_widen(uint32_t ft)
{
    // The sign moves from bit 23 to 31 and the exponent field from bit 15 to 23: 0x3F8000 becomes
    // 0x3F800000. No rounding is involved.
    return ((ft >> 15) & 0xFF) == 0 ? 0 : ft << 8;
}

// Narrowed as the code generator narrows constants: the top three bytes,
// rounded up from a dropped byte of 80h, a carry running into the
// exponent, the mantissa saturating at an exponent field of 255. An
// exponent field of 0 reads as zero.
uint32_t rtf_narrow(uint32_t fl)
{
    // Adding 0x80 before the shift does the rounding: 0x3F80007F has mantissa 0x7F, and 0xFF >> 8
    // is 0, giving 0x3F8000; 0x3F800080 reaches 0x100 and gives 0x3F8001.
    const uint32_t sign = fl >> 8 & 0x800000, exponent = fl >> 23 & 0xFF, mantissa = fl & 0x7FFFFF;
    if (exponent == 0)
        return 0;
    // From this mantissa on, rounding carries out of the 15 bits. 0x3FFFFF80 has an exponent field
    // of 127 and becomes 128 << 15, or 0x400000; a field of 254 turns into infinity. At 255 the
    // carry would reach the sign, hence the saturation.
    if (mantissa >= 0x7FFF80)
        return exponent == 255 ? sign | 0x7FFFFF : sign | (exponent + 1) << 15;
    return sign | exponent << 15 | (mantissa + 0x80) >> 8;
}

// An exact value rounded straight to the 24-bit format, halves away from zero.
uint32_t rtf_ftOf(double v)
{
    // Zero leaves early because it has no leading bit to normalise. v must be finite, as frexp
    // gives no usable exponent for an infinity.
    if (v == 0)
        return 0;
    const uint32_t sign = v < 0 ? 0x800000 : 0;
    int e;
    const double m = std::frexp(std::fabs(v), &e);        // [0.5, 1)
    uint64_t q = uint64_t(std::floor(std::ldexp(m, 17))); // 17 bits: 16 and the half bit
    // Adding one to the 17 bits and halving rounds a half up: 1 + 2^-16 gives 65537, then 65538 >>
    // 1 = 0x8001, so the result is 0x3F8001.
    q = (q + 1) >> 1;
    // All 16 bits were ones and the rounding carried out, so the mantissa restarts at one half of
    // the new value and the exponent takes the carry.
    if (q == 0x10000) {
        q = 0x8000;
        e++;
    }
    // frexp's mantissa lies below 1 while the format's lies from 1 up to 2, hence the - 1: for 1.0
    // e is 1 and the field 127.
    const int biased = e - 1 + 127;
    if (biased >= 255)
        return sign | 0x7F8000;
    // Below the smallest normal the result is +0, so the sign is dropped as in rtf_bits.
    if (biased <= 0)
        return 0;
    return sign | uint32_t(biased) << 15 | (uint32_t(q) & 0x7FFF);
}

// Truncation toward zero; a positive value below 2^32 gives its unsigned
// bits (an unsigned long's), other magnitudes of 2^31 and more 0x80000000.
uint32_t rtf_toLong(float f)
{
    // Converted as unsigned, since such a value does not fit int32_t and that cast would be
    // undefined: 3e9 gives 0xB2D05E00.
    if (f >= 2147483648.0f && f < 4294967296.0f)
        return uint32_t(f);
    // Written as "not less" so that a NaN ends here too instead of reaching the cast. -2^31 also
    // comes this way, and 0x80000000 is its exact value.
    if (!(std::fabs(f) < 2147483648.0f))
        return 0x80000000u;
    return uint32_t(int32_t(f));
}

// Seeded operands: random signs and mantissas, exponents from the range,
// the second often near the first so that sums cancel.
struct rtf_rand_t {
    std::mt19937 gen;
    explicit rtf_rand_t(uint32_t seed) : gen(seed) {}
    // lo and hi are exponent fields, both included. The callers stay within 1 to 254, so random
    // operands are neither zero nor infinite.
    uint32_t bits(unsigned lo, unsigned hi)
    {
        // Drawn in a statement of its own, because the operands of | have no fixed order of
        // evaluation and a seed must give the same operands with every compiler.
        const uint32_t low = uint32_t(gen()) & 0x807FFFFFu;
        return low | uint32_t(lo + gen() % (hi - lo + 1)) << 23;
    }
    uint32_t near(uint32_t x)
    {
        // gen() % 7 - 3 moves the exponent by -3 to +3; the clamp below keeps the field off 0 and
        // 255, which mean zero and infinity.
        const int e = int((x >> 23) & 0xFF) + int(gen() % 7) - 3;
        return (uint32_t(gen()) & 0x807FFFFFu) | uint32_t(std::clamp(e, 1, 254)) << 23;
    }
};

// The tests compare these strings rather than the numbers, so a mismatch prints both bit patterns
// in hexadecimal.
std::string rtf_hex(uint32_t v)
{
    char buf[16];
    snprintf(buf, sizeof buf, "0x%08X", v);
    return buf;
}

// Fixture for the tests that run routines: binary and unary turn operands into one table of calls,
// run it in the scratch directory and hold each result against a host function. A new fixture, and
// so a new dir_, is made for each test.
class RtFloat : public testing::Test
{
protected:
    // Runs a binary routine over operand pairs and checks each result; a
    // pointer form must leave it at the pointer too.
    void binary(const std::string &name, const std::vector<std::pair<uint32_t, uint32_t>> &ops,
                const std::function<uint32_t(uint32_t, uint32_t)> &expect)
    {
        const bool pointer = rtf_throughPointer(name);
        // second is 0 for a routine with one parameter. The y of each pair is then not passed,
        // which lets unary share this code.
        const unsigned result = rtf_size(name, ~size_t(0)), second = rtf_size(name, 1);
        std::vector<rt_call_t> calls;
        for (const auto &[x, y] : ops) {
            rt_call_t c;
            // For a pointer form the argument is an offset into the call's block. x lies at its
            // start, so the offset is 0.
            c.args.push_back(pointer ? 0 : x);
            if (second)
                c.args.push_back(y);
            // The block is as wide as the result, since the routine reads its operand there and
            // writes its result back in the same format.
            if (pointer)
                c.block = rtf_bytes(x, result);
            calls.push_back(c);
        }
        const rt_run_t run = rt_run(dir_.path(), name, calls);
        // A failed ASSERT leaves only this helper; the calling test goes on with its next routine.
        ASSERT_TRUE(run.ok) << name << ": " << run.messages;
        ASSERT_EQ(run.outcomes.size(), ops.size());
        unsigned bad = 0;
        // Printing ends after ten wrong results, so a broken routine does not bury the log. Wrong
        // bytes at the pointer do not count towards the ten.
        for (size_t i = 0; i < ops.size() && bad < 10; i++) {
            const uint32_t want = expect(ops[i].first, ops[i].second);
            const uint32_t got = uint32_t(run.outcomes[i].result);
            EXPECT_EQ(rtf_hex(got), rtf_hex(want))
                << name << "(" << rtf_hex(ops[i].first) << ", " << rtf_hex(ops[i].second) << ")";
            if (pointer) {
                EXPECT_EQ(rtf_hex(rtf_get(run.outcomes[i].block)), rtf_hex(want)) << "left at the pointer";
            }
            bad += got != want;
        }
    }
    void unary(const std::string &name, const std::vector<uint32_t> &ops,
               const std::function<uint32_t(uint32_t)> &expect)
    {
        std::vector<std::pair<uint32_t, uint32_t>> pairs;
        for (uint32_t x : ops)
            pairs.push_back({x, 0});
        // The 0 paired with each operand is there to fit binary's signature and is dropped here.
        // expect may be captured by reference because binary finishes before unary returns.
        binary(name, pairs, [&](uint32_t x, uint32_t) { return expect(x); });
    }
    ScratchDir dir_;
};

// Bit patterns of the 32-bit format. RTF_MAX is the largest finite value, RTF_MIN the smallest
// normal, and RTF_NEG the sign bit alone, or-ed in to negate.
const uint32_t RTF_ONE = 0x3F800000, RTF_TWO = 0x40000000, RTF_HALF = 0x3F000000, RTF_MAX = 0x7F7FFFFF,
               RTF_MIN = 0x00800000, RTF_INF = 0x7F800000, RTF_NEG = 0x80000000;

// Flushes at both ends: operands with an exponent field of 0 enter as 0, and a sum below the
// smallest normal comes out as +0. In between the host rounds to nearest, ties to even.
uint32_t rtf_hostAdd(uint32_t x, uint32_t y)
{
    return rtf_bits(rtf_float(x) + rtf_float(y));
}

// The listed pairs reach the cases random operands seldom hit: ties, full cancellation, carries
// and overflow. The random half follows in two kinds, close exponents and arbitrary ones.
TEST_F(RtFloat, AddEdgesAndRandomSums)
{
    std::vector<std::pair<uint32_t, uint32_t>> ops = {
        {RTF_ONE, RTF_TWO},
        {RTF_ONE, RTF_ONE | RTF_NEG},
        {0, RTF_ONE},
        {RTF_ONE, 0},
        {0, 0},
        {RTF_NEG, RTF_NEG},
        {RTF_NEG, RTF_ONE | RTF_NEG},
        {1, RTF_ONE},       // an exponent field of 0 is zero
        {RTF_MAX, RTF_MAX}, // to infinity
        {RTF_MAX | RTF_NEG, RTF_MAX | RTF_NEG},
        {RTF_MAX, 0x73000000},           // just below it
        {RTF_ONE, 0x33800000},           // 1 + 2^-24: a tie, to even
        {0x3F800001, 0x33800000},        // the tie rounds up to even
        {RTF_ONE, 0x33800001},           // just above the tie
        {RTF_ONE, 0x33000000 | RTF_NEG}, // 1 - 2^-25: a tie below one
        {RTF_ONE, 0x33000001 | RTF_NEG},
        {RTF_ONE, 0x0D800000}, // far below
        {RTF_ONE, 0x0D800000 | RTF_NEG},
        {0x00C00000, RTF_MIN | RTF_NEG}, // cancels below the smallest normal: +0
        {0x00C00000, 0x00A00000 | RTF_NEG},
        {RTF_MIN, RTF_MIN},
        {0x4B7FFFFF, RTF_ONE}, // the mantissa carries out
        {0x3FFFFFFF, 0x3FFFFFFF | RTF_NEG},
        {0x3FFFFFFF, 0x3FFFFFFE | RTF_NEG},
        {0x40000000, 0x3FFFFFFF | RTF_NEG}, // the long normalisation
    };
    rtf_rand_t r(77);
    for (int i = 0; i < 200; i++) {
        const uint32_t x = r.bits(1, 254);
        // Exponents at most 3 apart keep both mantissas overlapping, so opposite signs cancel
        // leading bits and the result has to be normalised.
        ops.push_back({x, r.near(x)});
    }
    // Exponents drawn independently are often more than 24 apart, where the larger operand must
    // come back unchanged.
    for (int i = 0; i < 200; i++)
        ops.push_back({r.bits(1, 254), r.bits(1, 254)});
    binary("___fladd", ops, rtf_hostAdd);
    // Checks the reference itself against a known sum, 1 + 2 = 3, so that a fault in the helpers
    // cannot pass unnoticed on both sides.
    EXPECT_EQ(rtf_hostAdd(RTF_ONE, RTF_TWO), 0x40400000u);
}

// An exponent field of 255 counts as a number: infinity absorbs finite
// values, and infinity less infinity is zero.
TEST_F(RtFloat, AddInfinities)
{
    // Expected values are spelled out because the host would answer NaN for infinity less
    // infinity.
    binary(
        "___fladd",
        {{RTF_INF, RTF_ONE}, {RTF_INF, RTF_INF}, {RTF_INF, RTF_INF | RTF_NEG}, {RTF_ONE | RTF_NEG, RTF_INF | RTF_NEG}},
        [](uint32_t x, uint32_t y) {
            // Only the third pair gives 0. The first two return the positive infinity in x, and
            // the last returns y, the negative infinity that absorbs -1.
            return x == RTF_INF && y == (RTF_INF | RTF_NEG) ? 0 : (x == RTF_INF ? RTF_INF : y);
        });
}

// Even entries draw both exponents from lo to hi; odd ones place y near x, which may lie up to 3
// outside that range.
std::vector<std::pair<uint32_t, uint32_t>> rtf_randomPairs(uint32_t seed, unsigned count, unsigned lo, unsigned hi)
{
    rtf_rand_t r(seed);
    std::vector<std::pair<uint32_t, uint32_t>> ops;
    for (unsigned i = 0; i < count; i++) {
        const uint32_t x = r.bits(lo, hi);
        ops.push_back({x, i % 2 ? r.near(x) : r.bits(lo, hi)});
    }
    return ops;
}

// Mantissas of few bits: exact products and sums, and many ties.
std::vector<std::pair<uint32_t, uint32_t>> rtf_shortPairs(uint32_t seed, unsigned count, unsigned lo, unsigned hi)
{
    rtf_rand_t r(seed);
    std::vector<std::pair<uint32_t, uint32_t>> ops;
    for (unsigned i = 0; i < count; i++) {
        // Clears the low 8 to 15 bits of x, leaving 9 to 16 significant ones. The mask stays
        // within the 23 mantissa bits, so sign and exponent survive.
        const uint32_t mask = ~((1u << (8 + r.gen() % 8)) - 1);
        const uint32_t x = r.bits(lo, hi);
        const uint32_t y = i % 2 ? r.near(x) : r.bits(lo, hi);
        // y loses 0 to 15 bits; a count of 0 gives an empty mask and keeps it whole.
        ops.push_back({x & mask, y & ~((1u << (r.gen() % 16)) - 1)});
    }
    return ops;
}

// Takes a by value, so a braced list can be passed and extended in place. The hand-picked pairs
// stay in front and are reported before the random ones.
std::vector<std::pair<uint32_t, uint32_t>> rtf_join(std::vector<std::pair<uint32_t, uint32_t>> a,
                                                    const std::vector<std::pair<uint32_t, uint32_t>> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

uint32_t rtf_hostSub(uint32_t x, uint32_t y)
{
    return rtf_bits(rtf_float(x) - rtf_float(y));
}
uint32_t rtf_hostMul(uint32_t x, uint32_t y)
{
    return rtf_bits(rtf_float(x) * rtf_float(y));
}
// A divisor that reads as zero gives infinity with the sign of the quotient: -1 / 0 is 0xFF800000.
// That holds for 0 / 0 as well, where the host would give NaN.
uint32_t rtf_hostDiv(uint32_t x, uint32_t y)
{
    if (rtf_float(y) == 0)
        return ((x ^ y) & RTF_NEG) | RTF_INF;
    return rtf_bits(rtf_float(x) / rtf_float(y));
}

// 1 - 2^-25 lies halfway between 0x3F7FFFFF and 1.0 and goes to the even 1.0. 0x00C00000 less
// RTF_MIN leaves half the smallest normal, which must come back as +0.
TEST_F(RtFloat, SubEdgesAndRandom)
{
    binary("___flsub",
           rtf_join({{RTF_TWO, RTF_ONE},
                     {RTF_ONE, RTF_ONE},
                     {0, RTF_ONE},
                     {RTF_ONE, 0},
                     {0, 0},
                     {RTF_ONE | RTF_NEG, RTF_ONE},
                     {RTF_MAX | RTF_NEG, RTF_MAX},
                     {RTF_ONE, 0x33000000},
                     {0x00C00000, RTF_MIN}},
                    rtf_join(rtf_randomPairs(78, 300, 1, 254), rtf_shortPairs(84, 200, 1, 254))),
           rtf_hostSub);
}

// Every random product equals the host's single-precision product.
TEST_F(RtFloat, MulEdgesAndRandom)
{
    // 0x3F800800 is 1 + 2^-12; its square 1 + 2^-11 + 2^-24 is a tie and goes to the even
    // 0x3F801000. The short pairs use fields 64 to 190 so that most products stay finite and
    // normal: 64 + 64 - 127 is 1, 190 + 190 - 127 is 253.
    binary("___flmul",
           rtf_join({{RTF_ONE, RTF_TWO},
                     {RTF_ONE | RTF_NEG, RTF_TWO},
                     {RTF_ONE | RTF_NEG, RTF_TWO | RTF_NEG},
                     {0, RTF_ONE},
                     {RTF_ONE | RTF_NEG, 0},
                     {1, RTF_ONE},
                     {0x3FFFFFFF, 0x3FFFFFFF}, // the most carries
                     {0x3F800001, 0x3F7FFFFF},
                     {0x3FC00000, 0x3FAAAAAB},
                     {RTF_MAX, RTF_TWO}, // to infinity
                     {RTF_MAX, 0x3F800001},
                     {RTF_MAX, RTF_ONE},  // the largest
                     {RTF_MIN, RTF_HALF}, // below the smallest normal: +0
                     {RTF_MIN, RTF_ONE},
                     {0x1F800000, 0x1F800000},
                     {0x00FFFFFF, 0x3F800001}, // the rounding carries out
                     {0x4B800001, 0x4B800001},
                     {0x3F800800, 0x3F800800}, // ties, to even
                     {0x3F800800, 0x3F801800},
                     {0x3FC00800, 0x3FC00800 | RTF_NEG}},
                    rtf_join(rtf_randomPairs(79, 400, 1, 254), rtf_shortPairs(83, 200, 64, 190))),
           rtf_hostMul);
}

// The divisor 1 has an exponent field of 0 and so counts as zero, giving infinity. For the short
// pairs fields of 64 to 190 keep most quotients in range, as 64 - 190 + 127 is 1 and 190 - 64 +
// 127 is 253.
TEST_F(RtFloat, DivEdgesAndRandom)
{
    binary("___fldiv",
           rtf_join({{RTF_ONE, 0x40400000},
                     {RTF_ONE, RTF_ONE},
                     {0x40400000, 0x40400000 | RTF_NEG},
                     {RTF_ONE, 0},
                     {RTF_ONE | RTF_NEG, 0},
                     {0, 0},
                     {0, RTF_ONE},
                     {RTF_ONE, 1},
                     {RTF_MAX, RTF_HALF},
                     {RTF_MIN, RTF_TWO},
                     {RTF_MIN, 0x3F7FFFFF},
                     {RTF_TWO, 0x3F7FFFFF},
                     {0x3FFFFFFF, RTF_ONE},
                     {0x3F7FFFFF, 0x3FFFFFFF},
                     {RTF_MAX, RTF_MAX},
                     {RTF_MIN, RTF_MAX}},
                    rtf_join(rtf_randomPairs(80, 300, 1, 254), rtf_shortPairs(85, 200, 64, 190))),
           rtf_hostDiv);
    // One third as a fixed value: its endless bits round up in the last place, which checks the
    // reference apart from the routine.
    EXPECT_EQ(rtf_hostDiv(RTF_ONE, 0x40400000), 0x3EAAAAABu);
}

TEST_F(RtFloat, NegCompareAndTruncate)
{
    rtf_rand_t r(81);
    std::vector<uint32_t> xs = {RTF_ONE, RTF_ONE | RTF_NEG, 0, RTF_NEG, 1, 0x807FFFFF, RTF_INF, RTF_MAX | RTF_NEG};
    for (int i = 0; i < 100; i++)
        xs.push_back(r.bits(1, 254));
    // Negating anything that reads as zero gives +0 and not -0: 0, 0x80000000 and 0x807FFFFF all
    // expect 0. Other operands just have the sign bit flipped, infinity included.
    unary("___flneg", xs, [](uint32_t x) { return rtf_float(x) == 0 ? 0 : x ^ RTF_NEG; });

    // Zeros of either sign and the subnormal patterns must compare equal, which a comparison of
    // the raw bits would get wrong. The negative pairs check that the order of magnitudes turns
    // round below zero.
    std::vector<std::pair<uint32_t, uint32_t>> cmp = {{RTF_NEG, 0},
                                                      {0, RTF_NEG},
                                                      {1, 0x80000001},
                                                      {RTF_ONE, RTF_ONE},
                                                      {RTF_ONE, RTF_ONE | RTF_NEG},
                                                      {RTF_ONE | RTF_NEG, RTF_ONE},
                                                      {RTF_ONE, RTF_TWO},
                                                      {RTF_TWO, RTF_ONE},
                                                      {RTF_ONE | RTF_NEG, RTF_TWO | RTF_NEG},
                                                      {RTF_TWO | RTF_NEG, RTF_ONE | RTF_NEG},
                                                      {0, RTF_ONE},
                                                      {0, RTF_ONE | RTF_NEG},
                                                      {RTF_ONE | RTF_NEG, 0},
                                                      {0x3F800001, RTF_ONE},
                                                      {RTF_ONE, 0x3F800001},
                                                      {0x3F800001 | RTF_NEG, RTF_ONE | RTF_NEG},
                                                      {RTF_INF, RTF_MAX},
                                                      {RTF_INF, RTF_INF}};
    // A narrow range of exponents makes magnitudes close, so that both outcomes of >= turn up and
    // the mantissa often decides.
    for (const auto &p : rtf_randomPairs(82, 150, 120, 134))
        cmp.push_back(p);
    for (int i = 0; i < 40; i++) {
        const uint32_t x = r.bits(1, 254);
        cmp.push_back({x, x});
        // Flipping the last mantissa bit gives a direct neighbour, the smallest difference the
        // comparison must still see.
        cmp.push_back({x, x ^ 1});
    }
    binary("___fleq", cmp, [](uint32_t x, uint32_t y) { return uint32_t(rtf_float(x) == rtf_float(y)); });
    binary("___flge", cmp, [](uint32_t x, uint32_t y) { return uint32_t(rtf_float(x) >= rtf_float(y)); });

    // The edges lie on both sides of 2^31 (0x4EFFFFFF, 0x4F000000) and of 2^32 (0x4F7FFFFF,
    // 0x4F800000). 0xCF000001 is just below -2^31 and expects 0x80000000.
    std::vector<uint32_t> ts = {0xC0200000 /* -2.5 */,
                                0x40200000,
                                RTF_ONE,
                                RTF_ONE | RTF_NEG,
                                RTF_HALF,
                                0x3F7FFFFF,
                                0,
                                RTF_NEG,
                                1,
                                0x4EFFFFFF,
                                0xCEFFFFFF,
                                0x4F000000,
                                0xCF000000 /* -2^31 */,
                                0x4F800000,
                                RTF_INF,
                                0x4B000001,
                                0x4B7FFFFF,
                                0x4B800001,
                                0xCB7FFFFF,
                                0x46FFFE00,
                                0x4F32D05E /* 3e9 */,
                                0x4F7FFFFF,
                                0xCF000001};
    // Field 127 is 1.0 and 158 is 2^31, so this range runs from fractions that truncate to 0 to
    // values beyond 2^32.
    for (int i = 0; i < 200; i++)
        ts.push_back(r.bits(110, 162));
    unary("___fltol", ts, [](uint32_t x) { return rtf_toLong(rtf_float(x)); });
    // Truncation goes toward zero: -2.5 gives -2, where rounding down would give -3.
    EXPECT_EQ(int32_t(rtf_toLong(rtf_float(0xC0200000))), -2);
}

// The same values in the 24-bit format, each the top three bytes of its 32-bit namesake: RTF_MAX
// 0x7F7FFFFF becomes 0x7F7FFF.
const uint32_t RTF_FONE = 0x3F8000, RTF_FTWO = 0x400000, RTF_FHALF = 0x3F0000, RTF_FMAX = 0x7F7FFF, RTF_FMIN = 0x008000,
               RTF_FINF = 0x7F8000, RTF_FNEG = 0x800000;

// A value of this format has 16 significant bits, so a product of two has at most 32 and is exact
// in a double. rtf_ftOf then does the only rounding.
double rtf_ftValue(uint32_t ft)
{
    return rtf_float(rtf_widen(ft));
}

// The 24-bit counterpart of rtf_rand_t::bits: the mask keeps the sign and 15 mantissa bits, and
// the exponent field from lo to hi goes in at bit 15.
uint32_t rtf_ftBits(rtf_rand_t &r, unsigned lo, unsigned hi)
{
    const uint32_t low = uint32_t(r.gen()) & 0x807FFF;
    return low | (lo + uint32_t(r.gen()) % (hi - lo + 1)) << 15;
}

std::vector<std::pair<uint32_t, uint32_t>> rtf_ftPairs(uint32_t seed, unsigned count, unsigned lo, unsigned hi)
{
    rtf_rand_t r(seed);
    std::vector<std::pair<uint32_t, uint32_t>> ops;
    for (unsigned i = 0; i < count; i++) {
        const uint32_t x = rtf_ftBits(r, lo, hi);
        uint32_t y = rtf_ftBits(r, lo, hi);
        // Replaces y's exponent field with x's moved by -3 to +3, clamped so that it never becomes
        // 0 or 255.
        if (i % 2) // an exponent near x's
            y = (y & 0x807FFF) | uint32_t(std::clamp(int(x >> 15 & 0xFF) + int(r.gen() % 7) - 3, 1, 254)) << 15;
        // Clears up to 11 low bits, fewer than the 15 of the mantissa, so the exponent stays.
        // Every third pair gets this, whether or not its exponents are near.
        if (i % 3 == 0) // few mantissa bits: exact results and halves
            y &= ~((1u << (r.gen() % 12)) - 1);
        ops.push_back({x, y});
    }
    return ops;
}

uint32_t rtf_ftAdd(uint32_t x, uint32_t y)
{
    return rtf_ftOf(rtf_ftValue(x) + rtf_ftValue(y));
}

TEST_F(RtFloat, Float24Arithmetic)
{
    EXPECT_EQ(rtf_ftAdd(RTF_FONE, RTF_FTWO), 0x404000u);
    // Halves go away from zero here, not to even. 1 - 2^-17 (0x370000) is a half and returns to
    // 1.0; taking off slightly more (0x370001) gives 0x3F7FFF.
    binary("___ftadd",
           rtf_join({{RTF_FONE, RTF_FTWO},
                     {RTF_FONE, RTF_FONE | RTF_FNEG},
                     {0, RTF_FONE},
                     {RTF_FONE, 0},
                     {0, 0},
                     {RTF_FNEG, RTF_FNEG},
                     {1, RTF_FONE},
                     {RTF_FMAX, RTF_FMAX},
                     {RTF_FONE, 0x378000}, // 1 + 2^-16: a half, up
                     {RTF_FONE, 0x378000 | RTF_FNEG},
                     {RTF_FONE, 0x370000 | RTF_FNEG},
                     {RTF_FONE, 0x370001 | RTF_FNEG},
                     {0x00C000, RTF_FMIN | RTF_FNEG},
                     {0x3FFFFF, 0x3FFFFF | RTF_FNEG},
                     {0x400000, 0x3FFFFF | RTF_FNEG},
                     {RTF_FONE, 0x0D8000}},
                    rtf_ftPairs(90, 300, 1, 254)),
           rtf_ftAdd);
    binary("___ftsub",
           rtf_join({{RTF_FTWO, RTF_FONE}, {RTF_FONE, RTF_FONE}, {RTF_FMAX | RTF_FNEG, RTF_FMAX}},
                    rtf_ftPairs(91, 150, 1, 254)),
           [](uint32_t x, uint32_t y) { return rtf_ftOf(rtf_ftValue(x) - rtf_ftValue(y)); });
    // 0x3F8080 is 1 + 2^-8; its square 1 + 2^-7 + 2^-16 ends in a half and goes up to 0x3F8101.
    // The tie in the 32-bit test goes down to even instead.
    binary("___ftmul",
           rtf_join({{RTF_FONE, RTF_FTWO},
                     {RTF_FONE | RTF_FNEG, RTF_FTWO},
                     {0, RTF_FONE},
                     {RTF_FONE, 1},
                     {0x3FFFFF, 0x3FFFFF},
                     {RTF_FMAX, RTF_FTWO},
                     {RTF_FMAX, RTF_FONE},
                     {RTF_FMIN, RTF_FHALF},
                     {RTF_FMIN, RTF_FONE},
                     {0x3F8080, 0x3F8080},
                     {0x3F8080, 0x3F8180}},
                    rtf_ftPairs(92, 300, 1, 254)),
           [](uint32_t x, uint32_t y) { return rtf_ftOf(rtf_ftValue(x) * rtf_ftValue(y)); });
    binary("___ftdiv",
           rtf_join({{RTF_FONE, 0x404000},
                     {RTF_FONE, 0},
                     {RTF_FONE | RTF_FNEG, 0},
                     {0, 0},
                     {0, RTF_FONE},
                     {RTF_FMAX, RTF_FHALF},
                     {RTF_FMIN, RTF_FTWO},
                     {RTF_FTWO, 0x3F7FFF},
                     {0x3F7FFF, 0x3FFFFF}},
                    rtf_ftPairs(93, 300, 1, 254)),
           [](uint32_t x, uint32_t y) {
               // The rule of rtf_hostDiv in this format. It has to come before the division, as
               // rtf_ftOf cannot take the infinity or NaN a zero divisor would produce.
               if (rtf_ftValue(y) == 0)
                   return ((x ^ y) & RTF_FNEG) | RTF_FINF;
               return rtf_ftOf(rtf_ftValue(x) / rtf_ftValue(y));
           });
}

TEST_F(RtFloat, Float24NegCompareAndTruncate)
{
    rtf_rand_t r(94);
    std::vector<uint32_t> xs = {RTF_FONE, RTF_FONE | RTF_FNEG, 0, RTF_FNEG, 1, 0x807FFF, RTF_FINF};
    for (int i = 0; i < 100; i++)
        xs.push_back(rtf_ftBits(r, 1, 254));
    // As for ___flneg, zero in any form gives +0 without a sign.
    unary("___ftneg", xs, [](uint32_t x) { return rtf_ftValue(x) == 0 ? 0 : x ^ RTF_FNEG; });

    std::vector<std::pair<uint32_t, uint32_t>> cmp = {{RTF_FNEG, 0},
                                                      {0, RTF_FNEG},
                                                      {1, 0x800001},
                                                      {RTF_FONE, RTF_FONE},
                                                      {RTF_FONE, RTF_FONE | RTF_FNEG},
                                                      {RTF_FONE | RTF_FNEG, RTF_FONE},
                                                      {RTF_FONE, RTF_FTWO},
                                                      {RTF_FTWO, RTF_FONE},
                                                      {RTF_FONE | RTF_FNEG, RTF_FTWO | RTF_FNEG},
                                                      {RTF_FTWO | RTF_FNEG, RTF_FONE | RTF_FNEG},
                                                      {0x3F8001, RTF_FONE},
                                                      {RTF_FONE, 0x3F8001},
                                                      {0x3F8001 | RTF_FNEG, RTF_FONE | RTF_FNEG},
                                                      {RTF_FINF, RTF_FMAX}};
    for (const auto &p : rtf_ftPairs(95, 150, 120, 134))
        cmp.push_back(p);
    for (int i = 0; i < 30; i++) {
        const uint32_t x = rtf_ftBits(r, 1, 254);
        cmp.push_back({x, x});
    }
    binary("___ftge", cmp, [](uint32_t x, uint32_t y) { return uint32_t(rtf_ftValue(x) >= rtf_ftValue(y)); });

    // 0x4F7FFF is the largest value below 2^32 and truncates to 0xFFFF0000; 0x4F8000 is 2^32 and
    // already expects 0x80000000.
    std::vector<uint32_t> ts = {0xC02000, 0x402000, RTF_FONE, RTF_FHALF, 0,
                                RTF_FNEG, 0x4EFFFF, 0xCF0000, 0x4F0000,  RTF_FINF,
                                0x4F7FFF, 0xCF0001, 0x4F8000};
    for (int i = 0; i < 150; i++)
        ts.push_back(rtf_ftBits(r, 110, 162));
    // The cast back to float loses nothing, since the value was widened from 24 bits.
    unary("___fttol", ts, [](uint32_t x) { return rtf_toLong(float(rtf_ftValue(x))); });
}

// 1.0 is 0x3F8000 and 0x3F800000; narrowing rounds as constants are.
TEST_F(RtFloat, ConversionsBetweenTheFormats)
{
    rtf_rand_t r(96);
    std::vector<uint32_t> ft = {RTF_FONE, 0x3F8000 | RTF_FNEG, 0, RTF_FNEG, 1, RTF_FMAX, RTF_FMIN, RTF_FINF};
    for (int i = 0; i < 100; i++)
        ft.push_back(rtf_ftBits(r, 1, 254));
    unary("___xxtofl", ft, rtf_widen);
    EXPECT_EQ(rtf_widen(RTF_FONE), RTF_ONE);

    // Dropped bytes of 7F, 80 and FF stand on both sides of the half. 0x7F7FFF80 and 0xFF7FFF80
    // carry out of the largest exponent and become the infinities.
    std::vector<uint32_t> fl = {RTF_ONE,    RTF_ONE | RTF_NEG, 0,          RTF_NEG,    1,
                                0x3F80007F, 0x3F800080,        0x3F8000FF, 0x3FFFFF80, 0x3FFFFF7F,
                                0x7F7FFF80, 0xFF7FFF80,        RTF_MAX,    RTF_MIN,    RTF_INF};
    for (int i = 0; i < 150; i++)
        fl.push_back(r.bits(1, 254));
    unary("___ftoa", fl, rtf_narrow);
    EXPECT_EQ(rtf_narrow(RTF_ONE), RTF_FONE);
    // at an exponent field of 255 the mantissa saturates instead of running into the sign
    unary("___ftoa", {0x7FFFFF80, 0xFFFFFFFF, 0x7FFFFF7F, 0x7F800080}, [](uint32_t x) {
        // Written out as constants instead of taken from rtf_narrow. 0x7FFFFF7F reaches 0x7FFFFF
        // by ordinary rounding, the pattern 0x7FFFFF80 saturates to; 0x7F800080 rounds up by one
        // as any other value would.
        return x == 0x7FFFFF80 ? 0x7FFFFFu : x == 0xFFFFFFFF ? 0xFFFFFFu : x == 0x7FFFFF7F ? 0x7FFFFFu : 0x7F8001u;
    });
}

TEST_F(RtFloat, IntegersToFloat24)
{
    rtf_rand_t r(97);
    // One routine: the width of its operand in bytes and whether the top bit is a sign.
    struct conv_t {
        const char *name;
        unsigned size;
        bool is_signed;
    };
    for (const conv_t &c : {conv_t{"___lbtoft", 1, false}, conv_t{"___abtoft", 1, true}, conv_t{"___lwtoft", 2, false},
                            conv_t{"___awtoft", 2, true}, conv_t{"___lttoft", 3, false}, conv_t{"___attoft", 3, true},
                            conv_t{"___lltoft", 4, false}, conv_t{"___altoft", 4, true}}) {
        SCOPED_TRACE(c.name);
        const unsigned bits = 8 * c.size;
        // Shifting a 32-bit 1 by 32 is undefined, so the full mask is given directly.
        const uint32_t mask = bits == 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
        std::vector<uint32_t> xs = {0,        1,         2,          3,          0x7F,       0x80,      0xFF,
                                    0x100,    0xFFFF,    0x10000,    0x1FFFF,    0x18000,    0x17FFF,   0x18001,
                                    0xFFFFFF, 0x1FFFF80, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0xFFFF8000};
        // One list serves all widths: cut to a byte, 0x17FFF becomes 0xFF, and some entries
        // repeat.
        for (uint32_t &x : xs)
            x &= mask;
        for (int i = 0; i < 60; i++) {
            const uint32_t v = uint32_t(r.gen());
            // The shift binds tighter than &, so v is shortened by 0 to bits - 1 places and then
            // cut to the operand's width. This gives numbers of many lengths, not just large ones.
            xs.push_back(v >> (r.gen() % bits) & mask);
        }
        unary(c.name, xs, [&](uint32_t x) {
            double v = x;
            // Reads the operand as two's complement: the byte 0x80 is 128 - 256 = -128.
            if (c.is_signed && (x >> (bits - 1)) & 1)
                v -= std::ldexp(1.0, int(bits));
            return rtf_ftOf(v);
        });
    }
}

// The pointer forms leave the plain form's result at the pointer and
// return it.
TEST_F(RtFloat, ThroughAPointer)
{
    const auto fl =
        rtf_join({{RTF_ONE, RTF_TWO}, {RTF_ONE, 0x40400000}, {RTF_MAX, RTF_TWO}}, rtf_randomPairs(98, 40, 100, 150));
    // The plain forms' references serve again: binary sees the pointer parameter, puts x in the
    // block and checks both the returned value and the block.
    binary("___asfladd", fl, rtf_hostAdd);
    binary("___asflsub", fl, rtf_hostSub);
    binary("___asflmul", fl, rtf_hostMul);
    binary("___asfldiv", fl, rtf_hostDiv);
    const auto ft =
        rtf_join({{RTF_FONE, RTF_FTWO}, {RTF_FONE, 0x404000}, {RTF_FMAX, RTF_FTWO}}, rtf_ftPairs(99, 40, 100, 150));
    binary("___asftadd", ft, rtf_ftAdd);
    binary("___asftsub", ft, [](uint32_t x, uint32_t y) { return rtf_ftOf(rtf_ftValue(x) - rtf_ftValue(y)); });
    binary("___asftmul", ft, [](uint32_t x, uint32_t y) { return rtf_ftOf(rtf_ftValue(x) * rtf_ftValue(y)); });
    // No test for a zero divisor is needed, as the divisors in ft have exponent fields well above
    // 0.
    binary("___asftdiv", ft, [](uint32_t x, uint32_t y) { return rtf_ftOf(rtf_ftValue(x) / rtf_ftValue(y)); });
}

// The 64-bit integer rounded straight to the 24-bit format, halves up in
// magnitude.
uint32_t rtf_ftOfU64(uint64_t v)
{
    if (v == 0)
        return 0;
    int top = 63;
    // Finds the highest set bit. It needs v nonzero to end, which the early return for 0 ensures.
    while (!(v >> top & 1))
        top--;
    // Done in integers because a double holds 53 bits and could round a 64-bit value before this
    // does. 0x17FFF has top 16 and stays as it is; (0x17FFF + 1) >> 1 is 0xC000, giving 0x47C000.
    uint64_t q = top >= 16 ? v >> (top - 16) : v << (16 - top); // 17 bits: 16 and the half bit
    q = (q + 1) >> 1;
    int e = top;
    // 0x1FFFF is such a case: it rounds to 0x10000, so the result is 2^17, or 0x480000.
    if (q == 0x10000) {
        q = 0x8000;
        e++;
    }
    return uint32_t(127 + e) << 15 | (uint32_t(q) & 0x7FFF);
}

TEST_F(RtFloat, SixtyFourBitIntegersToFloat)
{
    std::vector<uint64_t> xs = {0,
                                1,
                                2,
                                0xFF,
                                0x100,
                                0x17FFF,
                                0x18000,
                                0xFFFFFFFF,
                                0x100000000,
                                0x1000000,
                                0x1000001,
                                0x1000003,
                                0x2000002,
                                0x7FFFFFFFFFFFFFFF,
                                0x8000000000000000,
                                0xFFFFFFFFFFFFFFFF,
                                0xFFFF800000000000,
                                0xFFFF7FFFFFFFFFFF,
                                0x0000FFFFFF000000,
                                0x0000FFFFFF000001,
                                0x0000FFFFFE800000,
                                0x8000008000000000,
                                0x8000018000000000,
                                0xFFFFFFFFFFFFFF80};
    std::mt19937_64 gen(100);
    for (int i = 0; i < 150; i++) {
        const uint64_t v = gen();
        // Shifting by 0 to 63 spreads the values over all lengths, down to those that fit the
        // mantissa without rounding.
        xs.push_back(v >> (gen() % 64));
    }
    std::vector<rt_call_t> calls;
    for (uint64_t x : xs)
        calls.push_back({{x}, {}});
    // Stands in for unary, whose 32-bit operands cannot carry these values. All four routines run
    // over the same calls, each with a reference of its own.
    const auto check = [&](const char *name, const std::function<uint32_t(uint64_t)> &expect) {
        const rt_run_t run = rt_run(dir_.path(), name, calls);
        ASSERT_TRUE(run.ok) << name << ": " << run.messages;
        ASSERT_EQ(run.outcomes.size(), xs.size());
        for (size_t i = 0, bad = 0; i < xs.size() && bad < 10; i++) {
            const uint32_t want = expect(xs[i]), got = uint32_t(run.outcomes[i].result);
            EXPECT_EQ(rtf_hex(got), rtf_hex(want)) << name << "(" << std::hex << xs[i] << ")";
            bad += got != want;
        }
    };
    check("___lotoft", rtf_ftOfU64);
    check("___aotoft", [](uint64_t x) {
        const bool negative = int64_t(x) < 0;
        // Subtracting as unsigned gives the magnitude even for 0x8000000000000000, which has no
        // positive int64_t. The sign is or-ed in afterwards, so halves round away from zero on
        // both sides.
        return rtf_ftOfU64(negative ? 0 - x : x) | (negative ? RTF_FNEG : 0);
    });
    check("___xotofl", [](uint64_t x) { return rtf_bits(float(int64_t(x))); });
    check("___lotofl", [](uint64_t x) { return rtf_bits(float(x)); });
}

// Longs to the 32-bit format: 24 bits are exact, wider values round to
// nearest-even (ties at 0x1000001 and 0x1000003 go opposite ways).
TEST_F(RtFloat, LongsToFloat32)
{
    // At 31 bits the format's step is 0x80: 0x7FFFFFBF goes down to 0x7FFFFF80, while 0x7FFFFFC0
    // is a tie and goes to the even 0x80000000.
    std::vector<uint32_t> xs = {0,         1,          2,          0x7F,       0x80,       0xFF,       0x100,
                                0xFFFFFF,  0x1000000,  0x1000001,  0x1000002,  0x1000003,  0x1FFFFFF,  0x2000002,
                                0x2000006, 0x7FFFFFBF, 0x7FFFFFC0, 0x7FFFFFFF, 0x80000000, 0x80000001, 0xFFFFFF80,
                                0xFFFFFFFF, 0xFF000001, 0xFEFFFFFF, 0x00FFFF80, 0xFFFF0000};
    std::mt19937 gen(101);
    for (int i = 0; i < 150; i++)
        xs.push_back(uint32_t(gen()) >> (gen() % 32));
    unary("___lltofl", xs, [](uint32_t x) { return rtf_bits(float(x)); });
    // The same bits read as signed: 0xFFFFFFFF is -1 here, where ___lltofl rounds it to 2^32.
    unary("___altofl", xs, [](uint32_t x) { return rtf_bits(float(int32_t(x))); });
}

// Truncation toward zero to 64 bits; a positive value up to 2^64 gives
// its unsigned bits, a negative one down to -2^63 its two's complement,
// anything beyond 0x8000000000000000.
uint64_t rtf_toLongLong(double v)
{
    // The range is tested before each cast, because converting a value the integer type cannot
    // hold is undefined. -2.5 becomes -2, returned as 0xFFFFFFFFFFFFFFFE.
    if (std::fabs(v) < 9223372036854775808.0)
        return uint64_t(int64_t(v));
    if (v > 0 && v < 18446744073709551616.0)
        return uint64_t(v);
    // -2^63 falls through to here as well, and this pattern is its exact two's complement.
    return 0x8000000000000000u;
}

TEST_F(RtFloat, FloatsToSixtyFourBitIntegers)
{
    // value turns an operand's bits into a double, exactly for either format, so one check serves
    // both routines.
    const auto check = [&](const char *name, const std::vector<uint32_t> &xs, const std::function<double(uint32_t)> &value) {
        std::vector<rt_call_t> calls;
        for (uint32_t x : xs)
            calls.push_back({{x}, {}});
        const rt_run_t run = rt_run(dir_.path(), name, calls);
        ASSERT_TRUE(run.ok) << name << ": " << run.messages;
        ASSERT_EQ(run.outcomes.size(), xs.size());
        for (size_t i = 0, bad = 0; i < xs.size() && bad < 10; i++) {
            const uint64_t want = rtf_toLongLong(value(xs[i])), got = run.outcomes[i].result;
            EXPECT_EQ(got, want) << name << "(" << rtf_hex(xs[i]) << ") = " << value(xs[i]);
            bad += got != want;
        }
    };
    // 0x5F000000 is 2^63 and 0x5F800000 is 2^64, each with the value just below it. 0xDF000000 is
    // -2^63, the last negative that fits, and 0xDF000001 the first beyond.
    std::vector<uint32_t> fl = {0,          RTF_NEG,    1,          RTF_HALF,   0x3F7FFFFF, RTF_ONE,    RTF_ONE | RTF_NEG,
                                0xC0200000, 0x4B000001, 0x4B7FFFFF, 0x4B800001, 0xCB7FFFFF, 0x4F000000, 0xCF000000,
                                0x4F800000, 0x5EFFFFFF, 0xDEFFFFFF, 0x5F000000, 0xDF000000, 0x5F7FFFFF, 0x5F800000,
                                0xDF000001, RTF_INF,    RTF_MAX | RTF_NEG};
    rtf_rand_t r(102);
    // Field 190 is 2^63, so 110 to 192 covers fractions, the whole range of results and values too
    // large for it.
    for (int i = 0; i < 200; i++)
        fl.push_back(r.bits(110, 192));
    check("___fltoo", fl, [](uint32_t x) { return double(rtf_float(x)); });
    EXPECT_EQ(rtf_toLongLong(-2.5), uint64_t(-2));

    std::vector<uint32_t> ft = {0,          RTF_FNEG,   1,          RTF_FHALF,  RTF_FONE,   RTF_FONE | RTF_FNEG,
                                0x3FFFFF,   0x470000,   0x477FFF,   0xC77FFF,   0x4F0000,   0xCF0000,
                                0x5EFFFF,   0xDEFFFF,   0x5F0000,   0xDF0000,   0x5F7FFF,   0x5F8000,
                                RTF_FINF,   RTF_FMAX | RTF_FNEG};
    for (int i = 0; i < 200; i++)
        ft.push_back(rtf_ftBits(r, 110, 192));
    check("___fttoo", ft, rtf_ftValue);
}

// A program's double may be 24 bits wide, so a routine without a double of
// its own cannot lean on one that takes or gives a double.
TEST(RtFloatCalls, NoDoubleRoutineBehindARoutineWithoutDoubles)
{
    // The result counts like a parameter. Only the bare code "d" matches, so a pointer to one does
    // not.
    const auto hasDouble = [](const rt_proto_t &p) {
        std::vector<std::string> types = rt_paramTypes(p);
        types.push_back(p.result);
        for (const std::string &t : types)
            if (t == "d")
                return true;
        return false;
    };
    // Walks the run-time table alone, while rt_findProto looks callees up in the library table
    // too. Direct calls are enough between run-time routines, because a callee without doubles
    // gets its own turn.
    for (const rt_proto_t &p : rt_runtimeRoutines()) {
        if (hasDouble(p))
            continue;
        std::string text, why;
        // Reads just the header's calls line; nothing is assembled or run.
        ASSERT_TRUE(rt_readFile(std::string(RT_SOURCE_DIR) + "/" + p.name + ".as", &text)) << p.name;
        rt_header_t h;
        ASSERT_TRUE(rt_parseHeader(text, &h, &why)) << p.name << ": " << why;
        for (const std::string &callee : h.calls) {
            const rt_proto_t *c = rt_findProto(callee);
            // Must be fatal, since the next line dereferences c.
            ASSERT_NE(c, nullptr) << p.name << " calls " << callee;
            EXPECT_FALSE(hasDouble(*c)) << p.name << " calls " << callee;
        }
    }
}

} // namespace
