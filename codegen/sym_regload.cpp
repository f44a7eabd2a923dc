// The small trees that bring a register-held symbol into its register and
// store a register-passed parameter into memory.
#include "alert.h"
#include "cg_interim.h"
#include "cg_pass.h"
#include "cg_settings.h"
#include "cg_target.h"
#include "lex.h"
#include "qvdebug.h"
#include "regs.h"
#include "sym.h"
#include "trees.h"

namespace {

constexpr uint64_t S2_LOADED = 0x4;
constexpr uint64_t S2_STORED = 0x100000000ull;

// The node takes its type from the left side, the destination; the right side's type is neither
// compared nor converted here.
trees_node_t *assignNode(trees_node_t *left, trees_node_t *right)
{
    trees_node_t *n = nodeAlloc();
    n->t_op = ASSIGN;
    n->t_left = left;
    n->t_right = right;
    n->t_type = left->t_type;
    return n;
}

} // namespace

trees_node_t *doload(sym_symbol_t *s, uint32_t r)
{
    trees_node_t *empty = nodeAlloc();
    empty->t_op = EMPTY;
    empty->t_type = type_void;
    // Both tests are needed: a symbol marked loaded but held in a register other than r still gets
    // a load. The bit is read here, not set.
    if ((s->s_flags2 & S2_LOADED) && s->s_reg == r)
        return empty;
    nodeFree(empty);
    if (!suppress_output) {
        sdb_line();
        sdb_symbol(s, 3);
        if (asmComments)
            emit("; %s loaded to %s\n", symName(s), regName(r));
    }
    return cg_interim.reduceExpr(assignNode(nodeNewReg(s, r), nodeNewSym(s)));
}

trees_node_t *dostore(sym_symbol_t *s, uint32_t r)
{
    const uint32_t line = lex_state.curline;
    if (!suppress_output) {
        sdb_line();
        sdb_symbol(s, 2);
        if (asmComments)
            emit(";%s stored from %s\n", symName(s), regName(r));
    }
    // Marked even when output is suppressed; that switch covers only the debug records and the
    // listing comment.
    s->s_flags2 |= S2_STORED;
    if (s->s_storage == STOR_PARAM) {
        sym_symbol_t *top = symTopOwner(s);
        sym_symbol_t *fn = top ? top->s_owner : nullptr;
        if (fn && typeUnqual(fn->s_type) && typeUnqual(fn->s_type)->t_item == T_FTN) {
            DB_ASSERT(fn->s_autolist != NULL);
            if (!fn->s_autolist)
                fn->s_autolist = vec_new();
            // The scan compares pointers, so a parameter stored twice still has one entry in the
            // function's list.
            bool there = false;
            for (uint32_t i = 0; i < vec_size(fn->s_autolist) && !there; i++)
                there = vec_elementAt(fn->s_autolist, i) == s;
            if (!there)
                vec_add(fn->s_autolist, s);
        }
    }
    trees_node_t *t = cg_interim.reduceExpr(assignNode(nodeNewSym(s), nodeNewReg(s, r)));
    // Puts back the line number read on entry, so nothing called in between can leave the caller
    // on another source line.
    lex_state.curline = line;
    return t;
}
