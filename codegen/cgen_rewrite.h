// Tree rewriting: subtrees that the rewrite rules match are replaced by
// the p1 text of the rule, read back through the p1 reader.
#pragma once
#include "trees.h"

// The tree to use instead of the statement (possibly the same node).
// simplified: the tree is the simplifier's result at its fixed point (a
// run of nodeOptimize left it as it found it), not simplified again first.
trees_node_t *nodeRewrite(trees_node_t *tree, bool simplified = false);
// One rewrite somewhere in the tree; none when nothing matched.
trees_node_t *rewriteOnce(trees_node_t *tree);
// The rule text with its escapes replaced; valid until the next call.
const char *expandRewrite(trees_node_t *node, const char *tmpl);
