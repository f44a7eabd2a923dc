// Times one analysis of the program call graph (arcs from the trees,
// reentrancy, recursion, the reach sets) on generated programs, as the
// allocation loop runs it twice per iteration. Each function calls the two
// below it in a binary tree of calls; the time per function should stay
// about the same as the program grows. Target: under 20 us per function.
//   callgraph_bench [functions [runs]]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cg_interim.h"
#include "cg_settings.h"
#include "cmode.h"
#include "interrupts.h"
#include "lex.h"
#include "optim_calls.h"
#include "optim_func.h"
#include "sym.h"
#include "trees.h"

void cleanup(int status)
{
    exit(status);
}

const char *osd_tool_name()
{
    return "callgraph_bench";
}

namespace {

trees_node_t *node(uint32_t op, trees_node_t *l = nullptr, trees_node_t *r = nullptr)
{
    trees_node_t *n = nodeAlloc();
    n->t_op = op;
    n->t_left = l;
    n->t_right = r;
    return n;
}

trees_node_t *callOf(sym_symbol_t *callee)
{
    trees_node_t *id = node(ID);
    id->t_sym = callee;
    id->t_type = callee->s_type;
    trees_node_t *args = node(CALLARGS);
    trees_node_t *c = node(CALL, id, args);
    c->t_callsym = args->t_callsym = callee;
    return c;
}

double analyse(long count, int runs)
{
    cmode_reset();
    lex_reset();
    cg_settings_reset();
    cg_interim_reset();
    int_reset();
    sym_reset();
    symInit();
    data_stack_model = STACK_COMPILED;
    intlevel = 1;
    lex_state.funclist = vec_new();
    sym_type_t *fn = typeParse("(v");
    std::vector<sym_symbol_t *> fs;
    for (long i = 0; i < count; i++) {
        sym_symbol_t *f = symFindOrCreate(i ? ("_f" + std::to_string(i)).c_str() : "_main");
        f->s_type = fn;
        f->s_basename = f->s_lexname;
        f->s_storage = GLOBVAR;
        f->s_paramlist = vec_new();
        f->s_autolist = vec_new();
        beginFunction(f);
        vec_add(lex_state.funclist, f);
        fs.push_back(f);
    }
    for (long i = 0; i < count; i++)
        for (long j : {2 * i + 1, 2 * i + 2})
            if (j < count)
                vec_add(fs[i]->s_func->f_trees, callOf(fs[j]));
    const auto t0 = std::chrono::steady_clock::now();
    for (int r = 0; r < runs; r++)
        callGraphAnalyse();
    const auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::micro>(t1 - t0).count() / runs;
}

} // namespace

int main(int argc, char **argv)
{
    const long largest = argc > 1 ? atol(argv[1]) : 8000;
    const int runs = argc > 2 ? atoi(argv[2]) : 5;
    for (long n = largest / 8; n <= largest; n *= 2) {
        const double us = analyse(n, runs);
        printf("%6ld functions: %9.0f us per analysis, %6.2f us per function\n", n, us, us / n);
    }
    return 0;
}
