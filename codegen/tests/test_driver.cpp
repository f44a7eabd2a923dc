// The command line of the code generator: option values, the optimisation
// letters, device items, the test options and the C modes.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "alert.h"
#include "cfgdata.h"
#include "cg_fixture.h"
#include "cg_main.h"
#include "cg_sdb.h"
#include "chipinfo.h"
#include "k18.h"
#include "lex.h"
#include "ptrflags.h"
#include "scratch.h"
#include "stringcache.h"
#include "trees.h"
#include "cg_settings.h"
#include "cg_target.h"
#include "cg_testopts.h"
#include "cmode.h"
#include "hash.h"
#include "lists.h"
#include "vector.h"

namespace {

// Feeds argument lists to the option scan and checks the globals it sets. Settings add up across
// calls of options() within a test, so tests reset them where a case must start afresh.
class DriverTest : public CodegenTest {
protected:
    void SetUp() override
    {
        // The base class comes first; the driver and test option state is then cleared, so that
        // nothing is left from an earlier test.
        CodegenTest::SetUp();
        cg_main_reset();
        testopts_reset();
    }
    // Runs the option scan over the arguments; the index it stopped at.
    int options(std::vector<std::string> args)
    {
        // The scan expects the program name in front, so the first real argument has index 1.
        args.insert(args.begin(), "cgzep18");
        // argv points into these strings. As members they outlive the call, so a pointer that the
        // scan keeps into an argument holds until the next call of options().
        store = args;
        argv.clear();
        for (std::string &a : store)
            argv.push_back(a.data());
        // Ends argv with a null pointer as main() gets it; the count passed on leaves it out.
        argv.push_back(nullptr);
        bool sawA;
        return cg_options(static_cast<int>(store.size()), argv.data(), &sawA);
    }
    std::vector<std::string> store;
    std::vector<char *> argv;
};

TEST_F(DriverTest, ModeNamesAndNumbers)
{
    // A mode can be given by name or by number, and the flags of both options add up; number 3
    // sets MODE_AVOCET.
    options({"-Mfast_ints", "-M3"});
    EXPECT_EQ(modeFlags, MODE_FAST_INTS | MODE_AVOCET);
    options({"-M21", "-Mfoo"});
    EXPECT_EQ(cg_count("bad argument to -M option \"21\""), 1);
    // The message shows FOO for -Mfoo, because the argument is put into capitals before it is
    // reported.
    EXPECT_EQ(cg_count("bad argument to -M option \"FOO\""), 1);
}

TEST_F(DriverTest, OptimisationLetters)
{
    // level and text are the values after normalisation. Level 1 stays 1 unless s is given, so
    // -Og1s becomes Og9s, and other levels such as 3, 5 and 16 become 9. The g appears in the text
    // when it was in the option: -Os gives O9s.
    struct Case {
        const char *arg;
        int level;
        const char *text;
    } cases[] = {
        {"-Og9s", 9, "Og9s"}, {"-Og1", 1, "Og1"},   {"-Og1s", 9, "Og9s"},  {"-Og5", 9, "Og9"},
        {"-OG0x10", 9, "Og9"}, {"-Og3g5", 9, "Og9"}, {"-Os", 9, "O9s"},     {"-Zf", 9, "O9f"},
        {"-O", 1, "O1"},      {"-Og9k", 9, "Og9k"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arg);
        cg_settings_reset();
        options({c.arg});
        // The scan stores the level as written, and this separate step adjusts it; without the
        // call, -OG0x10 would still read 16.
        cg_normaliseOptLevel();
        EXPECT_EQ(optLevel, c.level);
        EXPECT_STREQ(cg_optString(), c.text);
    }
    cg_settings_reset();
    options({"-OG0x10"});
    EXPECT_EQ(optLevel, 16); // before normalisation
    cg_settings_reset();
    options({"-Og3g5"});
    // The first level given stays: the second g5 does not replace 3.
    EXPECT_EQ(optLevel, 3);
    options({"-OX"});
    // The message names -Z although the option was -O, since both share the same letters.
    EXPECT_EQ(cg_count("unrecognized option \"X\" to -Z"), 1);
}

TEST_F(DriverTest, QuickClearsOnlyEarlierOptimisationBits)
{
    // The bits are cleared at the moment -q is scanned, so the order on the command line decides
    // whether s survives.
    options({"-Os", "-q"});
    EXPECT_FALSE(modeFlags & MODE_SPACEOPT);
    cg_settings_reset();
    options({"-q", "-Os"});
    EXPECT_TRUE(modeFlags & MODE_SPACEOPT);
}

TEST_F(DriverTest, DeviceItems)
{
    options({"-PZEP18F452,foo=1"});
    // The text up to the comma is the device, stored without its leading ZEP; what follows goes to
    // the suboptions unparsed.
    EXPECT_STREQ(deviceName, "18F452");
    ASSERT_EQ(vec_size(deviceSubopts), 1u);
    EXPECT_STREQ(static_cast<const char *>(vec_elementAt(deviceSubopts, 0)), "foo=1");
}

TEST_F(DriverTest, CpItem)
{
    struct Case {
        const char *item;
        uint32_t size;
        int errors;
    } cases[] = {{"cp=3", 3, 0}, {"cp=2", 2, 0}, {"cp=", 0, 1}, {"cp=x", 0, 1}, {"cp=4", 0, 1}, {"cp=33", 0, 1},
                 {"ptr", 0, 0},  {"foo", 0, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.item);
        // Cleared for each case, so a refused item can be seen to leave the size at 0.
        cpSize = 0;
        // Cleared too, so errors counts the messages of this case and not a running total.
        cg_lines.clear();
        vec_t *v = vec_new();
        // The vector takes plain pointers, hence the cast. The items are string literals, so the
        // option code must not write into them.
        vec_add(v, const_cast<char *>(c.item));
        mach_chipOptions(v);
        EXPECT_EQ(cpSize, c.size);
        EXPECT_EQ(cg_count("bad format for -P option"), c.errors);
        vec_free(v);
    }
}

TEST_F(DriverTest, PointerSizesWithoutCpTakeTheRomDefault)
{
    // No device: a small program memory.
    EXPECT_EQ(constPtrSize(), 2u);
    EXPECT_EQ(romPtrSize(), 2u);
    // An explicit size takes precedence over the default of 2.
    cpSize = 3;
    EXPECT_EQ(constPtrSize(), 3u);
}

TEST_F(DriverTest, VolatileSfrRanges)
{
    options({"--volsfrs=F60h-F6Fh,F80h-FFFh"});
    ASSERT_NE(volsfrRanges, nullptr);
    // The list keeps the order of the option: F60 to F6F comes first, then F80 to FFF, and a null
    // next ends it. Both bounds are stored as numbers, without the trailing h.
    EXPECT_EQ(volsfrRanges->lo, 0xF60u);
    EXPECT_EQ(volsfrRanges->hi, 0xF6Fu);
    ASSERT_NE(volsfrRanges->next, nullptr);
    EXPECT_EQ(volsfrRanges->next->lo, 0xF80u);
    EXPECT_EQ(volsfrRanges->next->hi, 0xFFFu);
    EXPECT_EQ(volsfrRanges->next->next, nullptr);
}

TEST_F(DriverTest, RuntimeStackAndOtherWords)
{
    options({"--runtime=keep", "--RUNTIME=clear", "--runtime=bogus"});
    // The flags for keep and clear add up to 5, the capital spelling of the option is accepted,
    // and the unknown word adds nothing but its message.
    EXPECT_EQ(runtimeFlags, 5u);
    EXPECT_EQ(cg_count("Unknown runtime option \"bogus\""), 1);
    options({"--stack=AUTO"});
    EXPECT_EQ(data_stack_model, 10u);
    // Put back to 0, so that the check after the unknown word deep shows that it sets nothing.
    data_stack_model = 0;
    options({"--stack=deep"});
    EXPECT_EQ(data_stack_model, 0u);
    options({"--addrqual=Request", "--son", "--soff", "--std=c99", "--minzor=ALL", "--cacheconst=on"});
    EXPECT_EQ(addrqualPolicy, ADDRQUAL_REQUEST);
    // --son comes first and --soff second, so the later option decides.
    EXPECT_FALSE(sivtEnabled);
    EXPECT_FALSE(c90Mode);
    EXPECT_EQ(minzorFlags, MINZOR_ALL);
    EXPECT_EQ(cacheconstMode, 2u);
    options({"--nosuch", "-X"});
    // An unknown long option is reported by the second dash alone, because that is the switch
    // character after the first one.
    EXPECT_EQ(cg_count("illegal switch \"-\""), 1);
    EXPECT_EQ(cg_count("illegal switch \"X\""), 1);
}

TEST_F(DriverTest, CModes)
{
    options({"--cmode=ovc"});
    EXPECT_EQ(cmode_get(), CMODE_OVC);
    cmode_reset();
    options({"--cmode=OVC"});
    // Mode names are matched with their case, unlike the stack and runtime words, so OVC sets no
    // mode.
    EXPECT_EQ(cmode_get(), 0u);
    EXPECT_EQ(cg_count("Unknown cmode (OVC)"), 1);
    // With no mode set, even a mask of eight ones finds nothing.
    EXPECT_EQ(cmode_test(0xFF), 0u);
}

TEST_F(DriverTest, TestOptions)
{
    options({"--test=OldBanking"});
    EXPECT_EQ(testopts[TESTOPT_OLDBANKING].enabled, 1u);
    testopts_reset();
    // The text after the sign becomes the value, the empty item between the two commas is passed
    // over, and banks without a sign is enabled with a null value.
    options({"--test=stack=3,,banks"});
    EXPECT_EQ(testopts[TESTOPT_STACK].enabled, 1u);
    EXPECT_STREQ(testopts[TESTOPT_STACK].value, "3");
    EXPECT_EQ(testopts[TESTOPT_BANKS].enabled, 1u);
    EXPECT_EQ(testopts[TESTOPT_BANKS].value, nullptr);
    EXPECT_EQ(testopts[TESTOPT_NOWREG].enabled, 0u);
    testopts_reset();
    options({"--test=stackX,stack="});
    EXPECT_EQ(testopts[TESTOPT_STACK].enabled, 1u);
    // A sign with nothing after it counts as no value: null is stored, not an empty string.
    EXPECT_EQ(testopts[TESTOPT_STACK].value, nullptr);
}

TEST_F(DriverTest, NameTables)
{
    // -B takes a name and a count after a colon or a comma; a count of 0 or none is stored as 1.
    // -N gives the auto size before the argument size, and -Q names the caller before the callee.
    options({"-B_foo:3", "-B_bar,0", "-B_foo:7", "-B_baz", "-N_f:4:2", "-Q_a:_b", "-W-3!"});
    auto *foo = static_cast<cg_asmref_t *>(hash_lookup(asmRefNames, "_foo"));
    ASSERT_NE(foo, nullptr);
    EXPECT_EQ(foo->count, 3u); // the first record stays
    EXPECT_EQ(static_cast<cg_asmref_t *>(hash_lookup(asmRefNames, "_bar"))->count, 1u);
    EXPECT_EQ(static_cast<cg_asmref_t *>(hash_lookup(asmRefNames, "_baz"))->count, 1u);
    auto *f = static_cast<cg_funcsize_t *>(hash_lookup(asmFuncSizes, "_f"));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->autosize, 4u);
    EXPECT_EQ(f->argsize, 2u);
    EXPECT_STREQ(static_cast<cg_callarc_t *>(hash_lookup(asmCallArcs, "_a"))->callee, "_b");
    EXPECT_EQ(warnLevel, -3);
    // The library scan looks for every name but a callee.
    for (const char *n : {"_foo", "_bar", "_baz", "_f", "_a"})
        EXPECT_TRUE(lex_state.needed && hash_haskey(lex_state.needed, strcache_dup(n))) << n;
    EXPECT_FALSE(hash_haskey(lex_state.needed, strcache_dup("_b")));
}

TEST_F(DriverTest, TargetDeviceItems)
{
    // A local chip record stands in for the selected device. The ramsize and romsize items write
    // into it: RAM goes from 0x600 to 0x5FF, and the ROM top from 0x7FFF to 0xFFFF.
    chip_info_t chip{};
    chip.c_ramsize = 0x600;
    chip.c_romtop = 0x7FFF;
    cg_chip = &chip;
    // The cases run in order against shared state, so the malformed items must stay after the good
    // ones for the final checks to mean anything. A sec item needs both a section and a space, and
    // 0x100000000 is refused because it needs 33 bits.
    struct Case {
        const char *item;
        int errors;
    } cases[] = {{"sec=MYSEC,gpr1", 0}, {"sec=NOSPACE", 1}, {"sec=,gpr1", 1}, {"sec=S,", 1},
                 {"VORNISK=12", 0},     {"errata=0x4001", 0}, {"ramsize=0x5FF", 0}, {"romsize=0xFFFF", 0},
                 {"ptr", 0},            {"foo", 1},
                 // Malformed numbers leave the values above as they are.
                 {"ramsize=0x5FQ", 1}, {"romsize=", 1}, {"errata=zz", 1}, {"ramsize=-1", 1},
                 {"romsize=0x100000000", 1}, {"errata=0x", 1}, {"ramsize= 5", 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.item);
        cg_lines.clear();
        vec_t *v = vec_new();
        vec_add(v, const_cast<char *>(c.item));
        mach_chipOptions(v);
        EXPECT_EQ(cg_count("bad format for -P option"), c.errors);
        vec_free(v);
    }
    EXPECT_STREQ(k18SectionSpaceName("MYSEC"), "gpr1");
    EXPECT_TRUE(k18IsMappedSpace("gpr1"));
    // An item that was refused must leave no entry behind.
    EXPECT_EQ(k18SectionSpaceName("NOSPACE"), nullptr);
    EXPECT_TRUE(vorniskUsed);
    EXPECT_EQ(vorniskNumber, 12u);
    EXPECT_EQ(errataWord, 0x4001u);
    EXPECT_EQ(chip.c_ramsize, 0x5FFu);
    EXPECT_EQ(chip.c_romtop, 0xFFFFu);
    // The record is about to go out of scope, so the global must not keep pointing at it.
    cg_chip = nullptr;
}

TEST_F(DriverTest, ConfigurationDataOption)
{
    cfg_reset();
    // The word disabled switches the feature off and is not taken as a file name.
    options({"--cfgdata=disabled"});
    EXPECT_FALSE(cfg_is_enabled());
    cfg_reset();
    ScratchDir dir;
    const std::string file = dir / "d.cfgdata";
    write_file(file, "CWORD:300000:2F:22:CONFIG1L\n");
    options({"--cfgdata=" + file});
    EXPECT_TRUE(cfg_is_enabled());
    // The option stores the path and the load is a separate step, so the file has to exist until
    // this call.
    EXPECT_TRUE(cfg_load());
    cfg_reset();
}

TEST_F(DriverTest, DebugFileOpen)
{
    ScratchDir dir;
    const std::string file = dir / "x.sdb";
    // -F marks the pre-scan, in which -D records that debug output is wanted but does not open the
    // file.
    options({"-F", "-D" + file});
    EXPECT_TRUE(sdbEnabled);
    EXPECT_FALSE(sdb_state.active); // not during the pre-scan
    // The flag stays set from the first call, so it is cleared by hand to make the next scan the
    // real one.
    featureScan = false;
    options({"-D" + file});
    EXPECT_TRUE(sdb_state.active);
    // Closes the first session, so that the inactive state checked below comes from the failed
    // open.
    sdb_reset();
    options({"-D" + (dir / "no/such/dir/x.sdb")});
    EXPECT_FALSE(sdb_state.active);
    EXPECT_EQ(cg_count("can't create symbol (SDB) file"), 1);
}

TEST_F(DriverTest, MessagesCarryTheP1Position)
{
    lexSetFile("main.p1");
    lex_state.curline = 42;
    // Hands the current file and line over to the messages, so it has to follow both assignments
    // and come before the alert.
    lexTellMessagePosition();
    alert(716, "Q");
    // An assertion and not an expectation, because the checks after it index the first line.
    ASSERT_EQ(cg_lines.size(), 1u);
    EXPECT_NE(cg_lines[0].find("main.p1"), std::string::npos) << cg_lines[0];
    EXPECT_NE(cg_lines[0].find("42"), std::string::npos) << cg_lines[0];
}

TEST_F(DriverTest, VolatileSfrAccess)
{
    sym_varspace_t data{};
    data.v_kind = 1;
    sym_varspace_t code{};
    code.v_kind = 0;
    // Makes a symbol with address, space and flags set by hand, so the objects below differ from
    // inRange in just the point under test.
    auto object = [&](const char *name, const char *type, uint64_t addr, sym_varspace_t *space, uint64_t flags) {
        sym_symbol_t *s = makeSym(name, type);
        s->s_addr = addr;
        s->s_space = space;
        s->s_flags |= flags;
        return s;
    };
    sym_symbol_t *inRange = object("_a", "uc", 0xF65, &data, ABSADDR);
    // 0xF70 falls in the gap between the ranges, which end at 0xF6F and start again at 0xF80.
    sym_symbol_t *between = object("_b", "uc", 0xF70, &data, ABSADDR);
    // A bit object has a bit address: 0xF81 * 8 + 3 is 31755, and dividing by 8 gives back byte
    // 0xF81, inside the second range.
    sym_symbol_t *bit = object("_c", "b", 0xF81 * 8 + 3, &data, DYNABSADDR);
    sym_symbol_t *inCode = object("_d", "uc", 0xF65, &code, ABSADDR);
    sym_symbol_t *notAbs = object("_e", "uc", 0xF65, &data, 0);
    // Owns the nodes through pointers, so those handed out earlier stay valid when the vector
    // grows.
    std::vector<std::unique_ptr<trees_node_t>> nodes;
    auto node = [&](uint32_t op) {
        nodes.push_back(std::make_unique<trees_node_t>());
        nodes.back()->t_op = op;
        return nodes.back().get();
    };
    auto id = [&](sym_symbol_t *s) {
        trees_node_t *n = node(ID);
        n->t_sym = s;
        return n;
    };
    auto unary = [&](uint32_t op, trees_node_t *l) {
        trees_node_t *n = node(op);
        n->t_left = l;
        return n;
    };
    EXPECT_FALSE(isVolatileSfr(id(inRange))); // no ranges
    options({"--volsfrs=F60h-F6Fh,F80h-FFFh"});
    EXPECT_TRUE(isVolatileSfr(id(inRange)));
    // The check follows the left operands through STAR, PLUS and ADDROF down to the symbol. MINUS,
    // tried below, is not followed.
    EXPECT_TRUE(isVolatileSfr(unary(STAR, unary(PLUS, unary(ADDROF, id(inRange))))));
    EXPECT_TRUE(isVolatileSfr(unary(BITFIELD, id(bit))));
    EXPECT_FALSE(isVolatileSfr(id(between)));
    EXPECT_FALSE(isVolatileSfr(id(inCode)));
    EXPECT_FALSE(isVolatileSfr(id(notAbs)));
    EXPECT_FALSE(isVolatileSfr(unary(MINUS, id(inRange))));
    trees_node_t *c = node(CONST);
    c->t_val = 0xF65;
    // The value 0xF65 lies in a range, but a bare number does not count; it takes the symbol
    // attached below.
    EXPECT_FALSE(isVolatileSfr(c)); // a constant without a symbol
    c->t_sym = inRange;
    EXPECT_TRUE(isVolatileSfr(c));
}

TEST_F(DriverTest, PointerTargetFlags)
{
    chip_info_t chip{};
    // Four bank select bits make 2 to the 4th, or 16 banks, which take the flag numbers 20 to 35;
    // 36 is therefore unknown.
    chip.c_bsrbits = 4;
    cg_chip = &chip;
    ptrflags_init();
    // The flag table is built by then and needs the chip no longer, so the pointer to the local
    // record is dropped at once.
    cg_chip = nullptr;
    EXPECT_EQ(ptrflags_bankCount(), 16u);
    EXPECT_STREQ(ptrflags_lookup(20)->name, "BANK0");
    EXPECT_STREQ(ptrflags_lookup(35)->name, "BANK15");
    EXPECT_EQ(ptrflags_lookup(36), nullptr);
    EXPECT_STREQ(ptrflags_lookup(PF_NOMEDIUMCONST)->name, "NOMEDIUMCONST");

    sym_point_t *p = pointNewAnon();
    sym_point_t *q = pointNewAnon();
    EXPECT_TRUE(ptrflags_equal(p, q)); // both empty
    // Banks run from 0 to 15, so 16 is ignored and the set stays empty.
    ptrflags_addBank(p, 16);
    EXPECT_EQ(ptrflags_count(p), 0u);
    EXPECT_FALSE(ptrflags_hasBank(p, 16));
    EXPECT_FALSE(ptrflags_hasAnyBank(p));
    // Flag lists are variadic and end at 0u, so leaving that out would read past the arguments.
    ptrflags_addList(p, PF_NULL, PF_FUNC, 0u);
    EXPECT_FALSE(ptrflags_isOnly(p, PF_NULL));
    EXPECT_FALSE(ptrflags_isOnly(p, PF_FUNC));
    // Takes two lists, each with its own 0u, even when the second is empty. The third call fails
    // because PF_FUNC is in the set but in neither list.
    EXPECT_TRUE(ptrflags_matches(p, PF_NULL, 0u, PF_FUNC, 0u));
    EXPECT_TRUE(ptrflags_matches(p, PF_NULL, PF_FUNC, 0u, 0u));
    EXPECT_FALSE(ptrflags_matches(p, PF_NULL, 0u, 0u));
    EXPECT_TRUE(ptrflags_hasOther(p, PF_NULL, 0u));
    EXPECT_FALSE(ptrflags_hasOther(p, PF_NULL, PF_FUNC, 0u));
    EXPECT_TRUE(ptrflags_hasAny(p, PF_CODEM, PF_FUNC, 0u));
    EXPECT_FALSE(ptrflags_equal(p, q));
    // The result is a new set that the caller has to free. The set holds PF_NULL and PF_FUNC, so
    // only PF_FUNC is common to both sides.
    ptrflags_t *both = ptrflags_intersect(p, PF_FUNC, PF_CODEM, 0u);
    EXPECT_TRUE(ptrflags_setIsOnly(both, PF_FUNC));
    ptrflags_free(both);
    ptrflags_addAllBanks(p);
    // The 16 banks join PF_NULL and PF_FUNC, which makes 18.
    EXPECT_EQ(ptrflags_count(p), 18u);
    EXPECT_TRUE(ptrflags_hasBank(p, 15));
    // Replaces the whole set, where the add functions extend it.
    ptrflags_set(p, PF_CODEM);
    EXPECT_TRUE(ptrflags_isOnly(p, PF_CODEM));
    ptrflags_addTarget(q, PF_ROMTARGET);
    EXPECT_TRUE(ptrflags_hasTarget(q, PF_ROMTARGET));
    // Targets are kept apart from flags, so adding one does not make it show up as a flag.
    EXPECT_FALSE(ptrflags_has(q, PF_ROMTARGET));
}

TEST_F(DriverTest, OptionScanStopsAtTheFirstInput)
{
    // The program name has index 0 and -S index 1, so the scan stops at index 2 and does not reach
    // the -F behind the input file.
    EXPECT_EQ(options({"-S", "in.p1", "-F"}), 2);
    EXPECT_TRUE(asmComments);
    EXPECT_FALSE(featureScan);
}

} // namespace
