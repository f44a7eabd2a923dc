// One row of a set-algebra table: two operands and what each operation
// gives for them.
#pragma once
#include <vector>

template <typename M>
struct AlgebraCase {
    const char *name;
    std::vector<M> a, b;
    std::vector<M> uni, inter, diff, sym;
    bool not_subset, contains_all, intersects, equal;
};
