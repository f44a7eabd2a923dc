// The statement grammar: lines and labels, instruction operand forms,
// comments, error recovery and the parse results.
#include <string>

#include "asexpr.h"
#include "asgram.h"
#include "asm_fixture.h"

namespace {

// Feeds small source texts through yyparse and checks the nodes, symbols and messages that result.
// parse writes the text to a file, queues it as input and runs the parser; nodes then lists the
// current psect, and only picks out a single node by type. Loops over several texts call reset_all
// before each parse, because nodes, symbols and message counts would otherwise carry over. Message
// 876 is what the tests count for rejected syntax. Recovery still ends in result 0, while 2 means
// the parse was cut short.
class GramTest : public AsmTest {
protected:
    void SetUp() override
    {
        AsmTest::SetUp();
        expr_reset();
        macro_init();
        sym_init();
        started = true;
    }
    // A fresh assembly for the next case of a table.
    void reset_all()
    {
        reset();
        asm_messages.clear();
        // The capture and the error limit are put back after reset(), so messages keep reaching
        // asm_messages and the errors of a long table cannot hit a limit.
        set_alert_output(asm_capture);
        set_maxerrors(UINT_MAX);
        expr_reset();
        macro_init();
        sym_init();
    }
    int parse(const std::string &text)
    {
        // The input has to be queued before yyparse runs, since the parser takes its text from
        // there.
        src_add_input(file("t.as", text).c_str());
        return yyparse();
    }
    // The nodes of the current psect in order.
    static std::vector<as_node_t *> nodes()
    {
        // Walks from the node after pl_head up to pl_end, so an empty psect gives an empty vector.
        // Only the psect that is current when the parse ends is seen; a text that switches psects
        // leaves the earlier ones out.
        std::vector<as_node_t *> out;
        as_psectlist_t *pl = as_model.current_psect->s_psect.p_list;
        for (as_node_t *n = pl->pl_head.n_next; n && n != &pl->pl_end; n = n->n_next)
            out.push_back(n);
        return out;
    }
    // Duplicates and a missing node are reported as non-fatal failures, so the test runs on: with
    // duplicates the last match is returned, with none a null pointer.
    static as_node_t *only(uint32_t type)
    {
        as_node_t *found = nullptr;
        for (as_node_t *n : nodes())
            if (n->op_type == type) {
                EXPECT_EQ(found, nullptr) << "more than one node of type " << type;
                found = n;
            }
        EXPECT_NE(found, nullptr) << "no node of type " << type;
        return found;
    }
};

} // namespace

TEST_F(GramTest, ExpressionsInStatements)
{
    EXPECT_EQ(parse("movlw 1+2*3\nmovlw 1.5+2\n"), 0);
    auto n = nodes();
    ASSERT_EQ(n.size(), 2u);
    EXPECT_EQ(n[0]->op_type, TK_MOVLW);
    EXPECT_EQ(n[0]->n_op1.o_kind, AS_OPND_LITERAL);
    EXPECT_EQ(n[0]->n_op1.o_value.v_offs, 9);
    // The integer is added to the bit pattern of the float without conversion: 1.5 is 0x3FC00000,
    // and adding 2 gives 0x3FC00002. The reverse order, 2+1.5, is a syntax error in the next test.
    EXPECT_EQ(n[1]->n_op1.o_value.v_offs, 0x3FC00002);
    EXPECT_EQ(count(876), 0) << all_messages();
}

TEST_F(GramTest, SyntaxErrorsDropTheLine)
{
    // Each text holds exactly one error, including input that ends inside an open parenthesis and
    // a statement after end. The result stays 0 because the parser recovers at the line.
    struct {
        const char *text;
        int result;
    } cases[] = {
        {"movlw 2+1.5\n", 0}, {"x nop\n", 0}, {"end\nnop\n", 0}, {"movlw defined x\n", 0},
        {"nop nop\n", 0}, {"movlw (1", 0}, {")\n", 0}, {"endm\n", 0},
    };
    for (const auto &c : cases) {
        reset_all();
        EXPECT_EQ(parse(c.text), c.result) << c.text;
        EXPECT_EQ(count(876), 1) << c.text << all_messages();
        // A rejected movlw must leave no node behind, or a half-read instruction would be encoded.
        for (as_node_t *n : nodes())
            EXPECT_NE(n->op_type, TK_MOVLW) << c.text;
    }
}

TEST_F(GramTest, ValidForms)
{
    // Several of these are the accepted neighbours of the rejected forms above: end with an
    // address or with nothing after it, and defined with a quoted name instead of a bare one.
    const char *ok[] = {
        "", "\n", "end\n", "end 0x100 ; start\n", "movlw defined \"x\"\n", "lab:\n", "1:\n nop\n goto 1b\n",
        "tblrd *+\n", "retfie f\n", "return 1\n", "movff 1,c,2,a\n",
    };
    for (const char *text : ok) {
        reset_all();
        EXPECT_EQ(parse(text), 0) << text;
        EXPECT_EQ(count(876), 0) << text << all_messages();
    }
}

TEST_F(GramTest, EndGivesTheStartAddress)
{
    // Blank lines after end are allowed, whereas a statement there is an error.
    EXPECT_EQ(parse("nop\nend 0x100\n\n"), 0);
    ASSERT_NE(gram_start_address(), nullptr);
    EXPECT_EQ(gram_start_address()->v_offs, 0x100);
    EXPECT_EQ(count(876), 0) << all_messages();
}

TEST_F(GramTest, RecoveryHoldsBackFurtherReports)
{
    // Three lines are wrong but two are reported. The error in "y nop" comes while the parser is
    // still recovering from "x nop" and stays silent; the good nop line ends the recovery, so "z
    // nop" is reported again. That good line also supplies the only node.
    EXPECT_EQ(parse("x nop\ny nop\nnop\nz nop\n"), 0);
    EXPECT_EQ(count(876), 2) << all_messages();
    EXPECT_EQ(nodes().size(), 1u);
}

TEST_F(GramTest, TokenBudgetEndsTheParseAtAnyToken)
{
    // Three instructions and their three line ends outlast every budget from 1 to 5, so the parse
    // is stopped at differing places, both within a line and between lines, and must give 2 each
    // time.
    for (uint64_t budget = 1; budget <= 5; budget++) {
        reset_all();
        gram_opts.max_tokens = budget;
        EXPECT_EQ(parse("nop\nnop\nnop\n"), 2) << budget;
    }
}

TEST_F(GramTest, DeepNestingIsExhausted)
{
    // Each open parenthesis stays on the parser's stack, so 20000 of them exceed its limit. This
    // has to end as an ordinary failed parse with a message, not as a crash.
    EXPECT_EQ(parse("movlw " + std::string(20000, '(') + "1\n"), 2);
    EXPECT_NE(all_messages().find("memory exhausted"), std::string::npos);
}

TEST_F(GramTest, Labels)
{
    EXPECT_EQ(parse("l1: l2: nop\n"), 0);
    auto n = nodes();
    // Labels are nodes of their own, placed ahead of the instruction, so two labels and a nop make
    // three nodes.
    ASSERT_EQ(n.size(), 3u);
    EXPECT_EQ(n[0]->op_type, TK_NAME);
    EXPECT_STREQ(n[0]->n_sym->s_name, "l1");
    EXPECT_EQ(n[1]->op_type, TK_NAME);
    EXPECT_STREQ(n[1]->n_sym->s_name, "l2");
    EXPECT_EQ(n[2]->op_type, TK_NOOPND);
    // Symbol and node refer to each other: n_sym leads to the symbol and s_labnode back to the
    // node that defined it.
    EXPECT_EQ(n[0]->n_sym->s_labnode, n[0]);
    EXPECT_FALSE(n[0]->n_sym->s_flags & AS_SYM_UNDEF);

    reset_all();
    EXPECT_EQ(parse("l1:\nl1: nop\n"), 0);
    // A second definition is reported with 845, yet the parse itself still succeeds.
    EXPECT_EQ(count(845), 1) << all_messages();

    // operand letters are keywords, but before a colon they are labels
    reset_all();
    EXPECT_EQ(parse("a: b: nop\nbsf 0x20,c,3\n"), 0);
    EXPECT_EQ(count(876), 0) << all_messages();
    n = nodes();
    ASSERT_EQ(n.size(), 4u);
    EXPECT_STREQ(n[0]->n_sym->s_name, "a");
    EXPECT_STREQ(n[1]->n_sym->s_name, "b");
    EXPECT_EQ(n[2]->op_type, TK_NOOPND);
    // The same letter c that could have been a label before a colon is read here as the access
    // operand.
    EXPECT_EQ(n[3]->n_access, TK_c);
}

// The operand letters stay keywords in operand position: a label named like
// one (allowed before its colon) cannot be a branch or call target, where
// the letter would be read as the access or destination operand. Other
// single letters are names.
TEST_F(GramTest, OperandLettersAreNoTargets)
{
    // The expected single 876 comes from the branch line, as the label line is valid in every row.
    // C and c are both refused, while D and d are ordinary names; the last two rows show upper
    // case letters working as operands.
    const struct {
        const char *text;
        unsigned errors; // 876
    } cases[] = {
        {"C: nop\n bra C\n", 1},  {"c: nop\n goto c\n", 1}, {"B: nop\n call B\n", 1},
        {"w: nop\n rcall w\n", 1}, {"a: nop\n bz a\n", 1},    {"D: nop\n bra D\n", 0},
        {"d: nop\n rcall d\n", 0}, {"x: nop\n bnc x\n", 0},   {"Cx: nop\n bra Cx\n", 0},
        {"movwf 0x20,C\n", 0},     {"addwf 0x20,W,C\n", 0},
    };
    for (const auto &c : cases) {
        reset_all();
        EXPECT_EQ(parse(c.text), 0) << c.text;
        EXPECT_EQ(count(876), c.errors) << c.text << all_messages();
    }
}

TEST_F(GramTest, AsmoptStateInNodeFlags)
{
    // A node takes the state in force when it is parsed. push saves "off", so the "on" that
    // follows lasts only until pop brings "off" back. The asmopt lines make no nodes themselves,
    // hence four nodes.
    EXPECT_EQ(parse("nop\n asmopt off\nnop\n asmopt push\n asmopt on\nnop\n asmopt pop\nnop\n"), 0)
        << all_messages();
    auto n = nodes();
    ASSERT_EQ(n.size(), 4u);
    const bool want[] = {false, true, false, true};
    for (size_t i = 0; i < 4; i++)
        EXPECT_EQ((n[i]->n_flags & AS_NODE_NOOPT) != 0, want[i]) << i;
    EXPECT_EQ(count(1507), 0);
}

TEST_F(GramTest, LineHashMakesTheCLineFollow)
{
    EXPECT_EQ(parse("nop\n line #\n\nmovlw 1\n line 40\nmovlw 2\n"), 0) << all_messages();
    auto n = nodes();
    ASSERT_EQ(n.size(), 3u);
    EXPECT_EQ(n[0]->n_cline, 0u);
    EXPECT_EQ(n[1]->n_cline, 4u);
    EXPECT_EQ(n[2]->n_cline, 40u);
}

TEST_F(GramTest, MacroExpansionListing)
{
    // Nodes from an expansion are listed if either the expand control or list_all asks for it. In
    // the last row noexpand does not override list_all.
    struct {
        const char *controls;
        bool list_all;
        bool listed;
    } cases[] = {
        {"", false, false}, {" expand\n", false, true}, {"", true, true}, {" expand\n noexpand\n", true, true},
    };
    for (const auto &c : cases) {
        reset_all();
        src.listing = 1;
        src.list_all = c.list_all;
        const std::string text = std::string(c.controls) + "m macro\n nop\n endm\n m\n movlw 1\n";
        EXPECT_EQ(parse(text), 0) << all_messages();
        EXPECT_EQ((only(TK_NOOPND)->n_flags & AS_NODE_NOLIST) == 0, c.listed) << c.controls << c.list_all;
        // The movlw stands outside the macro, so it must be listed whatever the controls say.
        EXPECT_EQ(only(TK_MOVLW)->n_flags & AS_NODE_NOLIST, 0u) << c.controls;
    }
}

TEST_F(GramTest, DestinationAndAccess)
{
    // As a destination 1 means f and 0 means w; as an access operand 0 and a both give TK_c. Left
    // out, they default to TK_f and TK_b. A dest of 0 in this table means the instruction has no
    // destination to check. When a c: prefix meets an explicit b, the operand wins and 1224 is
    // given.
    struct {
        const char *text;
        uint32_t dest, access;
        unsigned message; // expected once, 0 for none
    } cases[] = {
        {"addwf x", TK_f, TK_b, 0},          {"addwf x,w", TK_w, TK_b, 0},
        {"addwf 0x20,1,0", TK_f, TK_c, 0},   {"addwf 0x20,f,a", TK_f, TK_c, 0},
        {"addwf 0x20,a,w", TK_w, TK_c, 0},   {"addwf 0x20,b", TK_f, TK_b, 0},
        {"addwf 0x20,2", TK_f, TK_b, 876},   {"addwf 0x20,0,5", TK_w, TK_b, 876},
        {"movwf c:0x20", 0, TK_c, 0},        {"movwf c:0x20,b", 0, TK_b, 1224},
        {"movwf 0x20,0", 0, TK_c, 0},        {"clrf 0x20,a", 0, TK_c, 0},
        {"bsf 0x20,3", 0, TK_b, 0},          {"bsf 0x20,c,3", 0, TK_c, 0},
        {"bsf 0x20,3,a", 0, TK_c, 0},
    };
    for (const auto &c : cases) {
        reset_all();
        EXPECT_EQ(parse(std::string(c.text) + "\n"), 0) << c.text;
        auto n = nodes();
        // Even the rows with 876 must keep their node, so a bad operand value falls back to the
        // default instead of dropping the line: "addwf 0x20,2" becomes f and banked.
        ASSERT_EQ(n.size(), 1u) << c.text << all_messages();
        if (c.dest) {
            EXPECT_EQ(n[0]->n_dest, c.dest) << c.text;
        }
        EXPECT_EQ(n[0]->n_access, c.access) << c.text;
        EXPECT_EQ(n[0]->n_op1.o_kind, AS_OPND_FILE) << c.text;
        if (c.message) {
            EXPECT_EQ(count(c.message), 1) << c.text << all_messages();
        }
        EXPECT_EQ(count(876), c.message == 876 ? 1 : 0) << c.text << all_messages();
    }
}

TEST_F(GramTest, NoTransWarnsOncePerPosition)
{
    // A missing access operand still gives TK_b, but with no_trans set that silent choice is
    // reported.
    gram_opts.no_trans = true;
    EXPECT_EQ(parse("addwf x\n"), 0);
    EXPECT_EQ(count(1522), 1) << all_messages();
    EXPECT_NE(all_messages().find("banked memory"), std::string::npos);
    EXPECT_EQ(only(TK_ADDWF)->n_access, TK_b);
}

TEST_F(GramTest, CallLfsrAndIndexedForms)
{
    // The FSR number sits from bit 4 up in n_subop, so "lfsr 3" gives 0x30, and it is stored even
    // though 1225 is reported. For call, 1 and f both set bit 0x100. Rows with subop_bits 0 leave
    // the subop unchecked.
    struct {
        const char *text;
        uint32_t type;
        uint32_t subop_bits; // bits that must be set
        unsigned message;
    } cases[] = {
        {"call x,1", TK_CALL, 0x100, 0}, {"call x,f", TK_CALL, 0x100, 0}, {"lfsr 3,0x100", TK_LFSR, 3 << 4, 1225},
        {"lfsr 2,0x100", TK_LFSR, 2 << 4, 0}, {"addfsr 4,1", TK_ADDFSR, 0, 1495}, {"movwf [5]", TK_MOVWF, 0, 2064},
        {"addwf [5],w", TK_ADDWF, 0, 2064}, {"bsf [5],1", TK_BITOP, 0, 2064}, {"pushl 3", TK_PUSHL, 0, 2064},
        {"movss [1],[2]", TK_MOVSS, 0, 2064},
    };
    for (const auto &c : cases) {
        reset_all();
        EXPECT_EQ(parse(std::string(c.text) + "\n"), 0) << c.text;
        as_node_t *n = only(c.type);
        ASSERT_NE(n, nullptr) << c.text;
        EXPECT_EQ(n->n_subop & c.subop_bits, c.subop_bits) << c.text;
        if (c.message) {
            EXPECT_EQ(count(c.message), 1) << c.text << all_messages();
        }
        // An indexed operand in a file register instruction forces TK_c and sets AS_OPND_INDEXED.
        // pushl and movss share message 2064 but are left out of these two checks.
        if (c.message == 2064 && c.type != TK_PUSHL && c.type != TK_MOVSS) {
            EXPECT_EQ(n->n_access, TK_c) << c.text;
            EXPECT_TRUE(n->n_flags & AS_OPND_INDEXED) << c.text;
        }
    }
    reset_all();
    EXPECT_EQ(parse("call x,2\n"), 0);
    EXPECT_EQ(count(876), 1);
    // The out of range operand is reported, but the call node remains, without the 0x100 bit.
    EXPECT_EQ(only(TK_CALL)->n_subop & 0x100, 0);
}

TEST_F(GramTest, CommentsTravelWithNodes)
{
    EXPECT_EQ(parse("; one\n; two\n; three\nnop\nglobal x ; trailing\n"), 0);
    as_node_t *n = only(TK_NOOPND);
    ASSERT_NE(node_comment_lines(n), nullptr);
    // Three comment lines make four entries because the list opens with a bare newline.
    ASSERT_EQ(node_comment_lines(n)->size(), 4u);
    EXPECT_STREQ((*node_comment_lines(n))[0], "\n");
    // global makes no node, so its trailing comment goes to the last node before it, the nop.
    ASSERT_NE(node_comment(n), nullptr);
    EXPECT_NE(std::string(node_comment(n)).find("trailing"), std::string::npos);
}

TEST_F(GramTest, CommentAfterALineDirectiveIsACommentLine)
{
    EXPECT_EQ(parse("nop\n title \"t\" ; next\nmovlw 1\n"), 0) << all_messages();
    // After title the comment must not be attached to the earlier nop; it is held for the next
    // node, movlw.
    EXPECT_EQ(node_comment(only(TK_NOOPND)), nullptr);
    as_node_t *movlw = only(TK_MOVLW);
    ASSERT_NE(node_comment_lines(movlw), nullptr);
    EXPECT_EQ(node_comment_lines(movlw)->size(), 2u);
}

TEST_F(GramTest, CommentBeforePsectBelongsToThePsect)
{
    // The comment is read before the psect exists, so it has to be handed over to the psect when
    // that line is parsed and must not reappear on the first nop.
    EXPECT_EQ(parse("; about text\n psect text,class=CODE\n nop\n"), 0) << all_messages();
    as_symbol_t *ps = as_model.current_psect;
    ASSERT_NE(ps, nullptr);
    EXPECT_STREQ(ps->s_name, "text");
    ASSERT_NE(ps->s_psect.p_comments, nullptr);
    EXPECT_EQ(ps->s_psect.p_comments->size(), 2u);
    as_node_t *nop = only(TK_NOOPND);
    EXPECT_EQ(node_comment_lines(nop), nullptr);
}

TEST_F(GramTest, MacroExpansionNodesCarryTheMacro)
{
    EXPECT_EQ(parse("m macro\n nop\n endm\n m\n movlw 1\n"), 0) << all_messages();
    as_node_t *nop = only(TK_NOOPND);
    as_node_t *movlw = only(TK_MOVLW);
    EXPECT_NE(node_macro(nop), nullptr);
    EXPECT_EQ(nop->n_line, 4u);
    EXPECT_EQ(node_macro(movlw), nullptr);
    EXPECT_EQ(movlw->n_line, 5u);
}

TEST_F(GramTest, ReptThroughTheGrammar)
{
    // The body is parsed only when expanded, so three repetitions plus the block's end node make
    // four.
    EXPECT_EQ(parse(" rept 3\n nop\n endm\n"), 0) << all_messages();
    auto n = nodes();
    ASSERT_EQ(n.size(), 4u);
    // the block's end node, then its three expansions
    EXPECT_EQ(n[0]->op_type, TK_ENDM);
    EXPECT_EQ(node_macro(n[0]), nullptr);
    EXPECT_EQ(n[3]->op_type, TK_NOOPND);
}

TEST_F(GramTest, MacroFromAnIncludeInvokedInTheMainFile)
{
    const std::string inc = file("defs.inc", "m macro\n movlw 1\n endm\nl9: nop\n");
    const std::string text = "; 1\n; 2\n include \"" + inc + "\"\n; 4\n; 5\n; 6\n m\n nop\n";
    EXPECT_EQ(parse(text), 0) << all_messages();
    as_node_t *movlw = only(TK_MOVLW);
    ASSERT_NE(movlw, nullptr);
    EXPECT_NE(std::string(movlw->n_file).find("t.as"), std::string::npos) << movlw->n_file;
    EXPECT_EQ(movlw->n_line, 7u);
    ASSERT_NE(node_macro(movlw), nullptr);
    as_node_t *label = only(TK_NAME);
    EXPECT_EQ(std::string(label->n_sym->s_file), inc);
    EXPECT_EQ(label->n_sym->s_line, 4u);
    auto n = nodes();
    ASSERT_FALSE(n.empty());
    as_node_t *last = n.back();
    EXPECT_EQ(last->op_type, TK_NOOPND);
    // The line count must continue correctly in the main file once both the include and the
    // expansion have ended.
    EXPECT_EQ(last->n_line, 8u);
    EXPECT_EQ(node_macro(last), nullptr);
}

TEST_F(GramTest, RepetitionAndRecursionThroughTheGrammar)
{
    // The nodes column leaves out the ENDM node. A negative count is reported but still expands
    // the block once, irpc expands once for each of the three characters, and the macro that calls
    // itself is stopped after 30 expansions with a single message.
    struct {
        const char *text;
        size_t nodes;
        unsigned message;
    } cases[] = {
        {" rept 0\n nop\n endm\n", 0, 0},
        {" rept -1\n nop\n endm\n", 1, 799},
        {" irpc c,abc\n movlw 'c'\n endm\n", 3, 0},
        {"r macro\n nop\n r\n endm\n r\n", 30, 2220},
    };
    for (const auto &c : cases) {
        reset_all();
        EXPECT_EQ(parse(c.text), 0) << c.text << all_messages();
        // one ENDM node for the definition or block
        EXPECT_EQ(nodes().size(), c.nodes + 1) << c.text;
        if (c.message) {
            EXPECT_EQ(count(c.message), 1) << c.text << all_messages();
        }
    }
}
