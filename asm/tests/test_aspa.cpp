// Procedural abstraction through the driver's -O steps: what is and is not
// moved into a procedure, and the sequences that must stay where they are
// because a skip, a jump out or another test would change their meaning.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "aspa.h"
#include "asopt.h"
#include "enc_fixture.h"

namespace {

class AsPa : public EncTest {
protected:
    void SetUp() override
    {
        EncTest::SetUp();
        pa_reset();
    }
    void TearDown() override
    {
        pa_reset();
        EncTest::TearDown();
    }
    // The code psects after the driver's -O steps with the options, one
    // line per psect that holds nodes: "text: movlw 5; L1: ; goto L1".
    std::string optimize(const std::string &body, std::vector<std::string> options = {"-O", "--opt=space"})
    {
        std::vector<char *> argv{const_cast<char *>("aszep18")};
        for (std::string &o : options)
            argv.push_back(o.data());
        argv.push_back(const_cast<char *>("t.as"));
        as_options(static_cast<int>(argv.size()), argv.data());
        parse("\tcallstack 8\n" + body);
        as_optimize();
        return text();
    }
    static std::string text()
    {
        std::string out;
        for (as_psectlist_t *pl : as_model.psects) {
            if (pl->pl_head.n_next == &pl->pl_end || !strstr(pl->pl_psect->s_name, "text"))
                continue;
            std::string s;
            for (as_node_t *n = pl->pl_head.n_next; n && n->op_type; n = n->n_next) {
                std::string line =
                    n->op_type == TK_NAME ? std::string(n->n_sym->s_name) + ":" : asmtext_node(n, ASMTEXT_BARE);
                std::string clean;
                for (char c : line)
                    if (c != '\n')
                        clean += c == '\t' ? ' ' : c;
                while (!clean.empty() && clean[0] == ' ')
                    clean.erase(0, 1);
                s += (s.empty() ? "" : "; ") + clean;
            }
            out += std::string(pl->pl_psect->s_name) + ": " + s + "\n";
        }
        return out;
    }
    static bool has_home()
    {
        for (as_psectlist_t *pl : as_model.psects)
            if (strncmp(pl->pl_psect->s_name, "pa_nodes", 8) == 0)
                return true;
        return false;
    }
};

// Four instructions that no peephole rule changes, 8 bytes.
const char *PA_SEQ = "\tincf 0x21,f,c\n\tdecf 0x22,f,c\n\tcomf 0x23,f,c\n\tswapf 0x24,f,c\n";
const char *PA_SEQ_TEXT = "incf 33,f,c; decf 34,f,c; comf 35,f,c; swapf 36,f,c";

std::string code_psect(const char *name)
{
    return std::string("\tpsect ") + name + ",class=CODE\n";
}

TEST_F(AsPa, Crc32)
{
    // the reflected CRC-32 of "123456789" is 0xCBF43926 after the final inversion
    EXPECT_EQ(pa_crc32("123456789", 9), ~0xCBF43926u);
    EXPECT_EQ(pa_crc32("", 0), 0xFFFFFFFFu);
    EXPECT_EQ(pa_crc32("56789", 5, pa_crc32("1234", 4)), pa_crc32("123456789", 9));
}

TEST_F(AsPa, TwoPsectsShareOneProcedure)
{
    const std::string src = code_psect("text") + "\tmovlw 1\n" + PA_SEQ + "\tsleep\n" + code_psect("text2") +
                            "\tmovlw 2\n" + PA_SEQ +
                            "\tsleep\n" + code_psect("inttext") + "\tmovlw 3\n" + PA_SEQ + "\tretfie\n";
    const std::string s = optimize(src);
    // the procedure goes to the psect of the other copies
    EXPECT_EQ(s, "text: movlw 1; call PL1\n"
                 "text2: movlw 2; call PL1; PL1:; " + std::string(PA_SEQ_TEXT) + "; sleep; return; __end_ofPL1:\n"
                 "inttext: movlw 3; " + PA_SEQ_TEXT + "; retfie\n");
    EXPECT_TRUE(has_home());
}

// The psects of a minzor group share procedures among themselves only.
TEST_F(AsPa, GroupsRunApart)
{
    const std::string src = code_psect("text") + PA_SEQ + "\tsleep\n" + "\tpsect text1,class=CODE,minzor,group=1\n" +
                            "\tmovlw 1\n" + PA_SEQ + "\tsleep\n" + "\tpsect text2,class=CODE,minzor,group=1\n" +
                            "\tmovlw 2\n" + PA_SEQ + "\tsleep\n";
    EXPECT_EQ(optimize(src), "text: " + std::string(PA_SEQ_TEXT) +
                                 "; sleep\n"
                                 "text1: movlw 1; call PL1\n"
                                 "text2: movlw 2; call PL1; PL1:; " + PA_SEQ_TEXT + "; sleep; return; __end_ofPL1:\n");
}

TEST_F(AsPa, NothingWithoutSpaceOrWithDebug)
{
    const std::string src = code_psect("text") + "\tmovlw 1\n" + PA_SEQ + "\tsleep\n" + code_psect("text2") +
                            "\tmovlw 2\n" + PA_SEQ +
                            "\tsleep\n";
    const std::string plain = "text: movlw 1; " + std::string(PA_SEQ_TEXT) + "; sleep\ntext2: movlw 2; " + PA_SEQ_TEXT +
                              "; sleep\n";
    const std::vector<std::vector<std::string>> option_sets = {
        {"-O"}, {"-O", "--opt=speed"}, {"-O", "--opt=debug,space"}, {"-O", "--opt=space", "-no_pa"},
        {"-O", "--opt=SPACE", "--errata=1"}, {"-O", "--opt=space", "--errata=16"}};
    for (const std::vector<std::string> &o : option_sets) {
        SCOPED_TRACE(o.back());
        TearDown();
        SetUp();
        EXPECT_EQ(optimize(src, o), plain);
        EXPECT_FALSE(has_home());
    }
}

TEST_F(AsPa, SequenceLengths)
{
    const std::string six = "\tincf 0x21,f,c\n\tdecf 0x22,f,c\n\tcomf 0x23,f,c\n";
    struct {
        const char *name;
        std::string first, second; // the bodies of text and text2
        std::string after;
    } cases[] = {
        // a call and a return cost as much as six bytes save
        {"six bytes", six + "\tsleep\n", six + "\tclrwdt\n",
         "text: incf 33,f,c; decf 34,f,c; comf 35,f,c; sleep\ntext2: incf 33,f,c; decf 34,f,c; comf 35,f,c; clrwdt\n"},
        {"seven bytes", six + "\tmovlw 1\n\tsleep\n", six + "\tmovlw 1\n\tclrwdt\n",
         "text: call PL1; sleep\n"
         "text2: call PL1; clrwdt; PL1:; incf 33,f,c; decf 34,f,c; comf 35,f,c; retlw 1; __end_ofPL1:\n"},
        // the copies end in their return: gotos (the one just before the
        // procedure goes), and no second return
        {"ends in return", std::string(PA_SEQ) + "\treturn\n", std::string(PA_SEQ) + "\treturn\n",
         "text: goto PL1\ntext2: PL1:; " + std::string(PA_SEQ_TEXT) + "; return; __end_ofPL1:\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        EXPECT_EQ(optimize(code_psect("text") + c.first + code_psect("text2") + c.second), c.after);
    }
}

// A jump to a label inside the sequence matches only with the label at
// the same place; else only the part before the label is shared.
TEST_F(AsPa, OwnLabels)
{
    auto loop = [](const char *label, bool later) {
        const std::string l = std::string(label) + ":\n";
        return "\tmovlw 3\n\tmovwf 0x20,c\n\tmovwf 0x23,c\n\tmovwf 0x24,c\n" + (later ? "" : l) +
               "\tincf 0x21,f,c\n" + (later ? l : "") + "\tdecfsz 0x20,f,c\n\tgoto " + label +
               "\n\tmovwf 0x22,c\n\tsleep\n";
    };
    const std::string prefix = "movlw 3; movwf 32,c; movwf 35,c; movwf 36,c";
    // the final pass turns the added return into retlw 3
    struct {
        const char *name;
        bool later;
        std::string after;
        std::string more = ""; // a psect after the two
    } cases[] = {
        {"same place", false,
         "text: call PL1\ntext2: call PL1; PL1:; " + prefix +
             "; LA:; incf 33,f,c; decfsz 32,f,c; goto LA; movwf 34,c; sleep; return; __end_ofPL1:\n"},
        {"one later", true,
         "text: call PL1; LA:; incf 33,f,c; decfsz 32,f,c; goto LA; movwf 34,c; sleep\n"
         "text2: call PL1; incf 33,f,c; LB:; decfsz 32,f,c; goto LB; movwf 34,c; sleep; PL1:; " + prefix +
             "; retlw 3; __end_ofPL1:\n"},
        // a psect that takes no part jumps to LA: LA stays where it is
        {"entered from elsewhere", false,
         "text: call PL1; LA:; incf 33,f,c; decfsz 32,f,c; goto LA; movwf 34,c; sleep\n"
         "text2: call PL1; LB:; incf 33,f,c; decfsz 32,f,c; goto LB; movwf 34,c; sleep; PL1:; " + prefix +
             "; retlw 3; __end_ofPL1:\n"
             "inttext: goto LA\n",
         code_psect("inttext") + "\tgoto LA\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        EXPECT_EQ(optimize(code_psect("text") + loop("LA", false) + code_psect("text2") + loop("LB", c.later) + c.more),
                  c.after);
    }
}

// Sequences that look alike but would behave otherwise from a procedure.
TEST_F(AsPa, MeaningKept)
{
    struct {
        const char *name;
        std::string first, second; // the bodies of text and text2
        std::string after;
    } cases[] = {
        // a skip before the sequence would pass over the whole call; the
        // label second in the sequence hides the skipped instruction
        {"after a skip",
         "\tbtfsc 0x20,0,c\n\tincf 0x25,f,c\nL1:\n\tdecf 0x26,f,c\n\tbnz L1\n" + std::string(PA_SEQ) + "\tsleep\n",
         "\tbtfss 0x20,1,c\n\tincf 0x25,f,c\nL2:\n\tdecf 0x26,f,c\n\tbnz L2\n" + std::string(PA_SEQ) + "\tsleep\n",
         "text: btfsc 32,0,c; incf 37,f,c; L1:; decf 38,f,c; bnz L1; call PL1\n"
         "text2: btfss 32,1,c; incf 37,f,c; L2:; decf 38,f,c; bnz L2; call PL1; PL1:; " + std::string(PA_SEQ_TEXT) +
             "; sleep; return; __end_ofPL1:\n"},
        // a conditional branch out of the sequence would leave its return
        // address on the stack
        {"branch out", "\tincf 0x21,f,c\n\tdecf 0x22,f,c\n\tbz OUT\n\tcomf 0x23,f,c\n\tswapf 0x24,f,c\n\tsleep\n",
         "\tincf 0x21,f,c\n\tdecf 0x22,f,c\n\tbz OUT\n\tcomf 0x23,f,c\n\tswapf 0x24,f,c\nOUT:\n\tsleep\n",
         "text: incf 33,f,c; decf 34,f,c; bz OUT; comf 35,f,c; swapf 36,f,c; sleep\n"
         "text2: incf 33,f,c; decf 34,f,c; bz OUT; comf 35,f,c; swapf 36,f,c; OUT:; sleep\n"},
        // skips of the same bit with opposite senses are not the same code
        {"skip sense", std::string(PA_SEQ) + "\tbtfsc 0x20,0,c\n\trlncf 0x25,f,c\n\trrncf 0x26,f,c\n\tsleep\n",
         std::string(PA_SEQ) + "\tbtfss 0x20,0,c\n\trlncf 0x25,f,c\n\trrncf 0x26,f,c\n\tsleep\n",
         "text: call PL1; btfsc 32,0,c; rlncf 37,f,c; rrncf 38,f,c; sleep\n"
         "text2: call PL1; btfss 32,0,c; rlncf 37,f,c; rrncf 38,f,c; sleep; PL1:; " + std::string(PA_SEQ_TEXT) +
             "; return; __end_ofPL1:\n"},
        // the program counter and the return stack belong to the caller
        {"stack registers", "\tmovf 0xFFD,w,c\n\tmovwf 0x21,c\n\tmovwf 0x22,c\n\tmovwf 0x23,c\n\tsleep\n",
         "\tmovf 0xFFD,w,c\n\tmovwf 0x21,c\n\tmovwf 0x22,c\n\tmovwf 0x23,c\n\tclrwdt\n\tsleep\n",
         "text: movf tosl,w,c; movwf 33,c; movwf 34,c; movwf 35,c; sleep\n"
         "text2: movf tosl,w,c; movwf 33,c; movwf 34,c; movwf 35,c; clrwdt; sleep\n"},
        // N is read after the call: the procedure's return is no function's
        // end where N is dead, so its movff does not become a movf
        {"flags read after the call",
         "\tmovf 0x20,f,c\n\tmovff 0x23,0xFE8\n\tclrf 0x21,c\n\tmullw 231\n\tbn NA\n\tincf 0x24,f,c\nNA:\n\tsleep\n",
         "\tmovf 0x26,f,c\n\tmovff 0x23,0xFE8\n\tclrf 0x21,c\n\tmullw 231\n\tbnn NB\n\tincf 0x25,f,c\nNB:\n\tsleep\n",
         "text: movf 32,f,c; call PL1; bmi NA; incf 36,f,c; NA:; sleep\n"
         "text2: movf 38,f,c; call PL1; bnn NB; incf 37,f,c; NB:; sleep; PL1:; movff 35,wreg; clrf 33,c; mullw 231; "
         "return; __end_ofPL1:\n"},
        // without a free call level nothing moves
        {"no call level", "\tcallstack 0\n" + std::string(PA_SEQ) + "\tsleep\n", std::string(PA_SEQ) + "\tsleep\n",
         "text: " + std::string(PA_SEQ_TEXT) + "; sleep\ntext2: " + PA_SEQ_TEXT + "; sleep\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        EXPECT_EQ(optimize(code_psect("text") + c.first + code_psect("text2") + c.second), c.after);
    }
}

// A procedure's return serves the callers of every copy: its comment, which
// tells the liveness walk what they read after it, stays only when all the
// copies' returns carry it.
TEST_F(AsPa, SharedReturnPromisesWhatAllCopiesPromise)
{
    const struct {
        const char *first, *second;
        const char *kept;
    } cases[] = {
        {";funcret nw", "", nullptr},
        {"", ";funcret nw", nullptr},
        {";funcret nw", ";funcret", nullptr},
        {";funcret nw", ";funcret nw", ";funcret nw"},
        {";funcret", ";funcret", ";funcret"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.first) + " / " + c.second);
        TearDown();
        SetUp();
        const std::string seq = std::string(PA_SEQ) + "\tswapf 0x25,f,c\n";
        optimize(code_psect("text") + seq + "\treturn " + c.first + "\n" + code_psect("text2") + seq + "\treturn " +
                 c.second + "\n");
        std::vector<const as_node_t *> returns;
        for (as_psectlist_t *pl : as_model.psects)
            for (as_node_t *n = pl->pl_head.n_next; n && n->op_type; n = n->n_next)
                if (n->op_type == TK_RETURN)
                    returns.push_back(n);
        ASSERT_EQ(returns.size(), 1u) << text();
        const char *comment = node_comment(returns[0]);
        if (c.kept)
            EXPECT_STREQ(comment, c.kept);
        else
            EXPECT_EQ(comment, nullptr) << comment;
    }
}

} // namespace
