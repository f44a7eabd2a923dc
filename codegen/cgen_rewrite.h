// Tree rewriting: subtrees that the rewrite rules match are replaced by
// the p1 text of the rule, read back through the p1 reader.
#pragma once
#include "trees.h"

// The tree to use instead of the statement (possibly the same node).
trees_node_t *nodeRewrite(trees_node_t *tree);
// One rewrite somewhere in the tree; none when nothing matched.
trees_node_t *rewriteOnce(trees_node_t *tree);
// The rule text with its escapes replaced; valid until the next call.
const char *expandRewrite(trees_node_t *node, const char *tmpl);
