// The keyword and instruction table: lookups, the compile-time index and
// word filter, searches by token and value, and the architecture check.
#include <cstring>
#include <string>

#include "asm_fixture.h"
#include "asmodel.h"

namespace {

// Checks the keyword table against answers worked out independently from ops_table itself. Words
// go in through keyword() or the lookup functions of the context tables, and token and value are
// compared. The prebuilt index, the word filter and the search by token and value are each
// compared with a plain walk over the table, so a changed entry that leaves one of them stale
// shows up. The later tests use the table through nodes, through devices of different
// architectures and through lexed source.
uint16_t keyword(const char *w, uint64_t *v = nullptr, unsigned ctx = 0)
{
    uint64_t dummy;
    return ops_keyword(w, strlen(w), v ? v : &dummy, ctx);
}

// The placement a plain re-implementation of the finder's probing gives.
template <typename T>
std::vector<int> placement(const T *table, size_t n, size_t slots)
{
    // -1 marks a free slot. Entries go in by table order, so of two equal names the earlier one
    // sits first on the probe path.
    std::vector<int> idx(slots, -1);
    for (size_t i = 0; i < n; i++) {
        const char *name = table[i].name;
        uint32_t h = 0;
        for (const char *p = name; *p; p++)
            h = ((h >> 2) + (static_cast<uint32_t>(static_cast<unsigned char>(*p)) << 9)) % 65536;
        size_t slot = *name ? h % slots : 0, step = 1;
        // The steps 1, 3, 5 put the probes at 1, 4, 9 slots from home. The loop ends only at a
        // free slot, so the table must have room to spare.
        while (idx[slot] >= 0) {
            slot = (slot + step) % slots;
            step += 2;
        }
        idx[slot] = static_cast<int>(i);
    }
    return idx;
}

} // namespace

using OpsTest = AsmTest;

TEST_F(OpsTest, KeywordsAreFoundInAnyCase)
{
    struct {
        const char *word;
        uint16_t token;
        uint64_t value;
    } cases[] = {
        {"addwf", TK_ADDWF, 0x2400}, {"ADDWF", TK_ADDWF, 0x2400}, {"AddWf", TK_ADDWF, 0x2400},
        {"__badram", TK_BADRAM, 0}, {"__BADROM", TK_BADRAM, 1}, {"config", TK_CONFIG, 0},
        {"debug_source", TK_DEBUG_SOURCE, 0}, {"tblwtpostinc", TK_TBLX, 0x0D}, {"normalize32", TK_UNARYFN, 0x1B},
        {"include", TK_INCLUDE, 1}, {"W", TK_w, 0}, {"<>", TK_RELOP, 12}, {"|", TK_ANDOP, 0x19},
        {"addwfx", TK_NONE, 0}, {"tblwtpostincx", TK_NONE, 0}, {"foo", TK_NONE, 0}, {"_addwf", TK_NONE, 0},
        {"addw", TK_NONE, 0},
    };
    for (const auto &c : cases) {
        // 99 is a value no case expects, so a lookup that finds the word but leaves v unset fails
        // below.
        uint64_t v = 99;
        EXPECT_EQ(keyword(c.word, &v), c.token) << c.word;
        if (c.token != TK_NONE) {
            EXPECT_EQ(v, c.value) << c.word;
        }
    }
    // The same word is a keyword in the default context and none in the psect context, where the
    // flag table is asked instead.
    EXPECT_EQ(keyword("config", nullptr, LEX_PSECT_CONTEXT), TK_NONE);
    EXPECT_EQ(keyword("abs", nullptr, LEX_PSECT_CONTEXT), TK_NONE); // a psect flag, not a main keyword
}

TEST_F(OpsTest, IndexHasTheFindersPlacement)
{
    auto want = placement(ops_table, ops_table_size, OPS_MAIN_SLOTS);
    ASSERT_EQ(ops_table_size, 209u);
    for (size_t s = 0; s < OPS_MAIN_SLOTS; s++)
        EXPECT_EQ(ops_mainIndex()[s], want[s]) << "slot " << s;
    // "nul" is the first entry and lands on its home slot.
    EXPECT_EQ(ops_hash("nul", 3) % OPS_MAIN_SLOTS, 5u);
    EXPECT_EQ(ops_mainIndex()[5], 0);
    // Every name finds its first entry, so the second "include" is never found.
    for (size_t i = 0; i < ops_table_size; i++) {
        const ops_entry_t &e = ops_table[i];
        if (!*e.name)
            continue;
        uint64_t v;
        // Names that occur twice must share their token, as this holds for the later entry too;
        // the value is that of the first entry.
        EXPECT_EQ(ops_keyword(e.name, strlen(e.name), &v), e.token) << e.name;
        size_t first = 0;
        while (strcmp(ops_table[first].name, e.name) != 0)
            first++;
        EXPECT_EQ(v, ops_table[first].value) << e.name;
    }
}

TEST_F(OpsTest, WordFilterIsDerivedFromTheNames)
{
    for (unsigned c = 0; c < 128; c++)
        for (unsigned k = 0; k < 8; k++) {
            bool used = false;
            for (size_t i = 0; i < ops_table_size && !used; i++)
                used = strlen(ops_table[i].name) > k && static_cast<unsigned char>(ops_table[i].name[k]) == c;
            // A set bit k for a character means no name has it at position k, so a word can be
            // turned down without a probe. "nul" alone keeps bit 0 of n, bit 1 of u and bit 2 of l
            // clear.
            EXPECT_EQ((ops_wordFilter()[c] >> k & 1) != 0, !used) << "char " << c << " position " << k;
        }
}

TEST_F(OpsTest, ContextTables)
{
    struct {
        uint16_t (*fn)(const char *, size_t, uint64_t *);
        const char *word;
        uint16_t token;
        uint64_t value;
    } cases[] = {
        {ops_psectFlag, "abs", TK_PFLAG, 0x80}, {ops_psectFlag, "Codecov", TK_P_codecov, 0},
        {ops_psectFlag, "note", TK_PFLAG, 0x1000}, {ops_psectFlag, "with", TK_P_with, 0},
        {ops_psectFlag, "config", TK_NONE, 0}, {ops_optControl, "stack", TK_CALLSTACK, 1},
        {ops_optControl, "asmopt_pop", TK_ASMOPT_PUSHPOP, 0}, {ops_asmoptWord, "pop", TK_A_pop, 3},
        {ops_debugSourceWord, "asm", TK_D_asm, 2}, {ops_errorlevelWord, "push", TK_E_push, 0},
        {ops_errorlevelWord, "pull", TK_NONE, 0},
    };
    for (const auto &c : cases) {
        uint64_t v = 99;
        EXPECT_EQ(c.fn(c.word, strlen(c.word), &v), c.token) << c.word;
        if (c.token != TK_NONE) {
            EXPECT_EQ(v, c.value) << c.word;
        }
    }
    uint64_t v;
    EXPECT_EQ(ops_listOption("P", 1, &v), TK_L_p);
    EXPECT_EQ(ops_listOption("off", 3, &v), TK_L_off);
    EXPECT_EQ(ops_listOption("q", 1, &v), TK_NONE); // tried as "q" and "qa"
    const char *name = nullptr;
    // A word that is no option comes back as TK_LNAME here, and name receives it in upper case.
    EXPECT_EQ(ops_listOption("18f452", 6, &v, true, &name), TK_LNAME);
    EXPECT_STREQ(name, "18F452");
}

TEST_F(OpsTest, FindByTokenAndValue)
{
    struct {
        unsigned op, subop;
        const char *name;
    } cases[] = {
        {TK_RETURN, 0x11, "retfie"}, {TK_LFSR, 0xEE20, "lfsr"}, {TK_TBL, 0x0B, "tblrd"},
        {TK_NOOPND, 0xFF, "reset"}, {TK_BCOND, 0xE600, "bmi"}, {TK_BCOND, 0xE500, "bnv"},
        {TK_CALL, 0xEC00, "call"}, {TK_GOTO, 0xEF00, "goto"}, {TK_NOOPND, 0, "nop"},
        {TK_RETURN, 0x13, "return"}, {TK_INCLUDE, 1, "include"},
    };
    for (const auto &c : cases) {
        const ops_entry_t *e = ops_find(c.op, c.subop);
        ASSERT_NE(e, nullptr) << c.name;
        EXPECT_STREQ(e->name, c.name);
    }
    // Successful searches must be silent; the message count further down relies on it.
    EXPECT_TRUE(asm_messages.empty());
    // The index answers what the walk in table order answers.
    for (size_t i = 0; i < ops_table_size; i++) {
        size_t first = 0;
        while (ops_table[first].token != ops_table[i].token || ops_table[first].value != ops_table[i].value)
            first++;
        // The pointers are compared, not the names, so entries with equal token and value must
        // resolve to the first of them.
        EXPECT_EQ(ops_find(ops_table[i].token, ops_table[i].value), &ops_table[first]) << ops_table[i].name;
    }
    // Token and value have to match together. TK_GOTO with 0 has no entry, so the result is null
    // and the message gives the token by its number.
    EXPECT_EQ(ops_find(TK_GOTO, 0), nullptr);
    ASSERT_EQ(asm_messages.size(), 1u);
    EXPECT_EQ(asm_messages[0], "Can't find op (op = 325, subop == 0)\n");
}

TEST_F(OpsTest, NodeQueries)
{
    as_node_t n{};
    n.op_type = TK_ADDWF;
    n.n_subop = 0x2000;
    // addwf and addwfc share a token and differ only in the value, 2400h against 2000h, so the
    // name depends on n_subop.
    EXPECT_STREQ(ops_name(&n), "addwfc");
    EXPECT_EQ(ops_statusWritten(&n), OPS_ST_C | OPS_ST_DC | OPS_ST_Z | OPS_ST_OV | OPS_ST_N);
    EXPECT_EQ(ops_statusRead(&n), OPS_ST_C);
    n.op_type = TK_NOOPND;
    n.n_subop = 0x0007; // daw
    EXPECT_EQ(ops_statusRead(&n), OPS_ST_C | OPS_ST_DC);
    n.op_type = TK_MOVLW;
    n.n_subop = 1;
    // No entry has this pair of token and value. The name is null and the status query answers 0.
    EXPECT_EQ(ops_name(&n), nullptr);
    EXPECT_EQ(ops_statusWritten(&n), 0u);
}

TEST_F(OpsTest, InstructionsOfTheXArchitectures)
{
    std::string section = "\nRAMSIZE=600\nROMSIZE=8000\nPCBITS=14\nBSRBITS=4\nCOMMON=000-07F\nSFRCOMMON=F80-FFF\n"
                          "GPRBANKS=080-0FF,100-1FF\nSFRBANKS=F80-FFF\nCFGMEM=300000-30000D\n";
    std::string ini = file("dev.ini", "[ZEP18F452]\nARCH=ZEP18" + section + "[ZEP18X200]\nARCH=ZEP18X" + section +
                                          "[ZEP18XV300]\nARCH=ZEP18XV" + section +
                                          "INTSRC=TMR0,5,Timer*0*overflow\nINTSTAT=EFC,1,2\n"
                                          "IVTBASE=EFD,08,EFE,01,EFF,00\nIVTENABLE=MVECEN,1\n");
    struct {
        const char *device;
        int errors;
    } devices[] = {{"ZEP18F452", 1}, {"ZEP18X200", 0}, {"ZEP18XV300", 0}};
    for (const auto &d : devices) {
        chip_info_t *chip = chipinfo_find(ini.c_str(), d.device);
        ASSERT_NE(chip, nullptr) << d.device;
        as_set_device(chip);
        for (const char *w : {"movffl", "callw", "addfsr", "subfsr", "movff"}) {
            asm_messages.clear();
            // ops_checkArch() takes no argument and judges the keyword looked up last, so this
            // lookup must come directly before it.
            ASSERT_NE(keyword(w), TK_NONE);
            ops_checkArch();
            // The plain architecture rejects the four extended instructions with one message each;
            // movff is accepted on all three devices.
            EXPECT_EQ(count(849), std::string(w) == "movff" ? 0 : d.errors) << w << " on " << d.device;
        }
        // The device is detached before the chip is freed, so that the assembler keeps no pointer
        // to it.
        as_set_device(nullptr);
        chipinfo_free(chip);
    }
}

TEST_F(OpsTest, NoDeviceIsReportedOncePerLine)
{
    sym_init();
    src_add_input(file("t.s", "movffl\ncallw callw\n").c_str());
    for (int t; (t = lex_token()) >= 0;)
        if (t == TK_MOVFFL || t == TK_CALLW) {
            EXPECT_FALSE(ops_checkArch());
        }
    // Three instructions on two lines give two messages, since both callw share a line. Without a
    // device the check fails before the architecture is considered, hence no 849.
    EXPECT_EQ(count(814), 2);
    EXPECT_EQ(count(849), 0);
}

TEST_F(OpsTest, TokenNames)
{
    EXPECT_STREQ(as_token_name(TK_EOL), "EOL");
    EXPECT_STREQ(as_token_name(435), "NAME");
    EXPECT_STREQ(as_token_name(TK_P_codecov), "P_codecov");
    // A number without a name gives null, so callers must test the result before printing it.
    EXPECT_EQ(as_token_name(257), nullptr);
}
