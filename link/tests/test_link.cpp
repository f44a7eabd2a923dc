// The link library: byte orders, the bounded field reader, the pending
// output record, the options, the symbol table and placement.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "alert.h"
#include "link.h"

namespace {

// The tests read the alerts back from here. SetUp() empties it, and loops that do not call SetUp()
// clear it themselves when a case must see its own alerts alone; the Options loop leaves it to
// grow and searches it afterwards.
std::string messages;

// Installed with set_alert_output(). It adds no line end of its own, so the "\n" in the expected
// texts is part of what the alert code hands over.
int collect(const char *line)
{
    messages += line;
    return 0;
}

// link_reset() destroys the state and constructs a new one in the same place, so this reference
// outlives a reset. Symbol and psect pointers do not: the reset frees them, and a test that calls
// SetUp() again must fetch them anew.
link_state_t &L = link_state;

// Gives a test an empty link state with the absolute psect and one input, and captures the alerts.
// Tests build psects and symbols straight in the tables with the helpers below, run placement or a
// reader, and then look at the state and at the collected text.
class Link : public testing::Test {
protected:
    // Tests also call this in the middle of their body to start the next case from nothing.
    // Whatever a case sets in L, options included, has to be set after the call, because
    // link_reset() discards it.
    void SetUp() override
    {
        alert_reset();
        link_reset();
        messages.clear();
        set_alert_output(collect);
        // Has to follow link_reset(), which frees all symbols and with them the former absolute
        // psect. It takes a slot in the symbol table but does not count in L.nundef, since psects
        // are not references.
        link_enterAbsPsect();
        // Alerts that name a symbol's file look it up by input index, so the table needs an entry.
        // The "(a.obj)" in the expected texts comes from here.
        link_input_t in;
        in.name = "a.obj";
        in.kind = LINK_IN_OBJECT;
        L.inputs.push_back(in);
    }
    void TearDown() override
    {
        // The symbols of the test are freed here and not at the start of the next one; then the
        // alerts go back to their normal output, so that nothing later writes into messages.
        link_reset();
        set_alert_output(nullptr);
        alert_reset();
    }

    // The size goes into ps_offset. A global psect is found again by its name, so two calls with
    // one name give the same symbol, whereas calls without LS_GLOBAL make a new local symbol each
    // time, which is how several psects named "data" can exist side by side.
    static link_sym_t *psect(const char *name, uint32_t size, link_sym_t *cls = nullptr, uint32_t flags = LS_GLOBAL)
    {
        link_sym_t *s = (flags & LS_GLOBAL) ? link_enterGlobal(name, LS_PSECT) : link_newLocal(name, LS_PSECT);
        s->sy_flags |= flags;
        s->sy_link->ps_offset = size;
        s->sy_link->ps_class = cls;
        if (cls)
            s->sy_link->ps_space = cls->sy_link->ps_space;
        return s;
    }
    // Enters a global symbol and gives it a type, value and psect as if a module had defined it.
    // Use it once per name: link_enterGlobal() raises L.nundef when it creates a name, and for a
    // defined type that count is taken back here, so a second call would take it back twice.
    static link_sym_t *symbol(const char *name, uint32_t type, uint32_t value, link_sym_t *in = nullptr)
    {
        link_sym_t *s = link_enterGlobal(name, 0);
        if (type != OBJ_SYM_EXTERN)
            L.nundef--;
        // Replaces just the type bits, so LS_GLOBAL from link_enterGlobal() stays set.
        s->sy_flags = (s->sy_flags & ~SYM_TYPE_MASK) | type;
        s->sy_value = value;
        s->sy_psect = in;
        return s;
    }
    static std::vector<std::string> options(std::vector<std::string> a)
    {
        link_options(a);
        return a;
    }
};

// ---- Byte orders ----

TEST_F(Link, ByteOrdersOfNonSelfInverseOrder)
{
    // Entry i tells which byte of the value, counted from the least significant, sits at offset i.
    // Here offset 0 holds byte 1 (22h) and offset 3 holds byte 0 (11h). The inverse of this order
    // is 3, 0, 1, 2, so code that mixed up the two directions would fail, which a plain big- or
    // little-endian order would not show.
    objbyteorder_set32(&L.order, 1, 2, 3, 0);
    const uint8_t in[4] = {0x22, 0x33, 0x44, 0x11};
    EXPECT_EQ(link_get32(in), 0x44332211u);
    uint8_t out[4] = {};
    link_put32(0x44332211u, out);
    EXPECT_EQ(0, memcmp(in, out, 4));
    uint8_t three[3] = {};
    // Without byte 3, which sat at offset 2, the others close the gap: byte 1 at offset 0, byte 2
    // at offset 1, and byte 0 moves from offset 3 to 2. That gives 22h, 33h, 11h.
    link_put24(0x332211u, three);
    EXPECT_EQ(three[0], 0x22);
    EXPECT_EQ(three[1], 0x33);
    EXPECT_EQ(three[2], 0x11);
    EXPECT_EQ(link_get24(three), 0x332211u);
}

TEST_F(Link, ThreeByteFieldsFollowTheFourByteOrder)
{
    // A three-byte field has no order of its own. It is the four-byte order with the top byte left
    // out and the remaining offsets moved together. For 2, 3, 0, 1 the low bytes sit at offsets 2,
    // 3 and 0, which become 1, 2 and 0, so the field reads as 113322h.
    const uint8_t f[3] = {0x11, 0x22, 0x33};
    struct {
        uint8_t o[4];
        uint32_t value;
    } cases[] = {
        {{0, 1, 2, 3}, 0x332211u},
        {{3, 2, 1, 0}, 0x112233u}, // offsets 2, 1, 0
        {{1, 0, 3, 2}, 0x331122u},
        {{2, 3, 0, 1}, 0x113322u},
    };
    for (auto &c : cases) {
        objbyteorder_set32(&L.order, c.o[0], c.o[1], c.o[2], c.o[3]);
        EXPECT_EQ(link_get24(f), c.value) << int(c.o[0]) << int(c.o[1]) << int(c.o[2]) << int(c.o[3]);
        // The fourth byte is a guard: link_put24() must leave the EEh as it is, even for orders
        // that name offset 3 for one of the low bytes.
        uint8_t back[4] = {0, 0, 0, 0xEE};
        link_put24(c.value, back);
        EXPECT_EQ(0, memcmp(back, f, 3));
        EXPECT_EQ(back[3], 0xEE) << "a 3-byte field never reaches offset 3";
    }
    // The 16-bit order is set separately from the 32-bit one; with 1, 0 the first byte is the high
    // one.
    objbyteorder_set16(&L.order, 1, 0);
    const uint8_t two[2] = {0x12, 0x34};
    EXPECT_EQ(link_get16(two), 0x1234);
}

// ---- Bounded reader ----

TEST_F(Link, FieldsPastTheRecordAreRefusedOnce)
{
    // Seven bytes: four for the number and "abc" without a zero. The string would run past the
    // record, so the reader reports it and gives null. The next read fails too but adds no second
    // alert, which the exact comparison of messages proves.
    L.rectype = OBJ_REC_SYM;
    L.reclen = 7;
    memcpy(L.rec, "\1\2\3\4ab", 6);
    L.rec[6] = 'c';
    link_rd_t r = link_rd_begin();
    uint32_t v;
    ASSERT_TRUE(link_rd_u32(&r, &v));
    EXPECT_EQ(link_rd_str(&r), nullptr);
    uint16_t w;
    EXPECT_FALSE(link_rd_u16(&r, &w));
    EXPECT_EQ(messages, "(382) incomplete record: type = 4, length = 7\n");
    // With a zero in the last byte the string ends inside the record. A new reader is begun,
    // because the old one has already failed.
    L.rec[6] = 0;
    r = link_rd_begin();
    link_rd_u32(&r, &v);
    EXPECT_STREQ(link_rd_str(&r), "ab");
    EXPECT_TRUE(link_rd_done(&r));
}

// ---- IDENT ----

std::vector<uint8_t> identModule(std::vector<uint8_t> orders, const char *machine, bool terminated = true)
{
    // Builds an IDENT record followed by an END record. The record length is written low byte
    // first whatever orders the data announce. Without the terminating zero the length shrinks
    // with the data, so the string really ends at the record's edge and not in a following byte.
    std::vector<uint8_t> d = orders;
    d.insert(d.end(), machine, machine + strlen(machine));
    if (terminated)
        d.push_back(0);
    std::vector<uint8_t> m;
    m.push_back(uint8_t(d.size()));
    m.push_back(uint8_t(d.size() >> 8));
    m.push_back(OBJ_REC_IDENT);
    for (uint8_t b : d)
        m.push_back(b);
    for (uint8_t b : std::initializer_list<uint8_t>{2, 0, uint8_t(OBJ_REC_END), 0, 0})
        m.push_back(b);
    return m;
}

TEST_F(Link, TheFirstIdentFixesTheOrders)
{
    // The orders 3,2,1,0 and 0,1,2,3 differ in all four places and 1,0 and 0,1 in both, and each
    // differing entry gives its own alert, hence six. The second module does not change the
    // orders: entry 0 is still 3 afterwards. The machine string is split at the colon.
    const auto be = identModule({3, 2, 1, 0, 1, 0}, "m:A"), le = identModule({0, 1, 2, 3, 0, 1}, "m:A");
    link_readModule(be.data(), be.size());
    link_readModule(le.data(), le.size());
    size_t n = 0;
    for (size_t at = messages.find("(503) ident records do not match"); at != std::string::npos;
         at = messages.find("(503)", at + 1))
        n++;
    EXPECT_EQ(n, 6u) << "four 32-bit and two 16-bit entries differ: "
        << messages;
    uint8_t o[4];
    objbyteorder_get32Order(&L.order, o);
    EXPECT_EQ(o[0], 3);
    EXPECT_EQ(L.machine, "m");
    EXPECT_EQ(L.arch, "A");
}

TEST_F(Link, AnIdentWithoutItsZeroIsNotUsed)
{
    // The length 9 is six order bytes plus "m:A". The orders come before the faulty string and are
    // readable, yet they must not be adopted either: a record is used whole or not at all.
    const auto bad = identModule({3, 2, 1, 0, 1, 0}, "m:A", false);
    link_readModule(bad.data(), bad.size());
    EXPECT_NE(messages.find("(382) incomplete record: type = 7, length = 9"), std::string::npos) << messages;
    EXPECT_FALSE(L.identSeen);
    EXPECT_FALSE(L.hasArch);
    EXPECT_TRUE(objbyteorder_isDefault(&L.order));
}

// ---- Output records ----

std::vector<std::pair<unsigned, unsigned>> recordsOf(FILE *f)
{
    // Returns the type and data length of each record in the file, skipping the data. The rewind
    // is also what the C library requires between writing a stream and reading it. A header cut
    // short by the end of the file ends the list without an entry.
    std::vector<std::pair<unsigned, unsigned>> out;
    rewind(f);
    for (int a, b, t; (a = getc(f)) != EOF && (b = getc(f)) != EOF && (t = getc(f)) != EOF;) {
        const unsigned n = unsigned(a | b << 8);
        out.push_back({unsigned(t), n});
        fseek(f, long(n), SEEK_CUR);
    }
    return out;
}

TEST_F(Link, PendingRecordsStayWithinTheWriteLimit)
{
    L.out = tmpfile();
    // Neighbouring records of one type are joined while they fit. Five pieces of 100 bytes make
    // one record of 500, and the sixth would pass the limit, so it begins a new one.
    for (int i = 0; i < 6; i++) {
        uint8_t *p = link_recstart(OBJ_REC_SYM, 100);
        memset(p, 'x', 100);
        link_recadvance(100);
    }
    // The last record stays pending until something forces it out; without the flush the file
    // would lack the final 100 bytes.
    link_recflush();
    using R = std::vector<std::pair<unsigned, unsigned>>;
    EXPECT_EQ(recordsOf(L.out), (R{{4, 500}, {4, 100}}));
}

TEST_F(Link, SymbolOnlyOutputDropsAllButSymbolRecords)
{
    // Symbol and signature records, types 4 and 11, are kept, while the psect and text records
    // disappear. The two that remain differ in type, so they are not joined.
    L.out = tmpfile();
    L.opt.F = true;
    for (uint8_t type : {OBJ_REC_PSECT, OBJ_REC_SYM, OBJ_REC_TEXT, OBJ_REC_SIGNAT}) {
        uint8_t *p = link_recstart(type, 4);
        memset(p, 0, 4);
        link_recadvance(4);
    }
    link_recflush();
    using R = std::vector<std::pair<unsigned, unsigned>>;
    EXPECT_EQ(recordsOf(L.out), (R{{4, 4}, {11, 4}}));
}

// ---- Options ----

TEST_F(Link, Options)
{
    // Each case parses its arguments from a fresh state and tests the resulting options. Several
    // depend on how a letter's tail is read: -W3 sets the warning level but -W132 the width,
    // -C100hX is a base of 256 followed by X, and -Dcode=2 is a specification where a bare -D asks
    // for a symbol file. With two --fixupoverflow options the later one replaces the earlier, so
    // error then ignore gives 8.
    struct Case {
        std::vector<std::string> args;
        bool (*check)(const link_options_t &);
    } cases[] = {
        {{"-XZ"}, [](const link_options_t &o) { return o.X && o.Z; }},
        {{"-X"}, [](const link_options_t &o) { return o.X && o.Z; }},
        {{"-LM"}, [](const link_options_t &o) { return o.LM && !o.L; }},
        {{"-L", "-lm"}, [](const link_options_t &o) { return o.LM && o.L; }},
        {{"-Ns"}, [](const link_options_t &o) { return o.N && o.Nmode == 's'; }},
        {{"-Ncx"}, [](const link_options_t &o) { return o.N && o.Nmode == 'c'; }},
        {{"-NS"}, [](const link_options_t &o) { return o.N && o.Nmode == 0; }},
        {{"-W5!"}, [](const link_options_t &o) { return o.warnLevel == 5 && o.warnFail; }},
        {{"-W3", "-W132"}, [](const link_options_t &o) { return o.width == 132 && o.warnLevel == 3; }},
        {{"-W-12"}, [](const link_options_t &o) { return o.warnLevel == 0 && o.width == 80; }},
        {{"--fixupoverflow=warn:lstwarn"}, [](const link_options_t &o) { return o.fixup == 6u; }},
        {{"--fixupoverflow=error", "--fixupoverflow=ignore"}, [](const link_options_t &o) { return o.fixup == 8u; }},
        {{"--FIXUPOVERFLOW=warn"}, [](const link_options_t &o) { return !o.hasFixup; }},
        {{"-H", "-Hl.sym"}, [](const link_options_t &o) { return o.symFile && o.symName == "l.sym"; }},
        {{"-H", "-Hx.sym"}, [](const link_options_t &o) { return o.symName == "x.sym"; }},
        {{"-H+y.sym"}, [](const link_options_t &o) { return o.symExtended && o.symName == "y.sym"; }},
        {{"-D"}, [](const link_options_t &o) { return o.symFile && o.symName == "l.sym"; }},
        {{"-Dcode=2"}, [](const link_options_t &o) { return !o.symFile && o.D_specs.size() == 1; }},
        {{"-Debug", "-dEBUG"}, [](const link_options_t &o) { return o.debug == 2 && !o.symFile; }},
        {{"-Cf"}, [](const link_options_t &o) { return o.cgform == 'f' && !o.binary; }},
        {{"-C100hX"}, [](const link_options_t &o) { return o.binary && o.baseaddr == 256 && o.X; }},
        {{"-C0x10"}, [](const link_options_t &o) { return o.binary && o.baseaddr == 16; }},
        {{"-Ctext=CODE"}, [](const link_options_t &o) { return !o.binary && o.C_specs[0] == "text=CODE"; }},
        {{"-SX"}, [](const link_options_t &o) { return o.S && o.X; }},
        {{"-SF"}, [](const link_options_t &o) { return o.S && o.F; }},
        {{"-SCODE=100h"}, [](const link_options_t &o) { return !o.S && o.S_specs[0] == "CODE=100h"; }},
        {{"-VER=Q^V8#x#b1#2.50"},
         [](const link_options_t &o) { return o.verProduct == "Q V8" && o.verBuild == "b1" && o.verVersion == "2.50"; }},
        {{"-VER=name#only"}, [](const link_options_t &o) { return o.verProduct == "name" && o.verVersion.empty(); }},
        {{"-vx.avm"}, [](const link_options_t &o) { return o.V == "x.avm"; }},
        {{"-Ptext=0", "-Pdata=CODE"}, [](const link_options_t &o) { return o.P.size() == 2; }},
        {{"-J50"}, [](const link_options_t &o) { return o.errorLimit == 50; }},
        {{"-b", "-B-x"}, [](const link_options_t &o) { return o.Bs.size() == 1; }},
        {{"--norlf", "--ms=ram,0,ff,1"}, [](const link_options_t &o) { return o.norlf && o.ms[0] == "ram,0,ff,1"; }},
    };
    for (const Case &c : cases) {
        // The reset restores the defaults that some cases expect to survive, such as width 80
        // after the refused -W-12. The messages are deliberately kept across cases for the two
        // searches after the loop.
        link_reset();
        alert_reset();
        set_alert_output(collect);
        link_options(c.args);
        std::string line;
        for (const std::string &a : c.args)
            line += a + " ";
        EXPECT_TRUE(c.check(L.opt)) << line;
    }
    // A lower-case -b is unknown while -B-x is accepted, so the case with both leaves one entry in
    // Bs and this alert.
    EXPECT_NE(messages.find("(168) unknown option \"b\""), std::string::npos) << messages;
    EXPECT_NE(messages.find("(523) argument to -W option (-12) illegal and ignored"), std::string::npos);
}

TEST_F(Link, OptionsEndAtTheFirstInput)
{
    // The result is the index of the first argument that is not an option, here 2 for a.obj. A
    // lone "-" does not count as an input, and the -I behind the input is left unread.
    EXPECT_EQ(link_options({"-", "-X", "a.obj", "-I"}), 2u);
    EXPECT_FALSE(L.opt.I);
}

TEST_F(Link, FixupOverflowFaults)
{
    // The value must hold at least one known word, and ignore cannot be combined with another.
    for (const char *v : {"--fixupoverflow=", "--fixupoverflow=ignore,warn", "--fixupoverflow=bogus",
                          "--fixupoverflow=::"}) {
        messages.clear();
        link_options({v});
        EXPECT_NE(messages.find("(1195) invalid syntax for \"fixupoverflow\" option"), std::string::npos) << v;
    }
    // A word that is not known does not spoil the ones after it: warn still takes effect. This
    // case checks the resulting mode and not the alerts.
    messages.clear();
    link_options({"--fixupoverflow=bogus,warn"});
    EXPECT_EQ(L.opt.fixup, unsigned(FIXUP_WARN));
}

TEST_F(Link, Numbers)
{
    // A suffix picks the base: h for 16, o or q for 8, d for 10. 17o is 8 + 7 = 15. A 0x prefix
    // works too, also together with h. Hex digits without either are refused, as in 1F, and so is
    // text without a digit.
    struct {
        const char *text;
        bool ok;
        uint32_t value;
    } cases[] = {{"100", true, 100}, {"100h", true, 256}, {"0x100", true, 256}, {"0X100h", true, 256},
                 {"17o", true, 15},  {"17q", true, 15},   {"12d", true, 12},    {"1F", false, 0},
                 {"", false, 0},     {"x", false, 0}};
    for (auto &c : cases) {
        const char *p = c.text;
        uint32_t v = 0;
        // The pointer is moved past the number. On success it must reach the closing zero, which
        // shows that the suffix was consumed as well. After a failure neither the pointer nor the
        // value is examined.
        EXPECT_EQ(link_parseNumber(&p, &v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
            EXPECT_EQ(*p, 0) << c.text;
        }
    }
}

// ---- Symbol table ----

TEST_F(Link, NamesOfOneSlotTakeConsecutiveSlots)
{
    // link_hash() shifts each character by its position: "ac" is 97 + 2 * 99 = 295 and "cb" is 99
    // + 2 * 98 = 295. Both want slot 295, so the second one entered must land in 296.
    ASSERT_EQ(link_hash("ac") % LINK_SYMTAB_SLOTS, link_hash("cb") % LINK_SYMTAB_SLOTS);
    link_enterGlobal("ac", 0);
    const uint32_t first = symtab_find("ac", 0);
    link_enterGlobal("cb", 0);
    EXPECT_EQ(symtab_find("cb", 0), (first + 1) % LINK_SYMTAB_SLOTS);
    // The hash ignores the name space, so these three want one slot too. The index tells them
    // apart, and each becomes a symbol of its own.
    link_sym_t *sym = link_enterGlobal("x", 0), *ps = link_enterGlobal("x", LS_PSECT),
               *cls = link_enterGlobal("x", LS_ISGROUP);
    EXPECT_NE(sym, ps);
    EXPECT_NE(ps, cls);
    EXPECT_EQ(link_findGlobal("x", LS_PSECT), ps);
    EXPECT_EQ(link_symType(sym), uint32_t(OBJ_SYM_EXTERN));
    // "ac", "cb" and the ordinary "x" count as undefined; psects and classes do not.
    EXPECT_EQ(L.nundef, 3u);
}

TEST_F(Link, TooManySymbolsIsFatal)
{
    // The body runs in a child process, so filling the table and exiting leave the state of the
    // test program itself untouched. The word "full" in the pattern shows that the exit came from
    // link_enterGlobal() and not from the filling.
    EXPECT_EXIT(
        {
            set_alert_output(nullptr);
            // Every slot taken, whatever the names hash to.
            for (link_sym_t *&slot : L.symtab)
                if (!slot) {
                    // The slot is filled behind the back of the index and of the free chain.
                    // symtab_find() meets such slots one at a time, adds each to the chain and
                    // goes on, until all are chained and it raises alert 434 instead of searching
                    // forever.
                    slot = new link_sym_t();
                    slot->sy_name = "taken";
                }
            fprintf(stderr, "full\n");
            link_enterGlobal("one.more", 0);
        },
        testing::ExitedWithCode(1), "full\n.*\\(434\\) too many symbols \\(47629\\)");
}

// ---- Placement ----

TEST_F(Link, OverrunTakesPsectsLargerThanItself)
{
    // The range is 100h long with 100h of overrun, so 200h is the most that fits. A psect of 180h
    // is placed at 80h and ends exactly at 200h; one of 200h has to start at 0; 201h fits nowhere.
    // UINT32_MAX marks the case that must be reported.
    struct {
        uint32_t size, base;
    } cases[] = {{0x180, 0x80}, {0x80, 0}, {0x200, 0}, {0x201, UINT32_MAX}};
    for (auto &c : cases) {
        SetUp();
        link_sym_t *cls = link_class("CODE");
        link_addClassRange(cls, 0, 0xFF, 0, 0x100);
        link_sym_t *p = psect("text", c.size, cls);
        placement_end_pass1();
        if (c.base == UINT32_MAX) {
            EXPECT_NE(messages.find("(1347)"), std::string::npos) << messages;
        } else {
            EXPECT_EQ(p->sy_link->ps_base, c.base) << std::hex << c.size << messages;
            EXPECT_EQ(messages.find("(1347)"), std::string::npos) << messages;
        }
    }
}

TEST_F(Link, TopRangeFillsFromTheTop)
{
    // Both ranges start at 0, but BIG reaches 1FFh. Its psect goes to the end, 200h - 10h = 1F0h,
    // which leaves the low addresses to the psect of SMALL, which has no others.
    link_sym_t *small = link_class("SMALL"), *big = link_class("BIG");
    link_addClassRange(small, 0, 0xFF, 0, 0);
    link_addClassRange(big, 0, 0x1FF, 0, 0);
    link_sym_t *p = psect("high", 0x10, big), *q = psect("low", 0x10, small);
    link_sym_t *e = psect("empty", 0, big);
    placement_end_pass1();
    EXPECT_EQ(p->sy_link->ps_base, 0x1F0u);
    EXPECT_EQ(q->sy_link->ps_base, 0u);
    EXPECT_EQ(e->sy_link->ps_base, 0u) << "an empty psect lands at 0";
    EXPECT_EQ(messages, "");
}

TEST_F(Link, WithChildrenThatFitOnlyInReverseOrder)
{
    // In list order c1, aligned to 40h, takes 40h-7Fh after p, and c2 would then run from 80h to
    // 10Fh, past the range. In reverse c2 takes 10h-9Fh and c1 the next multiple of 40h, C0h-FFh,
    // which fills the range to its last byte.
    link_sym_t *cls = link_class("CODE");
    link_addClassRange(cls, 0, 0xFF, 0, 0);
    link_sym_t *p = psect("p", 0x10, cls), *c1 = psect("c1", 0x40, cls), *c2 = psect("c2", 0x90, cls);
    c1->sy_link->ps_reloc = 0x40;
    p->sy_link->ps_with = {c1->sy_link, c2->sy_link};
    placement_end_pass1();
    EXPECT_EQ(messages.find("(1347)"), std::string::npos) << messages;
    EXPECT_EQ(p->sy_link->ps_base, 0u);
    EXPECT_EQ(c2->sy_link->ps_base, 0x10u);
    EXPECT_EQ(c1->sy_link->ps_base, 0xC0u);
}

TEST_F(Link, WithListsThatLoopEnd)
{
    link_sym_t *cls = link_class("CODE");
    link_addClassRange(cls, 0, 0xFF, 0, 0);
    link_sym_t *p = psect("p", 0x10, cls), *q = psect("q", 0x10, cls);
    // Each psect lists the other, so following the lists without remembering what was visited
    // would not end. Coming back from placement is the whole test.
    p->sy_link->ps_with = {q->sy_link};
    q->sy_link->ps_with = {p->sy_link};
    placement_end_pass1(); // ends, whatever it reports
    SUCCEED();
}

TEST_F(Link, LocalPsectsPackUpToTheirLimit)
{
    // Four local psects share one name. The first two fill the limit of 10h exactly, 8 + 8, so c
    // must go into another shared psect. After placement a packed psect's sy_psect points to the
    // shared one and its ps_base is the offset inside it.
    link_sym_t *a = psect("data", 8, nullptr, 0), *b = psect("data", 8, nullptr, 0), *c = psect("data", 4, nullptr, 0);
    link_sym_t *other = psect("data", 4, nullptr, 0);
    for (link_sym_t *s : {a, b, c})
        s->sy_link->ps_maxsize = 0x10;
    other->sy_link->ps_reloc = 2; // another alignment: never shares
    link_psect_t *bRec = b->sy_link;
    placement_end_pass1();
    ASSERT_NE(a->sy_psect, nullptr);
    EXPECT_EQ(a->sy_psect, b->sy_psect);
    EXPECT_TRUE(a->sy_psect->sy_flags & LS_SHARED);
    EXPECT_EQ(bRec->ps_base, 8u) << "offset inside the shared psect";
    ASSERT_NE(c->sy_psect, nullptr);
    EXPECT_NE(c->sy_psect, a->sy_psect);
    EXPECT_EQ(c->sy_psect->sy_name, "data");
    EXPECT_NE(other->sy_psect, a->sy_psect);
    EXPECT_NE(other->sy_psect, c->sy_psect);
}

TEST_F(Link, ReservedSymbolsYieldToTheProgramsOwn)
{
    // The program defines __Ltext itself and merely refers to __Htext. The definition keeps its
    // value, and the reference is resolved to the end of text, its base plus 20h, and becomes an
    // ordinary defined symbol.
    link_sym_t *text = psect("text", 0x20);
    link_sym_t *own = symbol("__Ltext", OBJ_SYM_NULTY, 0x1234, L.absPsect);
    link_sym_t *ref = symbol("__Htext", OBJ_SYM_EXTERN, 0);
    placement_end_pass1();
    EXPECT_EQ(own->sy_value, 0x1234u);
    EXPECT_EQ(ref->sy_value, text->sy_link->ps_base + 0x20);
    EXPECT_EQ(link_symType(ref), uint32_t(OBJ_SYM_NULTY));
    // Nobody referred to this one, yet placement enters it.
    link_sym_t *lo = link_findGlobal("__Lspace_0", 0);
    ASSERT_NE(lo, nullptr);
    EXPECT_EQ(lo->sy_value, 0u);
    EXPECT_EQ(messages.find("undefined"), std::string::npos) << messages;
}

TEST_F(Link, UndefinedSymbols)
{
    // Without -I an undefined symbol is an error, number 2096.
    symbol("_f", OBJ_SYM_EXTERN, 0);
    placement_end_pass1();
    EXPECT_NE(messages.find("(2096) undefined symbol \"_f\" (a.obj)"), std::string::npos) << messages;
    EXPECT_TRUE(alert_has_errors());

    // With -I the same symbol gives 2097, which does not count as an error. It is then treated as
    // defined in the absolute psect with the value it already had.
    SetUp();
    L.opt.I = true;
    link_sym_t *f = symbol("_f", OBJ_SYM_EXTERN, 7);
    placement_end_pass1();
    EXPECT_NE(messages.find("(2097) undefined symbol \"_f\" (a.obj)"), std::string::npos) << messages;
    EXPECT_FALSE(alert_has_errors());
    EXPECT_EQ(f->sy_psect, L.absPsect);
    EXPECT_EQ(f->sy_value, 7u);
}

TEST_F(Link, RedirectLoops)
{
    // In the second chain a is not part of the loop between b and c but leads into it, so it has
    // no final target either and must be reported with them.
    struct {
        std::vector<std::pair<const char *, const char *>> chain; // symbol -> target
        std::vector<const char *> circular;
    } cases[] = {
        {{{"a", "b"}, {"b", "a"}}, {"a", "b"}},
        {{{"a", "b"}, {"b", "c"}, {"c", "b"}}, {"a", "b", "c"}},
    };
    for (auto &c : cases) {
        SetUp();
        for (auto &[from, to] : c.chain)
            symbol(from, OBJ_SYM_REDIRECT, 1);
        // A second loop, because link_findGlobal() gives null for a target that has not been
        // entered yet.
        for (auto &[from, to] : c.chain)
            link_findGlobal(from, 0)->sy_psect = link_findGlobal(to, 0);
        placement_end_pass1();
        for (const char *n : c.circular)
            EXPECT_NE(messages.find(std::string("(479) circular indirect definition of symbol \"") + n + "\""),
                      std::string::npos)
                << n << messages;
    }
    // A redirect that ends takes over the target's type and psect and adds the values: 2 from base
    // and 3 of its own, on top of where text was placed.
    SetUp();
    link_sym_t *t = psect("text", 4);
    symbol("base", OBJ_SYM_NULTY, 2, t);
    link_sym_t *r = symbol("r", OBJ_SYM_REDIRECT, 3);
    r->sy_psect = link_findGlobal("base", 0);
    placement_end_pass1();
    EXPECT_EQ(link_symType(r), uint32_t(OBJ_SYM_NULTY));
    EXPECT_EQ(r->sy_value, t->sy_link->ps_base + 5);
    EXPECT_EQ(r->sy_psect, t);
}

TEST_F(Link, OverlappingSegments)
{
    // Load addresses are set by hand and the psects are put into segments before placement runs.
    // From 10h with size 20h the first reaches 2Fh, and the second covers 20h-2Fh, so they share
    // sixteen bytes.
    link_sym_t *a = psect("a", 0x20), *b = psect("b", 0x10);
    a->sy_link->ps_load = 0x10;
    b->sy_link->ps_load = 0x20;
    a->sy_link->ps_state = b->sy_link->ps_state = PS_CHAINED;
    a->sy_link->ps_delta = 1;
    b->sy_link->ps_delta = 2; // another segment even where they meet
    link_segmentPsect(a->sy_link);
    link_segmentPsect(b->sy_link);
    placement_end_pass1();
    EXPECT_NE(messages.find("(596) segment \"a\" (10-2F) overlaps segment \"b\" (20-2F)"), std::string::npos)
        << messages;
}

TEST_F(Link, ContiguousPsectsShareASegment)
{
    link_sym_t *cls = link_class("CODE");
    link_addClassRange(cls, 0, 0xFF, 0, 0);
    psect("one", 0x10, cls);
    psect("two", 0x10, cls);
    L.opt.debug = 1;
    // The debug trace goes to stderr and not through the alerts, so it has to be captured
    // separately.
    testing::internal::CaptureStderr();
    placement_end_pass1();
    const std::string trace = testing::internal::GetCapturedStderr();
    EXPECT_NE(trace.find("Addrange: CODE 0/100/0 < 0\n"), std::string::npos) << trace;
    // The first and the last match are the same, so the line occurs no more than once. The size of
    // L.segs below confirms that there is one segment, and its length covers both psects.
    EXPECT_EQ(trace.find("New seg: "), trace.rfind("New seg: ")) << trace;
    ASSERT_EQ(L.segs.size(), 1u);
    EXPECT_EQ(L.segs[0].length, 0x20u);
    EXPECT_EQ(messages, "");
}

TEST_F(Link, MaxSizeStopsTheOutput)
{
    link_sym_t *p = psect("text", 0x20);
    // The psect is 20h long and may be 10h. Exceeding the limit does not stop placement itself,
    // but it does suppress the output.
    p->sy_link->ps_maxsize = 0x10;
    placement_end_pass1();
    EXPECT_NE(messages.find("(497) psect \"text\" exceeds max size: 020h > 010h"), std::string::npos) << messages;
    EXPECT_TRUE(L.suppressed);
}

TEST_F(Link, SubRangeCases)
{
    link_sym_t *cls = link_class("C");
    link_psect_t *c = cls->sy_link;
    using V = std::vector<std::tuple<uint32_t, uint32_t, uint32_t, uint32_t>>; // low, length, load, overrun
    // The cut runs from lo up to, but not including, hi. In the first case the part above the
    // hole, 60h with length 100h - 60h = A0h, comes first, has its load moved along with it and
    // keeps the overrun. The part below loses its overrun, since the removed addresses now follow
    // it. A range cut away entirely stays in the list with length 0.
    struct {
        uint32_t lo, hi;
        V after;
    } cases[] = {
        {0x40, 0x60, {{0x60, 0xA0, 0x60, 8}, {0, 0x40, 0, 0}}}, // split
        {0x40, 0x200, {{0, 0x40, 0, 0}}},                       // tail cut
        {0x104, 0x200, {{0, 0x100, 0, 4}}},                     // overrun cut
        {0, 0x10, {{0x10, 0xF0, 0x10, 8}}},                     // front cut
        {0, 0x100, {{0, 0, 0, 0}}},                             // emptied
        {0x20, 0x20, {{0, 0x100, 0, 8}}},                       // nothing
    };
    for (auto &k : cases) {
        // Each case begins with a new list holding one range, 0 to FFh with 8 bytes of overrun, so
        // the results do not build on each other.
        std::vector<link_range_t> list = {{0, 0x100, 0, 8, c, 0}};
        link_subRange(list, k.lo, k.hi, 0);
        V got;
        for (auto &r : list)
            got.push_back({r.low, r.length, r.load, r.overrun});
        EXPECT_EQ(got, k.after) << std::hex << k.lo << "-" << k.hi;
    }
}

} // namespace

namespace {

// ---- Placement options ----

TEST_F(Link, ClassRangesOfTheAOption)
{
    link_options({"-ACODE=0-7FFFh,10000h-17FFFh", "-ABANK=0-0FFhx4", "-AROM=0-0FFh/1000hx2", "-AZ=0-0FFhx0",
                  "-SCLASS=100h", "-SCLASS=80h"});
    // Parsing just stores the -A and -S texts; this call turns them into classes and ranges, so it
    // must come after link_options().
    link_applyClassOptions();
    const std::vector<link_range_t> &code = link_findGlobal("CODE", LS_ISGROUP)->sy_link->ps_ranges;
    ASSERT_EQ(code.size(), 2u);
    EXPECT_EQ(code[1].low, 0x10000u);
    EXPECT_EQ(code[1].length, 0x8000u);
    const std::vector<link_range_t> &bank = link_findGlobal("BANK", LS_ISGROUP)->sy_link->ps_ranges;
    ASSERT_EQ(bank.size(), 4u);
    // Repeats follow each other: the fourth copy of a 100h range starts at 300h, and its load
    // address moves with it.
    EXPECT_EQ(bank[3].low, 0x300u);
    EXPECT_EQ(bank[3].load, 0x300u);
    const std::vector<link_range_t> &rom = link_findGlobal("ROM", LS_ISGROUP)->sy_link->ps_ranges;
    ASSERT_EQ(rom.size(), 2u);
    // With a load address given, the copies keep the same link address and just the load advances:
    // 1000h, then 1100h.
    EXPECT_EQ(rom[1].low, 0u);
    EXPECT_EQ(rom[1].load, 0x1100u);
    link_sym_t *z = link_findGlobal("Z", LS_ISGROUP);
    // A count of zero leaves the class without a range, but it is still marked as one that was
    // given ranges.
    EXPECT_TRUE(z->sy_link->ps_ranges.empty());
    EXPECT_TRUE(z->sy_flags & LS_NOTE);
    EXPECT_EQ(link_findGlobal("CLASS", LS_ISGROUP)->sy_link->ps_maxsize, 0x80u);
}

// ---- Fixups ----

TEST_F(Link, Fixups)
{
    // The value is added to what the field holds, and an overflow is stored cut to the field's
    // width even when it is reported. The mode decides between error, warning and silence.
    // FFFFFFFEh in two bytes is an overflow although it could be read as -2, whereas a sum that
    // wraps in four bytes is not reported. The BIT_ABS case puts the value into the low three
    // bits: F8h with 5 gives FDh.
    const struct {
        uint8_t type;
        std::vector<uint8_t> field;
        uint32_t value, flags;
        unsigned mode;
        std::vector<uint8_t> stored;
        const char *message; // "" none
    } cases[] = {
        {OBJ_RELOC_TYPESIZE(OBJ_RELOC_PSECT, 1), {0}, 0x120, 0, FIXUP_ERROR, {0x20},
         "(1356) fixup overflow referencing psect text (0x120) into 1 byte at "},
        {OBJ_RELOC_TYPESIZE(OBJ_RELOC_PSECT, 1), {0}, 0x120, 0, FIXUP_WARN, {0x20}, "(2088) fixup overflow"},
        {OBJ_RELOC_TYPESIZE(OBJ_RELOC_PSECT, 1), {0}, 0x120, 0, FIXUP_IGNORE, {0x20}, ""},
        {OBJ_RELOC_TYPESIZE(OBJ_RELOC_PSECT, 2), {0xFE, 0xFF}, 1, 0, FIXUP_ERROR, {0xFF, 0xFF}, ""},
        {OBJ_RELOC_TYPESIZE(OBJ_RELOC_PSECT, 2), {0, 0}, 0xFFFFFFFEu, 0, FIXUP_ERROR, {0xFE, 0xFF}, "(1356)"},
        {OBJ_RELOC_TYPESIZE(OBJ_RELOC_BIT_ABS, 3), {0xF8}, 5, 0, FIXUP_ERROR, {0xFD}, ""},
        {OBJ_RELOC_TYPESIZE(OBJ_RELOC_PSECT, 4), {0xFF, 0xFF, 0xFF, 0xFF}, 0xFFFF, 0, FIXUP_ERROR,
         {0xFE, 0xFF, 0, 0}, ""},
        // Past the data: nothing is patched.
        {OBJ_RELOC_TYPESIZE(OBJ_RELOC_PSECT, 2), {7}, 1, 0, FIXUP_ERROR, {7},
         "(508) relocation offset (0) out of range 0..1-5-1"},
    };
    for (const auto &c : cases) {
        messages.clear();
        L.opt.fixup = c.mode;
        // The data begin five bytes in, as they would behind a four-byte offset and the zero of an
        // empty name. textStart and nameLen below must agree with this, and the comparison skips
        // the same five bytes.
        L.text.assign(5, 0);
        L.text.insert(L.text.end(), c.field.begin(), c.field.end());
        L.textStart = L.unwritten = L.relocEnd = 5;
        L.textLen = uint16_t(c.field.size());
        L.nameLen = 0;
        link_fixup(0, c.type, c.value, c.flags, "psect", "text", nullptr);
        EXPECT_EQ(std::vector<uint8_t>(L.text.begin() + 5, L.text.end()), c.stored) << int(c.type);
        if (*c.message)
            EXPECT_NE(messages.find(c.message), std::string::npos) << messages;
        else
            EXPECT_EQ(messages, "");
    }
}

} // namespace

namespace {

// ---- Module records ----

// Record data in the link's default (little-endian) orders.
struct Data {
    // The methods return the object so that calls can be chained. On a temporary such as
    // Data().u8(1) the result has to be copied or used within the same expression, since a
    // reference kept to it would dangle.
    std::vector<uint8_t> b;
    Data &u8(unsigned v)
    {
        b.push_back(uint8_t(v));
        return *this;
    }
    Data &u16(unsigned v) { return u8(v & 0xFF).u8(v >> 8 & 0xFF); }
    // Low half first, so 12345678h becomes 78h, 56h, 34h, 12h.
    Data &u32(uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
    Data &str(const std::string &s)
    {
        b.insert(b.end(), s.begin(), s.end());
        return u8(0);
    }
    Data &bytes(std::vector<uint8_t> v)
    {
        b.insert(b.end(), v.begin(), v.end());
        return *this;
    }
};

// A module image built record by record, in the form link_readModule() takes.
struct Module {
    std::vector<uint8_t> b;
    // The length field has two bytes and counts just the data, not the three bytes of header, so
    // the data must stay below 64 KB.
    Module &rec(uint8_t type, const Data &d)
    {
        b.push_back(uint8_t(d.b.size() & 0xFF));
        b.push_back(uint8_t(d.b.size() >> 8));
        b.push_back(type);
        b.insert(b.end(), d.b.begin(), d.b.end());
        return *this;
    }
    // The default version 3.11 gives modules their own scope for local symbols;
    // SymbolsOfSeveralModules passes a major of 2 to turn that off.
    Module &ident(unsigned major = 3, unsigned minor = 11)
    {
        return rec(OBJ_REC_IDENT, Data().bytes({0, 1, 2, 3, 0, 1}).str("m:A").u8(major).u8(minor));
    }
    Module &sym(uint32_t value, unsigned flags, const std::string &psect, const std::string &name)
    {
        return rec(OBJ_REC_SYM, Data().u32(value).u16(flags).str(psect).str(name));
    }
    Module &psect(const std::string &name, unsigned flags = OBJ_PSECT_GLOBAL)
    {
        return rec(OBJ_REC_PSECT, Data().u16(flags).str(name));
    }
    Module &end() { return rec(OBJ_REC_END, Data().u16(0)); }
};

// Runs whole module images through the record handlers, where Link works on the tables directly.
class Records : public Link {
protected:
    void SetUp() override
    {
        // Comes first, because it resets the state that the following lines fill in. Inside the
        // Records tests SetUp() means this version, so cases restarted there get both inputs
        // again.
        Link::SetUp();
        link_installHandlers();
        link_input_t in;
        in.name = "b.obj";
        in.kind = LINK_IN_OBJECT;
        L.inputs.push_back(in);
        L.suppressed = true; // no output file
    }
    // Each module is input a.obj, b.obj ... in turn, through the given passes.
    void link(const std::vector<Module> &mods, int lastPass = 1)
    {
        // L.pass is itself the loop counter, since the handlers consult it; afterwards it is one
        // past the last pass. The list may hold two modules at most, as SetUp() provides two
        // inputs.
        for (L.pass = 0; L.pass <= lastPass; L.pass++) {
            for (size_t i = 0; i < mods.size(); i++) {
                // New symbols record this index as their file, which is how alerts can name the
                // module that came first.
                L.inputIndex = uint16_t(i);
                L.curInput = L.inputs[i].name.c_str();
                link_readModule(mods[i].b.data(), mods[i].b.size());
            }
            L.curInput = nullptr;
            // Addresses are needed when a pass after pass 1 is to run, so placement happens
            // between the two.
            if (L.pass == 1 && lastPass > 1)
                placement_end_pass1();
        }
    }
    int count(const std::string &what)
    {
        int n = 0;
        for (size_t at = messages.find(what); at != std::string::npos; at = messages.find(what, at + 1))
            n++;
        return n;
    }
};

const unsigned GLOBAL = OBJ_SYMF_GLOBAL;

TEST_F(Records, SymbolsOfSeveralModules)
{
    // A global defined twice is reported once, naming the first module.
    Module a, b;
    a.ident().psect("text").sym(0, GLOBAL, "text", "_g").end();
    b.ident().psect("text").sym(1, GLOBAL, "text", "_g").end();
    // Both modules are read in two passes, but the double definition must be reported once.
    link({a, b});
    EXPECT_EQ(count("(482) symbol \"_g\" is defined more than once in \"a.obj\""), 1) << messages;

    // Commons keep the larger size; in two psects they conflict.
    for (const char *other : {"bss", "data"}) {
        SetUp();
        Module c, d;
        c.ident().psect("bss").sym(4, GLOBAL | OBJ_SYM_COMM, "bss", "_c").end();
        d.ident().psect(other).sym(8, GLOBAL | OBJ_SYM_COMM, other, "_c").end();
        link({c, d});
        link_sym_t *s = link_findGlobal("_c", 0);
        ASSERT_TRUE(s);
        // The value of a common symbol is its size, so the larger one, 8, wins. With "data" as the
        // second psect the conflict appears twice over the two passes.
        EXPECT_EQ(s->sy_value, 8u);
        EXPECT_EQ(count("(481) common symbol \"_c\" psect conflict"), strcmp(other, "bss") ? 2 : 0) << messages;
    }

    // Before 3.0 an object has no module scope.
    for (unsigned major : {2u, 3u}) {
        SetUp();
        Module m;
        m.ident(major, 0).psect("text").sym(2, OBJ_SYM_NULTY, "text", "_l").end();
        link({m});
        // The symbol lacks the global flag. It shows up in the global table for a version 2 object
        // and stays out of it for version 3.
        EXPECT_EQ(link_findGlobal("_l", 0) != nullptr, major == 2) << major;
    }

    // An unknown type is reported, and the entry after it is read.
    SetUp();
    Module u;
    // Type 9 is printed in octal as 011. The strings of the bad entry must still be stepped over,
    // or _y would be read from the wrong place.
    u.ident()
        .psect("text")
        .rec(OBJ_REC_SYM, Data().u32(0).u16(9).str("").str("_x").u32(3).u16(GLOBAL).str("text").str("_y"))
        .end();
    link({u}, 0);
    EXPECT_EQ(count("(515) unknown symbol type 011"), 1) << messages;
    EXPECT_NE(link_findGlobal("_y", 0), nullptr);
}

TEST_F(Records, PsectPiecesOfClassesWithRanges)
{
    for (bool named : {false, true}) {
        SetUp();
        link_sym_t *code = link_class("CODE");
        // link_addClassRange() sets this flag when a class gets a range; set here alone, it makes
        // the class count as one with ranges.
        code->sy_flags |= LS_NOTE;
        // A psect whose name is in pNames is kept in one piece, so no local pieces appear;
        // otherwise each of the two modules contributes one.
        if (named)
            L.pNames.push_back("text");
        Module a, b;
        for (Module *m : {&a, &b})
            m->ident()
                .psect("text")
                .rec(OBJ_REC_XPSECT, Data().u32(0).u16(1).u16(0).u8(0).u8(1).u8(0).u8(0).str("text").str("CODE"))
                .end();
        link({a, b}, 0);
        size_t locals = 0;
        for (auto &e : L.modLocal)
            for (link_sym_t *s : e.second)
                locals += s->sy_name == "text";
        EXPECT_EQ(locals, named ? 0u : 2u) << named;
    }
}

TEST_F(Records, LimitsBoundsAndSignatures)
{
    link_sym_t *cls = link_class("CODE");
    cls->sy_link->ps_limit = 0x4000;
    Module m;
    // Several records about the same thing must be reconciled. The class limit 4000h beats the
    // record's 8000h, the smallest of the three code limits stays, and a repeated equal signature
    // is accepted while the different one is reported.
    m.ident()
        .psect("text")
        .rec(OBJ_REC_XPSECT, Data().u32(0).u16(1).u16(0).u8(0).u8(1).u8(0).u8(0).str("text").str("CODE"))
        .rec(OBJ_REC_PSECTLIM, Data().u32(0x8000).u32(0).u32(0).u32(0).str("text"))
        .rec(OBJ_REC_CODELIMIT, Data().u8(1).u32(0x3000))
        .rec(OBJ_REC_CODELIMIT, Data().u8(1).u32(0x2000))
        .rec(OBJ_REC_CODELIMIT, Data().u8(1).u32(0x2800))
        .rec(OBJ_REC_SIGNAT, Data().u16(0x1234).str("_f"))
        .rec(OBJ_REC_SIGNAT, Data().u16(0x1234).str("_f"))
        .rec(OBJ_REC_SIGNAT, Data().u16(0x4321).str("_f"));
    const unsigned absOvrld = OBJ_PSECT_ABS | OBJ_PSECT_OVRLD | OBJ_PSECT_GLOBAL;
    // The first byte is the offset of the name in the data: 1 for itself, 2 for the flags, 8 for
    // the bounds and 2 more make 13. The two bounds leave 80h-180h and not their union. An offset
    // of 200 lies outside the data, so that psect is not entered.
    for (auto [lo, hi] : {std::pair{0x100u, 0x200u}, std::pair{0x80u, 0x180u}})
        m.rec(OBJ_REC_PSECTBOUND, Data().u8(13).u16(absOvrld).u32(lo).u32(hi).u8(0).u8(1).str("cfg").str(""));
    // A name offset past the data is refused.
    m.rec(OBJ_REC_PSECTBOUND, Data().u8(200).u16(absOvrld).u32(0).u32(1).u8(0).u8(1).str("bad").str(""));
    m.end();
    link({m}, 0);
    EXPECT_EQ(link_findGlobal("text", LS_PSECT)->sy_link->ps_limit, 0x4000u);
    ASSERT_EQ(L.codelimit.size(), 1u);
    EXPECT_EQ(L.codelimit[0].second, 0x2000u);
    EXPECT_EQ(count("(480) function signatures do not match: _f (a.obj): 0x4321/0x1234"), 1) << messages;
    link_sym_t *cfg = link_findGlobal("cfg", LS_PSECT);
    ASSERT_TRUE(cfg);
    EXPECT_TRUE(cfg->sy_flags & LS_FIXED);
    EXPECT_EQ(cfg->sy_link->ps_low, 0x80u);
    EXPECT_EQ(cfg->sy_link->ps_high, 0x180u);
    EXPECT_EQ(link_findGlobal("bad", LS_PSECT), nullptr);
    EXPECT_EQ(count("(382) incomplete record"), 1) << messages;
}

TEST_F(Records, AbsoluteDataOverlapsInAnySpace)
{
    Module m;
    // Each entry is a space, an address, a size and a name. _b is in another space than _a and
    // still overlaps it at 108h. _a ends at 10Fh, so _c at 110h is clear of it. _empty lies within
    // the unnamed object but has no bytes that could overlap.
    m.ident()
        .rec(OBJ_REC_DABS, Data().u8(0).u32(0x100).u32(16).str("_a").u8(1).u32(0x108).u32(4).str("_b"))
        .rec(OBJ_REC_DABS, Data().u8(0).u32(0x110).u32(4).str("_c").u8(0).u32(0x0).u32(0x1000).str(""))
        .rec(OBJ_REC_DABS, Data().u8(0).u32(0x120).u32(0).str("_empty"))
        .end();
    link({m});
    EXPECT_EQ(count("(1482) absolute object _b overlaps _a"), 1) << messages;
    // The unnamed one over _a, _b and _c, in the order they came; _c is past _a.
    EXPECT_NE(messages.find("object  overlaps _a (warning)\n(1482) absolute object  overlaps _b (warning)\n"
                            "(1482) absolute object  overlaps _c"),
              std::string::npos)
        << messages;
    // One for _b over _a and three for the unnamed object, although the module is read in two
    // passes.
    EXPECT_EQ(count("overlaps"), 4) << messages;
    link_sym_t *b = link_findGlobal("_b", 0);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->sy_value, 0x108u);
    EXPECT_EQ(b->sy_psect, L.absPsect);
    EXPECT_EQ(count("(482)"), 0) << messages;
}

} // namespace

namespace {

// ---- Complex expressions ----

Data vals(std::initializer_list<uint32_t> v)
{
    // The values are pushed in the order given, so the last is the top of the stack and the left
    // operand: 5, 7 and SUB give 7 - 5 = 2, and 0, 9 and DIV divide 9 by 0.
    Data d;
    for (uint32_t x : v)
        d.u8(OBJ_CMPLX_VAL).u32(x);
    return d;
}

TEST_F(Records, ComplexRelocations)
{
    // One key that is too long and one stack that grows too deep. Both must be refused with alert
    // 513 and leave the field alone.
    std::string longKey(256, 'k');
    Data many;
    for (int i = 0; i < 40; i++)
        many.u8(OBJ_CMPLX_VAL).u32(1);
    // A range check ends its expression itself, so those cases carry no END. In one byte 90h is
    // -112 and passes the limit 7Fh; in two bytes it is 144 and fails. An unknown operator is
    // reported, but the value on the stack is still stored.
    const struct {
        const char *what;
        Data expr;
        unsigned size;
        long stored;          // -1: not applied
        const char *message;  // "" none
    } cases[] = {
        {"sub", vals({5, 7}).u8(OBJ_CMPLX_SUB).u8(OBJ_CMPLX_END), 4, 2, ""},
        {"hi", vals({0x1234}).u8(OBJ_CMPLX_HI).u8(OBJ_CMPLX_END), 4, 0x12, ""},
        {"neg", vals({5}).u8(OBJ_CMPLX_NEG).u8(OBJ_CMPLX_END), 4, 0xFFFFFFFB, ""},
        {"abs", vals({0xFFFFFFFB}).u8(OBJ_CMPLX_ABS).u8(OBJ_CMPLX_END), 4, 5, ""},
        {"div0", vals({0, 9}).u8(OBJ_CMPLX_DIV).u8(OBJ_CMPLX_END), 4, -1, "(513) bad complex relocation"},
        {"mod0", vals({0, 9}).u8(OBJ_CMPLX_MOD).u8(OBJ_CMPLX_END), 4, -1, "(513)"},
        {"short", vals({9}).u8(OBJ_CMPLX_ADD).u8(OBJ_CMPLX_END), 4, -1, "(513)"},
        {"deep", many.u8(OBJ_CMPLX_END), 4, -1, "(513)"},
        {"key", Data().u8(OBJ_CMPLX_KEY).str(longKey).bytes(vals({1}).b).u8(OBJ_CMPLX_END), 4, -1, "(513)"},
        {"two left", vals({1, 2}).u8(OBJ_CMPLX_END), 4, -1, "(513)"},
        {"unknown", vals({1}).u8(0x30).u8(OBJ_CMPLX_END), 4, 1, "(512) unknown complex operator 0x30"},
        // The value 90h and the limit 7Fh, sign-extended from the field's width.
        {"range 1", vals({0x90, 0x7F}).u8(OBJ_CMPLX_RNG), 1, -1, ""},
        {"range 2", vals({0x90, 0x7F}).u8(OBJ_CMPLX_RNG), 2, -1,
         "(478) r range check failed (location 0x0 (0x0+0), value 0x90 > limit 0x7F)"},
        {"range 3", vals({0x90}).u8(OBJ_CMPLX_RNG), 2, -1, "(511) bad complex range check"},
        // A key first leaves the stack empty without making the check bad.
        {"keyed range", Data().u8(OBJ_CMPLX_KEY).str("k").bytes(vals({0x90, 0x7F}).b).u8(OBJ_CMPLX_RNG), 1, -1, ""},
    };
    for (const auto &c : cases) {
        SetUp();
        Data entry = Data().u16(0).u8(OBJ_RELOC_TYPESIZE(OBJ_RELOC_COMPLEX, c.size));
        if (!strncmp(c.what, "range 2", 7))
            entry.u8(OBJ_CMPLX_KEY).str("r");
        entry.bytes(c.expr.b);
        // A second entry after it is still read and applied.
        entry.u16(4).u8(OBJ_RELOC_TYPESIZE(OBJ_RELOC_COMPLEX, 1)).bytes(vals({0x5A}).b).u8(OBJ_CMPLX_END);
        Module m;
        m.ident()
            .psect("text")
            .rec(OBJ_REC_TEXT, Data().u32(0).str("text").bytes({0, 0, 0, 0, 0}))
            .rec(OBJ_REC_RELOC, entry)
            .end();
        // Relocations are applied in pass 2. It is entered directly, without the earlier passes or
        // placement.
        L.pass = 2;
        L.inputIndex = 0;
        link_readModule(m.b.data(), m.b.size());
        // The head of the text record takes nine bytes, four for the offset and five for "text"
        // with its zero; the five data bytes follow.
        ASSERT_EQ(L.text.size(), 9u + 5u) << c.what;
        const uint8_t *f = L.text.data() + 9;
        uint32_t got = c.size == 4 ? uint32_t(f[0] | f[1] << 8 | f[2] << 16 | uint32_t(f[3]) << 24) : f[0];
        EXPECT_EQ(got, c.stored < 0 ? 0u : uint32_t(c.stored)) << c.what;
        EXPECT_EQ(f[4], 0x5A) << c.what;
        if (*c.message)
            EXPECT_NE(messages.find(c.message), std::string::npos) << c.what << ": " << messages;
        else
            EXPECT_EQ(messages, "") << c.what;
    }
}

TEST_F(Records, FalseConditionsDropTheRestOfTheModule)
{
    // The module's condition asks whether _yes is defined. If not, the psect and symbol after it
    // must leave no trace in the tables, and that is not an error, so no alert is expected.
    for (bool defined : {false, true}) {
        SetUp();
        if (defined)
            symbol("_yes", OBJ_SYM_NULTY, 0, L.absPsect);
        Module m;
        m.ident()
            .rec(OBJ_REC_CONDEXPR, Data().u8(OBJ_CMPLX_DEFD).str("_yes").u8(OBJ_CMPLX_END))
            .psect("text")
            .sym(0, GLOBAL, "text", "_g")
            .end();
        link({m}, 0);
        EXPECT_EQ(link_findGlobal("_g", 0) != nullptr, defined);
        EXPECT_EQ(link_findGlobal("text", LS_PSECT) != nullptr, defined);
        EXPECT_EQ(messages, "");
    }
}

} // namespace

namespace {

TEST_F(Records, TextAndStartOfADeltaTwoPsect)
{
    link_sym_t *text = psect("text", 0x20);
    link_psect_t *ps = text->sy_link;
    // Pass 2 is run without placement, so the addresses are set by hand.
    ps->ps_base = ps->ps_load = 0x1000;
    ps->ps_delta = 2;
    Module m;
    m.ident()
        .rec(OBJ_REC_TEXT, Data().u32(0x10).str("text").bytes({1, 2}))
        .rec(OBJ_REC_START, Data().u32(0x10).str("text"))
        .end();
    L.pass = 2;
    link_readModule(m.b.data(), m.b.size());
    // Load 1000h, the 20h that psect() put into ps_offset, and the record's own 10h.
    EXPECT_EQ(link_get32(L.text.data()), 0x1030u);
    // The start address is in units of the delta: (20h + 1000h) / 2 = 810h. The record's 10h is
    // added without being divided, giving 820h.
    EXPECT_EQ(link_get32(L.rec), (0x20u + 0x1000u) / 2 + 0x10u);
    EXPECT_EQ(messages, "");
}

} // namespace
