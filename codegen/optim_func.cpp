// The function record while the reader parses a body: made when the body
// opens, then one saved node list per simple statement. The trees are
// rebuilt from those lists whenever the whole-program pass asks.
#include "cgen.h"
#include "optim_func.h"

#include "alert.h"
#include "alloc.h"
#include "cg_pass.h"
#include "cg_settings.h"
#include "lex.h"
#include "lex_pragma.h"
#include "qvdebug.h"
#include "stmt_lower.h"
#include "trees_walk.h"

namespace {

// Prefix order of the walker: node, left, then arguments and right.
constexpr uint32_t WALK_PREFIX = 0214;

bool calledFromAsm(const sym_symbol_t *fn)
{
    return asmRefNames && fn->s_basename && hash_haskey(asmRefNames, fn->s_basename);
}

} // namespace

optim_func_t *beginFunction(sym_symbol_t *fn)
{
    DB_ASSERT(intlevel != 0);
    // Bodies are all read before the pointer graph is made complete.
    if (pointGraphCompleted)
        alert_fatal(1);
    fn->s_libnum = lexFuncLibnum();
    expand_beginFunction();
    auto *fp = static_cast<optim_func_t *>(alloc_zeroed(sizeof(optim_func_t)));
    fp->f_stmts = vec_new();
    fp->f_cands = vec_new();
    fp->f_candmoves = vec_new();
    fp->f_blocks = vec_new();
    fp->f_cfg = dag_new(nullptr);
    fp->f_labelfwd = matrix_new(1);
    fp->f_labelblk = matrix_new(1);
    fp->f_map3 = matrix_new(3);
    fp->f_usedregs = bitset_new();
    fp->f_blkregs = bitset_new();
    if (!fn->s_regs)
        fn->s_regs = bitset_new();
    fp->f_tracked = vec_new();
    fp->f_funcsym = fn;
    fn->s_func = fp;
    fp->f_levels = static_cast<uint16_t>(lex_pragma_state.intlevels | 1);
    fn->s_calls = callsNew(fn);
    if (int_isISR(fn) || (fn->s_storage == GLOBVAR && calledFromAsm(fn)))
        int_addFunction(fn);
    fp->f_intlevel = static_cast<uint16_t>(fp->f_intlevel | intlevel);
    fn->s_deflevels = fp->f_intlevel;
    fp->f_trees = vec_new();
    return fp;
}

trees_node_t *saveStmtNode(void *ctx, trees_node_t *tp, bool, bool, bool)
{
    vec_add(static_cast<vec_t *>(ctx), tp);
    if (tp->t_op == CALL && tp->t_left && tp->t_left->t_op == ID && tp->t_left->t_sym && lex_state.queryFuncs) {
        const char *name = symCallName(tp->t_left->t_sym);
        if (name && hash_haskey(lex_state.queryFuncs, name))
            tp->t_left->t_flag |= NODE_NOPROTO;
    }
    return tp;
}

void funcAddExpr(optim_func_t *fp, vec_t *nodes)
{
    trees_node_t *tree = nodeBuildFromList(nodes);
    for (uint32_t i = 0; i < vec_size(nodes); i++)
        nodeFree(static_cast<trees_node_t *>(vec_elementAt(nodes, i)));
    vec_clear(nodes);
    nodeExpandStmt(tree, nodes);
    // Collected in one vector kept for the run, each list then made to size:
    // a body keeps a list for every statement.
    static vec_t *walked = vec_new();
    for (uint32_t i = 0; i < vec_size(nodes); i++) {
        vec_clear(walked);
        nodeWalk(WALK_PREFIX, walked, static_cast<trees_node_t *>(vec_elementAt(nodes, i)), saveStmtNode, false,
                 false, true);
        vec_t *saved = vec_newSized(vec_size(walked));
        for (uint32_t k = 0; k < vec_size(walked); k++)
            vec_add(saved, vec_elementAt(walked, k));
        vec_add(fp->f_stmts, saved);
    }
    vec_free(nodes);
}

void funcAddTree(optim_func_t *fp, trees_node_t *tree)
{
    if (!fp->f_entrylabel && vec_size(fp->f_trees) == 0) {
        DB_ASSERT(tree && tree->t_op == LABEL);
        if (tree && tree->t_op == LABEL) {
            fp->f_entrylabel = tree;
            return;
        }
    }
    vec_add(fp->f_trees, tree);
}
