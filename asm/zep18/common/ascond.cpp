// The conditional-assembly pass.
#include "ascond.h"

#include "alert.h"
#include "asexpr.h"
#include "asinput.h"
#include "asmodel.h"
#include "astokens.h"

namespace {

// Level states.
constexpr unsigned char ON = 1;
constexpr unsigned char OFF = 0;      // a later arm may switch it on
constexpr unsigned char DEAD = 255;   // an enclosing level is off, or an arm was taken

struct level_t {
    unsigned char state;
    bool taken;  // an arm of this chain was assembled
    bool linker; // the condition is not a constant: the linker decides
};

// Messages of the pass are placed at a node's C-source position.
// Both positions: messages of this pass may be placed by the reader's or
// by the node's.
void report_at(const as_node_t *n)
{
    src.cur_file = as_model.cur_file = n->n_cfile ? n->n_cfile : n->n_file;
    src.cur_line = as_model.cur_line = n->n_cfile ? n->n_cline : n->n_line;
}

// A false condition makes the linker pass over the rest of the module: it
// has no other arm to take.
void linker_arm(as_node_t *n, const char *what)
{
    report_at(n);
    alert(2232, what);
    n->n_flags |= AS_NODE_NOASM;
}

bool is_label(const as_node_t *n)
{
    return n->op_type == TK_NAME || n->op_type == TK_INTEGER;
}

} // namespace

void cond_psect(as_symbol_t *psect)
{
    as_psectlist_t *pl = psect->s_psect.p_list;
    if (!pl || pl->pl_head.n_next == &pl->pl_end || !psect->s_psect.p_conds)
        return;
    const char *saved_file = src.cur_file, *saved_node_file = as_model.cur_file;
    const uint64_t saved_line = src.cur_line, saved_node_line = as_model.cur_line;
    level_t lv[COND_MAX_DEPTH + 1] = {};
    unsigned depth = 0;
    lv[0] = {ON, true, false};
    // The IF of each open level: an unterminated one is reported where it
    // stands, not at a later input that the psect goes on into.
    const as_node_t *opener[COND_MAX_DEPTH + 1] = {};
    as_node_t *last = nullptr;
    bool stopped = false;
    for (as_node_t *n = pl->pl_head.n_next; n && n->op_type; n = n->n_next) {
        last = n;
        const level_t cur = lv[depth];
        switch (n->op_type) {
        case TK_IF: {
            if (depth == COND_MAX_DEPTH) {
                report_at(n);
                alert(1003);
                stopped = true;
                break;
            }
            as_value_t &c = n->n_op1.o_value;
            level_t &next = lv[++depth];
            opener[depth] = n;
            if (expr_is_const(&c)) {
                if (cur.state != ON)
                    next = {DEAD, false, false};
                else
                    next = {c.v_offs ? ON : OFF, c.v_offs != 0, false};
            } else {
                // the assembler keeps both arms under the enclosing state
                next = {cur.state == ON ? ON : DEAD, cur.state == ON, cur.state == ON};
                if (cur.state != ON)
                    n->n_flags |= AS_NODE_NOASM;
            }
            break;
        }
        case TK_ELSIF: {
            if (depth == 0) {
                report_at(n);
                alert(2223);
                break;
            }
            level_t &l = lv[depth];
            if (l.linker) {
                linker_arm(n, "ELSIF");
                break;
            }
            // an arm that cannot be taken leaves its condition to nobody
            if (l.state == DEAD || l.taken) {
                l.state = DEAD;
                n->n_flags |= AS_NODE_NOASM;
                break;
            }
            as_value_t &c = n->n_op1.o_value;
            if (expr_is_const(&c)) {
                l.state = c.v_offs ? ON : OFF;
                l.taken = c.v_offs != 0;
            } else {
                l = {ON, true, true};
            }
            break;
        }
        case TK_ELSE: {
            if (depth == 0) {
                report_at(n);
                alert(2222);
                break;
            }
            level_t &l = lv[depth];
            if (l.linker) {
                linker_arm(n, "ELSE");
                break;
            }
            if (l.state == DEAD)
                break;
            l.state = l.state == ON ? OFF : ON;
            l.taken = l.taken || l.state == ON;
            break;
        }
        case TK_ENDIF:
            if (depth == 0) {
                report_at(n);
                alert(1490);
            } else {
                depth--;
            }
            break;
        default:
            if (!is_label(n) && cur.state != ON)
                n->n_flags |= AS_NODE_NOASM;
            break;
        }
        if (stopped)
            break;
    }
    if (!stopped && depth > 0) {
        report_at(opener[depth] ? opener[depth] : last);
        alert(1489, psect->s_name);
    }
    src.cur_file = saved_file;
    src.cur_line = saved_line;
    as_model.cur_file = saved_node_file;
    as_model.cur_line = saved_node_line;
}

void cond_resolve()
{
    for (as_psectlist_t *pl : as_model.psects)
        cond_psect(pl->pl_psect);
}
