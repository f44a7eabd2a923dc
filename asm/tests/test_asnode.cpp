// Node lists: allocation in blocks, insertion and deletion, labels and
// their references, removal of unused labels, and comment lines.
#include <string>

#include "asm_fixture.h"
#include "asexpr.h"
#include "asnode.h"

namespace {

// Builds node lists by hand in a psect named text and checks what the node functions do to the
// list, to the symbols and to the comment lines. append() makes the nodes, label() ties a node and
// its symbol to each other, and ops() reads the list back as operation codes for comparison.
// Symbols must be initialised before the psect is looked up, and a node needs a non-zero op_type
// before it goes into the list, because ops() takes zero as the end.
class NodeTest : public AsmTest {
protected:
    void SetUp() override
    {
        AsmTest::SetUp();
        sym_init();
        text = sym_lookup("text", AS_SYM_PSECT);
    }
    as_node_t *append(uint32_t op)
    {
        as_node_t *n = node_new();
        n->op_type = op;
        node_append(text, n);
        return n;
    }
    as_node_t *label(const char *name, uint64_t flags = 0)
    {
        as_node_t *n = append(TK_NAME);
        n->n_sym = sym_lookup(name);
        n->n_sym->s_labnode = n;
        // Clearing AS_SYM_UNDEF makes the symbol count as defined by this node; label deletion
        // sets the flag again, as UnusedLabels checks.
        n->n_sym->s_flags = (n->n_sym->s_flags & ~AS_SYM_UNDEF) | flags;
        return n;
    }
    std::vector<uint32_t> ops() const
    {
        std::vector<uint32_t> v;
        for (as_node_t *n = text->s_psect.p_list->pl_head.n_next; n->op_type; n = n->n_next)
            v.push_back(n->op_type);
        return v;
    }
    as_symbol_t *text = nullptr;
};

std::vector<std::string> comments(const as_node_t *n)
{
    std::vector<std::string> v;
    // A node without comment lines may have no list at all, which reads here as an empty vector.
    if (node_comment_lines(n))
        for (const char *c : *node_comment_lines(n))
            v.push_back(c);
    return v;
}

} // namespace

TEST_F(NodeTest, BlocksAndTheFreeList)
{
    EXPECT_EQ(ops(), std::vector<uint32_t>{});
    as_node_t *first = node_new();
    EXPECT_EQ(first->n_id, 1u);
    EXPECT_EQ(as_model.free_count, NODE_BLOCK - 1);
    std::vector<as_node_t *> more;
    for (unsigned i = 0; i < NODE_BLOCK; i++)
        more.push_back(node_new());
    // NODE_BLOCK + 1 nodes are now taken: the first block is used up and one node has come from
    // the second. Ids go on counting across blocks.
    EXPECT_EQ(as_model.free_count, NODE_BLOCK - 1); // a second block
    EXPECT_EQ(more.back()->n_id, NODE_BLOCK + 1);
    node_append(text, first);
    EXPECT_TRUE(node_delete(first));
    EXPECT_EQ(first->n_id, 0u);
    // Id 0 marks a node as free, and a second deletion is refused instead of putting the node on
    // the free list twice.
    EXPECT_FALSE(node_delete(first));
    EXPECT_EQ(node_new(), first); // reused first
}

TEST_F(NodeTest, InsertUnlinkAndPsect)
{
    as_node_t *a = append(TK_NOOPND), *c = append(TK_MOVLW);
    as_node_t *b = node_new();
    b->op_type = TK_MOVWF;
    node_insert_after(a, b);
    EXPECT_EQ(ops(), (std::vector<uint32_t>{TK_NOOPND, TK_MOVWF, TK_MOVLW}));
    // Insertion after a node also sets the psect, although b was never appended to one.
    EXPECT_EQ(b->n_psect, text);
    node_unlink(b);
    EXPECT_EQ(ops(), (std::vector<uint32_t>{TK_NOOPND, TK_MOVLW}));
    EXPECT_EQ(a->n_next, c);
}

TEST_F(NodeTest, CommentLines)
{
    for (const char *c : {"; one", "; two", "; three"})
        comment_line(c);
    as_node_t *n = append(TK_NOOPND);
    // The block starts with a blank line of its own, so three comments give four entries, each
    // ending in a newline.
    EXPECT_EQ(comments(n), (std::vector<std::string>{"\n", "; one\n", "; two\n", "; three\n"}));
    EXPECT_TRUE(as_model.pending_comments.empty());
    // Before a psect directive they belong to the psect.
    comment_line("; data");
    as_symbol_t *data = sym_lookup("data", AS_SYM_PSECT);
    comments_to_psect(data);
    // The blank line and "; data" make two entries. They are used up here, so the node appended
    // next gets none.
    EXPECT_EQ(data->s_psect.p_comments->size(), 2u);
    as_node_t *m = append(TK_MOVLW);
    EXPECT_FALSE(node_has_comments(m));
    // Deleting a node moves its lines to the next one.
    comment_line("; mine");
    as_node_t *k = append(TK_MOVWF);
    ASSERT_TRUE(node_delete(n));
    // The four lines of n pass to m, its successor.
    EXPECT_EQ(comments(m).size(), 4u);
    node_copy_comments(k, m);
    // k holds two lines, the blank and its comment. Copying adds them to the four of m; replacing,
    // below, discards all six first.
    EXPECT_EQ(comments(m).size(), 6u);
    node_replace_comments(m, k);
    EXPECT_EQ(comments(m), (std::vector<std::string>{"\n", "; mine\n"}));
}

TEST_F(NodeTest, SummaryComments)
{
    comment_line(";! summary one");
    comment_line(";! two");
    // Lines that start with ";!" are collected for the summary and do not wait for the next node.
    EXPECT_TRUE(as_model.pending_comments.empty());
    std::string out = scratch / "out.txt";
    FILE *f = fopen(out.c_str(), "w");
    summary_comments_write(f, true);
    summary_comments_write(f, false);
    fclose(f);
    // With true the ";!" is stripped, with false it is kept; writing once does not empty the
    // collection.
    EXPECT_EQ(read_file(out), " summary one\n two\n;! summary one\n;! two\n");
}

TEST_F(NodeTest, UnusedLabels)
{
    as_node_t *local = label("loc");
    as_node_t *global = label("glob", AS_SYM_GLOBAL);
    as_node_t *end = label("__end_of_f");
    as_node_t *target = label("target");
    as_node_t *jump = append(TK_GOTO);
    jump->n_op1.o_value = expr_name(target->n_sym);
    // References are gathered from the operands, so the jump must have its target set before this
    // call.
    psect_build_refs(text);
    ASSERT_NE(node_refs(target), nullptr);
    EXPECT_EQ(node_refs(target)->size(), 1u);
    EXPECT_TRUE(global->n_sym->s_flags & AS_SYM_REFCOUNTED);
    // Only loc goes: glob is global, target is referenced by the goto, and __end_of_f stays
    // although nothing refers to it.
    EXPECT_EQ(psect_remove_unused_labels(text), 1u);
    EXPECT_EQ(ops(), (std::vector<uint32_t>{TK_NAME, TK_NAME, TK_NAME, TK_GOTO}));
    as_symbol_t *loc = sym_find("loc");
    // The symbol outlives its node, but is undefined again and no longer points to it.
    EXPECT_TRUE(loc->s_flags & AS_SYM_UNDEF);
    EXPECT_EQ(loc->s_labnode, nullptr);
    EXPECT_EQ(local->n_id, 0u);
    EXPECT_NE(end->n_id, 0u);
    // Deleting the branch drops its reference; then the target goes too.
    EXPECT_TRUE(node_delete(jump));
    EXPECT_TRUE(node_refs(target)->empty());
    EXPECT_EQ(psect_remove_unused_labels(text), 1u);
    psect_drop_refs(text);
}

TEST_F(NodeTest, ProtectedLabelsStay)
{
    as_node_t *kept = label("kept", AS_SYM_PROTECTED);
    as_node_t *gone = label("gone");
    EXPECT_FALSE(label_delete(kept));
    EXPECT_NE(kept->n_id, 0u);
    EXPECT_FALSE(kept->n_sym->s_flags & AS_SYM_UNDEF);
    EXPECT_TRUE(label_delete(gone));
    // Only kept is left in the list. It has no reference either, yet the sweep leaves it alone.
    EXPECT_EQ(psect_remove_unused_labels(text), 0u);
}

TEST_F(NodeTest, LabelBefore)
{
    as_node_t *a = append(TK_NOOPND), *b = append(TK_MOVLW);
    as_node_t *l = node_label_before(b);
    EXPECT_EQ(l->op_type, TK_NAME);
    EXPECT_EQ(a->n_next, l);
    EXPECT_EQ(l->n_next, b);
    EXPECT_STREQ(l->n_sym->s_name, "L1");
    EXPECT_EQ(l->n_sym->s_labnode, l);
    // A second request finds the label already in front of b and returns it instead of making
    // another.
    EXPECT_EQ(node_label_before(b), l);
}

TEST_F(NodeTest, PositionAndListingRecords)
{
    node_ctx.listing = true;
    src_add_input(file("t.s", "x1 ;volsfr\nx2 ;# c\n").c_str());
    ASSERT_EQ(lex_token(), TK_NAME);
    as_node_t *a = append(TK_NOOPND);
    append(TK_MOVLW);
    EXPECT_EQ(a->n_line, 1u);
    // Only x1 has been lexed, yet the node already carries the flags given by the comment later on
    // its line.
    EXPECT_TRUE(a->n_flags & AS_NODE_VOLATILE);
    EXPECT_TRUE(a->n_flags & AS_NODE_NOOPT);
    EXPECT_TRUE(a->n_flags & AS_NODE_NOLIST); // the listing flag is off
    ASSERT_EQ(node_listline_count(), 1u); // one record for the line, on its first node
    EXPECT_EQ(node_listline(0)->l_node, a);
    lex_token();
    ASSERT_EQ(lex_token(), TK_NAME);
    as_node_t *c = append(TK_MOVWF);
    EXPECT_TRUE(c->n_flags & AS_NODE_CANNOTATED);
    EXPECT_EQ(node_listline_count(), 2u);
    EXPECT_EQ(node_listline(1)->l_line, 2u);
    EXPECT_EQ(node_listline(1)->l_offset, 11);
}
