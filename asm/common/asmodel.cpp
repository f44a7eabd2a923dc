// The program-wide state of the assembler's model and the psect lists.
#include "asmodel.h"

as_model_t as_model;

namespace {
// Every list made, so that a reset can free them.
std::vector<as_psectlist_t *> all_lists;
} // namespace

as_psectlist_t *as_new_psectlist(as_symbol_t *psect)
{
    as_psectlist_t *pl = new as_psectlist_t{};
    pl->pl_psect = psect;
    pl->pl_head.n_psect = psect;
    pl->pl_end.n_psect = psect;
    pl->pl_head.n_next = &pl->pl_end;
    pl->pl_end.n_prev = &pl->pl_head;
    all_lists.push_back(pl);
    as_model.psects.push_back(pl);
    return pl;
}

void as_model_reset()
{
    // the side records of the head and end nodes go with the others in node_reset
    for (as_psectlist_t *pl : all_lists)
        delete pl;
    all_lists.clear();
    as_model = as_model_t{};
}
