// Inlining of functions with -O: calls of functions whose psect has the
// inline flag, and with -auto_inline calls of very small functions, become
// copies of the callee's body; callees nobody calls any more are then
// removed unless they have to stay.
#pragma once
#include <vector>

#include "asmodel.h"

// Node flag of the nodes the inliner made.
constexpr uint32_t AS_NODE_INLINED = 0x4000;

enum inline_strictness_t { INLINE_LOOSE, INLINE_STRICT };

struct inline_options_t {
    bool auto_inline;                // -auto_inline
    std::vector<const char *> kept;  // -B: functions kept even when every call was inlined
};
extern inline_options_t inline_opts;

// An ordinary code psect: class CODE, a "text" name not beginning
// "swtext", none of note, abs and ovrld, and "pa" in its optim list when it
// has one.
bool opt_isCodePsect(const as_symbol_t *psect);

// The verdict of strictness on the psect, computed once per strictness.
// With a name, a psect with the inline flag that fails gets warning 1433.
bool opt_canInline(inline_strictness_t strictness, as_symbol_t *psect, const char *name);
bool opt_isInlineCall(as_node_t *n);
// Sets the callee's keep flag when true.
bool opt_isAutoInlineCall(as_node_t *n);
// Replaces the call *at by a copy of its callee; *at becomes the node
// after the copy. True when the copy holds further candidates.
bool opt_inlineCall(as_node_t **at);
bool opt_copyBody(as_node_t *first, as_node_t *a, as_node_t *b);
void opt_copyNode(as_node_t *to, const as_node_t *from);
void opt_inlinePsect(as_symbol_t *psect);

// The driver's inlining step over every psect: the layout and references
// first, the inliner over every psect, the keep flags of callees that are
// still reached from elsewhere, and the removal of the other inlined
// psects from code_psects with their nodes.
void inline_run(std::vector<as_symbol_t *> &code_psects);

void inline_reset();
