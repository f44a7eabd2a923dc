// The symbol table: name spaces, chain order, the cross-reference file,
// predefined and anonymous symbols, the sorted view and the psect order.
#include <cstring>
#include <string>

#include "asm_fixture.h"
#include "asmodel.h"

using SymTest = AsmTest;

// Exercises the symbol table through its own calls, from creating records to the sorted and
// ordered lists built at the end. sym_lookup makes a record the first time a name is asked for and
// returns the same one later, while sym_find only searches. sym_init leaves two records behind,
// __ORVANE__ and the psect __absolute__, and the counts, psect numbers and list sizes expected
// here include them. Sorting empties the table, so lookups by name have to come before it.
TEST_F(SymTest, NameSpacesAreSeparate)
{
    sym_init();
    as_symbol_t *plain = sym_lookup("abc", 0);
    as_symbol_t *psect = sym_lookup("abc", AS_SYM_PSECT);
    as_symbol_t *cls = sym_lookup("abc", AS_SYM_CLASS);
    EXPECT_NE(plain, psect);
    EXPECT_NE(psect, cls);
    EXPECT_EQ(sym_lookup("abc", 0), plain);
    EXPECT_EQ(sym_lookup("abc", AS_SYM_PSECT), psect);
    EXPECT_EQ(sym_find("abc"), plain);
    // Undefined until defined, with a value that names itself.
    EXPECT_EQ(plain->s_flags, AS_SYM_UNDEF);
    EXPECT_EQ(plain->s_value.v_rtype, OBJ_CMPLX_NAME);
    EXPECT_EQ(plain->s_value.v_sym, plain);
    // A psect has its own empty list in the program's psect vector.
    EXPECT_EQ(psect->s_flags, AS_SYM_PSECT);
    ASSERT_NE(psect->s_psect.p_list, nullptr);
    // An empty list is a head linked straight to its own end node, whose op_type of 0 is what
    // stops a walk over the nodes.
    EXPECT_EQ(psect->s_psect.p_list->pl_head.n_next, &psect->s_psect.p_list->pl_end);
    EXPECT_EQ(psect->s_psect.p_list->pl_end.op_type, 0u);
    EXPECT_EQ(psect->s_psect.p_number, 1u); // after __absolute__
    ASSERT_EQ(as_model.psects.size(), 2u);
    EXPECT_EQ(as_model.psects[1], psect->s_psect.p_list);
    // Only psects get a node list; the class of the same name adds nothing to the program's psect
    // vector.
    EXPECT_EQ(cls->s_psect.p_list, nullptr);
    EXPECT_EQ(sym_live_count(), 5u); // with __ORVANE__ and __absolute__
}

TEST_F(SymTest, PredefinedState)
{
    sym_init();
    as_symbol_t *one = sym_find("__ORVANE__");
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->s_value.v_offs, 1);
    EXPECT_EQ(one->s_value.v_rtype, 0u);
    EXPECT_EQ(one->s_flags, AS_SYM_SET);
    EXPECT_STREQ(one->s_file, "(command line)");
    ASSERT_NE(as_model.current_psect, nullptr);
    EXPECT_STREQ(as_model.current_psect->s_name, "__absolute__");
    EXPECT_EQ(as_model.current_psect->s_flags, AS_SYM_PSECT | AS_SYM_GLOBAL | AS_SYM_OVRLD | AS_SYM_ABS);

    const uint32_t live = sym_live_count();
    as_symbol_t *p = sym_define_predefined("_mode", 7);
    EXPECT_EQ(p->s_flags, AS_SYM_GLOBAL | AS_SYM_SET);
    EXPECT_EQ(p->s_value.v_offs, 7);
    EXPECT_EQ(p->s_uses, 1u);
    // A predefined symbol is not added to the live count.
    EXPECT_EQ(sym_live_count(), live);
    // The first definition wins: a second one returns the same record and leaves the value at 7.
    EXPECT_EQ(sym_define_predefined("_mode", 9), p);
    EXPECT_EQ(p->s_value.v_offs, 7);

    as_symbol_t *l1 = sym_new_label(), *l2 = sym_new_label();
    EXPECT_STREQ(l1->s_name, "L1");
    EXPECT_STREQ(l2->s_name, "L2");
    EXPECT_EQ(l2->s_anon, 2u);
    EXPECT_EQ(l1->s_value.v_sym, l1);
    EXPECT_GT(l2->s_seq, l1->s_seq);
    // Generated labels are kept out of the table, so looking up a source name L1 cannot return
    // one.
    EXPECT_EQ(sym_find("L1"), nullptr);
}

TEST_F(SymTest, NewRecordsGoToTheHeadOfTheirChain)
{
    sym_init();
    ASSERT_EQ(sym_hash("AC", 2), sym_hash("BA", 2)); // 65*2+67 = 66*2+65
    as_symbol_t *ac = sym_lookup("AC"), *ba = sym_lookup("BA");
    EXPECT_EQ(sym_chain(sym_hash("AC", 2)), ba);
    EXPECT_EQ(ba->s_next, ac);
    // Taken out and put back, a record is the head again.
    sym_remove(ac);
    EXPECT_EQ(ba->s_next, nullptr);
    sym_insert(ac);
    EXPECT_EQ(sym_chain(sym_hash("AC", 2)), ac);
    // The hash wraps at 32 bits; the empty name is chain 0.
    EXPECT_EQ(sym_hash("", 0), 0u);
    // Forty bytes of 0xff sum to 255 * (2^40 - 1), which is 0xFFFFFF01 once wrapped to 32 bits,
    // and the remainder is taken after that. The bytes must be read as unsigned: as -1 each, they
    // would give 1.
    const std::string longname(40, '\xff');
    uint32_t h = 0;
    for (char c : longname)
        h = h * 2 + static_cast<unsigned char>(c);
    EXPECT_EQ(sym_hash(longname.data(), longname.size()), h % SYM_BUCKETS);
}

TEST_F(SymTest, CopyAndFree)
{
    sym_init();
    as_symbol_t *s = sym_lookup("orig");
    const uint32_t live = sym_live_count();
    as_symbol_t *c = sym_copy(s);
    EXPECT_NE(c, s);
    EXPECT_STREQ(c->s_name, "orig");
    EXPECT_EQ(c->s_next, nullptr);
    sym_free(c);
    // The count was taken before the copy, so live - 1 means that copying adds nothing to it while
    // freeing the copy takes one off.
    EXPECT_EQ(sym_live_count(), live - 1);
}

TEST_F(SymTest, CrossReferenceLines)
{
    std::string path = scratch / "t.crf";
    FILE *x = fopen(path.c_str(), "w");
    ASSERT_NE(x, nullptr);
    sym_set_xref(x);
    auto toks = lex_all("start: bra start\n");
    sym_set_xref(nullptr);
    fclose(x);
    EXPECT_EQ(read_file(path), "__ORVANE__ 0\n~" + scratch / "t.s" + "\nstart 1\nstart 1\n");
    // Without the file nothing is written and nothing fails.
    EXPECT_EQ(toks.size(), 5u);
}

TEST_F(SymTest, SortedView)
{
    sym_init();
    for (const char *n : {"zeta", "alpha", "Mid", "beta"})
        sym_lookup(n);
    const auto &all = sym_sort_all();
    ASSERT_EQ(all.size(), 6u);
    for (size_t i = 1; i < all.size(); i++)
        EXPECT_LE(strcmp(all[i - 1]->s_name, all[i]->s_name), 0);
    // The order is by byte value, not alphabetical: capitals come before the underscore and the
    // underscore before small letters. That gives Mid, __ORVANE__, __absolute__, alpha, beta,
    // zeta.
    EXPECT_STREQ(all[0]->s_name, "Mid");
    EXPECT_EQ(sym_find("alpha"), nullptr); // the table is emptied
}

namespace {
// Creates the psect on the first call, so the order of the calls sets the order of creation, which
// decides between psects of equal depth.
as_symbol_t *psect(const char *name)
{
    return sym_lookup(name, AS_SYM_PSECT);
}
} // namespace

TEST_F(SymTest, PsectsByTheirWithChains)
{
    sym_init();
    as_symbol_t *a = psect("A"), *b = psect("B"), *c = psect("C");
    a->s_psect.p_with = b;
    b->s_psect.p_with = c;
    sym_order_psects();
    // Depth grows in the direction of the links: no psect names A, so it has 1, B is named by A
    // and has 2, and C has 3. Sorting by falling depth then puts each psect of the chain after the
    // one it goes with.
    EXPECT_EQ(a->s_psect.p_withdepth, 1u);
    EXPECT_EQ(b->s_psect.p_withdepth, 2u);
    EXPECT_EQ(c->s_psect.p_withdepth, 3u);
    const auto &order = sym_psect_order();
    ASSERT_EQ(order.size(), 4u);
    EXPECT_EQ(order[0], c);
    EXPECT_EQ(order[1], b);
    EXPECT_EQ(order[2], a);
    EXPECT_STREQ(order[3]->s_name, "__absolute__"); // equal depth: the later psect first
    EXPECT_EQ(count(783), 0);
}

TEST_F(SymTest, CyclicWithChains)
{
    // In the second row the walk from A runs B, C, B, C and never meets A again, so a check for
    // returning to the start alone would not end it.
    struct {
        const char *name;
        std::vector<std::pair<int, int>> with; // psect i with psect j
    } cases[] = {
        {"two psects", {{0, 1}, {1, 0}}},
        {"a loop that does not pass the start", {{0, 1}, {1, 2}, {2, 1}}},
        {"a psect with itself", {{0, 0}}},
    };
    for (const auto &c : cases) {
        reset();
        // The fixture sets up once for the whole test, so each row repeats it; a message kept from
        // the row before would break the count of one.
        asm_messages.clear();
        set_alert_output(asm_capture);
        set_maxerrors(UINT_MAX);
        sym_init();
        as_symbol_t *p[3] = {psect("A"), psect("B"), psect("C")};
        for (auto [i, j] : c.with)
            p[i]->s_psect.p_with = p[j];
        sym_order_psects();
        // A cycle is reported once, however many psects lead into it, and the order still holds
        // all four psects.
        EXPECT_EQ(count(783), 1) << c.name;
        EXPECT_EQ(sym_psect_order().size(), 4u) << c.name;
    }
}

TEST_F(SymTest, InlinedFunctionsAndReservations)
{
    sym_init();
    as_symbol_t *f = sym_lookup("_f"), *g = sym_lookup("_g");
    as_symbol_t *keep = psect("text1");
    keep->s_psect.p_keep = 1;
    // The kept psect adds 2 to the noted 1, which makes 3 for _f. The psect of _g is not kept, so
    // its 1 stays, and _h has no psect at all and keeps its 5.
    sym_note_inlined(f, keep, 1);
    sym_note_inlined(g, psect("text2"), 1);
    sym_note_inlined(sym_lookup("_h"), nullptr, 5);
    sym_define_inlined();
    struct {
        const char *name;
        int64_t value;
    } want[] = {{"_inlined$_f", 3}, {"_inlined$_g", 1}, {"_inlined$_h", 5}};
    for (const auto &w : want) {
        as_symbol_t *s = sym_find(w.name);
        ASSERT_NE(s, nullptr) << w.name;
        EXPECT_EQ(s->s_value.v_offs, w.value) << w.name;
    }

    as_symbol_t *buf = sym_lookup("buf");
    // Reserving with a symbol also defines it: buf gets the address as its value and counts as
    // used once. Without a symbol the entry has an empty name rather than a null one.
    dabs_add(1, 0x100, 16, buf);
    dabs_add(1, 0x200, 2, nullptr);
    ASSERT_EQ(dabs_list().size(), 2u);
    EXPECT_STREQ(dabs_list()[0].d_name, "buf");
    EXPECT_STREQ(dabs_list()[1].d_name, "");
    EXPECT_EQ(buf->s_value.v_offs, 0x100);
    EXPECT_EQ(buf->s_flags, AS_SYM_GLOBAL | AS_SYM_DABS);
    EXPECT_EQ(buf->s_uses, 1u);
}

TEST_F(SymTest, TooManySymbolsIsFatal)
{
    // The exit happens in a child process, whose standard error is matched against the text, so
    // the capture is switched off there first. The numbers are distinct names, so they add
    // SYM_BUCKETS records to the two from sym_init.
    EXPECT_EXIT(
        {
            set_alert_output(nullptr);
            sym_init();
            for (unsigned i = 0; i < SYM_BUCKETS; i++)
                sym_lookup(std::to_string(i).c_str());
        },
        testing::ExitedWithCode(1), "too many symbols");
}
