// The inliner of -O: which calls are replaced by copies, what the copies
// look like, and which callees the driver's step keeps or empties.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "asinline.h"
#include "asopt.h"
#include "enc_fixture.h"

namespace {

// A caller "text" whose _main calls _f, and a callee psect per entry of
// the source.
const char *MAIN = "\tpsect text,class=CODE\n_main:\n\tcall _f\n\tsleep\n__end_of_main:\n";

// Builds one callee psect as text. The flags go straight after class=CODE, so a non-empty list
// must start with its comma, and the body must bring its own tabs and newlines. With the name "g"
// the result is psect text_g holding the global label _g, the body and __end_of_g.
std::string callee(const char *flags, const char *body, const char *name = "f")
{
    return std::string("\tpsect text_") + name + ",class=CODE" + flags + "\n\tglobal _" + name + "\n_" + name +
           ":\n" + body + "__end_of_" + name + ":\n";
}

class AsInline : public EncTest {
protected:
    // The optimiser, the inliner and the warning level keep their state outside the fixture, so
    // all three are set anew here. Otherwise label numbers and options from an earlier case would
    // show in the next one.
    void SetUp() override
    {
        EncTest::SetUp();
        opt_reset();
        inline_reset();
        set_warnlevel(-9);
    }
    // Undoes SetUp in reverse order. Tests with a table of cases call TearDown and then SetUp
    // themselves at the top of each round, because gtest has already run SetUp once, so the pair
    // must be repeatable within one test.
    void TearDown() override
    {
        set_warnlevel(0);
        inline_reset();
        opt_reset();
        EncTest::TearDown();
    }
    // The driver's inlining step over the source; the code psects left.
    std::vector<as_symbol_t *> inline_source(const std::string &text, bool auto_inline = false,
                                             std::vector<const char *> kept = {})
    {
        // The options are put straight into the globals here, without a command line;
        // DriverSwitches covers the way through as_options and as_optimize.
        as_drv.optimize = true;
        parse(text);
        opt_state.enabled = true;
        inline_opts.auto_inline = auto_inline;
        inline_opts.kept = kept;
        std::vector<as_symbol_t *> code;
        // Psects are chosen by the substring "text" in their names and not by their class. That is
        // how the DATA psect text_f in CallsThatStay reaches the inliner and can be turned down
        // there.
        for (as_psectlist_t *pl : as_model.psects)
            if (pl->pl_psect->s_name && strstr(pl->pl_psect->s_name, "text"))
                code.push_back(pl->pl_psect);
        // The inliner takes emptied psects out of this same vector, so the returned list shows
        // what is left and has() can tell a removed callee from a kept one.
        inline_run(code);
        return code;
    }
    // Callers use the result without a null check, so pass the name of a psect that the parsed
    // source defines.
    static as_symbol_t *psect(const char *name)
    {
        return sym_lookup(name, AS_SYM_PSECT);
    }
    // The psect's nodes as "movlw 5; L: ; goto L".
    static std::string text(const char *name = "text") { return enc_psectText(name); }
    static bool has(const std::vector<as_symbol_t *> &code, const char *name)
    {
        for (as_symbol_t *ps : code)
            if (strcmp(ps->s_name, name) == 0)
                return true;
        return false;
    }
    // The function name includes its underscore: "_f" looks for _inlined$_f. The result is -1 when
    // there is no such symbol, which cannot be confused with the values 1 and 3 that the tests
    // expect.
    static int64_t inlined_value(const char *function)
    {
        // The symbols have to be defined from the inliner's results first; the search below would
        // otherwise find nothing.
        sym_define_inlined();
        as_symbol_t *s = sym_find((std::string("_inlined$") + function).c_str());
        return s ? s->s_value.v_offs : -1;
    }
};

// Two numberings show up in the expected texts. A copy is framed by a pair of iL labels, iL1
// before it and iL2 after it, while a label inside takes the number of the copy as a prefix: B1
// becomes i1LB1 and _f becomes i1L_f in the first copy. Returns turn into jumps to the closing iL
// label.
TEST_F(AsInline, CopiesOfBodies)
{
    const struct {
        const char *name;
        std::string callee;
        const char *main; // the caller afterwards
    } cases[] = {
        {"return becomes a goto past the copy", callee(",inline", "\tincf 20h,f,c\n\treturn\n"),
         "_main:; iL1:; i1L_f:; incf 32,f,c; goto iL2; iL2:; sleep; __end_of_main:"},
        {"retlw becomes movlw and a goto", callee(",inline", "\tretlw 5\n"),
         "_main:; iL1:; i1L_f:; movlw 5; goto iL2; iL2:; sleep; __end_of_main:"},
        {"an indirect return stays", callee(",inline", "\treturn\t;indir\n"),
         "_main:; iL1:; i1L_f:; return; iL2:; sleep; __end_of_main:"},
        {"jumps back and forward aim at the copies",
         callee(",inline", "B1:\n\tdecfsz 20h,f,c\n\tbra B1\n\tbz F1\n\tincf 21h,f,c\nF1:\n\treturn\n"),
         "_main:; iL1:; i1L_f:; i1LB1:; decfsz 32,f,c; bra i1LB1; bz i1LF1; incf 33,f,c; i1LF1:; goto iL2; iL2:; "
         "sleep; __end_of_main:"},
        {"a call of its own label goes to the copy", callee(",inline", "\tcall L2\n\treturn\nL2:\n\treturn\n"),
         "_main:; iL1:; i1L_f:; call i1LL2; goto iL2; i1LL2:; goto iL2; iL2:; sleep; __end_of_main:"},
    };
    // A fresh state for each case also restarts the label counters, so the expected texts can all
    // begin at iL1 and i1L.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        inline_source(std::string(MAIN) + c.callee);
        EXPECT_EQ(text(), c.main);
        EXPECT_EQ(all_messages(), "");
    }
}

// Callees and calls that stay as they are; each with whether 1433 is due.
TEST_F(AsInline, CallsThatStay)
{
    // A warning is due when the callee asks for inlining but its body or psect rules it out. None
    // is due when nothing was asked for, or when the obstacle is the call or the caller. The retlw
    // case shows why bodies are judged: a retlw becomes two instructions, movlw and goto, while
    // btfsc skips just one, so the goto would run even when the skip was taken.
    const struct {
        const char *name;
        std::string source;
        bool warned;
    } cases[] = {
        {"an rcall in the body", std::string(MAIN) + callee(",inline", "\trcall _g\n\treturn\n_g:\n\treturn\n"), true},
        {"retfie", std::string(MAIN) + callee(",inline", "\tretfie\n"), true},
        {"a fast return", std::string(MAIN) + callee(",inline", "\treturn 1\n"), true},
        {"a retlw that a skip may pass over", std::string(MAIN) + callee(",inline", "\tbtfsc 20h,0,c\n\tretlw 1\n\tretlw 2\n"),
         true},
        {"a jump to a global label", std::string(MAIN) + callee(",inline", "\tglobal G\n\tbra G\nG:\n\treturn\n"), true},
        {"ds in the body", std::string(MAIN) + callee(",inline", "\tds 2\n\treturn\n"), true},
        {"no end label", "\tpsect text,class=CODE\n_main:\n\tcall _f\n\tsleep\n__end_of_main:\n"
                         "\tpsect text_f,class=CODE,inline\n_f:\n\treturn\n", true},
        {"not a CODE psect", std::string(MAIN) + "\tpsect text_f,class=DATA,inline\n_f:\n\treturn\n__end_of_f:\n", true},
        {"an optim list without pa", std::string(MAIN) + callee(",optim=inline:jump", "\treturn\n"), true},
        {"no inline flag", std::string(MAIN) + callee("", "\treturn\n"), false},
        {"a call after a skip",
         "\tpsect text,class=CODE\n_main:\n\tbtfsc 20h,0,c\n\tcall _f\n\tsleep\n__end_of_main:\n" +
             callee(",inline", "\treturn\n"),
         false},
        {"a call into the middle", "\tpsect text,class=CODE\n_main:\n\tcall _g\n\tsleep\n__end_of_main:\n" +
                                       callee(",inline", "\tincf 20h,f,c\n\tglobal _g\n_g:\n\treturn\n"),
         false},
        {"a caller without an end label",
         "\tpsect text,class=CODE\n_main:\n\tcall _f\n\tsleep\n" + callee(",inline", "\treturn\n"), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        inline_source(c.source);
        // The search stops at the underscore because one of the cases calls _g and the others call
        // _f.
        EXPECT_NE(text().find("call _"), std::string::npos) << text();
        EXPECT_EQ(count(1433), c.warned ? 1 : 0) << all_messages();
        if (c.warned) {
            EXPECT_NE(all_messages().find("function \"_f\" could not be inlined"), std::string::npos);
        }
    }
}

TEST_F(AsInline, WarningAtTheFunctionLabel)
{
    inline_source(std::string(MAIN) + callee(",inline", "\trcall _f\n\treturn\n"));
    ASSERT_EQ(count(1433), 1);
    // the label _f is on line 8 of the source
    EXPECT_NE(all_messages().find(": 8: (1433)"), std::string::npos) << all_messages();
}

TEST_F(AsInline, AutoInlineBySize)
{
    // movlw and movwf are 4 bytes, the return makes 6; one more movwf 8
    const std::string small = callee("", "\tmovlw 1\n\tmovwf 20h,c\n\treturn\n");
    // Neither callee has the inline flag, so size decides: the 6 bytes of the small one are
    // accepted and the 8 bytes of this one are too many.
    const std::string big = callee("", "\tmovlw 1\n\tmovwf 20h,c\n\tmovwf 21h,c\n\treturn\n");
    std::vector<as_symbol_t *> code = inline_source(std::string(MAIN) + small, true);
    EXPECT_EQ(text(), "_main:; iL1:; i1L_f:; movlw 1; movwf 32,c; goto iL2; iL2:; sleep; __end_of_main:");
    // A callee inlined for its size alone keeps its psect and its whole body, although a copy now
    // stands in the caller.
    EXPECT_TRUE(psect("text_f")->s_psect.p_keep);
    EXPECT_TRUE(has(code, "text_f"));
    EXPECT_EQ(text("text_f"), "_f:; movlw 1; movwf 32,c; return; __end_of_f:");
    // The value is 3 where the function was copied and its body remains, and 1 where the body was
    // emptied, as RemovalOfInlinedPsects shows.
    EXPECT_EQ(inlined_value("_f"), 3);

    TearDown();
    SetUp();
    inline_source(std::string(MAIN) + big, true);
    EXPECT_EQ(text(), "_main:; call _f; sleep; __end_of_main:");

    TearDown();
    SetUp();
    // The small callee again, now with automatic inlining off: being short is not enough without
    // the flag or the option.
    inline_source(std::string(MAIN) + small, false);
    EXPECT_EQ(text(), "_main:; call _f; sleep; __end_of_main:");
}

TEST_F(AsInline, NestedInlineCallsNeedASecondWalk)
{
    const std::string source = std::string(MAIN) + callee(",inline", "\tcall _g\n\treturn\n") +
                               callee(",inline", "\tincf 20h,f,c\n\treturn\n", "g");
    // The copy of _f sits between iL1 and iL2 and brings a call of _g with it. Replacing that call
    // takes the next pair, iL3 and iL4, and the prefix i2L. The return of _g therefore goes to
    // iL4, inside the outer copy, and the return of _f goes to iL2.
    inline_source(source);
    EXPECT_EQ(text(), "_main:; iL1:; i1L_f:; iL3:; i2L_g:; incf 32,f,c; goto iL4; iL4:; goto iL2; iL2:; sleep; "
                      "__end_of_main:");
    EXPECT_EQ(all_messages(), "");
}

TEST_F(AsInline, MutualRecursionStops)
{
    // Copying would go on without end here. Each call of _f brings two calls of _g, so one round
    // through both functions doubles the open calls when _g calls _f once and makes four of each
    // when it calls twice.
    for (const char *twice : {"", "\tcall _f\n"}) {
        SCOPED_TRACE(*twice ? "g calls f twice" : "g calls f once");
        TearDown();
        SetUp();
        const std::string source = std::string(MAIN) + callee(",inline", "\tcall _g\n\tcall _g\n\treturn\n") +
                                   callee(",inline", (std::string("\tcall _f\n") + twice + "\treturn\n").c_str(), "g");
        inline_source(source);
        // Message 2107 must come exactly once, however many calls are still open when the inliner
        // gives up.
        EXPECT_EQ(count(2107), 1) << all_messages();
        // Bounds the work and not just the outcome: the node counter shows that copying stopped
        // early enough.
        EXPECT_LT(as_model.node_ids, 200000u);
    }
}

TEST_F(AsInline, RemovalOfInlinedPsects)
{
    // The body has a second global label and the plain label LOOP, so the checks below can tell
    // which labels outlive the removal.
    const std::string body = "\tglobal _f_entry\n_f_entry:\nLOOP:\n\tdecfsz 20h,f,c\n\tbra LOOP\n\treturn\n";
    std::vector<as_symbol_t *> code = inline_source(std::string(MAIN) + callee(",inline", body.c_str()));
    EXPECT_FALSE(has(code, "text_f"));
    // the global "_" labels and the end label stay
    EXPECT_EQ(text("text_f"), "_f:; _f_entry:; __end_of_f:");
    EXPECT_EQ(inlined_value("_f"), 1);

    // the labels around a copy inside the removed psect stay too, a label
    // that is not global goes
    TearDown();
    SetUp();
    // This text_f is written out by hand without a global directive, so its label _f goes, whereas
    // _g, made global by callee(), stays. The psect also comes before its caller and receives the
    // copy of _g first, which is why iL1 and iL2 are left in it.
    code = inline_source("\tpsect text_f,class=CODE,inline\n_f:\n\tcall _g\n\treturn\n__end_of_f:\n" +
                         callee(",inline", "\tincf 20h,f,c\n\treturn\n", "g") + MAIN);
    EXPECT_EQ(text("text_f"), "iL1:; iL2:; __end_of_f:");
    EXPECT_EQ(text("text_g"), "_g:; __end_of_g:");
    EXPECT_FALSE(has(code, "text_f"));
    EXPECT_FALSE(has(code, "text_g"));

    // In each of these cases something besides the inlined call still needs the function, so the
    // copy is made but the original psect must survive unchanged.
    const struct {
        const char *name;
        std::string extra;         // another psect
        std::vector<const char *> kept; // -B
    } kept_cases[] = {
        {"-B of a label inside", "", {"LOOP"}},
        {"a goto from elsewhere", "\tpsect text_h,class=CODE\n\tgoto _f_entry\n", {}},
        {"its address in data", "\tpsect text_h,class=CODE\n\tdw _f\n", {}},
        {"its address in an operand", "\tpsect text_h,class=CODE\n\tmovlw low(_f)\n", {}},
    };
    for (const auto &c : kept_cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        code = inline_source(std::string(MAIN) + callee(",inline", body.c_str()) + c.extra, false, c.kept);
        // Being kept does not prevent inlining: the caller has its copy of the loop all the same.
        EXPECT_NE(text().find("i1LLOOP:"), std::string::npos) << text();
        EXPECT_TRUE(has(code, "text_f"));
        EXPECT_EQ(text("text_f"), "_f:; _f_entry:; LOOP:; decfsz 32,f,c; bra LOOP; return; __end_of_f:");
        EXPECT_EQ(inlined_value("_f"), 3);
    }
}

TEST_F(AsInline, InlinedSymbolInTheObject)
{
    inline_source(std::string(MAIN) + callee(",inline", "\tincf 20h,f,c\n\treturn\n"));
    encode();
    const std::string dump = round_trip();
    const size_t at = dump.find("_inlined$_f");
    ASSERT_NE(at, std::string::npos) << dump;
    EXPECT_EQ(all_messages(), "");
    EXPECT_EQ(dump.substr(at, dump.find('\n', at) - at), "_inlined$_f NULTY    0x00000001 GLOBAL \t(abs) \tnone");
    // incf, the goto past the copy as a bra, sleep
    EXPECT_EQ(words("text"), "2A20 D000 0003");
}

// A psect first judged as a caller (loosely) is still judged strictly when
// it is called: its retfie keeps it from being copied.
TEST_F(AsInline, LooseAndStrictVerdictsApart)
{
    // The order matters. Psect text_g comes first and is walked as the caller of _h, and only
    // later does the copied body of _f bring a call of _g that needs a verdict on it as a callee.
    const std::string source = callee(",inline", "\tcall _h\n\tretfie\n", "g") + MAIN +
                               callee(",inline", "\tcall _g\n\treturn\n", "f") +
                               callee("", "\treturn\n", "h");
    inline_source(source);
    EXPECT_EQ(count(1433), 1) << all_messages();
    EXPECT_NE(all_messages().find("\"_g\""), std::string::npos);
    EXPECT_EQ(text().find("retfie"), std::string::npos) << text();
}

TEST_F(AsInline, CopiesAreMarkedAndKeepTheCallStack)
{
    inline_source(std::string("\tcallstack 3\n") + MAIN + callee(",inline", "\tmovwf 20h,c\t;volatile\n\treturn\n"));
    as_psectlist_t *pl = psect("text")->s_psect.p_list;
    int marked = 0;
    // The walk starts after the list head and ends at a node without a type. Within it, the next
    // two tests narrow the check to the nodes between _main and its end label.
    for (as_node_t *n = pl->pl_head.n_next; n && n->op_type; n = n->n_next) {
        if (n->n_sym && strcmp(n->n_sym->s_name, "_main") == 0)
            continue;
        if (n->n_sym && strcmp(n->n_sym->s_name, "__end_of_main") == 0)
            break;
        // Skips the caller's own sleep, which has no operand and is no part of the copy. The
        // copied return does not fall under this, since it has become a goto.
        if (n->op_type == TK_NOOPND)
            continue;
        EXPECT_TRUE(n->n_flags & AS_NODE_INLINED) << asmtext_node(n, ASMTEXT_BARE);
        // The depth from the callstack directive must also be on the labels and the goto that the
        // inliner made itself.
        EXPECT_EQ(n->n_callstack, 3u);
        // The volatile mark comes from the comment in the callee's source line and has to travel
        // with the copied instruction.
        if (n->op_type == TK_MOVWF) {
            EXPECT_TRUE(n->n_flags & AS_NODE_VOLATILE);
        }
        marked++;
    }
    EXPECT_EQ(marked, 5); // iL1, the label copy, movwf, goto, iL2
}

// The driver's -O steps with the options of the command line.
TEST_F(AsInline, DriverSwitches)
{
    const std::string inline_f = std::string(MAIN) + callee(",inline", "\tincf 20h,f,c\n\treturn\n");
    const std::string small_f = std::string(MAIN) + callee("", "\tincf 20h,f,c\n\treturn\n");
    // The sources are held by reference, so both strings must outlive the table.
    const struct {
        std::vector<const char *> options;
        const std::string &source;
        bool inlined;
    } cases[] = {
        {{"-O"}, inline_f, true},
        {{"-O", "-no_inline"}, inline_f, false},
        {{"-O", "--opt=space,debug"}, inline_f, false},
        {{"-O"}, small_f, false},
        {{"-O", "-AUTO_INLINE"}, small_f, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.options.back());
        TearDown();
        SetUp();
        std::vector<char *> argv = {const_cast<char *>("aszep18")};
        for (const char *o : c.options)
            argv.push_back(const_cast<char *>(o));
        // The options are read after SetUp has cleared the state and before the source is parsed,
        // the order in which a command line takes effect.
        as_options(static_cast<int>(argv.size()), argv.data());
        parse(c.source);
        as_optimize();
        // Compares two truths: the caller has no call left exactly when the row expects inlining.
        EXPECT_EQ(text().find("call") == std::string::npos, c.inlined) << text();
    }
}

// An input with errors is not optimised: its output goes anyway, and a
// label defined twice kept the flow rules going until the guard stopped
// them.
TEST_F(AsInline, NoOptimisingAfterErrors)
{
    std::vector<char *> argv = {const_cast<char *>("aszep18"), const_cast<char *>("-O")};
    as_options(static_cast<int>(argv.size()), argv.data());
    parse("\tpsect text\nstart:\tmovlw low(s\nstart:\tmotart+3)\n\tgoto start\n");
    // Without a recorded error the zero count below would prove nothing about errors.
    ASSERT_TRUE(alert_has_errors());
    // The guard is created after parsing, so whatever it counts can come only from as_optimize.
    as_drv.guard = loopguard_create(100000);
    as_optimize();
    EXPECT_EQ(loopguard_count(&as_drv.guard), 0u);
}

} // namespace
