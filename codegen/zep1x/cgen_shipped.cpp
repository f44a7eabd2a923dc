// The installed table set, the shipped one unless a test installs another.
#include "cgen_format.h"
#include "cgen_tables.h"

const cgen_tables_t *cgen_tables = &cgen_tableSet;

const cgen_tables_t *cgen_install(const cgen_tables_t *tables)
{
    const cgen_tables_t *old = cgen_tables;
    cgen_tables = tables ? tables : &cgen_tableSet;
    return old;
}

int cgen_transition(uint32_t state, uint32_t op)
{
    return cgen_transitionIn(cgen_tables, state, op);
}
