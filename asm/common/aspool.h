// Records of one type in large chunks: a chunk is allocated once for
// thousands of records, where a deque allocated a small node for every few
// (their allocation was a visible share of the time on large inputs).
// Records never move. clear frees them all; rewind keeps the chunks and
// takes records from the first again, for values that live only a while.
#pragma once
#include <cstddef>
#include <memory>
#include <vector>

template <typename T, size_t N = 4096>
struct as_pool_t {
    std::vector<std::unique_ptr<T[]>> chunks;
    size_t chunk = 0; // the chunk records are taken from
    size_t used = N;  // in that chunk

    // A value-initialised record.
    T *take()
    {
        if (used == N) {
            if (chunk + 1 < chunks.size()) {
                chunk++;
            } else {
                // Not value-initialised here: pages are touched as records are taken.
                chunks.emplace_back(new T[N]);
                chunk = chunks.size() - 1;
            }
            used = 0;
        }
        T *p = &chunks[chunk][used++];
        *p = T{};
        return p;
    }

    // Calls fn on every record taken since the last rewind, in the order taken.
    template <typename F> void each(F fn)
    {
        for (size_t c = 0; c < chunks.size() && c <= chunk; c++)
            for (size_t i = 0, n = c < chunk ? N : used; i < n; i++)
                fn(chunks[c][i]);
    }

    void rewind()
    {
        chunk = 0;
        used = chunks.empty() ? N : 0;
    }

    void clear()
    {
        chunks.clear();
        chunk = 0;
        used = N;
    }
};
