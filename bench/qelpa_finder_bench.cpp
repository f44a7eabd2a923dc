// Times the outliner's repeated-sequence search against divsufsort on the
// same megabyte: a stream of 512 Ki instruction words in runs of 1 to 64, a
// fifth of the runs copies of earlier ones, whole or in part; then 16 Ki
// copies of one 32-instruction run. Each run of a scenario is a child of its
// own, so that its peak memory can be read and its pages are fresh; the
// figures are the median over the runs (argument 1, default 5) with their
// spread. Times are processor time.
#include <divsufsort.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <map>
#include <random>
#include <vector>

#include "pa/CodeOutliner.h"

namespace {

// Processor time of this thread: the machine may be shared.
struct Clock {
    using time_point = double;
    static double now()
    {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
    }
};
using Runs = std::vector<std::vector<uint16_t>>;

double seconds(Clock::time_point from)
{
    return Clock::now() - from;
}

Runs mixedStream()
{
    std::mt19937 rng(20261217);
    Runs runs;
    size_t words = 0;
    while (words < 512 * 1024) {
        size_t len = 1 + rng() % 64;
        std::vector<uint16_t> run;
        if (!runs.empty() && rng() % 5 == 0) {
            const std::vector<uint16_t> &from = runs[rng() % runs.size()];
            size_t start = rng() % from.size();
            size_t n = 1 + rng() % (from.size() - start);
            run.assign(from.begin() + static_cast<long>(start), from.begin() + static_cast<long>(start + n));
        } else {
            for (size_t i = 0; i < len; ++i)
                run.push_back(static_cast<uint16_t>(rng()));
        }
        if (words + run.size() > 512 * 1024)
            run.resize(512 * 1024 - words);
        words += run.size();
        runs.push_back(std::move(run));
    }
    return runs;
}

Runs copiesOfOneRun()
{
    std::mt19937 rng(7);
    std::vector<uint16_t> run;
    for (int i = 0; i < 32; ++i)
        run.push_back(static_cast<uint16_t>(rng()));
    return Runs(16 * 1024, run);
}

std::vector<uint8_t> bytesOf(const Runs &runs)
{
    std::vector<uint8_t> b;
    for (const auto &run : runs)
        for (uint16_t w : run) {
            b.push_back(static_cast<uint8_t>(w));
            b.push_back(static_cast<uint8_t>(w >> 8));
        }
    return b;
}

// The output array is the caller's, as the search's arrays are its own:
// both are made inside the clock (fresh pages cost alike on either side).
double divsufsortSeconds(const std::vector<uint8_t> &bytes)
{
    auto start = Clock::now();
    std::vector<saidx_t> sa(bytes.size());
    if (divsufsort(bytes.data(), sa.data(), static_cast<saidx_t>(bytes.size())) != 0) {
        fprintf(stderr, "divsufsort failed\n");
        exit(1);
    }
    return seconds(start);
}

// The symbol text the finder builds: symbols by first appearance, one
// separator after each run, the sentinel last.
std::vector<uint32_t> symbolText(const Runs &runs, uint32_t &maxSymbol)
{
    std::map<uint16_t, uint32_t> ids;
    std::vector<uint32_t> text;
    for (const auto &run : runs) {
        if (run.size() < 2)
            continue;
        for (uint16_t w : run)
            text.push_back(ids.try_emplace(w, static_cast<uint32_t>(ids.size() + 1)).first->second);
        text.push_back(0);
    }
    uint32_t next = static_cast<uint32_t>(ids.size() + 1);
    for (uint32_t &s : text)
        if (s == 0)
            s = next++;
    text.push_back(0);
    maxSymbol = next;
    return text;
}

long peakKiB()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// One run's figures, sent from the child to the parent.
struct Figures {
    uint32_t insns, seqs, occs, gain;
    uint64_t digest;
    size_t bytes;
    double reference, saLcp, find, search, perInsn;
};

Figures scenario(const Runs &runs)
{
    std::vector<uint8_t> bytes = bytesOf(runs);
    uint32_t maxSymbol = 0;
    std::vector<uint32_t> text = symbolText(runs, maxSymbol);

    long before = peakKiB();
    pa::CodeOutliner outliner(2);
    uint32_t pc = 0;
    for (const auto &run : runs) {
        pa::BitVector bits;
        bits.resize(static_cast<uint32_t>(run.size()));
        const uint8_t *first = bytes.data() + pc;
        outliner.addInsnSequence(pc, first, first + 2 * run.size(), bits, {});
        pc += static_cast<uint32_t>(2 * run.size());
    }
    // A digest of every question and every answer: a faster search must give
    // the same ones in the same order.
    uint64_t digest = 1469598103934665603ull;
    auto mix = [&digest](uint64_t v) { digest = (digest ^ v) * 1099511628211ull; };
    auto price = [&mix](pa::OutlineInfo &info, uint32_t &seqLen, std::vector<uint32_t> &pcs, uint32_t &,
                        uint32_t &) {
        mix(seqLen);
        for (uint32_t pc : pcs)
            mix(pc);
        info = {4, 4, 2};
        return 0;
    };
    auto take = [&mix](int32_t type, int32_t seqLen, const std::vector<uint32_t> &pcs, uint32_t count) {
        mix(static_cast<uint64_t>(type) << 32 | static_cast<uint32_t>(seqLen));
        mix(count);
        for (uint32_t pc : pcs)
            mix(pc);
        return 0;
    };
    auto start = Clock::now();
    outliner.findRepeatedSequences(price, take);
    double search = seconds(start);
    long grown = peakKiB() - before;
    const pa::OutlinerStats &st = outliner.stats();

    start = Clock::now();
    std::vector<int32_t> sa = pa::buildSuffixArray(text, maxSymbol);
    std::vector<uint32_t> lcp = pa::buildLCP(text, sa);
    double saLcp = seconds(start);
    double reference = divsufsortSeconds(bytes);

    Figures f{};
    f.insns = st.insns;
    f.seqs = st.seqs;
    f.occs = st.occs;
    f.gain = st.gain;
    f.digest = digest;
    f.bytes = bytes.size();
    f.reference = reference;
    f.saLcp = saLcp;
    // The search clocks its steps on the wall; their share of its processor
    // time is what a loaded machine leaves comparable.
    f.find = st.elapsed > 0 ? search * st.findElapsed / st.elapsed : 0;
    f.search = search;
    f.perInsn = grown * 1024.0 / st.considered;
    return f;
}

// Median, least and greatest of one figure over the runs.
struct Spread {
    double median, least, most;
};
template <typename F> Spread spreadOf(const std::vector<Figures> &all, F figure)
{
    std::vector<double> v;
    for (const Figures &f : all)
        v.push_back(figure(f));
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return {n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2, v.front(), v.back()};
}

// A time and its ratio to divsufsort in the same run, against a bound on the ratio.
void timeLine(const char *what, const std::vector<Figures> &all, double Figures::*time, double bound)
{
    Spread t = spreadOf(all, [time](const Figures &f) { return f.*time; });
    Spread r = spreadOf(all, [time](const Figures &f) { return f.*time / f.reference; });
    printf("  %-24s %.4f s (%.4f-%.4f), %.2fx divsufsort (%.2f-%.2f; %s %gx)\n", what, t.median, t.least, t.most,
           r.median, r.least, r.most, r.median <= bound ? "within" : "OVER", bound);
}

bool report(const char *name, const std::vector<Figures> &all)
{
    const Figures &f = all.front();
    for (const Figures &g : all)
        if (g.digest != f.digest || g.seqs != f.seqs || g.occs != f.occs || g.gain != f.gain) {
            fprintf(stderr, "%s: runs disagree\n", name);
            return false;
        }
    printf("%s: %u insns, %u seqs, %u occs, gain %u bytes, digest %016llx\n", name, f.insns, f.seqs, f.occs,
           f.gain, static_cast<unsigned long long>(f.digest));
    printf("  %zu runs: median (least-greatest)\n", all.size());
    Spread d = spreadOf(all, [](const Figures &g) { return g.reference; });
    printf("  %-24s %.4f s (%.4f-%.4f) on %zu bytes\n", "divsufsort:", d.median, d.least, d.most, f.bytes);
    timeLine("suffix array + LCP:", all, &Figures::saLcp, 1);
    timeLine("... + walk, in search:", all, &Figures::find, 1);
    timeLine("whole search:", all, &Figures::search, 2);
    Spread m = spreadOf(all, [](const Figures &g) { return g.perInsn; });
    printf("  %-24s %.1f bytes per instruction (%.1f-%.1f; %s 64)\n", "peak memory growth:", m.median, m.least,
           m.most, m.median <= 64 ? "within" : "OVER");
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    int runs = argc > 1 ? atoi(argv[1]) : 5;
    if (runs < 1) {
        fprintf(stderr, "usage: qelpa_finder_bench [runs]\n");
        return 2;
    }
    struct {
        const char *name;
        Runs (*make)();
    } scenarios[] = {{"mixed stream", mixedStream}, {"16 Ki copies of one run", copiesOfOneRun}};
    for (const auto &s : scenarios) {
        std::vector<Figures> all;
        for (int r = 0; r < runs; ++r) {
            int fds[2];
            if (pipe(fds) != 0)
                return 1;
            fflush(stdout);
            pid_t child = fork();
            if (child == 0) {
                close(fds[0]);
                Figures f = scenario(s.make());
                _exit(write(fds[1], &f, sizeof f) == static_cast<ssize_t>(sizeof f) ? 0 : 1);
            }
            close(fds[1]);
            Figures f{};
            ssize_t got = read(fds[0], &f, sizeof f);
            close(fds[0]);
            int status = 0;
            waitpid(child, &status, 0);
            if (got != static_cast<ssize_t>(sizeof f) || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
                return 1;
            all.push_back(f);
        }
        if (!report(s.name, all))
            return 1;
    }
    return 0;
}
