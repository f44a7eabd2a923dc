// An iteration guard: a count of steps against a limit, so that a pass
// that keeps finding work cannot run for ever.
#pragma once
#include <cstdint>

struct loopguard_t {
    uint64_t lg_count;
    uint64_t lg_limit;
};

loopguard_t loopguard_create(uint64_t limit);
// Counts one step; false once the count has gone past the limit.
bool loopguard_step(loopguard_t *g);
void loopguard_reset(loopguard_t *g);
uint64_t loopguard_count(const loopguard_t *g);
