/*
 * Counts steps in a structure the caller holds: with a limit of 3, three steps pass and the fourth
 * fails.
 */
#include "loopguard.h"

loopguard_t loopguard_create(uint64_t limit)
{
    return loopguard_t{0, limit};
}

bool loopguard_step(loopguard_t *g)
{
    // Stops at the maximum, since a wrap to 0 would let a spent guard pass again.
    if (g->lg_count != UINT64_MAX)
        g->lg_count++;
    return g->lg_count <= g->lg_limit;
}

void loopguard_reset(loopguard_t *g)
{
    g->lg_count = 0;
}

uint64_t loopguard_count(const loopguard_t *g)
{
    return g->lg_count;
}
