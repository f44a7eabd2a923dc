// Times the outliner's repeated-sequence search against divsufsort on the
// same megabyte: a stream of 512 Ki instruction words in runs of 1 to 64, a
// fifth of the runs copies of earlier ones, whole or in part; then 16 Ki
// copies of one 32-instruction run. Each scenario runs in a child of its
// own so that its peak memory can be read. Times are processor time.
#include <divsufsort.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <cstdio>
#include <cstdlib>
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

void scenario(const char *name, const Runs &runs)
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

    double perInsn = grown * 1024.0 / st.considered;
    printf("%s: %u insns, %u seqs, %u occs, gain %u bytes, digest %016llx\n", name, st.insns, st.seqs, st.occs,
           st.gain, static_cast<unsigned long long>(digest));
    printf("  divsufsort on %zu bytes: %.4f s\n", bytes.size(), reference);
    printf("  suffix array + LCP:      %.4f s (%s)\n", saLcp, saLcp <= reference ? "within" : "OVER");
    // The search clocks its steps on the wall; their share of its processor
    // time is what a loaded machine leaves comparable.
    double find = st.elapsed > 0 ? search * st.findElapsed / st.elapsed : 0;
    printf("  ... + walk, in search:   %.4f s (%s)\n", find, find <= reference ? "within" : "OVER");
    printf("  whole search:            %.4f s (%s twice divsufsort)\n", search,
           search <= 2 * reference ? "within" : "OVER");
    printf("  peak memory growth:      %.1f bytes per instruction (%s 64)\n", perInsn,
           perInsn <= 64 ? "within" : "OVER");
}

} // namespace

int main()
{
    struct {
        const char *name;
        Runs (*make)();
    } scenarios[] = {{"mixed stream", mixedStream}, {"16 Ki copies of one run", copiesOfOneRun}};
    for (const auto &s : scenarios) {
        fflush(stdout);
        pid_t child = fork();
        if (child == 0) {
            scenario(s.name, s.make());
            fflush(stdout);
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            return 1;
    }
    return 0;
}
