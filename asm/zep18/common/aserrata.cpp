// Errata NOPs: the walk over a code psect and the repair of the skips that
// an inserted word would otherwise be the victim of.
#include "aserrata.h"

#include <deque>
#include <set>

#include "asexpr.h"
#include "asnode.h"
#include "astokens.h"
#include "regtrack.h"
#include "stringcache.h"

namespace {

constexpr uint32_t REACHABLE = 0x0008; // the optimiser's reachable bit
constexpr int64_t NOP_WORD = 0xFFFF;

struct errata_state_t {
    uint64_t count = 0;
    std::deque<as_dataitem_t> items; // the data lists of the inserted words
} es;

bool is_end(const as_node_t *n)
{
    return !n || n->op_type == 0;
}

// Nodes that the walk passes over when it looks for the next instruction
// or data word.
bool passed_over(const as_node_t *n)
{
    return n->op_type == TK_NAME || n->op_type == TK_SET || n->op_type == TK_EQU || (n->n_flags & AS_NODE_NOASM);
}

as_node_t *next_real(as_node_t *n)
{
    as_node_t *x = n->n_next;
    while (!is_end(x) && passed_over(x))
        x = x->n_next;
    return x;
}

as_node_t *prev_real(as_node_t *n)
{
    as_node_t *x = n->n_prev;
    while (!is_end(x) && passed_over(x))
        x = x->n_prev;
    return is_end(x) ? nullptr : x;
}

// A new node placed after pos, with the position and listing state of
// its neighbour (not the lexer's state at the end of the input).
as_node_t *place(as_node_t *pos, as_node_t *n, const as_node_t *like)
{
    n->n_flags = REACHABLE | (like->n_flags & AS_NODE_NOLIST);
    n->n_file = like->n_file;
    n->n_line = like->n_line;
    n->n_cfile = like->n_cfile;
    n->n_cline = like->n_cline;
    n->n_dbgsrc = like->n_dbgsrc;
    n->n_callstack = like->n_callstack;
    node_set_macro(n, nullptr);
    node_link_after(pos, n);
    return n;
}

// The neighbour whose position a node inserted after pos takes.
const as_node_t *neighbour(const as_node_t *pos)
{
    return is_end(pos->n_next) ? pos : pos->n_next;
}

as_node_t *insert_nop(as_node_t *pos)
{
    as_node_t *n = node_new();
    n->op_type = TK_DB;
    n->n_subop = 2;
    as_dataitem_t *item = &es.items.emplace_back();
    item->d_value = expr_const(NOP_WORD);
    n->n_data = item;
    node_set_comment(n, strcache_dup("; assembler added errata NOP"));
    return place(pos, n, neighbour(pos));
}

void insert_bra(as_node_t *skip, as_node_t *label)
{
    as_node_t *n = node_new();
    n->op_type = TK_BRA;
    n->n_subop = 0xD000;
    n->n_op1.o_kind = AS_OPND_CODE;
    n->n_op1.o_value = expr_name(label->n_sym);
    if (label->n_sym->s_uses < 0xFFFF)
        label->n_sym->s_uses++;
    place(skip, n, skip);
    node_add_ref(n, label);
}

// A skip directly before an inserted word would pass over the word and
// run the instruction X it used to pass over. The skip is made to pass
// over a bra to Y instead (inverted where an inverse exists), or, for the
// compares, to choose between a bra to X and a bra to Y.
void repair_skip(as_node_t *nop)
{
    as_node_t *skip = prev_real(nop);
    if (!skip || !opt_isSkip(skip))
        return;
    as_node_t *x = next_real(nop);
    if (is_end(x))
        return; // nothing left to pass over
    as_node_t *y = next_real(x);
    as_node_t *ly = node_label_before(y);
    node_add_ref(skip, ly);
    const uint16_t op = skip->n_subop & 0xFC00, rest = skip->n_subop & 0x03FF;
    const uint16_t inverse = skip->op_type == TK_SKIPF ? opt_countingInverse(op) : 0;
    if (skip->op_type == TK_BTFSX) {
        skip->n_subop ^= 0x1000;
        insert_bra(skip, ly);
    } else if (inverse) {
        skip->n_subop = static_cast<uint16_t>(inverse | rest);
        insert_bra(skip, ly);
    } else {
        insert_bra(skip, ly);
        insert_bra(skip, node_label_before(x));
    }
}

// An errata NOP directly before node r, unless r is one.
void nop_before(as_node_t *r)
{
    if (!r || errata_isNop(r) || !r->n_prev)
        return;
    repair_skip(insert_nop(r->n_prev));
}

} // namespace

bool errata_wanted(uint32_t mask)
{
    return (mask & 0x4001) != 0;
}

bool errata_isNop(const as_node_t *n)
{
    if (is_end(n) || n->op_type != TK_DB || n->n_subop != 2 || !n->n_data)
        return false;
    const as_value_t &v = n->n_data->d_value;
    return expr_is_const(&v) && v.v_offs == NOP_WORD;
}

void opt_errataNops(as_symbol_t *psect)
{
    as_psectlist_t *pl = psect ? psect->s_psect.p_list : nullptr;
    if (!pl)
        return;
    // Labels that a node of this psect jumps to or calls: the others that
    // are global are entry labels. The bras of the repairs aim at labels
    // of their own, never global ones.
    std::set<const as_node_t *> referenced;
    for (as_node_t *n = pl->pl_head.n_next; !is_end(n); n = n->n_next)
        if (const as_node_t *t = node_branch_target(n))
            referenced.insert(t);
    for (as_node_t *n = pl->pl_head.n_next; !is_end(n); n = n->n_next) {
        if (n->n_flags & AS_NODE_NOASM)
            continue;
        switch (n->op_type) {
        case TK_RETURN: case TK_RETLW: {
            // A label followed by data (a table after the last return)
            // must keep pointing at the data: the word then goes right
            // after the return.
            as_node_t *r = next_real(n);
            if (is_end(r) || !opt_isInstruction(r)) {
                if (!errata_isNop(r))
                    insert_nop(n);
            } else {
                nop_before(r);
            }
            break;
        }
        case TK_GOTO: case TK_CALL: {
            as_node_t *t = node_branch_target(n);
            if (t && t->n_id && t->n_next && !errata_isNop(next_real(t)))
                repair_skip(insert_nop(t));
            break;
        }
        case TK_NAME: {
            const as_symbol_t *s = n->n_sym;
            // an entry label is one that code follows; a global table
            // label keeps pointing at its data
            as_node_t *r = next_real(n);
            if (s && (s->s_flags & AS_SYM_GLOBAL) && !(s->s_flags & AS_SYM_UNDEF) && !referenced.count(n) &&
                !is_end(r) && opt_isInstruction(r))
                nop_before(r);
            break;
        }
        default:
            break;
        }
    }
}

uint64_t errata_run(const std::vector<as_symbol_t *> &code_psects)
{
    for (as_symbol_t *ps : code_psects)
        opt_errataNops(ps);
    // Counted once all are in: a word inserted at a target the walk had
    // passed already counts as well.
    uint64_t count = 0;
    for (as_symbol_t *ps : code_psects) {
        if (!ps || !ps->s_psect.p_list)
            continue;
        for (as_node_t *n = ps->s_psect.p_list->pl_head.n_next; !is_end(n); n = n->n_next)
            count += !(n->n_flags & AS_NODE_NOASM) && errata_isNop(n);
    }
    es.count = count;
    return count;
}

uint64_t errata_count()
{
    return es.count;
}

void errata_reset()
{
    es = errata_state_t{};
}
