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

    void clear()
    {
        chunks.clear();
        used = N;
    }
};
