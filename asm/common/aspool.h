// Records of one type that live until a reset, in large chunks: a chunk
// is allocated once for thousands of records, where a deque allocated a
// small node for every few (their allocation was a visible share of the
// time on large inputs). Records never move; clear frees them all.
#pragma once
#include <cstddef>
#include <memory>
#include <vector>

template <typename T, size_t N = 4096>
struct as_pool_t {
    std::vector<std::unique_ptr<T[]>> chunks;
    size_t used = N; // in the last chunk

    // A value-initialised record.
    T *take()
    {
        if (used == N) {
            // Not value-initialised here: pages are touched as records are taken.
            chunks.emplace_back(new T[N]);
            used = 0;
        }
        T *p = &chunks.back()[used++];
        *p = T{};
        return p;
    }

    // Calls fn on every record taken, in the order taken.
    template <typename F> void each(F fn)
    {
        for (size_t c = 0; c < chunks.size(); c++)
            for (size_t i = 0, n = c + 1 < chunks.size() ? N : used; i < n; i++)
                fn(chunks[c][i]);
    }

    void clear()
    {
        chunks.clear();
        used = N;
    }
};
