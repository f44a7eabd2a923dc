#include "pa/CodeOutliner.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <iostream>
#include <map>
#include <set>
#include <tuple>

#include "pa/PAException.h"

#include <sys/mman.h>

namespace pa {

namespace {

// The search's arrays of one word per instruction are touched once each
// end to end; mapped in huge pages where the system grants them, they cost
// one page fault per 2 MiB instead of one per 4 KiB. The tail past the last
// whole huge page stays in small pages: no more memory than asked for.
template <typename T> struct BigArrayAllocator {
    using value_type = T;
    static constexpr size_t kHuge = size_t{2} << 20;
    BigArrayAllocator() = default;
    template <typename U> BigArrayAllocator(const BigArrayAllocator<U> &) {}
    static size_t mappedSize(size_t n) { return (n * sizeof(T) + 4095) & ~size_t{4095}; }
    T *allocate(size_t n)
    {
        if (n > SIZE_MAX / sizeof(T) / 2)
            throw std::bad_alloc();
        if (n * sizeof(T) < kHuge)
            return static_cast<T *>(::operator new(n * sizeof(T)));
        size_t len = mappedSize(n);
        // Room to place the block on a huge-page boundary.
        void *p = mmap(nullptr, len + kHuge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            throw std::bad_alloc();
        char *raw = static_cast<char *>(p);
        char *base = reinterpret_cast<char *>((reinterpret_cast<uintptr_t>(raw) + kHuge - 1) & ~(kHuge - 1));
        if (base > raw)
            munmap(raw, static_cast<size_t>(base - raw));
        if (raw + kHuge > base)
            munmap(base + len, static_cast<size_t>(raw + kHuge - base));
#ifdef MADV_HUGEPAGE
        madvise(base, len & ~(kHuge - 1), MADV_HUGEPAGE);
#endif
        return reinterpret_cast<T *>(base);
    }
    // Elements are written before they are read: no clearing.
    template <typename U, typename... Args> void construct(U *p, Args &&...args)
    {
        if constexpr (sizeof...(Args) == 0)
            ::new (static_cast<void *>(p)) U;
        else
            ::new (static_cast<void *>(p)) U(std::forward<Args>(args)...);
    }
    void deallocate(T *p, size_t n)
    {
        if (n * sizeof(T) < kHuge)
            ::operator delete(p);
        else
            munmap(p, mappedSize(n));
    }
    friend bool operator==(const BigArrayAllocator &, const BigArrayAllocator &) { return true; }
};
template <typename T> using BigArray = std::vector<T, BigArrayAllocator<T>>;

// Memory that the levels of the suffix-array recursion share, as a stack:
// each level's type bits and symbol counts, and the bucket pointers of the
// level at work. It lies in an array of the caller's that is not in use yet
// (fresh pages are dear); what does not fit comes from the heap.
class SaisScratch {
public:
    SaisScratch(uint32_t *base, size_t words) : base_(base), size_(words) {}
    size_t mark() const { return used_; }
    void release(size_t mark) { used_ = mark; }
    template <typename T> T *take(size_t count)
    {
        static_assert(sizeof(T) == 4 || sizeof(T) == 8);
        size_t at = (used_ + 1) & ~size_t{1}; // 8-byte aligned
        size_t words = count * sizeof(T) / 4;
        if (at <= size_ && words <= size_ - at) {
            used_ = at + words;
            return reinterpret_cast<T *>(base_ + at);
        }
        extra_.push_back(std::make_unique_for_overwrite<uint64_t[]>((words + 1) / 2));
        return reinterpret_cast<T *>(extra_.back().get());
    }

private:
    uint32_t *base_;
    size_t size_, used_ = 0;
    std::vector<std::unique_ptr<uint64_t[]>> extra_;
};

// One bit per position: set for S-type.
class TypeBits {
public:
    TypeBits(uint64_t *words, size_t n) : words_(words), size_((n + 63) / 64) {}
    bool operator[](size_t i) const { return (words_[i >> 6] >> (i & 63)) & 1; }
    // Right to left, a word at a time and without branches: the
    // comparisons of random text are not predictable. The sentinel is S.
    // Counts the symbols in the same pass.
    template <typename T> void fillTypes(const T *s, int32_t n, int32_t *count)
    {
        uint64_t w = 0, nextS = 1;
        for (int32_t i = n - 1; i >= 0; --i) {
            ++count[s[i]];
            uint64_t S = i == n - 1 ? 1 : (s[i] < s[i + 1]) | ((s[i] == s[i + 1]) & nextS);
            w |= S << (i & 63);
            nextS = S;
            if ((i & 63) == 0) {
                words_[static_cast<size_t>(i) >> 6] = w;
                w = 0;
            }
        }
    }

    // The LMS positions in ascending order, from the words: one step per
    // LMS position and no branch on each type. Position 0 is never LMS.
    template <typename F> void forEachLMS(F f) const
    {
        uint64_t carry = 1;
        for (size_t k = 0; k < size_; ++k) {
            uint64_t w = words_[k];
            uint64_t m = w & ~((w << 1) | carry);
            carry = w >> 63;
            for (; m; m &= m - 1)
                f(static_cast<int32_t>(k * 64 + static_cast<size_t>(std::countr_zero(m))));
        }
    }

private:
    uint64_t *words_;
    size_t size_;
};

// How far ahead the scans over the suffix array fetch the text they will
// read: the text and the buckets of a large alphabet miss the caches.
constexpr int32_t kAhead = 32;

// Suffix array of a text whose symbols are nearly all distinct, as the
// names of the LMS substrings of code mostly are: by the first symbol, then
// each group of equal prefixes by its next symbol. Gives up (false, SA
// undefined) once the groups have cost more than budget steps, for texts
// with long repeats. s[n - 1] is the unique 0; symbols in [0, K].
bool sortByPrefixes(const int32_t *s, int32_t *SA, int32_t n, int32_t K, SaisScratch &mem, int64_t budget)
{
    struct Group {
        int32_t begin, end, depth;
    };
    std::vector<Group> groups;
    {
        const size_t mark = mem.mark();
        const size_t symbols = static_cast<size_t>(K) + 1;
        int32_t *next = mem.take<int32_t>(symbols); // where each symbol's next suffix goes
        std::fill(next, next + symbols, 0);
        for (int32_t i = 0; i < n; ++i)
            ++next[s[i]];
        int32_t sum = 0;
        for (size_t c = 0; c < symbols; ++c) {
            int32_t size = next[c];
            next[c] = sum;
            if (size > 1)
                groups.push_back({sum, sum + size, 1});
            sum += size;
        }
        for (int32_t i = 0; i < n; ++i)
            SA[next[s[i]]++] = i;
        mem.release(mark);
    }
    // A prefix shared by two suffixes never holds the unique sentinel, so
    // the symbol after it is inside the text.
    while (!groups.empty()) {
        Group g = groups.back();
        groups.pop_back();
        budget -= g.end - g.begin;
        if (budget < 0)
            return false;
        const int32_t *at = s + g.depth;
        std::sort(SA + g.begin, SA + g.end, [at](int32_t x, int32_t y) { return at[x] < at[y]; });
        for (int32_t i = g.begin; i < g.end;) {
            int32_t j = i + 1;
            while (j < g.end && at[SA[j]] == at[SA[i]])
                ++j;
            if (j - i > 1)
                groups.push_back({i, j, g.depth + 1});
            i = j;
        }
    }
    return true;
}

// SA-IS over s[0, n) with symbols in [0, K]; s[n - 1] is the unique 0.
template <typename T> void sais(const T *s, int32_t *SA, int32_t n, int32_t K, SaisScratch &mem)
{
    if (n == 1) {
        SA[0] = 0;
        return;
    }
    const size_t levelMark = mem.mark();
    const size_t symbols = static_cast<size_t>(K) + 1;
    TypeBits t(mem.take<uint64_t>((static_cast<size_t>(n) + 63) / 64), static_cast<size_t>(n));
    // Symbol counts once per level; heads and tails from them.
    int32_t *count = mem.take<int32_t>(symbols);
    std::fill(count, count + symbols, 0);
    t.fillTypes(s, n, count);
    const size_t bucketMark = mem.mark();
    int32_t *bkt = mem.take<int32_t>(symbols);
    auto buckets = [&](bool end) {
        int32_t sum = 0;
        for (size_t c = 0; c < symbols; ++c) {
            sum += count[c];
            bkt[c] = end ? sum : sum - count[c];
        }
    };
    // Left to right for L-type, right to left for S-type; the entry kAhead
    // places on may not be final yet, which costs only a useless fetch.
    auto induce = [&]() {
        buckets(false);
        auto stepL = [&](int32_t i) {
            int32_t j = SA[i] - 1;
            if (j >= 0 && !t[j])
                SA[bkt[s[j]]++] = j;
        };
        int32_t i = 0;
        for (; i < n - kAhead; ++i) {
            __builtin_prefetch(s + (SA[i + kAhead] - 1));
            stepL(i);
        }
        for (; i < n; ++i)
            stepL(i);
        buckets(true);
        auto stepS = [&](int32_t i) {
            int32_t j = SA[i] - 1;
            if (j >= 0 && t[j])
                SA[--bkt[s[j]]] = j;
        };
        i = n - 1;
        for (; i >= kAhead; --i) {
            __builtin_prefetch(s + (SA[i - kAhead] - 1));
            stepS(i);
        }
        for (; i >= 0; --i)
            stepS(i);
    };

    buckets(true);
    std::fill(SA, SA + n, -1);
    t.forEachLMS([&](int32_t i) { SA[--bkt[s[i]]] = i; });
    induce();

    int32_t n1 = 0;
    for (int32_t i = 0; i < n; ++i) {
        // Without a branch (the types follow the text at random); position
        // 0 reads its own bit twice and so is never LMS.
        int32_t p = SA[i];
        size_t q = static_cast<size_t>(p);
        SA[n1] = p;
        n1 += static_cast<int32_t>(t[q]) & static_cast<int32_t>(!t[q - (q != 0)]);
    }
    // Names of the LMS substrings in sorted order at n1 + pos / 2 (two LMS
    // positions are never adjacent). Each slot first holds its substring's
    // length up to and including the next LMS position: substrings of equal
    // length and symbols are equal, their types following from the symbols.
    std::fill(SA + n1, SA + n, -1);
    {
        int32_t prev = -1;
        t.forEachLMS([&](int32_t i) {
            if (prev >= 0)
                SA[n1 + prev / 2] = i - prev + 1;
            prev = i;
        });
        SA[n1 + prev / 2] = 1; // the sentinel
    }
    int32_t name = 0, prev = -1, prevLen = 0;
    for (int32_t i = 0; i < n1; ++i) {
        if (i + kAhead < n1) {
            __builtin_prefetch(s + SA[i + kAhead]);
            __builtin_prefetch(SA + n1 + SA[i + kAhead] / 2, 1);
        }
        int32_t pos = SA[i];
        int32_t len = SA[n1 + pos / 2];
        bool diff = len != prevLen || !std::equal(s + pos, s + pos + len, s + prev);
        if (diff) {
            ++name;
            prev = pos;
            prevLen = len;
        }
        SA[n1 + pos / 2] = name - 1;
    }
    for (int32_t i = n - 1, j = n - 1; i >= n1; --i)
        if (SA[i] >= 0)
            SA[j--] = SA[i];

    int32_t *SA1 = SA, *s1 = SA + n - n1;
    if (name < n1) {
        // The counts and types stay (a pass over s saved); the pointers are
        // rebuilt below. Few repeated names are sorted directly, unless
        // their repeats run long.
        mem.release(bucketMark);
        if (n1 - name > n1 / 16 || !sortByPrefixes(s1, SA1, n1, name - 1, mem, n1 / 2))
            sais(s1, SA1, n1, name - 1, mem);
        bkt = mem.take<int32_t>(symbols);
    } else {
        for (int32_t i = 0; i < n1; ++i)
            SA1[s1[i]] = i;
    }

    buckets(true);
    {
        int32_t j = 0;
        t.forEachLMS([&](int32_t i) { s1[j++] = i; });
    }
    for (int32_t i = 0; i < n1; ++i) {
        if (i + kAhead < n1)
            __builtin_prefetch(s1 + SA1[i + kAhead]);
        SA1[i] = s1[SA1[i]];
    }
    std::fill(SA + n1, SA + n, -1);
    for (int32_t i = n1 - 1; i >= 0; --i) {
        if (i >= kAhead)
            __builtin_prefetch(s + SA[i - kAhead]);
        int32_t j = SA[i];
        SA[i] = -1;
        SA[--bkt[s[j]]] = j;
    }
    induce();
    mem.release(levelMark);
}

struct InsnKey {
    uint32_t encoding;
    std::vector<const Relocation *> relocs;
};

struct InsnKeyLess {
    bool operator()(const InsnKey &a, const InsnKey &b) const
    {
        if (a.encoding != b.encoding)
            return a.encoding < b.encoding;
        if (a.relocs.size() != b.relocs.size())
            return a.relocs.size() < b.relocs.size();
        for (size_t i = 0; i < a.relocs.size(); ++i) {
            const Relocation &x = *a.relocs[i], &y = *b.relocs[i];
            auto kx = std::make_tuple(x.type, x.addend(), x.symbolKey);
            auto ky = std::make_tuple(y.type, y.addend(), y.symbolKey);
            if (kx != ky)
                return kx < ky;
        }
        return false;
    }
};

} // namespace

using namespace outliner_detail;

namespace {
// scratch: words not in use until the suffix array is built.
template <typename SA>
SA suffixArray(const std::vector<uint32_t> &text, uint32_t maxSymbol, uint32_t *scratch, size_t scratchWords)
{
    if (text.empty() || text.back() != 0 || text.size() > INT32_MAX)
        PA_THROW("text must end with the sentinel");
    SA sa(text.size());
    SaisScratch mem(scratch, scratchWords);
    sais(text.data(), sa.data(), static_cast<int32_t>(text.size()), static_cast<int32_t>(maxSymbol), mem);
    return sa;
}
} // namespace

std::vector<int32_t> buildSuffixArray(const std::vector<uint32_t> &text, uint32_t maxSymbol)
{
    BigArray<uint32_t> scratch(text.size());
    return suffixArray<std::vector<int32_t>>(text, maxSymbol, scratch.data(), scratch.size());
}

namespace {
// Permuted LCP in text order (phi: the suffix that follows in SA): the
// values of Kasai's LCP with one pass over the text in order.
template <typename SA> void permutedLCP(const std::vector<uint32_t> &text, const SA &sa, uint32_t *plcp)
{
    const uint32_t n = static_cast<uint32_t>(text.size());
    constexpr uint32_t kLast = UINT32_MAX;
    // Both passes fetch ahead what they will touch at random.
    for (uint32_t r = 0; r + 1 < n; ++r) {
        if (r + kAhead < n)
            __builtin_prefetch(plcp + sa[r + kAhead], 1);
        plcp[static_cast<uint32_t>(sa[r])] = static_cast<uint32_t>(sa[r + 1]);
    }
    if (n)
        plcp[static_cast<uint32_t>(sa[n - 1])] = kLast;
    const uint32_t *t = text.data();
    uint32_t h = 0;
    for (uint32_t k = 0; k < n; ++k) {
        if (k + kAhead < n)
            __builtin_prefetch(t + plcp[k + kAhead]);
        uint32_t j = plcp[k];
        if (j == kLast) {
            h = 0;
            plcp[k] = 0;
            continue;
        }
        // The unique sentinel ends every match inside the text.
        while (t[k + h] == t[j + h])
            ++h;
        plcp[k] = h;
        if (h > 0)
            --h;
    }
}
} // namespace

std::vector<uint32_t> buildLCP(const std::vector<uint32_t> &text, const std::vector<int32_t> &sa)
{
    if (text.empty() || std::find(text.begin(), text.end(), 0) != text.end() - 1 || sa.size() != text.size())
        PA_THROW("text must end with the sentinel");
    BigArray<uint32_t> plcp(text.size());
    permutedLCP(text, sa, plcp.data());
    std::vector<uint32_t> lcp(plcp.size());
    for (size_t r = 0; r < lcp.size(); ++r)
        lcp[r] = plcp[static_cast<uint32_t>(sa[r])];
    return lcp;
}

struct CodeOutliner::Impl {
    std::vector<uint32_t> text;
    // PC of every text index (a separator's: its run's end) up to the end
    // of the search, recorded while feeding: cheaper than caching in idx2PC.
    std::vector<uint32_t> pcs;
    // Each run ends in a separator, made a symbol of its own for the search.
    std::vector<uint32_t> separators;
    std::vector<bool> sizeBits;
    std::map<InsnKey, uint32_t, InsnKeyLess> insnUIDs;
    std::map<uint32_t, uint32_t> idx2PC;
    std::map<uint32_t, uint32_t> addedRanges;
    uint32_t minSeqLen;
    uint32_t nextInsnUID = 1;
    OutlinerStats stats;
    bool verbose = false;
    std::ostream *out = &std::cout;

    // Search state.
    BigArray<int32_t> sa;
    std::vector<uint32_t> positions, occPCs; // reused by every evaluation
    // Pushed only by the walk; pointers to them are taken after it.
    BigArray<RepeatedSequence> seqs;
    // Candidates as evaluated: each sequence's positions, ascending; whether
    // each one is out.
    BigArray<uint32_t> candPos;
    std::vector<bool> removed; // a bit each: fewer fresh pages than a byte
    const GetOutlineInfoCB *getOutlineInfo = nullptr;

    explicit Impl(uint32_t minSeqLen) : minSeqLen(minSeqLen)
    {
        if (minSeqLen == 0)
            PA_THROW("minSeqLen != 0");
    }

    void add(uint32_t pc, const uint8_t *first, const uint8_t *last, const BitVector &bits,
             const std::vector<const Relocation *> &relocs);
    uint32_t insnPC(uint32_t index);
    void computeGain(RepeatedSequence &seq) const;
    void evaluate(uint32_t s, uint32_t r, uint32_t L);
    void walk(const BigArray<uint32_t> &plcp);
    void choose(BigArray<int32_t> &spare1, BigArray<uint32_t> &spare2);
    template <typename F> void forEachCandidate(const RepeatedSequence &seq, F f) const;
    void merge();
    void report(const ProcessRepeatedSequenceCB &process);
};

void CodeOutliner::Impl::add(uint32_t pc, const uint8_t *first, const uint8_t *last, const BitVector &bits,
                             const std::vector<const Relocation *> &relocs)
{
    static const char *const function = "addInsnSequence";
    if (first == last)
        PA_THROW_IN(function, "Empty instruction sequence");
    uint32_t bytes = static_cast<uint32_t>(last - first);
    uint32_t end = pc + bytes;
    if (end < bytes)
        PA_THROW_IN(function, "32-bit PC wrap-around");
    // The bits must describe exactly the bytes, or the walk below reads past them.
    uint64_t described = 0;
    for (uint32_t i = 0; i < bits.size(); ++i)
        described += bits.test(i) ? 4 : 2;
    if (described != bytes)
        PA_THROW_IN(function, "Instruction sizes do not match the sequence length");
    stats.bytes += bytes;
    auto next = addedRanges.lower_bound(pc);
    if (next != addedRanges.end() && next->first < end)
        PA_THROW_IN(function, "Overlapping instruction sequence");
    if (next != addedRanges.begin() && std::prev(next)->second > pc)
        PA_THROW_IN(function, "Overlapping instruction sequence");
    addedRanges.emplace(pc, end);

    uint32_t n = bits.size();
    if (n < minSeqLen) {
        stats.insns += n;
        return;
    }
    idx2PC[static_cast<uint32_t>(text.size())] = pc;
    uint32_t at = pc;
    const uint8_t *p = first;
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t len = bits.test(i) ? 4 : 2;
        InsnKey key;
        key.encoding = len == 4 ? uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 |
                                      uint32_t{p[3]} << 24
                                : uint32_t{p[0]} | uint32_t{p[1]} << 8;
        for (const Relocation *r : relocs) {
            uint32_t v = r->locationVMA();
            if (v >= at && v - at < len)
                key.relocs.push_back(r);
        }
        uint32_t &uid = insnUIDs.try_emplace(std::move(key), 0).first->second;
        if (uid == 0)
            uid = nextInsnUID++;
        text.push_back(uid);
        pcs.push_back(at);
        sizeBits.push_back(len == 4);
        at += len;
        p += len;
    }
    separators.push_back(static_cast<uint32_t>(text.size()));
    text.push_back(0);
    pcs.push_back(at);
    sizeBits.push_back(false);
    stats.insns += n;
    stats.considered += n;
    stats.uniqueInsns = nextInsnUID - 1;
}

uint32_t CodeOutliner::Impl::insnPC(uint32_t index)
{
    if (index < pcs.size())
        return pcs[index];
    auto it = idx2PC.upper_bound(index);
    if (it == idx2PC.begin())
        PA_THROW_IN("getInsnPC", "it != idx2PC.begin ()");
    --it;
    if (it->first == index)
        return it->second;
    uint32_t pc = it->second;
    for (uint32_t i = it->first; i < index; ++i)
        pc += sizeBits[i] ? 4 : 2;
    idx2PC.emplace_hint(std::next(it), index, pc);
    return pc;
}

void outliner_detail::computeGain(RepeatedSequence &seq, std::ostream *verbose)
{
    uint32_t oldSize = seq.numOccs * seq.seqBytes;
    uint32_t newSize = seq.numOccs * seq.info.callCost + seq.seqBytes + seq.info.returnOverhead;
    seq.gain = oldSize > newSize ? oldSize - newSize : 0;
    if (verbose)
        *verbose << "original size (0=disabled): " << oldSize << ", new size: " << newSize
                 << (seq.gain ? " +++" : "") << "\n\n";
}

void CodeOutliner::Impl::computeGain(RepeatedSequence &seq) const
{
    outliner_detail::computeGain(seq, verbose ? out : nullptr);
}

bool outliner_detail::resolveOverlaps(std::vector<uint32_t> &positions, uint32_t L)
{
    if (L == 1)
        return true;
    bool overlap = false;
    for (size_t i = 1; i < positions.size() && !overlap; ++i)
        overlap = positions[i] < positions[i - 1] + L;
    if (!overlap)
        return true;
    {
        bool row = true;
        for (size_t i = 1; i < positions.size() && row; ++i)
            row = positions[i] == positions[i - 1] + 1;
        if (row) {
            positions.resize(1);
        } else {
            // Conflicts through a sliding window over the sorted positions;
            // the most conflicted occurrence goes first, the earliest of equals.
            const size_t n = positions.size();
            std::vector<uint32_t> conflicts(n, 0);
            for (size_t i = 0, j = 0; i < n; ++i) {
                while (positions[j] + L <= positions[i])
                    ++j;
                conflicts[i] += static_cast<uint32_t>(i - j);
                for (size_t k = j; k < i; ++k)
                    ++conflicts[k];
            }
            std::vector<size_t> prev(n), next(n);
            for (size_t i = 0; i < n; ++i) {
                prev[i] = i - 1; // wraps for the first
                next[i] = i + 1;
            }
            std::vector<bool> alive(n, true);
            std::set<std::pair<int64_t, size_t>> byConflicts;
            for (size_t i = 0; i < n; ++i)
                if (conflicts[i])
                    byConflicts.emplace(-int64_t{conflicts[i]}, i);
            size_t left = n;
            auto drop = [&](size_t k) {
                if (conflicts[k] == 0)
                    return;
                byConflicts.erase({-int64_t{conflicts[k]}, k});
                if (--conflicts[k])
                    byConflicts.emplace(-int64_t{conflicts[k]}, k);
            };
            while (!byConflicts.empty()) {
                if (left == 2)
                    return false;
                size_t victim = byConflicts.begin()->second;
                byConflicts.erase(byConflicts.begin());
                alive[victim] = false;
                --left;
                for (size_t k = prev[victim]; k < n && positions[k] + L > positions[victim]; k = prev[k])
                    drop(k);
                for (size_t k = next[victim]; k < n && positions[victim] + L > positions[k]; k = next[k])
                    drop(k);
                if (prev[victim] < n)
                    next[prev[victim]] = next[victim];
                if (next[victim] < n)
                    prev[next[victim]] = prev[victim];
            }
            std::vector<uint32_t> kept;
            kept.reserve(left);
            for (size_t i = 0; i < n; ++i)
                if (alive[i])
                    kept.push_back(positions[i]);
            positions.swap(kept);
        }
    }

    return true;
}

void CodeOutliner::Impl::evaluate(uint32_t s, uint32_t r, uint32_t L)
{
    positions.assign(sa.begin() + s, sa.begin() + r + 1);
    // Suffixes that differ only in their runs' separators come in text order.
    if (!std::is_sorted(positions.begin(), positions.end()))
        std::sort(positions.begin(), positions.end());
    if (!resolveOverlaps(positions, L))
        return;

    RepeatedSequence seq;
    seq.numOccs = static_cast<uint32_t>(positions.size());
    seq.seqLen = L;
    occPCs.clear();
    for (uint32_t p : positions)
        occPCs.push_back(insnPC(p));
    uint32_t before = seq.numOccs, trimOffset = 0;
    if ((*getOutlineInfo)(seq.info, seq.seqLen, occPCs, seq.numOccs, trimOffset) != 0)
        PA_THROW_IN("operator()", "getOutlineInfoCB failure");
    if (seq.info.seqType == 0)
        PA_THROW_IN("getOutlineInfo", "getOutlineInfo() didn't set sequence type");
    if (uint64_t{seq.seqLen} + trimOffset > L || seq.numOccs > before)
        PA_THROW_IN("getOutlineInfo", "trimmed sequence larger or more occurrences");
    if (occPCs.size() != before ||
        before != static_cast<uint32_t>(std::count(occPCs.begin(), occPCs.end(), 0xFFFFFFFFu)) + seq.numOccs)
        PA_THROW_IN("getOutlineInfo", "inconsistent number of occurrences");
    if (seq.numOccs != before || seq.seqLen != L) {
        size_t kept = 0;
        for (size_t i = 0; i < occPCs.size() && kept < seq.numOccs; ++i)
            if (occPCs[i] != 0xFFFFFFFFu)
                positions[kept++] = positions[i] + trimOffset;
        positions.resize(kept);
    }
    seq.seqBytes = 0;
    if (seq.seqLen != 0 && !positions.empty())
        for (uint32_t i = 0; i < seq.seqLen; ++i)
            seq.seqBytes += sizeBits[positions[0] + i] ? 4 : 2;
    computeGain(seq);
    if (seq.gain == 0)
        return;
    seq.firstCandidate = static_cast<uint32_t>(candPos.size());
    seq.numCandidates = static_cast<uint32_t>(positions.size());
    seqs.push_back(std::move(seq));
    candPos.insert(candPos.end(), positions.begin(), positions.end());
}

void CodeOutliner::Impl::walk(const BigArray<uint32_t> &plcp)
{
    // Open intervals (length, start); their lengths grow towards the back.
    std::vector<std::pair<uint32_t, uint32_t>> ranges;
    const uint32_t n = static_cast<uint32_t>(plcp.size());
    for (uint32_t r = 0; r < n; ++r) {
        if (r + kAhead < n)
            __builtin_prefetch(&plcp[static_cast<uint32_t>(sa[r + kAhead])]);
        uint32_t v = plcp[static_cast<uint32_t>(sa[r])];
        if (v >= minSeqLen) {
            uint32_t start = r;
            bool extend = false;
            while (!ranges.empty()) {
                auto [L, s] = ranges.back();
                if (L == v) {
                    extend = true;
                    break;
                }
                if (L < v)
                    break;
                evaluate(s, r, L);
                ranges.pop_back();
                start = s;
            }
            if (!extend)
                ranges.emplace_back(v, start);
        } else if (!ranges.empty()) {
            for (const auto &[L, s] : ranges)
                evaluate(s, r, L);
            ranges.clear();
        }
    }
    if (!ranges.empty())
        PA_THROW_IN("repeatedSeqsFromLCP", "ranges not empty");
}

namespace {
void removeFrom(RepeatedSequence &seq, std::ostream *verbose)
{
    if (seq.numOccs > 0)
        --seq.numOccs;
    if (seq.numOccs >= 2)
        computeGain(seq, verbose);
    else
        seq.gain = 0;
}

} // namespace

namespace {
// The sweep over n candidates in the order of their positions (ties in the
// order they were found): candidate k is at pos(k), belongs to seq(k) and is
// out when removed(k) is set.
template <typename Pos, typename Seq, typename Removed>
void sweep(size_t n, Pos pos, Seq seq, Removed removed, std::ostream *verbose)
{
    auto loss = [](const RepeatedSequence &s) { return s.numOccs > 2 ? s.seqBytes - s.info.callCost : s.gain; };
    for (size_t k = 0; k < n; ++k) {
        if (removed(k))
            continue;
        RepeatedSequence &sk = seq(k);
        if (sk.gain == 0) {
            removed(k) = 1;
            continue;
        }
        uint64_t end = uint64_t{pos(k)} + sk.seqLen;
        for (size_t l = k + 1; l < n && pos(l) < end && !removed(k); ++l) {
            if (removed(l))
                continue;
            RepeatedSequence &sl = seq(l);
            // A candidate whose sequence can no longer be reported blocks nothing.
            if (sl.gain == 0) {
                removed(l) = 1;
                removeFrom(sl, verbose);
                continue;
            }
            uint32_t lk = loss(sk), ll = loss(sl);
            bool removeL;
            if (ll != lk)
                removeL = ll < lk;
            else
                removeL = sl.seqBytes < sk.seqBytes || (sl.seqBytes == sk.seqBytes && sl.numOccs <= sk.numOccs);
            removed(removeL ? l : k) = 1;
            removeFrom(removeL ? sl : sk, verbose);
        }
    }
}
} // namespace

void outliner_detail::chooseCandidates(std::vector<Candidate> &candidates, std::ostream *verbose)
{
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate &a, const Candidate &b) { return a.pos < b.pos; });
    std::vector<uint8_t> removed;
    for (const Candidate &c : candidates)
        removed.push_back(c.removed);
    sweep(
        candidates.size(), [&](size_t k) { return candidates[k].pos; },
        [&](size_t k) -> RepeatedSequence & { return *candidates[k].seq; },
        [&](size_t k) -> uint8_t & { return removed[k]; }, verbose);
    for (size_t k = 0; k < candidates.size(); ++k)
        candidates[k].removed = removed[k] != 0;
}

void CodeOutliner::Impl::choose(BigArray<int32_t> &spare1, BigArray<uint32_t> &spare2)
{
    // Stably by position: a counting sort over the text's positions, the
    // sequences taken in the order they were found. The suffix array and
    // the LCP, done with, lend their memory.
    const size_t total = candPos.size();
    if (total > INT32_MAX)
        PA_THROW_IN("findRepeatedSequences", "too many candidates");
    BigArray<int32_t> &start = spare1;
    start.assign(text.size(), 0); // no candidate starts at the sentinel
    for (uint32_t p : candPos)
        ++start[p + 1];
    for (size_t i = 1; i < start.size(); ++i)
        start[i] += start[i - 1];
    BigArray<uint32_t> &slot = spare2; // the candidate in each place of the sweep
    slot.assign(total, 0);
    for (uint32_t c = 0; c < total; ++c)
        slot[static_cast<uint32_t>(start[candPos[c]]++)] = c;
    BigArray<int32_t> &seqOf = spare1; // the sequence of each candidate
    seqOf.assign(total, 0);
    for (uint32_t si = 0; si < seqs.size(); ++si)
        std::fill_n(seqOf.begin() + seqs[si].firstCandidate, seqs[si].numCandidates, static_cast<int32_t>(si));
    removed.assign(total, false);
    sweep(
        total, [&](size_t k) { return candPos[slot[k]]; },
        [&](size_t k) -> RepeatedSequence & { return seqs[static_cast<uint32_t>(seqOf[slot[k]])]; },
        [&](size_t k) { return removed[slot[k]]; }, verbose ? out : nullptr);
}

template <typename F> void CodeOutliner::Impl::forEachCandidate(const RepeatedSequence &seq, F f) const
{
    auto own = [&](const RepeatedSequence &s) {
        for (uint32_t c = s.firstCandidate; c < s.firstCandidate + s.numCandidates; ++c)
            if (!removed[c])
                f(candPos[c]);
    };
    own(seq);
    for (const RepeatedSequence *j : seq.joined)
        own(*j);
}

void CodeOutliner::Impl::merge()
{
    std::map<uint32_t, std::vector<RepeatedSequence *>> byLen;
    for (RepeatedSequence &s : seqs)
        if (s.gain != 0)
            byLen[s.seqLen].push_back(&s);
    for (auto &[len, group] : byLen) {
        if (group.size() < 2)
            continue;
        std::map<std::vector<uint32_t>, std::vector<RepeatedSequence *>> byContent;
        std::vector<std::vector<uint32_t>> order;
        for (RepeatedSequence *s : group) {
            uint32_t live = 0, p = 0;
            forEachCandidate(*s, [&](uint32_t pos) {
                if (live++ == 0)
                    p = pos;
            });
            if (live == 0)
                continue;
            std::vector<uint32_t> content(text.begin() + p, text.begin() + p + len);
            auto &list = byContent[content];
            if (list.empty())
                order.push_back(content);
            list.push_back(s);
        }
        for (const auto &content : order) {
            auto &list = byContent[content];
            for (size_t i = 0; i < list.size(); ++i) {
                for (size_t j = i + 1; j < list.size();) {
                    RepeatedSequence *a = list[i], *b = list[j];
                    if (Arch::instance().sameOutlineInfo(a->info, b->info)) {
                        a->joined.push_back(b);
                        b->numOccs = 0;
                        b->gain = 0;
                        uint32_t live = 0;
                        forEachCandidate(*a, [&](uint32_t) { ++live; });
                        a->numOccs = live;
                        computeGain(*a);
                        list.erase(list.begin() + static_cast<ptrdiff_t>(j));
                    } else {
                        ++j;
                    }
                }
            }
        }
    }
}

void CodeOutliner::Impl::report(const ProcessRepeatedSequenceCB &process)
{
    for (const RepeatedSequence &s : seqs) {
        if (s.gain == 0)
            continue;
        std::vector<uint32_t> occPCs;
        forEachCandidate(s, [&](uint32_t pos) { occPCs.push_back(insnPC(pos)); });
        if (occPCs.size() < 2)
            PA_THROW_IN("findRepeatedSequences", "occPCs.size () >= 2");
        uint32_t count = static_cast<uint32_t>(occPCs.size());
        if (process(static_cast<int32_t>(s.info.seqType), static_cast<int32_t>(s.seqLen), occPCs, count) != 0)
            PA_THROW_IN("findRepeatedSequences", "processRepeatedSequenceCB failure");
        ++stats.seqs;
        stats.occs += count;
        stats.gain += s.gain;
    }
}

CodeOutliner::CodeOutliner(uint32_t minSeqLen) : impl_(std::make_unique<Impl>(minSeqLen)) {}
CodeOutliner::~CodeOutliner() = default;

void CodeOutliner::setVerbose(bool verbose)
{
    impl_->verbose = verbose;
}

void CodeOutliner::setOutput(std::ostream &out)
{
    impl_->out = &out;
}

void CodeOutliner::addInsnSequence(uint32_t pc, const uint8_t *first, const uint8_t *last, const BitVector &sizeBits,
                                   const std::vector<const Relocation *> &relocs)
{
    impl_->add(pc, first, last, sizeBits, relocs);
}

void CodeOutliner::addInsnSequence(uint32_t pc, const uint8_t *first, const uint8_t *last,
                                   const std::vector<const Relocation *> &relocs)
{
    BitVector bits;
    const Arch &arch = Arch::instance();
    for (const uint8_t *p = first; p < last;) {
        uint32_t len = arch.instructionLength({p, static_cast<size_t>(last - p)});
        if ((len != 2 && len != 4) || len > static_cast<size_t>(last - p))
            PA_THROW("Only 16- and 32-bit instructions are supported");
        bits.resize(bits.size() + 1);
        bits.set(bits.size() - 1, len == 4);
        p += len;
    }
    impl_->add(pc, first, last, bits, relocs);
}

void CodeOutliner::findRepeatedSequences(const GetOutlineInfoCB &getOutlineInfo,
                                         const ProcessRepeatedSequenceCB &process)
{
    Impl &m = *impl_;
    if (m.addedRanges.empty()) {
        *m.out << "No instructions specified, no outlining will be done.\n";
        return;
    }
    if (m.stats.uniqueInsns != m.nextInsnUID - 1)
        PA_THROW("stats.uniqueInsns == nextInsnUID - 1");
    auto start = std::chrono::steady_clock::now();
    for (uint32_t at : m.separators)
        m.text[at] = m.nextInsnUID++;
    m.separators = {};
    m.text.push_back(0);
    m.sizeBits.push_back(false);
    {
        // The LCP's memory serves the suffix array's construction first.
        BigArray<uint32_t> plcp(m.text.size());
        m.sa = suffixArray<BigArray<int32_t>>(m.text, m.nextInsnUID, plcp.data(), plcp.size());
        permutedLCP(m.text, m.sa, plcp.data());
        m.getOutlineInfo = &getOutlineInfo;
        // Not touched before it is needed.
        m.candPos.reserve(m.text.size());
        m.seqs.reserve(m.text.size() / 16);
        m.walk(plcp);
        m.stats.findElapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        m.choose(m.sa, plcp);
    }
    m.sa = {};
    m.merge();
    m.report(process);
    m.seqs = {};
    m.candPos = {};
    m.removed = {};
    m.pcs = {};
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start);
    m.stats.elapsed = static_cast<double>(ns.count()) / 1e9;
}

const OutlinerStats &CodeOutliner::stats() const
{
    return impl_->stats;
}

uint32_t CodeOutliner::getInsnPC(uint32_t index)
{
    return impl_->insnPC(index);
}

} // namespace pa
