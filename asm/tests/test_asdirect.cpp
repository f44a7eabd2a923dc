// The directives: data and space, symbols, psect flags, listing and message
// controls, source positions, function information, conditional assembly,
// code-coverage mode and the SFR predicates.
#include <string>

#include "ascodecov.h"
#include "ascond.h"
#include "asexpr.h"
#include "asgram.h"
#include "asm_fixture.h"
#include "assfr.h"
#include "chip.h"

namespace {

// SFR lines hold a name, a hexadecimal address and a width in bits. There is no PCL line, and
// SfrPredicates depends on that. ConfigTest appends further keys to the end of this text, so it
// must end with a newline and its only section must stay last.
const char *const device_ini =
    "[ZEP18F452]\nARCH=ZEP18\nRAMSIZE=600\nROMSIZE=8000\nPCBITS=14\nBSRBITS=4\nCOMMON=000-07F\n"
    "SFRCOMMON=F80-FFF\nGPRBANKS=080-0FF,100-1FF\nSFRBANKS=F80-FFF\nCFGMEM=300000-30000D\n"
    "USERIDMEM=200000-200007\nSFR=STATUS,FD8,8\nSFR=FSR2L,FD9,8\nSFR=INDF2,FDF,8\nSFR=BSR,FE0,8\n"
    "SFR=FSR1L,FE1,8\nSFR=POSTINC1,FE6,8\nSFR=INDF1,FE7,8\nSFR=WREG,FE8,8\nSFR=TOSL,FFD,8\nSFRFLD=Z,FD8,2,1\n";

// Runs directive text through the real parser and then inspects the nodes, symbols and messages
// left in the global model. A test that parses several independent sources calls reset_all()
// between them, or symbols and nodes of one would show up in the next.
class DirectTest : public AsmTest {
protected:
    void SetUp() override
    {
        AsmTest::SetUp();
        start();
    }
    void TearDown() override
    {
        // The device is detached before it is freed, so the assembler is not left with a pointer
        // to freed memory.
        as_set_device(nullptr);
        if (chip)
            chipinfo_free(chip);
        chip = nullptr;
        // These two modules are not covered by AsmTest::reset().
        sfr_reset();
        codecov_reset();
        AsmTest::TearDown();
    }
    // Sets up what yyparse() needs after a reset. Setting started also keeps lex_all() from
    // initialising the symbol table a second time.
    void start()
    {
        expr_reset();
        macro_init();
        sym_init();
        started = true;
    }
    // Does the work of SetUp() again in the middle of a test. The alert output and error limit are
    // set anew because reset() includes alert_reset(). The chip pointer is not touched, so a loop
    // that calls device() for each row has to free the chip itself.
    void reset_all()
    {
        reset();
        asm_messages.clear();
        set_alert_output(asm_capture);
        set_maxerrors(UINT_MAX);
        codecov_reset();
        start();
    }
    // Overwrites chip without freeing it, so an earlier device must be released first. A failed
    // ASSERT leaves only this helper; the calling test goes on.
    void device()
    {
        chip = chipinfo_find(file("dev.ini", device_ini).c_str(), "ZEP18F452");
        ASSERT_NE(chip, nullptr);
        as_set_device(chip);
    }
    // Returns the parser's result, where 0 means that the input was accepted. A directive with a
    // bad operand still gives 0, so tests look at the messages too.
    int parse(const std::string &text)
    {
        src_add_input(file("t.as", text).c_str());
        return yyparse();
    }
    // Collects the nodes between the list head and its end marker, both excluded. Without an
    // argument it looks at the current psect, so after a source that switches psects only the last
    // one is seen.
    static std::vector<as_node_t *> nodes(as_symbol_t *ps = nullptr)
    {
        std::vector<as_node_t *> out;
        as_psectlist_t *pl = (ps ? ps : as_model.current_psect)->s_psect.p_list;
        for (as_node_t *n = pl->pl_head.n_next; n && n != &pl->pl_end; n = n->n_next)
            out.push_back(n);
        return out;
    }
    // Takes just the constant part of each item's value, in list order.
    static std::vector<int64_t> items(const as_node_t *n)
    {
        std::vector<int64_t> v;
        for (const as_dataitem_t *d = n->n_data; d; d = d->d_next)
            v.push_back(d->d_value.v_offs);
        return v;
    }
    // The sub-operations of the assembled MOVLW nodes.
    static std::vector<int64_t> assembled_literals()
    {
        std::vector<int64_t> v;
        // Nodes switched off by conditional assembly stay in the list with AS_NODE_NOASM set and
        // are passed over here. Tests give each branch its own literal, so the result tells which
        // branches survived.
        for (as_node_t *n : nodes())
            if (n->op_type == TK_MOVLW && !(n->n_flags & AS_NODE_NOASM))
                v.push_back(n->n_op1.o_value.v_offs);
        return v;
    }
    // Owned by the fixture; null while no device is loaded, and freed in TearDown() if still set.
    chip_info_t *chip = nullptr;
};

} // namespace

// A string becomes one item for each character, whatever the item size: db "AB",0 gives 0x41,
// 0x42, 0. In an expression a one-character string is a number, so "A"+1 is 0x42. An empty string
// adds no item and gives 876, and \xff is not decoded but kept as four characters.
TEST_F(DirectTest, DataItems)
{
    struct {
        const char *text;
        uint16_t size;
        std::vector<int64_t> items;
        unsigned message;
    } cases[] = {
        {" db \"AB\",0\n", 1, {0x41, 0x42, 0}, 0},
        {" dw \"A\"\n", 2, {0x41}, 0},
        {" db \"A\"+1, 2\n", 1, {0x42, 2}, 0},
        {" ddw 1,2,3 ; three\n", 4, {1, 2, 3}, 0},
        {" db \"\\\"x\"\n", 1, {'"', 'x'}, 0},
        {" db \"\",1\n", 1, {1}, 876},
        {" db \"\\xff\"\n", 1, {'\\', 'x', 'f', 'f'}, 0},
    };
    for (const auto &c : cases) {
        reset_all();
        EXPECT_EQ(parse(c.text), 0) << c.text;
        // One directive must make one node, however many items it holds.
        auto n = nodes();
        ASSERT_EQ(n.size(), 1u) << c.text << all_messages();
        EXPECT_EQ(n[0]->op_type, TK_DB);
        EXPECT_EQ(n[0]->n_subop, c.size) << c.text;
        EXPECT_EQ(items(n[0]), c.items) << c.text;
        EXPECT_EQ(count(876), c.message == 876 ? 1 : 0) << c.text << all_messages();
    }
}

// A bad operand is reported, yet the node is still made and keeps the value: ds -1 gives 854 and
// holds -1, while the undefined n gives 854 and holds 0.
TEST_F(DirectTest, SpaceOriginAlignment)
{
    struct {
        const char *text;
        uint32_t type;
        unsigned message; // 0 for none
        int64_t value;
    } cases[] = {
        {" ds 4\n", TK_DS, 0, 4},        {" ds n\n", TK_DS, 854, 0},   {" ds -1\n", TK_DS, 854, -1},
        {" org 0\n", TK_ORG, 0, 0},      {" org -2\n", TK_ORG, 855, -2}, {" align 0\n", TK_ALIGN, 856, 0},
        {" align 2\n", TK_ALIGN, 0, 2},
    };
    for (const auto &c : cases) {
        reset_all();
        EXPECT_EQ(parse(c.text), 0) << c.text;
        auto n = nodes();
        ASSERT_EQ(n.size(), 1u) << c.text << all_messages();
        EXPECT_EQ(n[0]->op_type, c.type) << c.text;
        EXPECT_EQ(n[0]->n_op1.o_value.v_offs, c.value) << c.text;
        // ORG and ALIGN carry the value in n_arg as well. That field is compared as unsigned, so
        // org -2 is expected there as 2 to the power of 64, minus 2.
        if (c.type != TK_DS) {
            EXPECT_EQ(n[0]->n_arg, static_cast<uint64_t>(c.value)) << c.text;
        }
        // Checking all three numbers also proves that a row gives none of the other two messages.
        for (unsigned m : {854u, 855u, 856u})
            EXPECT_EQ(count(m), m == c.message ? 1 : 0) << c.text << all_messages();
    }
}

// Repeating an equ with the same value is silent. Changing x from 5 to 6 gives one 845 but still
// takes effect, so the literals are 5, 6 and then 2, the last value that set gave to y.
TEST_F(DirectTest, EquSetAndScope)
{
    EXPECT_EQ(parse("x equ 5\nx equ 5\n movlw x\nx equ 6\n movlw x\ny set 1\ny set 2\n movlw y\n"), 0);
    EXPECT_EQ(count(845), 1) << all_messages();
    EXPECT_EQ(assembled_literals(), (std::vector<int64_t>{5, 6, 2}));
    as_symbol_t *x = sym_find("x");
    EXPECT_TRUE(x->s_flags & AS_SYM_EQU);
    EXPECT_EQ(x->s_value.v_offs, 6);
    EXPECT_TRUE(sym_find("y")->s_flags & AS_SYM_SET);

    reset_all();
    EXPECT_EQ(parse("lab: nop\n extrn lab, e\n public e\n global g, c:h\n local l\n"), 0) << all_messages();
    EXPECT_EQ(count(862), 1) << all_messages();
    EXPECT_EQ(count(863), 1) << all_messages();
    // Despite the two messages, e ends with both flags, one from extrn and one from public.
    EXPECT_EQ(sym_find("e")->s_flags & (AS_SYM_GLOBAL | AS_SYM_EXTERN), AS_SYM_GLOBAL | AS_SYM_EXTERN);
    // In c:h the symbol made global is the part after the colon. Both names get a use count of
    // 32767, the largest signed 16-bit number.
    for (const char *name : {"g", "h"}) {
        EXPECT_TRUE(sym_find(name)->s_flags & AS_SYM_GLOBAL) << name;
        EXPECT_EQ(sym_find(name)->s_uses, 32767) << name;
    }
    EXPECT_TRUE(sym_find("l")->s_flags & AS_SYM_LOCAL);

    reset_all();
    // v is 0x20 before it is named at 0x20 and then at 0x30, and a single 845 is expected. All
    // three entries are listed all the same, and the one without a name has an empty string rather
    // than null.
    EXPECT_EQ(parse("v equ 0x20\n dabs 1,0x20,2,v\n dabs 1,0x30,1,v\n dabs 0,0x40,4\n"), 0);
    EXPECT_EQ(count(845), 1) << all_messages();
    ASSERT_EQ(dabs_list().size(), 3u);
    EXPECT_STREQ(dabs_list()[2].d_name, "");
    EXPECT_TRUE(sym_find("v")->s_flags & AS_SYM_DABS);
}

// Covers a psect's flags over repeated statements: which values may be given again, which clash,
// and what is stored in the end.
TEST_F(DirectTest, PsectFlags)
{
    EXPECT_EQ(parse(" psect text,class=CODE,size=0x100,reloc=2\n psect text,size=0x200,size=0x100\n"), 0);
    as_symbol_t *text = as_model.current_psect;
    EXPECT_STREQ(text->s_name, "text");
    // Of the three sizes 0x100, 0x200 and 0x100, one 865 results, and 0x100 is what the psect
    // holds at the end.
    EXPECT_EQ(text->s_psect.p_size, 0x100u);
    EXPECT_EQ(text->s_psect.p_reloc, 2u);
    ASSERT_NE(text->s_psect.p_class, nullptr);
    EXPECT_STREQ(text->s_psect.p_class->s_name, "CODE");
    EXPECT_TRUE(text->s_psect.p_class->s_flags & AS_SYM_CLASS);
    // The source says neither global nor local, so this checks the default. The later psect with
    // local shows the flag can be kept off.
    EXPECT_TRUE(text->s_flags & AS_SYM_GLOBAL);
    EXPECT_EQ(count(865), 1) << all_messages();

    // Each row must give its message exactly once; other messages are not checked. Conflicts are
    // tried both within one statement, as with space=1,space=2, and across two, as with the class
    // and delta rows.
    struct {
        const char *text;
        unsigned message;
    } cases[] = {
        {" psect ps,global,local\n", 857},    {" psect ps,class=X\n psect ps,class=Y\n", 873},
        {" psect ps,with=wb\n psect ps,with=wc\n", 874}, {" psect ps,delta=2\n psect ps,delta=1\n", 869},
        {" psect ps,space=1,space=2\n", 872},  {" psect ps,limit=0x10000\n", 1339},
        {" psect ps,delta=256\n", 1339},       {" psect ps,space=0x100\n", 1339},
        {" psect ps,size=-1\n", 864},          {" psect ps,limit=-1\n", 1013},          {" psect ps,limit=n\n", 1013},
        {" psect ps,reloc=-2\n", 866},         {" psect ps,group=g\n", 847},
        {" psect ps,note,optim=jump\n", 1519}, {" psect ps,abs,\n", 876},
    };
    for (const auto &c : cases) {
        reset_all();
        EXPECT_EQ(parse(c.text), 0) << c.text;
        EXPECT_EQ(count(c.message), 1) << c.text << all_messages();
    }
    // values that do not fit are not stored
    reset_all();
    // The second statement would clash if the first had stored its values, even cut down to fewer
    // bits: 0x10000 would become 0 in 16 bits and 256 would become 0 in 8. No 869 or 1014
    // therefore means nothing was kept.
    EXPECT_EQ(parse(" psect ps,limit=0x10000,delta=256\n psect ps,limit=0xFFFF,delta=2\n"), 0);
    EXPECT_EQ(as_model.current_psect->s_psect.p_limit, 0xFFFF);
    EXPECT_EQ(as_model.current_psect->s_psect.p_delta, 2);
    EXPECT_EQ(count(1014) + count(869), 0) << all_messages();

    reset_all();
    EXPECT_EQ(parse(" psect ps,local\n"), 0);
    EXPECT_FALSE(as_model.current_psect->s_flags & AS_SYM_GLOBAL);

    reset_all();
    // A note psect ignores optim and group, so both stay 0 although jump, peep and 3 were given.
    // It also ends up not kept and not executable.
    EXPECT_EQ(parse(" psect n,note,optim=jump,group=3\n psect n,note,optim=peep\n"), 0);
    as_symbol_t *n = as_model.current_psect;
    EXPECT_EQ(count(1519), 2) << all_messages(); // two source positions
    EXPECT_EQ(n->s_psect.p_optim, 0u);
    EXPECT_EQ(n->s_psect.p_group, 0u);
    EXPECT_EQ(n->s_psect.p_keep, 0);
    EXPECT_EQ(n->s_psect.p_noexec, 1);

    reset_all();
    // No comma is needed between the psect name and its first flag. The empty part in inline::pa
    // adds nothing, since p_optim is compared for an exact match.
    EXPECT_EQ(parse(" psect cc abs,ovrld,optim=inline::pa,space=1\n"), 0) << all_messages();
    as_symbol_t *c = as_model.current_psect;
    EXPECT_EQ(c->s_flags & (AS_SYM_ABS | AS_SYM_OVRLD), AS_SYM_ABS | AS_SYM_OVRLD);
    EXPECT_EQ(c->s_psect.p_optim, AS_POPT_GIVEN | AS_POPT_INLINE | AS_POPT_PA);
    EXPECT_EQ(c->s_psect.p_inline, 1);
    // A plain psect is kept, unlike the note psect above.
    EXPECT_EQ(c->s_psect.p_keep, 1);
    EXPECT_EQ(c->s_psect.p_space, 1);
}

// The table gives a source, a message number and how often it must appear; 0 means it must be
// absent. In the push and pop row the switched-off 1522 comes back after pop, so addwf y reports
// it, while the next row, without pop, stays silent.
TEST_F(DirectTest, Controls)
{
    struct {
        const char *text;
        unsigned message;
        int times;
    } cases[] = {
        {" errorlevel -845\nx equ 1\nx equ 2\n", 2221, 0},
        {" errorlevel -845\n", 1607, 1},
        {" errorlevel push, -1522, pop\n addwf y\n", 1522, 1},
        {" errorlevel -1522\n addwf y\n", 1522, 0},
        {" errorlevel 5\n", 2221, 1},
        {" asmopt pop\n", 1507, 1},
        {" debug_source pop\n", 1523, 1},
        {" opt list\n", 2068, 1},
        {" opt stack 4\n", 2068, 1},
        {" opt list c=80 expand\n", 2068, 2},
        {" list c=40\n", 860, 1},
        {" list n=10\n", 835, 1},
        {" list c=x\n", 859, 1},
        {" list r=hex\n", 2069, 1},
        {" processor ZEP18X200\n", 2070, 1},
        {" list p=ZEP18F452\n", 2070, 0},
    };
    for (const auto &c : cases) {
        reset_all();
        // device() overwrites chip, which is why the end of the loop body detaches and frees it
        // for each row.
        device();
        gram_opts.no_trans = true;
        EXPECT_EQ(parse(c.text), 0) << c.text;
        EXPECT_EQ(count(c.message), c.times) << c.text << all_messages();
        // Other tests get 876 from an empty db string or a trailing comma, so its absence shows
        // that these rows were read as complete directives.
        EXPECT_EQ(count(876), 0) << c.text << all_messages();
        // This picks the one row that defines x twice.
        if (std::string(c.text).find("equ") != std::string::npos) {
            // a disabled error is still reported
            EXPECT_NE(all_messages().find("(845) symbol"), std::string::npos) << all_messages();
        }
        as_set_device(nullptr);
        chipinfo_free(chip);
        chip = nullptr;
    }
    reset_all();
    device();
    // After radix hex, the literal 10 is read as 16, which shows that the directive governs later
    // numbers. The r=dec in the list line gives the single 2069.
    EXPECT_EQ(parse(" opt list\n nop\n list c=80\n list p=ZEP18F452, r=dec\n radix hex\n movlw 10\n"), 0);
    EXPECT_EQ(count(876) + count(2070), 0) << all_messages();
    EXPECT_EQ(count(2069), 1);
    EXPECT_EQ(src.listing, 1);
    EXPECT_EQ(direct.page_width, 80u);
    EXPECT_EQ(assembled_literals(), std::vector<int64_t>{16});

    reset_all();
    // nolist, callstack and debug_source have no nodes of their own here; they mark the
    // instructions that follow. That leaves two nodes, nop without listing and movlw with listing,
    // call depth 7 and the C source mark.
    EXPECT_EQ(parse(" nolist\n nop\n list\n callstack 7\n debug_source c\n movlw 1\n"), 0) << all_messages();
    auto n = nodes();
    ASSERT_EQ(n.size(), 2u);
    EXPECT_TRUE(n[0]->n_flags & AS_NODE_NOLIST);
    EXPECT_FALSE(n[1]->n_flags & AS_NODE_NOLIST);
    EXPECT_EQ(n[1]->n_callstack, 7u);
    EXPECT_EQ(n[1]->n_dbgsrc, 1u);

    // -I: nolist leaves the listing on
    reset_all();
    // These are set after reset_all(), since that runs src_reset().
    src.listing = 1;
    src.list_all = true;
    EXPECT_EQ(parse(" nolist\n nop\n"), 0) << all_messages();
    EXPECT_FALSE(nodes()[0]->n_flags & AS_NODE_NOLIST);

    reset_all();
    // The literals must come out as 7 and then 8: the included file is read where the directive
    // stands, before the rest of the outer file, and its nodes go to the same psect.
    const std::string inc = file("o.inc", " movlw 7\n");
    EXPECT_EQ(parse(" opt include \"" + inc + "\"\n movlw 8\n"), 0);
    EXPECT_EQ(count(876), 0) << all_messages();
    EXPECT_EQ(assembled_literals(), (std::vector<int64_t>{7, 8}));

    reset_all();
    EXPECT_EQ(parse(" messg \"hello\"\n error (\"bad\")\n title \"T\"\n subtitle \"S\"\n"), 0) << all_messages();
    n = nodes();
    // Unlike the controls above, these four directives each leave a node; the two titles are
    // stored in direct as well.
    ASSERT_EQ(n.size(), 4u);
    // error shares the node type of messg and is told apart by sub-operation 1. The parentheses
    // around its text are not kept.
    EXPECT_EQ(n[1]->op_type, TK_MESSG);
    EXPECT_EQ(n[1]->n_subop, 1);
    EXPECT_STREQ(node_text(n[1]), "bad");
    EXPECT_STREQ(direct.title, "T");
    EXPECT_STREQ(direct.subtitle, "S");
}

TEST_F(DirectTest, SourcePositions)
{
    EXPECT_EQ(parse("# 12 \"<a.h>\"\nmovlw 1\n# 12 \"a.c\" 1 3\nmovlw 2\n#\nmovlw 3\n"), 0) << all_messages();
    auto n = nodes();
    ASSERT_EQ(n.size(), 3u);
    EXPECT_EQ(n[0]->n_line, 2u);
    EXPECT_NE(std::string(n[0]->n_file).find("t.as"), std::string::npos);
    EXPECT_EQ(n[1]->n_line, 12u);
    EXPECT_STREQ(n[1]->n_file, "a.c");
    EXPECT_EQ(n[2]->n_line, 6u);
    EXPECT_NE(std::string(n[2]->n_file).find("t.as"), std::string::npos);

    reset_all();
    // file and line set a separate C position in n_cfile and n_cline, beside the assembler
    // position checked above.
    EXPECT_EQ(parse(" file \"x.c\"\n line 30\nmovlw 1\n"), 0) << all_messages();
    EXPECT_STREQ(nodes()[0]->n_cfile, "x.c");
    EXPECT_EQ(nodes()[0]->n_cline, 30u);
}

// Feeds repeated and bad function directives for fx and gx in one source, then checks how they add
// up in each symbol's function information.
TEST_F(DirectTest, FunctionInformation)
{
    EXPECT_EQ(parse(" fnsize fx,10,4\n fnsize fx,6,8\n fncall fx,hx\n fncall fx,gx\n fncall fx,hx\n"
                    " fnindir fx,5\n fnindir fx,-1\n fnindir fx,5\n signat fx,4660\n fnroot fx\n fnaddr gx\n"
                    " fnalign fx,gx\n fnconf rbss,?,?a,3\n fnsize fx,x,1\n fnsize fx,0x10000,2\n"
                    " signat gx,0x10000\n"),
              0);
    EXPECT_EQ(count(876), 0) << all_messages();
    EXPECT_EQ(count(853), 1);
    // Both come from 0x10000, given once to fnsize and once to signat.
    EXPECT_EQ(count(1339), 2);
    as_symbol_t *f = sym_find("fx");
    ASSERT_NE(f->s_fninfo, nullptr);
    // Repeated sizes keep the larger of each figure: 10,4 followed by 6,8 gives 10 locals and 8
    // argument bytes.
    EXPECT_EQ(f->s_fninfo->fi_locals, 10);
    EXPECT_EQ(f->s_fninfo->fi_argsize, 8);
    // hx is called twice but recorded once.
    ASSERT_EQ(f->s_fninfo->fi_calls.size(), 2u);
    EXPECT_STREQ(f->s_fninfo->fi_calls[0]->s_name, "hx"); // created first
    // Here too the repeated 5 is dropped, and the list is in ascending order rather than in source
    // order.
    EXPECT_EQ(f->s_fninfo->fi_indir, (std::vector<int16_t>{-1, 5}));
    EXPECT_EQ(f->s_fninfo->fi_signat, 4660);
    const uint64_t want = AS_SYM_FNINFO | AS_SYM_FNSIZE | AS_SYM_SIGNAT | AS_SYM_FNROOT;
    EXPECT_EQ(f->s_flags & want, want);
    as_symbol_t *g = sym_find("gx");
    EXPECT_TRUE(g->s_flags & AS_SYM_FNADDR);
    // The value that was out of range must not leave the flag behind.
    EXPECT_FALSE(g->s_flags & AS_SYM_SIGNAT);
    ASSERT_EQ(direct.fnalign.size(), 1u);
    // The one fnalign statement forms one group, holding both fx and gx.
    EXPECT_EQ(direct.fnalign[0].size(), 2u);
    EXPECT_STREQ(direct.fnconf.fc_psect, "rbss");
    EXPECT_STREQ(direct.fnconf.fc_arg, "?a");
    EXPECT_EQ(direct.fnconf.fc_depth, 3);
}

// Each row lists the literals that must survive. An outer IF that is off keeps its whole inside
// off, even an inner if 1. Once a branch has been taken, a later elsif 1 or else is skipped. An
// undefined condition counts as true, so the if undefd row keeps both 1 and 2.
TEST_F(DirectTest, ConditionalAssembly)
{
    struct {
        const char *text;
        std::vector<int64_t> assembled;
        unsigned message; // once, 0 for none of 1003, 1489, 1490, 2222, 2223
    } cases[] = {
        {" if 0\n movlw 1\n else\n movlw 2\n endif\n", {2}, 0},
        {" if 1\n movlw 1\n else\n movlw 2\n endif\n movlw 3\n", {1, 3}, 0},
        {" if 0\n if 1\n movlw 1\n else\n movlw 2\n endif\n endif\n movlw 3\n", {3}, 0},
        {" if 0\n elsif 1\n movlw 3\n endif\n movlw 4\n", {3, 4}, 0},
        {" if 1\n movlw 1\n elsif 1\n movlw 2\n else\n movlw 3\n endif\n movlw 4\n", {1, 4}, 0},
        {" if 0\n movlw 1\n elsif 0\n movlw 2\n else\n movlw 3\n endif\n", {3}, 0},
        {" if 0\n elsif 0\n elsif 1\n movlw 2\n elsif 1\n movlw 3\n endif\n", {2}, 0},
        {" endif\n movlw 1\n", {1}, 1490},
        {" else\n movlw 1\n", {1}, 2222},
        {" elsif 0\n movlw 1\n", {1}, 2223},
        {" if 1\n movlw 1\n", {1}, 1489},
        {" if undefd\n movlw 1\n endif\n movlw 2\n", {1, 2}, 0},
        {" if 0\n if undefd\n movlw 1\n endif\n movlw 2\n endif\n movlw 3\n", {3}, 0},
        {" if 1\n if 1\n if 1\n if 1\n if 1\n if 1\n if 1\n if 1\n if 1\n movlw 1\n endif\n endif\n"
         " endif\n endif\n endif\n endif\n endif\n endif\n endif\n movlw 2\n", {1, 2}, 0},
    };
    for (const auto &c : cases) {
        reset_all();
        EXPECT_EQ(parse(c.text), 0) << c.text << all_messages();
        // The parser leaves the nodes of all branches in the list; this pass then marks those not
        // to be assembled, so it has to run before the literals are read.
        cond_resolve();
        EXPECT_EQ(assembled_literals(), c.assembled) << c.text;
        // The row's message must appear once and the other four not at all.
        for (unsigned m : {1003u, 1489u, 1490u, 2222u, 2223u})
            EXPECT_EQ(count(m), m == c.message ? 1 : 0) << c.text << m << all_messages();
    }
    // ten levels: the tenth IF is reported and the pass ends for the psect
    reset_all();
    // Nine nested levels pass in the table above, so ten is the first depth over the limit.
    std::string ten;
    for (int i = 0; i < 10; i++)
        ten += " if 1\n";
    EXPECT_EQ(parse(ten + " movlw 1\n"), 0);
    cond_resolve();
    EXPECT_EQ(count(1003), 1);
    // Although no endif follows, the missing one is not reported, because the pass has already
    // stopped.
    EXPECT_EQ(count(1489), 0);

    reset_all();
    // With a named psect open, the message for the missing endif must carry that psect's name.
    EXPECT_EQ(parse(" psect text\n if 1\n nop\n"), 0);
    cond_resolve();
    EXPECT_NE(all_messages().find("unterminated IF directive at end of psect text"), std::string::npos)
        << all_messages();
}

// The mode needs both an exact name and the note flag: codecov_info without note does not count,
// and neither does the longer codecov_info_hdrx.
TEST_F(DirectTest, CodeCoverageMode)
{
    struct {
        const char *text;
        bool mode;
    } cases[] = {
        {" psect codecov_info,note\n", true},
        {" psect codecov_info_hdr,note\n", true},
        {" psect codecov_info\n", false},
        {" psect codecov_info_hdrx,note\n", false},
    };
    for (const auto &c : cases) {
        reset_all();
        EXPECT_EQ(parse(c.text), 0) << c.text;
        // The result is ignored on purpose. The call is made for its effect, since looking at a
        // psect is what can turn the mode on.
        for (as_psectlist_t *pl : as_model.psects)
            codecov_isPsect(pl->pl_psect);
        EXPECT_EQ(codecov_mode(), c.mode) << c.text;
    }
}

// Uses the device table above to check how an operand's address is classed: as a particular
// register, as a register of no special kind, or as ordinary memory.
TEST_F(DirectTest, SfrPredicates)
{
    device();
    sfr_init(chip);
    // Builds a file operand with a constant address, all other fields zero.
    auto operand = [](int64_t address) {
        as_operand_t o{};
        o.o_kind = AS_OPND_FILE;
        o.o_value = expr_const(address);
        return o;
    };
    as_operand_t wreg = operand(0xFE8);
    EXPECT_TRUE(sfr_isWreg(&wreg));
    EXPECT_TRUE(sfr_isSfr(&wreg));
    as_operand_t named{};
    // A symbol without a known address must not match any register, so both predicates are false.
    named.o_value = expr_name(sym_lookup("w_alias"));
    EXPECT_FALSE(sfr_isWreg(&named));
    EXPECT_FALSE(sfr_isSfr(&named));
    as_operand_t indexed = operand(2);
    indexed.o_flags = AS_OPND_INDEXED;
    // The index is the FSR number plus one, leaving 0 for no indirect access. An indexed operand
    // goes through FSR2 and gives 3, as INDF2 does, and POSTINC1 gives 2. FSR1L is the pointer
    // itself, not an access through it, so it gives 0.
    EXPECT_EQ(sfr_fsrIndex(&indexed), 3);
    EXPECT_TRUE(sfr_isIndirect(&indexed));
    as_operand_t postinc1 = operand(0xFE6), fsr1l = operand(0xFE1), indf2 = operand(0xFDF);
    EXPECT_EQ(sfr_fsrIndex(&postinc1), 2);
    EXPECT_TRUE(sfr_isPostinc(&postinc1));
    EXPECT_EQ(sfr_fsrIndex(&fsr1l), 0);
    EXPECT_FALSE(sfr_isIndirect(&fsr1l));
    EXPECT_EQ(sfr_fsrIndex(&indf2), 3);
    // 0xF85 lies in the SFR range but has no SFR line, hence kind -1, while RAM has kind 0. The
    // low 12 bits of -0x18 are 0xFE8, the address of WREG, so a kind of 0 shows that a negative
    // address is not masked down.
    as_operand_t other = operand(0xF85), ram = operand(0x20), negative = operand(-0x18);
    EXPECT_TRUE(sfr_isSfr(&other));
    EXPECT_EQ(sfr_kind(&other), -1);
    EXPECT_EQ(sfr_kind(&ram), 0);
    EXPECT_FALSE(sfr_isSfr(&ram));
    EXPECT_EQ(sfr_kind(&negative), 0);
    EXPECT_EQ(sfr_kindAddr(0), 0u);
    EXPECT_EQ(sfr_kindAddr(38), 0u);
    EXPECT_EQ(sfr_kindAddr(SFR_WREG), 0xFE8u);
    EXPECT_EQ(sfr_kindAddr(SFR_PCL), 0u); // the device file lacks it
    // The device file spells the name in capitals; the lookup returns it in lower case.
    EXPECT_STREQ(sfr_nameAt(0xFD8), "status");
    as_operand_t tosl = operand(0xFFD);
    EXPECT_TRUE(sfr_isTos(&tosl));
    EXPECT_FALSE(sfr_isPcl(&tosl));
}

namespace {

// A CWORD line gives address, mask, default and name in hexadecimal. The CSETTING lines after it
// belong to that register and hold a bit mask, and CVALUE lines hold bits already in place within
// that mask. WDT=OFF thus clears bit 0 of the default 0F, giving 0E. The IDLOC registers have no
// settings.
const char *const config_data =
    "CWORD:200000:FF:FF:IDLOC0\nCWORD:200001:FF:FF:IDLOC1\n"
    "CWORD:300000:2F:22:CONFIG1L\nCSETTING:0F:OSC:Oscillator selection\nCVALUE:01:XT:Crystal\n"
    "CVALUE:02:HS:High-speed crystal\nCSETTING:20:OSCS:Oscillator switching\nCVALUE:00:ON:Enabled\n"
    "CVALUE:20:OFF:Disabled\n"
    "CWORD:300001:1F:1F:CONFIG1H\nCSETTING:01:PWRT:Power-up timer\nCVALUE:00:ON:Enabled\nCVALUE:01:OFF:Disabled\n"
    "CWORD:300002:0F:0F:CONFIG2L\nCSETTING:01:WDT:Watchdog timer\nCVALUE:01:ON:Enabled\n"
    "CVALUE:00:OFF:Disabled; the software controls it\nCSETTING:0E:WDTPS:Watchdog postscaler\n"
    "CVALUE:00:1:1:1\nCVALUE:0E:128:1:128\n"
    "CWORD:300003:85:85:CONFIG2H\nCSETTING:01:CCP2MUX:Pin of the second capture/compare unit\n"
    "CVALUE:00:OFF:Alternate pin\nCVALUE:01:ON:Default pin\n";

// Adds configuration data to DirectTest, so a test can go from config directives to the placed
// bytes in one call.
class ConfigTest : public DirectTest {
protected:
    // Parses with the configuration data and places the values.
    void assemble(const std::string &text, const char *data = config_data, const char *extra_ini = "")
    {
        // The order matters: the reset includes cfg_reset(), so the device and the configuration
        // data are loaded after it and before parsing. Tests call this several times, hence the
        // old chip is detached and freed here. Placing comes last, when all config lines have been
        // read.
        reset_all();
        as_set_device(nullptr);
        if (chip)
            chipinfo_free(chip);
        chip = chipinfo_find(file("dev.ini", std::string(device_ini) + extra_ini).c_str(), "ZEP18F452");
        ASSERT_NE(chip, nullptr);
        as_set_device(chip);
        cfg_init(file("dev.cfgdata", data).c_str());
        EXPECT_EQ(parse(text), 0) << text;
        EXPECT_EQ(count(876), 0) << text << all_messages();
        cfg_make_psects();
    }
    // "org address: byte" for each placement of the psect, in order.
    static std::vector<std::string> placed(as_symbol_t *ps)
    {
        std::vector<std::string> out;
        // A psect that was never made yields an empty list, so callers need not test for null.
        if (!ps)
            return out;
        const auto n = nodes(ps);
        // The psect is a run of pairs, an ORG and the DB placed there. Each pair is shown as
        // address, item size and first value, so 0x0E at 0x300002 reads 300002:1:E. The address
        // and value are in hexadecimal.
        for (size_t i = 0; i + 1 < n.size(); i += 2) {
            EXPECT_EQ(n[i]->op_type, TK_ORG);
            EXPECT_EQ(n[i + 1]->op_type, TK_DB);
            char buf[64];
            snprintf(buf, sizeof buf, "%llX:%u:%llX", static_cast<unsigned long long>(n[i]->n_arg),
                     n[i + 1]->n_subop, static_cast<unsigned long long>(n[i + 1]->n_data->d_value.v_offs));
            out.push_back(buf);
        }
        return out;
    }
    static std::vector<std::string> comments_of(const as_node_t *n)
    {
        std::vector<std::string> v;
        // A node without comments has a null list and gives an empty result.
        if (node_comment_lines(n))
            for (const char *c : *node_comment_lines(n))
                v.push_back(c);
        return v;
    }
    // Finds the first ORG for the address, the node that carries a register's comments; null if
    // there is none.
    static const as_node_t *org_at(as_symbol_t *ps, uint64_t address)
    {
        for (const as_node_t *n : nodes(ps))
            if (n->op_type == TK_ORG && n->n_arg == address)
                return n;
        return nullptr;
    }
    static bool pending(const char *line)
    {
        // Stored lines end in a newline, which the caller leaves out and which is added here.
        for (const char *c : as_model.pending_comments)
            if (std::string(c) == std::string(line) + "\n")
                return true;
        return false;
    }
};

} // namespace

// Naming a single setting is enough to write all four configuration registers. CONFIG2L becomes
// 0E, and the other three take their defaults 22, 1F and 85.
TEST_F(ConfigTest, SettingByNameWritesEveryUnitWithDefaults)
{
    assemble(" config WDT=OFF\n");
    as_symbol_t *ps = cfg_config_psect();
    ASSERT_NE(ps, nullptr);
    EXPECT_EQ(placed(ps), (std::vector<std::string>{"300000:1:22", "300001:1:1F", "300002:1:E", "300003:1:85"}));
    EXPECT_EQ(ps->s_psect.p_space, 4);
    EXPECT_EQ(ps->s_flags & (AS_SYM_GLOBAL | AS_SYM_ABS | AS_SYM_OVRLD), AS_SYM_GLOBAL | AS_SYM_ABS | AS_SYM_OVRLD);
    EXPECT_STREQ(ps->s_psect.p_class->s_name, "CONFIG");
    // WDT shows the value that was named. WDTPS was not named, so it shows its default as a field
    // value: the bits 0E shifted down by one are 7.
    EXPECT_EQ(comments_of(org_at(ps, 0x300002)),
              (std::vector<std::string>{"\n", ";Config register CONFIG2L @ 0x300002\n", ";\tWatchdog timer\n",
                                        ";\tWDT = OFF, Disabled; the software controls it\n",
                                        ";\tWatchdog postscaler\n", ";\tWDTPS = 0x7, unprogrammed default\n"}));
    // One message for each of the three registers that were left to their defaults.
    EXPECT_EQ(count(1311), 3) << all_messages();
    EXPECT_NE(all_messages().find("config word 0x300000; using default"), std::string::npos) << all_messages();
    // No ID location was named and default_idlocs is off, so that psect is not made.
    EXPECT_EQ(cfg_idloc_psect(), nullptr);
}

TEST_F(ConfigTest, Switches)
{
    assemble(" config default_configs=off\n config WDT=OFF\n");
    // With defaults off, only the register that holds the named setting is placed.
    EXPECT_EQ(placed(cfg_config_psect()), std::vector<std::string>{"300002:1:E"});
    EXPECT_EQ(count(1311), 1) << all_messages();
    EXPECT_TRUE(pending(";\tunspecified, skipping"));

    // four registers to a unit: the untouched three of it are reported
    assemble(" config default_configs=off, WDT=OFF\n", config_data, "CFGPROG=4,1,4\n");
    EXPECT_EQ(placed(cfg_config_psect()), std::vector<std::string>{"300002:1:E"});
    EXPECT_EQ(count(1311), 3) << all_messages();

    // a geometry whose units overlap falls back to the default one
    assemble(" config WDT=OFF\n", config_data, "CFGPROG=4,1,2\n");
    // All four registers are back, one byte each, just as without the CFGPROG line.
    EXPECT_EQ(placed(cfg_config_psect()).size(), 4u);

    // always: written with defaults though nothing was named
    assemble(" config default_configs=always\n");
    EXPECT_EQ(placed(cfg_config_psect()).size(), 4u);

    // An unknown value or an empty item gives one 1361, and the switch keeps its former state,
    // here off.
    for (const char *bad : {" config default_idlocs=maybe\n", " config \"\"\n", " config pad_punits=sometimes\n"}) {
        assemble(bad);
        EXPECT_EQ(count(1361), 1) << bad << all_messages();
        EXPECT_EQ(cfg_switch_value(CFG_SW_DEFAULT_IDLOCS), CFG_SW_OFF) << bad;
    }
    // Switch values may be in capitals, and a number is accepted as well. With always, both ID
    // locations are written as FF though neither was named.
    assemble(" config default_idlocs=ALWAYS, ignore_cmsgs=0\n");
    EXPECT_EQ(cfg_switch_value(CFG_SW_DEFAULT_IDLOCS), CFG_SW_ALWAYS);
    EXPECT_EQ(cfg_switch_value(CFG_SW_IGNORE_CMSGS), 0u);
    EXPECT_EQ(placed(cfg_idloc_psect()), (std::vector<std::string>{"200000:1:FF", "200001:1:FF"}));
}

// A name or value that the data does not know is reported once, with the item echoed in the
// message. Numbers are echoed in hexadecimal, so 9 appears as 0x9, while words appear as written.
// An item inside a quoted string is reported in the same form.
TEST_F(ConfigTest, UnknownAndBadItems)
{
    struct {
        const char *text;
        const char *shown;
    } cases[] = {
        {" config WDT=MAYBE\n", "(WDT = MAYBE)"},
        {" config NOSUCH=1\n", "(NOSUCH = 0x1)"},
        {" config NOSUCH=ON\n", "(NOSUCH = ON)"},
        {" config CONFIG2L=ON\n", "(CONFIG2L = ON)"},
        {" config WDTPS=9\n", "(WDTPS = 0x9)"},
        {" config \"WDT=SOMETIMES\"\n", "(WDT = SOMETIMES)"},
    };
    for (const auto &c : cases) {
        assemble(c.text);
        EXPECT_EQ(count(1363), 1) << c.text << all_messages();
        EXPECT_NE(all_messages().find(c.shown), std::string::npos) << c.text << all_messages();
    }
}

TEST_F(ConfigTest, StringsRegistersAndIdLocations)
{
    // One string can hold several items. For OSC=XT the four OSC bits of the default 22 are
    // replaced by 01 and the rest is kept, giving 21.
    assemble(" config \"WDT=OFF, OSC=XT\"\n");
    EXPECT_EQ(placed(cfg_config_psect()),
              (std::vector<std::string>{"300000:1:21", "300001:1:1F", "300002:1:E", "300003:1:85"}));

    // a register with settings takes its other bits from the default
    assemble(" config CONFIG1H=0x00, CONFIG2L=0x0E\n");
    EXPECT_EQ(placed(cfg_config_psect()),
              (std::vector<std::string>{"300000:1:22", "300001:1:0", "300002:1:E", "300003:1:85"}));

    assemble(" config IDLOC0=0x12\n");
    as_symbol_t *id = cfg_idloc_psect();
    ASSERT_NE(id, nullptr);
    // IDLOC1 is absent: naming one ID location does not bring in the others, unlike the
    // configuration registers.
    EXPECT_EQ(placed(id), std::vector<std::string>{"200000:1:12"});
    EXPECT_EQ(id->s_psect.p_space, 5);
    EXPECT_STREQ(id->s_psect.p_class->s_name, "IDLOC");
    // With no settings to describe, the comment only says that the value was given literally.
    EXPECT_EQ(comments_of(org_at(id, 0x200000)),
              (std::vector<std::string>{"\n", ";Config register IDLOC0 @ 0x200000\n", ";\tusing specified literal value\n"}));
    EXPECT_EQ(cfg_config_psect(), nullptr);

    // a 16-bit ID location is one two-byte item, its units two bytes apart
    assemble(" config IDLOC0=0x1234\n", "CWORD:200000:3FFF:3FFF:IDLOC0\nCWORD:200002:3FFF:3FFF:IDLOC1\n");
    // The middle figure is the item size, 2 here against 1 for the byte-wide locations.
    EXPECT_EQ(placed(cfg_idloc_psect()), std::vector<std::string>{"200000:2:1234"});
}

TEST_F(ConfigTest, PaddingOfRegisterlessUnitAddresses)
{
    // Only 300000 and 300002 have a register, which leaves 300001 and 300003 as the addresses to
    // pad.
    const char *gaps = "CWORD:300000:0F:0F:CONFIG1L\nCWORD:300002:0F:0F:CONFIG2L\n";
    assemble(" config pad_punits=on, CONFIG2L=3\n", gaps);
    // Padding is FF, while the unnamed CONFIG1L still takes its default 0F. The address after the
    // last register is padded too.
    EXPECT_EQ(placed(cfg_config_psect()),
              (std::vector<std::string>{"300000:1:F", "300001:1:FF", "300002:1:3", "300003:1:FF"}));
    EXPECT_EQ(comments_of(org_at(cfg_config_psect(), 0x300003)),
              (std::vector<std::string>{"\n", "; Padding undefined space\n"}));
    EXPECT_EQ(count(1311), 0) << all_messages(); // registers without settings

    assemble(" config CONFIG2L=3\n", gaps);
    // Without the switch, addresses that have no register are left out.
    EXPECT_EQ(placed(cfg_config_psect()), (std::vector<std::string>{"300000:1:F", "300002:1:3"}));
}
