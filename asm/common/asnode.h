// The psect node lists: nodes from a block allocator with a free list,
// insertion and removal, labels in front of nodes, the references of
// every label, removal of labels nobody refers to, and the comment lines
// of the source that travel with the nodes.
#pragma once
#include <cstdint>
#include <cstdio>

#include "asmodel.h"

// What the grammar is in when a node is made.
struct node_context_t {
    uint32_t callstack;
    as_macro_t *macro;
    uint32_t dbgsrc; // 1 C, 2 assembly
    bool listing;    // -L: listing-line records are kept
    bool optimize;   // -O: then they are not
    uint32_t asmopt; // the ASMOPT state byte, ORed into the flags of grammar nodes
    bool cline_follows; // "line #": grammar nodes take the physical line as C line
};
extern node_context_t node_ctx;

constexpr unsigned NODE_BLOCK = 64;

as_node_t *node_new();
void node_insert_after(as_node_t *pos, as_node_t *n);
void node_link_after(as_node_t *pos, as_node_t *n);
void node_unlink(as_node_t *n);
bool node_delete(as_node_t *n);
as_node_t *node_label_before(as_node_t *n);
void node_add_ref(as_node_t *referrer, as_node_t *label);
void node_drop_ref(as_node_t *referrer, as_node_t *label);
// Appends a node to a psect's list, before its end node.
void node_append(as_symbol_t *psect, as_node_t *n);

// A goto, branch or call: an instruction that names a code address.
bool node_is_jump(const as_node_t *n);
// Past the last node of a psect's list.
inline bool node_list_end(const as_node_t *n) { return !n || (n->op_type == 0 && !n->n_next); }
// The label node that a branch or call names, or null. The optimiser may
// put its own rule in place.
typedef as_node_t *(*node_target_fn)(const as_node_t *n);
as_node_t *node_branch_target(const as_node_t *n);
void node_set_target_rule(node_target_fn fn);

void psect_build_refs(as_symbol_t *psect);
void psect_drop_refs(as_symbol_t *psect);
unsigned psect_remove_unused_labels(as_symbol_t *psect);
bool label_delete(as_node_t *label);

// Comment lines.
void comment_line(const char *text);
void comments_drop_pending();
void comments_to_psect(as_symbol_t *psect);
void node_copy_comments(const as_node_t *from, as_node_t *to);
void node_replace_comments(as_node_t *to, const as_node_t *from);
void node_free_comments(as_node_t *n);
void node_for_each_comment(const as_node_t *n, void (*fn)(const char *line, void *ctx), void *ctx);
bool node_has_comments(const as_node_t *n);
// Copies the ";!" summary comments to out; for a listing each loses its
// ";!" and is also written to rlf when that is given.
void summary_comments_write(FILE *out, bool listing, FILE *rlf = nullptr);

// The listing-line records, in reading order.
size_t node_listline_count();
const as_listline_t *node_listline(size_t i);

// Frees every node and record, for tests.
void node_reset();

// The fields of a node's side record: null while it has none.
inline const char *node_text(const as_node_t *n) { return n->n_x ? n->n_x->x_text : nullptr; }
inline const char *node_comment(const as_node_t *n) { return n->n_x ? n->n_x->x_comment : nullptr; }
inline as_macro_t *node_macro(const as_node_t *n) { return n->n_x ? n->n_x->x_macro : nullptr; }
inline std::vector<const char *> *node_comment_lines(const as_node_t *n) { return n->n_x ? n->n_x->x_lines : nullptr; }
inline std::vector<as_node_t *> *node_refs(const as_node_t *n) { return n->n_x ? n->n_x->x_refs : nullptr; }
// The node's side record, made when it has none.
as_nodex_t *node_extra(as_node_t *n);
void node_set_text(as_node_t *n, const char *text);
void node_set_comment(as_node_t *n, const char *comment);
void node_set_macro(as_node_t *n, as_macro_t *macro);
