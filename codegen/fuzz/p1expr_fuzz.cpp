// Fuzz target for the p1 token and expression reader: any text must give
// prefix lists that form whole trees, numbered messages or a fatal stop;
// the trees are built, simplified, walked (or lowered as statements) and
// freed again.
#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "alert.h"
#include "cg_emit.h"
#include "cg_interim.h"
#include "cg_settings.h"
#include "cmode.h"
#include "fold.h"
#include "lex.h"
#include "stmt_lower.h"
#include "sym.h"
#include "trees.h"
#include "trees_walk.h"
#include "cg_fuzz_support.h"

namespace {

using cgfuzz::running;
using cgfuzz::stopped;

void reset()
{
    static bool made = false;
    cgfuzz::quietMessages(1000000);
    if (!made) {
        cgfuzz::startCodegen();
        made = true;
    }
    cmode_reset();
    cmode_set("ovc");
    lex_state.pushedback = nullptr;
    lex_state.comment = nullptr;
    lex_state.level = 0;
    lex_state.labelkey = 1;
    longLongLevel = 0;
    foldDepth = 0; // a fatal stop may leave the simplifier entered
}

trees_node_t *visit(void *, trees_node_t *tp, bool, bool, bool)
{
    return tp;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string text;
    reset();
    lex_input_t in = cgfuzz::textInput(text, data, size);
    vec_t *nodes = vec_new();
    if (setjmp(stopped) == 0) {
        running = true;
        for (int i = 0; i < 64 && *in.text; i++) {
            vec_clear(nodes);
            lexReadExpr(&in, nodes);
            trees_node_t *tree = nodeBuildFromList(nodes);
            optLevel = (i & 1) ? 9 : 1; // both sets of rules
            tree = nodeOptimize(tree);
            if (i & 2) {
                vec_t *stmts = vec_new();
                nodeExpandStmt(tree, stmts);
                for (uint32_t k = 0; k < vec_size(stmts); k++)
                    nodeFreeTree(static_cast<trees_node_t *>(vec_elementAt(stmts, k)));
                vec_free(stmts);
                continue;
            }
            tree = nodeWalk(266, nullptr, tree, visit, false, false, true);
            nodeFreeTree(tree);
        }
    }
    running = false;
    vec_free(nodes);
    return 0;
}
