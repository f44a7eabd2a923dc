// A bounded, repeatable mutation run of a fuzz target, for compilers
// without a fuzzing engine: every seed once, then random edits of them.
// The driver of each target builds its seeds and calls fuzz_smoke_run.
#pragma once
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

// argv[1], when given, is the number of mutated inputs; the arguments after
// it are seed files, taken with the driver's own seeds.
inline int run(int argc, char **argv, std::vector<bytes_t> seeds, const bytes_t &special,
               unsigned long iterations = 20000)
{
    if (argc > 1)
        iterations = strtoul(argv[1], nullptr, 10);
    for (int i = 2; i < argc; i++) {
        seeds.emplace_back();
        if (!read_file(argv[i], seeds.back())) {
            fprintf(stderr, "cannot read seed file %s\n", argv[i]);
            return 1;
        }
    }
    for (const bytes_t &s : seeds)
        LLVMFuzzerTestOneInput(s.data(), s.size());
    rng_t r;
    for (unsigned long i = 0; i < iterations && !seeds.empty(); i++) {
        bytes_t in = mutate(r, seeds[i % seeds.size()], special);
        LLVMFuzzerTestOneInput(in.data(), in.size());
    }
    printf("%lu inputs\n", iterations + seeds.size());
    return 0;
}

} // namespace fuzz_smoke
