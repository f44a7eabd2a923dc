// The installed table set, the shipped one unless a test installs another.
#include "cgen_format.h"
#include "cgen_tables.h"

const cgen_tables_t *cgen_tables = &cgen_tableSet;

namespace {

// Every nonterminal state's answer per operator, read once from the
// installed set's hash: the matcher asks for each candidate's operands,
// and a probe chain costs several cache lines. Made again after each
// install; the table sets are constant data.
constexpr uint32_t NSTATES = CGEN_LAST_NT + 1 - CGEN_FIRST_NT;
int16_t dense[NSTATES][CGEN_NOPS];
const cgen_tables_t *denseOf = nullptr;

// Out of line: the lookup itself stays a leaf without saved registers.
[[gnu::noinline, gnu::cold]] void buildDense()
{
    for (uint32_t s = 0; s < NSTATES; s++)
        for (uint32_t op = 0; op < CGEN_NOPS; op++)
            dense[s][op] = cgen_tables->transitions
                               ? static_cast<int16_t>(cgen_transitionIn(cgen_tables, s + CGEN_FIRST_NT, op))
                               : 0;
    denseOf = cgen_tables;
}

} // namespace

const cgen_tables_t *cgen_install(const cgen_tables_t *tables)
{
    const cgen_tables_t *old = cgen_tables;
    cgen_tables = tables ? tables : &cgen_tableSet;
    denseOf = nullptr;
    return old;
}

int cgen_transition(uint32_t state, uint32_t op)
{
    if (state < CGEN_FIRST_NT || state > CGEN_LAST_NT || op >= CGEN_NOPS)
        return cgen_transitionIn(cgen_tables, state, op);
    if (denseOf != cgen_tables)
        buildDense();
    return dense[state - CGEN_FIRST_NT][op];
}
