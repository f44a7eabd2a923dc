// Errata NOPs: where the words go, the skips in front of them, and the
// count the driver defines as a symbol.
#include <gtest/gtest.h>

#include <string>

#include "aserrata.h"
#include "asopt.h"
#include "enc_fixture.h"

namespace {

const char *HEAD = "\tpsect text,class=CODE\n";

class AsErrata : public EncTest {
protected:
    void SetUp() override
    {
        EncTest::SetUp();
        errata_reset();
    }
    void TearDown() override
    {
        errata_reset();
        EncTest::TearDown();
    }
    std::vector<as_symbol_t *> code()
    {
        std::vector<as_symbol_t *> v;
        for (as_psectlist_t *pl : as_model.psects)
            if (pl->pl_psect->s_name && strstr(pl->pl_psect->s_name, "text"))
                v.push_back(pl->pl_psect);
        return v;
    }
    // The body after the psect line, with its errata NOPs; the count.
    std::string run(const std::string &body, uint64_t *count = nullptr)
    {
        parse(std::string(HEAD) + body);
        EXPECT_EQ(all_messages(), "");
        const uint64_t n = errata_run(code());
        if (count)
            *count = n;
        return text();
    }
    // The psect's nodes as "return; L:; nop; movlw 1", the errata word
    // written "nop".
    static std::string text(const char *name = "text")
    {
        return enc_psectText(name, [](as_node_t *n) { return std::string(errata_isNop(n) ? "nop" : ""); });
    }
};

struct case_t {
    const char *name;
    const char *body;
    const char *after;
    uint64_t count;
};

TEST_F(AsErrata, Placement)
{
    const case_t cases[] = {
        {"after a return, past its label", "\treturn\nL:\n\tmovlw 1\n", "return; L:; nop; movlw 1", 1},
        {"retlw and retfie at the end", "\tretlw 3\n\tretfie\n", "retlw 3; nop; retfie; nop", 2},
        {"two gotos, one word", "\tgoto L\n\tgoto L\nL:\n\tmovlw 1\n", "goto L; goto L; L:; nop; movlw 1", 1},
        {"source word at a target counted, not doubled", "\tgoto L\nL:\n\tdw 0FFFFh\n\tmovlw 1\n",
         "goto L; L:; nop; movlw 1", 1},
        {"call target", "\tcall FN\n\tsleep\nFN:\n\tincf 20h,f,c\n\treturn\n",
         "call FN; sleep; FN:; nop; incf 32,f,c; return; nop", 2},
        {"backward target, already passed, still counted", "L:\n\tincf 20h,f,c\n\tgoto L\n",
         "L:; nop; incf 32,f,c; goto L", 1},
        {"global entry label", "\tglobal fg\nfg:\n\tmovlw 1\n\tsleep\n", "fg:; nop; movlw 1; sleep", 1},
        {"global label with a local goto takes the goto's word",
         "\tglobal fg\n\tgoto fg\nfg:\n\tmovlw 1\n", "goto fg; fg:; nop; movlw 1", 1},
        {"undefined target gets none", "\tglobal ext\n\tgoto ext\n\tsleep\n", "goto ext; sleep", 0},
        {"a word before set and equ lines", "\treturn\nK equ 5\nL:\n\tmovlw K\n", "return; K               equ 5; L:; nop; movlw 5", 1},
        {"a table after a return keeps its label", "\treturn\nT:\n\tdb 1,2\n", "return; nop; T:; db 1,2", 1},
        {"a global table label is no entry", "\tglobal tb\ntb:\n\tdb 1,2\n", "tb:; db 1,2", 0},
        {"a word at each of two labels", "\tgoto L\n\tgoto M\nL:\nM:\n\tmovlw 1\n",
         "goto L; goto M; L:; nop; M:; nop; movlw 1", 2},
    };
    for (const case_t &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        uint64_t count = 0;
        EXPECT_EQ(run(c.body, &count), c.after);
        EXPECT_EQ(count, c.count);
        EXPECT_EQ(errata_count(), c.count);
    }
}

// A skip right before an inserted word must still pass over the
// instruction it passed over, not over the word.
TEST_F(AsErrata, SkipRepair)
{
    const case_t cases[] = {
        {"decfsz before a goto target", "\tgoto L\n\tdecfsz 20h,f,c\nL:\n\tmovlw 1\n\tmovwf 21h,c\n",
         "goto L; dcfsnz 32,f,c; bra L1; L:; nop; movlw 1; L1:; movwf 33,c", 1},
        {"incfsz", "\tgoto L\n\tincfsz 20h,w,c\nL:\n\tmovlw 1\n\tsleep\n",
         "goto L; infsnz 32,w,c; bra L1; L:; nop; movlw 1; L1:; sleep", 1},
        {"infsnz", "\tgoto L\n\tinfsnz 20h,f,c\nL:\n\tmovlw 1\n\tsleep\n",
         "goto L; incfsz 32,f,c; bra L1; L:; nop; movlw 1; L1:; sleep", 1},
        {"btfsc inverted", "\tgoto L\n\tbtfsc 20h,3,c\nL:\n\tmovlw 1\n\tsleep\n",
         "goto L; btfss 32,3,c; bra L1; L:; nop; movlw 1; L1:; sleep", 1},
        {"cpfseq keeps its sense", "\tgoto L\n\tcpfseq 20h,c\nL:\n\tmovlw 1\n\tsleep\n",
         "goto L; cpfseq 32,c; bra L2; bra L1; L:; nop; L2:; movlw 1; L1:; sleep", 1},
        {"tstfsz with the label of Y reused", "\tgoto L\n\ttstfsz 20h,c\nL:\n\tmovlw 1\nM:\n\tsleep\n",
         "goto L; tstfsz 32,c; bra L1; bra M; L:; nop; L1:; movlw 1; M:; sleep", 1},
        {"skip before a call target", "\tcall FN\n\tsleep\n\tbtfsc 20h,0,c\nFN:\n\tincf 21h,f,c\n\treturn\n",
         "call FN; sleep; btfss 32,0,c; bra L1; FN:; nop; incf 33,f,c; L1:; return; nop", 2},
        {"skip before a global entry label", "\tbtfsc 20h,0,c\n\tglobal G\nG:\n\tincf 21h,f,c\n\tsleep\n",
         "btfss 32,0,c; bra L1; G:; nop; incf 33,f,c; L1:; sleep", 1},
        {"skip over a return keeps its place", "\tbtfsc 20h,0,c\n\treturn\n\tsleep\n",
         "btfsc 32,0,c; return; nop; sleep", 1},
    };
    for (const case_t &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        uint64_t count = 0;
        EXPECT_EQ(run(c.body, &count), c.after);
        EXPECT_EQ(count, c.count);
    }
}

// Targets in another psect get their word there; every code psect's words
// are counted once all are in, whatever order the psects are walked in.
TEST_F(AsErrata, TargetsAcrossPsects)
{
    parse(std::string(HEAD) + "L:\n\tmovlw 1\n\tpsect text2,class=CODE\n\tgoto L\n\tgoto M\nM:\n\tsleep\n");
    EXPECT_EQ(errata_run(code()), 2u);
    EXPECT_EQ(text(), "L:; nop; movlw 1");
    EXPECT_EQ(text("text2"), "goto L; goto M; M:; nop; sleep");
}

// The word as the encoder writes it and as -A writes it back.
TEST_F(AsErrata, InsertedWordIsEncodedAndWritten)
{
    parse(std::string(HEAD) + "\treturn\n\tsleep\n");
    errata_run(code());
    as_node_t *nop = sym_lookup("text", AS_SYM_PSECT)->s_psect.p_list->pl_head.n_next->n_next;
    ASSERT_TRUE(errata_isNop(nop));
    EXPECT_NE(asmtext_node(nop, ASMTEXT_OUTPUT).find("; assembler added errata NOP"), std::string::npos);
    encode();
    EXPECT_EQ(words("text"), "0012 FFFF 0003");
}

// With the errata bits the flow pass keeps a goto to a return, so that
// both get their words.
TEST_F(AsErrata, GotoToReturnKeptUnderOptimisation)
{
    for (uint32_t mask : {0x0000u, 0x0001u}) {
        SCOPED_TRACE(mask);
        TearDown();
        SetUp();
        opt_reset();
        as_drv.optimize = true;
        parse(std::string(HEAD) + "\tglobal fg,g2\nfg:\n\tincf 20h,f,c\n\tgoto R\ng2:\n\tincf 21h,f,c\n\tsleep\nR:\n\treturn\n");
        opt_state.errata = mask;
        opt_run(code());
        if (mask)
            errata_run(code());
        const std::string t = text();
        EXPECT_EQ(t.find("goto R") != std::string::npos, mask != 0) << t;
        opt_reset();
    }
}

// The driver's step: without -O too, only for bits 0x0001 and 0x4000,
// and the symbol named after the output file.
TEST_F(AsErrata, DriverDefinesTheCount)
{
    for (uint32_t mask : {0x0001u, 0x4000u, 0x0002u}) {
        SCOPED_TRACE(mask);
        TearDown();
        SetUp();
        as_drv.errata = mask;
        parse(std::string(HEAD) + "\tgoto L\nL:\n\treturn\n");
        as_errata("t.obj");
        const as_symbol_t *s = sym_find("__cntErrataNOP_t.obj");
        if (mask == 0x0002u) {
            EXPECT_EQ(s, nullptr);
            EXPECT_EQ(text(), "goto L; L:; return");
            continue;
        }
        ASSERT_NE(s, nullptr);
        EXPECT_TRUE(s->s_flags & AS_SYM_GLOBAL);
        EXPECT_TRUE(expr_is_const(&s->s_value));
        EXPECT_EQ(s->s_value.v_offs, 2);
    }
}

} // namespace
