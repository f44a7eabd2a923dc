// A bounded, repeatable mutation run of a fuzz target, for compilers
// without a fuzzing engine: every seed once, then random edits of them.
// The driver of each target builds its seeds and calls fuzz_smoke_run.
#pragma once
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace fuzz_smoke {

using bytes_t = std::vector<uint8_t>;

struct rng_t {
    uint64_t s = 0x9E3779B97F4A7C15ull;
    uint32_t next()
    {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return static_cast<uint32_t>(s >> 16);
    }
    uint32_t below(size_t n) { return n ? static_cast<uint32_t>(next() % n) : 0; }
};

// One to eight edits: changed, inserted and deleted bytes, a cut, a run
// copied elsewhere, and bytes the target's format finds interesting.
inline bytes_t mutate(rng_t &r, const bytes_t &seed, const bytes_t &special)
{
    bytes_t b = seed;
    const unsigned edits = 1 + r.below(8);
    for (unsigned i = 0; i < edits; i++) {
        switch (r.below(6)) {
        case 0:
            if (!b.empty())
                b[r.below(b.size())] = static_cast<uint8_t>(r.next());
            break;
        case 1:
            if (!b.empty() && !special.empty())
                b[r.below(b.size())] = special[r.below(special.size())];
            break;
        case 2:
            b.insert(b.begin() + r.below(b.size() + 1), static_cast<uint8_t>(r.next()));
            break;
        case 3:
            if (!b.empty())
                b.erase(b.begin() + r.below(b.size()));
            break;
        case 4:
            b.resize(r.below(b.size() + 1));
            break;
        case 5: {
            if (b.size() < 2)
                break;
            size_t from = r.below(b.size()), to = r.below(b.size()), n = 1 + r.below(16);
            for (size_t k = 0; k < n && from + k < b.size() && to + k < b.size(); k++)
                b[to + k] = b[from + k];
            break;
        }
        }
    }
    return b;
}

// The whole of a seed file; false when it cannot be read.
inline bool read_file(const char *path, bytes_t &out)
{
    FILE *f = fopen(path, "rb");
    if (!f)
        return false;
    out.clear();
    for (int c; (c = getc(f)) != EOF;)
        out.push_back(static_cast<uint8_t>(c));
    bool ok = !ferror(f);
    fclose(f);
    return ok;
}

// Seconds a run may take, QV8_FUZZ_SMOKE_SECONDS when set (0: no limit).
// On a slow or loaded machine (two cores, sanitizers) the run stops early
// and passes when nothing failed so far, instead of running past the
// test's timeout.
inline double budget_seconds()
{
    const char *e = getenv("QV8_FUZZ_SMOKE_SECONDS");
    if (e && *e) {
        char *end;
        double v = strtod(e, &end);
        if (*end == 0 && v >= 0)
            return v;
    }
    return 20.0;
}

// argv[1], when given, is the number of mutated inputs; the arguments after
// it are seed files, taken with the driver's own seeds. The run ends at that
// count or at the time budget, whichever comes first; the seeds always run.
inline int run(int argc, char **argv, std::vector<bytes_t> seeds, const bytes_t &special,
               unsigned long iterations = 20000)
{
    using clock = std::chrono::steady_clock;
    if (argc > 1)
        iterations = strtoul(argv[1], nullptr, 10);
    for (int i = 2; i < argc; i++) {
        seeds.emplace_back();
        if (!read_file(argv[i], seeds.back())) {
            fprintf(stderr, "cannot read seed file %s\n", argv[i]);
            return 1;
        }
    }
    const double budget = budget_seconds();
    const clock::time_point start = clock::now();
    double slowest = 0;
    auto one = [&](const bytes_t &in) {
        clock::time_point t = clock::now();
        LLVMFuzzerTestOneInput(in.data(), in.size());
        double d = std::chrono::duration<double>(clock::now() - t).count();
        if (d > slowest)
            slowest = d;
    };
    for (const bytes_t &s : seeds)
        one(s);
    rng_t r;
    unsigned long done = 0;
    bool stopped = false;
    for (; done < iterations && !seeds.empty(); done++) {
        // The clock is read every 16 inputs, which costs nothing measurable.
        if (budget > 0 && (done & 15) == 0 &&
            std::chrono::duration<double>(clock::now() - start).count() >= budget) {
            stopped = true;
            break;
        }
        one(mutate(r, seeds[done % seeds.size()], special));
    }
    printf("%lu inputs in %.1f s, slowest %.3f s%s\n", done + seeds.size(),
           std::chrono::duration<double>(clock::now() - start).count(), slowest,
           stopped ? " (time budget reached)" : "");
    return 0;
}

} // namespace fuzz_smoke
