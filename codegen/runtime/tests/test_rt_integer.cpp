// The integer routines on the test core against the host: per routine a
// table of edges and seeded random operands in one program.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "rt_harness.h"
#include "scratch.h"

namespace {

// One row drives a whole run: n sets the operand edges, the random lengths and the mask on the
// expected result, while op and is_signed pick the host arithmetic. n has to stay within 1 to 8,
// since the sign bit is formed by shifting 8 * n - 1 places.
struct rt_int_routine_t {
    const char *name;
    unsigned n; // operand bytes
    bool is_signed;
    char op; // '*', '/' or '%'
    // The left operand then goes in as a memory block instead of a parameter, and the result is
    // checked in that block as well.
    bool through_pointer = false;
};

// The products are all marked unsigned because the low n bytes of a product are the same for
// signed and unsigned operands; only quotients and remainders need both kinds.
const rt_int_routine_t rt_int_routines[] = {
    {"___bmul", 1, false, '*'},  {"___lbmul", 1, false, '*'}, {"___wmul", 2, false, '*'},
    {"___tmul", 3, false, '*'},  {"___lmul", 4, false, '*'},  {"___aslmul", 4, false, '*', true},
    {"___lbdiv", 1, false, '/'}, {"___lbmod", 1, false, '%'}, {"___abdiv", 1, true, '/'},
    {"___abmod", 1, true, '%'},  {"___lwdiv", 2, false, '/'}, {"___lwmod", 2, false, '%'},
    {"___awdiv", 2, true, '/'},  {"___awmod", 2, true, '%'},  {"___ltdiv", 3, false, '/'},
    {"___ltmod", 3, false, '%'}, {"___atdiv", 3, true, '/'},  {"___atmod", 3, true, '%'},
    {"___lldiv", 4, false, '/'}, {"___llmod", 4, false, '%'}, {"___aldiv", 4, true, '/'},
    {"___almod", 4, true, '%'},
    {"___omul", 8, false, '*'},  {"___asomul", 8, false, '*', true},
    {"___lodiv", 8, false, '/'}, {"___lomod", 8, false, '%'}, {"___aodiv", 8, true, '/'},
    {"___aomod", 8, true, '%'},
};

uint64_t rt_mask(unsigned n)
{
    // Shifting a 64-bit value by 64 is undefined, so eight bytes take the constant. For n = 2 the
    // shift gives 0x10000 - 1 = 0xFFFF.
    return n >= 8 ? ~0ull : (1ull << (8 * n)) - 1;
}

// C's result on n-byte operands, wrapping; by zero all ones and the dividend.
uint64_t rt_intReference(const rt_int_routine_t &r, uint64_t a, uint64_t b)
{
    const uint64_t m = rt_mask(r.n);
    a &= m;
    b &= m;
    if (r.op == '*')
        return (a * b) & m;
    // Comes before any host division, which would be undefined for a zero divisor.
    if (b == 0)
        return r.op == '/' ? m : a;
    if (!r.is_signed)
        return (r.op == '/' ? a / b : a % b) & m;
    const int64_t sa = rt_signed(a, r.n), sb = rt_signed(b, r.n);
    // At eight bytes the host's own division would overflow here too, so the quotient is negated
    // in unsigned arithmetic: for one byte, 0x80 by 0xFF gives (0 - 0x80) & 0xFF = 0x80, remainder
    // 0.
    if (sb == -1) // the only overflow: the quotient of the most negative wraps
        return r.op == '/' ? (0 - a) & m : 0;
    // Host division truncates toward zero and the remainder takes the dividend's sign; the mask
    // then cuts the 64-bit sign extension, so -3 at two bytes becomes 0xFFFD.
    return static_cast<uint64_t>(r.op == '/' ? sa / sb : sa % sb) & m;
}

// Returns the 13 edges paired with each other, 169 pairs, followed by the random ones. Zero
// divisors are included, and so is the most negative value over all ones, which is the signed
// overflow.
std::vector<std::pair<uint64_t, uint64_t>> rt_intOperands(unsigned n, unsigned random)
{
    const uint64_t m = rt_mask(n), top = 1ull << (8 * n - 1);
    const uint64_t edges[] = {0, 1, 2, 3, 7, 10, m, m - 1, top, top - 1, top + 1, 0x55 & m, m / 3};
    std::vector<std::pair<uint64_t, uint64_t>> out;
    for (uint64_t a : edges)
        for (uint64_t b : edges)
            out.emplace_back(a, b);
    // The seed depends on the width alone, so routines of equal width get the same pairs and a
    // failure can be repeated.
    std::mt19937_64 rng(n * 7919);
    for (unsigned i = 0; i < random; i++) {
        // operands of every length, so that the short quotients show too
        const uint64_t a = rng() & rt_mask(1 + rng() % n), b = rng() & rt_mask(1 + rng() % n);
        out.emplace_back(a, b);
    }
    return out;
}

// Least significant byte first: 300 in two bytes gives 0x2C, 0x01.
std::vector<uint8_t> rt_bytes(uint64_t v, unsigned n)
{
    std::vector<uint8_t> out;
    for (unsigned k = 0; k < n; k++)
        out.push_back(static_cast<uint8_t>(v >> (8 * k)));
    return out;
}

class RtInteger : public testing::Test {
protected:
    // Runs the routine over the operand pairs; each result checked against the host.
    void check(const rt_int_routine_t &r, const std::vector<std::pair<uint64_t, uint64_t>> &ops)
    {
        // Calls keep the order of ops, because outcomes are matched to operands by index below.
        std::vector<rt_call_t> calls;
        for (const auto &[a, b] : ops) {
            if (r.through_pointer)
                calls.push_back({{0, b}, rt_bytes(a, r.n)});
            else
                calls.push_back({{a, b}, {}});
        }
        const rt_run_t run = rt_run(dir_.path(), r.name, calls);
        // A fatal assertion leaves only this helper, so the caller's loop still goes on to the
        // next routine.
        ASSERT_TRUE(run.ok) << run.messages;
        ASSERT_EQ(run.outcomes.size(), ops.size());
        int failures = 0;
        // Stops after five mismatches, so one broken routine does not fill the log with hundreds
        // of lines.
        for (size_t i = 0; i < ops.size() && failures < 5; i++) {
            const uint64_t want = rt_intReference(r, ops[i].first, ops[i].second);
            const rt_outcome_t &o = run.outcomes[i];
            // The whole result is compared with a value already cut to n bytes, so stray bits
            // above the operand width count as a failure.
            bool ok = o.result == want;
            if (r.through_pointer)
                ok = ok && o.block == rt_bytes(want, r.n);
            if (!ok) {
                failures++;
                ADD_FAILURE() << r.name << "(0x" << std::hex << ops[i].first << ", 0x" << ops[i].second
                              << ") gave 0x" << o.result << ", not 0x" << want;
            }
        }
    }
    ScratchDir dir_;
};

TEST_F(RtInteger, EveryRoutineAgainstTheHost)
{
    for (const rt_int_routine_t &r : rt_int_routines) {
        // A failed run reports only the harness messages, so the trace is what names the routine.
        SCOPED_TRACE(r.name);
        check(r, rt_intOperands(r.n, r.n == 8 ? 150 : 250));
    }
}

TEST_F(RtInteger, TheCasesOfTheIssue)
{
    // Operands and results are raw bit patterns of the routine's width, negative ones in two's
    // complement. The expected values are written out, so they also hold independently of
    // rt_intReference: 300 * 300 = 90000 = 0x15F90, of which two bytes keep 0x5F90.
    struct {
        const char *name;
        uint64_t a, b, want;
    } cases[] = {
        {"___wmul", 300, 300, 0x5F90},
        {"___lmul", 100000, 3, 300000},
        {"___awdiv", 0xFFF9, 2, 0xFFFD}, // -7 / 2 = -3
        {"___awmod", 0xFFF9, 2, 0xFFFF}, // -7 % 2 = -1
        {"___lwdiv", 60000, 7, 8571},
        {"___lwmod", 60000, 7, 3},
        {"___lldiv", 0xFFFFFFFF, 10, 429496729},
        {"___llmod", 0xFFFFFFFF, 10, 5},
        {"___aldiv", 0x80000000, 0xFFFFFFFF, 0x80000000},
        // by zero: all ones and the dividend
        {"___lbdiv", 200, 0, 0xFF},
        {"___lbmod", 200, 0, 200},
        {"___abdiv", 0x85, 0, 0xFF},
        {"___abmod", 0x85, 0, 0x85},
        {"___lwdiv", 1234, 0, 0xFFFF},
        {"___lwmod", 1234, 0, 1234},
        {"___awdiv", 0xFFF9, 0, 0xFFFF},
        {"___awmod", 0xFFF9, 0, 0xFFF9},
        {"___ltdiv", 0x123456, 0, 0xFFFFFF},
        {"___ltmod", 0x123456, 0, 0x123456},
        {"___atdiv", 0x923456, 0, 0xFFFFFF},
        {"___atmod", 0x923456, 0, 0x923456},
        {"___lldiv", 0x12345678, 0, 0xFFFFFFFF},
        {"___llmod", 0x12345678, 0, 0x12345678},
        {"___aldiv", 0x92345678, 0, 0xFFFFFFFF},
        {"___almod", 0x92345678, 0, 0x92345678},
        {"___omul", 0x100000000ull, 0x100000000ull, 0},
        {"___lodiv", ~0ull, 10, 1844674407370955161ull},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const rt_run_t run = rt_run(dir_.path(), c.name, {{{c.a, c.b}, {}}});
        // A failed run ends the test here, while a wrong value below only marks it failed and the
        // remaining cases still run.
        ASSERT_TRUE(run.ok) << run.messages;
        EXPECT_EQ(run.outcomes[0].result, c.want) << std::hex << c.a << " " << c.b;
    }
    // *p *= 6 with *p == 7 leaves 42 and returns it
    const rt_run_t run = rt_run(dir_.path(), "___aslmul", {{{0, 6}, rt_bytes(7, 4)}});
    ASSERT_TRUE(run.ok) << run.messages;
    EXPECT_EQ(run.outcomes[0].result, 42u);
    // Checks the stored product separately from the returned one, as four bytes 42, 0, 0, 0.
    EXPECT_EQ(run.outcomes[0].block, rt_bytes(42, 4));
}

// The widening products: every 16-bit edge pair and random ones against
// the host's whole 32-bit product, the signed one with both, one or no
// negative operand.
TEST_F(RtInteger, TheWideningProductsAgainstTheHost)
{
    for (const bool is_signed : {true, false}) {
        const char *name = is_signed ? "___awlmul" : "___lwlmul";
        SCOPED_TRACE(name);
        const std::vector<std::pair<uint64_t, uint64_t>> ops = rt_intOperands(2, 250);
        std::vector<rt_call_t> calls;
        for (const auto &[a, b] : ops)
            calls.push_back({{a, b}, {}});
        const rt_run_t run = rt_run(dir_.path(), name, calls);
        ASSERT_TRUE(run.ok) << run.messages;
        ASSERT_EQ(run.outcomes.size(), ops.size());
        int failures = 0;
        for (size_t i = 0; i < ops.size() && failures < 5; i++) {
            const uint64_t a = ops[i].first, b = ops[i].second;
            // rt_intReference would cut the product to the operand width, so it is formed here in
            // 64 bits. 0xFFFF times 0xFFFF is 1 when signed and 0xFFFE0001 when unsigned; the mask
            // drops the sign extension of negative products.
            const uint64_t want = is_signed ? static_cast<uint64_t>(rt_signed(a, 2) * rt_signed(b, 2)) & 0xFFFFFFFFu
                                            : a * b;
            if (run.outcomes[i].result != want) {
                failures++;
                ADD_FAILURE() << name << "(0x" << std::hex << a << ", 0x" << b << ") gave 0x"
                              << run.outcomes[i].result << ", not 0x" << want;
            }
        }
    }
}

} // namespace

// A signed long over an unsigned int: every pair of the long and int edges
// (the most negative dividend, divisors above 0x7FFF whose remainder needs
// the 17th bit) and random ones against the host; by zero all ones.
TEST_F(RtInteger, TheLongOverUnsignedIntQuotientAgainstTheHost)
{
    std::vector<std::pair<uint64_t, uint64_t>> ops;
    for (uint64_t a : {0ull, 1ull, 9ull, 0x7FFFull, 0xFFFFull, 0x10000ull, 0x7FFFFFFFull, 0x80000000ull, 0x80000001ull,
                       0xFFFF0000ull, 0xFFFFFFF7ull, 0xFFFFFFFFull})
        for (uint64_t b : {0ull, 1ull, 2ull, 3ull, 10ull, 0x7FFFull, 0x8000ull, 0x8001ull, 0xFFFEull, 0xFFFFull})
            ops.emplace_back(a, b);
    // Cutting the divisor to 16 bits turns some four-byte edges into others: 0x80000000 becomes 0,
    // one more division by zero, and 0x80000001 becomes 1.
    for (const auto &[a, b] : rt_intOperands(4, 250))
        ops.emplace_back(a, b & 0xFFFF);
    std::vector<rt_call_t> calls;
    for (const auto &[a, b] : ops)
        calls.push_back({{a, b}, {}});
    const rt_run_t run = rt_run(dir_.path(), "___alwdiv", calls);
    ASSERT_TRUE(run.ok) << run.messages;
    ASSERT_EQ(run.outcomes.size(), ops.size());
    int failures = 0;
    for (size_t i = 0; i < ops.size() && failures < 5; i++) {
        const uint64_t a = ops[i].first, b = ops[i].second;
        // Only the dividend is sign-extended; the divisor stays positive, so 0xFFFF means 65535
        // and not -1. For example 0xFFFFFFF7 over 2 is -9 / 2 = -4, expected as 0xFFFFFFFC. In 64
        // bits even the most negative dividend cannot overflow.
        const uint64_t want =
            b == 0 ? 0xFFFFFFFFu : static_cast<uint64_t>(rt_signed(a, 4) / static_cast<int64_t>(b)) & 0xFFFFFFFFu;
        if (run.outcomes[i].result != want) {
            failures++;
            ADD_FAILURE() << "___alwdiv(0x" << std::hex << a << ", 0x" << b << ") gave 0x" << run.outcomes[i].result
                          << ", not 0x" << want;
        }
    }
}
