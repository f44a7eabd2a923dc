// The optimiser of -O on node lists: W facts, the two stages, psect
// options, protected lines, liveness answers, the flow rules, and the
// rules that used to change what a program computes.
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "asopt.h"
#include "enc_fixture.h"
#include "regtrack.h"

namespace {

// Put in front of a case's body by default: the equates give STATUS and WREG their addresses and
// the psect line opens "text", the psect that text() lists. The equates stand ahead of the psect
// line, so they stay out of the listing. Later tests write equates behind a psect line instead and
// find them again in the expected text, as in "INDF0           equ 4079".
const char *HEAD = "STATUS equ 0FD8h\nWREG equ 0FE8h\n\tpsect text,class=CODE\n";

// The harness of these tests. load() parses an assembly body into the global model, the
// optimiser's passes rewrite the node lists in place, and text() lists what is left of a psect as
// one string to compare. The model, as_drv and opt_state are globals shared by the cases, so a
// test that runs several programs calls TearDown() and SetUp() before each of them. It leaves the
// fixture set up at the end, because gtest's own TearDown() still follows.
class AsOpt : public EncTest {
protected:
    void SetUp() override
    {
        // The base fixture comes up first and the optimiser's state is reset on top of it. Options
        // that a test sets by hand, such as opt_state.errata or opt_state.codecov, therefore have
        // to be set after SetUp() and before the passes run, or this reset would come after them.
        EncTest::SetUp();
        opt_reset();
    }
    void TearDown() override
    {
        // The reverse order of SetUp(): the optimiser's state first, then the base fixture with
        // the parsed program.
        opt_reset();
        EncTest::TearDown();
    }
    void load(const std::string &body, bool head = true)
    {
        // The driver's flag is set before the parse and opt_state.enabled after it. The passes
        // that follow a load thus find the optimiser on, whatever the directives in the parsed
        // source did to it.
        as_drv.optimize = true;
        // With head false the body has to bring its own psect line. That is how a test picks psect
        // options such as optim=jump, or puts an equate in front of the psect so that it is not
        // listed.
        parse((head ? std::string(HEAD) : std::string()) + body);
        opt_state.enabled = true;
    }
    std::vector<as_symbol_t *> code()
    {
        // Collects, in the order of the model's list, the psects whose name contains "text". So
        // "text2", "jtext" and "ptext" are optimised like "text", while RAM psects such as
        // "cstackCOMRAM" or "dat" and constant data in "con" are parsed but not handed to the
        // passes. The name is tested for null before strstr sees it.
        std::vector<as_symbol_t *> v;
        for (as_psectlist_t *pl : as_model.psects)
            if (pl->pl_psect->s_name && strstr(pl->pl_psect->s_name, "text"))
                v.push_back(pl->pl_psect);
        return v;
    }
    // The driver's -O steps.
    std::string optimize(const std::string &body, bool head = true)
    {
        load(body, head);
        opt_run(code());
        // Lists "text" alone. A routine placed in "text2" is optimised with the rest but does not
        // appear in the result, and a test that names its psect differently ignores this value and
        // calls text() with that name.
        return text();
    }
    // Each case afresh: the prefix and its body after the -O steps.
    template <class Cases> void expect_optimized(const Cases &cases, const std::string &prefix = "")
    {
        // Works for tables whose bodies are C strings as well as for those with std::string
        // bodies, since the prefix is a std::string and the sum is one either way. A table needs
        // the members name, body and after.
        for (const auto &c : cases) {
            SCOPED_TRACE(c.name);
            // Tears down before setting up, because the fixture is already up when the first case
            // arrives: gtest did it, or an earlier part of the same test. After the last case it
            // is up again for whatever follows.
            TearDown();
            SetUp();
            EXPECT_EQ(optimize(prefix + c.body), c.after);
        }
    }
    // One opt_psect call, as the first step of the driver makes it.
    std::string once(const std::string &body)
    {
        // A single round over each code psect without opt_run, so that a test can tell what the
        // first step does from what needs the later rounds. The references are built just before
        // each opt_psect call, in the same order as the liveness and flow tests do it by hand.
        load(body);
        for (as_symbol_t *ps : code()) {
            psect_build_refs(ps);
            opt_psect(ps);
        }
        return text();
    }
    static as_symbol_t *psect(const char *name = "text")
    {
        // Finds the symbol in the psect name space, so that a label of the same name in the
        // program is not taken for it.
        return sym_lookup(name, AS_SYM_PSECT);
    }
    // The psect's nodes as "movlw 5; L: ; goto L".
    static std::string text(const char *name = "text") { return enc_psectText(name); }
    // The node whose text starts with the words, for liveness queries.
    static as_node_t *node(const std::string &start)
    {
        // Walks the first list of "text" from the node after the list head up to the end of the
        // chain or a node with op_type 0. Nodes of type TK_NAME, the labels, are passed over, so a
        // query by words finds instructions and not names.
        as_psectlist_t *pl = psect()->s_psect.p_list;
        for (as_node_t *n = pl->pl_head.n_next; n && n->op_type; n = n->n_next)
            if (n->op_type != TK_NAME) {
                // The bare text of a node is brought to a plain form before the comparison: tabs
                // become blanks and leading blanks go. A query is then written as in a listing,
                // "movlw 2", whatever the source used between mnemonic and operand.
                std::string line = asmtext_node(n, ASMTEXT_BARE);
                for (char &c : line)
                    if (c == '\t')
                        c = ' ';
                while (!line.empty() && line[0] == ' ')
                    line.erase(0, 1);
                // A prefix test: rfind from position 0 can match at the start or nowhere. The
                // first match in program order wins, so the tests give the instructions they ask
                // for different operands ("movlw 1", "movlw 2", "movlw 3").
                if (line.rfind(start, 0) == 0)
                    return n;
            }
        // No instruction starts with the words. The callers use the result directly, so a query
        // has to name a line that is still in the list.
        return nullptr;
    }
};

// Each case is a body after the STATUS and WREG equates and the psect
// line, and the psect after the driver's -O steps.
struct case_t {
    // Shown by SCOPED_TRACE when an expectation fails, which is the way to tell the cases of a
    // table apart.
    const char *name;
    const char *body;
    // The exact listing, nodes joined by "; " and labels written "L:". Numbers come out in
    // decimal, so 20h in a body is 32 here and 0FFh is 255. Addresses of special registers print
    // as lower-case names (0FE9h as fsr0l), and bn prints as bmi. A change in how the lister
    // spells something shows up in these strings too.
    const char *after;
};

// Two kinds of knowledge are at work: forward, what W and some registers hold at a line, and
// backward, whether anyone still reads a result. The first makes a load needless because the value
// is there already, the second because the value is never used. The bodies end in sleep, where W
// counts as read: a movlw in front of it stays.
TEST_F(AsOpt, WFacts)
{
    // Traces: after "movlw 5; movwf 30h" a second such pair changes neither W nor the byte, so
    // both lines go. With W = 1, addwf 20h,f is incf 20h,f, and the movlw 1 then dies at the next
    // movlw. Storing 0 becomes clrf and storing 255 becomes setf; movlw 255 still stays, because W
    // is 255 at the sleep. At label L1 another way in may bring another W, so the load behind it
    // is kept.
    const case_t cases[] = {
        {"two equal movlw", "\tmovlw 5\n\tmovlw 5\n\tmovwf 20h,c\n\tsleep\n", "movlw 5; movwf 32,c; sleep"},
        {"store repeated", "\tmovlw 5\n\tmovwf 30h,b\n\tmovlw 5\n\tmovwf 30h,b\n\tsleep\n", "movlw 5; movwf 48,b; sleep"},
        {"label between", "\tmovlw 5\n\tmovwf 20h,c\nL1:\n\tmovlw 5\n\tmovwf 21h,c\n\tbra L1\n",
         "movlw 5; movwf 32,c; L1:; movlw 5; movwf 33,c; bra L1"},
        {"movlw 1 and addwf", "\tmovlw 1\n\taddwf 20h,f,c\n\tmovlw 2\n\tmovwf 21h,c\n\tsleep\n",
         "incf 32,f,c; movlw 2; movwf 33,c; sleep"},
        {"W 0 and 255 stored", "\tmovlw 0\n\tmovwf 20h,c\n\tmovlw 0FFh\n\tmovwf 21h,c\n\tclrf 22h,c\n\tsleep\n",
         "clrf 32,c; movlw 255; setf 33,c; clrf 34,c; sleep"},
        {"dead movlw before movlw", "\tmovlw 3\n\tmovlw 4\n\tmovwf 20h,c\n\tsleep\n", "movlw 4; movwf 32,c; sleep"},
        {"logical op on a copy", "\tmovf 20h,w,c\n\tmovf 21h,w,c\n\tiorwf 20h,w,c\n\tmovwf 22h,c\n\tsleep\n",
         "movf 32,w,c; iorwf 33,w,c; movwf 34,c; sleep"},
        {"repeated movff", "\tmovff 30h,31h\n\tmovff 30h,31h\n\tsleep\n", "movff 48,49; sleep"},
        {"return with known W", "\tglobal f1\nf1:\n\tmovlw 7\n\treturn\n", "f1:; retlw 7"},
        // tstfsz reads no W, unless it tests W itself
        {"W dead at a tstfsz", "\tmovlw 1\n\tmovwf 22h,c\n\tmovlw 3\n\ttstfsz 21h,c\n\tincf 23h,f,c\n\tmovlw 5\n\tmovwf 24h,c\n\tsleep\n",
         "movlw 1; movwf 34,c; tstfsz 33,c; incf 35,f,c; movlw 5; movwf 36,c; sleep"},
        {"W tested by tstfsz", "\tmovlw 3\n\ttstfsz WREG,c\n\tincf 23h,f,c\n\tmovlw 5\n\tmovwf 24h,c\n\tsleep\n",
         "movlw 3; tstfsz wreg,c; incf 35,f,c; movlw 5; movwf 36,c; sleep"},
    };
    // In the case of the logical operation W is loaded from 20h, then from 21h, and or-ed with
    // 20h. As "or" has no order, the first load already supplies one operand and "iorwf 33,w" the
    // other, which saves the load in the middle. With the known value 7 in W, a return turns into
    // retlw 7.
    expect_optimized(cases);
}

// The first part compares one round with the whole run on the same source, the second goes through
// the branch for each testable flag, and the table at the end shows that a rule that changes which
// flags are written depends on who reads them later.
TEST_F(AsOpt, StagesAndFlags)
{
    // the conditional branch only comes in the driver's later rounds
    const char *zgoto = "\tglobal fn\nfn:\n\tbtfsc STATUS,2\n\tgoto fn\n\tincf 20h,f,c\n\tsleep\n";
    // After one round the pair is as it was: the rewrite of a skip over a goto into a conditional
    // branch has not come yet.
    EXPECT_EQ(once(zgoto), "fn:; btfsc status,2,c; goto fn; incf 32,f,c; sleep");
    TearDown();
    SetUp();
    // btfsc STATUS,2 skips the goto while Z is clear, so the goto is taken exactly when Z is set,
    // and that is bz. One word replaces three.
    EXPECT_EQ(optimize(zgoto), "fn:; bz fn; incf 32,f,c; sleep");
    // each status bit that has a branch: Z, C, OV and N, skipped if clear or
    // set (the listing spells bnov and bn as bnv and bmi)
    const struct {
        // The test in front of the goto. btfsc lets the goto run when the bit is set and btfss
        // when it is clear, so the same bit gives a branch and its opposite.
        const char *skip;
        // The branch as the lister spells it. Bit 2 of STATUS is Z, bit 0 is C, bit 3 is OV and
        // bit 4 is N; btfsc on bit 2 is not in the table, since the case above it covers that
        // pair.
        const char *branch;
    } bits[] = {{"btfss STATUS,2", "bnz"}, {"btfsc STATUS,0", "bc"}, {"btfss STATUS,0", "bnc"},
                {"btfsc STATUS,3", "bov"}, {"btfss STATUS,3", "bnv"}, {"btfsc STATUS,4", "bmi"},
                {"btfss STATUS,4", "bnn"}};
    for (const auto &b : bits) {
        TearDown();
        SetUp();
        // The program differs from one row to the next in the skip alone. The incf behind the goto
        // keeps the fall-through path from being empty, so that the branch has something to jump
        // over.
        EXPECT_EQ(optimize(std::string("\tglobal fn\nfn:\n\t") + b.skip + "\n\tgoto fn\n\tincf 20h,f,c\n\tsleep\n"),
                  std::string("fn:; ") + b.branch + " fn; incf 32,f,c; sleep")
            << b.skip;
    }
    // another bit of STATUS has no branch
    TearDown();
    SetUp();
    // Bit 1 is DC, for which the instruction set has no conditional branch, so the skip and the
    // goto are expected unchanged.
    EXPECT_EQ(optimize("\tglobal fn\nfn:\n\tbtfsc STATUS,1\n\tgoto fn\n\tincf 20h,f,c\n\tsleep\n"),
              "fn:; btfsc status,1,c; goto fn; incf 32,f,c; sleep");
    TearDown();
    SetUp();
    // incfsz skips on a zero result like "incf; btfss STATUS,2", but it writes no flags. In the
    // second case the skip lands on bnz, which reads the Z of the incf, so the two lines stay. The
    // movff that takes the place of "movf; movff WREG" leaves W, Z and N alone: it needs all of
    // them dead, and otherwise just the store is shortened to movwf.
    const case_t cases[] = {
        {"incf and btfss, flags dead", "\tglobal fn\nfn:\n\tincf 20h,f,c\n\tbtfss STATUS,2\n\tgoto fn\n\tclrf 21h,c\n\tgoto start\n",
         "fn:; incfsz 32,f,c; goto fn; clrf 33,c; goto start"},
        {"incf and btfss, later bnz", "\tglobal fn\nfn:\n\tincf 20h,f,c\n\tbtfss STATUS,2\n\tclrf 21h,c\n\tbnz fn\n\tsleep\n",
         "fn:; incf 32,f,c; btfss status,2,c; clrf 33,c; bnz fn; sleep"},
        {"movf and movff, W dead", "\tmovf 20h,w,c\n\tmovff WREG,30h\n\tmovlw 1\n\tmovwf 21h,c\n\tgoto start\n",
         "movff 32,48; movlw 1; movwf 33,c; goto start"},
        {"movf and movff, W read", "\tmovf 20h,w,c\n\tmovff WREG,30h\n\tmovwf 21h,c\n\tsleep\n",
         "movf 32,w,c; movwf 48,c; movwf 33,c; sleep"},
        {"movf and movff, Z read", "\tmovf 20h,w,c\n\tmovff WREG,30h\n\tmovlw 1\n\tbz $\n\tsleep\n",
         "movf 32,w,c; movwf 48,c; movlw 1; bz $; sleep"},
    };
    // "goto start" leaves for code that this psect does not define. In the first and third case
    // the flags or W are expected to count as dead over that jump, which is what lets the shorter
    // form in.
    expect_optimized(cases);
}

// A test of bit 7 of the value the instruction before it just formed is a
// test of N, and with a goto after it a branch on N; where N may come from
// elsewhere, or the test reads another byte or bit, it stays.
TEST_F(AsOpt, SignJustFormed)
{
    // Opens each program of this test. The label is global and is the target of the goto that
    // follows the bit test.
    const std::string fn = "\tglobal fn\nfn:\n";
    // Put behind each body: the goto that the bit test guards, and something to fall through to.
    const std::string go = "\tgoto fn\n\tincf 20h,f,c\n\tsleep\n";
    // What "go" lists as after the goto. The expected strings of the table end in "; " so that
    // this can be appended to them.
    const std::string tail = "incf 32,f,c; sleep";
    // N is a copy of bit 7 of the result just written. After "subwfb 20h,w" btfsc WREG,7 runs the
    // goto when that bit is set, so the pair is bn; with btfss it is bnn. swapf writes no flags,
    // so N there still describes the movf before it. With "subwf 21h,f" N belongs to the byte and
    // says nothing about W, and with "addwf 21h,w" it is the other way round.
    const case_t cases[] = {
        {"subwfb into W", "\tsubwfb 20h,w,c\n\tbtfsc WREG,7\n", "fn:; subwfb 32,w,c; bmi fn; " },
        {"xorwf into W, bit clear", "\txorwf 21h,w,c\n\tbtfss WREG,7\n", "fn:; xorwf 33,w,c; bnn fn; "},
        {"addlw", "\taddlw 5\n\tbtfsc WREG,7\n", "fn:; addlw 5; bmi fn; "},
        {"decf of W itself", "\tdecf WREG,f,c\n\tbtfsc WREG,7\n", "fn:; decf wreg,f,c; bmi fn; "},
        {"rotate into the byte", "\trlcf 21h,f,c\n\tbtfsc 21h,7,c\n", "fn:; rlcf 33,f,c; bmi fn; "},
        {"negf", "\tnegf 21h,c\n\tbtfss 21h,7,c\n", "fn:; negf 33,c; bnn fn; "},
        {"swapf sets no N", "\tmovf 22h,w,c\n\tswapf WREG,f,c\n\tbtfsc WREG,7\n",
         "fn:; movf 34,w,c; swapf wreg,f,c; btfsc wreg,7,c; goto fn; "},
        {"result in the byte, W tested", "\tsubwf 21h,f,c\n\tbtfsc WREG,7\n",
         "fn:; subwf 33,f,c; btfsc wreg,7,c; goto fn; "},
        {"result in W, the byte tested", "\taddwf 21h,w,c\n\tbtfsc 21h,7,c\n",
         "fn:; addwf 33,w,c; btfsc 33,7,c; goto fn; "},
        {"another byte", "\tiorwf 21h,f,c\n\tbtfsc 22h,7,c\n", "fn:; iorwf 33,f,c; btfsc 34,7,c; goto fn; "},
        {"another bit", "\taddlw 5\n\tbtfsc WREG,6\n", "fn:; addlw 5; btfsc wreg,6,c; goto fn; "},
        {"a label between", "\tglobal M\n\taddlw 5\nM:\n\tbtfsc WREG,7\n", "fn:; addlw 5; M:; btfsc wreg,7,c; goto fn; "},
        {"the op may be skipped", "\tbtfsc 22h,0,c\n\taddlw 5\n\tbtfsc WREG,7\n",
         "fn:; btfsc 34,0,c; addlw 5; btfsc wreg,7,c; goto fn; "},
        {"a volatile byte", "\tmovf 21h,f,c\n\tbtfsc 21h,7,c ;volatile\n\t",
         "fn:; movf 33,f,c; btfsc 33,7,c; goto fn; "},
    };
    // A loop of its own, because each program is the common start, the case and the common end,
    // and the expected text is put together in the same way. In the case of the skipped addlw, N
    // may date from before the skip, so the bit test has to stay; in the case with label M,
    // another way may lead in with any N.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // The concatenation needs the trailing "; " of each expected string in the table.
        EXPECT_EQ(optimize(fn + c.body + go), std::string(c.after) + tail);
    }
}

// opt_psect on its own: the moving of set directives, an empty psect, and the psect option that
// chooses which family of rules runs.
TEST_F(AsOpt, PsectSteps)
{
    // set directives move behind the first node, the later one first
    load("\tnop\n\tnop\nx set 1\n\tnop\ny set 2\n\tnop\n");
    // The call answers false although it has moved the set lines, so this result does not tell
    // whether the order of the nodes changed.
    EXPECT_FALSE(opt_psect(psect()));
    // Each set line goes right behind the first node. x is moved first and y after it, so y ends
    // up in front of x: nop, y, x, and then the remaining nops in their order.
    EXPECT_EQ(text(), "nop; y               set 2; x               set 1; nop; nop; nop");
    // Checks the same through the links and operands of the nodes and not through the lister: the
    // node after the first has the symbol y as its operand, the one after that x.
    as_node_t *first = psect()->s_psect.p_list->pl_head.n_next;
    EXPECT_STREQ(first->n_next->n_op1.o_value.v_sym->s_name, "y");
    EXPECT_STREQ(first->n_next->n_next->n_op1.o_value.v_sym->s_name, "x");
    TearDown();
    SetUp();
    // An empty body still has the psect line, hence a list without instructions. The call has to
    // cope with that and leave the listing as it was.
    load("");
    const std::string before = text();
    EXPECT_FALSE(opt_psect(psect()));
    EXPECT_EQ(text(), before);
    // peephole rules and flow rules by the optim list
    const char *body = "\tglobal fn\nfn:\n\tmovlw 5\n\tmovlw 5\n\tmovwf 20h,c\n\tgoto g\ng:\n\treturn\n";
    TearDown();
    SetUp();
    // The psect line with the option comes first and the default head is left out, so the body
    // lands in "jtext". That name contains "text", which is how code() finds it.
    optimize(std::string("\tpsect jtext,class=CODE,optim=jump\n") + body, false);
    // The flow rules alone: the goto to the next line and its label g go, while the doubled movlw
    // 5 stays, as it is a matter for the peephole rules.
    EXPECT_EQ(text("jtext"), "fn:; movlw 5; movlw 5; movwf 32,c; return");
    TearDown();
    SetUp();
    optimize(std::string("\tpsect ptext,class=CODE,optim=peep\n") + body, false);
    // The peephole rules alone give the mirror image: one movlw 5 goes, and the goto to the very
    // next line stays together with its label.
    EXPECT_EQ(text("ptext"), "fn:; movlw 5; movwf 32,c; goto g; g:; return");
}

// A line that ends in ";#" or ";volsfr", or that stands between "asmopt off" and "asmopt on",
// stays as it is. Unmarked lines around it are still fair game, as both programs show.
TEST_F(AsOpt, ProtectedLines)
{
    // The first, unmarked movlw 5 goes because the marked one behind it sets W again. The marked
    // store stays, and so does the plain store after it, although both write the same value to the
    // same byte.
    EXPECT_EQ(optimize("\tmovlw 5\n\tmovlw 5 ;#\n\tmovwf 20h,c ;volsfr\n\tmovwf 20h,c\n\tsleep\n"),
              "movlw 5; movwf 32,c; movwf 32,c; sleep");
    // The listing does not show which of the two equal movlw lines survived. The flag does: the
    // one left is the annotated one.
    EXPECT_TRUE(node("movlw")->n_flags & AS_NODE_CANNOTATED);
    TearDown();
    SetUp();
    // The code behind "goto fn" cannot be reached and would go as a whole. The marked movlw 1 and
    // the movlw 2 from the "asmopt off" stretch are kept in place, while the nops beside them are
    // dropped.
    EXPECT_EQ(optimize("\tglobal fn\nfn:\n\tgoto fn\n\tmovlw 1 ;#\n\tnop\n\tasmopt off\n\tmovlw 2\n\tasmopt on\n\tnop\n"),
              "fn:; goto fn; movlw 1; movlw 2");
}

// Asks reg_liveAfter directly, with no rule in between: may the value a register has just after
// this node still be read on some way from here?
TEST_F(AsOpt, Liveness)
{
    // Four stretches for the queries: a loop that reads nothing, a compiled function's return, a
    // plain return, and code that runs off the end of the list. The movlw operands 1, 2, 3 and 6
    // serve as handles for node().
    load("\tglobal start\nstart:\n\tmovlw 1\n\tgoto start\n"
         "g:\n\tmovlw 2\n\treturn ;funcret\n"
         "h:\n\tmovlw 3\n\treturn\n"
         "k:\n\tbtfsc 20h,0,c\n\tmovlw 5\n\tmovwf 21h,c\n\tmovlw 6\n");
    // References have to be there before a liveness query is asked, as the walk goes through jumps
    // to labels. opt_run is not called here, so the test builds them itself for each psect.
    for (as_psectlist_t *pl : as_model.psects)
        psect_build_refs(pl->pl_psect);
    as_node_t *to_start = node("movlw 1");
    // From "movlw 1" the way goes round "goto start" and back to the same movlw, for ever. W is
    // written anew on each turn and nothing reads the others, so none of them is live.
    for (unsigned reg : {REG_W, REG_C, REG_Z, REG_N, REG_BSR, REG_FSR0})
        EXPECT_FALSE(reg_liveAfter(reg, to_start)) << reg;
    // a caller may test a flag after a return that is not a compiled function's
    // or read fsr0, which every caller of a compiled function takes as clobbered
    for (unsigned reg : {REG_Z, REG_N, REG_C, REG_DC, REG_OV, REG_FSR0}) {
        // The two nodes stand before the same instruction, return, and differ in the ";funcret"
        // note alone. With the note the flags and fsr0 are dead at the return, without it they are
        // live.
        EXPECT_FALSE(reg_liveAfter(reg, node("movlw 2"))) << reg;
        EXPECT_TRUE(reg_liveAfter(reg, node("movlw 3"))) << reg;
    }
    EXPECT_TRUE(reg_liveAfter(REG_FSR1, node("movlw 2"))) << "the stack pointer lives on";
    // The btfsc may skip "movlw 5" and go straight to "movwf 21h", which then stores the W from
    // before. One way that reads the old value is enough to make it live.
    EXPECT_TRUE(reg_liveAfter(REG_W, node("btfsc")));
    // the end of the list
    EXPECT_TRUE(reg_liveAfter(REG_W, node("movlw 6")));
    // the table's sets: rlcf reads the carry, setf and mullw leave Z
    const struct {
        // The code that stands between the nop of the query and a final goto start.
        const char *code;
        // The register asked about, as seen just after the nop.
        unsigned reg;
        // In each row the answer is settled inside the code given here, before the goto start
        // behind it matters: a read, an overwrite, or a loop that is never left.
        bool live;
    } reads[] = {
        {"\trlcf 20h,f,c\n", REG_C, true},   {"\trrcf 20h,w,c\n", REG_C, true},
        {"\tsetf 20h,c\n\tbz $\n", REG_Z, true}, {"\tmullw 3\n\tbn $\n", REG_N, true},
        {"\tbtg STATUS,0,c\n\tclrf 20h,c\n", REG_C, true}, {"\tbcf STATUS,0,c\n", REG_C, false},
        {"\taddwfc 20h,f,c\n", REG_C, true}, {"\tmovf 20h,f,c\n\tbz $\n", REG_Z, false},
        // a jump to itself reads nothing; a loop with more in it may
        {"L:\n\tgoto L\n", REG_C, false}, {"L:\n\tgoto L\n", REG_FSR0, false},
        {"L:\n\taddwfc 20h,f,c\n\tgoto L\n", REG_C, true}, {"\tgoto L\nL:\n\tbz $\n", REG_Z, true},
    };
    // Examples from the table: setf writes no Z, so the bz behind it still reads the Z from before
    // the nop and the answer is live. movf does write Z, so in front of "movf 20h,f; bz" the old Z
    // is dead. btg of the carry reads the bit in order to turn it over, while bcf overwrites it
    // unread.
    for (const auto &r : reads) {
        SCOPED_TRACE(r.code);
        TearDown();
        SetUp();
        load(std::string("\tglobal start\n\tnop\n") + r.code + "\tgoto start\n");
        psect_build_refs(psect());
        // The nop reads and writes nothing, so the state after it is the state in which the code
        // under test starts.
        EXPECT_EQ(reg_liveAfter(r.reg, node("nop")), r.live);
    }
}

// A compiled function whose value is not in W ends in "return ;funcret nw":
// W is dead there, and before a call of it that does not read W; any other
// return, or one that may be skipped, keeps it live.
TEST_F(AsOpt, WAtReturns)
{
    // Each program starts with "movlw 1", and the question is whether that W is still wanted.
    const struct {
        const char *code;
        // True where some way leads from the movlw to a reader of W, and a return without the "nw"
        // note counts as one.
        bool live;
    } cases[] = {
        {"\tmovlw 1\n\treturn ;funcret nw\n", false},
        {"\tmovlw 1\n\tgoto R\n\tnop\nR:\n\treturn ;funcret nw\n", false},
        {"\tmovlw 1\n\tcall V\n\tmovlw 2\n\treturn\nV:\n\tincf 20h,f,c\n\treturn ;funcret nw\n", false},
        {"\tmovlw 1\n\treturn ;funcret\n", true},
        {"\tmovlw 1\n\treturn\n", true},
        {"\tmovlw 1\n\treturn ;funcret nwx\n", true},
        {"\tmovlw 1\n\tbtfsc 20h,0,c\n\treturn ;funcret nw\n\tmovwf 21h,c\n\treturn\n", true},
        {"\tmovlw 1\n\tcall V\n\treturn\nV:\n\tmovwf 20h,c\n\treturn ;funcret nw\n", true},
        {"\tmovlw 1\n\tcall V\n\treturn ;funcret nw\nV:\n\treturn\n", true},
    };
    // Traces: with V ending in "return ;funcret nw" and reading no W, the literal in front of
    // "call V" is dead. If V does "movwf 20h" it reads the literal, and if V ends in a plain
    // return W may pass through it. The note has to match as a word: "nwx" is not "nw". A return
    // behind btfsc may be skipped, and then "movwf 21h" reads W.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        TearDown();
        SetUp();
        load(c.code);
        psect_build_refs(psect());
        // Asked on the parsed program with its references built and no optimiser run, so the movlw
        // is still there to be found.
        EXPECT_EQ(reg_liveAfter(REG_W, node("movlw 1")), c.live);
    }
    // what goes before such a return, and before a goto turned into a copy of it
    static const case_t dropped[] = {
        {"a sum stored back", "\tmovf 20h,w,c\n\taddwf 21h,w,c\n\tmovwf 21h,c\n\treturn ;funcret nw\n",
         "movf 32,w,c; addwf 33,f,c; return"},
        {"a load behind a goto to the return",
         "\tbtfsc 22h,0,c\n\tgoto L\n\tclrf 23h,c\n\tmovlw 5\n\tgoto R\nL:\n\tsetf 23h,c\nR:\n\treturn ;funcret nw\n",
         "btfsc 34,0,c; goto L; clrf 35,c; return; L:; setf 35,c; return"},
        {"the value of a W function kept", "\tmovf 20h,w,c\n\taddwf 21h,w,c\n\tmovwf 21h,c\n\treturn ;funcret\n",
         "movf 32,w,c; addwf 33,w,c; movwf 33,c; return"},
        // a literal W returned as retlw only where the caller takes W
        {"a literal stored before a return with W", "\tmovlw 5\n\tmovwf 21h,c\n\treturn ;funcret\n",
         "movlw 5; movwf 33,c; retlw 5"},
        {"a literal stored before a return without W", "\tmovlw 5\n\tmovwf 21h,c\n\treturn ;funcret nw\n",
         "movlw 5; movwf 33,c; return"},
    };
    // The same knowledge used by the rules. With W dead at the return, "addwf 21h,w; movwf 21h"
    // becomes "addwf 21h,f", which writes the same byte and flags. In the second case the goto to
    // R is replaced by a copy of the return, after which the movlw 5 in front of it is dead as
    // well. A known W is folded into retlw where the caller takes W, and left out of the return
    // where it does not.
    expect_optimized(dropped);
}

// The autos and parameters of the compiled stack ("f@x" in a cstack psect)
// that only their own function names, and only as a file register: a
// store to one that nothing reads before the return goes, as one to a
// "??_" temporary does.
TEST_F(AsOpt, PrivateVariables)
{
    // f@x has two bytes with g@y right behind it, so "g@y-1" is another way to write f@x+1. f@s is
    // named like a variable of f but lies outside the compiled stack, and v gives the functions
    // somewhere to put results. The last line goes back to the code psect.
    const std::string frame = "\tpsect cstackCOMRAM,class=COMRAM,space=1\nf@x:\tds 2\ng@y:\tds 1\n"
                              "\tpsect data,class=COMRAM,space=1\nf@s:\tds 1\nv:\tds 4\n\tpsect text\n";
    // The start of _f. Its second instruction is the store whose fate the tables ask about; what
    // follows decides whether the byte counts as private and unread.
    const std::string f = "_f:\n\tmovf v,w,c\n\tmovwf f@x,c\n";
    static const struct {
        const char *name;
        // Follows the prefix with its frame. The function's extent is given by its label and
        // "__end_of_" label, and without the second one the store is expected to stay.
        std::string body;
        // Whether the store to f@x has to survive.
        bool kept;
    } cases[] = {
        {"read no more", f + "\tincf v+1,f,c\n\treturn\n__end_of_f:\n", false},
        {"read after a loop", f + "L:\n\tdecf v+1,f,c\n\tbnz L\n\tmovff f@x,v+2\n\treturn\n__end_of_f:\n", true},
        {"its address taken", f + "\tmovlw low(f@x)\n\tmovwf v+3,c\n\treturn\n__end_of_f:\n", true},
        {"its address in data", f + "\treturn\n__end_of_f:\n\tdb low(f@x)\n", true},
        {"named by a callee", f + "\tcall _g\n\treturn\n__end_of_f:\n_g:\n\tmovff f@x,v+2\n\treturn\n__end_of_g:\n",
         true},
        {"named by another function", f + "\treturn\n__end_of_f:\n_g:\n\tclrf f@x+1,c\n\treturn\n__end_of_g:\n", true},
        {"no end label", f + "\treturn\n", true},
        {"its function called through a pointer",
         f + "\treturn\n__end_of_f:\n_m:\n\tmovlw low _f\n\tmovwf v+3,c\n\treturn\n__end_of_m:\n", true},
        {"its function only called", f + "\treturn\n__end_of_f:\n_m:\n\tcall _f\n\treturn\n__end_of_m:\n", false},
        {"a function of another name", "_h:\n\tmovf v,w,c\n\tmovwf f@x,c\n\treturn\n__end_of_h:\n", true},
        {"read through its neighbour's name",
         "_f:\n\tmovf v,w,c\n\tmovwf f@x+1,c\n\tmovf g@y-1,w,c\n\tmovwf v+2,c\n\treturn\n__end_of_f:\n", true},
    };
    // each case afresh: whether the store to f@x stays
    const auto expect_kept = [this](const auto &table, const std::string &prefix) {
        // Does not compare the whole listing as other tests do: just the presence of the store
        // matters, and the rest of the functions may be rewritten freely.
        for (const auto &c : table) {
            SCOPED_TRACE(c.name);
            TearDown();
            SetUp();
            const std::string out = this->optimize(prefix + c.body);
            // Searches for the start of the line, so "movwf f@x+1,c" counts too, as the case with
            // the neighbour's name needs. The listing is printed on a failure, because the yes or
            // no alone would not tell much.
            EXPECT_EQ(out.find("movwf f@x") != std::string::npos, c.kept) << out;
        }
    };
    // The store goes while f@x is read nowhere and named by nobody else. It stays for a later
    // read, a taken address in code or data, another function that names the byte, or a function
    // whose own address is loaded, since it may then be called from places that cannot be listed.
    // A plain call of _f does no harm.
    expect_kept(cases, frame);
    // a parameter that its callers only store into: private while nothing
    // reads its function's value, which shares the parameter's bytes
    const std::string returning = "\tpsect cstackCOMRAM,class=COMRAM,space=1\n?_f:\nf@x:\tds 2\n"
                                  "\tpsect data,class=COMRAM,space=1\nv:\tds 4\n\tpsect text\n" +
                                  f + "\treturn\n__end_of_f:\n_m:\n\tclrf f@x+1,c\n";
    // Each body goes on where the prefix stops, inside _m just after it has stored into f@x+1.
    static const struct {
        const char *name;
        std::string body;
        // False in the first row alone: there the caller stores the parameter and calls, and
        // nothing looks at the bytes afterwards.
        bool kept;
    } passed[] = {
        {"stored by its caller", "\tcall _f\n\treturn\n__end_of_m:\n", false},
        {"stored by its caller, its value read", "\tcall _f\n\tmovf ?_f,w,c\n\tmovwf v+1,c\n\treturn\n__end_of_m:\n",
         true},
        {"stored by its caller, its value copied", "\tcall _f\n\tmovff ?_f+1,v+1\n\treturn\n__end_of_m:\n", true},
        {"read by its caller", "\tcall _f\n\tmovf f@x,w,c\n\tmovwf v+1,c\n\treturn\n__end_of_m:\n", true},
        {"incremented by its caller", "\tincf f@x,f,c\n\tcall _f\n\treturn\n__end_of_m:\n", true},
    };
    // ?_f is laid on f@x, so "movf ?_f,w" after the call reads the parameter's bytes under the
    // other name, and "?_f+1" its second byte. An incf of f@x in the caller reads the byte as well
    // as writing it, so the parameter is no longer one that callers merely store into.
    expect_kept(passed, returning);
    // an auto its function's value is left in, the value's label laid on
    // it: the callers read it, so its last store stays; a return in a
    // callee is not its function's
    const std::string data = "\tpsect data,class=COMRAM,space=1\nv:\tds 4\n\tpsect text\n";
    // Reads the value of _f after the call through its label. Whether this touches f@x depends on
    // which of the two frames below comes in front.
    const std::string caller = "_m:\n\tcall _f\n\tmovff ?_f,v+1\n\treturn\n__end_of_m:\n";
    // Here the label ?_f stands directly behind f@x with nothing reserved between them, so the
    // value and the auto share two bytes.
    const std::string on = "\tpsect cstackCOMRAM,class=COMRAM,space=1\nf@p:\tds 2\nf@x:\n?_f:\tds 2\n";
    // Here the value lies on the parameter f@p and f@x has bytes of its own.
    const std::string apart = "\tpsect cstackCOMRAM,class=COMRAM,space=1\n?_f:\nf@p:\tds 2\nf@x:\tds 2\n";
    // A routine that returns without touching f@x. Its return must not be taken for the end of _f.
    const std::string callee = "_g:\n\tincf v+2,f,c\n\treturn\n__end_of_g:\n";
    static const struct {
        const char *name;
        std::string body;
        // With the label on f@x the caller reads the store, so it stays, also when a skip lies
        // between it and the return. In the last row "clrf f@x" after the call of _g overwrites
        // the byte before _f returns, so the first store is dead even so.
        bool kept;
    } laid[] = {
        {"the value's label on it", on + data + f + "\treturn\n__end_of_f:\n" + caller, true},
        {"the value's label on it, read after a branch",
         on + data + f + "\tbtfsc v,0,c\n\tincf v+1,f,c\n\treturn\n__end_of_f:\n" + caller, true},
        {"the value's label apart", apart + data + f + "\treturn\n__end_of_f:\n" + caller, false},
        {"stored again after a call", on + data + f + "\tcall _g\n\tclrf f@x,c\n\treturn\n__end_of_f:\n" + callee + caller,
         false},
    };
    // No prefix: each body carries the frame that it needs.
    expect_kept(laid, "");
    // a static ("f@s" outside the compiled stack) keeps its store
    TearDown();
    SetUp();
    // The store goes to a byte in "data" and not on the compiled stack, so a value left there may
    // be wanted at the next call of _f.
    const std::string out = optimize(frame + "_f:\n\tmovf v,w,c\n\tmovwf f@s,c\n\treturn\n__end_of_f:\n");
    EXPECT_NE(out.find("movwf f@s"), std::string::npos) << out;
}

// The rules over labels, gotos and branches, run together with the peephole rules. Labels that
// lose their last reference vanish from the listing, while those declared global stay.
TEST_F(AsOpt, FlowRules)
{
    // Two skips to one goto, traced: the goto runs when bit 0 of 32 is set or bit 1 of 33 is
    // clear. "btfss 32,0" skips the second test when the bit is set and so lands on the goto;
    // otherwise "btfss 33,1" decides. One goto serves both tests. In the loop test cpfslt guards a
    // goto to U1, and U1 itself jumps to E, so the goto takes E directly and U1 goes.
    const case_t cases[] = {
        {"skip over a goto", "\tglobal fn\nfn:\n\tbtfsc 20h,0,c\n\tgoto L\n\tincf 21h,f,c\nL:\n\tmovwf 22h,c\n\tgoto fn\n",
         "fn:; btfss 32,0,c; incf 33,f,c; movwf 34,c; goto fn"},
        {"two skips to one goto",
         "\tglobal fn\nfn:\n\tbtfsc 20h,0,c\n\tgoto L\n\tbtfss 21h,1,c\n\tgoto L\n\tclrf 22h,c\nL:\n\tgoto fn\n",
         "fn:; btfss 32,0,c; btfss 33,1,c; goto fn; clrf 34,c; goto fn"},
        {"goto to a return", "\tglobal fn\nfn:\n\tmovf 20h,w,c\n\tbz L\n\tgoto L\n\tnop\nL:\n\treturn\n",
         "fn:; movf 32,w,c; bz L; L:; return"},
        {"first label of a run", "\tglobal fn,g\nfn:\n\tclrf 20h,c\ng:\nL1:\nL2:\n\tincf 21h,f,c\n\tgoto L2\n",
         "fn:; clrf 32,c; g:; incf 33,f,c; goto g"},
        {"code after a goto", "\tglobal fn\nfn:\n\tgoto fn\n\tnop\n\tclrf 20h,c\n", "fn:; goto fn"},
        // the exit of a loop test to the idle loop at the end of main
        {"goto to a goto to itself",
         "\tglobal fn\nfn:\n\tmovlw 4\n\tcpfslt 20h,c\n\tgoto U1\n\tgoto U0\nU1:\n\tgoto E\nU0:\n\tincf 20h,f,c\n"
         "\tgoto fn\nE:\n\tgoto E\n",
         "fn:; movlw 4; cpfslt 32,c; goto E; incf 32,f,c; goto fn; E:; goto E"},
        // two gotos that jump to each other stay a loop
        {"ring of two gotos", "\tglobal fn,g\nfn:\n\tgoto LA\ng:\n\tclrf 20h,c\nLA:\n\tgoto LB\n\tclrf 21h,c\nLB:\n\tgoto LA\n",
         "fn:; goto LA; g:; clrf 32,c; LA:; goto LA"},
        // a branch over a goto alone: the opposite branch to its target
        {"branch over a goto", "\tglobal fn\nfn:\n\tmovf 20h,w,c\n\tbc L\n\tgoto M\nL:\n\tincf 21h,f,c\nM:\n\tmovwf 22h,c\n\tgoto fn\n",
         "fn:; movf 32,w,c; bnc M; incf 33,f,c; M:; movwf 34,c; goto fn"},
        {"branch over a goto to a global label",
         "\tglobal fn,M\nfn:\n\tmovf 20h,w,c\n\tbn L\n\tgoto M\nL:\n\tincf 21h,f,c\nM:\n\tmovwf 22h,c\n\tgoto fn\n",
         "fn:; movf 32,w,c; bmi L; goto M; L:; incf 33,f,c; M:; movwf 34,c; goto fn"},
        {"branch over a goto, skipped itself",
         "\tglobal fn\nfn:\n\tmovf 20h,w,c\n\tbtfsc 23h,1,c\n\tbz L\n\tgoto M\nL:\n\tincf 21h,f,c\nM:\n\tmovwf 22h,c\n\tgoto fn\n",
         "fn:; movf 32,w,c; btfsc 35,1,c; bz L; goto M; L:; incf 33,f,c; M:; movwf 34,c; goto fn"},
        {"branch over a goto and more",
         "\tglobal fn,K\nfn:\n\tmovf 20h,w,c\n\tbz L\n\tgoto M\nK:\n\tclrf 23h,c\nL:\n\tincf 21h,f,c\nM:\n\tmovwf 22h,c\n\tgoto fn\n",
         "fn:; movf 32,w,c; bz L; goto M; K:; clrf 35,c; L:; incf 33,f,c; M:; movwf 34,c; goto fn"},
    };
    // "bc L; goto M; L:" is "bnc M" when the goto is the one thing jumped over. It stays as it is
    // where a skip stands in front of the branch, for that skip has to land on the goto; with one
    // instruction left it would land on the fall-through code. With K and its code between the
    // goto and L, the branch jumps over more than the goto and stays too.
    expect_optimized(cases);
    // Without an errata bit the goto to a return is replaced by a copy of the return. With either
    // of the two other masks the same goto is expected to stay.
    for (uint32_t errata : {0u, 1u, 0x4000u}) {
        TearDown();
        SetUp();
        // Set after SetUp(), which resets the optimiser, and before optimize(), which reads it.
        opt_state.errata = errata;
        EXPECT_EQ(optimize("\tglobal fn,g\nfn:\n\tclrf 20h,c\n\tgoto L\ng:\n\tsleep\nL:\n\treturn\n"),
                  errata ? "fn:; clrf 32,c; goto L; g:; sleep; L:; return" : "fn:; clrf 32,c; return; g:; sleep; return")
            << errata;
    }
}

// A jump to a test of a bit that the way to the jump already knows goes
// past the test; where the way tells nothing, or the bit may have changed,
// it stays.
TEST_F(AsOpt, KnownBitJumps)
{
    // the chain of a clamp on the long at 20h: x > 10000, else x < -10000
    const std::string cmp = "\tmovlw 17\n\tsubwf 20h,w,c\n\tmovlw 39\n\tsubwfb 21h,w,c\n\tbnc L8\n"
                            "\tclrf 20h,c\n\tgoto L9\nL8:\n";
    // The second compare of the chain, cut down to the low byte: 240 is the low byte of -10000,
    // which is D8F0h as a word. In the first compare 17 and 39 make 39 * 256 + 17 = 10001, so the
    // carry is clear there for 10000 and below.
    const std::string rest = "\tmovlw 240\n\tsubwf 20h,w,c\n\tbc L9\n\tsetf 20h,c\nL9:\n\tmovwf 30h,c\n\treturn\n";
    const std::string fn = "\tglobal fn\nfn:\n";
    // First case, traced: bn L8 is taken with bit 7 of 23h set, and at L8 "btfss 23h,7" would skip
    // the goto, so bn jumps to PL1 behind the test. The bnc L8 comes from the way where bn was not
    // taken, so the bit is clear, the goto L9 would run, and bnc goes to L9 at once. Nobody
    // reaches the test any more and it goes.
    const struct {
        const char *name;
        std::string body;
        const char *after;
    } cases[] = {
        {"sign branched on, tested again",
         fn + "\tmovf 23h,w,c\n\tbn L8\n" + cmp + "\tbtfss 23h,7,c\n\tgoto L9\n" + rest,
         "fn:; movf 35,w,c; bmi PL1; movlw 17; subwf 32,w,c; movlw 39; subwfb 33,w,c; bnc L9; clrf 32,c; "
         "goto L9; PL1:; movlw 240; subwf 32,w,c; bc L9; setf 32,c; L9:; movwf 48,c; return"},
        {"bit test skipping a goto, tested again",
         fn + "\tbtfsc 25h,3,c\n\tgoto L\n\tclrf 20h,c\nL:\n\tbtfsc 25h,3,c\n\tgoto M\n\tclrf 21h,c\nM:\n\treturn\n",
         "fn:; btfss 37,3,c; clrf 32,c; btfss 37,3,c; clrf 33,c; return"},
        {"a goto after the test",
         fn + "\tbtfss 25h,3,c\n\tgoto L\n\tclrf 20h,c\n\tgoto L\n\tnop\nL:\n\tbtfsc 25h,3,c\n\tgoto M\n\tclrf 21h,c\nM:\n\treturn\n",
         "fn:; btfsc 37,3,c; clrf 32,c; btfss 37,3,c; clrf 33,c; return"},
        {"the byte written between",
         fn + "\tmovf 23h,w,c\n\tclrf 23h,c\n\tbn L8\n" + cmp + "\tbtfss 23h,7,c\n\tgoto L9\n" + rest,
         "fn:; movf 35,w,c; clrf 35,c; bmi L8; movlw 17; subwf 32,w,c; movlw 39; subwfb 33,w,c; bnc L8; "
         "clrf 32,c; goto L9; L8:; btfss 35,7,c; goto L9; movlw 240; subwf 32,w,c; bc L9; setf 32,c; L9:; "
         "movwf 48,c; return"},
        {"the byte written on the way",
         fn + "\tmovf 23h,w,c\n\tbn L8\n\tclrf 23h,c\n" + cmp + "\tbtfss 23h,7,c\n\tgoto L9\n" + rest,
         "fn:; movf 35,w,c; bmi PL1; clrf 35,c; movlw 17; subwf 32,w,c; movlw 39; subwfb 33,w,c; bnc L8; "
         "clrf 32,c; goto L9; L8:; btfss 35,7,c; goto L9; PL1:; movlw 240; subwf 32,w,c; bc L9; setf 32,c; "
         "L9:; movwf 48,c; return"},
        {"another way in",
         fn + "\tmovf 23h,w,c\n\tbn L8\n\tglobal E\nE:\n" + cmp + "\tbtfss 23h,7,c\n\tgoto L9\n" + rest,
         "fn:; movf 35,w,c; bmi PL1; E:; movlw 17; subwf 32,w,c; movlw 39; subwfb 33,w,c; bnc L8; clrf 32,c; "
         "goto L9; L8:; btfss 35,7,c; goto L9; PL1:; movlw 240; subwf 32,w,c; bc L9; setf 32,c; L9:; "
         "movwf 48,c; return"},
        {"another bit",
         fn + "\tmovf 23h,w,c\n\tbn L8\n" + cmp + "\tbtfss 23h,6,c\n\tgoto L9\n" + rest,
         "fn:; movf 35,w,c; bmi L8; movlw 17; subwf 32,w,c; movlw 39; subwfb 33,w,c; bnc L8; clrf 32,c; "
         "goto L9; L8:; btfss 35,6,c; goto L9; movlw 240; subwf 32,w,c; bc L9; setf 32,c; L9:; movwf 48,c; "
         "return"},
        {"a port",
         fn + "\tmovf 0F81h,w,c\n\tbn L8\n" + cmp + "\tbtfss 0F81h,7,c\n\tgoto L9\n" + rest,
         "fn:; movf 3969,w,c; bmi L8; movlw 17; subwf 32,w,c; movlw 39; subwfb 33,w,c; bnc L8; clrf 32,c; "
         "goto L9; L8:; btfss 3969,7,c; goto L9; movlw 240; subwf 32,w,c; bc L9; setf 32,c; L9:; movwf 48,c; "
         "return"},
        {"a bank change",
         fn + "\tmovf 23h,w,b\n\tmovlb 2\n\tbn L8\n" + cmp + "\tbtfss 23h,7,b\n\tgoto L9\n" + rest,
         "fn:; movf 35,w,b; movlb 2; bmi L8; movlw 17; subwf 32,w,c; movlw 39; subwfb 33,w,c; bnc L8; "
         "clrf 32,c; goto L9; L8:; btfss 35,7,b; goto L9; movlw 240; subwf 32,w,c; bc L9; setf 32,c; L9:; "
         "movwf 48,c; return"},
        {"a volatile test",
         fn + "\tmovf 23h,w,c\n\tbn L8\n" + cmp + "\tbtfss 23h,7,c ;volatile\n\tgoto L9\n" + rest,
         "fn:; movf 35,w,c; bmi L8; movlw 17; subwf 32,w,c; movlw 39; subwfb 33,w,c; bnc L8; clrf 32,c; "
         "goto L9; L8:; btfss 35,7,c; goto L9; movlw 240; subwf 32,w,c; bc L9; setf 32,c; L9:; movwf 48,c; "
         "return"},
        {"a call on the way",
         fn + "\tmovf 23h,w,c\n\tbn L8\n\tcall fn\n" + cmp + "\tbtfss 23h,7,c\n\tgoto L9\n" + rest,
         "fn:; movf 35,w,c; bmi PL1; call fn; movlw 17; subwf 32,w,c; movlw 39; subwfb 33,w,c; bnc L8; "
         "clrf 32,c; goto L9; L8:; btfss 35,7,c; goto L9; PL1:; movlw 240; subwf 32,w,c; bc L9; setf 32,c; "
         "L9:; movwf 48,c; return"},
        {"a return after the test",
         fn + "\tmovf 23h,w,c\n\tbn L\n\tmovlw 4\n\tsubwf 23h,w,c\n\tbnc L\n\tclrf 20h,c\n\tgoto M\nL:\n"
              "\tbtfss 23h,7,c\n\treturn\n\tclrf 21h,c\nM:\n\tmovwf 22h,c\n\treturn\n",
         "fn:; movf 35,w,c; bmi PL1; movlw 4; subwf 35,w,c; bnc PL2; clrf 32,c; goto M; PL2:; return; "
         "PL1:; clrf 33,c; M:; movwf 34,c; return"},
        {"a sign branch the way decides",
         fn + "\tbtfsc 23h,7,c\n\tgoto N\n\tmovf 23h,w,c\n\tbn X\n\tbnz X\n\tclrf 20h,c\nX:\n\tclrf 21h,c\nN:\n"
              "\tmovf 23h,w,c\n\tbnn Y\n\tclrf 22h,c\nY:\n\treturn\n",
         "fn:; btfsc 35,7,c; goto N; movf 35,w,c; bnz X; clrf 32,c; X:; clrf 33,c; N:; movf 35,w,c; "
         "bnn Y; clrf 34,c; Y:; return"},
        {"a sign branch always taken",
         fn + "\tbtfss 23h,7,c\n\tgoto N\n\tmovf 23h,w,c\n\tbn X\n\tclrf 20h,c\nX:\n\tmovwf 21h,c\nN:\n\treturn\n",
         "fn:; btfss 35,7,c; return; movf 35,w,c; movwf 33,c; return"},
        {"a sign branch after a way in",
         fn + "\tbtfsc 23h,7,c\n\tgoto N\n\tglobal E\nE:\n\tmovf 23h,w,c\n\tbn X\n\tclrf 20h,c\nX:\n\tclrf 21h,c\nN:\n"
              "\treturn\n",
         "fn:; btfsc 35,7,c; return; E:; movf 35,w,c; bmi X; clrf 32,c; X:; clrf 33,c; return"},
    };
    // What a way knows ends at a write of the byte, a call, a bank change for a banked byte or a
    // label that others may reach, and a port or a volatile byte tells nothing at all. Other ways
    // to the same test keep their knowledge: with "clrf 23h" behind the bn, the bn still goes to
    // PL1 and only the bnc keeps its test. A sign branch whose answer the way has settled goes or
    // becomes the straight path.
    expect_optimized(cases);
}

// A write to PCL jumps into the instructions up to the next label: each
// of them stays, with what it jumps to; code past that label is optimised
// as ever.
TEST_F(AsOpt, ComputedJumpTables)
{
    // The offset added to pcl counts instructions from the table's start, so leaving out one goto
    // would shift the entries behind it. In the first case "goto LB" jumps over a single movlw and
    // would normally be rewritten; here it stays. The last case only reads pcl, and there both
    // gotos go, as anywhere else.
    const case_t cases[] = {
        {"gotos after addwf pcl,f", "\tmovf 20h,w,c\n\taddwf pcl,f,c\n\tgoto LA\n\tgoto LB\nLA:\n\tmovlw 5\nLB:\n"
                                    "\tmovwf 21h,c\n\tgoto fn\n",
         "fn:; movf 32,w,c; addwf pcl,f,c; goto LA; goto LB; LA:; movlw 5; LB:; movwf 33,c; goto fn"},
        {"gotos after movwf pcl", "\tmovf 20h,w,c\n\tmovwf pcl,c\n\tgoto LA\n\tgoto LB\n\tgoto LA\nLA:\n\tclrf 21h,c\n"
                                  "LB:\n\tgoto fn\n",
         "fn:; movf 32,w,c; movwf pcl,c; goto LA; goto LB; goto LA; LA:; clrf 33,c; LB:; goto fn"},
        {"branches after movff", "\tmovff 20h,pcl\n\tbra LA\n\tbra LB\nLA:\n\tclrf 21h,c\nLB:\n\tgoto fn\n",
         "fn:; movff 32,pcl; bra LA; bra LB; LA:; clrf 33,c; LB:; goto fn"},
        {"dead code past the table", "\tmovf 20h,w,c\n\taddwf pcl,f,c\n\tgoto LA\n\tgoto LB\nLA:\n\tclrf 21h,c\n"
                                     "\tgoto fn\n\tclrf 22h,c\nLB:\n\tgoto fn\n",
         "fn:; movf 32,w,c; addwf pcl,f,c; goto LA; goto LB; LA:; clrf 33,c; LB:; goto fn"},
        // a read of pcl jumps nowhere
        {"addwf pcl,w", "\taddwf pcl,w,c\n\tmovwf 23h,c\n\tgoto LA\n\tgoto LB\nLA:\n\tclrf 21h,c\nLB:\n\tgoto fn\n",
         "fn:; addwf pcl,w,c; movwf 35,c; clrf 33,c; goto fn"},
    };
    // the equate goes before the psect, which would list it
    const std::string head = std::string("pcl equ 0FF9h\n") + HEAD + "\tglobal fn\nfn:\n";
    // In the case with dead code past the table the clrf behind "goto fn" still goes, for it
    // stands after label LA, where the protection ends.
    for (const case_t &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // The default head is switched off because the prefix already contains it behind the
        // equate of pcl.
        EXPECT_EQ(optimize(head + c.body, false), c.after);
    }
}

// The rules over gotos that join equal code, each in a psect that gets the
// flow pass alone, so that no peephole rule changes the pattern first.
TEST_F(AsOpt, TailRules)
{
    // optim=jump leaves out the peephole rules, so the doubled loads and stores of the cases reach
    // the tail rules as written.
    const char *head = "\tpsect text,class=CODE,optim=jump\n";
    // Complementary skip, traced: fn goes to L with the bit set and to M with it clear; at g
    // "btfss; goto M" falls to L with the bit set and goes to M with it clear. The two decide
    // alike, so fn jumps to the second one, at a new label PL1. With bit 1 tested at g the
    // decisions differ and nothing changes.
    const case_t cases[] = {
        // both ways of the skip lead where a complementary skip elsewhere leads
        {"complementary skip",
         "\tglobal fn,g,M\nfn:\n\tbtfsc 20h,0,c\n\tgoto L\n\tgoto M\ng:\n\tincf 22h,f,c\n\tbtfss 20h,0,c\n\tgoto M\n"
         "L:\n\tclrf 21h,c\nM:\n\tsleep\n",
         "fn:; goto PL1; g:; incf 34,f,c; PL1:; btfss 32,0,c; goto M; clrf 33,c; M:; sleep"},
        {"skip of another bit",
         "\tglobal fn,g,M\nfn:\n\tbtfsc 20h,0,c\n\tgoto L\n\tgoto M\ng:\n\tincf 22h,f,c\n\tbtfss 20h,1,c\n\tgoto M\n"
         "L:\n\tclrf 21h,c\nM:\n\tsleep\n",
         "fn:; btfsc 32,0,c; goto L; goto M; g:; incf 34,f,c; btfss 32,1,c; goto M; L:; clrf 33,c; M:; sleep"},
        // the interrupt body moves to the goto that leads to it
        {"interrupt body",
         "\tglobal fn,h,int_funA,save_x\nfn:\n\tgoto int_funA\nh:\n\tincf 20h,f,c\n\treturn\nint_funA:\n\tincf 21h,f,c\n\tretfie 1\n"
         "save_x:\n\tclrf 22h,c\n\treturn\n",
         "fn:; int_funA:; incf 33,f,c; retfie f; h:; incf 32,f,c; return; save_x:; clrf 34,c; return"},
        {"interrupt body ending after a skip",
         "\tglobal fn,h,int_funA,save_x\nfn:\n\tgoto int_funA\nh:\n\tincf 20h,f,c\n\treturn\nint_funA:\n\tbtfsc 21h,0,c\n\treturn\n"
         "save_x:\n\tclrf 22h,c\n\treturn\n",
         "fn:; goto int_funA; h:; incf 32,f,c; return; int_funA:; btfsc 33,0,c; return; save_x:; clrf 34,c; return"},
        // the code before the goto is the code before its target
        // the user's L1 and the optimiser's PL1, also in the jump's text
        {"tail before the target",
         "\tglobal fn,g,L1\nfn:\n\tincf 20h,f,c\n\tclrf 21h,c\n\tgoto L1\ng:\n\tmovwf 23h,c\n\tincf 20h,f,c\n\tclrf 21h,c\n"
         "L1:\n\tsleep\n",
         "fn:; goto PL1; g:; movwf 35,c; PL1:; incf 32,f,c; clrf 33,c; L1:; sleep"},
        {"tail after a skip",
         "\tglobal fn,g\nfn:\n\tbtfsc 22h,0,c\n\tincf 20h,f,c\n\tclrf 21h,c\n\tgoto L\ng:\n\tmovwf 23h,c\n"
         "\tincf 20h,f,c\n\tclrf 21h,c\nL:\n\tsleep\n",
         "fn:; btfsc 34,0,c; incf 32,f,c; clrf 33,c; goto L; g:; movwf 35,c; incf 32,f,c; clrf 33,c; L:; sleep"},
        {"tail with a protected line",
         "\tglobal fn,g\nfn:\n\tincf 20h,f,c ;#\n\tgoto L\ng:\n\tmovwf 23h,c\n\tincf 20h,f,c\nL:\n\tsleep\n",
         "fn:; incf 32,f,c; goto L; g:; movwf 35,c; incf 32,f,c; L:; sleep"},
        {"tail with a call",
         "\tglobal fn,g,s\nfn:\n\tcall s\n\tgoto L\ng:\n\tmovwf 23h,c\n\tcall s\nL:\n\tsleep\ns:\n\treturn\n",
         "fn:; call s; goto L; g:; movwf 35,c; call s; L:; sleep; s:; return"},
        // two equal gotos with equal code before them
        {"equal gotos",
         "\tglobal fn,g,h,T\nfn:\n\tmovwf 22h,c\n\tincf 20h,f,c\n\tclrf 21h,c\n\tgoto T\ng:\n\tmovwf 23h,c\n"
         "\tincf 20h,f,c\n\tclrf 21h,c\n\tgoto T\nh:\n\tnop\nT:\n\tsleep\n",
         "fn:; movwf 34,c; goto PL1; g:; movwf 35,c; PL1:; incf 32,f,c; clrf 33,c; goto T; h:; nop; T:; sleep"},
        {"equal gotos, position-dependent code",
         "\tglobal fn,g,h,T\nfn:\n\tmovwf 22h,c\n\tbra $+2\n\tgoto T\ng:\n\tmovwf 23h,c\n"
         "\tbra $+2\n\tgoto T\nh:\n\tnop\nT:\n\tsleep\n",
         "fn:; movwf 34,c; bra $+2; goto T; g:; movwf 35,c; bra $+2; goto T; h:; nop; T:; sleep"},
        // equal code up to a transfer before a label; the equal returns
        // before them join as well
        {"equal gotos after a return",
         "\tglobal fn,g,h,T,L1,L2\nfn:\n\tmovlw 1\n\treturn\nL1:\n\tincf 20h,f,c\n\tgoto T\ng:\n\tmovlw 1\n\treturn\n"
         "L2:\n\tincf 20h,f,c\n\tgoto T\nh:\n\tnop\nT:\n\tsleep\n",
         "fn:; goto g; L1:; goto L2; g:; movlw 1; return; L2:; incf 32,f,c; goto T; h:; nop; T:; sleep"},
        // two equal returns with equal code before them
        {"equal returns",
         "\tglobal fn,g\nfn:\n\tmovwf 22h,c\n\tincf 20h,f,c\n\tclrf 21h,c\n\treturn ;funcret nw\ng:\n\tmovwf 23h,c\n"
         "\tincf 20h,f,c\n\tclrf 21h,c\n\treturn ;funcret nw\n",
         "fn:; movwf 34,c; goto PL1; g:; movwf 35,c; PL1:; incf 32,f,c; clrf 33,c; return"},
        {"equal returns, one instruction before them",
         "\tglobal fn,g\nfn:\n\tmovlw 1\n\tmovwf 21h,c\n\treturn ;funcret nw\ng:\n\tmovlw 3\n"
         "\tmovwf 21h,c\n\treturn ;funcret nw\n",
         "fn:; movlw 1; goto PL1; g:; movlw 3; PL1:; movwf 33,c; return"},
        {"returns of another note on W",
         "\tglobal fn,g\nfn:\n\tmovwf 22h,c\n\tincf 20h,f,c\n\tclrf 21h,c\n\treturn ;funcret\ng:\n\tmovwf 23h,c\n"
         "\tincf 20h,f,c\n\tclrf 21h,c\n\treturn ;funcret nw\n",
         "fn:; movwf 34,c; incf 32,f,c; clrf 33,c; return; g:; movwf 35,c; incf 32,f,c; clrf 33,c; return"},
        {"returns of other literals",
         "\tglobal fn,g\nfn:\n\tmovwf 22h,c\n\tincf 20h,f,c\n\tretlw 1\ng:\n\tmovwf 23h,c\n"
         "\tincf 20h,f,c\n\tretlw 2\n",
         "fn:; movwf 34,c; incf 32,f,c; retlw 1; g:; movwf 35,c; incf 32,f,c; retlw 2"},
        {"equal returns, the code after a skip",
         "\tglobal fn,g\nfn:\n\tbtfsc 22h,0,c\n\tincf 20h,f,c\n\treturn\ng:\n\tmovwf 23h,c\n"
         "\tincf 20h,f,c\n\treturn\n",
         "fn:; btfsc 34,0,c; incf 32,f,c; return; g:; movwf 35,c; incf 32,f,c; return"},
        // a skipped return joins only with the skip before it
        {"equal returns after skips",
         "\tglobal fn,g\nfn:\n\tincf 20h,f,c\n\tbtfsc 22h,0,c\n\treturn\n\tclrf 21h,c\n\treturn\ng:\n\tmovwf 23h,c\n"
         "\tbtfsc 22h,0,c\n\treturn\n\tclrf 21h,c\n\treturn\n",
         "fn:; incf 32,f,c; goto PL1; g:; movwf 35,c; PL1:; btfsc 34,0,c; return; clrf 33,c; return"},
        {"skipped returns",
         "\tglobal fn,g\nfn:\n\tincf 20h,f,c\n\tbtfsc 22h,0,c\n\treturn\n\tclrf 21h,c\n\tsleep\ng:\n\tmovwf 23h,c\n"
         "\tbtfsc 22h,0,c\n\treturn\n\tsetf 21h,c\n\tsleep\n",
         "fn:; incf 32,f,c; btfsc 34,0,c; return; clrf 33,c; sleep; g:; movwf 35,c; btfsc 34,0,c; return; setf 33,c; sleep"},
        {"equal returns behind a label",
         "\tglobal fn,g,L1,L2\nfn:\n\tmovwf 22h,c\nL1:\n\tincf 20h,f,c\n\tclrf 21h,c\n\treturn\ng:\n\tmovwf 23h,c\n"
         "L2:\n\tincf 20h,f,c\n\tclrf 21h,c\n\treturn\n",
         "fn:; movwf 34,c; L1:; goto L2; g:; movwf 35,c; L2:; incf 32,f,c; clrf 33,c; return"},
        // a jump before the label would replace no more than the incf: only
        // the part after the label joins, at the later goto
        {"equal gotos behind labels",
         "\tglobal fn,g,h,T,L1,L2\nfn:\n\tmovwf 22h,c\n\tincf 20h,f,c\nL1:\n\tclrf 21h,c\n\tgoto T\ng:\n\tmovwf 23h,c\n"
         "\tincf 20h,f,c\nL2:\n\tclrf 21h,c\n\tgoto T\nh:\n\tnop\nT:\n\tsleep\n",
         "fn:; movwf 34,c; incf 32,f,c; L1:; goto L2; g:; movwf 35,c; incf 32,f,c; L2:; clrf 33,c; goto T; h:; nop; "
         "T:; sleep"},
    };
    // What keeps a tail from being shared: a skip in front of it, since a skip steps over one
    // instruction and not over a whole tail; a protected line; "$+2", which means another place
    // after a move; returns with a different note on W; and retlw with different literals. The
    // notes do not show in the listing, so two returns that look alike there may still be unequal.
    for (const case_t &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        EXPECT_EQ(optimize(std::string(head) + c.body, false), c.after);
    }
    // the program's own PL1 stays its own
    TearDown();
    SetUp();
    // The program has a PL1 of its own, so the new label is PL2. The goto to PL1 just in front of
    // it goes as a jump to the next line.
    EXPECT_EQ(optimize(std::string(head) +
                           "\tglobal fn,g,PL1\nfn:\n\tincf 20h,f,c\n\tgoto L\ng:\n\tmovwf 23h,c\n\tincf 20h,f,c\nL:\n"
                           "\tgoto PL1\nPL1:\n\tsleep\n",
                       false),
              "fn:; goto PL2; g:; movwf 35,c; PL2:; incf 32,f,c; PL1:; sleep");
    // no tails are merged in code-coverage mode
    TearDown();
    SetUp();
    // Set by hand after SetUp(). The tail is the one that is merged in the program before, apart
    // from its end, and is expected untouched here.
    opt_state.codecov = true;
    const char *tail = "\tglobal fn,g\nfn:\n\tincf 20h,f,c\n\tgoto L\ng:\n\tmovwf 23h,c\n\tincf 20h,f,c\nL:\n\tsleep\n";
    EXPECT_EQ(optimize(std::string(head) + tail, false), "fn:; incf 32,f,c; goto L; g:; movwf 35,c; incf 32,f,c; L:; sleep");
}

// Runs opt_flow once on a layout made to measure and looks at the operand of the bz, not at the
// listing, which would be hundreds of nops long.
TEST_F(AsOpt, BranchReach)
{
    // bz to a goto: the goto's target replaces it only within reach of
    // the bz's own address, 254 bytes back and 256 on; after an earlier
    // candidate (the bnz) the pass has a layout and bounds the distance by
    // the sizes between, laying out again only at the edge of the reach
    for (const auto &[pad_before, pad_after, moved, earlier] :
         {std::tuple{127, 0, true, false}, {128, 0, false, false}, {0, 125, true, false}, {0, 126, false, false},
          {127, 0, true, true}, {128, 0, false, true}, {0, 125, true, true}, {0, 126, false, true},
          {100, 0, true, true}, {200, 0, false, true}, {0, 100, true, true}, {0, 200, false, true}}) {
        // Names the two pad lengths, so that a failure at the edge of the reach can be told from
        // one well inside it.
        SCOPED_TRACE(std::to_string(pad_before) + " " + std::to_string(pad_after) + (earlier ? " earlier" : ""));
        TearDown();
        SetUp();
        std::string body = "\tglobal fn,M\n";
        // "pre" stands in front of everything else, so it does not change the distance between fn
        // and M. Its bnz gets a new target first, and only then does the pass come to the bz.
        if (earlier)
            body += "\tglobal pre\npre:\n\tbnz P\nP:\n\tgoto pre\n";
        if (pad_before)
            body += "M:\n";
        // Each nop is one word, two bytes. 127 of them put M 254 bytes in front of the bz, the
        // last place that the branch reaches; with 128 it is 256 bytes and the bz keeps L. The
        // ";#" keeps the nops from being dropped.
        for (int i = 0; i < pad_before; i++)
            body += "\tnop ;#\n";
        // with M after it: the bz at 0, the goto at 2, M at 6 + 2*pad
        body += "fn:\n\tbz L\nL:\n\tgoto M\n";
        // Forward the numbers are 6 + 2 * 125 = 256, still within reach, and 6 + 2 * 126 = 258,
        // one word too far.
        for (int i = 0; i < pad_after; i++)
            body += "\tnop ;#\n";
        if (pad_after)
            body += "M:\n";
        body += "\tsleep\n";
        load(body);
        // opt_flow is called without the driver, so the references have to be built here first.
        psect_build_refs(psect());
        opt_flow(psect());
        // Compares names as std::string, not as pointers. "L" means that the bz still goes to the
        // goto.
        EXPECT_EQ(node("bz")->n_op1.o_value.v_sym->s_name, std::string(moved ? "M" : "L"));
        if (earlier) {
            // The bnz at the top jumps at most a few bytes back, so it takes the goto's target in
            // each of these layouts, whatever the pads are.
            EXPECT_EQ(node("bnz")->n_op1.o_value.v_sym->s_name, std::string("pre"));
        }
    }
}

// Rules at the edge of what they may do: each pair or group shows a form that must stay next to a
// near one that may be shortened.
TEST_F(AsOpt, MendedRules)
{
    // "call g; return" becomes "goto g", because the return of g then goes back to the caller of
    // fn. With an instruction between the two that does not work. iorlw 0 sets Z from W, so it is
    // needless where the last flags already describe W: after "movf 20h,w" they do, after "movlw
    // 5" they still describe the addwf before it.
    const case_t cases[] = {
        // a bit operation on address 3 is an ordinary RAM store
        {"call, bit op, return", "\tglobal fn,g\nfn:\n\tcall g\n\tbsf 3,5,c\n\treturn\ng:\n\treturn\n",
         "fn:; call g; bsf 3,5,c; return; g:; return"},
        {"call then return", "\tglobal fn,g,h\nfn:\n\tcall g\n\treturn\nh:\n\tsleep\ng:\n\tclrf 20h,c\n\treturn\n",
         "fn:; goto g; h:; sleep; g:; clrf 32,c; return"},
        // movlw leaves the flags of the addwf
        {"iorlw 0 after movlw", "\tglobal fn\nfn:\n\taddwf 20h,w,c\n\tmovlw 5\n\tiorlw 0\n\tbz fn\n\tmovwf 21h,c\n\tsleep\n",
         "fn:; addwf 32,w,c; movlw 5; iorlw 0; bz fn; movwf 33,c; sleep"},
        {"iorlw 0 after movf", "\tglobal fn\nfn:\n\tmovf 20h,w,c\n\tiorlw 0\n\tbz fn\n\tmovwf 21h,c\n\tsleep\n",
         "fn:; movf 32,w,c; bz fn; movwf 33,c; sleep"},
        // a rotate of a file sets Z and N from that file; swapf and
        // incfsz of WREG change W and leave the flags
        {"iorlw 0 after rlcf", "\tglobal fn\nfn:\n\tmovf 20h,w,c\n\trlcf 22h,f,c\n\tiorlw 0\n\tbz fn\n\tmovwf 21h,c\n\tsleep\n",
         "fn:; movf 32,w,c; rlcf 34,f,c; iorlw 0; bz fn; movwf 33,c; sleep"},
        {"iorlw 0 after swapf WREG", "\tglobal fn\nfn:\n\tmovf 20h,w,c\n\tswapf WREG,f,c\n\tiorlw 0\n\tbz fn\n\tmovwf 21h,c\n\tsleep\n",
         "fn:; movf 32,w,c; swapf wreg,f,c; iorlw 0; bz fn; movwf 33,c; sleep"},
        {"iorlw 0 after rlncf WREG", "\tglobal fn\nfn:\n\tmovf 20h,w,c\n\trlncf WREG,f,c\n\tiorlw 0\n\tbz fn\n\tmovwf 21h,c\n\tsleep\n",
         "fn:; movf 32,w,c; rlncf wreg,f,c; bz fn; movwf 33,c; sleep"},
        {"iorlw 0 after swapf", "\tglobal fn\nfn:\n\tmovf 20h,w,c\n\tswapf 22h,f,c\n\tiorlw 0\n\tbz fn\n\tmovwf 21h,c\n\tsleep\n",
         "fn:; movf 32,w,c; swapf 34,f,c; bz fn; movwf 33,c; sleep"},
        // what a core that sleeps holds is still seen
        {"W at sleep", "\tmovlw 2\n\tsleep\n\tmovlw 1\n\tmovwf 20h,c\n\tgoto start\n",
         "movlw 2; sleep; movlw 1; movwf 32,c; goto start"},
        // a carry set up for a rotate stays
        {"carry before rlcf", "\tbcf STATUS,0,c\n\trlcf 20h,f,c\n\tsleep\n", "bcf status,0,c; rlcf 32,f,c; sleep"},
        // the hoist keeps code that another path into the label runs
        {"hoist with two references",
         "\tglobal fn,g\nfn:\n\tbz L\n\tmovwf 20h,c\n\tgoto M\nL:\n\tmovwf 20h,c\n\tincf 21h,f,c\nM:\n\tsleep\n"
         "g:\n\tgoto L\n",
         "fn:; bz L; movwf 32,c; goto M; L:; movwf 32,c; incf 33,f,c; M:; sleep; g:; goto L"},
        {"hoist with one reference",
         "\tglobal fn\nfn:\n\tbz L\n\tmovwf 20h,c\n\tgoto M\nL:\n\tmovwf 20h,c\n\tincf 21h,f,c\nM:\n\tsleep\n",
         "fn:; movwf 32,c; bnz M; incf 33,f,c; M:; sleep"},
    };
    // In the hoist both arms start with "movwf 20h", which writes no flags, so it can run in front
    // of the bz; "bz L; goto M" is then bnz M. If g jumps to L as well, that way would lose its
    // store, so the arms stay as they are. "rlncf WREG" writes Z from the new W and spares the
    // iorlw, while swapf changes W without touching Z.
    expect_optimized(cases);
}

// The same instructions heading both arms of a bit test over a goto run
// once before the test, unless they may change what it reads or another
// path leads into the goto's arm.
TEST_F(AsOpt, HeadsOverBitTests)
{
    // Bit 0 of 20h clear: load and return. Bit set: load, negate with sublw 0, return. The load is
    // common, so it moves up and the test then guards the sublw alone.
    const std::string tail = "\tbtfsc 20h,0,c\n\tgoto L\n\tmovf 21h,w,c\n\treturn\nL:\n\tmovf 21h,w,c\n\tsublw 0\n\treturn\n";
    // Not case_t, since some bodies are built from the string above.
    struct {
        const char *name;
        std::string body;
        const char *after;
    } const cases[] = {
        {"W load over a return", tail, "fn:; movf 33,w,c; btfsc 32,0,c; sublw 0; return"},
        {"a carry cleared, the tested register rotated",
         "\tbtfss 20h,7,c\n\tgoto L\n\tbcf STATUS,0,c\n\trlcf 20h,f,c\n\tmovlw 7\n\txorwf 20h,f,c\n\tgoto M\n"
         "L:\n\tbcf STATUS,0,c\n\trlcf 20h,f,c\nM:\n\tsleep\n",
         "fn:; bcf status,0,c; rlcf 32,f,c; bnc L; movlw 7; xorwf 32,f,c; L:; sleep"},
        // the rotate that shifts the tested bit out runs first, the test
        // reads the carry; another bit, direction or byte stays below it
        {"rotated right, bit 0 into the carry",
         "\tbtfsc 20h,0,c\n\tgoto L\n\trrcf 20h,f,c\n\tgoto M\nL:\n\trrcf 20h,f,c\n\tmovlw 8Ch\n\txorwf 20h,f,c\nM:\n\tsleep\n",
         "fn:; rrcf 32,f,c; bnc M; movlw 140; xorwf 32,f,c; M:; sleep"},
        {"rotated left, bit 0 tested",
         "\tbtfsc 20h,0,c\n\tgoto L\n\trlcf 20h,f,c\n\tgoto M\nL:\n\trlcf 20h,f,c\n\tincf 21h,f,c\nM:\n\tsleep\n",
         "fn:; btfsc 32,0,c; goto L; rlcf 32,f,c; goto M; L:; rlcf 32,f,c; incf 33,f,c; M:; sleep"},
        {"rotated right, bit 7 tested",
         "\tbtfsc 20h,7,c\n\tgoto L\n\trrcf 20h,f,c\n\tgoto M\nL:\n\trrcf 20h,f,c\n\tincf 21h,f,c\nM:\n\tsleep\n",
         "fn:; btfsc 32,7,c; goto L; rrcf 32,f,c; goto M; L:; rrcf 32,f,c; incf 33,f,c; M:; sleep"},
        {"another byte rotated",
         "\tbtfsc 20h,7,c\n\tgoto L\n\trlcf 22h,f,c\n\tgoto M\nL:\n\trlcf 22h,f,c\n\tincf 21h,f,c\nM:\n\tsleep\n",
         "fn:; btfsc 32,7,c; goto L; rlcf 34,f,c; goto M; L:; rlcf 34,f,c; incf 33,f,c; M:; sleep"},
        {"an SFR rotated",
         "\tbtfsc 0FE9h,7,c\n\tgoto L\n\trlcf 0FE9h,f,c\n\tgoto M\nL:\n\trlcf 0FE9h,f,c\n\tincf 21h,f,c\nM:\n\tsleep\n",
         "fn:; btfsc fsr0l,7,c; goto L; rlcf fsr0l,f,c; goto M; L:; rlcf fsr0l,f,c; incf 33,f,c; M:; sleep"},
        {"a volatile rotate",
         "\tbtfsc 20h,7,c\n\tgoto L\n\trlcf 20h,f,c ;volatile\n\tgoto M\nL:\n\trlcf 20h,f,c ;volatile\n\tincf 21h,f,c\nM:\n"
         "\tsleep\n",
         "fn:; btfsc 32,7,c; goto L; rlcf 32,f,c; goto M; L:; rlcf 32,f,c; incf 33,f,c; M:; sleep"},
        {"W tested", "\tbtfsc WREG,0,c\n\tgoto L\n\tmovf 21h,w,c\n\treturn\nL:\n\tmovf 21h,w,c\n\tsublw 0\n\treturn\n",
         "fn:; btfsc wreg,0,c; goto L; movf 33,w,c; return; L:; movf 33,w,c; sublw 0; return"},
        {"a status bit tested", "\tbtfsc STATUS,0,c\n\tgoto L\n\tbcf STATUS,0,c\n\trlcf 21h,f,c\n\treturn\nL:\n\tbcf STATUS,0,c\n\trrcf 21h,f,c\n"
         "\treturn\n",
         "fn:; bc L; rlcf 33,f,c; return; L:; bcf status,0,c; rrcf 33,f,c; return"},
        {"INDF0 tested", "\tbtfsc 0FEFh,0,c\n\tgoto L\n\tmovf 21h,w,c\n\treturn\nL:\n\tmovf 21h,w,c\n\tsublw 0\n\treturn\n",
         "fn:; btfsc indf0,0,c; goto L; movf 33,w,c; return; L:; movf 33,w,c; sublw 0; return"},
        // through bank 15, 0D8h is STATUS and 0EEh is POSTINC0
        {"STATUS tested through a bank",
         "\tmovlb 15\n\tbtfsc 0D8h,0,b\n\tgoto L\n\tbcf STATUS,0,c\n\trlcf 21h,f,c\n\treturn\nL:\n\tbcf STATUS,0,c\n"
         "\trrcf 21h,f,c\n\treturn\n",
         "fn:; movlb 15; btfsc 216,0,b; goto L; bcf status,0,c; rlcf 33,f,c; return; L:; bcf status,0,c; rrcf 33,f,c; "
         "return"},
        {"FSR0L tested, POSTINC0 read through a bank on the arms",
         "\tmovlb 15\n\tbtfsc 0FE9h,0,c\n\tgoto L\n\tmovf 0EEh,w,b\n\treturn\nL:\n\tmovf 0EEh,w,b\n\tsublw 0\n\treturn\n",
         "fn:; movlb 15; btfsc fsr0l,0,c; goto L; movf 238,w,b; return; L:; movf 238,w,b; sublw 0; return"},
        {"a read through FSR0 on the arms",
         "\tbtfsc 20h,0,c\n\tgoto L\n\tmovf 0FEEh,w,c\n\treturn\nL:\n\tmovf 0FEEh,w,c\n\tsublw 0\n\treturn\n",
         "fn:; btfsc 32,0,c; goto L; movf postinc0,w,c; return; L:; movf postinc0,w,c; sublw 0; return"},
        {"stores on the arms",
         "\tbtfsc 20h,0,c\n\tgoto L\n\tincf 21h,f,c\n\treturn\nL:\n\tincf 21h,f,c\n\tsublw 0\n\treturn\n",
         "fn:; btfsc 32,0,c; goto L; incf 33,f,c; return; L:; incf 33,f,c; sublw 0; return"},
        {"the arm reached from elsewhere", tail + std::string("\tglobal g\ng:\n\tgoto L\n"),
         "fn:; btfsc 32,0,c; goto L; movf 33,w,c; return; L:; movf 33,w,c; sublw 0; return; g:; goto L"},
        {"the fall-through arm runs into the other",
         "\tbtfsc 20h,0,c\n\tgoto L\n\tmovf 21h,w,c\n\tmovwf 22h,c\nL:\n\tmovf 21h,w,c\n\tsublw 0\n\treturn\n",
         "fn:; btfsc 32,0,c; goto L; movf 33,w,c; movwf 34,c; L:; movf 33,w,c; sublw 0; return"},
        // over a compare with W: stores of other plain bytes, no W
        {"a clear over a compare",
         "\tmovlw 31h\n\tcpfsgt 20h,c\n\tgoto L\n\tclrf 21h,c\n\tmovlw 1\n\tmovwf 22h,c\n\tgoto M\nL:\n\tclrf 21h,c\n\tclrf 22h,c\n"
         "M:\n\tsleep\n",
         "fn:; movlw 49; clrf 33,c; cpfsgt 32,c; goto L; movlw 1; movwf 34,c; goto M; L:; clrf 34,c; M:; sleep"},
        {"copies over a compare",
         "\tmovlw 5\n\tcpfseq 20h,c\n\tgoto L\n\tmovff 23h,21h\n\tincf 22h,f,c\n\tgoto M\nL:\n\tmovff 23h,21h\n\tdecf 22h,f,c\n"
         "M:\n\tsleep\n",
         "fn:; movlw 5; movff 35,33; cpfseq 32,c; goto L; incf 34,f,c; goto M; L:; decf 34,f,c; M:; sleep"},
        {"the compared byte cleared",
         "\tmovlw 5\n\tcpfslt 20h,c\n\tgoto L\n\tclrf 20h,c\n\tincf 22h,f,c\n\tgoto M\nL:\n\tclrf 20h,c\n\tdecf 22h,f,c\nM:\n"
         "\tsleep\n",
         "fn:; movlw 5; cpfslt 32,c; goto L; clrf 32,c; incf 34,f,c; goto M; L:; clrf 32,c; decf 34,f,c; M:; sleep"},
        {"W loaded after a compare",
         "\tmovlw 5\n\tcpfslt 20h,c\n\tgoto L\n\tmovf 21h,w,c\n\tmovwf 22h,c\n\tgoto M\nL:\n\tmovf 21h,w,c\n\tmovwf 23h,c\nM:\n"
         "\tsleep\n",
         "fn:; movlw 5; cpfslt 32,c; goto L; movf 33,w,c; movwf 34,c; goto M; L:; movf 33,w,c; movwf 35,c; M:; sleep"},
        {"a store through FSR0 after a compare",
         "\tmovlw 5\n\tcpfslt 20h,c\n\tgoto L\n\tclrf 0FEEh,c\n\tincf 22h,f,c\n\tgoto M\nL:\n\tclrf 0FEEh,c\n\tdecf 22h,f,c\nM:\n"
         "\tsleep\n",
         "fn:; movlw 5; cpfslt 32,c; goto L; clrf postinc0,c; incf 34,f,c; goto M; L:; clrf postinc0,c; decf 34,f,c; M:; "
         "sleep"},
        {"an SFR copied after a compare",
         "\tmovlw 5\n\tcpfslt 20h,c\n\tgoto L\n\tmovff 0FE9h,21h\n\tincf 22h,f,c\n\tgoto M\nL:\n\tmovff 0FE9h,21h\n\tdecf 22h,f,c\n"
         "M:\n\tsleep\n",
         "fn:; movlw 5; cpfslt 32,c; goto L; movff fsr0l,33; incf 34,f,c; goto M; L:; movff fsr0l,33; decf 34,f,c; M:; sleep"},
        // data in the program names the label or another one
        {"the label in data", tail + std::string("\tdw L\n"),
         "fn:; btfsc 32,0,c; goto L; movf 33,w,c; return; L:; movf 33,w,c; sublw 0; return; dw L"},
        {"other data", tail + std::string("\tglobal T\nT:\n\tdw T+2\n"),
         "fn:; movf 33,w,c; btfsc 32,0,c; sublw 0; return; T:; dw T+2"},
    };
    // Rotates, traced: "btfss 20h,7" sends a clear bit to L, and rlcf moves bit 7 into the carry.
    // With the rotate first, bnc L asks the same question: 81h becomes 02h with C = 1 and goes on
    // to the xor. For rrcf it is bit 0 that lands in the carry. Over a compare, loads of W must
    // stay below, because cpfslt and its kin read W; stores to other plain bytes may move up.
    expect_optimized(cases, "\tglobal fn\nfn:\n");
}

// The rules that join the arms of a test or fold an add into the carry:
// each fires only while the flags it would change are dead, and the arms
// only when nothing but the goto reaches the else arm.
TEST_F(AsOpt, ArmAndCarryRules)
{
    // Opens each program; the goto arms are inside the cases.
    const char *fn = "\tglobal fn\nfn:\n";
    // addlw writes all five flags and reads W. Behind a case it makes the flags dead and keeps W
    // alive, which is why "movlw 0" stays in expected texts even where the add that used it is
    // gone.
    const char *tail = "\taddlw 1\n\tmovwf 22h,c\n\tsleep\n";
    // Adding 0 leaves the byte alone and always gives C = 0; subtracting 0 never borrows and gives
    // C = 1. So "addwf 20h,f" with W = 0 goes while its flags are dead, turns into "bcf status,0"
    // if the carry is read, and into "bsf status,0" for subwf. Where Z, N or OV is read, the
    // instruction stays, since these depend on the byte.
    const case_t cases[] = {
        {"retlw jumped over", "\tbtfsc 20h,0,c\n\tgoto L\n\tretlw 1\nL:\n\tretlw 2\n",
         "fn:; btfss 32,0,c; retlw 1; retlw 2"},
        {"bit set and cleared on the arms",
         "\tbtfsc 20h,0,c\n\tgoto L1\n\tbcf 21h,1,c\n\tbra L2\nL1:\n\tbsf 21h,1,c\nL2:\n\tmovwf 23h,c\n\tsleep\n",
         "fn:; bcf 33,1,c; btfsc 32,0,c; bsf 33,1,c; bra L2; L2:; movwf 35,c; sleep"},
        // INDF0 may be 21h
        {"bit arms on a bit the test may read",
         "\tbtfsc 0FEFh,1,c\n\tgoto L1\n\tbcf 21h,1,c\n\tbra L2\nL1:\n\tbsf 21h,1,c\nL2:\n\tmovwf 23h,c\n\tsleep\n",
         "fn:; btfsc indf0,1,c; goto L1; bcf 33,1,c; bra L2; L1:; bsf 33,1,c; L2:; movwf 35,c; sleep"},
        {"else arm reached from elsewhere",
         "\tbtfsc 20h,0,c\n\tgoto L1\n\tbcf 21h,1,c\n\tbra L2\nL1:\n\tbsf 21h,1,c\nL2:\n\tmovwf 23h,c\n\tbtfss 24h,0,c\n"
         "\tgoto L1\n\tsleep\n",
         "fn:; btfsc 32,0,c; goto L1; bcf 33,1,c; bra L2; L1:; bsf 33,1,c; L2:; movwf 35,c; btfss 36,0,c; goto L1; sleep"},
        // through bank 15, 0EFh is INDF0
        {"bit arms, the test through a bank",
         "\tmovlb 15\n\tbtfsc 0EFh,1,b\n\tgoto L1\n\tbcf 21h,0,c\n\tbra L2\nL1:\n\tbsf 21h,0,c\nL2:\n\tmovwf 23h,c\n\tsleep\n",
         "fn:; movlb 15; btfsc 239,1,b; goto L1; bcf 33,0,c; bra L2; L1:; bsf 33,0,c; L2:; movwf 35,c; sleep"},
        {"W loads on the arms",
         "\tbtfsc 20h,0,c\n\tgoto L1\n\tmovlw 1\n\tgoto L2\nL1:\n\tmovlw 2\nL2:\n\tmovwf 23h,c\n\tsleep\n",
         "fn:; movlw 1; btfsc 32,0,c; movlw 2; movwf 35,c; sleep"},
        {"W loads, W tested",
         "\tbtfsc WREG,0,c\n\tgoto L1\n\tmovlw 1\n\tgoto L2\nL1:\n\tmovlw 2\nL2:\n\tmovwf 23h,c\n\tsleep\n",
         "fn:; btfsc wreg,0,c; goto L1; movlw 1; goto L2; L1:; movlw 2; L2:; movwf 35,c; sleep"},
        {"stores on the arms",
         "\tbtfsc 20h,0,c\n\tgoto L1\n\tmovwf 21h,c\n\tgoto L2\nL1:\n\tclrf 21h,c\nL2:\n\tmovwf 23h,c\n\tsleep\n",
         "fn:; movwf 33,c; btfsc 32,0,c; clrf 33,c; movwf 35,c; sleep"},
        {"stores to the tested register",
         "\tbtfsc 21h,0,c\n\tgoto L1\n\tswapf 21h,f,c\n\tgoto L2\nL1:\n\tsetf 21h,c\nL2:\n\tmovwf 23h,c\n\tsleep\n",
         "fn:; btfsc 33,0,c; goto L1; swapf 33,f,c; goto L2; L1:; setf 33,c; L2:; movwf 35,c; sleep"},
        {"FSR loads on the arms",
         "\tbtfsc 20h,0,c\n\tgoto L1\n\tlfsr 0,30h\n\tgoto L2\nL1:\n\tlfsr 0,40h\nL2:\n\tmovwf 0FEFh,c\n\tsleep\n",
         "fn:; lfsr 0,48; btfsc 32,0,c; lfsr 0,64; movwf indf0,c; sleep"},
        {"loads of two FSRs",
         "\tbtfsc 20h,0,c\n\tgoto L1\n\tlfsr 0,30h\n\tgoto L2\nL1:\n\tlfsr 1,40h\nL2:\n\tmovwf 0FEFh,c\n\tsleep\n",
         "fn:; btfsc 32,0,c; goto L1; lfsr 0,48; goto L2; L1:; lfsr 1,64; L2:; movwf indf0,c; sleep"},
        {"addwfc of 0 without carry", "\tbcf STATUS,0,c\n\tmovlw 0\n\taddwfc 20h,f,c\n", "fn:; movlw 0; addlw 1; movwf 34,c; sleep"},
        {"addwfc of 0, Z read", "\tbcf STATUS,0,c\n\tmovlw 0\n\taddwfc 20h,f,c\n\tbz $\n",
         "fn:; movlw 0; addwf 32,f,c; bz $; addlw 1; movwf 34,c; sleep"},
        {"addwfc without carry", "\tbcf STATUS,0,c\n\tmovf 21h,w,c\n\taddwfc 20h,f,c\n",
         "fn:; movf 33,w,c; addwf 32,f,c; addlw 1; movwf 34,c; sleep"},
        {"addwfc, carry unknown", "\tmovlw 0\n\taddwfc 20h,f,c\n", "fn:; movlw 0; addwfc 32,f,c; addlw 1; movwf 34,c; sleep"},
        {"addwf of 0", "\tmovlw 0\n\taddwf 20h,f,c\n", "fn:; movlw 0; addlw 1; movwf 34,c; sleep"},
        {"addwf of 0, C read", "\tmovlw 0\n\taddwf 20h,f,c\n\trlcf 21h,f,c\n",
         "fn:; movlw 0; bcf status,0,c; rlcf 33,f,c; addlw 1; movwf 34,c; sleep"},
        {"subwf of 0", "\tmovlw 0\n\tsubwf 20h,f,c\n", "fn:; movlw 0; addlw 1; movwf 34,c; sleep"},
        {"subwf of 0, C read", "\tmovlw 0\n\tsubwf 20h,f,c\n\trrcf 21h,f,c\n",
         "fn:; movlw 0; bsf status,0,c; rrcf 33,f,c; addlw 1; movwf 34,c; sleep"},
        {"subwfb after a carry set", "\tbsf STATUS,0,c\n\tmovlw 5\n\tsubwfb 20h,f,c\n\tsubwfb 21h,f,c\n",
         "fn:; movlw 5; subwf 32,f,c; subwfb 33,f,c; addlw 1; movwf 34,c; sleep"},
        {"subwfb after a carry set and a load", "\tbsf STATUS,0,c\n\tmovf 22h,w,c\n\tsubwfb 20h,w,c\n\tmovwf 23h,c\n",
         "fn:; movf 34,w,c; subwf 32,w,c; movwf 35,c; addlw 1; movwf 34,c; sleep"},
        {"subwfb after a load of STATUS", "\tbsf STATUS,0,c\n\tmovf STATUS,w,c\n\tsubwfb 20h,f,c\n",
         "fn:; bsf status,0,c; movf status,w,c; subwfb 32,f,c; addlw 1; movwf 34,c; sleep"},
        {"carry set after a skip", "\tbtfsc 21h,0,c\n\tbsf STATUS,0,c\n\tmovlw 5\n\tsubwfb 20h,f,c\n",
         "fn:; btfsc 33,0,c; bsf status,0,c; movlw 5; subwfb 32,f,c; addlw 1; movwf 34,c; sleep"},
        {"carry cleared for a rotate", "\tbcf STATUS,0,c\n\trlcf 20h,f,c\n",
         "fn:; bcf status,0,c; rlcf 32,f,c; addlw 1; movwf 34,c; sleep"},
        {"carry cleared for a join", "\tbcf STATUS,0,c\nL:\n\trrcf 20h,f,c\n\tbtfss 21h,0,c\n\tbra L\n",
         "fn:; bcf status,0,c; L:; rrcf 32,f,c; btfss 33,0,c; bra L; addlw 1; movwf 34,c; sleep"},
        {"addwf of 0, N read", "\tmovlw 0\n\taddwf 20h,f,c\n\tbn $\n",
         "fn:; movlw 0; addwf 32,f,c; bmi $; addlw 1; movwf 34,c; sleep"},
        {"subwf of 0, OV read", "\tmovlw 0\n\tsubwf 20h,f,c\n\tbov $\n",
         "fn:; movlw 0; subwf 32,f,c; bov $; addlw 1; movwf 34,c; sleep"},
        // bank 15 reaches STATUS
        {"carry set through a bank", "\tmovlb 15\n\tbcf STATUS,0,c\n\tbsf 0D8h,0,b\n\tmovlw 0\n\taddwfc 20h,f,c\n",
         "fn:; movlb 15; bcf status,0,c; bsf 216,0,b; movlw 0; addwfc 32,f,c; addlw 1; movwf 34,c; sleep"},
        {"flags read through a bank", "\tmovlb 15\n\tmovlw 0\n\taddwf 20h,f,c\n\tmovf 0D8h,w,b\n\tmovwf 21h,c\n",
         "fn:; movlb 15; movlw 0; addwf 32,f,c; movf 216,w,b; movwf 33,c; addlw 1; movwf 34,c; sleep"},
    };
    // A carry known from "bcf STATUS,0" turns addwfc into addwf, and one known from bsf turns
    // subwfb into subwf. If the bsf may have been skipped the carry is not known, and through bank
    // 15 address 0D8h is STATUS again, so a banked write or read there counts as well.
    for (const case_t &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        std::string body = std::string(fn) + c.body;
        // Cases that bring their own end, by a sleep or a retlw, are left alone; the others get
        // the tail. The arms with movlw 1 and movlw 2 work by the same thought as the other arms:
        // run one load first, then let the skip decide whether the second replaces it.
        if (body.find("sleep") == std::string::npos && body.find("retlw") == std::string::npos)
            body += tail;
        EXPECT_EQ(optimize(body), c.after);
    }
}

// A load of the register W was just stored to goes while its Z and N are
// not read; a join in between or a read of the flags keeps it.
TEST_F(AsOpt, LoadOfWhatWHolds)
{
    // Opens each program. W comes in with an unknown value, so what is known about it starts with
    // the first store.
    const char *fn = "\tglobal fn\nfn:\n";
    // After "movwf 20h" W equals the byte, so "movf 20h,w" can do nothing but set Z and N. The
    // addlw behind it overwrites both flags unread, and the load goes; a bz in that place keeps
    // it. At L the loop comes back with W one higher than the byte, so the load is needed there.
    const case_t cases[] = {
        {"flags not read", "\tmovwf 20h,c\n\tmovf 20h,w,c\n\taddlw 1\n\tmovwf 21h,c\n\tsleep\n",
         "fn:; movwf 32,c; addlw 1; movwf 33,c; sleep"},
        {"Z read", "\tmovwf 20h,c\n\tmovf 20h,w,c\n\tbz $\n\tmovwf 21h,c\n\tsleep\n",
         "fn:; movwf 32,c; movf 32,w,c; bz $; movwf 33,c; sleep"},
        {"another register", "\tmovwf 20h,c\n\tmovf 22h,w,c\n\taddlw 1\n\tmovwf 21h,c\n\tsleep\n",
         "fn:; movwf 32,c; movf 34,w,c; addlw 1; movwf 33,c; sleep"},
        {"a join between", "\tmovwf 20h,c\nL:\n\tmovf 20h,w,c\n\taddlw 1\n\tmovwf 21h,c\n\tbtfss 22h,0,c\n\tbra L\n\tsleep\n",
         "fn:; movwf 32,c; L:; movf 32,w,c; addlw 1; movwf 33,c; btfss 34,0,c; bra L; sleep"},
        // a literal combined with what W holds: the operation on W itself
        {"and with the copy", "\tmovwf 20h,c\n\tmovlw 15\n\tandwf 20h,w,c\n\tmovwf 21h,c\n\tswapf 20h,w,c\n\tmovwf 22h,c\n\tsleep\n",
         "fn:; movwf 32,c; andlw 15; movwf 33,c; swapf 32,w,c; movwf 34,c; sleep"},
        {"add with the copy, carry read", "\tmovwf 20h,c\n\tmovlw 3\n\taddwf 20h,w,c\n\tbc $\n\tmovwf 21h,c\n\tsleep\n",
         "fn:; movwf 32,c; addlw 3; bc $; movwf 33,c; sleep"},
        {"add with carry", "\tmovwf 20h,c\n\tmovlw 3\n\taddwfc 20h,w,c\n\tmovwf 21h,c\n\tsleep\n",
         "fn:; movwf 32,c; movlw 3; addwfc 32,w,c; movwf 33,c; sleep"},
        {"into the register", "\tmovwf 20h,c\n\tmovlw 15\n\tandwf 20h,f,c\n\tmovf 20h,w,c\n\tmovwf 21h,c\n\tsleep\n",
         "fn:; movwf 32,c; movlw 15; andwf 32,f,c; movf 32,w,c; movwf 33,c; sleep"},
        {"a literal and another register", "\tmovwf 20h,c\n\tmovlw 15\n\tandwf 22h,w,c\n\tmovwf 21h,c\n\tsleep\n",
         "fn:; movwf 32,c; movlw 15; andwf 34,w,c; movwf 33,c; sleep"},
    };
    // "movlw 15; andwf 20h,w" is "andlw 15" while W holds the byte: the operands are the same two
    // values, and a literal plus W sets the same flags as W plus the literal. There is no literal
    // form that adds the carry, so addwfc stays, and with the result going into the register the
    // value has to be formed there.
    expect_optimized(cases, fn);
}

// Two literal operations of one kind in a row as one: an add only while
// the carry, DC and OV it leaves are dead.
TEST_F(AsOpt, LiteralPairs)
{
    // Loads W from RAM first, so that the literal operations cannot be worked out at assembly
    // time.
    const char *fn = "\tglobal fn\nfn:\n\tmovf 20h,w,c\n";
    // FAh + 10 is 104h, of which the byte 4 is kept. Results and Z agree in the short and the long
    // form, the carry does not: with W = FEh, "addlw 3" gives 1 and "addlw 4" then 5 with C = 0,
    // while "addlw 7" gives 5 with C = 1. Hence a bc or bov behind the pair keeps both adds.
    const case_t cases[] = {
        {"two adds", "\taddlw 3\n\taddlw 4\n\tmovwf 21h,c\n\taddlw 1\n\tmovwf 22h,c\n\tsleep\n", "fn:; movf 32,w,c; addlw 7; movwf 33,c; addlw 1; movwf 34,c; sleep"},
        {"adds past 0xff", "\taddlw 0FAh\n\taddlw 10\n\tmovwf 21h,c\n\taddlw 1\n\tmovwf 22h,c\n\tsleep\n",
         "fn:; movf 32,w,c; addlw 4; movwf 33,c; addlw 1; movwf 34,c; sleep"},
        {"an address and an offset", "\taddlw low fn\n\taddlw -4\n\tmovwf 21h,c\n\taddlw 1\n\tmovwf 22h,c\n\tsleep\n",
         "fn:; movf 32,w,c; addlw low ((low fn+-4)); movwf 33,c; addlw 1; movwf 34,c; sleep"},
        {"Z read", "\taddlw 3\n\taddlw 4\n\tbtfss STATUS,2,c\n\tmovwf 21h,c\n\taddlw 1\n\tmovwf 22h,c\n\tsleep\n",
         "fn:; movf 32,w,c; addlw 7; btfss status,2,c; movwf 33,c; addlw 1; movwf 34,c; sleep"},
        {"carry read", "\taddlw 3\n\taddlw 4\n\tbc $\n\tmovwf 21h,c\n\taddlw 1\n\tmovwf 22h,c\n\tsleep\n",
         "fn:; movf 32,w,c; addlw 3; addlw 4; bc $; movwf 33,c; addlw 1; movwf 34,c; sleep"},
        {"overflow read", "\taddlw 3\n\taddlw 4\n\tbov $\n\tmovwf 21h,c\n\taddlw 1\n\tmovwf 22h,c\n\tsleep\n",
         "fn:; movf 32,w,c; addlw 3; addlw 4; bov $; movwf 33,c; addlw 1; movwf 34,c; sleep"},
        {"a join between", "\taddlw 3\nL:\n\taddlw 4\n\tmovwf 21h,c\n\tbtfss 23h,0,c\n\tbra L\n\taddlw 1\n\tmovwf 22h,c\n\tsleep\n",
         "fn:; movf 32,w,c; addlw 3; L:; addlw 4; movwf 33,c; btfss 35,0,c; bra L; addlw 1; movwf 34,c; sleep"},
        {"the first skipped", "\tbtfsc 23h,0,c\n\taddlw 3\n\taddlw 4\n\tmovwf 21h,c\n\taddlw 1\n\tmovwf 22h,c\n\tsleep\n",
         "fn:; movf 32,w,c; btfsc 35,0,c; addlw 3; addlw 4; movwf 33,c; addlw 1; movwf 34,c; sleep"},
        {"two ands", "\tandlw 0F0h\n\tandlw 3Ch\n\tmovwf 21h,c\n\taddlw 1\n\tmovwf 22h,c\n\tsleep\n",
         "fn:; movf 32,w,c; andlw 48; movwf 33,c; addlw 1; movwf 34,c; sleep"},
        {"two iors", "\tiorlw 1\n\tiorlw 80h\n\tbz $\n\tmovwf 21h,c\n\taddlw 1\n\tmovwf 22h,c\n\tsleep\n",
         "fn:; movf 32,w,c; iorlw 129; bz $; movwf 33,c; addlw 1; movwf 34,c; sleep"},
        {"two xors", "\txorlw 81h\n\txorlw 1\n\tmovwf 21h,c\n\taddlw 1\n\tmovwf 22h,c\n\tsleep\n",
         "fn:; movf 32,w,c; xorlw 128; movwf 33,c; addlw 1; movwf 34,c; sleep"},
        {"an and and an ior", "\tandlw 15\n\tiorlw 1\n\tmovwf 21h,c\n\taddlw 1\n\tmovwf 22h,c\n\tsleep\n",
         "fn:; movf 32,w,c; andlw 15; iorlw 1; movwf 33,c; addlw 1; movwf 34,c; sleep"},
        {"a subtract from literals", "\tsublw 3\n\tsublw 4\n\tmovwf 21h,c\n\taddlw 1\n\tmovwf 22h,c\n\tsleep\n",
         "fn:; movf 32,w,c; sublw 3; sublw 4; movwf 33,c; addlw 1; movwf 34,c; sleep"},
    };
    // For the bitwise pairs the literals combine in their own operation: F0h and 3Ch give 30h,
    // which is 48, 1 or 80h gives 129, and 81h xor 1 gives 128. An address in the sum is kept as
    // an expression. Unlike operations and two sublw in a row stay, and so does a pair whose first
    // half may be skipped or whose second half is reached by a jump.
    expect_optimized(cases, fn);
}

// One computation of W from an index twice, with a store and another
// offset between: the second gives way to the difference of the offsets.
TEST_F(AsOpt, IndexComputedAgain)
{
    // Opens each program; the index is read from RAM by the cases themselves.
    const char *fn = "\tglobal fn\nfn:\n";
    // With index i the first run gives 4 * i + 10 and stores it, which leaves W as it is. The
    // second run would give 4 * i + 14, so "addlw 4" on the W still there does. The other way
    // round the difference is -4, that is 252. "bcf STATUS,0; rlcf" may be repeated in this sense,
    // since it sets up the carry it reads.
    const case_t cases[] = {
        {"an index scaled twice", "\trlncf 20h,w,c\n\trlncf WREG,w,c\n\tandlw 252\n\taddlw 10\n\tmovwf 21h,c\n\trlncf 20h,w,c\n\trlncf WREG,w,c\n\tandlw 252\n\taddlw 14\n\tmovwf 23h,c\n\taddlw 1\n\tmovwf 24h,c\n\tsleep\n", "fn:; rlncf 32,w,c; rlncf wreg,w,c; andlw 252; addlw 10; movwf 33,c; addlw 4; movwf 35,c; addlw 1; movwf 36,c; sleep"},
        {"an address below", "\trlncf 20h,w,c\n\trlncf WREG,w,c\n\tandlw 252\n\taddlw 14\n\tmovwf 21h,c\n\trlncf 20h,w,c\n\trlncf WREG,w,c\n\tandlw 252\n\taddlw 10\n\tmovwf 23h,c\n\taddlw 1\n\tmovwf 24h,c\n\tsleep\n", "fn:; rlncf 32,w,c; rlncf wreg,w,c; andlw 252; addlw 14; movwf 33,c; addlw 252; movwf 35,c; addlw 1; movwf 36,c; sleep"},
        {"carry set inside", "\tbcf STATUS,0,c\n\trlcf 20h,w,c\n\taddlw 10\n\tmovwf 21h,c\n\tbcf STATUS,0,c\n\trlcf 20h,w,c\n\taddlw 14\n\tmovwf 23h,c\n\taddlw 1\n\tmovwf 24h,c\n\tsleep\n", "fn:; bcf status,0,c; rlcf 32,w,c; addlw 10; movwf 33,c; addlw 4; movwf 35,c; addlw 1; movwf 36,c; sleep"},
        {"the store hits the index", "\trlncf 20h,w,c\n\trlncf WREG,w,c\n\tandlw 252\n\taddlw 10\n\tmovwf 20h,c\n\trlncf 20h,w,c\n\trlncf WREG,w,c\n\tandlw 252\n\taddlw 14\n\tmovwf 23h,c\n\taddlw 1\n\tmovwf 24h,c\n\tsleep\n", "fn:; rlncf 32,w,c; rlncf wreg,w,c; andlw 252; addlw 10; movwf 32,c; rlncf 32,w,c; rlncf wreg,w,c; andlw 252; addlw 14; movwf 35,c; addlw 1; movwf 36,c; sleep"},
        {"carry read after", "\trlncf 20h,w,c\n\trlncf WREG,w,c\n\tandlw 252\n\taddlw 10\n\tmovwf 21h,c\n\trlncf 20h,w,c\n\trlncf WREG,w,c\n\tandlw 252\n\taddlw 14\n\tbc $\n\tmovwf 23h,c\n\taddlw 1\n\tmovwf 24h,c\n\tsleep\n", "fn:; rlncf 32,w,c; rlncf wreg,w,c; andlw 252; addlw 10; movwf 33,c; rlncf 32,w,c; rlncf wreg,w,c; andlw 252; addlw 14; bc $; movwf 35,c; addlw 1; movwf 36,c; sleep"},
        {"carry read inside", "\trlcf 20h,w,c\n\taddlw 10\n\tmovwf 21h,c\n\trlcf 20h,w,c\n\taddlw 14\n\tmovwf 23h,c\n\taddlw 1\n\tmovwf 24h,c\n\tsleep\n", "fn:; rlcf 32,w,c; addlw 10; movwf 33,c; rlcf 32,w,c; addlw 14; movwf 35,c; addlw 1; movwf 36,c; sleep"},
        {"W read first", "\trlncf WREG,w,c\n\taddlw 10\n\tmovwf 21h,c\n\trlncf WREG,w,c\n\taddlw 14\n\tmovwf 23h,c\n\taddlw 1\n\tmovwf 24h,c\n\tsleep\n", "fn:; rlncf wreg,w,c; addlw 10; movwf 33,c; rlncf wreg,w,c; addlw 14; movwf 35,c; addlw 1; movwf 36,c; sleep"},
        {"a port read", "\tmovf 81h,w,c\n\taddlw 10\n\tmovwf 21h,c\n\tmovf 81h,w,c\n\taddlw 14\n\tmovwf 23h,c\n\taddlw 1\n\tmovwf 24h,c\n\tsleep\n", "fn:; movf 129,w,c; addlw 10; movwf 33,c; movf 129,w,c; addlw 14; movwf 35,c; addlw 1; movwf 36,c; sleep"},
        {"a join between", "\trlncf 20h,w,c\n\trlncf WREG,w,c\n\tandlw 252\n\taddlw 10\n\tmovwf 21h,c\nL:\n\trlncf 20h,w,c\n\trlncf WREG,w,c\n\tandlw 252\n\taddlw 14\n\tmovwf 23h,c\n\tbtfss 25h,0,c\n\tbra L\n\taddlw 1\n\tmovwf 24h,c\n\tsleep\n", "fn:; rlncf 32,w,c; rlncf wreg,w,c; andlw 252; addlw 10; movwf 33,c; L:; rlncf 32,w,c; rlncf wreg,w,c; andlw 252; addlw 14; movwf 35,c; btfss 37,0,c; bra L; addlw 1; movwf 36,c; sleep"},
        {"the first skipped in", "\tbtfsc 25h,0,c\n\tmovf 20h,w,c\n\taddlw 10\n\tmovwf 21h,c\n\tmovf 20h,w,c\n\taddlw 14\n\tmovwf 23h,c\n\taddlw 1\n\tmovwf 24h,c\n\tsleep\n", "fn:; btfsc 37,0,c; movf 32,w,c; addlw 10; movwf 33,c; movf 32,w,c; addlw 14; movwf 35,c; addlw 1; movwf 36,c; sleep"},
        {"a store to the bank register", "\trlncf 20h,w,c\n\trlncf WREG,w,c\n\tandlw 252\n\taddlw 10\n\tmovwf 0E0h,c\n\trlncf 20h,w,c\n\trlncf WREG,w,c\n\tandlw 252\n\taddlw 14\n\tmovwf 23h,c\n\taddlw 1\n\tmovwf 24h,c\n\tsleep\n", "fn:; rlncf 32,w,c; rlncf wreg,w,c; andlw 252; addlw 10; movwf 224,c; rlncf 32,w,c; rlncf wreg,w,c; andlw 252; addlw 14; movwf 35,c; addlw 1; movwf 36,c; sleep"},
        {"another computation", "\trlncf 20h,w,c\n\trlncf WREG,w,c\n\tandlw 252\n\taddlw 10\n\tmovwf 21h,c\n\trlncf 22h,w,c\n\trlncf WREG,w,c\n\tandlw 252\n\taddlw 14\n\tmovwf 23h,c\n\taddlw 1\n\tmovwf 24h,c\n\tsleep\n", "fn:; rlncf 32,w,c; rlncf wreg,w,c; andlw 252; addlw 10; movwf 33,c; rlncf 34,w,c; rlncf wreg,w,c; andlw 252; addlw 14; movwf 35,c; addlw 1; movwf 36,c; sleep"},
    };
    // The two runs have to read the same things: the store must not hit the index or the bank
    // register, the first instruction must not read W, a port may give another value, and an rlcf
    // without its bcf reads a carry that the first addlw has changed. The flags of the last addlw
    // have to be dead, because a step of 4 does not leave the same carry as the add of 14.
    expect_optimized(cases, fn);
}

// Copies that the code after them makes needless: a byte copied only to be
// rotated, a store written again unread, a known-clear carry cleared, and
// the bytes of a function's temporary area ("??_" names) that nothing
// reads after an operation on them.
TEST_F(AsOpt, NeedlessCopies)
{
    const char *fn = "\tpsect tmp,class=COMRAM,space=1\n??_t:\tds 4\nx:\tds 4\n\tpsect tmp2,class=COMRAM,space=1\ny:\tds 1\n"
                     "\tpsect text\n\tglobal fn\nfn:\n";
    // The copies go in a few ways. "movf 20h,w; movwf 21h; rlcf 21h,f" becomes a rotate of the
    // source into W and one store, if W is dead afterwards. A temporary that is loaded and used
    // once hands its source straight to the reader. A test of a temporary just stored from W tests
    // wreg. Each way stops at a second reader, a label, a skip, or a write that may change the
    // source in between.
    const case_t cases[] = {
        {"copy rotated", "\tmovf 20h,w,c\n\tmovwf 21h,c\n\tbcf STATUS,0,c\n\trlcf 21h,f,c\n\tmovlw 1\n\tsleep\n",
         "fn:; bcf status,0,c; rlcf 32,w,c; movwf 33,c; movlw 1; sleep"},
        {"copy rotated, W read", "\tmovf 20h,w,c\n\tmovwf 21h,c\n\trrcf 21h,f,c\n\tmovwf 22h,c\n\tsleep\n",
         "fn:; movf 32,w,c; movwf 33,c; rrcf 33,f,c; movwf 34,c; sleep"},
        {"copy rotated onto itself", "\tmovf 21h,w,c\n\tmovwf 21h,c\n\trlncf 21h,f,c\n\tmovlw 1\n\tsleep\n",
         "fn:; movf 33,w,c; rlncf 33,f,c; movlw 1; sleep"},
        {"movff copy rotated", "\tmovff x,x+1\n\tbcf STATUS,0,c\n\trrcf x+1,f,c\n\tmovlw 1\n\tsleep\n",
         "fn:; bcf status,0,c; rrcf x,w,c; movwf x+1,c; movlw 1; sleep"},
        {"movff copy rotated, W read", "\tmovff x,x+1\n\trrcf x+1,f,c\n\tmovwf x+2,c\n\tsleep\n",
         "fn:; movff x,x+1; rrcf x+1,f,c; movwf x+2,c; sleep"},
        {"movff copy from another psect rotated", "\tmovff y,x+1\n\trlcf x+1,f,c\n\tmovlw 1\n\tsleep\n",
         "fn:; movff y,x+1; rlcf x+1,f,c; movlw 1; sleep"},
        {"movff copy rotated through the bank", "\tmovff x,x+1\n\trlcf x+1,f,b\n\tmovlw 1\n\tsleep\n",
         "fn:; movff x,x+1; rlcf x+1,f,b; movlw 1; sleep"},
        {"movff copy onto its source rotated", "\tmovff x,x\n\trlcf x,f,c\n\tmovlw 1\n\tsleep\n",
         "fn:; rlcf x,f,c; movlw 1; sleep"},
        {"store written again", "\tclrf 21h,c\n\tmovf 22h,w,c\n\tmovwf 21h,c\n\tsleep\n",
         "fn:; movf 34,w,c; movwf 33,c; sleep"},
        {"store read between", "\tclrf 21h,c\n\tmovf 21h,w,c\n\tmovwf 22h,c\n\tsetf 21h,c\n\tsleep\n",
         "fn:; clrf 33,c; movf 33,w,c; movwf 34,c; setf 33,c; sleep"},
        {"store reached by a pointer", "\tclrf 21h,c\n\tmovf INDF0,w,c\n\tmovwf 21h,c\n\tsleep\nINDF0 equ 0FEFh\n",
         "fn:; clrf 33,c; movf indf0,w,c; movwf 33,c; sleep; INDF0           equ 4079"},
        {"store over a skip", "\tclrf 21h,c\n\tbtfsc 22h,0,c\n\tmovwf 21h,c\n\tsleep\n",
         "fn:; clrf 33,c; btfsc 34,0,c; movwf 33,c; sleep"},
        {"carry clear after bc", "\tbc L\n\tbcf STATUS,0,c\n\trlcf 20h,f,c\nL:\n\tsleep\n",
         "fn:; bc L; rlcf 32,f,c; L:; sleep"},
        {"carry after bnc", "\tbnc L\n\tbcf STATUS,0,c\n\trlcf 20h,f,c\nL:\n\tsleep\n",
         "fn:; bnc L; bcf status,0,c; rlcf 32,f,c; L:; sleep"},
        {"sum of a temporary into W",
         "\tmovwf ??_t,c\n\tmovf x,w,c\n\taddwf ??_t,f,c\n\tmovf ??_t,w,c\n\tmovwf x+1,c\n\treturn\n",
         "fn:; addwf x,w,c; movwf x+1,c; return"},
        {"temporary read later",
         "\tmovwf ??_t,c\n\tmovf x,w,c\n\taddwf ??_t,f,c\n\tmovf ??_t,w,c\n\tmovwf x+1,c\n\tincf ??_t,w,c\n\treturn\n",
         "fn:; movwf ??_t,c; movf x,w,c; addwf ??_t,f,c; movf ??_t,w,c; movwf x+1,c; incf ??_t,w,c; return"},
        {"temporary read at a branch target",
         "\tmovwf ??_t,c\n\tmovf x,w,c\n\tandwf ??_t,w,c\n\tbz L\n\treturn\nL:\n\tmovf ??_t+1,w,c\n\tmovf ??_t,w,c\n\treturn\n",
         "fn:; movwf ??_t,c; andwf x,w,c; bz L; return; L:; movf ??_t+1,w,c; movf ??_t,w,c; return"},
        {"temporary reached by a pointer",
         "\tmovwf ??_t,c\n\tmovf x,w,c\n\taddwf ??_t,f,c\n\tmovf ??_t,w,c\n\tmovwf x+1,c\n\tmovf POSTINC0,w,c\n"
         "\treturn\nPOSTINC0 equ 0FEEh\n",
         "fn:; addwf x,w,c; movwf x+1,c; movf postinc0,w,c; return; POSTINC0        equ 4078"},
        {"temporary read by called code",
         "\tmovwf ??_t,c\n\tcall S\n\tclrf ??_t,c\n\treturn\nS:\n\tmovf ??_t,w,c\n\tmovwf x,c\n\treturn\n",
         "fn:; movwf ??_t,c; call S; clrf ??_t,c; return; S:; movf ??_t,w,c; movwf x,c; return"},
        {"copy read once", "\tmovff x,??_t\n\tmovf x+1,w,c\n\tmovff ??_t,y\n\treturn\n",
         "fn:; movf x+1,w,c; movff x,y; return"},
        {"copy tested in the access bank", "\tmovff x,??_t\n\tbtfsc ??_t,7,c\n\tincf x+1,f,c\n\treturn\n",
         "fn:; btfsc x,7,c; incf x+1,f,c; return"},
        {"store tested in W", "\tmovf x,w,c\n\tsubwf x+1,w,c\n\tmovwf ??_t,c\n\tbtfss ??_t,7,c\n\tincf x+2,f,c\n\treturn\n",
         "fn:; movf x,w,c; subwf x+1,w,c; btfss wreg,7,c; incf x+2,f,c; return"},
        {"store tested before a pointer call's stub",
         "\tmovf x,w,c\n\tsubwf x+1,w,c\n\tmovwf ??_t,c\n\tbtfss ??_t,7,c\n\tcall S\n\treturn\n"
         "S:\n\tpush\n\tmovf x+2,w,c\n\tmovwf 0FFDh,c\n\treturn\n",
         "fn:; movf x,w,c; subwf x+1,w,c; btfss wreg,7,c; call S; return; S:; push; movf x+2,w,c; movwf tosl,c; "
         "return"},
        {"store read after a push",
         "\tmovf x,w,c\n\tsubwf x+1,w,c\n\tmovwf ??_t,c\n\tbtfss ??_t,7,c\n\tcall S\n\treturn\n"
         "S:\n\tpush\n\tmovf ??_t,w,c\n\tmovwf 0FFDh,c\n\treturn\n",
         "fn:; movf x,w,c; subwf x+1,w,c; movwf ??_t,c; btfss ??_t,7,c; call S; return; S:; push; movf ??_t,w,c; "
         "movwf tosl,c; return"},
        {"store copied on", "\tmovf x,w,c\n\tmovwf ??_t,c\n\tmovff ??_t,x+1\n\treturn\n",
         "fn:; movf x,w,c; movwf x+1,c; return"},
        {"store copied to another psect", "\tmovf x,w,c\n\tmovwf ??_t,c\n\tmovff ??_t,y\n\treturn\n",
         "fn:; movf x,w,c; movff wreg,y; return"},
        {"store copied on and read after", "\tmovf x,w,c\n\tmovwf ??_t,c\n\tmovff ??_t,y\n\tincf ??_t,w,c\n\treturn\n",
         "fn:; movf x,w,c; movwf ??_t,c; movff ??_t,y; incf ??_t,w,c; return"},
        // "x ^ 0" names x: the same temporary or byte however it is spelt
        {"temporary written again, spelt with ^0",
         "\tmovwf (??_t+0)^00h,c\n\tmovf x,w,c\n\tclrf ??_t,c\n\tmovf ??_t,w,c\n\tmovwf x+1,c\n\treturn\n",
         "fn:; movf x,w,c; clrf ??_t,c; movf ??_t,w,c; movwf x+1,c; return"},
        {"other byte of the temporary, spelt with ^0",
         "\tmovwf (??_t+1)^00h,c\n\tmovf x,w,c\n\tclrf ??_t,c\n\tmovf ??_t+1,w,c\n\tmovwf x+1,c\n\treturn\n",
         "fn:; movwf (??_t+1)^0,c; movf x,w,c; movf ??_t+1,w,c; movwf x+1,c; return"},
        {"store of the byte W holds, spelt with ^0", "\tmovf (x+1)^00h,w,c\n\tmovwf x+1,c\n\treturn\n",
         "fn:; movf (x+1)^0,w,c; return"},
        {"store of another byte, spelt with ^0", "\tmovf (x+1)^00h,w,c\n\tmovwf x+2,c\n\treturn\n",
         "fn:; movf (x+1)^0,w,c; movwf x+2,c; return"},
        {"literal added to a stored W", "\tmovwf x,c\n\tmovlw 4\n\taddwf x,w,c\n\tmovwf x+1,c\n\treturn\n",
         "fn:; movwf x,c; addlw 4; movwf x+1,c; return"},
        {"literal and-ed with a stored byte", "\tmovf x,w,c\n\tmovwf x+2,c\n\tmovlw 7\n\tandwf x+2,w,c\n\tmovwf x+1,c\n\treturn\n",
         "fn:; movf x,w,c; movwf x+2,c; andlw 7; movwf x+1,c; return"},
        {"literal added to a changed byte", "\tmovwf x,c\n\tincf x,f,c\n\tmovlw 4\n\taddwf x,w,c\n\tmovwf x+1,c\n\treturn\n",
         "fn:; movwf x,c; incf x,f,c; movlw 4; addwf x,w,c; movwf x+1,c; return"},
        {"store rotated into W", "\tmovwf ??_t,c\n\trlncf ??_t,w,c\n\tmovwf x,c\n\treturn\n",
         "fn:; rlncf wreg,w,c; movwf x,c; return"},
        {"store swapped into W, read after", "\tmovwf ??_t,c\n\tswapf ??_t,w,c\n\tmovwf x,c\n\tmovf ??_t,w,c\n\tmovwf x+1,c\n\treturn\n",
         "fn:; movwf ??_t,c; swapf ??_t,w,c; movwf x,c; movf ??_t,w,c; movwf x+1,c; return"},
        {"plain byte stored and stepped into W", "\tmovwf x,c\n\tincf x,w,c\n\tmovwf x+1,c\n\treturn\n",
         "fn:; movwf x,c; incf x,w,c; movwf x+1,c; return"},
        // a copy of the byte W holds stores W, over an lfsr too
        {"copy of what W holds", "\tmovf x,w,c\n\tlfsr 0,x\n\taddwf 0FE9h,f,c\n\tmovff x,0FEFh\n\treturn\n",
         "fn:; movf x,w,c; lfsr 0,x; addwf fsr0l,f,c; movwf indf0,c; return"},
        {"copy of what W held before a store through a pointer",
         "\tmovf x,w,c\n\tlfsr 0,x\n\tclrf 0FEFh,c\n\tmovff x,0FEDh\n\treturn\n",
         "fn:; movf x,w,c; lfsr 0,x; clrf indf0,c; movff x,postdec0; return"},
        {"copy of what W holds into its psect", "\tmovf x,w,c\n\tmovff x,x+2\n\treturn\n",
         "fn:; movf x,w,c; movwf x+2,c; return"},
        {"copy of what W holds into another psect", "\tmovf x,w,c\n\tmovff x,y\n\treturn\n",
         "fn:; movf x,w,c; movff x,y; return"},
        {"copy of what a banked load put in W", "\tmovf x,w,b\n\tmovff x,x+2\n\treturn\n",
         "fn:; movf x,w,b; movff x,x+2; return"},
        {"copy of what W holds into a banked register", "\tmovf x,w,c\n\tmovff x,120h\n\treturn\n",
         "fn:; movf x,w,c; movff x,288; return"},
        // a difference tested, then computed again for the index
        {"pair computed again after a jump",
         "\tmovf x,w,c\n\tsubwf x+1,w,c\n\tbnc L\n\tmovf x,w,c\n\tsubwf x+1,w,c\n\taddwf 0FE8h,w,c\n\tmovwf y,c\nL:\n\treturn\n",
         "fn:; movf x,w,c; subwf x+1,w,c; bnc L; addwf wreg,w,c; movwf y,c; L:; return"},
        {"pair with a carry read computed again",
         "\tmovf x,w,c\n\tsubwfb x+1,w,c\n\tbnc L\n\tmovf x,w,c\n\tsubwfb x+1,w,c\n\tmovwf y,c\nL:\n\treturn\n",
         "fn:; movf x,w,c; subwfb x+1,w,c; bnc L; movf x,w,c; subwfb x+1,w,c; movwf y,c; L:; return"},
        {"pair computed again after a label",
         "\tmovf x,w,c\n\tsubwf x+1,w,c\n\tbnc L\nM:\n\tmovf x,w,c\n\tsubwf x+1,w,c\n\tmovwf y,c\n\tbra M\nL:\n\treturn\n",
         "fn:; movf x,w,c; subwf x+1,w,c; bnc L; M:; movf x,w,c; subwf x+1,w,c; movwf y,c; bra M; L:; return"},
        // a test of equality, then the difference: the difference tests it
        {"difference after an equality test",
         "\tmovf 0FEFh,w,c\n\txorwf 0FDFh,w,c\n\tbz L\n\tmovf 0FEFh,w,c\n\tsubwf 0FDFh,w,c\n\tmovwf y,c\n\treturn ;funcret nw\nL:\n\tclrf y,c\n\treturn ;funcret nw\n",
         "fn:; movf indf0,w,c; subwf indf2,w,c; bz L; movwf y,c; return; L:; clrf y,c; return"},
        {"difference the other way round",
         "\tmovf x,w,c\n\txorwf x+1,w,c\n\tbz L\n\tmovf x+1,w,c\n\tsubwf x,w,c\n\tmovwf y,c\n\treturn ;funcret nw\nL:\n\tclrf y,c\n\treturn ;funcret nw\n",
         "fn:; movf x+1,w,c; subwf x,w,c; bz L; movwf y,c; return; L:; clrf y,c; return"},
        {"difference after a test for inequality, W dead at the jump",
         "\tmovf x,w,c\n\txorwf x+1,w,c\n\tbnz L\n\tmovf x,w,c\n\tsubwf x+1,w,c\n\tmovwf y,c\nL:\n\tclrf x+3,c\n\treturn ;funcret nw\n",
         "fn:; movf x,w,c; subwf x+1,w,c; bnz L; movwf y,c; L:; clrf x+3,c; return"},
        {"difference after a test for inequality, W read at the jump",
         "\tmovf x,w,c\n\txorwf x+1,w,c\n\tbnz L\n\tmovf x,w,c\n\tsubwf x+1,w,c\nL:\n\tmovwf y,c\n\treturn ;funcret nw\n",
         "fn:; movf x,w,c; xorwf x+1,w,c; bnz L; movf x,w,c; subwf x+1,w,c; L:; movwf y,c; return"},
        {"difference with the carry read at the jump",
         "\tmovf x,w,c\n\txorwf x+1,w,c\n\tbz L\n\tmovf x,w,c\n\tsubwf x+1,w,c\n\tmovwf y,c\n\treturn ;funcret nw\nL:\n\trlcf y,f,c\n\treturn ;funcret nw\n",
         "fn:; movf x,w,c; xorwf x+1,w,c; bz L; movf x,w,c; subwf x+1,w,c; movwf y,c; return; L:; rlcf y,f,c; return"},
        {"difference through a moving pointer",
         "\tmovf 0FEEh,w,c\n\txorwf 0FDFh,w,c\n\tbz L\n\tmovf 0FEEh,w,c\n\tsubwf 0FDFh,w,c\n\tmovwf y,c\n\treturn ;funcret nw\nL:\n\tclrf y,c\n\treturn ;funcret nw\n",
         "fn:; movf postinc0,w,c; xorwf indf2,w,c; bz L; movf postinc0,w,c; subwf indf2,w,c; movwf y,c; return; L:; clrf y,c; return"},
        {"difference of another byte",
         "\tmovf x,w,c\n\txorwf x+1,w,c\n\tbz L\n\tmovf x,w,c\n\tsubwf x+2,w,c\n\tmovwf y,c\n\treturn ;funcret nw\nL:\n\tclrf y,c\n\treturn ;funcret nw\n",
         "fn:; movf x,w,c; xorwf x+1,w,c; bz L; movf x,w,c; subwf x+2,w,c; movwf y,c; return; L:; clrf y,c; return"},
        {"difference after a label",
         "\tmovf x,w,c\n\txorwf x+1,w,c\n\tbz L\nM:\n\tmovf x,w,c\n\tsubwf x+1,w,c\n\tmovwf y,c\n\tbra M\nL:\n\tclrf y,c\n\treturn ;funcret nw\n",
         "fn:; movf x,w,c; xorwf x+1,w,c; bz L; M:; movf x,w,c; subwf x+1,w,c; movwf y,c; bra M; L:; clrf y,c; return"},
        {"difference of an SFR",
         "\tmovf 0F81h,w,c\n\txorwf x+1,w,c\n\tbz L\n\tmovf 0F81h,w,c\n\tsubwf x+1,w,c\n\tmovwf y,c\n\treturn ;funcret nw\nL:\n\tclrf y,c\n\treturn ;funcret nw\n",
         "fn:; movf 3969,w,c; xorwf x+1,w,c; bz L; movf 3969,w,c; subwf x+1,w,c; movwf y,c; return; L:; clrf y,c; return"},
        {"store tested and read after", "\tmovwf ??_t,c\n\tbtfsc ??_t,7,c\n\tincf x,f,c\n\tmovf ??_t,w,c\n\tmovwf x+1,c\n\treturn\n",
         "fn:; movwf ??_t,c; btfsc ??_t,7,c; incf x,f,c; movf ??_t,w,c; movwf x+1,c; return"},
        {"plain byte stored and tested", "\tmovwf x,c\n\tbtfsc x,7,c\n\tincf x+1,f,c\n\treturn\n",
         "fn:; movwf x,c; btfsc x,7,c; incf x+1,f,c; return"},
        {"copy of another psect's byte tested", "\tmovff y,??_t\n\tbtfsc ??_t,7,c\n\tincf x+1,f,c\n\treturn\n",
         "fn:; movff y,??_t; btfsc ??_t,7,c; incf x+1,f,c; return"},
        // the reader keeps the old value: the copy is made into y at once
        {"source written between", "\tmovff x,??_t\n\tclrf x,c\n\tmovff ??_t,y\n\treturn\n",
         "fn:; movff x,y; clrf x,c; return"},
        {"source written through a pointer", "\tmovff x,??_t\n\tclrf 0FEFh,c\n\tmovff ??_t,y\n\treturn\n",
         "fn:; movff x,??_t; clrf indf0,c; movff ??_t,y; return"},
        {"copy read twice", "\tmovff x,??_t\n\tmovff ??_t,y\n\tmovf ??_t,w,c\n\treturn\n",
         // not forwarded; the chain goes through W, which the load sets anew
         "fn:; movf x,w,c; movwf ??_t,c; movwf y,c; movf ??_t,w,c; return"},
        {"known zero loaded", "\tclrf x,c\n\tmovf x,w,c\n\tiorwf x+1,f,c\n\tmovlw 1\n\tmovwf x+2,c\n\treturn ;funcret\n",
         "fn:; clrf x,c; movlw 1; movwf x+2,c; retlw 1"},
        {"W's copy kept over a write to another psect", "\tmovwf x^0,c\n\txorwf y^0,f,c\n\tmovf x^0,w,c\n\tandwf x+1,w,c\n\tmovwf x+2,c\n\treturn\n",
         "fn:; movwf x^0,c; xorwf y^0,f,c; andwf x+1,w,c; movwf x+2,c; return"},
        {"W's copy lost over a write through a pointer", "\tmovwf x,c\n\tclrf 0FEFh,c\n\tmovf x,w,c\n\tandwf x+1,w,c\n\tmovwf x+2,c\n\treturn\n",
         "fn:; movwf x,c; clrf indf0,c; movf x,w,c; andwf x+1,w,c; movwf x+2,c; return"},
        {"known zero or-ed into W, Z read", "\tclrf x+1,c\n\tmovf x,w,c\n\tiorwf x+1,w,c\n\tbz L\n\tincf y,f,c\nL:\n\treturn\n",
         "fn:; clrf x+1,c; movf x,w,c; bz L; incf y,f,c; L:; return"},
        {"known zero or-ed into W after a store", "\tclrf x+1,c\n\tmovwf x+2,c\n\txorwf x+1,w,c\n\tbz L\n\tincf y,f,c\nL:\n\treturn\n",
         "fn:; clrf x+1,c; movwf x+2,c; xorwf x+1,w,c; bz L; incf y,f,c; L:; return"},
        {"known zero or-ed into a temporary's load", "\tmovwf ??_t,c\n\tclrf ??_t+1,c\n\tmovf x+2,w,c\n\tmovwf y,c\n\tmovf ??_t,w,c\n\tiorwf ??_t+1,w,c\n\tbz L\n\tincf y,f,c\nL:\n\treturn\n",
         "fn:; movwf ??_t,c; movf x+2,w,c; movwf y,c; movf ??_t,w,c; bz L; incf y,f,c; L:; return"},
        {"known zero copied", "\tclrf x,c\n\tmovff x,x+3\n\tmovf x+3,w,c\n\tiorwf x+1,f,c\n\tmovlw 1\n\treturn ;funcret\n",
         "fn:; clrf x,c; clrf x+3,c; retlw 1"},
        {"known zero cleared again", "\tclrf x,c\n\tbtfsc x,0,c\n\tincf y,f,c\n\tclrf x,c\n\tmovlw 1\n\treturn ;funcret\n",
         "fn:; clrf x,c; btfsc x,0,c; incf y,f,c; retlw 1"},
        {"known zero copied to another psect", "\tclrf x,c\n\tmovff x,y\n\tmovlw 1\n\treturn ;funcret\n",
         "fn:; clrf x,c; movff x,y; retlw 1"},
        {"known zero copied, Z read", "\tclrf x,c\n\tmovff x,x+3\n\tbnz L\n\tincf x+1,f,c\nL:\n\treturn ;funcret\n",
         "fn:; clrf x,c; movff x,x+3; bnz L; incf x+1,f,c; L:; return"},
        {"zero changed", "\tclrf x,c\n\tincf x,f,c\n\tmovf x,w,c\n\tiorwf x+1,f,c\n\tmovlw 1\n\treturn ;funcret\n",
         "fn:; clrf x,c; incf x,f,c; movf x,w,c; iorwf x+1,f,c; retlw 1"},
        {"zero written through a pointer",
         "\tclrf x,c\n\tmovwf 0FEEh,c\n\tmovf x,w,c\n\tiorwf x+1,f,c\n\tmovlw 1\n\treturn ;funcret\n",
         "fn:; clrf x,c; movwf postinc0,c; movf x,w,c; iorwf x+1,f,c; retlw 1"},
        {"zero after a skip", "\tbtfsc x+1,0,c\n\tclrf x,c\n\tmovf x,w,c\n\tiorwf x+1,f,c\n\tmovlw 1\n\treturn ;funcret\n",
         "fn:; btfsc x+1,0,c; clrf x,c; movf x,w,c; iorwf x+1,f,c; retlw 1"},
        {"zero loaded for its flags", "\tclrf x,c\n\tmovf x,w,c\n\tbz L\n\tclrf x+1,c\nL:\n\treturn\n",
         "fn:; clrf x,c; movf x,w,c; bz L; clrf x+1,c; L:; return"},
        {"literal operation on a known W", "\tmovlw 0\n\txorlw 80h\n\tsubwfb x,w,c\n\tmovwf x+1,c\n\treturn ;funcret\n",
         "fn:; movlw 128; subwfb x,w,c; movwf x+1,c; return"},
        {"literal operation, flags read", "\tmovlw 0\n\txorlw 80h\n\tbz L\n\tclrf x,c\nL:\n\treturn\n",
         "fn:; movlw 0; xorlw 128; bz L; clrf x,c; L:; return"},
        {"byte cleared again", "\tclrf x,c\n\tmovff x,x+1\n\tclrf x,c\n\tmovlw 1\n\treturn ;funcret\n",
         "fn:; clrf x+1,c; clrf x,c; retlw 1"},
        {"table latch copied for one read", "\tmovff 0FF5h,??_t\n\tmovf ??_t,w,c\n\txorwf x,f,c\n\treturn\n",
         "fn:; movf tablat,w,c; xorwf x,f,c; return"},
        // the latch read before the table read, into W
        {"table read after the copy", "\tmovff 0FF5h,??_t\n\ttblrd *\n\tmovf ??_t,w,c\n\txorwf x,f,c\n\treturn\n",
         "fn:; movf tablat,w,c; tblrd *; xorwf x,f,c; return"},
        {"pointed byte copied for one read", "\tmovff 0FEFh,??_t\n\tmovf ??_t,w,c\n\taddwf x,f,c\n\treturn\n",
         "fn:; movf indf0,w,c; addwf x,f,c; return"},
        // a store may reach the byte fsr0 points at: the byte is read into
        // W before it, not after
        {"pointed byte read after a store",
         "\tmovff 0FEFh,??_t\n\tclrf x,c\n\tmovf ??_t,w,c\n\taddwf x+1,f,c\n\treturn\n",
         "fn:; movf indf0,w,c; clrf x,c; addwf x+1,f,c; return"},
        // the load into W moves up to the copy: what moves between is no
        // matter, the byte is read where it was
        {"pointed byte loaded before the pointer moves",
         "\tmovff 0FEFh,??_t\n\tmovff x,0FE9h\n\tmovf ??_t,w,c\n\txorwf 0FEFh,w,c\n\tmovwf x+1,c\n\treturn\n",
         "fn:; movf indf0,w,c; movff x,fsr0l; xorwf indf0,w,c; movwf x+1,c; return"},
        {"table latch loaded before the next read",
         "\tmovff 0FF5h,??_t\n\ttblrd *+\n\tmovf ??_t,w,c\n\taddwf 0FF5h,w,c\n\tmovwf x,c\n\treturn\n",
         "fn:; movf tablat,w,c; tblrd *+; addwf tablat,w,c; movwf x,c; return"},
        {"copy loaded after a clear, Z read",
         "\tmovff 0FEFh,??_t\n\tclrf 0FEAh,c\n\tmovf ??_t,w,c\n\tbz L\n\tmovwf x,c\nL:\n\treturn\n",
         "fn:; movff indf0,??_t; clrf fsr0h,c; movf ??_t,w,c; bz L; movwf x,c; L:; return"},
        {"copy loaded after a clear, Z dead",
         "\tmovff 0FEFh,??_t\n\tclrf 0FEAh,c\n\tmovf ??_t,w,c\n\taddwf x,f,c\n\treturn\n",
         "fn:; movf indf0,w,c; clrf fsr0h,c; addwf x,f,c; return"},
        {"copy loaded, W read between",
         "\tmovff 0FEFh,??_t\n\tmovff 0FE8h,x\n\tmovf ??_t,w,c\n\tmovwf x+1,c\n\treturn\n",
         "fn:; movff indf0,??_t; movff wreg,x; movf ??_t,w,c; movwf x+1,c; return"},
        {"copy loaded, the temporary read after",
         "\tmovff 0FEFh,??_t\n\tmovff x,0FE9h\n\tmovf ??_t,w,c\n\tmovwf x+1,c\n\tmovf ??_t,w,c\n\tmovwf x+2,c\n\treturn\n",
         "fn:; movff indf0,??_t; movff x,fsr0l; movf ??_t,w,c; movwf x+1,c; movf ??_t,w,c; movwf x+2,c; return"},
        {"copy loaded, a store through a pointer between",
         "\tmovff 0FEFh,??_t\n\tmovff x,0FEEh\n\tmovf ??_t,w,c\n\tmovwf x+1,c\n\treturn\n",
         "fn:; movff indf0,??_t; movff x,postinc0; movf ??_t,w,c; movwf x+1,c; return"},
        {"subtract keeps its order",
         "\tmovwf ??_t,c\n\tmovf x,w,c\n\tsubwf ??_t,w,c\n\tmovwf x+1,c\n\treturn\n",
         "fn:; movwf ??_t,c; movf x,w,c; subwf ??_t,w,c; movwf x+1,c; return"},
        {"temporary stored and not read",
         "\tmovff PRODL,??_t+1\n\tclrf ??_t+2,c\n\tmovlw 1\n\tmovwf x,c\n\treturn ;funcret\nPRODL equ 0FF3h\n",
         "fn:; movlw 1; movwf x,c; retlw 1; PRODL           equ 4083"},
    };
    // A test of equality and a difference agree on Z: xorwf and subwf both give 0 exactly when the
    // bytes are equal. So the subwf moves up, serves the branch too, and its result is used behind
    // it. At a bz the target sees W = 0 from either of them; at a bnz it would see a different W,
    // so W must be dead there, as must the carry, which xorwf leaves alone.
    expect_optimized(cases, fn);
    // a temporary built up and then copied whole into a byte of its psect:
    // built there instead, from its first whole write on
    const case_t built[] = {
        {"built and copied",
         "\tmovf x,w,c\n\tmovwf ??_t,c\n\tmovf x+2,w,c\n\taddwf ??_t,f,c\n\trlncf ??_t,f,c\n\tmovff ??_t,x+1\n\treturn\n",
         "fn:; movf x,w,c; movwf x+1,c; movf x+2,w,c; addwf x+1,f,c; rlncf x+1,f,c; return"},
        {"built from a product",
         "\tmulwf x,c\n\tmovff 0FF3h,??_t\n\tmovf 0FF4h,w,c\n\taddwf ??_t,f,c\n\tbtfsc x+2,0,c\n\tincf ??_t,f,c\n"
         "\tmovff ??_t,x+1\n\treturn\n",
         "fn:; mulwf x,c; movff prodl,x+1; movf prodh,w,c; addwf x+1,f,c; btfsc x+2,0,c; incf x+1,f,c; return"},
        {"built with a write under a skip",
         "\tmovwf ??_t,c\n\tbtfsc x,0,c\n\tclrf ??_t,c\n\tincf ??_t,f,c\n\tmovff ??_t,x+1\n\treturn\n",
         "fn:; movwf x+1,c; btfsc x,0,c; clrf x+1,c; incf x+1,f,c; return"},
        {"built over two bytes",
         "\tmovf x,w,c\n\tmovwf ??_t,c\n\tmovf x+1,w,c\n\tmovwf ??_t+1,c\n\trlcf ??_t,f,c\n\trlcf ??_t+1,f,c\n"
         "\tmovff ??_t,x+2\n\tmovff ??_t+1,x+3\n\treturn\n",
         "fn:; movf x,w,c; movwf x+2,c; movf x+1,w,c; movwf x+3,c; rlcf x+2,f,c; rlcf x+3,f,c; return"},
        {"built, only a write under a skip",
         "\tbtfsc x,0,c\n\tclrf ??_t,c\n\tincf ??_t,f,c\n\tmovff ??_t,x+1\n\treturn\n",
         "fn:; btfsc x,0,c; clrf ??_t,c; incf ??_t,f,c; movff ??_t,x+1; return"},
        {"built, the target read between",
         "\tmovwf ??_t,c\n\tmovf x+1,w,c\n\taddwf ??_t,f,c\n\tincf ??_t,f,c\n\tmovff ??_t,x+1\n\treturn\n",
         "fn:; movwf ??_t,c; movf x+1,w,c; addwf ??_t,f,c; incf ??_t,f,c; movff ??_t,x+1; return"},
        {"built, the temporary read after",
         "\tmovwf ??_t,c\n\tincf ??_t,f,c\n\tmovff ??_t,x+1\n\tmovf ??_t,w,c\n\tmovwf x+2,c\n\treturn\n",
         "fn:; movwf ??_t,c; incf ??_t,f,c; movff ??_t,x+1; movf ??_t,w,c; movwf x+2,c; return"},
        {"built, copied to another psect of access RAM",
         "\tmovwf ??_t,c\n\tincf ??_t,f,c\n\tmovff ??_t,y\n\treturn\n",
         "fn:; movwf y,c; incf y,f,c; return"},
        {"built, copied to banked RAM",
         "\tmovwf ??_t,c\n\tincf ??_t,f,c\n\tmovff ??_t,z\n\treturn\n",
         "fn:; movwf ??_t,c; incf ??_t,f,c; movff ??_t,z; return"},
        {"built, a pointer read between",
         "\tmovwf ??_t,c\n\tmovf 0FEEh,w,c\n\taddwf ??_t,f,c\n\tmovff ??_t,x+1\n\treturn\n",
         "fn:; movwf ??_t,c; movf postinc0,w,c; addwf ??_t,f,c; movff ??_t,x+1; return"},
        {"built, a call between",
         "\tmovwf ??_t,c\n\tcall S\n\tincf ??_t,f,c\n\tmovff ??_t,x+1\n\treturn\nS:\n\tclrf x+1,c\n\treturn\n",
         "fn:; movwf ??_t,c; call S; incf ??_t,f,c; movff ??_t,x+1; return; S:; clrf x+1,c; return"},
        {"built, the copy under a skip",
         "\tmovwf ??_t,c\n\tincf ??_t,f,c\n\tbtfsc x,0,c\n\tmovff ??_t,x+1\n\treturn\n",
         "fn:; movwf ??_t,c; incf ??_t,f,c; btfsc x,0,c; movff ??_t,x+1; return"},
        {"built across a label",
         "\tmovwf ??_t,c\nL:\n\tincf ??_t,f,c\n\tmovff ??_t,x+1\n\tbra L\n",
         "fn:; movwf ??_t,c; L:; incf ??_t,f,c; movff ??_t,x+1; bra L"},
        {"built through the bank",
         "\tmovwf ??_t,c\n\tincf ??_t,f,b\n\tmovff ??_t,x+1\n\treturn\n",
         "fn:; movwf ??_t,c; incf ??_t,f,b; movff ??_t,x+1; return"},
    };
    // a bit test that only skips a store to a temporary nothing reads
    const case_t skipped_stores[] = {
        {"test over a dead set", "\tbtfsc x,7,c\n\tsetf ??_t+1,c\n\tincf x+1,f,c\n\treturn\n",
         "fn:; incf x+1,f,c; return"},
        {"test over a dead store of W", "\tmovf x,w,c\n\tbtfss x+1,0,c\n\tmovwf ??_t,c\n\tmovwf x+2,c\n\treturn\n",
         "fn:; movf x,w,c; movwf x+2,c; return"},
        {"test over a dead clear, Z written after", "\tbtfsc x+1,0,c\n\tclrf ??_t,c\n\tincf x+2,f,c\n\treturn\n",
         "fn:; incf x+2,f,c; return"},
        {"test over a dead clear, Z read", "\tmovf x,w,c\n\tbtfsc x+1,0,c\n\tclrf ??_t,c\n\tbz L\n\tincf x+2,f,c\nL:\n\treturn\n",
         "fn:; movf x,w,c; btfsc x+1,0,c; clrf ??_t,c; bz L; incf x+2,f,c; L:; return"},
        {"test over a store read after", "\tbtfsc x,7,c\n\tsetf ??_t,c\n\tmovf ??_t,w,c\n\tmovwf x+1,c\n\treturn\n",
         "fn:; btfsc x,7,c; setf ??_t,c; movf ??_t,w,c; movwf x+1,c; return"},
        {"test over a store to a plain byte", "\tbtfsc x,7,c\n\tsetf x+1,c\n\treturn\n",
         "fn:; btfsc x,7,c; setf x+1,c; return"},
        {"test of a port over a dead set", "\tbtfsc 0F81h,0,c\n\tsetf ??_t,c\n\tincf x,f,c\n\treturn\n",
         "fn:; btfsc 3969,0,c; setf ??_t,c; incf x,f,c; return"},
        {"test under a skip over a dead set",
         "\tbtfsc x,0,c\n\tbtfsc x,7,c\n\tsetf ??_t,c\n\tincf x+1,f,c\n\treturn\n",
         "fn:; btfsc x,0,c; btfsc x,7,c; setf ??_t,c; incf x+1,f,c; return"},
    };
    // A skip in front of a store that nobody reads has no effect left, and both lines go. The test
    // itself must be free of effects, so a port keeps it, and it must not be what another skip
    // jumps over. A clrf also writes Z: with bz behind it the pair has to stay.
    expect_optimized(skipped_stores, fn);
    // Adds z in a banked psect in front of the usual frame. The temporary's instructions address
    // the access bank, and z cannot take their place there; y can, for it lies in access RAM
    // although in another psect. The target must not be read, called over or reached through a
    // pointer between the first write and the copy.
    expect_optimized(built, std::string("\tpsect far,class=BANK1,space=1\nz:\tds 1\n") + fn);
    // a temporary built up, then op t,w; movwf v with W dead after and v
    // no volatile: built in v, and op v,f leaves the same value and
    // flags there
    const case_t op_built[] = {
        {"sum built over two bytes, a literal added into the target",
         "\tmovf x,w,c\n\taddwf x+2,w,c\n\tmovwf ??_t,c\n\tmovlw 0\n\taddwfc x+3,w,c\n\tmovwf ??_t+1,c\n"
         "\tmovlw 0D0h\n\taddwf ??_t,w,c\n\tmovwf x,c\n\tmovlw 0FFh\n\taddwfc ??_t+1,w,c\n\tmovwf x+1,c\n"
         "\tmovlw 1\n\treturn\n",
         "fn:; movf x,w,c; addwf x+2,w,c; movwf x,c; movlw 0; addwfc x+3,w,c; movwf x+1,c; movlw 208; "
         "addwf x,f,c; movlw 255; addwfc x+1,f,c; retlw 1"},
        {"built, W taken from it and the difference stored",
         "\tmovf x+2,w,c\n\tmovwf ??_t,c\n\trlncf ??_t,f,c\n\tmovf x,w,c\n\tsubwf ??_t,w,c\n\tmovwf x+1,c\n\tmovlw 1\n\treturn\n",
         "fn:; rlncf x+2,w,c; movwf x+1,c; movf x,w,c; subwf x+1,f,c; retlw 1"},
        {"built, stored to a global",
         "\tmovf x+2,w,c\n\tmovwf ??_t,c\n\trlncf ??_t,f,c\n\tmovf x,w,c\n\tsubwf ??_t,w,c\n\tmovwf y,c\n\tmovlw 1\n\treturn\n",
         "fn:; rlncf x+2,w,c; movwf y,c; movf x,w,c; subwf y,f,c; retlw 1"},
        {"built, stored to a volatile global",
         "\tmovf x+2,w,c\n\tmovwf ??_t,c\n\trlncf ??_t,f,c\n\tmovf x,w,c\n\tsubwf ??_t,w,c\n\tmovwf y,c ;volatile\n\tmovlw 1\n\treturn\n",
         "fn:; rlncf x+2,w,c; movwf ??_t,c; movf x,w,c; subwf ??_t,w,c; movwf y,c; retlw 1"},
        {"built, W read after the store",
         "\tmovf x+2,w,c\n\tmovwf ??_t,c\n\trlncf ??_t,f,c\n\tmovf x,w,c\n\tsubwf ??_t,w,c\n\tmovwf x+1,c\n\tmovwf x+2,c\n\treturn\n",
         "fn:; rlncf x+2,w,c; movwf ??_t,c; movf x,w,c; subwf ??_t,w,c; movwf x+1,c; movwf x+2,c; return"},
        {"built, the target read between",
         "\tmovf x+2,w,c\n\tmovwf ??_t,c\n\trlncf ??_t,f,c\n\tmovf x+1,w,c\n\tsubwf ??_t,w,c\n\tmovwf x+1,c\n\tmovlw 1\n\treturn\n",
         "fn:; rlncf x+2,w,c; movwf ??_t,c; movf x+1,w,c; subwf ??_t,w,c; movwf x+1,c; retlw 1"},
        {"built, the temporary read after",
         "\tmovf x+2,w,c\n\tmovwf ??_t,c\n\trlncf ??_t,f,c\n\tmovf x,w,c\n\tsubwf ??_t,w,c\n\tmovwf x+1,c\n\tmovf ??_t,w,c\n\tmovwf x+2,c\n"
         "\treturn\n",
         "fn:; rlncf x+2,w,c; movwf ??_t,c; movf x,w,c; subwf ??_t,w,c; movwf x+1,c; movf ??_t,w,c; movwf x+2,c; return"},
        {"built, stored to banked RAM",
         "\tmovf x+2,w,c\n\tmovwf ??_t,c\n\trlncf ??_t,f,c\n\tmovf x,w,c\n\tsubwf ??_t,w,c\n\tmovwf z,b\n\tmovlw 1\n\treturn\n",
         "fn:; rlncf x+2,w,c; movwf ??_t,c; movf x,w,c; subwf ??_t,w,c; movwf z,b; retlw 1"},
        {"built, the target read again after a load of W",
         "\tmovf x+2,w,c\n\tmovwf ??_t,c\n\trlncf ??_t,f,c\n\tmovf x,w,c\n\tsubwf ??_t,w,c\n\tmovwf x+1,c\n\tmovf x+2,w,c\n\tandwf x+1,w,c\n"
         "\tmovwf x+3,c\n\treturn\n",
         "fn:; rlncf x+2,w,c; movwf ??_t,c; movf x,w,c; subwf ??_t,w,c; movwf x+1,c; andwf x+2,w,c; movwf x+3,c; return"},
        {"built, the store under a skip",
         "\tmovf x+2,w,c\n\tmovwf ??_t,c\n\trlncf ??_t,f,c\n\tmovf x,w,c\n\tbtfsc x+2,0,c\n\tsubwf ??_t,w,c\n\tmovwf x+1,c\n\tmovlw 1\n"
         "\treturn\n",
         "fn:; rlncf x+2,w,c; movwf ??_t,c; movf x,w,c; btfsc x+2,0,c; subwf ??_t,w,c; movwf x+1,c; retlw 1"},
    };
    expect_optimized(op_built, "\tpsect cstackCOMRAM,class=COMRAM,space=1\n??_t:\tds 4\nx:\tds 4\n"
                               "\tpsect globals,class=COMRAM,space=1\ny:\tds 1\n"
                               "\tpsect far,class=BANK1,space=1\nz:\tds 1\n\tpsect text\n\tglobal fn\nfn:\n");
    // two names of one byte: a function's return value over its first
    // parameter; a copy between them goes, one to another byte or psect stays
    const char *frame = "\tpsect cstackCOMRAM,class=COMRAM,space=1\n?_f:\nf@s:\tds 1\nf@t:\tds 1\n"
                        "\tpsect other,class=COMRAM,space=1\ny:\tds 2\n\tpsect text\n\tglobal fn\nfn:\n";
    // ?_f and f@s are two labels on one byte, and ?_f+1 is f@t. A movff between two names of one
    // byte changes nothing and writes no flags, so it goes. The offset has to be counted from the
    // psect's start: f@s to ?_f+1 are two bytes, and offset 0 of "other" is not offset 0 of the
    // stack.
    const case_t aliases[] = {
        {"copy onto another name of the byte", "\tmovff f@s,?_f\n\treturn\n", "fn:; return"},
        {"copy onto another name with an offset", "\tmovff ?_f+1,f@t\n\tmovlw 1\n\treturn\n", "fn:; retlw 1"},
        {"copy to the next byte", "\tmovff f@s,?_f+1\n\treturn\n", "fn:; movff f@s,?_f+1; return"},
        {"copy to the same offset of another psect", "\tmovff f@s,y\n\treturn\n", "fn:; movff f@s,y; return"},
    };
    expect_optimized(aliases, frame);
    // a counting skip over a goto takes the other sense, twice in the first
    const case_t skips[] = {
        {"incfsz over two gotos",
         "\tglobal fn\nfn:\n\tincfsz 20h,w,c\n\tgoto L1\n\tgoto L2\nL1:\n\tclrf 21h,c\nL2:\n\tmovwf 22h,c\n\tgoto fn\n",
         "fn:; incfsz 32,w,c; clrf 33,c; movwf 34,c; goto fn"},
        {"decfsz over a goto",
         "\tglobal fn\nfn:\n\tdecfsz 20h,f,c\n\tgoto L1\n\tgoto L2\nL1:\n\tclrf 21h,c\n\tgoto fn\nL2:\n\tsleep\n",
         "fn:; dcfsnz 32,f,c; goto L2; clrf 33,c; goto fn; L2:; sleep"},
    };
    // incfsz and infsnz, decfsz and dcfsnz are opposites. In the first case "incfsz; goto L1; goto
    // L2; L1:" first becomes "infsnz; goto L2", and then the goto over the single clrf is folded
    // in the same way, which brings incfsz back.
    expect_optimized(skips);
}

// What TBLPTRH and FSR0 hold carries from one access to the next: a reload
// of the same value goes, an FSR0 reload from the same register becomes a
// step of its low byte. A call of a routine that may change it (or of one
// in the same psect), an incrementing table read, a write to the
// pointer register or through a pointer, a join with another value, and
// flags still read that the reload and its step leave differently keep the
// reload; a loop whose body leaves the register alone does not. A reload
// from anything leaves out the clearing of a high byte known to be clear,
// unless Z is read after it.
TEST_F(AsOpt, PointerReloads)
{
    // The pieces below are put together by most of the cases. FSR0 is at 0FE9h and 0FEAh, INDF0 at
    // 0FEFh, POSTINC0 at 0FEEh, the table pointer at 0FF6h and 0FF7h, and TABLAT at 0FF5h.
    const char *fn = "\tglobal fn\nfn:\n";
    // Loads TBLPTRH with 18. It goes through W, so leaving out the store does not by itself make
    // the movlw needless.
    const std::string th = "\tmovlw 12h\n\tmovwf 0FF7h,c\n";
    // Sets the low byte of the table pointer from 20h, reads without moving it, and adds the byte
    // to 21h. The addwf overwrites the flags, so nothing from before it is read later.
    const std::string rd = "\tmovff 20h,0FF6h\n\ttblrd *\n\tmovf 0FF5h,w,c\n\taddwf 21h,f,c\n";
    // Loads W anew, so that what the pieces leave in W is dead.
    const std::string end = "\tmovlw 1\n\tmovwf 24h,c\n\tsleep\n";
    // Points FSR0 at [20h] + 2 in bank 0. The clrf writes Z, which matters when a case reads that
    // flag behind it.
    const std::string ld2 = "\tmovlw 2\n\taddwf 20h,w,c\n\tmovwf 0FE9h,c\n\tclrf 0FEAh,c\n";
    // The same from the same register with 5, so it lies three bytes further on than the load with
    // 2.
    const std::string ld5 = "\tmovlw 5\n\taddwf 20h,w,c\n\tmovwf 0FE9h,c\n\tclrf 0FEAh,c\n";
    // One access through the pointer. Its addwf writes all flags, which makes those of the reload
    // dead.
    const std::string use = "\tmovf 0FEFh,w,c\n\taddwf 22h,f,c\n";
    const std::string wr = "\tclrf 0FF7h,c\n\ttblrd *\n"; // a write of TBLPTRH that is used
    // The address 30h + 6 * row + 2 * column with the row in 20h and the column in 21h. Row 1 and
    // column 2 give 48 + 6 + 4 = 58. The bcf is needed, since rlcf would shift a stray carry into
    // bit 0.
    const std::string row = "\tmovf 20h,w,c\n\tmullw 6\n\tmovf 0FF3h,w,c\n\taddlw 30h\n\tmovwf 0FE9h,c\n"
                            "\tbcf 0FD8h,0,c\n\trlcf 21h,w,c\n\taddwf 0FE9h,f,c\n";
    // Two ways to set the high byte behind the same low byte: cleared, or copied from 22h.
    const std::string ld2d = row + "\tclrf 0FEAh,c\n", ld2dh = row + "\tmovff 22h,0FEAh\n";
    // Reads two bytes with a step up and a step back, which leaves FSR0 where it was. The second
    // read is from the higher of the two bytes.
    const std::string copy = "\tmovff 0FEEh,26h\n\tmovff 0FEDh,27h\n";
    const auto sub = [](const std::string &body) {
        // The routine lies in "text2". It is optimised and its effects are looked at, but the
        // listing of "text" does not show it.
        return "\tpsect text2,class=CODE\nsub2:\n\t" + body + "\n\treturn\n";
    };
    // Member after member: FSR0L holds [20h] + 2, and [20h] + 5 is wanted, so "movlw 3; addwf
    // fsr0l,f" does it without reading 20h. The way back is 254, that is -2. After three reads
    // with POSTINC0 the low byte already is at + 5, and just the high byte is cleared again,
    // because a step may have carried into it.
    const struct {
        const char *name;
        std::string body;
        // Calls are judged by what the called code can do: a routine that leaves the register
        // alone keeps the facts, one that writes 20h loses those that rest on 20h. One that calls
        // itself, leaves its psect or writes through a pointer loses them all.
        const char *after;
    } cases[] = {
        {"table read, reload", th + rd + th + rd + end,
         "fn:; movlw 18; movwf tblptrh,c; movff 32,tblptrl; tblrd *; movf tablat,w,c; addwf 33,f,c"
         "; movf tablat,w,c; addwf 33,f,c; movlw 1; movwf 36,c; sleep"},
        {"incrementing table read", th + "\ttblrd *+\n" + th + rd + end,
         "fn:; movlw 18; movwf tblptrh,c; tblrd *+; movwf tblptrh,c; movff 32,tblptrl; tblrd *"
         "; movf tablat,w,c; addwf 33,f,c; movlw 1; movwf 36,c; sleep"},
        // a routine of the same psect: only the code that runs from its
        // label counts, not the routines beside it
        {"call between", th + rd + "\tcall sub\n" + th + rd + end + "sub:\n\treturn\n",
         "fn:; movlw 18; movwf tblptrh,c; movff 32,tblptrl; tblrd *; movf tablat,w,c; addwf 33,f,c"
         "; call sub; movf tablat,w,c; addwf 33,f,c"
         "; movlw 1; movwf 36,c; sleep; sub:; return"},
        {"call, a routine beside it writing the register",
         th + rd + "\tcall sub\n" + th + rd + end + "sub:\n\treturn\n\tglobal other\nother:\n" + wr + "\treturn\n",
         "fn:; movlw 18; movwf tblptrh,c; movff 32,tblptrl; tblrd *; movf tablat,w,c; addwf 33,f,c"
         "; call sub; movf tablat,w,c; addwf 33,f,c"
         "; movlw 1; movwf 36,c; sleep; sub:; return; other:; clrf tblptrh,c; tblrd *; return"},
        {"call, a skipped return",
         th + rd + "\tcall sub\n" + th + rd + end + "sub:\n\tbtfsc 25h,0,c\n\treturn\n" + wr + "\treturn\n",
         "fn:; movlw 18; movwf tblptrh,c; movff 32,tblptrl; tblrd *; movf tablat,w,c; addwf 33,f,c"
         "; call sub; movlw 18; movwf tblptrh,c; tblrd *; movf tablat,w,c; addwf 33,f,c"
         "; movlw 1; movwf 36,c; sleep; sub:; btfsc 37,0,c; return; clrf tblptrh,c; tblrd *; return"},
        {"call, a routine running off the psect's end", th + rd + "\tcall sub\n" + th + rd + end + "sub:\n\tnop\n",
         "fn:; movlw 18; movwf tblptrh,c; movff 32,tblptrl; tblrd *; movf tablat,w,c; addwf 33,f,c"
         "; call sub; movlw 18; movwf tblptrh,c; movff 32,tblptrl; tblrd *; movf tablat,w,c; addwf 33,f,c"
         "; movlw 1; movwf 36,c; sleep; sub:; nop"},
        {"join, both ways loaded", th + "\tbtfsc 23h,0,c\n\tbra L\n\tincf 25h,f,c\nL:\n" + th + rd + end,
         "fn:; movlw 18; movwf tblptrh,c; btfsc 35,0,c; bra L; incf 37,f,c; L:; movff 32,tblptrl; tblrd *"
         "; movf tablat,w,c; addwf 33,f,c; movlw 1; movwf 36,c; sleep"},
        {"join, one way not", "\tbtfsc 23h,0,c\n\tbra L\n" + th + "L:\n" + th + rd + end,
         "fn:; btfsc 35,0,c; bra L; movlw 18; movwf tblptrh,c; L:; movlw 18; movwf tblptrh,c"
         "; movff 32,tblptrl; tblrd *; movf tablat,w,c; addwf 33,f,c; movlw 1; movwf 36,c; sleep"},
        {"loop leaving it", th + "\tmovlw 4\n\tmovwf 30h,c\nL:\n" + th + rd + "\tdecfsz 30h,f,c\n\tbra L\n" + end,
         "fn:; movlw 18; movwf tblptrh,c; movlw 4; movwf 48,c; L:; movff 32,tblptrl; tblrd *"
         "; movf tablat,w,c; addwf 33,f,c; decfsz 48,f,c; bra L; movlw 1; movwf 36,c; sleep"},
        // a join reached only by jumps, before a loop: the facts of the
        // jumps already passed hold there on the first round of the analysis
        {"loop after a join of jumps",
         th + "\tbtfsc 23h,0,c\n\tbra L1\n\tincf 27h,f,c\n\tbra L2\nL1:\n\tincf 25h,f,c\nL2:\n\tmovlw 4\n\tmovwf 30h,c\n"
              "L:\n\tincf 26h,f,c\n\tdecfsz 30h,f,c\n\tbra L\n" + th + rd + end,
         "fn:; movlw 18; movwf tblptrh,c; btfsc 35,0,c; bra L1; incf 39,f,c; bra L2; L1:; incf 37,f,c; L2:; movlw 4"
         "; movwf 48,c; L:; incf 38,f,c; decfsz 48,f,c; bra L; movff 32,tblptrl; tblrd *; movf tablat,w,c"
         "; addwf 33,f,c; movlw 1; movwf 36,c; sleep"},
        {"loop after a join of jumps, one not loaded",
         th + "\tbtfsc 23h,0,c\n\tbra L1\n\tincf 27h,f,c\n\tbra L2\nL1:\n\ttblrd *+\nL2:\n\tmovlw 4\n\tmovwf 30h,c\n"
              "L:\n\tincf 26h,f,c\n\tdecfsz 30h,f,c\n\tbra L\n" + th + rd + end,
         "fn:; movlw 18; movwf tblptrh,c; btfsc 35,0,c; bra L1; incf 39,f,c; bra L2; L1:; tblrd *+; L2:; movlw 4"
         "; movwf 48,c; L:; incf 38,f,c; decfsz 48,f,c; bra L; movlw 18; movwf tblptrh,c; movff 32,tblptrl; tblrd *"
         "; movf tablat,w,c; addwf 33,f,c; movlw 1; movwf 36,c; sleep"},
        {"loop moving it",
         th + "\tmovlw 4\n\tmovwf 30h,c\nL:\n" + th + rd + "\ttblrd *+\n\tdecfsz 30h,f,c\n\tbra L\n" + end,
         "fn:; movlw 18; movwf tblptrh,c; movlw 4; movwf 48,c; L:; movlw 18; movwf tblptrh,c"
         "; movff 32,tblptrl; tblrd *; movf tablat,w,c; addwf 33,f,c; tblrd *+; decfsz 48,f,c; bra L"
         "; movlw 1; movwf 36,c; sleep"},
        {"W read after", th + rd + "\tmovlw 12h\n\tmovwf 0FF7h,c\n\tmovwf 26h,c\n" + end,
         "fn:; movlw 18; movwf tblptrh,c; movff 32,tblptrl; tblrd *; movf tablat,w,c; addwf 33,f,c"
         "; movlw 18; movwf 38,c; movlw 1; movwf 36,c; sleep"},
        {"member after member", ld2 + use + ld5 + use + end,
         "fn:; movlw 2; addwf 32,w,c; movwf fsr0l,c; clrf fsr0h,c; movf indf0,w,c; addwf 34,f,c; movlw 3"
         "; addwf fsr0l,f,c; movf indf0,w,c; addwf 34,f,c; movlw 1; movwf 36,c; sleep"},
        {"pointer register written", ld2 + use + "\tmovwf 20h,c\n" + ld5 + use + end,
         "fn:; movlw 2; addwf 32,w,c; movwf fsr0l,c; clrf fsr0h,c; movf indf0,w,c; addwf 34,f,c"
         "; movwf 32,c; addlw 5; movwf fsr0l,c; movf indf0,w,c; addwf 34,f,c"
         "; movlw 1; movwf 36,c; sleep"},
        {"written through", ld2 + "\tmovwf 0FEFh,c\n" + ld5 + use + end,
         "fn:; movlw 2; addwf 32,w,c; movwf fsr0l,c; clrf fsr0h,c; movwf indf0,c; movlw 5; addwf 32,w,c"
         "; movwf fsr0l,c; movf indf0,w,c; addwf 34,f,c; movlw 1; movwf 36,c; sleep"},
        {"stepped", ld2 + "\tmovf 0FEEh,w,c\n\tmovf 0FEEh,w,c\n\tmovf 0FEEh,w,c\n" + ld5 + use + end,
         "fn:; movlw 2; addwf 32,w,c; movwf fsr0l,c; clrf fsr0h,c; movf postinc0,w,c; movf postinc0,w,c"
         "; movf postinc0,w,c; clrf fsr0h,c; movf indf0,w,c; addwf 34,f,c; movlw 1; movwf 36,c; sleep"},
        {"flags left as they were",
         "\tmovff 20h,0FE9h\n\tclrf 0FEAh,c\n" + use + "\tmovff 20h,0FE9h\n\tclrf 0FEAh,c\n\tbc L\n\tincf 25h,f,c\nL:\n" + use +
             end,
         "fn:; movff 32,fsr0l; clrf fsr0h,c; movf indf0,w,c; addwf 34,f,c; bc L; incf 37,f,c; L:; movf indf0,w,c"
         "; addwf 34,f,c; movlw 1; movwf 36,c; sleep"},
        {"written through, table pointer kept", th + rd + ld2 + "\tmovwf 0FEFh,c\n" + th + rd + end,
         "fn:; movlw 18; movwf tblptrh,c; movff 32,tblptrl; tblrd *; movf tablat,w,c; addwf 33,f,c; movlw 2; addwf 32,w,c"
         "; movwf fsr0l,c; clrf fsr0h,c; movwf indf0,c"
         "; movff 32,tblptrl; tblrd *; movf tablat,w,c; addwf 33,f,c; movlw 1; movwf 36,c; sleep"},
        {"written through plusw", th + rd + ld2 + "\tmovwf 0FEBh,c\n" + th + rd + end,
         "fn:; movlw 18; movwf tblptrh,c; movff 32,tblptrl; tblrd *; movf tablat,w,c; addwf 33,f,c; movlw 2; addwf 32,w,c"
         "; movwf fsr0l,c; clrf fsr0h,c; movwf plusw0,c; movlw 18; movwf tblptrh,c"
         "; movff 32,tblptrl; tblrd *; movf tablat,w,c; addwf 33,f,c; movlw 1; movwf 36,c; sleep"},
        {"written through below the load", th + rd + ld2 + "\tmovwf 0FEDh,c\n\tmovwf 0FEDh,c\n" + th + rd + end,
         "fn:; movlw 18; movwf tblptrh,c; movff 32,tblptrl; tblrd *; movf tablat,w,c; addwf 33,f,c; movlw 2; addwf 32,w,c"
         "; movwf fsr0l,c; clrf fsr0h,c; movwf postdec0,c; movwf postdec0,c"
         "; movlw 18; movwf tblptrh,c; movff 32,tblptrl; tblrd *; movf tablat,w,c; addwf 33,f,c; movlw 1; movwf 36,c; sleep"},
        {"full address, then access bank", "\tmovff 20h,0FE9h\n\tclrf 0FEAh,c\n" + use + ld2 + use + end,
         "fn:; movff 32,fsr0l; clrf fsr0h,c; movf indf0,w,c; addwf 34,f,c; movlw 2; addwf fsr0l,f,c"
         "; movf indf0,w,c; addwf 34,f,c; movlw 1; movwf 36,c; sleep"},
        {"access bank, then full address", ld2 + use + "\tmovff 20h,0FE9h\n\tclrf 0FEAh,c\n" + use + end,
         "fn:; movlw 2; addwf 32,w,c; movwf fsr0l,c; clrf fsr0h,c; movf indf0,w,c; addwf 34,f,c; movlw 254"
         "; addwf fsr0l,f,c; movf indf0,w,c; addwf 34,f,c; movlw 1; movwf 36,c; sleep"},
        {"full address in another bank", "\tmovff 120h,0FE9h\n\tclrf 0FEAh,c\n" + use + ld2 + use + end,
         "fn:; movff 288,fsr0l; clrf fsr0h,c; movf indf0,w,c; addwf 34,f,c; movlw 2; addwf 32,w,c"
         "; movwf fsr0l,c; movf indf0,w,c; addwf 34,f,c; movlw 1; movwf 36,c; sleep"},
        // a routine of another psect: what its code (and what it calls) may
        // change is lost at the call, the rest kept
        {"call keeping them", th + rd + ld2 + use + "\tcall sub2\n" + th + rd + ld5 + use + end + sub("incf 25h,f,c"),
         "fn:; movlw 18; movwf tblptrh,c; movff 32,tblptrl; tblrd *; movf tablat,w,c; addwf 33,f,c; movlw 2; addwf 32,w,c"
         "; movwf fsr0l,c; clrf fsr0h,c; movf indf0,w,c; addwf 34,f,c; call sub2; movf tablat,w,c; addwf 33,f,c"
         "; movlw 3; addwf fsr0l,f,c; movf indf0,w,c; addwf 34,f,c; movlw 1; movwf 36,c; sleep"},
        {"call writing the register", th + rd + ld2 + use + "\tcall sub2\n" + th + rd + ld5 + use + end + sub("incf 20h,f,c"),
         "fn:; movlw 18; movwf tblptrh,c; movff 32,tblptrl; tblrd *; movf tablat,w,c; addwf 33,f,c; movlw 2; addwf 32,w,c"
         "; movwf fsr0l,c; clrf fsr0h,c; movf indf0,w,c; addwf 34,f,c; call sub2; movff 32,tblptrl; tblrd *; movf tablat,w,c; addwf 33,f,c"
         "; movlw 5; addwf 32,w,c; movwf fsr0l,c; movf indf0,w,c; addwf 34,f,c; movlw 1; movwf 36,c; sleep"},
        {"call moving the pointers", th + rd + ld2 + use + "\tcall sub2\n" + th + rd + ld5 + use + end +
             sub("call sub3") + "\tpsect text3,class=CODE\nsub3:\n\tmovf 0FEEh,w,c\n\tclrf 0FF7h,c\n\treturn\n",
         "fn:; movlw 18; movwf tblptrh,c; movff 32,tblptrl; tblrd *; movf tablat,w,c; addwf 33,f,c; movlw 2; addwf 32,w,c"
         "; movwf fsr0l,c; clrf fsr0h,c; movf indf0,w,c; addwf 34,f,c; call sub2; movlw 18; movwf tblptrh,c; tblrd *; movf tablat,w,c; addwf 33,f,c"
         "; movlw 5; addwf 32,w,c; movwf fsr0l,c; clrf fsr0h,c; movf indf0,w,c; addwf 34,f,c; movlw 1; movwf 36,c; sleep"},
        {"call of a routine calling itself", th + rd + ld2 + use + "\tcall sub2\n" + th + rd + ld5 + use + end +
             sub("btfsc 25h,0,c\n\tcall sub2"),
         "fn:; movlw 18; movwf tblptrh,c; movff 32,tblptrl; tblrd *; movf tablat,w,c; addwf 33,f,c; movlw 2; addwf 32,w,c"
         "; movwf fsr0l,c; clrf fsr0h,c; movf indf0,w,c; addwf 34,f,c; call sub2; movlw 18; movwf tblptrh,c; movff 32,tblptrl; tblrd *; movf tablat,w,c; addwf 33,f,c"
         "; movlw 5; addwf 32,w,c; movwf fsr0l,c; clrf fsr0h,c; movf indf0,w,c; addwf 34,f,c; movlw 1; movwf 36,c; sleep"},
        {"call of a routine leaving its psect", th + rd + ld2 + use + "\tcall sub2\n" + th + rd + ld5 + use + end +
             sub("btfsc 25h,0,c\n\tgoto fn"),
         "fn:; movlw 18; movwf tblptrh,c; movff 32,tblptrl; tblrd *; movf tablat,w,c; addwf 33,f,c; movlw 2; addwf 32,w,c"
         "; movwf fsr0l,c; clrf fsr0h,c; movf indf0,w,c; addwf 34,f,c; call sub2; movlw 18; movwf tblptrh,c; movff 32,tblptrl; tblrd *; movf tablat,w,c; addwf 33,f,c"
         "; movlw 5; addwf 32,w,c; movwf fsr0l,c; clrf fsr0h,c; movf indf0,w,c; addwf 34,f,c; movlw 1; movwf 36,c; sleep"},
        {"call of a routine writing through a pointer", th + rd + ld2 + use + "\tcall sub2\n" + th + rd + ld5 + use + end +
             sub("clrf 0FE7h,c"),
         "fn:; movlw 18; movwf tblptrh,c; movff 32,tblptrl; tblrd *; movf tablat,w,c; addwf 33,f,c; movlw 2; addwf 32,w,c"
         "; movwf fsr0l,c; clrf fsr0h,c; movf indf0,w,c; addwf 34,f,c; call sub2; movlw 18; movwf tblptrh,c; movff 32,tblptrl; tblrd *; movf tablat,w,c; addwf 33,f,c"
         "; movlw 5; addwf 32,w,c; movwf fsr0l,c; clrf fsr0h,c; movf indf0,w,c; addwf 34,f,c; movlw 1; movwf 36,c; sleep"},
        {"flags read", ld2 + use + ld5 + "\tbc L\n\tincf 25h,f,c\nL:\n" + use + end,
         "fn:; movlw 2; addwf 32,w,c; movwf fsr0l,c; clrf fsr0h,c; movf indf0,w,c; addwf 34,f,c; movlw 5"
         "; addwf 32,w,c; movwf fsr0l,c; bc L; incf 37,f,c; L:; movf indf0,w,c; addwf 34,f,c"
         "; movlw 1; movwf 36,c; sleep"},
        // the high byte cleared again only while Z is read or a step may have set it
        {"zero flag read", ld2 + use + ld5 + "\tbz L\n\tincf 25h,f,c\nL:\n" + use + end,
         "fn:; movlw 2; addwf 32,w,c; movwf fsr0l,c; clrf fsr0h,c; movf indf0,w,c; addwf 34,f,c; movlw 5"
         "; addwf 32,w,c; movwf fsr0l,c; clrf fsr0h,c; bz L; incf 37,f,c; L:; movf indf0,w,c; addwf 34,f,c"
         "; movlw 1; movwf 36,c; sleep"},
        {"stepped, another register", ld2 + "\tmovf 0FEEh,w,c\n\tmovff 21h,0FE9h\n\tclrf 0FEAh,c\n" + use + end,
         "fn:; movlw 2; addwf 32,w,c; movwf fsr0l,c; clrf fsr0h,c; movf postinc0,w,c; movff 33,fsr0l; clrf fsr0h,c"
         "; movf indf0,w,c; addwf 34,f,c; movlw 1; movwf 36,c; sleep"},
        // a reload of the low byte alone, its clrf dropped before: gone, or
        // a step; not while the high byte may have moved or is unknown
        {"low byte reloaded", "\tmovff 20h,0FE9h\n\tclrf 0FEAh,c\n" + use + th + rd + "\tmovff 20h,0FE9h\n" + use + end,
         "fn:; movff 32,fsr0l; clrf fsr0h,c; movf indf0,w,c; addwf 34,f,c; movlw 18; movwf tblptrh,c; movff 32,tblptrl"
         "; tblrd *; movf tablat,w,c; addwf 33,f,c; movf indf0,w,c; addwf 34,f,c; movlw 1; movwf 36,c; sleep"},
        {"low byte reloaded a step back", "\tincf 20h,w,c\n\tmovwf 0FE9h,c\n\tclrf 0FEAh,c\n" + use +
         "\tmovff 20h,0FE9h\n" + use + end,
         "fn:; incf 32,w,c; movwf fsr0l,c; clrf fsr0h,c; movf indf0,w,c; addwf 34,f,c; decf fsr0l,f,c"
         "; movf indf0,w,c; addwf 34,f,c; movlw 1; movwf 36,c; sleep"},
        {"low byte reloaded two steps back", ld2 + use + "\tmovff 20h,0FE9h\n" + use + end,
         "fn:; movlw 2; addwf 32,w,c; movwf fsr0l,c; clrf fsr0h,c; movf indf0,w,c; addwf 34,f,c; movff 32,fsr0l"
         "; movf indf0,w,c; addwf 34,f,c; movlw 1; movwf 36,c; sleep"},
        {"low byte reloaded a step back, flags read", "\tincf 20h,w,c\n\tmovwf 0FE9h,c\n\tclrf 0FEAh,c\n" + use +
         "\tmovff 20h,0FE9h\n\tbc L\n\tincf 25h,f,c\nL:\n" + use + end,
         "fn:; incf 32,w,c; movwf fsr0l,c; clrf fsr0h,c; movf indf0,w,c; addwf 34,f,c; movff 32,fsr0l; bc L"
         "; incf 37,f,c; L:; movf indf0,w,c; addwf 34,f,c; movlw 1; movwf 36,c; sleep"},
        // a pointer register in relocatable RAM keeps its fact over a write
        // of an SFR, which is no RAM byte
        {"relocatable register, table pointer set between",
         "\tmovff p,0FE9h\n\tclrf 0FEAh,c\n\tmovf 0FEFh,w,c\n\taddwf s,f,c\n\tmovff q,0FF6h\n\ttblrd *\n"
         "\tmovff p,0FE9h\n\tclrf 0FEAh,c\n\tmovf 0FEFh,w,c\n\taddwf s,f,c\n" + end +
             "\tpsect ram,class=COMRAM,space=1\np:\tds 1\nq:\tds 1\ns:\tds 1\n",
         "fn:; movff p,fsr0l; clrf fsr0h,c; movf indf0,w,c; addwf s,f,c; movff q,tblptrl; tblrd *; movf indf0,w,c"
         "; addwf s,f,c; movlw 1; movwf 36,c; sleep"},
        {"low byte reloaded after a step", "\tmovff 20h,0FE9h\n\tclrf 0FEAh,c\n\tmovf 0FEEh,w,c\n\taddwf 22h,f,c\n"
         "\tmovff 20h,0FE9h\n" + use + end,
         "fn:; movff 32,fsr0l; clrf fsr0h,c; movf postinc0,w,c; addwf 34,f,c; movff 32,fsr0l; movf indf0,w,c"
         "; addwf 34,f,c; movlw 1; movwf 36,c; sleep"},
        {"low byte reloaded, high byte unknown", "\tmovff 20h,0FE9h\n" + use + "\tmovff 20h,0FE9h\n" + use + end,
         "fn:; movff 32,fsr0l; movf indf0,w,c; addwf 34,f,c; movff 32,fsr0l; movf indf0,w,c; addwf 34,f,c"
         "; movlw 1; movwf 36,c; sleep"},
        {"another register", ld2 + use + "\tmovff 21h,0FE9h\n\tclrf 0FEAh,c\n" + use + end,
         "fn:; movlw 2; addwf 32,w,c; movwf fsr0l,c; clrf fsr0h,c; movf indf0,w,c; addwf 34,f,c; movff 33,fsr0l"
         "; movf indf0,w,c; addwf 34,f,c; movlw 1; movwf 36,c; sleep"},
        // an element of a 2-D table: the row's product, then the column
        // added to the low byte; again after a copy out of it, it goes
        {"table element loaded again", ld2d + copy + ld2d + use + end,
         "fn:; movf 32,w,c; mullw 6; movf prodl,w,c; addlw 48; movwf fsr0l,c; bcf status,0,c; rlcf 33,w,c"
         "; addwf fsr0l,f,c; clrf fsr0h,c; movff postinc0,38; movff postdec0,39; movf indf0,w,c"
         "; addwf 34,f,c; movlw 1; movwf 36,c; sleep"},
        {"table element, its column written between", ld2d + "\tmovff 0FEEh,21h\n\tmovf 0FEDh,w,c\n" + ld2d + use + end,
         "fn:; movf 32,w,c; mullw 6; movf prodl,w,c; addlw 48; movwf fsr0l,c; bcf status,0,c; rlcf 33,w,c"
         "; addwf fsr0l,f,c; clrf fsr0h,c; movff postinc0,33; movf postdec0,w,c"
         // (the product still holds the row's offset)
         "; movf prodl,w,c; addlw 48; movwf fsr0l,c; bcf status,0,c; rlcf 33,w,c; addwf fsr0l,f,c"
         "; clrf fsr0h,c; movf indf0,w,c; addwf 34,f,c; movlw 1; movwf 36,c; sleep"},
        {"table element, a product between", ld2d + copy + "\tmovf 22h,w,c\n\tmullw 3\n" + ld2d + use + end,
         "fn:; movf 32,w,c; mullw 6; movf prodl,w,c; addlw 48; movwf fsr0l,c; bcf status,0,c; rlcf 33,w,c"
         "; addwf fsr0l,f,c; clrf fsr0h,c; movff postinc0,38; movff postdec0,39; movf 34,w,c; mullw 3"
         "; movf 32,w,c; mullw 6; movf prodl,w,c; addlw 48; movwf fsr0l,c; bcf status,0,c; rlcf 33,w,c"
         "; addwf fsr0l,f,c; clrf fsr0h,c; movf indf0,w,c; addwf 34,f,c; movlw 1; movwf 36,c; sleep"},
        {"table element, high byte loaded", ld2dh + copy + ld2dh + use + end,
         "fn:; movf 32,w,c; mullw 6; movf prodl,w,c; addlw 48; movwf fsr0l,c; bcf status,0,c; rlcf 33,w,c"
         "; addwf fsr0l,f,c; movff 34,fsr0h; movff postinc0,38; movff postdec0,39"
         // (the product still holds the row's offset)
         "; movf prodl,w,c; addlw 48; movwf fsr0l,c; bcf status,0,c; rlcf 33,w,c; addwf fsr0l,f,c"
         "; movff 34,fsr0h; movf indf0,w,c; addwf 34,f,c; movlw 1; movwf 36,c; sleep"},
    };
    // A join keeps a value that arrives on both ways, and a loop keeps it when the body leaves the
    // register alone. A bc or bz behind a reload keeps the form whose flags it reads. In the table
    // element cases the product of the row may still be there, and then the reload starts from
    // prodl without the multiply.
    expect_optimized(cases, fn);
}

// An element's address loaded again after steps through it: where the
// FSR ends on a byte accessed since its low byte was last moved alone, it
// is still inside the object, on the object's page, and the high byte
// needs no setting again; where it ends past the bytes accessed, or the
// access may be skipped, it does.
TEST_F(AsOpt, ReloadInsideAccessedBytes)
{
    // Opens each program; 20h holds the index and the object lies at 40h.
    const char *fn = "\tglobal fn\nfn:\n";
    // Points FSR0 at 40h + [20h] by lfsr and an add to the low byte alone. The add does not carry
    // into the high byte, so an object is expected to lie on one page.
    const std::string at = "\tmovf 20h,w,c\n\tlfsr 0,40h\n\taddwf 0FE9h,f,c\n";
    // The same address two bytes lower.
    const std::string before = "\tmovf 20h,w,c\n\taddlw -2\n\tlfsr 0,40h\n\taddwf 0FE9h,f,c\n";
    // An address without lfsr: the low byte comes from a sum and the high byte is cleared.
    const std::string clr = "\tmovf 20h,w,c\n\taddwf 26h,w,c\n\tmovwf 0FE9h,c\n\tclrf 0FEAh,c\n";
    // Reads through FSR0, so its value is wanted at the end, and then overwrites W and, by the
    // addlw, the flags. What a reload leaves in them is dead.
    const std::string end = "\tmovf 0FEFh,w,c\n\tmovwf 23h,c\n\tmovlw 1\n\taddlw 0\n\tmovwf 24h,c\n\tsleep\n";
    // Reads two bytes and ends on the second: FSR0 is one higher than before, and the byte it
    // points at has been read.
    const std::string two = "\tmovf 0FEEh,w,c\n\tmovwf 21h,c\n\tmovf 0FEFh,w,c\n\tmovwf 22h,c\n";
    // First case: after "two" the pointer is one too high, and the reload is "decf fsr0l,f". In
    // the third it goes from + 1 to - 2, a step of -3, that is 253. No high byte is set in either,
    // as the place it steps back from was just accessed.
    const struct {
        const char *name;
        std::string body;
        const char *after;
    } cases[] = {
        {"ends on the byte read last", at + two + at + end,
         "fn:; movf 32,w,c; lfsr 0,64; addwf fsr0l,f,c; movf postinc0,w,c; movwf 33,c; movf indf0,w,c"
         "; movwf 34,c; decf fsr0l,f,c; movf indf0,w,c; movwf 35,c; movlw 1; addlw 0; movwf 36,c; sleep"},
        {"cleared high byte, ends on the byte read last", clr + two + clr + end,
         "fn:; movf 32,w,c; addwf 38,w,c; movwf fsr0l,c; clrf fsr0h,c; movf postinc0,w,c; movwf 33,c"
         "; movf indf0,w,c; movwf 34,c; decf fsr0l,f,c; movf indf0,w,c; movwf 35,c; movlw 1; addlw 0"
         "; movwf 36,c; sleep"},
        {"back a step after the low byte moved",
         before + "\tmovff 0FEEh,21h\n\tmovff 0FEDh,22h\n" + at + two + before + end,
         "fn:; movf 32,w,c; addlw -2; lfsr 0,64; addwf fsr0l,f,c; movff postinc0,33; movff postdec0,34"
         "; movlw 2; addwf fsr0l,f,c; movf postinc0,w,c; movwf 33,c; movf indf0,w,c; movwf 34,c; movlw 253"
         "; addwf fsr0l,f,c; movf indf0,w,c; movwf 35,c; movlw 1; addlw 0; movwf 36,c; sleep"},
        {"ends past the bytes read", at + "\tmovf 0FEEh,w,c\n\tmovwf 21h,c\n" + at + end,
         "fn:; movf 32,w,c; lfsr 0,64; addwf fsr0l,f,c; movf postinc0,w,c; movwf 33,c; decf fsr0l,f,c"
         "; clrf fsr0h,c; movf indf0,w,c; movwf 35,c; movlw 1; addlw 0; movwf 36,c; sleep"},
        {"ends on a byte read under a skip",
         at + "\tmovf 0FEEh,w,c\n\tmovwf 21h,c\n\tbtfss 25h,0,c\n\tmovf 0FEFh,w,c\n\tmovwf 22h,c\n" + at + end,
         "fn:; movf 32,w,c; lfsr 0,64; addwf fsr0l,f,c; movf postinc0,w,c; movwf 33,c; btfss 37,0,c"
         "; movf indf0,w,c; movwf 34,c; decf fsr0l,f,c; clrf fsr0h,c; movf indf0,w,c; movwf 35,c; movlw 1"
         "; addlw 0; movwf 36,c; sleep"},
        {"ends on a byte read before the low byte moved",
         at + "\tmovf 0FEEh,w,c\n\tmovf 0FEFh,w,c\n\tmovwf 21h,c\n\tmovlw 4\n\taddwf 0FE9h,f,c\n\tmovf 0FEEh,w,c\n" +
             "\tmovwf 22h,c\n\tmovlw 0FBh\n\taddwf 0FE9h,f,c\n" + before + end,
         "fn:; movf 32,w,c; lfsr 0,64; addwf fsr0l,f,c; movf postinc0,w,c; movf indf0,w,c; movwf 33,c; movlw 4"
         "; addwf fsr0l,f,c; movf postinc0,w,c; movwf 34,c; movlw 251; addwf fsr0l,f,c; movlw 253"
         "; addwf fsr0l,f,c; clrf fsr0h,c; movf indf0,w,c; movwf 35,c; movlw 1; addlw 0; movwf 36,c; sleep"},
    };
    // With one POSTINC0 read and no more, FSR0 stands on a byte that nobody has touched. It may be
    // the first byte behind the object, on the next page, so "clrf fsr0h" comes along with the
    // step back. The same holds when the read of that byte may have been skipped.
    expect_optimized(cases, fn);
}

// A write through another FSR loaded with an object's address plus an
// index stays in that object: where the load reads only registers of
// other psects, the element's address loaded again goes (a[i - 1] = a[i];
// a[i] = t); a register of the object's own psect may be written.
TEST_F(AsOpt, ReloadOverWriteIntoObject)
{
    // "own" lies right behind the eight bytes of obj in the same psect, while idx has a psect of
    // its own.
    const std::string data = "\tpsect arr,class=COMRAM,space=1\nobj:\tds 8\nown:\tds 1\n"
                             "\tpsect vars,class=COMRAM,space=1\nidx:\tds 1\n\tpsect text\n\tglobal fn\nfn:\n";
    // FSR0 gets the address of obj[index].
    const auto at = [](const char *index) {
        return std::string("\tmovf ") + index + ",w,c\n\tlfsr 0,obj\n\taddwf 0FE9h,f,c\n";
    };
    // FSR2 gets the address of the element below, and the byte at FSR0 is copied there: obj[index
    // - 1] = obj[index].
    const auto copy = [](const char *index) {
        return std::string("\tmovf ") + index + ",w,c\n\taddlw -1\n\tlfsr 2,obj\n\taddwf 0FD9h,f,c\n" +
               "\tmovff 0FEFh,0FDFh\n";
    };
    // Writes 5 through FSR0, so the pointer has to be right here, and then makes W and the flags
    // dead.
    const std::string end = "\tmovlw 5\n\tmovwf 0FEFh,c\n\tmovlw 1\n\taddlw 0\n\tsleep\n";
    // The write through INDF2 is taken to stay inside the psect of obj. It cannot change idx, so
    // FSR0 still is the address of obj[idx] and its second load goes. "own" may be hit by it, so
    // that load is repeated.
    const struct {
        const char *name;
        std::string body;
        const char *after;
    } cases[] = {
        {"index in another psect", data + at("idx") + copy("idx") + at("idx") + end,
         "fn:; movf idx,w,c; lfsr 0,obj; addwf fsr0l,f,c; addlw -1; lfsr 2,obj; addwf fsr2l,f,c"
         "; movff indf0,indf2; movlw 5; movwf indf0,c; movlw 1; addlw 0; sleep"},
        {"index in the object's psect", data + at("own") + copy("own") + at("own") + end,
         "fn:; movf own,w,c; lfsr 0,obj; addwf fsr0l,f,c; addlw -1; lfsr 2,obj; addwf fsr2l,f,c"
         "; movff indf0,indf2; movf own,w,c; lfsr 0,obj; addwf fsr0l,f,c; movlw 5; movwf indf0,c; movlw 1"
         "; addlw 0; sleep"},
        {"another FSR moved after its load", data + at("idx") + "\tmovf idx,w,c\n\tlfsr 2,obj\n\tmovwf 0FD9h,c\n" +
             "\tmovff 0FEFh,0FDFh\n" + at("idx") + end,
         "fn:; movf idx,w,c; lfsr 0,obj; addwf fsr0l,f,c; lfsr 2,obj; movwf fsr2l,c; movff indf0,indf2"
         "; movf idx,w,c; lfsr 0,obj; addwf fsr0l,f,c; movlw 5; movwf indf0,c; movlw 1; addlw 0; sleep"},
    };
    // In the last case FSR2L is overwritten after the lfsr, so the write is no longer known to
    // land in the object and might reach idx itself.
    expect_optimized(cases);
}

// An equality test "xorwf f,w; btfss STATUS,Z" becomes "cpfseq f" where
// neither W's sum nor Z and N is read on the way through the skipped
// instruction or past it; a compiled return after the skip reads neither.
// Not after a skip, for btfsc, or for xorwf into f.
TEST_F(AsOpt, EqualityTestBecomesCompareSkip)
{
    // Opens each program; the value compared is in 20h.
    const char *fn = "\tglobal fn\nfn:\n";
    // W becomes 96h xor [20h], which is 0 just when the byte is 96h, and then Z is set and the
    // next instruction is skipped. cpfseq skips in the same case, but leaves W at 96h and the
    // flags alone.
    const std::string test = "\tmovlw 96h\n\txorwf 20h,w,c\n\tbtfss 0FD8h,2,c\n";
    // The movlw and the addlw overwrite W and the flags, so with this end neither is read past the
    // skip.
    const std::string end = "\tmovlw 1\n\taddlw 0\n\tmovwf 22h,c\n\tsleep\n";
    // The cases differ in what comes between the test and that end: a reader of W or N there keeps
    // the long form, as cpfseq would leave another value in it.
    const struct {
        const char *name;
        std::string body;
        const char *after;
    } cases[] = {
        {"a store skipped", test + "\tincf 21h,f,c\n" + end,
         "fn:; movlw 150; cpfseq 32,c; incf 33,f,c; movlw 1; addlw 0; movwf 34,c; sleep"},
        {"a compiled return skipped", test + "\tretlw 255 ;funcret\n\tmovf 21h,w,c\n\treturn ;funcret\n",
         "fn:; movlw 150; cpfseq 32,c; retlw 255; movf 33,w,c; return"},
        {"W read past the skip", test + "\tincf 21h,f,c\n\tmovwf 23h,c\n" + end,
         "fn:; movlw 150; xorwf 32,w,c; btfss status,2,c; incf 33,f,c; movwf 35,c; movlw 1; addlw 0; movwf 34,c"
         "; sleep"},
        {"W read by the skipped instruction", test + "\tmovwf 23h,c\n" + end,
         "fn:; movlw 150; xorwf 32,w,c; btfss status,2,c; movwf 35,c; movlw 1; addlw 0; movwf 34,c; sleep"},
        {"N read past the skip", test + "\tincf 21h,f,c\n\tbn L1\n" + end + "L1:\n" + end,
         "fn:; movlw 150; xorwf 32,w,c; btfss status,2,c; incf 33,f,c; bmi L1; movlw 1; addlw 0; movwf 34,c"
         "; sleep; L1:; movlw 1; addlw 0; movwf 34,c; sleep"},
        {"after a skip", "\tmovlw 96h\n\tbtfsc 24h,0,c\n\txorwf 20h,w,c\n\tbtfss 0FD8h,2,c\n\tincf 21h,f,c\n" + end,
         "fn:; movlw 150; btfsc 36,0,c; xorwf 32,w,c; btfss status,2,c; incf 33,f,c; movlw 1; addlw 0; movwf 34,c"
         "; sleep"},
        {"btfsc", "\tmovlw 96h\n\txorwf 20h,w,c\n\tbtfsc 0FD8h,2,c\n\tincf 21h,f,c\n" + end,
         "fn:; movlw 150; xorwf 32,w,c; btfsc status,2,c; incf 33,f,c; movlw 1; addlw 0; movwf 34,c; sleep"},
        {"into f", "\tmovlw 96h\n\txorwf 20h,f,c\n\tbtfss 0FD8h,2,c\n\tincf 21h,f,c\n" + end,
         "fn:; movlw 150; xorwf 32,f,c; btfss status,2,c; incf 33,f,c; movlw 1; addlw 0; movwf 34,c; sleep"},
    };
    // btfsc skips when the bytes differ, for which the instruction set has no compare with
    // equality as its opposite, so that case stays. With "xorwf 20h,f" the byte itself changes,
    // which a compare would not do. Behind a btfsc the skip would step over the compare and take
    // the guarded instruction with it.
    expect_optimized(cases, fn);
}

// A byte copied to its neighbour in one object (a[j] = a[j - 1]) while
// FSR0 holds the source's address goes through W and FSR0 alone, FSR0
// back where it was, so that a reload of it after still goes (as after
// any step there and back that leaves the index unwritten). Not while
// W, the flags or FSR2 are read after, nor for bytes two apart, another
// object, or an index other than FSR0's.
TEST_F(AsOpt, NeighbourCopyThroughOneFsr)
{
    // Two objects of eight bytes side by side, and the index, another index and a result byte in a
    // psect that writes into the objects do not reach.
    const std::string data = "\tpsect arr,class=COMRAM,space=1\nobj:\tds 8\nother:\tds 8\n"
                             "\tpsect vars,class=COMRAM,space=1\nidx:\tds 1\nalt:\tds 1\nt:\tds 1\n"
                             "\tpsect text\n\tglobal fn\nfn:\n";
    // FSR0 gets the address of obj[index + k]; for k = 0 the addlw is left out.
    const auto at = [](const char *index, int k) {
        return std::string("\tmovf ") + index + ",w,c\n" + (k ? "\taddlw " + std::to_string(k) + "\n" : "") +
               "\tlfsr 0,obj\n\taddwf 0FE9h,f,c\n";
    };
    // Copies the byte at FSR0 to object[index] through FSR2.
    const auto copy = [](const char *index, const char *object) {
        return std::string("\tmovf ") + index + ",w,c\n\tlfsr 2," + object + "\n\taddwf 0FD9h,f,c\n" +
               "\tmovff 0FEFh,0FDFh\n";
    };
    // Overwrites W and the flags, and the lfsr makes FSR2 dead: without it the copy through FSR2
    // could not be given up.
    const std::string end = "\tmovlw 1\n\taddlw 0\n\tlfsr 2,0\n\tsleep\n";
    // From the byte below: FSR0 is at idx - 1. "movf postinc0,w" reads it and moves to idx, "movwf
    // postdec0" writes there and moves back to idx - 1. From the byte above the steps go the other
    // way. FSR2 is not needed, and FSR0 ends where it began.
    const struct {
        const char *name;
        std::string body;
        const char *after;
    } cases[] = {
        {"from the byte below, FSR0 reloaded after",
         data + at("idx", -1) + copy("idx", "obj") + at("idx", -1) + "\tmovwf 0FEFh,c\n" + end,
         "fn:; movf idx,w,c; addlw -1; lfsr 0,obj; addwf fsr0l,f,c; movf postinc0,w,c; movwf postdec0,c"
         "; movf idx,w,c; addlw -1; movwf indf0,c; movlw 1; addlw 0; lfsr 2,0; sleep"},
        {"from the byte above", data + at("idx", 1) + copy("idx", "obj") + end,
         "fn:; movf idx,w,c; addlw 1; lfsr 0,obj; addwf fsr0l,f,c; movf postdec0,w,c; movwf postinc0,c"
         "; movlw 1; addlw 0; lfsr 2,0; sleep"},
        {"W read after", data + at("idx", -1) + copy("idx", "obj") + "\tmovwf t,c\n" + end,
         "fn:; movf idx,w,c; addlw -1; lfsr 0,obj; addwf fsr0l,f,c; movf idx,w,c; lfsr 2,obj"
         "; addwf fsr2l,f,c; movff indf0,indf2; movwf t,c; movlw 1; addlw 0; lfsr 2,0; sleep"},
        {"flags read after", data + at("idx", -1) + copy("idx", "obj") + "\tmovlw 3\n\tbtfsc 0FD8h,2,c\n"
             "\tmovwf t,c\n" + end,
         "fn:; movf idx,w,c; addlw -1; lfsr 0,obj; addwf fsr0l,f,c; movf idx,w,c; lfsr 2,obj"
         "; addwf fsr2l,f,c; movff indf0,indf2; movlw 3; btfsc status,2,c; movwf t,c; movlw 1; addlw 0"
         "; lfsr 2,0; sleep"},
        {"FSR2 read after", data + at("idx", -1) + copy("idx", "obj") + "\tmovlw 3\n\tmovwf 0FDEh,c\n" + end,
         "fn:; movf idx,w,c; addlw -1; lfsr 0,obj; addwf fsr0l,f,c; movf idx,w,c; lfsr 2,obj"
         "; addwf fsr2l,f,c; movff indf0,indf2; movlw 3; movwf postinc2,c; movlw 1; addlw 0; lfsr 2,0; sleep"},
        {"two bytes apart", data + at("idx", -2) + copy("idx", "obj") + end,
         "fn:; movf idx,w,c; addlw -2; lfsr 0,obj; addwf fsr0l,f,c; movf idx,w,c; lfsr 2,obj"
         "; addwf fsr2l,f,c; movff indf0,indf2; movlw 1; addlw 0; lfsr 2,0; sleep"},
        {"another object", data + at("idx", -1) + copy("idx", "other") + end,
         "fn:; movf idx,w,c; addlw -1; lfsr 0,obj; addwf fsr0l,f,c; movf idx,w,c; lfsr 2,other"
         "; addwf fsr2l,f,c; movff indf0,indf2; movlw 1; addlw 0; lfsr 2,0; sleep"},
        {"a step there and back, then a reload",
         data + at("idx", -1) + "\tmovff 0FEEh,t\n\tmovff 0FEDh,alt\n" + at("idx", -1) + "\tmovwf 0FEFh,c\n" + end,
         "fn:; movf idx,w,c; addlw -1; lfsr 0,obj; addwf fsr0l,f,c; movff postinc0,t; movff postdec0,alt"
         "; movf idx,w,c; addlw -1; movwf indf0,c; movlw 1; addlw 0; lfsr 2,0; sleep"},
        {"a step there and back writing the index, then a reload",
         data + at("idx", -1) + "\tmovff 0FEEh,idx\n\tmovff 0FEDh,t\n" + at("idx", -1) + "\tmovwf 0FEFh,c\n" + end,
         "fn:; movf idx,w,c; addlw -1; lfsr 0,obj; addwf fsr0l,f,c; movff postinc0,idx; movff postdec0,t"
         "; movf idx,w,c; addlw -1; lfsr 0,obj; addwf fsr0l,f,c; movwf indf0,c; movlw 1; addlw 0; lfsr 2,0"
         "; sleep"},
        {"another index", data + at("idx", -1) + copy("alt", "obj") + end,
         "fn:; movf idx,w,c; addlw -1; lfsr 0,obj; addwf fsr0l,f,c; movf alt,w,c; lfsr 2,obj"
         "; addwf fsr2l,f,c; movff indf0,indf2; movlw 1; addlw 0; lfsr 2,0; sleep"},
    };
    // When FSR0 is loaded again behind the copy, "lfsr; addwf" goes, but "movf idx,w; addlw -1"
    // stays where the movwf behind it stores that W. In the case that writes idx on the way, the
    // pointer no longer matches the index, so the whole load stays.
    expect_optimized(cases);
}

// An element's address loaded into one FSR, then into another while the
// first is back where its load left it: the second load becomes a copy of
// the first FSR (a swap's third address). Not while the first FSR has moved,
// W is read after, a write through the other FSR may reach what the load
// reads, or the copy is no shorter.
TEST_F(AsOpt, LoadCopiedFromAnotherFsr)
{
    // "own" shares the psect of the table, so a write into the table may hit it; ri, ci and t lie
    // apart.
    const std::string data = "\tpsect arr,class=COMRAM,space=1\ntab:\tds 18\nown:\tds 1\n"
                             "\tpsect vars,class=COMRAM,space=1\nri:\tds 1\nci:\tds 1\nt:\tds 2\n"
                             "\tpsect text\n\tglobal fn\nfn:\n";
    // tab[row][col] of 3 ints into FSR 0 or 2
    const auto at = [](int fsr, const char *row, const char *col) {
        // The register addresses for the chosen FSR, low and high byte.
        const std::string l = fsr ? "0FD9h" : "0FE9h", h = fsr ? "0FDAh" : "0FEAh";
        // The address is tab + 6 * row + 2 * col. The carry is cleared before the rlcf that
        // doubles the column, and the high byte is set to 0 at the end.
        return std::string("\tmovf ") + row + ",w,c\n\tmullw 6\n\tmovf 0FF3h,w,c\n\taddlw low tab\n\tmovwf " + l +
               ",c\n\tbcf 0FD8h,0,c\n\trlcf " + col + ",w,c\n\taddwf " + l + ",f,c\n\tclrf " + h + ",c\n";
    };
    // t = *FSR0, two bytes, with a step up and a step down, so that FSR0 is back at its start.
    const std::string save = "\tmovff 0FEEh,t\n\tmovff 0FEDh,t+1\n";
    // Copies two bytes from FSR2 to FSR0; both pointers end where they were.
    const std::string move = "\tmovff 0FDEh,0FEEh\n\tmovff 0FDDh,0FEDh\n";
    // Stores t through FSR0 in the same way.
    const std::string put = "\tmovff t,0FEEh\n\tmovff t+1,0FEDh\n";
    // Makes W and the flags dead, as elsewhere in these tests.
    const std::string end = "\tmovlw 1\n\taddlw 0\n\tsleep\n";
    // The load as it is listed when it stays whole, the counterpart of the source built above.
    const auto shown = [](int fsr, const char *row, const char *col) {
        const std::string l = fsr ? "fsr2l" : "fsr0l", h = fsr ? "fsr2h" : "fsr0h";
        return std::string("movf ") + row + ",w,c; mullw 6; movf prodl,w,c; addlw low tab; movwf " + l +
               ",c; bcf status,0,c; rlcf " + col + ",w,c; addwf " + l + ",f,c; clrf " + h + ",c; ";
    };
    // The start of most expected texts: element [ri][ci] loaded and saved, then element [ci][ri]
    // loaded into FSR2.
    const std::string first =
        "fn:; " + shown(0, "ri", "ci") + "movff postinc0,t; movff postdec0,t+1; " + shown(2, "ci", "ri");
    // The copy between the two elements as it is listed.
    const std::string moved = "movff postinc2,postinc0; movff postdec2,postdec0; ";
    // The saved value written back and the end.
    const std::string tail = "movff t,postinc0; movff t+1,postdec0; movlw 1; addlw 0; sleep";
    // A shorter load with lfsr: ri * 3 added to the low byte of tab. It leaves the high byte as
    // lfsr set it and does not clear it.
    const auto lfsr_at = [](int fsr) {
        return std::string("\tmovf ri,w,c\n\tmullw 3\n\tmovf 0FF3h,w,c\n\tlfsr ") + (fsr ? "2" : "0") +
               ",tab\n\taddwf " + (fsr ? "0FD9h" : "0FE9h") + ",f,c\n";
    };
    // The swap's last step wants [ci][ri] in FSR0, which FSR2 holds since its own load. So nine
    // instructions shrink to "movff fsr2l,fsr0l; clrf fsr0h". After the lfsr form the high byte is
    // not known to be 0, and both bytes are copied.
    const struct {
        const char *name;
        std::string body;
        std::string after;
    } cases[] = {
        {"a swap's third address",
         data + at(0, "ri", "ci") + save + at(2, "ci", "ri") + move + at(0, "ci", "ri") + put + end,
         first + moved + "movff fsr2l,fsr0l; clrf fsr0h,c; " + tail},
        {"the index in the object's psect",
         data + at(0, "own", "ci") + save + at(2, "ci", "own") + move + at(0, "ci", "own") + put + end,
         "fn:; " + shown(0, "own", "ci") + "movff postinc0,t; movff postdec0,t+1; " + shown(2, "ci", "own") + moved +
             shown(0, "ci", "own") + tail},
        {"the first FSR stepped on", data + at(0, "ri", "ci") + save + at(2, "ci", "ri") + "\tmovff 0FDEh,0FEEh\n" +
             at(0, "ci", "ri") + put + end,
         first + "movff postinc2,postinc0; " + shown(0, "ci", "ri") + tail},
        {"the first FSR's low byte moved", data + at(0, "ri", "ci") + save + at(2, "ci", "ri") + move +
             "\tincf 0FD9h,f,c\n\tdecf 0FD9h,f,c\n" + at(0, "ci", "ri") + put + end,
         first + moved + "incf fsr2l,f,c; decf fsr2l,f,c; " + shown(0, "ci", "ri") + tail},
        {"W read after", data + at(0, "ri", "ci") + save + at(2, "ci", "ri") + move + at(0, "ci", "ri") +
             "\tmovwf t,c\n" + put + end,
         first + moved + shown(0, "ci", "ri") +
             "movwf t,c; movwf postinc0,c; movff t+1,postdec0; movlw 1; addlw 0; sleep"},
        {"after lfsr, both bytes", data + lfsr_at(2) + "\tmovff 0FDEh,t\n\tmovf 0FDDh,w,c\n" + lfsr_at(0) +
             "\tclrf 0FEFh,c\n" + end,
         "fn:; movf ri,w,c; mullw 3; movf prodl,w,c; lfsr 2,tab; addwf fsr2l,f,c; movff postinc2,t; movf postdec2,w,c"
         "; movff fsr2l,fsr0l; movff fsr2h,fsr0h; clrf indf0,c; movlw 1; addlw 0; sleep"},
    };
    // An index in "own" may be changed by the copy into the table, after which FSR2 need not match
    // a fresh load. A single POSTINC2 leaves FSR2 one too high, and incf and decf of fsr2l count
    // as changes, although they cancel out.
    expect_optimized(cases);
}

// A routine that writes banked registers named by "low X" keeps an FSR
// loaded from another register of the same psect, not one loaded from X
// (of which the cleared high byte stays known).
TEST_F(AsOpt, CallWritingBankedRegisters)
{
    // Two pointer bytes and a sum in one access psect; the called routine clears one of the
    // pointers.
    const std::string ram = "\tpsect ram,class=COMRAM,space=1\nptr_a:\n\tds 1\nptr_b:\n\tds 1\nsum:\n\tds 1\n";
    // FSR0 = ptr_a + 2 with the high byte cleared.
    const std::string ld = "\tmovlw 2\n\taddwf ptr_a,w,c\n\tmovwf 0FE9h,c\n\tclrf 0FEAh,c\n";
    // One read through FSR0, its addwf setting the flags anew.
    const std::string use = "\tmovf 0FEFh,w,c\n\taddwf sum,f,c\n";
    // The same load on both sides of a call: the question is how much of the second one has to
    // stay.
    const std::string body = ld + use + "\tcall sub2\n" + ld + use + "\tsleep\n";
    // sub2 names its target by "low X" through bank 0, and so not in the form in which fn reads
    // it. It lies in "text2" and is not part of the listing.
    const auto program = [&](const char *reg) {
        return ram + "\tpsect text\n\tglobal fn\nfn:\n" + body + "\tpsect text2,class=CODE\nsub2:\n\tmovlb 0\n\tclrf low " +
               reg + ",b\n\treturn\n";
    };
    const std::string head = "fn:; movlw 2; addwf ptr_a,w,c; movwf fsr0l,c; clrf fsr0h,c; movf indf0,w,c; addwf sum,f,c"
                             "; call sub2";
    const std::string tail = "; movf indf0,w,c; addwf sum,f,c; sleep";
    // sub2 clears ptr_b, which the load does not read, so the second load goes entirely.
    EXPECT_EQ(optimize(program("ptr_b")), head + tail);
    TearDown();
    SetUp();
    // sub2 clears ptr_a, so the low byte is computed again. The routine leaves FSR0H alone, and
    // its clrf still goes.
    EXPECT_EQ(optimize(program("ptr_a")), head + "; movlw 2; addwf ptr_a,w,c; movwf fsr0l,c" + tail);
}

// TBLPTRH loaded with the high byte of an address in the small const page:
// another address there, also after reads stepping forward, has the same
// one. Not so for a psect of another class, an address past the psect's
// bytes, a read stepping back, or a psect not closed by data.
TEST_F(AsOpt, SmallConstPage)
{
    // Sets the whole table pointer to S1, the high byte first.
    const std::string load = "\tmovlw high S1\n\tmovwf 0FF7h,c\n\tmovlw low S1\n\tmovwf 0FF6h,c\n";
    // Sets it to S2, low byte first, so that the load of the high byte stands alone at the end,
    // where it can be left out.
    const std::string reload = "\tmovlw low S2\n\tmovwf 0FF6h,c\n\tmovlw high S2\n\tmovwf 0FF7h,c\n";
    // A read that uses the pointer; behind it W is loaded anew.
    const std::string use = "\ttblrd *\n\tmovff 0FF5h,20h\n\tmovlw 1\n\tmovwf 21h,c\n\tsleep\n";
    // S1 and S2 hold two bytes each at offsets 0 and 2, and one more byte closes the psect at
    // offset 4.
    const std::string data = "S1:\n\tdb 1,2\nS2:\n\tdb 3,4\n\tdb 0\n";
    // The class is the thing that varies: SMALLCONST is taken as one page, CONST is not.
    const auto con = [&](const char *cls, const std::string &d) {
        return std::string("\tpsect con,class=") + cls + "\n" + d;
    };
    // The load of the low byte stays, the one of the high byte goes: high S2 equals high S1.
    const char *kept = "movlw high S1; movwf tblptrh,c; movlw low S1; movwf tblptrl,c; tblrd *+; movlw low S2"
                       "; movwf tblptrl,c; tblrd *; movff tablat,32; movlw 1; movwf 33,c; sleep";
    // The same with "movlw high S2; movwf tblptrh" left in.
    const char *reloaded = "movlw high S1; movwf tblptrh,c; movlw low S1; movwf tblptrl,c; tblrd *+; movlw low S2"
                           "; movwf tblptrl,c; movlw high S2; movwf tblptrh,c; tblrd *; movff tablat,32; movlw 1; movwf 33,c; sleep";
    // "tblrd *+" steps from S1 into the bytes behind it, still on the page. "tblrd *-" from the
    // first byte may step in front of the psect, onto another page. S2+3 is offset 5, behind the
    // closing byte at 4, so nothing is known of its page.
    const struct {
        const char *name;
        std::string body;
        const char *after;
    } cases[] = {
        {"stepping read", load + "\ttblrd *+\n" + reload + use + con("SMALLCONST", data), kept},
        {"const class", load + "\ttblrd *+\n" + reload + use + con("CONST", data), reloaded},
        {"reading back", load + "\ttblrd *-\n" + reload + use + con("SMALLCONST", data),
         "movlw high S1; movwf tblptrh,c; movlw low S1; movwf tblptrl,c; tblrd *-; movlw low S2"
         "; movwf tblptrl,c; movlw high S2; movwf tblptrh,c; tblrd *; movff tablat,32; movlw 1; movwf 33,c; sleep"},
        {"past the bytes",
         load + "\ttblrd *+\n\tmovlw low S2\n\tmovwf 0FF6h,c\n\tmovlw high (S2+3)\n\tmovwf 0FF7h,c\n" + use +
             con("SMALLCONST", data),
         "movlw high S1; movwf tblptrh,c; movlw low S1; movwf tblptrl,c; tblrd *+; movlw low S2"
         "; movwf tblptrl,c; movlw high (S2+3); movwf tblptrh,c; tblrd *; movff tablat,32; movlw 1; movwf 33,c; sleep"},
        {"not closed by data", load + "\ttblrd *+\n" + reload + use + con("SMALLCONST", "S1:\n\tdb 1,2\nS2:\n\tds 2\n"),
         reloaded},
    };
    expect_optimized(cases);
}

// A sign byte stored through W: clrf, btfsc, setf while W and Z are dead
// after it, the store goes to plain RAM, and the byte tested is another.
TEST_F(AsOpt, SignByteStores)
{
    // W becomes 0 or 255 according to bit 7 of 20h, the sign byte that widens a signed value. The
    // movf in front sets Z and N from 24h; movlw and btfsc leave them alone, so a later bz would
    // read the result of that movf.
    const char *fn = "\tglobal fn\nfn:\n\tmovf 24h,f,c\n\tmovlw 0\n\tbtfsc 20h,7,c\n\tmovlw 0FFh\n";
    // "clrf 33; btfsc 32,7; setf 33" leaves 0 or 255 in the byte without W, one instruction less.
    // The clrf sets Z and W is no longer loaded, so both must be dead.
    const case_t cases[] = {
        {"W and Z dead", "\tmovwf 21h,c\n\tmovf 22h,w,c\n\tmovwf 23h,c\n\tsleep\n",
         "fn:; movf 36,f,c; clrf 33,c; btfsc 32,7,c; setf 33,c; movf 34,w,c; movwf 35,c; sleep"},
        {"W stored again", "\tmovwf 21h,c\n\tmovwf 22h,c\n\tmovlw 1\n\tsleep\n",
         "fn:; movf 36,f,c; movlw 0; btfsc 32,7,c; movlw 255; movwf 33,c; movwf 34,c; movlw 1; sleep"},
        {"Z read", "\tmovwf 21h,c\n\tbz fn\n\tmovlw 1\n\tsleep\n",
         "fn:; movf 36,f,c; movlw 0; btfsc 32,7,c; movlw 255; movwf 33,c; bz fn; movlw 1; sleep"},
        {"the byte tested", "\tmovwf 20h,c\n\tmovlw 1\n\tsleep\n",
         "fn:; movf 36,f,c; movlw 0; btfsc 32,7,c; movlw 255; movwf 32,c; movlw 1; sleep"},
        {"an SFR", "\tmovwf 0F8Ah,c\n\tmovlw 1\n\tsleep\n",
         "fn:; movf 36,f,c; movlw 0; btfsc 32,7,c; movlw 255; movwf 3978,c; movlw 1; sleep"},
    };
    // Stored into 20h, the clrf would wipe out the bit before btfsc tests it. An SFR would see a 0
    // written and then 255, where the long form writes once.
    expect_optimized(cases, fn);
}

// W copied by movff into a byte of the access bank: movwf, a word less.
// Not into a banked byte, through an FSR, into STATUS or BSR, nor where a
// skip may jump over it.
TEST_F(AsOpt, WregStoredByMovwf)
{
    // W holds a computed value in front of each case, so that the store has something to keep that
    // no literal can replace.
    const char *fn = "\tglobal fn\nfn:\n\tmovf 24h,w,c\n\taddlw 3\n";
    // movff takes two words and movwf one. movwf with the access bit reaches access RAM and the
    // SFRs, hence 30h and PRODL, but not 130h. PLUSW0 and BSR have no equate in these programs and
    // print as plain names.
    const case_t cases[] = {
        {"access RAM", "\tmovff WREG,30h\n\tmovwf 21h,c\n\tsleep\n",
         "fn:; movf 36,w,c; addlw 3; movwf 48,c; movwf 33,c; sleep"},
        {"an SFR", "\tmovff WREG,0FF3h\n\tmovwf 21h,c\n\tsleep\n",
         "fn:; movf 36,w,c; addlw 3; movwf prodl,c; movwf 33,c; sleep"},
        {"a banked byte", "\tmovff WREG,130h\n\tmovwf 21h,c\n\tsleep\n",
         "fn:; movf 36,w,c; addlw 3; movff wreg,304; movwf 33,c; sleep"},
        {"through the FSR", "\tmovff WREG,PLUSW0\n\tmovwf 21h,c\n\tsleep\n",
         "fn:; movf 36,w,c; addlw 3; movff wreg,PLUSW0; movwf 33,c; sleep"},
        {"STATUS", "\tmovff WREG,STATUS\n\tmovwf 21h,c\n\tsleep\n",
         "fn:; movf 36,w,c; addlw 3; movff wreg,status; movwf 33,c; sleep"},
        {"BSR", "\tmovff WREG,BSR\n\tmovwf 21h,c\n\tsleep\n",
         "fn:; movf 36,w,c; addlw 3; movff wreg,BSR; movwf 33,c; sleep"},
        {"skipped", "\tbtfsc 22h,0,c\n\tmovff WREG,30h\n\tmovwf 21h,c\n\tsleep\n",
         "fn:; movf 36,w,c; addlw 3; btfsc 34,0,c; movff wreg,48; movwf 33,c; sleep"},
    };
    // The cases that stay as movff are listed with both operands. Behind btfsc the store is still
    // expected in its two-word form.
    expect_optimized(cases, fn);
}

// A loop head that copies bytes into a routine's parameters, where the way
// back comes after the result was read back into those bytes: the copies
// move before the head. Not when a way back changes a side after that, the
// copies fill something other than the called routine's parameters, the
// head is reached by a skip, or the code before the copies jumps away or
// writes a side.
TEST_F(AsOpt, LoopHeadCopies)
{
    // g@a is the parameter of _g, and ?_g, its return value, lies on the same two bytes. f@u is
    // the loop's own value and f@n a counter.
    const std::string frame = "\tpsect cstackCOMRAM,class=COMRAM,space=1\n?_g:\ng@a:\tds 2\nf@u:\tds 2\nf@n:\tds 1\n"
                              "\tpsect text\n\tglobal fn\nfn:\n\tclrf f@n,c\n";
    // The head L with the two copies, the call and a count.
    const std::string in = "L:\n\tmovff f@u,g@a\n\tmovff f@u+1,g@a+1\n\tcall _g\n\tincf f@n,f,c\n";
    // Copies the result back into f@u and loops while it is not zero. After this g@a and f@u are
    // equal, as ?_g is g@a, so on the way back to L the copies would store what is already there.
    const std::string back = "\tmovff ?_g,f@u\n\tmovff ?_g+1,f@u+1\n\tmovf f@u,w,c\n\tiorwf f@u+1,w,c\n\tbnz L\n";
    // _g writes its parameter, so the copies are not needless merely because nothing touched the
    // bytes: it is the read back that makes them equal again.
    const std::string end = "\treturn\n_g:\n\tclrf g@a+1,c\n\treturn\n";
    // What follows the copies, the same in the listing whether they moved or not.
    const std::string out = "; call _g; incf f@n,f,c; movff ?_g,f@u; movff ?_g+1,f@u+1; movf f@u,w,c; iorwf f@u+1,w,c; "
                            "bnz L; return; _g:; clrf g@a+1,c; return";
    // The copies in front of L: they run once, on entry.
    const std::string moved = "fn:; clrf f@n,c; movff f@u,g@a; movff f@u+1,g@a+1; L:" + out;
    // The bodies are std::string sums, so this table has its own type.
    struct loop_case_t {
        const char *name;
        std::string body, after;
    } cases[] = {
        {"result read back", in + back + end, moved},
        {"copies the other way round",
         in + "\tmovff f@u,?_g\n\tmovff f@u+1,?_g+1\n\tmovf f@u,w,c\n\tiorwf f@u+1,w,c\n\tbnz L\n" + end,
         "fn:; clrf f@n,c; movff f@u,g@a; movff f@u+1,g@a+1; L:; call _g; incf f@n,f,c; movff f@u,?_g; "
         "movff f@u+1,?_g+1; movf f@u,w,c; iorwf f@u+1,w,c; bnz L; return; _g:; clrf g@a+1,c; return"},
        {"a byte changed after the read back",
         in + "\tmovff ?_g,f@u\n\tmovff ?_g+1,f@u+1\n\tincf f@u,f,c\n\tbnz L\n" + end,
         "fn:; clrf f@n,c; L:; movff f@u,g@a; movff f@u+1,g@a+1; call _g; incf f@n,f,c; movff ?_g,f@u; "
         "movff ?_g+1,f@u+1; incf f@u,f,c; bnz L; return; _g:; clrf g@a+1,c; return"},
        {"one byte read back", in + "\tmovff ?_g,f@u\n\tmovf f@u,w,c\n\tbnz L\n" + end,
         "fn:; clrf f@n,c; L:; movff f@u,g@a; movff f@u+1,g@a+1; call _g; incf f@n,f,c; movf ?_g,w,c; "
         "movwf f@u,c; bnz L; return; _g:; clrf g@a+1,c; return"},
        {"a label between the read back and the jump",
         in + "\tmovff ?_g,f@u\n\tmovff ?_g+1,f@u+1\nM:\n\tmovf f@u,w,c\n\tiorwf f@u+1,w,c\n\tbnz L\n\tbra M\n" + end,
         "fn:; clrf f@n,c; L:; movff f@u,g@a; movff f@u+1,g@a+1; call _g; incf f@n,f,c; movff ?_g,f@u; "
         "movff ?_g+1,f@u+1; M:; movf f@u,w,c; iorwf f@u+1,w,c; bnz L; bra M; return; _g:; clrf g@a+1,c; return"},
        {"copies into another routine's bytes",
         "L:\n\tmovff f@u,g@a\n\tmovff f@u+1,g@a+1\n\tcall _h\n\tincf f@n,f,c\n" + back +
             "\treturn\n_h:\n\tclrf g@a+1,c\n\treturn\n",
         "fn:; clrf f@n,c; L:; movff f@u,g@a; movff f@u+1,g@a+1; call _h; incf f@n,f,c; movff ?_g,f@u; "
         "movff ?_g+1,f@u+1; movf f@u,w,c; iorwf f@u+1,w,c; bnz L; return; _h:; clrf g@a+1,c; return"},
        {"head reached by a skip", "\tbtfsc f@n,0,c\n" + in + back + end,
         "fn:; clrf f@n,c; btfsc f@n,0,c; L:; movff f@u,g@a; movff f@u+1,g@a+1" + out},
        {"a return before the copies",
         "L:\n\tdecf f@n,f,c\n\tbtfss STATUS,0,c\n\treturn\n\tmovff f@u,g@a\n\tmovff f@u+1,g@a+1\n\tcall _g\n" + back + end,
         "fn:; clrf f@n,c; movff f@u,g@a; movff f@u+1,g@a+1; L:; decf f@n,f,c; btfss status,0,c; return; call _g; "
         "movff ?_g,f@u; movff ?_g+1,f@u+1; movf f@u,w,c; iorwf f@u+1,w,c; bnz L; return; _g:; clrf g@a+1,c; return"},
        {"a write of a source before the copies",
         "L:\n\tdecf f@u,f,c\n\tmovff f@u,g@a\n\tmovff f@u+1,g@a+1\n\tcall _g\n" + back + end,
         "fn:; clrf f@n,c; L:; decf f@u,f,c; movff f@u,g@a; movff f@u+1,g@a+1; call _g; movff ?_g,f@u; "
         "movff ?_g+1,f@u+1; movf f@u,w,c; iorwf f@u+1,w,c; bnz L; return; _g:; clrf g@a+1,c; return"},
    };
    // Stay: an incf of f@u behind the read back makes the sides differ, a read back of one byte
    // leaves the other one open, and label M lets a way in between the read back and the jump.
    // With a call of _h the bytes are not the parameters of the routine called. Behind a skip the
    // copies would stand where the skip lands.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // The equate is put behind the program and so lands inside the psect, which is why each
        // expected text ends with it in the lister's column form.
        EXPECT_EQ(optimize(frame + c.body + "STATUS equ 0FD8h\n"), c.after + "; STATUS          equ 4056");
    }
}

// A pointer that a loop loads into an FSR from its private bytes at each
// use and steps in those bytes: the FSR holds it over the loop, loaded once
// before the head, stepped by the access before the step, and written back
// on a way out that reads it. Not for a pointer others may read (a global,
// a function's value), a call, another load of the FSR or a step the
// access cannot take, a pointer some access takes as volatile, or where it
// saves nothing.
TEST_F(AsOpt, LoopPointerInFsr)
{
    // f@p and f@q are the two-byte pointers, f@n counts and f@v is the byte worked on. glob lies
    // outside the stack, where others may read it. _f takes its count in W.
    const std::string frame = "\tpsect cstackCOMRAM,class=COMRAM,space=1\nf@p:\tds 2\nf@q:\tds 2\nf@n:\tds 1\nf@v:\tds 1\n"
                              "\tpsect dat,class=COMRAM,space=1\nglob:\tds 2\n"
                              "\tpsect text\n\tglobal _f\n_f:\n\tmovwf f@n,c\n";
    // The names for both FSRs, written behind the code and therefore listed at the end.
    const std::string equ = "FSR0L equ 0FE9h\nFSR0H equ 0FEAh\nINDF0 equ 0FEFh\nFSR2L equ 0FD9h\nFSR2H equ 0FDAh\n"
                            "INDF2 equ 0FDFh\n";
    // The listing of these equates, in the same order.
    const std::string shown = "; FSR0L           equ 4073; FSR0H           equ 4074; "
                              "INDF0           equ 4079; FSR2L           equ 4057; FSR2H           equ 4058; "
                              "INDF2           equ 4063";
    // Counts f@n down and returns on the borrow: decf clears C when it goes from 0 to 255. With a
    // count of 2 the body runs twice, and the third test returns.
    const std::string test = "L:\n\tdecf f@n,f,c\n\tbtfss STATUS,0,c\n\treturn ;funcret nw\n";
    // Loads FSR0 from the low byte of f@p; the high byte is 0, since the pointer is into bank 0.
    const std::string load = "\tmovff f@p,FSR0L\n\tclrf FSR0H,c\n";
    // Closes the loop, and the end label gives _f its extent.
    const std::string end = "\tbra L\n__end_of_f:\n";
    // The unchanged start of _f and the unchanged loop test, for the cases in which nothing moves.
    const std::string kept = "_f:; movwf f@n,c; L:", test_out = "; decf f@n,f,c; btfss status,0,c; return; ";
    // The pieces for a pointer that walks down: the decf in front of the load, a loop head that
    // leaves by bnc to X, and an end that returns 0 there, listed as "retlw 0".
    const std::string down = "\tdecf f@p,f,c\n", hd = "L:\n\tmovf f@v,w,c\n\tdecf f@n,f,c\n\tbnc X\n",
                      lt = "\tbra L\nX:\n\tmovlw 0\n\treturn ;funcret\n__end_of_f:\n";
    // "substr(3)" in some bodies takes off the leading "L:" line of a piece, so that another
    // instruction can stand between the label and the rest.
    struct loop_case_t {
        const char *name;
        std::string body, after;
    } cases[] = {
        {"fill", test + load + "\tmovff f@v,INDF0\n\tincf f@p,f,c\n" + end, "_f:; movwf f@n,c; movff f@p,fsr0l; clrf fsr0h,c; L:; decf f@n,f,c; btfss status,0,c; return; movff f@v,postinc0; bra L; __end_of_f:"},
        {"copy through both FSRs",
         test + load + "\tmovff f@q,FSR2L\n\tclrf FSR2H,c\n\tmovff INDF0,INDF2\n\tincf f@p,f,c\n\tincf f@q,f,c\n" + end, "_f:; movwf f@n,c; movff f@p,fsr0l; clrf fsr0h,c; movff f@q,fsr2l; clrf fsr2h,c; L:; decf f@n,f,c; btfss status,0,c; return; movff postinc0,postinc2; bra L; __end_of_f:"},
        {"two-byte pointer",
         test + "\tmovff f@p,FSR0L\n\tmovff f@p+1,FSR0H\n\tmovf INDF0,w,c\n\taddwf f@v,f,c\n\tinfsnz f@p,f,c\n"
                "\tincf f@p+1,f,c\n" + end, "_f:; movwf f@n,c; movff f@p,fsr0l; movff f@p+1,fsr0h; L:; decf f@n,f,c; btfss status,0,c; return; movf postinc0,w,c; addwf f@v,f,c; bra L; __end_of_f:"},
        {"step kept on the FSR, the pointer read after the loop",
         "L:\n\tdecf f@n,f,c\n\tbnc X\n" + load + "\tmovf INDF0,w,c\n\tbtfsc STATUS,2,c\n\tbra M\n\tincf INDF0,f,c\nM:\n" +
             load + "\tmovff f@v,INDF0\n\tincf f@p,f,c\n\tbra L\nX:\n\tmovf f@p,w,c\n\treturn ;funcret\n__end_of_f:\n",
         "_f:; movwf f@n,c; movff f@p,fsr0l; clrf fsr0h,c; L:; decf f@n,f,c; bnc X; movf indf0,w,c; btfsc status,2,c; bra M; incf indf0,f,c; M:; movff f@v,postinc0; bra L; X:; movf fsr0l,w,c; return; __end_of_f:"},
        {"pointer read after the loop, one load",
         "L:\n\tdecf f@n,f,c\n\tbnc X\n" + load + "\tmovff f@v,INDF0\n\tincf f@p,f,c\n\tbra L\nX:\n\tmovf f@p,w,c\n"
                                                  "\treturn ;funcret\n__end_of_f:\n",
         kept + "; decf f@n,f,c; bnc X; movff f@p,fsr0l; clrf fsr0h,c; movff f@v,indf0; incf f@p,f,c; bra L; X:; movf f@p,w,c; return; __end_of_f:"},
        {"the way out to a label reached from before the loop",
         "\tbtfsc f@v,7,c\n\tbra X\nL:\n\tdecf f@n,f,c\n\tbnc X\n" + load + "\tmovf INDF0,w,c\n\tbtfsc STATUS,2,c\n\tbra M\n"
             "\tincf INDF0,f,c\nM:\n" + load + "\tmovff f@v,INDF0\n\tincf f@p,f,c\n\tbra L\nX:\n\tmovf f@p,w,c\n"
             "\treturn ;funcret\n__end_of_f:\n",
         "_f:; movwf f@n,c; btfsc f@v,7,c; bra X; L:; decf f@n,f,c; bnc X; movff f@p,fsr0l; clrf fsr0h,c; movf indf0,w,c; btfsc status,2,c; bra M; incf indf0,f,c; M:; movff f@p,fsr0l; movff f@v,indf0; incf f@p,f,c; bra L; X:; movf f@p,w,c; return; __end_of_f:"},
        {"the FSR read on a way out before the load",
         "L:\n\tdecf f@n,f,c\n\tbnc X\n" + load + "\tmovff f@v,INDF0\n\tmovff f@q,f@v\n\tbtfsc f@v,0,c\n\tbra M\n"
             "\tincf INDF0,f,c\nM:\n" + load + "\tmovf INDF0,w,c\n\taddwf f@v,f,c\n\tincf f@p,f,c\n\tbra L\nX:\n"
             "\tmovf INDF0,w,c\n\treturn ;funcret\n__end_of_f:\n",
         kept + "; decf f@n,f,c; bnc X; movff f@p,fsr0l; clrf fsr0h,c; movff f@v,indf0; movff f@q,f@v; btfsc f@v,0,c; bra M; incf indf0,f,c; M:; movff f@p,fsr0l; movf indf0,w,c; addwf f@v,f,c; incf f@p,f,c; bra L; X:; movf indf0,w,c; return; __end_of_f:"},
        {"a call in the loop", test + load + "\tmovff f@v,INDF0\n\tincf f@p,f,c\n\tcall _g\n" + end + "_g:\n\treturn\n", kept + test_out + "movff f@p,fsr0l; clrf fsr0h,c; movff f@v,indf0; incf f@p,f,c; call _g; bra L; __end_of_f:; _g:; return"},
        {"a global pointer", test + "\tmovff glob,FSR0L\n\tclrf FSR0H,c\n\tmovff f@v,INDF0\n\tincf glob,f,c\n" + end, kept + test_out + "movff glob,fsr0l; clrf fsr0h,c; movff f@v,indf0; incf glob,f,c; bra L; __end_of_f:"},
        {"a volatile load", test + "\tmovff f@p,FSR0L ;volatile\n\tclrf FSR0H,c\n\tmovff f@v,INDF0\n\tincf f@p,f,c\n" + end,
         kept + test_out + "movff f@p,fsr0l; clrf fsr0h,c; movff f@v,indf0; incf f@p,f,c; bra L; __end_of_f:"},
        {"a pointer stored as volatile before the loop",
         "\tmovff f@q,f@p ;volatile\n" + test + load + "\tmovff f@v,INDF0\n\tincf f@p,f,c\n" + end,
         "_f:; movwf f@n,c; movff f@q,f@p; L:" + test_out + "movff f@p,fsr0l; clrf fsr0h,c; movff f@v,indf0; incf f@p,f,c; bra L; __end_of_f:"},
        {"the FSR loaded from another byte too",
         test + load + "\tmovff f@v,INDF0\n\tincf f@p,f,c\n\tmovff f@q,FSR0L\n\tclrf FSR0H,c\n\tclrf INDF0,c\n" + end, kept + test_out + "movff f@p,fsr0l; clrf fsr0h,c; movff f@v,indf0; incf f@p,f,c; movff f@q,fsr0l; clrf indf0,c; bra L; __end_of_f:"},
        {"an access after the step", test + load + "\tincf f@p,f,c\n\tmovff f@v,INDF0\n" + end, kept + test_out + "movff f@p,fsr0l; clrf fsr0h,c; incf f@p,f,c; movff f@v,indf0; bra L; __end_of_f:"},
        {"the pointer read in the loop", test + load + "\tmovff f@v,INDF0\n\tincf f@p,f,c\n\tmovf f@p,w,c\n\tmovwf f@v,c\n" + end,
         kept + test_out + "movff f@p,fsr0l; clrf fsr0h,c; movff f@v,indf0; incf f@p,f,c; movf f@p,w,c; movwf f@v,c; bra L; __end_of_f:"},
        {"a step on a skip", test + load + "\tmovff f@v,INDF0\n\tbtfsc f@v,0,c\n\tincf f@p,f,c\n" + end, kept + test_out + "movff f@p,fsr0l; clrf fsr0h,c; movff f@v,indf0; btfsc f@v,0,c; incf f@p,f,c; bra L; __end_of_f:"},
        {"the step's flags read", test + load + "\tmovff f@v,INDF0\n\tincf f@p,f,c\n\tbz L\n" + end, kept + test_out + "movff f@p,fsr0l; clrf fsr0h,c; movff f@v,indf0; incf f@p,f,c; bz L; bra L; __end_of_f:"},
        {"fill down", hd + down + load + "\tmovwf INDF0,c\n" + lt, "_f:; movwf f@n,c; decf f@p,w,c; movwf fsr0l,c; clrf fsr0h,c; L:; movf f@v,w,c; decf f@n,f,c; bnc X; movwf postdec0,c; bra L; X:; retlw 0; __end_of_f:"},
        {"copy down through both FSRs",
         "L:\n\tmovf f@v,w,c\n" + test.substr(3) + down + load +
             "\tdecf f@q,f,c\n\tmovff f@q,FSR2L\n\tclrf FSR2H,c\n\taddwf INDF0,w,c\n\tmovwf INDF2,c\n" + end, "_f:; movwf f@n,c; decf f@p,w,c; movwf fsr0l,c; clrf fsr0h,c; decf f@q,w,c; movwf fsr2l,c; clrf fsr2h,c; L:; movf f@v,w,c; decf f@n,f,c; btfss status,0,c; return; addwf postdec0,w,c; movwf postdec2,c; bra L; __end_of_f:"},
        {"walked down, the pointer read after the loop",
         hd + down + load + "\tmovwf INDF0,c\n" + down + load + "\tclrf INDF0,c\n\tbra L\nX:\n"
             "\tmovf f@p,w,c\n\treturn ;funcret\n__end_of_f:\n", "_f:; movwf f@n,c; decf f@p,w,c; movwf fsr0l,c; clrf fsr0h,c; L:; movf f@v,w,c; decf f@n,f,c; bnc X; movwf postdec0,c; clrf postdec0,c; bra L; X:; movff fsr0l,f@p; incf f@p,w,c; return; __end_of_f:"},
        {"walked down, one load, the pointer read after the loop",
         hd + down + load + "\tmovwf INDF0,c\n\tbra L\nX:\n"
             "\tmovf f@p,w,c\n\treturn ;funcret\n__end_of_f:\n", "_f:; movwf f@n,c; L:; movf f@v,w,c; decf f@n,f,c; bnc X; decf f@p,f,c; movff f@p,fsr0l; clrf fsr0h,c; movwf indf0,c; bra L; X:; movf f@p,w,c; return; __end_of_f:"},
        {"walked down, the FSR read after the loop",
         hd + down + load + "\tmovwf INDF0,c\n\tbra L\nX:\n"
             "\tmovf INDF0,w,c\n\treturn ;funcret\n__end_of_f:\n", "_f:; movwf f@n,c; L:; movf f@v,w,c; decf f@n,f,c; bnc X; decf f@p,f,c; movff f@p,fsr0l; clrf fsr0h,c; movwf indf0,c; bra L; X:; movf indf0,w,c; return; __end_of_f:"},
        {"a decf after the access", hd + load + "\tmovwf INDF0,c\n\tdecf f@p,f,c\n" + lt, "_f:; movwf f@n,c; L:; movf f@v,w,c; decf f@n,f,c; bnc X; movff f@p,fsr0l; clrf fsr0h,c; movwf indf0,c; decf f@p,f,c; bra L; X:; retlw 0; __end_of_f:"},
        {"walked down, two accesses after the load", hd + down + load + "\tmovf INDF0,w,c\n\tmovwf f@v,c\n\tclrf INDF0,c\n" + lt, "_f:; movwf f@n,c; L:; movf f@v,w,c; decf f@n,f,c; bnc X; decf f@p,f,c; movff f@p,fsr0l; clrf fsr0h,c; movf indf0,w,c; movwf f@v,c; clrf indf0,c; bra L; X:; retlw 0; __end_of_f:"},
        {"walked down, the access on a skip", hd + down + load + "\tbtfsc f@v,0,c\n\tmovwf INDF0,c\n" + lt, "_f:; movwf f@n,c; L:; movf f@v,w,c; decf f@n,f,c; bnc X; decf f@p,f,c; movff f@p,fsr0l; clrf fsr0h,c; btfsc f@v,0,c; movwf indf0,c; bra L; X:; retlw 0; __end_of_f:"},
        {"walked down, the decf's flags read", hd + down + load + "\tmovwf INDF0,c\n\tbc L\n" + lt, "_f:; movwf f@n,c; L:; movf f@v,w,c; decf f@n,f,c; bnc X; decf f@p,f,c; movff f@p,fsr0l; clrf fsr0h,c; movwf indf0,c; bc L; bra L; X:; retlw 0; __end_of_f:"},
        {"walked down, W read in the loop", "L:\n\taddwf f@v,f,c\n" + hd.substr(3) + down + load + "\tmovwf INDF0,c\n" + lt, "_f:; movwf f@n,c; L:; addwf f@v,f,c; movf f@v,w,c; decf f@n,f,c; bnc X; decf f@p,f,c; movff f@p,fsr0l; clrf fsr0h,c; movwf indf0,c; bra L; X:; retlw 0; __end_of_f:"},
        {"walked down, a volatile decf", hd + "\tdecf f@p,f,c ;volatile\n" + load + "\tmovwf INDF0,c\n" + lt, "_f:; movwf f@n,c; L:; movf f@v,w,c; decf f@n,f,c; bnc X; decf f@p,f,c; movff f@p,fsr0l; clrf fsr0h,c; movwf indf0,c; bra L; X:; retlw 0; __end_of_f:"},
    };
    // Fill, traced: the load moves in front of L, "movff f@v,indf0; incf f@p,f" becomes "movff
    // f@v,postinc0", and f@p is never written, as nobody reads it. infsnz and incf together step a
    // two-byte pointer, and POSTINC0 does the same, carry included.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // Walking down, FSR0 starts at f@p - 1 and steps down after each access. With f@p = 30h it
        // starts at 2Fh and stands at 2Eh after one access, while the pointer would be 2Fh. So
        // where the pointer is read after the loop, fsr0l is copied back and raised by one.
        EXPECT_EQ(optimize(frame + c.body + equ), c.after + shown);
    }
}

// An element of an object reached at an index below 0x80: through
// plusw0 when fsr0 and the flags the add wrote are read no more.
TEST_F(AsOpt, IndexThroughPlusw)
{
    // tab has eight bytes, and x behind it shares its psect.
    const char *fn = "\tpsect dat,class=COMRAM,space=1\ntab:\tds 8\nx:\tds 2\n\tpsect text\n\tglobal fn\nfn:\n";
    // Written in front of the frame, but behind the psect line of the default head, so the listing
    // shows these lines first.
    const std::string equ = "FSR0L equ 0FE9h\nINDF0 equ 0FEFh\nPOSTINC0 equ 0FEEh\n";
    // The listing of the equates, put in front of each expected text.
    const std::string shown = "FSR0L           equ 4073; INDF0           equ 4079; POSTINC0        equ 4078; ";
    // PLUSW0 takes W as a signed offset. After "andlw 7" it is 0 to 7 and the same as the add.
    // After "andlw 0C0h" it may be 80h or C0h, which PLUSW0 would take as a step back. An index
    // loaded whole may have bit 7 set as well.
    const case_t cases[] = {
        {"masked index, counted",
         "\tandlw 7\n\tlfsr 0,tab\n\taddwf FSR0L,f,c\n\tincf INDF0,f,c\n\treturn ;funcret\n",
         "fn:; andlw 7; lfsr 0,tab; incf plusw0,f,c; return"},
        {"literal and-ed with a byte, read",
         "\tmovlw 3Fh\n\tandwf x,w,c\n\tlfsr 0,tab\n\taddwf FSR0L,f,c\n\tmovf INDF0,w,c\n\treturn ;funcret\n",
         "fn:; movlw 63; andwf x,w,c; lfsr 0,tab; movf plusw0,w,c; return"},
        {"stored by movff",
         "\tandlw 7\n\tlfsr 0,tab\n\taddwf FSR0L,f,c\n\tmovff x,INDF0\n\treturn ;funcret nw\n",
         "fn:; andlw 7; lfsr 0,tab; movff x,plusw0; return"},
        {"index may reach 0x80",
         "\tandlw 0C0h\n\tlfsr 0,tab\n\taddwf FSR0L,f,c\n\tincf INDF0,f,c\n\treturn ;funcret\n",
         "fn:; andlw 192; lfsr 0,tab; addwf fsr0l,f,c; incf indf0,f,c; return"},
        {"index loaded whole",
         "\tmovf x,w,c\n\tlfsr 0,tab\n\taddwf FSR0L,f,c\n\tincf INDF0,f,c\n\treturn ;funcret\n",
         "fn:; movf x,w,c; lfsr 0,tab; addwf fsr0l,f,c; incf indf0,f,c; return"},
        {"inside the object",
         "\tandlw 7\n\tlfsr 0,tab+1\n\taddwf FSR0L,f,c\n\tincf INDF0,f,c\n\treturn ;funcret\n",
         "fn:; andlw 7; lfsr 0,tab+1; addwf fsr0l,f,c; incf indf0,f,c; return"},
        {"fsr0 read after",
         "\tandlw 7\n\tlfsr 0,tab\n\taddwf FSR0L,f,c\n\tincf INDF0,f,c\n\tmovf POSTINC0,w,c\n\treturn ;funcret\n",
         "fn:; andlw 7; lfsr 0,tab; addwf fsr0l,f,c; incf indf0,f,c; movf postinc0,w,c; return"},
        {"carry of the add read",
         "\tandlw 7\n\tlfsr 0,tab\n\taddwf FSR0L,f,c\n\tmovf INDF0,w,c\n\taddwfc x,f,c\n\treturn ;funcret\n",
         "fn:; andlw 7; lfsr 0,tab; addwf fsr0l,f,c; movf indf0,w,c; addwfc x,f,c; return"},
        {"a caller may read fsr0",
         "\tandlw 7\n\tlfsr 0,tab\n\taddwf FSR0L,f,c\n\tincf INDF0,f,c\n\treturn\n",
         "fn:; andlw 7; lfsr 0,tab; addwf fsr0l,f,c; incf indf0,f,c; return"},
    };
    // "lfsr 0,tab+1" starts inside the object, and the form with the add is expected to stay
    // there. The add goes away, so nobody may read what it wrote: not FSR0L behind the access, not
    // the carry, as addwfc would, and not a caller behind a plain return.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        EXPECT_EQ(optimize(equ + fn + c.body), shown + c.after);
    }
}

// An lfsr of the address its FSR holds goes: after writes through INDF0
// or a post-step into the object, through PLUSW0 at the object's start
// with W below 0x80, a call of a routine that leaves FSR0 alone, and on
// both ways into a join. Not after a step or a write of the FSR, a write
// through PLUSW0 with W unknown, a call that loads the FSR, an lfsr that
// may have been skipped, a join with a way that loaded another address,
// nor for another address, or one that names no object.
TEST_F(AsOpt, LfsrOfTheAddressHeld)
{
    // tab and x lie in one psect, x directly behind the eight bytes of tab.
    const char *fn = "\tpsect dat,class=COMRAM,space=1\ntab:\tds 8\nx:\tds 2\n\tpsect text\n\tglobal fn\nfn:\n";
    // FIX is a bare number and names no object, so nothing tells what lies around it.
    const std::string equ = "FSR0L equ 0FE9h\nINDF0 equ 0FEFh\nPOSTINC0 equ 0FEEh\nPLUSW0 equ 0FEBh\nFIX equ 40h\n";
    // The same equates as they are listed at the top of each result.
    const std::string shown = "FSR0L           equ 4073; INDF0           equ 4079; POSTINC0        equ 4078; "
                              "PLUSW0          equ 4075; FIX             equ 64; ";
    // The routine changes x and W and leaves FSR0 alone. It is optimised too: "movlw 1; addwf x,f"
    // becomes incf, and the known W goes into "retlw 1".
    const std::string keep = "\tlfsr 0,tab\n\tmovwf INDF0,c\n\tcall keep\n\tlfsr 0,tab\n\tmovwf INDF0,c\n"
                             "\treturn ;funcret nw\nkeep:\n\tmovlw 1\n\taddwf x,f,c\n\treturn\n";
    // The routine loads FSR0 with x, so the caller has to load tab again.
    const std::string load = "\tlfsr 0,tab\n\tmovwf INDF0,c\n\tcall load\n\tlfsr 0,tab\n\tmovwf INDF0,c\n"
                             "\treturn ;funcret nw\nload:\n\tlfsr 0,x\n\tclrf INDF0,c\n\treturn\n";
    // The point is that writes through the pointer must not change the pointer. Through INDF0 with
    // FSR0 at tab the write lands in tab. Through PLUSW0 with W at most 7 it lands in the object
    // as well, so the second lfsr goes. With W unknown the write may land anywhere, also on FSR0
    // itself.
    const case_t cases[] = {
        {"after writes through indf0", "\tlfsr 0,tab\n\tincf INDF0,f,c\n\tlfsr 0,tab\n\tmovwf INDF0,c\n\tlfsr 0,tab\n"
                                       "\tmovff x,INDF0\n\tlfsr 0,tab\n\tmovf INDF0,w,c\n\treturn ;funcret\n",
         "fn:; lfsr 0,tab; incf indf0,f,c; movwf indf0,c; movff x,indf0; movf indf0,w,c; return"},
        {"another address", "\tlfsr 0,tab\n\tincf INDF0,f,c\n\tlfsr 0,tab+1\n\tincf INDF0,f,c\n\treturn ;funcret nw\n",
         "fn:; lfsr 0,tab; incf indf0,f,c; lfsr 0,tab+1; incf indf0,f,c; return"},
        {"after a post-step", "\tlfsr 0,tab\n\tclrf POSTINC0,c\n\tlfsr 0,tab\n\tincf INDF0,f,c\n\treturn ;funcret nw\n",
         "fn:; lfsr 0,tab; clrf postinc0,c; lfsr 0,tab; incf indf0,f,c; return"},
        {"after a write of the low byte",
         "\tlfsr 0,tab\n\tincf FSR0L,f,c\n\tlfsr 0,tab\n\tincf INDF0,f,c\n\treturn ;funcret nw\n",
         "fn:; lfsr 0,tab; incf fsr0l,f,c; lfsr 0,tab; incf indf0,f,c; return"},
        {"through plusw0, W masked", "\tandlw 7\n\tlfsr 0,tab\n\tincf PLUSW0,f,c\n\tandlw 3\n\tlfsr 0,tab\n"
                                     "\tincf PLUSW0,f,c\n\treturn ;funcret nw\n",
         "fn:; andlw 7; lfsr 0,tab; incf plusw0,f,c; andlw 3; incf plusw0,f,c; return"},
        {"through plusw0, W unknown", "\tmovf x,w,c\n\tlfsr 0,tab\n\tincf PLUSW0,f,c\n\tandlw 3\n\tlfsr 0,tab\n"
                                      "\tincf PLUSW0,f,c\n\treturn ;funcret nw\n",
         "fn:; movf x,w,c; lfsr 0,tab; incf plusw0,f,c; andlw 3; lfsr 0,tab; incf plusw0,f,c; return"},
        {"a call that leaves fsr0", keep.c_str(),
         "fn:; lfsr 0,tab; movwf indf0,c; call keep; movwf indf0,c; return; keep:; incf x,f,c; retlw 1"},
        {"a call that loads fsr0", load.c_str(),
         "fn:; lfsr 0,tab; movwf indf0,c; call load; lfsr 0,tab; movwf indf0,c; return; load:; lfsr 0,x; clrf indf0,c"
         "; return"},
        {"lfsr perhaps skipped", "\tlfsr 0,x\n\tbtfsc x,0,c\n\tlfsr 0,tab\n\tlfsr 0,tab\n\tincf INDF0,f,c\n"
                                 "\treturn ;funcret nw\n",
         "fn:; lfsr 0,x; btfsc x,0,c; lfsr 0,tab; lfsr 0,tab; incf indf0,f,c; return"},
        {"both ways in hold it", "\tlfsr 0,tab\n\tbtfsc x,0,c\n\tgoto L1\n\tincf INDF0,f,c\nL1:\n\tlfsr 0,tab\n"
                                 "\tdecf INDF0,f,c\n\treturn ;funcret nw\n",
         "fn:; lfsr 0,tab; btfss x,0,c; incf indf0,f,c; decf indf0,f,c; return"},
        {"a way in with another", "\tlfsr 0,tab\n\tbtfsc x,0,c\n\tgoto L1\n\tlfsr 0,x\n\tincf INDF0,f,c\nL1:\n"
                                  "\tlfsr 0,tab\n\tdecf INDF0,f,c\n\treturn ;funcret nw\n",
         "fn:; lfsr 0,tab; btfsc x,0,c; goto L1; lfsr 0,x; incf indf0,f,c; L1:; lfsr 0,tab; decf indf0,f,c; return"},
        {"no object named", "\tlfsr 0,FIX\n\tincf INDF0,f,c\n\tlfsr 0,FIX\n\tincf INDF0,f,c\n\treturn ;funcret nw\n",
         "fn:; lfsr 0,64; incf indf0,f,c; lfsr 0,64; incf indf0,f,c; return"},
    };
    // At L1 both ways hold tab, so the lfsr there goes, and the goto over the incf folds into the
    // skip. If one way loads x, or if an lfsr stands behind a skip, the address is not known and
    // the load stays.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        EXPECT_EQ(optimize(equ + fn + c.body), shown + c.after);
    }
}

// FSR0 dead after a call of a long straight routine that leaves it alone
// (an index then goes through PLUSW0); live when the routine reads it at
// its end, or falls into a routine that does.
TEST_F(AsOpt, FsrDeadOverLongCallee)
{
    // The index form of the PLUSW0 rule, then a call, then a return that wants no W. Whether the
    // rule may fire depends on FSR0 being dead over the call.
    const std::string head = "FSR0L equ 0FE9h\nINDF0 equ 0FEFh\n\tpsect dat,class=COMRAM,space=1\ntab:\tds 8\n"
                             "x:\tds 2\n\tpsect text\n\tglobal fn\nfn:\n\tandlw 7\n\tlfsr 0,tab\n\taddwf FSR0L,f,c\n"
                             "\tincf INDF0,f,c\n\tcall long\n\tclrf x,c\n\treturn ;funcret nw\nlong:\n";
    const std::string shown = "FSR0L           equ 4073; INDF0           equ 4079; ";
    // The body of the long routine and its listing, built side by side.
    std::string steps, shown_steps;
    // Sixty instructions, decrements of x+1 and increments of x in turn. They read no FSR and are
    // expected back one for one, so the liveness walk has to pass all of them to reach the return.
    for (int i = 0; i < 60; i++) {
        steps += i % 2 ? "\tincf x,f,c\n" : "\tdecf x+1,f,c\n";
        shown_steps += i % 2 ? "; incf x,f,c" : "; decf x+1,f,c";
    }
    // In the first case the walk reaches the return and FSR0 is dead, so the add gives way to
    // plusw0. In the second the last lines read INDF0, and the add has to stay for them.
    const struct {
        const char *name;
        std::string body;
        std::string after;
    } cases[] = {
        {"left alone", head + steps + "\treturn ;funcret nw\n",
         "fn:; andlw 7; lfsr 0,tab; incf plusw0,f,c; call long; clrf x,c; return; long:" + shown_steps + "; return"},
        {"read at its end", head + steps + "\tmovf INDF0,w,c\n\tmovwf x+1,c\n\treturn ;funcret nw\n",
         "fn:; andlw 7; lfsr 0,tab; addwf fsr0l,f,c; incf indf0,f,c; call long; clrf x,c; return; long:" +
             shown_steps + "; movf indf0,w,c; movwf x+1,c; return"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        EXPECT_EQ(optimize(c.body), shown + c.after);
    }
}

// A load of TBLPTRL with the byte it holds already goes (a byte, the next
// one, an element of a table), and so does a plain table read while
// TABLAT holds the byte at the pointer: after a call of a routine that
// leaves both alone, on both ways into a join. Not after a write of the
// pointer's source, TABLAT, another SFR (it may start a write of program
// memory), an incrementing read, a call that reads a table, a join with a
// way that moved the pointer, for another element, or while W or the
// flags its load sets are read.
TEST_F(AsOpt, TableReloads)
{
    // Opens each program; 20h is the low byte of the table address.
    const char *fn = "\tglobal fn\nfn:\n";
    // Load of TBLPTRL, a read that leaves the pointer, and a use of the byte whose addwf writes
    // the flags.
    const std::string rd = "\tmovff 20h,0FF6h\n\ttblrd *\n\tmovf 0FF5h,w,c\n\taddwf 21h,f,c\n";
    // The same for the next byte, [20h] + 1, formed in W.
    const std::string rd1 = "\tincf 20h,w,c\n\tmovwf 0FF6h,c\n\ttblrd *\n\tmovf 0FF5h,w,c\n\taddwf 21h,f,c\n";
    // A read and use without a load of the pointer.
    const std::string use = "\ttblrd *\n\tmovf 0FF5h,w,c\n\taddwf 21h,f,c\n";
    // Overwrites W, so that a load of it in the last piece does not count as read.
    const std::string end = "\tmovlw 1\n\tmovwf 24h,c\n\tsleep\n";
    // The first read as it is listed; the expected texts go on from here.
    const std::string out = "fn:; movff 32,tblptrl; tblrd *; movf tablat,w,c; addwf 33,f,c";
    const std::string out1 = "fn:; incf 32,w,c; movwf tblptrl,c; tblrd *; movf tablat,w,c; addwf 33,f,c";
    // The whole second read, for the cases in which all of it has to stay.
    const std::string again = "; movff 32,tblptrl; tblrd *; movf tablat,w,c; addwf 33,f,c";
    const std::string tail = "; movlw 1; movwf 36,c; sleep";
    // The address of an element: 30h + [20h].
    const std::string el = "\tmovlw 30h\n\taddwf 20h,w,c\n\tmovwf 0FF6h,c\n";
    const std::string outel = "fn:; movlw 48; addwf 32,w,c; movwf tblptrl,c; tblrd *; movf tablat,w,c; addwf 33,f,c";
    // A routine of the same psect, placed behind the sleep, so that its code shows in the listing
    // as well.
    const auto sub = [](const std::string &body) { return "sub:\n" + body + "\treturn\n"; };
    // In the best case the second read shrinks to "movf tablat,w; addwf 33,f": pointer and latch
    // both hold what they would get. If TABLAT alone has changed, the load still goes and tblrd
    // stays. If 20h or the pointer has changed, the whole read stays.
    const struct {
        const char *name;
        std::string body, after;
    } cases[] = {
        {"read again", rd + rd + end, out + "; movf tablat,w,c; addwf 33,f,c" + tail},
        {"read again at the next byte", rd1 + rd1 + end, out1 + "; movf tablat,w,c; addwf 33,f,c" + tail},
        {"a byte apart", rd + rd1 + end,
         out + "; incf 32,w,c; movwf tblptrl,c; tblrd *; movf tablat,w,c; addwf 33,f,c" + tail},
        {"source written", rd + "\tincf 20h,f,c\n" + rd + end, out + "; incf 32,f,c" + again + tail},
        {"W read after the load", rd1 + "\tincf 20h,w,c\n\tmovwf 0FF6h,c\n\taddwf 22h,f,c\n" + use + end,
         out1 + "; incf 32,w,c; movwf tblptrl,c; addwf 34,f,c; tblrd *; movf tablat,w,c; addwf 33,f,c" + tail},
        {"Z read after the load",
         rd1 + "\tincf 20h,w,c\n\tmovwf 0FF6h,c\n\tbz L\n\tincf 25h,f,c\nL:\n" + use + end,
         out1 + "; incf 32,w,c; movwf tblptrl,c; bz L; incf 37,f,c; L:; tblrd *; movf tablat,w,c; addwf 33,f,c" +
             tail},
        {"TABLAT written", rd + "\tclrf 0FF5h,c\n" + rd + end,
         out + "; clrf tablat,c; tblrd *; movf tablat,w,c; addwf 33,f,c" + tail},
        {"incrementing read between", rd + "\ttblrd *+\n" + rd + end, out + "; tblrd *+" + again + tail},
        {"another SFR written", rd + "\tbsf 0FA6h,1,c\n" + rd + end,
         out + "; bsf 4006,1,c; tblrd *; movf tablat,w,c; addwf 33,f,c" + tail},
        {"call of a routine leaving them", rd + "\tcall sub\n" + rd + end + sub("\tincf 25h,f,c\n"),
         out + "; call sub; movf tablat,w,c; addwf 33,f,c" + tail + "; sub:; incf 37,f,c; return"},
        {"call of a routine reading another table",
         rd + "\tcall sub\n" + rd + end + sub("\tmovff 26h,0FF6h\n\ttblrd *\n\tmovf 0FF5h,w,c\n"),
         out + "; call sub" + again + tail + "; sub:; movff 38,tblptrl; tblrd *; movf tablat,w,c; return"},
        {"call of a routine reading at the pointer", rd + "\tcall sub\n" + rd + end + sub("\ttblrd *\n"),
         out + "; call sub; tblrd *; movf tablat,w,c; addwf 33,f,c" + tail + "; sub:; tblrd *; return"},
        {"call of a routine writing the source", rd + "\tcall sub\n" + rd + end + sub("\tdecf 20h,f,c\n"),
         out + "; call sub" + again + tail + "; sub:; decf 32,f,c; return"},
        {"join, both ways read", rd + "\tbtfsc 23h,0,c\n\tbra L\n\tincf 25h,f,c\nL:\n" + rd + end,
         out + "; btfsc 35,0,c; bra L; incf 37,f,c; L:; movf tablat,w,c; addwf 33,f,c" + tail},
        {"join, one way moved", rd + "\tbtfsc 23h,0,c\n\tbra L\n\ttblrd *+\nL:\n" + rd + end,
         out + "; btfsc 35,0,c; bra L; tblrd *+; L:" + again + tail},
        {"written through a pointer", rd + "\tmovwf 0FEFh,c\n" + rd + end, out + "; movwf indf0,c" + again + tail},
        {"an element read again", el + use + el + use + end, outel + "; movf tablat,w,c; addwf 33,f,c" + tail},
        {"the element, the add the other way", el + use + "\tmovf 20h,w,c\n\taddlw 30h\n\tmovwf 0FF6h,c\n" + use + end,
         outel + "; movf tablat,w,c; addwf 33,f,c" + tail},
        {"another element", el + use + "\tmovlw 31h\n\taddwf 20h,w,c\n\tmovwf 0FF6h,c\n" + use + end,
         outel + "; movlw 49; addwf 32,w,c; movwf tblptrl,c; tblrd *; movf tablat,w,c; addwf 33,f,c" + tail},
        {"the element, C read after the load",
         el + use + "\tmovf 20h,w,c\n\taddlw 30h\n\tmovwf 0FF6h,c\n\tbc L\n\tincf 25h,f,c\nL:\n" + use + end,
         outel + "; movf 32,w,c; addlw 48; movwf tblptrl,c; bc L; incf 37,f,c; L:; tblrd *; movf tablat,w,c; addwf 33,f,c" +
             tail},
    };
    // "movlw 30h; addwf 20h,w" and "movf 20h,w; addlw 30h" give one sum and count as the same
    // address. Leaving out a load also leaves out the W and the flags that its incf or add wrote,
    // so a reader of W, Z or C behind it keeps it.
    expect_optimized(cases, fn);
}

// A private byte made from the function's entry on only to be copied into
// a routine's parameter: the code stores the parameter in its place and
// the copy goes. Not when the byte is read after the copy, a way to the
// copy does not store it, the parameter is named or a routine called or a
// return reached before the copy, a label between is reached from after
// it, or the target is no byte of the compiled stack.
TEST_F(AsOpt, CopiesMadeInPlace)
{
    // g@a is the parameter of _g, f@u the private byte and f@n another one of _f; glob lies in a
    // bank, outside the compiled stack.
    const std::string frame = "\tpsect cstackCOMRAM,class=COMRAM,space=1\n?_g:\ng@a:\tds 1\nf@u:\tds 1\nf@n:\tds 1\n"
                              "\tpsect bssBANK0,class=BANK0,space=1\nglob:\tds 1\n"
                              "\tpsect text\n\tglobal _f\n_f:\n";
    // Two ways that each store f@u, one by movff and one from W.
    const std::string arms = "\tbtfsc f@n,0,c\n\tgoto L1\n\tmovff f@n,f@u\n\tgoto L2\nL1:\n\tmovwf f@u,c\nL2:\n";
    // The copy into the parameter, followed at once by the call.
    const std::string call = "\tmovff f@u,g@a\n\tcall _g\n";
    // Writes f@n and returns. _g lies in "text2", so its code is not in the expected texts.
    const std::string end =
        "\tclrf f@n,c\n\treturn\n__end_of_f:\n\tpsect text2,class=CODE\n_g:\n\tincf g@a,f,c\n\treturn\n";
    // The listing of the end, the same in each case.
    const std::string g = "; clrf f@n,c; return; __end_of_f:";
    // Bodies start right at the entry of _f, which matters: nothing has been stored into f@u yet.
    struct copy_case_t {
        const char *name;
        std::string body, after;
    } cases[] = {
        {"both arms store it", arms + call + end,
         "_f:; btfsc f@n,0,c; goto L1; movff f@n,g@a; goto L2; L1:; movwf g@a,c; L2:; call _g" + g},
        {"changed in place first", "\tmovwf f@u,c\n\tincf f@u,f,c\n\trlncf f@u,f,c\n" + call + end,
         "_f:; movwf g@a,c; incf g@a,f,c; rlncf g@a,f,c; call _g" + g},
        {"read after the copy", arms + call + "\tmovf f@u,w,c\n\tmovwf f@n,c\n" + end,
         "_f:; btfsc f@n,0,c; goto L1; movff f@n,f@u; goto L2; L1:; movwf f@u,c; L2:; movff f@u,g@a; call _g"
         "; movf f@u,w,c" + g},
        {"a way that does not store it", "\tbtfsc f@n,0,c\n\tmovwf f@u,c\n" + call + end,
         "_f:; btfsc f@n,0,c; movwf f@u,c; movff f@u,g@a; call _g" + g},
        {"read before it is stored", "\tincf f@u,f,c\n" + call + end, "_f:; incf f@u,f,c; movff f@u,g@a; call _g" + g},
        {"the parameter named before", "\tmovwf f@u,c\n\tmovf g@a,w,c\n\tmovwf f@n,c\n" + call + end,
         "_f:; movwf f@u,c; movf g@a,w,c; movff f@u,g@a; call _g" + g},
        {"a call before", "\tmovwf f@u,c\n\tcall _h\n" + call + end + "_h:\n\tclrf f@n,c\n\treturn\n",
         "_f:; movwf f@u,c; call _h; movff f@u,g@a; call _g" + g},
        {"a return before", "\tmovff f@n,f@u\n\tincf f@u,f,c\n\tbtfsc f@n,0,c\n\treturn\n" + call + end,
         "_f:; movff f@n,f@u; incf f@u,f,c; btfsc f@n,0,c; return; movff f@u,g@a; call _g" + g},
        {"a label reached from after", "\tmovwf f@u,c\nL:\n\tincf f@n,f,c\n" + call + "\tbnz L\n" + end,
         "_f:; movwf f@u,c; L:; incf f@n,f,c; movff f@u,g@a; call _g; bnz L" + g},
        {"target outside the compiled stack", "\tmovff f@n,f@u\n\tincf f@u,f,c\n\tmovff f@u,glob\n\tcall _g\n" + end,
         "_f:; movff f@n,f@u; incf f@u,f,c; movff f@u,glob; call _g" + g},
    };
    // In the first two cases each write of f@u becomes a write of g@a, the incf and rlncf between
    // them too, and the movff goes. The others need the old place: a btfsc may skip the store, so
    // f@u would keep what it held before; a call or a read of g@a in front of the copy would meet
    // the parameter too early; a jump back to L comes after the call has used it.
    expect_optimized(cases, frame);
}

// Programs that behaved differently with -O on the simulator.
TEST_F(AsOpt, SimulatorFindings)
{
    // "call s,1" saves W, STATUS and BSR, and "return 1" brings them back. So the byte stored at
    // 20h is 7, not the 9 that s leaves, and neither the movlw 7 nor the iorlw that sets STATUS in
    // front of such a call is dead.
    const case_t cases[] = {
        // the fast return gives back the W of the fast call
        {"W at a fast call", "\tglobal fn,s\nfn:\n\tmovlw 7\n\tcall s,1\n\tmovwf 20h,c\n\tsleep\ns:\n\tmovlw 9\n\treturn 1\n",
         "fn:; movlw 7; call s,f; movwf 32,c; sleep; s:; movlw 9; return f"},
        {"STATUS at a fast call", "\tglobal fn,s\nfn:\n\tmovlw 0\n\tiorlw 0\n\tcall s,1\n\tsleep\ns:\n\tmovlw 1\n\tiorlw 0\n\treturn 1\n",
         "fn:; movlw 0; iorlw 0; call s,f; sleep; s:; movlw 1; iorlw 0; return f"},
        // PLUSW2 is addressed with W, also as an access-bank offset
        {"W 255 stored through PLUSW", "\tlfsr 2,100h\n\tmovlw 0FFh\n\tmovwf 0DBh,c\n\tmovlw 1\n\tmovwf 20h,c\n\tsleep\n",
         "lfsr 2,256; movlw 255; setf 219,c; movlw 1; movwf 32,c; sleep"},
        // daw changes W
        {"W after daw", "\tglobal fn\nfn:\n\tmovlw 63\n\tdaw\n\treturn\n", "fn:; movlw 63; daw; return"},
    };
    // The store of 255 at 0DBh becomes setf, but "movlw 255" stays, because PLUSW2 adds W to its
    // address: without it the setf would hit another byte. daw turns 63 (3Fh) into 45h with the
    // carry clear, so the return is no "retlw 63".
    expect_optimized(cases);
}

// Each access of a volatile line stays: a bit or a sign tested again is
// tested again, a long cleared and then tested is read in every byte, a
// pointer stored and read back is read back. The same lines unmarked are
// the plain RAM that the rules work on.
TEST_F(AsOpt, VolatileAccesses)
{
    // One private byte of _f, for the case of the pointer.
    const std::string frame = "\tpsect cstackCOMRAM,class=COMRAM,space=1\nf@p:\tds 1\n\tpsect text\n";
    // One source with two expected results, so that the marked and the plain run cannot drift
    // apart.
    const struct {
        const char *name;
        const char *body; // "`" where the volatile lines carry the mark
        // Left, the result with the marks taken out; right, with ";volatile" on the marked lines.
        const char *plain, *marked;
    } cases[] = {
        {"a bit tested twice",
         "\tbtfss 20h,0,c`\n\tgoto LA\n\tmovlw 1\n\tmovwf 21h,c\nLA:\n\tbtfss 20h,0,c`\n\tgoto LB\n\tmovlw 1\n"
         "\tmovwf 22h,c\nLB:\n\treturn\n",
         "btfss 32,0,c; return; movlw 1; movwf 33,c; btfsc 32,0,c; movwf 34,c; retlw 1; __end_of_f:",
         "btfss 32,0,c; goto LA; movlw 1; movwf 33,c; LA:; btfss 32,0,c; return; movlw 1; movwf 34,c; retlw 1; "
         "__end_of_f:"},
        {"a sign tested twice",
         "\tbtfsc 23h,7,c`\n\tgoto LA\n\tgoto LB\nLA:\n\tmovlw 1\n\tgoto LR\nLB:\n\tbtfsc 23h,7,c`\n\tgoto LC\n\tgoto LD\n"
         "LC:\n\tmovlw 2\n\tgoto LR\nLD:\n\tmovlw 3\nLR:\n\tmovwf 30h,c\n\treturn\n",
         "btfss 35,7,c; goto PL1; movlw 1; goto LR; PL1:; movlw 3; LR:; movwf 48,c; return; __end_of_f:",
         "btfss 35,7,c; goto LB; movlw 1; goto LD; LB:; movlw 2; btfss 35,7,c; movlw 3; LD:; movwf 48,c; return; "
         "__end_of_f:"},
        {"a long cleared, then tested",
         "\tclrf 20h,c`\n\tclrf 21h,c`\n\tclrf 22h,c`\n\tclrf 23h,c`\n\tmovf 20h,w,c`\n\tiorwf 21h,w,c`\n"
         "\tiorwf 22h,w,c`\n\tiorwf 23h,w,c`\n\tbtfss status,2,c\n\treturn\n\tmovlw 1\n\tmovwf 30h,c\n\treturn\n",
         "clrf 32,c; clrf 33,c; clrf 34,c; clrf 35,c; movlw 0; iorwf 35,w,c; btfss status,2,c; return; movlw 1; "
         "movwf 48,c; retlw 1; __end_of_f:",
         "clrf 32,c; clrf 33,c; clrf 34,c; clrf 35,c; movf 32,w,c; iorwf 33,w,c; iorwf 34,w,c; iorwf 35,w,c; "
         "btfss status,2,c; return; movlw 1; movwf 48,c; retlw 1; __end_of_f:"},
        {"a pointer stored, then read back",
         "\tmovlw 40h\n\tmovwf f@p,c`\n\tmovff f@p,fsr0l`\n\tclrf fsr0h,c\n\tclrf indf0,c\n\treturn\n",
         "movlw 64; movff wreg,fsr0l; clrf fsr0h,c; clrf indf0,c; retlw 64; __end_of_f:",
         "movlw 64; movwf f@p,c; movff f@p,fsr0l; clrf fsr0h,c; clrf indf0,c; retlw 64; __end_of_f:"},
    };
    // Sign tested twice, plain: with the bit set the value is 1. Otherwise the second test finds
    // it clear, so its goto LC is never taken and the 2 goes. Marked, the byte may have changed
    // between the tests, and all three values remain. The long just cleared is read in four loads
    // when marked, while the plain form loads a known 0.
    for (const auto &c : cases) {
        for (bool marked : {false, true}) {
            std::string body = c.body;
            // Replaces the backquotes one by one until none is left. The replacement contains no
            // backquote, so the loop ends.
            for (size_t at; (at = body.find('`')) != std::string::npos;)
                body.replace(at, 1, marked ? " ;volatile" : "");
            SCOPED_TRACE(std::string(c.name) + (marked ? ", marked" : ", plain"));
            TearDown();
            SetUp();
            // The body is closed with the end label here, so that _f has an extent and f@p can
            // count as its private byte.
            EXPECT_EQ(optimize(frame + "_f:\n" + body + "__end_of_f:\n"), marked ? c.marked : c.plain);
        }
    }
}

} // namespace

// A loop that loads FSR0 with two pointers in turn: the second goes
// through FSR2 and each FSR keeps its pointer over the loop, where the
// function has FSR2 to itself. Not where an interrupt runs it, a caller
// reads FSR2 after the call, the function names FSR2 elsewhere, or no
// call records tell who calls it. Parameters walked themselves too, where
// the function's value lies on them, while each return writes it over
// them and no access takes them as volatile.
TEST_F(AsOpt, TwoWalksSplitOverBothFsrs)
{
    // Two one-byte pointers, a count and a sum in the frame of _f.
    const std::string data =
        "\tpsect cstackCOMRAM,class=COMRAM,space=1\nf@p:\tds 1\nf@q:\tds 1\nf@n:\tds 1\nf@v:\tds 1\n";
    // The call records: _main calls _f, and _main is a root. They are what tells the optimiser who
    // may run _f.
    const std::string records = "\tFNCALL _main,_f\n\tFNROOT _main\n";
    // Written behind the program, so these lines come last in the listing.
    const std::string equ = "FSR0L equ 0FE9h\nFSR0H equ 0FEAh\nINDF0 equ 0FEFh\nFSR2L equ 0FD9h\nFSR2H equ 0FDAh\n"
                            "INDF2 equ 0FDFh\nSTATUS equ 0FD8h\n";
    // The same equates as they are listed.
    const std::string shown = "; FSR0L           equ 4073; FSR0H           equ 4074; "
                              "INDF0           equ 4079; FSR2L           equ 4057; FSR2H           equ 4058; "
                              "INDF2           equ 4063; STATUS          equ 4056";
    // Declares and opens _main with its one call. What follows it in a case is what the caller
    // does after the call.
    const std::string main_calls = "\tpsect text\n\tglobal _main\n_main:\n\tcall _f\n";
    // An endless loop at the end of _main, so that it does not run into _f.
    const std::string forever = "M:\n\tbra M\n";
    // Loads FSR0 with f@q, reads, loads it with f@p, adds, and steps both pointers. The second
    // load sets the low byte alone, since the first has cleared the high one. As one register
    // serves both, neither pointer can stay in it over the loop.
    const std::string f = "\tglobal _f\n_f:\nL:\n\tdecf f@n,f,c\n\tbtfss STATUS,0,c\n\treturn ;funcret nw\n"
                          "\tmovff f@q,FSR0L\n\tclrf FSR0H,c\n\tmovf INDF0,w,c\n\tmovff f@p,FSR0L\n\taddwf INDF0,w,c\n"
                          "\taddwf f@v,f,c\n\tincf f@p,f,c\n\tincf f@q,f,c\n\tbra L\n__end_of_f:\n";
    // The loop as it is listed when nothing is split.
    const std::string kept = "; L:; decf f@n,f,c; btfss status,0,c; return; movff f@q,fsr0l; clrf fsr0h,c; "
                             "movf indf0,w,c; movff f@p,fsr0l; addwf indf0,w,c; addwf f@v,f,c; incf f@p,f,c; "
                             "incf f@q,f,c; bra L; __end_of_f:";
    // Here ?_f lies on f@p and ?_f+1 on f@q, so the value that _f returns covers both pointers.
    const std::string value_data = "\tpsect cstackCOMRAM,class=COMRAM,space=1\n?_f:\nf@p:\tds 1\nf@q:\tds 1\nf@n:\tds 1\n"
                                   "\tpsect dat,class=COMRAM,space=1\nglob:\tds 2\n";
    // Sets the parameters, calls, and copies the two bytes of the value. After the return the
    // bytes of f@p and f@q are therefore read, under their other name.
    const std::string value_main = "\tpsect text\n\tglobal _main\n_main:\n\tmovlw 5\n\tmovwf f@p,c\n\tmovwf f@q,c\n"
                                   "\tmovwf f@n,c\n\tcall _f\n\tmovff ?_f,glob\n\tmovff ?_f+1,glob+1\n" + forever;
    // What _main lists as; it stays as it was written.
    const std::string value_shown = "_main:; movlw 5; movwf f@p,c; movwf f@q,c; movwf f@n,c; call _f; movff ?_f,glob; "
                                    "movff ?_f+1,glob+1; M:; bra M; ";
    // Writes both bytes of the value, and with them both pointers.
    const std::string full_value = "\tmovwf ?_f,c\n\tclrf ?_f+1,c\n";
    // Compares bytes at the two pointers: on a difference it stores the value passed in and
    // returns, on equality it steps both pointers and counts down, and at a count of 0 it returns
    // 0. The pieces with f@q and f@p are loaded once for the test and again for the difference.
    auto value_f = [](const std::string &value) {
        return "\tglobal _f\n_f:\nL:\n\tmovf f@n,w,c\n\tbz Z\n\tmovff f@q,FSR0L\n\tclrf FSR0H,c\n\tmovf INDF0,w,c\n"
               "\tmovff f@p,FSR0L\n\txorwf INDF0,w,c\n\tbz N\n\tmovff f@q,FSR0L\n\tmovf INDF0,w,c\n\tmovff f@p,FSR0L\n"
               "\tsubwf INDF0,w,c\n" + value + "\treturn ;funcret nw\nN:\n\tdecf f@n,f,c\n\tincf f@p,f,c\n"
               "\tincf f@q,f,c\n\tbra L\nZ:\n\tclrf ?_f,c\n\tclrf ?_f+1,c\n\treturn ;funcret nw\n__end_of_f:\n";
    };
    // In the split result FSR0 walks f@q and FSR2 walks f@p, both loaded in front of the loop, and
    // the two incf have become POSTINC0 and POSTINC2. f@p and f@q are written no more.
    struct split_case_t {
        const char *name;
        std::string body, after;
    } cases[] = {
        {"split", data + records + main_calls + forever + f,
         "_main:; call _f; M:; bra M; _f:; movff f@q,fsr0l; clrf fsr0h,c; PL1:; movff f@p,fsr2l; clrf fsr2h,c; PL2:; "
         "decf f@n,f,c; btfss status,0,c; return; movf postinc0,w,c; addwf postinc2,w,c; addwf f@v,f,c; bra PL2; "
         "__end_of_f:"},
        {"an interrupt runs the function",
         data + records + "\tFNCALL intlevel2,_f\n\tglobal intlevel2\n\tFNROOT intlevel2\n" + main_calls + forever + f,
         "_main:; call _f; M:; bra M; _f:" + kept},
        {"the caller reads FSR2 after the call", data + records + main_calls + "\tmovf INDF2,w,c\n" + forever + f,
         "_main:; call _f; movf indf2,w,c; M:; bra M; _f:" + kept},
        {"the function names FSR2 elsewhere",
         data + records + main_calls + forever + "\tglobal _f\n_f:\n\tclrf FSR2H,c\n" + f.substr(f.find("L:")),
         "_main:; call _f; M:; bra M; _f:; clrf fsr2h,c" + kept},
        {"no call records", data + main_calls + forever + f, "_main:; call _f; M:; bra M; _f:" + kept},
        // parameters walked themselves, the function's value laid on them
        // and read by the caller: the value written over both before the
        // return
        {"the value on the parameters", value_data + records + value_main + value_f(full_value),
         value_shown + "_f:; movff f@q,fsr0l; clrf fsr0h,c; PL1:; movff f@p,fsr2l; clrf fsr2h,c; PL2:; "
         "movf f@n,w,c; bz Z; movf indf0,w,c; subwf indf2,w,c; bz N; movwf ?_f,c; goto PL3; N:; "
         "decf f@n,f,c; incf fsr2l,f,c; incf fsr0l,f,c; bra PL2; Z:; clrf ?_f,c; PL3:; clrf ?_f+1,c; "
         "return; __end_of_f:"},
        {"the value left off a parameter at the return",
         value_data + records + value_main + value_f("\tmovwf ?_f+1,c\n"),
         value_shown + "_f:; L:; movf f@n,w,c; bz Z; movff f@q,fsr0l; clrf fsr0h,c; movf indf0,w,c; "
         "movff f@p,fsr0l; xorwf indf0,w,c; bz N; movff f@q,fsr0l; movf indf0,w,c; movff f@p,fsr0l; "
         "subwf indf0,w,c; movwf ?_f+1,c; return; N:; decf f@n,f,c; incf f@p,f,c; incf f@q,f,c; "
         "bra L; Z:; clrf ?_f,c; clrf ?_f+1,c; return; __end_of_f:"},
        {"a parameter read as volatile",
         value_data + records + value_main + "\tmovff f@p,glob ;volatile\n" + value_f(full_value),
         value_shown + "movff f@p,glob; _f:; L:; movf f@n,w,c; bz Z; movff f@q,fsr0l; clrf fsr0h,c; movf indf0,w,c; "
         "movff f@p,fsr0l; xorwf indf0,w,c; bz N; movff f@q,fsr0l; movf indf0,w,c; movff f@p,fsr0l; "
         "subwf indf0,w,c; movwf ?_f,c; goto PL1; N:; decf f@n,f,c; incf f@p,f,c; incf f@q,f,c; "
         "bra L; Z:; clrf ?_f,c; PL1:; clrf ?_f+1,c; return; __end_of_f:"},
    };
    // FSR2 has to belong to _f for this: a caller that reads INDF2 after the call, or a clrf of
    // FSR2H in _f, speaks against it. With the value on the parameters, the split leaves stale
    // pointers in memory. That does no harm if each return writes both bytes first; a return that
    // writes ?_f+1 alone would let the caller see the old f@p.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // The difference serves as the equality test as well, so the second load of each pointer
        // disappears in the split form, and the shared "clrf ?_f+1" is joined at PL3.
        EXPECT_EQ(optimize(c.body + equ), c.after + shown);
    }
}

// call f; iorlw 0 where every return of the compiled function f leaves Z
// telling whether W is 0: the iorlw goes, and a function that returns its
// carry as 0 or 1 is made to leave such a Z when a caller gains by it.
// Not where the caller reads N, the call may be skipped or is a fast one,
// f may reach a return of a literal or one that Z does not tell (its
// jumps followed), or is not known as a compiled function.
TEST_F(AsOpt, CallsThatTellZ)
{
    // Tells that _f is called from _main, a root. Without these lines the iorlw is expected to
    // stay.
    const std::string records = "\tFNCALL _main,_f\n\tFNROOT _main\n";
    // Reads the Z that the iorlw, or the return of _f in its place, has left, and stores W when it
    // is not 0.
    const std::string tail = "\tbz M\n\tmovwf 20h,c\nM:\n\tbra M\n";
    // The caller: the call, the iorlw in question, and the test of Z.
    const std::string main_calls = "\tglobal _main,_f\n_main:\n\tcall _f\n\tiorlw 0\n" + tail;
    // Is the character in W a digit? addlw 0D0h takes off 30h, and sublw 9 sets C when the rest is
    // at most 9. "5", 35h, becomes 5 and 9 - 5 gives C = 1; "A", 41h, becomes 11h and borrows, C =
    // 0. The returns are literals and leave a Z that says nothing about W.
    const std::string carry = "_f:\n\taddlw 0D0h\n\tsublw 9\n\tbtfsc STATUS,0,c\n\tretlw 1 ;funcret\n\tretlw 0 ;funcret\n"
                              "__end_of_f:\n";
    // The caller with its iorlw, for the cases in which the return does not tell.
    const std::string kept_main = "_main:; call _f; iorlw 0; bz M; movwf 32,c; M:; bra M; ";
    // The caller without it.
    const std::string gone_main = "_main:; call _f; bz M; movwf 32,c; M:; bra M; ";
    // "movlw 0; rlcf wreg,f" turns the carry into W = 0 or 1 and sets Z from that W. It replaces
    // the skip and the two retlw, and the caller's iorlw is then needless.
    struct z_case_t {
        const char *name;
        std::string body, after;
    } cases[] = {
        {"carry tail", records + main_calls + carry,
         gone_main + "_f:; addlw 208; sublw 9; movlw 0; rlcf wreg,f,c; return; __end_of_f:"},
        {"carry tail, btfss", records + main_calls +
             "_f:\n\taddlw 0D0h\n\tsublw 9\n\tbtfss STATUS,0,c\n\tretlw 0 ;funcret\n\tretlw 1 ;funcret\n__end_of_f:\n",
         gone_main + "_f:; addlw 208; sublw 9; movlw 0; rlcf wreg,f,c; return; __end_of_f:"},
        {"a load of W", records + main_calls + "_f:\n\tmovf 21h,w,c\n\treturn ;funcret\n__end_of_f:\n",
         gone_main + "_f:; movf 33,w,c; return; __end_of_f:"},
        {"a value made 1", records + main_calls +
             "_f:\n\tmovf 21h,w,c\n\tandwf 22h,w,c\n\tbtfss STATUS,2,c\n\tmovlw 1\n\treturn ;funcret\n__end_of_f:\n",
         gone_main + "_f:; movf 33,w,c; andwf 34,w,c; btfss status,2,c; movlw 1; return; __end_of_f:"},
        {"a value made 0", records + main_calls +
             "_f:\n\tmovf 21h,w,c\n\tandwf 22h,w,c\n\tbtfss STATUS,2,c\n\tmovlw 0\n\treturn ;funcret\n__end_of_f:\n",
         kept_main + "_f:; movf 33,w,c; andwf 34,w,c; btfss status,2,c; movlw 0; return; __end_of_f:"},
        {"a literal returned", records + main_calls +
             "_f:\n\ttstfsz 21h,c\n\tretlw 5 ;funcret\n\tmovf 22h,w,c\n\treturn ;funcret\n__end_of_f:\n",
         kept_main + "_f:; tstfsz 33,c; retlw 5; movf 34,w,c; return; __end_of_f:"},
        {"a rotate of a file last", records + main_calls +
             "_f:\n\tmovf 21h,w,c\n\trlcf 22h,f,c\n\treturn ;funcret\n__end_of_f:\n",
         kept_main + "_f:; movf 33,w,c; rlcf 34,f,c; return; __end_of_f:"},
        {"N read", records + "\tglobal _main,_f\n_main:\n\tcall _f\n\tiorlw 0\n\tbn M\n\tmovwf 20h,c\nM:\n\tbra M\n" + carry,
         "_main:; call _f; iorlw 0; bmi M; movwf 32,c; M:; bra M; "
         "_f:; addlw 208; sublw 9; btfsc status,0,c; retlw 1; retlw 0; __end_of_f:"},
        {"a call that may be skipped",
         records + "\tglobal _main,_f\n_main:\n\tbtfsc 23h,0,c\n\tcall _f\n\tiorlw 0\n" + tail + carry,
         "_main:; btfsc 35,0,c; call _f; iorlw 0; bz M; movwf 32,c; M:; bra M; "
         "_f:; addlw 208; sublw 9; btfsc status,0,c; retlw 1; retlw 0; __end_of_f:"},
        {"a fast call", records + "\tglobal _main,_f\n_main:\n\tcall _f,1\n\tiorlw 0\n" + tail + carry,
         "_main:; call _f,f; iorlw 0; bz M; movwf 32,c; M:; bra M; "
         "_f:; addlw 208; sublw 9; btfsc status,0,c; retlw 1; retlw 0; __end_of_f:"},
        {"a tail shared with another function",
         "\tFNCALL _main,_f\n\tFNCALL _main,_g\n\tFNROOT _main\n\tglobal _main,_f,_g\n_main:\n\tcall _g\n\tmovwf 21h,c\n"
         "\tcall _f\n\tiorlw 0\n" + tail + "_f:\n\taddlw 0D0h\n\tgoto T\n__end_of_f:\n_g:\n\taddlw 1\nT:\n\tsublw 9\n"
             "\tbtfsc STATUS,0,c\n\tretlw 1 ;funcret\n\tretlw 0 ;funcret\n__end_of_g:\n",
         "_main:; call _g; movwf 33,c; call _f; bz M; movwf 32,c; M:; bra M; _f:; addlw 208; goto T; __end_of_f:; "
         "_g:; addlw 1; T:; sublw 9; movlw 0; rlcf wreg,f,c; return; __end_of_g:"},
        {"a jump out", records + main_calls +
             "_f:\n\tmovf 21h,w,c\n\tbz G\n\treturn ;funcret\n__end_of_f:\nG:\n\tmovlw 0\n\treturn ;funcret\n",
         kept_main + "_f:; movf 33,w,c; bz G; return; __end_of_f:; G:; retlw 0"},
        {"no call records", main_calls + carry,
         kept_main + "_f:; addlw 208; sublw 9; btfsc status,0,c; retlw 1; retlw 0; __end_of_f:"},
        {"not compiled returns", records + main_calls +
             "_f:\n\taddlw 0D0h\n\tsublw 9\n\tbtfsc STATUS,0,c\n\tretlw 1\n\tretlw 0\n__end_of_f:\n",
         kept_main + "_f:; addlw 208; sublw 9; btfsc status,0,c; retlw 1; retlw 0; __end_of_f:"},
    };
    // With "btfss STATUS,2; movlw 1" W is 0 where Z is set and 1 where it is clear, so Z still
    // tells. With "movlw 0" in that place W is 0 while Z is clear, and the iorlw has to stay. A
    // rotate of 22h sets Z from that byte and not from W, and "retlw 5" leaves whatever Z was
    // there.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // The rewrite in _f is made for the caller's sake: where the caller reads N, may skip the
        // call or uses a fast call, _f keeps its two retlw lines.
        EXPECT_EQ(optimize(c.body), c.after);
    }
}

// movff x,a; movff a,b with W and Z, N dead: movf x,w; movwf a; movwf b.
TEST_F(AsOpt, CopyChainsThroughW)
{
    // x and y are in access RAM, z is in a bank and out of reach for movf and movwf with the
    // access bit.
    const std::string data = "\tpsect tmp,class=COMRAM,space=1\nx:\tds 8\n\tpsect tmp2,class=COMRAM,space=1\ny:\tds 2\n"
                             "\tpsect far,class=BANK1,space=1\nz:\tds 1\n\tpsect text\n\tglobal fn\nfn:\n";
    // movlw overwrites W, and andlw writes Z and N, so all three are dead behind a case unless it
    // reads them itself.
    const std::string end = "\tmovlw 1\n\tandlw 3\n\tsleep\n";
    const std::string tail = "; movlw 1; andlw 3; sleep";
    // A movff is two words, so a pair takes four. Load and two stores take three, at the price of
    // W, Z and N.
    struct chain_case_t {
        const char *name;
        std::string body, after;
    } cases[] = {
        {"chain", "\tmovff x,x+1\n\tmovff x+1,y\n" + end, "fn:; movf x,w,c; movwf x+1,c; movwf y,c" + tail},
        {"two chains interleaved", "\tmovff x,x+2\n\tmovff x+1,x+3\n\tmovff x+2,y\n\tmovff x+3,y+1\n" + end,
         "fn:; movf x,w,c; movwf x+2,c; movwf y,c; movf x+1,w,c; movwf x+3,c; movwf y+1,c" + tail},
        {"a clear between", "\tmovff x,x+1\n\tclrf x+3,c\n\tmovff x+1,y\n" + end,
         "fn:; movf x,w,c; movwf x+1,c; movwf y,c; clrf x+3,c" + tail},
        {"W read after", "\tmovff x,x+1\n\tmovff x+1,y\n\tmovwf x+4,c\n" + end,
         "fn:; movff x,x+1; movff x+1,y; movwf x+4,c" + tail},
        {"Z read after", "\tmovff x,x+1\n\tmovff x+1,y\n\tbz L\n\tclrf x+4,c\nL:\n" + end,
         "fn:; movff x,x+1; movff x+1,y; bz L; clrf x+4,c; L:" + tail},
        {"volatile source", "\tmovff x,x+1 ;volatile\n\tmovff x+1,y\n" + end,
         "fn:; movff x,x+1; movff x+1,y" + tail},
        {"volatile second copy", "\tmovff x,x+1\n\tmovff x+1,y ;volatile\n" + end,
         "fn:; movff x,x+1; movff x+1,y" + tail},
        {"a label between", "\tmovff x,x+1\nL:\n\tmovff x+1,y\n\tdecfsz x+5,f,c\n\tgoto L\n" + end,
         "fn:; movff x,x+1; L:; movff x+1,y; decfsz x+5,f,c; goto L" + tail},
        {"a skip before", "\tbtfsc x+5,0,c\n\tmovff x,x+1\n\tmovff x+1,y\n" + end,
         "fn:; btfsc x+5,0,c; movff x,x+1; movff x+1,y" + tail},
        {"target written between", "\tmovff x,x+1\n\tmovff x+3,y\n\tmovff x+1,y\n" + end,
         "fn:; movff x,x+1; movff x+3,y; movff x+1,y" + tail},
        {"target read between", "\tmovff x,x+1\n\tmovff y,x+3\n\tmovff x+1,y\n" + end,
         "fn:; movff x,x+1; movff y,x+3; movff x+1,y" + tail},
        {"middle written between", "\tmovff x,x+1\n\tclrf x+1,c\n\tmovff x+1,y\n" + end,
         "fn:; movff x,x+1; clrf x+1,c; movff x+1,y" + tail},
        {"banked target", "\tmovff x,x+1\n\tmovff x+1,z\n" + end, "fn:; movff x,x+1; movff x+1,z" + tail},
        {"banked source", "\tmovff z,x+1\n\tmovff x+1,y\n" + end, "fn:; movff z,x+1; movff x+1,y" + tail},
        {"to a port", "\tmovff x,x+1\n\tmovff x+1,0F8Ah\n" + end, "fn:; movff x,x+1; movff x+1,3978" + tail},
        {"copy loaded", "\tmovff x,x+1\n\tmovf x+1,w,c\n\tbz L\n\tmovwf x+4,c\nL:\n" + end,
         "fn:; movf x,w,c; movwf x+1,c; bz L; movwf x+4,c; L:" + tail},
        {"copy loaded through the bank", "\tmovff x,x+1\n\tmovf x+1,w,b\n\tmovwf x+4,c\n" + end,
         "fn:; movff x,x+1; movf x+1,w,b; movwf x+4,c" + tail},
        {"copy loaded, volatile", "\tmovff x,x+1\n\tmovf x+1,w,c ;volatile\n\tmovwf x+4,c\n" + end,
         "fn:; movff x,x+1; movf x+1,w,c; movwf x+4,c" + tail},
        {"banked copy loaded", "\tmovff x,z\n\tmovf z,w,b\n\tmovwf x+4,c\n" + end,
         "fn:; movff x,z; movf z,w,b; movwf x+4,c" + tail},
        {"one source twice", "\tmovff x,x+1\n\tclrf x+2,c\n\tmovff x,y\n" + end,
         "fn:; movf x,w,c; movwf x+1,c; movwf y,c; clrf x+2,c" + tail},
        {"one source twice, written between", "\tmovff x,x+1\n\tmovff x+3,x\n\tmovff x,y\n" + end,
         // the first copy stays; the second and third are a chain
         "fn:; movff x,x+1; movf x+3,w,c; movwf x,c; movwf y,c" + tail},
        {"one source twice, W read", "\tmovff x,x+1\n\tmovff x,y\n\tmovwf x+4,c\n" + end,
         "fn:; movff x,x+1; movff x,y; movwf x+4,c" + tail},
        {"one port read twice", "\tmovff 0F81h,x+1\n\tmovff 0F81h,y\n" + end,
         "fn:; movff 3969,x+1; movff 3969,y" + tail},
    };
    // The second store moves up to the first, so the lines between must neither read nor write its
    // target, nor write the byte in the middle. In the chain written over in between, the first
    // movff stays and the next two make a chain of their own. Two reads of one port stay two
    // reads.
    expect_optimized(cases, data);
}

// An FSR loaded by "lfsr i,OBJ; addwf FSRiL,f" from an index byte: a
// reload from the same byte (or a copy of it), the index stepped by one
// since or a constant apart, becomes a step of the low byte, also over a
// loop's back jump. Not for another object or index, after a step of the
// FSR, another write of the index, a call, a write through a pointer that
// may reach the index, nor while the flags of the add are read.
TEST_F(AsOpt, IndexedLoadStepped)
{
    // "own" shares the psect of the objects, while idx, its copy cp and the result v do not.
    const std::string data = "\tpsect arr,class=COMRAM,space=1\nobj:\tds 8\nobj2:\tds 8\nown:\tds 1\n"
                             "\tpsect vars,class=COMRAM,space=1\nidx:\tds 1\ncp:\tds 1\nv:\tds 1\n"
                             "\tpsect text\n\tglobal fn\nfn:\n";
    // FSR0 gets the address o + index + k; without k the addlw is left out.
    const auto at = [](const char *index, const char *k = nullptr, const char *o = "obj") {
        return std::string("\tmovf ") + index + ",w,c\n" + (k ? std::string("\taddlw ") + k + "\n" : "") +
               "\tlfsr 0," + o + "\n\taddwf 0FE9h,f,c\n";
    };
    // One read through FSR0; its addwf makes the flags of the load dead.
    const std::string use = "\tmovf 0FEFh,w,c\n\taddwf v,f,c\n";
    // Writes through FSR0, so a wrong pointer would matter, then overwrites W and the flags.
    const std::string end = "\tmovlw 5\n\tmovwf 0FEFh,c\n\tmovlw 1\n\taddlw 0\n\tsleep\n";
    const std::string tail = "; movlw 5; movwf indf0,c; movlw 1; addlw 0; sleep";
    // The first load and its use, which stay in each of these texts.
    const std::string first = "fn:; movf idx,w,c; lfsr 0,obj; addwf fsr0l,f,c; movf indf0,w,c; addwf v,f,c";
    // From idx - 2 to idx + 1 is a step of 3, "movlw 3; addwf fsr0l,f"; a step of 1 is a plain
    // incf or decf. When idx itself is decremented between the loads, the pointer follows by one.
    // cp counts as idx as long as it was copied from it and neither has changed in a way that
    // parts them.
    const struct {
        const char *name;
        std::string body, after;
    } cases[] = {
        {"same index", at("idx") + use + at("idx") + end, first + tail},
        {"one on", at("idx") + use + at("idx", "1") + end,
         first + "; incf fsr0l,f,c" + tail},
        {"index stepped down", at("idx") + use + "\tdecf idx,f,c\n" + at("idx") + end,
         first + "; decf idx,f,c; decf fsr0l,f,c" + tail},
        {"three on, the low byte wrapping", at("idx", "-2") + use + at("idx", "1") + end,
         "fn:; movf idx,w,c; addlw -2; lfsr 0,obj; addwf fsr0l,f,c; movf indf0,w,c; addwf v,f,c"
         "; movlw 3; addwf fsr0l,f,c" + tail},
        {"from a copy of the index", at("idx") + "\tmovwf cp,c\n" + use + at("cp") + end,
         "fn:; movf idx,w,c; lfsr 0,obj; addwf fsr0l,f,c; movwf cp,c; movf indf0,w,c; addwf v,f,c" + tail},
        {"the index written over, its copy kept", at("idx") + "\tmovff idx,cp\n\tclrf idx,c\n" + use + at("cp") + end,
         "fn:; movf idx,w,c; lfsr 0,obj; addwf fsr0l,f,c; movwf cp,c; clrf idx,c; movf indf0,w,c; addwf v,f,c" +
             tail},
        {"loop stepping the index down",
         at("idx") + "L:\n\tmovf idx,w,c\n\tbz X\n" + at("idx", "-1") + use + "\tdecf idx,f,c\n\tbra L\nX:\n" + end,
         "fn:; movf idx,w,c; lfsr 0,obj; addwf fsr0l,f,c; L:; movf idx,w,c; bz X; decf fsr0l,f,c"
         "; movf indf0,w,c; addwf v,f,c; decf idx,f,c; bra L; X:" + tail},
        {"W read after", at("idx") + use + at("idx", "1") + "\tmovwf cp,c\n" + end,
         first + "; movf idx,w,c; addlw 1; incf fsr0l,f,c; movwf cp,c" + tail},
        {"W read after, three on", at("idx") + use + at("idx", "3") + "\tmovwf cp,c\n" + end,
         first + "; movf idx,w,c; addlw 3; lfsr 0,obj; addwf fsr0l,f,c; movwf cp,c" + tail},
        {"another object", at("idx") + use + at("idx", nullptr, "obj2") + end,
         first + "; movf idx,w,c; lfsr 0,obj2; addwf fsr0l,f,c" + tail},
        {"another index", at("idx") + use + at("cp") + end, first + "; movf cp,w,c; lfsr 0,obj; addwf fsr0l,f,c" + tail},
        {"the index written", at("idx") + use + "\tmovff v,idx\n" + at("idx") + end,
         first + "; movf v,w,c; movwf idx,c; lfsr 0,obj; addwf fsr0l,f,c" + tail},
        {"the index stepped on a skip", at("idx") + use + "\tbtfsc v,0,c\n\tdecf idx,f,c\n" + at("idx") + end,
         first + "; btfsc v,0,c; decf idx,f,c; movf idx,w,c; lfsr 0,obj; addwf fsr0l,f,c" + tail},
        {"the FSR stepped", at("idx") + "\tmovf 0FEEh,w,c\n\taddwf v,f,c\n" + at("idx") + end,
         // (the step back of the reload of one block, the high byte set again)
         "fn:; movf idx,w,c; lfsr 0,obj; addwf fsr0l,f,c; movf postinc0,w,c; addwf v,f,c"
         "; decf fsr0l,f,c; movlw high obj; movwf fsr0h,c" + tail},
        {"a call", at("idx") + use + "\tcall ext\n" + at("idx") + end,
         first + "; call ext; movf idx,w,c; lfsr 0,obj; addwf fsr0l,f,c" + tail},
        {"the flags of the add read", at("idx") + use + at("idx") + "\tbc X\n\tclrf v,c\nX:\n" + end,
         first + "; movf idx,w,c; lfsr 0,obj; addwf fsr0l,f,c; bc X; clrf v,c; X:" + tail},
        {"a write into the object, the index apart",
         at("idx") + "\tmovf idx,w,c\n\tlfsr 2,obj\n\taddwf 0FD9h,f,c\n\tmovff v,0FDFh\n" + at("idx") + end,
         "fn:; movf idx,w,c; lfsr 0,obj; addwf fsr0l,f,c; lfsr 2,obj; addwf fsr2l,f,c; movff v,indf2" + tail},
        {"a write into the object, the index in its psect",
         at("own") + "\tmovf own,w,c\n\tlfsr 2,obj\n\taddwf 0FD9h,f,c\n\tmovff v,0FDFh\n" + at("own") + end,
         "fn:; movf own,w,c; lfsr 0,obj; addwf fsr0l,f,c; lfsr 2,obj; addwf fsr2l,f,c; movff v,indf2"
         "; movf own,w,c; lfsr 0,obj; addwf fsr0l,f,c" + tail},
        {"a join, the other way another index",
         at("idx") + "\tbtfsc v,0,c\n\tbra J\n" + at("cp") + "J:\n" + use + at("idx") + end,
         "fn:; movf idx,w,c; lfsr 0,obj; addwf fsr0l,f,c; btfsc v,0,c; bra J; movf cp,w,c; lfsr 0,obj"
         "; addwf fsr0l,f,c; J:; movf indf0,w,c; addwf v,f,c; movf idx,w,c; lfsr 0,obj; addwf fsr0l,f,c" + tail},
    };
    // W read after the load: a step of one by incf leaves W alone, so "movf idx,w; addlw 1" can
    // stay for the reader while the lfsr goes. A step of 3 needs W for the literal, and there the
    // whole load stays.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // In the loop FSR0 enters at obj + idx, is stepped to idx - 1 for the read, and then idx
        // is decremented. At the back jump pointer and index agree again, so the fact holds at L
        // on both ways in. A join with a load from cp has no such agreement.
        EXPECT_EQ(optimize(data + c.body), c.after);
    }
}

// A multiply of a byte by a literal again, the product still holding it:
// the multiply goes, and the load of W before it while nothing reads that
// W. Not after a write of the byte or of the product, another multiply, a
// call that multiplies, nor for another byte or literal.
TEST_F(AsOpt, ProductKept)
{
    // Two index bytes and a result byte, all in access RAM.
    const std::string data = "\tpsect vars,class=COMRAM,space=1\nrow:\tds 1\ncol:\tds 1\nv:\tds 1\n"
                             "\tpsect text\n\tglobal fn\nfn:\n";
    // v = row * 8 + col, the low byte of the product. The load of col overwrites W, so the W that
    // held row is not read past the multiply.
    const std::string index = "\tmovf row,w,c\n\tmullw 8\n\tmovf col,w,c\n\taddwf 0FF3h,w,c\n\tmovwf v,c\n";
    // The first computation as it is listed; it stays whole.
    const std::string first = "fn:; movf row,w,c; mullw 8; movf col,w,c; addwf prodl,w,c; movwf v,c";
    // Makes W and the flags dead at the end.
    const std::string end = "\tmovlw 1\n\taddlw 0\n\tsleep\n";
    const std::string tail = "; movlw 1; addlw 0; sleep";
    // The whole second computation, for the cases in which the product is lost.
    const std::string again = "; movf row,w,c; mullw 8; movf col,w,c; addwf prodl,w,c; movwf v,c";
    // Both routines stand behind the sleep. A case calls one of them, and the label of the other,
    // without a reference, is not in the listing, though its code is.
    const std::string sub = "sub:\n\tmovwf col,c\n\treturn\nmul:\n\tmullw 3\n\treturn\n";
    // When the product still holds row * 8, the second run starts with "movf col,w": the mullw
    // goes, and so does the load of row that fed it. Where W is stored right behind the multiply,
    // the load stays and the mullw alone goes.
    const struct {
        const char *name;
        std::string body, after;
    } cases[] = {
        {"again", index + "\tincf col,f,c\n" + index + end,
         first + "; incf col,f,c; movf col,w,c; addwf prodl,w,c; movwf v,c" + tail},
        {"again, W read", index + "\tmovf row,w,c\n\tmullw 8\n\tmovwf col,c\n" + end,
         first + "; movf row,w,c; movwf col,c" + tail},
        {"over a call that does not multiply", index + "\tcall sub\n" + index + end + sub,
         first + "; call sub; movf col,w,c; addwf prodl,w,c; movwf v,c" + tail + "; sub:; movwf col,c; return"},
        {"over a call that multiplies", index + "\tcall mul\n" + index + end + sub,
         first + "; call mul" + again + tail + "; movwf col,c; return; mul:; mullw 3; return"},
        {"over a call of a routine that calls one that multiplies",
         index + "\tcall outer\n" + index + end + "outer:\n\tcall mul\n\tnop\n\treturn\nmul:\n\tmullw 3\n\treturn\n",
         first + "; call outer" + again + tail + "; outer:; call mul; nop; return; mul:; mullw 3; return"},
        {"the byte written", index + "\tincf row,f,c\n" + index + end, first + "; incf row,f,c" + again + tail},
        {"the product written", index + "\tclrf 0FF3h,c\n" + index + end, first + "; clrf prodl,c" + again + tail},
        {"another multiply", index + "\tmovf col,w,c\n\tmulwf v,c\n" + index + end,
         first + "; movf col,w,c; mulwf v,c" + again + tail},
        {"another literal", index + "\tmovf row,w,c\n\tmullw 6\n\tmovff 0FF3h,v\n" + end,
         first + "; movf row,w,c; mullw 6; movff prodl,v" + tail},
        {"another byte", index + "\tmovf col,w,c\n\tmullw 8\n\tmovff 0FF3h,v\n" + end,
         first + "; movf col,w,c; mullw 8; movff prodl,v" + tail},
        {"a join, one way multiplying another byte",
         index + "\tbtfsc v,0,c\n\tbra J\n\tmovf col,w,c\n\tmullw 8\nJ:\n" + index + end,
         first + "; btfsc v,0,c; bra J; movf col,w,c; mullw 8; J:" + again + tail},
    };
    // The product is tied to the byte and the literal, so an incf of row, a write of prodl, or a
    // multiply of anything else ends it. Calls are followed: sub does not multiply, mul does, and
    // outer does through its call of mul. At a join both ways have to bring the same product.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        EXPECT_EQ(optimize(data + c.body), c.after);
    }
}

// A byte of the software stack's frame stored from a scratch byte and
// loaded back into it a few lines on: the load goes while only literals and
// other frame bytes lie between. Not for another byte stored there since,
// the scratch byte written, another pointer or one other than fsr1, the
// pointer moved, a join, a store that may be skipped, an offset not known,
// or a variable that a pointer may reach. A load into another scratch byte
// takes the byte stored, while that holds it.
TEST_F(AsOpt, FrameReloads)
{
    const std::string data = "PLUSW1 equ 0FE3h\nPLUSW2 equ 0FDBh\nFSR1L equ 0FE1h\n"
                             "\tpsect temp,class=COMRAM,space=1\nbtemp:\tds 4\n??_f:\tds 2\nx:\tds 2\n"
                             "\tpsect text\n\tglobal fn\nfn:\n";
    // The listing of the equates and the label in front of each expected text.
    const std::string shown = "PLUSW1          equ 4067; PLUSW2          equ 4059; FSR1L           equ 4065; fn:; ";
    // Stores two scratch bytes at FSR1 - 4 and FSR1 - 3: PLUSW1 adds W to FSR1 as a signed offset.
    // After this the frame and the scratch bytes hold the same values.
    const std::string stores = "\tmovlw -4\n\tmovff btemp,PLUSW1\n\tmovlw -3\n\tmovff btemp+1,PLUSW1\n";
    // The same stores as they are listed.
    const std::string stored = "movlw -4; movff btemp,plusw1; movlw -3; movff btemp+1,plusw1; ";
    // Reads both scratch bytes, so each must hold the right value here; the return takes no W.
    const std::string use = "\tmovf btemp,w,c\n\taddwf btemp+1,w,c\n\tmovwf x,c\n\treturn ;funcret nw\n";
    const std::string used = "movf btemp,w,c; addwf btemp+1,w,c; movwf x,c; return";
    // "movlw -4; movff PLUSW1,btemp" behind the stores writes back what btemp still holds, and
    // both lines go. A load into btemp+2 is served from btemp without the frame. If the scratch
    // byte was changed by an incf, or the frame byte was stored from x since, the load has to
    // stay.
    struct frame_case_t {
        const char *name;
        std::string body, after;
    } cases[] = {
        {"both bytes back", stores + "\tmovlw -4\n\tmovff PLUSW1,btemp\n\tmovlw -3\n\tmovff PLUSW1,btemp+1\n" + use,
         stored + used},
        {"the second byte first",
         stores + "\tmovlw -3\n\tmovff PLUSW1,btemp+1\n\tmovlw -4\n\tmovff PLUSW1,btemp\n" + use, stored + used},
        {"a temporary",
         "\tmovlw 2\n\tmovff ??_f,PLUSW1\n\tmovlw 2\n\tmovff PLUSW1,??_f\n\tmovf ??_f,w,c\n\tmovwf x,c\n"
         "\treturn ;funcret nw\n",
         "movlw 2; movff ??_f,plusw1; movf ??_f,w,c; movwf x,c; return"},
        {"another byte stored there since",
         stores + "\tmovlw -4\n\tmovff x,PLUSW1\n\tmovlw -4\n\tmovff PLUSW1,btemp\n" + use,
         stored + "movlw -4; movff x,plusw1; movff plusw1,btemp; " + used},
        {"the scratch byte loaded from another offset",
         stores + "\tmovlw -3\n\tmovff PLUSW1,btemp\n\tmovlw -4\n\tmovff PLUSW1,btemp\n" + use,
         stored + "movff btemp+1,btemp; movlw -4; movff plusw1,btemp; " + used},
        {"the scratch byte changed",
         stores + "\tincf btemp,f,c\n\tmovlw -4\n\tmovff PLUSW1,btemp\n" + use,
         stored + "incf btemp,f,c; movlw -4; movff plusw1,btemp; " + used},
        {"another pointer", stores + "\tmovlw -4\n\tmovff PLUSW2,btemp\n" + use,
         stored + "movlw -4; movff plusw2,btemp; " + used},
        {"a pointer other than the stack's",
         "\tmovlw -4\n\tmovff btemp,PLUSW2\n\tmovlw -4\n\tmovff PLUSW2,btemp\n" + use,
         "movlw -4; movff btemp,plusw2; movff plusw2,btemp; " + used},
        {"the pointer moved", stores + "\tincf FSR1L,f,c\n\tmovlw -4\n\tmovff PLUSW1,btemp\n" + use,
         stored + "incf fsr1l,f,c; movlw -4; movff plusw1,btemp; " + used},
        {"a join", "\tbtfsc x,1,c\n\tbra L\n" + stores + "L:\n\tmovlw -4\n\tmovff PLUSW1,btemp\n" + use,
         "btfsc x,1,c; bra L; " + stored + "L:; movlw -4; movff plusw1,btemp; " + used},
        {"a store that may be skipped",
         "\tbtfsc x,0,c\n\tmovlw -4\n\tmovff btemp,PLUSW1\n\tmovlw -4\n\tmovff PLUSW1,btemp\n" + use,
         "btfsc x,0,c; movlw -4; movff btemp,plusw1; movlw -4; movff plusw1,btemp; " + used},
        {"an offset not known",
         "\tmovf x,w,c\n\tmovff btemp,PLUSW1\n\tmovlw -4\n\tmovff PLUSW1,btemp\n" + use,
         "movf x,w,c; movff btemp,plusw1; movlw -4; movff plusw1,btemp; " + used},
        {"a variable back",
         "\tmovlw -4\n\tmovff x,PLUSW1\n\tmovlw -4\n\tmovff PLUSW1,x\n\tmovf x,w,c\n\tmovwf x+1,c\n"
         "\treturn ;funcret nw\n",
         "movlw -4; movff x,plusw1; movff plusw1,x; movf x,w,c; movwf x+1,c; return"},
        {"into another scratch byte", stores + "\tmovlw -4\n\tmovff PLUSW1,btemp+2\n\tmovf btemp+2,w,c\n" + use,
         stored + "movf btemp,w,c; movwf btemp+2,c; " + used},
        {"into another scratch byte, W read",
         stores + "\tmovlw -4\n\tmovff PLUSW1,btemp+2\n\tmovwf btemp+3,c\n" + use,
         stored + "movlw -4; movff btemp,btemp+2; movwf btemp+3,c; " + used},
        {"into another scratch byte, its source written",
         stores + "\tmovlw -3\n\tmovff PLUSW1,btemp\n\tmovlw -4\n\tmovff PLUSW1,btemp+2\n" + use,
         stored + "movff btemp+1,btemp; movlw -4; movff plusw1,btemp+2; " + used},
        {"a variable into a scratch byte",
         "\tmovlw -4\n\tmovff x,PLUSW1\n\tmovlw -4\n\tmovff PLUSW1,btemp+2\n\tmovf btemp+2,w,c\n\tmovwf x+1,c\n"
         "\treturn ;funcret nw\n",
         "movlw -4; movff x,plusw1; movff plusw1,btemp+2; movf btemp+2,w,c; movwf x+1,c; return"},
    };
    // W is the address here, so a repeated "movlw -4" goes when W already holds it, as the listing
    // without a second movlw shows. With the offset taken from x, or the movlw behind a skip, it
    // is not known which frame byte was written, and the later load stays.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // A load that stays can still be changed: one from offset -3 into btemp takes btemp+1,
        // which was stored there, and so becomes "movff btemp+1,btemp".
        EXPECT_EQ(optimize(data + c.body), shown + c.after);
    }
}
