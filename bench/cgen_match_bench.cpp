// Times instruction selection: matching and expanding statements of byte
// arithmetic through W with the test rule set, about a million nodes.
//   cgen_match_bench [statements]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "alert.h"
#include "cg_emit.h"
#include "cg_interim.h"
#include "cg_settings.h"
#include "cg_target.h"
#include "cgen.h"
#include "cmode.h"
#include "lex.h"
#include "mach.h"
#include "mtoy_tables.h"
#include "regs.h"
#include "sym.h"
#include "trees.h"

void cleanup(int status)
{
    exit(status);
}

const char *osd_tool_name()
{
    return "cgen_match_bench";
}

namespace {

size_t written;

// Counts the bytes and drops the text, so that no file output enters the timing.
void discard(const char *, size_t n)
{
    written += n;
}

trees_node_t *node(uint32_t op, sym_type_t *type, trees_node_t *l = nullptr, trees_node_t *r = nullptr)
{
    trees_node_t *n = nodeAlloc();
    n->t_op = op;
    n->t_type = type;
    n->t_left = l;
    n->t_right = r;
    return n;
}

// The node takes its type from the symbol, so s_type must be set before the first call.
trees_node_t *id(sym_symbol_t *s)
{
    trees_node_t *n = node(ID, s->s_type);
    n->t_sym = s;
    return n;
}

} // namespace

int main(int argc, char **argv)
{
    const long count = argc > 1 ? atol(argv[1]) : 200000;
    cmode_reset();
    lex_reset();
    cg_settings_reset();
    cg_interim_reset();
    sym_reset();
    symInit();
    cgen_install(&mtoy_tableSet);
    regReset();
    mach_regSetup();
    emit_setWriter(discard);
    emit_setPsectCheck([](bool) {});
    sym_type_t *uc = typeParse("uc");
    sym_symbol_t *x = symFindOrCreate("_x"), *y = symFindOrCreate("_y");
    for (sym_symbol_t *s : {x, y}) {
        s->s_type = uc;
        s->s_basename = s->s_lexname;
        s->s_storage = GLOBVAR;
    }
    // x = y + 1 and x = y - x: five nodes each.
    std::vector<trees_node_t *> trees;
    size_t nodes = 0;
    for (long i = 0; i < count; i++) {
        trees_node_t *rhs;
        // Odd statements subtract x from y, even ones add the constant 1, so the matcher meets
        // both a constant and a variable as right operand.
        if (i & 1) {
            rhs = node(MINUS, uc, id(y), id(x));
        } else {
            trees_node_t *one = node(CONST, uc);
            one->t_val = 1;
            rhs = node(PLUS, uc, id(y), one);
        }
        trees.push_back(node(ASSIGN, uc, id(x), rhs));
        // The assignment, its target, the operator and the operator's two operands: the default
        // 200000 statements make 1000000 nodes.
        nodes += 5;
    }
    // The trees are all built before the clock starts, so that node allocation stays out of the
    // figure and only the genExpr calls are timed.
    const auto start = std::chrono::steady_clock::now();
    for (trees_node_t *t : trees)
        genExpr(t);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The rate is nodes over seconds, scaled to millions: 1000000 nodes in 0.5 s print as 2.00.
    printf("%zu nodes in %ld statements, %zu bytes of code, in %.3f s: %.2f million nodes/s\n", nodes, count, written,
           s, nodes / s / 1e6);
    return 0;
}
