// The psect node lists and the comment lines.
#include "asnode.h"
#include "sanitizer.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <type_traits>
#include <vector>

#include "alert.h"
#include "asinput.h"
#include "aspool.h"
#include "assym.h"
#include "astokens.h"
#include "osdep.h"
#include "stringcache.h"

// Makes, links and recycles the nodes of the psect lists and carries the source's comment lines
// along with them. node_new takes a node from as_model.free_nodes, refilled a block at a time by
// new_block, and stamps it with the state of src and node_ctx; node_delete clears it and puts it
// back with id 0. Texts, comments, macros and references live in a side record that node_extra
// makes on demand. Comment lines wait in as_model.pending_comments until the next node_new takes
// them. psect_build_refs has to run before psect_remove_unused_labels, since a label without
// recorded references counts as unused.
node_context_t node_ctx = {0, nullptr, 2, false, false, 0, false};

namespace {

// Node blocks are carved from large mapped regions: their pages come zeroed,
// so a node needs no clearing before its first use, and huge pages keep the
// page faults of a big source few.
[[maybe_unused]] constexpr size_t REGION_SIZE = size_t{8} << 20;
static_assert(std::is_trivially_default_constructible_v<as_node_t> && std::is_trivially_copyable_v<as_node_t>,
              "a zeroed region must hold valid nodes");

struct region_t {
    char *base;
    size_t size;
};

struct nodes_t {
    std::vector<as_node_t *> blocks;
    std::vector<region_t> regions;
    char *next = nullptr; // unused part of the newest region
    char *end = nullptr;
    std::deque<as_listline_t> listlines;
    as_pool_t<as_nodex_t> extras; // side records: never moved, freed with the nodes
    node_target_fn target = node_branch_target;
    FILE *summary = nullptr;
    char *summary_name = nullptr;
} nd;

// NODE_BLOCK zeroed nodes.
as_node_t *new_block()
{
    [[maybe_unused]] constexpr size_t bytes = sizeof(as_node_t) * NODE_BLOCK;
#ifdef QV8_ADDRESS_SANITIZER
    // The leak checker looks for pointers in heap blocks, not in mapped
    // regions: the vectors a node holds would look lost.
    return new as_node_t[NODE_BLOCK]();
#else
    if (static_cast<size_t>(nd.end - nd.next) < bytes) {
        // Twice the size, so that an aligned region lies inside.
        void *p = mmap(nullptr, 2 * REGION_SIZE, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        // Without a region the block comes from the heap, value-initialised so that it is zeroed
        // as well; in_region later tells the two kinds apart.
        if (p == MAP_FAILED)
            return new as_node_t[NODE_BLOCK]();
        auto *raw = static_cast<char *>(p);
        // Rounds up to a multiple of 8 MiB. With raw at 0x300000 the sum is 0xAFFFFF and base
        // becomes 0x800000: 5 MiB are given back in front, 3 MiB behind, and 8 MiB stay.
        auto *base = reinterpret_cast<char *>((reinterpret_cast<uintptr_t>(raw) + REGION_SIZE - 1) & ~(REGION_SIZE - 1));
        if (base > raw)
            munmap(raw, static_cast<size_t>(base - raw));
        munmap(base + REGION_SIZE, static_cast<size_t>(raw + 2 * REGION_SIZE - (base + REGION_SIZE)));
#ifdef MADV_HUGEPAGE
        madvise(base, REGION_SIZE, MADV_HUGEPAGE);
#endif
        nd.regions.push_back({base, REGION_SIZE});
        nd.next = base;
        nd.end = base + REGION_SIZE;
    }
    auto *block = reinterpret_cast<as_node_t *>(nd.next);
    nd.next += bytes;
    return block;
#endif
}

bool in_region(const as_node_t *block)
{
    const char *p = reinterpret_cast<const char *>(block);
    for (const region_t &r : nd.regions)
        if (p >= r.base && p < r.base + r.size)
            return true;
    return false;
}

// Frees the two vectors and resets the side record in place. The record itself stays in nd.extras,
// so its pointers must become null: node_reset visits the records again and would free the vectors
// twice.
void clear_node(as_node_t *n)
{
    if (n->n_x) {
        delete n->n_x->x_lines;
        delete n->n_x->x_refs;
        *n->n_x = as_nodex_t{};
    }
    *n = as_node_t{};
}

void append_comments(as_node_t *to, const std::vector<const char *> &lines)
{
    if (lines.empty())
        return;
    std::vector<const char *> *&to_lines = node_extra(to)->x_lines;
    if (!to_lines)
        to_lines = new std::vector<const char *>;
    to_lines->insert(to_lines->end(), lines.begin(), lines.end());
}

// Either records where a listing line begins or passes on a C position. In a listing without
// optimisation a node gets a record only when its file or line differs from the newest record, so
// three nodes of one source line yield one record, held by the first. Otherwise a node without a C
// file inherits file and line from pos.
void give_position(as_node_t *pos, as_node_t *n)
{
    if (node_ctx.listing && !node_ctx.optimize) {
        const bool same = !nd.listlines.empty() && nd.listlines.back().l_line == src.file_line &&
                          nd.listlines.back().l_file == src.cur_file;
        if (!same && src.cur_file && *src.cur_file && src.file_line) {
            nd.listlines.push_back({src.cur_file, src.file_line, n, src.line_offset});
        }
    } else if (!n->n_cfile && pos) {
        n->n_cfile = pos->n_cfile;
        n->n_cline = pos->n_cline;
    }
}

} // namespace

as_node_t *node_new()
{
    as_node_t *n = as_model.free_nodes;
    if (n) {
        // a node on the free list is clear but for the chain
        as_model.free_nodes = n->n_prev;
        as_model.free_count--;
        n->n_prev = nullptr;
    } else {
        as_node_t *block = new_block();
        nd.blocks.push_back(block);
        // The first 63 nodes go on the free list and the last is used at once. Each is pushed in
        // front, so later calls hand out block[62], then block[61].
        for (unsigned i = 0; i + 1 < NODE_BLOCK; i++) {
            block[i].n_prev = as_model.free_nodes;
            as_model.free_nodes = &block[i];
            as_model.free_count++;
        }
        n = &block[NODE_BLOCK - 1];
    }
    n->n_file = src.cur_file;
    n->n_line = src.cur_line;
    if (src.c_line) {
        n->n_cfile = src.c_file;
        n->n_cline = src.c_line;
    } else if (src.vflag) {
        n->n_cfile = src.cur_file;
        n->n_cline = src.cur_line;
    }
    if (!as_model.pending_comments.empty()) {
        node_extra(n)->x_lines = new std::vector<const char *>(as_model.pending_comments);
        as_model.pending_comments.clear();
    }
    if (!src.listing)
        n->n_flags |= AS_NODE_NOLIST;
    if (src.line_volatile)
        n->n_flags |= AS_NODE_VOLATILE;
    if (src.line_volsfr)
        n->n_flags |= AS_NODE_NOOPT;
    if (src.line_cannotated) {
        n->n_flags |= AS_NODE_CANNOTATED;
        if (n->n_cfile) {
            n->n_file = n->n_cfile;
            n->n_line = n->n_cline;
        }
    }
    n->n_callstack = node_ctx.callstack;
    if (node_ctx.macro)
        node_set_macro(n, node_ctx.macro);
    n->n_dbgsrc = node_ctx.dbgsrc;
    // Ids start at 1 and a reused node gets a new one, so a kept pointer with its old id reveals
    // that the node has changed hands. Id 0 marks a free node.
    n->n_id = ++as_model.node_ids;
    return n;
}

as_nodex_t *node_extra(as_node_t *n)
{
    if (!n->n_x)
        n->n_x = nd.extras.take();
    return n->n_x;
}

// A null text makes no side record, because node_text already gives null without one.
void node_set_text(as_node_t *n, const char *text)
{
    if (text || n->n_x)
        node_extra(n)->x_text = text;
}

void node_set_comment(as_node_t *n, const char *comment)
{
    if (comment || n->n_x)
        node_extra(n)->x_comment = comment;
}

void node_set_macro(as_node_t *n, as_macro_t *macro)
{
    if (macro || n->n_x)
        node_extra(n)->x_macro = macro;
}

// Links n behind pos and gives it pos's psect, leaving source positions and listing records alone.
// pos must not be null, and n must be in no list, as its old neighbours are not updated.
void node_link_after(as_node_t *pos, as_node_t *n)
{
    n->n_next = pos->n_next;
    n->n_prev = pos;
    if (pos->n_next)
        pos->n_next->n_prev = n;
    pos->n_next = n;
    n->n_psect = pos->n_psect;
}

void node_insert_after(as_node_t *pos, as_node_t *n)
{
    node_link_after(pos, n);
    give_position(pos, n);
}

void node_append(as_symbol_t *psect, as_node_t *n)
{
    as_psectlist_t *pl = psect->s_psect.p_list;
    node_insert_after(pl->pl_end.n_prev, n);
}

void node_unlink(as_node_t *n)
{
    if (n->n_prev)
        n->n_prev->n_next = n->n_next;
    if (n->n_next)
        n->n_next->n_prev = n->n_prev;
    n->n_next = n->n_prev = nullptr;
}

bool node_is_jump(const as_node_t *n)
{
    switch (n->op_type) {
    case TK_GOTO: case TK_BRA: case TK_BCOND: case TK_CALL: case TK_RCALL:
        return true;
    default:
        return false;
    }
}

// The node comes from the symbol's s_labnode, so the answer is null while the symbol has no label
// node, even for a branch.
as_node_t *node_branch_target(const as_node_t *n)
{
    if (!node_is_jump(n))
        return nullptr;
    const as_value_t &v = n->n_op1.o_value;
    if (v.v_rtype != OBJ_CMPLX_NAME || !v.v_sym)
        return nullptr;
    return v.v_sym->s_labnode;
}

void node_set_target_rule(node_target_fn fn)
{
    nd.target = fn ? fn : node_branch_target;
}

// Takes n off its list and chains it into the free list through n_prev. The id check turns away a
// node that is already free. The target lookup and the handing on of comment lines come first,
// because unlinking loses n_next and clearing erases the operand.
bool node_delete(as_node_t *n)
{
    if (!n || n->n_id == 0)
        return false;
    if (as_node_t *label = nd.target(n))
        node_drop_ref(n, label);
    if (node_comment_lines(n) && n->n_next) {
        append_comments(n->n_next, *node_comment_lines(n));
    }
    node_unlink(n);
    clear_node(n);
    n->n_prev = as_model.free_nodes;
    as_model.free_nodes = n;
    as_model.free_count++;
    return true;
}

// Reuses a label that stands directly before n, so repeated calls for one place give the same
// label. Setting s_labnode lets node_branch_target find a new one. If n has no predecessor, the
// label is returned unlinked.
as_node_t *node_label_before(as_node_t *n)
{
    if (n->n_prev && n->n_prev->op_type == TK_NAME)
        return n->n_prev;
    as_node_t *label = node_new();
    label->op_type = TK_NAME;
    label->n_sym = sym_new_label();
    label->n_sym->s_labnode = label;
    if (n->n_prev)
        node_insert_after(n->n_prev, label);
    return label;
}

void node_add_ref(as_node_t *referrer, as_node_t *label)
{
    std::vector<as_node_t *> *&refs = node_extra(label)->x_refs;
    if (!refs)
        refs = new std::vector<as_node_t *>;
    if (std::find(refs->begin(), refs->end(), referrer) == refs->end())
        refs->push_back(referrer);
}

void node_drop_ref(as_node_t *referrer, as_node_t *label)
{
    if (!node_refs(label))
        return;
    auto &r = *node_refs(label);
    r.erase(std::remove(r.begin(), r.end(), referrer), r.end());
}

// Enters each jump of this psect in the list of the label it names, which may lie in another
// psect; so run it for all psects that may jump to a label before judging that label unused.
// Defined global labels are marked refcounted, which keeps them from being removed when no node
// refers to them.
void psect_build_refs(as_symbol_t *psect)
{
    as_psectlist_t *pl = psect->s_psect.p_list;
    for (as_node_t *n = pl->pl_head.n_next; n && n->op_type; n = n->n_next) {
        if (as_node_t *label = nd.target(n))
            node_add_ref(n, label);
        if (n->op_type == TK_NAME && n->n_sym) {
            as_symbol_t *s = n->n_sym;
            if ((s->s_flags & AS_SYM_GLOBAL) && !(s->s_flags & AS_SYM_UNDEF))
                s->s_flags |= AS_SYM_REFCOUNTED;
        }
    }
}

void psect_drop_refs(as_symbol_t *psect)
{
    as_psectlist_t *pl = psect->s_psect.p_list;
    for (as_node_t *n = pl->pl_head.n_next; n && n->op_type; n = n->n_next) {
        if (n->n_x) {
            delete n->n_x->x_refs;
            n->n_x->x_refs = nullptr;
        }
    }
}

// Deletes a label node and undefines its symbol; protected symbols and the two name prefixes below
// are refused with false. s_labnode must be null before the node is freed, or a branch naming the
// symbol would lead to a recycled node.
bool label_delete(as_node_t *label)
{
    as_symbol_t *s = label->n_sym;
    if (s && ((s->s_flags & AS_SYM_PROTECTED) || strncmp(s->s_name, "__end_of_", 9) == 0 ||
              strncmp(s->s_name, "__ccov", 6) == 0))
        return false;
    if (s) {
        s->s_flags |= AS_SYM_UNDEF;
        s->s_labnode = nullptr;
        s->s_uses = 0;
    }
    if (label->n_x) {
        delete label->n_x->x_refs;
        label->n_x->x_refs = nullptr;
    }
    return node_delete(label);
}

unsigned psect_remove_unused_labels(as_symbol_t *psect)
{
    as_psectlist_t *pl = psect->s_psect.p_list;
    unsigned removed = 0;
    for (as_node_t *n = pl->pl_head.n_next, *next; n && n->op_type; n = next) {
        next = n->n_next;
        if (n->op_type != TK_NAME || (n->n_flags & (AS_NODE_CANNOTATED | AS_NODE_NOOPT)))
            continue;
        if (n->n_sym && (n->n_sym->s_flags & AS_SYM_REFCOUNTED))
            continue;
        if (node_refs(n) && !node_refs(n)->empty())
            continue;
        removed += label_delete(n);
    }
    return removed;
}

void comment_line(const char *text)
{
    // These lines go to a temporary file, opened at the first of them, in mode w+ because
    // summary_comments_write reads it back.
    if (strncmp(text, ";!", 2) == 0) {
        if (!nd.summary) {
            nd.summary_name = osd_tempfile(".cmt");
            if (!nd.summary_name)
                alert(2082);
            nd.summary = fopen(nd.summary_name, "w+");
            if (!nd.summary)
                alert(141, "temp", nd.summary_name);
        }
        fprintf(nd.summary, "%s\n", text);
        return;
    }
    if (as_model.pending_comments.empty())
        as_model.pending_comments.push_back(strcache_dup("\n"));
    as_model.pending_comments.push_back(strcache_printf("%s\n", text));
}

void comments_drop_pending()
{
    as_model.pending_comments.clear();
}

// The lines are dropped when the psect keeps no comment list; either way no node gets them later.
void comments_to_psect(as_symbol_t *psect)
{
    if (psect->s_psect.p_comments)
        psect->s_psect.p_comments->insert(psect->s_psect.p_comments->end(), as_model.pending_comments.begin(),
                                          as_model.pending_comments.end());
    as_model.pending_comments.clear();
}

void node_copy_comments(const as_node_t *from, as_node_t *to)
{
    if (node_comment_lines(from))
        append_comments(to, *node_comment_lines(from));
}

// from must be a different node, since the old lines of to are freed before the copy.
void node_replace_comments(as_node_t *to, const as_node_t *from)
{
    node_free_comments(to);
    node_copy_comments(from, to);
}

void node_free_comments(as_node_t *n)
{
    if (n->n_x) {
        delete n->n_x->x_lines;
        n->n_x->x_lines = nullptr;
    }
}

void node_for_each_comment(const as_node_t *n, void (*fn)(const char *line, void *ctx), void *ctx)
{
    if (node_comment_lines(n))
        for (const char *line : *node_comment_lines(n))
            fn(line, ctx);
}

bool node_has_comments(const as_node_t *n)
{
    return node_comment_lines(n) && !node_comment_lines(n)->empty();
}

void summary_comments_write(FILE *out, bool listing, FILE *rlf)
{
    if (!nd.summary)
        return;
    rewind(nd.summary);
    size_t len, size;
    while (char *line = read_line_ex(nd.summary, &len, &size)) {
        const char *text = line;
        if (listing && line[0] == ';')
            text = len >= 2 ? line + 2 : line + len;
        fputs(text, out);
        if (listing && rlf)
            fputs(text, rlf);
        free(line);
    }
}

size_t node_listline_count()
{
    return nd.listlines.size();
}

const as_listline_t *node_listline(size_t i)
{
    // A deque does not move its elements when it grows at the end, so the pointer stays valid
    // until node_reset.
    return i < nd.listlines.size() ? &nd.listlines[i] : nullptr;
}

// The order matters: the side records' vectors go while the records still exist, then the heap
// blocks while nd.regions can still tell them from mapped ones, then the regions. Assigning a
// fresh nodes_t also puts the target rule back to node_branch_target.
void node_reset()
{
    nd.extras.each([](as_nodex_t &x) {
        delete x.x_lines;
        delete x.x_refs;
    });
    for (as_node_t *block : nd.blocks) {
        if (!in_region(block))
            delete[] block;
    }
    for (const region_t &r : nd.regions)
        munmap(r.base, r.size);
    if (nd.summary)
        fclose(nd.summary);
    if (nd.summary_name) {
        remove(nd.summary_name);
        free(nd.summary_name);
    }
    nd = nodes_t{};
    node_ctx = node_context_t{0, nullptr, 2, false, false, 0, false};
    as_model.free_nodes = nullptr;
    as_model.free_count = 0;
    as_model.node_ids = 0;
}
