// Transition lookup, candidate lists and value templates on hand-made tables.
#include <gtest/gtest.h>

#include <vector>

#include "cgen_format.h"

namespace {

// Owns the arrays that t points into. A copied object's t would still point into the original's
// vectors, and growing a vector after construction would leave t with a stale pointer.
struct HandTables {
    std::vector<cgen_pattern_t> patterns = std::vector<cgen_pattern_t>(8);
    std::vector<cgen_trans_t> slots = std::vector<cgen_trans_t>(CGEN_NSLOTS);
    // A list runs from its start index to the first negative entry, which is its last member: from
    // index 2 it is 330, 331, 332, 333, 334. Index 0 is filler, since a next value of 0 means no
    // transition.
    std::vector<int16_t> cands = {0, 109, 330, 331, 332, 333, -334};
    const char *texts[3] = {"X0N", "X1N", "X2N"};
    cgen_tables_t t{};
    HandTables()
    {
        t = {patterns.data(), static_cast<uint32_t>(patterns.size()), slots.data(), cands.data(),
             static_cast<uint32_t>(cands.size()), nullptr, nullptr};
    }
    void put(uint32_t slot, uint32_t state, uint32_t op, int next)
    {
        // A negative next goes through the unsigned field: -3 is stored as 65533, and the lookup
        // has to give back -3.
        slots[slot] = {static_cast<int16_t>(state), static_cast<int16_t>(op), static_cast<uint16_t>(next)};
    }
};

// Two pairs whose home is the last slot.
std::vector<std::pair<uint32_t, uint32_t>> lastSlotPairs()
{
    std::vector<std::pair<uint32_t, uint32_t>> out;
    // The size is tested between states, not between operators, so the result can hold more than
    // three pairs.
    for (uint32_t s = CGEN_FIRST_NT; s <= CGEN_LAST_NT && out.size() < 3; s++)
        for (uint32_t o = 1; o < CGEN_NOPS; o++)
            if (cgen_home(s, o) == CGEN_NSLOTS - 1)
                out.push_back({s, o});
    return out;
}

TEST(CgenLookup, ProbingWrapsAndStopsAtAnEmptySlot)
{
    const auto pairs = lastSlotPairs();
    ASSERT_GE(pairs.size(), 3u);
    HandTables h;
    h.put(CGEN_NSLOTS - 1, pairs[0].first, pairs[0].second, -3);
    // Pair 0 already holds the home slot of pair 1, so the probe has to step from the last slot
    // round to slot 0 to find this entry.
    h.put(0, pairs[1].first, pairs[1].second, 2);
    EXPECT_EQ(cgen_transitionIn(&h.t, pairs[0].first, pairs[0].second), -3);
    EXPECT_EQ(cgen_transitionIn(&h.t, pairs[1].first, pairs[1].second), 2);
    // Same home, absent: slots 13938 and 0 differ, slot 1 is empty.
    EXPECT_EQ(cgen_transitionIn(&h.t, pairs[2].first, pairs[2].second), 0);
    EXPECT_EQ(cgen_transitionIn(&h.t, 96, 42), 0);
}

TEST(CgenLookup, SinglePatternStatesSkipTheHash)
{
    HandTables h;
    h.patterns[3].op = 82;  // CONST
    h.patterns[4].op = 109; // a chain: any operator
    // A hash entry that must not be consulted.
    h.put(cgen_home(CGEN_SINGLE + 3, 81), CGEN_SINGLE + 3, 81, 5);
    // A match gives minus the pattern number. State CGEN_SINGLE + 99 lies beyond the eight
    // patterns and gives 0.
    struct Case {
        uint32_t state, op;
        int want;
    } cases[] = {
        {CGEN_SINGLE + 3, 82, -3}, {CGEN_SINGLE + 3, 81, 0}, {CGEN_SINGLE + 4, 18, -4},
        {CGEN_SINGLE + 4, 0, -4},  {CGEN_SINGLE + 0, 0, 0},  {CGEN_SINGLE + 99, 82, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(cgen_transitionIn(&h.t, c.state, c.op), c.want) << c.state << " " << c.op;
}

std::vector<uint32_t> read(const cgen_tables_t *t, int next)
{
    std::vector<uint32_t> out;
    cgen_cands_t c = cgen_candsIn(t, next);
    // A pattern number of 0 ends the list, so pattern 0 cannot be a candidate.
    for (uint32_t k; (k = cgen_candNext(&c));)
        out.push_back(k);
    return out;
}

TEST(CgenLookup, CandidateListsAndSingles)
{
    HandTables h;
    EXPECT_EQ(read(&h.t, 1), (std::vector<uint32_t>{109, 330, 331, 332, 333, 334}));
    EXPECT_EQ(read(&h.t, 2), (std::vector<uint32_t>{330, 331, 332, 333, 334}));
    EXPECT_EQ(read(&h.t, 6), (std::vector<uint32_t>{334}));
    // A negative next names one pattern directly and does not index cands.
    EXPECT_EQ(read(&h.t, -7), (std::vector<uint32_t>{7}));
    EXPECT_TRUE(read(&h.t, 0).empty());
}

TEST(CgenLookup, ValueTemplateOfAPart)
{
    HandTables h;
    cgen_pattern_t &p = h.patterns[1];
    EXPECT_EQ(cgen_valueTemplate(&p, 0), nullptr);
    p.valueCount = 1;
    p.valueTemplate.text = "(XN)";
    EXPECT_STREQ(cgen_valueTemplate(&p, 3), "(XN)");
    // The count decides which template member is read, so the two change together. With one
    // template the index is ignored; with more, an index past the end takes the last, so 5 with a
    // count of 3 gives texts[2].
    p.valueCount = 3;
    p.valueTemplate.texts = h.texts;
    EXPECT_STREQ(cgen_valueTemplate(&p, 1), "X1N");
    EXPECT_STREQ(cgen_valueTemplate(&p, 5), "X2N");
}

} // namespace
