// The repeated-sequence engine on hand-made instruction runs: suffix array,
// LCP and interval order, feeding rules, pricing and the choice.
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "TestSupport.h"
#include "pa/CodeOutliner.h"

using namespace pa;
using namespace pa::outliner_detail;

namespace {

// Little-endian bytes of 16-bit words.
std::vector<uint8_t> words(std::initializer_list<uint16_t> ws)
{
    std::vector<uint8_t> b;
    for (uint16_t w : ws) {
        b.push_back(static_cast<uint8_t>(w));
        b.push_back(static_cast<uint8_t>(w >> 8));
    }
    return b;
}

BitVector shortInsns(size_t n)
{
    BitVector bits;
    bits.resize(static_cast<uint32_t>(n));
    return bits;
}

struct Call {
    uint32_t seqLen;
    std::vector<uint32_t> pcs;
};

// Prices with 4-byte calls and a 2-byte return; records what it is asked
// and what is finally reported.
struct Recorder {
    std::vector<Call> asked, reported;
    uint32_t callCost = 4;

    GetOutlineInfoCB info()
    {
        return [this](OutlineInfo &i, uint32_t &seqLen, std::vector<uint32_t> &pcs, uint32_t &, uint32_t &) {
            i.seqType = 4;
            i.callCost = callCost;
            i.returnOverhead = 2;
            asked.push_back({seqLen, pcs});
            return 0;
        };
    }
    ProcessRepeatedSequenceCB process()
    {
        return [this](int32_t, int32_t seqLen, const std::vector<uint32_t> &pcs, uint32_t) {
            reported.push_back({static_cast<uint32_t>(seqLen), pcs});
            return 0;
        };
    }
};

void add(CodeOutliner &o, uint32_t pc, const std::vector<uint8_t> &bytes, std::vector<const Relocation *> r = {})
{
    o.addInsnSequence(pc, bytes.data(), bytes.data() + bytes.size(), shortInsns(bytes.size() / 2), r);
}

} // namespace

TEST(Finder, SuffixArrayLcpAndIntervalOrder)
{
    // X Y Z X Y Z, separator 4, sentinel 0.
    std::vector<uint32_t> text{1, 2, 3, 1, 2, 3, 4, 0};
    std::vector<int32_t> sa = buildSuffixArray(text, 4);
    EXPECT_EQ(sa, (std::vector<int32_t>{7, 0, 3, 1, 4, 2, 5, 6}));
    EXPECT_EQ(buildLCP(text, sa), (std::vector<uint32_t>{0, 3, 0, 2, 0, 1, 0, 0}));

    CodeOutliner o(2);
    add(o, 0, words({0x1111, 0x2222, 0x3333, 0x1111, 0x2222, 0x3333}));
    Recorder rec;
    rec.callCost = 0; // everything gains, so the order of the walk shows
    o.findRepeatedSequences(rec.info(), rec.process());
    ASSERT_EQ(rec.asked.size(), 2u);
    EXPECT_EQ(rec.asked[0].seqLen, 3u);
    EXPECT_EQ(rec.asked[0].pcs, (std::vector<uint32_t>{0, 6}));
    EXPECT_EQ(rec.asked[1].seqLen, 2u);
    EXPECT_EQ(rec.asked[1].pcs, (std::vector<uint32_t>{2, 8}));
}

TEST(Finder, SuffixArrayMatchesNaiveSortOnRepetitiveTexts)
{
    uint32_t seed = 7;
    for (int round = 0; round < 52; ++round) {
        std::vector<uint32_t> text;
        size_t n = round < 48 ? 1 + (round * 37) % 300 : 3000;
        // Then nearly every symbol distinct, so that the counts of the levels
        // outgrow the memory lent to the construction; last, such a text
        // with one repeat of 30 to 240 symbols: the names of the reduced
        // text are sorted directly, or that gives up on the long repeat, or
        // there are too many repeated names to try.
        uint32_t alphabet = round < 40 ? 1 + round % 5 : round < 48 ? static_cast<uint32_t>(2 * n) : 60000;
        for (size_t i = 0; i < n; ++i) {
            seed = seed * 1103515245 + 12345;
            text.push_back(1 + (round < 48 ? seed >> 16 : seed >> 8) % alphabet);
        }
        if (round >= 48) {
            size_t len = size_t{30} << (round - 48);
            std::copy(text.begin() + 100, text.begin() + 100 + static_cast<long>(len), text.begin() + 1600);
        }
        text.push_back(0);
        std::vector<int32_t> sa = buildSuffixArray(text, alphabet);
        std::vector<int32_t> naive(text.size());
        for (size_t i = 0; i < naive.size(); ++i)
            naive[i] = static_cast<int32_t>(i);
        std::sort(naive.begin(), naive.end(), [&](int32_t a, int32_t b) {
            return std::lexicographical_compare(text.begin() + a, text.end(), text.begin() + b, text.end());
        });
        ASSERT_EQ(sa, naive) << "round " << round;
        std::vector<uint32_t> lcp = buildLCP(text, sa);
        for (size_t r = 0; r + 1 < sa.size(); ++r) {
            uint32_t h = 0;
            while (sa[r] + h < text.size() && sa[r + 1] + h < text.size() && text[sa[r] + h] == text[sa[r + 1] + h])
                ++h;
            ASSERT_EQ(lcp[r], h);
        }
    }
}

TEST(Finder, FeedingRules)
{
    std::vector<uint8_t> two = words({0x1111, 0x2222});
    {
        CodeOutliner o(2);
        add(o, 0x10, words({0x1111}));                // too short, still holds its range
        EXPECT_PA_THROW(add(o, 0x10, two), PAException, "Overlapping instruction sequence", "addInsnSequence");
        add(o, 0x12, two);                             // adjacent: accepted
        EXPECT_PA_THROW(add(o, 0x15, two), PAException, "Overlapping instruction sequence", "addInsnSequence");
        EXPECT_PA_THROW(add(o, 0x0e, two), PAException, "Overlapping instruction sequence", "addInsnSequence");
        EXPECT_EQ(o.stats().insns, 3u);
        EXPECT_EQ(o.stats().considered, 2u);
        EXPECT_EQ(o.stats().bytes, 2u + 4u * 4); // refused overlaps count their bytes
        EXPECT_PA_THROW(o.addInsnSequence(0, two.data(), two.data(), shortInsns(0), {}), PAException,
                        "Empty instruction sequence", "addInsnSequence");
        EXPECT_PA_THROW(add(o, 0xFFFFFFFE, two), PAException, "32-bit PC wrap-around", "addInsnSequence");
    }
    EXPECT_PA_THROW(CodeOutliner(0), PAException, "minSeqLen != 0", "Impl");
}

TEST(Finder, RelocationsTakePartInTheSymbols)
{
    FuncSymbol f, g;
    f.key = {1, 0, 5, 3};
    g.key = {1, 0, 5, 4};
    RelaRelocation onF(6, {}, {1, 0, 1, 2}, &f, f.key, 0), onG(6, {}, {1, 0, 1, 6}, &g, g.key, 0),
        onF2(6, {}, {1, 0, 1, 10}, &f, f.key, 2);
    for (Relocation *r : {static_cast<Relocation *>(&onF), static_cast<Relocation *>(&onG),
                          static_cast<Relocation *>(&onF2)})
        r->vmaKnown = true;
    // Four equal words; relocations at 2 (f), 6 (g), 10 (f + 2), none at 14.
    CodeOutliner o(1);
    add(o, 0, words({0xE000, 0xE000, 0xE000, 0xE000, 0xE000, 0xE000, 0xE000, 0xE000}), {&onF, &onG, &onF2});
    EXPECT_EQ(o.stats().uniqueInsns, 4u);
}

TEST(Finder, NothingFedPrintsInEveryMode)
{
    for (bool verbose : {false, true}) {
        std::ostringstream out;
        CodeOutliner o(2);
        o.setVerbose(verbose);
        o.setOutput(out);
        Recorder rec;
        o.findRepeatedSequences(rec.info(), rec.process());
        EXPECT_EQ(out.str(), "No instructions specified, no outlining will be done.\n");
    }
    // Runs that were all too short: no interval, no line.
    std::ostringstream out;
    CodeOutliner o(2);
    o.setOutput(out);
    add(o, 0, words({0x1111}));
    add(o, 4, words({0x1111}));
    Recorder rec;
    o.findRepeatedSequences(rec.info(), rec.process());
    EXPECT_TRUE(rec.asked.empty());
    EXPECT_EQ(out.str(), "");
}

TEST(Choice, GainAndOccurrenceOverlaps)
{
    struct GainCase {
        uint32_t occs, bytes, gain;
        const char *line;
    } gains[] = {
        {2, 4, 0, "original size (0=disabled): 8, new size: 14\n\n"},
        {3, 12, 10, "original size (0=disabled): 36, new size: 26 +++\n\n"},
    };
    for (const GainCase &c : gains) {
        RepeatedSequence s;
        s.numOccs = c.occs;
        s.seqBytes = c.bytes;
        s.info = {4, 4, 2};
        std::ostringstream out;
        computeGain(s, &out);
        EXPECT_EQ(s.gain, c.gain);
        EXPECT_EQ(out.str(), c.line);
    }

    struct OverlapCase {
        std::vector<uint32_t> positions;
        uint32_t length;
        bool yields;
        std::vector<uint32_t> kept;
    } overlaps[] = {
        {{0, 3, 5}, 4, true, {0, 5}},
        {{0, 2}, 4, false, {}},
        {{10, 11, 12, 13}, 2, true, {10}},
        {{0, 1, 2}, 1, true, {0, 1, 2}},   // one instruction never overlaps
        {{0, 4, 8}, 4, true, {0, 4, 8}},   // adjacent only
        {{0, 2, 4, 6}, 3, true, {0, 6}},   // the earliest of the most conflicted goes first
    };
    for (OverlapCase &c : overlaps) {
        std::vector<uint32_t> p = c.positions;
        EXPECT_EQ(resolveOverlaps(p, c.length), c.yields);
        if (c.yields) {
            EXPECT_EQ(p, c.kept);
        }
    }
}

TEST(Choice, SweepTieRules)
{
    // Two sequences whose candidates overlap at one place each.
    struct Case {
        uint32_t aOccs, aBytes, bOccs, bBytes;
        bool aKeeps; // a's candidate at 0 survives b's at 1
    } cases[] = {
        {3, 12, 3, 8, true},   // loss 8 against 4
        {3, 8, 3, 12, false},  // b loses more
        {3, 8, 3, 8, true},    // equal loss and bytes, equal occurrences: the earlier wins
        {3, 8, 4, 8, false},   // equal loss and bytes, b has more occurrences
        {2, 12, 3, 12, false}, // a's loss is its whole gain (2) against 8
    };
    for (const Case &c : cases) {
        RepeatedSequence a, b;
        a.numOccs = c.aOccs, a.seqBytes = c.aBytes, a.seqLen = 4, a.info = {4, 4, 2};
        b.numOccs = c.bOccs, b.seqBytes = c.bBytes, b.seqLen = 4, b.info = {4, 4, 2};
        computeGain(a, nullptr);
        computeGain(b, nullptr);
        std::vector<Candidate> cands;
        for (uint32_t i = 0; i < c.aOccs; ++i)
            cands.push_back({&a, i == 0 ? 0 : 100 * i, false});
        for (uint32_t i = 0; i < c.bOccs; ++i)
            cands.push_back({&b, i == 0 ? 1 : 100 * i + 50, false});
        chooseCandidates(cands, nullptr);
        bool aAt0 = false, bAt1 = false;
        for (const Candidate &k : cands) {
            if (k.pos == 0)
                aAt0 = !k.removed;
            if (k.pos == 1)
                bAt1 = !k.removed;
        }
        EXPECT_EQ(aAt0, c.aKeeps) << c.aOccs << " " << c.aBytes << " " << c.bOccs << " " << c.bBytes;
        EXPECT_NE(aAt0, bAt1);
    }
}

TEST(Choice, SequencesOfTheWholeSearch)
{
    // Three copies of a 6-instruction run: only the whole run is reported,
    // the shorter nested ones give way to it.
    std::vector<uint8_t> run = words({0x1001, 0x1002, 0x1003, 0x1004, 0x1005, 0x1006});
    CodeOutliner o(2);
    std::ostringstream out;
    o.setVerbose(true);
    o.setOutput(out);
    add(o, 0x000, run);
    add(o, 0x100, run);
    add(o, 0x200, run);
    Recorder rec;
    o.findRepeatedSequences(rec.info(), rec.process());
    ASSERT_EQ(rec.reported.size(), 1u);
    EXPECT_EQ(rec.reported[0].seqLen, 6u);
    EXPECT_EQ(rec.reported[0].pcs, (std::vector<uint32_t>{0, 0x100, 0x200}));
    EXPECT_NE(out.str().find("original size (0=disabled): 36, new size: 26 +++\n\n"), std::string::npos);
    EXPECT_EQ(o.stats().seqs, 1u);
    EXPECT_EQ(o.stats().occs, 3u);
    EXPECT_EQ(o.stats().gain, 10u);

    // A B A B back to back, and the same pair split over two runs.
    CodeOutliner p(2);
    add(p, 0, words({0x2001, 0x2002, 0x2001, 0x2002}));
    add(p, 0x40, words({0x2001, 0x2002}));
    Recorder pr;
    pr.callCost = 0;
    p.findRepeatedSequences(pr.info(), pr.process());
    ASSERT_EQ(pr.asked.size(), 1u);
    EXPECT_EQ(pr.asked[0].pcs, (std::vector<uint32_t>{0, 4, 0x40}));
}

TEST(Choice, EqualContentAfterTrimmingIsReportedOnce)
{
    // Two intervals whose sequences become equal once the first loses its
    // first instruction: reported once with the occurrences of both.
    CodeOutliner o(2);
    std::vector<uint8_t> longer = words({0x3000, 0x3001, 0x3002, 0x3003, 0x3004});
    std::vector<uint8_t> shorter = words({0x3001, 0x3002, 0x3003, 0x3004, 0x3999});
    add(o, 0x000, longer);
    add(o, 0x100, longer);
    add(o, 0x200, shorter);
    add(o, 0x300, shorter);
    Recorder rec;
    GetOutlineInfoCB trim = [&](OutlineInfo &i, uint32_t &seqLen, std::vector<uint32_t> &pcs, uint32_t &n,
                                uint32_t &t) {
        // The 5-long interval drops its first instruction.
        if (seqLen == 5) {
            t = 1;
            seqLen = 4;
        }
        return rec.info()(i, seqLen, pcs, n, t);
    };
    o.findRepeatedSequences(trim, rec.process());
    ASSERT_EQ(rec.reported.size(), 1u);
    EXPECT_EQ(rec.reported[0].seqLen, 4u);
    std::vector<uint32_t> pcs = rec.reported[0].pcs;
    std::sort(pcs.begin(), pcs.end());
    EXPECT_EQ(pcs, (std::vector<uint32_t>{0x002, 0x102, 0x200, 0x300}));
}

TEST(Choice, ManyCopiesOfOneRun)
{
    // Enough instructions that the search's arrays pass 2 MiB and are mapped
    // rather than taken from the heap; every copy goes to the one call.
    std::vector<uint8_t> run;
    for (uint16_t i = 0; i < 32; ++i) {
        run.push_back(static_cast<uint8_t>(i));
        run.push_back(0x40);
    }
    constexpr uint32_t kCopies = 20000;
    CodeOutliner o(2);
    for (uint32_t k = 0; k < kCopies; ++k)
        add(o, k * 0x100, run);
    Recorder rec;
    o.findRepeatedSequences(rec.info(), rec.process());
    ASSERT_EQ(rec.reported.size(), 1u);
    EXPECT_EQ(rec.reported[0].seqLen, 32u);
    ASSERT_EQ(rec.reported[0].pcs.size(), kCopies);
    for (uint32_t k = 0; k < kCopies; ++k)
        ASSERT_EQ(rec.reported[0].pcs[k], k * 0x100) << k;
    EXPECT_EQ(o.stats().gain, kCopies * 64 - (kCopies * 4 + 64 + 2));
}
