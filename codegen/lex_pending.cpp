// Stand-ins, weak so that the real ones win once they are linked in: the
// function record of a body, and the classification and sizing of the
// globals. Each keeps the reader going without doing the work.
#include "alloc.h"
#include "cg_pass.h"
#include "lex.h"
#include "sym.h"
#include "trees.h"

[[gnu::weak]] optim_func_t *beginFunction(sym_symbol_t *)
{
    return static_cast<optim_func_t *>(alloc_zeroed(1));
}

[[gnu::weak]] void funcAddExpr(optim_func_t *, vec_t *nodes)
{
    for (uint32_t i = 0; i < vec_size(nodes); i++)
        nodeFree(static_cast<trees_node_t *>(vec_elementAt(nodes, i)));
    vec_free(nodes);
}

[[gnu::weak]] void lexFlushAllocList() {}

// Arrays of scalars only: the values of the outer group times the element.
[[gnu::weak]] uint32_t initSize(sym_symbol_t *sym)
{
    sym_type_t *t = typeUnqual(sym->s_type);
    if (!t || t->t_item != T_ARRAY)
        return typeSize(sym->s_type);
    uint32_t values = 0;
    int depth = 0;
    for (trees_node_t *c = sym->s_init; c; c = c->t_right) {
        const uint32_t op = c->t_left ? c->t_left->t_op : EMPTY;
        if (op == LABEL)
            depth++;
        else if (op == EMPTY)
            depth--;
        else if (depth == 1)
            values++;
    }
    return values * typeSize(t->t_sub);
}
