// The repeated-sequence engine: instructions become symbols, runs are joined
// into one text, and the LCP intervals of its suffix array give every
// sequence that occurs more than once; the ones worth a call are chosen.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <vector>

#include "pa/Arch.h"
#include "pa/BitVector.h"
#include "pa/CodeModel.h"

namespace pa {

// Suffix array (SA-IS) of a text whose last symbol is a unique 0; the other
// symbols lie in [1, maxSymbol].
std::vector<int32_t> buildSuffixArray(const std::vector<uint32_t> &text, uint32_t maxSymbol);
// LCP[r]: common prefix of the suffixes at SA[r] and SA[r + 1] (Kasai).
std::vector<uint32_t> buildLCP(const std::vector<uint32_t> &text, const std::vector<int32_t> &sa);

struct OutlinerStats {
    uint32_t bytes = 0;
    uint32_t insns = 0;
    uint32_t considered = 0;
    uint32_t uniqueInsns = 0;
    uint32_t seqs = 0;
    uint32_t occs = 0;
    uint32_t gain = 0;
    double elapsed = 0;
    // Of that, the time up to the end of the walk: symbols, suffix array,
    // LCP and the intervals.
    double findElapsed = 0;
};

// Prices and trims a candidate: (info, seqLen, occPCs, numOccs, trimOffset).
using GetOutlineInfoCB =
    std::function<int(OutlineInfo &, uint32_t &, std::vector<uint32_t> &, uint32_t &, uint32_t &)>;
// Receives a chosen sequence: (seqType, seqLen, occPCs, count).
using ProcessRepeatedSequenceCB = std::function<int(int32_t, int32_t, const std::vector<uint32_t> &, uint32_t)>;

// The steps of the choice, open to tests.
namespace outliner_detail {
struct RepeatedSequence {
    uint32_t numOccs = 0;
    OutlineInfo info;
    uint32_t seqLen = 0;
    uint32_t seqBytes = 0;
    uint32_t gain = 0;
    // Its candidates while searching: a range of the search's flat list, then
    // those of the sequences of equal content it took in.
    uint32_t firstCandidate = 0, numCandidates = 0;
    std::vector<RepeatedSequence *> joined;
};
struct Candidate {
    RepeatedSequence *seq = nullptr;
    uint32_t pos = 0;
    bool removed = false;
};
// Sets seq.gain; writes the pricing line to verbose when given.
void computeGain(RepeatedSequence &seq, std::ostream *verbose);
// Occurrences of one interval that overlap each other; false when the
// interval yields nothing. positions ascending.
bool resolveOverlaps(std::vector<uint32_t> &positions, uint32_t length);
// The sweep over all candidates (sorted here, stably by position).
void chooseCandidates(std::vector<Candidate> &candidates, std::ostream *verbose);
} // namespace outliner_detail

class CodeOutliner {
public:
    explicit CodeOutliner(uint32_t minSeqLen);
    ~CodeOutliner();
    CodeOutliner(const CodeOutliner &) = delete;
    CodeOutliner &operator=(const CodeOutliner &) = delete;

    // Verbose pricing lines and the no-input line go to out.
    void setVerbose(bool verbose);
    void setOutput(std::ostream &out);

    // sizeBits: one bit per instruction, set for a 4-byte one.
    void addInsnSequence(uint32_t pc, const uint8_t *first, const uint8_t *last, const BitVector &sizeBits,
                         const std::vector<const Relocation *> &relocs);
    // Instruction lengths from the target.
    void addInsnSequence(uint32_t pc, const uint8_t *first, const uint8_t *last,
                         const std::vector<const Relocation *> &relocs);

    void findRepeatedSequences(const GetOutlineInfoCB &getOutlineInfo, const ProcessRepeatedSequenceCB &process);

    const OutlinerStats &stats() const;
    uint32_t getInsnPC(uint32_t index);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace pa
