// The installed table set, the shipped one unless a test installs another.
#include <vector>

#include "cgen_format.h"
#include "cgen_tables.h"

const cgen_tables_t *cgen_tables = &cgen_tableSet;

// Every nonterminal state's answer per operator, read once from the
// installed set's hash: a probe chain costs several cache lines. The
// packed first fields of every record, made like it. Made again after each
// install; the table sets are constant data.
constexpr uint32_t NSTATES = CGEN_LAST_NT + 1 - CGEN_FIRST_NT;
int16_t cgen_dense[NSTATES][CGEN_NOPS];
const cgen_tables_t *cgen_denseOf = nullptr;
const cgen_tables_t *cgen_quickOf = nullptr;
const cgen_quick_t *cgen_quickRows = nullptr;
uint32_t cgen_installs = 0;

namespace {

std::vector<cgen_quick_t> quick;

[[gnu::noinline, gnu::cold]] void buildDense()
{
    for (uint32_t s = 0; s < NSTATES; s++)
        for (uint32_t op = 0; op < CGEN_NOPS; op++)
            cgen_dense[s][op] = cgen_tables->transitions
                                    ? static_cast<int16_t>(cgen_transitionIn(cgen_tables, s + CGEN_FIRST_NT, op))
                                    : 0;
    cgen_denseOf = cgen_tables;
}

[[gnu::noinline, gnu::cold]] void buildQuick()
{
    // The last entry stays zero: the record of a number beyond the set.
    quick.assign(cgen_tables->patternCount + 1, cgen_quick_t{});
    for (uint32_t k = 0; k < cgen_tables->patternCount; k++) {
        const cgen_pattern_t &p = cgen_tables->patterns[k];
        quick[k] = {p.modeMask, p.op, p.leftState, p.rightState};
    }
    cgen_quickRows = quick.data();
    cgen_quickOf = cgen_tables;
}

} // namespace

const cgen_tables_t *cgen_install(const cgen_tables_t *tables)
{
    const cgen_tables_t *old = cgen_tables;
    cgen_tables = tables ? tables : &cgen_tableSet;
    cgen_denseOf = nullptr;
    cgen_quickOf = nullptr;
    cgen_installs++;
    return old;
}

int cgen_transitionMade(uint32_t state, uint32_t op)
{
    if (state >= CGEN_SINGLE) {
        // Pattern k alone: its operator from the packed fields.
        const uint32_t k = state - CGEN_SINGLE;
        return cgen_singleTransition(k, cgen_tables->patternCount, cgen_quick(k)->op, op);
    }
    if (state < CGEN_FIRST_NT || state > CGEN_LAST_NT || op >= CGEN_NOPS)
        return cgen_transitionIn(cgen_tables, state, op);
    if (cgen_denseOf != cgen_tables)
        buildDense();
    return cgen_dense[state - CGEN_FIRST_NT][op];
}

const cgen_quick_t *cgen_quickMade(uint32_t k)
{
    if (cgen_quickOf != cgen_tables)
        buildQuick();
    return cgen_quick(k);
}
