// The ZEP18 side of procedural abstraction: instruction classes, the
// instructions that must not run inside a called procedure, and the node
// makers of the optimiser.
#include <cstring>

#include "aspa.h"
#include "asmtext.h"
#include "asnode.h"
#include "asopt.h"
#include "assfr.h"
#include "assym.h"
#include "astokens.h"
#include "encode.h"
#include "regtrack.h"
#include "stringcache.h"

namespace {

pa_kind_t kind(const as_node_t *n)
{
    switch (n->op_type) {
    case TK_NAME: return PA_LABEL;
    case TK_GOTO: case TK_BRA: case TK_BCOND: return PA_JUMP;
    case TK_RETURN: case TK_RETLW: return PA_RETURN;
    case TK_CALL: case TK_RCALL: case TK_CALLW: return PA_CALL;
    default: break;
    }
    if (opt_isSkip(n))
        return PA_SKIP;
    return opt_isInstruction(n) ? PA_PLAIN : PA_BARRIER;
}

bool is_nop(const as_node_t *n)
{
    return n->op_type == TK_NOOPND && (n->n_subop == 0 || (n->n_subop & 0xF000) == 0xF000);
}

// The return-address stack and the program counter belong to the caller.
bool stack_register(const as_operand_t *op)
{
    if ((op->o_kind & 0xFF) != AS_OPND_FILE)
        return false;
    const int k = sfr_kind(op);
    return k >= static_cast<int>(SFR_TOSU) && k <= static_cast<int>(SFR_PCL);
}

bool movable(const as_node_t *n)
{
    switch (n->op_type) {
    case TK_TRAP: case TK_TRET: case TK_DBOP: case TK_SETCNT: case TK_PUSHPOP: case TK_ADDULNK:
        return false; // addulnk and subulnk return
    default: break;
    }
    if (kind(n) == PA_CALL || is_nop(n))
        return false;
    return !stack_register(&n->n_op1) && !stack_register(&n->n_op2);
}

std::string text(const as_node_t *n)
{
    std::string s = asmtext_node(n, ASMTEXT_BARE);
    while (!s.empty() && s.back() == '\n')
        s.pop_back();
    return s;
}

as_node_t *named_label(const char *name)
{
    // a name the source defined already keeps its own label
    while (as_symbol_t *old = sym_find(name))
        if (old->s_labnode || !(old->s_flags & AS_SYM_UNDEF))
            name = strcache_printf("%s_", name);
        else
            break;
    as_symbol_t *s = sym_lookup(name);
    s->s_flags &= ~(AS_SYM_UNDEF | AS_SYM_EXTERN);
    return opt_labelNode(s);
}

} // namespace

const pa_target_t pa_zep18 = {
    kind, movable, is_nop, opt_target, text, enc_size_psect, opt_newLabel, named_label, opt_newCall, opt_newGoto,
    opt_newReturn,
};
