// The assembly routines of zep18-stdlib on the test core against the C
// library of the host.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "rt_harness.h"
#include "scratch.h"

namespace {

// Reduces a comparison result to -1, 0 or 1, as C fixes only the sign of what strcmp and memcmp
// return.
int rtSign(int64_t v)
{
    return (v > 0) - (v < 0);
}

class RtStdlib : public testing::Test {
protected:
    ScratchDir dir_;
};

// The block: 16 bytes at 0 (the destination or first operand), 16 at 16.
constexpr unsigned RT_HALF = 16;

// Text past 16 bytes is cut and no terminator is added, so callers append '\0' where a routine
// needs one. Unused bytes hold 0xA5, which makes a stray write show up when whole blocks are
// compared.
std::vector<uint8_t> rtBlock(const std::string &first, const std::string &second)
{
    std::vector<uint8_t> b(2 * RT_HALF, 0xA5);
    memcpy(b.data(), first.data(), std::min<size_t>(first.size(), RT_HALF));
    memcpy(b.data() + RT_HALF, second.data(), std::min<size_t>(second.size(), RT_HALF));
    return b;
}

TEST_F(RtStdlib, CopiesAndFills)
{
    std::vector<rt_call_t> copies, fills;
    for (unsigned n : {0u, 1u, 2u, 7u, 16u}) {
        copies.push_back({{0, RT_HALF, n}, rtBlock("destination.....", "source bytes 0123")});
        // The fill starts at offset 1, leaving byte 0 to catch a write before the destination. The
        // value has a nonzero high byte that must be ignored: for n = 16 it is 0x1244, and 0x44 is
        // stored.
        fills.push_back({{1, 0x1234 + n, n}, rtBlock("", "")});
    }
    const rt_run_t c = rt_run(dir_.path(), "_memcpy", copies);
    ASSERT_TRUE(c.ok) << c.messages;
    const rt_run_t f = rt_run(dir_.path(), "_memset", fills);
    ASSERT_TRUE(f.ok) << f.messages;
    for (size_t i = 0; i < copies.size(); i++) {
        const unsigned n = static_cast<unsigned>(copies[i].args[2]);
        SCOPED_TRACE(n);
        std::vector<uint8_t> want = copies[i].block;
        memcpy(want.data(), want.data() + RT_HALF, n);
        EXPECT_EQ(c.outcomes[i].block, want);
        EXPECT_EQ(c.outcomes[i].result, c.outcomes[i].block_address);
        want = fills[i].block;
        memset(want.data() + 1, 0x34 + n, n); // the low byte of c
        EXPECT_EQ(f.outcomes[i].block, want);
        EXPECT_EQ(f.outcomes[i].result, f.outcomes[i].block_address + 1);
    }
}

TEST_F(RtStdlib, Strings)
{
    // The list pairs prefixes (ab, abc), includes 15 characters that fill a half exactly with
    // their terminator, and sets 0x80 against 0x7f, whose order flips if bytes are compared as
    // signed.
    const char *const texts[] = {"", "a", "abc", "abd", "ab", "abcdefghijklmno", "\x80", "\x7f", "ABC"};
    std::vector<rt_call_t> lengths, copies, compares, memcompares;
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const char *a : texts) {
        lengths.push_back({{0}, rtBlock(std::string(a) + '\0', "")});
        // The destination is filled with x, so a copy running past the terminator changes bytes
        // that must stay.
        copies.push_back({{0, RT_HALF}, rtBlock("xxxxxxxxxxxxxxxx", std::string(a) + '\0')});
        for (const char *b : texts) {
            pairs.emplace_back(a, b);
            compares.push_back({{0, RT_HALF}, rtBlock(std::string(a) + '\0', std::string(b) + '\0')});
            // The length comes from the first text and no terminators are stored, so a longer
            // first text is compared with the 0xA5 filler: for abc against ab the third pair is
            // 0x63 and 0xA5, giving a negative result. An empty first text compares nothing and
            // gives 0.
            memcompares.push_back({{0, RT_HALF, strlen(a)}, rtBlock(a, b)});
        }
    }
    const rt_run_t l = rt_run(dir_.path(), "_strlen", lengths);
    ASSERT_TRUE(l.ok) << l.messages;
    const rt_run_t c = rt_run(dir_.path(), "_strcpy", copies);
    ASSERT_TRUE(c.ok) << c.messages;
    const rt_run_t s = rt_run(dir_.path(), "_strcmp", compares);
    ASSERT_TRUE(s.ok) << s.messages;
    const rt_run_t m = rt_run(dir_.path(), "_memcmp", memcompares);
    ASSERT_TRUE(m.ok) << m.messages;
    for (size_t i = 0; i < std::size(texts); i++) {
        SCOPED_TRACE(texts[i]);
        EXPECT_EQ(l.outcomes[i].result, strlen(texts[i]));
        std::vector<uint8_t> want = copies[i].block;
        memcpy(want.data(), texts[i], strlen(texts[i]) + 1);
        EXPECT_EQ(c.outcomes[i].block, want);
        EXPECT_EQ(c.outcomes[i].result, c.outcomes[i].block_address);
    }
    // Pairs, compares and memcompares were filled in the same inner loop, so one index serves all
    // three.
    for (size_t i = 0; i < pairs.size(); i++) {
        const auto &[a, b] = pairs[i];
        SCOPED_TRACE(a + " : " + b);
        EXPECT_EQ(rtSign(rt_signed(s.outcomes[i].result, 2)), rtSign(strcmp(a.c_str(), b.c_str())));
        // Repeats the block's filler on the host, so that memcmp may read a.size() bytes even
        // where b is shorter.
        std::string padded = b;
        padded.resize(RT_HALF, '\xA5');
        EXPECT_EQ(rtSign(rt_signed(m.outcomes[i].result, 2)), rtSign(memcmp(a.data(), padded.data(), a.size())));
        // the block stays as it was
        EXPECT_EQ(s.outcomes[i].block, compares[i].block);
    }
}

TEST_F(RtStdlib, AbsoluteValues)
{
    std::vector<rt_call_t> ints, longs;
    std::vector<int64_t> values = {0, 1, -1, 32767, -32767, -32768, 2147483647, -2147483647, -2147483647 - 1};
    // The fixed seed gives the same values on every run, so a failure can be repeated.
    std::mt19937 rng(11);
    for (int i = 0; i < 40; i++)
        values.push_back(static_cast<int32_t>(rng()));
    for (int64_t v : values) {
        // The int routine gets only the low 16 bits: 2147483647 arrives as 0xFFFF, which is -1,
        // and 1 is expected back.
        ints.push_back({{static_cast<uint64_t>(v) & 0xFFFF}, {}});
        longs.push_back({{static_cast<uint64_t>(v) & 0xFFFFFFFF}, {}});
    }
    const rt_run_t a = rt_run(dir_.path(), "_abs", ints);
    ASSERT_TRUE(a.ok) << a.messages;
    const rt_run_t l = rt_run(dir_.path(), "_labs", longs);
    ASSERT_TRUE(l.ok) << l.messages;
    for (size_t i = 0; i < values.size(); i++) {
        const int64_t i16 = rt_signed(static_cast<uint64_t>(values[i]), 2);
        const int64_t i32 = rt_signed(static_cast<uint64_t>(values[i]), 4);
        // Negating in 64 bits avoids overflow on the host. The most negative value has no positive
        // counterpart and keeps its bits: -32768 gives 32768, which is 0x8000 again.
        EXPECT_EQ(a.outcomes[i].result, static_cast<uint64_t>(i16 < 0 ? -i16 : i16) & 0xFFFF) << i16;
        EXPECT_EQ(l.outcomes[i].result, static_cast<uint64_t>(i32 < 0 ? -i32 : i32) & 0xFFFFFFFF) << i32;
    }
}

} // namespace
